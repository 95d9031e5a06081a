// The Animator's per-frame passes: the forward pass (evaluation, root motion, events, state-machine
// messages, OnAnimatorMove), the IK and write pass, culling by renderer visibility and the updates
// outside the director (a script's manual update and the catch-up on becoming visible).
#include <cmath>
#include <cstring>

#include "Runtime/Animation/AnimationBindingConstants.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Core/AvatarEvaluation.h"
#include "Runtime/Animation/Core/Controller.h"
#include "Runtime/Animation/Core/HumanPose.h"
#include "Runtime/Animation/Core/MotionOutput.h"
#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Animation/Core/ValueMoves.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Animation/RefuseImmediateDestruction.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

using namespace trelim::animation;
using namespace OstraEngine::Animation;

namespace
{
// Passes being run: a renderer that becomes visible inside one (a script showing it) does not
// start a catch-up update in the middle of another.
int s_PassDepth = 0;

struct PassScope
{
    PassScope() { ++s_PassDepth; }
    ~PassScope() { --s_PassDepth; }
    // Scripts called from the passes destroy objects later, so the lists stay valid.
    RefuseImmediateDestruction refuse;
};

DirectorFrameTimes ReadFrameTimes()
{
    DirectorFrameTimes times = {0.0f, 0.0, 0.0f, 1.0f};
    if (DirectorTimeSource source = GetDirectorTimeSource())
        source(times);
    return times;
}

Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    const float length = SqrMagnitude(q);
    return length > 1e-30f ? q / std::sqrt(length) : Quaternionf(0, 0, 0, 1);
}

typedef void (*AnimatorJobFunction)(Animator*);

// A job's data is its place in the batch's list of Animators (null after the last): the animation
// pass asks for the next one's sub-graph while it evaluates its own, as the jobs run in order.
template<AnimatorJobFunction F>
void AnimatorJobAdapter(void* userData)
{
    Animator* const* at = static_cast<Animator* const*>(userData);
    if (F == &Animator::ProcessAnimationsJob && at[1] != nullptr)
    {
        // A pipeline of dependent first reads, one link a job, so that no request waits on a load
        // it made itself: the next Animator's sub-graph nodes (through the node pointer and key
        // list asked for in the two jobs before), the key list of the one after, the node pointer
        // of the third. Each link reads its Animator's pointer afresh and only prefetches beyond it.
        at[1]->AskForAnimationPass();
        if (at[2] != nullptr)
        {
            at[2]->AskForSubGraphList();
            if (at[3] != nullptr)
                at[3]->AskForControllerNode();
        }
    }
    if (F == &Animator::WriteJob && at[1] != nullptr)
    {
        // A pipeline of first reads: the bound transforms of the next Animator (whose binding
        // records were asked for one job ago), the binding records of the one after.
        at[1]->AskForWriteTargets();
        if (at[2] != nullptr)
            at[2]->AskForWriteBindings();
    }
    F(at[0]);
}

// One batch of one kind of step over the listed Animators that are still bound.
template<AnimatorJobFunction F>
void RunBatch(const std::vector<Animator*>& animators)
{
    // The human lists are empty for generic rigs: their batches cost nothing then.
    if (animators.empty())
        return;
    enum { kStackJobs = 2000 / sizeof(Job) };
    Animator* stackOrder[kStackJobs + 1];
    dynamic_array<Animator*> heapOrder(kMemTempAlloc);
    Animator** order = stackOrder;
    if (animators.size() > (size_t)kStackJobs)
    {
        heapOrder.resize_uninitialized(animators.size() + 1);
        order = heapOrder.data();
    }
    unsigned count = 0;
    for (Animator* animator : animators)
        if (animator->IsInitialized())
            order[count++] = animator;
    order[count] = nullptr;
    if (count == 0)
        return;
    // Without worker threads the job system runs a batch's jobs on this thread one after another in
    // the order given: the same calls in the same order here, without the job array and the
    // scheduler's calls through it.
    if (GetJobQueueThreadCount() == 0)
    {
        for (unsigned i = 0; i < count; ++i)
            AnimatorJobAdapter<F>(&order[i]);
        return;
    }
    Job stackJobs[kStackJobs];
    dynamic_array<Job> heapJobs(kMemTempAlloc);
    Job* jobs = stackJobs;
    if (count > (unsigned)kStackJobs)
    {
        heapJobs.resize_uninitialized(count);
        jobs = heapJobs.data();
    }
    for (unsigned i = 0; i < count; ++i)
    {
        jobs[i].jobFunction = &AnimatorJobAdapter<F>;
        jobs[i].userData = &order[i];
    }
    JobFence fence;
    ScheduleDifferentJobsConcurrent(fence, jobs, count);
    SyncFence(fence);
}

// The pass's lists of Animators. The outermost pass keeps its lists from frame to frame so that a
// frame allocates none; a pass run from a script inside another uses lists of its own.
struct PassLists
{
    std::vector<Animator*> selected;
    std::vector<Animator*> written;
    std::vector<Animator*> human;
};

PassLists s_OutermostPassLists;

PassLists& ListsForPass(PassLists& own)
{
    PassLists& lists = s_PassDepth == 1 ? s_OutermostPassLists : own;
    lists.selected.clear();
    lists.written.clear();
    lists.human.clear();
    return lists;
}

Animator* AnimatorOf(const DirectorJob& job)
{
    return job.player != nullptr && job.player->GetClassID() == Animator::GetClassIDStatic() ? static_cast<Animator*>(job.player) : nullptr;
}
} // namespace

// ---- stages ------------------------------------------------------------------------------------

void Animator::GetStages(dynamic_array<StageDesc>& descs)
{
    // Any mode but animate-physics runs with the frame (stored data can hold any value).
    const bool physics = m_UpdateMode == kAnimatorUpdateAnimatePhysics;
    StageDesc forward = {&Animator::BatchedFKPass, physics ? kDirectorStageFixedUpdate : kDirectorStagePreLateUpdate, true};
    StageDesc ik = {&Animator::BatchedIKPass, physics ? kDirectorStageFixedUpdatePostPhysics : kDirectorStagePreLateUpdatePostAnimation};
    descs.push_back(forward);
    descs.push_back(ik);
}

// The kept lists' storage comes from the engine's heap: it goes back before the heap reports what is left.
void Animator::ReleasePassLists()
{
    PassLists empty;
    std::swap(s_OutermostPassLists, empty);
}

bool Animator::CanTakePreparation(const DirectorJob& job) const
{
    // A plain controller graph whose forward pass is sure to run, and whose selection changes
    // nothing the preparation reads: the bound node stays (SetPlayable does nothing), Prepare builds
    // nothing and writes the speed the preparation reads already, and no recording's playback
    // evaluates the controller.
    if (job.controller == nullptr || job.controller->GetPlayers().size() != 1 || m_ControllerPlayable == nullptr ||
        job.root != m_ControllerPlayable || m_BoundPlayable != m_ControllerPlayable || !GetEnabled() || !IsInitialized() ||
        m_RecorderMode != kRecorderOffline)
        return false;
    const AvatarMemory* avatarMemory = m_AvatarDataSet.m_AvatarMemory;
    if (!(m_Visible || m_CullingMode != kCullCompletely || (avatarMemory != nullptr && avatarMemory->m_FirstEval)) ||
        !m_ControllerPlayable->PreparesAlone())
        return false;
    const ControllerInput* input = m_ControllerPlayable->GetMemory().input;
    if (std::memcmp(&input->speed, &m_Speed, sizeof(float)) != 0)
        return false;
    // The walk below the node is the one kept: no script and nothing to prepare there, and the
    // same topology unless the node's own preparation changes it.
    const PrepareWalkMemo& memo = job.below;
    return memo.root == job.root && memo.plain && memo.shapeCount == Playable::GetShapeChangeCount() &&
           memo.playStateCount == Playable::GetPlayStateChangeCount() && memo.hash == job.topologyHash;
}

void Animator::BatchedFKPass(const DirectorJobArray& jobs)
{
    UpdateAvatars(jobs, true, false, false);
}

void Animator::BatchedIKPass(const DirectorJobArray& jobs)
{
    UpdateAvatars(jobs, false, true, false);
}

// ---- the batched update ------------------------------------------------------------------------

void Animator::UpdateAvatars(const DirectorJobArray& jobs, bool forward, bool ikAndWrite, bool force)
{
    PassScope scope;
    float directorStep = 0.0f;
    if (!jobs.empty() && jobs[0].controller != nullptr)
    {
        const FrameData& frame = jobs[0].controller->GetFrameData();
        directorStep = (float)(frame.time - frame.lastTime);
    }
    const float realStep = (float)ReadFrameTimes().unscaledDeltaTime;
    PassLists own;
    PassLists& lists = ListsForPass(own);

    if (forward)
    {
        std::vector<Animator*>& selected = lists.selected;
        selected.reserve(jobs.size());
        // The graphs the director left unprepared, one for each job: each is prepared first in its
        // animation job when every one can be; else the director prepares them all at the first that
        // cannot, and the selection starts again (for those before it, it changed nothing).
        DirectorManager* director = force ? nullptr : GetDirectorManagerPtr();
        DirectorJob* left = director != nullptr && !jobs.empty() ? director->LeftPreparations(jobs) : nullptr;
        for (size_t i = 0; i < jobs.size(); ++i)
        {
            const DirectorJob& job = jobs[i];
            Animator* animator = AnimatorOf(job);
            if (left != nullptr)
            {
                const DirectorJob& prepare = left[i];
                if (animator != nullptr && prepare.player == job.player && prepare.controller == job.controller &&
                    prepare.root == job.root && animator->CanTakePreparation(prepare))
                    animator->m_TakenPreparation = &left[i];
                else
                {
                    for (Animator* before : selected)
                        before->m_TakenPreparation = nullptr;
                    left = nullptr;
                    director->PrepareLeftGraphs(jobs);
                    selected.clear();
                    i = (size_t)-1;
                    continue;
                }
            }
            Playable* root = job.root;
            if (animator == nullptr || root == nullptr)
                continue;
            if (root->GetPlayerType() != kAnimationPlayerType)
                root = PlayableTraverser::NextByType(root, job.outputIndex, kAnimationPlayerType);
            if (root == nullptr)
                continue;
            animator->SetPlayable(static_cast<AnimationPlayable*>(root));
            if (!(animator->GetEnabled() || force) || !animator->Prepare())
                continue;
            if (animator->m_Visible || animator->m_CullingMode != kCullCompletely || animator->m_AvatarDataSet.m_AvatarMemory->m_FirstEval)
                selected.push_back(animator);
        }
        if (left != nullptr)
            director->TakeLeftPreparations(jobs);
        for (Animator* animator : selected)
        {
            const float step = animator->m_UpdateMode == kAnimatorUpdateUnscaledTime && IsWorldPlaying() ? realStep : directorStep;
            animator->InitStep(step);
            SyncFence(animator->m_Fence);
            animator->m_AvatarDataSet.m_AvatarMemory->m_SkeletonPoseOutputReady = 0;
            if (force || animator->IsPlayingBack())
                animator->EvaluateController(animator->m_AvatarDataSet.m_AvatarInput->m_DeltaTime);
        }
        RunBatch<&Animator::ProcessAnimationsJob>(selected);
        for (Animator* animator : selected)
        {
            if (animator->IsInitialized())
                animator->FireAnimationEvents();
            if (animator->IsInitialized())
                animator->FireBehaviours(kStateMachineEnter | kStateMachineExit | kStateMachineUpdate);
        }
        for (Animator* animator : selected)
        {
            if (!animator->IsInitialized())
                continue;
            animator->ApplyOnAnimatorMove();
            // Read after OnAnimatorMove, whose scripts may have rebuilt the cache; clearing the flags
            // runs no script.
            for (AnimatorControllerPlayable* playable : animator->m_ControllerPlayableCache)
                playable->ClearFirstEvaluationFlag();
        }
    }

    if (!ikAndWrite)
        return;
    std::vector<Animator*>& listA = lists.written;
    std::vector<Animator*>& listH = lists.human;
    int layerCount = 0;
    for (const DirectorJob& job : jobs)
    {
        Animator* animator = AnimatorOf(job);
        if (animator == nullptr || !(animator->GetEnabled() || force) || !animator->Prepare() || !animator->m_Visible)
            continue;
        listA.push_back(animator);
        AvatarWorkspace& workspace = *animator->m_AvatarDataSet.m_AvatarWorkspace;
        workspace.m_WritePending = true;
        if (animator->m_AvatarDataSet.m_AvatarConstant->isHuman())
        {
            listH.push_back(animator);
            workspace.m_ComputeHints = true;
            workspace.m_RunIK = true;
        }
    }
    // Retargeting and IK are for human Animators alone, the IK passes once a layer up to the most
    // layers any listed Animator has: without a human Animator none runs, and the controller nodes
    // are not looked at for their count.
    if (!listH.empty())
    {
        for (Animator* animator : listA)
            for (AnimatorControllerPlayable* playable : animator->m_ControllerPlayableCache)
                layerCount = std::max(layerCount, playable->GetLayerCount());
        RunBatch<&Animator::RetargeterJob>(listH);
        RunBatch<&Animator::IKJob>(listH);
        RunBatch<&Animator::WriteJob>(listH);
    }
    for (int layer = 0; layer < layerCount && !listH.empty(); ++layer)
    {
        for (Animator* animator : listH)
        {
            bool request = false;
            const std::vector<AnimatorControllerPlayable*> playables = animator->m_ControllerPlayableCache;
            for (AnimatorControllerPlayable* playable : playables)
            {
                if (!animator->IsInitialized())
                    break;
                const ControllerConstant* constant = playable->GetMemory().constant;
                if (playable->IsInitialized() && constant != nullptr && (int)constant->m_LayerCount > layer)
                    request = request || constant->m_LayerArray[layer]->m_IKPass;
            }
            if (request && animator->IsInitialized())
                animator->ApplyOnAnimatorIK(layer);
            if (animator->IsInitialized())
            {
                AvatarWorkspace& workspace = *animator->m_AvatarDataSet.m_AvatarWorkspace;
                workspace.m_ComputeHints = false;
                workspace.m_RunIK = request;
                workspace.m_WritePending = request;
            }
        }
        RunBatch<&Animator::IKJob>(listH);
        RunBatch<&Animator::WriteJob>(listH);
    }
    RunBatch<&Animator::WriteJob>(listA);
    for (Animator* animator : listA)
    {
        if (animator->GetGameObjectPtr() == nullptr || !animator->IsActive() || !animator->IsInitialized())
            continue;
        const AnimatorGenericBindingConstant& generic = *animator->m_BindingsDataSet.m_GenericBindingConstant;
        const AvatarOutput& output = *animator->m_AvatarDataSet.m_AvatarOutput;
        if (output.m_Values != nullptr)
        {
            SetGenericFloatPropertyValues(generic, *output.m_Values);
            SetGenericPPtrPropertyValues(generic, *output.m_Values);
        }
        // A property write may have woken a script that unbound the Animator.
        if (!animator->IsInitialized())
            continue;
        Transform& root = animator->GetTransformRef();
        if (animator->m_HasTransformHierarchy && animator->m_AvatarDataSet.m_AvatarBindingConstant != nullptr)
            SetTransformPropertyApplyMainThread(root, generic, *animator->m_AvatarDataSet.m_AvatarBindingConstant);
        else if (!animator->m_HasTransformHierarchy && animator->m_AvatarDataSet.m_AvatarBindingConstant != nullptr &&
                 animator->m_AvatarDataSet.m_AvatarConstant != nullptr)
            SetFlattenedSkeletonTransformsMainThread(root, *animator->m_AvatarDataSet.m_AvatarBindingConstant);
        const float step = animator->m_UpdateMode == kAnimatorUpdateUnscaledTime && IsWorldPlaying() ? realStep : directorStep;
        animator->Record(step);
        if (animator->IsInitialized() && directorStep != 0.0f)
            animator->m_AvatarDataSet.m_AvatarMemory->m_FirstEval = 0;
    }
}

void Animator::InitStep(float dt)
{
    AvatarInput& input = *m_AvatarDataSet.m_AvatarInput;
    if (IsAutoPlayingBack())
        SetPlaybackTimeInternal(m_Recorder.CursorTime() + dt);
    else
        input.m_DeltaTime = dt;
    if (IsPlayingBack())
    {
        input.m_DeltaTime = m_PlaybackDeltaTime;
        m_PlaybackDeltaTime = 0.0f;
    }
    input.m_LinearVelocityBlending = m_LinearVelocityBlending;
}

void Animator::EvaluateController(float dt)
{
    if (m_ControllerPlayable == nullptr)
        return;
    ControllerMemory* memory = m_ControllerPlayable->GetMemory().memory;
    if (memory != nullptr && memory->m_FirstEval == 0 && (dt != 0.0f || !GetEnabled()))
        memory->m_FirstEval = 1;
    m_ControllerPlayable->UpdateGraph(dt);
    if (IsInitialized())
        m_EvaluationPlan.Allocate(m_ControllerPlayable, m_EvaluationConstant);
}

// ---- jobs --------------------------------------------------------------------------------------

void Animator::ProcessAnimationsJob(Animator* animator)
{
    // A preparation taken from the director runs first, as the director would have run it: nothing
    // since the stage began has read or written what it touches.
    if (DirectorJob* taken = animator->m_TakenPreparation)
    {
        animator->m_TakenPreparation = nullptr;
        DirectorManager::PrepareJob(*taken);
    }
    animator->ProcessAnimationsStep();
    animator->PrepareAnimationEvents();
}

void Animator::RetargeterJob(Animator* animator)
{
    animator->RetargetStep();
}

void Animator::IKJob(Animator* animator)
{
    animator->IKStep();
}

void Animator::WriteJob(Animator* animator)
{
    animator->WriteStep();
}

void Animator::ProcessAnimationsStep()
{
    m_DeltaPosition = Vector3f(0, 0, 0);
    m_Velocity = Vector3f(0, 0, 0);
    m_AngularVelocity = Vector3f(0, 0, 0);
    m_DeltaRotation = Quaternionf(0, 0, 0, 1);
    AnimationPlayable* playable = m_ControllerPlayable != nullptr ? m_ControllerPlayable : m_BoundPlayable;
    if (playable == nullptr)
        return;
    AvatarDataSet& avatar = m_AvatarDataSet;
    AvatarOutput& output = *avatar.m_AvatarOutput;
    AvatarInput& avatarInput = *avatar.m_AvatarInput;

    static const trelim::bitset<66u> fullBody = trelim::human::FullBodyMask();
    AnimationPlayableEvaluationInput input;
    input.avatarInput = &avatarInput;
    input.humanoidMask = &fullBody;
    AnimationNodeState state;
    state.m_Values = output.m_Values;
    state.m_ValuesMask = output.m_ValuesMask;
    state.m_MotionOutput = output.m_MotionOutput;
    state.m_HumanPose = output.m_HumanPose;
    state.m_HumanPoseBaseLayer = avatarInput.m_LayersAffectMassCenter ? nullptr : output.m_HumanPoseBaseLayer;
    AnimationPlayableEvaluationOutput evaluation;
    evaluation.nodeState = &state;
    evaluation.ikOnFeet = false;
    if (state.m_Values == nullptr || state.m_ValuesMask == nullptr)
        return;

    const AnimationPlayableEvaluationConstant& constant = m_EvaluationConstant;
    m_EvaluationPlan.PreProcess(playable, constant);
    m_EvaluationPlan.Allocate(playable, constant);
    AnimationPlayableEvaluateBegin(constant, input, evaluation);
    playable->ProcessAnimation(constant, input, evaluation);
    AnimationPlayableEvaluateEnd(constant, input, evaluation);

    avatarInput.m_FeetIKActive = evaluation.ikOnFeet;
    const AvatarConstant* avatarConstant = avatar.m_AvatarConstant;
    EvaluateAvatarDX(avatarConstant, &avatarInput, avatar.m_AvatarMemory, avatar.m_AvatarWorkspace, &output);
    const bool human = avatarConstant->isHuman();
    const float k = human ? avatarConstant->m_Human->m_Scale : 1.0f;
    if (human && output.m_MotionOutput != nullptr)
    {
        math::_float3& t = output.m_MotionOutput->m_TargetX.t;
        t = Vector3f(t) * k;
    }

    TargetMatch();
    m_MustCompleteMatch = false;

    if ((constant.hasRootMotion || constant.isHuman) && output.m_MotionOutput != nullptr)
    {
        const MotionOutput& motion = *output.m_MotionOutput;
        AvatarMemory& memory = *avatar.m_AvatarMemory;
        Quaternionf R = NormalizeOrIdentity(memory.m_AvatarX.q);
        Vector3f S = memory.m_AvatarX.s;
        m_DeltaPosition = RotateVectorByQuat(R, Scale(Vector3f(MotionOutputGetDeltaPosition(&motion)), S) * k);
        m_DeltaRotation = NormalizeOrIdentity(MotionOutputGetDeltaRotation(&motion));
        m_Velocity = RotateVectorByQuat(R, Scale(Vector3f(motion.m_LinearVelocity), S) * k);
        m_AngularVelocity = RotateVectorByQuat(R, Vector3f(motion.m_AngularVelocity));
        EvaluateAvatarX(avatarConstant, &avatarInput, &output, &memory, avatar.m_AvatarWorkspace);
        const math::trsX& root = memory.m_AvatarX;
        m_TargetPosition = math::mul(root, Vector3f(motion.m_TargetX.t));
        m_TargetRotation = NormalizeOrIdentity(Normalize(Quaternionf(root.q) * Quaternionf(motion.m_TargetX.q)));
        m_PivotPosition = math::mul(root, Vector3f(memory.m_Pivot) * k);
    }
}

void Animator::AskForAnimationPass() const
{
    if (m_ControllerPlayable != nullptr)
        m_ControllerPlayable->AskForSubGraph();
}

void Animator::AskForSubGraphList() const
{
    if (m_ControllerPlayable != nullptr)
        m_ControllerPlayable->AskForSubGraphList();
}

void Animator::AskForControllerNode() const
{
    __builtin_prefetch(&m_ControllerPlayable);
}

void Animator::AskForWriteBindings() const
{
    const AnimatorGenericBindingConstant* generic = m_BindingsDataSet.m_GenericBindingConstant;
    if (generic == nullptr || generic->transformBindings == nullptr)
        return;
    // The write's first reads of the Animator's own records: whether a write is pending, the output
    // and the avatar's kind.
    const AvatarDataSet& a = m_AvatarDataSet;
    if (a.m_AvatarWorkspace != nullptr)
        __builtin_prefetch(&a.m_AvatarWorkspace->m_WritePending);
    __builtin_prefetch(a.m_AvatarOutput);
    __builtin_prefetch(a.m_AvatarConstant);
    // While the kept places hold, the write reads them and not the bindings; with all of them in one
    // hierarchy, the leading positions' indices in it instead of their places.
    const bool kept = generic->transformPlaces != nullptr && generic->transformPlacesVersion == Transform::GetPlacementVersion();
    const char* begin = kept ? reinterpret_cast<const char*>(generic->transformPlaces) : reinterpret_cast<const char*>(generic->transformBindings);
    size_t bytes = generic->transformBindingsCount * (kept ? sizeof(BoundTransformPlace) : sizeof(BoundCurve));
    if (kept && generic->placesOneHierarchy != nullptr && generic->transformPlaceIndices != nullptr)
    {
        const uint32_t leading = generic->placesLeadingPositions;
        const uint32_t* const indices = generic->transformPlaceIndices;
        for (uint32_t i = 0; i < leading; i += 64 / sizeof(uint32_t))
            __builtin_prefetch(indices + i);
        begin += leading * sizeof(BoundTransformPlace);
        bytes -= leading * sizeof(BoundTransformPlace);
    }
    for (size_t offset = 0; offset < bytes; offset += 64)
        __builtin_prefetch(begin + offset);
}

void Animator::AskForWriteTargets() const
{
    const AnimatorGenericBindingConstant* generic = m_BindingsDataSet.m_GenericBindingConstant;
    if (generic == nullptr || generic->transformBindings == nullptr)
        return;
    // The output's value array (the output was asked for a job ago).
    if (const AvatarOutput* output = m_AvatarDataSet.m_AvatarOutput)
        __builtin_prefetch(output->m_Values);
    // While the kept places hold, the write reads no transform: the hierarchies' values are what it
    // waits on (a character's bones usually lie side by side in one hierarchy, a line for each).
    if (generic->transformPlaces != nullptr && generic->transformPlacesVersion == Transform::GetPlacementVersion())
    {
        // Places that lie together in one hierarchy are asked for line by line over their span,
        // with the change records the write reads beside the values.
        if (const TransformHierarchy* h = generic->placesSpanHierarchy)
        {
            const char* const first = reinterpret_cast<const char*>(&h->localTRS[generic->placesSpanFirst]);
            const char* const last = reinterpret_cast<const char*>(&h->localTRS[generic->placesSpanLast + 1]) - 1;
            for (const char* line = first; line < last; line += 64)
                __builtin_prefetch(line, 1);
            __builtin_prefetch(last, 1);
            __builtin_prefetch(&h->deepChildCount[generic->placesSpanFirst]);
            __builtin_prefetch(&h->deepChildCount[generic->placesSpanLast]);
            __builtin_prefetch(&h->hasChangedFlag[generic->placesSpanFirst], 1);
            __builtin_prefetch(&h->hasChangedFlag[generic->placesSpanLast], 1);
            __builtin_prefetch(&h->pendingChangeMask[generic->placesSpanFirst], 1);
            __builtin_prefetch(&h->pendingChangeMask[generic->placesSpanLast], 1);
            return;
        }
        const BoundTransformPlace* places = generic->transformPlaces;
        for (uint32_t i = 0; i < generic->transformBindingsCount; ++i)
            if (places[i].hierarchy != nullptr)
                __builtin_prefetch(&places[i].hierarchy->localTRS[places[i].index], 1);
        return;
    }
    for (uint32_t i = 0; i < generic->transformBindingsCount; ++i)
        if (const Transform* transform = static_cast<const Transform*>(generic->transformBindings[i].targetObject))
            __builtin_prefetch(transform->GetHierarchyFieldsAddress());
}

void Animator::PrepareAnimationEvents()
{
    if (m_BoundPlayable != nullptr && (m_PassFlags & kAnimationEventsPass) == 0)
    {
        // Bound to the controller node (the usual case), the events walk shares the evaluation's plan.
        AnimationPlayable* evaluationRoot = m_ControllerPlayable != nullptr ? m_ControllerPlayable : m_BoundPlayable;
        AnimationWalkPlan& plan = evaluationRoot == m_BoundPlayable ? m_EvaluationPlan : m_EventsPlan;
        plan.PrepareEvents(m_BoundPlayable, m_PendingEvents);
    }
}

void Animator::RetargetStep()
{
    const AvatarDataSet& a = m_AvatarDataSet;
    EvaluateAvatarRetarget(a.m_AvatarConstant, a.m_AvatarInput, a.m_AvatarOutput, a.m_AvatarMemory, a.m_AvatarWorkspace,
                           a.m_AvatarInput->m_LayersAffectMassCenter || HasOnlySingleLayeredController());
}

void Animator::IKStep()
{
    const AvatarDataSet& a = m_AvatarDataSet;
    if (!a.m_AvatarWorkspace->m_RunIK)
        return;
    EvaluateAvatarIK(a.m_AvatarConstant, a.m_AvatarInput, a.m_AvatarOutput, a.m_AvatarMemory, a.m_AvatarWorkspace,
                     a.m_AvatarWorkspace->m_ComputeHints);
    EvaluateAvatarEnd(a.m_AvatarConstant, a.m_AvatarInput, a.m_AvatarOutput, a.m_AvatarMemory, a.m_AvatarWorkspace);
}

void Animator::WriteStep()
{
    AvatarDataSet& a = m_AvatarDataSet;
    AvatarWorkspace& workspace = *a.m_AvatarWorkspace;
    if (!workspace.m_WritePending)
        return;
    workspace.m_WritePending = false;
    const AnimatorGenericBindingConstant* generic = m_BindingsDataSet.m_GenericBindingConstant;
    AvatarOutput& output = *a.m_AvatarOutput;
    if (generic == nullptr || output.m_Values == nullptr)
        return;
    const AvatarConstant& constant = *a.m_AvatarConstant;
    if (m_HasTransformHierarchy)
    {
        if (constant.isHuman() && a.m_AvatarBindingConstant != nullptr && output.m_SkeletonPoseOutput != nullptr)
            SetHumanTransformPropertyValues(*a.m_AvatarBindingConstant, *output.m_SkeletonPoseOutput, true);
        SetGenericTransformPropertyValues(*generic, *output.m_Values, m_BindingsDataSet.m_Self);
        return;
    }
    if (constant.m_AvatarSkeleton.IsNull() || constant.m_DefaultPose.IsNull() || output.m_SkeletonPoseOutput == nullptr ||
        output.m_GlobalSkeletonPose == nullptr || generic->controllerBindingConstant == nullptr ||
        generic->controllerBindingConstant->m_SkeletonTQSMap == nullptr)
        return;
    const trelim::skeleton::Skeleton& skeleton = *constant.m_AvatarSkeleton;
    trelim::skeleton::SkeletonPose& local = *output.m_SkeletonPoseOutput;
    // Per avatar node, the human node that drives it: those the end step already posed are left
    // alone, and the root is the avatar's own transform.
    const bool reverseFits = constant.isHuman() && !constant.m_HumanSkeletonReverseIndexArray.IsNull() &&
                             constant.m_HumanSkeletonReverseIndexCount == skeleton.m_Count;
    if (constant.isHuman() && !reverseFits)
        return;
    const int32_t* humanIndex = reverseFits ? constant.m_HumanSkeletonReverseIndexArray.Get() : nullptr;
    SkeletonPoseFromValue(skeleton, *constant.m_DefaultPose, *output.m_Values, generic->controllerBindingConstant->m_SkeletonTQSMap, local,
                          humanIndex, true);
    if (!constant.isHuman() && local.m_Count > 0)
        local.m_X[0] = a.m_AvatarMemory->m_AvatarX;
    trelim::skeleton::SkeletonPoseAffine& global = *output.m_GlobalSkeletonPose;
    const uint32_t count = std::min(local.m_Count, global.m_Count);
    for (uint32_t i = 0; i < count; ++i)
        global.m_X[i] = math::convert(local.m_X[i]);
    if (count > 0)
        trelim::skeleton::SkeletonPoseComputeGlobal(skeleton, global, global);
    if (a.m_AvatarBindingConstant != nullptr)
        SetExposedSkeletonTransforms(*generic, global, *a.m_AvatarBindingConstant);
    a.m_AvatarMemory->m_SkeletonPoseOutputReady = 1;
}

// ---- main-thread steps -------------------------------------------------------------------------

void Animator::FireAnimationEvents()
{
    // With nothing collected there is no handler to call: most frames fire no event.
    if ((m_PassFlags & kAnimationEventsPass) != 0 || m_PendingEvents.empty())
        return;
    ScopedAnimatorPass pass(*this, kAnimationEventsPass);
    // Taken out first: a handler may evaluate the Animator again, which collects anew.
    std::vector<AnimationClipEventInfo> events;
    events.swap(m_PendingEvents);
    if (m_FireEvents && m_BoundPlayable != nullptr)
        for (const AnimationClipEventInfo& record : events)
        {
            if (!IsInitialized())
                break;
            // A handler may have destroyed the clip of a later record.
            AnimationClip* clip = dynamic_cast<AnimationClip*>(Object::IDToPointer(record.instanceID));
            if (clip == nullptr)
                continue;
            AnimatorStateInfo stateInfo;
            static_assert(sizeof(stateInfo) == sizeof(record.stateInfo), "the record's words are the state info");
            memcpy(&stateInfo, record.stateInfo, sizeof(stateInfo));
            const AnimatorClipInfo clipInfo = {record.instanceID, record.weight};
            clip->FireAnimationEvents(record.previousTime, record.time, *this, record.effectiveSpeed < 0.0f, &stateInfo, &clipInfo);
        }
}

bool Animator::FireBehaviours(int mask)
{
    if (m_BoundPlayable == nullptr)
        return false;
    // Without a behaviour on any node there is nothing to send (and no script to change the cache).
    // The controller node is final, so its answer is read in line: a call the compiler cannot see
    // through would make this frequent answer pay a full call's frame.
    for (const AnimatorControllerPlayable* playable : m_ControllerPlayableCache)
        if (playable->HasStateMachineBehaviour())
            return FireBehavioursOfNodes(mask);
    return false;
}

bool Animator::FireBehavioursOfNodes(int mask)
{
    const std::vector<AnimatorControllerPlayable*> playables = m_ControllerPlayableCache;
    bool taken = false;
    for (AnimatorControllerPlayable* playable : playables)
    {
        if (!IsInitialized())
            break;
        const AnimatorControllerPlayable::Memory& records = playable->GetMemory();
        const ControllerConstant* constant = records.constant;
        if (constant == nullptr || records.memory == nullptr || records.workspace == nullptr || !playable->HasStateMachineBehaviour() ||
            records.memory->m_FirstEval == 0)
            continue;
        for (uint32_t machine = 0; machine < constant->m_StateMachineCount && IsInitialized(); ++machine)
            for (uint32_t layer = 0; layer < constant->m_LayerCount && IsInitialized(); ++layer)
            {
                if (constant->m_LayerArray[layer]->m_StateMachineIndex != machine)
                    continue;
                if (machine >= records.workspace->stateMachineCount || machine >= records.memory->m_StateMachineCount)
                    continue;
                const trelim::statemachine::StateMachineOutput* output = records.workspace->stateMachineOutputs[machine];
                const trelim::statemachine::StateMachineMemory* memory = records.memory->m_StateMachineMemory[machine].Get();
                if (output == nullptr || memory == nullptr)
                    continue;
                const uint32_t messages[2] = {output->m_CurrentStateMessage, output->m_NextStateMessage};
                uint32_t states[2];
                int which[2];
                if (messages[0] & kStateMachineExit)
                {
                    states[0] = memory->m_ExitStateIndex;
                    which[0] = AnimatorControllerPlayable::kExitState;
                    states[1] = memory->m_CurrentStateIndex;
                    which[1] = AnimatorControllerPlayable::kCurrentState;
                }
                else
                {
                    states[0] = memory->m_CurrentStateIndex;
                    which[0] = AnimatorControllerPlayable::kCurrentState;
                    states[1] = memory->m_NextStateIndex;
                    which[1] = AnimatorControllerPlayable::kNextState;
                }
                for (int side = 0; side < 2; ++side)
                {
                    if (side == 1 && !IsInitialized())
                        break;
                    // A set holding "none" sends nothing.
                    const uint32_t wanted = messages[side] & (uint32_t)mask;
                    if (wanted == 0 || (messages[side] & trelim::statemachine::kMessageNone) != 0)
                        continue;
                    AnimatorStateInfo info = {};
                    if (playable->GetAnimatorStateInfoFromStateIndex((int)layer, states[side], which[side], info))
                        taken = playable->GetBehaviourPlayer().FireStateBehaviour(info, (int)layer, wanted) || taken;
                }
            }
    }
    return taken;
}

bool Animator::SupportsOnAnimatorMove() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->WillHandleMessage(kAnimatorMove);
}

bool Animator::SupportsOnAnimatorIK() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->WillHandleMessage(kAnimatorIK);
}

void Animator::ApplyOnAnimatorMove()
{
    ScopedAnimatorPass pass(*this, kOnAnimatorMovePass);
    Transform& transform = GetTransformRef();
    if (IsPlayingBack())
    {
        if (m_ApplyRootMotion)
            transform.SetPositionAndRotation(GetAvatarPosition(), GetAvatarRotation());
        const AnimatorGenericBindingConstant* generic = m_BindingsDataSet.m_GenericBindingConstant;
        const trelim::ValueArray* values = m_AvatarDataSet.m_AvatarOutput->m_Values;
        if (generic != nullptr && values != nullptr && HasGenericRootTransformPropertyValues(*generic, m_ApplyRootMotion))
            SetGenericRootTransformPropertyValues(*generic, *values, transform, m_ApplyRootMotion);
        return;
    }
    bool taken = false;
    if (SupportsOnAnimatorMove())
    {
        SendMessage(kAnimatorMove);
        taken = true;
    }
    if (IsInitialized())
        taken = FireBehaviours(kStateMachineMove) || taken;
    if (!taken)
    {
        if (m_ApplyRootMotion)
            ApplyBuiltinRootMotion();
        if (!IsInitialized())
            return;
        // Answered from the Animator's own line first: most Animators have no root curves, and then
        // neither the constant nor the output values are looked at.
        const AnimatorGenericBindingConstant* generic = m_BindingsDataSet.m_GenericBindingConstant;
        if (HasRootCurvesToWrite() && generic != nullptr && m_AvatarDataSet.m_AvatarOutput->m_Values != nullptr)
            SetGenericRootTransformPropertyValues(*generic, *m_AvatarDataSet.m_AvatarOutput->m_Values, transform, m_ApplyRootMotion);
    }
    if (!IsInitialized())
        return;
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    SetAvatarPosition(position);
    SetAvatarRotation(rotation);
}

void Animator::ApplyBuiltinRootMotion()
{
    if (IsPlayingBack())
        return;
    if (!IsInOnAnimatorMovePass())
    {
        WarningStringIfLoggingActive("Calling ApplyBuiltinRootMotion can only be done during OnAnimatorMove");
        return;
    }
    RootMotionData data;
    data.deltaPosition = m_DeltaPosition;
    data.targetRotation = GetAvatarRotation();
    data.gravityWeight = GetGravityWeight();
    data.didApply = false;
    MessageData message;
    message.SetPointer(&data, 100006);
    SendMessageAny(kAnimatorMoveBuiltin, message);
    if (!IsInitialized() || data.didApply)
        return;
    if (m_Velocity.x == 0.0f && m_Velocity.y == 0.0f && m_Velocity.z == 0.0f && m_AngularVelocity.x == 0.0f &&
        m_AngularVelocity.y == 0.0f && m_AngularVelocity.z == 0.0f)
        return;
    GetTransformRef().SetPositionAndRotation(GetAvatarPosition(), GetAvatarRotation());
}

void Animator::ApplyOnAnimatorIK(int layer)
{
    ScopedAnimatorPass pass(*this, kOnAnimatorIKPass);
    if (SupportsOnAnimatorIK())
    {
        MessageData message;
        message.SetInt(layer);
        SendMessageAny(kAnimatorIK, message);
    }
    if (IsInitialized())
        FireBehaviours(kStateMachineIK);
}

bool Animator::HasOnlySingleLayeredController() const
{
    for (AnimatorControllerPlayable* playable : m_ControllerPlayableCache)
        if (playable->GetLayerCount() > 1)
            return false;
    return true;
}

// ---- the avatar root ---------------------------------------------------------------------------

float Animator::GetGravityWeight() const
{
    if (!IsInitialized() || m_AvatarDataSet.m_AvatarOutput->m_MotionOutput == nullptr)
        return 0.0f;
    return m_AvatarDataSet.m_AvatarOutput->m_MotionOutput->m_GravityWeight;
}

Vector3f Animator::GetAvatarPosition() const
{
    return IsInitialized() ? Vector3f(m_AvatarDataSet.m_AvatarMemory->m_AvatarX.t) : Vector3f(0, 0, 0);
}

void Animator::SetAvatarPosition(const Vector3f& position)
{
    if (IsInitialized())
        m_AvatarDataSet.m_AvatarMemory->m_AvatarX.t = position;
}

Quaternionf Animator::GetAvatarRotation() const
{
    return IsInitialized() ? NormalizeOrIdentity(m_AvatarDataSet.m_AvatarMemory->m_AvatarX.q) : Quaternionf(0, 0, 0, 1);
}

void Animator::SetAvatarRotation(const Quaternionf& rotation)
{
    if (IsInitialized())
        m_AvatarDataSet.m_AvatarMemory->m_AvatarX.q = rotation;
}

Vector3f Animator::GetAvatarScale() const
{
    return IsInitialized() ? Vector3f(m_AvatarDataSet.m_AvatarMemory->m_AvatarX.s) : Vector3f(1, 1, 1);
}

void Animator::SetAvatarScale(const Vector3f& scale)
{
    if (IsInitialized())
        m_AvatarDataSet.m_AvatarMemory->m_AvatarX.s = scale;
}

bool Animator::IsRootTranslationOrRotationControllerByCurves() const
{
    const AnimatorGenericBindingConstant* generic = m_BindingsDataSet.m_GenericBindingConstant;
    return generic != nullptr && (generic->rootPositionIndex != -1 || generic->rootRotationIndex != -1);
}

// ---- culling -----------------------------------------------------------------------------------

void Animator::InitializeVisibilityCulling()
{
    if (GetGameObjectPtr() == nullptr || !IsActive())
        return;
    ClearContainedRenderers();
    if (m_CullingMode == kCullAlwaysAnimate)
    {
        m_Visible = true;
        return;
    }
    // Depth first, a transform before its children.
    std::vector<Transform*> pending(1, &GetTransformRef());
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        if (GameObject* owner = transform->GetGameObjectPtr())
            if (Renderer* renderer = owner->QueryComponent<Renderer>())
            {
                m_ContainedRenderers.push_back(PPtr<Renderer>(renderer));
                renderer->AddEvent(&Animator::AnimatorVisibilityCallback, this);
            }
        for (size_t i = transform->GetChildrenCount(); i-- > 0;)
            pending.push_back(&transform->GetChild(i));
    }
    m_Visible = IsAnyRendererVisible();
}

bool Animator::IsAnyRendererVisible() const
{
    for (const PPtr<Renderer>& entry : m_ContainedRenderers)
        if (const Renderer* renderer = entry)
            if (renderer->IsVisibleInScene())
                return true;
    return false;
}

void Animator::AnimatorVisibilityCallback(void* userData, void* sender, int kind)
{
    Animator& animator = *static_cast<Animator*>(userData);
    switch (kind)
    {
        case kEventBecameVisible:
            animator.SetVisibleRenderers(true);
            break;
        case kEventBecameInvisible:
            animator.SetVisibleRenderers(animator.IsAnyRendererVisible());
            break;
        case kEventWillDestroy:
            animator.RemoveContainedRenderer(sender);
            animator.SetVisibleRenderers(animator.IsAnyRendererVisible());
            break;
        default:
            break;
    }
}

void Animator::SetVisibleRenderers(bool visible)
{
    const bool wasVisible = m_Visible;
    m_Visible = visible;
    if (!IsWorldPlaying())
        return;
    const float frameDelta = ReadFrameTimes().deltaTime;
    // Not from inside a pass (a script showing a renderer): that pass is already updating.
    if (!wasVisible && visible && frameDelta != 0.0f && GetController() != nullptr && s_PassDepth == 0)
    {
        if (!Prepare())
            return;
        AvatarMemory& memory = *m_AvatarDataSet.m_AvatarMemory;
        const bool forward = m_CullingMode == kCullCompletely || memory.m_FirstEval != 0;
        memory.m_FirstEval = 1;
        memory.m_SkeletonPoseOutputReady = 0;
        if (m_ControllerPlayable != nullptr)
        {
            PlayableController* controller = GetController();
            // Only an update that evaluates takes the frame's time: an Animator whose forward pass
            // ran while unseen would otherwise run a frame ahead.
            if (forward)
                controller->Tick(frameDelta);
            DirectorJobArray jobs(kMemTempAlloc);
            DirectorJob job = {controller, this, 0, m_ControllerPlayable, 0};
            jobs.push_back(job);
            UpdateAvatars(jobs, forward, true, true);
        }
    }
    SyncPlayStateToCulling();
}

void Animator::SyncPlayStateToCulling()
{
    if (m_BoundPlayable != nullptr)
        m_BoundPlayable->SetPlayState(m_Visible || m_CullingMode != kCullCompletely ? kPlayStatePlaying : kPlayStatePaused);
}

void Animator::OnCullingModeChanged()
{
    InitializeVisibilityCulling();
    SyncPlayStateToCulling();
}

void Animator::OnAddComponent(Ostra::Component* component)
{
    if (component != nullptr && dynamic_cast<Renderer*>(component) != nullptr)
        InitializeVisibilityCulling();
}

void Animator::CollectAnimatedRenderers(const BindingsDataSet& bindings)
{
    m_AnimatedRenderers.clear();
    const AnimatorGenericBindingConstant* generic = bindings.m_GenericBindingConstant;
    if (generic == nullptr)
        return;
    const Object* last = nullptr;
    for (uint32_t i = 0; i < generic->genericBindingsCount; ++i)
    {
        const BoundCurve& curve = generic->genericBindings[i];
        if (curve.bindType != 22 || curve.targetObject == nullptr)
        {
            last = nullptr;
            continue;
        }
        if (curve.targetObject == last)
            continue;
        last = curve.targetObject;
        if (Renderer* renderer = dynamic_cast<Renderer*>(curve.targetObject))
            m_AnimatedRenderers.push_back(PPtr<Renderer>(renderer));
    }
}

void Animator::ClearRelatedPropertyBlocks()
{
    for (const PPtr<Renderer>& entry : m_AnimatedRenderers)
        if (Renderer* renderer = entry)
            renderer->ClearCustomProperties();
    m_AnimatedRenderers.clear();
}

void Animator::ClearContainedRenderers()
{
    for (const PPtr<Renderer>& entry : m_ContainedRenderers)
        if (Renderer* renderer = entry)
            renderer->RemoveEvent(&Animator::AnimatorVisibilityCallback, this);
    m_ContainedRenderers.clear();
}

void Animator::RemoveContainedRenderer(void* renderer)
{
    Object* object = static_cast<Object*>(renderer);
    const int id = object != nullptr ? object->GetInstanceID() : 0;
    for (size_t i = 0; i < m_ContainedRenderers.size(); ++i)
        if (m_ContainedRenderers[i].GetInstanceID() == id)
        {
            m_ContainedRenderers[i] = m_ContainedRenderers.back();
            m_ContainedRenderers.pop_back();
            return;
        }
}

// ---- updates outside the director --------------------------------------------------------------

void Animator::UpdateWithDelta(float dt)
{
    Prepare();
    if (m_BoundPlayable == nullptr)
        return;
    // A clock of its own for this one update; it never plays, so it is freed here.
    PlayableController* controller = OSTRA_NEW_ALIGNED(PlayableController, kMemDirector, 16);
    controller->Tick(dt);
    DirectorJobArray jobs(kMemTempAlloc);
    DirectorJob job = {controller, this, 0, m_BoundPlayable, 0};
    jobs.push_back(job);
    UpdateAvatars(jobs, true, true, true);
    OSTRA_DELETE(controller, kMemDirector);
}

void Animator::PostProcessTopologyChangeMultithreaded(const FrameData&, Playable*, int)
{
    if ((m_ControllerPlayable != nullptr && m_ControllerPlayable->GetAnimatorController() == nullptr) || m_BoundPlayable == nullptr)
        return;
    if (!IsInitialized())
    {
        WriteDefaultValuesNoDirty();
        CreateObject();
    }
    if (m_BoundPlayable != nullptr && m_BoundPlayable->ComputeNeedsBindingRebuilded())
    {
        WriteDefaultValuesNoDirty();
        ClearBindings();
        ClearPlayableMemory();
        CreateBindings();
        CreatePlayableMemory();
    }
    ReallocateCurrentPlayable();
}
