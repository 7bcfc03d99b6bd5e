/*
 * Makes scripted fault-table answers from the same reply builders as real ones, so that only the
 * chosen part differs.
 */
#include "emulator/AccountCases.h"

#include "emulator/WireJson.h"

namespace emulator {

std::optional<Fault> LoginReplyWithout(AccountStore& store, int64_t accountId, std::string_view member, int times) {
    const auto account = store.Get(accountId);
    if (!account) return std::nullopt;
    // The session is really stored, so its token can be looked up afterwards even though the reply
    // carrying it is altered.
    const SessionInfo session = store.CreateSession(accountId, "Guest", account->guestId);
    OrderedJson reply = LoginReplyJson(*account, session, false);
    reply.erase(std::string(member));
    return Fault::Answer(200, reply.dump(), times);
}

Fault ErrorAnswer(int status, int error, std::string msg, ErrorDetails details, int times) {
    const Reply reply = Reply::Error(status, error, std::move(msg), std::move(details));
    return Fault::Answer(status, reply.body.dump(), times);
}

}  // namespace emulator
