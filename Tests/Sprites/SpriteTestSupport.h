/*
 * Sets up and tears down the world a sprite test draws in: a recording device, fixed texture caps
 * and the sprite classes. The makers build on one another, with a texture feeding a sprite and a
 * sprite feeding a renderer on its own game object. Each one goes through Make, which notes an
 * instance ID in the shared list. Teardown runs in the opposite direction to set-up: objects, then
 * classes, then the device, then the caps.
 */
#pragma once
// The sprite suites' set-up: a recording device, the classes of game objects with sprite renderers,
// textures and sprites, and makers for them. Every object made is destroyed at the test's end.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Camera/LOD/LODGroup.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpriteRenderer.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/LiveObjects.h"
#include "Sprites/SpriteClasses.h"

namespace SpriteTestSupport
{
inline void CleanupSpriteClasses()
{
    GetRendererScene().RecalculateDirtyBounds();
    Renderer::UpdateAllRenderersInternal(true);
    // Leftover objects go while their classes are still registered; class clean-up and static
    // teardown follow.
    TestSupport::DeleteAllLiveObjects();
    Object::CleanupAllClasses();
    Object::StaticDestroy();
}

// Makers of the objects sprite tests draw; every object made is destroyed by DestroyObjects.
class SpriteObjects
{
protected:
    // T must be the class that classID names, because the cast is unchecked. The list keeps the ID
    // and not the pointer, so an object that dies during the test is simply not found later.
    template<class T>
    T& Make(int classID)
    {
        T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(object->GetInstanceID());
        return *object;
    }
    Texture2D& NewTexture(int w, int h)
    {
        Texture2D& t = Make<Texture2D>(kClassID_Texture2D);
        EXPECT_TRUE(t.InitTexture(w, h, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags));
        std::memset(t.GetWritableImageData(0), 255, t.GetImageSize());
        return t;
    }
    Sprite& NewSprite(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float ppu = 100.0f,
                      SpriteMeshType type = kSpriteMeshTypeFullRect)
    {
        Sprite& sprite = Make<Sprite>(kClassID_Sprite);
        // Initialize comes before AwakeFromLoad so that the awake step finds the texture, rect and
        // mesh type already set.
        sprite.Initialize(texture, rect, pivot, ppu, 0, type, Vector4f(0, 0, 0, 0), -1.0f);
        sprite.AwakeFromLoad(0);
        return sprite;
    }
    GameObject& NewGameObject()
    {
        GameObject& go = Make<GameObject>(kClassID_GameObject);
        go.Reset();
        Transform& transform = Make<Transform>(kClassID_Transform);
        GameObject::AddComponentInternal(go, transform);
        transform.Reset();
        transform.AwakeFromLoad(1);
        // Activation comes last, when the transform is already attached, reset and awake.
        go.Activate();
        return go;
    }
    SpriteRenderer& NewRenderer(Sprite* sprite)
    {
        GameObject& go = NewGameObject();
        SpriteRenderer& renderer = Make<SpriteRenderer>(kClassID_SpriteRenderer);
        GameObject::AddComponentInternal(go, renderer);
        renderer.SmartReset();
        renderer.AwakeFromLoad(0);
        // A null sprite leaves the renderer as SmartReset made it.
        if (sprite != nullptr)
            renderer.SetSprite(PPtr<Sprite>(sprite));
        return renderer;
    }
    void DestroyObjects()
    {
        // Newest first, so components go before the game object they were added to. With three IDs
        // the body sees 2, 1, 0; the test reads i before decrementing it, so an empty list never
        // enters the body.
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                DestroySingleObject(object);
        m_Objects.clear();
    }

    std::vector<int> m_Objects;
};

class SpriteTest : public ::testing::Test, protected SpriteObjects
{
protected:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        // The caps are edited in place below, so a full copy is taken first for TearDown to
        // restore.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().npotSupport = 2;
        m_Device = NewDevice();
        SetGfxDevice(m_Device);
        RegisterSpriteClasses();
    }
    void TearDown() override
    {
        DestroyObjects();
        CleanupSpriteClasses();
        // The global device is cleared before the delete so that it does not point at freed
        // memory.
        SetGfxDevice(nullptr);
        delete m_Device;
        GetGraphicsCaps() = m_SavedCaps;
    }

    // A suite can override this to record with a device of its own; the result must come from new,
    // as TearDown deletes it.
    virtual RecordingGfxDevice* NewDevice() { return new RecordingGfxDevice(); }

    RecordingGfxDevice* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
};
} // namespace SpriteTestSupport
