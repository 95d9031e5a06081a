#pragma once
// High-level operations on game objects built on the component rules: adding components with
// the components they require, checking whether a component may go, destroying objects and
// hierarchies, creating game objects and primitives, and a few scene queries. Main thread only.
// Refusals fill the caller's error string or go to the log; nothing throws.
#include <stdarg.h>
#include <stddef.h>

#include <string>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/GameObjects/ComponentRequirement.h"

class Object;
class GameObject;
class Transform;
struct MessageIdentifier;
struct MessageData;
struct MonoScript; // opaque script asset of the scripting runtime
namespace Ostra { class Component; }

// What the component rules need from the scripting runtime. Until it installs these, no class
// is a script class: only native components can be added, and script rules are never met.
// Every entry may be null.
struct ComponentScriptingFunctions
{
    // The managed class of a script component (class 114), or null.
    ScriptingClass* (*getComponentScriptClass)(Ostra::Component& component);
    // True once the script component's own destruction has begun.
    bool (*isScriptComponentBeingDestroyed)(Ostra::Component& component);
    // The managed class registered for a native class ID, or null.
    ScriptingClass* (*classIDToScriptingClass)(int classID);
    // True when the classes are equal or derived derives from base.
    bool (*isSubclassOrSame)(ScriptingClass* derived, ScriptingClass* base);
    const char* (*getClassName)(ScriptingClass* klass);
    const char* (*getClassNamespace)(ScriptingClass* klass);
    const char* (*getClassFullName)(ScriptingClass* klass);
    // "AttributeHelperEngine" answers.
    ScriptingClass* (*getParentTypeDisallowingMultipleInclusion)(ScriptingClass* klass);
    // The types the class requires, in order; elements may be null.
    void (*getRequiredComponents)(ScriptingClass* klass, dynamic_array<ScriptingClass*>& out);
    // Script assets.
    MonoScript* (*findRuntimeScriptForClass)(ScriptingClass* klass);
    ScriptingClass* (*findScriptClassByName)(const char* name);
    ScriptingClass* (*getScriptClass)(MonoScript* script);
    int (*getScriptType)(MonoScript* script);
    bool (*isEditorScript)(MonoScript* script);
    const char* (*getScriptName)(MonoScript* script);
    // Binds a new script component to its script or, without one, to the managed class.
    void (*setScript)(Ostra::Component& component, MonoScript* script);
    void (*setClass)(Ostra::Component& component, ScriptingClass* klass);
    // Raises a managed exception (a null-reference exception when the flag is set).
    void (*raiseException)(const char* message, bool nullReference);
};
void SetComponentScriptingFunctions(const ComponentScriptingFunctions* functions);
// Null while none is installed.
const ComponentScriptingFunctions* GetComponentScriptingFunctions();

// What primitives need from the mesh, physics and material code. Null entries do nothing.
struct PrimitiveFunctions
{
    // Gives the mesh filter the built-in mesh of that file name (when one exists).
    void (*setBuiltinMesh)(Ostra::Component& meshFilter, const char* resourceName);
    void (*setCapsuleHeight)(Ostra::Component& capsuleCollider, float height);
    void (*setDefaultMaterial)(Ostra::Component& renderer);
};
void SetPrimitiveFunctions(const PrimitiveFunctions* functions);
// Null while none is installed.
const PrimitiveFunctions* GetPrimitiveFunctions();

enum PrimitiveType
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
    kPrimitiveQuad = 5
};

// Installs AddComponentUnchecked as the game object's way to add a missing transform.
void InstallGameObjectUtilityHooks();

// Script rules.
ScriptingClass* GetParentTypeDisallowingMultipleInclusion(ScriptingClass* scriptClass);
bool CanAddScript(GameObject& gameObject, ScriptingClass* scriptClass, ScriptingClass** outParentType,
                  ScriptingClass** outExistingClass);
bool IsComponentSubclassOfMonoClass(Ostra::Component& component, ScriptingClass* managedClass);

// Adding.
bool CollectComponentsToAdd(GameObject& gameObject, int classID, ScriptingClass* scriptClass,
                            ComponentsToAdd& additions, ComponentsToAdd& pending, std::string* errorString);
Ostra::Component* AddComponent(GameObject& gameObject, int classID, ScriptingClass* scriptClass,
                               std::string* errorString);
Ostra::Component* AddComponent(GameObject& gameObject, const char* className, std::string* errorString);
void AddComponentsFromVAList(GameObject& gameObject, const char* firstName, va_list list);
void AddComponents(GameObject& gameObject, const char* firstName, ...);
Ostra::Component* AddComponentUnchecked(GameObject& gameObject, int classID, MonoScript* script,
                                        std::string* errorString);
Ostra::Component* AddComponentUnchecked(GameObject& gameObject, int classID, ScriptingClass* scriptClass,
                                        std::string* errorString);
bool WillAddComponentChangeTransform(GameObject& gameObject, int classID, ScriptingClass* scriptClass);
// Returns the object only when it is a script object (class 114).
Object* CreateScriptableObjectUnchecked(int classID, MonoScript* script, std::string* errorString);

// Removing and destroying.
bool CanReplaceComponent(Ostra::Component& component, int replacementClassID, std::string* errorString);
bool CanRemoveComponent(Ostra::Component& component, std::string* errorString);
void DestroyObjectHighLevel(Object* object, bool forceDestroy = false);
void DestroyObjectDelayed(Object* object, float delay);
void DestroyGameObjectHierarchy(GameObject& gameObject);
void DestroyTransformComponentAndChildHierarchy(Transform& transform);
void UnloadGameObjectAndComponents(GameObject& gameObject);
void UnloadGameObjectHierarchy(GameObject& gameObject);

// Creating.
GameObject& CreateGameObject(const char* name, const char* firstComponentName, ...);
GameObject& CreateGameObjectWithVAList(const char* name, const char* firstComponentName, va_list list);
GameObject& CreateGameObjectWithHideFlags(const char* name, bool activate, int hideFlags,
                                          const char* firstComponentName, ...);
void ActivateGameObject(GameObject& gameObject, const char* name);
void SetNameAndResetGameObject(GameObject& gameObject, const char* name);
GameObject* CreatePrimitive(int type);
GameObject* CreatePrimitive(const char* name, int type);
void SmartResetObject(Object& object);

// Queries.
GameObject* FindGameObjectWithTag(unsigned tag);
Ostra::Component* FindMainCamera();
void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, int classID,
                             dynamic_array<Ostra::Component*>& out);
template<bool exactType>
void GetComponentsInChildrenImpl(GameObject& gameObject, int classID, dynamic_array<Ostra::Component*>& out);
Ostra::Component* FindAncestorComponentImpl(GameObject& gameObject, int classID);
Ostra::Component* FindAncestorComponentExactTypeImpl(GameObject& gameObject, int classID);
Ostra::Component* GetComponentWithScript(GameObject& gameObject, int classID, MonoScript* script);
Transform* GetTransformFromComponentOrGameObject(Object* object);
std::string GetSceneHierarchyPath(Object* object);
std::string GetSceneHierarchyPathDescriptive(Object* object);
std::string GetComponentOrScriptName(Ostra::Component& component);
std::string OstraObjectToString(Object* object);
// The tag number of a tag name from script; raises a managed exception (and answers -1) for a
// null or undefined name.
int ExtractTagThrowing(const char* tagName);
void SendMessageToEveryone(const MessageIdentifier& message, MessageData& data);
void GiveDebuggerChanceToAttachIfRequired();
