#pragma once
// The classes of a game object with a particle system and its renderer, the legacy emitters and
// animator, and the particle module, registered as the player's start-up does, and makers of such
// game objects; shared by the particle suites, the particle fuzz targets and the particle benchmarks.
#include <vector>

#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Terrain/WindZone.h"

namespace ParticleTestSupport
{
inline void RegisterParticleClasses()
{
    Object::StaticInitialize();
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    RegisterClass_Renderer();
    RegisterClass_Mesh();
    // What the renderer-mesh shapes emit from.
    RegisterClass_Shader();
    RegisterClass_Material();
    RegisterClass_MeshRenderer();
    RegisterClass_SkinnedMeshRenderer();
    RegisterClass_ParticleSystem();
    RegisterClass_ParticleSystemRenderer();
    RegisterClass_WindZone();
    RegisterParticlesLegacyClasses();
    Object::InitializeAllClasses();
    if (MessageIdentifier::GetRegisteredMessages().empty())
        MessageIdentifier::StaticInitialize();
    GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    GameObject::InitializeMessageHandlers();
    Object::CallPostInitializeClass();
    InitializeParticlesModule();
}

// Makers of game objects with particle systems; DestroyObjects destroys every object made.
class ParticleObjects
{
protected:
    template<class T>
    T& Produce(int classID)
    {
        T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(object->GetInstanceID());
        return *object;
    }

    // A game object with a transform at the position, not yet active.
    GameObject& NewGameObjectWithTransform(const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        GameObject& go = Produce<GameObject>(kClassID_GameObject);
        go.Reset();
        Transform& transform = Produce<Transform>(kClassID_Transform);
        GameObject::AddComponentInternal(go, transform);
        transform.Reset();
        transform.AwakeFromLoad(1);
        transform.SetPosition(position);
        return go;
    }

    // An active game object with a transform, a particle system and (when asked) its renderer.
    ParticleSystem& NewSystem(bool withRenderer = false, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        GameObject& go = NewGameObjectWithTransform(position);
        ParticleSystem& system = Produce<ParticleSystem>(kClassID_ParticleSystem);
        GameObject::AddComponentInternal(go, system);
        if (withRenderer)
        {
            ParticleSystemRenderer& renderer = Produce<ParticleSystemRenderer>(kClassID_ParticleSystemRenderer);
            GameObject::AddComponentInternal(go, renderer);
            renderer.AwakeFromLoad(0);
        }
        go.Activate();
        system.AwakeFromLoad(0);
        return system;
    }

    void DestroyObjects()
    {
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                DestroySingleObject(object);
        m_Objects.clear();
    }

    std::vector<int> m_Objects;
};
} // namespace ParticleTestSupport
