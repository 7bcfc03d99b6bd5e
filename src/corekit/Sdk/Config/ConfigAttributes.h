#pragma once

// Annotations of the configuration editor and the build tool. They say which parameters,
// manifest values, Java agents and engine-side SDK packages each agent, channel and SDK package
// needs (see ConfigRequirements.h for where they are placed); the app itself never reads them.
// The requirement annotations render themselves as declaration text:
//     RequireSdkParamAttribute{"client_id"}.GetDeclareCode() == "[RequireSdkParamAttribute(\"client_id\")]"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "corekit/Sdk/Config/AgentTypes.h"
#include "corekit/Sdk/Config/ConfigEnums.h"
#include "json/EnumNames.h"

namespace CoreKit::Config {

class ConfigAttribute {
public:
    virtual ~ConfigAttribute() = default;
};

class IGetDeclareCode {
public:
    virtual ~IGetDeclareCode() = default;
    virtual std::string GetDeclareCode() const = 0;
};

namespace attribute_detail {

// "[" + className + "(" + the arguments joined by ", " + ")]".
std::string DeclareCode(std::string_view className, const std::vector<std::string>& arguments);
std::string Quoted(std::string_view text);

template <class E>
constexpr std::string_view EnumTypeName();
template <> constexpr std::string_view EnumTypeName<AndroidAgentType>() { return "AndroidAgentType"; }
template <> constexpr std::string_view EnumTypeName<StageSdkType>() { return "StageSdkType"; }
template <> constexpr std::string_view EnumTypeName<StageAccountAgent>() { return "StageAccountAgent"; }
template <> constexpr std::string_view EnumTypeName<StagePayAgent>() { return "StagePayAgent"; }
template <> constexpr std::string_view EnumTypeName<StageAdAgent>() { return "StageAdAgent"; }
template <> constexpr std::string_view EnumTypeName<StageSpecialAgent>() { return "StageSpecialAgent"; }
template <> constexpr std::string_view EnumTypeName<BaseChannelTag>() { return "BaseChannelTag"; }

// "AndroidAgentType.GooglePlayPay"; a value that is no member as its number.
template <class E>
std::string EnumArgument(E value) {
    const auto name = platform::EnumName(value);
    return std::string(EnumTypeName<E>()) + "." +
           (name ? std::string(*name) : std::to_string(static_cast<std::underlying_type_t<E>>(value)));
}

}  // namespace attribute_detail

// An annotation whose argument is a list of texts. Derived names its class in kClassName.
template <class Derived>
class TextListAttribute : public ConfigAttribute, public IGetDeclareCode {
public:
    TextListAttribute(std::initializer_list<std::string> texts) : values(texts) {}

    std::vector<std::string> values;

    std::string GetDeclareCode() const override {
        std::vector<std::string> arguments;
        for (const auto& value : values) arguments.push_back(attribute_detail::Quoted(value));
        return attribute_detail::DeclareCode(Derived::kClassName, arguments);
    }
};

// An annotation whose argument is a list of members of E.
template <class Derived, class E>
class EnumListAttribute : public ConfigAttribute, public IGetDeclareCode {
public:
    EnumListAttribute(std::initializer_list<E> members) : values(members) {}

    std::vector<E> values;

    std::string GetDeclareCode() const override {
        std::vector<std::string> arguments;
        for (const E value : values) arguments.push_back(attribute_detail::EnumArgument(value));
        return attribute_detail::DeclareCode(Derived::kClassName, arguments);
    }
};

// The class name is part of the declaration text, so each annotation states it once here.
#define COREKIT_CONFIG_ATTRIBUTE(Name, ...)                   \
    class Name final : public __VA_ARGS__ {                   \
        using Base = __VA_ARGS__;                             \
                                                              \
    public:                                                   \
        static constexpr std::string_view kClassName = #Name; \
        using Base::Base;                                     \
    }

// App parameters (appParams keys) a build with this engine-side SDK package must define.
COREKIT_CONFIG_ATTRIBUTE(RequireAppParamAttribute, TextListAttribute<RequireAppParamAttribute>);
// sdkParams keys the agent needs.
COREKIT_CONFIG_ATTRIBUTE(RequireSdkParamAttribute, TextListAttribute<RequireSdkParamAttribute>);
// Values the agent needs in the Android manifest.
COREKIT_CONFIG_ATTRIBUTE(ManifestValueAttribute, TextListAttribute<ManifestValueAttribute>);
// Manifest placeholders the agent needs.
COREKIT_CONFIG_ATTRIBUTE(ManifestPlaceholdersAttribute, TextListAttribute<ManifestPlaceholdersAttribute>);
// Java agents the member needs; None means it links no Java agent.
COREKIT_CONFIG_ATTRIBUTE(RequireAndroidAttribute, EnumListAttribute<RequireAndroidAttribute, AndroidAgentType>);
// Engine-side SDK packages the member needs.
COREKIT_CONFIG_ATTRIBUTE(RequireStageSdkAttribute, EnumListAttribute<RequireStageSdkAttribute, StageSdkType>);
// Agents a channel identity needs.
COREKIT_CONFIG_ATTRIBUTE(RequireAccountAttribute, EnumListAttribute<RequireAccountAttribute, StageAccountAgent>);
COREKIT_CONFIG_ATTRIBUTE(RequirePayAttribute, EnumListAttribute<RequirePayAttribute, StagePayAgent>);
COREKIT_CONFIG_ATTRIBUTE(RequireAdAttribute, EnumListAttribute<RequireAdAttribute, StageAdAgent>);
COREKIT_CONFIG_ATTRIBUTE(RequireSpecialAttribute, EnumListAttribute<RequireSpecialAttribute, StageSpecialAgent>);
// A channel's default tags.
COREKIT_CONFIG_ATTRIBUTE(DefaultTagAttribute, EnumListAttribute<DefaultTagAttribute, BaseChannelTag>);

#undef COREKIT_CONFIG_ATTRIBUTE

// App parameters (key, value, key, value ...) the editor adds when the option is switched on.
// The values can be service credentials: this annotation has no declaration text.
class ToggleDefaultAppParamAttribute final : public ConfigAttribute {
public:
    ToggleDefaultAppParamAttribute(std::initializer_list<std::string> keyValues) : values(keyValues) {}
    explicit ToggleDefaultAppParamAttribute(std::vector<std::string> keyValues) : values(std::move(keyValues)) {}

    std::vector<std::string> values;
};

// Marks a channel-tag enumeration. C++ has no reflection over enumerations, so the mark also
// carries the member names, captured where the enumeration is registered.
class ChannelTagAttribute final : public ConfigAttribute {
public:
    template <platform::NamedEnum E>
    static ChannelTagAttribute Of() {
        ChannelTagAttribute mark;
        for (const auto& member : EnumMembers(E{})) mark.memberNames_.emplace_back(member.name);
        return mark;
    }

    const std::vector<std::string>& MemberNames() const { return memberNames_; }

private:
    std::vector<std::string> memberNames_;
};

// The editor's label of a field.
class ConfigLabelTextAttribute final : public ConfigAttribute {
public:
    explicit ConfigLabelTextAttribute(std::string labelText) : text(std::move(labelText)) {}
    std::string text;
};

// The display order of a field in the editor.
class ConfigPropertyOrderAttribute final : public ConfigAttribute {
public:
    explicit ConfigPropertyOrderAttribute(std::int32_t displayOrder) : order(displayOrder) {}
    std::int32_t order;
};

// The field names a resource of this type.
class ResourceFieldAttribute final : public ConfigAttribute {
public:
    explicit ResourceFieldAttribute(std::string resourceType) : resType(std::move(resourceType)) {}
    std::string resType;
};

// Editor widgets of single fields: a text with restricted changes, the channel name, the tag
// picker, the parameter tables, the SDK list, the activation switch.
class LimitChangeTextAttribute final : public ConfigAttribute {};
class ChannelNameGUIAttribute final : public ConfigAttribute {};
class SdkParamAttribute final : public ConfigAttribute {};
class AppParamAttribute final : public ConfigAttribute {};
class StageSdkInfosGUIAttribute final : public ConfigAttribute {};
class ActivateAttribute final : public ConfigAttribute {};

class ChannelTagsGUIAttribute final : public ConfigAttribute {
public:
    // Every member name of every channel-tag enumeration among the registered types, in
    // registration and member order; collected at the first call and kept.
    static const std::vector<std::string>& Tags();
    // The index of `tag` in Tags ignoring case; -1 when it is not there.
    static int GetTagIndex(std::string_view tag);
};

}  // namespace CoreKit::Config
