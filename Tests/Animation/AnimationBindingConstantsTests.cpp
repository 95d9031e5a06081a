// The binding constants over real hierarchies: which avatar nodes and transform values bind, the
// constant values cut from the layout, the defaults read from the scene, the writes and the
// destruction notices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Animation/AvatarFixture.h"
#include "Animation/ClipSet.h"
#include "Runtime/Animation/AnimationBindingConstants.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Objects/EventManager.h"

namespace BindingConstantsTestsSupport
{
using namespace OstraEngine::Animation;
using namespace ClipSetSupport;

// A constant position this far from the held one, and whether the layout drops it (within 1e-5).
struct CutCase
{
    float offset;
    bool cut;
};
const CutCase kCutCases[] = {{0.0f, true}, {0.5e-5f, true}, {2e-5f, false}};

// What a hand-made constant keeps beside its bindings for the transform write: nothing (the
// bindings and their transforms are read), the places (read in place of them), or the places and
// the leading positions' indices (read in place of the places while they lie in one hierarchy).
enum KeptRecords
{
    kBindingsRead,
    kPlacesKept,
    kIndicesKept
};
const char* const kKeptRecordNames[] = {"bindings read", "places kept", "places and indices kept"};

class BindingConstantsTest : public AvatarFixture, protected ClipSet
{
protected:
    void SetUp() override
    {
        AvatarFixture::SetUp();
        m_EventFunctions = GetObjectEventFunctions();
        SetObjectEventFunctions(GetEventManagerObjectEventFunctions());
        InitializeGenericAnimationBindingCache();
    }
    void TearDown() override
    {
        CleanupGenericAnimationBindingCache();
        AvatarFixture::TearDown();
        SetObjectEventFunctions(m_EventFunctions);
    }

    // Root -> Arm (at 1, 2, 3) -> Hand, as a generic avatar whose pose is the hierarchy's.
    Transform& Arm()
    {
        Transform& root = Node("Root", nullptr);
        Transform& arm = Node("Arm", &root, Vector3f(1, 2, 3));
        Node("Hand", &arm);
        m_Avatar = NewAvatar();
        AvatarBuilder::Options options;
        options.readLocalPose = true;
        EXPECT_EQ(std::string(), AvatarBuilder::BuildAvatar(*m_Avatar, *root.GetGameObject(), HumanDescription(), options));
        return root;
    }

    // A flattened hierarchy: a root with the named direct children only.
    Transform& Flattened(std::initializer_list<const char*> children)
    {
        Transform& root = Node("Root", nullptr);
        for (const char* name : children)
            Node(name, &root);
        return root;
    }

    Transform* Child(Transform& root, const char* name)
    {
        for (size_t i = 0; i < root.GetChildrenCount(); ++i)
            if (std::string(root.GetChild(i).GetName()) == name)
                return &root.GetChild(i);
        return nullptr;
    }

    // A direct child of the root drawing a skinned mesh whose root bone is `rootBone`.
    Transform& SkinnedChild(Transform& root, const char* name, const char* rootBone)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(mesh->GetInstanceID());
        mesh->SetRootBoneNameHash(trelim::HashKeyString(rootBone));
        GameObject& go = CreateGameObject(name, "Transform", "SkinnedMeshRenderer", nullptr);
        m_Objects.push_back(go.GetInstanceID());
        go.QueryComponent<SkinnedMeshRenderer>()->SetMesh(mesh);
        Transform& transform = *go.QueryComponent<Transform>();
        transform.SetParent(&root, Transform::kLocalValuesStay);
        return transform;
    }

    const ObjectEventFunctions* m_EventFunctions = nullptr;
    Avatar* m_Avatar = nullptr;
};

// A flattened hierarchy keeps the root's direct children that stand for avatar nodes (found by name),
// a skinned mesh following its root bone's node even where its own name is no node; deeper
// transforms and unknown names are left out, and a destroyed exposed transform is unbound.
TEST_F(BindingConstantsTest, FlattenedHierarchiesExposeTheRootsChildrenThatStandForNodes)
{
    Transform& full = Humanoid();
    Node("Prop", &full.GetChild(0).GetChild(0).GetChild(0).GetChild(0));
    Avatar* avatar = NewAvatar();
    AvatarBuilder::Options options;
    options.avatarType = kAvatarTypeHuman;
    ASSERT_EQ(std::string(), AvatarBuilder::BuildAvatar(*avatar, *full.GetGameObject(), HumanoidDescription(), options));
    const trelim::animation::AvatarConstant* constant = avatar->GetAsset();
    const trelim::skeleton::Skeleton& skeleton = *constant->m_AvatarSkeleton;
    const int hips = trelim::skeleton::SkeletonFindNode(skeleton, trelim::HashKeyString("Hips"));
    const int wrist = trelim::skeleton::SkeletonFindNode(skeleton, trelim::HashKeyString("Hips/Spine/Chest/LeftShoulder/LeftArm/LeftElbow/LeftWrist"));
    const int prop = trelim::skeleton::SkeletonFindNode(skeleton, trelim::HashKeyString("Hips/Spine/Chest/Head/Prop"));
    ASSERT_GE(hips, 0);
    ASSERT_GE(wrist, 0);
    ASSERT_GE(prop, 0);
    EXPECT_EQ(wrist, SkeletonFindNodeIndexByNameID(constant, trelim::HashKeyString("LeftWrist")));
    EXPECT_EQ(-1, SkeletonFindNodeIndexByNameID(constant, trelim::HashKeyString("Nothing")));

    Transform& root = Flattened({"LeftWrist", "Unknown", "Prop"});
    Node("Head", Child(root, "LeftWrist"));
    SkinnedChild(root, "Body", "Hips");
    SkinnedChild(root, "Cape", "NoSuchBone");
    AvatarBindingConstant* bindings = CreateAvatarBindingConstantOpt(root, constant, m_Allocator);
    ASSERT_NE(bindings, nullptr);
    EXPECT_EQ(0u, bindings->skeletonBindingsCount);
    EXPECT_EQ(nullptr, bindings->skeletonBindings);
    EXPECT_EQ(nullptr, bindings->defaultSkeletonPose);
    struct Expected
    {
        const char* name;
        int node, update;
    } expected[] = {{"LeftWrist", wrist, wrist}, {"Prop", prop, prop}, {"Body", -1, hips}};
    ASSERT_EQ(3u, bindings->exposedTransformCount);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Child(root, expected[i].name), bindings->exposedTransforms[i].transform) << i;
        EXPECT_EQ(expected[i].node, bindings->exposedTransforms[i].skeletonIndex) << i;
        EXPECT_EQ(expected[i].update, bindings->exposedTransforms[i].updateSkeletonIndex) << i;
    }
    DestroyObjectHighLevel(Child(root, "Prop")->GetGameObject());
    EXPECT_EQ(nullptr, bindings->exposedTransforms[1].transform);
    EXPECT_NE(nullptr, bindings->exposedTransforms[0].transform);
    DestroyAvatarBindingConstant(bindings, m_Allocator);
    // Once unregistered, destroying another exposed transform reaches no freed constant.
    DestroyObjectHighLevel(Child(root, "Body")->GetGameObject());
}

// Over a flattened hierarchy the avatar's pose stands for the transforms: constant values are
// compared with it (not with the exposed transforms, which sit elsewhere) and the defaults come from
// it; float values bind to the exposed transform of their node; scale flags follow the scale
// bindings down the skeleton, never onto a human node.
TEST_F(BindingConstantsTest, FlattenedHierarchiesTakeTheirTransformValuesFromTheAvatarPose)
{
    for (const CutCase& c : kCutCases)
    {
        Clear();
        Transform& full = Arm();
        const trelim::animation::AvatarConstant* constant = m_Avatar->GetAsset();
        const trelim::skeleton::Skeleton& skeleton = *constant->m_AvatarSkeleton;
        const int arm = trelim::skeleton::SkeletonFindNode(skeleton, trelim::HashKeyString("Arm"));
        const int hand = trelim::skeleton::SkeletonFindNode(skeleton, trelim::HashKeyString("Arm/Hand"));
        ASSERT_GE(arm, 0);
        ASSERT_GE(hand, 0);
        ASSERT_EQ(Vector3f(1, 2, 3), Vector3f(constant->m_AvatarSkeletonPose->m_X[arm].t));
        DestroyObjectHighLevel(full.GetGameObject());

        Transform& root = Flattened({"Hand", "Arm"});
        AddClip({{TransformCurve("Arm", kBindTransformRotation), true, {}},
                 {TransformCurve("Arm", kBindTransformScale), true, {}},
                 {OtherCurve(1, trelim::HashKeyString("m_IsActive"), 0, false, "Arm/Hand"), true, {}},
                 {TransformCurve("Arm", kBindTransformPosition), false, {1, 2 + c.offset, 3}}});
        AnimationSetBindings* set = Build();
        ASSERT_EQ(2u, set->transformBindingsNonConstantCount);
        AvatarBindingConstant* avatarBindings = CreateAvatarBindingConstantOpt(root, constant, m_Allocator);
        ASSERT_EQ(2u, avatarBindings->exposedTransformCount);
        AnimatorGenericBindingConstant* bindings =
            CreateAnimatorGenericBindingsOpt(*set, root, constant, nullptr, avatarBindings, true, m_Allocator);
        ASSERT_NE(bindings, nullptr);
        EXPECT_EQ(0u, bindings->transformBindingsCount);
        EXPECT_EQ(c.cut, bindings->allConstantsMatch) << c.offset;
        const trelim::animation::ControllerBindingConstant& controller = *bindings->controllerBindingConstant;
        EXPECT_EQ(c.cut ? 3u : 4u, controller.m_Values->m_Count) << c.offset;
        EXPECT_EQ(0, controller.m_SkeletonTQSMap[arm].m_QIndex);
        EXPECT_EQ(0, controller.m_SkeletonTQSMap[arm].m_SIndex);
        EXPECT_EQ(c.cut ? -1 : 0, controller.m_SkeletonTQSMap[arm].m_TIndex) << c.offset;
        if (!c.cut)
        {
            EXPECT_EQ(Vector3f(1, 2, 3), Vector3f(controller.m_DefaultValues->m_PositionValues[0]));
        }
        // The scale on Arm reaches Hand below it in the skeleton.
        ASSERT_NE(nullptr, bindings->exposedTransformScaleFlags);
        EXPECT_EQ(1, bindings->exposedTransformScaleFlags[0]);
        EXPECT_EQ(1, bindings->exposedTransformScaleFlags[1]);
        ASSERT_EQ((uint32_t)kBindGameObjectActive, bindings->genericBindings[0].bindType);
        EXPECT_EQ(Child(root, "Hand")->GetGameObjectPtr(), bindings->genericBindings[0].targetObject);
        DestroyAnimatorGenericBindings(bindings, m_Allocator);
        DestroyAvatarBindingConstant(avatarBindings, m_Allocator);
        DestroyAnimationSetBindings(set, m_Allocator);
    }

    // A human avatar: Hips (a human node) takes no scale though a binding names it, nor does Prop
    // below Head; Prop's own binding gives it scale.
    Clear();
    Transform& full = Humanoid();
    Node("Prop", &full.GetChild(0).GetChild(0).GetChild(0).GetChild(0));
    Node("Tail", &full.GetChild(0));
    Avatar* avatar = NewAvatar();
    AvatarBuilder::Options options;
    options.avatarType = kAvatarTypeHuman;
    ASSERT_EQ(std::string(), AvatarBuilder::BuildAvatar(*avatar, *full.GetGameObject(), HumanoidDescription(), options));
    Transform& root = Flattened({"Hips", "Tail", "Prop", "Head"});
    for (bool propScaled : {false, true})
    {
        Clear();
        std::vector<SetCurveRow> rows = {{TransformCurve("Hips", kBindTransformScale), true, {}}};
        if (propScaled)
            rows.push_back({TransformCurve("Hips/Spine/Chest/Head/Prop", kBindTransformScale), true, {}});
        AddClip(rows);
        AnimationSetBindings* set = Build();
        AvatarBindingConstant* avatarBindings = CreateAvatarBindingConstantOpt(root, avatar->GetAsset(), m_Allocator);
        ASSERT_EQ(4u, avatarBindings->exposedTransformCount);
        AnimatorGenericBindingConstant* bindings =
            CreateAnimatorGenericBindingsOpt(*set, root, avatar->GetAsset(), nullptr, avatarBindings, false, m_Allocator);
        ASSERT_NE(nullptr, bindings->exposedTransformScaleFlags);
        const uint8_t expected[] = {0, 0, propScaled ? (uint8_t)1 : (uint8_t)0, 0};
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(expected[i], bindings->exposedTransformScaleFlags[i]) << avatarBindings->exposedTransforms[i].transform->GetName();
        DestroyAnimatorGenericBindings(bindings, m_Allocator);
        DestroyAvatarBindingConstant(avatarBindings, m_Allocator);
        DestroyAnimationSetBindings(set, m_Allocator);
    }
}

// A human avatar binds its human nodes and the chain from the hips up, reading their pose; a
// generic one binds none. A destroyed bound transform leaves its node unbound.
TEST_F(BindingConstantsTest, AvatarBindingsHoldTheHumanNodesOfAHumanAvatarAndNoneOfAGenericOne)
{
    for (bool human : {false, true})
    {
        Transform& root = Humanoid();
        Node("Prop", &root.GetChild(0).GetChild(0).GetChild(0).GetChild(0));
        Avatar* avatar = NewAvatar();
        AvatarBuilder::Options options;
        options.avatarType = human ? kAvatarTypeHuman : kAvatarTypeGeneric;
        options.readLocalPose = true;
        ASSERT_EQ(std::string(), AvatarBuilder::BuildAvatar(*avatar, *root.GetGameObject(),
                                                            human ? HumanoidDescription() : HumanDescription(), options));
        const trelim::animation::AvatarConstant& constant = *avatar->GetAsset();
        AvatarBindingConstant* bindings = CreateAvatarBindingConstant(root, &constant, m_Allocator);
        ASSERT_NE(bindings, nullptr);
        const trelim::skeleton::Skeleton& skeleton = *constant.m_AvatarSkeleton;
        EXPECT_EQ(skeleton.m_Count, bindings->skeletonBindingsCount);
        EXPECT_EQ(root.GetGameObject()->GetInstanceID(), bindings->rootGameObjectInstanceID);
        const int hips = trelim::skeleton::SkeletonFindNode(skeleton, trelim::HashKeyString("Hips"));
        const int wristNode =
            trelim::skeleton::SkeletonFindNode(skeleton, trelim::HashKeyString("Hips/Spine/Chest/LeftShoulder/LeftArm/LeftElbow/LeftWrist"));
        ASSERT_GE(hips, 0);
        ASSERT_GE(wristNode, 0);
        Transform* wrist = bindings->skeletonBindings[wristNode];
        if (!human)
        {
            EXPECT_EQ(0u, bindings->transformChangedMask);
            for (uint32_t i = 0; i < bindings->skeletonBindingsCount; ++i)
                EXPECT_EQ(nullptr, bindings->skeletonBindings[i]) << i;
        }
        else
        {
            EXPECT_EQ(3u, bindings->transformChangedMask);
            EXPECT_EQ(&root, bindings->skeletonBindings[0]);
            const int prop = trelim::skeleton::SkeletonFindNode(skeleton, trelim::HashKeyString("Hips/Spine/Chest/Head/Prop"));
            ASSERT_GE(prop, 0);
            EXPECT_EQ(nullptr, bindings->skeletonBindings[prop]);
            EXPECT_EQ(root.GetChild(0).GetName(), std::string(bindings->skeletonBindings[hips]->GetName()));
            EXPECT_EQ(Vector3f(0, 1, 0), Vector3f(bindings->defaultSkeletonPose->m_X[hips].t));
            ASSERT_NE(wrist, nullptr);
            DestroyObjectHighLevel(wrist->GetGameObject());
            EXPECT_EQ(nullptr, bindings->skeletonBindings[wristNode]);
            EXPECT_NE(nullptr, bindings->skeletonBindings[hips]);
        }
        DestroyAvatarBindingConstant(bindings, m_Allocator);
    }
}

// A transform binding on a human avatar's human bone gets no target (the human pose drives it);
// one on another transform does.
TEST_F(BindingConstantsTest, TransformBindingsOnHumanBonesAreLeftToTheHumanPose)
{
    Transform& root = Humanoid();
    Transform& prop = Node("Prop", &root.GetChild(0).GetChild(0).GetChild(0).GetChild(0));
    Avatar* avatar = NewAvatar();
    AvatarBuilder::Options options;
    options.avatarType = kAvatarTypeHuman;
    ASSERT_EQ(std::string(), AvatarBuilder::BuildAvatar(*avatar, *root.GetGameObject(), HumanoidDescription(), options));
    AddClip({{TransformCurve("Hips", kBindTransformPosition), true, {}}, {TransformCurve("Hips/Spine/Chest/Head/Prop", kBindTransformScale), true, {}}});
    AnimationSetBindings* set = Build();
    AnimatorGenericBindingConstant* bindings = CreateAnimatorGenericBindings(*set, root, avatar->GetAsset(), nullptr, false, m_Allocator);
    ASSERT_NE(bindings, nullptr);
    ASSERT_EQ(2u, bindings->transformBindingsCount);
    EXPECT_EQ(nullptr, bindings->transformBindings[0].targetObject);
    EXPECT_EQ(&prop, bindings->transformBindings[1].targetObject);
    EXPECT_EQ(11u, bindings->transformChangedMask);
    DestroyAnimatorGenericBindings(bindings, m_Allocator);
    DestroyAnimationSetBindings(set, m_Allocator);
}

// With the optimisation, a constant position the scene holds within 1e-5 is cut from the layout;
// 2e-5 away it stays and is written.
TEST_F(BindingConstantsTest, ConstantValuesTheSceneHoldsAreCutFromTheLayout)
{
    for (const CutCase& c : kCutCases)
    {
        Clear();
        Transform& root = Arm();
        AddClip({{TransformCurve("Arm", kBindTransformRotation), true, {}},
                 {TransformCurve("Arm", kBindTransformPosition), false, {1, 2 + c.offset, 3}}});
        AnimationSetBindings* set = Build();
        ASSERT_EQ(1u, set->transformBindingsNonConstantCount);
        AnimatorGenericBindingConstant* bindings = CreateAnimatorGenericBindings(*set, root, m_Avatar->GetAsset(), nullptr, true, m_Allocator);
        ASSERT_NE(bindings, nullptr);
        EXPECT_EQ(c.cut ? 1u : 2u, bindings->transformBindingsCount) << c.offset;
        EXPECT_EQ(c.cut, bindings->allConstantsMatch) << c.offset;
        EXPECT_EQ(c.cut ? 1u : 2u, bindings->controllerBindingConstant->m_Values->m_Count) << c.offset;
        DestroyAnimatorGenericBindings(bindings, m_Allocator);
        // Without the optimisation every binding is kept.
        bindings = CreateAnimatorGenericBindings(*set, root, m_Avatar->GetAsset(), nullptr, false, m_Allocator);
        EXPECT_EQ(2u, bindings->transformBindingsCount) << c.offset;
        EXPECT_FALSE(bindings->allConstantsMatch) << c.offset;
        DestroyAnimatorGenericBindings(bindings, m_Allocator);
        DestroyAnimationSetBindings(set, m_Allocator);
    }
}

// The defaults come from the scene, the skeleton's nodes find their values, the root's own values
// go through the root calls (not written when root motion is handled, except scale), and a
// destroyed target's handles are cleared and skipped.
TEST_F(BindingConstantsTest, ValuesBindToTheSceneAndAreWrittenBack)
{
    Transform& root = Arm();
    Transform& arm = root.GetChild(0);
    Transform& hand = arm.GetChild(0);
    root.SetLocalPosition(Vector3f(5, 0, 0));
    AddClip({{TransformCurve("", kBindTransformPosition), true, {}},
             {TransformCurve("Arm", kBindTransformPosition), true, {}},
             {TransformCurve("Arm/Hand", kBindTransformScale), true, {}},
             {OtherCurve(1, trelim::HashKeyString("m_IsActive"), 0, false, "Arm/Hand"), true, {}}});
    AnimationSetBindings* set = Build();
    AnimatorGenericBindingConstant* bindings = CreateAnimatorGenericBindings(*set, root, m_Avatar->GetAsset(), nullptr, false, m_Allocator);
    ASSERT_NE(bindings, nullptr);
    EXPECT_EQ(0, bindings->rootPositionIndex);
    EXPECT_EQ(-1, bindings->rootScaleIndex);
    EXPECT_TRUE(HasGenericRootTransformPropertyValues(*bindings, false));
    EXPECT_FALSE(HasGenericRootTransformPropertyValues(*bindings, true));
    ASSERT_EQ((uint32_t)kBindGameObjectActive, bindings->genericBindings[0].bindType);

    trelim::ValueArray& defaults = *bindings->controllerBindingConstant->m_DefaultValues;
    ASSERT_EQ(2u, defaults.m_PositionCount);
    EXPECT_EQ(Vector3f(5, 0, 0), Vector3f(defaults.m_PositionValues[0]));
    EXPECT_EQ(Vector3f(1, 2, 3), Vector3f(defaults.m_PositionValues[1]));
    EXPECT_EQ(1.0f, defaults.m_FloatValues[0]);
    const trelim::animation::SkeletonTQSMap* tqs = bindings->controllerBindingConstant->m_SkeletonTQSMap;
    const trelim::skeleton::Skeleton& skeleton = *m_Avatar->GetAsset()->m_AvatarSkeleton;
    const int armNode = trelim::skeleton::SkeletonFindNode(skeleton, trelim::HashKeyString("Arm"));
    const int handNode = trelim::skeleton::SkeletonFindNode(skeleton, trelim::HashKeyString("Arm/Hand"));
    EXPECT_EQ(1, tqs[armNode].m_TIndex);
    EXPECT_EQ(-1, tqs[armNode].m_QIndex);
    EXPECT_EQ(0, tqs[handNode].m_SIndex);
    EXPECT_EQ(0, tqs[0].m_TIndex);

    trelim::ValueArray* values = trelim::CreateValueArray(bindings->controllerBindingConstant->m_Values, m_Allocator);
    values->m_PositionValues[0] = Vector3f(9, 9, 9);
    values->m_PositionValues[1] = Vector3f(4, 5, 6);
    values->m_ScaleValues[0] = Vector3f(2, 2, 2);
    values->m_FloatValues[0] = 0.0f;
    SetGenericTransformPropertyValues(*bindings, *values, &root);
    SetGenericFloatPropertyValues(*bindings, *values);
    EXPECT_EQ(Vector3f(5, 0, 0), root.GetLocalPosition());
    EXPECT_EQ(Vector3f(4, 5, 6), arm.GetLocalPosition());
    EXPECT_EQ(Vector3f(2, 2, 2), hand.GetLocalScale());
    EXPECT_FALSE(hand.GetGameObject()->IsSelfActive());
    SetGenericRootTransformPropertyValues(*bindings, *values, root, true);
    EXPECT_EQ(Vector3f(5, 0, 0), root.GetLocalPosition());
    SetGenericRootTransformPropertyValues(*bindings, *values, root, false);
    EXPECT_EQ(Vector3f(9, 9, 9), root.GetLocalPosition());

    DestroyObjectHighLevel(hand.GetGameObject());
    EXPECT_EQ(nullptr, bindings->transformBindings[2].targetObject);
    EXPECT_EQ(0u, bindings->genericBindings[0].bindType);
    values->m_PositionValues[1] = Vector3f(7, 7, 7);
    SetGenericTransformPropertyValues(*bindings, *values, nullptr);
    SetGenericFloatPropertyValues(*bindings, *values);
    EXPECT_EQ(Vector3f(7, 7, 7), arm.GetLocalPosition());
    DestroyAnimatorGenericBindings(bindings, m_Allocator);
    DestroyAnimationSetBindings(set, m_Allocator);
}
// The transform left out may change from one write to the next (the frame's write leaves out the
// Animator's own transform, the defaults' write none): each write leaves out only its own.
TEST_F(BindingConstantsTest, EachWriteLeavesOutOnlyTheTransformItNames)
{
    Transform& root = Arm();
    Transform& arm = root.GetChild(0);
    AddClip({{TransformCurve("", kBindTransformPosition), true, {}}, {TransformCurve("Arm", kBindTransformPosition), true, {}}});
    AnimationSetBindings* set = Build();
    AnimatorGenericBindingConstant* bindings = CreateAnimatorGenericBindings(*set, root, m_Avatar->GetAsset(), nullptr, false, m_Allocator);
    ASSERT_NE(bindings, nullptr);
    trelim::ValueArray* values = trelim::CreateValueArray(bindings->controllerBindingConstant->m_Values, m_Allocator);
    ASSERT_EQ(2u, values->m_PositionCount);
    struct Step
    {
        Transform* excluded;
        Vector3f root, arm;
    };
    const Step steps[] = {
        {&root, Vector3f(0, 0, 0), Vector3f(1, 1, 1)},
        {nullptr, Vector3f(2, 2, 2), Vector3f(3, 3, 3)},
        {&root, Vector3f(2, 2, 2), Vector3f(5, 5, 5)},
        {&arm, Vector3f(6, 6, 6), Vector3f(5, 5, 5)},
    };
    float k = 0.0f;
    for (const Step& step : steps)
    {
        values->m_PositionValues[0] = Vector3f(k, k, k);
        values->m_PositionValues[1] = Vector3f(k + 1, k + 1, k + 1);
        k += 2.0f;
        SetGenericTransformPropertyValues(*bindings, *values, step.excluded);
        EXPECT_EQ(step.root, root.GetLocalPosition());
        EXPECT_EQ(step.arm, arm.GetLocalPosition());
    }
    DestroyAnimatorGenericBindings(bindings, m_Allocator);
    DestroyAnimationSetBindings(set, m_Allocator);
}

// The write keeps each bound transform's place (hierarchy and index) between frames: whatever
// moves the places between two writes, the second lands on the bound transforms, with their
// change marks, as the first did.
struct PlaceMove
{
    const char* name;
    void (*move)(Transform& root, Transform& arm, Transform& hand, Transform& other);
};

TEST_F(BindingConstantsTest, WritesFollowTheBoundTransformsWhereverTheirPlacesMove)
{
    const PlaceMove moves[] = {
        {"nothing moves", [](Transform&, Transform&, Transform&, Transform&) {}},
        {"the hand becomes a root", [](Transform&, Transform&, Transform& hand, Transform&) { hand.SetParent(nullptr); }},
        {"the arm joins another tree", [](Transform&, Transform& arm, Transform&, Transform& other) { arm.SetParent(&other); }},
        {"the hand changes parent within the tree", [](Transform& root, Transform&, Transform& hand, Transform&) { hand.SetParent(&root); }},
        {"the tree grows its storage", [](Transform& root, Transform&, Transform&, Transform&) {
             root.SetHierarchyCapacity(root.GetHierarchyCapacity() + 8);
         }},
        {"another tree joins below the root", [](Transform& root, Transform&, Transform&, Transform& other) { other.SetParent(&root); }},
        {"the arm's sibling order changes", [](Transform& root, Transform& arm, Transform&, Transform& other) {
             other.SetParent(&root);
             arm.SetSiblingIndexInternal(1, false);
         }},
    };
    for (const PlaceMove& m : moves)
    {
        SCOPED_TRACE(m.name);
        Transform& root = Arm();
        Transform& arm = root.GetChild(0);
        Transform& hand = arm.GetChild(0);
        Transform& other = Node("Other", nullptr);
        Node("OtherChild", &other);
        AddClip({{TransformCurve("Arm", kBindTransformPosition), true, {}},
                 {TransformCurve("Arm/Hand", kBindTransformPosition), true, {}},
                 {TransformCurve("Arm/Hand", kBindTransformRotation), true, {}},
                 {TransformCurve("Arm", kBindTransformScale), true, {}}});
        AnimationSetBindings* set = Build();
        AnimatorGenericBindingConstant* bindings = CreateAnimatorGenericBindings(*set, root, m_Avatar->GetAsset(), nullptr, false, m_Allocator);
        ASSERT_NE(bindings, nullptr);
        trelim::ValueArray* values = trelim::CreateValueArray(bindings->controllerBindingConstant->m_Values, m_Allocator);
        ASSERT_EQ(2u, values->m_PositionCount);
        ASSERT_EQ(1u, values->m_QuaternionCount);
        ASSERT_EQ(1u, values->m_ScaleCount);
        const auto write = [&](float k) {
            values->m_PositionValues[0] = Vector3f(k, 1, 0);
            values->m_PositionValues[1] = Vector3f(0, k, 2);
            values->m_QuaternionValues[0] = k > 1.5f ? Quaternionf(0, 1, 0, 0) : Quaternionf(0, 0, 1, 0);
            values->m_ScaleValues[0] = Vector3f(k, k, 3);
            for (Transform* t : {&arm, &hand})
                t->GetHierarchyInternal()->pendingChangeMask[t->GetIndexInternal()] = 0;
            SetGenericTransformPropertyValues(*bindings, *values, &root);
        };
        const auto check = [&](float k) {
            EXPECT_EQ(Vector3f(k, 1, 0), arm.GetLocalPosition());
            EXPECT_EQ(Vector3f(k, k, 3), arm.GetLocalScale());
            EXPECT_EQ(Vector3f(0, k, 2), hand.GetLocalPosition());
            const Quaternionf q = hand.GetLocalRotation();
            EXPECT_EQ(k > 1.5f ? 1.0f : 0.0f, q.y);
            EXPECT_EQ(k > 1.5f ? 0.0f : 1.0f, q.z);
            EXPECT_EQ(kPositionChanged | kScaleChanged, arm.GetHierarchyInternal()->pendingChangeMask[arm.GetIndexInternal()]);
            EXPECT_EQ(kPositionChanged | kRotationChanged, hand.GetHierarchyInternal()->pendingChangeMask[hand.GetIndexInternal()]);
        };
        write(1.0f);
        check(1.0f);
        m.move(root, arm, hand, other);
        write(2.0f);
        check(2.0f);
        DestroyAnimatorGenericBindings(bindings, m_Allocator);
        DestroyAnimationSetBindings(set, m_Allocator);
    }
}

// The requests made ahead of the write ask for the kept places' values over one span of one
// hierarchy when the places allow it: every place with a hierarchy in the same one, the span's
// nodes no more than twice the places. The hierarchies are only compared, never read.
struct SpanCase
{
    const char* name;
    std::vector<std::pair<int, uint32_t>> places; // hierarchy (0 or 1, -1 none), index
    bool found;
    uint32_t first, last;
};

TEST(TransformPlacesSpan, OneHierarchyNotTooSparseGivesTheRangeOfItsIndices)
{
    const SpanCase cases[] = {
        {"consecutive", {{0, 1}, {0, 2}, {0, 3}}, true, 1, 3},
        {"out of order", {{0, 7}, {0, 4}, {0, 5}}, true, 4, 7},
        {"one place", {{0, 9}}, true, 9, 9},
        {"places without a hierarchy are left out", {{-1, 0}, {0, 5}, {-1, 40}, {0, 6}}, true, 5, 6},
        {"twice the places wide", {{0, 0}, {0, 3}}, true, 0, 3},
        {"wider than that", {{0, 0}, {0, 4}}, false, 0, 0},
        {"two hierarchies", {{0, 1}, {1, 2}}, false, 0, 0},
        {"no hierarchy", {{-1, 1}, {-1, 2}}, false, 0, 0},
        {"no places", {}, false, 0, 0},
    };
    alignas(8) static char hierarchies[2][sizeof(TransformHierarchy)];
    for (const SpanCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<BoundTransformPlace> places;
        for (const std::pair<int, uint32_t>& p : c.places)
            places.push_back(BoundTransformPlace{p.first >= 0 ? reinterpret_cast<TransformHierarchy*>(hierarchies[p.first]) : nullptr,
                                                 p.second, kBindTransformPosition});
        uint32_t first = 1234, last = 5678;
        TransformHierarchy* found = FindTransformPlacesSpan(places.data(), (uint32_t)places.size(), first, last);
        EXPECT_EQ(c.found ? reinterpret_cast<TransformHierarchy*>(hierarchies[0]) : nullptr, found);
        if (c.found)
        {
            EXPECT_EQ(c.first, first);
            EXPECT_EQ(c.last, last);
        }
    }
}

// The constant takes the span and the one hierarchy with its places, gives them up when a bound
// transform is destroyed (its hierarchy may go with it) and takes them again with the places after
// a move; the write after the destruction still lands on the bound transform left.
TEST_F(BindingConstantsTest, ThePlacesSpanIsTakenWithThePlacesAndDroppedWithABoundTransform)
{
    Transform& root = Arm();
    Transform& arm = root.GetChild(0);
    Transform& hand = arm.GetChild(0);
    AddClip({{TransformCurve("Arm", kBindTransformPosition), true, {}}, {TransformCurve("Arm/Hand", kBindTransformPosition), true, {}}});
    AnimationSetBindings* set = Build();
    AnimatorGenericBindingConstant* bindings = CreateAnimatorGenericBindings(*set, root, m_Avatar->GetAsset(), nullptr, false, m_Allocator);
    ASSERT_NE(bindings, nullptr);
    trelim::ValueArray* values = trelim::CreateValueArray(bindings->controllerBindingConstant->m_Values, m_Allocator);
    ASSERT_EQ(2u, values->m_PositionCount);
    SetGenericTransformPropertyValues(*bindings, *values, &root);
    EXPECT_EQ(arm.GetHierarchyInternal(), bindings->placesSpanHierarchy);
    EXPECT_EQ(arm.GetHierarchyInternal(), bindings->placesOneHierarchy);
    EXPECT_EQ(std::min(arm.GetIndexInternal(), hand.GetIndexInternal()), (int)bindings->placesSpanFirst);
    EXPECT_EQ(std::max(arm.GetIndexInternal(), hand.GetIndexInternal()), (int)bindings->placesSpanLast);

    // The hand moved to a tree of its own: two hierarchies, no span.
    hand.SetParent(nullptr);
    SetGenericTransformPropertyValues(*bindings, *values, &root);
    EXPECT_EQ(nullptr, bindings->placesSpanHierarchy);
    EXPECT_EQ(nullptr, bindings->placesOneHierarchy);
    hand.SetParent(&arm);
    SetGenericTransformPropertyValues(*bindings, *values, &root);
    EXPECT_EQ(arm.GetHierarchyInternal(), bindings->placesSpanHierarchy);
    EXPECT_EQ(arm.GetHierarchyInternal(), bindings->placesOneHierarchy);

    DestroyObjectHighLevel(hand.GetGameObject());
    EXPECT_EQ(nullptr, bindings->placesSpanHierarchy);
    EXPECT_EQ(nullptr, bindings->placesOneHierarchy);
    values->m_PositionValues[0] = Vector3f(4, 5, 6);
    values->m_PositionValues[1] = Vector3f(7, 8, 9);
    arm.GetHierarchyInternal()->pendingChangeMask[arm.GetIndexInternal()] = 0;
    SetGenericTransformPropertyValues(*bindings, *values, &root);
    EXPECT_EQ(Vector3f(4, 5, 6), arm.GetLocalPosition());
    EXPECT_EQ(kPositionChanged, arm.GetHierarchyInternal()->pendingChangeMask[arm.GetIndexInternal()]);
    DestroyAnimatorGenericBindings(bindings, m_Allocator);
    DestroyAnimationSetBindings(set, m_Allocator);
}

// The transform write over hand-made bindings: each kind's values are taken in binding order, a
// binding without a target or on the excluded transform still uses up its value, a value past its
// kind's count is not written, and Euler rotations take rotation values. Targets are the nodes
// a, b and c; a value is named by its kind and index, "-" where the field keeps its start value.
// Each case runs with the bindings read, with places kept beside them (taken at the first write,
// kept for the second, taken again after a transform's place moved) and with the leading
// positions' indices kept too, which must all write the same values with the same change marks,
// over three shapes: the nodes as roots of their own
// trees, as siblings below one root and as a chain (whose written parents mark their subtrees as
// changed). A write of the values the nodes already hold marks nothing. The excluded index 3 is a
// transform no binding names (the shared root where there is one).
enum WriteShape
{
    kThreeTrees,
    kSiblings,
    kChain
};
struct WriteBinding
{
    int bindType;
    int target; // 0 a, 1 b, 2 c, -1 none
};
struct WriteCase
{
    const char* name;
    std::vector<WriteBinding> bindings;
    uint32_t positions, rotations, scales;
    int excluded; // the target index left alone, or -1
    // Per target: the position, rotation and scale index written, -1 for none.
    int position[3], rotation[3], scale[3];
};

TEST_F(BindingConstantsTest, TransformWritesTakeEachKindsValuesInBindingOrder)
{
    const int P = kBindTransformPosition, R = kBindTransformRotation, S = kBindTransformScale, E = kBindTransformEuler;
    const WriteCase cases[] = {
        {"interleaved kinds", {{P, 0}, {R, 1}, {S, 2}, {P, 1}, {R, 0}}, 2, 2, 1, -1, {0, 1, -1}, {1, 0, -1}, {-1, -1, 0}},
        {"values run short", {{P, 0}, {R, 1}, {S, 2}, {P, 1}, {R, 0}}, 1, 1, 0, -1, {0, -1, -1}, {-1, 0, -1}, {-1, -1, -1}},
        {"targetless bindings use their values", {{P, -1}, {P, 0}, {S, -1}, {S, 1}}, 2, 0, 2, -1, {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}},
        {"the excluded transform", {{P, 0}, {P, 1}, {S, 0}, {S, 2}}, 2, 0, 2, 0, {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}},
        {"each kind's own count", {{R, 0}, {R, 1}, {P, 2}, {S, 0}, {S, 1}}, 3, 1, 1, -1, {-1, -1, 0}, {0, -1, -1}, {0, -1, -1}},
        {"Euler rotations are rotations", {{E, 0}, {R, 1}, {P, 2}}, 1, 2, 0, -1, {-1, -1, 0}, {0, 1, -1}, {-1, -1, -1}},
        {"leading positions past their count", {{P, 2}, {P, 0}, {P, 1}, {S, 2}}, 2, 0, 1, -1, {1, -1, 0}, {-1, -1, -1}, {-1, -1, 0}},
        {"leading positions, then more of them", {{P, -1}, {P, 1}, {R, 0}, {P, 2}, {P, 0}}, 4, 1, 0, 1, {3, -1, 2}, {0, -1, -1}, {-1, -1, -1}},
        {"positions only", {{P, 1}, {P, 2}, {P, 0}}, 3, 0, 0, -1, {2, 0, 1}, {-1, -1, -1}, {-1, -1, -1}},
        {"a rotation right after the first position", {{P, 0}, {R, 1}, {P, 2}}, 2, 1, 0, -1, {0, -1, 1}, {-1, 0, -1}, {-1, -1, -1}},
        {"a scale right after the positions", {{P, 0}, {P, 1}, {S, 2}}, 2, 0, 1, -1, {0, 1, -1}, {-1, -1, -1}, {-1, -1, 0}},
        {"positions only, a transform no binding names left out", {{P, 1}, {P, 2}, {P, 0}}, 3, 0, 0, 3, {2, 0, 1}, {-1, -1, -1}, {-1, -1, -1}},
        {"positions only, one of them left out", {{P, 1}, {P, 2}, {P, 0}}, 3, 0, 0, 2, {2, 0, -1}, {-1, -1, -1}, {-1, -1, -1}},
        {"positions only, one unbound", {{P, 1}, {P, -1}, {P, 0}, {P, 2}}, 4, 0, 0, -1, {2, 0, 3}, {-1, -1, -1}, {-1, -1, -1}},
        {"positions, then rotations and scales", {{P, 0}, {P, 1}, {P, 2}, {R, 2}, {S, 0}}, 3, 1, 1, 3, {0, 1, 2}, {-1, -1, 0}, {0, -1, -1}},
    };
    const char* const kShapeNames[] = {"three trees", "siblings below one root", "a chain"};
    const Vector3f kStartPosition(0, 0, 0), kStartScale(1, 1, 1);
    const Quaternionf kStartRotation(0, 0, 0, 1);
    const auto positionValue = [](int i) { return Vector3f(10.0f + (float)i, -1.0f, 2.0f * (float)i); };
    const auto scaleValue = [](int i) { return Vector3f(2.0f + (float)i, 3.0f, 4.0f + (float)i); };
    // Unit quaternions whose normalisation is exact.
    const Quaternionf kRotations[] = {Quaternionf(0, 0, 1, 0), Quaternionf(0, 1, 0, 0)};
    for (const WriteCase& c : cases)
        for (const WriteShape shape : {kThreeTrees, kSiblings, kChain})
            for (const KeptRecords kept : {kBindingsRead, kPlacesKept, kIndicesKept})
            {
                SCOPED_TRACE(c.name);
                SCOPED_TRACE(kShapeNames[shape]);
                SCOPED_TRACE(kKeptRecordNames[kept]);
                const bool keepPlaces = kept != kBindingsRead;
                Transform& top = Node("top", nullptr);
                Transform* targets[3];
                targets[0] = &Node("a", shape == kThreeTrees ? nullptr : &top);
                targets[1] = &Node("b", shape == kThreeTrees ? nullptr : shape == kSiblings ? &top : targets[0]);
                targets[2] = &Node("c", shape == kThreeTrees ? nullptr : shape == kSiblings ? &top : targets[1]);
                Transform* const excluded = c.excluded == 3 ? &top : c.excluded >= 0 ? targets[c.excluded] : nullptr;
                std::vector<BoundCurve> bindings(c.bindings.size());
                for (size_t i = 0; i < bindings.size(); ++i)
                {
                    bindings[i].bindType = c.bindings[i].bindType;
                    bindings[i].targetObject = c.bindings[i].target >= 0 ? targets[c.bindings[i].target] : nullptr;
                }
                AnimatorGenericBindingConstant constant;
                constant.transformBindings = bindings.data();
                constant.transformBindingsCount = (uint32_t)bindings.size();
                std::vector<BoundTransformPlace> places(bindings.size(), BoundTransformPlace{nullptr, 0, 0});
                std::vector<uint32_t> indices(bindings.size(), kNoPlaceIndex);
                if (keepPlaces)
                    constant.transformPlaces = places.data();
                if (kept == kIndicesKept)
                    constant.transformPlaceIndices = indices.data();

                // The values sit beside their array: its offsets reach them.
                struct
                {
                    trelim::ValueArray values;
                    math::_float3 positions[4];
                    math::_float4 rotations[4];
                    math::_float3 scales[4];
                } block;
                // Every slot holds a value of its own, past the counts too: a value read past its kind's
                // count would show.
                trelim::ValueArray& values = block.values;
                for (int i = 0; i < 4; ++i)
                {
                    block.positions[i] = positionValue(i);
                    block.rotations[i] = kRotations[i % 2];
                    block.scales[i] = scaleValue(i);
                }
                values.m_PositionCount = c.positions;
                values.m_PositionValues.Set(block.positions);
                values.m_QuaternionCount = c.rotations;
                values.m_QuaternionValues.Set(block.rotations);
                values.m_ScaleCount = c.scales;
                values.m_ScaleValues.Set(block.scales);

                // Every value differs from the start value: each kind written marks its change.
                const auto changesOf = [&](int t) {
                    return (uint8_t)((c.position[t] >= 0 ? kPositionChanged : 0) | (c.rotation[t] >= 0 ? kRotationChanged : 0) |
                                     (c.scale[t] >= 0 ? kScaleChanged : 0));
                };
                // A node counts as changed when it or a written node above it changed.
                const auto changedAbove = [&](int t) {
                    for (Transform* node = targets[t]; node != nullptr; node = node->GetParent())
                        for (int other = 0; other < 3; ++other)
                            if (node == targets[other] && changesOf(other) != 0)
                                return true;
                    return false;
                };
                const auto writeAndCheck = [&](const char* pass, bool fromStart) {
                    SCOPED_TRACE(pass);
                    for (Transform* target : targets)
                    {
                        if (fromStart)
                        {
                            target->SetLocalPosition(kStartPosition);
                            target->SetLocalRotation(kStartRotation);
                            target->SetLocalScale(kStartScale);
                        }
                        target->SetHasChangedDeprecated(false);
                        target->GetHierarchyInternal()->pendingChangeMask[target->GetIndexInternal()] = 0;
                    }
                    top.GetHierarchyInternal()->pendingChangeMask[top.GetIndexInternal()] = 0;
                    SetGenericTransformPropertyValues(constant, values, excluded);
                    // No binding names the top node: an unbound or left-out binding writes nothing to it.
                    EXPECT_EQ(kStartPosition, top.GetLocalPosition());
                    EXPECT_EQ(0, top.GetHierarchyInternal()->pendingChangeMask[top.GetIndexInternal()]);
                    for (int t = 0; t < 3; ++t)
                    {
                        SCOPED_TRACE(t);
                        const uint8_t changes = fromStart ? changesOf(t) : 0;
                        EXPECT_EQ(changes, targets[t]->GetHierarchyInternal()->pendingChangeMask[targets[t]->GetIndexInternal()]);
                        EXPECT_EQ(fromStart && changedAbove(t), targets[t]->GetHasChangedDeprecated());
                        EXPECT_EQ(c.position[t] >= 0 ? positionValue(c.position[t]) : kStartPosition, targets[t]->GetLocalPosition());
                        EXPECT_EQ(c.scale[t] >= 0 ? scaleValue(c.scale[t]) : kStartScale, targets[t]->GetLocalScale());
                        const Quaternionf expected = c.rotation[t] >= 0 ? kRotations[c.rotation[t]] : kStartRotation;
                        const Quaternionf got = targets[t]->GetLocalRotation();
                        EXPECT_EQ(expected.x, got.x);
                        EXPECT_EQ(expected.y, got.y);
                        EXPECT_EQ(expected.z, got.z);
                        EXPECT_EQ(expected.w, got.w);
                    }
                };
                writeAndCheck("first write", true);
                const uint64_t taken = Transform::GetPlacementVersion();
                writeAndCheck("second write", true);
                writeAndCheck("the values held already", false);
                EXPECT_EQ(taken, keepPlaces ? constant.transformPlacesVersion : taken);
                // A target moved into another tree, or below another parent in its tree, takes another
                // place: the places are taken again.
                Transform& parent = Node("parent", shape == kThreeTrees ? nullptr : &top);
                targets[1]->SetParent(&parent);
                ASSERT_NE(taken, Transform::GetPlacementVersion());
                writeAndCheck("after a place moved", true);
                writeAndCheck("the values held already, after a place moved", false);
                EXPECT_EQ(Transform::GetPlacementVersion(), keepPlaces ? constant.transformPlacesVersion : Transform::GetPlacementVersion());
            }
}
// A position counts as changed when any of its three parts compares unequal: a part alone differing
// marks it, -0 over 0 marks nothing (and is stored), NaN always marks. The same with the bindings
// read and with places kept in one hierarchy, for a node and for a parent of another.
struct PositionChangeCase
{
    const char* name;
    Vector3f held, written;
    bool marked;
};

TEST_F(BindingConstantsTest, APositionChangesWhenAnyPartComparesUnequal)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const PositionChangeCase cases[] = {
        {"the same", Vector3f(1, 2, 3), Vector3f(1, 2, 3), false},
        {"x alone", Vector3f(1, 2, 3), Vector3f(7, 2, 3), true},
        {"y alone", Vector3f(1, 2, 3), Vector3f(1, 7, 3), true},
        {"z alone", Vector3f(1, 2, 3), Vector3f(1, 2, 7), true},
        {"-0 over 0", Vector3f(0, 0, 0), Vector3f(-0.0f, 0, -0.0f), false},
        {"NaN over NaN", Vector3f(1, nan, 3), Vector3f(1, nan, 3), true},
    };
    for (const PositionChangeCase& c : cases)
        for (const KeptRecords kept : {kBindingsRead, kPlacesKept, kIndicesKept})
        {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(kKeptRecordNames[kept]);
            Transform& top = Node("top", nullptr);
            Transform& parent = Node("parent", &top);
            Transform& leaf = Node("leaf", &parent);
            BoundCurve bindings[2];
            bindings[0].bindType = kBindTransformPosition;
            bindings[0].targetObject = &parent;
            bindings[1].bindType = kBindTransformPosition;
            bindings[1].targetObject = &leaf;
            AnimatorGenericBindingConstant constant;
            constant.transformBindings = bindings;
            constant.transformBindingsCount = 2;
            BoundTransformPlace places[2] = {};
            uint32_t indices[2] = {kNoPlaceIndex, kNoPlaceIndex};
            if (kept != kBindingsRead)
                constant.transformPlaces = places;
            if (kept == kIndicesKept)
                constant.transformPlaceIndices = indices;
            struct
            {
                trelim::ValueArray values;
                math::_float3 positions[2];
            } block;
            block.positions[0] = c.written;
            block.positions[1] = c.written;
            block.values.m_PositionCount = 2;
            block.values.m_PositionValues.Set(block.positions);
            // The places are taken at the first write; the second runs over the kept ones.
            for (int pass = 0; pass < 2; ++pass)
            {
                SCOPED_TRACE(pass);
                for (Transform* node : {&parent, &leaf})
                {
                    node->SetLocalPosition(c.held);
                    node->SetHasChangedDeprecated(false);
                    node->GetHierarchyInternal()->pendingChangeMask[node->GetIndexInternal()] = 0;
                }
                SetGenericTransformPropertyValues(constant, block.values, &top);
                for (Transform* node : {&parent, &leaf})
                {
                    SCOPED_TRACE(node->GetName());
                    EXPECT_EQ(c.marked ? kPositionChanged : 0, node->GetHierarchyInternal()->pendingChangeMask[node->GetIndexInternal()]);
                    EXPECT_EQ(c.marked, node->GetHasChangedDeprecated());
                    const Vector3f got = node->GetLocalPosition();
                    EXPECT_EQ(std::signbit(c.written.x), std::signbit(got.x));
                    EXPECT_EQ(std::signbit(c.written.z), std::signbit(got.z));
                    EXPECT_EQ(std::isnan(c.written.y), std::isnan(got.y));
                    if (!std::isnan(c.written.y))
                    {
                        EXPECT_EQ(c.written, got);
                    }
                }
            }
        }
}

// The write over real constants in three twin scenes, one with its constant's places and indices
// as made, one with the places alone and one reading the bindings, through the layouts a frame may
// meet: one hierarchy, the excluded transform bound and not, a bound subtree split off into a tree
// of its own and joined again, another tree joining, the storage growing, a sibling moved, the
// constant made again, a bound transform destroyed. Each frame leaves every node's stored values,
// change mask and changed flag the same bits in the three scenes; the indices' scene takes its
// one-hierarchy loop wherever the places lie in one.
struct TwinScene
{
    Transform* nodes[7]; // root, A, B, C, D, other, its child
    Avatar* avatar;
    AnimatorGenericBindingConstant* bindings;
    trelim::ValueArray* values;
    BoundTransformPlace* places;
    uint32_t* indices;
};
struct TwinStep
{
    const char* name;
    void (*move)(TwinScene& scene);
    int excluded; // node left out
    bool remake;  // the constant made again first
    bool oneHierarchy;
    bool reorders = false; // moves a bound transform to another index of its hierarchy
};

TEST_F(BindingConstantsTest, KeptIndicesWriteTheSameTransformsAsThePlacesAndTheBindings)
{
    AddClip({{TransformCurve("", kBindTransformPosition), true, {}},
             {TransformCurve("A", kBindTransformPosition), true, {}},
             {TransformCurve("A/B", kBindTransformPosition), true, {}},
             {TransformCurve("Missing", kBindTransformPosition), true, {}},
             {TransformCurve("A/B/C", kBindTransformPosition), true, {}},
             {TransformCurve("D", kBindTransformPosition), true, {}},
             {TransformCurve("A/B", kBindTransformRotation), true, {}},
             {TransformCurve("A", kBindTransformScale), true, {}}});
    AnimationSetBindings* set = Build();
    const auto bind = [&](TwinScene& scene, KeptRecords kept) {
        scene.bindings = CreateAnimatorGenericBindings(*set, *scene.nodes[0], scene.avatar->GetAsset(), nullptr, false, m_Allocator);
        ASSERT_NE(scene.bindings, nullptr);
        ASSERT_NE(scene.bindings->transformPlaceIndices, nullptr);
        scene.values = trelim::CreateValueArray(scene.bindings->controllerBindingConstant->m_Values, m_Allocator);
        ASSERT_EQ(6u, scene.values->m_PositionCount);
        ASSERT_EQ(1u, scene.values->m_QuaternionCount);
        ASSERT_EQ(1u, scene.values->m_ScaleCount);
        // Given back before the constant is destroyed.
        scene.places = scene.bindings->transformPlaces;
        scene.indices = scene.bindings->transformPlaceIndices;
        if (kept != kIndicesKept)
            scene.bindings->transformPlaceIndices = nullptr;
        if (kept == kBindingsRead)
            scene.bindings->transformPlaces = nullptr;
    };
    const auto unbind = [&](TwinScene& scene) {
        scene.bindings->transformPlaces = scene.places;
        scene.bindings->transformPlaceIndices = scene.indices;
        trelim::DestroyValueArray(scene.values, m_Allocator);
        DestroyAnimatorGenericBindings(scene.bindings, m_Allocator);
    };
    TwinScene scenes[3];
    for (int k = 0; k < 3; ++k)
    {
        TwinScene& scene = scenes[k];
        Transform& root = Node("Root", nullptr);
        Transform& a = Node("A", &root, Vector3f(1, 2, 3));
        Transform& b = Node("B", &a);
        Transform& c = Node("C", &b, Vector3f(0, 1, 0));
        Transform& d = Node("D", &root);
        Transform& other = Node("Other", nullptr);
        Transform& otherChild = Node("OtherChild", &other);
        scene.nodes[0] = &root, scene.nodes[1] = &a, scene.nodes[2] = &b, scene.nodes[3] = &c;
        scene.nodes[4] = &d, scene.nodes[5] = &other, scene.nodes[6] = &otherChild;
        scene.avatar = NewAvatar();
        AvatarBuilder::Options options;
        options.readLocalPose = true;
        ASSERT_EQ(std::string(), AvatarBuilder::BuildAvatar(*scene.avatar, *root.GetGameObject(), HumanDescription(), options));
        bind(scene, (KeptRecords)k);
    }
    const TwinStep steps[] = {
        {"one hierarchy", [](TwinScene&) {}, 0, false, true},
        {"a bound transform left out", [](TwinScene&) {}, 2, false, true},
        {"nothing left out", [](TwinScene&) {}, -1, false, true},
        {"C splits off into a tree of its own", [](TwinScene& s) { s.nodes[3]->SetParent(nullptr); }, 0, false, false},
        {"C joins again", [](TwinScene& s) { s.nodes[3]->SetParent(s.nodes[2]); }, 0, false, true},
        {"the tree grows its storage",
         [](TwinScene& s) { s.nodes[0]->SetHierarchyCapacity(s.nodes[0]->GetHierarchyCapacity() + 8); }, 0, false, true},
        {"D's sibling order changes", [](TwinScene& s) { s.nodes[4]->SetSiblingIndexInternal(0, false); }, 0, false, true},
        {"C moves below D", [](TwinScene& s) { s.nodes[3]->SetParent(s.nodes[4]); }, 3, false, true},
        {"C moves back below B", [](TwinScene& s) { s.nodes[3]->SetParent(s.nodes[2]); }, 0, false, true},
        {"the constant made again", [](TwinScene&) {}, 0, true, true},
        {"B and its subtree split off", [](TwinScene& s) { s.nodes[2]->SetParent(nullptr); }, 2, false, false},
        {"another tree takes their nodes below the root", [](TwinScene& s) { s.nodes[5]->SetParent(s.nodes[0]); }, 0, false, false},
        {"B joins again at other nodes", [](TwinScene& s) { s.nodes[2]->SetParent(s.nodes[1]); }, 3, false, true, true},
        // Destroyed, a bound transform leaves its binding's place without a hierarchy among the others.
        {"D destroyed", [](TwinScene& s) { DestroyObjectHighLevel(s.nodes[4]->GetGameObject()); s.nodes[4] = nullptr; }, 0, false, true},
        {"the other tree's child becomes a root", [](TwinScene& s) { s.nodes[6]->SetParent(nullptr); }, 2, false, true},
        {"made again without D", [](TwinScene&) {}, -1, true, true},
        {"C splits off without D", [](TwinScene& s) { s.nodes[3]->SetParent(nullptr); }, -1, false, false},
    };
    const auto stored = [](const Transform& t, uint32_t (&words)[12]) {
        const TransformHierarchy& h = *t.GetHierarchyInternal();
        const math::trsX& trs = h.localTRS[t.GetIndexInternal()];
        const float parts[10] = {trs.t.x, trs.t.y, trs.t.z, trs.q.x, trs.q.y, trs.q.z, trs.q.w, trs.s.x, trs.s.y, trs.s.z};
        std::memcpy(words, parts, sizeof(parts));
        words[10] = h.pendingChangeMask[t.GetIndexInternal()];
        words[11] = h.hasChangedFlag[t.GetIndexInternal()];
    };
    int frame = 0;
    for (const TwinStep& step : steps)
    {
        SCOPED_TRACE(step.name);
        for (TwinScene& scene : scenes)
        {
            if (step.remake)
            {
                const KeptRecords kept = scene.bindings->transformPlaceIndices != nullptr ? kIndicesKept
                                         : scene.bindings->transformPlaces != nullptr ? kPlacesKept
                                                                                       : kBindingsRead;
                unbind(scene);
                bind(scene, kept);
            }
            int before[5];
            for (int n = 0; n < 5; ++n)
                before[n] = scene.nodes[n] != nullptr ? scene.nodes[n]->GetIndexInternal() : -1;
            step.move(scene);
            bool moved = false;
            for (int n = 0; n < 5; ++n)
                moved = moved || (scene.nodes[n] != nullptr && scene.nodes[n]->GetIndexInternal() != before[n]);
            if (step.reorders)
            {
                EXPECT_TRUE(moved);
            }
        }
        // Two frames a step: new values (-0 and NaN among them), then the same values again.
        for (int again = 0; again < 2; ++again)
        {
            frame += again ? 0 : 1;
            SCOPED_TRACE(again ? "the values held already" : "new values");
            for (TwinScene& scene : scenes)
            {
                for (Transform* node : scene.nodes)
                    if (node != nullptr)
                    {
                        node->SetHasChangedDeprecated(false);
                        node->GetHierarchyInternal()->pendingChangeMask[node->GetIndexInternal()] = 0;
                    }
                for (uint32_t i = 0; i < scene.values->m_PositionCount; ++i)
                    scene.values->m_PositionValues[i] =
                        Vector3f((float)(frame + (int)i), (frame + (int)i) % 3 == 0 ? -0.0f : 0.5f * (float)i,
                                 (frame % 5 == 4 && i == 2) ? std::numeric_limits<float>::quiet_NaN() : (float)frame);
                scene.values->m_QuaternionValues[0] = (frame % 2) ? Quaternionf(0, 1, 0, 0) : Quaternionf(0, 0, 1, 0);
                scene.values->m_ScaleValues[0] = Vector3f(1.0f + (float)frame, 2, 3);
                SetGenericTransformPropertyValues(*scene.bindings, *scene.values,
                                                  step.excluded >= 0 ? scene.nodes[step.excluded] : nullptr);
            }
            EXPECT_EQ(step.oneHierarchy, scenes[kIndicesKept].bindings->placesOneHierarchy != nullptr);
            for (int n = 0; n < 7; ++n)
            {
                SCOPED_TRACE(n);
                ASSERT_EQ(scenes[0].nodes[n] == nullptr, scenes[kIndicesKept].nodes[n] == nullptr);
                if (scenes[0].nodes[n] == nullptr)
                    continue;
                uint32_t expected[12], places[12], indices[12];
                stored(*scenes[kBindingsRead].nodes[n], expected);
                stored(*scenes[kPlacesKept].nodes[n], places);
                stored(*scenes[kIndicesKept].nodes[n], indices);
                EXPECT_EQ(0, std::memcmp(expected, places, sizeof(expected)));
                EXPECT_EQ(0, std::memcmp(expected, indices, sizeof(expected)));
            }
        }
    }
    for (TwinScene& scene : scenes)
        unbind(scene);
    DestroyAnimationSetBindings(set, m_Allocator);
}
} // namespace BindingConstantsTestsSupport
