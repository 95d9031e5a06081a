#pragma once
// The fields of script objects have no Transfer function of their own: for each script class and
// transfer kind a flat queue of commands is built once, one per serialized field in the order a
// Transfer function would visit them, with the commands of a nested serializable class spliced in
// behind the command that stands for it. Running the queue against an object moves its fields.
#include <cstdint>
#include <vector>

#include "Runtime/Mono/ScriptingAPI.h"

struct AllowNameConversions;
struct CoreScriptingClasses;

// The memory that holds script fields: a whole object (header included) or the inline data of a
// value type held in another object.
struct GeneralMonoObject
{
    bool isReference;
    char* data;
    MonoClass* klass;

    // The runtime's field offsets count the object header, which inline value data lacks.
    char* AddressOfField(int offset) const
    {
        if (data == nullptr)
            return nullptr;
        return isReference ? data + offset : data + offset - (int)sizeof(MonoObject);
    }
};

struct StaticTransferFieldInfo
{
    MonoClassField* field;
    const char* fieldName;
    const char* typeName;
    MonoClass* klass;
    int typeCode;
    int offset;
    int metaFlags;
    MonoClass* targetClass;
    int targetTypeCode;
};

struct RuntimeSerializationCommandInfo;
struct SerializationCommandArguments;
typedef void (*SerializationCommandFunction)(const SerializationCommandArguments& arguments,
                                             RuntimeSerializationCommandInfo& info);

struct SerializationCommandArguments
{
    StaticTransferFieldInfo info;
    // The element function of an array or list field.
    SerializationCommandFunction elementFunction;
    // For a nested object: the commands right behind this one that belong to its class.
    int nestedCommandCount;
    ScriptingMethodMono method;
    bool beforeSerialize;
    bool afterDeserialize;
};

struct SerializationCommand
{
    SerializationCommandFunction function;
    SerializationCommandArguments arguments;
};
typedef std::vector<SerializationCommand> SerializationCommandQueue;

class SerializationCommandProvider
{
public:
    SerializationCommandProvider(const SerializationCommand* first, const SerializationCommand* last)
        : m_Current(first), m_End(last)
    {
    }
    bool IsExhausted() const { return m_Current == m_End; }
    const SerializationCommand& Provide() { return *m_Current++; }
    // Hands the next count commands to a nested run (never past the end).
    SerializationCommandProvider TakeNested(int count)
    {
        const SerializationCommand* first = m_Current;
        const int left = (int)(m_End - m_Current);
        m_Current += count < left ? count : left;
        return SerializationCommandProvider(first, m_Current);
    }

private:
    const SerializationCommand* m_Current;
    const SerializationCommand* m_End;
};

struct RuntimeSerializationCommandInfo
{
    GeneralMonoObject object;
    SerializationCommandProvider* provider;
    void* transfer;
};

// The kind's command functions, by what a field holds.
struct ScriptFieldFunctions
{
    enum { kFirstBuiltinCode = 2, kLastBuiltinCode = 13 };
    int kind;
    bool referencesOnly;
    SerializationCommandFunction builtin[kLastBuiltinCode + 1];
    SerializationCommandFunction builtinArray[kLastBuiltinCode + 1];
    // The engine's value structs, by the core scripting class a field's class must be.
    struct StructFunctions
    {
        MonoClass* CoreScriptingClasses::*klass;
        SerializationCommandFunction field;
        SerializationCommandFunction array;
    };
    enum { kMaxStructs = 12 };
    StructFunctions structs[kMaxStructs];
    int structCount;
    SerializationCommandFunction string;
    SerializationCommandFunction stringArray;
    SerializationCommandFunction reference;
    SerializationCommandFunction referenceArray;
    SerializationCommandFunction nested;
    SerializationCommandFunction nestedArray;
    SerializationCommandFunction linearCollection;
    SerializationCommandFunction callback;
    // Engine classes held by value (curve, gradient, rectangle offset, GUI style), by
    // ScriptNativeClassIndex. The GUI style's entries stay empty here: its commands come with the
    // GUI module (SetGUIStyleFieldCommands).
    enum { kNativeClassCount = 4, kGUIStyleNativeClass = 3 };
    SerializationCommandFunction nativeClass[kNativeClassCount];
    SerializationCommandFunction nativeClassArray[kNativeClassCount];
};

// Kinds of queue (the signature's first byte).
enum
{
    kScriptTransferKindCount = 10,
    kScriptTransferStreamedRead = 1,
    kScriptTransferStreamedReadSwapped = 2,
    kScriptTransferStreamedWrite = 3,
    kScriptTransferSafeRead = 5,
    kScriptTransferProxy = 6,
    kScriptTransferRemap = 7,
    kScriptTransferJSONWrite = 8,
    kScriptTransferJSONRead = 9
};

// What a queue is built for: the kind, and whether only what can hold engine-object references
// is kept (set for the remap kind alone).
struct TransferRequestSignature
{
    uint8_t kind;
    uint8_t referencesOnly;
};

// The queues of one script class, built once when the class is first transferred and owned by its
// script cache. Five entries are the engine's kinds; modules append theirs through a builder.
struct alignas(16) CachedSerializationData
{
    enum { kCapacity = 9 };
    struct Entry
    {
        TransferRequestSignature signature;
        SerializationCommandQueue commands;
    };
    // Passed to the builders, which leave it null.
    AllowNameConversions* nameConversions;
    int32_t count;
    Entry entries[kCapacity];
};

class MonoScriptCache;
// The cached queue of the script cache's class for the signature, or null (no cache, or no entry:
// always so for the swapped reader). The record is built on the first request, whatever it asks for.
const SerializationCommandQueue* FindCommandsInCache(MonoScriptCache* scriptCache, TransferRequestSignature signature,
                                                     bool& depthMessageFlag);
CachedSerializationData* BuildSerializationCacheFor(MonoClass* klass, bool& depthMessageFlag);
void DeleteCachedSerializationData(CachedSerializationData* data);

// A module's builder appends its own entries to a record being built.
typedef void (*SerializationCacheBuilder)(MonoClass* klass, CachedSerializationData& data, bool& depthMessageFlag);
void RegisterSerializationCacheBuilder(SerializationCacheBuilder builder);
void UnregisterSerializationCacheBuilder(SerializationCacheBuilder builder);
// Builds the class's queue for the kind into the record's next entry; false when the record is full.
bool AppendSerializationCacheEntry(CachedSerializationData& data, MonoClass* klass,
                                   const ScriptFieldFunctions& functions, bool& depthMessageFlag);

// Class-typed and collection fields are serialized down to this depth.
enum { kScriptSerializationDepthLimit = 7 };

// Appends the commands of the class's fields (base classes first) to the queue.
// depthMessageLogged, when given, says whether the depth limit was already reported for this class
// and comes back set when this build reported it.
void BuildSerializationCommandQueue(MonoClass* klass, const ScriptFieldFunctions& functions,
                                    SerializationCommandQueue& queue, bool* depthMessageLogged = nullptr);

// The GUI module's commands for fields and array fields of its style class, by kind; installed
// while the module is (null otherwise: such fields are then neither written nor read).
struct GUIStyleFieldCommands
{
    SerializationCommandFunction field[kScriptTransferKindCount];
    SerializationCommandFunction array[kScriptTransferKindCount];
};
void SetGUIStyleFieldCommands(const GUIStyleFieldCommands* commands);
const GUIStyleFieldCommands* GetGUIStyleFieldCommands();

bool IsLinearCollection(MonoClass* klass);
// Whether a script class's objects can be held by value in a script field.
bool IsSerializableScriptClass(MonoClass* klass);

void ExecuteSerializationCommands(SerializationCommandProvider& provider, void* transfer,
                                  const GeneralMonoObject& object);
