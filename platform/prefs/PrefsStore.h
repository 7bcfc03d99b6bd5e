#pragma once

// The platform's persistent key-value settings: int, float and string values under text keys,
// kept in one SQLite file. Every set is committed to disk before it returns, so a process that is
// killed right after a set loses nothing; Save() only folds the write-ahead log into the file.
// Thread-safe. A getter asked for a type other than the stored one returns its default.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

struct sqlite3;

namespace platform {

class PrefsStore {
public:
    // Opens or creates the store; the parent folders are made when missing. Throws
    // std::runtime_error when the file cannot be opened.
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

    const std::filesystem::path& File() const { return file_; }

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

    std::filesystem::path file_;
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> stmts_;
};

}  // namespace platform
