/*
 * Turns the level list of a group into one slot in the global LOD group manager and into a slot
 * number and level bits on the scene nodes of its renderers. Create asks the manager for a slot
 * and then stamps the nodes; Cleanup undoes both, working from the list of cached renderers.
 * Loading, activation and the setters for size, point, levels and enabled state go through this
 * pair, while the fade setters and transform changes refresh the slot in place. The manager may
 * move a group to another slot, and it then calls back so that the nodes follow.
 */
#include "Runtime/Camera/LOD/LODGroup.h"

#include <cmath>

#include "Runtime/Camera/LOD/LODGroupManager.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"

namespace
{
// When this bit is absent from a transform message, the world size is taken as unchanged and just
// the reference point is moved.
enum { kScaleChangedBit = 8 };

const char* const kForceOutsideLevelsWarning = "SetLODs: Attempting to force a LOD outside the number available LODs";

void LODGroupTransformChangedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<LODGroup*>(receiver)->OnTransformChanged(data.GetInt());
}

// Null for a renderer that has no scene handle (-1). Callers then skip the stamp but still keep
// the renderer cached.
SceneNode* SceneNodeOf(Renderer& renderer)
{
    return renderer.GetSceneHandle() != -1 ? &GetRendererScene().GetRendererNode(renderer.GetSceneHandle()) : nullptr;
}
} // namespace

template<class TransferFunction>
void LODGroup::LOD::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
    transfer.Transfer(fadeTransitionWidth, "fadeTransitionWidth");
    transfer.Transfer(renderers, "renderers");
}

// Differs from LOD::Transfer by the fade mode per level, which UpgradeFrom50Asset folds into one
// mode for the whole group.
template<class TransferFunction>
void LODGroup::LODStruct50::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
    transfer.Transfer(fadeMode, "fadeMode");
    transfer.Transfer(fadeTransitionWidth, "fadeTransitionWidth");
    transfer.Transfer(renderers, "renderers");
}

// Starts at index -1, so setters called before activation just store their value:
// SyncLODGroupManager returns on -1 and the fade setters want an index above 0.
LODGroup::LODGroup(MemLabelIdentifier label, ObjectCreationMode mode)
    : Ostra::Component(label, mode), m_LocalReferencePoint(0.0f, 0.0f, 0.0f), m_Size(1.0f), m_FadeMode(kFadeModeNone),
      m_AnimateCrossFading(false), m_LODGroupManagerIndex(-1), m_Enabled(true), m_CachedRenderers(label)
{
}

LODGroup::~LODGroup()
{
    // Deactivation has released the group; a group destroyed without it leaves no renderer
    // pointing at it.
    for (size_t i = 0; i < m_CachedRenderers.size(); ++i)
        m_CachedRenderers[i]->SetLODGroup(nullptr);
}

void LODGroup::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID_LODGroup, kTransformChanged, &LODGroupTransformChangedHandler, 100000);
}

// ---- registration --------------------------------------------------------------------------------

void LODGroup::Create()
{
    LODGroupManager* manager = GetLODGroupManagerPtr();
    // A disabled group, or one without a manager, takes slot 0. Its renderers are registered all
    // the same, so the ownership of renderers does not depend on the enabled flag.
    if (m_Enabled && manager != nullptr)
        m_LODGroupManagerIndex = manager->AddLODGroup(*this, GetWorldReferencePoint(), GetWorldSpaceSize());
    else
        m_LODGroupManagerIndex = 0;
    // Has to follow the slot assignment, because the index is copied into the scene nodes here.
    RegisterCachedRenderers();
}

void LODGroup::RegisterCachedRenderers()
{
    // The manager keeps its level masks in 8 bits, so levels past the eighth get no bit.
    const size_t count = m_LODs.size() < (size_t)kMaximumLODLevels ? m_LODs.size() : (size_t)kMaximumLODLevels;
    for (size_t level = 0; level < count; ++level)
    {
        // A renderer listed in levels 0 and 2 ends with mask 5: the first visit assigns 1, the
        // second one ORs in 4.
        const uint32_t bit = 1u << level;
        for (const LODRenderer& entry : m_LODs[level].renderers)
        {
            Renderer* renderer = entry.renderer;
            if (renderer == nullptr)
                continue;
            LODGroup* current = renderer->GetLODGroup();
            if (current == nullptr)
            {
                // The back pointer marks the renderer as taken. A later level that lists it again
                // lands in the branch below, so it enters the cache once.
                renderer->SetLODGroup(this);
                if (SceneNode* node = SceneNodeOf(*renderer))
                {
                    node->lodManagerIndex = 0;
                    node->lodGroupIndex = (uint16_t)m_LODGroupManagerIndex;
                    // Assigned, not ORed, so that bits from an earlier registration cannot
                    // survive.
                    node->lodIndexMask = bit;
                }
                m_CachedRenderers.push_back(renderer);
            }
            else if (current == this)
            {
                if (SceneNode* node = SceneNodeOf(*renderer))
                    node->lodIndexMask |= bit;
            }
            else
            {
                // The group that registered first keeps the renderer; this one neither caches nor
                // stamps it, and its own Cleanup will therefore leave it alone.
                GameObject* gameObject = renderer->GetGameObjectPtr();
                DebugStringToFile(Format("Renderer '%s' is registered with more than one LODGroup ('%s' and '%s').",
                                         gameObject != nullptr ? gameObject->GetName() : "", GetName(), current->GetName()),
                                  0, __FILE__, __LINE__, kLogModeWarning, renderer->GetInstanceID());
            }
        }
    }
}

// Does nothing at -1, so it may be called repeatedly. Renderers are released first, while the slot
// still belongs to this group.
void LODGroup::Cleanup()
{
    if (m_LODGroupManagerIndex == -1)
        return;
    ClearCachedRenderers();
    // Slot 0 is shared by groups without a record and is never given back.
    if (m_LODGroupManagerIndex != 0)
        if (LODGroupManager* manager = GetLODGroupManagerPtr())
            manager->RemoveLODGroup(m_LODGroupManagerIndex);
    // Must come last: if this group held the final slot, RemoveLODGroup notifies it of its own
    // index and so writes m_LODGroupManagerIndex once more.
    m_LODGroupManagerIndex = -1;
}

void LODGroup::ClearCachedRenderers()
{
    for (size_t i = 0; i < m_CachedRenderers.size(); ++i)
    {
        Renderer* renderer = m_CachedRenderers[i];
        renderer->SetLODGroup(nullptr);
        if (SceneNode* node = SceneNodeOf(*renderer))
        {
            node->lodManagerIndex = 0;
            node->lodGroupIndex = 0;
            // A zero mask makes CalculateLODFade treat the node as belonging to no group.
            node->lodIndexMask = 0;
        }
    }
    m_CachedRenderers.clear();
}

// Called by RemoveLODGroup when this group's record moves into a freed slot. Without the rewrite
// the nodes would go on reading the old slot, which is gone or later taken by another group. The
// level bits stay, since the levels have not changed.
void LODGroup::NotifyLODGroupManagerIndexChange(int index)
{
    m_LODGroupManagerIndex = index;
    for (size_t i = 0; i < m_CachedRenderers.size(); ++i)
        if (SceneNode* node = SceneNodeOf(*m_CachedRenderers[i]))
        {
            node->lodManagerIndex = 0;
            node->lodGroupIndex = (uint16_t)index;
        }
}

// Drops the pointer only; the renderer's back pointer and its node are left untouched. The order
// of the cache carries no meaning, so the last entry fills the gap. An unknown renderer changes
// nothing.
void LODGroup::RemoveFromCachedRenderers(Renderer* renderer)
{
    for (size_t i = 0; i < m_CachedRenderers.size(); ++i)
    {
        if (m_CachedRenderers[i] != renderer)
            continue;
        m_CachedRenderers[i] = m_CachedRenderers.back();
        m_CachedRenderers.pop_back();
        return;
    }
}

// Registers again from the current values, and does nothing for an unregistered group. With three
// groups in slots 1 to 3, syncing the first moves the third into slot 1 and puts the first into
// slot 3. The new slot starts without a forced level and with empty camera masks, so running fades
// end.
void LODGroup::SyncLODGroupManager()
{
    if (m_LODGroupManagerIndex == -1)
        return;
    Cleanup();
    Create();
}

// The argument is the activity of the object; Create checks the component's own enabled flag.
// Cleaning up first keeps a repeated call with true from registering twice.
void LODGroup::UpdateEnabledState(bool active)
{
    Cleanup();
    if (active)
        Create();
}

// ---- life cycle ----------------------------------------------------------------------------------

void LODGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateEnabledState(IsActive());
    SyncLODGroupManager();
}

// Leaves the index at -1, after which changed values wait in the members until the group is
// activated again.
void LODGroup::Deactivate(DeactivateOperation)
{
    UpdateEnabledState(false);
}

void LODGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // The per-slot arrays of the manager hold eight levels, so surplus ones are cut from the end.
    if (m_LODs.size() > (size_t)kMaximumLODLevels)
        m_LODs.resize(kMaximumLODLevels);
}

// Fade mode, animation flag and enabled flag keep their values here.
void LODGroup::Reset()
{
    Super::Reset();
    m_LocalReferencePoint = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = 1.0f;
    m_LODs.clear();
}

void LODGroup::SmartReset()
{
    Super::SmartReset();
    // Appends, so the list has to be empty beforehand to end up with exactly these three levels:
    // the first above 0.6 of the screen height, the second down to 0.3, the third down to 0.1, and
    // nothing below.
    for (float height : {0.6f, 0.3f, 0.1f})
    {
        LOD level;
        level.screenRelativeHeight = height;
        m_LODs.push_back(level);
    }
}

// ---- queries and setters -------------------------------------------------------------------------

Vector3f LODGroup::GetWorldReferencePoint()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? static_cast<Transform*>(gameObject->QueryComponentTransform()) : nullptr;
    // Without a transform the local point is used as if it were a world point.
    return transform != nullptr ? transform->TransformPoint(m_LocalReferencePoint) : m_LocalReferencePoint;
}

float LODGroup::GetWorldSpaceScale()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? static_cast<Transform*>(gameObject->QueryComponentTransform()) : nullptr;
    if (transform == nullptr)
        return 1.0f;
    // The largest absolute axis counts, so a scale of (2, -3, 1) gives 3 and mirroring never makes
    // the size negative.
    const Vector3f scale = transform->GetWorldScaleLossy();
    float largest = std::fabs(scale.x);
    if (std::fabs(scale.y) > largest)
        largest = std::fabs(scale.y);
    if (std::fabs(scale.z) > largest)
        largest = std::fabs(scale.z);
    return largest;
}

void LODGroup::SetLocalReferencePoint(const Vector3f& point)
{
    m_LocalReferencePoint = point;
    SyncLODGroupManager();
}

void LODGroup::SetSize(float size)
{
    m_Size = size;
    SyncLODGroupManager();
}

void LODGroup::SetLODArray(const std::vector<LOD>& levels)
{
    // The old list can be replaced before the release, because Cleanup walks the cached renderers
    // and not m_LODs. Renderers missing from the new list are thus still let go.
    m_LODs = levels;
    if (m_LODs.size() > (size_t)kMaximumLODLevels)
        m_LODs.resize(kMaximumLODLevels);
    SyncLODGroupManager();
}

void LODGroup::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    // Unlike the other setters this can register a group that was at -1. Disabling a group on an
    // active object moves it from its live slot to slot 0.
    UpdateEnabledState(IsActive());
}

void LODGroup::SetFadeMode(LODFadeMode mode)
{
    if ((int32_t)mode == m_FadeMode)
        return;
    m_FadeMode = mode;
    // Refreshing in place keeps the slot, a forced level and the per-camera masks.
    if (m_LODGroupManagerIndex > 0)
        GetLODGroupManager().UpdateLODGroupParameters(m_LODGroupManagerIndex, *this, GetWorldReferencePoint(),
                                                      GetWorldSpaceSize());
}

void LODGroup::SetAnimateCrossFading(bool animate)
{
    if (animate == m_AnimateCrossFading)
        return;
    m_AnimateCrossFading = animate;
    if (m_LODGroupManagerIndex > 0)
        GetLODGroupManager().UpdateLODGroupParameters(m_LODGroupManagerIndex, *this, GetWorldReferencePoint(),
                                                      GetWorldSpaceSize());
}

void LODGroup::GetLODGroupIndexAndMask(Renderer* renderer, unsigned* index, unsigned* mask) const
{
    // A null renderer is looked up as ID 0.
    const int instanceID = renderer != nullptr ? renderer->GetInstanceID() : 0;
    unsigned bits = 0;
    const size_t count = m_LODs.size() < (size_t)kMaximumLODLevels ? m_LODs.size() : (size_t)kMaximumLODLevels;
    for (size_t level = 0; level < count; ++level)
        for (const LODRenderer& entry : m_LODs[level].renderers)
            if (entry.renderer.GetInstanceID() == instanceID)
            {
                // One hit per level is enough; a renderer in levels 1 and 2 gives mask 6. An
                // unregistered group reports index 0.
                bits |= 1u << level;
                break;
            }
    *mask = bits;
    *index = m_LODGroupManagerIndex < 0 ? 0u : (unsigned)m_LODGroupManagerIndex;
}

void LODGroup::OnTransformChanged(int changeMask)
{
    if (m_LODGroupManagerIndex <= 0)
        return;
    LODGroupManager& manager = GetLODGroupManager();
    // Switch distances are derived from the world size, so a scale change rebuilds the whole
    // record. A pure move or rotation needs only the new reference point.
    if ((changeMask & kScaleChangedBit) != 0)
        manager.UpdateLODGroupParameters(m_LODGroupManagerIndex, *this, GetWorldReferencePoint(), GetWorldSpaceSize());
    else
        manager.SetWorldReferencePoint(m_LODGroupManagerIndex, GetWorldReferencePoint());
}

void LODGroup::UpgradeFrom50Asset(const std::vector<LODStruct50>& levels)
{
    // Level 0 decides the fade mode for the group and the modes of later levels are dropped. A
    // value other than 1 or 2 leaves m_FadeMode as it was, and an empty list leaves the whole
    // group as it was.
    if (levels.empty())
        return;
    m_LODs.resize(levels.size());
    for (size_t i = 0; i < levels.size(); ++i)
    {
        m_LODs[i].screenRelativeHeight = levels[i].screenRelativeHeight;
        m_LODs[i].fadeTransitionWidth = levels[i].fadeTransitionWidth;
        m_LODs[i].renderers = levels[i].renderers;
    }
    // The old per-level modes numbered cross-fading and the progress mode the other way round.
    if (levels[0].fadeMode == 2)
        m_FadeMode = kFadeModeCrossFade;
    else if (levels[0].fadeMode == 1)
        m_FadeMode = kFadeModeSpeedTree;
}

void ForceLODLevel(const LODGroup& group, int level)
{
    if (level >= group.GetLODCount())
    {
        DebugStringToFile(kForceOutsideLevelsWarning, 0, __FILE__, __LINE__, kLogModeWarning, group.GetInstanceID());
        return;
    }
    // Level 2 gives mask 4. A negative level gives 0, which hands the choice back to distance
    // selection.
    const uint32_t mask = level >= 0 && level < 32 ? 1u << level : 0u;
    // An unregistered group has no slot to force, and is reported with the same message.
    if (group.GetLODGroupManagerIndex() < 0 || GetLODGroupManagerPtr() == nullptr)
    {
        DebugStringToFile(kForceOutsideLevelsWarning, 0, __FILE__, __LINE__, kLogModeWarning, group.GetInstanceID());
        return;
    }
    GetLODGroupManager().SetForceLODMask(group.GetLODGroupManagerIndex(), mask);
}

// ---- bounds --------------------------------------------------------------------------------------

void GetLODGroupAABB(MinMaxAABB& out, LODGroup& group)
{
    // The box starts out empty and stays so if no renderer contributes, which
    // CalculateLODGroupBoundingBox detects with IsValid.
    out.Init();
    GameObject* owner = group.GetGameObjectPtr();
    Transform* groupTransform = owner != nullptr ? static_cast<Transform*>(owner->QueryComponentTransform()) : nullptr;
    Matrix4x4f worldToLocal;
    if (groupTransform != nullptr)
        worldToLocal = groupTransform->GetWorldToLocalMatrix();
    else
        worldToLocal.SetIdentity();
    for (const LODGroup::LOD& level : group.GetLODs())
        for (const LODGroup::LODRenderer& entry : level.renderers)
        {
            Renderer* renderer = entry.renderer;
            GameObject* gameObject = renderer != nullptr ? renderer->GetGameObjectPtr() : nullptr;
            AABB local;
            if (gameObject == nullptr || !CalculateLocalAABB(*gameObject, &local))
                continue;
            // Read from right to left: renderer space to world, then world to the group's space.
            // Renderers listed in several levels are merged repeatedly, which does not alter the
            // union.
            const Matrix4x4f matrix = worldToLocal * renderer->GetLocalToWorldMatrix();
            MinMaxAABB transformed;
            TransformAABBSlow(local, matrix, transformed);
            out.Encapsulate(transformed);
        }
}

void CalculateLODGroupBoundingBox(LODGroup& group)
{
    MinMaxAABB bounds;
    GetLODGroupAABB(bounds, group);
    if (!bounds.IsValid())
    {
        group.SetLocalReferencePoint(Vector3f(0.0f, 0.0f, 0.0f));
        group.SetSize(1.0f);
        return;
    }
    // Bounds of 2 by 5 by 3 give size 5. This is a local size; GetWorldSpaceSize applies the scale
    // later. Both setters register the group anew.
    const Vector3f size = bounds.GetMax() - bounds.GetMin();
    float largest = size.x > size.y ? size.x : size.y;
    if (size.z > largest)
        largest = size.z;
    group.SetLocalReferencePoint(bounds.GetCenter());
    group.SetSize(largest);
}

// ---- serialization -------------------------------------------------------------------------------

template<class TransferFunction>
void LODGroup::Transfer(TransferFunction& transfer)
{
    Super::VirtualRedirectTransfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint", (TransferMetaFlags)0x200000);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_FadeMode, "m_FadeMode");
    transfer.Transfer(m_AnimateCrossFading, "m_AnimateCrossFading");
    transfer.Align();
    // Version 1 stored another level layout under the same name. The fade mode has to be read
    // before this point, because the upgrade may overwrite it.
    if (transfer.IsOldVersion(1))
    {
        std::vector<LODStruct50> levels;
        transfer.Transfer(levels, "m_LODs");
        UpgradeFrom50Asset(levels);
    }
    else
        transfer.Transfer(m_LODs, "m_LODs");
    transfer.Transfer(m_Enabled, "m_Enabled", kInternalField);
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(LODGroup)

void RegisterClass_LODGroup()
{
    RegisterInitializeClassCallback(LODGroup::GetClassIDStatic(), &LODGroup::RegisterClass, &LODGroup::InitializeClass,
                                    nullptr, nullptr);
}
