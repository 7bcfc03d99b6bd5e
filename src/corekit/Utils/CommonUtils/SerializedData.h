#pragma once

// One JSON file per data type T (and per numbered slot) in the internal files folder:
// "<full name of T in lower case>[<slot>].data". A missing or broken file is logged and gives a
// new default T. Main thread only. Includes the JSON library: for .cpp files only.

#include <algorithm>
#include <cctype>
#include <exception>
#include <optional>
#include <string>

#include "corekit/CoreBase/Singleton.h"
#include "corekit/Utils/CommonUtils/FileUtil.h"
#include "corekit/Utils/CommonUtils/JsonUtil.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "files/StoredFile.h"

namespace CoreKit::Util {

template <class T>
class SerializedData {
public:
    static int currentIndex() { return S().currentIndex; }

    // For slot `index` the number goes before the base path's last "."; a negative index gives
    // the base path.
    static std::string GetPath(int index) {
        State& s = S();
        if (s._Path.empty()) {
            std::string name = FullTypeName(typeid(T));
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            s._Path = FileUtil::InternalPersistentPath() + "/" + name + ".data";
        }
        std::string path = s._Path;
        if (index >= 0) path.insert(path.rfind('.'), std::to_string(index));
        engine::Debug::Log(path);
        return path;
    }

    // Loads the current slot first when nothing is loaded.
    static T& data() {
        State& s = S();
        if (!s._data) Load(s.currentIndex);
        return *s._data;
    }

    static void Load(int index) {
        State& s = S();
        s.currentIndex = index;
        s._data.reset();
        try {
            s._data = JsonUtil::LoadJson<T>(GetPath(index));
        } catch (const std::exception& e) {
            engine::Debug::LogError(e.what());
        }
        if (!s._data) {
            engine::Debug::LogError("Load Data " + ShortName() + " Fail, Create New. ");
            s._data.emplace();
        }
    }

    // A negative index means the current slot.
    static void Save(int index = -1) {
        T& value = data();
        const std::string path = GetPath(index < 0 ? S().currentIndex : index);
        try {
            platform::ReplaceFile(path, JsonUtil::ToJson(value));
        } catch (const std::exception& e) {
            engine::Debug::LogError("Save Data " + ShortName() + " Fail: " + e.what());
        }
    }

private:
    struct State {
        int currentIndex = -1;
        std::string _Path;
        std::optional<T> _data;
    };
    // Per type; a blank engine (tests) starts it afresh.
    static State& S() {
        static State* state = [] {
            auto* made = new State();
            engine::Engine::AddResetHook("corekit.serializeddata." + FullTypeName(typeid(T)), [made] { *made = State{}; });
            return made;
        }();
        return *state;
    }
    static std::string ShortName() {
        const std::string full = FullTypeName(typeid(T));
        const auto dot = full.rfind('.');
        return dot == std::string::npos ? full : full.substr(dot + 1);
    }
};

}  // namespace CoreKit::Util
