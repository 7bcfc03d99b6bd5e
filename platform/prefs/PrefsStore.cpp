#include "prefs/PrefsStore.h"

#include <sqlite3.h>

#include <stdexcept>

#include "engine/Application.h"

namespace platform {

namespace {

[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
    throw std::runtime_error("prefs: " + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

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
        Check(sqlite3_bind_text(stmt_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT));
    }
    ~Use() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    sqlite3_stmt* operator*() const { return stmt_; }
    void Check(int rc) const {
        if (rc != SQLITE_OK) Fail(statement_.Db(), "bind");
    }
    bool Step() const {
        const int rc = sqlite3_step(stmt_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail(statement_.Db(), "step");
        return rc == SQLITE_ROW;
    }

private:
    Statement& statement_;
    sqlite3_stmt* stmt_;
};

std::mutex g_defaultMutex;
std::unique_ptr<PrefsStore> g_default;

}  // namespace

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
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("prefs: open " + file_.string() + ": " + message);
    }
    try {
        sqlite3_busy_timeout(db_, 5000);
        // WAL + FULL: each set is on disk when it returns, without rewriting the whole file.
        Exec("PRAGMA journal_mode = WAL");
        Exec("PRAGMA synchronous = FULL");
        // Deleted values (a moved password, say) are overwritten, not left behind in free pages.
        Exec("PRAGMA secure_delete = ON");
        Exec("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)");
        stmts_ = std::make_unique<Statements>(db_);
    } catch (...) {
        stmts_.reset();
        sqlite3_close(db_);
        throw;
    }
}

PrefsStore::~PrefsStore() {
    stmts_.reset();
    sqlite3_close(db_);
}

void PrefsStore::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw std::runtime_error(std::string("prefs: ") + sql + ": " + message);
    }
}

template <class Bind>
void PrefsStore::Upsert(std::string_view key, Kind kind, Bind bind) {
    std::lock_guard lock(mutex_);
    Use use(stmts_->upsert, key);
    use.Check(sqlite3_bind_int(*use, 2, static_cast<int>(kind)));
    use.Check(bind(*use));
    use.Step();
}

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
        value.assign(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
    });
    return value;
}

void PrefsStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    Use use(stmts_->remove, key);
    use.Step();
}

void PrefsStore::DeleteAll() {
    {
        std::lock_guard lock(mutex_);
        Exec("DELETE FROM prefs");
    }
    Save();
}

void PrefsStore::Save() {
    std::lock_guard lock(mutex_);
    Exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

PrefsStore& PrefsStore::Default() {
    std::lock_guard lock(g_defaultMutex);
    if (!g_default)
        g_default = std::make_unique<PrefsStore>(std::filesystem::path(engine::Application::persistentDataPath()) /
                                                 "prefs.db");
    return *g_default;
}

void PrefsStore::CloseDefault() {
    std::lock_guard lock(g_defaultMutex);
    g_default.reset();
}

}  // namespace platform
