#include "Runtime/Foundation/Memory/MemoryManager.h"

#include <malloc.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/stl_allocator.h"
#include "Runtime/Foundation/Memory/OstraDefaultAllocator.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Memory/TLSAllocator.h"
#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/Log.h"

// Entry points that must be visible to every shared library of the process, so that memory
// allocated on one side of a library boundary is released by the same allocator on the other.
#define OSTRA_MEMORY_EXPORT __attribute__((visibility("default")))

typedef OstraDefaultAllocator<LowLevelAllocator> DefaultAllocator;
typedef DynamicHeapAllocator<LowLevelAllocator> FallbackAllocator;
typedef TLSAllocator<StackAllocator> TempAllocator;

namespace
{
const uint64_t kMaxRequestBytes = 0xFFFFFFFFull;
const size_t kOverflowGuardSlack = 65536;
const size_t kFallbackPoolSize = 1048576;
// Holds a 1024 x 1024 RGBA32 image with its mip chain (5.3 MB): a texture made again (a reloaded
// or re-uploaded image) gets its driver storage back without faulting in 1,400 fresh pages.
const size_t kHeapBlockMax = 8u << 20;
const size_t kHeapKeepFree = 16u << 20;

constexpr size_t ArenaPiece(size_t size)
{
    return (size + 15) & ~(size_t)15;
}

// The manager and its built-in allocators live here, never on the heap, so that the memory
// system works during static initialisation. Sized from the objects themselves, so it holds
// the 64-bit layouts as well as the 32-bit ones.
constexpr size_t kArenaSize = ArenaPiece(sizeof(MemoryManager)) + ArenaPiece(sizeof(FallbackAllocator)) +
                          4 * ArenaPiece(sizeof(DefaultAllocator)) + ArenaPiece(sizeof(ThreadsafeLinearAllocator)) +
                          ArenaPiece(sizeof(TempAllocator)) + 1024;

alignas(16) char s_Arena[kArenaSize];
size_t s_ArenaUsed = 0;

void* GetPreallocatedMemory(size_t size)
{
    size = ArenaPiece(size);
    if (size > kArenaSize - s_ArenaUsed)
    {
        // A fixed start-up structure ran out: a programming error, not a runtime condition.
        fputs("Memory manager: preallocated arena exhausted\n", stderr);
        abort();
    }
    void* piece = s_Arena + s_ArenaUsed;
    s_ArenaUsed += size;
    return piece;
}

// Storage of the built-in allocators, taken from the arena once and reused when the normal
// set is created again after a tear-down. A default allocator that still held blocks then is
// kept (retired) in its storage, and its slot takes other storage for the next set.
struct BuiltinStorage
{
    void* defaultAllocators[4];
    bool defaultArenaTaken[4];
    void* jobAllocator;
    void* tempAllocator;
};
BuiltinStorage s_Storage;

bool InArena(const void* ptr)
{
    return ptr >= (const void*)s_Arena && ptr < (const void*)(s_Arena + kArenaSize);
}

void* Storage(void*& slot, size_t size)
{
    if (slot == nullptr)
        slot = GetPreallocatedMemory(size);
    return slot;
}

MemoryManager* g_MemoryManager = nullptr;

size_t RoundAlignment(size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    return ((alignment - 1) | 15) + 1;
}

bool RequestOverflows(size_t size, size_t alignment)
{
    return (uint64_t)size > kMaxRequestBytes || (uint64_t)alignment > kMaxRequestBytes ||
           (uint64_t)size + (uint64_t)alignment + kOverflowGuardSlack > kMaxRequestBytes;
}

void ReportOverflow(int options, int errorLine, int nullLine)
{
    if (options & kAllocNullOnFailure)
        DebugStringToFile("Overflow in memory allocator.", 0, "", nullLine, 0x200);
    else
        DebugStringToFile("Overflow in memory allocator.", 0, "", errorLine, 0x11);
}

// Appends formatted text to a fixed buffer; used where the heap may be exhausted.
struct TextBuffer
{
    char* data;
    size_t capacity;
    size_t length;

    void Append(const char* format, ...)
    {
        if (length + 1 >= capacity)
            return;
        va_list args;
        va_start(args, format);
        int written = vsnprintf(data + length, capacity - length, format, args);
        va_end(args);
        if (written > 0)
            length += (size_t)written < capacity - length ? (size_t)written : capacity - length - 1;
    }
};

void AppendOverview(MemoryManager& manager, TextBuffer& text)
{
    text.Append("Memory overview\n\n");
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
    {
        BaseAllocator* allocator = manager.GetAllocatorAtIndex(i);
        if (allocator == nullptr)
            continue;
        text.Append("[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", allocator->GetName(),
                    allocator->GetAllocatedMemorySize(), allocator->GetPeakAllocatedMemorySize(),
                    allocator->GetReservedMemorySize());
    }
}

struct MemoryManagerAutoDestructor
{
    // The manager outlives every static object; it is never destroyed.
    ~MemoryManagerAutoDestructor() {}
};
} // namespace

MemoryManagerAutoDestructor g_MemoryManagerAutoDestructor;

void InitializeMemory()
{
#if defined(__GLIBC__) && !defined(OSTRA_SANITIZER_BUILD)
    // A frame frees and takes back the same large blocks (the driver's per-frame command
    // memory, our own per-frame buffers, a texture's storage when it is made again). With the C library's defaults every free at the top of
    // the heap hands it back to the kernel, and the next frame pays a fresh zeroed page for every
    // 4 KB it takes again. Blocks up to kHeapBlockMax stay in the heap, and up to kHeapKeepFree of
    // free space stays at its top before any is returned.
    mallopt(M_MMAP_THRESHOLD, (int)kHeapBlockMax);
    mallopt(M_TRIM_THRESHOLD, (int)kHeapKeepFree);
#endif
}

namespace
{
__attribute__((noinline)) MemoryManager* CreateMemoryManager()
{
    InitializeMemory();
    void* storage = GetPreallocatedMemory(sizeof(MemoryManager));
    g_MemoryManager = new (storage) MemoryManager();
    return g_MemoryManager;
}

inline MemoryManager* TheMemoryManager()
{
    MemoryManager* manager = g_MemoryManager;
    return __builtin_expect(manager != nullptr, 1) ? manager : CreateMemoryManager();
}

// The built-in default allocators, whose calls the routing makes directly (their class is
// final): the label table holds one of these storage addresses only while it is constructed.
inline DefaultAllocator* AsDefaultAllocator(BaseAllocator* allocator)
{
    void* const address = allocator;
    if (__builtin_expect(address == s_Storage.defaultAllocators[0], 1) || address == s_Storage.defaultAllocators[1] ||
        address == s_Storage.defaultAllocators[2] || address == s_Storage.defaultAllocators[3])
        return address != nullptr ? static_cast<DefaultAllocator*>(allocator) : nullptr;
    return nullptr;
}

// Small requests with the usual alignment: no overflow test can fail and the rounded
// alignment is 16.
const size_t kFastPathMaxSize = 1u << 30;
} // namespace

MemoryManager* GetMemoryManager()
{
    return TheMemoryManager();
}

// ---------------------------------------------------------------------------------------------
// Construction and the switch between bootstrap and normal allocators

MemoryManager::MemoryManager()
    : m_AllocatorCount(0)
    , m_LogAllocations(false)
    , m_LogAllocationThreshold(0)
    , m_MainThreadAllocatorsInitialized(false)
    , m_IsActive(false)
    , m_DebugAllocatorInUse(false)
    , m_TempAllocator(nullptr)
    , m_FallbackAllocator(nullptr)
    , m_BootstrapTempAllocationCount(0)
    , m_NextFreeCustomAllocator(0)
    , m_RetiredCount(0)
    , m_SpareCount(0)
{
    for (int i = 0; i < kMaxAllocators; ++i)
        m_Allocators[i] = nullptr;
    for (int i = 0; i < kCustomAllocatorSlotCount; ++i)
        m_CustomAllocators[i] = (uintptr_t)(i + 1);

#if defined(OSTRA_SANITIZER_BUILD)
    // Sanitizer builds give every fallback block its own C-heap block, so that the sanitizer
    // sees overruns of memory obtained before the switch as well.
    const size_t poolSize = 0;
#else
    const size_t poolSize = kFallbackPoolSize;
#endif
    void* storage = GetPreallocatedMemory(sizeof(FallbackAllocator));
    m_FallbackAllocator = new (storage) FallbackAllocator(poolSize, 0, true, nullptr, "ALLOC_FALLBACK");
    for (int i = 0; i < kMemLabelCount; ++i)
        m_LabelAllocators[i] = m_FallbackAllocator;
}

MemoryManager::~MemoryManager()
{
}

bool MemoryManager::IsMainThread() const
{
    return Thread::EqualsCurrentThreadID(Thread::mainThreadId);
}

void MemoryManager::StaticInitialize()
{
    // Called on the main thread; hosts that did not record it yet get it recorded here.
    if (Thread::mainThreadId == ThreadID())
        Thread::mainThreadId = Thread::GetCurrentThreadID();
    GetMemoryManager()->ThreadInitialize(kMainThreadTempAllocatorSize);
}

void MemoryManager::StaticDestroy()
{
    GetMemoryManager()->ThreadCleanup();
}

bool MemoryManager::InitializeDebugAllocator()
{
    return false;
}

void MemoryManager::InitializeMainThreadAllocators()
{
    // The "debugallocator" option would select a debug allocator; this system has none, so the
    // option has no effect and the argument table is not consulted.
    m_DebugAllocatorInUse = false;
    if (!m_DebugAllocatorInUse)
        InitializeDefaultAllocators();

    TempAllocator* temp = new (Storage(s_Storage.tempAllocator, sizeof(TempAllocator))) TempAllocator("ALLOC_TEMP_THREAD");
    m_TempAllocator = temp;
    m_LabelAllocators[kMemTempAlloc] = temp;
    m_Allocators[m_AllocatorCount++] = temp;

    m_MainThreadAllocatorsInitialized = true;
    m_IsActive = true;
}

void MemoryManager::InitializeDefaultAllocators()
{
    BaseAllocator* defaultAllocator = new (DefaultAllocatorStorage(0)) DefaultAllocator("ALLOC_DEFAULT");
    BaseAllocator* jobAllocator = new (Storage(s_Storage.jobAllocator, sizeof(ThreadsafeLinearAllocator)))
        ThreadsafeLinearAllocator(262144, 64, "ALLOC_TEMP_JOB");
    BaseAllocator* gameObjectAllocator = new (DefaultAllocatorStorage(1)) DefaultAllocator("ALLOC_GAMEOBJECT");
    BaseAllocator* gfxAllocator = new (DefaultAllocatorStorage(2)) DefaultAllocator("ALLOC_GFX");
    BaseAllocator* profilerAllocator = new (DefaultAllocatorStorage(3)) DefaultAllocator("ALLOC_PROFILER");

    m_Allocators[m_AllocatorCount++] = defaultAllocator;
    m_Allocators[m_AllocatorCount++] = jobAllocator;
    m_Allocators[m_AllocatorCount++] = gameObjectAllocator;
    m_Allocators[m_AllocatorCount++] = gfxAllocator;
    m_Allocators[m_AllocatorCount++] = profilerAllocator;

    for (int i = 0; i < kMemLabelCount; ++i)
        m_LabelAllocators[i] = defaultAllocator;
    m_LabelAllocators[kMemTempJobAlloc] = jobAllocator;
    m_LabelAllocators[kMemBaseObject] = gameObjectAllocator;
    const MemLabelIdentifier gfxLabels[] = {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry,
                                            kMemGeometry,        kMemBatchedGeometry, kMemTexture};
    for (MemLabelIdentifier label : gfxLabels)
        m_LabelAllocators[label] = gfxAllocator;
    m_LabelAllocators[kMemProfiler] = profilerAllocator;
    m_LabelAllocators[kMemMemoryProfiler] = profilerAllocator;
    m_LabelAllocators[kMemMemoryProfilerString] = profilerAllocator;
}

void* MemoryManager::DefaultAllocatorStorage(int slot)
{
    void*& storage = s_Storage.defaultAllocators[slot];
    if (storage != nullptr)
        return storage;
    if (!s_Storage.defaultArenaTaken[slot])
    {
        s_Storage.defaultArenaTaken[slot] = true;
        storage = GetPreallocatedMemory(sizeof(DefaultAllocator));
        return storage;
    }
    // The slot's allocator was retired: storage that a retired allocator left, or the C heap's.
    Mutex::AutoLock lock(m_RetiredMutex);
    storage = m_SpareCount > 0 ? m_SpareStorage[--m_SpareCount] : LowLevelAllocate(sizeof(DefaultAllocator));
    if (storage == nullptr)
    {
        fputs("Memory manager: no storage for a default allocator\n", stderr);
        abort();
    }
    return storage;
}

bool MemoryManager::RetireIfHoldingBlocks(BaseAllocator* allocator)
{
    DefaultAllocator* heap = AsDefaultAllocator(allocator);
    if (heap == nullptr || (heap->GetNumberOfAllocations() == 0 && heap->GetAllocatedMemorySize() == 0))
        return false;
    Mutex::AutoLock lock(m_RetiredMutex);
    if (m_RetiredCount == kMaxRetiredAllocators)
        return false; // as before: its blocks are left alone when they are released
    m_RetiredAllocators[m_RetiredCount++] = heap;
    for (void*& storage : s_Storage.defaultAllocators)
        if (storage == (void*)heap)
            storage = nullptr;
    return true;
}

bool MemoryManager::ReleaseToRetiredAllocator(void* ptr)
{
    Mutex::AutoLock lock(m_RetiredMutex);
    for (int i = 0; i < m_RetiredCount; ++i)
    {
        BaseAllocator* retired = m_RetiredAllocators[i];
        if (!retired->TryDeallocate(ptr))
            continue;
        // The block goes back to the C library now rather than waiting in this thread's cache.
        retired->ThreadCleanup();
        if (retired->GetNumberOfAllocations() == 0)
        {
            m_RetiredAllocators[i] = m_RetiredAllocators[--m_RetiredCount];
            retired->~BaseAllocator();
            if (m_SpareCount < kMaxRetiredAllocators)
                m_SpareStorage[m_SpareCount++] = retired;
            else if (!InArena(retired))
                LowLevelFree(retired, sizeof(DefaultAllocator));
        }
        return true;
    }
    return false;
}

BaseAllocator* MemoryManager::FindRetiredAllocatorContaining(const void* ptr)
{
    Mutex::AutoLock lock(m_RetiredMutex);
    for (int i = 0; i < m_RetiredCount; ++i)
        if (m_RetiredAllocators[i]->Contains(ptr))
            return m_RetiredAllocators[i];
    return nullptr;
}

int MemoryManager::GetRetiredAllocatorCount()
{
    Mutex::AutoLock lock(m_RetiredMutex);
    return m_RetiredCount;
}

void MemoryManager::ThreadInitialize(size_t tempSize)
{
    bool mainThread = IsMainThread();
    if (mainThread && !m_MainThreadAllocatorsInitialized)
        InitializeMainThreadAllocators();
    if (m_DebugAllocatorInUse || m_TempAllocator == nullptr)
        return;
    if (m_TempAllocator->GetCurrentAllocator() != nullptr)
        return; // this thread already has its stack

    StackAllocator* stack = new (kMemManager, kDefaultMemoryAlignment, "", 0)
        StackAllocator(tempSize, mainThread ? kMemTempJobAlloc : kMemTempOverflow, "ALLOC_TEMP_THREAD");
    m_TempAllocator->ThreadInitialize(stack);
}

void MemoryManager::ThreadCleanup()
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->ThreadCleanup();
    if (!IsMainThread())
        return;

    m_TempAllocator = nullptr;
    m_IsActive = false;
    for (int i = m_AllocatorCount - 1; i >= 0; --i)
    {
        // Blocks of this start-up that outlive it (held by the host or by statics) are still
        // released through the allocator that made them, after the next start-up too.
        if (!RetireIfHoldingBlocks(m_Allocators[i]))
            m_Allocators[i]->~BaseAllocator();
        m_Allocators[i] = nullptr;
    }
    m_AllocatorCount = 0;
    for (int i = 0; i < kMemLabelCount; ++i)
        m_LabelAllocators[i] = m_FallbackAllocator;
    // The set is gone; a later start-up creates it again in the same storage.
    m_MainThreadAllocatorsInitialized = false;
}

// ---------------------------------------------------------------------------------------------
// Allocation

// The small-block path: a regular label of the active set whose allocator is one of the
// built-in default allocators, called directly and inlined; everything else goes the long way.
inline __attribute__((always_inline)) void* MemoryManager::AllocateInline(size_t size, size_t alignment,
                                                                          MemLabelIdentifier label, int options,
                                                                          const char* file, int line)
{
    if (__builtin_expect(m_IsActive && label > kMemTempOverflow && label < kMemLabelCount && alignment <= 16 &&
                             size - 1 < kFastPathMaxSize,
                         1))
    {
        if (DefaultAllocator* heap = AsDefaultAllocator(m_LabelAllocators[label]))
        {
            if (void* ptr = heap->AllocateInline(size, 16))
                return ptr;
        }
    }
    // A failed small-block attempt is simply made again there: the default allocator reports
    // nothing on failure, so the caller sees one failure and one report.
    return AllocateSlow(size, alignment, label, options, file, line);
}

void* MemoryManager::Allocate(size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file,
                              int line)
{
    return AllocateInline(size, alignment, label, options, file, line);
}

void* MemoryManager::AllocateSlow(size_t size, size_t alignment, MemLabelIdentifier label, int options,
                                  const char* file, int line)
{
    if (size == 0)
        size = 1;
    size_t rounded = RoundAlignment(alignment);
    if (RequestOverflows(size, rounded))
    {
        ReportOverflow(options, 1073, 1077);
        return nullptr;
    }

    if (!m_IsActive)
    {
        if (label <= kMemTempOverflow)
            m_BootstrapTempAllocationCount.fetch_add(1, std::memory_order_relaxed);
        return m_FallbackAllocator->Allocate(size, rounded);
    }

    if (label == kMemTempAlloc)
    {
        void* ptr = m_TempAllocator ? m_TempAllocator->Allocate(size, rounded) : nullptr;
        if (ptr != nullptr)
            return ptr;
        return Allocate(size, alignment, kMemTempOverflow, options, file, line);
    }

    BaseAllocator* allocator = GetAllocator(label);
    void* ptr = allocator ? allocator->Allocate(size, rounded) : nullptr;
    if (ptr == nullptr && !(options & kAllocNullOnFailure))
        OutOfMemoryError(size, rounded, label, line, file);
    return ptr;
}

void MemoryManager::Deallocate(void* ptr, MemLabelIdentifier label)
{
    if (ptr == nullptr)
        return;
    if (!m_IsActive)
    {
        if (label <= kMemTempOverflow)
            m_BootstrapTempAllocationCount.fetch_sub(1, std::memory_order_relaxed);
        Deallocate(ptr);
        return;
    }

    if (label == kMemTempAlloc)
    {
        if (m_TempAllocator != nullptr && m_TempAllocator->TryDeallocate(ptr))
            return;
        Deallocate(ptr, kMemTempOverflow);
        return;
    }

    BaseAllocator* allocator = GetAllocator(label);
    if (label > kMemTempOverflow)
    {
        if (DefaultAllocator* heap = AsDefaultAllocator(allocator))
        {
            if (heap->TryDeallocateInline(ptr))
                return;
        }
        else if (allocator != nullptr && allocator->TryDeallocate(ptr))
            return;
    }
    else if (allocator != nullptr && allocator->Contains(ptr))
    {
        // Temporary labels too test ownership first: memory from before the switch, or from
        // another label's retry, must not reach an allocator that does not own it.
        allocator->Deallocate(ptr);
        return;
    }
    Deallocate(ptr);
}

void MemoryManager::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    BaseAllocator* owner = FindActiveAllocatorContaining(ptr);
    if (owner != nullptr)
        owner->Deallocate(ptr);
    else if (ReleaseToRetiredAllocator(ptr))
        return;
    else if (m_IsActive)
    {
        // No allocator owns it: a temporary block released on another thread, or a stray pointer.
        // Handing it to the C library aborts the process when the C library never made it, so it is
        // refused and left alone.
        DebugStringToFile("A pointer that no allocator owns was released; it is left alone.", 0, "", __LINE__, 0x11);
    }
}

void MemoryManager::DeallocateChecked(void* ptr, BaseAllocator* allocator)
{
    if (allocator != nullptr && allocator->TryDeallocate(ptr))
        return;
    Deallocate(ptr);
}

void* MemoryManager::ReallocateRegular(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, int options,
                                       const char* file, int line)
{
    size_t rounded = RoundAlignment(alignment);
    BaseAllocator* allocator = GetAllocator(label);
    if (allocator != nullptr && allocator->Contains(ptr))
    {
        void* resized = allocator->Reallocate(ptr, size, rounded);
        if (resized == nullptr && !(options & kAllocNullOnFailure))
            OutOfMemoryError(size, rounded, label, line, file);
        return resized;
    }

    // Not the label's memory: move it there.
    BaseAllocator* owner = GetAllocatorContainingPtr(ptr);
    void* moved = Allocate(size, alignment, label, options, file, line);
    if (moved == nullptr)
        return nullptr;
    size_t oldSize = owner != nullptr ? owner->GetPtrSize(ptr) : malloc_usable_size(ptr);
    memcpy(moved, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return moved;
}

void* MemoryManager::Reallocate(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, int options,
                                const char* file, int line)
{
    if (ptr == nullptr)
        return Allocate(size, alignment, label, options, file, line);
    if (size == 0)
    {
        Deallocate(ptr, label);
        return nullptr;
    }
    size_t rounded = RoundAlignment(alignment);
    if (RequestOverflows(size, rounded))
    {
        ReportOverflow(options, 1151, 1155);
        return nullptr;
    }

    if (!m_IsActive)
    {
        if (m_FallbackAllocator->Contains(ptr))
            return m_FallbackAllocator->Reallocate(ptr, size, rounded);
        // A block of a torn-down set: moved to the fallback heap.
        return ReallocateRegular(ptr, size, alignment, label, options, file, line);
    }

    if (label <= kMemTempOverflow)
    {
        if (label == kMemTempAlloc)
        {
            void* resized = m_TempAllocator ? m_TempAllocator->Reallocate(ptr, size, rounded) : nullptr;
            if (resized != nullptr)
                return resized;
        }
        else if (label != kMemTempOverflow)
        {
            void* resized =
                ReallocateRegular(ptr, size, alignment, label, options | kAllocNullOnFailure, file, line);
            if (resized != nullptr)
                return resized;
        }
        return ReallocateRegular(ptr, size, alignment, kMemTempOverflow, options, file, line);
    }
    return ReallocateRegular(ptr, size, alignment, label, options, file, line);
}

// ---------------------------------------------------------------------------------------------
// Allocator look-up

BaseAllocator* MemoryManager::GetAllocator(MemLabelIdentifier label)
{
    if (label >= 0 && label < kMemLabelCount)
        return m_LabelAllocators[label];
    if (label >= kFirstCustomMemLabel && label < kFirstCustomMemLabel + kCustomAllocatorSlotCount)
    {
        uintptr_t slot = m_CustomAllocators[label - kFirstCustomMemLabel];
        return slot > (uintptr_t)kCustomAllocatorSlotCount ? (BaseAllocator*)slot : nullptr;
    }
    return nullptr;
}

BaseAllocator* MemoryManager::FindCustomAllocatorContaining(const void* ptr)
{
    Mutex::AutoLock lock(m_CustomAllocatorMutex);
    for (int i = 0; i < kCustomAllocatorSlotCount; ++i)
    {
        uintptr_t slot = m_CustomAllocators[i];
        if (slot > (uintptr_t)kCustomAllocatorSlotCount && ((BaseAllocator*)slot)->Contains(ptr))
            return (BaseAllocator*)slot;
    }
    return nullptr;
}

BaseAllocator* MemoryManager::GetAllocatorContainingPtr(const void* ptr)
{
    if (BaseAllocator* owner = FindActiveAllocatorContaining(ptr))
        return owner;
    return FindRetiredAllocatorContaining(ptr);
}

BaseAllocator* MemoryManager::FindActiveAllocatorContaining(const void* ptr)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        if (allocator != nullptr && allocator->IsAssigned() && allocator->Contains(ptr))
            return allocator;
    }
    if (m_FallbackAllocator->Contains(ptr))
        return m_FallbackAllocator;
    if (BaseAllocator* custom = FindCustomAllocatorContaining(ptr))
        return custom;
    if (m_TempAllocator != nullptr && m_TempAllocator->Contains(ptr))
        return m_TempAllocator;
    return nullptr;
}

BaseAllocator* MemoryManager::GetAllocatorAtIndex(int index)
{
    return index >= 0 && index < m_AllocatorCount ? m_Allocators[index] : nullptr;
}

int MemoryManager::GetAllocatorIndex(BaseAllocator* allocator)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        if (m_Allocators[i] == allocator)
            return i;
    return m_AllocatorCount;
}

const char* MemoryManager::GetAllocatorName(int index)
{
    if (index >= 0 && index < m_AllocatorCount && m_Allocators[index] != nullptr)
        return m_Allocators[index]->GetName();
    return "Custom";
}

const char* MemoryManager::GetMemcatName(MemLabelIdentifier label)
{
    if (label >= 0 && label < kMemLabelCount)
        return MemLabelName[label];
    return "Custom";
}

MemLabelIdentifier MemoryManager::AddCustomAllocator(BaseAllocator* allocator)
{
    Mutex::AutoLock lock(m_CustomAllocatorMutex);
    // All slots taken (or a null allocator): no label is handed out.
    if (allocator == nullptr || m_NextFreeCustomAllocator >= kCustomAllocatorSlotCount)
        return kMemLabelInvalid;
    int slot = m_NextFreeCustomAllocator;
    m_NextFreeCustomAllocator = (int)m_CustomAllocators[slot];
    m_CustomAllocators[slot] = (uintptr_t)allocator;
    return slot + kFirstCustomMemLabel;
}

BaseAllocator* MemoryManager::GetCustomAllocator(MemLabelIdentifier label)
{
    Mutex::AutoLock lock(m_CustomAllocatorMutex);
    if (label < kFirstCustomMemLabel || label >= kFirstCustomMemLabel + kCustomAllocatorSlotCount)
        return nullptr;
    uintptr_t slot = m_CustomAllocators[label - kFirstCustomMemLabel];
    return slot > (uintptr_t)kCustomAllocatorSlotCount ? (BaseAllocator*)slot : nullptr;
}

void MemoryManager::RemoveCustomAllocator(MemLabelIdentifier label)
{
    Mutex::AutoLock lock(m_CustomAllocatorMutex);
    if (label < kFirstCustomMemLabel || label >= kFirstCustomMemLabel + kCustomAllocatorSlotCount)
        return;
    int slot = label - kFirstCustomMemLabel;
    if (m_CustomAllocators[slot] <= (uintptr_t)kCustomAllocatorSlotCount)
        return; // already free: linking it twice would corrupt the free list
    m_CustomAllocators[slot] = (uintptr_t)m_NextFreeCustomAllocator;
    m_NextFreeCustomAllocator = slot;
}

// ---------------------------------------------------------------------------------------------
// Maintenance and statistics

void MemoryManager::FrameMaintenance(bool cleanup)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->FrameMaintenance(cleanup);
}

void MemoryManager::ThreadTempAllocFrameMaintenance()
{
    if (m_TempAllocator != nullptr)
        m_TempAllocator->FrameMaintenance(false);
}

void MemoryManager::SetTempAllocatorSize(size_t size)
{
    if (m_TempAllocator == nullptr)
        return;
    if (StackAllocator* stack = m_TempAllocator->GetCurrentAllocator())
        stack->SetBlockSize(size);
}

size_t MemoryManager::GetTotalAllocatedMemory()
{
    size_t total = 0;
    for (int i = 0; i < m_AllocatorCount; ++i)
        total += m_Allocators[i]->GetAllocatedMemorySize();
    Mutex::AutoLock lock(m_CustomAllocatorMutex);
    for (int i = 0; i < kCustomAllocatorSlotCount; ++i)
        if (m_CustomAllocators[i] > (uintptr_t)kCustomAllocatorSlotCount)
            total += ((BaseAllocator*)m_CustomAllocators[i])->GetAllocatedMemorySize();
    return total;
}

size_t MemoryManager::GetTotalReservedMemory()
{
    size_t total = 0;
    for (int i = 0; i < m_AllocatorCount; ++i)
        total += m_Allocators[i]->GetReservedMemorySize();
    Mutex::AutoLock lock(m_CustomAllocatorMutex);
    for (int i = 0; i < kCustomAllocatorSlotCount; ++i)
        if (m_CustomAllocators[i] > (uintptr_t)kCustomAllocatorSlotCount)
            total += ((BaseAllocator*)m_CustomAllocators[i])->GetReservedMemorySize();
    return total;
}

size_t MemoryManager::GetTotalUnusedReservedMemory()
{
    return GetTotalReservedMemory() - GetTotalAllocatedMemory();
}

size_t MemoryManager::GetTotalProfilerMemory()
{
    BaseAllocator* allocator = GetAllocator(kMemProfiler);
    return allocator ? allocator->GetAllocatedMemorySize() : 0;
}

void MemoryManager::AppendMemoryOverview(std::string& text)
{
    char buffer[4096];
    TextBuffer overview = {buffer, sizeof(buffer), 0};
    buffer[0] = 0;
    AppendOverview(*this, overview);
    text.append(buffer, overview.length);
}

// ---------------------------------------------------------------------------------------------
// The C library's heap

void* MemoryManager::LowLevelAllocate(size_t size)
{
#if !defined(OSTRA_SANITIZER_BUILD)
    // Where the C library's own alignment already is 16, its plain entry is the short path
    // (the sanitizers' heaps promise less, so they keep the explicit form).
    if (alignof(max_align_t) >= 16)
        return malloc(size);
#endif
    return memalign(16, size);
}

void* MemoryManager::LowLevelCAllocate(size_t count, size_t size)
{
    if (count != 0 && size > kMaxRequestBytes / count)
    {
        DebugStringToFile("Overflow in memory allocator.", 0, "", 842, 0x11);
        return nullptr;
    }
    void* ptr = memalign(16, count * size);
    if (ptr != nullptr)
        memset(ptr, 0, count * size);
    return ptr;
}

void* MemoryManager::LowLevelReallocate(void* ptr, size_t size, size_t oldSize)
{
    return realloc(ptr, size);
}

void MemoryManager::LowLevelFree(void* ptr, size_t size)
{
    if (ptr != nullptr)
        free(ptr);
}

// ---------------------------------------------------------------------------------------------
// Free functions

void* malloc_internal(size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file, int line)
{
    return TheMemoryManager()->AllocateInline(size, alignment, label, options, file, line);
}

void* calloc_internal(size_t count, size_t size, size_t alignment, MemLabelIdentifier label, int options,
                      const char* file, int line)
{
    // The product must not wrap into a small block that the caller then overruns.
    if (count != 0 && size > kMaxRequestBytes / count)
    {
        DebugStringToFile("Overflow in memory allocator.", 0, "", 842, 0x11);
        return nullptr;
    }
    void* ptr = malloc_internal(count * size, alignment, label, options, file, line);
    if (ptr != nullptr)
        memset(ptr, 0, count * size);
    return ptr;
}

void* realloc_internal(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, int options,
                       const char* file, int line)
{
    return GetMemoryManager()->Reallocate(ptr, size, alignment, label, options, file, line);
}

void free_alloc_internal(void* ptr, MemLabelIdentifier label)
{
    TheMemoryManager()->Deallocate(ptr, label);
}

void free_internal(void* ptr)
{
    GetMemoryManager()->Deallocate(ptr);
}

size_t GetUsedHeapSize()
{
    return GetMemoryManager()->GetTotalAllocatedMemory();
}

bool ValidateAllocatorIntegrity(MemLabelIdentifier label)
{
    BaseAllocator* allocator = GetMemoryManager()->GetAllocator(label);
    return allocator ? allocator->CheckIntegrity() : true;
}

void PrintShortMemoryStats(std::string& text, MemLabelIdentifier label)
{
    GetMemoryManager()->AppendMemoryOverview(text);
}

void OutOfMemoryError(size_t size, size_t alignment, MemLabelIdentifier label, int line, const char* file)
{
    // Built in a fixed buffer: the heap is what just failed.
    char buffer[4096];
    TextBuffer text = {buffer, sizeof(buffer), 0};
    buffer[0] = 0;
    text.Append("Could not allocate memory: System out of memory!\n");
    text.Append("Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n", size, (int)alignment,
                MemoryManager::GetMemcatName(label));
    text.Append("Allocation happend at: Line:%d in %s\n", line, file ? file : "");
    AppendOverview(*GetMemoryManager(), text);
    printf_console("%s", buffer);
    DebugStringToFile(buffer, 0, "", 1031, 0x8011);
}

// ---------------------------------------------------------------------------------------------
// Global new and delete

namespace
{
} // namespace

void StlAllocationFailed(size_t count, size_t elementSize)
{
    char text[160];
    snprintf(text, sizeof(text), "Could not allocate memory: a standard container asked for %zu elements of %zu bytes.",
             count, elementSize);
    DebugStringToFile(text, 0, "", __LINE__, 0x11);
    abort();
}

namespace
{
void* ThrowingNew(size_t size, const char* file)
{
    if (size == 0)
        size = 4;
    void* ptr = malloc_internal(size, kDefaultMemoryAlignment, kMemNewDelete, kAllocDefault, file, 0);
    if (ptr == nullptr)
    {
        // Callers of the throwing form rely on a valid result; after the report the process
        // cannot go on safely.
        abort();
    }
    return ptr;
}

void* AlignedThrowingNew(size_t size, std::align_val_t alignment, const char* file)
{
    if (size == 0)
        size = 4;
    void* ptr = malloc_internal(size, (size_t)alignment, kMemNewDelete, kAllocDefault, file, 0);
    if (ptr == nullptr)
        abort();
    return ptr;
}
} // namespace

OSTRA_MEMORY_EXPORT void* operator new(size_t size)
{
    return ThrowingNew(size, "Overloaded New");
}

OSTRA_MEMORY_EXPORT void* operator new[](size_t size)
{
    return ThrowingNew(size, "Overloaded New[]");
}

OSTRA_MEMORY_EXPORT void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return malloc_internal(size, kDefaultMemoryAlignment, kMemNewDelete, kAllocDefault, "Overloaded New", 0);
}

OSTRA_MEMORY_EXPORT void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return malloc_internal(size, kDefaultMemoryAlignment, kMemNewDelete, kAllocDefault, "Overloaded New[]", 0);
}

OSTRA_MEMORY_EXPORT void* operator new(size_t size, std::align_val_t alignment)
{
    return AlignedThrowingNew(size, alignment, "Overloaded New");
}

OSTRA_MEMORY_EXPORT void* operator new[](size_t size, std::align_val_t alignment)
{
    return AlignedThrowingNew(size, alignment, "Overloaded New[]");
}

OSTRA_MEMORY_EXPORT void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return malloc_internal(size, (size_t)alignment, kMemNewDelete, kAllocDefault, "Overloaded New", 0);
}

OSTRA_MEMORY_EXPORT void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return malloc_internal(size, (size_t)alignment, kMemNewDelete, kAllocDefault, "Overloaded New[]", 0);
}

OSTRA_MEMORY_EXPORT void operator delete(void* ptr) noexcept
{
    GetMemoryManager()->Deallocate(ptr, kMemNewDelete);
}

OSTRA_MEMORY_EXPORT void operator delete[](void* ptr) noexcept
{
    GetMemoryManager()->Deallocate(ptr, kMemNewDelete);
}

OSTRA_MEMORY_EXPORT void operator delete(void* ptr, const std::nothrow_t&) noexcept
{
    GetMemoryManager()->Deallocate(ptr, kMemNewDelete);
}

OSTRA_MEMORY_EXPORT void operator delete[](void* ptr, const std::nothrow_t&) noexcept
{
    GetMemoryManager()->Deallocate(ptr, kMemNewDelete);
}

OSTRA_MEMORY_EXPORT void operator delete(void* ptr, size_t) noexcept
{
    GetMemoryManager()->Deallocate(ptr, kMemNewDelete);
}

OSTRA_MEMORY_EXPORT void operator delete[](void* ptr, size_t) noexcept
{
    GetMemoryManager()->Deallocate(ptr, kMemNewDelete);
}

OSTRA_MEMORY_EXPORT void operator delete(void* ptr, std::align_val_t) noexcept
{
    GetMemoryManager()->Deallocate(ptr, kMemNewDelete);
}

OSTRA_MEMORY_EXPORT void operator delete[](void* ptr, std::align_val_t) noexcept
{
    GetMemoryManager()->Deallocate(ptr, kMemNewDelete);
}

OSTRA_MEMORY_EXPORT void operator delete(void* ptr, size_t, std::align_val_t) noexcept
{
    GetMemoryManager()->Deallocate(ptr, kMemNewDelete);
}

OSTRA_MEMORY_EXPORT void operator delete[](void* ptr, size_t, std::align_val_t) noexcept
{
    GetMemoryManager()->Deallocate(ptr, kMemNewDelete);
}

OSTRA_MEMORY_EXPORT void operator delete(void* ptr, std::align_val_t, const std::nothrow_t&) noexcept
{
    GetMemoryManager()->Deallocate(ptr, kMemNewDelete);
}

OSTRA_MEMORY_EXPORT void operator delete[](void* ptr, std::align_val_t, const std::nothrow_t&) noexcept
{
    GetMemoryManager()->Deallocate(ptr, kMemNewDelete);
}

// Labelled forms. They return null after a failure (noexcept), so no object is built on null.

void* operator new(size_t size, MemLabelIdentifier label, size_t alignment, const char* file, int line) noexcept
{
    return malloc_internal(size, alignment, label, kAllocDefault, file, line);
}

void* operator new[](size_t size, MemLabelIdentifier label, size_t alignment, const char* file, int line) noexcept
{
    return malloc_internal(size, alignment, label, kAllocDefault, file, line);
}

void* operator new(size_t size, MemLabelIdentifier label, size_t alignment, const char* file, int line, const char*,
                   const char*) noexcept
{
    return malloc_internal(size, alignment, label, kAllocDefault, file, line);
}

void* operator new[](size_t size, MemLabelIdentifier label, size_t alignment, const char* file, int line, const char*,
                     const char*) noexcept
{
    return malloc_internal(size, alignment, label, kAllocDefault, file, line);
}

void operator delete(void* ptr, MemLabelIdentifier label, size_t, const char*, int) noexcept
{
    free_alloc_internal(ptr, label);
}

void operator delete[](void* ptr, MemLabelIdentifier label, size_t, const char*, int) noexcept
{
    free_alloc_internal(ptr, label);
}

void operator delete(void* ptr, MemLabelIdentifier label, size_t, const char*, int, const char*, const char*) noexcept
{
    free_alloc_internal(ptr, label);
}

void operator delete[](void* ptr, MemLabelIdentifier label, size_t, const char*, int, const char*, const char*) noexcept
{
    free_alloc_internal(ptr, label);
}
