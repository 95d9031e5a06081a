/*
 * Plays legacy animation clips on a game object by blending states, one per clip, onto transforms,
 * properties and object references found by path. Play, CrossFade and the queue only change
 * states' weights and enabled flags; the manager's pass then runs UpdateAnimation, which advances
 * the states, starts due queue entries and calls SampleInternal. Sampling rebinds if flagged,
 * sorts if flagged, blends the normal states, adds the additive ones and last notifies the moved
 * transforms. Entry k of every state's curve table belongs to bound curve k, and the dirty mask,
 * bind generation and clip change count tell when that pairing is stale. Scripts can run in the
 * middle of all this, so states removed during a pass are parked and freed when the outermost
 * BusyScope ends.
 */
#include "Runtime/Animation/Animation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "Runtime/Animation/AnimationStateNetworkProvider.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/RefuseImmediateDestruction.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Materials/Material.h"

IMPLEMENT_OBJECT_SERIALIZE(Animation)

namespace
{
// Null before AnimationManager::InitializeClass and again after CleanupClass, so users of
// GetAnimationManager test for null.
AnimationManager* s_AnimationManager = nullptr;

const char kWrongStateError[] =
    "The animation state %s could not be played because it is not attached to the animation component!\nYou have to provide "
    "an animation state that is attached to the same animation component.";
const char kAnimationNotFoundError[] =
    "The animation state %s could not be played because it couldn't be found!\nPlease attach an animation clip with the name "
    "'%s' or call this function only for existing animations.";

// The state order of blending: highest layer first, then names in descending byte order.
bool StateBefore(const AnimationState* a, const AnimationState* b)
{
    // BlendCurves depends on this order: it treats neighbouring states of equal layer as one group
    // and hands the weight left over to the next group, so a layer 2 state must stand before a
    // layer 0 state. Names only settle ties within a layer.
    if (a->GetLayer() != b->GetLayer())
        return a->GetLayer() > b->GetLayer();
    return b->GetName() < a->GetName();
}

// A curve refused here still has its key bound in RebuildStateForEverything, but the state gets no
// table entry for it and takes no part in blending that target. Keys at an infinite or NaN time
// are caught through the range.
template<class Curve>
bool IsValidCurve(const Curve& curve)
{
    if (curve.GetKeyCount() == 0)
        return false;
    const std::pair<float, float> range = curve.GetRange();
    return std::isfinite(range.first) && std::isfinite(range.second);
}

// An empty path means the animated root itself. A path that leads nowhere leaves the bound curve
// with kind 0.
Transform* TransformAtPath(Transform& root, const core::string& path)
{
    if (path.empty())
        return &root;
    return FindRelativeTransformWithPath(root, path.c_str(), false);
}

// What one bound curve animates: a transform channel by path, or a property of a class.
struct CurveKey
{
    // 1 is position, 2 quaternion rotation, 3 scale and 4 Euler rotation; kBoundProperty and
    // kBoundReference lie above these, so a test against kBoundProperty tells transform channels
    // from the rest. In a bound curve, 0 means that nothing was bound.
    int kind;
    core::string path;
    int classID;
    int script;
    core::string attribute;

    // All five fields count, since different keys may share a hash. A float curve and a reference
    // curve on the same attribute stay apart through their kind.
    bool operator==(const CurveKey& o) const
    {
        return kind == o.kind && path == o.path && classID == o.classID && script == o.script && attribute == o.attribute;
    }
};

// Class, script and attribute are left neutral, so position curves for the same path in two clips
// give equal keys and share one bound curve, which is what lets them blend.
CurveKey TransformKey(int kind, const core::string& path)
{
    return CurveKey{kind, path, 0, 0, core::string()};
}

template<class PropertyCurve>
CurveKey PropertyKey(int kind, const PropertyCurve& c)
{
    return CurveKey{kind, c.path, c.classID, c.script.GetInstanceID(), c.attribute};
}

struct CurveKeyHash
{
    size_t operator()(const CurveKey& key) const
    {
        // FNV-1a over the texts, mixed with the numbers: distinct keys of one component rarely meet.
        size_t h = 2166136261u;
        // The extra 0xFF step closes each text, so that path "ab" with attribute "c" does not hash
        // like path "a" with attribute "bc".
        auto mix = [&h](const char* text, size_t length) {
            for (size_t i = 0; i < length; ++i)
                h = (h ^ (unsigned char)text[i]) * 16777619u;
            h = (h ^ 0xFFu) * 16777619u;
        };
        mix(key.path.c_str(), key.path.size());
        mix(key.attribute.c_str(), key.attribute.size());
        return h ^ (size_t(uint32_t(key.kind)) * 31u + size_t(uint32_t(key.classID)) * 131u + size_t(uint32_t(key.script)));
    }
};

enum
{
    kClassGameObjectID = 1,
    kClassMaterialID = 21,
    kMaterialFloat = 10,
    kMaterialColor = 11,
    kMaterialTexture = 12,
    kMaterialBindMark = 0x100
};

// Writes a material curve into the renderer's own copy of its n-th material: the bind type holds
// the kind (low 4 bits), a mark that keeps it apart from the binding cache's own bind types, and the
// component (top 4 bits); the bound value the property index, the target address the material index.
class LegacyMaterialBinding : public IAnimationBinding
{
public:
    // This binding only writes. Reads give neutral values and the generic binding calls refuse,
    // because its bound curves are made by BindLegacyProperty and not by the binding cache.
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve& bound, float value) const override
    {
        Renderer* renderer = ObjectCastIfOfClass<Renderer>(bound.targetObject);
        // targetPtr carries a small integer here, not an address, and must not be dereferenced.
        // The range is checked on every write because the renderer may have fewer materials now
        // than when the curve was bound.
        const int index = int(reinterpret_cast<intptr_t>(bound.targetPtr));
        if (renderer == nullptr || index < 0 || index >= renderer->GetMaterialCount())
            return;
        Material* material = renderer->GetAndAssignInstantiatedMaterial(index, true);
        if (material == nullptr)
            return;
        ZazovoDor::FastPropertyName name;
        name.index = int32_t(bound.boundValue);
        const int component = int(bound.bindType >> 28);
        // Undoes the packing of BindLegacyProperty: 0x2000010B has 11 in its low four bits, a
        // colour, and 2 in its top four, the third channel. Texture curves take the default
        // branch.
        switch (bound.bindType & 15u)
        {
        case kMaterialFloat: material->SetFloat(name, value); break;
        case kMaterialColor: material->SetColorIndexed(name, component, value); break;
        default: material->SetTextureScaleAndOffsetIndexed(name, component, value); break;
        }
    }
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string&, bool, GenericBinding&) const override { return false; }
    int BindValue(Object&, const GenericBinding&, BoundCurve&) const override { return -1; }
};

// One stateless instance serves every material curve. Bound curves keep its address, so it has to
// outlive them.
const LegacyMaterialBinding s_LegacyMaterialBinding;

// Decides which road a property takes in RebuildStateForEverything. The choice is final: a key
// accepted here whose legacy binding fails stays unbound and is not offered to the binding cache.
bool IsLegacyProperty(const CurveKey& key)
{
    return (key.classID == kClassGameObjectID && key.attribute == "m_IsActive") || key.classID == kClassMaterialID;
}

// The properties the legacy road binds itself: any game object's active flag (the animated root's
// own too) and the material curves of the renderer at the path.
bool BindLegacyProperty(const CurveKey& key, Transform& target, BoundCurve& out)
{
    out = BoundCurve();
    GameObject* go = target.GetGameObjectPtr();
    if (go == nullptr)
        return false;
    // The class alone is enough here, because IsLegacyProperty let a game object key through only
    // for "m_IsActive". What is left below is a material curve, which needs a renderer on the same
    // game object.
    if (key.classID == kClassGameObjectID)
    {
        out.bindType = OstraEngine::Animation::kBindGameObjectActive;
        out.targetObject = go;
        return true;
    }
    Renderer* renderer = go->QueryComponent<Renderer>();
    LegacyMaterialCurve parsed;
    if (renderer == nullptr || !ParseLegacyMaterialAttribute(key.attribute.c_str(), parsed))
        return false;
    const int property = ZazovoDor::GetFastPropertyIndexByName(parsed.property.c_str());
    if (property == -1)
        return false;
    out.targetObject = renderer;
    out.targetPtr = reinterpret_cast<void*>(intptr_t(parsed.materialIndex));
    out.customBinding = &s_LegacyMaterialBinding;
    out.boundValue = uint32_t(property);
    // Colour (11) with component 2 gives 11 | 0x100 | 0x20000000 = 0x2000010B. The component must
    // stay below 16 to fit into the top four bits; the parser yields 0 to 3.
    out.bindType = uint32_t(parsed.kind) | kMaterialBindMark | (uint32_t(parsed.component) << 28);
    return true;
}

// The reference an object-reference curve holds at `time`: the last key not after it.
int ReferenceAt(const std::vector<PPtrKeyframe>& keys, float time)
{
    // Needs at least one key, which holds because RebuildStateForEverything assigns no empty
    // reference curve, and keys in ascending time. With keys at 0, 1 and 2, time 1.5 gives the key
    // at 1. A time before the first key still gives the first, since the loop starts at the
    // second.
    size_t at = 0;
    for (size_t i = 1; i < keys.size() && keys[i].time <= time; ++i)
        at = i;
    return keys[at].value.GetInstanceID();
}
} // namespace

// Splits names of the form "[index].property.suffix", where index and suffix are optional. The
// result is built in a local copy and stored at the end, so out is untouched whenever the answer
// is false.
bool ParseLegacyMaterialAttribute(const char* attribute, LegacyMaterialCurve& out)
{
    if (attribute == nullptr)
        return false;
    const char* rest = attribute;
    int materialIndex = 0;
    // An index prefix must be followed by a dot; the property text starts after it. Without a
    // prefix the curve means material 0.
    if (*rest == '[')
    {
        const char* dot = std::strchr(rest, '.');
        if (dot == nullptr)
            return false;
        materialIndex = StringToInt(rest + 1);
        rest = dot + 1;
    }
    // This is the first dot after any index. With none, the whole rest is a float property;
    // otherwise the text before it is the property and the first letter after it picks the kind
    // and component, so "_Color.g" is component 1 of the colour "_Color".
    const char* dot = std::strchr(rest, '.');
    LegacyMaterialCurve parsed;
    parsed.materialIndex = materialIndex;
    if (dot == nullptr)
    {
        parsed.property = rest;
        parsed.kind = kMaterialFloat;
        parsed.component = 0;
        out = parsed;
        return true;
    }
    parsed.property.assign(rest, size_t(dot - rest));
    const char* suffix = dot + 1;
    // Scale and offset suffixes are longer than one letter, so their axis is read from the end of
    // the text. "_MainTex.offset.y" has the suffix letter 'o' and ends in 'y', which gives
    // component 3: 0 and 1 are the scale, 2 and 3 the offset.
    const char last = attribute[std::strlen(attribute) - 1];
    parsed.kind = kMaterialColor;
    switch (*suffix)
    {
    case 'r':
        // For 'r' the suffix must end here, so that a longer word starting with r is not taken for
        // the red channel.
        if (suffix[1] != 0)
            return false;
        parsed.component = 0;
        break;
    case 'x': parsed.component = 0; break;
    case 'y':
    case 'g': parsed.component = 1; break;
    case 'z':
    case 'b': parsed.component = 2; break;
    case 'w':
    case 'a': parsed.component = 3; break;
    case 's':
        parsed.kind = kMaterialTexture;
        parsed.component = last == 'x' ? 0 : 1;
        break;
    case 'o':
        parsed.kind = kMaterialTexture;
        parsed.component = last == 'x' ? 2 : 3;
        break;
    default: return false;
    }
    out = parsed;
    return true;
}

// The component starts outside the manager's lists and counts as invisible. With a culling type
// other than 0 it therefore joins them in a playing world only once it has been reported visible.
Animation::Animation(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_WrapMode(0), m_PlayAutomatically(true), m_AnimatePhysics(false), m_Visible(false), m_CullingType(0),
      m_TransformChangeMask(0), m_DirtyMask(0), m_ManagerNode(this), m_Updating(false)
{
}

Animation::~Animation()
{
    // A renderer that outlives the component must not call back into it.
    ClearContainedRenderers();
    // Has nothing left to free when MainThreadCleanup ran before, since that empties the same
    // lists.
    ReleaseAnimationStates();
    m_ManagerNode.RemoveFromList();
}

// The order of the calls and the Align steps are the stored layout, so moving a line breaks
// existing data unless the version changes too. States are not stored: BuildAnimationStates makes
// them again from m_Animations.
template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation", (TransferMetaFlags)2048);
    transfer.Transfer(m_Animations, "m_Animations", (TransferMetaFlags)2048);
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", (TransferMetaFlags)2048);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Align();
    if (transfer.IsVersionSmallerOrEqual(2))
    {
        // Older data kept only a bool; a culling type stored beside it still wins below.
        bool animateOnlyIfVisible = m_CullingType != 0;
        transfer.Transfer(animateOnlyIfVisible, "m_AnimateOnlyIfVisible");
        transfer.Align();
        m_CullingType = animateOnlyIfVisible ? 1 : 0;
    }
    transfer.Transfer(m_CullingType, "m_CullingType");
    // Culling by renderer visibility: the types 2 and 3 of older data animate like 1.
    if (transfer.IsReading() && (m_CullingType == 2 || m_CullingType == 3))
        m_CullingType = 1;
}

void Animation::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The load may have changed the culling type, so the old callbacks go first whatever the new
    // type is. Without states the renderers are not collected here; BuildAnimationStates does that
    // when it creates the states.
    ClearContainedRenderers();
    if (m_CullingType == 1 && !m_States.empty())
        RecomputeContainedRenderers();
    if (m_PlayAutomatically && (mode & (1 | 4 | 8)) != 0 && IsActive() && IsWorldPlaying())
        Play(kStopAll);
}

// Stopping also destroys the queued clones that never started. Dropping the bindings raises the
// rebind flag, so the first sample after reactivation looks up its targets afresh instead of using
// pointers kept over the pause.
void Animation::Deactivate(DeactivateOperation operation)
{
    Stop();
    CleanupBoundCurves();
    Super::Deactivate(operation);
}

void Animation::MainThreadCleanup()
{
    // States release their script objects and leave their clips' lists on the main thread, and the
    // renderers' event lists are only touched there.
    ClearContainedRenderers();
    ReleaseAnimationStates();
    ClearBoundCurves();
    m_ManagerNode.RemoveFromList();
    Super::MainThreadCleanup();
}

// Unlinks first and then decides again, so calling it also takes out a component that no longer
// qualifies. In a playing world the component must be enabled, active, have states, and be visible
// unless its culling type is 0. Otherwise being active is enough, and the normal update list is
// used even with m_AnimatePhysics set.
void Animation::AddToManager()
{
    m_ManagerNode.RemoveFromList();
    AnimationManager* manager = GetAnimationManager();
    if (manager == nullptr)
        return;
    if (IsWorldPlaying())
    {
        if (!GetEnabled() || (!m_Visible && m_CullingType != 0) || !IsActive() || m_States.empty())
            return;
        (m_AnimatePhysics ? manager->GetFixedUpdateList() : manager->GetUpdateList()).push_back(m_ManagerNode);
    }
    else if (IsActive())
        manager->GetUpdateList().push_back(m_ManagerNode);
}

void Animation::RemoveFromManager()
{
    m_ManagerNode.RemoveFromList();
}

// First undoes what the old type had set up (renderer callbacks for 1, the manager link for 0),
// then sets up the new one. Types 2 and 3 become 1, as they do on loading. With type 1 and no
// states yet, the renderers are collected later by BuildAnimationStates.
void Animation::SetCullingType(int type)
{
    if (m_CullingType == 1)
        ClearContainedRenderers();
    else if (m_CullingType == 0)
        RemoveFromManager();
    m_CullingType = (type == 2 || type == 3) ? 1 : type;
    if (m_CullingType == 1)
    {
        if (!m_States.empty())
            RecomputeContainedRenderers();
    }
    else if (m_CullingType == 0 && !m_ManagerNode.IsInList())
        AddToManager();
}

void Animation::RecomputeContainedRenderers()
{
    // Without this a second call would register the callback twice on the same renderer and list
    // that renderer twice.
    ClearContainedRenderers();
    GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    if (root != nullptr)
    {
        // Depth first, a transform before its children.
        std::vector<Transform*> pending(1, root);
        while (!pending.empty())
        {
            Transform* transform = pending.back();
            pending.pop_back();
            if (GameObject* owner = transform->GetGameObjectPtr())
                if (Renderer* renderer = owner->QueryComponent<Renderer>())
                {
                    m_ContainedRenderers.push_back(renderer);
                    renderer->AddEvent(&Animation::RendererEventCallback, this);
                }
            // Children are pushed last to first, so the first child comes off the stack next: a
            // root with children A and B is visited as root, A, everything below A, then B.
            for (size_t i = transform->GetChildrenCount(); i-- > 0;)
                pending.push_back(&transform->GetChild(i));
        }
    }
    CheckRendererVisibleState();
}

// The callback is identified by the function together with this component, so other components
// listening to the same renderer keep theirs.
void Animation::ClearContainedRenderers()
{
    for (Renderer* renderer : m_ContainedRenderers)
        renderer->RemoveEvent(&Animation::RendererEventCallback, this);
    m_ContainedRenderers.clear();
}

// The last entry fills the gap, since the list's order carries no meaning. The callback is not
// unregistered here: this runs when the renderer itself announces its end.
void Animation::RemoveContainedRenderer(Renderer* renderer)
{
    const auto at = std::find(m_ContainedRenderers.begin(), m_ContainedRenderers.end(), renderer);
    if (at == m_ContainedRenderers.end())
        return;
    *at = m_ContainedRenderers.back();
    m_ContainedRenderers.pop_back();
}

// One visible renderer settles the matter, so becoming visible needs no search. Becoming invisible
// does, because another renderer may still be seen. A destroyed renderer leaves the list before
// the check, so that it is not asked any more.
void Animation::RendererEventCallback(void* userData, void* sender, int eventType)
{
    Animation& animation = *static_cast<Animation*>(userData);
    switch (eventType)
    {
    case kEventBecameVisible:
        animation.SetVisibleRenderers(true);
        break;
    case kEventBecameInvisible:
        animation.CheckRendererVisibleState();
        break;
    case kEventWillDestroy:
        // The sender is read back as an Object* before the cast down to Renderer; going straight
        // from void* to Renderer* would be wrong if the two addresses differ.
        animation.RemoveContainedRenderer(static_cast<Renderer*>(static_cast<Object*>(sender)));
        animation.CheckRendererVisibleState();
        break;
    default:
        break;
    }
}

// With no renderers in the list the component counts as invisible.
void Animation::CheckRendererVisibleState()
{
    bool visible = false;
    for (Renderer* renderer : m_ContainedRenderers)
        visible = visible || renderer->IsVisibleInScene();
    SetVisibleRenderers(visible);
}

void Animation::SetVisibleInternal(bool visible)
{
    m_Visible = visible;
    if (!IsWorldPlaying())
        return;
    // Taken before AddToManager, which unlinks and links again: only a component that was out of
    // the lists and is now in one needs the extra update.
    const bool wasLinked = m_ManagerNode.IsInList();
    AddToManager();
    // Shows the current pose in the frame it became visible in. Not from inside its own update (an
    // event script hiding and showing a renderer): that update is already sampling.
    if (!wasLinked && m_ManagerNode.IsInList() && !m_Updating)
        UpdateAnimation(GetAnimationCurrentTime());
}

void Animation::SetAnimatePhysics(bool value)
{
    // Only a linked component changes lists now. One outside the lists gets the right list when
    // AddToManager next links it.
    m_AnimatePhysics = value;
    AnimationManager* manager = GetAnimationManager();
    if (m_ManagerNode.IsInList() && manager != nullptr)
        (m_AnimatePhysics ? manager->GetFixedUpdateList() : manager->GetUpdateList()).push_back(m_ManagerNode);
}

// Overrides the mode of every existing state, even where the clip brought its own. When states are
// created it is the other way round: the component's mode only stands in for a clip whose mode is
// 0.
void Animation::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    for (AnimationState* state : m_States)
        state->SetWrapMode(mode);
}

// Returns null both for a missing clip, silently, and for a clip not marked legacy, with a
// warning, so callers need a single null test.
AnimationClip* Animation::GetClipLegacyWarning(AnimationClip* clip)
{
    if (clip == nullptr)
        return nullptr;
    if (!clip->IsLegacy())
    {
        DebugStringToFile(Format("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                                 clip->GetName(), GetName()),
                          0, __FILE__, __LINE__, kLogModeWarning, clip->GetInstanceID());
        return nullptr;
    }
    return clip;
}

// Runs at the start of each GetState, so states appear on first use. Once there are states it does
// nothing, which is why AddClip and RemoveClip must update m_States as well as m_Animations. Clips
// refused by GetClipLegacyWarning get no state.
void Animation::BuildAnimationStates()
{
    if (!m_States.empty() || m_Animations.empty())
        return;
    ReleaseAnimationStates();
    m_States.reserve(m_Animations.size());
    const double now = GetAnimationCurrentTime();
    for (const PPtr<AnimationClip>& entry : m_Animations)
    {
        AnimationClip* clip = GetClipLegacyWarning(entry);
        if (clip == nullptr)
            continue;
        AnimationState* state = OSTRA_NEW(AnimationState, kMemAnimation)();
        m_States.push_back(state);
        state->Init(clip->GetName(), clip, now, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, false);
    }
    // Flagged first: becoming visible below samples at once.
    m_DirtyMask |= AnimationState::kRebindDirty;
    if (m_CullingType == 1)
        RecomputeContainedRenderers();
    AddToManager();
}

// A state is in m_States or in m_Doomed, not in both, because DestroyState takes it out of the
// first before parking it; so nothing is deleted twice. Queue entries only point at states and are
// simply dropped.
void Animation::ReleaseAnimationStates()
{
    for (AnimationState* state : m_States)
        OSTRA_DELETE(state, kMemAnimation);
    m_States.clear();
    for (AnimationState* doomed : m_Doomed)
        OSTRA_DELETE(doomed, kMemAnimation);
    m_Doomed.clear();
    m_Queued.clear();
}

void Animation::DestroyState(size_t index)
{
    AnimationState* state = m_States[index];
    // Queue entries never outlive their state.
    m_Queued.erase(std::remove_if(m_Queued.begin(), m_Queued.end(), [state](const QueuedAnimation& q) { return q.state == state; }),
                   m_Queued.end());
    m_States.erase(m_States.begin() + long(index));
    // During a pass, the state being removed may be the one whose update is still on the call
    // stack, for example when an event script calls RemoveClip. It is stopped and parked, and the
    // end of the outermost BusyScope deletes it.
    if (m_Busy > 0)
    {
        state->Stop();
        m_Doomed.push_back(state);
        return;
    }
    OSTRA_DELETE(state, kMemAnimation);
}

// Curve tables belong to the states and move with them, so a new order needs no rebind. The blend
// runs do depend on it, as their masks use state positions; BlendCurves sees that the tables
// changed places and works the runs out again.
void Animation::SortAnimationStates()
{
    std::sort(m_States.begin(), m_States.end(), &StateBefore);
    m_DirtyMask &= ~AnimationState::kResortDirty;
}

AnimationState* Animation::GetState(const std::string& name)
{
    BuildAnimationStates();
    // Queued clones are not found under the name of their source, because CloneAnimation gives
    // them a longer one.
    for (AnimationState* state : m_States)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

AnimationState* Animation::GetState(AnimationClip* clip)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        if (state->GetClip() == clip)
            return state;
    return nullptr;
}

AnimationState* Animation::GetState(AnimationState* wanted)
{
    BuildAnimationStates();
    return OwnsState(wanted) ? wanted : nullptr;
}

// Compares addresses and does not read through the pointer, so it can be asked about a state that
// may already be gone. A parked state is no longer owned.
bool Animation::OwnsState(const AnimationState* state) const
{
    return std::find(m_States.begin(), m_States.end(), state) != m_States.end();
}

void Animation::LogWrongState(const AnimationState& state) const
{
    DebugStringToFile(Format(kWrongStateError, state.GetName().c_str()), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
}

void Animation::LogNotFound(const std::string& name) const
{
    DebugStringToFile(Format(kAnimationNotFoundError, name.c_str(), name.c_str()), 0, __FILE__, __LINE__, kLogModeError,
                      GetInstanceID());
}

// INT_MIN and INT_MAX stand for the whole clip, so under its own name the clip is listed directly
// and not copied. A null clip has no effect.
void Animation::AddClip(AnimationClip* clip)
{
    if (clip != nullptr)
        AddClip(clip, clip->GetName(), INT_MIN, INT_MAX, false);
    else
        GetClipLegacyWarning(clip);
}

// Lists a clip under a name, replacing the first entry that has it. A clip that is trimmed or
// renamed is copied first, so the source asset stays as it was. States already built are updated
// in step; without states the list is enough, as BuildAnimationStates reads it later.
void Animation::AddClip(AnimationClip* source, const std::string& name, int firstFrame, int lastFrame, bool addLoopFrame)
{
    if (GetClipLegacyWarning(source) == nullptr)
        return;
    AnimationClip* clip = source;
    const bool whole = firstFrame == INT_MIN && lastFrame == INT_MAX && !addLoopFrame;
    if (!whole || name != source->GetName())
    {
        clip = static_cast<AnimationClip*>(
            Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        clip->Reset();
        CopySerialized(*source, *clip);
        clip->SetName(name.c_str());
        // CopySerialized brought over all curves, so these lists are emptied before ClipAnimation
        // fills in the wanted stretch. At 30 samples a second, frames 15 to 45 become the times
        // 0.5 to 1.5.
        if (!whole)
        {
            clip->GetRotationCurves().clear();
            clip->GetEulerCurves().clear();
            clip->GetPositionCurves().clear();
            clip->GetScaleCurves().clear();
            clip->GetFloatCurves().clear();
            const float rate = source->GetSampleRate();
            ClipAnimation(*source, *clip, float(firstFrame) / rate, float(lastFrame) / rate, addLoopFrame);
        }
    }
    bool replaced = false;
    for (PPtr<AnimationClip>& entry : m_Animations)
    {
        AnimationClip* existing = entry;
        if (existing != nullptr && name == existing->GetName())
        {
            entry = clip;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_Animations.push_back(clip);
    if (m_States.empty())
        return;
    // The loop below destroys any state with this name and the new state is set up from scratch,
    // so the old playing time and weight are lost. The rebind flag is raised because the new state
    // has no curve table yet.
    m_DirtyMask |= AnimationState::kRebindDirty;
    for (size_t i = 0; i < m_States.size(); ++i)
        if (m_States[i]->GetName() == name)
        {
            DestroyState(i);
            break;
        }
    AnimationState* state = OSTRA_NEW(AnimationState, kMemAnimation)();
    m_States.push_back(state);
    state->Init(name, clip, GetAnimationCurrentTime(), clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, false);
}

void Animation::RemoveClip(AnimationClip* clip)
{
    bool erased = false;
    // Walking backwards lets an entry be erased without skipping its neighbour, and removes the
    // clip even if it is listed more than once.
    for (size_t i = m_Animations.size(); i-- > 0;)
        if ((AnimationClip*)m_Animations[i] == clip)
        {
            m_Animations.erase(m_Animations.begin() + long(i));
            erased = true;
        }
    if (!erased)
        return;
    // Clones share the clip of their source, so this also removes queued and playing clones of it,
    // and DestroyState takes their queue entries along.
    for (size_t i = m_States.size(); i-- > 0;)
        if (m_States[i]->GetClip() == clip)
            DestroyState(i);
    m_DirtyMask |= AnimationState::kRebindDirty;
}

void Animation::RemoveClip(const std::string& name)
{
    bool erased = false;
    for (size_t i = m_Animations.size(); i-- > 0;)
    {
        AnimationClip* clip = m_Animations[i];
        if (clip != nullptr && name == clip->GetName())
        {
            m_Animations.erase(m_Animations.begin() + long(i));
            erased = true;
        }
    }
    if (!erased)
        return;
    for (size_t i = m_States.size(); i-- > 0;)
        if (m_States[i]->GetName() == name)
            DestroyState(i);
    m_DirtyMask |= AnimationState::kRebindDirty;
}

// Plays the default clip and is false when none is set or no state exists for it. States are made
// from m_Animations, so the default clip has to be in that list as well.
bool Animation::Play(int mode)
{
    AnimationClip* clip = m_Animation;
    if (clip == nullptr)
        return false;
    if (AnimationState* state = GetState(clip))
    {
        Play(*state, mode);
        return true;
    }
    DebugStringToFile("Default clip could not be found in attached animations list.", 0, __FILE__, __LINE__, kLogModeLog,
                      GetInstanceID());
    return false;
}

// The result does not tell whether the name was found; an unknown name is reported in the log by
// the call below. A queued play is a queued cross fade of length 0 that waits for its own layer
// only.
bool Animation::Play(const std::string& name, int mode)
{
    if (mode == kQueue)
        QueueCrossFade(name, 0.0f, 0, 0);
    else
        CrossFade(name, 0.0f, mode);
    return true;
}

void Animation::Play(AnimationState& state, int mode)
{
    if (mode == kQueue)
        QueueCrossFade(state, 0.0f, 0, 0);
    else
        CrossFade(state, 0.0f, mode, true);
}

void Animation::CrossFade(const std::string& name, float fadeLength, int mode)
{
    if (AnimationState* state = GetState(name))
        CrossFade(*state, fadeLength, mode, true);
    else
        LogNotFound(name);
}

// Gives the target weight 1 and every other state concerned weight 0, over fadeLength or at once
// if that is 0.001 or less. Without the kStopAll bit only states in the target's layer are
// concerned, so an animation in another layer plays on.
void Animation::CrossFade(AnimationState& target, float fadeLength, int mode, bool stopQueued)
{
    const bool allLayers = (mode & kStopAll) != 0;
    for (AnimationState* state : m_States)
    {
        if (!allLayers && state->GetLayer() != target.GetLayer())
            continue;
        if (state == &target)
        {
            state->SetEnabled(true);
            if (fadeLength > 0.001f)
                state->SetWeightTarget(1.0f, fadeLength, false);
            else
                state->SetWeightTargetImmediate(1.0f, false);
            state->SetupFadeout(fadeLength);
        }
        else if (fadeLength > 0.001f)
            state->SetWeightTarget(0.0f, fadeLength, true);
        else
        {
            state->Stop();
            state->SetWeight(0.0f);
        }
    }
    // Queued clones of the layers concerned would otherwise start later and push the new animation
    // aside. They leave the queue now and are marked finished, and the next UpdateAnimation walk
    // destroys them. A queue entry that starts passes false here, so that it does not cancel the
    // entries waiting behind it.
    if (stopQueued)
        for (size_t i = 0; i < m_Queued.size();)
        {
            AnimationState* clone = m_Queued[i].state;
            if (allLayers || clone->GetLayer() == target.GetLayer())
            {
                clone->Stop();
                clone->SetFinishedClone();
                m_Queued.erase(m_Queued.begin() + long(i));
            }
            else
                ++i;
        }
    // A foreign state is only reported. The loop above walks the component's own states, so it was
    // not enabled.
    if (!OwnsState(&target))
        LogWrongState(target);
}

void Animation::Blend(const std::string& name, float targetWeight, float fadeLength)
{
    if (AnimationState* state = GetState(name))
        Blend(*state, targetWeight, fadeLength);
    else
        LogNotFound(name);
}

// Unlike CrossFade this changes one state and leaves the others' weights alone, so several states
// can be mixed by calling it for each.
void Animation::Blend(AnimationState& state, float targetWeight, float fadeLength)
{
    if (!OwnsState(&state))
    {
        LogWrongState(state);
        return;
    }
    state.SetEnabled(true);
    state.SetWeightTarget(targetWeight, fadeLength, false);
    state.SetupFadeout(fadeLength);
}

AnimationState* Animation::QueueCrossFade(const std::string& name, float fadeLength, int queueMode, int playMode)
{
    if (AnimationState* state = GetState(name))
        return QueueCrossFade(*state, fadeLength, queueMode, playMode);
    LogNotFound(name);
    return nullptr;
}

// Plays a clone, so an animation can be queued behind itself while the original is still running.
// A queueMode other than 0 starts the clone now; 0 leaves it to UpdateQueuedAnimations. The
// component keeps ownership of the returned state and destroys it when it has finished, so callers
// must not hold on to it.
AnimationState* Animation::QueueCrossFade(AnimationState& state, float fadeLength, int queueMode, int playMode)
{
    AnimationState* clone = CloneAnimation(&state);
    if (clone == nullptr)
    {
        LogWrongState(state);
        return nullptr;
    }
    clone->SetAsClone();
    if (queueMode != 0)
        CrossFade(*clone, fadeLength, playMode, true);
    else
        m_Queued.push_back(QueuedAnimation{playMode, fadeLength, clone});
    return clone;
}

AnimationState* Animation::CloneAnimation(AnimationState* source)
{
    if (!OwnsState(source))
        return nullptr;
    AnimationState* clone = OSTRA_NEW(AnimationState, kMemAnimation)();
    clone->Init(source->GetName() + " - Queued Clone", source->GetClip(), GetAnimationCurrentTime(), source->GetWrapMode(), true);
    // Stop and IsPlaying find clones by this name: stopping "walk" also stops a state called "walk
    // - Queued Clone".
    clone->SetParentName(source->GetName());
    clone->SetLayer(source->GetLayer());
    // The clone takes over the source's curve table, and clearing its flags drops whatever its
    // set-up raised, so no rebind is requested. The list does need sorting again, because the
    // clone was appended at the end whatever its layer.
    clone->SetClonedCurves(*source);
    clone->ClearDirtyMask();
    m_States.push_back(clone);
    m_DirtyMask |= AnimationState::kResortDirty;
    return clone;
}

// A queued clone that never started is not stopped as a finished one, and a stopped component
// may never update again to destroy it: it goes with its entry.
template<class Pred>
void Animation::DropQueued(Pred matches)
{
    for (size_t i = 0; i < m_Queued.size();)
    {
        if (!matches(m_Queued[i]))
        {
            ++i;
            continue;
        }
        AnimationState* clone = m_Queued[i].state;
        // The entry goes first, so that i already names the next one. DestroyState then finds no
        // entry left for this clone and does not shift the queue under the loop.
        m_Queued.erase(m_Queued.begin() + long(i));
        const auto at = std::find(m_States.begin(), m_States.end(), clone);
        if (at != m_States.end())
            DestroyState(size_t(at - m_States.begin()));
    }
}

void Animation::Stop()
{
    // Stops the states before the queue is emptied, because DropQueued removes clones from
    // m_States, which must not happen during this loop.
    for (AnimationState* state : m_States)
        state->Stop();
    DropQueued([](const QueuedAnimation&) { return true; });
}

void Animation::Stop(const std::string& name)
{
    // A clone is judged by the name of its source alone, any other state by its own name.
    for (AnimationState* state : m_States)
        if (state->IsClone() ? state->GetParentName() == name : state->GetName() == name)
            state->Stop();
    DropQueued([&name](const QueuedAnimation& q) { return q.state->GetParentName() == name; });
}

void Animation::Rewind()
{
    for (AnimationState* state : m_States)
        state->SetTime(0.0f);
}

void Animation::Rewind(const std::string& name)
{
    // Does not build states just to rewind them, and an unknown name is ignored without a message.
    if (m_States.empty())
        return;
    if (AnimationState* state = GetState(name))
        state->SetTime(0.0f);
}

bool Animation::IsPlaying()
{
    for (AnimationState* state : m_States)
        if (state->GetEnabled())
            return true;
    return false;
}

bool Animation::IsPlaying(const std::string& name)
{
    for (AnimationState* state : m_States)
        if (state->GetEnabled() && (state->GetName() == name || (state->IsClone() && state->GetParentName() == name)))
            return true;
    return false;
}

// Keeps the list sorted and free of duplicates, so repeated calls do not make UpdateAnimation sync
// a layer twice.
void Animation::SyncLayer(int layer)
{
    auto at = std::lower_bound(m_SyncedLayers.begin(), m_SyncedLayers.end(), layer);
    if (at == m_SyncedLayers.end() || *at != layer)
        m_SyncedLayers.insert(at, layer);
}

// Puts all enabled states of a layer at the same fraction of their length, averaged by weight.
// Take lengths 1 and 2, both at weight 0.5, speed 1 and time 0.5: s is 0.75 and t is 0.375, so the
// first gets speed 0.75 and time 0.375 and the second speed 1.5 and time 0.75. Both then stand at
// 37.5 percent and stay together.
void Animation::SyncLayerTime(int layer)
{
    float w = 0.0f, s = 0.0f, t = 0.0f;
    for (AnimationState* state : m_States)
    {
        const float length = state->GetRange().second;
        // A state of empty length has no normalised time to share.
        if (!state->GetEnabled() || state->GetLayer() != layer || !(length > 0.0f))
            continue;
        const float weight = std::max(0.0f, state->GetWeight());
        w += weight;
        s += weight * state->GetSpeed() / length;
        t += weight * float(state->GetUnwrappedTime()) / length;
    }
    // With almost no weight there is no average to divide by. Written this way round, the test
    // also stops on a NaN sum.
    if (!(w > 0.0001f))
        return;
    for (AnimationState* state : m_States)
    {
        const float length = state->GetRange().second;
        if (!state->GetEnabled() || state->GetLayer() != layer || !(length > 0.0f))
            continue;
        state->SetEffectiveSpeed(s / w * length);
        state->SetTime(t / w * length);
    }
}

// Advances every state to the given time, then starts queue entries that are due, then samples at
// most once. The sync comes first so that states of a synced layer advance at their common speed.
// A state that stops in this update is switched on again for the one sample, so that its last pose
// still reaches the targets.
void Animation::UpdateAnimation(double time)
{
    for (int layer : m_SyncedLayers)
        SyncLayerTime(layer);
    bool mustSample = false;
    std::vector<AnimationState*> stopped;
    // Must stand before the walk and last to the end of the method: the pointers in stopped and
    // the state being updated stay readable even when a script removes them.
    BusyScope busy(*this);
    // Tells SetVisibleInternal not to start a second update from within the walk. It is cleared
    // before sampling.
    m_Updating = true;
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState* state = m_States[i];
        if (state->GetEnabled() && state->UpdateAnimationState(time, this) && !state->IsFinishedClone())
            stopped.push_back(state);
        // An event script may have removed states (this one among them): find the walk's place
        // again, unless the state is still where it was.
        if (i >= m_States.size() || m_States[i] != state)
        {
            const auto at = std::find(m_States.begin(), m_States.end(), state);
            // The state was removed by its own update. The index is not advanced, since the next
            // state has moved into its place.
            if (at == m_States.end())
                continue;
            i = size_t(at - m_States.begin());
        }
        if (state->ShouldUse())
            mustSample = true;
        // Collects the state's flags on the component, where SampleInternal acts on them, and
        // clears them so that they count once.
        m_DirtyMask |= state->GetDirtyMask();
        state->ClearDirtyMask();
        if (state->IsFinishedClone())
        {
            stopped.erase(std::remove(stopped.begin(), stopped.end(), state), stopped.end());
            DestroyState(i);
            m_DirtyMask |= AnimationState::kResortDirty;
        }
        else
            ++i;
    }
    m_Updating = false;
    // A state may have stopped and then been removed by the event script of a later one. It must
    // not be switched on again for the sample.
    for (AnimationState* doomed : m_Doomed)
        stopped.erase(std::remove(stopped.begin(), stopped.end(), doomed), stopped.end());
    // Runs after the walk, so that remaining times are measured from the new state times. A
    // started entry asks for a sample even if nothing else does.
    UpdateQueuedAnimations(mustSample);
    for (AnimationState* state : stopped)
    {
        state->SetupUnstoppedState();
        mustSample = true;
    }
    if (mustSample)
        SampleInternal();
    // Switches the stopped states off again after their final sample. Scripts run by that sample
    // may have removed some of them, but the BusyScope above keeps their memory until this loop is
    // over.
    for (AnimationState* state : stopped)
        state->CleanupUnstoppedState();
}

Animation::BusyScope::~BusyScope()
{
    // Scopes nest: UpdateAnimation holds one while SampleInternal opens another. Only the last one
    // to end frees the parked states, as the outer pass may still use them.
    if (--animation.m_Busy > 0)
        return;
    for (AnimationState* doomed : animation.m_Doomed)
        OSTRA_DELETE(doomed, kMemAnimation);
    animation.m_Doomed.clear();
}

// Starts an entry once its fade is at least as long as the longest time still to play in its
// layer, or in all layers with kStopAll. With a clip of length 2 at time 1.8 and a fade of 0.3,
// 0.2 is left and the entry starts; at time 1.5 it waits. If nothing is playing, needed is 0 and
// it starts at once.
void Animation::UpdateQueuedAnimations(bool& mustSample)
{
    for (size_t i = 0; i < m_Queued.size();)
    {
        // A copy, because the entry is erased before its values are used.
        const QueuedAnimation entry = m_Queued[i];
        const bool allLayers = entry.playMode == kStopAll;
        float needed = 0.0f;
        for (AnimationState* state : m_States)
        {
            if (!state->GetEnabled() || (!allLayers && state->GetLayer() != entry.state->GetLayer()))
                continue;
            // Other wrap modes have no end to wait for, so an entry behind a looping state waits
            // until that state is disabled.
            const float left = state->GetWrapMode() == kWrapDefault || state->GetWrapMode() == kWrapOnce
                                   ? state->GetRange().second - float(state->GetUnwrappedTime())
                                   : INFINITY;
            needed = std::max(needed, left);
        }
        if (entry.fadeLength >= needed)
        {
            m_Queued.erase(m_Queued.begin() + long(i));
            // This enables the clone, so entries further back now wait for its remaining time as
            // well; that makes several queued animations play one after another.
            CrossFade(*entry.state, entry.fadeLength, entry.playMode, false);
            mustSample = true;
        }
        else
            ++i;
    }
}

// Applies the current times and weights without advancing them. If no state is in use, the
// collected flags stay in m_DirtyMask for the next sample.
void Animation::Sample()
{
    bool use = false;
    for (AnimationState* state : m_States)
    {
        use = use || state->ShouldUse();
        m_DirtyMask |= state->GetDirtyMask();
        state->ClearDirtyMask();
    }
    if (use)
        SampleInternal();
}

// If one target no longer resolves to the same object, all bindings are dropped and not just that
// one. SampleInternal ignores the result and relies on the rebind flag that CleanupBoundCurves
// raises.
bool Animation::ValidateBoundCurves()
{
    // Neighbouring curves mostly animate the same object: each run of them looks it up once.
    for (const BoundTarget& run : m_BoundTargets)
        if (Object::IDToPointer(run.instanceID) != run.object)
        {
            CleanupBoundCurves();
            return false;
        }
    return true;
}

// Derives two compact tables from m_BoundCurves: the kind of each curve as a byte, and one entry
// for each run of neighbours with the same target. Both must be redone after a rebind. Unbound
// curves have no target to check and do not interrupt a run.
void Animation::IndexBoundCurves()
{
    m_BoundKinds.resize(m_BoundCurves.size());
    m_BoundTargets.clear();
    for (size_t k = 0; k < m_BoundCurves.size(); ++k)
    {
        const BoundCurve& bound = m_BoundCurves[k];
        m_BoundKinds[k] = uint8_t(bound.kind);
        if (bound.kind == 0)
            continue;
        Object* object = bound.value.targetObject;
        // An instance ID of 0 names nothing: its run stands alone and never validates.
        const bool sameRun = !m_BoundTargets.empty() && bound.targetInstanceID != 0 &&
                             m_BoundTargets.back().instanceID == bound.targetInstanceID && m_BoundTargets.back().object == object;
        if (!sameRun)
            m_BoundTargets.push_back(BoundTarget{bound.targetInstanceID, object});
    }
}

void Animation::ClearBoundCurves()
{
    // Counts up even when nothing was bound. A blending pass further up the call stack compares
    // this number to notice that the tables it works on are gone.
    ++m_BindGeneration;
    m_BlendRuns.clear();
    m_BlendRunTables.clear();
    m_BoundCurves.clear();
    m_BoundKinds.clear();
    m_BoundTargets.clear();
}

void Animation::CleanupBoundCurves()
{
    // With nothing bound there is nothing to drop, and the rebind flag is left as it is.
    if (m_BoundCurves.empty())
        return;
    ClearBoundCurves();
    m_AffectedRootTransforms.clear();
    m_DirtyMask |= AnimationState::kRebindDirty;
}

void Animation::SampleInternal()
{
    // The writes wake scripts (activations, changed fields, "OnDidApplyAnimationProperties") while
    // the pass holds the bound targets and the states' curves: those scripts destroy objects later,
    // and states they destroy are freed once the pass is done.
    RefuseImmediateDestruction refuse;
    BusyScope busy(*this);
    // An event script of a later state may have changed the clip of one the update walk had
    // already looked at: its curve table points into the old curves.
    for (AnimationState* state : m_States)
    {
        m_DirtyMask |= state->GetDirtyMask();
        state->ClearDirtyMask();
    }
    // Comes before the flag test because it may raise the rebind flag. The rebind in turn must be
    // done before the blend, which reads the new tables.
    ValidateBoundCurves();
    if (m_DirtyMask & AnimationState::kRebindDirty)
        RebuildStateForEverything();
    if (m_DirtyMask & AnimationState::kResortDirty)
        SortAnimationStates();
    if (m_BoundCurves.empty())
        return;
    const uint32_t generation = m_BindGeneration;
    const uint32_t clipChanges = AnimationState::GetClipChangeCount();
    BlendCurves();
    // The blend's writes may wake scripts that rebind or change a clip: the tables are then stale.
    if ((m_DirtyMask & AnimationState::kRebindDirty) == 0 && m_BindGeneration == generation &&
        AnimationState::GetClipChangeCount() == clipChanges)
        BlendAdditive();
    // The blends write transforms without notifying, so this one call tells listeners of all the
    // moves. It also runs when the additive part was left out.
    SendTransformChanged();
}

// Binds in three steps: collect the distinct keys of all clips, resolve each to a target, then
// point each state's table at its own clip's curves. Keys and bound curves must keep the same
// order, because the index found for a key is used directly as the index of its bound curve.
void Animation::RebuildStateForEverything()
{
    ClearBoundCurves();
    m_AffectedRootTransforms.clear();
    m_TransformChangeMask = 0;
    GameObject* go = GetGameObjectPtr();
    Transform* root = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    // Each distinct key of the clips' curves is one bound curve, in the order met.
    std::vector<CurveKey> keys;
    std::unordered_map<CurveKey, size_t, CurveKeyHash> keyIndex;
    // An unknown key gives keys.size(), one past the last bound curve, which assign below turns
    // away.
    auto indexOf = [&keyIndex, &keys](const CurveKey& key) -> size_t {
        const auto found = keyIndex.find(key);
        return found != keyIndex.end() ? found->second : keys.size();
    };
    auto insert = [&](const CurveKey& key) {
        if (keyIndex.emplace(key, keys.size()).second)
            keys.push_back(key);
    };
    if (root != nullptr)
        for (AnimationState* state : m_States)
            if (AnimationClip* clip = state->GetClip())
            {
                for (const QuaternionCurve& c : clip->GetRotationCurves())
                    insert(TransformKey(2, c.path));
                for (const Vector3Curve& c : clip->GetEulerCurves())
                    insert(TransformKey(4, c.path));
                for (const Vector3Curve& c : clip->GetPositionCurves())
                    insert(TransformKey(1, c.path));
                for (const Vector3Curve& c : clip->GetScaleCurves())
                    insert(TransformKey(3, c.path));
                for (const FloatCurve& c : clip->GetFloatCurves())
                    insert(PropertyKey(kBoundProperty, c));
                for (const PPtrCurve& c : clip->GetPPtrCurves())
                    insert(PropertyKey(kBoundReference, c));
            }
    // Every key pushes exactly one bound curve, with kind 0 when its target is missing or
    // unsuitable; skipping it would shift all later indices. The root can be used here without a
    // test, since without a root no keys were collected.
    for (const CurveKey& key : keys)
    {
        Transform* target = TransformAtPath(*root, key.path);
        BoundCurve bound = {::BoundCurve(), 0, 0};
        if (target != nullptr && key.kind >= kBoundProperty)
        {
            if (key.kind == kBoundProperty && IsLegacyProperty(key))
            {
                if (BindLegacyProperty(key, *target, bound.value))
                {
                    bound.kind = key.kind;
                    bound.targetInstanceID = bound.value.targetObject->GetInstanceID();
                }
            }
            else if (OstraEngine::Animation::HasGenericAnimationBindingCache())
            {
                OstraEngine::Animation::GenericAnimationBindingCache& cache = OstraEngine::Animation::GetGenericAnimationBindingCache();
                const bool reference = key.kind == kBoundReference;
                GenericBinding binding;
                cache.CreateGenericBinding(key.path.c_str(), key.classID, key.script, key.attribute.c_str(), reference, binding);
                int result =
                    reference ? cache.BindPPtrGeneric(binding, *target, bound.value) : cache.BindGeneric(binding, *target, bound.value);
                // A component's own material or sprite field takes a reference curve here too.
                if (reference && result == OstraEngine::Animation::kBindFailed)
                    result = cache.BindPPtrField(binding, *target, bound.value);
                // A float curve needs a float or boolean value, a reference curve an object class.
                const bool usable = result != OstraEngine::Animation::kBindFailed && bound.value.targetObject != nullptr &&
                                    (reference ? result < OstraEngine::Animation::kBoundBool
                                               : result >= OstraEngine::Animation::kBoundBool);
                if (usable)
                {
                    bound.kind = key.kind;
                    bound.targetInstanceID = bound.value.targetObject->GetInstanceID();
                }
            }
            m_BoundCurves.push_back(bound);
            continue;
        }
        if (target != nullptr)
        {
            bound.kind = key.kind;
            bound.targetInstanceID = target->GetInstanceID();
            bound.value.targetObject = target;
        }
        m_BoundCurves.push_back(bound);
        if (target == nullptr)
            continue;
        // One mask is gathered over all targets and later sent to each affected root. Both
        // rotation kinds, 2 and 4, count as a rotation change.
        m_TransformChangeMask |= key.kind == 1 ? kPositionChanged : key.kind == 3 ? kScaleChanged : kRotationChanged;
        // The topmost animated transforms are told once per sample.
        bool covered = false;
        for (Transform* affected : m_AffectedRootTransforms)
            for (Transform* t = target; t != nullptr && !covered; t = t->GetParent())
                covered = t == affected;
        // Keeps only the topmost transforms. If "a/b" is bound first and "a" next, "b" is taken
        // out and "a" goes in; a later "a/c" is already covered and adds nothing.
        if (!covered)
        {
            m_AffectedRootTransforms.erase(std::remove_if(m_AffectedRootTransforms.begin(), m_AffectedRootTransforms.end(),
                                                          [target](Transform* affected) {
                                                              for (Transform* t = affected; t != nullptr; t = t->GetParent())
                                                                  if (t == target)
                                                                      return true;
                                                              return false;
                                                          }),
                                           m_AffectedRootTransforms.end());
            m_AffectedRootTransforms.push_back(target);
        }
    }
    for (AnimationState* state : m_States)
    {
        // Each table has one place per bound curve, and a place left null means that this state
        // does not animate that target.
        state->AllocateCurves(m_BoundCurves.size());
        AnimationClip* clip = state->GetClip();
        if (clip == nullptr)
            continue;
        auto assign = [&](const CurveKey& key, const void* curve) {
            const size_t k = indexOf(key);
            if (k >= m_BoundCurves.size() || m_BoundCurves[k].kind == 0)
                return;
            // A state limited to some transforms leaves the other transforms to the other states.
            if (m_BoundCurves[k].kind < kBoundProperty && !state->ShouldMixTransform(*m_BoundCurves[k].Target()))
                return;
            // The table points into the clip's own curve lists, so it is valid only while the clip
            // keeps them in place. The clip change count exists to notice when that ends.
            state->SetCurve(k, curve);
        };
        for (const QuaternionCurve& c : clip->GetRotationCurves())
            if (IsValidCurve(c.curve))
                assign(TransformKey(2, c.path), &c.curve);
        for (const Vector3Curve& c : clip->GetEulerCurves())
            if (IsValidCurve(c.curve))
                assign(TransformKey(4, c.path), &c.curve);
        for (const Vector3Curve& c : clip->GetPositionCurves())
            if (IsValidCurve(c.curve))
                assign(TransformKey(1, c.path), &c.curve);
        for (const Vector3Curve& c : clip->GetScaleCurves())
            if (IsValidCurve(c.curve))
                assign(TransformKey(3, c.path), &c.curve);
        for (const FloatCurve& c : clip->GetFloatCurves())
            if (IsValidCurve(c.curve))
                assign(PropertyKey(kBoundProperty, c), &c.curve);
        for (const PPtrCurve& c : clip->GetPPtrCurves())
            if (!c.curve.empty())
                assign(PropertyKey(kBoundReference, c), &c.curve);
    }
    // Has to wait until m_BoundCurves is complete. The flag is cleared last, so a rebind counts as
    // done only when the tables match.
    IndexBoundCurves();
    m_DirtyMask &= ~AnimationState::kRebindDirty;
}

namespace
{
// Per-state scratch of one blending pass: on the stack for the usual few states, so a frame of
// many components allocates nothing.
template<class T, size_t N>
class StateScratch
{
public:
    // m_Data may point into the object itself, so an instance must not be copied. Elements of
    // plain types start without a defined value in the local array, so users fill or clear them
    // before reading.
    explicit StateScratch(size_t count) : m_Data(m_Local)
    {
        if (count > N)
        {
            m_Heap.resize(count);
            m_Data = m_Heap.data();
        }
    }
    T& operator[](size_t i) { return m_Data[i]; }

private:
    T m_Local[N];
    std::vector<T> m_Heap;
    T* m_Data;
};
} // namespace

namespace
{
// EvaluateClamp with its cached segment's test and polynomial inline: in a frame of many
// components nearly every evaluation hits the segment of the frame before, and the call was about
// as dear as the polynomial. Any other case is the curve's own (the same value either way).
inline float EvaluateClampCached(const AnimationCurveTpl<float>& curve, float t)
{
    const AnimationCurveTpl<float>::Cache& cache = curve.m_ClampCache;
    // The end is exclusive: with a cached segment from 0.5 to 1.0, time 0.75 is computed here
    // while 1.0 goes to the curve. Curves with fewer than two keys go there too.
    if (cache.time <= t && t < cache.timeEnd && curve.m_Curve.size() > 1)
    {
        float value;
        EvaluateCache<float>(cache, t, value);
        return value;
    }
    return curve.EvaluateClamp(t);
}
} // namespace

// Valid only for the transform kinds 1 to 4; for other kinds the target is another sort of object
// and the cast would be wrong.
inline Transform* Animation::BoundCurve::Target() const
{
    return static_cast<Transform*>(value.targetObject);
}

// Joins neighbouring bound curves of the same kind that the same states animate, so that weights
// are worked out once per run. Three position curves used by both of two states (mask 3) and a
// fourth used by the first alone (mask 1) give the runs 0 to 3 and 3 to 4, ends exclusive.
void Animation::BuildBlendRuns()
{
    const size_t count = m_States.size();
    const size_t curveCount = m_BoundCurves.size();
    m_BlendRuns.clear();
    m_BlendRunTables.resize(count);
    for (size_t i = 0; i < count; ++i)
        m_BlendRunTables[i] = m_States[i]->GetCurves();
    // The mask has 32 bits, one per state. With more states each bound curve gets a run of its own
    // with an empty mask, and BlendCurves looks at the tables instead.
    const bool masked = count <= 32;
    for (size_t k = 0; k < curveCount; ++k)
    {
        uint32_t states = 0;
        if (masked)
            for (size_t i = 0; i < count; ++i)
                if (m_BlendRunTables[i] != nullptr && m_BlendRunTables[i][k] != nullptr)
                    states |= 1u << i;
        const int kind = m_BoundKinds[k];
        if (masked && !m_BlendRuns.empty() && m_BlendRuns.back().kind == kind && m_BlendRuns.back().states == states)
            m_BlendRuns.back().end = uint32_t(k + 1);
        else
            m_BlendRuns.push_back(BlendRun{uint32_t(k), uint32_t(k + 1), states, kind});
    }
}

// Mixes the states of blend mode 0 in separate passes: weights per run, weighted sums per curve,
// and only then the writes. Everything is evaluated before the first write, because a write can
// run scripts that change states, clips or bindings.
void Animation::BlendCurves()
{
    const size_t count = m_States.size();
    const size_t curveCount = m_BoundCurves.size();
    // The runs stay while every state keeps the curve table they were worked out from.
    bool runsValid = m_BlendRunTables.size() == count && !(m_BlendRuns.empty() && curveCount != 0);
    for (size_t i = 0; i < count && runsValid; ++i)
        runsValid = m_BlendRunTables[i] == m_States[i]->GetCurves();
    if (!runsValid)
        BuildBlendRuns();
    const bool masked = count <= 32;

    // What each state brings, read once a pass.
    struct StateSample
    {
        bool active;
        float weight;
        int layer;
        float time;
        const void** curves;
    };
    // Weight, layer and time are copied, so all curves in this pass are blended from the same
    // moment. Inactive states get no table and cannot take part.
    StateScratch<StateSample, 8> samples(count);
    uint32_t activeStates = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const AnimationState* state = m_States[i];
        const bool active = state->ShouldUse() && state->GetBlendMode() == 0 && state->GetCurves() != nullptr;
        samples[i] = StateSample{active, state->GetWeight(), state->GetLayer(), state->GetWrappedTime(),
                                 active ? state->GetCurves() : nullptr};
        if (active && masked)
            activeStates |= 1u << i;
    }
    // The pass's own scratch, on the stack for the usual sizes: it stays in the nearest cache, and
    // a pass started inside this one (a script an activation calls samples again) has its own.
    // The runs are copied: a script the write pass wakes may sample again and rebuild them.
    const size_t runCount = m_BlendRuns.size();
    StateScratch<BlendRun, 32> runs(runCount);
    for (size_t r = 0; r < runCount; ++r)
        runs[r] = m_BlendRuns[r];
    const uint32_t generation = m_BindGeneration;
    const uint32_t clipChanges = AnimationState::GetClipChangeCount();
    StateScratch<CurveBlend, 128> blends(curveCount);
    StateScratch<int, 64> runSets(runCount);
    // Sized for the worst case, in which every run needs a weight set of its own.
    StateScratch<float, 512> sets(runCount * count);
    size_t setsUsed = 0;
    // Zero sums; the first state (-1 for none yet) is only read for references.
    if (curveCount != 0)
        std::memset(&blends[0], 0, curveCount * sizeof(CurveBlend));
    for (size_t r = 0; r < runCount; ++r)
        if (runs[r].kind == kBoundReference)
            for (size_t k = runs[r].begin; k < runs[r].end; ++k)
                blends[k].firstState = -1;

    // The weights of each run. They depend only on which states animate it: neighbouring runs
    // animated by the same active states share one set.
    StateScratch<float, 8> weights(count);
    bool haveWeights = false;
    uint32_t lastMask = 0;
    int lastSet = -1;
    for (size_t r = 0; r < runCount; ++r)
    {
        const BlendRun& run = runs[r];
        // -1 means no weights: both passes below skip the run, and its targets keep the value they
        // have.
        runSets[r] = -1;
        if (run.kind == 0)
            continue;
        const uint32_t mask = run.states & activeStates;
        // Without masks, testing the first curve of the run is enough, because such a run holds
        // exactly one curve.
        const auto takesPart = [&](size_t i) {
            return masked ? ((mask >> i) & 1u) != 0 : samples[i].active && samples[i].curves[run.begin] != nullptr;
        };
        if (!masked || !haveWeights || mask != lastMask)
        {
            lastMask = mask;
            haveWeights = masked;
            // Per-layer budgets, highest layer first: a layer takes what the layers above left over.
            float remaining = 1.0f;
            int groupLayer = INT_MIN;
            size_t groupStart = 0;
            float groupSum = 0.0f;
            // With weight 0.25 in the upper layer and two weights of 1 below, the upper layer
            // keeps 0.25 and leaves 0.75, which the two share as 0.375 each. A sum below 1 is not
            // scaled up here. States in the range that take no part have weight 0, so scaling them
            // does no harm.
            auto closeGroup = [&](size_t end) {
                const float factor = remaining / std::max(groupSum, 1.0f);
                for (size_t j = groupStart; j < end; ++j)
                    weights[j] *= factor;
                remaining = std::max(0.0f, remaining - groupSum * remaining);
            };
            for (size_t i = 0; i < count; ++i)
            {
                const bool part = takesPart(i);
                weights[i] = part ? samples[i].weight : 0.0f;
                if (!part)
                    continue;
                if (groupLayer == INT_MIN || samples[i].layer != groupLayer)
                {
                    if (groupLayer != INT_MIN)
                        closeGroup(i);
                    groupLayer = samples[i].layer;
                    groupStart = i;
                    groupSum = 0.0f;
                }
                groupSum += samples[i].weight;
            }
            float total = 0.0f;
            if (groupLayer != INT_MIN)
            {
                closeGroup(count);
                for (size_t i = 0; i < count; ++i)
                    total += weights[i];
            }
            lastSet = -1;
            // The shares are divided by their total, so a lone state of weight 0.5 still applies
            // its full pose. Below the threshold nothing is written, which also avoids dividing by
            // a value near 0.
            if (groupLayer != INT_MIN && total > 0.0001f)
            {
                // A set holds each state's share, and 0 for a state whose weight takes no part.
                lastSet = int(setsUsed);
                for (size_t i = 0; i < count; ++i)
                    sets[setsUsed++] = weights[i] > 0.0f ? weights[i] / total : 0.0f;
            }
        }
        runSets[r] = lastSet;
    }

    // Run by run, the states that take part in it, each state's curves in a row (in state order,
    // so that every sum adds up in the same order whatever the runs).
    struct Part
    {
        const void** curves;
        float time;
        float weight;
        int state;
    };
    StateScratch<Part, 8> parts(count);
    for (size_t r = 0; r < runCount; ++r)
    {
        if (runSets[r] < 0)
            continue;
        // Only states with a share are kept, still in state order, so the first part belongs to
        // the highest layer taking part.
        size_t partCount = 0;
        for (size_t i = 0; i < count; ++i)
        {
            const float w = sets[size_t(runSets[r]) + i];
            if (samples[i].active && w > 0.0f)
                parts[partCount++] = Part{samples[i].curves, samples[i].time, w, int(i)};
        }
        if (partCount == 0)
            continue;
        const BlendRun& run = runs[r];
        switch (run.kind)
        {
        case kBoundProperty:
            for (size_t p = 0; p < partCount; ++p)
            {
                const void** curves = parts[p].curves;
                const float t = parts[p].time, w = parts[p].weight;
                // Every place in the run's range is filled for a state that takes part, since the
                // run was built from exactly that condition; hence no null test here.
                for (size_t k = run.begin; k < run.end; ++k)
                    blends[k].sum[0] += EvaluateClampCached(*static_cast<const AnimationCurveTpl<float>*>(curves[k]), t) * w;
            }
            break;
        case kBoundReference:
            // References do not blend: the first state taking part, highest layer first, sets it.
            for (size_t k = run.begin; k < run.end; ++k)
                blends[k].firstState = parts[0].state;
            break;
        case 1:
        case 3:
            for (size_t p = 0; p < partCount; ++p)
                for (size_t k = run.begin; k < run.end; ++k)
                {
                    const Vector3f v =
                        static_cast<const AnimationCurveTpl<Vector3f>*>(parts[p].curves[k])->EvaluateClamp(parts[p].time) * parts[p].weight;
                    float* sum = blends[k].sum;
                    sum[0] += v.x;
                    sum[1] += v.y;
                    sum[2] += v.z;
                }
            break;
        default:
            for (size_t p = 0; p < partCount; ++p)
                for (size_t k = run.begin; k < run.end; ++k)
                {
                    const float t = parts[p].time, w = parts[p].weight;
                    Quaternionf q;
                    // The angles are in degrees; the factor makes them radians, so 90 becomes
                    // about 1.5708. Each state's angles become a quaternion before mixing, so
                    // Euler and quaternion curves share the same sum.
                    if (run.kind == 4)
                        q = EulerToQuaternion(static_cast<const AnimationCurveTpl<Vector3f>*>(parts[p].curves[k])->EvaluateClamp(t) * 0.017453292f,
                                              math::kOrderZXY);
                    else
                        q = static_cast<const AnimationCurveTpl<Quaternionf>*>(parts[p].curves[k])->EvaluateClamp(t);
                    float* sum = blends[k].sum;
                    // q and -q are the same rotation but cancel when added: (0,0,0,1) and
                    // (0,0,0,-1) at 0.5 each would sum to nothing. Turning the second one round
                    // gives (0,0,0,1). For the first part the sum is zero, so its sign is kept.
                    const float dot = q.x * sum[0] + q.y * sum[1] + q.z * sum[2] + q.w * sum[3];
                    const float sign = dot < 0.0f ? -w : w;
                    sum[0] += q.x * sign;
                    sum[1] += q.y * sign;
                    sum[2] += q.z * sign;
                    sum[3] += q.w * sign;
                }
            break;
        }
    }

    for (size_t r = 0; r < runCount; ++r)
    {
        if (runSets[r] < 0)
            continue;
        const BlendRun& run = runs[r];
        // An activation's scripts may have changed the component's curves, or rebound them (freeing
        // the states' curve tables) by sampling again, or changed a clip (moving the curves the states'
        // tables point at): what was blended for the old ones is dropped.
        const auto rebound = [&] {
            return (m_DirtyMask & AnimationState::kRebindDirty) != 0 || m_BindGeneration != generation ||
                   AnimationState::GetClipChangeCount() != clipChanges;
        };
        if (run.kind == kBoundProperty)
        {
            // The most common run on a loop of its own, without the kind's switch a curve.
            for (size_t k = run.begin; k < run.end; ++k)
            {
                // Asked before every curve, because the write before it may have run a script. The
                // reference to the bound curve is taken only after the test, as a rebind would
                // leave it pointing at freed storage.
                if (rebound())
                    return;
                const BoundCurve& bound = m_BoundCurves[k];
                if (OstraEngine::Animation::SetBoundCurveFloatValue(bound.value, blends[k].sum[0]))
                    OstraEngine::Animation::BoundCurveValueAwakeGeneric(*bound.value.targetObject);
            }
            continue;
        }
        for (size_t k = run.begin; k < run.end; ++k)
        {
            if (rebound())
                return;
            const CurveBlend& blend = blends[k];
            const BoundCurve& bound = m_BoundCurves[k];
            switch (run.kind)
            {
            case kBoundReference:
                if (blend.firstState >= 0)
                {
                    const StateSample& sample = samples[size_t(blend.firstState)];
                    const int reference =
                        ReferenceAt(*static_cast<const std::vector<PPtrKeyframe>*>(sample.curves[k]), sample.time);
                    if (OstraEngine::Animation::SetBoundCurveIntValue(bound.value, reference))
                        OstraEngine::Animation::BoundCurveValueAwakeGeneric(*bound.value.targetObject);
                }
                break;
            case 1:
                bound.Target()->SetLocalPositionWithoutNotification(Vector3f(blend.sum[0], blend.sum[1], blend.sum[2]));
                break;
            case 3:
                bound.Target()->SetLocalScaleWithoutNotification(Vector3f(blend.sum[0], blend.sum[1], blend.sum[2]));
                break;
            default:
                // The sum of weighted quaternions is generally shorter than 1, so it is brought
                // back to unit length here.
                bound.Target()->SetLocalRotationWithoutNotification(
                    NormalizeSafe(Quaternionf(blend.sum[0], blend.sum[1], blend.sum[2], blend.sum[3])));
                break;
            }
        }
    }
}

namespace
{
// Returns the rotation at the given time and, through reference, the one at the first key. The
// curve must have a key, which IsValidCurve ensured when the table was filled.
Quaternionf AdditiveRotationAt(const void* curve, int kind, float time, Quaternionf& reference)
{
    if (kind == 4)
    {
        const AnimationCurveTpl<Vector3f>& euler = *static_cast<const AnimationCurveTpl<Vector3f>*>(curve);
        reference = EulerToQuaternion(euler.GetKey(0).value * 0.017453292f, math::kOrderZXY);
        return EulerToQuaternion(euler.EvaluateClamp(time) * 0.017453292f, math::kOrderZXY);
    }
    const AnimationCurveTpl<Quaternionf>& rotation = *static_cast<const AnimationCurveTpl<Quaternionf>*>(curve);
    reference = rotation.GetKey(0).value;
    return rotation.EvaluateClamp(time);
}
} // namespace

// Runs after BlendCurves and reads the transforms it has just written. Additive weights are not
// shared between layers or normalised; each is held to 0 to 1 on its own. Properties and
// references are left out.
void Animation::BlendAdditive()
{
    // Each additive state adds how far its clip has moved from the clip's first key, on top of what
    // the layers below made of the transforms.
    StateScratch<const AnimationState*, 8> additive(m_States.size());
    size_t count = 0;
    for (const AnimationState* state : m_States)
        if (state->ShouldUse() && state->GetBlendMode() == 1 && state->GetCurves() != nullptr)
            additive[count++] = state;
    if (count == 0)
        return;
    for (size_t k = 0; k < m_BoundCurves.size(); ++k)
    {
        const BoundCurve& bound = m_BoundCurves[k];
        if (bound.kind < 1 || bound.kind > 4)
            continue;
        Transform* target = bound.Target();
        if (target == nullptr)
            continue;
        const bool vector = bound.kind == 1 || bound.kind == 3;
        Vector3f value = bound.kind == 1 ? target->GetLocalPosition() : target->GetLocalScale();
        Quaternionf rotation = target->GetLocalRotation();
        bool contributed = false;
        for (size_t i = 0; i < count; ++i)
        {
            const void* curve = additive[i]->GetCurves()[k];
            if (curve == nullptr)
                continue;
            const float w = std::min(std::max(additive[i]->GetWeight(), 0.0f), 1.0f);
            const float t = additive[i]->GetWrappedTime();
            contributed = true;
            if (vector)
            {
                const AnimationCurveTpl<Vector3f>& c = *static_cast<const AnimationCurveTpl<Vector3f>*>(curve);
                if (c.GetKeyCount() == 0)
                    continue;
                // With x at 1 in the first key and 3 now, a weight of 0.5 adds 1 to the x of the
                // target. At the first key's value nothing is added, whatever the weight.
                value += (c.EvaluateClamp(t) - c.GetKey(0).value) * w;
                continue;
            }
            Quaternionf reference;
            const Quaternionf at = AdditiveRotationAt(curve, bound.kind, t, reference);
            const Quaternionf delta = Conjugate(reference) * at;
            // Moves from no rotation, (0,0,0,1), towards delta by w and then normalises. For delta
            // (0.8,0,0,0.6) and weight 0.5 this gives (0.4,0,0,0.8), scaled to about
            // (0.447,0,0,0.894). A negative delta.w is turned round first, so that the shorter way
            // is taken.
            Quaternionf d = delta.w < 0.0f ? Quaternionf(-w * delta.x, -w * delta.y, -w * delta.z, 1.0f + w * (-delta.w - 1.0f))
                                           : Quaternionf(w * delta.x, w * delta.y, w * delta.z, 1.0f + w * (delta.w - 1.0f));
            const float length = Magnitude(d);
            if (length > 0.0f)
                d = d * (1.0f / length);
            // Applied on the right, that is in the space already turned by the earlier states, so
            // the order of the additive states affects the result.
            rotation = rotation * d;
        }
        if (!contributed)
            continue;
        if (bound.kind == 1)
            target->SetLocalPositionWithoutNotification(value);
        else if (bound.kind == 3)
            target->SetLocalScaleWithoutNotification(value);
        else
            target->SetLocalRotationWithoutNotification(NormalizeSafe(rotation));
    }
}

void Animation::SendTransformChanged()
{
    // All roots get the same mask, so one root may be told of a position change that happened only
    // under another.
    const int mask = m_TransformChangeMask | (m_AnimatePhysics ? 32 : 0);
    for (Transform* root : m_AffectedRootTransforms)
        root->SendTransformChanged(mask);
}

void Animation::InitializeClass()
{
    AnimationState::InitializeClass();
    AnimationManager::InitializeClass();
    // These let data stored under the earlier field names reach the names that Transfer uses.
    RegisterAllowNameConversion("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterAllowNameConversion("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

void Animation::CleanupClass()
{
    AnimationState::CleanupClass();
    AnimationManager::CleanupClass();
}

void AnimationManager::InitializeClass()
{
    if (s_AnimationManager == nullptr)
        s_AnimationManager = OSTRA_NEW(AnimationManager, kMemAnimation)();
    // Both loop callbacks call the same Update, which works out by itself which list the current
    // step belongs to. The manager is looked up on each call, so a missing one is simply passed
    // over.
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kFixedUpdateAnimation] = [] {
        if (AnimationManager* manager = GetAnimationManager())
            manager->Update();
    };
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPreLateUpdateAnimation] = [] {
        if (AnimationManager* manager = GetAnimationManager())
            manager->Update();
    };
    InitializeAnimationStateNetworkProvider();
}

void AnimationManager::CleanupClass()
{
    // The player loop loses its callbacks before the manager they use is deleted.
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kFixedUpdateAnimation] = nullptr;
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPreLateUpdateAnimation] = nullptr;
    if (s_AnimationManager != nullptr)
        OSTRA_DELETE(s_AnimationManager, kMemAnimation);
    s_AnimationManager = nullptr;
    CleanupAnimationStateNetworkProvider();
}

AnimationManager* GetAnimationManager()
{
    return s_AnimationManager;
}

void AnimationManager::Update()
{
    // Read once, so that every component in this pass is advanced to the same time.
    const double time = GetAnimationCurrentTime();
    List<ListNode<Animation>>& list = IsAnimationInFixedStep() ? m_FixedUpdate : m_Update;
    // Components that leave or join during the pass: see SafeIterator.
    SafeIterator<ListNode<Animation>> walk(list);
    while (ListNode<Animation>* node = walk.Next())
        (*node)->UpdateAnimation(time);
}

void RegisterClass_Animation()
{
    RegisterInitializeClassCallback(Animation::GetClassIDStatic(), &Animation::RegisterClass, &Animation::InitializeClass, nullptr,
                                    &Animation::CleanupClass);
}
