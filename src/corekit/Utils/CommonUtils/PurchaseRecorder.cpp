/*
 * Keeps purchase lines in memory and mirrors them to an encrypted file. Every access goes through
 * Load, which reads the file once and then returns the same vector. Recording appends to that
 * vector and rewrites the whole file, and the viewer receives the decrypted lines. Nothing here
 * locks, so calls must not overlap.
 */
#include "corekit/Utils/CommonUtils/PurchaseRecorder.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "android/CurrentActivity.h"
#include "android/JavaObject.h"
#include "corekit/Sdk/Config/CoreKitSettings.h"
#include "corekit/Utils/CommonUtils/EncryptHandler.h"
#include "corekit/Utils/CommonUtils/FileUtil.h"
#include "corekit/Utils/CommonUtils/JsonUtil.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "files/StoredFile.h"
#include "text/DateTimeOffset.h"

namespace CoreKit::Util {

namespace {

// An empty optional means not loaded yet, unlike a loaded list with no lines. The object is never
// freed, so the pointer held by the reset hook stays valid; a reset makes the next Load read the
// file again.
std::optional<std::vector<std::string>>& Loaded() {
    static auto* records = [] {
        auto* made = new std::optional<std::vector<std::string>>();
        engine::Engine::AddResetHook("corekit.purchaserecorder", [made] { made->reset(); });
        return made;
    }();
    return *records;
}

std::string KeyText() { return Config::CoreKitSettings::Current().purchaseRecordKeyText; }

std::string LocalNowText() {
    const auto now = platform::DateTimeOffset::UtcNow();
    const auto local = now.ToOffset(platform::DateTimeOffset::LocalOffsetAt(now.ToUnixTimeSeconds()));
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.Year(), local.Month(), local.Day(),
                  local.Hour(), local.Minute(), local.Second());
    return text;
}

// Load must decrypt with the same key text, or the saved list counts as unreadable. The log
// receives the encrypted text, not the lines.
void Save(const std::vector<std::string>& records) {
    const std::string content = EncryptHandler::Encrypt(JsonUtil::ToJson(records), KeyText());
    engine::Debug::Log("SaveContent:" + content);
    platform::ReplaceFile(PurchaseRecorder::FilePath(), content);
}

std::vector<std::string>& Load() {
    auto& loaded = Loaded();
    if (loaded) return *loaded;
    const std::string path = PurchaseRecorder::FilePath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return loaded.emplace();
    const std::string text = FileUtil::ReadFile(path);
    // An empty file holds no purchases.
    if (text.empty()) return loaded.emplace();
    engine::Debug::Log("AfterSave:" + text);
    // No value means that decrypting or parsing failed. The file is then moved away before an
    // empty list is returned, because the next Save replaces whatever is at this path.
    if (auto records = JsonUtil::LoadJsonWithCrypt<std::vector<std::string>>(path, KeyText())) return loaded.emplace(std::move(*records));
    // Unreadable: kept aside for a look, and the list starts afresh rather than overwriting it.
    try {
        const auto aside = platform::MoveAside(path, "unreadable");
        engine::Debug::LogError("purchase records unreadable, moved to " + aside.string());
    } catch (const std::exception& e) {
        // A failed move is only logged, and the caller still gets an empty list.
        engine::Debug::LogError(std::string("purchase records unreadable and not moved: ") + e.what());
    }
    return loaded.emplace();
}

}  // namespace

std::string PurchaseRecorder::FilePath() { return engine::Application::persistentDataPath() + "/" + kFileName; }

void PurchaseRecorder::RecordPurchase(const std::string& name, const std::string& /*orderId*/) {
    // Loading first keeps the earlier lines, since Save writes the full list. The new line is in
    // memory before the write, so it stays there even if saving throws.
    auto& records = Load();
    records.push_back(name + ";" + LocalNowText());
    Save(records);
}

void PurchaseRecorder::ShowRecords() {
    const auto& records = Load();
    const auto viewer = android::JavaClass::Get("com.tandellesdk.purchaserecorder.PurchaseManager");
    const auto player = android::JavaClass::Get(android::kPlayerClassName);
    const auto activity = player.GetStatic<android::JavaObject>(android::kCurrentActivityField);
    viewer.CallStatic<void>("showInfos", activity, records);
}

// The reference is to the live list: later recordings show through it, and an engine reset
// destroys the vector behind it.
const std::vector<std::string>& PurchaseRecorder::Records() { return Load(); }

}  // namespace CoreKit::Util
