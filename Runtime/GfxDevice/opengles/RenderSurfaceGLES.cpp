/*
 * Creates, shares and destroys the GL objects behind render surfaces. Creation sets the format,
 * clamps the sample count, reserves a texture name if the surface has a texture ID, and then
 * allocates storage; surfaces without a texture get renderbuffers instead. An eye texture is first
 * offered to the VR device, which may fill it or supply its own. Aliases share one heap-allocated
 * counter, and the GL objects go when the last holder is destroyed. Dummy surfaces get their
 * counter and map record but no GL storage.
 */
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/VRDeviceInterface.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
// The result is at least 1, also when GL reports 0. Levels other than ES 3 and core are treated as
// single-sampled without asking GL.
int MaxSamplesGLES(ApiGLES& api)
{
    if (!IsGfxLevelES3(api.GetLevel()) && !IsGfxLevelCore(api.GetLevel()))
        return 1;
    const int samples = api.Get(GL_MAX_SAMPLES);
    return samples > 1 ? samples : 1;
}

void BindSurfaceTextureGLES(GfxDeviceGLES& device, TextureID id)
{
    const GfxTextureParam param = {0, 0, id};
    device.SetTextures(kShaderFragment, 1, &param);
}

typedef GLboolean (*IsTextureGLES)(GLuint texture);

// An eye texture is the VR device's to store first. It either fills the storage of the name given
// (true, nothing handed back) or hands back a GL texture of its own, which the surface then uses and
// never deletes. A value handed back that names no texture leaves the surface to make its own.
// Offered before the surface's texture is first bound, so that no binding of a name given up stays.
bool OfferEyeTextureGLES(GfxDeviceGLES& device, RenderSurfaceGLES& s, GLESTexture& record)
{
    IVRDevice* vr = GetIVRDevice();
    if (vr == nullptr)
        return false;
    bool separate = false;
    void* deviceTexture = nullptr;
    if (!vr->CreateEyeTextureResources(reinterpret_cast<void*>((uintptr_t)record.name), &s, &separate, &deviceTexture))
        return false;
    // True with no texture handed back means the device filled the storage of the given name, so
    // just the sizes below need recording.
    if (deviceTexture != nullptr)
    {
        const uintptr_t handed = reinterpret_cast<uintptr_t>(deviceTexture);
        const uint32_t name = (uint32_t)handed;
        const IsTextureGLES isTexture = reinterpret_cast<IsTextureGLES>(gles::GetProcAddress_core("glIsTexture"));
        // GL names have 32 bits. A handed value of 0x100000005 would be cut to 5, which might be
        // an unrelated texture, so a value that changes in the cast is refused, as is one that
        // cannot be checked with glIsTexture.
        if ((uintptr_t)name != handed || isTexture == nullptr || isTexture(name) != GL_TRUE)
        {
            DebugStringToFile(Format("VR: the device's eye texture %lu is no GL texture; the engine makes its own.",
                                     (unsigned long)handed)
                                  .c_str(),
                              0, __FILE__, __LINE__, kLogModeError);
            return false;
        }
        // If the device returns the name it was given, there is nothing to swap. Otherwise the
        // name generated for the surface is deleted, since nothing will use it, and external marks
        // the new one as not owned here.
        if (name != record.name)
        {
            uint32_t own = record.name;
            gles::DeleteTexture(device.GetApi(), own);
            record.name = name;
            record.external = true;
        }
    }
    record.width = s.width;
    record.height = s.height;
    record.depth = s.dim == kTexDimCUBE ? 6 : s.depth;
    record.mipCount = 1;
    return true;
}
}

namespace gles
{
bool IsDummySurface(const RenderSurfaceBase* surface) { return surface && (surface->flags & kSurfaceCreatePlatformFailed) != 0; }

// Counts the halvings of the largest side down to 1, plus the base level: 256x64x1 takes 8
// halvings and gives 9 levels, and 100 goes 50, 25, 12, 6, 3, 1 and gives 7.
int CalculateMipMapCount3D(int width, int height, int depth)
{
    int largest = width > height ? width : height;
    largest = largest > depth ? largest : depth;
    int bits = 0;
    while (largest > 1)
    {
        largest >>= 1;
        ++bits;
    }
    return bits + 1;
}

// Generates a name but no storage; InitRenderSurfaceGLES allocates that. A surface with no texture
// ID, or one that already has a renderbuffer, is just looked up.
GLESTexture* EnsureTextureCreated(GfxDeviceGLES& device, RenderSurfaceGLES* s)
{
    if (!s->textureID.IsValid() || s->colorBuffer != 0)
        return QueryNativeTexture(s->textureID);
    GLESTexture* record = TextureIdMapGLES_QueryOrAlloc(s->textureID);
    // A record that already has a name keeps it, so no existing texture is replaced or lost.
    if (record && record->name == 0)
    {
        record->name = GenTexture(device.GetApi());
        record->dim = s->dim;
    }
    return record;
}

void CreateRenderSurfaceCommon(GfxDeviceGLES& device, RenderSurfaceGLES* s)
{
    // The counter lives on the heap because aliases of the surface share it; the creator holds the
    // first reference.
    s->refCount = OSTRA_NEW(int, kMemGfxDevice)(1);
    const int maxSamples = MaxSamplesGLES(device.GetApi());
    // The clamped count is written back to the surface: a request for 8 where GL allows 4 becomes
    // 4, and 0 becomes 1 below.
    if (s->samples > maxSamples)
        s->samples = maxSamples;
    if (s->samples < 1)
        s->samples = 1;
    // A dummy surface gets its record but no GL objects.
    GLESTexture* record = IsDummySurface(s) ? (s->textureID.IsValid() ? TextureIdMapGLES_QueryOrAlloc(s->textureID) : nullptr)
                                            : EnsureTextureCreated(device, s);
    if (record)
        record->format = s->format;
}

// Gives the surface its storage in one of three ways: from the VR device, as a texture, or as
// renderbuffers. The name must already have been generated by CreateRenderSurfaceCommon, since a
// record without one falls through to renderbuffers.
void InitRenderSurfaceGLES(GfxDeviceGLES& device, RenderSurfaceGLES& s, gl::TextureSrgbDecode srgbDecode)
{
    ApiGLES& api = device.GetApi();
    const TranslateGLES& translate = device.GetTranslate();
    GLESTexture* record = QueryNativeTexture(s.textureID);
    // The offer stands last in the chain because it can replace the name in the record, so it must
    // not run for surfaces that fail the other tests.
    const bool provided = record != nullptr && record->name != 0 && s.colorSurface &&
                          (s.flags & kSurfaceCreateVREyeTexture) != 0 && OfferEyeTextureGLES(device, s, *record);
    BindSurfaceTextureGLES(device, s.textureID);
    if (record)
        record->internalFormat = translate.GetFormatDesc(s.format).internalFormat;
    if (provided)
    {
        if (s.dim == kTexDim2D)
        {
            api.BindTexture(record->name, kTexDim2D);
            TextureSampler(api, translate, kTexDim2D, 1, 1, 0, 0.0f, false, 2, srgbDecode);
        }
        return;
    }
    if (record && record->name != 0)
    {
        const bool mips = (s.flags & kSurfaceCreateMipmap) != 0;
        // Depth counts just for 3D textures, whose slices shrink with each level. A 64x64 array of
        // 128 slices gets 7 levels, a 64x64x128 volume 8.
        const int mipCount = mips ? CalculateMipMapCount3D(s.width, s.height, s.dim == kTexDim3D ? s.depth : 1) : 1;
        const int levels = CreateTexture(api, translate, record->name, s.dim, s.format, mipCount, s.width, s.height, s.depth);
        record->width = s.width;
        record->height = s.height;
        record->depth = s.dim == kTexDimCUBE ? 6 : s.depth;
        // Records the count CreateTexture returned, which need not be the one asked for.
        record->mipCount = levels;
        if (s.dim == kTexDim2D)
        {
            api.BindTexture(record->name, kTexDim2D);
            TextureSampler(api, translate, kTexDim2D, 1, 1, 0, 0.0f, mips, 2, srgbDecode);
        }
        return;
    }
    if (s.colorBuffer == 0)
        s.colorBuffer = CreateRenderbuffer(api, translate, s.samples, s.format, s.width, s.height);
    const bool depthStencil = (translate.GetFormatDesc(s.format).flags & (gl::kFormatDepth | gl::kFormatStencil)) ==
                              (gl::kFormatDepth | gl::kFormatStencil);
    // Without packed depth-stencil the stencil needs a renderbuffer of its own. It takes the same
    // sample count as the depth one, because a framebuffer's attachments have to agree on that.
    if (s.stencilBuffer == 0 && GetGraphicsCaps().hasDepthCubemaps && !translate.GetFeatures().hasPackedDepthStencil && depthStencil)
        s.stencilBuffer = CreateRenderbuffer(api, translate, s.samples, gl::kTexFormatStencil8, s.width, s.height);
}

void CreateColorRenderSurface(GfxDeviceGLES& device, RenderSurfaceGLES* s, gl::TexFormat format)
{
    // Set first, because both steps below read the format from the surface.
    s->format = format;
    CreateRenderSurfaceCommon(device, s);
    if (!IsDummySurface(s))
        InitRenderSurfaceGLES(device, *s, gl::kTextureSrgbDecode);
}

void CreateDepthRenderSurface(GfxDeviceGLES& device, RenderSurfaceGLES* s, gl::TexFormat format)
{
    s->format = format;
    CreateRenderSurfaceCommon(device, s);
    if (IsDummySurface(s))
        return;
    InitRenderSurfaceGLES(device, *s, gl::kTextureSrgbDecode);
    const GLESTexture* record = QueryNativeTexture(s->textureID);
    ApiGLES& api = device.GetApi();
    // Comparison sampling is set up for shadow maps alone. Multisampled textures accept no sampler
    // parameters, and ES 2 has no compare mode in its core.
    if (record && record->name != 0 && (s->flags & kSurfaceCreateShadowmap) && s->samples < 2 && api.GetLevel() != kGfxLevelES2 &&
        api.glTexParameteri)
    {
        const GLenum target = device.GetTranslate().GetTextureTarget(s->dim);
        api.BindTexture(record->name, s->dim);
        api.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        // A lookup compares its reference depth with the stored one and gives 1 where the
        // reference is less or equal, that is, where the point is not behind the stored surface.
        api.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
}

// Makes s a further holder of another surface's GL objects. It must already carry that surface's
// counter and a texture ID of its own; id is the original's.
void AliasRenderSurface(RenderSurfaceGLES* s, TextureID id)
{
    if (s->refCount)
        __atomic_add_fetch(s->refCount, 1, __ATOMIC_RELAXED);
    if (!id.IsValid())
        return;
    if (const GLESTexture* original = QueryNativeTexture(id))
    {
        // Taken by value, so that registering the new entry does not depend on a record inside the
        // map being changed.
        const GLESTexture copy = *original;
        RegisterNativeTextureCopy(s->textureID, copy);
    }
}

void DestroyRenderSurface(GfxDeviceGLES& device, RenderSurfaceGLES* s)
{
    // With two holders the first call brings the counter from 2 to 1 and leaves the GL objects
    // alone; the second reaches 0 and goes on to delete them. A surface without a counter counts
    // as the sole holder.
    if (s->refCount && __atomic_sub_fetch(s->refCount, 1, __ATOMIC_ACQ_REL) > 0)
    {
        // An alias: only its own map entry goes.
        if (s->textureID.IsValid())
            FreeNativeTexture(s->textureID);
        s->refCount = nullptr;
        return;
    }
    if (s->refCount)
        OSTRA_DELETE(s->refCount, kMemGfxDevice);
    s->refCount = nullptr;
    if (s->textureID.IsValid())
        device.DeleteTexture(s->textureID);
    DeleteRenderbuffer(device.GetApi(), s->colorBuffer);
    DeleteRenderbuffer(device.GetApi(), s->stencilBuffer);
    // Zero means no renderbuffer, which is what InitRenderSurfaceGLES tests before it creates one.
    s->colorBuffer = 0;
    s->stencilBuffer = 0;
}
}
