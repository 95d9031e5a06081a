/*
 * Holds the parse results as plain data with public fields, so a reader can walk them directly. A
 * ParserProgram owns its sub-programs, and each sub-program carries its code or an index, its
 * channel bindings, a keyword bit set and its parameter lists. Parameters are stored in the order
 * they were added, some of them nested in constant buffers. Properties stand apart in a list of
 * values that is filled through the ParserProperties functions.
 */
#pragma once
// Leaf records of the parsed shader: programs and their compiled sub-programs with parameter
// declarations, the vertex channel bindings, and the shader's properties.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/Base/GfxHandles.h"

class ShaderErrors;

// True for the pairs a vertex input can take; otherwise adds "Invalid channel binding (%d to %d)".
bool CheckChannelBinding(ShaderChannel channel, VertexComponent component, ShaderErrors* errors);

namespace ZazovoDor
{
// Records which shader channel feeds each vertex component. A sourceChannels entry is meaningful
// when its bit in boundComponents is set.
struct ParserBindChannels
{
    int sourceChannels[kVertexCompCount]; // per vertex component, -1 unbound
    uint32_t boundComponents;             // bit per vertex component
    uint32_t usedChannels;                // bit per shader channel

    ParserBindChannels() : boundComponents(0), usedChannels(0)
    {
        for (int i = 0; i < kVertexCompCount; ++i)
            sourceChannels[i] = -1;
    }
    // Returns false only when check is set and the pair is refused. With check off, errors is not
    // used and may be null.
    bool Bind(ShaderChannel channel, VertexComponent component, bool check, ShaderErrors* errors);
    void MergeWith(const ParserBindChannels& other);
};

class ParserSubProgram
{
public:
    // The Add methods fill these parameter structs with brace lists in field order. Several
    // neighbouring fields are plain ints, so swapping them here would still compile and silently
    // mix up the values.
    struct VectorParameter
    {
        std::string name;
        int index;
        int arraySize;
        ShaderParamType type;
        int dimension;
    };
    struct MatrixParameter
    {
        std::string name;
        int index;
        int arraySize;
        ShaderParamType type;
        int rowCount;
    };
    struct TextureParameter
    {
        std::string name;
        int index;
        int samplerIndex;
        TextureDimension dimension;
    };
    // Serves two lists: in bufferParams the index comes from AddBufferParam, in
    // constantBufferBindings it is the bind point given to BindCB.
    struct BufferBinding
    {
        std::string name;
        int index;
    };
    // Has its own matrix and vector lists, filled while this buffer is the last one in
    // constantBuffers.
    struct ConstantBuffer
    {
        std::string name;
        std::vector<MatrixParameter> matrixParams;
        std::vector<VectorParameter> vectorParams;
        int size;
    };

    ParserSubProgram();

    void AddVectorParam(const char* name, int index, int arraySize, ShaderParamType type, int dimension);
    void AddMatrixParam(const char* name, int index, int arraySize, ShaderParamType type, int rowCount);
    void AddTextureParam(const char* name, int index, int samplerIndex, TextureDimension dimension);
    void AddBufferParam(const char* name, int index);
    void SetConstBuffer(const char* name, int size);
    void BindCB(const char* name, int bindPoint);
    void SetKeywords(const std::vector<std::string>& names);
    // The range test comes first so that a negative or too large index yields false instead of
    // reading past the array. Index 70 reads bit 6 of word 2.
    bool HasKeyword(int index) const { return index >= 0 && index < 256 && (keywords[index >> 5] >> (index & 31)) & 1u; }

    ShaderGpuProgramType programType;
    dynamic_array<uint8_t> code;
    int gpuProgramIndex; // -1: the code is held here
    ParserBindChannels channels;
    // One bit per keyword index, 8 words of 32 bits for indices 0 to 255.
    uint32_t keywords[8];
    // Holds just the vectors declared before the first constant buffer; later ones are in
    // constantBuffers. The same goes for matrixParams.
    std::vector<VectorParameter> vectorParams;
    std::vector<MatrixParameter> matrixParams;
    std::vector<TextureParameter> textureParams;
    std::vector<BufferBinding> bufferParams;
    std::vector<ConstantBuffer> constantBuffers;
    // Kept apart from constantBuffers and linked to them by name only.
    std::vector<BufferBinding> constantBufferBindings;
};

class ParserProgram
{
public:
    ParserProgram() {}
    ~ParserProgram();
    std::vector<ParserSubProgram*> subPrograms; // owned, in source order

private:
    // Copying is barred because two copies would both delete the same sub-programs.
    ParserProgram(const ParserProgram&);
    ParserProgram& operator=(const ParserProgram&);
};

struct ParserTextureProperty
{
    std::string defaultName;
    TextureDimension dimension;
    ParserTextureProperty() : dimension(kTexDimAny) {}
};

enum
{
    // Sizes both name tables. Each flag takes one bit of a 32-bit mask, so the count cannot pass
    // 32.
    kShaderPropertyFlagCount = 6
};
extern const char* const kShaderPropertyFlagNames[kShaderPropertyFlagCount];
extern const char* const kShaderPropertyFlagSynonyms[kShaderPropertyFlagCount]; // null: none

struct ParserProperty
{
    enum Type
    {
        kColor = 0,
        kVector = 1,
        kFloat = 2,
        kRange = 3,
        kTexture = 4
    };

    // Sorts the attributes into flags and remaining texts and zeroes the four default values; the
    // caller sets the real default afterwards.
    ParserProperty(const char* name, const char* description, Type type, const std::vector<std::string>& attributes);

    std::string name;
    std::string description;
    std::vector<std::string> attributes; // those that are not flags, in order
    Type type;
    uint32_t flags;
    // Use depends on the type: four components for kColor and kVector, the first element for
    // kFloat, and value, minimum, maximum for kRange. For kTexture all four stay zero and
    // textureDefault applies.
    float defaultValue[4];
    ParserTextureProperty textureDefault;
};
typedef std::vector<ParserProperty> ParserPropertyList;

namespace ParserProperties
{
void AddColorProperty(ParserPropertyList& list, const char* name, const char* description,
                      const std::vector<std::string>& attributes, const Vector4f& value);
void AddVectorProperty(ParserPropertyList& list, const char* name, const char* description,
                       const std::vector<std::string>& attributes, const Vector4f& value);
void AddFloatProperty(ParserPropertyList& list, const char* name, const char* description,
                      const std::vector<std::string>& attributes, float value);
void AddRangeProperty(ParserPropertyList& list, const char* name, const char* description,
                      const std::vector<std::string>& attributes, float value, float min, float max);
void AddTextureProperty(ParserPropertyList& list, const char* name, const char* description,
                        const std::vector<std::string>& attributes, const ParserTextureProperty& texture);
} // namespace ParserProperties
} // namespace ZazovoDor
