#pragma once
// Copies out of the current render target: into a render texture (grab), into CPU memory
// (read-back), multisample resolves and depth copies; and the built-in textured-triangle program
// that draws one texture into another where GL has no direct copy.
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"

class GfxFramebufferGLES;
struct RenderSurfaceGLES;

namespace gles
{
// A CPU image to read into: rows of rowBytes from the bottom row up, dataSize bytes in all.
struct ReadbackTargetGLES
{
    TextureFormat format;
    int width, height, rowBytes;
    uint8_t* data;
    size_t dataSize;
};

// alphaMode: 0 writes alpha 1, 1 keeps the sampled alpha; conversion: 0 none, 1 linear to sRGB.
// Only the first call per framebuffer manager builds the program.
bool InitializeBlitFramebuffer(GfxFramebufferGLES& fb, int alphaMode, int conversion);
void UninitializeBlitFramebuffer(GfxFramebufferGLES& fb);
// Draws a source rectangle of the texture into a rectangle of the bound draw framebuffer.
void BlitFramebufferQuad(GfxFramebufferGLES& fb, int srcWidth, int srcHeight, TextureID texture, int srcX, int srcY, int srcW,
                         int srcH, int dstX, int dstY, int dstW, int dstH);

// Reads the rectangle (x, y, width, height) of colour 0 into the image at (destX, destY). The part
// that would fall outside the image (or its dataSize) is clipped away; nothing is written past it.
// False for image formats that cannot be read.
bool ReadbackImageGLES(GfxFramebufferGLES& fb, const ReadbackTargetGLES& image, int x, int y, int width, int height, int destX,
                       int destY);
void ResolveColorSurfaceGLES(GfxFramebufferGLES& fb, RenderSurfaceGLES* src, RenderSurfaceGLES* dst);
void ReadbackResolveMSAA(GfxFramebufferGLES& fb, RenderSurfaceGLES* dst, RenderSurfaceGLES* src);
void ReadbackDepthIntoRenderTexture(GfxFramebufferGLES& fb, RenderSurfaceGLES* dst);
void GrabIntoRenderTextureGLES(GfxFramebufferGLES& fb, RenderSurfaceGLES* dst, int x, int y, int width, int height);
}
