#pragma once
// A fixture for the probe suites: the object tables up with the classes the probes need, objects
// made through New destroyed at the end of each test, and game objects to put components on.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Lighting/Probes/LightProbeGroup.h"
#include "Runtime/Lighting/Probes/LightProbes.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace ProbeTestSupport
{
class ProbeObjectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::StaticInitialize();
        RegisterClass_Component();
        RegisterClass_GameObject();
        RegisterClass_Transform();
        RegisterClass_Behaviour();
        RegisterClass_LightProbes();
        RegisterClass_LightProbeGroup();
        RegisterExtraClasses();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
    }
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroySingleObject(object);
        m_Objects.clear();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }
    virtual void RegisterExtraClasses() {}

    template<class T>
    T& New()
    {
        T* object = (T*)ProduceObjectOfType<T>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(object);
        m_Objects.push_back(object->GetInstanceID());
        return *object;
    }
    // A game object with a transform; active when asked.
    GameObject& NewGameObject(bool active = true)
    {
        GameObject& gameObject = New<GameObject>();
        gameObject.Reset();
        AddComponent<Transform>(gameObject);
        if (active)
            gameObject.Activate();
        return gameObject;
    }
    // Reset first: adding the component wakes it.
    template<class T>
    T& AddComponent(GameObject& gameObject)
    {
        T& component = New<T>();
        component.Reset();
        gameObject.AddComponentInternal(&component);
        return component;
    }

    std::vector<int> m_Objects;
};
} // namespace ProbeTestSupport
