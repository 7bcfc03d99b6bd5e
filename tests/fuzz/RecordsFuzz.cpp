// libFuzzer target: any JSON text read as a reply record of the REST clients (user-auth, online
// services, mail, identity, payment), with the options the clients read with. The first byte picks
// the record. A text either fits or fails with the JSON error the client turns into its failure;
// what was read writes out in a form that reads back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "json/Json.h"
#include "services/accounts/Features/Accounts/GatewayException.h"
#include "services/accounts/Features/Identity/IdcheckRecords.h"
#include "services/accounts/Features/Mail/MailRecords.h"
#include "services/accounts/Features/Payments/PayRecords.h"
#include "services/accounts/UserAuthService/InspectResult.h"
#include "services/accounts/UserAuthService/LoginReply.h"
#include "services/core/Features/Agreement/AgreementInfo.h"
#include "services/core/Features/Announcement/AnnouncementOpenAPIModel.h"
#include "services/core/Features/Configurator/ConfigurationInfo.h"
#include "services/core/Features/GiftCode/GiftCodeRecords.h"
#include "services/core/Features/Questionnaire/QuestionnaireRecords.h"
#include "services/core/Features/ServerTime/UtcNowResponse.h"
#include "services/core/Rest/RestClient.h"
#include "services/types/Errors/ErrorResponse.h"
#include "text/Utf16.h"

namespace {

using platform::JsonValue;

const Tandelle::Services::Core::Rest::RestSerializerSettings& Settings() {
    static const Tandelle::Services::Core::Rest::RestSerializerSettings settings;
    return settings;
}

template <class T>
void Read(const JsonValue& document) {
    T value{};
    try {
        platform::FromJsonValue(document, value, Settings().Read);
    } catch (const platform::JsonError&) {
        return;
    } catch (const JsonValue::exception&) {
        return;
    }
    const JsonValue written = platform::ToJsonValue(value, Settings().Write);
    T again{};
    try {
        platform::FromJsonValue(written, again, Settings().Read);
    } catch (const platform::JsonError&) {
        return;
    }
    if (platform::ToJsonValue(again, Settings().Write) != written) abort();
}

using Reader = void (*)(const JsonValue&);

namespace Auth = Tandelle::Services::UserAuthService;
namespace Mail = Tandelle::MailService::V1;
namespace Id = Tandelle::Idcheck::V1;
namespace Pay = Tandelle::Payment::V1;

// The order is the seed corpus's: its files start with the index of their record.
constexpr Reader kReaders[] = {
    Read<Tandelle::Services::Core::Errors::ErrorResponse>,                // 0
    Read<Auth::LoginReply>,                                               // 1
    Read<Auth::LogoutReply>,                                              // 2
    Read<Auth::InspectResult>,                                            // 3
    Read<Auth::AppleProfile>,                                             // 4
    Read<Auth::GooglePlayProfile>,                                        // 5
    Read<Auth::UserProfile>,                                              // 6
    Read<Tandelle::Services::Accounts::GatewayException>,                 // 7
    Read<Tandelle::ServerTime::V1::UtcNowResponse>,                       // 8
    Read<Tandelle::Questionnaire::V1::QuestionnaireInfo>,                 // 9
    Read<Tandelle::Questionnaire::V1::AnswerStatusReply>,                 // 10
    Read<std::string>,                                                    // 11
    Read<std::vector<Tandelle::Announcement::V1::AnnouncementOpenAPIModel>>,  // 12
    Read<Tandelle::GiftCode::V1::ExchangeReply>,                          // 13
    Read<Tandelle::Configurator::V1::ConfigurationInfo>,                  // 14
    Read<Tandelle::Agreement::V1::AgreementInfo>,                         // 15
    Read<Mail::GetMailsResponse>,                                         // 16
    Read<Mail::ReadMailsResponse>,                                        // 17
    Read<Mail::AcceptAttachmentsResponse>,                                // 18
    Read<Mail::DeleteMailsResponse>,                                      // 19
    Read<Mail::TagMailsResponse>,                                         // 20
    Read<Mail::UnTagMailsResponse>,                                       // 21
    Read<Id::ValidateResponse>,                                           // 22
    Read<Id::GetIdentityResponse>,                                        // 23
    Read<Id::GetPurchasedAmountResponse>,                                 // 24
    Read<Id::GetGameTimeResponse>,                                        // 25
    Read<Id::ValidateVNResponse>,                                         // 26
    Read<Id::GetIdentityVNResponse>,                                      // 27
    Read<Pay::ListSKUReply>,                                              // 28
    Read<Pay::ListOrderReply>,                                            // 29
    Read<Pay::PurchaseReply>,                                             // 30
    Read<Pay::QueryOrderReply>,                                           // 31
    Read<Pay::ClaimReply>,                                                // 32
};
constexpr std::size_t kCount = sizeof kReaders / sizeof kReaders[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (fuzz::QuietLogs(), true);
    (void)quiet;
    const auto input = fuzz::Split(data, size, kCount);
    // As the client takes a body: bad bytes read as U+FFFD, a blank body or the JSON null is no record.
    const std::string text = platform::IsValidUtf8(input.bytes) ? std::string(input.bytes) : platform::ToValidUtf8(input.bytes);
    JsonValue document;
    try {
        document = platform::ParseJsonDocument(text);
    } catch (const platform::JsonError&) {
        return 0;
    } catch (const JsonValue::exception&) {  // a number past double's range: the client catches it too
        return 0;
    }
    if (document.is_null()) return 0;
    kReaders[input.pick](document);
    return 0;
}
