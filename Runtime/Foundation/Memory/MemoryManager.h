#pragma once
// The one process-wide memory manager. Every request names a memory label; the manager maps the
// label to an allocator and forwards the request. It exists from the first allocation made while
// the program's globals are constructed (served from a fallback heap) until process exit.
//
// Sizes: every size and alignment in this API and inside the allocators is a size_t. The only
// fixed 32-bit limit is the manager's overflow guard: a request whose size plus alignment plus
// 64 KiB exceeds 4,294,967,295 bytes is refused on every platform, so sizes that pass it fit the
// header words of the allocators on 32-bit targets as well. Allocation headers store sizes in a
// pointer-sized word (32-bit on ARMv7, 64-bit on x86_64), never in a truncating 32-bit field.
#include <stddef.h>
#include <atomic>
#include <stdint.h>
#include <new>
#include <string>

#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Foundation/Threads/Mutex.h"

// Allocation option bits. All other bits are ignored by the manager.
enum
{
    kAllocDefault = 0,
    kAllocNullOnFailure = 1 // null result instead of the out-of-memory report
};

enum
{
    kDefaultMemoryAlignment = 16
};

class BaseAllocator;
class StackAllocator;
template<class T> class TLSAllocator;

void* malloc_internal(size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file, int line);
void* calloc_internal(size_t count, size_t size, size_t alignment, MemLabelIdentifier label, int options,
                      const char* file, int line);
void* realloc_internal(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, int options,
                       const char* file, int line);
void free_alloc_internal(void* ptr, MemLabelIdentifier label);
// Release by searching the allocator that owns the pointer.
void free_internal(void* ptr);

size_t GetUsedHeapSize();
bool ValidateAllocatorIntegrity(MemLabelIdentifier label);
// Appends the memory overview (one line per allocator); the label is not used.
void PrintShortMemoryStats(std::string& text, MemLabelIdentifier label);
// Prints and logs the out-of-memory report. The process goes on.
void OutOfMemoryError(size_t size, size_t alignment, MemLabelIdentifier label, int line, const char* file);

// Labelled new/delete. Objects made with these must be released with the same label. A failed
// allocation gives a null result (after the out-of-memory report), never an object on null.
void* operator new(size_t size, MemLabelIdentifier label, size_t alignment, const char* file, int line) noexcept;
void* operator new[](size_t size, MemLabelIdentifier label, size_t alignment, const char* file, int line) noexcept;
void* operator new(size_t size, MemLabelIdentifier label, size_t alignment, const char* file, int line,
                   const char* area, const char* object) noexcept;
void* operator new[](size_t size, MemLabelIdentifier label, size_t alignment, const char* file, int line,
                     const char* area, const char* object) noexcept;
void operator delete(void* ptr, MemLabelIdentifier label, size_t alignment, const char* file, int line) noexcept;
void operator delete[](void* ptr, MemLabelIdentifier label, size_t alignment, const char* file, int line) noexcept;
void operator delete(void* ptr, MemLabelIdentifier label, size_t alignment, const char* file, int line,
                     const char* area, const char* object) noexcept;
void operator delete[](void* ptr, MemLabelIdentifier label, size_t alignment, const char* file, int line,
                       const char* area, const char* object) noexcept;

// Call-site helpers: the file name is the empty string and the line that of the call site.
#define OSTRA_MALLOC(label, size) malloc_internal((size), kDefaultMemoryAlignment, (label), kAllocDefault, "", __LINE__)
#define OSTRA_MALLOC_ALIGNED(label, size, align) malloc_internal((size), (align), (label), kAllocDefault, "", __LINE__)
#define OSTRA_MALLOC_NULL(label, size) \
    malloc_internal((size), kDefaultMemoryAlignment, (label), kAllocNullOnFailure, "", __LINE__)
#define OSTRA_CALLOC(label, count, size) \
    calloc_internal((count), (size), kDefaultMemoryAlignment, (label), kAllocDefault, "", __LINE__)
#define OSTRA_REALLOC(label, ptr, size) \
    realloc_internal((ptr), (size), kDefaultMemoryAlignment, (label), kAllocDefault, "", __LINE__)
#define OSTRA_REALLOC_ALIGNED(label, ptr, size, align) \
    realloc_internal((ptr), (size), (align), (label), kAllocDefault, "", __LINE__)
#define OSTRA_FREE(label, ptr) free_alloc_internal((ptr), (label))
#define OSTRA_NEW(type, label) new ((label), kDefaultMemoryAlignment, "", __LINE__) type
#define OSTRA_NEW_ALIGNED(type, label, align) new ((label), (align), "", __LINE__) type
#define OSTRA_DELETE(ptr, label) DeleteWithLabel((ptr), (label))

template<class T>
inline void DeleteWithLabel(T* ptr, MemLabelIdentifier label)
{
    if (ptr == nullptr)
        return;
    ptr->~T();
    free_alloc_internal((void*)ptr, label);
}

class MemoryManager
{
public:
    enum
    {
        kMaxAllocators = 16,
        kMainThreadTempAllocatorSize = 1048576,
        kThreadTempAllocatorSize = 65536
    };

    MemoryManager();
    ~MemoryManager();

    static void StaticInitialize();
    static void StaticDestroy();

    void ThreadInitialize(size_t tempSize);
    void ThreadCleanup();
    void InitializeMainThreadAllocators();
    void InitializeDefaultAllocators();
    bool InitializeDebugAllocator();

    void* Allocate(size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file, int line);
    // Allocate's body, inlined into the C-style entry points (defined in MemoryManager.cpp).
    inline void* AllocateInline(size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file,
                                int line);
    void* Reallocate(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, int options,
                     const char* file, int line);
    void Deallocate(void* ptr, MemLabelIdentifier label);
    // Release by pointer search.
    void Deallocate(void* ptr);

    BaseAllocator* GetAllocator(MemLabelIdentifier label);
    BaseAllocator* GetAllocatorContainingPtr(const void* ptr);
    BaseAllocator* GetAllocatorAtIndex(int index);
    int GetAllocatorCount() const { return m_AllocatorCount; }
    int GetAllocatorIndex(BaseAllocator* allocator);
    const char* GetAllocatorName(int index);
    static const char* GetMemcatName(MemLabelIdentifier label);
    BaseAllocator* GetFallbackAllocator() { return m_FallbackAllocator; }
    // Built-in allocators of earlier start-ups that still held blocks when their set was torn down:
    // they take those blocks back when they are released and go once they hold none.
    int GetRetiredAllocatorCount();
    bool IsActive() const { return m_IsActive; }
    int GetBootstrapTempAllocationCount() const { return m_BootstrapTempAllocationCount.load(std::memory_order_relaxed); }

    MemLabelIdentifier AddCustomAllocator(BaseAllocator* allocator);
    BaseAllocator* GetCustomAllocator(MemLabelIdentifier label);
    void RemoveCustomAllocator(MemLabelIdentifier label);

    void FrameMaintenance(bool cleanup);
    void ThreadTempAllocFrameMaintenance();
    void SetTempAllocatorSize(size_t size);

    size_t GetTotalAllocatedMemory();
    size_t GetTotalReservedMemory();
    size_t GetTotalUnusedReservedMemory();
    size_t GetTotalProfilerMemory();
    size_t GetAllocatedMemory(MemLabelIdentifier label) { return 0; }
    int GetAllocCount(MemLabelIdentifier label) { return 0; }
    size_t GetLargestAlloc(MemLabelIdentifier label) { return 0; }

    void StartLoggingAllocations(size_t threshold)
    {
        m_LogAllocations = true;
        m_LogAllocationThreshold = threshold;
    }
    void StopLoggingAllocations() { m_LogAllocations = false; }
    void DisallowAllocationsOnThisThread() {}
    void ReallowAllocationsOnThisThread() {}

    // The only place where the C library's heap is called.
    static void* LowLevelAllocate(size_t size);
    static void* LowLevelCAllocate(size_t count, size_t size);
    static void* LowLevelReallocate(void* ptr, size_t size, size_t oldSize);
    static void LowLevelFree(void* ptr, size_t size);

    // Appends the memory overview ("Memory overview" and one line per allocator) to the text.
    void AppendMemoryOverview(std::string& text);

private:
    // Every request that the small-block path of Allocate does not take.
    void* AllocateSlow(size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file, int line);
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    bool IsMainThread() const;
    BaseAllocator* FindCustomAllocatorContaining(const void* ptr);
    void* ReallocateRegular(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, int options,
                            const char* file, int line);
    void DeallocateChecked(void* ptr, BaseAllocator* allocator);
    BaseAllocator* FindActiveAllocatorContaining(const void* ptr);
    // At the tear-down: keeps a built-in default allocator that still holds blocks; false when it is
    // to be destroyed.
    bool RetireIfHoldingBlocks(BaseAllocator* allocator);
    // Releases a block of a retired allocator; false when none holds it.
    bool ReleaseToRetiredAllocator(void* ptr);
    BaseAllocator* FindRetiredAllocatorContaining(const void* ptr);
    // Storage for the built-in default allocator of the given slot (0 to 3).
    void* DefaultAllocatorStorage(int slot);

    int m_AllocatorCount;
    bool m_LogAllocations;
    size_t m_LogAllocationThreshold;
    bool m_MainThreadAllocatorsInitialized;
    bool m_IsActive;
    bool m_DebugAllocatorInUse;
    TLSAllocator<StackAllocator>* m_TempAllocator;
    BaseAllocator* m_FallbackAllocator;
    std::atomic<int> m_BootstrapTempAllocationCount; // threads may run before the switch
    BaseAllocator* m_Allocators[kMaxAllocators];
    Mutex m_CustomAllocatorMutex;
    // A slot holds an allocator or, while free, the index of the next free slot (a value of
    // kCustomAllocatorSlotCount or less is always a link).
    uintptr_t m_CustomAllocators[kCustomAllocatorSlotCount];
    int m_NextFreeCustomAllocator;
    BaseAllocator* m_LabelAllocators[kMemLabelCount];
    enum
    {
        kMaxRetiredAllocators = 64
    };
    Mutex m_RetiredMutex;
    BaseAllocator* m_RetiredAllocators[kMaxRetiredAllocators];
    int m_RetiredCount;
    // Storage of retired allocators that went, reused by the next set.
    void* m_SpareStorage[kMaxRetiredAllocators];
    int m_SpareCount;
    pthread_t m_MainThread;
};

MemoryManager* GetMemoryManager();
// Hook called before the manager is first constructed.
void InitializeMemory();
