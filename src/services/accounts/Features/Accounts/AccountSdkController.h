#pragma once

// The account SDK's UI-facing controller. Its two UI parents are where every loading window, toast
// and dialog of the account SDK and the payments is shown; the account front sets both once.

#include "engine/Transform.h"

namespace Tandelle::Services::Accounts {

class AccountSdkController {
public:
    // Main thread only. None until the account front is constructed.
    static inline engine::Ref<engine::Transform> ShowLoadingTransformParent;
    static inline engine::Ref<engine::Transform> ShowLoadingCloudSaveParent;
};

}  // namespace Tandelle::Services::Accounts
