#pragma once
// The demo's default cursor: a 32 x 32 arrow filled (18, 235, 124), its tip at the top-left texel
// (hot spot (0, 0)), transparent around it.
class Texture2D;

// A new texture of the arrow; the caller owns it.
Texture2D* MakeDemoCursorTexture();
