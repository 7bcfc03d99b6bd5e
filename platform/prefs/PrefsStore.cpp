/*
 * Keeps typed key-value preferences in an SQLite file. The constructor opens it for writing; a
 * damaged file is moved aside and replaced, and an unwritable one is served read-only or, failing
 * that, as an empty in-memory store. Reads and writes take the store's mutex and then borrow a
 * prepared statement through Use, which binds the key and resets the statement afterwards. Default
 * shares one instance per process until CloseDefault destroys it.
 */
#include "prefs/PrefsStore.h"

#include <sqlite3.h>

#include <chrono>
#include <stdexcept>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "files/StoredFile.h"

namespace platform {

namespace {

// Serves both as SQLite's own lock wait and as the limit of the retry loop in Run.
constexpr int BusyTimeoutMs = 5000;

// An SQLite failure with its primary result code, so an open can tell a damaged file from a
// locked or unwritable one.
class SqliteError : public std::runtime_error {
public:
    // The low byte of an extended code is its primary code: 1544, a read-only directory, becomes
    // 8, SQLITE_READONLY, which Unwritable recognizes.
    SqliteError(const std::string& what, int code) : std::runtime_error(what), code_(code & 0xff) {}
    int Code() const { return code_; }

private:
    int code_;
};

// Reads the error from the connection, so it must run before another call on db replaces it.
[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
    throw SqliteError("prefs: " + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"),
                      db ? sqlite3_errcode(db) : SQLITE_NOMEM);
}

// These two predicates choose the way out of a failed open: damage leads to Recover, missing
// rights to OpenReadOnly. Other codes, such as a lock that outlasts the wait, reach the caller.
bool Damaged(int code) { return code == SQLITE_NOTADB || code == SQLITE_CORRUPT; }
bool Unwritable(int code) { return code == SQLITE_CANTOPEN || code == SQLITE_READONLY || code == SQLITE_PERM; }

// Runs `sql` and returns the first column of its first row ("" when none). Retries while another
// connection holds a lock: some steps, the switch to WAL above all, fail at once rather than wait
// in the busy handler, and two processes opening a fresh store meet exactly there.
std::string Run(sqlite3* db, const char* sql) {
    struct First {
        std::string text;
        bool seen = false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(BusyTimeoutMs);
    for (;;) {
        // Fresh for each attempt, so rows from a failed one do not leak into the result.
        First first;
        char* error = nullptr;
        const int rc = sqlite3_exec(
            db, sql,
            [](void* out, int columns, char** values, char**) {
                auto& f = *static_cast<First*>(out);
                // SQL NULL arrives as a null pointer and becomes "". Returning nonzero from this
                // callback would abort the statement.
                if (!f.seen && columns > 0) f.text = values[0] ? values[0] : "";
                f.seen = true;
                return 0;
            },
            &first, &error);
        if (rc == SQLITE_OK) return first.text;
        // The message is copied before its buffer is freed; freeing null does nothing.
        const std::string message = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        const int code = rc & 0xff;
        if ((code == SQLITE_BUSY || code == SQLITE_LOCKED) && std::chrono::steady_clock::now() < deadline) {
            sqlite3_sleep(10);
            continue;
        }
        throw SqliteError(std::string("prefs: ") + sql + ": " + message, rc);
    }
}

// `path` as an SQLite file URI.
std::string FileUri(const std::filesystem::path& path) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string uri = "file:";
    // The bytes are unsigned so that UTF-8 bytes from 0x80 up do not compare as below 0x20; they
    // pass through unchanged.
    for (const unsigned char c : std::filesystem::absolute(path).string()) {
        // A raw ? or # would end the path and start the query or fragment, and a raw % would start
        // an escape. "/a/50%#1" becomes "file:/a/50%25%231".
        if (c == '%' || c == '?' || c == '#' || c < 0x20) {
            uri += '%';
            uri += digits[c >> 4];
            uri += digits[c & 0xF];
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri;
}

// Owns one prepared statement, which must be finalized before its connection closes. When
// preparing fails, SQLite leaves the handle null, so the throwing constructor leaks nothing.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK)
            Fail(db, "prepare");
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* Handle() const { return stmt_; }
    sqlite3* Db() const { return db_; }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// One use of a prepared statement: bound to a key, reset on every way out.
class Use {
public:
    Use(Statement& statement, std::string_view key) : statement_(statement), stmt_(statement.Handle()) {
        // The explicit length means the key needs no terminating NUL, and SQLITE_TRANSIENT makes
        // SQLite take its own copy.
        Check(sqlite3_bind_text(stmt_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT));
    }
    ~Use() {
        // A stepped statement must be reset before it can be bound again. Resetting keeps the old
        // bindings, so they are cleared separately.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    sqlite3_stmt* operator*() const { return stmt_; }
    void Check(int rc) const {
        if (rc != SQLITE_OK) Fail(statement_.Db(), "bind");
    }
    // True when a row is ready, false when the statement has finished; other results throw.
    bool Step() const {
        const int rc = sqlite3_step(stmt_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail(statement_.Db(), "step");
        return rc == SQLITE_ROW;
    }

private:
    Statement& statement_;
    sqlite3_stmt* stmt_;
};

// Guards the creation and destruction of g_default, not the use of the store.
std::mutex g_defaultMutex;
std::unique_ptr<PrefsStore> g_default;

}  // namespace

// In all three statements ?1 is the key, as Use expects. Preparing them needs the prefs table to
// exist, so Open builds this after creating it. The upsert replaces the kind too, so a key can
// change type.
struct PrefsStore::Statements {
    explicit Statements(sqlite3* db)
        : upsert(db,
                 "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                 "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"),
          select(db, "SELECT kind, value FROM prefs WHERE key = ?1"),
          remove(db, "DELETE FROM prefs WHERE key = ?1") {}
    Statement upsert;
    Statement select;
    Statement remove;
};

PrefsStore::PrefsStore(std::filesystem::path file) : file_(std::move(file)) {
    std::error_code ec;
    // A failure here is left for Open to report, which then takes the unwritable route.
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    try {
        Open(file_.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, true);
    } catch (const SqliteError& e) {
        if (Damaged(e.Code())) Recover(e.what());
        else if (Unwritable(e.Code())) OpenReadOnly(e.what());
        else throw;
    }
}

PrefsStore::~PrefsStore() { Close(); }

void PrefsStore::Open(const std::string& name, int flags, bool writable) {
    if (sqlite3_open_v2(name.c_str(), &db_, flags | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        // SQLite can hand out a connection even when opening fails. It holds the error text, so
        // that is copied before Close releases it.
        const int code = db_ ? sqlite3_errcode(db_) : SQLITE_NOMEM;
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        Close();
        throw SqliteError("prefs: open " + file_.string() + ": " + message, code);
    }
    try {
        sqlite3_busy_timeout(db_, BusyTimeoutMs);
        if (writable) {
            // WAL + FULL: each set is on disk when it returns, without rewriting the whole file.
            Exec("PRAGMA journal_mode = WAL");
            Exec("PRAGMA synchronous = FULL");
            // Deleted values (a moved password, say) are overwritten, not left behind in free pages.
            Exec("PRAGMA secure_delete = ON");
        }
        // A file SQLite opens may still be cut short or hold broken pages.
        if (const std::string check = Run(db_, "PRAGMA integrity_check"); check != "ok")
            throw SqliteError("prefs: integrity check: " + check, SQLITE_CORRUPT);
        // The value column has no declared type, so integers, doubles and blobs are stored as
        // bound. A read-only open cannot create the table; if it is absent, preparing the
        // statements fails and the open with it.
        if (writable) Exec("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)");
        stmts_ = std::make_unique<Statements>(db_);
        // SQLite may fall back to read-only access although writing was asked for, so the
        // connection itself is asked.
        readOnly_ = !writable || sqlite3_db_readonly(db_, "main") == 1;
    } catch (...) {
        Close();
        throw;
    }
}

void PrefsStore::Close() {
    // Statements go first: sqlite3_close refuses a connection that still has unfinalized ones.
    // Calling Close again is harmless, as closing null does nothing.
    stmts_.reset();
    sqlite3_close(db_);
    db_ = nullptr;
}

void PrefsStore::Recover(const std::string& reason) {
    // One process moves the file aside; the others wait here and then find the fresh store.
    FileLock lock(file_.string() + ".lock");
    try {
        // Tries again under the lock, because another process may have replaced the file since the
        // first attempt.
        Open(file_.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, true);
        return;
    } catch (const SqliteError& e) {
        if (Unwritable(e.Code())) return OpenReadOnly(e.what());
        if (!Damaged(e.Code())) throw;
    }
    std::filesystem::path aside;
    try {
        // The write-ahead log goes with its database, since it can hold commits not yet copied
        // into the main file.
        aside = MoveAside(file_, "damaged", {"-wal"});
    } catch (const std::filesystem::filesystem_error& e) {
        engine::Debug::LogError("prefs: " + file_.string() + " cannot be read (" + reason + ") nor moved aside: " + e.what());
        return OpenReadOnly(reason);
    }
    std::error_code ec;
    // The -shm file is an index SQLite rebuilds from the log, so it is dropped. It may well be
    // absent, so the error is ignored.
    std::filesystem::remove(file_.string() + "-shm", ec);
    engine::Debug::LogError("prefs: " + file_.string() + " cannot be read (" + reason + "); moved aside to " +
                            aside.string() + ", starting a fresh store");
    Open(file_.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, true);
}

void PrefsStore::OpenReadOnly(const std::string& reason) {
    // Without the rights to write here: serve what is stored. With no write-ahead files present
    // (a store closed cleanly) only an immutable open can read the file.
    for (const char* options : {"?mode=ro", "?mode=ro&immutable=1"}) {
        try {
            Open(FileUri(file_) + options, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, false);
            engine::Debug::LogWarning("prefs: " + file_.string() + " opened read-only (" + reason + ")");
            return;
        } catch (const SqliteError&) {
        }
    }
    // Nothing readable: an empty store, so every read gives its default.
    Open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, true);
    readOnly_ = true;
    engine::Debug::LogWarning("prefs: " + file_.string() + " cannot be opened (" + reason + "); serving defaults, writes fail");
}

// The flag is settled while the store is being constructed, so it is read here without the mutex.
void PrefsStore::RequireWritable() const {
    if (readOnly_) throw std::runtime_error("prefs: " + file_.string() + " is read-only here: the change is not stored");
}

// Takes no lock itself: callers hold mutex_ or are still constructing the store.
void PrefsStore::Exec(const char* sql) { Run(db_, sql); }

// The bind callback fills parameter 3 and returns SQLite's result code. The lock is declared
// before use, so the statement is reset while the mutex is still held.
template <class Bind>
void PrefsStore::Upsert(std::string_view key, Kind kind, Bind bind) {
    RequireWritable();
    std::lock_guard lock(mutex_);
    Use use(stmts_->upsert, key);
    use.Check(sqlite3_bind_int(*use, 2, static_cast<int>(kind)));
    use.Check(bind(*use));
    use.Step();
}

// A stored value of another kind counts as absent: after SetInt, GetFloat on the same key gives
// its default, though HasKey is true. The read callback runs before the reset, while the column
// data is still valid.
template <class Read>
bool PrefsStore::Lookup(std::string_view key, Kind kind, Read read) {
    std::lock_guard lock(mutex_);
    Use use(stmts_->select, key);
    if (!use.Step() || sqlite3_column_int(*use, 0) != static_cast<int>(kind)) return false;
    read(*use);
    return true;
}

bool PrefsStore::HasKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    Use use(stmts_->select, key);
    return use.Step();
}

void PrefsStore::SetInt(std::string_view key, std::int32_t value) {
    Upsert(key, Kind::Int, [value](sqlite3_stmt* s) { return sqlite3_bind_int(s, 3, value); });
}

std::int32_t PrefsStore::GetInt(std::string_view key, std::int32_t defaultValue) {
    std::int32_t value = defaultValue;
    Lookup(key, Kind::Int, [&](sqlite3_stmt* s) { value = sqlite3_column_int(s, 1); });
    return value;
}

void PrefsStore::SetFloat(std::string_view key, float value) {
    // Widening to double is exact, so a finite float comes back unchanged.
    Upsert(key, Kind::Float, [value](sqlite3_stmt* s) { return sqlite3_bind_double(s, 3, value); });
}

float PrefsStore::GetFloat(std::string_view key, float defaultValue) {
    float value = defaultValue;
    Lookup(key, Kind::Float, [&](sqlite3_stmt* s) { value = static_cast<float>(sqlite3_column_double(s, 1)); });
    return value;
}

void PrefsStore::SetString(std::string_view key, std::string_view value) {
    Upsert(key, Kind::String, [value](sqlite3_stmt* s) {
        // Bound as a blob so any bytes (embedded NULs included) come back unchanged.
        return sqlite3_bind_blob(s, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    });
}

std::string PrefsStore::GetString(std::string_view key, std::string_view defaultValue) {
    std::string value(defaultValue);
    Lookup(key, Kind::String, [&](sqlite3_stmt* s) {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(s, 1));
        // SQLite returns a null pointer for an empty blob, so a stored empty string yields "" and
        // not the default.
        value.assign(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
    });
    return value;
}

void PrefsStore::DeleteKey(std::string_view key) {
    RequireWritable();
    std::lock_guard lock(mutex_);
    Use use(stmts_->remove, key);
    use.Step();
}

// The lock is released before Save, which takes it itself. The checkpoint in Save matters here
// because the write-ahead log can still contain the deleted values.
void PrefsStore::DeleteAll() {
    RequireWritable();
    {
        std::lock_guard lock(mutex_);
        Exec("DELETE FROM prefs");
    }
    Save();
}

// Copies the write-ahead log into the main file and cuts the log to zero length. Sets are already
// on disk without it.
void PrefsStore::Save() {
    if (readOnly_) return;  // nothing of ours to write out
    std::lock_guard lock(mutex_);
    Exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

std::vector<std::string> PrefsStore::Keys() {
    std::lock_guard lock(mutex_);
    // Prepared for this one call and declared after the lock, so it is finalized before the mutex
    // is released. Without ORDER BY the keys come in no promised order.
    Statement all(db_, "SELECT key FROM prefs");
    std::vector<std::string> keys;
    int rc = 0;
    while ((rc = sqlite3_step(all.Handle())) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(all.Handle(), 0));
        keys.emplace_back(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(all.Handle(), 0)));
    }
    // The loop also ends on an error, which must not pass for a complete list.
    if (rc != SQLITE_DONE) Fail(db_, "keys");
    return keys;
}

// Opens the store on first use. If the constructor throws, g_default stays empty and the next call
// tries again.
PrefsStore& PrefsStore::Default() {
    std::lock_guard lock(g_defaultMutex);
    if (!g_default)
        g_default = std::make_unique<PrefsStore>(std::filesystem::path(engine::Application::persistentDataPath()) /
                                                 "prefs.db");
    return *g_default;
}

// References obtained from Default dangle after this; the next Default call opens the file anew.
void PrefsStore::CloseDefault() {
    std::lock_guard lock(g_defaultMutex);
    g_default.reset();
}

}  // namespace platform
