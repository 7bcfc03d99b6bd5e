#pragma once

// Chaining asynchronous steps whose values are results. Elements are result handles, so a missing
// result (null) is a real case: AndThen and MapErr log it and end the stream with an invalid
// argument; Map and OrElse end it with a null-reference error. A selector's error ends the output
// likewise. Nothing here changes threads or takes a lock.

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "engine/Debug.h"
#include "rx/Observable.h"
#include "services/core/Libs/ADT/Result.h"
#include "services/types/TypeName.h"

namespace Tandelle::Services::Accounts::Utils {

template <class T, class TE>
using ResultHandle = std::shared_ptr<const Core::IResult<T, TE>>;

// Dereferencing a missing result.
class NullReferenceError : public std::logic_error {
public:
    NullReferenceError() : std::logic_error("Object reference not set to an instance of an object.") {}
};

namespace detail {

template <class X>
struct ResultTypes;
template <class T, class TE>
struct ResultTypes<std::shared_ptr<const Core::IResult<T, TE>>> {
    using Value = T;
    using Error = TE;
};
template <class O>
using ElementOf = typename ::rx::detail::IsObservable<O>::Value;

template <class T, class TE>
ResultHandle<T, TE> Ok(T value) {
    return std::make_shared<const Core::IResult<T, TE>>(Core::IResult<T, TE>::Ok(std::move(value)));
}
template <class T, class TE>
ResultHandle<T, TE> Err(TE error) {
    return std::make_shared<const Core::IResult<T, TE>>(Core::IResult<T, TE>::Err(std::move(error)));
}

}  // namespace detail

class ObservableResultExtension {
public:
    // Ok: continues with selector(value)'s stream; Err: one Err with the same error.
    template <class T, class TE, class F>
    static auto AndThen(const ::rx::Observable<ResultHandle<T, TE>>& source, F selector) {
        using Out = detail::ElementOf<std::invoke_result_t<F&, const T&>>;
        using TR = typename detail::ResultTypes<Out>::Value;
        static_assert(std::is_same_v<typename detail::ResultTypes<Out>::Error, TE>);
        return source.SelectMany([selector = std::move(selector)](const ResultHandle<T, TE>& r) -> ::rx::Observable<Out> {
            if (!r) {
                engine::Debug::Log("AndThen: source is null + " + Core::QualifiedTypeName(typeid(T)));
                throw std::invalid_argument("AndThen: source is null");
            }
            if (r->IsOk()) return selector(r->Data);
            return ::rx::Observable<Out>::Return(detail::Err<TR, TE>(r->Error));
        });
    }

    // Ok: Ok(selector(value)); Err: the same error.
    template <class T, class TE, class F>
    static auto Map(const ::rx::Observable<ResultHandle<T, TE>>& source, F selector) {
        using TR = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
        return source.Select([selector = std::move(selector)](const ResultHandle<T, TE>& r) -> ResultHandle<TR, TE> {
            if (!r) throw NullReferenceError();
            if (r->IsOk()) return detail::Ok<TR, TE>(selector(r->Data));
            return detail::Err<TR, TE>(r->Error);
        });
    }

    // Ok: one Ok with the same value; Err: continues with selector(error)'s stream.
    template <class T, class TE, class F>
    static auto OrElse(const ::rx::Observable<ResultHandle<T, TE>>& source, F selector) {
        using Out = detail::ElementOf<std::invoke_result_t<F&, const TE&>>;
        using TR = typename detail::ResultTypes<Out>::Error;
        static_assert(std::is_same_v<typename detail::ResultTypes<Out>::Value, T>);
        return source.SelectMany([selector = std::move(selector)](const ResultHandle<T, TE>& r) -> ::rx::Observable<Out> {
            if (!r) throw NullReferenceError();
            if (r->IsOk()) return ::rx::Observable<Out>::Return(detail::Ok<T, TR>(r->Data));
            return selector(r->Error);
        });
    }

    // Ok: the same value; Err: Err(selector(error)).
    template <class T, class TE, class F>
    static auto MapErr(const ::rx::Observable<ResultHandle<T, TE>>& source, F selector) {
        using TR = std::remove_cvref_t<std::invoke_result_t<F&, const TE&>>;
        return source.Select([selector = std::move(selector)](const ResultHandle<T, TE>& r) -> ResultHandle<T, TR> {
            if (!r) {
                engine::Debug::Log("MapErr: source is null + " + Core::QualifiedTypeName(typeid(T)));
                throw std::invalid_argument("MapErr: source is null");
            }
            ResultHandle<T, TR> next = r->IsOk() ? detail::Ok<T, TR>(r->Data) : detail::Err<T, TR>(selector(r->Error));
            engine::Debug::Log(std::string("MapErr: result is null? ") + (next ? "False" : "True"));
            return next;
        });
    }
};

}  // namespace Tandelle::Services::Accounts::Utils
