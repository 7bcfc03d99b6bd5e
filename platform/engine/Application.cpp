/*
 * Holds one process-wide set of app and device facts behind a single mutex. Most accessors name a
 * field by member pointer and let Get or Set lock, copy or assign that field, and unlock. Each
 * call is therefore consistent in itself, but another thread may change things between two calls.
 * Quit and OpenURL only record the request for others to read, and ReadStreamingAsset is the one
 * function here that reads file contents.
 */
#include "engine/Application.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace engine {

namespace {

struct AppState {
    std::string persistentDataPath;
    std::string streamingAssetsPath;
    std::string internalFilesPath;
    std::string temporaryCachePath;
    RuntimePlatform platform = RuntimePlatform::Android;
    bool isEditor = false;
    std::string version = "1.0.0";
    std::string identifier = "com.tandelle.app";
    SystemLanguage systemLanguage = SystemLanguage::English;
    std::string cultureName = "en-US";
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    int androidSdkLevel = 33;
    std::string deviceUniqueIdentifier = "6f1c2e0a9b7d4c3e8a5f1b2d3c4e5f60";
    std::string deviceModel = "Headless Device";
    bool focused = true;
    bool playing = false;
    bool quitRequested = false;
    int exitCode = 0;
    // Grows with each OpenURL, and only ResetForTests empties it.
    std::vector<std::string> openedUrls;

    AppState() {
        // Per process, so test programs running side by side never share folders by accident.
        const auto root = std::filesystem::temp_directory_path() / ("appmain-" + std::to_string(::getpid()));
        // The paths are only put together here and no folder is created. With /tmp as the
        // temporary folder and process id 4321 this one is /tmp/appmain-4321/persistent.
        persistentDataPath = (root / "persistent").string();
        streamingAssetsPath = (root / "assets").string();
        internalFilesPath = (root / "files").string();
        temporaryCachePath = (root / "cache").string();
    }
};

// Not recursive: code that already holds it must use State() directly, because calling Get, Set or
// a public accessor that locks would lock it a second time.
std::mutex g_mutex;

AppState& State() {
    // Allocated once and never deleted, so static destructors and threads still running at exit
    // can use it. The caller must hold g_mutex for as long as it uses the returned reference.
    static AppState* state = new AppState();
    return *state;
}

// Returns by value on purpose: the copy is made before the lock is released, so a later Set cannot
// change a string the caller is still reading.
template <typename T>
T Get(T AppState::*field) {
    std::lock_guard lock(g_mutex);
    return State().*field;
}

// V is deduced apart from T, so a string passed with std::move is moved into the field, while a
// plain lvalue is copied.
template <typename T, typename V>
void Set(T AppState::*field, V&& value) {
    std::lock_guard lock(g_mutex);
    State().*field = std::forward<V>(value);
}

// Indexed by the enum's value, so the order must match SystemLanguage exactly: Chinese is 6 in
// both. The assertion below catches a missing or extra entry but not two that are swapped.
constexpr std::array<const char*, 44> kLanguageNames = {
    "Afrikaans", "Arabic", "Basque", "Belarusian", "Bulgarian", "Catalan", "Chinese", "Czech", "Danish",
    "Dutch", "English", "Estonian", "Faroese", "Finnish", "French", "German", "Greek", "Hebrew", "Hungarian",
    "Icelandic", "Indonesian", "Italian", "Japanese", "Korean", "Latvian", "Lithuanian", "Norwegian", "Polish",
    "Portuguese", "Romanian", "Russian", "SerboCroatian", "Slovak", "Slovenian", "Spanish", "Swedish", "Thai",
    "Turkish", "Ukrainian", "Vietnamese", "ChineseSimplified", "ChineseTraditional", "Hindi", "Unknown"};
static_assert(kLanguageNames.size() == static_cast<std::size_t>(SystemLanguage::Unknown) + 1);

}  // namespace

const char* SystemLanguageName(SystemLanguage language) {
    // A negative value turns into a very large unsigned one, so the single upper-bound check
    // covers both ends of the range.
    const auto index = static_cast<std::size_t>(language);
    return index < kLanguageNames.size() ? kLanguageNames[index] : "Unknown";
}

std::optional<SystemLanguage> SystemLanguageFromName(std::string_view name) {
    // The match is exact and case-sensitive: "english" gives nullopt. "Unknown" is itself in the
    // table, so it gives SystemLanguage::Unknown and not nullopt.
    for (std::size_t i = 0; i < kLanguageNames.size(); ++i)
        if (name == kLanguageNames[i]) return static_cast<SystemLanguage>(i);
    return std::nullopt;
}

const char* RuntimePlatformName(RuntimePlatform platform) {
    // There is no default case, so a compiler can warn when a new enumerator is left out. The
    // return after the switch serves values outside the enum.
    switch (platform) {
        case RuntimePlatform::Android: return "Android";
        case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
        case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
        case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
        case RuntimePlatform::OSXPlayer: return "OSXPlayer";
        case RuntimePlatform::LinuxEditor: return "LinuxEditor";
        case RuntimePlatform::WindowsEditor: return "WindowsEditor";
        case RuntimePlatform::OSXEditor: return "OSXEditor";
    }
    return "Android";
}

std::string Application::persistentDataPath() { return Get(&AppState::persistentDataPath); }
std::string Application::streamingAssetsPath() { return Get(&AppState::streamingAssetsPath); }
std::string Application::internalFilesPath() { return Get(&AppState::internalFilesPath); }
std::string Application::temporaryCachePath() { return Get(&AppState::temporaryCachePath); }
RuntimePlatform Application::platform() { return Get(&AppState::platform); }
bool Application::isEditor() { return Get(&AppState::isEditor); }
bool Application::isMobilePlatform() {
    // Read once, so both comparisons see the same platform even if another thread sets it
    // meanwhile.
    const auto p = platform();
    return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
}
std::string Application::version() { return Get(&AppState::version); }
std::string Application::identifier() { return Get(&AppState::identifier); }
SystemLanguage Application::systemLanguage() { return Get(&AppState::systemLanguage); }
std::string Application::currentCultureName() { return Get(&AppState::cultureName); }
NetworkReachability Application::internetReachability() { return Get(&AppState::reachability); }
int Application::androidSdkLevel() { return Get(&AppState::androidSdkLevel); }
std::string Application::deviceUniqueIdentifier() { return Get(&AppState::deviceUniqueIdentifier); }
std::string Application::deviceModel() { return Get(&AppState::deviceModel); }
bool Application::isFocused() { return Get(&AppState::focused); }
bool Application::isPlaying() { return Get(&AppState::playing); }
std::vector<std::string> Application::openedUrls() { return Get(&AppState::openedUrls); }
bool Application::quitRequested() { return Get(&AppState::quitRequested); }
int Application::exitCode() { return Get(&AppState::exitCode); }

std::optional<std::string> Application::ReadStreamingAsset(std::string_view relativePath) {
    namespace fs = std::filesystem;
    // Normalising first folds inner steps, so checking the first element is enough: "a/../b.txt"
    // becomes "b.txt" and is accepted, while "a/../../b.txt" becomes "../b.txt" and is refused.
    // The empty test below must come before the look at the first element.
    const fs::path relative = fs::path(std::string(relativePath)).lexically_normal();
    // Only files inside the packaged-assets folder: no absolute paths, no climbing out with "..".
    if (relative.empty() || relative.is_absolute() || relative.has_root_name() || *relative.begin() == "..")
        return std::nullopt;
    const fs::path full = fs::path(streamingAssetsPath()) / relative;
    std::error_code ec;
    // The error_code form reports a missing or unreachable path as false instead of throwing. It
    // also turns away folders, such as the path ".", which gets past the checks above.
    if (!fs::is_regular_file(full, ec)) return std::nullopt;
    // Binary mode keeps line endings and zero bytes as stored. An empty file gives an empty
    // string, which callers can tell apart from nullopt.
    std::ifstream in(full, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Application::OpenURL(std::string url) {
    // Not logged: page addresses may carry tokens.
    std::lock_guard lock(g_mutex);
    State().openedUrls.push_back(std::move(url));
}

void Application::Quit(int exitCode) {
    std::lock_guard lock(g_mutex);
    // The first request wins: Quit(3) followed by Quit(0) leaves the exit code at 3.
    if (State().quitRequested) return;
    State().quitRequested = true;
    State().exitCode = exitCode;
}

void Application::SetPersistentDataPath(std::string path) { Set(&AppState::persistentDataPath, std::move(path)); }
void Application::SetStreamingAssetsPath(std::string path) { Set(&AppState::streamingAssetsPath, std::move(path)); }
void Application::SetInternalFilesPath(std::string path) { Set(&AppState::internalFilesPath, std::move(path)); }
void Application::SetTemporaryCachePath(std::string path) { Set(&AppState::temporaryCachePath, std::move(path)); }
void Application::SetPlatform(RuntimePlatform platform) { Set(&AppState::platform, platform); }
void Application::SetIsEditor(bool editor) { Set(&AppState::isEditor, editor); }
void Application::SetVersion(std::string version) { Set(&AppState::version, std::move(version)); }
void Application::SetIdentifier(std::string identifier) { Set(&AppState::identifier, std::move(identifier)); }
void Application::SetSystemLanguage(SystemLanguage language) { Set(&AppState::systemLanguage, language); }
void Application::SetCurrentCultureName(std::string name) { Set(&AppState::cultureName, std::move(name)); }
void Application::SetInternetReachability(NetworkReachability reachability) { Set(&AppState::reachability, reachability); }
void Application::SetAndroidSdkLevel(int level) { Set(&AppState::androidSdkLevel, level); }
void Application::SetDeviceUniqueIdentifier(std::string id) { Set(&AppState::deviceUniqueIdentifier, std::move(id)); }
void Application::SetDeviceModel(std::string model) { Set(&AppState::deviceModel, std::move(model)); }
void Application::SetFocused(bool focused) { Set(&AppState::focused, focused); }
void Application::SetPlaying(bool playing) { Set(&AppState::playing, playing); }

// Clears both fields under one lock, after which Quit accepts a new request and a new exit code.
void Application::ClearQuit() {
    std::lock_guard lock(g_mutex);
    State().quitRequested = false;
    State().exitCode = 0;
}

void Application::ResetForTests() {
    std::lock_guard lock(g_mutex);
    // Assigns into the existing object, so the pointer kept by State stays good. The folder paths
    // are worked out again from the process id, and the recorded addresses and any quit request
    // are dropped.
    State() = AppState();
}

}  // namespace engine
