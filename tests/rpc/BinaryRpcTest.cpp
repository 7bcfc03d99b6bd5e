/*
 * Checks the binary call format from single bytes up to whole HTTP calls. ByteBuffer holds
 * little-endian values with separate ends for writing and reading, and NetPack puts a 7-byte
 * header in front of them. Decompress tells replies apart by their first four bytes: a re-login
 * marker, a gzip marker or a plain packet. The last tests send packets to a local server and cover
 * the awaited, error-ignoring and callback forms of the call. The decompression limit is a global
 * setting, so LimitScope puts it back after use.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TransportTestSupport.h"
#include "crypto/Gzip.h"
#include "engine/Debug.h"
#include "rpc/RPCSettings.h"
#include "rpc/NetPack.h"
#include "rpc/RPCHttpRequestException.h"

using namespace rpctest;
using platform::Bytes;
using Tandelle::RPC::RPCSettings;
using Tandelle::RPC::ByteBuffer;
using Tandelle::RPC::NetPack;
using Tandelle::RPC::NetPackError;
using Tandelle::RPC::RPCClient;
using Tandelle::RPC::RPCTransport;

namespace {

// Buffer() is the whole storage with its spare room, so the written part has to be cut out by
// Size().
Bytes Content(const ByteBuffer& buffer) {
    return Bytes(buffer.Buffer().begin(), buffer.Buffer().begin() + buffer.Size());
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Opens the reply parsing of the transport.
struct ReplyReader : RPCTransport {
    using RPCTransport::Decompress;
};

// Restores the decompression limit.
struct LimitScope {
    // Copied before the constructor body runs, because that body replaces the global settings.
    // Scopes can be nested as long as they end in reverse order.
    RPCSettings saved = RPCSettings::Current();
    explicit LimitScope(std::size_t limit) {
        auto settings = saved;
        settings.maxDecompressedBytes = limit;
        RPCSettings::Set(settings);
    }
    ~LimitScope() { RPCSettings::Set(saved); }
};

TEST(NetPackTest, NewPacketLayoutAndHeaderFields) {
    NetPack pack(128);
    // An empty packet already has its header: one byte of type, two of op code and four of request
    // index. The 128 asked for come on top, so the storage is 128 + 7.
    EXPECT_EQ(pack.Size(), 7u);
    EXPECT_EQ(pack.BodySize(), 0u);
    EXPECT_EQ(pack.Type(), NetPack::TYPE_TCP);
    EXPECT_EQ(pack.OpCode(), 0);
    EXPECT_EQ(pack.ReqIdx(), 0u);
    EXPECT_EQ(pack.Buffer().size(), 135u);

    pack.WriteInt32(1);
    EXPECT_EQ(pack.Size(), 11u);
    EXPECT_EQ(pack.Body(), (Bytes{1, 0, 0, 0}));

    pack.SetOpCode(2);
    pack.SetReqIdx(5);
    // The op code fills the upper 32 bits and the request index the lower ones, so two different
    // pairs cannot give the same key.
    EXPECT_EQ(pack.GetReqKey(), 2ull * (1ull << 32) + 5);
    // Read in order: type 135, op code 2, request index 5, then the int 1, each number with its
    // low byte first.
    EXPECT_EQ(Content(pack), (Bytes{135, 2, 0, 5, 0, 0, 0, 1, 0, 0, 0}));

    // Clear keeps the request index; ResetHead takes another packet's header and empties the body.
    pack.SetType(NetPack::TYPE_UDP);
    pack.Clear();
    EXPECT_EQ(pack.Size(), 7u);
    EXPECT_EQ(pack.Type(), NetPack::TYPE_TCP);
    EXPECT_EQ(pack.OpCode(), 0);
    EXPECT_EQ(pack.ReqIdx(), 5u);
    NetPack other(0);
    other.SetOpCode(9);
    // Gives the source a body of its own, to show that ResetHead takes only the header.
    other.WriteUInt8(1);
    pack.ResetHead(other);
    EXPECT_EQ(pack.Size(), 7u);
    // The read position sits just after the header, so the next read starts at the body.
    EXPECT_EQ(pack.ReadPos(), 7u);
    EXPECT_EQ(pack.OpCode(), 9);
    EXPECT_EQ(pack.ReqIdx(), 0u);
}

TEST(ByteBufferTest, StorageGrowsExactlyFirstThenByDoubling) {
    ByteBuffer buffer(10);
    // 300 bytes do not fit in 10, and the storage becomes just that large; doubling 10 step by
    // step would have given 320. One more byte then doubles 300 to 600. Size() counts only the
    // bytes written.
    buffer.WriteRaw(Bytes(300, 7));
    EXPECT_EQ(buffer.Buffer().size(), 300u);
    buffer.WriteUInt8(1);
    EXPECT_EQ(buffer.Buffer().size(), 600u);
    EXPECT_EQ(buffer.Size(), 301u);

    ByteBuffer empty(0);
    // A storage of zero cannot grow by doubling, so it takes the two bytes needed. -2 is 0xFFFE,
    // stored low byte first.
    empty.WriteInt16(-2);
    EXPECT_EQ(empty.Buffer().size(), 2u);
    EXPECT_EQ(Content(empty), (Bytes{0xFE, 0xFF}));
}

TEST(ByteBufferTest, ValuesAreLittleEndianAndRoundTrip) {
    ByteBuffer buffer(0);
    buffer.WriteDouble(1.5);
    EXPECT_EQ(Content(buffer), (Bytes{0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
    buffer.Clear(0);
    // A string is a 16-bit count of bytes, not of characters, followed by its UTF-8. This single
    // letter takes two bytes, hence 2, 0. An empty string is just a zero count.
    buffer.WriteString("\xC3\xA9");
    buffer.WriteString("");
    EXPECT_EQ(Content(buffer), (Bytes{2, 0, 0xC3, 0xA9, 0, 0}));

    buffer.Clear(0);
    buffer.WriteBool(true);
    buffer.WriteInt8(-5);
    buffer.WriteUInt16(65535);
    buffer.WriteInt32(std::numeric_limits<std::int32_t>::min());
    buffer.WriteUInt32(0xDEADBEEF);
    buffer.WriteInt64(-1234567890123456789);
    buffer.WriteUInt64(std::numeric_limits<std::uint64_t>::max());
    buffer.WriteFloat(-0.25f);
    buffer.WriteDouble(1.5);
    buffer.WriteString("\xC3\xA9t\xC3\xA9");
    buffer.WriteBuf(Bytes{9, 8});
    // The values carry no type marks, so the reads have to follow the order of the writes exactly.
    EXPECT_TRUE(buffer.ReadBool());
    EXPECT_EQ(buffer.ReadInt8(), -5);
    EXPECT_EQ(buffer.ReadUInt16(), 65535);
    EXPECT_EQ(buffer.ReadInt32(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(buffer.ReadUInt32(), 0xDEADBEEF);
    EXPECT_EQ(buffer.ReadInt64(), -1234567890123456789);
    EXPECT_EQ(buffer.ReadUInt64(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(buffer.ReadFloat(), -0.25f);
    EXPECT_EQ(buffer.ReadDouble(), 1.5);
    EXPECT_EQ(buffer.ReadString(), "\xC3\xA9t\xC3\xA9");
    // LeftBuf does not move the read position: ReadBytes gets the same two bytes afterwards.
    EXPECT_EQ(buffer.LeftBuf(), (Bytes{9, 8}));
    EXPECT_EQ(buffer.ReadBytes(2), (Bytes{9, 8}));
    EXPECT_FALSE(buffer.ReadError());

    // Any non-zero byte is true; invalid UTF-8 comes out as U+FFFD.
    ByteBuffer odd(Bytes{7, 2, 0, 0xFF, 'a'});
    EXPECT_TRUE(odd.ReadBool());
    // The literal is in two pieces because a hex escape swallows each hex digit that follows it,
    // and "a" is one.
    EXPECT_EQ(odd.ReadString(), "\xEF\xBF\xBD" "a");
}

TEST(ByteBufferTest, ShortReadsGiveZerosWithoutMovingAndAreFlagged) {
    ByteBuffer buffer(Bytes{1, 2, 3});
    // Four bytes are asked for and three are there. The read sets the error flag instead of
    // throwing and stays at 0, so the one-byte read that follows still gets the 1.
    EXPECT_EQ(buffer.ReadInt32(), 0);
    EXPECT_TRUE(buffer.ReadError());
    EXPECT_EQ(buffer.ReadPos(), 0u);
    EXPECT_EQ(buffer.ReadUInt8(), 1);
    EXPECT_EQ(buffer.ReadBytes(5), Bytes{});
    EXPECT_EQ(buffer.ReadPos(), 1u);

    // A string count beyond what is left: empty, the position just after the count.
    ByteBuffer text(Bytes{10, 0, 'a', 'b'});
    EXPECT_EQ(text.ReadString(), "");
    EXPECT_TRUE(text.ReadError());
    EXPECT_EQ(text.ReadPos(), 2u);
    ByteBuffer zipped(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 1});
    // The count is 0xFFFFFFFF with one byte left. This sets the flag and does not reach the
    // unpacking, which would throw GzipError for data like this.
    EXPECT_EQ(zipped.ReadStringZipped(), "");
    EXPECT_TRUE(zipped.ReadError());
    ByteBuffer nothing(0);
    EXPECT_EQ(nothing.ReadDouble(), 0.0);
    EXPECT_FALSE(nothing.ReadBool());

    // Slots and ranges outside the content or the array are refused, never touched.
    ByteBuffer slots(Bytes{1, 0, 0, 0, 2});
    // The argument is a byte offset, not the number of a 32-bit slot: offset 1 covers 0, 0, 0, 2,
    // which is 0x02000000. Offset 2 would need a sixth byte and gives 0.
    EXPECT_EQ(slots.GetPos(0), 1u);
    EXPECT_EQ(slots.GetPos(1), 0x02000000u);
    EXPECT_EQ(slots.GetPos(2), 0u);
    EXPECT_EQ(slots.GetPos(-1), 0u);
    slots.SetPos(2, 7);
    slots.SetPos(-4, 7);
    EXPECT_EQ(Content(slots), (Bytes{1, 0, 0, 0, 2}));
    // Unlike the slot calls above, these throw on a bad range: a size of 6 for 5 bytes, or a start
    // and count that run past the end of the array.
    EXPECT_THROW(slots.Clear(6), std::out_of_range);
    EXPECT_THROW(ByteBuffer(Bytes{1, 2}, 1, 2), std::out_of_range);
    EXPECT_THROW(slots.WriteRaw(Bytes{1, 2}, 2, 1), std::out_of_range);
    Bytes small(3);
    EXPECT_THROW(ByteBuffer::Utility::WriteInt32ToBuffer(1, small, 0), std::out_of_range);
    EXPECT_THROW(ByteBuffer::Utility::GetShortFromBuffer(small, 2), std::out_of_range);
    ByteBuffer::Utility::WriteUInt16ToBuffer(0x0102, small, 1);
    // Byte 0 is still 0, so the refused int write left nothing behind. 0x0102 then went to offsets
    // 1 and 2, low byte first.
    EXPECT_EQ(small, (Bytes{0, 2, 1}));
}

TEST(ByteBufferTest, StringsAboveTheCountLimitAreRefused) {
    ByteBuffer buffer(0);
    // 65535 is the largest count that fits in 16 bits.
    buffer.WriteString(std::string(65535, 'x'));
    EXPECT_EQ(buffer.ReadString().size(), 65535u);
    EXPECT_THROW(buffer.WriteString(std::string(65536, 'x')), std::length_error);
    // Two bytes of count and 65535 of text. The refused string added nothing, not even its count.
    EXPECT_EQ(buffer.Size(), 65537u);
}

TEST(ByteBufferTest, ReadByTypeIdFollowsTheTagTable) {
    // The tag is an argument and is not stored in the buffer, so the writes have to match the tags
    // asked for below, in order. std::get throws if the variant holds another type, so each read
    // checks the type as well as the value.
    ByteBuffer buffer(0);
    buffer.WriteUInt8(1);
    buffer.WriteInt16(-3);
    buffer.WriteUInt32(7);
    buffer.WriteFloat(2.5f);
    buffer.WriteString("hi");
    buffer.WriteFloat(1);
    buffer.WriteFloat(-1);
    buffer.WriteUInt8(0);
    EXPECT_EQ(std::get<bool>(buffer.ReadByTypeId(0)), true);
    EXPECT_EQ(std::get<std::int16_t>(buffer.ReadByTypeId(2)), -3);
    EXPECT_EQ(std::get<std::uint32_t>(buffer.ReadByTypeId(6)), 7u);
    EXPECT_EQ(std::get<float>(buffer.ReadByTypeId(7)), 2.5f);
    EXPECT_EQ(std::get<std::string>(buffer.ReadByTypeId(9)), "hi");
    // Tag 11 reads two floats, x before y.
    const auto vec = std::get<engine::Vector2>(buffer.ReadByTypeId(11));
    EXPECT_EQ(vec.x, 1);
    EXPECT_EQ(vec.y, -1);
    EXPECT_EQ(std::get<bool>(buffer.ReadByTypeId(12)), false);
    EXPECT_EQ(std::get<std::int8_t>(buffer.ReadByTypeId(1)), 0);  // past the end

    for (const int tag : {10, 13, 255}) {
        try {
            buffer.ReadByTypeId(static_cast<std::uint8_t>(tag));
            // Reached only if the unknown tag did not throw.
            ADD_FAILURE() << tag;
        } catch (const NetPackError& e) {
            EXPECT_EQ(std::string(e.what()), "NetPack: unkown type when reading data " + std::to_string(tag));
        }
    }
}

TEST(ByteBufferTest, GzipHelpersAndTheirLimit) {
    EXPECT_EQ(ByteBuffer::ZipHelper::GZipCompressString(std::nullopt), "");
    EXPECT_EQ(ByteBuffer::ZipHelper::GZipDecompressString(""), "");
    const std::string zipped = ByteBuffer::ZipHelper::GZipCompressString("h\xC3\xA9llo");
    EXPECT_EQ(ByteBuffer::ZipHelper::GZipDecompressString(zipped), "h\xC3\xA9llo");

    const Bytes gz = platform::Gzip::Compress(platform::AsByteSpan("zipped text"));
    ByteBuffer buffer(0);
    // The count is the size of the compressed data, not of the text.
    buffer.WriteUInt32(static_cast<std::uint32_t>(gz.size()));
    buffer.WriteRaw(gz);
    // Copied before the read below moves the position, so the same data can be unpacked again
    // under a lower limit.
    ByteBuffer copy(buffer);
    EXPECT_EQ(buffer.ReadStringZipped(), "zipped text");
    {
        // The text unpacks to 11 bytes, over the limit of 5. The old limit is back before the
        // damaged data is tried, so that one fails for its content alone.
        LimitScope limit(5);
        EXPECT_THROW(copy.ReadStringZipped(), platform::GzipError);
    }
    ByteBuffer damaged(Bytes{3, 0, 0, 0, 1, 2, 3});
    EXPECT_THROW(damaged.ReadStringZipped(), platform::GzipError);
}

TEST(NetPackTest, RepliesByTheirMarker) {
    engine::LogCapture log;
    EXPECT_EQ(ReplyReader::Decompress(Bytes{0xFF, 0xFF, 0xFF, 0xFF}), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "ReLogin"));

    NetPack inner(0);
    inner.SetOpCode(3);
    inner.WriteString("ok");
    // The gzip marker is 0x80000000 with its low byte first. What follows unpacks to a whole
    // packet with its own header.
    const Bytes packed = Concat({0, 0, 0, 0x80}, platform::Gzip::Compress(Content(inner)));
    const auto unpacked = ReplyReader::Decompress(packed);
    ASSERT_NE(unpacked, nullptr);
    EXPECT_EQ(unpacked->OpCode(), 3);
    EXPECT_EQ(unpacked->ReadPos(), 7u);
    EXPECT_EQ(unpacked->ReadString(), "ok");
    {
        // The packet unpacks to 7 bytes of header, 2 of count and 2 of text, which is 11 and above
        // 8.
        LimitScope limit(8);
        EXPECT_THROW(ReplyReader::Decompress(packed), platform::GzipError);
    }
    EXPECT_THROW(ReplyReader::Decompress(Bytes{0, 0, 0, 0x80, 1, 2}), platform::GzipError);

    // Too short for a header: the type reads, the rest of the header does not.
    const auto shortReply = ReplyReader::Decompress(Bytes{135, 1});
    ASSERT_NE(shortReply, nullptr);
    EXPECT_EQ(shortReply->Type(), 135);
    EXPECT_THROW(shortReply->OpCode(), std::out_of_range);
    EXPECT_THROW(shortReply->ReqIdx(), std::out_of_range);
    // Two bytes are fewer than the 7 of a header, and the body size has to come out as 0 rather
    // than wrap around as an unsigned difference.
    EXPECT_EQ(shortReply->BodySize(), 0u);
    EXPECT_EQ(shortReply->ReadInt8(), 0);
    // An empty reply still gives a packet; null is the result of the re-login marker.
    EXPECT_TRUE(ReplyReader::Decompress({})->Buffer().empty());
}

// Op codes by which the server below picks its answer: the text sent back, the re-login marker or
// status 500.
enum class Rid : std::uint16_t { Echo = 4, Relogin = 5, Broken = 6 };

class BinaryCallTest : public TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        server->Post("/client_rpc", [this](const httplib::Request& req, httplib::Response& res) {
            {
                // The handler runs on a thread of the server, while the test reads contentType on
                // its own.
                std::lock_guard lock(mutex);
                contentType = req.get_header_value("Content-Type");
            }
            NetPack request(Bytes(req.body.begin(), req.body.end()));
            if (request.OpCode() == static_cast<std::uint16_t>(Rid::Relogin)) {
                // The marker is sent bare, with no header and no compression.
                res.set_content(std::string(4, '\xFF'), "application/octet-stream");
                return;
            }
            if (request.OpCode() == static_cast<std::uint16_t>(Rid::Broken)) {
                res.status = 500;
                return;
            }
            // Echo the text back, with the request's header, gzip-marked.
            NetPack reply(0);
            reply.ResetHead(request);
            // ResetHead has copied the request's index as well. A different number shows that the
            // client reports the index found in the reply.
            reply.SetReqIdx(77);
            reply.WriteString("echo:" + request.ReadString());
            const Bytes body = Concat({0, 0, 0, 0x80}, platform::Gzip::Compress(Content(reply)));
            res.set_content(std::string(body.begin(), body.end()), "application/octet-stream");
        });
        // The handler is registered before the server starts, and Start returns the port that the
        // client's address needs, so the client is built last.
        client = RPCClient::Builder().WithServerOverride("127.0.0.1:" + std::to_string(server.Start())).Build();
    }

    TestServer<> server;
    std::mutex mutex;
    std::string contentType;
    std::shared_ptr<RPCClient> client;
};

TEST_F(BinaryCallTest, CallRpcPostsThePacketAndReadsTheGzipMarkedReply) {
    const auto reply = Await(client->CallRpc(Rid::Echo, [](NetPack& pack) { pack.WriteString("hi"); }, 15000));
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->OpCode(), 4);
    EXPECT_EQ(reply->Type(), NetPack::TYPE_TCP);
    EXPECT_EQ(reply->ReqIdx(), 77u);
    EXPECT_EQ(reply->ReadString(), "echo:hi");
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(contentType, "application/octet-stream");
    }

    engine::LogCapture log;
    // A null writer is allowed and leaves the body empty.
    EXPECT_EQ(Await(client->CallRpc(Rid::Relogin, nullptr)), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "ReLogin"));
    EXPECT_THROW(Await(client->CallRpc(Rid::Broken, nullptr)), Tandelle::RPC::RPCHttpRequestException);
    // The op code has 16 bits in the header, so 70000 and -1 are refused instead of being cut down
    // to fit.
    EXPECT_THROW(Await(client->CallRpc(70000, nullptr)), std::overflow_error);
    EXPECT_THROW(Await(client->CallRpc(-1, nullptr)), std::overflow_error);
    // 65536 is the first value past the range. The check comes before the packet is filled, so the
    // writer is not called.
    bool called = false;
    EXPECT_THROW(Await(client->CallRpc(65536, [&](NetPack&) { called = true; })), std::overflow_error);
    EXPECT_FALSE(called);
}

TEST_F(BinaryCallTest, IgnoreErrorAndCallbackFormsLogAndDeliverOnTheMainThread) {
    engine::LogCapture log;
    // The same op code that throws in the awaited form gives null here, and the error goes to the
    // log.
    EXPECT_EQ(Await(client->CallRpcIgnoreError(Rid::Broken, nullptr)), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "rpc error: Tandelle.RPC.RPCHttpRequestException"));

    // Both variables are captured by reference, so the test must not return before the callbacks
    // have run. The loop below waits for that.
    std::atomic<int> calls = 0;
    std::thread::id thread;
    client->CallRpc(
        Rid::Echo, [](NetPack& pack) { pack.WriteString("cb"); },
        [&](NetPack& reply) {
            thread = std::this_thread::get_id();
            EXPECT_EQ(reply.ReadString(), "echo:cb");
            ++calls;
        });
    client->CallRpc(Rid::Relogin, nullptr, [&](NetPack&) { ++calls; });
    client->CallRpc(Rid::Echo, nullptr, [&](NetPack&) {
        // Counted before the throw, so this call is part of the 2. The exception has to end up in
        // the log and must not come out of Drain.
        ++calls;
        throw std::runtime_error("boom");
    });
    // Three callbacks would be 3; the re-login reply calls none.
    while (calls < 2 || !log.Contains(engine::LogType::Error, "rpc callback error: std.runtime_error: boom") ||
           !log.Contains(engine::LogType::Error, "ReLogin")) {
        // Callbacks are queued for the main thread, here the test's own. Without Drain none of
        // them would run and the loop would not end.
        platform::MainThreadDispatcher::Instance().Drain();
        std::this_thread::yield();
    }
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(thread, std::this_thread::get_id());
}

}  // namespace
