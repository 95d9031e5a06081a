#pragma once
// The device objects the threaded client hands out. Each can be used by the caller at once and
// carries a slot for the real device's object, which the render thread fills when it replays the
// creating command (or the client fills at once when it forwards the call).
#include <atomic>
#include <cstdint>
#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexFormat.h"

class GfxDevice;

struct ClientDeviceBlendState : DeviceBlendState
{
    DeviceBlendState* realState;
};
struct ClientDeviceDepthState : DeviceDepthState
{
    DeviceDepthState* realState;
};
struct ClientDeviceStencilState : DeviceStencilState
{
    DeviceStencilState* realState;
};
struct ClientDeviceRasterState : DeviceRasterState
{
    DeviceRasterState* realState;
};

// Orders state descriptions by their raw bytes, the way the caches compare them.
template<class T>
struct GfxStateBytesLess
{
    bool operator()(const T& a, const T& b) const { return memcmp(&a, &b, sizeof(T)) < 0; }
};

class ThreadedBuffer : public GfxBuffer
{
public:
    explicit ThreadedBuffer(GfxBufferTarget target) : GfxBuffer(target) {}
    bool IsLost() const override { return lost; }
    void Reset() override { lost = true; }

    uint8_t* staging = nullptr;
    uint32_t writeOffset = 0;
    uint32_t writeSize = 0;
    GfxBuffer* realBuffer = nullptr;
    bool lost = false;
};

class ThreadedVertexDeclaration : public VertexDeclaration
{
public:
    explicit ThreadedVertexDeclaration(const VertexChannelsInfo& info) : channels(info) {}
    std::atomic<VertexDeclaration*> realDecl{nullptr};
    VertexChannelsInfo channels;
};

// The client's pose buffer: callers hold it as a GPUSkinPoseBuffer, read its bone count through
// the base and may delete it through the base.
struct ThreadedGPUSkinPoseBuffer : GPUSkinPoseBuffer
{
    void SetBoneCount(int count) { m_BoneCount = count; }
    GPUSkinPoseBuffer* realBuffer = nullptr;
};

// A render surface of the client: the description texture code fills in, then the real surface.
struct ClientDeviceRenderSurface : RenderSurfaceBase
{
    RenderSurfaceBase* realSurface;
    int32_t secondWord;
    int32_t usageState; // 0 none, 1 cleared, 2 drawn to, 3 left after use
};

// The one declaration cache every client shares; counted so the last client destroys it.
class ThreadedVertexDeclarationCache : public VertexDeclarationCache
{
public:
    ~ThreadedVertexDeclarationCache() override { Clear(); }
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& info) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
    std::atomic<int> refCount{1};
};
extern ThreadedVertexDeclarationCache* gThreadedVertexDeclCache;

// The real declaration behind a client declaration, made on first use on the thread that drives
// the real device. Null stays null.
VertexDeclaration* GetRealDecl(GfxDevice* realDevice, VertexDeclaration* declaration);

inline GfxBuffer* RealBufferOf(GfxBuffer* buffer)
{
    return buffer ? static_cast<ThreadedBuffer*>(buffer)->realBuffer : nullptr;
}
inline RenderSurfaceBase* RealSurfaceOf(RenderSurfaceBase* surface)
{
    return surface ? static_cast<ClientDeviceRenderSurface*>(surface)->realSurface : nullptr;
}

// A client back-buffer surface takes the real device's back-buffer surface as its real surface and
// its description (size, samples, dimension): callers size their drawing by the back buffer they
// are handed, and a client surface of 0 by 0 would give them an empty viewport. Its own load and
// store actions and usage stay the client's.
inline void AttachRealBackBufferSurface(ClientDeviceRenderSurface* own, RenderSurfaceBase* real)
{
    if (own == nullptr)
        return;
    own->realSurface = real;
    if (real == nullptr)
        return;
    own->width = real->width;
    own->height = real->height;
    own->depth = real->depth;
    own->samples = real->samples;
    own->dim = real->dim;
    own->backBuffer = 1;
}

// The client's cell for a compute program or constant buffer: the render thread stores the real
// handle in it; a constant-buffer cell carries its size until then.
struct ClientComputeCell
{
    void* real;
    uint32_t size;
};
