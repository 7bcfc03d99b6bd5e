/*
 * Keeps a view's active flag, its game object's state and its place in ViewManager in step, and
 * initialises the view at whichever comes first: Awake, ShowView or HideView.
 */
#include "services/accounts/Utils/UI/BaseUIView.h"

#include "engine/GameObject.h"
#include "services/accounts/Utils/UI/ViewManager.h"

namespace Tandelle::Services::Accounts::Utils::UI {

// A destroyed view must not stay behind on the lists as a dangling entry.
BaseUIView::~BaseUIView() {
    ViewManager::RemoveView(*this);
    ViewManager::RemovePersistView(*this);
}

void BaseUIView::Awake() {
    if (!hasInitView) InitView();
}

// An override that skips this base call would be run again at the next show or hide.
void BaseUIView::InitView() { hasInitView = true; }

void BaseUIView::ShowView(const ViewObjects&) {
    SetActive(true);
    if (!hasInitView) InitView();
    ViewManager::PushView(*this);
    gameObject().SetActive(true);
}

void BaseUIView::HideView(const ViewObjects&) {
    SetActive(false);
    if (!hasInitView) InitView();
    ViewManager::RemoveView(*this);
    gameObject().SetActive(false);
}

bool BaseUIView::OnEvent(NavigationEvent navigationEvent) {
    if (navigationEvent == NavigationEvent::Back) HideView({});
    return true;
}

}  // namespace Tandelle::Services::Accounts::Utils::UI
