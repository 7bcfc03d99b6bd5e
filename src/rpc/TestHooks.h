#pragma once

// For tests only: the transport module's process-wide state put back to its start.

namespace Tandelle::RPC::TestHooks {

// The pin lists and the maker's hosts are read again from RPCSettings.
void ReloadPins();
// The OS check is made again, the wrapper class looked up again, the main thread forgotten.
void ResetDirezad();
// The wrapper class and the recorded main thread forgotten.
void ResetAndroidDirezad();

}  // namespace Tandelle::RPC::TestHooks
