#pragma once
// Vertex channel layouts as the device sees them, and the cache of device vertex declarations.
#include <cstdint>
#include <cstring>
#include <map>
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

enum VertexChannelFormat
{
    kVertexFormatFloat32 = 0,
    kVertexFormatFloat16 = 1,
    kVertexFormatUNorm8 = 2,
    kVertexFormatSNorm8 = 3,
    kVertexFormatUInt32 = 4,
    kVertexFormatCount = 5
};

// Bytes of one component; only the five formats above exist.
inline int GetChannelFormatSize(int format)
{
    static const uint8_t kSizes[kVertexFormatCount] = {4, 2, 1, 1, 4};
    return format >= 0 && format < kVertexFormatCount ? kSizes[format] : 0;
}

// Where one channel lives: its stream, its byte offset inside a vertex of that stream, its format
// and component count. Also the stored element of vertex data.
struct ChannelInfo
{
    uint8_t stream;
    uint8_t offset;
    uint8_t format;
    uint8_t dimension; // 0: channel absent
    bool IsValid() const { return dimension != 0; }
};

struct VertexChannelsInfo
{
    ChannelInfo channels[kShaderChannelCount];

    VertexChannelsInfo() { memset(channels, 0, sizeof(channels)); }
    bool operator<(const VertexChannelsInfo& o) const { return memcmp(channels, o.channels, sizeof(channels)) < 0; }
    bool operator==(const VertexChannelsInfo& o) const { return memcmp(channels, o.channels, sizeof(channels)) == 0; }
    uint32_t GetChannelMask() const;
    // The same layout with only the channels of the mask.
    VertexChannelsInfo Masked(uint32_t channelMask) const;
};

class GfxDevice;

// One vertex layout and the declarations the device made for subsets of its channels.
class MeshVertexFormat
{
public:
    explicit MeshVertexFormat(const VertexChannelsInfo& info) : m_Info(info), m_AvailableChannels(info.GetChannelMask()) {}
    const VertexChannelsInfo& GetChannelsInfo() const { return m_Info; }
    uint32_t GetAvailableChannels() const { return m_AvailableChannels; }
    // The device declaration for the channels a shader reads that this layout has.
    VertexDeclaration* GetVertexDeclaration(GfxDevice& device, uint32_t sourceChannelMask) const;

private:
    VertexChannelsInfo m_Info;
    uint32_t m_AvailableChannels;
};

// Each distinct layout gets one declaration. Known layouts are read without the lock; new ones are
// created under it and become lock-free visible at the next Commit.
class VertexDeclarationCache
{
public:
    VertexDeclarationCache() {}
    virtual ~VertexDeclarationCache() {}
    virtual VertexDeclaration* GetVertexDecl(const VertexChannelsInfo& info);
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& info) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

    void Commit();
    // Commits, then destroys every declaration. Owners call it from their destructors.
    void Clear();
    size_t GetCommittedCount() const { return m_Committed.size(); }
    size_t GetPendingCount() const { return m_Pending.size(); }

private:
    typedef std::map<VertexChannelsInfo, VertexDeclaration*> Map;
    Map m_Committed;
    Mutex m_Mutex;
    Map m_Pending;
};
