/*
 * Drives the local order history from storage to screen: orders are started, confirmed and
 * restored through LocalOrderModule, written as JSON, and shown by OrderHistoryPanel. Persistence
 * is checked by loading the file into a second module object, so nothing held in memory can hide a
 * missing write. The fixture points the faked Android folders at test directories, one for the
 * current file and one for the old form. The view and focus tests use the shared module instance
 * and therefore have to empty what they put into it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "AgentTestSupport.h"
#include "corekit/Sdk/Module/Order/LocalOrderModule.h"
#include "corekit/Sdk/Module/Order/OrderHistoryPanel.h"
#include "engine/RectTransform.h"
#include "engine/Time.h"
#include "ui/Canvas.h"
#include "ui/EventSystem.h"

namespace corekit_test {
namespace {

namespace fs = std::filesystem;
using CoreKit::Agent::ParamPay;
using CoreKit::Module::LocalOrderInfo;
using CoreKit::Module::LocalOrderModule;
using CoreKit::Module::OrderHistoryPanel;
using CoreKit::Module::OrderItem;

ParamPay Pay(const std::string& orderId, const std::string& productId = "gem.60") {
    ParamPay p;
    p.orderId = orderId;
    p.productId = productId;
    return p;
}

// Pins the process's time zone for one test (a fixed offset, no zone database needed).
class PinnedZone {
public:
    // The old value is copied into a string because setenv may invalidate the pointer getenv
    // returned. An unset TZ leaves old_ empty, which the destructor tells apart from a TZ set to
    // an empty text.
    explicit PinnedZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        // The C library keeps the zone it has read, so tzset is needed after each change of TZ,
        // here and in the destructor.
        tzset();
    }
    ~PinnedZone() {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Holds the zone to put back; empty means TZ was not set and must be unset again.
    std::optional<std::string> old_;
};

class OrderHistoryTest : public AgentFixture {
protected:
    // The base fixture goes first because the activity fake scripted below belongs to it. Both
    // folders are then emptied, so a history file from another test cannot be loaded.
    void SetUp() override {
        AgentFixture::SetUp();
        dataDir = TestFolders().root + "/data";
        fs::create_directories(dataDir);
        for (const auto& dir : {TestFolders().internal, dataDir})
            for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
        // The code under test gets a folder by calling toString on the object the activity
        // returns, so each folder needs a fake class of its own that answers with its path.
        auto files = android::ScriptedFake::Register("test.FilesDir");
        files->Answer("toString", android::JavaValue(TestFolders().internal));
        auto data = android::ScriptedFake::Register("test.DataDir");
        data->Answer("toString", android::JavaValue(dataDir));
        activity->AnswerWith("getFilesDir", [files](const android::JavaArgs&) { return android::JavaValue(files->NewInstance()); });
        activity->AnswerWith("getDataDir", [data](const android::JavaArgs&) { return android::JavaValue(data->NewInstance()); });
    }

    // The current file lives in the internal folder and the old form in the data folder under the
    // same name, so only the folder tells them apart.
    std::string CurrentFile() const { return TestFolders().internal + "/historyOrders"; }
    std::string OldFile() const { return dataDir + "/historyOrders"; }

    std::string dataDir;
};

TEST_F(OrderHistoryTest, StartedAndConfirmedOrdersAreOnDiskAtOnceAndSurviveAReload) {
    LocalOrderModule module;
    module.Load();
    engine::LogCapture log;
    module.StartPay(Pay("o1", "first"));
    module.StartPay(Pay("o2"));
    // The repeated id logs an error but is still accepted. The old entry is removed and the new
    // one appended, which turns o1, o2 into o2, o1 with the product name "again".
    module.StartPay(Pay("o1", "again"));  // the same order id replaces the earlier entry
    module.ConfirmOrder(Pay("o1"));
    // Confirming an id that is not in the list adds no entry and logs no error, as the exact error
    // list and the size of 2 show.
    module.ConfirmOrder(Pay("unknown"));
    EXPECT_EQ(log.Messages(engine::LogType::Error),
              (std::vector<std::string>{"StartPay错误,存在相同的订单号o1!"}));

    // A fresh object sees only what is on disk, and no explicit save was called before it loads.
    LocalOrderModule reloaded;
    reloaded.Load();
    ASSERT_EQ(reloaded.orders.size(), 2u);
    EXPECT_EQ(reloaded.orders[0].orderId, "o2");
    EXPECT_TRUE(reloaded.orders[0].isPending);
    EXPECT_EQ(reloaded.orders[1].orderId, "o1");
    EXPECT_EQ(reloaded.orders[1].productName, "again");
    EXPECT_TRUE(reloaded.orders[1].isPayed);
    EXPECT_FALSE(reloaded.orders[1].isPending);

    // The order of the keys in the text is part of the file's form. Each search finds the first
    // occurrence, so the comparisons look at the first entry.
    const std::string text = ReadAll(CurrentFile());
    const auto at = [&](const char* key) { return text.find(key); };
    EXPECT_LT(at("\"orderId\""), at("\"productName\""));
    EXPECT_LT(at("\"productName\""), at("\"timeTick\""));
    EXPECT_LT(at("\"timeTick\""), at("\"isPayed\""));
    EXPECT_LT(at("\"isPayed\""), at("\"isPending\""));

    // Restoring ends the pending state without marking the order paid, and saves: the third module
    // reads o2 back with both flags false.
    reloaded.RestorePendingOrders();
    LocalOrderModule third;
    third.Load();
    EXPECT_FALSE(third.orders[0].isPending);
    EXPECT_FALSE(third.orders[0].isPayed);

    third.orders.clear();
    // An empty list is written too, as "[]", so orders removed in memory do not come back from the
    // older file.
    third.RestorePendingOrders();
    EXPECT_EQ(ReadAll(CurrentFile()), "[]");
}

TEST_F(OrderHistoryTest, TheOldFormIsReadWhenTheCurrentFileFailsAndAnUnreadableFileIsKeptAside) {
    // The old form wraps the array in an object under "orders", while the current file is the bare
    // array.
    WriteAll(OldFile(), R"({"orders":[{"orderId":"old1","productName":"p","timeTick":5,"isPayed":true,"isPending":false}]})");
    {
        engine::LogCapture log;
        LocalOrderModule module;
        module.Load();  // no current file
        ASSERT_EQ(module.orders.size(), 1u);
        EXPECT_EQ(module.orders[0].orderId, "old1");
        EXPECT_EQ(module.orders[0].timeTick, 5);
        EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    }
    // Text cut off in the middle of an entry cannot be parsed, so the loader takes the old file
    // again and renames this one instead of leaving it to be overwritten.
    WriteAll(CurrentFile(), "[{\"orderId\":");
    LocalOrderModule module;
    module.Load();
    EXPECT_EQ(module.orders.size(), 1u);
    EXPECT_FALSE(fs::exists(CurrentFile()));
    // Counts the renamed files by their prefix, since the rest of the name varies; each match adds
    // one.
    int aside = 0;
    for (const auto& entry : fs::directory_iterator(TestFolders().internal))
        aside += entry.path().filename().string().starts_with("historyOrders.unreadable-");
    EXPECT_EQ(aside, 1);

    // With the old file gone and the current one empty, there is nothing to fall back to and the
    // list must simply be empty.
    fs::remove(OldFile());
    WriteAll(CurrentFile(), "");
    LocalOrderModule empty;
    empty.Load();
    EXPECT_TRUE(empty.orders.empty());
}

TEST_F(OrderHistoryTest, TimeStampsCountFromTheLocalReadingOfTheEpoch) {
    // In POSIX zone strings the sign counts westwards, so "XST-8" lies eight hours ahead of UTC
    // and the epoch reads 08:00 local time.
    PinnedZone zone("XST-8");
    EXPECT_EQ(OrderItem::FormatTime(OrderItem::GetTime(0)), "1970-01-01 08:00:00");
    // One day and 1500 ms after the epoch: the date moves on by one and the half second is cut
    // off, giving 08:00:01.
    EXPECT_EQ(OrderItem::FormatTime(OrderItem::GetTime(86'400'000 + 1500)), "1970-01-02 08:00:01");
    // The stamp is in milliseconds, so the seconds are multiplied by 1000; the pinned zone does
    // not shift it.
    EXPECT_EQ(LocalOrderModule::ConvertDateTimeToJava(platform::DateTimeOffset::FromUnixTimeSeconds(1'700'000'000)),
              1'700'000'000'000);
    // A damaged stamp does not take the view down.
    EXPECT_EQ(OrderItem::FormatTime(OrderItem::GetTime(INT64_MAX)), "1970-01-01 08:00:00");
}

TEST_F(OrderHistoryTest, TheViewListsEveryOrderWithItsStateAndClosesWithItsBackButton) {
    PinnedZone zone("XST-8");
    // Without a canvas in the scene there is nowhere to put the view, so Show returns an empty
    // handle. With the canvas made below, a null parent means that canvas.
    EXPECT_FALSE(OrderHistoryPanel::Show(nullptr));

    auto canvasRect = engine::RectTransform::Create("GameCanvas");
    canvasRect->gameObject().AddComponent<platform::Canvas>();
    auto& module = LocalOrderModule::Instance();
    // One paid and one unpaid order cover both row states. The list is that of the shared
    // instance, so it is cleared at the end of the test.
    module.orders = {LocalOrderInfo{"paid-1", "gem", 0, true, false}, LocalOrderInfo{"open-2", "coin", 1000, false, true}};

    engine::LogCapture log;
    auto panel = module.ShowHistoryOrders(nullptr);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->transform().parent(), canvasRect.get());
    Frame();
    auto container = panel->itemContainer();
    ASSERT_TRUE(container);
    // Two orders give three children, because child 0 stays inactive and is not an order. Rows
    // therefore start at index 1.
    ASSERT_EQ(container->childCount(), 3);
    EXPECT_FALSE(container->GetChild(0)->gameObject().activeSelf());
    const auto text = [&](int row, const char* name) {
        return container->GetChild(row)->Find(name)->gameObject().GetComponent<platform::Text>()->text();
    };
    const auto shown = [&](int row, const char* name) {
        return container->GetChild(row)->Find(name)->gameObject().activeSelf();
    };
    EXPECT_EQ(text(1, "OrderIdText"), "paid-1");
    EXPECT_EQ(text(1, "DateText"), "1970-01-01 08:00:00");
    EXPECT_EQ(text(1, "ProductNameText"), "gem");
    EXPECT_EQ(text(1, "StateText"), "支付成功");
    EXPECT_TRUE(shown(1, "Operation/DoneButton"));
    EXPECT_FALSE(shown(1, "Operation/CheckButton"));
    EXPECT_EQ(text(2, "StateText"), "支付失败");
    EXPECT_TRUE(shown(2, "Operation/CheckButton"));
    EXPECT_FALSE(shown(2, "Operation/DoneButton"));

    // The click must reach the order of its own row, so the second row's id is expected in the
    // log.
    platform::EventSystem::Click(container->GetChild(2)->Find("Operation/CheckButton")->gameObject());
    EXPECT_TRUE(log.Contains("OnClick_CheckOrder : open-2"));

    platform::EventSystem::Click(panel->transform().Find("TopBar/BackButton")->gameObject());
    // The panel goes away with the frame after the click, so the handle is tested only after it.
    Frame();
    EXPECT_FALSE(panel);
    module.orders.clear();
}

TEST_F(OrderHistoryTest, FocusForgetsThePayingOrderAfterThreeQuartersOfARealSecond) {
    UseBuild(SdkConfigBuild{});
    auto& module = LocalOrderModule::Instance();
    module.payingOrder = Pay("o9");
    module.RestorePayingOrders(true);
    engine::Time::SetTimeScale(0);  // real time counts, not the game's
    // 30 frames of 0.02 s make 0.6 s, short of the 0.75 s limit; the next 10 bring it to 0.8 s and
    // the order is dropped.
    engine::Engine::TickFrames(30, 0.02f);
    EXPECT_TRUE(module.payingOrder);
    engine::Engine::TickFrames(10, 0.02f);
    EXPECT_FALSE(module.payingOrder);

    module.payingOrder = Pay("o10");
    module.RestorePayingOrders(true);
    // Losing focus cancels the wait, so 60 frames, or 1.2 s, pass without the order being
    // forgotten.
    module.RestorePayingOrders(false);  // stops the waiting one
    engine::Engine::TickFrames(60, 0.02f);
    EXPECT_TRUE(module.payingOrder);

    module.payingOrder = Pay("");  // no order id: kept
    module.RestorePayingOrders(true);
    engine::Engine::TickFrames(60, 0.02f);
    EXPECT_TRUE(module.payingOrder);
    // The shared instance outlives the test, so the order it kept is removed here.
    module.payingOrder.reset();
}

}  // namespace
}  // namespace corekit_test
