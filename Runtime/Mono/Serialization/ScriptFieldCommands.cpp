/*
 * Turns a script class into flat queues of commands and runs them against objects. A request
 * enters at FindCommandsInCache, which on a class's first use builds one record holding a queue
 * per transfer kind and installs it in the script cache with an atomic exchange. Each queue comes
 * from a recursive walk over base classes, fields and nested classes, in which one function
 * filters a field and another picks its command from the kind's function table. Module builders
 * add further queues while a record is built, so a builder registered after that adds nothing to
 * it.
 */
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"

#include <string.h>

#include <set>
#include <string>
#include <utility>

#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingServices.h"

namespace
{
// The first three are CLI field attribute bits and 0x2000 is the CLI type attribute bit set by
// [Serializable].
enum
{
    kFieldStatic = 0x10,
    kFieldInitOnly = 0x20,
    kFieldNotSerialized = 0x80,
    kTypeSerializable = 0x2000,
    kScriptFieldMetaFlags = 0x800
};

// The field whose class is being listed, up to the class the queue is built for.
struct ScriptFieldParent
{
    MonoClassField* field;
    // Points into a caller's stack frame, so the chain may be followed only while the recursion
    // that made it is running.
    const ScriptFieldParent* parent;
};

// Passed by reference through the whole recursion, so a depth message logged in one branch
// silences the others.
struct ScriptQueueBuild
{
    const ScriptFieldFunctions& functions;
    bool depthMessageLogged;
};

std::string ScriptFieldDescription(MonoClassField* field)
{
    MonoClass* declaring = mono_field_get_parent(field);
    const char* nameSpace = mono_class_get_namespace(declaring);
    // Gives "Game::Player.weapon" for a class in a namespace and "Player.weapon" for one without.
    std::string text = nameSpace != nullptr && nameSpace[0] != '\0' ? std::string(nameSpace) + "::" : std::string();
    return text + mono_class_get_name(declaring) + "." + mono_field_get_name(field);
}

void LogDepthLimit(ScriptQueueBuild& build, MonoClassField* field, const ScriptFieldParent* parent)
{
    if (build.depthMessageLogged)
        return;
    build.depthMessageLogged = true;
    std::string hierarchy;
    // For a field at depth 8 (the limit is 7) the numbering starts at 7 + 1 = 8, and each
    // enclosing field counts one down, so a complete chain ends with 0 at the class the queue is
    // built for.
    int counter = kScriptSerializationDepthLimit + 1;
    hierarchy += std::to_string(counter--) + ": " + ScriptFieldDescription(field) + "\n";
    for (const ScriptFieldParent* p = parent; p != nullptr; p = p->parent)
        hierarchy += std::to_string(counter--) + ": " + ScriptFieldDescription(p->field) + "\n";
    int context = 0;
    // The script is looked up on the main thread only; on other threads the message goes out with
    // context 0.
    if (Thread::CurrentThreadIsMainThread())
        if (MonoScript* script = GetMonoScriptManager().FindRuntimeScript(mono_field_get_parent(field)))
            context = script->GetInstanceID();
    const std::string text = "Serialization depth limit " + std::to_string((int)kScriptSerializationDepthLimit) +
                             " exceeded at '" + ScriptFieldDescription(field) +
                             "'. There may be an object composition cycle in one or more of your serialized "
                             "classes.\n\nSerialization hierarchy:\n" +
                             hierarchy;
    DebugStringToFile(text, 0, __FILE__, __LINE__, kLogModeWarning, context);
}

bool IsEngineObjectClass(MonoClass* klass)
{
    MonoClass* object = GetCoreScriptingClasses().object;
    return klass != nullptr && object != nullptr && (klass == object || mono_class_is_subclass_of(klass, object, false));
}

// Decides whether a field gets into the queue. The exclusions come first, so neither public access
// nor an attribute can bring back a field they reject. Attributes are looked up on listing, the
// class whose fields are being walked.
bool ShouldTransferScriptField(ScriptQueueBuild& build, MonoClass* listing, int depth, MonoClassField* field,
                               const ScriptFieldParent* parent)
{
    const uint32_t flags = mono_field_get_flags(field);
    if ((flags & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized)) != 0)
        return false;
    MonoType* type = mono_field_get_type(field);
    const int code = mono_type_get_type(type);
    MonoClass* klass = mono_class_from_mono_type(type);
    // Strings, arrays and List<T> have type codes of their own, so this branch sees plain
    // class-typed fields.
    if (code == MONO_TYPE_CLASS)
    {
        MonoClass* delegate = mono_class_from_name(mono_get_corlib(), "System", "MulticastDelegate");
        if (delegate != nullptr && mono_class_is_subclass_of(klass, delegate, false))
            return false;
        // A field of its own declaring class, such as "Node next" in Node, would nest without end
        // and is dropped silently. Engine object classes may do this because they are stored as
        // references. Longer cycles (A holds B, B holds A) are ended by the depth limit.
        if (klass == mono_field_get_parent(field) && !IsEngineObjectClass(klass))
            return false;
        // Depth 7 still passes and depth 8 does not. References to engine objects are cut here
        // too, while structs and built-in values have no depth test.
        if (depth > kScriptSerializationDepthLimit)
        {
            LogDepthLimit(build, field, parent);
            return false;
        }
    }
    else if (depth > kScriptSerializationDepthLimit && IsLinearCollection(klass))
    {
        LogDepthLimit(build, field, parent);
        return false;
    }
    // A C# identifier cannot contain a dot, so such a field is dropped even when it is public.
    if (strchr(mono_field_get_name(field), '.') != nullptr)
        return false;
    if (Scripting::IsFieldFlagsPublic((int)flags))
        return true;
    // A field that is not public needs an attribute, either on the class for all its fields or on
    // the field itself. An attribute class that was not found counts as absent.
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (core.serializePrivateVariables != nullptr && scripting_class_has_attribute(listing, core.serializePrivateVariables))
        return true;
    return core.serializeField != nullptr && scripting_field_has_attribute(listing, field, core.serializeField);
}

StaticTransferFieldInfo ScriptFieldInfoFor(MonoClassField* field)
{
    StaticTransferFieldInfo info;
    memset(&info, 0, sizeof(info));
    MonoType* type = mono_field_get_type(field);
    info.field = field;
    // The name strings belong to the runtime's metadata and are not copied, so the info is usable
    // only while the class stays loaded.
    info.fieldName = mono_field_get_name(field);
    info.klass = mono_class_from_mono_type(type);
    info.typeName = mono_class_get_name(info.klass);
    info.typeCode = mono_type_get_type(type);
    info.offset = (int)mono_field_get_offset(field);
    info.metaFlags = kScriptFieldMetaFlags;
    // A single value is its own target. EmitScriptField replaces both target members with the
    // element's for arrays and lists.
    info.targetClass = info.klass;
    info.targetTypeCode = info.typeCode;
    return info;
}

// The function for one value of the class and type code (a field, or an element of an array),
// or null. Sets holdsReferences for what can point at engine objects.
SerializationCommandFunction ScriptValueFunction(const ScriptFieldFunctions& functions, MonoClass* klass, int code,
                                                 MonoClassField* field, bool element, int& metaFlags,
                                                 bool& holdsReferences)
{
    holdsReferences = false;
    const SerializationCommandFunction* builtins = element ? functions.builtinArray : functions.builtin;
    // The codes run from 2 to 13 and index tables of 14 entries, so this range test also guards
    // the look-up.
    if (code >= ScriptFieldFunctions::kFirstBuiltinCode && code <= ScriptFieldFunctions::kLastBuiltinCode)
    {
        if (code == MONO_TYPE_BOOLEAN)
            metaFlags |= 0x100;
        else if (code == MONO_TYPE_CHAR)
            metaFlags |= 0x2000000;
        return builtins[code];
    }
    if (code == MONO_TYPE_STRING)
        return element ? functions.stringArray : functions.string;
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // Classes are matched by identity, and ahead of the nested-class path, so an engine struct
    // moves as one value rather than field by field.
    for (int i = 0; klass != nullptr && i < functions.structCount; ++i)
        if (core.*functions.structs[i].klass == klass)
            return element ? functions.structs[i].array : functions.structs[i].field;
    if (klass != nullptr && mono_class_is_enum(klass))
    {
        // An enum has the type code of a value type and so gets past the built-in test above. Its
        // underlying type picks the function: an int enum uses the one for int, a byte enum the
        // one for byte, and any other base, such as long, is logged as an error and yields null.
        const int base = mono_type_get_type(mono_class_enum_basetype(klass));
        if (base == MONO_TYPE_U1 || base == MONO_TYPE_I4)
            return builtins[base];
        if (field != nullptr)
            DebugStringToFile(Scripting::ErrorMessageForUnsupportedEnumField(field), 0, __FILE__, __LINE__,
                              kLogModeError, 0);
        return nullptr;
    }
    const int native = ScriptNativeClassIndex(klass);
    if (native == ScriptFieldFunctions::kGUIStyleNativeClass)
    {
        // The table is read while the queue is built, so a finished queue does not follow a later
        // change of the installed commands. The kind is checked because it indexes that table.
        const GUIStyleFieldCommands* commands = GetGUIStyleFieldCommands();
        if (commands == nullptr || functions.kind < 0 || functions.kind >= kScriptTransferKindCount)
            return nullptr;
        return element ? commands->array[functions.kind] : commands->field[functions.kind];
    }
    if (native >= 0)
        return element ? functions.nativeClassArray[native] : functions.nativeClass[native];
    if (code == MONO_TYPE_CLASS && IsEngineObjectClass(klass))
    {
        // No other case sets this flag, so a referencesOnly queue drops all other single values
        // and arrays of them.
        holdsReferences = true;
        return element ? functions.referenceArray : functions.reference;
    }
    // Null tells EmitScriptField to try the class as a nested serializable one.
    return nullptr;
}

// Declared early because the walk is mutually recursive: this calls EmitScriptField, which calls
// AppendNested, which comes back here.
void BuildScriptClassQueue(ScriptQueueBuild& build, MonoClass* klass, int depth, const ScriptFieldParent* parent,
                           bool isBaseClass, SerializationCommandQueue& queue);

void AppendCallback(ScriptQueueBuild& build, MonoClass* klass, bool before, SerializationCommandQueue& queue)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (core.iSerializationCallbackReceiver == nullptr ||
        !mono_class_is_assignable_from(core.iSerializationCallbackReceiver, klass))
        return;
    const ScriptingMethodMono& base = before ? core.onBeforeSerialize : core.onAfterDeserialize;
    if (base.IsNull())
        return;
    // An instance only serves the virtual look-up: no constructor runs.
    MonoObject* probe = scripting_object_new(klass);
    if (probe == nullptr)
        return;
    // Resolves the interface method to the class's own implementation once, so running the command
    // needs no further look-up.
    MonoMethod* method = mono_object_get_virtual_method(probe, base.method);
    if (method == nullptr)
        return;
    SerializationCommand command{};
    command.function = build.functions.callback;
    command.arguments.method = ScriptingMethodMono(method, true);
    // Exactly one of the two flags is set. Whether the callback then runs is decided by the
    // transfer kind when the command executes.
    command.arguments.beforeSerialize = before;
    command.arguments.afterDeserialize = !before;
    queue.push_back(command);
}

// Appends the nested class's commands behind a command that stands for them.
void AppendNested(ScriptQueueBuild& build, SerializationCommandFunction function, SerializationCommandFunction element,
                  const StaticTransferFieldInfo& info, MonoClass* nestedClass, int depth, MonoClassField* field,
                  const ScriptFieldParent* parent, SerializationCommandQueue& queue)
{
    if (function == nullptr)
        return;
    // Built apart from the main queue because the command in front must carry the number of
    // commands behind it.
    SerializationCommandQueue nested;
    const ScriptFieldParent link = {field, parent};
    BuildScriptClassQueue(build, nestedClass, depth + 1, &link, false, nested);
    // A remap queue has no use for a nested object without references. A callback command counts
    // as content, so a class that has one is kept. Other kinds keep even an empty nested object,
    // with a count of 0.
    if (build.functions.referencesOnly && nested.empty())
        return;
    SerializationCommand command{};
    command.function = function;
    command.arguments.info = info;
    command.arguments.elementFunction = element;
    // Counts deeper levels as well. A class with an int and a struct of two floats gives int,
    // struct (count 2), float, float, so the count here is 4 and taking 4 commands skips the whole
    // subtree.
    command.arguments.nestedCommandCount = (int)nested.size();
    queue.push_back(command);
    queue.insert(queue.end(), nested.begin(), nested.end());
}

// Tries a collection first, then a single value, then a nested class; a field that fits none of
// them gets no command.
void EmitScriptField(ScriptQueueBuild& build, MonoClassField* field, int depth, const ScriptFieldParent* parent,
                     SerializationCommandQueue& queue)
{
    const ScriptFieldFunctions& functions = build.functions;
    StaticTransferFieldInfo info = ScriptFieldInfoFor(field);
    if (IsLinearCollection(info.klass))
    {
        MonoClass* elementClass = nullptr;
        // An array names its element class itself; for a List<T> it is taken from the type of the
        // list's backing array field.
        if (info.typeCode == MONO_TYPE_SZARRAY)
            elementClass = mono_class_get_element_class(info.klass);
        else if (MonoClassField* items = Scripting::BackingArrayFieldForListOfT(info.klass))
            elementClass = mono_class_get_element_class(mono_class_from_mono_type(mono_field_get_type(items)));
        if (elementClass == nullptr)
            return;
        // From here klass is still the container's class, while the target members describe one
        // element.
        info.targetClass = elementClass;
        info.targetTypeCode = mono_type_get_type(mono_class_get_type(elementClass));
        bool holdsReferences = false;
        SerializationCommandFunction element = ScriptValueFunction(functions, elementClass, info.targetTypeCode,
                                                                   field, true, info.metaFlags, holdsReferences);
        if (element != nullptr)
        {
            // Arrays of plain values are left out of a remap queue, just as single values are
            // further down.
            if (functions.referencesOnly && !holdsReferences)
                return;
            SerializationCommand command{};
            // The queue runs the collection function, which passes the same arguments on to the
            // element function.
            command.function = functions.linearCollection;
            command.arguments.info = info;
            command.arguments.elementFunction = element;
            if (command.function != nullptr)
                queue.push_back(command);
            return;
        }
        // Arrays of serializable classes and structs.
        if (functions.nestedArray != nullptr && IsSerializableScriptClass(elementClass))
            AppendNested(build, functions.linearCollection, functions.nestedArray, info, elementClass, depth, field,
                         parent, queue);
        return;
    }
    bool holdsReferences = false;
    SerializationCommandFunction function =
        ScriptValueFunction(functions, info.klass, info.typeCode, field, false, info.metaFlags, holdsReferences);
    if (function != nullptr)
    {
        if (functions.referencesOnly && !holdsReferences)
            return;
        SerializationCommand command{};
        command.function = function;
        command.arguments.info = info;
        queue.push_back(command);
        return;
    }
    // Generic instances have a different type code, so a field of a generic class other than
    // List<T> is not nested.
    if ((info.typeCode == MONO_TYPE_VALUETYPE || info.typeCode == MONO_TYPE_CLASS) &&
        IsSerializableScriptClass(info.klass))
        AppendNested(build, functions.nested, nullptr, info, info.klass, depth, field, parent, queue);
}

void BuildScriptClassQueue(ScriptQueueBuild& build, MonoClass* klass, int depth, const ScriptFieldParent* parent,
                           bool isBaseClass, SerializationCommandQueue& queue)
{
    // Callbacks are added for the most derived class only. The virtual look-up already finds its
    // implementation, and adding them per base class would run it once for each level.
    if (!isBaseClass)
        AppendCallback(build, klass, true, queue);
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    MonoClass* base = mono_class_get_parent(klass);
    // The walk upwards stops at the engine's own base classes and at the core library. Recursing
    // before this class's fields are listed puts the topmost script class first: with C : B : A
    // the order is A, B, C. The depth stays the same, since inherited fields belong to the same
    // object.
    if (base != nullptr && base != core.davaVurudirov && base != core.scriptableObject && base != core.object &&
        base != mono_get_object_class() && base != mono_get_enum_class() &&
        (mono_class_get_image(base) != mono_get_corlib()))
        BuildScriptClassQueue(build, base, depth, nullptr, true, queue);
    std::vector<MonoClassField*> fields;
    scripting_class_get_fields(klass, fields);
    for (MonoClassField* field : fields)
        if (ShouldTransferScriptField(build, klass, depth, field, parent))
            EmitScriptField(build, field, depth, parent, queue);
    if (!isBaseClass)
        AppendCallback(build, klass, false, queue);
}

// Modules' cache builders, by function address; created on first use.
std::set<SerializationCacheBuilder>& SerializationCacheBuilders()
{
    static std::set<SerializationCacheBuilder> builders;
    return builders;
}
} // namespace

// Kept per thread so that array transfers on different threads do not see each other's names. A
// scope object sets it for one array transfer and then restores the previous value, which lets
// transfers nest.
thread_local const char* ScriptFieldTransferDetail::ScriptReferenceElement::s_TypeName = nullptr;
thread_local const ScriptFieldTransferDetail::ScriptNestedArrayContext*
    ScriptFieldTransferDetail::ScriptNestedElement::s_Context = nullptr;

// Accepts one-dimensional arrays and List<T>. Multi-dimensional arrays have another type code and
// are refused, as is a null class.
bool IsLinearCollection(MonoClass* klass)
{
    if (klass == nullptr)
        return false;
    if (mono_type_get_type(mono_class_get_type(klass)) == MONO_TYPE_SZARRAY)
        return true;
    return Scripting::IsSystemCollectionsGenericList(klass);
}

bool IsSerializableScriptClass(MonoClass* klass)
{
    if (klass == nullptr || (mono_class_get_flags(klass) & kTypeSerializable) == 0)
        return false;
    // Reading may have to construct an instance to fill a null field or element, which an abstract
    // class or interface does not allow.
    if (scripting_class_is_abstract(klass) || scripting_class_is_interface(klass))
        return false;
    // Core library types such as DateTime carry the serializable flag too, but are not taken apart
    // field by field.
    if (mono_class_get_image(klass) == mono_get_corlib())
        return false;
    MonoManager* manager = GetMonoManagerPtr();
    // The class must come from an assembly the manager knows; -1 means it does not, and without a
    // manager nothing qualifies.
    return manager != nullptr && manager->GetAssemblyIndexFromImage(mono_class_get_image(klass)) != -1;
}

void BuildSerializationCommandQueue(MonoClass* klass, const ScriptFieldFunctions& functions,
                                    SerializationCommandQueue& queue, bool* depthMessageLogged)
{
    // Starting with the flag already set suppresses the depth message for this build. The queue is
    // appended to, not cleared.
    ScriptQueueBuild build = {functions, depthMessageLogged != nullptr && *depthMessageLogged};
    BuildScriptClassQueue(build, klass, 0, nullptr, false, queue);
    if (depthMessageLogged != nullptr)
        *depthMessageLogged = build.depthMessageLogged;
}

bool AppendSerializationCacheEntry(CachedSerializationData& data, MonoClass* klass,
                                   const ScriptFieldFunctions& functions, bool& depthMessageFlag)
{
    // Must be tested before the entry is taken, since count is also the index of the next free
    // slot.
    if (data.count >= CachedSerializationData::kCapacity)
        return false;
    CachedSerializationData::Entry& entry = data.entries[data.count];
    entry.signature.kind = (uint8_t)functions.kind;
    entry.signature.referencesOnly = functions.referencesOnly ? 1 : 0;
    entry.commands.clear();
    // The flag goes from one kind's build to the next, so a class that is too deep is reported
    // once and not once per queue.
    bool logged = depthMessageFlag;
    BuildSerializationCommandQueue(klass, functions, entry.commands, &logged);
    depthMessageFlag = depthMessageFlag || logged;
    // Raised last, so count covers finished entries only.
    ++data.count;
    return true;
}

CachedSerializationData* BuildSerializationCacheFor(MonoClass* klass, bool& depthMessageFlag)
{
    CachedSerializationData* data = new CachedSerializationData();
    data->nameConversions = nullptr;
    data->count = 0;
    // The engine's kinds, in the order their entries are searched.
    AppendSerializationCacheEntry(*data, klass, GetScriptFieldFunctions<StreamedBinaryRead<false> >(), depthMessageFlag);
    AppendSerializationCacheEntry(*data, klass, GetScriptFieldFunctions<StreamedBinaryWrite<false> >(), depthMessageFlag);
    AppendSerializationCacheEntry(*data, klass, GetScriptFieldFunctions<ProxyTransfer>(), depthMessageFlag);
    AppendSerializationCacheEntry(*data, klass, GetScriptFieldFunctions<RemapPPtrTransfer>(), depthMessageFlag);
    AppendSerializationCacheEntry(*data, klass, GetScriptFieldFunctions<SafeBinaryRead>(), depthMessageFlag);
    // The engine's five entries leave 9 - 5 = 4 for modules. The search returns the first match,
    // so a module entry with the signature of an engine kind would not be reached.
    for (SerializationCacheBuilder builder : SerializationCacheBuilders())
        builder(klass, *data, depthMessageFlag);
    // The caller owns the record until it is installed in a script cache.
    return data;
}

void DeleteCachedSerializationData(CachedSerializationData* data)
{
    delete data;
}

const SerializationCommandQueue* FindCommandsInCache(MonoScriptCache* scriptCache, TransferRequestSignature signature,
                                                     bool& depthMessageFlag)
{
    if (scriptCache == nullptr || scriptCache->klass == nullptr)
        return nullptr;
    // The acquire load pairs with the exchange below, so a thread that sees the pointer also sees
    // the completed queues behind it.
    CachedSerializationData* data = scriptCache->serializationData.load(std::memory_order_acquire);
    while (data == nullptr)
    {
        // No lock is held here, so two threads may build the same record at once and the exchange
        // decides which one stays.
        CachedSerializationData* built = BuildSerializationCacheFor(scriptCache->klass, depthMessageFlag);
        CachedSerializationData* expected = nullptr;
        if (scriptCache->serializationData.compare_exchange_strong(expected, built, std::memory_order_seq_cst))
            data = built;
        else
        {
            // Another thread installed its record first: that one serves everybody.
            DeleteCachedSerializationData(built);
            // A failed exchange leaves the installed pointer in expected. The strong form does not
            // fail spuriously, so this is not null and the loop ends.
            data = expected;
        }
    }
    // Both signature bytes must match. The result points into the record, so it is valid only as
    // long as the script cache keeps that record.
    for (int32_t i = 0; i < data->count; ++i)
        if (data->entries[i].signature.kind == signature.kind &&
            data->entries[i].signature.referencesOnly == signature.referencesOnly)
            return &data->entries[i].commands;
    // TransferScriptingObject answers null by building a temporary queue for the one call.
    return nullptr;
}

void RegisterSerializationCacheBuilder(SerializationCacheBuilder builder)
{
    // The set ignores a second registration of the same function, so a builder runs once per
    // record.
    if (builder != nullptr)
        SerializationCacheBuilders().insert(builder);
}

void UnregisterSerializationCacheBuilder(SerializationCacheBuilder builder)
{
    // Affects later builds only; records that already exist keep the entries this builder added.
    SerializationCacheBuilders().erase(builder);
}

void ExecuteSerializationCommands(SerializationCommandProvider& provider, void* transfer,
                                  const GeneralMonoObject& object)
{
    // All commands of the run share this info. The transfer is untyped, so it must be of the kind
    // the queue's functions were made for, as they cast it back without a check.
    RuntimeSerializationCommandInfo info = {object, &provider, transfer};
    while (!provider.IsExhausted())
    {
        // The provider moves on before the function runs, so a nested command finds its own
        // commands next and takes them, and this loop continues with the following sibling. The
        // reference points into the queue, which must therefore not change during the run.
        const SerializationCommand& command = provider.Provide();
        command.function(command.arguments, info);
    }
}
