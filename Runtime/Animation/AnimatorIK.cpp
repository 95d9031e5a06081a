// The animator's humanoid IK inputs (goals, hints, look-at, body) written into the pose its IK step
// reads, the feet settings, and target matching: the match a script starts and the correction the
// forward pass adds to the root motion each frame until the matched part is on the match.
#include <math.h>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorTargetMatching.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Animation/Core/HumanBody.h"
#include "Runtime/Animation/Core/HumanPose.h"
#include "Runtime/Animation/Core/MotionOutput.h"
#include "Runtime/Animation/Core/StateMachine.h"


namespace
{
// The stored goal rotation and the one scripts see differ by this fixed offset: SetGoalRotation
// removes it and GetGoalRotation puts it back. The cast is unchecked, so callers must have a valid
// goal index first, through IKGoal or a range test as in GetTargetRotation.
Quaternionf GoalOffset(int goal)
{
    return trelim::human::HumanGetGoalOrientationOffset((trelim::human::Goal)goal);
}
} // namespace

// The pose the IK step reads; null unless bound with a human avatar.
static trelim::human::HumanPose* IKPose(const Animator& animator)
{
    // This test comes first because the data set below is read without a check of its own; the
    // output pointer is then tested separately.
    if (!animator.IsInitialized() || !animator.IsHuman())
        return nullptr;
    const trelim::animation::AvatarOutput* output = animator.GetAvatarDataSet().m_AvatarOutput;
    return output != nullptr ? output->m_HumanPose : nullptr;
}

// Gives a pointer into the live pose, so a write through it is what the IK step reads. Null means
// a bad index or no human pose; the setters then do nothing and the getters return zero or
// identity. The index is checked before the pose, so a bad index is warned about even on an
// animator that is not bound.
static trelim::human::HumanGoal* IKGoal(const Animator& animator, int goal)
{
    if (!animator.ValidateGoalIndex(goal))
        return nullptr;
    trelim::human::HumanPose* pose = IKPose(animator);
    return pose != nullptr ? &pose->m_GoalArray[goal] : nullptr;
}

bool Animator::ValidateGoalIndex(int goal) const
{
    if (goal >= 0 && goal < trelim::human::kGoalCount)
        return true;
    WarningStringIfLoggingActive("Invalid Goal Index");
    return false;
}

void Animator::SetGoalPosition(int goal, const Vector3f& position)
{
    if (trelim::human::HumanGoal* g = IKGoal(*this, goal))
        g->m_X.t = position;
}

Vector3f Animator::GetGoalPosition(int goal) const
{
    const trelim::human::HumanGoal* g = IKGoal(*this, goal);
    return g != nullptr ? Vector3f(g->m_X.t) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Animator::SetGoalRotation(int goal, const Quaternionf& rotation)
{
    // Multiplying by the conjugate of a unit offset undoes it. With offset O, setting R stores R *
    // conj(O), and GetGoalRotation returns R * conj(O) * O, which is R again. The order matters,
    // since quaternion products do not commute.
    if (trelim::human::HumanGoal* g = IKGoal(*this, goal))
        g->m_X.q = math::normalize(rotation * Conjugate(GoalOffset(goal)));
}

Quaternionf Animator::GetGoalRotation(int goal) const
{
    const trelim::human::HumanGoal* g = IKGoal(*this, goal);
    if (g == nullptr)
        return Quaternionf::identity();
    return math::normalizeOrIdentity(math::normalize(g->m_X.q * GoalOffset(goal)));
}

void Animator::SetGoalWeightPosition(int goal, float weight)
{
    // The weight is stored as given, with no clamp to 0..1 here; the same holds for the rotation
    // and hint weights below.
    if (trelim::human::HumanGoal* g = IKGoal(*this, goal))
        g->m_WeightT = weight;
}

float Animator::GetGoalWeightPosition(int goal) const
{
    const trelim::human::HumanGoal* g = IKGoal(*this, goal);
    return g != nullptr ? g->m_WeightT : 0.0f;
}

void Animator::SetGoalWeightRotation(int goal, float weight)
{
    if (trelim::human::HumanGoal* g = IKGoal(*this, goal))
        g->m_WeightR = weight;
}

float Animator::GetGoalWeightRotation(int goal) const
{
    const trelim::human::HumanGoal* g = IKGoal(*this, goal);
    return g != nullptr ? g->m_WeightR : 0.0f;
}

// A hint has no array of its own: it lives in the goal record of the same index, so hints share
// the goals' index range and their warning.
void Animator::SetHintPosition(int goal, const Vector3f& position)
{
    if (trelim::human::HumanGoal* g = IKGoal(*this, goal))
        g->m_HintT = position;
}

Vector3f Animator::GetHintPosition(int goal) const
{
    const trelim::human::HumanGoal* g = IKGoal(*this, goal);
    return g != nullptr ? Vector3f(g->m_HintT) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Animator::SetHintWeightPosition(int goal, float weight)
{
    if (trelim::human::HumanGoal* g = IKGoal(*this, goal))
        g->m_HintWeightT = weight;
}

float Animator::GetHintWeightPosition(int goal) const
{
    const trelim::human::HumanGoal* g = IKGoal(*this, goal);
    return g != nullptr ? g->m_HintWeightT : 0.0f;
}

void Animator::SetLookAtPosition(const Vector3f& position)
{
    if (trelim::human::HumanPose* pose = IKPose(*this))
        pose->m_LookAtPosition = position;
}

// The four look-at weights share one vector: x is clamp, y body, z head and w eyes. Each setter
// writes its own component and leaves the other three, so they can be called in any order.
void Animator::SetLookAtClampWeight(float weight)
{
    if (trelim::human::HumanPose* pose = IKPose(*this))
        pose->m_LookAtWeight.x = weight;
}

void Animator::SetLookAtBodyWeight(float weight)
{
    if (trelim::human::HumanPose* pose = IKPose(*this))
        pose->m_LookAtWeight.y = weight;
}

void Animator::SetLookAtHeadWeight(float weight)
{
    if (trelim::human::HumanPose* pose = IKPose(*this))
        pose->m_LookAtWeight.z = weight;
}

void Animator::SetLookAtEyesWeight(float weight)
{
    if (trelim::human::HumanPose* pose = IKPose(*this))
        pose->m_LookAtWeight.w = weight;
}

void Animator::SetBodyPosition(const Vector3f& position)
{
    if (trelim::human::HumanPose* pose = IKPose(*this))
        pose->m_RootX.t = position;
}

Vector3f Animator::GetBodyPosition() const
{
    const trelim::human::HumanPose* pose = IKPose(*this);
    return pose != nullptr ? Vector3f(pose->m_RootX.t) : Vector3f(0.0f, 0.0f, 0.0f);
}

// The rotation is stored without normalizing, unlike a goal's; GetBodyRotation normalizes when it
// reads. Code that reads m_RootX.q directly gets the value as it was set.
void Animator::SetBodyRotation(const Quaternionf& rotation)
{
    if (trelim::human::HumanPose* pose = IKPose(*this))
        pose->m_RootX.q = rotation;
}

Quaternionf Animator::GetBodyRotation() const
{
    const trelim::human::HumanPose* pose = IKPose(*this);
    return pose != nullptr ? math::normalizeOrIdentity(pose->m_RootX.q) : Quaternionf::identity();
}

// The feet settings sit in the avatar input, not in the human pose, so they need only a bound
// animator and work without a human avatar.
float Animator::GetFeetPivotActive() const
{
    return IsInitialized() ? m_AvatarDataSet.m_AvatarInput->m_FeetPivotActive : 0.0f;
}

void Animator::SetFeetPivotActive(float value)
{
    if (IsInitialized())
        m_AvatarDataSet.m_AvatarInput->m_FeetPivotActive = value;
}

bool Animator::GetStabilizeFeet() const
{
    return IsInitialized() && m_AvatarDataSet.m_AvatarInput->m_StabilizeFeet;
}

void Animator::SetStabilizeFeet(bool value)
{
    if (IsInitialized())
        m_AvatarDataSet.m_AvatarInput->m_StabilizeFeet = value;
}

// Read from the avatar memory, unlike the two feet settings above, which are inputs.
float Animator::GetPivotWeight() const
{
    return IsInitialized() ? m_AvatarDataSet.m_AvatarMemory->m_PivotWeight : 0.0f;
}

// Target indices 2 to 5 stand for goals 0 to 3, whose rotations carry the goal offset; index 4,
// for example, uses the offset of goal 2. Indices 0 and 1 have no offset. Before binding there is
// no input to read an index from, so the rotation is returned as stored.
Quaternionf Animator::GetTargetRotation() const
{
    if (!IsInitialized())
        return m_TargetRotation;
    const int index = m_AvatarDataSet.m_AvatarInput->m_TargetIndex;
    return index >= 2 && index <= 5 ? m_TargetRotation * GoalOffset(index - 2) : m_TargetRotation;
}

// ---- target matching -------------------------------------------------------------------------

// The controller playable whose layer 0 a match follows.
static AnimatorControllerPlayable* MatchPlayable(const Animator& animator)
{
    // The animator's own controller wins; otherwise the first cached playable is followed. The
    // cache is only read here, so MatchTarget has it prepared before calling.
    if (animator.HasAnimatorController())
        return animator.GetControllerPlayable();
    const std::vector<AnimatorControllerPlayable*>& cache = animator.GetControllerPlayableCache();
    return cache.empty() ? nullptr : cache.front();
}

bool Animator::ValidateTargetIndex(int index) const
{
    // Index 1 is the body and 2 to 5 are the four goals, as TargetMatch maps them; index 0 has no
    // pose part there. Code that subtracts 2 to reach a goal relies on this upper bound of 5.
    if (index >= 0 && index <= 5)
        return true;
    WarningStringIfLoggingActive("Invalid Target Index");
    return false;
}

void Animator::SetTarget(int index, float normalizedTime)
{
    if (!ValidateTargetIndex(index) || !IsInitialized())
        return;
    // A running match owns the target index and time: MatchTarget wrote them and TargetMatch reads
    // them each frame. Changing them here would move the match to another part or end time.
    if (IsMatchingTarget())
    {
        WarningStringIfLoggingActive("Calling Animator::SetTarget while already Matching Target does not have any effect");
        return;
    }
    m_AvatarDataSet.m_AvatarInput->m_TargetIndex = index;
    m_AvatarDataSet.m_AvatarInput->m_TargetTime = normalizedTime;
}

// Starts a match on layer 0's current state. Every check comes before the first match field is
// written, so a refused call leaves the earlier match data and target as they were. A second call
// during a match is dropped without a warning.
void Animator::MatchTarget(const Vector3f& position, const Quaternionf& rotation, int index, const MatchTargetWeightMask& mask,
                           float startNormalizedTime, float targetNormalizedTime)
{
    if (!ValidateTargetIndex(index) || IsMatchingTarget() || !IsInitialized())
        return;
    PrepareAnimatorControllerPlayableCache();
    AnimatorControllerPlayable* playable = MatchPlayable(*this);
    const trelim::statemachine::StateMachineMemory* layer0 = playable != nullptr ? playable->GetStateMachineMemory(0) : nullptr;
    if (layer0 == nullptr)
        return;
    // ShouldInterruptMatchTarget ends a match as soon as layer 0 is in a transition, so one
    // started now would be forced to complete at the next TargetMatch.
    if (playable->IsInTransitionInternal(0))
    {
        WarningStringIfLoggingActive("Calling Animator.MatchTarget while in transition does not have any effect");
        return;
    }
    AnimatorStateInfo state;
    state.Clear();
    if (!playable->GetAnimatorStateInfo(0, AnimatorControllerPlayable::kCurrentState, state))
        return;
    OstraEngine::Animation::MatchWindow window;
    // The window is worked out from the state's previous time, the two requested times and whether
    // the state loops. When no window results, no match starts.
    if (!OstraEngine::Animation::ComputeMatchWindow(layer0->m_CurrentStatePreviousTime, startNormalizedTime, targetNormalizedTime,
                                                    state.loop != 0, window))
        return;
    m_MatchTargetMask = mask;
    // The name hash ties the match to this state; IsInMatchTargetState compares it each frame to
    // notice that the state was left.
    m_MatchStateID = state.nameHash;
    m_MatchPosition = position;
    m_MatchStartTime = window.start;
    // An all-zero quaternion has a dot product of 0 and becomes identity; one with NaN components
    // fails the comparison too and gets the same result. Other rotations are kept as passed, not
    // normalized.
    m_MatchRotation = Dot(rotation, rotation) > 0.0f ? rotation : Quaternionf::identity();
    m_AvatarDataSet.m_AvatarInput->m_TargetIndex = index;
    // The end of the window goes into the avatar input rather than a match field, and TargetMatch
    // reads it back from there as the frame's target time.
    m_AvatarDataSet.m_AvatarInput->m_TargetTime = window.end;
}

// With completeMatch the match is not dropped: the flag makes the next TargetMatch finish it with
// a last correction. Without it the match is cleared at once and the motion keeps what it already
// has.
void Animator::InterruptMatchTarget(bool completeMatch)
{
    if (completeMatch)
    {
        m_MustCompleteMatch = true;
        return;
    }
    // Only the start time and state ID are reset. The position, rotation and mask stay behind
    // until the next MatchTarget overwrites them.
    m_MatchStartTime = -1.0f;
    m_MatchStateID = -1;
}

bool Animator::IsInMatchTargetState() const
{
    if (!IsInitialized() || !HasAnimatorController())
        return false;
    const AnimatorControllerPlayable* playable = GetControllerPlayable();
    const trelim::statemachine::StateMachineConstant* machine = playable->GetStateMachineConstant(0);
    // A machine without states has no current state to compare.
    if (machine == nullptr || machine->m_StateConstantCount == 0)
        return false;
    AnimatorStateInfo state;
    state.Clear();
    if (!playable->GetAnimatorStateInfo(0, AnimatorControllerPlayable::kCurrentState, state))
        return false;
    // MatchTarget stores a name hash, but a match on the full path or path hash counts as well.
    return m_MatchStateID == state.fullPathHash || m_MatchStateID == state.pathHash || m_MatchStateID == state.nameHash;
}

// True when a running match has lost its state, either because layer 0 began a transition or
// because another state is now current.
bool Animator::ShouldInterruptMatchTarget() const
{
    if (!IsMatchingTarget())
        return false;
    const AnimatorControllerPlayable* playable = MatchPlayable(*this);
    const bool inTransition = playable != nullptr && playable->IsInTransitionInternal(0);
    return inTransition || !IsInMatchTargetState();
}

// Runs the match for one frame: it gathers the motion, state and target into a frame, gets the
// corrected root delta, and writes that back to the motion output. It also decides when the match
// ends.
void Animator::TargetMatch()
{
    // Losing the state asks for completion instead of dropping the match, so this same call still
    // applies a final correction below.
    if (ShouldInterruptMatchTarget())
        m_MustCompleteMatch = true;
    trelim::animation::MotionOutput* motion = IsInitialized() ? m_AvatarDataSet.m_AvatarOutput->m_MotionOutput : nullptr;
    if (motion != nullptr && IsMatchingTarget())
    {
        const trelim::animation::AvatarConstant* avatar = m_AvatarDataSet.m_AvatarConstant;
        const trelim::animation::AvatarInput& input = *m_AvatarDataSet.m_AvatarInput;
        OstraEngine::Animation::TargetMatchFrame frame;
        frame.rootX = m_AvatarDataSet.m_AvatarMemory->m_AvatarX;
        // Without a human avatar there is no body scale, and 1 leaves sizes unchanged.
        frame.humanScale = avatar != nullptr && avatar->isHuman() ? avatar->m_Human->m_Scale : 1.0f;
        frame.deltaX = trelim::animation::MotionOutputGetDeltaTransform(motion);
        AnimatorStateInfo state;
        state.Clear();
        AnimatorControllerPlayable* playable = MatchPlayable(*this);
        // If no state can be read, the time and length keep the frame's initial values.
        if (playable != nullptr && playable->GetAnimatorStateInfo(0, AnimatorControllerPlayable::kCurrentState, state))
        {
            frame.stateTime = state.normalizedTime;
            frame.stateLength = state.length;
        }
        frame.deltaTime = input.m_DeltaTime;
        frame.targetTime = input.m_TargetTime;
        frame.targetIndex = input.m_TargetIndex;
        frame.complete = m_MustCompleteMatch;
        frame.targetX = motion->m_TargetX;
        // A forced completion takes the part's transform from the current pose instead of the
        // motion's target. Index 1 uses the body root, and index 3 uses m_GoalArray[1]. Index 0,
        // or a missing pose, keeps the default transform set just below.
        if (m_MustCompleteMatch)
        {
            const trelim::human::HumanPose* pose = m_AvatarDataSet.m_AvatarOutput->m_HumanPose;
            frame.targetX = math::trsX();
            if (pose != nullptr && frame.targetIndex == 1)
                frame.targetX = pose->m_RootX;
            else if (pose != nullptr && frame.targetIndex >= 2 && frame.targetIndex <= 5)
                frame.targetX = pose->m_GoalArray[frame.targetIndex - 2].m_X;
        }
        OstraEngine::Animation::TargetMatchGoal goal;
        goal.position = m_MatchPosition;
        goal.rotation = m_MatchRotation;
        goal.positionXWeight = m_MatchTargetMask.positionXYZWeight.x;
        goal.positionYWeight = m_MatchTargetMask.positionXYZWeight.y;
        goal.positionZWeight = m_MatchTargetMask.positionXYZWeight.z;
        goal.rotationWeight = m_MatchTargetMask.rotationWeight;
        goal.start = m_MatchStartTime;
        math::trsX corrected;
        const float w = OstraEngine::Animation::ComputeTargetMatchCorrection(frame, goal, corrected);
        // A negative result means there is no correction and the delta stays untouched. A result
        // of 0.4 writes the corrected delta and the match goes on; 1 or more writes it and then
        // ends the match.
        if (w >= 0.0f)
        {
            trelim::animation::MotionOutputSetDeltaTransform(motion, corrected);
            if (w >= 1.0f)
                InterruptMatchTarget(false);
        }
    }
    // Cleared even when no match ran, so a completion request lasts for one call and cannot end a
    // match started later.
    m_MustCompleteMatch = false;
}
