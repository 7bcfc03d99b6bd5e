/*
 * Chooses the tags a channel starts with, as a new vector for each call.
 */
#include "corekit/Sdk/Config/ConfigEnums.h"

namespace CoreKit::Config {

std::vector<BaseChannelTag> DefaultTags(ChannelType channel) {
    switch (channel) {
        case ChannelType::IOS:
        case ChannelType::GooglePlay: return {BaseChannelTag::International};
        case ChannelType::ZedazEva: return {BaseChannelTag::Polymerize};
        // None and numbers outside the enumeration also end here, with no tags.
        default: return {};
    }
}

}  // namespace CoreKit::Config
