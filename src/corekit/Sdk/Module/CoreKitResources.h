#pragma once

// The core kit's packaged UI resources, built in code: the SDK canvas, the pop-up window, the
// loading spinner, the order history view, the pay-way panel and its sprite atlas. They are
// registered with the engine's resources when the library loads; registering again restores
// them (each registration replaces the one under its path).

namespace CoreKit::Module {

void RegisterCoreKitResources();

}  // namespace CoreKit::Module
