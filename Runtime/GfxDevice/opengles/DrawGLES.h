#pragma once
// The OpenGL ES draw path: vertex declarations, vertex attributes at fixed locations, indexed and
// non-indexed draws with their statistics, and the built-in transform matrices sent before a draw.
#include <cstdint>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/VertexFormat.h"

class GfxDeviceGLES;

class VertexDeclarationGLES : public VertexDeclaration
{
public:
    explicit VertexDeclarationGLES(const VertexChannelsInfo& info) : m_Info(info) {}
    const VertexChannelsInfo& GetInfo() const { return m_Info; }

private:
    VertexChannelsInfo m_Info;
};

class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheGLES() override { Clear(); }
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& info) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

namespace gles
{
// The GL location of a vertex component (-1: none), and whether it reads normalised values.
int VertexComponentLocation(int component, bool* normalized);
// Attribute pointers for every component the channels bind; locations not used are disabled. False
// when the set-up read the device's default vertex buffer or printed a warning, so that a repeat of
// it may not be skipped.
bool SetVertexStateGLES(GfxDeviceGLES& device, const ChannelAssigns& channels, const VertexDeclarationGLES* decl,
                        const VertexStreamSource* streams, uint32_t baseVertex, uint32_t streamCount, uint32_t defaultVertexCount);

// What the last vertex set-up was made from. A draw from the same declaration, channels, buffers
// (by GL name), strides and base vertex, with the API's vertex input stamp unmoved since, would
// repeat every attribute call as a no-op: it sets nothing.
struct VertexInputRecordGLES
{
    static const uint32_t kMaxStreams = 4;
    bool valid = false;
    uint32_t stamp = 0;
    const VertexDeclarationGLES* decl = nullptr;
    uint32_t declGeneration = 0;
    uint32_t baseVertex = 0;
    uint32_t streamCount = 0;
    int attribLimit = 0;
    uint32_t names[kMaxStreams] = {};
    uint32_t strides[kMaxStreams] = {};
    ChannelAssigns channels;
};
// Primitives of n indices or vertices of a topology, for the statistics.
uint32_t PrimitiveCountGLES(int topology, uint32_t n);
}
