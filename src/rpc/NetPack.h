#pragma once

// A packet of the binary calls: a 7-byte header (type, operation code, request index; little
// endian, at fixed offsets whatever the positions say) followed by a ByteBuffer body. A header
// accessor whose field lies beyond the storage of a short packet throws std::out_of_range.

#include <cstdint>

#include "rpc/ByteBuffer.h"

namespace Tandelle::RPC {

class NetPack : public ByteBuffer {
public:
    static constexpr std::uint8_t TYPE_TCP = 135;
    static constexpr std::uint8_t TYPE_UDP = 136;
    static constexpr std::uint8_t TYPE_UNRELIABLE = 137;

    static constexpr std::uint32_t HEADER_SIZE = 7;
    static constexpr std::uint32_t TYPE_INDEX = 0;
    static constexpr std::uint32_t OPCODE_INDEX = 1;
    static constexpr std::uint32_t REQ_IDX_INDEX = 3;

    // Storage of size + 7 zero bytes, both positions 7, Type TYPE_TCP.
    explicit NetPack(std::uint16_t size);
    // A copy of len bytes of src from srcIdx (std::out_of_range when they are not all there).
    NetPack(platform::ByteSpan src, std::uint32_t srcIdx, std::uint32_t len);
    // Adopts src; read position 7.
    explicit NetPack(platform::Bytes src);

    // A copy of the bytes after the header.
    platform::Bytes Body() const;
    // 0 for a packet shorter than its header.
    std::uint32_t BodySize() const { return m_wpos > HEADER_SIZE ? m_wpos - HEADER_SIZE : 0; }

    // Both positions 7, OpCode 0, Type TYPE_TCP; ReqIdx is kept.
    void Clear();
    // Empties the body and takes other's header.
    void ResetHead(const NetPack& other);
    // OpCode << 32 | ReqIdx.
    std::uint64_t GetReqKey() const;

    std::uint8_t Type() const;
    void SetType(std::uint8_t value);
    std::uint16_t OpCode() const;
    void SetOpCode(std::uint16_t value);
    std::uint32_t ReqIdx() const;
    void SetReqIdx(std::uint32_t value);
};

}  // namespace Tandelle::RPC
