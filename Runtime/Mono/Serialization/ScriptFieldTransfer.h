#pragma once
// The value transfers of script fields, one member per transfer kind and value type, generated from
// one table, and TransferScriptingObject, which runs a class's queue against one object.
#include <string.h>

#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Serialize/JSON/JSONRead.h"
#include "Runtime/Serialize/JSON/JSONWrite.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

// Every value a script field holds in place, and so every value transfer of every kind (single
// and array members alike), comes from this one table:
//   BUILTIN(CLI type code, engine type, whether the field aligns after itself)
//   STRUCT(entry of the core scripting classes, engine struct), in the order classes are matched.
#define OSTRA_SCRIPT_VALUE_TRANSFERS(BUILTIN, STRUCT)                                                                  \
    BUILTIN(MONO_TYPE_BOOLEAN, uint8_t, true)                                                                          \
    BUILTIN(MONO_TYPE_CHAR, uint16_t, true)                                                                            \
    BUILTIN(MONO_TYPE_I1, int8_t, true)                                                                                \
    BUILTIN(MONO_TYPE_U1, uint8_t, true)                                                                               \
    BUILTIN(MONO_TYPE_I2, int16_t, true)                                                                               \
    BUILTIN(MONO_TYPE_U2, uint16_t, true)                                                                              \
    BUILTIN(MONO_TYPE_I4, int32_t, false)                                                                              \
    BUILTIN(MONO_TYPE_U4, uint32_t, false)                                                                             \
    BUILTIN(MONO_TYPE_I8, int64_t, false)                                                                              \
    BUILTIN(MONO_TYPE_U8, uint64_t, false)                                                                             \
    BUILTIN(MONO_TYPE_R4, float, false)                                                                                \
    BUILTIN(MONO_TYPE_R8, double, false)                                                                               \
    STRUCT(vector3, ScriptVector3f)                                                                                    \
    STRUCT(vector2, ScriptVector2f)                                                                                    \
    STRUCT(vector4, ScriptVector4f)                                                                                    \
    STRUCT(rect, ScriptRectf)                                                                                          \
    STRUCT(quaternion, ScriptQuaternionf)                                                                              \
    STRUCT(matrix4x4, ScriptMatrix4x4f)                                                                                \
    STRUCT(bounds, ScriptAABB)                                                                                         \
    STRUCT(color, ScriptColorRGBAf)                                                                                    \
    STRUCT(color32, ScriptColorRGBA32)                                                                                 \
    STRUCT(layerMask, ScriptBitField)

#define OSTRA_SCRIPT_NO_VALUE_TRANSFER(...)
// The built-in values alone.
#define OSTRA_SCRIPT_BUILTIN_FIELDS(X) OSTRA_SCRIPT_VALUE_TRANSFERS(X, OSTRA_SCRIPT_NO_VALUE_TRANSFER)

// The engine's value structs as script fields hold them: float members in declaration order.
// X(struct, type name, member count, member names...)
#define OSTRA_SCRIPT_FLOAT_STRUCTS(X)                                                                                  \
    X(ScriptVector2f, "Vector2f", 2, "x", "y")                                                                         \
    X(ScriptVector3f, "Vector3f", 3, "x", "y", "z")                                                                    \
    X(ScriptVector4f, "Vector4f", 4, "x", "y", "z", "w")                                                               \
    X(ScriptRectf, "Rectf", 4, "x", "y", "width", "height")                                                            \
    X(ScriptQuaternionf, "Quaternionf", 4, "x", "y", "z", "w")                                                         \
    X(ScriptColorRGBAf, "ColorRGBA", 4, "r", "g", "b", "a")

namespace ScriptFieldTransferDetail
{
// JSON spells out the version of the engine types that have one (a rect is "serializedVersion" 2);
// the binary kinds keep the script struct's layout as it is.
template<class TransferFunction>
inline void WriteScriptStructVersion(TransferFunction&, const char*)
{
}
inline void WriteScriptStructVersion(JSONWrite& transfer, const char* typeName)
{
    if (strcmp(typeName, "Rectf") == 0)
        transfer.SetVersion(2);
}

#define OSTRA_SCRIPT_FLOAT_STRUCT(Name, typeName, count, ...)                                                          \
    struct Name                                                                                                        \
    {                                                                                                                  \
        float values[count];                                                                                           \
        static const char* GetTypeString() { return typeName; }                                                        \
        /* Stored compounds are matched by their members, whatever the stored type is called. */                      \
        static bool AllowTransferTypeMismatch() { return true; }                                                       \
        template<class TransferFunction>                                                                               \
        void Transfer(TransferFunction& transfer)                                                                      \
        {                                                                                                              \
            static const char* const kNames[count] = {__VA_ARGS__};                                                    \
            WriteScriptStructVersion(transfer, typeName);                                                              \
            for (int i = 0; i < count; ++i)                                                                            \
                transfer.Transfer(values[i], kNames[i]);                                                               \
        }                                                                                                              \
    };
OSTRA_SCRIPT_FLOAT_STRUCTS(OSTRA_SCRIPT_FLOAT_STRUCT)
#undef OSTRA_SCRIPT_FLOAT_STRUCT

// A matrix field holds its floats column by column, as the engine's matrix does; it is stored row
// by row ("e00", "e01", ... "e33").
struct ScriptMatrix4x4f
{
    float values[16];
    static const char* GetTypeString() { return "Matrix4x4f"; }
    static bool AllowTransferTypeMismatch() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(values[row + column * 4], kNames[row * 4 + column]);
    }
};

struct ScriptAABB
{
    ScriptVector3f center;
    ScriptVector3f extent;
    static const char* GetTypeString() { return "AABB"; }
    static bool AllowTransferTypeMismatch() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(center, "m_Center");
        transfer.Transfer(extent, "m_Extent");
    }
};

template<class Kind>
inline bool SwapsScriptBytes(Kind&)
{
    return false;
}
inline bool SwapsScriptBytes(StreamedBinaryRead<true>&)
{
    return true;
}
inline bool SwapsScriptBytes(StreamedBinaryWrite<true>&)
{
    return true;
}
inline bool SwapsScriptBytes(SafeBinaryRead& transfer)
{
    return transfer.IsByteSwapping();
}

// The JSON kinds spell structured values out member by member.
template<class TransferFunction>
struct IsJSONScriptTransfer
    : std::integral_constant<bool, std::is_same<TransferFunction, JSONWrite>::value ||
                                       std::is_same<TransferFunction, JSONRead>::value>
{
};

// The byte colour is one "unsigned int" holding r, g, b, a in memory order; a swapping stream
// would reverse that word, so it is swapped once more here and the bytes keep their order. JSON
// has four small integers instead.
struct ScriptColorRGBA32
{
    ColorRGBA32 color;
    static const char* GetTypeString() { return ColorRGBA32::GetTypeString(); }
    static bool AllowTransferTypeMismatch() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (IsJSONScriptTransfer<TransferFunction>::value)
        {
            transfer.Transfer(color.r, "r");
            transfer.Transfer(color.g, "g");
            transfer.Transfer(color.b, "b");
            transfer.Transfer(color.a, "a");
            return;
        }
        const bool swap = SwapsScriptBytes(transfer);
        uint32_t packed = color.GetPacked();
        if (swap)
            packed = __builtin_bswap32(packed);
        transfer.Transfer(packed, "rgba");
        if (transfer.IsReading())
            color.SetPacked(swap ? __builtin_bswap32(packed) : packed);
    }
};

static_assert(sizeof(ScriptMatrix4x4f) == 64 && sizeof(ScriptAABB) == 24 && sizeof(ScriptColorRGBA32) == 4,
              "value structs have the layout of their script structs");

struct ScriptBitField
{
    uint32_t bits;
    static const char* GetTypeString() { return "BitField"; }
    static bool AllowTransferTypeMismatch() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (IsJSONScriptTransfer<TransferFunction>::value)
        {
            // JSON carries the mask's version. Version 1 kept only 16 layers: a stored mask with
            // bit 5 set stands for every layer from 16 on as well.
            const TransferMetaFlags kBitsFlags = (TransferMetaFlags)0x400001;
            transfer.SetVersion(2);
            transfer.Transfer(bits, "m_Bits", kBitsFlags);
            if constexpr (std::is_same<TransferFunction, JSONRead>::value)
                if (transfer.GetDataVersion() == 1 && (bits & 0x20u) != 0)
                    bits = (bits & 0xFFFFu) | 0xFFFF0000u;
            return;
        }
        transfer.Transfer(bits, "m_Bits");
    }
};

template<class Kind>
struct KindTraits;
template<>
struct KindTraits<StreamedBinaryRead<false> >
{
    enum { kKind = kScriptTransferStreamedRead, kBefore = 0, kAfter = 1, kReferencesOnly = 0 };
};
template<>
struct KindTraits<StreamedBinaryRead<true> >
{
    enum { kKind = kScriptTransferStreamedReadSwapped, kBefore = 0, kAfter = 1, kReferencesOnly = 0 };
};
template<>
struct KindTraits<StreamedBinaryWrite<false> >
{
    enum { kKind = kScriptTransferStreamedWrite, kBefore = 1, kAfter = 0, kReferencesOnly = 0 };
};
// The swapped writer has no queue kind of its own; it shares the plain writer's commands.
template<>
struct KindTraits<StreamedBinaryWrite<true> >
{
    enum { kKind = 4, kBefore = 1, kAfter = 0, kReferencesOnly = 0 };
};
template<>
struct KindTraits<SafeBinaryRead>
{
    enum { kKind = kScriptTransferSafeRead, kBefore = 0, kAfter = 1, kReferencesOnly = 0 };
};
template<>
struct KindTraits<ProxyTransfer>
{
    enum { kKind = kScriptTransferProxy, kBefore = 0, kAfter = 0, kReferencesOnly = 0 };
};
template<>
struct KindTraits<RemapPPtrTransfer>
{
    enum { kKind = kScriptTransferRemap, kBefore = 1, kAfter = 1, kReferencesOnly = 1 };
};
template<>
struct KindTraits<JSONWrite>
{
    enum { kKind = kScriptTransferJSONWrite, kBefore = 1, kAfter = 0, kReferencesOnly = 0 };
};
template<>
struct KindTraits<JSONRead>
{
    enum { kKind = kScriptTransferJSONRead, kBefore = 0, kAfter = 1, kReferencesOnly = 0 };
};
// Text kinds write bools as true and false, not as the byte the binary kinds store.
template<class Kind>
struct IsTextScriptTransfer
{
    enum { value = 0 };
};
template<>
struct IsTextScriptTransfer<JSONWrite>
{
    enum { value = 1 };
};
template<>
struct IsTextScriptTransfer<JSONRead>
{
    enum { value = 1 };
};

// Whether the kind's transfer leaves a value that goes back into the script field.
template<class Kind>
inline bool StoresBack(Kind& transfer)
{
    return transfer.IsReading();
}
inline bool StoresBack(SafeBinaryRead& transfer)
{
    return transfer.DidReadLastProperty();
}
inline bool StoresBack(RemapPPtrTransfer& transfer)
{
    return transfer.IsReadingPPtr();
}
inline bool StoresBack(JSONRead& transfer)
{
    return transfer.DidReadLastProperty();
}

// Whether reading an array starts from no elements rather than from the field's current ones:
// JSON replaces a present member's array whatever it holds (a member that is no array leaves
// an empty one).
template<class Kind>
inline bool ReadsArrayFromNothing(Kind&)
{
    return false;
}
inline bool ReadsArrayFromNothing(JSONRead&)
{
    return true;
}
// Arrays of native elements (values, strings, references, engine classes) are read into an empty
// vector, so an element the stored data cannot fill keeps the element type's default value, never
// the field's old one; only the writers and the remapper start from the script array.
template<class Kind>
inline bool FillsNativeArrayFromScript(Kind& transfer)
{
    return !transfer.IsReading();
}

// Whether reading an array field met a count the data cannot hold (negative, or more elements
// than bytes left) or ran out of data: the reader flags the data as corrupt, reads nothing more
// worth storing, and the field keeps its array.
template<class Kind>
struct ArrayReadFailure
{
    explicit ArrayReadFailure(Kind&) {}
    bool Failed() const { return false; }
};
template<class Reader>
struct CachedArrayReadFailure
{
    explicit CachedArrayReadFailure(Reader& transfer) : reader(transfer.GetCachedReader()) {}
    bool Failed() const { return reader.IsOutOfBounds(); }
    CachedReader& reader;
};
template<bool kSwap>
struct ArrayReadFailure<StreamedBinaryRead<kSwap> > : CachedArrayReadFailure<StreamedBinaryRead<kSwap> >
{
    explicit ArrayReadFailure(StreamedBinaryRead<kSwap>& transfer)
        : CachedArrayReadFailure<StreamedBinaryRead<kSwap> >(transfer)
    {
    }
};
template<>
struct ArrayReadFailure<SafeBinaryRead> : CachedArrayReadFailure<SafeBinaryRead>
{
    explicit ArrayReadFailure(SafeBinaryRead& transfer) : CachedArrayReadFailure<SafeBinaryRead>(transfer) {}
};

// An array field's elements. The tolerant reader takes the stored node as an array whatever its
// type name: a field stored as one value that is now an array reads as an empty array.
template<class Kind, class Vector>
inline void TransferNativeArrayElements(Kind& transfer, Vector& elements, const StaticTransferFieldInfo& field)
{
    transfer.Transfer(elements, field.fieldName, (TransferMetaFlags)field.metaFlags);
}
template<class Vector>
inline void TransferNativeArrayElements(SafeBinaryRead& transfer, Vector& elements, const StaticTransferFieldInfo& field)
{
    ConversionFunction* converter = nullptr;
    if (transfer.BeginTransfer(field.fieldName, "vector", &converter, true) == SafeBinaryRead::kNotFound)
        return;
    transfer.TransferSTLStyleArray(elements);
    transfer.EndTransfer();
}

template<class Kind>
Kind& TransferOf(RuntimeSerializationCommandInfo& info)
{
    return *static_cast<Kind*>(info.transfer);
}

inline void StoreReference(void* slot, MonoObject* value)
{
    mono_gc_wbarrier_generic_store(slot, value);
}

// A script bool through a C++ bool, for the text kinds.
template<class Kind>
void TransferTextBoolField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    Kind& transfer = TransferOf<Kind>(info);
    uint8_t* slot = reinterpret_cast<uint8_t*>(info.object.AddressOfField(arguments.info.offset));
    bool value = slot != nullptr && *slot != 0;
    transfer.Transfer(value, arguments.info.fieldName, (TransferMetaFlags)arguments.info.metaFlags);
    if (slot != nullptr && StoresBack(transfer))
        *slot = value ? 1 : 0;
}

// Built-in values are transferred in place in the script object.
template<class Kind, class T, bool kAlign>
void TransferBuiltinField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    Kind& transfer = TransferOf<Kind>(info);
    T* slot = reinterpret_cast<T*>(info.object.AddressOfField(arguments.info.offset));
    T scratch = T();
    transfer.Transfer(slot != nullptr ? *slot : scratch, arguments.info.fieldName,
                      (TransferMetaFlags)arguments.info.metaFlags);
    if (kAlign)
        transfer.Align();
}

inline core::string ScriptStringToEngine(MonoString* string)
{
    if (string == nullptr)
        return core::string();
    const std::string text = MonoStringToCpp(string);
    // Up to the first zero character.
    return core::string(text.c_str());
}

template<class Kind>
void TransferStringField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    Kind& transfer = TransferOf<Kind>(info);
    MonoString** slot = reinterpret_cast<MonoString**>(info.object.AddressOfField(arguments.info.offset));
    core::string text = slot != nullptr ? ScriptStringToEngine(*slot) : core::string();
    transfer.Transfer(text, arguments.info.fieldName, (TransferMetaFlags)arguments.info.metaFlags);
    if (slot != nullptr && StoresBack(transfer))
        StoreReference(slot, (MonoObject*)MonoStringNew(text.c_str()));
}

// A stored string of another type that no converter reads leaves the field as it was: only what
// was actually read replaces it.
template<>
inline void TransferStringField<SafeBinaryRead>(const SerializationCommandArguments& arguments,
                                                RuntimeSerializationCommandInfo& info)
{
    SafeBinaryRead& transfer = TransferOf<SafeBinaryRead>(info);
    MonoString** slot = reinterpret_cast<MonoString**>(info.object.AddressOfField(arguments.info.offset));
    ConversionFunction* converter = nullptr;
    const int found = transfer.BeginTransfer(arguments.info.fieldName, "string", &converter, false);
    if (found == SafeBinaryRead::kNotFound)
        return;
    core::string text;
    bool read = true;
    if (found > 0)
        SerializeTraits<core::string>::Transfer(text, transfer);
    else if (converter != nullptr)
        converter(&text, transfer);
    else
        read = false;
    transfer.EndTransfer();
    if (slot != nullptr && read)
        StoreReference(slot, (MonoObject*)MonoStringNew(text.c_str()));
}

// References: a PPtr in the stored data, the engine object's wrapper in the field.
template<class Kind>
bool TransferReferenceValue(Kind& transfer, PPtr<Object>& reference, const StaticTransferFieldInfo& field,
                            const char* name)
{
    transfer.Transfer(reference, name, (TransferMetaFlags)field.metaFlags);
    return true;
}
inline bool TransferReferenceValue(ProxyTransfer& transfer, PPtr<Object>& reference,
                                   const StaticTransferFieldInfo& field, const char* name)
{
    const std::string typeName = std::string("PPtr<$") + mono_class_get_name(field.targetClass) + ">";
    transfer.BeginTransfer(name, typeName.c_str(), &reference, field.metaFlags);
    reference.Transfer(transfer);
    transfer.EndTransfer();
    return true;
}
inline bool TransferReferenceValue(SafeBinaryRead& transfer, PPtr<Object>& reference,
                                   const StaticTransferFieldInfo&, const char* name)
{
    ConversionFunction* converter = nullptr;
    // Any class name after "PPtr<$" is accepted: the wrapper's class is checked when it is stored.
    const int found = transfer.BeginTransfer(name, "PPtr<$>", &converter, true);
    if (found == SafeBinaryRead::kNotFound)
        return false;
    if (found > 0)
        reference.Transfer(transfer);
    else if (converter != nullptr)
        converter(&reference, transfer);
    transfer.EndTransfer();
    return true;
}

// The wrapper of the referenced object, or null when there is none or it is of another class. The
// transfer's flags decide how the object is found: a read on the loading thread must neither load
// the object (that would recurse into the file being read) nor race the main thread's table.
inline MonoObject* ReferenceToScripting(const PPtr<Object>& reference, MonoClass* target, uint32_t transferFlags)
{
    MonoObject* wrapper = TransferPPtrToMonoObject(reference.GetInstanceID(), target, nullptr, transferFlags);
    if (wrapper != nullptr && target != nullptr && mono_object_get_class(wrapper) != target &&
        !mono_class_is_subclass_of(mono_object_get_class(wrapper), target, false))
        return nullptr;
    return wrapper;
}

template<class Kind>
void TransferReferenceField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    Kind& transfer = TransferOf<Kind>(info);
    MonoObject** slot = reinterpret_cast<MonoObject**>(info.object.AddressOfField(arguments.info.offset));
    PPtr<Object> reference(slot != nullptr ? Scripting::GetInstanceIDFor(*slot) : 0);
    if (!TransferReferenceValue(transfer, reference, arguments.info, arguments.info.fieldName))
        return;
    // A remap pass rewrites the field whether or not it writes IDs back, so a reference to an
    // object that is gone comes out null.
    if (slot != nullptr && (StoresBack(transfer) || std::is_same<Kind, RemapPPtrTransfer>::value))
        StoreReference(slot, ReferenceToScripting(reference, arguments.info.targetClass, transfer.GetFlags()));
}

// Nested script objects: streamed kinds move their fields inline, the tree kinds frame them.
template<class Kind>
bool BeginNested(Kind&, const StaticTransferFieldInfo&)
{
    return true;
}
template<class Kind>
void EndNested(Kind&, const StaticTransferFieldInfo&)
{
}
inline bool BeginNested(ProxyTransfer& transfer, const StaticTransferFieldInfo& field)
{
    static char placeholder;
    transfer.BeginTransfer(field.fieldName, field.typeName, &placeholder, field.metaFlags);
    return true;
}
inline void EndNested(ProxyTransfer& transfer, const StaticTransferFieldInfo&)
{
    transfer.EndTransfer();
}
inline bool BeginNested(SafeBinaryRead& transfer, const StaticTransferFieldInfo& field)
{
    ConversionFunction* converter = nullptr;
    return transfer.BeginTransfer(field.fieldName, field.typeName, &converter, true) != SafeBinaryRead::kNotFound;
}
inline void EndNested(SafeBinaryRead& transfer, const StaticTransferFieldInfo&)
{
    transfer.EndTransfer();
}
// A remap pass hands the nested field's meta flags to every reference inside it.
inline bool BeginNested(RemapPPtrTransfer& transfer, const StaticTransferFieldInfo& field)
{
    if (field.metaFlags != 0)
        transfer.PushMetaFlag((TransferMetaFlags)field.metaFlags);
    return true;
}
inline void EndNested(RemapPPtrTransfer& transfer, const StaticTransferFieldInfo& field)
{
    if (field.metaFlags != 0)
        transfer.PopMetaFlag();
}
// JSON: a nested object is one member; its members are looked up under its class's name.
inline bool BeginNested(JSONWrite& transfer, const StaticTransferFieldInfo& field)
{
    return transfer.BeginTransfer(field.fieldName, (TransferMetaFlags)field.metaFlags);
}
inline void EndNested(JSONWrite& transfer, const StaticTransferFieldInfo&)
{
    transfer.EndTransfer();
}
inline bool BeginNested(JSONRead& transfer, const StaticTransferFieldInfo& field)
{
    return transfer.BeginTransfer(field.fieldName, field.typeName != nullptr ? field.typeName : "Generic Mono",
                                  (TransferMetaFlags)field.metaFlags);
}
inline void EndNested(JSONRead& transfer, const StaticTransferFieldInfo&)
{
    transfer.EndTransfer();
}

// The object held in a class-typed field, made (its constructor run) and stored when it is null.
inline GeneralMonoObject GetOrCreateObjectStoredInField(const StaticTransferFieldInfo& field,
                                                        const GeneralMonoObject& owner)
{
    GeneralMonoObject result = {true, nullptr, field.klass};
    char* address = owner.AddressOfField(field.offset);
    if (address == nullptr)
        return result;
    MonoObject* object = *reinterpret_cast<MonoObject**>(address);
    if (object == nullptr)
    {
        object = Scripting::RuntimeCreateAndInitObjectLogException(field.klass);
        StoreReference(address, object);
    }
    result.data = reinterpret_cast<char*>(object);
    return result;
}

template<class Kind>
void TransferNestedField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    Kind& transfer = TransferOf<Kind>(info);
    const StaticTransferFieldInfo& field = arguments.info;
    GeneralMonoObject nested = {true, nullptr, field.klass};
    if (info.object.data != nullptr)
    {
        // Every pass, type-tree generation included, leaves a serializable class field non-null.
        if (field.typeCode == MONO_TYPE_VALUETYPE)
            nested = GeneralMonoObject{false, info.object.AddressOfField(field.offset), field.klass};
        else
            nested = GetOrCreateObjectStoredInField(field, info.object);
    }
    SerializationCommandProvider commands = info.provider->TakeNested(arguments.nestedCommandCount);
    if (!BeginNested(transfer, field))
        return;
    ExecuteSerializationCommands(commands, info.transfer, nested);
    EndNested(transfer, field);
}

template<class Kind>
void TransferCallback(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    typedef KindTraits<Kind> Traits;
    bool run = arguments.beforeSerialize ? Traits::kBefore != 0 : Traits::kAfter != 0;
    // A remap pass counts as deserializing only when it writes references back.
    if constexpr (std::is_same<Kind, RemapPPtrTransfer>::value)
        if (arguments.afterDeserialize)
            run = TransferOf<RemapPPtrTransfer>(info).IsReadingPPtr();
    if (!run || info.object.data == nullptr)
        return;
    // A struct's method takes "this" as a pointer to the value, not as a boxed object: a struct
    // held inline is called on its data in place, a boxed one (the object handed to the JSON
    // utility) on the value behind the box's header.
    char* self = info.object.data;
    if (info.object.isReference && info.object.klass != nullptr && mono_class_is_valuetype(info.object.klass))
        self = static_cast<char*>(mono_object_unbox(reinterpret_cast<MonoObject*>(self)));
    ScriptingInvocationNoArgs invocation(reinterpret_cast<MonoObject*>(self), arguments.method);
    invocation.logException = true;
    invocation.Invoke();
}

// Arrays and lists: the elements travel through a native vector with an engine array's layout.
struct ScriptArrayView
{
    MonoArray* array;
    int count; // -1: the field holds no array
};

inline MonoClassField* ListField(MonoClass* listClass, const char* name)
{
    return mono_class_get_field_from_name(listClass, name);
}

inline ScriptArrayView GetScriptArray(const StaticTransferFieldInfo& field, const GeneralMonoObject& owner)
{
    ScriptArrayView view = {nullptr, -1};
    char* address = owner.AddressOfField(field.offset);
    MonoObject* value = address != nullptr ? *reinterpret_cast<MonoObject**>(address) : nullptr;
    if (value == nullptr)
        return view;
    if (field.typeCode == MONO_TYPE_SZARRAY)
    {
        view.array = reinterpret_cast<MonoArray*>(value);
        view.count = (int)mono_array_length(view.array);
        return view;
    }
    MonoClassField* items = Scripting::BackingArrayFieldForListOfT(field.klass);
    MonoClassField* size = ListField(field.klass, "_size");
    if (items == nullptr || size == nullptr)
        return view;
    mono_field_get_value(value, items, &view.array);
    int32_t count = 0;
    mono_field_get_value(value, size, &count);
    view.count = count;
    return view;
}

// Stores the array (of count elements) into the field; for a list also its count. view is what
// the field held before.
inline bool StoreScriptArray(const StaticTransferFieldInfo& field, const GeneralMonoObject& owner,
                             const ScriptArrayView& view, MonoArray* array, size_t count)
{
    char* address = owner.AddressOfField(field.offset);
    if (address == nullptr || array == nullptr)
        return false;
    if (field.typeCode == MONO_TYPE_SZARRAY)
    {
        StoreReference(address, (MonoObject*)array);
        return true;
    }
    MonoObject* list = *reinterpret_cast<MonoObject**>(address);
    if (list == nullptr)
    {
        list = Scripting::RuntimeCreateAndInitObjectLogException(field.klass);
        StoreReference(address, list);
    }
    MonoClassField* items = Scripting::BackingArrayFieldForListOfT(field.klass);
    MonoClassField* size = ListField(field.klass, "_size");
    MonoClassField* version = ListField(field.klass, "_version");
    if (items == nullptr || size == nullptr || list == nullptr)
        return false;
    // A list whose array kept its length keeps its spare capacity.
    if (array != view.array || view.count < 0)
        mono_field_set_value(list, items, array);
    int32_t newCount = (int32_t)count;
    mono_field_set_value(list, size, &newCount);
    if (version != nullptr)
    {
        int32_t versionValue = 0;
        mono_field_get_value(list, version, &versionValue);
        ++versionValue;
        mono_field_set_value(list, version, &versionValue);
    }
    return true;
}

// The array of count elements to store back: the same array when the count is unchanged.
inline MonoArray* PrepareScriptArray(const StaticTransferFieldInfo& field, const GeneralMonoObject& owner,
                                     const ScriptArrayView& view, size_t count)
{
    if (owner.AddressOfField(field.offset) == nullptr)
        return nullptr;
    MonoArray* array = view.array;
    if (view.count < 0 || (size_t)view.count != count || array == nullptr)
        array = mono_array_new(mono_domain_get(), field.targetClass, (uintptr_t)count);
    return StoreScriptArray(field, owner, view, array, count) ? array : nullptr;
}

template<class T>
struct ArrayElementTraits
{
    typedef T Native;
    static void FromScript(MonoArray* array, size_t i, T& out) { out = mono_array_get(array, T, i); }
    static void ToScript(MonoArray* array, size_t i, const T& value) { mono_array_set(array, T, i, value); }
};
// Script bools are bytes; any byte but 0 is true.
template<>
struct ArrayElementTraits<bool>
{
    static void FromScript(MonoArray* array, size_t i, std::vector<bool>::reference out)
    {
        out = mono_array_get(array, uint8_t, i) != 0;
    }
    static void ToScript(MonoArray* array, size_t i, bool value) { mono_array_set(array, uint8_t, i, value ? 1 : 0); }
};
template<>
struct ArrayElementTraits<core::string>
{
    static void FromScript(MonoArray* array, size_t i, core::string& out)
    {
        out = ScriptStringToEngine(mono_array_get(array, MonoString*, i));
    }
    static void ToScript(MonoArray* array, size_t i, const core::string& value)
    {
        mono_array_setref(array, i, MonoStringNew(value.c_str()));
    }
};

// An element of a reference array: a PPtr whose node type names the element class for the tree
// kinds ("PPtr<$" + class + ">") and accepts any such name when read through a stored tree.
struct ScriptReferenceElement
{
    PPtr<Object> reference;
    static thread_local const char* s_TypeName;
    static const char* GetTypeString() { return s_TypeName != nullptr ? s_TypeName : "PPtr<$>"; }
    static bool AllowTransferTypeMismatch() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        reference.Transfer(transfer);
    }
};
// Sets the element type name for one array transfer.
struct ScopedReferenceElementTypeName
{
    explicit ScopedReferenceElementTypeName(const char* name) : previous(ScriptReferenceElement::s_TypeName)
    {
        ScriptReferenceElement::s_TypeName = name;
    }
    ~ScopedReferenceElementTypeName() { ScriptReferenceElement::s_TypeName = previous; }
    const char* previous;
};

template<class Kind>
inline std::string ReferenceElementTypeName(const StaticTransferFieldInfo&)
{
    return "PPtr<$>";
}
template<>
inline std::string ReferenceElementTypeName<ProxyTransfer>(const StaticTransferFieldInfo& field)
{
    return std::string("PPtr<$") + mono_class_get_name(field.targetClass) + ">";
}

template<class Kind, class T, bool kAlign>
void TransferArrayField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    Kind& transfer = TransferOf<Kind>(info);
    const StaticTransferFieldInfo& field = arguments.info;
    const ScriptArrayView view = GetScriptArray(field, info.object);
    std::vector<T> elements(view.count > 0 && FillsNativeArrayFromScript(transfer) ? (size_t)view.count : 0);
    for (size_t i = 0; i < elements.size(); ++i)
        ArrayElementTraits<T>::FromScript(view.array, i, elements[i]);
    const ArrayReadFailure<Kind> failure(transfer);
    if constexpr (std::is_same<Kind, ProxyTransfer>::value && kAlign)
    {
        // Arrays of one- and two-byte elements align inside their "vector" node as well as after
        // the field.
        transfer.BeginTransfer(field.fieldName, SerializeTraits<std::vector<T> >::GetTypeString(), &elements,
                               field.metaFlags);
        transfer.TransferSTLStyleArray(elements);
        transfer.Align();
        transfer.EndTransfer();
    }
    else
        TransferNativeArrayElements(transfer, elements, field);
    if (kAlign)
        transfer.Align();
    if (!StoresBack(transfer) || info.object.data == nullptr || failure.Failed())
        return;
    MonoArray* array = PrepareScriptArray(field, info.object, view, elements.size());
    for (size_t i = 0; array != nullptr && i < elements.size(); ++i)
        ArrayElementTraits<T>::ToScript(array, i, elements[i]);
}

template<class Kind>
void TransferReferenceArrayField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    Kind& transfer = TransferOf<Kind>(info);
    const StaticTransferFieldInfo& field = arguments.info;
    const ScriptArrayView view = GetScriptArray(field, info.object);
    std::vector<ScriptReferenceElement> elements(view.count > 0 && FillsNativeArrayFromScript(transfer) ? (size_t)view.count
                                                                                                        : 0);
    for (size_t i = 0; i < elements.size(); ++i)
        elements[i].reference.SetInstanceID(Scripting::GetInstanceIDFor(mono_array_get(view.array, MonoObject*, i)));
    const std::string typeName = ReferenceElementTypeName<Kind>(field);
    const ArrayReadFailure<Kind> failure(transfer);
    {
        ScopedReferenceElementTypeName scope(typeName.c_str());
        TransferNativeArrayElements(transfer, elements, field);
    }
    if (!StoresBack(transfer) || info.object.data == nullptr || failure.Failed())
        return;
    MonoArray* array = PrepareScriptArray(field, info.object, view, elements.size());
    for (size_t i = 0; array != nullptr && i < elements.size(); ++i)
        mono_array_setref(array, i, ReferenceToScripting(elements[i].reference, field.targetClass, transfer.GetFlags()));
}
template<>
inline void TransferReferenceArrayField<RemapPPtrTransfer>(const SerializationCommandArguments& arguments,
                                                           RuntimeSerializationCommandInfo& info)
{
    RemapPPtrTransfer& transfer = TransferOf<RemapPPtrTransfer>(info);
    const StaticTransferFieldInfo& field = arguments.info;
    const ScriptArrayView view = GetScriptArray(field, info.object);
    for (int i = 0; i < view.count; ++i)
    {
        PPtr<Object> reference(Scripting::GetInstanceIDFor(mono_array_get(view.array, MonoObject*, (size_t)i)));
        transfer.Transfer(reference, "data", (TransferMetaFlags)field.metaFlags);
        mono_array_setref(view.array, (size_t)i, ReferenceToScripting(reference, field.targetClass, transfer.GetFlags()));
    }
    // A pass that writes back leaves an empty collection where there was none.
    if (view.count < 0 && transfer.IsReadingPPtr())
        PrepareScriptArray(field, info.object, view, 0);
}

// An element of an array or list of serializable script objects: its class's commands, run against
// the element's object, stand for its Transfer. The commands come from the array command running.
// Struct elements travel boxed, so what they hold stays visible to the collector; the box is
// copied into the array afterwards.
struct ScriptNestedArrayContext
{
    const SerializationCommand* first;
    int count;
    MonoClass* klass;
    const char* typeName;
};
struct ScriptNestedElement
{
    MonoObject* object = nullptr;
    // Keeps an element made during the transfer alive until the array holds it.
    uint32_t handle = 0;
    static thread_local const ScriptNestedArrayContext* s_Context;
    static const char* GetTypeString() { return s_Context != nullptr ? s_Context->typeName : ""; }
    static bool AllowTransferTypeMismatch() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        const ScriptNestedArrayContext* context = s_Context;
        if (context == nullptr)
            return;
        if (object == nullptr && transfer.IsReading())
        {
            // A struct starts zeroed, as a new array element would.
            object = mono_class_is_valuetype(context->klass) ? scripting_object_new(context->klass)
                                                             : Scripting::RuntimeCreateAndInitObjectLogException(context->klass);
            if (object != nullptr)
                handle = scripting_gchandle_new(object);
        }
        SerializationCommandProvider commands(context->first, context->first + context->count);
        const GeneralMonoObject view = {true, reinterpret_cast<char*>(object), context->klass};
        ExecuteSerializationCommands(commands, &transfer, view);
        s_Context = context;
    }
};
struct ScopedNestedArrayContext
{
    explicit ScopedNestedArrayContext(const ScriptNestedArrayContext* context) : previous(ScriptNestedElement::s_Context)
    {
        ScriptNestedElement::s_Context = context;
    }
    ~ScopedNestedArrayContext() { ScriptNestedElement::s_Context = previous; }
    const ScriptNestedArrayContext* previous;
};

// JSON: the elements are the members of one JSON array.
template<class Kind>
void TransferNestedArrayFieldAsText(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    Kind& transfer = TransferOf<Kind>(info);
    const StaticTransferFieldInfo& field = arguments.info;
    // The element class's commands follow this one; they are never run against the owner.
    SerializationCommandProvider nested = info.provider->TakeNested(arguments.nestedCommandCount);
    const SerializationCommand* first = nested.IsExhausted() ? nullptr : &nested.Provide();
    const ScriptNestedArrayContext context = {first, first != nullptr ? arguments.nestedCommandCount : 0,
                                              field.targetClass, mono_class_get_name(field.targetClass)};
    const bool structs = mono_class_is_valuetype(field.targetClass);
    const ScriptArrayView view = GetScriptArray(field, info.object);
    std::vector<ScriptNestedElement> elements(view.count > 0 && !ReadsArrayFromNothing(transfer) ? (size_t)view.count
                                                                                                   : 0);
    for (size_t i = 0; i < elements.size(); ++i)
    {
        if (!structs)
        {
            elements[i].object = mono_array_get(view.array, MonoObject*, i);
            continue;
        }
        const int32_t size = mono_class_array_element_size(field.targetClass);
        elements[i].object = mono_value_box(mono_domain_get(), field.targetClass,
                                            mono_array_addr_with_size(view.array, size, i));
        if (elements[i].object != nullptr)
            elements[i].handle = scripting_gchandle_new(elements[i].object);
    }
    {
        ScopedNestedArrayContext scope(&context);
        transfer.Transfer(elements, field.fieldName, (TransferMetaFlags)field.metaFlags);
    }
    if (StoresBack(transfer) && info.object.data != nullptr)
    {
        MonoArray* array = PrepareScriptArray(field, info.object, view, elements.size());
        for (size_t i = 0; array != nullptr && i < elements.size(); ++i)
        {
            if (!structs)
                mono_array_setref(array, i, elements[i].object);
            else if (elements[i].object != nullptr)
                mono_value_copy_array(array, (int)i, mono_object_unbox(elements[i].object), 1);
        }
    }
    for (ScriptNestedElement& element : elements)
        if (element.handle != 0)
            scripting_gchandle_free(element.handle);
}

// The binary kinds: an array of script objects is transferred element after element, each element
// being its class's commands run against the element itself (a struct element in place in the array).
struct ScriptObjectArray
{
    ScriptArrayView view;
    MonoClass* klass;
    bool structs;
    const SerializationCommand* first;
    int commandCount;

    // A count other than the current one gives a new array; elements are not carried over.
    void Resize(int32_t count)
    {
        if (count == view.count)
            return;
        view.array = mono_array_new(mono_domain_get(), klass, (uintptr_t)count);
        view.count = view.array != nullptr ? count : -1;
    }
    // The view of element index: a null class element is replaced by a new constructed object.
    GeneralMonoObject Element(int32_t index) const
    {
        if (structs)
        {
            const int32_t size = mono_class_array_element_size(klass);
            return GeneralMonoObject{false, mono_array_addr_with_size(view.array, size, (uintptr_t)index), klass};
        }
        MonoObject* element = mono_array_get(view.array, MonoObject*, (uintptr_t)index);
        if (element == nullptr)
        {
            element = Scripting::RuntimeCreateAndInitObjectLogException(klass);
            mono_array_setref(view.array, (uintptr_t)index, element);
        }
        return GeneralMonoObject{true, reinterpret_cast<char*>(element), klass};
    }
    template<class Kind>
    void Run(Kind& transfer, const GeneralMonoObject& element) const
    {
        SerializationCommandProvider commands(first, first + commandCount);
        ExecuteSerializationCommands(commands, &transfer, element);
    }
    template<class Kind>
    void RunAll(Kind& transfer) const
    {
        for (int32_t i = 0; i < view.count; ++i)
            Run(transfer, Element(i));
    }
};

// Each returns whether the array was read and goes back into the field.
template<bool kSwap>
bool TransferScriptObjects(StreamedBinaryWrite<kSwap>& transfer, ScriptObjectArray& array, const StaticTransferFieldInfo&)
{
    int32_t count = array.view.count < 0 ? 0 : array.view.count;
    transfer.Transfer(count, "size");
    array.RunAll(transfer);
    return false;
}
template<bool kSwap>
bool TransferScriptObjects(StreamedBinaryRead<kSwap>& transfer, ScriptObjectArray& array, const StaticTransferFieldInfo&)
{
    int32_t count = 0;
    transfer.TransferBasicData(count);
    CachedReader& reader = transfer.GetCachedReader();
    if (reader.IsOutOfBounds())
        return false;
    // A count beyond the bytes left, or a negative one, is damage, and the field keeps what it holds.
    // (Elements of a class without fields take no bytes, but a count that large is no real data
    // either, and would allocate without limit.)
    if (count < 0 || (size_t)count > reader.GetBytesLeft())
    {
        reader.MarkCorrupted();
        return false;
    }
    array.Resize(count);
    array.RunAll(transfer);
    return array.view.count >= 0;
}
inline bool TransferScriptObjects(RemapPPtrTransfer& transfer, ScriptObjectArray& array,
                                  const StaticTransferFieldInfo& field)
{
    if (field.metaFlags != 0)
        transfer.PushMetaFlag((TransferMetaFlags)field.metaFlags);
    array.RunAll(transfer);
    if (field.metaFlags != 0)
        transfer.PopMetaFlag();
    return transfer.IsReadingPPtr();
}
inline bool TransferScriptObjects(ProxyTransfer& transfer, ScriptObjectArray& array,
                                  const StaticTransferFieldInfo& field)
{
    static char placeholder;
    transfer.BeginTransfer(field.fieldName, mono_class_get_name(array.klass), &placeholder, field.metaFlags);
    int32_t size = 0;
    transfer.BeginArrayTransfer("Array", "Array", size, 0);
    transfer.BeginTransfer("data", "Generic Mono", &placeholder, 0);
    // One element without data stands for all.
    array.Run(transfer, GeneralMonoObject{true, nullptr, array.klass});
    transfer.EndTransfer();
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
    return false;
}
inline bool TransferScriptObjects(SafeBinaryRead& transfer, ScriptObjectArray& array,
                                  const StaticTransferFieldInfo& field)
{
    ConversionFunction* converter = nullptr;
    if (transfer.BeginTransfer(field.fieldName, mono_class_get_name(array.klass), &converter, true) ==
        SafeBinaryRead::kNotFound)
        return false;
    int32_t size = array.view.count < 0 ? 0 : array.view.count;
    bool read = false;
    if (transfer.BeginArrayTransfer("Array", "Array", size))
    {
        array.Resize(size);
        for (int32_t i = 0; i < array.view.count; ++i)
        {
            const GeneralMonoObject element = array.Element(i);
            if (transfer.BeginTransfer("data", "Generic Mono", &converter, true) == SafeBinaryRead::kNotFound)
                continue;
            array.Run(transfer, element);
            transfer.EndTransfer();
        }
        transfer.EndArrayTransfer();
        read = array.view.count >= 0;
    }
    transfer.EndTransfer();
    return read;
}

template<class Kind>
void TransferNestedArrayField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    if constexpr (IsTextScriptTransfer<Kind>::value)
    {
        TransferNestedArrayFieldAsText<Kind>(arguments, info);
    }
    else
    {
        Kind& transfer = TransferOf<Kind>(info);
        const StaticTransferFieldInfo& field = arguments.info;
        // The element class's commands follow this one; they are never run against the owner.
        SerializationCommandProvider nested = info.provider->TakeNested(arguments.nestedCommandCount);
        const SerializationCommand* first = nested.IsExhausted() ? nullptr : &nested.Provide();
        const ScriptArrayView view = GetScriptArray(field, info.object);
        ScriptObjectArray array = {view, field.targetClass, mono_class_is_valuetype(field.targetClass) != 0, first,
                                   first != nullptr ? arguments.nestedCommandCount : 0};
        if (info.object.data == nullptr)
            array.view = ScriptArrayView{nullptr, -1};
        else if (std::is_same<Kind, RemapPPtrTransfer>::value && array.view.count < 0)
            array.Resize(0);
        if (!TransferScriptObjects(transfer, array, field) || info.object.data == nullptr || array.view.count < 0)
            return;
        StoreScriptArray(field, info.object, view, array.view.array, (size_t)array.view.count);
    }
}

// The command of an array or list field runs its element function.
inline void TransferLinearCollectionField(const SerializationCommandArguments& arguments,
                                          RuntimeSerializationCommandInfo& info)
{
    if (arguments.elementFunction != nullptr)
        arguments.elementFunction(arguments, info);
}

template<class Kind>
void AddNativeClassScriptFunctions(ScriptFieldFunctions& functions);

template<class Kind>
ScriptFieldFunctions MakeScriptFieldFunctions()
{
    ScriptFieldFunctions functions{};
    functions.kind = KindTraits<Kind>::kKind;
    functions.referencesOnly = KindTraits<Kind>::kReferencesOnly != 0;
#define OSTRA_SCRIPT_BUILTIN_ENTRY(code, T, align)                                                                     \
    functions.builtin[code] = &TransferBuiltinField<Kind, T, align>;                                                   \
    functions.builtinArray[code] = &TransferArrayField<Kind, T, align>;
#define OSTRA_SCRIPT_STRUCT_ENTRY(member, T)                                                                           \
    functions.structs[functions.structCount].klass = &CoreScriptingClasses::member;                                    \
    functions.structs[functions.structCount].field = &TransferBuiltinField<Kind, T, false>;                            \
    functions.structs[functions.structCount].array = &TransferArrayField<Kind, T, false>;                              \
    ++functions.structCount;
    OSTRA_SCRIPT_VALUE_TRANSFERS(OSTRA_SCRIPT_BUILTIN_ENTRY, OSTRA_SCRIPT_STRUCT_ENTRY)
#undef OSTRA_SCRIPT_STRUCT_ENTRY
#undef OSTRA_SCRIPT_BUILTIN_ENTRY
    // Text kinds write bools as true and false.
    if constexpr (IsTextScriptTransfer<Kind>::value)
    {
        functions.builtin[MONO_TYPE_BOOLEAN] = &TransferTextBoolField<Kind>;
        functions.builtinArray[MONO_TYPE_BOOLEAN] = &TransferArrayField<Kind, bool, false>;
    }
    functions.string = &TransferStringField<Kind>;
    functions.stringArray = &TransferArrayField<Kind, core::string, false>;
    functions.reference = &TransferReferenceField<Kind>;
    functions.referenceArray = &TransferReferenceArrayField<Kind>;
    functions.nested = &TransferNestedField<Kind>;
    functions.nestedArray = &TransferNestedArrayField<Kind>;
    functions.linearCollection = &TransferLinearCollectionField;
    functions.callback = &TransferCallback<Kind>;
    AddNativeClassScriptFunctions<Kind>(functions);
    return functions;
}
} // namespace ScriptFieldTransferDetail

template<class Kind>
const ScriptFieldFunctions& GetScriptFieldFunctions()
{
    static const ScriptFieldFunctions functions = ScriptFieldTransferDetail::MakeScriptFieldFunctions<Kind>();
    return functions;
}

// Transfers the serialized fields of a script object: the queue for the kind from the class's
// script cache, or, without a cache or for a kind it does not hold, one built for this call.
template<class Kind>
void TransferScriptingObject(Kind& transfer, MonoObject* instance, MonoClass* klass,
                             MonoScriptCache* scriptCache = nullptr)
{
    if (klass == nullptr)
        return;
    const ScriptFieldFunctions& functions = GetScriptFieldFunctions<Kind>();
    const TransferRequestSignature signature = {(uint8_t)functions.kind, (uint8_t)(functions.referencesOnly ? 1 : 0)};
    bool depthMessageFlag = false;
    // Queues hold the field offsets of their own class: a cache of another class is no use here.
    const SerializationCommandQueue* cached =
        scriptCache != nullptr && scriptCache->klass == klass ? FindCommandsInCache(scriptCache, signature, depthMessageFlag)
                                                              : nullptr;
    SerializationCommandQueue temporary;
    if (cached == nullptr)
    {
        BuildSerializationCommandQueue(klass, functions, temporary, &depthMessageFlag);
        cached = &temporary;
    }
    if (cached->empty())
        return;
    SerializationCommandProvider provider(cached->data(), cached->data() + cached->size());
    const GeneralMonoObject object = {true, reinterpret_cast<char*>(instance), klass};
    ExecuteSerializationCommands(provider, &transfer, object);
}

#include "Runtime/Mono/Serialization/ScriptNativeClassTransfer.h"
