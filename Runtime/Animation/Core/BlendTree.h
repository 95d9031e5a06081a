#pragma once
// Blend trees: a flat array of nodes, parents before children, whose evaluation hands each
// parent's weight down to its children by the node's rule and lists the weighted leaves (clips)
// with the tree's weighted duration. The rules: one-dimensional (neighbouring thresholds share the
// weight linearly), simple directional (the two children whose directions enclose the blend
// position, plus a centre child), freeform directional and cartesian (gradient bands over
// precomputed pair data, each child limited by its neighbours) and direct (weights from
// parameters).
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Serialize/Blobification/BlobAllocator.h"
#include "Runtime/Serialize/Blobification/OffsetPtrTransfer.h"
#include "Runtime/Serialize/VectorSerializeTraits.h"

namespace trelim
{
struct ValueArrayConstant;
struct ValueArray;

namespace animation
{
struct AnimationSet;
struct ClipMuscleConstant;

enum BlendTreeType : uint32_t
{
    kBlend1d = 0,
    kBlendSimpleDirectional2d = 1,
    kBlendFreeformDirectional2d = 2,
    kBlendFreeformCartesian2d = 3,
    kBlendDirect = 4
};

const uint32_t kBlendNoParameter = 0xFFFFFFFFu;
const uint32_t kBlendNoClip = 0xFFFFFFFFu;

struct Blend1dDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<float> m_ChildThresholdArray; // per child, non-decreasing

    static const char* GetTypeString() { return "Blend1dDataConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(m_ChildThresholdArray, "m_ChildThresholdArray", m_ChildCount, transfer);
    }
};

struct MotionNeighborList
{
    uint32_t m_NeighborCount = 0;
    OffsetPtr<uint32_t> m_NeighborArray; // child indices, ascending

    static const char* GetTypeString() { return "MotionNeighborList"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(m_NeighborArray, "m_NeighborArray", m_NeighborCount, transfer);
    }
};

// n children: positions (n), magnitudes (n, freeform directional only), pair vectors and pair
// factors (entry i + j * n, freeform only) and neighbour lists (n, freeform only).
struct Blend2dDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<Vector2f> m_ChildPositionArray;
    uint32_t m_ChildMagnitudeCount = 0;
    OffsetPtr<float> m_ChildMagnitudeArray;
    uint32_t m_ChildPairVectorCount = 0;
    OffsetPtr<Vector2f> m_ChildPairVectorArray;
    uint32_t m_ChildPairAvgMagInvCount = 0;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    uint32_t m_ChildNeighborListCount = 0;
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;

    static const char* GetTypeString() { return "Blend2dDataConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Most nodes have no 2D data: five counts of 0, read as five empty arrays in one test.
        if constexpr (ReadsWordRuns<TransferFunction>::value)
            if (transfer.template ReadZeroWords<5>())
            {
                SetEmpty();
                return;
            }
        TransferOffsetPtr(m_ChildPositionArray, "m_ChildPositionArray", m_ChildCount, transfer);
        TransferOffsetPtr(m_ChildMagnitudeArray, "m_ChildMagnitudeArray", m_ChildMagnitudeCount, transfer);
        TransferOffsetPtr(m_ChildPairVectorArray, "m_ChildPairVectorArray", m_ChildPairVectorCount, transfer);
        TransferOffsetPtr(m_ChildPairAvgMagInvArray, "m_ChildPairAvgMagInvArray", m_ChildPairAvgMagInvCount, transfer);
        TransferOffsetPtr(m_ChildNeighborListArray, "m_ChildNeighborListArray", m_ChildNeighborListCount, transfer);
    }
    // What reading five empty arrays leaves.
    void SetEmpty()
    {
        m_ChildCount = m_ChildMagnitudeCount = m_ChildPairVectorCount = m_ChildPairAvgMagInvCount = m_ChildNeighborListCount = 0;
        m_ChildPositionArray = nullptr;
        m_ChildMagnitudeArray = nullptr;
        m_ChildPairVectorArray = nullptr;
        m_ChildPairAvgMagInvArray = nullptr;
        m_ChildNeighborListArray = nullptr;
    }
};

struct BlendDirectDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildBlendEventIDArray; // per child, kBlendNoParameter for none
    bool m_NormalizedBlendValues = false;

    static const char* GetTypeString() { return "BlendDirectDataConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(m_ChildBlendEventIDArray, "m_ChildBlendEventIDArray", m_ChildCount, transfer);
        transfer.Transfer(m_NormalizedBlendValues, "m_NormalizedBlendValues");
        transfer.Align();
    }
};

struct BlendTreeNodeConstant
{
    uint32_t m_BlendType = kBlend1d;
    uint32_t m_BlendEventID = kBlendNoParameter;  // x of the 2D rules
    uint32_t m_BlendEventYID = kBlendNoParameter; // y of the 2D rules
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    uint32_t m_ClipID = kBlendNoClip; // an index into the animation set's clips; none for inner nodes
    float m_Duration = 0.0f;          // the leaf plays at 1 / duration (1 for 0) and counts clip length x duration
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;

    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    // A node without 2D or direct arrays (every leaf and 1D node) stores from a 4-byte boundary the
    // three words of type and parameters, the child count and indices, the threshold count and
    // thresholds, six counts of 0 (the five 2D arrays, the direct events), the direct data's bool
    // padded to a word, the clip, duration and cycle offset, and the mirror bool padded to a word.
    // The streamed reader takes such a node of up to kMostAtOnce children and thresholds whole, its
    // arrays and data records in one allocation, one after another as the record by record read
    // places them.
    static const uint32_t kMostAtOnce = 32;
    struct StoredShape
    {
        const uint8_t* stored;
        uint32_t children;
        uint32_t thresholds;
        size_t Words() const { return 5 + (size_t)children + thresholds + 11; }
        // The children, the 1D data, the thresholds, the 2D data, the direct data.
        size_t ArraysSize() const
        {
            return 4 * ((size_t)children + thresholds) + sizeof(Blend1dDataConstant) + sizeof(Blend2dDataConstant) +
                   sizeof(BlendDirectDataConstant);
        }
    };
    // The node's stored words and counts when it is one taken whole and the reader has them at hand,
    // nothing read; false otherwise.
    template<class TransferFunction>
    __attribute__((always_inline)) static bool PeekStoredShape(TransferFunction& transfer, StoredShape& shape)
    {
        size_t words = 0;
        const uint8_t* stored = transfer.PeekAlignedBlockWords(words);
        return stored != nullptr && StoredShapeAt(transfer, stored, words, shape);
    }
    // The same over `words` stored words at hand from `stored` (a 4-byte boundary), for a reader
    // that checks several records' words after one look.
    template<class TransferFunction>
    __attribute__((always_inline)) static bool StoredShapeAt(TransferFunction& transfer, const uint8_t* stored, size_t words,
                                                             StoredShape& shape)
    {
        if (words < 5)
            return false;
        transfer.CopyWords(&shape.children, stored + 12, 1);
        if (shape.children > kMostAtOnce || words < 5 + (size_t)shape.children)
            return false;
        transfer.CopyWords(&shape.thresholds, stored + 16 + 4 * (size_t)shape.children, 1);
        if (shape.thresholds > kMostAtOnce || words < shape.Words())
            return false;
        static const uint8_t kZeroCounts[24] = {};
        if (memcmp(stored + 4 * (5 + (size_t)shape.children + shape.thresholds), kZeroCounts, sizeof(kZeroCounts)) != 0)
            return false;
        shape.stored = stored;
        return true;
    }
    // The node's fields, arrays and data records made at `memory` (ArraysSize bytes) from its stored
    // words; the caller then passes them.
    template<class TransferFunction>
    __attribute__((always_inline)) void MakeStored(TransferFunction& transfer, const StoredShape& shape, uint8_t* memory)
    {
        static_assert(sizeof(Blend1dDataConstant) % 4 == 0 && sizeof(Blend2dDataConstant) % 4 == 0 &&
                          alignof(Blend1dDataConstant) <= 4 && alignof(Blend2dDataConstant) <= 4 && alignof(BlendDirectDataConstant) <= 4,
                      "4-byte records one after another");
        const uint8_t* stored = shape.stored;
        transfer.CopyWords(&m_BlendType, stored, 3);
        // Word by word (copies of a known size: one of a size known only here starts slowly).
        uint32_t* children = (uint32_t*)memory;
        for (uint32_t i = 0; i < shape.children; ++i)
            transfer.CopyWords(children + i, stored + 16 + 4 * i, 1);
        m_ChildCount = shape.children;
        m_ChildIndices = shape.children != 0 ? children : nullptr;
        memory += 4 * (size_t)shape.children;
        Blend1dDataConstant* blend1d = new (memory) Blend1dDataConstant();
        memory += sizeof(Blend1dDataConstant);
        const uint8_t* storedThresholds = stored + 20 + 4 * (size_t)shape.children;
        float* thresholds = (float*)memory;
        for (uint32_t i = 0; i < shape.thresholds; ++i)
            transfer.CopyWords(thresholds + i, storedThresholds + 4 * i, 1);
        blend1d->m_ChildCount = shape.thresholds;
        blend1d->m_ChildThresholdArray = shape.thresholds != 0 ? thresholds : nullptr;
        memory += 4 * (size_t)shape.thresholds;
        m_Blend1dData = blend1d;
        m_Blend2dData = new (memory) Blend2dDataConstant();
        BlendDirectDataConstant* direct = new (memory + sizeof(Blend2dDataConstant)) BlendDirectDataConstant();
        const uint8_t* tail = storedThresholds + 4 * (size_t)shape.thresholds; // the six counts of 0
        direct->m_NormalizedBlendValues = transfer.BoolAt(tail + 24);
        m_BlendDirectData = direct;
        transfer.CopyWords(&m_ClipID, tail + 28, 3);
        m_Mirror = transfer.BoolAt(tail + 40);
    }
    // Read over this node (its data records not yet made); false, with nothing read, where it is not
    // taken whole or the reader has nowhere to keep it.
    template<class TransferFunction>
    bool ReadStoredWhole(TransferFunction& transfer)
    {
        memory::Allocator* allocator = GetTransferAllocator(transfer);
        StoredShape shape;
        if (allocator == nullptr || !m_Blend1dData.IsNull() || !m_Blend2dData.IsNull() || !m_BlendDirectData.IsNull() ||
            !PeekStoredShape(transfer, shape))
            return false;
        uint8_t* memory = (uint8_t*)allocator->AllocateInline(shape.ArraysSize(), 4);
        if (memory == nullptr)
            return false;
        MakeStored(transfer, shape, memory);
        transfer.PassWords(shape.Words());
        return true;
    }
    // A new node, made with its arrays and records in one allocation (where the node's own
    // allocation and then theirs would place them); null, with nothing read, as above.
    template<class TransferFunction>
    __attribute__((always_inline)) static BlendTreeNodeConstant* ReadNew(TransferFunction& transfer, memory::Allocator& allocator)
    {
        static_assert(alignof(BlendTreeNodeConstant) == 4 && sizeof(BlendTreeNodeConstant) % 4 == 0, "arrays follow the node");
        StoredShape shape;
        if (!PeekStoredShape(transfer, shape))
            return nullptr;
        uint8_t* memory = (uint8_t*)allocator.AllocateInline(sizeof(BlendTreeNodeConstant) + shape.ArraysSize(), 4);
        if (memory == nullptr)
            return nullptr;
        BlendTreeNodeConstant* node = new (memory) BlendTreeNodeConstant();
        node->MakeStored(transfer, shape, memory + sizeof(BlendTreeNodeConstant));
        transfer.PassWords(shape.Words());
        return node;
    }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        constexpr bool kRuns = ReadsWordRuns<TransferFunction>::value;
        static_assert(offsetof(BlendTreeNodeConstant, m_BlendEventYID) == offsetof(BlendTreeNodeConstant, m_BlendType) + 8 &&
                          offsetof(BlendTreeNodeConstant, m_CycleOffset) == offsetof(BlendTreeNodeConstant, m_ClipID) + 8,
                      "two runs");
        bool whole = false;
        if constexpr (kRuns)
            whole = ReadStoredWhole(transfer);
        if (!whole)
        {
            if constexpr (kRuns)
                transfer.template ReadWordRun<3>(&m_BlendType);
            else
            {
                transfer.Transfer(m_BlendType, "m_BlendType");
                transfer.Transfer(m_BlendEventID, "m_BlendEventID");
                transfer.Transfer(m_BlendEventYID, "m_BlendEventYID");
            }
            TransferOffsetPtr(m_ChildIndices, "m_ChildIndices", m_ChildCount, transfer);
            transfer.Transfer(m_Blend1dData, "m_Blend1dData");
            transfer.Transfer(m_Blend2dData, "m_Blend2dData");
            transfer.Transfer(m_BlendDirectData, "m_BlendDirectData");
            if constexpr (kRuns)
                transfer.template ReadWordRun<3>(&m_ClipID);
            else
            {
                transfer.Transfer(m_ClipID, "m_ClipID");
                transfer.Transfer(m_Duration, "m_Duration");
                transfer.Transfer(m_CycleOffset, "m_CycleOffset");
            }
            transfer.Transfer(m_Mirror, "m_Mirror");
            transfer.Align();
        }
        if constexpr (!math::IsBlobLayoutTransfer<TransferFunction>::value)
        {
            // Version 1 kept the thresholds in the node: they move into the 1D data.
            memory::Allocator* allocator = GetTransferAllocator(transfer);
            if (transfer.IsReading() && allocator != nullptr && transfer.IsVersionSmallerOrEqual(1))
            {
                if (m_Blend1dData.IsNull())
                    m_Blend1dData = memory::Construct<Blend1dDataConstant>(*allocator);
                TransferOffsetPtr(m_Blend1dData->m_ChildThresholdArray, "m_ChildThresholdArray", m_Blend1dData->m_ChildCount,
                                  transfer);
            }
        }
    }
};

// Node 0 is the root; every other node is the child of exactly one earlier node.
struct BlendTreeConstant
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant> > m_NodeArray;

    static const char* GetTypeString() { return "BlendTreeConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(m_NodeArray, "m_NodeArray", m_NodeCount, transfer);
    }
};

// Per-instance records (plain pointers). The caller points the input at the parameter layout
// and values before evaluating.
struct BlendTreeInput
{
    const ValueArrayConstant* valuesConstant = nullptr;
    const ValueArray* values = nullptr;
};

struct BlendTreeLeafOutput
{
    float blendValue = 0.0f;
    uint32_t clipID = 0; // kBlendNoClip ends the list
    float timeScale = 1.0f;
    bool mirror = false;
    float cycleOffset = 0.0f;
    uint32_t leafIndex = 0; // among all leaves of the tree, in node order
};

struct BlendTreeOutput
{
    BlendTreeLeafOutput* outputs = nullptr;
    uint32_t maxBlendCount = 0;
    float duration = 0.0f;
};

// Scratch of one evaluation, sized for the largest tree it serves.
struct BlendTreeWorkspace
{
    uint32_t nodeCount = 0;
    float* nodeWeights = nullptr;
    float* childWeights = nullptr;
    int32_t* neighborIndices = nullptr;
    Vector2f* childVectors = nullptr;
};

// Constants are built in one allocator that keeps its pieces within 32-bit offsets of each other
// (a ChainedAllocator), as loaded ones are.
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(uint32_t clipID, float duration, bool mirror, float cycleOffset,
                                                   memory::Allocator& allocator);
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(uint32_t blendEventID, uint32_t childCount, const uint32_t* childIndices,
                                                   const float* thresholds, memory::Allocator& allocator);
// Types 1, 2 and 3; the freeform types get their pair data and neighbour lists here.
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(uint32_t blendEventID, uint32_t blendEventYID, uint32_t blendType,
                                                   uint32_t childCount, const uint32_t* childIndices, const Vector2f* positions,
                                                   memory::Allocator& allocator);
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(uint32_t childCount, const uint32_t* childIndices, const uint32_t* childEventIDs,
                                                   bool normalizedBlendValues, memory::Allocator& allocator);
// Releases the node's arrays, its data records and the node; null is accepted.
void DestroyBlendTreeNodeConstant(BlendTreeNodeConstant* node, memory::Allocator& allocator);
BlendTreeConstant* CreateBlendTreeConstant(BlendTreeNodeConstant* const* nodes, uint32_t nodeCount, memory::Allocator& allocator);
// One leaf: the clip at duration 1.
BlendTreeConstant* CreateBlendTreeConstant(uint32_t clipID, memory::Allocator& allocator);
void DestroyBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& allocator);

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator);
void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator);
BlendTreeOutput* CreateBlendTreeOutput(uint32_t maxBlendCount, memory::Allocator& allocator);
void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator);
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCount, memory::Allocator& allocator);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator);

// Whether a loaded tree can be evaluated: every node present, child indices inside the node array
// and after their parent, each node the child of one parent, leaves without children, and inner
// nodes with the data of their rule for as many children as they have (finite non-decreasing
// thresholds, finite positions, freeform arrays of n and n x n entries, neighbours inside the
// children, one direct parameter per child). Owners refuse a tree that fails.
bool IsValidBlendTreeConstant(const BlendTreeConstant& tree);

// The runtime constant of an animation set's clip, for the leaves' lengths. The animation module
// installs the look-up from its clip assets; without one every length is 0.
typedef const ClipMuscleConstant* (*BlendTreeClipConstantFunction)(void* clip);
void SetBlendTreeClipConstantFunction(BlendTreeClipConstantFunction function);
BlendTreeClipConstantFunction GetBlendTreeClipConstantFunction();

// Fills the output: each weighted leaf in node order (a parameter the layout lacks reads 0), the
// list ended by kBlendNoClip, and the weighted duration (divided by the weight sum below 1, 1
// without a weighted leaf). A tree larger than the workspace lists nothing; leaves beyond the
// output's room are not listed.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const AnimationSet* animationSet);
// The child weights of one node by its type; an unknown type leaves them as they are.
void GetWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* weights, float x, float y);
// The most leaves that can be active at once.
uint32_t GetMaxBlendCount(const BlendTreeConstant& tree);
// Appends every parameter id the tree reads, once each.
void GetAllBlendValue(const BlendTreeConstant& tree, dynamic_array<int32_t>& ids);

// The unsigned angle between two vectors in radians.
float Angle(const Vector2f& a, const Vector2f& b);
// The weight of child `index` at x: shared linearly with the neighbour on x's side (1 where two
// thresholds are equal), 1 beyond the first or last threshold.
float WeightForIndex(const float* thresholds, uint32_t count, uint32_t index, float x);
// x is clamped to the thresholds' range first.
void GetWeights1d(const Blend1dDataConstant& data, float* weights, float x);
// The neighbour indices, child vectors and neighbour mode are not used by this rule. Two best
// children exactly opposite (no pair to solve for) leave the whole weight to the centre.
void GetWeightsSimpleDirectional(const Blend2dDataConstant& data, float* weights, int* neighborIndices, Vector2f* childVectors,
                                 float x, float y, bool neighborMode);
// In neighbour mode each child's limiting child (or -1) goes to the neighbour indices and the
// weights are left alone; otherwise the weights, normalised (1 / n each when they sum to 0).
void GetWeightsFreeformDirectional(const Blend2dDataConstant& data, float* weights, int* neighborIndices, Vector2f* childVectors,
                                   float x, float y, bool neighborMode);
void GetWeightsFreeformCartesian(const Blend2dDataConstant& data, float* weights, int* neighborIndices, Vector2f* childVectors,
                                 float x, float y, bool neighborMode);
// The influence of child j on child i at the blend position.
float GetWeightFreeformDirectional(const Blend2dDataConstant& data, const Vector2f* childVectors, int i, int j,
                                   const Vector2f& blendPosition);
// Sets the weights to 0: the evaluation reads the parameters.
void GetWeightsDirect(const BlendDirectDataConstant& data, float* weights);
// Fills the pair data and the neighbour lists of a freeform node's data (positions set).
void PrecomputeFreeform(uint32_t blendType, Blend2dDataConstant& data, memory::Allocator& allocator);
} // namespace animation
} // namespace trelim
