// Skinned renderers on llvmpipe. At ES 3 the pass skins through transform feedback into the
// renderer's own buffer, at ES 2 (no transform feedback) in geometry jobs writing the mapped buffer;
// both give the blend worked out on the CPU, and a node drawn after a bone turned shows the bent arm.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "MeshRendererTestSupport.h"
#include "SkinnedMeshTestSupport.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Meshes/Renderers/SharedGfxBuffer.h"

using namespace SkinnedMeshTestSupport;

namespace SkinnedMeshPixelTests
{
// Side of the square framebuffer. A clip coordinate c lands on pixel (c * 0.5 + 0.5) * 64, so 0 is
// pixel 32; the fixed points in the drawing test below were chosen for this size.
const int kSize = 64;

bool GpuSkinningOn()
{
    return true;
}
int FourBones()
{
    return 4;
}
// The first entry allows GPU skinning, the second gives the blend weights a renderer of quality 0
// would follow. MakeScene sets quality 4 itself, so the tests here turn on the first.
const SkinnedMeshSettingsFunctions kGpuSettings = {&GpuSkinningOn, &FourBones};

class SkinnedMeshGLESTest : public realdraw::HeadlessGLESTest
{
protected:
    SkinnedMeshGLESTest() : HeadlessGLESTest(kSize, kSize) {}
    // Asked from SetUp and not from the constructor, where the derived class's override could not
    // be reached yet.
    virtual GfxDeviceLevelGL Level() const = 0;

    void SetUp() override
    {
        HeadlessGLESTest::SetUp();
        // Without a device nothing global has been set up yet. The tests then stop at their check
        // of m_Device, and TearDown skips its undoing on the same condition.
        if (CreateFramedDevice(Level()) == nullptr)
            return;
        // The device becomes the global one before the initializations and the class registration,
        // and TearDown takes these steps back in the opposite order.
        SetGfxDevice(m_Device);
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        InitializeMeshVertexFormatManager();
        MeshRendererTestSupport::RegisterMeshRendererClasses();
        SetSkinnedMeshSettingsFunctions(&kGpuSettings);
    }
    // The objects the tests made go with the classes' clean-up, while the device still exists.
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            SetSkinnedMeshSettingsFunctions(nullptr);
            // A test that stops at a failed ASSERT never reaches its own Cleanup, so the nodes are
            // let go here as well, before the renderer classes are cleaned up.
            m_Queue.Cleanup();
            // Stays 0 unless the drawing test built a program. It has to be deleted while the
            // device and its API still exist.
            if (m_Program)
                gles::DeleteProgram(m_Device->GetApi(), m_Program);
            MeshRendererTestSupport::CleanupMeshRendererClasses();
            RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
            SetGfxDevice(nullptr);
        }
        HeadlessGLESTest::TearDown();
    }

    // Makes a game object with a transform as its component and returns the transform. The object
    // is activated after the component is attached and awake; out receives it when a caller needs
    // to add more, as MakeScene does for the renderer's owner.
    Transform* NewTransform(GameObject** out = nullptr)
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        Transform* transform = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *transform);
        transform->Reset();
        transform->AwakeFromLoad(1);
        go->Activate();
        if (out != nullptr)
            *out = go;
        return transform;
    }
    // A skinned renderer over mesh with two bones at the mesh's rest places.
    SkinnedScene MakeScene(Mesh& mesh, const Vector3f& secondBoneRest)
    {
        SkinnedScene scene;
        scene.mesh = &mesh;
        scene.bones[0] = NewTransform();
        scene.bones[1] = NewTransform();
        scene.bones[1]->SetPosition(secondBoneRest);
        // The bind poses are taken from where the bones stand now, so both must be at rest at this
        // point. A test bends them after MakeScene returns; bending them earlier would make the
        // bent pose the rest pose and the skin would show no change.
        SetBindposesFromRest(scene);
        // The renderer sits on a third object, so turning or moving a bone does not move the
        // renderer itself.
        NewTransform(&scene.owner);
        scene.renderer = static_cast<SkinnedMeshRenderer*>(
            Object::Produce(kClassID_SkinnedMeshRenderer, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*scene.owner, *scene.renderer);
        scene.renderer->AwakeFromLoad(0);
        dynamic_array<PPtr<Transform> > bones;
        bones.push_back(PPtr<Transform>(scene.bones[0]));
        bones.push_back(PPtr<Transform>(scene.bones[1]));
        scene.renderer->Setup(scene.mesh, bones);
        // Four influences per vertex, set outright, so the result does not hang on the settings
        // table.
        scene.renderer->SetQuality(4);
        return scene;
    }
    Mesh& NewMesh()
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
        mesh->AwakeFromLoad(4);
        return *mesh;
    }
    // Copies the first bytes of the renderer's skin buffer back from GL. If there is no GL buffer
    // or the mapping fails, the result stays zero-filled at the requested size, so the callers can
    // still index every row and the comparison with the expected positions reports the failure.
    std::vector<uint8_t> ReadSkinBuffer(SkinnedMeshRenderer& renderer, size_t bytes)
    {
        // Ends the running skinning first; a job may still be writing through its own mapping of
        // this buffer.
        renderer.EndCurrentSkinningInstance();
        ApiGLES& api = m_Device->GetApi();
        std::vector<uint8_t> out(bytes, 0);
        const DataBufferGLES* gl = static_cast<DrawBufferGLES*>(renderer.GetSkinBuffer()->GetBuffer())->GetGLBuffer();
        if (gl == nullptr)
            return out;
        // The copy-read target is separate from the vertex and index bindings, so mapping here
        // leaves the draw state as it was.
        const void* p = gles::MapBuffer(api, gl->GetName(), gl::kCopyReadBuffer, 0, (long)bytes, GL_MAP_READ_BIT);
        if (p)
            memcpy(out.data(), p, bytes);
        gles::UnmapBuffer(api, gl->GetName(), gl::kCopyReadBuffer);
        return out;
    }

    // Held by the fixture and not by the test, so that TearDown can empty it after an early exit.
    RenderNodeQueue m_Queue{kMemTempAlloc};
    uint32_t m_Program = 0;
};

// Runs the same test body once for each level named in the instantiation at the end of the file;
// the parameter is what SetUp creates the device with.
class SkinnedMeshPixelTest : public SkinnedMeshGLESTest, public ::testing::WithParamInterface<GfxDeviceLevelGL>
{
protected:
    GfxDeviceLevelGL Level() const override { return GetParam(); }
};

// ES 3 only: ES 2 cannot map a buffer for reading back (its skin shows in the node's pixels below).
class SkinnedMeshES3Test : public SkinnedMeshGLESTest
{
protected:
    GfxDeviceLevelGL Level() const override { return kGfxLevelES3; }
};

// One renderer goes through both paths: first the GPU skin, then, once blend shapes carry weight,
// the CPU skin. Both are compared with the same reference blend, scene.Expected.
TEST_F(SkinnedMeshES3Test, TheRenderPassSkinsIntoTheRenderersBufferAsTheCPUBlendsIt)
{
    ASSERT_NE(nullptr, m_Device);
    Mesh& mesh = NewMesh();
    FillSkinnedMesh(mesh);
    SkinnedScene scene = MakeScene(mesh, Vector3f(0.0f, 1.0f, 0.0f));
    BendBones(scene);
    // The render pass takes in visible renderers, so without this call the list of prepared ones
    // would be empty.
    scene.renderer->BecameVisible();
    mesh.CreateMeshIfNeeded();
    ASSERT_TRUE(scene.renderer->DoesQualifyForGPUSkinning());

    dynamic_array<SkinnedMeshRenderer*> prepared;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateRender, &prepared);
    ASSERT_EQ(1u, prepared.size());
    ASSERT_NE(nullptr, scene.renderer->GetSkinBuffer());
    // Written by transform feedback, not by a mapped job.
    EXPECT_EQ(3, scene.renderer->GetSkinBuffer()->GetBuffer()->GetMode());
    const int stride = mesh.GetVertexData().GetStream(0).stride;
    // One whole vertex stream, stride bytes for each of the kRowCount rows; the position is read
    // at offset 0 of a row.
    const std::vector<uint8_t> bytes = ReadSkinBuffer(*scene.renderer, (size_t)stride * kRowCount);
    for (int r = 0; r < kRowCount; ++r)
    {
        Vector3f position, normal;
        // The rest normal (0, 0.6, 0.8) has unit length, as 0.36 + 0.64 = 1. Expected fills in a
        // normal too, but here the position is what gets compared.
        scene.Expected(r, 4, RowPosition(r), Vector3f(0.0f, 0.6f, 0.8f), position, normal);
        // Ten times the tolerance of the CPU comparison further down, as the GPU's arithmetic may
        // round differently.
        ExpectNear(position, ReadVector(bytes.data(), stride, r, 0), 1e-4f, "GPU", r);
    }

    // A blend-shape weight keeps the same renderer on the CPU.
    BlendShapeData shapes;
    BlendShapeChannel channel;
    InitializeChannel("Bulge", 0, 1, channel);
    shapes.channels.push_back(channel);
    std::vector<Vector3f> deltas((size_t)kRowCount, Vector3f(0.0f, 0.0f, 0.5f));
    BlendShape frame;
    SetBlendShapeVertices(deltas.data(), nullptr, nullptr, shapes.vertices, frame, deltas.size());
    shapes.shapes.push_back(frame);
    // A weight of 100 applies the frame in full, which is why the last comparison adds the whole
    // delta of 0.5 along z.
    shapes.fullWeights.push_back(100.0f);
    mesh.SwapBlendShapeData(shapes);
    // The renderer keeps what it knows of its mesh, so it has to look again after the mesh's
    // shapes were exchanged.
    scene.renderer->UpdateCachedMesh();
    // Weights up to 0.0001 count as none: the GPU keeps the skin.
    const struct
    {
        float weight;
        bool onGPU;
    } kThresholds[] = {{0.00005f, true}, {0.0002f, false}};
    // Both weights lie close to the limit of 0.0001, one on either side, and the buffer's mode
    // tells which path the pass took: 3 for transform feedback, another value for the CPU.
    for (const auto& t : kThresholds)
    {
        scene.renderer->SetBlendShapeWeight(0, t.weight);
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateRender, &prepared);
        ASSERT_EQ(1u, prepared.size());
        EXPECT_EQ(t.onGPU, 3 == scene.renderer->GetSkinBuffer()->GetBuffer()->GetMode()) << t.weight;
    }
    scene.renderer->SetBlendShapeWeight(0, 100.0f);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateRender, &prepared);
    ASSERT_EQ(1u, prepared.size());
    EXPECT_NE(3, scene.renderer->GetSkinBuffer()->GetBuffer()->GetMode());
    const std::vector<uint8_t> cpu = ReadSkinBuffer(*scene.renderer, (size_t)stride * kRowCount);
    for (int r = 0; r < kRowCount; ++r)
    {
        Vector3f position, normal;
        // The delta is added to the rest position before the bones are applied. Adding it to the
        // skinned position would give a different result wherever a bone is turned.
        scene.Expected(r, 4, RowPosition(r) + deltas[(size_t)r], Vector3f(0.0f, 0.6f, 0.8f), position, normal);
        ExpectNear(position, ReadVector(cpu.data(), stride, r, 0), 1e-5f, "CPU", r);
    }
}

TEST_P(SkinnedMeshPixelTest, ANodeDrawnAfterABoneTurnedShowsTheArmWhereTheBoneTookIt)
{
    ASSERT_NE(nullptr, m_Device);
    ApiGLES& api = m_Device->GetApi();
    m_Program = realdraw::BuildMatrixVertexColorProgram(api);
    ASSERT_NE(0u, m_Program);

    // An arm of two segments: the lower one on bone 0, the upper one's far end on bone 1, whose
    // joint is at the origin.
    Mesh& mesh = NewMesh();
    // Three pairs of vertices at y = -0.5, 0 and 0.5, each 0.2 wide, forming a strip through the
    // middle of the picture.
    const Vector3f positions[6] = {{-0.1f, -0.5f, 0}, {0.1f, -0.5f, 0}, {-0.1f, 0, 0}, {0.1f, 0, 0}, {-0.1f, 0.5f, 0}, {0.1f, 0.5f, 0}};
    mesh.SetVertices(positions, 6);
    const ColorRGBA32 red(255, 0, 0, 255);
    const ColorRGBA32 colours[6] = {red, red, red, red, red, red};
    mesh.SetColors(colours, 6);
    // The first four triangles are repeated with the opposite winding, for example 0, 1, 3 and
    // then 0, 3, 1, so the arm shows whichever face is culled.
    const uint16_t triangles[24] = {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4, 0, 3, 1, 0, 2, 3, 2, 5, 3, 2, 4, 5};
    ASSERT_TRUE(mesh.SetIndices(triangles, 24, 0, kPrimitiveTriangles));
    BoneInfluence skin[6];
    memset(skin, 0, sizeof(skin));
    for (int v = 0; v < 6; ++v)
    {
        skin[v].weight[0] = 1.0f;
        // Vertices 4 and 5 follow bone 1, the others bone 0. The middle pair stays at the joint,
        // so the upper segment is stretched from there to the turned end.
        skin[v].boneIndex[0] = v >= 4 ? 1 : 0;
    }
    ASSERT_TRUE(mesh.SetBoneWeights(skin, 6));
    SkinnedScene scene = MakeScene(mesh, Vector3f(0, 0, 0));
    // A quarter turn about z takes (x, y) to (-y, x): vertex 4 goes from (-0.1, 0.5) to (-0.5,
    // -0.1) and vertex 5 from (0.1, 0.5) to (-0.5, 0.1).
    scene.bones[1]->SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.5707963f));
    scene.renderer->BecameVisible();

    BaseRenderer* renderers[1] = {scene.renderer};
    // No render pass has run since the bone turned, so adding the renderer to the queue has to
    // produce the skin that the node draws.
    AddRenderersToRenderNodeQueue(renderers, 1, m_Queue);
    ASSERT_EQ(1u, m_Queue.GetNodeCount());
    const RenderNode& node = m_Queue.GetNode(0);
    m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    // Bound before the matrix is set, since glUniform calls act on the program in use.
    api.BindProgram(m_Program);
    api.glUniformMatrix4fv(api.glGetUniformLocation(m_Program, "m"), 1, GL_FALSE, node.rendererData.transformInfo.worldMatrix.GetPtr());
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    node.renderCallback(m_Queue, 0, channels, 0);
    const std::vector<uint8_t> pixels = realdraw::ReadPixels(api, kSize, kSize);
    ASSERT_EQ((GLenum)GL_NO_ERROR, api.glGetError());

    // The far end turned to point left, to (-0.5, +-0.1): a point near it is computed from the bone's
    // skin matrix; the lower segment stays, the unbent place of the upper one is empty.
    const Vector3f tip = scene.SkinMatrix(1).MultiplyPoint3(Vector3f(0, 0.45f, 0));
    EXPECT_NEAR(-0.45f, tip.x, 1e-4f);
    EXPECT_NEAR(0.0f, tip.y, 1e-4f);
    // For tip.x = -0.45 this is 0.275 * 64 = 17.6, cut to column 17; tip.y near 0 gives a row at
    // the middle of the picture.
    const int tipX = (int)((tip.x * 0.5f + 0.5f) * kSize), tipY = (int)((tip.y * 0.5f + 0.5f) * kSize);
    const struct
    {
        int x, y;
        bool red;
    } kPoints[] = {{tipX, tipY, true}, {22, 32, true}, {32, 24, true}, {32, 43, false}, {48, 32, false}};
    for (const auto& p : kPoints)
    {
        const realdraw::Pixel got = realdraw::At(pixels, kSize, p.x, p.y);
        // Red and clear leave a gap between them, so a half-covered or blended pixel fails either
        // expectation.
        const bool isRed = got.r > 250 && got.g < 5 && got.b < 5;
        const bool isClear = got.r < 5 && got.g < 5 && got.b < 5;
        EXPECT_TRUE(p.red ? isRed : isClear) << p.x << "," << p.y << ": " << got.r << " " << got.g << " " << got.b;
    }
    m_Queue.Cleanup();
}

INSTANTIATE_TEST_SUITE_P(Levels, SkinnedMeshPixelTest, ::testing::Values(kGfxLevelES2, kGfxLevelES3),
                         [](const ::testing::TestParamInfo<GfxDeviceLevelGL>& info) {
                             return info.param == kGfxLevelES3 ? std::string("ES3TransformFeedback") : std::string("ES2GeometryJobs");
                         });
} // namespace SkinnedMeshPixelTests
