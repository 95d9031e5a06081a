// Random UTF-16 text through the formatting-tag parser and the layout. Every tag record must lie
// inside the text and the list must be properly nested or empty; the layout, over a baked font with
// kerning and a missing glyph, must keep its vertices, indices, cursors and lines inside the text.
//
// Input: bytes 0-3 choose the layout options (wrap width, vertical limit, alignment, tab size, rich
// text, pixel snapping, out-of-bounds lines, geometry alignment, size), the rest is the text.
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "FontFuzzSupport.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/TextRendering/NativeTextGenerator.h"
#include "Runtime/TextRendering/RichText.h"

using TextRendering::Font;

namespace
{
Font* g_Font = nullptr;

bool QuietConsole(LogType, const char*, va_list)
{
    return true;
}

void Check(bool condition)
{
    if (!condition)
        abort();
}

void CheckTags(const std::vector<uint16_t>& text)
{
    TextRendering::FormatChanges changes;
    TextRendering::GetFormatString(text, changes);
    if (!changes.empty())
        Check(TextRendering::ValidateFormat(changes));
    for (const TextRendering::TextFormatChange& change : changes)
        Check(change.startPosition >= 0 && change.skipCharacters >= 0 &&
              change.startPosition + change.skipCharacters <= (int)text.size());
}

void CheckLayout(const std::vector<uint16_t>& text, const uint8_t* options)
{
    UTF16String string;
    uint16_t* units = (uint16_t*)AllocateUTF16Memory(text.size() * 2 + 2);
    if (!text.empty())
        memcpy(units, text.data(), text.size() * 2);
    string.TakeOverPreAllocatedUTF16Bytes(units, (int32_t)text.size());
    const float wrapWidth = (float)(options[0] & 0x3F) * 4.0f;
    const float limit = (options[0] & 0x40) ? 1e30f : (float)(options[1] & 0x7F) * 2.0f;
    const int alignment = (options[1] >> 7) | ((options[2] & 1) << 1); // 0..3
    const int tabSize = (options[2] >> 1) & 7;
    const bool richText = (options[2] & 0x10) != 0;
    const bool pixelCorrect = (options[2] & 0x20) != 0;
    const bool outOfBounds = (options[2] & 0x40) != 0;
    const bool alignByGeometry = (options[2] & 0x80) != 0;
    const int size = options[3] & 0x1F;
    // Sometimes the array is too short for the whole text.
    const size_t capacity = (options[0] & 0x80) ? text.size() * 2 : 4 * (text.size() + 1);
    std::vector<UI::UIVertex> vertices(capacity);
    TextRendering::NativeTextGenerator generator(string, *g_Font, ColorRGBA32(255, 255, 255, 255), size, 1.0f,
                                                 Vector2f(wrapWidth, limit), richText, 0, 1.0f, alignment, tabSize,
                                                 pixelCorrect, 1.0f, 1.0f, outOfBounds, alignByGeometry,
                                                 vertices.data(), (int)vertices.size());
    TextRendering::InternalStringGenerator(generator, true);
    const int vertexCount = generator.GetVertexCount();
    Check(vertexCount >= 0 && vertexCount <= (int)capacity && vertexCount % 4 == 0);
    const int count = generator.GetCharacterCount();
    Check(count <= (int)text.size());
    for (int material = 0; material < generator.GetMaterialCount(); ++material)
    {
        const TextRendering::TextIndexList& indices = generator.GetIndices(material);
        Check(indices.size() % 6 == 0);
        for (size_t i = 0; i < indices.size(); ++i)
            Check((int)indices[i] < 4 * (count + 1));
    }
    Check(generator.GetCursorPositions().size() <= (size_t)count + 1);
    int previous = 0;
    for (const TextRendering::LineInfo& line : generator.GetLines())
    {
        Check(line.startCharIdx >= previous && line.startCharIdx <= count + 1);
        previous = line.startCharIdx;
    }
    const RectT<float> bounds = generator.GetBounds();
    Check(!isnan(bounds.width) && !isnan(bounds.height));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeFontFuzzing();
    // A baked size-10 font of the printable characters but 'Q', advances 3 to 9.
    g_Font = (Font*)ProduceObjectOfType<Font>(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(g_Font);
    g_Font->m_FontSize = 10;
    g_Font->m_Ascent = 8.0f;
    g_Font->m_Descent = -2.0f;
    g_Font->m_LineSpacing = 12.0f;
    for (uint16_t c = 32; c < 127; ++c)
    {
        if (c == 'Q')
            continue;
        TextRendering::CharacterInfo info;
        info.index = c;
        info.advance = (float)(3 + c % 7);
        info.vert = Rectf(c % 3 == 0 ? 1.0f : 0.0f, 8.0f, info.advance, -10.0f);
        info.uv = Rectf(0.0f, 0.0f, 0.1f, 0.1f);
        info.flipped = c % 5 == 0;
        g_Font->m_CharacterRects.push_back(info);
    }
    g_Font->m_KerningValues.push_back({{'A', 'V'}, -2.0f});
    g_Font->m_KerningValues.push_back({{'T', 'o'}, -1.5f});
    g_Font->AwakeFromLoad(0);
    SetLogEntryHandler(&QuietConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const uint8_t* options = data;
    data += 4;
    size -= 4;
    std::vector<uint16_t> text(size / 2);
    if (!text.empty())
        memcpy(text.data(), data, text.size() * 2);
    // Mostly ASCII, so that tags form often: units without the top bit are folded into the printable
    // range, and bit 14 makes some of them line breaks and tabs.
    for (size_t i = 0; i < text.size(); ++i)
        if ((text[i] & 0x8000) == 0)
            text[i] = (text[i] & 0x4000) && (text[i] & 0x100) ? (uint16_t)((text[i] & 1) ? '\n' : '\t')
                                                              : (uint16_t)(32 + (text[i] & 0xFF) % 95);
    CheckTags(text);
    CheckLayout(text, options);
    return 0;
}
