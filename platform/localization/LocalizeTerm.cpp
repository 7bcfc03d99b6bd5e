/*
 * Applies a term's translation to the Text component on the same object: on enabling, on each
 * raise of the term table's OnLocalize while enabled, and whenever the term is set.
 */
#include "localization/LocalizeTerm.h"

#include "localization/TermTable.h"
#include "ui/Text.h"

namespace platform::localization {

void LocalizeTerm::SetTerm(std::string term) {
    term_ = std::move(term);
    OnLocalize();
}

void LocalizeTerm::OnLocalize() {
    if (term_.empty()) return;
    const auto text = GetComponent<platform::Text>();
    if (!text) return;
    if (auto translated = TermTable::Instance().Translate(term_)) text->SetText(std::move(*translated));
}

void LocalizeTerm::OnEnable() {
    // The handle, not `this`: a raise racing the component's destruction finds it gone.
    subscription_ = TermTable::Instance().OnLocalize.Add([self = engine::Ref<LocalizeTerm>(this)] {
        if (self) self->OnLocalize();
    });
    // The subscription brings only later raises, so a language change made while this was disabled
    // is caught up here.
    OnLocalize();
}

void LocalizeTerm::OnDisable() {
    TermTable::Instance().OnLocalize.Remove(subscription_);
    subscription_ = 0;
}

}  // namespace platform::localization
