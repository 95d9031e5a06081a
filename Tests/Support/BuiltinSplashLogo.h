#pragma once
// Our engine logo of the built-in resources file ("OstraSplash-cube.png", a Texture2D): a cube seen
// from a corner, its top face white, its left face light grey and its right face grey, on a
// transparent ground. The splash tints it by style.
#include <cstdint>
#include <vector>

namespace TestSupport
{
class SerializedFileWriter;

enum
{
    // Its local identifier inside the built-in resources file (the player looks it up there).
    kBuiltinSplashLogoFileID = 10403,
    kSplashLogoWidth = 256,
    kSplashLogoHeight = 128
};

// The logo's RGBA32 texel at (x, y), row 0 at the bottom.
void SplashLogoTexel(int x, int y, uint8_t out[4]);
// Adds the logo to a built-in resources file under kBuiltinSplashLogoFileID.
void AddBuiltinSplashLogo(SerializedFileWriter& writer);
} // namespace TestSupport
