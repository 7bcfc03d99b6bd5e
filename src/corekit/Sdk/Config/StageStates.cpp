/*
 * Loads and saves one small state record as encrypted JSON at a fixed path, taking the key text
 * from the current settings both ways. Reading a record back therefore needs the key text it was
 * saved with.
 */
#include "corekit/Sdk/Config/StageStates.h"

#include "corekit/Sdk/Config/CoreKitSettings.h"
#include "corekit/Utils/CommonUtils/FileUtil.h"
#include "corekit/Utils/CommonUtils/JsonUtil.h"

namespace CoreKit::Config {

const std::string& StageStates::FilePath() {
    static const std::string path = Util::FileUtil::InternalPersistentPath() + "/stage_state";
    return path;
}

StageStates StageStates::GetStates() {
    // The optional is local, so its record is moved out rather than copied.
    if (auto stored = Util::JsonUtil::LoadJsonWithCrypt<StageStates>(FilePath(), CoreKitSettings::Current().ConfigKeyText()))
        return std::move(*stored);
    StageStates fresh;
    ClearStates(fresh);
    return fresh;
}

void StageStates::SaveStates(const StageStates& states) {
    Util::JsonUtil::SaveJsonWithCrypt(states, FilePath(), CoreKitSettings::Current().ConfigKeyText());
}

void StageStates::ClearStates(StageStates& states) {
    states.States.clear();
    SaveStates(states);
}

}  // namespace CoreKit::Config
