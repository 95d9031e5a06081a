/*
 * Renders a sky material into the six faces of a small cube, reads each face back to the CPU and
 * sums their projections into one set of spherical-harmonics coefficients. BakeAmbientProbe first
 * obtains what can fail (device, frame, temporary target) and only then changes device state,
 * inside a nested scope. Cleanup runs in reverse: the state is restored, the target goes back to
 * the pool, and a frame opened here is closed last. ProjectCubemapFace does the sum for one face,
 * and the weight it returns sets that face's scale in the total.
 */
#include "Runtime/Lighting/SphericalHarmonics/AmbientProbeBaker.h"

#include "Runtime/Camera/Base/CubemapFaceBases.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/RenderSettings/RenderSettings.h"
#include "Runtime/Lighting/Skybox/SkyboxDrawing.h"
#include "Runtime/Lighting/SphericalHarmonics/SphericalHarmonicsProjection.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// 4 pi in single precision.
const float kAmbientBakeFourPi = 12.566371f;
// The half-float colour format, when the device renders to it, is read back as float ARGB.
const int kBakeHalfColorFormat = 2;

// Opens a device frame unless one is open, and closes what it opened on every way out.
struct AmbientBakeFrameScope
{
    GfxDevice& device;
    // Remembered from construction, since by the time of the destructor IsInsideFrame could not
    // tell who opened the frame.
    bool opened;
    explicit AmbientBakeFrameScope(GfxDevice& d) : device(d), opened(!d.IsInsideFrame())
    {
        if (opened)
            device.BeginFrame();
    }
    ~AmbientBakeFrameScope()
    {
        if (opened)
            device.EndFrame();
    }
};

// The device state the bake changes, put back afterwards.
struct AmbientBakeStateScope
{
    GfxDevice& device;
    RenderTexture* target;
    Matrix4x4f world, view, projection;
    RectT<int> viewport;
    bool backface;
    Vector4f lightPos, lightColor;
    // Everything is read in the initialiser list, so this scope has to be constructed before the
    // bake makes its first change to the device.
    explicit AmbientBakeStateScope(GfxDevice& d)
        : device(d)
        , target(RenderTexture::GetActive(0))
        , world(d.GetWorldMatrix())
        , view(d.GetViewMatrix())
        , projection(d.GetProjectionMatrix())
        , viewport(d.GetViewport())
        , backface(d.GetUserBackfaceMode())
        , lightPos(d.GetBuiltinParamValues().GetVectorParam(kShaderVecWorldSpaceLightPos0))
        , lightColor(d.GetBuiltinParamValues().GetVectorParam(kShaderVecLightColor0Forward))
    {
    }
    ~AmbientBakeStateScope()
    {
        device.SetUserBackfaceMode(backface);
        RenderTexture::SetActive(target);
        // Set after the target, so that any effect of the target switch on the viewport is
        // overwritten.
        device.SetViewport(viewport);
        device.SetWorldMatrix(world);
        device.SetViewMatrix(view);
        device.SetProjectionMatrix(projection);
        device.GetBuiltinParamValues().SetVectorParam(kShaderVecWorldSpaceLightPos0, lightPos);
        device.GetBuiltinParamValues().SetVectorParam(kShaderVecLightColor0Forward, lightColor);
    }
};

// The sun's local -Z axis in world space. World -Z is used instead when the settings, the light,
// its object or its transform is missing.
Vector3f AmbientBakeSunDirection()
{
    const Vector3f forward(0, 0, -1);
    RenderSettings* settings = GetRenderSettingsPtr();
    Light* sun = settings != nullptr ? settings->GetSun() : nullptr;
    GameObject* go = sun != nullptr ? sun->GetGameObjectPtr() : nullptr;
    Transform* transform = go != nullptr ? static_cast<Transform*>(go->QueryComponentTransform()) : nullptr;
    return transform != nullptr ? transform->TransformDirection(forward) : forward;
}
} // namespace

namespace AmbientProbeBaker
{
bool BakeAmbientProbe(Material* material, SphericalHarmonicsL2& sh, float intensity)
{
    // Cleared before the first check, so that each early return leaves a zero probe.
    sh.SetZero();
    if (material == nullptr)
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasRenderTextures || !IsGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    AmbientBakeFrameScope frame(device);
    if (!device.IsValidState())
        return false;
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr)
        return false;

    RenderTexture* target = nullptr;
    TextureFormat imageFormat = kTexFormatARGB32Bit;
    if (caps.supportsRenderTextureFormat[kBakeHalfColorFormat])
    {
        target = pool->GetTempBuffer(kBakeFaceSize, kBakeFaceSize, 1, kBakeHalfColorFormat, 0, 0, 0, 1);
        imageFormat = kTexFormatARGBFloat;
    }
    // Reached when the half format is unsupported or the pool gave no such buffer. The image
    // format is set back too, because the first attempt may have switched it to float.
    if (target == nullptr)
    {
        target = pool->GetTempBuffer(kBakeFaceSize, kBakeFaceSize, 1, 0, 0, 0, 0, 1);
        imageFormat = kTexFormatARGB32Bit;
    }
    if (target == nullptr)
        return false;

    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    {
        AmbientBakeStateScope state(device);
        Image image(kBakeFaceSize, kBakeFaceSize, imageFormat);
        RenderTexture::SetActive(target);
        device.SetViewport(RectT<int>(0, 0, kBakeFaceSize, kBakeFaceSize));
        device.SetUserBackfaceMode(true);
        Matrix4x4f projection;
        // A square 90 degree frustum covers exactly one cube face, which lets ProjectCubemapFace
        // map the image to u and v from -1 to 1.
        projection.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
        device.SetProjectionMatrix(projection);
        device.SetWorldMatrix(Matrix4x4f::identity);
        const Vector3f sun = AmbientBakeSunDirection();
        device.GetBuiltinParamValues().SetVectorParam(kShaderVecWorldSpaceLightPos0, Vector4f(sun, 0.0f));
        // A sky shader that scales its sun by this colour adds none to the probe, while the
        // direction set above still reaches it.
        device.GetBuiltinParamValues().SetVectorParam(kShaderVecLightColor0Forward, Vector4f(0, 0, 0, 0));

        // Six passes mean one per box face, so a single face is drawn for each view; otherwise the
        // whole sky is drawn and the frustum picks out the part that lands on the face.
        const bool sixSided = material->GetPassCount() == 6;
        for (int face = 0; face < 6; ++face)
        {
            Matrix4x4f view;
            // A pure rotation about the origin, built from the same basis vectors that
            // ProjectCubemapFace uses to turn texels into directions. Both sides must use the same
            // face index.
            view.SetBasisTransposed(kCubemapOrthoBases[face][0], kCubemapOrthoBases[face][1], kCubemapOrthoBases[face][2]);
            device.SetViewMatrix(view);
            device.Clear(7, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
            if (sixSided)
                RenderSkyboxSingleFace(material, kSixSidedFaceForCubeFace[face]);
            else
                RenderSkyboxAllFaces(material);
            device.ReadbackImage(image, 0, 0, kBakeFaceSize, kBakeFaceSize, 0, 0);
            // The projection takes row 0 as v near -1, so the rows have to arrive in one order on
            // every device.
            if (!caps.usesOpenGLTextureCoords)
                image.FlipImageY();
            SphericalHarmonicsL2 faceSH;
            const float weight = ProjectCubemapFace(image, face, intensity, linear, faceSH);
            // Scales the face to a sixth of the sphere, 4 pi / 6 or about 2.094, whatever its
            // resolution. At 128 texels a side the weight is about 34315, so the factor is about
            // 1/16384, one over the texel count.
            if (weight > 0.0f)
                sh.AddWeighted(faceSH, kAmbientBakeFourPi / weight / 6.0f);
        }
    }
    // Released after the inner block has made the previous target active again, so the pool does
    // not get back a texture this bake still has bound.
    pool->ReleaseTempBuffer(target);
    return true;
}
} // namespace AmbientProbeBaker
