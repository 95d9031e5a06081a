#pragma once
// Shader property names: named by text in shaders and scripts, looked up by integer at draw time.
// One global table interns every name on first sight; built-in parameter names carry their kind
// in the top two bits so that lookups can go straight to the device's built-in values.
#include <cstdint>

#include "Runtime/Foundation/Memory/core_string.h"

namespace ZazovoDor
{
enum
{
    kFastPropertyBuiltinVector = 0x40000000,
    kFastPropertyBuiltinMatrix = (int32_t)0x80000000,
    kFastPropertyBuiltinTexEnv = (int32_t)0xC0000000,
    kFastPropertyKindMask = (int32_t)0xC0000000,
    kFastPropertyIndexMask = 0x3FFFFFFF
};

struct FastPropertyName
{
    // -1 not initialised; 0 to 0x3FFFFFFF a common name; otherwise a built-in kind plus its index.
    int32_t index;

    FastPropertyName() : index(-1) {}
    explicit FastPropertyName(const char* name) : index(-1) { Init(name); }

    // Interns the name when new. Before the tables were first built (static initialisation) the
    // request is queued and replayed by CommonPropertyNames::StaticInitialize; the value stays as
    // it is until then. An object on the calling thread's stack is never queued (it would be gone
    // before the replay wrote into it): it reads -1. Between two runs of the process the tables are down and a name made then
    // stays -1: it is not queued, since a short-lived object would be gone before the replay (names
    // the engine keeps across runs are KeptPropertyName).
    void Init(const char* name);
    // "<noninit>" for -1 and for a common index nobody registered.
    const char* GetName() const;
    // The value becomes the last interned name (in name order) with that hash, or -1.
    void InitBy28BitHash(unsigned hash);

    bool IsValid() const { return index != -1; }
    bool IsBuiltin() const { return index != -1 && (uint32_t)index > (uint32_t)kFastPropertyIndexMask; }
    bool IsBuiltinVector() const { return index != -1 && (index & kFastPropertyKindMask) == kFastPropertyBuiltinVector; }
    bool IsBuiltinMatrix() const { return index != -1 && (index & kFastPropertyKindMask) == kFastPropertyBuiltinMatrix; }
    bool IsBuiltinTexEnv() const { return index != -1 && (index & kFastPropertyKindMask) == kFastPropertyBuiltinTexEnv; }
    int BuiltinIndex() const { return index & kFastPropertyIndexMask; }

    // Stored as its text and interned again on reading: indices depend on the order of first
    // use and are never stored.
    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        core::string text;
        if (transfer.IsWriting())
            text = GetName();
        transfer.Transfer(text, "name");
        if (transfer.IsReading())
            Init(text.c_str());
    }

    bool operator==(const FastPropertyName& o) const { return index == o.index; }
    bool operator!=(const FastPropertyName& o) const { return index != o.index; }
    bool operator<(const FastPropertyName& o) const { return index < o.index; }
};
static_assert(sizeof(FastPropertyName) == 4, "a property name is one 32-bit value");

// A name the engine keeps in a static for the life of the process. The name tables are built at
// every start-up of the runtime and freed at its clean-up, so indices handed out in one run mean
// other names in the next: every start-up of the tables interns each kept name again, and a
// clean-up leaves it uninitialised. `text` must outlive the object (a string literal).
struct KeptPropertyName : FastPropertyName
{
    explicit KeptPropertyName(const char* text);
    ~KeptPropertyName();
    KeptPropertyName(const KeptPropertyName&) = delete;
    KeptPropertyName& operator=(const KeptPropertyName&) = delete;

    const char* const keptText;
};

// The low 28 bits of the name's CRC-32: the stable form that may be stored.
unsigned GenerateFastPropertyName28BitHash(const char* name);
// The value of the name, interning it when new; -1 before the tables exist.
int GetFastPropertyIndexByName(const char* name);

// Orders C strings byte-wise.
struct CStringCompare
{
    bool operator()(const char* a, const char* b) const;
};

namespace CommonPropertyNames
{
// Registered first in the runtime start-up table: builds the built-in name tables, then the
// property tables, then completes the queued registrations in order.
void StaticInitialize(void*);
void StaticCleanup(void*);
// Registrations queued so far that still wait for the tables.
int GetPendingCount();
// Back to the state of a process whose tables were never built, so that registrations are queued
// again (the tables must be down).
void ForgetTablesWereBuilt();
} // namespace CommonPropertyNames
} // namespace ZazovoDor
