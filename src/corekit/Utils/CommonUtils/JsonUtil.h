#pragma once

// Records to and from JSON text and files, plain or DES-encrypted. The kit always writes
// indented JSON (2 spaces), whatever isPretty says, and reads with member names matched ignoring
// case and "$type" members resolved among the system's registered record types only.
// This header pulls in the JSON library: include it from .cpp files.

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "corekit/Sdk/Util/Type.h"
#include "corekit/Utils/CommonUtils/EncryptHandler.h"
#include "corekit/Utils/CommonUtils/FileUtil.h"
#include "json/Json.h"

namespace CoreKit::Util {

class JsonUtil {
public:
    static platform::JsonReadOptions ReadOptions();
    static platform::JsonWriteOptions WriteOptions();

    template <class T>
    static std::string ToJson(const T& data, bool isPretty = true) {
        (void)isPretty;  // always indented
        return platform::ToJson(data, WriteOptions());
    }
    // Written as its dynamic type, which must be registered: otherwise "Serialized Type should be
    // serializable: <type>" is logged and the text is empty. Throws std::invalid_argument for null.
    template <class T>
    static std::string ToJson(const std::shared_ptr<T>& data, bool isPretty = true) {
        (void)isPretty;
        if (!data) throw std::invalid_argument("JsonUtil.ToJson: data is null");
        const T& object = *data;
        if (typeid(object) != typeid(T) && !TypeRegistry::Instance().FindJsonType(std::type_index(typeid(object)))) {
            LogNotSerializable(platform::JsonTypeName(typeid(object)));
            return {};
        }
        return platform::ToJson(data, WriteOptions());
    }
    // `data` points to an object of exactly `type`.
    static std::string ToJson(const void* data, const Type& type, bool isPretty);

    // Throws platform::JsonError when the text does not parse or does not fit T.
    template <class T>
    static T ParseJson(std::string_view json) {
        return platform::FromJson<T>(json, ReadOptions());
    }
    // A new instance of `type`; null (after logging) when the type is not serialisable.
    static std::shared_ptr<void> ParseJson(std::string_view json, const Type& type);

    template <class T>
    static void SaveJson(const T& obj, std::string_view filePath, bool isPretty = true) {
        FileUtil::WriteFile(filePath, ToJson(obj, isPretty));
    }
    // No record, after logging "File content is empty:<path>", for an empty file, and after
    // "File content is null:<path>" for a document that is only null; file-system and JSON errors
    // reach the caller.
    template <class T>
    static std::optional<T> LoadJson(std::string_view filePath) {
        const std::string text = FileUtil::ReadFile(filePath);
        if (text.empty()) {
            LogEmpty(filePath);
            return std::nullopt;
        }
        return ReadRecord<T>(text, filePath);
    }
    static std::shared_ptr<void> LoadJson(std::string_view filePath, const Type& type);

    template <class T>
    static void SaveJsonWithCrypt(const T& obj, std::string_view filePath, std::string_view secret) {
        FileUtil::WriteFile(filePath, EncryptHandler::Encrypt(ToJson(obj), secret));
    }
    // No record on any failure (a null document included): silently when the file or a folder
    // on its path is missing, after logging the error otherwise.
    template <class T>
    static std::optional<T> LoadJsonWithCrypt(std::string_view filePath, std::string_view secret) {
        const std::optional<std::string> plain = ReadCrypt(filePath, secret, true);
        if (!plain) return std::nullopt;
        try {
            return ReadRecord<T>(*plain, filePath);
        } catch (const std::exception& e) {
            LogFailure(e);
            return std::nullopt;
        }
    }
    // Null on any failure, after logging it.
    static std::shared_ptr<void> LoadJsonWithCrypt(std::string_view filePath, const Type& type, std::string_view secret);

private:
    // A file holding only null is no record: a loader's caller then tries again, as for a file
    // it could not read, instead of holding a blank one.
    template <class T>
    static std::optional<T> ReadRecord(std::string_view json, std::string_view filePath) {
        const platform::JsonValue document = platform::ParseJsonDocument(json);
        if (document.is_null()) {
            LogNull(filePath);
            return std::nullopt;
        }
        return platform::FromJsonValue<T>(document, ReadOptions());
    }
    // Null for a null document (logged) or a type that is not serialisable.
    static std::shared_ptr<void> ReadObject(std::string_view json, const Type& type, std::string_view filePath);
    // The decrypted text, or nullopt after logging (or quietly, for a missing file when asked).
    static std::optional<std::string> ReadCrypt(std::string_view filePath, std::string_view secret, bool quietWhenMissing);
    static void LogEmpty(std::string_view filePath);
    static void LogNull(std::string_view filePath);
    static void LogFailure(const std::exception& error);
    static void LogNotSerializable(const std::string& typeName);
};

}  // namespace CoreKit::Util
