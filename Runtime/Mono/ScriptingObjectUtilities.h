#pragma once
// What the bindings do on behalf of scripts with engine objects: finding them by type, destroying
// them, creating scriptable objects and looking components up by name.
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Object;
class GameObject;

namespace Scripting
{
// 0 includes assets and hidden objects' owners, 1 scene objects only (no hidden, persistent or
// inactive ones), 2 everything.
enum FindMode
{
    kFindAssets = 0,
    kFindActiveSceneObjects = 1,
    kFindAnything = 2
};
// A managed array of the type's class with the wrappers of the loaded objects; null (with the error
// logged) for a type that is no engine object type.
MonoArray* FindObjectsOfType(MonoObject* systemType, FindMode mode);

// Destroys the object with that instance ID after the delay (behaviours stop at once when it is 0);
// an ID that names no loaded object does nothing.
void DestroyObjectFromScripting(int instanceID, float delay);
inline void DestroyObjectFromScripting(PPtr<Object> object, float delay)
{
    DestroyObjectFromScripting(object.GetInstanceID(), delay);
}
void DestroyObjectFromScriptingImmediate(Object* object, bool allowDestroyingAssets);
// Unloads one loaded asset; everything else is refused with an error on the object.
void UnloadAssetFromScripting(Object* object);

// The managed class of an engine class ID: its own, else its nearest ancestor's; null when none.
MonoClass* ScriptingWrapperClassForClassID(int classID);
MonoClass* ClassIDToScriptingType(int classID);
// A new wrapper of that class, bound to nothing; null when the class ID has no managed class.
MonoObject* InstantiateScriptingWrapperForClassID(int classID);
// A component's wrapper, made on demand; the game object and class ID only say where it was found.
MonoObject* GetComponentObjectToScriptingObject(Object* component, GameObject* gameObject, int classID);
MonoObject* GetComponentObjectToScriptingObject(Object* component, GameObject& gameObject, int classID);

// The wrapper of the game object's first component named by an engine component class name (or a
// derived class), else the first script instance of the script class of that name (or derived from
// it); null when none is. (Defined with the other component queries.)
MonoObject* GetScriptingWrapperOfComponentOfGameObject(GameObject& gameObject, const char* name);

// Scriptable objects: a script component outside any game object bound to the class.
MonoObject* CreateScriptableObject(const char* className);
MonoObject* CreateScriptableObjectWithType(MonoObject* systemType, bool applyDefaults);
// Called by the managed constructor of a scriptable object made with `new`.
void CreateEngineScriptableObject(MonoObject* instance);
} // namespace Scripting
