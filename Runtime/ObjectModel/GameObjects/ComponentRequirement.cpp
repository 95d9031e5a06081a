#include "Runtime/ObjectModel/GameObjects/ComponentRequirement.h"

#include <algorithm>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Objects/Object.h"

bool vector_set_int::contains(int value) const
{
    return std::binary_search(begin(), end(), value);
}

bool vector_set_int::insert(int value)
{
    const int* at = std::lower_bound(begin(), end(), value);
    if (at != end() && *at == value)
        return false;
    m_Data.insert(m_Data.begin() + (at - begin()), value);
    return true;
}

namespace
{
// Class IDs the rules name.
enum
{
    kComponent = 2, kTransform = 4, kParticleAnimator = 12, kEllipsoidParticleEmitter = 15, kCamera = 20,
    kMeshRenderer = 23, kRenderer = 25, kMeshFilter = 33, kSkybox = 45, kRigidbody2D = 50, kCollider2D = 53,
    kRigidbody = 54, kCollider = 56, kJoint = 57, kCircleCollider2D = 58, kHingeJoint = 59,
    kPolygonCollider2D = 60, kBoxCollider2D = 61, kMeshCollider = 64, kBoxCollider = 65, kEdgeCollider2D = 68,
    kConstantForce = 75, kWorldParticleCollider = 76, kAudioListener = 81, kAudioSource = 82, kGUILayer = 92,
    kTextMesh = 102, kLight = 108, kScriptComponent = 114, kHalo = 122, kFlareLayer = 124, kGUIElement = 133,
    kSphereCollider = 135, kCapsuleCollider = 136, kSkinnedMeshRenderer = 137, kFixedJoint = 138,
    kCharacterJoint = 144, kSpringJoint = 145, kNetworkView = 148, kConfigurableJoint = 153,
    kAudioReverbFilter = 164, kAudioHighPassFilter = 165, kAudioChorusFilter = 166, kAudioReverbZone = 167,
    kAudioEchoFilter = 168, kAudioLowPassFilter = 169, kAudioDistortionFilter = 170, kAudioBehaviour = 180,
    kCloth = 183, kOffMeshLink = 191, kParticleSystem = 198, kParticleSystemRenderer = 199,
    kSpriteRenderer = 212, kCanvas = 223, kRectTransform = 224, kJoint2D = 230, kSpringJoint2D = 231,
    kDistanceJoint2D = 232, kHingeJoint2D = 233, kSliderJoint2D = 234, kWheelJoint2D = 235,
    kPhysicsUpdateBehaviour2D = 246, kConstantForce2D = 247, kEffector2D = 248, kRelativeJoint2D = 254,
    kFixedJoint2D = 255, kFrictionJoint2D = 256, kTargetJoint2D = 257
};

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

void RegisterAllRules()
{
    static const int needTransform[] = {kRenderer, kMeshFilter, kParticleAnimator, kEllipsoidParticleEmitter,
                                        kWorldParticleCollider, kParticleSystem, kParticleSystemRenderer, kCamera,
                                        kLight, kSpriteRenderer, kRigidbody, kRigidbody2D, kCollider2D, kJoint2D,
                                        kGUIElement, kAudioSource, kAudioListener, kAudioReverbZone, kTextMesh,
                                        kCollider, kHalo, kCloth};
    RegisterRequired(needTransform, COUNT_OF(needTransform), kTransform);
    static const int needRigidbody2D[] = {kJoint2D, kConstantForce2D};
    RegisterRequired(needRigidbody2D, COUNT_OF(needRigidbody2D), kRigidbody2D);
    static const int needAudio[] = {kAudioLowPassFilter, kAudioEchoFilter, kAudioDistortionFilter,
                                    kAudioReverbFilter, kAudioHighPassFilter, kAudioChorusFilter};
    RegisterRequired(needAudio, COUNT_OF(needAudio), kAudioBehaviour);
    AddRequiredComponentIMPL(kTextMesh, kMeshRenderer);
    static const int needRigidbody[] = {kJoint, kConstantForce};
    RegisterRequired(needRigidbody, COUNT_OF(needRigidbody), kRigidbody);
    static const int needCamera[] = {kFlareLayer, kGUILayer};
    RegisterRequired(needCamera, COUNT_OF(needCamera), kCamera);
    AddRequiredComponentIMPL(kCanvas, kRectTransform);
    AddRequiredComponentIMPL(kCloth, kSkinnedMeshRenderer);

    static const int meshFilter[] = {kMeshFilter}, meshFilterOthers[] = {kTextMesh, kSpriteRenderer};
    RegisterConflicts(meshFilter, 1, meshFilterOthers, COUNT_OF(meshFilterOthers));
    static const int textMesh[] = {kTextMesh};
    RegisterConflicts(textMesh, 1, meshFilter, 1);
    static const int meshRenderer[] = {kMeshRenderer}, sprite[] = {kSpriteRenderer};
    RegisterConflicts(meshRenderer, 1, sprite, 1);
    static const int spriteOthers[] = {kMeshFilter, kMeshRenderer};
    RegisterConflicts(sprite, 1, spriteOthers, COUNT_OF(spriteOthers));
    static const int physics3D[] = {kRigidbody, kCollider, kJoint, kConstantForce};
    static const int physics2D[] = {kRigidbody2D, kCollider2D, kJoint2D};
    RegisterConflicts(physics3D, COUNT_OF(physics3D), physics2D, COUNT_OF(physics2D));
    RegisterConflicts(physics2D, COUNT_OF(physics2D), physics3D, COUNT_OF(physics3D));
    static const int update2D[] = {kPhysicsUpdateBehaviour2D}, update2DOthers[] = {kRigidbody, kCollider, kJoint};
    RegisterConflicts(update2D, 1, update2DOthers, COUNT_OF(update2DOthers));
    static const int effector[] = {kEffector2D}, effectorOthers[] = {kRigidbody, kCollider, kEffector2D};
    RegisterConflicts(effector, 1, effectorOthers, COUNT_OF(effectorOthers));

    static const int multiple[] = {kSpringJoint2D, kDistanceJoint2D, kFixedJoint2D, kFrictionJoint2D,
                                   kHingeJoint2D, kRelativeJoint2D, kTargetJoint2D, kSliderJoint2D,
                                   kWheelJoint2D, kConstantForce2D, kHingeJoint, kFixedJoint, kCharacterJoint,
                                   kConfigurableJoint, kSpringJoint, kAudioSource, kOffMeshLink, kSkybox,
                                   kScriptComponent, kNetworkView, kBoxCollider, kSphereCollider,
                                   kCapsuleCollider, kMeshCollider, kCircleCollider2D, kBoxCollider2D,
                                   kEdgeCollider2D, kPolygonCollider2D};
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
    gRequirementsFilled = false;
    SetFindConflictingClassesFunction(&ConflictingClassesForGameObject);
}

void StaticDestroy()
{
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
    RequirementTables& tables = Tables();
    if (gRequirementsFilled)
        return;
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
    if (classID == -1 || conflictingClassID == -1)
        return;
    AddToSelfAndDerived(Tables().conflicting, classID, conflictingClassID);
}

void AddAllowsMultipleInclusionIMPL(int classID)
{
    Tables().allowsMultipleInclusion.insert(classID);
}

void AddAllowComponentReplacementIMPL(int classID)
{
    Tables().allowReplacement.insert(classID);
}

int GetAllowComponentReplacementClass(int classID)
{
    const std::set<int>& allowed = Tables().allowReplacement;
    for (int id = classID; id > 0; id = Object::GetSuperClassID(id))
        if (allowed.count(id) != 0)
            return id;
    return -1;
}

bool CanAddComponent(GameObject& gameObject, int classID)
{
    if (gameObject.CountDerivedComponents(classID) != 0 && !DoesComponentAllowMultipleInclusion(classID))
        return false;
    return gameObject.FindConflictingComponentPtr(classID) == nullptr;
}

bool CheckForAbstractClass(GameObject& gameObject, int classID, std::string* errorString)
{
    RTTI* rtti = Object::ClassIDToRTTI(classID);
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
