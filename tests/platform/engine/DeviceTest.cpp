/*
 * Exercises engine state that is reached through static calls: log callbacks, platform facts and
 * packaged files, screen, input and random numbers. Each test changes something and then checks
 * what the engine reports back, while the fixture holds a reset scope around it. Input is queued
 * and shows up only after Engine::Tick, so those checks come after a tick; the other tests run no
 * frames. Order matters in the random test too, because its draw counter runs on across reseeding
 * and scripting.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Random.h"
#include "engine/Screen.h"

namespace enginetest {
namespace {

using engine::Application;
using engine::Engine;
using engine::Input;
using engine::KeyCode;
using engine::LogType;

class Device : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so this scope spans one test, from before its
    // body until after it.
    engine::EngineResetScope scope;
};

TEST_F(Device, LogCallbacksSeeEntriesFromEveryThreadOnThatThread) {
    std::mutex mutex;
    std::vector<std::tuple<std::string, std::string, LogType, std::thread::id>> seen;
    // The callback runs on whichever thread logs. That is why the vector is guarded by a mutex and
    // the thread id is taken inside the callback.
    const auto token = Application::logMessageReceivedThreaded().Add(
        [&](const std::string& message, const std::string& stack, LogType type) {
            std::lock_guard lock(mutex);
            seen.emplace_back(message, stack, type, std::this_thread::get_id());
        });
    engine::LogCapture capture;
    std::thread::id workerId;
    std::thread worker([&] {
        workerId = std::this_thread::get_id();
        engine::Debug::LogWarning("from worker");
        engine::Debug::LogException(std::runtime_error("bad thing"));
    });
    // Joining before the main thread logs fixes the order in seen: two worker entries, then one
    // from here. It also makes workerId readable without a lock.
    worker.join();
    engine::Debug::Log("from main");
    Application::logMessageReceivedThreaded().Remove(token);
    engine::Debug::Log("after removal");

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(std::get<0>(seen[0]), "from worker");
    EXPECT_EQ(std::get<2>(seen[0]), LogType::Warning);
    EXPECT_EQ(std::get<3>(seen[0]), workerId);
    // The text of a logged exception is its type name, a colon and what().
    EXPECT_EQ(std::get<0>(seen[1]), "std::runtime_error: bad thing");
    EXPECT_EQ(std::get<2>(seen[1]), LogType::Exception);
    EXPECT_FALSE(std::get<1>(seen[1]).empty());
    EXPECT_EQ(std::get<3>(seen[2]), std::this_thread::get_id());
    // The four are the warning, the exception, "from main" and "after removal"; seen lacks the
    // last because its callback was removed first.
    EXPECT_EQ(capture.Size(), 4u);  // the capture is still subscribed
    EXPECT_EQ(capture.Count(LogType::Exception), 1u);
}

TEST_F(Device, ACallbackThatLogsDoesNotFeedItself) {
    int calls = 0;
    // If entries went back to a callback that is still running, "echo" would call it again without
    // end. One call for "once" and none for "echo" leaves calls at 1.
    const auto token = engine::Debug::AddLogCallback([&](const std::string&, const std::string&, LogType) {
        ++calls;
        engine::Debug::LogError("echo");
    });
    engine::Debug::Log("once");
    engine::Debug::RemoveLogCallback(token);
    EXPECT_EQ(calls, 1);
}

TEST_F(Device, FactsHaveDefaultsAndPackagedAssetsStayInTheirFolder) {
    EXPECT_EQ(Application::androidSdkLevel(), 33);
    EXPECT_FALSE(Application::isEditor());
    EXPECT_EQ(Application::platform(), engine::RuntimePlatform::Android);
    EXPECT_EQ(engine::SystemLanguageName(engine::SystemLanguage::ChineseSimplified), std::string("ChineseSimplified"));
    EXPECT_EQ(engine::SystemLanguageFromName("Hindi"), engine::SystemLanguage::Hindi);

    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const auto root = std::filesystem::temp_directory_path() / ("engine-assets-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "assets" / "sub");
    // The temporary stream closes at the end of the statement, so the text is written out before
    // it is read back.
    std::ofstream(root / "assets" / "sub" / "distroConfig.bytes") << "payload";
    // This file really exists, so the nullopt results for it below mean that the path was refused,
    // not that nothing was found.
    std::ofstream(root / "secret.txt") << "outside";
    Application::SetStreamingAssetsPath((root / "assets").string());
    EXPECT_EQ(Application::ReadStreamingAsset("sub/distroConfig.bytes"), "payload");
    EXPECT_EQ(Application::ReadStreamingAsset("missing.bytes"), std::nullopt);
    EXPECT_EQ(Application::ReadStreamingAsset("../secret.txt"), std::nullopt);
    EXPECT_EQ(Application::ReadStreamingAsset((root / "secret.txt").string()), std::nullopt);
    std::filesystem::remove_all(root);

    Application::OpenURL("https://example.invalid/page");
    EXPECT_THAT(Application::openedUrls(), ::testing::ElementsAre("https://example.invalid/page"));
}

TEST_F(Device, ScreenRotationSwapsTheSizes) {
    engine::Screen::SetResolution(1080, 1920);
    engine::Screen::SetOrientation(engine::ScreenOrientation::LandscapeRight);
    EXPECT_EQ(engine::Screen::width(), 1920);
    EXPECT_EQ(engine::Screen::height(), 1080);
    EXPECT_EQ(engine::Screen::safeArea(), engine::Rect(0, 0, 1920, 1080));
    engine::Screen::SetOrientation(engine::ScreenOrientation::Portrait);
    EXPECT_EQ(engine::Screen::width(), 1080);
    // The rectangle is x, y, width, height: 80 + 1760 = 1840, which leaves another 80 of the 1920
    // at the far end.
    engine::Screen::SetSafeArea({0, 80, 1080, 1760});
    EXPECT_EQ(engine::Screen::safeArea(), engine::Rect(0, 80, 1080, 1760));
}

TEST_F(Device, InputEdgesLastOneFrameAndTouchesDriveTheMouse) {
    Input::PressKey(KeyCode::Space);
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));  // applies at the next frame
    Engine::Tick(0.01f);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::anyKeyDown());
    Engine::Tick(0.01f);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    EXPECT_FALSE(Input::anyKeyDown());
    // The release also waits for a tick. In that frame GetKeyUp is true while the key no longer
    // counts as held.
    Input::ReleaseKey(KeyCode::Space);
    Engine::Tick(0.01f);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
    EXPECT_FALSE(Input::anyKey());

    // 3 is the finger's id, not its index: as the sole touch it is read with GetTouch(0).
    Input::BeginTouch(3, {100, 200});
    Engine::Tick(0.01f);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Input::GetTouch(0).phase, engine::TouchPhase::Began);
    EXPECT_TRUE(Input::anyKeyDown());  // a touch is a button going down
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), engine::Vector3(100, 200, 0));
    Input::MoveTouch(3, {110, 200});
    Engine::Tick(0.01f);
    EXPECT_EQ(Input::GetTouch(0).phase, engine::TouchPhase::Moved);
    // The delta is measured from the previous position: 110 - 100 = 10 across, 0 along the other
    // axis.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, engine::Vector2(10, 0));
    Input::EndTouch(3);
    Engine::Tick(0.01f);
    EXPECT_EQ(Input::GetTouch(0).phase, engine::TouchPhase::Ended);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    // An ended touch is still listed for the frame that reports Ended, and it takes one more tick
    // to drop out of the count.
    Engine::Tick(0.01f);
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(Device, RandomIsSeededScriptedAndCounted) {
    engine::Random::InitState(42);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i) first.push_back(engine::Random::Range(0, 3));
    engine::Random::InitState(42);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(engine::Random::Range(0, 3), first[static_cast<std::size_t>(i)]);
    EXPECT_THAT(first, ::testing::Each(::testing::AllOf(::testing::Ge(0), ::testing::Lt(3))));
    // 20 draws before reseeding and 20 after: InitState restarts the sequence but not the counter.
    EXPECT_EQ(engine::Random::drawCount(), 40u);

    // Scripted values are fractions of the range: 0.0 gives 5, 1.0 would give 10 but is held to 9,
    // and 0.5 gives 2 + 0.5 * 2 = 3.
    engine::Random::Script({0.0, 1.0, 0.5, 1.0, 0.0});
    EXPECT_EQ(engine::Random::Range(5, 10), 5);
    EXPECT_EQ(engine::Random::Range(5, 10), 9);  // the top end stays exclusive
    EXPECT_FLOAT_EQ(engine::Random::Range(2.0f, 4.0f), 3.0f);
    EXPECT_FLOAT_EQ(engine::Random::Range(2.0f, 4.0f), 4.0f);  // both float ends included
    EXPECT_EQ(engine::Random::Range(7, 7), 7);                  // empty range: no draw
    // 40 earlier draws plus four scripted ones. The fifth scripted value is still waiting, so the
    // empty range had one to take and left it.
    EXPECT_EQ(engine::Random::drawCount(), 44u);
}

}  // namespace
}  // namespace enginetest
