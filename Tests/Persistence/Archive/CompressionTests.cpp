/*
 * Checks the compressors and decompressors against data packed by the test writer or by the class
 * under test. Size arguments work both ways: they go in as the available input or room and come
 * back as the amount used or produced, which is why the tests set them again before each call.
 * LZMA is decoded both in one call and piece by piece, and the two must give the same bytes.
 * Damaged input only has to stop short of producing the right result.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Persistence/Archive/ArchiveTestWriter.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Persistence/Compression/Compression.h"

using namespace archivetest;

namespace
{
// One row for each type value, with what the two factory functions must return for it.
struct FactoryCase
{
    int type;
    bool hasCompressor;
    int decompressorType; // -1: none
};

// LZ4HC output has the same format as LZ4, so it maps to the LZ4 decompressor, though no
// compressor is offered for it. The rows with 4 and 63 expect null from both functions.
const FactoryCase kFactoryCases[] = {
    {kCompressionNone, false, -1}, {kCompressionLzma, false, kCompressionLzma}, {kCompressionLz4, true, kCompressionLz4},
    {kCompressionLz4HC, false, kCompressionLz4}, {4, false, -1},  {63, false, -1},
};
} // namespace

TEST(CompressionFactory, PicksImplementationByType)
{
    for (const FactoryCase& c : kFactoryCases)
    {
        SCOPED_TRACE(c.type);
        ICompressor* compressor = CreateCompressor((CompressionType)c.type, kMemFile);
        EXPECT_EQ(c.hasCompressor, compressor != nullptr);
        if (compressor)
        {
            EXPECT_EQ(kCompressionLz4, compressor->GetType());
        }
        OSTRA_DELETE(compressor, kMemFile);
        IDecompressor* decompressor = CreateDecompressor((CompressionType)c.type, kMemFile);
        EXPECT_EQ(c.decompressorType, decompressor ? (int)decompressor->GetType() : -1);
        OSTRA_DELETE(decompressor, kMemFile);
    }
}

TEST(CompressionLz4, RoundTripsAndNeverWritesPastTheRoom)
{
    Lz4Compressor compressor;
    Lz4Decompressor decompressor;
    Bytes data = MakeData(100000, 7, true);
    Bytes packed(compressor.CalculateCompressedBufferSize((uint32_t)data.size()));
    uint32_t packedSize = (uint32_t)packed.size();
    // packedSize enters as the buffer's room and leaves as the compressed length.
    ASSERT_TRUE(compressor.CompressMemory(data.data(), (uint32_t)data.size(), packed.data(), packedSize, 5));
    ASSERT_LT(packedSize, data.size());

    Bytes unpacked(data.size());
    uint32_t inSize = packedSize, outSize = (uint32_t)unpacked.size();
    ASSERT_TRUE(decompressor.DecompressMemory(packed.data(), inSize, unpacked.data(), outSize));
    EXPECT_EQ(data.size(), outSize);
    // The whole input must be reported as consumed.
    EXPECT_EQ(packedSize, inSize);
    EXPECT_EQ(data, unpacked);

    // A room one byte short of the result fails; the guard bytes after it stay untouched.
    Bytes tight(packedSize - 1 + 16, 0xEE);
    uint32_t room = packedSize - 1;
    EXPECT_FALSE(compressor.CompressMemory(data.data(), (uint32_t)data.size(), tight.data(), room, 5));
    for (size_t i = packedSize - 1; i < tight.size(); ++i)
        ASSERT_EQ(0xEE, tight[i]);

    // Decoding into too small a room, or corrupt input, fails.
    Bytes small(1000);
    inSize = packedSize;
    outSize = (uint32_t)small.size();
    EXPECT_FALSE(decompressor.DecompressMemory(packed.data(), inSize, small.data(), outSize));
    Bytes garbage = MakeData(300, 9, false);
    inSize = (uint32_t)garbage.size();
    outSize = (uint32_t)unpacked.size();
    EXPECT_FALSE(decompressor.DecompressMemory(garbage.data(), inSize, unpacked.data(), outSize));

    // LZ4 takes sizes as int; the largest int value itself is already refused.
    EXPECT_TRUE(Lz4Decompressor::ValidateBufferSize(2147483646u));
    EXPECT_FALSE(Lz4Decompressor::ValidateBufferSize(2147483647u));
    void* state = nullptr;
    // LZ4 is offered only in one call, so both stream initialisers must report failure.
    EXPECT_FALSE(compressor.CompressStreamInit(&state, 5));
    EXPECT_FALSE(decompressor.DecompressStreamInit(&state));
}

TEST(CompressionLzma, OneCallAndStreamedDecodingAgree)
{
    LzmaDecompressor decompressor;
    Bytes data = MakeData(300000, 11, true);
    Bytes packed = LzmaCompress(data.data(), data.size());

    Bytes whole(data.size());
    uint32_t inSize = (uint32_t)packed.size(), outSize = (uint32_t)whole.size();
    ASSERT_TRUE(decompressor.DecompressMemory(packed.data(), inSize, whole.data(), outSize));
    EXPECT_EQ(data.size(), outSize);
    EXPECT_EQ(data, whole);

    // A prefix of the output may be asked for alone.
    Bytes prefix(1000);
    inSize = (uint32_t)packed.size();
    outSize = (uint32_t)prefix.size();
    ASSERT_TRUE(decompressor.DecompressMemory(packed.data(), inSize, prefix.data(), outSize));
    EXPECT_EQ(0, memcmp(prefix.data(), data.data(), prefix.size()));

    const uint32_t kPieces[] = {1, 7, 4096, 65536};
    for (uint32_t piece : kPieces)
    {
        SCOPED_TRACE(piece);
        void* state = nullptr;
        ASSERT_TRUE(decompressor.DecompressStreamInit(&state));
        // Four bytes cannot hold the five property bytes, so the call must fail. The loop below
        // then starts again from the first byte with the same state, so the failure must leave
        // that state usable.
        uint32_t four = 4;
        Bytes out(data.size());
        uint32_t room = (uint32_t)out.size();
        EXPECT_FALSE(decompressor.DecompressStream(state, packed.data(), four, out.data(), room, false));

        size_t consumed = 0, produced = 0;
        bool first = true;
        // Stops when either side is done. Input may run out first, because the decoder can hold
        // back output that did not fit.
        while (produced < out.size() && consumed < packed.size())
        {
            // The first call carries the five property bytes and one piece: with a piece of 1 it
            // offers 6 bytes, then 1 at a time.
            size_t step = first ? 5 + piece : piece;
            first = false;
            uint32_t in = (uint32_t)std::min(step, packed.size() - consumed);
            // The cap of 3000 bytes makes the decoder pause on full output: 300000 bytes need at
            // least 100 calls.
            uint32_t outRoom = (uint32_t)std::min<size_t>(out.size() - produced, 3000);
            // Worked out before the call, because the call changes in to the amount it consumed.
            bool final = consumed + in == packed.size();
            ASSERT_TRUE(decompressor.DecompressStream(state, packed.data() + consumed, in, out.data() + produced,
                                                      outRoom, final));
            consumed += in;
            produced += outRoom;
        }
        // Output still held by the decoder comes out without further input.
        for (int i = 0; i < 1000 && produced < out.size(); ++i)
        {
            uint32_t in = 0, outRoom = (uint32_t)(out.size() - produced);
            ASSERT_TRUE(decompressor.DecompressStream(state, nullptr, in, out.data() + produced, outRoom, true));
            produced += outRoom;
        }
        EXPECT_EQ(data.size(), produced);
        EXPECT_EQ(data, out);
        decompressor.DecompressStreamDeinit(state);
    }
}

TEST(CompressionLzma, EveryLegalSettingDecodes)
{
    // lc + lp above 4 is legal (lc up to 8); such blocks must read like any other.
    struct Setting
    {
        int lc, lp, pb;
    };
    // The first row is the usual setting, with property byte 93. The last has every value at its
    // maximum: (4 * 5 + 4) * 9 + 8 = 224.
    const Setting settings[] = {{3, 0, 2}, {8, 0, 2}, {4, 4, 4}, {5, 1, 0}, {0, 4, 2}, {8, 4, 4}};
    LzmaDecompressor decompressor;
    const Bytes data = MakeData(100000, 5, true);
    for (const Setting& s : settings)
    {
        SCOPED_TRACE(testing::Message() << "lc " << s.lc << " lp " << s.lp << " pb " << s.pb);
        const Bytes packed = LzmaCompressWithSettings(data.data(), data.size(), s.lc, s.lp, s.pb);
        Bytes whole(data.size());
        uint32_t inSize = (uint32_t)packed.size(), outSize = (uint32_t)whole.size();
        ASSERT_TRUE(decompressor.DecompressMemory(packed.data(), inSize, whole.data(), outSize));
        EXPECT_EQ(data, whole);

        void* state = nullptr;
        ASSERT_TRUE(decompressor.DecompressStreamInit(&state));
        Bytes streamed(data.size());
        size_t consumed = 0, produced = 0;
        // One loop both feeds and drains here. Once the input is used up, in is 0 and the final
        // flag stays true, so the remaining output still comes out. The guard ends a loop without
        // progress, and the comparison then fails.
        for (int guard = 0; guard < 100000 && produced < streamed.size(); ++guard)
        {
            // 999 bytes in the first call are more than enough to include the five property bytes.
            uint32_t in = (uint32_t)std::min<size_t>(packed.size() - consumed, 999);
            uint32_t room = (uint32_t)std::min<size_t>(streamed.size() - produced, 4000);
            ASSERT_TRUE(decompressor.DecompressStream(state, packed.data() + consumed, in,
                                                      streamed.data() + produced, room,
                                                      consumed + in == packed.size()));
            consumed += in;
            produced += room;
        }
        EXPECT_EQ(data, streamed);
        decompressor.DecompressStreamDeinit(state);
    }
}

TEST(CompressionLzma, BadStreamsFailCleanly)
{
    LzmaDecompressor decompressor;
    Bytes data = MakeData(50000, 12, true);
    Bytes packed = LzmaCompress(data.data(), data.size());
    Bytes out(data.size());

    struct Case
    {
        const char* name;
        Bytes input;
    };
    Bytes badProperties = packed;
    // One above 224, the highest byte that legal lc, lp and pb can form, so it describes no valid
    // setting.
    badProperties[0] = 225;
    Bytes truncated(packed.begin(), packed.begin() + packed.size() / 2);
    Bytes corrupt = packed;
    // Starts at 20 to leave the properties and the beginning of the coded data intact, so the
    // damage is met in mid-stream. XOR with a nonzero value changes every byte it touches.
    for (size_t i = 20; i < corrupt.size(); i += 7)
        corrupt[i] ^= 0x5A;
    const Case cases[] = {{"short", Bytes(packed.begin(), packed.begin() + 4)},
                          {"bad properties", badProperties},
                          {"truncated", truncated},
                          {"corrupt", corrupt}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        uint32_t inSize = (uint32_t)c.input.size(), outSize = (uint32_t)out.size();
        bool ok = decompressor.DecompressMemory(c.input.data(), inSize, out.data(), outSize);
        // Raw LZMA data carries no checksum, so damaged input may decode without an error. It is
        // enough that the call fails or that the size or the contents differ.
        EXPECT_TRUE(!ok || outSize != data.size() || out != data);
    }

    // A dictionary size of 4 GiB - 1 in the properties is clamped, not allocated.
    Bytes hugeDictionary = packed;
    // Bytes 1 to 4 hold the dictionary size. The data is only 50000 bytes long, so no match
    // reaches further back than that and a smaller dictionary still decodes it.
    hugeDictionary[1] = hugeDictionary[2] = hugeDictionary[3] = hugeDictionary[4] = 0xFF;
    uint32_t inSize = (uint32_t)hugeDictionary.size(), outSize = (uint32_t)out.size();
    ASSERT_TRUE(decompressor.DecompressMemory(hugeDictionary.data(), inSize, out.data(), outSize));
    EXPECT_EQ(data, out);
    void* state = nullptr;
    ASSERT_TRUE(decompressor.DecompressStreamInit(&state));
    inSize = (uint32_t)hugeDictionary.size();
    outSize = (uint32_t)out.size();
    // The streamed path reads the properties too, so it gets the same input, whole and in a single
    // final call.
    ASSERT_TRUE(decompressor.DecompressStream(state, hugeDictionary.data(), inSize, out.data(), outSize, true));
    EXPECT_EQ(data.size(), outSize);
    decompressor.DecompressStreamDeinit(state);
    // Without a state from DecompressStreamInit the call must return false, even though the input
    // is good.
    EXPECT_FALSE(decompressor.DecompressStream(nullptr, packed.data(), inSize, out.data(), outSize, true));
}
