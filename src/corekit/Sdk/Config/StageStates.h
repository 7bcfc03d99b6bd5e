#pragma once

// The small encrypted state file "stage_state" in the app's files folder.

#include <string>
#include <tuple>

#include "json/JsonFields.h"
#include "json/OrderedMap.h"

namespace CoreKit::Config {

struct StageStates {
    bool NeedAgreePrivatePolicy = false;
    bool HasAgreePrivatePolicy = false;
    platform::OrderedMap<std::string, std::string> States;

    // The stored states; a fresh, empty state (written at once) when the file is missing or
    // unreadable.
    static StageStates GetStates();
    static void SaveStates(const StageStates& states);
    // Empties States and saves; the two flags keep their values.
    static void ClearStates(StageStates& states);

    // The internal files folder joined with "stage_state", fixed at first use.
    static const std::string& FilePath();

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        return std::tuple{JsonMember("NeedAgreePrivatePolicy", &StageStates::NeedAgreePrivatePolicy),
                          JsonMember("HasAgreePrivatePolicy", &StageStates::HasAgreePrivatePolicy),
                          JsonMember("States", &StageStates::States)};
    }
};

}  // namespace CoreKit::Config
