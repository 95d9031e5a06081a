// The camera's settings that only scripts change: the non-jittered projection, the HDR warnings and
// render buffers handed in from scripts. The per-eye matrices live with stereo rendering.
#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/MeshScripting.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Resolves the buffer's instance ID to an object and keeps it only if that object is a
// RenderTexture. SetTargetBuffersScript reads a null result as "this buffer belongs to the
// screen".
RenderTexture* OwningRenderTexture(const ScriptingRenderBuffer& buffer)
{
    return ObjectCastIfOfClass<RenderTexture>(Object::IDToPointer(buffer.m_RenderTextureInstanceID));
}
} // namespace

// Stores the matrix and raises the flag that marks it as set. The flag goes up whatever the matrix
// holds, so an identity matrix counts as set too.
void Camera::SetNonJitteredProjectionMatrix(const Matrix4x4f& matrix)
{
    m_NonJitteredProjectionMatrix = matrix;
    m_NonJitteredProjectionMatrixSet = true;
}

// Tests each condition on its own, so one call can return several warnings. The forward and
// deferred cases exclude each other because both compare the same path. An empty vector means no
// condition matched.
std::vector<std::string> Camera::GetHDRWarnings() const
{
    std::vector<std::string> warnings;
    const int path = CalculateRenderingPath();
    if (GetCameraQualityAntiAliasing() > 0 && path == kRenderPathForward)
        warnings.push_back("HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This camera will "
                           "render without HDR buffers. Disable Antialiasing in the Quality settings if you want to use HDR.");
    // Without a graphics device the format is -1, and the range test below adds the warning before
    // the capability table is indexed or the caps are read.
    const int format = IsGfxDevice() ? GetGfxDevice().GetDefaultHDRRTFormat() : -1;
    if (format < 0 || format >= kCapsRenderTextureFormatCount || !GetGraphicsCaps().supportsRenderTextureFormat[format])
        warnings.push_back("HDR RenderTexture format is not supported on this platform. This camera will render without HDR "
                           "buffers.");
    // Mixed bit depth render targets do not exist on this platform.
    if (path == kRenderPathDeferred)
        warnings.push_back("HDR in combination with Deferred Shading Rendering Path requires mixed bit depth MRTs, which "
                           "are not available on this platform. This camera will render without HDR buffers.");
    return warnings;
}

// Checks everything on local copies first. A rejected call returns before SetTargetBuffers, so the
// camera keeps its earlier targets.
void Camera::SetTargetBuffersScript(int count, const ScriptingRenderBuffer* colors, const ScriptingRenderBuffer* depth)
{
    // The upper limit matches the eight-element arrays below; raise them together.
    if (count < 1 || count > 8 || colors == nullptr || depth == nullptr)
        return;
    RenderSurfaceHandle colorHandles[8];
    RenderTexture* originating[8] = {};
    GfxDevice* device = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    for (int i = 0; i < count; ++i)
    {
        originating[i] = OwningRenderTexture(colors[i]);
        colorHandles[i].object = colors[i].m_BufferPtr;
        // A null buffer pointer stands for the screen, so the back buffer's surface takes its
        // place. With no device the handle stays null, which the size check accepts.
        if (colorHandles[i].object == nullptr && device != nullptr)
            colorHandles[i] = device->GetBackBufferColorSurface();
    }
    RenderSurfaceHandle depthHandle;
    depthHandle.object = depth->m_BufferPtr;
    if (depthHandle.object == nullptr && device != nullptr)
        depthHandle = device->GetBackBufferDepthSurface();
    // The first color buffer decides the kind that the others and the depth buffer must share.
    // With a texture in slot 0 and the screen in slot 1, the loop logs the error and returns.
    const bool firstFromTexture = originating[0] != nullptr;
    for (int i = 1; i < count; ++i)
    {
        if ((originating[i] != nullptr) != firstFromTexture)
        {
            DebugStringToFile("You're trying to mix color buffers from RenderTexture and from screen.", 0, __FILE__, __LINE__,
                              kLogModeError, GetInstanceID());
            return;
        }
    }
    if ((OwningRenderTexture(*depth) != nullptr) != firstFromTexture)
    {
        DebugStringToFile("You're trying to mix color and depth buffers from RenderTexture and from screen.", 0, __FILE__,
                          __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    const RenderSurfaceBase* first = colorHandles[0].object;
    // A null surface has no size to compare and counts as matching. Otherwise both dimensions must
    // agree: a 1024x512 color buffer with a 512x512 depth buffer is refused.
    auto sameSize = [first](const RenderSurfaceBase* surface) {
        return first == nullptr || surface == nullptr || (surface->width == first->width && surface->height == first->height);
    };
    bool sizesMatch = sameSize(depthHandle.object);
    for (int i = 1; i < count && sizesMatch; ++i)
        sizesMatch = sameSize(colorHandles[i].object);
    if (!sizesMatch)
    {
        DebugStringToFile("Camera.SetTargetBuffers can only accept RenderBuffers with same size.", 0, __FILE__, __LINE__,
                          kLogModeError, GetInstanceID());
        return;
    }
    // The owning textures go along with the handles. Here they are either all set or all null for
    // the first count entries.
    SetTargetBuffers(count, colorHandles, depthHandle, originating);
}
