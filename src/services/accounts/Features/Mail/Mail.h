#pragma once

// The mail feature the game calls: the player's mail box over the shared HTTP client. Each operation
// turns its plain arguments into the service's request and yields the reply unchanged; a reply whose
// ErrCode is PartialOk or Failed is an answer (see FailedMailBoxIds), every failure an ApiException.
// Called on the main thread, an operation completes there (at a drain of the main-thread queue);
// called elsewhere, it completes on a pool thread.

#include <memory>
#include <optional>

#include "services/accounts/Features/Mail/MailClient.h"

namespace Tandelle::Services::Accounts::Features {

class Mail {
public:
    // The client's base address is the service's; without a client or a base address, throws
    // (ArgumentNullException, std::invalid_argument).
    explicit Mail(std::shared_ptr<platform::HttpClient> httpClient);

    platform::Task<MailService::V1::GetMailsResponse> GetMailsAsync(
        std::optional<MailService::V1::CustomArgsMap> customArgs);
    platform::Task<MailService::V1::ReadMailsResponse> ReadMailsAsync(
        std::optional<MailService::V1::MailBoxIdList> mailBoxIds);
    platform::Task<MailService::V1::AcceptAttachmentsResponse> AcceptAttachmentsAsync(
        std::optional<MailService::V1::MailBoxIdList> mailBoxIds);
    platform::Task<MailService::V1::DeleteMailsResponse> DeleteMailsAsync(
        std::optional<MailService::V1::MailBoxIdList> mailBoxIds);
    platform::Task<MailService::V1::TagMailsResponse> TagMailsAsync(
        std::optional<MailService::V1::MailBoxIdList> mailBoxIds, MailService::V1::MailTag tag);
    platform::Task<MailService::V1::UnTagMailsResponse> UnTagMailsAsync(
        std::optional<MailService::V1::MailBoxIdList> mailBoxIds);

private:
    // An operation whose request names a set of mails and nothing else.
    template <class Request, class Reply>
    platform::Task<Reply> ForMails(
        platform::Task<Reply> (MailService::V1::MailClient::*operation)(const std::optional<Request>&),
        std::optional<MailService::V1::MailBoxIdList> mailBoxIds);

    // Shared with the operations in flight, so a feature dropped meanwhile leaves them a live client.
    std::shared_ptr<MailService::V1::MailClient> Client;
};

}  // namespace Tandelle::Services::Accounts::Features
