/*
 * Gives the account views tolerant reads of the shared account state and a few common UI effects.
 * The readers start from Manager() and turn a missing manager or config section into a plain
 * default, so views need no null checks of their own. The timed effects work on widgets the caller
 * passes in. No state is kept here: it lives in the account manager, in FrequentCheckUtil and in
 * the caller's flag.
 */
#include "services/accounts/Features/Accounts/Views/ViewSupport.h"

#include <algorithm>

#include "engine/Debug.h"
#include "engine/Random.h"
#include "text/Format.h"
#include "services/accounts/Features/Accounts/AccountSdkController.h"
#include "services/accounts/Utils/FrequentCheckUtil.h"
#include "services/accounts/Utils/UI/CloudSaveUiUtil.h"
#include "services/accounts/Utils/UI/CommonUiUtil.h"

namespace Tandelle::Services::Accounts::Views {

// The returned pointer keeps the manager alive for the caller. Load it once and test that copy, as
// the callers below do, since a second load might give a different result.
std::shared_ptr<AccountStateManager> Manager() { return AccountStateManager::Instance.load(); }

std::shared_ptr<Core::Libs::SdkCache> Cache() {
    const auto manager = Manager();
    return manager ? manager->Front().Cache : nullptr;
}

bool ShowPrivacyPolicy() {
    const auto manager = Manager();
    return manager && manager->Config && manager->Config->Distro.ShowPrivacyPolicy != CoreKit::Config::PrivacyPolicyKind::None;
}

std::shared_ptr<CoreKit::Config::PasswordAuthGrantType> PasswordAuth() {
    const auto manager = Manager();
    if (!manager || !manager->Config || !manager->Config->Distro.GrantTypes) return nullptr;
    return CoreKit::Config::GrantTypesExtension::GetPasswordAuth(*manager->Config->Distro.GrantTypes);
}

bool PasswordEditable() {
    const auto manager = Manager();
    if (!manager || !manager->Config) return false;
    const auto& profiles = manager->Config->Distro.Profiles;
    return profiles && profiles->Password && profiles->Password->Editable == CoreKit::Config::EditableKind::Always;
}

std::string RegisterDisabledWarning() {
    const auto password = PasswordAuth();
    // A missing password grant or AllowRegister section counts as registration being open.
    if (!password || !password->AllowRegister || !password->AllowRegister->Disabled) return {};
    const auto& warning = password->AllowRegister->DisabledWarning;
    // An empty result means open to RefuseClosedRegistration, so a closed registration with no
    // warning text, or an empty one, must still return something.
    return warning && !warning->empty() ? *warning : std::string("注册功能暂时关闭");
}

bool RefuseClosedRegistration() {
    const auto warning = RegisterDisabledWarning();
    if (warning.empty()) return false;
    Toast(warning, 2);
    return true;
}

void LogResult(const std::string& what, const std::pair<bool, std::string>& result) {
    engine::Debug::Log(platform::Format("{0} is ({1}, {2})", what, result.first, result.second));
}

void Toast(const std::string& message, float seconds) {
    Utils::CommonUiUtil::ShowMsg(AccountSdkController::ShowLoadingTransformParent, message, seconds);
}

bool NotLoggedIn() {
    const auto manager = Manager();
    return !manager || !manager->HasLoggedIn();
}

bool HasStoredLogin() {
    const auto cache = Cache();
    return cache && !cache->LastLoginSuccessAccount().empty() && !cache->LastLoginSuccessPassword().empty();
}

engine::Routine TwinkleRedStroke(engine::Ref<engine::RectTransform> panel, engine::Ref<engine::GameObject> redMark,
                                 engine::Ref<platform::Toggle> toggle, bool* running) {
    // Returning before the flag is set keeps a missing panel from blocking later calls. The flag
    // is the caller's memory and is written after the waits, so it must outlive the routine.
    if (*running || !panel) co_return;
    *running = true;
    // Each move is measured from this saved position, so the offsets do not add up: from (100, 40)
    // an offset of (3, -5) gives (103, 35), and the next move starts from (100, 40) again. A
    // second routine running alongside could save a shifted position as home.
    const engine::Vector2 home = panel->anchoredPosition();
    for (int i = 0; i < 6; ++i) {
        const float x = engine::Random::Range(-5.0f, 5.0f);
        const float y = engine::Random::Range(-5.0f, 5.0f);
        panel->SetAnchoredPosition(home + engine::Vector2{x, y});
        co_await engine::WaitForSeconds{0.03f};
    }
    panel->SetAnchoredPosition(home);
    for (int i = 0; i < 3; ++i) {
        if (redMark) redMark->SetActive(false);
        co_await engine::WaitForSeconds{0.2f};
        if (redMark) redMark->SetActive(true);
        co_await engine::WaitForSeconds{0.2f};
    }
    // The user may tick the box during the 1.2 s of blinking, so the toggle is read only now.
    // Without a toggle the mark stays shown.
    if (redMark) redMark->SetActive(!(toggle && toggle->isOn()));
    *running = false;
}

double ResendWaitLeft() {
    const auto [frozen, until] = Utils::FrequentCheckUtil::GetUnFreezeTime(AccountSdkController::SendSmsCodeTag);
    if (!frozen) return 0;
    // The cast comes before the division so that fractions survive: one and a half times
    // TicksPerSecond gives 1.5. The result can be negative if the end has just passed.
    return static_cast<double>(until.UtcTicks() - Utils::FrequentCheckUtil::Now().UtcTicks()) /
           platform::DateTimeOffset::TicksPerSecond;
}

void ResumeResendWait(const engine::Ref<platform::Button>& sendButton, const std::shared_ptr<engine::Sprite>& normal,
                      const std::shared_ptr<engine::Sprite>& disabled) {
    const double left = ResendWaitLeft();
    // With 0 left and a usable button there is nothing to do. With 0 left and a disabled button
    // the code goes on, and with 12.5 left it counts down from 12.5.
    if (left <= 0 && sendButton->interactable()) return;
    // A countdown cut short by hiding its panel left the button disabled: it starts again from
    // what is left (or, past the wait, just makes the button usable).
    sendButton->StopAllCoroutines();
    Utils::CloudSaveUiUtil::ShowIntervalBtnText(static_cast<float>(std::max(left, 0.0)), sendButton, {}, normal, disabled);
}

void FlashMismatchMarks(engine::Component& view, const engine::Ref<engine::GameObject>& mark,
                        const engine::Ref<engine::GameObject>& confirmMark) {
    mark->SetActive(true);
    confirmMark->SetActive(true);
    // The marks are captured by value because the reference parameters may no longer be valid when
    // the delay ends.
    view.Invoke(
        [mark, confirmMark] {
            mark->SetActive(false);
            confirmMark->SetActive(false);
        },
        2);
}

}  // namespace Tandelle::Services::Accounts::Views
