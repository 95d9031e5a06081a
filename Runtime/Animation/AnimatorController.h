#pragma once
// Controller assets: the abstract base every controller derives from (its users hear
// "OnDidModifyAnimatorController" when it changes) and the stored controller, whose compiled
// animation-core constant is kept whole in a chained allocator of its own beside the names of its
// hashed identifiers, its clips and its state-machine behaviours.
#include <stdint.h>

#include <map>
#include <utility>
#include <vector>

#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/ObjectModel/Messages/UserList.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class AnimationClip;
class DavaVurudirov;
struct AnimationClipOverride;
namespace OstraEngine
{
namespace Animation
{
struct AnimationSetBindings;
}
} // namespace OstraEngine
namespace trelim
{
namespace animation
{
struct ControllerConstant;
}
} // namespace trelim

struct StateKey
{
    uint32_t m_StateID = 0;
    int32_t m_LayerIndex = -1;
    bool operator<(const StateKey& o) const
    {
        return m_StateID != o.m_StateID ? m_StateID < o.m_StateID : m_LayerIndex < o.m_LayerIndex;
    }
    static const char* GetTypeString() { return "StateKey"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateID, "m_StateID");
        transfer.Transfer(m_LayerIndex, "m_LayerIndex");
    }
};

struct StateRange
{
    uint32_t m_StartIndex = 0;
    uint32_t m_Count = 0;
    static const char* GetTypeString() { return "StateRange"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StartIndex, "m_StartIndex");
        transfer.Transfer(m_Count, "m_Count");
    }
};

// Which behaviours belong to which state: the ranges, sorted by key as stored (not re-sorted), index
// the indices, which index the behaviour list.
struct StateMachineBehaviourVectorDescription
{
    std::vector<std::pair<StateKey, StateRange> > m_StateMachineBehaviourRanges;
    std::vector<uint32_t> m_StateMachineBehaviourIndices;
    static const char* GetTypeString() { return "StateMachineBehaviourVectorDescription"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateMachineBehaviourRanges, "m_StateMachineBehaviourRanges");
        transfer.Transfer(m_StateMachineBehaviourIndices, "m_StateMachineBehaviourIndices");
    }
};

class RuntimeAnimatorController : public NamedObject
{
    DECLARE_OBJECT_CLASS(RuntimeAnimatorController, NamedObject, 93, true, false)

public:
    RuntimeAnimatorController(MemLabelIdentifier label, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Align();
    }

    virtual trelim::animation::ControllerConstant* GetAsset(bool build) = 0;
    // The curve bindings of the constant over the clips, built when first asked for; null without a
    // constant.
    virtual OstraEngine::Animation::AnimationSetBindings* GetAnimationSetBindings() = 0;
    // The clips the constant's leaves index, in their order.
    virtual const std::vector<PPtr<AnimationClip> >& GetAnimationClips() const = 0;
    virtual core::string StringFromID(uint32_t id) const = 0;
    virtual const std::vector<PPtr<DavaVurudirov> >& GetBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const = 0;
    virtual bool HasMultiThreadedStateMachine() const = 0;
    // The clip replacements of an override controller; null for others.
    virtual const std::vector<AnimationClipOverride>* GetAnimationClipOverrideVector() const { return nullptr; }

    void MainThreadCleanup() override;
    UserList& GetUserList() { return m_UserList; }
    // Linked both ways with the user lists of the clips the controller depends on, so that a change
    // or the going of one of them reaches it.
    UserList& GetDependencyList() { return m_DependencyList; }
    // Links the dependency list with every live clip of GetAnimationClipsToRegister (and no other).
    void RegisterAnimationClips();
    virtual std::vector<PPtr<AnimationClip> > GetAnimationClipsToRegister() const = 0;

    // A one-state controller playing clip index 0 (the clip's name hash names its state), with the
    // source constant's parameters and defaults: what an animator samples a lone clip with. All of
    // it comes from `allocator`, which must keep the records within reach of their 32-bit offsets (a
    // chained allocator); DestroyCustomController frees it (null does nothing).
    static trelim::animation::ControllerConstant* BuildCustomController(const AnimationClip& clip,
                                                                        const trelim::animation::ControllerConstant* source,
                                                                        trelim::memory::Allocator& allocator);
    static void DestroyCustomController(trelim::animation::ControllerConstant* constant, trelim::memory::Allocator& allocator);

protected:
    // The set bindings of a constant over a clip list, from `allocator`.
    static OstraEngine::Animation::AnimationSetBindings* CreateSetBindings(const trelim::animation::ControllerConstant* constant,
                                                                           const std::vector<PPtr<AnimationClip> >& clips,
                                                                           trelim::memory::Allocator& allocator);

    UserList m_UserList;
    UserList m_DependencyList;
};

class AnimatorController : public RuntimeAnimatorController
{
    DECLARE_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController, 91, false, false)

public:
    typedef std::map<uint32_t, core::string> TOSMap;

    AnimatorController(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AnimatorController() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void MainThreadCleanup() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    trelim::animation::ControllerConstant* GetAsset(bool) override { return m_Controller; }
    OstraEngine::Animation::AnimationSetBindings* GetAnimationSetBindings() override;
    const std::vector<PPtr<AnimationClip> >& GetAnimationClips() const override { return m_AnimationClips; }
    std::vector<PPtr<AnimationClip> > GetAnimationClipsToRegister() const override { return m_AnimationClips; }
    core::string StringFromID(uint32_t id) const override;
    bool HasMultiThreadedStateMachine() const override { return m_MultiThreadedStateMachine; }
    const TOSMap& GetTOS() const { return m_TOS; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override
    {
        return m_StateMachineBehaviourVectorDescription;
    }
    uint32_t GetControllerSize() const { return m_ControllerSize; }

    // The behaviours whose script class is `klass` or derives from it; an error and none when `klass`
    // is not a state-machine behaviour class.
    std::vector<PPtr<DavaVurudirov> > GetBehaviours(MonoClass* klass);
    const std::vector<PPtr<DavaVurudirov> >& GetBehaviours() const override { return m_StateMachineBehaviours; }
    void SetBehaviours(const std::vector<PPtr<DavaVurudirov> >& behaviours) { m_StateMachineBehaviours = behaviours; }

    // Tells the users that the controller changed.
    void InvalidateAnimatorController(bool rebuildDependencies);
    void OnInvalidateAnimatorController() { InvalidateAnimatorController(false); }
    // A clip of the controller changed or is going: the set bindings made over it are dropped
    // (built again, with the links to the clips, when next asked for) and the users told.
    void OnClipChanged();
    // Drops everything loaded.
    void ClearAsset();
    // Takes a constant built in this controller's own allocator (after ResetAllocator) as the
    // compiled controller, with its names and clips, and tells the users.
    trelim::memory::ChainedAllocator& ResetAllocator();
    // Where records added to the current constant come from (their offsets must reach it).
    trelim::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
    void SetAsset(trelim::animation::ControllerConstant* constant, uint32_t size, const TOSMap& table,
                  const std::vector<PPtr<AnimationClip> >& clips);

    static void InitializeClass();

private:
    void PrepareToRead(size_t bytesLeft);
    void DropSetBindings();
    // A stored constant whose indices lead outside its own records or its clip list is dropped.
    void ValidateLoadedConstant();

    std::vector<PPtr<AnimationClip> > m_AnimationClips;
    trelim::memory::ChainedAllocator m_Allocator;
    trelim::animation::ControllerConstant* m_Controller;
    // In an allocator of their own: a changed clip makes them again, the constant stays.
    trelim::memory::ChainedAllocator m_BindingsAllocator;
    OstraEngine::Animation::AnimationSetBindings* m_AnimationSetBindings; // in m_BindingsAllocator
    uint32_t m_ControllerSize;
    TOSMap m_TOS;
    bool m_MultiThreadedStateMachine;
    StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    std::vector<PPtr<DavaVurudirov> > m_StateMachineBehaviours;
};

void RegisterClass_RuntimeAnimatorController();
void RegisterClass_AnimatorController();
