/*
 * Connects the public Payment object to the shared PaymentCore: Payment's methods only forward,
 * while the core holds the client, the state and the running work. Construction has two steps,
 * first the core and then Start, which hooks it up to the login results; the destructor undoes
 * that hook through Stop. The free functions sort failures for the claim and purchase code by
 * rethrowing the stored exception and looking at its type. The accessors for the account manager,
 * cache, pay agent and loading parent throw when their part is not set up.
 */
#include "services/accounts/Features/Payments/Payment.h"

#include <stdexcept>

#include "corekit/Sdk/Agent/AgentHub.h"
#include "corekit/Sdk/Util/ThrottleUtils.h"
#include "json/Json.h"
#include "services/accounts/Features/Accounts/AccountSdkController.h"
#include "services/accounts/Features/Accounts/SdkEvents.h"
#include "services/accounts/Features/Payments/PaymentCore.h"
#include "services/types/Errors/ApiException.h"

namespace Tandelle::Services::Accounts::Features {

// The message is the member's name from its enumeration table; a value without a name falls back
// to OrderNotClaimable, while Kind keeps the value as given.
QueryOrderRetryError::QueryOrderRetryError(QueryOrderRetryConditionKind kind)
    : std::runtime_error(std::string(platform::EnumName(kind).value_or("OrderNotClaimable"))), Kind(kind) {}

namespace detail {

using Core::Errors::ApiException;

// One flag for the whole process: a second Payment starts out ready if an earlier one has listed,
// and Stop leaves it set.
std::atomic<bool> g_isReady{false};

// A null error, or one that is not an ApiException, gives the default result, so a code of 0 means
// nothing unless isApi is true. The null check comes first because rethrowing an empty
// exception_ptr is undefined.
ServiceRefusal RefusalOf(const std::exception_ptr& error) {
    ServiceRefusal refusal;
    if (!error) return refusal;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        refusal.isApi = true;
        refusal.code = e.Result().Error;
        if (const auto& details = e.Result().Errordetails) {
            // The key has to match in exact case, and an entry without a value counts as no id.
            const auto it = details->find("Third_party_order_id");
            if (it != details->end() && it->second) refusal.thirdPartyOrderId = *it->second;
        }
    } catch (...) {
    }
    return refusal;
}

bool MayHaveBeenServed(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        // A 409 gives false, as the service clearly refused; a 503 gives true, and so does a 200
        // that still ended in an error, because the request may have taken effect.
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

std::optional<GenericItemConfig> ParseItemConfig(const std::optional<std::string>& text) {
    if (!text || text->empty() || *text == "null") return std::nullopt;
    const platform::JsonValue json = platform::ParseJsonDocument(*text);
    // Catches a JSON null that the text comparison above misses, such as one with spaces around
    // it.
    if (json.is_null()) return std::nullopt;
    return platform::FromJsonValue<GenericItemConfig>(json);
}

PaymentCore::PaymentCore(std::shared_ptr<platform::HttpClient> httpClient, bool disableLoadingScreen, PaymentSettings settings)
    : Settings(settings) {
    if (!httpClient) throw std::invalid_argument("httpClient");
    const auto base = httpClient->BaseAddress();
    Client = std::make_shared<V1::PayClient>(base ? std::optional<std::string>(base->ToString()) : std::nullopt,
                                             std::move(httpClient));
    State.DisableLoadingScreen = disableLoadingScreen;
    // Until a real wait replaces it, a subscriber gets a default answer at once instead of hitting
    // an observable with no source.
    _WaitForGetMetaProductsInfoObservable = Just(MetaAnswer{});
}

void PaymentCore::Start() {
    // The login event is static and would keep the core alive for good if the handler held a
    // shared_ptr; with the weak one, a login after the core is gone does nothing.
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

// Removes only the login handler, using the token Start stored; work already running is not
// cancelled.
void PaymentCore::Stop() { SdkEvents::LoginResultAction.Remove(loginToken_); }

std::shared_ptr<AccountStateManager> PaymentCore::StateManager() const {
    auto manager = AccountStateManager::Instance.load();
    if (!manager) throw std::logic_error("the account SDK is not bootstrapped");
    return manager;
}

// The reference does not own the cache, so fetch it anew for each use instead of storing it.
Core::Libs::SdkCache& PaymentCore::Cache() const {
    auto manager = StateManager();
    if (!manager->Front().Cache) throw std::logic_error("the account SDK has no settings cache");
    return *manager->Front().Cache;
}

engine::Ref<BasePayAgent> PaymentCore::GetPayAgent() const {
    // Looked up at every call, so a changed default pay type takes effect at the next one. A
    // missing hub and a missing agent end in the same error.
    const auto type = StateManager()->Config->GetDefaultPayTypeKey();
    const auto hub = _adaptor.AgentHub;
    auto agent = hub ? hub->GetPayAgent(type) : engine::Ref<BasePayAgent>();
    if (!agent) throw std::runtime_error("PayAgent not found");
    return agent;
}

engine::Ref<engine::Transform> PaymentCore::ShowLoadingCloudSaveParent() {
    auto parent = AccountSdkController::ShowLoadingCloudSaveParent;
    if (!parent) throw std::runtime_error("先初始化 AccountsUI");
    return parent;
}

// Declared in the tests' support header only.
void SetStoreReadyForTests(bool ready) { g_isReady = ready; }

}  // namespace detail

Payment::Payment(std::shared_ptr<platform::HttpClient> httpClient, bool disableLoadingScreen, PaymentSettings settings)
    : core_(std::make_shared<detail::PaymentCore>(std::move(httpClient), disableLoadingScreen, settings)),
      OnPurchaseResolved(core_->OnPurchaseResolved) {
    // Has to wait until a shared_ptr owns the core: inside the PaymentCore constructor
    // weak_from_this would still be empty, and the login handler could never reach the core.
    core_->Start();
}

Payment::~Payment() { core_->Stop(); }

rx::Observable<ListSkuAnswer> Payment::ListSku() { return core_->ListSku(); }
rx::Observable<ListSkuAnswer> Payment::ListSkuInitPayment() { return core_->ListSkuInitPayment(); }

// The number of arguments alone decides on the gate: a price of 0 still goes through it, and only
// the overload without a price skips it.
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
