/*
 * Connects the player's start-up, frame loop and shut-down to the engine's graphics device through
 * a table of function pointers. The table's first entry creates the device and wraps it in an
 * adapter; the frame loop then calls the adapter, which passes nearly everything straight on. The
 * remaining entries run the camera and renderer passes, and the last part of the file installs or
 * removes the table. Screenshots are read back from the device here and handed to the screenshot
 * writer, either for its thread or for an immediate write.
 */
#include "Runtime/Player/Graphics/PlayerGraphicsDevice.h"

#include <cstring>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Player/Graphics/GLESLevelSelection.h"
#include "Runtime/Player/Graphics/ScreenshotWriter.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"

namespace
{
// Memory grows with the square of the factor: at 16 a 1920 x 1080 screen becomes 30720 x 17280
// pixels, about 2.1 GB at four bytes each.
enum { kMaxScreenshotSuperSize = 16 };

// Owned here, from a successful initialisation until DestroyEnginePlayerGfxDevice; the frame loop
// gets the same pointer and must not delete it.
PlayerGfxDeviceAdapter* gEngineDeviceAdapter = nullptr;

PlayerGfxDevice* InitializeEnginePlayerGfxDevice(int flags)
{
    // InitializeGfxDevice is given flags alone, so the OpenGL ES level has to be requested
    // beforehand.
    SelectGLESDeviceLevelFromBuildSettings();
    GfxDevice* device = InitializeGfxDevice((GfxCreateDeviceFlags)flags);
    // Nothing further has been set up at this point, so a failed start leaves no adapter or render
    // texture map to take down.
    if (device == nullptr)
        return nullptr;
    InitializeMeshVertexFormatManager();
    // Render textures find themselves by their surfaces from now on; the back buffer starts bound.
    RenderTextureMap::Initialize();
    RenderTexture::SetBackbufferActive();
    // The adapter keeps a reference to the device and does not own it; the device is destroyed
    // separately by DestroyGfxDevice.
    gEngineDeviceAdapter = OSTRA_NEW(PlayerGfxDeviceAdapter, kMemGfxDevice)(*device);
    return gEngineDeviceAdapter;
}

// Takes things down with the device still alive for as long as something depends on it: first the
// adapter that refers to it, then the vertex formats, and then the device itself.
void DestroyEnginePlayerGfxDevice()
{
    // A screenshot still in writing owns its pixels, not the device; it may finish after this.
    OSTRA_DELETE(gEngineDeviceAdapter, kMemGfxDevice);
    gEngineDeviceAdapter = nullptr;
    if (MeshVertexFormatManager* formats = GetMeshVertexFormatManager())
        formats->ReleaseAll();
    DestroyGfxDevice();
    RenderTextureMap::Cleanup();
}

// The render manager's passes; it exists while the graphics settings class is initialised.
void EngineRenderOffscreenCameras()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RenderOffscreenCameras();
}

// Without a render manager the pass draws nothing and reports no error.
void EngineRenderCameras()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RenderCameras(0, nullptr);
}

void EngineUpdateAllRenderers()
{
    RenderManager::UpdateAllRenderers();
}

void EngineBatchModeUpdate()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->BatchModeUpdate();
}

void EngineUpdateAllSkinnedMeshes()
{
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateRender, nullptr);
}

// The entries are matched to the table's fields by position. All but the first have the same
// signature, so a swapped pair would still compile and run the wrong pass.
const PlayerGraphicsHooks kEnginePlayerGraphicsHooks = {
    &InitializeEnginePlayerGfxDevice, &DestroyEnginePlayerGfxDevice,
    &EngineRenderOffscreenCameras, &EngineRenderCameras, &EngineUpdateAllRenderers,
    &EngineUpdateAllSkinnedMeshes, &EngineBatchModeUpdate,
};

// Super size: the frame is drawn again for each of n x n tiles and every tile pixel (x, y) lands
// on (x n + j, y n + i) of the large image.
bool CaptureSuperSized(GfxDevice& device, int x, int y, int width, int height, int factor, ScreenshotImage& result)
{
    // Holds one pass at normal screen size; it is reused for every tile, so the extra memory stays
    // at one frame however large the factor is.
    ScreenshotImage tile;
    // Dividing the limit avoids the overflow that multiplying first could cause: with factor 16 a
    // side may be at most 134217727. The caller passes a factor of at least 2, so the division is
    // valid.
    if (width > 0x7FFFFFFF / factor || height > 0x7FFFFFFF / factor || !tile.Allocate(width, height) ||
        !result.Allocate(width * factor, height * factor))
        return false;
    const size_t resultWidth = (size_t)result.GetWidth();
    // Remembered because each pass turns sRGB writing off for the GUI and must give the overlays,
    // and finally the caller, the setting they had before.
    const bool sRGB = device.GetSRGBWrite();
    const PlayerGraphicsHooks* graphics = GetPlayerGraphicsHooks();
    bool ok = true;
    // i is the row and j the column inside each n x n block of the large image. The first failed
    // read ends both loops.
    for (int i = 0; i < factor && ok; ++i)
    {
        for (int j = 0; j < factor && ok; ++j)
        {
            // Cameras shift their projections by the tile's sub-pixel offset once they exist.
            PlayerUpdateCanvases();
            PlayerEmitCanvasGeometry();
            if (graphics != nullptr && graphics->renderCameras != nullptr)
                graphics->renderCameras();
            device.SetSRGBWrite(false);
            PlayerRenderOstraGUI(0);
            device.SetSRGBWrite(sRGB);
            PlayerRenderCanvasOverlays(0);
            // Each pass has to be read back before the next one draws over the same back buffer.
            ok = device.CaptureScreenshot(x, y, width, height, tile.GetPixels());
            for (int ty = 0; ok && ty < height; ++ty)
                for (int tx = 0; tx < width; ++tx)
                {
                    const size_t from = ((size_t)ty * (size_t)width + (size_t)tx) * 4u;
                    // With width 4, factor 2, i = 1 and j = 0, tile pixel (3, 2) is read at byte
                    // (2 x 4 + 3) x 4 = 44 and written at ((2 x 2 + 1) x 8 + 3 x 2 + 0) x 4 = 184.
                    // The size_t casts keep large images from overflowing an int.
                    const size_t to = (((size_t)ty * (size_t)factor + (size_t)i) * resultWidth +
                                       (size_t)tx * (size_t)factor + (size_t)j) * 4u;
                    std::memcpy(result.GetPixels() + to, tile.GetPixels() + from, 4);
                }
        }
    }
    device.SetSRGBWrite(sRGB);
    return ok;
}
} // namespace

bool PlayerGfxDeviceAdapter::IsInsideFrame() const { return m_Device.IsInsideFrame(); }
void PlayerGfxDeviceAdapter::BeginFrame() { m_Device.BeginFrame(); }
void PlayerGfxDeviceAdapter::EndFrame() { m_Device.EndFrame(); }
bool PlayerGfxDeviceAdapter::IsValidState() { return m_Device.IsValidState(); }
bool PlayerGfxDeviceAdapter::HandleInvalidState() { return m_Device.HandleInvalidState(); }

// color must point to four floats, in the order the ColorRGBAf constructor takes them.
void PlayerGfxDeviceAdapter::Clear(int flags, const float color[4], float depth, int stencil)
{
    const ColorRGBAf value(color[0], color[1], color[2], color[3]);
    m_Device.Clear((unsigned)flags, value, depth, (unsigned)stencil);
}

void PlayerGfxDeviceAdapter::PresentFrame() { m_Device.PresentFrame(); }

// The two enums are separate types, so the value is translated rather than cast; whatever is not
// kPresentBeforeUpdate counts as presenting after the draw.
PlayerGfxDevice::PresentMode PlayerGfxDeviceAdapter::GetPresentMode()
{
    return m_Device.GetPresentMode() == GfxDevice::kPresentBeforeUpdate ? kPresentBeforeUpdate : kPresentAfterDraw;
}

void PlayerGfxDeviceAdapter::ResetFrameStats() { m_Device.ResetFrameStats(); }
void PlayerGfxDeviceAdapter::SetInvertProjectionMatrix(bool invert) { m_Device.SetInvertProjectionMatrix(invert); }
bool PlayerGfxDeviceAdapter::GetSRGBWrite() { return m_Device.GetSRGBWrite(); }
void PlayerGfxDeviceAdapter::SetSRGBWrite(bool enable) { m_Device.SetSRGBWrite(enable); }
void PlayerGfxDeviceAdapter::EndGeometryJobFrame() { m_Device.EndGeometryJobFrame(); }
void PlayerGfxDeviceAdapter::EndAsyncJobFrame() { m_Device.EndAsyncJobFrame(); }
bool PlayerGfxDeviceAdapter::IsPureThreaded() { return m_Device.IsPureThreaded(); }
// More than a plain forward: every call also makes a DynamicVBO::NextFrame() call and hands its
// result to the device.
void PlayerGfxDeviceAdapter::SwapDynamicVBOBuffers() { m_Device.SwapDynamicVBOBuffers(DynamicVBO::NextFrame()); }
void PlayerGfxDeviceAdapter::FinishRendering() { m_Device.FinishRendering(); }
void PlayerGfxDeviceAdapter::InvalidateState() { m_Device.InvalidateState(); }
int PlayerGfxDeviceAdapter::GetRenderer() { return (int)m_Device.GetRenderer(); }
void* PlayerGfxDeviceAdapter::GetNativeGfxDevice() { return m_Device.GetNativeGfxDevice(); }
// The leading :: selects the free function; without it the name would find this method and call
// itself without end.
bool PlayerGfxDeviceAdapter::IsRealGfxDeviceThreadOwner() { return ::IsRealGfxDeviceThreadOwner(); }
void PlayerGfxDeviceAdapter::AcquireThreadOwnership() { m_Device.AcquireThreadOwnership(); }
void PlayerGfxDeviceAdapter::ReleaseThreadOwnership() { m_Device.ReleaseThreadOwnership(); }

// Reads the frame on the calling thread and leaves the encoding to the writer thread. True means
// that the write was started, not that the file exists yet.
bool PlayerGfxDeviceAdapter::CaptureScreenshotToFile(const std::string& path, int superSize)
{
    int width = 0, height = 0;
    GetPlayerScreenSize(width, height);
    if (width <= 0 || height <= 0)
        return false;
    // Out-of-range factors are clamped, not refused: -3 becomes 0 and 40 becomes 16. Both 0 and 1
    // then take the plain path below.
    int factor = superSize < 0 ? 0 : (superSize > kMaxScreenshotSuperSize ? kMaxScreenshotSuperSize : superSize);
    ScreenshotImage image;
    bool captured;
    if (factor < 2)
        captured = image.Allocate(width, height) && m_Device.CaptureScreenshot(0, 0, width, height, image.GetPixels());
    else
        captured = CaptureSuperSized(m_Device, 0, 0, width, height, factor, image);
    if (!captured)
        return false;
    // The image gives up its pixels here, so no copy is made and the writer's job owns them from
    // now on.
    return StartScreenshotWrite(path, std::move(image));
}

bool PlayerGfxDeviceAdapter::CaptureScreenshotImmediate(const std::string& path, int x, int y, int width, int height)
{
    ScreenshotImage image;
    // Allocate refuses a width or height that is not positive, so the device is not asked for an
    // empty rectangle; that case is logged like a failed read.
    if (!image.Allocate(width, height) || !m_Device.CaptureScreenshot(x, y, width, height, image.GetPixels()))
    {
        DebugStringToFile("Failed to capture screen shot", 0, __FILE__, 524, kLogModeError);
        return false;
    }
    // Unlike CaptureScreenshotToFile, the result tells whether the file was really written.
    return WriteScreenshotNow(path, std::move(image));
}

// The size comes from the EGL context layer; CaptureScreenshotToFile takes a zero or negative side
// to mean that there is no screen to capture.
void GetPlayerScreenSize(int& width, int& height)
{
    width = ContextGLES::GetWidth();
    height = ContextGLES::GetHeight();
}

const PlayerGraphicsHooks& GetEnginePlayerGraphicsHooks()
{
    return kEnginePlayerGraphicsHooks;
}

void InstallEnginePlayerGraphicsHooksUnlessSet()
{
    if (GetPlayerGraphicsHooks() == nullptr)
        SetPlayerGraphicsHooks(&kEnginePlayerGraphicsHooks);
}

void UninstallEnginePlayerGraphicsHooks()
{
    // Tables are told apart by address, so a different table holding the same functions is left in
    // place.
    if (GetPlayerGraphicsHooks() == &kEnginePlayerGraphicsHooks)
        SetPlayerGraphicsHooks(nullptr);
}
