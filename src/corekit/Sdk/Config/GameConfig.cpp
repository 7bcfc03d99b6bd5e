/*
 * Turns the login and pay types of a distribution into UniversalSdkType channel identities. The
 * key getters take entries from Distro's lists and pass them to GetSdkTypeFromGrantType or
 * GetSdkTypeFromPayType, which parse the entry's type text and map the result through
 * FromLoginType or FromPayType. Password logins skip the parsing and go by the account type they
 * allow. An entry that cannot be mapped becomes Unknown; a missing list makes the two default
 * getters throw.
 */
#include "corekit/Sdk/Config/GameConfig.h"

#include <stdexcept>

#include "corekit/Utils/CommonUtils/WhiteSpace.h"

namespace CoreKit::Config {

namespace {

constexpr const char* kMissingList = "Value cannot be null. (Parameter 'source')";

// Relies on both enumerations using the same number for a channel, apart from the cases in the
// switch. BaiDu, 27, passes the range check, reaches default and is cast to the UniversalSdkType
// with value 27; 0 or 30 gives Unknown.
UniversalSdkType FromLoginType(LoginType login) {
    const auto value = static_cast<std::int32_t>(login);
    if (value < 1 || value > 29) return UniversalSdkType::Unknown;
    switch (login) {
        // Deliberately not SMS and AppleGameCenter: those two never resolve to a channel.
        case LoginType::Sms:
        case LoginType::AppleGameCenter: return UniversalSdkType::Unknown;
        // The numberings part after BaiDu (27): UniversalSdkType has GlobalAggregation 28.
        case LoginType::FaceBook: return UniversalSdkType::FaceBook;
        case LoginType::HuaWeiOVS: return UniversalSdkType::HuaWeiOVS;
        default: break;
    }
    // This number lies inside the range but has no channel, so it must be stopped before the cast.
    if (value == 7) return UniversalSdkType::Unknown;
    return static_cast<UniversalSdkType>(value);
}

// Maps case by case and never casts, so the numbers of the two enumerations need not agree. A pay
// type added later gives Unknown until it has a case here.
UniversalSdkType FromPayType(PayType pay) {
    switch (pay) {
        case PayType::PingXX: return UniversalSdkType::Pingxx;
        case PayType::HuLuXia: return UniversalSdkType::HuLuXia;
        case PayType::Steam: return UniversalSdkType::Steam;
        case PayType::Game4399: return UniversalSdkType::Game4399;
        case PayType::ZedazEva: return UniversalSdkType::ZedazEva;
        case PayType::GooglePlay: return UniversalSdkType::GooglePlay;
        case PayType::AppleIAP: return UniversalSdkType::Apple;
        case PayType::BiliBili: return UniversalSdkType::BiliBili;
        case PayType::SamSung: return UniversalSdkType::SamSung;
        case PayType::LianYun233: return UniversalSdkType::LianYun233;
        case PayType::MoMoYu: return UniversalSdkType::MoMoYu;
        case PayType::KuaiShou: return UniversalSdkType::KuaiShou;
        case PayType::XiaoMi: return UniversalSdkType::XiaoMi;
        case PayType::HeZi4399: return UniversalSdkType::HeZi4399;
        case PayType::UC: return UniversalSdkType::UC;
        case PayType::ByteDance: return UniversalSdkType::ByteDance;
        case PayType::Game7723: return UniversalSdkType::Game7723;
        case PayType::BaiDu: return UniversalSdkType::BaiDu;
        case PayType::PayerMax: return UniversalSdkType::Unknown;  // not PayerMax 1001
        case PayType::GlobalAggregation: return UniversalSdkType::GlobalAggregation;
        case PayType::HuaWeiOVS: return UniversalSdkType::HuaWeiOVS;
        default: return UniversalSdkType::Unknown;
    }
}

// An absent text stays absent. The trimmed result is built as a new string before the assignment,
// so the source is not overwritten while it is read.
void TrimInPlace(std::optional<std::string>& text) {
    if (text) *text = std::string(Util::TrimWhiteSpace(*text));
}

}  // namespace

UniversalSdkType GameConfig::GetSdkTypeFromGrantType(const IGrantType* grantType) {
    if (!grantType) return UniversalSdkType::Unknown;
    if (GrantTypesExtension::IsPasswordAuth(*grantType)) {
        const auto* password = dynamic_cast<const PasswordAuthGrantType*>(grantType);
        // The entry can report password login without being a PasswordAuthGrantType object; it
        // then has no AllowLogin to read.
        if (!password) return UniversalSdkType::Unknown;
        switch (password->AllowLogin) {
            case PasswordAuthAccountType::Email: return UniversalSdkType::Email;
            case PasswordAuthAccountType::Phone: return UniversalSdkType::Phone;
            // One identity has to stand for both, and it is Email: Phone results only when phone
            // is the sole account type allowed.
            case PasswordAuthAccountType::PhoneAndEmail: return UniversalSdkType::Email;
            default: return UniversalSdkType::Unknown;
        }
    }
    if (!grantType->Type) return UniversalSdkType::Unknown;
    const auto login = platform::EnumParse<LoginType>(*grantType->Type);
    // Text that names no LoginType leaves the parse result empty and ends as Unknown, not as an
    // error.
    return login ? FromLoginType(*login) : UniversalSdkType::Unknown;
}

UniversalSdkType GameConfig::GetSdkTypeFromPayType(const IPayType* payType) {
    if (!payType || !payType->Type) return UniversalSdkType::Unknown;
    const auto pay = platform::EnumParse<PayType>(*payType->Type);
    return pay ? FromPayType(*pay) : UniversalSdkType::Unknown;
}

UniversalSdkType GameConfig::GetDefaultGrantTypeKey() const {
    if (!Distro.GrantTypes) throw std::invalid_argument(kMissingList);
    // The empty check has to come first, because front() needs an element.
    return Distro.GrantTypes->empty() ? UniversalSdkType::Unknown : GetSdkTypeFromGrantType(Distro.GrantTypes->front().get());
}

// Unlike the default getters, this reports a missing list as nullopt and does not throw. Unknown
// results and duplicates are kept, so position i in the result belongs to grant type i.
std::optional<std::vector<UniversalSdkType>> GameConfig::GetAllGrantTypeKey() const {
    if (!Distro.GrantTypes) return std::nullopt;
    std::vector<UniversalSdkType> keys;
    for (const auto& grant : *Distro.GrantTypes) keys.push_back(GetSdkTypeFromGrantType(grant.get()));
    return keys;
}

UniversalSdkType GameConfig::GetDefaultPayTypeKey() const {
    if (!Distro.PayTypes) throw std::invalid_argument(kMissingList);
    return Distro.PayTypes->empty() ? UniversalSdkType::Unknown : GetSdkTypeFromPayType(Distro.PayTypes->front().get());
}

// Covers only the configuration's own texts; the id and name inside Distro stay as they are.
void GameConfig::Trim() {
    TrimInPlace(Id);
    TrimInPlace(Name);
    Version = std::string(Util::TrimWhiteSpace(Version));
}

}  // namespace CoreKit::Config
