/*
 * Times a frame of head tracking through VRInput beside the same arithmetic on a plain array.
 * SixteenNodes supplies the poses for both: VRInput gets it as the configuration's
 * trackedNodeEntry, while the reference calls it directly. The first benchmark asks for each view
 * matrix by name, so the lookup is part of its cost; the reference walks its nodes in order.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/VR/VRInput.h"

namespace
{
const int kNodes = 16;

// Sixteen nodes: the two eyes and fourteen others, each slightly turned.
uint8_t SixteenNodes(int index, OstraVRTrackedNode* node)
{
    if (index >= kNodes)
        return 0;
    if (index == 0)
        std::strcpy(node->name, "HMD1_LeftEye");
    else if (index == 1)
        std::strcpy(node->name, "HMD1_RightEye");
    else
        std::snprintf(node->name, sizeof(node->name), "Node%02d", index);
    node->position[0] = 0.1f * (float)index;
    node->position[1] = 1.5f;
    node->position[2] = -0.05f * (float)index;
    // A unit quaternion about y, with s as the sine of the half angle: index 15 gives s = 0.15 and
    // c = sqrt(0.9775), about 0.989.
    const float s = 0.01f * (float)index;
    const float c = std::sqrt(1.0f - s * s);
    node->rotation[0] = 0.0f;
    node->rotation[1] = s;
    node->rotation[2] = 0.0f;
    node->rotation[3] = c;
    return 1;
}

std::vector<std::string> NodeNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < kNodes; ++i)
    {
        OstraVRTrackedNode node;
        std::memset(&node, 0, sizeof(node));
        SixteenNodes(i, &node);
        // Taken from SixteenNodes itself, so the lookups use the very names the tracker reports.
        names.push_back(node.name);
    }
    return names;
}
} // namespace

// One frame of tracking: the device's sixteen nodes read, then each node's view matrix.
static void BM_VRInputUpdateAndViews16(benchmark::State& state)
{
    OstraVRDeviceSpecificConfiguration configuration;
    std::memset(&configuration, 0, sizeof(configuration));
    configuration.trackedNodeEntry = &SixteenNodes;
    VRInput input(configuration);
    const std::vector<std::string> names = NodeNames();
    for (auto _ : state)
    {
        input.Update();
        for (const std::string& name : names)
        {
            Matrix4x4f view = input.GetWorldToCameraMatrix(name, nullptr);
            benchmark::DoNotOptimize(view);
        }
    }
}
BENCHMARK(BM_VRInputUpdateAndViews16);

// The reference: the same sixteen poses read into plain arrays and turned into the same matrices.
static void BM_PlainPoseMatrices16(benchmark::State& state)
{
    std::vector<OstraVRTrackedNode> nodes(kNodes);
    for (auto _ : state)
    {
        for (int i = 0; i < kNodes; ++i)
            SixteenNodes(i, &nodes[(size_t)i]);
        for (const OstraVRTrackedNode& node : nodes)
        {
            Matrix4x4f m;
            // The factors apply right to left: translate, unrotate, flip z. For node 0 at (0, 1.5,
            // 0), the point (0, 1.5, 2) becomes (0, 0, 2), then (0, 0, -2).
            m.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
            Matrix4x4f rotation;
            QuaternionToMatrix(Inverse(Quaternionf(node.rotation[0], node.rotation[1], node.rotation[2], node.rotation[3])),
                               rotation);
            m *= rotation;
            Matrix4x4f translation;
            translation.SetTranslate(Vector3f(-node.position[0], -node.position[1], -node.position[2]));
            m *= translation;
            benchmark::DoNotOptimize(m);
        }
    }
}
BENCHMARK(BM_PlainPoseMatrices16);
