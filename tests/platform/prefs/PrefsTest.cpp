/*
 * Exercises the two preference stores on real files: plain typed values in PrefsStore, and sealed
 * values in SecureStore, which pairs a database with a separate key file. Tests write through one
 * store object, then look at the result through a second object, another process or the raw bytes
 * on disk. Damage, lost or foreign keys, read-only folders and simultaneous first opening are each
 * set up by hand. Blocks in braces matter throughout, since leaving one closes its store before
 * the files are examined or altered.
 */
#include <gtest/gtest.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "prefs/PrefsStore.h"
#include "prefs/SecureStore.h"

namespace fs = std::filesystem;
using platform::PrefsStore;
using platform::SecureStore;

namespace {

// Starts `count` child processes that run `body(i)` at the same moment (they wait on one pipe);
// returns how many failed (threw, crashed or overran the alarm).
template <class Body>
int RunTogether(int count, Body body) {
    // The pipe carries no data. Children block reading it until the last write end is closed,
    // which gives them all end of file together.
    int gate[2];
    // Without a gate no child is started, so the whole count is reported as failed.
    if (::pipe(gate) != 0) return count;
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t child = ::fork();
        // The alarm ends a child that hangs, which the parent then counts as a failure. The child
        // must also close its own copy of the write end, or its read would never see end of file.
        if (child == 0) {
            ::alarm(30);
            ::close(gate[1]);
            char byte;
            // A read interrupted by a signal is retried; end of file returns 0 and ends the loop.
            while (::read(gate[0], &byte, 1) < 0 && errno == EINTR) {
            }
            // Exit codes are 0 for success, 1 when the body returns false and 2 when it throws.
            // Leaving through _exit keeps the child from running on into the rest of the test
            // program or its exit handlers, while objects local to the body have already been
            // destroyed.
            int code = 0;
            try {
                code = body(i) ? 0 : 1;
            } catch (...) {
                code = 2;
            }
            ::_exit(code);
        }
        if (child > 0) children.push_back(child);
    }
    ::close(gate[0]);
    ::close(gate[1]);  // opens the gate for all at once
    // Forks that failed have no entry in children and are counted here: with 8 asked for and 7
    // started, the count begins at 1.
    int failed = count - static_cast<int>(children.size());
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child ended by a signal, including the alarm, has no exit status, so that is tested
        // first.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    return failed;
}

// A file that cannot be opened yields an empty string rather than an error.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& file, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of this statement, so the bytes can be
    // read by the next one.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Files of `dir` whose names begin with `prefix`.
std::vector<fs::path> Named(const fs::path& dir, const std::string& prefix) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
    return found;
}

// Gives each test its own folder path, shared by both suites through the aliases below. SetUp only
// clears the path and does not create the folder, so the stores have to make it, missing parents
// included.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps simultaneous runs apart, and the test name separates tests within
        // one run.
        dir_ = fs::temp_directory_path() /
               ("prefs-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Every byte of the store's files, write-ahead log included.
    static std::string Bytes(const fs::path& file) {
        std::string all;
        // A side file that does not exist simply adds nothing.
        for (const auto& suffix : {"", "-wal", "-shm"}) {
            std::ifstream in(file.string() + suffix, std::ios::binary);
            all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return all;
    }

    fs::path dir_;
};

using PrefsStoreTest = TempDir;
using SecureStoreTest = TempDir;

TEST_F(PrefsStoreTest, KeepsTypedValuesAndAnswersDefaultsOtherwise) {
    PrefsStore prefs(dir_ / "a" / "prefs.db");
    EXPECT_FALSE(prefs.HasKey("n"));
    EXPECT_EQ(prefs.GetInt("n", 7), 7);
    EXPECT_EQ(prefs.GetString("s", "dflt"), "dflt");

    prefs.SetInt("n", -42);
    prefs.SetFloat("f", 0.1f);
    // The explicit length carries the value past its embedded NUL and stops after \xB8, in the
    // middle of a UTF-8 sequence. It must still come back byte for byte.
    prefs.SetString("s", std::string("a\0b\xE4\xB8\xAD", 5));
    prefs.SetString("empty", "");
    EXPECT_EQ(prefs.GetInt("n"), -42);
    // Compared exactly, without tolerance: the float must survive storage unchanged.
    EXPECT_EQ(prefs.GetFloat("f"), 0.1f);
    EXPECT_EQ(prefs.GetString("s"), std::string("a\0b\xE4\xB8\xAD", 5));
    // A stored empty string counts as present, so the default is not used for it.
    EXPECT_TRUE(prefs.HasKey("empty"));
    EXPECT_EQ(prefs.GetString("empty", "x"), "");

    // A getter of another type sees nothing; a set of another type replaces the value.
    EXPECT_EQ(prefs.GetString("n", "none"), "none");
    EXPECT_EQ(prefs.GetInt("f", 3), 3);
    prefs.SetString("n", "text");
    EXPECT_EQ(prefs.GetInt("n", 5), 5);
    EXPECT_EQ(prefs.GetString("n"), "text");

    prefs.DeleteKey("n");
    // Deleting an absent key is allowed and does nothing.
    prefs.DeleteKey("never-there");
    EXPECT_FALSE(prefs.HasKey("n"));
    prefs.DeleteAll();
    EXPECT_FALSE(prefs.HasKey("s"));
    EXPECT_FALSE(prefs.HasKey("f"));
}

TEST_F(PrefsStoreTest, ValueSurvivesReopen) {
    {
        PrefsStore prefs(dir_ / "prefs.db");
        prefs.SetString("UsedAccounts#1001", "[]");
        prefs.SetInt("count", 3);
    }
    PrefsStore again(dir_ / "prefs.db");
    EXPECT_EQ(again.GetString("UsedAccounts#1001"), "[]");
    EXPECT_EQ(again.GetInt("count"), 3);
}

TEST_F(PrefsStoreTest, SetIsDurableWhenTheProcessIsKilledRightAfter) {
    const fs::path file = dir_ / "prefs.db";
    // Forked before any store is open, so parent and child share no handle to the file.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PrefsStore prefs(file);
        prefs.SetString("k", "kept");
        ::_exit(0);  // no Save, no close, no destructors
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    PrefsStore prefs(file);
    EXPECT_EQ(prefs.GetString("k"), "kept");
}

TEST_F(PrefsStoreTest, DeletedValueLeavesNoTraceAfterSave) {
    const fs::path file = dir_ / "prefs.db";
    PrefsStore prefs(file);
    prefs.SetString("other", "stays");
    prefs.SetString("secret", "plain-secret-9d41");
    // Shows that the text really is on disk first; otherwise its absence after the delete would
    // prove nothing.
    ASSERT_NE(Bytes(file).find("plain-secret-9d41"), std::string::npos);
    prefs.DeleteKey("secret");
    prefs.Save();
    // Searched while the store is still open, so the side files must be free of the text too, not
    // just the main file.
    EXPECT_EQ(Bytes(file).find("plain-secret-9d41"), std::string::npos);
    EXPECT_EQ(prefs.GetString("other"), "stays");
}

TEST_F(SecureStoreTest, SealsValuesUnderAnOwnerOnlyKey) {
    const fs::path db = dir_ / "secure.db", key = dir_ / "secure.key";
    {
        SecureStore store(db, key);
        EXPECT_EQ(store.GetString("pw"), std::nullopt);
        store.SetString("pw", "correct horse battery");
        store.SetString("empty", "");
        EXPECT_EQ(store.GetString("pw"), "correct horse battery");
        // An empty sealed value comes back as an empty string, distinct from the nullopt of a
        // missing key.
        EXPECT_EQ(store.GetString("empty"), "");
        EXPECT_TRUE(store.HasKey("pw"));
    }
    struct stat st {};
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    // The mask leaves only the permission bits: read and write for the owner, nothing for group or
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    EXPECT_EQ(Bytes(db).find("correct horse"), std::string::npos);

    SecureStore again(db, key);
    EXPECT_EQ(again.GetString("pw"), "correct horse battery");
    again.DeleteKey("pw");
    EXPECT_FALSE(again.HasKey("pw"));
}

TEST_F(SecureStoreTest, RefusesValuesMovedBetweenKeysOrTampered) {
    const fs::path db = dir_ / "secure.db";
    SecureStore store(db, dir_ / "secure.key");
    store.SetString("a", "alpha");
    store.SetString("b", "beta");
    {
        // A second handle on the same file, to rearrange what is stored.
        PrefsStore raw(db);
        // The intact sealed text of a is copied to b before a is altered. So b holds well-formed
        // data sealed under another name, and its refusal shows that a value is bound to its key.
        raw.SetString("b", raw.GetString("a"));
        std::string sealed = raw.GetString("a");
        // Swapping between 0 and 1 guarantees that the last character changes, whatever it was.
        sealed.back() = sealed.back() == '0' ? '1' : '0';
        raw.SetString("a", sealed);
        raw.SetString("c", "not sealed");
    }
    // The store has stayed open throughout, so these reads must pick up what the second handle
    // wrote.
    EXPECT_EQ(store.GetString("a"), std::nullopt);
    EXPECT_EQ(store.GetString("b"), std::nullopt);
    EXPECT_EQ(store.GetString("c"), std::nullopt);
}

TEST_F(SecureStoreTest, LostKeyDropsTheValuesItSealedAndNarrowsWideModes) {
    const fs::path db = dir_ / "secure.db", key = dir_ / "secure.key";
    {
        SecureStore store(db, key);
        store.SetString("pw", "x");
    }
    ::chmod(key.c_str(), 0644);
    {
        SecureStore store(db, key);
        // The wider mode does not stop the key from being used; opening the store narrows it back
        // to 0600, as checked below.
        EXPECT_EQ(store.GetString("pw"), "x");
    }
    struct stat st {};
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    fs::remove(key);
    SecureStore fresh(db, key);
    // The old entry is gone altogether, not merely unreadable: HasKey is false too.
    EXPECT_FALSE(fresh.HasKey("pw"));
}

TEST_F(PrefsStoreTest, DamagedFileIsMovedAsideAndAFreshStoreBegun) {
    // The lambdas below capture nothing, which lets them convert to this plain function pointer.
    struct Damage {
        const char* name;
        std::string (*apply)(const std::string& healthy);
    };
    const Damage damages[] = {
        {"not a database", [](const std::string&) { return std::string(4096, 'x'); }},
        {"cut short", [](const std::string& healthy) { return healthy.substr(0, healthy.size() / 2); }},
        {"broken page", [](const std::string& healthy) {
             std::string bytes = healthy;
             // Writes up to offset 4495, so the healthy file must be longer than that; the 200
             // values of 300 bytes stored below, 60,000 bytes in all, see to it.
             for (std::size_t i = 4096 + 16; i < 4096 + 400; ++i) bytes[i] = static_cast<char>(0xA5);
             return bytes;
         }},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        // Each case starts from an empty path, so the single file expected aside belongs to this
        // case.
        fs::remove_all(dir_);
        const fs::path file = dir_ / "prefs.db";
        {
            PrefsStore prefs(file);
            for (int i = 0; i < 200; ++i) prefs.SetString("key" + std::to_string(i), std::string(300, 'v'));
        }
        // Taken after the block above has closed the store, so no open handle is writing while the
        // file is replaced.
        const std::string damaged = damage.apply(ReadAll(file));
        WriteAll(file, damaged);

        // Must exist before the store is reopened, because the error is logged during that use.
        engine::LogCapture log;
        {
            PrefsStore prefs(file);
            EXPECT_FALSE(prefs.HasKey("key1"));
            prefs.SetString("after", "kept");
        }
        EXPECT_TRUE(log.Contains(engine::LogType::Error, "moved aside")) << log.Size();
        const auto aside = Named(dir_, "prefs.db.damaged-");
        ASSERT_EQ(aside.size(), 1u);
        // The file is set aside unchanged, so whatever was in it can still be examined.
        EXPECT_EQ(ReadAll(aside[0]), damaged);

        log.Clear();
        PrefsStore again(file);
        EXPECT_EQ(again.GetString("after"), "kept");
        // Recovery happens once: the replacement opens without another error and keeps its value.
        EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
    }
}

TEST_F(PrefsStoreTest, ProcessesOpeningAFreshStoreAtOnceAllSucceed) {
    constexpr int Rounds = 4, Processes = 8;
    for (int round = 0; round < Rounds; ++round) {
        fs::remove_all(dir_);
        const fs::path file = dir_ / "prefs.db";
        // Each process writes a key of its own, p0 to p7, so no write may replace another. The
        // fallback -1 equals none of the values 0 to 7, so a lost write cannot pass as a match.
        const int failed = RunTogether(Processes, [&](int i) {
            PrefsStore prefs(file);
            prefs.SetInt("p" + std::to_string(i), i);
            return prefs.GetInt("p" + std::to_string(i), -1) == i;
        });
        EXPECT_EQ(failed, 0) << "round " << round;
        // RunTogether has waited for every child by now, so this store sees their finished writes.
        PrefsStore prefs(file);
        for (int i = 0; i < Processes; ++i) EXPECT_EQ(prefs.GetInt("p" + std::to_string(i), -1), i);
    }
}

TEST_F(PrefsStoreTest, UnwritableFolderServesReadsAndRefusesWrites) {
    const fs::path file = dir_ / "prefs.db", secureDb = dir_ / "secure.db", key = dir_ / "secure.key";
    {
        PrefsStore prefs(file);
        prefs.SetString("k", "stored");
        SecureStore secure(secureDb, key);
        secure.SetString("pw", "sealed");
    }
    // Readable by the unprivileged user the child becomes when the tests run as root.
    ::chmod(key.c_str(), 0644);
    ::chmod(dir_.c_str(), 0555);
    // A single child is used for isolation, because giving up root cannot be undone in the test
    // process. Root would ignore the folder's mode. The group is changed first, since after setuid
    // the process would no longer be permitted to do it.
    const int failed = RunTogether(1, [&](int) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return false;
        // True only for a runtime_error that mentions read-only. A write that succeeds gives
        // false, and an exception of another type leaves the body and becomes exit code 2.
        auto refuses = [](auto write) {
            try {
                write();
            } catch (const std::runtime_error& e) {
                return std::string(e.what()).find("read-only") != std::string::npos;
            }
            return false;
        };
        PrefsStore prefs(file);
        bool ok = prefs.ReadOnly() && prefs.GetString("k") == "stored" &&
                  refuses([&] { prefs.SetString("k", "x"); }) && refuses([&] { prefs.DeleteKey("k"); });
        // No store there at all: defaults.
        PrefsStore none(dir_ / "none.db");
        ok = ok && none.GetInt("n", 4) == 4 && refuses([&] { none.SetInt("n", 1); });
        // When the child has dropped from root it does not own the key file and cannot narrow its
        // 0644 mode, yet opening and reading must still work.
        SecureStore secure(secureDb, key);
        return ok && secure.GetString("pw") == "sealed";
    });
    ::chmod(dir_.c_str(), 0755);
    // The folder's mode is restored before this check, so even a failed run leaves a folder that
    // TearDown can empty.
    EXPECT_EQ(failed, 0);
    PrefsStore prefs(file);
    // Being read-only is not remembered in the file: a new store in the writable folder accepts
    // writes again.
    EXPECT_FALSE(prefs.ReadOnly());
    EXPECT_EQ(prefs.GetString("k"), "stored");
}

TEST_F(SecureStoreTest, ProcessesOpeningAFreshStoreAtOnceKeepEveryValue) {
    constexpr int Rounds = 4, Processes = 8;
    for (int round = 0; round < Rounds; ++round) {
        fs::remove_all(dir_);
        const fs::path db = dir_ / "secure.db", key = dir_ / "secure.key";
        // All eight may find no key file and try to create one. They must end up with the same
        // key, or values sealed under a losing key could not be read back below.
        const int failed = RunTogether(Processes, [&](int i) {
            SecureStore store(db, key);
            store.SetString("v" + std::to_string(i), "value " + std::to_string(i));
            return store.GetString("v" + std::to_string(i)) == "value " + std::to_string(i);
        });
        EXPECT_EQ(failed, 0) << "round " << round;
        SecureStore store(db, key);
        for (int i = 0; i < Processes; ++i)
            EXPECT_EQ(store.GetString("v" + std::to_string(i)), "value " + std::to_string(i)) << "round " << round;
        // No temporary key file may remain, whichever process got there first.
        EXPECT_EQ(Named(dir_, "secure.key.tmp").size(), 0u);
    }
}

TEST_F(SecureStoreTest, ValuesUnderAnotherKeyAreMovedAside) {
    const fs::path db = dir_ / "secure.db", key = dir_ / "secure.key";
    {
        SecureStore store(db, key);
        store.SetString("pw", "old");
    }
    // As long as a real key file, so the key is well formed and only fails to match the stored
    // values.
    unsigned char other[32];
    ASSERT_EQ(RAND_bytes(other, sizeof other), 1);
    WriteAll(key, std::string(reinterpret_cast<const char*>(other), sizeof other));

    engine::LogCapture log;
    {
        SecureStore store(db, key);
        // The sealed values go aside with their database, and the store starts empty under the new
        // key.
        EXPECT_FALSE(store.HasKey("pw"));
        store.SetString("pw", "new");
    }
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "moved aside"));
    const auto aside = Named(dir_, "secure.db.unreadable-");
    ASSERT_EQ(aside.size(), 1u);
    // Opened as a plain PrefsStore, the file still lists pw: entry names are stored unsealed, and
    // the old value is kept rather than deleted.
    EXPECT_TRUE(PrefsStore(aside[0]).HasKey("pw"));

    log.Clear();
    SecureStore again(db, key);
    EXPECT_EQ(again.GetString("pw"), "new");
    // The new database matches the new key, so opening it again moves nothing and logs no error.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
}

}  // namespace
