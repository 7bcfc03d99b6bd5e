#pragma once

// Stored key-value settings. Object values are stored as indented JSON text under their key.

#include <string>
#include <string_view>

#include "json/JsonError.h"
#include "services/core/Libs/JsonHelper.h"

namespace Tandelle::Services::Core::Libs {

class IDataAgent {
public:
    virtual ~IDataAgent() = default;
    virtual bool HasKey(std::string_view key) = 0;
    virtual void SetInt(std::string_view key, int value) = 0;
    virtual int GetInt(std::string_view key, int default_value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual std::string GetString(std::string_view key, std::string_view default_value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual float GetFloat(std::string_view key, float default_value) = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void Save() = 0;
    virtual void DeleteData() = 0;

    // T's empty value when nothing (or the empty text) is stored. Text that is no JSON of T throws
    // platform::JsonError naming the key.
    template <class T>
    T GetObject(std::string_view key) {
        const std::string text = GetString(key, "");
        if (text.empty()) return T{};
        try {
            return JsonHelper::Instance().ParseJson<T>(text);
        } catch (const platform::JsonError& e) {
            throw platform::JsonError("The stored value of \"" + std::string(key) + "\" cannot be read: " + e.what());
        }
    }

    template <class T>
    void SetObject(std::string_view key, const T& t) {
        SetString(key, JsonHelper::Instance().ToJson(t, true));
    }
};

}  // namespace Tandelle::Services::Core::Libs
