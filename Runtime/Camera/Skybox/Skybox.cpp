/*
 * Draws a camera's sky around it and picks the reflection data for a render node. ClearWithSkybox
 * sets the camera's view and projection, optionally clears depth, then calls RenderSkybox, which
 * replaces the projection, centres a huge box on the camera, sets the sun and issues the faces.
 * Drawing the faces, finding the sun and sampling reflection probes go through the function table
 * from GetCameraLightingServices. The table and its entries may be null, so they are tested before
 * use, and a missing entry means a skipped step or a default value.
 */
#include "Runtime/Camera/Skybox/Skybox.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/GUI/GUITextureDraw.h"
#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Model/IntShader.h"

IMPLEMENT_OBJECT_SERIALIZE(Skybox)

bool Skybox::m_DisableSun = false;

namespace
{
// The material reference is strong: a stored skybox keeps its material loaded.
const int kSkyboxMaterialMetaFlag = 0x800;
const unsigned kClearDepthAndStencil = 6; // the depth and stencil bits of a device clear
} // namespace

Skybox::Skybox(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}

Skybox::~Skybox() {}

Material* Skybox::GetMaterial() const
{
    return m_CustomSkybox;
}

void Skybox::SetMaterial(Material* material)
{
    m_CustomSkybox = PPtr<Material>(material);
}

template<class TransferFunction>
void Skybox::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox", kSkyboxMaterialMetaFlag);
}

// Writes the light constants the sky shader reads, so it has to run before the faces are drawn.
void Skybox::SetupSun(const Camera& camera, GfxDevice& device)
{
    (void)camera;
    Vector3f direction(0.0f, 0.0f, -1.0f);
    ColorRGBAf color(0.0f, 0.0f, 0.0f, 0.0f);
    const CameraLightingServices* services = GetCameraLightingServices();
    Vector3f sunDirection;
    ColorRGBAf sunColor;
    // When no sun is found, the light stays black and points along (0, 0, -1).
    if (services != nullptr && services->getSkyboxSun != nullptr && services->getSkyboxSun(sunDirection, sunColor))
    {
        // Disabling the sun only blacks out its colour; its direction still reaches the shader.
        if (!m_DisableSun)
            color = sunColor;
        direction = sunDirection;
    }
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // The w of 0 marks a direction rather than a position.
    values.SetVectorParam(kShaderVecWorldSpaceLightPos0, Vector4f(direction.x, direction.y, direction.z, 0.0f));
    values.SetVectorParam(kShaderVecLightColor0Forward, Vector4f(color.r, color.g, color.b, color.a));
    if (services != nullptr && services->setupVertexLights != nullptr && g_SharedPassContext != nullptr)
        services->setupVertexLights(0, nullptr, *g_SharedPassContext);
    // No ambient reaches the sky: every spherical-harmonics constant is zero.
    for (int i = kShaderVecSHAr; i <= kShaderVecSHC; ++i)
        values.SetVectorParam(i, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
}

void Skybox::RenderSingleFace(Material* material, int face)
{
    const CameraLightingServices* services = GetCameraLightingServices();
    if (services != nullptr && services->renderSkyboxSingleFace != nullptr)
        services->renderSkyboxSingleFace(material, face);
}

void Skybox::RenderAllFaces(Material* material)
{
    const CameraLightingServices* services = GetCameraLightingServices();
    if (services != nullptr && services->renderSkyboxAllFaces != nullptr)
        services->renderSkyboxAllFaces(material);
}

// Sets the projection and world matrices but not the view, so the caller must have set the view
// and made sure a device exists.
void Skybox::RenderSkybox(Material* material, const Camera& camera)
{
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    GfxDeviceMatricesScope savedMatrices(device);

    // The player has no stereo device, so the box is always scaled far out and the far plane moved
    // to infinity.
    const float farPlane = camera.GetFar();
    const float nearForSkybox = camera.GetNear() * 0.01f;
    Matrix4x4f world;
    // Scale applies to the box first and translation second, which keeps the box centred on the
    // camera wherever it moves. A far plane of 1000 gives a scale of 10000.
    world.SetTranslate(camera.GetPosition());
    Matrix4x4f scale;
    scale.SetScale(Vector3f(farPlane * 10.0f, farPlane * 10.0f, farPlane * 10.0f));
    world *= scale;

    Matrix4x4f projection;
    if (camera.GetOrthographic())
        projection.SetIdentity();
    else
        camera.GetSkyboxProjectionMatrix(nearForSkybox, projection);
    // With a perspective projection, depth after the divide tends to 0.999999 however far the
    // point is, so the box is never cut by the far plane and stays just under a cleared depth of
    // 1. For a camera near of 0.3, nearForSkybox is 0.003 and the last term about -0.006.
    projection.Get(2, 2) = -0.999998987f;
    projection.Get(3, 2) = -1.0f;
    projection.Get(2, 3) = nearForSkybox * -1.999999f;
    device.SetProjectionMatrix(projection);
    device.UpdateViewProjectionMatrix();

    device.SetWorldMatrix(world);
    SetupSun(camera, device);

    Shader* shader = material->GetShader();
    const bool lit = shader != nullptr && shader->GetShader() != nullptr && shader->GetShader()->HasLitPasses();
    // Six unlit passes are taken as one pass per box face. Any other pass count, or a shader with
    // lit passes, draws the whole box through the other service.
    if (material->GetPassCount() == 6 && !lit)
    {
        for (int face = 0; face < 6; ++face)
            RenderSingleFace(material, face);
    }
    else
        RenderAllFaces(material);
}

void ClearWithSkybox(bool clearDepth, const Camera* camera)
{
    if (camera == nullptr || !IsGfxDevice())
        return;
    Material* material = camera->GetSkyboxMaterial();
    // Without a material nothing is touched, and the depth clear below is skipped too.
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(camera->GetWorldToCameraMatrix());
    Matrix4x4f projection;
    camera->GetSkyboxProjectionMatrix(camera->GetNear(), projection);
    device.SetProjectionMatrix(projection);
    SetClippingPlaneShaderProps(device);
    // Only depth and stencil are cleared, so the colour argument has no effect. This must come
    // before the sky is drawn.
    if (clearDepth)
        device.Clear(kClearDepthAndStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    Skybox::RenderSkybox(material, *camera);
}

void GetReflectionSample(const ReflectionProbesContext& context, const RenderNode& node, const ReflectionSample& fallback,
                         ReflectionSample& out)
{
    // This test also covers a missing table or sampling entry, which is why services is used below
    // without a null check.
    if (ReflectionSampleIsFallback(node))
    {
        out = fallback;
        return;
    }
    const ReflectionProbeUsage usage = (ReflectionProbeUsage)node.rendererData.reflectionProbeUsage;
    const CameraLightingServices* services = GetCameraLightingServices();
    // The node holds the anchor's context index (-1 none) and its importance; a negative index
    // widens to an index no context holds.
    services->sampleReflectionProbes(context, GetReflectionProbeBounds(node), (unsigned)(int)node.reflectionProbeIndices[0],
                                     (int)node.reflectionProbeIndices[1], usage, out);
}

bool ReflectionSampleIsFallback(const RenderNode& node)
{
    return ReflectionSampleIsFallback((ReflectionProbeUsage)node.rendererData.reflectionProbeUsage == kReflectionProbesOff);
}

// True when probes are off for the node or no sampling service is installed.
bool ReflectionSampleIsFallback(bool usageOff)
{
    const CameraLightingServices* services = GetCameraLightingServices();
    return usageOff || services == nullptr || services->sampleReflectionProbes == nullptr;
}

void RegisterClass_Skybox()
{
    RegisterInitializeClassCallback(Skybox::GetClassIDStatic(), &Skybox::RegisterClass, nullptr, nullptr, nullptr);
}
