#pragma once

#include <httplib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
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
        if (StartOn("127.0.0.1") <= 0) throw std::runtime_error("no port");
        return port_;
    }
    // On `host` (a loopback address) and `port`, or a free port when it is 0. 0 when binding failed.
    int StartOn(const std::string& host, int port = 0) {
        port_ = port == 0 ? server_->bind_to_any_port(host) : (server_->bind_to_port(host, port) ? port : 0);
        if (port_ <= 0) return port_ = 0;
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

// A TLS server on 127.0.0.1 presenting `chain` (a PEM file, leaf first) with `key`, recording the
// server name each handshake asked for. Without routes of the caller's it answers GET "/host" with
// the request's Host header.
class TlsServer {
public:
    using Routes = std::function<void(httplib::SSLServer&)>;

    TlsServer(std::string chain, std::string key, Routes routes = {})
        : server_([this, chain, key](SSL_CTX& ctx) {
              SSL_CTX_set_tlsext_servername_callback(&ctx, OnServerName);
              SSL_CTX_set_tlsext_servername_arg(&ctx, this);
              return SSL_CTX_use_certificate_chain_file(&ctx, chain.c_str()) == 1 &&
                     SSL_CTX_use_PrivateKey_file(&ctx, key.c_str(), SSL_FILETYPE_PEM) == 1;
          }) {
        if (routes) {
            routes(*server_);
        } else {
            server_->Get("/host", [](const httplib::Request& req, httplib::Response& res) {
                res.set_content(req.get_header_value("Host"), "text/plain");
            });
        }
        port_ = server_.Start();
    }
    int Port() const { return port_; }
    std::string ServerName() {
        std::lock_guard lock(mutex_);
        return serverName_;
    }

private:
    static int OnServerName(SSL* ssl, int*, void* self) {
        auto* server = static_cast<TlsServer*>(self);
        const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
        std::lock_guard lock(server->mutex_);
        server->serverName_ = name ? name : "";
        return SSL_TLSEXT_ERR_OK;
    }

    TestServer<httplib::SSLServer> server_;
    int port_ = 0;
    std::mutex mutex_;
    std::string serverName_;
};
