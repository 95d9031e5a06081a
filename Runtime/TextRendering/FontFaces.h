#pragma once
// Where a dynamic font's FreeType faces come from: its own embedded file, faces its fallback fonts
// already opened, and the device's installed font files (one process-wide cache of their families
// and styles, filled on the first system lookup), tried by family name and then by a fixed list of
// fallback families. FreeType itself runs on the engine allocator.
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_MemoryRec_* FT_Memory;

namespace TextRendering
{
class Font;

struct FontRef
{
    std::string family;
    int style = 0;
    bool operator<(const FontRef& other) const
    {
        int c = family.compare(other.family);
        return c != 0 ? c < 0 : style < other.style;
    }
};

struct OSFont
{
    std::string path;
    int faceIndex = 0;
};

// The faces one font opened, by key; a null face records a failed open.
class DynamicFontData
{
public:
    DynamicFontData();
    ~DynamicFontData();
    DynamicFontData(const DynamicFontData&) = delete;
    DynamicFontData& operator=(const DynamicFontData&) = delete;

    FT_Face GetFaceForFontRef(const FontRef& ref, const std::vector<PPtr<Font> >& fallbackFonts);
    FT_Face GetFaceForFontRefFromOSFonts(const FontRef& ref);
    FT_Face GetFaceForCharacterIfAvailableInFont(const FontRef& ref, const std::vector<PPtr<Font> >& fallbackFonts,
                                                 unsigned code);
    FT_Face GetFaceForCharacter(const std::vector<core::string>& fontNames,
                                const std::vector<PPtr<Font> >& fallbackFonts, unsigned style, unsigned code);
    bool GetFontMetricsForFace(const std::vector<core::string>& fontNames, int pixelSize,
                               const std::vector<PPtr<Font> >& fallbackFonts, float& ascent, float& lineSpacing);

    // Closes the faces opened so far (the font's own thread only: FreeType's library is not
    // shared safely between threads).
    void CloseFaces();

    std::map<FontRef, FT_Face>& Faces() { return m_Faces; }
    bool HasFaces() const { return !m_Faces.empty(); }

private:
    std::map<FontRef, FT_Face> m_Faces;
    // The FreeType library's life these faces belong to: once it is shut down it has closed them.
    unsigned m_LibraryGeneration;
};

// Style bits of a face: bold 1, italic 2.
int GetFaceStyleBits(FT_Face face);

// FreeType over the engine allocator (font label, 16-byte alignment).
int Ostra_FT_Init_FreeType(FT_Library* library, FT_Memory memory);
int Ostra_FT_Done_FreeType(FT_Library library);
FT_Library GetFontFreeTypeLibrary();

// Class set-up and tear-down of the font class: FreeType, the global lists, the system cache.
void InitializeFontFaces();
void CleanupFontFaces();
// The shared bitmap glyphs are converted to 8 bits in; freed before FreeType shuts down.
void FreeFontConversionBitmap();

// The folders whose files (not sub-folders) are the device's fonts. Null restores the defaults
// "/mtd_rocommon/Font", "/usr/share/fonts", "/usr/share/fallback_fonts". The cache already filled
// is dropped so that the next lookup reads the new folders.
void SetFontFolders(const std::vector<std::string>* folders);
void GetFontPaths(std::vector<std::string>& paths);
bool GetFontMetadata(const std::string& path, std::string& family, std::string& styleName, int& styleFlags,
                     long& faceFlags, int faceIndex, int& faceCount);
void ReadFontFileAndAddToCache(const std::string& path);
void ReadOSFontFiles();
// The system font cache, created and filled on first use.
const std::map<FontRef, OSFont>& GetOSFontCache();

// The platform's own fallback families, between the common names and "LastResort"; empty by
// default. Setting it refills the list on its next use.
void SetPlatformFallbackFamilies(const std::vector<std::string>& families);
const std::vector<std::string>& GetFallbacks();
} // namespace TextRendering
