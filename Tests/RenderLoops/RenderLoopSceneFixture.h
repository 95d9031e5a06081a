#pragma once
// The scene the render-loop pixel suites draw: objects made by the case and destroyed at tear-down
// newest first, the classes each suite registers started and cleaned up, and the render targets over
// the headless device.
#include <vector>

#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Support/LiveObjects.h"

namespace renderloopscene
{
class RenderLoopSceneTest : public realdraw::HeadlessGLESTest
{
protected:
    RenderLoopSceneTest(int width, int height) : HeadlessGLESTest(width, height) {}

    // After the suite's RegisterClass_ calls.
    static void InitializeRegisteredClasses()
    {
        Object::InitializeAllClasses();
        if (MessageIdentifier::GetRegisteredMessages().empty())
            MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        GameObject::InitializeMessageHandlers();
    }
    // After the device is set.
    static void InitializeRenderTargets()
    {
        InitializeMeshVertexFormatManager();
        RenderTextureMap::Initialize();
        RenderBufferManager::InitRenderBufferManager();
        RenderTexture::SetBackbufferActive();
    }

    template<class T>
    T* New()
    {
        T* object = (T*)ProduceObjectOfType<T>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(object);
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }

    // Every object, the renderers' scene records, the render buffers and the built-in textures.
    void DestroySceneObjects()
    {
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                DestroySingleObject(object);
        m_Objects.clear();
        GetRendererScene().RecalculateDirtyBounds();
        Renderer::UpdateAllRenderersInternal(true);
        if (GetRenderBufferManagerPtr() != nullptr)
        {
            GetRenderBufferManager().Cleanup();
            RenderBufferManager::CleanupRenderBufferManager();
        }
        TestSupport::DeleteAllLiveObjects();
        // The built-in textures were among them: a later case generates its own.
        builtintex::ForgetBuiltinTextures();
    }
    // After DestroySceneObjects and the suite's own class clean-ups; ends with the headless device.
    void CleanupClassesAndDevice()
    {
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        RenderTextureMap::Cleanup();
        RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
        SetGfxDevice(nullptr);
        HeadlessGLESTest::TearDown();
    }

    std::vector<int> m_Objects;
};
} // namespace renderloopscene
