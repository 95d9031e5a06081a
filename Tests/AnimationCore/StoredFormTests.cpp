#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <vector>

#include "AnimationCore/AnimationTestSupport.h"
#include "Support/LogCapture.h"
#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/Core/Human.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Serialize/Blobification/BlobWrite.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace AnimationTest;
using trelim::memory::ChainedAllocator;

namespace
{
TypeTreeIterator FindChild(const TypeTreeIterator& node, const char* name)
{
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        if (child.Name() == name)
            return child;
    return TypeTreeIterator();
}

// A stored word overwritten for a case of a damaged-stream table (`at` 0: the stream as written).
struct DamagedWord
{
    const char* what;
    size_t at;
    uint32_t word;
};

// Writes `word` over the stored word at `at`, in the stream's byte order.
void PutStoredWord(dynamic_array<uint8_t>& bytes, size_t at, uint32_t word, bool swap)
{
    if (swap)
        SwapEndianBytes(word);
    memcpy(bytes.data() + at, &word, 4);
}

// `readsAlike` of every stream cut short of `bytes` (at each byte).
template<class ReadsAlike>
void ExpectEveryCutReadsAlike(const dynamic_array<uint8_t>& bytes, ReadsAlike readsAlike)
{
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        dynamic_array<uint8_t> shorter(kMemTempAlloc);
        shorter.assign(bytes.begin(), bytes.begin() + cut);
        EXPECT_TRUE(readsAlike(shorter)) << "cut at " << cut;
    }
}

struct Leaf
{
    int32_t value = 0;
    static const char* GetTypeString() { return "Leaf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
    }
};

// One of each stored shape: a vector, a single pointer, an array of numbers, a fixed array and a
// field after it. Records live in the allocator of their targets, as constants do, so that no
// offset spans two allocations.
struct Sample
{
    math::_float3 position;
    math::trsX pose;
    OffsetPtr<Leaf> leaf;
    uint32_t count = 0;
    OffsetPtr<float> values;
    int32_t fixed[4] = {0, 0, 0, 0};
    uint32_t after = 0;

    static const char* GetTypeString() { return "Sample"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(pose, "pose");
        transfer.Transfer(leaf, "leaf");
        TransferOffsetPtr(values, "values", count, transfer);
        StaticArrayTransfer<int32_t, 4> fixedArray(fixed);
        transfer.Transfer(fixedArray, "fixed");
        transfer.Transfer(after, "after");
    }
};

// The same record as stored by an older writer whose fixed array held six entries.
struct WideSample : Sample
{
    int32_t wide[6] = {0, 0, 0, 0, 0, 0};
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(pose, "pose");
        transfer.Transfer(leaf, "leaf");
        TransferOffsetPtr(values, "values", count, transfer);
        StaticArrayTransfer<int32_t, 6> fixedArray(wide);
        transfer.Transfer(fixedArray, "fixed");
        transfer.Transfer(after, "after");
    }
};

template<class T>
void Fill(T& sample, ChainedAllocator& allocator)
{
    sample.position = Vector3f(1, 2, 3);
    sample.position.w = 99.0f;
    sample.pose = math::trsX(Vector3f(4, 5, 6), Quaternionf(0, 0, 0.6f, 0.8f), Vector3f(2, 2, 2));
    sample.leaf = trelim::memory::Construct<Leaf>(allocator);
    sample.leaf->value = 42;
    sample.values = trelim::memory::ConstructArray<float>(allocator, 3, 0.0f);
    sample.count = 3;
    for (int i = 0; i < 3; ++i)
        sample.values[i] = 0.5f * (float)(i + 1);
    for (int i = 0; i < 4; ++i)
        sample.fixed[i] = 10 + i;
    sample.after = 0xABCD;
}

void ExpectSameAsFilled(const Sample& read)
{
    EXPECT_EQ(Vector3f(read.position), Vector3f(1, 2, 3));
    EXPECT_EQ(read.position.w, 0.0f); // not stored
    EXPECT_EQ(Vector3f(read.pose.t), Vector3f(4, 5, 6));
    EXPECT_EQ(Quaternionf(read.pose.q), Quaternionf(0, 0, 0.6f, 0.8f));
    EXPECT_EQ(Vector3f(read.pose.s), Vector3f(2, 2, 2));
    ASSERT_FALSE(read.leaf.IsNull());
    EXPECT_EQ(read.leaf->value, 42);
    ASSERT_EQ(read.count, 3u);
    EXPECT_EQ(read.values[2], 1.5f);
    EXPECT_EQ(read.fixed[3], 13);
    EXPECT_EQ(read.after, 0xABCDu);
}

TEST(StoredForm, RoundTripsThroughBothReadersInBothByteOrders)
{
    ChainedAllocator source(4096);
    Sample& sample = *trelim::memory::Construct<Sample>(source);
    Fill(sample, source);
    TypeTree tree;
    StoredTree(sample, tree);
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> bytes = WriteStored(sample, swap);
        ChainedAllocator streamedAllocator(4096), safeAllocator(4096);
        Sample* streamed = nullptr;
        EXPECT_TRUE(ReadStreamed(bytes, swap, streamed, streamedAllocator));
        ExpectSameAsFilled(*streamed);
        Sample* safe = nullptr;
        ReadSafe(tree, bytes, swap, safe, safeAllocator);
        ExpectSameAsFilled(*safe);
    }
}

// The records whose neighbouring plain fields the streamed reader takes in one copy (and an array of
// word records): every field reads back with its own value in both byte orders, and the fields after
// each run stay in place.
TEST(StoredForm, RecordsReadTheirPlainFieldRunsInBothByteOrders)
{
    using namespace trelim;
    ChainedAllocator source(4096);
    statemachine::ConditionConstant* condition = statemachine::CreateConditionConstant(statemachine::kConditionModeLess, 21, 0.25f, source);
    condition->m_ExitTime = 0.5f;
    statemachine::TransitionConstant* transition =
        statemachine::CreateTransitionConstant(&condition, 1, 3, 0.1f, 0.2f, 0.7f, true, false, statemachine::kInterruptionNone, false,
                                               true, 11, 12, 13, source);
    transition->m_FullPathID = 14;
    transition->m_InterruptionSource = 2;
    animation::BlendTreeNodeConstant* node = animation::CreateBlendTreeNodeConstant(5, 1.5f, true, 0.75f, source);
    node->m_BlendType = animation::kBlendDirect;
    node->m_BlendEventID = 31;
    node->m_BlendEventYID = 32;
    math::Collider collider;
    collider.m_X.t = math::_float3(1, 2, 3);
    collider.m_Type = 2;
    collider.m_XMotionType = 3;
    collider.m_YMotionType = 4;
    collider.m_ZMotionType = 5;
    collider.m_MinLimitX = -6.0f;
    collider.m_MaxLimitX = 7.0f;
    collider.m_MaxLimitY = 8.0f;
    collider.m_MaxLimitZ = 9.0f;
    const uint32_t types[] = {kValueFloat, kValueBool, kValueInt};
    ValueArrayConstant* layout = CreateValueArrayConstant(types, 3, source);
    for (uint32_t i = 0; i < 3; ++i)
    {
        layout->m_ValueArray[i].m_ID = 0x01020304u * (i + 1);
        layout->m_ValueArray[i].m_TypeID = 40 + i;
    }
    for (bool swap : {false, true})
    {
        ChainedAllocator target(4096);
        dynamic_array<uint8_t> bytes = WriteStored(*transition, swap);
        statemachine::TransitionConstant* t = nullptr;
        ASSERT_TRUE(ReadStreamed(bytes, swap, t, target)) << swap;
        ASSERT_EQ(t->m_ConditionConstantCount, 1u);
        const statemachine::ConditionConstant& c = *t->m_ConditionConstantArray[0];
        EXPECT_EQ(c.m_ConditionMode, (uint32_t)statemachine::kConditionModeLess);
        EXPECT_EQ(c.m_EventID, 21u);
        EXPECT_EQ(c.m_EventThreshold, 0.25f);
        EXPECT_EQ(c.m_ExitTime, 0.5f);
        EXPECT_EQ(t->m_DestinationState, 3u);
        EXPECT_EQ(t->m_FullPathID, 14u);
        EXPECT_EQ(t->m_ID, 12u);
        EXPECT_EQ(t->m_UserID, 13u);
        EXPECT_EQ(t->m_TransitionDuration, 0.1f);
        EXPECT_EQ(t->m_TransitionOffset, 0.2f);
        EXPECT_EQ(t->m_ExitTime, 0.7f);
        EXPECT_TRUE(t->m_HasExitTime);
        EXPECT_FALSE(t->m_HasFixedDuration);
        EXPECT_EQ(t->m_InterruptionSource, 2);
        EXPECT_FALSE(t->m_OrderedInterruption);
        EXPECT_TRUE(t->m_CanTransitionToSelf);

        bytes = WriteStored(*node, swap);
        animation::BlendTreeNodeConstant* n = nullptr;
        ASSERT_TRUE(ReadStreamed(bytes, swap, n, target)) << swap;
        EXPECT_EQ(n->m_BlendType, (uint32_t)animation::kBlendDirect);
        EXPECT_EQ(n->m_BlendEventID, 31u);
        EXPECT_EQ(n->m_BlendEventYID, 32u);
        EXPECT_EQ(n->m_ClipID, 5u);
        EXPECT_EQ(n->m_Duration, 1.5f);
        EXPECT_EQ(n->m_CycleOffset, 0.75f);
        EXPECT_TRUE(n->m_Mirror);

        // An array of word records, read in one copy.
        bytes = WriteStored(*layout, swap);
        ValueArrayConstant* l = nullptr;
        ASSERT_TRUE(ReadStreamed(bytes, swap, l, target)) << swap;
        ASSERT_EQ(l->m_Count, 3u);
        for (uint32_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(l->m_ValueArray[i].m_ID, layout->m_ValueArray[i].m_ID) << i;
            EXPECT_EQ(l->m_ValueArray[i].m_TypeID, layout->m_ValueArray[i].m_TypeID) << i;
            EXPECT_EQ(l->m_ValueArray[i].m_Type, layout->m_ValueArray[i].m_Type) << i;
            EXPECT_EQ(l->m_ValueArray[i].m_Index, layout->m_ValueArray[i].m_Index) << i;
        }

        bytes = WriteStored(collider, swap);
        math::Collider* k = nullptr;
        ASSERT_TRUE(ReadStreamed(bytes, swap, k, target)) << swap;
        EXPECT_EQ(Vector3f(k->m_X.t), Vector3f(1, 2, 3));
        EXPECT_EQ(k->m_Type, 2u);
        EXPECT_EQ(k->m_XMotionType, 3u);
        EXPECT_EQ(k->m_YMotionType, 4u);
        EXPECT_EQ(k->m_ZMotionType, 5u);
        EXPECT_EQ(k->m_MinLimitX, -6.0f);
        EXPECT_EQ(k->m_MaxLimitX, 7.0f);
        EXPECT_EQ(k->m_MaxLimitY, 8.0f);
        EXPECT_EQ(k->m_MaxLimitZ, 9.0f);
    }
}

// Arrays of records whose stored words lie spread in memory (transforms, axes, colliders), each
// array's words taken in one test by the streamed reader.
struct SpreadArrays
{
    uint32_t poseCount = 0;
    OffsetPtr<math::trsX> poses;
    uint32_t axesCount = 0;
    OffsetPtr<math::Axes> axes;
    uint32_t colliderCount = 0;
    OffsetPtr<math::Collider> colliders;
    uint32_t after = 0;

    static const char* GetTypeString() { return "SpreadArrays"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(poses, "poses", poseCount, transfer);
        TransferOffsetPtr(axes, "axes", axesCount, transfer);
        TransferOffsetPtr(colliders, "colliders", colliderCount, transfer);
        transfer.Transfer(after, "after");
    }
};

math::trsX NumberedTransform(int i)
{
    math::trsX x(Vector3f(1.0f + i, 2.0f + i, 3.0f + i), Quaternionf(0.1f * i, 0.2f, 0.3f, 0.4f + i), Vector3f(5.0f + i, 6.0f, 7.0f - i));
    x.t.w = 99.0f; // not stored
    x.s.w = 98.0f;
    return x;
}

void ExpectNumberedTransform(const math::trsX& x, int i)
{
    const math::trsX want = NumberedTransform(i);
    EXPECT_EQ(Vector3f(x.t), Vector3f(want.t)) << i;
    EXPECT_EQ(Quaternionf(x.q), Quaternionf(want.q)) << i;
    EXPECT_EQ(Vector3f(x.s), Vector3f(want.s)) << i;
    EXPECT_EQ(x.t.w, 0.0f) << i;
    EXPECT_EQ(x.s.w, 0.0f) << i;
}

// Both byte orders, through the one-block memory reader and through blocks that end inside the
// arrays; a stream cut inside the colliders fails.
TEST(StoredForm, ArraysOfTransformsAxesAndCollidersReadWholeThroughAnyBlocks)
{
    ChainedAllocator source(8192);
    SpreadArrays& arrays = *trelim::memory::Construct<SpreadArrays>(source);
    arrays.poseCount = 5;
    arrays.poses = trelim::memory::ConstructArray(source, 5, math::trsX());
    for (int i = 0; i < 5; ++i)
        arrays.poses[i] = NumberedTransform(i);
    arrays.axesCount = 3;
    arrays.axes = trelim::memory::ConstructArray(source, 3, math::Axes());
    for (int i = 0; i < 3; ++i)
    {
        math::Axes& a = arrays.axes[i];
        a.m_PreQ = math::_float4(0.5f, 0.5f, 0.5f, 0.5f + i);
        a.m_PostQ = math::_float4(0.0f, 1.0f, 0.0f, -1.0f * i);
        a.m_Sgn = math::_float3(-1.0f, 1.0f, -1.0f - i);
        a.m_Sgn.w = 97.0f;
        a.m_Limit.m_Min = math::_float3(-0.1f * i, -0.2f, -0.3f);
        a.m_Limit.m_Max = math::_float3(0.1f, 0.2f * i, 0.3f);
        a.m_Length = 0.25f + i;
        a.m_Type = 10u + i;
    }
    arrays.colliderCount = 4;
    arrays.colliders = trelim::memory::ConstructArray(source, 4, math::Collider());
    for (int i = 0; i < 4; ++i)
    {
        math::Collider& c = arrays.colliders[i];
        c.m_X = NumberedTransform(10 + i);
        c.m_Type = 20u + i;
        c.m_XMotionType = 1;
        c.m_YMotionType = 2;
        c.m_ZMotionType = 3u + i;
        c.m_MinLimitX = -1.5f * i;
        c.m_MaxLimitX = 1.5f;
        c.m_MaxLimitY = 2.5f;
        c.m_MaxLimitZ = 3.5f + i;
    }
    arrays.after = 0x5151u;
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> bytes = WriteStored(arrays, swap);
        for (size_t blockSize : {size_t(0), size_t(64), size_t(100)})
        {
            SCOPED_TRACE(testing::Message() << "swap " << swap << " blocks of " << blockSize);
            ChainedAllocator target(8192);
            SpreadArrays* read = nullptr;
            ASSERT_TRUE(ReadStreamed(bytes, swap, read, target, blockSize));
            ASSERT_EQ(read->poseCount, 5u);
            for (int i = 0; i < 5; ++i)
                ExpectNumberedTransform(read->poses[i], i);
            ASSERT_EQ(read->axesCount, 3u);
            for (int i = 0; i < 3; ++i)
            {
                const math::Axes& a = read->axes[i];
                const math::Axes& want = arrays.axes[i];
                EXPECT_EQ(Quaternionf(a.m_PreQ), Quaternionf(want.m_PreQ)) << i;
                EXPECT_EQ(Quaternionf(a.m_PostQ), Quaternionf(want.m_PostQ)) << i;
                EXPECT_EQ(Vector3f(a.m_Sgn), Vector3f(want.m_Sgn)) << i;
                EXPECT_EQ(a.m_Sgn.w, 0.0f) << i;
                EXPECT_EQ(Vector3f(a.m_Limit.m_Min), Vector3f(want.m_Limit.m_Min)) << i;
                EXPECT_EQ(Vector3f(a.m_Limit.m_Max), Vector3f(want.m_Limit.m_Max)) << i;
                EXPECT_EQ(a.m_Length, want.m_Length) << i;
                EXPECT_EQ(a.m_Type, want.m_Type) << i;
            }
            ASSERT_EQ(read->colliderCount, 4u);
            for (int i = 0; i < 4; ++i)
            {
                const math::Collider& c = read->colliders[i];
                ExpectNumberedTransform(c.m_X, 10 + i);
                EXPECT_EQ(c.m_Type, 20u + i) << i;
                EXPECT_EQ(c.m_XMotionType, 1u) << i;
                EXPECT_EQ(c.m_YMotionType, 2u) << i;
                EXPECT_EQ(c.m_ZMotionType, 3u + i) << i;
                EXPECT_EQ(c.m_MinLimitX, -1.5f * i) << i;
                EXPECT_EQ(c.m_MaxLimitX, 1.5f) << i;
                EXPECT_EQ(c.m_MaxLimitY, 2.5f) << i;
                EXPECT_EQ(c.m_MaxLimitZ, 3.5f + i) << i;
            }
            EXPECT_EQ(read->after, 0x5151u);
        }
        // Cut inside the last collider: the read fails and hands out no bytes past the stream.
        LogCapture log;
        dynamic_array<uint8_t> cut = bytes;
        cut.resize_uninitialized(bytes.size() - 30);
        ChainedAllocator target(8192);
        SpreadArrays* read = nullptr;
        EXPECT_FALSE(ReadStreamed(cut, swap, read, target));
        EXPECT_EQ(read->after, 0u);
    }
}

// A skeleton between two words, as a record stores it.
struct StoredSkeleton
{
    uint32_t before = 0;
    trelim::skeleton::Skeleton skeleton;
    uint32_t after = 0;

    static const char* GetTypeString() { return "StoredSkeleton"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(before, "before");
        transfer.Transfer(skeleton, "skeleton");
        transfer.Transfer(after, "after");
    }
};

// Everything a read of it gives: the fields, the arrays' entries and where the arrays were placed
// from the start of the reader's room.
struct SkeletonRead
{
    bool ok = false;
    uint32_t before = 0, after = 0, count = 0, axesCount = 0;
    std::vector<int32_t> nodes;
    bool hasIDs = false;
    std::vector<uint32_t> ids;
    std::vector<float> axes;
    ptrdiff_t nodesAt = -1, idsAt = -1, axesAt = -1;

    SkeletonRead(bool readOk, const StoredSkeleton* read, const void* room) : ok(readOk)
    {
        if (read == nullptr)
            return;
        const trelim::skeleton::Skeleton& s = read->skeleton;
        before = read->before;
        after = read->after;
        count = s.m_Count;
        axesCount = s.m_AxesCount;
        const auto at = [room](const void* p) { return p == nullptr ? -1 : (const uint8_t*)p - (const uint8_t*)room; };
        nodesAt = at(s.m_Node.Get());
        idsAt = at(s.m_ID.Get());
        axesAt = at(s.m_AxesArray.Get());
        for (uint32_t i = 0; !s.m_Node.IsNull() && i < s.m_Count; ++i)
        {
            nodes.push_back(s.m_Node[i].m_ParentId);
            nodes.push_back(s.m_Node[i].m_AxesId);
        }
        hasIDs = !s.m_ID.IsNull();
        for (uint32_t i = 0; hasIDs && i < s.m_Count; ++i)
            ids.push_back(s.m_ID[i]);
        for (uint32_t i = 0; !s.m_AxesArray.IsNull() && i < s.m_AxesCount; ++i)
        {
            axes.push_back(s.m_AxesArray[i].m_Length);
            axes.push_back(s.m_AxesArray[i].m_PreQ.w);
        }
    }
    bool operator==(const SkeletonRead& o) const
    {
        return ok == o.ok && before == o.before && after == o.after && count == o.count && axesCount == o.axesCount &&
               nodes == o.nodes && hasIDs == o.hasIDs && ids == o.ids && axes == o.axes && nodesAt == o.nodesAt &&
               idsAt == o.idsAt && axesAt == o.axesAt;
    }
};

SkeletonRead ReadSkeletonIn(const dynamic_array<uint8_t>& bytes, bool swap, size_t blockSize, size_t room)
{
    std::vector<uint8_t> buffer(room);
    trelim::memory::InPlaceAllocator allocator(buffer.data(), room);
    StoredSkeleton* read = nullptr;
    const bool ok = ReadStreamed(bytes, swap, read, allocator, blockSize);
    return SkeletonRead(ok, read, buffer.data());
}

// The streamed reader takes a skeleton's node and id arrays from one look at its block when they
// hold as many entries: in both byte orders, with damaged counts, cut at every byte and with room
// for only some of the arrays, it reads what 12-byte blocks (the arrays read one by one) read.
TEST(StoredForm, SkeletonNodesAndIdsReadAsArrayByArrayThroughAnyBlocks)
{
    ChainedAllocator source(8192);
    StoredSkeleton& stored = *trelim::memory::Construct<StoredSkeleton>(source);
    trelim::skeleton::Skeleton& s = stored.skeleton;
    const int32_t parents[] = {-1, 0, 1, 1, 3};
    s.m_Count = 5;
    s.m_Node = trelim::memory::ConstructArray(source, 5, trelim::skeleton::Node());
    s.m_ID = trelim::memory::ConstructArray<uint32_t>(source, 5, 0);
    for (uint32_t i = 0; i < 5; ++i)
    {
        s.m_Node[i].m_ParentId = parents[i];
        s.m_Node[i].m_AxesId = i % 2 == 0 ? -1 : (int32_t)(i / 2);
        s.m_ID[i] = 0xA1B2C300u + i;
    }
    s.m_AxesCount = 2;
    s.m_AxesArray = trelim::memory::ConstructArray(source, 2, math::Axes());
    s.m_AxesArray[0].m_Length = 0.5f;
    s.m_AxesArray[1].m_Length = 0.75f;
    s.m_AxesArray[1].m_PreQ = math::_float4(0.0f, 0.6f, 0.0f, 0.8f);
    stored.before = 0x1234u;
    stored.after = 0x5678u;

    // The words from the start: before, the node count, ten node words, the id count, five ids.
    const size_t nodeCountAt = 4, idCountAt = 4 + 4 + 40;
    const DamagedWord cases[] = {
        {"as written", 0, 0},
        {"id count 4", idCountAt, 4},
        {"id count 6", idCountAt, 6},
        {"id count 0", idCountAt, 0},
        {"node count 4", nodeCountAt, 4},
        {"node count 1", nodeCountAt, 1},
        {"node count 0", nodeCountAt, 0},
        {"node count negative", nodeCountAt, 0xFFFFFFFFu},
        {"node count past the stream", nodeCountAt, 0x10000000u},
    };
    LogCapture log;
    for (const DamagedWord& c : cases)
        for (bool swap : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.what << ", swap " << swap);
            dynamic_array<uint8_t> bytes = WriteStored(stored, swap);
            if (c.at != 0)
                PutStoredWord(bytes, c.at, c.word, swap);
            const SkeletonRead whole = ReadSkeletonIn(bytes, swap, 0, 4096);
            EXPECT_TRUE(whole == ReadSkeletonIn(bytes, swap, 12, 4096));
            if (c.at == 0)
            {
                EXPECT_TRUE(whole.ok);
                EXPECT_EQ(whole.after, 0x5678u);
                ASSERT_EQ(whole.count, 5u);
                EXPECT_EQ(whole.nodes[6], 1);
                EXPECT_EQ(whole.nodes[7], 1);
                ASSERT_TRUE(whole.hasIDs);
                EXPECT_EQ(whole.ids[4], 0xA1B2C304u);
                EXPECT_EQ(whole.axes[3], 0.8f);
                // The ids lie right after the nodes.
                EXPECT_EQ(whole.idsAt, whole.nodesAt + 40);
            }
            ExpectEveryCutReadsAlike(bytes, [&](const dynamic_array<uint8_t>& shorter) {
                return ReadSkeletonIn(shorter, swap, 0, 4096) == ReadSkeletonIn(shorter, swap, 12, 4096);
            });
            // From room for the record alone to room for every array: the nodes' or the ids'
            // allocation fails in turn.
            for (size_t room = sizeof(StoredSkeleton); room <= sizeof(StoredSkeleton) + 40 + 20 + 2 * sizeof(math::Axes) + 8; room += 4)
                EXPECT_TRUE(ReadSkeletonIn(bytes, swap, 0, room) == ReadSkeletonIn(bytes, swap, 12, room)) << "room " << room;
        }
}

// One array of each kind the streamed reader takes whole (numbers, transforms, axes, colliders)
// between two words, read as the records read theirs.
struct WholeArrays
{
    uint32_t before = 0;
    uint32_t idCount = 0;
    OffsetPtr<uint32_t> ids;
    uint32_t indexCount = 0;
    OffsetPtr<int32_t> indices;
    uint32_t poseCount = 0;
    OffsetPtr<math::trsX> poses;
    uint32_t axesCount = 0;
    OffsetPtr<math::Axes> axes;
    uint32_t colliderCount = 0;
    OffsetPtr<math::Collider> colliders;
    uint32_t after = 0;

    static const char* GetTypeString() { return "WholeArrays"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(before, "before");
        trelim::memory::TransferStoredArray(ids, "ids", idCount, transfer);
        trelim::memory::TransferStoredArray(indices, "indices", indexCount, transfer);
        trelim::memory::TransferStoredArray(poses, "poses", poseCount, transfer);
        trelim::memory::TransferStoredArray(axes, "axes", axesCount, transfer);
        trelim::memory::TransferStoredArray(colliders, "colliders", colliderCount, transfer);
        transfer.Transfer(after, "after");
    }
};

// Everything a read of it gives: the words, each array's bytes (the unstored lanes too) and its
// place as the allocator's block and the offset in it.
struct WholeArraysRead
{
    bool ok = false;
    std::vector<uint32_t> words;
    std::vector<std::vector<uint8_t> > arrays;
    std::vector<std::pair<int, ptrdiff_t> > places;

    WholeArraysRead(bool readOk, const WholeArrays& r, const ChainedAllocator& allocator) : ok(readOk)
    {
        words = {r.before, r.idCount, r.indexCount, r.poseCount, r.axesCount, r.colliderCount, r.after};
        Add(r.ids.Get(), r.idCount, allocator);
        Add(r.indices.Get(), r.indexCount, allocator);
        Add(r.poses.Get(), r.poseCount, allocator);
        Add(r.axes.Get(), r.axesCount, allocator);
        Add(r.colliders.Get(), r.colliderCount, allocator);
    }
    template<class T>
    void Add(const T* array, uint32_t count, const ChainedAllocator& allocator)
    {
        const uint8_t* bytes = (const uint8_t*)array;
        arrays.push_back(array == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(bytes, bytes + count * sizeof(T)));
        std::pair<int, ptrdiff_t> place(-1, -1);
        int index = 0;
        for (const ChainedAllocator::Block* b = allocator.GetFirstBlock(); array != nullptr && b != nullptr; b = b->next, ++index)
            if (bytes >= b->data && bytes < b->data + b->capacity)
                place = std::make_pair(index, bytes - b->data);
        places.push_back(place);
    }
    bool operator==(const WholeArraysRead& o) const { return ok == o.ok && words == o.words && arrays == o.arrays && places == o.places; }
};

WholeArraysRead ReadWholeArrays(const dynamic_array<uint8_t>& bytes, bool swap, size_t blockSize, size_t allocatorBlock)
{
    ChainedAllocator allocator(allocatorBlock);
    WholeArrays* read = nullptr;
    const bool ok = ReadStreamed(bytes, swap, read, allocator, blockSize);
    return WholeArraysRead(ok, *read, allocator);
}

// The streamed reader takes arrays of numbers, transforms, axes and colliders whole from its block:
// in both byte orders, with damaged counts, cut at every byte and with allocator blocks too small
// for some arrays, it reads the values, places and results 12-byte blocks (each array read element
// by element) read.
TEST(StoredForm, ArraysTakenWholeReadAsElementByElementThroughAnyBlocks)
{
    ChainedAllocator source(8192);
    WholeArrays& stored = *trelim::memory::Construct<WholeArrays>(source);
    stored.before = 0xBEF0u;
    stored.after = 0xAF7Eu;
    stored.idCount = 3;
    stored.ids = trelim::memory::ConstructArray<uint32_t>(source, 3, 0);
    stored.indexCount = 4;
    stored.indices = trelim::memory::ConstructArray<int32_t>(source, 4, 0);
    for (uint32_t i = 0; i < 4; ++i)
    {
        if (i < 3)
            stored.ids[i] = 0xC0DE0000u + i;
        stored.indices[i] = (int32_t)i - 1;
    }
    stored.poseCount = 2;
    stored.poses = trelim::memory::ConstructArray(source, 2, math::trsX());
    stored.poses[0] = NumberedTransform(3);
    stored.poses[1] = NumberedTransform(4);
    stored.axesCount = 2;
    stored.axes = trelim::memory::ConstructArray(source, 2, math::Axes());
    stored.axes[1].m_Length = 0.125f;
    stored.axes[1].m_Limit.m_Min = math::_float3(-0.5f, -0.25f, 0.0f);
    stored.axes[1].m_Type = 7;
    stored.colliderCount = 1;
    stored.colliders = trelim::memory::ConstructArray(source, 1, math::Collider());
    stored.colliders[0].m_X = NumberedTransform(8);
    stored.colliders[0].m_MaxLimitZ = 45.0f;

    // The count words from the start: before, 3 ids, 4 indices, 2 transforms of 10 words, 2 axes of 19.
    const size_t idsAt = 4, indicesAt = idsAt + 4 + 12, posesAt = indicesAt + 4 + 16, axesAt = posesAt + 4 + 80,
                 collidersAt = axesAt + 4 + 152;
    const DamagedWord cases[] = {
        {"as written", 0, 0},
        {"id count 0", idsAt, 0},
        {"id count 4", idsAt, 4},
        {"index count 2", indicesAt, 2},
        {"transform count 1", posesAt, 1},
        {"transform count 3", posesAt, 3},
        {"transform count negative", posesAt, 0x80000000u},
        {"axes count past the stream", axesAt, 0x00100000u},
        {"axes count 1", axesAt, 1},
        {"collider count 2", collidersAt, 2},
        {"collider count 0", collidersAt, 0},
    };
    LogCapture log;
    for (const DamagedWord& c : cases)
        for (bool swap : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.what << ", swap " << swap);
            dynamic_array<uint8_t> bytes = WriteStored(stored, swap);
            ASSERT_EQ(bytes.size(), collidersAt + 4 + 72 + 4);
            if (c.at != 0)
                PutStoredWord(bytes, c.at, c.word, swap);
            const WholeArraysRead whole = ReadWholeArrays(bytes, swap, 0, 4096);
            EXPECT_TRUE(whole == ReadWholeArrays(bytes, swap, 12, 4096));
            if (c.at == 0)
            {
                ASSERT_TRUE(whole.ok);
                EXPECT_EQ(whole.words, std::vector<uint32_t>({0xBEF0u, 3, 4, 2, 2, 1, 0xAF7Eu}));
                ChainedAllocator owner(4096);
                WholeArrays* read = nullptr;
                ASSERT_TRUE(ReadStreamed(bytes, swap, read, owner));
                EXPECT_EQ(read->ids[2], 0xC0DE0002u);
                EXPECT_EQ(read->indices[0], -1);
                ExpectNumberedTransform(read->poses[1], 4);
                EXPECT_EQ(read->axes[1].m_Length, 0.125f);
                EXPECT_EQ(Vector3f(read->axes[1].m_Limit.m_Min), Vector3f(-0.5f, -0.25f, 0.0f));
                EXPECT_EQ(read->axes[1].m_Type, 7u);
                ExpectNumberedTransform(read->colliders[0].m_X, 8);
                EXPECT_EQ(read->colliders[0].m_MaxLimitZ, 45.0f);
            }
            ExpectEveryCutReadsAlike(bytes, [&](const dynamic_array<uint8_t>& shorter) {
                return ReadWholeArrays(shorter, swap, 0, 4096) == ReadWholeArrays(shorter, swap, 12, 4096);
            });
            // Allocator blocks from about the record's size up: the arrays that do not fit the
            // rest of one go to the next.
            for (size_t allocatorBlock = 64; allocatorBlock <= 512; allocatorBlock += 24)
                EXPECT_TRUE(ReadWholeArrays(bytes, swap, 0, allocatorBlock) == ReadWholeArrays(bytes, swap, 12, allocatorBlock))
                    << "allocator blocks of " << allocatorBlock;
        }
}

// A hand between two words, as the human stores its hands.
struct StoredHand
{
    uint32_t before = 0;
    trelim::hand::Hand hand;
    uint32_t after = 0;

    static const char* GetTypeString() { return "StoredHand"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(before, "before");
        transfer.Transfer(hand, "hand");
        transfer.Transfer(after, "after");
    }
};

std::vector<int32_t> ReadHandWords(const dynamic_array<uint8_t>& bytes, bool swap, size_t blockSize)
{
    ChainedAllocator allocator(1024);
    StoredHand* read = nullptr;
    const bool ok = ReadStreamed(bytes, swap, read, allocator, blockSize);
    std::vector<int32_t> words = {ok ? 1 : 0, (int32_t)read->before, (int32_t)read->after};
    words.insert(words.end(), read->hand.m_HandBoneIndex, read->hand.m_HandBoneIndex + trelim::hand::kBoneCount);
    return words;
}

// The streamed reader takes a hand's bones from one look at its block when the stored count is the
// bone count: in both byte orders, with other counts and cut at every byte, it reads what 12-byte
// blocks (the fixed array's read) read.
TEST(StoredForm, HandBonesReadAsTheFixedArrayThroughAnyBlocks)
{
    StoredHand stored;
    stored.before = 0x0B0Bu;
    stored.after = 0x0A0Au;
    for (int i = 0; i < trelim::hand::kBoneCount; ++i)
        stored.hand.m_HandBoneIndex[i] = i % 4 == 0 ? -1 : 30 + i;
    const uint32_t counts[] = {trelim::hand::kBoneCount, 14, 16, 1, 0, 0xFFFFFFFFu, 0x01000000u};
    LogCapture log;
    for (uint32_t count : counts)
        for (bool swap : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "count " << count << ", swap " << swap);
            dynamic_array<uint8_t> bytes = WriteStored(stored, swap);
            PutStoredWord(bytes, 4, count, swap);
            const std::vector<int32_t> whole = ReadHandWords(bytes, swap, 0);
            EXPECT_EQ(whole, ReadHandWords(bytes, swap, 12));
            if (count == trelim::hand::kBoneCount)
            {
                EXPECT_EQ(whole[0], 1);
                EXPECT_EQ(whole[2], 0x0A0A);
                EXPECT_EQ(whole[3], -1);
                EXPECT_EQ(whole[3 + 14], 44);
            }
            ExpectEveryCutReadsAlike(bytes, [&](const dynamic_array<uint8_t>& shorter) {
                return ReadHandWords(shorter, swap, 0) == ReadHandWords(shorter, swap, 12);
            });
        }
}

// A node's 2D data, whose five empty arrays the streamed reader takes in one test: each array reads
// back with its own count in both byte orders, whichever of them are empty, and a stream cut off
// inside the counts fails as it did when each count was read in turn.
TEST(StoredForm, TwoDimensionalBlendDataReadsItsArraysWhicheverAreEmpty)
{
    using namespace trelim::animation;
    ChainedAllocator source(4096);
    const uint32_t sizes[][5] = {{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {0, 0, 0, 0, 1}, {0, 0, 3, 0, 0}, {2, 2, 4, 4, 2}};
    for (const uint32_t* size : sizes)
    {
        Blend2dDataConstant& data = *trelim::memory::Construct<Blend2dDataConstant>(source);
        data.m_ChildCount = size[0];
        data.m_ChildPositionArray = trelim::memory::ConstructArray<Vector2f>(source, size[0], Vector2f(0.5f, -1.0f));
        data.m_ChildMagnitudeCount = size[1];
        data.m_ChildMagnitudeArray = trelim::memory::ConstructArray<float>(source, size[1], 2.5f);
        data.m_ChildPairVectorCount = size[2];
        data.m_ChildPairVectorArray = trelim::memory::ConstructArray<Vector2f>(source, size[2], Vector2f(3, 4));
        data.m_ChildPairAvgMagInvCount = size[3];
        data.m_ChildPairAvgMagInvArray = trelim::memory::ConstructArray<float>(source, size[3], 0.25f);
        data.m_ChildNeighborListCount = size[4];
        data.m_ChildNeighborListArray = trelim::memory::ConstructArray<MotionNeighborList>(source, size[4], MotionNeighborList());
        for (bool swap : {false, true})
        {
            SCOPED_TRACE(testing::Message() << size[0] << size[1] << size[2] << size[3] << size[4] << " swap " << swap);
            ChainedAllocator target(4096);
            dynamic_array<uint8_t> bytes = WriteStored(data, swap);
            Blend2dDataConstant* read = nullptr;
            ASSERT_TRUE(ReadStreamed(bytes, swap, read, target));
            EXPECT_EQ(read->m_ChildCount, size[0]);
            EXPECT_EQ(read->m_ChildMagnitudeCount, size[1]);
            EXPECT_EQ(read->m_ChildPairVectorCount, size[2]);
            EXPECT_EQ(read->m_ChildPairAvgMagInvCount, size[3]);
            EXPECT_EQ(read->m_ChildNeighborListCount, size[4]);
            EXPECT_EQ(read->m_ChildPositionArray.IsNull(), size[0] == 0);
            EXPECT_EQ(read->m_ChildNeighborListArray.IsNull(), size[4] == 0);
            if (size[0] != 0)
            {
                EXPECT_EQ(read->m_ChildPositionArray[size[0] - 1], Vector2f(0.5f, -1.0f));
            }
            if (size[2] != 0)
            {
                EXPECT_EQ(read->m_ChildPairVectorArray[size[2] - 1], Vector2f(3, 4));
            }
            if (size[3] != 0)
            {
                EXPECT_EQ(read->m_ChildPairAvgMagInvArray[size[3] - 1], 0.25f);
            }
            // Cut off inside the counts: the read fails and no array is left half read.
            if (size[0] == 0 && size[1] == 0 && size[2] == 0)
            {
                bytes.resize_uninitialized(10);
                Blend2dDataConstant* cut = nullptr;
                EXPECT_FALSE(ReadStreamed(bytes, swap, cut, target));
                EXPECT_EQ(cut->m_ChildNeighborListCount, 0u);
                EXPECT_TRUE(cut->m_ChildNeighborListArray.IsNull());
            }
        }
    }
}

// Blend-tree nodes of every kind, leaves and 1D nodes taken whole by the streamed reader: both
// readers in both byte orders give back every field, array and data record of the node.
TEST(StoredForm, BlendTreeNodesOfEveryKindReadBackWhole)
{
    using namespace trelim::animation;
    ChainedAllocator source(1 << 14);
    const uint32_t children[] = {1, 2, 3};
    const float thresholds[] = {0.0f, 0.5f, 1.0f};
    const Vector2f positions[] = {Vector2f(0, 1), Vector2f(1, 0), Vector2f(-1, -1)};
    const uint32_t events[] = {7, 8, 9};
    BlendTreeNodeConstant* normalizedLeaf = CreateBlendTreeNodeConstant(4, 2.0f, false, 0.5f, source);
    if (normalizedLeaf->m_BlendDirectData.IsNull())
        normalizedLeaf->m_BlendDirectData = trelim::memory::Construct<BlendDirectDataConstant>(source);
    normalizedLeaf->m_BlendDirectData->m_NormalizedBlendValues = true;
    BlendTreeNodeConstant* const nodes[] = {
        CreateBlendTreeNodeConstant(3, 1.5f, true, 0.25f, source),
        normalizedLeaf,
        CreateBlendTreeNodeConstant(11, 3, children, thresholds, source),
        CreateBlendTreeNodeConstant(11, 12, kBlendFreeformCartesian2d, 3, children, positions, source),
        CreateBlendTreeNodeConstant(3, children, events, true, source),
    };
    for (BlendTreeNodeConstant* node : nodes)
    {
        const BlendTreeNodeConstant& expected = *node;
        ExpectStoredRoundTrip(*node, [&expected](const BlendTreeNodeConstant& read) {
            EXPECT_EQ(read.m_BlendType, expected.m_BlendType);
            EXPECT_EQ(read.m_BlendEventID, expected.m_BlendEventID);
            EXPECT_EQ(read.m_BlendEventYID, expected.m_BlendEventYID);
            ASSERT_EQ(read.m_ChildCount, expected.m_ChildCount);
            for (uint32_t i = 0; i < read.m_ChildCount; ++i)
                EXPECT_EQ(read.m_ChildIndices[i], expected.m_ChildIndices[i]) << i;
            EXPECT_EQ(read.m_ClipID, expected.m_ClipID);
            EXPECT_EQ(read.m_Duration, expected.m_Duration);
            EXPECT_EQ(read.m_CycleOffset, expected.m_CycleOffset);
            EXPECT_EQ(read.m_Mirror, expected.m_Mirror);
            // Every data record is there after a read, empty where the node stored none.
            ASSERT_FALSE(read.m_Blend1dData.IsNull());
            ASSERT_FALSE(read.m_Blend2dData.IsNull());
            ASSERT_FALSE(read.m_BlendDirectData.IsNull());
            const uint32_t thresholdCount = expected.m_Blend1dData.IsNull() ? 0 : expected.m_Blend1dData->m_ChildCount;
            ASSERT_EQ(read.m_Blend1dData->m_ChildCount, thresholdCount);
            EXPECT_EQ(read.m_Blend1dData->m_ChildThresholdArray.IsNull(), thresholdCount == 0);
            for (uint32_t i = 0; i < thresholdCount; ++i)
                EXPECT_EQ(read.m_Blend1dData->m_ChildThresholdArray[i], expected.m_Blend1dData->m_ChildThresholdArray[i]) << i;
            const Blend2dDataConstant empty2d;
            const Blend2dDataConstant& stored2d = expected.m_Blend2dData.IsNull() ? empty2d : *expected.m_Blend2dData;
            const Blend2dDataConstant& read2d = *read.m_Blend2dData;
            ASSERT_EQ(read2d.m_ChildCount, stored2d.m_ChildCount);
            for (uint32_t i = 0; i < read2d.m_ChildCount; ++i)
                EXPECT_EQ(read2d.m_ChildPositionArray[i], stored2d.m_ChildPositionArray[i]) << i;
            EXPECT_EQ(read2d.m_ChildPairVectorCount, stored2d.m_ChildPairVectorCount);
            EXPECT_EQ(read2d.m_ChildPairAvgMagInvCount, stored2d.m_ChildPairAvgMagInvCount);
            ASSERT_EQ(read2d.m_ChildNeighborListCount, stored2d.m_ChildNeighborListCount);
            for (uint32_t i = 0; i < read2d.m_ChildNeighborListCount; ++i)
                EXPECT_EQ(read2d.m_ChildNeighborListArray[i].m_NeighborCount, stored2d.m_ChildNeighborListArray[i].m_NeighborCount) << i;
            const uint32_t eventCount = expected.m_BlendDirectData.IsNull() ? 0 : expected.m_BlendDirectData->m_ChildCount;
            ASSERT_EQ(read.m_BlendDirectData->m_ChildCount, eventCount);
            EXPECT_EQ(read.m_BlendDirectData->m_ChildBlendEventIDArray.IsNull(), eventCount == 0);
            for (uint32_t i = 0; i < eventCount; ++i)
                EXPECT_EQ(read.m_BlendDirectData->m_ChildBlendEventIDArray[i], expected.m_BlendDirectData->m_ChildBlendEventIDArray[i]) << i;
            EXPECT_EQ(read.m_BlendDirectData->m_NormalizedBlendValues,
                      !expected.m_BlendDirectData.IsNull() && expected.m_BlendDirectData->m_NormalizedBlendValues);
        });
    }
    // A leaf cut off inside its empty arrays fails as a record by record read does.
    dynamic_array<uint8_t> bytes = WriteStored(*nodes[0], false);
    bytes.resize_uninitialized(12 + 4 * 5);
    ChainedAllocator target(4096);
    BlendTreeNodeConstant* cut = nullptr;
    EXPECT_FALSE(ReadStreamed(bytes, false, cut, target));
}

namespace
{
template<class T>
void ExpectReadWritesItsBytesBack(T& value, const char* what)
{
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> bytes = WriteStored(value, swap);
        // One block (every record taken whole), then blocks that end inside records.
        for (size_t blockSize : {bytes.size(), (size_t)64, (size_t)36, (size_t)20})
        {
            SCOPED_TRACE(testing::Message() << what << " swap " << swap << " blocks of " << blockSize);
            ChainedAllocator target(1 << 16);
            T* read = nullptr;
            ASSERT_TRUE(ReadStreamed(bytes, swap, read, target, blockSize));
            dynamic_array<uint8_t> again = WriteStored(*read, swap);
            ASSERT_EQ(again.size(), bytes.size());
            EXPECT_EQ(memcmp(again.data(), bytes.data(), bytes.size()), 0);
        }
    }
}
} // namespace

// The records the streamed reader takes whole (transitions of up to eight conditions, blend-tree
// nodes without 2D or direct arrays of up to 32 children and thresholds) beside those it reads field
// by field: read on their own and in a state's arrays of pointers, in one block and in blocks that
// cut them apart, in both byte orders, each writes back the bytes it was read from.
TEST(StoredForm, RecordsTakenWholeWriteBackTheirBytesWhereverTheBlocksEnd)
{
    using namespace trelim;
    using namespace trelim::animation;
    ChainedAllocator source(1 << 16);
    std::vector<statemachine::TransitionConstant*> transitions;
    for (uint32_t count : {0u, 1u, 3u, 8u, 9u})
    {
        std::vector<statemachine::ConditionConstant*> conditions;
        for (uint32_t i = 0; i < count; ++i)
        {
            conditions.push_back(statemachine::CreateConditionConstant(statemachine::kConditionModeGreater, 100 + i, 0.5f * (float)i, source));
            conditions.back()->m_ExitTime = 0.25f + (float)i;
        }
        statemachine::TransitionConstant* transition = statemachine::CreateTransitionConstant(
            conditions.data(), count, count + 1, 0.1f * (float)count, 0.2f, 0.7f, count % 2 == 0, count % 3 == 0,
            (statemachine::TransitionInterruptionSource)(count % 5), count % 2 == 1, count > 2, 10 + count, 20 + count, 30 + count, source);
        transitions.push_back(transition);
    }
    std::vector<uint32_t> children;
    std::vector<float> thresholds;
    for (uint32_t i = 0; i < 33; ++i)
    {
        children.push_back(i + 1);
        thresholds.push_back(0.125f * (float)i);
    }
    const Vector2f positions[] = {Vector2f(0, 1), Vector2f(1, 0), Vector2f(-1, -1)};
    const uint32_t events[] = {7, 8, 9};
    BlendTreeNodeConstant* normalizedLeaf = CreateBlendTreeNodeConstant(4, 2.0f, false, 0.5f, source);
    if (normalizedLeaf->m_BlendDirectData.IsNull())
        normalizedLeaf->m_BlendDirectData = memory::Construct<BlendDirectDataConstant>(source);
    normalizedLeaf->m_BlendDirectData->m_NormalizedBlendValues = true;
    // Fewer thresholds than children (a damaged node, which its owner refuses): each array reads
    // with its own count.
    BlendTreeNodeConstant* fewerThresholds = CreateBlendTreeNodeConstant(12, 3, children.data(), thresholds.data(), source);
    fewerThresholds->m_Blend1dData->m_ChildCount = 2;
    BlendTreeNodeConstant* const nodes[] = {
        CreateBlendTreeNodeConstant(12, 3, children.data(), thresholds.data(), source),
        CreateBlendTreeNodeConstant(3, 1.5f, true, 0.25f, source),
        normalizedLeaf,
        fewerThresholds,
        CreateBlendTreeNodeConstant(13, 32, children.data(), thresholds.data(), source),
        CreateBlendTreeNodeConstant(14, 33, children.data(), thresholds.data(), source),
        CreateBlendTreeNodeConstant(11, 15, kBlendFreeformCartesian2d, 3, children.data(), positions, source),
        CreateBlendTreeNodeConstant(3, children.data(), events, true, source),
    };
    BlendTreeConstant* tree = CreateBlendTreeConstant(nodes, sizeof(nodes) / sizeof(nodes[0]), source);
    statemachine::StateConstant* state = statemachine::CreateStateConstant(transitions.data(), (uint32_t)transitions.size(), 1.25f, 3,
                                                                          true, false, true, 4, 0.5f, 5, &tree, 1, 6, 7, 8, 9, true, source);
    ExpectReadWritesItsBytesBack(*state, "state");
    for (statemachine::TransitionConstant* transition : transitions)
        ExpectReadWritesItsBytesBack(*transition, "transition");
    for (BlendTreeNodeConstant* node : nodes)
        ExpectReadWritesItsBytesBack(*node, "node");
}

namespace
{
// Bump allocation over one buffer cut into runs: a record that does not fit what is left of its run
// starts the next one, as the chained allocator starts a new block (what is left of a run is
// abandoned, as a block's rest is). Every run lies in the one buffer, so two reads that place the
// same records in the same places have the same placed bytes. Without inline runs every
// allocation is a call, and no reader can place records itself.
class CutRunsAllocator : public trelim::memory::Allocator
{
public:
    CutRunsAllocator(size_t size, std::vector<size_t> cuts, bool inlineRuns)
        : m_Buffer(size, 0xA5), m_Cuts(std::move(cuts)), m_Inline(inlineRuns)
    {
        m_Cuts.push_back(size);
        Position() = m_Buffer.data();
        End() = m_Buffer.data() + m_Cuts[0];
    }
    void* Allocate(size_t size, size_t align) override
    {
        const size_t slack = align - 1;
        uint8_t*& position = Position();
        uint8_t*& end = End();
        while (size == 0 || (size_t)(end - position) <= slack || size > (size_t)(end - position) - slack)
        {
            if (size == 0 || m_Run + 1 >= m_Cuts.size())
                return nullptr;
            m_Placed.emplace_back(RunStart(), position);
            ++m_Run;
            position = end;
            end = m_Buffer.data() + m_Cuts[m_Run];
        }
        uint8_t* result = (uint8_t*)(((uintptr_t)position + slack) & ~(uintptr_t)slack);
        position = result + size;
        return result;
    }
    void Deallocate(void*) override {}
    size_t Used() { return (size_t)(Position() - m_Buffer.data()); }
    // The placed bytes of every run, one after another, each run's with its length.
    std::vector<uint8_t> Placed()
    {
        std::vector<std::pair<uint8_t*, uint8_t*> > runs = m_Placed;
        runs.emplace_back(RunStart(), Position());
        std::vector<uint8_t> placed;
        for (const auto& run : runs)
        {
            const uint32_t length = (uint32_t)(run.second - run.first);
            placed.insert(placed.end(), (const uint8_t*)&length, (const uint8_t*)&length + 4);
            placed.insert(placed.end(), run.first, run.second);
        }
        return placed;
    }

private:
    uint8_t* RunStart() { return m_Buffer.data() + (m_Run == 0 ? 0 : m_Cuts[m_Run - 1]); }
    uint8_t*& Position() { return m_Inline ? m_BumpPosition : m_Position; }
    uint8_t*& End() { return m_Inline ? m_BumpEnd : m_End; }

    std::vector<uint8_t> m_Buffer;
    std::vector<size_t> m_Cuts;
    bool m_Inline;
    size_t m_Run = 0;
    uint8_t* m_Position = nullptr;
    uint8_t* m_End = nullptr;
    std::vector<std::pair<uint8_t*, uint8_t*> > m_Placed;
};
} // namespace

// A state machine's states, each taken whole by the streamed reader when its transitions and nodes
// are, lie byte for byte where the reader without them places them (an allocator without an inline
// run, where every record is allocated on its own), in both byte orders, wherever the allocator's
// runs end (inside a state, or right after one, short of the slack an allocation keeps); in one run
// that is also where the record by record read (the stream in blocks too small for any record to be
// taken whole) places them. Each read writes back the bytes it was read from. States with a
// transition or node that is not taken whole, or with no arrays at all, lie beside them. Source
// blocks ending inside states, streams cut at every word and any word damaged give the same
// outcome and the same records as the other readers.
TEST(StoredForm, StatesTakenWholeLieWhereTheRecordByRecordReadPlacesThem)
{
    using namespace trelim;
    using namespace trelim::animation;
    using namespace trelim::statemachine;
    ChainedAllocator source(1 << 16);
    const auto transition = [&](uint32_t conditionCount, uint32_t seed) {
        std::vector<ConditionConstant*> conditions;
        for (uint32_t i = 0; i < conditionCount; ++i)
            conditions.push_back(CreateConditionConstant(kConditionModeLess, seed + i, 0.75f * (float)i, source));
        return CreateTransitionConstant(conditions.data(), conditionCount, seed % 7, 0.125f * (float)seed, 0.5f, 0.875f, seed % 2 == 0,
                                        seed % 3 == 0, (TransitionInterruptionSource)(seed % 5), seed % 2 == 1, seed % 4 == 0, 40 + seed,
                                        50 + seed, 60 + seed, source);
    };
    std::vector<uint32_t> children;
    std::vector<float> thresholds;
    for (uint32_t i = 0; i < 33; ++i)
    {
        children.push_back(i + 1);
        thresholds.push_back(0.25f * (float)i);
    }
    const Vector2f positions[] = {Vector2f(0, 1), Vector2f(1, 0), Vector2f(-1, -1)};
    const auto tree = [&](std::vector<BlendTreeNodeConstant*> nodes) {
        return CreateBlendTreeConstant(nodes.data(), (uint32_t)nodes.size(), source);
    };
    const auto leaf = [&](uint32_t clip) { return CreateBlendTreeNodeConstant(clip, 1.0f + (float)clip, clip % 2 == 1, 0.125f, source); };
    struct StateCase
    {
        std::vector<TransitionConstant*> transitions;
        std::vector<BlendTreeConstant*> trees; // null: a motion set without a tree
    };
    const std::vector<StateCase> states = {
        {{transition(1, 1), transition(1, 2), transition(1, 3)},
         {tree({CreateBlendTreeNodeConstant(5, 3, children.data(), thresholds.data(), source), leaf(0), leaf(1), leaf(2)})}},
        {{}, {}},
        {{transition(0, 4), transition(8, 5)}, {tree({leaf(3)}), nullptr, tree({leaf(4), leaf(5)})}},
        {{transition(2, 6)}, {tree({CreateBlendTreeNodeConstant(6, 32, children.data(), thresholds.data(), source)})}},
        // Not taken whole: nine conditions, 33 children, a 2D node, a tree without nodes.
        {{transition(9, 7)}, {tree({leaf(6)})}},
        {{}, {tree({CreateBlendTreeNodeConstant(7, 33, children.data(), thresholds.data(), source)})}},
        {{transition(1, 8)}, {tree({CreateBlendTreeNodeConstant(8, 9, kBlendFreeformCartesian2d, 3, children.data(), positions, source)})}},
        {{transition(1, 9)}, {tree({})}},
        {{transition(3, 10), transition(1, 11)}, {tree({leaf(7)})}},
    };
    std::vector<StateConstant*> made;
    for (const StateCase& c : states)
        made.push_back(CreateStateConstant(c.transitions.data(), (uint32_t)c.transitions.size(), 1.5f, 2, true, false, true, 3, 0.25f, 4,
                                           c.trees.data(), (uint32_t)c.trees.size(), 10 + (uint32_t)made.size(), 20, 30, 40,
                                           made.size() % 2 == 0, source));
    StateMachineConstant* machine = CreateStateMachineConstant(made.data(), (uint32_t)made.size(), 0, nullptr, 0, nullptr, 0, 1, source);
    for (bool swap : {false, true})
    {
        const dynamic_array<uint8_t> bytes = WriteStored(*machine, swap);
        // Where the whole read ends, then runs cut every 4 bytes up to there.
        size_t used = 0;
        {
            CutRunsAllocator target(4 * bytes.size(), {}, true);
            StateMachineConstant* read = nullptr;
            ASSERT_TRUE(ReadStreamed(bytes, swap, read, target));
            used = target.Used();
        }
        for (size_t cut = 0; cut <= used; cut += 4)
        {
            SCOPED_TRACE(testing::Message() << "swap " << swap << " run cut at " << cut);
            std::vector<size_t> cuts;
            if (cut != 0)
                cuts.push_back(cut);
            const size_t size = 4 * bytes.size() + 1024;
            CutRunsAllocator whole(size, cuts, true), byCall(size, cuts, false), byRecord(size, cuts, true);
            StateMachineConstant* readWhole = nullptr;
            StateMachineConstant* readByCall = nullptr;
            StateMachineConstant* readByRecord = nullptr;
            ASSERT_TRUE(ReadStreamed(bytes, swap, readWhole, whole));
            ASSERT_TRUE(ReadStreamed(bytes, swap, readByCall, byCall));
            ASSERT_TRUE(ReadStreamed(bytes, swap, readByRecord, byRecord, 20));
            ASSERT_EQ(whole.Used(), byCall.Used());
            ASSERT_TRUE(whole.Placed() == byCall.Placed());
            if (cut == 0)
            {
                ASSERT_TRUE(whole.Placed() == byRecord.Placed());
            }
            const dynamic_array<uint8_t> again = WriteStored(*readWhole, swap);
            ASSERT_EQ(again.size(), bytes.size());
            ASSERT_EQ(memcmp(again.data(), bytes.data(), bytes.size()), 0);
        }
        // Source blocks that end inside states, and streams cut short (which fail as the reader
        // without whole states fails, with the same records left).
        const size_t size = 4 * bytes.size() + 1024;
        for (size_t blockSize : {(size_t)100, (size_t)256, (size_t)1000})
        {
            SCOPED_TRACE(testing::Message() << "swap " << swap << " blocks of " << blockSize);
            CutRunsAllocator whole(size, {}, true), byCall(size, {}, false);
            StateMachineConstant* readWhole = nullptr;
            StateMachineConstant* readByCall = nullptr;
            ASSERT_TRUE(ReadStreamed(bytes, swap, readWhole, whole, blockSize));
            ASSERT_TRUE(ReadStreamed(bytes, swap, readByCall, byCall, blockSize));
            ASSERT_TRUE(whole.Placed() == byCall.Placed());
        }
        LogCapture log;
        for (size_t length = 0; length < bytes.size(); length += 4)
        {
            SCOPED_TRACE(testing::Message() << "swap " << swap << " cut to " << length);
            dynamic_array<uint8_t> shorter(kMemTempAlloc);
            shorter.assign(bytes.begin(), bytes.begin() + length);
            CutRunsAllocator whole(size, {}, true), byCall(size, {}, false);
            StateMachineConstant* readWhole = nullptr;
            StateMachineConstant* readByCall = nullptr;
            EXPECT_FALSE(ReadStreamed(shorter, swap, readWhole, whole));
            EXPECT_FALSE(ReadStreamed(shorter, swap, readByCall, byCall));
            ASSERT_TRUE(whole.Placed() == byCall.Placed());
        }
        // Any word damaged (a count too large for the stream, negative, one past the most taken whole,
        // or 0): the same outcome, the same records left.
        for (uint32_t damage : {0x7FFFFFF0u, 0xFFFFFFFFu, 9u, 33u, 0u})
            for (size_t at = 0; at + 4 <= bytes.size(); at += 4)
            {
                SCOPED_TRACE(testing::Message() << "swap " << swap << " word at " << at << " made " << damage);
                dynamic_array<uint8_t> damaged(kMemTempAlloc);
                damaged.assign(bytes.begin(), bytes.end());
                uint32_t stored = damage;
                if (swap)
                    stored = (stored >> 24) | ((stored >> 8) & 0xFF00u) | ((stored << 8) & 0xFF0000u) | (stored << 24);
                memcpy(damaged.data() + at, &stored, 4);
                CutRunsAllocator whole(size, {}, true), byCall(size, {}, false), byRecord(size, {}, true);
                StateMachineConstant* readWhole = nullptr;
                StateMachineConstant* readByCall = nullptr;
                StateMachineConstant* readByRecord = nullptr;
                const bool wholeRead = ReadStreamed(damaged, swap, readWhole, whole);
                ASSERT_EQ(wholeRead, ReadStreamed(damaged, swap, readByCall, byCall));
                ASSERT_EQ(wholeRead, ReadStreamed(damaged, swap, readByRecord, byRecord, 20));
                ASSERT_TRUE(whole.Placed() == byCall.Placed());
                ASSERT_TRUE(whole.Placed() == byRecord.Placed());
            }
    }
}

TEST(StoredForm, DeclaresTheStoredTypeNames)
{
    ChainedAllocator allocator(4096);
    Sample sample;
    TypeTree tree;
    StoredTree(sample, tree);
    const TypeTreeIterator root = tree.Root();
    struct Case
    {
        const char* field;
        const char* type;
        const char* child;
    };
    for (const Case& c : {Case{"position", "float3", "x"}, Case{"pose", "xform", "t"}, Case{"leaf", "OffsetPtr", "data"},
                          Case{"values", "vector", "Array"}, Case{"fixed", "staticvector", "Array"}})
    {
        TypeTreeIterator node = FindChild(root, c.field);
        ASSERT_FALSE(node.IsNull()) << c.field;
        EXPECT_STREQ(node.Type().c_str(), c.type) << c.field;
        EXPECT_STREQ(node.Children().Name().c_str(), c.child) << c.field;
    }
    // The three stored floats of a float3, the fourth is memory only.
    TypeTreeIterator position = FindChild(root, "position");
    EXPECT_TRUE(FindChild(position, "w").IsNull());
}

TEST(StoredForm, FloatThreeTakesSixteenBlobBytesAndTwelveStored)
{
    math::_float3 value(1, 2, 3);
    value.w = 7.0f;
    dynamic_array<uint8_t> stored = WriteStored(value, false);
    EXPECT_EQ(stored.size(), 12u);

    BlobWrite::container_type blob(kMemTempAlloc);
    BlobWrite write(blob, kNoTransferInstructionFlags, kBuildNoTargetPlatform);
    write.Transfer(value, "Base");
    ASSERT_EQ(blob.size(), 16u);
    float w;
    memcpy(&w, blob.data() + 12, 4);
    EXPECT_EQ(w, 7.0f);

    size_t size, alignment;
    math::trsX trs;
    BlobSize::Compute(trs, false, size, alignment);
    EXPECT_EQ(size, 48u);
    EXPECT_EQ(alignment, 8u);
}

TEST(StoredForm, FixedArrayKeepsItsCapacityAndTheFieldsAfterIt)
{
    ChainedAllocator source(4096);
    WideSample& wide = *trelim::memory::Construct<WideSample>(source);
    Fill(wide, source);
    for (int i = 0; i < 6; ++i)
        wide.wide[i] = 20 + i;
    TypeTree wideTree;
    StoredTree(wide, wideTree);
    dynamic_array<uint8_t> bytes = WriteStored(wide, false);

    ChainedAllocator streamedAllocator(4096), safeAllocator(4096);
    Sample* streamed = nullptr;
    ReadStreamed(bytes, false, streamed, streamedAllocator);
    EXPECT_EQ(streamed->fixed[0], 20);
    EXPECT_EQ(streamed->fixed[3], 23);
    EXPECT_EQ(streamed->after, 0xABCDu);
    Sample* safe = nullptr;
    ReadSafe(wideTree, bytes, false, safe, safeAllocator);
    EXPECT_EQ(safe->fixed[3], 23);
    EXPECT_EQ(safe->after, 0xABCDu);
}

TEST(StoredForm, ReservedReadLandsInOneBlock)
{
    ChainedAllocator source(4096);
    Sample& sample = *trelim::memory::Construct<Sample>(source);
    Fill(sample, source);
    dynamic_array<uint8_t> bytes = WriteStored(sample, false);
    ChainedAllocator owner(64);
    owner.Reserve(1024);
    Sample* read = nullptr;
    ASSERT_TRUE(ReadStreamed(bytes, false, read, owner));
    EXPECT_EQ(owner.GetFirstBlock()->next, nullptr);
    ExpectSameAsFilled(*read);
}

TEST(StoredForm, EmptyArrayIsAZeroCountAndANullPointer)
{
    ChainedAllocator allocator(4096);
    Sample sample;
    dynamic_array<uint8_t> bytes = WriteStored(sample, false);
    Sample* read = nullptr;
    ASSERT_TRUE(ReadStreamed(bytes, false, read, allocator));
    EXPECT_EQ(read->count, 0u);
    EXPECT_TRUE(read->values.IsNull());
    // The null pointer of the source was stored with a default target.
    ASSERT_FALSE(read->leaf.IsNull());
    EXPECT_EQ(read->leaf->value, 0);
}

TEST(StoredForm, CountsBeyondTheDataAreRefused)
{
    ChainedAllocator source(4096);
    Sample& sample = *trelim::memory::Construct<Sample>(source);
    Fill(sample, source);
    dynamic_array<uint8_t> bytes = WriteStored(sample, false);
    // The array's count sits after the stored float3, xform and leaf (12 + 40 + 4 bytes).
    const size_t countAt = 12 + 40 + 4;
    const int32_t huge = 0x7FFFFFF0;
    memcpy(bytes.data() + countAt, &huge, 4);
    ChainedAllocator allocator(4096);
    Sample* read = nullptr;
    LogCapture log;
    EXPECT_FALSE(ReadStreamed(bytes, false, read, allocator));
    EXPECT_EQ(read->count, 0u);

    for (size_t cut = 0; cut < bytes.size(); cut += 7)
    {
        dynamic_array<uint8_t> shorter(kMemTempAlloc);
        shorter.assign(bytes.begin(), bytes.begin() + cut);
        ChainedAllocator cutAllocator(4096);
        Sample* partial = nullptr;
        ReadStreamed(shorter, false, partial, cutAllocator);
    }
}

TEST(StoredForm, ReadingWithoutAnAllocatorPassesArraysOver)
{
    ChainedAllocator source(4096);
    Sample& sample = *trelim::memory::Construct<Sample>(source);
    Fill(sample, source);
    dynamic_array<uint8_t> bytes = WriteStored(sample, false);
    Sample read;
    MemoryCacheReader input(bytes);
    StreamedBinaryRead<false> reader;
    reader.Init(kNoTransferInstructionFlags).InitRead(input, 0, bytes.size());
    reader.Transfer(read, "Base");
    EXPECT_EQ(read.count, 0u);
    EXPECT_TRUE(read.leaf.IsNull());
    EXPECT_EQ(read.fixed[3], 13);
    EXPECT_EQ(read.after, 0xABCDu);
    reader.GetCachedReader().End();
}
// A record's pointer to one record between two words, as records hold their single records.
struct PointedLeaf
{
    uint32_t before = 0;
    OffsetPtr<Leaf> leaf;
    uint32_t after = 0;

    static const char* GetTypeString() { return "PointedLeaf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(before, "before");
        transfer.Transfer(leaf, "leaf");
        transfer.Transfer(after, "after");
    }
};

// The streamed reader's pointer read: a null pointer gets its target from the allocator in the
// user-data slot; with no allocator or no room the stored target is passed over and the pointer
// stays null; a pointer already set is read over where it points, nothing allocated. In each the
// word after it reads from its place, in both byte orders.
TEST(StoredForm, SinglePointersReadIntoNewOrHeldTargetsOrPassThemOver)
{
    enum Allocation
    {
        kRoom,
        kNoRoom,
        kNoAllocator,
        kHeldTarget
    };
    for (bool swap : {false, true})
    {
        for (Allocation allocation : {kRoom, kNoRoom, kNoAllocator, kHeldTarget})
        {
            ChainedAllocator source(256);
            PointedLeaf& written = *trelim::memory::Construct<PointedLeaf>(source);
            written.before = 0x01020304;
            written.leaf = trelim::memory::Construct<Leaf>(source);
            written.leaf->value = -77;
            written.after = 0xA0B0C0D0;
            const dynamic_array<uint8_t> bytes = WriteStored(written, swap);

            // The record, and the target of a held pointer, lie first in the allocator's buffer, so
            // that every target is in an offset's reach; with no room only the alignment slack is
            // left after them.
            struct Held
            {
                PointedLeaf record;
                Leaf target;
            };
            CutRunsAllocator allocator(sizeof(Held) + alignof(Held) - 1 + (allocation == kNoRoom ? 0 : 64), {}, true);
            Held* placed = trelim::memory::Construct<Held>(allocator);
            ASSERT_NE(nullptr, placed);
            Held& held = *placed;
            if (allocation == kHeldTarget)
                held.record.leaf = &held.target;
            MemoryCacheReader input(const_cast<dynamic_array<uint8_t>&>(bytes));
            const auto read = [&](auto& reader) {
                reader.Init(kNoTransferInstructionFlags).InitRead(input, 0, bytes.size());
                if (allocation != kNoAllocator)
                    reader.SetUserData(static_cast<trelim::memory::Allocator*>(&allocator));
                reader.Transfer(held.record, "Base");
                EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
                reader.GetCachedReader().End();
            };
            if (swap)
            {
                StreamedBinaryRead<true> reader;
                read(reader);
            }
            else
            {
                StreamedBinaryRead<false> reader;
                read(reader);
            }
            const char* what = allocation == kRoom ? "room" : allocation == kNoRoom ? "no room" : allocation == kNoAllocator ? "none" : "held";
            EXPECT_EQ(0x01020304u, held.record.before) << what << " " << swap;
            EXPECT_EQ(0xA0B0C0D0u, held.record.after) << what << " " << swap;
            if (allocation == kNoRoom || allocation == kNoAllocator)
            {
                EXPECT_TRUE(held.record.leaf.IsNull()) << what << " " << swap;
                continue;
            }
            ASSERT_FALSE(held.record.leaf.IsNull()) << what << " " << swap;
            EXPECT_EQ(-77, held.record.leaf->value) << what << " " << swap;
            if (allocation == kHeldTarget)
            {
                EXPECT_EQ(&held.target, held.record.leaf.Get()) << swap;
                EXPECT_EQ(sizeof(Held), allocator.Used()) << swap;
            }
            else
            {
                EXPECT_EQ(sizeof(Held) + sizeof(Leaf), allocator.Used()) << swap;
            }
        }
    }
}
} // namespace
