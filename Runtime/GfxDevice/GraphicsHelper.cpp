/*
 * Draws and clears through the graphics device and packs the shader values of six stages. Packing
 * takes two passes: the first appends each stage's values to one shared byte buffer and notes
 * where they begin, the second turns those offsets into pointers. The overload that takes
 * sub-programs fetches the stage arrays and forwards them.
 */
#include "Runtime/GfxDevice/GraphicsHelper.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/SubPrograms.h"

namespace GraphicsHelper
{
void Clear(unsigned clearFlags, const ColorRGBAf& color, float depth, unsigned stencil, ShaderPassContext&)
{
    GetGfxDevice().Clear(clearFlags, color, depth, stencil);
}

void DrawQuad(GfxDevice& device, const ChannelAssigns* channels, bool flipV, const RectT<float>& r)
{
    float low = r.y;
    float high = r.y + r.height;
    // With y 0.25 and height 0.5, low is 0.25 and high 0.75; after the swap the corners at y 0
    // sample v 0.75 and those at y 1 sample 0.25.
    if (flipV)
        std::swap(low, high);
    const float right = r.x + r.width;
    const struct { float u, v, x, y; } corners[4] = {{r.x, low, 0, 0}, {r.x, high, 0, 1}, {right, high, 1, 1}, {right, low, 1, 0}};
    device.ImmediateBegin(kPrimitiveQuads, channels);
    device.ImmediateColor(1, 1, 1, 1);
    for (const auto& c : corners)
    {
        device.ImmediateTexCoordAll(c.u, c.v, 0);
        device.ImmediateVertex(c.x, c.y, 0.1f);
    }
    device.ImmediateEnd();
}

void PrepareShaderParameterBuffer(dynamic_array<uint8_t>& buffer, GpuProgram* (&programs)[6],
                                  const GpuProgramParameters* (&params)[6], const uint8_t* (&values)[6],
                                  GpuProgram* const (&stagePrograms)[6], const GpuProgramParameters* const (&stageParams)[6],
                                  const ShaderPropertySheet* localProps, const ShaderPropertySheet* globalProps)
{
    // Set only for stages that have parameters, so an entry may be read only where params[i] is
    // non-null.
    size_t offsets[6];
    for (int i = 0; i < 6; ++i)
    {
        programs[i] = nullptr;
        params[i] = nullptr;
        values[i] = nullptr;
        if (stageParams[i] == nullptr)
            continue;
        // Taken before the append, so earlier content of the buffer is kept: if it holds 16 bytes
        // and the first stage adds 40, the first two offsets are 16 and 56.
        offsets[i] = buffer.size();
        stageParams[i]->PrepareValues(localProps, globalProps, buffer, 0, nullptr, nullptr);
        programs[i] = stagePrograms[i];
        params[i] = stageParams[i];
    }
    for (int i = 0; i < 6; ++i)
    {
        if (params[i])
            values[i] = buffer.data() + offsets[i];
    }
}

void PrepareShaderParameterBuffer(dynamic_array<uint8_t>& buffer, GpuProgram* (&programs)[6],
                                  const GpuProgramParameters* (&params)[6], const uint8_t* (&values)[6], const SubPrograms& subPrograms,
                                  const ShaderPropertySheet* localProps, const ShaderPropertySheet* globalProps)
{
    GpuProgram* stagePrograms[6];
    const GpuProgramParameters* stageParams[6];
    bool active[6];
    GetSubProgramStages(subPrograms, stagePrograms, stageParams, active);
    PrepareShaderParameterBuffer(buffer, programs, params, values, stagePrograms, stageParams, localProps, globalProps);
}
} // namespace GraphicsHelper
