#pragma once

// The native date picker's listener ("android.app.DatePickerDialog$OnDateSetListener"): hands the
// chosen date to its action once, then forgets the action.

#include <functional>
#include <mutex>

#include "android/JavaProxy.h"
#include "text/DateTimeOffset.h"

namespace CoreKit::Util {

class DateCallback : public android::JavaProxy {
public:
    using Action = std::function<void(const platform::DateTimeOffset&)>;

    explicit DateCallback(Action action);

    // From Java (on its user-interface thread); monthOfYear counts from 0. The date at 00:00.
    void onDateSet(int year, int monthOfYear, int dayOfMonth);
    // Forgets the action.
    void Dispose();

private:
    std::mutex mutex_;
    Action _onDateSet;
};

}  // namespace CoreKit::Util
