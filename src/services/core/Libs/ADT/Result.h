#pragma once

// Value-or-error results: the return form of the front's, the account SDK's and the payments'
// operations. A result is made by Ok or Err (or default-constructed and filled field by field);
// named result classes are aliases of Result over their types.

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "services/core/Libs/ADT/TextForm.h"
#include "task/Task.h"

namespace Tandelle::Services::Core {

namespace detail {
template <class TE>
concept ExceptionHandle = requires { typename TE::element_type; } &&
                          std::is_same_v<TE, std::shared_ptr<typename TE::element_type>> &&
                          std::is_base_of_v<std::exception, typename TE::element_type>;
}  // namespace detail

// Thrown by Unwrap on a failure; carries the failure's error. Its message is the error's text form.
template <class TE>
class ResultException : public std::runtime_error {
public:
    explicit ResultException(TE error) : std::runtime_error(TextForm(error)), Error(std::move(error)) {}
    TE Error;
};

template <class T, class TE>
class Result {
public:
    using ValueType = T;
    using ErrorType = TE;
    using ResultException = Core::ResultException<TE>;

    Result() = default;

    static Result Ok(T data) {
        Result r;
        r._ok = true;
        r.Data = std::move(data);
        return r;
    }
    static Result Err(TE error) {
        Result r;
        r.Error = std::move(error);
        return r;
    }

    bool IsOk() const { return _ok; }
    T UnwrapOr(T defaultValue) const { return _ok ? Data : std::move(defaultValue); }
    T Unwrap() const {
        if (!_ok) throw ResultException(Error);
        return Data;
    }

    // The result converted on its success side; a failure keeps its error and never calls func.
    template <class F>
    auto Map(F&& func) const -> Result<std::remove_cvref_t<std::invoke_result_t<F&, const T&>>, TE> {
        using R = Result<std::remove_cvref_t<std::invoke_result_t<F&, const T&>>, TE>;
        if (IsOk()) return R::Ok(func(Data));
        return R::Err(Error);
    }

    // The outcome of a request as a result. TE is std::shared_ptr<E> of an exception type E: a
    // failure with an E (or a type derived from it) becomes the error; any other failure,
    // cancellation included, fails the returned task as it is.
    static platform::Task<Result> FromHttpRequest(platform::Task<T> request)
        requires detail::ExceptionHandle<TE>
    {
        using E = typename TE::element_type;
        return request.Then([](platform::Task<T> done) {
            try {
                return Ok(done.Result());
            } catch (E& e) {
                // The caught exception itself, kept alive by its exception_ptr: a derived type
                // stays whole instead of being sliced to E by a copy.
                auto held = std::make_shared<std::exception_ptr>(std::current_exception());
                return Err(TE(std::move(held), &e));
            }
        });
    }

    TE Error{};
    T Data{};

private:
    bool _ok = false;
};

// Named result classes of the operations: `using AnnouncementResult = IResult<...>;` reads as the
// interface the callers see.
template <class T, class TE>
using IResult = Result<T, TE>;

}  // namespace Tandelle::Services::Core
