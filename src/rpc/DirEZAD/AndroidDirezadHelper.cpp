/*
 * Carries each operation to a static method of one Java class through JNI and turns the answer
 * into C++ values. A call passes through Call, which attaches the thread if needed, finds the
 * cached class and invokes the method by name; the helpers above it unbox text, numbers, address
 * lists or JSON records. Threads share the cached class, guarded by a mutex, and the main thread's
 * number, held in an atomic. That number has to be set on the main thread before calls start,
 * because it decides which thread is left out of attaching.
 */
#include "rpc/DirEZAD/AndroidDirezadHelper.h"

#include <mutex>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "android/CurrentActivity.h"
#include "android/JavaObject.h"
#include "android/JavaVm.h"
#include "engine/Debug.h"
#include "engine/RuntimeInitialize.h"
#include "rpc/TestHooks.h"

using android::JavaArgs;
using android::JavaValue;
using engine::Debug;

// Registers InitMainThread to run before the first scene loads, so the main thread's number is
// known before scene code can make a call.
engine::RuntimeInitializeOnLoad AndroidDirezadHelper::initMainThreadHook{
    engine::RuntimeInitializeLoadType::BeforeSceneLoad, "AndroidDirezadHelper.InitMainThread",
    &AndroidDirezadHelper::InitMainThread};

namespace {

// Guards wrapper, which calls from different threads read and fill.
std::mutex lockObject;
// Empty until the first successful lookup; WrapperClass fills it and the test reset disposes of
// it.
android::JavaClass wrapper;

// The wrapper class, cached once found; a missing class is looked for again on the next call.
android::JavaClass WrapperClass() {
    // The lock is held during the lookup too, so threads arriving together do not look the class
    // up twice.
    std::lock_guard lock(lockObject);
    if (wrapper) return wrapper;
    try {
        android::JavaClass found = android::JavaClass::TryGet(AndroidDirezadHelper::kWrapperClassName);
        // Only a class with a real handle is cached; otherwise the empty result below makes Call
        // answer nullopt.
        if (found.GetRawClass() != 0) {
            wrapper = found;
            return found;
        }
    } catch (const std::exception& e) {
        // A failed lookup is logged and then treated like an absent class, so callers get their
        // "no wrapper" value instead of this exception.
        Debug::LogException(e);
    }
    return {};
}

// The answer of a static wrapper call; nullopt when there is no wrapper.
std::optional<JavaValue> Call(std::string_view method, const JavaArgs& args = {}) {
    // Declared before cls so that it is destroyed after it: the thread stays attached through the
    // lookup, the Java call and the release of the local class object. Exceptions from the Java
    // call leave through here, and the detach still happens.
    AndroidDirezadHelper::JvmAttachment attachment;
    const android::JavaClass cls = WrapperClass();
    if (!cls) return std::nullopt;
    return cls.CallStaticWith(method, args);
}

// Unboxes the answer as R, or gives noWrapper when Call found no class. R has to match the Java
// return type, and it is deduced from noWrapper unless the caller names it.
template <class R>
R CallAs(std::string_view method, R noWrapper, const JavaArgs& args = {}) {
    auto answer = Call(method, args);
    return answer ? android::Unbox<R>(*answer) : noWrapper;
}

// A missing wrapper and a null Java text both come out as nullopt here; callers that must tell
// them apart use Call directly, as CallAddresses does.
std::optional<std::string> CallText(std::string_view method, const JavaArgs& args = {}) {
    return CallAs<std::optional<std::string>>(method, std::nullopt, args);
}

IpList SplitAddresses(const std::optional<std::string>& answer) {
    std::vector<std::string> out;
    if (!answer) return out;
    std::string_view rest = *answer;
    while (true) {
        const auto cut = rest.find(';');
        // Without a further ";" cut is npos, and substr then takes the whole remainder, so the
        // last piece needs no case of its own.
        const std::string_view piece = rest.substr(0, cut);
        if (!piece.empty()) out.emplace_back(piece);
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    return out;
}

// Keeps two outcomes apart: nullopt when there is no wrapper, and an empty list when the wrapper
// answered null or text without addresses.
IpList CallAddresses(std::string_view method, const JavaArgs& args) {
    auto answer = Call(method, args);
    if (!answer) return std::nullopt;
    return SplitAddresses(android::Unbox<std::optional<std::string>>(*answer));
}

// Puts ";" between hosts but not at the ends: "a.com" and "b.com" give "a.com;b.com", one host
// stays as it is, and no hosts give an empty text. The hosts are not escaped, so a ";" within one
// would read as a separator.
std::string JoinHosts(const std::vector<std::string>& hosts) {
    std::string joined;
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        if (i) joined += ';';
        joined += hosts[i];
    }
    return joined;
}

std::optional<DomainInfo> CallDomainInfo(std::string_view method, const std::string& url) {
    // The call frame (and its detach) ends before the answer is parsed.
    const auto answer = CallText(method, {JavaValue(url)});
    if (!answer || answer->empty()) return std::nullopt;
    // Malformed JSON or a value that is not an object throws to the caller, unlike in
    // CallDomainInfos, which logs it.
    return AndroidDirezadHelper::GetDomainInfoByJObject(nlohmann::json::parse(*answer));
}

// The Java call runs on the calling thread and the returned task is already finished. A failed
// Java call becomes a failed task, while a decoding failure still gives a successful one.
platform::Task<std::optional<std::vector<DomainInfo>>> CallDomainInfos(std::string_view method,
                                                                        const std::string& url) {
    using Result = std::optional<std::vector<DomainInfo>>;
    std::optional<std::string> answer;
    try {
        answer = CallText(method, {JavaValue(url)});
    } catch (...) {
        return platform::Task<Result>::FromException(std::current_exception());
    }
    // No wrapper, a null answer and an empty text share this result; the JSON text "[]" instead
    // gives a present but empty list.
    if (!answer || answer->empty()) return platform::Task<Result>::FromResult(std::nullopt);
    std::vector<DomainInfo> records;
    try {
        const auto list = nlohmann::json::parse(*answer);
        if (!list.is_array()) throw std::invalid_argument("domain records are not a JSON array");
        // Records are added one by one, so a bad item ends the loop but keeps those before it:
        // with three items of which the second is a number, only the first is returned.
        for (const auto& item : list) records.push_back(AndroidDirezadHelper::GetDomainInfoByJObject(item));
    } catch (const std::exception& e) {
        Debug::LogException(e);
    }
    return platform::Task<Result>::FromResult(Result(std::move(records)));
}

// Gives a member as text whatever its JSON type: "abc" stays abc without quotes, 200 becomes
// "200", and true becomes "true". A JSON null gives an empty text, which keeps it distinct from a
// missing member, which gives nullopt.
std::optional<std::string> MemberText(const nlohmann::json& token, const char* name) {
    const auto it = token.find(name);
    if (it == token.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_null()) return std::string();
    return it->dump();
}

}  // namespace

// The attached check comes first, so an attachment nested in another one, or on a thread attached
// elsewhere, records false and leaves the detach to whoever attached. On the main thread
// TryAttachToJvm gives false, with the same effect.
AndroidDirezadHelper::JvmAttachment::JvmAttachment()
    : attached_(!android::JavaVm::IsCurrentThreadAttached() && TryAttachToJvm()) {}

AndroidDirezadHelper::JvmAttachment::~JvmAttachment() {
    if (attached_) android::JavaVm::DetachCurrentThread();
}

bool AndroidDirezadHelper::TryAttachToJvm() {
    // Until a main thread number is set, the stored -1 equals no thread's number, so every thread
    // counts as off-main.
    if (CurrentManagedThreadId() == mainThreadId.load()) return false;
    try {
        return android::JavaVm::AttachCurrentThread() == android::kJniOk;
    } catch (...) {
        // A throwing attach counts as a failed one, so the JvmAttachment constructor does not pass
        // on exceptions from it.
        return false;
    }
}

int AndroidDirezadHelper::CurrentManagedThreadId() {
    static std::atomic<int> next{1};
    // Initialised once per thread, so a thread keeps its number for life. fetch_add returns the
    // value before the increment, which makes the first number 1. These are not operating system
    // thread ids and must not be mixed with them.
    thread_local const int id = next.fetch_add(1);
    return id;
}

void AndroidDirezadHelper::SetMainThreadId(int threadId) { mainThreadId.store(threadId); }

// Stores the number of whichever thread runs it, so it has to run on the main thread.
void AndroidDirezadHelper::InitMainThread() { SetMainThreadId(CurrentManagedThreadId()); }

// Brings back the start state: the cached class is disposed of under its lock, and no thread
// counts as the main one until a number is set again.
void Tandelle::RPC::TestHooks::ResetAndroidDirezad() {
    {
        std::lock_guard lock(lockObject);
        wrapper.Dispose();
    }
    AndroidDirezadHelper::SetMainThreadId(-1);
}

// The setters ignore Call's answer. Without the wrapper the value is dropped, not kept for later,
// so it has to be set again once the class can be found.
void AndroidDirezadHelper::setAccessKeyId(const std::string& accessKeyId) {
    Call("setAccessKeyId", {JavaValue(accessKeyId)});
}
void AndroidDirezadHelper::setAccessKeySecret(const std::string& accessKeySecret) {
    Call("setAccessKeySecret", {JavaValue(accessKeySecret)});
}
// The Java method names in these strings often differ from the C++ names and must match the Java
// class exactly. Paired setters such as this one and setEnableCache end in the same Java call.
void AndroidDirezadHelper::setCacheEnable(bool enable) { Call("setEnableCache", {JavaValue(enable)}); }
void AndroidDirezadHelper::setEnableCache(bool enable) { setCacheEnable(enable); }
void AndroidDirezadHelper::setSchedulePrefetchEnable(bool enable) {
    Call("setEnableSchedulePrefetch", {JavaValue(enable)});
}
void AndroidDirezadHelper::setEnableSchedulePrefetch(bool enable) { setSchedulePrefetchEnable(enable); }
void AndroidDirezadHelper::setIspEnable(bool enable) { Call("setIspEnable", {JavaValue(enable)}); }
void AndroidDirezadHelper::setSpeedTestEnable(bool enable) { Call("setEnableSpeedTest", {JavaValue(enable)}); }
void AndroidDirezadHelper::setEnableSpeedTest(bool enable) { setSpeedTestEnable(enable); }
void AndroidDirezadHelper::setShortEnable(bool enable) { Call("setEnableShort", {JavaValue(enable)}); }
void AndroidDirezadHelper::setEnableShort(bool enable) { setShortEnable(enable); }
void AndroidDirezadHelper::setIpv6Enable(bool enable) { setEnableIPv6(enable); }
void AndroidDirezadHelper::setEnableIPv6(bool enableIPv6) { Call("setEnableIPv6", {JavaValue(enableIPv6)}); }
void AndroidDirezadHelper::setEnableLogger(bool enableLogger) { Call("setEnableLogger", {JavaValue(enableLogger)}); }
void AndroidDirezadHelper::setCacheCountLimit(int cacheCountLimit) {
    // The explicit 32-bit type selects a Java int argument, and the braces reject a narrowing
    // conversion at compile time.
    Call("setMaxCacheSize", {JavaValue(std::int32_t{cacheCountLimit})});
}
void AndroidDirezadHelper::setSpeedPort(int speedPort) { Call("setSpeedPort", {JavaValue(std::int32_t{speedPort})}); }
void AndroidDirezadHelper::setMaxNegativeCache(int maxNegativeCache) {
    Call("setMaxNegativeCache", {JavaValue(std::int32_t{maxNegativeCache})});
}
void AndroidDirezadHelper::setMaxCacheTTL(int maxCacheTTL) { setMaxTtlCache(maxCacheTTL); }
void AndroidDirezadHelper::setMaxTtlCache(int maxTtlCache) {
    Call("setMaxTtlCache", {JavaValue(std::int32_t{maxTtlCache})});
}
void AndroidDirezadHelper::setMinTtlCache(int minTtlCache) {
    Call("setMinTtlCache", {JavaValue(std::int32_t{minTtlCache})});
}
void AndroidDirezadHelper::setSchemaType(const std::string& schemaType) {
    // Falls back to "http" for an empty text; other text is passed on unchecked.
    Call("setSchemaType", {JavaValue(schemaType.empty() ? std::string(HTTP) : schemaType)});
}
void AndroidDirezadHelper::setPreloadDomains(const std::vector<std::string>& hosts) {
    Call("preLoadDomains", {JavaValue(JoinHosts(hosts))});
}
// Uses the same Java method name as the overload above, with the record type as an extra first
// argument.
void AndroidDirezadHelper::setPreloadDomains(std::string_view type, const std::vector<std::string>& hosts) {
    Call("preLoadDomains", {JavaValue(type), JavaValue(JoinHosts(hosts))});
}

void AndroidDirezadHelper::setAccountId(const std::string& accountId) {
    (void)accountId;  // not passed on: no wrapper method takes it yet
    JvmAttachment attachment;
    const android::JavaClass player = android::JavaClass::TryGet(android::kPlayerClassName);
    if (!player) {
        Debug::LogError("Cannot find class " + std::string(android::kPlayerClassName));
        return;
    }
    if (!player.GetStatic<android::JavaObject>(android::kCurrentActivityField)) Debug::LogError("joActivity is null");
}

std::optional<std::string> AndroidDirezadHelper::getAccessKeyId() { return CallText("getAccessKeyId"); }
std::optional<std::string> AndroidDirezadHelper::getAccessKeySecret() { return CallText("getAccessKeySecret"); }
std::optional<std::string> AndroidDirezadHelper::getAccountId() { return CallText("getAccountId"); }
std::optional<std::string> AndroidDirezadHelper::getSchemaType() { return CallText("getSchemaType"); }
// The type is named because "" alone would deduce a character pointer. The result is empty without
// the wrapper.
std::string AndroidDirezadHelper::getRequestReportInfo() { return CallAs<std::string>("getRequestReportInfo", ""); }
// For the flags and numbers below, false or 0 can be a real answer or mean that there is no
// wrapper; the two cannot be told apart here.
bool AndroidDirezadHelper::isEnableSpeedTest() { return CallAs("isEnableSpeedTest", false); }
bool AndroidDirezadHelper::ispEnable() { return CallAs("ispEnable", false); }
bool AndroidDirezadHelper::getEnableCache() { return CallAs("getEnableCache", false); }
bool AndroidDirezadHelper::iSEnableShort() { return CallAs("iSEnableShort", false); }
bool AndroidDirezadHelper::isEnableIPv6() { return CallAs("isEnableIPv6", false); }
bool AndroidDirezadHelper::isEnableSchedulePrefetch() { return CallAs("isEnableSchedulePrefetch", false); }
int AndroidDirezadHelper::getMaxNegativeCache() { return CallAs<std::int32_t>("getMaxNegativeCache", 0); }
int AndroidDirezadHelper::getMaxTtlCache() { return CallAs<std::int32_t>("getMaxTtlCache", 0); }
int AndroidDirezadHelper::getSpeedPort() { return CallAs<std::int32_t>("getSpeedPort", 0); }
int AndroidDirezadHelper::getMinTtlCache() { return CallAs<std::int32_t>("getMinTtlCache", 0); }

IpList AndroidDirezadHelper::getIpsByCacheWithDomain(const std::string& host, bool expiredIPEnabled) {
    return CallAddresses("getIpsByCacheWithDomain", {JavaValue(host), JavaValue(expiredIPEnabled)});
}
IpList AndroidDirezadHelper::getIpv4ByCacheWithDomain(const std::string& host, bool expiredIPEnabled) {
    return CallAddresses("getIpv4ByCacheWithDomain", {JavaValue(host), JavaValue(expiredIPEnabled)});
}
IpList AndroidDirezadHelper::getIpv6ByCacheWithDomain(const std::string& host, bool expiredIPEnabled) {
    return CallAddresses("getIpv6ByCacheWithDomain", {JavaValue(host), JavaValue(expiredIPEnabled)});
}
IpList AndroidDirezadHelper::getIpsByHost(const std::string& hostName) {
    return CallAddresses("getIpsByHost", {JavaValue(hostName)});
}
// Here nullopt can also stand for a failed call, whereas the IPv6 counterpart lets the exception
// through.
IpList AndroidDirezadHelper::getIPsV4ByHost(const std::string& hostName) {
    try {
        return CallAddresses("getIPsV4ByHost", {JavaValue(hostName)});
    } catch (const std::exception& e) {
        Debug::LogException(e);
        return std::nullopt;
    }
}
IpList AndroidDirezadHelper::getIPsV6ByHost(const std::string& hostName) {
    return CallAddresses("getIPsV6ByHost", {JavaValue(hostName)});
}
std::optional<std::string> AndroidDirezadHelper::getIPV4ByHost(const std::string& hostName) {
    return CallText("getIPV4ByHost", {JavaValue(hostName)});
}
std::optional<std::string> AndroidDirezadHelper::getIPV6ByHost(const std::string& hostName) {
    return CallText("getIPV6ByHost", {JavaValue(hostName)});
}
std::optional<DomainInfo> AndroidDirezadHelper::getIPV4DInfoByUrl(const std::string& url) {
    return CallDomainInfo("getIPV4DInfoByUrl", url);
}
std::optional<DomainInfo> AndroidDirezadHelper::getIPV6DInfoByUrl(const std::string& url) {
    return CallDomainInfo("getIPV6DInfoByUrl", url);
}
platform::Task<std::optional<std::vector<DomainInfo>>> AndroidDirezadHelper::getIPsV4DInfoByUrl(const std::string& url) {
    return CallDomainInfos("getIPsV4DInfoByUrl", url);
}
platform::Task<std::optional<std::vector<DomainInfo>>> AndroidDirezadHelper::getIPsV6DInfoByUrl(const std::string& url) {
    return CallDomainInfos("getIPsV6DInfoByUrl", url);
}

DomainInfo AndroidDirezadHelper::GetDomainInfoByJObject(const nlohmann::json& token) {
    // Stops a non-object before any member is read; CallDomainInfos relies on this exception to
    // end its loop.
    if (!token.is_object()) throw std::invalid_argument("a domain record is not a JSON object");
    DomainInfo info;
    info.code = MemberText(token, "code");
    info.id = MemberText(token, "id");
    info.url = MemberText(token, "url");
    info.host = MemberText(token, "host");
    info.data = MemberText(token, "data");
    info.startTime = MemberText(token, "startTime");
    info.stopTime = MemberText(token, "stopTime");
    return info;
}
