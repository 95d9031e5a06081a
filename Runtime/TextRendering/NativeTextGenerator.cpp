/*
 * Turns one string into quads that can be drawn or copied into a mesh. Setup parses the tags,
 * caches the glyphs and resets the layout state, so it has to run before ProcessString, which
 * walks the text one index at a time and ends with an implicit line break. Each index writes four
 * vertices, so character i owns vertices 4*i to 4*i+3, and the alignment and wrapping code depends
 * on that. Characters are first placed on the previous line's baseline; when a line closes, it is
 * aligned horizontally and then moved down by its own height. A false result from a helper ends
 * the layout early and is passed up to the caller.
 */
#include "Runtime/TextRendering/NativeTextGenerator.h"

#include <float.h>
#include <math.h>
#include <string.h>

#include <algorithm>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/Textures/Texture.h"

namespace TextRendering
{
namespace
{
const uint16_t kSpace = 32;
const uint16_t kTab = 9;
const uint16_t kLineBreak = 10;

// A text's <size=...> tag is outside input: a scaled size beyond int's range (or NaN) has no int value.
int ClampedPixelSize(float size)
{
    // The negated comparison is also true for NaN, which a plain "<=" would let through to the
    // cast below.
    if (!(size > -1073741824.0f))
        return size != size ? 0 : -1073741824;
    return size < 1073741824.0f ? (int)size : 1073741824;
}

// Writes position, first uv and colour; other members of the vertex keep what the caller's array
// held.
void SetQuadVertex(UI::UIVertex& vertex, float x, float y, float u, float v, ColorRGBA32 color)
{
    vertex.position = Vector3f(x, y, 0.0f);
    vertex.uv0 = Vector2f(u, v);
    vertex.color = color;
}
} // namespace

// The text is copied, with null giving an empty one, but the font and the vertex array are used in
// place and must outlive the generator.
NativeTextGenerator::NativeTextGenerator(const UTF16String& text, Font& font, ColorRGBA32 color, int fontSize,
                                         float tagSizeScale, const Vector2f& extents, bool richText, int style,
                                         float lineSpacing, int alignment, int tabSize, bool pixelCorrect,
                                         float pixelsPerUnit, float sizeMultiplier, bool generateOutOfBounds,
                                         bool alignByGeometry, UI::UIVertex* vertices, int vertexCapacity)
    : m_Text(text.text, text.text + (text.text != nullptr ? text.length : 0))
    , m_Font(font)
    , m_TagSizeScale(tagSizeScale)
    , m_Extents(extents)
    , m_RichText(richText)
    , m_Style(style)
    , m_LineSpacing(lineSpacing)
    , m_Alignment(alignment)
    , m_TabSize(tabSize)
    , m_PixelCorrect(pixelCorrect)
    , m_PixelsPerUnit(pixelsPerUnit)
    , m_SizeMultiplier(sizeMultiplier)
    , m_GenerateOutOfBounds(generateOutOfBounds)
    , m_AlignByGeometry(alignByGeometry)
    , m_Vertices(vertices)
    , m_VertexCapacity(vertexCapacity)
{
    // Rounds to the nearest pixel: size 13 with multiplier 1.5 gives 19.5 and becomes 20. A font
    // size of 0 selects the font's own size.
    m_PixelSize = (int)floorf(0.5f + (float)(fontSize != 0 ? fontSize : font.m_FontSize) * sizeMultiplier);
    // The bottom entry is the untagged format. It stays on the stack for the generator's lifetime,
    // so Current() has something to return.
    m_FormatStack.push_back(TextFormat{style, color, m_PixelSize, 0});
}

float NativeTextGenerator::Snap(float value) const
{
    if (!m_PixelCorrect)
        return value;
    return floorf(value * m_PixelsPerUnit + 0.5f) / m_PixelsPerUnit;
}

// Scale from the font's own size to the given one, for example 2 for size 32 in a font of size 16.
// A zero on either side gives 1, which also avoids the division by zero.
float NativeTextGenerator::SizeRatio(int size) const
{
    if (size == 0 || m_Font.m_FontSize == 0)
        return 1.0f;
    return (float)size / (float)m_Font.m_FontSize;
}

// Resets all layout state, so the same generator can be set up and run again.
bool NativeTextGenerator::Setup()
{
    m_FormatChanges.clear();
    if (m_RichText)
        GetFormatString(m_Text, m_FormatChanges);
    m_MaterialsUsed = 1;
    for (TextFormatChange& change : m_FormatChanges)
    {
        // m_PixelSize already contains the size multiplier, so the fallback for size 0 leaves it
        // out. With tag scale 1.5 and multiplier 2, a tag size of 20 gives 60, while size 0 on a
        // 24 pixel text gives 36.
        if (change.flags & kFormatSize)
            change.size = ClampedPixelSize(change.size != 0 ? (float)change.size * m_TagSizeScale * m_SizeMultiplier
                                                            : (float)m_PixelSize * m_TagSizeScale);
        // A closing tag restores the pushed format and never selects a material itself.
        if ((change.flags & (kFormatMaterial | kFormatImage)) != 0 && (change.flags & kFormatPop) == 0)
        {
            // The material number later indexes m_Indices, so anything outside 0 to 7 falls back
            // to material 0.
            if (change.material < 0 || change.material >= kMaxMaterials)
            {
                DebugStringToFile(Format("Only %d materials are allowed per TextMesh.", (int)kMaxMaterials), 0, __FILE__,
                                  __LINE__, kLogModeWarning, m_Font.GetInstanceID());
                change.material = 0;
            }
            m_MaterialsUsed = std::max(m_MaterialsUsed, change.material + 1);
        }
    }

    // Caching may rebuild the texture, and the meshes that rebuild triggers must not be destroyed
    // under the caller.
    bool disabled = GetDisableImmediateDestruction();
    SetDisableImmediateDestruction(true);
    // The space is cached separately because the tab width below needs its advance even when the
    // text contains no space.
    m_Font.CacheFontForText(&kSpace, 1, m_PixelSize, m_PixelsPerUnit, (unsigned)m_Style, nullptr);
    m_Font.CacheFontForText(m_Text.data(), (int)m_Text.size(), m_PixelSize, m_PixelsPerUnit, (unsigned)m_Style,
                            &m_FormatChanges);
    // Puts back the earlier setting rather than false, so a caller that had already disabled
    // destruction keeps it disabled.
    SetDisableImmediateDestruction(disabled);

    float spaceAdvance = m_Font.GetCharacterAdvance(kSpace, m_PixelSize, (unsigned)m_Style, m_PixelsPerUnit);
    // A font without a usable space advance would otherwise give tabs no width.
    if (spaceAdvance == 0.0f)
        spaceAdvance = 4.0f;
    // The width is truncated to a whole number: tab size 4 with an advance of 4.6 gives 18.
    m_TabWidth = (int)((float)m_TabSize * spaceAdvance);

    m_PenX = m_PenY = 0.0f;
    m_LineWidth = m_MaxLineWidth = m_WordWidth = 0.0f;
    m_WordStartX = 0.0f;
    m_PreviousDescent = 0.0f;
    m_MaxY = 0.0f;
    // Starts at the largest float so that the first registered line sets the minimum.
    m_MinY = FLT_MAX;
    m_PendingSpaces = 0;
    // -1 means there is no previous character, which turns kerning off for the first one.
    m_PreviousChar = -1;
    m_FormatPosition = 0;
    m_Index = m_WordStart = m_LineStart = m_PreviousWordEnd = 0;
    m_Lines.clear();
    for (TextIndexList& indices : m_Indices)
        indices.clear();
    // Drops formats that unclosed tags left behind in an earlier run and keeps the base format.
    m_FormatStack.resize(1);

    // An array without room even for the closing line break lays out nothing.
    m_Count = m_VertexCapacity >= 4 ? std::min((m_VertexCapacity - 4) / 4, (int)m_Text.size()) : -1;
    // Quad indices are 16 bits wide. 16383 characters plus the closing break would need 65536
    // vertices, so the count drops to 16382, whose last vertex is 65531. For small arrays the line
    // above decides: 44 vertices leave room for ten characters and the break.
    if ((m_Count + 1) * 4 > 65535)
    {
        DebugStringToFile("String too long for TextMeshGenerator. Cutting off characters.", 0, __FILE__, __LINE__,
                          kLogModeError, m_Font.GetInstanceID());
        m_Count = kMaxCharacters;
    }
    // One entry more than the characters, for the closing line break; a count of -1 gives empty
    // arrays.
    size_t entries = m_Count >= 0 ? (size_t)m_Count + 1 : 0;
    m_CursorPositions.assign(entries, Vector2f(0.0f, 0.0f));
    m_Advances.assign(entries, 0.0f);
    m_Sizes.assign(entries, 0);
    m_Fits = true;
    m_VertexWritten = 0;
    return true;
}

// A small direct-mapped cache in front of the font lookup. Codes 64 apart, such as 65 and 129,
// share a slot and replace each other. A null result is remembered like any other.
const CharacterInfo* NativeTextGenerator::Glyph(uint16_t c, const TextFormat& format)
{
    RecentGlyph& recent = m_Recent[c % kRecentGlyphs];
    if (recent.code != c || recent.size != format.size || recent.style != format.style)
    {
        recent.code = c;
        recent.size = format.size;
        recent.style = format.style;
        recent.info = m_Font.LookUpCharacter(c, format.size, (unsigned)format.style, m_PixelsPerUnit);
    }
    return recent.info;
}

bool NativeTextGenerator::ProcessString()
{
    if (m_Count < 0)
        return false;
    // No 16-bit code equals this value, so the first use of a slot does a fresh lookup instead of
    // returning a pointer from an earlier run.
    for (RecentGlyph& recent : m_Recent)
        recent.code = 0xFFFFFFFFu;
    m_TexelWidth = m_TexelHeight = 0.0f;
    // With character padding in the font the texel sizes stay 0, and InsertCharacter then adds no
    // border.
    if (m_Font.m_CharacterPadding == 0)
    {
        Texture* texture = m_Font.GetTexture();
        if (texture != nullptr && texture->GetDataWidth() > 0 && texture->GetDataHeight() > 0)
        {
            m_TexelWidth = 1.0f / (float)texture->GetDataWidth();
            m_TexelHeight = 1.0f / (float)texture->GetDataHeight();
        }
    }
    // The loop includes m_Count, which stands for the closing line break, so the last line is
    // finished by the same code as the others.
    for (m_Index = 0; m_Index <= m_Count; ++m_Index)
    {
        // Must run before the character is read, because tags and images move m_Index forward.
        if (!ProcessFormatForPosition())
            return false;
        uint16_t c = m_Index == m_Count ? kLineBreak : m_Text[m_Index];
        // m_PenY is the baseline and y grows downwards, so subtracting the ascent puts the cursor
        // at the top of the line. Later line offsets move it together with the quad.
        m_CursorPositions[m_Index] = Vector2f(m_PenX, m_PenY - Snap(m_Font.GetAscent(Current().size)));
        bool ok = true;
        if (c == kLineBreak)
            ok = InsertLineBreak();
        else if (c == kSpace)
            InsertSpace();
        else if (c == kTab)
            ok = InsertTab();
        else
            ok = InsertCharacter(c);
        if (!ok)
            return false;
    }
    // Reaching the end is not enough: a broken word or a line past the vertical limit has cleared
    // m_Fits on the way.
    return m_Fits;
}

// The buffer is borrowed, so it must stay valid as long as this list may still read or write it.
void TextIndexList::Lend(uint16_t* buffer, size_t capacity)
{
    m_Own.clear();
    m_Data = buffer;
    m_Capacity = buffer != nullptr ? capacity : 0;
    m_Size = 0;
}

void TextIndexList::AppendQuad(const uint16_t (&quad)[6])
{
    if (m_Size + 6 > m_Capacity)
    {
        // Out of room (or nothing lent): continue in memory of our own, the written part copied.
        size_t capacity = std::max<size_t>(m_Capacity * 2, 96);
        // Resizing keeps the contents when the list already lives in m_Own; a lent buffer has to
        // be copied instead. A list that starts with nothing gets 96 entries, enough for 16 quads.
        if (m_Data == m_Own.data() && !m_Own.empty())
            m_Own.resize(capacity);
        else
        {
            std::vector<uint16_t> grown(capacity);
            if (m_Size != 0)
                memcpy(grown.data(), m_Data, m_Size * sizeof(uint16_t));
            m_Own.swap(grown);
        }
        // Growing may have moved the storage, so the pointer is taken again.
        m_Data = m_Own.data();
        m_Capacity = capacity;
    }
    memcpy(m_Data + m_Size, quad, sizeof(quad));
    m_Size += 6;
}

// Keeps the four-vertices-per-index rule for characters that draw nothing. The quad has no height
// and gets no indices.
void NativeTextGenerator::WriteEmptyQuad(float x0, float x1)
{
    UI::UIVertex* v = m_Vertices + m_VertexWritten;
    v[0].position = Vector3f(x0, m_PenY, 0.0f);
    v[1].position = Vector3f(x1, m_PenY, 0.0f);
    v[2].position = Vector3f(x1, m_PenY, 0.0f);
    v[3].position = Vector3f(x0, m_PenY, 0.0f);
    m_VertexWritten += 4;
}

// Two triangles sharing the diagonal from corner 2 to corner 0: index 2 gives 9, 10, 8 and 10, 11,
// 8.
void NativeTextGenerator::AddQuadIndices(int index)
{
    uint16_t n = (uint16_t)(4 * index);
    const uint16_t quad[6] = {(uint16_t)(n + 1), (uint16_t)(n + 2), n, (uint16_t)(n + 2), (uint16_t)(n + 3), n};
    m_Indices[Current().material].AppendQuad(quad);
}

// The first visible item after spaces or tabs begins a new word. Callers run this before advancing
// the pen, so m_WordStartX is the word's left edge.
void NativeTextGenerator::StartWordIfSpacePending(int index)
{
    if (m_PendingSpaces <= 0)
        return;
    m_PendingSpaces = 0;
    m_WordStart = index;
    m_WordStartX = m_PenX;
}

// Applies the format changes due at m_Index and gives the characters their tags cover empty quads.
// Returns false when wrapping an image ends the layout.
bool NativeTextGenerator::ProcessFormatForPosition()
{
    // Consecutive tags are consumed in one call: a change at 0 that covers 3 characters and
    // another at 3 that covers 3 leave m_Index at 6.
    while (m_FormatPosition < m_FormatChanges.size() && m_FormatChanges[m_FormatPosition].startPosition <= m_Index)
    {
        const TextFormatChange& change = m_FormatChanges[m_FormatPosition++];
        // An image advances m_Index by one, while the covered range counts from where the tag was
        // met.
        int metAt = m_Index;
        if (change.flags & kFormatPop)
        {
            // The base format is kept, so a surplus closing tag has no effect.
            if (m_FormatStack.size() > 1)
                m_FormatStack.pop_back();
        }
        else
        {
            // A copy, so that attributes the tag does not set are inherited from the enclosing
            // format.
            TextFormat format = Current();
            if (change.flags & kFormatBold)
                format.style |= kStyleBold;
            if (change.flags & kFormatItalic)
                format.style |= kStyleItalic;
            if (change.flags & kFormatColor)
                format.color = change.color;
            if (change.flags & kFormatSize)
                format.size = change.size;
            if (change.flags & kFormatMaterial)
                format.material = change.material;
            m_FormatStack.push_back(format);
        }

        // The image takes the quad of the tag's first character. The index m_Count is excluded
        // because its quad belongs to the closing line break.
        if ((change.flags & kFormatImage) != 0 && (change.flags & kFormatPop) == 0 && m_Index < m_Count)
        {
            float size = Snap((float)Current().size);
            if (size == 0.0f)
                size = m_Font.m_FontSize != 0 ? Snap((float)m_Font.m_FontSize) : Snap(m_Font.m_Ascent);
            // Keeps the aspect ratio of the uv rectangle: size 16 with width 0.5 and height 0.25
            // gives 32. A height of 0 gives no width instead of a division by zero.
            float width = change.height > 0.0f ? Snap(size * change.width / change.height) : 0.0f;
            UI::UIVertex* v = m_Vertices + m_VertexWritten;
            ColorRGBA32 color = Current().color;
            float rx = change.x, ry = change.y, rw = change.width, rh = change.height;
            SetQuadVertex(v[0], m_PenX, m_PenY - size, rx, ry + rh, color);
            SetQuadVertex(v[1], m_PenX + width, m_PenY - size, rx + rw, ry + rh, color);
            SetQuadVertex(v[2], m_PenX + width, m_PenY, rx + rw, ry, color);
            SetQuadVertex(v[3], m_PenX, m_PenY, rx, ry, color);
            m_VertexWritten += 4;
            AddQuadIndices(m_Index);
            m_CursorPositions[m_Index] = Vector2f(m_PenX, m_PenY);
            m_Advances[m_Index] = width;
            m_Sizes[m_Index] = (int32_t)size;
            StartWordIfSpacePending(m_Index);
            // A horizontal extent of 0 or less turns wrapping off.
            if (m_Extents.x > 0.0f && m_PenX + width > m_Extents.x && !WordWrap())
                return false;
            m_PreviousChar = 0;
            m_WordWidth += width;
            m_PenX += width;
            m_LineWidth += width;
            ++m_Index;
        }

        // Capped so that the closing line break keeps its index. A three-character tag at 5 fills
        // 5 to 7, or 6 and 7 when an image has used 5.
        int coveredEnd = std::min(metAt + change.skipCharacters, m_Count);
        for (; m_Index < coveredEnd; ++m_Index)
        {
            WriteEmptyQuad(m_PenX, m_PenX);
            m_CursorPositions[m_Index] = Vector2f(m_PenX, m_PenY);
            m_Advances[m_Index] = 0.0f;
            // Size 0 keeps the tag's own characters from affecting the line height.
            m_Sizes[m_Index] = 0;
        }
    }
    // Also covers the closing break's entry, which gives an empty last line a height.
    m_Sizes[m_Index] = Current().size;
    return true;
}

// Places the glyph's quad at the pen first and checks the width afterwards, because WordWrap moves
// quads that are already written, this one included. A character without a glyph gets a flat quad
// with no advance.
bool NativeTextGenerator::InsertCharacter(uint16_t c)
{
    const TextFormat& format = Current();
    Rectf vert, uv;
    bool flipped = false;
    float advance = 0.0f;
    if (const CharacterInfo* info = Glyph(c, format))
    {
        vert = info->vert;
        uv = info->uv;
        flipped = info->flipped;
        advance = Snap(info->advance * m_Font.m_Tracking);
    }
    m_Advances[m_Index] = advance;
    // Gives a glyph without an area the width of its advance, so alignment by geometry still sees
    // where it ends.
    if (vert.width == 0.0f)
    {
        vert.width = advance;
        vert.height = 0.0f;
    }
    // Glyph rectangles have y pointing up, the layout has it pointing down: y 12 with height -15
    // gives top -12 and bottom 3.
    float top = Snap(-vert.y);
    float bottom = Snap(-(vert.y + vert.height));
    float left = Snap(vert.x);
    float right = Snap(vert.x + vert.width);

    // The binary search needs m_KerningValues to be sorted by pair.
    if (!m_Font.m_KerningValues.empty() && m_PreviousChar >= 0)
    {
        KerningPair pair((uint16_t)m_PreviousChar, c);
        auto at = std::lower_bound(m_Font.m_KerningValues.begin(), m_Font.m_KerningValues.end(), pair,
                                   [](const std::pair<KerningPair, float>& entry, const KerningPair& key) {
                                       return entry.first < key;
                                   });
        if (at != m_Font.m_KerningValues.end() && at->first == pair)
        {
            // Kerning is scaled to the current size: -1 in a font of size 16 becomes -2 at size
            // 32. It moves the pen before the quad is written and is not part of the stored
            // advance.
            float amount = at->second;
            if (m_PixelSize != 0)
                amount *= SizeRatio(format.size);
            amount = Snap(amount);
            m_PenX += amount;
            m_LineWidth += amount;
            m_WordWidth += amount;
        }
    }

    float u = uv.x, v = uv.y, uw = uv.width, vh = uv.height;
    if (m_TexelWidth != 0.0f)
    {
        // Half a texel of border keeps neighbouring glyphs from bleeding into the quad's edge.
        float d = 0.5f / m_PixelsPerUnit;
        left -= d;
        right += d;
        top -= d;
        bottom += d;
        // The uv rectangle may run backwards, so the border takes the sign of its extent. With a
        // texel of 0.01, a width of -0.1 becomes -0.11 and u moves by +0.005, outwards on both
        // sides.
        float sx = copysignf(m_TexelWidth, uw);
        float sy = copysignf(m_TexelHeight, vh);
        u -= 0.5f * sx;
        uw += sx;
        v -= 0.5f * sy;
        vh += sy;
    }

    UI::UIVertex* q = m_Vertices + m_VertexWritten;
    // For a flipped glyph q[0] and q[2] swap their uvs while q[1] and q[3] keep theirs, which
    // mirrors the image across that diagonal.
    SetQuadVertex(q[0], m_PenX + left, m_PenY + top, flipped ? u + uw : u, flipped ? v : v + vh, format.color);
    SetQuadVertex(q[1], m_PenX + right, m_PenY + top, u + uw, v + vh, format.color);
    SetQuadVertex(q[2], m_PenX + right, m_PenY + bottom, flipped ? u : u + uw, flipped ? v + vh : v, format.color);
    SetQuadVertex(q[3], m_PenX + left, m_PenY + bottom, u, v, format.color);
    m_VertexWritten += 4;
    AddQuadIndices(m_Index);

    // The word start must be up to date before the width check, since WordWrap breaks the line
    // there.
    StartWordIfSpacePending(m_Index);
    if (m_Extents.x > 0.0f && m_PenX + advance > m_Extents.x && !WordWrap())
        return false;
    m_PreviousChar = c;
    // Added after a possible wrap, which has set the pen and line width to the part of the word
    // before this character.
    m_WordWidth += advance;
    m_PenX += advance;
    m_LineWidth += advance;
    return true;
}

// A space does not trigger a wrap itself; it may hang past the edge until the next visible
// character wraps.
void NativeTextGenerator::InsertSpace()
{
    const CharacterInfo* info = Glyph(kSpace, Current());
    float advance = Snap(info != nullptr ? info->advance * m_Font.m_Tracking : 0.0f);
    m_Advances[m_Index] = advance;
    WriteEmptyQuad(m_PenX, m_PenX + advance);
    // Remembers the last character before a run of spaces, so a wrapped line is aligned without
    // its trailing spaces.
    if (m_PendingSpaces == 0)
        m_PreviousWordEnd = m_Index - 1;
    ++m_PendingSpaces;
    m_WordWidth = 0.0f;
    m_LineWidth += advance;
    m_PenX += advance;
}

bool NativeTextGenerator::InsertTab()
{
    if (m_PendingSpaces == 0)
        m_PreviousWordEnd = m_Index;
    ++m_PendingSpaces;
    // A zero tab width (tab size 0) leaves the pen where it is rather than dividing by it.
    float stop = m_PenX;
    float n = 0.0f;
    if (m_TabWidth > 0)
    {
        // The next stop lies strictly beyond the pen: with tab width 18, both 36 and 40 move to
        // 54.
        n = floorf(m_PenX / (float)m_TabWidth) + 1.0f;
        stop = Snap((float)m_TabWidth * n);
    }
    m_Advances[m_Index] = stop - m_PenX;
    m_PenX = stop;
    // Lines start at x 0, so the stop is also the width of the line so far.
    m_LineWidth = stop;
    WriteEmptyQuad(m_PenX, m_PenX);
    m_WordWidth = 0.0f;
    if (m_Extents.x > 0.0f && (float)m_TabWidth * n > m_Extents.x)
        return WordWrap();
    return true;
}

bool NativeTextGenerator::InsertLineBreak()
{
    WriteEmptyQuad(m_PenX, m_PenX);
    m_Advances[m_Index] = 0.0f;
    // The break is left out of the measured range but moves with the line.
    FixLineHorizontalOffset(m_LineStart, m_Index - 1, m_Index);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_LineWidth);
    float height = 0.0f;
    // The end includes the break itself, so its font size gives an empty line its height.
    if (!RegisterNewLine(m_LineStart, m_Index + 1, height))
        return false;
    m_PenX = 0.0f;
    m_PendingSpaces = 0;
    m_LineWidth = 0.0f;
    // m_WordWidth and m_WordStartX need no reset: WordWrap reads them after a space or tab has led
    // to a new word, or sets them itself when it breaks a word.
    m_PreviousWordEnd = m_WordStart = m_LineStart = m_Index + 1;
    return true;
}

// Ends the line before the current word and carries that word, up to and including m_Index, to the
// start of the next line. The quad of m_Index must already be written.
bool NativeTextGenerator::WordWrap()
{
    if (m_WordStart == m_LineStart)
    {
        // One word longer than the line: break it at this character.
        m_WordWidth = 0.0f;
        m_WordStart = m_Index;
        m_PreviousWordEnd = m_Index - 1;
        m_WordStartX = m_PenX;
        m_Fits = false;
    }
    // Aligns on the last word that stays, but also moves the spaces after it, up to the character
    // before the carried word.
    FixLineHorizontalOffset(m_LineStart, m_PreviousWordEnd, m_WordStart - 1);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_WordStartX);
    float height = 0.0f;
    if (!RegisterNewLine(m_LineStart, m_WordStart, height))
        return false;
    // RegisterNewLine lowered the finished line only. The carried word gets the same drop, which
    // puts it on the new m_PenY, and moves left so that it starts at x 0.
    OffsetCharacters(Vector2f(-m_WordStartX, height), m_WordStart, m_Index - m_WordStart + 1, true);
    // Keeps the pen's distance from the word start: pen 95 with a word starting at 60 becomes 35.
    m_PenX -= m_WordStartX;
    m_WordStartX = 0.0f;
    m_LineWidth = m_WordWidth;
    m_LineStart = m_PreviousWordEnd = m_WordStart;
    return true;
}

// Shifts a line so that its left edge, centre or right edge lies at x 0. A line from 0 to 100
// moves by 0, -50 or -100. Other alignment values leave it in place.
void NativeTextGenerator::FixLineHorizontalOffset(int start, int end, int last)
{
    if (end < start)
        return;
    float left, right;
    if (m_AlignByGeometry)
    {
        // Measures the quads' visible edges; the other branch measures from the first cursor to
        // the end of the last advance.
        left = m_Vertices[4 * start].position.x;
        right = m_Vertices[4 * end + 1].position.x;
    }
    else
    {
        left = m_CursorPositions[start].x;
        right = m_CursorPositions[end].x + m_Advances[end];
    }
    float offset;
    if (m_Alignment == kAlignLeft)
        offset = Snap(left);
    else if (m_Alignment == kAlignCenter)
        offset = Snap((left + right) * 0.5f);
    else if (m_Alignment == kAlignRight)
        offset = Snap(right);
    else
        return;
    OffsetCharacters(Vector2f(-offset, 0.0f), start, last - start + 1, true);
}

// Moves characters start to end - 1 down to their final baseline and records the line. The height
// goes back to the caller, which needs it for a carried word.
bool NativeTextGenerator::RegisterNewLine(int start, int end, float& height)
{
    // The largest character size decides the metrics of the whole line.
    int largest = 0;
    for (int i = start; i < end; ++i)
        largest = std::max(largest, (int)m_Sizes[i]);
    float ascent = Snap(m_Font.GetAscent(largest));
    float descent = Snap(m_Font.GetDescent(largest));
    float spacing = Snap(m_Font.GetLineSpacing(largest));
    // The first line drops by its ascent, which puts its top at y 0, and ignores m_LineSpacing.
    // For later lines, ascent 12, both descents -4 and spacing 18 give 16 + 2 = 18, or 27 with
    // line spacing 1.5.
    if (m_Lines.empty())
        height = ascent;
    else
        height = ((ascent - m_PreviousDescent) + (spacing - (ascent - descent))) * m_LineSpacing;
    height = Snap(height);
    OffsetCharacters(Vector2f(0.0f, height), start, end - start, true);
    m_PenY += height;

    // The descent is negative below the baseline, so this is the line's bottom edge. Unlike the
    // horizontal extent, 0 is a real limit here.
    if (m_PenY - descent > m_Extents.y)
    {
        m_Fits = false;
        if (!m_GenerateOutOfBounds)
        {
            // The character at start keeps its quad, so the output still ends with one beyond the kept text.
            m_VertexWritten -= 4 * (m_Index - start);
            // The per-character arrays end at the last kept character, one entry short of the
            // remaining quads.
            m_CursorPositions.resize((size_t)start);
            m_Advances.resize((size_t)start);
            m_Sizes.resize((size_t)start);
            return false;
        }
    }

    if (m_AlignByGeometry)
    {
        // Uses the real quad corners, with empty quads counting at the baseline; the other branch
        // uses the font's ascent and descent.
        for (int i = 4 * start; i < 4 * end; ++i)
        {
            m_MinY = std::min(m_MinY, m_Vertices[i].position.y);
            m_MaxY = std::max(m_MaxY, m_Vertices[i].position.y);
        }
    }
    else
    {
        m_MinY = std::min(m_MinY, m_PenY - ascent);
        m_MaxY = std::max(m_MaxY, m_PenY - descent);
    }
    m_PreviousDescent = descent;
    m_Lines.push_back(LineInfo{start, (int32_t)m_Font.GetLineSpacing(largest), m_PenY - ascent});
    return true;
}

// Moves the quads of count characters, and their cursors when asked, so that both stay in step as
// lines are aligned and lowered.
void NativeTextGenerator::OffsetCharacters(const Vector2f& offset, int first, int count, bool cursors)
{
    // Adding zero moves nothing (left-aligned lines mostly start at 0).
    if (count <= 0 || (offset.x == 0.0f && offset.y == 0.0f))
        return;
    for (int i = 4 * first; i < 4 * (first + count); ++i)
    {
        m_Vertices[i].position.x += offset.x;
        m_Vertices[i].position.y += offset.y;
    }
    if (!cursors)
        return;
    for (int i = first; i < first + count; ++i)
    {
        m_CursorPositions[i].x += offset.x;
        m_CursorPositions[i].y += offset.y;
    }
}

RectT<float> NativeTextGenerator::GetBounds() const
{
    // Both edges are snapped before subtracting, so the bottom edge lands on the pixel grid as
    // well as the top.
    float y = Snap(m_MinY);
    float height = Snap(m_MaxY) - y;
    float width = Snap(m_MaxLineWidth);
    switch (m_Alignment)
    {
    case kAlignLeft:
        return RectT<float>(0.0f, y, width, height);
    // Lines are already aligned around x 0, so the rectangle is too: a width of 100 starts at -50
    // when centred and at -100 when right-aligned.
    case kAlignCenter:
        return RectT<float>(-Snap(m_MaxLineWidth * 0.5f), y, width, height);
    case kAlignRight:
        return RectT<float>(-width, y, width, height);
    default:
        return RectT<float>(0.0f, y, 0.0f, height);
    }
}

// Pass false when Setup has already run, for example to lend an index buffer between the two
// steps.
bool InternalStringGenerator(NativeTextGenerator& generator, bool setup)
{
    if (setup)
        generator.Setup();
    return generator.ProcessString();
}
void NativeTextGenerator::SetMeshData(TextMeshGenerator& entry) const
{
    // The entry's bounds must be set before this call, because the mesh bounds below are taken
    // from them.
    Mesh& mesh = entry.PrepareMesh();
    // 65532 is four vertices for each of kMaxCharacters + 1 indices, the most that 16-bit indices
    // are used for here.
    const int count = std::min(m_VertexWritten, 65532);
    // The mesh takes one array per attribute, while the generator's vertices hold them
    // interleaved.
    std::vector<Vector3f> positions((size_t)count);
    std::vector<ColorRGBA32> colors((size_t)count);
    std::vector<Vector2f> uvs((size_t)count);
    for (int i = 0; i < count; ++i)
    {
        positions[(size_t)i] = m_Vertices[i].position;
        colors[(size_t)i] = m_Vertices[i].color;
        uvs[(size_t)i] = m_Vertices[i].uv0;
    }
    mesh.SetVertices(positions.data(), positions.size());
    mesh.SetColors(colors.data(), colors.size());
    mesh.SetUv(0, uvs.data(), uvs.size());
    mesh.SwizzleVertexColorsIfNeeded(true);
    mesh.SetSubMeshCount((size_t)m_MaterialsUsed, false);
    // Submesh numbers match material numbers, so a material without quads keeps its place and the
    // later ones do not shift.
    for (int material = 0; material < m_MaterialsUsed; ++material)
        if (!m_Indices[material].empty())
            mesh.SetIndices(m_Indices[material].data(), (uint32_t)m_Indices[material].size(), (uint32_t)material,
                            kPrimitiveTriangles, false);
    const RectT<float>& bounds = entry.GetBounds();
    // The box is given as centre and half size: x -50 with width 100 becomes centre 0 and half
    // width 50. The text is flat, so its depth is 0.
    mesh.SetBounds(AABB(Vector3f(bounds.x + bounds.width * 0.5f, bounds.y + bounds.height * 0.5f, 0.0f),
                        Vector3f(bounds.width * 0.5f, bounds.height * 0.5f, 0.0f)));
    mesh.SetChannelsDirty(mesh.GetAvailableChannels(), true);
    entry.GetCursorPositions() = m_CursorPositions;
}
} // namespace TextRendering
