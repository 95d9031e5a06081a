// The animation module's services to optimised characters: the affine product, the skin matrices
// written from an animator's global pose, bone paths turned into skeleton indices, the module's
// installation, and the removal and rebuilding of bone game objects. Path lookups and the hierarchy's
// optimisation run over the Animator component; skinning over a stand-in under its class ID that
// hands out the global pose a case sets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Animation/AvatarFixture.h"
#include "Animation/ControllerWriter.h"
#include "Animation/StoredMuscleClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Animation/AnimatorSkeleton.h"
#include "Runtime/Animation/AnimatorSkinning.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/Crc32.h"
#include "Runtime/Animation/TransformHierarchyOptimization.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/AnimationBindingInterface.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/Modules/AnimationModuleRegistration.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Support/LogCapture.h"
#include "Support/TestObjectClass.h"

namespace AnimatorSkinningTestsSupport
{
typedef AnimatorSkeleton::GlobalPose GlobalPose;

// A global pose and its nodes in one block, so that the pose's offset pointer reaches them.
struct PoseBlock
{
    GlobalPose pose;
    // Room for eight nodes. The constructor copies whatever it is given without checking the
    // count, so a case may pass eight matrices at most; the cases below pass two or four.
    math::affineX nodes[8];
    PoseBlock(const std::vector<Matrix4x4f>& matrices)
    {
        pose.m_Count = (uint32_t)matrices.size();
        pose.m_X = nodes;
        for (size_t i = 0; i < matrices.size(); ++i)
        {
            // The matrix is stored column by column, so its four columns land on rs[0], rs[1],
            // rs[2] and t in that order. The translation arrives in t, and the matrix's fourth row
            // ends up in the four w lanes.
            std::memcpy(&nodes[i], matrices[i].m_Data, sizeof(nodes[i]));
            // The fourth row is not the pose's: skinning must not read it.
            nodes[i].rs[0].w = nodes[i].rs[1].w = nodes[i].rs[2].w = 7.0f;
            // An affine matrix would hold 0, 0, 0 and 1 in these lanes. With 7, 7, 7 and -3
            // instead, a product that used them would come out visibly wrong in the element
            // checks.
            nodes[i].t.w = -3.0f;
        }
    }
};

// Answers the skinning hook with what the case put into its fields, and keeps what the hook asked
// and gave back (`askedNode`, `freedPoses`) for the case to check. It computes no pose of its own,
// so expected values depend only on the matrices of the PoseBlock.
class TestAnimator : public Ostra::Component, public AnimatorSkeleton
{
public:
    // It takes class ID 95 and the name "Animator" for itself, so it cannot be registered beside
    // the Animator component: SetUp registers one or the other, as RealAnimator() says.
    OSTRA_TEST_OBJECT_CLASS(TestAnimator, Ostra::Component, 95, "Animator")
    TestAnimator(MemLabelIdentifier label, ObjectCreationMode mode) : Ostra::Component(label, mode) {}

    Avatar* GetAnimatorAvatar() const override { return avatar; }
    const trelim::animation::AvatarConstant* GetAvatarConstant() const override
    {
        return avatar != nullptr ? avatar->GetAsset() : nullptr;
    }
    bool IsOptimizable() const override { return avatar != nullptr && avatar->IsValid(); }
    bool GetHasTransformHierarchy() const override { return hasHierarchy; }
    void SetHasTransformHierarchy(bool value) override
    {
        // Setting the value it already has clears nothing. A real change is counted before the
        // flag is switched.
        if (value != hasHierarchy)
            ClearObject();
        hasHierarchy = value;
    }
    Transform* GetAvatarRoot() override { return GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->QueryComponent<Transform>() : nullptr; }
    void ClearObject() override { ++clears; }
    // The pose is passed out twice when `fresh` is set: as the result and through `poseToFree`,
    // which tells the caller to hand it back. Otherwise `poseToFree` is null and the pose stays
    // the animator's. A case that sets `fresh` must also set `pose`, because the address is taken
    // through it.
    const GlobalPose* GetGlobalSpaceSkeletonPose(GlobalPose** poseToFree, int node, math::_float4& rotation) override
    {
        askedNode = node;
        rotation = rootRotation;
        *poseToFree = fresh ? &pose->pose : nullptr;
        return pose != nullptr ? &pose->pose : nullptr;
    }
    // Nothing is freed here, because the pose lives in a block on the test's stack. Null is
    // recorded as well, so a case can tell a call with nothing to free from no call at all.
    void FreeGlobalSpaceSkeletonPose(GlobalPose* freed) override { freedPoses.push_back(freed); }
    JobFence& GetGlobalSpaceSkeletonPoseFence() override { return fence; }

    Avatar* avatar = nullptr;
    bool hasHierarchy = true;
    int clears = 0;
    // Not owned. The block must outlive each hook call that reads it; null makes the animator
    // answer that it has no pose.
    PoseBlock* pose = nullptr;
    bool fresh = false; // the pose was built for the call
    Quaternionf rootRotation = Quaternionf(0, 0, 0, 1);
    int askedNode = -1;
    std::vector<GlobalPose*> freedPoses;
    JobFence fence;
};

// A component that keeps its bone when the hierarchy is optimised.
class TestAttachment : public Ostra::Component
{
public:
    // Class ID 65 keeps it apart from TestAnimator's 95, since both are registered in the same
    // run. That difference also lets it serve as the object that is no animator in the
    // missing-pose case.
    OSTRA_TEST_OBJECT_CLASS(TestAttachment, Ostra::Component, 65, "TestAttachment")
    TestAttachment(MemLabelIdentifier label, ObjectCreationMode mode) : Ostra::Component(label, mode) {}
};

Matrix4x4f TRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    Matrix4x4f m;
    m.SetTRS(t, q, s);
    return m;
}

// All sixteen elements are compared with an absolute tolerance of 1e-5. The fourth row counts too,
// so a w lane of the pose that leaked into an output fails the case.
void ExpectMatrixNear(const Matrix4x4f& expected, const Matrix4x4f& actual, const std::string& what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected.m_Data[i], actual.m_Data[i], 1e-5f) << what << " element " << i;
}

// Adds the mesh, renderer and animator classes to the avatar fixture's world. One virtual,
// RealAnimator(), decides in both SetUp and TearDown whether the Animator component and its
// director manager take part or TestAnimator does.
class AnimatorSkinningTest : public AvatarFixture
{
protected:
    void SetUp() override
    {
        AvatarFixture::SetUp();
        RegisterClass_Behaviour();
        RegisterClass_Mesh();
        RegisterClass_Renderer();
        RegisterClass_SkinnedMeshRenderer();
        // The virtual call reaches a derived fixture's answer because the test framework runs
        // SetUp after construction has finished. In the constructor it would still give this
        // class's false.
        if (RealAnimator())
        {
            RegisterClass_NamedObject();
            RegisterClass_RuntimeAnimatorController();
            RegisterClass_AnimatorController();
            RegisterClass_AnimatorOverrideController();
            RegisterClass_AnimationClip();
            RegisterClass_Motion();
            RegisterClass_DirectorPlayer();
            RegisterClass_Animator();
        }
        else
            TestAnimator::RegisterClass();
        TestAttachment::RegisterClass();
        // Has to follow the last registration above: these classes joined after the base fixture's
        // SetUp and still need their initialisation.
        Object::InitializeAllClasses();
        // Optimising destroys game objects the way scripts do.
        InitializeBatchDelete();
        // The world's classes initialised before the Animator's joined: its director comes here.
        if (RealAnimator())
            CreateDirectorManager();
    }
    void TearDown() override
    {
        CleanupBatchDelete();
        if (RealAnimator())
        {
            // Newest first, so a component goes before the objects made ahead of it. Each ID is
            // looked up again because a case, an optimise or the destruction of an owner may
            // already have removed the object. The test-then-decrement form ends at index 0
            // without wrapping the unsigned counter and passes over an empty list.
            for (size_t i = m_Objects.size(); i-- > 0;)
                if (Object* object = Object::IDToPointer(m_Objects[i]))
                    DestroySingleObject(object);
            m_Objects.clear();
            // The objects above are destroyed while the director manager still exists; it goes
            // only after them, and before the base fixture takes down the rest of the world.
            GetDirectorManager().DestroyAll();
            DestroyDirectorManager();
        }
        AvatarFixture::TearDown();
    }
    // The cases over the component itself rather than the stand-in.
    virtual bool RealAnimator() const { return false; }

    // Makes a component by hand: its class ID is cached and its instance ID assigned before it is
    // attached, and the ID is noted in m_Objects so that the tear-down can find the component even
    // if the case ends early.
    template<class T>
    T& Add(GameObject& gameObject)
    {
        T* component = static_cast<T*>(ProduceObjectOfType<T>(kMemBaseObject, kCreateObjectDefault));
        Object::CalculateCachedClassID(component);
        Object::AllocateAndAssignInstanceID(component);
        m_Objects.push_back(component->GetInstanceID());
        GameObject::AddComponentInternal(gameObject, *component);
        return *component;
    }

    // Root (the animator) -> Hips (0, 1, 0) -> Spine (0, 0.5, 0, with an attachment) -> Head (0, 0.3, 0);
    // Hips -> Leg (0.2, -0.5, 0); as a generic avatar of those five nodes.
    Transform& CharacterRoot(Avatar*& avatar)
    {
        Transform& root = Node("Root", nullptr);
        Transform& hips = Node("Hips", &root, Vector3f(0, 1, 0));
        Transform& spine = Node("Spine", &hips, Vector3f(0, 0.5f, 0));
        Node("Head", &spine, Vector3f(0, 0.3f, 0));
        Node("Leg", &hips, Vector3f(0.2f, -0.5f, 0));
        Add<TestAttachment>(*spine.GetGameObject());
        avatar = NewAvatar();
        // A fatal assertion needs a function that returns void, so this one only records the
        // failure and the character is still returned.
        EXPECT_EQ(std::string(), AvatarBuilder::BuildAvatar(*avatar, *root.GetGameObject(), HumanDescription(), AvatarBuilder::Options()));
        return root;
    }
    TestAnimator& Character()
    {
        Avatar* avatar = nullptr;
        Transform& root = CharacterRoot(avatar);
        TestAnimator& animator = Add<TestAnimator>(*root.GetGameObject());
        animator.avatar = avatar;
        return animator;
    }
    // The same character with the Animator component; `clears` counts its clear-bindings events.
    Animator& RealCharacter()
    {
        Avatar* avatar = nullptr;
        Transform& root = CharacterRoot(avatar);
        Animator& animator = Add<Animator>(*root.GetGameObject());
        animator.SetAvatar(avatar);
        // Added after SetAvatar, so events raised by giving the component its avatar are not in
        // the count.
        animator.AddEvent(&CountClears, &clears);
        return animator;
    }
    // The first argument is the `&clears` given to AddEvent. Other kinds of event arrive through
    // the same callback and are passed over.
    static void CountClears(void* counter, void*, int kind)
    {
        if (kind == kEventAnimatorClearBindings)
            ++*static_cast<int*>(counter);
    }
    int clears = 0;

    // Looks at direct children only and returns the first with that name, or null. Deeper bones
    // are reached by chaining calls, so a chain may be dereferenced only where the parents are
    // known to exist.
    static Transform* Child(Transform& parent, const char* name)
    {
        for (size_t i = 0; i < parent.GetChildrenCount(); ++i)
            if (std::strcmp(parent.GetChild(i).GetName(), name) == 0)
                return &parent.GetChild(i);
        return nullptr;
    }
};

class RealAnimatorSkinningTest : public AnimatorSkinningTest
{
protected:
    bool RealAnimator() const override { return true; }
};

TEST(AffineProduct, EqualsTheFullProductWithTheRightOperandsFourthRowTakenAsAffine)
{
    Matrix4x4f a = TRS(Vector3f(1, -2, 3), AxisAngleToQuaternion(Vector3f(0, 0.6f, 0.8f), 0.7f), Vector3f(1.5f, 0.5f, 2));
    // This makes the product's own fourth row differ from 0, 0, 0, 1. Element 3, for example,
    // becomes 0.25 times b's x scale of 0.3, which is 0.075, so a function that treated both
    // operands as affine would fail.
    a.m_Data[3] = 0.25f; // a's fourth row takes part
    a.m_Data[15] = 2.0f;
    Matrix4x4f b = TRS(Vector3f(-4, 0.5f, 1), AxisAngleToQuaternion(Vector3f(1, 0, 0), -1.1f), Vector3f(0.3f, 1, 1));
    Matrix4x4f expected;
    MultiplyMatrices4x4REF(a.m_Data, b.m_Data, expected.m_Data);
    // Elements 3, 7, 11 and 15 are the fourth row, 0, 0, 0, 1 in b. The copy holds 9, -9, 5, 0
    // there, while `expected` was computed from the undamaged b; the two agree only if the
    // function never reads those elements.
    Matrix4x4f damaged = b;
    damaged.m_Data[3] = 9.0f;
    damaged.m_Data[7] = -9.0f;
    damaged.m_Data[11] = 5.0f;
    damaged.m_Data[15] = 0.0f;
    Matrix4x4f out;
    MultiplyAffineMatrices(out.m_Data, a.m_Data, damaged.m_Data);
    ExpectMatrixNear(expected, out, "product");
    // Into either operand.
    Matrix4x4f intoA = a;
    // Output and operand share storage here, so the function must have read what it needs from a
    // column before overwriting it. The next pair checks the same for the right operand.
    MultiplyAffineMatrices(intoA.m_Data, intoA.m_Data, damaged.m_Data);
    ExpectMatrixNear(expected, intoA, "into a");
    Matrix4x4f intoB = damaged;
    MultiplyAffineMatrices(intoB.m_Data, a.m_Data, intoB.m_Data);
    ExpectMatrixNear(expected, intoB, "into b");
}

// One task per case over a four-node pose: the root bone (node 1) turned and moved, bones named by
// skeleton index, bind poses from the mesh data. Each task is freed by the hook and its mesh-data
// reference dropped; a pose built for the call is handed back.
TEST_F(AnimatorSkinningTest, SkinMatricesAreThePoseRelativeToTheRootBoneTimesTheBindPoses)
{
    GameObject& owner = *Node("Owner", nullptr).GetGameObject();
    TestAnimator& animator = Add<TestAnimator>(owner);
    const Quaternionf rootQ = AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.9f);
    const std::vector<Matrix4x4f> nodes = {
        Matrix4x4f::identity, TRS(Vector3f(3, 1, -2), rootQ, Vector3f(1, 1, 1)),
        TRS(Vector3f(3, 2, -2), AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.4f), Vector3f(2, 2, 2)),
        TRS(Vector3f(-1, 0, 5), Quaternionf(0, 0, 0, 1), Vector3f(1, 0.5f, 1))};
    PoseBlock block(nodes);
    animator.pose = &block;
    // The quaternion that built node 1 is also the one handed out as the root's rotation. Matrix
    // and quaternion must describe the same root, or the relative results would not match the
    // inverse taken below.
    animator.rootRotation = rootQ;
    Matrix4x4f inverseRoot;
    // The expected values use a general inverse of the root's matrix, so they do not depend on how
    // the hook derives its own from the rotation and position.
    InvertMatrix4x4_Full(nodes[1].m_Data, inverseRoot.m_Data);
    const Matrix4x4f bind = TRS(Vector3f(0, -1, 0), AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.3f), Vector3f(1, 1, 1));

    // Two rows need tracing. With bones {65535, 4, 2} over four nodes, the valid indices are 0 to
    // 3, so the first two outputs are the identity and the third is node 2's. With bones {2, 3}
    // and a single bind pose, output 0 is computed as usual, while output 1 has no bind pose and
    // becomes the identity.
    struct Case
    {
        const char* what;
        bool posesOnly;
        int bindPoses;         // -1 for no mesh data
        std::vector<uint16_t> bones;
        std::vector<int> expected; // per output: the node whose result it holds, -1 for the identity
        bool fresh;
    } kCases[] = {
        {"world poses, mesh data attached", true, 3, {2, 3, 0}, {2, 3, 0}, false},
        {"relative to the root with bind poses", false, 3, {2, 1, 3}, {2, 1, 3}, true},
        {"relative to the root without mesh data", false, -1, {2, 3}, {2, 3}, false},
        {"the not-found index and one past the pose", false, 3, {65535, 4, 2}, {-1, -1, 2}, false},
        {"a world pose of the not-found index", true, -1, {65535, 1}, {-1, 1}, false},
        {"more bones than bind poses", false, 1, {2, 3}, {2, -1}, false},
    };
    for (const Case& c : kCases)
    {
        SharedMeshData* data = nullptr;
        if (c.bindPoses >= 0)
        {
            // The new data carries one reference, the test's. AddRef makes it two, the hook drops
            // the task's, and the check after the outputs finds one again; the Release there gives
            // up the last.
            data = OSTRA_NEW(SharedMeshData, kMemVertexData)();
            // Every bind pose is the same matrix, so the expected value below needs no lookup by
            // bone.
            data->m_Skinning.m_BindPose.resize_initialized((size_t)c.bindPoses, bind);
            data->AddRef(); // the task's reference
        }
        animator.fresh = c.fresh;
        // The animator is shared by all rows, so the list is emptied for each one; otherwise the
        // check for exactly one free call would count earlier rows.
        animator.freedPoses.clear();
        // Each output starts as a translation by (9, 9, 9), so a slot the hook skipped cannot pass
        // for the identity.
        std::vector<Matrix4x4f> out(c.bones.size(), TRS(Vector3f(9, 9, 9), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1)));
        // The hook takes the task over, so nothing may read it after the call. The index and
        // output arrays it points to stay the test's and must live until the hook returns.
        CalculateSkinMatricesTask* task = OSTRA_NEW(CalculateSkinMatricesTask, kMemTempJobAlloc)();
        task->animator = &animator;
        task->skeletonIndices = c.bones.data();
        task->rootIndex = 1;
        task->count = (int)c.bones.size();
        task->sharedMeshData = data;
        task->posesOnly = c.posesOnly;
        task->outMatrices = out.data();
        DoCalculateAnimatorSkinMatrices(task);

        EXPECT_EQ(1, animator.askedNode) << c.what;
        // The free call is expected even when nothing was built, then with null. It has to be a
        // fatal check because the next line reads the first entry.
        ASSERT_EQ(1u, animator.freedPoses.size()) << c.what;
        EXPECT_EQ(c.fresh ? &block.pose : nullptr, animator.freedPoses[0]) << c.what;
        for (size_t i = 0; i < out.size(); ++i)
        {
            const std::string what = std::string(c.what) + ", output " + std::to_string(i);
            if (c.expected[i] < 0)
            {
                ExpectMatrixNear(Matrix4x4f::identity, out[i], what);
                continue;
            }
            // A world pose is the node's matrix as it stands, even with mesh data attached. A
            // relative one is inverse root times node, then times the bind pose if there is mesh
            // data. For bone 1, the root itself, the first product cancels to the identity and the
            // bind pose alone remains.
            Matrix4x4f expected = nodes[(size_t)c.expected[i]];
            if (!c.posesOnly)
            {
                MultiplyMatrices4x4REF(inverseRoot.m_Data, expected.m_Data, expected.m_Data);
                if (data != nullptr)
                    MultiplyMatrices4x4REF(expected.m_Data, bind.m_Data, expected.m_Data);
            }
            ExpectMatrixNear(expected, out[i], what);
        }
        if (data != nullptr)
        {
            EXPECT_EQ(1, data->GetRefCount()) << c.what;
            data->Release(kMemVertexData);
        }
    }
}

// Bone and root are both node 1 and there is no mesh data, so the result is the root's inverse
// times the root. The second pass turns the root 2.5 radians about a tilted axis, where a wrongly
// ordered or unturned inverse would no longer cancel.
TEST_F(AnimatorSkinningTest, TheRootBonesOwnSkinMatrixIsTheIdentityWhereverTheRootIs)
{
    GameObject& owner = *Node("Owner", nullptr).GetGameObject();
    TestAnimator& animator = Add<TestAnimator>(owner);
    for (const Quaternionf& q : {Quaternionf(0, 0, 0, 1), AxisAngleToQuaternion(Vector3f(0.6f, 0, 0.8f), 2.5f)})
    {
        PoseBlock block({Matrix4x4f::identity, TRS(Vector3f(-7, 4, 0.5f), q, Vector3f(1, 1, 1))});
        // The block ends with the pass, so the pointer is set anew each time before the hook runs.
        animator.pose = &block;
        animator.rootRotation = q;
        const uint16_t bone = 1;
        Matrix4x4f out;
        // The braces on the next line fill the task by position: animator, indices, root index,
        // count, mesh data, the poses-only flag, outputs. A change to the order of the task's
        // fields must be followed here and in the case below.
        CalculateSkinMatricesTask* task = OSTRA_NEW(CalculateSkinMatricesTask, kMemTempJobAlloc)();
        *task = CalculateSkinMatricesTask{&animator, &bone, 1, 1, nullptr, false, &out};
        DoCalculateAnimatorSkinMatrices(task);
        ExpectMatrixNear(Matrix4x4f::identity, out, "root bone");
    }
}

// Without a pose (or without an animator behind the task) every matrix is the identity, after the
// error; the task's mesh-data reference is still dropped.
TEST_F(AnimatorSkinningTest, WithoutAnAnimatedPoseEveryMatrixIsTheIdentity)
{
    GameObject& owner = *Node("Owner", nullptr).GetGameObject();
    TestAnimator& animator = Add<TestAnimator>(owner);
    TestAttachment& notAnAnimator = Add<TestAttachment>(owner);
    // Two ways to have no pose: an animator whose `pose` is still null, and a component whose
    // class ID is not the animator's. Both must end in the same error and the same outputs.
    for (Object* target : {(Object*)&animator, (Object*)&notAnAnimator})
    {
        SharedMeshData* data = OSTRA_NEW(SharedMeshData, kMemVertexData)();
        data->AddRef();
        const uint16_t bones[2] = {0, 1};
        Matrix4x4f out[2] = {TRS(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1)), Matrix4x4f::identity};
        // The second matrix would otherwise start as the identity and prove nothing; a scale of 4
        // in its first element shows whether it was written.
        out[1].m_Data[0] = 4.0f;
        CalculateSkinMatricesTask* task = OSTRA_NEW(CalculateSkinMatricesTask, kMemTempJobAlloc)();
        *task = CalculateSkinMatricesTask{target, bones, 0, 2, data, false, out};
        LogCapture log;
        DoCalculateAnimatorSkinMatrices(task);
        EXPECT_EQ(1u, log.Count("no animated pose. thread failure."));
        for (const Matrix4x4f& m : out)
            ExpectMatrixNear(Matrix4x4f::identity, m, target->GetClassID() == 95 ? "animator" : "other object");
        EXPECT_EQ(1, data->GetRefCount());
        data->Release(kMemVertexData);
    }
}

TEST_F(RealAnimatorSkinningTest, BonePathsBecomeSkeletonIndicesOnlyForAnOptimisedAvatar)
{
    Animator& animator = RealCharacter();
    // Kept apart because the loop takes the avatar off the component and has to put the same one
    // back.
    Avatar* const rig = animator.GetAvatar();
    const trelim::skeleton::Skeleton& skeleton = *rig->GetAsset()->m_AvatarSkeleton;
    // Paths begin below the root, so the root's own name is not part of them.
    const uint32_t head = trelim::HashKeyString("Hips/Spine/Head"), leg = trelim::HashKeyString("Hips/Leg");
    const int headNode = trelim::skeleton::SkeletonFindNode(skeleton, head);
    const int legNode = trelim::skeleton::SkeletonFindNode(skeleton, leg);
    // The table below is built from these two indices, so a failed lookup must stop the case here.
    // Index 0 would be the root, which neither path names.
    ASSERT_GT(headNode, 0);
    ASSERT_GT(legNode, 0);
    // The interface is used directly and never installed. The function deleter hands it to its own
    // destroy call even when a fatal check leaves the case early.
    std::unique_ptr<IAnimation, void (*)(IAnimation*)> module(CreateAnimationModuleInterface(), &DestroyAnimationModuleInterface);

    const uint32_t hashes[4] = {head, leg, 12345, head};
    // In the last row all four hashes are asked for. Slots 0 and 1 get their nodes, 12345 belongs
    // to no node so slot 2 gets 65535, and the walk stops there: slot 3 stays untouched although
    // its hash, the head's again, would be found.
    struct Case
    {
        const char* what;
        bool hierarchy;
        bool avatar;
        int count;
        bool result;
        std::vector<int> written; // per slot; -2 untouched
        const char* avatarName;   // in the error, or null for none
    } kCases[] = {
        {"a hierarchy kept", true, true, 2, false, {-2, -2, -2, -2}, nullptr},
        {"no avatar", false, false, 2, false, {-2, -2, -2, -2}, nullptr},
        {"all found", false, true, 2, true, {headNode, legNode, -2, -2}, nullptr},
        {"none asked", false, true, 0, true, {-2, -2, -2, -2}, nullptr},
        {"one missing", false, true, 4, false, {headNode, legNode, 65535, -2}, "Rig"},
    };
    for (const Case& c : kCases)
    {
        animator.SetHasTransformHierarchy(c.hierarchy);
        animator.SetAvatar(c.avatar ? rig : nullptr);
        // 7777 is neither an index in this five-node skeleton nor the not-found value 65535, so a
        // slot still holding it was not written.
        uint16_t out[4] = {7777, 7777, 7777, 7777};
        LogCapture log;
        EXPECT_EQ(c.result, module->PathHashesToIndices(animator, hashes, c.count, out)) << c.what;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.written[(size_t)i] == -2 ? 7777 : c.written[(size_t)i], out[i]) << c.what << " slot " << i;
        const std::string message = std::string("The input bones do not match the skeleton of the Avatar(") +
                                    (c.avatarName != nullptr ? c.avatarName : "") +
                                    ").\nPlease check if the Avatar is generated in optimized mode, or if the Avatar is valid "
                                    "for the attached SkinnedMeshRenderer.";
        EXPECT_EQ(c.avatarName != nullptr ? 1u : 0u, log.Count(message)) << c.what;
        animator.SetAvatar(rig);
    }
    // Not an animator: no indices, no fence.
    uint16_t out = 7777;
    EXPECT_FALSE(module->PathHashesToIndices(*rig, hashes, 1, &out));
    EXPECT_EQ(7777, out);
    // Compared by address: callers must wait on the animator's own fence, since a copy would not
    // see work scheduled later.
    EXPECT_EQ(&animator.GetGlobalSpaceSkeletonPoseFence(), module->GetReadWriteGlobalSpaceSkeletonPoseFence(animator));
    EXPECT_EQ(nullptr, module->GetReadWriteGlobalSpaceSkeletonPoseFence(*rig));
}

// The module's initialise step installs its interface and the skinning hook, its clean-up takes
// both away and leaves an interface another owner installed in place.
TEST_F(AnimatorSkinningTest, TheModulesStartUpInstallsTheInterfaceAndTheSkinningHook)
{
    InstallAnimationModule();
    const AnimationModuleCallbacks* callbacks = GetAnimationModuleCallbacks();
    ASSERT_NE(nullptr, callbacks);
    callbacks->initialize();
    EXPECT_NE(nullptr, GetIAnimation());
    EXPECT_EQ(&DoCalculateAnimatorSkinMatrices, gCalculateAnimatorSkinMatricesFunc);
    callbacks->cleanup();
    EXPECT_EQ(nullptr, GetIAnimation());
    EXPECT_EQ(nullptr, gCalculateAnimatorSkinMatricesFunc);

    // A second start after a clean-up must work as well. This time another interface is put in
    // place before the clean-up, which has to recognise that the current one is not its own.
    callbacks->initialize();
    IAnimation* other = CreateAnimationModuleInterface();
    SetIAnimation(other);
    callbacks->cleanup();
    EXPECT_EQ(other, GetIAnimation());
    // `other` belongs to the test. The global is cleared straight after it is destroyed, or later
    // tests would find a pointer to freed memory.
    DestroyAnimationModuleInterface(other);
    SetIAnimation(nullptr);
}

TEST(LocalTRSWrite, NormalisesTheRotationAndReportsWhatChanged)
{
    TransformHierarchy* hierarchy = TransformInternal::CreateTransformHierarchy(1);
    ASSERT_NE(nullptr, hierarchy);
    TransformInternal::AllocateTransformThread(*hierarchy, 0, 0);
    // The single node is set up by hand: a parent index of -1 means no parent, and the deep count
    // of 1 is the node itself.
    hierarchy->parentIndex[0] = -1;
    hierarchy->deepChildCount[0] = 1;
    const TransformAccess access{hierarchy, 0};
    TransformInternal::InitLocalTRS(access, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    // Cleared after the initial write, so the checks below see only what SetLocalTRS sets.
    hierarchy->hasChangedFlag[0] = 0;

    EXPECT_FALSE(SetLocalTRS(access, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1)));
    EXPECT_EQ(0, hierarchy->hasChangedFlag[0]);
    EXPECT_FALSE(SetLocalTRS(access, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 2), Vector3f(1, 1, 1)))
        << "a longer identity is stored normalised, unchanged";
    EXPECT_EQ(0, hierarchy->hasChangedFlag[0]);
    // A zero rotation becomes the identity; a mirrored scale changes the transform type.
    EXPECT_TRUE(SetLocalTRS(access, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 0), Vector3f(-1, 1, 1)));
    EXPECT_EQ(1, hierarchy->hasChangedFlag[0]);
    // A reference into the hierarchy's array, so the checks after the next write read the new
    // values through it.
    const math::trsX& local = hierarchy->localTRS[0];
    EXPECT_EQ(Vector3f(1, 2, 3), Vector3f(local.t));
    EXPECT_EQ(0.0f, local.q.x);
    EXPECT_EQ(1.0f, local.q.w);
    EXPECT_EQ(TransformInternal::CalculateTransformType(Vector3f(-1, 1, 1)), hierarchy->localTransformType[0]);
    // Only the rotation differs from the last write, which is enough to report a change. Its
    // length is 5, so (0, 0, 3, 4) is stored as (0, 0, 0.6, 0.8).
    EXPECT_TRUE(SetLocalTRS(access, Vector3f(1, 2, 3), Quaternionf(0, 0, 3, 4), Vector3f(-1, 1, 1)));
    EXPECT_NEAR(0.6f, local.q.z, 1e-6f);
    EXPECT_NEAR(0.8f, local.q.w, 1e-6f);
    TransformInternal::DestroyTransformHierarchy(hierarchy);
}

// Optimise flattens the skeleton under the root and destroys bare bones (an exposed one stays,
// an attachment keeps its bone and ancestors); skinned meshes lose their bones. Deoptimise puts
// every node back at its path in the default pose and gives the meshes their bones again. Each
// acts once.
TEST_F(RealAnimatorSkinningTest, OptimiseThenDeoptimiseRestoresTheBonesInTheDefaultPose)
{
    Animator& animator = RealCharacter();
    Transform& root = *animator.GetAvatarRoot();
    Transform& spine = *Child(*Child(root, "Hips"), "Spine");
    // Not skeleton nodes: a prop with a bare child on the spine, the body with the skinned mesh.
    Transform& sword = Node("Sword", &spine, Vector3f(0.1f, 0, 0));
    Add<TestAttachment>(*sword.GetGameObject());
    Node("Blade", &sword);
    Transform& body = Node("Body", &root);
    Transform& badge = Node("Badge", &body);
    Add<TestAttachment>(*badge.GetGameObject());
    // Made first, so that the renderer goes before it (this world sends no mesh-deleted message).
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(mesh->GetInstanceID());
    SkinnedMeshRenderer& renderer = Add<SkinnedMeshRenderer>(*body.GetGameObject());
    // Once the bones are gone, these hashes are how the mesh still names them. The first two lead
    // to nodes and 4242 to none, which later leaves the third bone empty instead of shortening the
    // list.
    const uint32_t boneHashes[3] = {trelim::HashKeyString("Hips"), trelim::HashKeyString("Hips/Spine/Head"), 4242};
    mesh->SetBoneNameHashes(boneHashes, 3);
    mesh->SetRootBoneNameHash(trelim::HashKeyString("Hips"));
    dynamic_array<PPtr<Transform> > bones;
    // The renderer starts with one bone although the mesh names three. The three found after
    // deoptimising therefore come from the mesh's hashes and not from a remembered list.
    bones.push_back(PPtr<Transform>(Child(root, "Hips")));
    renderer.Setup(mesh, bones);
    renderer.SetRootBone(PPtr<Transform>(Child(root, "Hips")));

    const OstraStr exposed[1] = {OstraStr("Hips/Spine/Head")};
    OptimizeTransformHierarchy(*root.GetGameObject(), exposed, 1);
    EXPECT_FALSE(animator.GetHasTransformHierarchy());
    EXPECT_LE(1, clears);
    EXPECT_EQ(nullptr, Child(root, "Hips")) << "a bare bone goes";
    Transform* head = Child(root, "Head");
    ASSERT_NE(nullptr, head) << "an exposed bone stays, under the root";
    // The head moves up to the root but keeps its place in the world: 1 + 0.5 + 0.3 = 1.8 along y,
    // with the root at the origin.
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 1.8f, 0), head->GetPosition()));
    ASSERT_EQ(&spine, Child(root, "Spine")) << "a bone with an attachment stays, under the root";
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 1.5f, 0), spine.GetPosition()));
    ASSERT_EQ(&sword, Child(spine, "Sword")) << "what is no skeleton node keeps its place";
    EXPECT_EQ(nullptr, Child(sword, "Blade"));
    EXPECT_EQ(&badge, Child(body, "Badge")) << "nor is what lies below one moved";
    EXPECT_TRUE(renderer.GetBones().empty());
    // An instance ID of 0 is the empty reference.
    EXPECT_EQ(0, renderer.GetRootBone().GetInstanceID());
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 1, 0), body.GetPosition())) << "the body takes the root bone's place";

    const int clears = clears;
    OptimizeTransformHierarchy(*root.GetGameObject(), exposed, 1);
    EXPECT_EQ(clears, clears);
    EXPECT_EQ(head, Child(root, "Head"));

    // Moved away while optimised: the default pose puts it back.
    head->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 1.0f));
    head->SetLocalScale(Vector3f(2, 2, 2));
    DeoptimizeTransformHierarchy(*root.GetGameObject());
    EXPECT_TRUE(animator.GetHasTransformHierarchy());
    Transform* hips = Child(root, "Hips");
    ASSERT_NE(nullptr, hips);
    // Comparing addresses shows that the surviving spine and head are hung back into the tree, not
    // replaced by new objects of the same name.
    ASSERT_EQ(&spine, Child(*hips, "Spine"));
    ASSERT_EQ(head, Child(spine, "Head"));
    Transform* leg = Child(*hips, "Leg");
    ASSERT_NE(nullptr, leg);
    // Hips and Leg were destroyed by the optimise and made anew by the deoptimise, outside the
    // fixture's helpers. Their IDs are added by hand so that the tear-down finds them.
    m_Objects.push_back(hips->GetGameObject()->GetInstanceID());
    m_Objects.push_back(leg->GetGameObject()->GetInstanceID());
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 1, 0), hips->GetLocalPosition()));
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 0.5f, 0), spine.GetLocalPosition()));
    EXPECT_TRUE(CompareApproximately(Vector3f(0.2f, -0.5f, 0), leg->GetLocalPosition()));
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 0.3f, 0), head->GetLocalPosition()));
    // The scale of 2 and the turn of one radian given to the head while it was exposed are gone; a
    // w of 1 means no rotation is left.
    EXPECT_TRUE(CompareApproximately(Vector3f(1, 1, 1), head->GetLocalScale()));
    EXPECT_NEAR(1.0f, head->GetLocalRotation().w, 1e-6f);
    EXPECT_EQ(&sword, Child(spine, "Sword"));
    ASSERT_EQ(3u, renderer.GetBones().size());
    EXPECT_EQ(hips->GetInstanceID(), renderer.GetBones()[0].GetInstanceID());
    EXPECT_EQ(head->GetInstanceID(), renderer.GetBones()[1].GetInstanceID());
    EXPECT_EQ(0, renderer.GetBones()[2].GetInstanceID()) << "a hash no node carries";
    EXPECT_EQ(hips->GetInstanceID(), renderer.GetRootBone().GetInstanceID());

    const int restored = clears;
    DeoptimizeTransformHierarchy(*root.GetGameObject());
    EXPECT_EQ(restored, clears);
    EXPECT_EQ(hips, Child(root, "Hips"));
}

TEST(BehaviourReference, OneThatDoesNotResolveIsInvalid)
{
    EXPECT_TRUE(HasInvalidBehaviourPredicate(PPtr<DavaVurudirov>()));
}

// A humanoid Animator runs the whole frame by hand (the retarget, IK and write steps of the human
// list): its records hold together (the sanitized run checks their offsets) and the root stays.
TEST_F(RealAnimatorSkinningTest, AHumanoidAnimatorUpdatesByHandOverItsHumanPose)
{
    Transform& root = Humanoid();
    Avatar* avatar = NewAvatar();
    AvatarBuilder::Options human;
    // Must be asked for: the default options, used for the five-node character, give a generic
    // avatar, and the human steps would not run.
    human.avatarType = kAvatarTypeHuman;
    ASSERT_EQ(std::string(), AvatarBuilder::BuildAvatar(*avatar, *root.GetGameObject(), HumanoidDescription(), human));
    AnimatorController* controller =
        static_cast<AnimatorController*>(Object::Produce(AnimatorController::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(controller->GetInstanceID());
    controller->SetName("Idle");
    TestSupport::FillStateController(*controller, {"Idle"}, {});
    // Starts before the component is added, so the last check also covers messages logged while
    // the Animator sets itself up, not just those of the frames.
    LogCapture log;
    Animator& animator = Add<Animator>(*root.GetGameObject());
    animator.SetAvatar(avatar);
    animator.SetRuntimeAnimatorController(controller);
    ASSERT_TRUE(animator.IsInitialized());
    EXPECT_TRUE(animator.IsHuman());
    Transform* hips = Child(root, "Hips");
    ASSERT_NE(nullptr, hips);
    for (int frame = 0; frame < 3; ++frame)
        animator.UpdateWithDelta(0.1f);
    EXPECT_TRUE(animator.IsInitialized());
    // Nothing plays: the bones take the written human pose, whole numbers every one.
    for (Transform* bone : {hips, Child(*hips, "Spine"), Child(*hips, "LeftHip")})
    {
        ASSERT_NE(nullptr, bone);
        const Vector3f p = bone->GetPosition();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << bone->GetName();
    }
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 0, 0), root.GetPosition()));
    EXPECT_EQ(0u, LogCapture::Count("Offset pointer target is out of the 32-bit range"));
}

// Without transforms the write step poses the avatar's nodes outside the human from the values
// (the human ones come from the human pose): an exposed node the clip moves lands where the same
// clip puts it on a character that keeps its transforms.
TEST_F(RealAnimatorSkinningTest, AHumanoidWithoutTransformsPosesItsNodesOutsideTheHumanFromTheClip)
{
    // Slot 0 holds the tail's place with transforms kept, slot 1 without. Each pass builds its own
    // character, avatar, clip and controller, so nothing carries over between them.
    Vector3f placed[2];
    for (int optimised = 0; optimised < 2; ++optimised)
    {
        Transform& root = Humanoid();
        Transform& hips = *Child(root, "Hips");
        // Added after the humanoid's own bones. The check below looks for the tail at the last
        // skeleton index, so another node placed behind it would break that lookup.
        Node("Tail", &hips, Vector3f(0, 0, -0.2f));
        Avatar* avatar = NewAvatar();
        AvatarBuilder::Options human;
        human.avatarType = kAvatarTypeHuman;
        ASSERT_EQ(std::string(), AvatarBuilder::BuildAvatar(*avatar, *root.GetGameObject(), HumanoidDescription(), human));
        ASSERT_EQ(-1, avatar->GetAsset()->m_HumanSkeletonReverseIndexArray[avatar->GetAsset()->m_AvatarSkeleton->m_Count - 1])
            << "the tail is outside the human";
        AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(clip->GetInstanceID());
        clip->Reset();
        clip->SetName("Wag");
        Vector3Curve wag;
        wag.path = "Hips/Tail";
        // The line starts at the tail's rest position and reaches (1, 2, -0.2) after one second,
        // so half a second puts the tail at (0.5, 1, -0.2) under the hips.
        wag.curve = StoredMuscleClip::LineCurve(Vector3f(0, 0, -0.2f), Vector3f(1, 2, -0.2f), 1.0f);
        clip->GetPositionCurves().push_back(wag);
        ASSERT_TRUE(StoredMuscleClip::Bake(*clip, 1.0f, true));
        AnimatorController* controller =
            static_cast<AnimatorController*>(Object::Produce(AnimatorController::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(controller->GetInstanceID());
        controller->SetName("Wag");
        TestSupport::FillStateController(*controller, {"Wag"}, {}, {PPtr<AnimationClip>(clip)});
        Animator& animator = Add<Animator>(*root.GetGameObject());
        animator.SetAvatar(avatar);
        animator.SetRuntimeAnimatorController(controller);
        ASSERT_TRUE(animator.IsInitialized());
        // The optimise comes after the Animator is already initialised, so it has to carry on
        // without the bone transforms it was set up with. The check after the frames makes sure it
        // is initialised then too.
        if (optimised)
        {
            const OstraStr exposed[1] = {OstraStr("Hips/Tail")};
            OptimizeTransformHierarchy(*root.GetGameObject(), exposed, 1);
            ASSERT_FALSE(animator.GetHasTransformHierarchy());
        }
        // Five steps of 0.1 s reach the middle of the one-second clip.
        for (int frame = 0; frame < 5; ++frame)
            animator.UpdateWithDelta(0.1f);
        ASSERT_TRUE(animator.IsInitialized());
        Transform* tail = optimised ? Child(root, "Tail") : Child(*Child(root, "Hips"), "Tail");
        ASSERT_NE(nullptr, tail) << optimised;
        // World positions are stored because the parents differ: the exposed tail sits under the
        // root, the other under the hips, so local values could not be compared.
        placed[optimised] = tail->GetPosition();
    }
    // The first pass is checked against the clip's own number. Without this, two tails that never
    // moved would agree with each other and pass.
    EXPECT_NEAR(0.5f, placed[0].x, 1e-3f) << "the clip moved the tail half way";
    EXPECT_TRUE(CompareApproximately(placed[0], placed[1], 1e-3f))
        << placed[0].x << " " << placed[0].y << " " << placed[0].z << " / " << placed[1].x << " " << placed[1].y << " " << placed[1].z;
}
} // namespace AnimatorSkinningTestsSupport

namespace AnimatorSkinningTestsSupport
{
// An Animator one level above its rig finds the skeleton below it and plays the rig's clip there, as
// the same Animator on the rig's root does; above a hierarchy with none of the avatar's paths it keeps
// its own transform as the root.
TEST_F(RealAnimatorSkinningTest, AnAnimatorAboveItsRigFindsTheSkeletonAndAnimatesIt)
{
    struct Case
    {
        const char* what;
        bool holder;
    };
    for (const Case& test : {Case{"on the rig's root", false}, Case{"one level above", true}})
    {
        Avatar* avatar = nullptr;
        Transform& rig = CharacterRoot(avatar);
        Transform& owner = test.holder ? Node("Holder", nullptr) : rig;
        // The rig keeps its local values under a holder at the origin, so its bones stay where
        // they are in the first pass.
        if (test.holder)
            rig.SetParent(&owner, Transform::kLocalValuesStay);
        AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(clip->GetInstanceID());
        clip->Reset();
        clip->SetName("Bend");
        Vector3Curve bend;
        // The path starts at the rig, not at the holder, in both passes. With the Animator one
        // level up it resolves only if bindings are looked up from the avatar root that was found.
        bend.path = "Hips/Spine";
        // Only x moves, from 0 to 1 in one second, while y keeps the spine's rest height of 0.5.
        // Five frames of 0.1 s give the x of 0.5 checked below.
        bend.curve = StoredMuscleClip::LineCurve(Vector3f(0, 0.5f, 0), Vector3f(1, 0.5f, 0), 1.0f);
        clip->GetPositionCurves().push_back(bend);
        ASSERT_TRUE(StoredMuscleClip::Bake(*clip, 1.0f, true));
        AnimatorController* controller =
            static_cast<AnimatorController*>(Object::Produce(AnimatorController::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(controller->GetInstanceID());
        controller->SetName("Bend");
        TestSupport::FillStateController(*controller, {"Bend"}, {}, {PPtr<AnimationClip>(clip)});
        Animator& animator = Add<Animator>(*owner.GetGameObject());
        animator.SetAvatar(avatar);
        animator.SetRuntimeAnimatorController(controller);
        ASSERT_TRUE(animator.IsInitialized()) << test.what;
        // Both passes expect the rig: in the first it is the Animator's own transform, in the
        // second a child of it.
        EXPECT_EQ(&rig, animator.GetAvatarRoot()) << test.what;
        for (int frame = 0; frame < 5; ++frame)
            animator.UpdateWithDelta(0.1f);
        Transform* spine = Child(*Child(rig, "Hips"), "Spine");
        ASSERT_NE(nullptr, spine);
        EXPECT_NEAR(0.5f, spine->GetLocalPosition().x, 1e-3f) << test.what;
    }

    // Nothing of the skeleton below: the Animator's own transform.
    Avatar* avatar = nullptr;
    // Called for the avatar alone. Its rig stands apart from the hierarchy below, so the search
    // must not find it.
    CharacterRoot(avatar);
    Transform& stranger = Node("Stranger", nullptr);
    // Gives the search a child to look at whose name is in none of the avatar's paths, so the
    // fallback is tested on more than an empty hierarchy.
    Node("Arm", &stranger);
    Animator& animator = Add<Animator>(*stranger.GetGameObject());
    animator.SetAvatar(avatar);
    EXPECT_EQ(&stranger, animator.GetAvatarRoot());
}
} // namespace AnimatorSkinningTestsSupport
