/*
 * Sends questionnaire lookups and answer-status queries through the RestClient base. Both
 * operations post the same request type and differ in path and in the reply type given to
 * SendAsync.
 */
#include "services/core/Features/Questionnaire/QuestionnaireClient.h"

#include "services/core/Rest/RestClientJson.h"

namespace Tandelle::Questionnaire::V1 {

using Services::Core::Rest::RestOperation;
using platform::Task;

namespace {

constexpr RestOperation GetByUrl{"POST", "/Questionnaire/GetByUrl"};
constexpr RestOperation AnswerStatus{"POST", "/Questionnaire/AnswerStatus"};

}  // namespace

Task<QuestionnaireInfo> QuestionnaireClient::GetByUrlAsync(const QuestionnaireRequest& body) {
    // The empty braces make a stop_token that never signals a stop; the call is virtual, so an
    // override of the longer form also serves this one.
    return GetByUrlAsync(body, {});
}
Task<QuestionnaireInfo> QuestionnaireClient::GetByUrlAsync(const QuestionnaireRequest& body,
                                                           std::stop_token cancellationToken) {
    return SendAsync<QuestionnaireInfo>(GetByUrl, body, std::move(cancellationToken));
}

Task<AnswerStatusReply> QuestionnaireClient::AnswerStatusAsync(const QuestionnaireRequest& body) {
    return AnswerStatusAsync(body, {});
}
Task<AnswerStatusReply> QuestionnaireClient::AnswerStatusAsync(const QuestionnaireRequest& body,
                                                               std::stop_token cancellationToken) {
    // The task from SendAsync is returned directly, without a coroutine frame of its own here.
    return SendAsync<AnswerStatusReply>(AnswerStatus, body, std::move(cancellationToken));
}

}  // namespace Tandelle::Questionnaire::V1
