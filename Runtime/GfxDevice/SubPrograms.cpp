/*
 * Compiles one variant of a shader stage through the active device and reports which stages the
 * programs of a pass activate. Compiling stores the program, takes over its parameters and channel
 * bindings, and adds the names it used to the set shared with the pass. GetSubProgramStages only
 * reads these results, so compilation has to come first.
 */
#include "Runtime/GfxDevice/SubPrograms.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/Base/LastParsedShaderName.h"

namespace ZazovoDor
{
SubProgram::SubProgram(ShaderGpuProgramType type, const dynamic_array<uint8_t>& code, PropertyNamesSet* names,
                       const ShaderKeywordSet& keywords)
    : m_Params(OSTRA_NEW(GpuProgramParameters, kMemShader)()), m_GpuProgram(nullptr), m_Keywords(keywords), m_ProgramType(type),
      m_Code(code), m_UsedPropertyNames(names), m_Name(LastParsedShaderName())
{
}

SubProgram::~SubProgram()
{
    DestroyGpuProgram();
    OSTRA_DELETE(m_Params, kMemShader);
}

void SubProgram::DestroyGpuProgram()
{
    if (m_GpuProgram == nullptr)
        return;
    GpuProgram* program = m_GpuProgram;
    // The member is cleared before the program is released, so it does not point at a destroyed
    // program afterwards.
    m_GpuProgram = nullptr;
    if (IsGfxDevice())
        GetGfxDevice().DestroyGpuProgram(program);
    else
        OSTRA_DELETE(program, kMemShader); // as the device's own default does
}

void SubProgram::Compile()
{
    if (m_GpuProgram != nullptr)
        return;
    // Temporaries: a compile on another thread may free the code and the name once it stores its program.
    const core::string name(m_Name);
    const dynamic_array<uint8_t> code(m_Code);
    GfxDevice& device = GetGfxDevice();

    CreateGpuProgramOutput output;
    // Names are gathered in a local set, so a compile that finds another program already stored
    // leaves the shared set untouched.
    PropertyNamesSet usedNames;
    output.SetPropertyNames(&usedNames);
    output.SetShaderName(name.c_str());
    GpuProgram* program = device.CreateGpuProgram(m_ProgramType, code, output);
    if (program && program->IsSupported())
        device.SetGpuProgramName(program, name.c_str());

    if (m_GpuProgram != nullptr)
    {
        // Another compile got there first.
        if (program)
            device.DestroyGpuProgram(program);
        return;
    }
    m_GpuProgram = program;
    if (m_UsedPropertyNames)
        m_UsedPropertyNames->names.insert(usedNames.names.begin(), usedNames.names.end());
    if (output.GetParams())
        *m_Params = *output.GetParams();
    if (output.GetChannelAssigns())
        m_ChannelAssigns = *output.GetChannelAssigns();
    // A null program keeps the code and name, so a later EnsureCompiled can try again. A program
    // that exists but is not supported still counts as stored and frees both.
    if (m_GpuProgram)
    {
        m_Code.clear();
        m_Name.clear();
    }
}
} // namespace ZazovoDor

void GetSubProgramStages(const SubPrograms& programs, GpuProgram* (&outPrograms)[kShaderTypeCount],
                         const GpuProgramParameters* (&outParams)[kShaderTypeCount], bool (&outActive)[kShaderTypeCount])
{
    // The flags are cleared in a loop of their own because a program of kind 6 sets flags for
    // slots other than its own; clearing them slot by slot below could wipe one already set.
    for (int i = 0; i < kShaderTypeCount; ++i)
        outActive[i] = false;
    for (int i = 0; i < kShaderTypeCount; ++i)
    {
        const ZazovoDor::SubProgram* sub = programs.programs[i];
        GpuProgram* program = sub ? sub->GetGpuProgram() : nullptr;
        outPrograms[i] = program;
        outParams[i] = program ? &sub->GetParams() : nullptr;
        if (program == nullptr)
            continue;
        const int tag = program->GetTag();
        // A program whose kind is neither its slot nor 6 is still returned with its parameters but
        // activates nothing.
        if (tag == i)
            outActive[i] = true;
        else if (tag == 6)
            outActive[kShaderVertex] = outActive[kShaderFragment] = true;
    }
}
