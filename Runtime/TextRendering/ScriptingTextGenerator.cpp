#include "Runtime/TextRendering/ScriptingTextGenerator.h"

#include <float.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <memory>

#include "Runtime/Foundation/Utilities/UTF16String.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/TextRendering/Font.h"

namespace TextRendering
{
namespace
{
// Anchors 0..8 run row by row from the upper left; anything else counts as upper left.
int AnchorColumn(int anchor)
{
    return anchor >= 0 && anchor <= 8 ? anchor % 3 : 0;
}
int AnchorRow(int anchor)
{
    return anchor >= 0 && anchor <= 8 ? anchor / 3 : 0;
}

// A size times the scale factor, floored and capped at the largest font size. Scale factors are
// script input: a product without an int value (NaN, far below zero) gives no usable size.
int ScaledSize(int size, float scale)
{
    const float value = floorf((float)size * scale);
    if (value != value)
        return 0;
    if (value >= (float)kMaxFontSize)
        return kMaxFontSize;
    return value > -1073741824.0f ? (int)value : -1073741824;
}

float RoundToPixel(float value)
{
    return floorf(value + 0.5f);
}
} // namespace

UI::UIVertex ScriptingTextGenerator::DefaultVertex()
{
    UI::UIVertex vertex;
    vertex.position = Vector3f(0.0f, 0.0f, 0.0f);
    vertex.normal = Vector3f(0.0f, 0.0f, -1.0f);
    vertex.color = ColorRGBA32(255, 255, 255, 255);
    vertex.uv0 = Vector2f(0.0f, 0.0f);
    vertex.uv1 = Vector2f(0.0f, 0.0f);
    vertex.tangent = Vector4f(1.0f, 0.0f, 0.0f, -1.0f);
    return vertex;
}

Vector2f ScriptingTextGenerator::GetTextOffset(const Vector2f& rectExtents, const RectT<float>& bounds, int anchor,
                                               const Vector2f& pivot, bool pixelRounding)
{
    const float w = rectExtents.x;
    const float h = rectExtents.y;
    Vector2f offset(0.0f, 0.0f);
    const int column = AnchorColumn(anchor);
    if (column == 1)
        offset.x = w * 0.5f;
    else if (column == 2)
        offset.x = w;
    offset.x -= pivot.x * w;

    const int row = AnchorRow(anchor);
    if (row == 0)
        offset.y = -bounds.y;
    else if (row == 1)
        offset.y = (h - bounds.height) * 0.5f - bounds.y;
    else
        offset.y = h - (bounds.y + bounds.height);
    offset.y -= (1.0f - pivot.y) * h;

    if (pixelRounding)
        offset = Vector2f(RoundToPixel(offset.x), RoundToPixel(offset.y));
    return offset;
}

void ScriptingTextGenerator::GetStringRenderInfo(const char* utf8, Font* font, const TextGenerationSettings& settings)
{
    m_Valid = false;
    if (font == nullptr)
        return;
    const PPtr<Font> fontRef(font);

    const int alignment = AnchorColumn(settings.anchor);
    const float scale = settings.scaleFactor;
    const Vector2f extents(settings.extents.x * scale + 0.0001f, settings.extents.y * scale + 0.0001f);
    Vector2f layoutExtents = extents;
    const bool verticalOverflow = settings.verticalOverflow == kOverflow;
    const bool horizontalOverflow = settings.horizontalOverflow == kOverflow;
    if (verticalOverflow)
        layoutExtents.y = FLT_MAX;
    if (horizontalOverflow)
        layoutExtents.x = FLT_MAX;
    // Nothing limits a text that may overflow both ways, so there is no size to search for.
    const bool bestFit = settings.bestFit && !(verticalOverflow && horizontalOverflow);

    int fontSize = settings.fontSize;
    if (fontSize == 0 && font->IsDynamic())
        fontSize = font->m_FontSize;
    int size = ScaledSize(fontSize, scale);
    int lo = ScaledSize(settings.minSize, scale);
    int hi = ScaledSize(std::max(settings.maxSize, settings.minSize), scale);
    if (bestFit)
        size = std::min(std::max(size, lo), hi);
    const int initial = size;

    UTF16String text(utf8);
    // Four vertices per byte of the UTF-8 text (never fewer than its UTF-16 units) plus four for the
    // closing line break; the layout cuts texts past its character limit, so room beyond that is
    // never written.
    const size_t bytes = std::min(utf8 != nullptr ? strlen(utf8) : 0, (size_t)NativeTextGenerator::kMaxCharacters + 1);

    // A callback the layout runs (a font texture's rebuild) may populate this generator again: the
    // pass works on its own arrays and the results are stored at the end.
    ++m_Populating;
    std::vector<UI::UIVertex> vertices;
    vertices.swap(m_Vertices);
    vertices.resize(4 * (bytes + 1), DefaultVertex());

    std::unique_ptr<NativeTextGenerator> layout;
    for (;;)
    {
        Font* current = fontRef;
        if (current == nullptr)
        {
            // The font went away during an earlier pass.
            m_Vertices.swap(vertices);
            --m_Populating;
            return;
        }
        const float multiplier = initial != 0 ? (float)size / (float)initial : 1.0f;
        layout.reset(new NativeTextGenerator(text, *current, settings.color, initial, scale, layoutExtents,
                                             settings.richText, settings.fontStyle, settings.lineSpacing, alignment, 4,
                                             true, 1.0f, multiplier, settings.generateOutOfBounds,
                                             settings.alignByGeometry, vertices.data(), (int)vertices.size()));
        const bool fits = InternalStringGenerator(*layout, true);
        if (!bestFit || lo >= hi)
            break;
        if (fits)
            lo = size;
        else
            hi = size - 1;
        size = (lo + hi + 1) / 2;
    }
    m_FontSizeUsedForBestFit = size;

    const RectT<float> bounds = layout->GetBounds();
    Vector2f rect = extents;
    if (settings.updateBounds)
    {
        if (horizontalOverflow)
            rect.x = bounds.width;
        if (verticalOverflow)
            rect.y = bounds.height;
    }
    const Vector2f offset = GetTextOffset(rect, bounds, settings.anchor, settings.pivot, true);

    // The layout's y points down from the first line's top; the output's points up from the pivot.
    const int count = std::min(layout->GetVertexCount(), (int)vertices.size());
    for (int i = 0; i < count; ++i)
    {
        Vector3f& position = vertices[(size_t)i].position;
        position.x += offset.x;
        position.y = -(position.y + offset.y);
    }
    vertices.resize((size_t)count);

    const std::vector<Vector2f>& cursors = layout->GetCursorPositions();
    const std::vector<float>& advances = layout->GetAdvances();
    std::vector<CharInfo> characters(cursors.size());
    for (size_t i = 0; i < cursors.size(); ++i)
    {
        characters[i].cursorPos = Vector2f(cursors[i].x + offset.x, -(cursors[i].y + offset.y));
        characters[i].charWidth = i < advances.size() ? advances[i] : 0.0f;
    }
    std::vector<LineInfo> lines = layout->GetLines();
    for (LineInfo& line : lines)
        line.topY = -(line.topY + offset.y);

    m_Vertices.swap(vertices);
    m_Characters.swap(characters);
    m_Lines.swap(lines);
    m_RectExtents = rect;
    m_VertexCount = count;
    m_Valid = true;
    --m_Populating;
}
} // namespace TextRendering
