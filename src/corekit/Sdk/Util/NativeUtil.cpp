/*
 * Carries calls between the engine and Java: it reads the default locale's country, puts yes-or-no
 * questions to the Google Play agent class, opens the date picker and relays two engine messages
 * to optional callbacks. A picked date travels from the dialog through the DateCallback proxy to
 * the action given to CallShowDatePicker. Failures are handled differently: the country look-up
 * lets them reach the caller, the Google Play questions turn them into false, and the picker logs
 * them and drops its action.
 */
#include "corekit/Sdk/Util/NativeUtil.h"

#include <exception>

#include "android/JavaObject.h"
#include "android/JavaProxy.h"
#include "corekit/Sdk/Agent/AgentHub.h"
#include "engine/Debug.h"

namespace CoreKit::Util {

namespace {

constexpr const char* kGooglePlaySpecialAgent = "com.tandelle.sdk.agent.GooglePlaySpecialAgent";

bool AskGooglePlay(const char* api) {
    try {
        const auto agent = android::JavaClass::TryGet(kGooglePlaySpecialAgent);
        // A zero raw class means the agent class was not found; testing it first gives this case
        // its own log line instead of a failed call.
        if (agent.GetRawClass() == 0) {
            engine::Debug::Log(std::string("[MT] GooglePlaySpecialAgent class not found,api: ") + api +
                               " 将默认返回false。如果当前不是谷歌包体实机运行，请忽略");
            return false;
        }
        return agent.CallStatic<bool>(api);
    } catch (const std::exception& e) {
        engine::Debug::Log(std::string("[MT] Exception when calling ") + api + ": " + e.what() + ",如果当前不是谷歌包体实机运行。请忽略");
        return false;
    }
}

}  // namespace

DateCallback::DateCallback(Action action)
    : android::JavaProxy("android.app.DatePickerDialog$OnDateSetListener"), _onDateSet(std::move(action)) {
    // Android passes the picker view as argument 0, so year, month and day are arguments 1 to 3.
    Handle("onDateSet", [this](const android::JavaArgs& args) {
        onDateSet(args.at(1).AsInt(), args.at(2).AsInt(), args.at(3).AsInt());
        return android::JavaValue();
    });
}

void DateCallback::onDateSet(int year, int monthOfYear, int dayOfMonth) {
    Action action;
    {
        std::lock_guard lock(mutex_);
        // Taking the action out under the lock makes it run at most once, even if Dispose or a
        // second call races with this one. It runs after the lock is released, so the action may
        // itself call Dispose without deadlocking.
        action = std::exchange(_onDateSet, nullptr);
    }
    // Java's month 0 becomes 1, so (2024, 0, 15) is 15 January 2024 at offset zero.
    if (action) action(platform::DateTimeOffset::FromClock(year, monthOfYear + 1, dayOfMonth, 0, 0, 0, std::chrono::minutes(0)));
}

// Does not stop an action that onDateSet has already taken out; that one still runs.
void DateCallback::Dispose() {
    std::lock_guard lock(mutex_);
    _onDateSet = nullptr;
}

std::string NativeUtil::GetCountryCode() {
    const auto locale = android::JavaClass::Get("java.util.Locale").CallStatic<android::JavaObject>("getDefault");
    return locale.Call<std::string>("getCountry");
}

std::string NativeUtil::GetLocaleIdentifier() { return {}; }

bool NativeUtil::callIsGooglePlayServicesAvailable() { return AskGooglePlay("isGooglePlayServicesAvailable"); }

bool NativeUtil::callIsGooglePlayGamesInstalled() { return AskGooglePlay("isGooglePlayGamesInstalled"); }

void NativeUtil::CallShowDatePicker(DateCallback::Action callback, const platform::DateTimeOffset& openDate) {
    // The picker counts months from 0, so March goes in as 2; onDateSet adds the 1 back.
    const int year = openDate.Year(), month = openDate.Month() - 1, day = openDate.Day();
    auto listener = std::make_shared<DateCallback>(std::move(callback));
    datePicker_ = listener;
    try {
        const android::JavaObject activity = Agent::AgentHub::Instance()->stageActivity();
        // On the activity's user-interface thread; an error there is that thread's.
        android::JavaRunnable show([activity, listener, year, month, day] {
            // This body runs later on another thread, so the date parts and both references are
            // captured by value.
            const int theme = android::JavaClass::Get("android.R$style").GetStatic<std::int32_t>("Theme_DeviceDefault_Light_Dialog_Alert");
            const auto dialog = android::JavaObject::New("android.app.DatePickerDialog", activity, theme,
                                                         std::shared_ptr<android::JavaProxy>(listener), year, month, day);
            dialog.Call("show");
        });
        activity.Call("runOnUiThread", show.JavaSide());
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("[MT] Exception when calling ShowDatePickerAndoird: ") + e.what());
        // Releases whatever the callback captured; datePicker_ still holds the emptied listener.
        listener->Dispose();
    }
}

void NativeUtil::OnTakeScreenShot() {
    // Calling an empty std::function would throw, hence the test.
    if (OnTakeScreenAction) OnTakeScreenAction();
}

void NativeUtil::OnRecordVideo() {
    if (OnRecordVideoAction) OnRecordVideoAction();
}

const engine::MessageTable* NativeUtil::GetMessageTable() const {
    using N = NativeUtil;
    // Built once, on the first call; being static, it stays valid behind the returned pointer.
    static const auto table = engine::MessageTable::Of<N>({{"OnTakeScreenShot", &N::OnTakeScreenShot}, {"OnRecordVideo", &N::OnRecordVideo}});
    return &table;
}

}  // namespace CoreKit::Util
