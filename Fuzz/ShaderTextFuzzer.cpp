// Random texts through the shader-text parser, on an OpenGL ES renderer and on one that keeps every
// sub-program; whatever it accepts is walked and freed.
#include <stddef.h>
#include <stdint.h>

#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "Runtime/Shaders/ShaderErrors.h"

namespace
{
size_t CountPasses(const ZazovoDor::ParserShader& shader)
{
    size_t passes = 0;
    for (size_t i = 0; i < shader.subShaders.size(); ++i)
        passes += shader.subShaders[i]->passes.size();
    return passes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started)
    {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        started = true;
    }
    const GfxDeviceRenderer renderers[] = {kGfxRendererOpenGLES20, kGfxRendererNull};
    for (GfxDeviceRenderer renderer : renderers)
    {
        ShaderErrors errors;
        ZazovoDor::ParserShader* parsed = PreParseShader((const char*)data, size, renderer, errors);
        if (parsed != nullptr)
        {
            volatile size_t passes = CountPasses(*parsed);
            (void)passes;
        }
        delete parsed;
        if (ZazovoDor::ParserStateStackSize() != 0)
            __builtin_trap();
    }
    return 0;
}
