/*
 * Keeps two global tables, the curve names by muscle curve index and their hashes sorted by id,
 * and maps an index to its value in a pose or its bit in a mask. The name and id lookups read the
 * tables, so `InitializeMuscleClipTables` must have finished before they are used. The value and
 * mask functions need only the block starts, which they compare in ascending order.
 */
#include "Runtime/Animation/Core/MuscleTable.h"

#include <string.h>

#include <algorithm>

#include "Runtime/Animation/Core/Crc32.h"

namespace trelim
{
namespace animation
{
namespace
{
// A fixed buffer: text beyond 127 characters is cut, and the last byte is always zero.
struct CurveName
{
    char text[kMuscleCurveNameCapacity];
    void Assign(const char* a, const char* b = "", const char* c = "", const char* d = "", const char* e = "")
    {
        strncpy(text, a, sizeof(text) - 1);
        text[sizeof(text) - 1] = 0;
        for (const char* part : {b, c, d, e})
        {
            // `strncat` writes its zero after the characters it copies, so the room is 127 less
            // what is used: after 100 characters, 27 more fit and the zero lands in the last byte.
            const size_t used = strlen(text);
            strncat(text, part, sizeof(text) - 1 - used);
        }
        text[sizeof(text) - 1] = 0;
    }
};

// Sorting moves an entry away from its curve's position, so the curve index travels with the id.
struct MuscleIndexId
{
    int index;
    uint32_t id;
};

CurveName gMuscleCurveNames[kMuscleCurveCount];
MuscleIndexId gMuscleIndexIdArray[kMuscleCurveCount];

const char* const kTComponents[3] = {".x", ".y", ".z"};
const char* const kQComponents[4] = {".x", ".y", ".z", ".w"};

// Fills seven names in a row, translation first: from start 0 with "Motion", curve 0 is
// "MotionT.x" and curve 6 is "MotionQ.w".
void AssignTransform(int start, const char* prefix)
{
    for (int c = 0; c < 3; ++c)
        gMuscleCurveNames[start + c].Assign(prefix, "T", kTComponents[c]);
    for (int c = 0; c < 4; ++c)
        gMuscleCurveNames[start + 3 + c].Assign(prefix, "Q", kQComponents[c]);
}

// The order fixes which seven curves belong to which goal, and must match the order of
// `m_GoalArray` in the pose.
const int kGoalBones[human::kGoalCount] = {human::kLeftFoot, human::kRightFoot, human::kLeftHand, human::kRightHand};
} // namespace

void InitializeMuscleClipTables()
{
    AssignTransform(kMotionCurveStart, "Motion");
    AssignTransform(kRootCurveStart, "Root");
    for (int g = 0; g < human::kGoalCount; ++g)
        AssignTransform(kGoalCurveStart + 7 * g, human::BoneName((uint32_t)kGoalBones[g]));
    for (int m = 0; m < human::kMuscleCount; ++m)
        gMuscleCurveNames[kBodyMuscleCurveStart + m].Assign(human::MuscleName((uint32_t)m));
    for (int f = 0; f < hand::kFingerCount; ++f)
        for (int d = 0; d < hand::kFingerDoFCount; ++d)
        {
            // The degrees of one finger lie together, and the same k serves both hands, so
            // matching curves are always 20 apart.
            const int k = f * hand::kFingerDoFCount + d;
            gMuscleCurveNames[kLeftHandCurveStart + k].Assign("LeftHand.", hand::FingerName((uint32_t)f), ".",
                                                              hand::FingerDoFName((uint32_t)d));
            gMuscleCurveNames[kRightHandCurveStart + k].Assign("RightHand.", hand::FingerName((uint32_t)f), ".",
                                                               hand::FingerDoFName((uint32_t)d));
        }
    for (int t = 0; t < human::kTDoFCount; ++t)
        for (int c = 0; c < 3; ++c)
            gMuscleCurveNames[kTDoFCurveStart + 3 * t + c].Assign(
                human::BoneName((uint32_t)human::BoneFromTDoF((uint32_t)t)), "TDOF", kTComponents[c]);

    // Hashing comes last, as it needs both the CRC table and the finished names.
    crc32_table_t::init_table();
    for (int i = 0; i < kMuscleCurveCount; ++i)
    {
        gMuscleIndexIdArray[i].index = i;
        gMuscleIndexIdArray[i].id = HashKeyString(gMuscleCurveNames[i].text);
    }
    std::sort(gMuscleIndexIdArray, gMuscleIndexIdArray + kMuscleCurveCount,
              [](const MuscleIndexId& a, const MuscleIndexId& b) { return a.id < b.id; });
}

const char* GetMuscleCurveName(int index)
{
    return index >= 0 && index < kMuscleCurveCount ? gMuscleCurveNames[index].text : nullptr;
}

int FindMuscleIndex(uint32_t id)
{
    for (const MuscleIndexId& entry : gMuscleIndexIdArray)
        if (entry.id == id)
            return entry.index;
    return -1;
}

// Curves 0 to 41 are six transforms of seven components: 16 gives 2, the root's t.z, while 42 is
// already a body muscle and gives -1.
int GetMuscleCurveTQIndex(int index) { return index >= 0 && index < kBodyMuscleCurveStart ? index % 7 : -1; }

float GetXformCurveValue(const math::trsX& x, int component)
{
    switch (component)
    {
        case 0: return x.t.x;
        case 1: return x.t.y;
        case 2: return x.t.z;
        case 3: return x.q.x;
        case 4: return x.q.y;
        case 5: return x.q.z;
        case 6: return x.q.w;
        default: return 0.0f;
    }
}

float GetVectorCurveValue(const math::_float3& v, int component)
{
    switch (component)
    {
        case 0: return v.x;
        case 1: return v.y;
        case 2: return v.z;
        default: return 0.0f;
    }
}

// Each test relies on the ones before it having ruled out the lower blocks, so their order
// matters.
float GetMuscleCurveValue(const human::HumanPose& pose, const math::trsX& motionX, int index)
{
    if (index < 0 || index >= kMuscleCurveCount)
        return 0.0f;
    if (index < kRootCurveStart)
        return GetXformCurveValue(motionX, index);
    if (index < kGoalCurveStart)
        return GetXformCurveValue(pose.m_RootX, index - kRootCurveStart);
    if (index < kBodyMuscleCurveStart)
    {
        // Curve 25 is 11 into the goals: 11 / 7 is goal 1, the right foot, and 11 % 7 is component
        // 4, its q.y.
        const int g = (index - kGoalCurveStart) / 7;
        return GetXformCurveValue(pose.m_GoalArray[g].m_X, (index - kGoalCurveStart) % 7);
    }
    if (index < kLeftHandCurveStart)
        return pose.m_DoFArray[index - kBodyMuscleCurveStart];
    if (index < kRightHandCurveStart)
        return pose.m_LeftHandPose.m_DoFArray[index - kLeftHandCurveStart];
    if (index < kTDoFCurveStart)
        return pose.m_RightHandPose.m_DoFArray[index - kRightHandCurveStart];
    const int t = (index - kTDoFCurveStart) / 3;
    return GetVectorCurveValue(pose.m_TDoFArray[t], (index - kTDoFCurveStart) % 3);
}

// Motion curves pass under every mask. The bits are not in curve order: 0 is the root, 1 to 52 the
// body muscles, 53 to 56 the goals, 57 and 58 the whole left and right hand, 59 to 65 the
// translation degrees of freedom. Curve 25 tests bit 54, and the last curve, 154, tests 59 + 20 /
// 3 = 65, the mask's last bit.
bool GetMuscleCurveInMask(const bitset<66u>& mask, int index)
{
    if (index < 0 || index >= kMuscleCurveCount)
        return false;
    if (index < kRootCurveStart)
        return true;
    uint32_t bit;
    if (index < kGoalCurveStart)
        bit = 0;
    else if (index < kBodyMuscleCurveStart)
        bit = 53 + (uint32_t)(index - kGoalCurveStart) / 7;
    else if (index < kLeftHandCurveStart)
        bit = 1 + (uint32_t)(index - kBodyMuscleCurveStart);
    else if (index < kRightHandCurveStart)
        bit = 57;
    else if (index < kTDoFCurveStart)
        bit = 58;
    else
        bit = 59 + (uint32_t)(index - kTDoFCurveStart) / 3;
    return mask.test(bit);
}
} // namespace animation
} // namespace trelim
