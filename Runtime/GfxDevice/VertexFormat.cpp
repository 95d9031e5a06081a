/*
 * Turns a mesh's channel layout into vertex declarations and supplies default vertex streams for
 * channels the mesh lacks. MeshVertexFormat keeps a sorted list of declarations per channel mask
 * and appended format, and asks the device only on a miss. Stream numbers in a declaration follow
 * a fixed order, the mesh's own streams, then the appended ones, then defaults, and the buffers
 * have to be bound in the same order. VertexDeclarationCache owns the declarations it creates;
 * clearing it advances a shared generation counter, which makes each format drop its stored
 * pointers at its next lookup.
 */
#include "Runtime/GfxDevice/VertexFormat.h"

#include <algorithm>
#include <atomic>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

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

namespace
{
// Bits 3 to 6 of a channel mask.
const uint32_t kTexCoordChannels = 0x78;
// Formats compare this with the value they last saw. Relaxed access is enough for the counter
// itself, but it orders no other memory between threads.
std::atomic<uint32_t> s_DeclarationGeneration(0);

inline bool IsNormalOrTangent(int channel) { return channel == kShaderChannelNormal || channel == kShaderChannelTangent; }
} // namespace

uint32_t GetVertexDeclarationGeneration() { return s_DeclarationGeneration.load(std::memory_order_relaxed); }
void AdvanceVertexDeclarationGeneration() { s_DeclarationGeneration.fetch_add(1, std::memory_order_relaxed); }

MeshVertexFormat::MeshVertexFormat(uint32_t formatID, const VertexChannelsInfo& channels, bool useRealDevice)
    : m_FormatID(formatID), m_AvailableChannels(channels.GetChannelMask()), m_ChannelTable(channels),
      m_UseRealDevice(useRealDevice), m_DeclarationGeneration(GetVertexDeclarationGeneration())
{
}

uint8_t MeshVertexFormat::GetUsedStreamCount() const
{
    // The count comes from the highest stream index, so gaps are included: channels in streams 0
    // and 2 give 3. A format without channels still reports 1.
    int highest = -1;
    for (int i = 0; i < kShaderChannelCount && (1u << i) <= m_AvailableChannels; ++i)
    {
        if (m_ChannelTable.channels[i].IsValid() && m_ChannelTable.channels[i].stream > highest)
            highest = m_ChannelTable.channels[i].stream;
    }
    return (uint8_t)(highest + 1 > 0 ? highest + 1 : 1);
}

VertexChannelsInfo MeshVertexFormat::BuildDeclarationChannels(uint32_t mask, const MeshVertexFormat* appended) const
{
    int nextStream = GetUsedStreamCount();
    VertexChannelsInfo appendedTable;
    if (appended != nullptr)
    {
        appendedTable = appended->m_ChannelTable;
        for (int i = 0; i < kShaderChannelCount; ++i)
        {
            // Appended streams are numbered after the mesh's own. If the mesh uses two streams,
            // appended stream 0 becomes 2, and default streams start after the last appended one.
            if (appendedTable.channels[i].IsValid())
                appendedTable.channels[i].stream = (uint8_t)(appendedTable.channels[i].stream + nextStream);
        }
        nextStream += appended->GetUsedStreamCount();
    }

    const uint32_t defaultChannels = GetGraphicsCaps().defaultStreamChannels;
    VertexChannelsInfo out;
    // Stream numbers of the two default buffers, assigned on first use: slot 1 serves normal and
    // tangent, slot 0 the other channels.
    int slotStream[2] = {-1, -1};
    const ChannelInfo* lastTexCoord = nullptr;
    for (int i = 0; i < kShaderChannelCount && (1u << i) <= mask; ++i)
    {
        const uint32_t bit = 1u << i;
        const ChannelInfo* source = &m_ChannelTable.channels[i];
        // Where both formats have a channel, the appended one wins.
        if (appended != nullptr && appendedTable.channels[i].IsValid())
            source = &appendedTable.channels[i];
        const bool present = source->IsValid();
        // This is noted before the mask test, so a texture coordinate that was not requested can
        // still stand in for a later one. With only channel 3 present, a request for channel 5
        // reads channel 3's data. Earlier channels never borrow from later ones.
        if (present && (bit & kTexCoordChannels))
            lastTexCoord = source;
        if (!(mask & bit))
            continue;
        if (present)
            out.channels[i] = *source;
        else if ((bit & kTexCoordChannels) && lastTexCoord != nullptr)
            out.channels[i] = *lastTexCoord;
        else if (bit & defaultChannels)
        {
            const int slot = IsNormalOrTangent(i) ? 1 : 0;
            if (slotStream[slot] < 0)
                slotStream[slot] = nextStream++;
            // Two channels can share a default stream, each taking four bytes. If only normal and
            // tangent are missing from a one-stream mesh, both read stream 1, at offsets 0 and 4.
            const uint8_t offset = (i == kShaderChannelNormal || i == kShaderChannelColor) ? 0 : 4;
            out.channels[i] = ChannelInfo{(uint8_t)slotStream[slot], offset, kVertexFormatUNorm8, 4};
        }
    }
    return out;
}

VertexDeclaration* MeshVertexFormat::CreateVertexDeclaration(GfxDevice& device, uint32_t mask, const MeshVertexFormat* appended) const
{
    return device.GetVertexDeclaration(BuildDeclarationChannels(mask, appended));
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(uint32_t channels, const MeshVertexFormat* appended)
{
    return GetVertexDeclaration(m_UseRealDevice ? GetRealGfxDevice() : GetGfxDevice(), channels, appended);
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(GfxDevice& device, uint32_t channels, const MeshVertexFormat* appended)
{
    const uint32_t generation = GetVertexDeclarationGeneration();
    // The declarations may have been destroyed since the last call, so the pointers are only
    // forgotten here, not released.
    if (generation != m_DeclarationGeneration)
    {
        m_Declarations.clear();
        m_DeclarationGeneration = generation;
    }
    // Bits outside these sets are dropped, so requests that differ only in them share one entry.
    const uint32_t effective = channels & (m_AvailableChannels | GetGraphicsCaps().defaultStreamChannels | kTexCoordChannels);
    // The appended format's ID fills the upper 32 bits and the mask the lower: ID 5 with mask 0x09
    // gives 0x0000000500000009.
    const uint64_t key = ((uint64_t)(appended != nullptr ? appended->m_FormatID : 0) << 32) | effective;
    std::vector<CachedDeclaration>::iterator it = std::lower_bound(
        m_Declarations.begin(), m_Declarations.end(), key, [](const CachedDeclaration& c, uint64_t k) { return c.key < k; });
    if (it != m_Declarations.end() && it->key == key)
        return it->declaration;
    VertexDeclaration* declaration = CreateVertexDeclaration(device, effective, appended);
    // Inserting at the lower_bound position keeps the list sorted, which the binary search depends
    // on.
    m_Declarations.insert(it, CachedDeclaration{key, declaration});
    return declaration;
}

// Appends at most one buffer per slot and returns the new stream count. Slots are added in
// ascending order of their first missing channel, as in BuildDeclarationChannels, so streamCount
// on entry must match the number of streams the declaration counted before its defaults.
int AddDefaultStreams(GfxDevice& device, VertexStreamSource* streams, int streamCount, int maxStreams, uint32_t vertexCount,
                      uint32_t requiredChannels, uint32_t availableChannels)
{
    // With required 0x07, defaults 0x06 and available 0x01, the missing channels are 0x06.
    const uint32_t missing = requiredChannels & GetGraphicsCaps().defaultStreamChannels & ~availableChannels;
    bool slotAdded[2] = {false, false};
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (!(missing & (1u << channel)))
            continue;
        const int slot = IsNormalOrTangent(channel) ? 1 : 0;
        if (slotAdded[slot] || streamCount >= maxStreams)
            continue;
        GfxBuffer* buffer = device.GetDefaultVertexBuffer(slot == 1 ? kGfxDefaultVertexBufferRedBlue : kGfxDefaultVertexBufferBlackWhite,
                                                          vertexCount);
        // The slot stays unmarked on failure, so another missing channel of the same slot tries
        // again.
        if (buffer == nullptr)
            continue;
        slotAdded[slot] = true;
        streams[streamCount].buffer = buffer;
        // Room for the two four-byte elements at offsets 0 and 4 in the declaration.
        streams[streamCount].stride = 8;
        ++streamCount;
    }
    return streamCount;
}

void AddDefaultStreamsToMeshBuffers(GfxDevice& device, MeshBuffers& buffers, uint32_t vertexCount, uint32_t requiredChannels,
                                    uint32_t availableChannels)
{
    buffers.vertexStreamCount = AddDefaultStreams(device, buffers.vertexStreams, buffers.vertexStreamCount, MeshBuffers::kMaxStreams,
                                                  vertexCount, requiredChannels, availableChannels);
}

void AddDefaultStreamsToMeshBuffers(GfxDevice& device, MeshBuffers& buffers, const DrawBuffersRange& range,
                                    uint32_t requiredChannels, uint32_t availableChannels)
{
    // Default buffers are read from vertex 0, so they must reach the end of the range: base 100,
    // first 20 and count 30 need 150 vertices.
    AddDefaultStreamsToMeshBuffers(device, buffers, range.baseVertex + range.firstVertex + range.vertexCount, requiredChannels,
                                   availableChannels);
}

VertexDeclaration* VertexDeclarationCache::GetVertexDecl(const VertexChannelsInfo& info)
{
    // The committed map is searched without the lock, so Commit and Clear, which change it, must
    // not overlap with lookups. New declarations go to the pending map for that reason.
    Map::const_iterator it = m_Committed.find(info);
    if (it != m_Committed.end())
        return it->second;

    Mutex::AutoLock lock(m_Mutex);
    it = m_Pending.find(info);
    if (it != m_Pending.end())
        return it->second;
    // Creation happens under the lock, so two threads asking for the same new layout get one
    // declaration.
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
    // Committing first brings pending declarations into the map that is destroyed below.
    Commit();
    AdvanceVertexDeclarationGeneration();
    for (Map::const_iterator it = m_Committed.begin(); it != m_Committed.end(); ++it)
        DestroyVertexDeclaration(it->second);
    m_Committed.clear();
}
