/*
 * Offers the address lookup operations to the rest of the program and forwards them to
 * AndroidDirezadHelper, adding a cached Android version check and task results. Most lookups run
 * on the calling thread and come back as finished tasks, with failures stored in the task; the
 * IPv4 list lookup by host is instead queued on NoMainThreadRunner. Settings and getters pass
 * straight through, so they keep the lower layer's "no wrapper" values and exceptions. The only
 * state held here is the version answer, guarded by a mutex.
 */
#include "rpc/DirEZAD/DirezadHelper.h"

#include <mutex>
#include <string>

#include "android/JavaObject.h"
#include "engine/Debug.h"
#include "rpc/DirEZAD/NoMainThreadRunner.h"
#include "rpc/TestHooks.h"

using engine::Debug;

namespace {

// Guards isOsVersionSupported and is held during the first check, so threads asking at the same
// time wait for one answer.
std::mutex osCheckMutex;
// Empty means not asked yet; a stored false is an answer and is not asked again.
std::optional<bool> isOsVersionSupported;

// The answer (or the failure) of a call made here, as a finished task.
template <class F>
auto Completed(F fn) -> platform::Task<std::invoke_result_t<F&>> {
    using T = std::invoke_result_t<F&>;
    // fn runs here, before Completed returns, so the callers' lambdas may capture their arguments
    // by reference. The caller is blocked until the Java call ends.
    try {
        return platform::Task<T>::FromResult(fn());
    } catch (...) {
        // Whatever was thrown is kept in the task, so the caller meets it when taking the result
        // and not at the call itself.
        return platform::Task<T>::FromException(std::current_exception());
    }
}

}  // namespace

// Reads the system version on the first call only. A failed read is cached as false as well, so
// support stays off until the test reset clears the value.
bool DirezadHelper::IsSupportedPDNS() {
    std::lock_guard lock(osCheckMutex);
    if (!isOsVersionSupported) isOsVersionSupported = GetOsVersionIsSupported();
    return *isOsVersionSupported;
}

bool DirezadHelper::GetOsVersionIsSupported() {
    try {
        // Comes first so that the thread is attached before the class lookup and stays so until
        // version is gone.
        AndroidDirezadHelper::JvmAttachment attachment;
        android::JavaClass version = android::JavaClass::Get("android.os.Build$VERSION");
        const std::int32_t level = version.GetStatic<std::int32_t>("SDK_INT");
        version.Dispose();
        // API level 26, which is Android 8.0, is the lowest that passes: 26 gives true and 25
        // gives false.
        return level > 25;
    } catch (...) {
        // When the version cannot be read, for example because the class lookup throws, the
        // platform counts as unsupported.
        return false;
    }
}

// Clears the state of both layers. The version lock is released before the lower reset takes its
// own lock, so the two are not held together.
void Tandelle::RPC::TestHooks::ResetDirezad() {
    {
        std::lock_guard lock(osCheckMutex);
        isOsVersionSupported.reset();
    }
    ResetAndroidDirezad();
}

// Expects a number from AndroidDirezadHelper::CurrentManagedThreadId, taken on the main thread.
// With another thread's number, that thread would go unattached, and the main thread could be
// attached and detached around calls.
void DirezadHelper::SetMainThreadId(int threadId) { AndroidDirezadHelper::SetMainThreadId(threadId); }

void DirezadHelper::setAccessKeyId(const std::string& accessKeyId) { AndroidDirezadHelper::setAccessKeyId(accessKeyId); }
void DirezadHelper::setAccesskeySecret(const std::string& accesskeySecret) {
    AndroidDirezadHelper::setAccessKeySecret(accesskeySecret);
}
void DirezadHelper::setCacheEnable(bool enable) { AndroidDirezadHelper::setCacheEnable(enable); }
void DirezadHelper::setSchedulePrefetchEnable(bool enable) { AndroidDirezadHelper::setSchedulePrefetchEnable(enable); }
void DirezadHelper::setIspEnable(bool enable) { AndroidDirezadHelper::setIspEnable(enable); }
void DirezadHelper::setSpeedTestEnable(bool enable) { AndroidDirezadHelper::setSpeedTestEnable(enable); }
void DirezadHelper::setShortEnable(bool enable) { AndroidDirezadHelper::setShortEnable(enable); }
void DirezadHelper::setIpv6Enable(bool enable) { AndroidDirezadHelper::setIpv6Enable(enable); }
void DirezadHelper::setEnableIPv6(bool enableIPv6) { AndroidDirezadHelper::setEnableIPv6(enableIPv6); }
void DirezadHelper::setEnableLogger(bool enableLogger) { AndroidDirezadHelper::setEnableLogger(enableLogger); }
void DirezadHelper::setCacheCountLimit(int cacheCountLimit) { AndroidDirezadHelper::setCacheCountLimit(cacheCountLimit); }
void DirezadHelper::setSpeedPort(int speedPort) { AndroidDirezadHelper::setSpeedPort(speedPort); }
void DirezadHelper::setMaxNegativeCache(int maxNegativeCache) {
    AndroidDirezadHelper::setMaxNegativeCache(maxNegativeCache);
}
// Ends in the Java call setMaxTtlCache, so getMaxTtlCache below is its reading side.
void DirezadHelper::setMaxCacheTTL(int maxCacheTTL) { AndroidDirezadHelper::setMaxCacheTTL(maxCacheTTL); }
void DirezadHelper::setMinTtlCache(int minTtlCache) { AndroidDirezadHelper::setMinTtlCache(minTtlCache); }
void DirezadHelper::setScheme(int scheme) {
    // Only 1 selects "https"; 0, 2 or a negative number all select "http".
    AndroidDirezadHelper::setSchemaType(
        std::string(scheme == 1 ? AndroidDirezadHelper::HTTPS : AndroidDirezadHelper::HTTP));
}
void DirezadHelper::setPreloadDomains(const std::vector<std::string>& hosts) {
    AndroidDirezadHelper::setPreloadDomains(hosts);
}
// This and the IPv6 form below pass the DNS record type as text, "1" for A and "28" for AAAA; the
// plain form above sends no type.
void DirezadHelper::setPreloadDomainsV4(const std::vector<std::string>& hosts) {
    AndroidDirezadHelper::setPreloadDomains(AndroidDirezadHelper::QTYPE_IPV4, hosts);
}
void DirezadHelper::setPreloadDomainsV6(const std::vector<std::string>& hosts) {
    AndroidDirezadHelper::setPreloadDomains(AndroidDirezadHelper::QTYPE_IPV6, hosts);
}
void DirezadHelper::setTimeout(int timeout) { (void)timeout; }
void DirezadHelper::setAccountId(const std::string& accountId) { AndroidDirezadHelper::setAccountId(accountId); }

std::optional<std::string> DirezadHelper::getAccessKeyId() { return AndroidDirezadHelper::getAccessKeyId(); }
std::optional<std::string> DirezadHelper::getAccessKeySecret() { return AndroidDirezadHelper::getAccessKeySecret(); }
std::optional<std::string> DirezadHelper::getAccountId() { return AndroidDirezadHelper::getAccountId(); }
std::optional<std::string> DirezadHelper::getSchemaType() { return AndroidDirezadHelper::getSchemaType(); }
std::string DirezadHelper::getRequestReportInfo() { return AndroidDirezadHelper::getRequestReportInfo(); }
bool DirezadHelper::isEnableSpeedTest() { return AndroidDirezadHelper::isEnableSpeedTest(); }
bool DirezadHelper::ispEnable() { return AndroidDirezadHelper::ispEnable(); }
bool DirezadHelper::getEnableCache() { return AndroidDirezadHelper::getEnableCache(); }
bool DirezadHelper::iSEnableShort() { return AndroidDirezadHelper::iSEnableShort(); }
bool DirezadHelper::isEnableIPv6() { return AndroidDirezadHelper::isEnableIPv6(); }
bool DirezadHelper::isEnableSchedulePrefetch() { return AndroidDirezadHelper::isEnableSchedulePrefetch(); }
int DirezadHelper::getMaxNegativeCache() { return AndroidDirezadHelper::getMaxNegativeCache(); }
int DirezadHelper::getMaxTtlCache() { return AndroidDirezadHelper::getMaxTtlCache(); }
int DirezadHelper::getSpeedPort() { return AndroidDirezadHelper::getSpeedPort(); }

// The three cache lookups return their list directly, not as a task, so a Java exception reaches
// the caller at once. An absent list means no wrapper, and an empty one means no addresses.
IpList DirezadHelper::getIpsByCacheWithDomain(const std::string& host, bool expiredIPEnabled) {
    return AndroidDirezadHelper::getIpsByCacheWithDomain(host, expiredIPEnabled);
}
IpList DirezadHelper::getIpv4ByCacheWithDomain(const std::string& host, bool expiredIPEnabled) {
    return AndroidDirezadHelper::getIpv4ByCacheWithDomain(host, expiredIPEnabled);
}
IpList DirezadHelper::getIpv6ByCacheWithDomain(const std::string& host, bool expiredIPEnabled) {
    return AndroidDirezadHelper::getIpv6ByCacheWithDomain(host, expiredIPEnabled);
}

// Despite the task result, the Java call is made on the calling thread before this returns.
platform::Task<IpList> DirezadHelper::getIpsByHost(const std::string& hostName) {
    return Completed([&] { return AndroidDirezadHelper::getIpsByHost(hostName); });
}

// Queues the lookup on the runner, so the result may arrive after this returns. A Java failure is
// logged below and gives nullopt, which therefore covers an abandoned lookup, a missing wrapper
// and a failed call alike.
platform::Task<IpList> DirezadHelper::getIPsV4ByHost(const std::string& hostName, std::stop_token abandon) {
    NoMainThreadRunner& runner = NoMainThreadRunner::Instance();
    // Comes before RunAsync so that the runner is set up when the job is handed over.
    runner.Init();
    // Logs the calling thread's number; the job logs its own, so the two lines show whether the
    // work changed threads.
    Debug::Log("getIPsV4ByHost 线程ID" + std::to_string(AndroidDirezadHelper::CurrentManagedThreadId()));
    // Host name and stop token are captured by value because the job can outlive the caller's
    // arguments.
    return runner.RunAsync([hostName, abandon]() -> IpList {
        // Checked once, when the job starts: a stop requested while it waits skips the Java call,
        // but a later one does not interrupt it.
        if (abandon.stop_requested()) return std::nullopt;
        Debug::Log("线程ID" + std::to_string(AndroidDirezadHelper::CurrentManagedThreadId()));
        return AndroidDirezadHelper::getIPsV4ByHost(hostName);
    });
}

// Unlike the IPv4 form, this runs on the calling thread, takes no stop token and reports a Java
// exception through the task.
platform::Task<IpList> DirezadHelper::getIPsV6ByHost(const std::string& hostName) {
    return Completed([&] { return AndroidDirezadHelper::getIPsV6ByHost(hostName); });
}
platform::Task<std::optional<std::string>> DirezadHelper::getIPV4ByHost(const std::string& hostName) {
    return Completed([&] { return AndroidDirezadHelper::getIPV4ByHost(hostName); });
}
platform::Task<std::optional<std::string>> DirezadHelper::getIPV6ByHost(const std::string& hostName) {
    return Completed([&] { return AndroidDirezadHelper::getIPV6ByHost(hostName); });
}
// Malformed JSON also ends up as a failed task here, because the record is parsed inside
// Completed.
platform::Task<std::optional<DomainInfo>> DirezadHelper::getIPV4DInfoByUrl(const std::string& url) {
    return Completed([&] { return AndroidDirezadHelper::getIPV4DInfoByUrl(url); });
}
platform::Task<std::optional<DomainInfo>> DirezadHelper::getIPV6DInfoByUrl(const std::string& url) {
    return Completed([&] { return AndroidDirezadHelper::getIPV6DInfoByUrl(url); });
}
// Not wrapped in Completed, since the lower layer already returns a finished task that carries a
// failed Java call; wrapping it would nest one task in another.
platform::Task<std::optional<std::vector<DomainInfo>>> DirezadHelper::getIPsV4DInfoByUrl(const std::string& url) {
    return AndroidDirezadHelper::getIPsV4DInfoByUrl(url);
}
platform::Task<std::optional<std::vector<DomainInfo>>> DirezadHelper::getIPsV6DInfoByUrl(const std::string& url) {
    return AndroidDirezadHelper::getIPsV6DInfoByUrl(url);
}
