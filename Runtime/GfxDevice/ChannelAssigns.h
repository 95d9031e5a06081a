#pragma once
// Which shader channel feeds which vertex component of a draw.
#include <cstdint>
#include <string>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ChannelAssigns
{
public:
    ChannelAssigns();

    // A component of -1 only records that the channel is used.
    void Bind(ShaderChannel source, VertexComponent target);
    void Unbind(VertexComponent target);
    void MergeWith(const ChannelAssigns& other);
    // Takes a shader text's declared bindings: per component its channel (-1 unbound), the bound
    // components and the used channels. A component naming no valid channel stays unbound, so no
    // draw looks up a channel the vertex layout does not have.
    void FromParsedChannels(const int sourceChannels[kVertexCompCount], uint32_t boundComponents,
                            uint32_t usedChannels);
    bool operator==(const ChannelAssigns& other) const;
    bool operator!=(const ChannelAssigns& other) const { return !(*this == other); }

    uint32_t GetTargetMap() const { return m_TargetMap; }
    uint32_t GetSourceMap() const { return m_SourceMap; }
    // The channel bound to a component, or kShaderChannelNone.
    ShaderChannel GetSourceForTarget(VertexComponent target) const
    {
        return m_Channels[target] == 255 ? kShaderChannelNone : (ShaderChannel)m_Channels[target];
    }
    bool IsEmpty() const { return m_TargetMap == 0; }

private:
    uint32_t m_TargetMap;
    uint32_t m_SourceMap;
    uint8_t m_Channels[kVertexCompCount];
};
static_assert(sizeof(ChannelAssigns) == 36, "ChannelAssigns is 36 bytes");

// The channel named by a shader binding ("VERTEX", "texcoord2", ...), or kShaderChannelNone.
ShaderChannel GetShaderChannelFromName(const std::string& name);
