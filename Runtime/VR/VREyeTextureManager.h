#pragma once
// The render textures cameras render the eyes into, the device's texture stages (one per frame of its
// swap chain), the copy into them after rendering and the desktop mirror into the back buffer.
#include <vector>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/VR/VRDefinitions.h"

class RenderTexture;
class Texture;

class VREyeTextureManager
{
public:
    struct TextureStage
    {
        RenderTexture* textures[2];
        RenderSurfaceBase* surfaces[2];
        int layout;
        TextureStage() : textures(), surfaces(), layout(0) {}
    };

    VREyeTextureManager();
    ~VREyeTextureManager();

    void SetOstraTextureFormat(int layout, bool sRGB, int antiAliasing);
    void SetDeviceTextureFormat(const OstraVREyeTextureConfiguration& configuration);
    bool CreateEyeTextures(float renderScale);
    // Answers whether any texture was destroyed.
    bool ReleaseEyeTextures();
    void UpdateFrameCount(int frame);

    int GetOstraTextureFormat() const;
    RenderTexture* GetOstraRenderTexture(int eye) const;
    int GetDeviceTextureFormat() const;
    // The left eye's texture of this frame, else of the first stage made; null without textures.
    RenderTexture* GetLeftEyeTextureForEstimate() const;
    int GetEyeTextureWidth() const;
    int GetEyeTextureHeight() const;
    float GetRenderScale() const { return m_RenderScale; }
    bool GetSeparateEngineTextures() const { return m_SeparateEngineTextures; }
    const OstraVREyeTextureConfiguration& GetConfiguration() const { return m_Configuration; }
    int GetDeviceStageCount() const { return (int)m_DeviceStages.size(); }
    const TextureStage& GetDeviceStage(int index) const { return m_DeviceStages[index]; }
    int GetCurrentDeviceStageIndex() const { return m_CurrentDeviceStage; }
    // The surfaces the eye's device textures share; null when none is recorded.
    const RenderSurfaceBase* GetRecordedColorSurface(int eye) const { return m_RecordedColor[eye == 1 ? 1 : 0]; }
    const RenderSurfaceBase* GetRecordedDepthSurface(int eye) const { return m_RecordedDepth[eye == 1 ? 1 : 0]; }
    int EstimateEyeTextureMemorySizeWithRenderScale(const RenderTexture* texture, float scale) const;

    bool SetRenderSurface(RenderSurfaceBase* surface, int& eye, int& stage, bool& separate);
    bool HasRenderSurface(const RenderSurfaceBase* surface, int& eye, int& stage) const;

    void FlushToDeviceTexture(float renderViewportScale);
    void BlitToFramebuffer(int mode, const Rectf& rectangle, float renderViewportScale);
    void BlitLeftToRightForMonoscopic();
    void ClearEyeTextures(unsigned flags);

    // The normalised blit rectangle that fits the screen's aspect into the eye texture's.
    static void CalculateVRBlitTextureCoordinates(const Rectf& rectangle, float renderViewportScale, Vector2f screen,
                                                  Vector2f texture, Vector2f& scale, Vector2f& offset);
    // Width of a double-wide texture for eyes w pixels wide.
    static int DoubleWideWidth(int eyeWidth) { return ((eyeWidth + 127) / 128 * 128) * 2; }

private:
    bool CreateStages(int layout, int samples);
    bool CreateStage(TextureStage& stage, int layout, bool device, int samples, int index);
    RenderTexture* CreateTexture(const char* name, int width, int height, int layout, bool device, int samples, int vrUsage,
                                 int eye);
    // Device textures share the eye's recorded surfaces, and record their own while none is.
    bool CreateOnDevice(RenderTexture& texture, bool device, int eye);
    bool ReleaseStage(TextureStage& stage);
    void ForgetRecordedSurfaces();
    const TextureStage* CurrentEngineStage() const;
    const TextureStage* CurrentDeviceStage() const;

    std::vector<TextureStage> m_DeviceStages;
    TextureStage m_EngineStage;
    int m_CurrentEngineStage; // -1 none, -2 the engine stage, else a device stage
    int m_CurrentDeviceStage;
    int m_EngineLayout;
    OstraVREyeTextureConfiguration m_Configuration;
    float m_RenderScale;
    int m_AntiAliasing;
    bool m_SeparateEngineTextures;
    bool m_SRGB;
    // Per eye, the surfaces the device textures of every stage share: the depth buffer, and the
    // multisampled colour buffer where the device resolves into each stage's texture itself.
    RenderSurfaceBase* m_RecordedColor[2];
    RenderSurfaceBase* m_RecordedDepth[2];
};

namespace VRGfxHelpers
{
// The left texture into the left half of target (null: the back buffer), the right into the right half.
void BlitLeftRight(Texture* left, Texture* right, RenderTexture* target);
// Triangles in colour (0, 0, 0, 0) over normalised screen positions (pairs of floats).
void RenderOcclusionMesh(const float* vertices, const int* indices, int count);
} // namespace VRGfxHelpers
