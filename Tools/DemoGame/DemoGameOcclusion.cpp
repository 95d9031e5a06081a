/*
 * Registers a level writer that builds occlusion data in memory and stores it in a new
 * SceneSettings object. AddDemoOcclusion finds the still cube's renderer, describes a one-object
 * tome, serialises it and hands the bytes to the settings with the renderer list. A missing
 * renderer or a refused tome prints its reason to stderr and makes the writer return false.
 */
#include "Tools/DemoGame/DemoGameOcclusion.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/Camera/Occlusion/OcclusionPortal.h"
#include "Runtime/Camera/Occlusion/SceneSettings.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/TestTomeWriter.h"

namespace
{
bool AddDemoOcclusion(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    // The scene's cube never moves: the static object of the occlusion data, with its own box. The
    // moving cube on "Demo Root" stays dynamic, culled by the camera's frustum as it flies away.
    Renderer* cube = nullptr;
    // There is no break, so if several objects share the name the last one decides.
    for (GameObject* go : gameObjects)
        if (std::strcmp(go->GetName(), "Demo Cube") == 0)
            cube = static_cast<Renderer*>(go->QueryComponentImplementation(kClassID_Renderer));
    if (cube == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: the occlusion data needs Demo Cube's renderer\n");
        return false;
    }
    TestSupport::TestTome tome;
    tome.clusters.push_back(TestSupport::MakeTomeBox(-50, -50, -50, 50, 50, 50));
    // A unit box centred on (0, 1, 0). The numbers are not read from the renderer, so moving or
    // scaling the cube means changing them too.
    tome.objects.push_back({0, 0, TestSupport::MakeTomeBox(-0.5f, 0.5f, -0.5f, 0.5f, 1.5f, 0.5f)});
    const std::vector<uint8_t> bytes = tome.Write();

    SceneSettings* settings =
        static_cast<SceneSettings*>(Object::Produce(kClassID_SceneSettings, 0, kMemBaseObject, kCreateObjectDefault));
    if (settings == nullptr)
        return false;
    settings->Reset();
    dynamic_array<PPtr<Renderer> > renderers;
    renderers.push_back(PPtr<Renderer>(cube));
    dynamic_array<PPtr<OcclusionPortal> > portals;
    settings->SetUmbraTome(renderers, portals, bytes.data(), (uint32_t)bytes.size());
    extra.push_back(settings);
    // The refusal shows up only here, when the settings hold no tome after the call.
    if (settings->GetUmbraTome() == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: the occlusion module refused the demo's tome\n");
        return false;
    }
    return true;
}
} // namespace

void AddDemoOcclusionWriters()
{
    TestSupport::AddDemoLevelWriter(&AddDemoOcclusion);
}
