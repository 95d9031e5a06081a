// Random bytes read as a font through the streamed and the tolerant readers, in either byte order,
// woken as after a load (FreeType opens the embedded bytes the record holds) and asked to cache 64
// characters over a recording device.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader), bytes 1-128 are
// the characters to cache (64 UTF-16 units), the rest is the object data.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "FontFuzzSupport.h"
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
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeFontFuzzing();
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
