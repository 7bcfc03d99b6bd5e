#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "prefs/PrefsStore.h"
#include "prefs/SecureStore.h"

namespace fs = std::filesystem;
using platform::PrefsStore;
using platform::SecureStore;

namespace {

class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("prefs-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Every byte of the store's files, write-ahead log included.
    static std::string Bytes(const fs::path& file) {
        std::string all;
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
    prefs.SetString("s", std::string("a\0b\xE4\xB8\xAD", 5));
    prefs.SetString("empty", "");
    EXPECT_EQ(prefs.GetInt("n"), -42);
    EXPECT_EQ(prefs.GetFloat("f"), 0.1f);
    EXPECT_EQ(prefs.GetString("s"), std::string("a\0b\xE4\xB8\xAD", 5));
    EXPECT_TRUE(prefs.HasKey("empty"));
    EXPECT_EQ(prefs.GetString("empty", "x"), "");

    // A getter of another type sees nothing; a set of another type replaces the value.
    EXPECT_EQ(prefs.GetString("n", "none"), "none");
    EXPECT_EQ(prefs.GetInt("f", 3), 3);
    prefs.SetString("n", "text");
    EXPECT_EQ(prefs.GetInt("n", 5), 5);
    EXPECT_EQ(prefs.GetString("n"), "text");

    prefs.DeleteKey("n");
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
    ASSERT_NE(Bytes(file).find("plain-secret-9d41"), std::string::npos);
    prefs.DeleteKey("secret");
    prefs.Save();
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
        EXPECT_EQ(store.GetString("empty"), "");
        EXPECT_TRUE(store.HasKey("pw"));
    }
    struct stat st {};
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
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
        raw.SetString("b", raw.GetString("a"));
        std::string sealed = raw.GetString("a");
        sealed.back() = sealed.back() == '0' ? '1' : '0';
        raw.SetString("a", sealed);
        raw.SetString("c", "not sealed");
    }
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
        EXPECT_EQ(store.GetString("pw"), "x");
    }
    struct stat st {};
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    fs::remove(key);
    SecureStore fresh(db, key);
    EXPECT_FALSE(fresh.HasKey("pw"));
}

}  // namespace
