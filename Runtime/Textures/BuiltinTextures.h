#pragma once
// The textures the engine creates for itself once per process (plain colours, a flat normal map,
// ramps and lookup tables, dither masks, one default per dimension, a black cube map), bound to the
// device's built-in texture parameters so that shaders naming those parameters sample them without
// any material setting them. Main thread only; they live until the process ends.
#include "Runtime/Shaders/Base/GfxHandles.h"
#include "Runtime/Shaders/Base/ShaderTexEnv.h"

class Texture2D;
class Texture3D;
class Cubemap;

namespace builtintex
{
// Creates every built-in texture and binds the device parameters; later calls return at once.
// Needs the graphics device.
void GenerateBuiltinTextures();
// Points built-in device parameters 0-19 at their textures (texture ID 0 and dimension 0 for a
// texture the device could not have).
void ReinitBuiltinTextures();
// After every object went with the engine's clean-up: the next run generates the textures anew.
void ForgetBuiltinTextures();

// What generation stored; null or 0 before it.
Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Cubemap* GetBlackCube();
TextureID GetBlackTextureID();
TextureID GetBlackCubeTextureID();
Texture2D* GetHaloTexture();
Texture2D* GetAttenuationTexture();
Texture2D* GetDitherMaskTexture2D();
// Null without 3D texture support.
Texture3D* GetDitherMaskTexture3D();

// The default texture ID of a dimension 0-6 (0 for dimensions without one, and before generation).
TextureID GetDefaultTexture(TextureDimension dimension);
// The default texture environment of a dimension 0-6; null outside that range.
const ZazovoDor::TexEnv* GetDefaultTexEnv(TextureDimension dimension);
// Stores the default texture of a dimension and the environment that points at it.
void SetDefaultTexture(TextureDimension dimension, TextureID id);

// The specular lookup by N.H (x) and roughness (y) of the "OstraNHxRoughness" texture, in [0, 1].
float NHxRoughness(int x, int y, int width, int height);
} // namespace builtintex
