/*
 * Computes the built-in time and colour-space vectors and writes them into the device's built-in
 * parameter values. UpdateGlobalShaderProperties pulls frame times from the installed source,
 * picks the time to use, and does nothing more when there is no graphics device.
 */
#include "Runtime/Shaders/Passes/GlobalShaderProperties.h"

#include <cmath>

#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"

namespace ZazovoDor
{
namespace
{
ShaderFrameTimeSource s_TimeSource = nullptr;

float ClampedFrameTime(float dt)
{
    // Written as a negated test so that NaN also yields 0.005. The result stays within 0.005 to
    // 0.2, which keeps the reciprocals taken later between 5 and 200.
    if (!(dt > 0.005f))
        return 0.005f;
    return dt < 0.2f ? dt : 0.2f;
}
} // namespace

void SetShaderFrameTimeSource(ShaderFrameTimeSource source)
{
    s_TimeSource = source;
}

float GammaToActiveColorSpace(float value)
{
    return GetActiveColorSpace() == kLinearColorSpace ? GammaToLinearSpace(value) : value;
}

void UpdateGlobalShaderProperties(float time)
{
    // The fields start at zero, so without a source the times are 0 and both deltas clamp to
    // 0.005.
    ShaderFrameTimes times;
    if (s_TimeSource != nullptr)
        s_TimeSource(times);
    const float t = time < 0.0f ? (float)times.timeSinceLevelLoad : time;
    const float kPi = 3.14159274f;
    if (!IsGfxDevice())
        return;
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    values.SetVectorParam(kShaderVecTime, Vector4f(t / 20.0f, t, t * 2.0f, t * 3.0f));
    values.SetVectorParam(kShaderVecSinTime, Vector4f(std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t)));
    values.SetVectorParam(kShaderVecCosTime, Vector4f(std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t)));
    // Each multiple is wrapped to a period of pi: for t = 4 the first two values are about 0.858
    // and 1.717.
    values.SetVectorParam(kShaderVecPiTime,
                          Vector4f(std::fmod(t, kPi), std::fmod(t * 2.0f, kPi), std::fmod(t * 3.0f, kPi), std::fmod(t * 4.0f, kPi)));
    const float dt = ClampedFrameTime(times.deltaTime);
    const float sdt = ClampedFrameTime(times.smoothDeltaTime);
    // Each delta is paired with its reciprocal: 0.016 gives 62.5.
    values.SetVectorParam(kShaderVecDeltaTime, Vector4f(dt, 1.0f / dt, sdt, 1.0f / sdt));

    // Only the colour channels are converted; the fourth value stays 0.5.
    const float grey = GammaToActiveColorSpace(0.5f);
    values.SetVectorParam(kShaderVecColorSpaceGrey, Vector4f(grey, grey, grey, 0.5f));
    const float twice = GammaToActiveColorSpace(2.0f);
    values.SetVectorParam(kShaderVecColorSpaceDouble, Vector4f(twice, twice, twice, 2.0f));
    const float dielectric = GammaToActiveColorSpace(0.2209163f);
    values.SetVectorParam(kShaderVecColorSpaceDielectricSpec, Vector4f(dielectric, dielectric, dielectric, 1.0f - dielectric));
    // The fourth component differs too: 1 for linear, 0 otherwise, so a shader can tell the spaces
    // apart.
    if (GetActiveColorSpace() == kLinearColorSpace)
        values.SetVectorParam(kShaderVecColorSpaceLuminance,
                              Vector4f(GammaToLinearSpace(0.22f), GammaToLinearSpace(0.707f), GammaToLinearSpace(0.071f), 1.0f));
    else
        values.SetVectorParam(kShaderVecColorSpaceLuminance, Vector4f(0.22f, 0.707f, 0.071f, 0.0f));
}
} // namespace ZazovoDor
