/*
 * Maintains the table that maps each vertex component to the shader channel feeding it. A
 * component's bit in m_TargetMap and its byte in m_Channels change together, with 255 marking an
 * unbound one. m_SourceMap is a separate record of used channels and can include channels that
 * feed no component.
 */
#include "Runtime/GfxDevice/ChannelAssigns.h"

#include <cstring>

ChannelAssigns::ChannelAssigns() : m_TargetMap(0), m_SourceMap(0)
{
    memset(m_Channels, 255, sizeof(m_Channels));
}

void ChannelAssigns::Bind(ShaderChannel source, VertexComponent target)
{
    if (source < 0 || source >= kShaderChannelCount)
        return;
    if (target >= 0 && target < kVertexCompCount)
    {
        m_Channels[target] = (uint8_t)source;
        m_TargetMap |= 1u << target;
    }
    // Reached for an out-of-range target too, which is how a channel is recorded as used without a
    // binding.
    m_SourceMap |= 1u << source;
}

void ChannelAssigns::Unbind(VertexComponent target)
{
    if (target < 0 || target >= kVertexCompCount)
        return;
    // The channel's bit in m_SourceMap stays, as another component may still read it.
    m_TargetMap &= ~(1u << target);
    // Equality compares the raw bytes, so an unbound component has to go back to 255.
    m_Channels[target] = 255;
}

void ChannelAssigns::MergeWith(const ChannelAssigns& other)
{
    for (int i = 0; i < kVertexCompCount; ++i)
    {
        // Where both sides bind a component, the binding from other wins.
        if (other.m_TargetMap & (1u << i))
            Bind((ShaderChannel)other.m_Channels[i], i);
    }
}

void ChannelAssigns::FromParsedChannels(const int sourceChannels[kVertexCompCount], uint32_t boundComponents,
                                        uint32_t usedChannels)
{
    m_TargetMap = 0;
    m_SourceMap = usedChannels;
    for (int i = 0; i < kVertexCompCount; ++i)
    {
        const int channel = sourceChannels[i];
        if ((boundComponents & (1u << i)) != 0 && channel >= 0 && channel < kShaderChannelCount)
        {
            m_Channels[i] = (uint8_t)channel;
            m_TargetMap |= 1u << i;
        }
        else
            m_Channels[i] = 255;
    }
}

bool ChannelAssigns::operator==(const ChannelAssigns& other) const
{
    return m_TargetMap == other.m_TargetMap && m_SourceMap == other.m_SourceMap &&
           memcmp(m_Channels, other.m_Channels, sizeof(m_Channels)) == 0;
}

ShaderChannel GetShaderChannelFromName(const std::string& name)
{
    // The order must match the ShaderChannel values, because the index found is returned as the
    // channel: "texcoord2" matches entry 5.
    static const char* const kNames[kShaderChannelCount] = {"VERTEX",    "NORMAL",    "COLOR",     "TEXCOORD",
                                                            "TEXCOORD1", "TEXCOORD2", "TEXCOORD3", "TANGENT"};
    std::string upper(name);
    for (char& c : upper)
    {
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    }
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        if (upper == kNames[i])
            return (ShaderChannel)i;
    }
    return kShaderChannelNone;
}
