#pragma once

// The boundary between the app and a code module. A module is a shared object that exports
//
//     extern "C" int AppModuleMain(platform::ModuleHost* host);
//
// which registers what the module brings and answers 0. Only this header crosses the boundary:
// plain C types and one interface of virtual functions, so a module needs no link-time symbol
// of the app. Keep it stable; add functions only at the end and raise kModuleHostVersion.

namespace platform {

inline constexpr int kModuleHostVersion = 2;
inline constexpr const char* kModuleEntryPoint = "AppModuleMain";

class ModuleHost;

// Builds a registered scene's content (runs each time that scene loads).
using ModuleSceneBuilder = void (*)(ModuleHost* host, void* userData);
// Makes one object of a type the module registered. The object stays the module's: the app hands
// it to the module's own code, which knows what it is.
using ModuleTypeFactory = void* (*)(void* userData);

class ModuleHost {
public:
    virtual int Version() const = 0;
    // The module's name as it was loaded ("Kestrel.Gameplay.dll").
    virtual const char* ModuleName() const = 0;
    // The engine log: information and error level.
    virtual void Log(const char* message) = 0;
    virtual void LogError(const char* message) = 0;
    // Replaces a scene of the same name.
    virtual void RegisterScene(const char* sceneName, ModuleSceneBuilder builder, void* userData) = 0;
    // Inside a scene builder: a root object of the scene being built.
    virtual void CreateObject(const char* name) = 0;

    // Version 2. Registers a type under its full name ("Kestrel.Gameplay.LoginFlow") with the app's
    // type registry, so the app finds it by name. False when it was not registered: no registry in
    // this app, a null argument, or a name this module already registered.
    virtual bool RegisterType(const char* fullName, ModuleTypeFactory factory, void* userData) = 0;

protected:
    ~ModuleHost() = default;
};

using ModuleEntryPoint = int (*)(ModuleHost* host);

}  // namespace platform
