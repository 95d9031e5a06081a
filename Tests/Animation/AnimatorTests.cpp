#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Animation/ControllerWriter.h"
#include "Animation/LegacyAnimationWorld.h"
#include "Animation/StoredMuscleClip.h"
#include "Animation/WalkClip.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/HumanDescription.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/MuscleTable.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Support/LogCapture.h"
#include "Support/ObjectStreams.h"
#include "Support/TestObjectClass.h"

namespace AnimatorTestsSupport
{
float gDelta = 0.1f;

void FrameTimes(DirectorFrameTimes& times)
{
    times.deltaTime = gDelta;
    times.unscaledDeltaTime = gDelta;
    times.fixedDeltaTime = 0.02f;
    times.timeScale = 1.0f;
}

// A native stand-in for a script that implements OnAnimatorMove: it counts the calls and, like a
// script moving the character itself, may leave the Transform alone.
class MoveReceiver : public Ostra::Component
{
public:
    OSTRA_TEST_OBJECT_CLASS(MoveReceiver, Ostra::Component, 66, "MoveReceiver")
    MoveReceiver(MemLabelIdentifier label, ObjectCreationMode mode) : Ostra::Component(label, mode) {}
    static int s_Calls;
    static void OnMove(Object*, int, MessageData&) { ++s_Calls; }
};
int MoveReceiver::s_Calls = 0;

// A listener for its transform's change notices (as a renderer listens), counting them.
class ChangeReceiver : public Ostra::Component
{
public:
    OSTRA_TEST_OBJECT_CLASS(ChangeReceiver, Ostra::Component, 68, "ChangeReceiver")
    ChangeReceiver(MemLabelIdentifier label, ObjectCreationMode mode) : Ostra::Component(label, mode) {}
    int32_t CalculateSupportedMessages() override { return kTransformChangedSupported; }
    static int s_Notices;
    static void OnChanged(Object*, int, MessageData&) { ++s_Notices; }
};
int ChangeReceiver::s_Notices = 0;

void RegisterReceivers()
{
    MoveReceiver::RegisterClass();
    ChangeReceiver::RegisterClass();
}

class AnimatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LegacyAnimationWorld::Start(nullptr, true, true, &RegisterReceivers);
        GameObject::RegisterMessageHandler(MoveReceiver::GetClassIDStatic(), kAnimatorMove, &MoveReceiver::OnMove, 0);
        GameObject::RegisterMessageHandler(ChangeReceiver::GetClassIDStatic(), kTransformChanged, &ChangeReceiver::OnChanged, 0);
        GameObject::InitializeMessageHandlers();
        SetDirectorTimeSource(&FrameTimes);
        SetIsWorldPlaying(true);
        gDelta = 0.1f;
        MoveReceiver::s_Calls = 0;
    }
    void TearDown() override
    {
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                DestroySingleObject(object);
        m_Objects.clear();
        if (DirectorManager* manager = GetDirectorManagerPtr())
            manager->DestroyAll();
        // A case that destroyed through batches leaves none running: later suites destroy at once.
        CleanupBatchDelete();
        SetDirectorTimeSource(nullptr);
        LegacyAnimationWorld::Stop();
    }

    // An empty clip of that name, destroyed with the case.
    AnimationClip* NewClip(const char* name)
    {
        AnimationClip* clip = Keep(static_cast<AnimationClip*>(
            Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault)));
        clip->Reset();
        clip->SetName(name);
        return clip;
    }

    template<class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }

    GameObject& NewObject(const char* name, GameObject* parent)
    {
        GameObject& go = *Keep(&CreateGameObject(name, "Transform", nullptr));
        if (parent != nullptr)
            go.QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
        return go;
    }

    template<class T>
    T& Add(GameObject& go)
    {
        std::string error;
        T* component = static_cast<T*>(AddComponent(go, T::GetClassIDStatic(), nullptr, &error));
        EXPECT_NE(nullptr, component) << error;
        return *component;
    }

    // An override of the controller, nothing overridden yet, kept for the tear-down.
    AnimatorOverrideController* NewOverride(RuntimeAnimatorController* controller)
    {
        AnimatorOverrideController* over = Keep(static_cast<AnimatorOverrideController*>(
            Object::Produce(AnimatorOverrideController::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault)));
        if (controller != nullptr)
            over->SetAnimatorController(PPtr<RuntimeAnimatorController>(controller));
        return over;
    }

    // A clip moving each bone it names ("Bone<i>") from (i, 0, 0) by `reach` on every axis over a second.
    PPtr<AnimationClip> BoneLineClip(const char* name, const std::vector<int>& bones, float reach);
    // "All" moves bones 0-2, "First" bone 0 and "Second" bone 1, so states of the last two leave bones
    // unmarked.
    std::vector<PPtr<AnimationClip> > ThreeBoneClips()
    {
        return {BoneLineClip("All", {0, 1, 2}, 1.0f), BoneLineClip("First", {0}, -2.0f), BoneLineClip("Second", {1}, 3.0f)};
    }
    // "Root" with "Bone0".."Bone2" below it (the root first in `transforms`) and its Animator.
    Animator& ThreeBoneRig(std::vector<GameObject*>& transforms)
    {
        GameObject& root = NewObject("Root", nullptr);
        transforms = {&root};
        for (int b = 0; b < 3; ++b)
            transforms.push_back(&NewObject(("Bone" + std::to_string(b)).c_str(), &root));
        return Add<Animator>(root);
    }

    // The shared walk, kept for the tear-down.
    AnimationClip* WalkClip(bool motion)
    {
        AnimationClip* clip = Keep(TestWalk::MakeClip(motion));
        EXPECT_NE(nullptr, clip->GetRuntimeAsset());
        return clip;
    }

    // An empty stored controller of that name, kept for the tear-down.
    AnimatorController* NewController(const char* name)
    {
        AnimatorController* controller = Keep(static_cast<AnimatorController*>(
            Object::Produce(AnimatorController::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault)));
        controller->SetName(name);
        return controller;
    }
    // The state machine tests' four line clips (FillMachine's), kept for the tear-down.
    std::vector<PPtr<AnimationClip> > MachineClips();

    AnimatorController* Controller(AnimationClip* clip)
    {
        AnimatorController* controller = NewController("Walker");
        TestSupport::FillStateController(*controller, {"Walk"}, {}, {PPtr<AnimationClip>(clip)});
        return controller;
    }

    struct Character
    {
        GameObject* root;
        GameObject* child;
        Animator* animator;
        Transform& Root() const { return *root->QueryComponent<Transform>(); }
        Vector3f ChildPosition() const { return child->QueryComponent<Transform>()->GetLocalPosition(); }
    };

    // "Root" with its Animator, no controller yet, and "Child" below it.
    Character NewCharacter()
    {
        Character c;
        c.root = &NewObject("Root", nullptr);
        c.child = &NewObject("Child", c.root);
        c.animator = &Add<Animator>(*c.root);
        return c;
    }

    Character MakeCharacter(bool motion = false)
    {
        Character c = NewCharacter();
        c.animator->SetRuntimeAnimatorController(Controller(WalkClip(motion)));
        return c;
    }

    // One frame as the player loop runs the director: the clocks, then the forward and the IK and
    // write stages.
    static void Frame()
    {
        DirectorManager& director = GetDirectorManager();
        director.OnAdvanceTime();
        director.ExecuteStage(kDirectorStagePreLateUpdate);
        director.ExecuteStage(kDirectorStagePreLateUpdatePostAnimation);
    }

    std::vector<int> m_Objects;
};

void ExpectNear(const Vector3f& expected, const Vector3f& actual, const char* what, int frame)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4f) << what << " frame " << frame;
    EXPECT_NEAR(expected.y, actual.y, 1e-4f) << what << " frame " << frame;
    EXPECT_NEAR(expected.z, actual.z, 1e-4f) << what << " frame " << frame;
}
} // namespace AnimatorTestsSupport

using namespace AnimatorTestsSupport;

// The controller's one state plays the clip: after frame k the child stands where the clip has it at
// k steps (the stages a normal update mode uses), and the root stays put without root motion.
TEST_F(AnimatorTest, AGenericClipPosesTheChildFrameByFrame)
{
    Character c = MakeCharacter();
    ASSERT_TRUE(c.animator->IsInitialized());
    dynamic_array<StageDesc> stages(kMemTempAlloc);
    c.animator->GetStages(stages);
    ASSERT_EQ(2u, stages.size());
    EXPECT_EQ(kDirectorStagePreLateUpdate, stages[0].stage);
    EXPECT_EQ(kDirectorStagePreLateUpdatePostAnimation, stages[1].stage);
    for (int k = 1; k <= 5; ++k)
    {
        Frame();
        const float t = 0.1f * k;
        ExpectNear(Vector3f(t, 2 * t, 0), c.ChildPosition(), "child", k);
        ExpectNear(Vector3f(0, 0, 0), c.Root().GetPosition(), "root", k);
    }
}

// With root motion applied the root moves by the clip's motion delta each frame (3 along x a
// second) while the child keeps its pose; a component that takes OnAnimatorMove (as a script does)
// suppresses the built-in motion and is called once a frame; without either the root stays.
TEST_F(AnimatorTest, RootMotionMovesTheRootUnlessOnAnimatorMoveTakesIt)
{
    struct Case
    {
        const char* what;
        bool apply;
        bool receiver;
        float xPerFrame;
        int calls;
    };
    const Case cases[] = {
        {"applied", true, false, 0.3f, 0},
        {"taken by OnAnimatorMove", true, true, 0.0f, 3},
        {"not applied", false, false, 0.0f, 0},
    };
    for (const Case& test : cases)
    {
        MoveReceiver::s_Calls = 0;
        Character c = MakeCharacter(true);
        c.Root().SetPosition(Vector3f(5, 0, 0));
        if (test.receiver)
            Add<MoveReceiver>(*c.root);
        c.animator->SetApplyRootMotion(test.apply);
        c.animator->Rebind();
        for (int k = 1; k <= 3; ++k)
        {
            Frame();
            ExpectNear(Vector3f(5 + test.xPerFrame * k, 0, 0), c.Root().GetPosition(), test.what, k);
            ExpectNear(Vector3f(0.1f * k, 0.2f * k, 0), c.ChildPosition(), test.what, k);
        }
        EXPECT_EQ(test.calls, MoveReceiver::s_Calls) << test.what;
        if (test.apply && !test.receiver)
            ExpectNear(Vector3f(0.3f, 0, 0), c.animator->GetDeltaPosition(), "delta", 3);
        DestroyObjectHighLevel(c.root);
    }
}

// A generic avatar with a root-motion bone: the clip's motion (3 along x a second) moves the root
// while the bone, whose curve carries that same motion, stays where the motion leaves it; the other
// child plays as it is. Without the avatar's bone the same clip moves the bone too.
TEST_F(AnimatorTest, AGenericAvatarsRootMotionBoneStaysStillWhileTheRootMoves)
{
    const struct Case
    {
        const char* what;
        const char* rootMotionBone;
        bool loopPose; // the clip blends its loop: its start and stop poses lose the motion too
        float bonePerFrame; // the bone's x after k frames is this times k
    } cases[] = {
        {"root-motion bone", "Hips", false, 0.0f},
        {"root-motion bone, loop pose", "Hips", true, 0.0f}, // its start and stop poses still too
        {"no root-motion bone", "", false, 0.3f},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        AnimationClip* clip = NewClip("Stride");
        Vector3Curve hips;
        hips.path = "Hips";
        hips.curve = StoredMuscleClip::LineCurve(Vector3f(0, 1, 0), Vector3f(3, 1, 0), 1.0f);
        Vector3Curve child;
        child.path = "Child";
        child.curve = StoredMuscleClip::LineCurve(Vector3f(0, 0, 0), Vector3f(1, 2, 0), 1.0f);
        clip->GetPositionCurves() = {hips, child};
        std::vector<StoredMuscleClip::BoundFloatCurve> motion;
        const float ends[3] = {3.0f, 0.0f, 0.0f};
        for (int axis = 0; axis < 3; ++axis)
        {
            StoredMuscleClip::BoundFloatCurve c;
            c.binding.attribute = (uint32_t)(trelim::animation::kMotionCurveStart + axis);
            c.binding.classID = Animator::GetClassIDStatic();
            c.binding.customType = kMuscleBindingCustomType;
            c.curve = StoredMuscleClip::LineCurve(0.0f, ends[axis], 1.0f);
            motion.push_back(c);
        }
        ASSERT_TRUE(StoredMuscleClip::Bake(*clip, 1.0f, test.loopPose, motion));
        clip->GetRuntimeAsset()->m_LoopBlend = test.loopPose;
        // The start and stop values a stored clip carries.
        trelim::animation::InitClipMuscleDeltaValues(*clip->GetRuntimeAsset());
        Character c;
        c.root = &NewObject("Root", nullptr);
        GameObject& bone = NewObject("Hips", c.root);
        bone.QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 1, 0));
        c.child = &NewObject("Child", c.root);
        Avatar* avatar = Keep(static_cast<Avatar*>(Object::Produce(Avatar::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault)));
        HumanDescription description;
        description.m_RootMotionBoneName = test.rootMotionBone;
        ASSERT_EQ(std::string(), AvatarBuilder::BuildAvatar(*avatar, *c.root, description, AvatarBuilder::Options()));
        ASSERT_EQ(*test.rootMotionBone != 0, avatar->HasRootMotion());
        c.Root().SetPosition(Vector3f(5, 0, 0));
        c.animator = &Add<Animator>(*c.root);
        c.animator->SetAvatar(avatar);
        c.animator->SetApplyRootMotion(true);
        c.animator->SetRuntimeAnimatorController(Controller(clip));
        ASSERT_TRUE(c.animator->IsInitialized());
        for (int k = 1; k <= 3; ++k)
        {
            Frame();
            ExpectNear(Vector3f(5 + 0.3f * k, 0, 0), c.Root().GetPosition(), "root", k);
            ExpectNear(Vector3f(test.bonePerFrame * k, 1, 0), bone.QueryComponent<Transform>()->GetLocalPosition(), "bone", k);
            // The loop pose bends the child's line so that its end meets its start.
            const float child = test.loopPose ? 0.0f : 1.0f;
            ExpectNear(Vector3f(0.1f * k, 0.2f * k, 0) * child, c.ChildPosition(), "child", k);
        }
        DestroyObjectHighLevel(c.root);
    }
}

// A clip that animates the Animator's own transform (the empty path) beside a child: the frame's
// write leaves the root to the root-motion step, which writes its curve only when root motion is
// not applied; the child takes its curve either way. Each case records the root and child after
// three frames of 0.1 s, the root's curve running (4, 0, 0) -> (4, 3, 0) over a second.
TEST_F(AnimatorTest, TheWriteLeavesTheAnimatorsOwnTransformToTheRootMotionStep)
{
    struct Case
    {
        const char* what;
        bool apply;
        bool rebindAfterAFrame; // which starts the state again
        Vector3f root, child;
    };
    const Case cases[] = {
        {"root motion off: the root takes its curve", false, false, Vector3f(4, 0.9f, 0), Vector3f(0.3f, 0.6f, 0)},
        {"root motion on: the root keeps its place", true, false, Vector3f(5, 0, 0), Vector3f(0.3f, 0.6f, 0)},
        {"root motion on, bindings made again", true, true, Vector3f(5, 0, 0), Vector3f(0.2f, 0.4f, 0)},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        AnimationClip* clip = NewClip("Rise");
        Vector3Curve root;
        root.path = "";
        root.curve = StoredMuscleClip::LineCurve(Vector3f(4, 0, 0), Vector3f(4, 3, 0), 1.0f);
        Vector3Curve child;
        child.path = "Child";
        child.curve = StoredMuscleClip::LineCurve(Vector3f(0, 0, 0), Vector3f(1, 2, 0), 1.0f);
        clip->GetPositionCurves() = {root, child};
        ASSERT_TRUE(StoredMuscleClip::Bake(*clip, 1.0f, true));
        Character c;
        c.root = &NewObject("Root", nullptr);
        c.child = &NewObject("Child", c.root);
        c.Root().SetPosition(Vector3f(5, 0, 0));
        c.animator = &Add<Animator>(*c.root);
        c.animator->SetApplyRootMotion(test.apply);
        c.animator->SetRuntimeAnimatorController(Controller(clip));
        ASSERT_TRUE(c.animator->IsInitialized());
        for (int k = 1; k <= 3; ++k)
        {
            Frame();
            if (k == 1 && test.rebindAfterAFrame)
                c.animator->Rebind();
        }
        ExpectNear(test.root, c.Root().GetLocalPosition(), "root", 3);
        ExpectNear(test.child, c.ChildPosition(), "child", 3);
        DestroyObjectHighLevel(c.root);
    }
}

// The root's own curves are written by the OnAnimatorMove pass when nothing takes it: position and
// rotation only without root motion (switched between frames too), scale either way; a component
// that takes OnAnimatorMove (called once a frame) leaves them all. A script moving the root between
// frames is overridden only where a curve is written, and after each frame the Animator's root
// position is where the root stands. Over a second the curves run: position (4, 0, 0) -> (4, 3, 0),
// Euler angles (0, 0, 0) -> (0, 0, 90), scale (1, 1, 1) -> (2, 1, 1); the root starts at (5, 0, 0).
TEST_F(AnimatorTest, TheRootsOwnCurvesAreWrittenWhereNothingTakesTheRootMotion)
{
    struct Case
    {
        const char* what;
        bool position, rotation, scale; // the clip's curves on the root
        bool apply;                     // root motion, from the start
        bool switchAfterFrame1;         // root motion flipped after the first frame
        bool receiver;                  // a component taking OnAnimatorMove
        bool moved;                     // the root set to (7, 0, 0) before frames 2 and 3
        int notices;                    // to a listener on the child, moved unnoticed before frames
                                        // 2 and 3 (-1: no listener)
    };
    const Case cases[] = {
        {"no root curves", false, false, false, false, false, false, false, -1},
        {"no root curves, root moved between frames", false, false, false, false, false, false, true, -1},
        {"no root curves, root motion on, moved", false, false, false, true, false, false, true, -1},
        {"position", true, false, false, false, false, false, false, -1},
        {"position, moved between frames", true, false, false, false, false, false, true, -1},
        {"position, root motion on", true, false, false, true, false, false, false, -1},
        {"position, root motion switched on", true, false, false, false, true, false, false, -1},
        {"position, root motion switched off", true, false, false, true, true, false, false, -1},
        {"position, OnAnimatorMove", true, false, false, false, false, true, false, -1},
        {"rotation", false, true, false, false, false, false, false, -1},
        {"rotation, root motion on", false, true, false, true, false, false, false, -1},
        {"scale", false, false, true, false, false, false, false, -1},
        {"scale, root motion on, moved", false, false, true, true, false, false, true, -1},
        {"scale, OnAnimatorMove", false, false, true, false, false, true, false, -1},
        {"all three, root motion on", true, true, true, true, false, false, false, -1},
        // The notice the root's curves send reaches the child's change at once, the write's later.
        {"no root curves, a listener below", false, false, false, false, false, false, false, 3},
        {"position, a listener below", true, false, false, false, false, false, false, 6},
        {"position, root motion on, a listener below", true, false, false, true, false, false, false, 3},
        {"scale, root motion on, a listener below", false, false, true, true, false, false, false, 6},
        {"position, OnAnimatorMove, a listener below", true, false, false, false, false, true, false, 3},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        MoveReceiver::s_Calls = 0;
        AnimationClip* clip = NewClip("RootCurves");
        Vector3Curve child;
        child.path = "Child";
        child.curve = StoredMuscleClip::LineCurve(Vector3f(0, 0, 0), Vector3f(1, 2, 0), 1.0f);
        clip->GetPositionCurves() = {child};
        Vector3Curve root;
        root.path = "";
        if (test.position)
        {
            root.curve = StoredMuscleClip::LineCurve(Vector3f(4, 0, 0), Vector3f(4, 3, 0), 1.0f);
            clip->GetPositionCurves().push_back(root);
        }
        if (test.rotation)
        {
            root.curve = StoredMuscleClip::LineCurve(Vector3f(0, 0, 0), Vector3f(0, 0, 90), 1.0f);
            clip->GetEulerCurves().push_back(root);
        }
        if (test.scale)
        {
            root.curve = StoredMuscleClip::LineCurve(Vector3f(1, 1, 1), Vector3f(2, 1, 1), 1.0f);
            clip->GetScaleCurves().push_back(root);
        }
        ASSERT_TRUE(StoredMuscleClip::Bake(*clip, 1.0f, true));
        Character c;
        c.root = &NewObject("Root", nullptr);
        c.child = &NewObject("Child", c.root);
        c.Root().SetPosition(Vector3f(5, 0, 0));
        if (test.receiver)
            Add<MoveReceiver>(*c.root);
        if (test.notices >= 0)
            Add<ChangeReceiver>(*c.child);
        c.animator = &Add<Animator>(*c.root);
        c.animator->SetApplyRootMotion(test.apply);
        c.animator->SetRuntimeAnimatorController(Controller(clip));
        ASSERT_TRUE(c.animator->IsInitialized());
        ChangeReceiver::s_Notices = 0;
        bool apply = test.apply;
        Vector3f position(5, 0, 0), scale(1, 1, 1);
        float degrees = 0.0f;
        for (int k = 1; k <= 3; ++k)
        {
            if (k > 1 && test.switchAfterFrame1)
            {
                apply = !test.apply;
                c.animator->SetApplyRootMotion(apply);
            }
            if (k > 1 && test.moved)
            {
                position = Vector3f(7, 0, 0);
                c.Root().SetPosition(position);
            }
            if (k > 1 && test.notices >= 0)
                c.child->QueryComponent<Transform>()->SetLocalPositionWithoutNotification(Vector3f(9, 9, 9));
            Frame();
            const float t = 0.1f * k;
            if (test.position && !apply && !test.receiver)
                position = Vector3f(4, 3 * t, 0);
            if (test.rotation && !apply && !test.receiver)
                degrees = 90 * t;
            if (test.scale && !test.receiver)
                scale = Vector3f(1 + t, 1, 1);
            ExpectNear(position, c.Root().GetLocalPosition(), "root position", k);
            ExpectNear(scale, c.Root().GetLocalScale(), "root scale", k);
            const Quaternionf q = c.Root().GetLocalRotation();
            EXPECT_NEAR(std::sin(degrees * 0.5f * 3.14159265f / 180.0f), q.z, 1e-3f) << "root rotation frame " << k;
            ExpectNear(Vector3f(t, 2 * t, 0), c.ChildPosition(), "child", k);
            ExpectNear(c.Root().GetPosition(), c.animator->GetAvatarPosition(), "root position kept", k);
        }
        EXPECT_EQ(test.receiver ? 3 : 0, MoveReceiver::s_Calls);
        if (test.notices >= 0)
        {
            EXPECT_EQ(test.notices, ChangeReceiver::s_Notices);
        }
        DestroyObjectHighLevel(c.root);
    }
}

// The stored velocity-blending switch reaches the avatar input of each frame's evaluation, set or
// cleared between frames.
TEST_F(AnimatorTest, TheVelocityBlendingSwitchReachesTheAvatarInputEachFrame)
{
    Character c = MakeCharacter(true);
    for (bool on : {true, false, true})
    {
        c.animator->SetLinearVelocityBlending(on);
        Frame();
        ASSERT_NE(nullptr, c.animator->GetAvatarDataSet().m_AvatarInput);
        EXPECT_EQ(on, c.animator->GetAvatarDataSet().m_AvatarInput->m_LinearVelocityBlending) << on;
    }
}

// The entering frame's evaluation collects the clip's events over a span that starts before time 0,
// so an event at 0 fires then; the next frame's span leaves it out.
TEST_F(AnimatorTest, AnEventAtTimeZeroFiresOnTheEnteringFrame)
{
    Character c = MakeCharacter();
    DirectorManager& director = GetDirectorManager();
    std::vector<std::string> fired;
    for (int frame = 1; frame <= 2; ++frame)
    {
        director.OnAdvanceTime();
        // The stage's graph preparation, then the forward pass's evaluation of this Animator alone.
        PlayableController* controller = c.animator->GetController();
        ASSERT_NE(nullptr, controller);
        uint64_t hash = 0;
        controller->PrepareFrame(c.animator->GetControllerPlayable(), hash);
        c.animator->InitStep(0.1f);
        Animator::ProcessAnimationsJob(c.animator);
        fired.clear();
        for (const AnimationClipEventInfo& record : c.animator->GetPendingEvents())
            record.clip->VisitAnimationEvents(record.previousTime, record.time, record.effectiveSpeed < 0.0f,
                                              [&](AnimationEvent& event, double) { fired.push_back(event.functionName.c_str()); });
        EXPECT_EQ(frame == 1 ? std::vector<std::string>{"OnStep"} : std::vector<std::string>(), fired) << "frame " << frame;
        // The pass fires and frees them.
        c.animator->FireAnimationEvents();
        EXPECT_TRUE(c.animator->GetPendingEvents().empty());
    }
}

namespace AnimatorTestsSupport
{
// The clip nodes under `node` that play `clip`.
void ClipNodesOf(Playable* node, const AnimationClip* clip, std::vector<AnimationClipPlayable*>& found)
{
    if (node == nullptr)
        return;
    if (AnimationClipPlayable* leaf = dynamic_cast<AnimationClipPlayable*>(node))
        if (leaf->GetClip() == clip)
            found.push_back(leaf);
    for (int i = 0; i < node->GetInputCount(); ++i)
        ClipNodesOf(node->GetInput(i), clip, found);
}
} // namespace AnimatorTestsSupport

// A state entered by a transition taken on a parameter set between frames (with or without a
// blend, from another state or from itself) fires its clip's events once each: one at the clip's
// start on the frame the transition fires, one a little later on the frame that reaches it. Played
// in reverse, the entry is at the clip's end. The frame is the forward pass of this Animator alone,
// its controller's first-evaluation flag cleared after it as the pass does; the events are read
// before the pass fires and frees them.
TEST_F(AnimatorTest, ATransitionsDestinationFiresItsEventsOnceFromTheFrameItFires)
{
    struct Case
    {
        const char* what;
        float eventTime; // below 0: at the clip's end
        TestSupport::BoolTransition transition;
        float destinationDirection;
        std::vector<std::vector<std::string> > fired; // frames 1 to 5
    };
    typedef std::vector<std::string> Names;
    const Case cases[] = {
        {"no blend, event at 0", 0.0f, {0, 1, "Go"}, 1.0f, {{"from OnStep"}, {}, {"to OnStep"}, {}, {}}},
        {"no blend, event at 0.05", 0.05f, {0, 1, "Go"}, 1.0f, {{"from OnStep"}, {}, {}, {"to OnStep"}, {}}},
        {"blend of 0.25 s, event at 0", 0.0f, {0, 1, "Go", 0.25f}, 1.0f, {{"from OnStep"}, {}, {"to OnStep"}, {}, {}}},
        {"blend of 0.25 s, event at 0.05", 0.05f, {0, 1, "Go", 0.25f}, 1.0f, {{"from OnStep"}, {}, {}, {"to OnStep"}, {}}},
        {"self, event at 0", 0.0f, {0, 0, "Go"}, 1.0f, {{"from OnStep"}, {}, {"from OnStep"}, {}, {}}},
        {"self, event at 0.05", 0.05f, {0, 0, "Go"}, 1.0f, {{"from OnStep"}, {}, {}, {"from OnStep"}, {}}},
        {"reversed, event at the end", -1.0f, {0, 1, "Go"}, -1.0f, {{}, {}, {"to OnStep"}, {}, {}}},
        {"reversed, event at 0.95", 0.95f, {0, 1, "Go"}, -1.0f, {{}, {}, {}, {"to OnStep"}, {}}},
    };
    InitializeBatchDelete();
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        Character c = NewCharacter();
        AnimationClip* from = WalkClip(false);
        AnimationClip* to = WalkClip(false);
        for (AnimationClip* clip : {from, to})
        {
            AnimationEvent event = clip->GetEvents()[0];
            event.time = test.eventTime >= 0.0f ? test.eventTime : clip->GetAverageDuration();
            clip->SetRuntimeEvents({event});
        }
        AnimatorController* controller = NewController("Two");
        TestSupport::FillStateController(*controller, {"From", "To"}, {"Go"}, {PPtr<AnimationClip>(from), PPtr<AnimationClip>(to)}, {},
                                         {}, {test.transition});
        c.animator->SetRuntimeAnimatorController(controller);
        DirectorManager& director = GetDirectorManager();
        for (int frame = 1; frame <= 5; ++frame)
        {
            // Set for one frame only, so that a transition to the same state is taken once.
            ASSERT_EQ((int)kParameterMatchType, c.animator->SetBool(TestSupport::ControllerNameHash("Go"), frame == 3));
            director.OnAdvanceTime();
            PlayableController* playables = c.animator->GetController();
            ASSERT_NE(nullptr, playables);
            uint64_t hash = 0;
            playables->PrepareFrame(c.animator->GetControllerPlayable(), hash);
            // A leaf of negative speed: its direction, as the state machine leaves it, reversed.
            std::vector<AnimationClipPlayable*> destinations;
            ClipNodesOf(c.animator->GetControllerPlayable(), to, destinations);
            for (AnimationClipPlayable* node : destinations)
                node->m_DirectionSpeed *= test.destinationDirection;
            c.animator->InitStep(0.1f);
            Animator::ProcessAnimationsJob(c.animator);
            Names fired;
            for (const AnimationClipEventInfo& record : c.animator->GetPendingEvents())
            {
                const std::string state = record.clip == from ? "from " : record.clip == to ? "to " : "? ";
                record.clip->VisitAnimationEvents(record.previousTime, record.time, record.effectiveSpeed < 0.0f,
                                                  [&](AnimationEvent& event, double) { fired.push_back(state + event.functionName.c_str()); });
            }
            EXPECT_EQ(test.fired[frame - 1], fired) << "frame " << frame;
            c.animator->FireAnimationEvents();
            c.animator->GetControllerPlayable()->ClearFirstEvaluationFlag();
        }
        DestroyObjectHighLevel(c.root);
    }
}

// A clip node a script graph plays (no state machine) is entered by its own first advancing
// preparation: an event at the clip's start fires on that frame, one later on the frame that
// reaches it, each once.
TEST_F(AnimatorTest, AScriptGraphsClipNodeFiresItsEventsOnceFromItsFirstFrame)
{
    struct Case
    {
        float eventTime;
        int firingFrame;
    };
    const Case cases[] = {{0.0f, 1}, {0.05f, 1}, {0.15f, 2}};
    InitializeBatchDelete();
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.eventTime);
        Character c = MakeCharacter();
        AnimationClip* clip = c.animator->GetAnimationClips()[0];
        AnimationEvent event = clip->GetEvents()[0];
        event.time = test.eventTime;
        clip->SetRuntimeEvents({event});
        AnimationClipPlayable* node = OSTRA_NEW(AnimationClipPlayable, kMemDirector)();
        node->SetClip(clip);
        c.animator->Play(node, nullptr);
        DirectorManager& director = GetDirectorManager();
        for (int frame = 1; frame <= 4; ++frame)
        {
            director.OnAdvanceTime();
            PlayableController* playables = c.animator->GetController();
            ASSERT_NE(nullptr, playables);
            uint64_t hash = 0;
            playables->PrepareFrame(node, hash);
            ASSERT_TRUE(c.animator->Prepare());
            c.animator->InitStep(0.1f);
            Animator::ProcessAnimationsJob(c.animator);
            int fired = 0;
            for (const AnimationClipEventInfo& record : c.animator->GetPendingEvents())
                record.clip->VisitAnimationEvents(record.previousTime, record.time, record.effectiveSpeed < 0.0f,
                                                  [&](AnimationEvent&, double) { ++fired; });
            EXPECT_EQ(frame == test.firingFrame ? 1 : 0, fired) << "frame " << frame;
            c.animator->FireAnimationEvents();
        }
        DestroyObjectHighLevel(c.root);
    }
}

// A script graph's mixer over clip nodes, each playing a clip of its own: the Animator's events walk
// gives, record by record and field by field, what the recursive walk over the same graph gives,
// while clips gain and lose events at run time, a node is given another clip, a script changes the
// weights, and the graph holds more clips than the walk keeps apart. Each case reports events on
// some frame, so a walk that passed them would be seen.
TEST_F(AnimatorTest, TheEventsWalkGivesTheRecursiveWalksRecordsAsClipsGainLoseAndSwapEvents)
{
    struct Nodes
    {
        AnimationMixerPlayable* mixer;
        std::vector<AnimationClipPlayable*> leaves;
        std::vector<AnimationClip*> clips;
    };
    struct Case
    {
        const char* what;
        int clipCount;
        unsigned withEvents; // bit i: clip i keeps its event
        std::vector<float> weights;
        int changeFrame;
        void (*change)(Nodes&);
    };
    const Case cases[] = {
        {"no clip has events, then one gains some", 2, 0u, {1.0f, 0.5f}, 3,
         [](Nodes& n) { n.clips[1]->AddRuntimeEvent(AnimationEvent()); }},
        {"the only clip with events loses them", 2, 1u, {0.5f, 0.5f}, 2, [](Nodes& n) { n.clips[0]->SetRuntimeEvents({}); }},
        {"a node given the clip with events", 2, 2u, {1.0f, 0.0f}, 2, [](Nodes& n) { n.leaves[0]->SetClip(n.clips[1]); }},
        {"a node given a clip without events", 2, 1u, {1.0f, 1.0f}, 3, [](Nodes& n) { n.leaves[0]->SetClip(n.clips[1]); }},
        {"a weight raised from 0 by a script", 2, 2u, {1.0f, 0.0f}, 2, [](Nodes& n) { n.mixer->SetInputWeight(1, 0.25f); }},
        {"a weight set to 0 by a script", 2, 3u, {1.0f, 0.75f}, 2, [](Nodes& n) { n.mixer->SetInputWeight(0, 0.0f); }},
        {"seven clips, the last with events", 7, 64u, {1, 1, 1, 1, 1, 1, 0.5f}, 3, [](Nodes& n) { n.clips[6]->SetRuntimeEvents({}); }},
        {"seven clips, the last gains events", 7, 0u, {1, 1, 1, 1, 1, 1, 0.5f}, 2,
         [](Nodes& n) { n.clips[6]->AddRuntimeEvent(AnimationEvent()); }},
    };
    InitializeBatchDelete();
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        Character c = MakeCharacter();
        Nodes n;
        n.mixer = OSTRA_NEW(AnimationMixerPlayable, kMemDirector)();
        for (int i = 0; i < test.clipCount; ++i)
        {
            n.clips.push_back(WalkClip(false));
            if ((test.withEvents & (1u << i)) == 0)
                n.clips.back()->SetRuntimeEvents({});
            n.leaves.push_back(OSTRA_NEW(AnimationClipPlayable, kMemDirector)());
            n.leaves.back()->SetClip(n.clips.back());
            ASSERT_TRUE(Playable::Connect(n.leaves.back(), n.mixer, -1, -1));
            n.mixer->SetInputWeight(i, test.weights[(size_t)i]);
        }
        c.animator->Play(n.mixer, nullptr);
        DirectorManager& director = GetDirectorManager();
        size_t reported = 0;
        for (int frame = 1; frame <= 4; ++frame)
        {
            SCOPED_TRACE(frame);
            director.OnAdvanceTime();
            PlayableController* playables = c.animator->GetController();
            ASSERT_NE(nullptr, playables);
            uint64_t hash = 0;
            playables->PrepareFrame(n.mixer, hash);
            ASSERT_TRUE(c.animator->Prepare());
            if (frame == test.changeFrame)
                test.change(n);
            c.animator->InitStep(0.1f);
            Animator::ProcessAnimationsJob(c.animator);
            std::vector<AnimationClipEventInfo> recursive;
            n.mixer->PrepareAnimationEvents(1.0f, recursive);
            const std::vector<AnimationClipEventInfo>& planned = c.animator->GetPendingEvents();
            ASSERT_EQ(recursive.size(), planned.size());
            for (size_t i = 0; i < planned.size(); ++i)
            {
                EXPECT_EQ(recursive[i].clip, planned[i].clip);
                EXPECT_EQ(recursive[i].instanceID, planned[i].instanceID);
                EXPECT_EQ(recursive[i].time, planned[i].time);
                EXPECT_EQ(recursive[i].previousTime, planned[i].previousTime);
                EXPECT_EQ(recursive[i].weight, planned[i].weight);
                EXPECT_EQ(recursive[i].effectiveSpeed, planned[i].effectiveSpeed);
                for (int w = 0; w < 9; ++w)
                    EXPECT_EQ(recursive[i].stateInfo[w], planned[i].stateInfo[w]);
            }
            reported += planned.size();
            c.animator->FireAnimationEvents();
        }
        EXPECT_GT(reported, 0u);
        DestroyObjectHighLevel(c.root);
    }
}

// Three bones moved by one clip, the first or the middle one destroyed between frames: the
// bones left keep taking their own curves' values.
TEST_F(AnimatorTest, ABoundBoneDestroyedLeavesTheOthersTheirOwnCurves)
{
    InitializeBatchDelete();
    for (int destroyed : {0, 1, 2})
    {
        SCOPED_TRACE(destroyed);
        AnimationClip* clip = NewClip("Bones");
        const char* names[3] = {"A", "B", "C"};
        // Bone b moves from (b, 0, 0) to (b, 1, 0) over a second.
        for (int b = 0; b < 3; ++b)
        {
            Vector3Curve curve;
            curve.path = names[b];
            curve.curve = StoredMuscleClip::LineCurve(Vector3f((float)b, 0, 0), Vector3f((float)b, 1, 0), 1.0f);
            clip->GetPositionCurves().push_back(curve);
        }
        ASSERT_TRUE(StoredMuscleClip::Bake(*clip, 1.0f, true));
        GameObject& root = NewObject("Root", nullptr);
        GameObject* bones[3];
        for (int b = 0; b < 3; ++b)
            bones[b] = &NewObject(names[b], &root);
        Animator& animator = Add<Animator>(root);
        animator.SetRuntimeAnimatorController(Controller(clip));
        for (int frame = 1; frame <= 3; ++frame)
        {
            if (frame == 3)
            {
                DestroyObjectHighLevel(bones[destroyed]);
                bones[destroyed] = nullptr;
            }
            Frame();
            for (int b = 0; b < 3; ++b)
                if (bones[b] != nullptr)
                    ExpectNear(Vector3f((float)b, 0.1f * (float)frame, 0), bones[b]->QueryComponent<Transform>()->GetLocalPosition(),
                               names[b], frame);
        }
        DestroyObjectHighLevel(&root);
    }
    CleanupBatchDelete();
}

// Clips of any size in one frame, small ones beside large ones (a node samples a small clip into a
// block it shares with every other node of the frame, a large one into its own): each bone takes its
// own curve's value, bit for bit the same value whatever the clip's size, with constant curves and
// curves for bones the rig lacks among them.
TEST_F(AnimatorTest, ClipsOfAnySizeGiveEachBoneItsOwnCurvesValue)
{
    InitializeBatchDelete();
    const int limit = (int)AnimationClipPlayable::kStackCurves / 3;
    struct Case
    {
        int bones;
        bool constants; // every fourth bone holds still
        bool missing;   // the rig lacks every fifth bone
    };
    const Case cases[] = {
        {1, false, false},      {13, true, true},         {30, false, false},         {limit, false, false},
        {limit, true, true},    {limit + 1, false, false}, {limit + 1, true, true},    {limit + 14, true, false},
        {2, true, false},       {40, false, true},
    };
    // Bone b's curve: from (b, 0, 0) to (b, 1, -b) over a second, or fixed at (b, 2, 0).
    const auto still = [](const Case& c, int b) { return c.constants && b % 4 == 3; };
    const auto lacked = [](const Case& c, int b) { return c.missing && b % 5 == 4; };
    struct Rig
    {
        GameObject* root;
        std::vector<GameObject*> bones;
    };
    std::vector<Rig> rigs;
    for (const Case& c : cases)
    {
        AnimationClip* clip = NewClip("Bones");
        for (int b = 0; b < c.bones; ++b)
        {
            Vector3Curve curve;
            curve.path = ("Bone" + std::to_string(b)).c_str();
            curve.curve = still(c, b) ? StoredMuscleClip::LineCurve(Vector3f((float)b, 2, 0), Vector3f((float)b, 2, 0), 1.0f)
                                      : StoredMuscleClip::LineCurve(Vector3f((float)b, 0, 0), Vector3f((float)b, 1, -(float)b), 1.0f);
            clip->GetPositionCurves().push_back(curve);
        }
        ASSERT_TRUE(StoredMuscleClip::Bake(*clip, 1.0f, true));
        Rig rig;
        rig.root = &NewObject("Root", nullptr);
        for (int b = 0; b < c.bones; ++b)
            rig.bones.push_back(lacked(c, b) ? nullptr : &NewObject(("Bone" + std::to_string(b)).c_str(), rig.root));
        Add<Animator>(*rig.root).SetRuntimeAnimatorController(Controller(clip));
        rigs.push_back(rig);
    }
    for (int frame = 1; frame <= 3; ++frame)
    {
        Frame();
        // Bone b's value in the first rig that has it and moves it the same way.
        std::vector<Vector3f> moving, fixed;
        for (size_t r = 0; r < rigs.size(); ++r)
        {
            const Case& c = cases[r];
            for (int b = 0; b < c.bones; ++b)
            {
                if (rigs[r].bones[(size_t)b] == nullptr)
                    continue;
                const std::string what = std::to_string(c.bones) + " bones, bone " + std::to_string(b);
                const Vector3f value = rigs[r].bones[(size_t)b]->QueryComponent<Transform>()->GetLocalPosition();
                const float t = 0.1f * (float)frame;
                ExpectNear(still(c, b) ? Vector3f((float)b, 2, 0) : Vector3f((float)b, t, -(float)b * t), value, what.c_str(), frame);
                std::vector<Vector3f>& seen = still(c, b) ? fixed : moving;
                if ((int)seen.size() <= b)
                    seen.resize((size_t)b + 1, Vector3f(-1, -1, -1));
                if (seen[(size_t)b] == Vector3f(-1, -1, -1))
                    seen[(size_t)b] = value;
                else
                    EXPECT_TRUE(seen[(size_t)b] == value) << what << ", frame " << frame;
            }
        }
    }
    for (const Rig& rig : rigs)
        DestroyObjectHighLevel(rig.root);
    CleanupBatchDelete();
}

// Many Animators in one frame: each listed Animator's evaluation, root motion and write reach its
// own rig, in any number (past what a batch keeps on the stack too), the disabled ones skipped. Each
// plays at its own speed, so an evaluation run twice, skipped or handed to the wrong Animator shows.
TEST_F(AnimatorTest, EachOfManyAnimatorsPosesItsOwnRigEachFrame)
{
    const int counts[] = {1, 2, 7, 130};
    for (int count : counts)
    {
        std::vector<Character> characters;
        for (int i = 0; i < count; ++i)
        {
            Character c = MakeCharacter(i % 2 == 1);
            c.animator->SetSpeed(0.5f + 0.25f * (i % 5));
            c.animator->SetApplyRootMotion(i % 2 == 1);
            c.animator->SetEnabled(i % 3 != 2 || count == 1);
            c.animator->Rebind();
            characters.push_back(c);
        }
        for (int k = 1; k <= 3; ++k)
        {
            Frame();
            for (int i = 0; i < count; ++i)
            {
                const Character& c = characters[(size_t)i];
                const bool runs = i % 3 != 2 || count == 1;
                // A speed set before the first frame holds from that frame on.
                const float t = runs ? 0.1f * k * (0.5f + 0.25f * (i % 5)) : 0.0f;
                const std::string what = std::to_string(count) + " Animators, #" + std::to_string(i);
                ExpectNear(Vector3f(t, 2 * t, 0), c.ChildPosition(), what.c_str(), k);
                ExpectNear(Vector3f(i % 2 == 1 ? 3 * t : 0.0f, 0, 0), c.Root().GetPosition(), what.c_str(), k);
            }
        }
        for (const Character& c : characters)
            DestroyObjectHighLevel(c.root);
    }
}

// The Animator's speed holds across what makes its controller's records again (a rebind, another
// controller set): the state starts again and plays at that speed from its first frame.
TEST_F(AnimatorTest, AnAnimatorsSpeedHoldsWhenItsControllerRecordsAreMadeAgain)
{
    for (bool rebind : {true, false})
    {
        SCOPED_TRACE(rebind ? "rebind" : "another controller");
        Character c = MakeCharacter();
        AnimationClip* walk = WalkClip(false);
        c.animator->SetSpeed(0.5f);
        for (int k = 1; k <= 2; ++k)
            Frame();
        ExpectNear(Vector3f(0.1f, 0.2f, 0), c.ChildPosition(), "before", 2);
        if (rebind)
            c.animator->Rebind();
        else
            c.animator->SetRuntimeAnimatorController(Controller(walk));
        for (int k = 1; k <= 3; ++k)
        {
            Frame();
            const float t = 0.05f * k;
            ExpectNear(Vector3f(t, 2 * t, 0), c.ChildPosition(), "after", k);
        }
        DestroyObjectHighLevel(c.root);
    }
}

// A script may destroy the Animator's controller node (its capabilities allow it) or the user graph
// the Animator plays: the Animator forgets the node when it is freed, answers script calls as an
// Animator playing nothing, and plays a controller again after a rebind (or, after a user graph, a
// controller given again). None of it reads the freed node (the sanitized build sees a read). A
// script's root is no animation node: the Animator plays the first one below it, and lets go of
// that one when it alone is freed.
TEST_F(AnimatorTest, AnAnimatorForgetsAGraphNodeAScriptDestroys)
{
    enum Destroyed
    {
        kControllerNodePlaying,
        kControllerNodeDisabled,
        kUserGraph,
        kNodeBelowAScriptRoot
    };
    for (Destroyed destroyed : {kControllerNodePlaying, kControllerNodeDisabled, kUserGraph, kNodeBelowAScriptRoot})
    {
        SCOPED_TRACE((int)destroyed);
        Character c = MakeCharacter();
        ::Animator& animator = *c.animator;
        Frame();
        ExpectNear(Vector3f(0.1f, 0.2f, 0), c.ChildPosition(), "before", 1);
        Playable* node = animator.GetControllerPlayable();
        Playable* scriptRoot = nullptr;
        if (destroyed == kUserGraph || destroyed == kNodeBelowAScriptRoot)
        {
            AnimationClipPlayable* graph = OSTRA_NEW(AnimationClipPlayable, kMemDirector)();
            graph->SetClip(PPtr<AnimationClip>(WalkClip(false)));
            if (destroyed == kNodeBelowAScriptRoot)
            {
                scriptRoot = OSTRA_NEW(Playable, kMemDirector)(kGenericPlayerType);
                ASSERT_TRUE(Playable::Connect(graph, scriptRoot, -1, -1));
                animator.Play(scriptRoot, nullptr);
            }
            else
                animator.Play(graph, nullptr);
            Frame();
            ASSERT_EQ(graph, animator.GetCurrentPlayable());
            node = graph;
        }
        if (destroyed == kControllerNodeDisabled)
            animator.SetEnabled(false);
        ASSERT_TRUE(node->CanDestroy());
        // As a script's destruction does it: freed at the next stage's start.
        node->ScheduleForDestruction();
        Frame();
        Frame();
        EXPECT_EQ(nullptr, animator.GetCurrentPlayable());
        if (destroyed != kUserGraph)
        {
            EXPECT_EQ(nullptr, animator.GetControllerPlayable());
        }
        float value = 1.0f;
        animator.GetFloat(0u, value);
        EXPECT_EQ(-1.0f, animator.GetLayerWeight(0));
        animator.SetSpeed(0.5f);
        animator.SetEnabled(true);
        // Playing a user graph let the controller go: it is given again.
        if (destroyed == kUserGraph || destroyed == kNodeBelowAScriptRoot)
            animator.SetRuntimeAnimatorController(Controller(WalkClip(false)));
        else
            animator.Rebind();
        ASSERT_NE(nullptr, animator.GetControllerPlayable());
        EXPECT_EQ(animator.GetControllerPlayable(), animator.GetCurrentPlayable());
        for (int k = 1; k <= 2; ++k)
        {
            Frame();
            const float t = 0.05f * k;
            ExpectNear(Vector3f(t, 2 * t, 0), c.ChildPosition(), "after a rebind", k);
        }
        if (scriptRoot != nullptr)
            scriptRoot->ScheduleForDestruction();
        DestroyObjectHighLevel(c.root);
        Frame();
    }
}

// The forward jobs ask for the next three Animators' first reads ahead of their jobs. Whatever those
// Animators are (one playing a graph of its own, so without a controller node; one whose controller
// graph is rebuilt before every frame; one whose graph is destroyed for two frames; one culled
// completely; one disabled), placed one, two and three places after bound ones and at the list's
// end, each Animator's frames are the ones it has alone: the bound ones follow their clip, the others
// leave, bit for bit, the positions the same Animator leaves as the only one in the stage.
TEST_F(AnimatorTest, AnyAnimatorsAfterABoundOneLeaveEachFrameAsAlone)
{
    InitializeBatchDelete();
    enum Kind
    {
        kUserGraph,
        kRebuiltGraph,
        kDestroyedGraph,
        kCulled,
        kDisabled
    };
    const char* const kindNames[] = {"user graph", "graph rebuilt each frame", "graph destroyed", "culled", "disabled"};
    const int kFrames = 6;
    AnimationClip* walk = WalkClip(true);
    AnimatorController* first = Controller(walk);
    AnimatorController* second = Controller(walk);
    struct Positions
    {
        Vector3f child, root;
    };
    // A line of Animators ('B' bound, 'K' of the kind), run kFrames frames: each K's positions, frame
    // by frame, in line order.
    const auto run = [&](Kind kind, const char* line, std::vector<std::vector<Positions> >& others) {
        others.clear();
        std::vector<Character> characters;
        for (const char* at = line; *at != 0; ++at)
        {
            Character c = MakeCharacter(true);
            c.animator->SetApplyRootMotion(true);
            if (*at == 'K')
            {
                if (kind == kUserGraph)
                {
                    AnimationClipPlayable* graph = OSTRA_NEW(AnimationClipPlayable, kMemDirector)();
                    graph->SetClip(PPtr<AnimationClip>(walk));
                    c.animator->Play(graph, nullptr);
                    EXPECT_EQ(nullptr, c.animator->GetControllerPlayable());
                }
                else if (kind == kCulled)
                {
                    Add<MeshRenderer>(*c.child);
                    c.animator->SetCullingMode(kCullCompletely);
                    c.animator->Rebind();
                    EXPECT_FALSE(c.animator->IsVisible());
                }
                else if (kind == kDisabled)
                    c.animator->SetEnabled(false);
                others.emplace_back();
            }
            characters.push_back(c);
        }
        for (int k = 1; k <= kFrames; ++k)
        {
            for (size_t i = 0; line[i] != 0; ++i)
            {
                Animator& animator = *characters[i].animator;
                if (line[i] != 'K')
                    continue;
                if (kind == kRebuiltGraph)
                    animator.SetRuntimeAnimatorController(k % 2 == 0 ? second : first);
                if (kind == kDestroyedGraph && (k == 2 || k == 4))
                    animator.SetRuntimeAnimatorController(k == 2 ? nullptr : first);
            }
            Frame();
            size_t other = 0;
            for (size_t i = 0; line[i] != 0; ++i)
            {
                const Character& c = characters[i];
                if (line[i] == 'K')
                {
                    others[other++].push_back({c.ChildPosition(), c.Root().GetPosition()});
                    continue;
                }
                const std::string what = std::string(kindNames[kind]) + " in " + line + ", #" + std::to_string(i);
                ExpectNear(Vector3f(0.1f * k, 0.2f * k, 0), c.ChildPosition(), what.c_str(), k);
                ExpectNear(Vector3f(0.3f * k, 0, 0), c.Root().GetPosition(), what.c_str(), k);
            }
        }
        for (const Character& c : characters)
            DestroyObjectHighLevel(c.root);
        GetDirectorManager().DestroyPendingPlayables();
    };
    for (Kind kind : {kUserGraph, kRebuiltGraph, kDestroyedGraph, kCulled, kDisabled})
    {
        std::vector<std::vector<Positions> > alone;
        run(kind, "K", alone);
        ASSERT_EQ(1u, alone.size());
        for (const char* line : {"BKBKKBB", "BKK", "BBK", "KB"})
        {
            std::vector<std::vector<Positions> > others;
            run(kind, line, others);
            for (size_t o = 0; o < others.size(); ++o)
                for (int k = 0; k < kFrames; ++k)
                {
                    const Positions& expected = alone[0][(size_t)k];
                    const Positions& actual = others[o][(size_t)k];
                    EXPECT_EQ(0, std::memcmp(&expected.child, &actual.child, sizeof(Vector3f)))
                        << kindNames[kind] << " in " << line << ", other #" << o << ", frame " << k + 1;
                    EXPECT_EQ(0, std::memcmp(&expected.root, &actual.root, sizeof(Vector3f)))
                        << kindNames[kind] << " in " << line << ", other #" << o << ", frame " << k + 1;
                }
        }
    }
}

// Culling by the renderers under the Animator: mode 1 unseen still runs the forward pass (root
// motion, events) but leaves the bones; mode 2 unseen runs nothing, and becoming visible updates
// once with the frame's delta, at once.
TEST_F(AnimatorTest, CulledAnimatorsRunTheForwardPassOrCatchUpOnceWhenSeen)
{
    Character c = MakeCharacter(true);
    Renderer& renderer = Add<MeshRenderer>(*c.child);
    c.animator->SetApplyRootMotion(true);
    c.animator->SetCullingMode(kCullUpdateTransforms);
    c.animator->Rebind();
    ASSERT_EQ(1u, c.animator->GetContainedRenderers().size());
    EXPECT_FALSE(c.animator->IsVisible());
    for (int k = 1; k <= 2; ++k)
    {
        Frame();
        ExpectNear(Vector3f(0.3f * k, 0, 0), c.Root().GetPosition(), "mode 1 root", k);
        ExpectNear(Vector3f(0, 0, 0), c.ChildPosition(), "mode 1 child", k);
    }
    // First seen: the pending first evaluation catches up at once, then frames run as usual.
    renderer.RendererBecameVisible();
    EXPECT_TRUE(c.animator->IsVisible());
    ExpectNear(Vector3f(0.3f, 0.6f, 0), c.ChildPosition(), "mode 1 seen", 2);
    Frame();
    ExpectNear(Vector3f(0.4f, 0.8f, 0), c.ChildPosition(), "mode 1 seen", 3);

    renderer.RendererBecameInvisible();
    c.animator->SetCullingMode(kCullCompletely);
    const Vector3f root = c.Root().GetPosition();
    for (int k = 4; k <= 6; ++k)
    {
        Frame();
        ExpectNear(root, c.Root().GetPosition(), "mode 2 root", k);
        ExpectNear(Vector3f(0.4f, 0.8f, 0), c.ChildPosition(), "mode 2 child", k);
    }
    // Seen again: one update of this frame's delta, before any frame runs.
    renderer.RendererBecameVisible();
    ExpectNear(Vector3f(0.5f, 1.0f, 0), c.ChildPosition(), "caught up", 6);
    ExpectNear(root + Vector3f(0.3f, 0, 0), c.Root().GetPosition(), "caught up root", 6);
    // Hidden and seen again in a frame with no time: no update.
    renderer.RendererBecameInvisible();
    gDelta = 0.0f;
    renderer.RendererBecameVisible();
    ExpectNear(Vector3f(0.5f, 1.0f, 0), c.ChildPosition(), "zero delta", 6);
}

namespace AnimatorTestsSupport
{
// The stored record as an older version wrote it: version 2 with the bool m_AnimatePhysics after the
// fields of today (the tolerant reader finds fields by name).
void StoreAsVersion2(Animator& animator, bool animatePhysics, TypeTree& tree, dynamic_array<uint8_t>& bytes)
{
    GenerateTypeTree(animator, tree);
    tree.GetNode(tree.Root()).m_Version = 2;
    TypeTreeIterator field = tree.AddChild(tree.Root());
    tree.AssignTypeString(field, "bool");
    tree.AssignNameString(field, "m_AnimatePhysics");
    TypeTreeNode& node = tree.GetNode(field);
    node.m_ByteSize = 1;
    node.m_Version = 1;
    node.m_MetaFlag = 0;
    bytes = TestSupport::WriteObject(animator, false);
    bytes.push_back(animatePhysics ? 1 : 0);
}
} // namespace AnimatorTestsSupport

// What the record and the assets hand the Animator: an old record's physics flag becomes the update
// mode, and any update or culling mode, a reference that resolves to nothing or an override with no
// controller to override leaves it unbound or refused, never broken.
TEST_F(AnimatorTest, OldRecordsBadModesAndMissingAssetsAreReadUnboundOrRefused)
{
    Character c = MakeCharacter();
    struct StagesCase
    {
        const char* what;
        bool version2;
        bool physics;
        int updateMode;
        int cullingMode;
        DirectorStage forward;
        DirectorStage ik;
    };
    const StagesCase cases[] = {
        {"v2 physics", true, true, 0, 0, kDirectorStageFixedUpdate, kDirectorStageFixedUpdatePostPhysics},
        {"v2 no physics", true, false, 1, 0, kDirectorStagePreLateUpdate, kDirectorStagePreLateUpdatePostAnimation},
        {"v3 unscaled", false, false, 2, 0, kDirectorStagePreLateUpdate, kDirectorStagePreLateUpdatePostAnimation},
        {"v3 update mode 7, culling -3", false, false, 7, -3, kDirectorStagePreLateUpdate, kDirectorStagePreLateUpdatePostAnimation},
        {"v3 culling 9", false, false, 0, 9, kDirectorStagePreLateUpdate, kDirectorStagePreLateUpdatePostAnimation},
    };
    for (const StagesCase& test : cases)
    {
        c.animator->SetUpdateMode(test.updateMode);
        c.animator->SetCullingMode(test.cullingMode);
        TypeTree tree;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        if (test.version2)
            StoreAsVersion2(*c.animator, test.physics, tree, bytes);
        else
        {
            GenerateTypeTree(*c.animator, tree);
            bytes = TestSupport::WriteObject(*c.animator, false);
        }
        c.animator->SetUpdateMode(5);
        TestSupport::ReadObject(TestSupport::kSafe, bytes, tree, *c.animator);
        c.animator->AwakeFromLoad(0);
        const int expectedMode = test.version2 ? (test.physics ? 1 : 0) : test.updateMode;
        EXPECT_EQ(expectedMode, c.animator->GetUpdateMode()) << test.what;
        EXPECT_EQ(test.cullingMode, c.animator->GetCullingMode()) << test.what;
        dynamic_array<StageDesc> stages(kMemTempAlloc);
        c.animator->GetStages(stages);
        ASSERT_EQ(2u, stages.size()) << test.what;
        EXPECT_EQ(test.forward, stages[0].stage) << test.what;
        EXPECT_EQ(test.ik, stages[1].stage) << test.what;
        EXPECT_TRUE(c.animator->IsInitialized()) << test.what;
        Frame();
    }

    // A controller and an avatar that resolve to nothing: no bindings, and frames pass it by.
    c.animator->SetCullingMode(0);
    c.animator->SetUpdateMode(0);
    dynamic_array<uint8_t> bytes = TestSupport::WriteObject(*c.animator, false);
    const int controllerID = c.animator->GetRuntimeAnimatorController()->GetInstanceID();
    const int missing = 987654;
    for (size_t at = 0; at + 4 <= bytes.size(); ++at)
        if (memcmp(bytes.data() + at, &controllerID, 4) == 0)
            memcpy(bytes.data() + at, &missing, 4);
    TestSupport::ReadObject(TestSupport::kStreamed, bytes, TypeTree(), *c.animator);
    c.animator->AwakeFromLoad(0);
    EXPECT_EQ(nullptr, c.animator->GetRuntimeAnimatorController());
    EXPECT_FALSE(c.animator->IsInitialized());
    EXPECT_FALSE(c.animator->Prepare());
    Frame();
    c.animator->UpdateWithDelta(0.1f);
    EXPECT_EQ(nullptr, c.animator->GetControllerConstant());

    // An avatar that is gone binds the default avatar: generic clips still play.
    c.animator->SetRuntimeAnimatorController(Controller(WalkClip(false)));
    Avatar* avatar = Keep(static_cast<Avatar*>(Object::Produce(Avatar::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault)));
    c.animator->SetAvatar(avatar);
    DestroySingleObject(avatar);
    c.animator->Rebind();
    ASSERT_TRUE(c.animator->IsInitialized());
    EXPECT_FALSE(c.animator->IsHuman());
    Frame();
    ExpectNear(Vector3f(0.1f, 0.2f, 0), c.ChildPosition(), "default avatar", 1);

    // An override controller with nothing to override is refused and the controller stays.
    RuntimeAnimatorController* before = c.animator->GetRuntimeAnimatorController();
    AnimatorOverrideController* empty = NewOverride(nullptr);
    empty->SetName("Hollow");
    {
        LogCapture log;
        c.animator->SetRuntimeAnimatorController(empty);
        EXPECT_EQ(1u, LogCapture::Count("Could not set Runtime Animator Controller. The controller Hollow is an AnimatorOverrideController "
                                        "with no AnimatorController to override."));
    }
    EXPECT_EQ(before, c.animator->GetRuntimeAnimatorController());
    EXPECT_TRUE(c.animator->IsInitialized());
    // An override of the playing controller keeps the controller node (only the bindings rebuild).
    AnimatorOverrideController* over = NewOverride(before);
    AnimatorControllerPlayable* node = c.animator->GetControllerPlayable();
    c.animator->SetRuntimeAnimatorController(over);
    EXPECT_EQ(over, c.animator->GetRuntimeAnimatorController());
    EXPECT_EQ(node, c.animator->GetControllerPlayable());
    EXPECT_TRUE(c.animator->IsInitialized());
    Frame();
    ExpectNear(Vector3f(0.2f, 0.4f, 0), c.ChildPosition(), "override", 2);
}

// A script's update runs the whole frame on its own clock (a disabled Animator too) and frees that
// clock; a user graph played on an Animator replaces its controller node, and the set bindings the
// Animator built over the graph's clips go with each rebind.
TEST_F(AnimatorTest, ManualUpdatesAndUserGraphsLeaveNoClockOrBindingsBehind)
{
    Character c = MakeCharacter();
    DirectorManager& director = GetDirectorManager();
    const size_t controllers = director.GetControllerCount();
    c.animator->SetEnabled(false);
    for (int k = 1; k <= 3; ++k)
    {
        c.animator->UpdateWithDelta(0.25f);
        ExpectNear(Vector3f(0.25f * k, 0.5f * k, 0), c.ChildPosition(), "manual", k);
        EXPECT_EQ(controllers, director.GetControllerCount()) << k;
    }
    c.animator->SetEnabled(true);

    AnimationClipPlayable* clip = OSTRA_NEW(AnimationClipPlayable, kMemDirector)();
    clip->SetClip(c.animator->GetAnimationClips()[0]);
    const size_t liveBefore = director.GetLivePlayableCount();
    c.animator->Play(clip, nullptr);
    EXPECT_EQ(nullptr, c.animator->GetRuntimeAnimatorController());
    EXPECT_EQ(nullptr, c.animator->GetControllerPlayable());
    EXPECT_EQ(clip, c.animator->GetCurrentPlayable());
    Frame();
    // The controller node and its sub-graph went at the stage's start.
    EXPECT_LT(director.GetLivePlayableCount(), liveBefore);
    ASSERT_TRUE(c.animator->IsInitialized());
    const OstraEngine::Animation::AnimationSetBindings* first = c.animator->GetBindingsDataSet().m_AnimationSetBindings;
    ASSERT_NE(nullptr, first);
    for (int k = 0; k < 3; ++k)
    {
        c.animator->ClearObject();
        ASSERT_TRUE(c.animator->Prepare());
        EXPECT_NE(nullptr, c.animator->GetBindingsDataSet().m_AnimationSetBindings);
    }
    const Vector3f before = c.ChildPosition();
    Frame();
    EXPECT_GT(c.ChildPosition().x, before.x);

    // A controller set again replaces the graph: its node plays from then on, the graph no more.
    c.animator->SetRuntimeAnimatorController(Controller(WalkClip(false)));
    ASSERT_NE(nullptr, c.animator->GetControllerPlayable());
    Frame();
    Frame();
    EXPECT_EQ(c.animator->GetControllerPlayable(), c.animator->GetCurrentPlayable());
    ExpectNear(Vector3f(0.2f, 0.4f, 0), c.ChildPosition(), "controller again", 2);
}

// Clip nodes under a mixer each move bones of their own, so a node's first positions in the graph's
// layout may be ones it does not bind, or all may be. Between frames the first node is replaced by
// one moving another bone, and the graph is bound again over a layout that starts with that bone:
// the node kept binds its bones at other places. Each bone, each frame, as the tree gave it before
// the bound positions were counted.
TEST_F(AnimatorTest, ClipNodesUnderAMixerMoveTheirOwnBonesAcrossARebind)
{
    InitializeBatchDelete();
    const char* names[4] = {"A", "B", "C", "D"};
    // Each bone a clip moves goes from (x, 0, 0) to (x, 1, 0) over a second.
    auto lines = [&](const char* name, std::vector<std::pair<int, float>> bones) {
        AnimationClip* clip = NewClip(name);
        for (const std::pair<int, float>& bone : bones)
        {
            Vector3Curve curve;
            curve.path = names[bone.first];
            curve.curve = StoredMuscleClip::LineCurve(Vector3f(bone.second, 0, 0), Vector3f(bone.second, 1, 0), 1.0f);
            clip->GetPositionCurves().push_back(curve);
        }
        EXPECT_TRUE(StoredMuscleClip::Bake(*clip, 1.0f, true));
        return clip;
    };
    AnimationClip* clips[3] = {lines("C", {{2, 3.0f}}), lines("CA", {{2, 6.0f}, {0, 1.0f}}), lines("DB", {{3, 4.0f}, {1, 2.0f}})};
    GameObject& root = NewObject("Root", nullptr);
    GameObject* bones[4];
    for (int b = 0; b < 4; ++b)
    {
        bones[b] = &NewObject(names[b], &root);
        bones[b]->QueryComponent<Transform>()->SetLocalPosition(Vector3f(-1.0f - (float)b, 7, 0));
    }
    Animator& animator = Add<Animator>(root);
    AnimationMixerPlayable* mixer = OSTRA_NEW(AnimationMixerPlayable, kMemDirector)();
    AnimationClipPlayable* nodes[3];
    for (int n = 0; n < 3; ++n)
    {
        nodes[n] = OSTRA_NEW(AnimationClipPlayable, kMemDirector)();
        nodes[n]->SetClip(clips[n]);
    }
    ASSERT_TRUE(Playable::Connect(nodes[0], mixer, -1, -1));
    ASSERT_TRUE(Playable::Connect(nodes[1], mixer, -1, -1));
    mixer->SetInputWeight(0, 0.5f);
    mixer->SetInputWeight(1, 0.5f);
    animator.Play(mixer, nullptr);
    // Per frame, bones A to D: (x, y); z stays 0.
    const float expected[4][4][2] = {
        {{0.0f, 3.54999995f}, {-2.0f, 7.0f}, {4.5f, 0.100000001f}, {-4.0f, 7.0f}},
        {{0.0f, 3.5999999f}, {-2.0f, 7.0f}, {4.5f, 0.200000003f}, {-4.0f, 7.0f}},
        {{0.0f, 3.6500001f}, {0.0f, 3.54999995f}, {1.5f, 3.6500001f}, {0.0f, 3.54999995f}},
        {{0.0f, 3.70000005f}, {0.0f, 3.5999999f}, {1.5f, 3.70000005f}, {0.0f, 3.5999999f}},
    };
    for (int frame = 1; frame <= 4; ++frame)
    {
        if (frame == 3)
        {
            Playable::Disconnect(mixer, 0);
            ASSERT_TRUE(Playable::Connect(nodes[2], mixer, -1, 0));
            mixer->SetInputWeight(0, 0.5f);
        }
        Frame();
        for (int b = 0; b < 4; ++b)
        {
            const Vector3f p = bones[b]->QueryComponent<Transform>()->GetLocalPosition();
            EXPECT_EQ(p, Vector3f(expected[frame - 1][b][0], expected[frame - 1][b][1], 0.0f)) << names[b] << " frame " << frame;
        }
    }
    DestroyObjectHighLevel(&root);
    CleanupBatchDelete();
}

// A graph's clip node given another clip between frames (no change of the graph's shape) lets go
// of the bound one at the next frame's allocation; the new clip has no bindings until the graph is
// bound again, so the child goes back to where it stood unanimated.
TEST_F(AnimatorTest, AClipNodeGivenAnotherClipLetsGoOfTheBoundOneAtTheNextFrame)
{
    Character c = MakeCharacter();
    AnimationClipPlayable* clip = OSTRA_NEW(AnimationClipPlayable, kMemDirector)();
    clip->SetClip(c.animator->GetAnimationClips()[0]);
    c.animator->Play(clip, nullptr);
    Frame();
    Frame();
    const Vector3f posed = c.ChildPosition();
    EXPECT_GT(posed.x, 0.0f);
    clip->SetClip(WalkClip(false));
    Frame();
    Frame();
    ExpectNear(Vector3f(0, 0, 0), c.ChildPosition(), "after the clip changed", 2);
}

namespace AnimatorTestsSupport
{
// Every value the Animator's pass left (bools, ints, floats, positions, rotations, scales) and the
// local position, rotation and scale of each Transform, as bits.
PPtr<AnimationClip> AnimatorTest::BoneLineClip(const char* name, const std::vector<int>& bones, float reach)
{
    AnimationClip* clip = NewClip(name);
    for (int b : bones)
    {
        Vector3Curve curve;
        curve.path = ("Bone" + std::to_string(b)).c_str();
        curve.curve = StoredMuscleClip::LineCurve(Vector3f((float)b, 0, 0), Vector3f((float)b + reach, reach, -reach), 1.0f);
        clip->GetPositionCurves().push_back(curve);
    }
    EXPECT_TRUE(StoredMuscleClip::Bake(*clip, 1.0f, true));
    return PPtr<AnimationClip>(clip);
}

std::vector<uint32_t> PassBits(const Animator& animator, const std::vector<GameObject*>& transforms)
{
    std::vector<uint32_t> bits;
    const auto add = [&bits](const float* values, size_t count) {
        for (size_t i = 0; i < count; ++i)
        {
            uint32_t word;
            memcpy(&word, &values[i], sizeof(word));
            bits.push_back(word);
        }
    };
    const trelim::ValueArray* values = animator.GetAvatarDataSet().m_AvatarOutput != nullptr ? animator.GetAvatarDataSet().m_AvatarOutput->m_Values
                                                                                             : nullptr;
    if (values != nullptr)
    {
        for (uint32_t i = 0; i < values->m_BoolCount; ++i)
            bits.push_back(values->m_BoolValues[i] ? 1u : 0u);
        for (uint32_t i = 0; i < values->m_IntCount; ++i)
            bits.push_back((uint32_t)values->m_IntValues[i]);
        add(values->m_FloatValues.Get(), values->m_FloatCount);
        for (uint32_t i = 0; i < values->m_PositionCount; ++i)
            add(&values->m_PositionValues[i].x, 3);
        for (uint32_t i = 0; i < values->m_QuaternionCount; ++i)
            add(&values->m_QuaternionValues[i].x, 4);
        for (uint32_t i = 0; i < values->m_ScaleCount; ++i)
            add(&values->m_ScaleValues[i].x, 3);
    }
    for (GameObject* go : transforms)
    {
        const Transform& transform = *go->QueryComponent<Transform>();
        const Vector3f position = transform.GetLocalPosition();
        const Quaternionf rotation = transform.GetLocalRotation();
        const Vector3f scale = transform.GetLocalScale();
        add(&position.x, 3);
        add(&rotation.x, 4);
        add(&scale.x, 3);
    }
    return bits;
}

// The records of the second run are, frame by frame, bit for bit those of the first.
void ExpectFramesAlike(const std::vector<std::vector<uint32_t> > (&runs)[2])
{
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t f = 0; f < runs[0].size(); ++f)
        EXPECT_EQ(runs[1][f], runs[0][f]) << "frame " << f + 1;
}
} // namespace AnimatorTestsSupport

// A lone layer's kept state is left out only for a controller nothing can read it in, and the
// frames are the same bits either way: each graph runs through its transitions and a script's
// cross-fades once with the state kept at every pass and once as the controller node decides,
// every value and Transform compared after each frame. The graphs hold each kind of reader (a
// state writing no defaults, with a clip or holding the pose; an interruption's snapshot, of a
// transition or of a script's cross-fade) or none, one or two layers, an override swapped in.
TEST_F(AnimatorTest, ALoneLayersKeptStateIsLeftOutOnlyWhereNothingReadsItAndTheFramesAreTheSame)
{
    using TestSupport::BoolTransition;
    using TestSupport::ControllerNameHash;
    InitializeBatchDelete();
    const std::vector<PPtr<AnimationClip> > clips = ThreeBoneClips();
    enum Script : uint32_t
    {
        kNone = 0,
        kCrossFadeTwice = 1,  // to B on frame 3, back to A on frame 4, interrupting
        kOverride = 2,        // an override of the controller swapped in on frame 4
        kCrossFadeLater = 4,  // to B on frame 6, back to A on frame 7
        kCrossFadeToC = 8     // to C on frame 4
    };
    struct Case
    {
        const char* what;
        std::vector<BoolTransition> transitions; // over states A, B, C; Go is set on frame 3, Jump on 4
        std::vector<bool> writeDefaults;
        uint32_t layers;
        uint32_t script;
        bool keptFromTheStart;
        bool keptAtTheEnd;
    };
    const Case cases[] = {
        {"no reader", {}, {}, 1, kNone, false, false},
        {"no reader, a script's cross-fades", {}, {}, 1, kCrossFadeTwice, false, true},
        {"no reader, the override", {}, {}, 1, kOverride, false, false},
        {"no reader, the override, then cross-fades", {}, {}, 1, kOverride | kCrossFadeLater, false, true},
        {"no reader, cross-fades across the override", {}, {}, 1, kCrossFadeTwice | kOverride | kCrossFadeLater, false, true},
        {"a transition, cross-faded over", {{0, 1, "Go", 0.3f}}, {}, 1, kCrossFadeToC, true, true},
        {"B writes no defaults", {{0, 1, "Go", 0.2f}}, {true, false}, 1, kNone, true, true},
        {"B writes no defaults, the override", {{0, 1, "Go"}}, {true, false}, 1, kOverride, true, true},
        {"a state without a clip writing no defaults", {{0, 3, "Go"}}, {true, true, true, false}, 1, kNone, true, true},
        {"an interruptible transition, interrupted",
         {{0, 2, "Jump", 0.3f}, {0, 1, "Go", 0.4f, trelim::statemachine::kInterruptionFromSource}},
         {},
         1,
         kNone,
         true,
         true},
        {"an interruptible transition, interrupted, two layers",
         {{0, 2, "Jump", 0.3f}, {0, 1, "Go", 0.4f, trelim::statemachine::kInterruptionFromSource}},
         {},
         2,
         kNone,
         true,
         true},
        {"no reader, two layers, a script's cross-fades", {}, {}, 2, kCrossFadeTwice, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<uint32_t> > runs[2];
        for (int kept = 0; kept < 2; ++kept)
        {
            AnimatorControllerPlayable::SetKeepEveryLayerStateForTests(kept == 1);
            AnimatorController* controller = NewController("Readers");
            TestSupport::FillStateController(*controller, {"A", "B", "C", "Empty"}, {"Go", "Jump"}, clips, {}, {}, c.transitions,
                                             c.writeDefaults, c.layers);
            std::vector<GameObject*> transforms;
            Animator& animator = ThreeBoneRig(transforms);
            animator.SetRuntimeAnimatorController(controller);
            const auto keeps = [&animator]() {
                AnimatorControllerPlayable* node = animator.GetControllerPlayable();
                AnimationLayerMixerPlayable* mixer =
                    node != nullptr && node->GetInputCount() > 0 ? dynamic_cast<AnimationLayerMixerPlayable*>(node->GetInput(0)) : nullptr;
                return mixer == nullptr || mixer->KeepsLoneLayerState();
            };
            if (kept == 0)
            {
                EXPECT_EQ(c.keptFromTheStart, keeps());
            }
            for (int frame = 1; frame <= 10; ++frame)
            {
                EXPECT_EQ((int)kParameterMatchType, animator.SetBool(ControllerNameHash("Go"), frame == 3));
                EXPECT_EQ((int)kParameterMatchType, animator.SetBool(ControllerNameHash("Jump"), frame == 4));
                if (((c.script & kCrossFadeTwice) && frame == 3) || ((c.script & kCrossFadeLater) && frame == 6))
                    animator.GotoState(0, ControllerNameHash("B"), 0.0f, 0.5f, 0.0f);
                if (((c.script & kCrossFadeTwice) && frame == 4) || ((c.script & kCrossFadeLater) && frame == 7))
                    animator.GotoState(0, ControllerNameHash("A"), 0.0f, 0.5f, 0.0f);
                if ((c.script & kCrossFadeToC) && frame == 4)
                    animator.GotoState(0, ControllerNameHash("C"), 0.0f, 0.5f, 0.0f);
                if ((c.script & kOverride) && frame == 4)
                {
                    animator.SetRuntimeAnimatorController(NewOverride(controller));
                }
                Frame();
                runs[kept].push_back(PassBits(animator, transforms));
            }
            if (kept == 0)
            {
                EXPECT_EQ(c.keptAtTheEnd, keeps());
            }
            DestroyObjectHighLevel(transforms[0]);
        }
        AnimatorControllerPlayable::SetKeepEveryLayerStateForTests(false);
        ExpectFramesAlike(runs);
    }
    CleanupBatchDelete();
}

// The previous values a layer mixer hands its inputs are its first layer's kept values whether
// they are read through the held pointer or through the layer's state records (a test switch), every
// value and Transform bit for bit after each frame: states writing defaults or not, a transition
// into one that writes none, two layers, and graphs made anew under a playing Animator (an
// override swapped in, a rebind, another controller).
TEST_F(AnimatorTest, TheFirstLayersKeptValuesReachItsInputsAsThroughItsStateRecords)
{
    using TestSupport::BoolTransition;
    using TestSupport::ControllerNameHash;
    InitializeBatchDelete();
    // B and C move fewer bones than A: a state writing no defaults keeps the others as A left them.
    const std::vector<PPtr<AnimationClip> > clips = ThreeBoneClips();
    enum Event : uint32_t
    {
        kNone = 0,
        kOverride = 1,   // an override of the controller swapped in on frame 4
        kRebind = 2,     // the Animator rebound on frame 5
        kOtherController = 4 // a second controller of the same states on frame 6
    };
    struct Case
    {
        const char* what;
        std::vector<BoolTransition> transitions; // over states A, B, C; Go is set on frame 3
        std::vector<bool> writeDefaults;
        uint32_t layers;
        uint32_t events;
    };
    const Case cases[] = {
        {"every state writes defaults", {{0, 1, "Go", 0.2f}}, {}, 1, kNone},
        {"a transition into B, which writes no defaults", {{0, 1, "Go", 0.2f}}, {true, false}, 1, kNone},
        {"B and C write no defaults, two layers", {{0, 1, "Go", 0.3f}, {1, 2, "Go"}}, {true, false, false}, 2, kNone},
        {"B writes no defaults, the override", {{0, 1, "Go"}}, {true, false}, 1, kOverride},
        {"B writes no defaults, a rebind", {{0, 1, "Go", 0.2f}}, {true, false}, 1, kRebind},
        {"B writes no defaults, two layers, every event", {{0, 1, "Go", 0.2f}}, {true, false}, 2, kOverride | kRebind | kOtherController},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<uint32_t> > runs[2];
        for (int through = 0; through < 2; ++through)
        {
            AnimationLayerMixerPlayable::SetReadsKeptValuesThroughStatesForTests(through == 1);
            AnimatorController* controller = NewController("Previous");
            TestSupport::FillStateController(*controller, {"A", "B", "C"}, {"Go"}, clips, {}, {}, c.transitions, c.writeDefaults, c.layers);
            AnimatorController* other = NewController("Other");
            TestSupport::FillStateController(*other, {"A", "B", "C"}, {"Go"}, {clips[1], clips[0], clips[2]}, {}, {}, c.transitions,
                                             c.writeDefaults, c.layers);
            std::vector<GameObject*> transforms;
            Animator& animator = ThreeBoneRig(transforms);
            animator.SetRuntimeAnimatorController(controller);
            for (int frame = 1; frame <= 10; ++frame)
            {
                animator.SetBool(ControllerNameHash("Go"), frame == 3 || frame == 7);
                if ((c.events & kOverride) && frame == 4)
                {
                    animator.SetRuntimeAnimatorController(NewOverride(controller));
                }
                if ((c.events & kRebind) && frame == 5)
                    animator.Rebind();
                if ((c.events & kOtherController) && frame == 6)
                    animator.SetRuntimeAnimatorController(other);
                Frame();
                runs[through].push_back(PassBits(animator, transforms));
            }
            DestroyObjectHighLevel(transforms[0]);
        }
        AnimationLayerMixerPlayable::SetReadsKeptValuesThroughStatesForTests(false);
        ExpectFramesAlike(runs);
    }
    CleanupBatchDelete();
}

namespace AnimatorTestsSupport
{
// A frame's records as words, floats by their bits, so that two runs compare bit for bit.
struct RecordWords
{
    std::vector<uint32_t> words;
    void Word(uint32_t w) { words.push_back(w); }
    void Float(float f)
    {
        uint32_t w;
        std::memcpy(&w, &f, sizeof(w));
        words.push_back(w);
    }
    void Double(double d)
    {
        uint64_t w;
        std::memcpy(&w, &d, sizeof(w));
        words.push_back((uint32_t)w);
        words.push_back((uint32_t)(w >> 32));
    }
    void Vector(const Vector3f& v)
    {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
    void Values(const trelim::ValueArray* values)
    {
        if (values == nullptr)
            return Word(0xffffffffu);
        Word(values->m_BoolCount);
        for (uint32_t i = 0; i < values->m_BoolCount; ++i)
            Word(values->m_BoolValues[i] ? 1u : 0u);
        Word(values->m_IntCount);
        for (uint32_t i = 0; i < values->m_IntCount; ++i)
            Word((uint32_t)values->m_IntValues[i]);
        Word(values->m_FloatCount);
        for (uint32_t i = 0; i < values->m_FloatCount; ++i)
            Float(values->m_FloatValues[i]);
        Word(values->m_PositionCount);
        for (uint32_t i = 0; i < values->m_PositionCount; ++i)
            Vector(Vector3f(values->m_PositionValues[i]));
        Word(values->m_QuaternionCount);
        for (uint32_t i = 0; i < values->m_QuaternionCount; ++i)
        {
            const Quaternionf q(values->m_QuaternionValues[i]);
            Float(q.x);
            Float(q.y);
            Float(q.z);
            Float(q.w);
        }
        Word(values->m_ScaleCount);
        for (uint32_t i = 0; i < values->m_ScaleCount; ++i)
            Vector(Vector3f(values->m_ScaleValues[i]));
    }
    void Machine(const trelim::statemachine::StateMachineMemory& m)
    {
        Word(m.m_MotionSetCount);
        for (uint32_t i = 0; i < m.m_MotionSetCount; ++i)
            Float(m.m_MotionSetAutoWeightArray[i]);
        Word(m.m_CurrentStateIndex);
        Word(m.m_NextStateIndex);
        Word(m.m_ExitStateIndex);
        Word((uint32_t)m.m_TransitionIndex);
        Word((uint32_t)m.m_TransitionSourceStateIndex);
        Word(m.m_TransitionType);
        for (float f : {m.m_CurrentStatePreviousTime, m.m_NextStatePreviousTime, m.m_CurrentStateDuration, m.m_NextStateDuration,
                        m.m_ExitStateDuration, m.m_CurrentStateSpeedModifier, m.m_NextStateSpeedModifier, m.m_ExitStateSpeedModifier,
                        m.m_TransitionStartTime, m.m_TransitionTime, m.m_TransitionDuration, m.m_TransitionOffset})
            Float(f);
        for (bool b : {m.m_InInterruptedTransition, m.m_InTransition, m.m_InDynamicTransition, m.m_ActiveGotoState, m.m_FixedTransition,
                       m.m_CleanAfterTransition, m.m_ResetPlayableGraph})
            Word(b ? 1u : 0u);
    }
    // Every node below `node` once, in the walk's order, named by that order: its ports (input and
    // weight), play state, times and, for a clip node, its time, message and leaf state.
    void Graph(const Playable* node, std::vector<const Playable*>& seen)
    {
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i] == node)
                return Word(0x80000000u | (uint32_t)i);
        seen.push_back(node);
        Word((uint32_t)seen.size());
        Word((uint32_t)node->GetPlayState());
        Double(node->GetTime());
        Double(node->GetDuration());
        if (const AnimationClipPlayable* clip = dynamic_cast<const AnimationClipPlayable*>(node))
        {
            Double(clip->GetTime());
            Float(clip->GetPreviousTime());
            Float(clip->GetSpeed());
            Word((uint32_t)clip->GetStateMachineMessage());
            Word((uint32_t)clip->GetEnterState());
            Float(clip->m_DirectionSpeed);
            Float(clip->m_CycleOffset);
            Word(clip->m_Mirror ? 1u : 0u);
            Word(clip->m_WriteDefaults ? 1u : 0u);
            Word(clip->m_Transition != nullptr ? 1u : 0u);
            for (uint32_t w : clip->m_StateInfo)
                Word(w);
        }
        Word((uint32_t)node->GetInputCount());
        for (int i = 0; i < node->GetInputCount(); ++i)
        {
            Float(node->GetInputWeight(i));
            if (const Playable* input = node->GetInput(i))
                Graph(input, seen);
            else
                Word(0xffffffffu);
        }
    }
    void Animator(const ::Animator& animator, const Transform& root, const Transform& child)
    {
        Vector(child.GetLocalPosition());
        Vector(root.GetPosition());
        const Quaternionf r = root.GetRotation();
        Float(r.x);
        Float(r.y);
        Float(r.z);
        Float(r.w);
        Vector(animator.GetDeltaPosition());
        Word(animator.IsInitialized() ? 1u : 0u);
        const ::Animator::AvatarDataSet& avatar = animator.GetAvatarDataSet();
        Values(avatar.m_AvatarOutput != nullptr ? avatar.m_AvatarOutput->m_Values : nullptr);
        Word(avatar.m_AvatarMemory != nullptr ? (uint32_t)avatar.m_AvatarMemory->m_FirstEval : 0xffffffffu);
        std::vector<const Playable*> seen;
        if (const Playable* playable = animator.GetCurrentPlayable())
            Graph(playable, seen);
        const trelim::animation::ControllerMemory* memory = animator.GetControllerMemory();
        if (memory == nullptr)
            return Word(0xffffffffu);
        Word((uint32_t)memory->m_FirstEval);
        Word(memory->m_InPlayback ? 1u : 0u);
        for (uint32_t l = 0; l < memory->m_LayerCount; ++l)
            Float(memory->m_LayerWeights[l]);
        Values(memory->m_Values.Get());
        const trelim::animation::ControllerWorkspace* workspace = animator.GetControllerWorkspace();
        for (uint32_t s = 0; s < memory->m_StateMachineCount; ++s)
        {
            Machine(*memory->m_StateMachineMemory[s]);
            const trelim::statemachine::StateMachineOutput& output = *workspace->stateMachineOutputs[s];
            Word(output.m_IKOnFeet ? 1u : 0u);
            Word(output.m_CurrentStateMessage);
            Word(output.m_NextStateMessage);
            Word(output.m_MixerCount);
            Word(output.m_Interrupted ? 1u : 0u);
        }
        Float(animator.GetControllerInput()->speed);
    }
};

// Line clips of "Child" for the machine's states, without events.
AnimationClip* LineClip(const char* name, const Vector3f& from, const Vector3f& to, float length)
{
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->Reset();
    clip->SetName(name);
    Vector3Curve curve;
    curve.path = "Child";
    curve.curve = StoredMuscleClip::LineCurve(from, to, length);
    clip->GetPositionCurves().push_back(curve);
    StoredMuscleClip::Bake(*clip, length, true);
    return clip;
}

std::vector<PPtr<AnimationClip> > AnimatorTest::MachineClips()
{
    return {PPtr<AnimationClip>(Keep(LineClip("Walk", Vector3f(0, 0, 0), Vector3f(1, 2, 0), 1.0f))),
            PPtr<AnimationClip>(Keep(LineClip("Left", Vector3f(0, 0, 0), Vector3f(-1, 0, 1), 0.8f))),
            PPtr<AnimationClip>(Keep(LineClip("Right", Vector3f(0, 1, 0), Vector3f(2, 0, 0), 1.2f))),
            PPtr<AnimationClip>(Keep(LineClip("Run", Vector3f(0, 0, 0), Vector3f(3, 0, -1), 0.6f)))};
}

// Walk (clip 0) leaves for Blend at exit time 0.5 over 0.3 (Blend's transitions may interrupt it);
// Blend, a direct tree of clips 1 and 2 weighed by "A" and "B", goes back to Walk on the bool
// "Back" and on to Run (clip 3) on the trigger "Go" (its own state's transitions may interrupt
// that one); Run goes back to Walk at exit time 0.8 over a fixed 0.25 s.
void FillMachine(AnimatorController& controller, const std::vector<PPtr<AnimationClip> >& clips)
{
    using namespace trelim;
    using namespace trelim::animation;
    using TestSupport::ControllerNameHash;
    memory::ChainedAllocator& allocator = controller.ResetAllocator();
    allocator.Reserve(1 << 16);
    AnimatorController::TOSMap names;
    const char* parameterNames[] = {"Go", "Back", "A", "B"};
    const uint32_t types[] = {kValueTrigger, kValueBool, kValueFloat, kValueFloat};
    ValueArrayConstant* layout = TestSupport::CreateParameterLayout(parameterNames, types, 4, allocator, names);
    ValueArray* defaults = CreateValueArray(layout, allocator);
    defaults->m_FloatValues[0] = 1.0f;
    statemachine::ConditionConstant* go =
        statemachine::CreateConditionConstant(statemachine::kConditionModeIf, ControllerNameHash("Go"), 0.0f, allocator);
    statemachine::ConditionConstant* back =
        statemachine::CreateConditionConstant(statemachine::kConditionModeIf, ControllerNameHash("Back"), 0.0f, allocator);
    const auto transition = [&](statemachine::ConditionConstant* condition, uint32_t to, float duration, float exitTime, bool hasExitTime,
                                bool fixed, statemachine::TransitionInterruptionSource interruption, const char* name) {
        return statemachine::CreateTransitionConstant(condition != nullptr ? &condition : nullptr, condition != nullptr ? 1 : 0, to, duration,
                                                      0.0f, exitTime, hasExitTime, fixed, interruption, false, false,
                                                      ControllerNameHash(name), ControllerNameHash(name), 0, allocator);
    };
    statemachine::TransitionConstant* fromWalk[] = {
        transition(nullptr, 1, 0.3f, 0.5f, true, false, statemachine::kInterruptionFromDestination, "Walk -> Blend")};
    statemachine::TransitionConstant* fromBlend[] = {
        transition(back, 0, 0.2f, 0.0f, false, false, statemachine::kInterruptionNone, "Blend -> Walk"),
        transition(go, 2, 0.25f, 0.0f, false, false, statemachine::kInterruptionFromSource, "Blend -> Run")};
    statemachine::TransitionConstant* fromRun[] = {
        transition(nullptr, 0, 0.25f, 0.8f, true, true, statemachine::kInterruptionNone, "Run -> Walk")};
    const uint32_t children[] = {1, 2};
    const uint32_t events[] = {ControllerNameHash("A"), ControllerNameHash("B")};
    BlendTreeNodeConstant* nodes[3] = {CreateBlendTreeNodeConstant(2, children, events, false, allocator),
                                       CreateBlendTreeNodeConstant(1, 1.0f, false, 0.0f, allocator),
                                       CreateBlendTreeNodeConstant(2, 1.0f, false, 0.0f, allocator)};
    BlendTreeConstant* trees[3] = {CreateBlendTreeConstant(0, allocator), CreateBlendTreeConstant(nodes, 3, allocator),
                                   CreateBlendTreeConstant(3, allocator)};
    const char* stateNames[] = {"Walk", "Blend", "Run"};
    statemachine::TransitionConstant* const* leaving[] = {fromWalk, fromBlend, fromRun};
    const uint32_t leavingCount[] = {1, 2, 1};
    std::vector<statemachine::StateConstant*> states;
    for (uint32_t s = 0; s < 3; ++s)
    {
        const uint32_t id = ControllerNameHash(stateNames[s]);
        names[id] = stateNames[s];
        states.push_back(statemachine::CreateStateConstant(leaving[s], leavingCount[s], 1.0f, 0, false, true, false, 0, 0.0f, 0, &trees[s],
                                                           1, id, id, ControllerNameHash(std::string("Base.") + stateNames[s]), 0, true,
                                                           allocator));
    }
    statemachine::StateMachineConstant* machine =
        statemachine::CreateStateMachineConstant(states.data(), 3, 0, nullptr, 0, nullptr, 0, 1, allocator);
    LayerConstant* layer = CreateLayerConstant(0, 0, allocator);
    layer->m_Binding = ControllerNameHash("Base");
    layer->m_DefaultWeight = 1.0f;
    names[layer->m_Binding] = "Base";
    ControllerConstant* constant = CreateControllerConstant(1, &layer, 1, &machine, layout, defaults, 0, allocator);
    controller.SetAsset(constant, 1 << 16, names, clips);
}
} // namespace AnimatorTestsSupport

// The director may leave a stage's preparation of plain controller graphs to the Animators' forward
// pass, each graph prepared as the first step of its own animation job. Every record each frame
// leaves must be what the director's own pass leaves: the same scene run both ways, frame by frame,
// bit for bit. Four Animators share a state machine (an exit-time transition interrupted by the
// destination's bool, a trigger, a direct blend tree weighed frame by frame, a fixed-duration
// transition back), one plays a single-state controller; speeds change between frames, and one
// graph's layer mixer is reconnected (the stage prepares in the director's pass then). With an
// Animator playing a graph of its own in the stage, or one culled completely (found out only by the
// forward pass, after it looked at the two before), every frame takes the director's pass.
TEST_F(AnimatorTest, EveryRecordOfEachFrameIsTheDirectorsOwnWhenTheAnimatorsPrepareTheirGraphs)
{
    using TestSupport::ControllerNameHash;
    const int kFrames = 40;
    const uint32_t kLeaveFrom = DirectorManager::s_LeavePreparationFromJobs;
    // What else the stage holds: nothing, an Animator playing a graph of its own, or (between the
    // second and the third) one culled completely, which the forward pass leaves out.
    enum Extra
    {
        kNothing,
        kUserGraph,
        kCulled
    };
    const auto run = [&](bool ownPass, Extra extra, std::vector<RecordWords>& frames, uint32_t& taken) {
        DirectorManager::s_LeavePreparationFromJobs = ownPass ? UINT32_MAX : 1;
        std::vector<PPtr<AnimationClip> > clips = MachineClips();
        AnimatorController* machine = NewController("Machine");
        FillMachine(*machine, clips);
        std::vector<Character> characters;
        for (int i = 0; i < 5; ++i)
        {
            if (i == 2 && extra == kCulled)
            {
                Character c = MakeCharacter();
                c.animator->SetRuntimeAnimatorController(machine);
                Add<MeshRenderer>(*c.child);
                c.animator->SetCullingMode(kCullCompletely);
                c.animator->Rebind();
                EXPECT_FALSE(c.animator->IsVisible());
                characters.push_back(c);
            }
            Character c = MakeCharacter();
            if (i < 4)
                c.animator->SetRuntimeAnimatorController(machine);
            characters.push_back(c);
        }
        if (extra == kUserGraph)
        {
            Character c = MakeCharacter();
            AnimationClipPlayable* graph = OSTRA_NEW(AnimationClipPlayable, kMemDirector)();
            graph->SetClip(clips[3]);
            c.animator->Play(graph, nullptr);
            characters.push_back(c);
        }
        const size_t shift = extra == kCulled ? 1 : 0;
        const uint32_t go = ControllerNameHash("Go"), back = ControllerNameHash("Back");
        const uint32_t a = ControllerNameHash("A"), b = ControllerNameHash("B");
        DirectorManager& director = GetDirectorManager();
        const uint32_t takenBefore = director.GetStagesPreparedByPlayers();
        frames.clear();
        for (int k = 1; k <= kFrames; ++k)
        {
            ::Animator& a0 = *characters[0].animator;
            ::Animator& a1 = *characters[1].animator;
            ::Animator& a2 = *characters[2 + shift].animator;
            ::Animator& a3 = *characters[3 + shift].animator;
            if (k == 3 || k == 24)
                a0.SetTrigger(go);
            if (k == 6)
                a1.SetBool(back, true);
            if (k == 8)
                a1.SetBool(back, false);
            if (k == 14 || k == 31)
                a1.SetTrigger(go);
            a2.SetFloat(a, 0.5f + 0.5f * std::sin(0.7f * k));
            a2.SetFloat(b, 0.5f - 0.5f * std::cos(0.3f * k));
            if (k == 10)
                a2.SetSpeed(1.5f);
            if (k == 17)
                a2.SetSpeed(0.25f);
            if (k == 20)
                a3.SetTrigger(go);
            if (k == 12)
            {
                Playable* layers = a3.GetControllerPlayable()->GetInput(0);
                Playable* first = layers->GetInput(0);
                Playable::Disconnect(layers, 0);
                Playable::Connect(first, layers, 0, 0);
            }
            if (k == 9)
                characters[4 + shift].animator->SetSpeed(2.0f);
            Frame();
            RecordWords words;
            for (const Character& c : characters)
                words.Animator(*c.animator, c.Root(), *c.child->QueryComponent<Transform>());
            frames.push_back(words);
        }
        taken = director.GetStagesPreparedByPlayers() - takenBefore;
        DirectorManager::s_LeavePreparationFromJobs = kLeaveFrom;
        // Each run's scene alone in the stage: the characters go as scripts destroy them.
        for (const Character& c : characters)
            DestroyObjectHighLevel(c.root);
        director.DestroyPendingPlayables();
        Frame();
        EXPECT_EQ(0u, director.GetPrepareJobs(kDirectorStagePreLateUpdate, true).size());
    };
    const char* const names[] = {"plain graphs", "with a user graph", "with a culled Animator"};
    for (Extra extra : {kNothing, kUserGraph, kCulled})
    {
        std::vector<RecordWords> own, players;
        uint32_t takenOwn = 0, takenPlayers = 0;
        run(true, extra, own, takenOwn);
        run(false, extra, players, takenPlayers);
        EXPECT_EQ(0u, takenOwn) << names[extra];
        if (extra == kNothing)
            EXPECT_GE(takenPlayers, 10u);
        else
            EXPECT_EQ(0u, takenPlayers) << names[extra];
        ASSERT_EQ(own.size(), players.size());
        for (size_t f = 0; f < own.size(); ++f)
            EXPECT_EQ(own[f].words, players[f].words) << "frame " << f + 1 << " " << names[extra];
    }
}

// A looping clip's events fire once a cycle, each on the frame whose step reaches it, whichever way
// the clip's time runs: a script's node at its own speed (it records no state speed), a state at its
// speed (a negative one mirrors the clip: it starts at the end). Steps of 1/8 s land exactly on the
// cycles' ends, where an event at 0 fires as the step reaches it. Reverse play enters at the clip's
// far end, so an event at 0 first fires a cycle later.
TEST_F(AnimatorTest, ALoopingClipsEventsFireOnceACycleOnTheFrameThatReachesThemEitherWay)
{
    typedef std::vector<std::pair<int, std::string> > Fired; // frame, event
    struct Case
    {
        const char* what;
        bool script;
        float speed;
        Fired fired; // frames 1 to 16
    };
    const Case cases[] = {
        {"script node forward", true, 1.0f,
         {{1, "At0"}, {4, "At45"}, {7, "At85"}, {8, "At0"}, {12, "At45"}, {15, "At85"}, {16, "At0"}}},
        {"script node reversed", true, -1.0f,
         {{2, "At85"}, {5, "At45"}, {8, "At0"}, {10, "At85"}, {13, "At45"}, {16, "At0"}}},
        {"script node reversed at half speed", true, -0.5f, {{3, "At85"}, {9, "At45"}, {16, "At0"}}},
        {"state forward", false, 1.0f,
         {{1, "At0"}, {4, "At45"}, {7, "At85"}, {8, "At0"}, {12, "At45"}, {15, "At85"}, {16, "At0"}}},
        {"state reversed", false, -1.0f,
         {{2, "At85"}, {5, "At45"}, {8, "At0"}, {10, "At85"}, {13, "At45"}, {16, "At0"}}},
    };
    gDelta = 0.125f;
    InitializeBatchDelete();
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        Character c = NewCharacter();
        AnimationClip* clip = WalkClip(false);
        std::vector<AnimationEvent> events;
        for (const std::pair<float, const char*>& at : {std::make_pair(0.0f, "At0"), std::make_pair(0.45f, "At45"), std::make_pair(0.85f, "At85")})
        {
            AnimationEvent event = clip->GetEvents()[0];
            event.time = at.first;
            event.functionName = at.second;
            events.push_back(event);
        }
        clip->SetRuntimeEvents(events);
        AnimatorController* controller = NewController("One");
        TestSupport::FillStateController(*controller, {"Walk"}, {}, {PPtr<AnimationClip>(clip)}, {}, {}, {}, {}, 1,
                                         {test.script ? 1.0f : test.speed});
        c.animator->SetRuntimeAnimatorController(controller);
        AnimationClipPlayable* node = nullptr;
        if (test.script)
        {
            node = OSTRA_NEW(AnimationClipPlayable, kMemDirector)();
            node->SetClip(clip);
            node->SetSpeed(test.speed);
            c.animator->Play(node, nullptr);
        }
        DirectorManager& director = GetDirectorManager();
        Fired fired;
        for (int frame = 1; frame <= 16; ++frame)
        {
            director.OnAdvanceTime();
            PlayableController* playables = c.animator->GetController();
            ASSERT_NE(nullptr, playables);
            uint64_t hash = 0;
            playables->PrepareFrame(node != nullptr ? static_cast<Playable*>(node) : c.animator->GetControllerPlayable(), hash);
            ASSERT_TRUE(c.animator->Prepare());
            c.animator->InitStep(gDelta);
            Animator::ProcessAnimationsJob(c.animator);
            for (const AnimationClipEventInfo& record : c.animator->GetPendingEvents())
                record.clip->VisitAnimationEvents(record.previousTime, record.time, record.effectiveSpeed < 0.0f,
                                                  [&](AnimationEvent& event, double) { fired.push_back({frame, event.functionName.c_str()}); });
            c.animator->FireAnimationEvents();
            if (node == nullptr)
                c.animator->GetControllerPlayable()->ClearFirstEvaluationFlag();
        }
        EXPECT_EQ(test.fired, fired);
        DestroyObjectHighLevel(c.root);
    }
}

// A clip's float curve on a child's active flag reaches it through the frame's main-thread write:
// the child goes off and on as the curve does, and its position, bound beside it, is written all
// the while (off or on).
TEST_F(AnimatorTest, AFloatCurveOnAChildsActiveFlagSwitchesItThroughTheFrame)
{
    InitializeBatchDelete();
    Character c = NewCharacter();
    // On up to 0.45 s, off from 0.5 s to the end; flat between, so that a frame's value is 1 or 0.
    AnimationCurveTpl<float> active;
    for (const std::pair<float, float>& key : {std::make_pair(0.0f, 1.0f), std::make_pair(0.45f, 1.0f), std::make_pair(0.5f, 0.0f),
                                               std::make_pair(1.0f, 0.0f)})
    {
        KeyframeTpl<float> k;
        k.time = key.first;
        k.value = key.second;
        k.inSlope = k.outSlope = 0.0f;
        active.AddKey(k);
    }
    StoredMuscleClip::BoundFloatCurve flag;
    flag.binding.path = trelim::HashKeyString("Child");
    flag.binding.attribute = trelim::HashKeyString("m_IsActive");
    flag.binding.classID = GameObject::GetClassIDStatic();
    flag.curve = active;
    AnimationClip* clip = Keep(TestWalk::MakeClip(false, {flag}));
    ASSERT_NE(nullptr, clip->GetRuntimeAsset());
    c.animator->SetRuntimeAnimatorController(Controller(clip));
    ASSERT_TRUE(c.animator->IsInitialized());
    for (int frame = 1; frame <= 12; ++frame)
    {
        Frame();
        const float t = std::fmod(0.1f * frame, 1.0f);
        const bool on = t < 0.45f || t > 0.99f;
        EXPECT_EQ(on, c.child->IsSelfActive()) << "frame " << frame;
        ExpectNear(Vector3f(t, 2.0f * t, 0.0f), c.ChildPosition(), "child", frame);
    }
    DestroyObjectHighLevel(c.root);
}

namespace AnimatorTestsSupport
{
// States A and B over clips 0-3: A plays a 1D tree of clips 0, 1 and 2 on the float "Speed"
// (thresholds 0, 0.5, 1), B plays clip 3; A goes to B on the bool "Go" over 0.25 and B back to A
// on "Back" over 0.2. With `synced`, a second layer at weight 0.5 runs the machine's second motion
// set (clip 3 in A, clip 1 in B) and its weight takes part in the states' timing.
void FillSpeedMachine(AnimatorController& controller, const std::vector<PPtr<AnimationClip> >& clips, bool synced)
{
    using namespace trelim;
    using namespace trelim::animation;
    using TestSupport::ControllerNameHash;
    memory::ChainedAllocator& allocator = controller.ResetAllocator();
    allocator.Reserve(1 << 16);
    AnimatorController::TOSMap names;
    const char* parameterNames[] = {"Go", "Back", "Speed"};
    const uint32_t types[] = {kValueBool, kValueBool, kValueFloat};
    ValueArrayConstant* layout = TestSupport::CreateParameterLayout(parameterNames, types, 3, allocator, names);
    ValueArray* defaults = CreateValueArray(layout, allocator);
    const auto transition = [&](const char* parameter, uint32_t to, float duration, const char* name) {
        statemachine::ConditionConstant* condition =
            statemachine::CreateConditionConstant(statemachine::kConditionModeIf, ControllerNameHash(parameter), 0.0f, allocator);
        return statemachine::CreateTransitionConstant(&condition, 1, to, duration, 0.0f, 0.0f, false, false,
                                                      statemachine::kInterruptionNone, false, false, ControllerNameHash(name),
                                                      ControllerNameHash(name), 0, allocator);
    };
    statemachine::TransitionConstant* toB = transition("Go", 1, 0.25f, "A -> B");
    statemachine::TransitionConstant* toA = transition("Back", 0, 0.2f, "B -> A");
    const uint32_t children[] = {1, 2, 3};
    const float thresholds[] = {0.0f, 0.5f, 1.0f};
    BlendTreeNodeConstant* nodes[4] = {CreateBlendTreeNodeConstant(ControllerNameHash("Speed"), 3, children, thresholds, allocator),
                                       CreateBlendTreeNodeConstant(0, 1.0f, false, 0.0f, allocator),
                                       CreateBlendTreeNodeConstant(1, 1.0f, false, 0.0f, allocator),
                                       CreateBlendTreeNodeConstant(2, 1.0f, false, 0.0f, allocator)};
    BlendTreeConstant* aTrees[2] = {CreateBlendTreeConstant(nodes, 4, allocator), CreateBlendTreeConstant(3, allocator)};
    BlendTreeConstant* bTrees[2] = {CreateBlendTreeConstant(3, allocator), CreateBlendTreeConstant(1, allocator)};
    const uint32_t motionSets = synced ? 2 : 1;
    const uint32_t a = ControllerNameHash("A"), b = ControllerNameHash("B");
    names[a] = "A";
    names[b] = "B";
    statemachine::StateConstant* states[2] = {
        statemachine::CreateStateConstant(&toB, 1, 1.0f, 0, false, true, false, 0, 0.0f, 0, aTrees, motionSets, a, a,
                                          ControllerNameHash("Base.A"), 0, true, allocator),
        statemachine::CreateStateConstant(&toA, 1, 1.0f, 0, false, true, false, 0, 0.0f, 0, bTrees, motionSets, b, b,
                                          ControllerNameHash("Base.B"), 0, true, allocator)};
    statemachine::StateMachineConstant* machine =
        statemachine::CreateStateMachineConstant(states, 2, 0, nullptr, 0, nullptr, 0, motionSets, allocator);
    LayerConstant* layers[2] = {CreateLayerConstant(0, 0, allocator), CreateLayerConstant(0, 1, allocator)};
    layers[0]->m_Binding = ControllerNameHash("Base");
    layers[0]->m_DefaultWeight = 1.0f;
    layers[1]->m_Binding = ControllerNameHash("Synced");
    layers[1]->m_DefaultWeight = 0.5f;
    layers[1]->m_SyncedLayerAffectsTiming = true;
    names[layers[0]->m_Binding] = "Base";
    names[layers[1]->m_Binding] = "Synced";
    ControllerConstant* constant = CreateControllerConstant(motionSets, layers, 1, &machine, layout, defaults, 0, allocator);
    controller.SetAsset(constant, 1 << 16, names, clips);
}
} // namespace AnimatorTestsSupport

// The controller workspace made as one block plays each frame as the workspace made of an
// allocation for each piece: every record (the graph's weights, times and leaf states, each
// machine's memory and output, the values and the child's Transform) after each frame, bit for bit.
// The controllers: one state playing a clip; two states, a transition taken and none interrupting
// it; a 1D blend tree; a direct tree with an exit-time transition its destination's transitions
// interrupt; two layers, the second synced; one Animator's controller swapped twice, and one
// that a script binds again (its graph and records made anew) and then gives an override of its
// controller.
TEST_F(AnimatorTest, TheControllerWorkspaceInOneBlockPlaysEachFrameAsItsPiecesDo)
{
    using TestSupport::ControllerNameHash;
    const int kFrames = 32;
    enum Shape
    {
        kOneClip,
        kTwoStates,
        kSpeedTree,
        kDirectTreeInterrupted,
        kSynced
    };
    const auto fill = [](AnimatorController& controller, Shape shape, const std::vector<PPtr<AnimationClip> >& clips) {
        switch (shape)
        {
            case kOneClip:
                TestSupport::FillStateController(controller, {"Walk"}, {}, {clips[0]});
                break;
            case kTwoStates:
                TestSupport::FillStateController(controller, {"A", "B"}, {"Go", "Back"}, clips, {}, {}, {{0, 1, "Go", 0.3f}, {1, 0, "Back", 0.2f}});
                break;
            case kSpeedTree:
                FillSpeedMachine(controller, clips, false);
                break;
            case kDirectTreeInterrupted:
                FillMachine(controller, clips);
                break;
            case kSynced:
                FillSpeedMachine(controller, clips, true);
                break;
        }
    };
    enum Change
    {
        kSwap,     // another controller of the given shape
        kRebind,   // Animator.Rebind()
        kOverride  // an override of the Animator's first controller
    };
    struct Step
    {
        int frame; // 0: none
        Change change;
        Shape shape;
    };
    struct Case
    {
        const char* what;
        Shape first;
        Step steps[2];
    };
    const Case cases[] = {
        {"one state playing a clip", kOneClip, {}},
        {"two states, a transition not interrupted", kTwoStates, {}},
        {"a 1D blend tree", kSpeedTree, {}},
        {"a direct tree, a transition interrupted", kDirectTreeInterrupted, {}},
        {"two layers, one synced", kSynced, {}},
        {"the controller swapped twice", kOneClip, {{9, kSwap, kDirectTreeInterrupted}, {19, kSwap, kSynced}}},
        {"bound again by a script, then an override", kDirectTreeInterrupted, {{12, kRebind, kOneClip}, {22, kOverride, kOneClip}}},
    };
    const uint32_t go = ControllerNameHash("Go"), back = ControllerNameHash("Back"), speed = ControllerNameHash("Speed");
    const uint32_t a = ControllerNameHash("A"), b = ControllerNameHash("B");
    InitializeBatchDelete();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<uint32_t> > runs[2];
        for (int pieces = 0; pieces < 2; ++pieces)
        {
            trelim::animation::SetControllerWorkspaceInPiecesForTests(pieces == 1);
            std::vector<PPtr<AnimationClip> > clips = MachineClips();
            const auto newController = [&](Shape shape) {
                AnimatorController* controller = NewController("Shaped");
                fill(*controller, shape, clips);
                return controller;
            };
            Character character = MakeCharacter();
            ::Animator& animator = *character.animator;
            AnimatorController* controller = newController(c.first);
            animator.SetRuntimeAnimatorController(controller);
            for (int k = 1; k <= kFrames; ++k)
            {
                for (const Step& step : c.steps)
                {
                    if (step.frame != k)
                        continue;
                    if (step.change == kSwap)
                        animator.SetRuntimeAnimatorController(newController(step.shape));
                    else if (step.change == kRebind)
                        animator.Rebind();
                    else
                    {
                        animator.SetRuntimeAnimatorController(NewOverride(controller));
                    }
                }
                // Parameters a controller lacks are refused and change nothing.
                animator.SetFloat(speed, 0.5f + 0.5f * std::sin(0.6f * k));
                animator.SetFloat(a, 0.5f + 0.5f * std::sin(0.7f * k));
                animator.SetFloat(b, 0.5f - 0.5f * std::cos(0.3f * k));
                animator.SetBool(go, k % 10 == 4);
                animator.SetBool(back, k == 7 || k == 27);
                if (k == 3 || k == 14 || k == 24)
                    animator.SetTrigger(go);
                Frame();
                const trelim::animation::ControllerWorkspace* workspace = animator.GetControllerWorkspace();
                ASSERT_NE(nullptr, workspace) << "frame " << k;
                EXPECT_EQ(pieces == 0, workspace->inOneAllocation) << "frame " << k;
                RecordWords words;
                words.Animator(animator, character.Root(), *character.child->QueryComponent<Transform>());
                runs[pieces].push_back(words.words);
            }
            trelim::animation::SetControllerWorkspaceInPiecesForTests(false);
            DestroyObjectHighLevel(character.root);
        }
        ExpectFramesAlike(runs);
    }
    CleanupBatchDelete();
}

// The controller input held in the controller node plays each frame as the input made as an
// allocation of its own: every record after each frame (the speed the input holds among them) and
// each layer's pending request, bit for bit. Each case changes, in the frames named, what the input
// holds or what makes it anew: the speed set by a script (zero and reversed too), state requests,
// a request left pending by a rebind or a controller swap (to one of another layer count) in the
// same frame, the Animator disabled and enabled, culled and seen, its controller taken away and
// given back.
TEST_F(AnimatorTest, TheControllerInputInTheNodePlaysEachFrameAsAnInputApart)
{
    using TestSupport::ControllerNameHash;
    const int kFrames = 24;
    enum Change
    {
        kNone,
        kSpeed,      // Animator.speed = value
        kRequest,    // a jump to state B, then to A at the value's normalized time
        kRebind,     // Animator.Rebind()
        kSwapSynced, // another controller, two layers
        kSwapOne,    // another controller, one state
        kDisable,
        kEnable,
        kCull,       // culled completely, unseen
        kSee,        // its renderer seen
        kRemove,     // no controller
        kRestore     // the first controller again
    };
    struct Step
    {
        int frame;
        Change change;
        float value;
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"the speed set by a script", {{2, kSpeed, 1.5f}, {5, kSpeed, 0.0f}, {8, kSpeed, -0.75f}, {12, kSpeed, 1.0f}, {13, kSpeed, 2.25f}}},
        {"state requests", {{3, kRequest, 0.25f}, {9, kRequest, 0.6f}, {10, kSpeed, 0.5f}, {15, kRequest, 0.0f}}},
        {"a request and a speed, then a rebind", {{4, kSpeed, 1.75f}, {6, kRequest, 0.4f}, {6, kRebind, 0.0f}, {11, kRequest, 0.2f}}},
        {"a request, then swaps", {{5, kRequest, 0.3f}, {5, kSwapSynced, 0.0f}, {10, kSpeed, 0.5f}, {14, kSwapOne, 0.0f}, {18, kRequest, 0.1f}}},
        {"disabled and enabled", {{3, kSpeed, 2.0f}, {4, kDisable, 0.0f}, {6, kSpeed, 0.5f}, {7, kRequest, 0.5f}, {9, kEnable, 0.0f}}},
        {"culled and seen", {{3, kCull, 0.0f}, {5, kSpeed, 1.25f}, {7, kRequest, 0.3f}, {10, kSee, 0.0f}, {12, kSpeed, 0.0f}}},
        {"the controller taken away and given back", {{4, kRequest, 0.2f}, {5, kRemove, 0.0f}, {6, kSpeed, 0.8f}, {9, kRestore, 0.0f}, {12, kRequest, 0.7f}}},
    };
    const uint32_t go = ControllerNameHash("Go"), speed = ControllerNameHash("Speed");
    const uint32_t a = ControllerNameHash("Base.A"), b = ControllerNameHash("Base.B");
    InitializeBatchDelete();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<uint32_t> > runs[2];
        for (int apart = 0; apart < 2; ++apart)
        {
            AnimatorControllerPlayable::SetControllerInputApartForTests(apart == 1);
            std::vector<PPtr<AnimationClip> > clips = MachineClips();
            AnimatorController* first = NewController("Two states");
            TestSupport::FillStateController(*first, {"A", "B"}, {"Go", "Back"}, clips, {}, {}, {{0, 1, "Go", 0.3f}, {1, 0, "Back", 0.2f}});
            Character character = MakeCharacter(true);
            ::Animator& animator = *character.animator;
            Renderer& renderer = Add<MeshRenderer>(*character.child);
            animator.SetRuntimeAnimatorController(first);
            for (int k = 1; k <= kFrames; ++k)
            {
                for (const Step& step : c.steps)
                {
                    if (step.frame != k)
                        continue;
                    switch (step.change)
                    {
                        case kNone:
                            break;
                        case kSpeed:
                            animator.SetSpeed(step.value);
                            break;
                        case kRequest:
                            animator.GotoState(0, k % 2 == 0 ? b : a, step.value, 0.25f, 0.0f);
                            break;
                        case kRebind:
                            animator.Rebind();
                            break;
                        case kSwapSynced:
                        {
                            AnimatorController* synced = NewController("Synced");
                            FillSpeedMachine(*synced, clips, true);
                            animator.SetRuntimeAnimatorController(synced);
                            break;
                        }
                        case kSwapOne:
                        {
                            AnimatorController* one = NewController("One");
                            TestSupport::FillStateController(*one, {"Walk"}, {}, {clips[0]});
                            animator.SetRuntimeAnimatorController(one);
                            break;
                        }
                        case kDisable:
                            animator.SetEnabled(false);
                            break;
                        case kEnable:
                            animator.SetEnabled(true);
                            break;
                        case kCull:
                            animator.SetCullingMode(kCullCompletely);
                            animator.Rebind();
                            renderer.RendererBecameInvisible();
                            break;
                        case kSee:
                            renderer.RendererBecameVisible();
                            break;
                        case kRemove:
                            animator.SetRuntimeAnimatorController(nullptr);
                            break;
                        case kRestore:
                            animator.SetRuntimeAnimatorController(first);
                            break;
                    }
                }
                // Parameters a controller lacks are refused and change nothing.
                animator.SetFloat(speed, 0.5f + 0.5f * std::sin(0.6f * k));
                animator.SetBool(go, k % 7 == 3);
                Frame();
                RecordWords words;
                const trelim::animation::ControllerInput* input = animator.GetControllerInput();
                words.Word(input != nullptr ? 1u : 0u);
                if (input == nullptr)
                {
                    runs[apart].push_back(words.words);
                    continue;
                }
                const AnimatorControllerPlayable* node = animator.GetControllerPlayable();
                ASSERT_NE(nullptr, node) << "frame " << k;
                const char* const at = reinterpret_cast<const char*>(input);
                const bool inNode = at >= reinterpret_cast<const char*>(node) && at < reinterpret_cast<const char*>(node + 1);
                EXPECT_EQ(apart == 0, inNode) << "frame " << k;
                const trelim::animation::ControllerConstant* constant = node->GetMemory().constant;
                ASSERT_NE(nullptr, constant) << "frame " << k;
                words.Word(input->reserved[0]);
                words.Word(input->reserved[1]);
                for (uint32_t l = 0; l < constant->m_LayerCount; ++l)
                {
                    const trelim::animation::GotoStateInfo& request = input->gotoStateInfos[l];
                    words.Word(request.m_StateID);
                    words.Float(request.m_NormalizedTime);
                    words.Float(request.m_TransitionDuration);
                    words.Float(request.m_TransitionTime);
                    words.Float(request.m_TimeOffset);
                    words.Word(request.m_FixedDuration ? 1u : 0u);
                }
                words.Animator(animator, character.Root(), *character.child->QueryComponent<Transform>());
                runs[apart].push_back(words.words);
            }
            AnimatorControllerPlayable::SetControllerInputApartForTests(false);
            DestroyObjectHighLevel(character.root);
        }
        ExpectFramesAlike(runs);
    }
    CleanupBatchDelete();
}

// A controller's clips changing under a playing Animator (an override's clip swapped, with a rebind or
// without; the stored controller refilled in place, to the same shape or another) reach the Animator as
// the controller's change notice: it binds again to the controller's current clip bindings before its
// next frame, so no clip node reads the bindings freed with the old ones.
TEST_F(AnimatorTest, AControllersClipsChangingUnderAPlayingAnimatorAreBoundAgainBeforeTheNextFrame)
{
    enum Change
    {
        kOverrideRebind,
        kOverrideKeep,
        kRefillSameShape,
        kRefillOtherShape
    };
    InitializeBatchDelete();
    for (Change change : {kOverrideRebind, kOverrideKeep, kRefillSameShape, kRefillOtherShape})
    {
        SCOPED_TRACE((int)change);
        std::vector<PPtr<AnimationClip> > clips = MachineClips();
        AnimatorController* controller = NewController("Shaped");
        FillMachine(*controller, clips);
        Character character = MakeCharacter();
        ::Animator& animator = *character.animator;
        RuntimeAnimatorController* played = controller;
        AnimatorOverrideController* over = nullptr;
        if (change == kOverrideRebind || change == kOverrideKeep)
        {
            over = NewOverride(controller);
            played = over;
        }
        animator.SetRuntimeAnimatorController(played);
        for (int k = 1; k <= 16; ++k)
        {
            if (k == 5 || k == 11)
            {
                if (over != nullptr)
                    over->SetClip(k == 5 ? clips[1] : clips[3], k == 5 ? clips[3] : clips[2], change == kOverrideRebind);
                else if (change == kRefillSameShape)
                    FillMachine(*controller, clips);
                else
                    TestSupport::FillStateController(*controller, {"A", "B"}, {"Go"}, clips);
            }
            Frame();
            ASSERT_TRUE(animator.IsInitialized()) << "frame " << k;
            EXPECT_EQ(played->GetAnimationSetBindings(), animator.GetBindingsDataSet().m_AnimationSetBindings) << "frame " << k;
            const Vector3f p = character.ChildPosition();
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << "frame " << k;
        }
        DestroyObjectHighLevel(character.root);
    }
    CleanupBatchDelete();
}
