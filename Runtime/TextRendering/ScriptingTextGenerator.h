#pragma once
// Lays one UTF-8 text out inside a rectangle of given extents and pivot for the scripts'
// TextGenerator and the canvas UI: an optional best-fit search for the largest size between a
// minimum and a maximum that still fits, wrapping and overflow modes, and flat lists of vertices,
// cursor positions and lines in a y-up space whose origin is the rectangle's pivot.
#include <stdint.h>

#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/TextRendering/NativeTextGenerator.h"
#include "Runtime/TextRendering/UIVertex.h"

namespace TextRendering
{
class Font;

// One cursor position: where the character starts (the top of its line) and its advance.
struct CharInfo
{
    Vector2f cursorPos;
    float charWidth;
};
static_assert(sizeof(CharInfo) == 12, "the character record is shared with managed code");

enum WrapMode
{
    kWrapOrTruncate = 0,
    kOverflow = 1
};

struct TextGenerationSettings
{
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    // 0 with a dynamic font: the font's own size.
    int fontSize = 0;
    float scaleFactor = 1.0f;
    float lineSpacing = 1.0f;
    int fontStyle = 0;
    bool richText = true;
    bool bestFit = false;
    int minSize = 10;
    int maxSize = 40;
    // kWrapOrTruncate: the rectangle's height cuts lines below it; kOverflow: no limit.
    int verticalOverflow = kWrapOrTruncate;
    // kWrapOrTruncate: lines wrap at the rectangle's width; kOverflow: they run on.
    int horizontalOverflow = kWrapOrTruncate;
    // With an overflow mode, the rectangle takes the text's own width or height.
    bool updateBounds = false;
    int anchor = 0;
    Vector2f extents = Vector2f(0.0f, 0.0f);
    Vector2f pivot = Vector2f(0.0f, 0.0f);
    bool generateOutOfBounds = false;
    bool alignByGeometry = false;
};

class ScriptingTextGenerator
{
public:
    // Replaces every result. Without a font nothing is laid out and IsValid() is false, while the
    // lists keep what the last successful call left.
    void GetStringRenderInfo(const char* utf8, Font* font, const TextGenerationSettings& settings);

    bool IsValid() const { return m_Valid; }
    const Vector2f& GetRectExtents() const { return m_RectExtents; }
    int GetVertexCount() const { return m_VertexCount; }
    int GetFontSizeUsedForBestFit() const { return m_FontSizeUsedForBestFit; }
    const std::vector<UI::UIVertex>& GetVertices() const { return m_Vertices; }
    const std::vector<CharInfo>& GetCharacters() const { return m_Characters; }
    const std::vector<LineInfo>& GetLines() const { return m_Lines; }

    // Where the layout's origin (y down) goes so that the text sits at its anchor in a rectangle
    // of the extents around the pivot.
    static Vector2f GetTextOffset(const Vector2f& rectExtents, const RectT<float>& bounds, int anchor,
                                  const Vector2f& pivot, bool pixelRounding);

    // The vertex newly added slots start from.
    static UI::UIVertex DefaultVertex();

    // A script may dispose of its generator from a callback the layout runs (the font texture's
    // rebuild): the bindings then free it once the populate call is done.
    bool IsPopulating() const { return m_Populating > 0; }
    bool m_DisposeWhenDone = false;

private:
    std::vector<UI::UIVertex> m_Vertices;
    std::vector<CharInfo> m_Characters;
    std::vector<LineInfo> m_Lines;
    bool m_Valid = false;
    Vector2f m_RectExtents = Vector2f(0.0f, 0.0f);
    int m_VertexCount = 0;
    int m_FontSizeUsedForBestFit = 0;
    int m_Populating = 0;
};
} // namespace TextRendering
