#pragma once
// The text module as the core and the GUI reach it: the text-mesh cache and the width fitting of
// fonts. The module installs its implementation with TextRendering::SetITextRendering;
// GetITextRendering() is null while no text module is in the player.
#include <stdint.h>

#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Utilities/UTF16String.h"

namespace TextRendering
{
class Font;
class TextMeshGenerator;

class ITextRendering
{
public:
    virtual TextMeshGenerator* TMGenGet(const UTF16String& text, Font* font, int anchor, int alignment, float wrapWidth,
                                        float tabSize, float lineSpacing, bool richText, bool pixelCorrect,
                                        ColorRGBA32 color, float pixelsPerUnit, int fontSize, int fontStyle) = 0;
    virtual Vector2f TMGenGetCursorPosition(TextMeshGenerator& generator, const RectT<float>& rect, int index) = 0;
    virtual int TMGenGetCursorIndexAtPosition(TextMeshGenerator& generator, const RectT<float>& rect,
                                              const Vector2f& position) = 0;
    virtual void TMGenFlush() = 0;
    virtual int FontGetNumCharactersThatFitWithinWidth(Font& font, const std::vector<uint16_t>& text, float width,
                                                       int fontSize, unsigned fontStyle) = 0;

protected:
    ~ITextRendering() {}
};
} // namespace TextRendering
