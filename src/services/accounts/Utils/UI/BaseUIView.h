#pragma once

// The view contract of the account UI and the base component every account view derives from.

#include <any>
#include <cstdint>
#include <vector>

#include "engine/Component.h"

namespace Tandelle::Services::Accounts::Utils::UI {

enum class NavigationEvent : std::int32_t { Back = 0, Home = 1, Click = 2, Left = 3, Right = 4, Up = 5, Down = 6 };

// Values handed to a view when it is shown or hidden (often none).
using ViewObjects = std::vector<std::any>;

class IView {
public:
    virtual ~IView() = default;
    virtual bool Active() const = 0;
    virtual void SetActive(bool active) = 0;
    virtual void ShowView(const ViewObjects& objects) = 0;
    virtual void HideView(const ViewObjects& objects) = 0;
    // True when the event is consumed.
    virtual bool OnEvent(NavigationEvent navigationEvent) = 0;
};

// Initialises once (at creation, or at the first show or hide of a view created inactive), is
// pushed on the showing stack while shown, and leaves every view list when it goes away.
class BaseUIView : public engine::Component, public IView {
public:
    ~BaseUIView() override;

    bool Active() const override { return active_; }
    void SetActive(bool active) override { active_ = active; }
    void ShowView(const ViewObjects& objects) override;
    void HideView(const ViewObjects& objects) override;
    // Back hides the view; every event is consumed.
    bool OnEvent(NavigationEvent navigationEvent) override;

    // Public so that the root view can run a never-awoken view's tear-down itself.
    void OnDestroy() override {}

protected:
    BaseUIView() = default;
    // A copy has bound none of its own children yet: it initialises afresh.
    BaseUIView(const BaseUIView& other) : engine::Component(other) {}
    void Awake() override;
    // Subclasses find their children and bind them, then call this last.
    virtual void InitView();

    bool hasInitView = false;

private:
    bool active_ = false;
};

}  // namespace Tandelle::Services::Accounts::Utils::UI
