/*
 * Answers the utility layer's requests about objects by instance ID, and keeps assets held by
 * AssetReference alive through the unused-asset collection. A single stateless service object
 * resolves IDs to pointers in one lookup; destruction and component queries go through it, so an
 * ID with no live object behind it ends in a no-op or null. The collection half is a callback in
 * the global collectAssetRoots array, which walks the referenced IDs and marks them as roots.
 */
#include "Runtime/ObjectModel/Services/ObjectUtilityServices.h"

#include <string>

#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Foundation/Utilities/AssetReference.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/GarbageCollection/GarbageCollector.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Objects/Object.h"

namespace
{
class ObjectModelUtilityObjectServices : public IUtilityObjectServices
{
public:
    int GetInstanceID(Object* object) override { return object != nullptr ? object->GetInstanceID() : 0; }

    // Only objects that exist: a waiting script whose object was destroyed must not be resumed, and
    // asking must not load anything from disk.
    Object* InstanceIDToObject(int instanceID) override
    {
        return instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    }

    int CreateGameObject(const char* name, const char* const* components, int componentCount, int hideFlags) override
    {
        GameObject& gameObject = CreateGameObjectWithHideFlags(name != nullptr ? name : "", true, hideFlags, nullptr);
        for (int i = 0; i < componentCount; ++i)
        {
            if (components[i] == nullptr)
                continue;
            // A component the game object already has (its transform) is kept as it is.
            const int classID = Object::StringToClassID(components[i]);
            // A name that maps to no class ID (-1) skips this duplicate test and goes straight to
            // AddComponent.
            if (classID != -1 && gameObject.QueryComponentImplementation(classID) != nullptr)
                continue;
            std::string error;
            // The error text is not passed on: a component that cannot be added does not stop the
            // ones after it, and the caller still gets the game object's ID.
            AddComponent(gameObject, components[i], &error);
        }
        return gameObject.GetInstanceID();
    }

    void DestroyObjectHighLevel(int instanceID) override
    {
        if (Object* object = InstanceIDToObject(instanceID))
            ::DestroyObjectHighLevel(object, false);
    }

    Object* GetComponentWithClassID(int gameObjectInstanceID, int classID) override
    {
        Object* object = InstanceIDToObject(gameObjectInstanceID);
        // The ID may name an object of another class, so the class is tested before the
        // static_cast below.
        if (object == nullptr || !object->IsDerivedFrom(GameObject::kClassID))
            return nullptr;
        return static_cast<GameObject*>(object)->QueryComponentImplementation(classID);
    }
};

ObjectModelUtilityObjectServices gObjectServices;

void MarkReferencedAsset(int32_t instanceID, void* userData)
{
    MarkInstanceIDAsRoot(instanceID, *static_cast<GarbageCollectorThreadState*>(userData));
}
} // namespace

IUtilityObjectServices& GetObjectModelUtilityObjectServices()
{
    return gObjectServices;
}

void AssetReferenceGarbageCollectCallback(GarbageCollectorThreadState& state)
{
    AssetReference::GetAssetReferenceStorage().ForEachReferencedID(&MarkReferencedAsset, &state);
}

void RegisterAssetReferenceRoots()
{
    auto& roots = GlobalCallbacks::Get().collectAssetRoots;
    // Calling this twice still leaves one entry, so a single Unregister is enough to remove it.
    if (!roots.IsRegistered(&AssetReferenceGarbageCollectCallback))
        roots.Register(&AssetReferenceGarbageCollectCallback);
}

void UnregisterAssetReferenceRoots()
{
    GlobalCallbacks::Get().collectAssetRoots.Unregister(&AssetReferenceGarbageCollectCallback);
}
