// Demo game module: the gameplay systems. Talks to the app only through its ModuleHost.

#include "modules/ModuleHost.h"

extern "C" __attribute__((visibility("default"))) int AppModuleMain(platform::ModuleHost* host) {
    host->Log("Kestrel.Gameplay: gameplay systems ready");
    return 0;
}
