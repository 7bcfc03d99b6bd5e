/*
 * Each enable with sprites starts a coroutine that steps through them; the repeat and active flags
 * are read only between passes.
 */
#include "services/accounts/Utils/UI/SimpleAnimator.h"

namespace Tandelle::Services::Accounts::Utils::UI {

void SimpleAnimator::OnEnable() {
    isActive = true;
    if (!sprites.empty()) StartCoroutine(Animate());
}

engine::Routine SimpleAnimator::Animate() {
    const float seconds = interval;  // one wait length for the whole run
    std::size_t i = 0;
    while (true) {
        while (i < sprites.size()) {
            if (image) image->SetSprite(sprites[i]);
            co_await engine::WaitForSeconds{seconds};
            ++i;
        }
        // Without sprites the inner loop never waits, so repeating would spin forever.
        if (!(isRepeat && isActive) || sprites.empty()) co_return;
        i = 0;
    }
}

}  // namespace Tandelle::Services::Accounts::Utils::UI
