/*
 * Runs the player program against a local content server and checks, by its exit code and printed
 * lines, that it passes its update screens and opens the login scene.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "fixtures/tools/RunProgram.h"
#include "platform/net/TestServer.h"

namespace {

// The demo's published content served by a static server; the real player boots from it.
TEST(PlayerOverHttpTest, BootsToLoginFromAContentServer) {
    TestServer<> server;
    // Atomic because the handler runs on the server's threads.
    std::atomic<int> bundleRequests{0};
    server->set_mount_point("/content", DEMO_REMOTE);
    server->set_pre_routing_handler([&](const httplib::Request& req, httplib::Response&) {
        if (req.path.find("/bundles/") != std::string::npos) ++bundleRequests;
        // Unhandled passes the request on to the mounted folder, so counting leaves the reply as
        // it is.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    const int port = server.Start();

    auto run = fixtures::RunProgram(PLAYER, {"--demo", "--quiet", "--content-url", "http://127.0.0.1:" + std::to_string(port) + "/content"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char* line : {"screen: 更新日志 : main", "screen: 下载完成", "screen: 代码加载完成", "player: scene Login is open"})
        EXPECT_TRUE(run.Printed(line)) << line << "\n" << run.output;
    EXPECT_FALSE(run.Printed("下载失败")) << run.output;
    // Shows that bundles were really requested from this server.
    EXPECT_GT(bundleRequests.load(), 0);
}

}  // namespace
