#pragma once
// The cache of laid-out texts that are drawn every frame (text meshes, screen texts, GUI labels):
// one entry per distinct set of layout inputs, holding the mesh built from them, the layout's
// bounds (y down) and its cursor positions. Entries not asked for in more than 5 frames are
// collected once per frame; an entry pointer is valid until then, so callers use it within the
// frame.
#include <stdint.h>

#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Utilities/UTF16String.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class DefaultMeshVertexFormat;
class Mesh;

namespace TextRendering
{
class Font;

// The awake mode of the meshes the text code makes for itself.
enum
{
    kAwakeCreatedFromCode = 4
};

enum TextAnchor
{
    kUpperLeft = 0,
    kUpperCenter,
    kUpperRight,
    kMiddleLeft,
    kMiddleCenter,
    kMiddleRight,
    kLowerLeft,
    kLowerCenter,
    kLowerRight,
    // Requests only: matches an entry of any anchor and alignment; a new entry gets anchor 0.
    kAnyAnchor = 9
};

class TextMeshGenerator
{
public:
    enum
    {
        kCollectAfterFrames = 5
    };

    // A null font is the built-in "Arial.ttf". Alignment 3 takes the anchor's column.
    static TextMeshGenerator* Get(const UTF16String& text, Font* font, int anchor, int alignment, float wrapWidth,
                                  float tabSize, float lineSpacing, bool richText, bool pixelCorrect, ColorRGBA32 color,
                                  float pixelsPerUnit, int fontSize, int fontStyle);
    static void GarbageCollect();
    static void Flush();
    static size_t GetCacheSize();
    // The layout of every entry's mesh: position (3 floats), colour (4 bytes), first texture
    // coordinates (2 floats), one stream. Callers that draw an entry's mesh hand it to the draw.
    static DefaultMeshVertexFormat& GetVertexFormat();

    // Where the layout's origin goes inside a rectangle (y down).
    Vector2f GetTextOffset(const RectT<float>& rect) const;
    Vector2f GetCursorPosition(const RectT<float>& rect, int index) const;
    int GetCursorIndexAtPosition(const RectT<float>& rect, const Vector2f& point) const;

    // Null when the mesh is gone (a clean-up of every object may run before the cache is emptied).
    Mesh* GetMesh() const;
    // Creates the mesh on first use (hidden, never saved), else clears it.
    Mesh& PrepareMesh();
    const RectT<float>& GetBounds() const { return m_Bounds; }
    void SetBounds(const RectT<float>& bounds) { m_Bounds = bounds; }
    std::vector<Vector2f>& GetCursorPositions() { return m_CursorPositions; }
    const std::vector<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    Font* GetFont() const;
    int GetAnchor() const { return m_Anchor; }
    int GetAlignment() const { return m_Alignment; }
    int GetFontSize() const { return m_FontSize; }
    int GetLastUsedFrame() const { return m_LastUsedFrame; }

private:
    TextMeshGenerator(const UTF16String& text, Font& font, int anchor, int alignment, float wrapWidth, float tabSize,
                      float lineSpacing, bool richText, bool pixelCorrect, ColorRGBA32 color, float pixelsPerUnit,
                      int fontSize, int fontStyle);
    ~TextMeshGenerator();
    TextMeshGenerator(const TextMeshGenerator&) = delete;
    TextMeshGenerator& operator=(const TextMeshGenerator&) = delete;

    void Generate();
    // Over every key field but anchor and alignment, so that an any-anchor request finds the same
    // entries; equal keys hash alike.
    static uint32_t HashKey(const UTF16String& text, int fontID, float wrapWidth, float tabSize, float lineSpacing,
                            bool richText, bool pixelCorrect, ColorRGBA32 color, float pixelsPerUnit, int fontSize,
                            int fontStyle);
    static void Unindex(TextMeshGenerator* entry);
    bool Matches(const UTF16String& text, int fontID, int anchor, int alignment, float wrapWidth, float tabSize,
                 float lineSpacing, bool richText, bool pixelCorrect, ColorRGBA32 color, float pixelsPerUnit,
                 int fontSize, int fontStyle) const;

    PPtr<Mesh> m_Mesh;
    PPtr<Font> m_Font;
    RectT<float> m_Bounds;
    int m_Anchor;
    bool m_PixelCorrect;
    float m_WrapWidth;
    int m_Alignment;
    float m_LineSpacing;
    float m_TabSize;
    bool m_RichText;
    int m_FontSize;
    float m_PixelsPerUnit;
    int m_FontStyle;
    ColorRGBA32 m_Color;
    UTF16String m_Text;
    std::vector<Vector2f> m_CursorPositions;
    int m_LastUsedFrame = 0;
    uint32_t m_Hash = 0;
};

// The built-in font "Arial.ttf", looked up once; null while the built-in resources have none.
Font* GetBuiltinFont();
} // namespace TextRendering
