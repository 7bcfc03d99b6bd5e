// Demo game module: the game's main scripts; brings the "Login" scene.

#include "modules/ModuleHost.h"

namespace {

void BuildLogin(platform::ModuleHost* host, void*) {
    host->CreateObject("LoginCanvas");
    host->Log("Kestrel.GameMain: Login scene built");
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int AppModuleMain(platform::ModuleHost* host) {
    host->RegisterScene("Login", &BuildLogin, nullptr);
    host->Log("Kestrel.GameMain: Login scene registered");
    return 0;
}
