#pragma once

// gzip streams (RFC 1952) over zlib.

#include <cstddef>
#include <stdexcept>

#include "crypto/Bytes.h"

namespace platform {

class GzipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Gzip {
public:
    // level: 0 (store) to 9 (smallest); -1 is zlib's default.
    static Bytes Compress(ByteSpan data, int level = -1);
    // Accepts one or more concatenated gzip members. Throws GzipError on a damaged or cut stream.
    static Bytes Decompress(ByteSpan data);
    // The same, failing with GzipError as soon as the content would pass maxSize bytes.
    static Bytes Decompress(ByteSpan data, std::size_t maxSize);
};

}  // namespace platform
