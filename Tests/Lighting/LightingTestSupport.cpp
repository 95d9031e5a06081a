/*
 * Defines the type-name strings that the header's StoredRef template takes by address, so that
 * each kind of reference is its own type and reports its own stored type name.
 */
#include "LightingTestSupport.h"

namespace LightingTestSupport
{
const char* const kStoredGameObjectRefType = "PPtr<GameObject>";
const char* const kStoredTextureRefType = "PPtr<Texture>";
const char* const kStoredFlareRefType = "PPtr<Flare>";
const char* const kStoredMaterialRefType = "PPtr<Material>";
const char* const kStoredTexture2DRefType = "PPtr<Texture2D>";
const char* const kStoredCubemapRefType = "PPtr<Cubemap>";
const char* const kStoredLightRefType = "PPtr<Light>";
} // namespace LightingTestSupport
