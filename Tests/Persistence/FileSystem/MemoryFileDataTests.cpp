/*
 * Tests the three kinds of storage behind memory files at the level of positions and byte counts.
 * The multi-block and single-block kinds are used from one thread, to check growth, zero filling
 * and buffer ownership. The ring buffer links a writer and a reader thread: a full ring holds the
 * writer until the reader consumes, and an empty one holds the reader until bytes come or waiting
 * is switched off.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Persistence/FileSystem/MemoryFileData.h"

namespace
{
// Takes over the reference a new object starts with and releases it at the end of the scope. It
// must not be copied, as each copy would release the same reference.
template<class T>
struct DataRef
{
    T* data;
    explicit DataRef(T* d) : data(d) {}
    ~DataRef() { data->Release(); }
    T* operator->() { return data; }
};

std::string ReadString(MemoryFileData* data, uint64_t position, uint64_t size)
{
    std::string out(size_t(size), '?');
    // The text is cut to the count Read returned, so its length shows a short read.
    out.resize(size_t(data->Read(position, size, &out[0])));
    return out;
}

std::string Pattern(size_t size, unsigned seed)
{
    std::string text(size, '\0');
    // i * 31 alone would repeat every 256 bytes; i / 251 shifts each later stretch, so swapped
    // blocks are noticed. With seed 1, byte 0 is 17 and byte 256 is 18.
    for (size_t i = 0; i < size; ++i)
        text[i] = char((i * 31 + seed * 17 + i / 251) & 0xff);
    return text;
}
} // namespace

TEST(MemoryFileData, MultiBlockLengthChangesKeepAndZeroBytes)
{
    // With blocks of 64 bytes, the 100 bytes written below span two blocks and the growth to 200
    // needs four.
    DataRef<MultiBlocksMemoryFileData> data(OSTRA_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, 64));
    std::string bytes = Pattern(100, 1);
    EXPECT_EQ(100u, data->Write(0, 100, bytes.data()));
    data->SetLength(100);
    EXPECT_EQ(bytes, ReadString(data.data, 0, 100));
    data->SetLength(200);
    EXPECT_EQ(200u, data->Size());
    EXPECT_EQ(std::string(100, '\0'), ReadString(data.data, 100, 100));
    // Shrinking into a block and growing again must not bring the cut bytes back.
    data->SetLength(50);
    data->SetLength(100);
    EXPECT_EQ(bytes.substr(0, 50) + std::string(50, '\0'), ReadString(data.data, 0, 100));
    EXPECT_EQ("", ReadString(data.data, 100, 10)) << "reads stop at the size";
}

TEST(MemoryFileData, MultiBlockSparseWriteAndLock)
{
    DataRef<MultiBlocksMemoryFileData> data(OSTRA_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile));
    // Writing past the end sets the size to 20000 + 1, and the skipped bytes must read as zeros.
    EXPECT_EQ(1u, data->Write(20000, 1, "z"));
    EXPECT_EQ(20001u, data->Size());
    EXPECT_EQ(std::string(16384, '\0'), ReadString(data.data, 0, 16384));

    void* p = nullptr;
    ASSERT_TRUE(data->Lock(&p));
    ASSERT_NE(nullptr, p);
    EXPECT_EQ('z', static_cast<char*>(p)[20000]) << "a file of several blocks locks as one copy";
    EXPECT_EQ(0, static_cast<char*>(p)[0]);
    data->Unlock(p);

    DataRef<MultiBlocksMemoryFileData> small(OSTRA_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile));
    // Locking an empty file succeeds with a null pointer, so success alone does not mean there is
    // memory to use.
    ASSERT_TRUE(small->Lock(&p));
    EXPECT_EQ(nullptr, p) << "empty";
    small->Unlock(p);
    small->Write(0, 3, "abc");
    ASSERT_TRUE(small->Lock(&p));
    EXPECT_EQ(0, memcmp(p, "abc", 3));
    small->Unlock(p);
}

TEST(MemoryFileData, SingleBlockBorrowedBufferNeverGrows)
{
    char buffer[16] = {};
    DataRef<SingleBlockMemoryFileData> data(
        OSTRA_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, buffer, sizeof(buffer), false));
    // Just 6 bytes fit between position 10 and the end of the 16-byte buffer; the write is cut
    // short, not refused.
    EXPECT_EQ(6u, data->Write(10, 10, "0123456789"));
    EXPECT_EQ(0u, data->Write(16, 4, "abcd"));
    EXPECT_EQ(16u, data->Size());
    EXPECT_EQ(0, memcmp(buffer + 10, "012345", 6));
    data->SetLength(64);
    EXPECT_EQ(16u, data->Size()) << "a borrowed buffer keeps its length within its capacity";

    DataRef<SingleBlockMemoryFileData> owned(OSTRA_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile));
    EXPECT_EQ(3u, owned->Write(5, 3, "xyz"));
    // The length 8 is given because the text starts with zero bytes, where a plain C string would
    // end.
    EXPECT_EQ(std::string("\0\0\0\0\0xyz", 8), ReadString(owned.data, 0, 100));
    // The object takes ownership of this buffer, so it is allocated under the same kMemFile label
    // that the object is given.
    void* adopted = OSTRA_MALLOC(kMemFile, 4);
    memcpy(adopted, "own!", 4);
    DataRef<SingleBlockMemoryFileData> taken(
        OSTRA_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, adopted, 4, true));
    EXPECT_EQ(4u, taken->Write(4, 4, "more")) << "an owned buffer grows";
    EXPECT_EQ("own!more", ReadString(taken.data, 0, 8));
}

TEST(MemoryFileData, RingBufferWriterWaitsForTheReaderToConsume)
{
    DataRef<RingBufferMemoryFileData> ring(OSTRA_NEW(RingBufferMemoryFileData, kMemFile)(kMemFile));
    ring->SetBlockSize(16);
    ring->SetGrowable(false);
    ring->SetMaxAllocatedBlocksCount(2); // never lowers the default limit of 4
    // 96 bytes make six blocks of 16, two more than the limit allows at once.
    const std::string stream = Pattern(16 * 6, 3);
    std::atomic<uint64_t> written(0);
    std::thread writer([&] {
        written = ring->Write(0, stream.size(), stream.data());
        ring->NotifyWriteDone();
    });
    // Four blocks fit; the fifth must wait until one is consumed.
    while (ring->Size() < 64)
        std::this_thread::yield();
    // The pause gives a writer that fails to wait time to show itself. written is set only after
    // Write returns, so 0 means it is still inside.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(0u, written.load());
    EXPECT_EQ(4u, ring->GetAllocatedBlocksCount());
    EXPECT_EQ(stream.substr(0, 40), ReadString(ring.data, 0, 40));
    // Blocks 0 and 1 end at 32 and are freed. Bytes 32 to 39 stay, as their block runs to 48. The
    // two free blocks are just enough for the rest of the stream.
    ring->ConsumeReadBytes(40); // frees the two whole blocks before 40
    EXPECT_EQ(stream.substr(40), ReadString(ring.data, 40, 56));
    writer.join();
    EXPECT_EQ(stream.size(), written.load());
    EXPECT_EQ(0u, ReadString(ring.data, 0, 1).size()) << "consumed bytes are gone";
    EXPECT_EQ(4u, ring->GetAllocatedBlocksCount()) << "freed blocks were reused";
}

TEST(MemoryFileData, RingBufferStreamsIntactAcrossThreads)
{
    DataRef<RingBufferMemoryFileData> ring(OSTRA_NEW(RingBufferMemoryFileData, kMemFile)(kMemFile));
    ring->SetBlockSize(1000);
    ring->SetGrowable(false);
    const std::string stream = Pattern(300007, 9);
    std::thread writer([&] {
        size_t at = 0, step = 1;
        while (at < stream.size())
        {
            size_t n = std::min(step, stream.size() - at);
            ASSERT_EQ(n, ring->Write(0, n, stream.data() + at));
            at += n;
            // The step stays between 1 and 4099, so writes fall both within one 1000-byte block
            // and across several.
            step = step * 3 % 4099 + 1;
        }
        // The reader's last request may reach past the end; this lets it return what is left
        // instead of waiting for more.
        ring->NotifyWriteDone();
    });
    std::string received;
    size_t step = 7;
    while (received.size() < stream.size())
    {
        std::string part = ReadString(ring.data, received.size(), step);
        ASSERT_FALSE(part.empty());
        received += part;
        // Consuming frees the blocks a full ring's writer is waiting for; without it both threads
        // would come to a halt.
        ring->ConsumeReadBytes(received.size());
        step = step * 5 % 3001 + 1;
    }
    writer.join();
    // Comparing inside EXPECT_TRUE keeps a failure from printing both 300007-byte strings.
    EXPECT_TRUE(received == stream);
    EXPECT_LE(ring->GetAllocatedBlocksCount(), size_t(kDefaultRingBufferMaxBlocks));
    EXPECT_EQ("", ReadString(ring.data, stream.size(), 10)) << "a finished stream does not block past its end";
    EXPECT_EQ(0u, ring->Write(0, 1, "x")) << "no writes after write-done";
}

TEST(MemoryFileData, RingBufferNonBlockingReleasesEveryWaitingReader)
{
    DataRef<RingBufferMemoryFileData> ring(OSTRA_NEW(RingBufferMemoryFileData, kMemFile)(kMemFile));
    ring->SetBlockSize(8);
    std::atomic<int> returned(0);
    std::vector<std::thread> readers;
    // With three readers, a wake-up that reached only one would leave the others stuck and the
    // joins below would not return.
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            char buffer[4];
            ring->Read(0, sizeof(buffer), buffer);
            ++returned;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(0, returned.load()) << "readers wait for bytes";
    ring->SetBlocking(false);
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(3, returned.load());
    // Switching waiting back on shows that the ring is still usable after its readers were let go.
    ring->SetBlocking(true);
    ring->Write(0, 8, "abcdefgh");
    EXPECT_EQ("abcdefgh", ReadString(ring.data, 0, 8));
}
