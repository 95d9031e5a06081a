#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Animation/Core/HumanBody.h"
#include "Runtime/Animation/Core/HumanFixes.h"
#include "Tests/AnimationCore/HumanoidRig.h"

using namespace trelim::human;
using namespace trelim::skeleton;
using HumanoidTest::HumanoidRig;

namespace
{
struct SetUpRig : HumanoidRig
{
    SkeletonPose* scratch = nullptr;
    explicit SetUpRig(const HumanoidTest::RigOptions& options = HumanoidTest::RigOptions()) : HumanoidRig(options)
    {
        HumanSetupAxes(human, global);
        scratch = CreateSkeletonPose<math::trsX>(*skeleton, allocator);
    }
    int N(int bone) const { return humanBone[bone]; }
    void Set(int bone, const Vector3f& dof) { SkeletonSetDoF(*skeleton, *local, dof, N(bone)); }
    math::_float4 Get(int bone) const { return SkeletonGetDoF(*skeleton, *local, N(bone)); }
    // The rotation of a bone in the space of the chain root (the top bone's parent).
    Quaternionf InChain(int bone, int top) const
    {
        Quaternionf q = local->m_X[N(bone)].q;
        for (int n = skeleton->m_Node[N(bone)].m_ParentId; n != skeleton->m_Node[N(top)].m_ParentId; n = skeleton->m_Node[n].m_ParentId)
            q = Quaternionf(local->m_X[n].q) * q;
        return q;
    }
    std::vector<math::trsX> Snapshot() const { return std::vector<math::trsX>(local->m_X.Get(), local->m_X.Get() + local->m_Count); }
    bool Unchanged(const std::vector<math::trsX>& before) const
    {
        for (uint32_t i = 0; i < local->m_Count; ++i)
            if (memcmp(&before[i].q, &local->m_X[i].q, 16) != 0 || memcmp(&before[i].t, &local->m_X[i].t, 12) != 0)
                return false;
        return true;
    }
};

float Angle(const Quaternionf& a, const Quaternionf& b) { return 2.0f * acosf(std::min(1.0f, fabsf(Dot(a, b)))); }

TEST(HumanFixes, NothingToFixChangesNothing)
{
    SetUpRig rig;
    rig.Set(15, Vector3f(0.0f, 0.0f, 0.6f)); // a pure bend of the forearm
    rig.Set(13, Vector3f(0.2f, 0.3f, -0.1f));
    rig.Set(17, Vector3f(0.0f, 0.3f, 0.4f)); // a hand without twist
    const std::vector<math::trsX> before = rig.Snapshot();
    HumanFixMidDoF(rig.human, rig.local, rig.scratch, 13, 15, 0.1f, 10);
    EXPECT_EQ(LastFixPasses(), 0);
    EXPECT_TRUE(rig.Unchanged(before));
    HumanFixEndDoF(rig.human, rig.local, rig.scratch, 15, 17, 0.1f, 5);
    EXPECT_EQ(LastFixPasses(), 0);
    EXPECT_TRUE(rig.Unchanged(before));
}

TEST(HumanFixes, MidAndEndFixesKeepTheChainEnd)
{
    struct Case
    {
        int top, middle, end;
        bool mid; // else the end fix
        int passes;
    };
    const Case cases[] = {{13, 15, 17, true, 10}, {1, 3, 5, true, 10}, {15, 17, 17, false, 5}, {15, 17, 17, false, 1}, {3, 5, 5, false, 5}};
    for (const Case& c : cases)
    {
        SetUpRig rig;
        rig.Set(c.top, Vector3f(0.1f, 0.2f, 0.3f));
        // A middle joint swung about its second axis, or an end bone with a twist.
        const Quaternionf extra = AxisAngleToQuaternion(Normalize(Vector3f(0.3f, 1.0f, 0.2f)), 0.5f);
        rig.local->m_X[rig.N(c.middle)].q = math::normalize(Quaternionf(rig.local->m_X[rig.N(c.middle)].q) * extra);
        const Quaternionf endBefore = rig.InChain(c.mid ? c.middle : c.end, c.mid ? c.top : c.top);
        if (c.mid)
            HumanFixMidDoF(rig.human, rig.local, rig.scratch, c.top, c.middle, 0.1f, c.passes);
        else
            HumanFixEndDoF(rig.human, rig.local, rig.scratch, c.top, c.middle, 0.1f, c.passes);
        const int passes = LastFixPasses();
        EXPECT_GE(passes, 1) << c.top;
        EXPECT_LE(passes, c.passes) << c.top;
        EXPECT_LT(Angle(rig.InChain(c.mid ? c.middle : c.end, c.top), endBefore), 2e-3f) << "the chain end keeps its orientation " << c.top;
        const math::_float4 dof = rig.Get(c.middle);
        if (c.mid)
        {
            EXPECT_LT(fabsf(dof.y), 0.02f) << "the hinge's second swing is gone " << c.top;
        }
        else if (c.passes > 1)
        {
            EXPECT_LT(fabsf(dof.x) * 1.0f, 0.05f) << "the end twist is gone " << c.top;
        }
    }
}

TEST(HumanFixes, TwistShares)
{
    HumanoidTest::RigOptions twist;
    twist.twistBone = true; // an unmapped node between upper arm and forearm
    for (const HumanoidTest::RigOptions& options : {HumanoidTest::RigOptions(), twist})
    for (float factor : {1.0f, 0.5f, 0.0f})
    {
        SetUpRig rig(options);
        rig.human->m_ArmTwist = rig.human->m_ForeArmTwist = rig.human->m_LegTwist = rig.human->m_UpperLegTwist = factor;
        rig.Set(13, Vector3f(0.3f, 0.1f, 0.2f));
        rig.Set(15, Vector3f(0.5f, 0.0f, 0.3f));
        rig.Set(3, Vector3f(0.4f, 0.0f, 0.2f));
        // Each segment keeps its end in the space of its top's parent, so the hand keeps its
        // orientation below the shoulder and the foot below the hips.
        const Quaternionf hand = rig.InChain(17, 13), foot = rig.InChain(5, 1);
        const float upperArmTwist = rig.Get(13).x, legTwist = rig.Get(3).x;
        TwistSolve(rig.human, rig.local, rig.scratch);
        EXPECT_NEAR(rig.Get(13).x, factor * upperArmTwist, 5e-3f) << factor;
        EXPECT_NEAR(rig.Get(3).x, factor * legTwist, 5e-3f) << factor;
        EXPECT_NEAR(rig.Get(13).z, 0.2f, 5e-3f) << "the swing stays " << factor;
        EXPECT_LT(Angle(rig.InChain(17, 13), hand), 2e-3f) << factor << " twist bone " << options.twistBone;
        EXPECT_LT(Angle(rig.InChain(5, 1), foot), 2e-3f) << factor;
        for (int bone : {0, 7, 10})
            EXPECT_EQ(rig.local->m_X[rig.N(bone)].q.w, 1.0f) << "outside the limbs nothing moves";
    }
}
} // namespace
