/*
 * Plans, adds, removes and destroys components and game objects, builds primitives, and answers
 * tag, hierarchy and naming queries. Adding has two phases: a recursive planner checks the
 * requested component and what it requires, then the planned list is created with dependencies
 * ahead of the component that needs them. Destruction enters through one dispatcher that applies
 * the refusal checks, and a whole hierarchy is prepared parent first, unlinked, then deleted in a
 * batch. Scripting and primitive features are reached through two replaceable function tables,
 * whose entries are tested before use so that a missing one falls back to a default. Callbacks may
 * destroy the object being worked on, so the code reads an instance id beforehand and looks it up
 * again before going on.
 */
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjects/DestroyNowRefusal.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/TagManager.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Objects/PersistentManagerInterface.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/ObjectModel/Services/DelayedCallManager.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace
{
enum
{
    // These ids go straight into IsDerivedFrom and the component queries, so they have to agree
    // with the ids the classes are registered under.
    kObjectClass = 0, kGameObjectClass = 1, kComponentClass = 2, kCameraClass = 20, kMeshRendererClass = 23,
    kRendererClass = 25, kMeshFilterClass = 33, kColliderClass = 56, kMeshColliderClass = 64,
    kBoxColliderClass = 65, kAssetBundleClass = 142, kSphereColliderClass = 135, kCapsuleColliderClass = 136
};
// Three unrelated values share this enum: a mode for AwakeFromLoad, a bit mask for hide flags, and
// a tag compared as a whole. The mask is tested with &, so hide flags of 12 match it because 12 &
// 8 is 8.
enum { kAwakeFromCode = 4, kHideFlagsGeneratedPrefab = 8, kMainCameraTag = 5 };
// The argument for Deactivate: the first value when a single component goes, the second when a
// whole hierarchy does.
enum { kDeactivateForDestroyComponent = 1, kDeactivateForDestroyHierarchy = 2 };

// Empty tables stand in for missing ones, so gScripting and gPrimitives are not null and callers
// need to test just the entry they want.
const ComponentScriptingFunctions gNoScripting = {};
const ComponentScriptingFunctions* gScripting = &gNoScripting;
const PrimitiveFunctions gNoPrimitiveFunctions = {};
const PrimitiveFunctions* gPrimitives = &gNoPrimitiveFunctions;

const char* const kDestroyingMultipleTimes =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char* const kCannotDestroyActivatingGameObject =
    "Cannot destroy GameObject while it is being activated or deactivated.";

// Callers pass line as a constant that tells the reports apart. They pass 0 as instanceID when the
// report names no object.
void LogErrorAtLine(const std::string& message, int line, int instanceID)
{
    DebugStringToFile(message, 0, "GameObjectUtility.cpp", line, kLogModeError, instanceID);
}

// Overwrites what the string held. A null errorString means the caller wants no text, so refusals
// can be reported without a test at the call site.
void SetError(std::string* errorString, const std::string& text)
{
    if (errorString != nullptr)
        *errorString = text;
}

// Turns null into an empty string, because a null pointer may neither be formatted with %s nor
// used to build a std::string.
const char* SafeName(const char* name) { return name != nullptr ? name : ""; }

// Null means "not a script" to the callers, and is also the answer when the scripting table cannot
// tell.
ScriptingClass* ScriptClassOf(Ostra::Component& component)
{
    if (component.GetClassID() != kClassID_DavaVurudirov || gScripting->getComponentScriptClass == nullptr)
        return nullptr;
    return gScripting->getComponentScriptClass(component);
}

ScriptingClass* ManagedClassOfClassID(int classID)
{
    return gScripting->classIDToScriptingClass != nullptr ? gScripting->classIDToScriptingClass(classID) : nullptr;
}

// Null on either side is no match, so an unknown class does not satisfy a requirement. Identity is
// tested first and therefore works without a scripting table; inheritance needs the table's entry.
bool IsSubclassOrSame(ScriptingClass* derived, ScriptingClass* base)
{
    if (derived == nullptr || base == nullptr)
        return false;
    if (derived == base)
        return true;
    return gScripting->isSubclassOrSame != nullptr && gScripting->isSubclassOrSame(derived, base);
}

// The result is not null, so it can go directly into Format; an unknown class gives an empty name.
const char* ScriptingClassName(ScriptingClass* klass)
{
    return klass != nullptr && gScripting->getClassName != nullptr ? SafeName(gScripting->getClassName(klass)) : "";
}

MonoScript* RuntimeScriptFor(ScriptingClass* klass)
{
    return klass != nullptr && gScripting->findRuntimeScriptForClass != nullptr
               ? gScripting->findRuntimeScriptForClass(klass)
               : nullptr;
}

// The array is emptied even when nothing can be looked up. CanReplaceComponent reuses one array
// for several scripts and would otherwise see the types of the previous one.
void RequiredScriptTypes(ScriptingClass* klass, dynamic_array<ScriptingClass*>& out)
{
    out.clear();
    if (klass != nullptr && gScripting->getRequiredComponents != nullptr)
        gScripting->getRequiredComponents(klass, out);
}

Transform* TransformOfGameObject(GameObject& gameObject)
{
    Ostra::Component* transform = gameObject.QueryComponentTransform();
    return transform != nullptr ? static_cast<Transform*>(transform) : nullptr;
}

// Compares addresses without touching the object, so it can be called with a pointer whose object
// is already gone. The instance id has to be read before the callback that might destroy the
// object.
bool IsStillTheObject(int instanceID, const Object* object)
{
    return Object::IDToPointer(instanceID) == object;
}

// The refusal text for a script whose type forbids adding it; empty when it may be added.
std::string ScriptTypeRefusal(MonoScript* script)
{
    // Without the table entry the type counts as 0, which lets the script through.
    const int type = gScripting->getScriptType != nullptr ? gScripting->getScriptType(script) : 0;
    if (type == 0)
        return std::string();
    const bool editor = gScripting->isEditorScript != nullptr && gScripting->isEditorScript(script);
    const char* name = gScripting->getScriptName != nullptr ? SafeName(gScripting->getScriptName(script)) : "";
    // Tested ahead of the editor flag, so an editor script of type -3 gets the file name message.
    if (type == -3)
        return Format("Can't add script behaviour %s. The scripts file name does not match the name of the class defined in the script!", name);
    // The flag only picks the wording: a script of type 0 has already been accepted above, editor
    // script or not.
    if (editor)
        return Format("Can't add script behaviour %s because it is an editor script. To attach a script it needs to be outside the 'Editor' folder.", name);
    switch (type)
    {
    case -1: return Format("Script %s has not finished compilation yet. Please wait until compilation of the script has finished and try again.", name);
    case -4: return Format("Can't add script behaviour %s. The script class can't be abstract!", name);
    case -5: return Format("Can't add script behaviour %s. The script can't be an interface!", name);
    case -6: return Format("Can't add script behaviour %s. Generic DavaVurudirovs are not supported!", name);
    // Catches the remaining nonzero types; -2, for example, ends up here.
    default: return Format("Can't add script behaviour %s. The script needs to derive from DavaVurudirov!", name);
    }
}

// The script class has priority because all scripts share one class id, which could not tell two
// of them apart.
ScriptingClass* ManagedClassOfPending(const AddComponentData& entry)
{
    return entry.scriptClass != nullptr ? entry.scriptClass : ManagedClassOfClassID(entry.classID);
}

// While the additions are planned: the script's own rules and the types it requires.
bool CollectScriptRequirements(GameObject& gameObject, ScriptingClass* scriptClass, ComponentsToAdd& additions,
                               ComponentsToAdd& pending, std::string* errorString)
{
    // A class with no script asset skips these type rules and goes on to the checks below.
    if (MonoScript* script = RuntimeScriptFor(scriptClass))
    {
        std::string refusal = ScriptTypeRefusal(script);
        if (!refusal.empty())
        {
            SetError(errorString, refusal);
            return false;
        }
    }
    // Both start as null because CanAddScript fills existingClass only when it refuses.
    ScriptingClass* parentType = nullptr;
    ScriptingClass* existingClass = nullptr;
    if (!CanAddScript(gameObject, scriptClass, &parentType, &existingClass))
    {
        // The short text is enough when the attached script is the limiting type itself. Otherwise
        // the limit comes from a shared base: if Left and Right both derive from Base, which
        // allows one instance, adding Right next to Left names Left as the obstacle and Base as
        // the type that may occur once.
        if (existingClass == parentType)
            SetError(errorString, Format("Can't add '%s' to %s because a '%s' is already added to the game object!",
                                         ScriptingClassName(scriptClass), gameObject.GetName(),
                                         ScriptingClassName(existingClass)));
        else
            SetError(errorString,
                     Format("Can't add '%s' to %s because a '%s' is already added to the game object!\nA GameObject can only contain one '%s' component.",
                            ScriptingClassName(scriptClass), gameObject.GetName(), ScriptingClassName(existingClass),
                            ScriptingClassName(parentType)));
        return false;
    }

    // Local to this call, since planning a required script below may enter this function again and
    // fill a list of its own.
    dynamic_array<ScriptingClass*> required;
    RequiredScriptTypes(scriptClass, required);
    for (size_t i = 0; i < required.size(); ++i)
    {
        ScriptingClass* type = required[i];
        if (type == nullptr)
            continue;
        bool satisfied = false;
        // The pending list already holds the script being planned, which ends circular
        // requirements. If First requires Second and Second requires First, planning Second finds
        // First pending and does not plan it again.
        for (size_t p = 0; p < pending.size() && !satisfied; ++p)
            satisfied = IsSubclassOrSame(ManagedClassOfPending(pending[p]), type);
        // Components already attached count too, and a derived type satisfies a requirement for
        // its base.
        for (size_t c = 0; c < gameObject.GetComponentCount() && !satisfied; ++c)
        {
            Ostra::Component* existing = gameObject.GetComponentPtrAtIndex(c);
            satisfied = existing != nullptr && IsComponentSubclassOfMonoClass(*existing, type);
        }
        if (satisfied)
            continue;

        // -1 means that no native component class has been found, which sends the type down the
        // script path.
        int nativeClassID = -1;
        const char* ns = gScripting->getClassNamespace != nullptr ? gScripting->getClassNamespace(type) : nullptr;
        // An engine type is mapped to its native class by its bare class name. The namespace is
        // compared without regard to case.
        if (ns != nullptr && strcasecmp(ns, "OstraEngine") == 0)
        {
            int id = Object::StringToClassID(ScriptingClassName(type));
            // The id must belong to a component class. An engine type that fails this stays at -1
            // and is tried as a script.
            if (id != -1 && IsDerivedFromImpl::IsDerivedFrom(id, kComponentClass))
                nativeClassID = id;
        }
        int plannedClassID = nativeClassID;
        ScriptingClass* plannedScriptClass = nullptr;
        if (nativeClassID == -1)
        {
            MonoScript* requiredScript = RuntimeScriptFor(type);
            // A required type with neither a native class nor a script is passed over; it does not
            // fail the addition.
            if (requiredScript == nullptr)
                continue;
            plannedClassID = kClassID_DavaVurudirov;
            // The planned class is the script's own class as its asset knows it.
            plannedScriptClass = gScripting->getScriptClass != nullptr ? gScripting->getScriptClass(requiredScript) : type;
            // Falls back to the type named in the requirement when the script gives no class.
            if (plannedScriptClass == nullptr)
                plannedScriptClass = type;
        }
        if (!CheckForAbstractClass(gameObject, plannedClassID, errorString))
            return false;
        // The recursion applies the same checks to the required component and appends it to
        // additions before the script that needs it. On failure the lists may be partly filled, so
        // callers have to discard them.
        if (!CollectComponentsToAdd(gameObject, plannedClassID, plannedScriptClass, additions, pending, errorString))
            return false;
    }
    return true;
}

// Adds one component; the script may be known by its asset, by its class, or both.
Ostra::Component* AddComponentUncheckedImpl(GameObject& gameObject, int classID, MonoScript* script,
                                            ScriptingClass* scriptClass, std::string* errorString)
{
    // Only an exact Transform meeting another exact Transform is refused here. Other mixes of
    // Transform and RectTransform go on and reach EnsureUniqueTransform below.
    if (classID == kClassID_Transform && gameObject.QueryComponentExactTypeImplementation(kClassID_Transform) != nullptr)
    {
        SetError(errorString, Format("Can't add a %s component because one is already added.",
                                     Object::ClassIDToString(classID)));
        return nullptr;
    }
    Object* produced = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    // A class that is not a component cannot be attached; it is discarded as if never produced.
    if (produced != nullptr && !produced->IsDerivedFrom(kComponentClass))
    {
        DestroySingleObject(produced);
        produced = nullptr;
    }
    if (produced == nullptr)
    {
        SetError(errorString, Format("Can't add component because the component '%s' can't be produced.",
                                     SafeName(Object::ClassIDToString(classID))));
        return nullptr;
    }
    Ostra::Component* component = static_cast<Ostra::Component*>(produced);
    // Read while the component certainly exists, for the checks after the callbacks.
    const int instanceID = component->GetInstanceID();
    component->Reset();
    // From here on the game object lists the component, so the script binding and the message
    // below find it attached.
    gameObject.AddComponentInternal(component);
    if (classID == kClassID_DavaVurudirov)
    {
        // The script asset is preferred. The class is used only when there is no asset, as for a
        // class that RuntimeScriptFor could not match.
        if (script != nullptr && gScripting->setScript != nullptr)
            gScripting->setScript(*component, script);
        else if (script == nullptr && gScripting->setClass != nullptr)
            gScripting->setClass(*component, scriptClass);
        // Binding a script may leave the component destroyed, and the pointer must not be used
        // then. This null result comes without error text.
        if (!IsStillTheObject(instanceID, component))
            return nullptr;
    }
    // Reset runs a second time so that the final default values are set with the script already
    // bound; the first call came before attachment.
    component->Reset();
    component->SmartReset();
    // Done before the message goes out, so receivers see the game object after its transforms have
    // been sorted out. The first argument tells a plain Transform from a RectTransform.
    if (classID == kClassID_Transform || classID == kClassID_RectTransform)
        gameObject.EnsureUniqueTransform(classID == kClassID_Transform, true);
    MessageData data;
    data.SetPointer(component, kComponentClass);
    gameObject.SendMessageAny(kDidAddComponent, data);
    // A receiver of the message may have destroyed the component, so it is looked up again before
    // being awakened.
    if (!IsStillTheObject(instanceID, component))
        return nullptr;
    component->AwakeFromLoad(kAwakeFromCode);
    return component;
}

// Fits the core function to the hook's signature. The hook has no place for error text, so a
// failure shows only as null.
Ostra::Component* AddTransformHook(GameObject& gameObject, int classID)
{
    return AddComponentUncheckedImpl(gameObject, classID, nullptr, nullptr, nullptr);
}
} // namespace

// The table is kept by address and not copied, so it has to outlive its use here. Null puts the
// empty table back.
void SetComponentScriptingFunctions(const ComponentScriptingFunctions* functions)
{
    gScripting = functions != nullptr ? functions : &gNoScripting;
}

// Answers null when nothing is installed, so the internal empty table does not show outside.
const ComponentScriptingFunctions* GetComponentScriptingFunctions()
{
    return gScripting != &gNoScripting ? gScripting : nullptr;
}

// Same contract as the scripting table: kept by address, with null restoring the empty one.
void SetPrimitiveFunctions(const PrimitiveFunctions* functions)
{
    gPrimitives = functions != nullptr ? functions : &gNoPrimitiveFunctions;
}

const PrimitiveFunctions* GetPrimitiveFunctions()
{
    return gPrimitives != &gNoPrimitiveFunctions ? gPrimitives : nullptr;
}

void InstallGameObjectUtilityHooks()
{
    // Static because its address is handed to the setter and has to stay valid after this call.
    static GameObjectTransformFunctions hooks;
    // Entries installed earlier are copied over, so only addComponentUnchecked changes. On a
    // repeated call the installed table may be this one already, and the copy is skipped.
    if (const GameObjectTransformFunctions* installed = GetGameObjectTransformFunctions())
        if (installed != &hooks)
            hooks = *installed;
    hooks.addComponentUnchecked = &AddTransformHook;
    SetGameObjectTransformFunctions(&hooks);
}

// Script rules ---------------------------------------------------------------------------------

ScriptingClass* GetParentTypeDisallowingMultipleInclusion(ScriptingClass* scriptClass)
{
    // Null means that no base type limits the number of instances, and CanAddScript then accepts
    // the script.
    if (scriptClass == nullptr || gScripting->getParentTypeDisallowingMultipleInclusion == nullptr)
        return nullptr;
    return gScripting->getParentTypeDisallowingMultipleInclusion(scriptClass);
}

// outParentType is written on both outcomes, outExistingClass only on refusal, so a caller that
// reads the latter should initialize it.
bool CanAddScript(GameObject& gameObject, ScriptingClass* scriptClass, ScriptingClass** outParentType,
                  ScriptingClass** outExistingClass)
{
    ScriptingClass* parentType = GetParentTypeDisallowingMultipleInclusion(scriptClass);
    if (outParentType != nullptr)
        *outParentType = parentType;
    if (parentType == nullptr)
        return true;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Ostra::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        ScriptingClass* existing = ScriptClassOf(*component);
        // Compares with the limiting base and not with scriptClass, so a sibling derived from the
        // same base also blocks the addition.
        if (existing != nullptr && IsSubclassOrSame(existing, parentType))
        {
            if (outExistingClass != nullptr)
                *outExistingClass = existing;
            return false;
        }
    }
    return true;
}

bool IsComponentSubclassOfMonoClass(Ostra::Component& component, ScriptingClass* managedClass)
{
    // A script is judged by its own class and a native component by the managed counterpart of its
    // class id, so both kinds can satisfy a managed requirement.
    ScriptingClass* own = component.GetClassID() == kClassID_DavaVurudirov ? ScriptClassOf(component)
                                                                            : ManagedClassOfClassID(component.GetClassID());
    return IsSubclassOrSame(own, managedClass);
}

// Adding ---------------------------------------------------------------------------------------

bool CollectComponentsToAdd(GameObject& gameObject, int classID, ScriptingClass* scriptClass,
                            ComponentsToAdd& additions, ComponentsToAdd& pending, std::string* errorString)
{
    // The checks down to the abstract test only read, so a component refused by them adds nothing
    // of its own to either list. Their order decides which message the caller gets when several
    // would apply.
    const char* className = SafeName(Object::ClassIDToString(classID));
    const char* goName = gameObject.GetName();
    if (gameObject.IsDestroying())
    {
        SetError(errorString, "Can't add component to object that is being destroyed.");
        return false;
    }
    if (!IsDerivedFromImpl::IsDerivedFrom(classID, kComponentClass))
    {
        SetError(errorString, Format("Can't add component because '%s' is not derived from Component.", className));
        return false;
    }
    if (Ostra::Component* existing = gameObject.FindConflictingComponentPtr(classID))
    {
        SetError(errorString, Format("Can't add component '%s' to %s because it conflicts with the existing '%s' derived component!",
                                     className, goName, SafeName(Object::ClassIDToString(existing->GetClassID()))));
        return false;
    }
    // Planned components are not attached yet, so the check on the game object cannot see them and
    // they are compared here. A reference is enough for this set because no planning runs while it
    // is in use.
    const vector_set_int& conflicts = FindConflictingComponents(classID);
    for (size_t p = 0; p < pending.size(); ++p)
        for (vector_set_int::const_iterator c = conflicts.begin(); c != conflicts.end(); ++c)
            if (IsDerivedFromImpl::IsDerivedFrom(pending[p].classID, *c))
            {
                // Names the conflicting class from the table, which may be a base of the one
                // actually planned.
                SetError(errorString, Format("Can't add component '%s' to %s because it conflicts with the '%s' derived component!",
                                             className, goName, SafeName(Object::ClassIDToString(*c))));
                return false;
            }
    if (!CanAddComponent(gameObject, classID))
    {
        SetError(errorString, Format("Can't add component '%s' to %s because such a component is already added to the game object!",
                                     className, goName));
        return false;
    }
    // Both conditions must hold: a game object with the hide flag that is not persistent passes.
    if (gameObject.IsPersistent() && (gameObject.GetHideFlags() & kHideFlagsGeneratedPrefab) != 0)
    {
        SetError(errorString, Format("Can't add component '%s' to %s because the game object is a generated prefab and can only be modified through an AssetPostprocessor.",
                                     className, goName));
        return false;
    }
    RTTI* rtti = Object::ClassIDToRTTI(classID);
    // A class without type information is let through here.
    if (rtti != nullptr && rtti->isAbstract)
    {
        SetError(errorString, Format("Cannot add component of type '%s' because it is abstract. Add component of type that is derived from '%s' instead.",
                                     className, className));
        return false;
    }
    // The entry becomes pending before its requirements are planned. This lets the nested calls
    // check conflicts against it and keeps circular requirements from recursing without end.
    AddComponentData entry = {classID, scriptClass};
    pending.push_back(entry);

    // Copy: planning the required classes may add keys to the table the set lives in.
    const vector_set_int required = FindRequiredComponentsForComponent(classID);
    for (vector_set_int::const_iterator r = required.begin(); r != required.end(); ++r)
    {
        // A derived component fulfils the requirement, whether it is attached already or only
        // pending.
        bool present = gameObject.CountDerivedComponents(*r) != 0;
        for (size_t p = 0; p < pending.size() && !present; ++p)
            present = IsDerivedFromImpl::IsDerivedFrom(pending[p].classID, *r);
        if (present)
            continue;
        if (!CheckForAbstractClass(gameObject, *r, errorString))
            return false;
        // Classes required through this table are planned without a script class, which only
        // script requirements supply.
        if (!CollectComponentsToAdd(gameObject, *r, nullptr, additions, pending, errorString))
            return false;
    }
    // Script requirements are planned after the native ones, so a component planned for both is
    // found pending here and is not added twice.
    if (classID == kClassID_DavaVurudirov &&
        !CollectScriptRequirements(gameObject, scriptClass, additions, pending, errorString))
        return false;
    // Appended after its requirements, which gives the creation order. If the requested component
    // needs Second and Second needs Third, pending grows as requested, Second, Third, while
    // additions becomes Third, Second, requested.
    additions.push_back(entry);
    return true;
}

// Nothing is attached unless the whole plan succeeds. The requested component is last in the plan,
// so the last result is the one to return.
Ostra::Component* AddComponent(GameObject& gameObject, int classID, ScriptingClass* scriptClass,
                               std::string* errorString)
{
    ComponentsToAdd additions;
    ComponentsToAdd pending;
    if (!CollectComponentsToAdd(gameObject, classID, scriptClass, additions, pending, errorString))
        return nullptr;
    Ostra::Component* added = nullptr;
    for (size_t i = 0; i < additions.size(); ++i)
    {
        // A fresh string for each addition, because the unchecked call overwrites its text.
        // Appending the pieces keeps the messages of several failures.
        std::string single;
        // A failure does not stop the loop. If a required component cannot be created, the later
        // ones are still tried, and the result is null only when the last one fails.
        added = AddComponentUnchecked(gameObject, additions[i].classID, additions[i].scriptClass, &single);
        if (errorString != nullptr && !single.empty())
            *errorString += single;
    }
    return added;
}

Ostra::Component* AddComponent(GameObject& gameObject, const char* className, std::string* errorString)
{
    std::string name = SafeName(className);
    // The prefix is 12 characters long, so "OstraEngine.MeshFilter" becomes "MeshFilter". A
    // shorter name simply compares unequal and is kept.
    if (name.compare(0, 12, "OstraEngine.") == 0)
        name.erase(0, 12);
    const int classID = Object::StringToClassID(name.c_str());
    // Native classes win over scripts of the same name. A name that belongs to a native class
    // outside the component family still gets the script lookup below.
    if (classID != -1 && IsDerivedFromImpl::IsDerivedFrom(classID, kComponentClass))
        return AddComponent(gameObject, classID, nullptr, errorString);
    ScriptingClass* scriptClass =
        gScripting->findScriptClassByName != nullptr ? gScripting->findScriptClassByName(name.c_str()) : nullptr;
    if (scriptClass != nullptr)
        return AddComponent(gameObject, kClassID_DavaVurudirov, scriptClass, errorString);
    // Both lookups failed; the id tells an unknown name from a known class that is not a
    // component.
    if (classID == -1)
        SetError(errorString, Format("Can't add component because class '%s' doesn't exist!", name.c_str()));
    else
        SetError(errorString, Format("Can't add component because '%s' is not derived from Component.", name.c_str()));
    return nullptr;
}

// The list must end with a null character pointer, which stops the loop. A name that cannot be
// added is logged and the following ones are still tried. The caller started the list and has to
// end it.
void AddComponentsFromVAList(GameObject& gameObject, const char* firstName, va_list list)
{
    if (firstName == nullptr)
        return;
    std::string error;
    if (AddComponent(gameObject, firstName, &error) == nullptr)
        LogErrorAtLine(error, 695, 0);
    while (const char* name = va_arg(list, const char*))
    {
        if (AddComponent(gameObject, name, &error) == nullptr)
            LogErrorAtLine(error, 703, 0);
    }
}

// Callers must close the arguments with a null of type const char*, as CreatePrimitive does.
void AddComponents(GameObject& gameObject, const char* firstName, ...)
{
    va_list list;
    va_start(list, firstName);
    AddComponentsFromVAList(gameObject, firstName, list);
    va_end(list);
}

// For callers that hold the script asset. No planning takes place: requirements and conflicts are
// the caller's concern.
Ostra::Component* AddComponentUnchecked(GameObject& gameObject, int classID, MonoScript* script,
                                        std::string* errorString)
{
    return AddComponentUncheckedImpl(gameObject, classID, script, nullptr, errorString);
}

Ostra::Component* AddComponentUnchecked(GameObject& gameObject, int classID, ScriptingClass* scriptClass,
                                        std::string* errorString)
{
    // The asset is looked up from the class, and the class is passed along as the fallback when no
    // asset is found.
    return AddComponentUncheckedImpl(gameObject, classID, RuntimeScriptFor(scriptClass), scriptClass, errorString);
}

// Plans the addition without carrying it out, so a transform that is merely required by the
// requested component is noticed too. A refused plan answers false, since nothing would be added.
bool WillAddComponentChangeTransform(GameObject& gameObject, int classID, ScriptingClass* scriptClass)
{
    ComponentsToAdd additions;
    ComponentsToAdd pending;
    if (!CollectComponentsToAdd(gameObject, classID, scriptClass, additions, pending, nullptr))
        return false;
    for (size_t i = 0; i < additions.size(); ++i)
        if (additions[i].classID == kClassID_Transform || additions[i].classID == kClassID_RectTransform)
            return true;
    return false;
}

// Follows the same steps as adding a component: reset, bind the script, reset again, awake. It
// attaches to no game object and sends no message.
Object* CreateScriptableObjectUnchecked(int classID, MonoScript* script, std::string* errorString)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
    {
        SetError(errorString, Format("Can't add component because the component '%s' can't be produced.",
                                     SafeName(Object::ClassIDToString(classID))));
        return nullptr;
    }
    const int instanceID = object->GetInstanceID();
    object->Reset();
    if (classID == kClassID_DavaVurudirov)
    {
        if (gScripting->setScript != nullptr)
            gScripting->setScript(*static_cast<Ostra::Component*>(object), script);
        // Binding may have destroyed the object, so it is looked up before the second reset
        // touches it.
        if (!IsStillTheObject(instanceID, object))
            return nullptr;
    }
    object->Reset();
    object->SmartReset();
    object->AwakeFromLoad(kAwakeFromCode);
    return classID == kClassID_DavaVurudirov ? object : nullptr;
}

// Removing and destroying ------------------------------------------------------------------------

bool CanReplaceComponent(Ostra::Component& component, int replacementClassID, std::string* errorString)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    // A component without a game object, or one its game object does not list, is refused without
    // an error text.
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) < 0)
        return false;
    // Refused ahead of the dependency search, whatever the replacement. Only the exact Transform
    // class is meant; DestroyComponentHighLevel deals with RectTransform itself.
    if (component.GetClassID() == kClassID_Transform)
    {
        SetError(errorString, Format("Can't destroy Transform component of '%s'. If you want to destroy the game object, please call 'Destroy' on the game object instead. Destroying the transform component is not allowed.",
                                     gameObject->GetName()));
        return false;
    }
    const int removedClassID = component.GetClassID();
    ScriptingClass* removedScriptClass = ScriptClassOf(component);
    // -1 stands for plain removal, which leaves no replacement to satisfy a dependant.
    ScriptingClass* replacementClass = replacementClassID != -1 ? ManagedClassOfClassID(replacementClassID) : nullptr;
    std::string dependants;
    int sameKind = 0;
    dynamic_array<ScriptingClass*> required;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Ostra::Component* visited = gameObject->GetComponentPtrAtIndex(i);
        if (visited == nullptr)
            continue;
        const int visitedClassID = visited->GetClassID();
        // Native requirements are matched by the exact class id of the component being removed.
        if (FindRequiredComponentsForComponent(visitedClassID).contains(removedClassID))
        {
            if (!dependants.empty())
                dependants += ", ";
            dependants += SafeName(Object::ClassIDToString(visitedClassID));
        }
        ScriptingClass* visitedScriptClass = ScriptClassOf(*visited);
        if (visitedScriptClass != nullptr)
        {
            RequiredScriptTypes(visitedScriptClass, required);
            for (size_t t = 0; t < required.size(); ++t)
            {
                ScriptingClass* type = required[t];
                // Only requirements that this component fulfils matter; the others do not depend
                // on it.
                if (type == nullptr || !IsComponentSubclassOfMonoClass(component, type))
                    continue;
                // The replacement will meet the requirement, so this script does not block the
                // exchange.
                if (replacementClass != nullptr && IsSubclassOrSame(replacementClass, type))
                    continue;
                // Another component may fulfil the requirement as well. The one being removed and
                // the script that states the requirement are left out, as neither can stand in for
                // it.
                bool otherSatisfies = false;
                for (size_t o = 0; o < gameObject->GetComponentCount() && !otherSatisfies; ++o)
                {
                    Ostra::Component* other = gameObject->GetComponentPtrAtIndex(o);
                    otherSatisfies = other != nullptr && other != &component && other != visited &&
                                     IsComponentSubclassOfMonoClass(*other, type);
                }
                if (otherSatisfies)
                    continue;
                if (!dependants.empty())
                    dependants += ", ";
                dependants += ScriptingClassName(visitedScriptClass);
                dependants += " (Script)";
            }
        }
        // Scripts share a class id, so they are compared by script class; native components are
        // compared by id.
        if (removedScriptClass == nullptr ? visitedClassID == removedClassID && visitedScriptClass == nullptr
                                          : visitedScriptClass == removedScriptClass)
            ++sameKind;
    }
    // The count includes the component itself, so more than 1 means that another of the same kind
    // remains. With two BoxColliders sameKind is 2, and one may go even though something depends
    // on that class.
    if (dependants.empty() || sameKind > 1)
    {
        // Success clears the text, so a string the caller reuses does not keep an old refusal.
        SetError(errorString, "");
        return true;
    }
    SetError(errorString, Format("Can't remove %s because %s depends on it", GetComponentOrScriptName(component).c_str(),
                                 dependants.c_str()));
    return false;
}

// Plain removal is a replacement by nothing, expressed as -1.
bool CanRemoveComponent(Ostra::Component& component, std::string* errorString)
{
    return CanReplaceComponent(component, -1, errorString);
}

namespace
{
void DestroyComponentHighLevel(Ostra::Component& component, bool forceDestroy)
{
    // Catches a script that calls for its own destruction again while it is already being
    // destroyed.
    if (component.GetClassID() == kClassID_DavaVurudirov && gScripting->isScriptComponentBeingDestroyed != nullptr &&
        gScripting->isScriptComponentBeingDestroyed(component))
    {
        LogErrorAtLine(kDestroyingMultipleTimes, 1348, 0);
        return;
    }
    GameObject* gameObject = component.GetGameObjectPtr();
    // A detached component has no list to leave and no dependants to consult, so it is notified
    // and deleted at once.
    if (gameObject == nullptr)
    {
        component.WillDestroyComponent();
        DestroySingleObject(&component);
        return;
    }
    if (GetDisableImmediateDestruction())
    {
        LogErrorAtLine("Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use Destroy instead.",
                       1358, component.GetInstanceID());
        return;
    }
    if (gameObject->IsDestroying())
    {
        LogErrorAtLine(kDestroyingMultipleTimes, 1364, 0);
        return;
    }
    if (gameObject->IsActivating())
    {
        LogErrorAtLine("Cannot destroy Component while GameObject is being activated or deactivated.", 1371,
                       gameObject->GetInstanceID());
        return;
    }
    std::string error;
    // forceDestroy skips only this dependency check. The checks above and the transform check
    // below still apply.
    if (!forceDestroy && !CanRemoveComponent(component, &error))
    {
        LogErrorAtLine(error, 1378, component.GetInstanceID());
        return;
    }
    const int classID = component.GetClassID();
    // Reached by a RectTransform, and by a Transform whose dependency check was skipped by force.
    // A game object keeps its transform until it is destroyed itself.
    if (classID == kClassID_Transform || classID == kClassID_RectTransform)
    {
        const char* className = SafeName(Object::ClassIDToString(classID));
        LogErrorAtLine(Format("Can't destroy %s component of '%s'. If you want to destroy the game object, please call 'Destroy' on the game object instead. Destroying the %s component is not allowed.",
                              className, gameObject->GetName(), className),
                       1394, component.GetInstanceID());
        return;
    }
    const int instanceID = component.GetInstanceID();
    if (gameObject->IsActive())
    {
        // Only an active game object has its component deactivated. The callback may destroy the
        // component, in which case there is nothing left to do.
        component.Deactivate(kDeactivateForDestroyComponent);
        if (!IsStillTheObject(instanceID, &component))
            return;
    }
    component.WillDestroyComponent();
    if (!IsStillTheObject(instanceID, &component))
        return;
    // The callbacks may have moved the component to another game object or detached it.
    gameObject = component.GetGameObjectPtr();
    // The index is looked up only now, because the callbacks may have changed the order of the
    // list. -1 covers both a detached component and one that is not listed.
    const int index = gameObject != nullptr ? gameObject->GetComponentIndex(&component) : -1;
    if (index < 0)
        LogErrorAtLine("Component Removing internal failure", 1420, 0);
    else
        gameObject->RemoveComponentAtIndex((size_t)index);
    // Deletion comes after the removal from the list, so the game object does not keep a pointer
    // to a deleted component.
    DestroySingleObject(&component);
}

void DestroyGameObjectHighLevel(GameObject& gameObject)
{
    if (GetDisableImmediateDestruction())
    {
        LogErrorAtLine("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use Destroy instead.",
                       1438, gameObject.GetInstanceID());
        return;
    }
    if (gameObject.IsDestroying())
    {
        LogErrorAtLine(kDestroyingMultipleTimes, 1445, 0);
        return;
    }
    if (gameObject.IsActivating())
    {
        LogErrorAtLine(kCannotDestroyActivatingGameObject, 1451, gameObject.GetInstanceID());
        return;
    }
    Transform* transform = TransformOfGameObject(gameObject);
    Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    GameObject* parentGameObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    // Destruction unlinks the object from its parent, so a parent that is in the middle of
    // switching its state blocks it as well.
    if (parentGameObject != nullptr && parentGameObject->IsActivating())
    {
        LogErrorAtLine(kCannotDestroyActivatingGameObject, 1461, gameObject.GetInstanceID());
        return;
    }
    DestroyGameObjectHierarchy(gameObject);
}

// Parent first, children in order; answers the number of objects the hierarchy will delete.
size_t PrepareHierarchyForDestruction(GameObject& gameObject)
{
    // Such a subtree counts as 0 here and is left out by AddHierarchyToBatch too, which keeps the
    // total in step with the batch.
    if (gameObject.IsActivating())
    {
        LogErrorAtLine(kCannotDestroyActivatingGameObject, 1234, gameObject.GetInstanceID());
        return 0;
    }
    GameObject::InvokeDestroyedCallback(&gameObject);
    gameObject.WillDestroyGameObject();
    // Counted after the notifications, so changes they make are included. The extra 1 is the game
    // object: a root with 3 components and one child with 2 gives 4 + 3 = 7.
    size_t total = gameObject.GetComponentCount() + 1;
    if (Transform* transform = TransformOfGameObject(gameObject))
        for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                total += PrepareHierarchyForDestruction(*child);
    return total;
}

void AddObjectToBatch(BatchDelete& batch, Object* object)
{
    if (object == nullptr)
        return;
    // A persistent object is taken out of the persistent manager before it joins the batch, while
    // its instance id can still be read.
    if (object->IsPersistent())
        if (IPersistentManager* persistent = GetIPersistentManager())
            persistent->MakeObjectUnpersistent(object->GetInstanceID(), 1);
    AddToBatchDelete(batch, object);
}

// Children's subtrees first, then the components, then the game object itself.
void AddHierarchyToBatch(BatchDelete& batch, GameObject& gameObject)
{
    // The same test as in the preparation, so objects that were not prepared are not deleted.
    if (gameObject.IsActivating())
    {
        LogErrorAtLine(kCannotDestroyActivatingGameObject, 1217, gameObject.GetInstanceID());
        return;
    }
    if (Transform* transform = TransformOfGameObject(gameObject))
        for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                AddHierarchyToBatch(batch, *child);
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        AddObjectToBatch(batch, gameObject.GetComponentPtrAtIndex(i));
    AddObjectToBatch(batch, &gameObject);
}

// The caller must hold the object creation lock, as the public functions near the end of this
// section do. Components go before the game object that lists them.
void UnloadGameObjectAndComponentsNoLock(GameObject& gameObject)
{
    // Collected first: deleting a component must not disturb the walk over the list.
    dynamic_array<Object*> components;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Ostra::Component* component = gameObject.GetComponentPtrAtIndex(i))
            components.push_back(component);
    for (size_t i = 0; i < components.size(); ++i)
        delete_object_internal(components[i]);
    delete_object_internal(&gameObject);
}

void UnloadGameObjectHierarchyNoLock(GameObject& gameObject)
{
    if (Transform* transform = TransformOfGameObject(gameObject))
    {
        // The child pointers are copied first, because deleting a child could change the list
        // while it is being walked.
        dynamic_array<GameObject*> children;
        for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                children.push_back(child);
        for (size_t i = 0; i < children.size(); ++i)
            UnloadGameObjectHierarchyNoLock(*children[i]);
    }
    // Comes last: the transform belongs to this game object and was needed to reach the children.
    UnloadGameObjectAndComponentsNoLock(gameObject);
}

// Goes back through the dispatcher when the time comes, so the refusal checks see the state of
// that moment. forceDestroy is false here, and a null object is ignored by the dispatcher.
int DestroyDelayedCall(Object* object, void*)
{
    DestroyObjectHighLevel(object, false);
    return 0;
}

// Null means that no one is asked and objects are destroyed at once.
DestroyNowRefusal gDestroyNowRefusal = nullptr;
} // namespace

void SetDestroyNowRefusal(DestroyNowRefusal refusal)
{
    gDestroyNowRefusal = refusal;
}

DestroyNowRefusal GetDestroyNowRefusal()
{
    return gDestroyNowRefusal;
}

void DestroyObjectHighLevel(Object* object, bool forceDestroy)
{
    if (object == nullptr)
        return;
    // The hook is asked only if there is a manager to postpone the work; without one the object is
    // destroyed now. The delayed call arrives here again with a delay of 0, so a hook that still
    // refuses postpones it once more.
    if (gDestroyNowRefusal != nullptr && GetDelayedCallManagerPtr() != nullptr && gDestroyNowRefusal(*object))
    {
        DestroyObjectDelayed(object, 0.0f);
        return;
    }
    // The order does not matter between these classes, but the plain deletion has to come last,
    // because it skips the callbacks and the unlinking that components and game objects need.
    if (object->IsDerivedFrom(kComponentClass))
        DestroyComponentHighLevel(*static_cast<Ostra::Component*>(object), forceDestroy);
    else if (object->IsDerivedFrom(kGameObjectClass))
        DestroyGameObjectHighLevel(*static_cast<GameObject*>(object));
    else if (object->IsDerivedFrom(kAssetBundleClass))
        LogErrorAtLine("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an AssetBundle.",
                       1473, object->GetInstanceID());
    else
        DestroySingleObject(object);
}

void DestroyObjectDelayed(Object* object, float delay)
{
    // A managers file without the delayed call manager leaves its slot empty.
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (manager == nullptr)
    {
        LogErrorAtLine("Destroying an object later needs the DelayedCallManager, which is not loaded.", 1495,
                       object != nullptr ? object->GetInstanceID() : 0);
        return;
    }
    // The object travels as a PPtr and not as a raw pointer, since it may be gone before the call
    // runs. The frame flags are combined so that either kind of frame can trigger the call.
    manager->CallDelayed(&DestroyDelayedCall, PPtr<Object>(object), delay, nullptr, 0.0f, nullptr,
                                        DelayedCallManager::kRunFixedFrameRate |
                                            DelayedCallManager::kRunDynamicFrameRate |
                                            DelayedCallManager::kRunOnClearAll);
}

// Does not repeat the refusal checks of DestroyGameObjectHighLevel. The order matters:
// deactivation and notifications need intact objects, and unlinking precedes deletion so that the
// parent is not left with a deleted child.
void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    gameObject.Deactivate(kDeactivateForDestroyHierarchy);
    const size_t total = PrepareHierarchyForDestruction(gameObject);
    if (Transform* transform = TransformOfGameObject(gameObject))
        transform->RemoveFromParent(Transform::kRemoveChildLinkAndNodes);
    if (total == 0)
        return;
    BatchDelete batch;
    // The batch is sized by the count from the preparation, so the hierarchy should not change
    // between that pass and the one that fills it.
    CreateBatchDelete(batch, total);
    AddHierarchyToBatch(batch, gameObject);
    CommitBatchDelete(batch);
}

void DestroyTransformComponentAndChildHierarchy(Transform& transform)
{
    // A plain unlink would leave the kept transform pointing at its old parent and sitting in the
    // parent's hierarchy record; it becomes a root of its own instead, keeping its world placement.
    if (transform.GetParent() != nullptr)
        transform.SetParent(nullptr, Transform::kWorldPositionStays);
    // Each destruction detaches its root from this transform; a refused child stays and is passed.
    size_t index = 0;
    // The index moves on only when the number of children did not drop. With three children of
    // which the second stays, the count goes from 3 to 2 at index 0, stays 2 and moves to index 1,
    // then drops to 1, which ends the loop.
    while (index < transform.GetChildrenCount())
    {
        const size_t before = transform.GetChildrenCount();
        if (GameObject* child = transform.GetChild(index).GetGameObjectPtr())
            DestroyGameObjectHierarchy(*child);
        if (transform.GetChildrenCount() >= before)
            ++index;
    }
}

// Deletes directly, without the deactivation, notifications and batch of the destroy path.
// Children are left alone; UnloadGameObjectHierarchy includes them.
void UnloadGameObjectAndComponents(GameObject& gameObject)
{
    LockObjectCreation();
    UnloadGameObjectAndComponentsNoLock(gameObject);
    UnlockObjectCreation();
}

// The lock is taken once around the whole walk, which is why the recursion uses the variant
// without a lock.
void UnloadGameObjectHierarchy(GameObject& gameObject)
{
    LockObjectCreation();
    UnloadGameObjectHierarchyNoLock(gameObject);
    UnlockObjectCreation();
}

// Creating -------------------------------------------------------------------------------------

namespace
{
// The result has an instance id but has not been reset, named or awakened. Callers follow up with
// ActivateGameObject or SetNameAndResetGameObject.
GameObject& NewGameObject(int hideFlags, bool setHideFlags)
{
    GameObject* gameObject = OSTRA_NEW(GameObject, kMemBaseObject)(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(gameObject);
    // A separate flag tells "leave the flags as constructed" from "set them to 0".
    if (setHideFlags)
        gameObject->SetHideFlags(hideFlags);
    return *gameObject;
}
} // namespace

void ActivateGameObject(GameObject& gameObject, const char* name)
{
    // Reset comes before the name so that it cannot undo it, and activation comes last, once the
    // object has been awakened.
    gameObject.Reset();
    gameObject.SetName(SafeName(name));
    gameObject.AwakeFromLoad(kAwakeFromCode);
    gameObject.Activate();
}

// The same preparation as ActivateGameObject without the final activation, for objects that are to
// start inactive.
void SetNameAndResetGameObject(GameObject& gameObject, const char* name)
{
    gameObject.Reset();
    gameObject.SetName(SafeName(name));
    gameObject.AwakeFromLoad(kAwakeFromCode);
}

// Components are added after activation, so they join a game object that has already been switched
// on. A component that fails is logged and the object is returned without it.
GameObject& CreateGameObjectWithVAList(const char* name, const char* firstComponentName, va_list list)
{
    GameObject& gameObject = NewGameObject(0, false);
    ActivateGameObject(gameObject, name);
    AddComponentsFromVAList(gameObject, firstComponentName, list);
    return gameObject;
}

// The component names must end with a null const char*. A null firstComponentName creates the
// object with no added components.
GameObject& CreateGameObject(const char* name, const char* firstComponentName, ...)
{
    va_list list;
    va_start(list, firstComponentName);
    GameObject& gameObject = CreateGameObjectWithVAList(name, firstComponentName, list);
    va_end(list);
    return gameObject;
}

GameObject& CreateGameObjectWithHideFlags(const char* name, bool activate, int hideFlags,
                                          const char* firstComponentName, ...)
{
    GameObject& gameObject = NewGameObject(hideFlags, true);
    // Decides whether the components below are attached to an activated game object or to one that
    // has not been activated.
    if (activate)
        ActivateGameObject(gameObject, name);
    else
        SetNameAndResetGameObject(gameObject, name);
    va_list list;
    va_start(list, firstComponentName);
    AddComponentsFromVAList(gameObject, firstComponentName, list);
    va_end(list);
    return gameObject;
}

// Returns an existing object to its defaults. AwakeFromLoad receives 0 here and not
// kAwakeFromCode, which is used for newly created objects.
void SmartResetObject(Object& object)
{
    object.Reset();
    object.SmartReset();
    object.AwakeFromLoad(0);
}

GameObject* CreatePrimitive(int type)
{
    // Indexed by the primitive type, so the order must match both the type constants and the
    // recipe table below.
    static const char* const kNames[] = {"Sphere", "Capsule", "Cylinder", "Cube", "Plane", "Quad"};
    if (type < 0 || type > kPrimitiveQuad)
        return nullptr;
    return CreatePrimitive(kNames[type], type);
}

GameObject* CreatePrimitive(const char* name, int type)
{
    // What differs between the primitives; MeshFilter and MeshRenderer are common to them.
    struct Recipe
    {
        const char* collider;
        const char* mesh;
    };
    // One row per type in the same order as the names: type 2 is the cylinder, which takes the
    // second CapsuleCollider row and its own mesh.
    static const Recipe kRecipes[] = {
        {"SphereCollider", "New-Sphere.fbx"}, {"CapsuleCollider", "New-Capsule.fbx"},
        {"CapsuleCollider", "New-Cylinder.fbx"}, {"BoxCollider", "Cube.fbx"},
        {"MeshCollider", "New-Plane.fbx"}, {"MeshCollider", "Quad.fbx"}};
    // Negative types are refused as well as those past the table.
    if (type < 0 || type > kPrimitiveQuad)
        return nullptr;
    const Recipe& recipe = kRecipes[type];
    // The cast gives the end marker the type that va_arg reads; an uncast nullptr would be passed
    // as a void pointer.
    GameObject& gameObject = CreateGameObject(name, "MeshFilter", recipe.collider, "MeshRenderer", (const char*)nullptr);
    if (Ostra::Component* meshFilter = gameObject.QueryComponentImplementation(kMeshFilterClass))
        if (gPrimitives->setBuiltinMesh != nullptr)
            gPrimitives->setBuiltinMesh(*meshFilter, recipe.mesh);
    // The cylinder borrows the capsule's collider, so both have their height set to 2. The sphere
    // enters neither branch and keeps the collider as it was created.
    if (type == kPrimitiveCapsule || type == kPrimitiveCylinder)
    {
        Ostra::Component* capsule = gameObject.QueryComponentExactTypeImplementation(kCapsuleColliderClass);
        if (capsule != nullptr && gPrimitives->setCapsuleHeight != nullptr)
            gPrimitives->setCapsuleHeight(*capsule, 2.0f);
    }
    else if (type >= kPrimitiveCube)
    {
        // These colliders were created before the mesh was assigned. Resetting them now lets their
        // defaults be worked out with the mesh in place.
        if (Ostra::Component* collider = gameObject.QueryComponentImplementation(kColliderClass))
            SmartResetObject(*collider);
    }
    if (Ostra::Component* renderer = gameObject.QueryComponentImplementation(kRendererClass))
        if (gPrimitives->setDefaultMaterial != nullptr)
            gPrimitives->setDefaultMaterial(*renderer);
    return &gameObject;
}

// Queries --------------------------------------------------------------------------------------

GameObject* FindGameObjectWithTag(unsigned tag)
{
    GameObjectManager* manager = GetGameObjectManager();
    if (manager == nullptr)
        return nullptr;
    GameObjectListNode& head = manager->taggedNodes;
    // The list is circular with head as its end marker, so the walk ends on returning to head and
    // head itself is not examined. The first match in list order wins.
    for (GameObjectListNode* node = head.next; node != &head; node = node->next)
        if (node->gameObject != nullptr && node->gameObject->GetTag() == tag)
            return node->gameObject;
    return nullptr;
}

Ostra::Component* FindMainCamera()
{
    GameObjectManager* manager = GetGameObjectManager();
    if (manager == nullptr)
        return nullptr;
    // The tagged objects are gathered first and searched afterwards, in list order.
    dynamic_array<GameObject*> tagged;
    GameObjectListNode& head = manager->taggedNodes;
    for (GameObjectListNode* node = head.next; node != &head; node = node->next)
        if (node->gameObject != nullptr && node->gameObject->GetTag() == kMainCameraTag)
            tagged.push_back(node->gameObject);
    for (size_t i = 0; i < tagged.size(); ++i)
    {
        Ostra::Component* camera = tagged[i]->QueryComponentExactTypeImplementation(kCameraClass);
        // The Behaviour test comes before the cast that GetEnabled needs. A disabled camera is
        // passed over, and the search goes on with the next tagged object.
        if (camera != nullptr && camera->IsDerivedFrom(kClassID_Behaviour) && static_cast<Behaviour*>(camera)->GetEnabled())
            return camera;
    }
    return nullptr;
}

namespace
{
// Walks depth first, a parent before its children, and appends to out without clearing it.
// exactType chooses between equal ids and derived classes; with testActivity off the active state
// is ignored.
template<bool exactType, bool testActivity>
void CollectComponentsInChildren(GameObject& gameObject, bool includeInactive, int classID,
                                 dynamic_array<Ostra::Component*>& out)
{
    // An inactive game object contributes none of its own components, but its children are still
    // visited and judged by their own state.
    if (!testActivity || includeInactive || gameObject.IsActive())
    {
        for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            const int id = gameObject.GetComponentClassIDAtIndex(i);
            Ostra::Component* component = gameObject.GetComponentPtrAtIndex(i);
            if (component != nullptr && (exactType ? id == classID : IsDerivedFromImpl::IsDerivedFrom(id, classID)))
                out.push_back(component);
        }
    }
    if (Transform* transform = TransformOfGameObject(gameObject))
        for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                CollectComponentsInChildren<exactType, testActivity>(*child, includeInactive, classID, out);
}

// The search starts at the game object itself, so a component on it is found before one on an
// ancestor.
template<bool exactType>
Ostra::Component* FindAncestorComponent(GameObject& gameObject, int classID)
{
    Transform* transform = TransformOfGameObject(gameObject);
    for (; transform != nullptr; transform = transform->GetParent())
    {
        GameObject* owner = transform->GetGameObjectPtr();
        // The loop step still moves on to the parent, so a transform without an owner does not end
        // the search.
        if (owner == nullptr)
            continue;
        Ostra::Component* found = exactType ? owner->QueryComponentExactTypeImplementation(classID)
                                            : owner->QueryComponentImplementation(classID);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}
} // namespace

void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, int classID,
                             dynamic_array<Ostra::Component*>& out)
{
    CollectComponentsInChildren<false, true>(gameObject, includeInactive, classID, out);
}

// Activity is not tested in this variant, so the true passed on has no effect.
template<bool exactType>
void GetComponentsInChildrenImpl(GameObject& gameObject, int classID, dynamic_array<Ostra::Component*>& out)
{
    CollectComponentsInChildren<exactType, false>(gameObject, true, classID, out);
}
// The template body is only visible here, so both variants are instantiated explicitly for callers
// elsewhere to link against.
template void GetComponentsInChildrenImpl<true>(GameObject&, int, dynamic_array<Ostra::Component*>&);
template void GetComponentsInChildrenImpl<false>(GameObject&, int, dynamic_array<Ostra::Component*>&);

Ostra::Component* FindAncestorComponentImpl(GameObject& gameObject, int classID)
{
    return FindAncestorComponent<false>(gameObject, classID);
}

Ostra::Component* FindAncestorComponentExactTypeImpl(GameObject& gameObject, int classID)
{
    return FindAncestorComponent<true>(gameObject, classID);
}

Ostra::Component* GetComponentWithScript(GameObject& gameObject, int classID, MonoScript* script)
{
    // For native classes the script is ignored and the ordinary query answers.
    if (classID != kClassID_DavaVurudirov)
        return gameObject.QueryComponentImplementation(classID);
    ScriptingClass* scriptClass =
        script != nullptr && gScripting->getScriptClass != nullptr ? gScripting->getScriptClass(script) : nullptr;
    // Without a class there is nothing to compare, so no script component matches, not even the
    // first one.
    if (scriptClass == nullptr)
        return nullptr;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Ostra::Component* component = gameObject.GetComponentPtrAtIndex(i);
        // Native components yield a null script class, which matches nothing. A script derived
        // from the requested one is accepted.
        if (component != nullptr && IsSubclassOrSame(ScriptClassOf(*component), scriptClass))
            return component;
    }
    return nullptr;
}

// Accepts a component or a game object. Null, other kinds of object and detached components give
// null.
Transform* GetTransformFromComponentOrGameObject(Object* object)
{
    if (object == nullptr)
        return nullptr;
    GameObject* gameObject = nullptr;
    if (object->IsDerivedFrom(kComponentClass))
        gameObject = static_cast<Ostra::Component*>(object)->GetGameObjectPtr();
    else if (object->IsDerivedFrom(kGameObjectClass))
        gameObject = static_cast<GameObject*>(object);
    return gameObject != nullptr ? TransformOfGameObject(*gameObject) : nullptr;
}

std::string GetSceneHierarchyPath(Object* object)
{
    if (object == nullptr)
        return std::string();
    GameObject* gameObject = nullptr;
    if (object->IsDerivedFrom(kGameObjectClass))
        gameObject = static_cast<GameObject*>(object);
    else if (object->IsDerivedFrom(kComponentClass))
        gameObject = static_cast<Ostra::Component*>(object)->GetGameObjectPtr();
    if (gameObject == nullptr)
        return std::string();
    std::string path = gameObject->GetName();
    Transform* transform = TransformOfGameObject(*gameObject);
    // Names are put in front while climbing, so the root ends up first: Hand becomes Arm/Hand and
    // then Body/Arm/Hand.
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
        path = std::string(parent->GetName()) + "/" + path;
    return path;
}

std::string GetSceneHierarchyPathDescriptive(Object* object)
{
    std::string path = GetSceneHierarchyPath(object);
    // An empty path is returned without the surrounding words, so callers can still test for "no
    // path".
    if (path.empty())
        return path;
    return "Scene hierarchy path \"" + path + "\"";
}

// A script named Mover gives "Mover (Script)", and a native component gives its class name alone.
std::string GetComponentOrScriptName(Ostra::Component& component)
{
    if (ScriptingClass* klass = ScriptClassOf(component))
        return std::string(ScriptingClassName(klass)) + " (Script)";
    return SafeName(Object::ClassIDToString(component.GetClassID()));
}

std::string OstraObjectToString(Object* object)
{
    if (object == nullptr)
        return "null";
    std::string type;
    // The class test guards the cast, since the object need not be a component.
    ScriptingClass* klass = object->IsDerivedFrom(kComponentClass) ? ScriptClassOf(*static_cast<Ostra::Component*>(object))
                                                                   : nullptr;
    if (klass != nullptr && gScripting->getClassFullName != nullptr)
        type = SafeName(gScripting->getClassFullName(klass));
    else
        type = Format("OstraEngine.%s", SafeName(Object::ClassIDToString(object->GetClassID())));
    // A camera on an object named Eye reads "Eye (OstraEngine.Camera)"; a script shows its full
    // class name in the brackets.
    return Format("%s (%s)", SafeName(object->GetName()), type.c_str());
}

int ExtractTagThrowing(const char* tagName)
{
    std::string message;
    bool nullReference = false;
    unsigned tag = TagManager::kUnknown;
    if (tagName == nullptr)
    {
        message = "Tag: tag name is null.";
        nullReference = true;
    }
    else
    {
        TagManager* tags = GetTagManager();
        // A missing tag manager is treated like an undefined tag.
        tag = tags != nullptr ? tags->StringToTag(tagName) : (unsigned)TagManager::kUnknown;
        if (tag == TagManager::kUnknown)
            message = Format("Tag: %s is not defined.", tagName);
    }
    // An empty message is the sign of success; both failures above fill it in.
    if (message.empty())
        return (int)tag;
    // Without a scripting table the failure is logged as an exception. Where control comes back
    // after the report, the caller receives -1, which stands for no valid tag.
    if (gScripting->raiseException != nullptr)
        gScripting->raiseException(message.c_str(), nullReference);
    else
        DebugStringToFile(message, 0, "GameObjectUtility.cpp", 0, kLogModeException);
    return -1;
}

void SendMessageToEveryone(const MessageIdentifier& message, MessageData& data)
{
    // Ids are collected instead of pointers because a receiver may destroy other game objects
    // during the loop. Objects created meanwhile are not in the list and do not get the message.
    dynamic_array<int> ids;
    Object::FindInstanceIDsOfType(kGameObjectClass, ids);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        Object* object = Object::IDToPointer(ids[i]);
        // The id may no longer lead to an object; the class is tested again before the cast.
        if (object == nullptr || !object->IsDerivedFrom(kGameObjectClass))
            continue;
        GameObject* gameObject = static_cast<GameObject*>(object);
        // Checked at the moment of sending, so an object switched off by an earlier receiver is
        // skipped.
        if (gameObject->IsActive())
            gameObject->SendMessageAny(message, data);
    }
}

void GiveDebuggerChanceToAttachIfRequired()
{
    static bool found = false;
    if (!found)
        found = getenv("OSTRA_GIVE_CHANCE_TO_ATTACH_DEBUGGER") != nullptr;
}
