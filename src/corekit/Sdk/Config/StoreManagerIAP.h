#pragma once

// The store's product list, one per process.

#include <cstdint>
#include <memory>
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

// Products are shared: a pay flow that keeps one across a store refresh keeps the object it was
// given, while the list moves on to the replacement.
using ProductPtr = std::shared_ptr<ProductInfoIAP>;

class StoreManagerIAP {
public:
    virtual ~StoreManagerIAP() = default;

    // Made on first use (the installed store, else a plain one); AdjustProducts runs once right after.
    static StoreManagerIAP& Instance();
    // Makes `store` the process's store, for a channel whose AdjustProducts does more. Only before
    // the first use of Instance: false (and the store dropped) once the instance exists.
    static bool Install(std::unique_ptr<StoreManagerIAP> store);

    std::vector<ProductPtr> products;

    // The first product with that id; null (logged at error level) when there is none.
    ProductPtr GetProduct(std::string_view id) const;
    ProductPtr GetProductByChannelId(std::string_view channelId) const;
    // Puts each product in place of the one with the same id, or appends it, in order. Null
    // entries are skipped.
    void ReplaceProducts(const std::vector<ProductPtr>& productInfos, bool clearOldInfos);
    // Every price becomes -1.
    void SetProductsInvalid();

protected:
    StoreManagerIAP() = default;
    virtual void AdjustProducts() {}

private:
    // Publishes the store, then runs its AdjustProducts (which may itself ask for Instance).
    static StoreManagerIAP& Publish(StoreManagerIAP* store);
};

}  // namespace CoreKit::Config
