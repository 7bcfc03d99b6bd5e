#pragma once

#include <string>
#include <string_view>

namespace emulator {

// One complete gzip member of the bytes (default level).
std::string GzipCompress(std::string_view data);

}  // namespace emulator
