/*
 * Turns HTML-style colour text into bytes and converts float colours to and from RGBM bytes. Text
 * without a leading # is looked up in two parallel tables; hex text is checked, expanded to full
 * digit pairs and then converted. The RGBM pair is separate from the parser, and a colour must be
 * decoded with the range it was encoded with.
 */
#include "Runtime/Foundation/Math/Color.h"

#include <math.h>

#include "Runtime/Foundation/Utilities/StringUtilities.h"

const char* const kFormattingHTMLColorStrings[kFormattingHTMLColorCount] = {
    "red", "cyan", "blue", "darkblue", "lightblue", "purple", "yellow", "lime", "fuchsia", "white", "silver",
    "grey", "black", "orange", "brown", "maroon", "green", "olive", "navy", "teal", "aqua", "magenta"};

// Entry i belongs to name i in the table above, so both must be changed together and in the same
// order.
const ColorRGBA32 kFormattingHTMLColorValues[kFormattingHTMLColorCount] = {
    ColorRGBA32(0xff, 0x00, 0x00, 0xff), // red
    ColorRGBA32(0x00, 0xff, 0xff, 0xff), // cyan
    ColorRGBA32(0x00, 0x00, 0xff, 0xff), // blue
    ColorRGBA32(0x00, 0x00, 0xa0, 0xff), // darkblue
    ColorRGBA32(0xad, 0xd8, 0xe6, 0xff), // lightblue
    ColorRGBA32(0x80, 0x00, 0x80, 0xff), // purple
    ColorRGBA32(0xff, 0xff, 0x00, 0xff), // yellow
    ColorRGBA32(0x00, 0xff, 0x00, 0xff), // lime
    ColorRGBA32(0xff, 0x00, 0xff, 0xff), // fuchsia
    ColorRGBA32(0xff, 0xff, 0xff, 0xff), // white
    ColorRGBA32(0xc0, 0xc0, 0xc0, 0xff), // silver
    ColorRGBA32(0x80, 0x80, 0x80, 0xff), // grey
    ColorRGBA32(0x00, 0x00, 0x00, 0xff), // black
    ColorRGBA32(0xff, 0xa5, 0x00, 0xff), // orange
    ColorRGBA32(0xa5, 0x2a, 0x2a, 0xff), // brown
    ColorRGBA32(0x80, 0x00, 0x00, 0xff), // maroon
    ColorRGBA32(0x00, 0x80, 0x00, 0xff), // green
    ColorRGBA32(0x80, 0x80, 0x00, 0xff), // olive
    ColorRGBA32(0x00, 0x00, 0x80, 0xff), // navy
    ColorRGBA32(0x00, 0x80, 0x80, 0xff), // teal
    ColorRGBA32(0x00, 0xff, 0xff, 0xff), // aqua
    ColorRGBA32(0xff, 0x00, 0xff, 0xff), // magenta
};

static bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool TryParseHtmlColor(const char* text, ColorRGBA32& out)
{
    out = ColorRGBA32(255, 255, 255, 255);
    if (text == nullptr)
        return false;

    if (text[0] != '#')
    {
        for (int i = 0; i < kFormattingHTMLColorCount; ++i)
        {
            if (StrICmp(text, kFormattingHTMLColorStrings[i]) == 0)
            {
                out = kFormattingHTMLColorValues[i];
                return true;
            }
        }
        return false;
    }

    // Nine characters are # plus eight digits, which is just what the digits buffer holds.
    size_t length = strlen(text);
    if (length > 9)
        return false;
    for (size_t i = 1; i < length; ++i)
    {
        if (!IsHexDigit(text[i]))
            return false;
    }

    char digits[8];
    size_t byteCount;
    if (length == 4 || length == 5)
    {
        // Short forms: every digit stands for a doubled digit (#f08 is #ff0088).
        byteCount = length - 1;
        for (size_t i = 0; i < byteCount; ++i)
            digits[2 * i] = digits[2 * i + 1] = text[1 + i];
    }
    else if (length == 7 || length == 9)
    {
        // Lengths 7 and 9 give 3 and 4 bytes. The digits carry no terminator, so the count has to
        // travel with them.
        byteCount = (length - 1) / 2;
        memcpy(digits, text + 1, length - 1);
    }
    else
    {
        return false;
    }

    // Alpha starts at 255 for the forms that supply only three bytes.
    uint8_t bytes[4] = {255, 255, 255, 255};
    HexStringToBytes(digits, byteCount, bytes);
    out = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
}

// Stores the largest scaled channel as M and the channels relative to it; the input alpha is
// ignored. With range 5, (2.5, 1, 0) scales to (0.5, 0.2, 0), M becomes 128/255, and the bytes are
// 254, 102, 0, 128.
ColorRGBA32 EncodeRGBM(const ColorRGBAf& c, RGBMRanges range)
{
    float scale = (float)range;
    float r = c.r / scale;
    float g = c.g / scale;
    float b = c.b / scale;
    float m = r > g ? r : g;
    m = m > b ? m : b;
    // The floor avoids dividing by zero for black and makes 6 the smallest M byte.
    m = m > 0.02f ? m : 0.02f;
    // M is rounded up to a whole byte step before the division, so the channels are divided by the
    // M that is stored and do not exceed 1. Above the range the M byte stops at 255, which dims
    // the colour but keeps its channel ratios.
    m = ceilf(m * 255.0f) / 255.0f;
    return ColorRGBA32(NormalizedToByte(r / m), NormalizedToByte(g / m), NormalizedToByte(b / m), NormalizedToByte(m));
}

ColorRGBAf DecodeRGBM(const ColorRGBA32& c, RGBMRanges range)
{
    // 65025 is 255 * 255, undoing the byte scale of both the channel and M. Bytes 254 and 128 at
    // range 5 give about 2.5.
    float scale = (float)range * (float)c.a / 65025.0f;
    return ColorRGBAf(c.r * scale, c.g * scale, c.b * scale, 1.0f);
}
