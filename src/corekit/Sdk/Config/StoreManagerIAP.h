#pragma once

// The store's product list, one per process.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "corekit/Sdk/Agent/BaseAgent/ConsumeType.h"

namespace CoreKit::Config {

class ProductInfoIAP {
public:
    using ConsumeType = CoreKit::Agent::ConsumeType;

    std::string id;
    // The store's own product id.
    std::string channelId;
    std::string displayName;
    std::int32_t count = 0;
    ConsumeType consumeType = ConsumeType::Consumable;
    // Hundredths of the currency unit; 0 or less means unknown or invalid.
    std::int32_t price = 0;
    std::string isoCurrencyCode;

    ProductInfoIAP() = default;
    ProductInfoIAP(std::string id, std::string displayName, std::string isoCurrencyCode);
    ProductInfoIAP(std::string id, std::int32_t count);
    ProductInfoIAP(std::string id, std::string displayName, std::int32_t price);
    ProductInfoIAP(std::string id, std::string displayName, std::int32_t price, ConsumeType consumeType);

    bool Consumable() const { return consumeType == ConsumeType::Consumable; }
    bool IsValid() const { return price > 0; }
    // price / 100 with exactly two decimals ("19.99"); empty text when the price is not valid.
    std::string PriceText() const;

    ProductInfoIAP& SetId(std::string value);
    ProductInfoIAP& SetCount(std::int32_t value);
    ProductInfoIAP& SetDisplayName(std::string value);
    ProductInfoIAP& SetConsumable(ConsumeType value);
    ProductInfoIAP& SetPrice(std::int32_t value);
    ProductInfoIAP& SetChannelId(std::string value);
};

class StoreManagerIAP {
public:
    virtual ~StoreManagerIAP() = default;

    // Made on first use; AdjustProducts runs once right after.
    static StoreManagerIAP& Instance();

    std::vector<ProductInfoIAP> products;

    // The first product with that id; null (logged at error level) when there is none.
    ProductInfoIAP* GetProduct(std::string_view id);
    ProductInfoIAP* GetProductByChannelId(std::string_view channelId);
    // Replaces products with the same id in place and appends the others, in order.
    void ReplaceProducts(const std::vector<ProductInfoIAP>& productInfos, bool clearOldInfos);
    // Every price becomes -1.
    void SetProductsInvalid();

protected:
    StoreManagerIAP() = default;
    virtual void AdjustProducts() {}
};

}  // namespace CoreKit::Config
