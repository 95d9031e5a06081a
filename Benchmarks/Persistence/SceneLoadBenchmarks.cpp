// Loading a level of game objects (each with a transform and one more component; a tenth of them
// roots with nine children each) through the persistent manager and the threaded loader, beside
// the two floors under it: reading the file's bytes with read(2), and the streamed reader alone
// filling the same objects from memory. Items are game objects (three stored objects each).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/InstanceIDMap.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Services/AwakeFromLoadQueue.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/AsyncRead/AsyncReadManager.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/Loading/ThreadedObjectLoader.h"
#include "Runtime/Persistence/PersistentManager/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Tests/Support/LinkedLevelWriter.h"
#include "Tests/Support/SerializedFileWriter.h"
#include "Tests/Support/LiveObjects.h"
#include "Benchmarks/GameObjectBenchmarkSetup.h"

namespace
{
// The third stored object beside each game object and its transform. The order of the fields in
// Transfer has to match the bytes that MakeLinkedLevelObject stores; PlainLink further down
// decodes the same layout by hand.
class BenchLink : public Ostra::Component
{
    DECLARE_OBJECT_CLASS(BenchLink, Ostra::Component, 321, false, false)
public:
    BenchLink(MemLabelIdentifier label, ObjectCreationMode mode) : Ostra::Component(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The base part goes first: in the stored bytes the game object reference comes before the
        // index.
        Super::VirtualRedirectTransfer(transfer);
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_Root, "m_Root");
    }
    int32_t m_Index = -1;
    PPtr<GameObject> m_Root;
};
} // namespace
IMPLEMENT_OBJECT_SERIALIZE(BenchLink)

namespace
{
const int kChildren = 9; // a tenth of the game objects are roots

// The object model and the persistent manager, set up once for the whole run.
struct World
{
    std::string dir;
    ThreadedObjectLoader* loader = nullptr;
    World()
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char folder[] = "/tmp/scenebenchXXXXXX";
        if (mkdtemp(folder) != nullptr)
            dir = folder;
        InitializeGameObjectBenchmarkClasses(&BenchLink::RegisterClass);
        InitPathNamePersistentManager();
        // The loader is built around the persistent manager, which therefore has to be set up
        // first.
        loader = new ThreadedObjectLoader(*GetPersistentManagerPtr());
    }
    // A group is one root with its nine children, so 1000 gives 100 roots and 900 children. Pass a
    // multiple of 10: 1005 would also give 100 groups, and the benchmark's comparison with count
    // would then fail.
    std::string Level(int count)
    {
        const std::string path = dir + "/level" + std::to_string(count);
        TestSupport::SerializedFileWriter writer(17, false, false);
        TestSupport::AddLinkedLevel(writer, count / (kChildren + 1), kChildren, BenchLink::kClassID);
        writer.WriteToFile(path);
        return path;
    }
    static void DestroyAll()
    {
        TestSupport::DeleteAllLiveObjects();
    }
};

// Built at the first call and shared from then on. The two benchmarks that produce objects from
// memory ignore the result and call this just for the set-up in the constructor.
World& GetWorld()
{
    static World world;
    return world;
}

// Writes the level once; each round then loads the whole file, counts what came out and clears it
// away with the timer stopped, so that a round does not start with the objects of the one before.
// The mounted variant below calls this function too and changes only what is running around it.
void BM_SceneLoadThroughLoader(benchmark::State& state)
{
    World& world = GetWorld();
    const int count = (int)state.range(0);
    const std::string path = world.Level(count);
    for (auto _ : state)
    {
        if (world.loader->LoadFileCompletely(path) != 0)
        {
            state.SkipWithError("the level did not load");
            break;
        }
        // Counting and clearing are not part of a load. Each pause needs its resume, which is why
        // the failure branch below resumes before it leaves the loop.
        state.PauseTiming();
        size_t gameObjects = 0;
        // The comparison adds 0 or 1. The class is tested because the level also holds transforms
        // and links: 1000 game objects come with 2000 other objects, and the sum must still be
        // 1000.
        Object::ms_IDToPointer->for_each([&](int, Object* o) { gameObjects += o->GetClassID() == GameObject::kClassID; });
        if (gameObjects != (size_t)count)
        {
            state.ResumeTiming();
            state.SkipWithError("the level loaded incompletely");
            break;
        }
        World::DestroyAll();
        // The objects are gone by now; the stream is dropped as well, so that the next round does
        // not begin with this path still held by the persistent manager.
        GetPersistentManagerPtr()->UnloadStream(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SceneLoadThroughLoader)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same load with the file system mounted and the async read manager running, as in the
// player: the file's blocks are then read by the read manager's thread.
void BM_SceneLoadThroughLoaderMountedFileSystem(benchmark::State& state)
{
    // Remembers what was already running, so that at the end this function stops only what it
    // started itself.
    const bool mounted = FileSystemIsMounted();
    const bool reading = GetAsyncReadManager() != nullptr;
    if (!mounted)
        FileSystem::Start();
    if (!reading)
        InitializeAsyncReadManager();
    BM_SceneLoadThroughLoader(state);
    // Taken down in the reverse order of the start: the read manager goes before the file system.
    if (!reading)
        CleanupAsyncReadManager();
    if (!mounted)
        FileSystem::Shutdown();
}
BENCHMARK(BM_SceneLoadThroughLoaderMountedFileSystem)->Arg(10000)->Unit(benchmark::kMillisecond);

// Reads the file to its end in 64 KiB pieces without making any object. Items are still counted as
// game objects, so the rate can be set directly beside the loader's.
void BM_SceneFileBytesWithRead(benchmark::State& state)
{
    World& world = GetWorld();
    const int count = (int)state.range(0);
    const std::string path = world.Level(count);
    std::vector<char> buffer(1 << 16);
    for (auto _ : state)
    {
        int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0)
        {
            state.SkipWithError("cannot open the level");
            break;
        }
        size_t total = 0;
        // read returns 0 at the end of the file and -1 on an error, and either one ends the loop.
        for (ssize_t got; (got = read(fd, buffer.data(), buffer.size())) > 0;)
            total += (size_t)got;
        close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SceneFileBytesWithRead)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same object bytes read by the streamed reader into objects made once; references stay
// instance IDs (no file), so this is the transfer cost alone.
void BM_SceneObjectsStreamedFromMemory(benchmark::State& state)
{
    GetWorld();
    const int count = (int)state.range(0);
    // One buffer per object, each read from its start.
    std::vector<dynamic_array<unsigned char> > bytes;
    // Grows in step with bytes, so index i means the same stored object in both lists.
    std::vector<Object*> objects;
    bytes.reserve(3 * (size_t)count);
    for (int n = 0; n < count; ++n)
    {
        const TestSupport::LinkedLevelObjectBytes stored =
            TestSupport::MakeLinkedLevelObject(n, kChildren, BenchLink::kClassID);
        const std::pair<const std::vector<uint8_t>*, int> parts[3] = {{&stored.gameObject, GameObject::kClassID},
                                                                    {&stored.transform, Transform::kClassID},
                                                                    {&stored.link, BenchLink::kClassID}};
        for (const auto& part : parts)
        {
            bytes.emplace_back(kMemTempAlloc);
            for (uint8_t b : *part.first)
                bytes.back().push_back(b);
            objects.push_back(Object::Produce(part.second, 0, kMemBaseObject, kCreateObjectDefault));
        }
    }
    for (auto _ : state)
    {
        for (size_t i = 0; i < objects.size(); ++i)
        {
            MemoryCacheReader source(bytes[i]);
            StreamedBinaryRead<false> read;
            read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes[i].size());
            objects[i]->VirtualRedirectTransfer(read);
            // Two different mistakes are caught: reading past the end, and stopping short of it.
            // An object of 100 bytes read only up to byte 96 passes the first test and fails the
            // second.
            if (read.GetCachedReader().IsOutOfBounds() || read.GetCachedReader().End() != bytes[i].size())
            {
                state.SkipWithError("an object did not read exactly its bytes");
                break;
            }
        }
    }
    // The objects were made before the loop and are destroyed after it, so neither cost is in the
    // measured time.
    World::DestroyAll();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SceneObjectsStreamedFromMemory)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// What the loader does to the objects themselves, without a file, the activation queue or the
// integration mutex: each object produced with its instance ID, the batch registered in the
// instance-ID table under one lock, every object read from memory, then the awake calls in class
// order. References hold instance IDs, as outside a file, so that they resolve through the table.
void BM_SceneObjectsProducedReadAndAwoken(benchmark::State& state)
{
    GetWorld();
    const int count = (int)state.range(0);
    const int kFirstInstanceID = 1 << 24; // far above the IDs the world's own objects took
    // Class and instance ID are kept beside the bytes because here the objects are produced anew
    // in each round.
    struct Stored
    {
        dynamic_array<unsigned char> bytes;
        int classID;
        int instanceID;
    };
    std::vector<Stored> stored;
    stored.reserve(3 * (size_t)count);
    for (int n = 0; n < count; ++n)
    {
        // The references inside these bytes are built from the same first ID as the instance IDs
        // worked out below. With two different bases the references would name objects that are
        // never registered.
        const TestSupport::LinkedLevelObjectBytes object =
            TestSupport::MakeLinkedLevelObject(n, kChildren, BenchLink::kClassID, kFirstInstanceID);
        const std::pair<const std::vector<uint8_t>*, int> parts[3] = {{&object.gameObject, GameObject::kClassID},
                                                                    {&object.transform, Transform::kClassID},
                                                                    {&object.link, BenchLink::kClassID}};
        // In the same order as parts, since index p picks the class, the bytes and the path of one
        // object.
        const int64_t paths[3] = {TestSupport::LinkedLevelGameObjectPath(n), TestSupport::LinkedLevelTransformPath(n),
                                  TestSupport::LinkedLevelLinkPath(n)};
        for (int p = 0; p < 3; ++p)
        {
            stored.push_back({dynamic_array<unsigned char>(kMemTempAlloc), parts[p].second,
                              TestSupport::LinkedLevelInstanceID(kFirstInstanceID, paths[p])});
            for (uint8_t b : *parts[p].first)
                stored.back().bytes.push_back(b);
        }
    }
    std::vector<Object*> objects(stored.size());
    for (auto _ : state)
    {
        // Made inside the loop, so reserving and filling the queue count as part of the work.
        AwakeFromLoadQueue queue(kMemTempAlloc);
        queue.Reserve(stored.size());
        for (size_t i = 0; i < stored.size(); ++i)
        {
            objects[i] = Object::Produce(stored[i].classID, stored[i].instanceID, kMemBaseObject,
                                         kCreateObjectFromNonMainThread);
            queue.Add(*objects[i]);
        }
        // Comes after every object is produced and before the first is read, so a reference can be
        // looked up whether its target is read earlier or later than the object holding it.
        queue.RegisterObjectInstanceIDs();
        // A bad read is only noted here. The round still runs to its end, so the objects are
        // awoken and destroyed in the usual way before the error is reported.
        bool exact = true;
        for (size_t i = 0; i < stored.size(); ++i)
        {
            MemoryCacheReader source(stored[i].bytes);
            StreamedBinaryRead<false> read;
            read.Init(kNoTransferInstructionFlags).InitRead(source, 0, stored[i].bytes.size());
            objects[i]->VirtualRedirectTransfer(read);
            exact = exact && !read.GetCachedReader().IsOutOfBounds() && read.GetCachedReader().End() == stored[i].bytes.size();
        }
        queue.PersistentManagerAwakeFromLoad();
        state.PauseTiming();
        // Every transform found its game object and every child its parent.
        size_t linked = 0;
        // The list repeats game object, transform, link, so the transforms sit at 1, 4, 7 and so
        // on, and i / 3 is the number of the game object.
        for (size_t i = 1; i < objects.size(); i += 3)
        {
            Transform& transform = *static_cast<Transform*>(objects[i]);
            // A number divisible by 10 is a root. Index 31 belongs to game object 10, which must
            // have no parent; index 34 belongs to number 11, which must have one. Each transform
            // that passes this and points to the game object just before it adds 1, so a complete
            // round gives count.
            linked += transform.GetGameObjectPtr() == objects[i - 1] && (transform.GetParent() != nullptr) == (i / 3 % (kChildren + 1) != 0);
        }
        World::DestroyAll();
        state.ResumeTiming();
        // Tested after the objects are destroyed and the timer runs again, so leaving the loop
        // here needs no further clearing.
        if (!exact || linked != (size_t)count)
        {
            state.SkipWithError(!exact ? "an object did not read exactly its bytes" : "the objects did not link up");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SceneObjectsProducedReadAndAwoken)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
} // namespace

namespace
{
// The floor under the streamed read: the same object bytes decoded field by field with memcpy
// into plain structs (the names and the lists into standard containers reused between rounds).
struct PlainRef
{
    int32_t fileID;
    int64_t pathID;
};
struct PlainGameObject
{
    std::vector<std::pair<int32_t, PlainRef> > components;
    uint32_t layer;
    std::string name;
    uint16_t tag;
    uint8_t active;
};
struct PlainTransform
{
    PlainRef gameObject;
    float values[10];
    std::vector<PlainRef> children;
    PlainRef parent;
};
struct PlainLink
{
    PlainRef gameObject;
    int32_t index;
    PlainRef root;
};

// A cursor over the bytes of one object. m_Failed is never cleared once set, so a caller can
// decode all fields in a row and ask ReadExactly once at the end.
class PlainDecoder
{
public:
    PlainDecoder(const unsigned char* data, size_t size) : m_Data(data), m_Size(size), m_At(0), m_Failed(false) {}
    template<class T>
    void Get(T& value)
    {
        // A value that is not fully there leaves both the output and the position as they were:
        // with 2 bytes left, a 4-byte field fails.
        if (m_Size - m_At < sizeof(T))
        {
            m_Failed = true;
            return;
        }
        // memcpy works at any alignment. The pathID of a reference at the start of an object lies
        // at offset 4, which is not a multiple of its size.
        memcpy(&value, m_Data + m_At, sizeof(T));
        m_At += sizeof(T);
    }
    // Preferred to the template for a PlainRef. A stored reference takes 4 + 8 = 12 bytes, but the
    // struct takes 16 where int64_t is aligned to 8, so copying it whole would swallow 4 bytes of
    // the next field.
    void Get(PlainRef& ref)
    {
        Get(ref.fileID);
        Get(ref.pathID);
    }
    void Get(std::string& text)
    {
        // Starts at 0 so that a failed read of the length gives an empty text and not an undefined
        // size.
        int32_t length = 0;
        Get(length);
        if (length < 0 || m_Size - m_At < (size_t)length)
        {
            m_Failed = true;
            return;
        }
        text.assign((const char*)m_Data + m_At, (size_t)length);
        // Skips the padding too: a length of 13 advances by 16, and a length of 16 by 16. The
        // length is rounded and not the position, so this relies on the text starting at a
        // multiple of four.
        m_At += ((size_t)length + 3) & ~(size_t)3;
    }
    template<class T>
    void GetArray(std::vector<T>& items)
    {
        int32_t count = 0;
        Get(count);
        // An element takes at least one byte, so a count above the bytes left cannot be right.
        // Testing it before the resize keeps a damaged count from requesting a huge allocation.
        if (count < 0 || (size_t)count > m_Size - m_At)
        {
            m_Failed = true;
            return;
        }
        // Keeps the existing storage when it is large enough, so decoding the same object again
        // need not allocate.
        items.resize((size_t)count);
        for (T& item : items)
            GetItem(item);
    }
    bool ReadExactly() const { return !m_Failed && m_At == m_Size; }

private:
    // These overloads let GetArray handle both element types. The pair is read member by member
    // because of padding: it takes 4 + 12 = 16 stored bytes, fewer than its size in memory where
    // int64_t is aligned to 8.
    void GetItem(PlainRef& ref) { Get(ref); }
    void GetItem(std::pair<int32_t, PlainRef>& item)
    {
        Get(item.first);
        Get(item.second);
    }

    const unsigned char* m_Data;
    size_t m_Size;
    size_t m_At;
    bool m_Failed;
};

// Needs no object model, so GetWorld is not called. The order of the Get calls is the stored order
// of the fields and has to follow any change to it.
void BM_SceneObjectsDecodedWithMemcpy(benchmark::State& state)
{
    const int count = (int)state.range(0);
    std::vector<std::vector<uint8_t> > bytes;
    bytes.reserve(3 * (size_t)count);
    for (int n = 0; n < count; ++n)
    {
        TestSupport::LinkedLevelObjectBytes stored = TestSupport::MakeLinkedLevelObject(n, kChildren, BenchLink::kClassID);
        bytes.push_back(std::move(stored.gameObject));
        bytes.push_back(std::move(stored.transform));
        bytes.push_back(std::move(stored.link));
    }
    std::vector<PlainGameObject> gameObjects((size_t)count);
    std::vector<PlainTransform> transforms((size_t)count);
    std::vector<PlainLink> links((size_t)count);
    for (auto _ : state)
    {
        bool exact = true;
        for (int n = 0; n < count; ++n)
        {
            // Three buffers per game object, so number 4 has its own at 12, its transform at 13
            // and its link at 14.
            const std::vector<uint8_t>& go = bytes[3 * (size_t)n];
            PlainDecoder a(go.data(), go.size());
            a.GetArray(gameObjects[n].components);
            a.Get(gameObjects[n].layer);
            a.Get(gameObjects[n].name);
            a.Get(gameObjects[n].tag);
            a.Get(gameObjects[n].active);

            const std::vector<uint8_t>& tr = bytes[3 * (size_t)n + 1];
            PlainDecoder b(tr.data(), tr.size());
            b.Get(transforms[n].gameObject);
            for (float& value : transforms[n].values)
                b.Get(value);
            b.GetArray(transforms[n].children);
            b.Get(transforms[n].parent);

            const std::vector<uint8_t>& li = bytes[3 * (size_t)n + 2];
            PlainDecoder c(li.data(), li.size());
            c.Get(links[n].gameObject);
            c.Get(links[n].index);
            c.Get(links[n].root);
            exact = exact && a.ReadExactly() && b.ReadExactly() && c.ReadExactly();
        }
        if (!exact)
        {
            state.SkipWithError("an object did not decode exactly its bytes");
            break;
        }
        // The decoded values are not used otherwise; this keeps the compiler from dropping the
        // work that wrote them.
        benchmark::DoNotOptimize(gameObjects.data());
        benchmark::DoNotOptimize(transforms.data());
        benchmark::DoNotOptimize(links.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SceneObjectsDecodedWithMemcpy)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
} // namespace
