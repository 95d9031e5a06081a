/*
 * Checks the resource manager on three fronts: lookup by path, the walk over dependency entries,
 * and the stored form. Most tests fill one lazily created manager through FillSample and Depends,
 * then compare what it returns or writes with values worked out by hand. SampleBytes is the fixed
 * point for the stored form: Write has to produce exactly those bytes, and both readers have to
 * turn them back into the same manager. References are translated through the table in
 * m_Persistence, so a test calls Store before it writes or reads with kFromFile. Dependency
 * entries are appended as given, so tests sort them or add them in ascending order before walking
 * them.
 */
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "ResourceTestSupport.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace resourcetest;

namespace ResourceManagerTestsSupport
{
typedef std::vector<uint8_t> ByteVector;

// References are stored as (file index, local ID), as inside a serialized file.
const TransferInstructionFlags kFromFile = (TransferInstructionFlags)kTransferReadWriteFromSerializedFile;

// Runs the manager's own transfer into a memory buffer and returns a copy of the bytes. The golden
// test pairs kSwap = true with the big-endian sample, which holds on a little-endian host.
template<bool kSwap>
ByteVector Write(ResourceManager& manager, TransferInstructionFlags flags)
{
    dynamic_array<unsigned char> data;
    MemoryCacheWriter sink(data);
    StreamedBinaryWrite<kSwap> write;
    write.Init(flags).InitWrite(sink);
    manager.VirtualRedirectTransfer(write);
    // The cached writer has to be completed before data is copied out below.
    EXPECT_TRUE(write.GetCachedWriter().CompleteWriting());
    return ByteVector(data.begin(), data.end());
}

// False when the reader ran out of bytes or found a corrupt count.
template<bool kSwap>
bool Read(ResourceManager& manager, const ByteVector& bytes, TransferInstructionFlags flags)
{
    dynamic_array<unsigned char> data;
    // An empty vector gives an empty range here; the truncation test relies on that for length 0.
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(data);
    StreamedBinaryRead<kSwap> read;
    read.Init(flags).InitRead(source, 0, data.size());
    manager.VirtualRedirectTransfer(read);
    // The transfer itself returns nothing, so success is read from the cached reader afterwards.
    return !read.GetCachedReader().IsOutOfBounds();
}

// The tolerant reader over the tree the class generates for itself.
bool ReadTolerant(ResourceManager& manager, const ByteVector& bytes, bool big)
{
    // The tree comes from the current class, so it describes the same fields in the same order as
    // the golden bytes. It is declared before the reader because the reader is handed its root.
    TypeTree tree;
    GenerateTypeTree(manager, tree);
    dynamic_array<unsigned char> data;
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(data);
    SafeBinaryRead read;
    // Byte order is a run-time flag for this reader, not a template argument as in Read. kFromFile
    // stays set in both cases, or references would not be taken as file index and local ID.
    read.Init(tree.Root(), 0, data.size(),
              (TransferInstructionFlags)(kFromFile | (big ? kSwapByteOrder : kNoTransferInstructionFlags)), kMemDefault);
    read.InitRead(source);
    manager.VirtualRedirectTransfer(read);
    return !read.GetCachedReader().IsOutOfBounds();
}

// Flattens a range to instance IDs in iteration order, so one vector comparison covers both
// content and order. An empty range gives an empty vector.
std::vector<int> Values(ResourceManager::range r)
{
    std::vector<int> ids;
    for (ResourceManager::iterator i = r.first; i != r.second; ++i)
        ids.push_back(i->second.GetInstanceID());
    return ids;
}

std::vector<int> Ids(const std::vector<PPtr<Object> >& refs)
{
    std::vector<int> ids;
    for (const PPtr<Object>& r : refs)
        ids.push_back(r.GetInstanceID());
    return ids;
}

// Adds one manager per test to the base fixture, along with short ways to fill and query its
// dependency entries.
class ResourceManagerTest : public ResourceTest
{
protected:
    // Creates the manager on first use, so tests that build their own never get this one. The
    // class must be registered by then, which SetUp has done before a test body runs.
    ResourceManager& Manager()
    {
        if (m_Manager == nullptr)
            m_Manager = Create<ResourceManager>();
        return *m_Manager;
    }
    // Adds a dependency entry (without sorting).
    void Depends(int object, std::vector<int> dependencies)
    {
        ResourceManager::Dependency entry;
        entry.m_Object.SetInstanceID(object);
        for (int id : dependencies)
            entry.m_Dependencies.push_back(PPtr<Object>(id));
        // The entry goes to the end whatever its ID. Tests that add entries out of order call
        // SortDependentAssets before they walk them, while the golden test leaves them unsorted to
        // show that writing keeps the order.
        Manager().GetDependentAssets().push_back(entry);
    }
    // Returns the whole list after the call, including what start put there, because
    // FindDependencies appends to the list it is given. A non-empty start shows how IDs already
    // listed affect the walk.
    std::vector<int> Closure(int id, std::vector<int> start = std::vector<int>())
    {
        dynamic_array<int> out;
        for (int s : start)
            out.push_back(s);
        Manager().FindDependencies(id, out);
        return std::vector<int>(out.begin(), out.end());
    }

    // Not owned here: Create lists the object in m_Created, and TearDown destroys it.
    ResourceManager* m_Manager = nullptr;
};

// The sample collection: two objects share one path; the dependency entries are out of order.
void FillSample(ResourceManager& manager)
{
    // Entries with the same path keep the order in which they were added, so a walk over the
    // container gives 14, 10, 12: "sounds/beep" sorts first, then the two "textures/grass" entries
    // as 10 and 12.
    manager.AddResource("textures/grass", PPtr<Object>(10));
    manager.AddResource("sounds/beep", PPtr<Object>(14));
    manager.AddResource("textures/grass", PPtr<Object>(12));
}

// The sample as it should be stored, 168 bytes in either byte order. The references stand for the
// IDs the tests pass to Store: (0, 1) is 10, (0, 2) is 12 and (1, 7) is 14. The entry for 12 comes
// before the one for 10, so a reader has to sort to pass.
ByteVector SampleBytes(bool big)
{
    Bytes b;
    b.big = big;
    b.U32(3); // m_Container, in map order
    b.Str("sounds/beep");
    b.Ref(1, 7);
    b.Str("textures/grass");
    b.Ref(0, 1);
    b.Str("textures/grass");
    b.Ref(0, 2);
    b.U32(2); // m_DependentAssets, as stored
    b.Ref(0, 2);
    b.U32(1);
    b.Ref(1, 7);
    b.Ref(0, 1);
    b.U32(2);
    b.Ref(0, 2);
    b.Ref(1, 7);
    return b.data;
}
} // namespace
using namespace ResourceManagerTestsSupport;

TEST_F(ResourceManagerTest, RegistersAsGlobalManagerThatUnusedAssetTrackingIgnores)
{
    EXPECT_STREQ("ResourceManager", Object::ClassIDToString(147));
    EXPECT_EQ(GlobalGameManager::GetClassIDStatic(), Object::GetSuperClassID(147));
    ResourceManager& manager = Manager();
    EXPECT_EQ(147, manager.GetClassID());
    EXPECT_TRUE(manager.ShouldIgnoreInGarbageDependencyTracking());
    EXPECT_STREQ("ResourceManager", manager.GetName());

    // Producing a manager does not install it: the slot stays empty until SetManagerPtrInContext
    // fills it.
    EXPECT_EQ(nullptr, GetResourceManager());
    SetManagerPtrInContext(ManagerContext::kResourceManager, &manager);
    EXPECT_EQ(&manager, GetResourceManager());
    // Another kind of object in the slot is not a resource manager.
    SetManagerPtrInContext(ManagerContext::kResourceManager, Create<TextAsset>());
    EXPECT_EQ(nullptr, GetResourceManager());
}

TEST_F(ResourceManagerTest, StoredFormMatchesGoldenBytesInBothByteOrdersAndReadsBackSorted)
{
    // Three distinct pairs of file index and local ID, so each stored reference leads back to
    // exactly one instance ID.
    m_Persistence.Store(10, 49, 0, 1);
    m_Persistence.Store(12, 49, 0, 2);
    m_Persistence.Store(14, 115, 1, 7);
    FillSample(Manager());
    // 12 is added before 10 on purpose: writing must keep this order, and reading must reverse it.
    Depends(12, {14});
    Depends(10, {12, 14});

    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const ByteVector golden = SampleBytes(big);
        EXPECT_EQ(golden, big ? Write<true>(Manager(), kFromFile)
                              : Write<false>(Manager(), kFromFile));

        for (bool tolerant : {false, true})
        {
            SCOPED_TRACE(tolerant ? "tolerant reader" : "streamed reader");
            // A new manager for each of the four combinations, so no result can carry over from an
            // earlier read.
            ResourceManager* back = Create<ResourceManager>();
            back->AddResource("stale", PPtr<Object>(99)); // reading replaces, never merges
            ASSERT_TRUE(tolerant ? ReadTolerant(*back, golden, big)
                                 : big ? Read<true>(*back, golden, kFromFile) : Read<false>(*back, golden, kFromFile));
            EXPECT_EQ((std::vector<int>{14, 10, 12}), Values(back->GetAll()));
            EXPECT_EQ((std::vector<int>{10, 12}), Values(back->GetPathRange("textures/grass")));
            const ResourceManager::DependencyContainer& deps = back->GetDependentAssets();
            ASSERT_EQ(2u, deps.size());
            EXPECT_EQ(10, deps[0].m_Object.GetInstanceID());
            EXPECT_EQ((std::vector<int>{12, 14}), Ids(deps[0].m_Dependencies));
            EXPECT_EQ(12, deps[1].m_Object.GetInstanceID());
            EXPECT_EQ((std::vector<int>{14}), Ids(deps[1].m_Dependencies));
            // The list must end up with no spare capacity after reading.
            EXPECT_EQ(deps.size(), deps.capacity());
        }
    }
}

TEST_F(ResourceManagerTest, TruncatedOrOversizedInputFailsCleanly)
{
    m_Persistence.Store(10, 49, 0, 1);
    m_Persistence.Store(12, 49, 0, 2);
    m_Persistence.Store(14, 115, 1, 7);
    LogCapture log;
    const ByteVector golden = SampleBytes(false);
    // Cuts the sample at each length from 0 to one byte short of the full 168. Even the longest
    // cut loses part of the last reference, so each read has to report failure.
    for (size_t length = 0; length < golden.size(); ++length)
    {
        ResourceManager* back = Create<ResourceManager>();
        EXPECT_FALSE(Read<false>(*back, ByteVector(golden.begin(), golden.begin() + length),
                                 kFromFile))
            << length;
        // A failed read may leave some entries behind, but not more than the sample holds: three
        // paths and two dependency entries.
        EXPECT_LE(back->GetContainer().size(), 3u);
        EXPECT_LE(back->GetDependentAssets().size(), 2u);
    }

    // Counts beyond the bytes left allocate nothing and mark the data corrupt.
    const uint32_t counts[] = {0x7FFFFFFFu, 0x80000000u, 1000u};
    for (uint32_t count : counts)
    {
        Bytes b;
        b.big = false;
        // An empty container, so the count that follows is read as the number of dependency
        // entries, with no bytes after it.
        b.U32(0);
        b.U32(count);
        ResourceManager* back = Create<ResourceManager>();
        EXPECT_FALSE(Read<false>(*back, b.data, kNoTransferInstructionFlags)) << count;
        EXPECT_TRUE(back->GetDependentAssets().empty());
    }
    EXPECT_GT(log.Count("is corrupted!"), 0u);
}

TEST_F(ResourceManagerTest, TypeTreeNamesEveryStoredField)
{
    TypeTree tree;
    GenerateTypeTree(Manager(), tree);
    core::string text;
    tree.Root().DebugPrint(text);
    // Each printed line cut down to its indented name and type.
    std::string names;
    const std::string printed(text.c_str());
    for (size_t at = 0; at < printed.size();)
    {
        // The last line may lack a newline. Then end becomes the text's size, and at = end + 1
        // passes it and ends the loop.
        size_t end = printed.find('\n', at);
        if (end == std::string::npos)
            end = printed.size();
        const std::string line = printed.substr(at, end - at);
        // Cutting at " ByteSize" drops the sizes and flags that follow, so the comparison covers
        // names, types and nesting only. A line without that text is kept whole.
        names += line.substr(0, line.find(" ByteSize")) + "\n";
        at = end + 1;
    }
    EXPECT_EQ("Base Type:ResourceManager\n"
              "\tm_Container Type:map\n"
              "\t\tArray Type:Array\n"
              "\t\t\tsize Type:int\n"
              "\t\t\tdata Type:pair\n"
              "\t\t\t\tfirst Type:string\n"
              "\t\t\t\t\tArray Type:Array\n"
              "\t\t\t\t\t\tsize Type:int\n"
              "\t\t\t\t\t\tdata Type:char\n"
              "\t\t\t\tsecond Type:PPtr<Object>\n"
              "\t\t\t\t\tm_FileID Type:int\n"
              "\t\t\t\t\tm_PathID Type:SInt64\n"
              "\tm_DependentAssets Type:vector\n"
              "\t\tArray Type:Array\n"
              "\t\t\tsize Type:int\n"
              "\t\t\tdata Type:ResourceManager_Dependency\n"
              "\t\t\t\tm_Object Type:PPtr<Object>\n"
              "\t\t\t\t\tm_FileID Type:int\n"
              "\t\t\t\t\tm_PathID Type:SInt64\n"
              "\t\t\t\tm_Dependencies Type:vector\n"
              "\t\t\t\t\tArray Type:Array\n"
              "\t\t\t\t\t\tsize Type:int\n"
              "\t\t\t\t\t\tdata Type:PPtr<Object>\n"
              "\t\t\t\t\t\t\tm_FileID Type:int\n"
              "\t\t\t\t\t\t\tm_PathID Type:SInt64\n",
              names);
}

namespace
{
// Records the IDs in the order they are offered and answers with the ID plus 1000, so 10 becomes
// 1010 and old and new values cannot be confused.
struct RecordingFunctor : GenerateIDFunctor
{
    std::vector<int> seen;
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags) override
    {
        seen.push_back(oldInstanceID);
        return oldInstanceID + 1000;
    }
};
} // namespace

TEST_F(ResourceManagerTest, RemappingVisitsContainerValuesThenEachDependencyEntry)
{
    FillSample(Manager());
    Depends(10, {12, 14});
    Depends(12, {14});
    RecordingFunctor functor;
    RemapPPtrTransfer remap(kNoTransferInstructionFlags, true);
    remap.SetGenerateIDFunctor(&functor);
    Manager().VirtualRedirectTransfer(remap);
    // First the container values 14, 10, 12 in map order, then each entry as its object followed
    // by its dependencies: 10, 12, 14 and 12, 14. An ID that occurs several times is offered each
    // time.
    EXPECT_EQ((std::vector<int>{14, 10, 12, 10, 12, 14, 12, 14}), functor.seen);
    // The functor's answers must be written back into the manager, in container values and
    // dependency lists alike.
    EXPECT_EQ((std::vector<int>{1010, 1012}), Values(Manager().GetPathRange("textures/grass")));
    EXPECT_EQ((std::vector<int>{1012, 1014}), Ids(Manager().GetDependentAssets()[0].m_Dependencies));
}

TEST_F(ResourceManagerTest, PathLookupFoldsOnlyAsciiCapitalsAndNeedsTheWholeKey)
{
    FillSample(Manager());
    // The key starts with a two-byte UTF-8 capital letter and contains a backslash. Folding that
    // letter to lower case would make both queries for 16 miss, since the stored key keeps it as a
    // capital.
    Manager().AddResource("\xc3\x84pfel/a\\b", PPtr<Object>(16));
    struct Case
    {
        const char* query;
        std::vector<int> found;
    };
    const Case cases[] = {
        {"textures/grass", {10, 12}},
        {"Textures/Grass", {10, 12}},
        {"TEXTURES/GRASS", {10, 12}},
        {"textures\\grass", {}},  // no slash conversion here
        {"textures/gras", {}},    // no prefix match
        {"grass", {}},            // no file-name search
        {"textures/grass.png", {}},
        {"", {}},
        {"\xc3\x84pfel/a\\b", {16}},
        {"\xc3\x84PFEL/A\\B", {16}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, Values(Manager().GetPathRange(c.query))) << c.query;
}

TEST_F(ResourceManagerTest, FindDependenciesAppendsThePreOrderClosureOnce)
{
    Depends(30, {32, 34});
    Depends(32, {36, 30}); // cycle back to the root
    Depends(34, {36, 38});
    Depends(-4, {30});     // signed order: negative IDs sort first
    // The walk looks entries up by object ID, and -4 was added last, so the list is sorted first.
    Manager().SortDependentAssets();
    struct Case
    {
        int root;
        std::vector<int> start;
        std::vector<int> expected;
    };
    // Walk from 30: list 30, go to 32, then 36; 30 is already listed, so go on to 34, skip 36 and
    // add 38. With 36 listed beforehand it keeps its early place and is not added again.
    const Case cases[] = {
        {50, {}, {50}},                          // no entry: only itself
        {30, {}, {30, 32, 36, 34, 38}},          // depth first, pre-order
        {34, {}, {34, 36, 38}},
        {-4, {}, {-4, 30, 32, 36, 34, 38}},
        {30, {7, 36}, {7, 36, 30, 32, 34, 38}},  // what the list holds is not walked again
        {30, {30}, {30}},                        // already listed: nothing appended
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Closure(c.root, c.start)) << c.root;
}

TEST_F(ResourceManagerTest, WithoutDependencyInfoEveryResourceNeedsOnlyItself)
{
    FillSample(Manager());
    Depends(10, {12});
    Manager().SortDependentAssets();
    // Before this call the closure of 10 would be 10, 12; afterwards no entry is left to follow.
    Manager().ClearDependencyInfo();
    EXPECT_EQ((std::vector<int>{10}), Closure(10));
    Manager().PreloadDependencies(10);
    EXPECT_TRUE(m_Persistence.m_Reads.empty());
}

TEST_F(ResourceManagerTest, PreloadLoadsEveryScriptOfTheClosureBeforeAnyOtherDependency)
{
    // 20 -> [22 asset, 24 asset]; 22 -> [26 script]; 24 -> [28 asset, 30 script]; 28 -> [20] (cycle)
    m_Persistence.Store(22, TextAsset::GetClassIDStatic());
    m_Persistence.Store(24, TextAsset::GetClassIDStatic());
    m_Persistence.Store(26, MonoScript::GetClassIDStatic());
    m_Persistence.Store(28, TextAsset::GetClassIDStatic());
    m_Persistence.Store(30, MonoScript::GetClassIDStatic());
    Depends(28, {20});
    Depends(24, {28, 30});
    Depends(20, {22, 24});
    Depends(22, {26});
    Manager().SortDependentAssets();
    // A script already in memory is recognised without asking the files.
    MonoScript* loaded = Create<MonoScript>(32);
    Depends(26, {32});
    // The entry for 26 was appended behind the one for 28, so the list has to be sorted again.
    Manager().SortDependentAssets();

    Manager().PreloadDependencies(20);
    // The scripts 26 and 30 come first although 22 and 24 lead the root's list. 32 is absent
    // because it was already in memory, and 20 because it was not stored.
    EXPECT_EQ((std::vector<int>{26, 30, 22, 24, 28}), m_Persistence.m_Reads);
    EXPECT_EQ(loaded, Object::IDToPointer(32));

    // The recursive form by itself: with only-scripts the non-scripts stay unloaded.
    m_Persistence.DestroyRead();
    std::set<int> visited;
    Manager().PreloadDependencies(20, visited, true);
    EXPECT_EQ((std::vector<int>{26, 30}), m_Persistence.m_Reads);
    EXPECT_EQ((std::set<int>{20, 22, 24, 26, 28}), visited); // only IDs that have an entry
    // A visited root does nothing.
    Manager().PreloadDependencies(20, visited, false);
    EXPECT_EQ((std::vector<int>{26, 30}), m_Persistence.m_Reads);
}

TEST_F(ResourceManagerTest, LongDependencyChainsDoNotExhaustTheStack)
{
    const int kLength = 200000;
    ResourceManager::DependencyContainer& deps = Manager().GetDependentAssets();
    deps.resize(kLength);
    for (int i = 0; i < kLength; ++i)
    {
        // Builds the chain 2 -> 4 -> 6 and so on, one entry per link. Object IDs rise with the
        // index, so no sort is needed. The last entry, for 400000, points at 400002, which has no
        // entry of its own.
        deps[i].m_Object.SetInstanceID(2 * (i + 1));
        deps[i].m_Dependencies.push_back(PPtr<Object>(2 * (i + 2)));
    }
    std::vector<int> closure = Closure(2);
    // One more than the number of entries, because the closure also holds the final ID. The
    // visited set further down counts only IDs with an entry, so it stays at kLength.
    ASSERT_EQ((size_t)kLength + 1, closure.size());
    EXPECT_EQ(2 * (kLength + 1), closure.back());

    std::set<int> visited;
    Manager().PreloadDependencies(2, visited, false);
    EXPECT_EQ((size_t)kLength, visited.size());
}
