/*
 * Keeps the order history in memory and rewrites the whole file whenever one of its order methods
 * changes it. StartPay adds an entry as pending, ConfirmOrder marks it paid, and
 * RestorePendingOrders drops the pending marks; orders are matched by id alone. Apart from the
 * list there is payingOrder, which RestorePayingOrders clears a moment after focus returns.
 * Failures to load or save are logged and not passed on, so work continues with what is in memory.
 */
#include "corekit/Sdk/Module/Order/LocalOrderModule.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "android/CurrentActivity.h"
#include "android/JavaObject.h"
#include "corekit/Sdk/Agent/AgentHub.h"
#include "corekit/Sdk/Module/Order/OrderHistoryPanel.h"
#include "corekit/Utils/CommonUtils/FileUtil.h"
#include "corekit/Utils/CommonUtils/JsonUtil.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "files/StoredFile.h"

namespace CoreKit::Module {

namespace fs = std::filesystem;

namespace {

// The history holds one small record per order the player started: anything larger is not ours.
constexpr std::uintmax_t kMaxHistoryBytes = 8u << 20;

// Rejects a file above 8 MiB (8388608 bytes) before reading it; exactly that size still passes.
// When the size cannot be read, as for a missing file, LoadJson decides the outcome.
template <class T>
std::optional<T> ReadBounded(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (!ec && size > kMaxHistoryBytes)
        throw platform::JsonError("history file too large: " + std::to_string(size) + " bytes");
    return Util::JsonUtil::LoadJson<T>(path);
}

// Two missing ids count as equal, so StartPay keeps at most one order without an id.
bool SameOrder(const LocalOrderInfo& info, const std::optional<std::string>& orderId) { return info.orderId == orderId; }

engine::Routine ForgetPayingOrderLater(LocalOrderModule* module) {
    // Real time, so a paused or slowed game does not stretch the wait.
    co_await engine::WaitForSecondsRealtime{0.75f};
    // Checked after the wait, since payingOrder may have changed meanwhile; one without an id, or
    // with an empty one, is kept.
    if (module->payingOrder && module->payingOrder->orderId && !module->payingOrder->orderId->empty())
        module->payingOrder.reset();
}

}  // namespace

LocalOrderModule& LocalOrderModule::Instance() {
    static LocalOrderModule* instance = nullptr;
    if (!instance) {
        // Published before it loads, so a use while loading sees the (empty) module.
        instance = new LocalOrderModule();
        instance->Load();
    }
    return *instance;
}

LocalOrderModule::~LocalOrderModule() {
    // The waiting routine holds a plain pointer to this module and must not outlive it.
    if (routineHost_ && routine_) routineHost_->StopCoroutine(routine_);
}

std::string LocalOrderModule::HistoryPath() { return Util::FileUtil::InternalPersistentPath() + "/" + kHistoryFileName; }

std::string LocalOrderModule::OldHistoryPath() {
    std::string folder;
    try {
        android::JavaClass player = android::JavaClass::Get(android::kPlayerClassName);
        const auto activity = player.GetStatic<android::JavaObject>(android::kCurrentActivityField);
        folder = activity.Call<android::JavaObject>("getDataDir").Call<std::string>("toString");
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("getDataDir: ") + e.what());
        folder = engine::Application::persistentDataPath();
    }
    return folder + "/" + kHistoryFileName;
}

void LocalOrderModule::Load() {
    orders.clear();
    const std::string path = HistoryPath();
    std::string failure;
    try {
        if (auto list = ReadBounded<std::vector<LocalOrderInfo>>(path)) orders = std::move(*list);
        // Also reached when the file gave no value; the old form is tried only after a failure.
        return;
    } catch (const platform::JsonError& e) {
        failure = e.what();
        // Kept aside for a look later, so that it does not fail every start.
        try {
            const auto aside = platform::MoveAside(path, "unreadable");
            failure += " (moved to " + aside.string() + ")";
        } catch (const std::exception& moveError) {
            failure += std::string(" (not moved: ") + moveError.what() + ")";
        }
    } catch (const std::exception& e) {
        failure = e.what();
    }
    try {
        // Orders found here stay in memory until the next Save, which writes them in the current
        // form.
        if (auto old = ReadBounded<OldLocalOrderList>(OldHistoryPath()); old && old->orders) orders = std::move(*old->orders);
    } catch (const std::exception&) {
        // The old form is optional; only the current file's failure is reported.
    }
    engine::Debug::LogError("LocalOrderModule load history failed: " + failure);
}

void LocalOrderModule::Save() const {
    const std::string path = HistoryPath();
    try {
        platform::ReplaceFile(path, Util::JsonUtil::ToJson(orders));
    } catch (const std::exception& e) {
        engine::Debug::LogError("LocalOrderModule save history failed: " + std::string(e.what()));
    }
}

void LocalOrderModule::StartPay(const Agent::ParamPay& paramPay) {
    // A repeated id is replaced, not updated: with A, B stored, starting A again gives B, A, with
    // a new time and the paid mark cleared.
    const auto removed = std::erase_if(orders, [&](const LocalOrderInfo& info) { return SameOrder(info, paramPay.orderId); });
    if (removed > 0) engine::Debug::LogError("StartPay错误,存在相同的订单号" + paramPay.orderId.value_or("") + "!");
    LocalOrderInfo info;
    info.orderId = paramPay.orderId;
    info.productName = paramPay.productId;
    info.timeTick = ConvertDateTimeToJava(platform::DateTimeOffset::UtcNow());
    info.isPayed = false;
    info.isPending = true;
    orders.push_back(std::move(info));
    Save();
}

void LocalOrderModule::ConfirmOrder(const Agent::ParamPay& paramPay) {
    const auto found = std::find_if(orders.begin(), orders.end(),
                                    [&](const LocalOrderInfo& info) { return SameOrder(info, paramPay.orderId); });
    if (found == orders.end()) return;
    found->isPayed = true;
    found->isPending = false;
    Save();
}

void LocalOrderModule::CheckOrder(const std::string& /*orderId*/) {}

void LocalOrderModule::RestorePendingOrders() {
    for (auto& info : orders) info.isPending = false;
    Save();
}

engine::Ref<OrderHistoryPanel> LocalOrderModule::ShowHistoryOrders(engine::Transform* canvasRoot) {
    return OrderHistoryPanel::Show(canvasRoot);
}

void LocalOrderModule::RestorePayingOrders(bool isFocus) {
    // Each call first cancels the earlier wait. Focus gained at 0 s, lost at 0.5 s and regained at
    // 1 s therefore clears payingOrder at about 1.75 s, not at 0.75 s.
    if (routineHost_ && routine_) routineHost_->StopCoroutine(routine_);
    routine_ = {};
    routineHost_.reset();
    if (!isFocus) return;
    auto hub = Agent::AgentHub::Instance();
    if (!hub) return;
    // Remembered so that the routine is stopped on the hub that started it.
    routineHost_ = hub;
    routine_ = hub->StartCoroutine(ForgetPayingOrderLater(this));
}

// Subtracts clock readings, each in the local offset valid at its own moment, so a change of
// offset stays in the result: with +1 hour at the epoch and +2 hours at the given time, it is
// 3600000 more than the Unix milliseconds. With equal offsets the two agree.
std::int64_t LocalOrderModule::ConvertDateTimeToJava(const platform::DateTimeOffset& time) {
    const auto epochReading = platform::DateTimeOffset::FromUnixTimeSeconds(0, platform::DateTimeOffset::LocalOffsetAt(0));
    const auto timeReading = time.ToOffset(platform::DateTimeOffset::LocalOffsetAt(time.ToUnixTimeSeconds()));
    return (timeReading.Ticks() - epochReading.Ticks()) / (platform::DateTimeOffset::TicksPerSecond / 1000);
}

}  // namespace CoreKit::Module
