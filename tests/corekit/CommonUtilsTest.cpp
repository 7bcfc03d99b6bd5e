/*
 * Checks hashing, scrambling, encryption, signing, file access and JSON loading against fixed
 * values and round trips. The pure text functions run without setup, while tests that touch
 * folders or the error log use a fixture that applies the test folders and captures log messages.
 * Many expectations build on each other: JSON is turned into text, encrypted with a password,
 * written through the folder checks, then read back along the same path. Failure style is part of
 * what is tested, since some calls throw, some log and return nothing, and some stay silent. Log
 * counts accumulate within a test until cleared, so the order of statements matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CoreKitTestSupport.h"
#include "corekit/Sdk/Config/CoreKitSettings.h"
#include "corekit/Sdk/Config/GameConfig.h"
#include "corekit/Utils/CommonUtils/CryptUtil.h"
#include "corekit/Utils/CommonUtils/EncryptHandler.h"
#include "corekit/Utils/CommonUtils/FileUtil.h"
#include "corekit/Utils/CommonUtils/JsonUtil.h"
#include "corekit/Utils/CommonUtils/StringHash.h"
#include "corekit/Utils/CommonUtils/XorCrypt.h"
#include "crypto/Base64.h"
#include "crypto/Cipher.h"
#include "engine/Debug.h"
#include "task/MainThreadDispatcher.h"
#include "text/Utf16.h"

using namespace CoreKit::Util;
using corekit_test::ApplyFolders;
using corekit_test::TestFolders;

namespace {

// GoogleTest builds a new fixture object for each TEST_F, so each test gets its own log capture
// and the exact message counts below cover only that test's calls.
class CommonUtils : public ::testing::Test {
protected:
    void SetUp() override { ApplyFolders(); }
    engine::LogCapture log;
};

}  // namespace

// Text and byte overloads must agree for ASCII input, and empty input leaves the start value 0
// unchanged. The literal in the U+0161 check is split in two because a hex escape takes in all
// following hex digits, and b and c are hex digits.
TEST(StringHash, MatchesTheKitsValues) {
    EXPECT_EQ(StringHash::Hash(""), 0u);
    EXPECT_EQ(StringHash::Hash(platform::Bytes{}), 0u);
    EXPECT_EQ(StringHash::Hash("abc"), 0xF5D3E796u);
    EXPECT_EQ(StringHash::Hash(platform::ToBytes("abc")), 0xF5D3E796u);
    // From 0, one byte x hashes to table entry x.
    EXPECT_EQ(StringHash::Hash(platform::Bytes{1}), 0x04C11DB7u);
    EXPECT_EQ(StringHash::Hash(platform::Bytes{255}), 0xB1F740B4u);
    // Only the low eight bits of each UTF-16 unit count: U+0161 hashes like "a" (0x61).
    EXPECT_EQ(StringHash::Hash("\xC5\xA1" "bc"), StringHash::Hash("abc"));
    EXPECT_NE(StringHash::Hash("abd"), StringHash::Hash("abc"));
}

TEST(XorCrypt, ScramblesByPasswordAndPosition) {
    // XOR with k alone would turn 61 62 63 into 0A 09 08. The expected 0A 08 0C differs from that
    // by a further XOR of 0, 1 and 4, which is the part that depends on position.
    EXPECT_EQ(XorCrypt::Encrypt("abc", "k"), std::string("\x0A\x08\x0C"));
    EXPECT_EQ(XorCrypt::Decrypt(XorCrypt::Encrypt("plain ascii text!", "pw"), "pw"), "plain ascii text!");
    EXPECT_EQ(XorCrypt::Encrypt("", ""), "");
    // An empty password is tolerated only together with empty text in these checks; with text to
    // scramble there is no password character to use, and the call throws.
    EXPECT_THROW(XorCrypt::Encrypt("abc", ""), std::invalid_argument);
    // Scrambled bytes that are not UTF-8 do not survive the text form.
    const std::string scrambled = XorCrypt::Encrypt("\xC3\xA9", "k");
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character. C3 XOR 6B gives A8, a
    // continuation byte with no lead byte, so it is replaced and the original byte cannot be
    // recovered by decrypting.
    EXPECT_NE(scrambled.find("\xEF\xBF\xBD"), std::string::npos);
    EXPECT_NE(XorCrypt::Decrypt(scrambled, "k"), "\xC3\xA9");
}

TEST(CoreKitSettings, StoredKeysUnscramble) {
    const auto settings = CoreKit::Config::CoreKitSettings::Current();
    // The initialization vector has eight characters, one DES block. The ciphertexts in the
    // KnownAnswers test depend on it, so a changed value would break them as well as this line.
    EXPECT_EQ(settings.DesIvText(), "Mt1v2o19");
    EXPECT_EQ(settings.ConfigKeyText(), "dc0nf9");
    EXPECT_EQ(settings.projectKeyText, "vormu_pendrake");
}

// Known answers made outside the code with the kit's IV "Mt1v2o19" (hex 4d743176326f3139), e.g.
//   printf 'abc' | openssl enc -des-cbc -K 6162630000000000 -iv 4d743176326f3139 -provider legacy -provider default -a
// (key: the password's first 8 characters as ASCII, NUL-padded; "?" for a non-ASCII one).
TEST(EncryptHandler, KnownAnswers) {
    struct Case {
        const char* cleartext;
        const char* password;
        const char* ciphertext;
    };
    // The last row shows that cleartext is encrypted as UTF-8: two Chinese characters of 3 bytes,
    // a space and 8 ASCII characters make 14 bytes, padded to 16, which is 24 Base64 characters.
    // The fourth row has a password of two bytes but one character, and so gives a single 3f in
    // the key.
    const Case cases[] = {
        {"abc", "abc", "LtSQ711DlAs="},                                       // -K 6162630000000000
        {"hello", "abcdefgh", "g2i0SI3ongQ="},                                // -K 6162636465666768
        {"hello", "abcdefghijklmnopq", "g2i0SI3ongQ="},                       // only 8 characters count
        {"hello", "\xC3\xA9", "a428aT9r8t0="},                                // -K 3f00000000000000
        {"配置 {\"a\": 1}", "vormu_pendrake", "lNd/LvEGDU+Nzcn+tmbEag=="},      // -K 766f726d755f7065
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncryptHandler::Encrypt(c.cleartext, c.password), c.ciphertext) << c.cleartext;
        EXPECT_EQ(EncryptHandler::Decrypt(c.ciphertext, c.password), c.cleartext) << c.ciphertext;
    }
    // (DES ignores the lowest bit of each key byte, so "h" and "i" would agree.)
    EXPECT_NE(EncryptHandler::Encrypt("hello", "abcdefgh"), EncryptHandler::Encrypt("hello", "abcdefgj"));
}

TEST(EncryptHandler, MissingAndWrongInputs) {
    // A missing text gives an empty result in both directions. A missing password differs by
    // direction: Encrypt throws invalid_argument, while Decrypt reports it as
    // DecryptFailedException like its other failures.
    EXPECT_EQ(EncryptHandler::Encrypt(std::nullopt, "k"), "");
    EXPECT_EQ(EncryptHandler::Decrypt(std::nullopt, "k"), "");
    EXPECT_THROW(EncryptHandler::Encrypt("abc", std::nullopt), std::invalid_argument);

    const std::string cipher = EncryptHandler::Encrypt("some configuration text", "right");
    // Each pair fails at a different stage: a wrong password for a real ciphertext, text that is
    // not Base64, and QUJD, which is valid Base64 but decodes to 3 bytes, not a whole number of
    // 8-byte DES blocks. All must surface as the same exception with the same message.
    for (const auto& [ciphertext, password] : {std::pair<std::string, std::string>{cipher, "wrong"},
                                               {"not base64 !", "right"}, {"QUJD", "right"}}) {
        // EXPECT_THROW would not give access to the message, hence the explicit catch. Without the
        // ADD_FAILURE line, a call that returned normally would pass unnoticed.
        try {
            EncryptHandler::Decrypt(ciphertext, password);
            ADD_FAILURE() << "decrypted " << ciphertext;
        } catch (const DecryptFailedException& e) {
            EXPECT_STREQ(e.what(), "密钥错误,数据包解密失败.");
        }
    }
    EXPECT_THROW(EncryptHandler::Decrypt(cipher, std::nullopt), DecryptFailedException);
}

TEST_F(CommonUtils, DigestsAndSignature) {
    // The two digests use different letter case, MD5 lower and SHA-256 upper. Callers comparing
    // hex text must respect this.
    EXPECT_EQ(CryptUtil::GetMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(CryptUtil::GetSHA256("abc"), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");

    // md5("a=1&b=2&" + md5("key")), made outside the code:
    //   printf 'a=1&b=2&%s' "$(printf key | md5sum | cut -d' ' -f1)" | md5sum
    platform::OrderedMap<std::string, std::string> ab{{"a", "1"}, {"b", "2"}};
    platform::OrderedMap<std::string, std::string> ba{{"b", "2"}, {"a", "1"}};
    // The signature hashes each pair as name=value& in map order, followed by the lower-case MD5
    // of the key. Nothing is sorted, so the same pairs in another order sign differently.
    EXPECT_EQ(CryptUtil::GetSignDefault(ab, "key"), "885334e2c7832f5641612d28f75a0fba");
    EXPECT_EQ(CryptUtil::GetSignDefault(ba, "key"), "4bf203e0e8b89be92165311c3eec1cdd") << "parameters in the given order";
    EXPECT_EQ(CryptUtil::GetSignDefault({}, ""), "74be16979710d4c4e7c6647856088456");  // md5(md5(""))
}

TEST_F(CommonUtils, Base64Helpers) {
    EXPECT_FALSE(CryptUtil::ConvertBase64URL2Base64(std::nullopt).has_value());
    EXPECT_EQ(CryptUtil::ConvertBase64URL2Base64(""), "");
    // Conversion swaps - for + and _ for /, then pads to a multiple of four: 3 characters gain one
    // equals sign, 6 gain two. A missing input stays missing, while an empty one stays empty.
    EXPECT_EQ(CryptUtil::ConvertBase64URL2Base64("a-_"), "a+/=");
    EXPECT_EQ(CryptUtil::ConvertBase64URL2Base64("abcdef"), "abcdef==");

    // The account pages' contract: DecodeBase64(ConvertBase64URL2Base64(data)).
    std::string url = platform::Base64::Encode(std::string_view("{\"k\":\"值?>\"}"));
    // Builds the URL form by hand. The 13 bytes of JSON encode to 18 characters plus two equals
    // signs; these are stripped here, so the conversion has to restore them.
    for (char& c : url) c = c == '+' ? '-' : c == '/' ? '_' : c;
    while (!url.empty() && url.back() == '=') url.pop_back();
    EXPECT_EQ(CryptUtil::DecodeBase64(CryptUtil::ConvertBase64URL2Base64(url)), "{\"k\":\"值?>\"}");

    EXPECT_FALSE(CryptUtil::DecodeBase64("").has_value());
    EXPECT_FALSE(CryptUtil::DecodeBase64(std::nullopt).has_value());
    // Exactly two errors, from the empty and the missing input just above. The conversions and the
    // successful decode must therefore have logged nothing.
    EXPECT_EQ(log.Count(engine::LogType::Error), 2u);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "输入字符串为空或null。"));
    // Five characters leave a remainder of 1 after division by four, a length no padding can make
    // valid Base64. DecodeBase64 logs this and returns no value instead of throwing.
    EXPECT_FALSE(CryptUtil::DecodeBase64(*CryptUtil::ConvertBase64URL2Base64("abcde")).has_value());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "输入的字符串不是有效的Base64格式。"));
}

TEST_F(CommonUtils, DecryptAes) {
    const std::string key = "0123456789abcdef";
    // The text is 13 ASCII bytes plus a 3-byte check mark, 16 bytes in all, so it fills one AES
    // block exactly.
    const std::string plain = "promote data ✓";
    const std::string standard =
        platform::Base64::Encode(platform::Cipher::AesEcbEncrypt(platform::AsByteSpan(key), platform::AsByteSpan(plain)));
    EXPECT_EQ(CryptUtil::DecryptAES(standard, key), plain);

    std::string url = standard;
    for (char& c : url) c = c == '+' ? '-' : c == '/' ? '_' : c;
    while (!url.empty() && url.back() == '=') url.pop_back();
    EXPECT_EQ(CryptUtil::DecryptAESBase64URL(url, key), plain);

    // Unlike DecodeBase64, these calls let exceptions through. A 5-byte key has no valid AES
    // length, the second key has the right length but the wrong content, and the malformed text
    // already fails in the Base64 step with its own exception type.
    EXPECT_THROW(CryptUtil::DecryptAES(standard, "short"), platform::CryptoError);
    EXPECT_THROW(CryptUtil::DecryptAES(standard, "fedcba9876543210"), platform::CryptoError);
    EXPECT_THROW(CryptUtil::DecryptAES("!!", key), platform::Base64FormatError);
}

TEST_F(CommonUtils, FolderRules) {
    const auto& f = TestFolders();
    struct Case {
        std::string path, folder;
        bool inside;
    };
    // Paths are judged after resolving dot-dot parts, so sub/../a.txt stays inside and ../x does
    // not. The match must end at a folder boundary: a sibling whose name merely starts with the
    // folder's name is outside. The folder counts as inside itself, with or without a trailing
    // slash, and an empty path or folder never matches.
    const Case cases[] = {
        {f.persistent + "/a.txt", f.persistent, true},
        {f.persistent + "/sub/../a.txt", f.persistent, true},
        {f.persistent, f.persistent + "/", true},
        {f.persistent + "/../x", f.persistent, false},
        {f.persistent + "X/a.txt", f.persistent, false},
        {f.root, f.persistent, false},
        {"", f.persistent, false},
        {f.persistent + "/a", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(FileUtil::IsInFolder(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

TEST_F(CommonUtils, WritesAreRefusedOutsideTheirFolders) {
    const auto& f = TestFolders();
    // A refused write does not throw; it logs one error and creates no file.
    FileUtil::WriteFile(f.streaming + "/written.txt", "x");
    EXPECT_FALSE(std::filesystem::exists(f.streaming + "/written.txt"));
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);

    // Text may go to the app's files folder, bytes may not.
    FileUtil::WriteFile(f.internal + "/text.txt", "ok");
    EXPECT_EQ(FileUtil::ReadFile(f.internal + "/text.txt"), "ok");
    // Three refusals for different reasons: the files folder that accepts text but not bytes, a
    // dot-dot path that leaves the persistent folder, and a sibling sharing its name as prefix.
    for (const std::string& path : {f.internal + "/bytes.bin", f.persistent + "/../escape.bin", f.persistent + "X.bin"}) {
        FileUtil::WriteByte(path, platform::ToBytes("b"));
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    }
    // One refused text write plus three refused byte writes make four, so the permitted write in
    // between logged nothing.
    EXPECT_EQ(log.Count(engine::LogType::Error), 4u);

    // The explicit length 3 is needed because the data starts with a NUL, at which a string built
    // from the bare literal would end. The bytes also include FF, which is not valid UTF-8, so the
    // round trip shows that no text conversion takes place.
    FileUtil::WriteByte(f.persistent + "/bytes.bin", platform::ToBytes(std::string("\0\x01\xFF", 3)));
    EXPECT_EQ(FileUtil::ReadByte(f.persistent + "/bytes.bin"), platform::ToBytes(std::string("\0\x01\xFF", 3)));

    // In the editor the build step writes packaged assets.
    engine::Application::SetIsEditor(true);
    FileUtil::WriteFile(f.streaming + "/editor.txt", "e");
    EXPECT_TRUE(std::filesystem::exists(f.streaming + "/editor.txt"));
}

TEST_F(CommonUtils, ReadsPackagedAssetsThroughTheEngine) {
    const auto& f = TestFolders();
    // The helper writes the file directly, since FileUtil refuses this folder outside the editor.
    // The leading EF BB BF is a UTF-8 byte order mark, which ReadFile must drop.
    corekit_test::WriteAll(f.streaming + "/asset.txt", "\xEF\xBB\xBFpackaged");
    EXPECT_TRUE(FileUtil::Exists(f.streaming + "/asset.txt"));
    EXPECT_EQ(FileUtil::ReadFile(f.streaming + "/asset.txt"), "packaged");
    EXPECT_FALSE(FileUtil::Exists(f.streaming + "/missing.txt"));
    // A missing packaged asset reads as empty text, whereas a missing file in the persistent
    // folder throws. Callers must test Exists to tell a missing asset from an empty one.
    EXPECT_EQ(FileUtil::ReadFile(f.streaming + "/missing.txt"), "");
    EXPECT_THROW(FileUtil::ReadFile(f.persistent + "/missing.txt"), std::filesystem::filesystem_error);
}

TEST_F(CommonUtils, FileDigestIsUpperCaseAndEmptyWhenMissing) {
    const auto& f = TestFolders();
    FileUtil::WriteFile(f.persistent + "/abc.txt", "abc");
    const std::string upper = FileUtil::GetMD5HashFromFile(f.persistent + "/abc.txt");
    EXPECT_EQ(upper, "900150983CD24FB0D6963F7D28E17F72");
    // File digests are upper case and text digests lower case, so one side has to be folded before
    // they can be compared.
    EXPECT_EQ(platform::AsciiToLower(upper), CryptUtil::GetMD5("abc"));
    corekit_test::WriteAll(f.streaming + "/abc.txt", "abc");
    EXPECT_EQ(FileUtil::GetMD5HashFromFile(f.streaming + "/abc.txt"), upper);
    EXPECT_EQ(FileUtil::GetMD5HashFromFile(f.persistent + "/none.txt"), "");
}

TEST_F(CommonUtils, InternalPathAsksTheActivityAndFallsBackToPersistentData) {
    platform::MainThreadDispatcher::Instance().SetMainThread();
    corekit_test::SetFilesDirActivity("/data/user/0/com.tandelle.app/files");
    EXPECT_EQ(FileUtil::InternalPersistentPath(), "/data/user/0/com.tandelle.app/files");
    EXPECT_EQ(log.Size(), 0u);

    // Asked again on every read: without an activity the persistent-data folder answers.
    corekit_test::ClearActivity();
    // The first answer must not be cached, or the removed activity's path would still be returned
    // here. Falling back costs one logged error.
    EXPECT_EQ(FileUtil::InternalPersistentPath(), TestFolders().persistent);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
}

TEST_F(CommonUtils, JsonIsAlwaysIndented) {
    CoreKit::Config::SubDistroInfo info{"id-1", std::nullopt};
    // The flag makes no difference to the output. A member without a value is written as null and
    // not left out, and a null pointer to the whole object throws.
    EXPECT_EQ(JsonUtil::ToJson(info, false), JsonUtil::ToJson(info, true));
    EXPECT_EQ(JsonUtil::ToJson(info, false), "{\n  \"id\": \"id-1\",\n  \"name\": null\n}");
    EXPECT_THROW(JsonUtil::ToJson(std::shared_ptr<CoreKit::Config::SubDistroInfo>(), true), std::invalid_argument);
}

TEST_F(CommonUtils, LoadJsonOfEmptyOrNullFileLogsAndGivesNothing) {
    const std::string path = TestFolders().persistent + "/empty.json";
    FileUtil::WriteFile(path, "");
    EXPECT_FALSE(JsonUtil::LoadJson<CoreKit::Config::SubDistroInfo>(path).has_value());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "File content is empty:" + path));
    EXPECT_FALSE(JsonUtil::LoadJsonWithCrypt<CoreKit::Config::SubDistroInfo>(path, "k").has_value());
    // One error from each loader, so an empty file is reported whether or not it was to be
    // decrypted.
    EXPECT_EQ(log.Count(engine::LogType::Error), 2u);

    log.Clear();
    const Type& sub = *TypeRegistry::Instance().SystemModule().Find("CoreKit.Config.SubDistroInfo");
    // This file is not empty: it holds valid JSON whose value is null, which leads to a separate
    // message.
    FileUtil::WriteFile(path, "null\n");
    EXPECT_FALSE(JsonUtil::LoadJson<CoreKit::Config::SubDistroInfo>(path).has_value());
    EXPECT_EQ(JsonUtil::LoadJson(path, sub), nullptr);
    const std::string crypt = TestFolders().persistent + "/null.bytes";
    FileUtil::WriteFile(crypt, EncryptHandler::Encrypt("null", "k"));
    EXPECT_FALSE(JsonUtil::LoadJsonWithCrypt<CoreKit::Config::SubDistroInfo>(crypt, "k").has_value());
    EXPECT_EQ(JsonUtil::LoadJsonWithCrypt(crypt, sub, "k"), nullptr);
    // Comparing the whole list fixes both number and order: the typed and the run-time form each
    // log once per file, with the same text.
    EXPECT_EQ(log.Messages(engine::LogType::Error),
              (std::vector<std::string>{"File content is null:" + path, "File content is null:" + path,
                                        "File content is null:" + crypt, "File content is null:" + crypt}));
}

TEST_F(CommonUtils, EncryptedJsonFiles) {
    const std::string path = TestFolders().persistent + "/sub.bytes";
    JsonUtil::SaveJsonWithCrypt(CoreKit::Config::SubDistroInfo{"a", "b"}, path, "secret!");
    const auto back = JsonUtil::LoadJsonWithCrypt<CoreKit::Config::SubDistroInfo>(path, "secret!");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Name, "b");
    EXPECT_EQ(log.Size(), 0u);

    // A wrong password throws in EncryptHandler, but here the loader catches it, logs its message
    // and returns no value.
    EXPECT_FALSE(JsonUtil::LoadJsonWithCrypt<CoreKit::Config::SubDistroInfo>(path, "other").has_value());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "密钥错误,数据包解密失败."));

    log.Clear();
    // The typed form treats a missing file as a normal case and stays silent, even when the
    // directory is missing too.
    for (const std::string& missing : {TestFolders().persistent + "/none.bytes", TestFolders().persistent + "/no/dir.bytes"})
        EXPECT_FALSE(JsonUtil::LoadJsonWithCrypt<CoreKit::Config::SubDistroInfo>(missing, "k").has_value());
    EXPECT_EQ(log.Size(), 0u);

    // The run-time typed form logs every failure, a missing file included.
    const Type* type = TypeRegistry::Instance().SystemModule().Find("CoreKit.Config.SubDistroInfo");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(JsonUtil::LoadJsonWithCrypt(TestFolders().persistent + "/none.bytes", *type, "k"), nullptr);
    EXPECT_EQ(log.Size(), 1u);
    const auto loaded = JsonUtil::LoadJsonWithCrypt(path, *type, "secret!");
    ASSERT_NE(loaded, nullptr);
    // The run-time form returns an untyped pointer, so the caller must cast to the class that the
    // Type describes; loaded keeps the object alive meanwhile.
    EXPECT_EQ(static_cast<CoreKit::Config::SubDistroInfo*>(loaded.get())->Id, "a");
}

TEST_F(CommonUtils, RunTimeTypedJson) {
    struct Plain {};
    CodeModule& module = TypeRegistry::Instance().LoadModule("Test.NotSerializable");
    // The check avoids registering the type twice if the module already holds it. Plain is
    // registered but not serializable, so writing it gives empty text and reading it gives null.
    if (!module.Find("Test.Plain")) module.Add<Plain>("Test.Plain");
    const Type& plain = *module.Find("Test.Plain");
    Plain value;
    EXPECT_EQ(JsonUtil::ToJson(&value, plain, true), "");
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Serialized Type should be serializable: Test.Plain"));
    EXPECT_EQ(JsonUtil::ParseJson("{}", plain), nullptr);

    const Type& sub = *TypeRegistry::Instance().SystemModule().Find("CoreKit.Config.SubDistroInfo");
    CoreKit::Config::SubDistroInfo info{"x", "y"};
    const std::string text = JsonUtil::ToJson(&info, sub, false);
    // Both forms must produce identical text, so that data written by one can be read by the
    // other.
    EXPECT_EQ(text, JsonUtil::ToJson(info));
    EXPECT_EQ(static_cast<CoreKit::Config::SubDistroInfo*>(JsonUtil::ParseJson(text, sub).get())->Name, "y");
    // Comes after the last use of plain, which refers to an entry in the registry's test module.
    TypeRegistry::Instance().UnloadModulesForTests();
}

TEST_F(CommonUtils, TypeMembersOnlyNameTheSystemsRecords) {
    using CoreKit::Config::GameConfig;
    // A $type member is accepted when it names the type expected at that place, with or without an
    // assembly name after the comma.
    const auto own = JsonUtil::ParseJson<GameConfig>(
        R"({"$type": "CoreKit.Config.GameConfig, CoreKit.Runtime", "distro": {"$type": "CoreKit.Config.DistroInfo", "id": "d"}})");
    EXPECT_EQ(own.Distro.Id, "d");
    // Being a known type is not enough: GameConfig is valid at the root but refused for distro.
    // The other two name types from outside the configuration records, and each mismatch throws
    // rather than being ignored.
    for (const char* text : {R"({"distro": {"$type": "System.Diagnostics.Process, System", "id": "d"}})",
                             R"({"distro": {"$type": "CoreKit.Config.GameConfig", "id": "d"}})",
                             R"({"$type": "Test.Plain"})"}) {
        EXPECT_THROW(JsonUtil::ParseJson<GameConfig>(text), platform::JsonError) << text;
    }
    // Member names match ignoring case, as the kit's reader does.
    EXPECT_EQ(JsonUtil::ParseJson<GameConfig>(R"({"ID": "g", "Distro": {"Name": "n"}})").Distro.Name, "n");
}
