#pragma once
// The font asset every text drawer uses. A baked font carries fixed glyph records into a texture
// made ahead of time; a dynamic font (m_ConvertCase == kDynamicFont) carries family names, maybe
// the bytes of a font file, and fallback fonts, and rasterises its glyphs on demand with FreeType
// into an Alpha8 texture it owns and repacks.
#include <stdint.h>

#include <set>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Material;
class Texture;
class Texture2D;

namespace TextRendering
{
class DynamicFontData;
struct TextFormatChange;

enum
{
    kDynamicFont = -2,
    kMaxFontSize = 500,
    kStyleBold = 1,
    kStyleItalic = 2
};

// One glyph record. Only index, uv, vert, advance and flipped are stored.
struct CharacterInfo
{
    uint32_t index = 0xFFFFFFFFu;
    Rectf uv;
    Rectf vert;
    float advance = 0.0f;
    int32_t size = 0;
    uint32_t style = 0;
    float scale = 1.0f;
    int32_t lastUsedFrame = 0;
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Index ascending, size ascending, style descending, scale ascending.
    bool operator<(const CharacterInfo& other) const
    {
        if (index != other.index)
            return index < other.index;
        if (size != other.size)
            return size < other.size;
        if (style != other.style)
            return style > other.style;
        return scale < other.scale;
    }
};

typedef std::pair<uint16_t, uint16_t> KerningPair;
typedef std::vector<std::pair<KerningPair, float> > KerningValues;

// The records of an old grid font: one per cell, row by row from the top of the texture. Counts of 0
// or less, or past what 16-bit cells address, add none.
void AddGridFontRecords(std::vector<CharacterInfo>& records, int countX, int countY, int asciiStartOffset,
                        const std::vector<std::pair<int, float> >& perCharacterKerning);

// Frame counts the glyph cache stamps and compares; the player installs its time manager's. Without a
// table both counts are 0.
struct TextRenderingFrameServices
{
    int (*frameCount)();
    int (*renderedFrameCount)();
};
void SetTextRenderingFrameServices(const TextRenderingFrameServices* services);
int GetRenderedFrameCountForFonts();
int GetFrameCountForFonts();

// What the caching calls do to the text meshes when a texture is rebuilt (the text-mesh cache and
// the text meshes sit beside this class): run by ApplyToMeshes.
void SetApplyToMeshesFunction(void (*function)());

class Font : public NamedObject
{
    DECLARE_OBJECT_CLASS(Font, NamedObject, 128, false, false)

public:
    Font(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Font() override;

    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void MainThreadCleanup() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Record index of a character code, after case conversion.
    int GetGlyphNo(unsigned code) const;
    PPtr<Texture> GetTexture() const;
    float GetFontSizeFromSpacing(float spacing) const { return spacing * (float)m_FontSize / m_LineSpacing; }
    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }
    // Metrics at a pixel size (0: the stored values), scaled from m_FontSize, sizes capped at 500.
    float GetAscent(int size) const { return ScaleMetric(m_Ascent, size); }
    float GetDescent(int size) const { return ScaleMetric(m_Descent, size); }
    float GetLineSpacing(int size) const { return ScaleMetric(m_LineSpacing, size); }

    // Glyph cache.
    bool CacheFontForText(const uint16_t* characters, int count, int size, float pixelsPerUnit, unsigned style,
                          const std::vector<TextFormatChange>* formatChanges);
    bool GetCharacterRenderInfo(unsigned code, int size, unsigned style, float pixelsPerUnit, Rectf& vert, Rectf& uv,
                                bool& flipped) const;
    float GetCharacterAdvance(unsigned code, int size, unsigned style, float pixelsPerUnit) const;
    float GetTabWidth() const { return GetCharacterAdvance(32, 0, 0, 1.0f); }
    // The glyph record behind both calls above (null when not cached); valid until the cache changes.
    const CharacterInfo* LookUpCharacter(unsigned code, int size, unsigned style, float pixelsPerUnit) const
    {
        return FindCharacter(code, size, style, pixelsPerUnit, false);
    }
    bool HasCharacter(unsigned code, int size, unsigned style);
    bool HasCharacterInTexture(unsigned code, int size, unsigned style, float pixelsPerUnit);
    // Replaces the glyph records (a script's character table) and the lookup built from them.
    void SetCharacterRects(const std::vector<CharacterInfo>& records);
    int GetNumCharactersThatFitWithinWidth(const std::vector<uint16_t>& text, float width, int size, unsigned style);
    bool ResetCachedTexture();
    static void LoadAllFonts();
    static void ApplyToMeshes();
    void InvokeFontTextureRebuiltCallback();
    // The script-side callback "InvokeTextureRebuilt_Internal"; the bindings install the invoker.
    static void SetTextureRebuiltInvoker(void (*invoker)(Font& font));

    // Dynamic fonts.
    void SetupDynamicFont();
    static Font* CreateDynamicFont(const std::vector<core::string>& fontNames, int size);
    void SetFontNames(const std::vector<core::string>& fontNames);
    static void GetOSFontNames(std::vector<core::string>& names);
    bool GetCharacterBitmap(std::vector<uint8_t>& bitmap, unsigned& width, unsigned& rows, unsigned& pitch, Rectf& vert,
                            float& advance, unsigned code, int size, float pixelsPerUnit, unsigned style);
    DynamicFontData& GetDynamicData() { return *m_DynamicData; }

    // Fields.
    int m_AsciiStartOffset;
    float m_Tracking;
    float m_LineSpacing;
    int m_CharacterSpacing;
    int m_CharacterPadding;
    int m_ConvertCase;
    PPtr<Material> m_DefaultMaterial;
    std::vector<CharacterInfo> m_CharacterRects;
    PPtr<Texture> m_Texture;
    KerningValues m_KerningValues;
    float m_PixelScale;
    std::vector<char> m_FontData;
    int m_FontSize;
    float m_Ascent;
    float m_Descent;
    unsigned m_DefaultStyle;
    std::vector<core::string> m_FontNames;
    std::vector<PPtr<Font> > m_FallbackFonts;
    int m_FontRenderingMode;

    // Run-time glyph state.
    std::vector<CharacterInfo> m_CharacterCache;
    struct TexturePosition
    {
        int x, y;
        bool operator<(const TexturePosition& o) const
        {
            if (x + y != o.x + o.y)
                return x + y < o.x + o.y;
            return x < o.x;
        }
    };
    unsigned m_TexWidth;
    unsigned m_TexHeight;
    unsigned m_PageSize;
    unsigned m_PageIndex;
    std::vector<RectInt> m_PackedRects;
    std::set<TexturePosition> m_FreePositions;
    std::set<TexturePosition>::iterator m_FreePositionCursor;

private:
    float ScaleMetric(float stored, int size) const
    {
        if (size == 0 || m_FontSize == 0)
            return stored;
        return stored * (float)(size < (int)kMaxFontSize ? size : (int)kMaxFontSize) / (float)m_FontSize;
    }
    void CacheRects();
    bool AddCharacterToTexture(unsigned code, int size, float pixelsPerUnit, unsigned style);
    void AddCharacterInfoEntry(const Rectf& uv, const Rectf& vert, float advance, unsigned code, bool flipped, int size,
                               unsigned style, float pixelsPerUnit);
    void AddRectToCache(const CharacterInfo& info);
    bool IsRectFree(int x, int y, int w, int h) const;
    void ResetPackingData();
    void GrowTexture(int glyphPixels);
    const CharacterInfo* FindCharacter(unsigned code, int size, unsigned style, float pixelsPerUnit, bool warn) const;
    unsigned GetLoadFlags() const;

    DynamicFontData* m_DynamicData;
};
} // namespace TextRendering

void RegisterClass_Font();
