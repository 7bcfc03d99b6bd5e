#pragma once

// Scripted answers of the account services for the cases the real store does not produce by
// itself: replies missing a member, error bodies with chosen (even malformed) details.

#include "emulator/AccountStore.h"
#include "emulator/FaultTable.h"
#include "emulator/Service.h"

#include <optional>
#include <string>
#include <string_view>

namespace emulator {

// A full login reply for a fresh session of the account, with the top-level `member` ("player",
// "session", "user", ...) left out. Nothing is answered for an unknown account id.
std::optional<Fault> LoginReplyWithout(AccountStore& store, int64_t accountId, std::string_view member, int times = 1);

// The maker's error body {"error", "msg", "errordetails"} with these details as they stand.
Fault ErrorAnswer(int status, int error, std::string msg, ErrorDetails details = {}, int times = 1);

}  // namespace emulator
