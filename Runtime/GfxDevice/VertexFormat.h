#pragma once
// Vertex channel layouts as the device sees them, and the cache of device vertex declarations.
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>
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

// One interleaved stream of a vertex block: its channels, where it starts and its bytes per vertex.
struct StreamInfo
{
    uint32_t channelMask;
    uint32_t offset;
    uint8_t stride;
};

// A mesh's vertex block as uploads and dynamic batching read it: channel and stream tables, the
// block and its vertex count. The bytes belong to the mesh's shared data.
struct VertexBufferData
{
    enum { kMaxStreams = 4 };
    ChannelInfo channels[kShaderChannelCount];
    StreamInfo streams[kMaxStreams];
    const uint8_t* buffer;
    uint32_t bufferSize;
    uint32_t vertexCount;
};
#if defined(__arm__)
static_assert(sizeof(VertexBufferData) == 92, "VertexBufferData is 92 bytes on ARMv7");
#endif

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

// One vertex layout and the declarations the device made for subsets of its channels, optionally
// followed by a second layout whose streams come after this one's. Main thread only.
class MeshVertexFormat
{
public:
    MeshVertexFormat(uint32_t formatID, const VertexChannelsInfo& channels, bool useRealDevice);

    uint32_t GetFormatID() const { return m_FormatID; }
    const VertexChannelsInfo& GetChannelsInfo() const { return m_ChannelTable; }
    uint32_t GetAvailableChannels() const { return m_AvailableChannels; }
    // 1 + the highest stream a present channel uses; 1 without channels.
    uint8_t GetUsedStreamCount() const;

    // Cached per (appended format, effective channel mask); made on the current device, or on the
    // real one for formats that ask for it.
    VertexDeclaration* GetVertexDeclaration(uint32_t channels, const MeshVertexFormat* appended = nullptr);
    // The same on a given device; for device-owned formats that serve one device only.
    VertexDeclaration* GetVertexDeclaration(GfxDevice& device, uint32_t channels, const MeshVertexFormat* appended = nullptr);
    // The declaration's channel table: missing texture coordinates read the previous set, channels
    // with a device default stream read it (slot 0 colour and others, slot 1 normal and tangent).
    VertexChannelsInfo BuildDeclarationChannels(uint32_t channels, const MeshVertexFormat* appended) const;
    VertexDeclaration* CreateVertexDeclaration(GfxDevice& device, uint32_t channels, const MeshVertexFormat* appended) const;
    size_t GetCachedDeclarationCount() const { return m_Declarations.size(); }
    void ReleaseDeclarations() { m_Declarations.clear(); }

private:
    struct CachedDeclaration
    {
        uint64_t key;
        VertexDeclaration* declaration;
    };

    uint32_t m_FormatID;
    uint32_t m_AvailableChannels;
    VertexChannelsInfo m_ChannelTable;
    std::vector<CachedDeclaration> m_Declarations;
    bool m_UseRealDevice;
    // Declarations die with the device that made them; a new generation empties the cache.
    uint32_t m_DeclarationGeneration;
};

// Raised whenever a device destroys its declarations, so cached pointers are never reused.
uint32_t GetVertexDeclarationGeneration();
void AdvanceVertexDeclarationGeneration();

// What one draw binds: index buffer, up to four vertex streams and the declaration.
struct MeshBuffers
{
    enum { kMaxStreams = 4 };
    GfxBuffer* indexBuffer;
    int vertexStreamCount;
    VertexStreamSource vertexStreams[kMaxStreams];
    VertexDeclaration* vertexDecl;
};

// Appends the device's constant default streams (8 bytes a vertex) for the channels the shader
// requires that the geometry lacks, in the stream numbers MeshVertexFormat declares for them.
// Returns the new stream count.
int AddDefaultStreams(GfxDevice& device, VertexStreamSource* streams, int streamCount, int maxStreams, uint32_t vertexCount,
                      uint32_t requiredChannels, uint32_t availableChannels);
void AddDefaultStreamsToMeshBuffers(GfxDevice& device, MeshBuffers& buffers, uint32_t vertexCount, uint32_t requiredChannels,
                                    uint32_t availableChannels);
void AddDefaultStreamsToMeshBuffers(GfxDevice& device, MeshBuffers& buffers, const DrawBuffersRange& range,
                                    uint32_t requiredChannels, uint32_t availableChannels);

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
