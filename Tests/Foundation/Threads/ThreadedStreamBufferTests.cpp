#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Threads/ThreadedStreamBuffer.h"
#include "Foundation/Threads/ThreadTestSupport.h"

using testing::HasSubstr;

namespace
{
    uint32_t ReadWord(const ThreadedStreamBuffer& stream, size_t offset)
    {
        uint32_t value;
        memcpy(&value, stream.GetBuffer() + offset, sizeof(value));
        return value;
    }
}

TEST(ThreadedStreamBuffer, RecordThatMissesTheEndMovesToTheStartOnBothSides)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 1024);
    EXPECT_FALSE(stream.HasDataToRead());
    EXPECT_EQ(1024u, stream.GetCurrentSize());
    EXPECT_EQ(512u, stream.GetMaxNonStreamSize());

    for (uint32_t i = 0; i < 255; ++i) // 1,020 bytes
        stream.WriteValueType<uint32_t>(i);
    stream.WriteSubmitData();
    EXPECT_TRUE(stream.HasDataToRead());

    EXPECT_EQ(0u, stream.ReadValueType<uint32_t>());
    EXPECT_EQ(1u, stream.ReadValueType<uint32_t>());
    stream.ReadReleaseData(); // the first 8 bytes of the stream are free again

    // 8 bytes do not fit in the 4 left at the end: the record goes to offset 0 at once.
    void* record = stream.GetWriteDataPointer(8);
    ASSERT_EQ(stream.GetBuffer(), record);
    uint64_t marker = 0x1122334455667788ull;
    memcpy(record, &marker, sizeof(marker));
    stream.WriteSubmitData();
    EXPECT_EQ(8u, stream.GetWriterBufferPosition());
    EXPECT_EQ(1024u + 8u, stream.GetWriterStreamPosition());

    for (uint32_t i = 2; i < 255; ++i)
        ASSERT_EQ(i, stream.ReadValueType<uint32_t>());
    const void* found = stream.GetReadDataPointer(8);
    ASSERT_EQ(stream.GetBuffer(), found);
    uint64_t readBack;
    memcpy(&readBack, found, sizeof(readBack));
    EXPECT_EQ(marker, readBack);
    EXPECT_EQ(8u, stream.GetReaderBufferPosition());
    EXPECT_FALSE(stream.HasDataToRead());
}

namespace
{
    std::atomic<int> gWriterWaitCalls{0};
    std::atomic<int> gWriterSleeping{0};
    void WriterWaitNotification(int waiting)
    {
        gWriterWaitCalls++;
        gWriterSleeping = waiting;
    }

    std::atomic<int> gReaderPolls{0};
    std::atomic<int> gPollsBeforeSleep{-1};
    std::atomic<int> gReaderSleeping{0};
    int CountingPoll()
    {
        gReaderPolls++;
        return 0;
    }
    void ReaderWaitNotification(int waiting)
    {
        if (waiting && gPollsBeforeSleep.load() < 0)
            gPollsBeforeSleep = gReaderPolls.load();
        gReaderSleeping = waiting;
    }
}

TEST(ThreadedStreamBuffer, WriterSleepsOnAFullBufferUntilTheReaderReleases)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 256);
    stream.m_WriterWaitNotification = WriterWaitNotification;
    std::atomic<bool> wroteLast{false};
    std::thread writer([&] {
        for (uint32_t i = 0; i < 64; ++i) // exactly full
            stream.WriteValueType<uint32_t>(i);
        stream.WriteSubmitData();
        stream.WriteValueType<uint32_t>(64); // waits for space
        wroteLast = true;
        stream.WriteSubmitData();
    });
    ASSERT_TRUE(WaitUntil([] { return gWriterSleeping.load() == 1; }));
    EXPECT_FALSE(wroteLast.load());

    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_EQ(i, stream.ReadValueType<uint32_t>());
    stream.ReadReleaseData();
    EXPECT_EQ(64u, stream.ReadValueType<uint32_t>()); // waits for the writer's submit
    stream.ReadReleaseData();
    writer.join();
    EXPECT_TRUE(wroteLast.load());
    EXPECT_EQ(0, gWriterSleeping.load());
    EXPECT_GE(gWriterWaitCalls.load(), 2);
    EXPECT_GT(stream.GetWriterWaitTime(), 0.0);
}

TEST(ThreadedStreamBuffer, ReaderSpinsThenSleepsUntilDataIsSubmitted)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 4096);
    stream.m_ReaderPoll = CountingPoll;
    stream.m_ReaderWaitNotification = ReaderWaitNotification;
    std::atomic<uint32_t> received{0};
    std::thread reader([&] {
        received = stream.ReadValueType<uint32_t>();
        stream.ReadReleaseData();
    });
    ASSERT_TRUE(WaitUntil([] { return gReaderSleeping.load() == 1; }));
    // One poll per failed check: the spin count, then the check that goes to sleep.
    EXPECT_EQ(ThreadedStreamBuffer::kDefaultSpinCount + 1, gPollsBeforeSleep.load());

    stream.WriteValueType<uint32_t>(0xFEEDu);
    EXPECT_EQ(0u, received.load()); // written, not yet submitted
    stream.WriteSubmitData();
    reader.join();
    EXPECT_EQ(0xFEEDu, received.load());
    EXPECT_GT(stream.GetReaderWaitTime(), 0.0);
}

TEST(ThreadedStreamBuffer, GrowableBufferGrowsAndReplaysThroughReadOnlyCopy)
{
    ThreadedStreamBuffer recording(ThreadedStreamBuffer::kModeGrowable, 0);
    EXPECT_EQ(nullptr, recording.GetBuffer());
    recording.WriteValueType<uint32_t>(7);
    EXPECT_EQ(8192u, recording.GetBufferSize());
    EXPECT_EQ(0u, (uintptr_t)recording.GetBuffer() % 64);

    std::vector<uint8_t> big(10000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = (uint8_t)(i * 13);
    // 4 + 10,000 > 8,192: the buffer grows by the record, not by the step.
    recording.WriteData(big.data(), big.size());
    EXPECT_EQ(8192u + 10000u, recording.GetBufferSize());
    recording.WriteValueType<double>(2.5);
    EXPECT_EQ(4u + 10000u + 8u, recording.GetCurrentSize());
    recording.WriteSubmitData();

    ThreadedStreamBuffer replay;
    replay.CreateReadOnly(recording.GetBuffer(), recording.GetCurrentSize());
    EXPECT_TRUE(replay.HasDataToRead());
    EXPECT_EQ(7u, replay.ReadValueType<uint32_t>());
    std::vector<uint8_t> back(10000);
    ASSERT_TRUE(replay.ReadData(back.data(), back.size()));
    EXPECT_EQ(big, back);
    EXPECT_EQ(2.5, replay.ReadValueType<double>());
    EXPECT_FALSE(replay.HasDataToRead());
    replay.Destroy(); // does not free memory it does not own

    recording.ResetGrowable();
    EXPECT_EQ(0u, recording.GetCurrentSize());
    EXPECT_EQ(8192u + 10000u, recording.GetBufferSize()); // memory kept
}

TEST(ThreadedStreamBuffer, AlignedRecordBeyondTheEndGrowsEnoughToHoldIt)
{
    ThreadedStreamBuffer recording(ThreadedStreamBuffer::kModeGrowable, 100);
    memset(recording.GetWriteDataPointer(100), 1, 100);
    // The aligned start (128) lies past the old end (100); the whole record must be inside.
    uint8_t* record = static_cast<uint8_t*>(recording.GetWriteDataPointer(9000, 64));
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(recording.GetBuffer() + 128, record);
    EXPECT_GE(recording.GetBufferSize(), 128u + 9000u);
    memset(record, 2, 9000); // an undersized buffer shows up here under the address checker
    EXPECT_EQ(128u + 9000u, recording.GetCurrentSize());
}

TEST(ThreadedStreamBuffer, MisuseFailsCleanlyInsteadOfHanging)
{
    ScopedConsoleCapture capture;

    // Reading past the end of a recording.
    uint32_t words[2] = {11, 22};
    ThreadedStreamBuffer replay;
    replay.CreateReadOnly(words, sizeof(words));
    EXPECT_EQ(11u, replay.ReadValueType<uint32_t>());
    EXPECT_EQ(nullptr, replay.GetReadDataPointer(8));
    EXPECT_EQ(4u, replay.GetReaderBufferPosition()); // nothing consumed
    EXPECT_EQ(22u, replay.ReadValueType<uint32_t>());
    EXPECT_EQ(0u, replay.ReadValueType<uint32_t>());

    // Writing into a recording.
    EXPECT_EQ(nullptr, replay.GetWriteDataPointer(4));
    replay.WriteValueType<uint32_t>(5);
    EXPECT_EQ(11u, words[0]);

    // A record larger than a threaded buffer can never be written or read.
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 64);
    EXPECT_EQ(nullptr, stream.GetWriteDataPointer(68));
    EXPECT_EQ(0u, stream.GetWriterStreamPosition());
    EXPECT_EQ(nullptr, stream.GetReadDataPointer(68));

    std::string log = capture.Take();
    EXPECT_THAT(log, HasSubstr("beyond the 8 bytes recorded"));
    EXPECT_THAT(log, HasSubstr("cannot write to a read-only buffer"));
    EXPECT_THAT(log, HasSubstr("a record of 68 bytes does not fit in a buffer of 64 bytes"));
}

TEST(ThreadedStreamBuffer, StreamingLayoutPadsAndAlignsEveryPiece)
{
    ThreadedStreamBuffer recording(ThreadedStreamBuffer::kModeGrowable, 0);
    const char data[10] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};
    recording.WriteStreamingData(data, sizeof(data), 16, 8);

    // size | pad | 8 bytes at 16 (padded to 16) | 1234 | pad | 2 bytes at 48 (padded to 16) | 1234
    ASSERT_EQ(68u, recording.GetCurrentSize());
    EXPECT_EQ(10u, ReadWord(recording, 0));
    EXPECT_EQ(0, memcmp(recording.GetBuffer() + 16, data, 8));
    EXPECT_EQ(1234u, ReadWord(recording, 32));
    EXPECT_EQ(0, memcmp(recording.GetBuffer() + 48, data + 8, 2));
    EXPECT_EQ(1234u, ReadWord(recording, 64));

    ThreadedStreamBuffer replay;
    replay.CreateReadOnly(recording.GetBuffer(), recording.GetCurrentSize());
    char back[10] = {};
    replay.ReadStreamingData(back, sizeof(back), 16, 8);
    EXPECT_EQ(0, memcmp(data, back, sizeof(data)));
    EXPECT_FALSE(replay.HasDataToRead());
}

TEST(ThreadedStreamBuffer, LargeBlobStreamsThroughASmallThreadedBuffer)
{
    const size_t kBlobSize = 3 * 1024 * 1024 + 5;
    std::vector<uint8_t> blob(kBlobSize);
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = (uint8_t)((i * 2654435761u) >> 13);

    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 64 * 1024);
    std::thread writer([&] {
        stream.WriteValueType<uint32_t>(0xAAAA);
        stream.WriteStreamingData(blob.data(), blob.size(), 16, stream.GetMaxNonStreamSize() / 2);
        stream.WriteValueType<uint32_t>(0xBBBB);
        stream.WriteSubmitData();
    });
    std::vector<uint8_t> back(kBlobSize);
    EXPECT_EQ(0xAAAAu, stream.ReadValueType<uint32_t>());
    stream.ReadStreamingData(back.data(), back.size(), 16, stream.GetMaxNonStreamSize() / 2);
    EXPECT_EQ(0xBBBBu, stream.ReadValueType<uint32_t>());
    stream.ReadReleaseData();
    writer.join();
    EXPECT_TRUE(blob == back);
}

namespace
{
    struct ProducerState
    {
        const uint8_t* data;
        size_t size;
        size_t offset;
        bool overstate; // claims more than it may write
    };

    bool Produce(void* destination, unsigned capacity, unsigned& written, void* userData)
    {
        ProducerState* state = static_cast<ProducerState*>(userData);
        size_t piece = state->size - state->offset < capacity ? state->size - state->offset : capacity;
        memcpy(destination, state->data + state->offset, piece);
        state->offset += piece;
        written = state->overstate ? capacity + 100 : (unsigned)piece;
        return state->offset < state->size;
    }

    void Consume(const void* data, unsigned size, void* userData)
    {
        std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(userData);
        out->insert(out->end(), (const uint8_t*)data, (const uint8_t*)data + size);
    }
}

TEST(ThreadedStreamBuffer, ProducerAndConsumerStreamPiecesUntilTheProducerStops)
{
    std::vector<uint8_t> source(7 * 1000 + 123);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = (uint8_t)(i ^ (i >> 7));

    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 4096);
    ProducerState state = {source.data(), source.size(), 0, false};
    std::thread writer([&] {
        stream.WriteStreamingData(Produce, &state, 8, 1000);
        stream.WriteValueType<uint32_t>(0xC0DE);
        stream.WriteSubmitData();
    });
    std::vector<uint8_t> received;
    EXPECT_EQ(source.size(), stream.ReadStreamingData(Consume, &received, 8, 1000));
    EXPECT_EQ(0xC0DEu, stream.ReadValueType<uint32_t>());
    stream.ReadReleaseData();
    writer.join();
    EXPECT_TRUE(source == received);

    // A producer that reports more than the piece holds cannot make the reader overrun it.
    ThreadedStreamBuffer recording(ThreadedStreamBuffer::kModeGrowable, 0);
    ProducerState liar = {source.data(), 600, 0, true};
    recording.WriteStreamingData(Produce, &liar, 4, 256);
    ThreadedStreamBuffer replay;
    replay.CreateReadOnly(recording.GetBuffer(), recording.GetCurrentSize());
    std::vector<uint8_t> clamped;
    EXPECT_EQ(3u * 256u, replay.ReadStreamingData(Consume, &clamped, 4, 256));
}

namespace
{
    // The record sizes of the stress stream, the same sequence on both sides: mostly 4 to 64
    // bytes, now and then a larger record.
    struct SizeSequence
    {
        uint32_t state = 0x9E3779B9u;
        uint32_t NextWords()
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            if ((state & 0xFF) == 0)
                return 32 + (state >> 8) % 224; // 128 to 1,020 bytes
            return 1 + (state >> 8) % 16;       // 4 to 64 bytes
        }
    };

    inline uint32_t Content(uint32_t record, uint32_t word)
    {
        return record * 2654435761u + word * 40503u;
    }
}

TEST(ThreadedStreamBuffer, OneWriterOneReaderStressKeepsTheSequence)
{
    const uint32_t kRecords = 10000000;
    const uint32_t kSubmitEvery = 32;
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 64 * 1024);

    auto start = std::chrono::steady_clock::now();
    std::thread writer([&] {
        SizeSequence sizes;
        for (uint32_t i = 0; i < kRecords; ++i)
        {
            uint32_t words = sizes.NextWords();
            uint32_t* record = static_cast<uint32_t*>(stream.GetWriteDataPointer(words * 4));
            record[0] = i;
            for (uint32_t k = 1; k < words; ++k)
                record[k] = Content(i, k);
            if (i % kSubmitEvery == kSubmitEvery - 1)
                stream.WriteSubmitData();
        }
        stream.WriteSubmitData();
    });

    SizeSequence sizes;
    uint32_t errors = 0;
    uint64_t bytes = 0;
    for (uint32_t i = 0; i < kRecords; ++i)
    {
        uint32_t words = sizes.NextWords();
        const uint32_t* record = static_cast<const uint32_t*>(stream.GetReadDataPointer(words * 4));
        bytes += words * 4;
        if (record[0] != i)
            errors++;
        for (uint32_t k = 1; k < words; ++k)
            if (record[k] != Content(i, k))
                errors++;
        if (i % kSubmitEvery == kSubmitEvery - 1)
            stream.ReadReleaseData();
    }
    stream.ReadReleaseData();
    writer.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    EXPECT_EQ(0u, errors);
    EXPECT_FALSE(stream.HasDataToRead());
    EXPECT_EQ(stream.GetWriterStreamPosition(), stream.GetReaderStreamPosition());
    printf("[ stress   ] %u records, %.1f MB in %.3f s (reader slept %.3f s, writer slept %.3f s)\n", kRecords,
           bytes / 1e6, seconds, stream.GetReaderWaitTime(), stream.GetWriterWaitTime());
    RecordProperty("seconds", std::to_string(seconds));
}
