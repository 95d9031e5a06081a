#pragma once
// Copies texels between textures without conversion: whole textures, one element (slice, face or
// layer) at one mip level, or a rectangle of one. Every form checks its arguments, copies the
// readable CPU data when both sides have it, and then has the device copy the GPU textures, so the
// two copies stay alike. Main thread only.
class Texture;

// True when the copy was issued; false (with the reason logged) when it was refused, in which case
// neither texture is touched.
bool CopyTexture(Texture* source, Texture* destination);
bool CopyTexture(Texture* source, int sourceElement, int sourceMip, Texture* destination, int destinationElement,
                 int destinationMip);
bool CopyTexture(Texture* source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width, int height,
                 Texture* destination, int destinationElement, int destinationMip, int destinationX, int destinationY);
