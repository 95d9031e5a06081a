/*
 * Plans several arrays first and then carves them out of one memory block. Entries are queued with
 * element size, count and alignment, each at the next aligned offset, and Commit makes the block
 * and writes the array addresses. An address goes either into a caller's variable or into a field
 * of an earlier entry, so those variables must still be alive when Commit runs. The block is
 * released as a whole.
 */
#include <gtest/gtest.h>

#include <stddef.h>
#include <stdint.h>
#include <string>

#include "Runtime/Foundation/Memory/BatchAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
struct Header
{
    int counts[4];
    double* values; // filled by the batch
    char padding[48 - 16 - sizeof(double*)];
};
static_assert(sizeof(Header) == 48, "header of 48 bytes");
} // namespace

TEST(BatchAllocator, LaysOutArraysAndWritesTheirAddresses)
{
    BatchAllocator batch;
    Header* header = nullptr;
    EXPECT_EQ(0, batch.AllocateInternal(&header, BatchAllocator::kNoOwner, sizeof(Header), 1, 4));
    // With owner 0 the first argument is no address but the offset of values, 16, inside entry 0.
    // The ten ints start at 48, already a multiple of 8, so the total is 48 + 4 x 10 = 88.
    EXPECT_EQ(1, batch.AllocateInternal((void*)offsetof(Header, values), 0, 4, 10, 8));
    EXPECT_EQ(88u, batch.GetTotalSize());
    EXPECT_EQ(48u, batch.GetEntryOffset(1));
    EXPECT_EQ(8u, batch.GetLargestAlignment());

    void* block = batch.Commit(kMemTransform);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(block, header);
    EXPECT_EQ((char*)block + 48, (char*)header->values);
    free_alloc_internal(block, kMemTransform);
}

TEST(BatchAllocator, AlignsEachEntryAndFillsCallerPointers)
{
    BatchAllocator batch;
    char* bytes = nullptr;
    int* ints = nullptr;
    double* doubles = nullptr;
    batch.Allocate(bytes, 3);
    batch.Allocate(ints, 5);
    // The ints end at 4 + 5 x 4 = 24, so an alignment of 32 moves the doubles to 32 and the total
    // to 32 + 2 x 8 = 48.
    batch.Allocate(doubles, 2, 32);
    EXPECT_EQ(0u, batch.GetEntryOffset(0));
    EXPECT_EQ(4u, batch.GetEntryOffset(1));
    EXPECT_EQ(32u, batch.GetEntryOffset(2));
    EXPECT_EQ(48u, batch.GetTotalSize());
    void* block = batch.Commit(kMemTransform);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0u, (uintptr_t)block % 32);
    EXPECT_EQ((char*)block + 4, (char*)ints);
    EXPECT_EQ((char*)block + 32, (char*)doubles);
    free_alloc_internal(block, kMemTransform);
}

TEST(BatchAllocator, RejectsEntriesThatWouldWriteOutOfBounds)
{
    BatchAllocator batch;
    Header* header = nullptr;
    batch.Allocate(header, 1);
    testing::internal::CaptureStdout();
    // Entry 3 does not exist, and offset 48 is just past the last byte of the header.
    int unknownOwner = batch.AllocateField<int>(3, 0, 4);
    int fieldOutside = batch.AllocateField<int>(0, sizeof(Header), 4);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(-1, unknownOwner);
    EXPECT_EQ(-1, fieldOutside);

    // A batch with a rejected entry allocates nothing and leaves the caller's pointers null.
    header = (Header*)&batch;
    EXPECT_EQ(nullptr, batch.Commit(kMemTransform));
    EXPECT_EQ(nullptr, header);
}

TEST(BatchAllocator, TableCapacityIsEnforced)
{
    BatchAllocator batch;
    int* arrays[BatchAllocator::kMaxEntries + 1];
    for (int i = 0; i < BatchAllocator::kMaxEntries; ++i)
        EXPECT_EQ(i, batch.Allocate(arrays[i], 1));
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, batch.Allocate(arrays[BatchAllocator::kMaxEntries], 1));
    testing::internal::GetCapturedStdout();
}
