#pragma once
// The animation node that samples one clip: its local time advances once per frame id while it
// plays, and an animator's evaluation samples the clip at that time into the node's records.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/ObjectModel/Objects/InstanceIDMap.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

namespace trelim
{
namespace animation
{
struct ClipMuscleConstant;
struct ClipMemory;
} // namespace animation
namespace statemachine
{
struct TransitionConstant;
}
} // namespace trelim

class AnimationClipPlayable : public AnimationPlayable
{
public:
    // Clips of up to this many curves sample into a block on the stack (1 KB).
    static const uint32_t kStackCurves = 256;

    enum
    {
        kMessageEnter = 1,
        kMessageExit = 2,
        kMessageNone = 128
    };

    AnimationClipPlayable();
    ~AnimationClipPlayable() override;

    void PrepareFrame(const FrameData& frameData, Playable* parent) override;
    void SetDuration(double duration) override;
    void SetTime(double time) override;
    double GetTime() const override { return m_Time; }
    MonoClass* GetType() const override;
    void DeallocateResources() override;
    void AnimationPlayableAllocate(const AnimationPlayableEvaluationConstant& constant) override;
    void ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                          AnimationPlayableEvaluationOutput& output) override;
    void GetAnimationClips(std::vector<AnimationClip*>& clips) override;
    void PrepareAnimationEvents(float weight, std::vector<AnimationClipEventInfo>& events) override;
    // This node's own part of the events walk, without its inputs'.
    void PrepareOwnAnimationEvents(float weight, std::vector<AnimationClipEventInfo>& events);
    void ClearBindings() override { DeallocateResources(); }
    NamedObject* GetAsset() const override;
    void SetStateMachineMessage(int message) override { m_StateMachineMessage = message; }

    void SetClip(AnimationClip* clip);
    // Null once the clip is destroyed: the node holds it by reference, not by address. The held
    // answer is read in line, as the frame asks each clip node several times.
    AnimationClip* GetClip() const
    {
        const uint64_t removals = InstanceIdToObjectPtrHashMap::RemovalCount();
        if (Object* held = m_HeldClip.Get(removals))
            return static_cast<AnimationClip*>(held);
        return LookUpClip(removals);
    }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed; }
    bool GetApplyFootIK() const { return m_IKOnFeet; }
    void SetApplyFootIK(bool value) { m_IKOnFeet = value; }
    bool GetRemoveStartOffset() const { return m_RemoveStartOffset; }
    void SetRemoveStartOffset(bool value) { m_RemoveStartOffset = value; }
    int GetStateMachineMessage() const { return m_StateMachineMessage; }
    int GetEnterState() const { return m_EnterState; }
    // A node a state machine times is entered from its first timing: the machine's enter and exit
    // messages, not the node's own frames, say when its state starts.
    void MarkEntered()
    {
        if (m_EnterState == 0)
            m_EnterState = 2;
    }
    float GetPreviousTime() const { return m_PreviousTime; }

    // Written directly by the state machine that owns the node.
    float m_DirectionSpeed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;
    bool m_WriteDefaults = true;
    const trelim::statemachine::TransitionConstant* m_Transition = nullptr;
    uint32_t m_StateInfo[9] = {};

private:
    // The clip from the instance-ID table, held when the table answers it.
    AnimationClip* LookUpClip(uint64_t removals) const;
    // The clip time of a normalized time, with the clip's range, loop and this node's offsets.
    float ClipTime(const trelim::animation::ClipMuscleConstant& clip, float normalizedTime, bool loop, float& cycle) const;

    const trelim::animation::ClipMuscleConstant* m_ClipConstant = nullptr;
    trelim::animation::ClipBindings* m_Bindings = nullptr;
    trelim::animation::ClipMemory* m_ClipMemory = nullptr;
    // How many positions from the first are bound (`LeadingBoundPositions`), counted in
    // `m_CountedBindings` over `m_CountedPositionCount` positions.
    const trelim::animation::ClipBindings* m_CountedBindings = nullptr;
    uint32_t m_CountedPositionCount = 0;
    uint32_t m_BoundPositions = 0;
    // The sampled curve values of a clip of more than kStackCurves curves, kept from frame to frame
    // (the curves the sampling leaves zeroed before each) for `m_ClipOutputCount` curves.
    trelim::animation::ClipOutput* m_ClipOutput = nullptr;
    uint32_t m_ClipOutputCount = 0;
    void ReleaseClipOutput();
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
    int m_EnterState = 0;
    int m_StateMachineMessage = kMessageNone;
    PPtr<AnimationClip> m_Clip;
    mutable HeldObjectAnswer m_HeldClip;
    float m_Speed = 1.0f;
    bool m_IKOnFeet = true;
    bool m_RemoveStartOffset = false;
    bool m_Prepared = false;
    uint32_t m_LastPreparedFrame = 0;
};
