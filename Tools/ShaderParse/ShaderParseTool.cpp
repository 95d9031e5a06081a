// Parses one shader text file and prints what the parse reported, as the log shows it, then the
// parsed shape. ostra-shader-parse <file> [renderer]; exit 0 accepted, 1 rejected, 2 usage.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Shaders/Base/LastParsedShaderName.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// Indexed directly by a property's type, so the order must follow the type values; a new type
// needs its name here.
const char* const kPropertyTypes[] = {"color", "vector", "float", "range", "texture"};
// Indexed by program slot. Slot 0 has an empty name because PrintShape starts at slot 1; the table
// must reach up to kParserProgramSlotCount - 1.
const char* const kProgramKinds[] = {"", "vp", "fp", "gp", "hp", "dp"};

// Puts a space before each pair, which is why the callers' formats have none after "tags:". A tag
// Queue with the value Transparent gives " Queue=Transparent", and an empty map gives an empty
// string.
std::string Tags(const ZazovoDor::ParserTagMap& tags)
{
    std::string out;
    for (ZazovoDor::ParserTagMap::const_iterator it = tags.begin(); it != tags.end(); ++it)
        out += std::string(" ") + shadertag::GetShaderTagName(it->first) + "=" + shadertag::GetShaderTagName(it->second);
    return out;
}

// Prints the tree in a fixed order: properties, subshaders with their passes, then the fallback.
// It only reads the tree, which stays with the caller.
void PrintShape(const ZazovoDor::ParserShader& shader)
{
    std::printf("shader \"%s\"\n", shader.name.c_str());
    for (size_t i = 0; i < shader.properties.size(); ++i)
    {
        const ZazovoDor::ParserProperty& p = shader.properties[i];
        std::printf("  property %s (%s) flags %u\n", p.name.c_str(), kPropertyTypes[p.type], p.flags);
    }
    for (size_t s = 0; s < shader.subShaders.size(); ++s)
    {
        const ZazovoDor::ParserSubShader& sub = *shader.subShaders[s];
        std::printf("  subshader %zu lod %d tags:%s\n", s, sub.lod, Tags(sub.tags).c_str());
        for (size_t p = 0; p < sub.passes.size(); ++p)
        {
            const ZazovoDor::ParserBasePass* base = sub.passes[p];
            // `kind` decides which derived type the pass pointer is cast to. The casts are
            // unchecked, so a new kind needs its own branch, or it would be treated as an ordinary
            // pass.
            if (base->kind == ZazovoDor::ParserBasePass::kUsePass)
                std::printf("    usepass \"%s\"\n", static_cast<const ZazovoDor::ParserUsePass*>(base)->useName.c_str());
            else if (base->kind == ZazovoDor::ParserBasePass::kGrabPass)
                std::printf("    grabpass \"%s\"\n", static_cast<const ZazovoDor::ParserGrabPass*>(base)->name.c_str());
            else
            {
                const ZazovoDor::ParserPass& pass = *static_cast<const ZazovoDor::ParserPass*>(base);
                std::printf("    pass \"%s\" stages %zu tags:%s\n", pass.state.name.c_str(), pass.textures.size(),
                            Tags(pass.state.tags).c_str());
                // Slots without a program are null and are skipped.
                for (int k = 1; k < ZazovoDor::kParserProgramSlotCount; ++k)
                    if (pass.programs[k] != nullptr)
                        std::printf("      program %s subprograms %zu\n", kProgramKinds[k],
                                    pass.programs[k]->subPrograms.size());
            }
        }
    }
    if (!shader.fallback.empty())
        std::printf("  fallback \"%s\"\n", shader.fallback.c_str());
    if (shader.fallbackOff)
        std::printf("  fallback off\n");
}

// The sub-program tag the OpenGL ES device lists for its level.
void ListRendererTag(GfxDeviceRenderer renderer)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The trailing space belongs to the tag, as in the demo shader's SubProgram "gles ".
    const char* tag = renderer == kGfxRendererOpenGLES20   ? "gles "
                      : renderer == kGfxRendererOpenGLES3x ? "gles3 "
                      : renderer == kGfxRendererOpenGLCore ? "glcore "
                                                           : nullptr;
    // The count is reset first, so the list ends up with exactly one tag, or none for a renderer
    // not named above.
    caps.rendererTagCount = 0;
    if (tag != nullptr)
        caps.rendererTags[caps.rendererTagCount++] = tag;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::fprintf(stderr, "usage: %s <shader file> [renderer, default %d]\n", argv[0], kGfxRendererOpenGLES20);
        return 2;
    }
    // Binary mode hands the file's bytes to the parser unchanged, line endings included.
    std::ifstream file(argv[1], std::ios::binary);
    if (!file)
    {
        std::fprintf(stderr, "ostra-shader-parse: cannot read %s\n", argv[1]);
        return 2;
    }
    std::stringstream content;
    content << file.rdbuf();
    const std::string text = content.str();
    // The renderer is given as a number; atoi turns text that does not start with one into 0.
    const GfxDeviceRenderer renderer = argc == 3 ? std::atoi(argv[2]) : kGfxRendererOpenGLES20;

    // The registered initializers run before the first use of the shader code, and the tag list is
    // set before the parse.
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    ListRendererTag(renderer);
    int status = 1;
    {
        // This inner block destroys the errors, and the parsed tree is deleted at its end, so both
        // are gone before ExecuteCleanup runs.
        ShaderErrors errors;
        ZazovoDor::ParserShader* parsed = PreParseShader(text.data(), text.size(), renderer, errors);
        // Entries of the shader text itself carry no file of their own: the log names the input file.
        errors.LogErrors(ZazovoDor::LastParsedShaderName().c_str(), argv[1], nullptr, 0);
        std::fflush(stdout);
        // Acceptance needs both a tree and no errors. A tree that came with errors is still
        // printed below, followed by "rejected".
        if (parsed != nullptr && !errors.HasErrors())
            status = 0;
        if (parsed != nullptr)
            PrintShape(*parsed);
        std::printf("%s\n", status == 0 ? "accepted" : "rejected");
        delete parsed;
    }
    // The usage and unreadable-file exits return before the initializers run, so this path alone
    // needs the cleanup.
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    return status;
}
