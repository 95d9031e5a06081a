#include "Tools/DemoGame/DemoGameParticles.h"

#include <cstdio>
#include <vector>

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tools/DemoGame/DemoGameScene.h"

namespace
{
bool AddDemoParticles(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* holder = FindDemoObject(gameObjects, "Demo Particles");
    if (holder == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: level0 has no Demo Particles\n");
        return false;
    }
    holder->SetLayer(DemoScene::kSceneLayer);
    ParticleSystem* system = static_cast<ParticleSystem*>(AddDemoComponent(*holder, kClassID_ParticleSystem, extra));
    if (system == nullptr)
        return false;
    // Adding the system adds its renderer too.
    if (holder->QueryComponent<ParticleSystemRenderer>() == nullptr &&
        AddDemoComponent(*holder, kClassID_ParticleSystemRenderer, extra) == nullptr)
        return false;
    if (Ostra::Component* renderer = holder->QueryComponent<ParticleSystemRenderer>())
    {
        bool listed = false;
        for (Object* object : extra)
            listed = listed || object == renderer;
        if (!listed)
            extra.push_back(renderer);
    }
    system->SetLoop(true);
    system->SetRandomSeed(1);
    system->SetEmissionRate(10.0f);
    system->SetStartLifeTime(5.0f);
    system->SetStartSpeed(0.0f);
    system->SetStartSize(0.6f);
    system->GetInitialModule().GetColor().maxColor = ColorRGBA32(0xFA, 0x8C, 0x14, 0xFF);
    return true;
}
} // namespace

void AddDemoParticleWriters()
{
    TestSupport::AddDemoLevelWriter(&AddDemoParticles);
}
