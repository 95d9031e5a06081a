#pragma once
// Render-target setups turned into GL framebuffer objects: one object per distinct attachment
// combination, created on first use; the pending setup (asked for) and the current one (bound in GL);
// viewport and scissor applied lazily; clears, invalidation of don't-care contents, and the tear-down
// of every cached object that refers to a surface being destroyed. One instance per GL context.
#include <cstdint>
#include <map>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"

class GfxDeviceGLES;

// The cache key of one attachment combination.
struct GLESRenderTargetSetup
{
    uint32_t colorCount;
    TextureID colorTextures[8];
    uint32_t colorBuffers[8];
    TextureID depthTexture;
    uint32_t depthBuffer;
    uint32_t stencilBuffer;
    uint32_t mipLevel;
    int32_t depthSlice;
    int32_t cubemapFace;
    bool hasDepth;

    explicit GLESRenderTargetSetup(const GfxRenderTargetSetup& setup);
    bool operator<(const GLESRenderTargetSetup& o) const;
    // Whether a surface is one of the key's attachments.
    bool RefersTo(const RenderSurfaceGLES* surface) const;
};

namespace gles
{
// Zero-filled setup with one colour (when given) and a depth surface, cube face -1.
void FillRenderTargetSetup(GfxRenderTargetSetup* setup, RenderSurfaceBase* color, RenderSurfaceBase* depth);
}

class GfxFramebufferGLES
{
public:
    enum Builtin { kDefault = 0, kPending = 1, kCurrent = 2 };

    GfxFramebufferGLES(GfxDeviceGLES& device, void* context);
    ~GfxFramebufferGLES();
    GfxFramebufferGLES(const GfxFramebufferGLES&) = delete;
    GfxFramebufferGLES& operator=(const GfxFramebufferGLES&) = delete;

    gl::FramebufferHandle GetFramebufferName(const GfxRenderTargetSetup& setup);
    gl::FramebufferHandle GetFramebufferNameFromColorAttachment(RenderSurfaceBase* color);
    gl::FramebufferHandle GetFramebufferNameFromDepthAttachment(RenderSurfaceBase* depth);
    int GetSamplesCount() const { return m_Samples; }

    void Activate(const GfxRenderTargetSetup& setup);
    void Activate(Builtin which, bool discardContents);
    // Binds the pending setup before anything draws, clears or reads.
    void Prepare();
    void MakeCurrentFramebuffer(Builtin which);
    void FallbackToValidFramebufferState();
    void InvalidateActiveFramebufferState();

    void SetViewport(const RectT<int>& rect);
    void SetScissor(const RectT<int>& rect);
    void ApplyViewport();
    void ApplyScissor();

    // flags: 1 colour, 2 depth, 4 stencil.
    void Clear(unsigned flags, const ColorRGBAf& color, float depth, int stencil);
    void DiscardContents(RenderSurfaceBase* surface);
    void InvalidateAttachments();
    void InvalidateAttachments(const bool* colors, bool depth);
    void TryInvalidateDefaultFramebufferDepth();

    void SetupDefaultFramebuffer(RenderSurfaceBase** colorOut, RenderSurfaceBase** depthOut, gl::FramebufferHandle name);
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    void EnsureDefaultFBOInited();
    void ActiveContextChanged(RenderSurfaceBase** colorOut, RenderSurfaceBase** depthOut);

    // Deletes every cached object that refers to the surface, then its GL objects.
    void ReleaseFramebuffer(RenderSurfaceBase* surface);
    void AddRenderSurfaceToDeferredFBOInvalidateList(const RenderSurfaceGLES* surface);
    void ProcessInvalidatedRenderSurfaces();
    void CleanupFBOMapForTextureID(TextureID id);
    void CleanupFBOMapForRBID(uint32_t name);
    // The context was lost: forget every object without deleting it.
    void Invalidate();

    const GfxRenderTargetSetup& GetCurrentSetup() const { return m_CurrentSetup; }
    const GfxRenderTargetSetup& GetPendingSetup() const { return m_PendingSetup; }
    gl::FramebufferHandle GetCurrentFramebufferName() const { return m_CurrentName; }
    gl::FramebufferHandle GetPendingFramebufferName() const { return m_PendingName; }
    gl::FramebufferHandle GetDefaultFramebufferName() const { return m_DefaultName; }
    RenderSurfaceGLES* GetDefaultColorSurface() { return &m_DefaultColor; }
    RenderSurfaceGLES* GetDefaultDepthSurface() { return &m_DefaultDepth; }
    const RectT<int>& GetPendingViewport() const { return m_PendingViewport; }
    size_t GetCachedFramebufferCount() const { return m_Cache.size(); }
    void* GetContext() const { return m_Context; }
    GfxDeviceGLES& GetDevice() { return m_Device; }

private:
    typedef std::map<GLESRenderTargetSetup, gl::FramebufferHandle> Cache;
    void DeleteCachedFramebuffer(Cache::iterator it);
    bool SetupRefersTo(const GfxRenderTargetSetup& setup, const RenderSurfaceBase* surface) const;

    GfxDeviceGLES& m_Device;
    ApiGLES& m_Api;
    Cache m_Cache;
    int m_Samples = 0;
    GfxRenderTargetSetup m_DefaultSetup;
    GfxRenderTargetSetup m_CurrentSetup;
    gl::FramebufferHandle m_CurrentName;
    RectT<int> m_AppliedViewport;
    RectT<int> m_AppliedScissor;
    bool m_CurrentValid = false;
    GfxRenderTargetSetup m_PendingSetup;
    gl::FramebufferHandle m_PendingName;
    RectT<int> m_PendingViewport;
    RectT<int> m_PendingScissor;
    bool m_PendingValid = false;
    bool m_NeedsApply = true;
    void* m_Context;
    gl::FramebufferHandle m_DefaultName;
    RenderSurfaceGLES m_DefaultColor;
    RenderSurfaceGLES m_DefaultDepth;
    dynamic_array<TextureID> m_DeferredTextures{kMemGfxDevice};
    dynamic_array<uint32_t> m_DeferredRenderbuffers{kMemGfxDevice};
    bool m_DefaultRegistered = false;

public:
    // The blit program and its geometry, created on first use.
    struct BlitQuad
    {
        uint32_t program = 0, vertexBuffer = 0, indexBuffer = 0;
        int texLocation = -1, uvLocation = -1;
        const DeviceDepthState* depth = nullptr;
        const DeviceStencilState* stencil = nullptr;
        const DeviceBlendState* blend = nullptr;
        const DeviceRasterState* raster = nullptr;
    };
    BlitQuad& GetBlitQuad() { return m_BlitQuad; }

private:
    BlitQuad m_BlitQuad;
};
