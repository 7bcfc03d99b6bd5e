#pragma once

// The request context of the online services: who is asking (distro, device, game, SDK version,
// login token) and in which language. Once PrepareHttpClient has attached an HTTP client, every
// setter rewrites its header on that client at once; before that the setters only store values.
// Used on the main thread: the client's default headers are not synchronised with sends.

#include <memory>
#include <string>
#include <string_view>

#include "net/HttpClient.h"

namespace Tandelle::Services::Core {

class SdkContext {
public:
    // The version of this module, sent as "x-sdk-version".
    static constexpr std::string_view ModuleVersion = "1.19.20.0";

    // A context without a client or token; the locale is the device's language and region.
    static SdkContext From(std::string distroId, std::string gameLang, std::string version, std::string gameId);

    // Attaches `httpClient` and writes every header of the context into its default headers,
    // replacing any value a former call left there. Returns `httpClient`.
    std::shared_ptr<platform::HttpClient> PrepareHttpClient(std::shared_ptr<platform::HttpClient> httpClient);

    const std::string& GameLang() const { return _gameLang; }
    // Also rebuilds "Accept-Language" and "x-game-lang".
    void SetGameLang(std::string value);
    const std::string& Token() const { return _token; }
    // "Authorization: Bearer <token>"; an empty token removes the header.
    void SetToken(std::string value);
    const std::string& Locale() const { return _locale; }
    void SetLocale(std::string value);
    const std::string& DistroId() const { return _distroId; }
    void SetDistroId(std::string value);
    const std::string& UniqueId() const { return _uniqueId; }
    void SetUniqueId(std::string value);
    const std::string& GameVersion() const { return _gameVersion; }
    void SetGameVersion(std::string value);
    const std::string& GameId() const { return _gameId; }
    void SetGameId(std::string value);
    const std::string& SDKVersion() const { return _sdkVersion; }
    void SetSDKVersion(std::string value);

    // The attached client, or null.
    const std::shared_ptr<platform::HttpClient>& HttpClient() const { return httpClient_; }

private:
    void ReplaceHeader(std::string_view name, const std::string& value);
    void ApplyToken();
    void SettingAcceptLanguage();

    std::shared_ptr<platform::HttpClient> httpClient_;
    std::string _gameLang;
    std::string _token;
    std::string _locale;
    std::string _distroId;
    std::string _uniqueId;
    std::string _gameVersion;
    std::string _gameId;
    std::string _sdkVersion;
};

}  // namespace Tandelle::Services::Core
