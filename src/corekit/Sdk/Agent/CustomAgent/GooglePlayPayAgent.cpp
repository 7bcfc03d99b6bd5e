/*
 * Runs Google Play payments on top of the Android pay agent: product data, purchases, order
 * history and an encrypted cache of orders. Requests go out to Java, answers come back through the
 * recv methods, and flags held on the Java side tell whether a delivery has finished. Product
 * requests wait in a list shared by all agents of this kind, while each agent keeps its own
 * history request and its counters. History orders may arrive in several parts and are counted
 * until an end marker's number is reached. Confirming a payment also drops that order from the
 * cache.
 */
#include "corekit/Sdk/Agent/CustomAgent/GooglePlayPayAgent.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "corekit/Sdk/Agent/AgentHub.h"
#include "corekit/Sdk/Agent/CustomAgent/JsonText.h"
#include "corekit/Sdk/Config/CoreKitSettings.h"
#include "corekit/Sdk/Config/StoreManagerIAP.h"
#include "corekit/Utils/CommonUtils/EncryptHandler.h"
#include "corekit/Utils/CommonUtils/JsonUtil.h"
#include "corekit/Utils/CommonUtils/LogUtils.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "files/StoredFile.h"
#include "json/JsonError.h"
#include "text/Format.h"
#include "text/Utf16.h"

namespace CoreKit::Agent {

namespace {

using MetaResult = GooglePlayPayAgent::MetaResult;

// Compared with the whole argument in recvProductInfoSuccess, so it must match the sender's text
// exactly.
constexpr const char* kNoNewProduct = "no new product to request";
// An element with this order id is no order: its "extra" holds how many orders the delivery
// contains.
constexpr const char* kEndMarkerOrderId = "-1";

// The pending meta-product request, shared by every Google Play agent: every waiter, also of a
// request that a newer one replaced, gets the result that completes it.
std::vector<platform::TaskCompletionSource<MetaResult>>& MetaWaiters() {
    // Allocated and never freed, so no destructor runs on the waiters at exit.
    static auto* waiters = new std::vector<platform::TaskCompletionSource<MetaResult>>();
    return *waiters;
}

void CompleteMeta(const MetaResult& result) {
    // The shared list is emptied first, so a request made while the waiters complete joins a new
    // list and is not lost or answered with this result.
    for (auto& waiter : std::exchange(MetaWaiters(), {})) waiter.TrySetResult(result);
}

MetaResult Failure() {
    // Data is set to an empty list rather than left unset, so a reader finds a list after a
    // failure too.
    MetaResult result;
    result.isOk = false;
    result.Data = std::vector<BasePayAgent::MetaProductInfo>{};
    return result;
}

MetaResult Success(std::vector<BasePayAgent::MetaProductInfo> list) {
    MetaResult result;
    result.isOk = true;
    result.Data = std::move(list);
    return result;
}

// Loading and saving both take the key text from here, because the cache can be read back only
// with the text it was written with.
std::string SecretKey() { return Config::CoreKitSettings::Current().ConfigKeyText(); }

ParamPay PurchaseFromJson(const platform::JsonValue& object) {
    ParamPay record;
    record.orderId = MemberText(object, "orderId");
    record.productId = MemberText(object, "productId");
    record.purchaseToken = MemberText(object, "purchaseToken");
    record.channelOrderId = MemberText(object, "channelOrderId");
    record.extra = MemberText(object, "extra");
    return record;
}

// The record of a JSON object text; throws platform::JsonError for anything else.
ParamPay ReadPurchase(std::string_view arg) {
    const platform::JsonValue object = platform::ParseJsonDocument(arg);
    if (!object.is_object()) throw platform::JsonError("not a JSON object");
    return PurchaseFromJson(object);
}

}  // namespace

// Works on the decimal text, not by multiplying: 19.99 * 100 is 1998.9999999999998 as a double and
// would be cut to 1998. Here the shortest text "19.99" splits into "19" and "99", which join to
// "1999" and give 1999. Further digits are dropped without rounding, so 0.999 gives 99.
std::int32_t PriceInHundredths(double price) {
    if (!std::isfinite(price)) throw std::overflow_error("price is not a finite number");
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, std::fabs(price), std::chars_format::fixed);
    // The buffer holds 64 characters; a number whose plain decimal form is longer fails here.
    if (written.ec != std::errc()) throw std::overflow_error("price out of range");
    const std::string_view digits(text, static_cast<std::size_t>(written.ptr - text));
    const auto dot = digits.find('.');
    std::string whole(digits.substr(0, dot));
    std::string fraction = dot == std::string_view::npos ? std::string() : std::string(digits.substr(dot + 1));
    // Pads or cuts to exactly two digits: 7.5 gives "50" and so 750, and 5 has no dot, gives "00"
    // and so 500.
    fraction.resize(2, '0');
    const std::string hundredths = whole + fraction.substr(0, 2);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(hundredths.data(), hundredths.data() + hundredths.size(), value);
    // The largest price that fits is 21474836.47, which gives 2147483647.
    if (error != std::errc() || value > INT32_MAX) throw std::overflow_error("price out of range: " + std::string(digits));
    // The digits came from the absolute value, so the sign is put back here: -4.5 gives -450.
    return static_cast<std::int32_t>(price < 0 ? -value : value);
}

void GooglePlayPayAgent::callSetBraskUserId(const std::string& userId) { Call("callSetBraskUserId", userId); }
void GooglePlayPayAgent::callSetBraskPlayerId(const std::string& playerId) { Call("callSetBraskPlayerId", playerId); }
bool GooglePlayPayAgent::callHasFetchProductFinish() { return Get<bool>("hasFetchProductFinish"); }
// Reads the same Java field that callSetHasFetchPurchaseFinish writes. True means no history
// delivery is under way.
bool GooglePlayPayAgent::callHasFetchPurchaseFinish() { return Get<bool>("hasSendPurchaseFinish"); }
void GooglePlayPayAgent::callSetHasFetchPurchaseFinish(bool isFinish) { Set("hasSendPurchaseFinish", isFinish); }

void GooglePlayPayAgent::callConfirmPaySuccess(const std::string& thirdPartyOrderId) {
    // Java is told first: if this call throws, the order stays in the cache.
    Call("callConfirmPaySuccess", thirdPartyOrderId);
    RemoveCachedOrder(thirdPartyOrderId);
    engine::Debug::Log("callConfirmPaySuccess thirdPartyOrderId:" + thirdPartyOrderId);
}

void GooglePlayPayAgent::callConsumeChannelOrder(const std::string& thirdOrderId) { callConfirmPaySuccess(thirdOrderId); }

// Gives null for an empty or unreadable argument instead of throwing, and recvPaySuccess depends
// on that.
BasePayAgent::PayRecord GooglePlayPayAgent::ConvertArgToPurchaseInfo(const std::string& arg) {
    if (arg.empty()) {
        engine::Debug::Log("google ConvertArgToPurchaseInfo is null or empty");
        return nullptr;
    }
    try {
        return std::make_shared<ParamPay>(ReadPurchase(arg));
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("google ConvertArgToPurchaseInfo: ") + e.what());
        return nullptr;
    }
}

void GooglePlayPayAgent::recvPaySuccess(const std::string& arg) {
    // A success without a record is handled as one without an order id: a store order that the
    // maker's service does not know.
    PayRecord record = ConvertArgToPurchaseInfo(arg);
    if (!record) record = std::make_shared<ParamPay>();
    if (!record->orderId || record->orderId->empty()) {
        platform::JsonWriteOptions compact;
        compact.indent = -1;
        // Replaces whatever extra the purchase carried with the failure detail as JSON, so the
        // receiver of the Fail state must parse extra.
        record->extra = platform::ToJson(PurchaseFailDetail{"Has A Legacy Order Need To Band!", 10001}, compact);
        Hub()->Callback().OnPay(record, PayState::Fail, Self());
        return;
    }
    Hub()->Callback().OnPay(record, PayState::Success, Self());
}

void GooglePlayPayAgent::recvRestoreOrder(const std::string& arg) {
    // An unreadable answer fails the message: no restore is reported without its order.
    ParamPay record;
    try {
        record = ReadPurchase(arg);
    } catch (const platform::JsonError& e) {
        // Throws the error again with the message's name in front, since the text from the parser
        // does not say which message failed.
        throw platform::JsonError(std::string("recvRestoreOrder: ") + e.what());
    }
    Hub()->Callback().OnRestoreSuccess(std::make_shared<ParamPay>(std::move(record)), Self());
}

void GooglePlayPayAgent::callRestoreAllUnConsumeProducts(const std::string& extra) { Call("callRestoreAllUnConsumeProducts", extra); }

// Restoring a single order does nothing here; callRestoreAllUnConsumeProducts is the call that
// reaches Java.
void GooglePlayPayAgent::callRestoreOrder(const ParamPay&) {}

platform::Task<std::vector<ParamPay>> GooglePlayPayAgent::callGetHistoryOrders(const std::string& extra) {
    engine::Debug::Log("[中台]get googel history orders");
    // A new delivery starts only when the last one has finished. The counters and the list are
    // reset before Java is asked, so that nothing from the earlier delivery is counted again.
    if (callHasFetchPurchaseFinish()) {
        currentWait = 0;
        // Stands for a total that is not known yet: no count of received orders reaches it until
        // the end marker supplies the real number.
        needWaitPurchaseCount = INT32_MAX;
        history.resultOrderList.clear();
        callRestoreAllUnConsumeProducts(extra);
        return history.Begin();
    }
    engine::Debug::Log("[中台]get googel history orders error ,当前还有订单数据未发送到Stage，请等待。");
    // Joins the delivery under way (also one that no request of this agent started).
    if (history.Pending() && history.recvHistoryOrderTask) return *history.recvHistoryOrderTask;
    // No waiter exists yet, so one is added without asking Java again; the delivery already under
    // way will complete it.
    return history.Begin();
}

// Handles one part of a delivery. With two orders followed by a marker whose extra is "2",
// currentWait reaches 2, the target drops from INT32_MAX to 2, and the delivery is finished. If
// the marker comes first, the target is 2 from the start and the second order finishes it.
void GooglePlayPayAgent::recvHistoryOrders(const std::string& orderList) {
    if (!orderList.empty() && !callHasFetchPurchaseFinish()) {
        try {
            const platform::JsonValue list = platform::ParseJsonDocument(orderList);
            if (!list.is_array()) throw platform::JsonError("not a JSON array");
            for (const auto& element : list) {
                if (MemberText(element, "orderId") == kEndMarkerOrderId) {
                    const auto count = ParseInt32(MemberText(element, "extra").value_or(""));
                    // A marker without a readable number leaves the target as it was, so the
                    // delivery does not count as finished.
                    if (!count) throw platform::JsonError("end marker without an order count");
                    needWaitPurchaseCount = *count;
                    engine::Debug::Log(platform::Format(
                        "[中台]GooglePlay 收到原生的订单发送结束消息。需要等待的订单数量为:{0},当前已经等待:{1}",
                        needWaitPurchaseCount, currentWait));
                    // The marker is neither stored nor counted as an order.
                    continue;
                }
                history.resultOrderList.push_back(PurchaseFromJson(element));
                ++currentWait;
            }
        } catch (const std::exception& e) {
            // Orders read before the error stay in the list and in the count; the rest of this
            // part is skipped.
            engine::Debug::LogError(std::string("recvHistoryOrders: ") + e.what());
        }
        // Tested after the whole part, so the marker may stand before, between or after the
        // orders.
        if (currentWait >= needWaitPurchaseCount) {
            engine::Debug::Log(platform::Format("[中台]GooglePlay 已经收到原生的所有订单。需要等待的订单数量为:{0},当前已经等待:{1}",
                                                needWaitPurchaseCount, currentWait));
            // Java's flag must be set before the test at the end of this method, which reads it
            // again to decide whether the waiters can complete.
            callSetHasFetchPurchaseFinish(true);
            currentWait = 0;
        }
    }
    // Stands outside the block above, so an empty answer also completes the waiters when the flag
    // is already true.
    if (callHasFetchPurchaseFinish() && history.Pending()) history.Complete();
}

// Follows the order of the requested products, not that of the store, and leaves out those the
// store does not have. Without a request list the result is empty.
std::vector<BasePayAgent::MetaProductInfo> GooglePlayPayAgent::MetaList() const {
    std::vector<MetaProductInfo> list;
    if (!_requestInfoCaches) return list;
    auto& store = Config::StoreManagerIAP::Instance();
    for (const auto& request : *_requestInfoCaches)
        if (const auto product = store.GetProduct(request.id))
            list.push_back(MetaProductInfo{product->id, product->PriceText(), product->isoCurrencyCode});
    return list;
}

// Answers at once when the SDK is not ready or no product list was set (failure), or when Java has
// already fetched the products (success from the store). Otherwise it starts a fetch and adds a
// waiter, which recvProductInfoSuccess or recvSdkNotInit completes later.
platform::Task<MetaResult> GooglePlayPayAgent::callGetMetaProductsInfo() {
    engine::Debug::Log("中台，当前GooglePlay包体对应的GooglePlayPayAgent版本：0.4.39，如遇报错请检查中台配置面板的对应版本是否正确!");
    if (!SdkInited()) {
        engine::Debug::Log("Googel pay agent callGetMetaProductsInfo Fail . Not initialized.");
        return platform::Task<MetaResult>::FromResult(Failure());
    }
    if (!_requestInfoCaches) {
        engine::Debug::LogError("------还未设置需要向谷歌拉取的商品列表------时机不对哈");
        return platform::Task<MetaResult>::FromResult(Failure());
    }
    if (callHasFetchProductFinish()) return platform::Task<MetaResult>::FromResult(Success(MetaList()));
    recvInitProductInfos("");
    platform::TaskCompletionSource<MetaResult> source;
    MetaWaiters().push_back(source);
    return source.GetTask();
}

void GooglePlayPayAgent::recvProductInfoSuccess(const std::string& arg) {
    if (arg.empty()) return;
    if (arg == kNoNewProduct) {
        // This message alone is not enough: the waiters complete only if Java also says that the
        // fetch has finished, and the list then comes from products already in the store.
        if (callHasFetchProductFinish() && !MetaWaiters().empty()) {
            engine::Debug::Log("中台：获取谷歌商品数据完成！");
            CompleteMeta(Success(MetaList()));
        }
        return;
    }
    try {
        const auto records = Util::JsonUtil::ParseJson<std::vector<GoogleSkuInfo>>(arg);
        // The records carry store receipts and transaction ids: only the product ids are logged.
        std::string ids;
        for (const auto& record : records) ids += (ids.empty() ? "" : ",") + record.id.value_or("");
        Util::LogUtils::ShowLog("GooglePlayPayAgent", platform::Format("Stage get {0} products: {1}",
                                                                       static_cast<int>(records.size()), ids));
        bool finished = false;
        std::vector<Config::ProductPtr> products;
        for (const auto& record : records) {
            // Tested before the metadata, so a finishing record only ends the fetch and is not
            // stored as a product.
            if (record.isFinish) {
                engine::Debug::Log("获取到最后一个sku数据");
                finished = true;
            } else if (record.metadata) {
                auto product = std::make_shared<Config::ProductInfoIAP>(record.id.value_or(""),
                                                                        record.metadata->localizedTitle.value_or(""),
                                                                        record.metadata->isoCurrencyCode.value_or(""));
                // Throws for a price that does not fit. Products are gathered in a local list
                // first, so the error leaves the store as it was before this answer.
                product->price = PriceInHundredths(record.metadata->localizedPrice);
                products.push_back(std::move(product));
            } else {
                engine::Debug::Log(std::string("有SKU metadata为空 isFinish") + (record.isFinish ? "True" : "False"));
            }
        }
        auto& store = Config::StoreManagerIAP::Instance();
        store.ReplaceProducts(products, false);
        // An answer without a finishing record only updates the store; the waiters stay until the
        // last part comes.
        if (finished && !MetaWaiters().empty()) {
            engine::Debug::Log(platform::Format("[中台] GooglePlay Pay 完成sku拉取 ，数量{0}", static_cast<int>(store.products.size())));
            CompleteMeta(Success(MetaList()));
        }
    } catch (const std::exception& e) {
        engine::Debug::Log(std::string("recvProductInfoSuccess Catch Exception!  ") + e.what());
    }
}

void GooglePlayPayAgent::recvSdkNotInit(const std::string&) {
    engine::Debug::Log("中台：Google Play Not Init0！");
    // The failure goes to every waiter in the shared list, whichever agent asked; with none
    // waiting there is nothing to report.
    if (MetaWaiters().empty()) return;
    engine::Debug::Log("中台：Google Play Not Init1！");
    CompleteMeta(Failure());
}

std::optional<OrderCaches> GooglePlayPayAgent::LoadOrderCache() {
    const std::string path = engine::Application::persistentDataPath() + "/" + kOrderCacheFile;
    // Remembered for callSaveOrder2KeyChain, which uses this path after a failed load, so loading
    // must come first.
    GameConfigPath = path;
    engine::Debug::Log("路径打印" + path);
    try {
        return Util::JsonUtil::LoadJsonWithCrypt<OrderCaches>(path, SecretKey());
    } catch (const std::exception& e) {
        // An error while reading becomes an empty optional, which callers must tell apart from a
        // cache that was read but holds no orders.
        engine::Debug::Log(std::string("[中台] GooglePlay 反序列化订单缓存失败！") + e.what());
        return std::nullopt;
    }
}

// Writes the whole cache, not just a change, so callers must pass the loaded orders together with
// the new ones. A failure is only logged, and the caller is not told.
void GooglePlayPayAgent::SaveOrderCache(const OrderCaches& caches) {
    const std::string path = engine::Application::persistentDataPath() + "/" + kOrderCacheFile;
    try {
        platform::ReplaceFile(path, Util::EncryptHandler::Encrypt(Util::JsonUtil::ToJson(caches), SecretKey()));
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("[中台] GooglePlay 订单缓存保存失败！") + e.what());
    }
}

void GooglePlayPayAgent::callSaveOrder2KeyChain(const std::vector<CacheOrderInfo>& orders) {
    auto caches = LoadOrderCache();
    if (!caches) {
        engine::Debug::Log("[中台] GooglePay 目前还未有订单缓存");
        // A file that is there but could not be read is kept for a look rather than overwritten.
        std::error_code ec;
        // The overload with an error code does not throw; if the check itself fails, the file
        // counts as absent.
        if (std::filesystem::exists(GameConfigPath, ec)) try {
                platform::MoveAside(GameConfigPath, "unreadable");
            } catch (const std::exception& e) {
                engine::Debug::LogError(std::string("[中台] GooglePlay 订单缓存无法移走！") + e.what());
            }
        caches.emplace();
    }
    for (const auto& order : orders) {
        // The first entry for an id wins: a later order with the same ThirdPartyOrderId is skipped
        // even if its other fields differ. Since the list grows during the loop, ids A, A, B in
        // one call add only A and B.
        const bool known = std::any_of(caches->orderList.begin(), caches->orderList.end(), [&](const CacheOrderInfo& cached) {
            return cached.ThirdPartyOrderId == order.ThirdPartyOrderId;
        });
        if (!known) caches->orderList.push_back(order);
    }
    SaveOrderCache(*caches);
}

void GooglePlayPayAgent::RemoveCachedOrder(const std::string& thirdPartyOrderId) {
    auto caches = LoadOrderCache();
    if (!caches) {
        engine::Debug::Log("[中台] GooglePay 目前还未有订单缓存");
        return;
    }
    if (caches->orderList.empty()) return;
    // Removes every entry with this id and returns how many there were.
    const auto removed = std::erase_if(caches->orderList, [&](const CacheOrderInfo& cached) {
        return cached.ThirdPartyOrderId == thirdPartyOrderId;
    });
    // With no match the file is left alone, which saves encrypting and writing the same content
    // again.
    if (removed > 0) SaveOrderCache(*caches);
}

const engine::MessageTable* GooglePlayPayAgent::GetMessageTable() const {
    using P = GooglePlayPayAgent;
    // Built once, on the first call, and adds recvSdkNotInit to the messages of the Android pay
    // agent; another message that is new in this class needs its own entry here.
    static const auto table = engine::MessageTable::Of<P>({{"recvSdkNotInit", &P::recvSdkNotInit}}, AndroidPayAgent::GetMessageTable());
    return &table;
}

}  // namespace CoreKit::Agent
