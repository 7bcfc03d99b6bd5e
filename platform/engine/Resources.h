#pragma once

// Assets packaged with the app, loaded by path ("Prefabs/TD_PopWindow"): object templates and
// text assets. Registrations survive Engine::Reset (templates built from them are rebuilt).
//
// A template built by a builder is a GameObject tree outside every loaded scene: its components
// run no hooks until Instantiate copies it into a scene.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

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
};

}  // namespace engine
