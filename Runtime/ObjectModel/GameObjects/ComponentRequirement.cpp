/*
 * Holds the rules that say which component classes need, exclude or may repeat one another on a
 * game object, and answers queries by class ID. The tables are created when first needed and
 * filled by the first query that goes through InitComponentRequirements. Need and conflict rules
 * are spread to derived classes as they are added, so a query is a single map lookup. The game
 * object asks for conflicts through a function pointer that StaticInitialize installs and
 * StaticDestroy takes away.
 */
#include "Runtime/ObjectModel/GameObjects/ComponentRequirement.h"

#include <algorithm>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/Object.h"

bool vector_set_int::contains(int value) const
{
    return std::binary_search(begin(), end(), value);
}

bool vector_set_int::insert(int value)
{
    // Finds the first value not below the new one, which is where it must go to keep the order
    // that contains relies on. With storage {3, 7, -1}, inserting 5 finds index 1 and gives {3, 5,
    // 7, -1}. A value above the rest finds the slot of the -1, which moves back and stays last.
    const int* at = std::lower_bound(begin(), end(), value);
    if (at != end() && *at == value)
        return false;
    m_Data.insert(m_Data.begin() + (at - begin()), value);
    return true;
}

namespace
{
typedef std::map<int, vector_set_int> ClassIDSetMap;

struct RequirementTables
{
    ClassIDSetMap required;
    ClassIDSetMap conflicting;
    std::set<int> allowsMultipleInclusion;
    std::set<int> allowReplacement;
};

// The tables' memory label.
const MemLabelIdentifier kRequirementsLabel = kMemResource;

RequirementTables* gTables = nullptr;
bool gRequirementsFilled = false;

RequirementTables& Tables()
{
    // Queries may come before the registered initialiser in tools and tests.
    if (gTables == nullptr)
        ComponentRequirements::StaticInitialize();
    return *gTables;
}

// The derived classes are taken from the registry at the time of the call, so a class registered
// later does not get the rule until the tables are filled again.
void AddToSelfAndDerived(ClassIDSetMap& map, int classID, int value)
{
    dynamic_array<int> classes;
    Object::FindAllDerivedClasses(classID, classes, false);
    // A class the registry does not know yet still gets its own rule.
    if (std::find(classes.begin(), classes.end(), classID) == classes.end())
        classes.push_back(classID);
    for (size_t i = 0; i < classes.size(); ++i)
        map[classes[i]].insert(value);
}

const int* ConflictingClassesForGameObject(int classID)
{
    // The pointer leads into the table's own storage and holds until that set changes or the
    // tables are destroyed. A class without conflicts gives a list that starts with -1, not null.
    return FindConflictingComponents(classID).terminated();
}

void RegisterRequired(const int* classes, size_t count, int required)
{
    for (size_t i = 0; i < count; ++i)
        AddRequiredComponentIMPL(classes[i], required);
}

void RegisterConflicts(const int* classes, size_t count, const int* others, size_t otherCount)
{
    for (size_t i = 0; i < count; ++i)
        for (size_t j = 0; j < otherCount; ++j)
            AddConflictingComponentIMPL(classes[i], others[j]);
}

#define COUNT_OF(a) (sizeof(a) / sizeof((a)[0]))

// A value added twice is kept once, so a list may name a base class and its subclass together. A
// conflict is stored for the first class only: two classes that must exclude each other whichever
// comes first have to be registered in both directions, as MeshFilter and TextMesh are.
void RegisterAllRules()
{
    static const int needTransform[] = {kClassID_Renderer, kClassID_MeshFilter, kClassID_ParticleAnimator, kClassID_EllipsoidParticleEmitter,
                                        kClassID_WorldParticleCollider, kClassID_ParticleSystem, kClassID_ParticleSystemRenderer, kClassID_Camera,
                                        kClassID_Light, kClassID_SpriteRenderer, kClassID_Rigidbody, kClassID_Rigidbody2D, kClassID_Collider2D, kClassID_Joint2D,
                                        kClassID_GUIElement, kClassID_AudioSource, kClassID_AudioListener, kClassID_AudioReverbZone, kClassID_TextMesh,
                                        kClassID_Collider, kClassID_Halo, kClassID_Cloth};
    RegisterRequired(needTransform, COUNT_OF(needTransform), kClassID_Transform);
    static const int needRigidbody2D[] = {kClassID_Joint2D, kClassID_ConstantForce2D};
    RegisterRequired(needRigidbody2D, COUNT_OF(needRigidbody2D), kClassID_Rigidbody2D);
    static const int needAudio[] = {kClassID_AudioLowPassFilter, kClassID_AudioEchoFilter, kClassID_AudioDistortionFilter,
                                    kClassID_AudioReverbFilter, kClassID_AudioHighPassFilter, kClassID_AudioChorusFilter};
    RegisterRequired(needAudio, COUNT_OF(needAudio), kClassID_AudioBehaviour);
    AddRequiredComponentIMPL(kClassID_TextMesh, kClassID_MeshRenderer);
    static const int needRigidbody[] = {kClassID_Joint, kClassID_ConstantForce};
    RegisterRequired(needRigidbody, COUNT_OF(needRigidbody), kClassID_Rigidbody);
    static const int needCamera[] = {kClassID_FlareLayer, kClassID_GUILayer};
    RegisterRequired(needCamera, COUNT_OF(needCamera), kClassID_Camera);
    AddRequiredComponentIMPL(kClassID_Canvas, kClassID_RectTransform);
    AddRequiredComponentIMPL(kClassID_Cloth, kClassID_SkinnedMeshRenderer);

    static const int meshFilter[] = {kClassID_MeshFilter}, meshFilterOthers[] = {kClassID_TextMesh, kClassID_SpriteRenderer};
    RegisterConflicts(meshFilter, 1, meshFilterOthers, COUNT_OF(meshFilterOthers));
    static const int textMesh[] = {kClassID_TextMesh};
    RegisterConflicts(textMesh, 1, meshFilter, 1);
    static const int meshRenderer[] = {kClassID_MeshRenderer}, sprite[] = {kClassID_SpriteRenderer};
    RegisterConflicts(meshRenderer, 1, sprite, 1);
    static const int spriteOthers[] = {kClassID_MeshFilter, kClassID_MeshRenderer};
    RegisterConflicts(sprite, 1, spriteOthers, COUNT_OF(spriteOthers));
    static const int physics3D[] = {kClassID_Rigidbody, kClassID_Collider, kClassID_Joint, kClassID_ConstantForce};
    static const int physics2D[] = {kClassID_Rigidbody2D, kClassID_Collider2D, kClassID_Joint2D};
    RegisterConflicts(physics3D, COUNT_OF(physics3D), physics2D, COUNT_OF(physics2D));
    RegisterConflicts(physics2D, COUNT_OF(physics2D), physics3D, COUNT_OF(physics3D));
    static const int update2D[] = {kClassID_PhysicsUpdateBehaviour2D}, update2DOthers[] = {kClassID_Rigidbody, kClassID_Collider, kClassID_Joint};
    RegisterConflicts(update2D, 1, update2DOthers, COUNT_OF(update2DOthers));
    static const int effector[] = {kClassID_Effector2D}, effectorOthers[] = {kClassID_Rigidbody, kClassID_Collider, kClassID_Effector2D};
    // Effector2D stands in its own conflict list. The count in CanAddComponent sees only
    // components derived from the class being added, so this entry is what keeps two different
    // Effector2D subclasses off one game object.
    RegisterConflicts(effector, 1, effectorOthers, COUNT_OF(effectorOthers));

    static const int multiple[] = {kClassID_SpringJoint2D, kClassID_DistanceJoint2D, kClassID_FixedJoint2D, kClassID_FrictionJoint2D,
                                   kClassID_HingeJoint2D, kClassID_RelativeJoint2D, kClassID_TargetJoint2D, kClassID_SliderJoint2D,
                                   kClassID_WheelJoint2D, kClassID_ConstantForce2D, kClassID_HingeJoint, kClassID_FixedJoint, kClassID_CharacterJoint,
                                   kClassID_ConfigurableJoint, kClassID_SpringJoint, kClassID_AudioSource, kClassID_OffMeshLink, kClassID_Skybox,
                                   kClassID_DavaVurudirov, kClassID_NetworkView, kClassID_BoxCollider, kClassID_SphereCollider,
                                   kClassID_CapsuleCollider, kClassID_MeshCollider, kClassID_CircleCollider2D, kClassID_BoxCollider2D,
                                   kClassID_EdgeCollider2D, kClassID_PolygonCollider2D};
    for (size_t i = 0; i < COUNT_OF(multiple); ++i)
        AddAllowsMultipleInclusionIMPL(multiple[i]);
}
} // namespace

namespace ComponentRequirements
{
void StaticInitialize()
{
    if (gTables == nullptr)
        gTables = OSTRA_NEW(RequirementTables, kRequirementsLabel)();
    // Makes the next query fill the tables again, even when they already existed, from the classes
    // registered by then.
    gRequirementsFilled = false;
    SetFindConflictingClassesFunction(&ConflictingClassesForGameObject);
}

void StaticDestroy()
{
    // The hook goes first: called after the delete, it would reach Tables() and create the tables
    // anew.
    SetFindConflictingClassesFunction(nullptr);
    OSTRA_DELETE(gTables, kRequirementsLabel);
    gTables = nullptr;
    gRequirementsFilled = false;
}
} // namespace ComponentRequirements

namespace
{
void InitializeRequirementsFromRegistry(void*)
{
    ComponentRequirements::StaticInitialize();
    InstallGameObjectUtilityHooks();
}
void CleanupRequirementsFromRegistry(void*) { ComponentRequirements::StaticDestroy(); }
RegisterRuntimeInitializeAndCleanup gComponentRequirementsRegistration(&InitializeRequirementsFromRegistry,
                                                                       &CleanupRequirementsFromRegistry, 0);
} // namespace

void InitComponentRequirements()
{
    // Must come before the test below, because Tables() may run StaticInitialize, which resets
    // gRequirementsFilled.
    RequirementTables& tables = Tables();
    if (gRequirementsFilled)
        return;
    // The fill starts these three tables from empty. allowReplacement is left alone:
    // RegisterAllRules adds nothing to it, so entries made by other callers could not be restored.
    tables.required.clear();
    tables.conflicting.clear();
    tables.allowsMultipleInclusion.clear();
    gRequirementsFilled = true;
    RegisterAllRules();
}

const vector_set_int& FindRequiredComponentsForComponent(int classID)
{
    InitComponentRequirements();
    return Tables().required[classID];
}

const vector_set_int& FindConflictingComponents(int classID)
{
    InitComponentRequirements();
    return Tables().conflicting[classID];
}

bool DoesComponentAllowMultipleInclusion(int classID)
{
    InitComponentRequirements();
    return Tables().allowsMultipleInclusion.count(classID) != 0;
}

void FindAllRequiredComponentsRecursive(int classID, std::set<int>& result)
{
    // A class already in the result ends its branch, so classes that need each other do not
    // recurse forever. Starting from Cloth, the result takes in Transform and SkinnedMeshRenderer
    // and then whatever those need. The set is sorted by class ID, so it does not tell in which
    // order to add them.
    if (!result.insert(classID).second)
        return;
    // Copy: the recursion may insert new keys into the map the set lives in.
    const vector_set_int required = FindRequiredComponentsForComponent(classID);
    for (vector_set_int::const_iterator it = required.begin(); it != required.end(); ++it)
        FindAllRequiredComponentsRecursive(*it, result);
}

void AddRequiredComponentIMPL(int classID, int requiredClassID)
{
    AddToSelfAndDerived(Tables().required, classID, requiredClassID);
}

void AddConflictingComponentIMPL(int classID, int conflictingClassID)
{
    // -1 ends a conflict list. Stored as a value it would sort first and hide the rest of the set
    // from a reader that stops at it.
    if (classID == -1 || conflictingClassID == -1)
        return;
    AddToSelfAndDerived(Tables().conflicting, classID, conflictingClassID);
}

void AddAllowsMultipleInclusionIMPL(int classID)
{
    // Unlike needs and conflicts, this permission is not passed down to derived classes: each
    // class that may repeat has to be named itself.
    Tables().allowsMultipleInclusion.insert(classID);
}

void AddAllowComponentReplacementIMPL(int classID)
{
    Tables().allowReplacement.insert(classID);
}

int GetAllowComponentReplacementClass(int classID)
{
    const std::set<int>& allowed = Tables().allowReplacement;
    // The nearest class wins, and the walk stops at ID 0 or below without testing it. The built-in
    // rules need not be filled in first, as they do not touch this set.
    for (int id = classID; id > 0; id = Object::GetSuperClassID(id))
        if (allowed.count(id) != 0)
            return id;
    return -1;
}

bool CanAddComponent(GameObject& gameObject, int classID)
{
    // The count includes components of derived classes, while the permission is looked up for
    // exactly classID. By the built-in rules a second AudioSource passes this test and a second
    // Camera does not.
    if (gameObject.CountDerivedComponents(classID) != 0 && !DoesComponentAllowMultipleInclusion(classID))
        return false;
    return gameObject.FindConflictingComponentPtr(classID) == nullptr;
}

bool CheckForAbstractClass(GameObject& gameObject, int classID, std::string* errorString)
{
    RTTI* rtti = Object::ClassIDToRTTI(classID);
    // An unregistered class ID passes as not abstract. The message is built only on a refusal and
    // joins the derived class names in the form 'A' or 'B'.
    if (rtti == nullptr || !rtti->isAbstract)
        return true;
    if (errorString != nullptr)
    {
        dynamic_array<int> derived;
        Object::FindAllDerivedClasses(classID, derived, true);
        std::string names;
        for (size_t i = 0; i < derived.size(); ++i)
        {
            if (!names.empty())
                names += " or ";
            names += "'";
            names += Object::ClassIDToString(derived[i]);
            names += "'";
        }
        *errorString = Format("Adding component failed. Add required component of type %s to the game object '%s' first.",
                              names.c_str(), gameObject.GetName());
    }
    return false;
}

FindConflictingClassesFunction GetComponentRequirementsConflictFunction()
{
    return &ConflictingClassesForGameObject;
}
