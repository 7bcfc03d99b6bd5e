#pragma once

// Assets packaged with the app, loaded by path ("Prefabs/TD_PopWindow"): object templates and
// text assets, and other assets by type (sprite atlases, sprites, materials). Registrations survive Engine::Reset (templates built from them are rebuilt).
//
// A template built by a builder is a GameObject tree outside every loaded scene: its components
// run no hooks until Instantiate copies it into a scene.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include "engine/GameObject.h"
#include "engine/TextAsset.h"

namespace engine {

class Resources {
public:
    // `builder` fills the template's root (named after the path's last part) on first Load.
    using TemplateBuilder = std::function<void(GameObject& root)>;
    static void RegisterTemplate(std::string path, TemplateBuilder builder);
    // An existing object serves as the template (Load answers it; null once it is destroyed).
    static void RegisterTemplate(std::string path, const Ref<GameObject>& object);
    // A text asset named after the path's last part.
    static void RegisterTextAsset(std::string path, std::string bytes);
    // Any other asset, shared by everyone who loads it.
    template <class T>
    static void RegisterAsset(std::string path, std::shared_ptr<T> asset) {
        RegisterAssetImpl(std::move(path), typeid(T), std::move(asset));
    }
    static bool Unregister(std::string_view path);
    static void Clear();

    // Null for an unknown path.
    static Ref<GameObject> Load(std::string_view path);
    // The template root's component of type T (null when the path or the component is missing).
    template <class T>
    static Ref<T> Load(std::string_view path) {
        Ref<GameObject> root = Load(path);
        return root ? root->GetComponent<T>() : Ref<T>();
    }
    static std::shared_ptr<const TextAsset> LoadTextAsset(std::string_view path);
    // Null for an unknown path or an asset of another type.
    template <class T>
    static std::shared_ptr<T> LoadAsset(std::string_view path) {
        return std::static_pointer_cast<T>(LoadAssetImpl(path, typeid(T)));
    }

private:
    static void RegisterAssetImpl(std::string path, std::type_index type, std::shared_ptr<void> asset);
    static std::shared_ptr<void> LoadAssetImpl(std::string_view path, std::type_index type);
};

}  // namespace engine
