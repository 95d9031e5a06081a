#pragma once
// Our full-screen shaders of the built-in resources file: "Hidden/BlitCopy" (the texel of
// "_MainTex", depth ignored) and "Hidden/Internal-CombineDepthNormals" (the camera depth texture's
// depth packed beside a view-facing normal).
#include "Tests/Support/ShaderAssetWriter.h"

namespace TestSupport
{
class SerializedFileWriter;

extern const char* const kBuiltinBlitCopyShaderSource;
extern const char* const kBuiltinCombineDepthNormalsShaderSource;
// Their local identifiers inside the built-in resources file (the player looks them up there).
enum
{
    kBuiltinBlitCopyFileID = 9020,
    kBuiltinCombineDepthNormalsFileID = 9021
};

StoredShader MakeBuiltinBlitCopyShader();
StoredShader MakeBuiltinCombineDepthNormalsShader();
// Adds both to a built-in resources file under their identifiers.
void AddBuiltinBlitShaders(SerializedFileWriter& writer);
} // namespace TestSupport
