#pragma once
// The sampler settings every texture carries (filter, anisotropy, mip bias, wrap) and the
// process-wide user anisotropy range that clamps them. Main thread only.
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Shaders/Base/GfxHandles.h"

class GfxDevice;

typedef int TextureFilterMode;
typedef int TextureWrapMode;
typedef int ShadowSamplingMode;
typedef int RenderTextureFormat;

enum
{
    kTexFilterNearest = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2
};
enum
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1
};

struct TextureSettings
{
    int m_FilterMode;
    int m_Aniso;
    float m_MipBias;
    int m_WrapMode;

    TextureSettings() { Reset(); }

    void Reset();
    // Filter into 0..2 and wrap into 0..1; anisotropy and bias stay as stored.
    void CheckConsistency();
    // The anisotropy the device gets: 1 for point filtering or a stored 0, else the stored level in
    // the user range.
    int GetAniso() const;

    // Point filtering where the device cannot filter the format.
    void ClearUnsupportedSettingsForColorFormat(TextureFormat format);
    void ClearUnsupportedSettingsForRenderTextureFormat(RenderTextureFormat format);

    // Pushes the settings to the device; a 2D texture whose size the device cannot repeat
    // (non-power-of-two without full support) is clamped.
    void Apply(GfxDevice& device, TextureID texture, TextureDimension dimension, bool hasMipMaps,
               TextureColorSpace colorSpace, ShadowSamplingMode shadowMode, bool isNPOT) const;
    void Apply(TextureID texture, TextureDimension dimension, bool hasMipMaps, TextureColorSpace colorSpace,
               ShadowSamplingMode shadowMode, bool isNPOT) const;

    // The user anisotropy range; out-of-range values are reported and stored anyway.
    static void SetAnisoLimits(int minAniso, int maxAniso);
    static void GetAnisoLimits(int& minAniso, int& maxAniso);

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};
