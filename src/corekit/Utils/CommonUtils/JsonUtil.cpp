/*
 * Turns records into JSON and back when their type is known only at run time, and supplies the
 * options, decryption step and logging that the header's templates share. A Type leads to a view
 * through OwnView, and that view creates, reads or writes the object behind a void pointer. File
 * loads run from FileUtil through optional decryption in ReadCrypt to ReadObject. The plain loader
 * lets file and parse errors out, while the encrypted one logs them and returns null.
 */
#include "corekit/Utils/CommonUtils/JsonUtil.h"

#include <filesystem>

#include "engine/Debug.h"

namespace CoreKit::Util {

namespace {

// Null means the type has no JSON description or no view under its own id, and callers treat both
// as not serialisable.
const platform::JsonRecordType::View* OwnView(const Type& type) {
    const platform::JsonRecordType* json = type.JsonType();
    return json ? json->As(type.Id()) : nullptr;
}

bool IsMissingFile(const std::exception& error) {
    const auto* fsError = dynamic_cast<const std::filesystem::filesystem_error*>(&error);
    // The second code covers a path that runs through something that is a file, not a folder.
    return fsError && (fsError->code() == std::errc::no_such_file_or_directory || fsError->code() == std::errc::not_a_directory);
}

}  // namespace

platform::JsonReadOptions JsonUtil::ReadOptions() {
    return platform::JsonReadOptions{.ignoreCase = true, .types = &TypeRegistry::Instance()};
}

platform::JsonWriteOptions JsonUtil::WriteOptions() {
    return platform::JsonWriteOptions{.indent = 2, .types = &TypeRegistry::Instance()};
}

// `data` is read through the view without a check of its real type, so a mismatched `type` would
// misread memory.
std::string JsonUtil::ToJson(const void* data, const Type& type, bool isPretty) {
    (void)isPretty;
    if (!data) throw std::invalid_argument("JsonUtil.ToJson: data is null");
    const auto* view = OwnView(type);
    if (!view) {
        LogNotSerializable(type.FullName());
        return {};
    }
    platform::JsonWriteContext context(WriteOptions());
    platform::JsonValue out;
    view->write(data, out, context);
    return platform::DumpJson(out, 2);
}

namespace {

// The view fills a fresh object. If reading throws, the shared pointer releases the half-filled
// object and the caller gets only the exception.
std::shared_ptr<void> ReadInto(const platform::JsonRecordType::View& view, const platform::JsonValue& document) {
    platform::JsonReadContext context(JsonUtil::ReadOptions());
    std::shared_ptr<void> object = view.create();
    view.read(object.get(), document, context);
    return object;
}

void LogNotSerializableType() { engine::Debug::LogError("Serialized Type should be serializable"); }

}  // namespace

// The type is checked before parsing, so an unserialisable type gives null even for malformed
// text. A null document gets no special handling here, unlike in ReadObject.
std::shared_ptr<void> JsonUtil::ParseJson(std::string_view json, const Type& type) {
    const auto* view = OwnView(type);
    if (!view) {
        LogNotSerializableType();
        return nullptr;
    }
    return ReadInto(*view, platform::ParseJsonDocument(json));
}

std::shared_ptr<void> JsonUtil::ReadObject(std::string_view json, const Type& type, std::string_view filePath) {
    const auto* view = OwnView(type);
    if (!view) {
        LogNotSerializableType();
        return nullptr;
    }
    const platform::JsonValue document = platform::ParseJsonDocument(json);
    if (document.is_null()) {
        LogNull(filePath);
        return nullptr;
    }
    return ReadInto(*view, document);
}

std::shared_ptr<void> JsonUtil::LoadJson(std::string_view filePath, const Type& type) {
    const std::string text = FileUtil::ReadFile(filePath);
    if (text.empty()) {
        LogEmpty(filePath);
        return nullptr;
    }
    return ReadObject(text, type, filePath);
}

std::shared_ptr<void> JsonUtil::LoadJsonWithCrypt(std::string_view filePath, const Type& type, std::string_view secret) {
    // Passing false means that a missing file is logged here, whereas the template version stays
    // quiet about it.
    const std::optional<std::string> plain = ReadCrypt(filePath, secret, false);
    if (!plain) return nullptr;
    // ReadCrypt handles its own exceptions, so this block is for errors in parsing or filling the
    // record.
    try {
        return ReadObject(*plain, type, filePath);
    } catch (const std::exception& e) {
        LogFailure(e);
        return nullptr;
    }
}

std::optional<std::string> JsonUtil::ReadCrypt(std::string_view filePath, std::string_view secret, bool quietWhenMissing) {
    try {
        const std::string text = FileUtil::ReadFile(filePath);
        if (text.empty()) {
            LogEmpty(filePath);
            return std::nullopt;
        }
        std::string plain = EncryptHandler::Decrypt(text, secret);
        if (plain.empty()) {
            LogEmpty(filePath);
            return std::nullopt;
        }
        return plain;
    } catch (const std::exception& e) {
        // Quiet mode covers a missing file and nothing else: a failed decryption is still logged.
        if (!(quietWhenMissing && IsMissingFile(e))) LogFailure(e);
        return std::nullopt;
    }
}

void JsonUtil::LogEmpty(std::string_view filePath) {
    engine::Debug::LogError("File content is empty:" + std::string(filePath));
}

// The error itself, at error level, as the loaders' callers expect to see it.
void JsonUtil::LogNull(std::string_view filePath) {
    engine::Debug::LogError("File content is null:" + std::string(filePath));
}

void JsonUtil::LogFailure(const std::exception& error) {
    // typeid on the reference yields the thrown object's own type, so the log names that and not
    // std::exception.
    engine::Debug::LogError(platform::JsonTypeName(typeid(error)) + ": " + error.what());
}

void JsonUtil::LogNotSerializable(const std::string& typeName) {
    engine::Debug::LogError("Serialized Type should be serializable: " + typeName);
}

}  // namespace CoreKit::Util
