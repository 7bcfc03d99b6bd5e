#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "rpc/DirEZAD/AndroidDirezadHelper.h"
#include "rpc/DirEZAD/DomainInfo.h"
#include "task/Task.h"

// The public-DNS SDK's facade for the game's code. Each operation makes its Java call through
// AndroidDirezadHelper on the calling thread, except getIPsV4ByHost, which runs it on the single
// worker of NoMainThreadRunner. Task-returning operations other than getIPsV4ByHost answer a task
// that is already done (a Java failure is stored in it). Access keys and secrets are never logged.
class DirezadHelper {
public:
    // Android API level above 25, checked once per process; any failure reads as unsupported.
    static bool IsSupportedPDNS();
    static void SetMainThreadId(int threadId);

    static void setAccessKeyId(const std::string& accessKeyId);
    static void setAccesskeySecret(const std::string& accesskeySecret);
    static void setCacheEnable(bool enable);
    static void setSchedulePrefetchEnable(bool enable);
    static void setIspEnable(bool enable);
    static void setSpeedTestEnable(bool enable);
    static void setShortEnable(bool enable);
    static void setIpv6Enable(bool enable);
    static void setEnableIPv6(bool enableIPv6);
    static void setEnableLogger(bool enableLogger);
    static void setCacheCountLimit(int cacheCountLimit);
    static void setSpeedPort(int speedPort);
    static void setMaxNegativeCache(int maxNegativeCache);
    static void setMaxCacheTTL(int maxCacheTTL);
    static void setMinTtlCache(int minTtlCache);
    // 1 selects https, anything else http.
    static void setScheme(int scheme);
    static void setPreloadDomains(const std::vector<std::string>& hosts);
    static void setPreloadDomainsV4(const std::vector<std::string>& hosts);
    static void setPreloadDomainsV6(const std::vector<std::string>& hosts);
    // The SDK's own time limits apply; this does nothing.
    static void setTimeout(int timeout);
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

    static IpList getIpsByCacheWithDomain(const std::string& host, bool expiredIPEnabled);
    static IpList getIpv4ByCacheWithDomain(const std::string& host, bool expiredIPEnabled);
    static IpList getIpv6ByCacheWithDomain(const std::string& host, bool expiredIPEnabled);

    static platform::Task<IpList> getIpsByHost(const std::string& hostName);
    // Queued on the runner's worker; never fails (a failed Java call gives none). When `abandon`
    // is requested before the worker reaches the look-up, the Java call is skipped (none).
    static platform::Task<IpList> getIPsV4ByHost(const std::string& hostName, std::stop_token abandon = {});
    static platform::Task<IpList> getIPsV6ByHost(const std::string& hostName);
    static platform::Task<std::optional<std::string>> getIPV4ByHost(const std::string& hostName);
    static platform::Task<std::optional<std::string>> getIPV6ByHost(const std::string& hostName);
    static platform::Task<std::optional<DomainInfo>> getIPV4DInfoByUrl(const std::string& url);
    static platform::Task<std::optional<DomainInfo>> getIPV6DInfoByUrl(const std::string& url);
    static platform::Task<std::optional<std::vector<DomainInfo>>> getIPsV4DInfoByUrl(const std::string& url);
    static platform::Task<std::optional<std::vector<DomainInfo>>> getIPsV6DInfoByUrl(const std::string& url);

private:
    static bool GetOsVersionIsSupported();
};
