#pragma once
// The mesh asset: vertex data, a 16-bit index buffer split into sub-meshes, bones and blend
// shapes. The heavy data lives in a reference-counted SharedMeshData that readers on other threads
// hold while the main thread changes the mesh: every writer unshares it first (copy on write).
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Meshes/CollisionMeshData.h"
#include "Runtime/Meshes/IntermediateUsers.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"

struct MessageIdentifier;

// A user's link into a mesh's user list; the user owns it and links and unlinks it itself.
struct MeshUserNode
{
    Object* user = nullptr;
    MeshUserNode* previous = nullptr;
    MeshUserNode* next = nullptr;
    bool linked = false;
};

class Mesh : public NamedObject
{
    DECLARE_OBJECT_CLASS(Mesh, NamedObject, 43, false, false)

public:
    enum StateFlags
    {
        kVertexBuffersDirty = 1 << 0,
        kIndexBufferDirty = 1 << 1,
        kMeshDynamic = 1 << 2,
        kMeshInternalLabel = 1 << 3,
        kVertexColorsSwizzled = 1 << 4
    };
    enum IndexFlags
    {
        kIndices16Bit = 1,
        kRebuildCollisionTriangles = 4,
        kOnlySizeSlice = 8,
        kWholeMeshRange = 16,
        kDontRecalculateBounds = 32
    };
    enum
    {
        kMaxVertexCount = 65536
    };

    Mesh(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Mesh() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;

    // Shared records.
    SharedMeshData* AcquireSharedMeshData() const;
    const SharedMeshData& GetSharedData() const { return *m_SharedMeshData; }
    void UnshareMeshData();

    // State.
    uint8_t GetStateFlags() const { return m_MeshStateFlags; }
    void ClearStateFlags(uint8_t flags) { m_MeshStateFlags &= (uint8_t)~flags; }
    void MarkDynamic() { m_MeshStateFlags |= kMeshDynamic; }
    // Meshes the engine makes for itself label their device buffers as its own.
    void MarkInternal() { m_MeshStateFlags |= kMeshInternalLabel; }
    bool CanAccessFromScript() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    // Whether the indices stay in memory after the upload.
    bool GetKeepIndices() const { return m_KeepIndices; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(uint8_t compression) { m_MeshCompression = compression; }
    int GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int flags) { m_MeshUsageFlags = flags; }
    uint32_t GetInternalMeshID() const { return m_InternalMeshID; }
    // The physics meshes colliders share (made on first request; null without a physics module).
    CollisionMeshData& GetCollisionMeshData() { return m_CollisionMesh; }
    void* GetSharedNxMesh() { return m_CollisionMesh.GetSharedNxMesh(*this); }
    void* GetSharedNxConvexMesh() { return m_CollisionMesh.GetSharedNxConvexMesh(*this); }
    void SetChannelsDirty(uint32_t channels, bool indicesChanged);

    // Users (renderers, colliders) receive "OnDidModifyMesh", "OnDidModifyMeshBounds" and
    // "OnDidModifyMeshDelete" with the mesh as the argument.
    void AddObjectUser(MeshUserNode& node);
    void RemoveObjectUser(MeshUserNode& node);
    void NotifyObjectUsers(const MessageIdentifier& message);
    // One-frame users holding the mesh by pointer hear of its deletion and of bounds changes.
    IntermediateUsers& GetIntermediateUsers() { return m_IntermediateUsers; }
    void Clear(bool keepVertexLayout);

    // Vertices.
    const VertexData& GetVertexData() const { return m_SharedMeshData->m_VertexData; }
    uint32_t GetVertexCount() const { return GetVertexData().GetVertexCount(); }
    uint32_t GetAvailableChannels() const { return GetVertexData().GetChannelMask(); }
    ChannelFormatDimension GetChannelType(int channel) const;
    VertexStreamsLayout CalculateStreamsLayout() const;
    void ResizeVertices(uint32_t vertexCount, uint32_t channels, uint32_t reformatChannels,
                        const VertexChannelsLayout& channelsLayout, const VertexStreamsLayout& streamsLayout);
    void ResizeVertices(uint32_t vertexCount, uint32_t channels);
    void CreateDefaultFormatChannel(int channel);
    void CreateCustomFormatChannel(int channel, int format, int dimension);
    void RemoveChannel(int channel);
    void InitChannelsToDefaultValues(uint32_t firstVertex, uint32_t count, uint32_t channels);

    template<class T>
    StrideIterator<T> GetChannelBegin(int channel, int format, int minimumDimension) const
    {
        const ChannelInfo& c = GetVertexData().GetChannel(channel);
        if (c.format != format || c.dimension < minimumDimension || c.dimension == 0)
            return StrideIterator<T>();
        return GetVertexData().MakeStrideIterator<T>(channel, 0);
    }
    StrideIterator<Vector3f> GetVertexBegin() const
    {
        return GetChannelBegin<Vector3f>(kShaderChannelVertex, kVertexFormatFloat32, 3);
    }
    StrideIterator<Vector3f> GetNormalBegin() const
    {
        return GetChannelBegin<Vector3f>(kShaderChannelNormal, kVertexFormatFloat32, 3);
    }
    StrideIterator<Vector4f> GetTangentBegin() const
    {
        return GetChannelBegin<Vector4f>(kShaderChannelTangent, kVertexFormatFloat32, 4);
    }
    StrideIterator<Vector2f> GetUvBegin(int set) const;
    StrideIterator<ColorRGBA32> GetColorBegin() const
    {
        return GetChannelBegin<ColorRGBA32>(kShaderChannelColor, kVertexFormatUNorm8, 4);
    }
    void ExtractVertexArray(Vector3f* out) const;
    void ExtractNormalArray(Vector3f* out) const;
    void ExtractColorArray(ColorRGBA32* out) const;
    // One value a vertex of the channel converted to fd (zeros when the mesh lacks the channel).
    void ExtractChannelArray(int channel, ChannelFormatDimension fd, void* out) const;

    void SetVertices(const Vector3f* positions, size_t count);
    void SetNormals(const Vector3f* normals, size_t count);
    void SetTangents(const Vector4f* tangents, size_t count);
    void SetUv(int set, const float* values, int dimension, size_t count);
    void SetUv(int set, const Vector2f* values, size_t count) { SetUv(set, (const float*)values, 2, count); }
    void SetColors(const ColorRGBA32* colors, size_t count);
    void SetColors(const ColorRGBAf* colors, size_t count);
    // Raw bytes of one stream; both record the stream's channels as changed.
    bool GetVertexData(void* destination, size_t elementSize, size_t count, int stream);
    bool SetVertexData(const void* source, size_t elementSize, size_t count, size_t destinationOffset, int stream);
    void SetBindposes(const Matrix4x4f* matrices, size_t count);
    bool SetBoneWeights(const BoneInfluence* influences, size_t count);
    const dynamic_array<Matrix4x4f>& GetBindposes() const { return m_SharedMeshData->m_Skinning.m_BindPose; }
    const dynamic_array<BoneInfluence>& GetBoneWeights() const { return m_SharedMeshData->m_Skinning.m_Skin; }
    const void* GetSkinInfluence(int bonesPerVertex) { return m_SharedMeshData->m_Skinning.GetSkinInfluence(bonesPerVertex); }
    bool VerifyBoneIndices(int boneCount);
    const dynamic_array<uint32_t>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    void SetBoneNameHashes(const uint32_t* hashes, size_t count) { m_BoneNameHashes.assign(hashes, hashes + count); }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }
    void ClearSkinCache();

    // Indices and sub-meshes.
    size_t GetSubMeshCount() const { return m_SharedMeshData->m_SubMeshes.size(); }
    const SubMesh& GetSubMesh(size_t index) const { return m_SharedMeshData->m_SubMeshes[index]; }
    void SetSubMeshCount(size_t count, bool recalculateBounds);
    uint32_t GetTotalIndexCount() const { return (uint32_t)(m_SharedMeshData->m_IndexBuffer.size() / 2); }
    const uint16_t* GetSubMeshBuffer16(size_t subMesh) const;
    bool SetIndicesComplex(const void* indices, uint32_t count, uint32_t subMesh, int topology, int flags);
    bool SetIndices(const uint32_t* indices, uint32_t count, uint32_t subMesh, int topology, bool calculateBounds = true)
    {
        return SetIndicesComplex(indices, count, subMesh, topology, calculateBounds ? 4 : 36);
    }
    bool SetIndices(const uint16_t* indices, uint32_t count, uint32_t subMesh, int topology, bool calculateBounds = true)
    {
        return SetIndicesComplex(indices, count, subMesh, topology, calculateBounds ? 5 : 37);
    }
    void SetIndexData(uint32_t subMesh, uint32_t count, const void* indices, int topology, int flags);
    void UpdateSubMeshVertexRange(uint32_t subMesh);
    bool ValidateVertexCount(uint32_t vertexCount, const uint16_t* indices, size_t count) const;
    void GetIndices(std::vector<uint32_t>& list, uint32_t subMesh) const;
    void AppendTriangles(std::vector<uint32_t>& list, uint32_t subMesh) const;
    static int AppendTriangles(std::vector<uint32_t>& list, uint32_t subMesh, const std::vector<SubMesh>& subMeshes,
                               const SharedMeshData& shared);
    void GetTriangles(std::vector<uint32_t>& list) const;
    void GetTriangles(std::vector<uint32_t>& list, uint32_t subMesh) const;
    uint32_t GetPrimitiveCount() const;
    // Real triangles: strips count without their degenerate joins; quads and lines count none.
    uint32_t CalculateTriangleCount() const;
    uint32_t GetTopologyMask() const;

    // Bounds.
    const AABB& GetBounds() const { return m_LocalAABB; }
    void SetBounds(const AABB& aabb);
    void SetBounds(uint32_t subMesh, const AABB& aabb);
    void RecalculateBounds();
    void RecalculateSubmeshBounds(uint32_t subMesh);
    // Area-weighted vertex normals of all triangles (line and point sub-meshes add none).
    void RecalculateNormals();
    // This mesh becomes source's vertices moved by matrix (normals and tangents turned and
    // normalised), with source's indices, sub-meshes, colours and texture coordinates.
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    // Takes from's index buffer and sub-meshes (from: a record of source the caller holds) and
    // source's colour byte order; the vertices are the caller's.
    void CopyIndicesAndSubMeshes(const Mesh& source, const SharedMeshData& from);
    // Bounds of the vertices each bone moves, in that bone's space; empty when a bone index is out
    // of range. Kept until positions, indices, bone weights or bind poses change.
    const dynamic_array<MinMaxAABB>& GetCachedBonesBounds();

    // Blend shapes.
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }
    void SwapBlendShapeData(const BlendShapeData& data);
    // The render thread deforms from this mesh's blend shapes and skin caches until the CPU fence
    // passes: whatever frees or rewrites them waits for it first.
    void SetRenderThreadReadFence(uint32_t fence) { m_RenderThreadReadFence = fence; }
    void WaitForRenderThreadReaders();

    // The owner's own copy of mesh (made on the first request; a new empty mesh for null).
    static Mesh* GetInstantiatedMesh(Mesh* mesh, Object& owner);
    int GetOwnerInstanceID() const { return m_OwnerInstanceID; }

    void ByteSwapIndices();

    // Device copy. Changes only set dirty bits; the next draw (or an explicit upload) brings the
    // device up to date. Without a current device nothing is uploaded and the bits stay.
    void UploadMeshData(bool noLongerReadable);
    void CreateMeshIfNeeded();
    void CreateMesh();
    void CheckIfBuffersLost();
    void UnloadFromGfxDevice();
    // Uploads again from the data in memory, or reloads the object from its file when it has none.
    void ReloadToGfxDevice();
    // Half-float and signed-byte channels become float32 where the device cannot read them; the
    // stream layout is taken afresh either way.
    void UpdateVertexFormat();
    void SwizzleVertexColorsIfNeeded(bool convert);
    void GetVertexBufferData(VertexBufferData& out) const;
    // False (and a cleared record) when there is nothing to draw.
    bool GetMeshBuffers(MeshBuffers& buffers, uint32_t shaderChannels, Mesh* additionalStreamsMesh = nullptr,
                        bool streamsOnly = false);
    DrawBuffersRange GetSubMeshDrawBuffersRange(size_t subMesh, bool hullOrDomainActive) const;
    // Bone influences as a vertex buffer for GPU skinning, made once per upload.
    GfxBuffer* QueryGpuSkinSourceBuffer(int bonesPerVertex);
    void InvalidateGpuSkinSourceBuffers();
    const SharedMeshRenderingData& GetRenderingData() const { return *m_RenderingData; }
    SharedMeshRenderingData* AcquireMeshRenderingData() const;
    void UnshareMeshRenderingData();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    uint32_t m_RenderThreadReadFence = 0;
    friend struct CompressedMesh;
    friend void OptimizeReorderVertexBuffer(Mesh& mesh);
    void RecalculateBoundsInternal();
    void RecalculateSubmeshBoundsInternal(uint32_t subMesh);
    // After reading: sub-meshes whose slice lies outside the index buffer or that reference a
    // vertex past the vertex count are emptied, with an error.
    void ValidateLoadedIndices();
    void LogError(const char* message) const;
    // Writes one value a vertex into a channel of the default format; null or no values remove it.
    template<class T>
    void SetDefaultFormatChannelValues(int channel, const T* values, size_t count);

    void ReleaseRenderingData();

    SharedMeshData* m_SharedMeshData;
    SharedMeshRenderingData* m_RenderingData;
    GfxBuffer* m_GpuSkinSourceBuffers[3] = {nullptr, nullptr, nullptr};
    uint8_t m_MeshCompression;
    bool m_IsReadable;
    bool m_KeepVertices;
    bool m_KeepIndices;
    uint8_t m_MeshStateFlags;
    AABB m_LocalAABB;
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes;
    dynamic_array<MinMaxAABB> m_CachedBonesBounds;
    uint32_t m_RootBoneNameHash;
    int m_MaxBoneIndex;
    int m_MeshUsageFlags;
    uint32_t m_InternalMeshID;
    int m_OwnerInstanceID;
    MeshUserNode* m_ObjectUsers = nullptr;
    IntermediateUsers m_IntermediateUsers;
    CollisionMeshData m_CollisionMesh;
};

void RegisterClass_Mesh();

// Area-weighted normals of the triangles, normalised (zero for a vertex in no triangle).
void CalculateNormals(StrideIterator<Vector3f> positions, const uint32_t* indices, int vertexCount,
                      int triangleCount, StrideIterator<Vector3f> normals);
