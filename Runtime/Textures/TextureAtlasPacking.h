#pragma once
// Packs 2D textures into one power-of-two atlas texture: the layout of Runtime/Graphics/Image places
// them, this layer picks the atlas format, initialises the atlas and copies every texture with its
// mip levels into its place (block by block when the whole set is DXT1/DXT5 and unresized).
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Textures/Texture2D.h"

// On success outRects[i] holds texture i's rectangle as fractions of the atlas size and the
// atlas's pixels (every level) are written; nothing is uploaded. On failure outRects is untouched.
bool PackTextureAtlas(Texture2D* atlas, int maxAtlasSize, int textureCount, Texture2D** textures, Rectf* outRects,
                      int padding, Texture2D::EInitFlags flags);

// Packs each distinct texture once (a repeated texture gets the same rectangle, a null slot
// (0, 0, 0, 0)) within the device's maximum size, and uploads the atlas when asked.
bool PackTextureAtlasSimple(Texture2D* atlas, int maxAtlasSize, int textureCount, Texture2D** textures, Rectf* outRects,
                            int padding, bool upload, bool makeNoLongerReadable);

// Rebuilds an uncompressed atlas's mip chain from level 0 and uploads it.
void UploadTextureAtlas(Texture2D* atlas, bool makeNoLongerReadable);
