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
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/Loading/ThreadedObjectLoader.h"
#include "Runtime/Persistence/PersistentManager/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Tests/Persistence/SerializedFile/SerializedFileBytes.h"

namespace
{
class BenchLink : public Ostra::Component
{
    DECLARE_OBJECT_CLASS(BenchLink, Ostra::Component, 321, false, false)
public:
    BenchLink(MemLabelIdentifier label, ObjectCreationMode mode) : Ostra::Component(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::VirtualRedirectTransfer(transfer);
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_Root, "m_Root");
    }
    SInt32 m_Index = -1;
    PPtr<GameObject> m_Root;
};
} // namespace
IMPLEMENT_OBJECT_SERIALIZE(BenchLink)

namespace
{
const int kPerRoot = 10;

// Little-endian field bytes of one stored object.
struct FieldBytes
{
    std::vector<uint8_t> data;
    template<class T>
    void Put(T value)
    {
        const size_t at = data.size();
        data.resize(at + sizeof(T));
        memcpy(&data[at], &value, sizeof(T));
    }
    void Ref(int64_t pathID)
    {
        Put<int32_t>(0);
        Put<int64_t>(pathID);
    }
    void Text(const std::string& s)
    {
        Put<int32_t>((int32_t)s.size());
        data.insert(data.end(), s.begin(), s.end());
        while (data.size() % 4)
            data.push_back(0);
    }
};

// Game object n: path IDs 3n + 1 (game object), 3n + 2 (transform), 3n + 3 (component).
sfbytes::File MakeLevel(int count)
{
    sfbytes::File f;
    f.trees = false;
    for (int classID : {(int)GameObject::kClassID, (int)Transform::kClassID, (int)BenchLink::kClassID})
    {
        sfbytes::Type t;
        t.id = classID;
        f.types.push_back(t);
    }
    for (int n = 0; n < count; ++n)
    {
        const bool isRoot = n % kPerRoot == 0;
        const int root = n - n % kPerRoot;
        const int64_t base = 3 * (int64_t)n;
        FieldBytes go;
        go.Put<int32_t>(2);
        go.Put<int32_t>(Transform::kClassID);
        go.Ref(base + 2);
        go.Put<int32_t>(BenchLink::kClassID);
        go.Ref(base + 3);
        go.Put<uint32_t>(0);
        go.Text("go" + std::to_string(n));
        go.Put<uint16_t>(0);
        go.Put<uint8_t>(1);

        FieldBytes t;
        t.Ref(base + 1);
        for (float v : {0.0f, 0.0f, 0.0f, 1.0f, (float)n, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f})
            t.Put<float>(v);
        const int children = isRoot ? kPerRoot - 1 : 0;
        t.Put<int32_t>(children);
        for (int c = 1; c <= children; ++c)
            t.Ref(3 * (int64_t)(n + c) + 2);
        t.Ref(isRoot ? 0 : 3 * (int64_t)root + 2);

        FieldBytes link;
        link.Ref(base + 1);
        link.Put<int32_t>(n);
        link.Ref(3 * (int64_t)root + 1);

        const FieldBytes* parts[3] = {&go, &t, &link};
        for (int k = 0; k < 3; ++k)
        {
            sfbytes::Object o;
            o.pathID = base + 1 + k;
            o.typeIDOrIndex = k;
            o.bytes = parts[k]->data;
            f.objects.push_back(o);
        }
    }
    return f;
}

// The object model and the persistent manager, set up once for the whole run.
struct World
{
    std::string dir;
    ThreadedObjectLoader* loader = nullptr;
    World()
    {
        char folder[] = "/tmp/scenebenchXXXXXX";
        if (mkdtemp(folder) != nullptr)
            dir = folder;
        Object::StaticInitialize();
        MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        BenchLink::RegisterClass();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        GameObject::InitializeMessageHandlers();
        InitPathNamePersistentManager();
        loader = new ThreadedObjectLoader(*GetPersistentManagerPtr());
    }
    std::string Level(int count, std::vector<uint8_t>* bytesOut)
    {
        const std::string path = dir + "/level" + std::to_string(count);
        std::vector<uint8_t> bytes = sfbytes::Build(MakeLevel(count));
        FILE* f = fopen(path.c_str(), "wb");
        if (f != nullptr)
        {
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        if (bytesOut != nullptr)
            *bytesOut = bytes;
        return path;
    }
    static void DestroyAll()
    {
        std::vector<Object*> loaded;
        Object::ms_IDToPointer->for_each([&](int, Object* o) { loaded.push_back(o); });
        for (Object* o : loaded)
            delete_object_internal(o);
    }
};

World& GetWorld()
{
    static World world;
    return world;
}

void BM_SceneLoadThroughLoader(benchmark::State& state)
{
    World& world = GetWorld();
    const int count = (int)state.range(0);
    const std::string path = world.Level(count, nullptr);
    for (auto _ : state)
    {
        if (world.loader->LoadFileCompletely(path) != 0)
        {
            state.SkipWithError("the level did not load");
            break;
        }
        state.PauseTiming();
        size_t gameObjects = 0;
        Object::ms_IDToPointer->for_each([&](int, Object* o) { gameObjects += o->GetClassID() == GameObject::kClassID; });
        if (gameObjects != (size_t)count)
        {
            state.ResumeTiming();
            state.SkipWithError("the level loaded incompletely");
            break;
        }
        World::DestroyAll();
        GetPersistentManagerPtr()->UnloadStream(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SceneLoadThroughLoader)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SceneFileBytesWithRead(benchmark::State& state)
{
    World& world = GetWorld();
    const int count = (int)state.range(0);
    const std::string path = world.Level(count, nullptr);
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
    sfbytes::File level = MakeLevel(count);
    // One buffer per object, each read from its start.
    std::vector<dynamic_array<unsigned char> > bytes;
    std::vector<Object*> objects;
    const int classes[3] = {GameObject::kClassID, Transform::kClassID, BenchLink::kClassID};
    bytes.reserve(level.objects.size());
    for (const sfbytes::Object& o : level.objects)
    {
        bytes.emplace_back(kMemTempAlloc);
        for (uint8_t b : o.bytes)
            bytes.back().push_back(b);
        objects.push_back(Object::Produce(classes[o.typeIDOrIndex], 0, kMemBaseObject, kCreateObjectDefault));
    }
    for (auto _ : state)
    {
        for (size_t i = 0; i < objects.size(); ++i)
        {
            MemoryCacheReader source(bytes[i]);
            StreamedBinaryRead<false> read;
            read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes[i].size());
            objects[i]->VirtualRedirectTransfer(read);
            if (read.GetCachedReader().IsOutOfBounds() || read.GetCachedReader().End() != bytes[i].size())
            {
                state.SkipWithError("an object did not read exactly its bytes");
                break;
            }
        }
    }
    World::DestroyAll();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SceneObjectsStreamedFromMemory)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
} // namespace
