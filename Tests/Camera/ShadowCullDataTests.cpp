// The camera record shadow and light culling read: the shadow sphere's placement and which boxes lie
// within shadow range, with the sphere and with the shadow frustum's far plane.
#include <gtest/gtest.h>

#include "Runtime/Camera/Culling/ShadowCullData.h"
#include "Runtime/Foundation/Math/AABB.h"

TEST(ShadowCullData, TheShadowSphereSitsAlongTheViewByFieldOfView)
{
    struct Case
    {
        bool orthographic;
        float fov;
        float offset;
    };
    const Case cases[] = {{true, 60, 0.4f}, {false, 0, 0.4f}, {false, 90, 0.2f}, {false, 180, 0.0f}, {false, 270, 0.0f},
                          {false, -90, 0.4f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.offset, CalculateShadowSphereOffset(c.orthographic, c.fov)) << c.orthographic << " " << c.fov;
}

TEST(ShadowCullData, BoxesAreWithinRangeInsideTheSphereOrBeforeTheFarPlane)
{
    ShadowCullData data;
    data.useSphereCulling = true;
    data.shadowCullCenter = Vector3f(0, 0, 10);
    data.shadowCullRadius = 5;
    data.shadowCullSquaredRadius = 25;
    struct Case
    {
        Vector3f centre;
        Vector3f extent;
        bool within;
    };
    const Case sphereCases[] = {
        {Vector3f(0, 0, 12), Vector3f(0, 0, 0), true},   // centre inside
        {Vector3f(0, 0, 17), Vector3f(1, 1, 2.5f), true}, // touches through its near face (z 14.5)
        {Vector3f(0, 0, 17), Vector3f(1, 1, 1.5f), false},
        {Vector3f(4, 4, 14), Vector3f(0.5f, 0.5f, 0.5f), false}, // near the sphere's corner region, outside it
    };
    for (const Case& c : sphereCases)
        EXPECT_EQ(c.within, IsObjectWithinShadowRange(data, AABB(c.centre, c.extent))) << c.centre.z << " " << c.extent.z;

    // Without the sphere: the far plane z = 20 (facing the camera) decides.
    data.useSphereCulling = false;
    data.shadowFrustumPlanes[5] = Plane(Vector3f(0, 0, -1), 20);
    EXPECT_TRUE(IsObjectWithinShadowRange(data, AABB(Vector3f(0, 0, 19), Vector3f(0, 0, 0))));
    EXPECT_TRUE(IsObjectWithinShadowRange(data, AABB(Vector3f(0, 0, 22), Vector3f(0, 0, 2.5f))));
    EXPECT_FALSE(IsObjectWithinShadowRange(data, AABB(Vector3f(0, 0, 22), Vector3f(3, 3, 1.5f))));
}
