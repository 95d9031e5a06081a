// A camera rendered from its position into up to six cube faces (+X, -X, +Y, -Y, +Z, -Z) with a
// square 90 degree frustum, each face copied into a readable cube map or a cube render texture.
#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/Base/CubemapFaceBases.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Begins a device frame when none is open and ends it again.
struct CubemapFrame
{
    bool success = true;
    bool didBegin = false;
    // Opens a frame only when none is running, so a call made inside an outer frame leaves that
    // frame for its owner to end.
    CubemapFrame()
    {
        GfxDevice& device = GetGfxDevice();
        if (!device.IsInsideFrame())
        {
            device.BeginFrame();
            // didBegin is set even when the device turns out invalid, so the destructor still
            // pairs EndFrame with this BeginFrame.
            success = device.IsValidState();
            didBegin = true;
        }
    }
    ~CubemapFrame()
    {
        if (didBegin)
            GetGfxDevice().EndFrame();
    }
};

void CubemapError(const char* message, int instanceID)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, instanceID);
}
} // namespace

// Draws each requested face into one temporary square target, then copies it out, so the
// destination is never the camera's own target. Rejected targets log an error, while missing
// device support returns false silently. cullCallback and userData are handed to the culling of
// every rendered face.
bool Camera::StandaloneRenderToCubemap(Texture* target, int faceMask, CustomCullFunction cullCallback, void* userData)
{
    Cubemap* cubemap = target != nullptr && target->IsDerivedFrom(Cubemap::GetClassIDStatic()) ? static_cast<Cubemap*>(target) : nullptr;
    RenderTexture* cubeTexture =
        target != nullptr && target->IsDerivedFrom(kClassID_RenderTexture) ? static_cast<RenderTexture*>(target) : nullptr;
    // From here on exactly one of the two pointers is non-null, which is why later branches test
    // cubemap alone.
    if (cubemap == nullptr && cubeTexture == nullptr)
    {
        CubemapError("A valid Cubemap texture or render texture must be provided", target != nullptr ? GetInstanceID() : 0);
        return false;
    }
    if (cubemap != nullptr && !cubemap->IsReadable())
    {
        CubemapError("Unable to render to cubemap, make sure it's marked as'Readable'", GetInstanceID());
        return false;
    }
    if (cubemap != nullptr && cubemap->GetTextureFormat() != kTexFormatRGB24Bit && cubemap->GetTextureFormat() != kTexFormatARGB32Bit)
    {
        CubemapError("Unsupported cubemap format - needs to be ARGB32 or RGB24", GetInstanceID());
        return false;
    }
    if (cubeTexture != nullptr && cubeTexture->GetDimension() != kTexDimCUBE)
    {
        CubemapError("Render texture must be a cubemap", GetInstanceID());
        return false;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasRenderTextures || !caps.hasRenderToCubemap)
        return false;
    // Lives until the function returns, so every later exit closes the frame, and on success only
    // after the temporary buffer is released.
    CubemapFrame frame;
    if (!frame.success)
        return false;

    RenderManager::UpdateAllRenderers();
    GfxDevice& device = GetGfxDevice();
    const int size = target->GetDataWidth();
    const RenderTextureFormat format = cubemap != nullptr ? device.GetDefaultRTFormat() : cubeTexture->GetColorFormat();
    const int antiAliasing = cubeTexture != nullptr ? cubeTexture->GetAntiAliasing() : 1;
    RenderTexture* temp = GetRenderBufferManager().GetTempBuffer(size, size, kDepthFormat24, format, 0, 0, 0, antiAliasing);
    // No camera or device state has been replaced yet, so this exit has nothing to restore.
    if (temp == nullptr)
    {
        CubemapError("Error while rendering to cubemap - failed to get temporary render texture", GetInstanceID());
        return false;
    }

    ShaderPassContext& context = *g_SharedPassContext;
    CameraRenderOldState old;
    StoreRenderState(old, context);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(this);
    RenderTexture* savedTarget = GetTargetTexture();
    SetTargetTexture(temp);
    CameraTemporarySettings saved;
    GetTemporarySettings(saved);
    CameraTemporarySettings square = saved;
    // With 90 degrees and aspect 1 the half-extent at distance 1 is tan(45) = 1 both ways, so
    // neighbouring faces meet at their edges without gap or overlap.
    square.fieldOfView = 90.0f;
    square.aspect = 1.0f;
    square.implicitAspect = false;
    square.implicitFieldOfView = false;
    // A computed path above 1 is forced down to 1; for 0 or 1 the saved setting is kept, not the
    // computed value.
    square.renderingPath = CalculateRenderingPath() > 1 ? 1 : saved.renderingPath;
    SetTemporarySettings(square);

    // The face bases mirror the view, so front faces turn: cull the other side.
    device.SetUserBackfaceMode(true);
    Matrix4x4f translate;
    // Only the position enters the view, so faces follow the world axes however the camera is
    // rotated.
    translate.SetTranslate(-GetPosition());
    for (int face = 0; face < 6; ++face)
    {
        // Bit n selects face n: a mask of 5 (binary 101) renders faces 0 and 2, +X and +Y. Bits
        // above 5 are ignored, and a mask without any of the low six bits draws nothing yet still
        // returns true.
        if ((faceMask & (1 << face)) == 0)
            continue;
        // Needed on every pass, because the render texture branch below leaves a face of
        // cubeTexture active.
        RenderTexture::SetActive(temp);
        Matrix4x4f basis;
        basis.SetBasisTransposed(kCubemapOrthoBases[face][0], kCubemapOrthoBases[face][1], kCubemapOrthoBases[face][2]);
        Matrix4x4f view;
        // The translation applies first, then the basis: a world point p becomes basis * (p -
        // position).
        MultiplyMatrices4x4(basis, translate, view);
        SetWorldToCameraMatrix(view);
        {
            // Each face looks along a different axis, so culling results are built afresh and
            // dropped before the next one.
            CullResults results;
            results.sceneCullParameters.customCullCallback = cullCallback;
            results.sceneCullParameters.customCullUserData = userData;
            StandaloneCull(nullptr, std::string(), results);
            UpdateVelocity();
            Render(results, context, kRenderFlagEvenIfDisabled | kRenderFlagBindTarget);
            ClearIntermediateRenderers(0);
        }
        if (cubemap != nullptr)
            cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, device.GetInvertProjectionMatrix(), false);
        else
        {
            RenderTexture::SetActive(cubeTexture, 0, (CubemapFace)face);
            // The blit covers the whole face, so its earlier contents need not be kept.
            device.IgnoreNextUnresolveOnCurrentRenderTarget();
            ImageFilters::Blit(context, temp, cubeTexture, ImageFilters::GetBlitCopyMaterial(), -1, false, (CubemapFace)face,
                               Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
        }
    }
    ResetWorldToCameraMatrix();
    SetTemporarySettings(saved);
    SetTargetTexture(savedTarget);
    RestoreRenderState(old, context);
    device.SetUserBackfaceMode(false);
    // Released only after the camera's target and the render state no longer depend on it.
    GetRenderBufferManager().ReleaseTempBuffer(temp);
    if (cubemap != nullptr)
    {
        cubemap->SetStoredColorSpace(kTexColorSpaceSRGB);
        // Runs once after all faces are read back; a render texture needs no such step, since the
        // blits wrote to it directly.
        cubemap->UpdateImageData();
    }
    return true;
}
