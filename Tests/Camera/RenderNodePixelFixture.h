#pragma once
// Renderers drawn on llvmpipe through their render nodes' own callbacks: a headless 64x64 device
// with the runtime's initialisations, a node queue, and one test program. `Objects` makes and
// destroys the suite's objects; `Classes` registers and cleans up their classes.
#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"

namespace realdraw
{
template <class Objects, class Classes>
class RenderNodePixelTest : public HeadlessGLESTest, protected Objects
{
protected:
    static const int kSize = 64;

    RenderNodePixelTest() : HeadlessGLESTest(kSize, kSize) {}

    void SetUp() override
    {
        HeadlessGLESTest::SetUp();
        if (CreateFramedDevice(realgles::PixelTestLevel()) == nullptr)
            return;
        SetGfxDevice(m_Device);
        gfxtest::EnsurePropertyNames();
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        InitializeMeshVertexFormatManager();
        Classes::Register();
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            m_Queue.Cleanup();
            Objects::DestroyObjects();
            if (m_Program)
                gles::DeleteProgram(m_Device->GetApi(), m_Program);
            Classes::Cleanup();
            RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
            SetGfxDevice(nullptr);
        }
        HeadlessGLESTest::TearDown();
    }

    RenderNodeQueue m_Queue{kMemTempAlloc};
    uint32_t m_Program = 0;
};
} // namespace realdraw
