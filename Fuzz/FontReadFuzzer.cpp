// Random bytes read as a font through the streamed and the tolerant readers, in either byte order,
// woken as after a load (FreeType opens the embedded bytes the record holds) and asked to cache 64
// characters over a recording device.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader), bytes 1-128 are
// the characters to cache (64 UTF-16 units), the rest is the object data.
//
// Seeds: run with OSTRA_FONT_SEEDS=<folder> set and the fuzzer writes a baked font with a kerning pair,
// a dynamic font embedding a bitmap face and a dynamic font of names alone in every reader mode there
// and exits; with OSTRA_FONT_SEED_FACE=<TrueType file> also a dynamic font embedding that face.
// Fuzz/corpus/FontRead was made that way, the outline face a subset of Debian's DejaVu Sans
// (fonts-dejavu-core) with its kerning table, made with Debian's python3-fonttools:
//   python3 -m fontTools.subset /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf --text="AVTWYaeoy.,"
//     --legacy-kern --no-hinting --drop-tables+=FFTM,GSUB,GPOS,GDEF,MATH --name-IDs=1,2 --output-file=face.ttf
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "FontFuzzSupport.h"
#include "ObjectSeedFiles.h"
#include "TextRendering/PixelFaceBDF.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"

using TextRendering::Font;

namespace
{
TypeTree g_FontTree;

bool QuietFontConsole(LogType, const char*, va_list)
{
    return true;
}

template<class T>
T* NewObject()
{
    T* object = (T*)ProduceObjectOfType<T>(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(object);
    return object;
}
std::vector<uint8_t> g_SeedOutlineFace;

// 0: a baked font of three glyph records and a kerning pair; 1: a dynamic font embedding the
// bitmap face; 2: a dynamic font of names alone (none installed: the glyphs come without pixels);
// 3: a dynamic font embedding the outline face of OSTRA_FONT_SEED_FACE.
Font* SampleFont(int kind)
{
    Font* font = NewObject<Font>();
    if (kind == 0)
    {
        font->m_FontSize = 16;
        font->m_LineSpacing = 18.0f;
        for (uint32_t c = 0; c < 3; ++c)
        {
            TextRendering::CharacterInfo record;
            record.index = 'A' + c;
            record.uv = Rectf(0.25f * (float)c, 0.0f, 0.25f, 0.5f);
            record.vert = Rectf(0.0f, 0.0f, 10.0f, -16.0f);
            record.advance = 11.0f;
            font->m_CharacterRects.push_back(record);
        }
        font->m_KerningValues.push_back(std::make_pair(TextRendering::KerningPair('A', 'B'), -1.5f));
        return font;
    }
    font->m_ConvertCase = TextRendering::kDynamicFont;
    font->m_FontSize = kind == 1 ? 8 : 12;
    if (kind == 1)
        font->m_FontData = fonttest::PixelFaceBytes();
    if (kind == 3)
        font->m_FontData.assign(g_SeedOutlineFace.begin(), g_SeedOutlineFace.end());
    font->m_FontNames.push_back(kind == 1 ? "Pixel Face" : kind == 3 ? "DejaVu Sans" : "Arial");
    return font;
}

void WriteFontSeeds(const char* folder)
{
    static const char* const kNames[4] = {"baked", "dynamic-bitmap", "dynamic-names", "dynamic-outline"};
    int kinds = 3;
    if (const char* face = getenv("OSTRA_FONT_SEED_FACE"))
    {
        FILE* f = fopen(face, "rb");
        if (f == nullptr)
            return;
        uint8_t buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0)
            g_SeedOutlineFace.insert(g_SeedOutlineFace.end(), buffer, buffer + got);
        fclose(f);
        kinds = 4;
    }
    const char* const text = "AVAWAYTaTeToVaVeWaYoy. <b>bold</b> <i>it</i> 0123456789 !?.,;: abcdefghijklmnopqrs\t\n";
    uint16_t characters[64];
    for (int i = 0; i < 64; ++i)
        characters[i] = (uint16_t)(uint8_t)text[i];
    characters[63] = 0x263A; // one past the bitmap face and the baked records
    const std::string prefix(reinterpret_cast<const char*>(characters), sizeof(characters));
    FuzzSupport::WriteObjectSeeds(folder, kNames, kinds, prefix, &SampleFont, [](int) { return 0; },
                                  [](Object* object) { DestroySingleObject(object); });
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeFontFuzzing();
    if (const char* folder = getenv("OSTRA_FONT_SEEDS"))
    {
        WriteFontSeeds(folder);
        exit(0);
    }
    Font* font = NewObject<Font>();
    GenerateTypeTree(*font, g_FontTree, kNoTransferInstructionFlags);
    DestroySingleObject(font);
    SetLogEntryHandler(&QuietFontConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t kHeader = 1 + 128;
    if (size < kHeader)
        return 0;
    const uint8_t mode = data[0];
    uint16_t characters[64];
    memcpy(characters, data + 1, sizeof(characters));
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + kHeader, data + size);
    MemoryCacheReader source(bytes);
    Font* font = NewObject<Font>();
    if ((mode & 2) == 0)
    {
        if (mode & 1)
        {
            StreamedBinaryRead<true> read;
            read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
            font->VirtualRedirectTransfer(read);
            read.GetCachedReader().End();
        }
        else
        {
            StreamedBinaryRead<false> read;
            read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
            font->VirtualRedirectTransfer(read);
            read.GetCachedReader().End();
        }
    }
    else
    {
        SafeBinaryRead read;
        read.Init(g_FontTree.Root(), 0, bytes.size(), (mode & 1) ? kSwapByteOrder : kNoTransferInstructionFlags,
                  kMemDefault);
        read.InitRead(source);
        font->VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
    }
    Texture2D* texture = NewObject<Texture2D>();
    font->m_Texture = PPtr<Texture>(texture);
    font->AwakeFromLoad(0);
    font->CacheFontForText(characters, 64, 0, 1.0f, 0, nullptr);
    for (uint16_t c : characters)
    {
        Rectf vert, uv;
        bool flipped;
        font->GetCharacterRenderInfo(c, 0, 0, 1.0f, vert, uv, flipped);
    }
    DestroySingleObject(font);
    DestroySingleObject(texture);
    return 0;
}
