#pragma once
// Our shaders of the reflection-probe filters, which the player finds by name through the script
// mapper: "Hidden/CubeCopy" (a cube texture at a level), "Hidden/CubeBlur" (five taps around the
// direction at a level) and "Hidden/CubeBlend" (two cube textures mixed at a level). They read the
// cube direction from the first texture coordinate.
#include <string>

#include "Tests/Support/ShaderAssetWriter.h"

namespace TestSupport
{
StoredShader MakeCubeCopyShader();
StoredShader MakeCubeBlurShader();
StoredShader MakeCubeBlendShader();

// The GLSL ES 3.00 programs of the copy and the blur, as stored in those shaders (both stages in one
// text, each in its VERTEX or FRAGMENT block), for code that compiles them without the engine.
std::string CubeCopyProgramEs3();
std::string CubeBlurProgramEs3();
} // namespace TestSupport
