#pragma once

// Destroys its object `d_time` seconds of scaled time after it is taken (a negative time: never).

#include "engine/Component.h"

namespace Tandelle::Services::Accounts::Utils::UI {

class AccountServiceAutoDestroy : public engine::Cloneable<AccountServiceAutoDestroy> {
public:
    float d_time = 1;

    // Arms the timer unless one is pending or the time is negative.
    void OnTaken();
    void CancelDestroy();
    bool IsDestroyPending() const { return pending_ != 0; }

    AccountServiceAutoDestroy() = default;
    AccountServiceAutoDestroy(const AccountServiceAutoDestroy& other) : Cloneable(other), d_time(other.d_time) {}

protected:
    void Start() override { OnTaken(); }

private:
    void DoDestory();
    engine::Component::InvokeId pending_ = 0;
};

}  // namespace Tandelle::Services::Accounts::Utils::UI
