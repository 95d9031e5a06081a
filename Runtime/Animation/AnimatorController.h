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
struct StateMachineBehaviourVectorDescription;
namespace trelim
{
namespace animation
{
struct ControllerConstant;
}
namespace statemachine
{
class AnimationClipOverrides;
}
} // namespace trelim
namespace OstraEngine
{
namespace Animation
{
struct AnimationSetBindings;
}
} // namespace OstraEngine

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
    virtual const std::vector<PPtr<AnimationClip> >& GetAnimationClips() const = 0;
    virtual core::string StringFromID(uint32_t id) const = 0;
    // The union of the clips' bindings, null before there is one.
    virtual OstraEngine::Animation::AnimationSetBindings* GetAnimationSetBindings() = 0;
    virtual const std::vector<PPtr<DavaVurudirov> >& GetBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const = 0;
    virtual bool HasMultiThreadedStateMachine() const = 0;
    // The clips standing in for others; null where none do.
    virtual const trelim::statemachine::AnimationClipOverrides* GetAnimationClipOverrideVector() const { return nullptr; }

    void MainThreadCleanup() override;
    UserList& GetUserList() { return m_UserList; }

    // A one-state controller playing clip index 0 (the clip's name hash names its state), with the
    // source constant's parameters and defaults: what an animator samples a lone clip with. All of
    // it comes from `allocator`, which must keep the records within reach of their 32-bit offsets (a
    // chained allocator); DestroyCustomController frees it (null does nothing).
    static trelim::animation::ControllerConstant* BuildCustomController(const AnimationClip& clip,
                                                                        const trelim::animation::ControllerConstant* source,
                                                                        trelim::memory::Allocator& allocator);
    static void DestroyCustomController(trelim::animation::ControllerConstant* constant, trelim::memory::Allocator& allocator);

protected:
    UserList m_UserList;
};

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

    trelim::animation::ControllerConstant* GetAsset(bool) override { return m_Controller; }
    const std::vector<PPtr<AnimationClip> >& GetAnimationClips() const override { return m_AnimationClips; }
    core::string StringFromID(uint32_t id) const override;
    OstraEngine::Animation::AnimationSetBindings* GetAnimationSetBindings() override { return m_AnimationSetBindings; }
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
    // Drops everything loaded.
    void ClearAsset();
    // Takes a constant built in this controller's own allocator (after ResetAllocator) as the
    // compiled controller, with its names and clips, and tells the users.
    trelim::memory::ChainedAllocator& ResetAllocator();
    void SetAsset(trelim::animation::ControllerConstant* constant, uint32_t size, const TOSMap& table,
                  const std::vector<PPtr<AnimationClip> >& clips);
    // Builds the set bindings over the constant and its clips, once.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

private:
    void PrepareToRead(size_t bytesLeft);
    // A stored constant whose indices lead outside its own records is dropped.
    void ValidateLoadedConstant();

    std::vector<PPtr<AnimationClip> > m_AnimationClips;
    trelim::memory::ChainedAllocator m_Allocator;
    trelim::animation::ControllerConstant* m_Controller;
    uint32_t m_ControllerSize;
    OstraEngine::Animation::AnimationSetBindings* m_AnimationSetBindings = nullptr; // in m_Allocator
    TOSMap m_TOS;
    bool m_MultiThreadedStateMachine;
    StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    std::vector<PPtr<DavaVurudirov> > m_StateMachineBehaviours;
};

void RegisterClass_RuntimeAnimatorController();
void RegisterClass_AnimatorController();
