/*
 * Does arithmetic on whole human poses: copy, clear, add, subtract, weight, mirror and blend.
 * VisitParts walks the parts of a pose and hands each one's mask bit to the callbacks, so an
 * operation only says what to do with a float, a transform and a translation. A weighted blend
 * runs HumanPoseBlendBegin, then HumanPoseBlendNode per pose, then HumanPoseBlendEnd with the
 * weight sum, which is where its rotations are normalized. A difference from HumanPoseSub suits
 * HumanPoseAdd and HumanPoseAddAdditiveLayer, which multiply in the matching order.
 */
#include "Runtime/Animation/Core/HumanPose.h"

#include <math.h>

#include <utility>

#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Animation/Core/Hand.h"
#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Foundation/Math/Quaternion.h"

// The inverse of a times b from rotation and translation only: both scales are ignored and the
// result's scale is 1.
math::trsX math::invMulNoScale(const trsX& a, const trsX& b)
{
    const Quaternionf inverse = Conjugate(a.q);
    return trsX(RotateVectorByQuat(inverse, Vector3f(b.t) - Vector3f(a.t)), inverse * b.q, Vector3f(1.0f, 1.0f, 1.0f));
}

// Scales x, y and z but not w, which multiplies the half-angle tangent by the weight, not the
// angle. Weight 0.5 on a 90 degree turn takes the tangent from 1 to 0.5, about 53 degrees. Scale
// comes out as 1.
math::trsX math::weight(const trsX& x, float w)
{
    const Quaternionf q(x.q.x * w, x.q.y * w, x.q.z * w, x.q.w);
    return trsX(Vector3f(x.t) * w, normalize(q), Vector3f(1.0f, 1.0f, 1.0f));
}

// q and -q are the same rotation, so b is flipped when its dot product with a is negative; the
// blend then takes the short way round. Components are mixed linearly and normalized.
math::trsX math::blend(const trsX& a, const trsX& b, float w)
{
    const Quaternionf bq = signbit(Dot(a.q, b.q)) ? -Quaternionf(b.q) : Quaternionf(b.q);
    const Quaternionf aq = a.q;
    return trsX(Vector3f(a.t) + (Vector3f(b.t) - Vector3f(a.t)) * w, normalize(aq + (bq - aq) * w), Vector3f(a.s) + (Vector3f(b.s) - Vector3f(a.s)) * w);
}

namespace trelim
{
namespace
{
const char* const kBoneNames[human::kBoneCount] = {
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine",
    "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm",
    "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw"};

// HumanPoseMirror relies on this order: 0 to 17 for torso, head, eyes and jaw, 18 to 25 left leg,
// 26 to 33 right leg, 34 to 42 left arm, 43 to 51 right arm.
const char* const kMuscleNames[human::kMuscleCount] = {
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
    "Chest Twist Left-Right", "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up",
    "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up",
    "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down",
    "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down",
    "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back",
    "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch",
    "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up",
    "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out",
    "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out"};

const char* const kFingerNames[hand::kFingerCount] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kFingerDoFNames[hand::kFingerDoFCount] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};
// Human bone of each translation entry. Entries 3 and 4 (bones 1 and 2) and entries 5 and 6 (bones
// 11 and 12) are left-right pairs, which HumanPoseMirror swaps.
const int32_t kTDoFBones[human::kTDoFCount] = {7, 8, 9, 1, 2, 11, 12};

} // namespace

namespace
{
using human::HumanPose;

// The parts an operation visits, in order: muscles, left-hand muscles, right-hand muscles, goals,
// root, translation degrees of freedom. `part` gets (mask bit, values, count) for float groups and
// `transform` (mask bit, goal index or -1 for the root).
template<class Floats, class Transform, class Translations>
void VisitParts(Floats floats, Transform transform, Translations translations)
{
    // Mask bits: 0 is the root, 1 to 52 the muscles, 53 to 56 the goals, 57 and 58 the whole left
    // and right hand, 59 to 65 the translations. The third argument of floats picks the body with
    // -1, the left hand with 0 and the right with 1.
    for (int i = 0; i < human::kMuscleCount; ++i)
        floats(1 + i, i, -1);
    for (int i = 0; i < hand::kDoFCount; ++i)
        floats(57, i, 0);
    for (int i = 0; i < hand::kDoFCount; ++i)
        floats(58, i, 1);
    for (int g = 0; g < human::kGoalCount; ++g)
        transform(53 + g, g);
    transform(0, -1);
    for (int i = 0; i < human::kTDoFCount; ++i)
        translations(59 + i, i);
}

float& Value(HumanPose& pose, int index, int hand)
{
    return hand < 0 ? pose.m_DoFArray[index] : (hand == 0 ? pose.m_LeftHandPose.m_DoFArray[index] : pose.m_RightHandPose.m_DoFArray[index]);
}
float Value(const HumanPose& pose, int index, int hand) { return Value(const_cast<HumanPose&>(pose), index, hand); }
math::trsX& X(HumanPose& pose, int goal) { return goal < 0 ? pose.m_RootX : pose.m_GoalArray[goal].m_X; }
const math::trsX& X(const HumanPose& pose, int goal) { return goal < 0 ? pose.m_RootX : pose.m_GoalArray[goal].m_X; }

bool SameMask(const bitset<66u>& a, const bitset<66u>& b)
{
    return a.words[0] == b.words[0] && a.words[1] == b.words[1] && a.words[2] == b.words[2];
}

// Reflection in the plane x = 0: a turn about x keeps its sense, turns about y and z reverse.
Quaternionf Mirrored(const Quaternionf& q) { return Quaternionf(q.x, -q.y, -q.z, q.w); }
// Adds a half turn after the reflection, about y for feet and z for hands. Mirroring twice still
// restores x, since Mirrored(c) * c is the identity.
math::trsX MirroredGoal(const math::trsX& x, bool foot)
{
    const Quaternionf c = foot ? Quaternionf(0.0f, 1.0f, 0.0f, 0.0f) : Quaternionf(0.0f, 0.0f, 1.0f, 0.0f);
    return math::trsX(Vector3f(-x.t.x, x.t.y, x.t.z), Mirrored(x.q) * c, x.s);
}
} // namespace

// Bits 64 and 65 are the two low bits of the third word, hence 3; the bits above stay clear, which
// matters because SameMask compares whole words.
bitset<66u> human::FullBodyMask()
{
    bitset<66u> mask;
    mask.words[0] = 0xFFFFFFFFu;
    mask.words[1] = 0xFFFFFFFFu;
    mask.words[2] = 3u;
    return mask;
}

void human::HumanPoseClear(HumanPose& pose)
{
    HumanPoseClear(pose, bitset<66u>());
}

// With withoutRootAndGoals set, d keeps its own root and goals. Only m_X of a goal is copied.
void human::HumanPoseCopy(HumanPose& d, const HumanPose& s, bool withoutRootAndGoals)
{
    if (!withoutRootAndGoals)
    {
        d.m_RootX = s.m_RootX;
        for (int g = 0; g < kGoalCount; ++g)
            d.m_GoalArray[g].m_X = s.m_GoalArray[g].m_X;
    }
    for (int i = 0; i < kMuscleCount; ++i)
        d.m_DoFArray[i] = s.m_DoFArray[i];
    hand::HandPoseCopy(&s.m_LeftHandPose, &d.m_LeftHandPose);
    hand::HandPoseCopy(&s.m_RightHandPose, &d.m_RightHandPose);
    for (int i = 0; i < kTDoFCount; ++i)
        d.m_TDoFArray[i] = s.m_TDoFArray[i];
}

// Transforms are composed as a, then b in a's frame, so the order of operands matters. d may be
// the same pose as a or b, since each element is read before it is written.
void human::HumanPoseAdd(HumanPose& d, const HumanPose& a, const HumanPose& b)
{
    VisitParts([&](int, int i, int h) { Value(d, i, h) = Value(a, i, h) + Value(b, i, h); },
               [&](int, int g) { X(d, g) = math::mul(X(a, g), X(b, g)); },
               [&](int, int i) { d.m_TDoFArray[i] = Vector3f(a.m_TDoFArray[i]) + Vector3f(b.m_TDoFArray[i]); });
}

// Computes b's inverse times a, so HumanPoseAdd(d, b, difference) leads back to a when scales are
// 1.
void human::HumanPoseSub(HumanPose& d, const HumanPose& a, const HumanPose& b)
{
    VisitParts([&](int, int i, int h) { Value(d, i, h) = Value(a, i, h) - Value(b, i, h); },
               [&](int, int g) { X(d, g) = math::invMulNoScale(X(b, g), X(a, g)); },
               [&](int, int i) { d.m_TDoFArray[i] = Vector3f(a.m_TDoFArray[i]) - Vector3f(b.m_TDoFArray[i]); });
}

void human::HumanPoseWeight(HumanPose& d, const HumanPose& s, float w)
{
    VisitParts([&](int, int i, int h) { Value(d, i, h) = Value(s, i, h) * w; }, [&](int, int g) { X(d, g) = math::weight(X(s, g), w); },
               [&](int, int i) { d.m_TDoFArray[i] = Vector3f(s.m_TDoFArray[i]) * w; });
}

void human::HumanPoseMirror(HumanPose& pose, const HumanPose&)
{
    static const float kSigns[18] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    float* dof = pose.m_DoFArray;
    // The first 18 muscles stay in their slots; -1 reverses the sideways and twisting ones, such
    // as 1, Spine Left-Right.
    for (int i = 0; i < 18; ++i)
        dof[i] *= kSigns[i];
    // Limb muscles trade sides without a sign change, since their directions are named relative to
    // the limb's own side: 21, Left Lower Leg Stretch, swaps with 29.
    for (int i = 0; i < 8; ++i)
        std::swap(dof[18 + i], dof[26 + i]);
    for (int i = 0; i < 9; ++i)
        std::swap(dof[34 + i], dof[43 + i]);
    for (int i = 0; i < hand::kDoFCount; ++i)
        std::swap(pose.m_LeftHandPose.m_DoFArray[i], pose.m_RightHandPose.m_DoFArray[i]);
    for (int pair = 0; pair < 2; ++pair)
    {
        const bool foot = pair == 0;
        // Both are copied first, because each side is written from the other.
        const math::trsX left = pose.m_GoalArray[2 * pair].m_X, right = pose.m_GoalArray[2 * pair + 1].m_X;
        pose.m_GoalArray[2 * pair].m_X = MirroredGoal(right, foot);
        pose.m_GoalArray[2 * pair + 1].m_X = MirroredGoal(left, foot);
    }
    pose.m_RootX = math::trsX(Vector3f(-pose.m_RootX.t.x, pose.m_RootX.t.y, pose.m_RootX.t.z), Mirrored(pose.m_RootX.q), pose.m_RootX.s);
    for (int i = 0; i < kTDoFCount; ++i)
        pose.m_TDoFArray[i].x = -pose.m_TDoFArray[i].x;
    std::swap(pose.m_TDoFArray[3], pose.m_TDoFArray[4]);
    std::swap(pose.m_TDoFArray[5], pose.m_TDoFArray[6]);
}

void human::HumanPoseBlendBegin(HumanPose& accumulator)
{
    VisitParts([&](int, int i, int h) { Value(accumulator, i, h) = 0.0f; },
               [&](int, int g) {
                   // Rotations start at the zero quaternion, not identity, because
                   // HumanPoseBlendNode adds weighted quaternions and an identity would count as
                   // an extra pose.
                   X(accumulator, g) = math::trsX(Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
               },
               [&](int, int i) { accumulator.m_TDoFArray[i] = math::_float3(); });
}

void human::HumanPoseBlendNode(HumanPose& accumulator, const HumanPose* pose, float w)
{
    VisitParts([&](int, int i, int h) { Value(accumulator, i, h) += w * Value(*pose, i, h); },
               [&](int, int g) {
                   math::trsX& sum = X(accumulator, g);
                   const math::trsX& input = X(*pose, g);
                   sum.t = Vector3f(sum.t) + Vector3f(input.t) * w;
                   // Flipped to the side of the running sum, so that q and -q add up instead of
                   // cancelling.
                   const Quaternionf q = signbit(Dot(sum.q, input.q)) ? -Quaternionf(input.q) : Quaternionf(input.q);
                   sum.q = Quaternionf(sum.q) + q * w;
               },
               [&](int, int i) { accumulator.m_TDoFArray[i] = Vector3f(accumulator.m_TDoFArray[i]) + Vector3f(pose->m_TDoFArray[i]) * w; });
}

// Weight short of 1 is filled with identity rotation, so a lightly weighted pose fades out. One
// pose at 0.75 with a 90 degree turn about y sums to y = 0.53, w = 0.53 + 0.25 = 0.78, about 68
// degrees. Floats and translations need nothing: their lacking share is zero already.
void human::HumanPoseBlendEnd(HumanPose& accumulator, const float& weightSum)
{
    // A NaN sum fills nothing in: the clamp keeps 0 for it.
    const float rest = 1.0f - weightSum;
    const float r = rest > 0.0f ? (rest < 1.0f ? rest : 1.0f) : 0.0f;
    VisitParts([](int, int, int) {},
               [&](int, int g) {
                   math::trsX& x = X(accumulator, g);
                   x.q = math::normalize(Quaternionf(x.q) + Quaternionf(0.0f, 0.0f, 0.0f, r));
               },
               [](int, int) {});
}

// Clears the parts whose bit is not set, so the mask names what survives and an empty mask clears
// everything.
void human::HumanPoseClear(HumanPose& pose, const bitset<66u>& mask)
{
    VisitParts([&](int bit, int i, int h) {
                   if (!mask.test(bit))
                       Value(pose, i, h) = 0.0f;
               },
               [&](int bit, int g) {
                   if (!mask.test(bit))
                       X(pose, g) = math::trsX();
               },
               [&](int bit, int i) {
                   if (!mask.test(bit))
                       pose.m_TDoFArray[i] = math::_float3();
               });
}

// Parts outside the mask are reset to zero or identity, not left as they were in d.
void human::HumanPoseCopy(HumanPose& d, const HumanPose& s, const bitset<66u>& mask)
{
    if (SameMask(mask, FullBodyMask()))
    {
        HumanPoseCopy(d, s, false);
        return;
    }
    VisitParts([&](int bit, int i, int h) { Value(d, i, h) = mask.test(bit) ? Value(s, i, h) : 0.0f; },
               [&](int bit, int g) { X(d, g) = mask.test(bit) ? X(s, g) : math::trsX(); },
               [&](int bit, int i) { d.m_TDoFArray[i] = mask.test(bit) ? s.m_TDoFArray[i] : math::_float3(); });
}

void human::HumanPoseAddOverrideLayer(HumanPose& pose, const HumanPose& layer, float w, const bitset<66u>& mask)
{
    // Negated so that a NaN weight leaves the pose alone as well.
    if (!(w > 0.0f))
        return;
    if (w >= 1.0f)
    {
        VisitParts([&](int bit, int i, int h) {
                       if (mask.test(bit))
                           Value(pose, i, h) = Value(layer, i, h);
                   },
                   [&](int bit, int g) {
                       if (mask.test(bit))
                           X(pose, g) = X(layer, g);
                   },
                   [&](int bit, int i) {
                       if (mask.test(bit))
                           pose.m_TDoFArray[i] = layer.m_TDoFArray[i];
                   });
        return;
    }
    // At w = 0.25 a layer value of 0.4 over a pose value of 0.8 gives 0.1 + 0.6 = 0.7.
    const float keep = 1.0f - w;
    VisitParts([&](int bit, int i, int h) {
                   if (mask.test(bit))
                       Value(pose, i, h) = w * Value(layer, i, h) + keep * Value(pose, i, h);
               },
               [&](int bit, int g) {
                   if (mask.test(bit))
                       X(pose, g) = math::blend(X(pose, g), X(layer, g), w);
               },
               [&](int bit, int i) {
                   if (mask.test(bit))
                       pose.m_TDoFArray[i] = Vector3f(layer.m_TDoFArray[i]) * w + Vector3f(pose.m_TDoFArray[i]) * keep;
               });
}

// Unlike in the override layer, w is not capped at 1: a weight of 2 adds twice the layer's floats.
// The weighted transform goes on the right, which matches the differences HumanPoseSub makes.
void human::HumanPoseAddAdditiveLayer(HumanPose& pose, const HumanPose& layer, float w, const bitset<66u>& mask)
{
    if (!(w > 0.0f))
        return;
    VisitParts([&](int bit, int i, int h) {
                   if (mask.test(bit))
                       Value(pose, i, h) += w * Value(layer, i, h);
               },
               [&](int bit, int g) {
                   if (mask.test(bit))
                       X(pose, g) = math::mul(X(pose, g), math::weight(X(layer, g), w));
               },
               [&](int bit, int i) {
                   if (mask.test(bit))
                       pose.m_TDoFArray[i] = Vector3f(pose.m_TDoFArray[i]) + Vector3f(layer.m_TDoFArray[i]) * w;
               });
}

// The index is unsigned, so one comparison is enough: a negative value passed in wraps to a large
// one and gives null.
const char* hand::FingerName(uint32_t index) { return index < kFingerCount ? kFingerNames[index] : nullptr; }
const char* hand::FingerDoFName(uint32_t index) { return index < kFingerDoFCount ? kFingerDoFNames[index] : nullptr; }
const char* human::BoneName(uint32_t index) { return index < kBoneCount ? kBoneNames[index] : nullptr; }
const char* human::MuscleName(uint32_t index) { return index < kMuscleCount ? kMuscleNames[index] : nullptr; }
int32_t human::BoneFromTDoF(uint32_t index) { return index < kTDoFCount ? kTDoFBones[index] : -1; }
} // namespace trelim
