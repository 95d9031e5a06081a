#pragma once
// One rendering pass of a sub-shader: a normal pass with its render state, a grab pass copying the
// render target into a texture, or a use pass whose reference was never resolved. Shared between
// sub-shaders through a plain reference count (main thread only).
#include <cstdint>
#include <map>

#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/Base/ShaderTexEnv.h"
#include "Runtime/Shaders/Passes/ShaderState.h"

namespace ZazovoDor
{
class GrabPasses;

enum PassOptions
{
    kPassOptionSoftVegetation = 1 << 0,
    kPassOptionOnlyDirectional = 1 << 1
};

class Pass
{
public:
    enum PassType
    {
        kPassNormal = 0,
        kPassUse = 1,
        kPassGrab = 2
    };
    typedef std::map<int, int> TagMap; // tag id to value id

    // Allocated with OSTRA_NEW under kMemShader; owners let go through Release.
    explicit Pass(PassType type);
    ~Pass();

    void Retain() { ++m_RefCount; }
    void Release();
    int GetRefCount() const { return m_RefCount; }

    // Light mode from "LIGHTMODE", option bits from "REQUIREOPTIONS" and "PASSFLAGS".
    void SetupPassOptions();
    bool IsPassSupported() const;

    // `subShaderIndex` is unused. Grab and use passes clear `outPrograms` and return null.
    const ChannelAssigns* ApplyPass(unsigned stateKey, const ShaderPropertySheet* localProps, ShaderPassContext& ctx,
                                    Shader* shader, int subShaderIndex, const GrabPasses* grabPasses, SubPrograms* outPrograms);
    // Equal hashes mean applying the pass again would upload the same values. Holds the pass
    // address, so it is meaningful within one process only.
    uint32_t ComputePassValuesHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet* localProps,
                                   const ShaderPassContext& ctx, Shader* shader);

    PassType GetPassType() const { return m_Type; }
    ShaderState& GetState() { return m_State; }
    const ShaderState& GetState() const { return m_State; }
    const core::string& GetName() const { return m_Name; }
    void SetName(const core::string& name) { m_Name = name; }
    FastPropertyName GetGrabTextureName() const { return m_GrabTextureName; }
    void SetGrabTextureName(FastPropertyName name) { m_GrabTextureName = name; }
    uint32_t GetOptions() const { return m_Options; }
    int GetLightMode() const { return m_State.m_LightMode; }
    TagMap& GetTags() { return m_Tags; }
    const TagMap& GetTags() const { return m_Tags; }
    // Value id of a tag, or -1.
    int GetTag(int tag) const;
    PropertyNamesSet& GetUsedPropertyNames() { return m_UsedPropertyNames; }

private:
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    int32_t m_RefCount;
    ShaderState m_State;
    core::string m_Name;
    PassType m_Type;
    FastPropertyName m_GrabTextureName;
    uint32_t m_Options;
    TagMap m_Tags;
    PropertyNamesSet m_UsedPropertyNames;
};

// The binding record of a texture environment; an environment without a texture binds the
// default texture of its dimension.
void PrepareTexEnvBinding(const TexEnv& env, int textureUnit, int samplerIndex, GfxTextureParam* out);
} // namespace ZazovoDor

namespace combiner
{
typedef int Operation;
typedef int Source;
typedef int Operand;

// Unpacks a texture-combiner descriptor into its operation, three sources with their operands, and
// the scale.
void DecodeTextureCombinerDescriptor(unsigned descriptor, Operation& op, Source sources[3], Operand operands[3], int& scale);
} // namespace combiner
