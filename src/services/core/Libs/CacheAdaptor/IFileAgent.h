#pragma once

// Files. Object files hold indented JSON.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/JsonError.h"
#include "services/core/Libs/JsonHelper.h"

namespace Tandelle::Services::Core::Libs {

class IFileAgent {
public:
    virtual ~IFileAgent() = default;
    virtual std::string InternalPersistentPath() = 0;
    virtual void WriteFile(std::string_view path, std::string_view contents) = 0;
    virtual std::string ReadFile(std::string_view path) = 0;
    virtual void WriteByte(std::string_view path, const std::vector<std::uint8_t>& contents) = 0;
    virtual std::vector<std::uint8_t> ReadByte(std::string_view path) = 0;
    virtual bool Exists(std::string_view path) = 0;
    virtual void DeleteFile(std::string_view path) = 0;

    template <class T>
    void WriteObject(const T& obj, std::string_view path) {
        WriteFile(path, JsonHelper::Instance().ToJson(obj, true));
    }

    // T's empty value for an empty file. Text that is no JSON of T throws platform::JsonError
    // naming the path.
    template <class T>
    T ReadObject(std::string_view path) {
        const std::string text = ReadFile(path);
        if (text.empty()) return T{};
        try {
            return JsonHelper::Instance().ParseJson<T>(text);
        } catch (const platform::JsonError& e) {
            throw platform::JsonError("The file \"" + std::string(path) + "\" cannot be read: " + e.what());
        }
    }
};

}  // namespace Tandelle::Services::Core::Libs
