#include "services/accounts/Features/Payments/Payment.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <mutex>
#include <set>

#include "corekit/Sdk/Agent/AgentHub.h"
#include "corekit/Sdk/Util/ThrottleUtils.h"
#include "corekit/Utils/CommonUtils/LogUtils.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "json/Json.h"
#include "json/JsonError.h"
#include "rx/ReplaySubject.h"
#include "services/accounts/Features/Accounts/AccountSdkController.h"
#include "services/accounts/Features/Accounts/LoginErrorCode.h"
#include "services/accounts/Features/Accounts/SdkEvents.h"
#include "services/accounts/Features/Payments/PayClient.h"
#include "services/accounts/Features/Payments/PaymentExtensions.h"
#include "services/accounts/Features/Payments/PricePrinter.h"
#include "services/accounts/Features/Payments/StoredList.h"
#include "services/accounts/StateManager/AccountStateManager.h"
#include "services/accounts/StateManager/RealNameStateManager/RealNameStateManager.h"
#include "services/accounts/Utils/ObservableResultExtension.h"
#include "services/accounts/Utils/UI/CommonUiUtil.h"
#include "services/core/Libs/CacheAdaptor/DataHelper.h"
#include "services/core/State/AgentAdaptor.h"
#include "services/types/Errors/ApiException.h"
#include "task/MainThreadDispatcher.h"
#include "text/Format.h"
#include "text/Utf16.h"

namespace Tandelle::Services::Accounts::Features {

QueryOrderRetryError::QueryOrderRetryError(QueryOrderRetryConditionKind kind)
    : std::runtime_error(std::string(platform::EnumName(kind).value_or("OrderNotClaimable"))), Kind(kind) {}

namespace detail {

namespace {

namespace V1 = Tandelle::Payment::V1;
using Core::Errors::ApiException;
using CoreKit::Agent::BasePayAgent;
using CoreKit::Agent::ParamPay;
using CoreKit::Agent::PayState;
using Utils::CommonUiUtil;
using Utils::ObservableResultExtension;
using MetaAnswer = BasePayAgent::IResult<std::vector<BasePayAgent::MetaProductInfo>>;
using NativeAnswer = PayAnswer<std::pair<Order, ParamPay>, PurchaseErrorKind>;
using PrePayAnswer = PayAnswer<std::string, PurchaseErrorKind>;
// A claim whose reply may hold no order.
using RawClaimAnswer = PayAnswer<std::optional<Order>, ClaimOrderErrorKind>;

std::atomic<bool> g_isReady{false};

template <class T>
rx::Observable<T> Just(T value) {
    return rx::Observable<T>::Return(std::move(value));
}

template <class T, class K>
PayAnswer<T, K> Ok(T value) {
    return std::make_shared<const Core::IResult<T, PayFailure<K>>>(Core::IResult<T, PayFailure<K>>::Ok(std::move(value)));
}

template <class T, class K>
PayAnswer<T, K> Err(K kind, std::exception_ptr exception = nullptr, std::string description = {},
                    std::map<std::string, std::string> details = {}) {
    PayFailure<K> failure;
    failure.Error = kind;
    failure.Exception = std::move(exception);
    failure.Description = std::move(description);
    failure.Details = std::move(details);
    return std::make_shared<const Core::IResult<T, PayFailure<K>>>(Core::IResult<T, PayFailure<K>>::Err(std::move(failure)));
}

// What a failure says of the service's answer: whether it is an ApiException, its code and the
// store order id its details name.
struct ServiceRefusal {
    bool isApi = false;
    std::int32_t code = 0;
    std::optional<std::string> thirdPartyOrderId;
};

ServiceRefusal RefusalOf(const std::exception_ptr& error) {
    ServiceRefusal refusal;
    if (!error) return refusal;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        refusal.isApi = true;
        refusal.code = e.Result().Error;
        if (const auto& details = e.Result().Errordetails) {
            const auto it = details->find("Third_party_order_id");
            if (it != details->end() && it->second) refusal.thirdPartyOrderId = *it->second;
        }
    } catch (...) {
    }
    return refusal;
}

// True when the request may have reached the service without its reply reaching us: a send that
// failed, a connection dropped, a server failure. Only a refusal in a 4xx reply is a sure answer.
bool MayHaveBeenServed(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return e.StatusCode() < 400 || e.StatusCode() >= 500;
    } catch (...) {
        return true;
    }
}

std::string ExceptionMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

std::string Text(const std::optional<std::string>& value) { return value.value_or(""); }

// A signed 64-bit decimal integer, the whole text.
std::int64_t ParseOrderId(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        throw std::invalid_argument("not an order id: " + platform::QuotedInput(text));
    return value;
}

// None for a missing, empty or "null" text; a text that is no JSON throws platform::JsonError.
std::optional<GenericItemConfig> ParseItemConfig(const std::optional<std::string>& text) {
    if (!text || text->empty() || *text == "null") return std::nullopt;
    const platform::JsonValue json = platform::ParseJsonDocument(*text);
    if (json.is_null()) return std::nullopt;
    return platform::FromJsonValue<GenericItemConfig>(json);
}

ParamPay ParseParamPay(const std::string& text) {
    const platform::JsonValue json = platform::ParseJsonDocument(text);
    if (!json.is_object()) throw platform::JsonError("ParamPay is not a JSON object");
    ParamPay record;
    auto member = [&](const char* name) -> std::optional<std::string> {
        const auto it = json.find(name);
        if (it == json.end() || it->is_null()) return std::nullopt;
        if (!it->is_string()) throw platform::JsonError(std::string("ParamPay.") + name + " is not a text");
        return it->get<std::string>();
    };
    record.orderId = member("orderId");
    record.productId = member("productId");
    record.purchaseToken = member("purchaseToken");
    record.channelOrderId = member("channelOrderId");
    record.extra = member("extra");
    record.dateTimeOffset = member("dateTimeOffset").value_or("");
    return record;
}

// The "ParamPay" member of a pre-pay text when it names an order at once: a non-empty text (the
// value of a string member or the JSON of an object member). `isJson` tells whether the text parsed.
std::optional<std::string> DirectParamPay(const std::string& prePay, bool& isJson) {
    isJson = false;
    if (prePay.empty()) return std::nullopt;
    platform::JsonValue json;
    try {
        json = platform::ParseJsonDocument(prePay);
    } catch (const platform::JsonError&) {
        return std::nullopt;
    }
    isJson = true;
    if (!json.is_object()) return std::nullopt;
    const auto it = json.find("ParamPay");
    if (it == json.end() || it->is_null()) return std::nullopt;
    std::string text = it->is_string() ? it->get<std::string>() : platform::DumpJson(*it, -1);
    if (text.empty()) return std::nullopt;
    return text;
}

// Answers one subscriber exactly once, whoever gets there first.
struct OnceAnswer {
    explicit OnceAnswer(rx::Observer<bool> o) : observer(std::move(o)) {}
    void Answer(bool value) {
        if (answered.exchange(true)) return;
        observer.OnNext(value);
        observer.OnCompleted();
    }
    rx::Observer<bool> observer;
    std::atomic<bool> answered{false};
    rx::Subscription run;
};

// Runs `source` once, at the first subscription, and replays its outcome to every subscriber. The
// run lives to its end whoever stays subscribed: a purchase in flight is never abandoned half way.
template <class T>
rx::Observable<T> RunOnce(rx::Observable<T> source) {
    struct Shared {
        std::once_flag started;
        rx::ReplaySubject<T> outcome;
        rx::Subscription run;
    };
    auto shared = std::make_shared<Shared>();
    return rx::Observable<T>::Create([shared, source](rx::Observer<T> observer) {
        rx::Subscription joined = shared->outcome.Subscribe(std::move(observer));
        std::call_once(shared->started, [&] { shared->run = source.Subscribe(shared->outcome.AsObserver()); });
        return joined;
    });
}

}  // namespace

class PaymentCore : public std::enable_shared_from_this<PaymentCore> {
public:
    PaymentCore(std::shared_ptr<platform::HttpClient> httpClient, bool disableLoadingScreen, PaymentSettings settings)
        : Settings(settings) {
        if (!httpClient) throw std::invalid_argument("httpClient");
        const auto base = httpClient->BaseAddress();
        Client = std::make_shared<V1::PayClient>(base ? std::optional<std::string>(base->ToString()) : std::nullopt,
                                                 std::move(httpClient));
        State.DisableLoadingScreen = disableLoadingScreen;
        _WaitForGetMetaProductsInfoObservable = Just(MetaAnswer{});
    }

    void Start() {
        std::weak_ptr<PaymentCore> weak = weak_from_this();
        loginToken_ = SdkEvents::LoginResultAction.Add([weak](const AccountGenericResult& result) {
            if (auto self = weak.lock()) self->InitializePayAgent(result);
        });
        auto config = std::make_shared<CoreKit::Util::ThrottleConfig>();
        config->Tag = "Pay";
        config->CurrentCounts = 0;
        config->DeltaTimes = 3000;
        config->DetectTimes = 1000;
        config->LimitCounts = 3;
        config->BaseLockTime = 3000;
        CoreKit::Util::ThrottleUtils::AddThrottleMethod(config);
    }

    void Stop() { SdkEvents::LoginResultAction.Remove(loginToken_); }

    // --- The purchase road ---------------------------------------------------------------

    rx::Observable<PurchaseAnswer> GatedPurchase(const platform::Guid& skuId, std::int32_t quantity, double price) {
        engine::Debug::Log(platform::Format("[MT] Start Purchase: skuid:{0}, quantity:{1},price: {2}", skuId.ToString(),
                                            quantity, price));
        auto gate = RealNameStateManager::Instance().CanPurchase(price);
        auto self = shared_from_this();
        // Only the gate's first answer counts: a second yes must not buy twice.
        return RunOnce(gate.ObserveOnMainThread().Take(1).SelectMany(
            [self, skuId, quantity](const CanPurchaseAnswer& answer) -> rx::Observable<PurchaseAnswer> {
                const bool ok = answer && answer->IsOk();
                engine::Debug::Log(std::string("canPurchase:") + (ok ? "True" : "False"));
                if (ok) return self->PurchaseRun(skuId, quantity);
                return Just(Err<Order>(PurchaseErrorKind::AntiaddictionLimit, nullptr,
                                       answer ? answer->Error.LocalizationMessage : std::string()));
            }));
    }

    rx::Observable<PurchaseAnswer> Purchase(const platform::Guid& skuId, std::int32_t quantity) {
        return RunOnce(PurchaseRun(skuId, quantity));
    }

    rx::Observable<PurchaseAnswer> PurchaseRun(const platform::Guid& skuId, std::int32_t quantity) {
        const bool ready = g_isReady.load();
        auto self = shared_from_this();
        return rx::Observable<PurchaseAnswer>::Create([self, ready, skuId, quantity](rx::Observer<PurchaseAnswer> o) {
            rx::Observable<bool> readiness =
                ready ? Just(true) : self->InstallSkuListForNativeClient(std::nullopt);
            auto prePay = readiness
                              .SelectMany([self, skuId](bool yes) -> rx::Observable<PrePayAnswer> {
                                  if (!yes) return Just(Err<std::string>(PurchaseErrorKind::PaymentModuleNotReady));
                                  return self->PrePay(skuId);
                              })
                              .Select([self](const PrePayAnswer& answer) {
                                  self->ShowProgress();
                                  return answer;
                              });
            auto road = ObservableResultExtension::AndThen(prePay, [self, skuId, quantity](const std::string& text) {
                return self->Road(skuId, quantity, text);
            });
            auto claimed = ObservableResultExtension::AndThen(road, [self](const std::pair<Order, ParamPay>& paid) {
                return self->ClaimWithRetry(paid.first.Id, Text(paid.second.extra));
            });
            auto resolved = ObservableResultExtension::AndThen(claimed, [self](const Order& order) {
                const std::string id = std::to_string(order.Id);
                engine::Debug::Log("ClaimOrder.AndThen.AndThen: " + id);
                self->UpsertOrderInCache(order);
                engine::Debug::Log("OnPurchaseResolved: " + id);
                self->OnPurchaseResolved.RaiseEach(
                    [](std::exception_ptr e) { engine::Debug::LogError("OnPurchaseResolved Get Err:" + ExceptionMessage(e)); },
                    order);
                engine::Debug::Log("OnPurchaseResolved.Invoked: " + id);
                return Just(Ok<Order, PurchaseErrorKind>(order));
            });
            return resolved.Finally([self] { self->HideProgress(); }).Subscribe(std::move(o));
        });
    }

    rx::Observable<PrePayAnswer> PrePay(const platform::Guid& skuId) {
        BasePayAgent::PrePayExtraInfo info;
        info.SkuId = skuId;
        auto agent = GetPayAgent();
        return rx::Observable<BasePayAgent::PrePayResult>::FromTask(agent->callPrePayInfo(info))
            .ObserveOnMainThread()
            .Select([](const BasePayAgent::PrePayResult& result) -> PrePayAnswer {
                if (result.PayWayOptionType == CoreKit::Agent::PayWayOptionType::Cancel) {
                    engine::Debug::Log("[中台] 打印PrePay Fail Reason" + Text(result.Extra));
                    return Err<std::string>(PurchaseErrorKind::Cancelled);
                }
                return Ok<std::string, PurchaseErrorKind>(Text(result.Extra));
            });
    }

    // Offline: tell the player and go on (the service request fails on its own); else the loading window.
    void ShowProgress() {
        if (engine::Application::internetReachability() == engine::NetworkReachability::NotReachable) {
            CommonUiUtil::ShowMsg(ShowLoadingCloudSaveParent(), LoginErrorCodeExtension::Localize(LoginErrorCode::InternalError),
                                  Settings.ToastSeconds);
        } else if (!State.DisableLoadingScreen) {
            CommonUiUtil::ShowLoadingWindow(ShowLoadingCloudSaveParent(), Settings.LoadingSeconds, "");
        }
    }

    void HideProgress() {
        if (State.DisableLoadingScreen) return;
        try {
            CommonUiUtil::HideLoadingWindow(ShowLoadingCloudSaveParent());
        } catch (const std::exception& e) {
            engine::Debug::LogError(e.what());
        }
    }

    rx::Observable<NativeAnswer> Road(const platform::Guid& skuId, std::int32_t quantity, const std::string& prePay) {
        bool isJson = false;
        if (const auto direct = DirectParamPay(prePay, isJson)) {
            try {
                ParamPay paid = ParseParamPay(*direct);
                Order order;
                order.Id = ParseOrderId(Text(paid.orderId));
                engine::Debug::Log("pre-pay names order " + std::to_string(order.Id) + ": claiming it directly");
                return Just(Ok<std::pair<Order, ParamPay>, PurchaseErrorKind>({order, paid}));
            } catch (const std::exception& e) {
                engine::Debug::Log(std::string("pre-pay ParamPay unreadable: ") + e.what());
                return Just(Err<std::pair<Order, ParamPay>>(PurchaseErrorKind::NativePayFailure, std::current_exception()));
            }
        }
        if (!prePay.empty() && !isJson) engine::Debug::LogError("pre-pay text is not JSON");
        auto self = shared_from_this();
        auto created = CreateOrder(skuId, quantity, prePay).Select([](const PurchaseAnswer& result) {
            Tandelle::Payment::V1::GenericLoginResultExtensions::ShowUINotification(result, "");
            return result;
        });
        return ObservableResultExtension::AndThen(created, [self](const Order& order) {
            return self->NativePay(self->StateManager()->Config->GetDefaultPayTypeKey(), order);
        });
    }

    rx::Observable<PurchaseAnswer> CreateOrder(const platform::Guid& skuId, std::int32_t quantity, const std::string& prePay) {
        V1::PurchaseRequest request;
        request.Sku_id = skuId;
        request.Qty = quantity;
        request.Extra = prePay;
        return rx::Observable<V1::PurchaseReply>::FromTask(Client->PurchaseAsync(request))
            .ObserveOnMainThread()
            .Select([](const V1::PurchaseReply& reply) -> PurchaseAnswer {
                if (!reply.Order) return Err<Order>(PurchaseErrorKind::OrderNotFound);
                return Ok<Order, PurchaseErrorKind>(*reply.Order);
            })
            .Catch([](std::exception_ptr error) -> rx::Observable<PurchaseAnswer> {
                const ServiceRefusal refusal = RefusalOf(error);
                if (!refusal.isApi) return Just(Err<Order>(PurchaseErrorKind::UnKnowError, error));
                const auto kind = refusal.code >= 1 && refusal.code <= 3 ? static_cast<PurchaseErrorKind>(4 - refusal.code)
                                                                         : PurchaseErrorKind::UnKnowError;
                return PaymentErrorResponseExtension::ToObservablePurchaseErr(error, kind);
            });
    }

    rx::Observable<NativeAnswer> NativePay(CoreKit::Config::UniversalSdkType type, Order order) {
        auto self = shared_from_this();
        auto wait = rx::Observable<NativeAnswer>::Create([self, type, order](rx::Observer<NativeAnswer> o) {
            engine::Debug::Log("CallNativePurchase");
            const auto hub = self->_adaptor.AgentHub;
            const auto agent = hub ? hub->GetPayAgent(type) : engine::Ref<BasePayAgent>();
            if (!agent) throw std::runtime_error("invalid agent");
            std::optional<GenericItemConfig> config;
            try {
                config = ParseItemConfig(order.Payload);
            } catch (const std::exception&) {
            }
            if (!config || !config->ProductId) throw std::runtime_error("ProductId not found in payload");

            struct Waiting {
                std::mutex mutex;
                bool done = false;
                platform::Event<BasePayAgent::PayRecord, PayState, CoreKit::Agent::AgentRef>::Token token = 0;
                engine::Ref<CoreKit::Agent::AgentHub> hub;
                // Ends the wait once; false when it had ended already.
                bool End() {
                    {
                        std::lock_guard lock(mutex);
                        if (std::exchange(done, true)) return false;
                    }
                    if (hub) hub->Callback().onPay.Remove(token);
                    return true;
                }
            };
            auto waiting = std::make_shared<Waiting>();
            waiting->hub = hub;
            const std::string orderId = std::to_string(order.Id);
            const CoreKit::Agent::AgentRef own = agent.template As<CoreKit::Agent::SdkAgent>();
            waiting->token = hub->Callback().onPay.Add(
                [waiting, o, order, orderId, own](const BasePayAgent::PayRecord& record, PayState state,
                                                  const CoreKit::Agent::AgentRef& raiser) {
                    if (!record) {
                        engine::Debug::Log("pay answer without a record ignored (order " + orderId + ")");
                        return;
                    }
                    const std::string answerId = Text(record->orderId);
                    if (!answerId.empty() && answerId != orderId) {
                        engine::Debug::Log("pay answer for order " + platform::QuotedInput(answerId) +
                                           " left to that order (waiting for " + orderId + ")");
                        return;
                    }
                    if (!waiting->End()) return;
                    engine::Debug::Log("receive agent callback");
                    engine::Debug::Log("orderId:" + answerId + " productId:" + Text(record->productId));
                    engine::Debug::Log(platform::Format("is the some agent: {0}", raiser.get() == own.get()));
                    o.OnNext(MapPayAnswer(order, *record, state));
                    engine::Debug::Log("call on next");
                    try {
                        o.OnCompleted();
                    } catch (const std::exception& e) {
                        engine::Debug::Log(std::string("on completed exception") + e.what());
                    }
                    engine::Debug::Log("call on completed");
                });
            engine::Debug::Log(platform::Format("call pay {0}, payload: {1}", orderId, Text(order.Payload)));
            agent->callPay(orderId, *config->ProductId, Text(order.Sku_name), order.Charged, Text(order.Extra));
            engine::Debug::Log(platform::Format("call pay {0} finished, payload: {1}", orderId, Text(order.Payload)));
            return rx::Subscription::Create([waiting] { waiting->End(); });
        });
        if (Settings.NativePayTimeLimit.count() < 0) return wait;
        const std::int64_t id = order.Id;
        return wait.Timeout(Settings.NativePayTimeLimit)
            .template Catch<rx::TimeoutException>([id](const rx::TimeoutException&) {
                // Paid or not, the order stays on the service: restore and ClaimUnShippedOrders find it.
                engine::Debug::LogWarning("no pay answer for order " + std::to_string(id) + " in time");
                return Just(Err<std::pair<Order, ParamPay>>(PurchaseErrorKind::NativePayFailure, nullptr, {},
                                                            {{"Reason", "no answer from the store in time"}}));
            })
            .ObserveOnMainThread();
    }

    static NativeAnswer MapPayAnswer(Order order, const ParamPay& record, PayState state) {
        try {
            switch (state) {
                case PayState::Success:
                    if (record.orderId && !record.orderId->empty()) order.Id = ParseOrderId(*record.orderId);
                    return Ok<std::pair<Order, ParamPay>, PurchaseErrorKind>({order, record});
                case PayState::Fail:
                    return Err<std::pair<Order, ParamPay>>(PurchaseErrorKind::NativePayFailure, nullptr, {},
                                                           {{"Reason", Text(record.extra)}});
                case PayState::Cancel:
                    return Err<std::pair<Order, ParamPay>>(PurchaseErrorKind::Cancelled);
                default:
                    return Err<std::pair<Order, ParamPay>>(PurchaseErrorKind::UnKnowError);
            }
        } catch (const std::exception& e) {
            engine::Debug::LogException(e);
            engine::Debug::LogError("call native purchase failed");
            return Err<std::pair<Order, ParamPay>>(PurchaseErrorKind::UnKnowError, std::current_exception());
        }
    }

    rx::Observable<PurchaseAnswer> ClaimWithRetry(std::int64_t orderId, const std::string& extra) {
        auto self = shared_from_this();
        // Set once an attempt may have been served without its reply reaching us.
        auto unsure = std::make_shared<bool>(false);
        auto attempt = rx::Observable<PurchaseAnswer>::Create([self, orderId, extra, unsure](rx::Observer<PurchaseAnswer> o) {
            return self->ClaimOrderRaw(orderId, extra)
                .SelectMany([self, orderId, unsure](const RawClaimAnswer& answer) -> rx::Observable<PurchaseAnswer> {
                    if (!answer->IsOk()) {
                        const auto& failure = answer->Error;
                        engine::Debug::Log("ClaimOrder.MapErr: " + failure.ToString());
                        if (failure.Error == ClaimOrderErrorKind::OrderAlreadyClaimed && *unsure &&
                            self->NoOtherClaimOf(orderId))
                            return self->RecoverClaimed(orderId, failure);
                        if (failure.Error == ClaimOrderErrorKind::OrderAlreadyClaimed ||
                            failure.Error == ClaimOrderErrorKind::InvalidArguments)
                            return Just(Err<Order>(static_cast<PurchaseErrorKind>(failure.Error), failure.Exception));
                        if (failure.Exception && MayHaveBeenServed(failure.Exception)) *unsure = true;
                        throw QueryOrderRetryError(QueryOrderRetryConditionKind::OrderNotClaimable);
                    }
                    const auto& order = answer->Data;
                    engine::Debug::Log("ClaimOrder.AndThen: " + (order ? std::to_string(order->Id) : std::string()));
                    if (!order) return Just(Err<Order>(PurchaseErrorKind::OrderNotFound));
                    switch (order->Status) {
                        case V1::OrderStatus::Claimed:
                            return Just(Ok<Order, PurchaseErrorKind>(*order));
                        case V1::OrderStatus::Expired:
                            return Just(Err<Order>(PurchaseErrorKind::OrderHasBeenExpired));
                        case V1::OrderStatus::New:
                        case V1::OrderStatus::Placed:
                        case V1::OrderStatus::Paid:
                            throw QueryOrderRetryError(QueryOrderRetryConditionKind::OrderNotClaimable);
                        case V1::OrderStatus::Canceled:
                            return Just(Err<Order>(PurchaseErrorKind::Cancelled, nullptr, "the order was canceled"));
                        case V1::OrderStatus::Refunded:
                            return Just(Err<Order>(PurchaseErrorKind::Cancelled, nullptr, "the order was refunded"));
                    }
                    throw std::out_of_range("order status");
                })
                .Subscribe(std::move(o));
        });
        return attempt.template RetryWithDelay<QueryOrderRetryError>(
            Settings.ClaimAttempts, Settings.ClaimRetryDelay,
            [](const QueryOrderRetryError& e) { engine::Debug::LogWarning(std::string("claimOrder retrying... ") + e.what()); });
    }

    // An "already claimed" after an attempt that may have been served: this purchase claimed it.
    rx::Observable<PurchaseAnswer> RecoverClaimed(std::int64_t orderId, const PayFailure<ClaimOrderErrorKind>& refusal) {
        const std::exception_ptr cause = refusal.Exception;
        return ReadBackClaimed(orderId, refusal).Select([cause](const std::optional<Order>& order) -> PurchaseAnswer {
            if (!order) return Err<Order>(PurchaseErrorKind::OrderAlreadyClaimed, cause);
            return Ok<Order, PurchaseErrorKind>(*order);
        });
    }

    // The order when the service holds it claimed and no other claim of this process got it: then
    // the claim whose reply was lost was this process's, and the order is cached and confirmed here.
    rx::Observable<std::optional<Order>> ReadBackClaimed(std::int64_t orderId, const PayFailure<ClaimOrderErrorKind>& refusal) {
        engine::Debug::Log("order " + std::to_string(orderId) + " may be claimed by a lost reply; reading it back");
        // The claim's refusal confirmed the store order already when it named it.
        const bool confirmedByRefusal = RefusalOf(refusal.Exception).thirdPartyOrderId.has_value();
        auto self = shared_from_this();
        return QueryOrder(orderId).Select([self, orderId, confirmedByRefusal](const QueryOrderAnswer& answer) -> std::optional<Order> {
            if (!answer->IsOk() || answer->Data.Status != V1::OrderStatus::Claimed) return std::nullopt;
            if (!self->NoOtherClaimOf(orderId)) return std::nullopt;
            self->MarkClaimed(orderId);
            const Order& order = answer->Data;
            self->UpsertOrderInCache(order);
            if (!confirmedByRefusal && order.Third_party_order_id) self->ConfirmToStore(*order.Third_party_order_id);
            return order;
        });
    }

    // A claim of the order list's paid order; one that may have been served without its reply
    // reaching us is read back (the transport's own resend of a served claim hears "already claimed").
    rx::Observable<ClaimOrderAnswer> ListedClaim(std::int64_t orderId) {
        auto self = shared_from_this();
        return ClaimOrder(orderId, "").SelectMany([self, orderId](const ClaimOrderAnswer& answer) -> rx::Observable<ClaimOrderAnswer> {
            if (answer->IsOk()) return Just(answer);
            const auto& failure = answer->Error;
            const bool unsure = failure.Error == ClaimOrderErrorKind::OrderAlreadyClaimed ||
                                (failure.Exception && MayHaveBeenServed(failure.Exception));
            if (!unsure || !self->NoOtherClaimOf(orderId)) return Just(answer);
            return self->ReadBackClaimed(orderId, failure).Select([answer](const std::optional<Order>& order) -> ClaimOrderAnswer {
                return order ? Ok<Order, ClaimOrderErrorKind>(*order) : answer;
            });
        });
    }

    // The claims running in this process and the orders it saw claimed. An "already claimed" is this
    // process's own lost reply only while no other claim of the order runs or has won here; else
    // reading it back would hand the goods out a second time.
    void ClaimStarted(std::int64_t orderId) {
        std::lock_guard lock(claims_.mutex);
        ++claims_.running[orderId];
    }
    void ClaimEnded(std::int64_t orderId, bool claimed) {
        std::lock_guard lock(claims_.mutex);
        if (--claims_.running[orderId] <= 0) claims_.running.erase(orderId);
        if (claimed) claims_.claimed.insert(orderId);
    }
    void MarkClaimed(std::int64_t orderId) {
        std::lock_guard lock(claims_.mutex);
        claims_.claimed.insert(orderId);
    }
    bool NoOtherClaimOf(std::int64_t orderId) {
        std::lock_guard lock(claims_.mutex);
        return claims_.bulkRunning == 0 && !claims_.running.contains(orderId) && !claims_.claimed.contains(orderId);
    }

    // --- Orders -----------------------------------------------------------------------------

    rx::Observable<RawClaimAnswer> ClaimOrderRaw(std::int64_t orderId, const std::string& extra) {
        engine::Debug::Log("ClaimOrder: " + std::to_string(orderId));
        V1::ClaimRequest request;
        request.Order_id = orderId;
        request.Claim_extra = extra;
        auto self = shared_from_this();
        ClaimStarted(orderId);
        // Once per claim, however often its answer is observed.
        auto ended = std::make_shared<std::atomic<bool>>(false);
        auto end = [self, orderId, ended](bool claimed) {
            if (!ended->exchange(true)) self->ClaimEnded(orderId, claimed);
        };
        return rx::Observable<V1::ClaimReply>::FromTask(Client->ClaimAsync(request))
            .ObserveOnMainThread()
            .Select([self, end](const V1::ClaimReply& reply) -> RawClaimAnswer {
                end(reply.Order && reply.Order->Status == V1::OrderStatus::Claimed);
                if (!reply.Order) {
                    engine::Debug::Log("ClaimOrder.result: no order");
                    return Ok<std::optional<Order>, ClaimOrderErrorKind>(std::nullopt);
                }
                const Order& order = *reply.Order;
                self->UpsertOrderInCache(order);
                engine::Debug::Log(platform::Format("ClaimOrder.result: {0} status:{1}", std::to_string(order.Id),
                                                    std::string(platform::EnumName(order.Status).value_or("?"))));
                engine::Debug::Log("Third_party_order_id:" + Text(order.Third_party_order_id));
                // Only goods the player now has are confirmed: a store that hears of delivery refunds nothing.
                if (order.Status == V1::OrderStatus::Claimed && order.Third_party_order_id)
                    self->ConfirmToStore(*order.Third_party_order_id);
                return Ok<std::optional<Order>, ClaimOrderErrorKind>(order);
            })
            .Catch([self, end](std::exception_ptr error) -> rx::Observable<RawClaimAnswer> {
                end(false);
                const ServiceRefusal refusal = RefusalOf(error);
                if (!refusal.isApi) return Just(Err<std::optional<Order>>(ClaimOrderErrorKind::UnknownError, error));
                ClaimOrderErrorKind kind = ClaimOrderErrorKind::UnknownError;
                switch (refusal.code) {
                    case 1: kind = ClaimOrderErrorKind::InvalidArguments; break;
                    case 2: kind = ClaimOrderErrorKind::OrderNotFound; break;
                    case 3: kind = ClaimOrderErrorKind::OrderAlreadyClaimed; break;
                    case 20001: kind = ClaimOrderErrorKind::OrderClosed; break;
                    case 20002: kind = ClaimOrderErrorKind::OrderNotClaimable; break;
                    case 20003: {
                        kind = ClaimOrderErrorKind::OrderAlreadyClaimed;
                        if (refusal.thirdPartyOrderId) self->ConfirmToStore(*refusal.thirdPartyOrderId);
                        break;
                    }
                    default: break;
                }
                return Just(Err<std::optional<Order>>(kind, error));
            });
    }

    rx::Observable<ClaimOrderAnswer> ClaimOrder(std::int64_t orderId, const std::string& extra) {
        return ClaimOrderRaw(orderId, extra).Select([](const RawClaimAnswer& answer) -> ClaimOrderAnswer {
            if (!answer->IsOk()) return std::make_shared<const ClaimOrderResult>(ClaimOrderResult::Err(answer->Error));
            if (!answer->Data) return Err<Order>(ClaimOrderErrorKind::OrderNotFound);
            return Ok<Order, ClaimOrderErrorKind>(*answer->Data);
        });
    }

    rx::Observable<QueryOrderAnswer> QueryOrder(std::int64_t orderId) {
        V1::QueryOrderRequest request;
        request.Order_id = orderId;
        return rx::Observable<V1::QueryOrderReply>::FromTask(Client->QueryOrderAsync(request))
            .ObserveOnMainThread()
            .Select([](const V1::QueryOrderReply& reply) -> QueryOrderAnswer {
                if (!reply.Order) return Err<Order>(QueryOrderErrorKind::OrderNotFound);
                return Ok<Order, QueryOrderErrorKind>(*reply.Order);
            })
            .Catch([](std::exception_ptr error) { return Just(Err<Order>(QueryOrderErrorKind::UnknownError, error)); });
    }

    rx::Observable<ListOrderAnswer> ListOrder() {
        return ListOrderRun().Select([](const ListedOrders& listed) { return listed.answer; });
    }

    // The list and whether every paid order's claim answered with the order: a restore settles
    // store orders on the list only when it is whole.
    struct ListedOrders {
        ListOrderAnswer answer;
        bool complete = false;
    };

    rx::Observable<ListedOrders> ListOrderRun() {
        std::vector<std::int64_t> cached;
        for (const Order& order : ReadOrders()) cached.push_back(order.Id);
        auto self = shared_from_this();
        return rx::Observable<V1::ListOrderReply>::FromTask(Client->ListOrderAsync(V1::ListOrderRequest{}))
            .ObserveOnMainThread()
            .SelectMany([self, cached](const V1::ListOrderReply& reply) -> rx::Observable<ListedOrders> {
                std::vector<rx::Observable<ClaimOrderAnswer>> claims;
                for (const Order& order : reply.Orders)
                    if (order.Status == V1::OrderStatus::Paid) claims.push_back(self->ListedClaim(order.Id));
                auto build = [self, cached, reply](const std::vector<ClaimOrderAnswer>& answers) -> ListedOrders {
                    std::vector<Order> claimed;
                    bool complete = true;
                    for (const auto& answer : answers) {
                        if (answer && answer->IsOk()) claimed.push_back(self->UpsertOrderInCache(answer->Data));
                        else complete = false;
                    }
                    std::vector<ClientOrder> out;
                    for (const Order& order : reply.Orders) {
                        ClientOrder entry{order, false};
                        if (order.Status == V1::OrderStatus::Paid) {
                            const auto found = std::find_if(claimed.begin(), claimed.end(),
                                                            [&](const Order& c) { return c.Id == order.Id; });
                            if (found != claimed.end()) entry.Order = *found;
                        }
                        entry.Received = order.Status == V1::OrderStatus::Claimed &&
                                         std::find(cached.begin(), cached.end(), order.Id) == cached.end();
                        out.push_back(std::move(entry));
                    }
                    return {Ok<std::vector<ClientOrder>, ListOrderErrorKind>(std::move(out)), complete};
                };
                if (claims.empty()) return Just(build({}));
                return rx::WhenAll(std::move(claims)).ObserveOnMainThread().Select(build);
            })
            .Catch([](std::exception_ptr error) {
                return Just(ListedOrders{Err<std::vector<ClientOrder>>(ListOrderErrorKind::UnknownError, error), false});
            });
    }

    rx::Observable<ListUnclaimedOrderAnswer> ListUnclaimedOrder() {
        auto self = shared_from_this();
        return rx::Observable<V1::ListOrderReply>::FromTask(Client->ListUnshippedOrdersAsync())
            .ObserveOnMainThread()
            .Select([self](const V1::ListOrderReply& reply) -> ListUnclaimedOrderAnswer {
                std::vector<Order> orders;
                for (const Order& order : reply.Orders) orders.push_back(self->UpsertOrderInCache(order));
                return Ok<std::vector<Order>, ListOrderErrorKind>(std::move(orders));
            })
            .Catch([](std::exception_ptr error) {
                return Just(Err<std::vector<Order>>(ListOrderErrorKind::UnknownError, error));
            });
    }

    platform::Task<ClaimUnShippedOrdersResult> ClaimUnShippedOrders() {
        auto self = shared_from_this();
        const bool onMain = platform::MainThreadDispatcher::Instance().IsMainThread();
        std::optional<V1::ListOrderReply> reply;
        std::exception_ptr error;
        self->BulkClaim(+1);
        try {
            reply = co_await self->Client->ClaimUnshippedOrdersAsync();
        } catch (...) {
            error = std::current_exception();
        }
        if (reply)
            for (const Order& order : reply->Orders)
                if (order.Status == V1::OrderStatus::Claimed) self->MarkClaimed(order.Id);
        self->BulkClaim(-1);
        if (onMain) co_await platform::OnMainThread();
        if (reply) {
            std::vector<Order> orders;
            for (const Order& order : reply->Orders) {
                orders.push_back(self->UpsertOrderInCache(order));
                // Delivered now: the store may close its order.
                if (order.Status == V1::OrderStatus::Claimed && order.Third_party_order_id)
                    self->ConfirmToStore(*order.Third_party_order_id);
            }
            co_return ClaimUnShippedOrdersResult::Ok(std::move(orders));
        }
        PayFailure<ClaimOrderErrorKind> failure;
        failure.Exception = error;
        const ServiceRefusal refusal = RefusalOf(error);
        if (refusal.isApi && refusal.code == 1) failure.Error = ClaimOrderErrorKind::InvalidArguments;
        else if (refusal.isApi && refusal.code == 3) failure.Error = ClaimOrderErrorKind::OrderAlreadyClaimed;
        else {
            engine::Debug::LogError("ClaimUnShippedOrders: " + ExceptionMessage(error));
            failure.Error = ClaimOrderErrorKind::UnknownError;
        }
        co_return ClaimUnShippedOrdersResult::Err(std::move(failure));
    }

    void BulkClaim(int delta) {
        std::lock_guard lock(claims_.mutex);
        claims_.bulkRunning += delta;
    }

    void ConfirmOrder(const Order& order) {
        if (order.Status != V1::OrderStatus::Claimed) return;
        auto orders = ReadOrders();
        std::erase_if(orders, [&](const Order& cached) { return cached.Id == order.Id; });
        SaveOrders(orders);
    }

    // One entry per order: a newer record of the order replaces the older one.
    Order UpsertOrderInCache(const Order& order) {
        const std::string id = std::to_string(order.Id);
        engine::Debug::Log("UpsertOrderInCache: " + id);
        auto orders = ReadOrders();
        engine::Debug::Log("UpsertOrderInCache.GetOriginOrders: " + id);
        const auto first = std::find_if(orders.begin(), orders.end(), [&](const Order& o) { return o.Id == order.Id; });
        if (first == orders.end()) {
            orders.push_back(order);
        } else {
            *first = order;
            orders.erase(std::remove_if(std::next(first), orders.end(), [&](const Order& o) { return o.Id == order.Id; }),
                         orders.end());
        }
        SaveOrders(orders);
        engine::Debug::Log("UpsertOrderInCache.SaveObject: " + id);
        return order;
    }

    // A stored list that cannot be read is kept aside under its own key and starts over empty:
    // the orders the service claims from now on are never lost to it.
    std::vector<Order> ReadOrders() {
        return ReadStoredList<Order>(Cache(), Payment::CacheTag, std::string(Payment::CacheTag) + ".unreadable");
    }

    // A kill right after a claim keeps the order.
    void SaveOrders(const std::vector<Order>& orders) { SaveStoredList(Cache(), Payment::CacheTag, orders); }

    void ConfirmToStore(const std::string& storeOrderId) { GetPayAgent()->callConfirmPaySuccess(storeOrderId); }

    // --- Order restore -------------------------------------------------------------------

    rx::Observable<RestoreOrdersAnswer> RestoreOrders() {
        const std::int64_t userId = StateManager()->State->User.Id;
        if (userId == 0)
            return Just(Err<RestoreOrdersResult>(ListOrderErrorKind::UnknownError,
                                                 std::make_exception_ptr(std::runtime_error("no player is logged in"))));
        // One agent for every store call of this restore.
        engine::Ref<BasePayAgent> agent;
        try {
            agent = GetPayAgent();
        } catch (const std::exception&) {
            return rx::Observable<RestoreOrdersAnswer>::Throw(std::current_exception());
        }
        auto self = shared_from_this();
        // Asked at every restore: the store's history changes between restores.
        auto history = self->StoreHistory(agent, userId);
        auto listed = ListOrderRun();
        return RunOnce(rx::Zip(history, listed).SelectMany(
            [self, agent](const std::tuple<std::vector<LegacyOrder>, ListedOrders>& both) -> rx::Observable<RestoreOrdersAnswer> {
                return self->SettleRestore(agent, std::get<0>(both), std::get<1>(both));
            }));
    }

    // The store's orders for the user, or none when it fails or does not answer in time.
    rx::Observable<std::vector<LegacyOrder>> StoreHistory(const engine::Ref<BasePayAgent>& agent, std::int64_t userId) {
        using History = std::optional<std::vector<ParamPay>>;
        auto self = shared_from_this();
        return rx::Observable<std::vector<ParamPay>>::FromTask(agent->callGetHistoryOrders(std::to_string(userId)))
            .Select([](const std::vector<ParamPay>& list) { return History(list); })
            .Timeout(Settings.HistoryTimeLimit)
            .template Catch<rx::TimeoutException>([](const rx::TimeoutException&) {
                engine::Debug::Log("[中台] 获取原生订单信息超时！");
                return Just(History());
            })
            .Catch([](std::exception_ptr error) {
                engine::Debug::LogError("the store's history failed: " + ExceptionMessage(error));
                return Just(History());
            })
            .ObserveOnMainThread()
            .Select([self, userId](const History& answer) {
                if (!answer) return std::vector<LegacyOrder>();
                engine::Debug::Log(platform::Format("[中台] 获取原生订单信息成功！数量：{0}", answer->size()));
                std::vector<LegacyOrder> orders;
                for (const ParamPay& entry : *answer) {
                    LegacyOrder order;
                    order.ProductId = Text(entry.productId);
                    order.ThirdPartyOrderId = Text(entry.channelOrderId);
                    order.PurchaseToken = Text(entry.purchaseToken);
                    order.OrderId = Text(entry.orderId);
                    order.Created_at = platform::DateTimeOffset::Parse(entry.dateTimeOffset).value_or(platform::DateTimeOffset());
                    order.Extra = Text(entry.extra);
                    orders.push_back(std::move(order));
                }
                self->State.LegacyOrdersCache[userId] = orders;
                return orders;
            });
    }

    static void NewestFirst(std::vector<ClientOrder>& orders) {
        std::stable_sort(orders.begin(), orders.end(),
                         [](const ClientOrder& a, const ClientOrder& b) { return b.Order.Created_at < a.Order.Created_at; });
    }

    rx::Observable<RestoreOrdersAnswer> SettleRestore(const engine::Ref<BasePayAgent>& agent, std::vector<LegacyOrder> legacy,
                                                      const ListedOrders& listed) {
        if (!listed.answer->IsOk())
            return Just(std::make_shared<const RestoredOrderResult>(RestoredOrderResult::Err(listed.answer->Error)));
        RestoreOrdersResult result;
        result.Orders = listed.answer->Data;
        NewestFirst(result.Orders);
        // Text order, descending; the orders without a service id last.
        std::stable_sort(legacy.begin(), legacy.end(), [](const LegacyOrder& a, const LegacyOrder& b) {
            if (a.OrderId.empty() != b.OrderId.empty()) return b.OrderId.empty();
            return a.OrderId > b.OrderId;
        });
        result.LegacyOrders = std::move(legacy);

        std::vector<LegacyOrder> withToken;
        for (const LegacyOrder& order : result.LegacyOrders)
            if (!order.PurchaseToken.empty()) withToken.push_back(order);
        engine::Debug::Log(platform::Format("ordersWithPurchaseToken.Count: {0}", withToken.size()));
        auto self = shared_from_this();
        if (withToken.empty()) {
            engine::Debug::Log(platform::Format("[中台] 未过滤 LegacyOrders count: {0}", result.LegacyOrders.size()));
            return Just(self->Filtered(agent, std::move(result)));
        }
        std::vector<Order> orders;
        for (const ClientOrder& entry : result.Orders) orders.push_back(entry.Order);
        return IAPOrdersPatch(agent, std::move(withToken), orders, listed.complete)
            .Select([self, agent, listedResult = std::move(result)](const std::vector<Order>& restored) {
                engine::Debug::Log(platform::Format("restoredIAPOrders count: {0}", restored.size()));
                RestoreOrdersResult result = listedResult;
                for (const Order& order : restored)
                    std::erase_if(result.Orders, [&](const ClientOrder& entry) { return entry.Order.Id == order.Id; });
                for (const Order& order : restored) result.Orders.push_back(ClientOrder{order, false});
                return self->Filtered(agent, std::move(result));
            });
    }

    RestoreOrdersAnswer Filtered(const engine::Ref<BasePayAgent>& agent, RestoreOrdersResult result) {
        auto [orders, legacy] = FilterOrders(agent, std::move(result.Orders), std::move(result.LegacyOrders));
        engine::Debug::Log(platform::Format("LegacyOrders count: {0}", legacy.size()));
        return Ok<RestoreOrdersResult, ListOrderErrorKind>(RestoreOrdersResult{std::move(orders), std::move(legacy)});
    }

    static CoreKit::Config::UniversalSdkType TypeOf(const engine::Ref<BasePayAgent>& agent) {
        return agent->agentConfig ? agent->agentConfig->universalType : CoreKit::Config::UniversalSdkType::Unknown;
    }

    static bool CheckIfFilterLegacyOrders(const engine::Ref<BasePayAgent>& agent) {
        using enum CoreKit::Config::UniversalSdkType;
        const auto type = TypeOf(agent);
        return type == Apple || type == ZedazEva || type == GooglePlay || type == GlobalAggregation;
    }

    static bool IsNeedFilterBindLegacyOrders(const engine::Ref<BasePayAgent>& agent) {
        using enum CoreKit::Config::UniversalSdkType;
        const auto type = TypeOf(agent);
        return type == Apple || type == GooglePlay || type == GlobalAggregation;
    }

    std::pair<std::vector<ClientOrder>, std::vector<LegacyOrder>> FilterOrders(const engine::Ref<BasePayAgent>& agent,
                                                                               std::vector<ClientOrder> orders,
                                                                               std::vector<LegacyOrder> legacyOrders) {
        NewestFirst(orders);
        if (!CheckIfFilterLegacyOrders(agent)) return {std::move(orders), std::move(legacyOrders)};
        std::set<std::string> ids;
        for (const ClientOrder& entry : orders)
            if (entry.Order.Third_party_order_id) ids.insert(*entry.Order.Third_party_order_id);
        std::vector<LegacyOrder> kept;
        for (const LegacyOrder& order : legacyOrders) {
            if (ids.contains(order.ThirdPartyOrderId)) continue;
            if (order.OrderId.empty()) kept.push_back(order);
            else CoreKit::Util::LogUtils::ShowLog("非该Tandelle账号下的新订单，已将其过滤 orderid: " + order.OrderId);
        }
        if (!IsNeedFilterBindLegacyOrders(agent)) return {std::move(orders), std::move(kept)};

        engine::Debug::Log("Filter Bind Legacy Orders Start");
        std::vector<std::string> bound = ReadBound();
        const std::set<std::string> boundBefore(bound.begin(), bound.end());
        for (const LegacyOrder& order : legacyOrders) {
            if (!order.OrderId.empty() || !ids.contains(order.ThirdPartyOrderId) || boundBefore.contains(order.ThirdPartyOrderId))
                continue;
            engine::Debug::Log("Find A Bind Order Need To Cache, ThirdPartyOrderId: " + order.ThirdPartyOrderId);
            bound.push_back(order.ThirdPartyOrderId);
        }
        SaveBound(bound);
        const std::set<std::string> all(bound.begin(), bound.end());
        std::erase_if(kept, [&](const LegacyOrder& order) {
            if (!all.contains(order.ThirdPartyOrderId)) return false;
            engine::Debug::Log("Find A Already Bind Order, ThirdPartyOrderId: " + order.ThirdPartyOrderId + " Filed");
            return true;
        });
        return {std::move(orders), std::move(kept)};
    }

    // The store ids of old store orders bound to a service order; shared by every account on the device.
    // An unreadable list is kept aside, not dropped: what it binds must stay hidden once it is mended.
    std::vector<std::string> ReadBound() {
        return ReadStoredList<std::string>(Cache(), Payment::CacheTagLegacy, std::string(Payment::CacheTagLegacy) + ".unreadable");
    }

    void SaveBound(const std::vector<std::string>& bound) { SaveStoredList(Cache(), Payment::CacheTagLegacy, bound); }

    // nativeOrders: the store orders with a purchase token; orders: the service orders.
    rx::Observable<std::vector<Order>> IAPOrdersPatch(const engine::Ref<BasePayAgent>& agent, std::vector<LegacyOrder> nativeOrders,
                                                      const std::vector<Order>& orders, bool listComplete) {
        engine::Debug::Log("RestoreOrders: IAPOrdersPatch.BatchClaimOrders");
        SubjoinConfirm(agent, nativeOrders, orders, listComplete);
        SubjoinConseme(agent, nativeOrders, orders);
        std::vector<std::pair<Order, std::string>> claims;
        for (const Order& order : orders) {
            if (order.Status != V1::OrderStatus::Placed) continue;
            const std::string id = std::to_string(order.Id);
            const auto native = std::find_if(nativeOrders.begin(), nativeOrders.end(), [&](const LegacyOrder& n) {
                return n.OrderId == id && !n.PurchaseToken.empty();
            });
            if (native != nativeOrders.end()) claims.emplace_back(order, native->Extra);
        }
        return BatchClaimOrders(std::move(claims));
    }

    static void SubjoinConfirm(const engine::Ref<BasePayAgent>& agent, const std::vector<LegacyOrder>& nativeOrders,
                               const std::vector<Order>& orders, bool listComplete) {
        std::vector<BasePayAgent::CacheOrderInfo> keyStore;
        for (const LegacyOrder& native : nativeOrders) {
            if (native.OrderId.empty()) engine::Debug::Log("old order ! native order id :" + native.ThirdPartyOrderId);
            const auto match = std::find_if(orders.begin(), orders.end(),
                                            [&](const Order& o) { return std::to_string(o.Id) == native.OrderId; });
            if (match != orders.end()) {
                if (match->Status == V1::OrderStatus::Claimed) agent->callConfirmPaySuccess(native.ThirdPartyOrderId);
            } else if (!native.OrderId.empty()) {
                // Another account's order, as far as a whole list can tell: a list with failed
                // claims leaves it for the next restore rather than close this player's purchase.
                if (!listComplete) {
                    engine::Debug::Log("order list incomplete: store order left unconfirmed, order id: " + native.OrderId);
                    continue;
                }
                agent->callConfirmPaySuccess(native.ThirdPartyOrderId);
                keyStore.push_back(BasePayAgent::CacheOrderInfo{native.ProductId, native.ThirdPartyOrderId, native.PurchaseToken,
                                                                native.OrderId, native.Created_at.ToString(), native.Extra});
            } else {
                engine::Debug::Log(" native order can not link tandelle  :" + native.OrderId);
            }
        }
        if (!keyStore.empty()) agent->callSaveOrder2KeyChain(keyStore);
    }

    static void SubjoinConseme(const engine::Ref<BasePayAgent>& agent, std::vector<LegacyOrder>& nativeOrders,
                               const std::vector<Order>& orders) {
        std::vector<std::size_t> noted;
        for (const Order& order : orders) {
            if (!order.Third_party_order_id) continue;
            const auto native = std::find_if(nativeOrders.begin(), nativeOrders.end(), [&](const LegacyOrder& n) {
                return n.ThirdPartyOrderId == *order.Third_party_order_id;
            });
            if (native == nativeOrders.end() || order.Status != V1::OrderStatus::Claimed) continue;
            agent->callConsumeChannelOrder(native->ThirdPartyOrderId);
            const auto index = static_cast<std::size_t>(native - nativeOrders.begin());
            if (std::find(noted.begin(), noted.end(), index) == noted.end()) noted.push_back(index);
        }
        std::sort(noted.rbegin(), noted.rend());
        for (const std::size_t index : noted) {
            engine::Debug::Log("Remove Old Order" + nativeOrders[index].ThirdPartyOrderId);
            nativeOrders.erase(nativeOrders.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }

    rx::Observable<std::vector<Order>> BatchClaimOrders(std::vector<std::pair<Order, std::string>> claims) {
        if (claims.empty()) return Just(std::vector<Order>());
        std::vector<rx::Observable<ClaimOrderAnswer>> running;
        for (const auto& [order, extra] : claims) running.push_back(ClaimOrder(order.Id, extra));
        auto self = shared_from_this();
        return rx::WhenAll(std::move(running)).ObserveOnMainThread().Select([self](const std::vector<ClaimOrderAnswer>& answers) {
            std::vector<Order> restored;
            for (const auto& answer : answers)
                if (answer && answer->IsOk()) restored.push_back(self->UpsertOrderInCache(answer->Data));
            return restored;
        });
    }

    // --- SKU listing and the store's installation -------------------------------------------

    rx::Observable<ListSkuAnswer> ListSku() {
        std::lock_guard lock(lockObject);
        engine::Debug::Log("客户端开始拉取Sku");
        if (waitObservable) {
            engine::Debug::Log("当前有ListSku任务在进行，需要等待统一返回的结果！");
            return waitObservable->second;
        }
        if (!CoreKit::Util::ThrottleUtils::CanExecute("Pay")) {
            engine::Debug::Log("太频繁");
            return Just(Err<std::vector<SKU>>(ListSkuErrorKind::ListSkutThrottled,
                                              std::make_exception_ptr(std::runtime_error("调用接口太频繁！"))));
        }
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
            auto installed = self->ListSkuInitPayment().SelectMany([self](const ListSkuAnswer& list) {
                return self->InstallSkuListForNativeClient(list).Select([list](bool yes) {
                    return yes ? list : Err<std::vector<SKU>>(ListSkuErrorKind::PaymentModuleNotReady);
                });
            });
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

    rx::Observable<ListSkuAnswer> ListSkuInitPayment() {
        return rx::Observable<V1::ListSKUReply>::FromTask(Client->ListSKUAsync(V1::ListSKURequest{}))
            .ObserveOnMainThread()
            .Select([](const V1::ListSKUReply& reply) { return Ok<std::vector<SKU>, ListSkuErrorKind>(reply.Skus); })
            .Catch([](std::exception_ptr error) {
                return Just(Err<std::vector<SKU>>(ListSkuErrorKind::UnknownError, error));
            });
    }

    // One yes or no per subscription. Without a list (a purchase's own call) it fetches the list.
    rx::Observable<bool> InstallSkuListForNativeClient(std::optional<ListSkuAnswer> listSkusResult) {
        auto self = shared_from_this();
        return rx::Observable<bool>::Create([self, listSkusResult](rx::Observer<bool> o) {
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

    rx::Observable<bool> HandOverSkus(const std::vector<SKU>& skus) {
        std::vector<BasePayAgent::ProductRequestInfo> requests;
        std::optional<V1::PayType> payType;
        for (const SKU& sku : skus) {
            BasePayAgent::ProductRequestInfo request;
            try {
                const auto config = ParseItemConfig(sku.Item_config);
                request.id = config ? config->ProductId.value_or("") : "";
                request.skuId = sku.Id;
                request.consumeType = sku.Type == V1::SKUType::Consumable     ? BasePayAgent::ConsumeType::Consumable
                                      : sku.Type == V1::SKUType::Subscription ? BasePayAgent::ConsumeType::Subscription
                                                                              : BasePayAgent::ConsumeType::UnConsumable;
                engine::Debug::Log("sku:" + sku.Id.ToString() + " productId:" + request.id + " consumeType:" +
                                   std::string(platform::EnumName(request.consumeType).value_or("?")));
                payType = sku.Pay_type;
            } catch (const std::exception& e) {
                engine::Debug::LogException(e);
                request = {};
            }
            if (!request.id.empty()) requests.push_back(std::move(request));
        }
        const std::string extra = !payType ? std::string("GooglePlay")
                                           : std::string(platform::EnumName(*payType).value_or(
                                                 std::to_string(static_cast<std::int32_t>(*payType))));
        auto agent = GetPayAgent();
        agent->callSetExtra(extra);
        agent->callRequestProductInfo(requests);
        return WaitForMetaProducts();
    }

    // One wait at a time: a newer one ends the older, whose waiter hears no.
    rx::Observable<bool> WaitForMetaProducts() {
        auto self = shared_from_this();
        return rx::Observable<bool>::Create([self](rx::Observer<bool> o) {
            if (auto previous = std::exchange(self->lastWait_, {}).lock()) {
                previous->run.Dispose();
                previous->Answer(false);
            }
            self->m_retryCount = 0;
            auto wait = std::make_shared<OnceAnswer>(std::move(o));
            std::weak_ptr<PaymentCore> weak = self;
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
                        ++self->m_retryCount;
                        if (result.isOk) return true;
                        engine::Debug::Log(platform::Format("中台：获取原生商品信息失败，3秒后重试 当前第{0}次，总计{1}次",
                                                            self->m_retryCount, self->m_maxRetryCount));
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
            return rx::Subscription::Create([wait] { wait->run.Dispose(); });
        });
    }

    rx::Observable<ListSkuAnswer> LocalisePrices(std::vector<SKU> skus) {
        return _WaitForGetMetaProductsInfoObservable.Take(1).Select([listed = std::move(skus)](const MetaAnswer& meta) -> ListSkuAnswer {
            if (!meta.isOk) return Err<std::vector<SKU>>(ListSkuErrorKind::PaymentModuleNotReady);
            if (!meta.Data) return Ok<std::vector<SKU>, ListSkuErrorKind>(listed);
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
                if (product == meta.Data->end() || product->price.empty()) continue;
                sku.Loc_price = product->isoCurrencyCode + " " + RoundedPrice(product->price, culture);
                engine::Debug::Log("isoCurrencyCode:" + product->isoCurrencyCode + " nativeProduct:" + sku.Loc_price);
            }
            return Ok<std::vector<SKU>, ListSkuErrorKind>(std::move(skus));
        });
    }

    void InitializePayAgent(const AccountGenericResult& result) {
        if (!result.IsOk()) return;
        ListSku().Subscribe([](const ListSkuAnswer&) {}, [](std::exception_ptr e) {
            engine::Debug::LogError("ListSku after login: " + ExceptionMessage(e));
        });
    }

    // --- Neighbours -----------------------------------------------------------------------

    std::shared_ptr<AccountStateManager> StateManager() const {
        auto manager = AccountStateManager::Instance.load();
        if (!manager) throw std::logic_error("the account SDK is not bootstrapped");
        return manager;
    }

    Core::Libs::SdkCache& Cache() const {
        auto manager = StateManager();
        if (!manager->Front().Cache) throw std::logic_error("the account SDK has no settings cache");
        return *manager->Front().Cache;
    }

    engine::Ref<BasePayAgent> GetPayAgent() const {
        const auto type = StateManager()->Config->GetDefaultPayTypeKey();
        const auto hub = _adaptor.AgentHub;
        auto agent = hub ? hub->GetPayAgent(type) : engine::Ref<BasePayAgent>();
        if (!agent) throw std::runtime_error("PayAgent not found");
        return agent;
    }

    static engine::Ref<engine::Transform> ShowLoadingCloudSaveParent() {
        auto parent = AccountSdkController::ShowLoadingCloudSaveParent;
        if (!parent) throw std::runtime_error("先初始化 AccountsUI");
        return parent;
    }

    std::shared_ptr<V1::PayClient> Client;
    PaymentState State;
    const PaymentSettings Settings;
    platform::Event<Order> OnPurchaseResolved;

private:
    Core::AgentAdaptor _adaptor;
    std::mutex lockObject;
    std::optional<std::pair<std::uint64_t, rx::Observable<ListSkuAnswer>>> waitObservable;
    std::uint64_t listingGeneration_ = 0;
    rx::Observable<MetaAnswer> _WaitForGetMetaProductsInfoObservable;
    // The running product-data wait (its subscription is the waiter's).
    std::weak_ptr<OnceAnswer> lastWait_;
    std::int32_t m_retryCount = 0;
    const std::int32_t m_maxRetryCount = 3;
    const std::int32_t m_intervalTime = 3;
    std::uint64_t loginToken_ = 0;
    struct {
        std::mutex mutex;
        std::map<std::int64_t, int> running;
        std::set<std::int64_t> claimed;
        int bulkRunning = 0;  // claims of every unshipped order at once
    } claims_;
};

// Declared in the tests' support header only.
void SetStoreReadyForTests(bool ready) { g_isReady = ready; }

}  // namespace detail

Payment::Payment(std::shared_ptr<platform::HttpClient> httpClient, bool disableLoadingScreen, PaymentSettings settings)
    : core_(std::make_shared<detail::PaymentCore>(std::move(httpClient), disableLoadingScreen, settings)),
      OnPurchaseResolved(core_->OnPurchaseResolved) {
    core_->Start();
}

Payment::~Payment() { core_->Stop(); }

rx::Observable<ListSkuAnswer> Payment::ListSku() { return core_->ListSku(); }
rx::Observable<ListSkuAnswer> Payment::ListSkuInitPayment() { return core_->ListSkuInitPayment(); }

rx::Observable<PurchaseAnswer> Payment::Purchase(const platform::Guid& skuId, std::int32_t quantity, double price) {
    return core_->GatedPurchase(skuId, quantity, price);
}
rx::Observable<PurchaseAnswer> Payment::Purchase(const platform::Guid& skuId, std::int32_t quantity) {
    return core_->Purchase(skuId, quantity);
}

rx::Observable<ClaimOrderAnswer> Payment::ClaimOrder(std::int64_t orderId, const std::string& extra) {
    return core_->ClaimOrder(orderId, extra);
}
rx::Observable<QueryOrderAnswer> Payment::QueryOrder(std::int64_t orderId) { return core_->QueryOrder(orderId); }
rx::Observable<ListOrderAnswer> Payment::ListOrder() { return core_->ListOrder(); }
rx::Observable<ListUnclaimedOrderAnswer> Payment::ListUnclaimedOrder() { return core_->ListUnclaimedOrder(); }
platform::Task<ClaimUnShippedOrdersResult> Payment::ClaimUnShippedOrders() { return core_->ClaimUnShippedOrders(); }
void Payment::ConfirmOrder(const Order& order) { core_->ConfirmOrder(order); }
rx::Observable<RestoreOrdersAnswer> Payment::RestoreOrders() { return core_->RestoreOrders(); }

bool Payment::IsReady() { return detail::g_isReady.load(); }

}  // namespace Tandelle::Services::Accounts::Features
