/*
 * Registers a level callback that finds one game object by name and makes it an inset camera with
 * a sky of its own. The callback passes the new camera on through `extra` and answers false when
 * the object or its camera is not there.
 */
#include "Tools/DemoGame/DemoGameCamera.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tools/DemoGame/DemoGameSkybox.h"

namespace
{
const char* const kDemoCameraName = "Demo Side Camera";

bool AddDemoCamera(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* holder = nullptr;
    // The loop runs on after a match, so with two objects of this name the last one gets the
    // camera.
    for (GameObject* go : gameObjects)
        if (std::strcmp(go->GetName(), kDemoCameraName) == 0)
            holder = go;
    if (holder == nullptr)
        return false;
    std::string error;
    Camera* camera = static_cast<Camera*>(AddComponent(*holder, kClassID_Camera, nullptr, &error));
    if (camera == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: %s\n", error.c_str());
        return false;
    }
    camera->SetDepth(1.0f);
    // From its place it looks back along -z and clears with its own six-sided sky.
    static_cast<Transform*>(holder->GetTransformPtr())->SetLocalRotation(Quaternionf(0.0f, 1.0f, 0.0f, 0.0f));
    camera->SetClearFlags(Camera::kClearSkybox);
    camera->SetBackgroundColor(ColorRGBAf(200.0f / 255.0f, 120.0f / 255.0f, 40.0f / 255.0f, 1.0f));
    // The rectangle is in fractions of the screen from the bottom left: 0.8 + 0.2 reaches the top
    // and right edges.
    camera->SetNormalizedViewportRect(Rectf(0.8f, 0.8f, 0.2f, 0.2f));
    extra.push_back(camera);
    return AddDemoSkybox(*holder, extra);
}
} // namespace

void AddDemoCameraWriters()
{
    TestSupport::AddDemoLevelWriter(&AddDemoCamera);
}
