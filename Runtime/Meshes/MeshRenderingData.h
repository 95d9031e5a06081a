#pragma once
// A mesh's device copy: one index buffer, one vertex buffer per stream and the uploaded layout's
// shared vertex format. Shared with render jobs like the mesh data; only Unload deletes buffers.
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Shaders/Base/ThreadSharedObject.h"

class GfxDevice;
class MeshVertexFormat;

class SharedMeshRenderingData : public ThreadSharedObject
{
public:
    struct Stream
    {
        GfxBuffer* buffer = nullptr;
        uint32_t stride = 0;
    };

    // A record the mesh let go of while others still held it deletes its buffers with its last reference.
    ~SharedMeshRenderingData() override;

    void CreateIndexBuffer(GfxDevice& device);
    void UnloadIndexBuffer(GfxDevice& device);
    void UnloadVertexStream(GfxDevice& device, int stream);
    void Unload(GfxDevice& device);
    size_t GetRuntimeMemorySize() const;

    GfxBuffer* indexBuffer = nullptr;
    Stream vertexStreams[kMaxVertexStreams];
    MeshVertexFormat* vertexFormat = nullptr;
    bool deleteBuffersOnRelease = false;
};

// Appends triangle lists for the quad and strip sub-meshes behind the existing indices and points
// their converted ranges at them; other sub-meshes are left as they are.
void ConvertSubMeshesToTriangles(std::vector<SubMesh>& subMeshes, std::vector<uint16_t>& indices);
