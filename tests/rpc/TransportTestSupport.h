#pragma once

// What the transport and certificate-policy tests share: certificates generated here, the Java
// side with a chosen Android level and the public-DNS wrapper, settings reset between tests.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../platform/net/TestCertificates.h"
#include "../platform/net/TestServer.h"
#include "android/JavaRegistry.h"
#include "android/JavaVm.h"
#include "android/ScriptedFake.h"
#include "net/HostRouting.h"
#include "net/ServerCertificateValidation.h"
#include "net/X509Certificate2.h"
#include "rpc/DirEZAD/DirezadHelper.h"
#include "rpc/DirEZAD/NoMainThreadRunner.h"
#include "rpc/RPCClient.h"
#include "rpc/RPCSettings.h"
#include "rpc/TestHooks.h"
#include "task/MainThreadDispatcher.h"
#include "task/Task.h"

namespace rpctest {

using testcerts::Issue;
using testcerts::Issued;
using testcerts::kDay;

// The maker's service domain in these tests, and a host outside it.
constexpr const char* kMakerDomain = "tandelle.test";
constexpr const char* kMakerHost = "api.tandelle.test";
constexpr const char* kOtherHost = "www.other.test";

// Chains for the maker's host and for another host, written to files for the TLS servers.
struct Pki {
    std::filesystem::path dir;
    Issued root, intermediate, leaf;                     // a clean chain of three
    Issued subIntermediate, leafUnderSub;                // a chain of four: leaf, sub, intermediate, root
    Issued expiredRoot, underExpired, leafUnderExpired;  // only the root's validity has ended
    Issued pairRoot, pairLeaf;                           // a chain of two
    Issued otherRoot;                                    // trusted by nobody

    Pki() {
        char tmpl[] = "/tmp/rpcpkiXXXXXX";
        dir = mkdtemp(tmpl);
        const std::string names = std::string(kMakerHost) + ",DNS:" + kOtherHost;
        root = Issue("Pinned Root", nullptr, true, -kDay, 30 * kDay);
        intermediate = Issue("Pinned Intermediate", &root, true, -kDay, 20 * kDay);
        leaf = Issue(kMakerHost, &intermediate, false, -kDay, 10 * kDay, names.c_str());
        subIntermediate = Issue("Sub Intermediate", &intermediate, true, -kDay, 20 * kDay);
        leafUnderSub = Issue(kMakerHost, &subIntermediate, false, -kDay, 10 * kDay, names.c_str());
        expiredRoot = Issue("Expired Root", nullptr, true, -30 * kDay, -kDay);
        underExpired = Issue("Intermediate Of Expired", &expiredRoot, true, -kDay, 20 * kDay);
        leafUnderExpired = Issue(kMakerHost, &underExpired, false, -kDay, 10 * kDay, names.c_str());
        pairRoot = Issue("Pair Root", nullptr, true, -kDay, 30 * kDay);
        pairLeaf = Issue(kMakerHost, &pairRoot, false, -kDay, 10 * kDay, names.c_str());
        otherRoot = Issue("Other Root", nullptr, true, -kDay, 30 * kDay);
        Write("trust.pem", root.Pem() + expiredRoot.Pem() + pairRoot.Pem());
        Write("chain.pem", leaf.Pem() + intermediate.Pem());
        Write("leaf.key", leaf.KeyPem());
        Write("expired-chain.pem", leafUnderExpired.Pem() + underExpired.Pem());
        Write("expired-leaf.key", leafUnderExpired.KeyPem());
        Write("pair-chain.pem", pairLeaf.Pem());
        Write("pair-leaf.key", pairLeaf.KeyPem());
    }
    ~Pki() {
        for (auto* i : {&root, &intermediate, &leaf, &subIntermediate, &leafUnderSub, &expiredRoot, &underExpired,
                        &leafUnderExpired, &pairRoot, &pairLeaf, &otherRoot})
            i->Free();
        std::filesystem::remove_all(dir);
    }
    std::string Path(const char* name) const { return (dir / name).string(); }
    void Write(const char* name, const std::string& text) const { std::ofstream(dir / name) << text; }

    static platform::X509Certificate2 Cert(const Issued& issued) { return platform::X509Certificate2::FromPem(issued.Pem()); }
};

inline const Pki& Certs() {
    static Pki pki;
    return pki;
}

// Waits for a task on the test's thread, which is the main thread: calls with a time-out started
// here continue at the next drain.
template <class T>
T Await(const platform::Task<T>& task) {
    while (!task.Wait(std::chrono::milliseconds(1))) platform::MainThreadDispatcher::Instance().Drain();
    return task.Get();
}

// A fresh Java side at `level` with the public-DNS wrapper faked, the test CA trusted, the maker's
// domain configured without pins, and every process-wide slot cleared afterwards.
class TransportTest : public ::testing::Test {
protected:
    static constexpr const char* kWrapper = "com.tandelle.sdk.wrapper.DirezadWrapper";

    void SetUp() override {
        platform::MainThreadDispatcher::Instance().SetMainThread();
        android::JavaRegistry::Instance().Reset();
        android::JavaVm::Reset();
        SetAndroidLevel(33);
        dns = android::ScriptedFake::Register(kWrapper);
        Tandelle::RPC::RPCSettings settings;
        settings.serviceDomain = kMakerDomain;
        Configure(settings);
        platform::ServerCertificateValidation::SetDefaultCaFile(Certs().Path("trust.pem"));
    }
    void TearDown() override {
        auto& runner = NoMainThreadRunner::Instance();
        runner.Init();
        runner.RunAsync([] {}).Get();  // look-ups still queued have run
        platform::HostRouting::Clear();
        platform::ServerCertificateValidation::SetDefaultCaFile("");
        platform::ServerCertificateValidation::SetWebRequestCallback(nullptr);
        Configure({});
        Tandelle::RPC::TestHooks::ResetDirezad();
    }

    static void SetAndroidLevel(int level) {
        auto& registry = android::JavaRegistry::Instance();
        registry.Unregister("android.os.Build$VERSION");
        registry.Define("android.os.Build$VERSION")->AddStaticField("SDK_INT", level);
        Tandelle::RPC::TestHooks::ResetDirezad();
    }
    static void Configure(const Tandelle::RPC::RPCSettings& settings) {
        Tandelle::RPC::RPCSettings::Set(settings);
        Tandelle::RPC::TestHooks::ReloadPins();
    }
    static void Route(const std::string& host, int port) {
        platform::HostRouting::Add(host, "127.0.0.1:" + std::to_string(port));
    }

    std::shared_ptr<android::ScriptedFake> dns;
};

}  // namespace rpctest
