/*
 * Checks when a download gets an archive stream and what the request then reports through it.
 * Bodies are made of a chosen prefix followed by filler bytes, and the piece size decides how the
 * prefix is spread over the deliveries. DeliverNextPiece moves the transfer one piece at a time
 * where the moment matters, while Start and Join run it to the end. The fixture starts and stops
 * the stream system around each test, so the count of live streams begins afresh.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Networking/TestDownload.h"
#include "Runtime/Persistence/WebStream/OstraWebStream.h"

namespace WWWWebStreamTestsSupport
{
// The length is passed because the signatures hold a zero byte, at which a plain C string would
// end. The 200 filler bytes are no valid archive, so a stream fed with them to the end fails.
std::vector<uint8_t> WithGarbage(const char* prefix, size_t prefixLength)
{
    std::vector<uint8_t> bytes(prefix, prefix + prefixLength);
    for (int i = 0; i < 200; ++i)
        bytes.push_back((uint8_t)(i * 37 + 11));
    return bytes;
}

class WWWWebStream : public ::testing::Test
{
protected:
    void SetUp() override { OstraWebStream::StaticInitialize(nullptr); }
    void TearDown() override { OstraWebStream::StaticDestroy(nullptr); }
};
}
using namespace WWWWebStreamTestsSupport;

TEST_F(WWWWebStream, OnlyArchiveSignaturesGetAStream)
{
    struct Case
    {
        const char* prefix;
        size_t length;
        bool stream;
    };
    const Case cases[] = {
        {"OstraFS\0", 8, true},      {"OstraWeb\0", 9, true},  {"OstraRaw\0", 9, true},
        {"OstraArchive\0", 13, true}, {"OstraFS!", 8, false},  {"ostrafs\0", 8, false},
        {"<html>\0", 7, false},      {"OstraFSX\0", 9, false}, {"\0OstraFS\0", 9, false},
    };
    for (const Case& c : cases)
    {
        TestDownload* request = new TestDownload("http://host.invalid/b.bundle", WithGarbage(c.prefix, c.length), 32);
        // One piece of 32 bytes covers the longest prefix, 13 bytes, so the decision about a
        // stream is due after a single delivery.
        request->DeliverNextPiece();
        EXPECT_EQ(c.stream, request->GetOstraWebStream() != nullptr) << c.prefix;
        while (request->DeliverNextPiece())
        {
        }
        request->Release();
    }
    EXPECT_EQ(0u, OstraWebStream::GetLiveStreamCountForTests());
}

TEST_F(WWWWebStream, SignatureSplitOverTheFirstPiecesIsStillFound)
{
    // With pieces of 3 the 8-byte signature is complete only in the third piece, at 9 bytes. The
    // bytes held back until then must still reach the stream: 8 of signature and 200 of filler
    // make the 208 checked below.
    TestDownload* request = new TestDownload("http://host.invalid/b.bundle", WithGarbage("OstraFS\0", 8), 3);
    request->DeliverNextPiece(); // "Ost": may still become a signature
    EXPECT_EQ(nullptr, request->GetOstraWebStream());
    request->DeliverNextPiece();
    request->DeliverNextPiece(); // "OstraFS\0" complete
    ASSERT_NE(nullptr, request->GetOstraWebStream());
    while (request->DeliverNextPiece())
    {
    }
    EXPECT_EQ(208u, request->GetOstraWebStream()->GetBytesFed()); // every byte, from the first on
    request->Release();
}

TEST_F(WWWWebStream, LaterArchiveBytesAfterOtherDataNeverGetAStream)
{
    std::vector<uint8_t> body(100, 'x');
    // sizeof counts the closing zero, so a full 8-byte signature is appended. It starts at byte
    // 100 and, in pieces of 50, opens the third piece.
    const char signature[] = "OstraFS";
    body.insert(body.end(), signature, signature + sizeof(signature));
    TestDownload* request = new TestDownload("http://host.invalid/b.bundle", body, 50);
    while (request->DeliverNextPiece())
        EXPECT_EQ(nullptr, request->GetOstraWebStream());
    EXPECT_EQ(nullptr, request->GetOstraWebStream());
    EXPECT_TRUE(request->IsDone());
    request->Release();
}

TEST_F(WWWWebStream, CorruptArchiveFailsTheStreamAndNamesTheURL)
{
    // The last argument sets the request's own cached flag, so the false result further down can
    // only come from the stream.
    TestDownload* request = new TestDownload("http://host.invalid/bad.bundle", WithGarbage("OstraFS\0", 8), 64, true);
    request->Start();
    request->Join();
    OstraWebStream* stream = request->GetOstraWebStream();
    ASSERT_NE(nullptr, stream);
    EXPECT_TRUE(stream->HasFailed());
    EXPECT_TRUE(request->IsDone()); // failed counts as finished, without waiting for an update
    EXPECT_FALSE(request->IsCached()); // the stream's flag, not the request's
    const char* error = request->GetError();
    ASSERT_NE(nullptr, error);
    const std::string expected = stream->GetError() + " URL: http://host.invalid/bad.bundle";
    EXPECT_EQ(expected, error);
    EXPECT_FALSE(stream->GetError().empty());
    // Pointers are compared here, not texts: the joined message is built once and kept.
    EXPECT_EQ(error, request->GetError()); // kept: later calls return the same text
    EXPECT_EQ(0, stream->GetAssetBundleInstanceId());
    request->Release();
    EXPECT_EQ(0u, OstraWebStream::GetLiveStreamCountForTests());
}

TEST_F(WWWWebStream, StreamReferenceIsDroppedWithTheRequest)
{
    // Released before the end: the stream stays listed (its own reference) until shut-down.
    TestDownload* request = new TestDownload("http://host.invalid/b.bundle", WithGarbage("OstraFS\0", 8), 16);
    request->DeliverNextPiece();
    ASSERT_NE(nullptr, request->GetOstraWebStream());
    request->Release();
    EXPECT_EQ(1u, OstraWebStream::GetLiveStreamCountForTests());
}
