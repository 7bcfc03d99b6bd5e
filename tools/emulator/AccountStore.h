#pragma once

#include "emulator/Outbox.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;

namespace emulator {

// Unix seconds (UTC).
using Clock = std::function<int64_t()>;
int64_t SystemUnixSeconds();

// A snapshot of one account; the password exists only as a salted hash inside the store.
struct AccountInfo {
    int64_t id = 0;
    int64_t createdAt = 0;
    int64_t playerId = 0;
    std::string accountName;
    std::string email;
    std::string phone;
    bool emailValidated = false;
    bool hasPassword = false;
    std::string guestId;                          // guest accounts: the id the app keeps for its next login
    std::map<std::string, std::string> channels;  // channel name ("GooglePlay", "Apple", ...) -> id there
    int64_t bannedUntil = 0;                      // Unix seconds; banned while in the future
    std::string banReason;
    bool deactivating = false;
    int64_t deactivatedAt = 0;

    bool IsBanned(int64_t now) const { return bannedUntil > now; }
};

struct SessionInfo {
    std::string token;
    int64_t uid = 0;
    int64_t expire = 0;      // Unix seconds
    std::string loginType;   // channel name of the login that made it ("Guest", "Email", ...)
    std::string nativeId;    // the account's id in that channel; empty for password logins
};

struct StoreOptions {
    std::string path;                  // SQLite file; empty keeps everything in memory
    Clock clock;                       // empty: the system clock
    int64_t sessionLifetime = 7 * 24 * 3600;
    int64_t codeLifetime = 600;
    bool fixedCodes = false;           // test mode: every code is `fixedCode`
    std::string fixedCode = "123456";
    int passwordIterations = 10000;
    int64_t confirmationLifetime = 3600;  // the registration mail's link
};

enum class UpdateOutcome { Ok, AlreadySet, Taken, NoAccount };
enum class BindOutcome { Ok, TakenByOther, OtherIdBound, NoAccount };

// Accounts, sessions and verification codes. Every operation is atomic and thread-safe. With a file,
// accounts and sessions are written through on every change (verification codes, registration
// confirmations and the outbox stay in memory).
class AccountStore {
public:
    explicit AccountStore(StoreOptions options = {});
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    int64_t Now() const;

    std::optional<AccountInfo> Get(int64_t id) const;
    std::optional<AccountInfo> FindByEmail(std::string_view email) const;
    std::optional<AccountInfo> FindByPhone(std::string_view phone) const;
    std::optional<AccountInfo> FindByChannel(std::string_view channel, std::string_view channelId) const;
    size_t AccountCount() const;

    // Finds the guest by its guest id, else by the device's unique id, else makes one.
    AccountInfo GuestLogin(std::string_view uniqueId, std::string_view guestId, bool& created);
    // Finds the account bound to the channel identity, else makes one bound to it.
    AccountInfo ChannelLogin(std::string_view channel, std::string_view channelId, bool& created);
    // Nothing when the e-mail address or phone number already belongs to an account.
    std::optional<AccountInfo> CreatePasswordAccount(std::string_view email, std::string_view phone,
                                                     std::string_view password);
    bool CheckPassword(int64_t id, std::string_view password) const;
    bool SetPassword(int64_t id, std::string_view password);
    UpdateOutcome SetPhone(int64_t id, std::string_view phone);
    UpdateOutcome SetEmail(int64_t id, std::string_view email);
    BindOutcome BindChannel(int64_t id, std::string_view channel, std::string_view channelId);

    void Ban(int64_t id, std::chrono::seconds duration, std::string reason = {});
    void Unban(int64_t id);
    void RequestDeactivation(int64_t id);
    // A fresh token for cancelling the pending deactivation (only its hash is kept).
    std::string IssueDeactivationToken(int64_t id);
    bool CancelDeactivation(std::string_view token);

    SessionInfo CreateSession(int64_t uid, std::string loginType, std::string nativeId);
    // Nothing for an unknown, revoked or expired token.
    std::optional<SessionInfo> FindSession(std::string_view token);
    bool RevokeSession(std::string_view token);
    size_t SessionCount() const;

    // Verification codes, keyed by the e-mail address or phone number they were sent to.
    std::string IssueCode(std::string_view account);
    bool CodeMatches(std::string_view account, std::string_view code) const;
    bool ConsumeCode(std::string_view account, std::string_view code);
    std::optional<std::string> LastCode(std::string_view account) const;
    // Issues a code and puts it in the outbox, as the verification-code route does.
    std::string SendCode(std::string_view account, SentMessage::Kind kind);

    // The registration mail: a confirmation code for the address, in the outbox. Following its link is
    // `ConfirmEmail`, which marks the address validated; false for a wrong, used or expired code.
    void SendRegistrationMail(std::string_view email);
    bool ConfirmEmail(std::string_view email, std::string_view code);

    // Everything sent, in memory only.
    Outbox& Sent() { return outbox_; }

private:
    struct Account;
    struct StoredSession {
        int64_t uid = 0;
        int64_t expire = 0;
        std::string loginType;
        std::string nativeId;
    };
    struct Code {
        std::string code;
        int64_t expire = 0;
    };

    Account* Find(int64_t id);
    const Account* Find(int64_t id) const;
    Account& NewAccount();
    void SaveAccount(const Account& a);
    void SaveSession(const std::string& hash, const StoredSession& s);
    void DeleteSession(const std::string& hash);
    void OpenFile();
    void Exec(const char* sql);
    bool CodeMatchesLocked(const std::string& key, std::string_view code) const;

    StoreOptions options_;
    mutable std::mutex mutex_;
    std::map<int64_t, std::unique_ptr<Account>> accounts_;
    std::unordered_map<std::string, int64_t> byEmail_, byPhone_, byGuestId_, byUniqueId_, byChannel_;
    std::unordered_map<std::string, StoredSession> sessions_;  // by token hash
    std::unordered_map<std::string, Code> codes_;
    std::unordered_map<std::string, Code> confirmations_;  // by e-mail key
    Outbox outbox_;
    int64_t nextId_ = 100001;
    sqlite3* db_ = nullptr;
};

}  // namespace emulator
