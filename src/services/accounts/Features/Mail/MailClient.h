#pragma once

// The REST client of the mail-box service ("/Mail/"): the player's mails, reading them, accepting
// their attachments, deleting, tagging and untagging. Without a network an operation fails with
// "Network Unreachable" (-100) and sends nothing. It writes no log line.

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "services/accounts/Features/Mail/MailRecords.h"
#include "services/core/Rest/RestClient.h"

namespace Tandelle::MailService::V1 {

// A request that is none is sent as the JSON text null.
class MailClient : public Services::Core::Rest::RestClient {
public:
    using RestClient::RestClient;

    virtual platform::Task<GetMailsResponse> GetMailsAsync(const std::optional<GetMailsRequest>& body);
    virtual platform::Task<GetMailsResponse> GetMailsAsync(const std::optional<GetMailsRequest>& body,
                                                           std::stop_token cancellationToken);
    virtual platform::Task<ReadMailsResponse> ReadMailsAsync(const std::optional<ReadMailsRequest>& body);
    virtual platform::Task<ReadMailsResponse> ReadMailsAsync(const std::optional<ReadMailsRequest>& body,
                                                             std::stop_token cancellationToken);
    virtual platform::Task<AcceptAttachmentsResponse> AcceptAttachmentsAsync(
        const std::optional<AcceptAttachmentsRequest>& body);
    virtual platform::Task<AcceptAttachmentsResponse> AcceptAttachmentsAsync(
        const std::optional<AcceptAttachmentsRequest>& body, std::stop_token cancellationToken);
    virtual platform::Task<DeleteMailsResponse> DeleteMailsAsync(const std::optional<DeleteMailsRequest>& body);
    virtual platform::Task<DeleteMailsResponse> DeleteMailsAsync(const std::optional<DeleteMailsRequest>& body,
                                                                 std::stop_token cancellationToken);
    virtual platform::Task<TagMailsResponse> TagMailsAsync(const std::optional<TagMailsRequest>& body);
    virtual platform::Task<TagMailsResponse> TagMailsAsync(const std::optional<TagMailsRequest>& body,
                                                           std::stop_token cancellationToken);
    virtual platform::Task<UnTagMailsResponse> UnTagMailsAsync(const std::optional<UnTagMailsRequest>& body);
    virtual platform::Task<UnTagMailsResponse> UnTagMailsAsync(const std::optional<UnTagMailsRequest>& body,
                                                               std::stop_token cancellationToken);
};

}  // namespace Tandelle::MailService::V1
