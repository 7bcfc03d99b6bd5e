#pragma once

// For tests only: forget the module's process-wide state (paths, retry settings, fetch).

namespace Tandelle::Privacy {

struct PrivacyTesting {
    static void Reset();
};

}  // namespace Tandelle::Privacy
