// The player drives the temporary render-texture pool: one collection at the end of each frame,
// an emptying one after a scene load, and the grab passes forget its textures when all objects go.
#include <gtest/gtest.h>

#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Passes/GrabPasses.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Tests/Player/PlayerTestDoubles.h"

using namespace PlayerTest;

namespace
{
// Runs the real player loop over a live pool of temporary render textures and follows each texture
// by instance ID, so a destroyed one shows up as a null lookup. The fixture uses manager doubles
// and two devices: the player's start-up takes one through the graphics hooks, and the other is
// then set as the device the textures are made on. Object types, the texture map and the pool come
// up in that order and are taken down in reverse. The cases check when the pool frees a returned
// texture, and that a full clean-up also empties the grab state.
class RenderTexturePoolPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Managers() = ManagerState();
        m_ManagerHooks = MakeManagerHooks();
        SetPlayerManagerHooks(&m_ManagerHooks);
        m_GraphicsHooks = PlayerGraphicsHooks{&CreateDevice, &DestroyDevice, nullptr, nullptr, nullptr};
        SetPlayerGraphicsHooks(&m_GraphicsHooks);
        CurrentDevice() = &m_PlayerDevice;
        // The hooks and the current device must be set before this call, because the device it
        // returns is expected to be the one they supply.
        ASSERT_EQ(&m_PlayerDevice, PlayerInitializeGfxDevice(0));
        ResetPlayerLoopState();
        // The caps are global, so the copy is taken before format 0 is switched on; TearDown puts
        // it back for later cases.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().supportsRenderTextureFormat[0] = true;
        SetGfxDevice(&m_Device);
        Object::StaticInitialize();
        RenderTexture::RegisterClass();
        Texture::InitializeClass();
        RenderTextureMap::Initialize();
        RenderBufferManager::InitRenderBufferManager();
    }
    void TearDown() override
    {
        GetRenderBufferManager().Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        RenderTextureMap::Cleanup();
        Texture::CleanupClass();
        Object::StaticDestroy();
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        PlayerDestroyGfxDevice();
        CurrentDevice() = nullptr;
        SetPlayerGraphicsHooks(nullptr);
        SetPlayerManagerHooks(nullptr);
        ResetPlayerLoopState();
    }
    // A texture borrowed and given back, as a render pass does.
    int BorrowAndReturn()
    {
        RenderTexture* rt = GetRenderBufferManager().GetTempBuffer(32, 32, 2, 0, 0, 0);
        EXPECT_NE(nullptr, rt);
        // The ID outlives the texture: once the pool has destroyed it the pointer can't be used,
        // but the ID can still be looked up.
        const int id = rt != nullptr ? rt->GetInstanceID() : 0;
        GetRenderBufferManager().ReleaseTempBuffer(rt);
        return id;
    }

    RecordingGfxDevice m_Device;
    RecordingDevice m_PlayerDevice;
    PlayerManagerHooks m_ManagerHooks;
    PlayerGraphicsHooks m_GraphicsHooks;
    GraphicsCaps m_SavedCaps;
};

TEST_F(RenderTexturePoolPlayerTest, FramesCollectFreeTexturesAndALoadEmptiesThePool)
{
    const int id = BorrowAndReturn();
    // The texture must survive fifteen collections, and the sixteenth call, just below the loop,
    // must destroy it.
    for (int frame = 1; frame <= 15; ++frame)
    {
        PlayerLoop(false, true, nullptr);
        ASSERT_NE(nullptr, Object::IDToPointer(id)) << "frame " << frame;
    }
    PlayerLoop(false, true, nullptr);
    EXPECT_EQ(nullptr, Object::IDToPointer(id));

    // This texture has seen a single frame, far short of sixteen, so only the clean-up after the
    // load can have removed it.
    const int loaded = BorrowAndReturn();
    PlayerLoop(false, true, nullptr);
    CleanupAfterLoad();
    EXPECT_EQ(nullptr, Object::IDToPointer(loaded));
}

// The pool destroys the grab textures with every other object; the grab state must not keep them
// for the next render loop's clean-up to give back.
TEST_F(RenderTexturePoolPlayerTest, CleaningUpAllObjectsLeavesTheGrabStateWithoutTextures)
{
    ZazovoDor::GrabPassState& grabs = ZazovoDor::GetGrabPassState();
    // Both textures stay borrowed, never released, so the clean-up meets them while they are in
    // use.
    grabs.defaultTexture = GetRenderBufferManager().GetTempBuffer(32, 32, 0, 0, 0, 0);
    grabs.frameList.push_back({ZazovoDor::FastPropertyName("_Refraction"), GetRenderBufferManager().GetTempBuffer(16, 16, 0, 0, 0, 0)});
    ASSERT_NE(nullptr, grabs.defaultTexture);
    const int id = grabs.defaultTexture->GetInstanceID();
    CleanupAllObjects();
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    EXPECT_EQ(nullptr, grabs.defaultTexture);
    EXPECT_EQ(0u, grabs.frameList.size());
}
} // namespace
