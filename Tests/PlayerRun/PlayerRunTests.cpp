// Game_Main's run from the graphics device on, over the real OpenGL ES device (headless): the demo
// game's first scene after the splash, frames that a host thread screenshots, the end through the
// hub key (100) or Quit (0), and the runtime's clean-up with nothing of the engine's left behind;
// a device that cannot be created ends the start-up with -1.
//
// Their games hold only the settings managers a case needs, fewer than the start-up's settings step
// asks for, so these cases run that step's work themselves (the engine's first half, the data folder,
// the settings managers their game holds, loaded before the device as that step loads them) and stand
// in for the managers' hooks (Tests/Player/PlayerTestDoubles.h); everything from the preferences'
// sync on is the player's own.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <SDL.h>
#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "Platform/TvService/TvServiceControl.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceFactory.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SharedGfxBuffer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/Player/Graphics/PlayerGraphicsDevice.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Runtime/Player/PlayerHostServices.h"
#include "Runtime/Player/PlayerInput.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerMain.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Tests/Player/PlayerTestDoubles.h"
#include "Tests/Support/BuiltinShadowShaders.h"
#include "Tests/Support/ScreenshotPixels.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/DemoGameWriterScope.h"
#include "Tests/Support/EngineProcess.h"
#include "Tools/DemoGame/DemoGameLighting.h"
#include "Tools/DemoGame/DemoGameShadows.h"
#include "Tools/DemoGame/DemoGameScene.h"

using namespace PlayerTest;

namespace
{
// Console lines into a fixed buffer, so that capturing allocates nothing.
char gRunConsole[65536];
size_t gRunConsoleLength = 0;
bool CaptureRunConsole(LogType, const char* format, va_list args)
{
    if (gRunConsoleLength < sizeof(gRunConsole) - 1)
    {
        const int n = vsnprintf(gRunConsole + gRunConsoleLength, sizeof(gRunConsole) - gRunConsoleLength, format, args);
        if (n > 0)
            gRunConsoleLength = std::min(sizeof(gRunConsole) - 1, gRunConsoleLength + (size_t)n);
    }
    return true;
}

const PlayerScriptingHooks kRunScripting = {
    [](const std::string*, size_t, const std::string&, int, const char**, bool) { return true; }, []() {}, nullptr,
    nullptr};

std::atomic<int> gRunFrames(0);
std::atomic<bool> gRunSceneLoaded(false);
// The frame that first found level0 loaded (-1 before), and whether the screenshot waits for it.
std::atomic<int> gSceneFrame(-1);
bool gScreenshotAfterScene = false;
// The built-in colour-space and delta-time vectors as the first frame finds them.
Vector4f gFirstFrameGrey, gFirstFrameDeltaTime;

// Stands in for the cameras: each frame clears the screen to green before it is rendered.
void ClearFrameToGreen()
{
    if (FindActiveTransformWithPath("Demo Root/Right Arm/Right Hand") != nullptr)
    {
        gRunSceneLoaded = true;
        if (gSceneFrame.load() < 0)
            gSceneFrame = gRunFrames.load();
    }
    if (PlayerGfxDevice* device = GetPlayerGfxDevicePtr())
    {
        if (!device->IsInsideFrame())
            device->BeginFrame();
        const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        device->Clear(PlayerGfxDevice::kClearAll, green, 1.0f, 0);
    }
    if (gRunFrames.load() == 0 && IsGfxDevice())
    {
        const BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
        gFirstFrameGrey = values.GetVectorParam(kShaderVecColorSpaceGrey);
        gFirstFrameDeltaTime = values.GetVectorParam(kShaderVecDeltaTime);
    }
    ++gRunFrames;
}


// A skinned arm on level0's "Right Arm": its upper ring on the arm's own transform, its lower ring on
// "Right Hand" one unit below, which the game turns; the frame hook after the skinning pass reads it.
bool AddSkinnedArm(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    if (gameObjects.size() < 4)
        return false;
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->SetName("SkinnedArm");
    const Vector3f positions[4] = {{-0.1f, 0, 0}, {0.1f, 0, 0}, {-0.1f, -2, 0}, {0.1f, -2, 0}};
    const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    mesh->SetVertices(positions, 4);
    mesh->SetNormals(normals, 4);
    const uint16_t triangles[6] = {0, 1, 3, 0, 3, 2};
    mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    BoneInfluence bones[4] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}},
                              {{1, 0, 0, 0}, {1, 0, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}};
    mesh->SetBoneWeights(bones, 4);
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    poses[1].SetTranslate(Vector3f(0, 1, 0));
    mesh->SetBindposes(poses, 2);
    mesh->RecalculateBounds();
    extra.push_back(mesh);
    std::string error;
    SkinnedMeshRenderer* renderer =
        static_cast<SkinnedMeshRenderer*>(AddComponent(*gameObjects[2], kClassID_SkinnedMeshRenderer, nullptr, &error));
    if (renderer == nullptr)
        return false;
    dynamic_array<PPtr<Transform> > boneList;
    boneList.push_back(PPtr<Transform>(gameObjects[2]->GetTransformPtr()->GetInstanceID()));
    boneList.push_back(PPtr<Transform>(gameObjects[3]->GetTransformPtr()->GetInstanceID()));
    renderer->Setup(mesh, boneList);
    renderer->SetQuality(1);
    extra.push_back(renderer);
    return true;
}

std::atomic<int> gSkinFrames(0);
std::atomic<bool> gSkinnedByThePass(false);
Vector3f gBakedHandTip(0, 0, 0);

// After the frame's skinning pass: the first frame makes the renderer visible, as culling would, and
// turns the hand; a later frame finds the skin the pass made and bakes the pose.
void InspectSkinnedArm()
{
    dynamic_array<Object*> renderers(kMemTempAlloc);
    Object::FindObjectsOfType(kClassID_SkinnedMeshRenderer, renderers);
    if (renderers.size() != 1)
        return;
    SkinnedMeshRenderer& renderer = *static_cast<SkinnedMeshRenderer*>(renderers[0]);
    const int frame = gSkinFrames++;
    if (frame == 0)
    {
        EXPECT_EQ(nullptr, renderer.GetSkinBuffer());
        if (Transform* hand = FindActiveTransformWithPath("Demo Root/Right Arm/Right Hand"))
            hand->SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.5707963f));
        renderer.BecameVisible();
        return;
    }
    if (frame == 1)
    {
        // No node was drawn: only the pass can have made the skin.
        gSkinnedByThePass = renderer.IsInSkinningList() && renderer.GetSkinBuffer() != nullptr &&
                            renderer.GetSkinBuffer()->GetBuffer() != nullptr;
        Mesh* baked = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
        baked->Reset();
        renderer.BakeMesh(*baked);
        if (baked->GetVertexCount() == 4)
        {
            Vector3f out[4];
            baked->ExtractVertexArray(out);
            gBakedHandTip = out[2];
        }
        DestroySingleObject(baked);
    }
}

GfxDevice* NoRealDevice(GfxDeviceRenderer)
{
    return nullptr;
}

enum RunEnd
{
    kEndByHubKey,
    kEndByQuit,
    kEndByDeviceFailure,
    kEndByUnsupportedGpu
};

// A driver that reports less than the device level needs, as the engine's graphics start.
void ReportAnOldDriver()
{
    GetGraphicsCaps().gles.driverMajorVersion = 1;
    GetGraphicsCaps().gles.driverMinorVersion = 1;
}

struct RunResult
{
    int code = 0;
    bool normalEnd = false;
    bool sceneLoaded = false;
    int frames = 0;
    size_t leftAfterCleanup = 0;
    std::string console;
    std::string hostPath;
};

// One run of the player from its graphics device on; every string is made before the runtime
// starts, and every engine allocation of the test ends before the runtime's clean-up.
// A run may add writers of its own to the game folder (before it is written) and ask for a
// larger screen.
void (*gAddGameWriters)() = nullptr;
// Whether globalgamemanagers holds a quality level, build settings and graphics settings that draw
// hard shadows as the demo does, collected into the screen-space map (without them, none).
bool gWriteShadowQuality = false;
int gRunScreenWidth = 64;
int gRunScreenHeight = 32;

void RunPlayerFromGraphics(const std::string& app, const std::string& storage, RunEnd end, RunResult& result)
{
    unsetenv("DISPLAY");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ContextGLESSettings screen;
    screen.defaultScreenWidth = gRunScreenWidth;
    screen.defaultScreenHeight = gRunScreenHeight;
    SetContextGLESSettings(screen);
    TvService_Reset();
    SetPlayerScriptingHooks(&kRunScripting);
    static char hostPath[512];
    hostPath[0] = '\0';

    // The suite keeps its operator new private as the player library does, so the GL driver's own
    // C++ blocks stay the driver's. The driver starts once before the runtime all the same, so that
    // what it sets up once per process happens outside the run.
    SetGfxRealDeviceFactory(CreateGLESGfxDevice);
    InstallEnginePlayerGraphicsHooksUnlessSet();
    PlayerGfxDevice* warmUp = PlayerInitializeGfxDevice(0);
    ASSERT_NE(nullptr, warmUp);
    warmUp->BeginFrame();
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    warmUp->Clear(PlayerGfxDevice::kClearAll, black, 1.0f, 0);
    warmUp->EndFrame();
    warmUp->PresentFrame();
    PlayerDestroyGfxDevice();
    UninstallEnginePlayerGraphicsHooks();
    SetGfxRealDeviceFactory(nullptr);
    SDL_Quit();

    // The demo's object list is the test's own, made before the runtime as well.
    TestSupport::GetDemoGameObjects();

    PlayerBeginRun();
    ASSERT_EQ(0, SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO));
    // The start-up's steps up to the settings.
    PlayerSetApplicationPaths(app.c_str(), storage.c_str());
    PlayerInitPersistentManager(app.c_str());
    ASSERT_TRUE(InitializeEngineNoGraphics());
    {
        std::string error;
        if (gAddGameWriters != nullptr)
            gAddGameWriters();
        std::vector<Object*> managers;
        // The screen-space shadow shader's writer goes again after this game, as the case found it.
        const TestSupport::DemoGameWriterLists writers = TestSupport::SaveDemoGameWriters();
        if (gWriteShadowQuality)
        {
            // The OpenGL ES 3 tiers collect the light's cascades into the screen-space map with our
            // built-in shader, as the demo's graphics settings ask.
            GraphicsSettings* graphics = static_cast<GraphicsSettings*>(
                Object::Produce(GraphicsSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
            graphics->Reset();
            graphics->GetTierSettings(1).useCascadedShadowMaps = true;
            graphics->GetTierSettings(2).useCascadedShadowMaps = true;
            graphics->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Shader =
                ShaderRef(TestSupport::AddDemoBuiltinScreenSpaceShadowsShader());
            managers.push_back(graphics);
            QualitySettings* quality = static_cast<QualitySettings*>(
                Object::Produce(QualitySettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
            quality->Reset();
            quality->SetCurrentIndex(3, false);
            quality->SetShadows(1);
            managers.push_back(quality);
            // The build's shadow flag, which the quality level needs beside it.
            BuildSettings* build = static_cast<BuildSettings*>(
                Object::Produce(BuildSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
            build->Reset();
            build->SetScenes({core::string("Assets/Scenes/level0.ostra")});
            build->hasShadows = true;
            build->SetGraphicsAPIs({11});
            managers.push_back(build);
        }
        const bool written = TestSupport::WriteDemoGame(app, &error, managers);
        for (Object* manager : managers)
            DestroySingleObject(manager);
        std::vector<Object*>().swap(managers);
        TestSupport::DestroyDemoBuiltinScreenSpaceShadowsShaderStandIn();
        TestSupport::RestoreDemoGameWriters(writers);
        ASSERT_TRUE(written) << error;
        const std::string data = SelectDataFolder();
        File::SetCurrentDirectory(data);
        // Before the device, as the settings step loads them: the device's level follows the build
        // settings' graphics APIs, and the quality level is the one the game asks for.
        const unsigned settingsSlots = (1u << ManagerContext::kPlayerSettings) | (1u << ManagerContext::kInputManager) |
                                       (1u << ManagerContext::kBuildSettings) | (1u << ManagerContext::kGraphicsSettings) |
                                       (1u << ManagerContext::kQualitySettings) |
                                       (1u << ManagerContext::kRuntimeInitializeOnLoadManager);
        ASSERT_EQ("", PlayerLoadGlobalManagers("globalgamemanagers", "globalgamemanagers.assets", settingsSlots));
    }
    Managers() = ManagerState();
    PlayerManagerHooks managers = MakeManagerHooks();
    SetPlayerManagerHooks(&managers);
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kFreeSlot38] = &ClearFrameToGreen;
    if (end == kEndByDeviceFailure)
        SetGfxRealDeviceFactory(&NoRealDevice);
    if (end == kEndByUnsupportedGpu)
        GlobalCallbacks::Get().initializedEngineGraphics.Register(&ReportAnOldDriver);

    // A host thread screenshots the third frame, then ends the game; a run counts its own frames.
    // A run that ends before its frames (or plays none) leaves the host thread nothing to wait
    // for: the case then finds too few frames and no screenshot.
    gRunFrames = 0;
    gRunSceneLoaded = false;
    gSceneFrame = -1;
    std::atomic<bool> runOver(false);
    std::thread host([&]() {
        if (end == kEndByDeviceFailure || end == kEndByUnsupportedGpu)
            return;
        // A scene that never loads ends the run after 600 frames (the case then finds it not loaded).
        while (gRunFrames.load() < 3 ||
               (gScreenshotAfterScene && gRunFrames.load() < 600 &&
                (gSceneFrame.load() < 0 || gRunFrames.load() < gSceneFrame.load() + 3)))
        {
            if (runOver.load())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        PlayerGetScreenshotFilePath(hostPath, (int)sizeof(hostPath));
        if (end == kEndByHubKey)
            TvService_InjectKey(kTvHubKey);
        else
            PlayerQuit();
    });

    gRunConsoleLength = 0;
    SetLogEntryHandler(&CaptureRunConsole);
    result.code = PlayerRunFromGraphicsStartUp(result.normalEnd);
    runOver = true;
    host.join();
    SetPlayerManagerHooks(nullptr);
    SetPlayerScriptingHooks(nullptr);
    GlobalCallbacks::Get().initializedEngineGraphics.Unregister(&ReportAnOldDriver);
    gPlayerLoopCallbacks = PlayerLoopCallbacks();
    PlayerEndRun(result.code, result.normalEnd);
    SetLogEntryHandler(nullptr);
    result.leftAfterCleanup = GetRuntimeCleanupLeakTotal();
    result.console.assign(gRunConsole, gRunConsoleLength);
    result.sceneLoaded = gRunSceneLoaded.load();
    result.frames = gRunFrames.load();
    result.hostPath = hostPath;
    SetContextGLESSettings(ContextGLESSettings());
}

} // namespace

// Each case leaves the run's settings as it found them: the game's writers, the screen, the
// screenshot's wait for the scene, the device's start-up inputs and the loop's hooks.
class PlayerRun : public ::testing::Test
{
protected:
    void SetUp() override { savedInputs_ = GetGfxDeviceStartupInputs(); }
    void TearDown() override
    {
        gAddGameWriters = nullptr;
        gWriteShadowQuality = false;
        gScreenshotAfterScene = false;
        gRunScreenWidth = 64;
        gRunScreenHeight = 32;
        gSkinFrames = 0;
        gSkinnedByThePass = false;
        gPlayerLoopCallbacks = PlayerLoopCallbacks();
        SetGfxDeviceStartupInputs(savedInputs_);
    }

private:
    GfxDeviceStartupInputs savedInputs_;
};

namespace
{
struct RunFolders
{
    std::string root, app, storage;
    RunFolders()
    {
        char pattern[] = "/tmp/playerrunXXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        root = pattern;
        app = root + "/app";
        storage = root + "/storage";
        mkdir(app.c_str(), 0755);
        mkdir(storage.c_str(), 0755);
    }
    ~RunFolders()
    {
        if (!root.empty())
        {
            EXPECT_EQ(0, system(("rm -rf '" + root + "'").c_str()));
        }
    }
};

void ExpectGreenScreenshot(const std::string& path)
{
    TestSupport::ScreenshotPixels shot;
    ASSERT_TRUE(shot.Read(path)) << path;
    EXPECT_EQ(64, shot.width);
    EXPECT_EQ(32, shot.height);
    EXPECT_EQ(0u, shot.CountOther(0, shot.height, 0, 255, 0)) << "the frame's green";
    // The image library's PNG writer: 8-bit RGB, and the fastest zlib level (its stream header).
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(8, bytes[24]) << "bit depth";
    EXPECT_EQ(2, bytes[25]) << "colour type RGB";
    const size_t idat = bytes.find("IDAT");
    ASSERT_NE(std::string::npos, idat);
    EXPECT_EQ(8, (uint8_t)bytes[idat + 4] & 15) << "deflate";
    EXPECT_EQ(0, (uint8_t)bytes[idat + 5] >> 6) << "the level field of the stream header: the fastest compression";
}

void ExpectNormalEnd(RunEnd end, int expectedCode)
{
    if (!TestSupport::ClaimEngineStart())
        GTEST_SKIP() << "the engine starts once per process; run this case on its own";
    RunFolders folders;
    ASSERT_FALSE(folders.root.empty());
    RunResult result;
    RunPlayerFromGraphics(folders.app, folders.storage, end, result);
    EXPECT_EQ(expectedCode, result.code) << result.console;
    EXPECT_TRUE(result.normalEnd);
    EXPECT_TRUE(result.sceneLoaded) << "level0 loaded after the splash";
    EXPECT_GE(result.frames, 3);
    EXPECT_EQ(std::string::npos, result.console.find("Failed to initialize gfx device"));
    EXPECT_NE(std::string::npos, result.console.find("Memory leak report: no allocation left\n")) << result.console;
    EXPECT_EQ(0u, result.leftAfterCleanup);
    EXPECT_FALSE(IsRuntimeInitialized());
    EXPECT_EQ(folders.storage + "/screenshot.png", result.hostPath);
    ExpectGreenScreenshot(folders.storage + "/screenshot.png");
    // The graphics start-up wrote the shaders' per-frame vectors before the first frame.
    EXPECT_EQ(0.5f, gFirstFrameGrey.w);
    EXPECT_GE(gFirstFrameDeltaTime.x, 0.005f);
    EXPECT_LE(gFirstFrameDeltaTime.x, 0.2f);
    EXPECT_FLOAT_EQ(1.0f / gFirstFrameDeltaTime.x, gFirstFrameDeltaTime.y);
}
} // namespace

TEST_F(PlayerRun, TheHubKeyEndsTheDemoWith100AndNothingOfTheEngineIsLeft)
{
    ExpectNormalEnd(kEndByHubKey, 100);
}

TEST_F(PlayerRun, QuitFromAHostThreadEndsTheDemoWith0AndNothingOfTheEngineIsLeft)
{
    ExpectNormalEnd(kEndByQuit, 0);
}

// What an earlier run in the process leaves behind: its clean-up pauses the player and its end by
// the hub key stays recorded. The next run plays its frames and ends by its own Quit with 0.
TEST_F(PlayerRun, ARunAfterOneThatEndedByTheHubKeyPlaysAgainAndEndsByItsOwnQuit)
{
    SetPlayerPauseState(kPlayerPaused);
    MarkHubKeyPushed();
    SetPlayerAlreadyClosing();
    ExpectNormalEnd(kEndByQuit, 0);
}

TEST_F(PlayerRun, ADeviceThatCannotBeCreatedEndsStartUpWithMinusOne)
{
    if (!TestSupport::ClaimEngineStart())
        GTEST_SKIP() << "the engine starts once per process; run this case on its own";
    RunFolders folders;
    ASSERT_FALSE(folders.root.empty());
    RunResult result;
    RunPlayerFromGraphics(folders.app, folders.storage, kEndByDeviceFailure, result);
    EXPECT_EQ(-1, result.code);
    EXPECT_FALSE(result.normalEnd);
    EXPECT_NE(std::string::npos, result.console.find("Failed to initialize gfx device\n")) << result.console;
    EXPECT_EQ(0, result.frames);
    EXPECT_EQ(0u, result.leftAfterCleanup) << "a failed start-up leaves nothing of the engine behind either";
    EXPECT_FALSE(IsRuntimeInitialized());
}

TEST_F(PlayerRun, AGpuTheDeviceLevelDoesNotSupportEndsStartUpWith1)
{
    if (!TestSupport::ClaimEngineStart())
        GTEST_SKIP() << "the engine starts once per process; run this case on its own";
    RunFolders folders;
    ASSERT_FALSE(folders.root.empty());
    RunResult result;
    RunPlayerFromGraphics(folders.app, folders.storage, kEndByUnsupportedGpu, result);
    EXPECT_EQ(1, result.code);
    EXPECT_FALSE(result.normalEnd);
    EXPECT_NE(std::string::npos,
              result.console.find("PlayerInitEngineGraphics: GPU not supported; OpenGL ES 2.0 is required. Your GPU ("))
        << result.console;
    EXPECT_NE(std::string::npos, result.console.find("Failed to initialize player\n"));
    EXPECT_EQ(0, result.frames);
    EXPECT_EQ(0u, result.leftAfterCleanup);
    EXPECT_FALSE(IsRuntimeInitialized());
}

namespace
{
const unsigned char kSceneBackground[3] = {40, 40, 120};
void AddRenderedScene()
{
    AddDemoSceneWriters(2, kSceneBackground);
}

// Where a world point lands in the screenshot (rows from the top) for the scene's camera: 60 degrees
// of vertical field of view, looking along +z.
void ProjectToScreenshot(float x, float y, float z, int width, int height, int& px, int& py)
{
    const float tanHalf = std::tan(30.0f * 3.14159265f / 180.0f);
    const float aspect = (float)width / (float)height;
    const float dx = x - DemoScene::kCameraPosition[0], dy = y - DemoScene::kCameraPosition[1], dz = z - DemoScene::kCameraPosition[2];
    px = (int)std::floor((0.5f + 0.5f * dx / (dz * tanHalf * aspect)) * (float)width);
    py = (int)std::floor((0.5f - 0.5f * dy / (dz * tanHalf)) * (float)height);
}

int Blend(unsigned char over, unsigned char under)
{
    return (int)std::lround(DemoScene::kVeilAlpha * over + (1.0f - DemoScene::kVeilAlpha) * under);
}
} // namespace

namespace
{
// A game played through the player's start-up and frame loop: the render manager culls and renders
// level0's camera, whose render pass clears to its background, draws the opaque cube and then the
// half-transparent quad blended over the cube's right part and the background beside it. The
// player settings ask for the direct device or for multithreaded rendering (the client device in
// front of the real one, replayed on the render thread); both must give the same pixels.
void ExpectTheCameraScene(bool threadedClient)
{
    gAddGameWriters = &AddRenderedScene;
    gScreenshotAfterScene = true;
    GfxDeviceStartupInputs inputs = GetGfxDeviceStartupInputs();
    inputs.hasPlayerSettings = true;
    inputs.mtRenderingRuntime = threadedClient;
    // The test runner may not count as a human at the controls, nor see several processors.
    inputs.humanControlling = true;
    inputs.processorCount = std::max(inputs.processorCount, 2);
    SetGfxDeviceStartupInputs(inputs);
    gRunScreenWidth = 320;
    gRunScreenHeight = 180;
    RunFolders folders;
    ASSERT_FALSE(folders.root.empty());
    RunResult result;
    RunPlayerFromGraphics(folders.app, folders.storage, kEndByQuit, result);
    EXPECT_EQ(0, result.code) << result.console;
    EXPECT_FALSE(IsRuntimeInitialized());
    EXPECT_EQ(std::string::npos, result.console.find("Attempting to render")) << result.console;
    EXPECT_EQ(threadedClient, result.console.find("GfxDevice: creating device client; threaded=1\n") != std::string::npos)
        << result.console;
    TestSupport::ScreenshotPixels shot;
    ASSERT_TRUE(shot.Read(folders.storage + "/screenshot.png"));
    ASSERT_EQ(320, shot.width);
    ASSERT_EQ(180, shot.height);

    const unsigned char* cube = DemoScene::kCubeColour;
    const unsigned char* veil = DemoScene::kVeilColour;
    const unsigned char* back = kSceneBackground;
    const float* c = DemoScene::kCubePosition;
    const float* v = DemoScene::kVeilPosition;
    const float front = c[2] - 0.5f; // the cube's face towards the camera
    struct Sample
    {
        const char* what;
        float x, y, z;
        int r, g, b;
    };
    const Sample samples[] = {
        {"the cube's left part", c[0] - 0.3f, c[1], front, cube[0], cube[1], cube[2]},
        {"the cube's left part, low", c[0] - 0.3f, c[1] - 0.35f, front, cube[0], cube[1], cube[2]},
        {"the quad over the cube", c[0] + 0.25f, c[1], front, Blend(veil[0], cube[0]), Blend(veil[1], cube[1]),
         Blend(veil[2], cube[2])},
        {"the quad over the background", v[0] + 0.4f, v[1], v[2], Blend(veil[0], back[0]), Blend(veil[1], back[1]),
         Blend(veil[2], back[2])},
        {"the background left of the cube", c[0] - 1.5f, c[1], c[2], back[0], back[1], back[2]},
        {"the background below", c[0], c[1] - 1.5f, c[2], back[0], back[1], back[2]},
    };
    for (const Sample& s : samples)
    {
        int px = 0, py = 0;
        ProjectToScreenshot(s.x, s.y, s.z, shot.width, shot.height, px, py);
        const uint8_t* p = shot.At(px, py);
        EXPECT_NEAR(s.r, p[0], 2) << s.what << " at (" << px << ", " << py << ")";
        EXPECT_NEAR(s.g, p[1], 2) << s.what << " at (" << px << ", " << py << ")";
        EXPECT_NEAR(s.b, p[2], 2) << s.what << " at (" << px << ", " << py << ")";
    }
}
} // namespace

TEST_F(PlayerRun, TheCameraDrawsTheOpaqueCubeAndBlendsTheQuadOverIt)
{
    if (!TestSupport::ClaimEngineStart())
        GTEST_SKIP() << "the engine starts once per process; run this case on its own";
    // The demo's player settings ask for the direct device.
    ExpectTheCameraScene(false);
}

TEST_F(PlayerRun, TheThreadedClientDrawsTheCameraSceneAsTheDirectDeviceDoes)
{
    if (!TestSupport::ClaimEngineStart())
        GTEST_SKIP() << "the engine starts once per process; run this case on its own";
    ExpectTheCameraScene(true);
}

namespace
{
void AddLitScene()
{
    AddDemoSceneWriters(2, kSceneBackground);
    AddDemoLightingWriters();
}

// Towards the scene's directional light, pitched 50 degrees down and turned 30 degrees right.
Vector3f TowardsTheLight()
{
    const float pitch = 50.0f * 3.14159265f / 180.0f, yaw = 30.0f * 3.14159265f / 180.0f;
    return Vector3f(-std::cos(pitch) * std::sin(yaw), std::sin(pitch), -std::cos(pitch) * std::cos(yaw));
}

// The lit shader's colour of `albedo` where the normal is `n`: the albedo times the flat ambient 0.2
// plus, unless the pixel is in shadow, the light's colour (intensity 1) times the cosine to the
// light, as 8-bit values.
void LitColour(const unsigned char* albedo, const Vector3f& n, bool inShadow, int (&rgb)[3])
{
    const float cosine = inShadow ? 0.0f : std::max(0.0f, Dot(n, TowardsTheLight()));
    const float light[3] = {1.0f, 0.96f, 0.9f};
    for (int c = 0; c < 3; ++c)
        rgb[c] = (int)std::lround(std::min(1.0f, albedo[c] / 255.0f * (0.2f + light[c] * cosine)) * 255.0f);
}
} // namespace

// The sphere's lit shader through the player: the frame's light culling makes level0's directional
// light the main light of the forward base pass, whose uniforms it reads with the render settings'
// flat ambient. Where its normal faces the camera the pixel is the diffuse term over the ambient;
// where it faces away from the light, the ambient alone.
TEST_F(PlayerRun, TheLitSphereShowsTheDirectionalLightOverTheFlatAmbient)
{
    if (!TestSupport::ClaimEngineStart())
        GTEST_SKIP() << "the engine starts once per process; run this case on its own";
    gAddGameWriters = &AddLitScene;
    gScreenshotAfterScene = true;
    GfxDeviceStartupInputs inputs = GetGfxDeviceStartupInputs();
    inputs.hasPlayerSettings = true;
    inputs.mtRenderingRuntime = false;
    SetGfxDeviceStartupInputs(inputs);
    gRunScreenWidth = 320;
    gRunScreenHeight = 180;
    RunFolders folders;
    ASSERT_FALSE(folders.root.empty());
    RunResult result;
    RunPlayerFromGraphics(folders.app, folders.storage, kEndByQuit, result);
    EXPECT_EQ(0, result.code) << result.console;
    TestSupport::ScreenshotPixels shot;
    ASSERT_TRUE(shot.Read(folders.storage + "/screenshot.png"));
    ASSERT_EQ(320, shot.width);

    const Vector3f centre(DemoScene::kSpherePosition[0], DemoScene::kSpherePosition[1], DemoScene::kSpherePosition[2]);
    const Vector3f camera(DemoScene::kCameraPosition[0], DemoScene::kCameraPosition[1], DemoScene::kCameraPosition[2]);
    struct Sample
    {
        const char* what;
        Vector3f normal;
    };
    const Sample samples[] = {
        {"towards the camera", Normalize(camera - centre)},
        {"away from the light, lower right", Normalize(Vector3f(0.6f, -0.7f, -0.4f))},
        {"upper left, towards the light", Normalize(Vector3f(-0.2f, 0.45f, -0.85f))},
    };
    for (const Sample& s : samples)
    {
        const Vector3f p = centre + s.normal * DemoScene::kSphereRadius;
        int px = 0, py = 0;
        ProjectToScreenshot(p.x, p.y, p.z, shot.width, shot.height, px, py);
        int expected[3];
        LitColour(DemoScene::kSphereColour, s.normal, false, expected);
        const uint8_t* at = shot.At(px, py);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(expected[c], at[c], 4) << s.what << " at (" << px << ", " << py << "), channel " << c;
    }
}

TEST_F(PlayerRun, ASkinnedRendererInTheLevelIsSkinnedByTheFramesPassAndBakesItsTurnedHand)
{
    if (!TestSupport::ClaimEngineStart())
        GTEST_SKIP() << "the engine starts once per process; run this case on its own";
    RunFolders folders;
    ASSERT_FALSE(folders.root.empty());
    TestSupport::AddDemoLevelWriter(&AddSkinnedArm);
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kFreeSlot36] = &InspectSkinnedArm;
    RunResult result;
    RunPlayerFromGraphics(folders.app, folders.storage, kEndByQuit, result);
    TestSupport::RemoveDemoLevelWriter(&AddSkinnedArm);
    EXPECT_EQ(0, result.code) << result.console;
    EXPECT_TRUE(result.sceneLoaded);
    EXPECT_GE(gSkinFrames.load(), 2);
    EXPECT_TRUE(gSkinnedByThePass.load());
    // The hand's corner (-0.1, -1) from the hand, turned 90 degrees about z at the hand, is (1, -0.1)
    // from it, in the arm's space.
    EXPECT_NEAR(1.0f, gBakedHandTip.x, 1e-4f);
    EXPECT_NEAR(-1.1f, gBakedHandTip.y, 1e-4f);
    EXPECT_EQ(std::string::npos, result.console.find("Bone influences do not match bones.")) << result.console;
    EXPECT_NE(std::string::npos, result.console.find("Memory leak report: no allocation left\n")) << result.console;
    EXPECT_EQ(0u, result.leftAfterCleanup);
}

// The player run twice in one process on the lit scene with its ground, the quality level's shadows
// on: the second start-up rebuilds the runtime's tables (shader property names among them) and
// generates the built-in textures and loads the first scene again; what the engine keeps across
// runs must follow, or the second frame differs (its shadow map bound in place of another texture,
// the first scene never loaded, a freed built-in texture read). Each run starts its device at the
// level the build settings' graphics APIs pick (OpenGL ES 3 on Mesa), whose tier collects the light's
// shadows into the screen-space map. Both frames are the same, pixel for pixel, and show the scene
// with the sphere's shadow on the ground.
TEST_F(PlayerRun, ASecondRunInTheSameProcessDrawsTheSameFrame)
{
    if (!TestSupport::ClaimEngineStart())
        GTEST_SKIP() << "the engine starts once per process; run this case on its own";
    // Registered once, before either run: both write the same game.
    AddLitScene();
    AddDemoShadowWriters();
    gAddGameWriters = nullptr;
    gWriteShadowQuality = true;
    gScreenshotAfterScene = true;
    GfxDeviceStartupInputs inputs = GetGfxDeviceStartupInputs();
    inputs.hasPlayerSettings = true;
    inputs.mtRenderingRuntime = false;
    SetGfxDeviceStartupInputs(inputs);
    gRunScreenWidth = 320;
    gRunScreenHeight = 180;
    TestSupport::ScreenshotPixels shots[2];
    for (int run = 0; run < 2; ++run)
    {
        RunFolders folders;
        ASSERT_FALSE(folders.root.empty());
        RunResult result;
        RunPlayerFromGraphics(folders.app, folders.storage, kEndByQuit, result);
        EXPECT_EQ(0, result.code) << "run " << run << "\n" << result.console;
        EXPECT_TRUE(result.sceneLoaded) << "run " << run;
        EXPECT_NE(std::string::npos, result.console.find("Memory leak report: no allocation left\n")) << result.console;
        EXPECT_EQ(0u, result.leftAfterCleanup) << "run " << run;
        EXPECT_NE(std::string::npos, result.console.find("; device level <OpenGL ES 3."))
            << "run " << run << "\n" << result.console;
        ASSERT_TRUE(shots[run].Read(folders.storage + "/screenshot.png")) << "run " << run;
    }
    gWriteShadowQuality = false;
    ASSERT_EQ(shots[0].width, shots[1].width);
    ASSERT_EQ(shots[0].height, shots[1].height);
    int differing = 0, scene = 0;
    for (int y = 0; y < shots[0].height; ++y)
        for (int x = 0; x < shots[0].width; ++x)
        {
            const uint8_t* first = shots[0].At(x, y);
            if (std::memcmp(first, shots[1].At(x, y), 3) != 0)
                ++differing;
            if (std::abs(first[0] - kSceneBackground[0]) + std::abs(first[1] - kSceneBackground[1]) +
                    std::abs(first[2] - kSceneBackground[2]) > 12)
                ++scene;
        }
    EXPECT_EQ(0, differing) << "pixels that differ between the runs";
    // The sphere, the ground and the cube cover several thousand pixels of the background.
    EXPECT_GE(scene, 3000);
    // The ground in both frames: the ambient alone where the sphere shadows it (its centre along the
    // light onto the ground), the light's term too where nothing stands between it and the light.
    const Vector3f light = TowardsTheLight();
    const float* sphere = DemoScene::kSpherePosition;
    const float onGround = (sphere[1] - DemoShadows::kGroundPosition[1]) / light.y;
    struct GroundSample
    {
        const char* what;
        Vector3f at;
        bool inShadow;
    };
    const GroundSample ground[] = {
        {"the sphere's shadow", Vector3f(sphere[0] - light.x * onGround, DemoShadows::kGroundPosition[1], sphere[2] - light.z * onGround),
         true},
        {"the lit ground behind the cube", Vector3f(-1.5f, 0.0f, 3.5f), false},
        {"the lit ground right of the cube", Vector3f(2.0f, 0.0f, 1.0f), false},
    };
    for (int run = 0; run < 2; ++run)
        for (const GroundSample& s : ground)
        {
            int px = 0, py = 0;
            ProjectToScreenshot(s.at.x, s.at.y, s.at.z, shots[run].width, shots[run].height, px, py);
            int expected[3];
            LitColour(DemoShadows::kGroundColour, Vector3f(0, 1, 0), s.inShadow, expected);
            const uint8_t* p = shots[run].At(px, py);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(expected[c], p[c], 4) << "run " << run << ", " << s.what << " at (" << px << ", " << py
                                                  << "), channel " << c;
        }
}

