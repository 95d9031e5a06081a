/*
 * Checks the small records that carry probe data to rendering: the state they start in, what
 * Invalidate writes over used values, where a field lies in memory, and what CopyFrom carries
 * across. One helper builds a slot from a seed and the other expects a slot to be zeroed; the
 * reflection cases rest on them. There is no fixture here, so no object tables or graphics device
 * are set up. The default 3D texture is global state, and the test that changes it puts it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Lighting/Base/ProbeRecords.h"
#include "Runtime/Textures/BuiltinTextures.h"

namespace ProbeRecordsTestsSupport
{
// For the seeds used here (3, 5 and 8) each field differs from its zeroed value, so a field that
// Invalidate skipped would show. The texture is seed + 7: seed 8 gives TextureID(15), which the
// context copy is checked for.
ReflectionSample::Slot MakeSlot(float seed)
{
    ReflectionSample::Slot slot;
    slot.box = AABB(Vector3f(seed, seed + 1, seed + 2), Vector3f(1, 2, 3));
    slot.texture = TextureID((uint32_t)seed + 7);
    slot.decode = Vector4f(seed, 2, 3, 4);
    slot.position = Vector3f(-seed, 0, seed);
    slot.boxProjection = 1.0f;
    return slot;
}

void ExpectSlotZero(const ReflectionSample::Slot& slot)
{
    EXPECT_EQ(AABB(), slot.box);
    EXPECT_EQ(TextureID(), slot.texture);
    EXPECT_EQ(Vector4f(0, 0, 0, 0), slot.decode);
    EXPECT_EQ(Vector3f(0, 0, 0), slot.position);
    EXPECT_EQ(0.0f, slot.boxProjection);
}
} // namespace ProbeRecordsTestsSupport

using namespace ProbeRecordsTestsSupport;

TEST(ProbeRecords, SamplingCoordinatesKeepTheCellInTheirLastWord)
{
    // Render nodes treat the record as opaque and read the cell found from its last 32-bit word.
    LightProbeSamplingCoordinates coordinates;
    EXPECT_EQ(-1, coordinates.tetrahedronIndex);
    coordinates.tetrahedronIndex = 12345;
    int32_t lastWord;
    // The cell starts at byte 24 - 4 = 20. Copying the bytes out avoids reading the record through
    // a pointer of another type.
    memcpy(&lastWord, reinterpret_cast<const char*>(&coordinates) + sizeof(coordinates) - 4, 4);
    EXPECT_EQ(12345, lastWord);
    EXPECT_EQ(24u, sizeof(LightProbeSamplingCoordinates));
}

TEST(ProbeRecords, AContextWithoutProbesPointsAtNothing)
{
    LightProbeContext context;
    EXPECT_EQ(nullptr, context.data);
    EXPECT_EQ(nullptr, context.bakedCoefficients);
    EXPECT_EQ(nullptr, context.occlusion);
    EXPECT_EQ(nullptr, context.realtimeCoefficients);
    EXPECT_EQ(0u, (unsigned)context.probesBaked);
    EXPECT_EQ(0u, (unsigned)context.tetrahedraUsable);
    for (float value : context.ambientProbe.sh)
        EXPECT_EQ(0.0f, value);
}

TEST(ProbeRecords, ReflectionSampleStartsInvalidatedAndInvalidateZeroesBothSlots)
{
    ReflectionSample fresh;
    ExpectSlotZero(fresh.slots[0]);
    ExpectSlotZero(fresh.slots[1]);
    EXPECT_EQ(0.0f, fresh.blend);

    // Both slots and the blend are filled first, so an Invalidate that left one of them alone
    // fails here.
    ReflectionSample used;
    used.slots[0] = MakeSlot(3);
    used.slots[1] = MakeSlot(5);
    used.blend = 0.25f;
    used.Invalidate();
    ExpectSlotZero(used.slots[0]);
    ExpectSlotZero(used.slots[1]);
    EXPECT_EQ(0.0f, used.blend);
}

TEST(ProbeRecords, ReflectionContextCopyTakesAllFiveMembersAndOwnsThem)
{
    ReflectionProbesContext source;
    source.boxes.push_back(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    ReflectionProbeCubeInfo info = {TextureID(9), Vector4f(1, 1, 0, 0), Vector3f(1, 2, 3), 1.0f, 4};
    source.cubeInfos.push_back(info);
    PlaneWithOrigin plane = {Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    source.planes.push_back(plane);
    TexturedQuad quad = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), TextureID(11), Vector4f(2, 1, 0, 0)};
    source.quads.push_back(quad);
    source.defaultSample.slots[1] = MakeSlot(8);
    source.defaultSample.blend = 0.5f;

    ReflectionProbesContext copy;
    copy.boxes.push_back(AABB()); // replaced, not appended to
    copy.boxes.push_back(AABB());
    copy.CopyFrom(source);
    // Replacing two entries with one leaves 1; appending would have given 3.
    ASSERT_EQ(1u, copy.boxes.size());
    EXPECT_EQ(source.boxes[0], copy.boxes[0]);
    ASSERT_EQ(1u, copy.cubeInfos.size());
    EXPECT_EQ(TextureID(9), copy.cubeInfos[0].texture);
    EXPECT_EQ(4, copy.cubeInfos[0].importance);
    ASSERT_EQ(1u, copy.planes.size());
    EXPECT_EQ(Vector3f(0, 0, 1), copy.planes[0].normal);
    ASSERT_EQ(1u, copy.quads.size());
    EXPECT_EQ(TextureID(11), copy.quads[0].texture);
    EXPECT_EQ(TextureID(15), copy.defaultSample.slots[1].texture);
    EXPECT_EQ(0.5f, copy.defaultSample.blend);

    // Culling jobs read the copy while the manager rebuilds its own context.
    source.boxes[0] = AABB();
    // One array was changed in place above and this one is emptied, so a copy sharing storage with
    // the source would show either way.
    source.cubeInfos.clear();
    EXPECT_EQ(Vector3f(1, 2, 3), copy.boxes[0].GetCenter());
    EXPECT_EQ(1u, copy.cubeInfos.size());
}

TEST(ProbeRecords, AnInvalidProxyVolumeSampleIsTheDefault3DTextureOverAnInfiniteBox)
{
    const TextureID previous = builtintex::GetDefaultTexture(kTexDim3D);
    builtintex::SetDefaultTexture(kTexDim3D, TextureID(4242));

    LightProbeProxyVolumeSample sample;
    sample.texture = TextureID(1);
    sample.texelSizeX = 0.125f;
    sample.probeBox = AABB(Vector3f(1, 1, 1), Vector3f(2, 2, 2));
    sample.worldToLocal = Matrix4x4f::identity;
    sample.worldToLocal.SetPosition(Vector3f(5, 0, 0));
    sample.isLocal = false;
    sample.Invalidate();
    // The sample took the default's ID during Invalidate, so the global can go back before the
    // checks, and a failing check cannot leave 4242 behind for later tests.
    builtintex::SetDefaultTexture(kTexDim3D, previous);

    EXPECT_EQ(TextureID(4242), sample.texture);
    EXPECT_EQ(1.0f, sample.texelSizeX);
    EXPECT_EQ(Vector3f(0, 0, 0), sample.probeBox.GetCenter());
    // isinf accepts both signs, so the sign is tested as well: a negative infinite extent would be
    // an empty box, not an endless one.
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_TRUE(std::isinf(sample.probeBox.GetExtent()[axis]) && sample.probeBox.GetExtent()[axis] > 0);
    // With tolerance 0 the translation of 5 set above must be gone exactly.
    EXPECT_TRUE(sample.worldToLocal.IsIdentity(0.0f));
    EXPECT_TRUE(sample.isLocal);

    LightProbeProxyVolumeContext context;
    EXPECT_FALSE(context.enabled);
    context.samples.push_back(sample);
    context.enabled = true;
    LightProbeProxyVolumeContext copy;
    copy.CopyFrom(context);
    EXPECT_TRUE(copy.enabled);
    ASSERT_EQ(1u, copy.samples.size());
    EXPECT_EQ(TextureID(4242), copy.samples[0].texture);
}
