/*
 * Keeps a fixed header in the first bytes of a ByteBuffer and the body behind it. The header
 * accessors address storage by index and leave the read and write positions alone, so the header
 * can be changed after the body is written. Constructors, Clear and ResetHead put the read
 * position just past the header.
 */
#include "rpc/NetPack.h"

#include <span>

namespace Tandelle::RPC {

using Utility = ByteBuffer::Utility;

NetPack::NetPack(std::uint16_t size) : ByteBuffer(static_cast<std::uint32_t>(size) + HEADER_SIZE) {
    m_rpos = m_wpos = HEADER_SIZE;
    SetType(TYPE_TCP);
}

NetPack::NetPack(platform::ByteSpan src, std::uint32_t srcIdx, std::uint32_t len) : ByteBuffer(src, srcIdx, len) {
    SetPosRead(HEADER_SIZE);
}

NetPack::NetPack(platform::Bytes src) : ByteBuffer(std::move(src)) { SetPosRead(HEADER_SIZE); }

platform::Bytes NetPack::Body() const {
    // The body ends at the write position, not at the end of storage: a write position of 10 gives
    // 3 bytes.
    if (m_wpos <= HEADER_SIZE) return {};
    return platform::Bytes(m_buff.begin() + HEADER_SIZE, m_buff.begin() + m_wpos);
}

void NetPack::Clear() {
    ByteBuffer::Clear(HEADER_SIZE);
    SetOpCode(0);
    SetType(TYPE_TCP);
}

void NetPack::ResetHead(const NetPack& other) {
    const auto& head = other.Buffer();
    // Checked before anything is cleared, so a refused header leaves this packet as it was.
    if (head.size() < HEADER_SIZE) throw std::out_of_range("NetPack: header field beyond the storage");
    ByteBuffer::Clear(0);
    WriteRaw(std::span(head.data(), HEADER_SIZE));
    SetPosRead(HEADER_SIZE);
}

// Widened before the shift to keep the high bits: OpCode 2 and ReqIdx 5 give 0x200000005.
std::uint64_t NetPack::GetReqKey() const { return static_cast<std::uint64_t>(OpCode()) << 32 | ReqIdx(); }

std::uint8_t NetPack::Type() const {
    if (m_buff.size() <= TYPE_INDEX) throw std::out_of_range("NetPack: header field beyond the storage");
    return m_buff[TYPE_INDEX];
}

void NetPack::SetType(std::uint8_t value) {
    if (m_buff.size() <= TYPE_INDEX) throw std::out_of_range("NetPack: header field beyond the storage");
    m_buff[TYPE_INDEX] = value;
}

std::uint16_t NetPack::OpCode() const { return Utility::GetUint16FromBuffer(m_buff, OPCODE_INDEX); }
void NetPack::SetOpCode(std::uint16_t value) { Utility::WriteUInt16ToBuffer(value, m_buff, OPCODE_INDEX); }
std::uint32_t NetPack::ReqIdx() const {
    return static_cast<std::uint32_t>(Utility::GetIntFromBuffer(m_buff, REQ_IDX_INDEX));
}
void NetPack::SetReqIdx(std::uint32_t value) { Utility::WriteUInt32ToBuffer(value, m_buff, REQ_IDX_INDEX); }

}  // namespace Tandelle::RPC
