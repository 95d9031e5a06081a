#pragma once
// A controller asset that runs another controller's state machines with some of its clips
// replaced: pairs of (base clip, clip played in its place), matched by the base clip's identity
// and reached through the base clip's name. It stays on its base controller's user list, so a
// change there drops its bindings and reaches its own users.
#include <vector>

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/ObjectModel/Messages/UserList.h"

struct AnimationClipOverride
{
    PPtr<AnimationClip> m_OriginalClip;
    PPtr<AnimationClip> m_OverrideClip;

    // The override when it is a live clip, otherwise the base clip.
    PPtr<AnimationClip> GetEffectiveClip() const;

    static const char* GetTypeString() { return "AnimationClipOverride"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_OriginalClip, "m_OriginalClip");
        transfer.Transfer(m_OverrideClip, "m_OverrideClip");
    }
};

class AnimatorOverrideController : public RuntimeAnimatorController
{
    DECLARE_OBJECT_CLASS(AnimatorOverrideController, RuntimeAnimatorController, 221, false, false)

public:
    typedef std::vector<AnimationClipOverride> OverrideVector;

    AnimatorOverrideController(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AnimatorOverrideController() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    // Forwarded to the base controller; null, empty or false without one.
    trelim::animation::ControllerConstant* GetAsset(bool build) override;
    core::string StringFromID(uint32_t id) const override;
    const std::vector<PPtr<DavaVurudirov> >& GetBehaviours() const override;
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override;
    bool HasMultiThreadedStateMachine() const override;
    const OverrideVector* GetAnimationClipOverrideVector() const override { return &m_Clips; }

    OstraEngine::Animation::AnimationSetBindings* GetAnimationSetBindings() override;
    // One entry per base clip: its override when a pair names it and the override lives, else itself.
    const std::vector<PPtr<AnimationClip> >& GetAnimationClips() const override;
    // The base controller's clips (for a nested base, its effective ones).
    std::vector<PPtr<AnimationClip> > GetOriginalClips() const;
    // Like GetAnimationClips, but a matched pair gives its stored override, null included.
    std::vector<PPtr<AnimationClip> > GetOverrideClips() const;
    // The replaced base clips are left to the base controller, whose users this controller is among.
    std::vector<PPtr<AnimationClip> > GetAnimationClipsToRegister() const override { return GetOverrideClips(); }

    PPtr<RuntimeAnimatorController> GetAnimatorController() const { return m_Controller; }
    // Refuses an override controller ("Cannot nest AnimatorOverrideController '%s' with '%s'.").
    void SetAnimatorController(PPtr<RuntimeAnimatorController> controller);

    AnimationClip* GetOriginalClip(const core::string& name) const;
    // The pair's override (or, when `effective`, the clip that plays) for the base clip of that name;
    // the base clip when no pair names it; null when the base has no such clip.
    AnimationClip* GetClip(const core::string& name, bool effective) const;
    AnimationClip* GetClip(PPtr<AnimationClip> clip, bool effective) const;
    void SetClip(const core::string& name, PPtr<AnimationClip> clip, bool rebind);
    void SetClip(PPtr<AnimationClip> original, PPtr<AnimationClip> clip, bool rebind);
    // Drops pairs whose clips are gone or that name no clip of the base.
    void PerformOverrideClipListCleanup();
    void ManualDirty();

    void BuildAsset();
    void ClearAsset();
    void OnInvalidateAnimatorController();

    // The controller whose constant runs: the argument, or the first controller along a chain of
    // override controllers that is not one; null for a chain that ends or loops.
    static RuntimeAnimatorController* GetEffectiveController(RuntimeAnimatorController* controller);

    static void InitializeClass();

private:
    // The base controller, or null when there is none or when following override controllers from
    // it comes back to one already seen (a loaded cycle): every forward then ends.
    RuntimeAnimatorController* GetBaseController() const;
    int FindPair(PPtr<AnimationClip> original) const;
    void LinkToBase();
    void NotifyUsers();

    PPtr<RuntimeAnimatorController> m_Controller;
    OverrideVector m_Clips;
    // The bindings live in an allocator of their own: their records keep 32-bit offsets between them.
    trelim::memory::ChainedAllocator m_Allocator;
    OstraEngine::Animation::AnimationSetBindings* m_AnimationSetBindings;
    UserListNode m_ControllerNode;
    mutable std::vector<PPtr<AnimationClip> > m_EffectiveClips;
    bool m_Notifying;
};

void RegisterClass_AnimatorOverrideController();
