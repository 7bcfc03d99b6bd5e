#pragma once

// Published content and main-thread pumping for the catalogue's tests.

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "assets/AssetOperation.h"
#include "assets/Catalog.h"
#include "fixtures/modules/TrustedModules.h"
#include "task/MainThreadDispatcher.h"

namespace content_test {

struct Asset {
    std::string key;
    std::vector<std::string> labels;
    std::string bytes;
};

// Runs the main thread's queue until `done` holds (the work itself runs on the pool).
template <class Pred>
bool PumpUntil(Pred done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        platform::MainThreadDispatcher::Instance().Drain();
        if (done()) break;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

template <class T>
platform::AssetOperation<T> Wait(platform::AssetOperation<T> op) {
    EXPECT_TRUE(PumpUntil([&] { return op.IsDone(); })) << "operation never completed";
    return op;
}

// Publishes catalogue "main" at `version` into the content folder `root`, one bundle per asset.
inline void Publish(const std::filesystem::path& root, const std::string& version, const std::vector<Asset>& assets) {
    platform::Catalog catalog{"main", version, {}};
    int n = 0;
    for (const auto& a : assets) {
        std::string bundle = "b";
        bundle += std::to_string(n++);
        bundle += "-" + version + ".bundle";
        fixtures::WriteFileBytes(root / "bundles" / bundle, a.bytes);
        catalog.entries.push_back(platform::CatalogEntry::For(a.key, a.labels, bundle, a.bytes));
    }
    fixtures::WriteFileBytes(root / "catalogs" / "main.json", catalog.ToText());
}

}  // namespace content_test
