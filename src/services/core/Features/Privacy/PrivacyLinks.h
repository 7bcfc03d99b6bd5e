#pragma once

// The text work of the privacy windows, free of the engine: agreement names made into anchors,
// link addresses cleaned and checked, and the summary line of authorised agreements.

#include <string>
#include <string_view>
#include <vector>

namespace Tandelle::Privacy {

struct AgreementLink {
    std::string name;
    std::string url;
    bool isAuthorized = false;
};

// Every occurrence of an agreement's name becomes <a href="URL">NAME</a>, in one left-to-right
// pass: at each place the first agreement (in list order) whose name starts there wins, and text
// inside an inserted anchor is never looked at again. The URL loses its quotes and is
// percent-encoded where the markup would break (blanks, '<', '>', controls) and a '<' in the name is kept from opening a tag.
std::string MakeAgreementLinks(std::string_view src, const std::vector<AgreementLink>& agreements);

// The earlier rule: runs of the form 《...》 that name an authorised agreement become anchors.
std::string MakeBookTitleLinks(std::string_view src, const std::vector<AgreementLink>& agreements,
                               std::string_view agreementsJson);

// Every '"' removed; an empty text is logged ("错误，链接为空") and given back as it is.
std::string ProcessLink(std::string_view linkStr);

// Whether the address is http or https (the only pages the privacy windows open). A refusal is
// logged with the scheme only.
bool IsOpenableLink(std::string_view url);

// The names joined: "A", "A和B", "AB以及C"; "" for none.
std::string JoinAuthorisedNames(const std::vector<std::string>& names);

}  // namespace Tandelle::Privacy
