// libFuzzer target: arbitrary bytes as a binary-call reply, then read as a run of tagged values.
// Every read must stay inside the storage whatever the bytes say.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "crypto/Gzip.h"
#include "rpc/RPCSettings.h"
#include "rpc/NetPack.h"
#include "rpc/RPCTransport.h"

namespace {

using Tandelle::RPC::ByteBuffer;
using Tandelle::RPC::NetPack;

// The using-declaration makes Decompress callable from outside the class, so the target runs the
// transport's own unpacking without setting up a transport.
struct Reader : Tandelle::RPC::RPCTransport {
    using RPCTransport::Decompress;
};

// Tags above the value tags pick the other reads.
constexpr std::uint8_t kZipped = 200, kBytes = 201, kSlot = 202, kCopy = 203;

void ReadAll(NetPack& pack) {
    // An out_of_range from the key is swallowed here, so a reply with an unreadable key still goes
    // through the loop below.
    try {
        (void)pack.GetReqKey();
    } catch (const std::out_of_range&) {
    }
    while (pack.ReadPos() < pack.Size() && !pack.ReadError()) {
        const std::uint8_t tag = pack.ReadUInt8();
        // The try sits inside the loop: a value refused with an exception ends only its own turn,
        // and reading goes on from wherever the position then stands, unless ReadError is set.
        try {
            switch (tag) {
                case kZipped: (void)pack.ReadStringZipped(); break;
                case kBytes: (void)pack.ReadBytes(pack.ReadUInt32()); break;
                case kSlot: {
                    // The slot number comes straight from the input, so negative and far too large
                    // positions reach both GetPos and SetPos.
                    const std::int32_t pos = pack.ReadInt32();
                    pack.SetPos(pos, pack.GetPos(pos) + 1);
                    break;
                }
                case kCopy: {
                    ByteBuffer copy(pack);
                    (void)copy.LeftBuf();
                    break;
                }
                default: (void)pack.ReadByTypeId(tag); break;
            }
        } catch (const Tandelle::RPC::NetPackError&) {
        } catch (const platform::GzipError&) {
        }
    }
    (void)pack.Body();
    (void)pack.LeftBuf();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A static initialiser runs once per process, so the 1 MiB cap (1 << 20 = 1048576 bytes) is in
    // place before the first Decompress.
    static const bool limited = [] {
        Tandelle::RPC::RPCSettings settings;
        settings.maxDecompressedBytes = 1 << 20;
        Tandelle::RPC::RPCSettings::Set(settings);
        return true;
    }();
    (void)limited;
    std::shared_ptr<NetPack> pack;
    try {
        pack = Reader::Decompress(platform::Bytes(data, data + size));
    } catch (const platform::GzipError&) {
        return 0;
    }
    if (pack) ReadAll(*pack);
    return 0;
}
