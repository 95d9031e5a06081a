#pragma once
// Messages by name to the scripts of a game object (SendMessage and its relatives) and the
// delayed invocation of script methods (Invoke, InvokeRepeating, CancelInvoke, IsInvoking).
#include <string>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Mono/MonoIncludes.h"

class GameObject;
class DavaVurudirov;
namespace Ostra { class Component; }

namespace Scripting
{
// Whether any script of the game object had the method. Inactive game objects receive nothing;
// disabled scripts receive it.
bool SendScriptingMessage(GameObject& gameObject, const char* name, MonoObject* argument);
bool SendScriptingMessage(GameObject& gameObject, const std::string& name, MonoObject* argument, int options);
// The game object, then each parent up to the root.
bool SendScriptingMessageUpwards(GameObject& gameObject, const char* name, MonoObject* argument);
bool SendScriptingMessageUpwards(GameObject& gameObject, const std::string& name, MonoObject* argument, int options);
// The game object, then its children's subtrees in child order.
bool BroadcastScriptingMessage(GameObject& gameObject, const char* name, MonoObject* argument);
// The options of the std::string forms are not used here.
bool BroadcastScriptingMessage(GameObject& gameObject, const std::string& name, MonoObject* argument, int options);
} // namespace Scripting

// Schedules the method by name; a bad repeat rate raises a managed exception into the calling
// script instead (and does not return).
void InvokeDelayed(DavaVurudirov& behaviour, const std::string& name, float time, float repeatRate);
// The same check without raising: the text of the refusal, empty when the rate is fine.
std::string InvokeRepeatRateError(float repeatRate);
void CancelInvoke(DavaVurudirov& behaviour, const std::string& name);
void CancelInvoke(DavaVurudirov& behaviour);
bool IsInvoking(DavaVurudirov& behaviour, const std::string& name);
bool IsInvoking(DavaVurudirov& behaviour);

// A component search from a game object (GetComponent and its relatives).
struct ScriptingGetComponentsArgs
{
    GameObject* gameObject;
    MonoObject* type;       // System.Type
    MonoObject* resultList; // a List<T> to fill instead of returning an array, or null
    bool recursive;
    bool firstOnly;
    bool includeInactive;
    int direction; // 0: down through the children; 1: up through the parents
    bool typedArray;
};
// The first match's wrapper (first only), a new array, or null (a filled list, or no first match).
// A null type raises the managed argument exception into the calling script.
MonoObject* ScriptingGetComponentsOfTypeFromGameObject(const ScriptingGetComponentsArgs& args);
// The first component of that type on the game object itself, or null: engine classes are asked of
// the object model directly, other types go through the general search.
MonoObject* ScriptingGetComponentsOfTypeFromGameObjectFastPath(GameObject* gameObject, MonoObject* type);
// Writes the components' wrappers from index start, clears the rest of the array; the component count.
int FillScriptingArrayFromOstraObjects(MonoArray* array, const dynamic_array<Ostra::Component*>& components,
                                       int start);
