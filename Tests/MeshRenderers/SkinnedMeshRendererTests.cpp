// The skinned mesh renderer on a recording device, whose buffers are plain memory: the per-frame
// pass skins visible renderers on the CPU into their own vertex buffers, blend shapes apply before
// the bones, baking writes the pose into a mesh, and bad skins are refused without a skin.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "MeshRendererTestSupport.h"
#include "SkinnedMeshTestSupport.h"
#include "Runtime/Foundation/Math/MatrixKernels.h"
#include "Runtime/Foundation/Startup/AnimationBindingInterface.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Renderers/BlendShapeAnimationBinding.h"
#include "Runtime/Meshes/Renderers/SharedGfxBuffer.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Support/LogCapture.h"
#include "Support/ObjectStreams.h"
#include "Support/TestObjectClass.h"

using namespace SkinnedMeshTestSupport;

namespace SkinnedMeshRendererTests
{
class SkinnedMeshRendererTest : public MeshRendererTestSupport::MeshRendererTest
{
protected:
    void TearDown() override
    {
        // The settings table is global. Left in place, it would decide the blend weights of
        // renderers of quality 0 in later tests.
        SetSkinnedMeshSettingsFunctions(nullptr);
        MeshRendererTest::TearDown();
    }

    // Builds a mesh with two bones and a renderer on an object of its own, and returns it already
    // bent. Unlike the GLES fixture it leaves the quality alone, so a test sets the one it
    // compares against.
    SkinnedScene MakeScene()
    {
        SkinnedScene scene;
        scene.mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
        // What is kept is the ID and not the pointer, so a test may destroy the mesh itself
        // without leaving a dangling pointer in the list.
        m_Objects.push_back(scene.mesh->GetInstanceID());
        scene.mesh->AwakeFromLoad(4);
        FillSkinnedMesh(*scene.mesh);
        for (int b = 0; b < 2; ++b)
            scene.bones[b] = NewGameObject(false).QueryComponent<Transform>();
        scene.bones[1]->SetPosition(Vector3f(0.0f, 1.0f, 0.0f));
        // Has to come after the second bone was placed and before BendBones, since the bind poses
        // record the places the bones have now.
        SetBindposesFromRest(scene);
        scene.owner = &NewGameObject(false);
        scene.renderer = static_cast<SkinnedMeshRenderer*>(
            Object::Produce(kClassID_SkinnedMeshRenderer, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*scene.owner, *scene.renderer);
        m_Objects.push_back(scene.renderer->GetInstanceID());
        scene.renderer->AwakeFromLoad(0);
        dynamic_array<PPtr<Transform> > bones;
        bones.push_back(PPtr<Transform>(scene.bones[0]));
        bones.push_back(PPtr<Transform>(scene.bones[1]));
        scene.renderer->Setup(scene.mesh, bones);
        // Bent last, when the bind poses are fixed, so that the bones differ from their rest
        // places and a pass that left the vertices unskinned would not match the expected rows.
        BendBones(scene);
        return scene;
    }

    // One render pass over the visible renderers; the renderers it prepared.
    dynamic_array<SkinnedMeshRenderer*> SkinFrame()
    {
        dynamic_array<SkinnedMeshRenderer*> prepared;
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateRender, &prepared);
        return prepared;
    }

    // Gives the bytes of the buffer the renderer holds at this moment, by reference. A later pass
    // can move the renderer to another buffer, so callers fetch them again after each pass.
    const std::vector<uint8_t>& SkinBytes(SkinnedMeshRenderer& renderer)
    {
        // The job's mapped write ends when its fence is put.
        renderer.EndCurrentSkinningInstance();
        // The cast relies on the recording device of these tests, whose buffers are
        // RecordingGfxBuffer objects.
        return static_cast<RecordingGfxBuffer*>(renderer.GetSkinBuffer()->GetBuffer())->Bytes();
    }
};

TEST_F(SkinnedMeshRendererTest, TheRenderPassSkinsEachInfluenceRowAsTheBoneMatricesBlendIt)
{
    SkinnedScene scene = MakeScene();
    // The root is the renderer's own transform, moved: skin matrices are relative to it.
    scene.owner->QueryComponent<Transform>()->SetPosition(Vector3f(2.0f, 0.0f, 0.0f));
    scene.renderer->BecameVisible();
    const VertexData& vertices = scene.mesh->GetVertexData();
    const int stride = vertices.GetStream(0).stride;
    const int normalOffset = vertices.GetChannel(kShaderChannelNormal).offset;
    // ReadVector below reads normals from the bytes of stream 0, so the comparison makes sense
    // only if the mesh keeps them there.
    ASSERT_EQ(0, vertices.GetChannel(kShaderChannelNormal).stream);

    // The same scene is skinned again at each quality. Expected gets the same number and so blends
    // 1, 2 or 4 influences, which shows that the pass changes its kernel with the setting.
    for (int quality : {1, 2, 4})
    {
        scene.renderer->SetQuality(quality);
        const dynamic_array<SkinnedMeshRenderer*> prepared = SkinFrame();
        ASSERT_EQ(1u, prepared.size()) << quality;
        const std::vector<uint8_t>& bytes = SkinBytes(*scene.renderer);
        // The buffer holds the one skinned stream and nothing beyond it: stride bytes for each
        // row.
        ASSERT_EQ((size_t)stride * kRowCount, bytes.size());
        for (int r = 0; r < kRowCount; ++r)
        {
            Vector3f position, normal;
            scene.Expected(r, quality, RowPosition(r), Vector3f(0.0f, 0.6f, 0.8f), position, normal);
            ExpectNear(position, ReadVector(bytes.data(), stride, r, 0), 1e-5f, quality == 1 ? "1 bone" : quality == 2 ? "2 bones" : "4 bones", r);
            ExpectNear(normal, ReadVector(bytes.data(), stride, r, normalOffset), 1e-5f, "normal", r);
        }
    }
    // Quality 0 follows the settings' blend weights.
    static const SkinnedMeshSettingsFunctions kTwoBones = {nullptr, []() { return 2; }};
    SetSkinnedMeshSettingsFunctions(&kTwoBones);
    scene.renderer->SetQuality(0);
    EXPECT_EQ(2, scene.renderer->GetBonesPerVertexCount());
    // No kernel blends three bones, so 3 is not kept and the quality becomes 0.
    scene.renderer->SetQuality(3);
    EXPECT_EQ(0, scene.renderer->GetQuality());

    // An invisible renderer leaves the pass.
    scene.renderer->BecameInvisible();
    EXPECT_EQ(0u, SkinFrame().size());
}

// Follows a weight along its whole way: from a curve's name to a channel index, from there into
// the renderer's weights, and at last into the skinned vertices.
TEST_F(SkinnedMeshRendererTest, BlendShapeWeightsSetThroughTheBindingMoveVerticesBeforeTheBones)
{
    SkinnedScene scene = MakeScene();
    BlendShapeData shapes;
    std::vector<Vector3f> deltas((size_t)kRowCount, Vector3f(0, 0, 0));
    // Row 2 alone is displaced, so the final loop also shows that the other rows stay where the
    // bones put them.
    deltas[2] = Vector3f(0.0f, 0.0f, 1.0f);
    BlendShape frame;
    SetBlendShapeVertices(deltas.data(), nullptr, nullptr, shapes.vertices, frame, deltas.size());
    shapes.shapes.push_back(frame);
    shapes.fullWeights.push_back(100.0f);
    // Both channels are set up alike over the one frame. The weight is later given to the second,
    // Smile, so an index mixed up with the first would show in GetBlendShapeWeight(1).
    for (const char* name : {"Blink", "Smile"})
    {
        BlendShapeChannel channel;
        InitializeChannel(name, 0, 1, channel);
        shapes.channels.push_back(channel);
    }
    scene.mesh->SwapBlendShapeData(shapes);
    scene.renderer->UpdateCachedMesh();
    scene.renderer->SetQuality(4);

    // The binding an animation module would be handed, through a module that records it.
    struct RecordingAnimation : IAnimation
    {
        void RegisterIAnimationBinding(int classID, int type, IAnimationBinding* binding) override
        {
            // A matching call replaces what was recorded, null included, while other classes and
            // types leave it alone. This is how the test sees the binding being withdrawn at the
            // end.
            registered = classID == kClassID_SkinnedMeshRenderer && type == 20 ? binding : registered;
        }
        IAnimationBinding* registered = nullptr;
    } animation;
    // Set before the binding is initialized, because the registration goes through the module that
    // is current at that time.
    SetIAnimation(&animation);
    InitializeBlendShapeAnimationBindingInterface();
    ASSERT_NE(nullptr, animation.registered);
    IAnimationBinding& binding = *animation.registered;

    GenericBinding generic;
    ASSERT_TRUE(binding.GenerateBinding("blendShape.Smile", false, generic));
    // The attribute is the checksum of the channel's name without the "blendShape." prefix, hence
    // the five letters of Smile.
    EXPECT_EQ(CRCDone(CRCFeed(CRCBegin(), "Smile", 5)), generic.attribute);
    GenericBinding other;
    // The prefix is matched with its exact case, so a small s is refused.
    EXPECT_FALSE(binding.GenerateBinding("blendshape.Smile", false, other));
    EXPECT_FALSE(binding.GenerateBinding("blendShape.Smile", true, other));
    // A bare prefix still yields a binding, for an empty name. It fails one step later, at
    // BindValue, which finds no channel for it and returns -1.
    EXPECT_TRUE(binding.GenerateBinding("blendShape.", false, other));
    BoundCurve unbound;
    EXPECT_EQ(-1, binding.BindValue(*scene.renderer, other, unbound));
    BoundCurve curve;
    // The curve has to name its target itself: the float calls below are handed the curve and no
    // renderer.
    curve.targetObject = scene.renderer;
    ASSERT_EQ(100002, binding.BindValue(*scene.renderer, generic, curve));
    // The bound value is the index of the channel, 1 for Smile, which SetFloatValue and
    // GetFloatValue then use.
    EXPECT_EQ(1u, curve.boundValue);
    binding.SetFloatValue(curve, 50.0f);
    EXPECT_FLOAT_EQ(50.0f, scene.renderer->GetBlendShapeWeight(1));
    EXPECT_FLOAT_EQ(50.0f, binding.GetFloatValue(curve));
    // Setting weight 1 leaves the renderer with two weights, so the untouched channel 0 has an
    // entry too.
    EXPECT_EQ(2, scene.renderer->GetValidBlendShapeWeightCount());
    BoundCurve twelve;
    // The path is formed from the index alone, with no channel 12 in the mesh. Two digits show
    // that the number is written out whole.
    twelve.boundValue = 12;
    EXPECT_EQ("m_BlendShapeWeights.Array.data[12]", binding.CurveAttributeToSerializedPath(twelve));
    // Index 1 maps back to its channel's name and index 2, one past the last, to an empty string;
    // -1 gives the prefix without a name. An object that is no skinned renderer gets an empty
    // string as well, even for index 0.
    EXPECT_EQ("blendShape.Smile", binding.SerializedPropertyPathToCurveAttribute(*scene.renderer, "m_BlendShapeWeights.Array.data[1]"));
    EXPECT_EQ("", binding.SerializedPropertyPathToCurveAttribute(*scene.renderer, "m_BlendShapeWeights.Array.data[2]"));
    EXPECT_EQ("blendShape.", binding.SerializedPropertyPathToCurveAttribute(*scene.renderer, "m_BlendShapeWeights.Array.data[-1]"));
    EXPECT_EQ("", binding.SerializedPropertyPathToCurveAttribute(*scene.mesh, "m_BlendShapeWeights.Array.data[0]"));
    {
        LogCapture log;
        // With two channels the valid indices are 0 and 1, so 2 is the first to be refused, and it
        // is reported once.
        scene.renderer->SetBlendShapeWeight(2, 1.0f);
        EXPECT_EQ(1u, log.Count("Array index (2) is out of bounds (size=2)"));
    }

    // The frame's delta at half weight moves row 2 before the bones blend it.
    scene.renderer->BecameVisible();
    ASSERT_EQ(1u, SkinFrame().size());
    const std::vector<uint8_t>& bytes = SkinBytes(*scene.renderer);
    const int stride = scene.mesh->GetVertexData().GetStream(0).stride;
    for (int r = 0; r < kRowCount; ++r)
    {
        Vector3f position, normal;
        // Weight 50 of a full 100 scales the delta (0, 0, 1) to (0, 0, 0.5).
        scene.Expected(r, 4, RowPosition(r) + deltas[(size_t)r] * 0.5f, Vector3f(0.0f, 0.6f, 0.8f), position, normal);
        ExpectNear(position, ReadVector(bytes.data(), stride, r, 0), 1e-5f, "blend-shaped", r);
    }
    // Cleaned up while the module is still set, as the withdrawal reaches it through the same
    // interface. The global pointer is reset after that, because the module is a local object and
    // ends with this test.
    CleanupBlendShapeAnimationBindingInterface();
    EXPECT_EQ(nullptr, animation.registered);
    SetIAnimation(nullptr);
}

TEST_F(SkinnedMeshRendererTest, BakeMeshWritesThePoseInTheRenderersOwnSpaceWithoutBones)
{
    SkinnedScene scene = MakeScene();
    Transform* root = NewGameObject(false).QueryComponent<Transform>();
    // Far from the owner, so a bake that worked relative to the root bone would be off by several
    // units.
    root->SetPosition(Vector3f(5, 5, 5));
    scene.renderer->SetRootBone(PPtr<Transform>(root));
    scene.owner->QueryComponent<Transform>()->SetPosition(Vector3f(-1.0f, 0.5f, 0.0f));
    const Vector2f uvs[kRowCount] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0.5f, 0.5f}, {0.25f, 0.75f}};
    // Texture coordinates are not skinned. They are given distinct values so that the loop below
    // can tell whether the bake carried them over row by row.
    scene.mesh->SetUv(0, uvs, kRowCount);
    scene.renderer->SetQuality(4);

    // The target already holds a mesh of its own, which the bake has to replace: the counts and
    // indices afterwards must be the source's.
    Mesh& baked = NewQuadMesh();
    scene.renderer->BakeMesh(baked);
    // The bake may put the root bone aside but has to put it back.
    EXPECT_EQ(root->GetInstanceID(), scene.renderer->GetRootBone().GetInstanceID());
    ASSERT_EQ((uint32_t)kRowCount, baked.GetVertexCount());
    // The pose is already in the vertices. Bone weights left in the baked mesh would let it be
    // skinned a second time.
    EXPECT_TRUE(baked.GetBoneWeights().empty());
    EXPECT_EQ(scene.mesh->GetSubMeshCount(), baked.GetSubMeshCount());
    std::vector<uint32_t> sourceIndices, bakedIndices;
    scene.mesh->GetTriangles(sourceIndices);
    baked.GetTriangles(bakedIndices);
    EXPECT_EQ(sourceIndices, bakedIndices);

    // Baked in the renderer's own space: the root bone is set aside for the bake.
    scene.renderer->SetRootBone(PPtr<Transform>());
    std::vector<Vector3f> positions((size_t)kRowCount);
    baked.ExtractVertexArray(positions.data());
    StrideIterator<Vector2f> bakedUv = baked.GetUvBegin(0);
    for (int r = 0; r < kRowCount; ++r)
    {
        Vector3f position, normal;
        scene.Expected(r, 4, RowPosition(r), Vector3f(0.0f, 0.6f, 0.8f), position, normal);
        ExpectNear(position, positions[(size_t)r], 1e-5f, "baked", r);
        EXPECT_FLOAT_EQ(uvs[r].x, bakedUv[(size_t)r].x);
        EXPECT_FLOAT_EQ(uvs[r].y, bakedUv[(size_t)r].y);
    }
    // The bounds cover the baked vertices.
    const AABB& bounds = baked.GetBounds();
    for (const Vector3f& p : positions)
        for (int a = 0; a < 3; ++a)
            EXPECT_LE(std::fabs(p[a] - bounds.GetCenter()[a]), bounds.GetExtent()[a] + 1e-4f) << a;
}

// Goes through the ways a skin can be unusable and expects the same outcome for each: the pass
// prepares nothing, the renderer has no skin buffer, and no node reaches the queue.
TEST_F(SkinnedMeshRendererTest, BadSkinsAreRefusedWithTheirMessageAndGetNoSkin)
{
    struct Case
    {
        const char* what;
        int badBoneIndex;   // written into row 0's first index, or -1
        size_t boneTransforms; // transforms listed for the two bind poses
        bool dropSubMeshes;
        const char* message; // expected once, or null for a silent refusal
        bool shortSkin = false; // the mesh's influences one vertex short of its vertices
    } kCases[] = {
        {"a bone index past the bind poses", 2, 2, false, "Bone influences do not match bones."},
        {"a negative bone index", -5, 2, false, "Bone influences do not match bones."},
        {"fewer bone transforms than bind poses", -1, 1, false, nullptr},
        {"no sub-meshes", -1, 2, true, nullptr},
        {"a skin shorter than the vertices", -1, 2, false, "Bone influences do not match bones.", true},
    };
    for (const Case& c : kCases)
    {
        SkinnedScene scene = MakeScene();
        if (c.badBoneIndex != -1)
        {
            dynamic_array<BoneInfluence> skin = scene.mesh->GetBoneWeights();
            skin[0].boneIndex[0] = c.badBoneIndex;
            // The mesh accepts the index here; the refusal is expected later, when the renderer is
            // to be skinned.
            ASSERT_TRUE(scene.mesh->SetBoneWeights(skin.data(), skin.size()));
        }
        if (c.boneTransforms < 2)
        {
            dynamic_array<PPtr<Transform> > bones;
            bones.push_back(PPtr<Transform>(scene.bones[0]));
            scene.renderer->SetBones(bones);
        }
        if (c.dropSubMeshes)
            scene.mesh->SetSubMeshCount(0, false);
        if (c.shortSkin)
        {
            // The mesh's own setters keep the lengths equal; damaged shared data can still differ.
            dynamic_array<BoneInfluence>& skin =
                const_cast<dynamic_array<BoneInfluence>&>(scene.mesh->GetSharedData().m_Skinning.m_Skin);
            // One influence fewer than there are vertices; blending the last vertex would read
            // past the end of the array.
            skin.resize_uninitialized(skin.size() - 1);
            // Drops what the mesh had derived from the influences while they still had their full
            // length.
            scene.mesh->ClearSkinCache();
        }
        // Opened after the scene is built and spoiled, so that the count covers the skinning
        // alone.
        LogCapture log;
        scene.renderer->BecameVisible();
        EXPECT_EQ(0u, SkinFrame().size()) << c.what;
        EXPECT_EQ(nullptr, scene.renderer->GetSkinBuffer()) << c.what;
        if (c.message != nullptr)
        {
            // Counted before the queue tries its own skin below, since that second attempt could
            // report the same message again.
            EXPECT_EQ(1u, log.Count(c.message)) << c.what;
        }
        // Nor are skin matrices handed out that could not be computed.
        if (c.boneTransforms < 2)
        {
            EXPECT_EQ(nullptr, scene.renderer->PrepareSkinCustom(Matrix4x4f::identity)) << c.what;
        }
        // Its node is not added either: the immediate skin fails too.
        RenderNodeQueue queue(kMemTempAlloc);
        BaseRenderer* renderers[1] = {scene.renderer};
        AddRenderersToRenderNodeQueue(renderers, 1, queue);
        EXPECT_EQ(0u, queue.GetNodeCount()) << c.what;
        queue.Cleanup();
        // The renderer outlives this round of the loop. Left visible, it would still be offered to
        // the pass when the next case counts the prepared ones.
        scene.renderer->BecameInvisible();
    }
}

TEST_F(SkinnedMeshRendererTest, AnOptimisedRendererWhoseHashesMissTheBindPosesSaysSoAndDrawsItsMeshUnskinned)
{
    SkinnedScene scene = MakeScene();
    // One hash against two bind poses, so no complete set of skeleton indices can be made.
    const uint32_t oneHash = 7;
    scene.mesh->SetBoneNameHashes(&oneHash, 1);
    // A renderer without bone transforms, over a mesh with bone name hashes, counts as optimised:
    // its bones are to come from an animator's skeleton.
    scene.renderer->SetBones(dynamic_array<PPtr<Transform> >());
    ASSERT_TRUE(scene.renderer->IsOptimized());
    LogCapture log;
    scene.renderer->BecameVisible();
    // Without skeleton indices the bones are off: the vertices are drawn as the mesh holds them.
    ASSERT_EQ(1u, SkinFrame().size());
    // At least once and not exactly once, as the mismatch may be found at more than one step of
    // the frame.
    EXPECT_LE(1u, log.Count("Bones do not match bindpose."));
    EXPECT_EQ(nullptr, scene.renderer->GetCachedAnimator());
    const VertexData& vertices = scene.mesh->GetVertexData();
    const std::vector<uint8_t>& bytes = SkinBytes(*scene.renderer);
    const size_t streamBytes = (size_t)vertices.GetStream(0).stride * kRowCount;
    ASSERT_EQ(streamBytes, bytes.size());
    // Compared byte for byte, without a tolerance: the stream has to arrive as a plain copy, since
    // even a blend with identity matrices could change the last bits.
    EXPECT_EQ(0, memcmp(vertices.GetDataPtr() + vertices.GetStream(0).offset, bytes.data(), streamBytes));
}

// An animator stand-in under the animator's class ID: the renderer finds it by class among its
// ancestors and listens to its events.
class FakeAnimator : public Ostra::Component
{
public:
    OSTRA_TEST_OBJECT_CLASS(FakeAnimator, Ostra::Component, 95, "Animator")
    FakeAnimator(MemLabelIdentifier label, ObjectCreationMode mode) : Ostra::Component(label, mode) {}
};

// An animation module with one optimised skeleton: path hashes name its nodes; its hook writes
// the nodes' poses (or skin matrices relative to the root node) as that module would.
struct SkeletonAnimation : IAnimation
{
    void RegisterIAnimationBinding(int, int, IAnimationBinding*) override {}
    // Succeeds only if every hash is known. At the first unknown one it returns false, with the
    // indices found before it already written, so the output counts for nothing after a failure.
    bool PathHashesToIndices(Object&, const uint32_t* hashes, int count, uint16_t* out) override
    {
        ++lookups;
        for (int i = 0; i < count; ++i)
        {
            std::map<uint32_t, uint16_t>::const_iterator found = nodes.find(hashes[i]);
            if (found == nodes.end())
                return false;
            out[i] = found->second;
        }
        return true;
    }
    // The same fence is handed out for any object, as there is one skeleton. After a skin the
    // renderer's matrices fence shows up in it.
    JobFence* GetReadWriteGlobalSpaceSkeletonPoseFence(Object&) override { return &poseFence; }

    // Stored in a plain function pointer, so it is static and finds the module through s_Current.
    // It owns the task it is given: the reference to the shared mesh data and the task's memory
    // are both released at the end.
    static void CalculateSkinMatrices(void* data)
    {
        CalculateSkinMatricesTask* task = static_cast<CalculateSkinMatricesTask*>(data);
        ++s_Current->hookCalls;
        Matrix4x4f toRoot;
        // The root's inverse is computed even when only poses are wanted, so rootIndex has to name
        // an entry of poses in either case.
        InvertMatrix4x4_Full(s_Current->poses[task->rootIndex].m_Data, toRoot.m_Data);
        for (int i = 0; i < task->count; ++i)
        {
            const Matrix4x4f& pose = s_Current->poses[task->skeletonIndices[i]];
            // Here the world poses go out as they are, with neither the root nor the bind poses
            // applied, and the shared mesh data is not touched; it may be null.
            if (task->posesOnly)
            {
                task->outMatrices[i] = pose;
                continue;
            }
            Matrix4x4f relative;
            // The product is inverse(root) * pose * bindpose. Read from the right, it takes a
            // vertex from the mesh to the bone's rest space, then to where the bone is now, then
            // into the root's space.
            MultiplyMatrices4x4(toRoot.m_Data, pose.m_Data, relative.m_Data);
            MultiplyMatrices4x4(relative.m_Data, task->sharedMeshData->m_Skinning.m_BindPose[(size_t)i].m_Data,
                                task->outMatrices[i].m_Data);
        }
        if (task->sharedMeshData != nullptr)
            task->sharedMeshData->Release(kMemDefault);
        // Freed under the label the task was allocated with, kMemTempJobAlloc; the two have to
        // agree.
        OSTRA_DELETE(task, kMemTempJobAlloc);
    }

    // Maps a path hash to an index into poses. The tests fill both together, so an index found
    // here must have its pose there.
    std::map<uint32_t, uint16_t> nodes;
    std::vector<Matrix4x4f> poses;
    JobFence poseFence;
    int lookups = 0;
    int hookCalls = 0;
    static SkeletonAnimation* s_Current;
};
SkeletonAnimation* SkeletonAnimation::s_Current = nullptr;

class OptimisedSkinTest : public SkinnedMeshRendererTest
{
protected:
    void SetUp() override
    {
        SkinnedMeshRendererTest::SetUp();
        FakeAnimator::RegisterClass();
        // The hook reads s_Current without a check, so the pointer is set before the hook is
        // installed.
        SkeletonAnimation::s_Current = &m_Animation;
        SetIAnimation(&m_Animation);
        gCalculateAnimatorSkinMatricesFunc = &SkeletonAnimation::CalculateSkinMatrices;
    }
    void TearDown() override
    {
        // The hook is withdrawn before the pointer it works through. The base class's clean-up
        // comes last, while m_Animation, a member of this fixture, still exists.
        gCalculateAnimatorSkinMatricesFunc = nullptr;
        SetIAnimation(nullptr);
        SkeletonAnimation::s_Current = nullptr;
        SkinnedMeshRendererTest::TearDown();
    }
    FakeAnimator& AddAnimator(GameObject& gameObject)
    {
        FakeAnimator* animator = static_cast<FakeAnimator*>(ProduceObjectOfType<FakeAnimator>(kMemBaseObject, kCreateObjectDefault));
        // The object is made by its type, and its class ID and instance ID are then filled in by
        // hand. The instance ID has to be there before it is recorded in m_Objects.
        Object::CalculateCachedClassID(animator);
        Object::AllocateAndAssignInstanceID(animator);
        m_Objects.push_back(animator->GetInstanceID());
        GameObject::AddComponentInternal(gameObject, *animator);
        return *animator;
    }
    // The scene's two bones become skeleton nodes 1 and 2 (hashes 101 and 102), its renderer's own
    // transform node 0; the renderer keeps no bone transforms.
    void MakeOptimised(SkinnedScene& scene)
    {
        const uint32_t hashes[2] = {101, 102};
        scene.mesh->SetBoneNameHashes(hashes, 2);
        m_Animation.nodes = {{101, 1}, {102, 2}};
        // These are copies of the matrices as they are now. A bone moved after this call would no
        // longer agree with the skeleton, so the scene must already be bent.
        m_Animation.poses = {scene.owner->QueryComponent<Transform>()->GetLocalToWorldMatrix(),
                             scene.bones[0]->GetLocalToWorldMatrix(), scene.bones[1]->GetLocalToWorldMatrix()};
        m_Animation.poses.resize(8, Matrix4x4f::identity); // nodes 3 to 7 at the origin
        scene.renderer->SetBones(dynamic_array<PPtr<Transform> >());
        // The renderer has to look at its mesh again to take up the new hashes.
        scene.renderer->UpdateCachedMesh();
    }
    SkeletonAnimation m_Animation;
};

// Follows one binding through its life: built by the first pass, used for the skin and the poses,
// dropped when the animator clears its bindings, built again on request, and dropped once more
// when the animator is destroyed.
TEST_F(OptimisedSkinTest, TheAnimatorsSkeletonSkinsTheMeshUntilItClearsItsBindings)
{
    SkinnedScene scene = MakeScene();
    scene.renderer->SetQuality(4);
    FakeAnimator& animator = AddAnimator(*scene.owner);
    MakeOptimised(scene);
    ASSERT_TRUE(scene.renderer->IsOptimized());

    scene.renderer->BecameVisible();
    ASSERT_EQ(1u, SkinFrame().size());
    ASSERT_EQ(&animator, scene.renderer->GetCachedAnimator());
    ASSERT_EQ(2u, scene.renderer->GetOptBones().size());
    // The hashes 101 and 102 are looked up in the mesh's bone order, which gives the nodes 1 and
    // 2.
    EXPECT_EQ(1, scene.renderer->GetOptBones()[0]);
    EXPECT_EQ(2, scene.renderer->GetOptBones()[1]);
    EXPECT_EQ(0, scene.renderer->GetOptRootBoneIndex()) << "the animator sits on the renderer's own object";
    EXPECT_TRUE(animator.HasEvent(&SkinnedMeshRenderer::AnimatorModifiedCallback, scene.renderer));
    EXPECT_LE(1, m_Animation.hookCalls);
    // The hook's matrices skin the vertices as the bones' own transforms would.
    const VertexData& vertices = scene.mesh->GetVertexData();
    const int stride = vertices.GetStream(0).stride;
    const std::vector<uint8_t>& bytes = SkinBytes(*scene.renderer);
    ASSERT_EQ((size_t)stride * kRowCount, bytes.size());
    for (int r = 0; r < kRowCount; ++r)
    {
        Vector3f position, normal;
        // The scene still has its two bone transforms although the renderer no longer lists them,
        // so the reference can be worked out from them as in the other tests.
        scene.Expected(r, 4, RowPosition(r), Vector3f(0.0f, 0.6f, 0.8f), position, normal);
        ExpectNear(position, ReadVector(bytes.data(), stride, r, 0), 1e-5f, "optimised", r);
    }
    // The next pose write waits for the skin matrices.
    EXPECT_EQ(scene.renderer->GetSkinMatricesFence().group, m_Animation.poseFence.group);

    // The animated poses come straight from the skeleton.
    Matrix4x4f poses[2];
    ASSERT_TRUE(scene.renderer->CalculateAnimatedPoses(poses, 2));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m_Animation.poses[2].m_Data[i], poses[1].m_Data[i]) << i;

    // The animator clearing its bindings drops the renderer's: no pointer, no callback left.
    animator.InvokeEvent(kEventAnimatorClearBindings);
    EXPECT_EQ(nullptr, scene.renderer->GetCachedAnimator());
    EXPECT_FALSE(animator.HasEvent(&SkinnedMeshRenderer::AnimatorModifiedCallback, scene.renderer));
    // Built again on demand.
    EXPECT_EQ(&animator, scene.renderer->GetAnimator());
    // A destroyed animator's listeners hear only that it goes (its own clean-up runs after they are
    // removed): the renderer drops its pointer then too.
    scene.owner->RemoveComponentFromGameObjectInternal(animator);
    DestroySingleObject(&animator);
    EXPECT_EQ(nullptr, scene.renderer->GetCachedAnimator());
    EXPECT_TRUE(scene.renderer->GetOptBones().empty());
    scene.renderer->BecameInvisible();
}

// The bones can be found in both rounds; what differs is the renderer's own node. Without it there
// is no root to make the matrices relative to, so the whole binding is given up, including the
// bones already found.
TEST_F(OptimisedSkinTest, AnAncestorsAnimatorIsKeptOnlyWhenItsSkeletonKnowsTheRenderersPath)
{
    for (bool rootKnown : {false, true})
    {
        SkinnedScene scene = MakeScene();
        GameObject& parent = NewGameObject(false);
        FakeAnimator& animator = AddAnimator(parent);
        scene.owner->SetName("Body");
        ASSERT_TRUE(scene.owner->QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>()));
        // Assigns the node map anew, so a hash added in one round is not there in the next.
        MakeOptimised(scene);
        // Without a stored root hash the renderer's path below the animator names its node.
        const uint32_t bodyHash = CRCDone(CRCFeed(CRCBegin(), "Body", 4));
        if (rootKnown)
            m_Animation.nodes[bodyHash] = 7;
        LogCapture log;
        // The binding is built directly, without a render pass, so the outcome belongs to the
        // lookup alone.
        scene.renderer->CreateCachedAnimatorBinding();
        EXPECT_EQ(rootKnown ? &animator : nullptr, scene.renderer->GetCachedAnimator()) << rootKnown;
        EXPECT_EQ(rootKnown, animator.HasEvent(&SkinnedMeshRenderer::AnimatorModifiedCallback, scene.renderer)) << rootKnown;
        EXPECT_EQ(rootKnown ? 2u : 0u, scene.renderer->GetOptBones().size()) << rootKnown;
        if (rootKnown)
        {
            // Node 7 is the last of the eight poses MakeOptimised sets up, so the hook has a
            // matrix to invert for this root.
            EXPECT_EQ(7, scene.renderer->GetOptRootBoneIndex());
        }
        // Unskinned without skeleton indices: no matrices task, no skin matrices.
        Matrix4x4f poses[2];
        EXPECT_EQ(rootKnown, scene.renderer->CalculateAnimatedPoses(poses, 2)) << rootKnown;
        // Removes the callback again, so the animator of this round keeps no listener.
        scene.renderer->ClearCachedAnimatorBinding();
    }
}

TEST_F(SkinnedMeshRendererTest, AVisibleRendererSkinsOnItsNodeAndTheNodeDrawsItsSkinBuffer)
{
    SkinnedScene scene = MakeScene();
    scene.renderer->SetQuality(2);
    scene.renderer->BecameVisible();
    // Became visible after the pass: the node skins it at once.
    RenderNodeQueue queue(kMemTempAlloc);
    BaseRenderer* renderers[1] = {scene.renderer};
    AddRenderersToRenderNodeQueue(renderers, 1, queue);
    ASSERT_EQ(1u, queue.GetNodeCount());
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(scene.mesh->GetInternalMeshID(), node.meshID);
    // Every skinned renderer draws from a vertex buffer of its own, so its node offers no callback
    // for drawing several at once and no batching flags.
    EXPECT_EQ(nullptr, node.renderMultipleCallback);
    EXPECT_EQ(0u, node.batchingFlags);
    ASSERT_NE(nullptr, scene.renderer->GetSkinBuffer());
    // Remembered now, because the next pass is expected to change the renderer's buffer.
    const int skinId = static_cast<RecordingGfxBuffer*>(scene.renderer->GetSkinBuffer()->GetBuffer())->GetId();

    // Clears what was recorded while the queue was filled, so the single draw counted below comes
    // from the callback.
    m_Device->ClearLog();
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    node.renderCallback(queue, 0, channels, 0);
    ASSERT_EQ(1u, m_Device->GetDraws().size());
    EXPECT_EQ(skinId, m_Device->GetDraws()[0].vertexBuffer);

    // The next frame's skin writes another buffer while this node still holds the old one.
    ASSERT_EQ(1u, SkinFrame().size());
    // The skin's write is ended before its buffer is looked at; the new ID differs from the one
    // the node still refers to, so that node would still draw its own frame.
    scene.renderer->EndCurrentSkinningInstance();
    EXPECT_NE(skinId, static_cast<RecordingGfxBuffer*>(scene.renderer->GetSkinBuffer()->GetBuffer())->GetId());
    queue.Cleanup();

    // The device's resource recreation gives the buffers up.
    RecreateSkinnedMeshResources();
    EXPECT_EQ(nullptr, scene.renderer->GetSkinBuffer());
}

TEST_F(SkinnedMeshRendererTest, TheStoredFormKeepsTheSettingsBonesWeightsAndBoundsAndReadsAnUnknownQualityAsZero)
{
    SkinnedScene scene = MakeScene();
    SkinnedMeshRenderer& written = *scene.renderer;
    written.SetQuality(2);
    written.SetUpdateWhenOffscreen(true);
    written.SetSkinnedMeshMotionVectors(false);
    written.SetRootBone(PPtr<Transform>(scene.bones[1]));
    // Setting a box also makes it valid: the readers below expect it back with the dirty flag off.
    written.SetLocalAABB(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));

    TypeTree tree;
    GenerateTypeTree(written, tree);
    EXPECT_STREQ("SkinnedMeshRenderer", tree.Root().Type().c_str());
    std::vector<std::string> names;
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        names.push_back(it.Name().c_str());
    const std::vector<std::string> kOwn = {"m_Quality", "m_UpdateWhenOffscreen", "m_SkinnedMotionVectors", "m_Mesh", "m_Bones",
                                           "m_BlendShapeWeights", "m_RootBone", "m_AABB", "m_DirtyAABB"};
    // Without this check a shorter list would put names.end() - 9 before the beginning.
    ASSERT_GE(names.size(), kOwn.size());
    // The fields of the base classes come first, so the last nine names are compared. Their order
    // is part of the stored form: a reader that goes by position would take one field for another
    // if two changed places.
    EXPECT_EQ(kOwn, std::vector<std::string>(names.end() - (long)kOwn.size(), names.end()));

    // The same object is read back from the plain stream, from a byte-swapped one, and through the
    // reader that goes by the type tree.
    for (TestSupport::ReaderKind kind : {TestSupport::kStreamed, TestSupport::kStreamedSwapped, TestSupport::kSafe})
    {
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(written, TestSupport::IsSwapped(kind));
        SkinnedMeshRenderer& read = *static_cast<SkinnedMeshRenderer*>(
            Object::Produce(kClassID_SkinnedMeshRenderer, 0, kMemBaseObject, kCreateObjectDefault));
        // The component gets an owner before it is read and woken.
        GameObject::AddComponentInternal(NewGameObject(false), read);
        m_Objects.push_back(read.GetInstanceID());
        TestSupport::ReadObject(kind, bytes, tree, read);
        read.AwakeFromLoad(0);
        const char* name = TestSupport::ReaderName(kind);
        EXPECT_EQ(2, read.GetQuality()) << name;
        EXPECT_TRUE(read.GetUpdateWhenOffscreen()) << name;
        EXPECT_FALSE(read.GetSkinnedMeshMotionVectors()) << name;
        // References are stored as IDs, so the copy must find the very same mesh and bones as the
        // original, not duplicates.
        EXPECT_EQ(scene.mesh, read.GetCachedMesh()) << name;
        ASSERT_EQ(2u, read.GetBones().size()) << name;
        EXPECT_EQ(scene.bones[1]->GetInstanceID(), read.GetBones()[1].GetInstanceID()) << name;
        EXPECT_EQ(scene.bones[1]->GetInstanceID(), read.GetRootBone().GetInstanceID()) << name;
        EXPECT_EQ(Vector3f(4, 5, 6), read.GetStoredLocalAABB().GetExtent()) << name;
        EXPECT_FALSE(read.IsAABBDirty()) << name;
    }

    // The quality's place in the bytes: where the bytes of quality 1 and 2 differ. A stored 3, which
    // names no kernel, reads as 0 (the quality settings).
    written.SetQuality(1);
    dynamic_array<uint8_t> one = TestSupport::WriteObject(written, false);
    written.SetQuality(2);
    dynamic_array<uint8_t> two = TestSupport::WriteObject(written, false);
    ASSERT_EQ(one.size(), two.size());
    size_t at = 0;
    // Quality is the one setting changed between the two writes, so the first unequal byte belongs
    // to it. The values 1 and 2 differ in their lowest byte alone, and writing 3 there stores a
    // quality of 3.
    while (at < one.size() && one[at] == two[at])
        ++at;
    // If the bytes were equal throughout, at would be the size and the write below would go past
    // the end.
    ASSERT_LT(at, one.size());
    // The setter would turn a 3 into 0 before it was written, so the stored bytes are changed
    // instead and the check on reading is what gets tested.
    two[at] = 3;
    SkinnedMeshRenderer& odd = *static_cast<SkinnedMeshRenderer*>(
        Object::Produce(kClassID_SkinnedMeshRenderer, 0, kMemBaseObject, kCreateObjectDefault));
    GameObject::AddComponentInternal(NewGameObject(false), odd);
    m_Objects.push_back(odd.GetInstanceID());
    TestSupport::ReadObjectStreamed<false>(two, odd);
    odd.AwakeFromLoad(0);
    EXPECT_EQ(0, odd.GetQuality());
}

// Two things that do not depend on the pass: the record for a custom skin with its matrices, and
// what a renderer does when its mesh is destroyed under it.
TEST_F(SkinnedMeshRendererTest, ADeletedMeshLeavesTheRendererWithoutAMeshAndTheCustomRecordHasItsMatrices)
{
    SkinnedScene scene = MakeScene();
    scene.renderer->SetQuality(4);
    SkinMeshInfo* custom = scene.renderer->PrepareSkinCustom(Matrix4x4f::identity);
    ASSERT_NE(nullptr, custom);
    EXPECT_EQ(2, custom->boneCount);
    EXPECT_EQ(4, custom->bonesPerVertex);
    EXPECT_NE(nullptr, custom->boneInfluences);
    Matrix4x4f expected;
    // With the identity given as the root's matrix, a skin matrix is just the bone's world matrix
    // times its bind pose.
    MultiplyMatrices4x4(scene.bones[1]->GetLocalToWorldMatrix().GetPtr(), scene.bindposes[1].GetPtr(), expected.GetPtr());
    for (int e = 0; e < 16; ++e)
        EXPECT_NEAR(expected.m_Data[e], custom->cachedPose[1].m_Data[e], 1e-5f) << e;
    // The caller owns the record and has to give it back this way.
    SkinMeshInfo::Deallocate(custom);

    scene.renderer->BecameVisible();
    // Destroyed while the renderer is visible and still refers to it. The renderer must then
    // report no mesh and no bind poses, and neither the pass nor the queue may take it up.
    DestroySingleObject(scene.mesh);
    EXPECT_EQ(nullptr, scene.renderer->GetCachedMesh());
    EXPECT_EQ(0, scene.renderer->GetBindposeCount());
    EXPECT_EQ(0u, SkinFrame().size());
    RenderNodeQueue queue(kMemTempAlloc);
    BaseRenderer* renderers[1] = {scene.renderer};
    AddRenderersToRenderNodeQueue(renderers, 1, queue);
    EXPECT_EQ(0u, queue.GetNodeCount());
    queue.Cleanup();
}

TEST_F(SkinnedMeshRendererTest, BoundsComeFromTheBonesOnceOrEveryUpdateWhenOffscreen)
{
    SkinnedScene scene = MakeScene();
    scene.renderer->SetQuality(4);
    // Captures the scene by reference and works out the rows at each call, so a second call checks
    // against the bones as they then stand.
    auto expectInside = [&](const AABB& box, const char* what) {
        for (int r = 0; r < kRowCount; ++r)
        {
            Vector3f position, normal;
            scene.Expected(r, 4, RowPosition(r), Vector3f(0.0f, 0.6f, 0.8f), position, normal);
            for (int a = 0; a < 3; ++a)
                EXPECT_LE(std::fabs(position[a] - box.GetCenter()[a]), box.GetExtent()[a] + 1e-4f) << what << " row " << r;
        }
    };
    // The stored box is worked out once from the bent bones.
    ASSERT_TRUE(scene.renderer->IsAABBDirty());
    // The owner is not moved in this test, so the local box here and the world box further down
    // can be checked against the same row positions.
    AABB local;
    scene.renderer->GetSkinnedMeshLocalAABB(local);
    // Asking for the box is what computes it; the cleared flag shows that the result was stored.
    EXPECT_FALSE(scene.renderer->IsAABBDirty());
    expectInside(local, "stored");
    const AABB stored = scene.renderer->GetStoredLocalAABB();

    // Updated when off screen, the bounds follow the bones at every update; the stored box stays.
    scene.renderer->SetUpdateWhenOffscreen(true);
    // Moves the second bone well away from its bent place, so that the skin no longer has the
    // shape the stored box was computed for.
    scene.bones[1]->SetPosition(Vector3f(0.0f, 6.0f, -2.0f));
    scene.renderer->UpdateRenderer();
    AABB world;
    scene.renderer->GetWorldAABB(world);
    expectInside(world, "following");
    // The box that follows the bones is kept apart from the stored one, which has to survive for
    // when the setting is switched off again.
    EXPECT_EQ(stored.GetCenter(), scene.renderer->GetStoredLocalAABB().GetCenter());
    EXPECT_TRUE(scene.renderer->IsInPendingUpdateList()) << "updated again next frame";
}

// Three calls play together here: the pass writes the current skin, UpdatePreviousFrameData makes
// it the previous one, and the motion-vector setting decides whether a previous one is kept.
TEST_F(SkinnedMeshRendererTest, LastFramesSkinIsKeptForMotionVectorsUntilTheyAreSwitchedOff)
{
    SkinnedScene scene = MakeScene();
    scene.renderer->BecameVisible();
    ASSERT_EQ(1u, SkinFrame().size());
    SharedGfxBuffer* first = scene.renderer->GetSkinBuffer();
    ASSERT_NE(nullptr, first);
    // The render loop stores the frame: this skin becomes the previous one, the next skin goes elsewhere.
    scene.renderer->UpdatePreviousFrameData();
    EXPECT_EQ(first, scene.renderer->GetPreviousSkinBuffer());
    ASSERT_EQ(1u, SkinFrame().size());
    ASSERT_NE(nullptr, scene.renderer->GetSkinBuffer());
    // Compares the underlying buffers: writing the new skin into the old one would overwrite the
    // last positions, and the motion would come out as zero.
    EXPECT_NE(first->GetBuffer(), scene.renderer->GetSkinBuffer()->GetBuffer());
    // Another pass does not move the previous skin on; that happens in UpdatePreviousFrameData.
    EXPECT_EQ(first, scene.renderer->GetPreviousSkinBuffer());

    // A node drawn with last positions reads the previous skin as a further stream.
    RenderNodeQueue queue(kMemTempAlloc);
    BaseRenderer* renderers[1] = {scene.renderer};
    AddRenderersToRenderNodeQueue(renderers, 1, queue);
    ASSERT_EQ(1u, queue.GetNodeCount());
    // The motion-vector pass reads the flag off the node to draw it with its last positions.
    EXPECT_EQ(1u, queue.GetNode(0).rendererData.skinnedMotionVectors);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    m_Device->ClearLog();
    queue.GetNode(0).renderWithLastPositionCallback(queue, 0, channels, 0);
    ASSERT_EQ(1u, m_Device->GetDraws().size());
    // The current skin remains the draw's main vertex buffer, with the last positions added to it
    // and not put in its place.
    EXPECT_EQ(static_cast<RecordingGfxBuffer*>(scene.renderer->GetSkinBuffer()->GetBuffer())->GetId(),
              m_Device->GetDraws()[0].vertexBuffer);
    queue.Cleanup();

    // The previous skin is let go at once when the setting changes, without waiting for the next
    // frame.
    scene.renderer->SetSkinnedMeshMotionVectors(false);
    EXPECT_EQ(nullptr, scene.renderer->GetPreviousSkinBuffer());
    scene.renderer->UpdatePreviousFrameData();
    EXPECT_EQ(nullptr, scene.renderer->GetPreviousSkinBuffer()) << "no swap without motion vectors";
    // A fresh queue, because a node carries the flag as it was when the node was made.
    RenderNodeQueue without(kMemTempAlloc);
    AddRenderersToRenderNodeQueue(renderers, 1, without);
    ASSERT_EQ(1u, without.GetNodeCount());
    EXPECT_EQ(0u, without.GetNode(0).rendererData.skinnedMotionVectors);
    without.Cleanup();
}
} // namespace SkinnedMeshRendererTests
