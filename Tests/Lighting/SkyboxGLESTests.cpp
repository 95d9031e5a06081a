// The skybox component and skybox drawing on llvmpipe, through the lighting services the player
// installs. A six-pass sky of flat colours (pass i paints face i) is drawn around a camera after an
// opaque quad has written depth over the left half: the sky fills only the pixels still at the
// cleared depth, with the face the camera looks at. The component's material wins over the scene's
// only while it is enabled and set; the sun reaches the sky's light values unless it is switched off.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Lighting/LightingServicesInstall.h"
#include "Runtime/Lighting/RenderSettings/RenderSettings.h"
#include "Runtime/Lighting/Skybox/SkyboxGenerator.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Support/LiveObjects.h"
#include "Support/ObjectStreams.h"
#include "Support/ShaderAssetWriter.h"

namespace SkyboxGLESTestsSupport
{
using realdraw::Pixel;
// An even size matters: clip x = 0, the occluder's right edge, falls exactly between columns 31
// and 32, so no pixel is half covered.
const int kSize = 64;

// One GLSL text holds both stages, and the VERTEX and FRAGMENT defines select which is compiled.
// Each channel is written as a fraction of 255, so a value such as 70 becomes 70.0 / 255.0 and
// reads back from an 8-bit target as 70. The pixel's alpha is not used; the output alpha is fixed
// at 1.
std::string ColourProgram(const Pixel& c)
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

// Pass i runs program i with the given depth state.
std::string ShaderSource(const char* name, int passes, const char* depthState)
{
    std::string text = std::string("Shader \"") + name + "\" {\nSubShader {\n";
    for (int i = 0; i < passes; ++i)
    {
        const std::string index = std::to_string(i);
        // The vertex and fragment programs share one index because each stored program contains
        // both stages. The indices must follow the order in which MakeMaterial adds its programs.
        // Culling is off so that the result does not depend on the winding of the occluder quad or
        // of the sky, which is seen from inside.
        text += std::string("  Pass {\n") + depthState + "    Cull Off\n"
                "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex " + index + " } SubProgram \"gles3 \" { GpuProgramIndex " + index + " } }\n"
                "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex " + index + " } SubProgram \"gles3 \" { GpuProgramIndex " + index + " } }\n"
                "  }\n";
    }
    return text + "}\nFallback Off\n}\n";
}

// In the order of the sky's faces: +Z, -Z, +X, -X, +Y, -Y. No two faces share a value in any
// channel, so a face drawn with the wrong pass cannot pass for the right one.
const Pixel kFaces[6] = {{10, 20, 30, 255},    {40, 50, 60, 255},    {70, 80, 90, 255},
                         {100, 110, 120, 255}, {130, 140, 150, 255}, {160, 170, 180, 255}};
// Differs from every face and from the black clear colour, so the left half shows whether the sky
// was drawn over it.
const Pixel kOccluder = {250, 250, 250, 255};

// The sun a test table reports.
bool TestSun(Vector3f& direction, ColorRGBAf& color)
{
    // The colour channels all differ, so a swapped channel would show. Returning true reports that
    // a sun exists.
    direction = Vector3f(0.0f, -1.0f, 0.0f);
    color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    return true;
}

// Sets up the object system, a real GLES device and the camera lighting services for each test,
// then takes them down in an order that keeps the device alive while GPU resources and objects are
// released. The helpers build shaders, materials and cameras through the engine's own object
// calls, so a test exercises the same loading path as stored assets.
class SkyboxGLESTest : public realdraw::HeadlessGLESTest
{
protected:
    SkyboxGLESTest() : HeadlessGLESTest(kSize, kSize) {}
    void SetUp() override
    {
        HeadlessGLESTest::SetUp();
        gfxtest::EnsurePropertyNames();
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        // The shared pass context is global and may already exist when a later test in the same
        // process starts, so it is created only once.
        if (g_SharedPassContext == nullptr)
            ShaderPassContextInitialize();
        // Every class a test produces, and the bases it derives from, must be registered before
        // InitializeAllClasses runs.
        Object::StaticInitialize();
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        RegisterClass_Behaviour();
        RegisterClass_GameManager();
        RegisterClass_GlobalGameManager();
        RegisterClass_LevelGameManager();
        RegisterClass_GraphicsSettings();
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        RegisterClass_Material();
        RegisterClass_CGProgram();
        RegisterClass_Texture();
        RegisterClass_RenderTexture();
        RegisterClass_Camera();
        RegisterClass_Skybox();
        RegisterClass_RenderSettings();
        Object::InitializeAllClasses();
        // The message table is process-wide too, so it is filled only while it is empty.
        if (MessageIdentifier::GetRegisteredMessages().empty())
            MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        GameObject::InitializeMessageHandlers();
        // A failure here ends SetUp and the test body is skipped, but TearDown still runs. The
        // steps below need the device to be current.
        ASSERT_NE(nullptr, CreateFramedDevice(realgles::PixelTestLevel()));
        SetGfxDevice(m_Device);
        InitializeMeshVertexFormatManager();
        RenderTextureMap::Initialize();
        RenderTexture::SetBackbufferActive();
        InstallCameraLightingServices();
        // A static flag outlives each test, so it is cleared here and again in TearDown; otherwise
        // a test that sets it would darken the sun in the next one.
        Skybox::m_DisableSun = false;
    }
    void TearDown() override
    {
        Skybox::m_DisableSun = false;
        UninstallCameraLightingServices();
        SetCameraLightingServices(nullptr);
        // The context must stop pointing at the RenderSettings object before the objects are
        // deleted below.
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        // Has to come before SetGfxDevice(nullptr), because releasing does nothing when there is
        // no current device.
        SkyboxGenerator::ReleaseSkyboxVertexBuffers();
        // Walks backwards so components go before the GameObject that owns them: for a camera with
        // a skybox the order is skybox, camera, transform, GameObject. Looking each one up by ID
        // skips an object that has already been destroyed. The decrement inside the condition
        // keeps the unsigned index from wrapping and handles an empty list.
        for (size_t i = m_SceneObjects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_SceneObjects[i]))
                DestroySingleObject(object);
        // Picks up what m_SceneObjects does not list, such as the shaders, materials and settings
        // made with New. It must run before the classes are cleaned up.
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        RenderTextureMap::Cleanup();
        SetGfxDevice(nullptr);
        HeadlessGLESTest::TearDown();
    }

    // Produces an object and gives it an instance ID, which references and lookups rely on. Reset
    // and AwakeFromLoad are left to the caller, and the object is not added to m_SceneObjects.
    template<class T>
    static T* New()
    {
        T* object = (T*)ProduceObjectOfType<T>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(object);
        return object;
    }
    // Makes a material whose shader has one pass per colour. The shader is not filled in directly:
    // a StoredShader is written to memory and read back into a real Shader, so parsing and program
    // creation follow the load path. The caller does not own the result; TearDown deletes it.
    Material* MakeMaterial(const char* name, const std::vector<Pixel>& colours, const char* depthState)
    {
        TestSupport::StoredShader stored;
        stored.name = name;
        stored.script = ShaderSource(name, (int)colours.size(), depthState).c_str();
        stored.baked = true;
        std::vector<std::string> programs;
        // Program i gets colour i, which matches the index that ShaderSource writes into pass i.
        for (const Pixel& c : colours)
            programs.push_back(TestSupport::MakeGlslProgramPiece(ColourProgram(c), {{0, 0}}));
        stored.SetPrograms(programs);
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(stored, "Base");
        // Flushes the cached writer. Until then the byte array may be incomplete, and its size is
        // used below as the end of the readable range.
        write.GetCachedWriter().CompleteWriting();
        Shader* shader = New<Shader>();
        MemoryCacheReader source(bytes);
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
        shader->VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
        // The transfer only fills in the stored fields; waking the shader makes it usable, so the
        // support check has to follow.
        shader->AwakeFromLoad(0);
        // A non-fatal check, since gtest's ASSERT macros can only be used in functions returning
        // void.
        EXPECT_TRUE(shader->IsSupported());
        Material* material = New<Material>();
        material->Reset();
        material->SetShader(shader);
        material->AwakeFromLoad(4);
        return material;
    }
    Material* SixSidedSky()
    {
        // LEqual lets the sky pass against the cleared depth of 1 and fail where the occluder has
        // written something nearer. With depth writes off, the sky leaves the depth buffer as it
        // found it.
        return MakeMaterial("Test/SixSided", std::vector<Pixel>(kFaces, kFaces + 6), "    ZTest LEqual\n    ZWrite Off\n");
    }
    // Builds a GameObject with a Transform and a Camera, plus a Skybox when skyboxOut is given.
    // The IDs are recorded in creation order, which TearDown relies on.
    Camera* MakeCamera(const Quaternionf& rotation, Skybox** skyboxOut = nullptr)
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(1, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        Transform* t = static_cast<Transform*>(Object::Produce(4, 0, kMemBaseObject, kCreateObjectDefault));
        Camera* camera = static_cast<Camera*>(Object::Produce(kClassID_Camera, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *t);
        t->Reset();
        t->AwakeFromLoad(1);
        // The camera stands away from the origin, so the sky has to be placed around the camera
        // and not around the world's centre.
        t->SetPositionAndRotation(Vector3f(0, 1, -6), rotation);
        go->AddComponentInternal(camera);
        camera->Reset();
        m_SceneObjects.push_back(go->GetInstanceID());
        m_SceneObjects.push_back(t->GetInstanceID());
        m_SceneObjects.push_back(camera->GetInstanceID());
        if (skyboxOut != nullptr)
        {
            Skybox* skybox = static_cast<Skybox*>(Object::Produce(kClassID_Skybox, 0, kMemBaseObject, kCreateObjectDefault));
            go->AddComponentInternal(skybox);
            skybox->Reset();
            m_SceneObjects.push_back(skybox->GetInstanceID());
            *skyboxOut = skybox;
        }
        // Activated only after all components are attached, so the camera and the optional skybox
        // come up together.
        go->Activate();
        camera->AwakeFromLoad(0);
        return camera;
    }
    // Clears, writes depth over the left half with the occluder, then draws the sky around the camera.
    std::vector<uint8_t> DrawFrame(Camera& camera, Material* sky, Material* occluder)
    {
        m_Device->SetViewport(RectT<int>(0, 0, kSize, kSize));
        // Depth 1 is the far end of the range; the sky can appear only where this value survives.
        m_Device->Clear(7u, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        Matrix4x4f identity;
        // With three identity matrices the quad's coordinates are already clip coordinates: x from
        // -1 to 0 covers columns 0 to 31 of 64, over the full height.
        identity.SetIdentity();
        m_Device->SetProjectionMatrix(identity);
        m_Device->SetViewMatrix(identity);
        m_Device->SetWorldMatrix(identity);
        // The pass must be set before ImmediateBegin, which needs the channels it returns.
        const ChannelAssigns* channels = occluder->SetPassSlow(0, *g_SharedPassContext, 0, true);
        EXPECT_NE(nullptr, channels);
        m_Device->ImmediateBegin(kPrimitiveQuads, channels);
        m_Device->ImmediateVertex(-1, -1, 0);
        m_Device->ImmediateVertex(-1, 1, 0);
        m_Device->ImmediateVertex(0, 1, 0);
        m_Device->ImmediateVertex(0, -1, 0);
        m_Device->ImmediateEnd();
        // Only the view is replaced here. The projection is still identity, so the camera's own
        // projection has to come from RenderSkybox.
        m_Device->SetViewMatrix(camera.GetWorldToCameraMatrix());
        Skybox::RenderSkybox(sky, camera);
        return realdraw::ReadPixels(m_Device->GetApi(), kSize, kSize);
    }
    // Returns an empty string when the frame matches, otherwise a description of the mismatch.
    static std::string Expect(const std::vector<uint8_t>& pixels, const Pixel& right)
    {
        return realdraw::FirstMismatch(pixels, kSize, kSize, 1, [&](int x, int y) {
            Pixel want = x < kSize / 2 ? kOccluder : right;
            // The wanted alpha is copied from the frame itself, so only red, green and blue are
            // compared.
            want.a = realdraw::At(pixels, kSize, x, y).a;
            return want;
        });
    }

    // Instance IDs, not pointers, so an entry stays harmless after its object is destroyed.
    std::vector<int> m_SceneObjects;
};
} // namespace SkyboxGLESTestsSupport
using namespace SkyboxGLESTestsSupport;

TEST_F(SkyboxGLESTest, TheSkyFillsOnlyClearedPixelsWithTheFaceTheCameraLooksAt)
{
    Material* sky = SixSidedSky();
    // ZTest Always makes the quad cover the left half whatever the depth holds, and ZWrite On is
    // what blocks the sky there.
    Material* occluder = MakeMaterial("Test/Occluder", {kOccluder}, "    ZTest Always\n    ZWrite On\n");
    const float h = std::sqrt(0.5f);
    struct Case
    {
        const char* looking;
        Quaternionf rotation;
        int face; // +Z, -Z, +X, -X, +Y, -Y
    };
    // Components are x, y, z, w, and h is both the sine and cosine of 45 degrees, giving 90 degree
    // turns. For (0, h, 0, h) the forward axis gets x = 2 * h * h = 1, so the camera looks along
    // +X and must see face 2, which is (70, 80, 90).
    const Case cases[] = {{"+z", Quaternionf(0, 0, 0, 1), 0},  {"-z", Quaternionf(0, 1, 0, 0), 1},
                          {"+x", Quaternionf(0, h, 0, h), 2},  {"-x", Quaternionf(0, -h, 0, h), 3},
                          {"+y", Quaternionf(-h, 0, 0, h), 4}, {"-y", Quaternionf(h, 0, 0, h), 5}};
    for (const Case& c : cases)
    {
        Camera* camera = MakeCamera(c.rotation);
        // DrawFrame sets an identity projection itself, so the comparison below holds only if the
        // matrix is identity here as well and RenderSkybox puts it back after using the camera's.
        const Matrix4x4f projectionBefore = m_Device->GetProjectionMatrix();
        EXPECT_EQ("", Expect(DrawFrame(*camera, sky, occluder), kFaces[c.face])) << "looking along " << c.looking;
        // The device's matrices are as they were.
        EXPECT_EQ(0, memcmp(&projectionBefore, &m_Device->GetProjectionMatrix(), sizeof(Matrix4x4f))) << c.looking;
    }
    // An orthographic camera still draws (from an identity projection) and a null material nothing.
    Camera* ortho = MakeCamera(Quaternionf(0, 0, 0, 1));
    ortho->SetOrthographic(true);
    const std::vector<uint8_t> pixels = DrawFrame(*ortho, nullptr, occluder);
    // With no sky material the right half keeps the black it was cleared to.
    EXPECT_EQ("", realdraw::FirstMismatch(pixels, kSize, kSize, 0, [&](int x, int y) {
        Pixel want = x < kSize / 2 ? kOccluder : Pixel{0, 0, 0, 0};
        want.a = realdraw::At(pixels, kSize, x, y).a;
        return want;
    }));
    DrawFrame(*ortho, sky, occluder);
}

TEST_F(SkyboxGLESTest, ASkyOfAnotherPassCountDrawsTheWholeSphere)
{
    Material* occluder = MakeMaterial("Test/Occluder", {kOccluder}, "    ZTest Always\n    ZWrite On\n");
    Camera* camera = MakeCamera(Quaternionf(0, 0, 0, 1));
    // One pass: the whole sphere in that pass's colour.
    Material* sphereSky = MakeMaterial("Test/OnePass", {kFaces[3]}, "    ZTest LEqual\n    ZWrite Off\n");
    // Looking along +Z, a six-pass sky would show face 0. The colour of face 3 here can only come
    // from the single pass.
    EXPECT_EQ("", Expect(DrawFrame(*camera, sphereSky, occluder), kFaces[3]));
}

TEST_F(SkyboxGLESTest, TheCameraTakesAnEnabledSkyboxComponentsMaterialElseTheScenes)
{
    RenderSettings* settings = New<RenderSettings>();
    settings->Reset();
    // The camera finds the scene's material through this context entry, so it is set before any
    // query.
    SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
    // The two materials look the same when drawn; the checks below tell them apart by pointer.
    Material* scene = SixSidedSky();
    Material* own = SixSidedSky();
    settings->SetSkyboxMaterial(scene);
    Skybox* skybox = nullptr;
    Camera* camera = MakeCamera(Quaternionf(0, 0, 0, 1), &skybox);
    ASSERT_NE(nullptr, skybox);
    // Establishes that the component is enabled, so the fallback checked next is due to the
    // missing material alone.
    EXPECT_TRUE(skybox->GetEnabled());
    EXPECT_EQ(scene, camera->GetSkyboxMaterial()) << "a component without a material";
    skybox->SetMaterial(own);
    EXPECT_EQ(own, skybox->GetMaterial());
    EXPECT_EQ(own, camera->GetSkyboxMaterial());
    skybox->SetEnabled(false);
    EXPECT_EQ(scene, camera->GetSkyboxMaterial()) << "a disabled component";
    skybox->SetEnabled(true);
    skybox->SetMaterial(nullptr);
    EXPECT_EQ(nullptr, skybox->GetMaterial());
    EXPECT_EQ(scene, camera->GetSkyboxMaterial());

    // The stored form keeps the reference.
    skybox->SetMaterial(own);
    dynamic_array<uint8_t> bytes = TestSupport::WriteObjectStreamed<false>(*skybox);
    Skybox* copy = New<Skybox>();
    TestSupport::ReadObjectStreamed<false>(bytes, *copy);
    // Pointer equality shows that the stored reference resolves to the same live material and not
    // to a duplicate.
    EXPECT_EQ(own, copy->GetMaterial());
    EXPECT_EQ(skybox->GetEnabled(), copy->GetEnabled());
    // A destroyed material leaves the scene's in use.
    DestroySingleObject(own);
    // The component is still enabled and was never told of the deletion, yet its dead reference
    // must count as no material.
    EXPECT_EQ(scene, camera->GetSkyboxMaterial());
}

TEST_F(SkyboxGLESTest, TheSunLightsTheSkyUnlessSwitchedOffAndAmbientIsZero)
{
    // Only the sun query is replaced in this copy; the other services stay as the player installs
    // them.
    CameraLightingServices services = GetProductionCameraLightingServices();
    services.getSkyboxSun = &TestSun;
    SetCameraLightingServices(&services);
    Camera* camera = MakeCamera(Quaternionf(0, 0, 0, 1));
    BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
    // Starts the ambient constants at 1, so the zeros checked later prove that SetupSun wrote
    // them.
    for (int i = kShaderVecSHAr; i <= kShaderVecSHC; ++i)
        values.SetVectorParam(i, Vector4f(1, 1, 1, 1));
    Skybox::SetupSun(*camera, *m_Device);
    const Vector4f dir = values.GetVectorParam(kShaderVecWorldSpaceLightPos0);
    const Vector4f colour = values.GetVectorParam(kShaderVecLightColor0Forward);
    // The direction arrives unchanged, and w = 0 marks it as a direction rather than a position.
    EXPECT_TRUE(dir.x == 0.0f && dir.y == -1.0f && dir.z == 0.0f && dir.w == 0.0f);
    EXPECT_TRUE(colour.x == 1.0f && colour.y == 0.5f && colour.z == 0.25f && colour.w == 1.0f);
    for (int i = kShaderVecSHAr; i <= kShaderVecSHC; ++i)
        EXPECT_EQ(0.0f, values.GetVectorParam(i).x) << "ambient constant " << i;

    Skybox::m_DisableSun = true;
    Skybox::SetupSun(*camera, *m_Device);
    const Vector4f dark = values.GetVectorParam(kShaderVecLightColor0Forward);
    // Switching the sun off clears all four components, alpha included.
    EXPECT_TRUE(dark.x == 0.0f && dark.y == 0.0f && dark.z == 0.0f && dark.w == 0.0f);
    EXPECT_EQ(-1.0f, values.GetVectorParam(kShaderVecWorldSpaceLightPos0).y) << "the direction is still sent";

    // No sun at all: the default direction, black.
    SetCameraLightingServices(&GetProductionCameraLightingServices());
    Skybox::m_DisableSun = false;
    Skybox::SetupSun(*camera, *m_Device);
    // The earlier calls left z at 0, so -1 shows that the default direction replaced the test
    // sun's.
    EXPECT_EQ(-1.0f, values.GetVectorParam(kShaderVecWorldSpaceLightPos0).z);
    // The flag is false again, so black now comes from the missing sun and not from the switch.
    EXPECT_EQ(0.0f, values.GetVectorParam(kShaderVecLightColor0Forward).x);
}
