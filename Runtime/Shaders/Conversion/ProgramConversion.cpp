/*
 * Turns parsed program records into the runtime Program and SubProgram objects that a pass holds.
 * Program::CreateFromParsedProgram hands each parsed variant to CreateSubProgramFromParsed, which
 * first tries the shader's binary data and otherwise builds from the record itself. Building sets
 * keywords, then channels, loose values, constant buffers, textures and buffers, and last the
 * parameter buffer size. One shared set of property names is passed along, and an unusable variant
 * comes back as null and is left out.
 */
#include <memory>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/SubPrograms.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Conversion/ShaderConversion.h"
#include "Runtime/Shaders/Parser/ParserRecords.h"
#include "Runtime/Shaders/Programs/GpuProgramBlob.h"
#include "Runtime/Shaders/Programs/Program.h"
#include "Runtime/Shaders/ShaderErrors.h"

namespace ZazovoDor
{
namespace
{
// The engine's own per-draw constant buffers: filled by the engine, never from material values,
// as long as their layout is the one the engine writes.
struct EngineConstantBuffer
{
    const char* name;
    // Compared with the size after rounding up to 16 bytes, so a parsed size of 1084 still matches
    // 1088.
    int expectedSize;
};
const EngineConstantBuffer kEngineConstantBuffers[] = {
    {"OstraStereoGlobals", 1088},
    {"OstraStereoEyeIndex", 16},
    {"OstraDrawCallInfo", 16},
};

void LogConversionWarning(const std::string& message, const Shader* shader)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeWarning, shader != nullptr ? shader->GetInstanceID() : 0);
}

// True only when both name and size match a table entry. A known name with another size gives a
// warning and false, so that buffer is handled like an ordinary one.
bool IsSkippedEngineBuffer(const std::string& name, int size, const Shader* shader)
{
    for (const EngineConstantBuffer& buffer : kEngineConstantBuffers)
    {
        if (name != buffer.name)
            continue;
        if (size == buffer.expectedSize)
            return true;
        LogConversionWarning(FormatString("Expected size of %s constant buffer is %i, but found %i in shader '%s'. "
                                          "Stereo rendering may not work.",
                                          buffer.name, buffer.expectedSize, size,
                                          GetShaderNameForMessages(shader).c_str()),
                             shader);
        return false;
    }
    return false;
}

// A constantBufferIndex of -1 stands for values outside any constant buffer; otherwise it is the
// buffer's position in the parsed list.
void AddValueParams(GpuProgramParameters& params, const std::vector<ParserSubProgram::VectorParameter>& vectors,
                    const std::vector<ParserSubProgram::MatrixParameter>& matrices, int constantBufferIndex,
                    PropertyNamesSet* names)
{
    for (const ParserSubProgram::VectorParameter& p : vectors)
        params.AddVectorParam(p.name.c_str(), p.index, p.arraySize, p.type, p.dimension, constantBufferIndex, names);
    for (const ParserSubProgram::MatrixParameter& p : matrices)
        params.AddMatrixParam(p.name.c_str(), p.index, p.arraySize, p.type, p.rowCount, 4, constantBufferIndex, names);
}
} // namespace

// Returns null when the program type is unusable, otherwise a new object that passes to the
// caller. With a blob index the function loads the real record and calls itself on it; if the blob
// is absent or fails to load, it warns and goes on with the fields of parsed.
SubProgram* CreateSubProgramFromParsed(const ParserSubProgram& parsed, PropertyNamesSet* names, const Shader* shader)
{
    if (parsed.gpuProgramIndex != -1)
    {
        const uint8_t* data = nullptr;
        unsigned size = 0;
        if (shader != nullptr && shader->GetBlobData((unsigned)parsed.gpuProgramIndex, data, size))
        {
            // The type is read ahead of the full load, so an unusable variant is dropped without
            // building its record. Type 0 is not judged here and goes on to the load.
            const ShaderGpuProgramType type = GetGpuProgramTypeFromData(data, data + size);
            if (type != 0 && CheckGpuProgramUsable(type) != 0)
                return nullptr;
            std::unique_ptr<ParserSubProgram> loaded(LoadGpuProgramFromData(data, data + size));
            if (loaded)
                return CreateSubProgramFromParsed(*loaded, names, shader);
            LogConversionWarning(FormatString("Failed to load GpuProgram from binary shader data in '%s'.",
                                              GetShaderNameForMessages(shader).c_str()),
                                 shader);
        }
        else
            LogConversionWarning(FormatString("Failed to find expected binary shader data in '%s'.",
                                              GetShaderNameForMessages(shader).c_str()),
                                 shader);
    }
    if (CheckGpuProgramUsable(parsed.programType) != 0)
        return nullptr;

    ShaderKeywordSet keywords;
    for (int i = 0; i < kMaxShaderKeywords; ++i)
        if (parsed.HasKeyword(i))
            keywords.Enable(i);
    SubProgram* subProgram = OSTRA_NEW(SubProgram, kMemShader)(parsed.programType, parsed.code, names, keywords);

    ChannelAssigns& channels = subProgram->GetChannelAssigns();
    // The parsed channels count only if the new sub-program has none of its own yet.
    if (channels.IsEmpty())
        channels.FromParsedChannels(parsed.channels.sourceChannels, parsed.channels.boundComponents,
                                    parsed.channels.usedChannels);
    // With no channels from either source, the vertex position is still bound.
    if (channels.IsEmpty())
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);

    GpuProgramParameters& params = subProgram->GetParams();
    AddValueParams(params, parsed.vectorParams, parsed.matrixParams, -1, names);

    if (!parsed.constantBuffers.empty())
    {
        params.SetConstantBufferCount((unsigned)parsed.constantBuffers.size());
        for (size_t i = 0; i < parsed.constantBuffers.size(); ++i)
        {
            const ParserSubProgram::ConstantBuffer& parsedBuffer = parsed.constantBuffers[i];
            GpuProgramParameters::ConstantBuffer& buffer = params.GetConstantBuffer(i);
            buffer.m_Name = FastPropertyName(parsedBuffer.name.c_str());
            // Sizes are whole 16-byte registers; a negative size is none.
            const long long rounded = parsedBuffer.size <= 0 ? 0 : (((long long)parsedBuffer.size + 15) & ~15LL);
            // A size of 20 gives (20 + 15) & ~15 = 32. The sum is done in 64 bits so that a size
            // near the int32 limit cannot overflow, and the cap is the largest multiple of 16 that
            // fits.
            buffer.m_Size = (int32_t)(rounded > 0x7FFFFFF0LL ? 0x7FFFFFF0LL : rounded);
            // Stays -1 when no binding has this name; if several do, the last one wins.
            buffer.m_BindIndex = -1;
            for (const ParserSubProgram::BufferBinding& binding : parsed.constantBufferBindings)
                if (binding.name == parsedBuffer.name)
                    buffer.m_BindIndex = binding.index;
            buffer.m_Skip = IsSkippedEngineBuffer(parsedBuffer.name, buffer.m_Size, shader);
            // Tested on the rounded size: 65520 is the largest that passes, while 65521 rounds up
            // to 65536 and is refused.
            if (buffer.m_Size >= 0x10000)
            {
                // The device keys buffers by a 16-bit size: such a block cannot be bound.
                LogConversionWarning(FormatString("Constant buffer %s is 64 KiB or larger and is ignored in shader '%s'.",
                                                  parsedBuffer.name.c_str(), GetShaderNameForMessages(shader).c_str()),
                                     shader);
                // The entry keeps its place in the list, so later buffers keep their index, but
                // its values are not added and the device is not told of it.
                buffer.m_Skip = true;
                continue;
            }
            if (IsGfxDevice())
                GetGfxDevice().UpdateConstantBuffer(buffer.m_Name.index, (unsigned)buffer.m_Size, nullptr);
            AddValueParams(params, parsedBuffer.vectorParams, parsedBuffer.matrixParams, (int)i, names);
        }
    }

    for (const ParserSubProgram::TextureParameter& p : parsed.textureParams)
        params.AddTextureParam(p.name.c_str(), p.index, p.samplerIndex, p.dimension, names);
    for (const ParserSubProgram::BufferBinding& p : parsed.bufferParams)
        params.AddBufferParam(p.name.c_str(), p.index, names, -1, -1);
    // Comes after all parameters have been added, since the size depends on them.
    params.UpdateParamBufferSize();
    return subProgram;
}

// The caller receives a reference that it must release. Entries of parsed.subPrograms must not be
// null.
Program* Program::CreateFromParsedProgram(const ParserProgram& parsed, ShaderType stage, int gpuProgramId,
                                          PropertyNamesSet* names, const Shader* shader)
{
    // The parsed count is an upper bound, as unusable variants are skipped below.
    Program* program = OSTRA_NEW(Program, kMemShader)((int)parsed.subPrograms.size(), stage);
    program->SetSourceIndex(gpuProgramId);
    for (size_t i = 0; i < parsed.subPrograms.size(); ++i)
    {
        SubProgram* subProgram = CreateSubProgramFromParsed(*parsed.subPrograms[i], names, shader);
        // If this happens at index 0, no variant is compiled here: the test below looks at the
        // parsed index, not at the first one added.
        if (subProgram == nullptr)
            continue;
        // The first variant is compiled at load time so that a broken program shows at once.
        if (i == 0)
            subProgram->EnsureCompiled();
        program->AddSubProgram(subProgram);
    }
    return program;
}
} // namespace ZazovoDor
