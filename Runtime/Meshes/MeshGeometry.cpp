// Geometry a mesh derives from itself or another mesh (normals, transformed copies), device format
// adaptation, reloading and per-owner instances.
#include <cstring>

#include <string>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Persistence/Loading/ThreadedObjectLoader.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

// Sums the face normals of each vertex's triangles and normalises the result, so triangles that
// share a vertex are smoothed together while duplicated vertices keep a hard edge. A vertex that
// no valid triangle uses ends with a zero normal.
void CalculateNormals(StrideIterator<Vector3f> positions, const uint32_t* indices, int vertexCount,
                      int triangleCount, StrideIterator<Vector3f> normals)
{
    for (int v = 0; v < vertexCount; ++v)
        normals[v] = Vector3f(0, 0, 0);
    for (int t = 0; t < triangleCount; ++t)
    {
        const uint32_t a = indices[t * 3], b = indices[t * 3 + 1], c = indices[t * 3 + 2];
        // A triangle with any index past the vertices is left out whole, since its reads and
        // writes would fall outside the arrays.
        if (a >= (uint32_t)vertexCount || b >= (uint32_t)vertexCount || c >= (uint32_t)vertexCount)
            continue;
        // The unnormalised cross product weights each face by its area.
        const Vector3f face = Cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += face;
        normals[b] += face;
        normals[c] += face;
    }
    for (int v = 0; v < vertexCount; ++v)
        normals[v] = NormalizeSafe(normals[v], Vector3f(0, 0, 0));
}

// Rebuilds the normals from the mesh's own triangles. An empty mesh skips the work but still gets
// its normal channel marked dirty.
void Mesh::RecalculateNormals()
{
    UnshareMeshData();
    const uint32_t vertexCount = GetVertexCount();
    if (vertexCount != 0)
    {
        const uint32_t wanted = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal);
        // Asks only for the missing channels: a mesh with positions alone gains normals, one with
        // both gains nothing. The iterators below are taken after this call because resizing can
        // move the storage.
        m_SharedMeshData->m_VertexData.Resize(vertexCount, wanted & ~GetAvailableChannels(), 0,
                                              CalculateStreamsLayout(), VertexLayouts::kVertexChannelsDefault);
        std::vector<uint32_t> triangles;
        GetTriangles(triangles);
        StrideIterator<Vector3f> positions = GetVertexBegin();
        StrideIterator<Vector3f> normals = GetNormalBegin();
        if (positions.ptr && normals.ptr)
            CalculateNormals(positions, triangles.data(), (int)vertexCount, (int)(triangles.size() / 3), normals);
    }
    SetChannelsDirty(1u << kShaderChannelNormal, false);
}

// Rewrites this mesh as the source seen through the matrix: positions, normals and tangents are
// transformed, while colours, texture coordinates, indices, sub-meshes and skin weights are
// copied.
void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    // Hold the source's record so that it stays as it is while this mesh is rewritten (the source
    // may share it, or be this mesh).
    SharedMeshData* from = source.AcquireSharedMeshData();
    // Must be compared before UnshareMeshData, which can give this mesh another record.
    const bool sameRecord = from == m_SharedMeshData;
    const VertexData& in = from->m_VertexData;
    const uint32_t count = in.GetVertexCount();
    const uint32_t channels = in.GetChannelMask();
    const uint8_t sourceFlags = source.m_MeshStateFlags;
    const AABB sourceBounds = source.m_LocalAABB;

    UnshareMeshData();
    VertexData& out = m_SharedMeshData->m_VertexData;
    // The third argument drops channels that only this mesh had: with positions and colours here
    // but positions and normals in the source, the colours go.
    out.Resize(count, channels, out.GetChannelMask() & ~channels, in.GetStreamsLayout(), in.GetChannelsLayout());

    if (in.HasChannel(kShaderChannelVertex))
    {
        StrideIterator<Vector3f> src = in.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
        StrideIterator<Vector3f> dst = out.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
        if (in.GetChannel(kShaderChannelVertex).format == kVertexFormatFloat32 &&
            in.GetChannel(kShaderChannelVertex).dimension >= 3)
            TransformPoints3x4(matrix, src.ptr, (size_t)src.stride, dst.ptr, (size_t)dst.stride, count);
    }
    const ChannelInfo& normal = in.GetChannel(kShaderChannelNormal);
    if (normal.format == kVertexFormatFloat32 && normal.dimension >= 3)
    {
        // The inverse transpose keeps normals perpendicular under uneven scale. With x scaled by
        // 2, the surface direction (1, -1, 0) becomes (2, -1, 0) and the normal (1, 1, 0) becomes
        // (0.5, 1, 0), whose dot product is still 0; the plain matrix would give (2, 1, 0) and 3.
        Matrix3x3f n(matrix);
        n.InvertTranspose();
        StrideIterator<Vector3f> src = in.MakeStrideIterator<Vector3f>(kShaderChannelNormal);
        StrideIterator<Vector3f> dst = out.MakeStrideIterator<Vector3f>(kShaderChannelNormal);
        for (uint32_t v = 0; v < count; ++v)
            dst[v] = NormalizeSafe(n.MultiplyVector3(src[v]), Vector3f(0, 0, 0));
    }
    const ChannelInfo& tangent = in.GetChannel(kShaderChannelTangent);
    if (tangent.format == kVertexFormatFloat32 && tangent.dimension >= 4)
    {
        // Tangents lie along the surface, so they take the plain matrix; w is a sign, not a
        // direction, and is passed through.
        const Matrix3x3f m(matrix);
        StrideIterator<Vector4f> src = in.MakeStrideIterator<Vector4f>(kShaderChannelTangent);
        StrideIterator<Vector4f> dst = out.MakeStrideIterator<Vector4f>(kShaderChannelTangent);
        for (uint32_t v = 0; v < count; ++v)
        {
            const Vector4f t = src[v];
            const Vector3f xyz = NormalizeSafe(m.MultiplyVector3(Vector3f(t.x, t.y, t.z)), Vector3f(0, 0, 0));
            dst[v] = Vector4f(xyz.x, xyz.y, xyz.z, t.w);
        }
    }
    // With a common record, unsharing has already left this mesh with the same indices and skin
    // weights.
    if (!sameRecord)
    {
        m_SharedMeshData->m_IndexBuffer = from->m_IndexBuffer;
        m_SharedMeshData->m_Skinning.m_Skin = from->m_Skinning.m_Skin;
    }
    m_SharedMeshData->m_SubMeshes = from->m_SubMeshes;
    // These channels do not depend on the matrix, so their data is copied unchanged.
    const uint32_t copied = channels & ((1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0) |
                                        (1u << kShaderChannelTexCoord1) | (1u << kShaderChannelTexCoord2) |
                                        (1u << kShaderChannelTexCoord3));
    if (copied)
        CopyVertexDataChannels(count, copied, in, out);

    // The swizzle flag describes the colour bytes just copied, so it comes from the source; the
    // other flags stay this mesh's own.
    m_MeshStateFlags = (uint8_t)((m_MeshStateFlags & ~kVertexColorsSwizzled) | (sourceFlags & kVertexColorsSwizzled));
    m_LocalAABB = sourceBounds;
    // The references into the source's record are last used above; it must not be released
    // earlier.
    from->Release(kMemVertexData);
    SetChannelsDirty(channels, true);
    ClearSkinCache();
}

// Takes over only indices and sub-meshes; the vertices stay. When this mesh already uses the given
// record there is nothing to copy, and just the swizzle flag and dirty state are updated.
void Mesh::CopyIndicesAndSubMeshes(const Mesh& source, const SharedMeshData& from)
{
    if (&from != m_SharedMeshData)
    {
        UnshareMeshData();
        m_SharedMeshData->m_IndexBuffer = from.m_IndexBuffer;
        m_SharedMeshData->m_SubMeshes = from.m_SubMeshes;
    }
    m_MeshStateFlags = (uint8_t)((m_MeshStateFlags & ~kVertexColorsSwizzled) | (source.m_MeshStateFlags & kVertexColorsSwizzled));
    SetChannelsDirty(1u, true);
}

// Converts half-float and signed-byte channels the device cannot read to 32-bit floats. The
// changes are gathered in a copy of the layout and applied by one Resize.
void Mesh::UpdateVertexFormat()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    VertexChannelsLayout layout = GetVertexData().GetChannelsLayout();
    uint32_t reformat = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!GetVertexData().HasChannel(c))
            continue;
        ChannelFormatDimension& f = layout.channels[c];
        const bool toFloat = (f.format == kVertexFormatFloat16 && !caps.hasHalfFloatVertices) ||
                             (f.format == kVertexFormatSNorm8 && !caps.hasSNorm8Vertices);
        if (!toFloat)
            continue;
        f.format = kVertexFormatFloat32;
        // Normals become exactly three floats whatever their packed dimension, while other
        // channels keep theirs: four signed bytes grow to 12 bytes for a normal but 16 for a
        // tangent.
        if (c == kShaderChannelNormal)
            f.dimension = 3;
        reformat |= 1u << c;
    }
    UnshareMeshData();
    m_SharedMeshData->m_VertexData.Resize(GetVertexCount(), reformat, 0, CalculateStreamsLayout(), layout);
    if (reformat)
        m_MeshStateFlags |= kVertexBuffersDirty;
    SwizzleVertexColorsIfNeeded(true);
}

void Mesh::SwizzleVertexColorsIfNeeded(bool /*convert*/)
{
    const ChannelInfo& colour = GetVertexData().GetChannel(kShaderChannelColor);
    // Only 8-bit colours have a byte order to track, so absent colours or another format clear the
    // flag.
    if (colour.dimension == 0 || colour.format != kVertexFormatUNorm8)
    {
        m_MeshStateFlags &= (uint8_t)~kVertexColorsSwizzled;
        return;
    }
    // Both byte orders are the same on this target: only the flag follows the device.
    if (GetGraphicsCaps().needsVertexColorSwizzle)
        m_MeshStateFlags |= kVertexColorsSwizzled;
    else
        m_MeshStateFlags &= (uint8_t)~kVertexColorsSwizzled;
}

void Mesh::ReloadToGfxDevice()
{
    m_MeshStateFlags |= kVertexBuffersDirty | kIndexBufferDirty;
    // A readable mesh, or one that still holds vertex data, is rebuilt from memory. Otherwise the
    // data has to be read from disk again, which happens only if a loader exists.
    if (m_IsReadable || GetVertexData().GetDataPtr() != nullptr)
        AwakeFromLoad(0);
    else if (ThreadedObjectLoader* loader = GetThreadedObjectLoader())
        loader->ReloadFromDisk(*this);
    SwizzleVertexColorsIfNeeded(true);
}

namespace
{
// The awake mode of objects made by code.
const AwakeFromLoadMode kAwakeFromCode = 4;
} // namespace

// Returns a mesh that belongs to the owner. A mesh with vertex data in memory is copied; a null
// one yields a new empty mesh named after the owner.
Mesh* Mesh::GetInstantiatedMesh(Mesh* mesh, Object& owner)
{
    // The owner's ID marks an instance made earlier, so repeated calls return the same mesh
    // instead of copying the copy.
    if (mesh != nullptr && mesh->m_OwnerInstanceID == owner.GetInstanceID())
        return mesh;
    // This only logs; the instance is still made.
    if (!IsWorldPlaying())
        DebugStringToFile("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak "
                          "meshes. Please use MeshFilter.sharedMesh instead.",
                          0, __FILE__, __LINE__, kLogModeError, owner.GetInstanceID());
    if (mesh != nullptr && mesh->GetVertexData().GetDataPtr() != nullptr)
    {
        Mesh* copy = (Mesh*)ProduceObjectOfType<Mesh>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(copy);
        CopySerialized(*mesh, *copy);
        // A mesh called "Rock" gives "Rock Instance".
        copy->SetName((std::string(mesh->GetName()) + " Instance").c_str());
        copy->m_OwnerInstanceID = owner.GetInstanceID();
        return copy;
    }
    Mesh* target = mesh;
    if (target == nullptr)
    {
        target = (Mesh*)ProduceObjectOfType<Mesh>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(target);
    }
    target->Reset();
    target->SetName(owner.GetName());
    target->m_OwnerInstanceID = owner.GetInstanceID();
    target->AwakeFromLoad(kAwakeFromCode);
    return target;
}
