/*
 * Binds each mail operation to its REST route and reply type. Every operation has two overloads:
 * the one without a stop token forwards to the one with it, and that one calls SendAsync,
 * inherited from RestClient, with the route, the body and the token.
 */
#include "services/accounts/Features/Mail/MailClient.h"

#include "services/core/Rest/RestClientJson.h"

namespace Tandelle::MailService::V1 {

using platform::Task;
using Services::Core::Rest::RestOperation;

namespace {

// All six operations are POST, fetching included, since their arguments travel in the JSON body
// and not in the path.
constexpr RestOperation GetMails{"POST", "/Mail/GetMails"};
constexpr RestOperation ReadMails{"POST", "/Mail/ReadMails"};
constexpr RestOperation AcceptAttachments{"POST", "/Mail/AcceptAttachments"};
constexpr RestOperation DeleteMails{"POST", "/Mail/DeleteMails"};
constexpr RestOperation TagMails{"POST", "/Mail/TagMails"};
constexpr RestOperation UnTagMails{"POST", "/Mail/UnTagMails"};

}  // namespace

Task<GetMailsResponse> MailClient::GetMailsAsync(const std::optional<GetMailsRequest>& body) {
    // The empty braces make a stop_token without a stop state, so no stop can ever be requested
    // through it. The call is virtual, so a subclass that overrides the two-argument overload also
    // receives calls made through this one.
    return GetMailsAsync(body, {});
}
Task<GetMailsResponse> MailClient::GetMailsAsync(const std::optional<GetMailsRequest>& body,
                                                 std::stop_token cancellationToken) {
    // The token is a by-value copy that shares its stop state with the caller's stop_source;
    // moving it on keeps that link.
    return SendAsync<GetMailsResponse>(GetMails, body, std::move(cancellationToken));
}

Task<ReadMailsResponse> MailClient::ReadMailsAsync(const std::optional<ReadMailsRequest>& body) {
    return ReadMailsAsync(body, {});
}
Task<ReadMailsResponse> MailClient::ReadMailsAsync(const std::optional<ReadMailsRequest>& body,
                                                   std::stop_token cancellationToken) {
    return SendAsync<ReadMailsResponse>(ReadMails, body, std::move(cancellationToken));
}

Task<AcceptAttachmentsResponse> MailClient::AcceptAttachmentsAsync(const std::optional<AcceptAttachmentsRequest>& body) {
    return AcceptAttachmentsAsync(body, {});
}
Task<AcceptAttachmentsResponse> MailClient::AcceptAttachmentsAsync(const std::optional<AcceptAttachmentsRequest>& body,
                                                                   std::stop_token cancellationToken) {
    // The compiler checks the reply type against the declared task, but not the route: the
    // constants share one type, so naming DeleteMails here would still build.
    return SendAsync<AcceptAttachmentsResponse>(AcceptAttachments, body, std::move(cancellationToken));
}

Task<DeleteMailsResponse> MailClient::DeleteMailsAsync(const std::optional<DeleteMailsRequest>& body) {
    return DeleteMailsAsync(body, {});
}
Task<DeleteMailsResponse> MailClient::DeleteMailsAsync(const std::optional<DeleteMailsRequest>& body,
                                                       std::stop_token cancellationToken) {
    return SendAsync<DeleteMailsResponse>(DeleteMails, body, std::move(cancellationToken));
}

Task<TagMailsResponse> MailClient::TagMailsAsync(const std::optional<TagMailsRequest>& body) {
    return TagMailsAsync(body, {});
}
Task<TagMailsResponse> MailClient::TagMailsAsync(const std::optional<TagMailsRequest>& body,
                                                 std::stop_token cancellationToken) {
    // The body carries both the ids and the tag. A request whose Tag was not set sends
    // DeleteWhenNotMatchFilterOrExpired, its default.
    return SendAsync<TagMailsResponse>(TagMails, body, std::move(cancellationToken));
}

Task<UnTagMailsResponse> MailClient::UnTagMailsAsync(const std::optional<UnTagMailsRequest>& body) {
    return UnTagMailsAsync(body, {});
}
Task<UnTagMailsResponse> MailClient::UnTagMailsAsync(const std::optional<UnTagMailsRequest>& body,
                                                     std::stop_token cancellationToken) {
    // The request names mails only, so the caller does not say which tag is being removed.
    return SendAsync<UnTagMailsResponse>(UnTagMails, body, std::move(cancellationToken));
}

}  // namespace Tandelle::MailService::V1
