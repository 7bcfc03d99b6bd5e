#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "rpc/DirEZAD/DomainInfo.h"
#include "task/Task.h"

namespace engine {
class RuntimeInitializeOnLoad;
}

// A list of addresses, or none when the service could not be asked.
using IpList = std::optional<std::vector<std::string>>;

// One static Java call per operation on the public-DNS SDK's Java wrapper. A thread other than
// the main thread is attached to the Java VM for the duration of each call. Without the wrapper
// class an operation calls nothing and answers its "no wrapper" value (none, "", false or 0);
// Java exceptions propagate, except where noted.
class AndroidDirezadHelper {
public:
    static constexpr std::string_view kWrapperClassName = "com.tandelle.sdk.wrapper.DirezadWrapper";
    static constexpr std::string_view HTTP = "http";
    static constexpr std::string_view HTTPS = "https";
    static constexpr std::string_view QTYPE_IPV4 = "1";
    static constexpr std::string_view QTYPE_IPV6 = "28";

    static void setAccessKeyId(const std::string& accessKeyId);
    static void setAccessKeySecret(const std::string& accessKeySecret);
    static void setCacheEnable(bool enable);
    static void setEnableCache(bool enable);
    static void setSchedulePrefetchEnable(bool enable);
    static void setEnableSchedulePrefetch(bool enable);
    static void setIspEnable(bool enable);
    static void setSpeedTestEnable(bool enable);
    static void setEnableSpeedTest(bool enable);
    static void setShortEnable(bool enable);
    static void setEnableShort(bool enable);
    static void setIpv6Enable(bool enable);
    static void setEnableIPv6(bool enableIPv6);
    static void setEnableLogger(bool enableLogger);
    static void setCacheCountLimit(int cacheCountLimit);
    static void setSpeedPort(int speedPort);
    static void setMaxNegativeCache(int maxNegativeCache);
    static void setMaxCacheTTL(int maxCacheTTL);
    static void setMaxTtlCache(int maxTtlCache);
    static void setMinTtlCache(int minTtlCache);
    // An empty text passes HTTP.
    static void setSchemaType(const std::string& schemaType);
    // The hosts go as one text joined with ";".
    static void setPreloadDomains(const std::vector<std::string>& hosts);
    static void setPreloadDomains(std::string_view type, const std::vector<std::string>& hosts);
    // Looks up the current activity only: no wrapper method takes the account id yet.
    static void setAccountId(const std::string& accountId);

    static std::optional<std::string> getAccessKeyId();
    static std::optional<std::string> getAccessKeySecret();
    static std::optional<std::string> getAccountId();
    static std::optional<std::string> getSchemaType();
    static std::string getRequestReportInfo();
    static bool isEnableSpeedTest();
    static bool ispEnable();
    static bool getEnableCache();
    static bool iSEnableShort();
    static bool isEnableIPv6();
    static bool isEnableSchedulePrefetch();
    static int getMaxNegativeCache();
    static int getMaxTtlCache();
    static int getSpeedPort();
    static int getMinTtlCache();

    // Address lists: the ";"-separated answer without empty pieces; a null answer is an empty list.
    static IpList getIpsByCacheWithDomain(const std::string& host, bool expiredIPEnabled);
    static IpList getIpv4ByCacheWithDomain(const std::string& host, bool expiredIPEnabled);
    static IpList getIpv6ByCacheWithDomain(const std::string& host, bool expiredIPEnabled);
    static IpList getIpsByHost(const std::string& hostName);
    // Never throws: a failed Java call is logged and gives none.
    static IpList getIPsV4ByHost(const std::string& hostName);
    static IpList getIPsV6ByHost(const std::string& hostName);
    static std::optional<std::string> getIPV4ByHost(const std::string& hostName);
    static std::optional<std::string> getIPV6ByHost(const std::string& hostName);
    // A null or empty answer gives none; otherwise the answer is one JSON object.
    static std::optional<DomainInfo> getIPV4DInfoByUrl(const std::string& url);
    static std::optional<DomainInfo> getIPV6DInfoByUrl(const std::string& url);
    // A JSON array; a decoding failure is logged and the records decoded so far are given.
    static platform::Task<std::optional<std::vector<DomainInfo>>> getIPsV4DInfoByUrl(const std::string& url);
    static platform::Task<std::optional<std::vector<DomainInfo>>> getIPsV6DInfoByUrl(const std::string& url);

    // Each field from the member of the same name, as its text form; a missing member is none.
    static DomainInfo GetDomainInfoByJObject(const nlohmann::json& token);

    // The main thread never attaches or detaches here.
    static void SetMainThreadId(int threadId);
    static int MainThreadId() { return mainThreadId.load(); }
    // A small number per thread, given in the order threads first ask (1, 2, ...).
    static int CurrentManagedThreadId();

    // False on the main thread; otherwise whether attaching to the Java VM succeeded.
    static bool TryAttachToJvm();

    // Attaches an off-main thread for its lifetime, unless it is attached already; detaches at
    // the end only what it attached.
    class JvmAttachment {
    public:
        JvmAttachment();
        ~JvmAttachment();
        JvmAttachment(const JvmAttachment&) = delete;
        JvmAttachment& operator=(const JvmAttachment&) = delete;

    private:
        bool attached_;
    };

private:
    // Start-up hook on the main thread, before the first scene loads.
    static void InitMainThread();
    static engine::RuntimeInitializeOnLoad initMainThreadHook;

    static inline std::atomic<int> mainThreadId{-1};
};
