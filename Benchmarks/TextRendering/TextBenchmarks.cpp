// The text code beside plain versions of its work: caching 2,000 glyphs of a dynamic font beside bare
// FreeType loading and rendering them; laying out 1,000 and 16,000 characters beside a loop that looks
// each advance up in a sorted array and writes four vertices; text-mesh cache hits among 1,000
// entries beside std::unordered_map.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "Runtime/Foundation/Utilities/UTF16String.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontFaces.h"
#include "Runtime/TextRendering/NativeTextGenerator.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/Textures/Texture2D.h"

using TextRendering::Font;

namespace
{
const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const int kGlyphCount = 2000;
const int kPixelSize = 16;

// Returns the whole file as bytes. A file that cannot be opened yields an empty vector and no
// error.
std::vector<char> ReadFontFile()
{
    std::ifstream in(kFontFile, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Takes texture uploads without recording them: the benchmark measures the font code, not a log.
class QuietUploadDevice : public RecordingGfxDevice
{
public:
    void UploadTexture2D(TextureID, TextureDimension, const uint8_t*, int, int, int, TextureFormat, int, uint32_t,
                         TextureColorSpace) override
    {
    }
    void UploadTextureSubData2D(TextureID, const uint8_t* srcData, int srcSize, int, int, int, int, int, TextureFormat,
                                TextureColorSpace) override
    {
        benchmark::DoNotOptimize(srcData);
    }
};

// Does its work once per process and returns at once on later calls, so the DynamicFont
// constructor can call it without tracking whether the engine is up.
void SetUpEngine()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    GetGraphicsCaps().maxTextureSize = 4096;
    GetGraphicsCaps().npotSupport = 2;
    SetGfxDevice(new QuietUploadDevice());
    // The class registrations stand between StaticInitialize and InitializeAllClasses. A class
    // that a new benchmark needs has to be registered in the same stretch.
    Object::StaticInitialize();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    RegisterClass_NamedObject();
    RegisterClass_Mesh();
    RegisterClass_Font();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    // Static because SetFontFolders receives its address: the empty list stays valid even if the
    // pointer is kept after this function returns.
    static std::vector<std::string> none;
    TextRendering::SetFontFolders(&none);
}

// Gives the object its instance ID before returning it, so a caller can go on to wrap it in a
// PPtr, as DynamicFont does with its texture. The caller owns the result and ends it with
// DestroySingleObject.
template<class T>
T* NewObject()
{
    T* object = static_cast<T*>(ProduceObjectOfType<T>(kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(object);
    return object;
}

// Owns a font and its texture from constructor to destructor. A new instance is a font that has
// had no glyph requested yet, which the caching benchmark relies on.
struct DynamicFont
{
    Font* font;
    Texture2D* texture;

    DynamicFont()
    {
        SetUpEngine();
        font = NewObject<Font>();
        texture = NewObject<Texture2D>();
        // The fields are filled by hand in place of loaded data. AwakeFromLoad comes last so that
        // it sees the font bytes, the size and the texture already set.
        font->m_ConvertCase = TextRendering::kDynamicFont;
        font->m_FontSize = kPixelSize;
        font->m_FontData = ReadFontFile();
        font->m_FontNames.push_back("Bench");
        font->m_Texture = PPtr<Texture>(texture);
        font->AwakeFromLoad(0);
    }
    ~DynamicFont()
    {
        // The font goes first because it refers to the texture.
        DestroySingleObject(font);
        DestroySingleObject(texture);
    }
};

// The first 2,000 characters from '!' up that the font has.
std::vector<uint16_t> GlyphCharacters()
{
    FT_Library library;
    FT_Init_FreeType(&library);
    // FT_New_Memory_Face does not copy the data it is given, so bytes has to stay alive and
    // unchanged until FT_Done_Face.
    std::vector<char> bytes = ReadFontFile();
    FT_Face face;
    FT_New_Memory_Face(library, (const FT_Byte*)bytes.data(), (FT_Long)bytes.size(), 0, &face);
    std::vector<uint16_t> characters;
    // Glyph index 0 means that the font has no glyph for the code. The upper bound keeps each code
    // within uint16_t, and a font with too few glyphs gives a shorter list, which is why callers
    // count characters.size() and not kGlyphCount.
    for (unsigned code = 0x21; code < 0xFFFF && characters.size() < (size_t)kGlyphCount; ++code)
        if (FT_Get_Char_Index(face, code) != 0)
            characters.push_back((uint16_t)code);
    // The face is released before the library, since FT_Done_FreeType would destroy it too and
    // leave the pointer dangling.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return characters;
}

// Times only CacheFontForText. A font that has already cached these characters would have little
// left to do, so each iteration gets a new one, created and destroyed while the clock is paused.
void BM_CacheFontForText_2000Glyphs(benchmark::State& state)
{
    const std::vector<uint16_t> characters = GlyphCharacters();
    for (auto _ : state)
    {
        state.PauseTiming();
        DynamicFont* font = new DynamicFont();
        state.ResumeTiming();
        bool cached = font->font->CacheFontForText(characters.data(), (int)characters.size(), kPixelSize, 1.0f, 0,
                                                   nullptr);
        benchmark::DoNotOptimize(cached);
        state.PauseTiming();
        delete font;
        state.ResumeTiming();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)characters.size());
}
BENCHMARK(BM_CacheFontForText_2000Glyphs)->Unit(benchmark::kMillisecond);

// Reference: the same glyphs loaded and rendered by FreeType, each bitmap's rows read once.
void BM_CacheFontForText_BareFreeTypeReference(benchmark::State& state)
{
    const std::vector<uint16_t> characters = GlyphCharacters();
    FT_Library library;
    FT_Init_FreeType(&library);
    std::vector<char> bytes = ReadFontFile();
    FT_Face face;
    FT_New_Memory_Face(library, (const FT_Byte*)bytes.data(), (FT_Long)bytes.size(), 0, &face);
    std::vector<uint8_t> sink(256 * 256);
    for (auto _ : state)
    {
        // A width of 0 tells FreeType to use the height for both dimensions. The call sits inside
        // the timed loop, once per pass over the characters.
        FT_Set_Pixel_Sizes(face, 0, kPixelSize);
        unsigned sum = 0;
        for (uint16_t c : characters)
        {
            if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0)
                continue;
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            // The sink holds 256 rows of 256 bytes, so rows and widths are clipped to 256; row 3
            // starts at byte 768. The cast of row to int keeps the product with the signed pitch
            // signed, where an unsigned product would wrap for a negative pitch.
            for (unsigned row = 0; row < bitmap.rows && row < 256; ++row)
                memcpy(sink.data() + row * 256, bitmap.buffer + (int)row * bitmap.pitch, std::min(bitmap.width, 256u));
            sum += bitmap.width;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(sink.data());
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)characters.size());
}
BENCHMARK(BM_CacheFontForText_BareFreeTypeReference)->Unit(benchmark::kMillisecond);

// Words of lower-case letters and spaces, one line.
std::vector<uint16_t> LayoutText(int count)
{
    std::vector<uint16_t> text((size_t)count);
    // Each group of seven is six letters and a space. The first six indices give offsets 0, 5, 10,
    // 15, 20 and 25, so the text starts with "afkpuz "; index 7 gives 35 % 26 = 9, the letter j.
    for (int i = 0; i < count; ++i)
        text[(size_t)i] = (i % 7 == 6) ? ' ' : (uint16_t)('a' + (i * 5) % 26);
    return text;
}

// Times building the generator and running it over text whose characters were requested from the
// font beforehand, so first-time glyph loading stays out of the result.
void BM_TextLayout(benchmark::State& state)
{
    // The library may call this function several times per argument while it settles on an
    // iteration count. The static font is shared by those calls and by both text lengths.
    static DynamicFont* font = new DynamicFont();
    const std::vector<uint16_t> text = LayoutText((int)state.range(0));
    UTF16String string;
    uint16_t* units = (uint16_t*)AllocateUTF16Memory(text.size() * 2 + 2);
    std::copy(text.begin(), text.end(), units);
    // The string takes over the buffer, so units is not freed here. The length passed is in UTF-16
    // units, not bytes.
    string.TakeOverPreAllocatedUTF16Bytes(units, (int32_t)text.size());
    // Four vertices per character and room for one more quad: 1,000 characters get 4,004 vertices.
    std::vector<UI::UIVertex> vertices(4 * (text.size() + 1));
    font->font->CacheFontForText(text.data(), (int)text.size(), kPixelSize, 1.0f, 0, nullptr);
    for (auto _ : state)
    {
        // Built again in each iteration so that no pass starts from a generator that has already
        // run. Its construction is therefore part of the measured time.
        TextRendering::NativeTextGenerator generator(string, *font->font, ColorRGBA32(255, 255, 255, 255), kPixelSize,
                                                     1.0f, Vector2f(0.0f, 1e30f), false, 0, 1.0f, 0, 4, false, 1.0f,
                                                     1.0f, false, false, vertices.data(), (int)vertices.size());
        bool fits = TextRendering::InternalStringGenerator(generator, true);
        benchmark::DoNotOptimize(fits);
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_TextLayout)->Arg(1000)->Arg(16000)->Unit(benchmark::kMicrosecond);

// Reference: each character's advance found in a sorted array, four vertices written.
void BM_TextLayout_SortedAdvanceReference(benchmark::State& state)
{
    const std::vector<uint16_t> text = LayoutText((int)state.range(0));
    struct Advance
    {
        uint32_t code;
        float advance;
        // std::lower_bound compares an element with the searched value in this order only, so this
        // one overload is enough.
        bool operator<(uint32_t c) const { return code < c; }
    };
    std::vector<Advance> advances;
    // Pushed in ascending code order, which the binary search needs. The range covers the space
    // and the lower-case letters that LayoutText produces. Advances run from 5 to 11: 'a' is 97,
    // 97 % 7 is 6, so it gets 11.
    for (uint32_t c = 32; c < 128; ++c)
        advances.push_back({c, 5.0f + (float)(c % 7)});
    std::vector<UI::UIVertex> vertices(4 * (text.size() + 1));
    const ColorRGBA32 color(255, 255, 255, 255);
    for (auto _ : state)
    {
        float x = 0.0f;
        UI::UIVertex* v = vertices.data();
        for (uint16_t c : text)
        {
            // lower_bound returns the first entry not below c, which may be the end or a different
            // code, hence both checks. A character without an entry gets width 0.
            auto found = std::lower_bound(advances.begin(), advances.end(), (uint32_t)c);
            const float advance = found != advances.end() && found->code == c ? found->advance : 0.0f;
            // The corners go around the quad. For 'a' at x = 0 they are (0,0), (11,0), (11,12) and
            // (0,12); the next letter, 'f', then starts at 11 and is 9 wide.
            const float corners[4][2] = {{x, 0.0f}, {x + advance, 0.0f}, {x + advance, 12.0f}, {x, 12.0f}};
            for (int k = 0; k < 4; ++k)
            {
                v[k].position = Vector3f(corners[k][0], corners[k][1], 0.0f);
                v[k].color = color;
                v[k].uv0 = Vector2f(corners[k][0] * 0.01f, corners[k][1] * 0.01f);
            }
            v += 4;
            x += advance;
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_TextLayout_SortedAdvanceReference)->Arg(1000)->Arg(16000)->Unit(benchmark::kMicrosecond);

const int kEntries = 1000;

// The texts differ because each number is a different multiple of 37, from "Score 0 points" to
// "Score 36963 points", so they make 1,000 separate keys.
std::vector<UTF16String> EntryTexts()
{
    std::vector<UTF16String> texts((size_t)kEntries);
    for (int i = 0; i < kEntries; ++i)
        UTF8ToUTF16String(("Score " + std::to_string(i * 37) + " points").c_str(), texts[(size_t)i]);
    return texts;
}

// The first loop fills the cache and the timed loop asks again with the same arguments. The two
// argument lists must stay identical, or the timed calls would look up other keys than those
// prepared.
void BM_TextMeshGeneratorGet_1000EntryHits(benchmark::State& state)
{
    static DynamicFont* font = new DynamicFont();
    const std::vector<UTF16String> texts = EntryTexts();
    const ColorRGBA32 white(255, 255, 255, 255);
    for (const UTF16String& text : texts)
        TextRendering::TextMeshGenerator::Get(text, font->font, 0, 0, 0.0f, 4.0f, 1.0f, true, false, white, 1.0f, 0, 0);
    for (auto _ : state)
    {
        for (const UTF16String& text : texts)
        {
            TextRendering::TextMeshGenerator* entry = TextRendering::TextMeshGenerator::Get(
                text, font->font, 0, 0, 0.0f, 4.0f, 1.0f, true, false, white, 1.0f, 0, 0);
            benchmark::DoNotOptimize(entry);
        }
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kEntries);
    // Runs after the timed loop, so its cost is not measured.
    TextRendering::TextMeshGenerator::Flush();
}
BENCHMARK(BM_TextMeshGeneratorGet_1000EntryHits)->Unit(benchmark::kMicrosecond);

// Reference: the same keys (text, font, anchor, alignment, the floats, flags, size, style, colour) in
// an std::unordered_map.
struct EntryKey
{
    std::u16string text;
    int font, anchor, alignment, fontSize, fontStyle;
    float wrapWidth, tabSize, lineSpacing, pixelsPerUnit;
    bool richText, pixelCorrect;
    uint32_t color;
    bool operator==(const EntryKey& o) const
    {
        // The text is compared last, so a difference in a plain field is found without reading the
        // string. Here the keys differ only in their text, which makes that last comparison the
        // deciding one.
        return font == o.font && anchor == o.anchor && alignment == o.alignment && fontSize == o.fontSize &&
               fontStyle == o.fontStyle && wrapWidth == o.wrapWidth && tabSize == o.tabSize &&
               lineSpacing == o.lineSpacing && pixelsPerUnit == o.pixelsPerUnit && richText == o.richText &&
               pixelCorrect == o.pixelCorrect && color == o.color && text == o.text;
    }
};
// Equal keys must hash alike. std::hash<float> keeps to this for 0.0f and -0.0f, which compare
// equal although their bits differ, so hashing the raw bytes of a float would not do.
struct EntryKeyHash
{
    size_t operator()(const EntryKey& k) const
    {
        size_t h = std::hash<std::u16string>()(k.text);
        const size_t fields[] = {(size_t)k.font, (size_t)k.anchor, (size_t)k.alignment, (size_t)k.fontSize,
                                 (size_t)k.fontStyle, std::hash<float>()(k.wrapWidth), std::hash<float>()(k.tabSize),
                                 std::hash<float>()(k.lineSpacing), std::hash<float>()(k.pixelsPerUnit),
                                 (size_t)k.richText, (size_t)k.pixelCorrect, (size_t)k.color};
        // Multiplying before adding makes the position of a field count. From h = 5, the fields 1,
        // 0 give 4836 while 0, 1 give 4806.
        for (size_t f : fields)
            h = h * 31 + f;
        return h;
    }
};

void BM_TextMeshGeneratorGet_UnorderedMapReference(benchmark::State& state)
{
    const std::vector<UTF16String> texts = EntryTexts();
    std::vector<EntryKey> keys;
    for (const UTF16String& text : texts)
        keys.push_back(EntryKey{std::u16string((const char16_t*)text.text, (size_t)text.length), 1, 0, 0, 0, 0, 0.0f,
                                4.0f, 1.0f, 1.0f, true, false, 0xFFFFFFFFu});
    std::unordered_map<EntryKey, int*, EntryKeyHash> map;
    std::vector<int> values((size_t)kEntries);
    // The map stores pointers into values, which is not resized afterwards, so they stay valid.
    for (size_t i = 0; i < keys.size(); ++i)
        map[keys[i]] = &values[i];
    for (auto _ : state)
    {
        for (const EntryKey& key : keys)
        {
            // The result is used without a check against end() because every key searched for was
            // inserted above.
            auto found = map.find(key);
            benchmark::DoNotOptimize(found->second);
        }
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kEntries);
}
BENCHMARK(BM_TextMeshGeneratorGet_UnorderedMapReference)->Unit(benchmark::kMicrosecond);
} // namespace
