// A level holding a streamed texture: the player's start-up installs the upload manager, the
// level's load queues the texture's pixels with it and the frames read and upload them.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerMain.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Tests/Player/PlayerTestDoubles.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/EngineProcess.h"
#include "Textures/Texture2DTestSupport.h"

using namespace PlayerTest;

namespace
{
// The name is relative: the texture stores it as it stands, and it resolves because the case makes
// the data folder the current directory.
const char kResourceFile[] = "streamed.resS";

// The fourth byte of each pixel is its index. The 256 pixels use 0 to 255 without wrapping, so
// each one is unique and a shifted or shuffled upload cannot compare equal.
std::vector<uint8_t> StreamedPixels()
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 16 * 16; ++i)
        pixels.insert(pixels.end(), {18, 235, 124, (uint8_t)i});
    return pixels;
}

// level0 gets a non-readable 16 x 16 texture whose pixels live in the resource file at offset 32.
bool AddStreamedTexture(const std::vector<GameObject*>&, std::vector<Object*>& extra)
{
    // The demo level writer calls this while it builds the level; the object handed back through
    // `extra` is stored with it.
    Object* object = Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault);
    if (object == nullptr)
        return false;
    texturetest::StoredTexture2D stored;
    stored.name = "Streamed Arrow";
    stored.width = stored.height = 16;
    stored.completeImageSize = 16 * 16 * 4;
    stored.readable = false;
    // No pixels are kept inline, so the 1024 bytes can only come from the resource file.
    stored.pixels.clear();
    stored.stream.path = kResourceFile;
    // This has to equal the length of the filler that the case writes ahead of the pixels.
    stored.stream.offset = 32;
    stored.stream.size = 16 * 16 * 4;
    texturetest::ReadStored(texturetest::kStreamed, stored, *object);
    extra.push_back(object);
    return true;
}

// Returns null while the level has not loaded yet, which lets the frame loop use it as its stop
// condition.
Texture2D* FindTexture(const char* name)
{
    dynamic_array<int> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(Texture2D::GetClassIDStatic(), ids);
    for (size_t i = 0; i < ids.size(); ++i)
        if (Texture2D* texture = dynamic_cast<Texture2D*>(Object::IDToPointer(ids[i])))
            if (std::string(texture->GetName()) == name)
                return texture;
    return nullptr;
}
} // namespace

// The case writes a demo game with the extra texture, puts the pixel file beside it, runs player
// frames until the texture appears, and then looks for its pixels among the uploads the recording
// device kept.
TEST(StreamedTexturePlayer, ALevelsStreamedTextureUploadsThroughTheUploadManager)
{
    if (!TestSupport::ClaimEngineStart())
        GTEST_SKIP() << "the engine starts once per process; run this case on its own";
    char folder[] = "/tmp/ostra-streamed-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string root = folder;
    const std::string app = root + "/app";
    RuntimeInitialize();
    PlayerSetApplicationPaths(app.c_str(), (root + "/storage").c_str());
    PlayerInitPersistentManager(app.c_str());
    ASSERT_TRUE(InitializeEngineNoGraphics());
    ASSERT_NE(nullptr, GetAsyncUploadManagerPtr()) << "start-up creates the upload manager";
    // The device is the engine's: it goes before the runtime's clean-up, as the player's does.
    std::unique_ptr<texturetest::UploadRecordingDevice> ownedDevice(new texturetest::UploadRecordingDevice());
    // The reference gives access to the recorded uploads, while the pointer keeps ownership until
    // the device is released after the player's clean-up.
    texturetest::UploadRecordingDevice& device = *ownedDevice;
    SetGfxDevice(&device);

    TestSupport::AddDemoLevelWriter(&AddStreamedTexture);
    std::string error;
    const bool written = TestSupport::WriteDemoGame(app, &error);
    // The writer is removed before the result is asserted, so a failed write cannot leave it
    // registered for later cases.
    TestSupport::RemoveDemoLevelWriter(&AddStreamedTexture);
    ASSERT_TRUE(written) << error;
    {
        const std::string data = SelectDataFolder();
        ASSERT_EQ(TestSupport::DemoGameDataFolder(app), data);
        File::SetCurrentDirectory(data);
        // The filler differs from the pixel data, so a read that ignored the offset of 32 would
        // upload the wrong bytes.
        std::vector<uint8_t> file(32, 0xEE);
        const std::vector<uint8_t> pixels = StreamedPixels();
        file.insert(file.end(), pixels.begin(), pixels.end());
        FILE* f = fopen((data + "/" + kResourceFile).c_str(), "wb");
        ASSERT_NE(nullptr, f);
        fwrite(file.data(), 1, file.size(), f);
        fclose(f);
    }

    Managers() = ManagerState();
    PlayerManagerHooks managers = MakeManagerHooks();
    // The table is a local whose address is installed, so it has to be taken out again before this
    // function returns.
    SetPlayerManagerHooks(&managers);
    SetIsWorldPlaying(true);
    EXPECT_TRUE(PlayerFrameLoopStep());
    // Loading may take several frames, so up to 50 more are run, stopping as soon as the texture
    // exists.
    for (int frame = 0; frame < 50 && FindTexture("Streamed Arrow") == nullptr; ++frame)
        EXPECT_TRUE(PlayerFrameLoopStep());

    Texture2D* texture = FindTexture("Streamed Arrow");
    ASSERT_NE(nullptr, texture) << "level0 holds the texture";
    EXPECT_TRUE(LoadingServices::HasFence(texture->GetAsyncFence())) << "its pixels were queued with the manager";
    EXPECT_TRUE(LoadingServices::HasUploadCompleted(texture->GetAsyncFence()));
    // 4u << 20 is 4194304 bytes, or 4 MiB.
    EXPECT_EQ(4u << 20, GetAsyncUploadManager().GetLargestCapacityEverAllocated()) << "the quality level's ring size";
    bool uploaded = false;
    // The device may record other uploads as well, so one entry has to match both the texture's
    // identifier and the full pixel data.
    for (const auto& upload : device.uploads)
        uploaded = uploaded || (upload.texture == texture->GetTextureID().m_ID && upload.bytes == StreamedPixels());
    EXPECT_TRUE(uploaded) << "the device received the streamed pixels";
    EXPECT_EQ(nullptr, texture->GetSharedTextureData()) << "a streamed texture keeps no CPU copy";

    // The player is cleaned up while the device is still installed; only then is the device
    // detached and destroyed, ahead of RuntimeCleanup.
    EXPECT_TRUE(PlayerCleanup(true));
    SetGfxDevice(nullptr);
    ownedDevice.reset();
    SetIsWorldPlaying(false);
    SetPlayerManagerHooks(nullptr);
    ClearSelectedDataFolder();
    Managers() = ManagerState();
    RuntimeCleanup();
    ResetPlayerLoopState();
    EXPECT_EQ(0, system(("rm -rf '" + root + "'").c_str()));
}
