/*
 * Stores typed values as little-endian bytes in one growing array and reads them back in the order
 * they were written. Writes go through WriteRaw, which grows the storage and moves the write
 * position; stream reads end in ReadRaw, which checks what is left and moves the read position.
 * Strings, compressed text and tagged values are built from those primitives, so a short read
 * shows up in the shared error flag instead of an exception. The static helpers work on arrays
 * given by the caller and throw on a bad range.
 */
#include "rpc/ByteBuffer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>

#include "crypto/Base64.h"
#include "crypto/Gzip.h"
#include "rpc/RPCSettings.h"
#include "text/Utf16.h"

namespace Tandelle::RPC {

namespace {

// Positions are 32-bit, so content may not grow past what they can count.
constexpr std::size_t kMaxContent = std::numeric_limits<std::uint32_t>::max();

// Gives the value's bit pattern as an unsigned integer of the same width, so shifting it right
// brings in zeros and not copies of a sign bit.
template <class T>
auto Bits(T value) {
    if constexpr (std::is_same_v<T, float>) return std::bit_cast<std::uint32_t>(value);
    else if constexpr (std::is_same_v<T, double>) return std::bit_cast<std::uint64_t>(value);
    else return static_cast<std::make_unsigned_t<T>>(value);
}

template <class T>
std::array<std::uint8_t, sizeof(T)> LittleEndian(T value) {
    auto bits = Bits(value);
    std::array<std::uint8_t, sizeof(T)> bytes{};
    // The lowest byte goes first whatever the byte order of the machine: 0x1234 becomes 34 12.
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(bits & 0xFF);
        if constexpr (sizeof(T) > 1) bits >>= 8;
    }
    return bytes;
}

template <class T>
T FromLittleEndian(const std::uint8_t* bytes) {
    using U = decltype(Bits(T{}));
    U bits = 0;
    // Starts at the last byte, which is the most significant: 34 12 builds 0x12, then 0x1234. The
    // shift is done in 64 bits so one expression serves every width.
    for (std::size_t i = sizeof(T); i-- > 0;) bits = static_cast<U>((static_cast<std::uint64_t>(bits) << 8) | bytes[i]);
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) return std::bit_cast<T>(bits);
    else return static_cast<T>(bits);
}

// [offset, offset + size) inside a range of `total` bytes, with no overflow on the way.
bool Inside(std::int64_t offset, std::int64_t size, std::size_t total) {
    // The size is compared with the room after the offset, and only once offset <= total is known,
    // so the subtraction cannot wrap. With total 10 and offset 8, a size of 4 fails against 2; a
    // size of 0 at offset 10 passes.
    return offset >= 0 && size >= 0 && static_cast<std::uint64_t>(offset) <= total &&
           static_cast<std::uint64_t>(size) <= total - static_cast<std::uint64_t>(offset);
}

void CheckRange(std::int64_t offset, std::int64_t size, std::size_t total) {
    if (!Inside(offset, size, total)) throw std::out_of_range("ByteBuffer: range outside the array");
}

template <class T>
void PutLittleEndian(T value, std::span<std::uint8_t> buffer, std::int32_t index) {
    // Checked before the copy, so a bad index leaves the array unchanged.
    CheckRange(index, sizeof(T), buffer.size());
    const auto bytes = LittleEndian(value);
    std::memcpy(buffer.data() + index, bytes.data(), bytes.size());
}

template <class T>
T GetLittleEndian(platform::ByteSpan buffer, std::int32_t index) {
    CheckRange(index, sizeof(T), buffer.size());
    return FromLittleEndian<T>(buffer.data() + index);
}

// The round trip through UTF-16 replaces malformed sequences, so callers get valid UTF-8 even from
// damaged bytes.
std::string ValidUtf8(std::string_view bytes) { return platform::FromUtf16(platform::ToUtf16(bytes)); }

platform::Bytes Unzip(platform::ByteSpan data) {
    // The limit is looked up on each call, and it bounds the output, since a small gzip stream can
    // expand enormously.
    return platform::Gzip::Decompress(data, RPCSettings::Current().maxDecompressedBytes);
}

}  // namespace

// ---- construction and positions ----

ByteBuffer::ByteBuffer(std::uint32_t size) : m_buff(size) {}

// Spare capacity is not copied. The read position and the error flag start fresh from their member
// defaults.
ByteBuffer::ByteBuffer(const ByteBuffer& r) : m_wpos(r.m_wpos), m_buff(r.m_buff.begin(), r.m_buff.begin() + r.m_wpos) {}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& r) {
    // Assigning a vector from a range of itself is not allowed, so self-assignment has to be
    // skipped; it also keeps the read position.
    if (this != &r) {
        m_buff.assign(r.m_buff.begin(), r.m_buff.begin() + r.m_wpos);
        m_wpos = r.m_wpos;
        m_rpos = 0;
        readError_ = false;
    }
    return *this;
}

ByteBuffer::ByteBuffer(platform::Bytes buf) : m_buff(std::move(buf)) {
    // Must come before the cast below, which would silently shorten a larger length.
    if (m_buff.size() > kMaxContent) throw std::length_error("ByteBuffer: more than 4 GiB");
    m_wpos = static_cast<std::uint32_t>(m_buff.size());
}

ByteBuffer::ByteBuffer(platform::ByteSpan buf, std::uint32_t offset, std::uint32_t size) {
    CheckRange(offset, size, buf.size());
    m_buff.assign(buf.begin() + offset, buf.begin() + offset + size);
    m_wpos = size;
}

platform::Bytes ByteBuffer::LeftBuf() const {
    // SetPosRead lets a derived class put the read position past the content, which would make the
    // range below run backwards.
    if (m_rpos >= m_wpos) return {};
    return platform::Bytes(m_buff.begin() + m_rpos, m_buff.begin() + m_wpos);
}

// Moves the positions only: stored bytes, capacity and the error flag stay. After Clear(4) the
// first four bytes still count as content, already read, and the next write lands at 4.
void ByteBuffer::Clear(std::uint32_t pos) {
    if (pos > m_buff.size()) throw std::out_of_range("ByteBuffer: position beyond the storage");
    m_rpos = m_wpos = pos;
}

void ByteBuffer::Reserve(std::size_t newsize) {
    if (newsize > kMaxContent) throw std::length_error("ByteBuffer: more than 4 GiB");
    if (m_buff.size() >= newsize) return;
    // Doubling keeps many small appends cheap: 256 bytes grow to 512 when 300 are needed, but
    // straight to 600 when 600 are. The cap stops doubling from passing the limit while the
    // request itself still fits.
    const std::size_t grown = m_buff.empty() ? newsize : std::min(std::max(m_buff.size() * 2, newsize), kMaxContent);
    m_buff.resize(grown);
}

// ---- raw bytes ----

void ByteBuffer::WriteRaw(platform::ByteSpan src) {
    if (src.empty()) return;
    // Widened before adding, so the sum is not cut to 32 bits before Reserve can refuse it.
    Reserve(static_cast<std::size_t>(m_wpos) + src.size());
    std::memmove(m_buff.data() + m_wpos, src.data(), src.size());  // src may be this storage
    m_wpos += static_cast<std::uint32_t>(src.size());
}

void ByteBuffer::WriteRaw(platform::ByteSpan src, std::uint32_t offset, std::uint32_t size) {
    CheckRange(offset, size, src.size());
    WriteRaw(src.subspan(offset, size));
}

bool ByteBuffer::ReadRaw(std::span<std::uint8_t> dest) {
    if (dest.empty()) return true;
    // Zeroed before the check, because fixed-size reads use the destination even when the read
    // fails.
    std::fill(dest.begin(), dest.end(), std::uint8_t{0});
    // A read takes everything or nothing: with 3 bytes left, a 4-byte read fails and those 3 stay
    // readable. The sum is 64-bit so it cannot wrap into a small number.
    if (static_cast<std::uint64_t>(m_wpos) < static_cast<std::uint64_t>(m_rpos) + dest.size()) {
        // Later successful reads do not reset the flag, so a caller can read a whole record and
        // check once at the end.
        readError_ = true;
        return false;
    }
    std::memcpy(dest.data(), m_buff.data() + m_rpos, dest.size());
    m_rpos += static_cast<std::uint32_t>(dest.size());
    return true;
}

// ---- fixed-size values ----

template <class T>
void ByteBuffer::WriteFixed(T value) {
    const auto bytes = LittleEndian(value);
    WriteRaw(bytes);
}

template <class T>
T ByteBuffer::ReadFixed() {
    std::array<std::uint8_t, sizeof(T)> bytes{};
    // The result can be ignored: after a short read the bytes are zero, and so is the value. Only
    // ReadError() tells that from a stored zero.
    ReadRaw(bytes);
    return FromLittleEndian<T>(bytes.data());
}

// Written as an explicit 0 or 1 byte, independent of how the platform stores a bool.
void ByteBuffer::WriteBool(bool value) { WriteFixed<std::uint8_t>(value ? 1 : 0); }
void ByteBuffer::WriteInt8(std::int8_t value) { WriteFixed(value); }
void ByteBuffer::WriteUInt8(std::uint8_t value) { WriteFixed(value); }
void ByteBuffer::WriteInt16(std::int16_t value) { WriteFixed(value); }
void ByteBuffer::WriteUInt16(std::uint16_t value) { WriteFixed(value); }
void ByteBuffer::WriteInt32(std::int32_t value) { WriteFixed(value); }
void ByteBuffer::WriteUInt32(std::uint32_t value) { WriteFixed(value); }
void ByteBuffer::WriteInt64(std::int64_t value) { WriteFixed(value); }
void ByteBuffer::WriteUInt64(std::uint64_t value) { WriteFixed(value); }
void ByteBuffer::WriteFloat(float value) { WriteFixed(value); }
void ByteBuffer::WriteDouble(double value) { WriteFixed(value); }

std::int8_t ByteBuffer::ReadInt8() { return ReadFixed<std::int8_t>(); }
// Any non-zero byte counts as true, not just 1.
bool ByteBuffer::ReadBool() { return ReadFixed<std::uint8_t>() != 0; }
std::uint8_t ByteBuffer::ReadUInt8() { return ReadFixed<std::uint8_t>(); }
std::int16_t ByteBuffer::ReadInt16() { return ReadFixed<std::int16_t>(); }
std::uint16_t ByteBuffer::ReadUInt16() { return ReadFixed<std::uint16_t>(); }
std::int32_t ByteBuffer::ReadInt32() { return ReadFixed<std::int32_t>(); }
std::uint32_t ByteBuffer::ReadUInt32() { return ReadFixed<std::uint32_t>(); }
std::int64_t ByteBuffer::ReadInt64() { return ReadFixed<std::int64_t>(); }
std::uint64_t ByteBuffer::ReadUInt64() { return ReadFixed<std::uint64_t>(); }
float ByteBuffer::ReadFloat() { return ReadFixed<float>(); }
double ByteBuffer::ReadDouble() { return ReadFixed<double>(); }

platform::Bytes ByteBuffer::ReadBytes(std::uint32_t length) {
    // A length from the wire that nothing backs allocates nothing.
    if (static_cast<std::uint64_t>(m_wpos) < static_cast<std::uint64_t>(m_rpos) + length) {
        // Asking for zero bytes is not an error, even when the read position is past the content.
        if (length != 0) readError_ = true;
        return {};
    }
    platform::Bytes out(length);
    ReadRaw(out);
    return out;
}

// ---- strings ----

void ByteBuffer::WriteString(std::string_view value) {
    // Checked before anything is written, so an overlong string leaves the buffer as it was. The
    // limit counts bytes, not characters: "é" takes two and is stored as 02 00 C3 A9.
    if (value.size() > std::numeric_limits<std::uint16_t>::max())
        throw std::length_error("ByteBuffer: a string of more than 65535 bytes");
    WriteUInt16(static_cast<std::uint16_t>(value.size()));
    WriteRaw(platform::AsByteSpan(value));
}

std::string ByteBuffer::ReadString() {
    const std::uint16_t count = ReadUInt16();
    // Covers a stored empty string and also a missing count, which reads as 0 with the error flag
    // set.
    if (count == 0) return {};
    const platform::Bytes bytes = ReadBytes(count);
    if (bytes.empty()) return {};
    return ValidUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string ByteBuffer::ReadStringZipped() {
    const std::uint32_t count = ReadUInt32();
    // The read position passes the compressed bytes here, so if Unzip throws, the next read starts
    // after them.
    const platform::Bytes zipped = ReadBytes(count);
    if (zipped.empty()) return {};
    const platform::Bytes text = Unzip(zipped);
    return ValidUtf8(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

// ---- tagged values ----

ByteBuffer::Value ByteBuffer::ReadByTypeId(std::uint8_t typeByte) {
    switch (static_cast<AttrType>(typeByte)) {
        case AttrType::T_BOOL: return ReadBool();
        case AttrType::T_INT8: return ReadInt8();
        case AttrType::T_INT16: return ReadInt16();
        case AttrType::T_INT32: return ReadInt32();
        case AttrType::T_UINT8: return ReadUInt8();
        case AttrType::T_UINT16: return ReadUInt16();
        case AttrType::T_UINT32: return ReadUInt32();
        case AttrType::T_FLOAT: return ReadFloat();
        case AttrType::T_DOUBLE: return ReadDouble();
        case AttrType::T_STRING: return ReadString();
        case AttrType::T_VEC2F: {
            // Two separate statements fix the order, x before y; calls placed as function
            // arguments could run in either order.
            const float x = ReadFloat();
            const float y = ReadFloat();
            return engine::Vector2(x, y);
        }
        case AttrType::T_FACING: return ReadBool();
        case AttrType::T_UUID:
        default: break;
    }
    throw NetPackError("NetPack: unkown type when reading data " + std::to_string(typeByte));
}

// ---- 4-byte slots ----

void ByteBuffer::SetPos(std::int32_t pos, std::uint32_t v) {
    // Bounded by the content, not the capacity: with 10 bytes written, 6 is the last usable
    // position. Neither position moves, so a placeholder written earlier can be filled in once its
    // value is known.
    if (!Inside(pos, 4, m_wpos)) return;
    const auto bytes = LittleEndian(v);
    std::memcpy(m_buff.data() + pos, bytes.data(), bytes.size());
}

std::uint32_t ByteBuffer::GetPos(std::int32_t pos) const {
    if (!Inside(pos, 4, m_wpos)) return 0;
    return FromLittleEndian<std::uint32_t>(m_buff.data() + pos);
}

// ---- Utility ----

void ByteBuffer::Utility::WriteCharToBuffer(char value, std::span<std::uint8_t> buffer, std::int32_t index) {
    // Cast to one unsigned byte first, as plain char may be signed or unsigned depending on the
    // platform.
    PutLittleEndian(static_cast<std::uint8_t>(value), buffer, index);
}
void ByteBuffer::Utility::WriteBoolToBuffer(bool value, std::span<std::uint8_t> buffer, std::int32_t index) {
    PutLittleEndian(static_cast<std::uint8_t>(value ? 1 : 0), buffer, index);
}
void ByteBuffer::Utility::WriteInt16ToBuffer(std::int16_t value, std::span<std::uint8_t> buffer, std::int32_t index) {
    PutLittleEndian(value, buffer, index);
}
void ByteBuffer::Utility::WriteUInt16ToBuffer(std::uint16_t value, std::span<std::uint8_t> buffer, std::int32_t index) {
    PutLittleEndian(value, buffer, index);
}
void ByteBuffer::Utility::WriteInt32ToBuffer(std::int32_t value, std::span<std::uint8_t> buffer, std::int32_t index) {
    PutLittleEndian(value, buffer, index);
}
void ByteBuffer::Utility::WriteUInt32ToBuffer(std::uint32_t value, std::span<std::uint8_t> buffer, std::int32_t index) {
    PutLittleEndian(value, buffer, index);
}
void ByteBuffer::Utility::WriteInt64ToBuffer(std::int64_t value, std::span<std::uint8_t> buffer, std::int32_t index) {
    PutLittleEndian(value, buffer, index);
}
void ByteBuffer::Utility::WriteUInt64ToBuffer(std::uint64_t value, std::span<std::uint8_t> buffer, std::int32_t index) {
    PutLittleEndian(value, buffer, index);
}
std::int32_t ByteBuffer::Utility::GetIntFromBuffer(platform::ByteSpan buffer, std::int32_t beginLen) {
    // The bits are reinterpreted as signed, so FF FF FF FF gives -1.
    return GetLittleEndian<std::int32_t>(buffer, beginLen);
}
std::int16_t ByteBuffer::Utility::GetShortFromBuffer(platform::ByteSpan buffer, std::int32_t beginLen) {
    return GetLittleEndian<std::int16_t>(buffer, beginLen);
}
std::uint16_t ByteBuffer::Utility::GetUint16FromBuffer(platform::ByteSpan buffer, std::int32_t beginLen) {
    // Differs from the signed 16-bit read only in meaning: FE FF is 65534 here and -2 there.
    return GetLittleEndian<std::uint16_t>(buffer, beginLen);
}

// ---- ZipHelper ----

platform::Bytes ByteBuffer::ZipHelper::Compress(platform::ByteSpan buf, std::int32_t idx, std::int32_t len) {
    // Has to precede the casts, which would turn a negative index or length into a huge unsigned
    // number.
    CheckRange(idx, len, buf.size());
    return platform::Gzip::Compress(buf.subspan(static_cast<std::size_t>(idx), static_cast<std::size_t>(len)));
}

platform::Bytes ByteBuffer::ZipHelper::Decompress(platform::ByteSpan buf, std::int32_t idx, std::int32_t len) {
    CheckRange(idx, len, buf.size());
    return Unzip(buf.subspan(static_cast<std::size_t>(idx), static_cast<std::size_t>(len)));
}

std::string ByteBuffer::ZipHelper::GZipCompressString(std::optional<std::string_view> rawString) {
    // Empty text skips gzip, whose header would make the result non-empty. The decompressing side
    // mirrors this, so "" survives a round trip.
    if (!rawString || rawString->empty()) return {};
    return platform::Base64::Encode(platform::Gzip::Compress(platform::AsByteSpan(*rawString)));
}

std::string ByteBuffer::ZipHelper::GZipDecompressString(std::optional<std::string_view> zippedString) {
    if (!zippedString || zippedString->empty()) return {};
    // Undoes the steps in reverse: Base64 first, then gzip under the size limit. UTF-8 repair
    // comes last because it needs the plain text.
    const platform::Bytes text = Unzip(platform::Base64::Decode(*zippedString));
    return ValidUtf8(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

}  // namespace Tandelle::RPC
