#include "Runtime/Animation/Core/Human.h"

namespace trelim
{
namespace
{
bool IndexWithin(int32_t index, uint32_t count) { return index == -1 || (index >= 0 && (uint32_t)index < count); }
} // namespace

namespace human
{
const float kHumanBoneDefaultMass[kBoneCount] = {12.0f, 10.0f, 10.0f, 4.0f, 4.0f, 0.8f, 0.8f, 2.5f,
                                                 24.0f, 1.0f,  4.0f,  0.5f, 0.5f, 2.0f, 2.0f, 1.5f,
                                                 1.5f,  0.5f,  0.5f,  0.2f, 0.2f, 0.0f, 0.0f, 0.0f};

Human::Human()
{
    float sum = 0.0f;
    for (float mass : kHumanBoneDefaultMass)
        sum += mass;
    for (int i = 0; i < kBoneCount; ++i)
    {
        m_HumanBoneIndex[i] = -1;
        m_HumanBoneMass[i] = kHumanBoneDefaultMass[i] / sum;
        m_ColliderIndex[i] = -1;
    }
}

bool IsValidHuman(const Human& human)
{
    const skeleton::Skeleton* skeleton = human.m_Skeleton.Get();
    if (skeleton == nullptr || !skeleton::IsValidSkeleton(*skeleton))
        return false;
    const uint32_t nodes = skeleton->m_Count;
    const skeleton::SkeletonPose* pose = human.m_SkeletonPose.Get();
    if (pose == nullptr || pose->m_Count != nodes || (nodes != 0 && pose->m_X.IsNull()))
        return false;
    if (human.m_ColliderCount != 0 && human.m_ColliderArray.IsNull())
        return false;
    if (human.m_HandlesCount != 0 && human.m_Handles.IsNull())
        return false;
    for (int i = 0; i < kBoneCount; ++i)
        if (!IndexWithin(human.m_HumanBoneIndex[i], nodes) || !IndexWithin(human.m_ColliderIndex[i], human.m_ColliderCount))
            return false;
    for (const OffsetPtr<hand::Hand>* hand : {&human.m_LeftHand, &human.m_RightHand})
    {
        const bool claimed = hand == &human.m_LeftHand ? human.m_HasLeftHand : human.m_HasRightHand;
        if (hand->IsNull())
        {
            if (claimed)
                return false;
            continue;
        }
        for (int32_t index : (*hand)->m_HandBoneIndex)
            if (!IndexWithin(index, nodes))
                return false;
    }
    return true;
}
} // namespace human

namespace skeleton
{
bool IsValidSkeleton(const Skeleton& skeleton)
{
    const uint32_t count = skeleton.m_Count;
    if (count != 0 && (skeleton.m_Node.IsNull() || skeleton.m_ID.IsNull()))
        return false;
    if (skeleton.m_AxesCount != 0 && skeleton.m_AxesArray.IsNull())
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const Node& node = skeleton.m_Node[i];
        // A parent comes before its child: walks up the tree end at the root.
        if (i == 0 ? node.m_ParentId != -1 : (node.m_ParentId < 0 || (uint32_t)node.m_ParentId >= i))
            return false;
        if (!IndexWithin(node.m_AxesId, skeleton.m_AxesCount))
            return false;
    }
    return true;
}
} // namespace skeleton
} // namespace trelim
