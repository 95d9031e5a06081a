// The glyph cache of a font: lookups by key, rasterising missing glyphs with FreeType, packing them
// into square pages of the font's Alpha8 texture, and the growth and rebuild when it is full.
#include <math.h>
#include <string.h>

#include <algorithm>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontFaces.h"
#include "Runtime/TextRendering/TextFormatChange.h"
#include "Runtime/Textures/Texture2D.h"

namespace TextRendering
{
namespace
{
void (*gApplyToMeshes)() = nullptr;
void (*gTextureRebuiltInvoker)(Font&) = nullptr;
// Depth of rebuilds in progress. ApplyToMeshes may lead back into CacheFontForText and rebuild
// again, so the script callback runs only once the outermost rebuild has brought this back to 0.
int gRebuildNesting = 0;
// Scratch bitmap shared by all fonts, made at the first glyph that is not 8-bit grey and reused
// until FreeFontConversionBitmap.
FT_Bitmap* gConvertedBitmap = nullptr;

// Smallest power of two not below the value: 33 gives 64, while 0 and 1 give 1. The upper bound
// stops the shift before it wraps to 0, which would loop forever.
unsigned NextPowerOfTwo(unsigned value)
{
    unsigned p = 1;
    while (p < value && p < 0x80000000u)
        p <<= 1;
    return p;
}

void LogFontCacheMessage(const std::string& message, int mode, int instanceID)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, mode, instanceID);
}

int ActiveTextureColorSpace(Texture& texture)
{
    // The texture's stored colour space counts only while the active one is 1; otherwise uploads
    // are tagged 0.
    return GetActiveColorSpace() == 1 ? (int)texture.GetStoredColorSpace() : 0;
}

// What tells one cached glyph from another, without its metrics. CacheFontForText collects these
// in a set so that each glyph is rasterised and counted once.
struct GlyphKey
{
    int index;
    int size;
    unsigned style;
    float scale;
    // The glyph records' order: index (unsigned) and size ascending, style descending, scale ascending.
    bool operator<(const GlyphKey& other) const
    {
        if (index != other.index)
            return (uint32_t)index < (uint32_t)other.index;
        if (size != other.size)
            return size < other.size;
        if (style != other.style)
            return style > other.style;
        return scale < other.scale;
    }
    bool operator==(const GlyphKey& other) const
    {
        // Scale is compared exactly, so the same character at another pixelsPerUnit is a separate
        // glyph.
        return index == other.index && size == other.size && style == other.style && scale == other.scale;
    }
};
} // namespace

void SetApplyToMeshesFunction(void (*function)())
{
    gApplyToMeshes = function;
}

void Font::SetTextureRebuiltInvoker(void (*invoker)(Font& font))
{
    gTextureRebuiltInvoker = invoker;
}

void FreeFontConversionBitmap()
{
    if (gConvertedBitmap == nullptr)
        return;
    // FreeType allocated the pixel buffer, so it is released through the library, while the struct
    // came from new and is deleted below.
    if (FT_Library library = GetFontFreeTypeLibrary())
        FT_Bitmap_Done(library, gConvertedBitmap);
    delete gConvertedBitmap;
    gConvertedBitmap = nullptr;
}

// Binary search in m_CharacterCache, which must stay sorted by CharacterInfo::operator<. The key
// has to be normalised here exactly as records are stored, or a cached glyph is not found.
const CharacterInfo* Font::FindCharacter(unsigned code, int size, unsigned style, float pixelsPerUnit, bool warn) const
{
    CharacterInfo key;
    key.index = (uint32_t)GetGlyphNo(code);
    // Size 0 stands for the font's own size, and larger sizes share the glyphs of 500: a request
    // for 800 looks up 500.
    key.size = std::min(size == 0 ? m_FontSize : size, (int)kMaxFontSize);
    key.style = style;
    key.scale = pixelsPerUnit;
    if (!IsDynamic())
    {
        if (style != 0 || key.size != m_FontSize)
        {
            if (warn)
                LogFontCacheMessage("Font size and style overrides are only supported for dynamic fonts.", kLogModeWarning,
                                    GetInstanceID());
            key.size = 0;
        }
        key.style = 0;
    }
    auto at = std::lower_bound(m_CharacterCache.begin(), m_CharacterCache.end(), key);
    // lower_bound gives the first record not less than the key; if the key is less than that
    // record, the two differ and the glyph is missing.
    if (at == m_CharacterCache.end() || key < *at)
        return nullptr;
    return &*at;
}

bool Font::GetCharacterRenderInfo(unsigned code, int size, unsigned style, float pixelsPerUnit, Rectf& vert, Rectf& uv,
                                  bool& flipped) const
{
    const CharacterInfo* info = FindCharacter(code, size, style, pixelsPerUnit, false);
    if (info == nullptr)
    {
        vert = Rectf();
        uv = Rectf();
        flipped = false;
        return false;
    }
    vert = info->vert;
    uv = info->uv;
    flipped = info->flipped;
    return true;
}

// The stored advance is unscaled; m_Tracking is applied at each query. A glyph that is not cached
// gives 0, which GetNumCharactersThatFitWithinWidth takes as a failure.
float Font::GetCharacterAdvance(unsigned code, int size, unsigned style, float pixelsPerUnit) const
{
    const CharacterInfo* info = FindCharacter(code, size, style, pixelsPerUnit, false);
    return info != nullptr ? info->advance * m_Tracking : 0.0f;
}

bool Font::HasCharacter(unsigned code, int size, unsigned style)
{
    // A dynamic font claims every code from 32 up without asking its faces, so true does not
    // promise that a glyph can be drawn.
    if (IsDynamic())
        return code >= 32;
    return HasCharacterInTexture(code, size, style, 1.0f);
}

bool Font::HasCharacterInTexture(unsigned code, int size, unsigned style, float pixelsPerUnit)
{
    const CharacterInfo* info = FindCharacter(code, size, style, pixelsPerUnit, true);
    if (info == nullptr)
        return false;
    // The stamp keeps this glyph in the set when CacheFontForText rebuilds the texture within the
    // same frame. lastUsedFrame is no part of the sort key, so writing it in place keeps the cache
    // ordered.
    const_cast<CharacterInfo*>(info)->lastUsedFrame = GetRenderedFrameCountForFonts();
    return true;
}

// The flags also choose the renderer: GetCharacterBitmap reads the target mode back out of them,
// so mode 2 yields 1-bit glyphs and the others grey ones.
unsigned Font::GetLoadFlags() const
{
    switch (m_FontRenderingMode)
    {
    case 0:
    case 3:
        return FT_LOAD_NO_HINTING;
    case 1:
        return FT_LOAD_DEFAULT;
    case 2:
        return FT_LOAD_TARGET_MONO;
    default:
        LogFontCacheMessage("Unknown font rendering mode.", kLogModeError, GetInstanceID());
        return FT_LOAD_NO_HINTING;
    }
}

// Returns false both on failure and for a glyph without pixels, but in the latter case vert and
// advance are already filled in. A caller that needs the advance of a space must therefore not
// discard them on false.
bool Font::GetCharacterBitmap(std::vector<uint8_t>& bitmap, unsigned& width, unsigned& rows, unsigned& pitch,
                              Rectf& vert, float& advance, unsigned code, int size, float pixelsPerUnit, unsigned style)
{
    bitmap.clear();
    if (size == 0)
        size = m_FontSize;
    FT_Library library = GetFontFreeTypeLibrary();
    if (library == nullptr)
        return false;
    FT_Face face = m_DynamicData->GetFaceForCharacter(m_FontNames, m_FallbackFonts, style, code);
    // The built-in font is the last resort, asked only when neither this font's names nor its
    // fallbacks have the character; a font that is itself the built-in one is not asked twice.
    if (face == nullptr && BuiltinResourceManager::AreResourcesInitialized())
    {
        Font* builtin = GetBuiltinResourceManager().GetResource<Font>("Arial.ttf");
        if (builtin != nullptr && builtin != this)
            face = builtin->m_DynamicData->GetFaceForCharacter(builtin->m_FontNames, builtin->m_FallbackFonts, style, code);
    }
    if (face == nullptr)
        return false;

    const int faceStyle = GetFaceStyleBits(face);
    FT_Matrix matrix;
    // Styles the face lacks are imitated in 16.16 fixed point: 0x14000 widens by 1.25 for bold,
    // and 0x4000 slants by a quarter of the height for italic. A face that already has the style
    // is left alone, or it would be applied twice.
    matrix.xx = ((style & kStyleBold) != 0 && (faceStyle & kStyleBold) == 0) ? 0x14000 : 0x10000;
    matrix.xy = ((style & kStyleItalic) != 0 && (faceStyle & kStyleItalic) == 0) ? 0x4000 : 0;
    matrix.yx = 0;
    matrix.yy = 0x10000;
    // The transform stays on the face between calls, so it is set every time, even when it is the
    // identity.
    FT_Set_Transform(face, &matrix, nullptr);
    // In 26.6 units, bounded to what FreeType takes (a stored size or pixel scale may be anything).
    float charSize = (float)size * pixelsPerUnit * 64.0f;
    // Written as a negated comparison so that NaN is refused along with negative sizes.
    if (!(charSize >= 0.0f) || charSize > 65535.0f * 64.0f)
        return false;
    // At 72 dpi a point is a pixel: size 16 at 2 pixels per unit gives 2048, which is 32 pixels.
    if (FT_Set_Char_Size(face, 0, (FT_F26Dot6)charSize, 72, 72) != 0)
        return false;
    // Index 0 is the face's missing-glyph box; refusing it keeps that box out of the texture.
    FT_UInt glyph = FT_Get_Char_Index(face, code);
    if (glyph == 0)
        return false;
    const unsigned flags = GetLoadFlags();
    if (FT_Load_Glyph(face, glyph, (FT_Int32)flags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    // A face with embedded bitmaps may deliver one straight away; only outlines need rendering.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP)
    {
        FT_Render_Mode mode = FT_LOAD_TARGET_MODE(flags) == FT_RENDER_MODE_MONO ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
        if (FT_Render_Glyph(slot, mode) != 0)
            return false;
    }
    const FT_Bitmap* source = &slot->bitmap;
    if (source->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (gConvertedBitmap == nullptr)
        {
            gConvertedBitmap = new FT_Bitmap;
            FT_Bitmap_Init(gConvertedBitmap);
        }
        // Converts to one byte per pixel with rows padded to 4 bytes, so pitch may exceed width
        // from here on.
        if (FT_Bitmap_Convert(library, source, gConvertedBitmap, 4) != 0)
            return false;
        // Converted values run from 0 to num_grays - 1 and are stretched to 0..255: with 2 levels
        // a 1 becomes 255, with 16 levels the factor is 17. The test for more than 1 avoids a
        // division by zero.
        if (gConvertedBitmap->num_grays != 256 && gConvertedBitmap->num_grays > 1)
        {
            const float scale = 255.0f / (float)(gConvertedBitmap->num_grays - 1);
            const size_t bytes = (size_t)std::abs(gConvertedBitmap->pitch) * gConvertedBitmap->rows;
            for (size_t i = 0; i < bytes; ++i)
                gConvertedBitmap->buffer[i] = (unsigned char)((float)gConvertedBitmap->buffer[i] * scale);
        }
        source = gConvertedBitmap;
    }
    // The glyph was rendered in pixels, and this factor brings its metrics back to text units.
    const float s = 1.0f / pixelsPerUnit;
    width = source->width;
    rows = source->rows;
    pitch = (unsigned)std::abs(source->pitch);
    // y is the top edge above the baseline and the height is negative, running downwards: 20 rows
    // at 2 pixels per unit give -10.
    vert = Rectf((float)slot->bitmap_left * s, (float)slot->bitmap_top * s, (float)width * s, -((float)rows * s));
    // The slot's advance is in 1/64 pixel and is rounded to whole text units: 640 at 2 pixels per
    // unit is 10 pixels, so 5 units.
    advance = floorf(0.5f + (float)slot->advance.x / 64.0f * s);
    if (width * rows == 0)
        return false;
    // Copied out because the face's slot and the shared conversion bitmap are both overwritten by
    // later glyphs.
    bitmap.assign(source->buffer, source->buffer + (size_t)pitch * rows);
    return true;
}

// Tests a rectangle in page coordinates against the page's edges and everything packed on it.
// Rectangles that merely touch do not overlap: with one covering x 0 to 10, another may start at
// 10.
bool Font::IsRectFree(int x, int y, int w, int h) const
{
    if (x < 0 || y < 0 || x + w > (int)m_PageSize || y + h > (int)m_PageSize)
        return false;
    for (const RectInt& r : m_PackedRects)
        if (x < r.x + r.width && r.x < x + w && y < r.y + r.height && r.y < y + h)
            return false;
    return true;
}

// Starts an empty page whose only candidate place is its origin. The cursor must be set again
// because clearing the set invalidates it.
void Font::ResetPackingData()
{
    m_PackedRects.clear();
    m_FreePositions.clear();
    m_FreePositions.insert(TexturePosition{0, 0});
    m_FreePositionCursor = m_FreePositions.begin();
}

namespace
{
// A page side for glyphs of that many pixels: a power of two, the product taken wide and bounded
// (stored sizes and pixel scales may be anything; the texture's width caps the page anyway).
unsigned PageSideFor(int64_t pixels)
{
    // For 80 pixels the side is 128; zero or negative input gives 1, so a page never has side 0 to
    // divide by.
    return NextPowerOfTwo((unsigned)std::min<int64_t>(std::max<int64_t>(pixels, 1), 1 << 20));
}

// The largest side a font texture may have on this device.
unsigned TextureSideLimit()
{
    return (unsigned)std::max(1, std::min(GetGraphicsCaps().maxTextureSize, 4096));
}

int GlyphPixels(int size, float pixelsPerUnit)
{
    // Rounds to the nearest pixel, 13 at 1.5 giving 20. Zero, negative and NaN products become 0,
    // and the upper bound keeps the conversion to int in range.
    const float pixels = floorf(0.5f + (float)size * pixelsPerUnit);
    if (!(pixels > 0.0f))
        return 0;
    return pixels < (float)(1 << 20) ? (int)pixels : 1 << 20;
}
} // namespace

// Doubles the shorter side, height first: 256x256, then 256x512, then 512x512. Pages become wide
// enough for about four glyphs and shrink only if the texture is narrower. Just the numbers change
// here; ResetCachedTexture must follow to make the texture match them.
void Font::GrowTexture(int glyphPixels)
{
    if (m_TexWidth >= m_TexHeight)
        m_TexHeight *= 2;
    else
        m_TexWidth *= 2;
    m_PageSize = std::min(std::max(PageSideFor(4 * (int64_t)glyphPixels), m_PageSize), m_TexWidth);
}

void Font::AddCharacterInfoEntry(const Rectf& uv, const Rectf& vert, float advance, unsigned code, bool flipped, int size,
                                 unsigned style, float pixelsPerUnit)
{
    CharacterInfo info;
    // Indices are stored relative to the start offset; CacheFontForText adds it back to get the
    // code.
    info.index = code - (uint32_t)m_AsciiStartOffset;
    info.uv = uv;
    info.vert = vert;
    info.advance = advance;
    info.flipped = flipped;
    info.scale = pixelsPerUnit;
    info.size = size != 0 ? size : m_FontSize;
    // This is the style that was asked for, without m_DefaultStyle, so a lookup with the same
    // request finds the record.
    info.style = style;
    info.lastUsedFrame = GetRenderedFrameCountForFonts();
    m_CharacterRects.push_back(info);
    AddRectToCache(info);
}

// False means the glyph found no room and the texture must grow, not that rasterising failed. A
// character without pixels still gets a record, so it keeps its advance and is not rasterised
// again on each call.
bool Font::AddCharacterToTexture(unsigned code, int size, float pixelsPerUnit, unsigned style)
{
    std::vector<uint8_t> bitmap;
    unsigned width = 0, rows = 0, pitch = 0;
    Rectf vert;
    float advance = 0.0f;
    GetCharacterBitmap(bitmap, width, rows, pitch, vert, advance, code, size, pixelsPerUnit, style | m_DefaultStyle);
    bool flipped = false;
    if (!bitmap.empty())
    {
        // Quads learn of the turn through the flipped flag, while vert keeps the upright shape. In
        // a glyph 3 wide and 2 high, the first pixel lands at row 2, column 1 of the stored 2 by 3
        // block.
        if (width > rows)
        {
            // Stored reflected across the diagonal: glyphs are never wider than tall in the texture.
            std::vector<uint8_t> turned((size_t)width * rows);
            for (unsigned j = 0; j < rows; ++j)
                for (unsigned i = 0; i < width; ++i)
                    turned[(size_t)(width - 1 - i) * rows + (rows - 1 - j)] = bitmap[(size_t)j * pitch + i];
            bitmap.swap(turned);
            std::swap(width, rows);
            pitch = width;
            flipped = true;
        }
        else if (pitch > width)
        {
            std::vector<uint8_t> tight((size_t)width * rows);
            for (unsigned j = 0; j < rows; ++j)
                memcpy(&tight[(size_t)j * width], &bitmap[(size_t)j * pitch], width);
            bitmap.swap(tight);
            pitch = width;
        }
    }
    else
        width = rows = pitch = 0;

    const int pad = m_CharacterPadding;
    // The quad grows by the padding on all four sides. As the height is negative, subtracting
    // enlarges it: with padding 1, top 10 and height -12 become 11 and -14.
    vert.x -= (float)pad;
    vert.y += (float)pad;
    vert.width += 2.0f * (float)pad;
    vert.height -= 2.0f * (float)pad;
    // Stored spacing and padding may be anything: beyond a page (or a negative padding, which would
    // put pixels before the glyph's place) nothing fits, and the sums below cannot overflow.
    const int page = (int)m_PageSize;
    if (pad < 0 || pad > page || m_CharacterSpacing < -page || m_CharacterSpacing > page || (int)width > page ||
        (int)rows > page)
        return false;
    const int w = m_CharacterSpacing + (int)width + 2 * pad;
    const int h = m_CharacterSpacing + (int)rows + 2 * pad;
    // A rectangle larger than a page fits on none of them: the texture has to grow, without walking
    // every page first (a font of size 0 has pages of one pixel).
    if (w > page || h > page)
        return false;

    // Looks for a place from the cursor to the end of the set, then once more from the beginning,
    // then on the next page. Each round either returns, rewinds the cursor or advances the page,
    // so the loop ends.
    for (;;)
    {
        for (auto it = m_FreePositionCursor; it != m_FreePositions.end(); ++it)
        {
            int x = it->x, y = it->y;
            if (!IsRectFree(x, y, w, h))
                continue;
            // Slides the rectangle towards the page origin, first in x and then in y, closing gaps
            // that the listed positions leave.
            while (IsRectFree(x - 1, y, w, h))
                --x;
            while (IsRectFree(x, y - 1, w, h))
                --y;
            m_PackedRects.push_back(RectInt(x, y, w, h));
            // The next search resumes after the place just used instead of retrying earlier places
            // first. Insertions into a std::set leave this iterator valid.
            m_FreePositionCursor = m_FreePositions.erase(it);
            // The corners beside and below the new rectangle become candidates, unless they lie on
            // the page's edge.
            if (x + w < (int)m_PageSize)
                m_FreePositions.insert(TexturePosition{x + w, y});
            if (y + h < (int)m_PageSize)
                m_FreePositions.insert(TexturePosition{x, y + h});
            if (m_FreePositionCursor == m_FreePositions.end())
                m_FreePositionCursor = m_FreePositions.begin();
            // Pages are numbered row by row. With a texture 512 wide and pages of 256, page 3 has
            // origin 768, giving x 256 and y 256.
            const unsigned pageOrigin = m_PageIndex * m_PageSize;
            x += (int)(pageOrigin % m_TexWidth);
            y += (int)(m_PageSize * (pageOrigin / m_TexWidth));
            Texture* texture = m_Texture;
            if (!bitmap.empty() && texture != nullptr)
                GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), bitmap.data(), (int)(pitch * rows), 0,
                                                      x + pad, y + pad, (int)width, (int)rows, kTexFormatAlpha8,
                                                      (TextureColorSpace)ActiveTextureColorSpace(*texture));
            // Covers the glyph and its padding but not the spacing. It starts at the last row and
            // has a negative height: 20 rows at y 0 with padding 1 in a texture 256 high give
            // 22/256 and -22/256.
            Rectf uv((float)x / (float)m_TexWidth, (float)(y + (int)rows + 2 * pad) / (float)m_TexHeight,
                     (float)(width + 2 * pad) / (float)m_TexWidth, -(float)(rows + 2 * pad) / (float)m_TexHeight);
            AddCharacterInfoEntry(uv, vert, advance, code, flipped, size, style, pixelsPerUnit);
            return true;
        }
        if (m_FreePositionCursor != m_FreePositions.begin())
        {
            m_FreePositionCursor = m_FreePositions.begin();
            continue;
        }
        if (m_PageIndex + 1 >= (m_TexHeight / m_PageSize) * (m_TexWidth / m_PageSize))
            return false;
        // Packing data describes the current page only, so space left on earlier pages is not used
        // until the texture is reset.
        ++m_PageIndex;
        ResetPackingData();
    }
}

// Empties the glyph cache and makes the texture match m_TexWidth and m_TexHeight. Afterwards no
// glyph is cached, so callers must cache their characters again and rebuild meshes that hold old
// uv values.
bool Font::ResetCachedTexture()
{
    if (!IsDynamic())
        return true;
    const unsigned limit = TextureSideLimit();
    // Tested before the records are cleared, so a texture that would be too large costs the font
    // none of its cached glyphs.
    if (m_TexWidth > limit || m_TexHeight > limit)
    {
        char message[512];
        snprintf(message, sizeof(message),
                 "Failed to update dynamic font (%s) texture; all the needed characters do not fit onto a single texture "
                 "(max size %i). Try using less text or a smaller font size.",
                 GetName(), (int)limit);
        LogFontCacheMessage(message, kLogModeError, GetInstanceID());
        m_TexWidth = m_TexHeight = limit;
        return false;
    }
    m_CharacterRects.clear();
    m_CharacterCache.clear();
    Texture2D* texture = dynamic_cast<Texture2D*>(static_cast<Texture*>(m_Texture));
    if (texture == nullptr)
        return false;
    const GfxDeviceRenderer renderer = GetGfxDevice().GetRenderer();
    const bool recreate = renderer == 8 || renderer == 11 || renderer == 16 || renderer == 17;
    // The texture is set up anew when its size is wrong or it was never uploaded, and on the
    // listed renderers even when the size is right.
    if (recreate || !texture->IsTextureUploaded() || texture->GetDataWidth() != (int)m_TexWidth ||
        texture->GetDataHeight() != (int)m_TexHeight)
    {
        if (!texture->InitTexture((int)m_TexWidth, (int)m_TexHeight, kTexFormatAlpha8, Texture2D::kNoneInitFlags, 1))
            return false;
        texture->UpdateImageData();
    }
    // Alpha8 takes one byte per pixel. The whole texture is zeroed because glyph uploads write
    // only their own pixels, and old ones would show in the padding.
    const size_t bytes = (size_t)m_TexWidth * m_TexHeight;
    std::vector<uint8_t> zeros(bytes, 0);
    GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), zeros.data(), (int)bytes, 0, 0, 0, (int)m_TexWidth,
                                          (int)m_TexHeight, kTexFormatAlpha8,
                                          (TextureColorSpace)ActiveTextureColorSpace(*texture));
    ResetPackingData();
    m_PageIndex = 0;
    // Pages start at about eight font sizes across, so size 16 gives 128; a page that has already
    // grown larger is kept, up to the texture's width.
    m_PageSize = std::min(std::max(PageSideFor(8 * (int64_t)m_FontSize), m_PageSize), m_TexWidth);
    return true;
}

// Gathers the distinct glyphs the text needs, then adds the missing ones. When one does not fit,
// the texture is resized and cleared and the whole set is added again. True means that every
// needed glyph has a record.
bool Font::CacheFontForText(const uint16_t* characters, int count, int size, float pixelsPerUnit, unsigned style,
                            const std::vector<TextFormatChange>* formatChanges)
{
    if (!IsDynamic())
        return true;
    if (static_cast<Texture*>(m_Texture) == nullptr && !ResetCachedTexture())
        return false;

    struct Format
    {
        unsigned style;
        int size;
    };
    // The bottom entry is the caller's own format and is never popped, so a surplus pop does no
    // harm.
    std::vector<Format> stack{Format{style, size}};
    std::set<GlyphKey> needed;
    double neededArea = 0.0;
    int largestSize = 0;
    auto addNeeded = [&](const GlyphKey& key) {
        if (needed.insert(key).second)
        {
            // Size squared stands in for the glyph's area, which is not known before rasterising.
            neededArea += (double)key.size * key.size;
            largestSize = std::max(largestSize, key.size);
        }
    };
    enum { kRecentKeys = 64 };
    GlyphKey recentKeys[kRecentKeys];
    for (GlyphKey& recent : recentKeys)
        recent = GlyphKey{-1, -1, 0, -1.0f};
    size_t change = 0;
    for (int p = 0; p < count;)
    {
        bool stop = false;
        // Changes must be sorted by start position. Several may fall due at one place, and
        // skipping a tag's characters can make the next one due, hence a loop rather than a single
        // test.
        while (formatChanges != nullptr && change < formatChanges->size() &&
               (*formatChanges)[change].startPosition <= p)
        {
            const TextFormatChange& c = (*formatChanges)[change++];
            p += c.skipCharacters;
            if ((c.flags & kFormatPop) != 0)
            {
                if (stack.size() > 1)
                    stack.pop_back();
            }
            else
            {
                // Each change pushes a copy of the current format, so nested styles add up and one
                // pop undoes exactly one change.
                Format top = stack.back();
                if ((c.flags & kFormatBold) != 0)
                    top.style |= kStyleBold;
                if ((c.flags & kFormatItalic) != 0)
                    top.style |= kStyleItalic;
                if ((c.flags & kFormatSize) != 0)
                    top.size = c.size;
                stack.push_back(top);
            }
            if (p >= count)
            {
                stop = true;
                break;
            }
        }
        if (stop)
            break;
        const Format& top = stack.back();
        GlyphKey key{GetGlyphNo(characters[p]), std::min(top.size != 0 ? top.size : m_FontSize, (int)kMaxFontSize),
                     top.style, pixelsPerUnit};
        // Texts repeat their characters: a key met lately is in the set already.
        GlyphKey& recent = recentKeys[characters[p] % kRecentKeys];
        if (!(recent == key))
        {
            recent = key;
            addNeeded(key);
        }
        ++p;
    }

    bool resetHappened = false;
    bool failedBefore = false;
    for (;;)
    {
        bool full = false;
        for (const GlyphKey& key : needed)
        {
            const unsigned code = (unsigned)(uint16_t)((uint32_t)key.index + (uint32_t)m_AsciiStartOffset);
            // Control characters such as line breaks and tabs get no glyph.
            if (code < 32)
                continue;
            if (HasCharacterInTexture(code, key.size, key.style, key.scale))
                continue;
            if (!AddCharacterToTexture(code, key.size, key.scale, key.style))
            {
                full = true;
                break;
            }
        }
        if (!full)
        {
            // The reset moved or dropped glyphs that other texts had already laid out, so their
            // meshes are rebuilt before scripts are told.
            if (resetHappened)
            {
                ++gRebuildNesting;
                ApplyToMeshes();
                --gRebuildNesting;
                if (gRebuildNesting == 0)
                    InvokeFontTextureRebuiltCallback();
            }
            return true;
        }
        // Growth may pass the device's limit in one step: the texture below the limit is tried at the
        // limit first; a reset that still fails leaves the font's sizes and pages those of the texture
        // it has (its records and packing are still that texture's).
        const unsigned keptWidth = m_TexWidth, keptHeight = m_TexHeight, keptPageSize = m_PageSize;
        if (!failedBefore)
        {
            failedBefore = true;
            double cachedArea = 0.0;
            const int frame = GetRenderedFrameCountForFonts();
            for (const CharacterInfo& info : m_CharacterCache)
            {
                cachedArea += (double)info.size * info.size;
                // Clearing the texture would take glyphs from other texts drawn this frame, so
                // those join the set; glyphs not used this frame are dropped, which may free
                // enough room by itself.
                if (info.lastUsedFrame == frame)
                    addNeeded(GlyphKey{(int)info.index, info.size, info.style, info.scale});
            }
            // Glyph area per texture pixel reached so far, used to predict the size needed plus a
            // tenth. With 40000 cached in 256x256 the density is 0.61, so 60000 needed asks for
            // about 108134 pixels, and 256x512 will do. If the estimate already fits, the texture
            // is only repacked.
            const double density =
                m_CharacterCache.empty() ? 2.0 : cachedArea / ((double)m_TexWidth * (double)m_TexHeight);
            const double area = floor(neededArea / density * 1.1 + 0.5);
            const int glyphPixels = GlyphPixels(largestSize, pixelsPerUnit);
            while (area > (double)m_TexWidth * (double)m_TexHeight && m_TexWidth <= 65536 && m_TexHeight <= 65536)
                GrowTexture(glyphPixels);
        }
        else
            GrowTexture(GlyphPixels(largestSize, pixelsPerUnit));
        const unsigned limit = TextureSideLimit();
        // With both sides already at the limit the sizes stay beyond it, so ResetCachedTexture
        // refuses and the outer loop ends. Clamping in that case too would repeat the same failing
        // attempt forever.
        if ((m_TexWidth > limit || m_TexHeight > limit) && (keptWidth < limit || keptHeight < limit))
        {
            m_TexWidth = std::min(m_TexWidth, limit);
            m_TexHeight = std::min(m_TexHeight, limit);
            m_PageSize = std::min(m_PageSize, m_TexWidth);
        }
        if (!ResetCachedTexture())
        {
            m_TexWidth = keptWidth;
            m_TexHeight = keptHeight;
            m_PageSize = keptPageSize;
            return false;
        }
        resetHappened = true;
    }
}

int Font::GetNumCharactersThatFitWithinWidth(const std::vector<uint16_t>& text, float width, int size, unsigned style)
{
    CacheFontForText(text.data(), (int)text.size(), 0, 1.0f, 0, nullptr);
    float total = 0.0f;
    int counted = 0;
    for (uint16_t character : text)
    {
        const float advance = GetCharacterAdvance(character, size, style, 1.0f);
        // Advance 0 means the glyph is not cached or has no width; either way the count is given
        // up with -1.
        if (advance == 0.0f)
            return -1;
        total += advance;
        // The character that crosses the width is not counted, but an exact fit is: advances of 5
        // in a width of 10 give 2.
        if (total > width)
            break;
        ++counted;
    }
    return counted;
}

void Font::LoadAllFonts()
{
    dynamic_array<Object*> fonts;
    Object::FindObjectsOfType(Font::GetClassIDStatic(), fonts);
    for (Object* object : fonts)
        static_cast<Font*>(object)->ResetCachedTexture();
    // Runs once after all the resets, since each of them emptied a cache that existing text meshes
    // relied on.
    ApplyToMeshes();
}

void Font::ApplyToMeshes()
{
    if (gApplyToMeshes != nullptr)
        gApplyToMeshes();
}

void Font::InvokeFontTextureRebuiltCallback()
{
    if (gTextureRebuiltInvoker != nullptr)
        gTextureRebuiltInvoker(*this);
}
} // namespace TextRendering
