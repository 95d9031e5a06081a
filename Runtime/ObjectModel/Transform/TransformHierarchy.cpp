/*
 * Keeps a tree of transforms as parallel arrays indexed by node. nextIndex and prevIndex link the
 * used nodes in depth-first order and, as a separate list from firstFreeIndex, the free ones. A
 * subtree is therefore the run of deepChildCount nodes starting at its top node, and whole runs
 * are cut out or spliced in by changing the links at their ends. The thread functions touch only
 * links and the free list's head; parentIndex, deepChildCount and the Transform's own hierarchy
 * and index are left to the caller.
 */
#include "Runtime/ObjectModel/Transform/TransformHierarchy.h"

#include <cmath>
#include <string.h>
#include <vector>

#include "Runtime/Foundation/Memory/BatchAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace TransformInternal
{
// Requests the record and its arrays in one batch, which is why DestroyTransformHierarchy frees a
// single pointer. Returns null when the allocation fails. All nodes start out free; no root is
// created.
TransformHierarchy* CreateTransformHierarchy(uint32_t capacity)
{
    TransformHierarchy* h = nullptr;
    size_t n = capacity;
    // One interest bit per node, rounded up to whole words: 33 nodes take 2.
    size_t words = (n + 31) / 32;
    BatchAllocator batch;
    batch.Allocate(h, 1);
    batch.AllocateField<math::trsX>(0, offsetof(TransformHierarchy, localTRS), n, 16);
    batch.AllocateField<int32_t>(0, offsetof(TransformHierarchy, parentIndex), n);
    batch.AllocateField<uint32_t>(0, offsetof(TransformHierarchy, deepChildCount), n);
    batch.AllocateField<uint32_t>(0, offsetof(TransformHierarchy, hasInterest), words);
    batch.AllocateField<Transform*>(0, offsetof(TransformHierarchy, transform), n);
    batch.AllocateField<uint8_t>(0, offsetof(TransformHierarchy, pendingChangeMask), n);
    batch.AllocateField<int32_t>(0, offsetof(TransformHierarchy, localTransformType), n);
    batch.AllocateField<uint8_t>(0, offsetof(TransformHierarchy, hasChangedFlag), n);
    batch.AllocateField<int32_t>(0, offsetof(TransformHierarchy, nextIndex), n);
    batch.AllocateField<int32_t>(0, offsetof(TransformHierarchy, prevIndex), n);
    if (batch.Commit(kMemDefault) == nullptr || h == nullptr)
        return nullptr;

    h->capacity = capacity;
    h->firstFreeIndex = capacity > 0 ? 0 : -1;
    for (uint32_t i = 0; i < capacity; ++i)
    {
        // Chains the nodes in ascending order, 0 to capacity - 1, with -1 at both ends.
        // CopyTransformSubhierarchy depends on this order.
        h->nextIndex[i] = i + 1 < capacity ? (int32_t)(i + 1) : -1;
        h->prevIndex[i] = (int32_t)i - 1;
        h->parentIndex[i] = -1;
        h->deepChildCount[i] = 0;
        h->transform[i] = nullptr;
        h->pendingChangeMask[i] = 0;
        h->hasChangedFlag[i] = 0;
        h->localTransformType[i] = kNoScaleTransform;
        h->localTRS[i].t = Vector3f::zero;
        h->localTRS[i].q = Quaternionf::identity();
        h->localTRS[i].s = Vector3f::one;
    }
    if (words)
        memset(h->hasInterest, 0, words * sizeof(uint32_t));
    return h;
}

void DestroyTransformHierarchy(TransformHierarchy* hierarchy)
{
    if (hierarchy != nullptr)
        OSTRA_FREE(kMemDefault, hierarchy);
}

// Cuts a run off the front of the free list. The run must start at firstFreeIndex, as first itself
// is not looked at; links inside the run stay and become its thread.
void AllocateTransformThread(TransformHierarchy& h, int32_t first, int32_t last)
{
    (void)first;
    int32_t next = h.nextIndex[last];
    h.firstFreeIndex = next;
    if (next != -1)
        h.prevIndex[next] = -1;
    h.nextIndex[last] = -1;
}

// Puts a run in front of the free list. It must be detached beforehand, because the links to its
// former neighbours are overwritten here without mending theirs. With head 5, freeing 2..3 gives
// 2, 3, 5.
void FreeTransformThread(TransformHierarchy& h, int32_t first, int32_t last)
{
    int32_t oldHead = h.firstFreeIndex;
    h.nextIndex[last] = oldHead;
    if (oldHead != -1)
        h.prevIndex[oldHead] = last;
    h.prevIndex[first] = -1;
    h.firstFreeIndex = first;
}

// Closes the gap around a run and leaves the run ending in -1 on both sides. The counts of its
// former ancestors still include it until UpdateDeepChildCountUpwards is called with a negative
// delta.
void DetachTransformThread(TransformHierarchy& h, int32_t first, int32_t last)
{
    int32_t before = h.prevIndex[first];
    int32_t after = h.nextIndex[last];
    if (before != -1)
        h.nextIndex[before] = after;
    if (after != -1)
        h.prevIndex[after] = before;
    h.prevIndex[first] = -1;
    h.nextIndex[last] = -1;
}

// To keep depth-first order, after must be the new parent itself or the last node in the subtree
// of the sibling that is to precede the run.
void InsertTransformThreadAfter(TransformHierarchy& h, int32_t after, int32_t first, int32_t last)
{
    int32_t next = h.nextIndex[after];
    h.nextIndex[after] = first;
    h.prevIndex[first] = after;
    h.nextIndex[last] = next;
    if (next != -1)
        h.prevIndex[next] = last;
}

void UpdateDeepChildCountUpwards(TransformHierarchy& h, int32_t index, int32_t delta)
{
    while (index != -1)
    {
        // A negative delta works through unsigned wraparound: 5 plus (uint32_t)-2 is 3.
        h.deepChildCount[index] += (uint32_t)delta;
        index = h.parentIndex[index];
    }
}

// parentIndex and the links are not copied, since indices of src mean nothing in dst. Pending
// changes are dropped rather than carried over.
static void CopyNode(const TransformHierarchy& src, int32_t s, TransformHierarchy& dst, int32_t d)
{
    dst.localTRS[d] = src.localTRS[s];
    dst.localTransformType[d] = src.localTransformType[s];
    dst.deepChildCount[d] = src.deepChildCount[s];
    dst.hasChangedFlag[d] = src.hasChangedFlag[s];
    dst.transform[d] = src.transform[s];
    BitSetUtility::SetBit(dst.hasInterest, (uint32_t)d, BitSetUtility::GetBit(src.hasInterest, (uint32_t)s));
    dst.pendingChangeMask[d] = 0;
}

// The subtree lands at 0 to n - 1 in depth-first order, so source nodes 4, 7, 2 become 0, 1, 2.
// This needs a dst whose free list still begins 0, 1, 2 and so on, as after creation, with room
// for n nodes.
void CopyTransformSubhierarchy(const TransformHierarchy& src, uint32_t srcIndex, TransformHierarchy& dst)
{
    uint32_t n = src.deepChildCount[srcIndex];
    if (n == 0)
        return;
    AllocateTransformThread(dst, 0, (int32_t)n - 1);
    int32_t s = (int32_t)srcIndex;
    for (uint32_t d = 0; d < n; ++d)
    {
        CopyNode(src, s, dst, (int32_t)d);
        s = src.nextIndex[s];
    }
}

// Unlike CopyTransformSubhierarchy, this accepts a free list in any order, by walking it in step
// with the source thread. dst must have n free nodes. The resulting run is not yet linked to the
// used nodes; outFirst and outLast are what InsertTransformThreadAfter needs.
void AddTransformSubhierarchy(const TransformHierarchy& src, uint32_t srcIndex, TransformHierarchy& dst,
                              int32_t& outFirst, int32_t& outLast)
{
    uint32_t n = src.deepChildCount[srcIndex];
    int32_t first = dst.firstFreeIndex;
    int32_t d = first;
    int32_t last = first;
    int32_t s = (int32_t)srcIndex;
    for (uint32_t i = 0; i < n; ++i)
    {
        CopyNode(src, s, dst, d);
        last = d;
        s = src.nextIndex[s];
        d = dst.nextIndex[d];
    }
    // Comes after the loop because only the walk finds last, and because the walk follows the free
    // links that this call ends.
    AllocateTransformThread(dst, first, last);
    outFirst = first;
    outLast = last;
}

void InitLocalTRS(TransformAccess access, const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    math::trsX& trs = access.hierarchy->localTRS[access.index];
    trs.t = t;
    trs.q = q;
    trs.s = s;
    OnScaleChangedCalculateTransformType(access);
}

TransformType CalculateTransformType(const Vector3f& s)
{
    const float eps = 0.0001f;
    // An odd number of negative components mirrors the node. This is tested first, so (-1, -1, -1)
    // counts as non-uniform and mirrored, while (-1, -1, 1) goes on to the comparison below and is
    // plain non-uniform.
    bool oddNegative = (std::signbit(s.x) ^ std::signbit(s.y) ^ std::signbit(s.z)) != 0;
    if (oddNegative)
        return (TransformType)(kNonUniformScaleTransform | kOddNegativeScaleTransform);
    bool nonUniform = std::fabs(s.x - s.y) > eps || std::fabs(s.y - s.z) > eps || std::fabs(s.z - s.x) > eps;
    if (nonUniform)
        return kNonUniformScaleTransform;
    bool scaled = std::fabs(s.x - 1.0f) > eps && std::fabs(s.y - 1.0f) > eps && std::fabs(s.z - 1.0f) > eps;
    return scaled ? kUniformScaleTransform : kNoScaleTransform;
}

TransformType CalculateTransformType(TransformAccessReadOnly access)
{
    return CalculateTransformType(access.hierarchy->localTRS[access.index].s);
}

// Must follow every write to the local scale, as the stored type is read without being recomputed
// and ValidateHierarchyThreads rejects a stale one.
void OnScaleChangedCalculateTransformType(TransformAccess access)
{
    access.hierarchy->localTransformType[access.index] = CalculateTransformType(TransformAccessReadOnly(access));
}

// Flags the node and its whole subtree. Passing false does nothing; it does not clear flags.
void Deprecated_SetTransformHasChanged(TransformAccess access, bool value)
{
    if (!value)
        return;
    TransformHierarchy& h = *access.hierarchy;
    uint32_t n = h.deepChildCount[access.index];
    int32_t node = (int32_t)access.index;
    for (uint32_t i = 0; i < n && node != -1; ++i)
    {
        h.hasChangedFlag[node] = 1;
        node = h.nextIndex[node];
    }
}

bool ValidateHierarchyThreads(const TransformHierarchy& h)
{
    const uint32_t cap = h.capacity;
    std::vector<char> seen(cap, 0);
    uint32_t used = 0;
    if (cap == 0)
        return h.firstFreeIndex == -1;

    // An ancestor whose subtree is still being walked; end is the position just past that subtree.
    struct Open
    {
        int32_t node;
        uint32_t end;
    };
    std::vector<Open> stack;
    uint32_t total = h.deepChildCount[0];
    if (total == 0 || total > cap || h.prevIndex[0] != -1 || h.parentIndex[0] != -1)
        return false;
    int32_t node = 0;
    for (uint32_t pos = 0; pos < total; ++pos)
    {
        if (node < 0 || (uint32_t)node >= cap || seen[node])
            return false;
        seen[node] = 1;
        ++used;
        // Drops finished subtrees, leaving the expected parent on top. With root count 4 and a
        // first child of count 2, that child ends at 3, so the node at position 3 must have the
        // root as its parent.
        while (!stack.empty() && stack.back().end <= pos)
            stack.pop_back();
        int32_t expectedParent = stack.empty() ? -1 : stack.back().node;
        if (h.parentIndex[node] != expectedParent || (pos > 0 && expectedParent == -1))
            return false;
        // The count includes the node itself, so 0 is invalid, and a subtree may not reach past
        // the end of its parent's.
        uint32_t dc = h.deepChildCount[node];
        if (dc == 0 || pos + dc > (stack.empty() ? total : stack.back().end))
            return false;
        if (h.localTransformType[node] != CalculateTransformType(h.localTRS[node].s))
            return false;
        stack.push_back(Open{node, pos + dc});
        int32_t next = h.nextIndex[node];
        if (next != -1 && ((uint32_t)next >= cap || h.prevIndex[next] != node))
            return false;
        if (pos + 1 == total && next != -1)
            return false;
        node = next;
    }

    int32_t free = h.firstFreeIndex;
    int32_t prev = -1;
    while (free != -1)
    {
        // The seen test also ends the walk if the free list loops or runs into used nodes.
        if ((uint32_t)free >= cap || seen[free] || h.prevIndex[free] != prev)
            return false;
        seen[free] = 1;
        ++used;
        prev = free;
        free = h.nextIndex[free];
    }
    // Fewer means that some node is in neither list and could not be allocated again.
    return used == cap;
}
} // namespace TransformInternal

TransformType CalculateHierarchyTransformType(TransformAccessReadOnly access)
{
    const TransformHierarchy& h = *access.hierarchy;
    int32_t node = (int32_t)access.index;
    int type = h.localTransformType[node];
    node = h.parentIndex[node];
    while (node != -1)
    {
        int other = h.localTransformType[node];
        // Two mirrorings cancel out, so this bit is combined by exclusive or, while the other bits
        // accumulate.
        int odd = (type ^ other) & kOddNegativeScaleTransform;
        type = ((type | other) & ~kOddNegativeScaleTransform) | odd;
        node = h.parentIndex[node];
    }
    // A uniform scale below a non-uniform one sets both bits; the combination is non-uniform.
    if (type & kNonUniformScaleTransform)
        type &= ~kUniformScaleTransform;
    return (TransformType)type;
}
