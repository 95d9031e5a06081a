#pragma once
// A camera's chain of post-processing filters (script components with an image-effect method) and
// the full-screen blits that filters, scripts and command buffers draw with. The camera renders into
// the chain's temporary textures while the chain is not empty; the render loop runs the opaque
// filters after the opaque geometry and the skybox, the final ones after everything. Each filter
// reads a source and writes a destination; the chain ping-pongs between temporaries and ends in
// the camera's real target. Main thread only.
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Textures/Texture.h"

class ChannelAssigns;
class GfxDevice;
class Material;
class RenderTexture;
class Shader;
class ShaderPassContext;
class SharedMaterialData;
namespace Ostra
{
class Component;
}

typedef void (*ImageFilterCallback)(Ostra::Component* component, RenderTexture* source, RenderTexture* destination);

struct ImageFilter
{
    Ostra::Component* component;
    ImageFilterCallback callback;
    bool transformsToLDR; // the method carries ImageEffectTransformsToLDR
    bool afterOpaque;     // the method carries ImageEffectOpaque

    ImageFilter() : component(nullptr), callback(nullptr), transformsToLDR(false), afterOpaque(false) {}
    ImageFilter(Ostra::Component* c, ImageFilterCallback f, bool toLDR, bool opaque)
        : component(c), callback(f), transformsToLDR(toLDR), afterOpaque(opaque)
    {
    }
    // The flags do not take part: a component's filter is one filter whatever its attributes.
    bool operator==(const ImageFilter& other) const { return component == other.component && callback == other.callback; }
};

class ImageFilters
{
public:
    ImageFilters();
    ~ImageFilters();
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;

    // Any equal filter is dropped first; the lists stay ordered by the component's index on its game
    // object (a component not found counts as -1), a new filter after those of lower or equal index.
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);
    const dynamic_array<ImageFilter>& GetOpaqueFilters() const { return m_OpaqueFilters; }
    const dynamic_array<ImageFilter>& GetFinalFilters() const { return m_FinalFilters; }
    bool IsEmpty() const { return m_OpaqueFilters.empty() && m_FinalFilters.empty(); }

    // Takes this frame's two targets (nothing without filters unless renderIntoTexture). Without
    // render-texture support logs once per process and takes none.
    void Prepare(bool renderIntoTexture, bool hdr, int antiAliasing);
    RenderTexture* GetTargetBeforeOpaque() const { return m_TargetBeforeOpaque; }
    RenderTexture* GetTargetAfterOpaque(bool renderIntoTexture, bool usesScreen) const;
    RenderTexture* GetTargetFinal() const { return m_TargetFinal; }

    // Runs the opaque (opaque true) or the final list from its source into destination (null: the
    // back buffer). After the final run both targets go back to the pool.
    void DoRender(ShaderPassContext& context, RenderTexture* destination, bool renderIntoTexture, bool opaque,
                  bool usesScreen, bool hdr);

    // A new default-format temporary in place of t (released); a chain target follows it.
    RenderTexture* SwitchTargetToLDR(RenderTexture* t);
    // Releases *t, forgets it as a chain target and clears *t.
    void ReleaseTargetForLDR(RenderTexture** t);

    // A temporary texture of the current camera's size (half a side when asked), named
    // "ImageEffects Temp"; null when the pool refuses.
    static RenderTexture* GetTemporaryRT(bool depth, bool hdr, int antiAliasing, bool halfWidth, bool halfHeight);

    // ---- blits
    // The copy material on "Hidden/BlitCopy" (made on first use, hide flags 61); null, with an error,
    // while the shader cannot be found.
    static Material* GetBlitCopyMaterial();
    static void SetupMainTexForBlit(Material* material, Texture* texture);
    static void DrawQuad(GfxDevice& device, const ChannelAssigns* channels, bool flipVertical, const RectT<float>& uvRect);
    // Binds rt (null: the back buffer) with flags and face; inside a filter callback the chain's
    // destination of the source's size borrows the source's depth surface.
    static void SetCurrentRenderTarget(RenderTexture* rt, unsigned flags, CubemapFace face);
    static void SetupRenderTargetCommon(GfxDevice& device, Texture* source, RenderTexture* destination, bool setTarget,
                                        CubemapFace face);
    // Copy with the copy material; a null source grabs the current target into destination.
    static void Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination);
    // pass -1: every pass. An invalid pass logs and draws nothing.
    static void Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination, Material* material, int pass,
                     bool setTarget, CubemapFace face, const Vector2f& scale, const Vector2f& offset);
    // With material data captured by a command buffer: "_MainTex" is not set, scale and offset unused.
    static void Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination,
                     const SharedMaterialData* materialData, Shader* shader, int pass, bool setTarget, CubemapFace face,
                     const Vector2f& scale, const Vector2f& offset);
    static void BlitMultiTap(ShaderPassContext& context, Texture* source, RenderTexture* destination, Material* material,
                             int tapCount, const Vector2f* offsets, CubemapFace face);

    // True while a filter callback runs.
    static bool IsInImageFilter();

private:
    void ReleaseChainTargets();

    dynamic_array<ImageFilter> m_OpaqueFilters;
    dynamic_array<ImageFilter> m_FinalFilters;
    RenderTexture* m_TargetBeforeOpaque;
    RenderTexture* m_TargetAfterOpaque;
    RenderTexture* m_TargetFinal;
};

// Forgets the copy material at graphics clean-up (the object system owns it).
void CleanupImageFilters();
// The built-in resources file's local identifier of our "Hidden/BlitCopy", used when the script
// mapper does not list it.
enum
{
    kBuiltinBlitCopyShaderFileID = 9020
};
