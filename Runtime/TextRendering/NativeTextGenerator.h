#pragma once
// Lays out one UTF-16 text in one font into textured quads: four vertices per character index
// (tags, spaces, tabs and line breaks included) plus four for the implicit line break at the end,
// six indices per visible quad in one list per material, per-character cursor positions, advances
// and sizes, the finished lines and the bounds. Layout y points down; the first line's top is y 0.
#include <stdint.h>

#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Utilities/UTF16String.h"
#include "Runtime/TextRendering/RichText.h"
#include "Runtime/TextRendering/UIVertex.h"

namespace TextRendering
{
class Font;
class TextMeshGenerator;
struct CharacterInfo;

struct LineInfo
{
    int32_t startCharIdx;
    int32_t height;
    float topY;
};
static_assert(sizeof(LineInfo) == 12, "the line record is shared with managed code");

struct TextFormat
{
    int32_t style;
    ColorRGBA32 color;
    int32_t size;
    int32_t material;
};

enum TextAlignment
{
    kAlignLeft = 0,
    kAlignCenter = 1,
    kAlignRight = 2,
    kAlignFromAnchor = 3
};

// One material's triangle list. It may write into a buffer the caller lends (the text-mesh cache
// lends material 0 one on the stack for short texts) and moves into memory of its own only when a
// lent buffer is full.
class TextIndexList
{
public:
    TextIndexList() = default;
    TextIndexList(const TextIndexList&) = delete;
    TextIndexList& operator=(const TextIndexList&) = delete;

    // Drops the contents; the next writes go to `buffer` (capacity entries). Null lends nothing.
    void Lend(uint16_t* buffer, size_t capacity);
    void clear() { m_Size = 0; }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    const uint16_t* data() const { return m_Data; }
    uint16_t operator[](size_t i) const { return m_Data[i]; }
    void AppendQuad(const uint16_t (&quad)[6]);

private:
    uint16_t* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
    std::vector<uint16_t> m_Own;
};

class NativeTextGenerator
{
public:
    enum
    {
        kMaxMaterials = 8,
        kMaxCharacters = 16382
    };

    // vertices: caller-owned, vertexCapacity entries (4 x (text length + 1) lays out the whole text).
    NativeTextGenerator(const UTF16String& text, Font& font, ColorRGBA32 color, int fontSize, float tagSizeScale,
                        const Vector2f& extents, bool richText, int style, float lineSpacing, int alignment, int tabSize,
                        bool pixelCorrect, float pixelsPerUnit, float sizeMultiplier, bool generateOutOfBounds,
                        bool alignByGeometry, UI::UIVertex* vertices, int vertexCapacity);

    bool Setup();
    // True when everything fitted: no word was broken and no line passed the vertical limit.
    bool ProcessString();
    RectT<float> GetBounds() const;
    // Writes the result into the cache entry's mesh (positions, colours, first uvs; one triangle list
    // per material used; bounds from the entry's) and its cursor positions.
    void SetMeshData(TextMeshGenerator& entry) const;

    int GetVertexCount() const { return m_VertexWritten; }
    int GetCharacterCount() const { return m_Count; }
    int GetMaterialCount() const { return m_MaterialsUsed; }
    int GetPixelSize() const { return m_PixelSize; }
    const TextIndexList& GetIndices(int material) const { return m_Indices[material]; }
    // Material 0's list writes into `buffer` (capacity entries) until it is full; call after Setup.
    void LendIndexBuffer(uint16_t* buffer, size_t capacity) { m_Indices[0].Lend(buffer, capacity); }
    const std::vector<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    const std::vector<float>& GetAdvances() const { return m_Advances; }
    const std::vector<int32_t>& GetSizes() const { return m_Sizes; }
    const std::vector<LineInfo>& GetLines() const { return m_Lines; }
    const UI::UIVertex* GetVertices() const { return m_Vertices; }

private:
    float Snap(float value) const;
    float SizeRatio(int size) const;
    const TextFormat& Current() const { return m_FormatStack.back(); }
    UI::UIVertex* CharacterVertices(int index) { return m_Vertices + 4 * index; }
    void WriteEmptyQuad(float x0, float x1);
    void AddQuadIndices(int index);
    void StartWordIfSpacePending(int index);
    bool ProcessFormatForPosition();
    bool InsertCharacter(uint16_t c);
    void InsertSpace();
    bool InsertTab();
    bool InsertLineBreak();
    bool WordWrap();
    void FixLineHorizontalOffset(int start, int end, int last);
    bool RegisterNewLine(int start, int end, float& height);
    void OffsetCharacters(const Vector2f& offset, int first, int count, bool cursors);
    const CharacterInfo* Glyph(uint16_t c, const TextFormat& format);

    // The glyph records of recent characters: the font's cache does not change while a text is laid
    // out, so one lookup serves every repeat of a character in the same size and style.
    struct RecentGlyph
    {
        uint32_t code;
        int32_t size;
        int32_t style;
        const CharacterInfo* info;
    };
    enum
    {
        kRecentGlyphs = 64
    };
    RecentGlyph m_Recent[kRecentGlyphs];
    // One texel of the font texture (0 without one), for the half-texel border.
    float m_TexelWidth = 0.0f;
    float m_TexelHeight = 0.0f;

    std::vector<uint16_t> m_Text;
    Font& m_Font;
    float m_TagSizeScale;
    Vector2f m_Extents;
    bool m_RichText;
    int m_Style;
    float m_LineSpacing;
    int m_Alignment;
    int m_TabSize;
    bool m_PixelCorrect;
    float m_PixelsPerUnit;
    float m_SizeMultiplier;
    bool m_GenerateOutOfBounds;
    bool m_AlignByGeometry;
    UI::UIVertex* m_Vertices;
    int m_VertexCapacity;
    int m_PixelSize;

    FormatChanges m_FormatChanges;
    TextIndexList m_Indices[kMaxMaterials];
    std::vector<TextFormat> m_FormatStack;
    std::vector<Vector2f> m_CursorPositions;
    std::vector<float> m_Advances;
    std::vector<int32_t> m_Sizes;
    std::vector<LineInfo> m_Lines;
    size_t m_FormatPosition = 0;
    int m_Index = 0;
    int m_PreviousChar = -1;
    int m_WordStart = 0;
    int m_LineStart = 0;
    int m_PreviousWordEnd = 0;
    int m_Count = 0;
    int m_MaterialsUsed = 1;
    float m_MinY = 0.0f;
    float m_MaxY = 0.0f;
    float m_PreviousDescent = 0.0f;
    float m_LineWidth = 0.0f;
    float m_WordWidth = 0.0f;
    float m_WordStartX = 0.0f;
    int m_PendingSpaces = 0;
    float m_MaxLineWidth = 0.0f;
    float m_PenX = 0.0f;
    float m_PenY = 0.0f;
    int m_TabWidth = 0;
    bool m_Fits = true;
    int m_VertexWritten = 0;
};

// Setup then ProcessString; the result is the latter's.
bool InternalStringGenerator(NativeTextGenerator& generator, bool setup);
} // namespace TextRendering
