#pragma once

// The data and file agent the service front installs: stored settings in the platform's
// key-value store (platform::PrefsStore::Default()), files on the file system. Text writes under
// the packaged-assets folder and byte writes outside the persistent-data folder are refused (the
// refusal is only logged). Paths are compared by whole components after normalisation.

#include "services/core/Libs/CacheAdaptor/IDataAgent.h"
#include "services/core/Libs/CacheAdaptor/IFileAgent.h"

namespace Tandelle::Services::Core::Libs {

class ConcreteDataFileAgent : public IDataAgent, public IFileAgent {
public:
    bool HasKey(std::string_view key) override;
    void SetInt(std::string_view key, int value) override;
    int GetInt(std::string_view key, int default_value) override;
    void SetString(std::string_view key, std::string_view value) override;
    std::string GetString(std::string_view key, std::string_view default_value) override;
    void SetFloat(std::string_view key, float value) override;
    float GetFloat(std::string_view key, float default_value) override;
    void DeleteKey(std::string_view key) override;
    void Save() override;
    void DeleteData() override;

    // The app's internal files folder as the Java side reports it; the persistent-data folder
    // (after an error log) when that fails.
    std::string InternalPersistentPath() override;
    void WriteFile(std::string_view path, std::string_view contents) override;
    // Packaged assets come through the platform's loader ("" when the asset is missing); other
    // missing files throw std::filesystem::filesystem_error.
    std::string ReadFile(std::string_view path) override;
    void WriteByte(std::string_view path, const std::vector<std::uint8_t>& contents) override;
    std::vector<std::uint8_t> ReadByte(std::string_view path) override;
    bool Exists(std::string_view path) override;
    void DeleteFile(std::string_view path) override;
};

}  // namespace Tandelle::Services::Core::Libs
