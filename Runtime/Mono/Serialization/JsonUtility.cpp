/*
 * Turns script objects into JSON text and back for three script calls, which check for null, empty
 * text and unsupported classes before any parsing. Both reading calls meet in one shared path that
 * copies the managed string into a writable buffer, parses it, and fills either a new instance or
 * the given object. Errors travel up that path as text and become a managed exception only in a
 * frame that owns no heap memory. The module callbacks register the bindings and add the JSON
 * reader's and writer's queues to the script class cache.
 */
#include "Runtime/Mono/Serialization/JsonUtility.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Startup/Modules/JSONSerializeModule.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/Serialize/JSON/JSONRead.h"
#include "Runtime/Serialize/JSON/JSONWrite.h"

namespace
{
// Object references travel as instance IDs: never as file-local identifiers.
const TransferInstructionFlags kJsonUtilityTransferFlags = (TransferInstructionFlags)0x4000;

// False for a null class, and also while the core object class is not set. The last argument keeps
// interfaces out of the subclass test.
bool JsonIsEngineObjectClass(MonoClass* klass)
{
    MonoClass* object = GetCoreScriptingClasses().object;
    return klass != nullptr && object != nullptr && (klass == object || mono_class_is_subclass_of(klass, object, false));
}

// Engine objects other than script behaviours and scriptable objects have no script fields.
bool JsonIsEngineTypeOtherThanScript(MonoClass* klass)
{
    // Plain script classes fail the first test and so are not treated as engine types; the class
    // ID is asked for only after it passes.
    return JsonIsEngineObjectClass(klass) && GetClassIDFromScriptingClass(klass) != kClassID_DavaVurudirov;
}

// Arrays, strings and open generic types have no instance a plain allocation could make: one made
// anyway would be a malformed object handed to the script.
bool JsonCanMakeInstanceOf(MonoClass* klass)
{
    return mono_class_get_rank(klass) == 0 && klass != mono_get_string_class() && !scripting_class_is_generic(klass);
}

// Parses the text in place; on failure the reader is destroyed and the error set.
JSONRead* JsonParseForScript(char* json, std::string& error)
{
    // A returned reader belongs to the caller, which deletes it. Well-formed text whose root is
    // not an object, such as [1,2], passes the first test and is refused by the second.
    JSONRead* reader = new JSONRead(json, kJsonUtilityTransferFlags, true);
    if (reader->GetParseError() != 0)
        error = std::string("JSON parse error: ") + JSONParseErrorMessage(reader->GetParseError());
    else if (reader->GetRoot() == nullptr || !reader->GetRoot()->IsObject())
        error = "JSON must represent an object type.";
    else
        return reader;
    delete reader;
    return nullptr;
}

void JsonReadScriptObject(JSONRead& reader, MonoObject* object, MonoClass* klass)
{
    // Former field names are looked up under the script class's name.
    reader.SetCurrentTypeName(mono_class_get_name(klass));
    TransferScriptingObject(reader, object, klass);
}

// The common tail of both reading calls, up to the exception: a script exception unwinds past
// this frame without running destructors, so nothing owning memory may be alive when it is raised.
MonoObject* JsonFromJsonSharedNoRaise(MonoString* json, MonoObject* object, MonoClass* klass, char* message,
                                      size_t messageSize)
{
    std::vector<char> copy;
    {
        // The inner block frees the UTF-8 string before parsing starts, leaving only the writable
        // copy alive.
        const std::string utf8 = ICallString(json).AsUTF8();
        copy.assign(utf8.begin(), utf8.end());
    }
    // The assignment copied the characters without a terminator, so one is added for the parser.
    copy.push_back('\0');
    std::string error;
    MonoObject* result = object;
    // A non-null object selects overwriting, and klass is then ignored; its class is taken from
    // the object itself.
    if (object != nullptr)
        JSONUtility::DeserializeObjectOverwriting(copy.data(), object, error);
    else
        result = JSONUtility::DeserializeObject(copy.data(), klass, error);
    // The error text alone marks a failure. If the instance could not be created, result is null
    // with no error, and the script gets null without an exception.
    if (!error.empty())
    {
        // Longer text is cut to fit: with the caller's 256 bytes, 255 characters and the
        // terminator.
        snprintf(message, messageSize, "%s", error.c_str());
        return nullptr;
    }
    return result;
}

MonoObject* JsonFromJsonShared(MonoString* json, MonoObject* object, MonoClass* klass)
{
    // A plain stack array needs no destructor, so the exception can be raised from this frame. An
    // empty message means success, which works because each parsing error starts with fixed words.
    char message[256];
    message[0] = '\0';
    MonoObject* result = JsonFromJsonSharedNoRaise(json, object, klass, message, sizeof(message));
    if (message[0] != '\0')
        Scripting::RaiseArgumentException("%s", message);
    return result;
}

MonoString* JsonUtility_CUSTOM_ToJson(MonoObject* object, MonoBoolean prettyPrint)
{
    // Null gives an empty string, not the JSON word null.
    if (object == nullptr)
        return MonoStringNew("");
    if (JsonIsEngineTypeOtherThanScript(mono_object_get_class(object)))
        Scripting::RaiseArgumentException("JsonUtility.ToJson does not support engine types.");
    MonoString* result;
    {
        // The block destroys the native text once the managed string has been made from it. The
        // length passed is in bytes of text, not characters.
        std::string text;
        JSONUtility::SerializeObject(object, text, prettyPrint != 0);
        result = MonoStringNewLength(text.data(), (int)text.size());
    }
    return result;
}

MonoObject* JsonUtility_CUSTOM_FromJson(MonoString* json, MonoObject* type)
{
    // Tested before the type, so empty text returns null even when the type is null too.
    if (json == nullptr || mono_string_length(json) == 0)
        return nullptr;
    if (type == nullptr)
        Scripting::RaiseArgumentNullException("type");
    MonoClass* klass = scripting_class_from_systemtypeinstance(type);
    if (klass == nullptr)
        Scripting::RaiseArgumentNullException("type");
    // Engine object classes are all refused here, script components included, whereas
    // FromJsonOverwrite accepts an existing script component.
    if (scripting_class_is_abstract(klass) || scripting_class_is_interface(klass) || JsonIsEngineObjectClass(klass) ||
        !JsonCanMakeInstanceOf(klass))
    {
        char name[256];
        snprintf(name, sizeof(name), "%s", mono_class_get_name(klass));
        Scripting::RaiseArgumentException("Cannot deserialize JSON to new instances of type '%s.'", name);
    }
    return JsonFromJsonShared(json, nullptr, klass);
}

void JsonUtility_CUSTOM_FromJsonOverwrite(MonoString* json, MonoObject* objectToOverwrite)
{
    // Empty text leaves the object as it was and raises nothing, even for a null object.
    if (json == nullptr || mono_string_length(json) == 0)
        return;
    if (objectToOverwrite == nullptr)
        Scripting::RaiseArgumentNullException("objectToOverwrite");
    if (JsonIsEngineTypeOtherThanScript(mono_object_get_class(objectToOverwrite)))
        Scripting::RaiseArgumentException("Engine types cannot be overwritten from JSON outside of the Editor.");
    // The object's runtime class is passed on, so a derived instance is read as its own class.
    JsonFromJsonShared(json, objectToOverwrite, mono_object_get_class(objectToOverwrite));
}

// Names and functions are paired by index, and both arrays end with null; an entry added or moved
// in one needs the same change in the other.
const char* const s_JsonUtilityBindingNames[] = {
    "OstraEngine.JsonUtility::ToJson",
    "OstraEngine.JsonUtility::FromJson",
    "OstraEngine.JsonUtility::FromJsonOverwrite",
    nullptr,
};
const void* const s_JsonUtilityBindingFunctions[] = {
    (const void*)&JsonUtility_CUSTOM_ToJson,
    (const void*)&JsonUtility_CUSTOM_FromJson,
    (const void*)&JsonUtility_CUSTOM_FromJsonOverwrite,
    nullptr,
};

// The JSON kinds' queues join a script class's cached queues when its record is built.
void JsonReadCacheBuilder(MonoClass* klass, CachedSerializationData& data, bool& depthMessageFlag)
{
    AppendSerializationCacheEntry(data, klass, GetScriptFieldFunctions<JSONRead>(), depthMessageFlag);
}

void JsonWriteCacheBuilder(MonoClass* klass, CachedSerializationData& data, bool& depthMessageFlag)
{
    AppendSerializationCacheEntry(data, klass, GetScriptFieldFunctions<JSONWrite>(), depthMessageFlag);
}

void InitializeJsonUtility()
{
    RegisterSerializationCacheBuilder(&JsonReadCacheBuilder);
    RegisterSerializationCacheBuilder(&JsonWriteCacheBuilder);
}

void CleanupJsonUtility()
{
    // Removes the same two function addresses that InitializeJsonUtility registered, so the two
    // lists must stay matched.
    UnregisterSerializationCacheBuilder(&JsonReadCacheBuilder);
    UnregisterSerializationCacheBuilder(&JsonWriteCacheBuilder);
}

const JSONSerializeModuleCallbacks kJSONSerializeModuleCallbacks = {&ExportJsonUtilityBindings, &InitializeJsonUtility,
                                                                    &CleanupJsonUtility};
} // namespace

void JSONUtility::SerializeObject(MonoObject* object, std::string& text, bool prettyPrint)
{
    // Leaves text as the caller passed it, without clearing it.
    if (object == nullptr)
        return;
    JSONWrite writer(kJsonUtilityTransferFlags);
    TransferScriptingObject(writer, object, mono_object_get_class(object));
    writer.OutputToString(text, prettyPrint);
}

MonoObject* JSONUtility::DeserializeObject(char* json, MonoClass* klass, std::string& error)
{
    // Parsing comes before creation, so text that fails to parse never runs a script constructor.
    JSONRead* reader = JsonParseForScript(json, error);
    if (reader == nullptr)
        return nullptr;
    // A constructor that throws is logged; the instance is still filled and returned.
    MonoObject* instance = Scripting::RuntimeCreateAndInitObjectLogException(klass);
    if (instance != nullptr)
        JsonReadScriptObject(*reader, instance, klass);
    // Runs whether or not an instance was made, since the reader is owned here.
    delete reader;
    return instance;
}

bool JSONUtility::DeserializeObjectOverwriting(char* json, MonoObject* object, std::string& error)
{
    JSONRead* reader = JsonParseForScript(json, error);
    if (reader == nullptr)
        return false;
    // Reached only after a successful parse, so a failure leaves the object's fields untouched.
    JsonReadScriptObject(*reader, object, mono_object_get_class(object));
    delete reader;
    return true;
}

void ExportJsonUtilityBindings()
{
    RegisterBindingTable(s_JsonUtilityBindingNames, s_JsonUtilityBindingFunctions);
}

void InstallJSONSerializeModule()
{
    // Only the table's address is handed over; the table is static and stays valid for the life of
    // the program.
    SetJSONSerializeModuleCallbacks(&kJSONSerializeModuleCallbacks);
}
