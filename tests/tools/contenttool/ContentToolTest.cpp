/*
 * Runs the contenttool program as a separate process and judges it by its exit code, its output
 * and the files it leaves behind. Key generation comes first in the publish test, because the
 * module list is signed with the private key and then verified with the public one. The published
 * files are read back through the same catalog and module list classes that the platform code
 * offers, so the tests also tie the tool's file layout to those readers. All files live in a
 * temporary folder for each test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "assets/Catalog.h"
#include "fixtures/modules/TrustedModules.h"
#include "fixtures/tools/RunProgram.h"
#include "modules/ModuleRuntime.h"
#include "modules/SignedModuleList.h"

namespace fs = std::filesystem;

namespace {

fixtures::ProgramRun Tool(const std::vector<std::string>& args) { return fixtures::RunProgram(CONTENTTOOL, args); }

TEST(ContentToolTest, HelpPrintsWhatEachCommandDoes) {
    auto help = Tool({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* command : {"keygen", "public-key", "filler", "publish"})
        EXPECT_TRUE(help.Printed("contenttool " + std::string(command))) << help.output;
    auto none = Tool({});
    // Code 2 marks a command line that cannot be used, while a command that fails in its work,
    // such as the second keygen below, ends with 1.
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_TRUE(none.Printed("contenttool: no command\nusage: contenttool keygen")) << none.output;
}

TEST(ContentToolTest, KeygenMakesAPrivateKeyForTheOwnerAloneAndNeverOverwritesOne) {
    fixtures::TempDir dir;
    const auto key = dir.path() / "key.pem", pub = dir.path() / "key.pub.pem";
    auto made = Tool({"keygen", key.string(), pub.string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    struct stat st {};
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    // Masks off the file type bits, leaving read and write for the owner and nothing for group or
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The public key is derived again from the private file, which proves that the two files
    // belong together.
    EXPECT_EQ(platform::SignedModuleList::PublicKeyOf(fixtures::ReadFileBytes(key)), fixtures::ReadFileBytes(pub));

    const std::string before = fixtures::ReadFileBytes(key);
    auto again = Tool({"keygen", key.string(), pub.string()});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.Printed("cannot create " + key.string())) << again.output;
    // An error message alone would not show that the old key survived, so the bytes are compared
    // as well.
    EXPECT_EQ(fixtures::ReadFileBytes(key), before);
}

TEST(ContentToolTest, PublishSignsTheModuleListAsTheGivenRelease) {
    fixtures::TempDir dir;
    const auto key = dir.path() / "key.pem", pub = dir.path() / "key.pub.pem";
    ASSERT_EQ(Tool({"keygen", key.string(), pub.string()}).exitCode, 0);
    fixtures::WriteFileBytes(dir.path() / "a.so", "module a");
    fixtures::WriteFileBytes(dir.path() / "b.so", "module b");
    const auto out = dir.path() / "out";
    // The signing key and one module are part of each call, so leaving out --sequence is itself an
    // error. Extra arguments go at the end, which lets a case add a second module.
    auto publish = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"publish", "--out", out.string(), "--id", "main", "--version", "3",
                                         "--module", "Dlls/A.dll.bytes=" + (dir.path() / "a.so").string(),
                                         "--signing-key", key.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return Tool(args);
    };

    auto published = publish({"--sequence", "42"});
    ASSERT_EQ(published.exitCode, 0) << published.output;
    auto catalog = platform::Catalog::Parse(fixtures::ReadFileBytes(out / "catalogs" / "main.json"));
    // The list is found under the default key of the trust settings, so changing that default
    // without the tool breaks this test.
    const std::string listKey = platform::ModuleTrustSettings{}.moduleListKey;
    auto entry = std::find_if(catalog.entries.begin(), catalog.entries.end(), [&](const auto& e) { return e.key == listKey; });
    ASSERT_NE(entry, catalog.entries.end());
    auto list = platform::SignedModuleList::Verify(fixtures::ReadFileBytes(out / "bundles" / entry->bundle),
                                                   fixtures::ReadFileBytes(pub));
    EXPECT_EQ(list.sequence, 42);
    ASSERT_EQ(list.modules.size(), 1u);
    // The folder and the .bytes ending are gone: Dlls/A.dll.bytes is listed as A.dll.
    EXPECT_EQ(list.modules[0].name, "A.dll");

    struct Refusal {
        std::vector<std::string> extra;
        const char* reason;
    };
    // The last case collides because names are compared without their folder: Dlls/A.dll.bytes and
    // Other/A.dll.bytes both become A.dll, even though they point to different files.
    for (const auto& r : {Refusal{{}, "--module needs --signing-key and --sequence"},
                          Refusal{{"--sequence", "-1"}, "--sequence needs a whole number"},
                          Refusal{{"--sequence", "7x"}, "--sequence needs a whole number"},
                          Refusal{{"--sequence", "1", "--module", "Other/A.dll.bytes=" + (dir.path() / "b.so").string()},
                                  "two modules are named 'A.dll'"}}) {
        auto refused = publish(r.extra);
        EXPECT_EQ(refused.exitCode, 2) << r.reason;
        EXPECT_TRUE(refused.Printed(r.reason)) << refused.output;
    }
}

}  // namespace
