/*
 * Compresses in one call and decompresses piece by piece over zlib. Feed passes input to Run,
 * which inflates it into a stack buffer and gives each decoded part to the sink; Gzip::Decompress
 * is one Feed whose sink collects the output and enforces the size limit. For the Deflate format
 * Feed also works out whether the stream has a zlib header, and keeps the early input until that
 * is known.
 */
#include "crypto/Gzip.h"

#include <zlib.h>

#include <limits>
#include <string>

namespace platform {

namespace {

// In zlib's convention 15 is the largest window (32 KiB), adding 16 selects the gzip wrapper, and
// a negative value means no header or trailer.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kZlibWindowBits = 15;
constexpr int kRawWindowBits = -15;
// Output is taken in pieces of this size, in a buffer on the stack: a decoder per reply costs no
// zeroed heap block.
constexpr std::size_t kChunk = 16 * 1024;

}  // namespace

struct Inflater::State {
    z_stream zs{};
    bool raw = false;       // a bare deflate stream
    bool decided = false;   // the zlib header has been accepted (or the stream taken as bare)
    Bytes head;             // input kept until then, to start over as bare deflate
};

Inflater::Inflater(Format format) : format_(format), state_(std::make_unique<State>()) {
    const int bits = format == Format::Gzip ? kGzipWindowBits : kZlibWindowBits;
    if (inflateInit2(&state_->zs, bits) != Z_OK) throw GzipError("gzip: decompressor initialisation failed");
    state_->decided = format == Format::Gzip;
}

Inflater::~Inflater() { inflateEnd(&state_->zs); }

void Inflater::Reset() {
    auto& s = *state_;
    if (inflateReset2(&s.zs, format_ == Format::Gzip ? kGzipWindowBits : kZlibWindowBits) != Z_OK)
        throw GzipError("gzip: reset failed");
    s.raw = false;
    s.decided = format_ == Format::Gzip;
    Bytes().swap(s.head);
    started_ = false;
    finished_ = false;
}

void Inflater::Feed(ByteSpan input, const Sink& sink) {
    if (input.empty()) return;
    started_ = true;
    auto& s = *state_;
    if (s.decided) return Run(input, sink);
    // Kept before Run because the zlib header is two bytes and may arrive split: after a one-byte
    // piece the choice is still open, and a restart needs that byte again.
    s.head.insert(s.head.end(), input.begin(), input.end());
    try {
        Run(input, sink);
    } catch (const GzipError&) {
        // Once output has reached the sink a restart would deliver it twice, so the error stands.
        // This also lets through a GzipError thrown by the sink itself, which runs only after
        // there is output.
        if (s.decided || s.zs.total_out != 0) throw;
        // No zlib header: the same bytes as bare deflate.
        s.raw = true;
        s.decided = true;
        finished_ = false;
        if (inflateReset2(&s.zs, kRawWindowBits) != Z_OK) throw;
        const Bytes head = std::move(s.head);
        return Run(head, sink);
    }
    if (s.zs.total_in >= 2 || s.zs.total_out != 0 || finished_) {
        s.decided = true;
        Bytes().swap(s.head);
    }
}

void Inflater::Run(ByteSpan input, const Sink& sink) {
    auto& zs = state_->zs;
    Bytef out[kChunk];
    zs.next_in = const_cast<Bytef*>(input.data());
    zs.avail_in = static_cast<uInt>(input.size());
    while (zs.avail_in > 0) {
        if (finished_) {
            // Data after the end: another gzip member, or bytes a deflate stream leaves unread.
            if (format_ != Format::Gzip) return;
            // The reset leaves next_in and avail_in alone, so decoding goes on at the first byte
            // of the next member.
            if (inflateReset(&zs) != Z_OK) throw GzipError("gzip: reset failed");
            finished_ = false;
        }
        zs.next_out = out;
        zs.avail_out = static_cast<uInt>(kChunk);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const std::size_t produced = kChunk - zs.avail_out;
        if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && produced == 0 && zs.avail_in == 0))
            throw GzipError(std::string("gzip: damaged stream") + (zs.msg ? std::string(": ") + zs.msg : std::string()));
        if (rc == Z_STREAM_END) finished_ = true;
        if (produced) sink(ByteSpan(out, produced));
        if (rc == Z_BUF_ERROR) return;
    }
    // Output still held back by zlib once the input is used up.
    while (!finished_) {
        // A small input can expand far beyond one buffer, so inflate is called with no input until
        // it ends the stream or yields nothing more.
        zs.next_out = out;
        zs.avail_out = static_cast<uInt>(kChunk);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const std::size_t produced = kChunk - zs.avail_out;
        if (rc == Z_STREAM_END) finished_ = true;
        else if (rc != Z_OK && rc != Z_BUF_ERROR)
            throw GzipError(std::string("gzip: damaged stream") + (zs.msg ? std::string(": ") + zs.msg : std::string()));
        if (produced) sink(ByteSpan(out, produced));
        if (produced == 0) return;
    }
}

Bytes Gzip::Compress(ByteSpan data, int level) {
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw GzipError("gzip: compressor initialisation failed");
    // With deflateBound bytes available, a single deflate call with Z_FINISH can complete the
    // stream.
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

Bytes Gzip::Decompress(ByteSpan data, std::size_t maxSize) {
    Inflater inflater(Inflater::Format::Gzip);
    Bytes out;
    inflater.Feed(data, [&](ByteSpan piece) {
        // Written as a subtraction because out.size() never exceeds maxSize, while a sum could
        // wrap. With a limit of 100 and 90 bytes held, a piece of 11 is refused.
        if (piece.size() > maxSize - out.size())
            throw GzipError("gzip: the decoded data exceeds " + std::to_string(maxSize) + " bytes");
        out.insert(out.end(), piece.begin(), piece.end());
    });
    if (!inflater.Finished()) throw GzipError("gzip: damaged or truncated stream");
    return out;
}

}  // namespace platform
