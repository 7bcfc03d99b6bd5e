/*
 * Runs small helpers against scripted Java fakes, an engine that can be reset inside a test, and
 * files in scratch folders. Most cases share a fixture that empties those folders and answers the
 * activity's files directory, so a case can assert on exact file names and contents. Results are
 * checked through what the helpers leave behind: object names, captured log lines, stored files
 * and the arguments recorded by the fakes. Where a case resets the engine midway, it applies the
 * folders again before going on. The geometry and bit checks at the end need none of this and run
 * as plain tests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "AgentTestSupport.h"
#include "corekit/CoreBase/Singleton.h"
#include "corekit/Sdk/Config/CoreKitSettings.h"
#include "corekit/Sdk/Util/AreaDetectUtil.h"
#include "corekit/Sdk/Util/DateCallback.h"
#include "corekit/Sdk/Util/PermissionUtil.h"
#include "corekit/Utils/CommonUtils/EncryptHandler.h"
#include "corekit/Utils/CommonUtils/MathUtil.h"
#include "corekit/Utils/CommonUtils/PurchaseRecorder.h"
#include "corekit/Utils/CommonUtils/SerializedData.h"
#include "corekit/Utils/UI/InputManager.h"
#include "text/Regex.h"

namespace Game {
// The namespace and type name matter here: lower-cased, they become the "game.profile" stem of the
// data files checked below.
struct Profile {
    int level = 1;
    static constexpr auto JsonMembers() { return std::tuple{platform::JsonMember("level", &Profile::level)}; }
};
}  // namespace Game

namespace corekit_test {
namespace {

using namespace CoreKit::Util;
using ::testing::ElementsAre;

class TestSingleton : public CoreKit::Singleton<TestSingleton> {};

class SmallUtilsTest : public AgentFixture {
protected:
    // Empties both folders so that no file of an earlier case is read back, then scripts
    // getFilesDir().toString() to answer the internal folder.
    void SetUp() override {
        AgentFixture::SetUp();
        for (const auto& dir : {TestFolders().internal, TestFolders().persistent})
            for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(entry.path());
        auto files = android::ScriptedFake::Register("test.FilesDir");
        files->Answer("toString", android::JavaValue(TestFolders().internal));
        activity->AnswerWith("getFilesDir", [files](const android::JavaArgs&) { return android::JavaValue(files->NewInstance()); });
    }
};

// Covers three ways to an instance: made on first request, made anew after a quit, and found among
// components already in the scene.
TEST_F(SmallUtilsTest, SingletonIsFoundOrMadeOnceAndGoesWithTheQuit) {
    auto first = TestSingleton::Inst();
    ASSERT_TRUE(first);
    EXPECT_TRUE(TestSingleton::Inst() == first);
    EXPECT_EQ(first->gameObject().name(), "(singleton) corekit_test.(anonymous namespace).TestSingleton");
    engine::Application::Quit();
    Frame();
    EXPECT_FALSE(TestSingleton::Inst() == first);

    engine::Engine::Reset();
    ApplyFolders();
    engine::LogCapture log;
    // Two components exist before the first Inst() call, so the lookup has to choose. The first
    // one created is expected, along with an error in the log rather than a third object.
    engine::GameObject::Create("a")->AddComponent<TestSingleton>();
    engine::GameObject::Create("b")->AddComponent<TestSingleton>();
    EXPECT_EQ(TestSingleton::Inst()->gameObject().name(), "a");
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "there should never be more than 1 singleton"));

    const auto input = CoreKit::Util::UI::InputManager::Inst();
    EXPECT_EQ(input->gameObject().name(), "(singleton) CoreKit.Util.UI.InputManager");
    EXPECT_TRUE(CoreKit::Util::UI::InputManager::Inst() == input);
}

// Slot -1 adds no number to the file name, while 0 and above are appended, so slot 0 and slot -1
// are different files.
TEST_F(SmallUtilsTest, SerializedDataSlotsNameTheirFilesAndAMissingFileGivesADefault) {
    const std::string dir = TestFolders().internal + "/";
    EXPECT_EQ(SerializedData<Game::Profile>::GetPath(-1), dir + "game.profile.data");
    EXPECT_EQ(SerializedData<Game::Profile>::GetPath(0), dir + "game.profile0.data");
    EXPECT_EQ(SerializedData<Game::Profile>::GetPath(12), dir + "game.profile12.data");

    engine::LogCapture log;
    SerializedData<Game::Profile>::Load(2);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Load Data Profile Fail, Create New. "));
    SerializedData<Game::Profile>::data().level = 7;
    // Passing -1 to Save means the slot last loaded, here 2, and not the unnumbered file that
    // GetPath(-1) names. Loading slot 2 again must therefore give level 7.
    SerializedData<Game::Profile>::Save(-1);
    EXPECT_TRUE(std::filesystem::exists(dir + "game.profile2.data"));
    SerializedData<Game::Profile>::Load(2);
    EXPECT_EQ(SerializedData<Game::Profile>::data().level, 7);
}

TEST_F(SmallUtilsTest, PurchaseRecordsStartEmptyGainOneLinePerPurchaseAndAreNeverSeeded) {
    auto viewer = android::ScriptedFake::Register("com.tandellesdk.purchaserecorder.PurchaseManager");
    PurchaseRecorder::ShowRecords();
    ASSERT_EQ(viewer->CallsTo("showInfos").size(), 1u);
    // Index 0 selects the first recorded call and index 1 its second argument, the array of record
    // lines.
    EXPECT_TRUE(viewer->CallsTo("showInfos")[0][1].AsStringArray().empty());

    PurchaseRecorder::RecordPurchase("Gem Pack", "order-1");
    const std::string stored = ReadAll(PurchaseRecorder::FilePath());
    // The stored file is encrypted, so it is decrypted with the same settings key before its text
    // is matched.
    const std::string plain = EncryptHandler::Decrypt(stored, CoreKit::Config::CoreKitSettings::Current().purchaseRecordKeyText);
    EXPECT_EQ(plain.find("order-1"), std::string::npos);
    // The clear text is a JSON array with one string, the product name and a local-style timestamp
    // joined by a semicolon. The order id is left out.
    EXPECT_TRUE(platform::Regex(R"(^\[\s*"Gem Pack;\d{4}-\d\d-\d\d \d\d:\d\d:\d\d"\s*\]$)").IsMatch(plain)) << plain;

    // An empty file holds no purchases; an unreadable one is kept aside.
    for (const std::string content : {"", "not a record file"}) {
        // The reset makes the recorder read the file again instead of answering from the purchase
        // made above.
        engine::Engine::Reset();
        ApplyFolders();
        WriteAll(PurchaseRecorder::FilePath(), content);
        EXPECT_TRUE(PurchaseRecorder::Records().empty()) << content;
    }
    // Only the second content is unreadable, so one renamed file is expected; the empty file must
    // not add another.
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TestFolders().persistent))
        aside += entry.path().filename().string().starts_with("purchase_records.bytes.unreadable-");
    EXPECT_EQ(aside, 1);
}

TEST_F(SmallUtilsTest, AreaDetectionByTheDeviceCountry) {
    auto locale = android::ScriptedFake::Register("java.util.Locale");
    // The fake keeps this answer, so a strong pointer to itself inside it would form a cycle and
    // never be freed.
    locale->AnswerWith("getDefault", [weak = std::weak_ptr<android::ScriptedFake>(locale)](const android::JavaArgs&) {
        return android::JavaValue(weak.lock()->NewInstance());
    });
    locale->Answer("getCountry", android::JavaValue("cn"));
    using S = AreaDetectUtil::CountryDetectionStrategy;
    // The fake device answers a lower-case "cn", which does not count as a match.
    EXPECT_FALSE(AreaDetectUtil::IsChina(S::Native));
    EXPECT_FALSE(AreaDetectUtil::Detect("CN", false, ""));
    EXPECT_TRUE(AreaDetectUtil::Detect("CN", true, "zz"));
    EXPECT_TRUE(AreaDetectUtil::Detect("US", true, ""));  // an empty identifier matches the empty locale one
    // zh-TW separates the two checks: the wider one accepts it and the mainland one does not.
    engine::Application::SetCurrentCultureName("zh-TW");
    EXPECT_TRUE(AreaDetectUtil::IsChina(S::CultureInfo));
    EXPECT_FALSE(AreaDetectUtil::IsChinaMainLand(S::CultureInfo));
}

TEST_F(SmallUtilsTest, DateCallbackHandsOverOneDateCountingMonthsFromZero) {
    std::vector<std::string> dates;
    auto callback = std::make_shared<DateCallback>([&](const platform::DateTimeOffset& d) { dates.push_back(d.ToString()); });
    // The arguments follow Android's date listener: the view, year, month from 0 and day. Month 0
    // must therefore come out as 01.
    const android::JavaArgs args{android::JavaValue(), 2024, 0, 15};
    callback->JavaSide()->Invoke("onDateSet", args);
    // A second report, which would read as 1 June, is dropped: the callback delivers once.
    callback->JavaSide()->Invoke("onDateSet", android::JavaArgs{android::JavaValue(), 2024, 5, 1});
    EXPECT_THAT(dates, ElementsAre("2024-01-15T00:00:00+00:00"));
}

TEST_F(SmallUtilsTest, CheckPermissionsJoinsTheNamesAndAsksNothingForNone) {
    auto bridge = android::ScriptedFake::Register("com.tandellesdk.sdkbridge.util.PermissionUtil");
    bridge->Answer("checkPermissions", android::JavaValue(true));
    using P = PermissionUtil::AndroidPermissions;
    EXPECT_TRUE(PermissionUtil::CheckPermissions({P::CAMERA}));
    EXPECT_TRUE(PermissionUtil::CheckPermissions({P::CAMERA, P::RECORD_AUDIO}));
    // The bridge is scripted to answer true, so this false can only come from the helper itself.
    // The call list below confirms that Java was not asked.
    EXPECT_FALSE(PermissionUtil::CheckPermissions({}));
    EXPECT_THAT(bridge->CallsTo("checkPermissions"),
                ElementsAre(android::JavaArgs{"android.permission.CAMERA"},
                            android::JavaArgs{"android.permission.CAMERA;android.permission.RECORD_AUDIO"}));
}

TEST(MathUtilTest, GeometryOnVerticesEdgesAndEnds) {
    // Triangle (0,0) (4,0) (0,4): its vertices and edges count as inside.
    for (const auto& [x, y, inside] : std::vector<std::tuple<float, float, bool>>{
             {0, 0, true}, {4, 0, true}, {2, 0, true}, {2, 2, true}, {1, 1, true}, {3, 3, false}, {-1, 0, false}})
        EXPECT_EQ(MathUtil::IsPointInTriangle(x, y, 0, 0, 4, 0, 0, 4), inside) << x << "," << y;
    // Beyond the end (4,0) the distance is measured to that end.
    EXPECT_TRUE(MathUtil::IsCircleIntersectLineSeg(5, 0.5f, 1.2f, 0, 0, 4, 0));
    // From (5, 0.5) to the end (4, 0) is sqrt(1 + 0.25), about 1.118, so radius 1.2 reaches it and
    // 1.0 does not. Measured to the endless line it would be 0.5, and both would pass.
    EXPECT_FALSE(MathUtil::IsCircleIntersectLineSeg(5, 0.5f, 1.0f, 0, 0, 4, 0));
    EXPECT_TRUE(MathUtil::IsCircleIntersectLineSeg(2, 0.5f, 0.6f, 0, 0, 4, 0));
    EXPECT_TRUE(MathUtil::IsCircleIntersectLineSeg(0, 0, 0.1f, 3, 3, 3, 3) == false);  // a point segment far off
    EXPECT_FLOAT_EQ(MathUtil::DistanceFromPointToLine(0, 3, -1, 0, 1, 0), 3);
    EXPECT_TRUE(MathUtil::IsCircleIntersectRectangle(3.2f, 0, 0.5f, 0, 0, 3, 0, 0, 2));
    // The nearest corner is (3, 2), at sqrt(0.36 + 0.36), about 0.85, so radius 0.5 misses even
    // though each axis is only 0.6 away.
    EXPECT_FALSE(MathUtil::IsCircleIntersectRectangle(3.6f, 2.6f, 0.5f, 0, 0, 3, 0, 0, 2));
    const auto up = MathUtil::AngleToVec2(90);
    EXPECT_NEAR(up.x, 0, 1e-6);
    EXPECT_NEAR(up.y, 1, 1e-6);
    EXPECT_FLOAT_EQ(MathUtil::Vec2ToAngle({-1, 0}), 180);
    // This variant counts bits from the high end, so 0 to 4 picks the top four; the FromLow
    // variant counts from the lowest bit.
    EXPECT_EQ(MathUtil::getIntegerSomeBit(0xF0000000u, 0, 4), 0xFu);
    EXPECT_EQ(MathUtil::getIntegerSomeBit_FromLow(0xF0u, 4, 8), 0xFu);
    std::uint32_t mask = 0;
    MathUtil::SetBit(mask, 33);  // modulo 32
    EXPECT_TRUE(MathUtil::GetBit(mask, 1));
}

}  // namespace
}  // namespace corekit_test
