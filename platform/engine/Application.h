#pragma once

// App and device facts. Sane defaults for a headless run; tests and the player set them.
// Every accessor is thread-safe.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Debug.h"

namespace engine {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

enum class RuntimePlatform { Android, IPhonePlayer, LinuxPlayer, WindowsPlayer, OSXPlayer, LinuxEditor, WindowsEditor, OSXEditor };

enum class SystemLanguage {
    Afrikaans, Arabic, Basque, Belarusian, Bulgarian, Catalan, Chinese, Czech, Danish, Dutch, English,
    Estonian, Faroese, Finnish, French, German, Greek, Hebrew, Hungarian, Icelandic, Indonesian, Italian,
    Japanese, Korean, Latvian, Lithuanian, Norwegian, Polish, Portuguese, Romanian, Russian, SerboCroatian,
    Slovak, Slovenian, Spanish, Swedish, Thai, Turkish, Ukrainian, Vietnamese, ChineseSimplified,
    ChineseTraditional, Hindi, Unknown
};

// The member's name ("ChineseSimplified"); SystemLanguageFromName is its inverse (nullopt when unknown).
const char* SystemLanguageName(SystemLanguage language);
std::optional<SystemLanguage> SystemLanguageFromName(std::string_view name);
const char* RuntimePlatformName(RuntimePlatform platform);

class Application {
public:
    static std::string persistentDataPath();
    static std::string streamingAssetsPath();  // the packaged-assets folder
    static std::string internalFilesPath();    // the app's private files folder
    static std::string temporaryCachePath();
    static RuntimePlatform platform();          // default Android
    static bool isEditor();                     // default false
    static bool isMobilePlatform();
    static std::string version();               // default "1.0.0"
    static std::string identifier();            // default "com.tandelle.app"
    static SystemLanguage systemLanguage();     // default English
    static std::string currentCultureName();    // default "en-US"
    static NetworkReachability internetReachability();  // default ReachableViaLocalAreaNetwork
    static int androidSdkLevel();               // default 33
    static std::string deviceUniqueIdentifier();
    static std::string deviceModel();
    static bool isFocused();
    static bool isPlaying();                    // the engine has started and not quit

    // Reads a file under the packaged-assets folder; nullopt when missing or the path leaves it.
    static std::optional<std::string> ReadStreamingAsset(std::string_view relativePath);

    // Recorded; the player prints them.
    static void OpenURL(std::string url);
    static std::vector<std::string> openedUrls();
    // Recorded; the frame loop stops after the current frame (OnApplicationQuit is raised).
    static void Quit(int exitCode = 0);
    static bool quitRequested();
    static int exitCode();

    // Every log entry from every thread, on the logging thread.
    static LogCallbackList& logMessageReceivedThreaded() { return Debug::Callbacks(); }

    static void SetPersistentDataPath(std::string path);
    static void SetStreamingAssetsPath(std::string path);
    static void SetInternalFilesPath(std::string path);
    static void SetTemporaryCachePath(std::string path);
    static void SetPlatform(RuntimePlatform platform);
    static void SetIsEditor(bool editor);
    static void SetVersion(std::string version);
    static void SetIdentifier(std::string identifier);
    static void SetSystemLanguage(SystemLanguage language);
    static void SetCurrentCultureName(std::string name);
    static void SetInternetReachability(NetworkReachability reachability);
    static void SetAndroidSdkLevel(int level);
    static void SetDeviceUniqueIdentifier(std::string id);
    static void SetDeviceModel(std::string model);

    // Back to the defaults (tests); the engine's Reset calls it.
    static void ResetForTests();

private:
    friend class Engine;
    static void SetFocused(bool focused);
    static void SetPlaying(bool playing);
    static void ClearQuit();
};

}  // namespace engine
