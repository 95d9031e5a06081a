/*
 * Times writing and reading back the serialized fields of 10,000 managed objects, and the same
 * work on native structs as the yardstick. Both sides go through StreamedBinaryWrite into a byte
 * array and StreamedBinaryRead out of it; they differ in whether TransferScriptingObject or a
 * Transfer template visits the fields. The managed objects, their class and its script cache live
 * in function statics, so they are built once and shared by the managed benchmarks.
 * ScriptFieldObjects has to run before ScriptFieldCache, because it starts the runtime and
 * supplies the class. The read benchmarks first produce their input outside the timing and then
 * hand it to ReadBack.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

// The script fields of 10,000 script components with twenty fields each, through the command
// queues, beside the same twenty fields as native members of an engine class.
namespace
{
const int kScriptFieldObjects = 10000;

// Eight integers, eight floats, two single-byte values and two strings make up the twenty fields.
// The defaults give each object the same non-trivial contents without any setup.
struct NativeTwentyFields
{
    int32_t i0 = 1, i1 = 2, i2 = 3, i3 = 4, i4 = 5, i5 = 6, i6 = 7, i7 = 8;
    float f0 = 0.5f, f1 = 1.5f, f2 = 2.5f, f3 = 3.5f, f4 = 4.5f, f5 = 5.5f, f6 = 6.5f, f7 = 7.5f;
    uint8_t b0 = 1, b1 = 0;
    core::string s0 = "first", s1 = "second";

    // One template serves both writing and reading, so fields are read in exactly the order they
    // were written. A field added or moved here changes both directions together.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(i0, "i0"); transfer.Transfer(i1, "i1"); transfer.Transfer(i2, "i2");
        transfer.Transfer(i3, "i3"); transfer.Transfer(i4, "i4"); transfer.Transfer(i5, "i5");
        transfer.Transfer(i6, "i6"); transfer.Transfer(i7, "i7");
        transfer.Transfer(f0, "f0"); transfer.Transfer(f1, "f1"); transfer.Transfer(f2, "f2");
        transfer.Transfer(f3, "f3"); transfer.Transfer(f4, "f4"); transfer.Transfer(f5, "f5");
        transfer.Transfer(f6, "f6"); transfer.Transfer(f7, "f7");
        // Each one-byte field is followed by Align, so that the field after it starts at an
        // aligned position. Reading makes the same calls and therefore skips the same padding.
        transfer.Transfer(b0, "b0"); transfer.Align();
        transfer.Transfer(b1, "b1"); transfer.Align();
        transfer.Transfer(s0, "s0"); transfer.Transfer(s1, "s1");
    }
};

// The managed objects, kept alive by handles for the life of the process.
const std::vector<MonoObject*>& ScriptFieldObjects(MonoClass** klassOut)
{
    // Set by the initializer of the objects below, which runs once. It stays null when the runtime
    // does not start or the class is not found; the object list is then empty, and that is what
    // the callers test.
    static MonoClass* klass = nullptr;
    static std::vector<MonoObject*> objects = [] {
        std::vector<MonoObject*> made;
        if (!StartMonoBenchmarkRuntime())
            return made;
        klass = GetMonoManager().GetMonoClassWithAssemblyName("TwentyFields", "Game.Fields", "Assembly-CSharp.dll");
        for (int i = 0; klass != nullptr && i < kScriptFieldObjects; ++i)
        {
            MonoException* exception = nullptr;
            MonoObject* object = scripting_object_new_and_invoke_default_constructor(klass, &exception);
            // A null object or an exception from the constructor ends the creation, and only the
            // objects made before it stay in the list.
            if (object == nullptr || exception != nullptr)
                break;
            // The handle is not stored because it is never freed; that is what keeps the object
            // alive until the process ends.
            scripting_gchandle_new(object);
            made.push_back(object);
        }
        return made;
    }();
    *klassOut = klass;
    return objects;
}

// The class's script cache, as a component of it holds one: its record keeps the built queues.
MonoScriptCache* ScriptFieldCache(MonoClass* klass)
{
    // Only the first call's class counts, as the static is initialized once. Callers check for an
    // empty object list first, and a list with objects implies a class that is not null.
    static MonoScriptCache* cache = klass != nullptr ? CreateMonoScriptCache(klass, nullptr, nullptr) : nullptr;
    return cache;
}

void BM_ScriptFields_Write10000Components(benchmark::State& state)
{
    MonoClass* klass = nullptr;
    const std::vector<MonoObject*>& objects = ScriptFieldObjects(&klass);
    if (objects.empty())
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    // Declared outside the loop so that after it the size of the last stream is still there for
    // the byte count.
    dynamic_array<uint8_t> bytes;
    for (auto _ : state)
    {
        // Without the clear, the array would still hold the previous iteration's stream when the
        // next one is written.
        bytes.clear();
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        // The cache is fetched for each object, but after the first call this only returns the
        // static. If no earlier benchmark has built it, that first call falls inside the timed
        // loop.
        for (MonoObject* object : objects)
            TransferScriptingObject(write, object, klass, ScriptFieldCache(klass));
        // Completing the cached writer is part of the timed work, and it comes before the bytes
        // are looked at.
        write.GetCachedWriter().CompleteWriting();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kScriptFieldObjects);
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BM_ScriptFields_Write10000Components)->Unit(benchmark::kMillisecond);

void BM_NativeFields_Write10000Objects(benchmark::State& state)
{
    // As many objects as on the managed side, made before the loop so that their construction is
    // not timed.
    std::vector<NativeTwentyFields> objects(kScriptFieldObjects);
    dynamic_array<uint8_t> bytes;
    for (auto _ : state)
    {
        bytes.clear();
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        for (NativeTwentyFields& object : objects)
            object.Transfer(write);
        write.GetCachedWriter().CompleteWriting();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kScriptFieldObjects);
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BM_NativeFields_Write10000Objects)->Unit(benchmark::kMillisecond);

// Shared by both read benchmarks, so the managed and the native side have the same overhead around
// the fields. The body must read the objects in the order in which they were written to bytes.
template<class Body>
void ReadBack(benchmark::State& state, dynamic_array<uint8_t>& bytes, Body body)
{
    for (auto _ : state)
    {
        // A new reader per iteration starts again at offset 0 and covers the whole array, so each
        // pass reads the full stream.
        MemoryCacheReader source(bytes);
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
        body(read);
        read.GetCachedReader().End();
    }
    state.SetItemsProcessed(state.iterations() * kScriptFieldObjects);
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes.size());
}

void BM_ScriptFields_Read10000Components(benchmark::State& state)
{
    MonoClass* klass = nullptr;
    const std::vector<MonoObject*>& objects = ScriptFieldObjects(&klass);
    if (objects.empty())
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    dynamic_array<uint8_t> bytes;
    {
        // The inner block ends the writer and its sink before the array is read. This pass also
        // builds the script cache if needed, so the timed reads find it ready.
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        for (MonoObject* object : objects)
            TransferScriptingObject(write, object, klass, ScriptFieldCache(klass));
        write.GetCachedWriter().CompleteWriting();
    }
    // The objects that produced the stream are also its targets, in the same order, so each read
    // stores the values they already hold and every iteration does the same work.
    ReadBack(state, bytes, [&](StreamedBinaryRead<false>& read) {
        for (MonoObject* object : objects)
            TransferScriptingObject(read, object, klass, ScriptFieldCache(klass));
    });
}
BENCHMARK(BM_ScriptFields_Read10000Components)->Unit(benchmark::kMillisecond);

void BM_NativeFields_Read10000Objects(benchmark::State& state)
{
    std::vector<NativeTwentyFields> objects(kScriptFieldObjects);
    dynamic_array<uint8_t> bytes;
    {
        // The input is written by the Transfer template that later reads it, once and outside the
        // timing.
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        for (NativeTwentyFields& object : objects)
            object.Transfer(write);
        write.GetCachedWriter().CompleteWriting();
    }
    // Reads into existing objects, as the managed benchmark does, so no object construction is
    // part of the timing on either side.
    ReadBack(state, bytes, [&](StreamedBinaryRead<false>& read) {
        for (NativeTwentyFields& object : objects)
            object.Transfer(read);
    });
}
BENCHMARK(BM_NativeFields_Read10000Objects)->Unit(benchmark::kMillisecond);
} // namespace
