#pragma once

// The process-wide facade of stored settings and files; forwards to the agents given to Init.
// Using it before Init throws std::logic_error (the service front always initialises it first).

#include <atomic>
#include <memory>

#include "services/core/Libs/CacheAdaptor/IDataAgent.h"
#include "services/core/Libs/CacheAdaptor/IFileAgent.h"
#include "services/core/Libs/InitContracts.h"
#include "services/core/Libs/Singleton.h"

namespace Tandelle::Services::Core::Libs {

class DataHelper : public Singleton<DataHelper>,
                   public IInitEx<std::shared_ptr<IDataAgent>, std::shared_ptr<IFileAgent>>,
                   public IDataAgent,
                   public IFileAgent {
public:
    bool IsInit() const override { return isInit_; }
    void SetIsInit(bool value) override { isInit_ = value; }
    // A second Init without force logs an error and keeps the first agents.
    void Init(std::shared_ptr<IDataAgent> t, std::shared_ptr<IFileAgent> u, bool force) override;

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

    std::string InternalPersistentPath() override;
    void WriteFile(std::string_view path, std::string_view contents) override;
    std::string ReadFile(std::string_view path) override;
    void WriteByte(std::string_view path, const std::vector<std::uint8_t>& contents) override;
    std::vector<std::uint8_t> ReadByte(std::string_view path) override;
    bool Exists(std::string_view path) override;
    void DeleteFile(std::string_view path) override;

protected:
    DataHelper() = default;
    friend class Singleton<DataHelper>;

private:
    std::shared_ptr<IDataAgent> Data() const;
    std::shared_ptr<IFileAgent> Files() const;

    std::atomic<std::shared_ptr<IDataAgent>> dataAgent;
    std::atomic<std::shared_ptr<IFileAgent>> fileAgent;
    std::atomic<bool> isInit_{false};
};

}  // namespace Tandelle::Services::Core::Libs
