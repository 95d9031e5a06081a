/*
 * Checks that a StreamedResource survives a round trip through the binary serializer and keeps a
 * fixed byte layout in either byte order. Write turns a value into bytes and Read builds a new
 * value from them, so a layout change shows up both in single bytes and in the final comparison.
 * The type tree generated from the same value must list the same three fields in the order they
 * are written.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Persistence/AsyncRead/StreamedResource.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
template<bool kSwap>
dynamic_array<unsigned char> Write(StreamedResource& value)
{
    dynamic_array<unsigned char> bytes;
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<kSwap> write;
    CachedWriter& cache = write.Init(kSwap ? kSwapByteOrder : kNoTransferInstructionFlags);
    cache.InitWrite(sink);
    write.Transfer(value, "Base");
    // Completes the cached write before the bytes are returned, because the writer works through a
    // cache in front of the sink.
    cache.CompleteWriting();
    return bytes;
}

template<bool kSwap>
StreamedResource Read(dynamic_array<unsigned char>& bytes)
{
    StreamedResource value;
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> read;
    read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
    read.Transfer(value, "Base");
    return value;
}

// The streamed layout: the source's length and bytes padded to 4, then offset and size as u64.
TEST(StreamedResource, StreamedLayoutInBothByteOrders)
{
    StreamedResource r;
    r.m_Source = "sharedassets0.resource";
    r.m_Offset = 0x0102030405060708ULL;
    r.m_Size = 513;
    dynamic_array<unsigned char> little = Write<false>(r);
    dynamic_array<unsigned char> big = Write<true>(r);
    ASSERT_EQ(4u + 24u + 16u, little.size()); // 22 characters padded to 24
    EXPECT_EQ(22, little[0]);
    EXPECT_EQ(0, little[26]);
    // The offset starts at 28, after 4 length bytes and 24 padded characters; its lowest byte
    // comes first here and its highest first in the swapped form.
    EXPECT_EQ(0x08, little[28]);
    EXPECT_EQ(0x01, big[28]);
    EXPECT_EQ(22, big[3]);
    // 513 is 0x0201, so the last two bytes of the swapped size are 2 and 1.
    EXPECT_EQ(2, big[42]);
    EXPECT_EQ(1, big[43]);
    EXPECT_EQ(r, Read<false>(little));
    EXPECT_EQ(r, Read<true>(big));

    TypeTree tree;
    GenerateTypeTreeForValue(r, "Base", tree, kNoTransferInstructionFlags);
    TypeTreeIterator child = tree.Root().Children();
    const char* expected[3][2] = {{"m_Source", "string"}, {"m_Offset", "UInt64"}, {"m_Size", "UInt64"}};
    for (auto& e : expected)
    {
        ASSERT_FALSE(child.IsNull());
        EXPECT_STREQ(e[0], child.Name().c_str());
        EXPECT_STREQ(e[1], child.Type().c_str());
        child = child.Next();
    }
    // A fourth child would mean a field was added to the layout.
    EXPECT_TRUE(child.IsNull());
}

TEST(StreamedResource, Equality)
{
    StreamedResource a;
    a.m_Source = "a.resource";
    a.m_Offset = 10;
    a.m_Size = 20;
    StreamedResource b = a;
    EXPECT_TRUE(a == b);
    b.m_Size = 21;
    EXPECT_FALSE(a == b);
    b = a;
    b.m_Offset = 11;
    EXPECT_FALSE(a == b);
    b = a;
    b.m_Source = "a.resourcf";
    EXPECT_FALSE(a == b);
    b.m_Source = "a.resource ";
    EXPECT_FALSE(a == b);
}
} // namespace
