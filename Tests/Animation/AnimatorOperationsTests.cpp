// What scripts do to a running animator: parameters written to every controller node it plays and
// read from the first, layers and states, speed, the humanoid IK inputs, target matching and the
// recorder. The animator plays built controllers on a small hierarchy.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Animation/LegacyAnimationWorld.h"
#include "Animation/AvatarFixture.h"
#include "Animation/ControllerWriter.h"
#include "Animation/StoredMuscleClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorParameterHash.h"
#include "Runtime/Animation/AnimatorSkinning.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/AnimationBindingInterface.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/Controller.h"
#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Animation/Core/HumanBody.h"
#include "Runtime/Animation/Core/HumanPose.h"
#include "Runtime/Animation/Core/MotionOutput.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Support/TestObjectClass.h"

using TestSupport::ControllerNameHash;

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A native stand-in for a script that implements OnAnimatorIK: it notes the layer of each call.
class IKReceiver : public Ostra::Component
{
public:
    OSTRA_TEST_OBJECT_CLASS(IKReceiver, Ostra::Component, 67, "IKReceiver")
    IKReceiver(MemLabelIdentifier label, ObjectCreationMode mode) : Ostra::Component(label, mode) {}
    static std::vector<int> s_Layers;
    static void OnIK(Object*, int, MessageData& data) { s_Layers.push_back(data.GetInt()); }
};
std::vector<int> IKReceiver::s_Layers;

class AnimatorOperationsTest : public AvatarFixture
{
protected:
    // Flattened hierarchies look their skinned meshes up.
    static void MeshClasses()
    {
        RegisterClass_Mesh();
        RegisterClass_SkinnedMeshRenderer();
        IKReceiver::RegisterClass();
    }
    void SetUp() override
    {
        LegacyAnimationWorld::Start(nullptr, true, true, &MeshClasses);
        GameObject::RegisterMessageHandler(IKReceiver::GetClassIDStatic(), kAnimatorIK, &IKReceiver::OnIK, 0);
        GameObject::InitializeMessageHandlers();
        IKReceiver::s_Layers.clear();
    }
    void TearDown() override
    {
        SetDirectorTimeSource(nullptr);
        DestroyObjects();
        if (DirectorManager* manager = GetDirectorManagerPtr())
            manager->DestroyAll();
        LegacyAnimationWorld::Stop();
    }

    AnimatorController* NewController(const char* name, const std::vector<std::string>& bools, const std::vector<std::string>& floats,
                                      const std::vector<bool>& loops = std::vector<bool>())
    {
        AnimatorController* controller = static_cast<AnimatorController*>(
            Object::Produce(AnimatorController::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(controller->GetInstanceID());
        controller->SetName(name);
        std::vector<PPtr<AnimationClip> > clips;
        for (const char* clipName : {"IdleClip", "JumpClip"})
        {
            AnimationClip* clip = static_cast<AnimationClip*>(
                Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
            m_Objects.push_back(clip->GetInstanceID());
            clip->SetName(clipName);
            clips.push_back(PPtr<AnimationClip>(clip));
        }
        TestSupport::FillStateController(*controller, {"Idle", "Jump"}, bools, clips, floats, loops);
        return controller;
    }

    Animator& NewAnimator(Transform& root)
    {
        std::string error;
        Animator* animator = static_cast<Animator*>(AddComponent(*root.GetGameObject(), Animator::GetClassIDStatic(), nullptr, &error));
        EXPECT_NE(nullptr, animator) << error;
        m_Objects.push_back(animator->GetInstanceID());
        return *animator;
    }

    // An animator over a mixer of two controller nodes: the first controller has "Speed" and
    // "Flag", the second only "Flag".
    Animator& TwoControllerAnimator()
    {
        Animator& animator = NewAnimator(Node("Root", nullptr));
        AnimationMixerPlayable* mixer = OSTRA_NEW(AnimationMixerPlayable, kMemDirector)();
        for (AnimatorController* controller : {NewController("First", {"Flag"}, {"Speed"}), NewController("Second", {"Flag"}, {})})
        {
            AnimatorControllerPlayable* node = OSTRA_NEW(AnimatorControllerPlayable, kMemDirector)();
            node->SetAnimatorController(controller);
            EXPECT_TRUE(Playable::Connect(node, mixer, -1, -1));
            m_Nodes.push_back(node);
        }
        animator.SetPlayable(mixer);
        return animator;
    }

    // An animator bound to a controller of "Idle" and "Jump" (looping as `loops` says), with a
    // humanoid avatar when asked, root motion on.
    Animator& BoundAnimator(bool human, const std::vector<bool>& loops = std::vector<bool>())
    {
        Transform& root = human ? Humanoid() : Node("Root", nullptr);
        Animator& animator = NewAnimator(root);
        if (human)
        {
            Avatar* avatar = NewAvatar();
            AvatarBuilder::Options options;
            options.avatarType = kAvatarTypeHuman;
            EXPECT_EQ(std::string(), AvatarBuilder::BuildAvatar(*avatar, *root.GetGameObject(), HumanoidDescription(), options));
            animator.SetAvatar(avatar);
        }
        animator.SetApplyRootMotion(true);
        animator.SetRuntimeAnimatorController(NewController("Walker", {}, {"Speed"}, loops));
        EXPECT_TRUE(animator.Prepare());
        EXPECT_EQ(human, animator.IsHuman());
        return animator;
    }

    std::vector<AnimatorControllerPlayable*> m_Nodes;
};

float Float(AnimatorControllerPlayable& node, const char* name)
{
    float value = -1.0f;
    node.GetFloat(ControllerNameHash(name), value);
    return value;
}

// Setters answer the OR of every controller node's code, getters the first node's; an animator
// playing nothing answers 64 and neutral values.
TEST_F(AnimatorOperationsTest, ParametersGoToEveryControllerNodeAndComeFromTheFirst)
{
    Animator& animator = TwoControllerAnimator();
    const uint32_t speed = ControllerNameHash("Speed"), flag = ControllerNameHash("Flag"), missing = ControllerNameHash("Missing");
    struct Case
    {
        const char* what;
        int (*call)(Animator&, uint32_t);
        uint32_t id;
        int expected;
        float firstSpeed; // the first node's "Speed" afterwards
    };
    const Case cases[] = {
        {"a float one node lacks", [](Animator& a, uint32_t id) { return a.SetFloat(id, 2.0f); }, speed, 4 | 1, 2.0f},
        {"a bool both have", [](Animator& a, uint32_t id) { return a.SetBool(id, true); }, flag, 1, 2.0f},
        {"a float of a bool", [](Animator& a, uint32_t id) { return a.SetFloat(id, 1.0f); }, flag, 2, 2.0f},
        {"a missing one", [](Animator& a, uint32_t id) { return a.SetInteger(id, 3); }, missing, 4, 2.0f},
        {"no damping sets directly", [](Animator& a, uint32_t id) { return a.SetFloatDamp(id, 10.0f, 0.0f, 0.1f); }, speed, 4 | 1, 10.0f},
        // From 10 towards 4 by |-0.5| / (1 + 0.5).
        {"damping, the step's size taken", [](Animator& a, uint32_t id) { return a.SetFloatDamp(id, 4.0f, 1.0f, -0.5f); }, speed, 4 | 1,
         8.0f},
        {"a NaN damp time sets directly", [](Animator& a, uint32_t id) { return a.SetFloatDamp(id, 6.0f, kNaN, 0.5f); }, speed, 4 | 1, 6.0f},
        {"a trigger goes to the first node only", [](Animator& a, uint32_t id) { return a.SetTrigger(id); }, speed, 2, 6.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, c.call(animator, c.id)) << c.what;
        EXPECT_FLOAT_EQ(c.firstSpeed, Float(*m_Nodes[0], "Speed")) << c.what;
    }
    float value = 0.0f;
    EXPECT_EQ(1, animator.GetFloat(speed, value));
    EXPECT_FLOAT_EQ(6.0f, value);
    bool on = false;
    EXPECT_EQ(1, animator.GetBool(flag, on));
    EXPECT_TRUE(on);
    EXPECT_TRUE(animator.HasParameter(speed));
    EXPECT_EQ(2u, animator.GetParameters().size());

    Animator& idle = NewAnimator(Node("Idle", nullptr));
    value = 5.0f;
    EXPECT_EQ(64, idle.SetFloat(speed, 1.0f));
    EXPECT_EQ(64, idle.SetFloatDamp(speed, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(64, idle.GetFloat(speed, value));
    EXPECT_EQ(0.0f, value);
    EXPECT_EQ(64, idle.SetTrigger(speed));
    EXPECT_FALSE(idle.HasParameter(speed));
    EXPECT_TRUE(idle.GetParameters().empty());
}

// A script may destroy a controller node of a user graph (freed at the next stage's start) or join
// one to it between calls: the parameter calls reach the nodes the graph has then, never a freed one.
TEST_F(AnimatorOperationsTest, ParametersReachTheControllerNodesAUserGraphHasNow)
{
    Animator& animator = TwoControllerAnimator();
    const uint32_t speed = ControllerNameHash("Speed"), flag = ControllerNameHash("Flag");
    EXPECT_EQ(4 | 1, animator.SetFloat(speed, 2.0f));
    DirectorManager* director = GetDirectorManagerPtr();
    ASSERT_NE(nullptr, director);
    Playable* mixer = m_Nodes[0]->GetOutput(0);
    ASSERT_NE(nullptr, mixer);
    m_Nodes[0]->ScheduleForDestruction();
    director->DestroyPendingPlayables();
    m_Nodes.erase(m_Nodes.begin());
    // The second node, with "Flag" alone, is the first now.
    EXPECT_EQ(4, animator.SetFloat(speed, 3.0f));
    EXPECT_EQ(1, animator.SetBool(flag, true));
    bool on = false;
    EXPECT_EQ(1, animator.GetBool(flag, on));
    EXPECT_TRUE(on);
    EXPECT_FALSE(animator.HasParameter(speed));
    AnimatorControllerPlayable* joined = OSTRA_NEW(AnimatorControllerPlayable, kMemDirector)();
    joined->SetAnimatorController(NewController("Third", {}, {"Speed"}));
    ASSERT_TRUE(Playable::Connect(joined, mixer, -1, -1));
    m_Nodes.push_back(joined);
    EXPECT_EQ(4 | 1, animator.SetFloat(speed, 5.0f));
    EXPECT_FLOAT_EQ(5.0f, Float(*joined, "Speed"));
}

// Layer and state queries of an animator playing nothing, and with bad layer indices, each give
// its neutral answer; a state info is cleared before it is filled.
TEST_F(AnimatorOperationsTest, LayerAndStateQueriesGiveNeutralAnswersForNothingPlayedAndBadLayers)
{
    Animator& idle = NewAnimator(Node("Idle", nullptr));
    Animator& playing = TwoControllerAnimator();
    struct Case
    {
        const char* what;
        Animator* animator;
        int layer;
        float weight;
        int count;
    };
    const Case cases[] = {
        {"nothing played", &idle, 0, -1.0f, 0},
        {"layer -1", &playing, -1, 0.0f, 1},
        {"past the count", &playing, 1, 0.0f, 1},
        {"layer 0", &playing, 0, 0.0f, 1},
    };
    for (const Case& c : cases)
    {
        Animator& a = *c.animator;
        EXPECT_FLOAT_EQ(c.weight, a.GetLayerWeight(c.layer)) << c.what;
        EXPECT_EQ(c.count, a.GetLayerCount()) << c.what;
        EXPECT_FALSE(a.IsInTransition(c.layer)) << c.what;
        AnimatorStateInfo info;
        info.nameHash = 7;
        info.normalizedTime = 3.0f;
        const bool valid = a.GetAnimatorStateInfo(c.layer, AnimatorControllerPlayable::kCurrentState, info);
        EXPECT_EQ(c.layer == 0 && c.count > 0, valid) << c.what;
        EXPECT_EQ(valid ? (int32_t)ControllerNameHash("Idle") : 0, info.nameHash) << c.what;
        EXPECT_EQ(0.0f, info.normalizedTime) << c.what;
        std::vector<AnimatorClipInfo> clips;
        a.GetAnimatorClipInfo(c.layer, true, clips);
        EXPECT_TRUE(clips.empty()) << c.what;
        if (c.layer != 0 || c.count == 0)
        {
            EXPECT_EQ(core::string(), a.GetLayerName(c.layer)) << c.what;
            EXPECT_FALSE(a.HasState(c.layer, ControllerNameHash("Idle"))) << c.what;
        }
    }
    EXPECT_EQ(-1, idle.GetLayerIndex("Base Layer"));
    EXPECT_EQ(core::string(), idle.GetAnimatorStateName(0, true));
    // SetLayerWeight reaches every node.
    playing.SetLayerWeight(0, 0.25f);
    for (AnimatorControllerPlayable* node : m_Nodes)
        EXPECT_FLOAT_EQ(0.25f, node->GetLayerWeight(0));
}

// Offline, a speed is never negative (nor NaN); while recording it may be, and then the recording
// plays backwards. Stopping playback leaves no negative speed.
TEST_F(AnimatorOperationsTest, SpeedIsNegativeOnlyWhileRecording)
{
    AnimatorController* controller = NewController("Walker", {}, {"Speed"});
    Animator& animator = NewAnimator(Node("Root", nullptr));
    animator.SetRuntimeAnimatorController(controller);
    ASSERT_TRUE(animator.Prepare());
    struct Case
    {
        const char* what;
        bool recording;
        float speed;
        float stored;
        bool backwards;
    };
    const Case cases[] = {
        {"offline, negative", false, -1.0f, 0.0f, false},
        {"offline, NaN", false, kNaN, 0.0f, false},
        {"offline, positive", false, 1.5f, 1.5f, false},
        {"recording, negative", true, -1.0f, -1.0f, true},
    };
    for (const Case& c : cases)
    {
        if (c.recording)
            animator.StartRecording(4);
        animator.SetSpeed(c.speed);
        EXPECT_EQ(c.stored, animator.GetSpeed()) << c.what;
        EXPECT_EQ(c.backwards, animator.IsAutoPlayingBack()) << c.what;
        EXPECT_EQ(c.backwards, animator.IsPlayingBack()) << c.what;
        EXPECT_EQ(c.stored, animator.GetControllerInput()->speed) << c.what;
        EXPECT_EQ(c.backwards, animator.GetControllerMemory()->m_InPlayback) << c.what;
    }
    animator.StopRecording();
    animator.StopPlayback();
    EXPECT_EQ(0.0f, animator.GetSpeed());
}

// Go-to requests need the animator's own controller; they then reach its node.
TEST_F(AnimatorOperationsTest, GoToStateAsksTheControllerNodeOnlyWithAController)
{
    Animator& graph = TwoControllerAnimator();
    graph.GotoState(0, ControllerNameHash("Jump"), 0.5f, 0.0f, 0.0f);
    EXPECT_EQ(0u, m_Nodes[0]->GetMemory().input->gotoStateInfos[0].m_StateID);

    Animator& animator = BoundAnimator(false);
    const trelim::animation::GotoStateInfo& request = animator.GetControllerInput()->gotoStateInfos[0];
    animator.GotoState(0, ControllerNameHash("Jump"), 0.5f, 0.25f, 0.0f);
    EXPECT_EQ(ControllerNameHash("Jump"), request.m_StateID);
    EXPECT_FLOAT_EQ(0.25f, request.m_TransitionDuration);
    EXPECT_FALSE(request.m_FixedDuration);
    animator.GotoStateInFixedTime(0, ControllerNameHash("Idle"), 1.0f, 0.5f, 0.0f);
    EXPECT_EQ(ControllerNameHash("Idle"), request.m_StateID);
}

void ExpectVectorNear(const Vector3f& expected, const Vector3f& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-5f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-5f) << what;
}

// The IK inputs land in the pose the IK step reads; a goal outside 0-3, a generic avatar or an
// animator not bound leave it alone and read zero, weight 0 and the identity.
TEST_F(AnimatorOperationsTest, IKInputsReachTheIKPoseOfAHumanAndNothingElse)
{
    Animator& human = BoundAnimator(true);
    trelim::human::HumanPose& pose = *human.GetAvatarDataSet().m_AvatarOutput->m_HumanPose;
    const Quaternionf turn = AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.7f);

    human.SetGoalPosition(2, Vector3f(1, 2, 3));
    ExpectVectorNear(Vector3f(1, 2, 3), pose.m_GoalArray[2].m_X.t, "goal position in the pose");
    human.SetGoalRotation(1, turn);
    // Stored without the goal's orientation offset, read back with it.
    const Quaternionf stored = turn * Conjugate(trelim::human::HumanGetGoalOrientationOffset(trelim::human::kRightFootGoal));
    EXPECT_NEAR(1.0f, std::fabs(Dot(math::normalize(stored), pose.m_GoalArray[1].m_X.q)), 1e-5f);
    EXPECT_NEAR(1.0f, std::fabs(Dot(turn, human.GetGoalRotation(1))), 1e-5f);
    human.SetHintPosition(3, Vector3f(0, 1, 0));
    human.SetHintWeightPosition(3, 0.5f);
    human.SetLookAtPosition(Vector3f(0, 2, 5));
    human.SetLookAtHeadWeight(0.75f);
    human.SetBodyRotation(Quaternionf(0, 0, 0, 2));
    EXPECT_FLOAT_EQ(0.75f, pose.m_LookAtWeight.z);
    EXPECT_FLOAT_EQ(0.5f, human.GetHintWeightPosition(3));
    EXPECT_EQ(1.0f, human.GetBodyRotation().w); // normalised on reading

    struct Case
    {
        const char* what;
        Animator* animator;
        int goal;
        float weight;
        float readsWeight;
    };
    Animator& generic = BoundAnimator(false);
    Animator& unbound = NewAnimator(Node("Unbound", nullptr));
    const Case cases[] = {
        {"goal 4", &human, 4, 0.5f, 0.0f},
        {"goal -1", &human, -1, 0.5f, 0.0f},
        {"a NaN weight is kept as given", &human, 0, kNaN, kNaN},
        {"a generic avatar", &generic, 0, 0.5f, 0.0f},
        {"not bound", &unbound, 0, 0.5f, 0.0f},
    };
    for (const Case& c : cases)
    {
        Animator& a = *c.animator;
        a.SetGoalWeightPosition(c.goal, c.weight);
        if (std::isnan(c.readsWeight))
        {
            EXPECT_TRUE(std::isnan(a.GetGoalWeightPosition(c.goal))) << c.what;
            continue;
        }
        a.SetGoalPosition(c.goal, Vector3f(9, 9, 9));
        EXPECT_EQ(c.readsWeight, a.GetGoalWeightPosition(c.goal)) << c.what;
        ExpectVectorNear(Vector3f(0, 0, 0), a.GetGoalPosition(c.goal), c.what);
        EXPECT_EQ(1.0f, a.GetGoalRotation(c.goal).w) << c.what;
        EXPECT_EQ(1.0f, a.GetBodyRotation().w) << c.what;
    }
    for (const trelim::human::HumanGoal& goal : pose.m_GoalArray)
        EXPECT_NE(9.0f, goal.m_X.t.x);
    EXPECT_EQ(0.0f, unbound.GetFeetPivotActive());
    EXPECT_EQ(0.0f, unbound.GetPivotWeight());
    generic.SetFeetPivotActive(0.25f);
    EXPECT_EQ(0.25f, generic.GetFeetPivotActive());
}

void TenthOfASecond(DirectorFrameTimes& times)
{
    times.deltaTime = 0.1f;
    times.unscaledDeltaTime = 0.1f;
    times.fixedDeltaTime = 0.02f;
    times.timeScale = 1.0f;
}

// The IK pass calls OnAnimatorIK once a layer with its IK pass on, and only for a humanoid: a
// generic Animator has none, and one updated in the same stage beside it (before or after)
// takes none away. Updated alone and in the director's stages.
TEST_F(AnimatorOperationsTest, OnAnimatorIKRunsForEachLayerOfAHumanOnly)
{
    SetDirectorTimeSource(&TenthOfASecond);
    struct Case
    {
        const char* what;
        bool human;
        int genericBefore;
        int genericAfter;
        bool byDirector;
        std::vector<int> layers; // of two frames
    };
    const Case cases[] = {
        {"a humanoid updated alone", true, 0, 0, false, {0, 0}},
        {"a humanoid in the stages", true, 0, 0, true, {0, 0}},
        {"a humanoid after a generic Animator", true, 1, 0, true, {0, 0}},
        {"a humanoid between generic Animators", true, 2, 2, true, {0, 0}},
        {"a generic Animator updated alone", false, 0, 0, false, {}},
        {"a generic Animator in the stages", false, 1, 1, true, {}},
    };
    for (const Case& c : cases)
    {
        for (int i = 0; i < c.genericBefore; ++i)
            BoundAnimator(false);
        Animator& animator = BoundAnimator(c.human);
        std::string error;
        Object* receiver = AddComponent(*animator.GetGameObjectPtr(), IKReceiver::GetClassIDStatic(), nullptr, &error);
        ASSERT_NE(nullptr, receiver) << error;
        m_Objects.push_back(receiver->GetInstanceID());
        for (int i = 0; i < c.genericAfter; ++i)
            BoundAnimator(false);
        IKReceiver::s_Layers.clear();
        for (int frame = 0; frame < 2; ++frame)
        {
            if (!c.byDirector)
            {
                animator.UpdateWithDelta(0.1f);
                continue;
            }
            DirectorManager& director = GetDirectorManager();
            director.OnAdvanceTime();
            director.ExecuteStage(kDirectorStagePreLateUpdate);
            director.ExecuteStage(kDirectorStagePreLateUpdatePostAnimation);
        }
        EXPECT_EQ(c.layers, IKReceiver::s_Layers) << c.what;
        DestroyObjects();
    }
}

// A match asked for at state time 2.7 towards normalized time 0.5 runs in the next loop, from
// 3 + start to 3.5; a one-shot state has no next loop and does not match.
TEST_F(AnimatorOperationsTest, MatchTargetPicksTheWindowOfTheNextLoopAndSkipsAOneShotState)
{
    struct Case
    {
        const char* what;
        bool loops;
        int index;
        bool matches;
    };
    const Case cases[] = {
        {"looping", true, 1, true},
        {"one-shot", false, 1, false},
        {"target index 6", true, 6, false},
    };
    for (const Case& c : cases)
    {
        Animator& animator = BoundAnimator(false, {c.loops, true});
        trelim::statemachine::StateMachineMemory& layer0 = *animator.GetControllerPlayable()->GetStateMachineMemory(0);
        trelim::animation::AvatarInput& input = *animator.GetAvatarDataSet().m_AvatarInput;
        layer0.m_CurrentStatePreviousTime = 2.7f;
        animator.MatchTarget(Vector3f(4, 0, 0), Quaternionf::identity(), c.index, MatchTargetWeightMask(), 0.1f, 0.5f);
        ASSERT_EQ(c.matches, animator.IsMatchingTarget()) << c.what;
        if (!c.matches)
        {
            EXPECT_EQ(-1, input.m_TargetIndex) << c.what;
            continue;
        }
        EXPECT_EQ(1, input.m_TargetIndex);
        EXPECT_FLOAT_EQ(3.5f, input.m_TargetTime);
        EXPECT_TRUE(animator.IsInMatchTargetState());
        // A second target while matching changes nothing.
        animator.SetTarget(3, 0.9f);
        EXPECT_EQ(1, input.m_TargetIndex);
        EXPECT_FLOAT_EQ(3.5f, input.m_TargetTime);

        // The root motion is bent only once the state reaches the window's start.
        trelim::animation::MotionOutput& motion = *animator.GetAvatarDataSet().m_AvatarOutput->m_MotionOutput;
        motion.m_DeltaTime = input.m_DeltaTime = 0.1f;
        for (float time : {3.05f, 3.2f})
        {
            layer0.m_CurrentStatePreviousTime = time;
            trelim::animation::MotionOutputSetDeltaPosition(&motion, Vector3f(0, 0, 0));
            animator.TargetMatch();
            const float moved = trelim::animation::MotionOutputGetDeltaPosition(&motion).x;
            if (time < 3.1f)
                EXPECT_EQ(0.0f, moved) << time;
            else
                EXPECT_GT(moved, 0.0f) << time;
        }
        EXPECT_TRUE(animator.IsMatchingTarget());
        animator.InterruptMatchTarget(false);
        EXPECT_FALSE(animator.IsMatchingTarget());
    }
}

// Ten frames kept of twelve recorded; a playback time past the end plays the last frame, one before
// the first plays the first, and one between picks the frame recorded at or before it.
TEST_F(AnimatorOperationsTest, TheRecorderKeepsItsFramesAndPlaysTheLastOnePastTheEnd)
{
    Animator& animator = BoundAnimator(false);
    EXPECT_EQ(-1.0f, animator.GetPlaybackTime());
    animator.StartRecording(10);
    ASSERT_EQ(kRecorderRecord, animator.GetRecorderMode());
    // Recording makes the avatar memory one flat block that frames can be copied over.
    EXPECT_NE(0u, animator.GetAvatarDataSet().m_AvatarMemorySize);
    for (int frame = 0; frame < 12; ++frame)
    {
        animator.GetAvatarDataSet().m_AvatarMemory->m_AvatarX.t.x = (float)frame;
        animator.Record(0.1f);
    }
    animator.StopRecording();
    animator.StartPlayback();
    ASSERT_EQ(kRecorderPlayback, animator.GetRecorderMode());
    EXPECT_NEAR(0.2f, animator.GetRecorderStartTime(), 1e-5f);
    EXPECT_NEAR(1.1f, animator.GetRecorderStopTime(), 1e-5f);
    struct Case
    {
        float time;
        float frame;
    };
    const Case cases[] = {{100.0f, 11.0f}, {0.45f, 4.0f}, {0.0f, 2.0f}, {1.15f, 11.0f}};
    for (const Case& c : cases)
    {
        animator.SetPlaybackTime(c.time);
        EXPECT_EQ(c.frame, animator.GetAvatarDataSet().m_AvatarMemory->m_AvatarX.t.x) << c.time;
        EXPECT_EQ(c.time, animator.GetPlaybackTime());
    }
    // Recording cannot start while playing back.
    animator.StartRecording(5);
    EXPECT_EQ(kRecorderPlayback, animator.GetRecorderMode());
    animator.StopPlayback();
    EXPECT_EQ(kRecorderOffline, animator.GetRecorderMode());

    // An animator on an inactive object has nothing to record.
    Transform& inactive = Node("Inactive", nullptr);
    inactive.GetGameObject()->Deactivate();
    Animator& unbound = NewAnimator(inactive);
    unbound.StartRecording(10);
    EXPECT_EQ(kRecorderOffline, unbound.GetRecorderMode());
}

// Recorded frames copy the memory records of the binding they were made in: once the Animator is
// bound anew (another controller with more layers, a rebind) it has nothing to play back, and its
// records keep the new layout.
TEST_F(AnimatorOperationsTest, ARecordingEndsWithTheBindingItWasRecordedIn)
{
    for (const bool layered : {true, false})
    {
        const char* what = layered ? "a controller of three layers" : "a rebind";
        Animator& animator = BoundAnimator(false);
        animator.StartRecording(10);
        for (int frame = 0; frame < 3; ++frame)
            animator.Record(0.1f);
        animator.StopRecording();
        ASSERT_GT(animator.GetRecorderStopTime(), 0.0f) << what;
        if (layered)
        {
            AnimatorController* controller = NewController("Layered", {}, {"Speed"});
            TestSupport::FillStateController(*controller, {"Idle", "Jump", "Fall"}, {}, {}, {"Speed", "Height"}, {}, {}, {}, 3);
            animator.SetRuntimeAnimatorController(controller);
        }
        else
            animator.Rebind();
        ASSERT_TRUE(animator.Prepare()) << what;
        animator.StartPlayback();
        animator.SetPlaybackTime(0.2f);
        EXPECT_LT(animator.GetRecorderStopTime(), 0.0f) << what << ": no frame left";
        EXPECT_EQ(0.0f, animator.GetPlaybackTime()) << what << ": nothing recorded to play";
        ASSERT_NE(nullptr, animator.GetControllerMemory()) << what;
        EXPECT_EQ(layered ? 3u : 1u, animator.GetControllerMemory()->m_LayerCount) << what;
        animator.StopPlayback();
    }
}

// Names hash as the CRC-32 of their UTF-8 bytes whether a script string is ASCII (hashed unit by
// unit, in runs) or not (converted first); a null string is 0.
TEST(AnimatorNameHash, IsTheCRC32OfTheUTF8BytesOfTheName)
{
    struct Case
    {
        std::u16string name;
        uint32_t expected;
    };
    const Case cases[] = {
        {u"Raised", 0x161a0281u},
        {u"Speed", 0xcee7d1f2u},
        {u"Gr\u00fc\u00dfe", 0xfbd37071u},
        {u"", 0u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CRC32OfUTF16Name((const uint16_t*)c.name.data(), c.name.size())) << c.expected;
    // Past one run of ASCII units, and a non-ASCII unit after a long ASCII start.
    const std::string ascii(150, 'k');
    const std::u16string units(ascii.begin(), ascii.end());
    EXPECT_EQ(ControllerNameHash(ascii), CRC32OfUTF16Name((const uint16_t*)units.data(), units.size()));
    const std::u16string mixed = units + u"\u00e9";
    EXPECT_EQ(ControllerNameHash(ascii + "\xc3\xa9"), CRC32OfUTF16Name((const uint16_t*)mixed.data(), mixed.size()));
    EXPECT_EQ(0u, Animator::ScriptingStringToCRC32(nullptr));
}

// Without bone transforms, skinning reads the pose the write step made, or, before one is made,
// the default pose placed where the avatar stands, which the caller frees.
TEST_F(AnimatorOperationsTest, TheGlobalPoseIsTheWrittenOneOrTheDefaultPoseAtTheAvatarRoot)
{
    Transform& root = Node("Root", nullptr);
    Node("Hips", &root, Vector3f(0, 1, 0));
    root.SetPosition(Vector3f(5, 0, 0));
    Avatar* avatar = NewAvatar();
    ASSERT_EQ(std::string(), AvatarBuilder::BuildAvatar(*avatar, *root.GetGameObject(), HumanDescription(), AvatarBuilder::Options()));
    Animator& animator = NewAnimator(root);
    animator.SetHasTransformHierarchy(false);
    animator.SetAvatar(avatar);
    animator.SetRuntimeAnimatorController(NewController("Walker", {}, {}));
    ASSERT_TRUE(animator.Prepare());

    AnimatorSkeleton::GlobalPose* toFree = nullptr;
    math::_float4 rotation;
    const AnimatorSkeleton::GlobalPose* pose = animator.GetGlobalSpaceSkeletonPose(&toFree, 1, rotation);
    ASSERT_NE(nullptr, pose);
    EXPECT_EQ(pose, toFree);
    ExpectVectorNear(Vector3f(5, 1, 0), pose->m_X[1].t, "the default pose at the root");
    EXPECT_EQ(1.0f, rotation.w);
    animator.FreeGlobalSpaceSkeletonPose(toFree);

    animator.GetAvatarDataSet().m_AvatarMemory->m_SkeletonPoseOutputReady = 1;
    pose = animator.GetGlobalSpaceSkeletonPose(&toFree, 1, rotation);
    EXPECT_EQ(animator.GetAvatarDataSet().m_AvatarOutput->m_GlobalSkeletonPose, pose);
    EXPECT_EQ(nullptr, toFree);

    // Skinning's world poses come from the Animator: the written pose once ready, the default pose
    // at the root (built and freed for the task) before.
    animator.GetAvatarDataSet().m_AvatarOutput->m_GlobalSkeletonPose->m_X[1].t = math::_float3(7, 8, 9);
    for (bool ready : {true, false})
    {
        animator.GetAvatarDataSet().m_AvatarMemory->m_SkeletonPoseOutputReady = ready ? 1 : 0;
        const uint16_t bones[2] = {1, 65535};
        Matrix4x4f out[2];
        CalculateSkinMatricesTask* task = OSTRA_NEW(CalculateSkinMatricesTask, kMemTempJobAlloc)();
        task->animator = &animator;
        task->skeletonIndices = bones;
        task->rootIndex = 0;
        task->count = 2;
        task->sharedMeshData = nullptr;
        task->posesOnly = true;
        task->outMatrices = out;
        DoCalculateAnimatorSkinMatrices(task);
        ExpectVectorNear(ready ? Vector3f(7, 8, 9) : Vector3f(5, 1, 0), out[0].GetPosition(), ready ? "written" : "default");
        EXPECT_TRUE(out[1].IsIdentity()) << ready;
    }
}

TEST_F(AnimatorOperationsTest, BonesAreFoundByHumanBoneOnlyWhereTheAvatarMapsThem)
{
    Animator& animator = BoundAnimator(true);
    Transform* hips = animator.GetBoneTransform(0);
    ASSERT_NE(nullptr, hips);
    EXPECT_STREQ("Hips", hips->GetName());
    EXPECT_TRUE(animator.IsBoneTransform(hips));
    EXPECT_FALSE(animator.IsBoneTransform(&Node("Elsewhere", nullptr)));
    for (int bone : {9 /* the neck: not mapped */, -1, 500})
        EXPECT_EQ(nullptr, animator.GetBoneTransform(bone)) << bone;
    Animator& generic = BoundAnimator(false);
    EXPECT_EQ(nullptr, generic.GetBoneTransform(0));
    float value = 3.0f;
    EXPECT_FALSE(generic.GetMuscleValue(0, value));
    EXPECT_EQ(0.0f, value);
}

TEST_F(AnimatorOperationsTest, StatisticsCountTheClipsAndShareNothingOfNoCurves)
{
    Animator& animator = BoundAnimator(false);
    EXPECT_EQ("Clip Count: 2\n"
              "Curves Pos: 0 Quat: 0 Euler: 0 Scale: 0 Muscles: 0 Generic: 0 PPtr: 0\n"
              "Curves Count: 0 Constant: 0 (0.0%) Dense: 0 (0.0%) Stream: 0 (0.0%)\n",
              animator.GetStats());
    EXPECT_EQ(0, animator.GetPerformanceHints().find("Instance memory: "));
    Transform& inactive = Node("Inactive", nullptr);
    inactive.GetGameObject()->Deactivate();
    Animator& unbound = NewAnimator(inactive);
    EXPECT_EQ("Not initialized", unbound.GetStats());
    EXPECT_EQ("Not initialized", unbound.GetPerformanceHints());
}

// A clip sampled outside play poses the hierarchy at the time asked, through bindings of its own:
// the animator's bound records are not touched. A legacy clip, or no controller, samples nothing.
TEST_F(AnimatorOperationsTest, SampleWritesTheClipAtTheTimeIntoTheHierarchy)
{
    Animator& animator = BoundAnimator(false);
    Transform& root = *animator.GetAvatarRoot();
    Transform& child = Node("Child", &root);
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(clip->GetInstanceID());
    clip->Reset();
    clip->SetName("Rise");
    Vector3Curve curve;
    curve.path = "Child";
    KeyframeTpl<Vector3f> start;
    start.time = 0.0f;
    start.value = Vector3f(0, 0, 0);
    start.inSlope = start.outSlope = Vector3f(2, 4, 0);
    KeyframeTpl<Vector3f> end = start;
    end.time = 0.5f;
    end.value = Vector3f(1, 2, 0);
    curve.curve.AddKey(start);
    curve.curve.AddKey(end);
    clip->GetPositionCurves().push_back(curve);
    StoredMuscleClip::Bake(*clip, 0.5f, false);
    const OstraEngine::Animation::AnimatorGenericBindingConstant* bound = animator.GetBindingsDataSet().m_GenericBindingConstant;

    EXPECT_TRUE(animator.Sample(*clip, 0.25f));
    ExpectVectorNear(Vector3f(0.5f, 1, 0), child.GetLocalPosition(), "half way");
    EXPECT_EQ(bound, animator.GetBindingsDataSet().m_GenericBindingConstant);
    EXPECT_TRUE(animator.Sample(*clip, 0.5f));
    ExpectVectorNear(Vector3f(1, 2, 0), child.GetLocalPosition(), "at the end");

    clip->SetLegacy(true);
    EXPECT_FALSE(animator.Sample(*clip, 0.0f));
    ExpectVectorNear(Vector3f(1, 2, 0), child.GetLocalPosition(), "a legacy clip");
    clip->SetLegacy(false);
    Animator& bare = NewAnimator(Node("Bare", nullptr));
    EXPECT_FALSE(bare.Sample(*clip, 0.0f));
}
} // namespace
