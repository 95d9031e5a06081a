#include "Runtime/Shaders/Base/FastPropertyName.h"

#include <cstring>
#include <map>
#include <cstdlib>
#include <new>
#include <pthread.h>
#include <stdint.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Memory/stl_allocator.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"

namespace ZazovoDor
{
bool CStringCompare::operator()(const char* a, const char* b) const
{
    return strcmp(a, b) < 0;
}

namespace
{
typedef std::map<const char*, int32_t, CStringCompare, stl_allocator<std::pair<const char* const, int32_t>, kMemShader>>
    NameMap;

NameMap* s_NameMap = nullptr;

// Names are interned on the main thread and, while serialized materials and shaders are read, on
// the loading thread: one lock keeps the tables whole. Built on first use and never destroyed, so
// it is ready during static initialisation and still there at exit.
Mutex& NameTableLock()
{
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    static Mutex* lock = new (storage) Mutex();
    return *lock;
}
dynamic_array<const char*>* s_NameList = nullptr;
int32_t s_NextIndex = 0;

// Registrations made before the tables exist (static initialisers). Plain zero-initialised data so
// that it is usable before any constructor of this file has run. It grows on demand: the first
// 500 entries behave as a fixed list would, later ones are kept rather than dropped.
struct PendingName
{
    FastPropertyName* object;
    const char* text;
};
PendingName* s_Pending = nullptr;
size_t s_PendingCount = 0;
size_t s_PendingCapacity = 0;
bool s_TablesWereBuilt = false;
const size_t kInitialPendingCapacity = 500;

// True when the address lies on the calling thread's stack. Such an object (a temporary, a local)
// is gone long before the first start-up could fill it in, so it must never be queued: the replay
// would write into whatever frame lives there by then. The bounds are asked once per thread.
bool IsOnCallingThreadsStack(const void* address)
{
    static __thread uintptr_t s_StackLow;
    static __thread uintptr_t s_StackHigh;
    if (s_StackHigh == 0)
    {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0)
        {
            void* base = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attributes, &base, &size) == 0)
            {
                s_StackLow = (uintptr_t)base;
                s_StackHigh = s_StackLow + size;
            }
            pthread_attr_destroy(&attributes);
        }
        if (s_StackHigh == 0)
        {
            // Unknown bounds: nothing counts as on the stack (the queue behaves as before).
            s_StackLow = 1;
            s_StackHigh = 1;
        }
    }
    const uintptr_t at = (uintptr_t)address;
    return at >= s_StackLow && at < s_StackHigh;
}

void QueuePending(FastPropertyName* object, const char* text)
{
    if (s_PendingCount == s_PendingCapacity)
    {
        size_t capacity = s_PendingCapacity == 0 ? kInitialPendingCapacity : s_PendingCapacity * 2;
        s_Pending = (PendingName*)OSTRA_REALLOC(kMemShader, s_Pending, capacity * sizeof(PendingName));
        s_PendingCapacity = capacity;
    }
    s_Pending[s_PendingCount].object = object;
    s_Pending[s_PendingCount].text = text;
    ++s_PendingCount;
}

// Every kept name of the process, in no particular order. C heap memory, never freed: kept names
// outlive the engine's memory manager (global new is the engine's and would count them as engine
// memory left behind), and one may be destroyed at exit after any other.
struct KeptNameList
{
    KeptPropertyName** items;
    size_t count;
    size_t capacity;

    void Add(KeptPropertyName* name)
    {
        if (count == capacity)
        {
            const size_t grown = capacity == 0 ? 64 : capacity * 2;
            void* moved = std::realloc(items, grown * sizeof(KeptPropertyName*));
            if (moved == nullptr)
                std::abort();
            items = static_cast<KeptPropertyName**>(moved);
            capacity = grown;
        }
        items[count++] = name;
    }
    void Remove(KeptPropertyName* name)
    {
        for (size_t i = 0; i < count; ++i)
            if (items[i] == name)
            {
                items[i] = items[--count];
                return;
            }
    }
};
KeptNameList s_KeptNames; // zero-initialised, usable during static initialisation

int32_t Intern(const char* name)
{
    NameMap::iterator found = s_NameMap->find(name);
    if (found != s_NameMap->end())
        return found->second;

    size_t length = strlen(name);
    char* copy = (char*)OSTRA_MALLOC(kMemShader, length + 1);
    memcpy(copy, name, length + 1);

    int builtin = 0;
    int32_t value;
    if (IsVectorBuiltinParam(copy, &builtin))
        value = kFastPropertyBuiltinVector | builtin;
    else if (IsMatrixBuiltinParam(copy, &builtin))
        value = kFastPropertyBuiltinMatrix | builtin;
    else if (IsTexEnvBuiltinParam(copy, &builtin))
        value = kFastPropertyBuiltinTexEnv | builtin;
    else
    {
        value = s_NextIndex++;
        s_NameList->push_back(copy);
    }
    s_NameMap->insert(NameMap::value_type(copy, value));
    return value;
}
} // namespace

void FastPropertyName::Init(const char* name)
{
    Mutex::AutoLock lock(NameTableLock());
    if (s_NameMap == nullptr)
    {
        if (s_TablesWereBuilt || IsOnCallingThreadsStack(this))
            index = -1;
        else
            QueuePending(this, name);
        return;
    }
    index = name ? Intern(name) : -1;
}

KeptPropertyName::KeptPropertyName(const char* text) : keptText(text)
{
    Mutex::AutoLock lock(NameTableLock());
    s_KeptNames.Add(this);
    if (s_NameMap != nullptr && text != nullptr)
        index = Intern(text);
}

KeptPropertyName::~KeptPropertyName()
{
    Mutex::AutoLock lock(NameTableLock());
    s_KeptNames.Remove(this);
}

const char* FastPropertyName::GetName() const
{
    if (index == -1)
        return "<noninit>";
    switch (index & kFastPropertyKindMask)
    {
        case kFastPropertyBuiltinVector: return GetBuiltinVectorParamName(BuiltinIndex());
        case kFastPropertyBuiltinMatrix: return GetBuiltinMatrixParamName(BuiltinIndex());
        case kFastPropertyBuiltinTexEnv: return GetBuiltinTexEnvParamName(BuiltinIndex());
        default: break;
    }
    Mutex::AutoLock lock(NameTableLock());
    if (s_NameList == nullptr || (size_t)index >= s_NameList->size())
        return "<noninit>";
    return (*s_NameList)[index];
}

unsigned GenerateFastPropertyName28BitHash(const char* name)
{
    uint32_t crc = CRCDone(CRCFeed(CRCBegin(), name, strlen(name)));
    return crc & 0x0FFFFFFFu;
}

void FastPropertyName::InitBy28BitHash(unsigned hash)
{
    Mutex::AutoLock lock(NameTableLock());
    index = -1;
    if (s_NameMap == nullptr)
        return;
    for (NameMap::const_iterator it = s_NameMap->begin(); it != s_NameMap->end(); ++it)
        if (GenerateFastPropertyName28BitHash(it->first) == hash)
            index = it->second;
}

int GetFastPropertyIndexByName(const char* name)
{
    Mutex::AutoLock lock(NameTableLock());
    // A temporary must never be queued: the replay at start-up would write into a dead object.
    if (s_NameMap == nullptr || name == nullptr)
        return -1;
    return Intern(name);
}

namespace CommonPropertyNames
{
void StaticInitialize(void*)
{
    Mutex::AutoLock lock(NameTableLock());
    InitializeBuiltinShaderParamNames();
    s_TablesWereBuilt = true;
    if (s_NameMap == nullptr)
    {
        s_NameMap = OSTRA_NEW(NameMap, kMemShader)();
        s_NameList = OSTRA_NEW(dynamic_array<const char*>, kMemShader)(kMemShader);
        s_NextIndex = 0;
    }
    for (size_t i = 0; i < s_PendingCount; ++i)
        s_Pending[i].object->Init(s_Pending[i].text);
    for (size_t i = 0; i < s_KeptNames.count; ++i)
    {
        KeptPropertyName* kept = s_KeptNames.items[i];
        kept->index = kept->keptText != nullptr ? Intern(kept->keptText) : -1;
    }
    OSTRA_FREE(kMemShader, s_Pending);
    s_Pending = nullptr;
    s_PendingCount = 0;
    s_PendingCapacity = 0;
}

void StaticCleanup(void*)
{
    Mutex::AutoLock lock(NameTableLock());
    if (s_NameMap != nullptr)
    {
        for (NameMap::iterator it = s_NameMap->begin(); it != s_NameMap->end(); ++it)
            OSTRA_FREE(kMemShader, const_cast<char*>(it->first));
        OSTRA_DELETE(s_NameMap, kMemShader);
        OSTRA_DELETE(s_NameList, kMemShader);
        s_NameMap = nullptr;
        s_NameList = nullptr;
        s_NextIndex = 0;
    }
    for (size_t i = 0; i < s_KeptNames.count; ++i)
        s_KeptNames.items[i]->index = -1;
    CleanupBuiltinShaderParamNames();
}

void ForgetTablesWereBuilt()
{
    Mutex::AutoLock lock(NameTableLock());
    if (s_NameMap == nullptr)
        s_TablesWereBuilt = false;
}

int GetPendingCount()
{
    Mutex::AutoLock lock(NameTableLock());
    return (int)s_PendingCount;
}
} // namespace CommonPropertyNames

static RegisterRuntimeInitializeAndCleanup s_CommonPropertyNamesRegistration(CommonPropertyNames::StaticInitialize,
                                                                             CommonPropertyNames::StaticCleanup, 0);
} // namespace ZazovoDor
