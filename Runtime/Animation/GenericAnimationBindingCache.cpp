/*
 * Turns animation curve descriptions into handles that read and write values on live components
 * and scripts. CreateGenericBinding hashes a path and attribute into a GenericBinding, the Bind
 * functions resolve that against a Transform's game object into a BoundCurve, and the free
 * functions further down read or write through the BoundCurve. Field offsets come from type trees
 * and are kept in sorted tables, one per component class or script, built on first use. Registered
 * custom bindings take over for attributes that are not plain fields.
 * InitializeGenericAnimationBindingCache must run before the cache is fetched, and script tables
 * are dropped whenever the world is destroyed.
 */
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/GenericBinding.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Animation/Core/Crc32.h"
#include "Runtime/Animation/Core/MuscleTable.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"

namespace OstraEngine
{
namespace Animation
{
namespace
{
// Owned here and null outside the span between Initialize and Cleanup.
GenericAnimationBindingCache* gCache = nullptr;

enum
{
    kClassScript = 114,
    kNotAnimatableFlag = 0x800000,
    kBoolByteFlag = 0x100,
    kAwakeFromAnimation = 16
};

// Top bit of a type tree byte offset, set when the offset is measured inside the script instance.
// For example 0x80000018 means 24 bytes into the instance.
const uint32_t kScriptOffsetBit = 0x80000000u;

// Null and empty text both give 0, so a path hash of 0 means the animated root itself. BindGeneric
// relies on that.
uint32_t Hash(const char* text)
{
    return text == nullptr || *text == 0 ? 0u : trelim::HashKeyString(text);
}

// Returns the bind kind of a type tree node, or 0 when it cannot be bound directly. A UInt8 node
// counts as a bool only with its meta flag set, so ordinary byte numbers are not animated as
// switches.
int Classify(const TypeTreeIterator& node)
{
    const TypeTreeNode* n = node.GetNode();
    if (n == nullptr || (n->m_MetaFlag & kNotAnimatableFlag))
        return 0;
    if (node.Type() == "float")
        return kBindFloat;
    if (node.Type() == "bool" || (node.Type() == "UInt8" && (n->m_MetaFlag & kBoolByteFlag)))
        return kBindBool;
    if (node.Type() == "PPtr<Material>")
        return kBindMaterialField;
    if (node.Type() == "PPtr<Sprite>")
        return kBindSpriteField;
    return 0;
}

// A top-level script field holding an engine object other than a script component: the class ID
// it accepts, and its offset in the script instance; false for any other field.
bool ScriptReferenceField(MonoClass* scriptClass, const char* name, int32_t& classID, int32_t& offset)
{
    // Only fields of class type whose class maps to an engine class ID pass. Script components are
    // refused through kClassScript, and offsets 0 and 0xFFFFFFFF are treated as no usable
    // location.
    MonoClassField* field = mono_class_get_field_from_name(scriptClass, name);
    MonoType* type = field != nullptr ? mono_field_get_type(field) : nullptr;
    if (type == nullptr || mono_type_get_type(type) != MONO_TYPE_CLASS)
        return false;
    const int id = GetClassIDFromScriptingClass(mono_class_from_mono_type(type));
    const uint32_t at = mono_field_get_offset(field);
    if (id == -1 || id == 0 || id == kClassScript || at == 0xFFFFFFFFu || at == 0)
        return false;
    classID = id;
    offset = (int32_t)at;
    return true;
}

// Depth first from the root's children; `state` is the parent's unfinished CRC of its dotted path.
// `scriptClass` is the script's class when the table is a script's.
void CollectFields(const TypeTreeIterator& first, const trelim::crc32* parent, MonoClass* scriptClass,
                   std::vector<CachedBinding>& out)
{
    const bool scriptFields = scriptClass != nullptr;
    for (TypeTreeIterator node = first; !node.IsNull(); node = node.Next())
    {
        // Works on a copy of the parent's CRC so that siblings do not affect each other. For
        // "m_Color" with child "r", the child continues from the state after "m_Color", adds "."
        // and "r", and ends with the hash of "m_Color.r", the same text a curve attribute carries.
        trelim::crc32 state = parent != nullptr ? *parent : trelim::crc32();
        if (parent != nullptr)
            state.process_bytes(".", 1);
        const char* name = node.Name().c_str();
        state.process_bytes(name, std::strlen(name));
        const int kind = Classify(node);
        const uint32_t offset = node.ByteOffset();
        // 0xFFFFFFFF marks a node without an offset. It must be ruled out before the top bit is
        // tested, because it has that bit set too.
        if (kind != 0 && offset != 0xFFFFFFFFu)
        {
            const bool inScript = (offset & kScriptOffsetBit) != 0;
            const bool field = kind == kBindMaterialField || kind == kBindSpriteField;
            // A script's object fields are its own kind below; a component's are kept by class.
            if (inScript == scriptFields && !(field && scriptFields))
            {
                // The class ID is what Lookup hands back for object curves. Floats and bools have
                // none and store -1.
                const int32_t accepts = kind == kBindMaterialField ? kClassMaterial : kind == kBindSpriteField ? kClassSprite : -1;
                CachedBinding entry = {state.checksum(), (int32_t)(offset & ~kScriptOffsetBit), kind, accepts};
                out.push_back(entry);
            }
        }
        int32_t referenced = -1, at = 0;
        // Restricted to top-level nodes because the field is looked up by bare name on the script
        // class, where a nested name could match an unrelated field. Material and sprite kinds are
        // let in again because a script holds them as managed references, so they need this entry
        // instead of the one skipped above.
        if ((kind == 0 || kind == kBindMaterialField || kind == kBindSpriteField) && scriptFields && parent == nullptr && ScriptReferenceField(scriptClass, name, referenced, at))
        {
            CachedBinding entry = {state.checksum(), at, kBindScriptReference, referenced};
            out.push_back(entry);
        }
        // Children are visited even when the node itself was bound or refused, so a struct that
        // has no kind of its own still contributes its members.
        CollectFields(node.Children(), &state, scriptClass, out);
    }
}

// A script's table describes the script's own fields, measured inside its live instance.
CachedComponentBindings* BuildTable(Object& object, const void* scriptKey, MonoObject* scriptInstance = nullptr)
{
    TypeTree tree;
    // Without an instance the class stays null, which also tells CollectFields to keep component
    // fields rather than script fields.
    MonoClass* scriptClass = scriptInstance != nullptr ? mono_object_get_class(scriptInstance) : nullptr;
    if (scriptClass != nullptr)
        GenerateTypeTree(object, tree, kNoTransferInstructionFlags, scriptInstance, mono_class_instance_size(scriptClass));
    else
        GenerateTypeTree(object, tree);
    CachedComponentBindings* table = OSTRA_NEW(CachedComponentBindings, kMemAnimation)();
    table->scriptKey = scriptKey;
    table->classID = object.GetClassID();
    CollectFields(TypeTreeIterator(&tree, 0).Children(), nullptr, scriptClass, table->bindings);
    // Lookup does a binary search on the attribute hash, so the table must stay sorted by it. If
    // two fields share a hash, only the first of them after sorting can be found.
    std::sort(table->bindings.begin(), table->bindings.end(),
              [](const CachedBinding& a, const CachedBinding& b) { return a.attribute < b.attribute; });
    return table;
}

// The vectors own their tables. Clearing afterwards keeps later searches from walking over freed
// pointers.
void FreeTables(std::vector<CachedComponentBindings*>& tables)
{
    for (CachedComponentBindings* table : tables)
        OSTRA_DELETE(table, kMemAnimation);
    tables.clear();
}

Object* FirstComponentOfClass(GameObject& go, int classID)
{
    return go.QueryComponentImplementation(classID);
}

// Finds the first script component, in component order, that runs the given script. An ID of 0
// matches nothing, and further components with the same script are not reached.
DavaVurudirov* ScriptComponent(GameObject& go, int scriptInstanceID)
{
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
    {
        // The class ID is checked first because the static_cast below is valid only for script
        // components.
        if (!IsDerivedFromImpl::IsDerivedFrom(go.GetComponentClassIDAtIndex(i), kClassScript))
            continue;
        DavaVurudirov& script = static_cast<DavaVurudirov&>(go.GetComponentAtIndex(i));
        if (scriptInstanceID != 0 && script.GetScript().GetInstanceID() == scriptInstanceID)
            return &script;
    }
    return nullptr;
}

// Empties the handle so that a failed bind does not leave pointers from an earlier target in it.
// With bind type 0 and no custom binding, the value getters return 0.
void ClearHandle(BoundCurve& bound)
{
    bound.targetPtr = nullptr;
    bound.targetObject = nullptr;
    bound.bindType = 0;
    bound.customBinding = nullptr;
}

// Plain function for the global callback list, which is registered in Initialize and removed in
// Cleanup.
void DidDestroyWorld()
{
    if (gCache != nullptr)
        gCache->DidReloadDomain();
}
} // namespace

// A null component slot means the table has not been built yet. The hash of m_IsActive is kept so
// that BindGeneric compares numbers instead of strings.
GenericAnimationBindingCache::GenericAnimationBindingCache()
{
    std::fill(m_CustomInterfaces, m_CustomInterfaces + kCustomBindingSlots, nullptr);
    std::fill(m_ComponentCaches, m_ComponentCaches + kComponentCacheSlots, nullptr);
    m_IsActiveHash = Hash("m_IsActive");
}

// Frees the tables only. The registered IAnimationBinding objects are not deleted here, so whoever
// registered them keeps ownership.
GenericAnimationBindingCache::~GenericAnimationBindingCache()
{
    for (CachedComponentBindings*& table : m_ComponentCaches)
    {
        OSTRA_DELETE(table, kMemAnimation);
        table = nullptr;
    }
    FreeTables(m_LateClassCaches);
    FreeTables(m_ScriptCaches);
}

// Registers, replaces or, with a null binding, removes the handler for one custom type. List order
// is the order in which handlers are asked, and registering a type again moves it to the end.
void GenericAnimationBindingCache::RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* binding)
{
    if (customType < 0 || customType >= kCustomBindingSlots)
    {
        DebugStringToFile(Format("Custom animation binding type %d is out of range", customType), 0, __FILE__, __LINE__,
                          kLogModeError);
        return;
    }
    // Removing the old entry first keeps each custom type in the list at most once, whatever class
    // it was registered for before.
    m_CustomBindings.erase(std::remove_if(m_CustomBindings.begin(), m_CustomBindings.end(),
                                          [customType](const CustomBinding& c) { return c.customType == customType; }),
                           m_CustomBindings.end());
    m_CustomInterfaces[customType] = binding;
    if (binding != nullptr)
        m_CustomBindings.push_back(CustomBinding{classID, customType});
}

const IAnimationBinding* GenericAnimationBindingCache::GetCustomBinding(int customType) const
{
    return customType >= 0 && customType < kCustomBindingSlots ? m_CustomInterfaces[customType] : nullptr;
}

// Converts the editor's strings into the compact form used for binding. Muscles are tried first,
// then the custom bindings in registration order. If none claims the attribute, customType keeps
// its default and the attribute stays a plain field hash.
void GenericAnimationBindingCache::CreateGenericBinding(const char* path, int classID, int scriptInstanceID,
                                                        const char* attribute, bool isPPtrCurve,
                                                        GenericBinding& out) const
{
    out = GenericBinding();
    out.path = Hash(path);
    out.attribute = Hash(attribute);
    // Only the low 16 bits are kept, so a class ID of -1 becomes 65535. Such values land in the
    // late class list when bound, not in the fixed slots.
    out.classID = (int32_t)(uint16_t)classID;
    out.scriptInstanceID = scriptInstanceID;
    out.isPPtrCurve = isPPtrCurve;
    if (!isPPtrCurve && out.classID == kClassAnimator)
    {
        const int muscle = trelim::animation::FindMuscleIndex(out.attribute);
        if (muscle != -1)
        {
            // From here on the attribute holds a muscle index instead of a hash, and customType is
            // what tells the two apart.
            out.attribute = (uint32_t)muscle;
            out.customType = kMuscleCustomType;
            return;
        }
    }
    const std::string text(attribute != nullptr ? attribute : "");
    for (const CustomBinding& custom : m_CustomBindings)
    {
        const IAnimationBinding* binding = m_CustomInterfaces[custom.customType];
        if (binding == nullptr || !IsDerivedFromImpl::IsDerivedFrom(out.classID, custom.classID))
            continue;
        // Each handler edits a copy, so one that refuses after changing some fields does not
        // disturb what the next handler sees.
        GenericBinding generated = out;
        if (binding->GenerateBinding(text, isPPtrCurve, generated))
        {
            out = generated;
            out.customType = (uint8_t)custom.customType;
            return;
        }
    }
}

// Entry point for value curves. Returns kBindFailed or the value type the curve drives,
// kBoundFloat or kBoundBool. A nonzero custom type is tested first because its attribute need not
// be a field hash.
int GenericAnimationBindingCache::BindGeneric(const GenericBinding& binding, Transform& transform, BoundCurve& bound)
{
    if (binding.customType != 0)
        return BindCustom(binding, transform, bound);
    GameObject* go = transform.GetGameObjectPtr();
    if (go == nullptr)
        return kBindFailed;
    switch (binding.classID)
    {
        case kClassGameObject:
            // The animated root's own object cannot be switched off by its animation.
            if (binding.attribute != m_IsActiveHash || binding.path == 0)
            {
                ClearHandle(bound);
                return kBindFailed;
            }
            ClearHandle(bound);
            bound.bindType = kBindGameObjectActive;
            bound.targetObject = go;
            return kBoundBool;
        // Succeeds without filling in a handle: bound stays exactly as the caller passed it.
        case kClassAnimator:
            return kBoundFloat;
        case kClassScript:
            return BindScript(binding, transform, bound);
        default:
            return BindGenericComponent(binding, transform, bound);
    }
}

// Entry point for object curves on custom bindings and scripts. Object fields of ordinary
// components fail here and are bound through BindPPtrField instead.
int GenericAnimationBindingCache::BindPPtrGeneric(const GenericBinding& binding, Transform& transform, BoundCurve& bound)
{
    if (binding.customType != 0)
        return BindCustom(binding, transform, bound);
    if (binding.classID == kClassScript)
        return BindScript(binding, transform, bound);
    ClearHandle(bound);
    return kBindFailed;
}

// Binds a material or sprite field of an ordinary component. On success the result is the class ID
// the field accepts, not a bound value type.
int GenericAnimationBindingCache::BindPPtrField(const GenericBinding& binding, Transform& transform, BoundCurve& bound)
{
    if (!binding.isPPtrCurve || binding.customType != 0 || binding.classID == kClassScript ||
        binding.classID == kClassGameObject || binding.classID == kClassAnimator)
    {
        ClearHandle(bound);
        return kBindFailed;
    }
    const int result = BindGenericComponent(binding, transform, bound);
    // The handle is already filled in when the kind turns out to be wrong, so it has to be cleared
    // again before failing.
    if (result == kBindFailed || (bound.bindType != kBindMaterialField && bound.bindType != kBindSpriteField))
    {
        ClearHandle(bound);
        return kBindFailed;
    }
    return result;
}

// Resolves the target component and lets the registered handler bind it. The result is whatever
// the handler's BindValue returns.
int GenericAnimationBindingCache::BindCustom(const GenericBinding& binding, Transform& transform, BoundCurve& bound) const
{
    GameObject* go = transform.GetGameObjectPtr();
    const IAnimationBinding* custom = GetCustomBinding(binding.customType);
    if (go == nullptr || custom == nullptr)
        return kBindFailed;
    Object* target = binding.classID == kClassScript ? ScriptComponent(*go, binding.scriptInstanceID)
                                                     : FirstComponentOfClass(*go, binding.classID);
    if (target == nullptr)
        return kBindFailed;
    // The handler works on a candidate that already carries its type, interface and target. The
    // caller's handle is overwritten only on success, so after a failure it still holds what it
    // held before.
    BoundCurve candidate;
    candidate.bindType = binding.customType;
    candidate.customBinding = custom;
    candidate.targetObject = target;
    const int result = custom->BindValue(*target, binding, candidate);
    if (result != kBindFailed)
        bound = candidate;
    return result;
}

// Needs a live managed instance, since the offsets in a script table count from the start of that
// object.
int GenericAnimationBindingCache::BindScript(const GenericBinding& binding, Transform& transform, BoundCurve& bound)
{
    GameObject* go = transform.GetGameObjectPtr();
    DavaVurudirov* script = go != nullptr ? ScriptComponent(*go, binding.scriptInstanceID) : nullptr;
    MonoObject* instance = script != nullptr ? script->GetInstance() : nullptr;
    if (instance == nullptr)
    {
        ClearHandle(bound);
        return kBindFailed;
    }
    // The script object's address identifies the table, so all components running the same script
    // share one. DidReloadDomain drops these keys together with the tables.
    const void* key = script->GetScript().operator->();
    CachedComponentBindings* table = nullptr;
    for (CachedComponentBindings* cached : m_ScriptCaches)
        if (cached->scriptKey == key)
            table = cached;
    if (table == nullptr)
    {
        table = BuildTable(*script, key, instance);
        m_ScriptCaches.push_back(table);
    }
    // The base address is the managed instance, while the target object stays the engine component
    // that owns it.
    return Lookup(*table, binding, *script, instance, bound);
}

// Binds a field of an engine component. The first component met of a class supplies the type tree,
// and later ones reuse the offsets from its table.
int GenericAnimationBindingCache::BindGenericComponent(const GenericBinding& binding, Transform& transform, BoundCurve& bound)
{
    GameObject* go = transform.GetGameObjectPtr();
    Object* component = go != nullptr ? FirstComponentOfClass(*go, binding.classID) : nullptr;
    if (component == nullptr)
    {
        ClearHandle(bound);
        return kBindFailed;
    }
    // Class IDs come from clip data: those past the fixed table are kept in a list of their own.
    CachedComponentBindings* table = nullptr;
    if (binding.classID >= 0 && binding.classID < kComponentCacheSlots)
    {
        // A reference to the slot, so that the newly built table is stored in the cache as well as
        // used here.
        CachedComponentBindings*& slot = m_ComponentCaches[binding.classID];
        if (slot == nullptr)
            slot = BuildTable(*component, nullptr);
        table = slot;
    }
    else
    {
        for (CachedComponentBindings* cached : m_LateClassCaches)
            if (cached->classID == binding.classID)
                table = cached;
        if (table == nullptr)
        {
            table = BuildTable(*component, nullptr);
            // The search above compares the requested class ID, so that is the one stored. If the
            // component reported a different ID of its own, the table would otherwise be missed
            // and built again on each bind.
            table->classID = binding.classID;
            m_LateClassCaches.push_back(table);
        }
    }
    return Lookup(*table, binding, *component, component, bound);
}

// Finds the attribute in a table and points the handle at base plus the field offset. With offset
// 24, targetPtr is 24 bytes past base. The handle is cleared first, so each failure leaves it
// empty.
int GenericAnimationBindingCache::Lookup(const CachedComponentBindings& table, const GenericBinding& binding, Object& target,
                                         void* base, BoundCurve& bound)
{
    // lower_bound returns the first entry not below the hash, which may be a different attribute
    // or the end. Both cases are checked before the entry is used.
    const auto found = std::lower_bound(table.bindings.begin(), table.bindings.end(), binding.attribute,
                                        [](const CachedBinding& entry, uint32_t hash) { return entry.attribute < hash; });
    ClearHandle(bound);
    if (found == table.bindings.end() || found->attribute != binding.attribute)
        return kBindFailed;
    int result = kBindFailed;
    // Curve and field must agree. A value curve on an object field fails, as does an object curve
    // on a float or bool. Object curves return the accepted class ID, for instance kClassMaterial
    // for a material field.
    if (!binding.isPPtrCurve)
        result = found->bindType == kBindBool ? kBoundBool : found->bindType == kBindFloat ? kBoundFloat : kBindFailed;
    else if (found->bindType == kBindScriptReference || found->bindType == kBindMaterialField ||
             found->bindType == kBindSpriteField)
        result = found->classID;
    if (result == kBindFailed)
        return kBindFailed;
    bound.targetObject = &target;
    bound.targetPtr = static_cast<uint8_t*>(base) + found->offset;
    bound.bindType = (uint32_t)found->bindType;
    return result;
}

// Asks each custom binding whose class is the target's class or a base of it. The first non-empty
// answer wins, and an empty string means none recognised the path.
std::string GenericAnimationBindingCache::SerializedPropertyPathToCurveAttribute(Object& target,
                                                                            const char* propertyPath) const
{
    for (const CustomBinding& custom : m_CustomBindings)
    {
        const IAnimationBinding* binding = m_CustomInterfaces[custom.customType];
        if (binding == nullptr || !IsDerivedFromImpl::IsDerivedFrom(target.GetClassID(), custom.classID))
            continue;
        std::string attribute = binding->SerializedPropertyPathToCurveAttribute(target, propertyPath != nullptr ? propertyPath : "");
        if (!attribute.empty())
            return attribute;
    }
    return std::string();
}

// Goes the other way by really binding the curve: find the transform, build the generic binding,
// bind it, then ask the handler that was chosen. A failure at any step gives an empty string.
std::string GenericAnimationBindingCache::CurveAttributeToSerializedPath(GameObject& root,
                                                                         const EditorCurveBinding& editor) const
{
    Transform* rootTransform = root.QueryComponent<Transform>();
    Transform* at = rootTransform != nullptr ? FindRelativeTransformWithPath(*rootTransform, editor.path.c_str(), false)
                                             : nullptr;
    if (at == nullptr)
        return std::string();
    GenericBinding binding;
    CreateGenericBinding(editor.path.c_str(), editor.classID, editor.scriptInstanceID, editor.attribute.c_str(),
                         editor.isPPtrCurve, binding);
    // Only handlers numbered from kFirstCustomBinding upwards are asked for a path. Plain fields
    // and lower types end here.
    if (binding.customType < kFirstCustomBinding)
        return std::string();
    BoundCurve bound;
    if (BindCustom(binding, *at, bound) == kBindFailed || bound.customBinding == nullptr)
        return std::string();
    return bound.customBinding->CurveAttributeToSerializedPath(bound);
}

// Returns the object a curve drives: the game object itself, the matching script component or the
// component of the given class. Null when the path leads nowhere or the component is absent.
Object* GenericAnimationBindingCache::FindAnimatedObject(GameObject& root, const EditorCurveBinding& editor)
{
    Transform* rootTransform = root.QueryComponent<Transform>();
    Transform* at = rootTransform != nullptr ? FindRelativeTransformWithPath(*rootTransform, editor.path.c_str(), false)
                                             : nullptr;
    GameObject* go = at != nullptr ? at->GetGameObjectPtr() : nullptr;
    if (go == nullptr)
        return nullptr;
    if (editor.classID == kClassGameObject)
        return go;
    if (editor.classID == kClassScript)
        return ScriptComponent(*go, editor.scriptInstanceID);
    return FirstComponentOfClass(*go, editor.classID);
}

// Component class tables are kept, since they do not describe script fields. Script tables are
// rebuilt by the next BindScript for each script.
void GenericAnimationBindingCache::DidReloadDomain()
{
    // Field offsets and script keys belong to the scripts that are going away.
    FreeTables(m_ScriptCaches);
}

// Bools and the active state read as 1 or 0, so they can be handled like float curves.
float GetBoundCurveFloatValue(const BoundCurve& bound)
{
    switch (bound.bindType)
    {
        case kBindFloat: return *static_cast<const float*>(bound.targetPtr);
        case kBindBool: return *static_cast<const uint8_t*>(bound.targetPtr) != 0 ? 1.0f : 0.0f;
        case kBindGameObjectActive:
            return static_cast<GameObject*>(bound.targetObject)->IsSelfActive() ? 1.0f : 0.0f;
        // For custom curves bindType starts out as the custom type, so a registered type must not
        // share a number with the cases above, or the value would be read through targetPtr
        // instead of its handler.
        default: return bound.customBinding != nullptr ? bound.customBinding->GetFloatValue(bound) : 0.0f;
    }
}

// Writes on/off targets only. Handles other than the active state are treated as one byte at
// targetPtr, so a float handle must not be passed: a single byte of it would be overwritten.
bool SetBoundCurveFloatValueOther(const BoundCurve& bound, float value)
{
    // Values within 0.001 of zero count as off, so 0.0005 switches off while 0.5 and -0.5 both
    // switch on. NaN fails both comparisons and is off.
    const bool on = value > 0.001f || value < -0.001f;
    if (bound.bindType == kBindGameObjectActive)
    {
        static_cast<GameObject*>(bound.targetObject)->SetSelfActive(on);
        // False is returned here even if the active state did change.
        return false;
    }
    uint8_t& field = *static_cast<uint8_t*>(bound.targetPtr);
    const bool changed = (field != 0) != on;
    field = on ? 1 : 0;
    return changed;
}

// Returns an instance ID however the reference is stored. Component fields hold a PPtr with the ID
// in it, while script fields hold a managed pointer that must be translated. An empty handle gives
// 0.
int32_t GetBoundCurveIntValue(const BoundCurve& bound)
{
    if (bound.bindType == kBindMaterialField || bound.bindType == kBindSpriteField)
        return static_cast<const PPtr<Object>*>(bound.targetPtr)->GetInstanceID();
    if (bound.bindType == kBindScriptReference)
        return Scripting::GetInstanceIDFor(*static_cast<MonoObject* const*>(bound.targetPtr));
    return bound.customBinding != nullptr ? bound.customBinding->GetPPtrValue(bound) : 0;
}

namespace
{
// The class of the script field at `slot` inside the script component's live instance.
MonoClass* ScriptFieldClassAt(const BoundCurve& bound)
{
    DavaVurudirov* script = dynamic_cast<DavaVurudirov*>(bound.targetObject);
    MonoObject* instance = script != nullptr ? script->GetInstance() : nullptr;
    if (instance == nullptr)
        return nullptr;
    // Undoes the addition made in Lookup: a targetPtr 24 bytes past the instance gives offset 24,
    // which is then matched against the class's fields.
    const uint32_t offset = (uint32_t)(static_cast<const char*>(bound.targetPtr) - reinterpret_cast<const char*>(instance));
    // Mono lists only the fields a class declares itself, so the parents are walked to find
    // inherited ones.
    for (MonoClass* klass = mono_object_get_class(instance); klass != nullptr; klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
            if (mono_field_get_offset(field) == offset && mono_type_get_type(mono_field_get_type(field)) == MONO_TYPE_CLASS)
                return mono_class_from_mono_type(mono_field_get_type(field));
    }
    return nullptr;
}
} // namespace

// Returns true only when a field was written directly and its value changed. Refused objects,
// unchanged values and custom bindings all return false.
bool SetBoundCurveIntValue(const BoundCurve& bound, int32_t instanceID)
{
    if (bound.bindType == kBindMaterialField || bound.bindType == kBindSpriteField)
    {
        // A key naming an object of another class leaves the field as it is: the component would
        // read it as a material or a sprite.
        const int accepts = bound.bindType == kBindMaterialField ? kClassMaterial : kClassSprite;
        // ID 0 clears the field. If no object is found for a nonzero ID, the class check is
        // skipped and the ID is still stored.
        Object* value = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
        if (value != nullptr && !IsDerivedFromImpl::IsDerivedFrom(value->GetClassID(), accepts))
            return false;
        PPtr<Object>& field = *static_cast<PPtr<Object>*>(bound.targetPtr);
        if (field.GetInstanceID() == instanceID)
            return false;
        field.SetInstanceID(instanceID);
        return true;
    }
    if (bound.bindType == kBindScriptReference)
    {
        MonoObject** slot = static_cast<MonoObject**>(bound.targetPtr);
        // A null value, from ID 0 or from an ID without a wrapper, skips the type check and clears
        // the slot.
        MonoObject* value = instanceID != 0 ? Scripting::GetScriptingWrapperForInstanceID(instanceID) : nullptr;
        // A key naming an object the field's type cannot hold leaves the field as it is: the
        // scripts would read an object of the wrong class through it.
        if (value != nullptr)
        {
            MonoClass* fieldClass = ScriptFieldClassAt(bound);
            if (fieldClass == nullptr || mono_object_isinst(value, fieldClass) == nullptr)
                return false;
        }
        if (*slot == value)
            return false;
        // The slot lies inside a managed object, so the store must go through the write barrier.
        // With a plain assignment the garbage collector could miss the new reference.
        mono_gc_wbarrier_generic_store(slot, value);
        return true;
    }
    if (bound.customBinding != nullptr)
        bound.customBinding->SetPPtrValue(bound, instanceID);
    return false;
}

// The setters above write fields straight into memory without telling the owner. This call gives
// the target its chance to react to them.
void BoundCurveValueAwakeGeneric(Object& target)
{
    target.AwakeFromLoad(kAwakeFromAnimation);
}

// Dereferences the pointer without a check, so callers that may run before Initialize or after
// Cleanup should ask HasGenericAnimationBindingCache first.
GenericAnimationBindingCache& GetGenericAnimationBindingCache()
{
    return *gCache;
}

bool HasGenericAnimationBindingCache()
{
    return gCache != nullptr;
}

// Repeated calls do nothing, so the callback is registered once per cache.
void InitializeGenericAnimationBindingCache()
{
    if (gCache != nullptr)
        return;
    // Must come before the cache is created, because its constructor already computes a hash.
    trelim::crc32_table_t::init_table();
    gCache = OSTRA_NEW(GenericAnimationBindingCache, kMemAnimation)();
    GlobalCallbacks::Get().didDestroyWorld.Register(&DidDestroyWorld);
}

void CleanupGenericAnimationBindingCache()
{
    if (gCache == nullptr)
        return;
    // The callback is removed before the cache is deleted. Resetting the pointer afterwards makes
    // the Has check false and allows Initialize to run again.
    GlobalCallbacks::Get().didDestroyWorld.Unregister(&DidDestroyWorld);
    OSTRA_DELETE(gCache, kMemAnimation);
    gCache = nullptr;
}
} // namespace Animation
} // namespace OstraEngine
