/*
 * Lets account code ask for windows, messages and application services without knowing who
 * provides them. The public templates wrap the owner in std::any and pass it to a private raiser,
 * which forwards the request to the matching handler list; calls without an owner skip the
 * wrapping. The lists are the only state, and being static and public they are shared by the whole
 * program.
 */
#pragma once

// Class-wide hooks for the UI services the account logic needs. The logic raises them; the account
// front binds the first five to the account UI kit and the game binds the rest. The owner of a
// window may be of any type: hooks receive it as std::any (the default handlers expect a transform).

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "services/accounts/Features/Accounts/HandlerList.h"

namespace Tandelle::Services::Accounts::Utils {

class CommonUiUtil {
public:
    // Handed to the handlers unchanged; nothing in this class acts on it. The numbers are spelled
    // out, so reordering the names does not change them.
    enum class DialogOption : std::int32_t { Both = 0, OnlyDisAgreeBtn = 1, OnlyAgreeBtn = 2 };
    using Action = std::function<void()>;
    using LabelledAction = std::pair<std::string, Action>;

    // Being inline, each list is one object across all files that include this header, so a
    // handler added in one file is reached by a call from another.
    static inline HandlerList<void(const std::any& owner, float seconds, const std::string& extra)> ShowLoadingAction;
    static inline HandlerList<void(const std::any& owner)> HideLoadingAction;
    // Takes bare callbacks and an option, while ShowNewDialogAction takes labelled callbacks and
    // no option. A handler bound to only one of the two lists misses the dialogs raised through
    // the other.
    static inline HandlerList<void(const std::any& owner, const std::string& title, const std::string& content,
                                   const Action& onConfirm, const Action& onCancel, DialogOption option)>
        ShowDialogAction;
    static inline HandlerList<void(const std::any& owner, const std::string& title, const std::string& content,
                                   const LabelledAction& onConfirm, const LabelledAction& onCancel)>
        ShowNewDialogAction;
    // The text comes before the time here; ShowLoadingAction has the time before its text.
    static inline HandlerList<void(const std::any& owner, const std::string& msg, float seconds)> ShowMsgAction;
    static inline HandlerList<void(float seconds)> WaitSmsTextAction;
    static inline HandlerList<void(const std::string& url)> OpenUrlAction;
    static inline HandlerList<void(const Action& action)> FocusCheckAction;
    static inline HandlerList<void()> ApplicationQuit;
    static inline HandlerList<void(const std::string& sceneName)> OpenScene;

    // The owner is copied into the std::any under its exact static type, so T must be copyable and
    // a handler must cast to that same type: std::any_cast to a base or derived class does not
    // match.
    template <class T>
    static void ShowLoadingWindow(const T& t, float destoryTime, const std::string& extra) {
        RaiseShowLoading(std::any(t), destoryTime, extra);
    }
    template <class T>
    static void HideLoadingWindow(const T& t) {
        RaiseHideLoading(std::any(t));
    }
    template <class T>
    static void ShowDialogWindow(const T& t, const std::string& title, const std::string& content,
                                 const Action& onConfirm, const Action& onCancel, DialogOption hideConfirmOrCancel) {
        RaiseShowDialog(std::any(t), title, content, onConfirm, onCancel, hideConfirmOrCancel);
    }
    // The labels are dropped: the dialog with an option shows no button texts.
    template <class T>
    static void ShowDialogWindow(const T& t, const std::string& title, const std::string& content,
                                 const LabelledAction& onConfirm, const LabelledAction& onCancel,
                                 DialogOption hideConfirmOrCancel) {
        RaiseShowDialog(std::any(t), title, content, onConfirm.second, onCancel.second, hideConfirmOrCancel);
    }
    // With labelled callbacks and no option the request goes to ShowNewDialogAction and the labels
    // are kept. Adding an option to the same call selects the overload above and loses them.
    template <class T>
    static void ShowDialogWindow(const T& t, const std::string& title, const std::string& content,
                                 const LabelledAction& btnStr2OnConfirm, const LabelledAction& btnStr2OnCancel) {
        RaiseShowNewDialog(std::any(t), title, content, btnStr2OnConfirm, btnStr2OnCancel);
    }
    template <class T>
    static void ShowMsg(const T& t, const std::string& msg, float seconds) {
        RaiseShowMsg(std::any(t), msg, seconds);
    }
    static void SetWaitSmsText(float waitSeconds);
    static void OpenUlr(const std::string& url);
    static void AddFocusCheckAction(const Action& action);
    static void OnApplicationQuit();
    static void OnOpenScene(const std::string& sceneName);

private:
    // The raisers take std::any so that one compiled body serves every owner type; they are
    // private because the templates do the wrapping.
    static void RaiseShowLoading(const std::any& owner, float seconds, const std::string& extra);
    static void RaiseHideLoading(const std::any& owner);
    static void RaiseShowDialog(const std::any& owner, const std::string& title, const std::string& content,
                                const Action& onConfirm, const Action& onCancel, DialogOption option);
    static void RaiseShowNewDialog(const std::any& owner, const std::string& title, const std::string& content,
                                   const LabelledAction& onConfirm, const LabelledAction& onCancel);
    static void RaiseShowMsg(const std::any& owner, const std::string& msg, float seconds);
};

}  // namespace Tandelle::Services::Accounts::Utils
