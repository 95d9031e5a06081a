/*
 * Tests the mapping between file identifiers and instance IDs, then the manager built on it. The
 * Remapper tests need no files: they check which IDs are handed out, forgotten or reserved as a
 * range. The fixture tests write small serialized files, ask the manager for an instance ID by
 * path and local ID, and then query, read, destroy or unload. Getting an ID does not open the
 * file; a query about its contents does. The last test runs a second thread against the main
 * thread.
 */
#include <limits.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/SerializedFile/SerializedFile.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Tests/Persistence/PersistentManager/PersistentManagerTestSupport.h"

// The macro and the static members below need exactly one definition in the program, so they stand
// here and not in the shared header.
IMPLEMENT_OBJECT_SERIALIZE(PMThing)
IMPLEMENT_OBJECT_SERIALIZE(PMAbstract)

int PMThing::s_Awakened = 0;
int PMThing::s_DereferenceWhileReading = 0;
bool PMThing::s_DereferenceTried = false;
Object* PMThing::s_DereferenceResult = nullptr;

using pmtest::PersistentManagerTest;
using pmtest::Stored;

namespace
{
// Copies into a standard vector, which gtest can compare and print against a braced list.
std::vector<int64_t> ToVector(const dynamic_array<int64_t>& ids)
{
    return std::vector<int64_t>(ids.begin(), ids.end());
}

// Reads the table without a lock, so call it only when no other thread may be changing it.
int CountRegisteredObjects()
{
    return (int)Object::ms_IDToPointer->size();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Instance IDs

TEST(RemapperTest, GeneratesEvenIDsFromTwoAndMapsBothWays)
{
    Remapper remapper;
    // IDs go up in steps of two from 2. Asking again for a known identifier gives its old ID and
    // uses up no new one.
    EXPECT_EQ(2, remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(0, 5)));
    EXPECT_EQ(4, remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(1, -7)));
    EXPECT_EQ(2, remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(0, 5)));
    // A negative file index means no file: the answer is 0 and the counter stays at 4.
    EXPECT_EQ(0, remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(-1, 5)));
    EXPECT_EQ(4, remapper.GetHighestInstanceID());

    SerializedObjectIdentifier out;
    ASSERT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(4, out));
    EXPECT_EQ(1, out.serializedFileIndex);
    EXPECT_EQ(-7, out.localIdentifierInFile);
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(6, out));
    // A failed look-up overwrites the result with file -1 and local 0, so the values found just
    // before do not linger.
    EXPECT_EQ(-1, out.serializedFileIndex);
    EXPECT_EQ(0, out.localIdentifierInFile);

    // A forgotten ID is never handed out again.
    EXPECT_TRUE(remapper.Remove(2));
    EXPECT_FALSE(remapper.IsPersistent(2));
    // The counter is not wound back by Remove: the same identifier now gets 6, the ID after 4, and
    // not its old 2.
    EXPECT_EQ(6, remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(0, 5)));
}

// Every way of forgetting a mapping: a later look-up of the same identifier must hand out a new
// ID, never the forgotten one, however recently it was looked up.
TEST(RemapperTest, ForgottenMappingsAreNeverAnsweredAgain)
{
    Remapper remapper;
    std::vector<int> first;
    // 15000 identifiers get the even IDs 2 to 30000, file after file, so file 1 takes the entries
    // 5000 to 9999 of the list.
    for (int file = 0; file < 3; ++file)
        for (int64_t local = 1; local <= 5000; ++local)
            first.push_back(remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(file, local)));
    // Looked up again: the same IDs.
    size_t at = 0;
    for (int file = 0; file < 3; ++file)
        for (int64_t local = 1; local <= 5000; ++local)
            ASSERT_EQ(remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(file, local)), first[at++]);

    // This look-up comes right before the removal on purpose: an answer remembered from it would
    // show up as the old ID two lines on.
    const int removed = remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(0, 7));
    ASSERT_TRUE(remapper.Remove(removed));
    const int renewed = remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(0, 7));
    EXPECT_NE(renewed, removed);
    SerializedObjectIdentifier back;
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(removed, back));

    // Drops all mappings of file 1 at once; the loop then asks for each of them again.
    remapper.RemoveCompletePathID(1);
    for (int64_t local = 1; local <= 5000; ++local)
    {
        const int id = remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(1, local));
        // Local IDs start at 1, hence the minus one: local 1 of file 1 is entry 5000. Being above
        // the last first-round ID also rules out an ID that belonged to another object.
        ASSERT_NE(id, first[5000 + (size_t)local - 1]) << local;
        ASSERT_GT(id, first.back());
    }
    // The other files keep theirs.
    EXPECT_EQ(remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(2, 5000)), first.back());

    const int highest = remapper.GetHighestInstanceID();
    remapper.Clear();
    EXPECT_EQ(remapper.GetMappedCount(), 0u);
    // Clear empties the maps but keeps the counter, so IDs still held elsewhere cannot come to
    // mean a different object.
    EXPECT_GT(remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(2, 5000)), highest);
}

TEST(RemapperTest, PreallocatedRangeMapsArithmeticallyUntilClosed)
{
    Remapper remapper;
    for (int i = 0; i < 4; ++i)
        remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(0, i + 1)); // 2 .. 8
    int first = 0;
    // Local IDs 0 to 5 are reserved for file 3. The highest ID so far is 8, so the range starts at
    // 10 and ends at 10 + 2 * 5 = 20.
    ASSERT_TRUE(remapper.SetupRemappingRange(3, 0, 5, first));
    EXPECT_EQ(10, first);
    EXPECT_EQ(20, remapper.GetRangeLast());
    EXPECT_EQ(20, remapper.GetHighestInstanceID());
    // Inside the range the ID is computed as first + 2 * local, here 10 + 2 * 4 = 18.
    EXPECT_EQ(18, remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(3, 4)));
    EXPECT_EQ(0u + 4, remapper.GetMappedCount()); // range IDs stay out of the maps

    SerializedObjectIdentifier out;
    ASSERT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(18, out));
    EXPECT_EQ(3, out.serializedFileIndex);
    EXPECT_EQ(4, out.localIdentifierInFile);
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(21, out)); // outside: the maps decide
    // An identifier of the file the range was not sized for gets a mapped ID after the range.
    EXPECT_EQ(22, remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(3, 6)));
    // Only one range at a time.
    EXPECT_FALSE(remapper.SetupRemappingRange(4, 0, 1, first));

    // Closing the range forgets its computed IDs, such as 18, while 22 was entered in the maps and
    // stays valid.
    remapper.ClearRemappingRange();
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(18, out));
    EXPECT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(22, out));
}

// The range has a place for local ID 0 even when the smallest one is 1. Largest 20 therefore takes
// 21 IDs of step two, which is the growth of 42.
TEST(RemapperTest, RangeOfLargestLocalIDTwentyGrowsTheHighestIDByFortyTwo)
{
    Remapper remapper;
    remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(0, 1));
    int before = remapper.GetHighestInstanceID();
    int first = 0;
    ASSERT_TRUE(remapper.SetupRemappingRange(1, 1, 20, first));
    EXPECT_EQ(before + 42, remapper.GetHighestInstanceID());
    EXPECT_EQ(before + 2, first);
    remapper.ClearRemappingRange();
    // The next ID follows the end of the closed range: before is 2, the range covers 4 to 44, and
    // this one is 46. The reserved IDs are not reused.
    EXPECT_EQ(before + 44, remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(0, 2)));
}

// A refused range must leave no trace: the output argument, the active flag and the counter are
// each checked after every refusal.
TEST(RemapperTest, RefusesRangesThatDoNotFitAndLeavesTheCounterAlone)
{
    struct Case
    {
        int fileIndex;
        int64_t smallest;
        int64_t largest;
    } cases[] = {
        {1, -1, 5},                 // a negative local identifier
        {1, 0, (int64_t)1 << 30},   // first + 2M passes INT_MAX
        {1, 0, (int64_t)1 << 40},   // a 64-bit M
        {-1, 0, 5},                 // no file
    };
    for (const Case& c : cases)
    {
        Remapper remapper;
        remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(0, 1));
        // A value that no range could start at, so any write to it on failure is noticed.
        int first = -5;
        EXPECT_FALSE(remapper.SetupRemappingRange(c.fileIndex, c.smallest, c.largest, first)) << c.largest;
        EXPECT_EQ(-5, first);
        EXPECT_FALSE(remapper.IsRemappingRangeActive());
        EXPECT_EQ(2, remapper.GetHighestInstanceID());
        // The next ID is 4, straight after the 2 handed out above, so the refused range reserved
        // nothing.
        EXPECT_EQ(4, remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(1, 3)));
    }
    // The largest range that still fits is accepted.
    Remapper remapper;
    int first = 0;
    // With first at 2 the largest local ID is 1073741822, and the range ends at 2 + 2 * 1073741822
    // = 2147483646, one below INT_MAX. One more step of two would overflow.
    EXPECT_TRUE(remapper.SetupRemappingRange(0, 0, (INT_MAX - 2) / 2, first));
    EXPECT_LE(remapper.GetRangeLast(), INT_MAX);
    EXPECT_EQ(0, remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(1, 1))); // ID space used up
}

TEST_F(PersistentManagerTest, InstallsItselfAndResolvesPathAndFileIDWithoutReading)
{
    EXPECT_EQ(m_Manager, GetIPersistentManager());
    EXPECT_EQ(m_Manager, &GetPersistentManager());
    size_t streams = m_Manager->GetStreamCount();
    // The file need not exist: path and local ID are enough for an instance ID, and the path is
    // entered as a stream on the way.
    int id = m_Manager->GetInstanceIDFromPathAndFileID(P("never/seen.assets"), 12);
    EXPECT_EQ(2, id);
    EXPECT_EQ(4, m_Manager->GetInstanceIDFromPathAndFileID(P("never/seen.assets"), 13));
    EXPECT_EQ(id, m_Manager->GetInstanceIDFromPathAndFileID(P("NEVER/seen.assets"), 12));
    // Three calls with two spellings added a single stream, as the capitals name the same path.
    EXPECT_EQ(streams + 1, m_Manager->GetStreamCount());
    EXPECT_FALSE(m_Manager->IsStreamLoaded(P("never/seen.assets")));
    EXPECT_EQ(12, m_Manager->GetLocalFileID(id));
    EXPECT_EQ(P("never/seen.assets"), m_Manager->GetPathName(id));
    // Generated IDs are even, so 3 belongs to no object; the answers are 0 and an empty path.
    EXPECT_EQ(0, m_Manager->GetLocalFileID(3));
    EXPECT_EQ("", m_Manager->GetPathName(3));
    EXPECT_FALSE(m_Manager->IsObjectAvailable(id)); // the file does not exist
}

// ---------------------------------------------------------------------------------------------
// Files and queries

TEST_F(PersistentManagerTest, QueriesAFileAndReopensItAfterUnloading)
{
    // Each row is path ID, value, reference file, reference path ID and class ID. Class 351 is
    // abstract and 360 is not registered, so two of the four objects can be listed but not
    // produced.
    std::string path = Write("a.assets", {{1, 10, 0, 0, 350}, {2, 20, 0, 0, 350}, {7, 0, 0, 0, 351}, {9, 0, 0, 0, 360}});
    dynamic_array<int64_t> ids;
    m_Manager->GetAllFileIDs(path, ids);
    EXPECT_EQ((std::vector<int64_t>{1, 2, 7, 9}), ToVector(ids));
    EXPECT_TRUE(m_Manager->IsStreamLoaded(path));
    EXPECT_EQ(9, m_Manager->GetHighestFileIDAtPath(path));

    dynamic_array<int64_t> fileIDs;
    dynamic_array<int> classIDs;
    m_Manager->GetAllFileIDsAndClassIDsFromPath(path, fileIDs, classIDs);
    EXPECT_EQ((std::vector<int>{350, 350, 351, 360}), std::vector<int>(classIDs.begin(), classIDs.end()));

    // The stored class is reported whenever the object is in the file. Being available also needs
    // a class that can be produced, and the class without loading follows that stricter rule.
    struct Case
    {
        int64_t local;
        int storedClass;
        bool available;
        int classWithoutLoading;
    } cases[] = {
        {2, 350, true, 350},
        {7, 351, false, -1},  // abstract
        {9, 360, false, -1},  // not registered
        {99, -1, false, -1},  // not in the file
    };
    for (const Case& c : cases)
    {
        // An ID is handed out even for local ID 99, which the file does not hold; only the queries
        // that follow tell the difference.
        int id = m_Manager->GetInstanceIDFromPathAndFileID(path, c.local);
        EXPECT_EQ(c.storedClass, m_Manager->GetClassIDFromPathAndFileID(path, c.local)) << c.local;
        EXPECT_EQ(c.storedClass, m_Manager->GetSerializedClassID(id)) << c.local;
        EXPECT_EQ(c.available, m_Manager->IsObjectAvailable(id)) << c.local;
        EXPECT_EQ(c.available, IsObjectAvailable(id)) << c.local;
        EXPECT_EQ(c.classWithoutLoading, GetClassIDWithoutLoadingObject(id)) << c.local;
    }
    EXPECT_EQ(-1, GetClassIDWithoutLoadingObject(0));
    EXPECT_EQ(-1, m_Manager->GetSerializedClassID(1001));

    int id = m_Manager->GetInstanceIDFromPathAndFileID(path, 2);
    m_Manager->UnloadStream(path);
    EXPECT_FALSE(m_Manager->IsStreamLoaded(path));
    // The query opens the unloaded file again by itself. The ID from before still works, as
    // unloading a stream leaves the mapping alone.
    EXPECT_EQ(350, m_Manager->GetSerializedClassID(id));
    EXPECT_TRUE(m_Manager->IsStreamLoaded(path));
    EXPECT_EQ(id, m_Manager->GetInstanceIDFromPathAndFileID(path, 2));

    // Every stored object gets an ID, plus objects of the file only the maps know (99).
    std::set<int> all;
    m_Manager->GetInstanceIDsAtPath(path, all);
    EXPECT_EQ(4u, all.size());
    EXPECT_TRUE(all.count(id));
    EXPECT_EQ(4, m_Manager->CountInstanceIDsAtPath(path));

    m_Manager->ResetHighestFileIDAtPath(path);
    EXPECT_EQ(0, m_Manager->GetHighestFileIDAtPath(path));
}

TEST_F(PersistentManagerTest, ReadsObjectsAndResolvesReferencesThroughExternals)
{
    std::string a = WriteThings("a.assets", {1, 2});
    // Inserted first in its real case: the external below names it in capitals.
    int target = m_Manager->GetInstanceIDFromPathAndFileID(a, 2);
    std::string upper = a;
    for (char& c : upper)
        c = ToUpperAscii(c);
    std::string b = Write("b.assets",
                          {
                              {1, 100, 1, 2, 350},  // a.assets object 2
                              {2, 200, 0, 1, 350},  // this file, object 1
                              {3, 300, 5, 1, 350},  // a file index the file does not have
                              {4, 400, 1, 0, 350},  // local identifier 0: no object
                          },
                          {upper});
    int ids[4];
    // IDs are taken in stored order, so ids[0] is the object that the second row refers to.
    for (int i = 0; i < 4; ++i)
        ids[i] = m_Manager->GetInstanceIDFromPathAndFileID(b, i + 1);
    // File index 1 is the first external and 0 the file itself. If the capitals did not match
    // a.assets, the first reference would get a new ID and not target. The last two rows name no
    // object and give 0.
    const int expectedRefs[4] = {target, ids[0], 0, 0};
    for (int i = 0; i < 4; ++i)
    {
        PMThing* thing = static_cast<PMThing*>(ReadObjectFromPersistentManager(ids[i]));
        ASSERT_NE(nullptr, thing) << i;
        EXPECT_EQ((i + 1) * 100, thing->m_Value);
        EXPECT_EQ(expectedRefs[i], thing->m_Ref.GetInstanceID()) << i;
        EXPECT_TRUE(thing->IsPersistent());
        EXPECT_TRUE(thing->m_AwakeThreaded);
        EXPECT_EQ(3, thing->m_AwakeMode);
        EXPECT_EQ(thing, Object::IDToPointer(ids[i]));
    }
    // Four wake-ups for four reads: the object in a.assets that the first one refers to was not
    // read along.
    EXPECT_EQ(4, PMThing::s_Awakened);
    // The loading file is active only during a read; -1 shows that it was put back afterwards.
    EXPECT_EQ(-1, m_Manager->GetActiveNameSpace(kLoadingNameSpace));
    // The reference is not loaded by reading its holder.
    EXPECT_EQ(nullptr, Object::IDToPointer(target));
    // Reading again gives the object in memory.
    EXPECT_EQ(Object::IDToPointer(ids[0]), ReadObjectFromPersistentManager(ids[0]));
    // The count is unchanged, so the second request was answered from memory and did not read the
    // file.
    EXPECT_EQ(4, PMThing::s_Awakened);

    std::set<int> loaded;
    m_Manager->GetLoadedInstanceIDsAtPath(b, loaded);
    EXPECT_EQ((std::set<int>{ids[0], ids[1], ids[2], ids[3]}), loaded);
    EXPECT_EQ(350, GetClassIDWithoutLoadingObject(ids[0]));
    // An unknown path is not inserted.
    size_t streams = m_Manager->GetStreamCount();
    m_Manager->GetLoadedInstanceIDsAtPath(P("unknown.assets"), loaded);
    EXPECT_EQ(streams, m_Manager->GetStreamCount());
}

TEST_F(PersistentManagerTest, DereferencingWhileReadingIsRefusedAndTheReadGoesOn)
{
    std::string path = WriteThings("a.assets", {1, 2});
    int first = m_Manager->GetInstanceIDFromPathAndFileID(path, 1);
    int second = m_Manager->GetInstanceIDFromPathAndFileID(path, 2);
    pmtest::Log log;
    // Makes the Transfer of the first object ask for the second one while the manager is still
    // reading.
    PMThing::s_DereferenceWhileReading = second;
    PMThing* thing = static_cast<PMThing*>(ReadObjectFromPersistentManager(first));
    // Switched off before the checks, since the read of the second object at the end would
    // otherwise dereference as well.
    PMThing::s_DereferenceWhileReading = 0;
    ASSERT_NE(nullptr, thing);
    EXPECT_EQ(10, thing->m_Value);
    EXPECT_TRUE(PMThing::s_DereferenceTried);
    EXPECT_EQ(nullptr, PMThing::s_DereferenceResult);
    EXPECT_TRUE(log.Contains("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                             "(Constructors of C# classes may not load objects either. See stacktrace.)"));
    // The refused read must not leave a half-made object behind under the second ID.
    EXPECT_EQ(nullptr, Object::IDToPointer(second));
    // Outside a read the same object loads.
    EXPECT_NE(nullptr, ReadObjectFromPersistentManager(second));
}

TEST_F(PersistentManagerTest, LoadErrorsGiveTheirMessages)
{
    TestSupport::SerializedFileWriter writer(17, false, false);
    std::vector<uint8_t> bytes = pmtest::ThingBytes(1, 0, 0);
    writer.AddRawObjectOfClass(1, 350, bytes.data(), bytes.size());
    std::vector<uint8_t> file = writer.Write();
    // Byte 11 is the lowest byte of the version, so 17 becomes 200 and the rest of the file stays
    // valid.
    file[11] = 200; // the big-endian format version: far newer than supported
    std::string tooNew = P("new.assets");
    ASSERT_TRUE(pmtest::WriteBytesForTest(tooNew, file));
    std::string garbage = P("garbage.assets");
    ASSERT_TRUE(pmtest::WriteBytesForTest(garbage, std::vector<uint8_t>(12, 0)));
    std::string good = WriteThings("good.assets", {1});

    struct Case
    {
        std::string path;
        std::string message;
    } cases[] = {
        {tooNew, "Failed to load '" + tooNew +
                     "' because its serialized file version is higher than what this version of Ostra supports."},
        {garbage, "Unknown error occurred while loading '" + garbage + "'."},
        {good, ""},
        {P("missing.assets"), ""},
    };
    // A missing file gives no message, just like a good one; what sets them apart is the number of
    // IDs. Neither a bad nor a missing file yields any.
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.message, m_Manager->GetLoadErrorMessageFromPath(c.path));
        dynamic_array<int64_t> ids;
        m_Manager->GetAllFileIDs(c.path, ids);
        EXPECT_EQ(c.path == good ? 1u : 0u, ids.size()) << c.path;
    }
    int id = m_Manager->GetInstanceIDFromPathAndFileID(tooNew, 1);
    // An ID can still be made for the file that fails to load, but reading through it gives null.
    EXPECT_EQ(nullptr, ReadObjectFromPersistentManager(id));
}

TEST_F(PersistentManagerTest, UnpersistingCutsTheLinkAndDestroyingFromFileHidesTheObject)
{
    std::string path = WriteThings("a.assets", {1, 2, 3});
    struct Case
    {
        int mode;
        bool stillListed;
    } cases[] = {{kDontDestroyFromFile, true}, {kDestroyFromFile, false}};
    // Each mode gets an object of its own: 1 is only unlinked, 2 is also destroyed from the file,
    // and 3 stays untouched.
    int64_t local = 1;
    for (const Case& c : cases)
    {
        int id = m_Manager->GetInstanceIDFromPathAndFileID(path, local);
        Object* object = ReadObjectFromPersistentManager(id);
        ASSERT_NE(nullptr, object);
        m_Manager->MakeObjectUnpersistent(id, c.mode);
        EXPECT_FALSE(object->IsPersistent());
        EXPECT_EQ("", m_Manager->GetPathName(id));
        dynamic_array<int64_t> ids;
        m_Manager->GetAllFileIDs(path, ids);
        EXPECT_EQ(c.stillListed, std::find(ids.begin(), ids.end(), local) != ids.end()) << c.mode;
        // The old mapping is gone, so the same place in the file gets a new ID. That ID leads to
        // an object only if the file still lists it.
        int fresh = m_Manager->GetInstanceIDFromPathAndFileID(path, local);
        EXPECT_NE(id, fresh);
        EXPECT_EQ(c.stillListed, m_Manager->IsObjectAvailable(fresh)) << c.mode;
        ++local;
    }
    // A dirty file survives the non-dirty unload; destroying a run-time object changes nothing.
    std::string other = WriteThings("b.assets", {1});
    // This query opens b.assets, which gives the unload below one file that is loaded and not
    // dirty.
    EXPECT_EQ(350, m_Manager->GetClassIDFromPathAndFileID(other, 1));
    m_Manager->MakeObjectUnpersistent(12345, kDestroyFromFile);
    // The summary goes to standard output, so the capture has to start before the unload and is
    // ended by fetching the text.
    testing::internal::CaptureStdout();
    // Two files are loaded: a.assets is dirty through the destroyed object and stays, b.assets
    // goes. That gives 1 unloaded and 1 left.
    EXPECT_EQ(1, m_Manager->UnloadNonDirtyStreams());
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find(
                                     "Unloading 1 Unused Serialized files (Serialized files now loaded: 1)\n"));
    EXPECT_TRUE(m_Manager->IsStreamLoaded(path));
    EXPECT_FALSE(m_Manager->IsStreamLoaded(other));
    // Releasing with the free flag forgets the destroyed list.
    m_Manager->UnloadStream(path, true);
    // Object 2 is the one destroyed above. Nothing was written to disk, so a newly opened file
    // lists it again.
    EXPECT_TRUE(m_Manager->IsObjectAvailable(m_Manager->GetInstanceIDFromPathAndFileID(path, 2)));
}

TEST_F(PersistentManagerTest, DestroyingALoadedObjectRemovesItFromItsFile)
{
    std::string path = WriteThings("a.assets", {1, 2});
    int id = m_Manager->GetInstanceIDFromPathAndFileID(path, 2);
    Object* object = ReadObjectFromPersistentManager(id);
    ASSERT_NE(nullptr, object);
    // The object is freed here, so from now on only its ID may be used.
    DestroySingleObject(object);
    dynamic_array<int64_t> ids;
    m_Manager->GetAllFileIDs(path, ids);
    EXPECT_EQ((std::vector<int64_t>{1}), ToVector(ids));
    // The ID no longer brings the object back, although its bytes are still in the file on disk.
    EXPECT_EQ(nullptr, ReadObjectFromPersistentManager(id));
}

TEST_F(PersistentManagerTest, RemovingAPathForgetsItsObjects)
{
    size_t streams = m_Manager->GetStreamCount();
    // A path that is not known gives false and must not be entered by the question itself.
    EXPECT_FALSE(m_Manager->RemoveObjectsFromPath(P("bundle.assets")));
    EXPECT_EQ(streams, m_Manager->GetStreamCount());

    // An object under another path, to show that the removal is limited to the path it names.
    int kept = m_Manager->GetInstanceIDFromPathAndFileID(P("other.assets"), 1);
    int a = m_Manager->GetInstanceIDFromPathAndFileID(P("bundle.assets"), 1);
    int b = m_Manager->GetInstanceIDFromPathAndFileID(P("bundle.assets"), 2);
    pmtest::Log log;
    EXPECT_TRUE(m_Manager->RemoveObjectsFromPath(P("bundle.assets")));
    EXPECT_EQ(0u, log.Count());
    SerializedObjectIdentifier out;
    EXPECT_FALSE(m_Manager->InstanceIDToSerializedObjectIdentifier(a, out));
    EXPECT_FALSE(m_Manager->InstanceIDToSerializedObjectIdentifier(b, out));
    EXPECT_TRUE(m_Manager->InstanceIDToSerializedObjectIdentifier(kept, out));
    int again = m_Manager->GetInstanceIDFromPathAndFileID(P("bundle.assets"), 1);
    // Being above b, the highest ID so far, shows that the path starts over with a new ID and not
    // with a or b.
    EXPECT_GT(again, b);
}

TEST_F(PersistentManagerTest, LoadFileStreamOpensOnceAndIsKeptByTheNonDirtyUnload)
{
    std::string real = WriteThings("cab.bin", {1, 2});
    const std::string name = "archive:/CAB-1/CAB-1";
    // A failed open must not leave an entry behind under the name, which the next check confirms.
    EXPECT_FALSE(m_Manager->LoadFileStream("archive:/missing", P("missing.bin"), kNoTransferInstructionFlags));
    EXPECT_FALSE(m_Manager->HasMemoryOrCachedSerializedFile("archive:/missing"));

    ASSERT_TRUE(m_Manager->LoadFileStream(name, real, kNoTransferInstructionFlags));
    EXPECT_TRUE(m_Manager->HasMemoryOrCachedSerializedFile(name));
    EXPECT_FALSE(m_Manager->HasMemoryOrCachedSerializedFile("archive:/cab-1/cab-1")); // exact match only
    {
        pmtest::Log log;
        // The second load under the same name is refused with a message, and the stream from the
        // first one stays in use.
        EXPECT_FALSE(m_Manager->LoadFileStream(name, real, kNoTransferInstructionFlags));
        EXPECT_TRUE(log.Contains("Tryng to load a stream which is already loaded."));
    }
    EXPECT_TRUE(m_Manager->IsStreamLoaded(name));
    EXPECT_EQ(350, m_Manager->GetClassIDFromPathAndFileID(name, 2));

    // A stream opened by LoadFileStream is not counted as unused: the result is 0 and it stays
    // until UnloadMemoryStreams or UnloadStream.
    EXPECT_EQ(0, m_Manager->UnloadNonDirtyStreams());
    EXPECT_TRUE(m_Manager->IsStreamLoaded(name));
    m_Manager->UnloadMemoryStreams();
    EXPECT_FALSE(m_Manager->IsStreamLoaded(name));
    EXPECT_FALSE(m_Manager->HasMemoryOrCachedSerializedFile(name));

    // A byte range inside a larger file.
    std::vector<uint8_t> whole(100, 0);
    // The container is 100 zero bytes followed by a whole serialized file, so its header is found
    // only when reading starts at offset 100.
    std::vector<uint8_t> inner;
    ASSERT_TRUE(pmtest::ReadBytesForTest(real, inner));
    whole.insert(whole.end(), inner.begin(), inner.end());
    std::string container = P("container.bin");
    ASSERT_TRUE(pmtest::WriteBytesForTest(container, whole));
    ASSERT_TRUE(m_Manager->LoadFileStream("archive:/CAB-2/CAB-2", container, kNoTransferInstructionFlags, 100,
                                          (unsigned)whole.size()));
    dynamic_array<int64_t> ids;
    m_Manager->GetAllFileIDs("archive:/CAB-2/CAB-2", ids);
    EXPECT_EQ((std::vector<int64_t>{1, 2}), ToVector(ids));
    // Unloading accepts another case of the name, unlike HasMemoryOrCachedSerializedFile, which is
    // therefore asked with the exact spelling.
    m_Manager->UnloadStream("archive:/cab-2/CAB-2");
    EXPECT_FALSE(m_Manager->HasMemoryOrCachedSerializedFile("archive:/CAB-2/CAB-2"));
}

TEST_F(PersistentManagerTest, SavingNameSpaceAddsExternalReferencesOnce)
{
    std::string path = WriteThings("a.assets", {1});
    int own = m_Manager->GetInstanceIDFromPathAndFileID(path, 1);
    int foreign = m_Manager->GetInstanceIDFromPathAndFileID(P("other.assets"), 6);
    int third = m_Manager->GetInstanceIDFromPathAndFileID(P("third.assets"), 8);
    // The lock is held while the internal functions are used and for as long as the file pointer
    // is.
    m_Manager->Lock();
    SerializedFile* file = m_Manager->GetSerializedFileInternal(path);
    ASSERT_NE(nullptr, file);
    const size_t externalsBefore = file->GetExternals().size();
    // The path is already known, so the look-up with false returns its index. It makes a.assets
    // the file that references are written relative to.
    m_Manager->SetActiveNameSpace(m_Manager->InsertPathNameInternal(path, false), kSavingNameSpace);
    struct Case
    {
        int id;
        int fileIndex;
        int64_t local;
    } cases[] = {{own, 0, 1}, {foreign, 1, 6}, {third, 2, 8}, {foreign, 1, 6}, {0, 0, 0}, {777, 0, 0}};
    // Index 0 is the file itself, and new externals are numbered from 1 in the order they are met.
    // The second look-up of foreign gives 1 again, and neither 0 nor the unmapped 777 adds an
    // external.
    for (const Case& c : cases)
    {
        LocalSerializedObjectIdentifier out;
        InstanceIDToLocalSerializedObjectIdentifier(c.id, out);
        EXPECT_EQ(c.fileIndex, out.localSerializedFileIndex) << c.id;
        EXPECT_EQ(c.local, out.localIdentifierInFile) << c.id;
    }
    m_Manager->ClearActiveNameSpace(kSavingNameSpace);
    // Two entries were added for the two foreign files, although foreign was looked up twice.
    EXPECT_EQ(externalsBefore + 2, file->GetExternals().size());
    EXPECT_EQ(P("third.assets"), std::string(file->GetExternals().back().pathName.c_str()));
    m_Manager->Unlock();
    // Without a saving file nothing is written.
    LocalSerializedObjectIdentifier out;
    InstanceIDToLocalSerializedObjectIdentifier(foreign, out);
    // With no active saving file there is no list to number an external in, so the reference
    // becomes 0.
    EXPECT_EQ(0, out.localSerializedFileIndex);
}

// ---------------------------------------------------------------------------------------------
// The instance-ID table is grown by the main thread only

TEST_F(PersistentManagerTest, LoadingThreadNeverEntersObjectsInTheInstanceIDTable)
{
    const int kObjects = 200;
    std::vector<Stored> objects;
    // The references form a ring: object i points to i + 1, and object 200 back to 1.
    for (int i = 1; i <= kObjects; ++i)
        objects.push_back(Stored{i, i, 0, i % kObjects + 1, 350});
    std::string path = Write("scene.assets", objects);
    std::vector<int> ids;
    // All IDs are made before the thread starts, so both threads only read this vector.
    for (int i = 1; i <= kObjects; ++i)
        ids.push_back(m_Manager->GetInstanceIDFromPathAndFileID(path, i));

    std::atomic<bool> stop(false);
    std::atomic<int> readsOffMainThread(0);
    // The other thread keeps querying, reading and preallocating the same objects that the main
    // thread loads, until it is told to stop.
    std::thread loader([&] {
        while (!stop.load())
        {
            std::set<int> all;
            m_Manager->GetInstanceIDsAtPath(path, all);
            std::set<int> loaded;
            m_Manager->GetLoadedInstanceIDsAtPath(path, loaded);
            for (int id : ids)
            {
                // Counted and not asserted here; the main thread checks the sum after the join.
                // Off the main thread even an object already in memory must come back as null.
                if (ReadObjectFromPersistentManager(id) != nullptr)
                    readsOffMainThread.fetch_add(1);
                GetClassIDWithoutLoadingObject(id);
                m_Manager->IsObjectAvailable(id);
                Object* preallocated = PreallocateObjectFromPersistentManager(id, true);
                (void)preallocated;
            }
            m_Manager->GetInstanceIDFromPathAndFileID(P("more.assets"), (int64_t)all.size());
        }
    });
    // The main thread resolves references without any lock while the other thread works.
    for (int round = 0; round < 3; ++round)
        for (int id : ids)
        {
            PPtr<PMThing> ref(id);
            // The conversion to a pointer loads the object in the first round; the later rounds
            // find it in memory.
            PMThing* thing = ref;
            ASSERT_NE(nullptr, thing);
            // In the first round the next object may not be loaded yet, so the pointer can be null
            // and is not checked. The look-up itself is the point, as the table must hold still
            // during it.
            PMThing* next = static_cast<PMThing*>(Object::IDToPointer(thing->m_Ref.GetInstanceID()));
            (void)next;
        }
    // The flag has to be set before the join, because the loop in the other thread has no other
    // end.
    stop.store(true);
    loader.join();
    EXPECT_EQ(0, readsOffMainThread.load());
    // 200 table entries and 200 wake-ups after 600 dereferences: each object was read once, and
    // the other thread added none.
    EXPECT_EQ(kObjects, CountRegisteredObjects());
    EXPECT_EQ(kObjects, PMThing::s_Awakened);
}
