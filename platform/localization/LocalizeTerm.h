#pragma once

// A term on a text object: shows the term's text in the current language and shows it again each
// time the term table localises. A term with no text leaves the text as it is.

#include <string>

#include "engine/Component.h"
#include "task/Event.h"

namespace platform::localization {

class LocalizeTerm : public engine::Cloneable<LocalizeTerm> {
public:
    const std::string& Term() const { return term_; }
    // Sets the term and applies it at once.
    void SetTerm(std::string term);
    void OnLocalize();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::string term_;
    Event<>::Token subscription_ = 0;
};

}  // namespace platform::localization
