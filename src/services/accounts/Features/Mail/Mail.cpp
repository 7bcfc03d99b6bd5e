/*
 * Carries out the game's mail operations by packing plain arguments into a request record and
 * handing it to the shared MailClient. Operations that send just mail ids go through ForMails,
 * while GetMailsAsync and TagMailsAsync fill their own requests. Each resulting task passes
 * through InCallerContext, which picks the thread of completion.
 */
#include "services/accounts/Features/Mail/Mail.h"

#include <stdexcept>

#include "services/types/Errors/ArgumentNullException.h"
#include "task/MainThreadDispatcher.h"

namespace Tandelle::Services::Accounts::Features {

using namespace MailService::V1;
using platform::Task;

namespace {

// Runs while the constructor's initialiser is evaluated, so a missing client or address throws
// before a MailClient exists.
std::string BaseAddressOf(const std::shared_ptr<platform::HttpClient>& httpClient) {
    if (!httpClient) throw Core::Errors::ArgumentNullException("httpClient");
    if (!httpClient->BaseAddress()) throw std::invalid_argument("The HTTP client has no base address.");
    return httpClient->BaseAddress()->ToString();
}

// The client's outcome, delivered where the caller was: on the main thread when called there.
template <class T>
Task<T> InCallerContext(std::shared_ptr<MailClient> client, Task<T> task) {
    auto& mainThread = platform::MainThreadDispatcher::Instance();
    // The thread is tested now, during the caller's own call, because the continuation may run
    // elsewhere. A null context leaves completion to a pool thread.
    platform::Executor* context = mainThread.IsMainThread() ? &mainThread : nullptr;
    // The lambda owns a reference to the client, so destroying the Mail object does not end the
    // client under a running request.
    return task.Then([client = std::move(client)](Task<T> done) { return done.Result(); }, context);
}

}  // namespace

Mail::Mail(std::shared_ptr<platform::HttpClient> httpClient)
    : Client(std::make_shared<MailClient>(BaseAddressOf(httpClient), httpClient)) {}

Task<GetMailsResponse> Mail::GetMailsAsync(std::optional<CustomArgsMap> customArgs) {
    GetMailsRequest request;
    request.CustomArgs = std::move(customArgs);
    return InCallerContext(Client, Client->GetMailsAsync(request));
}

Task<ReadMailsResponse> Mail::ReadMailsAsync(std::optional<MailBoxIdList> mailBoxIds) {
    return ForMails<ReadMailsRequest>(&MailClient::ReadMailsAsync, std::move(mailBoxIds));
}

Task<AcceptAttachmentsResponse> Mail::AcceptAttachmentsAsync(std::optional<MailBoxIdList> mailBoxIds) {
    return ForMails<AcceptAttachmentsRequest>(&MailClient::AcceptAttachmentsAsync, std::move(mailBoxIds));
}

Task<DeleteMailsResponse> Mail::DeleteMailsAsync(std::optional<MailBoxIdList> mailBoxIds) {
    return ForMails<DeleteMailsRequest>(&MailClient::DeleteMailsAsync, std::move(mailBoxIds));
}

Task<TagMailsResponse> Mail::TagMailsAsync(std::optional<MailBoxIdList> mailBoxIds, MailTag tag) {
    // The tag needs a field that the id-only requests lack, so this cannot use ForMails.
    TagMailsRequest request;
    request.MailBoxIds = std::move(mailBoxIds);
    request.Tag = tag;
    return InCallerContext(Client, Client->TagMailsAsync(request));
}

Task<UnTagMailsResponse> Mail::UnTagMailsAsync(std::optional<MailBoxIdList> mailBoxIds) {
    return ForMails<UnTagMailsRequest>(&MailClient::UnTagMailsAsync, std::move(mailBoxIds));
}

// The parameter's type selects the client overload without a stop token. Request is named by the
// caller, and Reply is deduced from the operation. Being defined here, the template can be
// instantiated only in this source.
template <class Request, class Reply>
Task<Reply> Mail::ForMails(Task<Reply> (MailClient::*operation)(const std::optional<Request>&),
                           std::optional<MailBoxIdList> mailBoxIds) {
    Request request;
    request.MailBoxIds = std::move(mailBoxIds);
    return InCallerContext(Client, ((*Client).*operation)(request));
}

}  // namespace Tandelle::Services::Accounts::Features
