#pragma once

#include "emulator/AccountStore.h"
#include "emulator/FaultTable.h"
#include "emulator/PaymentStore.h"
#include "emulator/RequestLog.h"

#include <cstdint>
#include <memory>
#include <string>

namespace emulator {

struct Service;
class OnlineState;

struct EmulatorOptions {
    int port = 0;                    // 0: a free port
    std::string stateFile;           // SQLite file for accounts and sessions; empty keeps them in memory
    std::string certFile, keyFile;   // both set: HTTPS with this PEM certificate (chain) and key
    bool testMode = false;           // every verification code is `testCode`
    std::string testCode = "123456";
    int threads = 64;                // one per open keep-alive connection
    int64_t sessionLifetime = 7 * 24 * 3600;  // seconds
    int64_t codeLifetime = 600;               // seconds
    int passwordIterations = 10000;
    bool recordRequests = true;
    size_t maxRequestBody = 8 << 20;  // bytes, once decoded; a larger request gets 413
    Clock clock;                     // Unix seconds for sessions, codes and bans; empty: the system clock
};

// The local stand-in of the maker's HTTP services. It listens on 127.0.0.1 only and serves on its own
// threads; the store, the fault table and the request log may be used from any thread while it runs.
class Emulator {
public:
    explicit Emulator(EmulatorOptions options = {});
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // Further services; only before Start. The user-auth, user-profile, payment and online services are
    // always there.
    void AddService(const Service& service);

    // Binds 127.0.0.1 on the configured port and starts serving; returns the port. Throws when it cannot.
    int Start();
    // Ends waits of injected delays, closes the listener and joins the server threads.
    void Stop();

    int Port() const;
    bool IsSecure() const;
    std::string BaseUrl() const;  // "http://127.0.0.1:<port>" or "https://..."

    AccountStore& Accounts();
    PaymentStore& Payments();
    OnlineState& Online();  // what the online services answer (emulator/OnlineServices.h)
    FaultTable& Faults();
    RequestLog& Requests();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace emulator
