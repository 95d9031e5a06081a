#pragma once
// The built-in time and colour-space vectors the device's shaders read, written once per camera
// set-up and once at graphics start-up.
namespace ZazovoDor
{
struct ShaderFrameTimes
{
    double timeSinceLevelLoad = 0.0;
    float deltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;
};
// The time manager lives above the shader system; the player's start-up installs its reader.
// Without one every time reads as 0.
typedef void (*ShaderFrameTimeSource)(ShaderFrameTimes& out);
void SetShaderFrameTimeSource(ShaderFrameTimeSource source);

// Linear when the player renders in linear space, else unchanged.
float GammaToActiveColorSpace(float value);

// `_Time`, `_SinTime`, `_CosTime`, `_PiTime`, the delta-time vector and the colour-space vectors;
// a negative time takes the time since the level loaded.
void UpdateGlobalShaderProperties(float time);
} // namespace ZazovoDor
