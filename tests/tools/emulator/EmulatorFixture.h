/*
 * Gives each test its own emulator, HTTP client and clock, so that it can send requests as a
 * program would and also look into the server's state directly. SetUp starts a server from
 * Options; a test that needs other settings changes a copy of Options and calls Start again.
 * Requests go out through Client, and From turns the result into an Answer that can be checked
 * even when no reply came. The server reads the clock through a callback while Advance moves it
 * from the test.
 */
#pragma once

#include "emulator/Emulator.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <string>

// An emulator in test mode on a free port with a hand-driven clock, and a keep-alive client to it.
class EmulatorTest : public ::testing::Test {
protected:
    using Json = nlohmann::json;

    struct Answer {
        int status = 0;  // 0: no reply
        Json body;       // discarded when the body is not JSON
        std::string text;
        httplib::Headers headers;
        std::string Header(const std::string& name) const {
            auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        }
        // -1 stands for a body that is not an object or has no "error" member, so tests of a good
        // login expect -1 and not 0.
        int Error() const { return body.is_object() ? body.value("error", -1) : -1; }
        std::string Detail(const std::string& key) const {
            if (!body.is_object()) return {};
            auto it = body.find("errordetails");
            return it == body.end() ? std::string() : it->value(key, "");
        }
    };

    static constexpr int64_t kStart = 1700000000;
    static constexpr const char* kPassword = "secret1";

    void SetUp() override { Start(Options()); }

    emulator::EmulatorOptions Options() {
        emulator::EmulatorOptions o;
        o.testMode = true;
        o.passwordIterations = 1000;
        o.clock = [this] { return now_.load(); };
        return o;
    }

    void Start(emulator::EmulatorOptions options) {
        // Both old objects go before the new server is built, so a reference taken earlier from
        // Server() or Client() dangles after this call.
        client_.reset();
        server_.reset();
        server_ = std::make_unique<emulator::Emulator>(std::move(options));
        server_->Start();
        client_ = std::make_unique<httplib::Client>(server_->BaseUrl());
        client_->set_keep_alive(true);
        client_->set_tcp_nodelay(true);
    }

    emulator::Emulator& Server() { return *server_; }
    httplib::Client& Client() { return *client_; }
    void Advance(int64_t seconds) { now_ += seconds; }
    int64_t Now() const { return now_.load(); }

    static Answer From(const httplib::Result& r) {
        Answer a;
        // Without a reply the body stays null, so Error gives -1 and Detail an empty string.
        if (!r) return a;
        a.status = r->status;
        a.text = r->body;
        a.headers = r->headers;
        a.body = Json::parse(r->body, nullptr, false);
        return a;
    }

    Answer PostText(const std::string& path, const std::string& body, const std::string& token = {},
                    const std::string& contentType = "application/json") {
        httplib::Headers headers;
        // An empty token sends no Authorization header at all, which is how a test calls without a
        // session.
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        return From(client_->Post(path, headers, body, contentType));
    }
    Answer Post(const std::string& path, const Json& body, const std::string& token = {}) {
        return PostText(path, body.dump(), token);
    }

    Answer GuestLogin(const std::string& uniqueId, const std::string& guestId = "") {
        // The credential is JSON text inside a JSON string, hence the inner dump.
        return Post("/UserAuth/Login",
                    {{"loginType", "Guest"}, {"credential", Json{{"UniqueId", uniqueId}, {"guestId", guestId}}.dump()}});
    }
    Answer PasswordLogin(const std::string& type, const std::string& account, const std::string& password) {
        return Post("/UserAuth/Login", {{"loginType", type}, {"account", account}, {"password", password}});
    }
    // A fresh session token of a new guest.
    std::string GuestToken(const std::string& uniqueId = "device-1") {
        // A refused login has no token, and get then throws, which ends the test here.
        return GuestLogin(uniqueId).body["session"]["token"].get<std::string>();
    }
    std::string LoginToken(const std::string& email, const std::string& password = kPassword) {
        return PasswordLogin("Email", email, password).body["session"]["token"].get<std::string>();
    }

private:
    // Declared before the server and so destroyed after it: the server's clock callback reads this
    // value.
    std::atomic<int64_t> now_{kStart};
    std::unique_ptr<emulator::Emulator> server_;
    std::unique_ptr<httplib::Client> client_;
};
