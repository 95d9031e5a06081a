// Halos and projectors drawn on llvmpipe and read back: the halo manager's strips make a disc centred
// on the light (bright at the centre, nothing beyond the halo's size), and a projector's passes tint a
// receiver only where its frustum covers it. The projector's render rows run against recorded
// receiver callbacks: each pass of its material draws every receiver's sub-meshes once, and a
// sub-mesh whose shader says it ignores projectors gets nothing.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Memory/PerThreadPageAllocator.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Lighting/Halos/HaloManager.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Lighting/Projectors/Projector.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Support/LiveObjects.h"
#include "Support/ObjectStreams.h"
#include "Support/ShaderAssetWriter.h"

namespace HaloProjectorGLESTestsSupport
{
using realdraw::Pixel;
const int kSize = 64;

// Position from channel 0, colour from channel 2, the first texture coordinate from channel 3.
const std::vector<std::pair<int, int>> kHaloChannels = {{0, 0}, {2, 1}, {3, 4}};
// The vertex colour fading to nothing at the strip's rim (texture coordinates 0 and 1), added on.
const char* const kHaloGlsl = "#ifdef VERTEX\n"
                              "attribute vec4 _glesVertex;\n"
                              "attribute vec4 _glesColor;\n"
                              "attribute vec4 _glesMultiTexCoord0;\n"
                              "uniform highp mat4 glstate_matrix_mvp;\n"
                              "varying lowp vec4 xlv_COLOR;\n"
                              "varying highp vec2 xlv_TEXCOORD0;\n"
                              "void main() {\n"
                              "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                              "  xlv_COLOR = _glesColor;\n"
                              "  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;\n"
                              "}\n"
                              "#endif\n"
                              "#ifdef FRAGMENT\n"
                              "varying lowp vec4 xlv_COLOR;\n"
                              "varying highp vec2 xlv_TEXCOORD0;\n"
                              "void main() {\n"
                              "  highp float d = length(xlv_TEXCOORD0 - vec2(0.5)) * 2.0;\n"
                              "  gl_FragColor = xlv_COLOR * clamp(1.0 - d, 0.0, 1.0);\n"
                              "}\n"
                              "#endif\n";
// Tints where the projector's texture coordinates and its clip depth both lie in [0, 1].
const char* const kTintGlsl = "#ifdef VERTEX\n"
                              "attribute vec4 _glesVertex;\n"
                              "uniform highp mat4 glstate_matrix_mvp;\n"
                              "uniform highp mat4 ostra_Projector;\n"
                              "uniform highp mat4 ostra_ProjectorClip;\n"
                              "varying highp vec4 xlv_TEXCOORD0;\n"
                              "varying highp vec4 xlv_TEXCOORD1;\n"
                              "void main() {\n"
                              "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                              "  xlv_TEXCOORD0 = ostra_Projector * _glesVertex;\n"
                              "  xlv_TEXCOORD1 = ostra_ProjectorClip * _glesVertex;\n"
                              "}\n"
                              "#endif\n"
                              "#ifdef FRAGMENT\n"
                              "varying highp vec4 xlv_TEXCOORD0;\n"
                              "varying highp vec4 xlv_TEXCOORD1;\n"
                              "void main() {\n"
                              "  highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w;\n"
                              "  if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0) discard;\n"
                              "  if (xlv_TEXCOORD1.x < 0.0 || xlv_TEXCOORD1.x > 1.0) discard;\n"
                              "  gl_FragColor = vec4(1.0, 0.0, 0.627, 1.0);\n"
                              "}\n"
                              "#endif\n";
const Pixel kTint = {255, 0, 160, 255};
const Pixel kGrey = {128, 128, 128, 255};

std::string FlatGlsl(const Pixel& c)
{
    return "#ifdef VERTEX\n"
           "attribute vec4 _glesVertex;\n"
           "uniform highp mat4 glstate_matrix_mvp;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "void main() { gl_FragColor = vec4(" +
           std::to_string(c.r) + ".0 / 255.0, " + std::to_string(c.g) + ".0 / 255.0, " + std::to_string(c.b) +
           ".0 / 255.0, 1.0); }\n#endif\n";
}

// Every pass runs program 0 with the state lines; the tags go on the sub-shader.
std::string ShaderSource(const char* name, int passes, const char* state, const char* tags = "")
{
    std::string text = std::string("Shader \"") + name + "\" {\nSubShader {\n" + tags;
    for (int i = 0; i < passes; ++i)
        text += std::string("  Pass {\n") + state + "    Cull Off\n"
                "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                "  }\n";
    return text + "}\nFallback Off\n}\n";
}

// What the receivers' callbacks were asked to draw: (receiver node, sub-mesh).
std::vector<std::pair<unsigned, int>> g_Drawn;

// A receiver: a quad in the z = 5 plane over x 0..2 (right) or -2..0 (left) times y -2..2, drawn
// at the depth its node's world matrix moves it to.
void DrawReceiverQuad(const RenderNodeQueue& queue, unsigned nodeIndex, const ChannelAssigns& channels, int subMesh)
{
    g_Drawn.push_back({nodeIndex, subMesh});
    const float x0 = queue.GetNode(nodeIndex).meshID == 1 ? 0.0f : -2.0f;
    GfxDevice& device = GetGfxDevice();
    device.ImmediateBegin(kPrimitiveQuads, &channels);
    device.ImmediateVertex(x0, -2, 0);
    device.ImmediateVertex(x0, 2, 0);
    device.ImmediateVertex(x0 + 2, 2, 0);
    device.ImmediateVertex(x0 + 2, -2, 0);
    device.ImmediateEnd();
}

class HaloProjectorGLESTest : public realdraw::HeadlessGLESTest
{
protected:
    HaloProjectorGLESTest() : HeadlessGLESTest(kSize, kSize) {}
    void SetUp() override
    {
        HeadlessGLESTest::SetUp();
        g_Drawn.clear();
        gfxtest::EnsurePropertyNames();
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        if (g_SharedPassContext == nullptr)
            ShaderPassContextInitialize();
        Object::StaticInitialize();
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        RegisterClass_Behaviour();
        RegisterClass_GameManager();
        RegisterClass_GlobalGameManager();
        RegisterClass_GraphicsSettings();
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        RegisterClass_Material();
        RegisterClass_CGProgram();
        RegisterClass_Texture();
        RegisterClass_RenderTexture();
        RegisterClass_Projector();
        Object::InitializeAllClasses();
        if (MessageIdentifier::GetRegisteredMessages().empty())
            MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        GameObject::InitializeMessageHandlers();
        ASSERT_NE(nullptr, CreateFramedDevice(realgles::PixelTestLevel()));
        SetGfxDevice(m_Device);
        InitializeMeshVertexFormatManager();
        RenderTextureMap::Initialize();
        RenderTexture::SetBackbufferActive();
        m_Device->SetViewport(RectT<int>(0, 0, kSize, kSize));
        m_Device->Clear(7u, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    }
    void TearDown() override
    {
        CleanupHaloManager(); // its material goes with the live objects below
        SetManagerPtrInContext(ManagerContext::kGraphicsSettings, nullptr);
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        RenderTextureMap::Cleanup();
        SetGfxDevice(nullptr);
        HeadlessGLESTest::TearDown();
    }

    template<class T>
    static T* New()
    {
        T* object = (T*)ProduceObjectOfType<T>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(object);
        return object;
    }
    Shader* MakeShader(const std::string& script, const std::string& glsl,
                       const std::vector<std::pair<int, int>>& channels = {{0, 0}})
    {
        TestSupport::StoredShader stored;
        stored.name = "Test/Effect";
        stored.script = script.c_str();
        stored.baked = true;
        stored.SetPrograms({TestSupport::MakeGlslProgramPiece(glsl, channels)});
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(stored, "Base");
        write.GetCachedWriter().CompleteWriting();
        Shader* shader = New<Shader>();
        TestSupport::ReadObjectStreamed<false>(bytes, *shader);
        shader->AwakeFromLoad(0);
        EXPECT_TRUE(shader->IsSupported());
        return shader;
    }
    Material* MakeMaterial(Shader* shader)
    {
        Material* material = New<Material>();
        material->Reset();
        material->SetShader(shader);
        material->AwakeFromLoad(4);
        return material;
    }
    Material* FlatMaterial(const Pixel& c, const char* tags = "")
    {
        return MakeMaterial(MakeShader(ShaderSource("Test/Flat", 1, "    ZTest LEqual\n    ZWrite On\n", tags), FlatGlsl(c)));
    }
    Material* TintMaterial(int passes)
    {
        return MakeMaterial(MakeShader(ShaderSource("Test/Tint", passes, "    ZTest LEqual\n    ZWrite Off\n"), kTintGlsl));
    }

    // Receiver nodes (left, right) at the depths, with the materials of their sub-meshes; one node after
    // them holds the projector.
    void FillReceivers(RenderNodeQueue& queue, const std::vector<float>& depths, const std::vector<Material*>& subMeshMaterials)
    {
        dynamic_array<RenderNode>& nodes = queue.GetNodesInternal();
        nodes.resize_uninitialized(depths.size() + 1);
        std::memset(static_cast<void*>(nodes.data()), 0, sizeof(RenderNode) * nodes.size());
        // The queue gives back one reference of each node's materials as it goes.
        m_Materials.assign(subMeshMaterials.size(), RenderNodeMaterial());
        for (size_t k = 0; k < subMeshMaterials.size(); ++k)
        {
            for (size_t i = 0; i < depths.size(); ++i)
                m_Materials[k].sharedMaterialData = subMeshMaterials[k]->AcquireSharedMaterialData();
            m_Materials[k].customRenderQueue = -1;
        }
        for (size_t i = 0; i < depths.size(); ++i)
        {
            RenderNode& node = nodes[i];
            node.meshID = (uint32_t)i;
            node.rendererData.transformInfo.worldMatrix.SetTranslate(Vector3f(0, 0, depths[i]));
            node.rendererData.transformInfo.worldAABB = AABB(Vector3f(0, 0, depths[i]), Vector3f(2, 2, 0.1f));
            node.renderCallback = &DrawReceiverQuad;
            node.materialCount = (int32_t)m_Materials.size();
            node.materials = m_Materials.data();
        }
        queue.SetNodeCount((unsigned)depths.size());
    }
    // The projector's node drawn through its render callback: orthographic, 1 unit half-size, from the
    // origin along +z between its planes.
    void RenderProjector(RenderNodeQueue& queue, Material* material, float nearPlane, float farPlane)
    {
        Projector* projector = New<Projector>();
        projector->Reset();
        projector->SetOrthographic(true);
        projector->SetOrthographicSize(1.0f);
        projector->SetNearClipPlane(nearPlane);
        projector->SetFarClipPlane(farPlane);
        ProjectorRenderRecord record = ProjectorRenderRecord();
        projector->SetupProjectorSettings(material, record.settings);
        record.sharedMaterialData = material->AcquireSharedMaterialData();
        const unsigned index = queue.GetNodeCount();
        record.receiverCount = (int32_t)index;
        std::vector<int32_t> receivers;
        for (unsigned i = 0; i < index; ++i)
            receivers.push_back((int32_t)i);
        record.receivers = receivers.data();
        RenderNode& node = queue.GetNodesInternal()[index];
        node.rendererSpecificData = &record;
        ChannelAssigns unused; // the projector's passes bring their own
        Projector::Projector_Render(queue, index, unused, 0);
        Projector::Projector_Cleanup(queue, index); // gives the material's reference back
        node.rendererSpecificData = nullptr;
    }
    // A camera at (0, 0, -10) looking along +z, showing x and y -4..4.
    void SetOrthographicCamera()
    {
        Matrix4x4f projection;
        projection.SetOrtho(-4, 4, -4, 4, 0.1f, 100);
        m_Device->SetProjectionMatrix(projection);
        Matrix4x4f view;
        view.SetScale(Vector3f(1, 1, -1));
        Matrix4x4f back;
        back.SetTranslate(Vector3f(0, 0, 10));
        m_Device->SetViewMatrix(view * back);
    }
    // Draws the receivers' own grey pass the way the forward loop would before the projector's node.
    void DrawReceiversGrey(RenderNodeQueue& queue)
    {
        Material* grey = FlatMaterial(kGrey);
        const ChannelAssigns* channels = grey->SetPassSlow(0, *g_SharedPassContext, 0, true);
        ASSERT_NE(nullptr, channels);
        for (unsigned i = 0; i < queue.GetNodeCount(); ++i)
        {
            m_Device->SetWorldMatrix(queue.GetNode(i).rendererData.transformInfo.worldMatrix);
            DrawReceiverQuad(queue, i, *channels, 0);
        }
        g_Drawn.clear();
    }

    std::vector<RenderNodeMaterial> m_Materials;
};

// The pixel at world (x, y) under the orthographic camera.
Pixel AtWorld(const std::vector<uint8_t>& pixels, float x, float y)
{
    return realdraw::At(pixels, kSize, (int)((x + 4) / 8 * kSize), (int)((y + 4) / 8 * kSize));
}
} // namespace HaloProjectorGLESTestsSupport
using namespace HaloProjectorGLESTestsSupport;

TEST_F(HaloProjectorGLESTest, AHaloIsADiscCentredOnItsLightAlsoAfterItsMaterialWasDestroyed)
{
    GraphicsSettings* settings = New<GraphicsSettings>();
    settings->Reset();
    SetManagerPtrInContext(ManagerContext::kGraphicsSettings, settings);
    Shader* haloShader = MakeShader(ShaderSource("Test/Halo", 1, "    ZTest Always\n    ZWrite Off\n    Blend One One\n"),
                                    kHaloGlsl, kHaloChannels);
    settings->GetBuiltinShaderSettings(kBuiltinShaderLightHalo).m_Shader = ShaderRef(haloShader->GetInstanceID());

    // A camera at the origin looking along +z, 90 degrees: at depth 10 a pixel is 10 / 32 units.
    Matrix4x4f projection;
    projection.SetPerspective(90, 1, 0.1f, 100);
    m_Device->SetProjectionMatrix(projection);
    Matrix4x4f worldToCamera;
    worldToCamera.SetScale(Vector3f(1, 1, -1));
    m_Device->SetViewMatrix(worldToCamera);

    const float unitsPerPixel = 10.0f / 32.0f;
    const struct
    {
        float x; // the light's x at depth 10, y 0
        float size;
    } cases[] = {{0.0f, 4.0f}, {3.75f, 3.0f}, {-2.5f, 2.0f}};
    for (const auto& c : cases)
    {
        m_Device->Clear(7u, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        HaloManager& manager = GetHaloManager();
        const int handle = manager.AddHalo();
        manager.UpdateHalo(handle, Vector3f(c.x, 0, 10), ColorRGBA32(255, 255, 255, 255), c.size, 1, nullptr);
        RenderHalosForCamera(nullptr, *g_SharedPassContext, worldToCamera);
        manager.DeleteHalo(handle, nullptr);
        const std::vector<uint8_t> pixels = realdraw::ReadPixels(m_Device->GetApi(), kSize, kSize);
        const float centre = 32.0f + c.x / unitsPerPixel;
        const float radius = c.size / unitsPerPixel;
        auto red = [&](float dx, float dy) {
            return (int)realdraw::At(pixels, kSize, (int)(centre + dx), (int)(32.0f + dy)).r;
        };
        EXPECT_GE(red(0, 0), 200) << "centre of the halo at x " << c.x;
        // Half way out: dimmer than the centre, the same on both sides.
        EXPECT_LT(red(radius / 2, 0), red(0, 0) - 50) << c.x;
        EXPECT_NEAR(red(radius / 2, 0), red(-radius / 2, 0), 24) << c.x;
        EXPECT_NEAR(red(0, radius / 2), red(0, -radius / 2), 24) << c.x;
        EXPECT_GT(red(-radius / 2, 0), 40) << c.x;
        // Beyond its size: clear all round.
        const float out = radius + 2.0f;
        for (const auto& d : {std::make_pair(out, 0.0f), std::make_pair(-out, 0.0f), std::make_pair(0.0f, out),
                              std::make_pair(0.0f, -out), std::make_pair(out * 0.72f, out * 0.72f)})
            EXPECT_EQ(0, red(d.first, d.second)) << "outside the halo at x " << c.x << ": " << d.first << ", " << d.second;

        // A script may find the halos' hidden material and destroy it: the next case's render makes
        // another.
        dynamic_array<Object*> materials;
        Object::FindObjectsOfType(Material::GetClassIDStatic(), materials);
        int destroyed = 0;
        for (Object* object : materials)
            if (static_cast<Material*>(object)->GetShader() == haloShader)
            {
                DestroySingleObject(object);
                ++destroyed;
            }
        EXPECT_EQ(1, destroyed) << c.x;
    }
}

TEST_F(HaloProjectorGLESTest, AProjectorTintsOnlyInsideItsFrustum)
{
    SetOrthographicCamera();
    RenderNodeQueue queue(kMemTempAlloc);
    Material* plain = FlatMaterial(kGrey);
    // The left receiver at depth 5, the right one at 8: each tinted only between the planes.
    FillReceivers(queue, {5.0f, 8.0f}, {plain});
    const struct
    {
        float nearPlane, farPlane;
        bool leftTinted, rightTinted;
    } cases[] = {{0.1f, 6.0f, true, false}, {0.1f, 10.0f, true, true}, {6.0f, 10.0f, false, true}};
    for (const auto& c : cases)
    {
        m_Device->Clear(7u, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        DrawReceiversGrey(queue);
        RenderProjector(queue, TintMaterial(1), c.nearPlane, c.farPlane);
        const std::vector<uint8_t> pixels = realdraw::ReadPixels(m_Device->GetApi(), kSize, kSize);
        auto is = [&](const Pixel& want, float x, float y) {
            const Pixel got = AtWorld(pixels, x, y);
            return got.r == want.r && got.g == want.g && got.b == want.b;
        };
        // Inside the projector's 2 x 2 square on the near receiver: tinted within the depth range.
        EXPECT_TRUE(is(c.leftTinted ? kTint : kGrey, -0.5f, 0.5f)) << c.nearPlane << " " << c.farPlane;
        EXPECT_TRUE(is(c.leftTinted ? kTint : kGrey, -0.9f, -0.9f)) << c.nearPlane << " " << c.farPlane;
        // Outside it, on either receiver: still grey.
        EXPECT_TRUE(is(kGrey, -1.2f, 0.0f)) << c.nearPlane << " " << c.farPlane;
        EXPECT_TRUE(is(kGrey, -0.5f, 1.2f)) << c.nearPlane << " " << c.farPlane;
        EXPECT_TRUE(is(kGrey, -0.5f, -1.2f)) << c.nearPlane << " " << c.farPlane;
        EXPECT_TRUE(is(kGrey, 1.5f, 0.0f)) << c.nearPlane << " " << c.farPlane;
        // The far receiver: tinted only when the frustum reaches its depth.
        EXPECT_TRUE(is(c.rightTinted ? kTint : kGrey, 0.5f, 0.5f)) << c.nearPlane << " " << c.farPlane;
        // Nothing drawn where no receiver is.
        EXPECT_TRUE(is(Pixel{0, 0, 0, 255}, -3.0f, 3.0f)) << c.nearPlane << " " << c.farPlane;
    }
}

// A receiver draw that applies a pass of its own (here the flat grey one) before drawing.
Material* g_OwnPassMaterial = nullptr;
void DrawReceiverQuadWithItsOwnPass(const RenderNodeQueue& queue, unsigned nodeIndex, const ChannelAssigns&, int subMesh)
{
    const ChannelAssigns* own = g_OwnPassMaterial->SetPassSlow(0, *g_SharedPassContext, 0, true);
    if (own != nullptr)
        DrawReceiverQuad(queue, nodeIndex, *own, subMesh);
}

TEST_F(HaloProjectorGLESTest, EachReceiverIsTintedThroughItsOwnMatricesAndThePassAfterAReceiverAppliedAnother)
{
    SetOrthographicCamera();
    RenderNodeQueue queue(kMemTempAlloc);
    // Two receivers at depths 5 and 8 under a frustum reaching depth 6: only the first is tinted,
    // which the second's matrices must say. Then the first draws with a pass of its own: the second is
    // still tinted by the projector's pass, not drawn with the pass the first left applied.
    const struct
    {
        const char* what;
        float depths[2];
        bool ownPassFirst;
        Pixel left, right;
    } cases[] = {{"near then far", {5.0f, 8.0f}, false, kTint, kGrey},
                 {"far then near", {8.0f, 5.0f}, false, kGrey, kTint},
                 {"the first applies its own pass", {5.0f, 5.0f}, true, kGrey, kTint}};
    for (const auto& c : cases)
    {
        FillReceivers(queue, {c.depths[0], c.depths[1]}, {FlatMaterial(kGrey)});
        g_OwnPassMaterial = FlatMaterial(kGrey);
        if (c.ownPassFirst)
            queue.GetNodesInternal()[0].renderCallback = &DrawReceiverQuadWithItsOwnPass;
        m_Device->Clear(7u, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        DrawReceiversGrey(queue);
        RenderProjector(queue, TintMaterial(1), 0.1f, 6.0f);
        const std::vector<uint8_t> pixels = realdraw::ReadPixels(m_Device->GetApi(), kSize, kSize);
        for (const auto& at : {std::make_pair(-0.5f, c.left), std::make_pair(0.5f, c.right)})
        {
            const Pixel got = AtWorld(pixels, at.first, 0.5f);
            EXPECT_TRUE(got.r == at.second.r && got.g == at.second.g && got.b == at.second.b)
                << c.what << " at x " << at.first << ": " << (int)got.r << " " << (int)got.g << " " << (int)got.b;
        }
    }
}

// What each receiver draw saw of the projector's three matrices.
struct SeenMatrices
{
    unsigned receiver;
    Matrix4x4f projector, distance, clip;
};
std::vector<SeenMatrices> g_Seen;
void DrawReceiverQuadRecordingMatrices(const RenderNodeQueue& queue, unsigned nodeIndex, const ChannelAssigns& channels, int subMesh)
{
    const BuiltinShaderParamValues& params = GetGfxDevice().GetBuiltinParamValues();
    g_Seen.push_back({nodeIndex, params.GetMatrixParam(kShaderMatProjector), params.GetMatrixParam(kShaderMatProjectorDistance),
                      params.GetMatrixParam(kShaderMatProjectorClip)});
    DrawReceiverQuad(queue, nodeIndex, channels, subMesh);
}

bool SameBits(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.GetPtr(), b.GetPtr(), sizeof(float) * 16) == 0;
}

// Every draw of a receiver, in every pass and after a receiver that applied a pass of its own, sees the
// projector's matrices times that receiver's world matrix, to the bit.
TEST_F(HaloProjectorGLESTest, EveryReceiverDrawSeesTheProjectorMatricesTimesItsOwnWorldMatrix)
{
    SetOrthographicCamera();
    const struct
    {
        const char* what;
        int passes;
        bool ownPassFirst;
    } cases[] = {{"one pass", 1, false}, {"two passes", 2, false}, {"one pass, the first applies its own", 1, true}};
    for (const auto& c : cases)
    {
        RenderNodeQueue queue(kMemTempAlloc);
        FillReceivers(queue, {5.0f, 6.5f, 8.0f}, {FlatMaterial(kGrey)});
        // Turned and scaled receivers, so that no product is a mere translation.
        for (unsigned i = 0; i < 3; ++i)
        {
            Matrix4x4f& world = queue.GetNodesInternal()[i].rendererData.transformInfo.worldMatrix;
            Matrix4x4f turn;
            turn.SetTRS(Vector3f(0.3f * (float)i, -0.2f, 5.0f + 1.5f * (float)i),
                        Quaternionf(0.1f * (float)(i + 1), 0.2f, -0.05f, 0.97f), Vector3f(1.0f + 0.25f * (float)i, 0.8f, 1.3f));
            world = turn;
            queue.GetNodesInternal()[i].renderCallback = &DrawReceiverQuadRecordingMatrices;
        }
        g_OwnPassMaterial = FlatMaterial(kGrey);
        if (c.ownPassFirst)
            queue.GetNodesInternal()[0].renderCallback = &DrawReceiverQuadWithItsOwnPass;
        Material* tint = TintMaterial(c.passes);
        Projector* projector = New<Projector>();
        projector->Reset();
        projector->SetOrthographic(true);
        projector->SetOrthographicSize(1.0f);
        projector->SetNearClipPlane(0.1f);
        projector->SetFarClipPlane(10.0f);
        ProjectorRenderSettings settings;
        projector->SetupProjectorSettings(tint, settings);
        g_Seen.clear();
        RenderProjector(queue, tint, 0.1f, 10.0f);
        const unsigned first = c.ownPassFirst ? 1u : 0u;
        ASSERT_EQ((size_t)((3 - first) * c.passes), g_Seen.size()) << c.what;
        for (size_t k = 0; k < g_Seen.size(); ++k)
        {
            const SeenMatrices& seen = g_Seen[k];
            EXPECT_EQ(first + (unsigned)(k / c.passes), seen.receiver) << c.what;
            const Matrix4x4f& world = queue.GetNode(seen.receiver).rendererData.transformInfo.worldMatrix;
            EXPECT_TRUE(SameBits(settings.projectorMatrix * world, seen.projector)) << c.what << ": receiver " << seen.receiver;
            EXPECT_TRUE(SameBits(settings.distanceMatrix * world, seen.distance)) << c.what << ": receiver " << seen.receiver;
            EXPECT_TRUE(SameBits(settings.clipMatrix * world, seen.clip)) << c.what << ": receiver " << seen.receiver;
        }
    }
}

TEST_F(HaloProjectorGLESTest, EachPassDrawsEveryReceiverSubMeshThatDoesNotIgnoreProjectors)
{
    SetOrthographicCamera();
    Material* plain = FlatMaterial(kGrey);
    Material* ignoring = FlatMaterial(kGrey, "  Tags { \"IGNOREPROJECTOR\" = \"true\" }\n");
    Material* notIgnoring = FlatMaterial(kGrey, "  Tags { \"IGNOREPROJECTOR\" = \"false\" }\n");
    typedef std::vector<std::pair<unsigned, int>> Draws;
    struct Case
    {
        const char* what;
        int passes;
        std::vector<Material*> subMeshes;
        Draws drawn; // (receiver, sub-mesh) in order
    };
    const Case cases[] = {
        {"one pass", 1, {plain, plain}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {"two passes", 2, {plain}, {{0, 0}, {0, 0}, {1, 0}, {1, 0}}},
        {"two passes, two sub-meshes", 2, {plain, notIgnoring}, {{0, 0}, {0, 1}, {0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 0}, {1, 1}}},
        {"the second sub-mesh ignores projectors", 2, {plain, ignoring}, {{0, 0}, {0, 0}, {1, 0}, {1, 0}}},
        {"every sub-mesh ignores projectors", 2, {ignoring, ignoring}, {}}};
    for (const Case& c : cases)
    {
        RenderNodeQueue queue(kMemTempAlloc);
        FillReceivers(queue, {5.0f, 5.0f}, c.subMeshes);
        g_Drawn.clear();
        RenderProjector(queue, TintMaterial(c.passes), 0.1f, 10.0f);
        EXPECT_EQ(c.drawn, g_Drawn) << c.what;
    }
}
