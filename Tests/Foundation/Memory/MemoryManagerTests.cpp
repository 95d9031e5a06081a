#include <gtest/gtest.h>

#include <malloc.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <new>
#include <string>
#include <thread>
#include <vector>

#include "Tests/Support/LogCapture.h"
#include "Foundation/Memory/MemoryManagerTestSupport.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace MemoryManagerTestsSupport
{
// Records what the manager hands it and serves from the C heap.
class SpyAllocator : public BaseAllocator
{
public:
    SpyAllocator() : BaseAllocator("SPY") {}
    ~SpyAllocator() override
    {
        for (void*& ptr : m_Live)
            free(ptr);
    }

    void* Allocate(size_t size, size_t alignment) override
    {
        ++calls;
        lastSize = size;
        lastAlignment = alignment;
        void* ptr = malloc(size); // only what was asked for is checked, not the alignment
        for (void*& slot : m_Live)
            if (slot == nullptr)
                return slot = ptr;
        free(ptr);
        return nullptr;
    }
    void* Reallocate(void*, size_t, size_t) override { return nullptr; }
    void Deallocate(void* ptr) override
    {
        for (void*& slot : m_Live)
            if (slot == ptr && ptr != nullptr)
            {
                free(ptr);
                slot = nullptr;
            }
    }
    bool Contains(const void* ptr) override
    {
        for (void* slot : m_Live)
            if (slot == ptr && ptr != nullptr)
                return true;
        return false;
    }
    size_t GetPtrSize(const void*) const override { return lastSize; }

    int calls = 0;
    size_t lastSize = 0;
    size_t lastAlignment = 0;

private:
    void* m_Live[16] = {};
};

// Read at run time: the compiler refuses a constant request this large for a 32-bit target.
size_t OverflowingRequest()
{
    volatile size_t request = 4294901760u;
    return request;
}

class MemoryManagerActive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MemoryManager::StaticInitialize();
        manager = GetMemoryManager();
        ASSERT_TRUE(manager->IsActive());
    }

    // A case stopped by a failed assertion leaves its stack allocators registered; the next case
    // would walk them. Last slot first, so that the free list hands out the first label again.
    void TearDown() override
    {
        for (MemLabelIdentifier label = kFirstCustomMemLabel + kCustomAllocatorSlotCount - 1;
             label >= kFirstCustomMemLabel; --label)
            manager->RemoveCustomAllocator(label);
    }

    MemoryManager* manager = nullptr;
};
} // namespace
using namespace MemoryManagerTestsSupport;

TEST(MemoryLabels, NameTableIsCompleteAndCustomLabelsAreNamedCustom)
{
    const char* expected =
        "TempLabels TempAlloc TempJobAlloc TempOverflow RegularLabels Default Permanent Log NewDelete MallocFree "
        "Thread PVS Manager DynamicGeometry VertexData ImmediateGeometry Geometry BatchedGeometry Particles Texture "
        "Shader Material TextureCache GfxDevice GfxThread Animation Audio AudioData AudioProcessing AudioTemp FMOD "
        "FMODStream FMODSample FMODExtraDSP Font Physics Physics2D Serialization Input IO IO2 ThreadStack "
        "JobScheduler TextAsset GarbageCollector GLib GLibImage Mono MonoCode ScriptingNativeRuntime BaseObject "
        "Resource Renderer Transform File Network WebCam Profiler MemoryProfiler MemoryProfilerString Culling "
        "Skinning Terrain TerrainPhysics Shadow STL String StaticString DynamicArray UTF16String Utility Curl "
        "PoolAlloc AI AssetServerCache TypeTree ScriptManager Substance Sprites GI Onet ClusterRenderer ClusterInput "
        "Director GPUMemory CloudService WebRequest VR SceneManager MessageLoop LazyScriptCache Speech EditorGui "
        "EditorUtility VersionControl UndoBuffer Undo AssetDatabase StreamingManager PreviewImage AssetImporter "
        "RestService FBXImporter EditorGi Yaml * CADImporter OstraConnect WebViewCallback * PS3VideoMemory "
        "PS3RingBuffers PS3RSXBuffers PS3DelayedRelease PSP2GXMBuffers PSP2GXMVertexData PS4ShaderUcode WinRTTLS "
        "XboxOneGpuMemory GIS WiiUMP4 CafeOSDynLoad InvalidAlloc SketchUp EditorMetric SpatialMapping "
        "AssetReference";
    std::string actual;
    for (int label = 0; label < kMemLabelCount; ++label)
    {
        ASSERT_NE(MemLabelName[label], nullptr);
        ASSERT_GT(strlen(MemLabelName[label]), 0u);
        EXPECT_STREQ(MemoryManager::GetMemcatName(label), MemLabelName[label]);
        // 105 and 109 have names of our own choosing.
        actual += (label == 105 || label == 109) ? "*" : MemLabelName[label];
        if (label + 1 < kMemLabelCount)
            actual += " ";
    }
    EXPECT_EQ(actual, expected);
    for (int label : {127, 128, 638, 639, -1})
        EXPECT_STREQ(MemoryManager::GetMemcatName(label), "Custom") << label;
}

// The manager before its one switch-on in a process, and its tear-down back to that state (which
// strands every block the process holds): each case needs a process of its own, hence the suffix
// that keeps them out of the runs of the whole executable.

// Threads start (a loading thread, a job worker) before the memory manager is switched on.
TEST(MemoryManagerBootstrapOwnProcess, TheTemporaryCountStaysExactWhileThreadsAllocate)
{
    MemoryManager* manager = GetMemoryManager();
    ASSERT_FALSE(manager->IsActive());
    const int before = manager->GetBootstrapTempAllocationCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 20000; ++i)
                free_alloc_internal(malloc_internal(32, 16, kMemTempAlloc, 0, "", 1), kMemTempAlloc);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(before, manager->GetBootstrapTempAllocationCount());
}

TEST(MemoryManagerBootstrapOwnProcess, EverythingIsServedByTheFallbackHeapBeforeTheSwitch)
{
    MemoryManager* manager = GetMemoryManager();
    ASSERT_FALSE(manager->IsActive());
    EXPECT_EQ(manager->GetAllocatorCount(), 0);
    BaseAllocator* fallback = manager->GetFallbackAllocator();
    EXPECT_STREQ(fallback->GetName(), "ALLOC_FALLBACK");
    for (int label = 0; label < kMemLabelCount; ++label)
        ASSERT_EQ(manager->GetAllocator(label), fallback) << label;

    int before = fallback->GetNumberOfAllocations();
    void* text = malloc_internal(48, 16, kMemString, 0, "", 1);
    void* temp = malloc_internal(48, 16, kMemTempAlloc, 0, "", 2);
    ASSERT_TRUE(text && temp);
    EXPECT_EQ(fallback->GetNumberOfAllocations(), before + 2);
    EXPECT_EQ(manager->GetBootstrapTempAllocationCount(), 1);
    free_alloc_internal(temp, kMemTempAlloc);
    EXPECT_EQ(manager->GetBootstrapTempAllocationCount(), 0);

    // Freed under the same label after the switch: it goes back to the fallback heap.
    MemoryManager::StaticInitialize();
    ASSERT_TRUE(manager->IsActive());
    free_alloc_internal(text, kMemString);
    EXPECT_EQ(fallback->GetNumberOfAllocations(), before);
}

TEST(MemoryManagerBootstrapOwnProcess, TemporaryLabelsTestOwnershipBeforeReleasingOrResizing)
{
    MemoryManager* manager = GetMemoryManager();
    BaseAllocator* fallback = manager->GetFallbackAllocator();
    char* released = (char*)malloc_internal(64, 16, kMemTempOverflow, 0, "", 1);
    char* resized = (char*)malloc_internal(64, 16, kMemTempLabels, 0, "", 2);
    char* job = (char*)malloc_internal(64, 16, kMemTempJobAlloc, 0, "", 3);
    memset(resized, 0x3C, 64);
    int before = fallback->GetNumberOfAllocations();

    MemoryManager::StaticInitialize();
    BaseAllocator* defaultAllocator = manager->GetAllocator(kMemTempOverflow);
    int defaultBefore = defaultAllocator->GetNumberOfAllocations();

    // Not the default allocator's blocks: they must reach the fallback heap that owns them.
    MemoryLogCapture log;
    free_alloc_internal(released, kMemTempOverflow);
    free_alloc_internal(job, kMemTempJobAlloc);
    EXPECT_EQ(fallback->GetNumberOfAllocations(), before - 2);
    EXPECT_EQ(defaultAllocator->GetNumberOfAllocations(), defaultBefore);
    EXPECT_EQ(log.CountAny("Invalid memory pointer"), 0);

    char* moved = (char*)realloc_internal(resized, 4096, 16, kMemTempLabels, 0, "", 4);
    ASSERT_NE(moved, nullptr);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(moved[i], 0x3C);
    EXPECT_EQ(fallback->GetNumberOfAllocations(), before - 3);
    EXPECT_EQ(manager->GetAllocatorContainingPtr(moved), defaultAllocator);
    free_alloc_internal(moved, kMemTempLabels);
    EXPECT_EQ(defaultAllocator->GetNumberOfAllocations(), defaultBefore);
}

// A host that starts the player again keeps blocks of the first run (its own, or statics'): they go
// back to the allocator that made them, between the runs or after the next start-up, and are neither
// refused nor lost (the sanitizer build's leak checker sees a lost one).
TEST(MemoryManagerBootstrapOwnProcess, TearDownReturnsToBootstrapAndOldBlocksGoBackToTheirAllocators)
{
    MemoryManager::StaticInitialize();
    MemoryManager* manager = GetMemoryManager();
    BaseAllocator* firstDefault = manager->GetAllocator(kMemDefault);
    void* freedBetween = malloc_internal(128, 16, kMemDefault, 0, "", 1);
    char* resizedBetween = (char*)malloc_internal(64, 16, kMemString, 0, "", 2);
    void* freedAfter = malloc_internal(128, 16, kMemBaseObject, 0, "", 3);
    char* resizedAfter = (char*)malloc_internal(64, 16, kMemDefault, 0, "", 4);
    ASSERT_TRUE(freedBetween && resizedBetween && freedAfter && resizedAfter);
    memset(resizedBetween, 0x3C, 64);
    memset(resizedAfter, 0x5A, 64);
    EXPECT_EQ(0, manager->GetRetiredAllocatorCount());

    manager->FrameMaintenance(true);
    MemoryManager::StaticDestroy();
    EXPECT_FALSE(manager->IsActive());
    EXPECT_EQ(manager->GetAllocatorCount(), 0);
    EXPECT_EQ(manager->GetAllocator(kMemDefault), manager->GetFallbackAllocator());
    // The default and game-object allocators hold blocks; the empty ones of the set are gone.
    EXPECT_EQ(2, manager->GetRetiredAllocatorCount());
    EXPECT_EQ(firstDefault, manager->GetAllocatorContainingPtr(freedBetween));
    char* moved = nullptr;
    {
        LogCapture log;
        free_alloc_internal(freedBetween, kMemDefault);
        moved = (char*)realloc_internal(resizedBetween, 4096, 16, kMemString, 0, "", 5);
        EXPECT_EQ(0u, log.Count("no allocator owns"));
    }
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(manager->GetFallbackAllocator()->Contains(moved));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(moved[i], 0x3C);

    void* later = malloc_internal(128, 16, kMemDefault, 0, "", 6);
    EXPECT_TRUE(manager->GetFallbackAllocator()->Contains(later));
    free_alloc_internal(later, kMemDefault);

    // A second start-up builds the set again, beside the allocators that still hold blocks.
    MemoryManager::StaticInitialize();
    EXPECT_TRUE(manager->IsActive());
    EXPECT_EQ(manager->GetAllocatorCount(), 6);
    EXPECT_NE(manager->GetAllocator(kMemDefault), firstDefault);
    EXPECT_EQ(2, manager->GetRetiredAllocatorCount());
    char* grown = nullptr;
    {
        LogCapture log;
        grown = (char*)realloc_internal(resizedAfter, 300, 16, kMemDefault, 0, "", 7);
        free_alloc_internal(freedAfter, kMemBaseObject);
        EXPECT_EQ(0u, log.Count("no allocator owns"));
    }
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(manager->GetAllocator(kMemDefault), manager->GetAllocatorContainingPtr(grown));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(grown[i], 0x5A);
    // Empty now, both went.
    EXPECT_EQ(0, manager->GetRetiredAllocatorCount());
    free_alloc_internal(grown, kMemDefault);
    free_alloc_internal(moved, kMemString);
    void* again = malloc_internal(128, 16, kMemTempAlloc, 0, "", 8);
    EXPECT_NE(again, nullptr);
    free_alloc_internal(again, kMemTempAlloc);

    // A third start-up over storage the retired allocators left.
    manager->FrameMaintenance(true);
    MemoryManager::StaticDestroy();
    EXPECT_EQ(0, manager->GetRetiredAllocatorCount());
    MemoryManager::StaticInitialize();
    void* third = malloc_internal(128, 16, kMemBaseObject, 0, "", 9);
    EXPECT_EQ(manager->GetAllocator(kMemBaseObject), manager->GetAllocatorContainingPtr(third));
    free_alloc_internal(third, kMemBaseObject);
}

TEST_F(MemoryManagerActive, AllocatorSetAndLabelMapping)
{
    const char* names[] = {"ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "ALLOC_GAMEOBJECT",
                           "ALLOC_GFX",     "ALLOC_PROFILER", "ALLOC_TEMP_THREAD"};
    ASSERT_EQ(manager->GetAllocatorCount(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_STREQ(manager->GetAllocatorName(i), names[i]);
        EXPECT_EQ(manager->GetAllocatorIndex(manager->GetAllocatorAtIndex(i)), i);
    }
    for (int i : {6, 16, -1})
        EXPECT_STREQ(manager->GetAllocatorName(i), "Custom");
    EXPECT_EQ(manager->GetAllocatorIndex(manager->GetFallbackAllocator()), 6);

    for (int label = 0; label < kMemLabelCount; ++label)
    {
        const char* expected = "ALLOC_DEFAULT";
        if (label == 1)
            expected = "ALLOC_TEMP_THREAD";
        else if (label == 2)
            expected = "ALLOC_TEMP_JOB";
        else if (label == 50)
            expected = "ALLOC_GAMEOBJECT";
        else if ((label >= 13 && label <= 17) || label == 19)
            expected = "ALLOC_GFX";
        else if (label >= 57 && label <= 59)
            expected = "ALLOC_PROFILER";
        EXPECT_STREQ(manager->GetAllocator(label)->GetName(), expected) << label;
    }
}

TEST_F(MemoryManagerActive, SizesAndAlignmentsAreNormalisedBeforeTheAllocatorSeesThem)
{
    SpyAllocator spy;
    MemLabelIdentifier label = manager->AddCustomAllocator(&spy);
    ASSERT_EQ(label, 127);
    struct Case
    {
        size_t requested;
        size_t served;
    } cases[] = {{0, 16}, {1, 16}, {4, 16}, {16, 16}, {17, 32}, {32, 32}, {33, 48}, {64, 64}, {4096, 4096}};
    for (const Case& c : cases)
    {
        void* ptr = malloc_internal(10, c.requested, label, 0, "", 1);
        ASSERT_NE(ptr, nullptr);
        EXPECT_EQ(spy.lastAlignment, c.served) << c.requested;
        free_alloc_internal(ptr, label);
    }
    void* tiny = malloc_internal(0, 16, label, 0, "", 2);
    EXPECT_EQ(spy.lastSize, 1u);
    free_alloc_internal(tiny, label);
    manager->RemoveCustomAllocator(label);

    // The global new asks for at least 4 bytes and every block is distinct.
    void* a = ::operator new(0);
    void* b = ::operator new(0);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_GE(manager->GetAllocator(kMemNewDelete)->GetPtrSize(a), 4u);
    EXPECT_EQ((uintptr_t)a % 16, 0u);
    ::operator delete(a);
    ::operator delete(b);
}

TEST_F(MemoryManagerActive, OversizedRequestsAreRefusedWithTheOverflowMessage)
{
    SpyAllocator spy;
    MemLabelIdentifier label = manager->AddCustomAllocator(&spy);
    MemoryLogCapture log;

    EXPECT_EQ(malloc_internal(OverflowingRequest(), 16, label, 0, "", 1), nullptr);
    EXPECT_EQ(spy.calls, 0);
    EXPECT_EQ(log.Count(kLogTypeError, "Overflow in memory allocator."), 1);

    EXPECT_EQ(malloc_internal(OverflowingRequest(), 16, label, kAllocNullOnFailure, "", 2), nullptr);
    EXPECT_EQ(log.Count(kLogTypeWarning, "Overflow in memory allocator."), 1);

    void* block = malloc_internal(32, 16, kMemDefault, 0, "", 3);
    EXPECT_EQ(realloc_internal(block, OverflowingRequest(), 16, kMemDefault, 0, "", 4), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "Overflow in memory allocator."), 2);
    free_alloc_internal(block, kMemDefault); // still valid

    // count x size past 32 bits must not wrap into a small block.
    EXPECT_EQ(calloc_internal(65536, 65537, 16, kMemDefault, 0, "", 5), nullptr);
    EXPECT_EQ(calloc_internal((size_t)0x80000000u, 2, 16, kMemDefault, 0, "", 6), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "Overflow in memory allocator."), 4);
    EXPECT_EQ(MemoryManager::LowLevelCAllocate(65536, 65537), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "Overflow in memory allocator."), 5);

    unsigned char* zeroed = (unsigned char*)calloc_internal(100, 3, 16, kMemDefault, 0, "", 7);
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(zeroed[i], 0);
    free_alloc_internal(zeroed, kMemDefault);
    EXPECT_EQ(spy.calls, 0);
    manager->RemoveCustomAllocator(label);
}

TEST_F(MemoryManagerActive, UnservableRequestPrintsTheReportAndTheProgramGoesOn)
{
    RefusingAllocator refusing;
    MemLabelIdentifier label = manager->AddCustomAllocator(&refusing);
    MemoryLogCapture log;

    EXPECT_EQ(malloc_internal(1000, 32, label, kAllocNullOnFailure, "", 11), nullptr);
    EXPECT_EQ(log.CountAny("Could not allocate memory"), 0);

    EXPECT_EQ(malloc_internal(1000, 32, label, 0, "", 77), nullptr);
    ASSERT_EQ(log.Count(kLogTypeConsole, "Could not allocate memory"), 1);
    EXPECT_EQ(log.Count(kLogTypeError, "Could not allocate memory"), 1);
    std::string report;
    for (const MemoryLogCapture::Entry& entry : MemoryLogCapture::Entries())
        if (entry.type == kLogTypeConsole)
            report = entry.text;

    const char* lines[] = {"Could not allocate memory: System out of memory!\n",
                           "Trying to allocate: 1000B with 32 alignment. MemoryLabel: Custom\n",
                           "Allocation happend at: Line:77 in \n",
                           "Memory overview\n\n",
                           "[ ALLOC_DEFAULT ] used: ",
                           "[ ALLOC_TEMP_JOB ] used: ",
                           "[ ALLOC_GAMEOBJECT ] used: ",
                           "[ ALLOC_GFX ] used: ",
                           "[ ALLOC_PROFILER ] used: ",
                           "[ ALLOC_TEMP_THREAD ] used: "};
    size_t position = 0;
    for (const char* line : lines)
    {
        size_t found = report.find(line, position);
        ASSERT_NE(found, std::string::npos) << line << "\nin:\n" << report;
        position = found + strlen(line);
    }
    EXPECT_EQ(report.find("ALLOC_FALLBACK"), std::string::npos);
    EXPECT_NE(report.find("B | peak: "), std::string::npos);
    EXPECT_NE(report.find("B | reserved: "), std::string::npos);

    // The process goes on.
    void* fine = malloc_internal(1000, 32, kMemDefault, 0, "", 78);
    EXPECT_NE(fine, nullptr);
    free_alloc_internal(fine, kMemDefault);
    manager->RemoveCustomAllocator(label);
}

TEST_F(MemoryManagerActive, ThrowingNewStopsInsteadOfReturningNull)
{
    void* nothrow = ::operator new(OverflowingRequest(), std::nothrow);
    EXPECT_EQ(nothrow, nullptr);
    EXPECT_EQ(::operator new[](OverflowingRequest(), std::nothrow), nullptr);
    EXPECT_DEATH(
        {
            void* ptr = ::operator new(OverflowingRequest());
            printf("returned %p\n", ptr);
        },
        "");
}

TEST_F(MemoryManagerActive, TemporaryMemoryOnAThreadWithoutStackGoesToTheOverflowLabel)
{
    BaseAllocator* overflow = manager->GetAllocator(kMemTempOverflow);
    void* onMain = malloc_internal(64, 16, kMemTempAlloc, 0, "", 1);
    EXPECT_EQ(manager->GetAllocatorContainingPtr(onMain), manager->GetAllocator(kMemTempAlloc));

    bool servedByOverflow = false;
    bool releasedThroughTempLabel = false;
    std::thread worker([&] {
        void* ptr = malloc_internal(64, 16, kMemTempAlloc, 0, "", 2);
        servedByOverflow = ptr != nullptr && overflow->Contains(ptr);
        free_alloc_internal(ptr, kMemTempAlloc);
        releasedThroughTempLabel = !overflow->Contains(ptr);
    });
    worker.join();
    EXPECT_TRUE(servedByOverflow);
    EXPECT_TRUE(releasedThroughTempLabel);
    free_alloc_internal(onMain, kMemTempAlloc);
}

TEST_F(MemoryManagerActive, ReallocateMovesMemoryBetweenLabelsAndKeepsItsContents)
{
    char* text = (char*)malloc_internal(100, 16, kMemString, 0, "", 1);
    for (int i = 0; i < 100; ++i)
        text[i] = (char)i;
    // To another allocator: copied, old block released.
    BaseAllocator* gfx = manager->GetAllocator(kMemTexture);
    char* moved = (char*)realloc_internal(text, 300, 16, kMemTexture, 0, "", 2);
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(gfx->Contains(moved));
    EXPECT_FALSE(manager->GetAllocator(kMemString)->Contains(text));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(moved[i], (char)i);

    // On the main thread's stack and back out of it when it no longer fits.
    char* temp = (char*)realloc_internal(nullptr, 50, 16, kMemTempAlloc, 0, "", 3);
    memcpy(temp, moved, 50);
    char* bigger = (char*)realloc_internal(temp, 2 * 1024 * 1024, 16, kMemTempAlloc, 0, "", 4);
    ASSERT_NE(bigger, nullptr);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(bigger[i], (char)i);
    EXPECT_EQ(realloc_internal(bigger, 0, 16, kMemTempAlloc, 0, "", 5), nullptr); // size 0 releases
    free_alloc_internal(moved, kMemTexture);
    EXPECT_EQ(manager->GetAllocator(kMemTempAlloc)->GetAllocatedMemorySize(), 0u);
}

TEST_F(MemoryManagerActive, PointersNoAllocatorOwnsAreRefusedWithAnError)
{
    // A pointer the C library never made (here one inside a block of our own) would abort the
    // process in free(); it is refused, logged, and stays untouched.
    char* block = (char*)malloc(64);
    memset(block, 0x5A, 64);
    void* const strays[] = {block + 16, block};
    for (void* stray : strays)
    {
        LogCapture log;
        EXPECT_EQ(manager->GetAllocatorContainingPtr(stray), nullptr);
        free_alloc_internal(stray, kMemDefault);
        EXPECT_EQ(1u, log.Count("A pointer that no allocator owns was released; it is left alone."));
    }
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ((char)0x5A, block[i]);
    free(block);
}

TEST_F(MemoryManagerActive, CustomAllocatorSlotsAreReused)
{
    SpyAllocator first, second;
    MemLabelIdentifier a = manager->AddCustomAllocator(&first);
    MemLabelIdentifier b = manager->AddCustomAllocator(&second);
    EXPECT_EQ(a, 127);
    EXPECT_EQ(b, 128);
    EXPECT_EQ(manager->GetAllocator(b), &second);
    EXPECT_EQ(manager->GetCustomAllocator(a), &first);
    void* ptr = malloc_internal(24, 16, b, 0, "", 1);
    EXPECT_EQ(manager->GetAllocatorContainingPtr(ptr), &second);
    free_internal(ptr);
    EXPECT_FALSE(second.Contains(ptr));

    manager->RemoveCustomAllocator(a);
    manager->RemoveCustomAllocator(a); // twice: no damage to the free list
    EXPECT_EQ(manager->GetAllocator(a), nullptr);
    EXPECT_EQ(malloc_internal(24, 16, a, kAllocNullOnFailure, "", 2), nullptr);
    EXPECT_EQ(manager->AddCustomAllocator(&first), a);

    int added = 2;
    while (manager->AddCustomAllocator(&first) != kMemLabelInvalid)
        ++added;
    EXPECT_EQ(added, kCustomAllocatorSlotCount);
    // Last slot first: the free list is left as the manager started it, with the first label ahead.
    for (MemLabelIdentifier label = kFirstCustomMemLabel + kCustomAllocatorSlotCount - 1;
         label >= kFirstCustomMemLabel; --label)
        manager->RemoveCustomAllocator(label);
    EXPECT_EQ(manager->GetAllocator(a), nullptr);
    EXPECT_EQ(manager->AddCustomAllocator(&first), a);
    manager->RemoveCustomAllocator(a);
}

TEST_F(MemoryManagerActive, BlocksReleasedUnderAnotherLabelStillReachTheirOwner)
{
    // The routing calls the label's default allocator directly; a block of another allocator
    // must still be found by its owner and every figure come back.
    struct Case
    {
        MemLabelIdentifier allocateAs;
        MemLabelIdentifier releaseAs;
        size_t alignment;
    };
    const Case cases[] = {{kMemTexture, kMemDefault, 16},  {kMemDefault, kMemBaseObject, 16},
                          {kMemProfiler, kMemTexture, 64}, {kMemBaseObject, kMemString, 0},
                          {kMemString, kMemProfiler, 32},  {kMemVertexData, kMemTexture, 16}};
    for (const Case& test : cases)
    {
        BaseAllocator* owner = manager->GetAllocator(test.allocateAs);
        const int countBefore = owner->GetNumberOfAllocations();
        const size_t total = manager->GetTotalAllocatedMemory();
        void* block = malloc_internal(200, test.alignment, test.allocateAs, 0, "", 1);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(owner->Contains(block)) << test.allocateAs;
        EXPECT_EQ(owner->GetNumberOfAllocations(), countBefore + 1);
        free_alloc_internal(block, test.releaseAs);
        EXPECT_FALSE(owner->Contains(block)) << test.allocateAs << " " << test.releaseAs;
        EXPECT_EQ(owner->GetNumberOfAllocations(), countBefore);
        EXPECT_EQ(manager->GetTotalAllocatedMemory(), total);
    }
}

TEST_F(MemoryManagerActive, TotalsFollowTheLiveAllocations)
{
    size_t allocated = manager->GetTotalAllocatedMemory();
    size_t profiler = manager->GetTotalProfilerMemory();
    void* block = malloc_internal(10000, 16, kMemProfiler, 0, "", 1);
    EXPECT_GE(manager->GetTotalAllocatedMemory(), allocated + 10000);
    EXPECT_EQ(manager->GetTotalProfilerMemory(), profiler + 10000);
    EXPECT_GE(manager->GetTotalReservedMemory(), manager->GetTotalAllocatedMemory());
    EXPECT_EQ(GetUsedHeapSize(), manager->GetTotalAllocatedMemory());
    free_alloc_internal(block, kMemProfiler);
    EXPECT_EQ(manager->GetTotalProfilerMemory(), profiler);

    std::string overview;
    PrintShortMemoryStats(overview, kMemDefault);
    EXPECT_EQ(overview.find("Memory overview\n\n[ ALLOC_DEFAULT ] used: "), 0u);
    for (int label : {kMemDefault, kMemTempJobAlloc, kMemTempAlloc, kMemBaseObject})
        EXPECT_TRUE(ValidateAllocatorIntegrity(label));
}

#if defined(__GLIBC__) && !defined(OSTRA_SANITIZER_BUILD)
// A frame's worth of large blocks given back at the top of the C heap stays there for the next
// frame instead of going back to the kernel (which would fault in fresh pages for every reuse).
TEST(MemoryManagerHeapPolicy, BlocksFreedAtTheHeapTopStayForTheNextFrame)
{
    GetMemoryManager();
    malloc_trim(0); // earlier tests' free space off the top, so the blocks below grow the heap
    const size_t kBlock = 65552, kBlocks = 160;
    std::vector<void*> blocks;
    for (size_t i = 0; i < kBlocks; ++i)
    {
        blocks.push_back(malloc(kBlock));
        memset(blocks.back(), 1, kBlock);
    }
    const void* heapEnd = sbrk(0);
    for (size_t i = kBlocks; i-- > 0;)
        free(blocks[i]);
    EXPECT_EQ(sbrk(0), heapEnd);
}

// A 1024 x 1024 RGBA32 image with its mips, freed and taken again as a texture made again does,
// stays inside the heap (a mapping of its own would come back as fresh pages each time).
TEST(MemoryManagerHeapPolicy, ATextureSizedBlockComesFromTheHeap)
{
    GetMemoryManager();
    const size_t kBlock = 1024 * 1024 * 4 * 4 / 3 + 4096;
    for (int pass = 0; pass < 2; ++pass)
    {
        void* block = malloc(kBlock);
        ASSERT_NE(block, nullptr);
        EXPECT_LT((uintptr_t)block, (uintptr_t)sbrk(0)) << pass;
        free(block);
    }
}
#endif

#if defined(OSTRA_SANITIZER_BUILD) && !defined(OSTRA_TSAN_BUILD)
// The allocators take their blocks from the C heap, so the sanitizer still sees overruns of
// engine memory, before and after the switch.
TEST(MemoryManagerSanitizer, OverrunsOfEngineBlocksAreDetected)
{
    volatile char* early = (volatile char*)malloc_internal(32, 16, kMemString, 0, "", 1);
    EXPECT_DEATH(early[32 + 24] = 1, "heap-buffer-overflow");
    MemoryManager::StaticInitialize();
    volatile char* late = (volatile char*)malloc_internal(32, 16, kMemString, 0, "", 2);
    EXPECT_DEATH(late[32 + 24] = 1, "heap-buffer-overflow");
    free_alloc_internal((void*)late, kMemString);
    free_alloc_internal((void*)early, kMemString);
}
#endif
