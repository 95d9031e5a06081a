/*
 * Checks the process-wide interface slots, which read null until a pointer is installed and again
 * once null is set, and the default box test of IRaycast against a batch's bounds.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/RaycastInterface.h"

namespace
{
TEST(ModuleInterfaces, AbsentUntilInstalledAndAfterUninstall)
{
    EXPECT_EQ(nullptr, GetIPhysics());
    EXPECT_EQ(nullptr, GetRaycastInterface());
    EXPECT_EQ(nullptr, GetIAudio());
    EXPECT_EQ(nullptr, GetIVRDevice());
    EXPECT_EQ(nullptr, TextRendering::GetITextRendering());

    // The two ints only lend distinct non-null addresses; the pointers are stored and compared,
    // never dereferenced.
    int storage[2];
    IPhysics* physics = reinterpret_cast<IPhysics*>(&storage[0]);
    IAudio* audio = reinterpret_cast<IAudio*>(&storage[1]);
    SetIPhysics(physics);
    SetIAudio(audio);
    EXPECT_EQ(physics, GetIPhysics());
    EXPECT_EQ(audio, GetIAudio());
    EXPECT_EQ(nullptr, GetIPhysics2D()) << "each interface has its own slot";
    SetIPhysics(nullptr);
    EXPECT_EQ(nullptr, GetIPhysics());
    EXPECT_EQ(audio, GetIAudio());
    // The slots outlive the test, so both are emptied again for whatever reads them next.
    SetIAudio(nullptr);
}

TEST(RaycastInterface, IntersectAnyUsesTheGrownBatchBox)
{
    IRaycast raycast;
    BatchedRaycastBounds batch = {Vector3f(0, 0, 0), Vector3f(2, 2, 2), 0.0f};
    EXPECT_FALSE(raycast.IntersectAny(batch, nullptr, 0));

    const AABB boxes[] = {
        AABB(Vector3f(10, 0, 0), Vector3f(1, 1, 1)), // far away
        AABB(Vector3f(3, 1, 1), Vector3f(1, 1, 1)),  // touches the face x = 2
    };
    // AABB takes centre and extent: the first box spans x = 9 to 11, well clear of the batch's 0
    // to 2, while the second spans 2 to 4.
    EXPECT_FALSE(raycast.IntersectAny(batch, boxes, 1));
    EXPECT_TRUE(raycast.IntersectAny(batch, boxes, 2)) << "a shared face counts";

    const AABB gap[] = {AABB(Vector3f(3.5f, 1, 1), Vector3f(1, 1, 1))}; // starts at x = 2.5
    EXPECT_FALSE(raycast.IntersectAny(batch, gap, 1));
    batch.radius = 0.5f;
    // Growing by 0.5 moves the batch's upper face from 2 to 2.5, exactly where the gap box begins.
    EXPECT_TRUE(raycast.IntersectAny(batch, gap, 1)) << "the radius grows every extent";

    // Corners given the wrong way round still describe the same box.
    BatchedRaycastBounds swapped = {Vector3f(2, 2, 2), Vector3f(0, 0, 0), 0.0f};
    EXPECT_TRUE(raycast.IntersectAny(swapped, boxes, 2));
}
} // namespace
