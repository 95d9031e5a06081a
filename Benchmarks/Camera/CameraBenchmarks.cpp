// Eight clear-only cameras a frame through the render manager on llvmpipe, beside the bare GL ES
// calls that clear the same eight rectangles on the same context; a million points through
// Camera::WorldToScreenPoint beside the same projection as plain matrix code. (The frame of 10,000
// mesh renderers is in Benchmarks/MeshRenderers: mesh renderers sit above the cameras.)
#include <benchmark/benchmark.h>

#include <SDL/SDL.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// Compares two camera paths with hand-written equivalents, with the benchmark argument choosing
// the side: 0 is the plain code, anything else the engine. CameraBenchDevice brings up the
// graphics device, the class registry and the cameras on its first call, and both benchmarks
// depend on it and skip with an error when it yields no device. The clear benchmark then drives
// all the cameras, while the projection benchmark takes one of them and a fixed cloud of points.
// State changed behind the engine's back, in GL or in the screen services, is reset after the
// timed loops.
const int kCameraCount = 8;

// Shared by the camera setup and the bare GL loop so that both clear to the same colours. Red
// rises and blue falls by an eighth for each strip: strip 2 is (0.25, 0.5, 0.75, 1).
ColorRGBAf StripColor(int i)
{
    return ColorRGBAf((float)i / kCameraCount, 0.5f, 1.0f - (float)i / kCameraCount, 1.0f);
}

// One surfaceless 1280x720 device and eight cameras side by side, each clearing its eighth of the
// width to its own colour; made once for the whole run.
GfxDeviceGLES* CameraBenchDevice()
{
    static GfxDeviceGLES* s_Device = nullptr;
    // Kept apart from the pointer so that a failed creation is remembered too. Later calls then
    // return null at once instead of trying again, and callers have to check for it.
    static bool s_Tried = false;
    if (s_Tried)
        return s_Device;
    s_Tried = true;
    // Has to happen before the device is created, so that no X display is found through the
    // environment.
    unsetenv("DISPLAY");
    s_Device = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(kGfxRendererOpenGLES20));
    if (s_Device == nullptr)
        return nullptr;
    ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr);
    ShaderPassContextInitialize();
    Object::StaticInitialize();
    // The classes are registered before InitializeAllClasses runs over them, and both come before
    // the first Produce call below.
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    RegisterClass_Behaviour();
    RegisterClass_GameManager();
    RegisterClass_GlobalGameManager();
    RegisterClass_GraphicsSettings();
    RegisterClass_Texture();
    RegisterClass_RenderTexture();
    RegisterClass_Camera();
    Object::InitializeAllClasses();
    // The message list is set up only when it is still empty, so identifiers that are already
    // registered are not initialized twice.
    if (MessageIdentifier::GetRegisteredMessages().empty())
        MessageIdentifier::StaticInitialize();
    GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    GameObject::InitializeMessageHandlers();
    Object::CallPostInitializeClass();
    SetGfxDevice(s_Device);
    s_Device->BeginFrame();
    RenderTextureMap::Initialize();
    RenderTexture::SetBackbufferActive();
    for (int i = 0; i < kCameraCount; ++i)
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(1, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        Transform* t = static_cast<Transform*>(Object::Produce(4, 0, kMemBaseObject, kCreateObjectDefault));
        Camera* camera = static_cast<Camera*>(Object::Produce(kClassID_Camera, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *t);
        t->Reset();
        t->AwakeFromLoad(1);
        go->AddComponentInternal(camera);
        camera->Reset();
        camera->SetDepth((float)i);
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(StripColor(i));
        // Camera 3 starts at 0.375 and is 0.125 wide, which is pixels 480 to 640 of 1280, the same
        // strip the bare GL loop computes.
        camera->SetNormalizedViewportRect(Rectf((float)i / kCameraCount, 0.0f, 1.0f / kCameraCount, 1.0f));
        go->Activate();
        camera->AwakeFromLoad(0);
    }
    return s_Device;
}

void BM_EightClearOnlyCameras(benchmark::State& state)
{
    const bool engine = state.range(0) != 0;
    GfxDeviceGLES* device = CameraBenchDevice();
    if (device == nullptr || GetRenderManagerPtr() == nullptr)
    {
        state.SkipWithError("no GL device");
        return;
    }
    ApiGLES& api = device->GetApi();
    const int width = ContextGLES::GetWidth(), height = ContextGLES::GetHeight();
    for (auto _ : state)
    {
        if (engine)
            GetRenderManager().RenderCameras(0, nullptr);
        else
        {
            for (int i = 0; i < kCameraCount; ++i)
            {
                // Multiplying before dividing makes the right edge of one strip the left edge of
                // the next, so the strips leave no gap and do not overlap even when the width is
                // not a multiple of eight.
                const int x0 = i * width / kCameraCount, x1 = (i + 1) * width / kCameraCount;
                const ColorRGBAf c = StripColor(i);
                api.glViewport(x0, 0, x1 - x0, height);
                api.glScissor(x0, 0, x1 - x0, height);
                // glClear ignores the viewport and is limited only by the scissor rectangle, so
                // without this test each clear would cover the whole target.
                api.glEnable(GL_SCISSOR_TEST);
                api.glClearColor(c.r, c.g, c.b, c.a);
                api.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
                api.glDisable(GL_SCISSOR_TEST);
            }
        }
        // Waits until the rendering is done. Without it the loop could time little more than the
        // queuing of commands. It applies to both sides.
        api.glFinish();
    }
    // The bare calls changed GL state without going through the device, so its record of that
    // state is dropped before the engine draws again.
    device->InvalidateState();
    state.SetItemsProcessed((int64_t)state.iterations() * kCameraCount);
    state.SetLabel(engine ? "RenderManager::RenderCameras" : "bare glScissor + glClear");
}
BENCHMARK(BM_EightClearOnlyCameras)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

const int kProjectedPointCount = 1000000;

const std::vector<Vector3f>& ProjectedPoints()
{
    static std::vector<Vector3f> points;
    if (points.empty())
    {
        points.reserve(kProjectedPointCount);
        uint32_t seed = 12345u;
        // Yields values from 0 up to but not including 1. The shift leaves 24 bits, which a float
        // holds exactly, and the divisor is 2^24. The fixed seed gives the same points in each
        // run.
        auto next = [&seed]() {
            seed = seed * 1664525u + 1013904223u;
            return (float)(seed >> 8) / 16777216.0f;
        };
        // Spreads x and y over -10 to 10 and z over 1 to 51.
        for (int i = 0; i < kProjectedPointCount; ++i)
            points.push_back(Vector3f(next() * 20.0f - 10.0f, next() * 20.0f - 10.0f, next() * 50.0f + 1.0f));
    }
    return points;
}

bool BenchScreenRect(Rectf& rect)
{
    rect.Set(0, 0, 1280, 720);
    return true;
}

// Arg 1: the camera's own conversion per point, the screen being the back buffer; arg 2: the same
// with screen services installed, as the player installs its screen manager's; arg 0: one
// world-to-clip matrix, the perspective divide and the viewport mapping inlined, with the view depth
// from the camera's axis.
void BM_WorldToScreenPoint(benchmark::State& state)
{
    const bool engine = state.range(0) != 0;
    // Static because the setter is handed its address, which must stay valid for as long as the
    // services are installed.
    static const CameraScreenServices screen = {&BenchScreenRect, nullptr, nullptr};
    SetCameraScreenServices(state.range(0) == 2 ? &screen : nullptr);
    if (CameraBenchDevice() == nullptr || GetRenderManagerPtr() == nullptr)
    {
        state.SkipWithError("no GL device");
        return;
    }
    Camera& camera = *GetRenderManager().GetOnscreenCameras().front();
    const std::vector<Vector3f>& points = ProjectedPoints();
    for (auto _ : state)
    {
        float sum = 0.0f;
        if (engine)
        {
            for (const Vector3f& p : points)
            {
                const Vector3f s = camera.WorldToScreenPoint(p);
                sum += s.x + s.y + s.z;
            }
        }
        else
        {
            // Fetched once for each pass over the points, whereas the engine side makes a full
            // camera call for every point.
            const Matrix4x4f m = camera.GetWorldToClipMatrix();
            const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
            const RectT<int> r = camera.GetScreenViewportRectInt();
            // The camera looks along its negative z axis, so the axis is negated to make depth
            // grow with distance in front of it.
            const Vector3f forward = -cameraToWorld.GetAxisZ(), eye = cameraToWorld.GetPosition();
            for (const Vector3f& p : points)
            {
                const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
                const float x = (m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3)) / w;
                const float y = (m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3)) / w;
                // Maps -1 to the left or bottom edge of the viewport and 1 to the opposite edge:
                // with r.x = 0 and a width of 160, x = 0 lands at 80. The dot product adds the
                // view depth, matching the z that the engine side sums.
                sum += (float)r.x + (x + 1.0f) * (float)r.width * 0.5f + (float)r.y + (y + 1.0f) * (float)r.height * 0.5f +
                       Dot(p - eye, forward);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    // Takes the services out again so that later benchmarks do not run with this fixed screen
    // rectangle.
    SetCameraScreenServices(nullptr);
    state.SetItemsProcessed((int64_t)state.iterations() * kProjectedPointCount);
    state.SetLabel(!engine ? "plain matrix code"
                           : state.range(0) == 2 ? "Camera::WorldToScreenPoint, screen services" : "Camera::WorldToScreenPoint");
}
BENCHMARK(BM_WorldToScreenPoint)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond);
} // namespace
