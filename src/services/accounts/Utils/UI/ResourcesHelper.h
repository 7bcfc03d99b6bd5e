#pragma once

// Packaged resources by path through a replaceable loader (bootstrap installs ConcreteResources).

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/TextAsset.h"
#include "services/core/Libs/InitContracts.h"
#include "services/core/Libs/Singleton.h"

namespace Tandelle::Services::Accounts::Utils {

class IResources {
public:
    virtual ~IResources() = default;
    // Untyped: the object template at the path, or the text asset; null when there is none.
    virtual engine::Ref<engine::GameObject> LoadObject(std::string_view path) = 0;
    virtual std::shared_ptr<const engine::TextAsset> LoadText(std::string_view path) = 0;

    // The resource at the path when it is a T (an object template, a component on a template's
    // root, or a text asset), else nothing.
    template <class T>
    auto Load(std::string_view path) {
        if constexpr (std::is_same_v<T, engine::TextAsset>) {
            return LoadText(path);
        } else if constexpr (std::is_same_v<T, engine::GameObject>) {
            return LoadObject(path);
        } else {
            const auto root = LoadObject(path);
            return root ? root->template GetComponent<T>() : engine::Ref<T>();
        }
    }
};

class ConcreteResources : public IResources {
public:
    engine::Ref<engine::GameObject> LoadObject(std::string_view path) override { return engine::Resources::Load(path); }
    std::shared_ptr<const engine::TextAsset> LoadText(std::string_view path) override {
        return engine::Resources::LoadTextAsset(path);
    }
};

class ResourcesHelper : public Core::Libs::Singleton<ResourcesHelper>,
                        public Core::Libs::IInject<std::shared_ptr<IResources>> {
public:
    void Inject(std::shared_ptr<IResources> resources) override {
        std::lock_guard lock(mutex_);
        _resources = std::move(resources);
    }
    // Loading before a loader was installed is a start-up order fault.
    template <class T>
    auto Load(std::string_view resPath) {
        std::shared_ptr<IResources> resources;
        {
            std::lock_guard lock(mutex_);
            resources = _resources;
        }
        if (!resources) throw std::logic_error("ResourcesHelper.Load before a loader was injected");
        return resources->template Load<T>(resPath);
    }
    // For tests: back to no loader, as at process start.
    static void ResetForTests() { Instance().Inject(nullptr); }

private:
    friend class Core::Libs::Singleton<ResourcesHelper>;
    ResourcesHelper() = default;
    std::mutex mutex_;
    std::shared_ptr<IResources> _resources;
};

}  // namespace Tandelle::Services::Accounts::Utils
