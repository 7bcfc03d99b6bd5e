#pragma once

// gzip streams (RFC 1952) and zlib/deflate streams over zlib.

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>

#include "crypto/Bytes.h"

namespace platform {

// The bound of every decoded body read from outside (HTTP replies, gzip data): 64 MiB by default.
inline constexpr std::size_t kDefaultMaxDecodedSize = std::size_t{64} << 20;

class GzipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes a compressed stream fed in pieces, handing the output on in pieces, so the caller can bound
// it (or stop) before it is all in memory.
class Inflater {
public:
    enum class Format {
        Gzip,     // one or more gzip members
        Deflate,  // a zlib stream, or a bare deflate stream as some servers send for "deflate"
    };
    using Sink = std::function<void(ByteSpan decoded)>;

    explicit Inflater(Format format);
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Throws GzipError for damaged data; failures of `sink` pass through.
    void Feed(ByteSpan input, const Sink& sink);
    // Whether the stream has ended properly (for gzip: the last member with its trailer).
    bool Finished() const { return finished_; }
    // Whether any input has been fed.
    bool Started() const { return started_; }
    Format Kind() const { return format_; }
    // Starts over on a new stream, keeping zlib's buffers.
    void Reset();

private:
    struct State;
    void Run(ByteSpan input, const Sink& sink);

    Format format_;
    std::unique_ptr<State> state_;
    bool started_ = false;
    bool finished_ = false;
};

class Gzip {
public:
    // level: 0 (store) to 9 (smallest); -1 is zlib's default.
    static Bytes Compress(ByteSpan data, int level = -1);
    // Accepts one or more concatenated gzip members. Throws GzipError on a damaged or cut stream, and
    // when the result would exceed maxSize bytes.
    static Bytes Decompress(ByteSpan data, std::size_t maxSize = kDefaultMaxDecodedSize);
};

}  // namespace platform
