/*
 * Describes an announcement and how it maps to JSON. JsonMembers pairs each wire name with a field
 * and a rule for reading it, and EnumMembers gives the names of the payload kinds. The fields that
 * may be missing or null are optionals marked Nullable; the rest are plain values marked Value.
 */
#pragma once

// One element of the announcement list.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "crypto/Guid.h"
#include "json/EnumNames.h"
#include "json/JsonDateTimeOffset.h"
#include "services/core/Features/WireRules.h"
#include "text/DateTimeOffset.h"

namespace Tandelle::Announcement::V1 {

// How an announcement's payload is to be shown.
enum class AnnouncementMultiLangKind : std::int32_t { Text = 0, Link = 1, Html = 2 };

// The parameter has no name because only its type matters: it selects this table for this enum. A
// kind added to the enum needs a row here too.
constexpr auto EnumMembers(AnnouncementMultiLangKind) {
    using enum AnnouncementMultiLangKind;
    return std::to_array<platform::EnumMember<AnnouncementMultiLangKind>>({{Text, "Text"}, {Link, "Link"}, {Html, "Html"}});
}

struct AnnouncementOpenAPIModel {
    platform::Guid Id;
    std::int32_t AnnouncementKind = 0;  // passed through unread
    platform::DateTimeOffset AvailableSince;  // missing: 0001-01-01T00:00:00+00:00
    std::optional<platform::DateTimeOffset> AvailableUntil;  // none: no end
    std::optional<std::string> MinimumGameVersion;
    // The field has the same name as its type, so the type is written with V1:: to keep the two
    // apart.
    V1::AnnouncementMultiLangKind AnnouncementMultiLangKind = V1::AnnouncementMultiLangKind::Text;
    std::optional<std::string> Title;
    std::optional<std::string> Payload;  // in the form AnnouncementMultiLangKind names

    // The quoted names are the wire format, so renaming a field must leave them as they are. A
    // field without an entry here is not part of the mapping.
    static constexpr auto JsonMembers() {
        using namespace Services::Core::Features::Wire;
        using M = AnnouncementOpenAPIModel;
        return std::tuple{
            JsonMember("id", &M::Id, Value),
            JsonMember("announcementKind", &M::AnnouncementKind, Value),
            JsonMember("availableSince", &M::AvailableSince, Value),
            JsonMember("availableUntil", &M::AvailableUntil, Nullable),
            JsonMember("minimumGameVersion", &M::MinimumGameVersion, Nullable),
            JsonMember("announcementMultiLangKind", &M::AnnouncementMultiLangKind, Value),
            JsonMember("title", &M::Title, Nullable),
            JsonMember("payload", &M::Payload, Nullable),
        };
    }
};

}  // namespace Tandelle::Announcement::V1
