#pragma once

// One lazily made instance per class, made on first access; concurrent first callers wait for it
// and all get the same object. The instance lives until the process ends (never destroyed, so
// threads still logging at exit find it). A derived class may keep its constructor private and
// befriend Singleton<T>.

namespace Tandelle::Services::Core::Libs {

template <class T>
class Singleton {
public:
    static T& Instance() {
        static T* const instance = new T();
        return *instance;
    }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    Singleton() = default;
    ~Singleton() = default;
};

}  // namespace Tandelle::Services::Core::Libs
