/*
 * Compares the checksum, hash and Base64 functions with known answers, with zlib and OpenSSL, and
 * with steps written out by hand. Functions that accept data in pieces are also fed uneven splits,
 * which must give the same result as a single call. Inputs longer than a literal come from a
 * seeded generator, so a failure can be repeated exactly. The last part runs the Murmur functions
 * through one shared signature and reduces each to a single verification value.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <zlib.h>

#include "Runtime/Foundation/Utilities/Base64.h"
#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Runtime/Foundation/Utilities/HashFunctions.h"
#include "Runtime/Foundation/Utilities/MD5.h"
#include "Runtime/Foundation/Utilities/MurmurHash.h"
#include "Runtime/Foundation/Utilities/SHA1.h"
#include "Runtime/Foundation/Utilities/SpookyV2.h"

namespace
{
// A linear congruential generator: the same seed gives the same bytes on every run. The
// multiplication wraps at 32 bits, which is well defined for unsigned values.
std::vector<unsigned char> PseudoRandomBytes(size_t n, uint32_t seed)
{
    std::vector<unsigned char> bytes(n);
    for (size_t i = 0; i < n; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a generator repeat after short periods.
        bytes[i] = (unsigned char)(seed >> 24);
    }
    return bytes;
}

std::string Hex(const unsigned char* bytes, size_t n)
{
    std::string s;
    // Two digits and the terminator for one byte.
    char b[3];
    for (size_t i = 0; i < n; ++i)
    {
        snprintf(b, sizeof(b), "%02x", bytes[i]);
        s += b;
    }
    return s;
}

const unsigned char* U(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

// CRCDone closes the calculation, so it is applied once after the last CRCFeed and not between
// pieces.
uint32_t CRC(const void* data, size_t n) { return CRCDone(CRCFeed(CRCBegin(), data, n)); }
}

TEST(UtilHashCRC32, StandardCheckValueAndEmptyInput)
{
    EXPECT_EQ(0xCBF43926u, CRC("123456789", 9));
    EXPECT_EQ(0u, CRC("", 0));
    // Entry 128 has just the top bit of a byte set: seven steps shift it down to 1, and the eighth
    // leaves the reflected polynomial itself, so a wrong bit order would show here.
    EXPECT_EQ(0xEDB88320u, GetCRC32Table()[128]);
}

TEST(UtilHashCRC32, MatchesZlibForEveryLengthAndSplit)
{
    std::vector<unsigned char> data = PseudoRandomBytes(300, 7);
    // The step grows with n: lengths 0 to 8 are all tried, then 10, 12, 14, 16, 19 and so on,
    // which keeps the short tails covered without running every length.
    for (size_t n = 0; n <= data.size(); n += 1 + n / 8)
    {
        uint32_t expected = (uint32_t)crc32(0L, data.data(), (uInt)n);
        ASSERT_EQ(expected, CRC(data.data(), n)) << "length " << n;
        // Feeding in two pieces (including unaligned bulk starts) gives the same value.
        size_t cut = n / 3;
        // The running value passes from one call to the next unfinished. For lengths below 3 the
        // first piece is empty and must leave it unchanged.
        uint32_t c = CRCFeed(CRCBegin(), data.data(), cut);
        c = CRCFeed(c, data.data() + cut, n - cut);
        ASSERT_EQ(expected, CRCDone(c)) << "split " << cut << " of " << n;
    }
}

TEST(UtilHashFNV, FinishingMixIsApplied)
{
    // The finish of the FNV offset basis, computed by hand from the mixing steps.
    uint32_t h = 0x811C9DC5u;
    // The five steps have to run in this order, since each one works on the result of the one
    // before.
    h += h << 13; h ^= h >> 7; h += h << 3; h ^= h >> 17; h += h << 5;
    EXPECT_EQ(h, FNVHash(""));
    EXPECT_NE(0x811C9DC5u, FNVHash(""));

    uint32_t plain = 0x811C9DC5u;
    for (const char* p = "Horizontal"; *p; ++p)
        plain = (plain ^ (unsigned char)*p) * 16777619u;
    plain += plain << 13; plain ^= plain >> 7; plain += plain << 3; plain ^= plain >> 17; plain += plain << 5;
    EXPECT_EQ(plain, FNVHash("Horizontal"));
    // Bytes count as unsigned.
    EXPECT_NE(FNVHash("\xff"), FNVHash("\x7f"));
}

namespace
{
// One input with its expected result from each function. The length is taken with strlen, so a
// text must not contain a zero byte.
struct MurmurCase
{
    const char* text;
    uint32_t seed;
    uint32_t x86_32;
    const char* x86_128; // h1..h4, each as 8 digits
    const char* x64_128; // h1, h2, each as 16 digits
    uint32_t murmur2;
};

// Reference values computed with an independent implementation.
const MurmurCase kMurmurCases[] = {
    {"", 0, 0, "00000000000000000000000000000000", "00000000000000000000000000000000", 0},
    {"", 0x9747b28c, 0xebb6c228, "f7bed5a15b576a1c5b576a1c5b576a1c", "392b208a1daabbb393b0608fe302957a", 0x106e08d9},
    {"a", 0, 0x3c2569b2, "a794933c5556b01b5556b01b5556b01b", "85555565f6597889e6b53a48510e895a", 0x92685f5e},
    {"abc", 0x9747b28c, 0xc84a62dd, "d6359eaf48fc3ac348fc3ac348fc3ac3", "3743630dbfc3cedccde0a23420b504bf", 0x1c94221b},
    {"hello", 0, 0x248bfa47, "2b2444a0db91def79adb31b69adb31b6", "cbd8a7b341bd9b025b1e906a48ae1d19", 0xe56129cb},
    {"The quick brown fox jumps over the lazy dog", 0, 0x2e4ff723, "2f1583c3ecee2c675d7bf66ce5e91d2c",
     "e34bbc7bbc071b6c7a433ca9c49a9347", 0x212729d0},
    {"The quick brown fox jumps over the lazy dog", 0x9747b28c, 0x2fa826cd, "8ad4d55e4cb861718ea73a9ccdb6793e",
     "738a7f3bd2633121f94573727ec016e5", 0x1d84d036},
    {"0123456789abcdef0", 0x9747b28c, 0x4b74fcc9, "09840e10f43c41ef46b0f9850daf7308",
     "993262a7b6af8d70c738cec6e32ab89c", 0x6eac3c7e},
};

// Builds the value from single bytes, so neither alignment nor host byte order matters. The top
// byte is widened to unsigned first, because 0x80 or more shifted by 24 would not fit in an int.
uint32_t LE32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
}

TEST(UtilHashMurmur, Version3AndVersion2MatchReferenceValues)
{
    for (const MurmurCase& c : kMurmurCases)
    {
        SCOPED_TRACE(c.text);
        int n = (int)strlen(c.text);
        unsigned char out[16];
        MurmurHash3_x86_32(c.text, n, c.seed, out);
        EXPECT_EQ(c.x86_32, LE32(out));

        MurmurHash3_x86_128(c.text, n, c.seed, out);
        // Room for 32 digits and the terminator.
        char text[40];
        snprintf(text, sizeof(text), "%08x%08x%08x%08x", LE32(out), LE32(out + 4), LE32(out + 8), LE32(out + 12));
        EXPECT_STREQ(c.x86_128, text);

        MurmurHash3_x64_128(c.text, n, c.seed, out);
        // The low word is stored first, so the second word becomes the upper half of the 64-bit
        // value.
        unsigned long long h1 = LE32(out) | ((unsigned long long)LE32(out + 4) << 32);
        unsigned long long h2 = LE32(out + 8) | ((unsigned long long)LE32(out + 12) << 32);
        snprintf(text, sizeof(text), "%016llx%016llx", h1, h2);
        EXPECT_STREQ(c.x64_128, text);

        // The plain, the byte-order-neutral and the aligned form are three routes to one value and
        // share one expected number.
        EXPECT_EQ(c.murmur2, MurmurHash2(c.text, n, c.seed));
        EXPECT_EQ(c.murmur2, MurmurHashNeutral2(c.text, n, c.seed));
        EXPECT_EQ(c.murmur2, MurmurHashAligned2(c.text, n, c.seed));
    }
}

TEST(UtilHashMurmur, VariantsAreAlignmentIndependentAndSeedSensitive)
{
    std::vector<unsigned char> buffer = PseudoRandomBytes(80, 3);
    // One extra byte leaves room to place the same data one byte further on.
    std::vector<unsigned char> shifted(buffer.size() + 1);
    // The lengths cover empty input, tails shorter than a word, whole 4-byte and 8-byte blocks,
    // and blocks followed by a tail.
    for (int len : {0, 1, 3, 4, 7, 8, 13, 31, 64})
    {
        memcpy(shifted.data() + 1, buffer.data(), len);
        const unsigned char* a = buffer.data();
        const unsigned char* b = shifted.data() + 1; // odd address
        // Version 1 is compared with its separate aligned form, while the others are compared with
        // themselves at the shifted address.
        EXPECT_EQ(MurmurHash1(a, len, 5), MurmurHash1Aligned(b, len, 5));
        EXPECT_EQ(MurmurHash2A(a, len, 5), MurmurHash2A(b, len, 5));
        EXPECT_EQ(MurmurHash64A(a, len, 5), MurmurHash64A(b, len, 5));
        EXPECT_EQ(MurmurHash64B(a, len, 5), MurmurHash64B(b, len, 5));
        EXPECT_NE(MurmurHash1(a, len, 5), MurmurHash1(a, len, 6));
        EXPECT_NE(MurmurHash2A(a, len, 5), MurmurHash2A(a, len, 6));
        EXPECT_NE(MurmurHash64A(a, len, 5), MurmurHash64A(a, len, 6));
        // This seed has 64 bits: 5 in the low half and 5 in the high half must not give the same
        // hash.
        EXPECT_NE(MurmurHash64B(a, len, 5), MurmurHash64B(a, len, 5ULL << 32));
    }
    // 2A differs from plain version 2 (the length is mixed in last, not first).
    EXPECT_NE(MurmurHash2("hello", 5, 0), MurmurHash2A("hello", 5, 0));
}

TEST(UtilHashMurmur, Version1AndSixtyFourBitHandComputedValues)
{
    // Empty input: only the finishing steps run on seed ^ 0.
    uint32_t m = 0xc6a4a793u;
    uint32_t h = 0;
    // A start value of 0 stays 0 through every multiplication, shift and XOR, so this case expects
    // 0. The seed 0x1234 below is what really exercises the steps.
    h *= m; h ^= h >> 10; h *= m; h ^= h >> 17;
    EXPECT_EQ(h, MurmurHash1("", 0, 0));
    uint32_t hs = 0x1234u;
    hs *= m; hs ^= hs >> 10; hs *= m; hs ^= hs >> 17;
    EXPECT_EQ(hs, MurmurHash1("", 0, 0x1234u));
    EXPECT_EQ(0u, MurmurHash64A("", 0, 0));
}

TEST(UtilHashSpooky, ShortAndLongPathsAndIncrementalSplits)
{
    std::vector<unsigned char> data = PseudoRandomBytes(1000, 11);
    // 191 bytes take the short path, 192 the long one: both must be stable and differ.
    uint64_t a1 = 1, a2 = 2, b1 = 1, b2 = 2;
    // The last two arguments work both ways: they carry the seeds in and the hash out, so they
    // have to be set again before every call.
    SpookyHash::Hash128(data.data(), 191, &a1, &a2);
    SpookyHash::Hash128(data.data(), 192, &b1, &b2);
    // The 128-bit results count as different when either half differs.
    EXPECT_FALSE(a1 == b1 && a2 == b2);

    // The lengths sit on and next to multiples of 16, 32 and 96 and around the 192-byte switch;
    // 577 is six blocks of 96 plus one byte.
    for (size_t len : {0u, 1u, 15u, 16u, 31u, 32u, 95u, 96u, 191u, 192u, 193u, 288u, 577u, 1000u})
    {
        uint64_t h1 = 7, h2 = 9;
        SpookyHash::Hash128(data.data(), len, &h1, &h2);
        for (size_t cut : {size_t(0), len / 3, len / 2, len})
        {
            SpookyHash s;
            // The same seeds as in the single call above, otherwise the results could not agree.
            s.Init(7, 9);
            s.Update(data.data(), cut);
            // Odd-sized middle pieces exercise the buffered remainder.
            size_t mid = (len - cut) / 2;
            // For 1000 bytes and a cut of 333 the pieces are 333, 333 and 334 bytes. With a cut of
            // 0 or the full length some pieces are empty, which must change nothing.
            s.Update(data.data() + cut, mid);
            s.Update(data.data() + cut + mid, len - cut - mid);
            uint64_t i1 = 0, i2 = 0;
            s.Final(&i1, &i2);
            ASSERT_EQ(h1, i1) << len << "/" << cut;
            ASSERT_EQ(h2, i2) << len << "/" << cut;
        }
        // Every byte matters, and so do the seeds.
        if (len > 0)
        {
            std::vector<unsigned char> changed(data.begin(), data.begin() + len);
            // Flips one bit in the last byte, the one that a mistake in handling the tail would be
            // most likely to miss.
            changed[len - 1] ^= 1;
            uint64_t c1 = 7, c2 = 9;
            SpookyHash::Hash128(changed.data(), len, &c1, &c2);
            EXPECT_FALSE(c1 == h1 && c2 == h2) << len;
        }
        // Changes the first seed from 7 to 8 and keeps the second.
        uint64_t s1 = 8, s2 = 9;
        SpookyHash::Hash128(data.data(), len, &s1, &s2);
        EXPECT_FALSE(s1 == h1 && s2 == h2) << len;
    }
}

TEST(UtilHashMD5, StandardVectorsAndOpenSSLAgreement)
{
    struct Case { const char* text; const char* digest; };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    unsigned char digest[16];
    for (const Case& c : cases)
    {
        md5(U(c.text), (int)strlen(c.text), digest);
        EXPECT_EQ(c.digest, Hex(digest, 16)) << c.text;
    }

    std::vector<unsigned char> data = PseudoRandomBytes(1000, 5);
    // Padding needs one byte plus an 8-byte length, so 55 bytes just fill a 64-byte block (55 + 1
    // + 8) and 56 need a second one; 119 is the same limit one block later.
    for (size_t n : {55u, 56u, 63u, 64u, 65u, 119u, 1000u})
    {
        unsigned char ref[16];
        // OpenSSL supplies the reference digest, and a return value of 1 means it succeeded.
        ASSERT_EQ(1, EVP_Digest(data.data(), n, ref, nullptr, EVP_md5(), nullptr));
        // Incremental in uneven pieces; a non-positive length changes nothing.
        md5_context ctx;
        // The context must be started before the first update, and the digest is ready after
        // md5_finish. For 55 bytes the two real pieces are 18 and 37 bytes long.
        md5_starts(&ctx);
        md5_update(&ctx, data.data(), int(n / 3));
        md5_update(&ctx, data.data(), 0);
        md5_update(&ctx, data.data(), -5);
        md5_update(&ctx, data.data() + n / 3, int(n - n / 3));
        md5_finish(&ctx, digest);
        EXPECT_EQ(Hex(ref, 16), Hex(digest, 16)) << n;
    }
}

TEST(UtilHashMD5, TruncationsIgnoreTheSeed)
{
    unsigned char digest[16];
    md5(U("abc"), 3, digest);
    // The digest of "abc" begins 90 01 50 98, so the little-endian value is 0x98500190. Both seeds
    // below must return it.
    uint32_t first = digest[0] | (digest[1] << 8) | (digest[2] << 16) | (uint32_t(digest[3]) << 24);
    EXPECT_EQ(first, md5hash("abc", 3, 0));
    EXPECT_EQ(first, md5hash("abc", 3, 12345));
    unsigned char out[4];
    md5_32("abc", 3, 999, out);
    EXPECT_EQ(0, memcmp(out, digest, 4));
}

TEST(UtilHashSHA1, StandardVectorsOpenSSLAndTextForm)
{
    EXPECT_EQ("da39a3ee5e6b4b0d3255bfef95601890afd80709", GenerateHash(U(""), 0));
    EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", GenerateHash(U("abc"), 3));
    // These 56 characters leave no room for the padding in the first block, so a second one is
    // processed.
    const char* two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ("84983e441c3bd26ebaae4aa1f95129e5e54670f1", GenerateHash(U(two), strlen(two)));
    // A million bytes run through many blocks and need a bit count well beyond 16 bits.
    std::string million(1000000, 'a');
    EXPECT_EQ("34aa973cd4c4daa4f61eeb2bdbad27316534016f", GenerateHash(U(million.c_str()), million.size()));

    std::vector<unsigned char> data = PseudoRandomBytes(700, 9);
    for (size_t n : {55u, 56u, 64u, 65u, 127u, 700u})
    {
        unsigned char ref[20], digest[20];
        // This is OpenSSL's one-call function. The calls below take SHA1_CTX, whereas OpenSSL's
        // own step-by-step functions take SHA_CTX, so the context type selects the implementation
        // under test.
        SHA1(data.data(), n, ref);
        SHA1_CTX ctx;
        SHA1_Init(&ctx);
        // A first piece of one byte leaves the block buffer partly filled, so the rest has to be
        // split across block limits.
        SHA1_Update(&ctx, data.data(), 1);
        SHA1_Update(&ctx, data.data() + 1, n - 1);
        SHA1_Final(&ctx, digest);
        EXPECT_EQ(Hex(ref, 20), Hex(digest, 20)) << n;
        // The final step wipes the context.
        SHA1_CTX zero;
        // memset also clears any padding bytes, which an initializer need not do and which memcmp
        // would compare.
        memset(&zero, 0, sizeof(zero));
        EXPECT_EQ(0, memcmp(&zero, &ctx, sizeof(ctx)));

        unsigned char out[4];
        // The result is the first four digest bytes in order, whatever seed is passed.
        sha1_32a(data.data(), int(n), 77, out);
        EXPECT_EQ(0, memcmp(out, ref, 4));
    }
}

TEST(UtilHashBase64, EncodingPaddingAndDecodingStops)
{
    struct Case { const char* plain; const char* encoded; };
    // Three bytes become four characters. The single byte f is 0x66: its bits split into 011001
    // and 10 filled up with zeros, which are 25 and 32, so Z and g, and two equal signs fill the
    // group.
    const Case cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
                          {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.encoded, base64_encode(U(c.plain), strlen(c.plain))) << c.plain;
        EXPECT_EQ(c.plain, base64_decode(c.encoded)) << c.encoded;
    }
    // The bits fall into the groups 62, 63, 60 and 0, which reach both non-alphanumeric characters
    // as well as the last byte's zero.
    const unsigned char high[] = {0xFB, 0xFF, 0x00};
    EXPECT_EQ("+/8A", base64_encode(high, 3));
    // The length is given because the data ends in a zero byte, at which a plain literal would
    // stop.
    EXPECT_EQ(std::string("\xFB\xFF\x00", 3), base64_decode("+/8A"));

    // A space (or line break) ends the input; two characters give one byte, one gives none.
    EXPECT_EQ("f", base64_decode("Zg Zm9v"));
    EXPECT_EQ("foo", base64_decode("Zm9v\nZm9v"));
    // The trailing Z carries just 6 bits, too few for a byte, so it adds nothing.
    EXPECT_EQ("foo", base64_decode("Zm9vZ"));
    EXPECT_EQ("", base64_decode("="));
}

namespace
{
// The published verification value of a hash: keys {}, {0}, {0,1} ... {0..254}, key i hashed with
// seed 256 - i, the 256 results (little-endian) hashed again with seed 0; the first four bytes of
// that, little-endian.
typedef void (*VerifiedHash)(const void* key, int length, uint32_t seed, uint8_t* out);

// Reduces a hash to one number that depends on all lengths from 0 to 255 and on the seeds 256 down
// to 1. hashBytes must be the exact output size of the function, because it spaces the results in
// the table, and at least 4, because four bytes are read at the end.
uint32_t VerificationValue(VerifiedHash hash, int hashBytes)
{
    uint8_t key[256] = {};
    std::vector<uint8_t> hashes((size_t)hashBytes * 256);
    for (int i = 0; i < 256; ++i)
    {
        // Stored before the call but outside the i bytes hashed in this round, so it first counts
        // in the next one: round 0 hashes nothing and round 2 hashes 0, 1.
        key[i] = (uint8_t)i;
        hash(key, i, 256 - i, &hashes[(size_t)i * hashBytes]);
    }
    std::vector<uint8_t> final((size_t)hashBytes);
    hash(hashes.data(), hashBytes * 256, 0, final.data());
    return (uint32_t)final[0] | ((uint32_t)final[1] << 8) | ((uint32_t)final[2] << 16) | ((uint32_t)final[3] << 24);
}

// Writes the lowest byte first whatever the byte order of the host. The count must not exceed 8,
// as a shift by 64 bits is undefined.
void StoreLittleEndian(uint64_t value, int bytes, uint8_t* out)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = (uint8_t)(value >> (8 * i));
}

// These adapters give every function the VerifiedHash signature. Functions that return their hash
// go through StoreLittleEndian with 4 or 8 bytes, and the version 3 functions write to the output
// themselves.
void VerifyMurmur1(const void* k, int n, uint32_t s, uint8_t* o) { StoreLittleEndian(MurmurHash1(k, n, s), 4, o); }
void VerifyMurmur2(const void* k, int n, uint32_t s, uint8_t* o) { StoreLittleEndian(MurmurHash2(k, n, s), 4, o); }
void VerifyMurmur2A(const void* k, int n, uint32_t s, uint8_t* o) { StoreLittleEndian(MurmurHash2A(k, n, s), 4, o); }
void VerifyMurmur64A(const void* k, int n, uint32_t s, uint8_t* o) { StoreLittleEndian(MurmurHash64A(k, n, s), 8, o); }
void VerifyMurmur64B(const void* k, int n, uint32_t s, uint8_t* o) { StoreLittleEndian(MurmurHash64B(k, n, s), 8, o); }
void VerifyMurmur3x86_32(const void* k, int n, uint32_t s, uint8_t* o) { MurmurHash3_x86_32(k, n, s, o); }
void VerifyMurmur3x86_128(const void* k, int n, uint32_t s, uint8_t* o) { MurmurHash3_x86_128(k, n, s, o); }
void VerifyMurmur3x64_128(const void* k, int n, uint32_t s, uint8_t* o) { MurmurHash3_x64_128(k, n, s, o); }
} // namespace

// The Murmur family is checked by its published verification values.
TEST(UtilHashKnownAnswers, VerificationValuesMatchThePublishedOnes)
{
    struct Case
    {
        const char* name;
        VerifiedHash hash;
        // Has to equal the number of bytes the adapter writes; a smaller value would let the last
        // result run past the end of the table.
        int bytes;
        uint32_t expected;
    };
    const Case cases[] = {
        {"MurmurHash1", &VerifyMurmur1, 4, 0x9EA7D056u},
        {"MurmurHash2", &VerifyMurmur2, 4, 0x27864C1Eu},
        {"MurmurHash2A", &VerifyMurmur2A, 4, 0x7FBD4396u},
        {"MurmurHash64A", &VerifyMurmur64A, 8, 0x1F0D3804u},
        {"MurmurHash64B", &VerifyMurmur64B, 8, 0xDD537C05u},
        {"MurmurHash3_x86_32", &VerifyMurmur3x86_32, 4, 0xB0F57EE3u},
        {"MurmurHash3_x86_128", &VerifyMurmur3x86_128, 16, 0xB3ECE62Au},
        {"MurmurHash3_x64_128", &VerifyMurmur3x64_128, 16, 0x6384BA69u},
    };
    // The name is added to the message because a bare number would not tell which function failed.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, VerificationValue(c.hash, c.bytes)) << c.name;
}
