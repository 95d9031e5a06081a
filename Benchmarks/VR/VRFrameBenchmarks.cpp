// The VR device's frame on llvmpipe: four cameras rendered in stereo through a tracked device (its
// hooks, the eyes' set-up and targets, tracking) beside the same cameras rendered mono, and the copy of
// separate engine eye textures into the device's textures beside a bare GL ES blit program of the same
// sizes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VREyeTextureManager.h"
#include "Runtime/VR/VRModule.h"
#include "Tests/Support/ShaderAssetWriter.h"
#include "Benchmarks/GLESFrameBenchmarkSupport.h"
#include "Benchmarks/MeshRenderers/MeshRendererBenchScene.h"

using namespace benchscene;

namespace
{
const int kCameras = 4;
// The cameras are enabled, but nothing here runs the render manager's list: the benchmarks render
// them as the render manager does.
const int kRenderFlags = Camera::kRenderFlagBindTarget;
// The device's eye textures, the readback position and both bare references are sized from this
// pair. The benchmark labels spell out 640x720 as text, so a new size needs those strings changed
// by hand.
const int kEyeWidth = 640;
const int kEyeHeight = 720;

// The player's screen holds both eyes side by side: 2 * 640 = 1280 wide and 720 high.
void ScreenSize(int& width, int& height)
{
    width = 2 * kEyeWidth;
    height = kEyeHeight;
}
// The initialiser is positional, so ScreenSize has to stay in the second slot; the other services
// are null.
const VRPlayerServices kServices = {nullptr, &ScreenSize, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// A head with two eyes 6.4 cm apart.
uint8_t TrackedNode(int index, OstraVRTrackedNode* node)
{
    // Indices 0 to 2 fill the node and return 1; index 3 returns 0 and leaves the node untouched.
    if (index > 2)
        return 0;
    // The order is tied to the index tests below: 0 is the left eye at x = -0.032, 1 the right eye
    // at 0.032, and 2 the head between them.
    static const char* const names[3] = {"HMD1_LeftEye", "HMD1_RightEye", "HMD1_Head"};
    std::strcpy(node->name, names[index]);
    node->position[0] = index == 0 ? -0.032f : (index == 1 ? 0.032f : 0.0f);
    node->position[1] = 0.0f;
    node->position[2] = 0.0f;
    node->rotation[0] = node->rotation[1] = node->rotation[2] = 0.0f;
    // (0, 0, 0, 1) is the identity rotation. The head neither turns nor moves, so tracking gives
    // the same poses in each timed frame.
    node->rotation[3] = 1.0f;
    return 1;
}

// Carries StartDevice's argument into Initialize, whose signature has room only for the
// configuration. It has to be set before the device is started.
bool gSeparateEngineTextures = false;

// The device's initialize entry. It writes only the fields this bench cares about and leaves the
// others as the caller passed them.
uint8_t Initialize(OstraVRDeviceSpecificConfiguration* configuration)
{
    configuration->tracking = 1;
    configuration->perEyeProjection = 1;
    configuration->eyeTextures.layoutFlags = kOstraVRTextureLayoutSeparate;
    // With 1 the engine renders into eye textures of its own, which gives BM_FlushToDeviceTexture
    // something to copy; BM_FourCamerasStereo runs with 0.
    configuration->eyeTextures.separateTextures = gSeparateEngineTextures ? 1 : 0;
    configuration->eyeTextures.width = kEyeWidth;
    configuration->eyeTextures.height = kEyeHeight;
    configuration->eyeTextures.textureCount = 2;
    configuration->blitMode = kOstraVRBlitBothEyes;
    configuration->trackedNodeEntry = &TrackedNode;
    return 1;
}

uint8_t Connected()
{
    return 1;
}

// A started device, installed as the engine's; null without one.
VRDevice* StartDevice(bool separateEngineTextures)
{
    SetVRPlayerServices(&kServices);
    // Set ahead of device->Initialize(), since the Initialize entry reads it to fill the
    // configuration.
    gSeparateEngineTextures = separateEngineTextures;
    OstraVRDeviceDefinition definition;
    // Entries of the definition that are not assigned below stay null or zero rather than holding
    // stack garbage.
    std::memset(&definition, 0, sizeof(definition));
    std::strcpy(definition.deviceName, "bench");
    definition.initialize = &Initialize;
    definition.connected = &Connected;
    VRDevice* device = new VRDevice(definition);
    SetIVRDevice(device);
    // The device is already installed as the engine's at this point, so a failure has to uninstall
    // it before the delete; otherwise the global would keep pointing at freed memory.
    if (!device->Initialize())
    {
        SetIVRDevice(nullptr);
        delete device;
        return nullptr;
    }
    device->StartRenderingToDevice();
    // Starting to render returns nothing to test, so success is read back from the device: it must
    // be enabled and must have its eye textures. Callers rely on both once they get a non-null
    // pointer.
    if (!device->GetEnabled() || device->GetEyeTextures() == nullptr)
    {
        SetIVRDevice(nullptr);
        delete device;
        return nullptr;
    }
    return device;
}

// Undoes StartDevice and takes ownership of the device. The engine's pointer is cleared before the
// delete, and the player services go last so that they are still installed while the destructor
// runs.
void StopDevice(VRDevice* device)
{
    SetIVRDevice(nullptr);
    delete device;
    SetVRPlayerServices(nullptr);
}

const char* const kFlatVertex = "attribute vec4 _glesVertex;\n"
                                "uniform highp mat4 glstate_matrix_mvp;\n"
                                "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n";
const char* const kFlatFragment = "uniform lowp vec4 _Color;\n"
                                  "void main() { gl_FragColor = _Color; }\n";

// Built once by GetStereoScene and shared by the benchmarks. It is kept for the rest of the
// process, so no benchmark may destroy or alter its objects.
struct StereoScene
{
    std::vector<Camera*> cameras;
    Mesh* mesh = nullptr;
    Material* material = nullptr;
    std::vector<Matrix4x4f> worlds;
};

// An 8 x 8 grid of quads and four cameras looking at it from a little apart, on an ES 3.0 device.
StereoScene* GetStereoScene()
{
    static StereoScene* s_Scene = nullptr;
    static bool s_Tried = false;
    // s_Tried tells "not built yet" from "failed to build". After a failure s_Scene stays null,
    // and later callers get null at once instead of repeating the attempt.
    if (s_Tried)
        return s_Scene;
    s_Tried = true;
    // The level has to be requested before FrameBenchDevice() is asked for the device.
    SetRequestedGLESDeviceLevel(kGfxLevelES3);
    if (FrameBenchDevice() == nullptr)
        return nullptr;
    // The "gles " and "gles3 " subprograms both name program index 0, the one piece made from the
    // flat sources below, so either platform finds the same program. Cull Off keeps the quads
    // visible whatever their winding.
    const std::string source = "Shader \"Bench/VRFlat\" {\n"
                               "Properties { _Color (\"Colour\", Color) = (0.2, 0.6, 1, 1) }\n"
                               "SubShader { Tags { \"Queue\" = \"Geometry\" }\n"
                               "  Pass { Tags { \"LightMode\" = \"ForwardBase\" }\n    Cull Off\n"
                               "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                               "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                               "  }\n}\nFallback Off\n}\n";
    Shader* shader = benchgles::ReadStoredShader(
        "Bench/VRFlat", source, {TestSupport::MakeGlslProgramPiece(GlslProgram(kFlatVertex, kFlatFragment), {{0, 0}})});
    if (shader == nullptr || !shader->IsSupported())
        return nullptr;
    StereoScene* scene = new StereoScene();
    scene->material = MakeBenchMaterial(shader);
    scene->mesh = MakeBenchMesh();
    // Each quad is 0.8 on a side while the grid step is 1, so neighbours are 0.2 apart and do not
    // overlap.
    const Vector3f corners[4] = {{-0.4f, -0.4f, 0}, {0.4f, -0.4f, 0}, {0.4f, 0.4f, 0}, {-0.4f, 0.4f, 0}};
    scene->mesh->SetVertices(corners, 4);
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    scene->mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    // The remainder gives the column and the quotient the row, centred on the origin: i = 10 is
    // column 2, row 1, at (-1.5, -2.5), and the grid runs from -3.5 to 3.5 both ways.
    for (int i = 0; i < 64; ++i)
        MakeBenchMeshRenderer(Vector3f((float)(i % 8) - 3.5f, (float)(i / 8) - 3.5f, 0.0f), 0, scene->mesh, scene->material,
                              scene->worlds);
    for (int i = 0; i < kCameras; ++i)
    {
        // The cameras stand at x = -0.75, -0.25, 0.25 and 0.75, twelve units from the grid's plane
        // at z = 0.
        GameObject* go = MakeBenchObject(Vector3f(0.5f * (float)i - 0.75f, 0.0f, -12.0f), 0);
        Camera* camera = static_cast<Camera*>(Object::Produce(kClassID_Camera, 0, kMemBaseObject, kCreateObjectDefault));
        go->AddComponentInternal(camera);
        // Reset comes first because it would overwrite the settings that follow. Activation and
        // AwakeFromLoad come last, so the camera wakes with its final values.
        camera->Reset();
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera->SetFar(200.0f);
        go->Activate();
        camera->AwakeFromLoad(0);
        scene->cameras.push_back(camera);
    }
    s_Scene = scene;
    return s_Scene;
}

// The draw calls of one more frame, outside the timed ones.
template <typename Frame>
double CountedDraws(Frame frame)
{
    GfxDevice& device = GetGfxDevice();
    // Clearing the counters first makes the result one frame's calls, not a sum over the timed
    // iterations.
    device.GetFrameStats().ResetFrame();
    device.GetFrameStats().BeginFrameStats();
    frame();
    static_cast<GfxDeviceGLES&>(device).GetApi().glFinish();
    device.GetFrameStats().EndClientFrameStats();
    return device.GetFrameStats().GetDrawStats().counters[GfxDeviceStats::kCalls];
}

// The four cameras as the render manager draws mono ones: cull, then render into the back buffer.
void BM_FourCamerasMono(benchmark::State& state)
{
    StereoScene* scene = GetStereoScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no GL device or the shader did not build");
        return;
    }
    ApiGLES& api = static_cast<GfxDeviceGLES&>(GetGfxDevice()).GetApi();
    // Taken after the scene exists, so building it on the first call is not charged to the frames.
    const double cpuStart = benchgles::ThreadCpuSeconds();
    // The timed loop and CountedDraws run this same lambda, so the reported draw calls belong to
    // the work that was timed.
    auto frame = [scene]() {
        RenderManager::UpdateAllRenderers();
        for (Camera* camera : scene->cameras)
        {
            CullResults results;
            camera->Cull(results, false);
            camera->UpdateVelocity();
            camera->Render(results, *g_SharedPassContext, kRenderFlags);
        }
    };
    for (auto _ : state)
    {
        frame();
        // GL only queues work. Waiting here puts the rasterising into the iteration that asked for
        // it.
        api.glFinish();
        benchgles::EndBenchFrame();
    }
    // Reported before CountedDraws, whose extra frame would otherwise add to the CPU time.
    benchgles::ReportMainThreadCpu(state, cpuStart);
    state.counters["drawCalls"] = CountedDraws(frame);
    state.SetLabel("4 cameras: cull and render");
}
BENCHMARK(BM_FourCamerasMono)->Unit(benchmark::kMillisecond);

// The same cameras through a tracked device: its update (tracking), before-rendering hook, each camera
// culled once per eye and rendered into the eye textures of the frame's stage, after rendering and
// post-present.
void BM_FourCamerasStereo(benchmark::State& state)
{
    StereoScene* scene = GetStereoScene();
    // No device is started when the scene is missing, so one test of device covers both failures
    // and there is nothing to stop.
    VRDevice* device = scene != nullptr ? StartDevice(false) : nullptr;
    if (device == nullptr)
    {
        state.SkipWithError("no GL device, shader or VR device");
        return;
    }
    // The frame only: the desktop mirror's blit needs the built-in shaders, which are not loaded here.
    device->SetShowDeviceView(false);
    ApiGLES& api = static_cast<GfxDeviceGLES&>(GetGfxDevice()).GetApi();
    const double cpuStart = benchgles::ThreadCpuSeconds();
    auto frame = [scene, device]() {
        device->Update();
        device->BeforeRendering();
        RenderManager::UpdateAllRenderers();
        for (Camera* camera : scene->cameras)
            camera->RenderStereo(kRenderFlags);
        device->AfterRendering();
        device->PostPresent();
    };
    for (auto _ : state)
    {
        frame();
        api.glFinish();
        benchgles::EndBenchFrame();
    }
    benchgles::ReportMainThreadCpu(state, cpuStart);
    // The lambda uses the device, so the counted frame has to run before StopDevice deletes it.
    state.counters["drawCalls"] = CountedDraws(frame);
    StopDevice(device);
    // The next benchmark should start from the back buffer, not from an eye target of the device
    // just deleted.
    RenderTexture::SetBackbufferActive();
    state.SetLabel("4 cameras: device hooks, tracking, two eyes each");
}
BENCHMARK(BM_FourCamerasStereo)->Unit(benchmark::kMillisecond);

// Separate engine eye textures copied into the device textures of the frame's stage.
void BM_FlushToDeviceTexture(benchmark::State& state)
{
    VRDevice* device = GetStereoScene() != nullptr ? StartDevice(true) : nullptr;
    VREyeTextureManager* eyes = device != nullptr ? device->GetEyeTextures() : nullptr;
    // Without engine textures of its own the manager would have nothing to copy and the loop would
    // time an empty call. The device may still be running here, hence the separate stop.
    if (eyes == nullptr || !eyes->GetSeparateEngineTextures())
    {
        if (device != nullptr)
            StopDevice(device);
        state.SkipWithError("no GL device or VR device with engine textures of its own");
        return;
    }
    GfxDeviceGLES& gfx = static_cast<GfxDeviceGLES&>(GetGfxDevice());
    ApiGLES& api = gfx.GetApi();
    // The copy must arrive: the engine's left eye cleared red shows in the device's first left texture.
    eyes->UpdateFrameCount(0);
    RenderTexture::SetActive(eyes->GetOstraRenderTexture(0));
    GraphicsHelper::Clear(7, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0, *g_SharedPassContext);
    // The engine's eye texture stops being the render target before it is used as the source of
    // the copy.
    RenderTexture::SetBackbufferActive();
    eyes->FlushToDeviceTexture(1.0f);
    gfx.FinishRendering();
    const RenderTexture* deviceLeft = eyes->GetDeviceStage(0).textures[0];
    // GL ES reads pixels through a framebuffer, not from a texture, so the device's texture is
    // attached to a temporary one.
    GLuint framebuffer = 0;
    api.glGenFramebuffers(1, &framebuffer);
    api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               (GLuint)gfx.GetNativeTexturePointer(deviceLeft->GetTextureID()), 0);
    // Starts at zero so that a read that fails leaves red at 0 and the check below rejects it.
    unsigned char texel[4] = {0, 0, 0, 0};
    api.glReadPixels(kEyeWidth / 2, kEyeHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    api.glDeleteFramebuffers(1, &framebuffer);
    // The raw calls above changed the framebuffer binding behind the device's back, so its cached
    // state is dropped.
    gfx.InvalidateState();
    // A red of 1.0 is stored as 255 in eight bits. Testing green as well rejects a white texture,
    // which red alone would let through.
    if (texel[0] != 255 || texel[1] != 0)
    {
        StopDevice(device);
        state.SkipWithError("the engine's eye texture did not reach the device's");
        return;
    }
    int frame = 0;
    for (auto _ : state)
    {
        // The count moves on each iteration, so the copy goes to the stage of that frame, as it
        // would in a running player.
        eyes->UpdateFrameCount(frame++);
        eyes->FlushToDeviceTexture(1.0f);
        api.glFinish();
    }
    StopDevice(device);
    RenderTexture::SetBackbufferActive();
    // Two eyes are copied per iteration, so the rate is in eyes, the same unit the bare references
    // report.
    state.SetItemsProcessed((int64_t)state.iterations() * 2);
    state.SetLabel("two 640x720 eyes into the stage's textures");
}
BENCHMARK(BM_FlushToDeviceTexture)->Unit(benchmark::kMicrosecond);

// Maps clip positions to texture coordinates: -1 * 0.5 + 0.5 = 0 and 1 * 0.5 + 0.5 = 1, so the
// quad covers the whole source.
const char* const kBlitVertex = "attribute vec2 position;\n"
                                "varying mediump vec2 uv;\n"
                                "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
const char* const kBlitFragment = "uniform sampler2D source;\n"
                                  "varying mediump vec2 uv;\n"
                                  "void main() { gl_FragColor = texture2D(source, uv); }\n";

// The bare reference: two 640x720 textures drawn by a one-texture program over two others of the same
// size, each through a framebuffer of its own.
void BM_RawGLESBlitTwoEyes(benchmark::State& state)
{
    // Called for the GL device it brings up; the scene itself is not drawn here.
    if (GetStereoScene() == nullptr)
    {
        state.SkipWithError("no GL device");
        return;
    }
    GfxDeviceGLES& gfx = static_cast<GfxDeviceGLES&>(GetGfxDevice());
    ApiGLES& api = gfx.GetApi();
    gfx.FinishRendering();
    // Binding position to attribute 0 is what lets the code below enable and point attribute 0
    // without a lookup.
    const uint32_t program = benchgles::LinkBareProgram(api, kBlitVertex, kBlitFragment, {{0, "position"}});
    // Entries 0 and 1 are the sources, 2 and 3 the targets, so eye 1 is drawn from textures[1]
    // into textures[3] and no texture is read while it is written.
    GLuint textures[4] = {0, 0, 0, 0};
    api.glGenTextures(4, textures);
    for (GLuint texture : textures)
    {
        api.glBindTexture(GL_TEXTURE_2D, texture);
        api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kEyeWidth, kEyeHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The default minifying filter expects mipmaps. With a single level the texture would be
        // incomplete and would not sample properly.
        api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    GLuint framebuffers[2] = {0, 0};
    api.glGenFramebuffers(2, framebuffers);
    for (int eye = 0; eye < 2; ++eye)
    {
        api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[eye]);
        api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[2 + eye], 0);
    }
    // Ordered for a triangle strip: bottom left, bottom right, top left, top right.
    const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    GLuint buffer = 0;
    api.glGenBuffers(1, &buffer);
    api.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    api.glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    api.glUseProgram(program);
    // glUniform1i acts on the program in use, so it has to follow glUseProgram.
    api.glUniform1i(api.glGetUniformLocation(program, "source"), 0);
    api.glActiveTexture(GL_TEXTURE0);
    // The context is shared with the engine, whose last draw may have left any of these on; each
    // could change or discard the quad's pixels.
    api.glDisable(GL_BLEND);
    api.glDisable(GL_DEPTH_TEST);
    api.glDisable(GL_CULL_FACE);
    api.glDisable(GL_SCISSOR_TEST);
    api.glEnableVertexAttribArray(0);
    // The stride of 8 is two four-byte floats, and the null pointer is offset 0 in the bound
    // buffer.
    api.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    api.glViewport(0, 0, kEyeWidth, kEyeHeight);
    for (auto _ : state)
    {
        for (int eye = 0; eye < 2; ++eye)
        {
            api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[eye]);
            api.glBindTexture(GL_TEXTURE_2D, textures[eye]);
            api.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        api.glFinish();
    }
    api.glDisableVertexAttribArray(0);
    api.glDeleteBuffers(1, &buffer);
    api.glDeleteFramebuffers(2, framebuffers);
    api.glDeleteTextures(4, textures);
    api.glDeleteProgram(program);
    // The device's cached state no longer matches what the reference left bound.
    gfx.InvalidateState();
    state.SetItemsProcessed((int64_t)state.iterations() * 2);
    state.SetLabel("two 640x720 textures drawn by a bare program");
}
BENCHMARK(BM_RawGLESBlitTwoEyes)->Unit(benchmark::kMicrosecond);
} // namespace

namespace
{
typedef void (*CopyImageSubData)(GLuint, GLenum, GLint, GLint, GLint, GLint, GLuint, GLenum, GLint, GLint, GLint, GLint,
                                 GLsizei, GLsizei, GLsizei);

// A second, closer reference: the same two copies as bare image copies, the entry the engine's copy
// ends in on this device.
void BM_RawGLESCopyTwoEyes(benchmark::State& state)
{
    // The entry is looked up at run time because ES 3.0 does not include it, and only once the
    // scene, and so a GL context, exists.
    const CopyImageSubData copy =
        GetStereoScene() != nullptr ? reinterpret_cast<CopyImageSubData>(gles::GetProcAddress("glCopyImageSubData")) : nullptr;
    if (copy == nullptr)
    {
        state.SkipWithError("no GL device or no image copies");
        return;
    }
    GfxDeviceGLES& gfx = static_cast<GfxDeviceGLES&>(GetGfxDevice());
    ApiGLES& api = gfx.GetApi();
    gfx.FinishRendering();
    GLuint textures[4] = {0, 0, 0, 0};
    api.glGenTextures(4, textures);
    for (GLuint texture : textures)
    {
        api.glBindTexture(GL_TEXTURE_2D, texture);
        // One immutable level makes each texture complete without setting filters, and the common
        // GL_RGBA8 format satisfies the copy's need for compatible formats.
        api.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, kEyeWidth, kEyeHeight);
    }
    for (auto _ : state)
    {
        // Eye 0 goes from textures[0] to textures[2] and eye 1 from textures[1] to textures[3], as
        // in the drawn reference.
        for (int eye = 0; eye < 2; ++eye)
            copy(textures[eye], GL_TEXTURE_2D, 0, 0, 0, 0, textures[2 + eye], GL_TEXTURE_2D, 0, 0, 0, 0, kEyeWidth, kEyeHeight, 1);
        api.glFinish();
    }
    api.glDeleteTextures(4, textures);
    gfx.InvalidateState();
    state.SetItemsProcessed((int64_t)state.iterations() * 2);
    state.SetLabel("two 640x720 image copies");
}
BENCHMARK(BM_RawGLESCopyTwoEyes)->Unit(benchmark::kMicrosecond);
} // namespace
