/*
 * Keeps one process-wide CoreKitSettings behind a mutex, passes it in and out as whole copies, and
 * unscrambles its two XOR-stored texts on request.
 */
#include "corekit/Sdk/Config/CoreKitSettings.h"

#include <mutex>

#include "corekit/Utils/CommonUtils/XorCrypt.h"

namespace CoreKit::Config {

namespace {

std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
}

// Callers must hold Mutex() for as long as they use this reference.
CoreKitSettings& Held() {
    static CoreKitSettings settings;
    return settings;
}

}  // namespace

std::string CoreKitSettings::DesIvText() const { return Util::XorCrypt::Decrypt(desIvScrambled, xorPassword); }

std::string CoreKitSettings::ConfigKeyText() const { return Util::XorCrypt::Decrypt(configKeyScrambled, xorPassword); }

CoreKitSettings CoreKitSettings::Current() {
    std::lock_guard lock(Mutex());
    return Held();
}

void CoreKitSettings::Set(CoreKitSettings settings) {
    std::lock_guard lock(Mutex());
    Held() = std::move(settings);
}

}  // namespace CoreKit::Config
