/*
 * Maps a login error code to the text shown to the player, from the network terms, the legacy
 * error texts or a fixed string.
 */
#include "services/accounts/Features/Accounts/LoginErrorCode.h"

#include "services/accounts/Features/Localize/Localization.h"

namespace Tandelle::Services::Accounts {

std::string LoginErrorCodeExtension::Localize(LoginErrorCode code) {
    auto& l10n = Localization::Instance();
    // The default is empty, so the legacy code alone selects the text.
    const auto legacy = [&](LegacyErrCode err) { return l10n.GetErrorCodeLocalization(err, ""); };
    switch (code) {
        case LoginErrorCode::UserNotExists:
            return l10n.GetNetLocalization("cloudsave/not_fount_account", "该账号未注册，请注册后重新登录");
        case LoginErrorCode::InvalidArgument:
        // Both codes give one text, which does not say whether the account or the password was
        // wrong.
        case LoginErrorCode::Unauthenticated:
            return l10n.GetNetLocalization("cloudsave/password_err", "账号或密码错误");
        case LoginErrorCode::PlayerHasBeenBanned: return legacy(LegacyErrCode::Account_forbidden);
        case LoginErrorCode::NetworkUnavailable: return legacy(LegacyErrCode::ConnectError);
        case LoginErrorCode::LoginAttemptThrottled: return legacy(LegacyErrCode::Operate_too_often);
        // This text and the next three are fixed and do not follow the current language.
        case LoginErrorCode::PlayerBetaAccessNotAvailable: return "该账号无测试资格";
        case LoginErrorCode::PlayerBetaAccessExpired: return "测试已结束";
        case LoginErrorCode::PlayerBetaAccessNotStarted: return "游戏暂未开启";
        case LoginErrorCode::CloseServices: return "服务已停止";
        case LoginErrorCode::InternalError: return legacy(LegacyErrCode::Net_err_try_again);
        // Codes without a case, such as Timeout or Cancelled, end here.
        default: return legacy(LegacyErrCode::Unknow_error);
    }
}

}  // namespace Tandelle::Services::Accounts
