// The ambient-probe bake on llvmpipe: a sky material rendered into a 128 x 128 temporary, read back
// and projected. A constant sky gives its linear colour in the constant band; a six-pass sky is drawn
// face by face, each cube face with its own box face; the render settings reach the bake in skybox
// mode. Our sky shaders are written in the engine's shader source form with GLSL ES programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Lighting/RenderSettings/RenderSettings.h"
#include "Runtime/Lighting/Skybox/SkyboxGenerator.h"
#include "Runtime/Lighting/SphericalHarmonics/AmbientProbeBaker.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Support/LiveObjects.h"
#include "Support/ShaderAssetWriter.h"

namespace AmbientProbeBakeGLESTestsSupport
{
// A sky pass of one constant colour: position only, depth ignored, both faces drawn.
std::string SkyProgram(const char* colour)
{
    return std::string("#ifdef VERTEX\n"
                       "attribute vec4 _glesVertex;\n"
                       "uniform highp mat4 glstate_matrix_mvp;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "void main() { gl_FragColor = vec4(") +
           colour + "); }\n#endif\n";
}

// A shader of `passes` passes, pass i running program i.
std::string SkyShaderSource(const char* name, int passes)
{
    std::string text = std::string("Shader \"") + name + "\" {\nSubShader {\n";
    for (int i = 0; i < passes; ++i)
    {
        const std::string index = std::to_string(i);
        text += "  Pass {\n    ZTest Always\n    ZWrite Off\n    Cull Off\n"
                "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex " + index + " } SubProgram \"gles3 \" { GpuProgramIndex " + index + " } }\n"
                "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex " + index + " } SubProgram \"gles3 \" { GpuProgramIndex " + index + " } }\n"
                "  }\n";
    }
    return text + "}\nFallback Off\n}\n";
}

class AmbientProbeBakeTest : public realdraw::HeadlessGLESTest
{
protected:
    AmbientProbeBakeTest() : HeadlessGLESTest(64, 64) {}
    void SetUp() override
    {
        HeadlessGLESTest::SetUp();
        gfxtest::EnsurePropertyNames();
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        if (g_SharedPassContext == nullptr)
            ShaderPassContextInitialize();
        Object::StaticInitialize();
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        RegisterClass_Material();
        RegisterClass_CGProgram();
        RegisterClass_Texture();
        RegisterClass_Texture2D();
        RegisterClass_RenderTexture();
        RegisterClass_GameManager();
        RegisterClass_LevelGameManager();
        RegisterClass_RenderSettings();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        ASSERT_NE(nullptr, CreateFramedDevice(realgles::PixelTestLevel()));
        SetGfxDevice(m_Device);
        InitializeMeshVertexFormatManager();
        RenderTextureMap::Initialize();
        RenderBufferManager::InitRenderBufferManager();
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        SkyboxGenerator::ReleaseSkyboxVertexBuffers();
        if (GetRenderBufferManagerPtr() != nullptr)
        {
            GetRenderBufferManager().Cleanup();
            RenderBufferManager::CleanupRenderBufferManager();
        }
        RenderTextureMap::Cleanup();
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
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
    // A material on a sky shader whose pass i paints colours[i].
    Material* SkyMaterial(const std::vector<std::string>& colours)
    {
        TestSupport::StoredShader stored;
        stored.name = "Test Sky";
        stored.script = SkyShaderSource("Test/Sky", (int)colours.size()).c_str();
        stored.baked = true;
        std::vector<std::string> programs;
        for (const std::string& colour : colours)
            programs.push_back(TestSupport::MakeGlslProgramPiece(SkyProgram(colour.c_str()), {{0, 0}}));
        stored.SetPrograms(programs);
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(stored, "Base");
        write.GetCachedWriter().CompleteWriting();
        Shader* shader = New<Shader>();
        MemoryCacheReader source(bytes);
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
        shader->VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
        shader->AwakeFromLoad(0);
        EXPECT_TRUE(shader->IsSupported());
        Material* material = New<Material>();
        material->Reset();
        material->SetShader(shader);
        material->AwakeFromLoad(4);
        return material;
    }
};
} // namespace AmbientProbeBakeGLESTestsSupport

using namespace AmbientProbeBakeGLESTestsSupport;

TEST_F(AmbientProbeBakeTest, AConstantSkyBakesToItsLinearColourInTheConstantBand)
{
    // 8-bit values 200, 100, 30 for red, green and blue, baked into the half-float target and, with
    // that format turned off, into the 8-bit one whose bytes are scaled by the intensity.
    Material* sky = SkyMaterial({"200.0 / 255.0, 100.0 / 255.0, 30.0 / 255.0, 1.0"});
    const int k[3] = {200, 100, 30};
    const bool halfFloat = GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGBHalf];
    for (bool halfTarget : {true, false})
    {
        if (halfTarget && !halfFloat)
            continue;
        const char* path = halfTarget ? "half-float target" : "8-bit target";
        GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGBHalf] = halfTarget;
        SphericalHarmonicsL2 sh;
        ASSERT_TRUE(AmbientProbeBaker::BakeAmbientProbe(sky, sh, 1.0f)) << path;
        for (int c = 0; c < 3; ++c)
        {
            // Both targets read back within a few thousandths of the byte values.
            EXPECT_NEAR(GammaToLinearSpace(k[c] / 255.0f), sh.sh[c * 9], 4e-3f) << path << ", channel " << c;
            for (int j = 1; j < 9; ++j)
                EXPECT_NEAR(0.0f, sh.sh[c * 9 + j], 4e-3f) << path << ", channel " << c << " coefficient " << j;
        }
        // Everything the bake borrowed went back: the temporary, the target and the matrices.
        EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount()) << path;
        EXPECT_EQ(nullptr, RenderTexture::GetActive(0)) << path;
        EXPECT_FALSE(m_Device->GetUserBackfaceMode()) << path;

        // The intensity scales the gamma value before it is linearised.
        ASSERT_TRUE(AmbientProbeBaker::BakeAmbientProbe(sky, sh, 0.5f)) << path;
        EXPECT_NEAR(GammaToLinearSpace(100.0f / 255.0f), sh.sh[0], 4e-3f) << path;
        EXPECT_NEAR(GammaToLinearSpace(15.0f / 255.0f), sh.sh[18], 4e-3f) << path;
    }
    GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGBHalf] = halfFloat;
}

TEST_F(AmbientProbeBakeTest, ASixPassSkyDrawsEachCubeFaceWithItsBoxFace)
{
    // Only the +Y box face (pass 4) is lit: the bake sees light from above and nowhere else.
    std::vector<std::string> colours(6, "0.0, 0.0, 0.0, 1.0");
    colours[4] = "1.0, 1.0, 1.0, 1.0";
    Material* sky = SkyMaterial(colours);
    SphericalHarmonicsL2 sh;
    ASSERT_TRUE(AmbientProbeBaker::BakeAmbientProbe(sky, sh, 1.0f));
    // One white face of six: a sixth of the sphere in the constant band, the -y coefficient (stored
    // with its basis sign) positive, no light along x or z.
    EXPECT_NEAR(1.0f / 6.0f, sh.sh[0], 0.02f);
    EXPECT_GT(sh.sh[1], 0.1f);
    EXPECT_NEAR(0.0f, sh.sh[2], 4e-3f);
    EXPECT_NEAR(0.0f, sh.sh[3], 4e-3f);
}

TEST_F(AmbientProbeBakeTest, RefusalsLeaveAZeroProbe)
{
    SphericalHarmonicsL2 sh;
    sh.sh[0] = 7;
    EXPECT_FALSE(AmbientProbeBaker::BakeAmbientProbe(nullptr, sh, 1.0f));
    EXPECT_EQ(0.0f, sh.sh[0]);

    Material* sky = SkyMaterial({"1.0, 1.0, 1.0, 1.0"});
    const bool saved = GetGraphicsCaps().hasRenderTextures;
    GetGraphicsCaps().hasRenderTextures = false;
    sh.sh[0] = 7;
    EXPECT_FALSE(AmbientProbeBaker::BakeAmbientProbe(sky, sh, 1.0f));
    EXPECT_EQ(0.0f, sh.sh[0]);
    GetGraphicsCaps().hasRenderTextures = saved;
}

TEST_F(AmbientProbeBakeTest, RenderSettingsInSkyboxModeTakeTheBakedProbe)
{
    RenderSettings* settings = New<RenderSettings>();
    settings->Reset();
    SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
    Material* sky = SkyMaterial({"200.0 / 255.0, 100.0 / 255.0, 30.0 / 255.0, 1.0"});
    settings->SetSkyboxMaterial(sky);
    settings->SetAmbientMode(kAmbientSkybox);
    settings->CalculateAmbientProbeFromSkybox();
    EXPECT_NEAR(GammaToLinearSpace(200.0f / 255.0f), settings->GetAmbientProbe().sh[0], 4e-3f);
    EXPECT_EQ(settings->GetAmbientProbe().sh[9], settings->GetFinalAmbientProbe().sh[9]);
    // The indirect specular colour follows the new probe (gamma space).
    EXPECT_NEAR(LinearToGammaSpace(settings->GetAmbientProbe().sh[0]), settings->GetIndirectSpecularColor().r, 1e-5f);

    // Another mode rebuilds the final probe from the colours instead.
    settings->SetAmbientMode(kAmbientFlat);
    settings->CalculateAmbientProbeFromSkybox();
    EXPECT_FLOAT_EQ(GammaToLinearSpace(settings->GetAmbientSkyColor().r), settings->GetFinalAmbientProbe().sh[0]);
}
