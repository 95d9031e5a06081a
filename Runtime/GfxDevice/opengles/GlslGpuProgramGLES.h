#pragma once
// A GLSL program made from one GLES sub-program text: the text holds every stage, each stage's own
// code inside "#ifdef VERTEX" ... "#endif" style blocks. The program splits it into stage sources,
// patches them for the device, binds the vertex attributes to their fixed locations, compiles and
// links (or loads a cached program binary), reflects its uniforms and keeps a cache of the values
// it was last sent.
#include <cstdint>
#include <string>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/UniformCacheGLES.h"

class ApiGLES;
class ChannelAssigns;
class GfxDevice;
struct Matrix4x4f;
struct Vector4f;

namespace glsl
{
// The bodies of every "#ifdef <define>" block (the opener followed by whitespace), matched to
// their "#endif" across nested conditionals; the text outside them goes to remainder.
std::string ExtractDefineBlock(const std::string& define, const std::string& source, std::string* remainder);
// Whether a reflected uniform is an array: more than one element, or a name ending in "[0]".
bool IsShaderParameterArray(const char* name, int nameLength, int arraySize, bool* hasIndexSuffix);
// Where the leading "#version"/"#extension" lines of a source end.
size_t FindLeadingDirectivesEnd(const std::string& source);
// The fragment source as the device compiles it: a default float precision on ES levels; on the
// retry the cube LOD extension calls become their core names (the text keeps its length).
std::string PrepareFragmentSource(const std::string& source, bool retry = false);
}

// Binds the attributes a vertex source names to their fixed locations and records the channels
// they feed. False when a location is beyond the device's attribute limit.
bool BindVertexAttributesGLES(ApiGLES& api, uint32_t program, const std::string& vertexSource, ChannelAssigns& channels);

class GlslGpuProgramGLES : public GpuProgram
{
public:
    GlslGpuProgramGLES(ShaderGpuProgramType type, const dynamic_array<uint8_t>& blob, CreateGpuProgramOutput& output);
    ~GlslGpuProgramGLES() override;

    bool Create(ShaderGpuProgramType type, const dynamic_array<uint8_t>& blob, ChannelAssigns& channels);
    bool CompileProgram(const std::string& vertex, const std::string& fragment, const std::string& geometry,
                        const std::string& hull, const std::string& domain, ChannelAssigns& channels);
    void FillParams(unsigned program, GpuProgramParameters& params, PropertyNamesSet* names);
    bool LoadFromBinaryShaderCache(const std::string& vertexSource, ChannelAssigns& channels, const char* path);
    bool StoreInBinaryShaderCache(const char* path);

    // Binds the program and sends the values of a packed parameter buffer.
    void ApplyGpuProgramGLES(const GpuProgramParameters& params, const uint8_t* buffer);
    // Uploads the current values of these built-in matrices where the program has them, as applying
    // its values would; false (nothing sent) when the program is not the one in use or keeps its
    // values in uniform buffers.
    bool ApplyBuiltinMatricesGLES(const GpuProgramParameters& params, const BuiltinShaderMatrixParam* which, int count,
                                  const BuiltinShaderParamValues& values);

    uint32_t GetGLProgram() const { return m_Program; }
    bool HasStage(ShaderType stage) const { return m_HasStage[stage] != 0; }
    int GetPatchVertexCount() const { return m_PatchVertexCount; }
    GfxPrimitiveType GetGeometryInputTopology() const { return m_GeometryInputType; }
    UniformCacheGLES& GetUniformCache() { return m_UniformCache; }
    // Whether the last CompileProgram linked from a cached binary.
    bool WasLoadedFromBinaryCache() const { return m_LoadedFromCache; }

private:
    bool IsTessellated() const { return m_HasStage[kShaderHull] || m_HasStage[kShaderDomain]; }

    UniformCacheGLES m_UniformCache;
    uint32_t m_Shaders[kShaderTypeCount] = {};
    uint8_t m_HasStage[kShaderTypeCount] = {};
    uint32_t m_Program = 0;
    GfxPrimitiveType m_GeometryInputType = kPrimitiveTriangles;
    int m_PatchVertexCount = 0;
    bool m_LoadedFromCache = false;
};

// Walks the value lists of a packed buffer and sends each entry to its uniform (through the
// program's uniform cache) or into its constant buffer.
class GLESGpuProgramApplier
{
public:
    GLESGpuProgramApplier(UniformCacheGLES& cache, const GpuProgramParameters::ValueParameter* base, unsigned indexBase,
                          int constantBufferSlot, GfxDevice* device)
        : m_Cache(cache), m_Base(base), m_IndexBase(indexBase), m_ConstantBufferSlot(constantBufferSlot), m_Device(device)
    {
    }
    void ApplyFloat(const GpuProgramParameters::ValueParameter& p, const float* values, unsigned short count);
    void ApplyVector(const GpuProgramParameters::ValueParameter& p, const Vector4f* vectors, unsigned short count);
    void ApplyMatrix(const GpuProgramParameters::ValueParameter& p, const Matrix4x4f* matrices, unsigned short count);

private:
    unsigned CacheIndex(const GpuProgramParameters::ValueParameter& p) const { return m_IndexBase + (unsigned)(&p - m_Base); }

    UniformCacheGLES& m_Cache;
    const GpuProgramParameters::ValueParameter* m_Base;
    unsigned m_IndexBase;
    int m_ConstantBufferSlot;
    GfxDevice* m_Device;
};

// Applies one value list of a packed buffer; returns the position after its terminator. A list
// naming a parameter the array does not have stops there.
const uint8_t* ApplyValueParametersGLES(GLESGpuProgramApplier& applier, const dynamic_array<GpuProgramParameters::ValueParameter>& params,
                                        const uint8_t* buffer);

// The device's program factory (installed by the device at start).
GpuProgram* CreateGlslGpuProgramGLES(ShaderGpuProgramType type, const dynamic_array<uint8_t>& blob, CreateGpuProgramOutput& output);
