#pragma once
// The OpenGL ES render surface: a colour or depth buffer behind a render texture or the back
// buffer, backed by a GL texture (when it has a TextureID) or a renderbuffer, plus a separate stencil
// renderbuffer where the device needs one. Aliases share one reference count.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"

class GfxDeviceGLES;
struct GLESTexture;

// Creation flags the GLES surfaces read besides the base ones.
enum
{
    kSurfaceCreateShadowmap = 0x08,
    kSurfaceCreateVREyeTexture = 0x400
};

struct RenderSurfaceGLES : RenderSurfaceBase
{
    int* refCount;          // shared by aliases; null until created
    uint32_t colorBuffer;   // colour or depth renderbuffer, 0 when none
    gl::TexFormat format;
    uint32_t stencilBuffer; // separate stencil renderbuffer, 0 when none
};

namespace gles
{
bool IsDummySurface(const RenderSurfaceBase* surface);
int CalculateMipMapCount3D(int width, int height, int depth);

// Create the GL objects of a surface whose base fields the device filled.
void CreateColorRenderSurface(GfxDeviceGLES& device, RenderSurfaceGLES* surface, gl::TexFormat format);
void CreateDepthRenderSurface(GfxDeviceGLES& device, RenderSurfaceGLES* surface, gl::TexFormat format);
void CreateRenderSurfaceCommon(GfxDeviceGLES& device, RenderSurfaceGLES* surface);
GLESTexture* EnsureTextureCreated(GfxDeviceGLES& device, RenderSurfaceGLES* surface);
void InitRenderSurfaceGLES(GfxDeviceGLES& device, RenderSurfaceGLES& surface, gl::TextureSrgbDecode srgbDecode);
// The surface's own texture ID names the GL texture of id from now on.
void AliasRenderSurface(RenderSurfaceGLES* surface, TextureID id);
// Drops one reference; the last one deletes the texture and renderbuffers.
void DestroyRenderSurface(GfxDeviceGLES& device, RenderSurfaceGLES* surface);
}
