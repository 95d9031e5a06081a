/*
 * Checks the bytes that object references take in the streamed binary format, in both byte orders,
 * and how their transfer depends on the installed persistent manager. A test passes a bare
 * reference, or one inside Holder, through WritePPtrBytes or Read, each of which runs one transfer
 * over memory. Expected bytes are spelled out by hand, so reader and writer are checked against a
 * fixed layout and not just against each other. The manager is global state: the fixture installs
 * a fake before each of its tests and removes it afterwards. The fake logs the calls that matter,
 * which lets a test prove that a conversion happened, or that none did.
 */
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/ObjectModel/Objects/PersistentManagerInterface.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "SerializeTestSupport.h"

namespace PPtrTransferTestsSupport
{
typedef std::vector<unsigned char> Bytes;
typedef PPtr<Object> ObjectRef;

const TransferInstructionFlags kFileRefs = kSerializedFileReferences;
// The threaded-loading bit comes on top of the file-reference flag because the bit alone leaves
// the data as plain instance IDs.
const TransferInstructionFlags kThreadedFileRefs = (TransferInstructionFlags)(kSerializedFileReferences | 0x800000);

// Knows a few instance IDs and their place in the file being written or read; records every call.
class FakePersistentManager : public IPersistentManager
{
public:
    // Instance ID to {file index, identifier in file}. Both conversions below use this one map, so
    // a single entry serves writing as well as reading.
    std::map<int, std::pair<int32_t, int64_t>> known;
    std::vector<int> toLocal;
    std::vector<std::pair<std::pair<int32_t, int64_t>, bool>> toInstance;
    std::vector<int> reads;
    std::vector<int> preallocated;

    // Logs the request and returns null: the tests check which call was made, not the object that
    // comes back. Preallocation has its own log so that the two ways of filling a pointer can be
    // told apart.
    Object* ReadObject(int instanceID, int) override
    {
        reads.push_back(instanceID);
        return nullptr;
    }
    bool IsObjectAvailable(int) override { return false; }
    Object* GetPartiallyLoadedObject(int) override { return nullptr; }
    Object* PreallocateObjectThreaded(int instanceID) override
    {
        preallocated.push_back(instanceID);
        return nullptr;
    }
    void MakeObjectUnpersistent(int, int) override {}
    // An unknown ID is logged but leaves out untouched, so the caller's initial values stand.
    void InstanceIDToLocalSerializedObjectIdentifier(int instanceID, LocalSerializedObjectIdentifier& out) override
    {
        toLocal.push_back(instanceID);
        auto found = known.find(instanceID);
        if (found == known.end())
            return;
        out.localSerializedFileIndex = found->second.first;
        out.localIdentifierInFile = found->second.second;
    }
    void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& id, int& out,
                                                     bool threaded) override
    {
        std::pair<int32_t, int64_t> pair(id.localSerializedFileIndex, id.localIdentifierInFile);
        toInstance.push_back({pair, threaded});
        // Set first, so a pair that is not in the map becomes the null reference. The map is keyed
        // the other way round, hence the scan; it does not stop at a match, so if two IDs shared a
        // pair the higher one would win.
        out = 0;
        for (const auto& entry : known)
            if (entry.second == pair)
                out = entry.first;
    }
};

// One byte before the reference shows that nothing pads it to a natural boundary.
struct Holder
{
    uint8_t lead = 0xEE;
    ObjectRef ref;
    static const char* GetTypeString() { return "Holder"; }
    // With lead first, the file ID sits at offset 1 and the path ID at offset 5, giving 1 + 4 + 8
    // = 13 bytes.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(lead, "m_Lead");
        transfer.Transfer(ref, "m_Ref");
    }
};

// With kSwap false the result is compared with the little-endian arrays, with true against the
// big-endian ones.
template<bool kSwap, class T>
Bytes WritePPtrBytes(T& value, TransferInstructionFlags flags)
{
    dynamic_array<unsigned char> data;
    MemoryCacheWriter sink(data);
    StreamedBinaryWrite<kSwap> write;
    write.Init(flags).InitWrite(sink);
    write.Transfer(value, "value");
    // The writer is completed before data is copied out. EXPECT is used because ASSERT returns
    // without a value and so cannot stand in a function that returns Bytes.
    EXPECT_TRUE(write.GetCachedWriter().CompleteWriting());
    return Bytes(data.begin(), data.end());
}

// Returns the reader's end position, which the tests compare with the number of bytes the value
// should consume. Pass outOfBounds to learn whether the reader ran past the data.
template<bool kSwap, class T>
size_t Read(const Bytes& bytes, T& value, TransferInstructionFlags flags, bool* outOfBounds = nullptr)
{
    dynamic_array<unsigned char> data;
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(data);
    StreamedBinaryRead<kSwap> read;
    read.Init(flags).InitRead(source, 0, data.size());
    read.Transfer(value, "value");
    if (outOfBounds)
        *outOfBounds = read.GetCachedReader().IsOutOfBounds();
    return read.GetCachedReader().End();
}

class PPtrTransfer : public ::testing::Test
{
protected:
    void SetUp() override { SetIPersistentManager(&m_Manager); }
    // m_Manager dies with the fixture, so the global pointer must be cleared here or it would
    // dangle. GoogleTest builds a new fixture for each test, so the logs start out empty.
    void TearDown() override { SetIPersistentManager(nullptr); }
    FakePersistentManager m_Manager;
};
} // namespace
using namespace PPtrTransferTestsSupport;

// Outside serialized files the instance ID itself is the file ID and the path ID is 0; the
// persistent manager is never asked.
TEST_F(PPtrTransfer, WithoutFileReferencesStoresInstanceIDBothOrders)
{
    struct Case
    {
        int id;
        Bytes little;
        Bytes big;
    };
    // -6 is 0xFFFFFFFA in two's complement, hence FA FF FF FF in little-endian order. The path ID
    // stays zero even then: the sign does not spill into it.
    const Case cases[] = {
        {0, {0xEE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0xEE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x11223344,
         {0xEE, 0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0, 0, 0, 0, 0},
         {0xEE, 0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0, 0, 0, 0, 0}},
        {-6,
         {0xEE, 0xFA, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0},
         {0xEE, 0xFF, 0xFF, 0xFF, 0xFA, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // A decoy: if the manager were asked, this ID would be written as file 9, path 99 instead of
    // as itself.
    m_Manager.known[0x11223344] = {9, 99};
    for (const Case& c : cases)
    {
        Holder holder;
        holder.ref.SetInstanceID(c.id);
        EXPECT_EQ(c.little, WritePPtrBytes<false>(holder, kNoTransferInstructionFlags)) << c.id;
        EXPECT_EQ(c.big, WritePPtrBytes<true>(holder, kNoTransferInstructionFlags)) << c.id;

        Holder little;
        // Starts from another ID so that the case with ID 0 proves the read overwrites the old
        // value.
        little.ref.SetInstanceID(12345);
        EXPECT_EQ(13u, Read<false>(c.little, little, kNoTransferInstructionFlags));
        EXPECT_EQ(c.id, little.ref.GetInstanceID());
        Holder big;
        EXPECT_EQ(13u, Read<true>(c.big, big, kNoTransferInstructionFlags));
        EXPECT_EQ(c.id, big.ref.GetInstanceID());
    }
    EXPECT_TRUE(m_Manager.toLocal.empty());
    EXPECT_TRUE(m_Manager.toInstance.empty());
}

// The path ID bytes are nonzero here. The reader must still step over them, consuming all 12
// bytes, while only the file ID 7 survives.
TEST_F(PPtrTransfer, WithoutFileReferencesReaderDropsPathID)
{
    const Bytes little = {0x07, 0, 0, 0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    const Bytes big = {0, 0, 0, 0x07, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    ObjectRef a, b;
    EXPECT_EQ(12u, Read<false>(little, a, kNoTransferInstructionFlags));
    EXPECT_EQ(12u, Read<true>(big, b, kNoTransferInstructionFlags));
    EXPECT_EQ(7, a.GetInstanceID());
    EXPECT_EQ(7, b.GetInstanceID());
    // The threaded-loading bit alone does not make the data file references.
    ObjectRef c;
    Read<false>(little, c, (TransferInstructionFlags)0x800000);
    EXPECT_EQ(7, c.GetInstanceID());
    EXPECT_TRUE(m_Manager.toInstance.empty());
}

// In serialized files the pair is the file-local identifier, with a path ID wider than 32 bits.
TEST_F(PPtrTransfer, FileReferencesGoldenBothOrders)
{
    // Both halves of the path ID are nonzero: cutting it to 32 bits would lose the 5, and swapping
    // the halves separately would leave them in the wrong order.
    m_Manager.known[0x2A] = {2, 0x0000000500000007LL};
    const Bytes little = {0xEE, 0x02, 0, 0, 0, 0x07, 0, 0, 0, 0x05, 0, 0, 0};
    const Bytes big = {0xEE, 0, 0, 0, 0x02, 0, 0, 0, 0x05, 0, 0, 0, 0x07};
    Holder holder;
    holder.ref.SetInstanceID(0x2A);
    EXPECT_EQ(little, WritePPtrBytes<false>(holder, kFileRefs));
    EXPECT_EQ(big, WritePPtrBytes<true>(holder, kFileRefs));
    EXPECT_EQ((std::vector<int>{0x2A, 0x2A}), m_Manager.toLocal);
    EXPECT_EQ(0x2A, holder.ref.GetInstanceID());

    Holder a, b;
    EXPECT_EQ(13u, Read<false>(little, a, kFileRefs));
    EXPECT_EQ(13u, Read<true>(big, b, kFileRefs));
    EXPECT_EQ(0x2A, a.ref.GetInstanceID());
    EXPECT_EQ(0x2A, b.ref.GetInstanceID());
    // The loop below would check nothing if the log were empty, so the count has to hold first.
    ASSERT_EQ(2u, m_Manager.toInstance.size());
    for (const auto& call : m_Manager.toInstance)
    {
        EXPECT_EQ(2, call.first.first);
        EXPECT_EQ(0x0000000500000007LL, call.first.second);
        EXPECT_FALSE(call.second);
    }
}

TEST_F(PPtrTransfer, FileReferencesPassThreadedLoadingOn)
{
    // Pairs a negative instance ID with the largest signed 64-bit path ID, whose little-endian
    // bytes are seven FF and then 7F.
    m_Manager.known[-3] = {0, 0x7FFFFFFFFFFFFFFFLL};
    const Bytes little = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    ObjectRef ref;
    EXPECT_EQ(12u, Read<false>(little, ref, kThreadedFileRefs));
    EXPECT_EQ(-3, ref.GetInstanceID());
    ASSERT_EQ(1u, m_Manager.toInstance.size());
    EXPECT_TRUE(m_Manager.toInstance[0].second);
}

// A container of references transfers each element through its own reference layout, swapped
// field by field.
TEST_F(PPtrTransfer, VectorOfReferencesSwapped)
{
    // Eight different bytes, so any misplaced byte shows up in the comparison.
    m_Manager.known[5] = {1, 0x0102030405060708LL};
    m_Manager.known[6] = {0, 0x10};
    std::vector<ObjectRef> refs = {ObjectRef(5), ObjectRef(6)};
    // 4 + 2 * 12 = 28 bytes, with no padding between the elements.
    const Bytes big = {0, 0, 0, 2,                                                     // count
                       0, 0, 0, 1, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // first
                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10};                       // second
    EXPECT_EQ(big, WritePPtrBytes<true>(refs, kFileRefs));
    std::vector<ObjectRef> back;
    EXPECT_EQ(big.size(), Read<true>(big, back, kFileRefs));
    EXPECT_EQ(refs, back);
}

// An immediate reference reads the same layout and then fills its pointer: on the loading thread by
// preallocating the target, otherwise by resolving (here: loading) it.
TEST_F(PPtrTransfer, ImmediatePtrReadsPairThenAssigns)
{
    m_Manager.known[40] = {1, 0x123456789LL};
    const Bytes little = {0x01, 0, 0, 0, 0x89, 0x67, 0x45, 0x23, 0x01, 0, 0, 0};
    ImmediatePtr<Object> threaded;
    EXPECT_EQ(12u, Read<false>(little, threaded, kThreadedFileRefs));
    EXPECT_EQ((std::vector<int>{40}), m_Manager.preallocated);
    EXPECT_TRUE(m_Manager.reads.empty());

    ImmediatePtr<Object> mainThread;
    EXPECT_EQ(12u, Read<false>(little, mainThread, kFileRefs));
    EXPECT_EQ((std::vector<int>{40}), m_Manager.reads);
    // Still the one entry from the threaded read, so the second read did not preallocate.
    EXPECT_EQ(1u, m_Manager.preallocated.size());

    ImmediatePtr<Object> empty;
    EXPECT_EQ(Bytes(12, 0), WritePPtrBytes<true>(empty, kNoTransferInstructionFlags));
}

// Without an installed persistent manager nothing converts: a reference writes and reads as null.
TEST(PPtrTransferNoManager, FileReferencesBecomeNull)
{
    // Both references in this test start out non-null, so zero bytes and a zero ID can only come
    // from the failed conversion. TEST instead of TEST_F keeps the fake from being installed.
    ObjectRef ref(77);
    const Bytes written = WritePPtrBytes<false>(ref, kFileRefs);
    EXPECT_EQ(Bytes(12, 0), written);
    const Bytes stored = {0x01, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0};
    ObjectRef back(5);
    EXPECT_EQ(12u, Read<false>(stored, back, kFileRefs));
    EXPECT_EQ(0, back.GetInstanceID());
}

// A reference cut short is reported once as corrupted and reading runs to its end without a crash.
TEST_F(PPtrTransfer, TruncatedReferenceReportsCorruption)
{
    LogCapture log;
    // The file ID is complete, but only 2 of the 8 path ID bytes are there.
    const Bytes cut = {0x07, 0, 0, 0, 0x01, 0x02};
    Holder holder;
    bool outOfBounds = false;
    Read<false>(Bytes(cut.begin(), cut.end()), holder.ref, kNoTransferInstructionFlags, &outOfBounds);
    EXPECT_TRUE(outOfBounds);
    EXPECT_EQ(1u, log.Count("corrupted"));
}
