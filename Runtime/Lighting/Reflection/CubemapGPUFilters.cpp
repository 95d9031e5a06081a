/*
 * Blurs, copies and blends cube render textures on the GPU by drawing full-screen quads into one
 * face and mip at a time. The passes share one path: a hidden shader is looked up, its kept
 * material is resolved or made, values go into a MaterialStateCache, and RenderCubemapFaceQuad
 * binds the target, hands those values to the device and draws. The convolution alternates between
 * two textures, so a chain spread over several calls relies on both keeping their levels from one
 * call to the next. Materials and property names are shared by the whole file, and the backbuffer
 * is made active again after drawing.
 */
#include "Runtime/Lighting/Reflection/CubemapGPUFilters.h"

#include <cmath>
#include <functional>

#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/GUI/GUITextureDraw.h"
#include "Runtime/Camera/Renderers/MaterialStateCache.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
const int kCubeFilterHideFlags = 61;
const float kFirstQuadDepth = 0.9999847412109375f;
const float kQuadDepthStep = 0.0000152587890625f;
const int kFilterPoint = 0;
const int kFilterTrilinear = 2;

// Per face, the cube directions at the quad corners (0, 0), (0, 1), (1, 1), (1, 0).
const float kFaceDirections[6][4][3] = {
    {{1, 1, 1}, {1, -1, 1}, {1, -1, -1}, {1, 1, -1}},     {{-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}},
    {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},     {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}},
    {{-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}},     {{1, 1, -1}, {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}}};
const float kQuadCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

// Kept by reference: an engine clean-up that destroys every object leaves nothing dangling here, and
// the next use makes them again (see Resolve).
struct CubeFilterMaterials
{
    PPtr<Material> blur;
    PPtr<Material> copy;
    PPtr<Material> blend;
};
CubeFilterMaterials gMaterials;

struct CubeFilterNames
{
    ZazovoDor::KeptPropertyName mainTex{"_MainTex"};
    ZazovoDor::KeptPropertyName texel{"_Texel"};
    ZazovoDor::KeptPropertyName scale{"_Scale"};
    ZazovoDor::KeptPropertyName radius{"_Radius"};
    ZazovoDor::KeptPropertyName level{"_Level"};
    ZazovoDor::KeptPropertyName texA{"_TexA"};
    ZazovoDor::KeptPropertyName texB{"_TexB"};
    ZazovoDor::KeptPropertyName value{"_value"};
};
const CubeFilterNames& Names()
{
    static const CubeFilterNames names;
    return names;
}

Shader* FindHiddenShader(const char* name)
{
    // A missing mapper, an unknown name and an unsupported shader all give null, and callers then
    // stop before drawing. The lookup is repeated per call, so Resolve compares against the shader
    // now in force.
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(core::string(name)) : nullptr;
    // A shader that did not compile would draw the error colour into the probe's levels.
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}

// The kept material while it still draws with `shader`: after a clean-up the identifier may name
// another object, and a changed script mapper may name another shader.
Material* Resolve(const PPtr<Material>& material, const Shader* shader)
{
    Material* found = ObjectCastIfOfClass<Material>(Object::IDToPointer(material.GetInstanceID()));
    return found != nullptr && shader != nullptr && found->GetShader() == shader ? found : nullptr;
}

// Both convolution materials, made together on first use; nothing is made while one is missing.
bool EnsureConvolutionMaterials(Material*& blurMaterial, Material*& copyMaterial)
{
    Shader* copy = FindHiddenShader("Hidden/CubeCopy");
    Shader* blur = FindHiddenShader("Hidden/CubeBlur");
    if (copy == nullptr || blur == nullptr)
        return false;
    blurMaterial = Resolve(gMaterials.blur, blur);
    copyMaterial = Resolve(gMaterials.copy, copy);
    if (blurMaterial != nullptr && copyMaterial != nullptr)
        return true;
    copyMaterial = Material::CreateMaterial(*copy, kCubeFilterHideFlags);
    blurMaterial = Material::CreateMaterial(*blur, kCubeFilterHideFlags);
    gMaterials.copy = PPtr<Material>(copyMaterial);
    gMaterials.blur = PPtr<Material>(blurMaterial);
    return copyMaterial != nullptr && blurMaterial != nullptr;
}

// Opens a device frame when none is open, closed again at the end of the scope.
class CubeFilterFrame
{
public:
    explicit CubeFilterFrame(GfxDevice& device) : m_Device(device), m_Began(!device.IsInsideFrame())
    {
        if (m_Began)
            device.BeginFrame();
    }
    ~CubeFilterFrame()
    {
        if (m_Began)
            m_Device.EndFrame();
    }

private:
    GfxDevice& m_Device;
    bool m_Began;
};

// Draws level `mip` of target for every face of the mask, the depth stepping down per face.
void DrawLevel(GfxDevice& device, MaterialStateCache& cache, Material* material, RenderTexture* target, int mip,
               int faceMask, float& depth, const std::function<void(MaterialStateCache&)>& setProperties)
{
    for (int face = 0; face < 6; ++face)
    {
        if ((faceMask & (1 << face)) == 0)
            continue;
        cache.SetMaterial(material);
        // Values are set again for each face because RenderCubemapFaceQuad clears the cache's
        // properties after handing them on; set once before the loop, they would reach the first
        // face alone.
        setProperties(cache);
        RenderCubemapFaceQuad(device, cache, target, mip, depth, face);
        depth -= kQuadDepthStep;
    }
}

// The level of detail the finished chain reads at level l (r = l / 6): the blurred level matching a
// cone that widens with r^1.9.
float RemapLevelOfDetail(float r, int width, bool lastLevel)
{
    if (lastLevel)
        return 7.0f;
    const float o = (float)((double)std::pow(r, 1.9f) * (double)(2 * width));
    int a = 7;
    // Finds a with 2^(a+1) <= o < 2^(a+2), and the return interpolates linearly inside that range.
    // Level 1 of a 128 cube has r = 1/6, so o is about 0.0332 x 256 = 8.51; a stops at 2, low is
    // 8, high is 16, and the result is about 2.06. From o = 512 up, a stays at 7 and the fraction
    // reaches 1 or more.
    while (a > -64 && std::ldexp(1.0f, a + 1) > o)
        --a;
    const float low = std::ldexp(1.0f, a + 1), high = std::ldexp(1.0f, a + 2);
    return (float)a + (o - low) / (high - low);
}
} // namespace

float CubemapConvolutionLevelOfDetail(unsigned level, int width)
{
    // Summed a sixth at a time, as the chain walks its levels.
    float r = 0.0f;
    for (unsigned l = 1; l <= level; ++l)
        r += 1.0f / 6.0f;
    return RemapLevelOfDetail(r, width, width > 0 && (width >> level) == 1);
}

void RenderCubemapFaceQuad(GfxDevice& device, MaterialStateCache& cache, RenderTexture* target, int mip, float depth,
                           int face)
{
    RenderTexture::SetActive(target, mip, (CubemapFace)face, 0);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Some drivers lose a freshly bound target's contents unless it is cleared first.
    if (caps.gles.hasAdrenoWorkarounds || caps.gles.hasPowerVROrMaliWorkarounds)
        device.Clear(7, ColorRGBAf(1, 0, 0, 0), 1.0f, 0);
    // Pending values are applied first, the properties are then handed to the device, and the
    // cache's own are cleared, so that nothing set for this quad carries over to the next.
    cache.ApplyPendingValues();
    device.SetShaderPropertiesCopied(cache.GetProperties());
    cache.GetProperties().Clear(true);
    device.ImmediateBegin(kPrimitiveQuads, cache.GetChannels());
    for (int corner = 0; corner < 4; ++corner)
    {
        const float* d = kFaceDirections[face][corner];
        // The texture coordinate is given before the vertex it belongs to. For face 0, corner (0,
        // 0) carries direction (1, 1, 1) and corner (1, 1) carries (1, -1, -1); interpolation
        // between the corners gives a cube direction at each pixel.
        device.ImmediateTexCoordAll(d[0], d[1], d[2]);
        device.ImmediateVertex(kQuadCorners[corner][0], kQuadCorners[corner][1], depth);
    }
    device.ImmediateEnd();
}

// The first loop blurs the levels from firstMip to lastMip, each from the one before. Then either
// the finished chain is remapped into texture, or the odd levels are copied back from scratch.
// With continuing set, scratch is taken to hold the odd level below firstMip from an earlier call.
int CubemapGPUConvolution(RenderTexture* texture, RenderTexture* scratch, bool continuing, int faceMask, unsigned firstMip,
                          unsigned lastMip, bool finalize)
{
    Material* blurMaterial = nullptr;
    Material* copyMaterial = nullptr;
    if (texture == nullptr || scratch == nullptr || !EnsureConvolutionMaterials(blurMaterial, copyMaterial))
        return -1;
    // Point filtering keeps a pass to the exact level asked for, without mixing in its neighbours.
    // A call that returns 0 leaves it in force on texture; trilinear comes back with a result of
    // 1.
    texture->SetFilterMode(kFilterPoint);
    scratch->SetFilterMode(kFilterPoint);
    GfxDevice& device = GetGfxDevice();
    // Declared before the matrix scope and the cache, so it is destroyed after them and the frame
    // ends last.
    CubeFilterFrame frame(device);
    RenderTexture::SetActive(texture, 0, (CubemapFace)0, 0);
    GfxDeviceMatricesScope matrices(device);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
    MaterialStateCache cache(device);
    const CubeFilterNames& names = Names();
    const int width = texture->GetWidth();
    float depth = kFirstQuadDepth;

    bool result = false;
    for (unsigned i = 1; (width >> i) > 0; ++i)
    {
        if (i > lastMip)
            continue;
        if (i >= firstMip)
        {
            const bool odd = (i & 1u) != 0;
            RenderTexture* source = odd ? texture : scratch;
            RenderTexture* destination = odd ? scratch : texture;
            // Width of one texel of the source level on a cube face that spans 2 units: for a 128
            // cube, level 1 gets 1/64 and level 2 gets 2/64. The loop condition rules out a width
            // below 2 here, so the divisor is at least 1.
            const float texel = std::ldexp(1.0f, (int)i - 1) / (float)(width >> 1);
            DrawLevel(device, cache, blurMaterial, destination, (int)i, faceMask, depth, [&](MaterialStateCache& c) {
                c.SetTexture(names.mainTex, source);
                c.SetFloat(names.texel, texel);
                c.SetFloat(names.scale, 1.0f);
                c.SetFloat(names.radius, 3.0f);
                c.SetFloat(names.level, (float)(i - 1));
            });
        }
        // When the first level to blur is even, it reads an odd level from scratch that this call
        // has not written. For firstMip 2, level 1 of texture is copied into scratch here, one
        // turn before level 2 needs it.
        if (i + 1 == firstMip && (i & 1u) != 0 && texture != scratch && !continuing)
            DrawLevel(device, cache, copyMaterial, scratch, (int)i, faceMask, depth, [&](MaterialStateCache& c) {
                c.SetTexture(names.mainTex, texture);
                c.SetFloat(names.level, (float)i);
            });
        // Ends up true only when the 1-pixel level was reached, meaning it was not past lastMip.
        result = (width >> i) == 1;
    }

    if (result && finalize)
    {
        // Fills the gaps in scratch before the remap overwrites texture. For a 128 cube with
        // firstMip 2, levels 0, 1, 2, 4 and 6 are copied, while 3, 5 and 7 were blurred into
        // scratch already.
        for (unsigned j = 0; (width >> j) > 0; ++j)
            if (j < firstMip || (j & 1u) == 0)
                DrawLevel(device, cache, copyMaterial, scratch, (int)j, faceMask, depth, [&](MaterialStateCache& c) {
                    c.SetTexture(names.mainTex, texture);
                    c.SetFloat(names.level, (float)j);
                });
        scratch->SetFilterMode(kFilterTrilinear);
        for (unsigned l = 1; (width >> l) > 0; ++l)
        {
            const float lod = CubemapConvolutionLevelOfDetail(l, width);
            DrawLevel(device, cache, copyMaterial, texture, (int)l, faceMask, depth, [&](MaterialStateCache& c) {
                c.SetTexture(names.mainTex, scratch);
                c.SetFloat(names.level, lod);
            });
        }
        result = (faceMask & (1 << 5)) != 0;
    }
    else if (texture != scratch)
    {
        result = false;
        for (unsigned m = 1; (width >> m) > 0; m += 2)
        {
            if (m < firstMip || m > lastMip)
                continue;
            for (int face = 0; face < 6; ++face)
            {
                if ((faceMask & (1 << face)) == 0)
                    continue;
                cache.SetMaterial(copyMaterial);
                cache.SetTexture(names.mainTex, scratch);
                cache.SetFloat(names.level, (float)m);
                RenderCubemapFaceQuad(device, cache, texture, (int)m, depth, face);
                depth -= kQuadDepthStep;
                result = (width >> m) == 1 && (faceMask & (1 << 5)) != 0;
            }
        }
    }

    RenderTexture::SetBackbufferActive();
    if (result)
        texture->SetFilterMode(kFilterTrilinear);
    return result ? 1 : 0;
}

bool CubemapGPUBlend(Texture* a, Texture* b, float t, RenderTexture* target)
{
    Shader* shader = FindHiddenShader("Hidden/CubeBlend");
    if (shader == nullptr)
        return false;
    Material* blend = Resolve(gMaterials.blend, shader);
    if (blend == nullptr)
    {
        blend = Material::CreateMaterial(*shader, kCubeFilterHideFlags);
        gMaterials.blend = PPtr<Material>(blend);
    }
    if (target == nullptr || blend == nullptr)
        return false;
    const CubeFilterNames& names = Names();
    const float weight = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    blend->SetFloat(names.value, weight);

    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(target, 0, (CubemapFace)0, 0);
    GfxDeviceMatricesScope matrices(device);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
    MaterialStateCache cache(device);
    const int width = target->GetWidth();
    // The break after the faces ends this loop. When the target has mips and does not generate
    // them itself, a width of 16 gives levels 0 to 4, as 16 >> 5 is 0.
    for (int m = 0;; ++m)
    {
        for (int face = 0; face < 6; ++face)
        {
            cache.SetMaterial(blend);
            cache.SetTexture(names.texA, a);
            cache.SetTexture(names.texB, b);
            cache.SetFloat(names.value, weight);
            cache.SetFloat(names.level, (float)m);
            RenderCubemapFaceQuad(device, cache, target, m, kFirstQuadDepth, face);
        }
        // A target without a chain of its own has no level past 0 to draw.
        if (target->GetGenerateMips() || !target->GetMipMap() || (width >> (m + 1)) == 0)
            break;
    }
    RenderTexture::SetBackbufferActive();
    return true;
}
