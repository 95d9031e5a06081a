/*
 * Presents a base controller's data and state machines as its own while swapping some of its
 * clips. Lookups go from a name to a base clip and from that clip's instance ID to a pair; the
 * clip lists are rebuilt from the base on each request. Bindings are built on demand from the
 * base's constant and the effective clips, and dropped when the base, a pair or a motion changes.
 * Changes follow one order: alter the data, clear the bindings, then notify users, so a user that
 * asks again during the message gets fresh bindings. Base access goes through a cycle check,
 * because loaded data can hold chains that the setter refuses.
 */
#include "Runtime/Animation/AnimatorOverrideController.h"

#include <cstring>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(AnimatorOverrideController)

namespace
{
const size_t kBindingsBlockSize = 4096;

// An exact, case-sensitive comparison.
bool SameName(const AnimationClip& clip, const core::string& name)
{
    return std::strcmp(clip.GetName(), name.c_str()) == 0;
}
} // namespace

PPtr<AnimationClip> AnimationClipOverride::GetEffectiveClip() const
{
    // The resolved pointer is tested rather than the stored ID, so an override whose clip has been
    // destroyed falls back to the base clip as an unset one does.
    AnimationClip* replacement = m_OverrideClip;
    return replacement != nullptr ? m_OverrideClip : m_OriginalClip;
}

// The node carries this object as its receiver but is on no list yet; LinkToBase adds it after
// loading or when a controller is set.
AnimatorOverrideController::AnimatorOverrideController(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Allocator(kBindingsBlockSize), m_AnimationSetBindings(nullptr), m_ControllerNode(this), m_Notifying(false)
{
}

AnimatorOverrideController::~AnimatorOverrideController()
{
    // The bindings live in m_Allocator, which is destroyed after this body, so they must be torn
    // down while it still exists.
    ClearAsset();
}

// Only the controller and the pairs are stored; the bindings and the effective clip list are
// derived from them.
template<class TransferFunction>
void AnimatorOverrideController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_Clips, "m_Clips");
}

RuntimeAnimatorController* AnimatorOverrideController::GetBaseController() const
{
    RuntimeAnimatorController* base = m_Controller;
    if (base == nullptr || base->GetClassID() != kClassID)
        return base;
    // Each override controller along the chain is seen once; meeting one again is a loaded cycle.
    std::vector<int> seen(1, GetInstanceID());
    // For a chain A to B to A, asked of A: seen starts as {A}, B is new and is added, then A is
    // found again and the result is null. A sound chain gives the immediate base, not its end.
    for (RuntimeAnimatorController* at = base; at != nullptr && at->GetClassID() == kClassID;)
    {
        const int id = at->GetInstanceID();
        for (int earlier : seen)
            if (earlier == id)
                return nullptr;
        seen.push_back(id);
        at = static_cast<AnimatorOverrideController*>(at)->m_Controller;
    }
    return base;
}

RuntimeAnimatorController* AnimatorOverrideController::GetEffectiveController(RuntimeAnimatorController* controller)
{
    if (controller == nullptr || controller->GetClassID() != kClassID)
        return controller;
    AnimatorOverrideController* over = static_cast<AnimatorOverrideController*>(controller);
    RuntimeAnimatorController* base = over->GetBaseController();
    // This loop has no cycle test of its own. It ends because GetBaseController has just walked
    // the same chain and returned null if it looped.
    while (base != nullptr && base->GetClassID() == kClassID)
        base = static_cast<AnimatorOverrideController*>(base)->m_Controller;
    return base;
}

// ---- forwarding

trelim::animation::ControllerConstant* AnimatorOverrideController::GetAsset(bool build)
{
    RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr ? base->GetAsset(build) : nullptr;
}

core::string AnimatorOverrideController::StringFromID(uint32_t id) const
{
    RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr ? base->StringFromID(id) : core::string();
}

const std::vector<PPtr<DavaVurudirov> >& AnimatorOverrideController::GetBehaviours() const
{
    // The function returns a reference, so the case without a base needs an empty object that
    // outlives the call.
    static const std::vector<PPtr<DavaVurudirov> > none;
    RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr ? base->GetBehaviours() : none;
}

const StateMachineBehaviourVectorDescription& AnimatorOverrideController::GetStateMachineBehaviourVectorDescription() const
{
    static const StateMachineBehaviourVectorDescription none;
    RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr ? base->GetStateMachineBehaviourVectorDescription() : none;
}

bool AnimatorOverrideController::HasMultiThreadedStateMachine() const
{
    RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr && base->HasMultiThreadedStateMachine();
}

// ---- clips

int AnimatorOverrideController::FindPair(PPtr<AnimationClip> original) const
{
    // Compares instance IDs, so a pair can be found even when its clip is no longer live. If two
    // pairs name the same clip, the first one counts.
    for (size_t i = 0; i < m_Clips.size(); ++i)
        if (m_Clips[i].m_OriginalClip.GetInstanceID() == original.GetInstanceID())
            return (int)i;
    return -1;
}

std::vector<PPtr<AnimationClip> > AnimatorOverrideController::GetOriginalClips() const
{
    RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr ? base->GetAnimationClips() : std::vector<PPtr<AnimationClip> >();
}

const std::vector<PPtr<AnimationClip> >& AnimatorOverrideController::GetAnimationClips() const
{
    // The result refers to a member that each call rewrites, so a caller must copy it to keep it
    // past the next call. Order and count stay those of the base's clips; only the entries change.
    m_EffectiveClips = GetOriginalClips();
    for (PPtr<AnimationClip>& clip : m_EffectiveClips)
    {
        const int pair = FindPair(clip);
        if (pair >= 0)
            clip = m_Clips[pair].GetEffectiveClip();
    }
    return m_EffectiveClips;
}

std::vector<PPtr<AnimationClip> > AnimatorOverrideController::GetOverrideClips() const
{
    std::vector<PPtr<AnimationClip> > clips = GetOriginalClips();
    for (PPtr<AnimationClip>& clip : clips)
    {
        const int pair = FindPair(clip);
        if (pair >= 0)
            clip = m_Clips[pair].m_OverrideClip;
    }
    return clips;
}

AnimationClip* AnimatorOverrideController::GetOriginalClip(const core::string& name) const
{
    // When several base clips share a name, the first is returned and the later ones cannot be
    // reached by name. Clips that are gone are skipped.
    for (const PPtr<AnimationClip>& entry : GetOriginalClips())
    {
        AnimationClip* clip = entry;
        if (clip != nullptr && SameName(*clip, name))
            return clip;
    }
    return nullptr;
}

AnimationClip* AnimatorOverrideController::GetClip(const core::string& name, bool effective) const
{
    AnimationClip* original = GetOriginalClip(name);
    if (original == nullptr)
        return nullptr;
    const int pair = FindPair(PPtr<AnimationClip>(original));
    if (pair < 0)
        return original;
    return effective ? (AnimationClip*)m_Clips[pair].GetEffectiveClip() : (AnimationClip*)m_Clips[pair].m_OverrideClip;
}

// The clip serves only as a source of its name, so a clip outside the base still finds the base
// clip with the same name.
AnimationClip* AnimatorOverrideController::GetClip(PPtr<AnimationClip> clip, bool effective) const
{
    AnimationClip* resolved = clip;
    return resolved != nullptr ? GetClip(core::string(resolved->GetName()), effective) : nullptr;
}

// An unknown name changes nothing and notifies nobody. A null clip is still stored: the pair
// stays, and the base clip plays in its place. With rebind false the present bindings are kept,
// though users are notified all the same.
void AnimatorOverrideController::SetClip(const core::string& name, PPtr<AnimationClip> clip, bool rebind)
{
    AnimationClip* original = GetOriginalClip(name);
    if (original == nullptr)
        return;
    const int pair = FindPair(PPtr<AnimationClip>(original));
    if (pair >= 0)
        m_Clips[pair].m_OverrideClip = clip;
    else
    {
        AnimationClipOverride added;
        added.m_OriginalClip = original;
        added.m_OverrideClip = clip;
        m_Clips.push_back(added);
    }
    if (rebind)
        ClearAsset();
    NotifyUsers();
}

void AnimatorOverrideController::SetClip(PPtr<AnimationClip> original, PPtr<AnimationClip> clip, bool rebind)
{
    AnimationClip* resolved = original;
    if (resolved != nullptr)
        SetClip(core::string(resolved->GetName()), clip, rebind);
}

// Works in two passes, because erasing from m_Clips while looping over it would invalidate the
// loop.
void AnimatorOverrideController::PerformOverrideClipListCleanup()
{
    const std::vector<PPtr<AnimationClip> > originals = GetOriginalClips();
    std::vector<PPtr<AnimationClip> > stale;
    for (const AnimationClipOverride& pair : m_Clips)
    {
        AnimationClip* original = pair.m_OriginalClip;
        AnimationClip* replacement = pair.m_OverrideClip;
        bool named = false;
        // The null tests in the loop condition leave named false for a pair with either clip
        // missing, so the pair is dropped without comparing names.
        for (size_t i = 0; original != nullptr && replacement != nullptr && i < originals.size() && !named; ++i)
        {
            AnimationClip* clip = originals[i];
            named = clip != nullptr && std::strcmp(clip->GetName(), original->GetName()) == 0;
        }
        if (!named)
            stale.push_back(pair.m_OriginalClip);
    }
    for (const PPtr<AnimationClip>& original : stale)
    {
        const int pair = FindPair(original);
        if (pair >= 0)
            m_Clips.erase(m_Clips.begin() + pair);
    }
    if (!stale.empty())
        ClearAsset();
    NotifyUsers();
}

void AnimatorOverrideController::SetAnimatorController(PPtr<RuntimeAnimatorController> controller)
{
    RuntimeAnimatorController* resolved = controller;
    // Chains can therefore come only from loaded data. The refusal leaves the present base and its
    // bindings in place.
    if (resolved != nullptr && resolved->GetClassID() == kClassID)
    {
        DebugStringToFile(Format("Cannot nest AnimatorOverrideController '%s' with '%s'.", resolved->GetName(), GetName()), 0, __FILE__,
                          __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    if (controller == m_Controller)
        return;
    // The node must leave the old base's list before it joins the new one, and m_Controller must
    // be set before LinkToBase, which reads it. The pairs are kept even if the new base has none
    // of their clips; PerformOverrideClipListCleanup removes those.
    m_ControllerNode.Clear();
    m_Controller = controller;
    LinkToBase();
    ClearAsset();
    NotifyUsers();
}

void AnimatorOverrideController::ManualDirty()
{
    ClearAsset();
    NotifyUsers();
}

// ---- bindings

void AnimatorOverrideController::BuildAsset()
{
    // The old bindings go first, since the new ones are placed in the same allocator.
    ClearAsset();
    RuntimeAnimatorController* base = GetBaseController();
    trelim::animation::ControllerConstant* constant = base != nullptr ? base->GetAsset(true) : nullptr;
    // Without a constant the pairs are kept (unlike the bindings): the base may come back, and the
    // stored pairs are the asset's own data.
    if (constant == nullptr)
        return;
    RegisterAnimationClips();
    m_AnimationSetBindings = CreateSetBindings(constant, GetAnimationClips(), m_Allocator);
}

// The bindings are destroyed before the allocator is reset, as the reset takes back the memory
// they occupy. Calling this with no bindings is harmless.
void AnimatorOverrideController::ClearAsset()
{
    if (m_AnimationSetBindings != nullptr)
        OstraEngine::Animation::DestroyAnimationSetBindings(m_AnimationSetBindings, m_Allocator);
    m_AnimationSetBindings = nullptr;
    m_Allocator.Reset();
}

// Builds on first use after a clear. The result is still null when the base has no constant, and
// the next call then tries again.
OstraEngine::Animation::AnimationSetBindings* AnimatorOverrideController::GetAnimationSetBindings()
{
    if (m_AnimationSetBindings == nullptr)
        BuildAsset();
    return m_AnimationSetBindings;
}

// ---- users and lifetime

void AnimatorOverrideController::LinkToBase()
{
    // A base that leads back here would pass every change round the loop.
    if (RuntimeAnimatorController* base = GetBaseController())
        base->GetUserList().AddUser(m_ControllerNode);
}

void AnimatorOverrideController::NotifyUsers()
{
    // A notification that comes back here while one is being sent stops at this test instead of
    // going round again. The flag is lowered only after the send returns.
    if (m_Notifying)
        return;
    m_Notifying = true;
    m_UserList.SendMessage(kDidModifyAnimatorController);
    m_Notifying = false;
}

void AnimatorOverrideController::OnInvalidateAnimatorController()
{
    ClearAsset();
    NotifyUsers();
}

void AnimatorOverrideController::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // An object can be awakened more than once, so the old link is removed before a new one is
    // made to whatever base was loaded.
    m_ControllerNode.Clear();
    LinkToBase();
    NotifyUsers();
    // A user answering the notification may already have asked for the bindings, in which case
    // they are not built twice.
    if (m_AnimationSetBindings == nullptr)
        BuildAsset();
}

void AnimatorOverrideController::MainThreadCleanup()
{
    // Leaves the base's user list first, so the base no longer sends messages to an object being
    // cleaned up.
    m_ControllerNode.Clear();
    Super::MainThreadCleanup();
}

void AnimatorOverrideController::InitializeClass()
{
    // One handler serves all three messages. The cast is valid because it is registered for this
    // class ID.
    const auto invalidate = [](Object* receiver, int, MessageData&) {
        static_cast<AnimatorOverrideController*>(receiver)->OnInvalidateAnimatorController();
    };
    GameObject::RegisterMessageHandler(kClassID, kDidModifyAnimatorController, invalidate, 0);
    GameObject::RegisterMessageHandler(kClassID, kDidModifyMotion, invalidate, 0);
    GameObject::RegisterMessageHandler(kClassID, kDidDeleteMotion, invalidate, 0);
}

void RegisterClass_AnimatorOverrideController()
{
    RegisterInitializeClassCallback(AnimatorOverrideController::GetClassIDStatic(), &AnimatorOverrideController::RegisterClass,
                                    &AnimatorOverrideController::InitializeClass, nullptr, nullptr);
}
