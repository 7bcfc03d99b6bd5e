#pragma once

// A growable byte buffer with typed little-endian reads and writes: the body form of the binary
// calls. Reads past the content give zero values and leave the read position where it was, and
// set ReadError(); nothing ever touches bytes outside the storage. Not safe for concurrent use.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "crypto/Bytes.h"
#include "engine/Vector.h"

namespace Tandelle::RPC {

// Reading a value whose type tag is unknown.
class NetPackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ByteBuffer {
public:
    static constexpr std::uint32_t DEFAULT_BUFF_SIZE = 256;

    // Value-type tags of ReadByTypeId.
    enum class AttrType : std::uint8_t {
        T_BOOL = 0,
        T_INT8 = 1,
        T_INT16 = 2,
        T_INT32 = 3,
        T_UINT8 = 4,
        T_UINT16 = 5,
        T_UINT32 = 6,
        T_FLOAT = 7,
        T_DOUBLE = 8,
        T_STRING = 9,
        T_UUID = 10,
        T_VEC2F = 11,
        T_FACING = 12,
    };

    // What ReadByTypeId gives: one of the tagged value types (T_FACING reads as bool).
    using Value = std::variant<bool, std::int8_t, std::int16_t, std::int32_t, std::uint8_t, std::uint16_t,
                               std::uint32_t, float, double, std::string, engine::Vector2>;

    // Storage of exactly `size` zero bytes; both positions 0.
    explicit ByteBuffer(std::uint32_t size);
    // A copy of r's content in storage of exactly that size; read position 0.
    ByteBuffer(const ByteBuffer& r);
    ByteBuffer& operator=(const ByteBuffer& r);
    ByteBuffer(ByteBuffer&&) noexcept = default;
    ByteBuffer& operator=(ByteBuffer&&) noexcept = default;
    // Adopts `buf` as storage; write position = its length, read position 0.
    explicit ByteBuffer(platform::Bytes buf);
    // A copy of `size` bytes of `buf` from `offset`; std::out_of_range when they are not all there.
    ByteBuffer(platform::ByteSpan buf, std::uint32_t offset, std::uint32_t size);
    virtual ~ByteBuffer() = default;

    // The storage itself; its length is the capacity and may exceed Size().
    const platform::Bytes& Buffer() const { return m_buff; }
    // A copy of the unread bytes.
    platform::Bytes LeftBuf() const;
    // The write position, which is the content size.
    std::uint32_t Size() const { return m_wpos; }
    std::uint32_t ReadPos() const { return m_rpos; }
    // Both positions to `pos`; std::out_of_range when pos is beyond the storage.
    void Clear(std::uint32_t pos);

    // True once a read asked for more than was left (it gave zeros or an empty value).
    bool ReadError() const { return readError_; }
    void ClearReadError() { readError_ = false; }

    // Appends bytes as they are. std::out_of_range when the range is not inside `src`,
    // std::length_error when the content would pass 4 GiB.
    void WriteRaw(platform::ByteSpan src);
    void WriteRaw(platform::ByteSpan src, std::uint32_t offset, std::uint32_t size);
    // Fills the whole of `dest` from the read position and advances, or zero-fills it and stays.
    bool ReadRaw(std::span<std::uint8_t> dest);

    void WriteBool(bool value);
    void WriteInt8(std::int8_t value);
    void WriteUInt8(std::uint8_t value);
    void WriteByte(std::uint8_t value) { WriteUInt8(value); }
    void WriteInt16(std::int16_t value);
    void WriteUInt16(std::uint16_t value);
    void WriteInt32(std::int32_t value);
    void WriteUInt32(std::uint32_t value);
    void WriteInt64(std::int64_t value);
    void WriteUInt64(std::uint64_t value);
    void WriteFloat(float value);
    void WriteDouble(double value);
    // A 16-bit byte count, then the UTF-8 bytes. std::length_error for more than 65,535 bytes.
    void WriteString(std::string_view value);
    void WriteBuf(platform::ByteSpan uid) { WriteRaw(uid); }

    std::int8_t ReadInt8();
    bool ReadBool();
    std::uint8_t ReadUInt8();
    std::uint8_t ReadByte() { return ReadUInt8(); }
    // `length` bytes; an empty array (and ReadError) when fewer are left.
    platform::Bytes ReadBytes(std::uint32_t length);
    std::int16_t ReadInt16();
    std::uint16_t ReadUInt16();
    std::int32_t ReadInt32();
    std::uint32_t ReadUInt32();
    std::int64_t ReadInt64();
    std::uint64_t ReadUInt64();
    float ReadFloat();
    double ReadDouble();
    // Invalid UTF-8 comes out as U+FFFD. A count beyond what is left gives "" (and ReadError), with
    // the read position just after the count.
    std::string ReadString();
    // A 32-bit byte count, then a gzip stream of UTF-8 text. A damaged stream throws
    // platform::GzipError, as does content above the decompression limit.
    std::string ReadStringZipped();
    // NetPackError "NetPack: unkown type when reading data {n}" for T_UUID and unknown tags.
    Value ReadByTypeId(std::uint8_t typeByte);

    // The 4 bytes at `pos` when they lie within the content; otherwise nothing happens / 0.
    void SetPos(std::int32_t pos, std::uint32_t v);
    std::uint32_t GetPos(std::int32_t pos) const;

    // Little-endian values into and out of plain arrays, bounds-checked (std::out_of_range).
    struct Utility {
        static void WriteCharToBuffer(char value, std::span<std::uint8_t> buffer, std::int32_t index);
        static void WriteBoolToBuffer(bool value, std::span<std::uint8_t> buffer, std::int32_t index);
        static void WriteInt16ToBuffer(std::int16_t value, std::span<std::uint8_t> buffer, std::int32_t index);
        static void WriteUInt16ToBuffer(std::uint16_t value, std::span<std::uint8_t> buffer, std::int32_t index);
        static void WriteInt32ToBuffer(std::int32_t value, std::span<std::uint8_t> buffer, std::int32_t index);
        static void WriteUInt32ToBuffer(std::uint32_t value, std::span<std::uint8_t> buffer, std::int32_t index);
        static void WriteInt64ToBuffer(std::int64_t value, std::span<std::uint8_t> buffer, std::int32_t index);
        static void WriteUInt64ToBuffer(std::uint64_t value, std::span<std::uint8_t> buffer, std::int32_t index);
        static std::int32_t GetIntFromBuffer(platform::ByteSpan buffer, std::int32_t beginLen);
        static std::int16_t GetShortFromBuffer(platform::ByteSpan buffer, std::int32_t beginLen);
        static std::uint16_t GetUint16FromBuffer(platform::ByteSpan buffer, std::int32_t beginLen);
    };

    // gzip helpers. Decompression stops with platform::GzipError past the configured limit
    // (RPCSettings::maxDecompressedBytes).
    struct ZipHelper {
        // std::out_of_range when [idx, idx + len) is not inside `buf`.
        static platform::Bytes Compress(platform::ByteSpan buf, std::int32_t idx, std::int32_t len);
        static platform::Bytes Decompress(platform::ByteSpan buf, std::int32_t idx, std::int32_t len);
        // Standard Base64 of the gzip stream of the UTF-8 text; none or "" gives "".
        static std::string GZipCompressString(std::optional<std::string_view> rawString);
        // The UTF-8 text of the Base64-decoded gzip stream; none or "" gives "".
        static std::string GZipDecompressString(std::optional<std::string_view> zippedString);
    };

protected:
    void SetPosRead(std::uint32_t pos) { m_rpos = pos; }

    std::uint32_t m_rpos = 0;
    std::uint32_t m_wpos = 0;
    platform::Bytes m_buff;

private:
    template <class T>
    void WriteFixed(T value);
    template <class T>
    T ReadFixed();
    // Makes room for `newsize` bytes: exactly that at first, then at least doubling.
    void Reserve(std::size_t newsize);

    bool readError_ = false;
};

}  // namespace Tandelle::RPC
