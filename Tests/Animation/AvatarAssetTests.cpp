// The avatar asset over the generated humanoid rig and a generic rig: its stored form in every
// reader, the path table, the repair and refusal of damaged constants, the per-bone queries and
// setters; and the human-trait catalogue.
#include <gtest/gtest.h>

#include <math.h>
#include <stddef.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Animation/AvatarFixture.h"
#include "AnimationCore/HumanoidRig.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/HumanDescription.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Support/LogCapture.h"
#include "Support/ObjectStreams.h"

namespace AvatarAssetTestsSupport
{
using trelim::animation::AvatarConstant;

const TestSupport::ReaderKind kReaders[] = {TestSupport::kStreamed, TestSupport::kStreamedSwapped, TestSupport::kSafe,
                                            TestSupport::kSafeSwapped};

class AvatarAssetTest : public AvatarFixture
{
protected:
    // The rig's constant (made in the rig's own allocator, as its offsets require) copied into a
    // new avatar with a two-entry path table.
    Avatar* HumanAvatar(HumanoidTest::HumanoidRig& rig, bool human = true, const TOSMap* paths = nullptr)
    {
        AvatarConstant* constant = trelim::animation::CreateAvatarConstant(rig.skeleton, rig.local, rig.local, human ? rig.human : nullptr,
                                                                           nullptr, -1, math::trsX(), rig.allocator);
        TOSMap table;
        table.Insert(rig.skeleton->m_ID[1], "Hips");
        table.Insert(rig.skeleton->m_ID[2], "Hips/Spine");
        if (paths != nullptr)
            table = *paths;
        Avatar* avatar = NewAvatar();
        avatar->SetAsset(constant, table);
        return avatar;
    }

    Avatar* ReadBack(TestSupport::ReaderKind kind, Avatar& source, dynamic_array<uint8_t>* bytesOut = nullptr)
    {
        TypeTree tree;
        GenerateTypeTree(source, tree);
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(source, TestSupport::IsSwapped(kind));
        Avatar* copy = NewAvatar();
        TestSupport::ReadObject(kind, bytes, tree, *copy);
        copy->CheckConsistency();
        if (bytesOut != nullptr)
            *bytesOut = bytes;
        return copy;
    }
};

TEST(HumanTraitCatalogue, BonesMusclesAndLimitsFollowTheFlatNumbering)
{
    HumanTrait::InitializeClass();
    EXPECT_EQ(15, HumanTrait::RequiredBoneCount());
    for (int bone : {8, 9, 11, 12, 19, 20, 21, 22, 23, 24, 53, -1, 54})
        EXPECT_FALSE(HumanTrait::RequiredBone(bone)) << bone;
    EXPECT_TRUE(HumanTrait::RequiredBone(10));

    struct MuscleCase
    {
        int bone, dof, muscle;
    };
    const MuscleCase muscles[] = {{0, 0, -1}, {0, 1, -1}, {0, 2, -1}, {3, 1, -1}, {3, 2, 21}, {1, 0, 20},  {24, 2, 52},
                                  {24, 1, 53}, {39, 1, 73}, {41, 2, 75}, {53, 2, 91}, {25, 1, -1}, {54, 2, -1}, {10, 3, -1}};
    for (const MuscleCase& c : muscles)
        EXPECT_EQ(c.muscle, HumanTrait::MuscleFromBone(c.bone, c.dof)) << c.bone << " " << c.dof;
    struct BoneCase
    {
        int muscle, bone;
    };
    const BoneCase bones[] = {{75, 41}, {21, 3}, {52, 24}, {53, 24}, {54, 25}, {91, 53}, {-1, -1}, {92, -1}};
    for (const BoneCase& c : bones)
        EXPECT_EQ(c.bone, HumanTrait::BoneFromMuscle(c.muscle)) << c.muscle;
    struct ParentCase
    {
        int bone, parent;
    };
    const ParentCase parents[] = {{0, -1}, {3, 1}, {13, 11}, {19, 5}, {23, 10}, {24, 17}, {25, 24}, {39, 18}, {53, 52}, {54, -1}};
    for (const ParentCase& c : parents)
        EXPECT_EQ(c.parent, HumanTrait::GetParent(c.bone)) << c.bone;

    EXPECT_EQ(-80.0f, HumanTrait::GetMuscleDefaultMin(21));
    EXPECT_EQ(80.0f, HumanTrait::GetMuscleDefaultMax(21));
    EXPECT_EQ(-7.5f, HumanTrait::GetMuscleDefaultMin(61)); // Left Middle Spread
    EXPECT_EQ(35.0f, HumanTrait::GetMuscleDefaultMax(74)); // Right Thumb 2 Stretched
    EXPECT_EQ(0.0f, HumanTrait::GetMuscleDefaultMin(-1));
    EXPECT_EQ(0.0f, HumanTrait::GetMuscleDefaultMax(92));

    const std::vector<OstraStr> boneNames = HumanTrait::GetBoneName();
    const std::vector<OstraStr> muscleNames = HumanTrait::GetMuscleName();
    ASSERT_EQ(54u, boneNames.size());
    ASSERT_EQ(92u, muscleNames.size());
    EXPECT_EQ("Hips", boneNames.front());
    EXPECT_EQ("Left Index Distal", boneNames[29]);
    EXPECT_EQ("Right Little Distal", boneNames.back());
    EXPECT_EQ("Spine Front-Back", muscleNames.front());
    EXPECT_EQ("Right Thumb Spread", muscleNames[73]);
    EXPECT_EQ("Right Little 3 Stretched", muscleNames.back());
    EXPECT_EQ("Left ", HumanTrait::LeftFinger::GetBoneName(15));
    EXPECT_EQ("Right ", HumanTrait::RightFinger::GetMuscleName(20));
    EXPECT_EQ("", HumanTrait::Body::GetBoneName(24));
    HumanTrait::CleanupClass();
    EXPECT_TRUE(HumanTrait::GetBoneName().empty());
}

// The managed limit's flag says "use the defaults": 1 is the only value that does.
TEST(HumanDescriptionRecords, TheManagedLimitCarriesTheNegatedFlagAndItsValues)
{
    EXPECT_EQ(40u, offsetof(MonoHumanLimit, m_UseDefaultValues));
    EXPECT_EQ(36u, offsetof(MonoHumanLimit, m_AxisLength));
    struct Case
    {
        int32_t flag;
        bool modified;
    };
    for (const Case& c : {Case{1, false}, Case{0, true}, Case{2, true}, Case{-1, true}})
    {
        MonoHumanLimit in{Vector3f(-10, -20, -30), Vector3f(10, 20, 30), Vector3f(1, 2, 3), 0.25f, c.flag};
        SkeletonBoneLimit limit;
        HumanLimitFromMono(in, limit);
        EXPECT_EQ(c.modified, limit.m_Modified) << c.flag;
        EXPECT_EQ(Vector3f(-10, -20, -30), limit.m_Min) << c.flag;
        EXPECT_EQ(Vector3f(10, 20, 30), limit.m_Max) << c.flag;
        EXPECT_EQ(Vector3f(1, 2, 3), limit.m_Value) << c.flag;
        EXPECT_EQ(0.25f, limit.m_Length) << c.flag;
        MonoHumanLimit out{};
        HumanLimitToMono(limit, out);
        EXPECT_EQ(c.modified ? 0 : 1, out.m_UseDefaultValues) << c.flag;
        EXPECT_EQ(Vector3f(1, 2, 3), out.m_Center) << c.flag;
    }
    // A bone named by its human name only; a new skeleton bone has the identity pose.
    HumanBone bone(OstraStr("Hips"));
    EXPECT_EQ("Hips", bone.m_HumanName);
    EXPECT_TRUE(bone.m_BoneName.empty());
    EXPECT_FALSE(bone.m_Limit.m_Modified);
    SkeletonBone pose;
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), pose.m_Rotation);
    EXPECT_EQ(Vector3f(1, 1, 1), pose.m_Scale);
}

// A built humanoid avatar writes and reads back equal in every reader, path table included.
TEST_F(AvatarAssetTest, AHumanAvatarReadsBackWhatItWroteInEveryReader)
{
    HumanoidTest::HumanoidRig rig;
    Avatar* source = HumanAvatar(rig);
    ASSERT_TRUE(source->IsHuman());
    ASSERT_NE(0u, source->GetAvatarSize());
    source->SetParameter(6, 0.25f);
    for (TestSupport::ReaderKind kind : kReaders)
    {
        const char* how = TestSupport::ReaderName(kind);
        dynamic_array<uint8_t> bytes;
        Avatar* copy = ReadBack(kind, *source, &bytes);
        ASSERT_TRUE(copy->IsValid()) << how;
        EXPECT_TRUE(copy->IsHuman()) << how;
        EXPECT_FALSE(copy->HasRootMotion()) << how;
        EXPECT_EQ(source->GetAvatarSize(), copy->GetAvatarSize()) << how;
        EXPECT_EQ(source->GetTOS(), copy->GetTOS()) << how;
        EXPECT_EQ(0.25f, copy->GetAsset()->m_Human->m_FeetSpacing) << how;
        for (int bone = 0; bone < HumanTrait::BoneCount; ++bone)
            EXPECT_EQ(HumanTrait::GetBoneId(*source, bone), HumanTrait::GetBoneId(*copy, bone)) << how << " " << bone;
        EXPECT_EQ(rig.Node("LeftIndexDistal"), HumanTrait::GetBoneId(*copy, 29)) << how;
        // Written again, the same bytes.
        dynamic_array<uint8_t> again = TestSupport::WriteObject(*copy, TestSupport::IsSwapped(kind));
        EXPECT_TRUE(again.size() == bytes.size() && memcmp(again.data(), bytes.data(), bytes.size()) == 0) << how;
    }
}

// The path table's stored form: a hand-edited stream with one key twice keeps the first string.
TEST_F(AvatarAssetTest, APathTableWithADuplicateKeyKeepsTheFirstString)
{
    HumanoidTest::HumanoidRig rig;
    TOSMap table;
    table.Insert(7, "a");
    table.Insert(9, "b");
    Avatar* source = HumanAvatar(rig, true, &table);
    dynamic_array<uint8_t> bytes = TestSupport::WriteObject(*source, false);
    // The table ends the stream: count, then key, length, the byte and padding per entry.
    const size_t last = bytes.size() - 12;
    uint32_t key = 0;
    memcpy(&key, &bytes[last], 4);
    ASSERT_EQ(9u, key);
    key = 7;
    memcpy(&bytes[last], &key, 4);
    Avatar* copy = NewAvatar();
    TestSupport::ReadObject(TestSupport::kStreamed, bytes, TypeTree(), *copy);
    ASSERT_EQ(1u, copy->GetTOS().Size());
    EXPECT_STREQ("a", copy->GetTOS().Find(7));
}

// Stored path tables written word by word, in either byte order: a count, then per entry an id
// and a string (its count, the characters, padding to 4).
struct StoredTable
{
    bool swap;
    std::vector<uint8_t> bytes;

    void Word(uint32_t word)
    {
        if (swap)
            word = (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
        const uint8_t* from = reinterpret_cast<const uint8_t*>(&word);
        bytes.insert(bytes.end(), from, from + 4);
    }
    void Entry(uint32_t id, const std::string& text) { Entry(id, (uint32_t)text.size(), text); }
    void Entry(uint32_t id, uint32_t storedLength, const std::string& text)
    {
        Word(id);
        Word(storedLength);
        bytes.insert(bytes.end(), text.begin(), text.end());
        while (bytes.size() % 4 != 0)
            bytes.push_back(0xAB);
    }
};

// Reads `bytes` through one block (block size 0) or blocks of `blockSize` bytes, each its own
// allocation, as a file's reader does; `read` gets the reader and returns nothing. Every block is
// followed by bytes that are no part of it, so that a read past its end takes them as data.
template<bool kSwap, class Read>
void ReadThrough(const dynamic_array<uint8_t>& bytes, size_t blockSize, Read&& read)
{
    const size_t kBeyond = 32;
    if (blockSize == 0)
    {
        dynamic_array<uint8_t> copy = bytes;
        copy.resize_initialized(bytes.size() + kBeyond, 0x5A);
        MemoryCacheReader source(copy);
        StreamedBinaryRead<kSwap> reader;
        reader.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
        read(reader);
        reader.GetCachedReader().End();
        return;
    }
    std::vector<std::vector<unsigned char> > blocks;
    std::vector<unsigned char*> table;
    for (size_t start = 0; start < bytes.size(); start += blockSize)
    {
        blocks.emplace_back(bytes.begin() + start, bytes.begin() + std::min(bytes.size(), start + blockSize));
        blocks.back().resize(blocks.back().size() + kBeyond, 0x5A);
        table.push_back(blocks.back().data());
    }
    if (table.empty())
    {
        blocks.emplace_back(1);
        table.push_back(blocks.back().data());
    }
    MemoryCacherReadBlocks source(table.data(), bytes.size(), blockSize);
    StreamedBinaryRead<kSwap> reader;
    reader.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
    read(reader);
    reader.GetCachedReader().End();
}

// The table's read against the map read it stands for, from a table that already holds entries:
// the same entries (sorted, the first of equal ids), the same position after it, the same failure.
template<bool kSwap>
void ExpectTableReadsAsTheMap(const dynamic_array<uint8_t>& bytes, size_t blockSize, const std::string& how)
{
    std::map<uint32_t, core::string> before;
    before[5] = "earlier";
    before[0x80000000u] = "earlier too";
    std::map<uint32_t, core::string> map = before;
    size_t mapEnd = 0;
    bool mapFailed = false;
    ReadThrough<kSwap>(bytes, blockSize, [&](StreamedBinaryRead<kSwap>& read) {
        read.Transfer(map, "m_TOS");
        read.Align();
        mapEnd = read.GetCachedReader().GetPosition();
        mapFailed = read.GetCachedReader().IsOutOfBounds();
    });
    TOSMap table;
    table.Assign(before);
    size_t tableEnd = 0;
    bool tableFailed = false;
    ReadThrough<kSwap>(bytes, blockSize, [&](StreamedBinaryRead<kSwap>& read) {
        table.ReadStored(read);
        read.Align();
        tableEnd = read.GetCachedReader().GetPosition();
        tableFailed = read.GetCachedReader().IsOutOfBounds();
    });
    EXPECT_TRUE(map == table.ToMap()) << how;
    EXPECT_EQ(mapEnd, tableEnd) << how;
    EXPECT_EQ(mapFailed, tableFailed) << how;
    ASSERT_EQ(map.size(), table.Size()) << how;
    size_t i = 0;
    for (const std::pair<const uint32_t, core::string>& entry : map)
    {
        EXPECT_EQ(entry.first, table.IdAt(i)) << how;
        ASSERT_EQ(entry.second.size(), table.PathLengthAt(i)) << how;
        EXPECT_EQ(0, memcmp(entry.second.c_str(), table.PathAt(i), entry.second.size())) << how;
        EXPECT_EQ(0, table.PathAt(i)[entry.second.size()]) << how;
        EXPECT_EQ(table.PathAt(i), table.Find(entry.first)) << how;
        ++i;
    }
}

// The path table is read straight from the stream (its entries where they lie, the rest one field
// at a time): whole, damaged and cut tables in both byte orders, through one block and through
// blocks that cut its entries, read as the stored map would be.
TEST(AvatarPathTable, ReadsEveryStreamAsTheStoredMap)
{
    struct Case
    {
        const char* what;
        void (*write)(StoredTable&);
    };
    const Case cases[] = {
        {"sorted, paths of every padding", [](StoredTable& t) {
             t.Word(7);
             t.Entry(0, "");
             t.Entry(3, "a");
             t.Entry(9, "Hip");
             t.Entry(12, "Hips");
             t.Entry(0x7FFFFFFFu, "Hips/Spine/Chest/LeftArm/LeftElbow");
             t.Entry(0x80000000u, "Hips/S");
             t.Entry(0xFFFFFFFFu, "Hips/Spine/Chest/RightArm/RightElbow/RightWrist");
         }},
        {"unsorted, with ids met twice", [](StoredTable& t) {
             t.Word(6);
             t.Entry(40, "forty");
             t.Entry(2, "two");
             t.Entry(40, "forty again");
             t.Entry(0, "zero");
             t.Entry(2, "two again");
             t.Entry(1, "one");
         }},
        {"ids in falling order, each met three times", [](StoredTable& t) {
             // Enough entries that an unstable sort would reorder equal ids.
             t.Word(42);
             for (uint32_t i = 0; i < 42; ++i)
                 t.Entry(100 - i / 3, "path " + std::to_string(i));
         }},
        {"the same id in a row", [](StoredTable& t) {
             t.Word(3);
             t.Entry(4, "first");
             t.Entry(4, "second");
             t.Entry(6, "six");
         }},
        {"a zero inside a path", [](StoredTable& t) {
             t.Word(2);
             t.Entry(1, std::string("a\0b", 3));
             t.Entry(2, "b");
         }},
        {"a negative path count", [](StoredTable& t) {
             t.Word(3);
             t.Entry(1, "one");
             t.Entry(2, 0x80000000u, "");
             t.Entry(3, "three");
         }},
        {"a path count past the stream", [](StoredTable& t) {
             t.Word(2);
             t.Entry(1, "one");
             t.Entry(2, 4000, "short");
         }},
        {"an entry count past the stream", [](StoredTable& t) {
             t.Word(1000);
             t.Entry(1, "one");
         }},
        {"a negative entry count", [](StoredTable& t) {
             t.Word(0xFFFFFFFFu);
             t.Entry(1, "one");
         }},
        {"more entries than the stream holds", [](StoredTable& t) {
             t.Word(5);
             t.Entry(9, "nine");
             t.Entry(8, "eight");
         }},
        {"no entries", [](StoredTable& t) { t.Word(0); }},
    };
    LogCapture log;
    for (const Case& c : cases)
        for (bool swap : {false, true})
        {
            StoredTable stored{swap, std::vector<uint8_t>()};
            c.write(stored);
            for (size_t cut = 0; cut <= stored.bytes.size(); ++cut)
            {
                dynamic_array<uint8_t> bytes(kMemTempAlloc);
                bytes.assign(stored.bytes.data(), stored.bytes.data() + cut);
                for (size_t blockSize : {size_t(0), size_t(8), size_t(12), size_t(20)})
                {
                    const std::string how = std::string(c.what) + (swap ? ", swapped" : "") + ", cut at " + std::to_string(cut) +
                                            ", blocks of " + std::to_string(blockSize);
                    if (swap)
                        ExpectTableReadsAsTheMap<true>(bytes, blockSize, how);
                    else
                        ExpectTableReadsAsTheMap<false>(bytes, blockSize, how);
                }
            }
        }
}

// The table's own entries: an id entered once (the first path stays), found by id, in id order,
// equal to a table with the same entries and unequal to one whose path differs only past a zero.
TEST(AvatarPathTable, InsertFindAndCompare)
{
    TOSMap table;
    EXPECT_TRUE(table.Insert(30, "thirty"));
    EXPECT_TRUE(table.Insert(10, "ten"));
    EXPECT_FALSE(table.Insert(30, "again"));
    EXPECT_TRUE(table.Insert(20, std::string("tw\0o", 4).c_str(), 4));
    ASSERT_EQ(3u, table.Size());
    const uint32_t ids[] = {10, 20, 30};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(ids[i], table.IdAt(i)) << i;
    EXPECT_STREQ("thirty", table.Find(30));
    EXPECT_STREQ("ten", table.Find(10));
    EXPECT_EQ(nullptr, table.Find(15));
    EXPECT_EQ(4u, table.PathLengthAt(1));

    TOSMap same;
    same.Assign(table.ToMap());
    EXPECT_TRUE(same == table);
    TOSMap other;
    other.Insert(10, "ten");
    other.Insert(20, std::string("tw\0x", 4).c_str(), 4);
    other.Insert(30, "thirty");
    EXPECT_TRUE(other != table);
    other.Clear();
    EXPECT_TRUE(other.Empty());
    EXPECT_EQ(nullptr, other.Find(10));
}

// A stored constant whose human index map is shorter than the human skeleton gets its full map;
// one whose indices leave its skeleton is not used, with an error.
TEST_F(AvatarAssetTest, AShortHumanIndexMapIsRebuiltAndDamagedIndicesDropTheConstant)
{
    HumanoidTest::HumanoidRig rig;
    Avatar* source = HumanAvatar(rig);
    AvatarConstant& constant = *source->GetAsset();
    const uint32_t nodes = constant.m_Human->m_Skeleton->m_Count;
    constant.m_HumanSkeletonIndexCount = 3;
    Avatar* repaired = ReadBack(TestSupport::kStreamed, *source);
    ASSERT_TRUE(repaired->IsValid());
    ASSERT_EQ(nodes, repaired->GetAsset()->m_HumanSkeletonIndexCount);
    for (uint32_t i = 0; i < nodes; ++i)
        EXPECT_EQ((int32_t)i, repaired->GetAsset()->m_HumanSkeletonIndexArray[i]) << i;
    constant.m_HumanSkeletonIndexCount = nodes;

    struct Case
    {
        const char* what;
        void (*damage)(AvatarConstant&);
    };
    const Case cases[] = {
        {"bone past the skeleton", [](AvatarConstant& c) { c.m_Human->m_HumanBoneIndex[3] = 999; }},
        {"axes past the array", [](AvatarConstant& c) { c.m_AvatarSkeleton->m_Node[4].m_AxesId = 5000; }},
        {"parent after its child", [](AvatarConstant& c) { c.m_AvatarSkeleton->m_Node[2].m_ParentId = 40; }},
        {"index entry past the skeleton", [](AvatarConstant& c) { c.m_HumanSkeletonIndexArray[1] = 1000; }},
        {"human node without an avatar node", [](AvatarConstant& c) { c.m_HumanSkeletonIndexArray[5] = -1; }},
        {"finger past the skeleton", [](AvatarConstant& c) { c.m_Human->m_LeftHand->m_HandBoneIndex[2] = -7; }},
    };
    for (const Case& c : cases)
    {
        HumanoidTest::HumanoidRig fresh;
        Avatar* damaged = HumanAvatar(fresh);
        c.damage(*damaged->GetAsset());
        LogCapture log;
        Avatar* copy = ReadBack(TestSupport::kStreamed, *damaged);
        EXPECT_FALSE(copy->IsValid()) << c.what;
        EXPECT_FALSE(copy->IsHuman()) << c.what;
        EXPECT_EQ(-1, HumanTrait::GetBoneId(*copy, 0)) << c.what;
        EXPECT_EQ(1u, log.Count("Avatar 'Rig': its stored constant does not hold together")) << c.what;
    }
}

// An avatar read again keeps the block its constant fills and reads the same; a failed read in
// between leaves it without a constant, and the next good read gives it back whole.
TEST_F(AvatarAssetTest, AnAvatarReadAgainReusesItsBlockAndReadsTheSame)
{
    HumanoidTest::HumanoidRig rig;
    Avatar* source = HumanAvatar(rig);
    dynamic_array<uint8_t> bytes = TestSupport::WriteObject(*source, false);
    dynamic_array<uint8_t> cut(kMemTempAlloc);
    cut.assign(bytes.begin(), bytes.begin() + bytes.size() / 2);
    Avatar* copy = NewAvatar();
    TestSupport::ReadObject(TestSupport::kStreamed, bytes, TypeTree(), *copy);
    ASSERT_TRUE(copy->IsHuman());
    const void* block = copy->GetAllocator().GetFirstBlock();
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        if (round == 1)
        {
            LogCapture log;
            TestSupport::ReadObject(TestSupport::kStreamed, cut, TypeTree(), *copy);
            copy->CheckConsistency();
            EXPECT_FALSE(copy->IsValid());
        }
        TestSupport::ReadObject(TestSupport::kStreamed, bytes, TypeTree(), *copy);
        copy->CheckConsistency();
        ASSERT_TRUE(copy->IsValid());
        EXPECT_TRUE(copy->IsHuman());
        EXPECT_EQ(source->GetTOS(), copy->GetTOS());
        for (int bone = 0; bone < HumanTrait::BoneCount; ++bone)
            EXPECT_EQ(HumanTrait::GetBoneId(*source, bone), HumanTrait::GetBoneId(*copy, bone)) << bone;
        const trelim::animation::AvatarConstant& read = *copy->GetAsset();
        const trelim::animation::AvatarConstant& stored = *source->GetAsset();
        ASSERT_EQ(stored.m_AvatarSkeletonPose->m_Count, read.m_AvatarSkeletonPose->m_Count);
        for (uint32_t i = 0; i < stored.m_AvatarSkeletonPose->m_Count; ++i)
            EXPECT_EQ(Vector3f(stored.m_AvatarSkeletonPose->m_X[i].t), Vector3f(read.m_AvatarSkeletonPose->m_X[i].t)) << i;
        // A failed read gives its block back; a read after a good one keeps it.
        if (round != 1)
        {
            EXPECT_EQ(block, copy->GetAllocator().GetFirstBlock());
        }
        EXPECT_EQ(nullptr, copy->GetAllocator().GetFirstBlock()->next);
        block = copy->GetAllocator().GetFirstBlock();
    }
}

// Cut streams and a stored size far beyond the stream read without reaching outside the bytes;
// the avatar keeps a constant only when one was read whole.
TEST_F(AvatarAssetTest, CutStreamsAndAHugeStoredSizeReadSafely)
{
    HumanoidTest::HumanoidRig rig;
    Avatar* source = HumanAvatar(rig);
    dynamic_array<uint8_t> bytes = TestSupport::WriteObject(*source, false);
    // m_AvatarSize follows the name ("Rig": length, 3 bytes, padding); the path table (36 bytes)
    // ends the stream.
    const size_t sizeAt = 8;
    uint32_t stored = 0;
    memcpy(&stored, &bytes[sizeAt], 4);
    ASSERT_EQ(source->GetAvatarSize(), stored);
    dynamic_array<uint8_t> huge = bytes;
    const uint32_t claim = 32u << 20;
    memcpy(&huge[sizeAt], &claim, 4);
    Avatar* big = NewAvatar();
    TestSupport::ReadObject(TestSupport::kStreamed, huge, TypeTree(), *big);
    EXPECT_TRUE(big->IsHuman());
    // The reservation is bounded by the stream, not by the claim.
    ASSERT_NE(nullptr, big->GetAllocator().GetFirstBlock());
    EXPECT_LT(big->GetAllocator().GetFirstBlock()->capacity, 2 * bytes.size() + 8192);

    for (size_t cut : {size_t(12), size_t(40), bytes.size() / 3, bytes.size() / 2, bytes.size() - 40})
    {
        dynamic_array<uint8_t> shorter(kMemTempAlloc);
        shorter.assign(bytes.begin(), bytes.begin() + cut);
        LogCapture log;
        Avatar* copy = NewAvatar();
        TestSupport::ReadObject(TestSupport::kStreamed, shorter, TypeTree(), *copy);
        copy->CheckConsistency();
        EXPECT_FALSE(copy->IsValid()) << cut;
    }
}

// Every query and setter over every bone and muscle, as scripts may call them on any loaded avatar.
void UseAvatar(Avatar& avatar)
{
    volatile float sink = avatar.GetHumanScale() + avatar.GetLeftFeetBottomHeight() + avatar.GetRightFeetBottomHeight();
    for (int bone = -1; bone <= HumanTrait::BoneCount; ++bone)
    {
        sink = sink + avatar.GetAxisLength(bone) + avatar.GetLimitSign(bone).x + avatar.GetPreRotation(bone).w +
               avatar.GetPostRotation(bone).w + (float)HumanTrait::GetBoneId(avatar, bone) + (float)HumanTrait::GetColliderId(avatar, bone);
        sink = sink + avatar.GetZYRoll(bone, Vector3f(0.3f, -0.2f, 0.1f)).w;
        sink = sink + avatar.GetZYPostQ(bone, Quaternionf(0, 0, 0, 1), Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)).w;
    }
    for (int muscle = -1; muscle <= HumanTrait::MuscleCount; ++muscle)
        avatar.SetMuscleMinMax(muscle, -30.0f, 30.0f);
    for (int index = -1; index <= 7; ++index)
        avatar.SetParameter(index, 0.5f);
    (void)sink;
}

// Stored avatars with bytes changed at random, in every reader: each either loads a constant the
// checks accept (and that then answers every query within its records) or none; under the
// sanitizers no read leaves the stream or the blob.
TEST_F(AvatarAssetTest, DamagedStoredAvatarsLoadCheckedOrNotAtAll)
{
    HumanoidTest::HumanoidRig rig;
    Avatar* source = HumanAvatar(rig);
    TypeTree tree;
    GenerateTypeTree(*source, tree);
    uint32_t state = 12345u;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    int loaded = 0, refused = 0;
    for (TestSupport::ReaderKind kind : kReaders)
    {
        const dynamic_array<uint8_t> clean = TestSupport::WriteObject(*source, TestSupport::IsSwapped(kind));
        for (int round = 0; round < 150; ++round)
        {
            dynamic_array<uint8_t> bytes = clean;
            const int changes = 1 + (int)(next() % 3);
            for (int c = 0; c < changes; ++c)
            {
                const size_t at = next() % bytes.size();
                const uint32_t pick = next() % 4;
                bytes[at] = pick == 0 ? 0xFF : (pick == 1 ? 0x00 : (pick == 2 ? (uint8_t)(bytes[at] + 1) : (uint8_t)next()));
            }
            LogCapture quiet;
            Avatar* copy = NewAvatar();
            TestSupport::ReadObject(kind, bytes, tree, *copy);
            copy->CheckConsistency();
            if (copy->IsValid())
            {
                EXPECT_TRUE(trelim::animation::IsValidAvatarConstant(*copy->GetAsset()));
                ++loaded;
            }
            else
                ++refused;
            UseAvatar(*copy);
            DestroySingleObject(copy);
            m_Objects.pop_back();
        }
    }
    // Both outcomes are met: changes inside pose values load, changes to counts and indices do not.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(AvatarAssetTest, QueriesOfGenericAndHumanAvatars)
{
    HumanoidTest::HumanoidRig rig;
    Avatar* generic = HumanAvatar(rig, false);
    Avatar* empty = NewAvatar();
    for (Avatar* avatar : {generic, empty})
    {
        EXPECT_FALSE(avatar->IsHuman());
        EXPECT_EQ(1.0f, avatar->GetHumanScale());
        EXPECT_EQ(0.0f, avatar->GetLeftFeetBottomHeight());
        EXPECT_EQ(-1, HumanTrait::GetBoneId(*avatar, 0));
        EXPECT_EQ(0.0f, avatar->GetAxisLength(5));
        EXPECT_EQ(Vector3f(1, 1, 1), avatar->GetLimitSign(5));
        avatar->SetMuscleMinMax(21, -80.0f, 80.0f); // nothing to change
    }
    EXPECT_TRUE(generic->IsValid());
    EXPECT_FALSE(empty->IsValid());

    HumanoidTest::RigOptions noFingers;
    noFingers.fingers = false;
    HumanoidTest::HumanoidRig bare(noFingers);
    Avatar* handless = HumanAvatar(bare);
    EXPECT_TRUE(handless->IsHuman());
    EXPECT_EQ(bare.Node("LeftHand"), HumanTrait::GetBoneId(*handless, 17));
    EXPECT_EQ(-1, HumanTrait::GetBoneId(*handless, 24));
    EXPECT_EQ(-1, HumanTrait::GetBoneId(*handless, 53));
    EXPECT_EQ(-1, HumanTrait::GetBoneId(*handless, 54));

    HumanoidTest::HumanoidRig full;
    full.human->m_Scale = 1.7f;
    Avatar* human = HumanAvatar(full);
    AvatarConstant& constant = *human->GetAsset();
    trelim::skeleton::Skeleton& skeleton = *constant.m_Human->m_Skeleton;
    math::Axes& leftFoot = skeleton.m_AxesArray[skeleton.m_Node[HumanTrait::GetBoneId(*human, 5)].m_AxesId];
    leftFoot.m_Length = 0.08f;
    leftFoot.m_Sgn = math::_float3(-1.0f, 1.0f, -1.0f);
    leftFoot.m_PreQ = math::_float4(0.0f, 0.0f, 2.0f, 0.0f);
    leftFoot.m_PostQ = math::_float4(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(1.7f, human->GetHumanScale());
    EXPECT_NEAR(0.08f, human->GetLeftFeetBottomHeight(), 1e-6f);
    EXPECT_EQ(0.08f, human->GetAxisLength(5));
    EXPECT_EQ(Vector3f(-1, 1, -1), human->GetLimitSign(5));
    EXPECT_EQ(Quaternionf(0, 0, 1, 0), human->GetPreRotation(5));
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), human->GetPostRotation(5));

    human->SetParameter(0, 0.5f);
    human->SetParameter(7, 9.0f);
    human->SetParameter(-1, 9.0f);
    const trelim::human::Human& record = *constant.m_Human;
    EXPECT_EQ(0.5f, record.m_ArmTwist);
    for (float value : {record.m_ForeArmTwist, record.m_UpperLegTwist, record.m_LegTwist, record.m_ArmStretch, record.m_LegStretch,
                        record.m_FeetSpacing})
        EXPECT_NE(9.0f, value);

    // Muscle 21 drives the z axis of the left lower leg: only z changes.
    math::Axes& knee = skeleton.m_AxesArray[skeleton.m_Node[HumanTrait::GetBoneId(*human, 3)].m_AxesId];
    const math::Limit before = knee.m_Limit;
    human->SetMuscleMinMax(21, -80.0f, 80.0f);
    EXPECT_FLOAT_EQ(-1.3962634f, knee.m_Limit.m_Min.z);
    EXPECT_FLOAT_EQ(1.3962634f, knee.m_Limit.m_Max.z);
    EXPECT_EQ(before.m_Min.x, knee.m_Limit.m_Min.x);
    EXPECT_EQ(before.m_Max.y, knee.m_Limit.m_Max.y);
}

Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    const float length = sqrtf(Dot(q, q));
    return length > 0.0f ? Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length) : Quaternionf(0, 0, 0, 1);
}

void ExpectRotation(const Quaternionf& expected, const Quaternionf& actual, const std::string& what)
{
    // q and -q are one rotation; the Euler form rebuilds through the fast sine and cosine.
    const float sign = Dot(expected, actual) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(expected.x, sign * actual.x, 2.5e-3f) << what;
    EXPECT_NEAR(expected.y, sign * actual.y, 2.5e-3f) << what;
    EXPECT_NEAR(expected.z, sign * actual.z, 2.5e-3f) << what;
    EXPECT_NEAR(expected.w, sign * actual.w, 2.5e-3f) << what;
}

TEST_F(AvatarAssetTest, ZYRollAndPostRotationKeepTheSwingAndDropTheRoll)
{
    HumanoidTest::HumanoidRig rig;
    Avatar* human = HumanAvatar(rig);
    trelim::skeleton::Skeleton& skeleton = *human->GetAsset()->m_Human->m_Skeleton;
    math::Axes& arm = skeleton.m_AxesArray[skeleton.m_Node[HumanTrait::GetBoneId(*human, 13)].m_AxesId];
    const float half = 0.5f * 0.6f;
    const Quaternionf aboutX(sinf(half), 0, 0, cosf(half));
    const Quaternionf aboutY(0, sinf(half), 0, cosf(half));
    const Quaternionf aboutZ(0, 0, sinf(half), cosf(half));
    const Quaternionf identity(0, 0, 0, 1);
    for (uint32_t type : {0u, 1u, 2u, 3u})
    {
        arm.m_Type = type;
        const std::string how = "type " + std::to_string(type);
        ExpectRotation(identity, human->GetZYRoll(13, Vector3f(0, 0, 0)), how);
        ExpectRotation(identity, human->GetZYPostQ(13, identity, aboutX), how + " roll");
        ExpectRotation(aboutY, human->GetZYPostQ(13, identity, aboutY), how + " y");
        ExpectRotation(aboutZ, human->GetZYPostQ(13, identity, aboutZ), how + " z");
        // Under a parent, the same in the parent's frame.
        ExpectRotation(aboutZ * aboutY, human->GetZYPostQ(13, aboutZ, aboutZ * aboutY), how + " parent");
    }
    // With pre- and post-rotations, type 1 keeps the swing of M = conj(pre) L post (M = S T, T about
    // x) in the pre-rotation's frame: parent pre S'.
    arm.m_Type = 1;
    const Quaternionf pre = NormalizeOrIdentity(Quaternionf(0.1f, 0.3f, -0.2f, 0.9f));
    const Quaternionf post = NormalizeOrIdentity(Quaternionf(-0.2f, 0.1f, 0.4f, 0.8f));
    arm.m_PreQ = pre;
    arm.m_PostQ = post;
    const Quaternionf parent = NormalizeOrIdentity(Quaternionf(0.0f, 0.2f, 0.1f, 1.0f));
    const Quaternionf local = NormalizeOrIdentity(Quaternionf(0.25f, -0.15f, 0.3f, 0.9f));
    const Quaternionf m = NormalizeOrIdentity(Conjugate(pre) * local * post);
    const float tx = m.x / m.w, ty = m.y / m.w, tz = m.z / m.w;
    const Quaternionf swing = NormalizeOrIdentity(Quaternionf(0.0f, (ty - tx * tz) / (1 + tx * tx), (tz + tx * ty) / (1 + tx * tx), 1.0f));
    ExpectRotation(NormalizeOrIdentity(parent * pre * swing), human->GetZYPostQ(13, parent, parent * local), "pre and post");
    arm.m_PreQ = identity;
    arm.m_PostQ = identity;

    // Limits: the roll (x) alone, then a zero limit that silences its component.
    arm.m_Limit.m_Min = math::_float3(-1.0f, -1.0f, -1.0f);
    arm.m_Limit.m_Max = math::_float3(1.0f, 1.0f, 0.0f);
    ExpectRotation(aboutX, human->GetZYRoll(13, Vector3f(0.6f, 0, 0)), "roll");
    ExpectRotation(identity, human->GetZYRoll(13, Vector3f(0, 0, 0.7f)), "zero limit");
    ExpectRotation(aboutY * aboutX, human->GetZYRoll(13, Vector3f(0.6f, 0.6f, 0)), "swing after roll");
    // No such bone: the identity.
    ExpectRotation(identity, human->GetZYRoll(54, Vector3f(0.6f, 0, 0)), "out of range");
}
} // namespace AvatarAssetTestsSupport
