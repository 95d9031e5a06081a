// Which active lights touch each visible node, in order of importance: light kinds and their volume
// tests, culling masks, lightmapped nodes skipping baked lights, the off-screen bit, and the same
// lists whatever the number of range jobs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingJobs.h"
#include "Runtime/Camera/Culling/PerObjectLightCulling.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Lighting/Base/SharedLightData.h"

namespace PerObjectLightCullingTestsSupport
{
enum { kLayerWithoutFirstLight = 5 };

struct TestLight
{
    int type;
    Vector3f position;
    float range;
    float luminance;
    int shadowType;
    uint32_t cullingMask;
    int lightmapMode;
};

void AddLight(ActiveLights& lights, const TestLight& wanted)
{
    SharedLightData* data = OSTRA_NEW(SharedLightData, kMemDefault)(kMemDefault);
    data->m_Type = wanted.type;
    data->m_Range = wanted.range;
    data->m_Shadows.m_Type = wanted.shadowType;
    data->m_RenderMode = kLightRenderModeAuto;
    // Spot lights look along +z from their position, with a 30 degree cone.
    data->m_CotanHalfSpotAngle = 1.0f / std::tan(15.0f * 3.14159265f / 180.0f);
    data->m_LocalToWorld.SetTranslate(wanted.position);
    data->m_WorldToLocal.SetTranslate(-wanted.position);
    ActiveLight light;
    light.lightData = data; // the list takes this reference
    light.cullingMask = wanted.cullingMask;
    light.lightmapMode = wanted.lightmapMode;
    light.luminance = wanted.luminance;
    light.positionRange = Vector4f(wanted.position.x, wanted.position.y, wanted.position.z, wanted.range);
    light.boundingBox = AABB(wanted.position + Vector3f(0, 0, wanted.range * 0.5f), Vector3f(wanted.range, wanted.range, wanted.range));
    if (wanted.type == kLightPoint)
        light.boundingBox = AABB(wanted.position, Vector3f(wanted.range, wanted.range, wanted.range));
    lights.lights.push_back(light);
}

// Two directional lights (the second shadowed), an on-screen spot and point light at the origin, an
// off-screen point light at x = 20.
void MakeLights(ActiveLights& lights)
{
    const uint32_t all = 0xFFFFFFFFu;
    AddLight(lights, {kLightDirectional, Vector3f(0, 0, 0), 0.0f, 1.0f, 0, all & ~(1u << kLayerWithoutFirstLight), 0});
    AddLight(lights, {kLightDirectional, Vector3f(0, 0, 0), 0.0f, 0.5f, 1, all, 1});
    AddLight(lights, {kLightSpot, Vector3f(0, 0, -5), 10.0f, 29.0f, 0, all, 0});
    AddLight(lights, {kLightPoint, Vector3f(0, 0, 0), 5.0f, 2.0f, 0, all, 0});
    AddLight(lights, {kLightPoint, Vector3f(20, 0, 0), 3.0f, 3.0f, 0, all, 0});
    lights.numDirLights = 2;
    lights.numOnscreenSpotLights = 1;
    lights.numOnscreenPointLights = 1;
    lights.numOffscreenPointLights = 1;
}

struct TestNode
{
    Vector3f position;
    int layer;
    bool lightmapped;
};

void AddNode(RenderNodeQueue& queue, const TestNode& wanted)
{
    const unsigned index = queue.AddSpaceForExtraNodes(1);
    RenderNode& node = queue.GetNode(index);
    memset((void*)&node, 0, sizeof(node));
    node.layer = wanted.layer;
    TransformInfo& t = node.rendererData.transformInfo;
    t.worldMatrix.SetTranslate(wanted.position);
    t.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    t.worldAABB = AABB(wanted.position, Vector3f(0.5f, 0.5f, 0.5f));
    node.rendererData.lightmapIndex[0] = wanted.lightmapped ? 0 : 0xFFFF;
    node.rendererData.lightmapIndex[1] = 0xFFFF;
    queue.SetNodeCount((int)index + 1);
}

const TestNode kNodes[] = {
    {Vector3f(0, 0, 0), 0, false},
    {Vector3f(20, 0, 0), 0, false},
    {Vector3f(0, 0, 0), kLayerWithoutFirstLight, false},
    {Vector3f(0, 0, 0), 0, true},
};

// Node i's light indices in order, then "+off" when it has an off-screen light.
std::string Describe(const PerObjectLightCullingOutput& output, unsigned node)
{
    std::string text;
    const CulledLight* lights = output.GetLights(node);
    for (unsigned i = 0; i < output.GetLightCount(node); ++i)
        text += std::to_string(lights[i].lightIndex) + " ";
    if (output.lightOffsets[node] & PerObjectLightCullingOutput::kOffscreenLightsBit)
        text += "+off";
    return text;
}
} // namespace PerObjectLightCullingTestsSupport
using namespace PerObjectLightCullingTestsSupport;

TEST(PerObjectLightCulling, EachNodeGetsTheLightsThatTouchItMostImportantFirst)
{
    ActiveLights lights;
    MakeLights(lights);
    RenderNodeQueue queue(kMemTempJobAlloc);
    for (const TestNode& node : kNodes)
        AddNode(queue, node);
    PerObjectLightCullingOutput output;
    CullAllPerObjectLights(1, queue, lights, output);
    SyncFence(output.fence);
    ASSERT_EQ(5u, output.lightOffsets.size());

    // Importance: the shadowed directional 0.5 x 16 = 8, the spot 29 / (1 + 25 x 25 / 100) = 4, the
    // point at the node 2, the first directional 1; the far point light reaches only the node at 20.
    const char* const expected[] = {
        "1 2 3 0 ",     // at the origin
        "1 4 0 +off",   // at x = 20: the spot and the near point light miss it
        "1 2 3 ",       // a layer the first light's mask leaves out
        "2 3 0 ",       // lightmapped: the baked directional light is skipped
    };
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], Describe(output, i)) << "node " << i;
    const CulledLight* first = output.GetLights(0);
    EXPECT_FLOAT_EQ(8.0f, first[0].importance);
    EXPECT_NEAR(4.0f, first[1].importance, 1e-3f);
    EXPECT_NEAR(2.0f, first[2].importance, 1e-4f);
    EXPECT_EQ(output.culledLights.size(), (size_t)output.lightOffsets[4]);
}

TEST(PerObjectLightCulling, NothingIsComputedWithoutNodesOrLights)
{
    RenderNodeQueue queue(kMemTempJobAlloc);
    ActiveLights lights;
    MakeLights(lights);
    PerObjectLightCullingOutput none;
    CullAllPerObjectLights(1, queue, lights, none);
    EXPECT_TRUE(none.lightOffsets.empty());

    AddNode(queue, kNodes[0]);
    ActiveLights empty;
    PerObjectLightCullingOutput unlit;
    CullAllPerObjectLights(1, queue, empty, unlit);
    EXPECT_TRUE(unlit.lightOffsets.empty());
    EXPECT_TRUE(unlit.culledLights.empty());
}

TEST(PerObjectLightCulling, AnyNumberOfRangeJobsGivesTheOneJobLists)
{
    ActiveLights lights;
    MakeLights(lights);
    RenderNodeQueue queue(kMemTempJobAlloc);
    for (int repeat = 0; repeat < 40; ++repeat)
        for (const TestNode& node : kNodes)
            AddNode(queue, node);
    std::vector<std::string> reference;
    for (unsigned jobs : {1u, 2u, 3u, 7u, 16u})
    {
        SetCullingJobCountOverride(jobs);
        PerObjectLightCullingOutput output;
        CullAllPerObjectLights(1, queue, lights, output);
        SyncFence(output.fence);
        std::vector<std::string> lists;
        for (unsigned i = 0; i < queue.GetNodeCount(); ++i)
            lists.push_back(Describe(output, i));
        if (reference.empty())
            reference = lists;
        EXPECT_EQ(reference, lists) << jobs << " jobs";
        EXPECT_EQ(output.culledLights.size(), (size_t)output.lightOffsets[queue.GetNodeCount()]) << jobs << " jobs";
    }
    SetCullingJobCountOverride(0);
    EXPECT_EQ("1 4 0 +off", reference[5]);
}
