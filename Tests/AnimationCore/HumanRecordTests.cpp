/*
 * Checks how human, hand, skeleton and axes records are written, read back, copied as a blob and
 * validated. MakeHuman builds a small valid human in the caller's allocator, and ExpectSameHuman
 * checks that a record from a reader or a blob copy still holds its values. The streamed reader
 * takes bytes by position, while the safe one also takes the type tree of the writer. Other tests
 * patch or cut the stored bytes, or spoil one field at a time, to pin down what is kept, dropped
 * or refused.
 */
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include "AnimationCore/AnimationTestSupport.h"
#include "Runtime/Animation/Core/Human.h"
#include "Runtime/Serialize/Blobification/BlobWrite.h"
#include "Support/LogCapture.h"

using namespace AnimationTest;
using trelim::memory::ChainedAllocator;
using trelim::memory::Construct;
using trelim::memory::ConstructArray;
using namespace trelim;

namespace
{
// A three-node skeleton with one axes record, its pose, a left hand and two colliders.
human::Human* MakeHuman(ChainedAllocator& allocator)
{
    // Nodes 0, 1 and 2 form a chain, and the indices set below point at things that exist, because
    // tests assert a valid human before they spoil it.
    human::Human* h = Construct<human::Human>(allocator);
    skeleton::Skeleton* s = Construct<skeleton::Skeleton>(allocator);
    s->m_Count = 3;
    s->m_Node = ConstructArray(allocator, 3, skeleton::Node());
    s->m_Node[1].m_ParentId = 0;
    s->m_Node[2].m_ParentId = 1;
    s->m_Node[2].m_AxesId = 0;
    s->m_ID = ConstructArray<uint32_t>(allocator, 3, 0);
    for (uint32_t i = 0; i < 3; ++i)
        s->m_ID[i] = 100 + i;
    s->m_AxesCount = 1;
    s->m_AxesArray = ConstructArray(allocator, 1, math::Axes());
    s->m_AxesArray[0].m_Length = 0.25f;
    h->m_Skeleton = s;
    skeleton::SkeletonPose* pose = Construct<skeleton::SkeletonPose>(allocator);
    pose->m_Count = 3;
    pose->m_X = ConstructArray(allocator, 3, math::trsX());
    pose->m_X[2].t = Vector3f(0, 1, 0);
    h->m_SkeletonPose = pose;
    // The right hand stays unset together with its flag. A flag without its hand would be invalid,
    // and the round trip test relies on a source without one.
    h->m_LeftHand = Construct<hand::Hand>(allocator);
    h->m_LeftHand->m_HandBoneIndex[0] = 2;
    h->m_HasLeftHand = true;
    h->m_ColliderCount = 2;
    h->m_ColliderArray = ConstructArray(allocator, 2, math::Collider());
    h->m_ColliderArray[1].m_MaxLimitZ = 30.0f;
    h->m_HumanBoneIndex[0] = 0;
    h->m_HumanBoneIndex[7] = 1;
    h->m_ColliderIndex[7] = 1;
    h->m_ArmStretch = 0.1f;
    h->m_HasTDoF = true;
    return h;
}

void ExpectSameHuman(const human::Human& h)
{
    // ASSERT leaves only this helper, not the calling test, but it stops the lines below from
    // following pointers of an invalid human.
    ASSERT_TRUE(human::IsValidHuman(h));
    EXPECT_EQ(h.m_Skeleton->m_Count, 3u);
    EXPECT_EQ(h.m_Skeleton->m_Node[2].m_ParentId, 1);
    EXPECT_EQ(h.m_Skeleton->m_ID[2], 102u);
    EXPECT_EQ(h.m_Skeleton->m_AxesArray[0].m_Length, 0.25f);
    EXPECT_EQ(Vector3f(h.m_Skeleton->m_AxesArray[0].m_Limit.m_Max), Vector3f(-1, -1, -1));
    EXPECT_EQ(Vector3f(h.m_SkeletonPose->m_X[2].t), Vector3f(0, 1, 0));
    EXPECT_EQ(h.m_LeftHand->m_HandBoneIndex[0], 2);
    // The right hand is followed although its flag must be false, so callers need a human that has
    // the record: reading creates a default one, and the blob test adds its own.
    EXPECT_EQ(h.m_RightHand->m_HandBoneIndex[14], -1);
    EXPECT_EQ(h.m_ColliderArray[1].m_MaxLimitZ, 30.0f);
    EXPECT_EQ(h.m_HumanBoneIndex[7], 1);
    EXPECT_EQ(h.m_HumanBoneIndex[8], -1);
    EXPECT_EQ(h.m_ColliderIndex[7], 1);
    EXPECT_FLOAT_EQ(h.m_HumanBoneMass[8], 24.0f / 82.5f);
    EXPECT_EQ(h.m_ArmStretch, 0.1f);
    EXPECT_TRUE(h.m_HasLeftHand);
    EXPECT_FALSE(h.m_HasRightHand);
    EXPECT_TRUE(h.m_HasTDoF);
}

TEST(HumanRecords, RoundTripThroughEveryReaderAndStoreBothHands)
{
    ChainedAllocator source(4096);
    human::Human* h = MakeHuman(source);
    TypeTree tree;
    StoredTree(*h, tree);
    // With swap the bytes are stored in the other byte order, and the readers get the same flag to
    // turn them back.
    for (bool swap : {false, true})
    {
        // The source has no right hand: the stored form holds a default one.
        dynamic_array<uint8_t> bytes = WriteStored(*h, swap);
        ChainedAllocator streamedOwner(4096), safeOwner(4096);
        human::Human* streamed = nullptr;
        ASSERT_TRUE(ReadStreamed(bytes, swap, streamed, streamedOwner));
        ExpectSameHuman(*streamed);
        human::Human* safe = nullptr;
        ReadSafe(tree, bytes, swap, safe, safeOwner);
        ExpectSameHuman(*safe);
    }
}

// The fields after the colliders, every one of them, as they were read.
struct HumanTail
{
    // Copied out so that two results can be compared without their pointers, which differ from one
    // allocator to the next.
    int32_t bones[human::kBoneCount];
    float masses[human::kBoneCount];
    int32_t colliders[human::kBoneCount];
    float settings[8];
    bool hands[3];

    explicit HumanTail(const human::Human& h)
    {
        memcpy(bones, h.m_HumanBoneIndex, sizeof(bones));
        memcpy(masses, h.m_HumanBoneMass, sizeof(masses));
        memcpy(colliders, h.m_ColliderIndex, sizeof(colliders));
        const float read[8] = {h.m_Scale,   h.m_ArmTwist,   h.m_ForeArmTwist, h.m_UpperLegTwist,
                               h.m_LegTwist, h.m_ArmStretch, h.m_LegStretch,   h.m_FeetSpacing};
        memcpy(settings, read, sizeof(settings));
        hands[0] = h.m_HasLeftHand;
        hands[1] = h.m_HasRightHand;
        hands[2] = h.m_HasTDoF;
    }
    bool operator==(const HumanTail& o) const
    {
        // Floats are compared as bytes, so a NaN read from patched data equals itself, which ==
        // would deny.
        return memcmp(bones, o.bones, sizeof(bones)) == 0 && memcmp(masses, o.masses, sizeof(masses)) == 0 &&
               memcmp(colliders, o.colliders, sizeof(colliders)) == 0 && memcmp(settings, o.settings, sizeof(settings)) == 0 &&
               hands[0] == o.hands[0] && hands[1] == o.hands[1] && hands[2] == o.hands[2];
    }
};

// The streamed reader takes the human's tail (its three fixed arrays, settings and bools) from one
// look at its block: whole, cut at every byte, with a stored array count other than the bone count
// and with a bool stored as 2, in both byte orders, it reads what blocks too small to hold the tail
// (read field by field) read.
TEST(HumanRecords, TheStoredTailReadsAsFieldByFieldThroughAnyBlocks)
{
    ChainedAllocator source(8192);
    human::Human* h = MakeHuman(source);
    h->m_RightHand = Construct<hand::Hand>(source);
    h->m_HasRightHand = true;
    for (int i = 0; i < human::kBoneCount; ++i)
    {
        h->m_HumanBoneIndex[i] = i % 3 - 1;
        h->m_HumanBoneMass[i] = 0.5f + (float)i;
        h->m_ColliderIndex[i] = i % 2 == 0 ? -1 : i % 2;
    }
    h->m_Scale = 1.25f;
    h->m_FeetSpacing = -0.5f;
    h->m_HasTDoF = true;
    struct Case
    {
        const char* what;
        // The tail's first word from the stream's end (the tail ends the stream), and what it gets.
        size_t fromEnd;
        uint32_t word;
    };
    const size_t tail = 4 * human::Human::kStoredTailWords;
    // Each array is stored as a count and 24 values, 25 words in all, so the second count lies 4 *
    // 25 = 100 bytes into the tail and the third 200. A fromEnd of 0 means that no count is
    // patched.
    const Case cases[] = {
        {"as written", 0, 0},
        {"bone indices' count 23", tail, 23},
        {"masses' count 25", tail - 4 * 25, 25},
        {"collider indices' count 0", tail - 4 * 50, 0},
        {"right hand's bool stored as 2", 0, 2},
    };
    LogCapture log;
    for (const Case& c : cases)
        for (bool swap : {false, true})
        {
            dynamic_array<uint8_t> bytes = WriteStored(*h, swap);
            ASSERT_GT(bytes.size(), tail);
            if (c.fromEnd != 0)
            {
                uint32_t word = c.word;
                // The patch must have the byte order of the stream: 23 is 0x00000017 and goes in
                // as 0x17000000.
                if (swap)
                    word = (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
                memcpy(bytes.data() + bytes.size() - c.fromEnd, &word, 4);
            }
            else if (c.word == 2)
                bytes[bytes.size() - 3] = 2;
            // Starts eight bytes short of the tail, so the stream also ends before the tail
            // begins, and runs up to the uncut stream.
            for (size_t cut = bytes.size() - tail - 8; cut <= bytes.size(); ++cut)
            {
                dynamic_array<uint8_t> shorter(kMemTempAlloc);
                shorter.assign(bytes.begin(), bytes.begin() + cut);
                ChainedAllocator wholeOwner(8192), piecesOwner(8192);
                human::Human* whole = nullptr;
                human::Human* pieces = nullptr;
                const bool wholeRead = ReadStreamed(shorter, swap, whole, wholeOwner);
                // The last argument keeps the blocks at 12 bytes, far below the tail, which forces
                // the field by field path.
                const bool piecesRead = ReadStreamed(shorter, swap, pieces, piecesOwner, 12);
                // A cut stream may fail to read, but both ways must agree on that too. The tails
                // are compared even then, so a reader has to hand back a human whatever it
                // returns.
                EXPECT_EQ(wholeRead, piecesRead) << c.what << ", swap " << swap << ", cut at " << cut;
                EXPECT_TRUE(HumanTail(*whole) == HumanTail(*pieces)) << c.what << ", swap " << swap << ", cut at " << cut;
                // Applies to the unpatched stream and to the one with the bool stored as 2. Both
                // must equal the source, so a stored 2 has to come out as true.
                if (cut == bytes.size() && c.fromEnd == 0)
                {
                    EXPECT_TRUE(wholeRead) << c.what << ", swap " << swap;
                    EXPECT_TRUE(HumanTail(*whole) == HumanTail(*h)) << c.what << ", swap " << swap;
                    EXPECT_TRUE(whole->m_HasRightHand) << c.what << ", swap " << swap;
                }
            }
        }
}

TEST(HumanRecords, DefaultMassesSumToOne)
{
    human::Human h;
    float sum = 0.0f;
    for (float mass : h.m_HumanBoneMass)
        sum += mass;
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    // Each the bone's weight over the whole to the last bit, in every record made.
    human::Human second;
    for (int i = 0; i < human::kBoneCount; ++i)
    {
        // The volatile divisor makes the division happen at run time, so no constant folded in
        // advance stands in for it.
        const volatile float whole = 82.5f;
        const float fraction = human::kHumanBoneDefaultMass[i] / whole;
        EXPECT_EQ(memcmp(&h.m_HumanBoneMass[i], &fraction, sizeof(float)), 0) << i;
        EXPECT_EQ(memcmp(&second.m_HumanBoneMass[i], &fraction, sizeof(float)), 0) << i;
    }
    EXPECT_EQ(h.m_HumanBoneIndex[23], -1);
    hand::Hand hand;
    EXPECT_EQ(hand.m_HandBoneIndex[0], -1);
    human::Handle handle;
    EXPECT_EQ(handle.m_ID, 0xFFFFFFFFu);
}

// The human as stored by a writer whose bone index list held 30 entries.
struct WideHuman : human::Human
{
    int32_t m_WideBoneIndex[30];
    // Hides the inherited Transfer. Names and order must match those of Human, since the safe
    // reader finds fields by name and the streamed one by position. The list ends at m_Scale, so a
    // stream written from it lacks the later settings and bools.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_RootX, "m_RootX");
        transfer.Transfer(m_Skeleton, "m_Skeleton");
        transfer.Transfer(m_SkeletonPose, "m_SkeletonPose");
        transfer.Transfer(m_LeftHand, "m_LeftHand");
        transfer.Transfer(m_RightHand, "m_RightHand");
        TransferOffsetPtr(m_Handles, "m_Handles", m_HandlesCount, transfer);
        TransferOffsetPtr(m_ColliderArray, "m_ColliderArray", m_ColliderCount, transfer);
        // Stored under the name of the field that has 24 slots, which is what makes the lengths
        // clash on reading.
        StaticArrayTransfer<int32_t, 30> boneIndex(m_WideBoneIndex);
        transfer.Transfer(boneIndex, "m_HumanBoneIndex");
        StaticArrayTransfer<float, 24> boneMass(m_HumanBoneMass);
        transfer.Transfer(boneMass, "m_HumanBoneMass");
        StaticArrayTransfer<int32_t, 24> colliderIndex(m_ColliderIndex);
        transfer.Transfer(colliderIndex, "m_ColliderIndex");
        transfer.Transfer(m_Scale, "m_Scale");
    }
};

TEST(HumanRecords, ThirtyStoredBoneIndicesReadAsTwentyFour)
{
    ChainedAllocator source(4096);
    WideHuman* wide = Construct<WideHuman>(source);
    // Slots 24 to 29 hold 0, those before 23 hold -1, and 23 is set to 0 below. Reading -1 at 22
    // shows that the first 24 are kept: with the last 24 it would be 0.
    for (int i = 0; i < 30; ++i)
        wide->m_WideBoneIndex[i] = i < 24 ? -1 : 0;
    wide->m_WideBoneIndex[23] = 0;
    // This field follows the arrays, so it comes out as 1.75 only if the six surplus entries are
    // skipped and not taken for the next count.
    wide->m_Scale = 1.75f;
    TypeTree tree;
    StoredTree(*wide, tree);
    dynamic_array<uint8_t> bytes = WriteStored(*wide, false);
    ChainedAllocator owner(4096);
    human::Human* safe = nullptr;
    ReadSafe(tree, bytes, false, safe, owner);
    EXPECT_EQ(safe->m_HumanBoneIndex[23], 0);
    EXPECT_EQ(safe->m_Scale, 1.75f);
    human::Human* streamed = nullptr;
    // The return value is left aside, since this stream ends before the fields a Human has after
    // m_Scale.
    ReadStreamed(bytes, false, streamed, owner);
    EXPECT_EQ(streamed->m_HumanBoneIndex[22], -1);
    EXPECT_EQ(streamed->m_HumanBoneIndex[23], 0);
    EXPECT_EQ(streamed->m_Scale, 1.75f);
}

// An axes record as stored before limits were kept.
struct OldAxes
{
    math::_float4 m_PreQ{0.0f, 0.0f, 0.0f, 1.0f};
    math::_float4 m_PostQ{0.0f, 0.0f, 0.0f, 1.0f};
    math::_float3 m_Sgn{-1.0f, 1.0f, 1.0f};
    float m_Length = 2.0f;
    uint32_t m_Type = 1;
    static const char* GetTypeString() { return "Axes"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PreQ, "m_PreQ");
        transfer.Transfer(m_PostQ, "m_PostQ");
        transfer.Transfer(m_Sgn, "m_Sgn");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_Type, "m_Type");
    }
};

// A field that the stored tree lacks has to keep its constructed value. Only the safe reader is
// used, since bytes alone do not tell that the limit is absent.
TEST(HumanRecords, AxesWithoutALimitKeepTheEmptyLimit)
{
    OldAxes old;
    TypeTree tree;
    StoredTree(old, tree);
    dynamic_array<uint8_t> bytes = WriteStored(old, false);
    ChainedAllocator owner(4096);
    math::Axes* axes = nullptr;
    ReadSafe(tree, bytes, false, axes, owner);
    EXPECT_EQ(Vector3f(axes->m_Limit.m_Min), Vector3f(1, 1, 1));
    EXPECT_EQ(Vector3f(axes->m_Limit.m_Max), Vector3f(-1, -1, -1));
    EXPECT_EQ(axes->m_Sgn.x, -1.0f);
    EXPECT_EQ(axes->m_Length, 2.0f);
    EXPECT_EQ(axes->m_Type, 1u);
}

TEST(HumanRecords, EmptySkeletonBlobIsTwoCountsAndThreeNullOffsets)
{
    skeleton::Skeleton empty;
    BlobWrite::container_type blob(kMemTempAlloc);
    BlobWrite write(blob, kNoTransferInstructionFlags, kBuildNoTargetPlatform);
    write.Transfer(empty, "Base");
    // Two counts and three offsets of 4 bytes each make 8 + 12 = 20. Without arrays the counts are
    // zero, and a null offset is zero too.
    ASSERT_EQ(blob.size(), 20u);
    for (uint8_t b : blob)
        EXPECT_EQ(b, 0);
    EXPECT_EQ(sizeof(skeleton::Skeleton), 20u);

    // The stored form gives each array its own 4-byte count and has no separate count fields: 3 *
    // 4 = 12.
    dynamic_array<uint8_t> stored = WriteStored(empty, false);
    EXPECT_EQ(stored.size(), 12u); // three empty vectors
}

TEST(HumanRecords, BlobCopyResolvesEveryOffsetInsideTheCopy)
{
    ChainedAllocator source(4096);
    human::Human* h = MakeHuman(source);
    // Gives the copy a right hand to resolve, which ExpectSameHuman also reads. The flag stays
    // false, as that helper expects.
    h->m_RightHand = Construct<hand::Hand>(source);
    size_t size = 0;
    ChainedAllocator destination(4096);
    human::Human* copy = CopyBlob(*h, destination, size);
    ASSERT_NE(copy, nullptr);
    const uint8_t* begin = (const uint8_t*)copy;
    // Null and a pointer back into the source both fall outside this range. It looks at where an
    // array starts, not at where it ends.
    auto inside = [&](const void* p) { return (const uint8_t*)p >= begin && (const uint8_t*)p < begin + size; };
    EXPECT_TRUE(inside(copy->m_Skeleton.Get()));
    EXPECT_TRUE(inside(copy->m_Skeleton->m_Node.Get()));
    EXPECT_TRUE(inside(copy->m_Skeleton->m_ID.Get()));
    EXPECT_TRUE(inside(copy->m_Skeleton->m_AxesArray.Get()));
    EXPECT_TRUE(inside(copy->m_SkeletonPose->m_X.Get()));
    EXPECT_TRUE(inside(copy->m_LeftHand.Get()));
    EXPECT_TRUE(inside(copy->m_RightHand.Get()));
    EXPECT_TRUE(inside(copy->m_ColliderArray.Get()));
    EXPECT_EQ((uintptr_t)copy->m_SkeletonPose->m_X.Get() % 8, 0u);
    ExpectSameHuman(*copy);
}

TEST(HumanRecords, ValidatorRefusesIndicesOutsideTheSkeleton)
{
    struct Case
    {
        const char* what;
        void (*spoil)(human::Human&);
    };
    // With three nodes, two colliders and one axes record, the first indices past the end are 3, 2
    // and 1. A value of -1 stands for none, so negative faults use -2, except for a parent, where
    // only the root may have -1.
    const Case cases[] = {
        {"human bone beyond the nodes", [](human::Human& h) { h.m_HumanBoneIndex[3] = 3; }},
        {"negative human bone", [](human::Human& h) { h.m_HumanBoneIndex[3] = -2; }},
        {"collider index beyond the colliders", [](human::Human& h) { h.m_ColliderIndex[0] = 2; }},
        {"finger bone beyond the nodes", [](human::Human& h) { h.m_LeftHand->m_HandBoneIndex[4] = 9; }},
        {"claimed hand missing", [](human::Human& h) { h.m_RightHand = nullptr, h.m_HasRightHand = true; }},
        {"parent after its child", [](human::Human& h) { h.m_Skeleton->m_Node[1].m_ParentId = 2; }},
        {"node its own parent", [](human::Human& h) { h.m_Skeleton->m_Node[2].m_ParentId = 2; }},
        {"negative parent", [](human::Human& h) { h.m_Skeleton->m_Node[2].m_ParentId = -1; }},
        {"negative axes other than none", [](human::Human& h) { h.m_Skeleton->m_Node[1].m_AxesId = -2; }},
        {"root with a parent", [](human::Human& h) { h.m_Skeleton->m_Node[0].m_ParentId = 0; }},
        {"axes beyond the axes", [](human::Human& h) { h.m_Skeleton->m_Node[2].m_AxesId = 1; }},
        {"ids missing", [](human::Human& h) { h.m_Skeleton->m_ID = nullptr; }},
        {"pose of another size", [](human::Human& h) { h.m_SkeletonPose->m_Count = 2; }},
        {"no skeleton", [](human::Human& h) { h.m_Skeleton = nullptr; }},
    };
    for (const Case& c : cases)
    {
        // A fresh human for each case, because the damage is not undone.
        ChainedAllocator allocator(4096);
        human::Human* h = MakeHuman(allocator);
        ASSERT_TRUE(human::IsValidHuman(*h));
        c.spoil(*h);
        EXPECT_FALSE(human::IsValidHuman(*h)) << c.what;
    }
}

// The validators look at whole arrays in groups and a tail: a skeleton of every length up to
// eleven nodes, and the human's fixed index arrays, refused with a fault at any one place and
// accepted again once it is mended.
TEST(HumanRecords, ValidatorsFindAFaultAtEveryPlaceOfTheirArrays)
{
    struct NodeFault
    {
        const char* what;
        void (*spoil)(skeleton::Node& node, uint32_t index, uint32_t axes);
    };
    // For node 0 a parent of -1 is correct, so the negative fault uses -2 there and -1 elsewhere.
    // For the last node, the parent after it also lies past the nodes.
    const NodeFault nodeFaults[] = {
        {"its own parent", [](skeleton::Node& n, uint32_t i, uint32_t) { n.m_ParentId = (int32_t)i; }},
        {"parent after it", [](skeleton::Node& n, uint32_t i, uint32_t) { n.m_ParentId = (int32_t)i + 1; }},
        {"negative parent", [](skeleton::Node& n, uint32_t i, uint32_t) { n.m_ParentId = i == 0 ? -2 : -1; }},
        {"axes past the axes", [](skeleton::Node& n, uint32_t, uint32_t axes) { n.m_AxesId = (int32_t)axes; }},
        {"negative axes other than none", [](skeleton::Node& n, uint32_t, uint32_t) { n.m_AxesId = -2; }},
    };
    // Growing the length one node at a time gives the tail different lengths and moves it along
    // the array.
    for (uint32_t count = 1; count <= 11; ++count)
    {
        ChainedAllocator allocator(8192);
        skeleton::Skeleton* s = skeleton::CreateSkeleton((int)count, (int)count, allocator);
        for (uint32_t i = 0; i < count; ++i)
        {
            // Node 0 gets -1 and each later node the one before it. Even nodes point to the axes
            // of their own index and odd ones have none, so valid values of both kinds are mixed.
            s->m_Node[i].m_ParentId = (int32_t)i - 1;
            s->m_Node[i].m_AxesId = i % 2 == 0 ? (int32_t)i : -1;
        }
        ASSERT_TRUE(skeleton::IsValidSkeleton(*s)) << count;
        for (const NodeFault& fault : nodeFaults)
            for (uint32_t at = 0; at < count; ++at)
            {
                // The whole node is put back after each fault, so faults never add up and the
                // skeleton is valid again for the next place.
                const skeleton::Node kept = s->m_Node[at];
                fault.spoil(s->m_Node[at], at, count);
                EXPECT_FALSE(skeleton::IsValidSkeleton(*s)) << fault.what << ", node " << at << " of " << count;
                s->m_Node[at] = kept;
                EXPECT_TRUE(skeleton::IsValidSkeleton(*s)) << fault.what << ", node " << at << " of " << count;
            }
    }

    ChainedAllocator allocator(8192);
    human::Human* h = MakeHuman(allocator);
    h->m_RightHand = Construct<hand::Hand>(allocator);
    h->m_HasRightHand = true;
    ASSERT_TRUE(human::IsValidHuman(*h));
    struct IndexArray
    {
        const char* what;
        int32_t* indices;
        size_t length;
        int32_t beyond; // the first index past what the array points into
    };
    const IndexArray arrays[] = {
        {"human bone", h->m_HumanBoneIndex, human::kBoneCount, 3},
        {"collider", h->m_ColliderIndex, human::kBoneCount, 2},
        {"left finger", h->m_LeftHand->m_HandBoneIndex, hand::kBoneCount, 3},
        {"right finger", h->m_RightHand->m_HandBoneIndex, hand::kBoneCount, 3},
    };
    for (const IndexArray& array : arrays)
        for (size_t at = 0; at < array.length; ++at)
            for (int32_t bad : {array.beyond, -2, INT32_MIN})
            {
                const int32_t kept = array.indices[at];
                array.indices[at] = bad;
                EXPECT_FALSE(human::IsValidHuman(*h)) << array.what << " " << at << " = " << bad;
                array.indices[at] = kept;
                EXPECT_TRUE(human::IsValidHuman(*h)) << array.what << " " << at;
            }
}

TEST(HumanRecords, StoredIdsOfAnotherLengthAreDropped)
{
    ChainedAllocator source(4096);
    skeleton::Skeleton* s = Construct<skeleton::Skeleton>(source);
    s->m_Count = 2;
    s->m_Node = ConstructArray(source, 2, skeleton::Node());
    s->m_Node[1].m_ParentId = 0;
    s->m_ID = ConstructArray<uint32_t>(source, 2, 7);
    dynamic_array<uint8_t> bytes = WriteStored(*s, false);
    // The ids' stored count follows the nodes' count and their 2 x 8 bytes.
    const int32_t one = 1;
    // The node count takes 4 bytes and the nodes 16, which puts the ids' count at byte 20. Patched
    // to 1, it leaves the second id, 7, to be taken for the count of axes, which the few bytes
    // left cannot fill.
    memcpy(bytes.data() + 4 + 16, &one, 4);
    ChainedAllocator owner(4096);
    skeleton::Skeleton* read = nullptr;
    LogCapture log; // the rest of the stream no longer fits: the reader reports it
    ReadStreamed(bytes, false, read, owner);
    EXPECT_EQ(read->m_Count, 2u);
    // One id for two nodes is dropped as a whole instead of being kept short, so nothing can index
    // past it, and the missing ids then make the skeleton invalid.
    EXPECT_TRUE(read->m_ID.IsNull());
    EXPECT_FALSE(skeleton::IsValidSkeleton(*read));
}
} // namespace
