#pragma once
// A hand-written bitmap face, family "Pixel Face", of one 8-pixel strike holding "A" and "B" (8
// pixels apart): FreeType reads it from a file or from memory, and it does not scale.
#include <vector>

namespace fonttest
{
const char kPixelFaceBDF[] = "STARTFONT 2.1\n"
                             "FONT -Fixture-Pixel Face-Medium-R-Normal--8-80-75-75-C-80-ISO10646-1\n"
                             "SIZE 8 75 75\n"
                             "FONTBOUNDINGBOX 8 8 0 -1\n"
                             "STARTPROPERTIES 5\n"
                             "FAMILY_NAME \"Pixel Face\"\n"
                             "WEIGHT_NAME \"Medium\"\n"
                             "PIXEL_SIZE 8\n"
                             "FONT_ASCENT 7\n"
                             "FONT_DESCENT 1\n"
                             "ENDPROPERTIES\n"
                             "CHARS 2\n"
                             "STARTCHAR A\n"
                             "ENCODING 65\n"
                             "SWIDTH 1000 0\n"
                             "DWIDTH 8 0\n"
                             "BBX 8 8 0 -1\n"
                             "BITMAP\n"
                             "18\n24\n42\n7E\n42\n42\n42\n00\n"
                             "ENDCHAR\n"
                             "STARTCHAR B\n"
                             "ENCODING 66\n"
                             "SWIDTH 1000 0\n"
                             "DWIDTH 8 0\n"
                             "BBX 8 8 0 -1\n"
                             "BITMAP\n"
                             "7C\n42\n42\n7C\n42\n42\n7C\n00\n"
                             "ENDCHAR\n"
                             "ENDFONT\n";

inline std::vector<char> PixelFaceBytes()
{
    return std::vector<char>(kPixelFaceBDF, kPixelFaceBDF + sizeof(kPixelFaceBDF) - 1);
}
} // namespace fonttest
