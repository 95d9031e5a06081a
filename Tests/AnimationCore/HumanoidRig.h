#pragma once
// A generated humanoid rig for the hand and human tests: a T-pose in metres facing +z with the left
// side at -x, root -> Hips -> Spine -> Chest -> Neck -> Head (eyes, jaw), shoulders, arms, hands of
// five three-phalanx fingers, legs, feet and toes. Variants leave out the optional bones or the
// fingers, put an unmapped twist bone between upper and lower arm, or mirror the rig in x. Every
// node has an axes record (the default one) so that the set-up functions can fill it.
#include <string>
#include <vector>

#include "Runtime/Animation/Core/Crc32.h"
#include "Runtime/Animation/Core/Hand.h"
#include "Runtime/Animation/Core/Human.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Animation/Core/Skeleton.h"

namespace HumanoidTest
{
struct RigOptions
{
    bool optionalBones = true; // Chest, Neck, both shoulders, both toes, both eyes, Jaw
    bool fingers = true;
    bool twistBone = false; // an unmapped node between each upper and lower arm
    bool mirrored = false;  // the left side at +x
};

struct HumanoidRig
{
    trelim::memory::ChainedAllocator allocator{65536};
    trelim::skeleton::Skeleton* skeleton = nullptr;
    trelim::skeleton::SkeletonPose* local = nullptr;
    trelim::skeleton::SkeletonPose* global = nullptr;
    std::vector<std::string> names;
    int32_t humanBone[trelim::human::kBoneCount];
    trelim::hand::Hand leftHand, rightHand;
    // The human over the rig as the avatar builder leaves it before the axes set-up: bones, hands
    // and masses; the default pose is `local`.
    trelim::human::Human* human = nullptr;

    explicit HumanoidRig(const RigOptions& options = RigOptions())
    {
        for (int32_t& index : humanBone)
            index = -1;
        const float side = options.mirrored ? -1.0f : 1.0f; // the left side's sign of x is -side
        Add("Root", -1, Vector3f(0, 0, 0));
        const int hips = Human(0, Add("Hips", 0, Vector3f(0, 1.0f, 0)));
        const int spine = Human(7, Add("Spine", hips, Vector3f(0, 0.1f, 0)));
        int top = spine;
        if (options.optionalBones)
            top = Human(8, Add("Chest", spine, Vector3f(0, 0.15f, 0)));
        int headParent = top;
        if (options.optionalBones)
            headParent = Human(9, Add("Neck", top, Vector3f(0, 0.25f, 0)));
        const int head = Human(10, Add("Head", headParent, Vector3f(0, options.optionalBones ? 0.1f : 0.35f, 0)));
        if (options.optionalBones)
        {
            Human(21, Add("LeftEye", head, Vector3f(-side * 0.03f, 0.07f, 0.08f)));
            Human(22, Add("RightEye", head, Vector3f(side * 0.03f, 0.07f, 0.08f)));
            Human(23, Add("Jaw", head, Vector3f(0, -0.02f, 0.05f)));
        }
        for (int s = 0; s < 2; ++s)
        {
            const bool left = s == 0;
            const float x = left ? -side : side;
            const char* prefix = left ? "Left" : "Right";
            int armParent = top;
            float armStart = 0.0f;
            if (options.optionalBones)
                armParent = Human(11 + s, Add(std::string(prefix) + "Shoulder", top, Vector3f(x * 0.05f, 0.2f, 0)));
            else
                armStart = 0.05f;
            const int upper = Human(13 + s, Add(std::string(prefix) + "UpperArm", armParent,
                                                 Vector3f(x * (0.12f + armStart), options.optionalBones ? 0.0f : 0.2f, 0)));
            int lowerParent = upper;
            float lowerOffset = 0.28f;
            if (options.twistBone)
            {
                lowerParent = Add(std::string(prefix) + "ArmTwist", upper, Vector3f(x * 0.14f, 0, 0));
                lowerOffset = 0.14f;
            }
            const int lower = Human(15 + s, Add(std::string(prefix) + "LowerArm", lowerParent, Vector3f(x * lowerOffset, 0, 0)));
            const int handNode = Human(17 + s, Add(std::string(prefix) + "Hand", lower, Vector3f(x * 0.25f, 0, 0)));
            if (options.fingers)
            {
                trelim::hand::Hand& hand = left ? leftHand : rightHand;
                const Vector3f base[5] = {Vector3f(x * 0.02f, -0.01f, 0.04f), Vector3f(x * 0.08f, 0, 0.03f), Vector3f(x * 0.08f, 0, 0.01f),
                                          Vector3f(x * 0.08f, 0, -0.01f), Vector3f(x * 0.075f, 0, -0.03f)};
                for (int f = 0; f < 5; ++f)
                {
                    int parent = handNode;
                    for (int p = 0; p < 3; ++p)
                    {
                        const Vector3f offset = p == 0 ? base[f] : (f == 0 ? Vector3f(x * 0.02f, 0, 0.02f) : Vector3f(x * 0.03f, 0, 0));
                        parent = Add(std::string(prefix) + trelim::hand::FingerName(f) + trelim::hand::PhalangeName(p), parent, offset);
                        hand.m_HandBoneIndex[3 * f + p] = parent;
                    }
                }
            }
            const int upperLeg = Human(1 + s, Add(std::string(prefix) + "UpperLeg", hips, Vector3f(x * 0.09f, -0.05f, 0)));
            const int lowerLeg = Human(3 + s, Add(std::string(prefix) + "LowerLeg", upperLeg, Vector3f(0, -0.42f, 0)));
            const int foot = Human(5 + s, Add(std::string(prefix) + "Foot", lowerLeg, Vector3f(0, -0.42f, 0)));
            if (options.optionalBones)
                Human(19 + s, Add(std::string(prefix) + "Toes", foot, Vector3f(0, -0.07f, 0.13f)));
        }
        Build();
    }

    int Node(const std::string& name) const
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return (int)i;
        return -1;
    }

private:
    std::vector<int> m_Parents;
    std::vector<Vector3f> m_Offsets;

    int Add(const std::string& name, int parent, const Vector3f& offset)
    {
        names.push_back(name);
        m_Parents.push_back(parent);
        m_Offsets.push_back(offset);
        return (int)names.size() - 1;
    }
    int Human(int bone, int node)
    {
        humanBone[bone] = node;
        return node;
    }
    void Build()
    {
        using namespace trelim::skeleton;
        const int count = (int)names.size();
        // The node ids hash the names: the table must exist whatever test ran first.
        trelim::crc32_table_t::init_table();
        skeleton = CreateSkeleton(count, count, allocator);
        for (int i = 0; i < count; ++i)
        {
            skeleton->m_Node[i].m_ParentId = m_Parents[i];
            skeleton->m_Node[i].m_AxesId = i;
            skeleton->m_ID[i] = trelim::HashKeyString(names[i].c_str());
        }
        local = CreateSkeletonPose<math::trsX>(*skeleton, allocator);
        global = CreateSkeletonPose<math::trsX>(*skeleton, allocator);
        for (int i = 0; i < count; ++i)
            local->m_X[i].t = m_Offsets[i];
        SkeletonPoseComputeGlobal(*skeleton, *local, *global);

        human = trelim::human::CreateHuman(skeleton, local, 0, skeleton->m_AxesCount, allocator);
        for (int bone = 0; bone < trelim::human::kBoneCount; ++bone)
            human->m_HumanBoneIndex[bone] = humanBone[bone];
        if (leftHand.m_HandBoneIndex[0] >= 0)
        {
            trelim::hand::Hand* left = trelim::hand::CreateHand(allocator);
            *left = leftHand;
            human->m_LeftHand = left;
            human->m_HasLeftHand = true;
        }
        if (rightHand.m_HandBoneIndex[0] >= 0)
        {
            trelim::hand::Hand* right = trelim::hand::CreateHand(allocator);
            *right = rightHand;
            human->m_RightHand = right;
            human->m_HasRightHand = true;
        }
        trelim::human::HumanAdjustMass(human);
    }
};
} // namespace HumanoidTest
