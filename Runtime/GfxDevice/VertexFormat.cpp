#include "Runtime/GfxDevice/VertexFormat.h"

#include "Runtime/GfxDevice/GfxDevice.h"

uint32_t VertexChannelsInfo::GetChannelMask() const
{
    uint32_t mask = 0;
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        if (channels[i].IsValid())
            mask |= 1u << i;
    }
    return mask;
}

VertexChannelsInfo VertexChannelsInfo::Masked(uint32_t channelMask) const
{
    VertexChannelsInfo out;
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        if (channelMask & (1u << i))
            out.channels[i] = channels[i];
    }
    return out;
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(GfxDevice& device, uint32_t sourceChannelMask) const
{
    return device.GetVertexDeclaration(m_Info.Masked(sourceChannelMask & m_AvailableChannels));
}

VertexDeclaration* VertexDeclarationCache::GetVertexDecl(const VertexChannelsInfo& info)
{
    Map::const_iterator it = m_Committed.find(info);
    if (it != m_Committed.end())
        return it->second;

    Mutex::AutoLock lock(m_Mutex);
    it = m_Pending.find(info);
    if (it != m_Pending.end())
        return it->second;
    VertexDeclaration* declaration = CreateVertexDeclaration(info);
    m_Pending.insert(std::make_pair(info, declaration));
    return declaration;
}

void VertexDeclarationCache::Commit()
{
    Mutex::AutoLock lock(m_Mutex);
    // An entry already committed keeps its declaration.
    for (Map::const_iterator it = m_Pending.begin(); it != m_Pending.end(); ++it)
        m_Committed.insert(*it);
    m_Pending.clear();
}

void VertexDeclarationCache::Clear()
{
    Commit();
    for (Map::const_iterator it = m_Committed.begin(); it != m_Committed.end(); ++it)
        DestroyVertexDeclaration(it->second);
    m_Committed.clear();
}
