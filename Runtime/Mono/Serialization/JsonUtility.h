#pragma once
// Script objects to and from JSON text: the fields a script object serializes, one member each,
// through the JSON kinds of the script-field command queues. Behind "OstraEngine.JsonUtility".
#include <string>

#include "Runtime/Mono/MonoIncludes.h"

namespace JSONUtility
{
// Writes the object's serialized fields into text (nothing for null).
void SerializeObject(MonoObject* object, std::string& text, bool prettyPrint);
// Parses json (writable: it is parsed in place) and fills a new instance of the class; null with
// the error text when the text is no JSON object.
MonoObject* DeserializeObject(char* json, MonoClass* klass, std::string& error);
// Parses json (in place) and fills the existing object; false with the error text on failure.
bool DeserializeObjectOverwriting(char* json, MonoObject* object, std::string& error);
} // namespace JSONUtility

// The script calls "OstraEngine.JsonUtility::ToJson", "::FromJson" and "::FromJsonOverwrite".
void ExportJsonUtilityBindings();

// Gives the JSONSerialize module its callbacks (its internal calls among them); the scripting
// runtime does so before it runs the modules' internal-call registrations.
void InstallJSONSerializeModule();
