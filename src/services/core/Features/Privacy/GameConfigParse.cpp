/*
 * Finds, decrypts and caches the distribution configuration, and reads the privacy switch from it.
 * A request goes from the cache to the loader, which tries two packaged paths, decrypts the first
 * text found and parses it. One mutex guards the cached document, which callers receive as a
 * shared pointer to const.
 */
#include "services/core/Features/Privacy/GameConfigParse.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "corekit/Sdk/Config/CoreKitSettings.h"
#include "corekit/Utils/CommonUtils/EncryptHandler.h"
#include "corekit/Utils/CommonUtils/FileUtil.h"
#include "corekit/Utils/CommonUtils/XorCrypt.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "services/core/Features/Privacy/PrivacyJson.h"

namespace Tandelle::Privacy {
namespace {

// The configuration is a few kilobytes; anything far larger is not it.
constexpr std::size_t kMaxConfigBytes = 4 * 1024 * 1024;

struct Loaded {
    std::mutex mutex;
    std::shared_ptr<const Json> config;
};

// Allocated once and never deleted, so the mutex and the document stay usable even while other
// statics are destroyed at exit.
Loaded& State() {
    static Loaded* loaded = new Loaded();
    return *loaded;
}

std::string ReadConfigText(const std::string& path) {
    const std::string folder = engine::Application::streamingAssetsPath();
    if (CoreKit::Util::FileUtil::IsInFolder(path, folder)) {
        // The engine reads packaged files by their path inside the folder:
        // "<folder>/distroConfig.bytes" becomes "distroConfig.bytes".
        const std::string relative = std::filesystem::path(path).lexically_relative(folder).generic_string();
        auto text = engine::Application::ReadStreamingAsset(relative);
        if (!text) {
            engine::Debug::LogError("读取配置失败 path:" + path + " error:file not found");
            return {};
        }
        // A file of exactly 4 * 1024 * 1024 = 4194304 bytes still passes; one byte more is refused
        // and counts as unread.
        if (text->size() > kMaxConfigBytes) {
            engine::Debug::LogError("读取配置失败 path:" + path + " error:file too large");
            return {};
        }
        return std::move(*text);
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // The size is checked before reading, so an oversized file is never pulled into memory. The
    // empty text makes the loader go on to its next path.
    if (ec || size > kMaxConfigBytes) return {};
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::shared_ptr<const Json> Load() {
    std::string chosen;
    for (const std::string& path : {GameConfigParse::GameConfigPath(), GameConfigParse::GameConfigPathOld()}) {
        chosen = ReadConfigText(path);
        // The first path with any text wins. If that text then fails to decrypt, the exception
        // leaves Load and the older file is not tried.
        if (!chosen.empty()) break;
    }
    if (chosen.empty()) {
        engine::Debug::LogWarning("在V2和V1的配置路径下都未读取到配置,请确认项目组是否接入corekit");
        return nullptr;
    }
    const std::string clear =
        CoreKit::Util::EncryptHandler::Decrypt(chosen, CoreKit::Config::CoreKitSettings::Current().ConfigKeyText());
    auto parsed = ParseDocumentObject(clear);
    // Text that does not parse as a JSON object is reported as a failed decryption.
    if (!parsed) throw CoreKit::Util::DecryptFailedException();
    return std::make_shared<const Json>(std::move(*parsed));
}

}  // namespace

std::string GameConfigParse::GameConfigPath() { return engine::Application::streamingAssetsPath() + "/distroConfig.bytes"; }
std::string GameConfigParse::GameConfigPathOld() { return engine::Application::streamingAssetsPath() + "/abo.bytes"; }

std::shared_ptr<const platform::JsonValue> GameConfigParse::gameConfigJObject() {
    Loaded& state = State();
    std::lock_guard lock(state.mutex);
    // Loading happens under the lock, so simultaneous first callers cause one read and the others
    // wait for it. An empty object counts as not loaded and is read again on the next call, as is
    // a null; if Load throws, the cache is left as it was.
    if (!state.config || state.config->empty()) state.config = Load();
    return state.config;
}

bool GameConfigParse::GetPrivacySwitch() {
    const auto config = gameConfigJObject();
    if (!config) {
        engine::Debug::Log("V2和V1的配置不存在");
        return false;
    }
    const Json* node = config.get();
    // Goes down one level per name, and the local shared pointer keeps the nodes alive meanwhile.
    // With {"distro":{}} the second step finds no "additionalRules" and the answer is false.
    for (const char* name : {"distro", "additionalRules", "showPrivacyPolicy"}) {
        if (!node->is_object()) return false;
        const auto it = node->find(name);
        if (it == node->end() || it->is_null()) return false;
        node = &*it;
    }
    if (const auto value = ReadBool(*node)) return *value;
    throw std::runtime_error("showPrivacyPolicy不是布尔值");
}

std::string GameConfigParse::DecryptXor(std::string_view cypherText, std::string_view password) {
    return CoreKit::Util::XorCrypt::Decrypt(cypherText, password);
}

void GameConfigParse::ResetForTests() {
    Loaded& state = State();
    std::lock_guard lock(state.mutex);
    state.config.reset();
}

}  // namespace Tandelle::Privacy
