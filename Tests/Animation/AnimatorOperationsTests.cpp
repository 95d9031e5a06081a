// What scripts do to a running animator: parameters written to every controller node it plays and
// read from the first, layers and states, speed, the humanoid IK inputs, target matching and the
// recorder. The animator plays built controllers on a small hierarchy.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Animation/AvatarFixture.h"
#include "Animation/ControllerWriter.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/Controller.h"
#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Animation/Core/HumanBody.h"
#include "Runtime/Animation/Core/HumanPose.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"

using TestSupport::ControllerNameHash;

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

class AnimatorOperationsTest : public AvatarFixture
{
protected:
    void SetUp() override
    {
        Object::StaticInitialize();
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        RegisterClass_NamedObject();
        RegisterClass_Renderer();
        RegisterClass_Mesh();
        RegisterClass_SkinnedMeshRenderer();
        RegisterClass_Behaviour();
        InitializeAnimationCore();
        RegisterClass_Avatar();
        RegisterClass_RuntimeAnimatorController();
        RegisterClass_AnimatorController();
        RegisterClass_AnimatorOverrideController();
        RegisterClass_Motion();
        RegisterClass_AnimationClip();
        RegisterClass_Animator();
        Object::InitializeAllClasses();
        if (MessageIdentifier::GetRegisteredMessages().empty())
            MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        CreateDirectorManager();
    }
    void TearDown() override
    {
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                DestroySingleObject(object);
        m_Objects.clear();
        GetDirectorManager().DestroyAll();
        DestroyDirectorManager();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }

    AnimatorController* NewController(const char* name, const std::vector<std::string>& bools, const std::vector<std::string>& floats,
                                      const std::vector<bool>& loops = std::vector<bool>())
    {
        AnimatorController* controller = static_cast<AnimatorController*>(
            Object::Produce(AnimatorController::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(controller->GetInstanceID());
        controller->SetName(name);
        TestSupport::FillStateController(*controller, {"Idle", "Jump"}, bools, {}, floats, loops);
        return controller;
    }

    Animator& NewAnimator(Transform& root)
    {
        Animator* animator = static_cast<Animator*>(Object::Produce(Animator::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(animator->GetInstanceID());
        GameObject::AddComponentInternal(*root.GetGameObject(), *animator);
        animator->AwakeFromLoad(kDefaultAwakeFromLoad);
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
    Transform& root = Node("Root", nullptr);
    Animator& animator = NewAnimator(root);
    animator.SetRuntimeAnimatorController(NewController("Walker", {}, {"Speed"}));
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
} // namespace
