/*
 * Compresses a whole buffer in memory with a single zlib deflate call.
 */
#include "emulator/Gzip.h"

#include <zlib.h>

#include <stdexcept>

namespace emulator {

std::string GzipCompress(std::string_view data) {
    z_stream zs{};
    // windowBits 15 + 16 writes the gzip wrapper.
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // deflateBound gives the worst-case size, so one Z_FINISH call has room to end the stream; the
    // string is then cut to the bytes written.
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    // Released before the result is checked, so the throw below leaks nothing.
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

}  // namespace emulator
