// Writes the demo game's data folder under an application folder, with the engine's own classes
// and transfers: ostra-demo-data <application folder>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/SerializedFileWriter.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DemoGame/DemoGameAgent.h"
#include "Tools/DemoGame/DemoGameObstacle.h"
#include "Tools/DemoGame/DemoGameAnimation.h"
#include "Tools/DemoGame/DemoGameAudio.h"
#include "Tools/DemoGame/DemoGameCursor.h"
#include "Tools/DemoGame/DemoGameEffects.h"
#include "Tools/DemoGame/DemoGameFolderWriter.h"
#include "Tools/DemoGame/DemoGameLighting.h"
#include "Tools/DemoGame/DemoGameLines.h"
#include "Tools/DemoGame/DemoGameOcclusion.h"
#include "Tools/DemoGame/DemoGamePhysics.h"
#include "Tools/DemoGame/DemoGameNavigation.h"
#include "Tools/DemoGame/DemoGameNetwork.h"
#include "Tools/DemoGame/DemoGameONet.h"
#include "Tools/DemoGame/DemoGameParticles.h"
#include "Tools/DemoGame/DemoGameCamera.h"
#include "Tools/DemoGame/DemoGameReflection.h"
#include "Tools/DemoGame/DemoGameScene.h"
#include "Tools/DemoGame/DemoGameShadows.h"
#include "Tools/DemoGame/DemoGameMaterials.h"
#include "Tools/DemoGame/DemoGameMeshes.h"
#include "Tools/DemoGame/DemoGameRenderTextures.h"
#include "Tools/DemoGame/DemoShader.h"
#include "Tools/DemoGame/DemoGameProcedural.h"
#include "Tools/DemoGame/DemoGameSprites.h"
#include "Tools/DemoGame/DemoGameOverlays.h"
#include "Tools/DemoGame/DemoGamePhysics2D.h"
#include "Tools/DemoGame/DemoGamePhysics2DEffectors.h"
#include "Tools/DemoGame/DemoGameTerrain.h"
#include "Tools/DemoGame/DemoGameTrees.h"
#include "Tools/DemoGame/DemoGameGem.h"
#include "Tools/DemoGame/DemoGamePhysicsApi.h"
#include "Tools/DemoGame/DemoGameJoints.h"
#include "Tools/DemoGame/DemoGameCloth.h"
#include "Tools/DemoGame/DemoGameText.h"
#include "Tools/DemoGame/DemoGameGUI.h"

namespace
{
// The input manager: the default axes, "Horizontal" a little livelier than the default and one
// axis of the demo's own for the remote's enter key and the first gamepad's fourth button.
bool WriteDemoInputManager(TestSupport::SerializedFileWriter& writer)
{
    Object* object = Object::Produce(InputManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return false;
    InputManager& input = *static_cast<InputManager*>(object);
    // Reset fills in the default axes, so it has to come before the next line, which changes axis
    // 0 ("Horizontal") in place.
    input.Reset();
    input.GetAxes()[0].SetSensitivity(4);
    InputAxis select("Demo Select");
    // Either key presses the button. Joystick buttons are numbered from 0, so "button 3" is the
    // fourth.
    select.MakeButton(StringToKey("return"), StringToKey("joystick 1 button 3"));
    select.SetDescriptiveName("Select");
    // Added at the end, once its keys and name are set, so the default axes keep their places.
    input.GetAxes().push_back(select);
    // A manager's identifier in the file is its index plus one, so index 0 doesn't end up as
    // identifier 0, which stands for no object.
    writer.AddObject(ManagerContext::kInputManager + 1, input);
    // The object was made only to be written, so it is destroyed here, after AddObject has read
    // it.
    delete_object_internal(object);
    return true;
}
} // namespace

// Exits with 2 for a wrong argument count, 1 when writing failed and 0 when the folder was
// written.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <application folder>\n", argv[0]);
        return 2;
    }
    const std::string application = argv[1];
    std::string error;
    // The folder writer gets two callbacks: one stores the input manager, the other finishes the
    // cursor among the settings' objects and registers the writers of the demo's parts. Inside the
    // second, error is its own parameter, a pointer that hides the string of the same name above.
    // It returns false to report a failure, with the message in that parameter.
    const bool written = WriteDemoGameFolder(
        application, &WriteDemoInputManager, [&application](std::vector<Object*>& managers, std::string* error) {
            // The default cursor streams its pixels from the data folder; other textures of the
            // settings (a VR splash image) keep theirs.
            for (Object* manager : managers)
                if (manager->GetClassID() == Texture2D::GetClassIDStatic() &&
                    std::strcmp(manager->GetName(), kDemoCursorTextureName) == 0 &&
                    !StreamDemoCursorTexture(*static_cast<Texture2D*>(manager),
                                             TestSupport::DemoGameDataFolder(application), error))
                    return false;
            // The calls from here down to the audio give no result to check. A problem inside a
            // registered writer, such as a missing game object, shows only when that writer runs.
            AddDemoMeshWriters();
            AddDemoRenderTextureWriters();
            AddDemoMaterialWriters();
            AddDemoLightingWriters();
            AddDemoCameraWriters();
            // The full-screen camera keeps the script's drawing (depth only) and draws the scene over it;
            // the script clears to the camera's background, blue until DemoLook restyles it.
            const unsigned char blue[3] = {0, 0, 255};
            AddDemoSceneWriters(Camera::kClearDepthOnly, blue);
            AddDemoReflectionWriters();
            AddDemoOcclusionWriters();
            AddDemoNavigationWriters();
            AddDemoAgentWriters();
            AddDemoShadowWriters();
            AddDemoPhysicsWriters();
            AddDemoSpriteWriters();
            AddDemoLineWriters();
            AddDemoParticleWriters();
            AddDemoTextWriters();
            AddDemoOverlayWriters();
            AddDemoEffectsWriters();
            AddDemoGUIWriters();
            AddDemoAnimationWriters();
            AddDemoProceduralWriters();
            AddDemoPhysics2DWriters();
            AddDemoPhysics2DEffectorWriters();
            // The tree's writer fails unless Demo Terrain has its terrain data by the time it
            // runs, so the terrain is registered ahead of it.
            AddDemoTerrainWriters();
            AddDemoTreeWriters();
            AddDemoGemWriters();
            AddDemoPhysicsApiWriters();
            AddDemoJointWriters();
            AddDemoNetworkWriters();
            AddDemoObstacleWriters();
            AddDemoClothWriters();
            AddDemoONetWriters();
            // Unlike the calls above, this one is given the data folder and can fail on the spot,
            // so its result is checked here.
            if (!AddDemoAudioWriters(TestSupport::DemoGameDataFolder(application), error))
                return false;
            // The callback's result is that of this check, so a shader that doesn't parse counts
            // as a failure of the whole run.
            return DemoShaderParses(error);
        },
        &error);
    // Comes before the result is looked at, so leaks are reported after a failed run as well.
    ReportMemoryLeaks();
    if (!written)
    {
        std::fprintf(stderr, "ostra-demo-data: %s\n", error.c_str());
        return 1;
    }
    std::printf("ostra-demo-data: wrote %s\n", TestSupport::DemoGameDataFolder(application).c_str());
    return 0;
}
