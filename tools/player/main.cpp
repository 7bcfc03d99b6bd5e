// The engine's player stand-in: sets up folders, device facts and the screen, runs the start-up
// hooks, loads the first scene and runs the frame loop in real time at a fixed rate until the app
// quits or a frame/time limit passes.

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <unistd.h>

#include "Demo.h"
#include "android/CurrentActivity.h"
#include "android/JavaRegistry.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/SceneManager.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "task/VirtualClock.h"

namespace {

constexpr std::string_view kBootScene = "Boot";
// Ranges of the numeric options: beyond them a value is a typo, or overflows the frame timing.
constexpr double kMaxSeconds = 365.0 * 24 * 3600;
// A whole number up to 1e12 is exact in a double, so a frame count loses nothing on its way
// through strtod before it becomes a long.
constexpr double kMaxFrames = 1e12;
// The lower bound stays above zero because main divides by the rate: 0.01 gives a frame period of
// 100 s, and 1000 gives 1 ms.
constexpr double kMinFps = 0.01;
constexpr double kMaxFps = 1000;
constexpr double kMaxScreenSide = 16384;
constexpr double kMaxSdkLevel = 1000;

struct Options {
    bool demo = false;
    double seconds = 0;  // 0: no limit
    long frames = 0;     // 0: no limit
    double fps = 60;
    std::string scene{kBootScene};
    std::string dataDir;
    std::string assetsDir;
    std::string content;     // the demo's content folder
    std::string contentUrl;  // the demo's content source over HTTP, instead of content/remote
    int width = 1920;
    int height = 1080;
    engine::ScreenOrientation orientation = engine::ScreenOrientation::LandscapeLeft;
    // Empty leaves the engine's language as it is; SetUpDevice treats an empty culture, version
    // and deviceId the same way.
    std::optional<engine::SystemLanguage> language;
    std::string culture;
    engine::NetworkReachability reachability = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    int sdkLevel = 33;
    std::string version;
    std::string deviceId;
    bool quiet = false;
};

// Set by the SIGINT and SIGTERM handlers and read once per frame by the loop. It is the only state
// they share, as a signal handler may do little more than set such a flag.
std::atomic<bool> g_interrupted{false};

void Usage() {
    std::fprintf(stderr,
                 "usage: player [--demo [--content DIR] [--content-url URL]]\n"
                 "              [--seconds S] [--frames N] [--fps F] [--scene NAME]\n"
                 "              [--data-dir DIR] [--assets-dir DIR] [--width W] [--height H]\n"
                 "              [--orientation Portrait|PortraitUpsideDown|LandscapeLeft|LandscapeRight|AutoRotation]\n"
                 "              [--language NAME] [--culture NAME] [--reachability none|carrier|wifi]\n"
                 "              [--sdk-level N] [--version V] [--device-id ID] [--quiet]\n"
                 "  --seconds 0..31536000, --frames 0..1e12 (0: no limit), --fps 0.01..1000,\n"
                 "  --width/--height 1..16384, --sdk-level 1..1000\n"
                 "  --data-dir  keep the app's folders here (default: a fresh folder for this run, removed at exit)\n"
                 "  --demo  boot the demo content until \"Login\" is open (exit 0) or the boot stops (exit 1)\n"
                 "  --content-url  an HTTP server publishing the demo's remote content (packaged assets still from DIR)\n");
}

// Matches against the engine's own orientation names, so the spelling must be exact, case
// included. Any other text gives nullopt, which Parse reports as a bad argument.
std::optional<engine::ScreenOrientation> ParseOrientation(std::string_view name) {
    for (auto o : {engine::ScreenOrientation::Portrait, engine::ScreenOrientation::PortraitUpsideDown,
                   engine::ScreenOrientation::LandscapeLeft, engine::ScreenOrientation::LandscapeRight,
                   engine::ScreenOrientation::AutoRotation})
        if (name == engine::ScreenOrientationName(o)) return o;
    return std::nullopt;
}

// Reads the arguments left to right, so a repeated option keeps its last value. The first bad one
// prints the usage and gives nullopt; --help ends the process here with code 0, before any folder
// exists.
std::optional<Options> Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the following argument and moves i onto it, so the main loop does not read it
        // again as an option. With nothing left, i stays where it is.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        // A finite number within [min, max]; whole for integer options.
        auto number = [&](auto& out, double min, double max) {
            using T = std::remove_reference_t<decltype(out)>;
            auto v = value();
            if (!v) return false;
            char* end = nullptr;
            const double parsed = std::strtod(v->c_str(), &end);
            // The whole text has to be a number: "60x" stops at the x, an empty text converts
            // nothing, and "1e999" and "nan" are not finite. The range check must come before the
            // cast, since converting a double that the integer type cannot hold is undefined.
            if (end == v->c_str() || *end != '\0' || !std::isfinite(parsed) || parsed < min || parsed > max) return false;
            // For an integer option "1e3" passes as 1000, while "12.5" is refused rather than cut
            // to 12.
            if (std::is_integral_v<T> && parsed != std::floor(parsed)) return false;
            out = static_cast<T>(parsed);
            return true;
        };
        bool ok = true;
        if (arg == "--demo") o.demo = true;
        else if (arg == "--quiet") o.quiet = true;
        else if (arg == "--seconds") ok = number(o.seconds, 0, kMaxSeconds);
        else if (arg == "--frames") ok = number(o.frames, 0, kMaxFrames);
        else if (arg == "--fps") ok = number(o.fps, kMinFps, kMaxFps);
        else if (arg == "--width") ok = number(o.width, 1, kMaxScreenSide);
        else if (arg == "--height") ok = number(o.height, 1, kMaxScreenSide);
        else if (arg == "--sdk-level") ok = number(o.sdkLevel, 1, kMaxSdkLevel);
        else if (arg == "--scene") { auto v = value(); ok = v.has_value(); if (ok) o.scene = *v; }
        else if (arg == "--data-dir") { auto v = value(); ok = v.has_value(); if (ok) o.dataDir = *v; }
        else if (arg == "--content") { auto v = value(); ok = v.has_value(); if (ok) o.content = *v; }
        else if (arg == "--content-url") { auto v = value(); ok = v.has_value(); if (ok) o.contentUrl = *v; }
        else if (arg == "--assets-dir") { auto v = value(); ok = v.has_value(); if (ok) o.assetsDir = *v; }
        else if (arg == "--culture") { auto v = value(); ok = v.has_value(); if (ok) o.culture = *v; }
        else if (arg == "--version") { auto v = value(); ok = v.has_value(); if (ok) o.version = *v; }
        else if (arg == "--device-id") { auto v = value(); ok = v.has_value(); if (ok) o.deviceId = *v; }
        else if (arg == "--orientation") {
            auto v = value();
            auto parsed = v ? ParseOrientation(*v) : std::nullopt;
            ok = parsed.has_value();
            if (ok) o.orientation = *parsed;
        } else if (arg == "--language") {
            auto v = value();
            // An unknown name also clears a language set earlier, but ok is then false and the
            // options are dropped as a whole.
            o.language = v ? engine::SystemLanguageFromName(*v) : std::nullopt;
            ok = o.language.has_value();
        } else if (arg == "--reachability") {
            auto v = value();
            ok = v && (*v == "none" || *v == "carrier" || *v == "wifi");
            if (ok)
                o.reachability = *v == "none"      ? engine::NetworkReachability::NotReachable
                                 : *v == "carrier" ? engine::NetworkReachability::ReachableViaCarrierDataNetwork
                                                   : engine::NetworkReachability::ReachableViaLocalAreaNetwork;
        } else if (arg == "--help" || arg == "-h") {
            Usage();
            std::exit(0);
        } else {
            ok = false;
        }
        if (!ok) {
            // If a value was taken, i already points at it: "--fps abc" reports "abc", while a
            // final "--fps" with no value reports "--fps" itself.
            std::fprintf(stderr, "player: bad or incomplete argument: %s\n", argv[i]);
            Usage();
            return std::nullopt;
        }
    }
    // Done after the loop so that --demo wins over --scene whichever comes first.
    if (o.demo) o.scene = demo::BootScene();
    return o;
}

// The default data folder: fresh for each run, so runs side by side never share it; removed at exit.
struct RunFolder {
    // Stays empty when --data-dir is given, and the destructor then removes nothing, so a folder
    // the user chose is kept.
    std::filesystem::path path;
    RunFolder() = default;
    // A copy would remove the folder at its own end, while the run may still be using it.
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    ~RunFolder() {
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing; an exception leaving
        // a destructor would end the process.
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

// Picks the root folder, creates the four folders and only then hands their paths to the engine,
// so the engine is not given a path whose folder could not be made. An assets folder from
// --assets-dir may lie outside the root and is then not removed with it.
bool SetUpFolders(const Options& o, RunFolder& runFolder) {
    namespace fs = std::filesystem;
    fs::path root(o.dataDir);
    if (root.empty()) {
        std::error_code ec;
        // mkdtemp writes the unique name over the six X's in place, so the pattern has to be a
        // writable string.
        std::string pattern = (fs::temp_directory_path(ec) / "appmain-player-XXXXXX").string();
        // ec is tested first: without a temp directory the pattern would be a relative path, and
        // mkdtemp would create the folder in the working directory.
        if (ec || !::mkdtemp(pattern.data())) {
            std::fprintf(stderr, "player: cannot make a data folder\n");
            return false;
        }
        // Recorded as soon as the folder exists, so it is removed even if a later step here fails.
        root = runFolder.path = pattern;
    }
    const fs::path assets = o.assetsDir.empty() ? root / "assets" : fs::path(o.assetsDir);
    std::error_code ec;
    for (const fs::path& dir : {root / "persistent", root / "files", root / "cache", assets}) {
        // A folder that already exists is no error, so a later run can use the same --data-dir
        // again.
        fs::create_directories(dir, ec);
        if (ec) {
            std::fprintf(stderr, "player: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
            return false;
        }
    }
    engine::Application::SetPersistentDataPath((root / "persistent").string());
    engine::Application::SetInternalFilesPath((root / "files").string());
    engine::Application::SetTemporaryCachePath((root / "cache").string());
    engine::Application::SetStreamingAssetsPath(assets.string());
    return true;
}

// Gives the engine its device facts, then builds the Java classes that answer the same questions.
// Both sides get the SDK level from the same option, so they cannot disagree at start.
void SetUpDevice(const Options& o) {
    engine::Screen::SetResolution(o.width, o.height);
    engine::Screen::SetOrientation(o.orientation);
    if (o.language) engine::Application::SetSystemLanguage(*o.language);
    if (!o.culture.empty()) engine::Application::SetCurrentCultureName(o.culture);
    engine::Application::SetInternetReachability(o.reachability);
    engine::Application::SetAndroidSdkLevel(o.sdkLevel);
    if (!o.version.empty()) engine::Application::SetVersion(o.version);
    if (!o.deviceId.empty()) engine::Application::SetDeviceUniqueIdentifier(o.deviceId);
    // The Java side's build facts, as the device reports them.
    auto& java = android::JavaRegistry::Instance();
    java.Define("android.os.Build$VERSION")->AddStaticField("SDK_INT", android::JavaValue(o.sdkLevel));
    // The activity answers its files folder as the app's internal files path.
    auto file = java.Define("java.io.File");
    file->AddMethod("toString", [](android::FakeObject&, const android::JavaArgs&) {
        // The path is read when toString is called, not when the method is defined, so a later
        // change of the engine's path shows here too.
        return android::JavaValue(engine::Application::internalFilesPath());
    });
    auto activity = java.Define("android.app.Activity");
    // The lambda keeps its own handle on the File class, as the local variable is gone by the time
    // the app calls getFilesDir. Each call makes a new File instance.
    activity->AddMethod("getFilesDir", [file](android::FakeObject&, const android::JavaArgs&) {
        return android::JavaValue(file->NewInstance());
    });
    android::SetCurrentActivity(activity->NewInstance());
}

// The rate is taken over the time that really passed since the last summary, not over a nominal
// second: 61 frames in 1.02 s print as 59.8. A zero length prints 0.0 instead of dividing by it.
void PrintSummary(double seconds, long frames, long framesThisSecond, double secondLength) {
    const auto scene = engine::SceneManager::GetActiveScene();
    std::printf("player: t=%.1fs frames=%ld fps=%.1f scene=%s objects=%zu\n", seconds, frames,
                secondLength > 0 ? static_cast<double>(framesThisSecond) / secondLength : 0.0, scene.name().c_str(),
                engine::Engine::ObjectCount());
    // stdout is usually block-buffered when it goes to a pipe or file, so without the flush a
    // watching process would see the lines late.
    std::fflush(stdout);
}

}  // namespace

// Returns 2 for bad arguments and 1 when the folders or the demo cannot be set up; otherwise the
// code comes from the demo, the app or a reached limit. Folders, device facts and demo content are
// all in place before the engine starts.
int main(int argc, char** argv) {
    const auto parsed = Parse(argc, argv);
    if (!parsed) return 2;
    const Options& options = *parsed;

    engine::Debug::SetConsoleOutput(!options.quiet);
    // Lives until main returns, so the folder is still there during Shutdown and the demo's
    // teardown.
    RunFolder runFolder;
    if (!SetUpFolders(options, runFolder)) return 1;
    SetUpDevice(options);
    if (options.demo && !demo::SetUp({.contentDir = options.content.empty() ? APPMAIN_DEMO_CONTENT : options.content,
                                      .contentUrl = options.contentUrl}))
        return 1;
    // The handler only raises the flag; the loop turns it into an ordinary quit at its next frame,
    // so Shutdown and the folder's removal still happen.
    std::signal(SIGINT, [](int) { g_interrupted = true; });
    std::signal(SIGTERM, [](int) { g_interrupted = true; });

    // The boot loader's module registers the real boot scene; until then it is empty.
    if (!engine::SceneManager::IsSceneRegistered(kBootScene)) engine::SceneManager::RegisterScene(std::string(kBootScene), [](engine::Scene) {});

    // Switched before Start, so the first scene already runs on real time.
    platform::VirtualClock::Instance().UseRealTime();
    engine::Engine::Start(options.scene);
    std::printf("player: started scene=%s screen=%dx%d %s data=%s\n", engine::SceneManager::GetActiveScene().name().c_str(),
                engine::Screen::width(), engine::Screen::height(),
                engine::ScreenOrientationName(engine::Screen::orientation()),
                engine::Application::persistentDataPath().c_str());

    using Clock = std::chrono::steady_clock;
    // The steady clock does not jump when the system time is changed, which would otherwise
    // stretch a sleep or end the run early.
    const auto start = Clock::now();
    // The cast cuts to whole clock ticks: with nanosecond ticks, 60 fps becomes 16,666,666 ns.
    const auto framePeriod = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / options.fps));
    auto nextFrame = start;
    long frames = 0, framesAtLastSummary = 0;
    double lastSummary = 0;
    bool running = true;
    std::optional<int> demoExit;
    while (running) {
        // Deadlines are absolute, so the work of a frame is absorbed by the next sleep: after a 5
        // ms frame at 60 fps the loop sleeps about 11.7 ms, not a full period.
        nextFrame += framePeriod;
        std::this_thread::sleep_until(nextFrame);
        // Asked before Tick, so the engine can act on the request in this same frame.
        if (g_interrupted) engine::Application::Quit();
        // When this turns false the rest of the pass still runs, so the last frame is counted and
        // the demo still gets its look at it.
        running = engine::Engine::Tick();
        ++frames;
        // The test is whether the demo returned a code at all, not what the code is, so 0 ends the
        // loop as well.
        if (options.demo && (demoExit = demo::AfterFrame())) break;
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        // Below 1 fps each frame prints its own line: at 0.5 fps a summary covers one frame and
        // about 2 s.
        if (elapsed - lastSummary >= 1.0) {
            PrintSummary(elapsed, frames, frames - framesAtLastSummary, elapsed - lastSummary);
            lastSummary = elapsed;
            framesAtLastSummary = frames;
        }
        // Checked after the frame, so at least one frame runs however small the limit; --frames 1
        // runs exactly one. The time limit can be passed by up to about a frame.
        if ((options.seconds > 0 && elapsed >= options.seconds) || (options.frames > 0 && frames >= options.frames)) break;
        // A slow frame does not make the loop race to catch up.
        if (Clock::now() > nextFrame + framePeriod) nextFrame = Clock::now();
    }
    // A quit counts even if a limit or the demo ended the loop in the same frame, because running
    // keeps Tick's last answer.
    const bool quit = !running;
    engine::Engine::Shutdown();
    // The demo's code wins over the app's, and a reached limit counts as success.
    const int code = demoExit ? *demoExit : quit ? engine::Application::exitCode() : 0;
    // Mirrors the start, where demo::SetUp came before Engine::Start.
    if (options.demo) demo::TearDown();
    std::printf("player: stopped after %ld frames (%s), exit code %d\n", frames, quit ? "the app quit" : demoExit ? "the demo ended" : "limit reached", code);
    return code;
}
