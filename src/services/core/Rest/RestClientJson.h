#pragma once

// The typed side of RestClient: writing request records and reading reply records through their
// member tables. Include it in the .cpp of a client only (it brings in the JSON library).

#include <exception>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "json/Json.h"
#include "json/JsonError.h"
#include "services/core/Rest/RestClient.h"
#include "services/types/TypeName.h"

namespace Tandelle::Services::Core::Rest {

// The name of a reply type in failure messages: records by their dotted qualified name, lists as
// "<element>[]", texts as "string".
template <class T>
struct RestTypeName {
    static std::string Get() { return QualifiedTypeName(typeid(T)); }
};
template <class E, class A>
struct RestTypeName<std::vector<E, A>> {
    static std::string Get() { return RestTypeName<E>::Get() + "[]"; }
};
template <>
struct RestTypeName<std::string> {
    static std::string Get() { return "string"; }
};

namespace rest_detail {

template <class T>
class TypedReader final : public RestReplyReader {
public:
    void Read(const platform::JsonValue& document, const RestSerializerSettings& settings) override {
        T value{};
        platform::FromJsonValue(document, value, settings.Read);
        Value.emplace(std::move(value));
    }
    std::string TypeName() const override { return RestTypeName<T>::Get(); }

    std::optional<T> Value;
};

// Starts the core with a reader for Reply (none when untyped) and hands the read value on.
template <class Reply, class Start>
platform::Task<Reply> Run(Start start) {
    if constexpr (std::is_void_v<Reply>) {
        return start(nullptr);
    } else {
        auto reader = std::make_shared<TypedReader<Reply>>();
        // The core fails the task unless the reader holds a value.
        return start(reader).Then([reader](platform::Task<void> done) {
            done.Result();
            return std::move(*reader->Value);
        });
    }
}

}  // namespace rest_detail

template <class Reply, class Body>
platform::Task<Reply> RestClient::SendAsync(const RestOperation& operation, const Body& body, std::stop_token stop) {
    std::string json;
    try {
        const auto& write = JsonSerializerSettings().Write;
        // Text that is not UTF-8 fails here, before anything is sent, rather than going out altered.
        json = platform::ToJsonValue(body, write).dump(write.indent, ' ', false, platform::JsonValue::error_handler_t::strict);
    } catch (const platform::JsonValue::type_error& e) {
        return platform::Task<Reply>::FromException(
            std::make_exception_ptr(platform::JsonError(std::string("The request cannot be written: ") + e.what())));
    } catch (...) {
        return platform::Task<Reply>::FromException(std::current_exception());
    }
    return rest_detail::Run<Reply>([&](std::shared_ptr<RestReplyReader> reader) {
        return SendCoreAsync(operation, std::move(json), std::move(reader), std::move(stop));
    });
}

template <class Reply>
platform::Task<Reply> RestClient::SendAsync(const RestOperation& operation, std::stop_token stop) {
    return rest_detail::Run<Reply>([&](std::shared_ptr<RestReplyReader> reader) {
        return SendCoreAsync(operation, std::nullopt, std::move(reader), std::move(stop));
    });
}

template <class T>
platform::Task<ObjectResponseResult<T>> RestClient::ReadObjectResponseAsync(
    std::shared_ptr<platform::HttpResponseMessage> response, const ApiHeaders& headers, std::stop_token) {
    auto reader = std::make_shared<rest_detail::TypedReader<T>>();
    return ReadReplyAsync(std::move(response), headers, reader, Settings(), shared_->http->MaxResponseContentBufferSize())
        .Then([reader](platform::Task<bool> done) {
        done.Result();
        return ObjectResponseResult<T>{std::move(reader->Value), std::string()};
    });
}

}  // namespace Tandelle::Services::Core::Rest
