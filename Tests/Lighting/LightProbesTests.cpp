/*
 * Checks the light probe asset from its stored bytes up to the queries made on it. Most tests
 * build probe data by hand or from a small grid, hand it to a LightProbes object, and then write,
 * read or query that object. Expected streams are assembled separately from the serializer, so an
 * error shared by writer and reader still shows. The fixture hooks a counting callback into a
 * global notification, and because that counter is shared static state, tests set it to zero just
 * before the action they measure. The last test feeds shortened and altered streams to both
 * readers and runs the sampling functions on whatever was loaded.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ProbeMeshGenerator.h"
#include "ProbeTestSupport.h"
#include "Runtime/Lighting/Probes/LightProbeLookup.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Serialize/SafeBinaryReadTestSupport.h"
#include "Support/LogCapture.h"
#include "Support/ObjectStreams.h"
#include "Support/SafeReadObject.h"

using namespace ProbeTestSupport;

namespace LightProbesTestsSupport
{
// The registered callback is a plain function with no context argument, so the count has to live
// in a static. Returning a reference lets tests reset it by assignment.
int& ChangeCount()
{
    static int count = 0;
    return count;
}
void CountChange()
{
    ++ChangeCount();
}

// Byte i is first + step * i, cut to eight bits. HashOfBytes(1, 1) gives the bytes 1 to 16, where
// a misplaced byte shows; a step of 0 gives sixteen equal bytes, so two such hashes sort by their
// first argument.
Hash128 HashOfBytes(uint8_t first, uint8_t step)
{
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.hashData.bytes[i] = (uint8_t)(first + step * i);
    return hash;
}

// Little-endian words and bytes of an expected stream.
struct Stream
{
    std::vector<uint8_t> bytes;
    void Int(int32_t v)
    {
        uint8_t b[4];
        // Copies the value as the host holds it, so the expected bytes are little-endian when the
        // test runs on a little-endian machine.
        memcpy(b, &v, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    void Float(float v)
    {
        // Goes through the bit pattern, not a conversion: 0.5f is appended as 00 00 00 3F.
        int32_t i;
        memcpy(&i, &v, 4);
        Int(i);
    }
    // A hash is sixteen raw bytes with no count in front, unlike strings and arrays.
    void Hash(const Hash128& h) { bytes.insert(bytes.end(), h.hashData.bytes, h.hashData.bytes + 16); }
};

// One tetrahedron, one hull ray, a probe set, two probes and a non-tetrahedralized entry: every
// part of the stored form holds something recognisable.
LightProbeData SmallData()
{
    LightProbeData data;
    Tetrahedron cell = {};
    for (int i = 0; i < 4; ++i)
    {
        // Indices run 0 to 3 and neighbours -1 to -4, so the two groups share no value and a swap
        // between them shows.
        cell.indices[i] = i;
        cell.neighbors[i] = -1 - i;
    }
    // The value names its own cell: row 1, column 2 holds 12 while row 2, column 1 holds 21, which
    // exposes a transposed matrix.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            cell.matrix.Get(r, c) = (float)(10 * r + c);
    // Takes a begin and end pointer, so the address of one local and the address just past it make
    // a range of one element.
    data.m_Tetrahedralization.SetTetrahedra(&cell, &cell + 1);
    const Vector3f ray(1, 2, 3);
    data.m_Tetrahedralization.SetHullRays(&ray, &ray + 1);
    ProbeSetIndex set;
    set.m_Hash = HashOfBytes(1, 1);
    // Offset and size need not fit the two positions below; they are just two different values to
    // find again in the stream.
    set.m_Offset = 5;
    set.m_Size = 6;
    data.m_ProbeSets.push_back(set);
    data.m_Positions.push_back(Vector3f(1, 2, 3));
    data.m_Positions.push_back(Vector3f(4, 5, 6));
    // The key equals the hash of the probe set above, and the value 0 is that set's index in
    // m_ProbeSets.
    data.m_NonTetrahedralizedProbeSetIndexMap.insert(HashOfBytes(1, 1), 0);
    return data;
}

// What a file holds for occlusion records whose two one-value fields carry other counts.
struct StoredProbes
{
    // The two vectors run in parallel, one entry per record. occlusionCounts must be at least as
    // long as indexCounts, because Transfer loops over the latter and indexes both.
    std::vector<int32_t> indexCounts;
    std::vector<int32_t> occlusionCounts;

    static const char* GetTypeString() { return "LightProbes"; }
    // Writes the fields in the order the LightProbes stream has them. The labels are free text, so
    // this layout has to be read back by position and not by name.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        core::string name("stored");
        transfer.Transfer(name, "m_Name");
        int32_t zero = 0;
        // An empty container is stored as its zero count and nothing else, so six zeros skip
        // straight to the occlusion records.
        for (int i = 0; i < 6; ++i) // cells, rays, probe sets, positions, map, coefficients
            transfer.Transfer(zero, "count");
        int32_t records = (int32_t)indexCounts.size();
        transfer.Transfer(records, "records");
        for (size_t r = 0; r < indexCounts.size(); ++r)
        {
            transfer.Transfer(indexCounts[r], "n");
            for (int32_t k = 0; k < indexCounts[r]; ++k)
            {
                // The value tells where it came from: record 2 writes 200, then 201.
                int32_t value = (int32_t)(100 * r + k);
                transfer.Transfer(value, "v");
            }
            transfer.Transfer(occlusionCounts[r], "n");
            for (int32_t k = 0; k < occlusionCounts[r]; ++k)
            {
                // Record 2 writes 2.25, then 2.5. All these values are exact in binary, so the
                // test can compare them with plain equality.
                float value = 0.25f * (float)(k + 1) + (float)r;
                transfer.Transfer(value, "v");
            }
        }
    }
};

// "name:type" per node, indented by level, for the whole tree.
std::string Listing(const TypeTree& tree)
{
    std::string text;
    for (size_t i = 0; i < tree.Nodes().size(); ++i)
    {
        // Visits nodes by their index in the tree's own node list, so the text shows the stored
        // node order as well as the nesting.
        TypeTreeIterator it(&tree, i);
        text += std::string(2 * it.GetNode()->m_Level, ' ') + it.Name().c_str() + ":" + it.Type().c_str() + "\n";
    }
    return text;
}

// Counts notifications for the length of one test. The callback is registered after the base
// fixture is up and removed before the base is torn down, so it does not outlive the test that
// added it.
class LightProbesTest : public ProbeObjectsTest
{
protected:
    void SetUp() override
    {
        ProbeObjectsTest::SetUp();
        // The static count survives from one test to the next within the process, so it has to be
        // cleared here.
        ChangeCount() = 0;
        GlobalCallbacks::Get().lightProbesChanged.Register(&CountChange);
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().lightProbesChanged.Unregister(&CountChange);
        ProbeObjectsTest::TearDown();
    }
};
} // namespace LightProbesTestsSupport

using namespace LightProbesTestsSupport;

// Compares the written bytes with a stream put together by hand, then checks excerpts of the type
// tree, then loads the object three ways. The tree made here is reused for the last of those
// loads.
TEST_F(LightProbesTest, StoredFormIsTheDocumentedStreamAndTree)
{
    LightProbes& probes = New<LightProbes>();
    probes.SetName("probes");
    probes.SetLightProbeData(SmallData());
    SphericalHarmonicsL2 coefficients[2];
    // All 54 values differ: probe 0 holds 0 to 26 and probe 1 holds 100 to 126.
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < 27; ++i)
            coefficients[p].sh[i] = (float)(p * 100 + i);
    probes.SetBakedCoefficients(coefficients, 2);
    LightProbeOcclusion occlusion[2];
    // The second record is left as constructed, so the stream also has to show the defaults, index
    // -2 and occlusion 1.
    occlusion[0].Set(3, 0.5f);
    probes.SetBakedLightOcclusion(occlusion, 2);

    Stream expected;
    // A string is its length and then its characters, padded with zeros to a multiple of four: six
    // characters take two bytes of padding, so the name fills 4 + 8 = 12 bytes.
    expected.Int(6);
    expected.bytes.insert(expected.bytes.end(), {'p', 'r', 'o', 'b', 'e', 's', 0, 0});
    expected.Int(1);
    for (int i = 0; i < 4; ++i)
        expected.Int(i);
    for (int i = 0; i < 4; ++i)
        expected.Int(-1 - i);
    for (int r = 0; r < 3; ++r) // row by row
        for (int c = 0; c < 4; ++c)
            expected.Float((float)(10 * r + c));
    expected.Int(1);
    expected.Float(1), expected.Float(2), expected.Float(3);
    expected.Int(1);
    expected.Hash(HashOfBytes(1, 1));
    expected.Int(5), expected.Int(6);
    expected.Int(2);
    for (int i = 1; i <= 6; ++i)
        expected.Float((float)i);
    // The map is stored like an array: a count, then each key followed by its value.
    expected.Int(1);
    expected.Hash(HashOfBytes(1, 1));
    expected.Int(0);
    expected.Int(2);
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < 27; ++i)
            expected.Float((float)(p * 100 + i));
    expected.Int(2);
    // Both fields of a record are counted arrays of one value, so each record takes four words:
    // count, index, count, occlusion.
    expected.Int(1), expected.Int(3), expected.Int(1), expected.Float(0.5f);
    expected.Int(1), expected.Int(-2), expected.Int(1), expected.Float(1.0f);

    // The object is written once here; the same bytes serve the comparison below and two of the
    // three read passes.
    dynamic_array<uint8_t> written = TestSupport::WriteObjectStreamed<false>(probes);
    EXPECT_EQ(expected.bytes, std::vector<uint8_t>(written.begin(), written.end()));

    TypeTree tree;
    GenerateTypeTree(probes, tree);
    const std::string listing = Listing(tree);
    // Commas separate the parts; literals without a comma between them join into one. Each part
    // must appear unbroken in the listing, and the breaks leave out long regular runs such as e11
    // to e22. The sh index is padded to two characters, which is why both "sh[ 9]" and "sh[10]"
    // are pinned.
    const char* const kParts[] = {
        "Base:LightProbes\n  m_Name:string\n",
        "  m_Data:LightProbeData\n    m_Tetrahedralization:ProbeSetTetrahedralization\n"
        "      m_Tetrahedra:vector\n        Array:Array\n          size:int\n          data:Tetrahedron\n"
        "            indices[0]:int\n            indices[1]:int\n            indices[2]:int\n            indices[3]:int\n"
        "            neighbors[0]:int\n            neighbors[1]:int\n            neighbors[2]:int\n            neighbors[3]:int\n"
        "            matrix:Matrix3x4f\n              e00:float\n              e01:float\n              e02:float\n"
        "              e03:float\n              e10:float\n",
        "              e23:float\n      m_HullRays:vector\n        Array:Array\n          size:int\n"
        "          data:Vector3f\n            x:float\n            y:float\n            z:float\n"
        "    m_ProbeSets:vector\n      Array:Array\n        size:int\n        data:ProbeSetIndex\n"
        "          m_Hash:Hash128\n            bytes[0]:UInt8\n",
        "            bytes[15]:UInt8\n          m_Offset:int\n          m_Size:int\n    m_Positions:vector\n",
        "    m_NonTetrahedralizedProbeSetIndexMap:map\n      Array:Array\n        size:int\n        data:pair\n"
        "          first:Hash128\n",
        "          second:int\n  m_BakedCoefficients:vector\n    Array:Array\n      size:int\n"
        "      data:SphericalHarmonicsL2\n        sh[ 0]:float\n",
        "        sh[ 9]:float\n        sh[10]:float\n",
        "        sh[26]:float\n  m_BakedLightOcclusion:vector\n    Array:Array\n      size:int\n"
        "      data:LightProbeOcclusion\n        m_BakedLightIndex:staticvector\n          Array:Array\n"
        "            size:int\n            data:int\n        m_Occlusion:staticvector\n          Array:Array\n"
        "            size:int\n            data:float\n",
    };
    // Each part is searched from the start of the listing, so this proves that the part is
    // present, not where it stands relative to the others.
    for (const char* part : kParts)
        EXPECT_NE(std::string::npos, listing.find(part)) << part << "\nin\n" << listing;

    // Read back in both byte orders and through the tree.
    for (int how = 0; how < 3; ++how)
    {
        LightProbes& loaded = New<LightProbes>();
        // Pass 1 needs bytes in the other order, so it writes the object again; passes 0 and 2
        // share the bytes already checked above.
        dynamic_array<uint8_t> bytes = how == 1 ? TestSupport::WriteObjectStreamed<true>(probes) : written;
        if (how == 0)
            TestSupport::ReadObjectStreamed<false>(bytes, loaded);
        else if (how == 1)
            TestSupport::ReadObjectStreamed<true>(bytes, loaded);
        else
            TestSupport::ReadObjectSafely(loaded, tree, bytes);
        const LightProbeData& data = loaded.GetData();
        EXPECT_STREQ("probes", loaded.GetName());
        // Has to be an ASSERT: the next checks index element 0, which does not exist if the load
        // came back empty.
        ASSERT_EQ(1u, data.m_Tetrahedralization.m_Tetrahedra.size()) << how;
        // A raw comparison makes the floats match bit for bit and covers indices, neighbours and
        // matrix at once.
        EXPECT_EQ(0, memcmp(&probes.GetData().m_Tetrahedralization.m_Tetrahedra[0], &data.m_Tetrahedralization.m_Tetrahedra[0],
                            sizeof(Tetrahedron)));
        EXPECT_EQ(Vector3f(1, 2, 3), data.m_Tetrahedralization.m_HullRays[0]);
        ASSERT_EQ(1u, data.m_ProbeSets.size());
        EXPECT_EQ(HashOfBytes(1, 1), data.m_ProbeSets[0].m_Hash);
        EXPECT_EQ(6, data.m_ProbeSets[0].m_Size);
        EXPECT_EQ(2, data.GetNumProbes());
        EXPECT_EQ(1u, data.m_NonTetrahedralizedProbeSetIndexMap.size());
        ASSERT_EQ(2u, loaded.GetBakedCoefficients().size());
        // Last value of the second probe: 1 * 100 + 26.
        EXPECT_EQ(126.0f, loaded.GetBakedCoefficients()[1].sh[26]);
        ASSERT_EQ(2u, loaded.GetBakedLightOcclusion().size());
        EXPECT_EQ(3, loaded.GetBakedLightOcclusion()[0].GetBakedLightIndex());
        EXPECT_EQ(0.5f, loaded.GetBakedLightOcclusion()[0].GetOcclusion());
        EXPECT_EQ(-2, loaded.GetBakedLightOcclusion()[1].GetBakedLightIndex());
    }
}

// Feeds a stream no current writer would produce here, with zero, one, two or three values where
// one is expected. A reader that failed to consume the surplus would start the following record at
// the wrong place.
TEST_F(LightProbesTest, OcclusionValuesTakeTheFirstStoredValueOrTheDefault)
{
    StoredProbes stored;
    // Record 3 has three indices but one occlusion value, so the two counts of a record have to be
    // honoured separately.
    stored.indexCounts = {1, 0, 2, 3};
    stored.occlusionCounts = {1, 0, 2, 1};
    dynamic_array<uint8_t> bytes = SafeReadTest::Write(stored, false);
    LightProbes& loaded = New<LightProbes>();
    TestSupport::ReadObjectStreamed<false>(bytes, loaded);
    const dynamic_array<LightProbeOcclusion>& records = loaded.GetBakedLightOcclusion();
    ASSERT_EQ(4u, records.size());
    struct Expect { int index; float occlusion; };
    // Record 0 takes 0 and 0.25. Record 1 has no values and takes the defaults. Record 2 stores
    // 200, 201 and 2.25, 2.5 and keeps the first of each. Record 3 stores 300, 301, 302 and keeps
    // 300; its 3.25 is found just if the two extra indices were consumed.
    const Expect expected[] = {{0, 0.25f}, {-2, 1.0f}, {200, 2.25f}, {300, 3.25f}};
    for (size_t r = 0; r < 4; ++r)
    {
        EXPECT_EQ(expected[r].index, records[r].GetBakedLightIndex()) << r;
        EXPECT_EQ(expected[r].occlusion, records[r].GetOcclusion()) << r;
    }
}

TEST_F(LightProbesTest, EveryTransferAndCoefficientChangeIsAnnounced)
{
    LightProbes& probes = New<LightProbes>();
    // Clears whatever creating the object may have announced, so the exact count of 1 below
    // belongs to SetLightProbeData alone.
    ChangeCount() = 0;
    probes.SetLightProbeData(ProbeMeshGenerator::BuildGrid(1, 1, 1).data);
    EXPECT_EQ(1, ChangeCount());
    // A 1 x 1 x 1 grid has 2 x 2 x 2 = 8 corners, one probe each. Setting the data also sizes the
    // coefficients to match and fills them with zero.
    EXPECT_EQ(8u, probes.GetBakedCoefficients().size());
    for (const SphericalHarmonicsL2& sh : probes.GetBakedCoefficients())
        for (float v : sh.sh)
            EXPECT_EQ(0.0f, v);
    // The occlusion array is sized along with the data too, each record holding the defaults.
    ASSERT_EQ(8u, probes.GetBakedLightOcclusion().size());
    for (const LightProbeOcclusion& record : probes.GetBakedLightOcclusion())
    {
        EXPECT_EQ(-2, record.GetBakedLightIndex());
        EXPECT_EQ(1.0f, record.GetOcclusion());
    }

    // One row of the table: a label for failure messages, the action, and whether it must notify.
    // The actions capture by reference and run in sequence on the same object, so each one sees
    // what earlier ones left behind.
    struct Step { const char* what; std::function<void()> action; bool announced; };
    dynamic_array<SphericalHarmonicsL2> realtime;
    // Eight entries match the eight probes, which is what SetRealtimeCoefficients requires; the
    // array of three below is there to be refused.
    realtime.resize_initialized(8);
    dynamic_array<SphericalHarmonicsL2> wrongLength;
    wrongLength.resize_initialized(3);
    LightProbeOcclusion record;
    const Step steps[] = {
        {"coefficients", [&] { probes.SetBakedCoefficients(probes.GetBakedCoefficients().data(), 8); }, true},
        {"zero coefficients", [&] { probes.ZeroBakedCoefficients(); }, true},
        {"occlusion", [&] { probes.SetBakedLightOcclusion(&record, 1); }, false},
        {"zero occlusion", [&] { probes.ZeroBakedLightOcclusion(); }, false},
        {"realtime source", [&] { probes.SetRealtimeCoefficients(&realtime); }, true},
        {"realtime of the wrong length", [&] { probes.SetRealtimeCoefficients(&wrongLength); }, false},
        {"null realtime with probes", [&] { probes.SetRealtimeCoefficients(nullptr); }, false},
        {"write", [&] { TestSupport::WriteObjectStreamed<false>(probes); }, true},
        {"type tree", [&] { TypeTree tree; GenerateTypeTree(probes, tree); }, true},
        {"reference remapping", [&] { RemapPPtrTransfer remap(kNoTransferInstructionFlags, true); probes.VirtualRedirectTransfer(remap); }, true},
        {"read", [&] {
             // Writing announces a change as well. The count is cleared after the write, so that
             // the read alone has to account for the notification.
             dynamic_array<uint8_t> bytes = TestSupport::WriteObjectStreamed<false>(probes);
             ChangeCount() = 0;
             TestSupport::ReadObjectStreamed<false>(bytes, New<LightProbes>());
         }, true},
    };
    for (const Step& step : steps)
    {
        ChangeCount() = 0;
        step.action();
        // An announced step may notify more than once, so the check is for at least one; a silent
        // step must leave exactly zero.
        if (step.announced)
            EXPECT_LE(1, ChangeCount()) << step.what;
        else
            EXPECT_EQ(0, ChangeCount()) << step.what;
    }
    // Neither the wrong length nor null replaced the source set before them. The same address
    // comes back, so the asset refers to the caller's array, which must therefore outlive its use.
    EXPECT_EQ(&realtime, probes.GetRealtimeCoefficients());
    // Zeroing after a single record was set keeps the length at one; it does not grow back to the
    // eight probes.
    EXPECT_EQ(1u, probes.GetBakedLightOcclusion().size());

    // Without probes a null source is the right length.
    LightProbes& empty = New<LightProbes>();
    ChangeCount() = 0;
    empty.SetRealtimeCoefficients(nullptr);
    EXPECT_EQ(1, ChangeCount());
    // Eight entries against no probes is a mismatch, so the null source stays.
    empty.SetRealtimeCoefficients(&realtime);
    EXPECT_EQ(nullptr, empty.GetRealtimeCoefficients());
}

// Covers the ordering of hashes, the lookup that relies on it, and the separate pending map with
// its own lookup.
TEST_F(LightProbesTest, ProbeSetsAreFoundByHashInLittleEndianWordOrder)
{
    // Byte 7 outweighs byte 0 in the first word; the second word decides on a tie.
    Hash128 low, high, secondWord;
    low.hashData.bytes[0] = 0xFF;
    high.hashData.bytes[7] = 0x01;
    secondWord.hashData.bytes[0] = 0xFF;
    secondWord.hashData.bytes[8] = 0x01;
    // With little-endian words, the first word of low is 0xFF and that of high is 2 to the power
    // 56, so low sorts first although its byte 0 is larger. A plain bytewise comparison would give
    // the opposite answer.
    EXPECT_TRUE(ProbeHash128Less()(low, high));
    EXPECT_FALSE(ProbeHash128Less()(high, low));
    EXPECT_TRUE(ProbeHash128Less()(low, secondWord));
    EXPECT_TRUE(ProbeHash128Less()(secondWord, high));
    // A hash must not be less than itself; sorted containers and binary search depend on that.
    EXPECT_FALSE(ProbeHash128Less()(low, low));

    LightProbeData data;
    // Inserted out of order, so the sorted place of a key differs from its set index: 30 has index
    // 1 but sorts last. Returning the place instead of the stored index would fail below.
    const Hash128 keys[] = {HashOfBytes(10, 0), HashOfBytes(30, 0), HashOfBytes(20, 0)};
    for (int i = 0; i < 3; ++i)
    {
        ProbeSetIndex set;
        set.m_Hash = keys[i];
        set.m_Offset = 100 * (i + 1);
        set.m_Size = i + 1;
        data.m_ProbeSets.push_back(set);
        data.m_NonTetrahedralizedProbeSetIndexMap.insert(keys[i], i);
    }
    data.m_NonTetrahedralizedProbeSetIndexMap.insert(HashOfBytes(40, 0), 7); // an index past the sets
    LightProbes& probes = New<LightProbes>();
    probes.SetLightProbeData(data);
    struct Case { Hash128 hash; int offset, size; };
    const Case cases[] = {
        {keys[0], 100, 1}, {keys[1], 200, 2}, {keys[2], 300, 3},
        {HashOfBytes(25, 0), -1, 0}, // between two keys: not the neighbour
        {HashOfBytes(99, 0), -1, 0},
        {HashOfBytes(40, 0), -1, 0}, // the stored index names no set
    };
    for (const Case& c : cases)
    {
        // Starts with values that are no valid answer here, so a miss has to write -1 and 0 itself
        // and not just leave the arguments alone.
        int offset = 9, size = 9;
        probes.GetNonTetrahedralizedProbeSetIndexOffsetAndSize(c.hash, offset, size);
        EXPECT_EQ(c.offset, offset);
        EXPECT_EQ(c.size, size);
    }

    // The pending map keeps sets that share a hash; a lookup finds one of them.
    ProbeSetIndex twin = data.m_ProbeSets[0];
    // Same hash as the first set with a different offset, so the result of a lookup shows which of
    // the two was found.
    twin.m_Offset = 555;
    data.m_ProbeSets.push_back(twin);
    probes.SetPendingData(data.m_ProbeSets);
    const LightProbes::PendingProbeSetMap& pending = probes.GetPendingProbeSets();
    ASSERT_EQ(4u, pending.size());
    // Checks that no entry is less than the one before it, which allows equal neighbours; a strict
    // order would reject the twins.
    for (size_t i = 1; i < pending.size(); ++i)
        EXPECT_FALSE(ProbeHash128Less()(pending[i].hash, pending[i - 1].hash));
    // Either twin is a correct answer, since the order among equal keys is not fixed.
    const int found = LightProbes::GetPendingCoefficientsOffset(pending, keys[0]);
    EXPECT_TRUE(found == 100 || found == 555);
    EXPECT_EQ(300, LightProbes::GetPendingCoefficientsOffset(pending, keys[2]));
    EXPECT_EQ(-1, LightProbes::GetPendingCoefficientsOffset(pending, HashOfBytes(25, 0)));
    probes.ApplyFromSceneLoad();
    // The asset still has its own three sets. The count falls from four to three, so the call
    // replaced the pending list and did not add to it.
    EXPECT_EQ(3u, probes.GetPendingProbeSets().size());
}

TEST_F(LightProbesTest, DataQueriesCopiesAndTheContextFromTheAsset)
{
    LightProbeData data = ProbeMeshGenerator::BuildGrid(1, 1, 1).data;
    const Vector3f* position = nullptr;
    // Valid indices run from 0 to 7, and the last probe sits at the far corner of the grid. The
    // result is a pointer to the position, not a copy.
    EXPECT_TRUE(data.GetPosition(7, position));
    EXPECT_EQ(Vector3f(1, 1, 1), *position);
    const Vector3f* untouched = position;
    // Index 8 is one past the end and -1 one before the start. Both return false and must leave
    // the caller's pointer as it was.
    EXPECT_FALSE(data.GetPosition(8, position));
    EXPECT_FALSE(data.GetPosition(-1, position));
    EXPECT_EQ(untouched, position);

    const Hash128 hash = data.m_Tetrahedralization.GetHash();
    LightProbeData copy;
    copy = data;
    EXPECT_EQ(hash, copy.m_Tetrahedralization.GetHash());
    // Edits the ray directly, with no call to tell the owner. The hash still has to change, so it
    // must be worked out from the current contents.
    copy.m_Tetrahedralization.m_HullRays.data()[3].x += 1.0f;
    EXPECT_NE(hash, copy.m_Tetrahedralization.GetHash());
    data.m_NonTetrahedralizedProbeSetIndexMap.insert(Hash128(), 0);
    data.Clear();
    EXPECT_EQ(0, data.GetNumProbes());
    EXPECT_TRUE(data.m_Tetrahedralization.m_Tetrahedra.empty());
    EXPECT_TRUE(data.m_Tetrahedralization.m_HullRays.empty());
    // Clear empties probes, cells and rays but leaves this map alone, so its one entry is still
    // there.
    EXPECT_EQ(1u, data.m_NonTetrahedralizedProbeSetIndexMap.size());

    // The context points into an asset with probes, and at nothing for one without.
    LightProbes& probes = New<LightProbes>();
    SphericalHarmonicsL2 ambient;
    ambient.SetZero();
    ambient.sh[0] = 0.75f;
    LightProbeContext context;
    InitLightProbeContext(context, &probes, true, true, 0.5f, ambient);
    // Without probes the data pointer is null, yet the ambient probe is still filled in.
    EXPECT_EQ(nullptr, context.data);
    EXPECT_EQ(0.75f, context.ambientProbe.sh[0]);
    probes.SetLightProbeData(copy);
    dynamic_array<SphericalHarmonicsL2> realtime;
    // One entry per probe of the copied grid; any other length would be refused and the context
    // would see no realtime source.
    realtime.resize_initialized(8);
    probes.SetRealtimeCoefficients(&realtime);
    InitLightProbeContext(context, &probes, true, false, 0.5f, ambient);
    // These are addresses of the asset's own members, not copies, so the context is usable just as
    // long as the asset lives and must be set up again for another one.
    EXPECT_EQ(&probes.GetData(), context.data);
    EXPECT_EQ(&probes.GetBakedCoefficients(), context.bakedCoefficients);
    EXPECT_EQ(&probes.GetBakedLightOcclusion(), context.occlusion);
    EXPECT_EQ(&realtime, context.realtimeCoefficients);
    EXPECT_EQ(0.5f, context.realtimeWeight);
    EXPECT_EQ(1u, (unsigned)context.probesBaked);
    EXPECT_EQ(0u, (unsigned)context.tetrahedraUsable);
    InitLightProbeContext(context, &probes, false, true, 1.0f, ambient);
    // With the third argument false the flag stays 0 even though the fourth is true, so both are
    // needed.
    EXPECT_EQ(0u, (unsigned)context.tetrahedraUsable);
    // The same context still held a realtime pointer from the calls above; a null asset has to
    // clear it.
    InitLightProbeContext(context, nullptr, true, true, 1.0f, ambient);
    EXPECT_EQ(nullptr, context.realtimeCoefficients);
}

TEST_F(LightProbesTest, DamagedStreamsLoadWithoutReadingPastTheirData)
{
    // Every truncation and a run of byte changes of a real asset's stream; then the loaded data is
    // walked and interpolated as a renderer would.
    LightProbes& probes = New<LightProbes>();
    // A 2 x 1 x 1 grid has 3 x 2 x 2 = 12 corners, so 12 probes. The three occlusion records set
    // below are fewer than that, which leaves most probes without a record.
    probes.SetLightProbeData(ProbeMeshGenerator::BuildGrid(2, 1, 1).data);
    LightProbeOcclusion records[3];
    records[2].Set(4, 0.25f);
    probes.SetBakedLightOcclusion(records, 3);
    const dynamic_array<uint8_t> intact = TestSupport::WriteObjectStreamed<false>(probes);
    TypeTree tree;
    GenerateTypeTree(probes, tree);
    // The readers report the damage; the console stays quiet.
    SetLogEntryHandler(&ConsoleLineRecorder::Record);
    // The fixed seed makes each run produce the same changes, so a failing variant can be
    // repeated. Unsigned arithmetic wraps by definition, which the generator relies on.
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    // The first intact.size() variants are the prefixes of 0, 1, 2 and so on bytes. The 400 after
    // them keep the full length and overwrite four bytes each, some of which may hit the same
    // place. The shifts drop the low bits, which repeat soonest in this kind of generator.
    for (size_t variant = 0; variant < intact.size() + 400; ++variant)
    {
        dynamic_array<uint8_t> bytes = intact;
        if (variant < intact.size())
            bytes.resize_uninitialized(variant);
        else
            for (int k = 0; k < 4; ++k)
                bytes[(next() >> 8) % bytes.size()] = (uint8_t)(next() >> 16);
        LightProbes& loaded = New<LightProbes>();
        // Even variants use the streamed reader and odd ones the tree reader, so a given prefix
        // length goes through one of them.
        if (variant % 2 == 0)
            TestSupport::ReadObjectStreamed<false>(bytes, loaded);
        else
            TestSupport::ReadObjectSafely(loaded, tree, bytes);
        LightProbeContext context;
        InitLightProbeContext(context, &loaded, true, true, 1.0f, SphericalHarmonicsL2());
        // The same index as the record set above, so the attenuation lookups have something to
        // match when that record survives.
        const int32_t light = 4;
        for (const Vector3f& p : {Vector3f(0.5f, 0.5f, 0.5f), Vector3f(9, -3, 2), Vector3f(1.5f, 0.2f, 0.9f)})
        {
            LightProbeSamplingCoordinates c;
            // The third argument ranges from -8 to 55, so it is sometimes negative and sometimes
            // far beyond the cells of the grid.
            CalculateLightProbeSamplingCoordinates(context, p, (int)(next() % 64) - 8, c);
            SphericalHarmonicsL2 sh;
            InterpolateLightProbeCoefficients(context, c, sh);
            GetInterpolatedLightAttenuation(context, c, &light);
        }
        // Runs from one below the first probe to two past the last of the original twelve.
        for (int probe = -1; probe < 14; ++probe)
            GetNonInterpolatedLightAttenuation(context, probe, &light);
        // Destroyed in each round; otherwise one object per variant would pile up until the test
        // ends.
        DestroySingleObject(&loaded);
    }
    SetLogEntryHandler(nullptr);
}
