#pragma once

#include "emulator/Service.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace emulator {

// Mail tags, as the service numbers them.
namespace mailtag {
constexpr int DeleteWhenNotMatchFilterOrExpired = 0, DeleteWhenExpired = 1, DeleteNever = 2;
}

struct MailAttachment {
    std::string id;
    int64_t count = 1;
    std::vector<std::pair<std::string, std::string>> properties;  // id -> value
    std::string extra;
    std::string minVersion;
};

// A mail as it is put into a box.
struct MailSeed {
    std::string title, content, sender;
    int64_t sendTime = 0;              // Unix seconds; 0: when it is put in
    std::optional<int64_t> expiresAt;  // Unix seconds; none: never
    int offsetMinutes = 480;           // the clock its times are written on
    std::vector<MailAttachment> attachments;
    std::vector<std::string> code;
};

// A mail in a player's box, with the player's state of it.
struct MailEntry {
    std::string mailBoxId;  // lower-case hyphenated GUID
    MailSeed mail;
    bool isRead = false;
    bool isAccepted = false;
    int tag = mailtag::DeleteWhenNotMatchFilterOrExpired;
};

// Every player's mail box, by account id. Thread-safe.
class MailBoxes {
public:
    // Puts the mail into the player's box and returns its mail-box id.
    std::string Send(int64_t uid, MailSeed mail);
    std::vector<MailEntry> Box(int64_t uid) const;
    std::optional<MailEntry> Find(int64_t uid, std::string_view mailBoxId) const;

    // The operations: each applies `change` to every named mail of the box and returns the ids it
    // failed for (unknown ids, and those `change` refuses). Expired mails leave the box first.
    using Change = bool (*)(MailEntry& entry, int value);
    std::vector<std::string> Apply(int64_t uid, int64_t now, const std::vector<std::string>& ids, Change change,
                                   int value = 0);
    std::vector<std::string> Delete(int64_t uid, int64_t now, const std::vector<std::string>& ids);
    // The box as the player sees it now.
    std::vector<MailEntry> Current(int64_t uid, int64_t now);

private:
    // Runs `fn` for each id (lower-cased) under the lock, after expired mails left; the ids it fails for.
    std::vector<std::string> Each(int64_t uid, int64_t now, const std::vector<std::string>& ids,
                                  const std::function<bool(std::vector<MailEntry>&, const std::string&)>& fn);
    void DropExpired(std::vector<MailEntry>& box, int64_t now);

    mutable std::mutex mutex_;
    std::map<int64_t, std::vector<MailEntry>> boxes_;
    std::mt19937_64 random_{std::random_device{}()};
};

// "/Mail/...": the six operations on the bearer's box.
Service MailService(std::shared_ptr<MailBoxes> boxes);

}  // namespace emulator
