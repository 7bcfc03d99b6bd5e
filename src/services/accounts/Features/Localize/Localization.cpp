/*
 * Answers text requests through a replaceable implementation, and supplies the implementation that
 * reads the engine's term table. The Localization singleton forwards each request to the object
 * last injected, or gives a plain default when there is none. ConcreteLocalization translates keys
 * and subscribes to the term table; when that table localises again, its handler raises
 * OnLocalizeEvent on the singleton, where the views listen. The mutex guards just the pointer to
 * the implementation and is not held while the implementation runs.
 */
#include "services/accounts/Features/Localize/Localization.h"

#include <stdexcept>

#include "localization/TermTable.h"
#include "services/accounts/Features/Accounts/RaiseEach.h"
#include "services/accounts/Features/Localize/ConcreteLocalization.h"
#include "services/accounts/Features/Localize/ErrCodeLocalize.h"
#include "services/core/Libs/Logger/LogHelper.h"

namespace Tandelle::Services::Accounts {

void Localization::Inject(std::shared_ptr<ILocalizationAccount> t) {
    if (!t) throw std::invalid_argument("Localization.Inject: the implementation is null");
    std::shared_ptr<ILocalizationAccount> previous;
    {
        // The lock covers the swap alone. Held() takes the same non-recursive mutex, so an
        // implementation that called back into Localization from RemoveEvent or InjectEvent would
        // deadlock if it were still held.
        std::lock_guard lock(mutex_);
        previous = std::exchange(_localization, t);
    }
    // Removal comes before subscription so that injecting the same object again leaves it
    // subscribed; in the opposite order its fresh subscription would be dropped.
    if (previous) previous->RemoveEvent();
    t->InjectEvent();
}

void Localization::ResetForTests() {
    Localization& self = Instance();
    std::shared_ptr<ILocalizationAccount> previous;
    {
        std::lock_guard lock(self.mutex_);
        previous = std::exchange(self._localization, nullptr);
    }
    if (previous) previous->RemoveEvent();
    self.OnLocalizeEvent.Clear();
}

std::string Localization::CurrentLanguage() const {
    // Held() returns its own shared_ptr, which keeps the implementation alive through the call
    // even if another thread injects a replacement meanwhile. The other forwarding methods rely on
    // this too.
    const auto held = Held();
    return held ? held->CurrentLanguage() : std::string();
}

void Localization::SetCurrentLanguage(std::string_view language) {
    // With nothing injected the choice of language is dropped, not remembered for a later
    // implementation.
    if (const auto held = Held()) held->SetCurrentLanguage(language);
}

std::string Localization::GetNetLocalization(std::string_view key, std::string_view defaultStr) const {
    return GetNetLocalization(key, {}, defaultStr);
}

std::string Localization::GetNetLocalization(std::string_view key, std::string_view language,
                                             std::string_view defaultStr) const {
    const auto held = Held();
    return held ? held->GetNetLocalization(key, language, defaultStr) : std::string(defaultStr);
}

std::string Localization::GetErrorCodeLocalization(LegacyErrCode err, std::string_view defaultStr) const {
    const auto held = Held();
    // Without an implementation the default comes back even when it is empty; the built-in Chinese
    // texts are consulted only by ConcreteLocalization.
    return held ? held->GetErrorCodeLocalization(err, defaultStr) : std::string(defaultStr);
}

void Localization::InjectEvent() {
    if (const auto held = Held()) held->InjectEvent();
}

void Localization::RemoveEvent() {
    if (const auto held = Held()) held->RemoveEvent();
}

ServerLanguage Localization::ClientLanguage2ServerLanguage(std::string_view clientLanguageString) {
    // A parsed language keeps its numeric value in the cast to ServerLanguage, so the two enums
    // must number their languages alike.
    const auto parsed = platform::EnumParse<ClientLanguage>(clientLanguageString, true);
    return parsed ? ClientLanguage2ServerLanguage(*parsed) : ServerLanguage::En;
}

std::string Localization::GetCultureFromCurrentLanguage() const {
    // Indexed by the numeric value of ClientLanguage, so the order must follow that enum: value 3
    // gives "ja-JP". A new language needs its culture at the matching position.
    static constexpr std::string_view cultures[] = {"en-US", "zh-CN", "zh-TW", "ja-JP", "ru-RU", "ko-KR",
                                                    "es-ES", "pt-PT", "fr-FR", "de-DE", "id-ID", "pl-PL",
                                                    "fa-IR", "ar-EG", "vi-VN", "th-TH"};
    const auto parsed = platform::EnumParse<ClientLanguage>(CurrentLanguage(), true).value_or(ClientLanguage::English);
    const auto index = static_cast<std::int32_t>(parsed);
    // The table has 16 entries, so 0 to 15 are valid; 16 or a negative number would read outside
    // it and takes the warning path instead.
    if (index < 0 || index >= static_cast<std::int32_t>(std::size(cultures))) {
        Core::Libs::LogHelper::Instance().LogWarning(
            std::string("Unsupported client language, using en-US: ") + std::to_string(index));
        return "en-US";
    }
    return std::string(cultures[index]);
}

std::string ConcreteLocalization::CurrentLanguage() const {
    return platform::localization::TermTable::Instance().CurrentLanguage();
}

void ConcreteLocalization::SetCurrentLanguage(std::string_view language) {
    platform::localization::TermTable::Instance().SetCurrentLanguage(language);
}

std::string ConcreteLocalization::GetNetLocalization(std::string_view key, std::string_view language,
                                                     std::string_view defaultStr) const {
    auto text = platform::localization::TermTable::Instance().Translate(key, language);
    return text ? std::move(*text) : std::string(defaultStr);
}

std::string ConcreteLocalization::GetErrorCodeLocalization(LegacyErrCode err, std::string_view defaultStr) const {
    const std::string name = Core::TextForm(err);
    // The key is the prefix plus the code's name, such as "Err/Banned". If that term is missing
    // and defaultStr is empty, the text is empty and the next step fetches the built-in
    // "操作频繁，请稍后再试". A non-empty default therefore hides the built-in text.
    std::string text = GetNetLocalization(std::string(ERRPREFIX) + name, {}, defaultStr);
    if (text.empty()) text = ErrCodeLocalize::GetMessage(err);
    if (text.empty()) text = name;
    return text;
}

void ConcreteLocalization::InjectEvent() {
    // Dropping any earlier subscription first makes repeated calls harmless; otherwise the old
    // token would be overwritten and its handler could no longer be removed.
    RemoveEvent();
    // The handler captures a bare this, so it must not outlive the object; the destructor calls
    // RemoveEvent for that reason.
    subscription_ = platform::localization::TermTable::Instance().OnLocalize.Add([this] { LocalizeEvent(); });
}

void ConcreteLocalization::RemoveEvent() {
    // Zero marks "not subscribed", which lets the destructor, Inject and InjectEvent call this
    // without checking first.
    if (subscription_ == 0) return;
    platform::localization::TermTable::Instance().OnLocalize.Remove(subscription_);
    subscription_ = 0;
}

void ConcreteLocalization::LocalizeEvent() {
    RaiseEach(Localization::Instance().OnLocalizeEvent, "OnLocalizeEvent Get Err:{0}");
}

}  // namespace Tandelle::Services::Accounts
