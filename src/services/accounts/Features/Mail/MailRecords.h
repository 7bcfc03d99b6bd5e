#pragma once

// Records and enumerations of the mail-box service ("/Mail/"). A player's mail is addressed by its
// mail-box id; the player is the one the HTTP client's bearer token names.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "crypto/Guid.h"
#include "json/OrderedMap.h"
#include "json/JsonDateTimeOffset.h"
#include "services/accounts/Features/Mail/WireRules.h"
#include "text/DateTimeOffset.h"

namespace Tandelle::MailService::V1 {

// Whether an operation on a set of mails succeeded for all of them, for part of them or for none.
enum class MailErrCode : std::int32_t { Ok = 0, PartialOk = 1, Failed = 2 };

// A mark on a player's mail that decides when the service deletes it.
enum class MailTag : std::int32_t { DeleteWhenNotMatchFilterOrExpired = 0, DeleteWhenExpired = 1, DeleteNever = 2 };

using MailBoxIdList = std::vector<platform::Guid>;
using CustomArgsMap = platform::OrderedMap<std::string, std::string>;

struct GetMailsRequest {
    std::optional<CustomArgsMap> CustomArgs;

    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{JsonMember("customArgs", &GetMailsRequest::CustomArgs, Reference)};
    }
};

// The request of the operations that name a set of mails and nothing else.
struct MailBoxIdsRequest {
    std::optional<MailBoxIdList> MailBoxIds;

    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{JsonMember("mailBoxIds", &MailBoxIdsRequest::MailBoxIds, Reference)};
    }
};

struct ReadMailsRequest : MailBoxIdsRequest {};
struct AcceptAttachmentsRequest : MailBoxIdsRequest {};
struct DeleteMailsRequest : MailBoxIdsRequest {};
struct UnTagMailsRequest : MailBoxIdsRequest {};

struct TagMailsRequest {
    std::optional<MailBoxIdList> MailBoxIds;
    MailTag Tag = MailTag::DeleteWhenNotMatchFilterOrExpired;

    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("mailBoxIds", &TagMailsRequest::MailBoxIds, Reference),
            JsonMember("tag", &TagMailsRequest::Tag, Value),
        };
    }
};

// The reply of the operations on a set of mails: PartialOk and Failed are answers, not failures.
struct MailBoxIdsResponse {
    MailErrCode ErrCode = MailErrCode::Ok;
    std::optional<MailBoxIdList> FailedMailBoxIds;  // the mails the operation did not succeed for

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("errCode", &MailBoxIdsResponse::ErrCode, Value),
            JsonMember("failedMailBoxIds", &MailBoxIdsResponse::FailedMailBoxIds, Reference),
        };
    }
};

// Each its own type, so that a failure to read one names it.
struct ReadMailsResponse : MailBoxIdsResponse {};
struct AcceptAttachmentsResponse : MailBoxIdsResponse {};
struct DeleteMailsResponse : MailBoxIdsResponse {};
struct TagMailsResponse : MailBoxIdsResponse {};
struct UnTagMailsResponse : MailBoxIdsResponse {};

struct AttachmentProperties {
    std::optional<std::string> Id;
    std::optional<std::string> Value;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("id", &AttachmentProperties::Id, Reference),
            JsonMember("value", &AttachmentProperties::Value, Reference),
        };
    }
};

// An item of a mail, with its count.
struct Attachment {
    std::optional<std::string> Id;
    std::int64_t Count = 0;
    std::optional<std::vector<AttachmentProperties>> Properties;
    std::optional<std::string> Extra;
    std::optional<std::string> MinVersion;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("id", &Attachment::Id, Reference),
            JsonMember("count", &Attachment::Count, Value),
            JsonMember("properties", &Attachment::Properties, Reference),
            JsonMember("extra", &Attachment::Extra, Reference),
            JsonMember("minVersion", &Attachment::MinVersion, Reference),
        };
    }
};

// The mail itself.
struct ApiMailBoxResponse {
    platform::Guid MailBoxId;
    std::optional<std::string> Title;
    std::optional<std::string> Content;
    std::optional<std::string> Sender;
    platform::DateTimeOffset SendTime;
    std::optional<std::vector<Attachment>> Attachments;
    std::optional<platform::DateTimeOffset> ExpiredAt;
    std::optional<std::vector<std::string>> Code;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("mailBoxId", &ApiMailBoxResponse::MailBoxId, Value),
            JsonMember("title", &ApiMailBoxResponse::Title, Reference),
            JsonMember("content", &ApiMailBoxResponse::Content, Reference),
            JsonMember("sender", &ApiMailBoxResponse::Sender, Reference),
            JsonMember("sendTime", &ApiMailBoxResponse::SendTime, Value),
            JsonMember("attachments", &ApiMailBoxResponse::Attachments, Reference),
            JsonMember("expiredAt", &ApiMailBoxResponse::ExpiredAt, Reference),
            JsonMember("code", &ApiMailBoxResponse::Code, Reference),
        };
    }
};

// One mail as this player sees it.
struct ApiMailResponse {
    std::optional<ApiMailBoxResponse> MailBox;
    bool IsRead = false;
    bool IsAccepted = false;
    MailTag Tag = MailTag::DeleteWhenNotMatchFilterOrExpired;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("mailBox", &ApiMailResponse::MailBox, Reference),
            JsonMember("isRead", &ApiMailResponse::IsRead, Value),
            JsonMember("isAccepted", &ApiMailResponse::IsAccepted, Value),
            JsonMember("tag", &ApiMailResponse::Tag, Value),
        };
    }
};

struct GetMailsResponse {
    std::optional<std::vector<ApiMailResponse>> Mails;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{JsonMember("mails", &GetMailsResponse::Mails, Reference)};
    }
};

}  // namespace Tandelle::MailService::V1
