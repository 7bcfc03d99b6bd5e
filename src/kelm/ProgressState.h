/*
 * Stages of a timed run, such as the one ShowUpEffect reports.
 */
#pragma once

#include <cstdint>

namespace Kelm {

enum class ProgressState : std::int32_t { NotStart = 0, Progressing = 1, Ended = 2 };

}  // namespace Kelm
