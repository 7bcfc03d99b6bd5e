/*
 * Tests the gate that a purchase must pass, a shared RealNameStateManager whose check is a
 * function that callers can replace. A test installs a function or leaves the gate bare,
 * subscribes to CanPurchase through Record and compares what arrived with the function's answer
 * and the engine log. Because the gate outlives a test, the fixture takes the function out again
 * at the end. The last test follows a refusal on into MapErr, where it becomes a failure of
 * another type.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "services/accounts/StateManager/RealNameStateManager/RealNameStateManager.h"
#include "services/accounts/Utils/ObservableResultExtension.h"
#include "services/core/Libs/ADT/Failure.h"

namespace {

using Tandelle::Services::Accounts::Utils::ObservableResultExtension;

constexpr const char* Notice =
    "This channel has not found any anti-addiction library implementation. If you confirm that this channel wants "
    "to completely remove the anti-addiction logic, please ignore this log.";

struct Answers {
    std::vector<CanPurchaseAnswer> values;
    bool completed = false;
};

// The callbacks share ownership of the record, so an answer that arrives after Record has returned
// still has somewhere to go.
std::shared_ptr<Answers> Record(const rx::Observable<CanPurchaseAnswer>& stream) {
    auto r = std::make_shared<Answers>();
    stream.Subscribe([r](const CanPurchaseAnswer& a) { r->values.push_back(a); }, [r] { r->completed = true; });
    return r;
}

// Status and raw message are fixed; tests vary only the localized text, the part that is meant for
// the player.
CanPurchaseAnswer Refusal(std::string localized) {
    CanPurchaseError e;
    e.StatusCode = 7;
    e.RawMessage = "limit reached";
    e.LocalizationMessage = std::move(localized);
    return std::make_shared<const CheckCanPurchase>(CheckCanPurchase::Err(e));
}

class PurchaseGateTest : public ::testing::Test {
protected:
    // The tests' functions capture locals by reference. One left installed would be called later
    // with references to variables that are gone.
    void TearDown() override { Gate().SetCanPurchaseFunc({}); }
    static RealNameStateManager& Gate() { return RealNameStateManager::Instance(); }
    engine::LogCapture log_;
};

TEST_F(PurchaseGateTest, WithoutAFunctionEveryCallIsOpenAndLogsTheNotice) {
    // Two rounds show that the notice comes with each call and not just the first: after call 2
    // the log must hold it twice, which is what the vector of `call` copies expects.
    for (int call = 1; call <= 2; ++call) {
        const auto answers = Record(Gate().CanPurchase(6.0));
        ASSERT_EQ(answers->values.size(), 1u);
        ASSERT_TRUE(answers->values[0]->IsOk());
        EXPECT_EQ(answers->values[0]->Data.StatusCode, -1);
        EXPECT_EQ(answers->values[0]->Data.RemainingAmount, 0);
        EXPECT_TRUE(answers->completed);
        EXPECT_EQ(log_.Messages(engine::LogType::Log), std::vector<std::string>(call, Notice));
    }
}

TEST_F(PurchaseGateTest, TheLatestFunctionIsAskedAtOnceAndAnEmptyOneRemovesTheGate) {
    std::vector<std::string> asked;
    // An entry starting with "first" would show that a second setter adds to the earlier function
    // instead of replacing it.
    Gate().SetCanPurchaseFunc([&](double price) {
        asked.push_back("first " + std::to_string(price));
        return rx::Observable<CanPurchaseAnswer>::Empty();
    });
    Gate().SetCanPurchaseFunc([&](double price) {
        asked.push_back("second " + std::to_string(price));
        return rx::Observable<CanPurchaseAnswer>::Return(Refusal("no"));
    });

    // Asked when the question is put, whether or not anyone subscribes.
    const auto unsubscribed = Gate().CanPurchase(12.5);
    // std::to_string writes six decimals, so 12.5 reads 12.500000.
    EXPECT_EQ(asked, std::vector<std::string>{"second 12.500000"});
    EXPECT_FALSE(log_.Contains(Notice));

    Gate().SetCanPurchaseFunc({});
    const auto answers = Record(Gate().CanPurchase(1));
    ASSERT_EQ(answers->values.size(), 1u);
    EXPECT_TRUE(answers->values[0]->IsOk());
    EXPECT_EQ(answers->values[0]->Data.StatusCode, -1);
    // Still one entry: the removed function was not asked about the price of 1.
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(log_.Contains(Notice));
}

TEST_F(PurchaseGateTest, ARefusalPassesUnchangedIntoTheResultCombinators) {
    const CanPurchaseAnswer refusal = Refusal("本月已达到充值上限");
    Gate().SetCanPurchaseFunc([&](double) { return rx::Observable<CanPurchaseAnswer>::Return(refusal); });

    const auto direct = Record(Gate().CanPurchase(30));
    ASSERT_EQ(direct->values.size(), 1u);
    EXPECT_EQ(direct->values[0], refusal);  // the function's observable as it is, not a copy

    // As the purchase does it: the player's text becomes the failure's description.
    using Failure = Tandelle::Services::Core::Failure<int>;
    std::vector<Failure> failures;
    ObservableResultExtension::MapErr(Gate().CanPurchase(30), [](const CanPurchaseError& e) {
        Failure f;
        f.Error = 10;
        f.Description = e.LocalizationMessage;
        return f;
    }).Subscribe([&](const auto& r) {
        // The handle here already carries the mapped error type, so r->Error is a Failure.
        if (!r->IsOk()) failures.push_back(r->Error);
    });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].Description, "本月已达到充值上限");
}

}  // namespace
