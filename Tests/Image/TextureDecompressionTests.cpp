// Software decoders of block-compressed textures: DXT palettes and alpha, whole-block writes, ETC
// modes, punch-through alpha, EAC alpha and the clipping of partial blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const uint8_t bytes[4] = {r, g, b, a};
    uint32_t v;
    memcpy(&v, bytes, 4);
    return v;
}

std::vector<uint8_t> BigEndian(uint64_t w)
{
    std::vector<uint8_t> out;
    for (int i = 7; i >= 0; --i)
        out.push_back((uint8_t)(w >> (8 * i)));
    return out;
}

std::vector<uint32_t> Words(const std::vector<uint8_t>& bytes)
{
    std::vector<uint32_t> words((bytes.size() + 3) / 4, 0);
    memcpy(words.data(), bytes.data(), bytes.size());
    return words;
}
} // namespace

TEST(TextureDecompression, DXTPalettesAndAlpha)
{
    // c0 == c1 (green): index 2 is the colour itself, index 3 transparent black.
    const std::vector<uint8_t> equal = {0xE0, 0x07, 0xE0, 0x07, 0xE4, 0xE4, 0xE4, 0xE4};
    std::vector<uint32_t> out(16, 0x12345678);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatDXT1RGB, 4, 4, Words(equal).data(), 4, 4, out.data()));
    EXPECT_EQ(Rgba(0, 255, 0, 255), out[0]);
    EXPECT_EQ(Rgba(0, 255, 0, 255), out[2]);
    EXPECT_EQ(Rgba(0, 0, 0, 0), out[3]);

    // DXT5 alpha: a0 <= a1 keeps 0 and 255 for indices 6 and 7; a0 > a1 interpolates in sevenths.
    struct Case
    {
        uint8_t a0, a1;
        int index;
        uint8_t alpha;
    };
    for (const Case& c : {Case{0, 255, 6, 0}, Case{0, 255, 7, 255}, Case{255, 0, 2, 219}, Case{0, 255, 2, 51}, Case{10, 20, 1, 20}})
    {
        std::vector<uint8_t> block = {c.a0, c.a1};
        uint64_t indices = 0;
        for (int p = 0; p < 16; ++p)
            indices |= (uint64_t)c.index << (3 * p);
        for (int b = 0; b < 6; ++b)
            block.push_back((uint8_t)(indices >> (8 * b)));
        block.insert(block.end(), {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0});
        ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatDXT5RGBA, 4, 4, Words(block).data(), 4, 4, out.data()));
        for (int p = 0; p < 16; ++p)
            ASSERT_EQ(Rgba(255, 0, 0, c.alpha), out[p]) << "a0 " << (int)c.a0 << " a1 " << (int)c.a1 << " index " << c.index;
    }
    // DXT3: four bits of alpha per pixel, times 17.
    std::vector<uint8_t> dxt3 = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatDXT3RGBA, 4, 4, Words(dxt3).data(), 4, 4, out.data()));
    for (int p = 0; p < 16; ++p)
        EXPECT_EQ(Rgba(255, 0, 0, (uint8_t)(p * 17)), out[p]) << p;
}

TEST(TextureDecompression, DXTWritesWholeBlocksAndOthersAreRefused)
{
    // A 5 x 5 image is 2 x 2 blocks: 8 x 8 pixels at a stride of 8, nothing past them.
    std::vector<uint8_t> blocks;
    for (int b = 0; b < 4; ++b)
        blocks.insert(blocks.end(), {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0});
    std::vector<uint32_t> out(8 * 8 + 4, 0xCDCDCDCD);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatDXT1RGB, 5, 5, Words(blocks).data(), 8, 8, out.data()));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(Rgba(255, 0, 0, 255), out[i]) << i;
    for (int i = 64; i < 68; ++i)
        EXPECT_EQ(0xCDCDCDCDu, out[i]);
    // Families without a decoder write nothing.
    std::vector<uint32_t> untouched(16, 7);
    const std::vector<uint32_t> zeros(4, 0);
    for (TextureFormat f : {kTexFormatATC8RGBA, kTexFormatEAC11R, kTexFormatASTC4x4RGB, kTexFormatRGBA32Bit})
    {
        EXPECT_FALSE(CanDecompressTextureFormat(f));
        EXPECT_FALSE(DecompressNativeTextureFormat(f, 4, 4, zeros.data(), 4, 4, untouched.data())) << f;
    }
    EXPECT_EQ(std::vector<uint32_t>(16, 7), untouched);
}

TEST(TextureDecompression, ETCModesPunchThroughAndEACAlpha)
{
    std::vector<uint32_t> out(16, 0);
    // Individual mode, all indices 0, flipped: the top half (y < 2) takes base 0 + 2, the rest base 1 + 5.
    const uint64_t flipped = (15ull << 60) | (0ull << 56) | (0ull << 52) | (15ull << 48) | (8ull << 44) | (4ull << 40) | (1ull << 34) |
                             (1ull << 32);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2RGB, 4, 4, Words(BigEndian(flipped)).data(), 4, 4, out.data()));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(y < 2 ? Rgba(255, 2, 138, 255) : Rgba(5, 255, 73, 255), out[y * 4 + x]) << x << "," << y;

    // Differential mode: 5-bit bases with a delta; index 3 (both index bits) takes the last modifier.
    const uint64_t differential = (16ull << 59) | (1ull << 56) | (8ull << 51) | (7ull << 48) | (4ull << 43) | (0ull << 40) | (1ull << 33) |
                                  0xFFFFFFFFull;
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC4RGB, 4, 4, Words(BigEndian(differential)).data(), 4, 4, out.data()));
    // Base 0: (16, 8, 4) -> (132, 66, 33); base 1: (17, 7, 4) -> (140, 57, 33); codeword 0, modifier -8.
    EXPECT_EQ(Rgba(124, 58, 25, 255), out[0]);
    EXPECT_EQ(Rgba(132, 49, 25, 255), out[3]);

    // T mode (the red sum overflows): index 1 everywhere is the second colour plus the distance 3.
    const uint64_t t = (7ull << 61) | (3ull << 59) | (0ull << 58) | (1ull << 56) | (2ull << 52) | (3ull << 48) | (4ull << 44) |
                       (5ull << 40) | (6ull << 36) | (1ull << 33) | 0xFFFFull;
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2RGB, 4, 4, Words(BigEndian(t)).data(), 4, 4, out.data()));
    EXPECT_EQ(Rgba(68 + 3, 85 + 3, 102 + 3, 255), out[5]);

    // Planar mode (the blue sum overflows) with equal origin, horizontal and vertical colours: one colour.
    // Origin, horizontal and vertical colours (20, 40, 57) in 6, 7 and 6 bits; the blue field reads 3
    // with a delta of -4 (bits 42-40), which overflows and selects planar mode.
    uint64_t planar = (1ull << 33);
    planar |= (20ull << 57);                              // red origin
    planar |= (0ull << 56) | (40ull << 49);               // green origin: bit 56, then bits 54-49
    planar |= (1ull << 48) | (3ull << 43) | (1ull << 39); // blue origin 0b111001: bit 48, bits 44-43, bits 41-39
    planar |= (1ull << 42);                               // the rest of the blue delta
    planar |= (10ull << 34) | (0ull << 32);               // red horizontal: bits 38-34, then bit 32
    planar |= (40ull << 25) | (57ull << 19);              // green and blue horizontal
    planar |= (20ull << 13) | (40ull << 6) | 57ull;       // vertical
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2RGB, 4, 4, Words(BigEndian(planar)).data(), 4, 4, out.data()));
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(Rgba(81, 80, 231, 255), out[i]) << i;

    // Punch-through with the opaque bit clear and index 2 everywhere: all transparent black.
    const uint64_t punch = (16ull << 59) | (8ull << 51) | (4ull << 43) | 0xFFFF0000ull;
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2RGBAlpha1, 4, 4, Words(BigEndian(punch)).data(), 4, 4, out.data()));
    EXPECT_EQ(std::vector<uint32_t>(16, 0), out);

    // EAC alpha: multiplier 0 gives the base; otherwise base + modifier x multiplier, clamped.
    struct Alpha
    {
        uint64_t base, multiplier, table, index;
        uint8_t expected;
    };
    for (const Alpha& a : {Alpha{77, 0, 5, 3, 77}, Alpha{100, 2, 0, 7, 128}, Alpha{100, 2, 0, 3, 70}, Alpha{250, 15, 0, 7, 255},
                           Alpha{5, 15, 0, 3, 0}})
    {
        uint64_t alphaWord = (a.base << 56) | (a.multiplier << 52) | (a.table << 48);
        for (int i = 0; i < 16; ++i)
            alphaWord |= a.index << (45 - 3 * i);
        std::vector<uint8_t> block = BigEndian(alphaWord);
        const std::vector<uint8_t> colour = BigEndian(flipped);
        block.insert(block.end(), colour.begin(), colour.end());
        ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2RGBA, 4, 4, Words(block).data(), 4, 4, out.data()));
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(a.expected, reinterpret_cast<const uint8_t*>(&out[i])[3]) << "base " << a.base << " index " << a.index;
    }
}

TEST(TextureDecompression, ETCClipsPartialBlocksAtTheDestination)
{
    // 6 x 6: 2 x 2 blocks, the right and bottom ones writing 2 columns and rows into a 6 x 6 destination.
    std::vector<uint8_t> blocks;
    for (int b = 0; b < 4; ++b)
    {
        const std::vector<uint8_t> one = BigEndian((15ull << 60) | (15ull << 56));
        blocks.insert(blocks.end(), one.begin(), one.end());
    }
    std::vector<uint32_t> out(36 + 8, 0xCDCDCDCD);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2RGB, 6, 6, Words(blocks).data(), 6, 6, out.data()));
    for (int i = 0; i < 36; ++i)
        ASSERT_EQ(Rgba(255, 2, 2, 255), out[i]) << i;
    for (int i = 36; i < 44; ++i)
        ASSERT_EQ(0xCDCDCDCDu, out[i]) << "written past the destination at " << i;
}

namespace
{
// One PVRTC block: modulation word, then colour A in the low and colour B in the high half (bit 0: mode).
void PutPVRTCBlock(std::vector<uint8_t>& out, size_t index, uint32_t modulation, uint16_t colorA, uint16_t colorB, bool mode)
{
    const uint32_t color = ((uint32_t)colorB << 16) | (colorA & 0xFFFEu) | (mode ? 1u : 0u);
    for (int i = 0; i < 4; ++i)
    {
        out[index * 8 + i] = (uint8_t)(modulation >> (8 * i));
        out[index * 8 + 4 + i] = (uint8_t)(color >> (8 * i));
    }
}

// Opaque PVRTC colours: bit 15, then 5-bit red, green, blue.
uint16_t OpaquePVRTC(int r, int g, int b) { return (uint16_t)(0x8000 | (r << 10) | (g << 5) | b); }
} // namespace

TEST(TextureDecompression, PVRTCColoursModulationAndBlockOrder)
{
    struct Case
    {
        const char* what;
        TextureFormat format;
        int width, height, blocks;
        uint32_t modulation;
        bool mode;
        uint32_t expected;
    };
    const uint16_t red = OpaquePVRTC(31, 0, 0), white = OpaquePVRTC(31, 31, 31);
    const Case cases[] = {
        {"4-bit, weight 0: colour A", kTexFormatPVRTC4RGB, 8, 8, 4, 0x00000000u, false, Rgba(255, 0, 0, 255)},
        {"4-bit, weight 8: colour B", kTexFormatPVRTC4RGB, 8, 8, 4, 0xFFFFFFFFu, false, Rgba(255, 255, 255, 255)},
        {"4-bit punch-through: value 2 in a mode block", kTexFormatPVRTC4RGBA, 8, 8, 4, 0xAAAAAAAAu, true, Rgba(255, 127, 127, 0)},
        {"2-bit, all set: colour B", kTexFormatPVRTC2RGB, 16, 8, 4, 0xFFFFFFFFu, false, Rgba(255, 255, 255, 255)},
        {"2-bit, an 8 x 8 image is a 2 x 2 grid", kTexFormatPVRTC2RGB, 8, 8, 4, 0x00000000u, false, Rgba(255, 0, 0, 255)},
        {"2-bit mode block: stored 3s and their averages", kTexFormatPVRTC2RGBA, 16, 8, 4, 0xFFFFFFFFu, true, Rgba(255, 255, 255, 255)},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> data((size_t)c.blocks * 8, 0);
        for (int b = 0; b < c.blocks; ++b)
            PutPVRTCBlock(data, (size_t)b, c.modulation, red, white, c.mode);
        std::vector<uint32_t> out((size_t)c.width * c.height, 0x12345678);
        ASSERT_TRUE(DecompressNativeTextureFormat(c.format, c.width, c.height, Words(data).data(), c.width, c.height, out.data()))
            << c.what;
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(c.expected, out[i]) << c.what << " at pixel " << i;
    }

    // 16 x 8 at 4 bits: 4 x 2 blocks stored in twiddled order (y bit 0, x bit 0, then the high x bit).
    // The pixel at a block's centre takes that block's colour alone.
    std::vector<uint8_t> data(8 * 8, 0);
    for (uint32_t by = 0; by < 2; ++by)
        for (uint32_t bx = 0; bx < 4; ++bx)
        {
            const size_t twiddled = (by & 1) | ((bx & 1) << 1) | ((bx >> 1) << 2);
            PutPVRTCBlock(data, twiddled, 0, OpaquePVRTC((int)(bx * 8 + by * 4), 0, 0), 0, false);
        }
    std::vector<uint32_t> out(16 * 8, 0);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC4RGB, 16, 8, Words(data).data(), 16, 8, out.data()));
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 4; ++bx)
        {
            const int r5 = bx * 8 + by * 4, r8 = ((r5 * 16) >> 1) + (((r5 * 16) >> 1) >> 5);
            EXPECT_EQ(Rgba((uint8_t)r8, 0, 0, 255), out[(size_t)(by * 4 + 2) * 16 + bx * 4 + 2]) << "block " << bx << "," << by;
        }
}

TEST(TextureDecompression, DecodingIsNeededOnlyForCompressedFormatsTheDeviceCannotSample)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool savedETC = caps.supportsTextureFormat[kTexFormatETC4RGB], savedDXT = caps.supportsTextureFormat[kTexFormatDXT5RGBA];
    caps.supportsTextureFormat[kTexFormatETC4RGB] = false;
    caps.supportsTextureFormat[kTexFormatDXT5RGBA] = true;
    EXPECT_TRUE(NeedToDecompressTextureFormat(kTexFormatETC4RGB));
    EXPECT_FALSE(NeedToDecompressTextureFormat(kTexFormatDXT5RGBA));
    for (TextureFormat plain : {4, 60, 61, 0, 23, 1000})
        EXPECT_FALSE(NeedToDecompressTextureFormat(plain)) << plain;
    caps.supportsTextureFormat[kTexFormatETC4RGB] = savedETC;
    caps.supportsTextureFormat[kTexFormatDXT5RGBA] = savedDXT;

    uint8_t alpha[8];
    DecodeAlpha3BitLinear(255, 0, alpha);
    EXPECT_EQ(219, alpha[2]);
    DecodeAlpha3BitLinear(0, 255, alpha);
    EXPECT_EQ(0, alpha[6]);
    EXPECT_EQ(255, alpha[7]);
    EXPECT_EQ(51, alpha[2]);

    // Families without a software decoder: false, nothing written.
    std::vector<uint32_t> blocks(64, 0x5A5A5A5A), out(64, 0x12345678);
    for (TextureFormat f : {36, 41, 48, 28})
    {
        EXPECT_FALSE(DecompressNativeTextureFormatWithMipLevel(f, 8, 8, 2, blocks.data(), 8, 8, out.data())) << f;
        EXPECT_EQ(std::vector<uint32_t>(64, 0x12345678), out) << f;
    }
}

TEST(TextureDecompression, PVRTCSidesThatAreNotPowersOfTwoAreRefused)
{
    // The block addressing wraps with masks; a 12-wide image would index blocks past its data.
    std::vector<uint32_t> blocks(GetDecompressionInputSize(kTexFormatPVRTC4RGB, 12, 8) / 4, 0);
    std::vector<uint32_t> out(16 * 8, 0x12345678);
    for (TextureFormat f : {32, 31})
    {
        EXPECT_FALSE(DecompressNativeTextureFormat(f, 12, 8, blocks.data(), 16, 8, out.data())) << f;
        EXPECT_FALSE(DecompressNativeTextureFormat(f, 16, 6, blocks.data(), 16, 8, out.data())) << f;
        EXPECT_EQ(std::vector<uint32_t>(16 * 8, 0x12345678), out);
    }
    std::vector<uint32_t> pot(GetDecompressionInputSize(kTexFormatPVRTC4RGB, 16, 8) / 4, 0);
    EXPECT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC4RGB, 16, 8, pot.data(), 16, 8, out.data()));
}
