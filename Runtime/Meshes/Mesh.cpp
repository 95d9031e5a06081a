/*
 * Edits and answers questions about a mesh whose vertices, indices, sub-meshes and skin live in
 * one reference-counted record that other holders may share. The setters for vertices, colours and
 * indices call UnshareMeshData to get a private copy where needed, change it, and end with
 * SetChannelsDirty, which flags the device buffers, drops derived data and tells the mesh's users.
 * ClearSkinCache, Clear and the blend shape swap wait for the render thread's readers before they
 * touch what those may be reading. Indices are 16 bits wide, and the sub-meshes' slices lie back
 * to back in one byte buffer: ValidateLoadedIndices establishes that order and SetIndexData keeps
 * it.
 */
#include "Runtime/Meshes/Mesh.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Foundation/Startup/RuntimeStatic.h"
#include "Runtime/Foundation/Utilities/UniqueIDGenerator.h"
#include "Runtime/Meshes/MeshScripting.h"
#include "Runtime/Meshes/TriStripper.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"

namespace
{
const uint32_t kPositionBit = 1u << kShaderChannelVertex;

// Made on first use, destroyed with the other runtime statics at shut-down.
RuntimeStatic<UniqueIDGenerator> gMeshIDGenerator(kMemVertexData);
RegisterRuntimeInitializeAndCleanup gMeshIDGeneratorRegistration(nullptr, RuntimeStatic<UniqueIDGenerator>::StaticDestroy,
                                                                  0, &gMeshIDGenerator);

UniqueIDGenerator& MeshIDGenerator()
{
    return *gMeshIDGenerator;
}

void LogOutOfBounds(int channel)
{
    DebugStringToFile(Format("Mesh.%s is out of bounds. The supplied array needs to be the same size as the "
                             "Mesh.vertices array.",
                             MeshChannelPluralName(channel)),
                      0, __FILE__, __LINE__, kLogModeError);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Records

SharedMeshData::SharedMeshData() : m_IndexBuffer(kMemVertexData)
{
    // A new record starts with one sub-mesh, so that code addressing sub-mesh 0 has something to
    // work on.
    m_SubMeshes.push_back(SubMesh());
}

// The base is built afresh instead of copied, because the reference count belongs to the object
// and not to its contents. UnshareMeshData relies on the copy having a single owner.
SharedMeshData::SharedMeshData(const SharedMeshData& other)
    : ThreadSharedObject(), m_VertexData(other.m_VertexData, other.m_VertexData.GetChannelMask()),
      m_IndexBuffer(other.m_IndexBuffer), m_SubMeshes(other.m_SubMeshes), m_Skinning(other.m_Skinning)
{
}

// Gives the influences in the form for 1, 2 or 4 bones a vertex, and null for other counts or
// without a skin. The shorter forms are built on first request and kept, so changes to m_Skin must
// be followed by Mesh::ClearSkinCache, which also ends the life of pointers handed out here.
const void* MeshSkinningData::GetSkinInfluence(int bonesPerVertex)
{
    if (m_Skin.empty())
        return nullptr;
    if (bonesPerVertex == 4)
        return m_Skin.data();
    if (bonesPerVertex == 2)
    {
        // An empty array stands for "not built yet"; there is no separate flag.
        if (m_TwoBoneSkin.empty())
        {
            m_TwoBoneSkin.resize_uninitialized(m_Skin.size());
            for (size_t v = 0; v < m_Skin.size(); ++v)
            {
                const BoneInfluence& in = m_Skin[v];
                BoneInfluence2& out = m_TwoBoneSkin[v];
                out.boneIndex[0] = in.boneIndex[0];
                out.boneIndex[1] = in.boneIndex[1];
                // The first two slots are used as they stand, without looking for the heaviest,
                // and rescaled to add up to 1: weights 0.5 and 0.3 become 0.625 and 0.375.
                const float sum = in.weight[0] + in.weight[1];
                // Both weights zero: the whole vertex follows the first bone rather than becoming NaN.
                if (sum == 0.0f)
                {
                    out.weight[0] = 1.0f;
                    out.weight[1] = 0.0f;
                    continue;
                }
                const float r = 1.0f / sum;
                out.weight[0] = in.weight[0] * r;
                out.weight[1] = in.weight[1] * r;
            }
        }
        return m_TwoBoneSkin.data();
    }
    if (bonesPerVertex == 1)
    {
        if (m_OneBoneSkin.empty())
        {
            m_OneBoneSkin.resize_uninitialized(m_Skin.size());
            // With a single bone the weight is always 1, so only the index is stored.
            for (size_t v = 0; v < m_Skin.size(); ++v)
                m_OneBoneSkin[v] = m_Skin[v].boneIndex[0];
        }
        return m_OneBoneSkin.data();
    }
    return nullptr;
}

void BlendShapeData::Clear()
{
    vertices.clear();
    shapes.clear();
    channels.clear();
    fullWeights.clear();
}

// Returns true when something was wrong and the lists were rebuilt, false when they were left
// alone. Either way, what remains can be indexed without further checks against this vertex count.
bool BlendShapeData::Validate(uint32_t meshVertexCount)
{
    // A frame is usable when its deltas lie inside the delta list and move existing vertices.
    std::vector<bool> frameUsable(shapes.size(), true);
    bool bad = false;
    for (size_t f = 0; f < shapes.size(); ++f)
    {
        const BlendShape& s = shapes[f];
        // Adding in 64 bits keeps a huge firstVertex from wrapping round to a small sum that would
        // pass.
        bool usable = (uint64_t)s.firstVertex + s.vertexCount <= vertices.size();
        for (uint32_t v = 0; usable && v < s.vertexCount; ++v)
            usable = vertices[s.firstVertex + v].index < meshVertexCount;
        frameUsable[f] = usable;
        bad = bad || !usable;
    }
    // A frame needs both a shape and a weight, so the shorter list sets the limit: 5 shapes with 4
    // weights leave frames 0 to 3.
    const uint64_t frameLimit = std::min<uint64_t>(shapes.size(), fullWeights.size());
    for (const BlendShapeChannel& c : channels)
        bad = bad || c.frameIndex < 0 || c.frameCount < 0 || (uint64_t)c.frameIndex + (uint64_t)c.frameCount > frameLimit;
    for (const BlendShapeVertex& v : vertices)
        bad = bad || v.index >= meshVertexCount; // a delta no frame uses
    if (!bad)
        return false;

    // Frames and channels refer to each other by position: rebuild the lists from the channels whose
    // range is sound, each keeping its usable frames (in order, with their weights) and their deltas.
    // A channel left without a frame goes.
    BlendShapeData kept;
    for (const BlendShapeChannel& c : channels)
    {
        if (c.frameIndex < 0 || c.frameCount < 0 || (uint64_t)c.frameIndex + (uint64_t)c.frameCount > frameLimit)
            continue;
        BlendShapeChannel channel = c;
        // The channel now points at the end of the new list, where its surviving frames are
        // appended. If it had frames 2 to 4 and 3 is unusable, its frameCount becomes 2 and the
        // frames stay consecutive.
        channel.frameIndex = (int32_t)kept.shapes.size();
        channel.frameCount = 0;
        for (int32_t f = c.frameIndex; f < c.frameIndex + c.frameCount; ++f)
        {
            if (!frameUsable[f])
                continue;
            BlendShape frame = shapes[f];
            frame.firstVertex = (uint32_t)kept.vertices.size();
            // The deltas are copied per frame, so frames that shared a stretch of the old list, or
            // channels that shared a frame, each get their own copy.
            kept.vertices.insert(kept.vertices.end(), vertices.data() + shapes[f].firstVertex,
                                 vertices.data() + shapes[f].firstVertex + shapes[f].vertexCount);
            kept.shapes.push_back(frame);
            kept.fullWeights.push_back(fullWeights[f]);
            ++channel.frameCount;
        }
        if (channel.frameCount > 0)
            kept.channels.push_back(channel);
    }
    // The old lists are read up to this point, so they are replaced only once the new ones are
    // complete.
    vertices.swap(kept.vertices);
    shapes.swap(kept.shapes);
    channels.swap(kept.channels);
    fullWeights.swap(kept.fullWeights);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Life

Mesh::Mesh(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_SharedMeshData(OSTRA_NEW(SharedMeshData, kMemVertexData)()),
      m_RenderingData(OSTRA_NEW(SharedMeshRenderingData, kMemVertexData)()), m_MeshCompression(0),
      m_IsReadable(true), m_KeepVertices(false), m_KeepIndices(false),
      m_MeshStateFlags(kVertexBuffersDirty | kIndexBufferDirty), m_BoneNameHashes(label), m_CachedBonesBounds(label),
      m_RootBoneNameHash(0), m_MaxBoneIndex(-1), m_MeshUsageFlags(0), m_InternalMeshID(0), m_OwnerInstanceID(0)
{
}

Mesh::~Mesh()
{
    // These users hold the mesh by plain pointer and must let go before it disappears. After
    // MainThreadCleanup the record pointer below is already null, so the record is not released a
    // second time.
    m_IntermediateUsers.Notify(kIntermediateNotifyAssetDeleted);
    // Objects destroyed without the main-thread clean-up still give their record back.
    if (m_SharedMeshData)
        m_SharedMeshData->Release(kMemVertexData);
    ReleaseRenderingData();
}

// Links the node at the head of an intrusive list: nothing is allocated, and the node must stay
// alive until it is unlinked.
void Mesh::AddObjectUser(MeshUserNode& node)
{
    // Adding a node twice just moves it to the front. The removal adjusts only this mesh's head,
    // so a node linked to another mesh has to be removed there first.
    RemoveObjectUser(node);
    node.previous = nullptr;
    node.next = m_ObjectUsers;
    if (m_ObjectUsers)
        m_ObjectUsers->previous = &node;
    m_ObjectUsers = &node;
    node.linked = true;
}

void Mesh::RemoveObjectUser(MeshUserNode& node)
{
    // The flag is needed because a lone node has null neighbours both when linked and when not. It
    // also makes repeated removal harmless.
    if (!node.linked)
        return;
    if (m_ObjectUsers == &node)
        m_ObjectUsers = node.next;
    if (node.previous)
        node.previous->next = node.next;
    if (node.next)
        node.next->previous = node.previous;
    node.previous = node.next = nullptr;
    node.linked = false;
}

void Mesh::NotifyObjectUsers(const MessageIdentifier& message)
{
    // Messages are told apart by the address of their identifier object. The intermediate users
    // know just these two events and hear of them before the object users do.
    if (&message == &kDidDeleteMesh)
        m_IntermediateUsers.Notify(kIntermediateNotifyAssetDeleted);
    else if (&message == &kDidModifyBounds)
        m_IntermediateUsers.Notify(kIntermediateNotifyBoundsChanged);
    for (MeshUserNode* node = m_ObjectUsers; node != nullptr;)
    {
        // Saving the next node covers a user that unlinks itself; a callback must not unlink the
        // node that follows it.
        MeshUserNode* next = node->next; // a user may unlink itself
        MessageData data;
        data.SetPointer(this, kClassID_Mesh);
        if (node->user)
            SendMessageDirect(*node->user, message, data);
        node = next;
    }
}

void Mesh::MainThreadCleanup()
{
    // The wait precedes everything else, since the steps below free data the render thread may be
    // using.
    WaitForRenderThreadReaders();
    // Users are told while the record still exists, so they can look at the mesh one last time.
    NotifyObjectUsers(kDidDeleteMesh);
    // Detaches the users that did not unlink themselves. Clearing their flag turns a later
    // RemoveObjectUser into a no-op, so their nodes never reach back into a destroyed mesh.
    while (m_ObjectUsers)
    {
        MeshUserNode* node = m_ObjectUsers;
        m_ObjectUsers = node->next;
        node->previous = node->next = nullptr;
        node->linked = false;
    }
    UnloadFromGfxDevice();
    ReleaseRenderingData();
    if (m_SharedMeshData)
        m_SharedMeshData->Release(kMemVertexData);
    // The destructor tests this pointer to see whether the release is still due.
    m_SharedMeshData = nullptr;
    // Zero means that no ID was assigned, as for a mesh that never went through AwakeFromLoad.
    if (m_InternalMeshID != 0)
        MeshIDGenerator().DestroyPureIndex(m_InternalMeshID);
    m_InternalMeshID = 0;
}

void Mesh::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    m_CollisionMesh.AwakeFromLoadThreaded(*this);
}

void Mesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_CollisionMesh.AwakeFromLoad(mode);
    // A mesh can awake more than once and keeps the ID from the first time.
    if (m_InternalMeshID == 0)
        m_InternalMeshID = MeshIDGenerator().CreatePureIndex();
    UploadMeshData(!m_IsReadable);
}

// The caller owns one reference and must release it. While it is held, UnshareMeshData gives the
// mesh a new record before an edit, so the holder goes on reading the old one.
SharedMeshData* Mesh::AcquireSharedMeshData() const
{
    m_SharedMeshData->AddRef();
    return m_SharedMeshData;
}

// Copies on write. Pointers, iterators and references into the record that were taken before this
// call may belong to the old one afterwards and have to be fetched again.
void Mesh::UnshareMeshData()
{
    // A count of 1 means the mesh is the sole holder and can edit in place.
    if (m_SharedMeshData->GetRefCount() == 1)
        return;
    SharedMeshData* copy = OSTRA_NEW(SharedMeshData, kMemVertexData)(*m_SharedMeshData);
    m_SharedMeshData->Release(kMemVertexData);
    m_SharedMeshData = copy;
}

void Mesh::LogError(const char* message) const
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
}

// Ends an edit: flags the buffers, drops what was derived from the old data and tells the users.
// With no channels and no index change it still sends the message, which SetBoneWeights uses.
void Mesh::SetChannelsDirty(uint32_t channels, bool indicesChanged)
{
    if (channels)
        m_MeshStateFlags |= kVertexBuffersDirty;
    if (indicesChanged)
        m_MeshStateFlags |= kIndexBufferDirty;
    // Collision data and per-bone boxes depend on positions and triangles, so a change to normals
    // or colours alone leaves them in place.
    if (indicesChanged || (channels & kPositionBit))
    {
        m_CollisionMesh.VertexDataHasChanged();
        m_CachedBonesBounds.clear();
    }
    NotifyObjectUsers(kDidModifyMesh);
}

// Has to run whenever the skin changes, because the shorter influence forms, the per-bone boxes
// and the remembered largest bone index are all computed from it.
void Mesh::ClearSkinCache()
{
    // The render thread's deformation may still read the caches.
    WaitForRenderThreadReaders();
    m_CachedBonesBounds.clear();
    m_SharedMeshData->m_Skinning.m_TwoBoneSkin.clear();
    m_SharedMeshData->m_Skinning.m_OneBoneSkin.clear();
    m_MaxBoneIndex = -1;
    InvalidateGpuSkinSourceBuffers();
}

// Remembers the largest index and not the verdict, so a different bone count needs no new scan:
// with a largest index of 7, 8 bones pass and 7 fail. The stored value is -1 before a scan and -2
// once a negative index was found.
bool Mesh::VerifyBoneIndices(int boneCount)
{
    if (m_MaxBoneIndex == -2)
        return false;
    if (m_MaxBoneIndex >= 0)
        return m_MaxBoneIndex < boneCount;
    // Set before the scan, so that the early return below leaves the failure on record.
    m_MaxBoneIndex = -2;
    int maximum = 0;
    // All four slots are tested, including those with zero weight. An empty skin yields 0 as its
    // largest index and thus still asks for at least one bone.
    for (const BoneInfluence& b : m_SharedMeshData->m_Skinning.m_Skin)
        for (int i = 0; i < 4; ++i)
        {
            if (b.boneIndex[i] < 0)
                return false;
            maximum = std::max(maximum, (int)b.boneIndex[i]);
        }
    m_MaxBoneIndex = maximum;
    return maximum < boneCount;
}

void Mesh::Clear(bool keepVertexLayout)
{
    // Blend shapes, bone weights and caches go: the render thread's deformation reads them.
    WaitForRenderThreadReaders();
    UnshareMeshData();
    // Read before the vertices go, because SetChannelsDirty at the end needs to know which
    // channels were there.
    const uint32_t previous = GetAvailableChannels();
    SharedMeshData& d = *m_SharedMeshData;
    d.m_SubMeshes.clear();
    d.m_SubMeshes.push_back(SubMesh());
    m_Shapes.Clear();
    d.m_IndexBuffer.clear();
    if (GetVertexCount() != 0)
    {
        // Resizing to zero vertices keeps the channels, so that new vertices find the same layout;
        // the other branch discards the layout too.
        if (keepVertexLayout)
            ResizeVertices(0, previous);
        else
        {
            VertexData empty;
            // The old data ends up in the local object and is freed at the end of the block.
            d.m_VertexData.Swap(empty);
            m_MeshStateFlags |= kVertexBuffersDirty;
        }
    }
    d.m_Skinning.m_Skin.clear();
    m_MeshStateFlags &= (uint8_t)~kVertexColorsSwizzled;
    ClearSkinCache();
    SetChannelsDirty(previous, true);
}

// ---------------------------------------------------------------------------------------------
// Vertices

ChannelFormatDimension Mesh::GetChannelType(int channel) const
{
    const ChannelInfo& c = GetVertexData().GetChannel(channel);
    return ChannelFormatDimension{c.format, c.dimension};
}

VertexStreamsLayout Mesh::CalculateStreamsLayout() const
{
    // Skin or blend shapes call for the split layout, which is why code that adds or removes bone
    // weights has to resize the vertex data afterwards.
    if (!m_SharedMeshData->m_Skinning.m_Skin.empty() || !m_Shapes.channels.empty())
        return VertexLayouts::kVertexStreamsSkinnedHotColdSplit;
    VertexStreamsLayout layout = GetVertexData().GetStreamsLayout();
    // Stream 0 takes every channel the other three do not claim, so a channel added later always
    // has a stream to go to.
    layout.channelMasks[0] = kShaderChannelsAll & ~(layout.channelMasks[1] | layout.channelMasks[2] | layout.channelMasks[3]);
    return layout;
}

// Brings the vertex data to the given count and exactly the given channels, remaking those named
// in reformatChannels. It flags the vertex buffer but sends no message; telling the users is left
// to the caller.
void Mesh::ResizeVertices(uint32_t vertexCount, uint32_t channels, uint32_t reformatChannels,
                          const VertexChannelsLayout& channelsLayout, const VertexStreamsLayout& streamsLayout)
{
    const uint32_t current = GetAvailableChannels();
    // Nothing to do means no wait and no copy. A changed format alone is noticed only through
    // reformatChannels, so callers must name the channel there.
    if (vertexCount == GetVertexCount() && reformatChannels == 0 && channels == current)
        return;
    // The bone weights resize below, under the render thread's deformation.
    WaitForRenderThreadReaders();
    UnshareMeshData();
    // The second argument holds channels to create or remake, the third those to drop. Going from
    // position and normal to position and texture coordinates creates the latter and drops the
    // normal.
    m_SharedMeshData->m_VertexData.Resize(vertexCount, reformatChannels | (channels & ~current), current & ~channels,
                                          streamsLayout, channelsLayout);
    dynamic_array<BoneInfluence>& skin = m_SharedMeshData->m_Skinning.m_Skin;
    if (!skin.empty())
    {
        const size_t old = skin.size();
        skin.resize_uninitialized(vertexCount);
        // The skin keeps one entry per vertex; new vertices get zero weights instead of leftover
        // memory.
        if (vertexCount > old)
            memset(skin.data() + old, 0, (vertexCount - old) * sizeof(BoneInfluence));
        // The 1- and 2-bone forms and the GPU skin source were made for the old count.
        if (vertexCount != old)
            ClearSkinCache();
    }
    m_MeshStateFlags |= kVertexBuffersDirty;
}

void Mesh::ResizeVertices(uint32_t vertexCount, uint32_t channels)
{
    ResizeVertices(vertexCount, channels, 0, VertexLayouts::kVertexChannelsDefault, CalculateStreamsLayout());
}

// Makes the channel but neither fills it nor marks anything dirty. The setters write the values
// next and finish with SetChannelsDirty.
void Mesh::CreateDefaultFormatChannel(int channel)
{
    UnshareMeshData();
    m_SharedMeshData->m_VertexData.Resize(GetVertexCount(), 1u << channel, 0, CalculateStreamsLayout(),
                                          VertexLayouts::kVertexChannelsDefault);
}

void Mesh::CreateCustomFormatChannel(int channel, int format, int dimension)
{
    UnshareMeshData();
    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    layout.channels[channel] = ChannelFormatDimension{(uint8_t)format, (uint8_t)dimension};
    m_SharedMeshData->m_VertexData.Resize(GetVertexCount(), 1u << channel, 0, CalculateStreamsLayout(), layout);
}

void Mesh::RemoveChannel(int channel)
{
    UnshareMeshData();
    m_SharedMeshData->m_VertexData.Resize(GetVertexCount(), 0, 1u << channel, CalculateStreamsLayout(),
                                          VertexLayouts::kVertexChannelsDefault);
}

// Writes into the record in place, so the caller must already have called UnshareMeshData.
void Mesh::InitChannelsToDefaultValues(uint32_t firstVertex, uint32_t count, uint32_t channels)
{
    ClearVertexDataChannels(firstVertex, count, channels, m_SharedMeshData->m_VertexData);
}

StrideIterator<Vector2f> Mesh::GetUvBegin(int set) const
{
    if (set < 0 || set > 3 || GetVertexData().GetDataPtr() == nullptr)
        return StrideIterator<Vector2f>();
    return GetChannelBegin<Vector2f>(kShaderChannelTexCoord0 + set, kVertexFormatFloat32, 2);
}

namespace
{
// Shared by the array getters: copies one channel into a tightly packed array in the requested
// format. The caller provides room for one element per vertex.
void ExtractChannel(const VertexData& data, int channel, ChannelFormatDimension fd, void* out)
{
    VertexDataInfo destination;
    destination.SetAsSingleChannel(out, data.GetVertexCount(), channel, fd);
    // A missing channel gives zeros and not an error, so the output is filled in either case.
    if (data.GetDataPtr() == nullptr || !data.HasChannel(channel))
    {
        memset(out, 0, destination.GetDataSize());
        return;
    }
    CopyVertexDataChannels(data.GetVertexCount(), 1u << channel, data, destination);
}
} // namespace

void Mesh::ExtractVertexArray(Vector3f* out) const
{
    ExtractChannel(GetVertexData(), kShaderChannelVertex, {kVertexFormatFloat32, 3}, out);
}

void Mesh::ExtractNormalArray(Vector3f* out) const
{
    ExtractChannel(GetVertexData(), kShaderChannelNormal, {kVertexFormatFloat32, 3}, out);
}

void Mesh::ExtractColorArray(ColorRGBA32* out) const
{
    ExtractChannel(GetVertexData(), kShaderChannelColor, {kVertexFormatUNorm8, 4}, out);
}

void Mesh::ExtractChannelArray(int channel, ChannelFormatDimension fd, void* out) const
{
    ExtractChannel(GetVertexData(), channel, fd, out);
}

// Replaces the positions and, if the number differs, resizes the whole mesh with them. Both
// refusals come before any change, so a rejected array leaves the mesh as it was.
void Mesh::SetVertices(const Vector3f* positions, size_t count)
{
    // The limit is that of 16-bit indices; the message has always named 65000.
    if (count >= kMaxVertexCount)
    {
        LogError("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        return;
    }
    const uint32_t oldCount = GetVertexCount();
    // Only shrinking can leave an index without its vertex. Passing null checks the mesh's whole
    // index buffer.
    if (count < oldCount && !ValidateVertexCount((uint32_t)count, nullptr, 0))
    {
        LogError("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the "
                 "triangles array.");
        return;
    }
    UnshareMeshData();
    if (count != oldCount)
    {
        ResizeVertices((uint32_t)count, GetAvailableChannels() | kPositionBit);
        // Asked for again because the resize may have added the position channel.
        const uint32_t others = GetAvailableChannels() & ~kPositionBit;
        // Vertices gained by growing have no values in the other channels: from 100 to 120,
        // numbers 100 to 119 receive defaults.
        if (oldCount != 0 && count > oldCount && others)
            InitChannelsToDefaultValues(oldCount, (uint32_t)count - oldCount, others);
    }
    // Positions may have been stored in another format; the loop below writes three floats each
    // and needs the default one.
    CreateDefaultFormatChannel(kShaderChannelVertex);
    StrideIterator<Vector3f> it = GetVertexBegin();
    for (size_t i = 0; i < count; ++i, ++it)
        *it = positions[i];
    SetChannelsDirty(kPositionBit, false);
    // With an unchanged count the bounds are left alone, so a caller that only moves vertices
    // follows up with RecalculateBounds or SetBounds.
    if (count != oldCount)
        RecalculateBounds();
}

// T must have the memory layout of the channel's default format, since values are assigned through
// a typed iterator.
template<class T>
void Mesh::SetDefaultFormatChannelValues(int channel, const T* values, size_t count)
{
    UnshareMeshData();
    if (values == nullptr || count == 0)
        RemoveChannel(channel);
    else
    {
        // A wrong count is logged and the channel keeps its old contents; no message is sent.
        if (count != GetVertexCount())
        {
            LogOutOfBounds(channel);
            return;
        }
        CreateDefaultFormatChannel(channel);
        StrideIterator<T> it = GetVertexData().MakeStrideIterator<T>(channel);
        for (size_t i = 0; i < count; ++i, ++it)
            *it = values[i];
    }
    SetChannelsDirty(1u << channel, false);
}

void Mesh::SetNormals(const Vector3f* normals, size_t count)
{
    SetDefaultFormatChannelValues(kShaderChannelNormal, normals, count);
}

void Mesh::SetTangents(const Vector4f* tangents, size_t count)
{
    SetDefaultFormatChannelValues(kShaderChannelTangent, tangents, count);
}

void Mesh::SetUv(int set, const float* values, int dimension, size_t count)
{
    // Bad sets and dimensions are ignored without a log entry.
    if (set < 0 || set > 3 || dimension < 1 || dimension > 4)
        return;
    const int channel = kShaderChannelTexCoord0 + set;
    UnshareMeshData();
    if (values == nullptr || count == 0)
        RemoveChannel(channel);
    else
    {
        if (count != GetVertexCount())
        {
            LogOutOfBounds(channel);
            return;
        }
        VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
        layout.channels[channel] = ChannelFormatDimension{kVertexFormatFloat32, (uint8_t)dimension};
        // The channel is also passed as one to reformat: if it exists already and the count is the
        // same, ResizeVertices would otherwise return early and a change from 2 to 3 floats would
        // be lost.
        ResizeVertices((uint32_t)count, GetAvailableChannels() | (1u << channel), 1u << channel, layout,
                       CalculateStreamsLayout());
        StrideIterator<float> it = GetVertexData().MakeStrideIterator<float>(channel);
        // The source is tightly packed, so vertex i starts at float i * dimension, while the
        // iterator steps by the stream's stride.
        for (size_t i = 0; i < count; ++i, ++it)
            memcpy(it.ptr, values + i * dimension, 4 * dimension);
    }
    SetChannelsDirty(1u << channel, false);
}

namespace
{
// Both colour forms: null or no colours drop the channel, a count other than the vertex count is
// refused, and the channel is made in the colours' own format. This target's devices read colours
// in their canonical byte order, so they are never swizzled.
template<class Color>
void WriteMeshColors(Mesh& mesh, const Color* colors, size_t count)
{
    mesh.UnshareMeshData();
    if (colors == nullptr || count == 0)
    {
        mesh.RemoveChannel(kShaderChannelColor);
        mesh.SetChannelsDirty(1u << kShaderChannelColor, false);
        mesh.ClearStateFlags(Mesh::kVertexColorsSwizzled);
        return;
    }
    if (count != mesh.GetVertexCount())
    {
        LogOutOfBounds(kShaderChannelColor);
        return;
    }
    // The channel's element must be as large as Color, because the loop assigns whole colours: 16
    // bytes for the float form, 4 for the byte form.
    if (std::is_same<Color, ColorRGBAf>::value)
        mesh.CreateCustomFormatChannel(kShaderChannelColor, kVertexFormatFloat32, 4);
    else
        mesh.CreateDefaultFormatChannel(kShaderChannelColor);
    mesh.ClearStateFlags(Mesh::kVertexColorsSwizzled);
    StrideIterator<Color> it = mesh.GetVertexData().MakeStrideIterator<Color>(kShaderChannelColor);
    for (size_t i = 0; i < count; ++i, ++it)
        *it = colors[i];
    mesh.SetChannelsDirty(1u << kShaderChannelColor, false);
}
} // namespace

void Mesh::SetColors(const ColorRGBA32* colors, size_t count)
{
    WriteMeshColors(*this, colors, count);
}

void Mesh::SetColors(const ColorRGBAf* colors, size_t count)
{
    WriteMeshColors(*this, colors, count);
}

// Copies one whole stream with its channels interleaved, as it lies in memory. The count must
// equal the vertex count; partial reads are refused.
bool Mesh::GetVertexData(void* destination, size_t elementSize, size_t count, int stream)
{
    if (stream < 0 || stream >= kMaxVertexStreams)
    {
        LogError("Invalid stream index in GetVertexData");
        return false;
    }
    const StreamInfo& info = GetVertexData().GetStream(stream);
    // The element has to match the stream's stride, for example 24 bytes for a position and a
    // normal of three floats each.
    if (elementSize != info.stride)
    {
        DebugStringToFile(Format("Array in GetVertexData() has wrong element size. Got %zu but expected %d.", elementSize,
                                 (int)info.stride),
                          0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    if (count != GetVertexCount())
    {
        DebugStringToFile(Format("Array in GetVertexData() has wrong size. Got %zu but expected %zu.", count,
                                 (size_t)GetVertexCount()),
                          0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    if (count && GetVertexData().GetDataPtr())
        memcpy(destination, GetVertexData().GetDataPtr() + info.offset, elementSize * count);
    // Callers may write through what they read: the stream is uploaded again.
    SetChannelsDirty(info.channelMask, false);
    return true;
}

bool Mesh::SetVertexData(const void* source, size_t elementSize, size_t count, size_t destinationOffset, int stream)
{
    if (stream < 0 || stream >= kMaxVertexStreams)
    {
        LogError("Invalid stream index in SetVertexData");
        return false;
    }
    const StreamInfo& info = GetVertexData().GetStream(stream);
    if (elementSize != info.stride)
    {
        DebugStringToFile(Format("Array in SetVertexData() has wrong element size. Got %zu but expected %d.", elementSize,
                                 (int)info.stride),
                          0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    if (destinationOffset > GetVertexCount())
    {
        LogError("Invalid destOffset in SetVertexDataRange()");
        return false;
    }
    // Written as a subtraction so that a huge count cannot overflow the sum; the check above
    // ensures it does not go below zero. With 100 vertices and an offset of 90, at most 10 fit.
    if (count > GetVertexCount() - destinationOffset)
    {
        LogError("Invalid count in SetVertexDataRange()");
        return false;
    }
    UnshareMeshData();
    // The stream is looked up again because unsharing may have replaced the record, and the
    // earlier reference would then describe the old one.
    const StreamInfo& unshared = GetVertexData().GetStream(stream);
    // The start is the stream's own offset plus whole strides: vertex 10 at a stride of 24 lies
    // 240 bytes into the stream.
    if (count && GetVertexData().GetDataPtr())
        memcpy(GetVertexData().GetDataPtr() + unshared.offset + destinationOffset * unshared.stride, source,
               elementSize * count);
    SetChannelsDirty(unshared.channelMask, false);
    return true;
}

void Mesh::SetBindposes(const Matrix4x4f* matrices, size_t count)
{
    UnshareMeshData();
    m_SharedMeshData->m_Skinning.m_BindPose.assign(matrices, matrices + count);
    // The per-bone bounds are in bind-pose space: new poses make them stale.
    m_CachedBonesBounds.clear();
}

// No influences at all removes the skin; otherwise there must be one for each vertex. A refused
// count leaves the weights as they were, and the caches cleared beforehand are built again on
// demand.
bool Mesh::SetBoneWeights(const BoneInfluence* influences, size_t count)
{
    UnshareMeshData();
    ClearSkinCache();
    dynamic_array<BoneInfluence>& skin = m_SharedMeshData->m_Skinning.m_Skin;
    if (count == 0)
        skin.clear();
    else if (count != GetVertexCount())
    {
        LogError("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                 "Mesh.vertices array.");
        return false;
    }
    else
    {
        skin.assign(influences, influences + count);
        SetChannelsDirty(0, false);
    }
    // Bone weights move the skinned channels into their own stream.
    UnshareMeshData();
    // Nothing is added or removed here; the channels keep their formats and are only spread over
    // the streams that CalculateStreamsLayout now chooses.
    m_SharedMeshData->m_VertexData.Resize(GetVertexCount(), 0, 0, CalculateStreamsLayout(),
                                          GetVertexData().GetChannelsLayout());
    return true;
}

// ---------------------------------------------------------------------------------------------
// Indices

const uint16_t* Mesh::GetSubMeshBuffer16(size_t subMesh) const
{
    const dynamic_array<uint8_t>& buffer = m_SharedMeshData->m_IndexBuffer;
    const SubMesh& s = m_SharedMeshData->m_SubMeshes[subMesh];
    // Null is returned as well for an empty sub-mesh at the very end, whose start equals the
    // buffer size. An empty one in the middle gets a pointer to its successor's indices, so
    // callers must go by indexCount.
    if (buffer.empty() || s.firstByte >= buffer.size())
        return nullptr;
    return (const uint16_t*)(buffer.data() + s.firstByte);
}

void Mesh::SetSubMeshCount(size_t count, bool recalculateBounds)
{
    UnshareMeshData();
    SharedMeshData& d = *m_SharedMeshData;
    if (count == 0)
    {
        d.m_IndexBuffer.clear();
        d.m_SubMeshes.clear();
    }
    else if (count < d.m_SubMeshes.size())
    {
        // Cuts at the start of the first dropped slice, which removes exactly the dropped ones
        // because slices lie in sub-mesh order.
        d.m_IndexBuffer.resize_uninitialized(std::min<size_t>(d.m_SubMeshes[count].firstByte, d.m_IndexBuffer.size()));
        d.m_SubMeshes.resize(count);
    }
    else if (count > d.m_SubMeshes.size())
    {
        SubMesh added;
        // New sub-meshes all begin at the end of the buffer, which keeps the slices back to back.
        added.firstByte = (uint32_t)d.m_IndexBuffer.size();
        d.m_SubMeshes.resize(count, added);
        if (recalculateBounds)
            RecalculateBounds();
    }
    // The device copy follows the shortened or emptied index buffer at the next upload.
    SetChannelsDirty(0, true);
}

// Tells whether every index lies below vertexCount. Null stands for the mesh's own buffer, and an
// empty list passes.
bool Mesh::ValidateVertexCount(uint32_t vertexCount, const uint16_t* indices, size_t count) const
{
    if (indices == nullptr)
    {
        indices = (const uint16_t*)m_SharedMeshData->m_IndexBuffer.data();
        count = m_SharedMeshData->m_IndexBuffer.size() / 2;
    }
    // The largest index of each block of 32, without a branch inside the block, so the compiler turns
    // the block into vector maxima; loaded meshes check every index this way.
    const size_t kBlock = 32;
    size_t i = 0;
    for (; i + kBlock <= count; i += kBlock)
    {
        uint16_t largest = 0;
        for (size_t j = 0; j < kBlock; ++j)
            largest = indices[i + j] > largest ? indices[i + j] : largest;
        if (largest >= vertexCount)
            return false;
    }
    // Handles what is left after the full blocks: of 70 indices, 64 go through two blocks and 6
    // through here.
    for (; i < count; ++i)
        if (indices[i] >= vertexCount)
            return false;
    return true;
}

// Checks everything before it changes a slice, so a refused list leaves the old indices in place.
// Afterwards it updates the vertex range and, unless told otherwise, the sub-mesh's bounds.
bool Mesh::SetIndicesComplex(const void* indices, uint32_t count, uint32_t subMesh, int topology, int flags)
{
    UnshareMeshData();
    if (indices == nullptr && count != 0 && !(flags & kOnlySizeSlice))
    {
        LogError("failed setting triangles. triangles is NULL");
        return false;
    }
    if (subMesh >= GetSubMeshCount())
    {
        LogError("Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    // Only triangle lists are held to a multiple; leftover indices of other topologies are ignored
    // by the counting code.
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        LogError("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    if (!(flags & kOnlySizeSlice))
    {
        const uint32_t vertexCount = GetVertexCount();
        bool inside = true;
        for (uint32_t i = 0; i < count && inside; ++i)
        {
            // The caller's width comes from the flag. Since each index is below the vertex count
            // here, SetIndexData can narrow 32-bit values without loss.
            const uint32_t index = (flags & kIndices16Bit) ? ((const uint16_t*)indices)[i] : ((const uint32_t*)indices)[i];
            inside = index < vertexCount;
        }
        if (!inside)
        {
            LogError(Format("Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: "
                            "%d, VertexCount: %d",
                            (int)count, (int)vertexCount)
                         .c_str());
            return false;
        }
    }
    SetIndexData(subMesh, count, indices, topology, flags);
    // The caller vouches that sub-mesh 0 covers the whole mesh, so its range and box are taken
    // over from the mesh without scanning the indices.
    if (flags & kWholeMeshRange)
    {
        SubMesh& first = m_SharedMeshData->m_SubMeshes[0];
        first.firstVertex = 0;
        first.vertexCount = GetVertexCount();
        first.localAABB = m_LocalAABB;
    }
    else
    {
        UpdateSubMeshVertexRange(subMesh);
        if (!(flags & kDontRecalculateBounds))
            RecalculateSubmeshBounds(subMesh);
    }
    SetChannelsDirty(0, true);
    return true;
}

// Resizes one slice inside the shared buffer, moves the slices behind it and then fills it. It
// expects an unshared record and indices already checked by SetIndicesComplex.
void Mesh::SetIndexData(uint32_t subMesh, uint32_t count, const void* indices, int topology, int flags)
{
    SharedMeshData& d = *m_SharedMeshData;
    SubMesh& s = d.m_SubMeshes[subMesh];
    const size_t sliceEnd = s.firstByte + 2 * (size_t)s.indexCount;
    // Signed, in bytes, at 2 bytes an index: growing from 6 to 9 indices gives 6, shrinking from 9
    // to 6 gives -6.
    const ptrdiff_t delta = 2 * (ptrdiff_t)count - 2 * (ptrdiff_t)s.indexCount;
    dynamic_array<uint8_t>& buffer = d.m_IndexBuffer;
    if (delta > 0)
    {
        const size_t oldSize = buffer.size();
        buffer.resize_uninitialized(oldSize + delta);
        // Source and target overlap, hence memmove. The buffer has to be enlarged first, and what
        // lies behind the slice moves up by delta.
        memmove(buffer.data() + sliceEnd + delta, buffer.data() + sliceEnd, oldSize - sliceEnd);
        // A slice that is only sized then holds index 0 in its new part instead of leftover bytes.
        memset(buffer.data() + sliceEnd, 0, delta);
    }
    else if (delta < 0)
    {
        const size_t oldSize = buffer.size();
        // The bytes go from the front of the slice: with a delta of -6, everything from 6 bytes
        // after its start moves down to the start. The move must precede the resize, which cuts
        // off the tail.
        memmove(buffer.data() + s.firstByte, buffer.data() + s.firstByte - delta, oldSize - s.firstByte + delta);
        buffer.resize_uninitialized(oldSize + delta);
    }
    s.topology = topology;
    s.indexCount = count;
    // Each start is derived from the sub-mesh before it, so the loop has to run upwards. This is
    // where the back-to-back order is put to use and preserved.
    for (size_t k = subMesh + 1; k < d.m_SubMeshes.size(); ++k)
        d.m_SubMeshes[k].firstByte = d.m_SubMeshes[k - 1].firstByte + 2 * d.m_SubMeshes[k - 1].indexCount;
    if (flags & kOnlySizeSlice || count == 0)
        return;
    uint16_t* out = (uint16_t*)(buffer.data() + s.firstByte);
    if (flags & kIndices16Bit)
        memcpy(out, indices, 2 * (size_t)count);
    else
        for (uint32_t i = 0; i < count; ++i)
            out[i] = (uint16_t)((const uint32_t*)indices)[i];
}

// Finds the stretch of vertices a sub-mesh refers to. The slice must lie inside the buffer,
// because the indices are read without a check.
void Mesh::UpdateSubMeshVertexRange(uint32_t subMesh)
{
    UnshareMeshData();
    SubMesh& s = m_SharedMeshData->m_SubMeshes[subMesh];
    if (s.indexCount == 0)
    {
        s.firstVertex = 0;
        s.vertexCount = 0;
        return;
    }
    const uint16_t* indices = GetSubMeshBuffer16(subMesh);
    // Starts from the opposite ends of the 16-bit range, so the first index replaces both.
    uint32_t lowest = 65535, highest = 0;
    for (uint32_t i = 0; i < s.indexCount; ++i)
    {
        lowest = std::min<uint32_t>(lowest, indices[i]);
        highest = std::max<uint32_t>(highest, indices[i]);
    }
    s.firstVertex = lowest;
    // Both ends count: indices 4, 9 and 6 give a first vertex of 4 and a count of 6, even though
    // 5, 7 and 8 are unused.
    s.vertexCount = highest - lowest + 1;
}

// Gives the indices as stored, whatever the topology; GetTriangles is the one that converts strips
// and quads.
void Mesh::GetIndices(std::vector<uint32_t>& list, uint32_t subMesh) const
{
    list.clear();
    if (subMesh >= GetSubMeshCount())
    {
        LogError("Failed getting indices. Submesh index is out of bounds.");
        return;
    }
    const uint16_t* indices = GetSubMeshBuffer16(subMesh);
    if (indices)
        list.assign(indices, indices + GetSubMesh(subMesh).indexCount);
}

// Works on a given record without needing a Mesh, and reports by number instead of logging: 1 for
// a sub-mesh out of range, 4 for a topology without triangles, 8 otherwise, even if there was
// nothing to append.
int Mesh::AppendTriangles(std::vector<uint32_t>& list, uint32_t subMesh, const std::vector<SubMesh>& subMeshes,
                          const SharedMeshData& shared)
{
    if (subMesh >= subMeshes.size())
        return 1;
    const SubMesh& s = subMeshes[subMesh];
    const dynamic_array<uint8_t>& buffer = shared.m_IndexBuffer;
    const uint16_t* indices =
        buffer.empty() || s.firstByte >= buffer.size() ? nullptr : (const uint16_t*)(buffer.data() + s.firstByte);
    switch (s.topology)
    {
    case kPrimitiveTriangles:
        if (indices)
            list.insert(list.end(), indices, indices + s.indexCount);
        return 8;
    case kPrimitiveTriangleStrip:
        if (indices)
            Destripify(indices, s.indexCount, list);
        return 8;
    case kPrimitiveQuads:
        // Each quad is cut along its diagonal from corner 0 to corner 2: 10, 11, 12, 13 becomes
        // 10, 11, 12 and 10, 12, 13. Fewer than four leftover indices are dropped.
        for (uint32_t q = 0; indices && q < s.indexCount / 4; ++q)
        {
            const uint16_t* p = indices + 4 * q;
            const uint32_t tri[6] = {p[0], p[1], p[2], p[0], p[2], p[3]};
            list.insert(list.end(), tri, tri + 6);
        }
        return 8;
    default:
        return 4;
    }
}

void Mesh::AppendTriangles(std::vector<uint32_t>& list, uint32_t subMesh) const
{
    const int code = AppendTriangles(list, subMesh, m_SharedMeshData->m_SubMeshes, *m_SharedMeshData);
    if (code == 1)
        LogError("Failed getting triangles. Submesh index is out of bounds.");
    else if (code == 4)
        LogError("Failed getting triangles. Submesh topology is lines or points.");
}

// A sub-mesh of lines or points logs an error and adds nothing, but the ones after it are still
// collected.
void Mesh::GetTriangles(std::vector<uint32_t>& list) const
{
    list.clear();
    for (uint32_t s = 0; s < GetSubMeshCount(); ++s)
        AppendTriangles(list, s);
}

void Mesh::GetTriangles(std::vector<uint32_t>& list, uint32_t subMesh) const
{
    list.clear();
    AppendTriangles(list, subMesh);
}

// Works from index counts alone, so a strip of 5 indices counts as 3 triangles even if some are
// degenerate. A quad counts as two.
uint32_t Mesh::GetPrimitiveCount() const
{
    uint32_t count = 0;
    for (const SubMesh& s : m_SharedMeshData->m_SubMeshes)
    {
        const uint32_t n = s.indexCount;
        switch (s.topology)
        {
        case kPrimitiveTriangles: count += n / 3; break;
        // Strips and line strips shorter than one primitive hold none.
        case kPrimitiveTriangleStrip: count += n > 2 ? n - 2 : 0; break;
        case kPrimitiveQuads: count += (n / 4) * 2; break;
        case kPrimitiveLines: count += n / 2; break;
        case kPrimitiveLineStrip: count += n > 1 ? n - 1 : 0; break;
        case kPrimitivePoints: count += n; break;
        default: break;
        }
    }
    return count;
}

// Here the strip's indices themselves are passed to the counting code, and quads, lines and points
// add nothing, so the result can differ from GetPrimitiveCount.
uint32_t Mesh::CalculateTriangleCount() const
{
    uint32_t count = 0;
    for (uint32_t s = 0; s < GetSubMeshCount(); ++s)
    {
        const SubMesh& sub = GetSubMesh(s);
        if (sub.topology == kPrimitiveTriangles)
            count += sub.indexCount / 3;
        else if (sub.topology == kPrimitiveTriangleStrip)
            count += (uint32_t)CountTrianglesInStrip(GetSubMeshBuffer16(s), sub.indexCount);
    }
    return count;
}

uint32_t Mesh::GetTopologyMask() const
{
    uint32_t mask = 0;
    // The range test keeps an odd topology value from shifting past the width of the mask.
    for (const SubMesh& s : m_SharedMeshData->m_SubMeshes)
        if (s.topology >= 0 && s.topology < 32)
            mask |= 1u << s.topology;
    return mask;
}

// Makes loaded sub-meshes fit for the rest of the class, which reads slices without checks. The
// order matters: bad slices are emptied first, vertex ranges are then computed from what is left,
// and the slices are packed last.
void Mesh::ValidateLoadedIndices()
{
    SharedMeshData& d = *m_SharedMeshData;
    const uint32_t vertexCount = GetVertexCount();
    // Rounds down to an even size, so that a stray last byte never counts as half an index.
    const size_t bufferSize = d.m_IndexBuffer.size() & ~(size_t)1;
    for (size_t k = 0; k < d.m_SubMeshes.size(); ++k)
    {
        SubMesh& s = d.m_SubMeshes[k];
        // The start must be even for 16-bit reads, and the end is computed in 64 bits because a
        // large stored count would wrap in 32.
        bool valid = (s.firstByte & 1) == 0 && (uint64_t)s.firstByte + 2 * (uint64_t)s.indexCount <= bufferSize;
        if (valid && s.indexCount)
            valid = ValidateVertexCount(vertexCount, (const uint16_t*)(d.m_IndexBuffer.data() + s.firstByte),
                                        s.indexCount);
        if (valid)
            continue;
        LogError(Format("Mesh '%s': sub-mesh %d lies outside the index buffer or references vertices past the vertex "
                        "count; it is left empty.",
                        GetName(), (int)k)
                     .c_str());
        s.indexCount = 0;
        s.firstVertex = 0;
        s.vertexCount = 0;
        // Even an emptied slice gets a start inside the buffer, since the copying below forms
        // pointers from it.
        s.firstByte = (uint32_t)std::min<size_t>(s.firstByte, bufferSize) & ~1u;
        s.convertedFirstByte = 0;
        s.convertedIndexCount = 0;
    }
    // Stored ranges are not trusted: the batching and skinning paths index the vertices by them.
    for (size_t k = 0; k < d.m_SubMeshes.size(); ++k)
        UpdateSubMeshVertexRange((uint32_t)k);

    // Resizing a slice moves the ones behind it and cutting the list cuts the buffer at a slice's
    // start: both need the slices one after another in sub-mesh order. Stored slices that overlap,
    // leave gaps or come out of order are copied into that order; each keeps its indices.
    bool contiguous = true;
    uint32_t end = 0;
    for (const SubMesh& s : d.m_SubMeshes)
    {
        // Compares each start with the end of the slice before: 6 indices from byte 0 mean that
        // the next must start at byte 12.
        contiguous = contiguous && s.firstByte == end;
        end = s.firstByte + 2 * s.indexCount;
    }
    if (contiguous)
        return;
    dynamic_array<uint8_t> packed(kMemVertexData);
    for (SubMesh& s : d.m_SubMeshes)
    {
        const uint32_t start = (uint32_t)packed.size();
        // Slices that overlapped each receive a full copy, so the packed buffer can be larger than
        // the original.
        packed.insert(packed.end(), d.m_IndexBuffer.data() + s.firstByte, d.m_IndexBuffer.data() + s.firstByte + 2 * s.indexCount);
        s.firstByte = start;
        s.convertedFirstByte = 0;
        s.convertedIndexCount = 0;
    }
    d.m_IndexBuffer.swap(packed);
}

// Swaps the two bytes of each index in place; a second call undoes the first. It has to come
// before any check of the index values, which reads them in the machine's own order.
void Mesh::ByteSwapIndices()
{
    dynamic_array<uint8_t>& buffer = m_SharedMeshData->m_IndexBuffer;
    for (size_t i = 0; i + 1 < buffer.size(); i += 2)
        std::swap(buffer[i], buffer[i + 1]);
}

// ---------------------------------------------------------------------------------------------
// Bounds

void Mesh::RecalculateBoundsInternal()
{
    // The sub-mesh boxes written below belong to the shared record, so it must be the mesh's own.
    UnshareMeshData();
    MinMaxAABB box;
    const uint32_t count = GetVertexCount();
    StrideIterator<Vector3f> positions = GetVertexBegin();
    if (positions.ptr)
    {
        for (uint32_t v = 0; v < count; ++v)
            box.Encapsulate(positions[v]);
        // Each blend shape delta is applied by itself to its vertex, so the box covers single
        // frames, not the sum of several acting at once.
        for (const BlendShapeVertex& b : m_Shapes.vertices)
            if (b.index < count)
                box.Encapsulate(positions[b.index] + b.vertex);
    }
    // Without vertices or positions the box falls back to a default one instead of keeping the
    // inverted extremes.
    m_LocalAABB = count != 0 && box.IsValid() ? AABB(box) : AABB();
    for (uint32_t s = 0; s < GetSubMeshCount(); ++s)
        RecalculateSubmeshBoundsInternal(s);
}

// Only vertices that the sub-mesh's indices name are included, and blend shapes are not, so these
// boxes can be smaller than the mesh's. The caller sees to unsharing and to the message.
void Mesh::RecalculateSubmeshBoundsInternal(uint32_t subMesh)
{
    SubMesh& s = m_SharedMeshData->m_SubMeshes[subMesh];
    MinMaxAABB box;
    StrideIterator<Vector3f> positions = GetVertexBegin();
    const uint16_t* indices = GetSubMeshBuffer16(subMesh);
    const uint32_t vertexCount = GetVertexCount();
    if (positions.ptr && indices)
        for (uint32_t i = 0; i < s.indexCount; ++i)
            if (indices[i] < vertexCount)
                box.Encapsulate(positions[indices[i]]);
    s.localAABB = s.indexCount != 0 && box.IsValid() ? AABB(box) : AABB();
}

void Mesh::SetBounds(const AABB& aabb)
{
    m_LocalAABB = aabb;
    NotifyObjectUsers(kDidModifyBounds);
}

// The sub-mesh number is used unchecked and must be in range.
void Mesh::SetBounds(uint32_t subMesh, const AABB& aabb)
{
    m_SharedMeshData->m_SubMeshes[subMesh].localAABB = aabb;
    NotifyObjectUsers(kDidModifyBounds);
}

// The work sits in the internal method so that the users get one message, however many sub-meshes
// were recomputed.
void Mesh::RecalculateBounds()
{
    RecalculateBoundsInternal();
    NotifyObjectUsers(kDidModifyBounds);
}

void Mesh::RecalculateSubmeshBounds(uint32_t subMesh)
{
    RecalculateSubmeshBoundsInternal(subMesh);
    NotifyObjectUsers(kDidModifyBounds);
}

// Returns one box per bone, in that bone's bind-pose space, around the vertices it moves. The
// reference is to a member, so it holds only until the cache is next cleared or rebuilt.
const dynamic_array<MinMaxAABB>& Mesh::GetCachedBonesBounds()
{
    const dynamic_array<Matrix4x4f>& poses = m_SharedMeshData->m_Skinning.m_BindPose;
    const size_t n = poses.size();
    // The size doubles as the validity mark: clearing the array is what makes the boxes stale
    // elsewhere in this file.
    if (m_CachedBonesBounds.size() == n)
        return m_CachedBonesBounds;
    // The bone numbers index the result array below without further checks, so they are verified
    // here once for all of them.
    if (!VerifyBoneIndices((int)n))
    {
        LogError("Bone influences index is not within the number of bones.");
        m_CachedBonesBounds.clear();
        return m_CachedBonesBounds;
    }
    // Boxes start out empty, and a bone that moves no vertex keeps its empty box.
    m_CachedBonesBounds.resize_initialized(n, MinMaxAABB());
    const dynamic_array<BoneInfluence>& skin = m_SharedMeshData->m_Skinning.m_Skin;
    StrideIterator<Vector3f> positions = GetVertexBegin();
    const uint32_t count = std::min<uint32_t>(GetVertexCount(), (uint32_t)skin.size());
    if (positions.ptr == nullptr)
        return m_CachedBonesBounds;
    // Per vertex, the lowest and highest corner over the base position and each delta. A vertex at
    // x = 1 with deltas of 0.5 and -0.2 spans 0.8 to 1.5.
    std::vector<Vector3f> low, high;
    const bool shapes = !m_Shapes.vertices.empty();
    if (shapes)
    {
        for (uint32_t v = 0; v < GetVertexCount(); ++v)
            low.push_back(positions[v]);
        high = low;
        for (const BlendShapeVertex& b : m_Shapes.vertices)
        {
            if (b.index >= low.size())
                continue;
            const Vector3f p = positions[b.index] + b.vertex;
            high[b.index] = Max(high[b.index], p);
            low[b.index] = Min(low[b.index], p);
        }
    }
    for (uint32_t v = 0; v < count; ++v)
        for (int slot = 0; slot < 4; ++slot)
        {
            // Phrased as a negation so that a NaN weight is skipped along with zero and negative
            // ones.
            if (!(skin[v].weight[slot] > 0.0f))
                continue;
            const int bone = skin[v].boneIndex[slot];
            if (shapes)
            {
                m_CachedBonesBounds[bone].Encapsulate(poses[bone].MultiplyPoint3(low[v]));
                m_CachedBonesBounds[bone].Encapsulate(poses[bone].MultiplyPoint3(high[v]));
            }
            else
                m_CachedBonesBounds[bone].Encapsulate(poses[bone].MultiplyPoint3(positions[v]));
        }
    return m_CachedBonesBounds;
}

// Takes a copy; the caller's data stays as it is. The wait is needed because assigning frees or
// overwrites lists the render thread's deformation may be reading.
void Mesh::SwapBlendShapeData(const BlendShapeData& data)
{
    WaitForRenderThreadReaders();
    UnshareMeshData();
    m_Shapes = data;
    NotifyObjectUsers(kDidModifyMesh);
}

void RegisterClass_Mesh()
{
    RegisterInitializeClassCallback(Mesh::GetClassIDStatic(), &Mesh::RegisterClass, nullptr, nullptr, nullptr);
}
