/*
 * Fetches the SKU list from the payment service, hands the products to the native pay agent, polls
 * the agent until it reports their details, and writes localised prices into the SKUs. ListSku
 * drives this chain and shares one run among concurrent callers through waitObservable.
 * HandOverSkus has to request the products before WaitForMetaProducts polls for them. Each poll
 * leaves its answer in _WaitForGetMetaProductsInfoObservable, where LocalisePrices picks up the
 * successful one. Errors thrown along the chain reach ListSku's subscribers as error answers.
 */
#include <algorithm>

#include "corekit/Sdk/Util/ThrottleUtils.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "json/EnumNames.h"
#include "services/accounts/Features/Payments/PaymentCore.h"
#include "services/accounts/Features/Payments/PricePrinter.h"
#include "text/Format.h"

namespace Tandelle::Services::Accounts::Features::detail {

// Answers one subscriber exactly once, whoever gets there first.
struct OnceAnswer {
    explicit OnceAnswer(rx::Observer<bool> o) : observer(std::move(o)) {}
    void Answer(bool value) {
        // The exchange sets the flag and reads its old value in one atomic step, so of two racing
        // calls just one gets past this line.
        if (answered.exchange(true)) return;
        observer.OnNext(value);
        observer.OnCompleted();
    }
    rx::Observer<bool> observer;
    std::atomic<bool> answered{false};
    // The retry run that feeds this answer; disposing it stops further attempts but answers
    // nobody, so whoever supersedes a wait must also call Answer.
    rx::Subscription run;
};

rx::Observable<ListSkuAnswer> PaymentCore::ListSku() {
    // The lock covers both the check of waitObservable and its filling, so two callers cannot each
    // start a listing. The chain itself starts on subscription, after the lock is released; its
    // Finally step takes the same lock.
    std::lock_guard lock(lockObject);
    engine::Debug::Log("客户端开始拉取Sku");
    if (waitObservable) {
        engine::Debug::Log("当前有ListSku任务在进行，需要等待统一返回的结果！");
        return waitObservable->second;
    }
    // Asked only after the check for a running listing, so callers who join one are not throttled.
    // The refusal is returned without being stored, and a later call starts afresh.
    if (!CoreKit::Util::ThrottleUtils::CanExecute("Pay")) {
        engine::Debug::Log("太频繁");
        return Just(Err<std::vector<SKU>>(ListSkuErrorKind::ListSkutThrottled,
                                          std::make_exception_ptr(std::runtime_error("调用接口太频繁！"))));
    }
    // Marks which listing owns waitObservable, so that a run's cleanup can recognise its own
    // entry.
    const std::uint64_t generation = ++listingGeneration_;
    std::weak_ptr<PaymentCore> weak = weak_from_this();
    // Kept in waitObservable: holds the core weakly.
    auto run = rx::Observable<ListSkuAnswer>::Create([generation, weak](rx::Observer<ListSkuAnswer> o) {
        auto self = weak.lock();
        if (!self) {
            o.OnNext(Err<std::vector<SKU>>(ListSkuErrorKind::UnknownError,
                                           std::make_exception_ptr(std::runtime_error("the payment is gone"))));
            o.OnCompleted();
            return rx::Subscription();
        }
        // The steps capture self strongly, which keeps the core alive while a listing is in
        // flight. The list travels along in the inner capture because the install step answers
        // only with a bool.
        auto installed = self->ListSkuInitPayment().SelectMany([self](const ListSkuAnswer& list) {
            return self->InstallSkuListForNativeClient(list).Select([list](bool yes) {
                return yes ? list : Err<std::vector<SKU>>(ListSkuErrorKind::PaymentModuleNotReady);
            });
        });
        // Prices are looked up only after the install succeeded, since the product details they
        // need come from that wait. A failed answer passes through unchanged.
        auto localised = installed.SelectMany([self](const ListSkuAnswer& list) -> rx::Observable<ListSkuAnswer> {
            if (!list->IsOk()) return Just(list);
            return self->LocalisePrices(list->Data);
        });
        return localised
            .Catch([](std::exception_ptr error) {
                return Just(Err<std::vector<SKU>>(ListSkuErrorKind::UnknownError, error));
            })
            .Do([](const ListSkuAnswer& result) {
                // Only a listing that worked makes the store ready; after a failed one the
                // next purchase installs the list itself again.
                if (result->IsOk()) g_isReady = true;
            })
            .Finally([weak, generation] {
                // Runs on completion, error or disposal. The entry is cleared only if it still
                // belongs to this run: when listing 4 ends after listing 5 was stored, 5 stays in
                // place for its callers.
                if (auto core = weak.lock()) {
                    std::lock_guard lock(core->lockObject);
                    if (core->waitObservable && core->waitObservable->first == generation) core->waitObservable.reset();
                }
            })
            .Subscribe(std::move(o));
    });
    auto shared = run.Share();
    waitObservable.emplace(generation, shared);
    return shared;
}

rx::Observable<ListSkuAnswer> PaymentCore::ListSkuInitPayment() {
    // The request is sent when this method is called, not when its result is subscribed to. Both
    // callers call it from inside a Create, which delays it until their own subscription. Later
    // steps run on the main thread.
    return rx::Observable<V1::ListSKUReply>::FromTask(Client->ListSKUAsync(V1::ListSKURequest{}))
        .ObserveOnMainThread()
        .Select([](const V1::ListSKUReply& reply) { return Ok<std::vector<SKU>, ListSkuErrorKind>(reply.Skus); })
        .Catch([](std::exception_ptr error) {
            return Just(Err<std::vector<SKU>>(ListSkuErrorKind::UnknownError, error));
        });
}

// Takes an already fetched list, or fetches one itself when given none. It answers false without
// touching the agent if the list is missing or failed.
rx::Observable<bool> PaymentCore::InstallSkuListForNativeClient(std::optional<ListSkuAnswer> listSkusResult) {
    auto self = shared_from_this();
    return rx::Observable<bool>::Create([self, listSkusResult](rx::Observer<bool> o) {
        // Replaces the answer of an earlier install, so stale product details cannot be read if
        // this one stops before its first poll.
        self->_WaitForGetMetaProductsInfoObservable = Just(MetaAnswer{});
        rx::Observable<ListSkuAnswer> list = listSkusResult ? Just(*listSkusResult) : self->ListSkuInitPayment();
        return list
            .SelectMany([self](const ListSkuAnswer& skus) -> rx::Observable<bool> {
                if (!skus || !skus->IsOk()) return Just(false);
                return self->HandOverSkus(skus->Data);
            })
            .Subscribe(std::move(o));
    });
}

rx::Observable<bool> PaymentCore::HandOverSkus(const std::vector<SKU>& skus) {
    std::vector<BasePayAgent::ProductRequestInfo> requests;
    std::optional<V1::PayType> payType;
    for (const SKU& sku : skus) {
        BasePayAgent::ProductRequestInfo request;
        // A SKU whose config cannot be parsed is logged and its request emptied, so the id check
        // below drops it and the remaining SKUs still go through.
        try {
            const auto config = ParseItemConfig(sku.Item_config);
            request.id = config ? config->ProductId.value_or("") : "";
            request.skuId = sku.Id;
            request.consumeType = sku.Type == V1::SKUType::Consumable     ? BasePayAgent::ConsumeType::Consumable
                                  : sku.Type == V1::SKUType::Subscription ? BasePayAgent::ConsumeType::Subscription
                                                                          : BasePayAgent::ConsumeType::UnConsumable;
            engine::Debug::Log("sku:" + sku.Id.ToString() + " productId:" + request.id + " consumeType:" +
                               std::string(platform::EnumName(request.consumeType).value_or("?")));
            // The last SKU that gets this far decides the pay type for the whole request, even if
            // its product id is empty.
            payType = sku.Pay_type;
        } catch (const std::exception& e) {
            engine::Debug::LogException(e);
            request = {};
        }
        if (!request.id.empty()) requests.push_back(std::move(request));
    }
    // With no pay type found the extra falls back to "GooglePlay"; a value without an enum name is
    // sent as its decimal number.
    const std::string extra = !payType ? std::string("GooglePlay")
                                       : std::string(platform::EnumName(*payType).value_or(
                                             std::to_string(static_cast<std::int32_t>(*payType))));
    auto agent = GetPayAgent();
    agent->callSetExtra(extra);
    agent->callRequestProductInfo(requests);
    return WaitForMetaProducts();
}

rx::Observable<bool> PaymentCore::WaitForMetaProducts() {
    auto self = shared_from_this();
    return rx::Observable<bool>::Create([self](rx::Observer<bool> o) {
        // A new wait replaces the one before it. The old run is disposed first so it can no longer
        // poll or change the retry count, then its subscriber gets false instead of waiting
        // forever; in ListSku that becomes PaymentModuleNotReady.
        if (auto previous = std::exchange(self->lastWait_, {}).lock()) {
            previous->run.Dispose();
            previous->Answer(false);
        }
        self->m_retryCount = 0;
        auto wait = std::make_shared<OnceAnswer>(std::move(o));
        std::weak_ptr<PaymentCore> weak = self;
        // Retry subscribes to this again for each attempt, so every attempt makes a new agent call
        // and stores its own answer.
        auto attempt = rx::Observable<bool>::Create([weak](rx::Observer<bool> a) {
            auto self = weak.lock();
            if (!self) throw std::runtime_error("the payment is gone");
            auto answer = rx::Observable<MetaAnswer>::FromTask(self->GetPayAgent()->callGetMetaProductsInfo())
                              .ObserveOnMainThread();
            self->_WaitForGetMetaProductsInfoObservable = answer;
            return answer
                .Select([weak](const MetaAnswer& result) {
                    auto self = weak.lock();
                    if (!self) throw std::runtime_error("the payment is gone");
                    // Counts replies, good or bad. A call that fails with an exception skips this
                    // step and is not counted here.
                    ++self->m_retryCount;
                    if (result.isOk) return true;
                    engine::Debug::Log(platform::Format("中台：获取原生商品信息失败，3秒后重试 当前第{0}次，总计{1}次",
                                                        self->m_retryCount, self->m_maxRetryCount));
                    // Thrown so that a negative reply takes the same delay and retry path as a
                    // failed call.
                    throw std::runtime_error("Result is false");
                })
                // Every failure, the last one too, is held for the interval.
                .Catch([interval = self->m_intervalTime](std::exception_ptr error) {
                    return rx::Timer(std::chrono::seconds(interval)).SelectMany([error](const rx::Unit&) {
                        return rx::Observable<bool>::Throw(error);
                    });
                })
                .Subscribe(std::move(a));
        });
        // The wait owns the run and the run owns these callbacks; a strong pointer here would
        // close a cycle and keep all of them alive.
        std::weak_ptr<OnceAnswer> weakWait = wait;
        wait->run = attempt.Retry(self->m_maxRetryCount)
                        .Subscribe(
                            [weak, weakWait](bool) {
                                auto self = weak.lock();
                                if (!self) return;
                                engine::Debug::Log(platform::Format("中台：获取原生商品信息成功 当前第{0}次", self->m_retryCount));
                                if (auto w = weakWait.lock()) w->Answer(true);
                            },
                            [weak, weakWait](std::exception_ptr) {
                                auto self = weak.lock();
                                if (!self) return;
                                engine::Debug::Log(
                                    platform::Format("中台：获取原生商品信息异常 Observable终止 当前第{0}", self->m_retryCount));
                                if (auto w = weakWait.lock()) w->Answer(false);
                            });
        self->lastWait_ = wait;
        // This subscription is what holds the wait, as lastWait_ is weak. Disposing it ends the
        // polling.
        return rx::Subscription::Create([wait] { wait->run.Dispose(); });
    });
}

rx::Observable<ListSkuAnswer> PaymentCore::LocalisePrices(std::vector<SKU> skus) {
    // The member is read when this method is called, which in ListSku is after a successful wait,
    // so it holds the answer of the attempt that succeeded.
    return _WaitForGetMetaProductsInfoObservable.Take(1).Select([listed = std::move(skus)](const MetaAnswer& meta) -> ListSkuAnswer {
        if (!meta.isOk) return Err<std::vector<SKU>>(ListSkuErrorKind::PaymentModuleNotReady);
        // A good answer without product data leaves the service's list as it is.
        if (!meta.Data) return Ok<std::vector<SKU>, ListSkuErrorKind>(listed);
        // The captured list is const, so the prices are written into a copy.
        std::vector<SKU> skus = listed;
        const std::string culture = engine::Application::currentCultureName();
        for (SKU& sku : skus) {
            engine::Debug::Log("[中台] 打印skuname:" + sku.Name);
            const auto config = ParseItemConfig(sku.Item_config);
            if (!config || !config->ProductId || config->ProductId->empty()) {
                engine::Debug::LogError(platform::Format(
                    "GM sku id{0}的itemConfig为null，或者其Item_config的ProductId为空，请检查", sku.Id.ToString()));
                continue;
            }
            const auto product = std::find_if(meta.Data->begin(), meta.Data->end(),
                                              [&](const BasePayAgent::MetaProductInfo& p) { return p.id == *config->ProductId; });
            // A product the store does not know, or one without a price, keeps the Loc_price the
            // service sent.
            if (product == meta.Data->end() || product->price.empty()) continue;
            // For example, "USD" and "4.990" under en-US give "USD 4.99".
            sku.Loc_price = product->isoCurrencyCode + " " + RoundedPrice(product->price, culture);
            engine::Debug::Log("isoCurrencyCode:" + product->isoCurrencyCode + " nativeProduct:" + sku.Loc_price);
        }
        return Ok<std::vector<SKU>, ListSkuErrorKind>(std::move(skus));
    });
}

void PaymentCore::InitializePayAgent(const AccountGenericResult& result) {
    if (!result.IsOk()) return;
    // Subscribing is what starts the listing; the answer is dropped because only its effects
    // matter here, the installed products and g_isReady. A ListSku call made meanwhile joins this
    // run.
    ListSku().Subscribe([](const ListSkuAnswer&) {}, [](std::exception_ptr e) {
        engine::Debug::LogError("ListSku after login: " + ExceptionMessage(e));
    });
}

}  // namespace Tandelle::Services::Accounts::Features::detail
