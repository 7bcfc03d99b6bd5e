/*
 * Runs a one-shot delayed destruction, with pending_ holding the timer's id and zero meaning that
 * none is armed.
 */
#include "services/accounts/Utils/UI/AccountServiceAutoDestroy.h"

#include "engine/GameObject.h"

namespace Tandelle::Services::Accounts::Utils::UI {

void AccountServiceAutoDestroy::OnTaken() {
    // A zero time still goes through Invoke instead of destroying at once.
    if (d_time < 0 || pending_ != 0) return;
    pending_ = Invoke([this] { DoDestory(); }, d_time);
}

void AccountServiceAutoDestroy::CancelDestroy() {
    if (pending_ != 0) CancelInvoke(pending_);
    pending_ = 0;
}

void AccountServiceAutoDestroy::DoDestory() {
    pending_ = 0;
    engine::Object::Destroy(&gameObject());
}

}  // namespace Tandelle::Services::Accounts::Utils::UI
