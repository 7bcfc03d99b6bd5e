/*
 * Keeps one process-wide pair of view lists and walks them to deliver navigation events. The
 * static methods all reach the same Lists object through L(), so a change made by one is seen by
 * the next. The lists hold plain pointers and own nothing, so a view must be taken out of both
 * before it is destroyed. Views are told apart by address.
 */
#include "services/accounts/Utils/UI/ViewManager.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "engine/Debug.h"

namespace Tandelle::Services::Accounts::Utils::UI {

namespace {

struct Lists {
    std::vector<IView*> showing;  // back = top
    std::vector<IView*> persist;
};

Lists& L() {
    static Lists lists;
    return lists;
}

bool Offer(const std::vector<IView*>& views, NavigationEvent navigationEvent) {
    for (IView* view : views) {
        try {
            if (view->OnEvent(navigationEvent)) return true;
        } catch (...) {
            engine::Debug::LogException(std::current_exception());
        }
    }
    return false;
}

}  // namespace

void ViewManager::PushView(IView& view) { L().showing.push_back(&view); }

IView& ViewManager::PopView() {
    auto& s = L().showing;
    if (s.empty()) throw std::logic_error("Stack empty.");
    IView* top = s.back();
    s.pop_back();
    return *top;
}

IView& ViewManager::PeekView() {
    auto& s = L().showing;
    if (s.empty()) throw std::logic_error("Stack empty.");
    return *s.back();
}

void ViewManager::RemoveView(const IView& view) { std::erase(L().showing, &view); }

bool ViewManager::ExistPersistView(const IView& view) {
    const auto& p = L().persist;
    return std::find(p.begin(), p.end(), &view) != p.end();
}

void ViewManager::AddPersistView(IView& view) {
    if (!ExistPersistView(view)) L().persist.push_back(&view);
}

void ViewManager::RemovePersistView(const IView& view) {
    auto& p = L().persist;
    // One erase is enough: AddPersistView refuses a view already listed, so an address occurs here
    // at most once.
    if (const auto it = std::find(p.begin(), p.end(), &view); it != p.end()) p.erase(it);
}

bool ViewManager::RunNavigationEvent(NavigationEvent navigationEvent) {
    // A reversed copy, so that a handler may push or pop views without invalidating the walk; a
    // view pushed meanwhile is not offered this event.
    std::vector<IView*> showing(L().showing.rbegin(), L().showing.rend());
    if (Offer(showing, navigationEvent)) return true;
    // Copied only now, so changes the showing views' handlers made to the persistent list count.
    return Offer(std::vector<IView*>(L().persist), navigationEvent);
}

bool ViewManager::IsViewStackEmpty() { return L().showing.empty(); }

std::vector<IView*> ViewManager::ShowingViews() { return L().showing; }
std::vector<IView*> ViewManager::PersistViews() { return L().persist; }

}  // namespace Tandelle::Services::Accounts::Utils::UI
