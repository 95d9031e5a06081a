/*
 * Uploads a triangle through the threaded graphics device and checks that the shared mesh data is
 * released only after the buffer updates that read it. The fixture forces threaded mode over a
 * recording device, so the recorded calls can be compared with the log length noted at each
 * release. The test changes the vertices right after the upload, waits for rendering to finish,
 * then looks at the order of calls and the bytes that reached the vertex buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "MeshesTestSupport.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"

using namespace MeshesTest;

namespace
{
// Logs the shared-data releases among the other calls, in the order the render thread runs them.
class ReleaseLoggingDevice : public RecordingGfxDevice
{
public:
    void ReleaseSharedMeshData(ThreadSharedObject* data) override
    {
        // Noted before the base class call, so the number counts only the calls logged ahead of
        // this release.
        releases.push_back(GetLog().size());
        RecordingGfxDevice::ReleaseSharedMeshData(data);
    }
    std::vector<size_t> releases; // log length at each release
};

GfxDevice* MakeReleaseLoggingDevice(GfxDeviceRenderer renderer)
{
    ReleaseLoggingDevice* device = OSTRA_NEW(ReleaseLoggingDevice, kMemGfxDevice)();
    device->SetRenderer(renderer);
    return device;
}

class MeshUploadThreadedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        // The factories, the inputs and the forced mode have to be in place before
        // InitializeGfxDevice runs.
        SetGfxRealDeviceFactory(MakeReleaseLoggingDevice);
        SetGfxClientDeviceFactory(GetDefaultGfxClientDeviceFactory());
        GfxDeviceStartupInputs inputs;
        inputs.processorCount = 4;
        SetGfxDeviceStartupInputs(inputs);
        g_ForcedGfxThreadingMode = kGfxThreadingModeThreaded;
        ASSERT_NE(nullptr, InitializeGfxDevice(0));
        ASSERT_EQ(kGfxThreadingModeThreaded, GetGfxThreadingMode());
        m_TestMeshes.Begin();
    }
    void TearDown() override
    {
        // The meshes go while the device they uploaded to still exists.
        m_TestMeshes.End();
        DestroyGfxDevice();
        SetGfxRealDeviceFactory(nullptr);
        g_ForcedGfxThreadingMode = 3;
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        SetGfxDeviceStartupInputs(GetDefaultGfxDeviceStartupInputs());
    }
    // The downcast holds because SetUp installs the factory that makes this type.
    ReleaseLoggingDevice& Real() { return static_cast<ReleaseLoggingDevice&>(GetRealGfxDevice()); }
    TestMeshes m_TestMeshes;
};

TEST_F(MeshUploadThreadedTest, TheUploadsReferenceIsReleasedOnTheRenderThreadAfterItsUpdates)
{
    Mesh& mesh = m_TestMeshes.Add();
    const Vector3f positions[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    mesh.SetVertices(positions, 3);
    const uint16_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(mesh.SetIndices(triangle, 3, 0, kPrimitiveTriangles));

    mesh.CreateMeshIfNeeded();
    // Written at once after the upload: the render thread still reads the uploaded record.
    const Vector3f moved[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    mesh.SetVertices(moved, 3);
    // The real device's log and buffers are read only after this wait, when the render thread has
    // worked through the upload.
    GetGfxDevice().FinishRendering();

    ReleaseLoggingDevice& real = Real();
    ASSERT_EQ(1u, real.releases.size()) << "released by the render thread";
    const std::vector<std::string>& log = real.GetLog();
    // One past the last update: if that is log entry 4, lastUpdate is 5, and a release noted at 5
    // or more came after it.
    size_t lastUpdate = 0;
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].compare(0, 12, "UpdateBuffer") == 0)
            lastUpdate = i + 1;
    EXPECT_GE(real.releases[0], lastUpdate) << "after the updates that read the bytes";
    EXPECT_EQ(2u, real.CallsNamed("UpdateBuffer").size());

    RecordingGfxBuffer* vertices = nullptr;
    // The buffer's id is not known here, so it is found by its target and its size, 3 positions of
    // 12 bytes.
    for (int id = 1; id < 64 && vertices == nullptr; ++id)
    {
        RecordingGfxBuffer* b = real.FindBuffer(id);
        if (b != nullptr && b->GetTarget() == kGfxBufferTargetVertex && b->Bytes().size() == sizeof(positions))
            vertices = b;
    }
    ASSERT_NE(nullptr, vertices);
    EXPECT_EQ(0, memcmp(vertices->Bytes().data(), positions, sizeof(positions))) << "the uploaded bytes, not the later ones";
}
} // namespace
