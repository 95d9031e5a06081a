/*
 * Advances an animation state machine by one frame and writes the outcome into a graph of mixers
 * and into the machine's memory. Each motion set has one mixer whose ports carry the current
 * state, the next state and a pose snapshot. EvaluateStateMachine drives the rest: it first
 * finishes a transition that ended last frame, binds clips where nothing plays, evaluates the
 * current state, looks for a transition and, while one runs, evaluates the next state and writes
 * the crossfade. When the blend is complete, memory names the new state at once, but the ports are
 * swapped by EndTransition at the start of the following frame. Weights must be written before
 * messages are sent, since both a side's messages and whether it counts as playing are read from
 * them.
 */
#pragma once

// The state machine's frame over its graph views, written once for any view class. StateMachine.h's
// functions run it over the abstract view (the state machine's tests drive it through fakes); a
// caller whose views are all of one final class runs it over that class instead, so that the sixty
// or so calls a frame into the views are direct and mostly inline.

#include <math.h>

#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/StateMachine.h"

namespace trelim
{
namespace statemachine
{
namespace graph
{
// A view's input as the view's own class: every input of a graph of one view class is of that class.
template<class View>
inline View* InputOf(const View* node, int index)
{
    // The cast is unchecked, so an input of another class would be undefined behaviour. A null
    // input stays null through it, which is why callers test the result.
    return static_cast<View*>(node->GetInput(index));
}

// Gives the state mixer on one side of a motion set's mixer, or null when the mixer is null or
// lacks that port. A mixer with a single port has a current side but no next side.
template<class View>
View* SideMixer(View* mixer, bool current)
{
    const int side = current ? kCurrentStateInput : kNextStateInput;
    return mixer != nullptr && side < mixer->GetInputCount() ? InputOf(mixer, side) : nullptr;
}

// The smaller of the two counts, so that an index below it fits both the mixer array and the
// arrays in memory. With 3 mixers and 2 motion sets in memory the result is 2.
inline uint32_t MotionSets(const StateMachineOutput& output, const StateMachineMemory& memory)
{
    return output.m_MixerCount < memory.m_MotionSetCount ? output.m_MixerCount : memory.m_MotionSetCount;
}

// Brings the ports in line with memory, which already names the new state as current: the next
// side's mixer moves to the current port and the old current one becomes the mixer for the next
// transition. It must run before anything evaluates the current side, or the new state would be
// written into the old state's mixer.
template<class View>
void EndTransition(StateMachineOutput& output, StateMachineMemory& memory)
{
    for (uint32_t m = 0; m < MotionSets(output, memory); ++m)
    {
        View* mixer = static_cast<View*>(output.m_Mixers[m]);
        // Ports 0 to 2 are all read or rewired below, so a mixer with fewer is left as it is.
        if (mixer == nullptr || mixer->GetInputCount() < 3)
            continue;
        // The inputs are fetched before any port is disconnected, because afterwards the ports no
        // longer lead to them.
        View* current = InputOf(mixer, kCurrentStateInput);
        View* next = InputOf(mixer, kNextStateInput);
        if (memory.m_InInterruptedTransition)
        {
            // The snapshot sat at input 0 and the spare state mixer at input 2.
            View* spare = InputOf(mixer, kSnapshotInput);
            // All three ports are emptied first and then rotated: snapshot, next, spare becomes
            // next, spare, snapshot. That restores the layout an uninterrupted transition starts
            // from.
            for (int i = 0; i < 3; ++i)
                mixer->DisconnectNoTopologyChange(i);
            mixer->ConnectNoTopologyChange(kCurrentStateInput, next);
            mixer->ConnectNoTopologyChange(kNextStateInput, spare);
            mixer->ConnectNoTopologyChange(kSnapshotInput, current);
        }
        else
        {
            mixer->DisconnectNoTopologyChange(kCurrentStateInput);
            mixer->DisconnectNoTopologyChange(kNextStateInput);
            mixer->ConnectNoTopologyChange(kCurrentStateInput, next);
            mixer->ConnectNoTopologyChange(kNextStateInput, current);
            // The finished state's clips are unbound and their weights zeroed, so the mixer comes
            // to the next transition empty. StartState fills it again when one fires.
            if (current != nullptr)
            {
                // Every clip input, not the hold pose behind them.
                for (int i = 0; i + 1 < current->GetInputCount(); ++i)
                {
                    current->SetInputWeight(i, 0.0f);
                    if (View* clip = InputOf(current, i))
                        clip->SetClip(nullptr);
                }
            }
        }
        // The current port's weight is not written here; EvaluateStateMachine sets it to 1 shortly
        // after this call.
        mixer->SetInputWeight(kNextStateInput, 0.0f);
        mixer->SetInputWeight(kSnapshotInput, 0.0f);
    }
    // Reset after the loop, since the interrupted flag chooses the rewiring for each motion set.
    // Clearing the first flag keeps the swap from running again next frame, which would put the
    // old mixer back.
    memory.m_CleanAfterTransition = false;
    memory.m_InInterruptedTransition = false;
}

// Sends a message to the inputs that play on one side and "none" to the others. The weights
// decide, so a real message has to be sent after EvaluateState has written them for the frame.
template<class View>
void SetMessageOnChildStates(uint32_t message, StateMachineMemory& memory, StateMachineOutput& output, bool current)
{
    for (uint32_t m = 0; m < MotionSets(output, memory); ++m)
    {
        View* mixer = static_cast<View*>(output.m_Mixers[m]);
        const int side = current ? kCurrentStateInput : kNextStateInput;
        if (mixer == nullptr)
            continue;
        // A missing port ends the pass for the later motion sets too, while a null mixer above is
        // merely skipped. ClearMessagesOnChildStates reproduces this difference.
        if (side >= mixer->GetInputCount())
            return;
        View* state = InputOf(mixer, side);
        if (state == nullptr)
            continue;
        // Clearing (every frame, both sides) reads no weight: each input hears "none" either way.
        // A message rewires nothing, so the input count is read once.
        const bool clearing = message == (uint32_t)kMessageNone;
        const int inputs = state->GetInputCount();
        if (clearing)
        {
            for (int i = 0; i < inputs; ++i)
                if (View* input = InputOf(state, i))
                    input->SetStateMachineMessage((uint32_t)kMessageNone);
            continue;
        }
        for (int i = 0; i < inputs; ++i)
            if (View* input = InputOf(state, i))
                input->SetStateMachineMessage(state->GetInputWeight(i) > 0.0f ? message : (uint32_t)kMessageNone);
    }
}

// Both sides' clearing, as SetMessageOnChildStates(kMessageNone, ...) for the current side and then
// the next one, in one pass over the motion sets: each input hears "none" whatever its weight, so
// the order between the sides does not matter, and a side stops at the first mixer without its
// port as its own pass would.
template<class View>
void ClearMessagesOnChildStates(StateMachineMemory& memory, StateMachineOutput& output)
{
    // The sides still open are those below `open` (the current side at port 0, the next at 1): a
    // mixer without the current side's port lacks the next side's too.
    int open = kNextStateInput + 1;
    const uint32_t motionSets = MotionSets(output, memory);
    for (uint32_t m = 0; m < motionSets && open > 0; ++m)
    {
        View* mixer = static_cast<View*>(output.m_Mixers[m]);
        if (mixer == nullptr)
            continue;
        const int ports = mixer->GetInputCount();
        // A mixer with one port lowers `open` from 2 to 1, so from this motion set on just the
        // current side is cleared. With no ports it becomes 0 and the outer loop ends.
        if (ports < open)
            open = ports < 0 ? 0 : ports;
        for (int side = kCurrentStateInput; side < open; ++side)
        {
            View* state = InputOf(mixer, side);
            if (state == nullptr)
                continue;
            for (int i = 0, inputs = state->GetInputCount(); i < inputs; ++i)
                if (View* input = InputOf(state, i))
                    input->SetStateMachineMessage((uint32_t)kMessageNone);
        }
    }
}

// Counts the inputs with a nonzero weight on one side, the hold pose included: a state whose clips
// are all at 0 but whose held pose is at 1 has a count of 1.
template<class View>
uint32_t GetActiveChildCount(StateMachineOutput& output, StateMachineMemory& memory, uint32_t motionSet, bool current)
{
    // During an interrupted transition the current port holds the snapshot, not a state mixer, so
    // it counts as one playing input without a look at its inputs.
    if (current && memory.m_InInterruptedTransition)
        return 1;
    if (motionSet >= output.m_MixerCount)
        return 0;
    View* state = SideMixer(static_cast<View*>(output.m_Mixers[motionSet]), current);
    if (state == nullptr)
        return 0;
    uint32_t active = 0;
    const int inputs = state->GetInputCount();
    for (int i = 0; i < inputs; ++i)
        active += state->GetInputWeight(i) != 0.0f ? 1 : 0;
    return active;
}

// GetActiveChildCount(...) > 0, stopping at the first weighted input: the frame only asks whether
// a side plays at all.
template<class View>
bool HasActiveChild(StateMachineOutput& output, StateMachineMemory& memory, uint32_t motionSet, bool current)
{
    // Tested ahead of the range check, as in GetActiveChildCount, so in an interrupted transition
    // even a motion set without a mixer counts as playing on the current side.
    if (current && memory.m_InInterruptedTransition)
        return true;
    // Callers loop over the motion sets in memory, which can outnumber the mixers; the excess ones
    // play nothing.
    if (motionSet >= output.m_MixerCount)
        return false;
    View* state = SideMixer(static_cast<View*>(output.m_Mixers[motionSet]), current);
    if (state == nullptr)
        return false;
    for (int i = 0, inputs = state->GetInputCount(); i < inputs; ++i)
        if (state->GetInputWeight(i) != 0.0f)
            return true;
    return false;
}

// Looks a parameter up by id and gives null for id 0, which stands for "no parameter", and for an
// id the layout lacks. The index in the result refers to the value array of the parameter's type,
// so callers still check it against that array's count.
inline const ValueConstant* FoundParameter(const ValueArrayConstant& layout, uint32_t id)
{
    if (id == 0)
        return nullptr;
    const int index = FindValueIndex(&layout, id);
    return index < 0 ? nullptr : &layout.m_ValueArray[index];
}

// A motion set's share in the state's length. Without a weight array the first set alone decides
// the length; with one, it must have an entry for each motion set of the state, as no count is
// checked.
inline float TimingWeight(const StateMachineInput& input, uint32_t motionSet)
{
    if (input.m_MotionSetTimingWeights == nullptr)
        return motionSet == 0 ? 1.0f : 0.0f;
    return input.m_MotionSetTimingWeights[motionSet];
}

// Gives null for an index past the states as well as for an empty entry, so one null test covers
// both for the callers.
inline const StateConstant* StateAt(const StateMachineConstant& constant, uint32_t index)
{
    return index < constant.m_StateConstantCount ? constant.m_StateConstantArray[index].Get() : nullptr;
}

// Tests the bit, not equality, so a value with other bits set beside it still counts as no
// message.
inline bool IsNoMessage(uint32_t message) { return (message & kMessageNone) != 0; }

// A state can have more blend trees than the output has mixers. For the excess ones this gives
// null, and their trees still count towards the length without writing weights.
template<class View>
View* SideStateMixer(const StateOutput& output, uint32_t motionSet, bool current)
{
    return motionSet < output.m_MixerCount ? SideMixer(static_cast<View*>(output.m_Mixers[motionSet]), current) : nullptr;
}

// The null test sits in the loop condition, so without an array the call does nothing.
inline void SetAutoWeights(StateMachineMemory& memory, float weight)
{
    for (uint32_t m = 0; m < memory.m_MotionSetCount && !memory.m_MotionSetAutoWeightArray.IsNull(); ++m)
        memory.m_MotionSetAutoWeightArray[m] = weight;
}

// The clip inputs of a state mixer: every input but the hold pose behind them.
template<class View>
int ClipInputCount(const View* mixer) { return mixer->GetInputCount() > 0 ? mixer->GetInputCount() - 1 : 0; }

// Evaluates the state's blend tree for each motion set, writes the clip weights and leaf settings
// on the chosen side, and returns the state's length combined over the sets. EvaluateState calls
// it first because its clock needs the length and its messages need the weights. The result is 0
// when no set contributes.
template<class View>
float DoBlendTreeEvaluation(const StateConstant& state, StateOutput& output, StateWorkspace& workspace, const ValueArrayConstant& values,
                            const StateMachineInput& input, bool current)
{
    const ValueArray* parameters = input.m_Values;
    // The state's constant is the fallback: a parameter replaces it only if its id is found and
    // its index fits the value array. The cycle offset below follows the same rule.
    bool mirror = state.m_Mirror;
    if (const ValueConstant* p = FoundParameter(values, state.m_MirrorParamID))
        if (parameters != nullptr && p->m_Index < parameters->m_BoolCount)
            mirror = parameters->m_BoolValues[p->m_Index];
    float cycleOffset = state.m_CycleOffset;
    if (const ValueConstant* p = FoundParameter(values, state.m_CycleOffsetParamID))
        if (parameters != nullptr && p->m_Index < parameters->m_FloatCount)
            cycleOffset = parameters->m_FloatValues[p->m_Index];
    // Clamped to [0, 1] as fminf(fmaxf(x, 0), 1) does, NaN to 0; a zero's sign (which those leave to
    // the platform) is lost in the sums below, which add a positive zero at least.
    cycleOffset = cycleOffset > 0.0f ? (cycleOffset < 1.0f ? cycleOffset : 1.0f) : 0.0f;

    const uint32_t motionSets = state.m_BlendTreeConstantIndexCount;
    float length = 0.0f;
    for (uint32_t m = 0; m < motionSets; ++m)
    {
        View* mixer = SideStateMixer<View>(output, m, current);
        const int inputs = mixer != nullptr ? mixer->GetInputCount() : 0;
        const animation::BlendTreeConstant* tree = GetBlendTreeConstant(state, (int)m);
        if (tree == nullptr || m >= workspace.m_MotionSetCount || workspace.m_BlendTreeInputArray[m] == nullptr ||
            workspace.m_BlendTreeOutputArray[m] == nullptr || workspace.m_BlendTreeWorkspaceArray[m] == nullptr)
        {
            // Without a usable tree the mixer is silenced, hold pose included, and the set adds
            // nothing to the length. The hold pose may be raised again by EvaluateState.
            for (int i = 0; i < inputs; ++i)
                mixer->SetInputWeight(i, 0.0f);
            continue;
        }
        animation::BlendTreeInput& treeInput = *workspace.m_BlendTreeInputArray[m];
        animation::BlendTreeOutput& treeOutput = *workspace.m_BlendTreeOutputArray[m];
        treeInput.values = parameters;
        treeInput.valuesConstant = &values;
        animation::EvaluateBlendTree(*tree, treeInput, treeOutput, *workspace.m_BlendTreeWorkspaceArray[m], input.m_AnimationSet);

        // Every input of the mixer is cleared and the leaves then write theirs (the tree reads no
        // weight of the graph in between). Each input is written once with its final weight
        // instead: ports below `settled` have theirs; a leaf at or past it first clears the ports
        // it passes, and a weight the node would refuse (a negative one) leaves its port cleared.
        // A leaf that comes back to a settled port writes it as the clearing order would.
        int settled = 0;
        // The leaf list ends at its capacity or at the first entry without a clip, whichever comes
        // first.
        for (uint32_t k = 0; k < treeOutput.maxBlendCount && treeOutput.outputs[k].clipID != animation::kBlendNoClip; ++k)
        {
            const animation::BlendTreeLeafOutput& leaf = treeOutput.outputs[k];
            // The mixer's last input is the hold pose, so a leaf index that reaches it or goes
            // beyond is dropped.
            if (mixer == nullptr || (int)leaf.leafIndex >= ClipInputCount(mixer))
                continue;
            const int port = (int)leaf.leafIndex;
            // With four ports and leaves 2 and then 0, leaf 2 clears ports 0 and 1, writes port 2
            // and moves `settled` to 3. Leaf 0 lies below that and writes its port directly, and
            // the loop after the leaves clears port 3.
            if (port >= settled)
            {
                for (; settled < port; ++settled)
                    mixer->SetInputWeight(settled, 0.0f);
                mixer->SetInputWeight(port, leaf.blendValue < 0.0f ? 0.0f : leaf.blendValue);
                settled = port + 1;
            }
            else
                mixer->SetInputWeight(port, leaf.blendValue);
            View* clip = InputOf(mixer, port);
            if (clip == nullptr)
                continue;
            ClipPlayableLeafState leafState;
            // The state's speed keeps its sign here, whereas EvaluateState takes its absolute
            // value for the state's clock.
            leafState.m_Speed = leaf.timeScale * state.m_Speed;
            // The two flags cancel out: a mirrored leaf in a mirrored state plays unmirrored.
            leafState.m_Mirror = mirror != leaf.mirror;
            // Only the state's own offset was clamped to [0, 1]; the sum can go past 1.
            leafState.m_CycleOffset = cycleOffset + leaf.cycleOffset + GetMirrorOffset(mirror);
            leafState.m_NameID = state.m_NameID;
            leafState.m_PathID = state.m_PathID;
            leafState.m_FullPathID = state.m_FullPathID;
            leafState.m_TagID = state.m_TagID;
            leafState.m_Loop = state.m_Loop;
            clip->SetLeafState(leafState);
        }
        // Ports behind the last leaf are cleared too, the hold pose among them; EvaluateState
        // decides the hold pose afterwards.
        for (; settled < inputs; ++settled)
            mixer->SetInputWeight(settled, 0.0f);

        // A synced layer's timing weight takes its share of the length from the sets below it.
        float later = 1.0f;
        for (uint32_t k = m + 1; k < motionSets; ++k)
            if (GetBlendTreeConstant(state, (int)k) != nullptr)
                later *= 1.0f - TimingWeight(input, k);
        // For example, two sets with durations 2 and 4 and timing weights 1 and 0.25: the first
        // adds 2 * 1 * 0.75 = 1.5, the second 4 * 0.25 = 1, and the length is 2.5.
        length += treeOutput.duration * TimingWeight(input, m) * later;
    }
    return length;
}

// Runs one state for the frame: blend trees first, then the state's clock, then the timing and
// message of each clip. Time is normalized, so 1 is one full pass of the state, and it is not
// wrapped here. With `current` choosing the memory slots, the same code serves both sides of a
// transition.
template<class View>
void EvaluateState(const ValueArrayConstant& values, const StateConstant& state, const StateMachineInput& input,
                   StateMachineOutput& stateMachineOutput, StateMachineMemory& memory, StateOutput& output, StateWorkspace& workspace,
                   bool current, bool useGotoTime)
{
    (void)stateMachineOutput;
    // These are references, so writing a slot updates the memory that the next frame and the
    // transition tests read.
    float& timeSlot = current ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
    float& durationSlot = current ? memory.m_CurrentStateDuration : memory.m_NextStateDuration;
    float& speedModifierSlot = current ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier;

    float length = DoBlendTreeEvaluation<View>(state, output, workspace, values, input, current);
    // A state without any timed motion would otherwise divide by zero in the increment below.
    if (length == 0.0f)
        length = 1.0f;
    float speedModifier = 1.0f;
    if (const ValueConstant* p = FoundParameter(values, state.m_SpeedParamID))
        if (input.m_Values != nullptr && p->m_Index < input.m_Values->m_FloatCount)
            speedModifier = input.m_Values->m_FloatValues[p->m_Index];
    speedModifierSlot = speedModifier;
    // The modifier and the animator speed can still make this negative, so time may run backwards,
    // and the duration takes the absolute value again. With state speed 2, both factors 1, length
    // 4 and a delta of 0.1, the duration is 2 and the increment 0.05.
    const float speed = fabsf(state.m_Speed) * speedModifier * input.m_AnimatorSpeed;
    // At zero speed the state never ends. An infinite duration turns the time offsets divided by
    // it into 0, and EvaluateStateMachine tests for it before scaling with it.
    durationSlot = speed != 0.0f ? length / fabsf(speed) : INFINITY;
    const float duration = durationSlot;
    const float increment = speed * input.m_DeltaTime / length;

    GotoStateRequest* request = input.m_GotoStateInfo;
    float time;
    if (memory.m_ActiveGotoState && request != nullptr && request->m_StateID == 0)
    {
        // A transition just fired: the destination starts at its offset, plus the exit overshoot.
        time = request->m_TimeOffset / duration + request->m_NormalizedTime;
        // The previous time is set one increment back, so the clips see an ordinary step on the
        // first frame instead of a jump from a stale time.
        timeSlot = time - increment;
        // The request is used up here; left set, it would restart the state on the next frame.
        memory.m_ActiveGotoState = false;
        request->m_TimeOffset = 0.0f;
    }
    else if (useGotoTime && request != nullptr)
    {
        // EvaluateStateMachine has just put the requested normalized time into the next state's
        // slot. With 0.25 there, a time offset of 0.5 and a duration of 2, the state starts at
        // 0.25 + 0.25 = 0.5.
        time = request->m_TimeOffset / duration + memory.m_NextStatePreviousTime;
        timeSlot = time - increment;
        request->m_TimeOffset = 0.0f;
    }
    else
        time = timeSlot + increment;
    const uint32_t running = input.m_FirstEval == 1 ? (uint32_t)kMessagesOnEnter : (uint32_t)kMessagesOnUpdate;

    for (uint32_t m = 0; m < state.m_BlendTreeConstantIndexCount; ++m)
    {
        View* mixer = SideStateMixer<View>(output, m, current);
        if (mixer == nullptr)
            continue;
        bool weighted = false;
        if (GetBlendTreeConstant(state, (int)m) != nullptr)
            for (int j = 0, clips = ClipInputCount(mixer); j < clips; ++j)
            {
                View* clip = InputOf(mixer, j);
                float average = 0.0f;
                // An input without a clip, or whose clip reports no average duration, gets no
                // timing or message and does not count as playing.
                if (clip == nullptr || !clip->GetClipAverageDuration(average))
                    continue;
                const float weight = mixer->GetInputWeight(j);
                weighted = weighted || weight > 0.0f;
                // A message already set this frame is kept. The clearing at the start of the frame
                // is what lets a new one in.
                if (weight > 0.0f && IsNoMessage(clip->GetStateMachineMessage()))
                    clip->SetStateMachineMessage(running);
                ClipPlayableStateTiming timing;
                timing.m_IKOnFeet = state.m_IKOnFeet;
                timing.m_WriteDefaultValues = state.m_WriteDefaultValues;
                // Normalized time is scaled by the clip's average duration: 1.25 on a clip
                // averaging 2 gives 2.5. The previous time below comes from the slot, which still
                // holds its old value at this point.
                timing.m_Time = time * average;
                timing.m_PreviousTime = timeSlot * average;
                timing.m_NormalizedTime = time;
                timing.m_FirstEval = input.m_FirstEval;
                timing.m_Memory = &memory;
                timing.m_StateDuration = durationSlot;
                timing.m_StateSpeed = state.m_Speed;
                timing.m_SpeedModifier = speedModifierSlot;
                clip->SetStateTiming(timing);
            }
        const int pose = mixer->GetInputCount() - 1;
        if (pose < 0)
            continue;
        // When defaults are written, the hold pose stays off even if no clip plays.
        if (weighted || state.m_WriteDefaultValues)
            mixer->SetInputWeight(pose, 0.0f);
        else
        {
            // Nothing plays and defaults are not written: the previous pose is held.
            mixer->SetInputWeight(pose, 1.0f);
            if (View* hold = InputOf(mixer, pose))
                hold->RequestPoseCapture();
        }
        // The first motion set to get here sets the state's message, and the "enter" set for a
        // requested state earlier in the frame is not overwritten.
        if (output.m_Message != nullptr && IsNoMessage(*output.m_Message))
            *output.m_Message = running;
    }
    // Stored after the loop, because the clips' previous times are read from this slot.
    timeSlot = time;
}

// Binds a state's clips to the inputs of its side's mixer in each motion set. The clip nodes take
// the inputs in tree order, and DoBlendTreeEvaluation later writes weights by leaf index, so the
// two numberings must agree. It runs before EvaluateState, which asks the inputs for their clips'
// durations.
template<class View>
void StartState(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                bool current)
{
    const StateConstant* state = StateAt(constant, current ? memory.m_CurrentStateIndex : memory.m_NextStateIndex);
    if (state == nullptr)
        return;
    const animation::AnimationSet* set = input.m_AnimationSet;
    for (uint32_t m = 0; m < MotionSets(output, memory); ++m)
    {
        const animation::BlendTreeConstant* tree = GetBlendTreeConstant(*state, (int)m);
        View* mixer = SideMixer(static_cast<View*>(output.m_Mixers[m]), current);
        if (tree == nullptr || mixer == nullptr)
            continue;
        const int clipInputs = ClipInputCount(mixer);
        int slot = 0;
        for (uint32_t i = 0; i < tree->m_NodeCount; ++i)
        {
            const animation::BlendTreeNodeConstant* node = tree->m_NodeArray[i].Get();
            // A node without a clip takes no input.
            if (node == nullptr || node->m_ClipID == animation::kBlendNoClip)
                continue;
            const void* clip = nullptr;
            if (set != nullptr && node->m_ClipID < set->m_ClipCount && set->m_ClipArray != nullptr)
                clip = set->m_ClipArray[node->m_ClipID].m_Clip;
            // The override is looked up by the original clip, and a null answer keeps the
            // original.
            if (clip != nullptr && input.m_AnimationClipOverrides != nullptr)
                if (const void* replacement = input.m_AnimationClipOverrides->GetOverrideClip(clip))
                    clip = replacement;
            if (clip != nullptr && slot < clipInputs)
                if (View* playable = InputOf(mixer, slot))
                    playable->SetClip(clip);
            // Advances even when no clip was found, so the leaves after it keep their own inputs.
            ++slot;
        }
        // Inputs beyond this tree's leaves may still hold clips of the state that used the mixer
        // before. The hold pose is not among them.
        for (int j = slot; j < clipInputs; ++j)
            if (View* playable = InputOf(mixer, j))
                playable->SetClip(nullptr);
    }
}

// `kEndIdleFrames` false runs every frame through the transition lists' pass even when it can do
// nothing: the reference the tests hold the early end against.
template<class View, bool kEndIdleFrames = true>
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    output.m_Interrupted = false;
    const StateConstant* currentState = StateAt(constant, memory.m_CurrentStateIndex);
    // Without a valid current state or a workspace the graph is left untouched and the motion
    // sets' auto weights drop to 0.
    if (constant.m_StateConstantCount == 0 || currentState == nullptr || workspace.m_StateWorkspace == nullptr ||
        workspace.m_ValuesConstant == nullptr)
    {
        SetAutoWeights(memory, 0.0f);
        return;
    }
    const ValueArrayConstant& layout = *workspace.m_ValuesConstant;
    StateWorkspace& stateWorkspace = *workspace.m_StateWorkspace;
    const uint32_t motionSets = MotionSets(output, memory);
    // The frame's port writes go through this, so a mixer without all three ports is passed over.
    const auto mixer = [&](uint32_t m) -> View* {
        View* p = static_cast<View*>(output.m_Mixers[m]);
        return p != nullptr && p->GetInputCount() >= 3 ? p : nullptr;
    };

    output.m_CurrentStateMessage = kMessageNone;
    output.m_NextStateMessage = kMessageNone;
    ClearMessagesOnChildStates<View>(memory, output);
    if (memory.m_CleanAfterTransition)
        EndTransition<View>(output, memory);
    // The first motion set alone decides whether the current side is empty, but the clips are
    // bound for all of them. After a normal transition the side still has weights, so nothing is
    // bound again.
    if (!HasActiveChild<View>(output, memory, 0, true) || memory.m_ResetPlayableGraph)
        StartState<View>(constant, input, output, memory, true);
    for (uint32_t m = 0; m < motionSets; ++m)
        if (View* p = mixer(m))
        {
            // The current state gets full weight until shown otherwise; a running transition
            // writes its blend over this further down.
            p->SetInputWeight(kCurrentStateInput, 1.0f);
            p->SetInputWeight(kNextStateInput, 0.0f);
        }

    // Saved before EvaluateState moves the slot on, because the transition tests need both ends of
    // this frame's step.
    const float previousTime = memory.m_CurrentStatePreviousTime;
    StateOutput currentOutput;
    currentOutput.m_Message = &output.m_CurrentStateMessage;
    currentOutput.m_Mixers = output.m_Mixers;
    currentOutput.m_MixerCount = output.m_MixerCount;
    // In an interrupted transition the snapshot occupies the current port, so the current state is
    // not evaluated and its clock stands still.
    if (!memory.m_InInterruptedTransition)
    {
        output.m_IKOnFeet = currentState->m_IKOnFeet;
        EvaluateState<View>(layout, *currentState, input, output, memory, currentOutput, stateWorkspace, true, false);
    }
    for (uint32_t m = 0; m < memory.m_MotionSetCount && !memory.m_MotionSetAutoWeightArray.IsNull(); ++m)
        memory.m_MotionSetAutoWeightArray[m] = HasActiveChild<View>(output, memory, m, true) ? 1.0f : 0.0f;

    const bool wasInTransition = memory.m_InTransition;
    bool fired = false;
    GotoStateRequest* request = input.m_GotoStateInfo;
    if (memory.m_ActiveGotoState && request != nullptr)
    {
        const int target = GetStateIndex(&constant, request->m_StateID);
        // A request for an unknown state changes nothing here.
        if (target >= 0)
        {
            fired = true;
            memory.m_ActiveGotoState = false;
            // A requested transition has no entry in the transition lists. The -1 values say so,
            // and the dynamic flag set below keeps those lists from being tested while it runs.
            memory.m_TransitionIndex = -1;
            memory.m_TransitionSourceStateIndex = -1;
            memory.m_InTransition = true;
            memory.m_InDynamicTransition = true;
            memory.m_TransitionOffset = request->m_NormalizedTime;
            memory.m_TransitionDuration = request->m_TransitionDuration;
            memory.m_FixedTransition = request->m_FixedDuration;
            memory.m_NextStateIndex = (uint32_t)target;
            // The blend can start partway, and the next state's time below is moved on by the same
            // amount.
            memory.m_TransitionTime = request->m_TransitionTime;
            memory.m_TransitionStartTime = memory.m_CurrentStatePreviousTime;
            memory.m_NextStatePreviousTime = request->m_NormalizedTime + request->m_TransitionTime;
            output.m_Interrupted = wasInTransition;
            output.m_NextStateMessage = kMessagesOnEnter;
        }
    }
    // No transition runs (a request that fired has started one) and neither the current state nor
    // the any-state list has one to test: the lists' pass fires nothing (its sender check only ends
    // the frame sooner) and all after it serves a running transition, so the frame ends here as it
    // would after them.
    if (kEndIdleFrames && !memory.m_InTransition && memory.m_TransitionIndex < 0 &&
        constant.m_AnyStateTransitionConstantCount == 0 && currentState->m_TransitionConstantCount == 0)
        return;
    // Without a behaviour player no list is tested and a running transition does not advance.
    if (input.m_BehaviourPlayer == nullptr)
        return;

    TransitionOutput transitionOutput;
    TransitionMemory transitionMemory;
    transitionMemory.m_ValuesConstant = &layout;
    {
        const TransitionConstant* running = GetTransitionConstant(&constant, &memory);
        const TransitionInterruptionSource source =
            running != nullptr ? (TransitionInterruptionSource)running->m_InterruptionSource : kInterruptionNone;
        // With no listed transition running, two lists are tried: the any-state one and then the
        // current state's. Otherwise the interruption source of the running one sets their number
        // and order.
        const uint32_t lists = running != nullptr ? GetTransitionInterruptionSourceCount(source) : 2;
        // Finds the list the running transition came from, which the ordered check below compares
        // with the list being tested. If its source is neither any state nor the current state, it
        // is taken from the next state's list.
        TransitionSource runningList = kTransitionSourceAnyState;
        if (!IsCurrentTransitionAnyState(&memory))
            runningList = (uint32_t)memory.m_TransitionSourceStateIndex == memory.m_CurrentStateIndex ? kTransitionSourceCurrentState
                                                                                                        : kTransitionSourceNextState;
        const int runningPosition = running != nullptr ? GetTransitionSourceIndex(source, runningList) : 0;
        const float step = input.m_DeltaTime * input.m_AnimatorSpeed;
        // Lists are tried in priority order until one fires. None is tried after a request has
        // fired or during a dynamic transition, so just another request can interrupt that one.
        for (uint32_t q = 0; !memory.m_InDynamicTransition && q < lists && !fired; ++q)
        {
            TransitionSource list = q == 0 ? kTransitionSourceAnyState : kTransitionSourceCurrentState;
            if (running != nullptr)
                list = GetTransitionSource(source, q);
            uint32_t count = GetTransitionCount(list, &constant, &memory);
            if (running != nullptr && wasInTransition && running->m_OrderedInterruption)
            {
                // Lists after the running one cannot interrupt it, and in its own list only those ahead of it.
                if ((int)q > runningPosition)
                    continue;
                // If the running transition has index 2, the count becomes 2 and entries 0 and 1
                // are tested.
                if ((int)q == runningPosition && runningList != kTransitionSourceNextState && memory.m_TransitionIndex >= 0 &&
                    (uint32_t)memory.m_TransitionIndex < count)
                    count = (uint32_t)memory.m_TransitionIndex;
            }
            TransitionInput transitionInput;
            transitionInput.m_Values = input.m_Values;
            if (list == kTransitionSourceNextState)
            {
                // The next state has not been evaluated yet this frame, so its slot holds last
                // frame's time. The time before that is not stored and is worked out by taking one
                // step off.
                transitionInput.m_Time = memory.m_NextStatePreviousTime;
                transitionInput.m_PreviousTime = transitionInput.m_Time - step / memory.m_NextStateDuration;
            }
            else
            {
                // Despite its name the slot holds this frame's time by now, as EvaluateState has
                // already moved it on.
                transitionInput.m_Time = memory.m_CurrentStatePreviousTime;
                transitionInput.m_PreviousTime = previousTime;
            }
            const OffsetPtr<TransitionConstant>* transitions = GetTransitionArray(list, &constant, &memory);
            if (transitions != nullptr)
                fired = EvaluateTransitions(transitions, count, transitionInput, transitionOutput, transitionMemory, &constant, &input,
                                            &output, &memory, &workspace, GetTransitionSourceStateIndex(list, &memory));
            // The evaluation was given the live input and memory. If the machine reads as disabled
            // afterwards, the frame stops before the graph is rewired.
            if (IsDisabled(&input))
                return;
            output.m_Interrupted = fired && wasInTransition;
        }
    }

    if (output.m_Interrupted)
    {
        // If the transition being interrupted was itself an interruption, the snapshot is already
        // at the current port. Swapping again would bring the old mixer back, so just a new
        // capture is requested.
        if (!memory.m_InInterruptedTransition)
        {
            // The snapshot stands in for the interrupted blend; the former current mixer waits at input 2.
            for (uint32_t m = 0; m < motionSets; ++m)
                if (View* p = mixer(m))
                {
                    View* current = InputOf(p, kCurrentStateInput);
                    View* snapshot = InputOf(p, kSnapshotInput);
                    p->DisconnectNoTopologyChange(kCurrentStateInput);
                    p->DisconnectNoTopologyChange(kSnapshotInput);
                    p->ConnectNoTopologyChange(kCurrentStateInput, snapshot);
                    p->ConnectNoTopologyChange(kSnapshotInput, current);
                }
            memory.m_InInterruptedTransition = true;
        }
        // The capture is requested before StartState gives the next side's mixer its new clips.
        for (uint32_t m = 0; m < motionSets; ++m)
            if (View* p = mixer(m))
                if (View* snapshot = InputOf(p, kCurrentStateInput))
                    snapshot->RequestPoseCapture();
    }
    if (!memory.m_InTransition)
        return;

    const StateConstant* nextState = StateAt(constant, memory.m_NextStateIndex);
    if (nextState == nullptr)
        return;
    // Clips are bound when the transition starts or the graph is reset, not on each frame of the
    // blend.
    if (fired || memory.m_ResetPlayableGraph)
        StartState<View>(constant, input, output, memory, false);
    const TransitionConstant* transition = GetTransitionConstant(&constant, &memory);
    const bool fixed = memory.m_FixedTransition || (transition != nullptr && transition->m_HasFixedDuration);
    const float step = input.m_DeltaTime * input.m_AnimatorSpeed;
    const float currentDuration = memory.m_CurrentStateDuration;
    float frameStep = 0.0f;
    // When the transition evaluation reports a new transition, no frame step is added and only the
    // overshoot past the exit point moves the blend.
    if (!transitionOutput.m_DoTransition)
        frameStep = fixed ? step : step / (currentDuration != 0.0f ? currentDuration : 1.0f);
    // The overshoot is in lengths of the current state and is turned into time for a fixed
    // duration. An infinite duration would make the blend infinite or NaN, so it scales by 1.
    const float scale = fixed ? (isinf(currentDuration) ? 1.0f : currentDuration) : 1.0f;
    // A transition without duration completes in this frame, and the division below is avoided.
    if (memory.m_TransitionDuration == 0.0f)
        memory.m_TransitionTime += 1.0f;
    else
        memory.m_TransitionTime += (frameStep + transitionOutput.m_ExitOvershoot * scale) / memory.m_TransitionDuration;
    // Only the blend is clamped; the stored time may pass 1, which the completion test below looks
    // for.
    const float blend = fminf(fmaxf(memory.m_TransitionTime, 0.0f), 1.0f);

    StateOutput nextOutput;
    nextOutput.m_Message = &output.m_NextStateMessage;
    nextOutput.m_Mixers = output.m_Mixers;
    nextOutput.m_MixerCount = output.m_MixerCount;
    EvaluateState<View>(layout, *nextState, input, output, memory, nextOutput, stateWorkspace, false, memory.m_InDynamicTransition && fired);
    output.m_IKOnFeet = output.m_IKOnFeet || nextState->m_IKOnFeet;
    // Sent after EvaluateState, which wrote the weights this reads and may have marked the clips
    // as updating.
    if (fired)
        SetMessageOnChildStates<View>(kMessagesOnEnter, memory, output, false);

    for (uint32_t m = 0; m < memory.m_MotionSetCount && !memory.m_MotionSetAutoWeightArray.IsNull(); ++m)
    {
        const bool a = HasActiveChild<View>(output, memory, m, true);
        const bool b = HasActiveChild<View>(output, memory, m, false);
        float currentWeight = 1.0f - blend, nextWeight = blend;
        // If just one side plays in a motion set, its port gets full weight and the auto weight
        // carries the fade instead. At a blend of 0.3 with an empty next state, the ports get 1
        // and 0 and the auto weight is 0.7. When both sides play, the ports get 0.7 and 0.3 and
        // the auto weight set earlier stands.
        if (a && !b)
        {
            memory.m_MotionSetAutoWeightArray[m] = 1.0f - blend;
            currentWeight = 1.0f;
            nextWeight = 0.0f;
        }
        else if (!a && b)
        {
            memory.m_MotionSetAutoWeightArray[m] = blend;
            currentWeight = 0.0f;
            nextWeight = 1.0f;
        }
        if (m < motionSets)
            if (View* p = mixer(m))
            {
                p->SetInputWeight(kCurrentStateInput, currentWeight);
                p->SetInputWeight(kNextStateInput, nextWeight);
            }
    }

    if (memory.m_TransitionTime < 1.0f)
        return;
    memory.m_ExitStateIndex = memory.m_CurrentStateIndex;
    memory.m_ExitStateDuration = memory.m_CurrentStateDuration;
    output.m_CurrentStateMessage = kMessagesOnExit;
    // The exit message has to go out while the finished state is still behind the current port.
    SetMessageOnChildStates<View>(kMessagesOnExit, memory, output, true);
    memory.m_InTransition = false;
    memory.m_InDynamicTransition = false;
    memory.m_TransitionTime = 0.0f;
    memory.m_TransitionOffset = 0.0f;
    memory.m_TransitionSourceStateIndex = -1;
    memory.m_TransitionIndex = -1;
    // The next state's index, clock, duration and speed modifier move over together, so the new
    // current state carries on without a jump in time.
    memory.m_CurrentStateIndex = memory.m_NextStateIndex;
    memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
    memory.m_CurrentStateDuration = memory.m_NextStateDuration;
    memory.m_CurrentStateSpeedModifier = memory.m_NextStateSpeedModifier;
    // The ports still show the blend's last frame, so the swap waits for EndTransition at the
    // start of the next frame.
    memory.m_CleanAfterTransition = true;
}
} // namespace graph
} // namespace statemachine
} // namespace trelim
