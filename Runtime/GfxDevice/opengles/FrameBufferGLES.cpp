/*
 * A requested setup is reduced to a key of texture ids and renderbuffer names, which looks up or
 * builds a GL framebuffer in a sorted map. Activate flushes pending discards of the bound target,
 * records the new setup and resolves its framebuffer, but GL is switched only when Prepare or a
 * fallback calls MakeCurrentFramebuffer. Load and store actions live on the surfaces themselves
 * and are reset once consumed, so a discard request takes effect at most once. Destroying a
 * surface must remove the map entries that mention it, because GL may hand out the same names
 * again. Two validity flags tell the fallback code which of the setups still points at usable
 * surfaces.
 */
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"

#include <cstring>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
// The cast is unchecked, so every surface passed into this code has to be a RenderSurfaceGLES.
RenderSurfaceGLES* AsGLES(RenderSurfaceBase* s) { return static_cast<RenderSurfaceGLES*>(s); }

// A texture record can exist while its GL name is still 0, so both are tested; a null surface
// gives false.
bool HasGLTexture(const RenderSurfaceBase* s)
{
    const GLESTexture* record = s ? gles::QueryNativeTexture(s->textureID) : nullptr;
    return record && record->name != 0;
}

// Yields 0 for a null surface or an unknown texture, which GL reads as no texture.
uint32_t TextureNameOf(const RenderSurfaceBase* s)
{
    const GLESTexture* record = s ? gles::QueryNativeTexture(s->textureID) : nullptr;
    return record ? record->name : 0;
}

bool RectsEqual(const RectT<int>& a, const RectT<int>& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// On ES2, attaching a level other than 0 needs the extension; higher API levels have it built in.
bool CanRenderToMipLevels(const ApiGLES& api)
{
    return api.GetLevel() != kGfxLevelES2 || api.QueryExtension("GL_OES_fbo_render_mipmap");
}
}

GLESRenderTargetSetup::GLESRenderTargetSetup(const GfxRenderTargetSetup& setup)
{
    // Zero stands for "no object" in the id fields, so slots that are not filled below must not
    // hold leftover bytes.
    memset((void*)this, 0, sizeof(*this));
    // Clamps to the eight slots of the arrays: a count of -1 becomes 0 and 9 becomes 8.
    int count = setup.colorCount < 0 ? 0 : (setup.colorCount > 8 ? 8 : setup.colorCount);
    // A lone dummy colour counts as no colour at all, so such a setup shares its key with a
    // depth-only one. With several targets a dummy keeps its slot, so the indices of the others do
    // not shift.
    if (count == 1 && gles::IsDummySurface(setup.color[0]))
        count = 0;
    colorCount = (uint32_t)count;
    for (int i = 0; i < count; ++i)
        if (const RenderSurfaceGLES* s = AsGLES(setup.color[i]))
        {
            colorTextures[i] = s->textureID;
            colorBuffers[i] = s->colorBuffer;
        }
    const RenderSurfaceGLES* depth = AsGLES(setup.depth);
    // A dummy depth surface is treated like a missing one, and the depth fields then stay zero.
    hasDepth = depth && !gles::IsDummySurface(depth);
    if (hasDepth)
    {
        depthTexture = depth->textureID;
        depthBuffer = depth->colorBuffer;
        stencilBuffer = depth->stencilBuffer;
    }
    mipLevel = (uint32_t)setup.mipLevel;
    depthSlice = setup.depthSlice;
    cubemapFace = setup.cubemapFace;
}

// Strict ordering for the map, decided by the first field that differs. Colour slots beyond
// colorCount and depth fields without hasDepth are left out, and setups that differ only in mip
// level, slice or cube face get separate entries.
bool GLESRenderTargetSetup::operator<(const GLESRenderTargetSetup& o) const
{
    if (colorCount != o.colorCount)
        return colorCount < o.colorCount;
    for (uint32_t i = 0; i < colorCount; ++i)
    {
        if (colorTextures[i].m_ID != o.colorTextures[i].m_ID)
            return colorTextures[i].m_ID < o.colorTextures[i].m_ID;
        if (colorBuffers[i] != o.colorBuffers[i])
            return colorBuffers[i] < o.colorBuffers[i];
    }
    if (hasDepth != o.hasDepth)
        return hasDepth < o.hasDepth;
    if (hasDepth)
    {
        if (depthBuffer != o.depthBuffer)
            return depthBuffer < o.depthBuffer;
        if (depthTexture.m_ID != o.depthTexture.m_ID)
            return depthTexture.m_ID < o.depthTexture.m_ID;
        if (stencilBuffer != o.stencilBuffer)
            return stencilBuffer < o.stencilBuffer;
    }
    if (mipLevel != o.mipLevel)
        return mipLevel < o.mipLevel;
    if (depthSlice != o.depthSlice)
        return depthSlice < o.depthSlice;
    return cubemapFace < o.cubemapFace;
}

// Matches by id rather than by pointer. Zero ids are skipped, since otherwise a surface without a
// stencil buffer would match every depth key that also has none.
bool GLESRenderTargetSetup::RefersTo(const RenderSurfaceGLES* s) const
{
    const uint32_t id = s->textureID.m_ID;
    for (uint32_t i = 0; i < colorCount; ++i)
        if ((id != 0 && colorTextures[i].m_ID == id) || (s->colorBuffer != 0 && colorBuffers[i] == s->colorBuffer))
            return true;
    if (!hasDepth)
        return false;
    return (id != 0 && depthTexture.m_ID == id) || (s->colorBuffer != 0 && depthBuffer == s->colorBuffer) ||
           (s->stencilBuffer != 0 && stencilBuffer == s->stencilBuffer);
}

namespace gles
{
void FillRenderTargetSetup(GfxRenderTargetSetup* setup, RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    memset((void*)setup, 0, sizeof(*setup));
    setup->color[0] = color;
    setup->depth = depth;
    // The count follows the pointer, so a null colour gives a depth-only setup.
    setup->colorCount = color ? 1 : 0;
    setup->cubemapFace = -1;
}
}

GfxFramebufferGLES::GfxFramebufferGLES(GfxDeviceGLES& device, void* context)
    : m_Device(device), m_Api(device.GetApi()), m_Context(context)
{
    memset((void*)&m_DefaultColor, 0, sizeof(m_DefaultColor));
    memset((void*)&m_DefaultDepth, 0, sizeof(m_DefaultDepth));
    // The setups hold pointers to surfaces that are members of this object, so they are only good
    // for as long as it lives at the same address. Both validity flags are still false here, which
    // makes the first fallback choose the default target.
    gles::FillRenderTargetSetup(&m_DefaultSetup, &m_DefaultColor, &m_DefaultDepth);
    m_CurrentSetup = m_DefaultSetup;
    m_PendingSetup = m_DefaultSetup;
}

GfxFramebufferGLES::~GfxFramebufferGLES() = default;

// Returns the cached framebuffer for the setup, or builds one and caches it. The caller's draw
// binding is unchanged afterwards, so this can run while another target is in use.
gl::FramebufferHandle GfxFramebufferGLES::GetFramebufferName(const GfxRenderTargetSetup& setup)
{
    const GLESRenderTargetSetup key(setup);
    Cache::iterator found = m_Cache.find(key);
    if (found != m_Cache.end())
        return found->second;
    // Without framebuffer object support everything resolves to the default framebuffer, and
    // nothing is added to the cache.
    if (!m_Api.glGenFramebuffers)
        return m_DefaultName;

    const GraphicsCaps& caps = GetGraphicsCaps();
    const TranslateGLES& translate = m_Device.GetTranslate();
    GLuint name = 0;
    m_Api.glGenFramebuffers(1, &name);
    const gl::FramebufferHandle fb(name);
    // Attachments can only be changed on a bound framebuffer, so the present binding is saved here
    // and put back at the end.
    const gl::FramebufferHandle savedDraw = m_Api.GetFramebufferBinding(gl::kDrawFramebuffer);
    m_Api.BindFramebuffer(gl::kDrawFramebuffer, fb);
    // With separate read and draw bindings, the attach calls must name the draw one, as that is
    // where the new object was bound.
    const GLenum target = caps.gles.hasReadDrawFramebuffer ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;

    for (uint32_t i = 0; i < key.colorCount; ++i)
    {
        const RenderSurfaceGLES* s = AsGLES(setup.color[i]);
        // The slot stays without an attachment; for a dummy the draw buffer list below holds
        // GL_NONE in its place.
        if (!s || gles::IsDummySurface(s))
            continue;
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + i;
        // Surfaces backed by a texture attach that texture; the others attach their renderbuffer.
        if (HasGLTexture(s) && s->format != gl::kTexFormatNone)
        {
            int level = setup.mipLevel;
            // The level falls back to 0 but the key keeps the requested one. The warning is
            // therefore printed while the object is built and not on later cache hits.
            if (level != 0 && !CanRenderToMipLevels(m_Api))
            {
                printf_console("Warning: Rendering to mipmap levels other than zero is not supported on this device\n");
                level = 0;
            }
            const uint32_t texture = TextureNameOf(s);
            if (s->dim == kTexDimCUBE)
            {
                // The six face enums are consecutive, so face 2 gives positive Y. A face of -1,
                // meaning none chosen, is clamped to 0 and renders to positive X.
                const int face = setup.cubemapFace < 0 ? 0 : (setup.cubemapFace > 5 ? 5 : setup.cubemapFace);
                if (m_Api.glFramebufferTexture2D)
                    m_Api.glFramebufferTexture2D(target, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, texture, level);
            }
            else if (s->dim == kTexDim3D || s->dim == kTexDim2DArray)
            {
                // A slice of -1 means none was chosen and attaches layer 0.
                if (m_Api.glFramebufferTextureLayer)
                    m_Api.glFramebufferTextureLayer(target, attachment, texture, level, setup.depthSlice == -1 ? 0 : setup.depthSlice);
            }
            else if (s->samples > 1 && caps.hasMultiSampleAutoResolve && m_Api.glFramebufferTexture2DMultisample)
                // Rendered multisampled, resolved into the texture by GL.
                m_Api.glFramebufferTexture2DMultisample(target, attachment, GL_TEXTURE_2D, texture, level, s->samples);
            else if (m_Api.glFramebufferTexture2D)
                m_Api.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, texture, level);
        }
        else if (m_Api.glFramebufferRenderbuffer)
            m_Api.glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, s->colorBuffer);
    }

    const RenderSurfaceGLES* depth = AsGLES(setup.depth);
    if (depth && !gles::IsDummySurface(depth) && m_Api.glFramebufferTexture2D && m_Api.glFramebufferRenderbuffer)
    {
        const bool texture = HasGLTexture(depth);
        const uint32_t textureName = TextureNameOf(depth);
        const gl::FormatDesc& desc = translate.GetFormatDesc(depth->format);
        // Both bits must be present: a depth-only format has to take the branches that leave the
        // stencil attachment empty.
        const bool depthStencil = (desc.flags & (gl::kFormatDepth | gl::kFormatStencil)) == (gl::kFormatDepth | gl::kFormatStencil);
        if (caps.hasStencil && depthStencil)
        {
            if (texture)
            {
                m_Api.glFramebufferTexture2D(target, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, textureName, 0);
                if (caps.hasDepthCubemaps)
                {
                    // A separate stencil renderbuffer wins over the stencil part of the depth
                    // texture; without one the same texture serves both attachments.
                    if (depth->stencilBuffer)
                        m_Api.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth->stencilBuffer);
                    else
                        m_Api.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, textureName, 0);
                }
                else
                    m_Api.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
            }
            else
            {
                m_Api.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->colorBuffer);
                // With no stencil renderbuffer of its own, the surface has a packed depth-stencil
                // buffer, which is attached to both points.
                m_Api.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                                depth->stencilBuffer ? depth->stencilBuffer : depth->colorBuffer);
            }
        }
        else if (texture)
        {
            m_Api.glFramebufferTexture2D(target, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, textureName, 0);
            m_Api.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        }
        else
        {
            m_Api.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->colorBuffer);
            m_Api.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
    }

    // The draw buffer list is part of the framebuffer object's state, so setting it once at
    // creation is enough. Entry i may only be GL_COLOR_ATTACHMENT0 + i or GL_NONE: with a dummy in
    // slot 1 of three, the list is attachment 0, none, attachment 2.
    if (key.colorCount > 0 && m_Api.glDrawBuffers)
    {
        GLenum buffers[8];
        for (uint32_t i = 0; i < key.colorCount; ++i)
            buffers[i] = gles::IsDummySurface(setup.color[i]) ? (GLenum)GL_NONE : (GLenum)(GL_COLOR_ATTACHMENT0 + i);
        gles::BindFramebufferDrawBuffers(m_Api, (int)key.colorCount, buffers);
    }

    m_Api.BindFramebuffer(gl::kDrawFramebuffer, savedDraw);
    m_Cache.insert(std::make_pair(key, fb));
    return fb;
}

gl::FramebufferHandle GfxFramebufferGLES::GetFramebufferNameFromColorAttachment(RenderSurfaceBase* color)
{
    GfxRenderTargetSetup setup;
    gles::FillRenderTargetSetup(&setup, color, nullptr);
    return GetFramebufferName(setup);
}

gl::FramebufferHandle GfxFramebufferGLES::GetFramebufferNameFromDepthAttachment(RenderSurfaceBase* depth)
{
    GfxRenderTargetSetup setup;
    gles::FillRenderTargetSetup(&setup, nullptr, depth);
    return GetFramebufferName(setup);
}

// Makes a setup the pending one. The framebuffer object may be created here, but it is not bound
// until Prepare runs.
void GfxFramebufferGLES::Activate(const GfxRenderTargetSetup& setup)
{
    EnsureDefaultFBOInited();
    // Must come before the switch, because it acts on the current setup while that framebuffer is
    // still the bound one.
    InvalidateAttachments();
    m_PendingSetup = setup;
    m_PendingValid = true;
    // Any surface flagged as back buffer is swapped for this instance's own default surface, so
    // the lookup below uses the ids of this context's default target.
    if (m_PendingSetup.color[0] && m_PendingSetup.color[0]->backBuffer)
        m_PendingSetup.color[0] = &m_DefaultColor;
    if (m_PendingSetup.depth && m_PendingSetup.depth->backBuffer)
        m_PendingSetup.depth = &m_DefaultDepth;
    m_NeedsApply = true;
    const RenderSurfaceBase* color0 = m_PendingSetup.color[0];
    const RenderSurfaceBase* sized = color0 ? color0 : m_PendingSetup.depth;
    // The viewport and scissor restart at the full size of colour 0, or of depth if there is no
    // colour, so a 1024 by 512 target gives (0, 0, 1024, 512). This overwrites earlier values, so
    // a custom rectangle has to be set after activation.
    m_PendingViewport = RectT<int>(0, 0, sized ? sized->width : 0, sized ? sized->height : 0);
    m_PendingScissor = m_PendingViewport;
    m_PendingName = GetFramebufferName(m_PendingSetup);
}

void GfxFramebufferGLES::Activate(Builtin which, bool discardContents)
{
    // This is a copy, but its pointers lead to the shared surfaces, so the load actions written
    // below through them are seen by Prepare.
    GfxRenderTargetSetup setup = which == kDefault ? m_DefaultSetup : (which == kPending ? m_PendingSetup : m_CurrentSetup);
    if (discardContents)
    {
        setup.colorLoadAction[0] = 2;
        setup.depthLoadAction = 2;
        if (setup.color[0])
            setup.color[0]->loadAction = 2;
        if (setup.depth)
            setup.depth->loadAction = 2;
    }
    Activate(setup);
}

// Does nothing unless a new setup is waiting, so it is cheap to call before each operation that
// needs the target bound.
void GfxFramebufferGLES::Prepare()
{
    if (!m_NeedsApply)
        return;
    MakeCurrentFramebuffer(kPending);
    // Runs before this pass queues its own surfaces, so the targets being bound now get their mips
    // at a later Prepare, after they have been rendered to.
    m_Device.ProcessPendingMipGens();
    bool colorDiscards[8] = {};
    bool depthDiscard = false;
    if (m_CurrentSetup.depth)
    {
        depthDiscard = m_CurrentSetup.depth->loadAction == 2;
        // The action is read once and reset, otherwise binding the same surface again would throw
        // away what had been drawn.
        m_CurrentSetup.depth->loadAction = 0;
    }
    const int count = m_CurrentSetup.colorCount < 8 ? m_CurrentSetup.colorCount : 8;
    for (int i = 0; i < count; ++i)
        if (RenderSurfaceBase* s = m_CurrentSetup.color[i])
        {
            colorDiscards[i] = s->loadAction == 2;
            s->loadAction = 0;
            if ((s->flags & kSurfaceCreateAutoGenMips) && (s->flags & kSurfaceCreateMipmap))
                m_Device.AddPendingMipGen(s);
        }
    // On tiled GPUs, old contents that are not needed should not be loaded back into tile memory.
    // Depending on the driver family this is signalled by an invalidate or by a full clear; the
    // clear covers colour 0, depth and stencil.
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    if (gles.hasAdrenoWorkarounds)
        InvalidateAttachments(colorDiscards, depthDiscard);
    if (gles.hasPowerVROrMaliWorkarounds && (colorDiscards[0] || depthDiscard))
        gles::ClearCurrentFramebuffer(&m_Api, colorDiscards[0], depthDiscard, depthDiscard, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    m_NeedsApply = false;
}

// Copies the chosen setup and name to the current ones and binds the result; kCurrent changes
// neither and simply binds again. The pending rectangles are applied afterwards in all cases.
void GfxFramebufferGLES::MakeCurrentFramebuffer(Builtin which)
{
    if (which == kDefault)
    {
        m_CurrentSetup = m_DefaultSetup;
        m_CurrentName = m_DefaultName;
    }
    else if (which == kPending)
    {
        m_CurrentSetup = m_PendingSetup;
        m_CurrentName = m_PendingName;
    }
    m_CurrentValid = true;
    m_Api.BindFramebuffer(gl::kDrawFramebuffer, m_CurrentName);
    ApplyViewport();
    ApplyScissor();
}

// Replaces whichever setup has lost a surface: an invalid pending setup becomes the default, and
// an invalid current one takes over the pending setup.
void GfxFramebufferGLES::FallbackToValidFramebufferState()
{
    if (!m_PendingValid && !m_CurrentValid)
    {
        // The default has to become current first, since Activate goes through the surfaces of the
        // current setup and those are no longer valid.
        MakeCurrentFramebuffer(kDefault);
        Activate(kDefault, false);
    }
    else if (!m_PendingValid)
        Activate(kDefault, false);
    else if (!m_CurrentValid)
        MakeCurrentFramebuffer(kPending);
}

// For use when GL state was changed behind this object's back. The name is read again from the API
// layer and the remembered rectangles are dropped, so stale values cannot suppress a needed
// update.
void GfxFramebufferGLES::InvalidateActiveFramebufferState()
{
    m_NeedsApply = true;
    m_CurrentName = m_Api.GetFramebufferBinding(gl::kDrawFramebuffer);
    m_AppliedViewport = RectT<int>();
    m_AppliedScissor = RectT<int>();
}

// While a setup is waiting, the rectangle is only stored, because the old framebuffer is still
// bound; Prepare sends it with the new one.
void GfxFramebufferGLES::SetViewport(const RectT<int>& rect)
{
    m_PendingViewport = rect;
    if (!m_NeedsApply)
        ApplyViewport();
}

void GfxFramebufferGLES::SetScissor(const RectT<int>& rect)
{
    m_PendingScissor = rect;
    if (!m_NeedsApply)
        ApplyScissor();
}

// Skips the GL call when the rectangle equals the last one sent. Code that calls glViewport
// directly must therefore reset the remembered value through InvalidateActiveFramebufferState.
void GfxFramebufferGLES::ApplyViewport()
{
    if (RectsEqual(m_PendingViewport, m_AppliedViewport) || !m_Api.glViewport)
        return;
    m_Api.glViewport(m_PendingViewport.x, m_PendingViewport.y, m_PendingViewport.width, m_PendingViewport.height);
    m_AppliedViewport = m_PendingViewport;
}

void GfxFramebufferGLES::ApplyScissor()
{
    if (RectsEqual(m_PendingScissor, m_AppliedScissor) || !m_Api.glScissor)
        return;
    m_Api.glScissor(m_PendingScissor.x, m_PendingScissor.y, m_PendingScissor.width, m_PendingScissor.height);
    m_AppliedScissor = m_PendingScissor;
}

void GfxFramebufferGLES::Clear(unsigned flags, const ColorRGBAf& color, float depth, int stencil)
{
    const RenderSurfaceBase* pendingColor = m_PendingSetup.color[0];
    if (GetGraphicsCaps().gles.hasPowerVROrMaliWorkarounds && m_NeedsApply && pendingColor &&
        RectsEqual(m_PendingViewport, RectT<int>(0, 0, pendingColor->width, pendingColor->height)))
    {
        // The explicit clear makes the bind-time clear unnecessary.
        m_PendingSetup.color[0]->loadAction = 0;
        if (m_PendingSetup.depth)
            m_PendingSetup.depth->loadAction = 0;
    }
    // Has to run before the current setup is read, because it is what moves the pending setup
    // there and binds it.
    Prepare();
    const RenderSurfaceGLES* c = AsGLES(m_CurrentSetup.color[0]);
    const RenderSurfaceGLES* d = AsGLES(m_CurrentSetup.depth);
    const bool clearColor = (flags & 1) && !gles::IsDummySurface(c);
    const bool hasDepth = d && !gles::IsDummySurface(d);
    const bool clearDepth = (flags & 2) && hasDepth;
    const gl::FormatDesc& desc = m_Device.GetTranslate().GetFormatDesc(d ? d->format : gl::kTexFormatNone);
    const bool depthStencil = (desc.flags & (gl::kFormatDepth | gl::kFormatStencil)) == (gl::kFormatDepth | gl::kFormatStencil);
    // A back buffer is allowed a stencil clear whatever its format says; other surfaces need a
    // packed format. With flags 7 and a depth-only texture, colour and depth are cleared and
    // stencil is left out.
    const bool clearStencil = (flags & 4) && hasDepth && (d->backBuffer || depthStencil);
    gles::ClearCurrentFramebuffer(&m_Api, clearColor, clearDepth, clearStencil, color, depth, stencil);
}

// Tells GL that the marked contents of the bound framebuffer may be dropped. A null colour array
// means no colours.
void GfxFramebufferGLES::InvalidateAttachments(const bool* colors, bool depth)
{
    if (!m_Api.glInvalidateFramebuffer)
        return;
    // Framebuffer 0 takes GL_COLOR, GL_DEPTH and GL_STENCIL, while framebuffer objects take
    // attachment names.
    const bool window = m_CurrentName.name == 0;
    // Room for eight colours plus depth and stencil.
    GLenum attachments[10];
    int n = 0;
    const int count = m_CurrentSetup.colorCount < 8 ? m_CurrentSetup.colorCount : 8;
    for (int i = 0; i < count && n < 10; ++i)
        if (colors && colors[i])
            attachments[n++] = window ? (GLenum)GL_COLOR : (GLenum)(GL_COLOR_ATTACHMENT0 + i);
    if (depth)
    {
        bool add = true;
        if (window)
        {
            const RenderSurfaceGLES* d = AsGLES(m_CurrentSetup.depth);
            add = d && (m_Device.GetTranslate().GetFormatDesc(d->format).flags & gl::kFormatDepth);
        }
        if (add && n + 2 <= 10)
        {
            attachments[n++] = window ? (GLenum)GL_DEPTH : (GLenum)GL_DEPTH_ATTACHMENT;
            attachments[n++] = window ? (GLenum)GL_STENCIL : (GLenum)GL_STENCIL_ATTACHMENT;
        }
    }
    if (n > 0)
        m_Api.glInvalidateFramebuffer(GL_FRAMEBUFFER, n, attachments);
}

// Collects the surfaces whose store action is 1 and invalidates them together. The actions are
// reset even where GL has no invalidate call, so no old request carries over to the next use.
void GfxFramebufferGLES::InvalidateAttachments()
{
    bool colors[8] = {};
    bool anyColor = false;
    const int count = m_CurrentSetup.colorCount < 8 ? m_CurrentSetup.colorCount : 8;
    for (int i = 0; i < count; ++i)
        if (RenderSurfaceBase* s = m_CurrentSetup.color[i])
        {
            colors[i] = s->storeAction == 1;
            anyColor = anyColor || colors[i];
            s->storeAction = 0;
        }
    bool depth = false;
    if (m_CurrentSetup.depth)
    {
        depth = m_CurrentSetup.depth->storeAction == 1;
        m_CurrentSetup.depth->storeAction = 0;
    }
    if (depth || anyColor)
        InvalidateAttachments(colors, depth);
}

void GfxFramebufferGLES::DiscardContents(RenderSurfaceBase* surface)
{
    if (!surface)
        return;
    bool bound = false;
    if (surface->colorSurface)
    {
        for (int i = 0; i < m_PendingSetup.colorCount && i < 8; ++i)
            bound = bound || m_PendingSetup.color[i] == surface;
    }
    else
        bound = m_PendingSetup.depth == surface;
    // The store discard is carried out by a later Activate, which looks only at the bound target,
    // so it is recorded only for a surface in the pending setup. The load discard is recorded on
    // tiled GPUs alone.
    surface->storeAction = (m_Api.glInvalidateFramebuffer && bound) ? 1 : 0;
    surface->loadAction = GetGraphicsCaps().isTiledGPU ? 2 : 0;
}

void GfxFramebufferGLES::TryInvalidateDefaultFramebufferDepth()
{
    if (m_Api.glInvalidateFramebuffer && m_CurrentName == m_DefaultName)
        InvalidateAttachments(nullptr, true);
}

// Describes the default target as single-sampled 2D back buffers and ties its key to the given
// name. The returned pointers lead to members of this object, so callers must not free them or
// outlive it.
void GfxFramebufferGLES::SetupDefaultFramebuffer(RenderSurfaceBase** colorOut, RenderSurfaceBase** depthOut, gl::FramebufferHandle name)
{
    memset((void*)&m_DefaultColor, 0, sizeof(RenderSurfaceBase));
    memset((void*)&m_DefaultDepth, 0, sizeof(RenderSurfaceBase));
    for (RenderSurfaceGLES* s : {&m_DefaultColor, &m_DefaultDepth})
    {
        s->samples = 1;
        s->dim = kTexDim2D;
        s->backBuffer = 1;
    }
    m_DefaultColor.colorSurface = 1;
    m_DefaultDepth.colorSurface = 0;
    gles::FillRenderTargetSetup(&m_DefaultSetup, &m_DefaultColor, &m_DefaultDepth);
    // Assignment replaces an entry already stored under this key, which an insert would leave as
    // it was.
    m_Cache[GLESRenderTargetSetup(m_DefaultSetup)] = name;
    m_DefaultName = name;
    if (colorOut)
        *colorOut = &m_DefaultColor;
    if (depthOut)
        *depthOut = &m_DefaultDepth;
}

void GfxFramebufferGLES::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (color)
        memcpy((void*)&m_DefaultColor, (const void*)color, sizeof(RenderSurfaceGLES));
    if (depth)
        memcpy((void*)&m_DefaultDepth, (const void*)depth, sizeof(RenderSurfaceGLES));
    gles::FillRenderTargetSetup(&m_DefaultSetup, &m_DefaultColor, &m_DefaultDepth);
    // The copied surfaces may carry other textures or buffers, so the key has changed and the name
    // must be looked up again, which can create a new framebuffer.
    m_DefaultName = GetFramebufferName(m_DefaultSetup);
}

// Registers the default target once; the flag is cleared by Invalidate, so this runs again after
// the cache has been emptied.
void GfxFramebufferGLES::EnsureDefaultFBOInited()
{
    if (m_DefaultRegistered)
        return;
    m_DefaultRegistered = true;
    m_Cache[GLESRenderTargetSetup(m_DefaultSetup)] = m_DefaultName;
    if (m_DefaultName.name != 0)
    {
        GfxRenderTargetSetup empty;
        memset((void*)&empty, 0, sizeof(empty));
        GLESRenderTargetSetup key(empty);
        key.colorCount = 1;
        key.hasDepth = true;
        key.cubemapFace = -1;
        m_Cache[key] = gl::FramebufferHandle(0);
    }
}

// The order matters: the default target is described first, then remembered GL state is dropped,
// then invalid setups are replaced, and only then are framebuffers of surfaces destroyed in the
// meantime deleted.
void GfxFramebufferGLES::ActiveContextChanged(RenderSurfaceBase** colorOut, RenderSurfaceBase** depthOut)
{
    SetupDefaultFramebuffer(colorOut, depthOut, m_DefaultName);
    InvalidateActiveFramebufferState();
    FallbackToValidFramebufferState();
    ProcessInvalidatedRenderSurfaces();
}

void GfxFramebufferGLES::DeleteCachedFramebuffer(Cache::iterator it)
{
    gl::FramebufferHandle fb = it->second;
    // The key is a reference into the map node, so the entry may only be erased after its last
    // use.
    const GLESRenderTargetSetup& key = it->first;
    // The window system's framebuffer and the default one handed in are not ours to delete.
    if (fb.name != 0 && fb != m_DefaultName && fb.name != gl::FramebufferHandle::kInvalidValue)
    {
        // Binding is needed to detach the images, and it changes the draw binding. Callers that
        // still need the old binding have to save and restore it.
        m_Api.BindFramebuffer(gl::kDrawFramebuffer, fb);
        const GLenum target = GetGraphicsCaps().gles.hasReadDrawFramebuffer ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
        if (m_Api.glFramebufferTexture2D)
            for (uint32_t i = 0; i < key.colorCount; ++i)
                m_Api.glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
        if (key.hasDepth && m_Api.glFramebufferRenderbuffer)
        {
            m_Api.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            m_Api.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        gles::DeleteFramebuffer(m_Api, fb, m_DefaultName);
    }
    m_Cache.erase(it);
}

// Compares pointers, unlike the key's RefersTo. A null surface would match a setup without depth,
// so callers rule that out first.
bool GfxFramebufferGLES::SetupRefersTo(const GfxRenderTargetSetup& setup, const RenderSurfaceBase* surface) const
{
    for (int i = 0; i < setup.colorCount && i < 8; ++i)
        if (setup.color[i] == surface)
            return true;
    return setup.depth == surface;
}

// Takes a surface out of use in stages: queued mip work, cached framebuffers, the two active
// setups, and last its GL objects. Destroying it earlier would lose the ids that the cache search
// compares.
void GfxFramebufferGLES::ReleaseFramebuffer(RenderSurfaceBase* surface)
{
    if (!surface)
        return;
    RenderSurfaceGLES* s = AsGLES(surface);
    m_Device.CancelPendingMipGen(surface);
    const gl::FramebufferHandle savedDraw = m_Api.GetFramebufferBinding(gl::kDrawFramebuffer);
    bool savedDeleted = false;
    for (Cache::iterator it = m_Cache.begin(); it != m_Cache.end();)
    {
        // Erasing a map entry invalidates only its own iterator, so the next one is fetched
        // beforehand.
        Cache::iterator next = it;
        ++next;
        if (it->first.RefersTo(s))
        {
            savedDeleted = savedDeleted || it->second == savedDraw;
            DeleteCachedFramebuffer(it);
        }
        it = next;
    }
    // The deletions above move the binding. It is put back unless that very framebuffer was among
    // the deleted ones.
    if (!savedDeleted)
        m_Api.BindFramebuffer(gl::kDrawFramebuffer, savedDraw);
    m_CurrentName = m_Api.GetFramebufferBinding(gl::kDrawFramebuffer);
    const bool pendingRefers = SetupRefersTo(m_PendingSetup, surface);
    // If only the pending setup used the surface, the default becomes pending and the current
    // target stays bound until Prepare. If only the current one did, the pending setup is bound at
    // once.
    m_PendingValid = !pendingRefers;
    m_CurrentValid = !SetupRefersTo(m_CurrentSetup, surface);
    if (pendingRefers)
        printf_console("RenderTexture warning: Destroying active render texture. Switching to main context.\n");
    FallbackToValidFramebufferState();
    gles::DestroyRenderSurface(m_Device, s);
}

// Queues ids instead of deleting at once, since framebuffer objects belong to a single context and
// can only be deleted while it is current. Ids are stored rather than the pointer, so the surface
// need not exist by then.
void GfxFramebufferGLES::AddRenderSurfaceToDeferredFBOInvalidateList(const RenderSurfaceGLES* surface)
{
    for (GfxRenderTargetSetup* setup : {&m_PendingSetup, &m_CurrentSetup})
    {
        bool changed = false;
        int kept = 0;
        for (int i = 0; i < setup->colorCount && i < 8; ++i)
        {
            if (setup->color[i] == surface)
            {
                changed = true;
                continue;
            }
            // Compacts in place: removing B from A, B, C leaves A, C and a count of 2. The write
            // index never passes the read index, so no unread entry is overwritten.
            setup->color[kept++] = setup->color[i];
        }
        for (int i = kept; i < 8; ++i)
            setup->color[i] = nullptr;
        setup->colorCount = kept;
        if (setup->depth == surface)
        {
            setup->depth = nullptr;
            changed = true;
        }
        // Only marks the setup as unusable; the replacement is chosen when
        // FallbackToValidFramebufferState next runs.
        if (changed)
            (setup == &m_PendingSetup ? m_PendingValid : m_CurrentValid) = false;
    }
    if (surface->textureID.IsValid())
        m_DeferredTextures.push_back(surface->textureID);
    if (surface->colorBuffer)
        m_DeferredRenderbuffers.push_back(surface->colorBuffer);
    if (surface->stencilBuffer)
        m_DeferredRenderbuffers.push_back(surface->stencilBuffer);
}

// Expects the owning context to be current, as the cleanup calls below delete GL objects.
void GfxFramebufferGLES::ProcessInvalidatedRenderSurfaces()
{
    for (TextureID id : m_DeferredTextures)
        CleanupFBOMapForTextureID(id);
    for (uint32_t rb : m_DeferredRenderbuffers)
        CleanupFBOMapForRBID(rb);
    m_DeferredTextures.clear();
    m_DeferredRenderbuffers.clear();
}

// Compares ids without a special case for an empty one, and relies on the queue holding valid ids
// only.
void GfxFramebufferGLES::CleanupFBOMapForTextureID(TextureID id)
{
    for (Cache::iterator it = m_Cache.begin(); it != m_Cache.end();)
    {
        Cache::iterator next = it;
        ++next;
        const GLESRenderTargetSetup& key = it->first;
        bool refers = key.hasDepth && key.depthTexture == id;
        for (uint32_t i = 0; i < key.colorCount && !refers; ++i)
            refers = key.colorTextures[i] == id;
        if (refers)
            DeleteCachedFramebuffer(it);
        it = next;
    }
}

void GfxFramebufferGLES::CleanupFBOMapForRBID(uint32_t name)
{
    for (Cache::iterator it = m_Cache.begin(); it != m_Cache.end();)
    {
        Cache::iterator next = it;
        ++next;
        const GLESRenderTargetSetup& key = it->first;
        // Entries that map to framebuffer 0 are passed over, since the window system's framebuffer
        // has no renderbuffers of ours attached.
        bool refers = it->second.name != 0 && key.hasDepth && (key.depthBuffer == name || key.stencilBuffer == name);
        for (uint32_t i = 0; i < key.colorCount && !refers; ++i)
            refers = it->second.name != 0 && key.colorBuffers[i] == name;
        if (refers)
            DeleteCachedFramebuffer(it);
        it = next;
    }
}

void GfxFramebufferGLES::Invalidate()
{
    m_Cache.clear();
    m_DefaultRegistered = false;
    EnsureDefaultFBOInited();
    // The old program and buffer names mean nothing in a new context; resetting them to zero makes
    // the next blit build them again.
    m_BlitQuad = BlitQuad();
}
