#pragma once

// The platform's persistent key-value settings: int, float and string values under text keys,
// kept in one SQLite file. Every set is committed to disk before it returns, so a process that is
// killed right after a set loses nothing; Save() only folds the write-ahead log into the file.
// Thread-safe. A getter asked for a type other than the stored one returns its default.
//
// A file that cannot be read as a store is moved aside (logged as an error) and a fresh store
// begun, so one damaged file never fails every start. In a folder the app may not write, the store
// is opened read-only: reads are served and every write throws.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace platform {

class PrefsStore {
public:
    // Opens or creates the store; the parent folders are made when missing. Throws
    // std::runtime_error when the file can be neither opened nor replaced.
    explicit PrefsStore(std::filesystem::path file);
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    bool HasKey(std::string_view key);
    void SetInt(std::string_view key, std::int32_t value);
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
    void SetFloat(std::string_view key, float value);
    float GetFloat(std::string_view key, float defaultValue = 0.0f);
    void SetString(std::string_view key, std::string_view value);
    std::string GetString(std::string_view key, std::string_view defaultValue = {});
    void DeleteKey(std::string_view key);
    void DeleteAll();
    // Every set is durable already; this checkpoints the log so deleted values leave no trace.
    void Save();
    std::vector<std::string> Keys();

    const std::filesystem::path& File() const { return file_; }
    bool ReadOnly() const { return readOnly_; }

    // The app's store, "prefs.db" in the engine's persistent-data folder, opened on first use.
    static PrefsStore& Default();
    // Closes the app's store; the next Default() opens it again under the then current folder
    // (tests: a new process, or a new persistent-data folder).
    static void CloseDefault();

private:
    enum class Kind : int { Int = 1, Float = 2, String = 3 };
    struct Statements;

    template <class Bind>
    void Upsert(std::string_view key, Kind kind, Bind bind);
    template <class Read>
    bool Lookup(std::string_view key, Kind kind, Read read);
    void Exec(const char* sql);
    void Open(const std::string& name, int flags, bool writable);
    void OpenReadOnly(const std::string& reason);
    void Recover(const std::string& reason);
    void Close();
    void RequireWritable() const;

    std::filesystem::path file_;
    bool readOnly_ = false;
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> stmts_;
};

}  // namespace platform
