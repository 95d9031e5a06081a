#include "Runtime/Meshes/MeshDrawing.h"

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"

namespace DrawUtil
{
namespace
{
void DrawMeshWithMatrix(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, TransformType type, int subMesh)
{
    GfxDevice& device = GetGfxDevice();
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
    const uint32_t last = (uint32_t)mesh.GetSubMeshCount() - 1;
    const uint32_t index = (uint32_t)subMesh > last ? last : (uint32_t)subMesh;
    GfxDevice& device = GetGfxDevice();
    const bool tessellated = device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
    const DrawBuffersRange range = mesh.GetSubMeshDrawBuffersRange(index, tessellated);
    if (range.vertexCount == 0)
        return;
    device.DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, &range, 1, buffers.vertexDecl, channels);
}

void DrawMeshRaw(const ChannelAssigns& channels, Mesh& mesh, int subMesh, int n, Mesh* additionalStreams)
{
    MeshBuffers buffers;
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
    DrawMeshWithMatrix(channels, mesh, matrix, kNoScaleTransform, subMesh);
}

void DrawMesh(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMesh)
{
    DrawMeshWithMatrix(channels, mesh, matrix, kUniformScaleTransform, subMesh);
}
} // namespace DrawUtil
