#pragma once
// The particle suites' fixture for geometry on the recording device: a camera view to schedule the
// jobs for, and the renderers' nodes drawn together in one multi-node call.
#include <vector>

#include "ParticleTestSupport.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"

namespace ParticleTestSupport
{
class ParticleGeometryFixture : public ParticleTest
{
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        InitializeMeshVertexFormatManager();
        m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        m_Channels.Bind(kShaderChannelColor, kVertexCompColor);
    }
    void TearDown() override
    {
        m_Queue.Cleanup();
        ParticleTest::TearDown();
    }

    // A perspective camera at the origin looking down -z.
    static ParticleSystemCameraView View(uint32_t cullingMask = 0xFFFFFFFFu)
    {
        ParticleSystemCameraView view;
        view.worldToCamera.SetIdentity();
        view.worldToClip.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
        view.velocity = Vector3f(0.0f, 0.0f, 0.0f);
        view.cullingMask = cullingMask;
        view.farPlaneLength = 115.0f;
        view.farClip = 100.0f;
        view.orthographic = false;
        return view;
    }

    static void Schedule(std::vector<BaseRenderer*> renderers, const ParticleSystemCameraView& view)
    {
        ParticleSystemGeometryJob::ScheduleJobs(renderers.data(), (int)renderers.size(), view, view.worldToCamera);
    }

    // Nodes of the renderers, drawn together in one multi-node call; the device's log starts empty.
    void DrawTogether(std::vector<BaseRenderer*> renderers)
    {
        m_Queue.Cleanup();
        m_Queue.SetNodeCount(0);
        AddRenderersToRenderNodeQueue(renderers.data(), (unsigned)renderers.size(), m_Queue);
        std::vector<BatchInstanceData> instances;
        for (unsigned i = 0; i < m_Queue.GetNodeCount(); ++i)
            instances.push_back({i, 0});
        m_Device->ClearLog();
        if (instances.empty())
            return;
        const RenderMultipleData batch = {instances.data(), (uint32_t)instances.size(), false, 0};
        m_Queue.GetNode(0).renderMultipleCallback(m_Queue, batch, m_Channels);
    }

    RenderNodeQueue m_Queue{kMemTempAlloc};
    ChannelAssigns m_Channels;
};
} // namespace ParticleTestSupport
