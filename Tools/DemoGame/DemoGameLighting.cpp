/*
 * Gives the level its ambient light, lightmap settings and one directional light. AddDemoLighting,
 * registered as a level writer, makes the two settings objects itself and hands them over through
 * extra, then adds a light component to an object already in the level and turns that object's
 * transform to aim it. It returns false when an object cannot be made or found.
 */
#include "Tools/DemoGame/DemoGameLighting.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Lighting/Lightmaps/LightmapSettings.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/RenderSettings/RenderSettings.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Tests/Support/DemoGameWriter.h"

namespace
{
const char* const kDemoLightName = "Demo Light";

bool AddDemoLighting(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    RenderSettings* settings = static_cast<RenderSettings*>(
        Object::Produce(RenderSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    LightmapSettings* lightmaps = static_cast<LightmapSettings*>(
        Object::Produce(LightmapSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (settings == nullptr || lightmaps == nullptr)
        return false;
    settings->Reset();
    settings->SetAmbientMode(kAmbientFlat);
    settings->SetAmbientLightOld(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    lightmaps->Reset();
    extra.push_back(settings);
    extra.push_back(lightmaps);

    GameObject* holder = nullptr;
    // The search does not stop at a match, so of several objects with this name the last one gets
    // the light.
    for (GameObject* go : gameObjects)
        if (std::strcmp(go->GetName(), kDemoLightName) == 0)
            holder = go;
    if (holder == nullptr)
        return false;
    std::string error;
    Light* light = static_cast<Light*>(AddComponent(*holder, kClassID_Light, nullptr, &error));
    if (light == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: %s\n", error.c_str());
        return false;
    }
    light->SetType(kLightDirectional);
    light->SetColor(ColorRGBAf(1.0f, 0.96f, 0.9f, 1.0f));
    light->SetIntensity(1.0f);
    // Hard shadows onto the ground; the quality level decides whether they are drawn.
    light->SetShadowType(1);
    // Pitched down 50 degrees and turned 30 degrees to the right: from the upper left of a camera
    // that looks along +z, towards the lower right and into the scene.
    Transform* transform = static_cast<Transform*>(holder->GetTransformPtr());
    // With these angles the light's forward axis is (sin 30 * cos 50, -sin 50, cos 30 * cos 50),
    // about (0.32, -0.77, 0.56): right, down and away from the viewer.
    transform->SetLocalEulerAngles(Vector3f(50.0f, 30.0f, 0.0f));
    extra.push_back(light);
    return true;
}
} // namespace

void AddDemoLightingWriters()
{
    TestSupport::AddDemoLevelWriter(&AddDemoLighting);
}
