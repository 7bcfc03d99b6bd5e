#pragma once

// The questionnaire service's records.

#include <optional>
#include <string>
#include <tuple>

#include "services/core/Features/WireRules.h"

namespace Tandelle::Questionnaire::V1 {

// The body of both questionnaire operations; without a URL it is the empty object.
struct QuestionnaireRequest {
    std::optional<std::string> Url;

    static constexpr auto JsonMembers() {
        using namespace Services::Core::Features::Wire;
        return std::tuple{JsonMember("url", &QuestionnaireRequest::Url, Nullable)};
    }
};

// A questionnaire lookup's reply: the URL to open.
struct QuestionnaireInfo {
    std::optional<std::string> Url;

    static constexpr auto JsonMembers() {
        using namespace Services::Core::Features::Wire;
        return std::tuple{JsonMember("url", &QuestionnaireInfo::Url, Nullable)};
    }
};

struct AnswerStatusReply {
    bool Answered = false;

    static constexpr auto JsonMembers() {
        using namespace Services::Core::Features::Wire;
        return std::tuple{JsonMember("answered", &AnswerStatusReply::Answered, Value)};
    }
};

}  // namespace Tandelle::Questionnaire::V1
