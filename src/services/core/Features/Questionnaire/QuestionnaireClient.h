/*
 * Declares a client whose two calls each take a QuestionnaireRequest and yield their own reply
 * record through a task. Each call has a short form and one with a stop token.
 */
#pragma once

// The REST client of questionnaire lookup and answer status.

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "services/core/Features/Questionnaire/QuestionnaireRecords.h"
#include "services/core/Rest/RestClient.h"

namespace Tandelle::Questionnaire::V1 {

class QuestionnaireClient : public Services::Core::Rest::RestClient {
public:
    using RestClient::RestClient;

    // POST "/Questionnaire/GetByUrl".
    virtual platform::Task<QuestionnaireInfo> GetByUrlAsync(const QuestionnaireRequest& body);
    // Override this form to change both, since the short one forwards here.
    virtual platform::Task<QuestionnaireInfo> GetByUrlAsync(const QuestionnaireRequest& body,
                                                            std::stop_token cancellationToken);
    // POST "/Questionnaire/AnswerStatus".
    virtual platform::Task<AnswerStatusReply> AnswerStatusAsync(const QuestionnaireRequest& body);
    // The token is taken by value and moved on, so the caller's copy stays usable.
    virtual platform::Task<AnswerStatusReply> AnswerStatusAsync(const QuestionnaireRequest& body,
                                                                std::stop_token cancellationToken);
};

}  // namespace Tandelle::Questionnaire::V1
