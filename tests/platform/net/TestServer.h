#pragma once

#include <httplib.h>

#include <memory>
#include <stdexcept>
#include <thread>

// A cpp-httplib server (plain or TLS) on 127.0.0.1 and a free port, serving on its own thread.
template <class Server = httplib::Server>
class TestServer {
public:
    template <class... Args>
    explicit TestServer(Args&&... args) : server_(std::make_unique<Server>(std::forward<Args>(args)...)) {}
    ~TestServer() { Stop(); }

    Server& operator*() { return *server_; }
    Server* operator->() { return server_.get(); }

    int Start() {
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("no port");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // stop() before the accept loop runs would be lost; connections queue in the backlog meanwhile.
        while (!server_->is_running()) std::this_thread::yield();
        return port_;
    }
    void Stop() {
        if (!thread_.joinable()) return;
        server_->stop();
        thread_.join();
    }
    int Port() const { return port_; }

private:
    std::unique_ptr<Server> server_;
    std::thread thread_;
    int port_ = 0;
};
