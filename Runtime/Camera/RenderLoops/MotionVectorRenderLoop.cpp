#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Model/IntShader.h"

namespace
{
// The motion texture holds two half floats per pixel.
const int kMotionVectorTextureFormat = 13;

Shader* ResolveMotionVectorShader()
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& builtin = settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors);
    if (builtin.m_Mode == BuiltinShaderSettings::kDisabled)
        return nullptr;
    Shader* shader = PPtr<Shader>(builtin.m_Shader.GetInstanceID());
    if (shader == nullptr || !shader->IsSupported())
        return nullptr;
    return shader;
}
} // namespace

bool SupportsMotionVectors()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasRenderTextures || !caps.supportsRenderTextureFormat[kMotionVectorTextureFormat])
        return false;
    return ResolveMotionVectorShader() != nullptr;
}

Matrix4x4f GetNonJitteredViewProjectionMatrix(const Camera& camera)
{
    Matrix4x4f projection = camera.GetNonJitteredProjectionMatrix();
    if (IsGfxDevice())
    {
        const bool openGL = gfxcaps::UsesOpenGLClipConventions();
        GetGfxDevice().CalculateDeviceProjectionMatrix(projection, openGL, !openGL);
    }
    return projection * camera.GetWorldToCameraMatrix();
}

void DoMotionVectorRenderLoop(RenderLoopContext&)
{
    // Filled in with the render-loop context's definition.
}
