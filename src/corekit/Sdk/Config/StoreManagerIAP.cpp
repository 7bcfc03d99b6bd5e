/*
 * Holds the product list behind one process-wide store, which is either installed early or made
 * plain by the first Instance call. Both ways go through Publish, which fills the slot and then
 * lets the store adjust its products, all under the slot's lock. That lock covers the choice of
 * the store only; lookups and changes of the list take no lock. Products are handed out as shared
 * pointers, so an edit through a setter is seen by each holder, while ReplaceProducts swaps
 * pointers and leaves the old objects as they were.
 */
#include "corekit/Sdk/Config/StoreManagerIAP.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "engine/Debug.h"
#include "text/Utf16.h"

namespace CoreKit::Config {

ProductInfoIAP::ProductInfoIAP(std::string id, std::string displayName, std::string isoCurrencyCode)
    : id(std::move(id)), displayName(std::move(displayName)), isoCurrencyCode(std::move(isoCurrencyCode)) {}

// Price stays 0 here, so IsValid is false until SetPrice gives a positive one.
ProductInfoIAP::ProductInfoIAP(std::string id, std::int32_t count) : id(std::move(id)), count(count) {}

ProductInfoIAP::ProductInfoIAP(std::string id, std::string displayName, std::int32_t price)
    : id(std::move(id)), displayName(std::move(displayName)), price(price) {}

ProductInfoIAP::ProductInfoIAP(std::string id, std::string displayName, std::int32_t price, ConsumeType consumeType)
    : id(std::move(id)), displayName(std::move(displayName)), consumeType(consumeType), price(price) {}

std::string ProductInfoIAP::PriceText() const {
    if (price <= 0) return {};
    // 1999 becomes "19.99" and 5 becomes "0.05"; the largest 32-bit price gives 11 characters,
    // well inside the buffer.
    const float amount = static_cast<float>(price) / 100.0f;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(amount));
    return buffer;
}

ProductInfoIAP& ProductInfoIAP::SetId(std::string value) {
    id = std::move(value);
    return *this;
}
ProductInfoIAP& ProductInfoIAP::SetCount(std::int32_t value) {
    count = value;
    return *this;
}
ProductInfoIAP& ProductInfoIAP::SetDisplayName(std::string value) {
    displayName = std::move(value);
    return *this;
}
ProductInfoIAP& ProductInfoIAP::SetConsumable(ConsumeType value) {
    consumeType = value;
    return *this;
}
ProductInfoIAP& ProductInfoIAP::SetPrice(std::int32_t value) {
    price = value;
    return *this;
}
ProductInfoIAP& ProductInfoIAP::SetChannelId(std::string value) {
    channelId = std::move(value);
    return *this;
}

namespace {

struct StoreSlot {
    // Recursive, because AdjustProducts runs with the lock held and may call Instance on the same
    // thread.
    std::recursive_mutex mutex;
    StoreManagerIAP* store = nullptr;  // never destroyed: references to it live as long as the process
};

StoreSlot& Slot() {
    static StoreSlot* slot = new StoreSlot();
    return *slot;
}

}  // namespace

StoreManagerIAP& StoreManagerIAP::Publish(StoreManagerIAP* store) {
    Slot().store = store;
    // Called on the finished object, not from its constructor, so a derived store's override runs.
    // The slot is set by then, so a nested Instance returns this store instead of making another.
    store->AdjustProducts();
    return *store;
}

StoreManagerIAP& StoreManagerIAP::Instance() {
    StoreSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    if (slot.store) return *slot.store;
    return Publish(new StoreManagerIAP());
}

bool StoreManagerIAP::Install(std::unique_ptr<StoreManagerIAP> store) {
    if (!store) return false;
    StoreSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    if (slot.store) return false;
    Publish(store.release());
    return true;
}

namespace {

template <class Matches>
ProductPtr FindProduct(const std::vector<ProductPtr>& products, Matches matches) {
    for (const auto& product : products)
        if (product && matches(*product)) return product;
    return nullptr;
}

}  // namespace

ProductPtr StoreManagerIAP::GetProduct(std::string_view id) const {
    if (auto found = FindProduct(products, [id](const ProductInfoIAP& p) { return p.id == id; })) return found;
    engine::Debug::LogError("IAP product not fount by id : " + platform::QuotedInput(id) +
                            ", products list count : " + std::to_string(products.size()));
    return nullptr;
}

ProductPtr StoreManagerIAP::GetProductByChannelId(std::string_view channelId) const {
    // An empty channelId matches the first product that has none set.
    if (auto found = FindProduct(products, [channelId](const ProductInfoIAP& p) { return p.channelId == channelId; }))
        return found;
    engine::Debug::LogError("IAP product not fount by channelId : " + platform::QuotedInput(channelId) +
                            ", products list count : " + std::to_string(products.size()));
    return nullptr;
}

void StoreManagerIAP::ReplaceProducts(const std::vector<ProductPtr>& productInfos, bool clearOldInfos) {
    if (clearOldInfos) products.clear();
    // With a, b listed and b, c given, the list becomes a, new b, c. The search covers entries
    // just added, so of two given products with one id the later wins.
    for (const auto& info : productInfos) {
        if (!info) continue;
        const auto same = std::find_if(products.begin(), products.end(),
                                       [&](const ProductPtr& product) { return product && product->id == info->id; });
        if (same != products.end()) *same = info;
        else products.push_back(info);
    }
}

void StoreManagerIAP::SetProductsInvalid() {
    // Changes the shared objects themselves, so a caller still holding one sees it turn invalid
    // too.
    for (auto& product : products)
        if (product) product->price = -1;
}

}  // namespace CoreKit::Config
