#include "corekit/Sdk/Config/StoreManagerIAP.h"

#include <cstdio>

#include "engine/Debug.h"

namespace CoreKit::Config {

ProductInfoIAP::ProductInfoIAP(std::string id, std::string displayName, std::string isoCurrencyCode)
    : id(std::move(id)), displayName(std::move(displayName)), isoCurrencyCode(std::move(isoCurrencyCode)) {}

ProductInfoIAP::ProductInfoIAP(std::string id, std::int32_t count) : id(std::move(id)), count(count) {}

ProductInfoIAP::ProductInfoIAP(std::string id, std::string displayName, std::int32_t price)
    : id(std::move(id)), displayName(std::move(displayName)), price(price) {}

ProductInfoIAP::ProductInfoIAP(std::string id, std::string displayName, std::int32_t price, ConsumeType consumeType)
    : id(std::move(id)), displayName(std::move(displayName)), consumeType(consumeType), price(price) {}

std::string ProductInfoIAP::PriceText() const {
    if (price <= 0) return {};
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

StoreManagerIAP& StoreManagerIAP::Instance() {
    static StoreManagerIAP* instance = [] {
        auto* made = new StoreManagerIAP();
        made->AdjustProducts();
        return made;
    }();
    return *instance;
}

ProductInfoIAP* StoreManagerIAP::GetProduct(std::string_view id) {
    for (auto& product : products)
        if (product.id == id) return &product;
    engine::Debug::LogError("IAP product not fount by id : " + std::string(id) +
                            ", products list count : " + std::to_string(products.size()));
    return nullptr;
}

ProductInfoIAP* StoreManagerIAP::GetProductByChannelId(std::string_view channelId) {
    for (auto& product : products)
        if (product.channelId == channelId) return &product;
    engine::Debug::LogError("IAP product not fount by channelId : " + std::string(channelId) +
                            ", products list count : " + std::to_string(products.size()));
    return nullptr;
}

void StoreManagerIAP::ReplaceProducts(const std::vector<ProductInfoIAP>& productInfos, bool clearOldInfos) {
    if (clearOldInfos) products.clear();
    for (const auto& info : productInfos) {
        bool replaced = false;
        for (auto& product : products) {
            if (product.id == info.id) {
                product = info;
                replaced = true;
                break;
            }
        }
        if (!replaced) products.push_back(info);
    }
}

void StoreManagerIAP::SetProductsInvalid() {
    for (auto& product : products) product.price = -1;
}

}  // namespace CoreKit::Config
