/*
 * Turns shader text into a ParserShader and decides which platform-tagged sub-programs a renderer
 * skips. ParseShader clears stale list entries and calls PreParseShader, which publishes the error
 * list, the shader under construction, the string allocator and the renderer through globals, runs
 * the scanner and yyparse, then tears the set-up down. Because of those globals, one parse must
 * finish before the next begins. The start-up function registered here creates the keyword tables,
 * tag tables and parser state stack that a parse relies on.
 */
#include "Runtime/Shaders/Parser/ShaderParser.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/LastParsedShaderName.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/Parser/ParserContext.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderTags.h"

ZazovoDor::ParserShader* g_ParserCurrentShader = nullptr;
ShaderErrors* g_ParserCurrentErrors = nullptr;
StackAllocator* g_ParserAllocator = nullptr;
// Set at the start of each parse and, unlike the three pointers above, left at its last value
// afterwards.
GfxDeviceRenderer g_ParserCurrentRendererType = kGfxRendererNull;

namespace ZazovoDor
{
ParserProgram* g_ParserPrograms[kParserProgramSlotCount];
ParserSubProgram* g_ParserCurrentSubProgram = nullptr;
bool g_ParserSkipSubProgram = false;

void ClearParserProgramSlots()
{
    // A program written outside a pass sits in a slot until the next pass clears it.
    for (int i = 0; i < kParserProgramSlotCount; ++i)
    {
        delete g_ParserPrograms[i];
        g_ParserPrograms[i] = nullptr;
    }
}

// Runs before a parse so it starts with empty slots, and again after it so that programs and a
// sub-program left behind by a failed parse are freed.
void ResetParserContext()
{
    ClearParserProgramSlots();
    delete g_ParserCurrentSubProgram;
    g_ParserCurrentSubProgram = nullptr;
    g_ParserSkipSubProgram = false;
}

// Each text is preceded by its length, so that texts holding zero bytes (sub-program code) keep
// every byte.
char* ParserCopyString(const char* text, size_t length)
{
    // Room for the length header, the bytes and a final zero: with an 8-byte size_t, a 5-byte text
    // takes 8 + 5 + 1 = 14 bytes.
    const size_t size = sizeof(size_t) + length + 1;
    char* block = nullptr;
    // The stack allocator exists only during a parse. Outside one, or when it returns null, the
    // block comes from the kMemShader heap.
    if (g_ParserAllocator != nullptr)
        block = (char*)g_ParserAllocator->Allocate(size, alignof(size_t)); // the block keeps word-aligned headers
    if (block == nullptr)
        block = (char*)OSTRA_MALLOC(kMemShader, size);
    memcpy(block, &length, sizeof(size_t));
    // Callers get a pointer just past the header, so ParserStringLength and ParserFreeString
    // accept only pointers that came from here.
    char* copy = block + sizeof(size_t);
    memcpy(copy, text, length);
    // The added zero lets C string functions read the copy; it is not counted in the stored
    // length.
    copy[length] = 0;
    return copy;
}

size_t ParserStringLength(const char* text)
{
    size_t length;
    memcpy(&length, text - sizeof(size_t), sizeof(size_t));
    return length;
}

void ParserFreeString(char* text)
{
    if (text == nullptr)
        return;
    // Steps back over the header to the address that was allocated; neither allocator knows the
    // text pointer itself.
    char* block = text - sizeof(size_t);
    // The stack allocator is asked first and the heap takes what it declines. A string from the
    // stack allocator must therefore be freed while that allocator still exists.
    if (g_ParserAllocator == nullptr || !g_ParserAllocator->TryDeallocate(block))
        OSTRA_FREE(kMemShader, block);
}

// The shader system's process-wide object, alive from start-up to clean-up.
struct ZazovoDorContainer
{
};
} // namespace ZazovoDor

ZazovoDor::ZazovoDorContainer* gZazovoDorContainer = nullptr;

namespace
{
const char* const kGfxShaderHardwareTierTags[3] = {"hw_tier01", "hw_tier02", "hw_tier03"};

bool TagHasAny(const char* tag, const char* const* tags, int count)
{
    for (int i = 0; i < count; ++i)
        if (tags[i] != nullptr && strstr(tag, tags[i]) != nullptr)
            return true;
    return false;
}

void InitializeShaderSystem(void*)
{
    if (gZazovoDorContainer == nullptr)
        gZazovoDorContainer = OSTRA_NEW(ZazovoDor::ZazovoDorContainer, kMemShader)();
    keywords::Initialize();
    shadertag::Initialize();
    ZazovoDor::CreateParserStateStack();
}

void CleanupShaderSystem(void*)
{
    ZazovoDor::DestroyParserStateStack();
    keywords::Cleanup();
    shadertag::Cleanup();
    OSTRA_DELETE(gZazovoDorContainer, kMemShader);
    gZazovoDorContainer = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_ShaderSystemRegistration(InitializeShaderSystem, CleanupShaderSystem, 0);
} // namespace

bool ComputeIgnoreCurrentSubProgram(GfxDeviceRenderer renderer, const char* tag)
{
    // A sub-program without a tag suits every renderer and every hardware tier.
    if (tag == nullptr)
        return false;
    bool ignore = false;
    const char* required = nullptr;
    switch (renderer)
    {
    case 0: required = "opengl"; break;
    case 1: required = "d3d9"; break;
    case 2: required = "d3d11"; break;
    case 3: required = "ps3"; break;
    case 6: required = "xbox360"; break;
    case 12: required = "psp2"; break;
    case 13: required = "ps4"; break;
    case 14: required = "xboxone"; break;
    case kGfxRendererOpenGLES20:
    case kGfxRendererOpenGLES3x:
    case kGfxRendererOpenGLCore:
    {
        const GraphicsCaps& caps = GetGraphicsCaps();
        // For these renderers the accepted names come from the graphics caps, and one of them
        // found in the tag is enough to keep the sub-program.
        ignore = !TagHasAny(tag, caps.rendererTags, caps.rendererTagCount);
        break;
    }
    default: break;
    }
    if (required != nullptr)
        ignore = strstr(tag, required) == nullptr;
    // A tag that names a tier other than the active one drops the sub-program, even if the
    // platform matched. With activeTier 1, "hw_tier02" is kept and "hw_tier01" dropped; a tag
    // naming no tier leaves the platform's answer as it was.
    int tier = GetGraphicsCaps().activeTier;
    for (int i = 0; i < 3; ++i)
        if (strstr(tag, kGfxShaderHardwareTierTags[i]) != nullptr && i != tier)
            ignore = true;
    return ignore;
}

ZazovoDor::ParserShader* PreParseShader(const char* text, size_t length, GfxDeviceRenderer renderer,
                                        ShaderErrors& errors)
{
    using namespace ZazovoDor;
    // Skips a UTF-8 byte order mark, which would otherwise reach the scanner as text. The length
    // test comes first so that shorter texts are not read past their end.
    if (length > 2 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB &&
        (unsigned char)text[2] == 0xBF)
    {
        text += 3;
        length -= 3;
    }
    g_ParserCurrentRendererType = renderer;

    // The bottom entry of the state stack is this local, so it has to be popped before the
    // function returns and must not be deleted.
    ParserShaderState defaultState;
    CreateDefaultShaderState(defaultState);
    PushParserState(&defaultState);

    core::string& name = LastParsedShaderName();
    name.reserve(99);
    name.clear();

    g_ParserCurrentErrors = &errors;
    g_ParserCurrentShader = new ParserShader();
    g_ParserAllocator = OSTRA_NEW(StackAllocator, kMemShader)(32768, kMemShader, "ALLOC_TEMP_STRINGS");
    ResetParserContext();

    // Texts beyond the scanner's reach are refused by SetupLexer with a parse error.
    SetupLexer(text, length > 0xFFFFFFFFu ? 0xFFFFFFFFu : (unsigned)length);
    int result = yyparse();
    TearDownLexer();
    // Leftovers are deleted while the string allocator is still alive, so strings they hand to
    // ParserFreeString can still be matched to it.
    ResetParserContext();

    OSTRA_DELETE(g_ParserAllocator, kMemShader);
    g_ParserAllocator = nullptr;
    name.shrink_to_fit();

    ParserShader* parsed = g_ParserCurrentShader;
    g_ParserCurrentErrors = nullptr;
    g_ParserCurrentShader = nullptr;

    // States above the default one are heap objects and are deleted. With three on the stack, two
    // are deleted here and the last, the local defaultState, is only popped below.
    while (ParserStateStackSize() >= 2)
        delete PopParserState();
    PopParserState();
    ClearParserStateStack();

    // yyparse returns nonzero on failure; the partly built shader is then deleted, so the caller
    // never receives it.
    if (result != 0)
    {
        delete parsed;
        return nullptr;
    }
    return parsed;
}

bool ParseShader(const char* text, size_t length, ZazovoDor::ParserShader*& parsed, ShaderErrors& errors,
                 GfxDeviceRenderer renderer)
{
    errors.ClearNonProgramErrors();
    parsed = PreParseShader(text, length, renderer, errors);
    // An accepted text can still have put errors in the list, so this may be false while `parsed`
    // holds a shader.
    return parsed != nullptr && !errors.HasErrors();
}
