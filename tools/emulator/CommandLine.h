#pragma once

#include "emulator/Emulator.h"

#include <string>
#include <vector>

namespace emulator {

struct CommandLine {
    EmulatorOptions options;
    bool help = false;
    std::string error;  // non-empty when the arguments are not usable
};

// --port N, --state FILE, --cert FILE, --key FILE, --test-mode, --code DIGITS, --help
CommandLine ParseCommandLine(const std::vector<std::string>& args);
extern const char* const kUsage;

}  // namespace emulator
