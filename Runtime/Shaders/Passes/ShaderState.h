#pragma once
// The render state block of a normal pass: blend, depth, raster and stencil settings (each a
// constant or the name of a float property), the pass's program per stage, and the device state
// objects built from the settings, cached per material key.
#include <cstdint>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/SubPrograms.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/Parser/ParserShader.h"

class GfxDevice;
class Shader;
class ShaderPassContext;
class ShaderPropertySheet;

namespace ZazovoDor
{
class Pass;
class Program;

// A setting is the parsed FloatVal: a constant when its name is -1, otherwise the first float of that
// property, local sheet first, then the global one; a property neither has reads as 0.
float ToFloat(const FloatVal& value, const ShaderPropertySheet* localProps, const ShaderPropertySheet* globalProps);
inline bool IsConstant(const FloatVal& value) { return value.name == -1; }

struct ShaderBlendStateDesc
{
    FloatVal srcBlend, destBlend, srcBlendAlpha, destBlendAlpha;
    FloatVal blendOp, blendOpAlpha;
    FloatVal colMask;
    FloatVal alphaToMask;

    void ToGfxBlendState(const ShaderPropertySheet* local, const ShaderPropertySheet* global, GfxBlendState& out) const;
};

struct ShaderDepthStateDesc
{
    FloatVal depthWrite;
    FloatVal depthFunc;

    void ToGfxDepthState(const ShaderPropertySheet* local, const ShaderPropertySheet* global, GfxDepthState& out) const;
};

struct ShaderRasterStateDesc
{
    FloatVal cullMode;
    FloatVal depthBias;
    FloatVal slopeScaledDepthBias;

    void ToGfxRasterState(const ShaderPropertySheet* local, const ShaderPropertySheet* global, GfxRasterState& out) const;
};

struct ShaderStencilStateDesc
{
    struct OpDesc
    {
        FloatVal comp, pass, fail, zFail;

        OpDesc() : comp(8.0f, -1) {}
        // All four constant, comparison 8 (always) and keep operations.
        bool IsDefault() const;
    };

    FloatVal readMask, writeMask;
    OpDesc general, front, back;

    ShaderStencilStateDesc() : readMask(255.0f, -1), writeMask(255.0f, -1) {}

    // `raster` is the raster state just converted: its cull mode picks which descriptions feed the
    // front and back faces. `out` keeps what it holds for a side whose description is default.
    void ToGfxStencilState(const ShaderPropertySheet* local, const ShaderPropertySheet* global, const GfxRasterState& raster,
                           GfxStencilState& out) const;
};

class ShaderState
{
public:
    struct DeviceStates
    {
        uint32_t key;
        const DeviceBlendState* blend;
        const DeviceDepthState* depth;
        const DeviceRasterState* raster;
        const DeviceStencilState* stencil;

        DeviceStates() : key(0), blend(nullptr), depth(nullptr), raster(nullptr), stencil(nullptr) {}
    };

    ShaderState();
    ~ShaderState();
    ShaderState(const ShaderState&) = delete;
    ShaderState& operator=(const ShaderState&) = delete;

    void BuildDeviceStates(GfxDevice& device, const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                           DeviceStates& out) const;
    void BuildDeviceStatesForWireframe(GfxDevice& device, const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                       const ShaderState& source, DeviceStates& out) const;
    // Builds and caches the states of `key`; false when they exist already.
    bool AddDeviceStates(unsigned key, const ShaderPropertySheet* local, const ShaderPropertySheet* global);

    // Takes a reference on a supported program; an unsupported one marks the state unsupported.
    void SetProgram(ShaderType stage, Program* program, const Shader* shader);
    Program* GetProgram(ShaderType stage) const { return m_Programs[stage]; }

    bool IsShaderStateSupported() const;
    bool GetSupportsFullForwardShadows() const;

    // The sub-program of each stage for the context's keywords, retrying past unsupported variants;
    // falls back to the default shader's programs and marks `shader` when nothing usable is found.
    void FindSubProgramsToUse(const Shader* shader, const Pass* pass, SubPrograms& out, const ShaderPassContext& ctx);
    // Sets programs, values, the four device states and the stencil reference; returns the vertex
    // sub-program's channel assignments, or null.
    const ChannelAssigns* ApplyShaderState(unsigned stateKey, const ShaderPropertySheet* localProps,
                                           const ShaderPassContext& ctx, Shader* shader, Pass* pass, SubPrograms* outPrograms);

    // Lists the non-built-in property names the settings read; names `defaults` has no float for
    // make the states per-draw. New names are appended to `shaderList`.
    void FindPropsAffectingStateBlocks(const ShaderPropertySheet& defaults, dynamic_array<int>& shaderList);

    void InsertUnsupportedVariants(const Program* program);
    bool ShouldRemoveAnyUnsupportedPrograms();
    void RemoveUnsupportedPrograms(const Shader* shader);

    // Settings, filled by the conversion of a parsed pass.
    ShaderBlendStateDesc m_Blend;
    ShaderDepthStateDesc m_Depth;
    ShaderRasterStateDesc m_Raster;
    ShaderStencilStateDesc m_Stencil;
    FloatVal m_StencilRef;
    int32_t m_LightMode;
    int32_t m_GpuProgramID;

    const dynamic_array<DeviceStates>& GetDeviceStates() const { return m_DeviceStates; }
    const dynamic_array<int>& GetReferencedProperties() const { return m_ReferencedProperties; }
    bool HasPerDrawStates() const { return m_PerDrawStates; }
    bool IsUnsupported() const { return m_Unsupported; }

private:
    void BeginWriteUnsupported();
    void EndWriteUnsupported();
    void BeginReadUnsupported();
    void EndReadUnsupported();

    dynamic_array<DeviceStates> m_DeviceStates;
    Program* m_Programs[kShaderTypeCount];
    bool m_Unsupported;
    dynamic_array<int> m_ReferencedProperties;
    bool m_PerDrawStates;
    dynamic_array<ShaderKeywordSet> m_UnsupportedVariants;
    volatile int32_t m_UnsupportedLock;
};

// MurmurHash2A of the first float of each named property (local, then global, missing 0); 0 for
// an empty list.
uint32_t ComputeStateBlockValuesHash(const dynamic_array<int>& names, const ShaderPropertySheet* local,
                                     const ShaderPropertySheet* global);
} // namespace ZazovoDor
