// Demo game module: what client and server share.

#include "modules/ModuleHost.h"

extern "C" __attribute__((visibility("default"))) int AppModuleMain(platform::ModuleHost* host) {
    host->Log("Kestrel.ServerClientCommon: shared protocol ready");
    return 0;
}
