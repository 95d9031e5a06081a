#pragma once
// Our canvas elements' shaders, found by name in a game's script mapper: "UI/Default" (texel of
// "_MainTex" plus "_TextureSampleAdd", times the vertex colour, clipped to "_ClipRect" while
// "_UseClipRect" is set) and "UI/DefaultETC1" (alpha from "_AlphaTex"). Written into the demo's
// data and drawn by the canvas benchmarks.
#include "Tests/Support/ShaderAssetWriter.h"

namespace TestSupport
{
extern const char* const kUIDefaultShaderSource;
// The program text, "#ifdef VERTEX" and "#ifdef FRAGMENT" halves.
extern const char* const kUIDefaultShaderGlsl;

// The stored forms, their program at entry 0 of the blob: position from channel 0, colour from
// channel 2, the first texture coordinate from channel 3.
StoredShader MakeUIDefaultShader();
StoredShader MakeUIDefaultETC1Shader();
} // namespace TestSupport
