#pragma once

// The process-wide lists of views: the stack of showing views (top = shown last) and the
// persistent views asked after it for navigation events. Main thread only.

#include <vector>

#include "services/accounts/Utils/UI/BaseUIView.h"

namespace Tandelle::Services::Accounts::Utils::UI {

class ViewManager {
public:
    // A view already on the stack is pushed again.
    static void PushView(IView& view);
    // On an empty stack both throw std::logic_error ("Stack empty.").
    static IView& PopView();
    static IView& PeekView();
    // Every entry of this view goes; the others keep their order.
    static void RemoveView(const IView& view);

    static bool ExistPersistView(const IView& view);
    static void AddPersistView(IView& view);
    static void RemovePersistView(const IView& view);

    // Offers the event to the showing views from the top down, then to the persistent views in
    // insertion order; the first that consumes it ends the walk. A view that throws is logged
    // and skipped.
    static bool RunNavigationEvent(NavigationEvent navigationEvent);
    static bool IsViewStackEmpty();

    // Snapshots, bottom of the stack first.
    static std::vector<IView*> ShowingViews();
    static std::vector<IView*> PersistViews();
};

}  // namespace Tandelle::Services::Accounts::Utils::UI
