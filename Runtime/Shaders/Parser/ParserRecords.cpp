/*
 * Turns what a shader parse reads into leaf records. Channel bindings can be checked first and are
 * then kept as a table plus two bit masks. Vector and matrix parameters land either in the
 * sub-program or in the constant buffer opened last, so the order of calls decides where they
 * belong. Keyword and flag names are reduced to bits, while attributes that match no flag stay as
 * text. The property helpers append an entry to a list and then fill in its defaults.
 */
#include "Runtime/Shaders/Parser/ParserRecords.h"

#include <cstring>

#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderErrors.h"

bool CheckChannelBinding(ShaderChannel channel, VertexComponent component, ShaderErrors* errors)
{
    // No component at all, and the components from kVertexCompAttrib0 up, accept whatever channel
    // is given.
    if (component == kVertexCompNone || (component >= kVertexCompAttrib0 && component < kVertexCompCount))
        return true;
    bool texCoordComponent = component >= 3 && component <= 11;
    // Vertex, normal and color must match one to one, while each channel from
    // kShaderChannelTexCoord0 to kShaderChannelTangent may feed any component from 3 to 11.
    if ((channel == kShaderChannelVertex && component == kVertexCompVertex) ||
        (channel == kShaderChannelNormal && component == kVertexCompNormal) ||
        (channel == kShaderChannelColor && component == kVertexCompColor) ||
        (channel >= kShaderChannelTexCoord0 && channel <= kShaderChannelTangent && texCoordComponent))
        return true;
    // The error list is optional: with null the pair is still refused, just without a message.
    if (errors != nullptr)
        errors->AddShaderError(FormatString("Invalid channel binding (%d to %d)", (int)channel, (int)component), 0,
                               false, false);
    return false;
}

namespace ZazovoDor
{
bool ParserBindChannels::Bind(ShaderChannel channel, VertexComponent component, bool check, ShaderErrors* errors)
{
    // A refused pair returns before anything is written, so the table and both masks keep their
    // values.
    if (check && !CheckChannelBinding(channel, component, errors))
        return false;
    if (component >= 0 && component < kVertexCompCount)
    {
        // The entry and its bit change together, because MergeWith trusts the bit to tell whether
        // the entry holds a channel. Binding a component again replaces its channel.
        sourceChannels[component] = channel;
        boundComponents |= 1u << component;
    }
    // The channel is marked even when the component lies outside the table. The range test keeps
    // the shift defined, since a negative count or one of 32 and more is undefined.
    const int channelBit = (int)channel;
    if (channelBit >= 0 && channelBit < 32)
        usedChannels |= 1u << channelBit;
    return true;
}

void ParserBindChannels::MergeWith(const ParserBindChannels& other)
{
    // Where both records bind a component the other one wins; bindings found only here stay.
    for (int component = 0; component < kVertexCompCount; ++component)
        if (other.boundComponents & (1u << component))
            Bind((ShaderChannel)other.sourceChannels[component], component, false, nullptr);
}

ParserSubProgram::ParserSubProgram() : programType(0), code(kMemShader), gpuProgramIndex(-1)
{
    memset(keywords, 0, sizeof(keywords));
    vectorParams.reserve(8);
    matrixParams.reserve(4);
    textureParams.reserve(4);
}

// Goes to the sub-program's own list until the first SetConstBuffer call, then to the newest
// buffer. Parameters outside any buffer must therefore be added first.
void ParserSubProgram::AddVectorParam(const char* name, int index, int arraySize, ShaderParamType type, int dimension)
{
    VectorParameter p = {name, index, arraySize, type, dimension};
    (constantBuffers.empty() ? vectorParams : constantBuffers.back().vectorParams).push_back(p);
}

void ParserSubProgram::AddMatrixParam(const char* name, int index, int arraySize, ShaderParamType type, int rowCount)
{
    MatrixParameter p = {name, index, arraySize, type, rowCount};
    (constantBuffers.empty() ? matrixParams : constantBuffers.back().matrixParams).push_back(p);
}

// Unlike vectors and matrices, textures stay on the sub-program even after a constant buffer was
// opened.
void ParserSubProgram::AddTextureParam(const char* name, int index, int samplerIndex, TextureDimension dimension)
{
    TextureParameter p = {name, index, samplerIndex, dimension};
    textureParams.push_back(p);
}

void ParserSubProgram::AddBufferParam(const char* name, int index)
{
    BufferBinding b = {name, index};
    bufferParams.push_back(b);
}

// Opens a buffer that collects the vectors and matrices added next. There is no closing call; the
// next SetConstBuffer simply takes over.
void ParserSubProgram::SetConstBuffer(const char* name, int size)
{
    ConstantBuffer cb;
    cb.name = name;
    cb.size = size;
    constantBuffers.push_back(cb);
}

void ParserSubProgram::BindCB(const char* name, int bindPoint)
{
    BufferBinding b = {name, bindPoint};
    constantBufferBindings.push_back(b);
}

void ParserSubProgram::SetKeywords(const std::vector<std::string>& names)
{
    // The new names replace the earlier set instead of adding to it.
    memset(keywords, 0, sizeof(keywords));
    for (size_t i = 0; i < names.size(); ++i)
    {
        int index = keywords::Create(names[i].c_str());
        // Index 37, for example, sets bit 5 of word 1. Indices outside 0 to 255 are skipped, as
        // the eight words have no bit for them.
        if (index >= 0 && index < 256)
            keywords[index >> 5] |= 1u << (index & 31);
    }
}

ParserProgram::~ParserProgram()
{
    for (size_t i = 0; i < subPrograms.size(); ++i)
        delete subPrograms[i];
}

// The position in this table is the bit number in ParserProperty::flags: "HDR" at position 4 gives
// 0x10. Reordering the names changes what each bit means.
const char* const kShaderPropertyFlagNames[kShaderPropertyFlagCount] = {"HideInInspector", "PerRendererData",
                                                                        "NoScaleOffset",   "Normal",
                                                                        "HDR",             "Gamma"};
// Runs parallel to the names above, so "sRGB" at position 5 sets the same bit as "Gamma", 0x20.
const char* const kShaderPropertyFlagSynonyms[kShaderPropertyFlagCount] = {nullptr, nullptr, nullptr,
                                                                           nullptr, nullptr, "sRGB"};

ParserProperty::ParserProperty(const char* inName, const char* inDescription, Type inType,
                               const std::vector<std::string>& inAttributes)
    : name(inName), description(inDescription), type(inType), flags(0)
{
    for (size_t i = 0; i < inAttributes.size(); ++i)
    {
        const char* text = inAttributes[i].c_str();
        int flag = -1;
        // Case is ignored, and the loop ends at the first match because flag is then no longer
        // negative.
        for (int f = 0; f < kShaderPropertyFlagCount && flag < 0; ++f)
            if (StrICmp(text, kShaderPropertyFlagNames[f]) == 0 ||
                (kShaderPropertyFlagSynonyms[f] && StrICmp(text, kShaderPropertyFlagSynonyms[f]) == 0))
                flag = f;
        if (flag >= 0)
            flags |= 1u << flag;
        else
            attributes.push_back(inAttributes[i]);
    }
    defaultValue[0] = defaultValue[1] = defaultValue[2] = defaultValue[3] = 0.0f;
}

namespace ParserProperties
{
namespace
{
ParserProperty& Append(ParserPropertyList& list, const char* name, const char* description,
                       const std::vector<std::string>& attributes, ParserProperty::Type type)
{
    list.push_back(ParserProperty(name, description, type, attributes));
    // The reference points into the vector and holds only until the list grows again, so callers
    // fill the entry at once.
    return list.back();
}
} // namespace

void AddColorProperty(ParserPropertyList& list, const char* name, const char* description,
                      const std::vector<std::string>& attributes, const Vector4f& value)
{
    ParserProperty& p = Append(list, name, description, attributes, ParserProperty::kColor);
    p.defaultValue[0] = value.x, p.defaultValue[1] = value.y, p.defaultValue[2] = value.z, p.defaultValue[3] = value.w;
}

void AddVectorProperty(ParserPropertyList& list, const char* name, const char* description,
                       const std::vector<std::string>& attributes, const Vector4f& value)
{
    ParserProperty& p = Append(list, name, description, attributes, ParserProperty::kVector);
    p.defaultValue[0] = value.x, p.defaultValue[1] = value.y, p.defaultValue[2] = value.z, p.defaultValue[3] = value.w;
}

void AddFloatProperty(ParserPropertyList& list, const char* name, const char* description,
                      const std::vector<std::string>& attributes, float value)
{
    Append(list, name, description, attributes, ParserProperty::kFloat).defaultValue[0] = value;
}

void AddRangeProperty(ParserPropertyList& list, const char* name, const char* description,
                      const std::vector<std::string>& attributes, float value, float min, float max)
{
    ParserProperty& p = Append(list, name, description, attributes, ParserProperty::kRange);
    // The limits share the array with the value; the fourth element stays zero from the
    // constructor.
    p.defaultValue[0] = value, p.defaultValue[1] = min, p.defaultValue[2] = max;
}

void AddTextureProperty(ParserPropertyList& list, const char* name, const char* description,
                        const std::vector<std::string>& attributes, const ParserTextureProperty& texture)
{
    Append(list, name, description, attributes, ParserProperty::kTexture).textureDefault = texture;
}
} // namespace ParserProperties
} // namespace ZazovoDor
