#pragma once

// The process-wide JSON facade. Without an implementation every operation logs its error and gives
// the empty value; the service front injects a DefaultJson at its construction. Reading the JSON
// literal null gives T's empty value (T{}: no object for an optional or a pointer). Failures of the
// implementation (malformed text, a value that does not fit T) reach the caller as JsonError.

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "json/Json.h"
#include "services/core/Libs/IJson.h"
#include "services/core/Libs/InitContracts.h"
#include "services/core/Libs/Singleton.h"

namespace Tandelle::Services::Core::Libs {

class JsonHelper : public Singleton<JsonHelper>, public IJson, public IInject<std::shared_ptr<IJson>> {
public:
    void Inject(std::shared_ptr<IJson> t) override { json.store(std::move(t)); }

    std::string ToJson(const platform::JsonValue& data, bool isPretty) override;
    platform::JsonValue ParseJson(std::string_view json) override;
    void SaveJson(const platform::JsonValue& obj, std::string_view filePath, bool isPretty) override;
    platform::JsonValue LoadJson(std::string_view filePath) override;

    template <class T>
    std::string ToJson(const T& data, bool isPretty) {
        return ToJson(platform::ToJsonValue(data), isPretty);
    }
    template <class T>
    T ParseJson(std::string_view text) {
        return FromDocument<T>(ParseJson(text));
    }
    template <class T>
    void SaveJson(const T& obj, std::string_view filePath, bool isPretty) {
        SaveJson(platform::ToJsonValue(obj), filePath, isPretty);
    }
    template <class T>
    T LoadJson(std::string_view filePath) {
        return FromDocument<T>(LoadJson(filePath));
    }

    template <class T>
    static T FromDocument(const platform::JsonValue& document) {
        if (document.is_null()) return T{};
        return platform::FromJsonValue<T>(document);
    }

protected:
    JsonHelper() = default;
    friend class Singleton<JsonHelper>;

private:
    std::atomic<std::shared_ptr<IJson>> json;
};

}  // namespace Tandelle::Services::Core::Libs
