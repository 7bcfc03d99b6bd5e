/*
 * Renders annotations as declaration text and gathers the channel tags known to the type registry.
 * BaseChannelTag is registered during static initialisation, and the first call of Tags then reads
 * all registered modules, so further tag enumerations must be registered before that call.
 */
#include "corekit/Sdk/Config/ConfigAttributes.h"

#include "corekit/Sdk/Util/Type.h"
#include "text/Utf16.h"

namespace CoreKit::Config {

namespace attribute_detail {

// Without arguments the result still has its parentheses, as in [Name()].
std::string DeclareCode(std::string_view className, const std::vector<std::string>& arguments) {
    std::string code = "[" + std::string(className) + "(";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) code += ", ";
        code += arguments[i];
    }
    return code + ")]";
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace attribute_detail

namespace {

// The channel-tag enumerations of the system; code modules can register their own the same way.
bool RegisterChannelTags() {
    Util::TypeRegistry::Instance()
        .SystemModule()
        .Add<BaseChannelTag>("CoreKit.Config.BaseChannelTag")
        .Attribute(ChannelTagAttribute::Of<BaseChannelTag>());
    return true;
}

// Exists only so that its initialiser runs the registration.
[[maybe_unused]] const bool kRegistered = RegisterChannelTags();

}  // namespace

const std::vector<std::string>& ChannelTagsGUIAttribute::Tags() {
    // The list is built once and never changes, so indexes stay valid, but types registered later
    // do not appear.
    static const std::vector<std::string> tags = [] {
        std::vector<std::string> collected;
        for (const Util::CodeModule* module : Util::TypeRegistry::Instance().Modules())
            for (const Util::Type* type : module->Types())
                if (const auto* mark = type->GetAttribute<ChannelTagAttribute>(false))
                    collected.insert(collected.end(), mark->MemberNames().begin(), mark->MemberNames().end());
        return collected;
    }();
    return tags;
}

int ChannelTagsGUIAttribute::GetTagIndex(std::string_view tag) {
    const auto& tags = Tags();
    // The first match wins, so of two tags that differ only in case the later one is never
    // returned.
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (platform::EqualsIgnoreCase(tags[i], tag)) return static_cast<int>(i);
    return -1;
}

}  // namespace CoreKit::Config
