/*
 * Asks GL what a linked program reads and files the answers in GpuProgramParameters.
 * FillParamsBaseGLES works in a fixed order: uniform blocks, atomic counter buffers, uniforms,
 * then storage buffers. Uniforms refer to blocks and counter buffers by index, and storage buffers
 * pick up counters found among the uniforms, so each step needs the lists built before it. Those
 * lists last for one call. The work also changes GL state, because block bindings and sampler
 * units are assigned along the way.
 */
#include "Runtime/GfxDevice/opengles/ShaderReflectionGLES.h"

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
// Room for the terminator is included, so the longest name kept has 1023 characters.
const size_t kReflectionNameBytes = 1024;

// A counter uniform waiting for the storage buffer it belongs to. The name has already lost its
// suffix, so it can be compared with the buffer's name directly.
struct BufferCounterCandidate
{
    ZazovoDor::FastPropertyName name;
    int32_t binding;
    int32_t offset;
};

// One place in a table indexed by binding point, which is how the buffers come out in binding
// order.
struct ReflectedBufferEntry
{
    int32_t name; // property name index, -1 for a gap
    int32_t binding;
    // Stays -1 for a buffer without a counter.
    int32_t counterBinding;
    int32_t counterOffset;
    std::string text;
};

bool StartsWith(const char* s, const char* prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

// Whether the three OpenGL ES 3.1 program-interface queries can be called.
bool HasProgramInterfaceQueries(const ApiGLES& api)
{
    return api.glGetProgramInterfaceiv && api.glGetProgramResourceName && api.glGetProgramResourceiv;
}

// The -1 for other types doubles as the sampler test: the caller treats a result of zero or more
// as a texture.
int ReflectionTextureDimension(GLenum type)
{
    switch (type)
    {
    case GL_SAMPLER_2D: case GL_SAMPLER_2D_SHADOW: case GL_INT_SAMPLER_2D: case GL_UNSIGNED_INT_SAMPLER_2D: return kTexDim2D;
    case GL_SAMPLER_CUBE: case GL_SAMPLER_CUBE_SHADOW: case GL_INT_SAMPLER_CUBE: case GL_UNSIGNED_INT_SAMPLER_CUBE: return kTexDimCUBE;
    case GL_SAMPLER_3D: case GL_INT_SAMPLER_3D: case GL_UNSIGNED_INT_SAMPLER_3D: return kTexDim3D;
    case GL_SAMPLER_2D_ARRAY: return kTexDim2DArray;
    default: return -1;
    }
}

// Images are told apart from samplers because their unit is read back from the program, whereas a
// sampler is given one.
bool IsReflectionImageType(GLenum type)
{
    switch (type)
    {
    case GL_IMAGE_2D: case GL_IMAGE_3D: case GL_IMAGE_CUBE: case GL_IMAGE_2D_ARRAY:
    case GL_INT_IMAGE_2D: case GL_INT_IMAGE_3D: case GL_INT_IMAGE_CUBE: case GL_INT_IMAGE_2D_ARRAY:
    case GL_UNSIGNED_INT_IMAGE_2D: case GL_UNSIGNED_INT_IMAGE_3D: case GL_UNSIGNED_INT_IMAGE_CUBE:
    case GL_UNSIGNED_INT_IMAGE_2D_ARRAY: return true;
    default: return false;
    }
}

// Vector types: the value type (0 float, 1 int, 5 unsigned, 2 bool) and the column count.
bool ReflectionVectorType(GLenum type, int& valueType, int& columns)
{
    // Matrix types are absent on purpose of the caller's next test: they return false here, with
    // both outputs left untouched, and are handled separately.
    static const struct { GLenum gl; int valueType; int columns; } kVectors[] = {
        {GL_FLOAT, 0, 1}, {GL_FLOAT_VEC2, 0, 2}, {GL_FLOAT_VEC3, 0, 3}, {GL_FLOAT_VEC4, 0, 4},
        {GL_INT, 1, 1}, {GL_INT_VEC2, 1, 2}, {GL_INT_VEC3, 1, 3}, {GL_INT_VEC4, 1, 4},
        {GL_UNSIGNED_INT, 5, 1}, {GL_UNSIGNED_INT_VEC2, 5, 2}, {GL_UNSIGNED_INT_VEC3, 5, 3}, {GL_UNSIGNED_INT_VEC4, 5, 4},
        {GL_BOOL, 2, 1}, {GL_BOOL_VEC2, 2, 2}, {GL_BOOL_VEC3, 2, 3}, {GL_BOOL_VEC4, 2, 4}};
    for (const auto& v : kVectors)
        if (v.gl == type)
        {
            valueType = v.valueType;
            columns = v.columns;
            return true;
        }
    return false;
}

std::string ReflectionResourceName(ApiGLES& api, unsigned program, GLenum iface, GLuint index)
{
    char name[kReflectionNameBytes];
    GLsizei length = 0;
    api.glGetProgramResourceName(program, iface, index, (GLsizei)sizeof(name), &length, name);
    // A length that does not fit the buffer is not used as an index; the name becomes empty
    // instead.
    if (length < 0 || (size_t)length >= sizeof(name))
        length = 0;
    return std::string(name, (size_t)length);
}
} // namespace

// Returns a name owned by the engine or, for the comparison-sampler prefix, a pointer into the
// argument itself, which is valid only as long as the argument is.
const char* GetGLSLPropertyNameRemapGLES(const char* name)
{
    const struct { const char* gl; const char* engine; } kRemap[] = {
        {"gl_ProjectionMatrix", GetBuiltinMatrixParamName(0)},
        {"gl_ModelViewProjectionMatrix", GetShaderInstanceMatrixParamName(0)},
        {"gl_ModelViewMatrixTranspose", GetShaderInstanceMatrixParamName(4)},
        {"gl_ModelViewMatrixInverseTranspose", GetShaderInstanceMatrixParamName(5)},
        {"gl_ModelViewMatrix", GetShaderInstanceMatrixParamName(1)}};
    // Whole names are compared, so gl_ModelViewMatrix cannot catch gl_ModelViewMatrixTranspose,
    // which begins with the same characters.
    for (const auto& r : kRemap)
        if (strcmp(name, r.gl) == 0)
            return r.engine;
    // The prefix is 11 characters long: "hlslcc_zcmp_ShadowMap" yields "_ShadowMap".
    if (StartsWith(name, "hlslcc_zcmp"))
        return name + 11;
    return nullptr;
}

void FillParamsBaseGLES(unsigned program, GpuProgramParameters& params, PropertyNamesSet* names)
{
    ApiGLES* apiPointer = gGL;
    if (!apiPointer || !apiPointer->glGetProgramiv)
        return;
    ApiGLES& api = *apiPointer;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The capability alone is not enough, since each entry point called below may be null; one
    // missing pointer turns the whole block path off.
    const bool uniformBuffers = caps.gles.hasUniformBuffers && api.glGetActiveUniformBlockName && api.glGetActiveUniformBlockiv &&
                                api.glUniformBlockBinding && api.glGetActiveUniformsiv;
    // Gates the counter and storage buffer steps, which depend on the program-interface queries.
    const bool compute = caps.hasComputeShaders && HasProgramInterfaceQueries(api);

    // 1. Uniform blocks, each bound to the binding of its own index. A block the parameters refuse
    // (64 KiB or more) keeps no record; its members are skipped rather than filed under another block.
    std::vector<int> blockToConstantBuffer;
    if (uniformBuffers)
    {
        GLint blockCount = 0;
        api.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blockCount);
        // Blocks left from an earlier fill would otherwise stay in front of the new ones.
        params.ClearConstantBuffers();
        params.ReserveConstantBuffers(blockCount > 0 ? (size_t)blockCount : 0);
        for (GLint i = 0; i < blockCount; ++i)
        {
            char name[kReflectionNameBytes];
            GLsizei length = 0;
            api.glGetActiveUniformBlockName(program, (GLuint)i, (GLsizei)sizeof(name), &length, name);
            if (length < 0 || (size_t)length >= sizeof(name))
                length = 0;
            name[length] = '\0';
            GLint size = 0;
            api.glGetActiveUniformBlockiv(program, (GLuint)i, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            const int cb = params.AddConstantBuffer(name, size);
            if (cb >= 0)
                params.SetConstantBufferBindIndex(cb, i);
            // Pushed even when negative, so that position i keeps answering for GL block i.
            blockToConstantBuffer.push_back(cb);
            api.glUniformBlockBinding(program, (GLuint)i, (GLuint)i);
        }
    }

    // 2. Atomic counter buffers.
    std::vector<int32_t> counterBufferBindings;
    if (compute)
    {
        GLint count = 0;
        api.glGetProgramInterfaceiv(program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &count);
        if (count > 0)
        {
            // Filled in place inside the parameters; the copy below serves the lookup by counter
            // buffer index in step 3.
            std::vector<int32_t>& list = params.GetAtomicCounterBuffers();
            list.clear();
            list.reserve((size_t)count);
            for (GLint i = 0; i < count; ++i)
            {
                // One property is asked for and one integer comes back, so no returned length is
                // needed.
                const GLenum prop = GL_BUFFER_BINDING;
                GLint binding = 0;
                api.glGetProgramResourceiv(program, GL_ATOMIC_COUNTER_BUFFER, (GLuint)i, 1, &prop, 1, nullptr, &binding);
                list.push_back(binding);
            }
            counterBufferBindings = list;
        }
    }

    // 3. Uniforms.
    std::vector<BufferCounterCandidate> candidates;
    GLint uniformCount = 0;
    api.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniformCount);
    // Counts samplers only: with a sampler, a float and another sampler, the two samplers get
    // units 0 and 1.
    int textureUnit = 0;
    for (GLint i = 0; i < uniformCount && api.glGetActiveUniform; ++i)
    {
        char buffer[kReflectionNameBytes];
        GLsizei length = 0;
        GLint arraySize = 0;
        GLenum type = 0;
        api.glGetActiveUniform(program, (GLuint)i, (GLsizei)sizeof(buffer), &length, &arraySize, &type, buffer);
        if (length < 0 || (size_t)length >= sizeof(buffer))
            length = 0;
        buffer[length] = '\0';
        std::string name(buffer, (size_t)length);
        if (StartsWith(name.c_str(), "gl_"))
            continue;

        // A location of -1 is normal for block members and atomic counters. For those, the
        // variable is reused below to hold the byte offset.
        GLint location = api.glGetUniformLocation ? api.glGetUniformLocation(program, name.c_str()) : -1;
        GLint blockIndex = -1;
        int constantBuffer = -1;
        if (location == -1 && uniformBuffers)
        {
            const GLuint index = (GLuint)i;
            api.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &location);
            api.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &blockIndex);
            // GL reports block index -1 for a uniform outside any block, so a value of zero or
            // more is a real block.
            if (blockIndex >= 0)
            {
                if ((size_t)blockIndex >= blockToConstantBuffer.size() || blockToConstantBuffer[(size_t)blockIndex] < 0)
                    continue;
                constantBuffer = blockToConstantBuffer[(size_t)blockIndex];
            }
            else if (compute)
            {
                const GLenum prop = GL_ATOMIC_COUNTER_BUFFER_INDEX;
                // From here blockIndex is a position in the list of atomic counter buffers, not of
                // uniform blocks; constantBuffer stays -1.
                api.glGetProgramResourceiv(program, GL_UNIFORM, index, 1, &prop, 1, nullptr, &blockIndex);
            }
        }

        // A matrix the translator emitted as an array of its columns.
        uint8_t matrixFlags = 1;
        if (StartsWith(name.c_str(), "hlslcc_mtx"))
        {
            // GL lists the columns as vector elements, so the count is divided back into matrices:
            // six three-component columns become two 3x3 matrices.
            if (type == GL_FLOAT_VEC3)
            {
                type = GL_FLOAT_MAT3;
                arraySize /= 3;
            }
            else if (type == GL_FLOAT_VEC4)
            {
                type = GL_FLOAT_MAT4;
                arraySize /= 4;
            }
            // Drops the ten-character prefix and the one character after it.
            // "hlslcc_mtx4_World[0]" with four columns becomes "_World[0]" and, as a single
            // matrix, then loses "[0]". With eight columns the count is 2 and the suffix stays for
            // the array handling below.
            name = name.size() > 11 ? name.substr(11) : std::string();
            if (arraySize == 1 && name.size() >= 3)
                name.resize(name.size() - 3);
            matrixFlags = 3;
        }

        bool hasIndexSuffix = false;
        // Runs after the matrix step, because that step changes both the name and the count this
        // decision rests on.
        const bool isArray = glsl::IsShaderParameterArray(name.c_str(), (int)name.size(), arraySize, &hasIndexSuffix);
        if (isArray)
        {
            if (!hasIndexSuffix)
            {
                DebugStringToFile("GLSL: unsupported array parameter '" + name + "'", 0, __FILE__, __LINE__, kLogModeError);
                continue;
            }
            // GL names an array after its first element, so "_Colors[0]" is filed as "_Colors".
            name.resize(name.size() - 3);
        }
        else
        {
            // GL reports a count of 1 for a single value; the parameters receive 0 to tell it from
            // an array.
            arraySize = 0;
            if (const char* remapped = GetGLSLPropertyNameRemapGLES(name.c_str()))
                name = remapped;
        }

        int valueType = 0, columns = 0;
        const int dimension = ReflectionTextureDimension(type);
        // From here on, location means a real uniform location when constantBuffer is -1 and the
        // uniform is no counter, and a byte offset inside the block otherwise.
        if (ReflectionVectorType(type, valueType, columns))
            params.AddVectorParam(name.c_str(), location, arraySize, valueType, columns, constantBuffer, names);
        else if (type == GL_FLOAT_MAT3 || type == GL_FLOAT_MAT4)
        {
            const int size = type == GL_FLOAT_MAT3 ? 3 : 4;
            params.AddMatrixParamWithFlags(name.c_str(), location, arraySize, 0, size, size, constantBuffer, matrixFlags, names);
        }
        else if (dimension >= 0)
        {
            const int unit = textureUnit++;
            // glUniform1i acts on the bound program, which is why the caller has to bind this one
            // first.
            if (api.glUniform1i)
                api.glUniform1i(location, unit);
            params.AddTextureParam(name.c_str(), unit, -1, dimension, names);
        }
        else if (IsReflectionImageType(type))
        {
            // The image unit is fixed by the shader's layout in OpenGL ES, so it is queried
            // instead of assigned.
            GLint binding = 0;
            if (api.glGetUniformiv)
                api.glGetUniformiv(program, location, &binding);
            params.AddImageParam(name.c_str(), binding, names);
        }
        else if (type == GL_UNSIGNED_INT_ATOMIC_COUNTER && compute)
        {
            static const char kSuffix[] = "_counter";
            const size_t suffixLength = sizeof(kSuffix) - 1;
            // "_Particles_counter" belongs to the buffer "_Particles". A name that is only the
            // suffix, or lacks it, has no buffer to go with and is skipped.
            if (name.size() <= suffixLength || name.compare(name.size() - suffixLength, suffixLength, kSuffix) != 0)
                continue;
            BufferCounterCandidate c;
            c.name = ZazovoDor::FastPropertyName(name.substr(0, name.size() - suffixLength).c_str());
            // The index is turned into the binding point gathered in step 2; -1 records that no
            // counter buffer was found.
            c.binding = blockIndex >= 0 && (size_t)blockIndex < counterBufferBindings.size() ? counterBufferBindings[(size_t)blockIndex] : -1;
            c.offset = location;
            candidates.push_back(c);
        }
    }

    // 4. Storage buffers, matched with the counters named after them.
    if (compute)
    {
        GLint blockCount = 0;
        api.glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &blockCount);
        std::vector<ReflectedBufferEntry> byBinding;
        for (GLint i = 0; i < blockCount; ++i)
        {
            const std::string name = ReflectionResourceName(api, program, GL_SHADER_STORAGE_BLOCK, (GLuint)i);
            const GLenum prop = GL_BUFFER_BINDING;
            GLint binding = 0;
            api.glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, (GLuint)i, 1, &prop, 1, nullptr, &binding);
            if (binding < 0)
                continue;
            const ZazovoDor::FastPropertyName propertyName(name.c_str());
            // Starts out without a counter; the loop below fills in the last two numbers when a
            // candidate has the same name.
            ReflectedBufferEntry entry = {propertyName.index, binding, -1, 0, name};
            for (size_t c = 0; c < candidates.size(); ++c)
                if (candidates[c].name == propertyName)
                {
                    entry.counterBinding = candidates[c].binding;
                    entry.counterOffset = candidates[c].offset;
                    // A matched counter leaves the list, so what remains after the loop belongs to
                    // no storage buffer. The break must follow, since erasing shifts the later
                    // elements.
                    candidates.erase(candidates.begin() + (long)c);
                    break;
                }
            // Grows on demand: bindings 0 and 3 give four places, with 1 and 2 left as gaps whose
            // name is -1.
            if ((size_t)binding >= byBinding.size())
                byBinding.resize((size_t)binding + 1, ReflectedBufferEntry{-1, 0, -1, -1, std::string()});
            byBinding[(size_t)binding] = entry;
        }
        for (const ReflectedBufferEntry& e : byBinding)
        {
            if (e.name == -1)
            {
                // A gap in the bindings keeps its place with an unnamed entry.
                GpuProgramParameters::BufferParameter gap;
                gap.m_Name.index = -1;
                gap.m_Index = e.binding;
                gap.m_CounterBinding = e.counterBinding;
                gap.m_CounterOffset = e.counterOffset;
                params.AddBufferParam(gap);
                continue;
            }
            params.AddBufferParam(e.text.c_str(), e.binding, names, e.counterBinding, e.counterOffset);
        }
        // Counters without a storage buffer are still reported, with -1 as the buffer binding.
        for (const BufferCounterCandidate& c : candidates)
            params.AddBufferParam(c.name.GetName(), -1, names, c.binding, c.offset);
    }

    // Comes last, when every block and parameter has been added.
    params.UpdateParamBufferSize();
}
