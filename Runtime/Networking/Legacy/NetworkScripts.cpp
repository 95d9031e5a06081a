// The scripts' side of network views: OnSerializeNetworkView with a script BitStream over the state
// packer, and the internal calls of NetworkView, NetworkViewID, BitStream and Network's view IDs.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/RakNet/RakPeerInterface.h"
#include "Platform/RakNet/StringCompressor.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMethodFilter.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Networking/Legacy/NetworkBindings.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"
#include "Runtime/Networking/Legacy/NetworkView.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace
{
// The script NetworkMessageInfo's layout: time stamp, sender, view ID.
struct ScriptMessageInfo
{
    // These fields are handed to scripts as raw bytes, so their order and sizes must stay those of
    // the script struct. The time is in seconds: the RPC path divides its time stamp by 1000
    // before storing it here.
    double timestamp;
    int32_t sender;
    NetworkViewID viewID;
};
// View IDs are copied byte by byte between boxed script values, script arrays and the native type,
// so a change of size would shift everything that follows them.
static_assert(sizeof(NetworkViewID) == 12, "the script NetworkViewID holds three ints");

// Gets the native packer behind a script BitStream. SerializeMono stores the pointer before it
// calls the script and clears it afterwards, so the handlers below work only during that call. The
// dereference at the end relies on RaiseNullException not returning.
BitstreamPacker& PackerOf(MonoObject* self)
{
    BitstreamPacker* packer =
        self != nullptr ? static_cast<BitstreamPacker*>(Scripting::GetIntPtrFieldFromScriptingWrapper(self)) : nullptr;
    // A stream kept past OnSerializeNetworkView has no packer any more.
    if (packer == nullptr)
        Scripting::RaiseNullException("CHECK_PTR");
    return *packer;
}

NetworkView& ViewOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<NetworkView>(self).GetReference();
}

MonoBoolean BitStream_Get_Custom_PropIsReading(MonoObject* self)
{
    return PackerOf(self).IsReading() ? 1 : 0;
}

MonoBoolean BitStream_Get_Custom_PropIsWriting(MonoObject* self)
{
    return PackerOf(self).IsWriting() ? 1 : 0;
}

// The script side passes its bool as an int. The variable is written back only when reading, as 0
// or 1, so a sender's value is left as it was: 5 is packed as true and stays 5.
void BitStream_CUSTOM_Serializeb(MonoObject* self, int* value)
{
    BitstreamPacker& packer = PackerOf(self);
    bool flag = *value != 0;
    packer.Serialize(flag);
    if (packer.IsReading())
        *value = flag ? 1 : 0;
}

// Only the low byte goes through the packer, and a reader keeps the high byte of its own variable.
// Writing 0x0141 sends 0x41, and a reader whose variable held 0x0200 ends with 0x0241.
void BitStream_CUSTOM_Serializec(MonoObject* self, uint16_t* value)
{
    BitstreamPacker& packer = PackerOf(self);
    uint8_t low = (uint8_t)(*value & 0xFF);
    packer.Serialize(low);
    if (packer.IsReading())
        *value = (uint16_t)((*value & 0xFF00) | low);
}

void BitStream_CUSTOM_Serializes(MonoObject* self, int16_t* value)
{
    PackerOf(self).Serialize(*value);
}

// The value travels as an unsigned word of the same bits, so negative numbers survive the round
// trip: -1 goes out as 0xFFFFFFFF and is cast back to -1.
void BitStream_CUSTOM_Serializei(MonoObject* self, int* value)
{
    uint32_t word = (uint32_t)*value;
    BitstreamPacker& packer = PackerOf(self);
    packer.Serialize(word);
    if (packer.IsReading())
        *value = (int)word;
}

void BitStream_CUSTOM_Serializef(MonoObject* self, float* value, float maxDelta)
{
    PackerOf(self).Serialize(*value, maxDelta);
}

void BitStream_CUSTOM_INTERNAL_CALL_Serializeq(MonoObject* self, Quaternionf* value, float maxDelta)
{
    PackerOf(self).Serialize(*value, maxDelta);
}

void BitStream_CUSTOM_INTERNAL_CALL_Serializev(MonoObject* self, Vector3f* value, float maxDelta)
{
    PackerOf(self).Serialize(*value, maxDelta);
}

void BitStream_CUSTOM_INTERNAL_CALL_Serializen(MonoObject* self, NetworkViewID* value)
{
    PackerOf(self).Serialize(*value);
}

// A null string is written as an empty one, so the reading side cannot tell the two apart and gets
// an empty string. When reading, the old value is not looked at and a new script string replaces
// it.
void BitStream_CUSTOM_Serialize(MonoObject* self, MonoString** value)
{
    BitstreamPacker& packer = PackerOf(self);
    std::string text = packer.IsWriting() && *value != nullptr ? BindingsInternal::ToUTF8(*value) : std::string();
    packer.Serialize(text);
    if (packer.IsReading())
        *value = scripting_string_new(text);
}

MonoObject* NetworkView_Get_Custom_PropObserved(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(ViewOf(self).GetObserved());
}

void NetworkView_Set_Custom_PropObserved(MonoObject* self, MonoObject* value)
{
    NetworkView& view = ViewOf(self);
    // The script may assign any engine object or null. Whatever is not a component clears the
    // observed reference instead of raising an error, and the class check must come before the
    // static_cast.
    Object* object = ReadOnlyScriptingObjectOfType<Object>(value).GetPtr();
    view.SetObserved(object != nullptr && object->IsDerivedFrom(Ostra::Component::GetClassIDStatic())
                         ? static_cast<Ostra::Component*>(object)
                         : nullptr);
}

int NetworkView_Get_Custom_PropStateSynchronization(MonoObject* self)
{
    return ViewOf(self).GetStateSynchronization();
}

void NetworkView_Set_Custom_PropStateSynchronization(MonoObject* self, int value)
{
    ViewOf(self).SetStateSynchronization(value);
}

int NetworkView_Get_Custom_PropGroup(MonoObject* self)
{
    return (int)ViewOf(self).GetGroup();
}

void NetworkView_Set_Custom_PropGroup(MonoObject* self, int value)
{
    ViewOf(self).SetGroup((unsigned)value);
}

void NetworkView_CUSTOM_Internal_GetViewID(MonoObject* self, NetworkViewID* out)
{
    *out = ViewOf(self).GetViewID();
}

void NetworkView_CUSTOM_INTERNAL_CALL_Internal_SetViewID(MonoObject* self, NetworkViewID* id)
{
    ViewOf(self).SetViewID(*id);
}

MonoBoolean NetworkView_CUSTOM_SetScope(MonoObject* self, int player, MonoBoolean relevancy)
{
    return ViewOf(self).SetPlayerScope(player, relevancy != 0) ? 1 : 0;
}

// Without a network manager the answer is null, the same as a script gets for a missing object.
MonoObject* NetworkView_CUSTOM_INTERNAL_CALL_Find(NetworkViewID* id)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? Scripting::ScriptingWrapperFor(manager->ViewIDToNetworkView(*id)) : nullptr;
}

void NetworkViewID_CUSTOM_INTERNAL_get_unassigned(NetworkViewID* out)
{
    *out = NetworkViewID();
}

MonoBoolean NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_IsMine(NetworkViewID* id)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr && manager->WasViewIdAllocatedByMe(*id) ? 1 : 0;
}

// The owner is -1 when there is no manager to ask.
void NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetOwner(NetworkViewID* id, int* player)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    *player = manager != nullptr ? manager->GetNetworkViewIDOwner(*id) : -1;
}

MonoString* NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetString(NetworkViewID* id)
{
    return scripting_string_new(id->ToString());
}

MonoBoolean NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_Compare(NetworkViewID* a, NetworkViewID* b)
{
    return *a == *b ? 1 : 0;
}

// Without a manager the script gets a default-made ID, the same value that INTERNAL_get_unassigned
// hands out, so it can compare the two to notice the failure.
void Network_CUSTOM_Internal_AllocateViewID(NetworkViewID* out)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    *out = manager != nullptr ? manager->AllocateViewID() : NetworkViewID();
}


// RPCs -------------------------------------------------------------------------------------------

void LogRPCError(const Object* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats into a fixed buffer, so a message longer than 2047 characters is cut, not overrun. The
// context's instance ID ties the message to an object; 0 stands for no object.
void LogRPCError(const Object* context, const char* format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    DebugStringToFile(text, 0, __FILE__, __LINE__, kLogModeError, context != nullptr ? context->GetInstanceID() : 0);
}

// The kinds decide how a value is packed and read. No kind is written to the stream, so sender and
// receiver each derive them from their own method declaration, and the switches in
// PackScriptParameters and UnpackAndInvokeScript must treat each kind in the same way.
enum RPCParameterKind
{
    kRPCBool,
    kRPCInt,
    kRPCFloat,
    kRPCString,
    kRPCPlayer,
    kRPCViewID,
    kRPCVector3,
    kRPCQuaternion,
    kRPCArray,
    kRPCMessageInfo,
    kRPCUnsupported
};

// Recognises the engine's value types by namespace and name. A user's own struct called Vector3 in
// another namespace is therefore unsupported.
RPCParameterKind EngineValueKind(MonoClass* klass)
{
    if (klass == nullptr || std::strcmp(scripting_class_get_namespace(klass), "OstraEngine") != 0)
        return kRPCUnsupported;
    const char* name = scripting_class_get_name(klass);
    if (std::strcmp(name, "NetworkPlayer") == 0)
        return kRPCPlayer;
    if (std::strcmp(name, "NetworkViewID") == 0)
        return kRPCViewID;
    if (std::strcmp(name, "Vector3") == 0)
        return kRPCVector3;
    if (std::strcmp(name, "Quaternion") == 0)
        return kRPCQuaternion;
    if (std::strcmp(name, "NetworkMessageInfo") == 0)
        return kRPCMessageInfo;
    return kRPCUnsupported;
}

// The kind of a declared parameter; for arrays also the element class and size.
RPCParameterKind ParameterKind(MonoType* type, MonoClass** elementClass, int* elementSize)
{
    // The match is on the exact type: a lone byte, long or double parameter falls to the default
    // and is unsupported, although a byte is accepted as an array element.
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_BOOLEAN: return kRPCBool;
    case MONO_TYPE_I4: return kRPCInt;
    case MONO_TYPE_R4: return kRPCFloat;
    case MONO_TYPE_STRING: return kRPCString;
    case MONO_TYPE_VALUETYPE: return EngineValueKind(mono_class_from_mono_type(type));
    case MONO_TYPE_SZARRAY:
    {
        // Only one-dimensional arrays get here. Their elements are sent as raw memory, so the
        // element type must be a plain value without references; a string[] would send addresses
        // that mean nothing to the receiver.
        MonoClass* element = mono_class_get_element_class(mono_class_from_mono_type(type));
        if (element == nullptr)
            return kRPCUnsupported;
        const int kind = mono_type_get_type(mono_class_get_type(element));
        const bool plain = kind == MONO_TYPE_BOOLEAN || kind == MONO_TYPE_U1 || kind == MONO_TYPE_I4 ||
                           kind == MONO_TYPE_R4;
        const RPCParameterKind value = kind == MONO_TYPE_VALUETYPE ? EngineValueKind(element) : kRPCUnsupported;
        // Vector3[] and int[] pass; string[] and NetworkMessageInfo[] do not. On refusal the two
        // output values are left untouched.
        if (!plain && value != kRPCPlayer && value != kRPCViewID && value != kRPCVector3 && value != kRPCQuaternion)
            return kRPCUnsupported;
        *elementClass = element;
        *elementSize = mono_array_element_size(mono_class_from_mono_type(type));
        return kRPCArray;
    }
    default: return kRPCUnsupported;
    }
}

std::string TypeName(MonoType* type)
{
    // The runtime allocates this name and the caller must release it with mono_free, so it is
    // copied into a std::string first.
    char* name = mono_type_get_name(type);
    std::string text = name != nullptr ? name : "";
    mono_free(name);
    return text;
}

// One declared parameter of a script method as the RPC code packs and reads it.
struct RPCParameter
{
    // The type is kept for error messages; the class made from it is what an argument's class is
    // compared with.
    MonoType* type;
    MonoClass* declared;
    // Arrays: the element class and size.
    MonoClass* element;
    // Size in bytes of one element inside the array, 0 for parameters that are not arrays. It
    // turns an element count into a byte count on both the sending and the receiving side.
    int elementSize;
    RPCParameterKind kind;
    // The type table of the last argument found of the declared class: an argument with the same
    // one matches without asking the runtime (a table belongs to one class; entries die with it).
    mutable MonoVTable* matched;
};

// What a script class answers for a method name: the method (null when it has none), whether it
// carries the RPC attribute and its parameters. Looking these up through the runtime for every
// call was most of a call's cost.
struct ScriptRPCMethod
{
    // The name as it was asked for. It is stored even when the class has no such method, because
    // it is the key FindScriptMethod compares.
    std::string name;
    ScriptingMethodMono method;
    bool isRPC = false;
    std::vector<RPCParameter> parameters;
};
// Entries are shared as const; the one part that changes afterwards is the mutable type table
// remembered in each parameter.
typedef std::shared_ptr<const ScriptRPCMethod> ScriptRPCMethodPtr;

// Keyed by class; a class has few RPC names, so they are compared in a row. Entries are shared:
// a call keeps its own even when a script's nested call adds to the map or a reload empties it.
typedef std::unordered_map<MonoClass*, std::vector<ScriptRPCMethodPtr>> ScriptRPCMethodMap;
// Null until the first lookup and again after each clearing; FindScriptMethod creates it on
// demand.
ScriptRPCMethodMap* gScriptRPCMethods = nullptr;
// The class last asked about and its list in the map (calls mostly repeat one class).
MonoClass* gLastRPCClass = nullptr;
// Points into the map's own value. An unordered_map does not move its values when it grows, so the
// pointer survives new classes being added and becomes invalid only when the map is deleted.
std::vector<ScriptRPCMethodPtr>* gLastRPCMethods = nullptr;

// The two shortcuts must go together with the map. If they stayed, a new class that got the old
// address would match gLastRPCClass and lead into the deleted list. Calls in progress hold their
// own shared entries and are not affected.
void ClearScriptRPCMethods()
{
    gLastRPCClass = nullptr;
    gLastRPCMethods = nullptr;
    delete gScriptRPCMethods;
    gScriptRPCMethods = nullptr;
}

// May be called repeatedly: each callback is registered only if it is not there yet, so a clearing
// does not run twice for one event.
void RegisterScriptRPCMethodClearing()
{
    // Classes and methods die with the script assemblies (and their addresses come back for new
    // ones): every reload and every domain unload empties the map.
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    if (!callbacks.didReloadMonoDomain.IsRegistered(&ClearScriptRPCMethods))
        callbacks.didReloadMonoDomain.Register(&ClearScriptRPCMethods);
    if (!callbacks.unloadDomain.IsRegistered(&ClearScriptRPCMethods))
        callbacks.unloadDomain.Register(&ClearScriptRPCMethods);
}

// Registers the clearing when the program's statics are built. On destruction it takes the
// callbacks out again, so that a later event cannot call into it, and frees the map.
struct ScriptRPCMethodsLifetime
{
    ScriptRPCMethodsLifetime() { RegisterScriptRPCMethodClearing(); }
    ~ScriptRPCMethodsLifetime()
    {
        GlobalCallbacks& callbacks = GlobalCallbacks::Get();
        callbacks.didReloadMonoDomain.Unregister(&ClearScriptRPCMethods);
        callbacks.unloadDomain.Unregister(&ClearScriptRPCMethods);
        ClearScriptRPCMethods();
    }
};
ScriptRPCMethodsLifetime s_ScriptRPCMethodsLifetime;

// Asks the runtime everything the RPC code needs to know about one method. An entry comes back
// even when the class lacks the method, so that this answer is cached as well and the search is
// not repeated for every script on an object that ignores the call.
ScriptRPCMethodPtr DescribeScriptMethod(MonoClass* klass, const char* name)
{
    std::shared_ptr<ScriptRPCMethod> entry = std::make_shared<ScriptRPCMethod>();
    entry->name = name;
    entry->method =
        Scripting::GetMethodWithSearchOptions(klass, name, ScriptingMethodFiltering::kInstanceMethodsOnly);
    // The entry keeps only the name here: a null method, isRPC false and no parameters. Users must
    // test the method before they read the rest.
    if (entry->method.IsNull())
        return entry;
    entry->isRPC = scripting_method_has_attribute(entry->method, GetCoreScriptingClasses().rpc);
    MonoMethodSignature* signature = mono_method_signature(entry->method.method);
    if (signature != nullptr)
        entry->parameters.reserve(mono_signature_get_param_count(signature));
    // The runtime's parameter walk starts from a null iterator, advances it itself and ends by
    // returning a null type. A method without parameters leaves the list empty.
    void* iterator = nullptr;
    while (signature != nullptr)
    {
        MonoType* type = mono_signature_get_params(signature, &iterator);
        if (type == nullptr)
            break;
        // Starts as unsupported with no element class; ParameterKind then fills in the kind and,
        // for arrays, the element class and its size.
        RPCParameter parameter = {type, mono_class_from_mono_type(type), nullptr, 0, kRPCUnsupported, nullptr};
        parameter.kind = ParameterKind(type, &parameter.element, &parameter.elementSize);
        entry->parameters.push_back(parameter);
    }
    return entry;
}

// The script's answer for the name; null while the script has no instance.
ScriptRPCMethodPtr FindScriptMethod(DavaVurudirov& script, const char* name)
{
    // Null here means the script cannot be called now, which differs from an entry whose method is
    // null: that one says the class was searched and has no such method.
    MonoClass* klass = script.GetClass();
    if (script.GetInstance() == nullptr || klass == nullptr)
        return nullptr;
    if (gScriptRPCMethods == nullptr)
    {
        // The callback arrays may have been cleared since start-up.
        RegisterScriptRPCMethodClearing();
        gScriptRPCMethods = new ScriptRPCMethodMap();
    }
    // The second test matters after a clearing, when there is no list to reuse. Otherwise a run of
    // calls on one class skips the hash lookup.
    if (klass != gLastRPCClass || gLastRPCMethods == nullptr)
    {
        // The index operator creates an empty list for a class seen for the first time.
        gLastRPCMethods = &(*gScriptRPCMethods)[klass];
        gLastRPCClass = klass;
    }
    std::vector<ScriptRPCMethodPtr>& known = *gLastRPCMethods;
    for (const ScriptRPCMethodPtr& entry : known)
        if (entry->name == name)
            return entry;
    // First request for this name on this class. The result is stored whether or not a method was
    // found.
    ScriptRPCMethodPtr entry = DescribeScriptMethod(klass, name);
    known.push_back(entry);
    return entry;
}

// 1 found, 0 not on this component, -1 failed (logged).
int FindRPCMethod(Ostra::Component& component, const char* name, ScriptRPCMethodPtr& method)
{
    // Callers in this file filter for scripts before they get here, so this guards any other use;
    // the cast below depends on it.
    if (!component.IsDerivedFrom(kClassID_DavaVurudirov))
    {
        LogRPCError(&component, "RPC call failed because the observed object is not a script.");
        return -1;
    }
    DavaVurudirov& script = static_cast<DavaVurudirov&>(component);
    method = FindScriptMethod(script, name);
    if (method != nullptr && !method->method.IsNull())
    {
        // A method that exists without the attribute counts as a failure and not as absent. The
        // callers then give up the whole call instead of going on to the object's next script.
        if (method->isRPC)
            return 1;
        LogRPCError(&component,
                    "RPC call failed because the function '%s' in '%s' does not have the RPC attribute. You need to "
                    "add the RPC attribute in front of the function declaration",
                    name, script.GetScriptClassName().c_str());
        return -1;
    }
    // No usable method was found, for one of three reasons. A missing class is reported as a
    // failure; a script without an instance, or a class without the method, gives 0 and the caller
    // moves on to the next component.
    if (script.GetClass() == nullptr)
    {
        LogRPCError(&component, "RPC call failed because the script couldn't be loaded. The function was '%s'.", name);
        return -1;
    }
    return 0;
}

void PackString(RakNet::BitStream& stream, const std::string& text, const Object* context)
{
    // The size is in UTF-8 bytes without the terminator: 4095 bytes pass quietly and 4096 log the
    // message. Logging does not end the packing; the text still goes to EncodeString, with
    // kMaxStringChars as its limit.
    if (text.size() > 4095)
        LogRPCError(context, "Strings sent via RPC calls may not be larger than 4096 UTF8 characters");
    StringCompressor::Instance()->EncodeString(text.c_str(), BitstreamPacker::kMaxStringChars, &stream, 0);
}

// A script string argument: short plain-ASCII text goes from a stack copy, the rest through UTF-8.
void PackScriptString(RakNet::BitStream& stream, MonoString* text, const Object* context)
{
    const int kShort = 256;
    const int length = mono_string_length(text);
    // One more than the limit, because a text of exactly 256 characters still needs its terminator
    // at index 256. The length is tested before the conversion, so longer text does not reach this
    // buffer.
    char ascii[kShort + 1];
    if (length <= kShort && FastTestAndConvertUtf16ToAscii(ascii, mono_string_chars(text), length))
    {
        ascii[length] = 0;
        // A NUL inside ends the text as it does on the longer way.
        StringCompressor::Instance()->EncodeString(ascii, BitstreamPacker::kMaxStringChars, &stream, 0);
        return;
    }
    PackString(stream, BindingsInternal::ToUTF8(text), context);
}

// A boxed value's bytes follow the object header.
inline void* BoxedValue(MonoObject* boxed)
{
    return reinterpret_cast<char*>(boxed) + sizeof(MonoObject);
}

// Checks the arguments against the declaration and, when pack is set, writes them in declaration
// order. A failure can come after some values have already been written, so on false the caller
// must drop the stream.
bool PackScriptParameters(const ScriptRPCMethod& method, RakNet::BitStream& stream, MonoArray* arguments,
                          const Object* context, bool pack)
{
    // The method's name is asked of the runtime only for a message.
    const auto name = [&method] { return scripting_method_get_name(method.method); };
    const std::vector<RPCParameter>& types = method.parameters;
    const size_t count = scripting_array_length_safe(arguments);
    // One argument fewer than declared is let through for now, because a trailing
    // NetworkMessageInfo is filled in by the receiver. For a method taking an int and a
    // NetworkMessageInfo, one argument is right; whether the extra parameter really is of that
    // kind is decided in the loop.
    if (types.size() != count && types.size() != count + 1)
    {
        LogRPCError(context,
                    "Sending RPC '%s' failed because the number of supplied parameters doesn't match the rpc "
                    "declaration. Expected %d but got %zd parameters.",
                    name(), (int)types.size(), count);
        return false;
    }
    // An object array's elements lie in a row.
    MonoObject* const* elements =
        count > 0 ? static_cast<MonoObject* const*>(scripting_array_element_ptr(arguments, 0, sizeof(MonoObject*)))
                  : nullptr;
    // False makes the packer write; UnpackAndInvokeScript passes true to read the same sequence
    // back.
    BitstreamPacker packer(stream, false);
    for (size_t i = 0; i < types.size(); ++i)
    {
        const RPCParameterKind kind = types[i].kind;
        const int elementSize = types[i].elementSize;
        // Reached only when one argument is missing. All the supplied ones have been handled by
        // now, so a message info completes the call; any other kind means the script left out a
        // real value.
        if (i == count)
        {
            if (kind == kRPCMessageInfo)
                return true;
            LogRPCError(context,
                        "Sending RPC '%s' failed because the number of supplied parameters doesn't match the RPC "
                        "declaration. Expected %d but got %zd parameters.",
                        name(), (int)types.size(), count);
            return false;
        }
        MonoObject* argument = elements[i];
        // The stream has no mark for null, so null is refused for every kind. A script that wants
        // to send no text must pass an empty string.
        if (argument == nullptr)
        {
            LogRPCError(context, "Sending RPC failed because '%s' parameter %d was null", name(), (int)i);
            return false;
        }
        // Fast path for repeated calls: an object whose type table was seen before has the
        // declared class, so the runtime need not be asked.
        if (argument->vtable != types[i].matched)
        {
            MonoClass* declared = types[i].declared;
            MonoClass* given = mono_object_get_class(argument);
            // The classes must be identical and nothing is converted: a boxed int for a float
            // parameter is refused, because the receiver would read the bits as a float.
            if (given != declared)
            {
                LogRPCError(context,
                            "Sending RPC failed because '%s' parameter %d didn't match the RPC declaration. Expected "
                            "'%s' but got '%s'",
                            name(), (int)i, scripting_class_get_name(declared), scripting_class_get_name(given));
                return false;
            }
            // Stored only after a successful match, so a wrong argument takes the slow way and is
            // reported each time.
            types[i].matched = argument->vtable;
        }
        // The class matches but the kind cannot be sent. This also refuses a message info passed
        // by the script itself, since that value belongs to the receiver.
        if (kind == kRPCUnsupported || kind == kRPCMessageInfo)
        {
            LogRPCError(context, "Sending RPC failed because '%s' parameter %d (%s) is not supported.", name(), (int)i,
                        TypeName(types[i].type).c_str());
            return false;
        }
        // In a check-only run the argument has passed every test by now and nothing is written,
        // because an earlier script on the object has already packed the same values.
        if (!pack)
            continue;
        // Strings and arrays are objects of their own, not boxed values, so there is nothing
        // behind a header to point at.
        void* value = kind == kRPCString || kind == kRPCArray ? nullptr : BoxedValue(argument);
        switch (kind)
        {
        case kRPCBool: { bool flag = *static_cast<MonoBoolean*>(value) != 0; packer.Serialize(flag); break; }
        case kRPCInt:
        // A player is sent as its four-byte number, exactly like an int. Copying with memcpy reads
        // the boxed bytes without assuming their native type.
        case kRPCPlayer: { uint32_t word; std::memcpy(&word, value, 4); packer.Serialize(word); break; }
        case kRPCFloat: { float number; std::memcpy(&number, value, 4); packer.Serialize(number, 0.0f); break; }
        case kRPCString: PackScriptString(stream, (MonoString*)argument, context); break;
        case kRPCViewID: { NetworkViewID id; std::memcpy((void*)&id, value, sizeof(id)); packer.Serialize(id); break; }
        case kRPCVector3: { Vector3f v; std::memcpy((void*)&v, value, sizeof(v)); packer.Serialize(v, 0.0f); break; }
        case kRPCQuaternion: { Quaternionf q; std::memcpy((void*)&q, value, sizeof(q)); packer.Serialize(q, 0.0f); break; }
        case kRPCArray:
        {
            MonoArray* array = (MonoArray*)argument;
            uint32_t length = (uint32_t)scripting_array_length_safe(array);
            // The element count goes first, then the elements as one block: two Vector3 values of
            // 12 bytes each are the count 2 followed by 24 bytes. An empty array is just the
            // count, as it has no first element to point at.
            packer.Serialize(length);
            if (length > 0)
                packer.Serialize(static_cast<char*>(scripting_array_element_ptr(array, 0, (size_t)elementSize)),
                                 (int)(length * (uint32_t)elementSize));
            break;
        }
        default: break;
        }
    }
    return true;
}

// Walks all scripts of the object and packs the arguments once, for the first script that has the
// method. Every other script with the method is checked too, so one with a different declaration
// stops the call here, where the sender sees the message, even if the packing itself succeeded.
bool PackGameObjectParameters(GameObject& go, const char* name, RakNet::BitStream& stream, MonoArray* arguments,
                              const Object* context)
{
    bool packed = false;
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
    {
        Ostra::Component& component = go.GetComponentAtIndex(i);
        if (!component.IsDerivedFrom(kClassID_DavaVurudirov))
            continue;
        ScriptRPCMethodPtr method;
        const int found = FindRPCMethod(component, name, method);
        // The reason has been logged by FindRPCMethod, so the call ends without a second message.
        if (found < 0)
            return false;
        if (found == 0)
            continue;
        // The first script with the method packs; the others only check their own declaration.
        if (!PackScriptParameters(*method, stream, arguments, context, !packed))
            return false;
        packed = true;
    }
    // Still false only if no script had the method; failures inside the loop have returned before.
    if (!packed)
        LogRPCError(context, "RPC call failed because the function '%s' does not exist in the any script attached to'%s'",
                    name, go.GetName());
    return packed;
}

// One parameter's value read from the stream, kept until the call is made.
struct ReadParameter
{
    // Room for the largest value that is kept by copy, the message info: 8 bytes of time, 4 of
    // sender and 12 of view ID make 24. The alignment suits its double.
    alignas(8) unsigned char bytes[32];
    MonoString* text = nullptr;
    MonoArray* array = nullptr;
};

// The text of an arriving string, decoded here before the script string is made from it (arrivals
// are served on the main thread; no thread-local storage, which a loaded player has little of).
char* DecodeBuffer()
{
    // One buffer serves all strings, so each decoded text must be made into a script string before
    // the next is decoded, as UnpackAndInvokeScript does.
    static char text[BitstreamPacker::kMaxStringChars];
    return text;
}

// The script string of decoded text. Short plain-ASCII text (most names and labels) is widened on
// the stack and handed over as it is, without the runtime's UTF-8 decoding and its heap buffer.
MonoString* ArrivingString(const char* text)
{
    const size_t kShort = 256;
    mono_unichar2 units[kShort];
    size_t length = 0;
    // Stops at the terminator, at the limit or at the first byte above 127. Such a byte belongs to
    // a multi-byte UTF-8 character, which cannot be widened by itself, so the whole text goes the
    // general way.
    for (; length < kShort && text[length] != 0; ++length)
    {
        const unsigned char c = (unsigned char)text[length];
        if (c > 127)
            return scripting_string_new(text);
        units[length] = c;
    }
    // The loop ran out without meeting the terminator, so there may be more text. The longest
    // string on the quick way is therefore 255 characters.
    if (length == kShort)
        return scripting_string_new(text);
    // The length is passed explicitly, so the units need no terminator. Should the runtime return
    // null, the general way is tried.
    MonoString* string = mono_string_new_utf16(scripting_domain_get(), units, (int32_t)length);
    return string != nullptr ? string : scripting_string_new(text);
}

// Works in two steps: first all declared parameters are read and checked, then the method is
// called. A packet that doesn't fit the declaration thus causes no call with half-read values.
// False means a mismatch, a missing instance or an exception in the script.
bool UnpackAndInvokeScript(DavaVurudirov& script, const ScriptRPCMethod& described, RakNet::BitStream& stream,
                           const SystemAddress& sender, const NetworkViewID& viewID, RakNetTime timestamp,
                           NetworkManager& manager)
{
    const ScriptingMethodMono& method = described.method;
    const std::vector<RPCParameter>& types = described.parameters;
    ReadParameter values[ScriptingArguments::kMaxArgs];
    RPCParameterKind kinds[ScriptingArguments::kMaxArgs];
    BitstreamPacker packer(stream, true);
    // The two arrays above hold kMaxArgs entries, so a method with more parameters counts as a
    // mismatch before the loop can run past them.
    bool matched = types.size() <= (size_t)ScriptingArguments::kMaxArgs;
    for (size_t i = 0; i < types.size() && matched; ++i)
    {
        MonoClass* element = types[i].element;
        const int elementSize = types[i].elementSize;
        kinds[i] = types[i].kind;
        void* value = values[i].bytes;
        switch (kinds[i])
        {
        // Each value starts from a default and the read results are not tested one by one; a
        // packet that ends early is caught by HasReadOK after the loop, before any value is used.
        case kRPCBool: { bool flag = false; packer.Serialize(flag); values[i].bytes[0] = flag ? 1 : 0; break; }
        case kRPCInt:
        case kRPCPlayer: { uint32_t word = 0; packer.Serialize(word); std::memcpy(value, &word, 4); break; }
        case kRPCFloat: { float number = 0.0f; packer.Serialize(number, 0.0f); std::memcpy(value, &number, 4); break; }
        case kRPCViewID: { NetworkViewID id; packer.Serialize(id); std::memcpy(value, (const void*)&id, sizeof(id)); break; }
        case kRPCVector3: { Vector3f v(0, 0, 0); packer.Serialize(v, 0.0f); std::memcpy(value, (const void*)&v, sizeof(v)); break; }
        case kRPCQuaternion:
        {
            Quaternionf q(0, 0, 0, 1);
            packer.Serialize(q, 0.0f);
            std::memcpy(value, (const void*)&q, sizeof(q));
            break;
        }
        case kRPCString:
        {
            char* text = DecodeBuffer();
            // A failed decode ends the loop through matched. On success the buffer is turned into
            // a script string at once, since the next string parameter overwrites it.
            if (!StringCompressor::Instance()->DecodeString(text, BitstreamPacker::kMaxStringChars, &stream, 0))
                matched = false;
            else
                values[i].text = ArrivingString(text);
            break;
        }
        case kRPCArray:
        {
            uint32_t length = 0;
            packer.Serialize(length);
            // The count is the sender's word: the bytes must be in the packet before anything is made.
            if (!packer.HasReadOK() || (uint64_t)length * (uint64_t)elementSize * 8u > stream.GetNumberOfUnreadBits())
            {
                // Three Vector3 values need 3 * 12 * 8 = 288 unread bits. The product is formed in
                // 64 bits because it would wrap in 32: 0x40000000 ints come to 2^35 bits, which
                // would be cut to 0 and pass the test.
                matched = false;
                break;
            }
            // An array sent with no elements arrives as an empty array, not as null; only the
            // block copy is left out.
            values[i].array = scripting_array_new(element, (size_t)elementSize, length);
            if (length > 0)
                packer.Serialize(static_cast<char*>(scripting_array_element_ptr(values[i].array, 0, (size_t)elementSize)),
                                 (int)(length * (uint32_t)elementSize));
            break;
        }
        case kRPCMessageInfo:
        {
            // Nothing is read from the stream here: the sender does not pack this parameter, so
            // its value comes from how the packet arrived. A time stamp of 2500 milliseconds
            // becomes 2.5 seconds.
            ScriptMessageInfo info = {(double)timestamp / 1000.0, manager.AddressToPlayerID(sender), viewID};
            // For a call made locally, Internal_RPC passes our own address as the sender. The
            // number is then our own player ID instead of the result of the address lookup.
            if (sender == manager.GetOwnAddress())
                info.sender = manager.GetPlayerID();
            std::memcpy(value, &info, sizeof(info));
            break;
        }
        default: matched = false; break;
        }
    }
    // This one test covers too many parameters, an unsupported kind, a bad string or array and a
    // packet that was too short.
    if (!matched || !packer.HasReadOK())
    {
        LogRPCError(&script,
                    "Failed to invoke arriving RPC method because the parameters didn't match the function "
                    "declaration. '%s' of '%s'.",
                    scripting_method_get_name(method), script.GetScriptClassName().c_str());
        return false;
    }
    MonoObject* instance = script.GetInstance();
    if (instance == nullptr)
        return false;
    ScriptingInvocation invocation(instance, method);
    // The arguments are added in declaration order. The default branch serves players, view IDs,
    // vectors, quaternions and the message info; it passes a pointer into values, which stays in
    // scope until after the call.
    for (size_t i = 0; i < types.size(); ++i)
        switch (kinds[i])
        {
        case kRPCBool: invocation.arguments.AddBoolean(values[i].bytes[0] != 0); break;
        case kRPCInt: { int v; std::memcpy(&v, values[i].bytes, 4); invocation.arguments.AddInt(v); break; }
        case kRPCFloat: { float v; std::memcpy(&v, values[i].bytes, 4); invocation.arguments.AddFloat(v); break; }
        case kRPCString: invocation.arguments.AddString(values[i].text); break;
        case kRPCArray: invocation.arguments.AddArray(values[i].array); break;
        default: invocation.arguments.AddStruct(values[i].bytes); break;
        }
    invocation.objectInstanceIDContextForException = script.GetInstanceID();
    MonoException* exception = nullptr;
    MonoObject* returned = invocation.Invoke(&exception);
    // An exception counts as failure, so UnpackAndInvokeGameObject does not call the object's
    // remaining scripts.
    if (exception != nullptr)
        return false;
    // A method that returned an object may have been written as a coroutine, so the result is
    // handed to the script to be carried on.
    if (returned != nullptr)
        script.HandleCoroutineReturnValue(method, returned);
    return true;
}

bool UnpackAndInvokeGameObject(GameObject& go, const char* name, RakNet::BitStream& stream,
                               const SystemAddress& sender, const NetworkViewID& viewID, RakNetTime timestamp,
                               NetworkManager& manager, const Object* context)
{
    // Every script with the method reads the same arguments, so the position of the first one is
    // remembered. For a received packet this is just behind the header, and not at the start of
    // the stream.
    const BitSize_t start = stream.GetReadOffset();
    bool found = false;
    // Scripts may add or remove components while they run: the walk looks the list up each time.
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
    {
        Ostra::Component& component = go.GetComponentAtIndex(i);
        if (!component.IsDerivedFrom(kClassID_DavaVurudirov))
            continue;
        // Holding the entry here keeps it alive through the call, during which the script may
        // cause further lookups or a clearing of the map.
        ScriptRPCMethodPtr method;
        const int result = FindRPCMethod(component, name, method);
        if (result < 0)
            return false;
        if (result == 0)
            continue;
        found = true;
        // An earlier script's reading has moved the position to the end of the arguments; without
        // this the second script would find nothing left.
        stream.SetReadOffset(start);
        if (!UnpackAndInvokeScript(static_cast<DavaVurudirov&>(component), *method, stream, sender, viewID, timestamp,
                                   manager))
            return false;
    }
    if (!found)
        LogRPCError(context, "RPC call failed because the function '%s' does not exist in any script attached to'%s'",
                    name, go.GetName());
    return found;
}

// Writes the view ID and then the low three bits of the mode. ReceiveScriptRPC reads them in this
// order, so the two must change together. A mode of 3 in the low two bits is followed by a relay
// flag, written by the caller.
void WriteRPCHeader(RakNet::BitStream& stream, const NetworkViewID& id, int mode)
{
    id.Write(stream);
    const unsigned char bits = (unsigned char)(mode & 7);
    stream.WriteBits(&bits, 3, true);
}

// Sends reuse one stream's storage (scripts send from the main thread); a send made while another is
// being packed or invoked (from a script a local call reaches) takes a stream of its own.
class RPCSendStream
{
public:
    // Takes the shared stream if nobody holds it. Resetting it in a nested send would wipe the
    // outer packet, which Internal_RPC still has to send after its local call returns.
    RPCSendStream() : m_Shared(!s_SharedInUse)
    {
        if (m_Shared)
        {
            s_SharedInUse = true;
            Shared().Reset();
        }
    }
    ~RPCSendStream()
    {
        // Only the holder of the shared stream gives it back; a nested send must leave the flag
        // set for the outer one.
        if (m_Shared)
            s_SharedInUse = false;
    }
    // A copy would give the shared stream back a second time while another send might be using it.
    RPCSendStream(const RPCSendStream&) = delete;
    RPCSendStream& operator=(const RPCSendStream&) = delete;
    RakNet::BitStream& Get() { return m_Shared ? Shared() : m_Own; }

private:
    static RakNet::BitStream& Shared()
    {
        static RakNet::BitStream stream;
        return stream;
    }
    static bool s_SharedInUse;
    bool m_Shared;
    // Used only by nested sends; otherwise it stays empty.
    RakNet::BitStream m_Own;
};
bool RPCSendStream::s_SharedInUse = false;

// Checks shared by both sends; false (logged) when the call cannot go.
bool MaySendRPC(NetworkManager* manager, NetworkView& view, const char* name)
{
    // The missing connection is tested first because the group can only be asked of an existing
    // manager.
    if (manager == nullptr || manager->GetPeerType() == kDisconnected)
    {
        NetworkError(&view, "Can't send RPC function since no connection was started.");
        return false;
    }
    if (!manager->MaySend((int)view.GetGroup()))
    {
        NetworkInfo(&view, "RPC %s is ignored since the group of its network view is disabled.", name);
        return false;
    }
    return true;
}

// Packs the call, runs it locally if the mode asks for that and then sends it. The arguments are
// packed before anything runs, so a declaration that doesn't fit stops both the local and the
// remote calls.
void NetworkView_CUSTOM_Internal_RPC(MonoObject* self, MonoString* nameText, int mode, MonoArray* arguments)
{
    NetworkView& view = ViewOf(self);
    const std::string name = nameText != nullptr ? BindingsInternal::ToUTF8(nameText) : std::string();
    // A view that has no manager of its own uses the global one, which may be null too; MaySendRPC
    // handles that.
    NetworkManager* manager = view.GetManager() != nullptr ? view.GetManager() : GetNetworkManagerPtr();
    GameObject* go = view.GetGameObjectPtr();
    if (go == nullptr || !MaySendRPC(manager, view, name.c_str()))
        return;
    RPCSendStream sendStream;
    RakNet::BitStream& stream = sendStream.Get();
    WriteRPCHeader(stream, view.GetViewID(), mode);
    // The end of the header in bits. The local call starts reading here, as it already knows the
    // view and the mode.
    const BitSize_t parameters = stream.GetNumberOfBitsUsed();
    if (!PackGameObjectParameters(*go, name.c_str(), stream, arguments, &view))
        return;
    // Taken before the local call, because a script may destroy the view or change its ID or
    // group. After that call the code uses these copies and no longer touches the view.
    const NetworkViewID id = view.GetViewID();
    const unsigned group = view.GetGroup();
    if ((mode & 3) == 2)
    {
        // A second reader over the same bytes without copying them, so that reading the arguments
        // doesn't move the offsets of the stream still to be sent.
        RakNet::BitStream local(stream.GetData(), stream.GetNumberOfBytesUsed(), false);
        // The constructor knows only whole bytes. With 101 bits used it would assume 13 bytes, or
        // 104 bits; this sets the true end.
        local.SetWriteOffset(stream.GetNumberOfBitsUsed());
        local.SetReadOffset(parameters);
        // The result is ignored: a failure in a local script is logged but does not keep the call
        // from the other players.
        UnpackAndInvokeGameObject(*go, name.c_str(), local, manager->GetOwnAddress(), id, manager->GetTimestamp(),
                                  *manager, &view);
    }
    // The local call may have ended the connection.
    if (manager->GetPeerType() != kDisconnected)
        manager->PerformRPC(name.c_str(), mode, stream, id, group);
}

// Sends to one player. A flag bit follows the header: 0 means the receiver is the target, 1 means
// a target number follows and the receiver should forward the call. The arguments come after that,
// in the order ReceiveScriptRPC expects.
void NetworkView_CUSTOM_Internal_RPC_Target(MonoObject* self, MonoString* nameText, int target, MonoArray* arguments)
{
    NetworkView& view = ViewOf(self);
    const std::string name = nameText != nullptr ? BindingsInternal::ToUTF8(nameText) : std::string();
    NetworkManager* manager = view.GetManager() != nullptr ? view.GetManager() : GetNetworkManagerPtr();
    GameObject* go = view.GetGameObjectPtr();
    if (go == nullptr || !MaySendRPC(manager, view, name.c_str()))
        return;
    RPCSendStream sendStream;
    RakNet::BitStream& stream = sendStream.Get();
    WriteRPCHeader(stream, view.GetViewID(), 3);
    const NetworkPlayerEntry* player = manager->GetPlayerEntry(target);
    // A copy, so the target no longer depends on the manager's list while the arguments are
    // packed.
    NetworkPlayerEntry entry;
    if (player != nullptr)
    {
        stream.Write0();
        entry = *player;
    }
    else if (manager->IsServer())
    {
        // A server has no one to ask for a relay, so an unknown target is final here.
        NetworkError(&view, "Can't send RPC function because the target is not connected to the server.");
        return;
    }
    else
    {
        // A peer that is not the server may not know the target, so it sends the call to the first
        // address it has. The receiver forwards it only if it is the server.
        stream.Write1();
        stream.Write((int32_t)target);
        if (manager->GetPlayerAddresses().empty())
            return;
        entry = manager->GetPlayerAddresses()[0];
    }
    if (PackGameObjectParameters(*go, name.c_str(), stream, arguments, &view))
        manager->PerformRPCSpecificTarget(name.c_str(), entry, stream, view.GetGroup());
}

MonoObject* Network_CUSTOM_INTERNAL_CALL_Instantiate(MonoObject* prefab, Vector3f* position, Quaternionf* rotation,
                                                     int group)
{
    Object* object = ReadOnlyScriptingObjectOfType<Object>(prefab).GetPtr();
    // Cloning needs a real object, and the dereference below relies on this raise not returning. A
    // missing manager, in contrast, quietly gives the script null.
    if (object == nullptr)
        Scripting::RaiseNullExceptionObject(prefab);
    NetworkManager* manager = GetNetworkManagerPtr();
    Object* clone = manager != nullptr ? manager->Instantiate(*object, *position, *rotation, (unsigned)group) : nullptr;
    return Scripting::ScriptingWrapperFor(clone);
}

// Like the handlers that follow, this does nothing when there is no manager.
void Network_CUSTOM_INTERNAL_CALL_Destroy(NetworkViewID* id)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->DestroyDelayed(*id);
}

void Network_CUSTOM_DestroyPlayerObjects(int player)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->DestroyPlayerObjects(player);
}

void Network_CUSTOM_SetReceivingEnabled(int player, int group, MonoBoolean enabled)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetReceivingGroupEnabled(player, group, enabled != 0);
}

// Uses the overload without a player, which sets the group for sending in general; the next
// handler names one player.
void Network_CUSTOM_Internal_SetSendingGlobal(int group, MonoBoolean enabled)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetSendingGroupEnabled(group, enabled != 0);
}

void Network_CUSTOM_Internal_SetSendingSpecific(int player, int group, MonoBoolean enabled)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetSendingGroupEnabled(player, group, enabled != 0);
}

void Network_CUSTOM_SetLevelPrefix(int prefix)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetLevelPrefix(prefix);
}

void Network_CUSTOM_INTERNAL_CALL_Internal_RemoveRPCs(int player, NetworkViewID* id, uint32_t mask)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RemoveRPCs(player, *id, mask);
}

// Paired by index with the function table below: a name and its handler must stand at the same
// position in both. The closing null ends the search in FindNetworkScriptHandler.
const char* const s_ViewBindingNames[] = {
    "OstraEngine.BitStream::get_isReading",
    "OstraEngine.BitStream::get_isWriting",
    "OstraEngine.BitStream::Serializeb",
    "OstraEngine.BitStream::Serializec",
    "OstraEngine.BitStream::Serializes",
    "OstraEngine.BitStream::Serializei",
    "OstraEngine.BitStream::Serializef",
    "OstraEngine.BitStream::INTERNAL_CALL_Serializeq",
    "OstraEngine.BitStream::INTERNAL_CALL_Serializev",
    "OstraEngine.BitStream::INTERNAL_CALL_Serializen",
    "OstraEngine.BitStream::Serialize",
    "OstraEngine.NetworkView::get_observed",
    "OstraEngine.NetworkView::set_observed",
    "OstraEngine.NetworkView::get_stateSynchronization",
    "OstraEngine.NetworkView::set_stateSynchronization",
    "OstraEngine.NetworkView::get_group",
    "OstraEngine.NetworkView::set_group",
    "OstraEngine.NetworkView::Internal_GetViewID",
    "OstraEngine.NetworkView::INTERNAL_CALL_Internal_SetViewID",
    "OstraEngine.NetworkView::SetScope",
    "OstraEngine.NetworkView::INTERNAL_CALL_Find",
    "OstraEngine.NetworkViewID::INTERNAL_get_unassigned",
    "OstraEngine.NetworkViewID::INTERNAL_CALL_Internal_IsMine",
    "OstraEngine.NetworkViewID::INTERNAL_CALL_Internal_GetOwner",
    "OstraEngine.NetworkViewID::INTERNAL_CALL_Internal_GetString",
    "OstraEngine.NetworkViewID::INTERNAL_CALL_Internal_Compare",
    "OstraEngine.Network::Internal_AllocateViewID",
    "OstraEngine.NetworkView::Internal_RPC",
    "OstraEngine.NetworkView::Internal_RPC_Target",
    "OstraEngine.Network::INTERNAL_CALL_Internal_RemoveRPCs",
    "OstraEngine.Network::INTERNAL_CALL_Instantiate",
    "OstraEngine.Network::INTERNAL_CALL_Destroy",
    "OstraEngine.Network::DestroyPlayerObjects",
    "OstraEngine.Network::SetReceivingEnabled",
    "OstraEngine.Network::Internal_SetSendingGlobal",
    "OstraEngine.Network::Internal_SetSendingSpecific",
    "OstraEngine.Network::SetLevelPrefix",
    nullptr,
};
// Plain untyped pointers: the compiler can't check a handler's signature against its script
// declaration, nor notice two entries that have changed places.
const void* const s_ViewBindingFunctions[] = {
    (const void*)&BitStream_Get_Custom_PropIsReading,
    (const void*)&BitStream_Get_Custom_PropIsWriting,
    (const void*)&BitStream_CUSTOM_Serializeb,
    (const void*)&BitStream_CUSTOM_Serializec,
    (const void*)&BitStream_CUSTOM_Serializes,
    (const void*)&BitStream_CUSTOM_Serializei,
    (const void*)&BitStream_CUSTOM_Serializef,
    (const void*)&BitStream_CUSTOM_INTERNAL_CALL_Serializeq,
    (const void*)&BitStream_CUSTOM_INTERNAL_CALL_Serializev,
    (const void*)&BitStream_CUSTOM_INTERNAL_CALL_Serializen,
    (const void*)&BitStream_CUSTOM_Serialize,
    (const void*)&NetworkView_Get_Custom_PropObserved,
    (const void*)&NetworkView_Set_Custom_PropObserved,
    (const void*)&NetworkView_Get_Custom_PropStateSynchronization,
    (const void*)&NetworkView_Set_Custom_PropStateSynchronization,
    (const void*)&NetworkView_Get_Custom_PropGroup,
    (const void*)&NetworkView_Set_Custom_PropGroup,
    (const void*)&NetworkView_CUSTOM_Internal_GetViewID,
    (const void*)&NetworkView_CUSTOM_INTERNAL_CALL_Internal_SetViewID,
    (const void*)&NetworkView_CUSTOM_SetScope,
    (const void*)&NetworkView_CUSTOM_INTERNAL_CALL_Find,
    (const void*)&NetworkViewID_CUSTOM_INTERNAL_get_unassigned,
    (const void*)&NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_IsMine,
    (const void*)&NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetOwner,
    (const void*)&NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetString,
    (const void*)&NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_Compare,
    (const void*)&Network_CUSTOM_Internal_AllocateViewID,
    (const void*)&NetworkView_CUSTOM_Internal_RPC,
    (const void*)&NetworkView_CUSTOM_Internal_RPC_Target,
    (const void*)&Network_CUSTOM_INTERNAL_CALL_Internal_RemoveRPCs,
    (const void*)&Network_CUSTOM_INTERNAL_CALL_Instantiate,
    (const void*)&Network_CUSTOM_INTERNAL_CALL_Destroy,
    (const void*)&Network_CUSTOM_DestroyPlayerObjects,
    (const void*)&Network_CUSTOM_SetReceivingEnabled,
    (const void*)&Network_CUSTOM_Internal_SetSendingGlobal,
    (const void*)&Network_CUSTOM_Internal_SetSendingSpecific,
    (const void*)&Network_CUSTOM_SetLevelPrefix,
    nullptr,
};
// Catches an entry added to just one of the tables, but not a difference in order.
static_assert(sizeof(s_ViewBindingNames) == sizeof(s_ViewBindingFunctions), "one handler per name");
} // namespace

// Lets a script read or write its state through a temporary BitStream object that wraps the
// packer. False means there was nothing to call or the packer reports no change. The script passed
// in must be a DavaVurudirov, as the cast is not checked.
bool SerializeMono(Behaviour& script, BitstreamPacker& packer, const NetworkMessageInfo& info)
{
    DavaVurudirov& behaviour = static_cast<DavaVurudirov&>(script);
    GameObject* go = behaviour.GetGameObjectPtr();
    MonoObject* instance = behaviour.GetInstance();
    if (go == nullptr || !go->IsActive() || instance == nullptr)
        return false;
    const ScriptingMethodMono method = behaviour.FindMethod("OnSerializeNetworkView");
    MonoManager* mono = GetMonoManagerPtr();
    MonoClass* streamClass = mono != nullptr ? mono->GetBuiltinMonoClass("BitStream", true) : nullptr;
    if (method.IsNull() || streamClass == nullptr)
        return false;
    MonoObject* stream = scripting_object_new(streamClass);
    if (stream == nullptr)
        return false;
    Scripting::SetIntPtrFieldOnScriptingWrapper(stream, &packer);
    // The time is taken over as it is, without the division by 1000 that the RPC path makes.
    ScriptMessageInfo scriptInfo = {info.timestamp, info.sender, info.viewID};
    ScriptingInvocation invocation(instance, method);
    invocation.arguments.AddObject(stream);
    invocation.arguments.AddStruct(&scriptInfo);
    invocation.objectInstanceIDContextForException = behaviour.GetInstanceID();
    MonoException* exception = nullptr;
    // The exception is not examined, because the stream must be cut off from the packer in either
    // case. The result then reflects whatever the script had serialized up to that point.
    invocation.Invoke(&exception);
    // The script may keep the stream: it must not reach the packer, which lives on our stack.
    Scripting::SetIntPtrFieldOnScriptingWrapper(stream, nullptr);
    return packer.HasChanged();
}

// Counts class and name pairs, including names that were looked up and not found.
size_t GetScriptRPCMethodCacheCount()
{
    size_t count = 0;
    if (gScriptRPCMethods != nullptr)
        for (const auto& known : *gScriptRPCMethods)
            count += known.second.size();
    return count;
}

// A linear search for the exact name, case included; null means the name belongs to some other set
// of handlers.
const void* FindNetworkScriptHandler(const char* scriptName)
{
    for (size_t i = 0; s_ViewBindingNames[i] != nullptr; ++i)
        if (std::strcmp(s_ViewBindingNames[i], scriptName) == 0)
            return s_ViewBindingFunctions[i];
    return nullptr;
}

// Handles an arriving script call: reads the header, forwards the packet if it is meant for
// someone else, and otherwise passes it to the manager for relaying and runs it on the view's
// object. The arguments are left unread until the local call or the forwarding.
void ReceiveScriptRPC(RPCParameters* parameters)
{
    NetworkManager* manager = NetworkManager::FindByPeer(parameters->recipient);
    const char* name = parameters->functionName != nullptr ? parameters->functionName : "";
    if (manager == nullptr)
        return;
    const uint32_t bits = parameters->numberOfBitsOfData;
    // Two readers over the same input, neither copying it. This one stays unread, so that
    // PeformRPCRelayAll gets the packet with its header; the other is used up by the reading
    // below. A packet of 13 bits spans 2 bytes, and setting the write offset restores the 13.
    RakNet::BitStream whole(parameters->input, (bits + 7) / 8, false);
    whole.SetWriteOffset(bits);
    RakNet::BitStream in(parameters->input, (bits + 7) / 8, false);
    in.SetWriteOffset(bits);
    NetworkViewID id;
    unsigned char mode = 0;
    if (parameters->input == nullptr || !id.Read(in) || !in.ReadBits(&mode, 3, true))
    {
        NetworkError(manager, "Received RPC '%s' without its view and mode from %s", name,
                     parameters->sender.ToString().c_str());
        return;
    }
    // Asking first avoids building the address text for each call when this log level is off.
    if (IsNetworkLogged(manager, kNetworkLogDetail))
        NetworkLog(manager, "Received RPC '%s'- mode %d - sender %s", name, mode & 3,
                   parameters->sender.ToString().c_str());
    if ((mode & 3) == 3)
    {
        bool relay = false;
        // A packet that ends before the flag is dropped without a message.
        if (!in.Read(relay))
            return;
        if (relay)
        {
            int32_t target = -1;
            // Only the server forwards a call to another player.
            if (!in.Read(target) || !manager->IsServer())
            {
                NetworkError(manager, "Dropped RPC '%s' to relay from %s", name, parameters->sender.ToString().c_str());
                return;
            }
            NetworkLog(manager, "Relay RPC to specifc target - player ID %d", (int)target);
            RakNet::BitStream relayed;
            // The packet is built anew with the flag at 0, so the target sees a call meant for
            // itself and not another request to relay.
            WriteRPCHeader(relayed, id, mode);
            relayed.Write0();
            const BitSize_t rest = in.GetNumberOfUnreadBits();
            // Rounded up to whole bytes plus one spare, so the buffer exists even with no bits
            // left: 13 bits give 3 bytes. The arguments are copied as bits, since they seldom
            // begin on a byte boundary, and the server needn't know their types.
            std::vector<unsigned char> copy((rest + 7) / 8 + 1);
            if (rest > 0 && in.ReadBits(copy.data(), rest, false))
                relayed.WriteBits(copy.data(), rest, false);
            manager->PerformRPCRelaySpecific(name, relayed, target);
            // The relaying server neither looks up the view nor runs the method itself.
            return;
        }
    }
    NetworkView* view = manager->ViewIDToNetworkView(id);
    if (view == nullptr)
    {
        NetworkWarning(manager, "Could't invoke RPC function '%s' because the networkView '%s' doesn't exist", name,
                       id.ToString().c_str());
        return;
    }
    if (!manager->MayReceiveFromPlayer(parameters->sender, (int)view->GetGroup()))
    {
        NetworkInfo(manager, "RPC %s is ignored since the group of the network view is disabled.", name);
        return;
    }
    // The ID is kept because the pointer may be stale after the relay; looking it up again gives
    // null if the view is gone, and the call is then dropped.
    const int viewInstance = view->GetInstanceID();
    manager->PeformRPCRelayAll(name, mode, id, view->GetGroup(), parameters->remoteTimestamp, parameters->sender, whole);
    // A relay's send may not end the view, but a script the call reaches may: it is looked up again.
    view = static_cast<NetworkView*>(Object::IDToPointer(viewInstance));
    if (view != nullptr && view->GetGameObjectPtr() != nullptr)
        UnpackAndInvokeGameObject(*view->GetGameObjectPtr(), name, in, parameters->sender, id,
                                  parameters->remoteTimestamp, *manager, view);
}

void RegisterNetworkViewRPCs()
{
    RegisterMonoRPC(&NetworkManager::RegisterScriptRPC);
}

// Calls OnNetworkInstantiate on the scripts of a new clone, first on the object itself and then on
// its children, depth first. FindScriptMethod is used directly, so the method needs no RPC
// attribute.
void InvokeNetworkInstantiate(Transform& root, const SystemAddress& sender, RakNetTime timestamp,
                              NetworkManager& manager)
{
    // Kept to find out after each script call whether the clone still exists, without touching a
    // reference that may be dead.
    const int rootID = root.GetInstanceID();
    GameObject* go = root.GetGameObjectPtr();
    for (size_t i = 0; go != nullptr && i < go->GetComponentCount(); ++i)
    {
        Ostra::Component& component = go->GetComponentAtIndex(i);
        if (!component.IsDerivedFrom(kClassID_DavaVurudirov))
            continue;
        DavaVurudirov& script = static_cast<DavaVurudirov&>(component);
        if (script.GetClass() == nullptr)
        {
            // A script whose class is missing is reported and skipped; the other scripts still get
            // their call.
            LogRPCError(go, "Network instantiated object, %s, has a missing script component attached", go->GetName());
            continue;
        }
        const ScriptRPCMethodPtr method = FindScriptMethod(script, "OnNetworkInstantiate");
        if (method == nullptr || method->method.IsNull())
            continue;
        // There are no arguments to deliver, so the method may declare nothing but a
        // NetworkMessageInfo. A declared int would find no bits to read and the call would be
        // logged as a mismatch.
        RakNet::BitStream empty;
        // The result is ignored, so a script that fails here does not keep the others from being
        // told, unlike in an RPC.
        UnpackAndInvokeScript(script, *method, empty, sender, NetworkViewID(), timestamp, manager);
        // The script may have destroyed the clone.
        if (Object::IDToPointer(rootID) == nullptr)
            return;
        go = root.GetGameObjectPtr();
    }
    // The root is tested before each child, because a child's script may destroy the whole clone;
    // the child count is also read afresh each time.
    for (size_t i = 0; Object::IDToPointer(rootID) != nullptr && i < root.GetChildrenCount(); ++i)
        InvokeNetworkInstantiate(root.GetChild(i), sender, timestamp, manager);
}
