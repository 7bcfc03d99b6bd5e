/*
 * Keeps accounts, sessions and verification codes in memory under one mutex, and writes accounts
 * and sessions through to an SQLite file when a path is given. Accounts are owned by accounts_;
 * the by-email, by-phone, by-guest, by-unique-id and by-channel maps hold only ids and must change
 * together with the account. The constructor rebuilds all of them from the file, after which
 * lookups are answered from memory. Session and deactivation tokens are kept only as hashes, and
 * codes are not saved, so they end with the process.
 */
#include "emulator/AccountStore.h"

#include "emulator/Secrets.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace emulator {

int64_t SystemUnixSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The stored form of an account. The password hash, uniqueId and token hash stay outside
// AccountInfo because that part is copied out to callers.
struct AccountStore::Account {
    AccountInfo info;
    PasswordHash password;
    std::string uniqueId;
    std::string deactivationTokenHash;
};

namespace {

using nlohmann::json;

// The form under which email addresses are compared and indexed: "ABC" and "abc" give the same
// key. Codes use it for phone numbers too, whose digits it leaves alone. The unsigned char
// matters, as tolower is undefined for negative values.
std::string EmailKey(std::string_view email) {
    std::string key(email);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    return key;
}

// The newline keeps the two parts apart: without it channel "ab" with id "c" and channel "a" with
// id "bc" would share the key "abc".
std::string ChannelKey(std::string_view channel, std::string_view id) {
    std::string key(channel);
    key += '\n';
    key += id;
    return key;
}

// The member names must match those OpenFile reads, or a value is lost at the next start.
// hasPassword is not written, because loading derives it from the password hash.
json AccountToJson(const AccountInfo& i, const PasswordHash& p, const std::string& uniqueId,
                   const std::string& tokenHash) {
    return json{{"id", i.id},
                {"createdAt", i.createdAt},
                {"playerId", i.playerId},
                {"accountName", i.accountName},
                {"email", i.email},
                {"phone", i.phone},
                {"emailValidated", i.emailValidated},
                {"passwordSalt", p.salt},
                {"passwordHash", p.hash},
                {"passwordIterations", p.iterations},
                {"guestId", i.guestId},
                {"uniqueId", uniqueId},
                {"channels", i.channels},
                {"bannedUntil", i.bannedUntil},
                {"banReason", i.banReason},
                {"deactivating", i.deactivating},
                {"deactivatedAt", i.deactivatedAt},
                {"deactivationTokenHash", tokenHash}};
}

// Owns one prepared statement and finalizes it at the end of the scope, also when an exception
// leaves it. Copying is deleted because two owners would finalize the same statement.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string("emulator state: ") + sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    void Bind(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary such as the result of
        // dump() may be bound. Indexes count from 1.
        sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void Bind(int index, int64_t value) { sqlite3_bind_int64(stmt, index, value); }
    // For statements that return no rows: a row counts as an error here too, so queries step the
    // statement themselves.
    void Run() {
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            throw std::runtime_error(std::string("emulator state: ") + sqlite3_errmsg(sqlite3_db_handle(stmt)));
        }
    }
};

}  // namespace

AccountStore::AccountStore(StoreOptions options) : options_(std::move(options)) {
    // The clock has to be in place before OpenFile, which asks for the time to drop expired
    // sessions.
    if (!options_.clock) options_.clock = SystemUnixSeconds;
    if (!options_.path.empty()) OpenFile();
}

AccountStore::~AccountStore() {
    if (db_ != nullptr) sqlite3_close(db_);
}

int64_t AccountStore::Now() const { return options_.clock(); }

void AccountStore::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message belongs to SQLite and is copied before it is freed, as the exception
        // outlives it.
        std::string message = error != nullptr ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("emulator state: " + message);
    }
}

void AccountStore::OpenFile() {
    if (sqlite3_open(options_.path.c_str(), &db_) != SQLITE_OK) {
        // A failed open usually still gives a handle, which holds the error text and has to be
        // closed; the text is therefore read first.
        std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "cannot open";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("emulator state: cannot open " + options_.path + ": " + message);
    }
    // Each row holds its record as JSON in data, so a new member needs no change to the tables. In
    // WAL mode with NORMAL, a power cut can lose the latest commits but does not corrupt the file.
    Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
         "CREATE TABLE IF NOT EXISTS accounts (id INTEGER PRIMARY KEY, data TEXT NOT NULL);"
         "CREATE TABLE IF NOT EXISTS sessions (hash TEXT PRIMARY KEY, data TEXT NOT NULL);");

    // Loading and purging use the same moment, so the session rows deleted are the ones left out
    // of memory.
    const int64_t now = Now();
    {
        Statement s(db_, "SELECT data FROM accounts");
        while (sqlite3_step(s.stmt) == SQLITE_ROW) {
            const json j = json::parse(reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0)));
            auto a = std::make_unique<Account>();
            AccountInfo& i = a->info;
            // Only the id is required, and a row without it makes the constructor throw. The other
            // members have defaults, so a row that lacks some still loads.
            i.id = j.at("id").get<int64_t>();
            i.createdAt = j.value("createdAt", int64_t{0});
            i.playerId = j.value("playerId", int64_t{0});
            i.accountName = j.value("accountName", "");
            i.email = j.value("email", "");
            i.phone = j.value("phone", "");
            i.emailValidated = j.value("emailValidated", false);
            a->password.salt = j.value("passwordSalt", "");
            a->password.hash = j.value("passwordHash", "");
            a->password.iterations = j.value("passwordIterations", 0);
            i.hasPassword = !a->password.Empty();
            i.guestId = j.value("guestId", "");
            a->uniqueId = j.value("uniqueId", "");
            i.channels = j.value("channels", std::map<std::string, std::string>{});
            i.bannedUntil = j.value("bannedUntil", int64_t{0});
            i.banReason = j.value("banReason", "");
            i.deactivating = j.value("deactivating", false);
            i.deactivatedAt = j.value("deactivatedAt", int64_t{0});
            a->deactivationTokenHash = j.value("deactivationTokenHash", "");

            // Empty values are not indexed; otherwise all accounts without an email would compete
            // for one key.
            if (!i.email.empty()) byEmail_[EmailKey(i.email)] = i.id;
            if (!i.phone.empty()) byPhone_[i.phone] = i.id;
            if (!i.guestId.empty()) byGuestId_[i.guestId] = i.id;
            if (!a->uniqueId.empty()) byUniqueId_[a->uniqueId] = i.id;
            for (const auto& [channel, id] : i.channels) byChannel_[ChannelKey(channel, id)] = i.id;
            // Keeps new ids above every stored one: after rows 3 and 7 the next id is at least 8,
            // whatever order the rows come in.
            nextId_ = std::max(nextId_, i.id + 1);
            accounts_[i.id] = std::move(a);
        }
    }
    {
        Statement s(db_, "SELECT hash, data FROM sessions");
        while (sqlite3_step(s.stmt) == SQLITE_ROW) {
            const json j = json::parse(reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 1)));
            StoredSession session{j.at("uid").get<int64_t>(), j.at("expire").get<int64_t>(), j.value("loginType", ""),
                                  j.value("nativeId", "")};
            // A session ending exactly now is already over, as in FindSession.
            if (session.expire > now) {
                sessions_[reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0))] = std::move(session);
            }
        }
    }
    Statement purge(db_, "DELETE FROM sessions WHERE json_extract(data, '$.expire') <= ?");
    purge.Bind(1, now);
    purge.Run();
}

// Replaces the whole row, so callers finish changing the account before they call it. They hold
// the mutex, and without a file it does nothing.
void AccountStore::SaveAccount(const Account& a) {
    if (db_ == nullptr) return;
    Statement s(db_, "INSERT OR REPLACE INTO accounts (id, data) VALUES (?, ?)");
    s.Bind(1, a.info.id);
    s.Bind(2, AccountToJson(a.info, a.password, a.uniqueId, a.deactivationTokenHash).dump());
    s.Run();
}

// The row is keyed by the token's hash, so the token itself never reaches the file. Callers hold
// the mutex.
void AccountStore::SaveSession(const std::string& hash, const StoredSession& session) {
    if (db_ == nullptr) return;
    Statement s(db_, "INSERT OR REPLACE INTO sessions (hash, data) VALUES (?, ?)");
    s.Bind(1, hash);
    s.Bind(2, json{{"uid", session.uid},
                   {"expire", session.expire},
                   {"loginType", session.loginType},
                   {"nativeId", session.nativeId}}
                  .dump());
    s.Run();
}

void AccountStore::DeleteSession(const std::string& hash) {
    if (db_ == nullptr) return;
    Statement s(db_, "DELETE FROM sessions WHERE hash = ?");
    s.Bind(1, hash);
    s.Run();
}

// Takes no lock: the caller holds the mutex and copies what it needs before letting go.
AccountStore::Account* AccountStore::Find(int64_t id) {
    auto it = accounts_.find(id);
    return it == accounts_.end() ? nullptr : it->second.get();
}

const AccountStore::Account* AccountStore::Find(int64_t id) const {
    auto it = accounts_.find(id);
    return it == accounts_.end() ? nullptr : it->second.get();
}

// Puts a bare account with a fresh id into accounts_. The caller, holding the mutex, still has to
// fill it in, index it and save it.
AccountStore::Account& AccountStore::NewAccount() {
    auto a = std::make_unique<Account>();
    a->info.id = nextId_++;
    a->info.createdAt = Now();
    // Derived from the id and so just as unique: account 12 gets player 900000012.
    a->info.playerId = 900000000 + a->info.id;
    // The reference stays valid after the move, since the map takes over the pointer while the
    // account stays where it is on the heap.
    Account& ref = *a;
    accounts_[ref.info.id] = std::move(a);
    return ref;
}

std::optional<AccountInfo> AccountStore::Get(int64_t id) const {
    std::lock_guard lock(mutex_);
    const Account* a = Find(id);
    if (a == nullptr) return std::nullopt;
    return a->info;
}

std::optional<AccountInfo> AccountStore::FindByEmail(std::string_view email) const {
    std::lock_guard lock(mutex_);
    auto it = byEmail_.find(EmailKey(email));
    if (it == byEmail_.end()) return std::nullopt;
    // Accounts are never removed from accounts_, so an id found in an index has an account behind
    // it and needs no null check. The other lookups rely on this too.
    return Find(it->second)->info;
}

std::optional<AccountInfo> AccountStore::FindByPhone(std::string_view phone) const {
    std::lock_guard lock(mutex_);
    auto it = byPhone_.find(std::string(phone));
    if (it == byPhone_.end()) return std::nullopt;
    return Find(it->second)->info;
}

std::optional<AccountInfo> AccountStore::FindByChannel(std::string_view channel, std::string_view channelId) const {
    std::lock_guard lock(mutex_);
    auto it = byChannel_.find(ChannelKey(channel, channelId));
    if (it == byChannel_.end()) return std::nullopt;
    return Find(it->second)->info;
}

size_t AccountStore::AccountCount() const {
    std::lock_guard lock(mutex_);
    return accounts_.size();
}

// Looks for the guest id first, then the unique id, and makes an account only when neither is
// known. An unknown guest id is not adopted: the new account gets a random one, which the caller
// has to pass on.
AccountInfo AccountStore::GuestLogin(std::string_view uniqueId, std::string_view guestId, bool& created) {
    std::lock_guard lock(mutex_);
    created = false;
    if (!guestId.empty()) {
        if (auto it = byGuestId_.find(std::string(guestId)); it != byGuestId_.end()) return Find(it->second)->info;
    }
    if (!uniqueId.empty()) {
        if (auto it = byUniqueId_.find(std::string(uniqueId)); it != byUniqueId_.end()) {
            return Find(it->second)->info;
        }
    }
    Account& a = NewAccount();
    a.info.guestId = RandomHex(16);
    a.info.accountName = "guest_" + std::to_string(a.info.id);
    a.uniqueId = std::string(uniqueId);
    byGuestId_[a.info.guestId] = a.info.id;
    // Without a unique id the account can be found again only by its guest id.
    if (!a.uniqueId.empty()) byUniqueId_[a.uniqueId] = a.info.id;
    SaveAccount(a);
    created = true;
    return a.info;
}

// The first login with a channel id creates the account, and later ones find it by the same pair.
// The new account has neither guest id nor password.
AccountInfo AccountStore::ChannelLogin(std::string_view channel, std::string_view channelId, bool& created) {
    std::lock_guard lock(mutex_);
    created = false;
    const std::string key = ChannelKey(channel, channelId);
    if (auto it = byChannel_.find(key); it != byChannel_.end()) return Find(it->second)->info;
    Account& a = NewAccount();
    a.info.channels[std::string(channel)] = std::string(channelId);
    byChannel_[key] = a.info.id;
    SaveAccount(a);
    created = true;
    return a.info;
}

std::optional<AccountInfo> AccountStore::CreatePasswordAccount(std::string_view email, std::string_view phone,
                                                               std::string_view password) {
    // The slow derivation runs before the lock is taken, so other calls do not wait for it. The
    // price is that it is also spent on a request refused below.
    PasswordHash hash = PasswordHash::Make(password, options_.passwordIterations);
    std::lock_guard lock(mutex_);
    // Both checks come before NewAccount, so a refusal uses up no id and leaves no half-made
    // account. An empty email or phone means not given and cannot clash.
    if (!email.empty() && byEmail_.count(EmailKey(email)) > 0) return std::nullopt;
    if (!phone.empty() && byPhone_.count(std::string(phone)) > 0) return std::nullopt;
    Account& a = NewAccount();
    a.info.email = std::string(email);
    a.info.phone = std::string(phone);
    a.info.accountName = !email.empty() ? a.info.email : a.info.phone;
    a.password = std::move(hash);
    a.info.hasPassword = true;
    if (!email.empty()) byEmail_[EmailKey(email)] = a.info.id;
    if (!phone.empty()) byPhone_[a.info.phone] = a.info.id;
    SaveAccount(a);
    return a.info;
}

bool AccountStore::CheckPassword(int64_t id, std::string_view password) const {
    PasswordHash hash;
    {
        std::lock_guard lock(mutex_);
        const Account* a = Find(id);
        if (a == nullptr) return false;
        // Works on a copy, so a SetPassword running meanwhile cannot change the hash halfway
        // through the check.
        hash = a->password;
    }
    // The slow derivation runs outside the lock.
    return hash.Matches(password);
}

// Replaces the password or gives a first one to an account without. Existing sessions stay valid.
bool AccountStore::SetPassword(int64_t id, std::string_view password) {
    PasswordHash hash = PasswordHash::Make(password, options_.passwordIterations);
    std::lock_guard lock(mutex_);
    Account* a = Find(id);
    if (a == nullptr) return false;
    a->password = std::move(hash);
    a->info.hasPassword = true;
    SaveAccount(*a);
    return true;
}

UpdateOutcome AccountStore::SetPhone(int64_t id, std::string_view phone) {
    std::lock_guard lock(mutex_);
    Account* a = Find(id);
    if (a == nullptr) return UpdateOutcome::NoAccount;
    // Has to come before the check for Taken, because the account's own number is in the index as
    // well.
    if (a->info.phone == phone) return UpdateOutcome::AlreadySet;
    if (byPhone_.count(std::string(phone)) > 0) return UpdateOutcome::Taken;
    // Frees the old number for other accounts. This needs the old value, so it comes before the
    // overwrite.
    if (!a->info.phone.empty()) byPhone_.erase(a->info.phone);
    a->info.phone = std::string(phone);
    byPhone_[a->info.phone] = id;
    SaveAccount(*a);
    return UpdateOutcome::Ok;
}

UpdateOutcome AccountStore::SetEmail(int64_t id, std::string_view email) {
    std::lock_guard lock(mutex_);
    Account* a = Find(id);
    if (a == nullptr) return UpdateOutcome::NoAccount;
    const std::string key = EmailKey(email);
    // Compares keys, not spellings: a change of letter case alone is AlreadySet, and the stored
    // spelling stays.
    if (EmailKey(a->info.email) == key) return UpdateOutcome::AlreadySet;
    if (byEmail_.count(key) > 0) return UpdateOutcome::Taken;
    if (!a->info.email.empty()) byEmail_.erase(EmailKey(a->info.email));
    a->info.email = std::string(email);
    // The new address was proven by the code sent to it.
    a->info.emailValidated = true;
    byEmail_[key] = id;
    SaveAccount(*a);
    return UpdateOutcome::Ok;
}

// A channel id belongs to one account, and an account holds one id per channel. If account 5 has
// id "1" on a channel, binding "1" again gives Ok, binding a free "2" there gives OtherIdBound,
// and account 6 asking for "1" gets TakenByOther.
BindOutcome AccountStore::BindChannel(int64_t id, std::string_view channel, std::string_view channelId) {
    std::lock_guard lock(mutex_);
    Account* a = Find(id);
    if (a == nullptr) return BindOutcome::NoAccount;
    const std::string key = ChannelKey(channel, channelId);
    if (auto it = byChannel_.find(key); it != byChannel_.end()) {
        return it->second == id ? BindOutcome::Ok : BindOutcome::TakenByOther;
    }
    if (a->info.channels.count(std::string(channel)) > 0) return BindOutcome::OtherIdBound;
    a->info.channels[std::string(channel)] = std::string(channelId);
    byChannel_[key] = id;
    SaveAccount(*a);
    return BindOutcome::Ok;
}

// Counts from now and replaces an earlier ban: at time 1000, 60 seconds give 1060 even if the old
// ban ran longer. The store only records it; logins and sessions here still succeed, and callers
// judge by bannedUntil.
void AccountStore::Ban(int64_t id, std::chrono::seconds duration, std::string reason) {
    std::lock_guard lock(mutex_);
    Account* a = Find(id);
    if (a == nullptr) return;
    a->info.bannedUntil = Now() + duration.count();
    a->info.banReason = std::move(reason);
    SaveAccount(*a);
}

void AccountStore::Unban(int64_t id) {
    std::lock_guard lock(mutex_);
    Account* a = Find(id);
    if (a == nullptr) return;
    a->info.bannedUntil = 0;
    a->info.banReason.clear();
    SaveAccount(*a);
}

// Only marks the account and notes the time; nothing is deleted. A repeated request sets the time
// anew.
void AccountStore::RequestDeactivation(int64_t id) {
    std::lock_guard lock(mutex_);
    Account* a = Find(id);
    if (a == nullptr) return;
    a->info.deactivating = true;
    a->info.deactivatedAt = Now();
    SaveAccount(*a);
}

// Gives an empty string unless the account is waiting for deactivation. The token can be read only
// from this return value, and a new one replaces the last.
std::string AccountStore::IssueDeactivationToken(int64_t id) {
    std::string token = RandomHex(16);
    std::lock_guard lock(mutex_);
    Account* a = Find(id);
    if (a == nullptr || !a->info.deactivating) return {};
    a->deactivationTokenHash = Sha256Hex(token);
    SaveAccount(*a);
    return token;
}

bool AccountStore::CancelDeactivation(std::string_view token) {
    if (token.empty()) return false;
    const std::string hash = Sha256Hex(token);
    std::lock_guard lock(mutex_);
    // There is no index by token, so all accounts are searched. Clearing the hash afterwards makes
    // the token work once.
    for (auto& [id, a] : accounts_) {
        if (a->info.deactivating && a->deactivationTokenHash == hash) {
            a->info.deactivating = false;
            a->info.deactivatedAt = 0;
            a->deactivationTokenHash.clear();
            SaveAccount(*a);
            return true;
        }
    }
    return false;
}

// Does not check that the account exists; FindSession drops a session whose account is unknown.
// The returned value is the only place the token appears in clear.
SessionInfo AccountStore::CreateSession(int64_t uid, std::string loginType, std::string nativeId) {
    SessionInfo info{RandomHex(32), uid, Now() + options_.sessionLifetime, std::move(loginType), std::move(nativeId)};
    const std::string hash = Sha256Hex(info.token);
    StoredSession stored{info.uid, info.expire, info.loginType, info.nativeId};
    std::lock_guard lock(mutex_);
    // Saved before it enters the map, so a failed write leaves memory unchanged, and before stored
    // is moved from.
    SaveSession(hash, stored);
    sessions_[hash] = std::move(stored);
    return info;
}

std::optional<SessionInfo> AccountStore::FindSession(std::string_view token) {
    if (token.empty()) return std::nullopt;
    const std::string hash = Sha256Hex(token);
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(hash);
    if (it == sessions_.end()) return std::nullopt;
    // Expired sessions are cleared away only when someone asks for them, from memory and file
    // together. A successful lookup does not extend the session.
    if (it->second.expire <= Now() || Find(it->second.uid) == nullptr) {
        sessions_.erase(it);
        DeleteSession(hash);
        return std::nullopt;
    }
    return SessionInfo{std::string(token), it->second.uid, it->second.expire, it->second.loginType,
                       it->second.nativeId};
}

// True means a session was removed, even one that had expired without being looked up since.
bool AccountStore::RevokeSession(std::string_view token) {
    const std::string hash = Sha256Hex(token);
    std::lock_guard lock(mutex_);
    if (sessions_.erase(hash) == 0) return false;
    DeleteSession(hash);
    return true;
}

// Includes expired sessions that FindSession has not yet come across.
size_t AccountStore::SessionCount() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

// A new code replaces the previous one for the same address or number, so only the latest works.
std::string AccountStore::IssueCode(std::string_view account) {
    std::string code = options_.fixedCodes ? options_.fixedCode : RandomDigits(6);
    std::lock_guard lock(mutex_);
    codes_[EmailKey(account)] = Code{code, Now() + options_.codeLifetime};
    return code;
}

// The caller holds the mutex, which lets ConsumeCode test and erase in one locked step. A code is
// no longer valid at the very second it expires.
bool AccountStore::CodeMatchesLocked(const std::string& key, std::string_view code) const {
    auto it = codes_.find(key);
    return it != codes_.end() && !code.empty() && it->second.code == code && it->second.expire > Now();
}

// Leaves the code in place, so it can still be consumed afterwards.
bool AccountStore::CodeMatches(std::string_view account, std::string_view code) const {
    std::lock_guard lock(mutex_);
    return CodeMatchesLocked(EmailKey(account), code);
}

// Test and removal happen under one lock, so of two simultaneous calls with the same code only one
// succeeds. A wrong code does not use up the right one.
bool AccountStore::ConsumeCode(std::string_view account, std::string_view code) {
    const std::string key = EmailKey(account);
    std::lock_guard lock(mutex_);
    if (!CodeMatchesLocked(key, code)) return false;
    codes_.erase(key);
    return true;
}

// Takes no lock itself: IssueCode has released the mutex by the time the message is posted.
std::string AccountStore::SendCode(std::string_view account, SentMessage::Kind kind) {
    std::string code = IssueCode(account);
    outbox_.Post(SentMessage{kind, std::string(account), code, "SendVerificationCode", Now()});
    return code;
}

// Registration codes have their own map and lifetime, so one cannot be spent through ConsumeCode,
// and a later SendCode to the same address does not replace it.
void AccountStore::SendRegistrationMail(std::string_view email) {
    std::string code = options_.fixedCodes ? options_.fixedCode : RandomDigits(6);
    {
        std::lock_guard lock(mutex_);
        confirmations_[EmailKey(email)] = Code{code, Now() + options_.confirmationLifetime};
    }
    outbox_.Post(SentMessage{SentMessage::Kind::Email, std::string(email), std::move(code), "RegisterByEmail", Now()});
}

bool AccountStore::ConfirmEmail(std::string_view email, std::string_view code) {
    const std::string key = EmailKey(email);
    std::lock_guard lock(mutex_);
    auto it = confirmations_.find(key);
    if (it == confirmations_.end() || code.empty() || it->second.code != code || it->second.expire <= Now()) {
        return false;
    }
    // The code is used up before the owner is looked up, so it is gone even when no account holds
    // this address any more.
    confirmations_.erase(it);
    auto owner = byEmail_.find(key);
    Account* a = owner == byEmail_.end() ? nullptr : Find(owner->second);
    if (a == nullptr) return false;
    a->info.emailValidated = true;
    SaveAccount(*a);
    return true;
}

// Returns the code even after it has expired, but not once it is consumed. Registration codes are
// not found here.
std::optional<std::string> AccountStore::LastCode(std::string_view account) const {
    std::lock_guard lock(mutex_);
    auto it = codes_.find(EmailKey(account));
    if (it == codes_.end()) return std::nullopt;
    return it->second.code;
}

}  // namespace emulator
