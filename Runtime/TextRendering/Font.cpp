/*
 * Loads and stores fonts and keeps their glyph records in a sorted cache for lookup. Transfer
 * reads the fields and upgrades older layouts, then AwakeFromLoad finishes the work that needs the
 * texture and fills the cache from the records. A negative m_PixelScale carries the pending grid
 * conversion from the first step to the second. Dynamic fonts store no records and have their
 * faces and texture set up on awake instead.
 */
#include "Runtime/TextRendering/Font.h"

#include <algorithm>
#include <map>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/TextRendering/FontFaces.h"
#include "Runtime/Textures/Texture.h"

namespace TextRendering
{
IMPLEMENT_OBJECT_SERIALIZE(Font)

namespace
{
const TextRenderingFrameServices* gFontFrameServices = nullptr;

// Holds a reference, so reading through this wrapper fills the glyph record's own rectangle while
// the stored form keeps four named fields.
struct StoredRect
{
    Rectf& rect;
    static const char* GetTypeString() { return "Rectf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rect.x, "x");
        transfer.Transfer(rect.y, "y");
        transfer.Transfer(rect.width, "width");
        transfer.Transfer(rect.height, "height");
    }
};

// The kerning table as stored: a map of character pairs.
typedef std::map<KerningPair, float> StoredKerning;
} // namespace

// Keeps the pointer and not a copy, so the struct must outlive its use here or be replaced with
// null first.
void SetTextRenderingFrameServices(const TextRenderingFrameServices* services)
{
    gFontFrameServices = services;
}

// Gives 0 both when no services are installed and when they lack this callback.
int GetRenderedFrameCountForFonts()
{
    return gFontFrameServices != nullptr && gFontFrameServices->renderedFrameCount != nullptr
               ? gFontFrameServices->renderedFrameCount()
               : 0;
}

int GetFrameCountForFonts()
{
    return gFontFrameServices != nullptr && gFontFrameServices->frameCount != nullptr ? gFontFrameServices->frameCount()
                                                                                        : 0;
}

template<class TransferFunction>
void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(index, "index");
    StoredRect storedUV{uv};
    transfer.Transfer(storedUV, "uv");
    StoredRect storedVert{vert};
    transfer.Transfer(storedVert, "vert");
    transfer.Transfer(advance, "advance");
    transfer.Transfer(flipped, "flipped");
    transfer.Align();
    // Older records had no advance of their own: the quad's width was the advance.
    if (transfer.IsReading() && !transfer.IsCurrentVersion())
        advance = vert.width;
}

// Other layouts that hold glyph records (tests' stored forms, the built-in resources writer) transfer
// them through these.
template void CharacterInfo::Transfer(StreamedBinaryWrite<false>&);
template void CharacterInfo::Transfer(StreamedBinaryWrite<true>&);
template void CharacterInfo::Transfer(StreamedBinaryRead<false>&);
template void CharacterInfo::Transfer(StreamedBinaryRead<true>&);
template void CharacterInfo::Transfer(ProxyTransfer&);
template void CharacterInfo::Transfer(SafeBinaryRead&);

Font::Font(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_AsciiStartOffset(0), m_Tracking(1.0f), m_LineSpacing(0.1f), m_CharacterSpacing(0),
      m_CharacterPadding(1), m_ConvertCase(0), m_PixelScale(0.1f), m_FontSize(0), m_Ascent(0.0f), m_Descent(0.0f),
      m_DefaultStyle(0), m_FontRenderingMode(0), m_TexWidth(256), m_TexHeight(256), m_PageSize(1), m_PageIndex(0),
      m_DynamicData(new DynamicFontData())
{
    m_FreePositions.insert(TexturePosition{0, 0});
    // Taken after the insert, so that the cursor stands on the first free position and not at the
    // end of an empty container.
    m_FreePositionCursor = m_FreePositions.begin();
}

Font::~Font()
{
    delete m_DynamicData;
}

void Font::MainThreadCleanup()
{
    // The destructor may run on the batch-delete thread, where closing faces would race the main
    // thread's use of the shared FreeType library.
    m_DynamicData->CloseFaces();
    Super::MainThreadCleanup();
}

// These values repeat the constructor's defaults, so the two must change together.
void Font::Reset()
{
    Super::Reset();
    m_AsciiStartOffset = 0;
    m_Tracking = 1.0f;
    m_LineSpacing = 0.1f;
    m_ConvertCase = 0;
}

// The order of the calls matters beyond the stored layout: the grid upgrade needs
// m_AsciiStartOffset, and the descent upgrade needs m_Ascent and m_LineSpacing, all read earlier.
template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_Tracking, "m_Tracking");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    if (IsDynamic())
    {
        // A dynamic font keeps no baked records: it writes none and drops what it reads.
        std::vector<CharacterInfo> none;
        transfer.Transfer(none, "m_CharacterRects");
    }
    else
        transfer.Transfer(m_CharacterRects, "m_CharacterRects");
    transfer.Transfer(m_Texture, "m_Texture");

    // Going through a map sorts the pairs by key. If the list holds a pair twice, the last value
    // is the one written.
    StoredKerning kerning;
    if (transfer.IsWriting())
        for (const auto& entry : m_KerningValues)
            kerning[entry.first] = entry.second;
    transfer.Transfer(kerning, "m_KerningValues");
    if (transfer.IsReading())
        m_KerningValues.assign(kerning.begin(), kerning.end());
    // Version 1 data lacks a full line in its spacing: a stored 0.1 becomes 1.1.
    if (transfer.IsReading() && transfer.IsOldVersion(1))
        m_LineSpacing += 1.0f;

    transfer.Transfer(m_PixelScale, "m_PixelScale");
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(3))
    {
        bool gridFont = false;
        transfer.Transfer(gridFont, "m_GridFont");
        if (gridFont)
        {
            int countX = 0, countY = 0;
            transfer.Transfer(countX, "m_FontCountX");
            transfer.Transfer(countY, "m_FontCountY");
            std::vector<std::pair<int, float> > perCharacterKerning;
            transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning");
            // The minus sign marks a column count that still has to become a scale. The texture
            // may not be at hand while reading, so AwakeFromLoad does the division.
            m_PixelScale = -(float)countX;
            AddGridFontRecords(m_CharacterRects, countX, countY, m_AsciiStartOffset, perCharacterKerning);
        }
    }
    transfer.Align();
    // Faces opened from memory read the embedded bytes in place: they are closed before the bytes
    // are replaced.
    if (transfer.IsReading())
        m_DynamicData->CloseFaces();
    transfer.Transfer(m_FontData, "m_FontData");
    transfer.Align();

    // The size is stored as a float but held as an int, so both directions pass through this
    // local.
    float fontSize = (float)m_FontSize;
    transfer.Transfer(fontSize, "m_FontSize");
    if (transfer.IsReading())
    {
        // A stored size past what an int holds (or NaN) would make the conversion undefined.
        if (!(fontSize == fontSize))
            fontSize = 0.0f;
        // 2147483520 is the largest float below 2 to the power of 31, so the clamped value always
        // fits an int.
        m_FontSize = (int)std::max(-2147483520.0f, std::min(fontSize, 2147483520.0f));
    }
    transfer.Transfer(m_Ascent, "m_Ascent");
    // Up to version 4 the descent was not stored and is derived: an ascent of 12 with a line
    // spacing of 15 gives -3.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(4))
        m_Descent = m_Ascent - m_LineSpacing;
    else
        transfer.Transfer(m_Descent, "m_Descent");
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle");
    transfer.Transfer(m_FontNames, "m_FontNames");
    transfer.Transfer(m_FallbackFonts, "m_FallbackFonts");
    transfer.Align();
    transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");
}

// Appends one record per cell of a glyph sheet, numbered row by row from the top left. Records
// already in the list stay, and counts that describe no grid add nothing.
void AddGridFontRecords(std::vector<CharacterInfo>& records, int countX, int countY, int asciiStartOffset,
                        const std::vector<std::pair<int, float> >& perCharacterKerning)
{
    // Counts past what a 16-bit cell can address, or none at all, describe no grid.
    if (countX <= 0 || countY <= 0 || countX > 0x7FFF || countY > 0x7FFF)
        return;
    // With both counts at most 0x7FFF the product fits an int. The cap below then allows 65536
    // cells, such as 256 by 256.
    const int cells = countX * countY;
    if (cells > 0x10000)
        return;
    for (int i = 0; i < cells; ++i)
    {
        CharacterInfo info;
        info.index = (uint32_t)i;
        // With 16 columns, cell 35 lands in column 3 of row 2.
        const int16_t column = (int16_t)(i % countX);
        const int16_t row = (int16_t)(i / countX);
        info.uv.x = (float)column / (float)countX;
        info.uv.width = (info.uv.x + 1.0f / (float)countX) - info.uv.x;
        // Rows count downward while v grows upward, so the top edge is found first: row 2 of 16
        // has its top at 0.875, y at 0.8125 and height 0.0625.
        const float top = 1.0f - (float)row / (float)countY;
        info.uv.y = top - 1.0f / (float)countY;
        info.uv.height = top - info.uv.y;
        // The quad is one unit wide here; AwakeFromLoad enlarges it to pixels once the texture
        // width is known.
        info.vert = Rectf(0.0f, 0.0f, 1.0f, -1.0f);
        info.advance = 1.0f;
        // Kerning is keyed by character code, so the offset is taken off first: code 65 with
        // offset 32 sets cell 33. With no break in the loop, the last entry for a cell wins.
        for (const auto& kerning : perCharacterKerning)
            if ((int)((uint32_t)kerning.first - (uint32_t)asciiStartOffset) == i)
                info.advance = kerning.second;
        records.push_back(info);
    }
}

// Maps a character code to a record number after the optional case change: mode 1 with offset 32
// turns 'a' (97) into 'A' (65) and returns 33. Codes below the offset give negative numbers.
int Font::GetGlyphNo(unsigned code) const
{
    if (m_ConvertCase == 1)
    {
        // Both case modes keep only the low 8 bits, so 0x161 is treated as 'a'. Without a case
        // mode the code stays whole.
        code &= 0xFFu;
        if (code >= 'a' && code <= 'z')
            code = code - 'a' + 'A';
    }
    else if (m_ConvertCase == 2)
    {
        code &= 0xFFu;
        if (code >= 'A' && code <= 'Z')
            code = code - 'A' + 'a';
    }
    // Wrapping arithmetic: any stored offset gives some record number, none overflows.
    return (int)(code - (uint32_t)m_AsciiStartOffset);
}

// The font's own texture wins over the main texture of its default material; with neither, the
// result is a null reference.
PPtr<Texture> Font::GetTexture() const
{
    if (Texture* texture = m_Texture)
        return PPtr<Texture>(texture);
    if (Material* material = m_DefaultMaterial)
        return PPtr<Texture>(material->GetTexture(ZazovoDor::FastPropertyName("_MainTex")));
    return PPtr<Texture>();
}

void Font::CacheRects()
{
    m_CharacterCache.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        // Taken by reference, so the defaults filled in below stay in m_CharacterRects as well as
        // in the cache.
        CharacterInfo& record = m_CharacterRects[i];
        // An index with all bits set stands for none, and the record's position takes its place.
        if (record.index == 0xFFFFFFFFu)
            record.index = (uint32_t)i;
        // This must precede the insert, as the cache holds copies that would not see a later
        // change.
        if (record.size == 0)
            record.size = m_FontSize;
        AddRectToCache(record);
    }
}

void Font::SetCharacterRects(const std::vector<CharacterInfo>& records)
{
    m_CharacterRects = records;
    CacheRects();
}

void Font::AddRectToCache(const CharacterInfo& info)
{
    // The search relies on the cache being sorted by the same operator. An entry that is neither
    // less nor greater has the same key.
    auto at = std::lower_bound(m_CharacterCache.begin(), m_CharacterCache.end(), info);
    if (at != m_CharacterCache.end() && !(info < *at))
        return; // the first record of a key wins
    m_CharacterCache.insert(at, info);
}

void Font::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Only a scale left negative by the grid upgrade gets in here. Both branches make it positive,
    // so a second awake does not scale the records again.
    if (m_PixelScale < 0.0f)
    {
        Texture* texture = GetTexture();
        // A scale of -16 with a texture 256 wide becomes 0.0625, which makes the quads below 16
        // units wide and a line spacing of 1.1 become 17.6. Without a usable texture the scale is
        // 1 and the sizes stay.
        if (texture != nullptr && texture->GetDataWidth() > 0)
            m_PixelScale = -m_PixelScale / (float)texture->GetDataWidth();
        else
            m_PixelScale = 1.0f;
        for (CharacterInfo& record : m_CharacterRects)
        {
            record.vert = Rectf(0.0f, 0.0f, 1.0f / m_PixelScale, -1.0f / m_PixelScale);
            record.advance /= m_PixelScale;
        }
        m_LineSpacing /= m_PixelScale;
    }
    // Must follow the rescaling, because the cache copies the records as they are now.
    CacheRects();
    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            DebugStringToFile("Font does not contain font names!", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
            // The substitute name stays in the list, so a later write stores it too.
            m_FontNames.push_back("Arial");
        }
        SetupDynamicFont();
        ResetCachedTexture();
        // Mode 0 runs both this callback and ApplyToMeshes below. With the lowest bit set only the
        // callback runs, and with only other bits set just ApplyToMeshes does.
        if (mode == 0 || (mode & 1) != 0)
            InvokeFontTextureRebuiltCallback();
    }
    if ((mode & 1) == 0)
        ApplyToMeshes();
}

void Font::InitializeClass()
{
    InitializeFontFaces();
    // Records written before advances were stored under their own name called them "width".
    RegisterAllowNameConversion("CharacterInfo", "width", "advance");
}

void Font::CleanupClass()
{
    CleanupFontFaces();
}
} // namespace TextRendering

void RegisterClass_Font()
{
    using TextRendering::Font;
    // Registers InitializeClass and CleanupClass as a pair, so the face setup, the name conversion
    // and the face cleanup all hang on this call.
    RegisterInitializeClassCallback(Font::GetClassIDStatic(), &Font::RegisterClass, &Font::InitializeClass, nullptr,
                                    &Font::CleanupClass);
}
