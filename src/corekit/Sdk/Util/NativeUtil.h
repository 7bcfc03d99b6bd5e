#pragma once

// Device facts and native dialogs from the Java side, on the persistent NativeUtil object.

#include <functional>
#include <memory>
#include <string>

#include "corekit/CoreBase/Singleton.h"
#include "corekit/Sdk/Util/DateCallback.h"
#include "text/DateTimeOffset.h"

namespace CoreKit::Util {

class NativeUtil : public Singleton<NativeUtil> {
public:
    std::function<void()> OnTakeScreenAction;
    std::function<void()> OnRecordVideoAction;

    // java.util.Locale.getDefault().getCountry(); Java errors reach the caller.
    static std::string GetCountryCode();
    // Always empty on this platform.
    static std::string GetLocaleIdentifier();
    // False (logged) when the Google Play agent class is missing or the call fails.
    static bool callIsGooglePlayServicesAvailable();
    static bool callIsGooglePlayGamesInstalled();

    // Shows the native date picker opened at openDate; callback receives the chosen date (on the
    // Java user-interface thread).
    void CallShowDatePicker(DateCallback::Action callback, const platform::DateTimeOffset& openDate);

    // Without effect on this platform.
    bool IsRecordVideo() { return false; }
    bool CheckPhotoLibraryAccess() { return false; }
    void ShowSimpleDialog(const std::string&, const std::string&, const std::string&) {}
    void ShowDialogWithExit(const std::string&, const std::string&, const std::string&) {}
    void AddScreenShotAndRecordVideoCb() {}
    void ShowScreenShotOrVideoRecordDialog() {}
    void RequestReview() {}
    void RequestPhotoLibraryAccess() {}

protected:
    const engine::MessageTable* GetMessageTable() const override;

private:
    void OnTakeScreenShot();
    void OnRecordVideo();

    // Java holds the listener weakly: the last picker's listener lives here until the next one.
    std::shared_ptr<DateCallback> datePicker_;
};

}  // namespace CoreKit::Util
