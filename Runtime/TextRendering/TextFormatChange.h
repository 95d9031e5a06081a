#pragma once
// One recognised formatting tag of a text: where it starts, how many characters it covers and what
// it changes. Tags stay in the text; layout draws them as empty characters.
#include <stdint.h>

#include "Runtime/Foundation/Math/Color.h"

namespace TextRendering
{
enum TextFormatFlags
{
    kFormatBold = 1,
    kFormatItalic = 2,
    kFormatColor = 4,
    kFormatSize = 8,
    kFormatMaterial = 16,
    kFormatImage = 32,
    kFormatPop = 0x8000
};

struct TextFormatChange
{
    int32_t startPosition = 0;
    int32_t skipCharacters = 0;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int32_t size = 0;
    int32_t material = 0;
    float x = 0.0f, y = 0.0f, width = 1.0f, height = 1.0f;
    int32_t flags = 0;
};
} // namespace TextRendering
