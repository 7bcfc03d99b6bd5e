#pragma once

#include <string>

namespace Tandelle::Privacy {

// The outcome of the consent set-up: whether the game may go on, and how that came about.
struct PrivacyResult {
    bool isOK = false;
    std::string extra;
    friend bool operator==(const PrivacyResult&, const PrivacyResult&) = default;
};

// One fetch of the privacy document: whether it was fetched, and its text.
struct CommonDataResult {
    bool isOK = false;
    std::string extra;
};

}  // namespace Tandelle::Privacy
