// The render-target side of the OpenGL ES device: surfaces, setups and the framebuffer manager of
// each GL context.
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/VRDeviceInterface.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/GfxDevice/opengles/ReadbackGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"

// The render textures' flag for surfaces made for a VR device (the textures sit above this device).
static const uint32_t kRTSurfaceVRProvidedGLES = 0x400;

namespace
{
const uint32_t kSurfaceCreateSRGBGLES = 0x04;
}

GfxFramebufferGLES& GfxDeviceGLES::GetFramebuffer()
{
    if (m_Framebuffer)
        return *m_Framebuffer;
    void* handle = m_ContextManager && m_ContextManager->GetCurrent() ? m_ContextManager->GetCurrent()->handle : nullptr;
    GfxFramebufferGLES*& fb = m_Framebuffers[handle];
    if (!fb)
    {
        fb = OSTRA_NEW(GfxFramebufferGLES, kMemGfxDevice)(*this, handle);
        const gl::FramebufferHandle defaultFBO = m_ContextManager ? m_ContextManager->GetDefaultFBO() : gl::FramebufferHandle(0);
        const bool first = m_Framebuffers.size() == 1;
        fb->SetupDefaultFramebuffer(first ? &m_BackBufferColor : nullptr, first ? &m_BackBufferDepth : nullptr, defaultFBO);
        // The window's size, until the screen code hands its own back-buffer description.
        for (RenderSurfaceGLES* s : {fb->GetDefaultColorSurface(), fb->GetDefaultDepthSurface()})
        {
            s->width = ContextGLES::GetWidth();
            s->height = ContextGLES::GetHeight();
        }
        fb->GetDefaultColorSurface()->format = GetTranslate().GetRenderTextureFormat(0, 0);
        fb->GetDefaultDepthSurface()->format = gl::kTexFormatDepth24;
        fb->Activate(GfxFramebufferGLES::kDefault, false);
    }
    m_Framebuffer = fb;
    return *fb;
}

void GfxDeviceGLES::SetRenderTargets(const GfxRenderTargetSetup& setup) { GetFramebuffer().Activate(setup); }

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceHandle srcHandle, RenderSurfaceHandle dstHandle)
{
    if (!srcHandle.IsValid() || !dstHandle.IsValid())
        return;
    RenderSurfaceGLES* src = static_cast<RenderSurfaceGLES*>(srcHandle.object);
    RenderSurfaceGLES* dst = static_cast<RenderSurfaceGLES*>(dstHandle.object);
    if (!src->colorSurface || !dst->colorSurface)
    {
        DebugStringToFile("RenderTexture: Resolving non-color surfaces.", 0, __FILE__, __LINE__, kLogModeWarning);
        return;
    }
    const GLESTexture* record = gles::QueryNativeTexture(dst->textureID);
    if (!src->colorBuffer || !record || !record->name)
    {
        DebugStringToFile("RenderTexture: Resolving NULL buffers.", 0, __FILE__, __LINE__, kLogModeWarning);
        return;
    }
    TextureMemoryBarrier(dst->textureID, gl::kBarrierFramebuffer, true);
    GfxFramebufferGLES& fb = GetFramebuffer();
    fb.Prepare();
    gles::ResolveColorSurfaceGLES(fb, src, dst);
}

void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle depthHandle)
{
    if (!depthHandle.IsValid())
        return;
    RenderSurfaceGLES* dst = static_cast<RenderSurfaceGLES*>(depthHandle.object);
    TextureMemoryBarrier(dst->textureID, gl::kBarrierFramebuffer, true);
    GfxFramebufferGLES& fb = GetFramebuffer();
    fb.Prepare();
    gles::ReadbackDepthIntoRenderTexture(fb, dst);
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceHandle& rs)
{
    if (rs.IsValid())
        GetFramebuffer().DiscardContents(rs.object);
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderColorSurface(int index) const
{
    if (!m_Framebuffer || index < 0 || index >= 8)
        return RenderSurfaceHandle(index == 0 ? m_BackBufferColor : nullptr);
    const GfxRenderTargetSetup& pending = m_Framebuffer->GetPendingSetup();
    if (index >= pending.colorCount)
        return RenderSurfaceHandle();
    RenderSurfaceBase* s = pending.color[index];
    if (s == m_Framebuffer->GetDefaultColorSurface())
        s = m_BackBufferColor;
    return RenderSurfaceHandle(s);
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderDepthSurface() const
{
    if (!m_Framebuffer)
        return RenderSurfaceHandle(m_BackBufferDepth);
    RenderSurfaceBase* s = m_Framebuffer->GetPendingSetup().depth;
    if (s == m_Framebuffer->GetDefaultDepthSurface())
        s = m_BackBufferDepth;
    return RenderSurfaceHandle(s);
}

int GfxDeviceGLES::GetActiveRenderTargetCount() const { return m_Framebuffer ? m_Framebuffer->GetPendingSetup().colorCount : 1; }

int GfxDeviceGLES::GetCurrentTargetAA() const
{
    const RenderSurfaceHandle color = GetActiveRenderColorSurface(0);
    return color.IsValid() && color.object->samples > 1 ? color.object->samples : 1;
}

size_t GfxDeviceGLES::RenderSurfaceStructMemorySize(bool) { return sizeof(RenderSurfaceGLES); }

bool GfxDeviceGLES::CreateColorRenderSurfacePlatform(RenderSurfaceBase* rs, RenderTextureFormat format)
{
    const gl::TexFormat glFormat = GetTranslate().GetRenderTextureFormat(format, (rs->flags & kSurfaceCreateSRGBGLES) ? 1 : 0);
    if (glFormat == gl::kTexFormatNone || glFormat == gl::kTexFormatInvalid)
        return false;
    // An eye texture (flag 0x400) is offered to the VR device as its GL texture is made.
    gles::CreateColorRenderSurface(*this, static_cast<RenderSurfaceGLES*>(rs), glFormat);
    return true;
}

bool GfxDeviceGLES::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* rs, DepthBufferFormat format)
{
    const gl::TexFormat glFormat = GetTranslate().GetDepthFormat(format);
    if (glFormat == gl::kTexFormatNone)
        return false;
    gles::CreateDepthRenderSurface(*this, static_cast<RenderSurfaceGLES*>(rs), glFormat);
    return true;
}

void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurfaceBase* rs)
{
    GfxFramebufferGLES& current = GetFramebuffer();
    // Other contexts cannot touch their objects now; they forget them when they are current again.
    for (auto& entry : m_Framebuffers)
        if (entry.second != &current)
            entry.second->AddRenderSurfaceToDeferredFBOInvalidateList(static_cast<RenderSurfaceGLES*>(rs));
    current.ReleaseFramebuffer(rs);
    // The VR device hears of its eye texture last.
    if (rs->colorSurface && (rs->flags & kRTSurfaceVRProvidedGLES) != 0)
        if (IVRDevice* vr = GetIVRDevice())
            vr->ReleaseEyeTextureResources(nullptr, rs);
}

void GfxDeviceGLES::AliasRenderSurfacePlatform(RenderSurfaceBase* rs, TextureID origTexID)
{
    gles::AliasRenderSurface(static_cast<RenderSurfaceGLES*>(rs), origTexID);
}

void GfxDeviceGLES::SetSurfaceFlags(RenderSurfaceHandle surf, uint32_t flags, uint32_t keepFlags)
{
    if (surf.IsValid())
        surf.object->flags = (surf.object->flags & keepFlags) | flags;
}

void GfxDeviceGLES::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDevice::SetBackBufferColorDepthSurface(color, depth);
    GetFramebuffer().SetBackBufferColorDepthSurface(color, depth);
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceBase* rs, const char* name)
{
    if (!rs || !name || gles::IsDummySurface(rs))
        return;
    const RenderSurfaceGLES* s = static_cast<RenderSurfaceGLES*>(rs);
    if (const GLESTexture* record = gles::QueryNativeTexture(s->textureID))
        gles::DebugLabel(m_Api, GetTranslate(), gl::kTexture, record->name, -1, name);
    else if (s->colorBuffer)
        gles::DebugLabel(m_Api, GetTranslate(), gl::kRenderbuffer, s->colorBuffer, -1, name);
}

// The colour surface is the destination; the depth surface of the grabbing texture copies nothing.
void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceHandle rs, RenderSurfaceHandle, int x, int y, int width, int height)
{
    if (!rs.IsValid() || !rs.object->colorSurface)
        return;
    GfxFramebufferGLES& fb = GetFramebuffer();
    fb.Prepare();
    gles::GrabIntoRenderTextureGLES(fb, static_cast<RenderSurfaceGLES*>(rs.object), x, y, width, height);
}

bool GfxDeviceGLES::ReadbackImageGLES(const gles::ReadbackTargetGLES& image, int left, int bottom, int width, int height, int destX,
                                      int destY)
{
    GfxFramebufferGLES& fb = GetFramebuffer();
    fb.Prepare();
    return gles::ReadbackImageGLES(fb, image, left, bottom, width, height, destX, destY);
}

bool GfxDeviceGLES::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY)
{
    gles::ReadbackTargetGLES target;
    target.format = image.GetFormat();
    target.width = image.GetWidth();
    target.height = image.GetHeight();
    target.rowBytes = image.GetRowBytes();
    target.data = image.GetImageData();
    // A view knows no buffer size of its own: its rows bound it.
    target.dataSize = image.GetImageData() && image.GetHeight() > 0 && image.GetRowBytes() > 0
                          ? (size_t)image.GetRowBytes() * (size_t)image.GetHeight()
                          : 0;
    return ReadbackImageGLES(target, left, bottom, width, height, destX, destY);
}
