/*
 * Sampler settings are stored as loaded or set and adjusted on their way to the device. Apply
 * combines the members with the process-wide anisotropy range and the device's capabilities, and
 * leaves the members unchanged. The ClearUnsupported functions do overwrite the stored filter.
 */
#include "Runtime/Textures/TextureSettings.h"

#include <algorithm>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
int gUserMinAniso = 1;
int gUserMaxAniso = 16;
}

void TextureSettings::Reset()
{
    m_FilterMode = kTexFilterBilinear;
    m_Aniso = 1;
    m_MipBias = 0.0f;
    m_WrapMode = kTexWrapRepeat;
}

void TextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapMode = std::clamp(m_WrapMode, 0, 1);
}

int TextureSettings::GetAniso() const
{
    // This test precedes the user range, so a raised minimum cannot switch anisotropy on for these
    // textures. With a range of 4 to 8, a stored 0 gives 1, 2 gives 4 and 16 gives 8.
    if (m_Aniso == 0 || m_FilterMode == kTexFilterNearest)
        return 1;
    if (m_Aniso < gUserMinAniso)
        return gUserMinAniso;
    return std::min(m_Aniso, gUserMaxAniso);
}

void TextureSettings::SetAnisoLimits(int minAniso, int maxAniso)
{
    if (minAniso < 1)
        DebugStringToFile("gUserMinAniso < 1", 0, __FILE__, __LINE__, kLogModeError, 0);
    if (maxAniso > 16)
        DebugStringToFile("gUserMaxAniso > 16", 0, __FILE__, __LINE__, kLogModeError, 0);
    // The new range affects a texture only when its settings are next applied.
    gUserMinAniso = minAniso;
    gUserMaxAniso = maxAniso;
}

void TextureSettings::GetAnisoLimits(int& minAniso, int& maxAniso)
{
    minAniso = gUserMinAniso;
    maxAniso = gUserMaxAniso;
}

void TextureSettings::ClearUnsupportedSettingsForColorFormat(TextureFormat format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if ((IsHalfTextureFormat(format) && !caps.hasLinearFilterHalfFloat) ||
        (IsFloatTextureFormat(format) && !caps.hasLinearFilterFloat))
        m_FilterMode = kTexFilterNearest;
}

void TextureSettings::ClearUnsupportedSettingsForRenderTextureFormat(RenderTextureFormat format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if ((IsHalfRTFormat(format) && !caps.hasLinearFilterHalfFloat) ||
        (IsFloatRTFormat(format) && !caps.hasLinearFilterFloat) || (format == 1 && !caps.hasLinearFilterDepthFormat))
        m_FilterMode = kTexFilterNearest;
}

void TextureSettings::Apply(GfxDevice& device, TextureID texture, TextureDimension dimension, bool hasMipMaps,
                            TextureColorSpace colorSpace, ShadowSamplingMode shadowMode, bool isNPOT) const
{
    // The clamp changes this local copy only, so the stored wrap mode survives.
    int wrap = m_WrapMode;
    // Without full non-power-of-two support a 2D texture of such a size can only clamp.
    if (isNPOT && GetGraphicsCaps().npotSupport <= 1 && dimension == kTexDim2D)
        wrap = kTexWrapClamp;
    device.SetTextureParams(texture, dimension, m_FilterMode, wrap, GetAniso(), m_MipBias, hasMipMaps, colorSpace,
                            shadowMode);
}

void TextureSettings::Apply(TextureID texture, TextureDimension dimension, bool hasMipMaps, TextureColorSpace colorSpace,
                            ShadowSamplingMode shadowMode, bool isNPOT) const
{
    // Without a device the call does nothing.
    if (IsGfxDevice())
        Apply(GetUncheckedGfxDevice(), texture, dimension, hasMipMaps, colorSpace, shadowMode, isNPOT);
}
