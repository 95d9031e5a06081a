/*
 * Checks the record of serialization commands that a MonoScriptCache holds: which signatures it
 * answers for, how registered builders add entries, and which transfers use it.
 * FindCommandsInCache is the way in: the first request with a real cache builds the record and
 * stores it in the atomic serializationData, and later requests return pointers into that same
 * record. The fixture gives each test a Carrier cache that has no record yet, so the test itself
 * decides what gets it built. Builders are registered for all caches rather than for one, so a
 * builder must be unregistered before a record without its entries can be built.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Mono/ScriptWorld.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializeUtility.h"

namespace
{
class ScriptFieldCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartScriptWorld());
        m_Class = MonoTest::GameClass("Game.Fields", "Carrier");
        ASSERT_NE(nullptr, m_Class);
        m_Cache = CreateMonoScriptCache(m_Class, nullptr, nullptr);
    }
    void TearDown() override
    {
        // A fatal failure in SetUp still leads here, with m_Cache left null if its creation was
        // not reached.
        if (m_Cache != nullptr)
            m_Cache->Release();
    }
    MonoClass* m_Class = nullptr;
    MonoScriptCache* m_Cache = nullptr;
};

// A module's builder: the plain writer's commands under a kind of its own.
const uint8_t kTestCacheKind = 42;
void AppendTestKindEntry(MonoClass* klass, CachedSerializationData& data, bool& depthMessageFlag)
{
    // Only the kind of the copied function table changes, so the queue gets the plain writer's
    // commands but is found under {42, 0}.
    ScriptFieldFunctions functions = GetScriptFieldFunctions<StreamedBinaryWrite<false> >();
    functions.kind = kTestCacheKind;
    AppendSerializationCacheEntry(data, klass, functions, depthMessageFlag);
}
int gOverfullAppended = 0;
void AppendTooManyEntries(MonoClass* klass, CachedSerializationData& data, bool& depthMessageFlag)
{
    // The loop goes on after a refused append, so the counter ends as the number accepted out of
    // ten.
    for (int i = 0; i < 10; ++i)
        if (AppendSerializationCacheEntry(data, klass, GetScriptFieldFunctions<ProxyTransfer>(), depthMessageFlag))
            ++gOverfullAppended;
}

TEST_F(ScriptFieldCacheTest, TheRecordHoldsTheEngineKindsAndMatchesBothBytes)
{
    bool flag = false;
    // A request without a cache finds nothing and leaves m_Cache without a record.
    EXPECT_EQ(nullptr, FindCommandsInCache(nullptr, TransferRequestSignature{1, 0}, flag));
    EXPECT_EQ(nullptr, m_Cache->serializationData.load());
    // Both bytes must match: {7, 1} is found but {7, 0} and {1, 1} are not, although kinds 7 and 1
    // are in the record. Kinds 2 and 4 have no entry at all.
    const struct
    {
        uint8_t kind;
        uint8_t referencesOnly;
        bool found;
    } cases[] = {{1, 0, true}, {3, 0, true}, {6, 0, true}, {7, 1, true},  {5, 0, true},
                 {7, 0, false}, {1, 1, false}, {2, 0, false}, {4, 0, false}};
    for (const auto& c : cases)
    {
        const SerializationCommandQueue* queue =
            FindCommandsInCache(m_Cache, TransferRequestSignature{c.kind, c.referencesOnly}, flag);
        EXPECT_EQ(c.found, queue != nullptr) << (int)c.kind << "," << (int)c.referencesOnly;
    }
    // One record, built on the first request, in the engine's order.
    CachedSerializationData* data = m_Cache->serializationData.load();
    ASSERT_NE(nullptr, data);
    const uint8_t order[] = {1, 3, 6, 7, 5};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(order[i], data->entries[i].signature.kind) << i;
    // The result points at the queue inside the record, not at a copy. Entry 3 is kind 7 in the
    // order above.
    EXPECT_EQ(&data->entries[3].commands, FindCommandsInCache(m_Cache, TransferRequestSignature{7, 1}, flag));
    // The remap queue keeps only what can reference engine objects: fewer commands than the reader's.
    EXPECT_LT(data->entries[3].commands.size(), data->entries[0].commands.size());
    EXPECT_FALSE(data->entries[0].commands.empty());
}

TEST_F(ScriptFieldCacheTest, RegisteredBuildersAppendTheirKindsUpToNineEntries)
{
    // Registration has to come before the first request on m_Cache, because the builders run while
    // the record is built.
    RegisterSerializationCacheBuilder(&AppendTestKindEntry);
    RegisterSerializationCacheBuilder(&AppendTestKindEntry);
    bool flag = false;
    const SerializationCommandQueue* own = FindCommandsInCache(m_Cache, TransferRequestSignature{kTestCacheKind, 0}, flag);
    ASSERT_NE(nullptr, own);
    // Registered twice, built once; the same commands as the engine's writer.
    int ownEntries = 0;
    CachedSerializationData* data = m_Cache->serializationData.load();
    for (int i = 0; i < data->count; ++i)
        ownEntries += data->entries[i].signature.kind == kTestCacheKind ? 1 : 0;
    EXPECT_EQ(1, ownEntries);
    EXPECT_EQ(FindCommandsInCache(m_Cache, TransferRequestSignature{3, 0}, flag)->size(), own->size());
    // The record already built in m_Cache keeps the entry; the count taken from it below still
    // includes it.
    UnregisterSerializationCacheBuilder(&AppendTestKindEntry);

    // A builder that wants more entries than are left gets what fits.
    MonoScriptCache* second = CreateMonoScriptCache(m_Class, nullptr, nullptr);
    RegisterSerializationCacheBuilder(&AppendTooManyEntries);
    gOverfullAppended = 0;
    FindCommandsInCache(second, TransferRequestSignature{1, 0}, flag);
    UnregisterSerializationCacheBuilder(&AppendTooManyEntries);
    EXPECT_EQ((int32_t)CachedSerializationData::kCapacity, second->serializationData.load()->count);
    // data->count includes the one entry of AppendTestKindEntry, which the second record lacks.
    // With the five engine kinds alone, data->count is 6, so 9 - 6 + 1 = 4 of the ten appends fit.
    EXPECT_EQ(CachedSerializationData::kCapacity - data->count + 1, gOverfullAppended);
    second->Release();
    // Unregistered: a new record has the engine's kinds and the JSON module's at most.
    MonoScriptCache* third = CreateMonoScriptCache(m_Class, nullptr, nullptr);
    // The third cache is of the same class as m_Cache, so finding nothing also shows that records
    // belong to a cache and are not shared through the class.
    EXPECT_EQ(nullptr, FindCommandsInCache(third, TransferRequestSignature{kTestCacheKind, 0}, flag));
    third->Release();
}

TEST_F(ScriptFieldCacheTest, ThreadsAskingFirstAtOnceShareOneRecord)
{
    // A start gate: each thread raises it once attached and spins until it reads 2, so that the
    // two first requests come as close together as possible.
    std::atomic<int> ready(0);
    const SerializationCommandQueue* seen[2] = {nullptr, nullptr};
    auto ask = [&](int index) {
        // A native thread has to be attached to the Mono runtime before it works with Mono
        // classes, and is detached again when done.
        MonoThread* thread = mono_thread_attach(mono_get_root_domain());
        ++ready;
        while (ready.load() < 2)
        {
        }
        bool flag = false;
        // Each thread writes its own slot, and the slots are read only after both joins, so they
        // need no lock.
        seen[index] = FindCommandsInCache(m_Cache, TransferRequestSignature{5, 0}, flag);
        mono_thread_detach(thread);
    };
    std::thread first(ask, 0);
    std::thread second(ask, 1);
    first.join();
    second.join();
    ASSERT_NE(nullptr, seen[0]);
    EXPECT_EQ(seen[0], seen[1]);
    bool flag = false;
    EXPECT_EQ(seen[0], FindCommandsInCache(m_Cache, TransferRequestSignature{5, 0}, flag));
}

TEST_F(ScriptFieldCacheTest, AComponentTransfersThroughItsScriptCachesRecord)
{
    GameObject& gameObject = CreateGameObject("Holder", "Transform", nullptr);
    std::string error;
    DavaVurudirov* script = static_cast<DavaVurudirov*>(
        AddComponent(gameObject, kClassID_DavaVurudirov, reinterpret_cast<ScriptingClass*>(m_Class), &error));
    ASSERT_NE(nullptr, script);
    ASSERT_NE(nullptr, script->GetScriptCache());
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*script, bytes);
    // Loaded after the write, by which time the record has to exist.
    const CachedSerializationData* data = script->GetScriptCache()->serializationData.load();
    ASSERT_NE(nullptr, data);
    // What the record's writer queue writes is what the component wrote after its engine fields.
    dynamic_array<uint8_t> fields;
    {
        MemoryCacheWriter sink(fields);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        TransferScriptingObject(write, script->GetInstance(), m_Class, const_cast<MonoScriptCache*>(script->GetScriptCache()));
        // The writer has to be completed before its output is compared.
        write.GetCachedWriter().CompleteWriting();
    }
    // Keeps the subtraction below from wrapping: with 200 bytes in all and 120 of fields, the
    // comparison starts at byte 80.
    ASSERT_GT(bytes.size(), fields.size());
    EXPECT_EQ(0, memcmp(bytes.data() + bytes.size() - fields.size(), fields.data(), fields.size()));
}
TEST_F(ScriptFieldCacheTest, ACacheOfAnotherClassIsNotUsed)
{
    MonoClass* layout = MonoTest::GameClass("Game.Fields", "Layout");
    ASSERT_NE(nullptr, layout);
    GameObject& gameObject = CreateGameObject("Holder", "Transform", nullptr);
    std::string error;
    DavaVurudirov* script = static_cast<DavaVurudirov*>(
        AddComponent(gameObject, kClassID_DavaVurudirov, reinterpret_cast<ScriptingClass*>(layout), &error));
    ASSERT_NE(nullptr, script);
    // Writes the same Layout instance with whichever cache is passed, so the two results can
    // differ only through the cache.
    auto write = [&](MonoScriptCache* cache) {
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> writer;
        writer.Init(kNoTransferInstructionFlags).InitWrite(sink);
        TransferScriptingObject(writer, script->GetInstance(), layout, cache);
        writer.GetCachedWriter().CompleteWriting();
        return bytes;
    };
    const dynamic_array<uint8_t> own = write(nullptr);
    // The Carrier's cache would give the Carrier's offsets: the Layout's own queue is used instead.
    const dynamic_array<uint8_t> other = write(m_Cache);
    ASSERT_FALSE(own.empty());
    EXPECT_TRUE(own.size() == other.size() && memcmp(own.data(), other.data(), own.size()) == 0);
    // The class mismatch has to be noticed before a record is built: the rejected cache stays
    // empty.
    EXPECT_EQ(nullptr, m_Cache->serializationData.load());
}
} // namespace
