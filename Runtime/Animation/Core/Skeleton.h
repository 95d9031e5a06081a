#pragma once
// The skeleton records of the animation constants: nodes with their parent and axes, the per-node
// path hashes, the bone axes with their limits, masks by path hash, and poses of one transform per
// node; with them the transform algebra and the passes between local and global poses. All
// functions are pure: they keep no state and allocate only in the Create functions.
#include <stdint.h>
#include <string.h>

#include "Runtime/Animation/Core/RecordArrays.h"
#include "Runtime/Foundation/Math/TRSX.h"
#include "Runtime/Serialize/Blobification/BlobAllocator.h"
#include "Runtime/Serialize/Blobification/OffsetPtrTransfer.h"

namespace math
{
// A new limit has its minimum above its maximum (no limit set).
struct Limit
{
    _float3 m_Min{1.0f, 1.0f, 1.0f};
    _float3 m_Max{-1.0f, -1.0f, -1.0f};

    static const char* GetTypeString() { return "Limit"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Min, "m_Min");
        transfer.Transfer(m_Max, "m_Max");
    }
};

struct Axes
{
    _float4 m_PreQ{0.0f, 0.0f, 0.0f, 1.0f};
    _float4 m_PostQ{0.0f, 0.0f, 0.0f, 1.0f};
    _float3 m_Sgn{1.0f, 1.0f, 1.0f};
    Limit m_Limit;
    float m_Length = 1.0f;
    uint32_t m_Type = 3;

    static const char* GetTypeString() { return "Axes"; }
    // The nineteen stored words (the w of each three-float vector, not stored, keeps its value).
    static constexpr size_t kStoredSpreadWords = 19;
    template<class Reader>
    __attribute__((always_inline)) void CopyStoredWords(Reader& reader, const uint8_t* stored)
    {
        reader.CopyWords(&m_PreQ.x, stored, 4);
        reader.CopyWords(&m_PostQ.x, stored + 16, 4);
        m_Sgn.CopyStoredWords(reader, stored + 32);
        m_Limit.m_Min.CopyStoredWords(reader, stored + 44);
        m_Limit.m_Max.CopyStoredWords(reader, stored + 56);
        reader.CopyWords(&m_Length, stored + 68, 1);
        reader.CopyWords(&m_Type, stored + 72, 1);
    }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The nineteen stored words taken at once where the reader has them at hand.
        if constexpr (ReadsFloatRuns<TransferFunction>::value)
            if (const uint8_t* stored = transfer.template TakeWords<19>())
            {
                CopyStoredWords(transfer, stored);
                return;
            }
        transfer.Transfer(m_PreQ, "m_PreQ");
        transfer.Transfer(m_PostQ, "m_PostQ");
        transfer.Transfer(m_Sgn, "m_Sgn");
        transfer.Transfer(m_Limit, "m_Limit");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_Type, "m_Type");
    }
};

// A 3x3 rotation-scale matrix as its three columns (the images of the x, y and z axes), then the
// translation.
struct affineX
{
    _float3 rs[3];
    _float3 t;

    affineX() : rs{_float3(1.0f, 0.0f, 0.0f), _float3(0.0f, 1.0f, 0.0f), _float3(0.0f, 0.0f, 1.0f)}, t(0.0f, 0.0f, 0.0f) {}
};
static_assert(sizeof(affineX) == 64 && alignof(affineX) == 8, "affineX layout is fixed on every host");

// Composition (a the parent, b the child). The rotation is not renormalised.
trsX mul(const trsX& a, const trsX& b);
// b in a's space; a scale component below 1e-9 in magnitude is taken as 1.
trsX invMul(const trsX& a, const trsX& b);
Vector3f mul(const trsX& x, const Vector3f& point);
Vector3f invMul(const trsX& x, const Vector3f& point);
affineX mul(const affineX& a, const affineX& b);
// A singular matrix (|det| < 1e-30) is inverted as the identity.
affineX invMul(const affineX& a, const affineX& b);
// The matrix whose columns are the rotation's axes scaled by s, with the same translation.
affineX convert(const trsX& x);
} // namespace math

namespace trelim
{
namespace skeleton
{
struct Node
{
    int32_t m_ParentId = -1; // -1 for the root
    int32_t m_AxesId = -1;   // into the skeleton's axes, -1 for none
    // Read in one copy, arrays of them too (see StoredWordCount).
    static constexpr size_t kStoredWords = 2;

    static const char* GetTypeString() { return "Node"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ParentId, "m_ParentId");
        transfer.Transfer(m_AxesId, "m_AxesId");
    }
};

struct Skeleton
{
    uint32_t m_Count = 0;
    OffsetPtr<Node> m_Node;
    OffsetPtr<uint32_t> m_ID; // per node (m_Count of them), the CRC-32 of its transform path
    uint32_t m_AxesCount = 0;
    OffsetPtr<math::Axes> m_AxesArray;

    static const char* GetTypeString() { return "Skeleton"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        bool taken = false;
        if constexpr (ReadsWordRuns<TransferFunction>::value)
            taken = ReadStoredNodesAndIDs(transfer);
        if (!taken)
        {
            TransferOffsetPtr(m_Node, "m_Node", m_Count, transfer);
            TransferOffsetPtrOfCount(m_ID, "m_ID", m_Count, transfer);
        }
        memory::TransferStoredArray(m_AxesArray, "m_AxesArray", m_AxesCount, transfer);
    }

    // The node and id arrays (each its count and its words) taken from one look at the reader's
    // block when both hold the same number of entries, at least one: the two allocations, copies
    // and results of the array by array read, without its two counts' reads, array calls and
    // copies through the reader. False, nothing read, otherwise (no allocator, not all in the
    // block, other counts, no room), and the arrays are read one by one.
    template<class TransferFunction>
    __attribute__((always_inline)) bool ReadStoredNodesAndIDs(TransferFunction& transfer)
    {
        memory::Allocator* allocator = GetTransferAllocator(transfer);
        const uint8_t* stored = transfer.template PeekAlignedWords<1>();
        if (allocator == nullptr || stored == nullptr)
            return false;
        uint32_t count;
        transfer.CopyWords(&count, stored, 1);
        // The two count words and twelve stored bytes a node all in the block: what a peek at all
        // the words would check, and a count within it keeps every size below from wrapping.
        const size_t inBlock = transfer.GetCachedReader().GetBytesInBlock();
        if (count == 0 || inBlock < 8 || count > (inBlock - 8) / 12)
            return false;
        const size_t nodeWords = 2 * (size_t)count;
        const size_t words = 2 + nodeWords + count;
        const uint8_t* storedIDs = stored + 4 * (1 + nodeWords);
        uint32_t idCount;
        transfer.CopyWords(&idCount, storedIDs, 1);
        if (idCount != count)
            return false;
        Node* nodes = (Node*)allocator->AllocateInline(sizeof(Node) * (size_t)count, alignof(Node));
        if (nodes == nullptr)
            return false;
        // Out of an offset's reach (a 64-bit host) an array stays null, its words passed over, as
        // the array read leaves it.
        m_Node = nodes;
        m_Count = m_Node.IsNull() ? 0 : count;
        if (m_Count != 0)
            transfer.CopyWords(nodes, stored + 4, nodeWords);
        uint32_t* ids = (uint32_t*)allocator->AllocateInline(sizeof(uint32_t) * (size_t)count, alignof(uint32_t));
        m_ID = ids;
        if (!m_ID.IsNull())
            transfer.CopyWords(ids, storedIDs + 4, count);
        // Ids without their nodes are dropped, as the read of ids of another length than the count.
        if (m_Count != count)
            m_ID = nullptr;
        transfer.PassWords(words);
        return true;
    }
};

struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0.0f;
    // Read in one copy, arrays of them too (see StoredWordCount).
    static constexpr size_t kStoredWords = 2;

    static const char* GetTypeString() { return "SkeletonMaskElement"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PathHash, "m_PathHash");
        transfer.Transfer(m_Weight, "m_Weight");
    }
};

struct SkeletonMask
{
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;

    static const char* GetTypeString() { return "SkeletonMask"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(m_Data, "m_Data", m_Count, transfer);
    }
};

// One transform per node, in node order (only the trsX form is ever stored).
template<class T>
struct SkeletonPoseT
{
    uint32_t m_Count = 0;
    OffsetPtr<T> m_X;

    static const char* GetTypeString() { return "SkeletonPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        memory::TransferStoredArray(m_X, "m_X", m_Count, transfer);
    }
};
typedef SkeletonPoseT<math::trsX> SkeletonPose;
typedef SkeletonPoseT<math::affineX> SkeletonPoseAffine;

// Whether the record's arrays agree with each other: ids for every node, parents before their
// children's indices and within the nodes, axes indices within the axes.
bool IsValidSkeleton(const Skeleton& skeleton);

// The node's axes record, null when it has none.
inline const math::Axes* GetNodeAxes(const Skeleton& skeleton, int node)
{
    const int id = skeleton.m_Node[node].m_AxesId;
    return id < 0 ? nullptr : &skeleton.m_AxesArray[id];
}

// Every node {-1, -1}, every id 0, every axes record the default; empty arrays stay null.
Skeleton* CreateSkeleton(int nodeCount, int axesCount, memory::Allocator& allocator);
void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator);
SkeletonMask* CreateSkeletonMask(uint32_t count, const SkeletonMaskElement* elements, memory::Allocator& allocator);
void DestroySkeletonMask(SkeletonMask* mask, memory::Allocator& allocator);
// One identity transform per node of the skeleton.
template<class T>
SkeletonPoseT<T>* CreateSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator);
template<class T>
void DestroySkeletonPose(SkeletonPoseT<T>* pose, memory::Allocator& allocator);
template<class T>
T Identity();

// Allocates nothing: the destination's arrays must hold the source's counts.
void SkeletonCopy(const Skeleton& source, Skeleton& destination);
// The first node with the id, -1 for none.
int SkeletonFindNode(const Skeleton& skeleton, uint32_t id);
// The first of the node and its ancestors with the id, -1 for none.
int SkeletonFindNodeUp(const Skeleton& skeleton, int node, uint32_t id);
// indices[i]: the destination node with source node i's id, -1 for none.
void SkeletonBuildIndexArray(int32_t* indices, const Skeleton& source, const Skeleton& destination);
// reverse[indices[i]] = i (the last i wins), -1 where no source node maps.
void SkeletonBuildReverseIndexArray(int32_t* reverse, const int32_t* indices, const Skeleton& source, const Skeleton& destination);
// ORs the mask into the flags of the node and its ancestors up to the stop node, ancestors first.
void SkeletonPoseSetDirty(const Skeleton& skeleton, uint32_t* flags, int node, int stop, uint32_t mask);

// The first min(source, destination) elements.
template<class S, class D>
void SkeletonPoseCopy(const SkeletonPoseT<S>& source, SkeletonPoseT<D>& destination);
// destination[indices[i]] = source[i]; every index must be a destination node.
template<class S, class D>
void SkeletonPoseCopy(const SkeletonPoseT<S>& source, SkeletonPoseT<D>& destination, uint32_t count, const int32_t* indices);
// Each source node to the first destination node with its id; nodes without a match are skipped.
template<class S, class D>
void SkeletonPoseCopy(const Skeleton& sourceSkeleton, const SkeletonPoseT<S>& source, const Skeleton& destinationSkeleton,
                      SkeletonPoseT<D>& destination);

// The whole skeleton (at least one node); local and global may be the same pose.
template<class T>
void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPoseT<T>& local, SkeletonPoseT<T>& global);
// The node and its ancestors up to the stop node (or the root when the stop node is no ancestor),
// top-down; the stop node's parent must hold its global transform.
template<class T>
void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPoseT<T>& local, SkeletonPoseT<T>& global, int node, int stop);
// The whole skeleton; local and global must be different poses.
template<class T>
void SkeletonPoseComputeLocal(const Skeleton& skeleton, const SkeletonPoseT<T>& global, SkeletonPoseT<T>& local);
// The node, then its ancestors up to the stop node.
template<class T>
void SkeletonPoseComputeLocal(const Skeleton& skeleton, const SkeletonPoseT<T>& global, SkeletonPoseT<T>& local, int node, int stop);
// Rotations only: t and s of the output stay as they are.
void SkeletonPoseComputeGlobalQ(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
void SkeletonPoseComputeGlobalQ(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int node, int stop);
void SkeletonPoseComputeLocalQ(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local);
void SkeletonPoseComputeLocalQ(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int node, int stop);
} // namespace skeleton
} // namespace trelim
