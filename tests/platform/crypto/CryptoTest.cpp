/*
 * Checks the crypto helpers against published vectors, by round trips and with damaged input.
 * Binary results are compared as hex or Base64 text, so a failure prints readably. Bad input must
 * surface as the helper's own error type, or as an empty optional from the parsers that offer one.
 * The stateful classes, Hasher and Inflater, are also fed in pieces, and the order of their calls
 * matters: a hasher takes no more data once finished, while an inflater takes a new stream after
 * Reset.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "crypto/Base64.h"
#include "crypto/Cipher.h"
#include "crypto/Digest.h"
#include "crypto/Guid.h"
#include "crypto/Gzip.h"

using namespace platform;

namespace {

// Reads two digits per byte, so "2b7e" gives 0x2B, 0x7E. An odd last digit is dropped, and
// std::stoi throws if a pair does not start with a hex digit.
Bytes FromHex(std::string_view hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// DES takes exactly eight key bytes, so the three letters are filled up with zeros.
const Bytes kDesKey = {'a', 'b', 'c', 0, 0, 0, 0, 0};
const Bytes kZeroIv(8, 0);

}  // namespace

TEST(Cipher, DesCbcMatchesKnownVectorAndRoundTrips) {
    // The three bytes get five padding bytes of value 5, making one 8-byte block, hence 12 Base64
    // characters.
    const Bytes cipher = Cipher::DesCbcEncrypt(kDesKey, kZeroIv, AsByteSpan("abc"));
    EXPECT_EQ(Base64::Encode(cipher), "tc7X0V3fn6U=");
    EXPECT_EQ(ToText(Cipher::DesCbcDecrypt(kDesKey, kZeroIv, cipher)), "abc");

    // PKCS#7 always adds padding: a whole block of input gives two blocks out.
    EXPECT_EQ(Cipher::DesCbcEncrypt(kDesKey, kZeroIv, AsByteSpan("12345678")).size(), 16u);
    // Empty input becomes a block of padding alone, which decryption strips back to nothing.
    EXPECT_EQ(Cipher::DesCbcEncrypt(kDesKey, kZeroIv, ByteSpan{}).size(), 8u);
    EXPECT_TRUE(Cipher::DesCbcDecrypt(kDesKey, kZeroIv, Cipher::DesCbcEncrypt(kDesKey, kZeroIv, ByteSpan{})).empty());
}

TEST(Cipher, DesFailuresAreTypedErrors) {
    // 23 characters plus one padding byte make three blocks.
    const Bytes cipher = Cipher::DesCbcEncrypt(kDesKey, kZeroIv, AsByteSpan("some longer secret text"));
    const Bytes wrongKey = {'x', 'y', 'z', 0, 0, 0, 0, 0};
    // CBC carries no checksum, so a wrong key is noticed only through the padding it produces.
    // Another key could by chance give valid padding; these fixed inputs do not.
    EXPECT_THROW(Cipher::DesCbcDecrypt(wrongKey, kZeroIv, cipher), CryptoError);
    // 23 bytes are not a whole number of blocks.
    EXPECT_THROW(Cipher::DesCbcDecrypt(kDesKey, kZeroIv, ByteSpan(cipher).first(cipher.size() - 1)), CryptoError);
    // Key and IV lengths are checked, not filled up or cut: three key bytes fail, and so do seven
    // IV bytes.
    EXPECT_THROW(Cipher::DesCbcEncrypt(ToBytes("abc"), kZeroIv, AsByteSpan("x")), CryptoError);
    EXPECT_THROW(Cipher::DesCbcEncrypt(kDesKey, Bytes(7, 0), AsByteSpan("x")), CryptoError);
}

TEST(Cipher, DesWorksFromManyThreadsAtFirstUse) {
    std::vector<std::thread> threads;
    // Sized before the threads start, so each writes its own element without a lock and the vector
    // never reallocates. The results are read only after every join.
    std::vector<std::string> results(8);
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&results, i] { results[i] = Base64::Encode(Cipher::DesCbcEncrypt(kDesKey, kZeroIv, AsByteSpan("abc"))); });
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r, "tc7X0V3fn6U=");
}

TEST(Cipher, AesEcbMatchesNistVectorAndChecksKeySize) {
    const Bytes key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
    const Bytes plain = FromHex("6bc1bee22e409f96e93d7e117393172a");
    const Bytes cipher = Cipher::AesEcbEncrypt(key, plain);
    ASSERT_EQ(cipher.size(), 32u);  // the padding block follows
    // ECB encrypts each block on its own, so the first 16 bytes equal the single-block vector
    // despite the added padding.
    EXPECT_EQ(ToHex(ByteSpan(cipher).first(16), false), "3ad77bb40d7a3660a89ecaf32466ef97");
    EXPECT_EQ(Cipher::AesEcbDecrypt(key, cipher), plain);

    // The other two AES key lengths, 192 and 256 bits; the vector above covers 128.
    for (const std::size_t size : {24u, 32u}) {
        const Bytes k(size, 0x42);
        EXPECT_EQ(ToText(Cipher::AesEcbDecrypt(k, Cipher::AesEcbEncrypt(k, AsByteSpan("hello")))), "hello");
    }
    EXPECT_THROW(Cipher::AesEcbEncrypt(Bytes(15, 1), plain), CryptoError);
    EXPECT_THROW(Cipher::AesEcbDecrypt(Bytes(16, 1), cipher), CryptoError);  // wrong key: bad padding
}

TEST(Digest, KnownVectorsAndIncrementalUse) {
    EXPECT_EQ(ToHex(Digest::Md5(AsByteSpan("abc")), false), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(ToHex(Digest::Sha1(AsByteSpan("abc")), false), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // The flag of ToHex chooses upper case, which this line checks along with the digest.
    EXPECT_EQ(ToHex(Digest::Sha256(AsByteSpan("abc")), true),
              "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    EXPECT_EQ(ToHex(Digest::Md5(ByteSpan{}), false), "d41d8cd98f00b204e9800998ecf8427e");

    // Splitting "abc" into "a" and "bc" must not change the digest.
    Hasher hasher(DigestAlgorithm::Md5);
    hasher.Update(AsByteSpan("a"));
    hasher.Update(AsByteSpan("bc"));
    EXPECT_EQ(hasher.Finish(), Digest::Md5(AsByteSpan("abc")));
    // Finish closes the hasher, so later data is refused rather than ignored.
    EXPECT_THROW(hasher.Update(AsByteSpan("x")), CryptoError);
}

// The inputs run from zero to six bytes and so meet each padding: one byte left over gives "==",
// two give "=", none gives nothing.
TEST(Base64, EncodesAndDecodesRfcVectors) {
    const std::pair<const char*, const char*> cases[] = {{"", ""},         {"f", "Zg=="},     {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},  {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(Base64::Encode(std::string_view(plain)), encoded);
        EXPECT_EQ(ToText(Base64::Decode(encoded)), plain);
    }
    // White space is skipped inside the text as well as around it.
    EXPECT_EQ(ToText(Base64::Decode(" Zm9v\r\nYmFy\t")), "foobar");
    // The bits of FB FF split into 62, 63 and 60, which reaches '+' and '/', the last two symbols
    // of the alphabet.
    EXPECT_EQ(Base64::Encode(Bytes{0xFB, 0xFF}), "+/8=");
}

TEST(Base64, RefusesMalformedInput) {
    // In turn: a length that is no multiple of four, a lone symbol with too few bits for a byte,
    // data after padding, a foreign symbol, padding cut short, padding in front, and the URL
    // alphabet's '-'. Both entry points must agree on each.
    for (const char* bad : {"abc", "a===", "ab=c", "Zm9v!A==", "Zg=", "=Zg=", "Zm9-"}) {
        EXPECT_FALSE(Base64::TryDecode(bad).has_value()) << bad;
        EXPECT_THROW(Base64::Decode(bad), Base64FormatError) << bad;
    }
}

// Works on the text alone: '-' and '_' become '+' and '/', then '=' fills up to a multiple of
// four. It does not judge the result, so "abcde" gets three signs and only decoding refuses it.
TEST(Base64, UrlToStandardReplacesAndPads) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"abc", "abc="}, {"abcdef", "abcdef=="}, {"a-b_", "a+b/"}, {"abcde", "abcde==="}, {"abcd", "abcd"}};
    for (const auto& [url, standard] : cases) EXPECT_EQ(Base64::UrlToStandard(url), standard) << url;
    EXPECT_FALSE(Base64::TryDecode(Base64::UrlToStandard("abcde")).has_value());
}

TEST(Gzip, RoundTripsAndReadsConcatenatedMembers) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\n";
    const Bytes packed = Gzip::Compress(AsByteSpan(text));
    ASSERT_GE(packed.size(), 2u);
    // 1F 8B are the two bytes that open each gzip member.
    EXPECT_EQ(packed[0], 0x1F);
    EXPECT_EQ(packed[1], 0x8B);
    EXPECT_LT(packed.size(), text.size());
    EXPECT_EQ(ToText(Gzip::Decompress(packed)), text);

    Bytes two = Gzip::Compress(AsByteSpan("first "));
    const Bytes second = Gzip::Compress(AsByteSpan("second"));
    // Gzip allows members to follow one another, and the output is their contents joined.
    two.insert(two.end(), second.begin(), second.end());
    EXPECT_EQ(ToText(Gzip::Decompress(two)), "first second");
    EXPECT_TRUE(Gzip::Decompress(Gzip::Compress(ByteSpan{})).empty());
}

TEST(Gzip, DamagedOrCutStreamsThrow) {
    Bytes packed = Gzip::Compress(AsByteSpan(std::string(5000, 'x') + "tail"));
    EXPECT_THROW(Gzip::Decompress(ByteSpan(packed).first(packed.size() / 2)), GzipError);
    // No input at all is an error, unlike the compressed form of empty data, which decompresses to
    // nothing.
    EXPECT_THROW(Gzip::Decompress(ByteSpan{}), GzipError);
    EXPECT_THROW(Gzip::Decompress(AsByteSpan("not gzip at all")), GzipError);
    // The trailer is four CRC bytes and then four length bytes, so the sixth from the end is the
    // third CRC byte. Flipping all its bits leaves the compressed data readable but the checksum
    // wrong.
    packed[packed.size() - 6] ^= 0xFF;  // the CRC trailer
    EXPECT_THROW(Gzip::Decompress(packed), GzipError);
}

// A few kilobytes can unpack to 4 MiB, so Decompress takes a limit on its output. The limit is
// inclusive: exactly 4 MiB passes and one byte less throws.
TEST(Gzip, OutputIsBounded) {
    const Bytes bomb = Gzip::Compress(Bytes(4 << 20, 0));
    EXPECT_LT(bomb.size(), 16u << 10);
    EXPECT_EQ(Gzip::Decompress(bomb, 4 << 20).size(), 4u << 20);
    EXPECT_THROW(Gzip::Decompress(bomb, (4 << 20) - 1), GzipError);
    EXPECT_EQ(Gzip::Decompress(bomb).size(), 4u << 20);  // within the default bound
}

TEST(Gzip, InflaterTakesPiecesAndTellsAProperEnd) {
    const std::string text = std::string(100000, 'a') + "end";
    const Bytes packed = Gzip::Compress(AsByteSpan(text));
    Inflater inflater(Inflater::Format::Gzip);
    std::string out;
    // The trailer is eight bytes and a step at most seven, so the end cannot arrive in one piece.
    // Finished must stay false before the last piece, even though the text may be complete by
    // then.
    for (size_t at = 0; at < packed.size(); at += 7) {
        EXPECT_FALSE(inflater.Finished());
        inflater.Feed(ByteSpan(packed).subspan(at, std::min<size_t>(7, packed.size() - at)),
                      [&](ByteSpan piece) { out.append(piece.begin(), piece.end()); });
    }
    EXPECT_TRUE(inflater.Finished());
    EXPECT_EQ(out, text);
}

// A decoder is reused for reply after reply: after Reset it takes a new stream from its start,
// whatever became of the last one (damaged, or a bare deflate stream).
TEST(Gzip, InflaterResetTakesANewStream) {
    const std::string first = "first " + std::string(5000, 'x');
    const std::string second = "second " + std::string(3000, 'y');
    const Bytes gz1 = Gzip::Compress(AsByteSpan(first));
    const Bytes gz2 = Gzip::Compress(AsByteSpan(second));
    // Returns what this one call produced. If Feed throws, the inflater stays in its failed state
    // until Reset.
    auto decode = [](Inflater& inflater, ByteSpan data) {
        std::string out;
        inflater.Feed(data, [&](ByteSpan piece) { out.append(piece.begin(), piece.end()); });
        return out;
    };

    Inflater gzip(Inflater::Format::Gzip);
    // A copy, since the intact gz1 is decoded further down. Changing the first byte breaks the
    // gzip mark, so the stream fails at its header.
    Bytes damaged = gz1;
    damaged[0] ^= 0xff;
    EXPECT_THROW(decode(gzip, damaged), GzipError);
    gzip.Reset();
    EXPECT_FALSE(gzip.Started());
    EXPECT_EQ(decode(gzip, gz2), second);
    EXPECT_TRUE(gzip.Finished());
    // This Reset follows a proper end rather than an error, and must clear the finished state too.
    gzip.Reset();
    EXPECT_FALSE(gzip.Finished());
    EXPECT_EQ(decode(gzip, gz1), first);

    // A gzip member is a bare deflate stream between a 10-byte header and an 8-byte trailer.
    Inflater deflate(Inflater::Format::Deflate);
    // Starting at 10 and taking 18 bytes fewer drops both header and trailer. With no trailer to
    // wait for, the end is known from deflate's own final-block mark.
    EXPECT_EQ(decode(deflate, ByteSpan(gz1).subspan(10, gz1.size() - 18)), first);
    EXPECT_TRUE(deflate.Finished());
    deflate.Reset();
    EXPECT_EQ(decode(deflate, ByteSpan(gz2).subspan(10, gz2.size() - 18)), second);
    EXPECT_TRUE(deflate.Finished());
}

TEST(Guid, ParsesCommonFormsAndWritesLowerCaseHyphenated) {
    const std::string canonical = "0f8fad5b-d9cb-469f-a165-70867728950e";
    // Either case, braces, parentheses, no hyphens and outer white space all parse to the same
    // value.
    for (const char* form : {"0f8fad5b-d9cb-469f-a165-70867728950e", "0F8FAD5B-D9CB-469F-A165-70867728950E",
                             "{0f8fad5b-d9cb-469f-a165-70867728950e}", "(0f8fad5b-d9cb-469f-a165-70867728950e)",
                             "0f8fad5bd9cb469fa16570867728950e", " 0f8fad5b-d9cb-469f-a165-70867728950e\n"}) {
        const auto guid = Guid::Parse(form);
        ASSERT_TRUE(guid.has_value()) << form;
        EXPECT_EQ(guid->ToString(), canonical);
    }
    // In turn: empty, one digit short, an underscore for a hyphen, a digit that is not hex, and a
    // brace closed by a parenthesis.
    for (const char* bad : {"", "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5b_d9cb-469f-a165-70867728950e",
                            "zf8fad5b-d9cb-469f-a165-70867728950e", "{0f8fad5b-d9cb-469f-a165-70867728950e)"})
        EXPECT_FALSE(Guid::Parse(bad).has_value()) << bad;
    EXPECT_TRUE(Guid().IsEmpty());
    EXPECT_EQ(Guid().ToString(), "00000000-0000-0000-0000-000000000000");
}

TEST(Guid, NewGuidIsRandomVersion4) {
    const Guid a = Guid::NewGuid();
    const Guid b = Guid::NewGuid();
    // Two version 4 values differ in up to 122 random bits, so an equal pair is not a practical
    // concern.
    EXPECT_NE(a, b);
    // Eight digits, a hyphen, four digits and a hyphen come first, so index 14 is the version
    // digit.
    EXPECT_EQ(a.ToString()[14], '4');
    EXPECT_EQ(Guid::Parse(a.ToString()), a);
}
