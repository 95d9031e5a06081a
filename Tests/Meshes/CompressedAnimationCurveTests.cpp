// Rotation curves in their quantised stored form: 32-bit rotations, key times in hundredths of a
// second, one or two slope sets, and damaged forms refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Meshes/CompressedAnimationCurve.h"
#include "Support/LogCapture.h"

namespace
{
// The input must not be all zeros, as the length is used as a divisor.
Quaternionf Normalized(float x, float y, float z, float w)
{
    const float n = std::sqrt(x * x + y * y + z * z + w * w);
    return Quaternionf(x / n, y / n, z / n, w / n);
}

TEST(PackedQuatVector, ThirtyTwoBitsEachWithTheLargestComponentRebuilt)
{
    PackedQuatVector packed;
    const Quaternionf identity = Quaternionf::identity();
    packed.PackQuats(&identity, 1);
    ASSERT_EQ(4u, packed.m_Data.size());
    uint32_t word;
    memcpy(&word, packed.m_Data.data(), 4);
    // Header 3 (w dropped), x in 9 bits (code 255), y and z in 10 bits (code 511).
    EXPECT_EQ(3u | 255u << 3 | 511u << 12 | 511u << 22, word);
    // Codes cover -1 to 1 and no code falls exactly on 0. For x, 255 / 511 * 2 - 1 is about
    // -0.00196, and for y and z, 511 / 1023 * 2 - 1 is about -0.00098. The dropped w comes from
    // the unit length and lands near 1.
    Quaternionf back;
    packed.UnpackQuats(&back);
    EXPECT_NEAR(-0.00196f, back.x, 1e-5);
    EXPECT_NEAR(-0.00098f, back.y, 1e-5);
    EXPECT_NEAR(-0.00098f, back.z, 1e-5);
    EXPECT_NEAR(1.0f, back.w, 1e-5);

    // Each component can be the largest, with either sign; ties go to the lower index.
    const Quaternionf rotations[] = {
        Normalized(0.9f, 0.1f, -0.3f, 0.2f),  Normalized(0.1f, -0.9f, 0.3f, 0.3f), Normalized(-0.2f, 0.3f, -0.8f, 0.1f),
        Normalized(0.3f, 0.2f, 0.1f, -0.9f),  Normalized(0.5f, 0.5f, 0.5f, 0.5f),  Quaternionf(0, -1, 0, 0),
    };
    // The low two bits name the dropped component and bit 4 marks it as negative. For the second
    // rotation y is largest and below zero, giving 1 | 4. Keeping the sign lets the decoded
    // rotation match component by component, not just up to a negation.
    const uint32_t headers[] = {0, 1 | 4, 2 | 4, 3 | 4, 0, 1 | 4};
    const size_t count = sizeof(rotations) / sizeof(rotations[0]);
    packed.PackQuats(rotations, count);
    ASSERT_EQ(4 * count, packed.m_Data.size());
    std::vector<Quaternionf> decoded(count);
    packed.UnpackQuats(decoded.data());
    for (size_t i = 0; i < count; ++i)
    {
        memcpy(&word, packed.m_Data.data() + 4 * i, 4);
        EXPECT_EQ(headers[i], word & 7) << i;
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(rotations[i][c], decoded[i][c], 0.01f) << i << "," << c;
    }

    // Stored components whose squares add up past 1 rebuild the dropped one as 0, never NaN.
    word = 3u | 511u << 3 | 1023u << 12 | 1023u << 22;
    // All three stored codes are at their maximum and decode to 1, so the squares sum to 3 and the
    // dropped component would be the square root of 1 - 3.
    memcpy(packed.m_Data.data(), &word, 4);
    // UnpackQuats writes as many rotations as the vector counts. It still counts six from the pack
    // above, which would overrun the single back.
    packed.m_NumItems = 1;
    packed.UnpackQuats(&back);
    EXPECT_EQ(0.0f, back.w);
}

// Builds a curve with one key per time. Passing false for sameSlopes edits the second key, so that
// needs at least two times.
QuaternionCurve MakeCurve(const std::vector<float>& times, bool sameSlopes)
{
    QuaternionCurve curve;
    curve.path = "Root/Arm";
    for (size_t i = 0; i < times.size(); ++i)
    {
        KeyframeTpl<Quaternionf> key(times[i], Normalized(0.1f * i, 0.2f, 0.3f, 1.0f));
        key.inSlope = Quaternionf(0.5f, -0.5f, 0.25f, 0.0f);
        // With in and out slopes equal on every key, one slope set is enough to store them. A
        // single differing component, set below, forces two.
        key.outSlope = key.inSlope;
        curve.curve.GetKeys().push_back(key);
    }
    if (!sameSlopes)
        curve.curve.GetKeys()[1].outSlope.z = -1.0f;
    // The two wrap modes differ so that a swap of the two would show.
    curve.curve.m_PreInfinity = kInternalClamp;
    curve.curve.m_PostInfinity = kInternalPingPong;
    // The keys were written directly through GetKeys, so anything the curve has cached from them
    // must be dropped before it is evaluated.
    curve.curve.InvalidateCache();
    return curve;
}

TEST(CompressedAnimationCurve, KeysTimesSlopesWrapModesAndPathComeBack)
{
    for (bool sameSlopes : {true, false})
    {
        SCOPED_TRACE(sameSlopes ? "same slopes" : "one key's slopes differ");
        const QuaternionCurve source = MakeCurve({-0.5f, 0.0f, 1.0f}, sameSlopes);
        CompressedAnimationCurve packed;
        packed.CompressQuatCurve(source);

        // Ticks from the earliest key (0, 50, 150), stored as differences.
        ASSERT_EQ(3u, packed.m_Times.m_NumItems);
        uint32_t deltas[3];
        // Writes m_NumItems values, which is why the count is asserted to be 3 before this runs.
        packed.m_Times.UnpackInts(deltas);
        EXPECT_EQ(0u, deltas[0]);
        EXPECT_EQ(50u, deltas[1]);
        EXPECT_EQ(100u, deltas[2]);
        EXPECT_EQ(3u, packed.m_Values.m_NumItems);
        // Three keys of four components make 12 slopes for one shared set, or 24 when in and out
        // slopes are stored apart.
        EXPECT_EQ(sameSlopes ? 12u : 24u, packed.m_Slopes.m_NumItems);
        EXPECT_EQ(6, packed.m_Slopes.m_BitSize);

        QuaternionCurve back;
        ASSERT_TRUE(packed.DecompressQuatCurve(back));
        EXPECT_STREQ("Root/Arm", back.path.c_str());
        EXPECT_EQ(kInternalClamp, back.curve.m_PreInfinity);
        EXPECT_EQ(kInternalPingPong, back.curve.m_PostInfinity);
        ASSERT_EQ(3, back.curve.GetKeyCount());
        // The time of the earliest key is not stored, so the curve comes back starting at 0: -0.5,
        // 0 and 1 become 0, 0.5 and 1.5.
        const float times[3] = {0.0f, 0.5f, 1.5f};
        for (int i = 0; i < 3; ++i)
        {
            const KeyframeTpl<Quaternionf>& key = back.curve.GetKey(i);
            const KeyframeTpl<Quaternionf>& original = source.curve.GetKey(i);
            EXPECT_FLOAT_EQ(times[i], key.time) << i;
            for (int c = 0; c < 4; ++c)
            {
                EXPECT_NEAR(original.value[c], key.value[c], 0.01f) << i << "," << c;
                // In the differing case slopes run from -1 to 0.5. Six bits give 63 steps of about
                // 0.024, so rounding to the nearest code stays within 0.02.
                EXPECT_NEAR(original.inSlope[c], key.inSlope[c], 0.02f) << i << "," << c;
                EXPECT_NEAR(original.outSlope[c], key.outSlope[c], 0.02f) << i << "," << c;
            }
        }
        // The rebuilt curve evaluates between its keys.
        const Quaternionf mid = back.curve.Evaluate(1.0f);
        EXPECT_TRUE(std::isfinite(mid.x) && std::isfinite(mid.w));
    }

    // No keys: nothing stored, nothing rebuilt.
    CompressedAnimationCurve empty;
    empty.CompressQuatCurve(QuaternionCurve());
    // The target starts with two keys, so a count of 0 afterwards shows that they were removed. An
    // empty form counts as valid and returns true, unlike a damaged one.
    QuaternionCurve back = MakeCurve({0.0f, 1.0f}, true);
    ASSERT_TRUE(empty.DecompressQuatCurve(back));
    EXPECT_EQ(0, back.curve.GetKeyCount());
}

TEST(CompressedAnimationCurve, DamagedFormsGiveACurveWithoutKeys)
{
    CompressedAnimationCurve good;
    // Four keys with differing slopes give 16 bytes of rotations and 32 slopes. The damage below
    // is measured against these: 15 bytes is one short, and 20 slopes is neither 16 nor 32.
    good.CompressQuatCurve(MakeCurve({0.0f, 0.25f, 1.0f, 2.0f}, false));
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*damage)(CompressedAnimationCurve&);
    } cases[] = {
        {"fewer rotations than times", [](CompressedAnimationCurve& c) { c.m_Values.m_NumItems = 3; }},
        {"rotation bytes short", [](CompressedAnimationCurve& c) { c.m_Values.m_Data.resize_uninitialized(15); }},
        {"time bytes short", [](CompressedAnimationCurve& c) { c.m_Times.m_Data.resize_uninitialized(1); }},
        {"slopes neither one nor two sets", [](CompressedAnimationCurve& c) { c.m_Slopes.m_NumItems = 20; }},
        {"slope bytes short", [](CompressedAnimationCurve& c) { c.m_Slopes.m_Data.resize_uninitialized(4); }},
        {"huge zero-bit time count", [](CompressedAnimationCurve& c) {
             // At zero bits an item no payload length can contradict the count, so the refusal has
             // to rest on the count itself.
             c.m_Times.m_BitSize = 0;
             c.m_Times.m_NumItems = 0xFFFFFFF0u;
         }},
        {"bit size over 32", [](CompressedAnimationCurve& c) { c.m_Slopes.m_BitSize = 40; }},
    };
    for (const Case& c : cases)
    {
        // Each case damages its own copy, so faults do not add up from one case to the next.
        CompressedAnimationCurve damaged = good;
        c.damage(damaged);
        // The target holds two keys beforehand. A refusal must empty it rather than leave old keys
        // in place, and must log exactly one message naming the curve's path.
        QuaternionCurve back = MakeCurve({0.0f, 1.0f}, true);
        LogCapture log;
        EXPECT_FALSE(damaged.DecompressQuatCurve(back)) << c.what;
        EXPECT_EQ(1u, log.Count("Corrupt compressed animation curve 'Root/Arm'")) << c.what;
        EXPECT_EQ(0, back.curve.GetKeyCount()) << c.what;
        EXPECT_STREQ("Root/Arm", back.path.c_str()) << c.what;
    }
}
} // namespace
