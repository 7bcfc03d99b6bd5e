#pragma once

#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace emulator {

// The emulator's own listening socket on 127.0.0.1: it accepts every connection and relays its bytes
// to the HTTP server behind it, so a fault can close one client's connection by itself.
class Front {
public:
    Front();
    ~Front();
    Front(const Front&) = delete;
    Front& operator=(const Front&) = delete;

    // Binds 127.0.0.1:`port` (0: a free port) and listens; the port, or 0 when it cannot.
    int Bind(int port);
    // Relays each accepted connection to 127.0.0.1:`serverPort`.
    void Start(int serverPort);
    // Closes the listener and every connection; joins the threads.
    void Stop();
    // Closes, without a reply, the client connection relayed from `relayPort` (the port the server
    // sees as the request's remote port); `reset`: with a connection reset. False when there is none.
    bool Drop(int relayPort, bool reset = false);

private:
    struct Link;
    void Accept(int serverPort);
    static void Relay(Link& link);

    int listener_ = -1;
    int wake_[2] = {-1, -1};  // a pipe that ends the waits at Stop
    std::thread acceptor_;
    std::mutex mutex_;
    std::list<std::shared_ptr<Link>> links_;
};

}  // namespace emulator
