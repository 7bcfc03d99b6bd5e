/*
 * Takes one purchase from its pre-pay text to a claimed order. The chain asks the pay agent for
 * that text, lets the text decide whether an order must still be created and paid or only claimed,
 * then claims it until the service reports it claimed. Each step passes on a result holding either
 * data or an error kind, and the payment step hands the claim just an order id and the store's
 * extra text. The resolved order goes into the cache first, then to the listeners, then to the
 * journal. Answers from the service and the store are moved to the main thread before they are
 * mapped.
 */
#include <charconv>
#include <stdexcept>

#include "corekit/Sdk/Agent/AgentHub.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "json/Json.h"
#include "json/JsonError.h"
#include "services/accounts/Features/Accounts/LoginErrorCode.h"
#include "services/accounts/Features/Payments/PaymentCore.h"
#include "services/accounts/Features/Payments/PaymentExtensions.h"
#include "services/accounts/StateManager/RealNameStateManager/RealNameStateManager.h"
#include "services/accounts/Utils/ObservableResultExtension.h"
#include "services/accounts/Utils/UI/CommonUiUtil.h"
#include "text/Format.h"
#include "text/Utf16.h"

namespace Tandelle::Services::Accounts::Features::detail {

using Utils::CommonUiUtil;
using Utils::ObservableResultExtension;

namespace {

// A signed 64-bit decimal integer, the whole text.
std::int64_t ParseOrderId(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters: "12a" parses as 12 but stops at the "a", so it
    // throws instead of naming order 12. A number too large for 64 bits arrives here as an error
    // code.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        throw std::invalid_argument("not an order id: " + platform::QuotedInput(text));
    return value;
}

// Builds the record from JSON text and throws on the first member of the wrong type, so a caller
// gets either a whole record or an exception. Road relies on this to turn bad text into a failed
// payment.
ParamPay ParseParamPay(const std::string& text) {
    const platform::JsonValue json = platform::ParseJsonDocument(text);
    if (!json.is_object()) throw platform::JsonError("ParamPay is not a JSON object");
    ParamPay record;
    // Missing and null are treated alike and give nullopt. A number is refused rather than
    // converted, so {"orderId":42} throws while {"orderId":"42"} is read.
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
    // Set before the first return, so the caller can read it on every path. An empty text also
    // leaves it false, which is why Road tests for emptiness before it logs a parse error.
    isJson = false;
    if (prePay.empty()) return std::nullopt;
    platform::JsonValue json;
    try {
        json = platform::ParseJsonDocument(prePay);
    } catch (const platform::JsonError&) {
        return std::nullopt;
    }
    isJson = true;
    // Valid JSON of another shape, such as [1], leaves isJson true and yields no order, so Road
    // goes on to create one without logging an error.
    if (!json.is_object()) return std::nullopt;
    const auto it = json.find("ParamPay");
    if (it == json.end() || it->is_null()) return std::nullopt;
    // Both forms end as text for ParseParamPay: {"ParamPay":{"orderId":"7"}} gives the inner
    // object as JSON, and a string member gives its content. A number member also passes here, but
    // ParseParamPay then rejects it because it is not an object.
    std::string text = it->is_string() ? it->get<std::string>() : platform::DumpJson(*it, -1);
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

// The price is used for the gate and the log only; the run that follows gets the sku and the
// quantity. It calls PurchaseRun and not Purchase, because RunOnce already wraps the whole chain
// here.
rx::Observable<PurchaseAnswer> PaymentCore::GatedPurchase(const platform::Guid& skuId, std::int32_t quantity, double price) {
    engine::Debug::Log(platform::Format("[MT] Start Purchase: skuid:{0}, quantity:{1},price: {2}", skuId.ToString(),
                                        quantity, price));
    auto gate = RealNameStateManager::Instance().CanPurchase(price);
    auto self = shared_from_this();
    // Only the gate's first answer counts: a second yes must not buy twice.
    return RunOnce(gate.ObserveOnMainThread().Take(1).SelectMany(
        [self, skuId, quantity](const CanPurchaseAnswer& answer) -> rx::Observable<PurchaseAnswer> {
            // A null answer counts as a refusal, and the message below is then left empty because
            // there is no error to read it from.
            const bool ok = answer && answer->IsOk();
            engine::Debug::Log(std::string("canPurchase:") + (ok ? "True" : "False"));
            if (ok) return self->PurchaseRun(skuId, quantity);
            return Just(Err<Order>(PurchaseErrorKind::AntiaddictionLimit, nullptr,
                                   answer ? answer->Error.LocalizationMessage : std::string()));
        }));
}

// The same run as behind the gate, but without asking it, so a caller that needs the price check
// must use GatedPurchase.
rx::Observable<PurchaseAnswer> PaymentCore::Purchase(const platform::Guid& skuId, std::int32_t quantity) {
    return RunOnce(PurchaseRun(skuId, quantity));
}

rx::Observable<PurchaseAnswer> PaymentCore::PurchaseRun(const platform::Guid& skuId, std::int32_t quantity) {
    // Readiness is read when the method is called, not when the result is subscribed to, and the
    // captured value decides below whether the sku list is installed first.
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
                              // Runs for an error answer as well as for a good one, and only once
                              // pre-pay has answered, so the loading window does not cover the
                              // pre-pay step itself.
                              self->ShowProgress();
                              return answer;
                          });
        auto road = ObservableResultExtension::AndThen(prePay, [self, skuId, quantity](const std::string& text) {
            return self->Road(skuId, quantity, text);
        });
        // The order from the road may hold nothing but its id, so only the id and the extra text
        // go on. The order that listeners get is the one the claim returns.
        auto claimed = ObservableResultExtension::AndThen(road, [self](const std::pair<Order, ParamPay>& paid) {
            return self->ClaimWithRetry(paid.first.Id, Text(paid.second.extra));
        });
        auto resolved = ObservableResultExtension::AndThen(claimed, [self](const Order& order) {
            const std::string id = std::to_string(order.Id);
            engine::Debug::Log("ClaimOrder.AndThen.AndThen: " + id);
            // The cache is written before the listeners are raised, so a listener that looks the
            // order up there finds the claimed state.
            self->UpsertOrderInCache(order);
            engine::Debug::Log("OnPurchaseResolved: " + id);
            self->OnPurchaseResolved.RaiseEach(
                [](std::exception_ptr e) { engine::Debug::LogError("OnPurchaseResolved Get Err:" + ExceptionMessage(e)); },
                order);
            engine::Debug::Log("OnPurchaseResolved.Invoked: " + id);
            // Comes after the listeners were raised: a run that ends before that point leaves the
            // journal without this entry.
            self->journal_.HandedOver(self->Cache(), order.Id);
            return Just(Ok<Order, PurchaseErrorKind>(order));
        });
        // Finally also runs when the chain fails or is dropped, so the loading window does not
        // outlive the purchase. It can run without ShowProgress having been called, for example
        // when pre-pay throws.
        return resolved.Finally([self] { self->HideProgress(); }).Subscribe(std::move(o));
    });
}

// Only a cancelled pay way ends the purchase here. Any other option type passes its extra text on
// as the pre-pay text, and Road decides what that text means.
rx::Observable<PrePayAnswer> PaymentCore::PrePay(const platform::Guid& skuId) {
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

// Gives feedback only and does not stop the purchase: without a network the player sees a short
// message in place of the loading window. That message appears even when the loading screen is
// disabled.
void PaymentCore::ShowProgress() {
    if (engine::Application::internetReachability() == engine::NetworkReachability::NotReachable) {
        CommonUiUtil::ShowMsg(ShowLoadingCloudSaveParent(), LoginErrorCodeExtension::Localize(LoginErrorCode::InternalError),
                              Settings.ToastSeconds);
    } else if (!State.DisableLoadingScreen) {
        CommonUiUtil::ShowLoadingWindow(ShowLoadingCloudSaveParent(), Settings.LoadingSeconds, "");
    }
}

void PaymentCore::HideProgress() {
    if (State.DisableLoadingScreen) return;
    // This runs while the purchase is ending, so a failure to close the window is logged and kept
    // away from the purchase's own outcome.
    try {
        CommonUiUtil::HideLoadingWindow(ShowLoadingCloudSaveParent());
    } catch (const std::exception& e) {
        engine::Debug::LogError(e.what());
    }
}

// Picks one of two ways to a paid order. A pre-pay text with a usable ParamPay names an order that
// exists already, so creation and native payment are skipped. Any other text goes to CreateOrder
// as it is, followed by NativePay.
rx::Observable<NativeAnswer> PaymentCore::Road(const platform::Guid& skuId, std::int32_t quantity, const std::string& prePay) {
    bool isJson = false;
    if (const auto direct = DirectParamPay(prePay, isJson)) {
        try {
            ParamPay paid = ParseParamPay(*direct);
            Order order;
            // Only the id is filled in. With {"ParamPay":{"orderId":"42","extra":"x"}} the order
            // carries id 42 and the claim is sent with "x"; the other fields come later with the
            // claim's reply.
            order.Id = ParseOrderId(Text(paid.orderId));
            engine::Debug::Log("pre-pay names order " + std::to_string(order.Id) + ": claiming it directly");
            return Just(Ok<std::pair<Order, ParamPay>, PurchaseErrorKind>({order, paid}));
        } catch (const std::exception& e) {
            engine::Debug::Log(std::string("pre-pay ParamPay unreadable: ") + e.what());
            // An unreadable ParamPay ends the purchase rather than falling through to CreateOrder,
            // so a pre-pay that already names an order does not start a second one.
            return Just(Err<std::pair<Order, ParamPay>>(PurchaseErrorKind::NativePayFailure, std::current_exception()));
        }
    }
    // Logged but not fatal: the text is still sent with the new order as its extra.
    if (!prePay.empty() && !isJson) engine::Debug::LogError("pre-pay text is not JSON");
    auto self = shared_from_this();
    // The notification call sees successes as well as failures, and the result goes on unchanged
    // to the payment step.
    auto created = CreateOrder(skuId, quantity, prePay).Select([](const PurchaseAnswer& result) {
        Tandelle::Payment::V1::GenericLoginResultExtensions::ShowUINotification(result, "");
        return result;
    });
    return ObservableResultExtension::AndThen(created, [self](const Order& order) {
        return self->NativePay(self->StateManager()->Config->GetDefaultPayTypeKey(), order);
    });
}

// Service failures come back as error answers instead of stream errors, so the steps after this
// one have a single form of failure to handle.
rx::Observable<PurchaseAnswer> PaymentCore::CreateOrder(const platform::Guid& skuId, std::int32_t quantity, const std::string& prePay) {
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
            // An error that is not an API refusal, such as a lost connection, has no code to map
            // and keeps its exception for the caller.
            if (!refusal.isApi) return Just(Err<Order>(PurchaseErrorKind::UnKnowError, error));
            // Codes 1 to 3 map in reverse onto the enum's values: code 1 becomes value 3, code 2
            // stays 2 and code 3 becomes 1. Code 0 or 4 falls outside and gives UnKnowError.
            // Renumbering PurchaseErrorKind would break this.
            const auto kind = refusal.code >= 1 && refusal.code <= 3 ? static_cast<PurchaseErrorKind>(4 - refusal.code)
                                                                     : PurchaseErrorKind::UnKnowError;
            return PaymentErrorResponseExtension::ToObservablePurchaseErr(error, kind);
        });
}

// Turns the hub's onPay event into an answer for one order: it registers a handler, starts the
// payment and waits for a record that fits. The agent and the product id are checked before the
// handler is added, so a throw there leaves nothing registered.
rx::Observable<NativeAnswer> PaymentCore::NativePay(CoreKit::Config::UniversalSdkType type, Order order) {
    auto self = shared_from_this();
    auto wait = rx::Observable<NativeAnswer>::Create([self, type, order](rx::Observer<NativeAnswer> o) {
        engine::Debug::Log("CallNativePurchase");
        const auto hub = self->_adaptor.AgentHub;
        const auto agent = hub ? hub->GetPayAgent(type) : engine::Ref<BasePayAgent>();
        if (!agent) throw std::runtime_error("invalid agent");
        std::optional<GenericItemConfig> config;
        // A payload that cannot be parsed leaves config empty and so ends in the same exception as
        // a payload without a product id.
        try {
            config = ParseItemConfig(order.Payload);
        } catch (const std::exception&) {
        }
        if (!config || !config->ProductId) throw std::runtime_error("ProductId not found in payload");

        // Shared by the event handler and the subscription, either of which may end the wait.
        // Whoever sets done first removes the handler, and the other finds it already set.
        struct Waiting {
            std::mutex mutex;
            bool done = false;
            platform::Event<BasePayAgent::PayRecord, PayState, CoreKit::Agent::AgentRef>::Token token = 0;
            engine::Ref<CoreKit::Agent::AgentHub> hub;
            // Ends the wait once; false when it had ended already.
            bool End() {
                {
                    // The lock covers the flag only and is released before Remove, so the event is
                    // not called with this mutex held.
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
        // Added before callPay, because an agent may answer while that call is still running, and
        // such an answer would otherwise be lost.
        waiting->token = hub->Callback().onPay.Add(
            [waiting, o, order, orderId, own](const BasePayAgent::PayRecord& record, PayState state,
                                              const CoreKit::Agent::AgentRef& raiser) {
                if (!record) {
                    engine::Debug::Log("pay answer without a record ignored (order " + orderId + ")");
                    return;
                }
                const std::string answerId = Text(record->orderId);
                // The event is not tied to one order. While waiting for 42, a record for "41" is
                // skipped and the wait goes on, whereas a record with an empty id is accepted as
                // the answer for 42.
                if (!answerId.empty() && answerId != orderId) {
                    engine::Debug::Log("pay answer for order " + platform::QuotedInput(answerId) +
                                       " left to that order (waiting for " + orderId + ")");
                    return;
                }
                // A repeated answer stops here, so the observer receives at most one.
                if (!waiting->End()) return;
                engine::Debug::Log("receive agent callback");
                engine::Debug::Log("orderId:" + answerId + " productId:" + Text(record->productId));
                // The raising agent is compared for the log only; an answer from another agent is
                // still accepted.
                engine::Debug::Log(platform::Format("is the some agent: {0}", raiser.get() == own.get()));
                o.OnNext(MapPayAnswer(order, *record, state));
                engine::Debug::Log("call on next");
                // The payment answer has already been delivered, so an exception from completion
                // is logged here instead of reaching the code that raised the event.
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
        // After an answer this does nothing. When the subscriber leaves early or the time limit
        // strikes, it removes the handler, so a late record no longer reaches this observer.
        return rx::Subscription::Create([waiting] { waiting->End(); });
    });
    // A negative limit means waiting without end; zero still counts as a limit.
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

// The order is taken by value because a successful record may overwrite its id. Exceptions become
// an UnKnowError answer, so nothing derived from std::exception reaches the event handler.
NativeAnswer PaymentCore::MapPayAnswer(Order order, const ParamPay& record, PayState state) {
    try {
        switch (state) {
            case PayState::Success:
                if (record.orderId && !record.orderId->empty()) order.Id = ParseOrderId(*record.orderId);
                return Ok<std::pair<Order, ParamPay>, PurchaseErrorKind>({order, record});
            case PayState::Fail:
                // The store's extra text is kept under "Reason", the same key that NativePay uses
                // when the time limit passes, so readers of the error find both in one place.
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

// Claims until the service gives a final answer. QueryOrderRetryError is the only signal for
// another attempt; any error answer or other exception ends the run at once.
rx::Observable<PurchaseAnswer> PaymentCore::ClaimWithRetry(std::int64_t orderId, const std::string& extra) {
    auto self = shared_from_this();
    // The claim is sent inside Create, so each new subscription made by the retry sends a fresh
    // request instead of repeating the old answer.
    auto attempt = rx::Observable<PurchaseAnswer>::Create([self, orderId, extra](rx::Observer<PurchaseAnswer> o) {
        return self->ClaimOrderRaw(orderId, extra)
            .SelectMany([self, orderId](const RawClaimAnswer& answer) -> rx::Observable<PurchaseAnswer> {
                if (!answer->IsOk()) {
                    const auto& failure = answer->Error;
                    engine::Debug::Log("ClaimOrder.MapErr: " + failure.ToString());
                    // Whatever the transport did: it may have sent this claim twice.
                    if (failure.Error == ClaimOrderErrorKind::OrderAlreadyClaimed && self->MayReadBack(orderId))
                        return self->RecoverClaimed(orderId, failure.Exception);
                    // Both refusals are final, as sending the same claim again would not change
                    // them. The cast keeps the number, so these two kinds must have equal values
                    // in both enums.
                    if (failure.Error == ClaimOrderErrorKind::OrderAlreadyClaimed ||
                        failure.Error == ClaimOrderErrorKind::InvalidArguments)
                        return Just(Err<Order>(static_cast<PurchaseErrorKind>(failure.Error), failure.Exception));
                    // Every other failure, including a lost reply, is taken as passing and leads
                    // to another attempt.
                    throw QueryOrderRetryError(QueryOrderRetryConditionKind::OrderNotClaimable);
                }
                const auto& order = answer->Data;
                engine::Debug::Log("ClaimOrder.AndThen: " + (order ? std::to_string(order->Id) : std::string()));
                if (!order) return Just(Err<Order>(PurchaseErrorKind::OrderNotFound));
                // Claimed is the one success. New, Placed and Paid may still become claimable and
                // are retried, while Expired, Canceled and Refunded are final and returned as
                // errors.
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
                // Reached only for a value outside the listed ones. This exception type is not
                // retried.
                throw std::out_of_range("order status");
            })
            .Subscribe(std::move(o));
    });
    return attempt
        .template RetryWithDelay<QueryOrderRetryError>(
            Settings.ClaimAttempts, Settings.ClaimRetryDelay,
            [](const QueryOrderRetryError& e) { engine::Debug::LogWarning(std::string("claimOrder retrying... ") + e.what()); })
        // Out of attempts: any of them, the last one too, may have been served without its reply.
        .template Catch<QueryOrderRetryError>([self, orderId](const QueryOrderRetryError& e) -> rx::Observable<PurchaseAnswer> {
            // Kept so that a failed read-back reports the original retry error. That error leaves
            // through the stream's error channel and not as an error answer, unlike the result of
            // RecoverClaimed.
            auto error = std::make_exception_ptr(e);
            if (!self->MayReadBack(orderId)) return rx::Observable<PurchaseAnswer>::Throw(error);
            return self->ReadBackClaimed(orderId).SelectMany([error](const std::optional<Order>& order) -> rx::Observable<PurchaseAnswer> {
                if (!order) return rx::Observable<PurchaseAnswer>::Throw(error);
                return Just(Ok<Order, PurchaseErrorKind>(*order));
            });
        });
}

// A refusal as already claimed can be the echo of this client's own earlier claim whose reply was
// lost. If the order reads back, the purchase counts as successful; otherwise the refusal stands,
// with its exception.
rx::Observable<PurchaseAnswer> PaymentCore::RecoverClaimed(std::int64_t orderId, std::exception_ptr refusal) {
    return ReadBackClaimed(orderId).Select([refusal](const std::optional<Order>& order) -> PurchaseAnswer {
        if (!order) return Err<Order>(PurchaseErrorKind::OrderAlreadyClaimed, refusal);
        return Ok<Order, PurchaseErrorKind>(*order);
    });
}

}  // namespace Tandelle::Services::Accounts::Features::detail
