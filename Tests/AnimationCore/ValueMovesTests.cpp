/*
 * Checks the moves that carry animation values between clip curves, value arrays and skeleton
 * poses, using small hand-filled inputs. Value arrays and their masks share one shape, so a slot
 * index means the same thing in both, and binding tables tie a slot to its first curve. The clip
 * tests read curves through those bindings into values, flags and deltas; the pose tests then take
 * values to a skeleton and back through an index map. Outputs are filled beforehand with marker
 * values, so a slot that should stay untouched can be told from one that was written. Expected
 * numbers differ between defaults, curves and markers for the same reason.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include "AnimationCore/AnimationTestSupport.h"
#include "Runtime/Animation/Core/ValueMoves.h"

using namespace AnimationTest;
using namespace trelim;
using namespace trelim::animation;
using trelim::memory::ChainedAllocator;

namespace
{
// The six parts of a value array, two values each, as the moves see them.
template<class B, class I, class F, class P, class Q, class S>
struct Parts
{
    uint32_t m_BoolCount = 2, m_IntCount = 2, m_FloatCount = 2, m_PositionCount = 2, m_QuaternionCount = 2, m_ScaleCount = 2;
    B m_BoolValues[2] = {};
    I m_IntValues[2] = {};
    F m_FloatValues[2] = {};
    P m_PositionValues[2] = {};
    Q m_QuaternionValues[2] = {};
    S m_ScaleValues[2] = {};
};
// Both types come from the same template, so slot i of a part in the mask describes slot i of that
// part in the values.
typedef Parts<bool, int32_t, float, math::_float3, math::_float4, math::_float3> MoveValues;
typedef Parts<bool, bool, bool, bool, bool, bool> MoveMask;

// Gives both slots of a kind the same recognisable values: -7 and -1 for ints, floats and
// positions, identity for rotation and one for scale. The bools keep the false of their
// initialiser.
MoveValues Defaults()
{
    MoveValues v;
    for (int i = 0; i < 2; ++i)
    {
        v.m_IntValues[i] = -7;
        v.m_FloatValues[i] = -1.0f;
        v.m_PositionValues[i] = Vector3f(-1, -1, -1);
        v.m_QuaternionValues[i] = Quaternionf(0, 0, 0, 1);
        v.m_ScaleValues[i] = Vector3f(1, 1, 1);
    }
    return v;
}

// Slot 0 of each kind is bound, slot 1 not; quaternion 1 has only Euler curves.
struct Bound
{
    // An entry is the index of the slot's first curve, and -1 means unbound. Position 0 reads
    // curves 0, 1 and 2, and quaternion 0 reads curves 3 to 6.
    int16_t positions[2] = {0, -1};
    int16_t quaternions[2] = {3, -1};
    // Both slots have Euler curves, so slot 0 has two possible sources for its rotation and slot 1
    // has one. That lets a single call show both the precedence and the conversion.
    int16_t eulers[2] = {7, 7};
    // The two orders differ, so the order has to be looked up by slot.
    int16_t orders[2] = {math::kOrderZXY, math::kOrderXYZ};
    int16_t scales[2] = {10, -1};
    int16_t floats[2] = {13, -1};
    int16_t ints[2] = {14, -1};
    int32_t table[4] = {100, 0, 300, 400};
    // The bindings refer to the arrays of this same object. Use a Bound in place and keep it alive
    // during the calls; a copy would still refer to the first object's arrays.
    ClipBindings bindings;

    Bound()
    {
        bindings.m_PositionBindings = positions;
        bindings.m_QuaternionBindings = quaternions;
        bindings.m_EulerBindings = eulers;
        bindings.m_RotationOrders = orders;
        bindings.m_ScaleBindings = scales;
        bindings.m_FloatBindings = floats;
        bindings.m_IntBindings = ints;
        bindings.m_IntegerTable = (const uint8_t*)table;
        bindings.m_IntegerCount = 4;
    }
};

// Curves: 0-2 position, 3-6 quaternion, 7-9 Euler degrees, 10-12 scale, 13 float, 14 int.
const float kCurves[15] = {1, 2, 3, 0, 0, 0.6f, 0.8f, 90, 0, 0, 2, 3, 4, 0.5f, 2.7f};

// Takes degrees, as the Euler curves hold them, and converts to radians first: 90 becomes about
// 1.5708.
Quaternionf EulerDegrees(float x, float y, float z, math::RotationOrder order)
{
    const float r = 3.14159265358979323846f / 180.0f;
    return EulerToQuaternion(Vector3f(x * r, y * r, z * r), order);
}

TEST(ValueMoves, ClipValuesFillBoundSlotsAndDefaultTheRest)
{
    Bound bound;
    ClipMuscleConstant constant;
    ClipOutput output;
    // The cast only fits the type of the field. kCurves is a const array, so a move that wrote
    // through this pointer would have undefined behaviour.
    output.values = const_cast<float*>(kCurves);
    // The bound slot's defaults differ from the unbound one's: an unbound slot given another
    // slot's default would show.
    MoveValues defaults = Defaults();
    defaults.m_IntValues[0] = 5;
    defaults.m_FloatValues[0] = 8.0f;
    defaults.m_PositionValues[0] = Vector3f(8, 8, 8);
    defaults.m_QuaternionValues[0] = Quaternionf(1, 0, 0, 0);
    defaults.m_ScaleValues[0] = Vector3f(8, 8, 8);
    // The flag changes what the mask reports for unbound slots, while the values must come out the
    // same in both passes.
    for (bool unboundMask : {false, true})
    {
        MoveValues out;
        MoveMask mask;
        // The defaults hold false here, so a move that copied bools from them would clear this
        // one.
        out.m_BoolValues[1] = true;
        // The 4 is the stride in bytes of the integer table, one int32_t per entry.
        ValuesFromClip(defaults, constant, output, bound.bindings, 4, out, mask, unboundMask);
        EXPECT_EQ(Vector3f(out.m_PositionValues[0]), Vector3f(1, 2, 3));
        EXPECT_EQ(Vector3f(out.m_PositionValues[1]), Vector3f(-1, -1, -1));
        // Quaternion curves win over Euler curves; Euler curves alone are converted in their order.
        EXPECT_EQ(Quaternionf(out.m_QuaternionValues[0]), Quaternionf(0, 0, 0.6f, 0.8f));
        const Quaternionf euler = EulerDegrees(90, 0, 0, math::kOrderXYZ);
        EXPECT_FLOAT_EQ(out.m_QuaternionValues[1].x, euler.x);
        EXPECT_FLOAT_EQ(out.m_QuaternionValues[1].w, euler.w);
        // The two checks above use the same conversion on both sides. This one compares with the
        // sine of 45 degrees, about 0.7071, and so does not depend on the conversion being right.
        EXPECT_NEAR(out.m_QuaternionValues[1].x, sqrtf(0.5f), 1e-6f);
        EXPECT_EQ(Vector3f(out.m_ScaleValues[0]), Vector3f(2, 3, 4));
        EXPECT_EQ(Vector3f(out.m_ScaleValues[1]), Vector3f(1, 1, 1));
        EXPECT_EQ(out.m_FloatValues[0], 0.5f);
        EXPECT_EQ(out.m_FloatValues[1], -1.0f);
        EXPECT_EQ(out.m_IntValues[0], 300); // 2.7 is entry 2, byte 8 at stride 4
        EXPECT_EQ(out.m_IntValues[1], -7);
        EXPECT_TRUE(out.m_BoolValues[1]); // bools are left alone

        // Quaternion 1 counts as bound through its Euler curves alone, so its flag is set whatever
        // unboundMask is, and it is absent from the unbound list below.
        EXPECT_TRUE(mask.m_PositionValues[0] && mask.m_QuaternionValues[0] && mask.m_QuaternionValues[1] &&
                    mask.m_ScaleValues[0] && mask.m_FloatValues[0] && mask.m_IntValues[0]);
        for (bool unbound : {mask.m_PositionValues[1], mask.m_ScaleValues[1], mask.m_FloatValues[1], mask.m_IntValues[1]})
            EXPECT_EQ(unbound, unboundMask);
    }
}

// Five positions and one float; the other parts empty.
struct FivePositions
{
    // The counts say how many slots are in use. Parts with a count of zero still have an array of
    // one, because standard C++ has no arrays of length zero.
    uint32_t m_BoolCount = 0, m_IntCount = 0, m_FloatCount = 1, m_PositionCount = 5, m_QuaternionCount = 0, m_ScaleCount = 0;
    bool m_BoolValues[1] = {};
    int32_t m_IntValues[1] = {};
    float m_FloatValues[1] = {};
    math::_float3 m_PositionValues[5];
    math::_float4 m_QuaternionValues[1];
    math::_float3 m_ScaleValues[1];
};
struct FivePositionFlags
{
    uint32_t m_BoolCount = 0, m_IntCount = 0, m_FloatCount = 1, m_PositionCount = 5, m_QuaternionCount = 0, m_ScaleCount = 0;
    // These flags have no initialiser, so a test must fill those it compares before the call.
    bool m_BoolValues[1], m_IntValues[1], m_FloatValues[1], m_PositionValues[5], m_QuaternionValues[1], m_ScaleValues[1];
};

// The leading bound positions taken without their tests give the bytes of the full loop: the
// values, the zero fourth float, the flags, and the slots after the run by their bindings.
TEST(ValueMoves, LeadingBoundPositionsGiveTheSameValuesAndFlags)
{
    // The curves rise by 1.5 from -7 and so differ from one another. Curve 4 is negative zero, the
    // y of a position bound at curve 3; it equals 0.0 under ==, so only a comparison of bytes
    // shows whether its sign was kept.
    float curves[19];
    for (int i = 0; i < 19; ++i)
        curves[i] = i == 4 ? -0.0f : 1.5f * (float)i - 7.0f;
    ClipOutput output;
    output.values = curves;
    FivePositions defaults;
    for (int i = 0; i < 5; ++i)
    {
        // The x differs by slot, -1 for slot 0 down to -5 for slot 4, so a default taken from a
        // neighbouring slot would show.
        defaults.m_PositionValues[i] = Vector3f(-1.0f - (float)i, 0.5f, 2.0f);
        defaults.m_PositionValues[i].w = 9.0f; // a default's fourth float goes with it
    }
    defaults.m_FloatValues[0] = 4.0f;
    ClipMuscleConstant constant;
    struct Case
    {
        const char* name;
        // First curves of the five slots. Curves may be shared or overlap: in the third case slots
        // 0 and 1 both start at 3, and slot 4 reads curves 16 to 18, the end of the array.
        int16_t positions[5];
        // Length of the bound run counted from slot 0. It ends at the first -1 even if later slots
        // are bound: {3, 0, -1, 6, -1} gives 2.
        uint32_t leading;
        uint32_t positionCount;
    };
    const Case cases[] = {
        {"in curve order", {0, 3, 6, 9, 12}, 5, 5},
        {"in another order", {9, 0, 12, 3, 6}, 5, 5},
        {"sharing curves", {3, 3, 0, 15, 16}, 5, 5},
        {"two bound, then not", {3, 0, -1, 6, -1}, 2, 5},
        {"the last unbound", {0, 3, 6, 9, -1}, 4, 5},
        {"the first unbound", {-1, 0, 3, 6, 9}, 0, 5},
        {"none bound", {-1, -1, -1, -1, -1}, 0, 5},
        {"fewer positions than bindings", {0, 3, 6, 9, 12}, 3, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int16_t positions[5];
        memcpy(positions, c.positions, sizeof(positions));
        int16_t floats[1] = {18};
        ClipBindings bindings;
        bindings.m_PositionBindings = positions;
        bindings.m_FloatBindings = floats;
        // The result is capped by the position count, so five bound slots in a layout of three
        // give 3.
        const uint32_t leading = LeadingBoundPositions(bindings, c.positionCount);
        EXPECT_EQ(leading, c.leading);
        // The count is also given larger than the layout's: only the layout's positions are written.
        for (uint32_t given : {leading, 5u})
        {
            // Slots within the given count are taken without a test, so a count past the run would
            // use a -1 as a curve index. The larger count is therefore tried only in the case with
            // three positions, where the layout ends before the count does.
            if (given > leading && c.positionCount == 5)
                continue;
            for (bool unboundMask : {false, true})
            {
                // Every slot starts as bytes no move writes.
                FivePositions expected, actual;
                FivePositionFlags expectedFlags, actualFlags;
                for (FivePositions* v : {&expected, &actual})
                {
                    v->m_PositionCount = c.positionCount;
                    // The fill covers the fourth float too, so the byte comparison below has no
                    // indeterminate bytes. The cast to void* tells the compiler that overwriting
                    // the raw bytes of a class type is intended.
                    memset((void*)v->m_PositionValues, 0x5A, sizeof(v->m_PositionValues));
                    memset(v->m_FloatValues, 0x5A, sizeof(v->m_FloatValues));
                }
                for (FivePositionFlags* f : {&expectedFlags, &actualFlags})
                {
                    f->m_PositionCount = c.positionCount;
                    // A byte of 2 is neither false nor true, so an untouched flag differs from one
                    // written with either value.
                    memset(f->m_PositionValues, 0x02, sizeof(f->m_PositionValues));
                    memset(f->m_FloatValues, 0x02, sizeof(f->m_FloatValues));
                }
                // This call leaves out the last argument and so gives the reference result; the
                // next one passes the count and must match it byte for byte.
                ValuesFromClip(defaults, constant, output, bindings, 4, expected, expectedFlags, unboundMask);
                ValuesFromClip(defaults, constant, output, bindings, 4, actual, actualFlags, unboundMask, given);
                EXPECT_EQ(0, memcmp(expected.m_PositionValues, actual.m_PositionValues, sizeof(actual.m_PositionValues)))
                    << given << " " << unboundMask;
                EXPECT_EQ(0, memcmp(expected.m_FloatValues, actual.m_FloatValues, sizeof(actual.m_FloatValues)));
                EXPECT_EQ(0, memcmp(expectedFlags.m_PositionValues, actualFlags.m_PositionValues, 5)) << given << " " << unboundMask;
                EXPECT_EQ(0, memcmp(expectedFlags.m_FloatValues, actualFlags.m_FloatValues, 1));
                // Reading a bool whose byte is 2 is undefined, so the flags are copied out and
                // compared as numbers.
                uint8_t flagBytes[5];
                memcpy(flagBytes, actualFlags.m_PositionValues, 5);
                // Checks the run against the curves themselves, since two equal but wrong results
                // would pass the comparisons above.
                for (uint32_t i = 0; i < leading && i < c.positionCount; ++i)
                {
                    const float* from = curves + c.positions[i];
                    EXPECT_EQ(actual.m_PositionValues[i].x, from[0]);
                    EXPECT_EQ(actual.m_PositionValues[i].z, from[2]);
                    // A position has three curves, so the fourth float is written as zero rather
                    // than taken from the default, which holds 9.
                    EXPECT_EQ(actual.m_PositionValues[i].w, 0.0f);
                    EXPECT_EQ(flagBytes[i], 1u);
                }
                // Past the layout's positions nothing is touched.
                for (uint32_t i = c.positionCount; i < 5; ++i)
                    EXPECT_EQ(flagBytes[i], 2u) << i;
                // The float part must be filled whatever position count was given. Curve 18 is 1.5
                // * 18 - 7 = 20.
                EXPECT_EQ(actual.m_FloatValues[0], curves[18]);
            }
        }
    }
    // Bindings built with no position array have no leading run, whatever count is asked for.
    ClipBindings none;
    EXPECT_EQ(LeadingBoundPositions(none, 5), 0u);
}

TEST(ValueMoves, IntCurvesIndexTheTableByTheirWholePartAndReadZeroPastIt)
{
    // Six ints serve as six entries at stride 4 or three at stride 8. At stride 8 a curve of 2.7
    // is entry 2, byte 16, which holds 14.
    const int32_t table[6] = {10, 11, 12, 13, 14, 15};
    struct Case
    {
        // Negative values and NAN read entry 0, hence 10, while values at or past the count give
        // 0. NAN, infinity and 1e9 matter because converting a float that does not fit the integer
        // type is undefined in C++.
        float curve;
        int stride;
        uint32_t count;
        int32_t expected;
    };
    // Entries past the table (a clip's curve value is its own word) read 0, as a missing table does.
    for (const Case& c : {Case{2.7f, 4, 6, 12}, Case{2.7f, 8, 3, 14}, Case{0.0f, 4, 6, 10}, Case{5.0f, 4, 6, 15},
                          Case{-3.0f, 4, 6, 10}, Case{NAN, 4, 6, 10}, Case{6.0f, 4, 6, 0}, Case{3.0f, 8, 3, 0},
                          Case{1e9f, 4, 6, 0}, Case{INFINITY, 4, 6, 0}, Case{0.0f, 4, 0, 0}})
        EXPECT_EQ(valuemoves::IntegerFromTable((const uint8_t*)table, c.count, c.curve, c.stride), c.expected)
            << c.curve << " of " << c.count;
    EXPECT_EQ(valuemoves::IntegerFromTable(nullptr, 6, 1.0f, 4), 0);
}

TEST(ValueMoves, DeltasTakeStartStopAndReferenceOfMaskedBoundSlots)
{
    Bound bound;
    ChainedAllocator allocator(4096);
    // The fifteen values match the fifteen curves that the bindings index, so the constant has a
    // delta entry for each one written below.
    Clip* clip = MakeClip(allocator, {}, 0, 0, 0, 0.0f, 0.0f, {}, std::vector<float>(15, 0.0f));
    ClipMuscleConstant* constant = CreateClipMuscleConstant(clip, allocator);
    for (int i = 0; i < 15; ++i)
    {
        constant->m_ValueArrayDelta[i].m_Start = kCurves[i];
        constant->m_ValueArrayDelta[i].m_Stop = kCurves[i] * 2.0f;
    }
    // Doubling would make the Euler stop (180, 0, 0). These two lines turn it into (0, 90, 0), a
    // turn about another axis than the start's (90, 0, 0).
    constant->m_ValueArrayDelta[7].m_Stop = 0.0f;
    constant->m_ValueArrayDelta[8].m_Stop = 90.0f;
    // Slot 1 is masked in but mostly unbound, and scale 0 is bound but masked out. Together they
    // show that a slot needs both its mask and its binding to be written.
    MoveMask mask;
    for (int i = 0; i < 2; ++i)
        mask.m_PositionValues[i] = mask.m_QuaternionValues[i] = mask.m_ScaleValues[i] = mask.m_FloatValues[i] = true;
    mask.m_ScaleValues[0] = false;

    // The pass without a reference has to come first, because the second pass attaches the pose to
    // the same constant and nothing removes it.
    for (bool withReference : {false, true})
    {
        if (withReference)
        {
            constant->m_ValueArrayReferencePose = trelim::memory::ConstructArray<float>(allocator, 15, 0.0f);
            constant->m_ValueArrayReferencePoseCount = 15;
            // One curve each of the position, Euler and float groups is set and the rest stay
            // zero. The expected reference position is therefore (9, 0, 0), not a mix with the
            // start.
            constant->m_ValueArrayReferencePose[0] = 9.0f;
            constant->m_ValueArrayReferencePose[9] = 90.0f;
            constant->m_ValueArrayReferencePose[13] = 0.25f;
        }
        MoveValues start = Defaults(), stop = Defaults(), reference = Defaults();
        DeltasFromClip(*constant, bound.bindings, mask, start, stop, reference);
        EXPECT_EQ(Vector3f(start.m_PositionValues[0]), Vector3f(1, 2, 3));
        EXPECT_EQ(Vector3f(stop.m_PositionValues[0]), Vector3f(2, 4, 6));
        EXPECT_EQ(Vector3f(reference.m_PositionValues[0]), withReference ? Vector3f(9, 0, 0) : Vector3f(1, 2, 3));
        EXPECT_EQ(Vector3f(start.m_PositionValues[1]), Vector3f(-1, -1, -1)); // unbound
        EXPECT_EQ(Vector3f(start.m_ScaleValues[0]), Vector3f(1, 1, 1));       // masked out
        // Quaternion curves are copied as they are, without normalising: twice (0, 0, 0.6, 0.8)
        // stays (0, 0, 1.2, 1.6). The all-zero reference below comes through in the same way.
        EXPECT_EQ(Quaternionf(stop.m_QuaternionValues[0]), Quaternionf(0, 0, 1.2f, 1.6f));
        EXPECT_EQ(Quaternionf(reference.m_QuaternionValues[0]),
                  withReference ? Quaternionf(0, 0, 0, 0) : Quaternionf(0, 0, 0.6f, 0.8f));

        // Euler-driven: each converted in the slot's order; the reference defaults to the start.
        const Quaternionf eulerStart = EulerDegrees(90, 0, 0, math::kOrderXYZ);
        const Quaternionf eulerStop = EulerDegrees(0, 90, 0, math::kOrderXYZ);
        const Quaternionf eulerReference = withReference ? EulerDegrees(0, 0, 90, math::kOrderXYZ) : eulerStart;
        EXPECT_TRUE(CompareApproximately(start.m_QuaternionValues[1], eulerStart));
        EXPECT_TRUE(CompareApproximately(stop.m_QuaternionValues[1], eulerStop));
        EXPECT_TRUE(CompareApproximately(reference.m_QuaternionValues[1], eulerReference));

        EXPECT_EQ(start.m_FloatValues[0], 0.5f);
        EXPECT_EQ(stop.m_FloatValues[0], 1.0f);
        EXPECT_EQ(reference.m_FloatValues[0], withReference ? 0.25f : 0.5f);
        EXPECT_EQ(start.m_IntValues[0], -7); // ints are left alone
    }
}

// Nodes 0 (root), 1 under 0, 2 under 1, 3 under 1. The records live beside their arrays, as
// constants do, within an offset's reach.
struct PoseFixture
{
    // Must stay the first member: members are built in the order of declaration, and the
    // references below are bound to records taken from this allocator.
    ChainedAllocator allocator{4096};
    skeleton::Skeleton& skeleton = *trelim::memory::Construct<skeleton::Skeleton>(allocator);
    skeleton::SkeletonPose& defaults = *trelim::memory::Construct<skeleton::SkeletonPose>(allocator);
    skeleton::SkeletonPose& out = *trelim::memory::Construct<skeleton::SkeletonPose>(allocator);
    SkeletonTQSMap map[4];
    MoveValues values;

    PoseFixture()
    {
        skeleton.m_Count = 4;
        skeleton.m_Node = trelim::memory::ConstructArray(allocator, 4, skeleton::Node());
        const int32_t parents[4] = {-1, 0, 1, 1};
        for (int i = 0; i < 4; ++i)
            skeleton.m_Node[i].m_ParentId = parents[i];
        for (skeleton::SkeletonPose* pose : {&defaults, &out})
        {
            pose->m_Count = 4;
            pose->m_X = trelim::memory::ConstructArray(allocator, 4, math::trsX());
        }
        for (int i = 0; i < 4; ++i)
        {
            // An x shows where a result came from: 10 plus the node is that node's default, 1 or 2
            // is a position value, and -1 means the node was not written.
            defaults.m_X[i].t = Vector3f(10.0f + i, 0, 0);
            out.m_X[i].t = Vector3f(-1, -1, -1);
        }
        // Node 0 takes position 0, node 2 position 1 and quaternion 0, node 3 scale 1.
        map[0].m_TIndex = 0;
        // Components without an index here fall back to the node's default. Node 1 has none at
        // all, so it comes out with x 11.
        map[2].m_TIndex = 1;
        map[2].m_QIndex = 0;
        map[3].m_SIndex = 1;
        values.m_PositionValues[0] = Vector3f(1, 0, 0);
        values.m_PositionValues[1] = Vector3f(2, 0, 0);
        values.m_QuaternionValues[0] = Quaternionf(0, 1, 0, 0);
        values.m_ScaleValues[1] = Vector3f(3, 3, 3);
    }
    float OutX(int node) const { return out.m_X[node].t.x; }
};

TEST(ValueMoves, PoseFromValuesSkipsTheRootAndHumanNodesWhenAsked)
{
    struct Case
    {
        bool skipRoot;
        bool humanDriven; // node 3 driven by a human node
        // Node 0 gives 1 from its value, or -1 when skipped; node 3 gives its default 13, or -1
        // when human-driven.
        float x[4];
    };
    for (const Case& c : {Case{false, false, {1, 11, 2, 13}}, Case{true, false, {-1, 11, 2, 13}}, Case{false, true, {1, 11, 2, -1}}})
    {
        PoseFixture f;
        // An entry of -1 means no human node drives this skeleton node. Node 3 has index 0, which
        // is a valid index and must count as driven.
        const int32_t humanIndex[4] = {-1, -1, -1, 0};
        SkeletonPoseFromValue(f.skeleton, f.defaults, f.values, f.map, f.out, c.humanDriven ? humanIndex : nullptr, c.skipRoot);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(f.OutX(i), c.x[i]) << c.skipRoot << c.humanDriven << " node " << i;
        EXPECT_EQ(Quaternionf(f.out.m_X[2].q), Quaternionf(0, 1, 0, 0));
        // Node 1 has no mapped rotation, so it gets the identity of its default.
        EXPECT_EQ(Quaternionf(f.out.m_X[1].q), Quaternionf(0, 0, 0, 1));
        // A human-driven node 3 is not written, so the mapped scale can be expected only without
        // it.
        if (!c.humanDriven)
        {
            EXPECT_EQ(Vector3f(f.out.m_X[3].s), Vector3f(3, 3, 3));
        }
    }
}

// The affine pose takes each written node's matrix; skipped and human-driven nodes keep theirs.
TEST(ValueMoves, AffinePoseFromValuesTakesTheMatricesOfTheWrittenNodes)
{
    for (bool skipRoot : {false, true})
    {
        PoseFixture f;
        // The fixture's half turn about y gives a diagonal matrix, which would look the same with
        // rows and columns swapped. This rotation does not.
        f.values.m_QuaternionValues[0] = Quaternionf(0, 0, 0.6f, 0.8f);
        skeleton::SkeletonPoseAffine& affine = *trelim::memory::Construct<skeleton::SkeletonPoseAffine>(f.allocator);
        affine.m_Count = 4;
        math::affineX untouched;
        untouched.t = Vector3f(-7, -7, -7);
        affine.m_X = trelim::memory::ConstructArray(f.allocator, 4, untouched);
        const int32_t humanIndex[4] = {-1, -1, -1, 0};
        SkeletonPoseFromValue(f.skeleton, f.defaults, f.values, f.map, affine, humanIndex, skipRoot);
        // The same inputs go through the other pose type, and converting its nodes gives the
        // matrices expected below.
        SkeletonPoseFromValue(f.skeleton, f.defaults, f.values, f.map, f.out, humanIndex, skipRoot);
        for (int i = 0; i < 4; ++i)
        {
            const bool written = i != 3 && !(skipRoot && i == 0);
            const math::affineX expected = written ? math::convert(f.out.m_X[i]) : untouched;
            for (int column = 0; column < 3; ++column)
                EXPECT_EQ(Vector3f(affine.m_X[i].rs[column]), Vector3f(expected.rs[column])) << skipRoot << " node " << i << " column " << column;
            EXPECT_EQ(Vector3f(affine.m_X[i].t), Vector3f(expected.t)) << skipRoot << " node " << i;
        }
        // Node 2 turns about z by (0, 0, 0.6, 0.8): its x column is (0.28, 0.96, 0).
        EXPECT_NEAR(affine.m_X[2].rs[0].x, 0.28f, 1e-6f);
        // From z 0.6 and w 0.8, the column is 1 - 2 * 0.36 = 0.28 and 2 * 0.6 * 0.8 = 0.96. A
        // transposed matrix would have -0.96 here.
        EXPECT_NEAR(affine.m_X[2].rs[0].y, 0.96f, 1e-6f);
    }
}

TEST(ValueMoves, ChainFromValuesRunsFromBelowTheStopDownToTheNode)
{
    struct Case
    {
        // The chain follows parents from node up to stop, and stop itself is not written. From 2
        // to 0 that is nodes 2 and 1; a stop of -1 takes in the root as well. Node 3 is a sibling
        // of 2 and stays out. A node equal to the stop, or a node of -1, writes nothing.
        int node, stop;
        float x[4];
    };
    for (const Case& c : {Case{2, 0, {-1, 11, 2, -1}}, Case{2, -1, {1, 11, 2, -1}}, Case{2, 2, {-1, -1, -1, -1}},
                          Case{-1, 0, {-1, -1, -1, -1}}})
    {
        PoseFixture f;
        const int32_t identity[4] = {0, 1, 2, 3};
        SkeletonPoseFromValueRecursive(f.skeleton, f.defaults, f.values, f.map, identity, f.out, c.node, c.stop);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(f.OutX(i), c.x[i]) << c.node << "/" << c.stop << " node " << i;
    }
    // Through an index map: chain node 1 takes the values and defaults of mapped node 3.
    PoseFixture f;
    // The map changes where values and defaults are read, not which node is written or how parents
    // are followed. Node 1 reads entry 3: default x 13 and scale value 1.
    const int32_t toAvatar[4] = {0, 3, 2, 1};
    SkeletonPoseFromValueRecursive(f.skeleton, f.defaults, f.values, f.map, toAvatar, f.out, 1, 0);
    EXPECT_EQ(f.OutX(1), 13.0f);
    EXPECT_EQ(Vector3f(f.out.m_X[1].s), Vector3f(3, 3, 3));
}

TEST(ValueMoves, ValuesFromPoseWriteOnlyMappedComponents)
{
    PoseFixture f;
    // The pose's numbers differ from those in the fixture's values, so a component copied from the
    // pose can be told from one left alone.
    for (int i = 0; i < 4; ++i)
        f.out.m_X[i] = math::trsX(Vector3f(20.0f + i, 0, 0), Quaternionf(0, 0, 1, 0), Vector3f(5, 5, 5));
    MoveValues all = f.values;
    ValueFromSkeletonPose(f.skeleton, f.out, f.map, all);
    EXPECT_EQ(all.m_PositionValues[0].x, 20.0f);
    EXPECT_EQ(all.m_PositionValues[1].x, 22.0f);
    EXPECT_EQ(Quaternionf(all.m_QuaternionValues[0]), Quaternionf(0, 0, 1, 0));
    // No node maps to quaternion 1 or scale 0, so they keep the zeros they were built with.
    EXPECT_EQ(Quaternionf(all.m_QuaternionValues[1]), Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(Vector3f(all.m_ScaleValues[1]), Vector3f(5, 5, 5));
    EXPECT_EQ(Vector3f(all.m_ScaleValues[0]), Vector3f(0, 0, 0));

    const int32_t identity[4] = {0, 1, 2, 3};
    MoveValues chain = f.values;
    // The stop is exclusive in this direction too, so nodes 2 and 1 are visited, and node 1 has
    // nothing mapped to write.
    ValueFromSkeletonPoseRecursive(f.skeleton, f.out, f.map, identity, chain, 2, 0);
    EXPECT_EQ(chain.m_PositionValues[0].x, 1.0f); // node 0 is the stop
    EXPECT_EQ(chain.m_PositionValues[1].x, 22.0f);
    EXPECT_EQ(Vector3f(chain.m_ScaleValues[1]), Vector3f(3, 3, 3)); // node 3 is off the chain
}
} // namespace
