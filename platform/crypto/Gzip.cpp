#include "crypto/Gzip.h"

#include <zlib.h>

#include <limits>
#include <string>

namespace platform {

namespace {

constexpr int kGzipWindowBits = 15 + 16;
constexpr std::size_t kChunk = 64 * 1024;

}  // namespace

Bytes Gzip::Compress(ByteSpan data, int level) {
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw GzipError("gzip: compressor initialisation failed");
    Bytes out(deflateBound(&zs, static_cast<uLong>(data.size())));
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    const std::size_t produced = zs.total_out;
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw GzipError("gzip: compression failed");
    out.resize(produced);
    return out;
}

Bytes Gzip::Decompress(ByteSpan data) { return Decompress(data, std::numeric_limits<std::size_t>::max()); }

Bytes Gzip::Decompress(ByteSpan data, std::size_t maxSize) {
    z_stream zs{};
    if (inflateInit2(&zs, kGzipWindowBits) != Z_OK) throw GzipError("gzip: decompressor initialisation failed");
    Bytes out;
    Bytes buffer(kChunk);
    std::uint8_t* chunk = buffer.data();
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    int rc = Z_OK;
    for (;;) {
        zs.next_out = chunk;
        zs.avail_out = kChunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        const std::size_t produced = kChunk - zs.avail_out;
        if (produced > maxSize - out.size()) {
            inflateEnd(&zs);
            throw GzipError("gzip: content exceeds " + std::to_string(maxSize) + " bytes");
        }
        out.insert(out.end(), chunk, chunk + produced);
        if (rc == Z_STREAM_END) {
            if (zs.avail_in == 0) break;
            // Another member follows.
            if (inflateReset(&zs) != Z_OK) break;
            continue;
        }
        if (rc != Z_OK) break;
        if (zs.avail_in == 0 && zs.avail_out != 0) {
            rc = Z_BUF_ERROR;  // input ended inside a member
            break;
        }
    }
    const std::string message = zs.msg ? zs.msg : "";
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw GzipError("gzip: damaged or truncated stream" + (message.empty() ? std::string() : ": " + message));
    return out;
}

}  // namespace platform
