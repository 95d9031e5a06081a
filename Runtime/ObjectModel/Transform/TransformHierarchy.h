#pragma once
// The flat storage behind a transform tree: one record per tree root holding every node's local
// values, links and flags in parallel arrays allocated as one block. World-space math, change
// dispatch and re-parenting walk these arrays instead of the Transform objects.
#include <stddef.h>
#include <stdint.h>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
// Each node's local translation, rotation and scale is a math::trsX.
#include "Runtime/Foundation/Math/TRSX.h"

class Transform;


struct TransformHierarchy
{
    uint32_t capacity;
    int32_t firstFreeIndex;           // head of the free thread, -1 when full
    math::trsX* localTRS;
    int32_t* parentIndex;             // -1 for the root (index 0)
    uint32_t* deepChildCount;         // subtree size, the node included
    uint32_t* hasInterest;            // bit per node: its game object handles transform changes
    Transform** transform;
    uint8_t* pendingChangeMask;
    uint8_t* hasChangedFlag;
    int32_t* localTransformType;
    int32_t* nextIndex;
    int32_t* prevIndex;
};

struct TransformAccess
{
    TransformHierarchy* hierarchy;
    uint32_t index;
};

struct TransformAccessReadOnly
{
    const TransformHierarchy* hierarchy;
    uint32_t index;

    TransformAccessReadOnly() : hierarchy(nullptr), index(0) {}
    TransformAccessReadOnly(const TransformHierarchy* h, uint32_t i) : hierarchy(h), index(i) {}
    TransformAccessReadOnly(const TransformAccess& a) : hierarchy(a.hierarchy), index(a.index) {}
};

namespace BitSetUtility
{
inline void SetBit(uint32_t* words, uint32_t bit, bool value)
{
    uint32_t mask = 1u << (bit & 31u);
    if (value)
        words[bit >> 5] |= mask;
    else
        words[bit >> 5] &= ~mask;
}
inline bool GetBit(const uint32_t* words, uint32_t bit)
{
    return (words[bit >> 5] >> (bit & 31u)) & 1u;
}
} // namespace BitSetUtility

namespace TransformInternal
{
// Every slot starts on the free thread in index order. Null when the block cannot be allocated.
TransformHierarchy* CreateTransformHierarchy(uint32_t capacity);
void DestroyTransformHierarchy(TransformHierarchy* hierarchy);

// Takes the chain from the free head (first) to last off the free thread.
void AllocateTransformThread(TransformHierarchy& h, int32_t first, int32_t last);
// Pushes the detached chain first..last onto the front of the free thread.
void FreeTransformThread(TransformHierarchy& h, int32_t first, int32_t last);
// Unlinks first..last from the used thread; first is never the root.
void DetachTransformThread(TransformHierarchy& h, int32_t first, int32_t last);
void InsertTransformThreadAfter(TransformHierarchy& h, int32_t after, int32_t first, int32_t last);
void UpdateDeepChildCountUpwards(TransformHierarchy& h, int32_t index, int32_t delta);

// Copies the subtree at srcIndex into slots 0..n-1 of a freshly created dst.
void CopyTransformSubhierarchy(const TransformHierarchy& src, uint32_t srcIndex, TransformHierarchy& dst);
// Copies the subtree into the first n slots of dst's free thread and takes them off it.
void AddTransformSubhierarchy(const TransformHierarchy& src, uint32_t srcIndex, TransformHierarchy& dst,
                              int32_t& outFirst, int32_t& outLast);

void InitLocalTRS(TransformAccess access, const Vector3f& t, const Quaternionf& q, const Vector3f& s);

// Scale classification of a local scale (mirroring is always reported as non-uniform too).
TransformType CalculateTransformType(const Vector3f& scale);
TransformType CalculateTransformType(TransformAccessReadOnly access);
void OnScaleChangedCalculateTransformType(TransformAccess access);

// Sets the deprecated has-changed flag on the node and its whole subtree when value is true.
void Deprecated_SetTransformHasChanged(TransformAccess access, bool value);

// The same for a node whose value changed; most written nodes are leaves, whose own flag is the
// whole subtree's.
inline void MarkTransformHasChanged(TransformHierarchy& h, uint32_t index)
{
    if (h.deepChildCount[index] == 1)
        h.hasChangedFlag[index] = 1;
    else
        Deprecated_SetTransformHasChanged(TransformAccess{&h, index}, true);
}

// Stores a node's local position; true, with its subtree's has-changed flags set, when it changed.
// NaN always counts as a change; the value is stored either way (a -0 replaces a 0).
inline bool StoreLocalPosition(TransformHierarchy& h, uint32_t index, const Vector3f& t)
{
    math::trsX& trs = h.localTRS[index];
    const bool changed = !(trs.t.x == t.x && trs.t.y == t.y && trs.t.z == t.z);
    trs.t = t;
    if (changed)
        MarkTransformHasChanged(h, index);
    return changed;
}

// Walks the used thread and the free thread; true when the record's invariants hold (used by
// tests and by the loader's sanity checks).
bool ValidateHierarchyThreads(const TransformHierarchy& h);
} // namespace TransformInternal

inline uint32_t GetAllChildrenCount(const TransformAccessReadOnly& access)
{
    return access.hierarchy->deepChildCount[access.index];
}

TransformType CalculateHierarchyTransformType(TransformAccessReadOnly access);
