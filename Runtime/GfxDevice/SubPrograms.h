#pragma once
// One compiled variant of a shader stage (a sub-program) and the six stages of a pass as the device
// takes them. The device reads a sub-program's GPU program and parameters; compiling goes through
// the active device, so the type lives at the device's level rather than with the parser.
#include <cstdint>
#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"

class GpuProgram;
class GpuProgramParameters;
class PropertyNamesSet;

namespace ZazovoDor
{
class SubProgram
{
public:
    // Copies the code and the keywords and notes the shader being parsed; the parameters stay empty
    // until the program compiles. `names` is the owning pass's set and is shared.
    SubProgram(ShaderGpuProgramType type, const dynamic_array<uint8_t>& code, PropertyNamesSet* names,
               const ShaderKeywordSet& keywords);
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    // Creates the GPU program through the active device when there is none yet.
    void Compile();
    void EnsureCompiled()
    {
        if (m_GpuProgram == nullptr)
            Compile();
    }
    void DestroyGpuProgram();

    GpuProgram* GetGpuProgram() const { return m_GpuProgram; }
    const GpuProgramParameters& GetParams() const { return *m_Params; }
    GpuProgramParameters& GetParams() { return *m_Params; }
    const ChannelAssigns& GetChannelAssigns() const { return m_ChannelAssigns; }
    // Filled from the shader text's declared bindings when the variant is built; compiling replaces them.
    ChannelAssigns& GetChannelAssigns() { return m_ChannelAssigns; }
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    ShaderGpuProgramType GetProgramType() const { return m_ProgramType; }
    // Kept until a successful compile, then freed.
    const dynamic_array<uint8_t>& GetCode() const { return m_Code; }
    const core::string& GetName() const { return m_Name; }
    PropertyNamesSet* GetUsedPropertyNames() const { return m_UsedPropertyNames; }

private:
    GpuProgramParameters* m_Params;
    ChannelAssigns m_ChannelAssigns;
    GpuProgram* m_GpuProgram;
    ShaderKeywordSet m_Keywords;
    ShaderGpuProgramType m_ProgramType;
    dynamic_array<uint8_t> m_Code;
    PropertyNamesSet* m_UsedPropertyNames;
    core::string m_Name;
};
} // namespace ZazovoDor

// The sub-programs of one pass, indexed by ShaderType; null for a stage the pass does not have.
struct SubPrograms
{
    ZazovoDor::SubProgram* programs[kShaderTypeCount];

    SubPrograms()
    {
        for (ZazovoDor::SubProgram*& p : programs)
            p = nullptr;
    }
    ZazovoDor::SubProgram* operator[](int stage) const { return programs[stage]; }
    ZazovoDor::SubProgram*& operator[](int stage) { return programs[stage]; }
};

// The stages that a set of sub-programs makes active: a stage is active when its program's kind
// equals the stage, and a GLSL program (kind 6) makes the vertex and fragment stages active.
// Stages without a compiled program get null program and parameters.
void GetSubProgramStages(const SubPrograms& programs, GpuProgram* (&outPrograms)[kShaderTypeCount],
                         const GpuProgramParameters* (&outParams)[kShaderTypeCount], bool (&outActive)[kShaderTypeCount]);
