#pragma once
// Clear, full-quad and stage-parameter functions that many callers share.
#include <cstdint>
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"

class ChannelAssigns;
class GfxDevice;
class GpuProgram;
class GpuProgramParameters;
class ShaderPassContext;
class ShaderPropertySheet;
struct SubPrograms;

namespace GraphicsHelper
{
// The one clear of the active render target; the pass context is not consulted.
void Clear(unsigned clearFlags, const ColorRGBAf& color, float depth, unsigned stencil, ShaderPassContext& passContext);

// One textured quad over the unit square at depth 0.1; flipV swaps the texture's v range.
void DrawQuad(GfxDevice& device, const ChannelAssigns* channels, bool flipV, const RectT<float>& uvRect);

// Packs the values of every stage (indexed by ShaderType) into one buffer. A stage without a program
// gets null entries. The value pointers are formed after all appends, since an append may move the
// buffer; they stay valid until the buffer next changes.
void PrepareShaderParameterBuffer(dynamic_array<uint8_t>& buffer, GpuProgram* (&programs)[6],
                                  const GpuProgramParameters* (&params)[6], const uint8_t* (&values)[6],
                                  GpuProgram* const (&stagePrograms)[6], const GpuProgramParameters* const (&stageParams)[6],
                                  const ShaderPropertySheet* localProps, const ShaderPropertySheet* globalProps);
// The same for the sub-programs of a pass; a stage whose sub-program has no GPU program yet is absent.
void PrepareShaderParameterBuffer(dynamic_array<uint8_t>& buffer, GpuProgram* (&programs)[6],
                                  const GpuProgramParameters* (&params)[6], const uint8_t* (&values)[6], const SubPrograms& subPrograms,
                                  const ShaderPropertySheet* localProps, const ShaderPropertySheet* globalProps);
} // namespace GraphicsHelper
