/*
 * Draws meshes immediately on the current graphics device. Both DrawMesh overloads set a world
 * matrix around calls to DrawMeshRaw, which collects the mesh's buffers and passes them to
 * DrawMeshBuffersRaw to choose the index range and issue the draw. DrawTextMeshRaw instead copies
 * the mesh through the dynamic vertex buffer where renderer and layout permit, and otherwise falls
 * back to DrawMeshRaw with sub-mesh 0.
 */
#include "Runtime/Meshes/MeshDrawing.h"

#include <string.h>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Meshes/VertexData.h"

namespace DrawUtil
{
namespace
{
void DrawMeshWithMatrix(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, TransformType type, int subMesh)
{
    GfxDevice& device = GetGfxDevice();
    // Held as a copy, because the next call changes the device's matrix.
    const Matrix4x4f previous = device.GetWorldMatrix();
    device.SetWorldMatrixAndType(matrix, type);
    if (subMesh == -1)
    {
        for (size_t i = 0; i < mesh.GetSubMeshCount(); ++i)
            DrawMeshRaw(channels, mesh, (int)i, 0, nullptr);
    }
    else
        DrawMeshRaw(channels, mesh, subMesh, 0, nullptr);
    device.SetWorldMatrix(previous);
}
} // namespace

void DrawMeshBuffersRaw(const MeshBuffers& buffers, Mesh& mesh, const ChannelAssigns& channels, int subMesh, int)
{
    // A mesh without sub-meshes has nothing to draw; no range can be read.
    if (mesh.GetSubMeshCount() == 0)
        return;
    // The check above keeps this subtraction from wrapping at zero sub-meshes.
    const uint32_t last = (uint32_t)mesh.GetSubMeshCount() - 1;
    // The cast turns a negative index into a huge one, so a single comparison covers both ends.
    // With 3 sub-meshes, 5 and -1 both give 2.
    const uint32_t index = (uint32_t)subMesh > last ? last : (uint32_t)subMesh;
    GfxDevice& device = GetGfxDevice();
    // Either tessellation stage is enough to ask for the tessellated range, which may differ from
    // the plain one.
    const bool tessellated = device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
    const DrawBuffersRange range = mesh.GetSubMeshDrawBuffersRange(index, tessellated);
    if (range.vertexCount == 0)
        return;
    device.DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, &range, 1, buffers.vertexDecl, channels);
}

void DrawMeshRaw(const ChannelAssigns& channels, Mesh& mesh, int subMesh, int n, Mesh* additionalStreams)
{
    MeshBuffers buffers;
    // The channel assignment's source map goes along, so the buffers are gathered for the channels
    // this draw reads.
    mesh.GetMeshBuffers(buffers, channels.GetSourceMap(), additionalStreams, false);
    if (buffers.indexBuffer == nullptr)
        return;
    DrawMeshBuffersRaw(buffers, mesh, channels, subMesh, n);
}

void DrawMesh(const ChannelAssigns& channels, Mesh& mesh, const Vector3f& position, const Quaternionf& rotation, int subMesh)
{
    Matrix4x4f matrix;
    QuaternionToMatrix(rotation, matrix);
    matrix.SetPosition(position);
    // A rotation and a position contain no scale, so the matrix can be declared as such.
    DrawMeshWithMatrix(channels, mesh, matrix, kNoScaleTransform, subMesh);
}

void DrawMesh(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMesh)
{
    DrawMeshWithMatrix(channels, mesh, matrix, kUniformScaleTransform, subMesh);
}

void DrawTextMeshRaw(const ChannelAssigns& channels, Mesh& mesh, DefaultMeshVertexFormat& format)
{
    GfxDevice& device = GetGfxDevice();
    const GfxDeviceRenderer renderer = device.GetRenderer();
    MeshVertexFormat* vertexFormat = format.GetVertexFormat();
    if ((renderer != kGfxRendererOpenGL && renderer != kGfxRendererD3D12) || vertexFormat == nullptr)
    {
        DrawMeshRaw(channels, mesh, 0, 0, nullptr);
        return;
    }
    // This is the vertex size the chunk is requested with, and the copy below moves vertexCount
    // times this many bytes. The mesh's own stride must therefore equal it.
    const uint32_t stride = CalculateVertexSize(format.GetChannelMask(), VertexLayouts::kVertexChannelsDefault, nullptr);
    const VertexData& vertices = mesh.GetVertexData();
    const uint32_t vertexCount = vertices.GetVertexCount();
    const uint32_t indexCount = mesh.GetTotalIndexCount();
    // The copy takes the mesh's bytes as they lie: only a mesh in the format's own single-stream
    // layout can go that way.
    if (!(vertices.GetChannelsInfo() == vertexFormat->GetChannelsInfo()) || vertices.GetActiveStreamCount() != 1 ||
        vertices.GetStream(0).stride != stride || vertices.GetStream(0).offset != 0)
    {
        DrawMeshRaw(channels, mesh, 0, 0, nullptr);
        return;
    }
    if (vertexCount == 0 || indexCount == 0 || mesh.GetSubMeshCount() == 0)
        return;
    // Both source pointers are checked before a chunk is requested, so no return after GetChunk
    // succeeds leaves one unreleased.
    const uint16_t* indices = mesh.GetSubMeshBuffer16(0);
    if (indices == nullptr || vertices.GetDataPtr() == nullptr)
        return;
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle handle;
    if (!vbo.GetChunk(stride, vertexCount, indexCount, kPrimitiveTriangles, &handle))
        return;
    memcpy(handle.vbPtr, vertices.GetDataPtr(), (size_t)vertexCount * stride);
    memcpy(handle.ibPtr, indices, (size_t)indexCount * sizeof(uint16_t));
    // Writing ends here: the chunk is released with its final counts before DrawChunk uses it.
    vbo.ReleaseChunk(handle, vertexCount, indexCount);
    vbo.DrawChunk(handle, channels, vertexFormat->GetAvailableChannels(),
                  vertexFormat->GetVertexDeclaration(device, format.GetChannelMask()));
}
} // namespace DrawUtil
