/*
 * Keeps the process-wide certificate callback and CA file path behind one mutex, which each getter
 * and setter takes for its whole access.
 */
#include "net/ServerCertificateValidation.h"

#include <mutex>

namespace platform {

namespace {

struct Slots {
    std::mutex mutex;
    std::shared_ptr<const RemoteCertificateValidationCallback> webRequest;
    std::string caFile;
};

Slots& State() {
    // Created once, thread-safely, and never destroyed, so code running during process exit can
    // still use the mutex.
    static Slots* slots = new Slots();
    return *slots;
}

}  // namespace

void ServerCertificateValidation::SetWebRequestCallback(RemoteCertificateValidationCallback callback) {
    auto next = callback ? std::make_shared<const RemoteCertificateValidationCallback>(std::move(callback)) : nullptr;
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.webRequest = std::move(next);
}

std::shared_ptr<const RemoteCertificateValidationCallback> ServerCertificateValidation::WebRequestCallback() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // The caller gets shared ownership, so it can run the callback after the lock is released,
    // even if another thread replaces it meanwhile.
    return s.webRequest;
}

void ServerCertificateValidation::SetDefaultCaFile(std::string path) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.caFile = std::move(path);
}

std::string ServerCertificateValidation::DefaultCaFile() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.caFile;
}

}  // namespace platform
