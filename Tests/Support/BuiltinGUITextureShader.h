#pragma once
// Our GUI-texture shader of the built-in resources file ("Hidden/Internal-GUITexture"): the texel
// of "_MainTex" times twice the vertex colour, alpha-blended, depth ignored.
#include "Tests/Support/ShaderAssetWriter.h"

namespace TestSupport
{
class SerializedFileWriter;

extern const char* const kBuiltinGUITextureShaderSource;
// Its local identifier inside the built-in resources file (the player looks it up there).
enum
{
    kBuiltinGUITextureFileID = 9010
};

// The stored form, its program at entry 0 of the blob.
StoredShader MakeBuiltinGUITextureShader();
// Adds it to a built-in resources file under kBuiltinGUITextureFileID, with the immediate-mode GUI's
// blend shader ("Hidden/Internal-GUITextureClip": texel times vertex colour) under
// kBuiltinGUIBlendFileID and its text shader ("Hidden/Internal-GUITextureClipText": vertex colour,
// alpha times the texel's) under kBuiltinGUITextFileID and its blit shader ("Hidden/Internal-GUITextureBlit":
// texel times vertex colour) under kBuiltinGUIBlitFileID.
void AddBuiltinGUITextureShader(SerializedFileWriter& writer);
enum
{
    kBuiltinGUIBlendFileID = 9030,
    kBuiltinGUITextFileID = 9031,
    kBuiltinGUIBlitFileID = 9032
};
StoredShader MakeBuiltinGUIBlendShader();
StoredShader MakeBuiltinGUITextShader();
} // namespace TestSupport
