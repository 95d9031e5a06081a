/*
 * Writes small structures through BlobWrite and compares the result byte by byte with blobs worked
 * out by hand, for both byte orders and both pointer widths. Each structure lists its fields in a
 * Transfer method, and that order fixes the layout: the root comes first and the data behind its
 * offset pointers follows. CopyBlob is then tested as the in-memory use of the same format, which
 * works only where the blob and the C++ layout agree. The last tests cover OffsetPtr itself and
 * the queries about build targets.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

#include "Runtime/Serialize/Blobification/BlobWrite.h"
#include "Serialize/SerializeTestSupport.h"

namespace
{
typedef std::vector<uint8_t> Bytes;

// A flag, a count and an offset pointer to that many values.
struct Counted
{
    uint8_t flag = 0;
    uint32_t count = 0;
    OffsetPtr<uint32_t> values;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Transfer(count, "count");
        // Joins the pointer to its element count for the transfer, since the pointer alone does
        // not know how many values follow.
        OffsetPtrArrayTransfer<uint32_t> array(values, count);
        transfer.Transfer(array, "values");
    }
};

struct Leaf
{
    uint8_t a = 0;
    uint32_t b = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
    }
};

// A pointer to a structure, then an array of 16-bit values, then a fixed array.
struct Tree
{
    OffsetPtr<Leaf> leaf;
    uint32_t count = 0;
    OffsetPtr<uint16_t> shorts;
    uint16_t fixed[3] = {0, 0, 0};
    uint32_t last = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(leaf, "leaf");
        transfer.Transfer(count, "count");
        OffsetPtrArrayTransfer<uint16_t> array(shorts, count);
        transfer.Transfer(array, "shorts");
        StaticArrayTransfer<uint16_t, 3> fixedArray(fixed);
        transfer.Transfer(fixedArray, "fixed");
        transfer.Transfer(last, "last");
    }
};

// Writes the root and returns the bytes as a plain vector for comparison. A context depth of 0 at
// the end means that every structure entered while writing was also left, and the buffer must
// start on a 16-byte boundary.
template<class T>
Bytes WriteBlob(T& root, bool swap, BuildTargetPlatform target)
{
    BlobWrite::container_type output;
    BlobWrite write(output, swap ? kSwapByteOrder : kNoTransferInstructionFlags, target);
    write.Transfer(root, "Base");
    EXPECT_EQ(0u, write.GetContextDepth());
    EXPECT_EQ(0u, (uintptr_t)output.data() % 16);
    return Bytes(output.begin(), output.end());
}

// One of the targets that TargetQueries expects to be 64-bit, so pointer slots take 8 bytes.
const BuildTargetPlatform k64 = 24;

TEST(BlobWrite, CountedArrayGoldenInEachLayout)
{
    uint32_t values[2] = {7, 9};
    Counted withValues;
    withValues.flag = 1;
    withValues.count = 2;
    withValues.values = values;
    Counted empty;
    empty.flag = 1;

    // An offset is counted from the pointer's own position. In the narrow layout the pointer is at
    // 8 and the values at 12, so it stores 4. A null pointer stores 0 and adds no data. Swapping
    // reverses the bytes within each field and leaves the field positions alone.
    const struct
    {
        Counted* root;
        bool swap;
        BuildTargetPlatform target;
        Bytes expected;
    } cases[] = {
        {&withValues, false, kBuildNoTargetPlatform, {1, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0}},
        {&withValues, true, kBuildNoTargetPlatform, {1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 7, 0, 0, 0, 9}},
        // 8-byte pointer slot: the values start at 16, 8 bytes after the pointer.
        {&withValues, false, k64, {1, 0, 0, 0, 2, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0}},
        {&withValues, true, k64, {1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 7, 0, 0, 0, 9}},
        {&empty, false, kBuildNoTargetPlatform, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {&empty, true, k64, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, WriteBlob(*c.root, c.swap, c.target)) << c.swap << " " << c.target;
}

// The array pointer shows that offsets are relative. In the narrow blob it sits at 8 and stores
// 24, giving 32. In the wide one it sits at 12, right after the count, and stores 28, giving 40;
// 8-byte pointer slots are therefore aligned to 4 here.
TEST(BlobWrite, PointeesFollowInTransferOrderWithTheirOwnAlignment)
{
    Leaf leaf;
    leaf.a = 0xAB;
    leaf.b = 0x01020304;
    uint16_t shorts[2] = {0x1111, 0x2222};
    Tree tree;
    tree.leaf = &leaf;
    tree.count = 2;
    tree.shorts = shorts;
    tree.fixed[0] = 5;
    tree.fixed[1] = 6;
    tree.fixed[2] = 7;
    tree.last = 0x0A0B0C0D;

    // Root 24 bytes: leaf pointer, count, array pointer, 3 shorts, padding, last.
    // The leaf goes to 24 (8 bytes), the shorts to 32.
    const Bytes native = {24, 0, 0, 0, 2, 0, 0, 0, 24, 0, 0, 0, 5, 0, 6, 0, 7, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A,
                          0xAB, 0, 0, 0, 0x04, 0x03, 0x02, 0x01, 0x11, 0x11, 0x22, 0x22};
    EXPECT_EQ(native, WriteBlob(tree, false, kBuildNoTargetPlatform));
    // With 8-byte pointers the root is 32 bytes; the leaf lands at 32, the shorts at 40.
    const Bytes wide = {0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 28, 0, 5, 0, 6,
                        0, 7, 0, 0, 0x0A, 0x0B, 0x0C, 0x0D, 0xAB, 0, 0, 0, 0x01, 0x02, 0x03, 0x04, 0x11, 0x11, 0x22,
                        0x22};
    EXPECT_EQ(wide, WriteBlob(tree, true, k64));
}

// Owns every block it hands out and frees them when it is destroyed, so a copy made with it must
// not be used after that.
struct TestAllocator
{
    std::vector<void*> blocks;
    void* Allocate(size_t size, size_t alignment)
    {
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up: 38 bytes at alignment 16 become 48.
        void* p = aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        blocks.push_back(p);
        return p;
    }
    ~TestAllocator()
    {
        for (void* p : blocks)
            free(p);
    }
};

TEST(BlobWrite, CopyBlobIsUsableInPlace)
{
    Leaf leaf;
    leaf.a = 3;
    leaf.b = 44;
    uint16_t shorts[3] = {10, 20, 30};
    Tree tree;
    tree.leaf = &leaf;
    tree.count = 3;
    tree.shorts = shorts;
    tree.last = 99;

    TestAllocator allocator;
    size_t size = 0;
    Tree* copy = CopyBlob(tree, allocator, size);
    ASSERT_NE(nullptr, copy);
    // The blob is the root, then 8 bytes for the leaf (one byte, three of padding, four for b),
    // then three 2-byte values.
    EXPECT_EQ(sizeof(Tree) + 8 + 6, size);
    const uint8_t* begin = (const uint8_t*)copy;
    ASSERT_NE(nullptr, copy->leaf.Get());
    // The leaf pointer has to lead into the copied block and not back to the original leaf.
    EXPECT_TRUE((const uint8_t*)copy->leaf.Get() >= begin && (const uint8_t*)copy->leaf.Get() < begin + size);
    EXPECT_EQ(3, copy->leaf->a);
    EXPECT_EQ(44u, copy->leaf->b);
    ASSERT_EQ(3u, copy->count);
    EXPECT_EQ(30, copy->shorts[2]);
    EXPECT_EQ(99u, copy->last);

}

TEST(BlobWrite, OffsetPtrCopiesKeepTheTargetAndFarTargetsStayNull)
{
    struct Local
    {
        Leaf leaf;
        OffsetPtr<Leaf> first;
        OffsetPtr<Leaf> second;
    } local;
    local.first = &local.leaf;
    // Assignment works out a new distance from the second pointer's address. Copying the stored
    // number would make it miss the leaf by the gap between the two pointers.
    local.second = local.first;
    EXPECT_EQ(&local.leaf, local.second.Get());
    EXPECT_NE(local.first.GetOffset(), local.second.GetOffset());
    local.second = nullptr;
    EXPECT_TRUE(local.second.IsNull());

    if (sizeof(void*) == 8)
    {
        // A target beyond a 32-bit distance cannot be stored; it must not wrap to another address.
        OffsetPtr<Leaf>* far = new OffsetPtr<Leaf>();
        // The distance is 2 to the power 33, whose low 32 bits are all zero, so plain truncation
        // would lose it entirely. The address is only measured and never read.
        Leaf* target = (Leaf*)(uintptr_t)((uint64_t)(uintptr_t)far + ((uint64_t)1 << 33));
        LogCapture log;
        far->Set(target);
        EXPECT_TRUE(far->IsNull());
        EXPECT_EQ(1u, log.Count("out of the 32-bit range"));
        delete far;
    }
}

// A raw pointer member makes the in-memory layout differ from the blob on a 64-bit host: the
// copy would not be usable in place there.
struct WithSizeT
{
    size_t size = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Four bytes go into the blob, while size_t takes eight in memory on a 64-bit host; that
        // difference is what CopyBlob has to detect.
        uint32_t stored = (uint32_t)size;
        transfer.Transfer(stored, "size");
    }
};

TEST(BlobWrite, CopyBlobRefusesLayoutsThatDifferFromMemory)
{
    WithSizeT root;
    TestAllocator allocator;
    // Starts at 1 so that the later check for 0 proves that CopyBlob cleared it on refusal.
    size_t size = 1;
    LogCapture log;
    WithSizeT* copy = CopyBlob(root, allocator, size);
    if (sizeof(size_t) == 4)
        EXPECT_NE(nullptr, copy);
    else
    {
        EXPECT_EQ(nullptr, copy);
        EXPECT_EQ(0u, size);
        EXPECT_EQ(1u, log.Count("differs from its memory layout"));
    }
}

TEST(BlobWrite, TargetQueries)
{
    // Includes the direct neighbours of the 64-bit targets (18, 20 and 26), so a range test in
    // place of exact matches would fail.
    const struct
    {
        BuildTargetPlatform platform;
        bool is64;
    } cases[] = {{-2, false}, {19, true}, {24, true}, {25, true}, {0, false}, {18, false}, {20, false}, {26, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.is64, IsBuildTarget64BitBlob(c.platform)) << c.platform;
    EXPECT_TRUE(DoesBuildTargetSupportBlobification(-2, kBlobifyForTarget));
    EXPECT_FALSE(DoesBuildTargetSupportBlobification(24, kSwapByteOrder));
}
} // namespace
