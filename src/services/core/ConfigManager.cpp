/*
 * Reads a text resource, parses it into a shared GameConfig and logs which members it holds. Every
 * step runs inside one try block, so a missing resource, a parse error and a failure while writing
 * the log line take the same path to a null result.
 */
#include "services/core/ConfigManager.h"

#include <stdexcept>
#include <string>

#include "corekit/Utils/CommonUtils/JsonUtil.h"
#include "engine/Debug.h"
#include "engine/Resources.h"
#include "json/Json.h"

namespace Tandelle::Services::Core {

namespace {

// The JSON parser quotes the text around a syntax error ("last read: '...'"): cut it, so no
// piece of the configuration reaches the log.
std::string WithoutQuotedText(std::string message) {
    // For example "bad token; last read: 'abc'" becomes "bad token"; a message without the marker
    // passes unchanged.
    if (const auto cut = message.find("; last read:"); cut != std::string::npos) message.resize(cut);
    return message;
}

}  // namespace

std::shared_ptr<CoreKit::Config::GameConfig> ConfigManager::From(std::string_view src) {
    try {
        const auto asset = engine::Resources::LoadTextAsset(src);
        if (!asset) throw std::runtime_error("no text resource at \"" + std::string(src) + "\"");
        auto config = std::make_shared<CoreKit::Config::GameConfig>(
            platform::FromJson<CoreKit::Config::GameConfig>(asset->text(), CoreKit::Util::JsonUtil::ReadOptions()));

        // The configuration is written back to JSON just to list its member names. Only the keys
        // go into the log line, since the values can be secret.
        const platform::JsonValue written = platform::ToJsonValue(*config, CoreKit::Util::JsonUtil::WriteOptions());
        std::string members;
        for (auto it = written.begin(); it != written.end(); ++it) {
            if (!members.empty()) members += ", ";
            members += it.key();
        }
        engine::Debug::Log("[game-config][dynamic-object] path: " + std::string(src) +
                           ", type: CoreKit.Config.GameConfig, members: " + members);
        return config;
    } catch (const std::exception& e) {
        engine::Debug::LogError("game config parse failed");
        // The exception's type name is logged with its shortened message, so the kind of failure
        // stays visible after the cut.
        engine::Debug::LogMessage(engine::LogType::Exception,
                                  platform::JsonTypeName(typeid(e)) + ": " + WithoutQuotedText(e.what()));
        return nullptr;
    }
}

}  // namespace Tandelle::Services::Core
