// Forward lighting on llvmpipe through the camera's own path: real Light components found by the
// light manager, culled by the camera, ranked into the forward blocks and set up for the lit test
// shader's base and additive passes by the installed lighting services. Each pixel is checked against
// the value the lighting formula gives at the world point it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "RenderLoops/RenderLoopSceneFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LOD/LODGroup.h"
#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSettings.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Lighting/Base/SharedLightData.h"
#include "Runtime/Lighting/LightingServicesInstall.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/RenderSettings/RenderSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Support/LitTestShader.h"
#include "Support/LiveObjects.h"

namespace ForwardLightsPixelTests
{
// Width and height in pixels; being square, the view has the same extent on both axes, which
// QuadPointAt relies on.
const int kSize = 64;
const float kCameraDistance = 10.0f; // the camera at z -10 looks along +z at the quad in the plane z = 0
const float kTanHalfFov = 0.57735027f; // the default 60 degree field of view

// Two pixel lights, as a quality level would allow.
void TwoPixelLights(RenderLoopSettings& out)
{
    // Start from the defaults, so that the pixel light count is the only setting given here.
    out = RenderLoopSettings();
    out.pixelLightCount = 2;
}
// The render loop settings keep using this table until TearDown passes null, so it has to outlive
// each test.
const RenderLoopSettingsServices kTwoPixelLights = {&TwoPixelLights};

// One description feeds both MakeLight and ExpectedAt, so the scene and the reference values come
// from the same numbers.
struct TestLight
{
    // kLightDirectional or kLightPoint; ExpectedAt treats anything but directional as a point
    // light.
    int type;
    Vector3f position;  // point lights
    float yawDegrees;   // directional lights: turned about y from shining along +z
    ColorRGBAf colour;
    // Only point lights use it in ExpectedAt, where the squared distance is divided by its square.
    float range;
};

class ForwardLightsPixelTest : public renderloopscene::RenderLoopSceneTest
{
protected:
    ForwardLightsPixelTest() : RenderLoopSceneTest(kSize, kSize) {}

    // The order matters: classes are registered and initialized first, then the device is made and
    // set, then the built-in textures that need it, and last the lighting services and render
    // settings. A failed ASSERT ends SetUp and skips the test body, but TearDown still runs.
    void SetUp() override
    {
        HeadlessGLESTest::SetUp();
        gfxtest::EnsurePropertyNames();
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        // The pass context is global and may be left from an earlier test, so it is made only when
        // there is none.
        if (g_SharedPassContext == nullptr)
            ShaderPassContextInitialize();
        Object::StaticInitialize();
        // Base classes come before the classes built on them, such as Texture before Texture2D and
        // Renderer before MeshRenderer, and all of them before InitializeRegisteredClasses.
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        RegisterClass_Behaviour();
        RegisterClass_GameManager();
        RegisterClass_GlobalGameManager();
        RegisterClass_LevelGameManager();
        RegisterClass_GraphicsSettings();
        RegisterClass_Texture();
        RegisterClass_Texture2D();
        RegisterClass_Texture3D();
        RegisterClass_Texture2DArray();
        RegisterClass_Cubemap();
        RegisterClass_RenderTexture();
        RegisterClass_Camera();
        RegisterClass_Renderer();
        RegisterClass_LODGroup();
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        RegisterClass_Material();
        RegisterClass_CGProgram();
        RegisterClass_Mesh();
        RegisterClass_MeshFilter();
        RegisterClass_MeshRenderer();
        RegisterClass_Light();
        RegisterClass_RenderSettings(); // its class start-up makes the light manager
        InitializeRegisteredClasses();
        ASSERT_NE(nullptr, CreateFramedDevice(realgles::PixelTestLevel()));
        SetGfxDevice(m_Device);
        // With the device in place the render settings' post-initialize makes the built-in textures
        // (the attenuation ramp among them).
        Object::CallPostInitializeClass();
        // Without the ramp a point light's falloff would be wrong, so stop here instead of failing
        // later on pixel values.
        ASSERT_NE(nullptr, builtintex::GetAttenuationTexture());
        InitializeRenderTargets();
        InstallCameraLightingServices();
        SetRenderLoopSettingsServices(&kTwoPixelLights);
        // Made before any scene object, so it is m_Objects[0], the one entry the test keeps
        // between its cases.
        m_Settings = New<RenderSettings>();
        m_Settings->Reset();
        // Flat ambient is one colour for every normal, which lets ExpectedAt add it as a constant.
        m_Settings->SetAmbientMode(kAmbientFlat);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, m_Settings);
    }
    // Undoes SetUp: the services and the manager pointer are cleared before the objects go, so
    // nothing global still points at the destroyed render settings, and the classes and device go
    // last.
    void TearDown() override
    {
        SetRenderLoopSettingsServices(nullptr);
        UninstallCameraLightingServices();
        SetCameraLightingServices(nullptr);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        DestroySceneObjects();
        CleanupClassesAndDevice();
    }

    // The class ID must match T, since the static_cast checks nothing. The object is remembered by
    // instance ID and not by pointer, so that clean-up can tell when it is already gone.
    template<class T>
    T* Produce(int classID)
    {
        T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }
    // A game object with its transform at the position and rotation.
    GameObject* MakeObject(const Vector3f& position, const Quaternionf& rotation)
    {
        // The object is returned without being activated: callers add their components first and
        // then call Activate.
        GameObject* go = Produce<GameObject>(kClassID_GameObject);
        go->Reset();
        Transform* transform = Produce<Transform>(kClassID_Transform);
        GameObject::AddComponentInternal(*go, *transform);
        transform->Reset();
        transform->AwakeFromLoad(1);
        transform->SetPositionAndRotation(position, rotation);
        return go;
    }

    // Builds the shader the way an asset is loaded: the stored form is written to a byte buffer,
    // and a new Shader reads it back through its own transfer function. The material then takes
    // the albedo as its "_Color".
    Material* LitMaterial(const ColorRGBAf& albedo)
    {
        TestSupport::StoredShader stored = TestSupport::MakeLitTestShader();
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(stored, "Base");
        // Writing has to be completed before the reader is set up, because bytes.size() gives the
        // range it may read.
        write.GetCachedWriter().CompleteWriting();
        Shader* shader = New<Shader>();
        MemoryCacheReader reader(bytes);
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(reader, 0, bytes.size());
        shader->VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
        shader->AwakeFromLoad(0);
        // An unsupported shader is reported here, ahead of the pixel mismatches it would cause.
        EXPECT_TRUE(shader->IsSupported());
        Material* material = New<Material>();
        material->Reset();
        material->SetShader(shader);
        material->AwakeFromLoad(4);
        material->SetColor(ZazovoDor::FastPropertyName("_Color"), albedo);
        return material;
    }
    // A 16 x 16 square in the plane z = 0 facing the camera (its normal along -z), wider than the view.
    void MakeQuad(Material* material)
    {
        Mesh* mesh = New<Mesh>();
        mesh->AwakeFromLoad(4);
        // The view reaches 10 x 0.577 = 5.77 from the centre at z = 0, so corners at 8 cover every
        // pixel and the clear colour never shows.
        const Vector3f corners[4] = {{-8, -8, 0}, {8, -8, 0}, {8, 8, 0}, {-8, 8, 0}};
        const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
        mesh->SetVertices(corners, 4);
        mesh->SetNormals(normals, 4);
        // Two triangles sharing the diagonal from corner 0 to corner 2.
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles));
        GameObject* go = MakeObject(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1));
        MeshFilter* filter = Produce<MeshFilter>(kClassID_MeshFilter);
        GameObject::AddComponentInternal(*go, *filter);
        MeshRenderer* renderer = Produce<MeshRenderer>(kClassID_MeshRenderer);
        GameObject::AddComponentInternal(*go, *renderer);
        go->Activate();
        renderer->AwakeFromLoad(0);
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material), 0);
    }
    Camera* MakeCamera()
    {
        GameObject* go = MakeObject(Vector3f(0, 0, -kCameraDistance), Quaternionf(0, 0, 0, 1));
        Camera* camera = Produce<Camera>(kClassID_Camera);
        go->AddComponentInternal(camera);
        camera->Reset();
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera->SetEnabled(false); // drawn standalone
        go->Activate();
        camera->AwakeFromLoad(0);
        return camera;
    }
    void MakeLight(const TestLight& wanted)
    {
        // A turn about y as a quaternion takes half the angle: for 60 degrees, half is 0.524
        // radians and the rotation is (0, 0.5, 0, 0.866).
        const float half = wanted.yawDegrees * 0.5f * 3.14159265f / 180.0f;
        GameObject* go = MakeObject(wanted.position, Quaternionf(0, std::sin(half), 0, std::cos(half)));
        Light* light = Produce<Light>(kClassID_Light);
        GameObject::AddComponentInternal(*go, *light);
        light->Reset();
        light->SetType(wanted.type);
        light->SetColor(wanted.colour);
        // With an intensity of 1 the colour enters the formula unscaled.
        light->SetIntensity(1.0f);
        light->GetWritableLightData().m_Range = wanted.range;
        // Runs once type, colour, intensity and range are all set, so that what it derives matches
        // them; the range above is written straight into the light data.
        light->Precalc();
        go->Activate();
        light->AwakeFromLoad(0);
    }

    std::vector<uint8_t> Draw(Camera& camera)
    {
        // The camera draws into the back buffer and ReadPixels reads it afterwards, so it has to
        // be the active target first.
        RenderTexture::SetBackbufferActive();
        camera.StandaloneRender(Camera::kRenderFlagBindTarget, nullptr, "");
        return realdraw::ReadPixels(m_Device->GetApi(), kSize, kSize);
    }

    RenderSettings* m_Settings = nullptr;
};

// The world point of the quad a pixel centre shows.
Vector3f QuadPointAt(int px, int py)
{
    // Half the width of the view at the quad. The + 0.5 below takes the pixel's centre: column 20
    // gives (20.5 / 32 - 1) x 5.77 = -2.07, and row 32 gives 0.09. Row 0 is the bottom of the
    // view.
    const float extent = kCameraDistance * kTanHalfFov;
    return Vector3f(((px + 0.5f) / (kSize * 0.5f) - 1.0f) * extent, ((py + 0.5f) / (kSize * 0.5f) - 1.0f) * extent, 0.0f);
}

// albedo x (ambient + the directional lights' colour x N.L + the point lights' colour x N.L x
// attenuation), each channel in 0..255.
void ExpectedAt(const Vector3f& p, const ColorRGBAf& albedo, float ambient, const std::vector<TestLight>& lights, int out[3])
{
    const Vector3f normal(0, 0, -1);
    float light[3] = {ambient, ambient, ambient};
    for (const TestLight& l : lights)
    {
        float factor = 0.0f;
        if (l.type == kLightDirectional)
        {
            const float yaw = l.yawDegrees * 3.14159265f / 180.0f;
            // The reverse of the direction the light shines in, which is +z turned by the yaw. At
            // 60 degrees it is (-0.866, 0, -0.5), and its dot product with the normal is 0.5.
            const Vector3f towardsLight(-std::sin(yaw), 0, -std::cos(yaw));
            factor = std::max(0.0f, Dot(normal, towardsLight));
        }
        else
        {
            const Vector3f toLight = l.position - p;
            const float distanceSq = Dot(toLight, toLight);
            // A light behind the quad gives a negative dot product and counts as 0. The
            // attenuation takes the squared distance over the squared range, so 1 is the edge of
            // the range. The light must not lie on the point itself, as the division needs a
            // distance above zero.
            factor = std::max(0.0f, Dot(normal, toLight / std::sqrt(distanceSq))) *
                     LightAttenuateNormalized(distanceSq / (l.range * l.range));
        }
        light[0] += l.colour.r * factor;
        light[1] += l.colour.g * factor;
        light[2] += l.colour.b * factor;
    }
    // Sums above 1 are clamped, as an 8-bit target would do. With the sun alone, red is 0.8 x (0.2
    // + 0.9 x 0.5) = 0.52, which rounds to 133; green is 0.6 x 0.55 = 0.33, or 84.
    const float a[3] = {albedo.r, albedo.g, albedo.b};
    for (int c = 0; c < 3; ++c)
        out[c] = (int)std::lround(std::min(1.0f, a[c] * light[c]) * 255.0f);
}

TEST_F(ForwardLightsPixelTest, LitPixelsMatchTheLightingFormula)
{
    // The three channels differ here and in the light colours, so swapped channels would show up
    // as wrong values.
    const ColorRGBAf albedo(0.8f, 0.6f, 1.0f, 1.0f);
    const float ambient = 0.2f;
    // 60 degrees between the light and the quad's normal: N.L is 0.5.
    const TestLight sun = {kLightDirectional, Vector3f(0, 0, -5), 60.0f, ColorRGBAf(0.9f, 0.7f, 0.5f, 1), 10.0f};
    // 1.2 in front of the quad at x -2; its range of 3 ends well short of the right side.
    const TestLight lamp = {kLightPoint, Vector3f(-2, 0, -1.2f), 0.0f, ColorRGBAf(0.3f, 0.9f, 0.6f, 1), 3.0f};
    const struct
    {
        const char* what;
        std::vector<TestLight> lights;
    } kCases[] = {
        {"the directional light alone: albedo x (0.5 colour + ambient)", {sun}},
        {"the point light alone, in its additive pass", {lamp}},
        {"both: the point light's additive pass over the lit base pass", {sun, lamp}},
    };
    // Columns 8..26 lie inside the lamp's range (20 is below it), 40 and 60 beyond it.
    const int kColumns[] = {20, 14, 8, 26, 40, 60};
    // Each case builds its own camera, quad and lights and destroys them at the end; only the
    // render settings carry over.
    for (const auto& c : kCases)
    {
        Camera* camera = MakeCamera();
        m_Settings->SetAmbientSkyColor(ColorRGBAf(ambient, ambient, ambient, 1));
        MakeQuad(LitMaterial(albedo));
        for (const TestLight& light : c.lights)
            MakeLight(light);
        const std::vector<uint8_t> pixels = Draw(*camera);
        // Row 32 passes close to the lamp's height. Row 16 shows y = -2.80, where even column 20
        // has a squared distance of 9.27 to the lamp against a squared range of 9, so that whole
        // row lies outside its range.
        for (int px : kColumns)
            for (int py : {kSize / 2, kSize / 4})
            {
                int expected[3];
                ExpectedAt(QuadPointAt(px, py), albedo, ambient, c.lights, expected);
                const realdraw::Pixel p = realdraw::At(pixels, kSize, px, py);
                // The margin of 2 steps in 255 covers rounding: with both lights each pass is
                // rounded by itself before the sum, while ExpectedAt rounds once.
                EXPECT_TRUE(std::abs(p.r - expected[0]) <= 2 && std::abs(p.g - expected[1]) <= 2 && std::abs(p.b - expected[2]) <= 2)
                    << c.what << " at (" << px << ", " << py << "): " << p.r << " " << p.g << " " << p.b << ", expected "
                    << expected[0] << " " << expected[1] << " " << expected[2];
            }
        // Runs from the newest object down to index 1, so components go before the game object
        // made ahead of them. An object that has already gone with another is no longer found by
        // its ID and is skipped.
        for (size_t i = m_Objects.size(); i-- > 1;) // keep the render settings (the first object)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                DestroySingleObject(object);
        // Drops the dead IDs, so the next case adds its objects right after the render settings.
        m_Objects.resize(1);
        // Brings the renderer scene up to date after the quad's removal, before the next case adds
        // its own.
        GetRendererScene().RecalculateDirtyBounds();
        Renderer::UpdateAllRenderersInternal(true);
    }
}
} // namespace ForwardLightsPixelTests
