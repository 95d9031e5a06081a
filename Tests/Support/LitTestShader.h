#pragma once
// Our lit test shader, "Test/Lit", in the engine's shader source form: a "ForwardBase" pass giving
// _Color x (ostra_AmbientSky + _LightColor0 x N.L) for the main directional light, and an additive
// "ForwardAdd" pass (Blend One One) giving _Color x _LightColor0 x N.L x attenuation for each further
// pixel light. Local lights find their normalized distance through _LightMatrix0 and read the
// attenuation from _LightTexture0; a directional light in the additive pass is unattenuated.
// Neither pass tests or writes depth, and both draw both faces.
#include "Tests/Support/ShaderAssetWriter.h"

namespace TestSupport
{
extern const char* const kLitTestShaderSource;

// The stored form: program 0 the base pass, 1 the additive pass; position from channel 0, the
// normal from channel 1.
StoredShader MakeLitTestShader();
} // namespace TestSupport
