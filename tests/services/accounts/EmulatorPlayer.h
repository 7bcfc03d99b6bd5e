#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "emulator/Emulator.h"
#include "emulator/Identities.h"
#include "emulator/MailBoxes.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "net/HttpClient.h"
#include "task/MainThreadDispatcher.h"

namespace fixtures {

// The emulator on a free port, its mail and identity services over stores the test reaches, and an HTTP
// client whose base address is the emulator's, signed in as one guest player.
class EmulatorPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        // The test thread is a plain thread unless a test makes it the main one (an earlier test's
        // engine frames may have marked it).
        platform::MainThreadDispatcher::Instance().SetMainThread(std::thread::id());
        emulator::EmulatorOptions options;
        options.passwordIterations = 1000;
        options.clock = [] { return Now; };
        server_ = std::make_unique<emulator::Emulator>(options);
        server_->AddService(emulator::MailService(mail_));
        server_->AddService(emulator::IdcheckService(identities_));
        server_->Start();
        bool created = false;
        uid_ = server_->Accounts().GuestLogin("device-1", "", created).id;
        token_ = server_->Accounts().CreateSession(uid_, "Guest", "").token;
        http_ = std::make_shared<platform::HttpClient>();
        http_->SetBaseAddress(platform::Uri(server_->BaseUrl()));
        http_->DefaultRequestHeaders().Add("Authorization", "Bearer " + token_);
    }
    void TearDown() override {
        http_.reset();
        server_->Stop();
        engine::Application::ResetForTests();
    }

    // The URL of a port that nothing listens on.
    static std::string ClosedUrl() {
        emulator::Emulator gone;
        gone.Start();
        std::string url = gone.BaseUrl();
        gone.Stop();
        return url;
    }

    void ExpectNoLogLineContains(const std::string& value) const {
        for (const auto& entry : log_.Entries()) {
            EXPECT_EQ(entry.message.find(value), std::string::npos) << entry.message;
            EXPECT_EQ(entry.stackTrace.find(value), std::string::npos) << entry.stackTrace;
        }
    }

    static constexpr int64_t Now = 1714521600;  // 2024-05-01T00:00:00Z

    engine::LogCapture log_;
    std::shared_ptr<emulator::MailBoxes> mail_ = std::make_shared<emulator::MailBoxes>();
    std::shared_ptr<emulator::Identities> identities_ = std::make_shared<emulator::Identities>();
    std::unique_ptr<emulator::Emulator> server_;
    std::shared_ptr<platform::HttpClient> http_;
    int64_t uid_ = 0;
    std::string token_;
};

}  // namespace fixtures
