/*
 * Finds and opens the FreeType faces that dynamic fonts draw from, on one process-wide library
 * that uses the engine's allocator. InitializeFontFaces must run first; without a library, the
 * code that opens faces gives up quietly. Installed font files are scanned on the first system
 * lookup into a map from family and style to path and face index, and a face is opened from it
 * only when a font asks for that key. A lookup goes from the font's own faces to those of its
 * fallback fonts, then to the installed files. Font::SetupDynamicFont adds the embedded file's
 * faces to the font's own map and then derives its metrics.
 */
#include "Runtime/TextRendering/FontFaces.h"

#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Textures/Texture2D.h"

namespace TextRendering
{
namespace
{
const size_t kFreeTypeAlignment = 16;

// Null before InitializeFontFaces, after a failed start and after CleanupFontFaces.
FT_Library gFreeType = nullptr;
// Counts library shutdowns. Each DynamicFontData remembers the count its faces belong to, and a
// different value tells it that those face pointers are dead.
unsigned gFreeTypeGeneration = 0;
// Null means the installed fonts still have to be read. A map that exists, even an empty one,
// counts as read and stops another scan.
std::map<FontRef, OSFont>* gOSFonts = nullptr;
std::vector<std::string>* gFallbackFamilies = nullptr;
std::vector<std::string>* gFontFolders = nullptr;
std::vector<std::string> gPlatformFallbacks;
// The memory record each library was made on, freed after the library.
std::map<FT_Library, FT_Memory> gFreeTypeMemories;
// Kept apart from gCustomFolders because an empty list is a valid choice: it means no font folders
// at all, while a null list means the defaults.
bool gCustomFontFolders = false;
std::vector<std::string> gCustomFolders;

// A block handed out by one of these three callbacks later comes back to the others, so all of
// them have to use the same kMemFont label.
void* FTAlloc(FT_Memory, long size)
{
    return malloc_internal((size_t)size, kFreeTypeAlignment, kMemFont, 0, __FILE__, __LINE__);
}

void FTFree(FT_Memory, void* block)
{
    free_alloc_internal(block, kMemFont);
}

void* FTRealloc(FT_Memory, long, long newSize, void* block)
{
    return realloc_internal(block, (size_t)newSize, kFreeTypeAlignment, kMemFont, 0, __FILE__, __LINE__);
}

const char* CanonicalStyleName(int style)
{
    static const char* const names[] = {"Regular", "Bold", "Italic", "Bold Italic"};
    return names[style & 3];
}

// Compares the text after the last dot without regard to case, so "A.TTF" passes. A dot before the
// last slash belongs to a folder name: in "/fonts.ttf/readme" the dot is at 6 and the slash at 10,
// so the file counts as having no extension.
bool HasFontExtension(const std::string& path)
{
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        c = (char)tolower((unsigned char)c);
    return extension == "ttf" || extension == "ttc" || extension == "otf" || extension == "dfont";
}

// FreeType frees a face's family name with the face's own memory, so a name we give it is made there.
void SetFaceFamilyName(FT_Face face, const char* name)
{
    size_t length = strlen(name) + 1;
    char* copy = static_cast<char*>(face->memory->alloc(face->memory, (long)length));
    // The family name stays null here, which is why SetupDynamicFont tests it again after the
    // call.
    if (copy == nullptr)
        return;
    memcpy(copy, name, length);
    face->family_name = copy;
}

void LogFontError(const char* message, int instanceID)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, instanceID);
}
} // namespace

// FreeType numbers these flags the other way round (italic 1, bold 2), so they are translated
// rather than copied. A bold italic face gives 1 + 2 = 3, which is half of the FontRef key and
// also the index into the style name tables.
int GetFaceStyleBits(FT_Face face)
{
    int style = 0;
    if ((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0)
        style += kStyleItalic;
    if ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0)
        style += kStyleBold;
    return style;
}

int Ostra_FT_Init_FreeType(FT_Library* library, FT_Memory memory)
{
    // FreeType keeps the pointer it is given, and InitializeFontFaces passes a record on its own
    // stack, so the record is copied to the heap to live as long as the library.
    FT_Memory copy = static_cast<FT_Memory>(
        malloc_internal(sizeof(FT_MemoryRec_), kFreeTypeAlignment, kMemFont, 0, __FILE__, __LINE__));
    *copy = *memory;
    FT_Error error = FT_New_Library(copy, library);
    if (error != 0)
    {
        free_alloc_internal(copy, kMemFont);
        *library = nullptr;
        return error;
    }
    // A library from FT_New_Library has no font drivers yet; it can open font files only once the
    // default modules are added.
    FT_Add_Default_Modules(*library);
    gFreeTypeMemories[*library] = copy;
    return 0;
}

int Ostra_FT_Done_FreeType(FT_Library library)
{
    if (library != nullptr)
    {
        // Shutting down closes the faces still open and frees their blocks through the memory
        // record, so the record must outlive this call. Afterwards the library pointer serves only
        // as a map key and is not dereferenced.
        FT_Done_Library(library);
        auto found = gFreeTypeMemories.find(library);
        if (found != gFreeTypeMemories.end())
        {
            free_alloc_internal(found->second, kMemFont);
            gFreeTypeMemories.erase(found);
        }
    }
    return 0;
}

FT_Library GetFontFreeTypeLibrary()
{
    return gFreeType;
}

// Can be called again without harm to what exists, because each global is tested for null first.
// If FreeType does not start, the error is logged and later system lookups return null faces.
void InitializeFontFaces()
{
    if (gFallbackFamilies == nullptr)
        gFallbackFamilies = new std::vector<std::string>();
    if (gFontFolders == nullptr)
        gFontFolders = new std::vector<std::string>();
    FT_MemoryRec_ memory;
    memory.user = nullptr;
    memory.alloc = &FTAlloc;
    memory.free = &FTFree;
    memory.realloc = &FTRealloc;
    if (gFreeType == nullptr && Ostra_FT_Init_FreeType(&gFreeType, &memory) != 0)
        LogFontError("Could not initialize FreeType", 0);
}

void CleanupFontFaces()
{
    FreeFontConversionBitmap();
    delete gOSFonts;
    gOSFonts = nullptr;
    delete gFallbackFamilies;
    gFallbackFamilies = nullptr;
    delete gFontFolders;
    gFontFolders = nullptr;
    if (gFreeType != nullptr)
    {
        Ostra_FT_Done_FreeType(gFreeType);
        gFreeType = nullptr;
        ++gFreeTypeGeneration;
    }
}

// Faces that fonts have already opened stay open; only later system lookups see the new folders. A
// reference obtained from GetOSFontCache must not be held across this call, since the map behind
// it is deleted.
void SetFontFolders(const std::vector<std::string>* folders)
{
    gCustomFontFolders = folders != nullptr;
    gCustomFolders = folders != nullptr ? *folders : std::vector<std::string>();
    delete gOSFonts;
    gOSFonts = nullptr;
}

void GetFontPaths(std::vector<std::string>& paths)
{
    paths.clear();
    std::vector<std::string> folders = gCustomFontFolders
                                           ? gCustomFolders
                                           : std::vector<std::string>{"/mtd_rocommon/Font", "/usr/share/fonts",
                                                                      "/usr/share/fallback_fonts"};
    if (gFontFolders != nullptr)
        *gFontFolders = folders;
    for (const std::string& folder : folders)
    {
        // readdir returns entries in no fixed order, so the set sorts each folder's paths. The
        // order matters because ReadFontFileAndAddToCache can let a later file replace an earlier
        // one.
        std::set<std::string> entries;
        if (DIR* dir = opendir(folder.c_str()))
        {
            while (dirent* entry = readdir(dir))
            {
                if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
                    continue;
                std::string path = folder + "/" + entry->d_name;
                struct stat info;
                // stat follows symbolic links, so a link to a font file is accepted, while a
                // sub-folder is not. A folder that cannot be opened just adds no paths.
                if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                    entries.insert(path);
            }
            closedir(dir);
        }
        for (const std::string& path : entries)
            if (HasFontExtension(path))
                paths.push_back(path);
    }
}

bool GetFontMetadata(const std::string& path, std::string& family, std::string& styleName, int& styleFlags,
                     long& faceFlags, int faceIndex, int& faceCount)
{
    if (gFreeType == nullptr)
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(gFreeType, path.c_str(), faceIndex, &face) != 0)
        return false;
    // Set as soon as the file opens, even if this face turns out to have no family name and the
    // result is false, so that the caller can go on to the file's other faces.
    faceCount = (int)face->num_faces;
    bool named = face->family_name != nullptr;
    if (named)
    {
        // These strings belong to the face and go away with FT_Done_Face, so they are copied out
        // first.
        family = face->family_name;
        styleName = face->style_name != nullptr ? face->style_name : "";
        styleFlags = GetFaceStyleBits(face);
        faceFlags = face->face_flags;
    }
    FT_Done_Face(face);
    return named;
}

void ReadFontFileAndAddToCache(const std::string& path)
{
    if (gOSFonts == nullptr)
        gOSFonts = new std::map<FontRef, OSFont>();
    int faceCount = 1;
    // The limit starts at 1 and GetFontMetadata raises it to the file's real count: a collection
    // of 3 faces is read for i = 0, 1 and 2. A file that cannot be opened leaves it at 1, so the
    // loop ends after one try.
    for (int i = 0; i < faceCount; ++i)
    {
        std::string family, styleName;
        int style = 0;
        long faceFlags = 0;
        if (!GetFontMetadata(path, family, styleName, style, faceFlags, i, faceCount))
            continue;
        if ((faceFlags & FT_FACE_FLAG_SCALABLE) == 0)
            continue;
        FontRef key{family, style};
        // Several files can claim one key, for example a "Semibold" and a "Bold" face of one
        // family that both carry the bold flag. The first is entered whatever its name; a later
        // "Bold" replaces it, because that is the canonical name of style 1, but a later
        // "Semibold" does not.
        auto found = gOSFonts->find(key);
        if (found == gOSFonts->end())
        {
            (*gOSFonts)[key] = OSFont{path, i};
            continue;
        }
        if (found->second.path == path && found->second.faceIndex == i)
            continue;
        // Among faces claiming one family and style, the last with the style's own name wins.
        if (styleName == CanonicalStyleName(style))
            found->second = OSFont{path, i};
    }
}

void ReadOSFontFiles()
{
    // Created before the scan so that finding no fonts still leaves an empty map, which
    // GetOSFontCache can return and will not try to fill again.
    if (gOSFonts == nullptr)
        gOSFonts = new std::map<FontRef, OSFont>();
    std::vector<std::string> paths;
    GetFontPaths(paths);
    for (const std::string& path : paths)
        ReadFontFileAndAddToCache(path);
}

const std::map<FontRef, OSFont>& GetOSFontCache()
{
    if (gOSFonts == nullptr)
        ReadOSFontFiles();
    return *gOSFonts;
}

void SetPlatformFallbackFamilies(const std::vector<std::string>& families)
{
    gPlatformFallbacks = families;
    if (gFallbackFamilies != nullptr)
        gFallbackFamilies->clear();
}

const std::vector<std::string>& GetFallbacks()
{
    static const std::vector<std::string> kNone;
    if (gFallbackFamilies == nullptr)
        return kNone;
    // An empty list is the signal to build it. The result ends in "LastResort" and so is never
    // empty, which means it is built once until SetPlatformFallbackFamilies clears it.
    if (gFallbackFamilies->empty())
    {
        *gFallbackFamilies = {"Arial",           "Arial Unicode MS", "Helvetica Neue", "Microsoft Sans Serif",
                              "Microsoft YaHei", "Gulim",            "Malgun Gothic",  "MS Gothic",
                              "Nirmala UI"};
        gFallbackFamilies->insert(gFallbackFamilies->end(), gPlatformFallbacks.begin(), gPlatformFallbacks.end());
        gFallbackFamilies->push_back("LastResort");
    }
    return *gFallbackFamilies;
}

// ---- one font's faces

DynamicFontData::DynamicFontData() : m_LibraryGeneration(gFreeTypeGeneration) {}

DynamicFontData::~DynamicFontData()
{
    CloseFaces();
}

void DynamicFontData::CloseFaces()
{
    // A font that outlives the font class's clean-up keeps faces the library already closed.
    if (m_LibraryGeneration == gFreeTypeGeneration && gFreeType != nullptr)
        for (auto& entry : m_Faces)
            if (entry.second != nullptr)
                FT_Done_Face(entry.second);
    m_Faces.clear();
    // Taking on the current count lets faces opened after a restart of FreeType be closed
    // normally.
    m_LibraryGeneration = gFreeTypeGeneration;
}

// Fallback fonts are asked only for faces they already have open; nothing is opened on their
// behalf. A face found there stays in the fallback's map and is the fallback's to close.
FT_Face DynamicFontData::GetFaceForFontRef(const FontRef& ref, const std::vector<PPtr<Font> >& fallbackFonts)
{
    auto own = m_Faces.find(ref);
    if (own != m_Faces.end())
        return own->second;
    for (const PPtr<Font>& fallback : fallbackFonts)
    {
        Font* font = fallback;
        if (font == nullptr || &font->GetDynamicData() == this)
            continue;
        auto found = font->GetDynamicData().Faces().find(ref);
        if (found != font->GetDynamicData().Faces().end())
            return found->second;
    }
    return GetFaceForFontRefFromOSFonts(ref);
}

FT_Face DynamicFontData::GetFaceForFontRefFromOSFonts(const FontRef& ref)
{
    const std::map<FontRef, OSFont>& cache = GetOSFontCache();
    auto found = cache.find(ref);
    if (found == cache.end())
        return nullptr;
    // The slot exists before the open, so a failure is remembered as null and the file is not
    // tried again for every character. A family missing from the cache returns earlier and records
    // nothing, so it can still be found after the folders change. The key must not be in m_Faces
    // yet, as GetFaceForFontRef ensures, or the face held there would be overwritten without being
    // closed.
    FT_Face& face = m_Faces[ref];
    if (gFreeType == nullptr || FT_New_Face(gFreeType, found->second.path.c_str(), found->second.faceIndex, &face) != 0)
        face = nullptr;
    return face;
}

FT_Face DynamicFontData::GetFaceForCharacterIfAvailableInFont(const FontRef& ref,
                                                              const std::vector<PPtr<Font> >& fallbackFonts,
                                                              unsigned code)
{
    FT_Face face = GetFaceForFontRef(ref, fallbackFonts);
    // Glyph index 0 is FreeType's missing glyph, so a face that lacks the character is passed
    // over.
    if (face != nullptr && FT_Get_Char_Index(face, code) != 0)
        return face;
    // The family's regular face is tried before the family is given up, so the face returned may
    // not have the style that was asked for.
    if (ref.style != 0)
    {
        face = GetFaceForFontRef(FontRef{ref.family, 0}, fallbackFonts);
        if (face != nullptr && FT_Get_Char_Index(face, code) != 0)
            return face;
    }
    return nullptr;
}

FT_Face DynamicFontData::GetFaceForCharacter(const std::vector<core::string>& fontNames,
                                             const std::vector<PPtr<Font> >& fallbackFonts, unsigned style,
                                             unsigned code)
{
    for (const core::string& stored : fontNames)
    {
        std::string name(stored.c_str());
        if (FT_Face face = GetFaceForCharacterIfAvailableInFont(FontRef{name, (int)style}, fallbackFonts, code))
            return face;
        // The name is tried whole first, since a family may really contain these words. Otherwise
        // "Arial Bold Italic" with style 0 loses 5 characters to become "Arial Italic", then 7 to
        // become "Arial", and is looked up with style 1 | 2 = 3.
        std::string derived = name;
        int derivedStyle = (int)style;
        size_t at = derived.find(" Bold");
        if (at != std::string::npos)
        {
            derived.erase(at, 5);
            derivedStyle |= kStyleBold;
        }
        at = derived.find(" Italic");
        if (at != std::string::npos)
        {
            derived.erase(at, 7);
            derivedStyle |= kStyleItalic;
        }
        if (FT_Face face = GetFaceForCharacterIfAvailableInFont(FontRef{derived, derivedStyle}, fallbackFonts, code))
            return face;
    }
    for (const std::string& name : GetFallbacks())
        if (FT_Face face = GetFaceForCharacterIfAvailableInFont(FontRef{name, (int)style}, fallbackFonts, code))
            return face;
    return nullptr;
}

// Uses the first name that yields a regular face. If none does, ascent and lineSpacing are left
// untouched, so SetupDynamicFont can simply call again with other names.
bool DynamicFontData::GetFontMetricsForFace(const std::vector<core::string>& fontNames, int pixelSize,
                                            const std::vector<PPtr<Font> >& fallbackFonts, float& ascent,
                                            float& lineSpacing)
{
    for (const core::string& name : fontNames)
    {
        FT_Face face = GetFaceForFontRef(FontRef{std::string(name.c_str()), 0}, fallbackFonts);
        if (face == nullptr)
            continue;
        // A height of 0 makes FreeType use the width for both. The size stays set on the face,
        // which may belong to a fallback font, so other users cannot count on the size they set
        // earlier.
        FT_Set_Pixel_Sizes(face, (FT_UInt)std::max(pixelSize, 0), 0);
        const float unitsPerEM = face->units_per_EM != 0 ? (float)face->units_per_EM : 1.0f;
        // Converts font units to pixels: with 2048 units per em, an ascender of 1536 and 16 pixels
        // per em, the ascent is 1536 * 16 / 2048 = 12.
        ascent = (float)face->ascender * (float)face->size->metrics.y_ppem / unitsPerEM;
        lineSpacing = (float)face->height * (float)face->size->metrics.y_ppem / unitsPerEM;
        return true;
    }
    return false;
}

// ---- the font's dynamic set-up

void Font::SetupDynamicFont()
{
    // Runs only while the font has no faces, so a repeated set-up does not reopen the file.
    // FreeType reads the memory in place: m_FontData must stay unchanged for as long as these
    // faces are open.
    if (!m_FontData.empty() && !m_DynamicData->HasFaces() && gFreeType != nullptr)
    {
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(gFreeType, reinterpret_cast<const FT_Byte*>(m_FontData.data()), (FT_Long)m_FontData.size(),
                               0, &face) != 0)
        {
            LogFontError("Failed to load font from memory", GetInstanceID());
        }
        else
        {
            if (face->family_name == nullptr)
                SetFaceFamilyName(face, "Unreadeable font name.");
            const char* family = face->family_name != nullptr ? face->family_name : "Unreadeable font name.";
            // The embedded family goes to the front so that searches by name reach the embedded
            // faces before the other names.
            if (m_FontNames.empty() || strcmp(m_FontNames.front().c_str(), family) != 0)
                m_FontNames.insert(m_FontNames.begin(), core::string(family));
            const int style = GetFaceStyleBits(face);
            std::map<FontRef, FT_Face>& faces = m_DynamicData->Faces();
            FT_Face& slot = faces[FontRef{family, style}];
            if (slot != nullptr)
                FT_Done_Face(slot);
            slot = face;
            // Metrics are looked up with style 0, so an embedded bold or italic file is entered as
            // the regular face too. It is opened a second time instead of sharing the pointer,
            // because CloseFaces closes every entry and would close a shared face twice.
            if (style != 0)
            {
                FT_Face regular = nullptr;
                if (FT_New_Memory_Face(gFreeType, reinterpret_cast<const FT_Byte*>(m_FontData.data()),
                                       (FT_Long)m_FontData.size(), 0, &regular) == 0)
                {
                    FT_Face& regularSlot = faces[FontRef{family, 0}];
                    if (regularSlot != nullptr)
                        FT_Done_Face(regularSlot);
                    regularSlot = regular;
                }
            }
        }
    }
    // A non-zero ascent counts as metrics already known and is kept.
    if (m_Ascent != 0.0f)
        return;
    std::vector<core::string> fallbackNames;
    if (!m_DynamicData->GetFontMetricsForFace(m_FontNames, m_FontSize, m_FallbackFonts, m_Ascent, m_LineSpacing))
    {
        for (const std::string& name : GetFallbacks())
            fallbackNames.push_back(core::string(name.c_str()));
        m_DynamicData->GetFontMetricsForFace(fallbackNames, m_FontSize, m_FallbackFonts, m_Ascent, m_LineSpacing);
    }
}

Font* Font::CreateDynamicFont(const std::vector<core::string>& fontNames, int size)
{
    Font* font = static_cast<Font*>(ProduceObjectOfType<Font>(kMemFont, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(font);
    Texture2D* texture = static_cast<Texture2D*>(ProduceObjectOfType<Texture2D>(kMemFont, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(texture);
    Material* material = static_cast<Material*>(ProduceObjectOfType<Material>(kMemFont, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(material);
    font->SmartReset();
    texture->SmartReset();
    material->SmartReset();
    if (!fontNames.empty())
    {
        font->SetName(fontNames.front().c_str());
        texture->SetName(fontNames.front().c_str());
        material->SetName(fontNames.front().c_str());
    }
    // SetFontNames refuses a font that is not dynamic, so the kind is set before the names. The
    // size likewise has to be in place before SetupDynamicFont, which measures the face at that
    // size.
    font->m_ConvertCase = kDynamicFont;
    font->SetFontNames(fontNames);
    font->m_Texture = PPtr<Texture>(texture);
    font->m_FontSize = std::min(size, (int)kMaxFontSize);
    font->m_DefaultMaterial = PPtr<Material>(material);
    font->SetupDynamicFont();
    font->ResetCachedTexture();
    if (BuiltinResourceManager::AreResourcesInitialized())
        if (Shader* shader = GetBuiltinResourceManager().GetResource<Shader>("Font.shader"))
            material->SetShader(shader);
    material->SetTexture(ZazovoDor::FastPropertyName("_MainTex"), texture);
    return font;
}

void Font::SetFontNames(const std::vector<core::string>& fontNames)
{
    if (!IsDynamic())
    {
        LogFontError("Font.names can only be set for dynamic fonts.", GetInstanceID());
        return;
    }
    // An unchanged list returns early and so spares the cached glyph texture a reset.
    if (fontNames.size() == m_FontNames.size() && std::equal(fontNames.begin(), fontNames.end(), m_FontNames.begin()))
        return;
    m_FontNames = fontNames;
    ResetCachedTexture();
}

// Appends to names without clearing it. Style 3 of "Arial" is listed as "Arial Bold Italic", a
// form that GetFaceForCharacter can split back into family and style.
void Font::GetOSFontNames(std::vector<core::string>& names)
{
    static const char* const suffixes[] = {"", " Bold", " Italic", " Bold Italic"};
    for (const auto& entry : GetOSFontCache())
        names.push_back(core::string((entry.first.family + suffixes[entry.first.style & 3]).c_str()));
}
} // namespace TextRendering
