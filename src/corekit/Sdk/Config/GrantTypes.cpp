/*
 * Turns grant and pay type pointers into JSON and back, and finds the password grant in a list.
 * Reading goes by the JSON: null empties the pointer, and an object is filled into a new instance
 * of the class chosen for it. Writing goes by the class of the object held, so Type plays no part
 * in that choice. A null pointer, or a class not tested for, goes to the library's JsonDefault
 * form.
 */
#include "corekit/Sdk/Config/GrantTypes.h"

#include "json/Json.h"

namespace CoreKit::Config {

namespace {

constexpr std::string_view kPassword = "Password";

// Found as the reader then finds the member it fills Type from (ignoring case when it does), so
// the class chosen and its Type never disagree.
bool NamesPassword(const platform::JsonValue& in, const platform::JsonReadContext& context) {
    const auto* type = platform::json_detail::FindMember(in, "type", context.Options().ignoreCase);
    // The value is compared exactly, whatever ignoreCase says: "Password" matches, while
    // "password", a number or a missing member gives false and so a NativeAuthGrantType.
    return type && type->is_string() && type->get_ref<const std::string&>() == kPassword;
}

template <class Concrete, class Base>
void ReadAs(const platform::JsonValue& in, std::shared_ptr<Base>& value, platform::JsonReadContext& context) {
    // The new object is filled before value is touched, so an exception from the reader leaves the
    // old pointer in place.
    auto object = std::make_shared<Concrete>();
    platform::ReadJsonValue(in, *object, context);
    value = std::move(object);
}

}  // namespace

std::shared_ptr<PasswordAuthGrantType> GrantTypesExtension::GetPasswordAuth(const GrantTypeList& grantTypes) {
    // The search ends at the first match even if the cast then gives null, which happens when a
    // grant of another class carries that Type.
    for (const auto& grant : grantTypes)
        if (grant && IsPasswordAuth(*grant)) return std::dynamic_pointer_cast<PasswordAuthGrantType>(grant);
    return nullptr;
}

// An empty Type compares unequal to the text, so it needs no check of its own.
bool GrantTypesExtension::IsPasswordAuth(const IGrantType& grantType) { return grantType.Type == kPassword; }

void GrantTypeConverter::Write(const std::shared_ptr<IGrantType>& value, platform::JsonValue& out,
                               platform::JsonWriteContext& context) {
    if (const auto* password = dynamic_cast<const PasswordAuthGrantType*>(value.get()))
        platform::WriteJsonValue(*password, out, context);
    else if (const auto* native = dynamic_cast<const NativeAuthGrantType*>(value.get()))
        platform::WriteJsonValue(*native, out, context);
    else
        platform::WriteJsonValue<platform::JsonDefault>(value, out, context);
}

void GrantTypeConverter::Read(const platform::JsonValue& in, std::shared_ptr<IGrantType>& value,
                              platform::JsonReadContext& context) {
    if (in.is_null()) {
        value.reset();
        return;
    }
    if (!in.is_object()) context.Fail("A grant type must be an object.");
    if (NamesPassword(in, context)) ReadAs<PasswordAuthGrantType>(in, value, context);
    else ReadAs<NativeAuthGrantType>(in, value, context);
}

void PayTypeConverter::Write(const std::shared_ptr<IPayType>& value, platform::JsonValue& out,
                             platform::JsonWriteContext& context) {
    if (const auto* native = dynamic_cast<const NativePaymentType*>(value.get()))
        platform::WriteJsonValue(*native, out, context);
    else
        platform::WriteJsonValue<platform::JsonDefault>(value, out, context);
}

void PayTypeConverter::Read(const platform::JsonValue& in, std::shared_ptr<IPayType>& value,
                            platform::JsonReadContext& context) {
    if (in.is_null()) {
        value.reset();
        return;
    }
    if (!in.is_object()) context.Fail("A pay type must be an object.");
    ReadAs<NativePaymentType>(in, value, context);
}

}  // namespace CoreKit::Config
