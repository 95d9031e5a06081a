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
// Attribute pointers for every component the channels bind; locations not used are disabled.
void SetVertexStateGLES(GfxDeviceGLES& device, const ChannelAssigns& channels, const VertexDeclarationGLES* decl,
                        const VertexStreamSource* streams, uint32_t baseVertex, uint32_t streamCount, uint32_t defaultVertexCount);
// Primitives of n indices or vertices of a topology, for the statistics.
uint32_t PrimitiveCountGLES(int topology, uint32_t n);
}
