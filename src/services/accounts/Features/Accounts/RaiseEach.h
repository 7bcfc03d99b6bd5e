#pragma once

// Runs every handler of a snapshot with the same arguments; a throwing handler is logged as
// "<errorText with {0} = the exception>" at error level and the rest still run. For handlers that
// answer, the last answer that came back is returned (nullopt when none did).

#include <exception>
#include <optional>
#include <string_view>
#include <type_traits>

#include "services/accounts/Features/Accounts/HandlerList.h"
#include "services/core/Libs/Logger/LogHelper.h"
#include "services/types/TypeName.h"
#include "text/Format.h"

namespace Tandelle::Services::Accounts {

inline void LogHandlerError(std::string_view errorText, const std::exception_ptr& error) {
    Core::Libs::LogHelper::Instance().LogError(platform::Format(errorText, Core::ExceptionText(error)));
}

template <class R, class... A, class... P>
auto RaiseEach(const HandlerList<R(A...)>& list, std::string_view errorText, const P&... args) {
    if constexpr (std::is_void_v<R>) {
        for (const auto& handler : list.Snapshot()) {
            try {
                (*handler)(args...);
            } catch (...) {
                LogHandlerError(errorText, std::current_exception());
            }
        }
    } else {
        std::optional<R> answer;
        for (const auto& handler : list.Snapshot()) {
            try {
                answer = (*handler)(args...);
            } catch (...) {
                LogHandlerError(errorText, std::current_exception());
            }
        }
        return answer;
    }
}

}  // namespace Tandelle::Services::Accounts

namespace Tandelle::Services::Accounts {

// The UI hooks' rule: handlers run in order until one throws; that one is logged with
// `errorText` and the rest are skipped. The caller goes on as if the window had been shown.
template <class... A, class... P>
void RaiseUntilThrow(const HandlerList<void(A...)>& list, std::string_view errorText, const P&... args) {
    try {
        for (const auto& handler : list.Snapshot()) (*handler)(args...);
    } catch (...) {
        LogHandlerError(errorText, std::current_exception());
    }
}

}  // namespace Tandelle::Services::Accounts
