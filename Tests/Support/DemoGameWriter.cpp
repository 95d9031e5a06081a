#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/ShaderAssetWriter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Managers/TagManager.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Objects/PersistentManagerInterface.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/Loading/PreloadData.h"
#include "Tests/Support/SameFileReferences.h"
#include "Tests/Support/SerializedFileWriter.h"

namespace TestSupport
{
namespace
{
std::vector<DemoGlobalManagerWriter>& DemoGlobalManagerWriters()
{
    static std::vector<DemoGlobalManagerWriter> writers;
    return writers;
}

struct ScopedReferences
{
    explicit ScopedReferences(IPersistentManager* references) : previous(GetIPersistentManager())
    {
        SetIPersistentManager(references);
    }
    ~ScopedReferences() { SetIPersistentManager(previous); }
    IPersistentManager* previous;
};

Object* ProduceReset(int classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object != nullptr)
    {
        object->Reset();
        object->AwakeFromLoad(0);
    }
    return object;
}

bool MakeFolder(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    return mkdir(path.c_str(), 0755) == 0;
}

bool Fail(std::string* error, const std::string& message)
{
    if (error != nullptr)
        *error = message;
    return false;
}

// An empty preload list at path 1, as every assets file starts, then the assets at 2, 3, ...
bool WriteAssetsFile(const std::string& path, const std::vector<Object*>& assets = std::vector<Object*>())
{
    SerializedFileWriter writer(17, false, true);
    Object* preload = ProduceReset(PreloadData::GetClassIDStatic());
    if (preload == nullptr)
        return false;
    writer.AddObject(1, *preload);
    delete_object_internal(preload);
    SameFileReferences references;
    for (size_t i = 0; i < assets.size(); ++i)
        references.pathIDs[assets[i]->GetInstanceID()] = 2 + (int64_t)i;
    {
        ScopedReferences scope(&references);
        for (size_t i = 0; i < assets.size(); ++i)
            writer.AddObject(2 + (int64_t)i, *assets[i]);
    }
    return writer.WriteToFile(path);
}

// The manager-context slot named after the object's class; -1 for none.
int DemoManagerSlot(const Object& manager)
{
    const char* name = manager.GetClassName();
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
        if (name != nullptr && strcmp(ManagerContext::GetSlotClassName(slot), name) == 0)
            return slot;
    return -1;
}

bool WriteGlobalGameManagers(const std::string& path, const std::vector<Object*>& managers, std::string* error)
{
    // Each manager at the local identifier of its slot + 1, in slot order as a build writes them.
    SerializedFileWriter writer(17, false, true);
    Object* tags = ProduceReset(TagManager::GetClassIDStatic());
    if (tags == nullptr)
        return false;
    std::map<int, Object*> bySlot;
    bySlot[ManagerContext::kTagManager] = tags;
    // Assets the managers refer to (the default cursor of the player settings) follow the managers.
    std::vector<Object*> assets;
    bool known = true;
    for (Object* manager : managers)
    {
        const int slot = manager != nullptr ? DemoManagerSlot(*manager) : -1;
        if (slot < 0 && manager != nullptr && !manager->IsDerivedFrom(kClassID_GameManager))
        {
            assets.push_back(manager);
            continue;
        }
        if (slot < 0)
        {
            known = false;
            if (error != nullptr)
                *error = std::string("no manager slot for ") + (manager != nullptr ? manager->GetClassName() : "null");
            continue;
        }
        bySlot[slot] = manager;
    }
    const int64_t firstAsset = ManagerContext::kGlobalManagerCount + 1;
    SameFileReferences references;
    for (const auto& entry : bySlot)
        references.pathIDs[entry.second->GetInstanceID()] = entry.first + 1;
    for (size_t i = 0; i < assets.size(); ++i)
        references.pathIDs[assets[i]->GetInstanceID()] = firstAsset + (int64_t)i;
    for (const auto& entry : DemoGlobalManagerReferences())
        references.pathIDs[entry.first] = entry.second;
    {
        ScopedReferences scope(&references);
        for (const auto& entry : bySlot)
            writer.AddObject(entry.first + 1, *entry.second);
        for (size_t i = 0; i < assets.size(); ++i)
            writer.AddObject(firstAsset + (int64_t)i, *assets[i]);
    }
    delete_object_internal(tags);
    if (!known)
        return false;
    for (DemoGlobalManagerWriter write : DemoGlobalManagerWriters())
        if (!write(writer))
            return false;
    return writer.WriteToFile(path);
}

} // namespace

std::map<int, int64_t>& DemoGlobalManagerReferences()
{
    static std::map<int, int64_t> references;
    return references;
}

void AddDemoGlobalManagerReference(int instanceID, int64_t pathID)
{
    DemoGlobalManagerReferences()[instanceID] = pathID;
}

void AddDemoGlobalManagerWriter(DemoGlobalManagerWriter write)
{
    DemoGlobalManagerWriters().push_back(write);
}

namespace
{
std::vector<DemoLevelWriter>& DemoLevelWriters()
{
    static std::vector<DemoLevelWriter> writers;
    return writers;
}
} // namespace

void AddDemoLevelWriter(DemoLevelWriter write)
{
    DemoLevelWriters().push_back(write);
}

void RemoveDemoLevelWriter(DemoLevelWriter write)
{
    std::vector<DemoLevelWriter>& writers = DemoLevelWriters();
    writers.erase(std::remove(writers.begin(), writers.end(), write), writers.end());
}

namespace
{
std::vector<DemoSharedAssetWriter>& DemoSharedAssetWriters()
{
    static std::vector<DemoSharedAssetWriter> writers;
    return writers;
}
} // namespace

void AddDemoSharedAssetWriter(DemoSharedAssetWriter write)
{
    DemoSharedAssetWriters().push_back(write);
}

DemoGameWriterLists SaveDemoGameWriters()
{
    DemoGameWriterLists lists;
    lists.globalManagers = DemoGlobalManagerWriters();
    lists.references = DemoGlobalManagerReferences();
    lists.levels = DemoLevelWriters();
    lists.sharedAssets = DemoSharedAssetWriters();
    return lists;
}

namespace
{
// A list that was empty gives its room back, so that writers added while the engine's memory manager
// counts (a game written inside a run) leave none of it behind once they go.
template<class List>
void RestoreDemoWriterList(List& list, const List& saved)
{
    if (saved.empty())
        List().swap(list);
    else
        list = saved;
}
} // namespace

void RestoreDemoGameWriters(const DemoGameWriterLists& lists)
{
    RestoreDemoWriterList(DemoGlobalManagerWriters(), lists.globalManagers);
    RestoreDemoWriterList(DemoGlobalManagerReferences(), lists.references);
    RestoreDemoWriterList(DemoLevelWriters(), lists.levels);
    RestoreDemoWriterList(DemoSharedAssetWriters(), lists.sharedAssets);
}

namespace
{
const char* const kSharedAssetsFile = "sharedassets0.assets";

struct DemoLevelShader
{
    Object* standIn;
    StoredShader shader;
};
std::vector<DemoLevelShader>& DemoLevelShaders()
{
    static std::vector<DemoLevelShader> shaders;
    return shaders;
}
} // namespace

void AddDemoLevelShader(Object* standIn, const StoredShader& shader)
{
    DemoLevelShaders().push_back(DemoLevelShader{standIn, shader});
}

namespace
{

// level0 names the shared assets as objects of its first external file.
bool WriteLevel(const std::string& path, const std::vector<Object*>& sharedAssets)
{
    const std::vector<DemoGameObject>& objects = GetDemoGameObjects();
    std::vector<GameObject*> made;
    for (const DemoGameObject& description : objects)
    {
        GameObject& gameObject = CreateGameObject(description.name.c_str(), "Transform", nullptr);
        Transform* transform = static_cast<Transform*>(gameObject.GetTransformPtr());
        if (description.parent >= 0)
            transform->SetParent(static_cast<Transform*>(made[(size_t)description.parent]->GetTransformPtr()));
        transform->SetLocalPosition(Vector3f(description.position[0], description.position[1], description.position[2]));
        made.push_back(&gameObject);
    }
    std::vector<Object*> extra;
    bool added = true;
    for (DemoLevelWriter write : DemoLevelWriters())
        added = write(made, extra) && added;
    // Game object n at path 2n + 1, its transform at 2n + 2, the extra objects after them.
    SameFileReferences references;
    for (size_t i = 0; i < made.size(); ++i)
    {
        references.pathIDs[made[i]->GetInstanceID()] = 2 * (int64_t)i + 1;
        references.pathIDs[made[i]->GetTransformPtr()->GetInstanceID()] = 2 * (int64_t)i + 2;
    }
    const int64_t firstExtra = 2 * (int64_t)made.size() + 1;
    for (size_t i = 0; i < extra.size(); ++i)
        references.pathIDs[extra[i]->GetInstanceID()] = firstExtra + (int64_t)i;
    std::vector<DemoLevelShader> shaders;
    shaders.swap(DemoLevelShaders());
    const int64_t firstShader = firstExtra + (int64_t)extra.size();
    for (size_t i = 0; i < shaders.size(); ++i)
        references.pathIDs[shaders[i].standIn->GetInstanceID()] = firstShader + (int64_t)i;
    SerializedFileWriter writer(17, false, true);
    if (!sharedAssets.empty())
    {
        const int32_t file = (int32_t)writer.AddExternal(kSharedAssetsFile);
        for (size_t i = 0; i < sharedAssets.size(); ++i)
        {
            LocalSerializedObjectIdentifier id;
            id.localSerializedFileIndex = file;
            id.localIdentifierInFile = 2 + (int64_t)i;
            references.external[sharedAssets[i]->GetInstanceID()] = id;
        }
    }
    {
        ScopedReferences scope(&references);
        for (size_t i = 0; i < made.size(); ++i)
        {
            writer.AddObject(2 * (int64_t)i + 1, *made[i]);
            writer.AddObject(2 * (int64_t)i + 2, *made[i]->GetTransformPtr());
        }
        for (size_t i = 0; i < extra.size(); ++i)
            writer.AddObject(firstExtra + (int64_t)i, *extra[i]);
    }
    for (size_t i = 0; i < shaders.size(); ++i)
    {
        AddStoredShader(writer, firstShader + (int64_t)i, shaders[i].shader);
        DestroySingleObject(shaders[i].standIn);
    }
    // Components go with their game objects.
    std::vector<Object*> assets;
    for (Object* object : extra)
        if (!object->IsDerivedFrom(kClassID_Component))
            assets.push_back(object);
    for (size_t i = made.size(); i-- > 0;)
        if (objects[i].parent < 0)
            DestroyObjectHighLevel(made[i], true);
    for (Object* object : assets)
        DestroySingleObject(object);
    return added && writer.WriteToFile(path);
}
} // namespace

const std::vector<DemoGameObject>& GetDemoGameObjects()
{
    static const std::vector<DemoGameObject> objects = {
        {"Demo Root", -1, {0.0f, 0.0f, 0.0f}},
        {"Left Arm", 0, {-1.5f, 0.0f, 0.0f}},
        {"Right Arm", 0, {1.5f, 0.0f, 0.0f}},
        {"Right Hand", 2, {0.0f, -1.0f, 0.0f}},
        {"Demo Floor", -1, {0.0f, -2.0f, 0.0f}},
        {"Demo Light", -1, {-3.0f, 4.0f, -2.0f}},
        {"Demo Side Camera", -1, {0.0f, 1.0f, -6.0f}},
        // The rendered scene: the full-screen camera, an opaque cube at the centre of its view, a
        // half-transparent quad before the cube's right part.
        {"Demo Camera", -1, {0.0f, 1.0f, -6.0f}},
        {"Demo Cube", -1, {0.0f, 1.0f, 0.0f}},
        {"Demo Veil", -1, {0.5f, 1.0f, -1.0f}},
        // A lit sphere in the left part of the camera's view, on its middle row.
        {"DemoSphere", -1, {-3.0f, 1.0f, 0.0f}},
        // A mirror sphere with a realtime reflection probe in the inset camera's view, and the red
        // wall behind that camera it reflects.
        {"Demo Mirror", -1, {-3.08f, 2.73f, -12.0f}},
        {"Demo Red Wall", -1, {0.0f, 1.0f, -4.0f}},
        // The ground the scene's shadows fall on, at y = 0 behind the sphere and the cube.
        {"Demo Ground", -1, {-1.0f, 0.0f, 2.0f}},
        // A sprite far off to the side, seen only by its own orthographic camera.
        {"Demo Sprite", -1, {100.0f, 0.0f, 0.0f}},
        {"Demo Sprite Camera", -1, {100.0f, 0.0f, -10.0f}},
        // A text mesh further off, seen only by its own orthographic camera.
        {"Demo TextMesh", -1, {200.0f, 0.0f, 0.0f}},
        {"Demo TextMesh Camera", -1, {200.0f, 0.0f, -10.0f}},
        // A particle system up and left of the cube.
        {"Demo Particles", -1, {-3.0f, 3.2f, 0.0f}},
        // A legacy emitter up and right of the cube, mirroring the particle system.
        {"Demo Legacy Particles", -1, {3.0f, 3.2f, 0.0f}},
        // Sparks falling onto a collision plane, out of every camera's view; their writer turns them.
        {"Demo Sparks", -1, {30.0f, 2.0f, 0.0f}},
        {"Demo Spark Plane", -1, {30.0f, 0.0f, 0.0f}},
        // The sound: a 2D speaker, and a 3D beacon 2 units ahead of the full-screen camera.
        {"Demo Speaker", -1, {0.0f, 1.0f, -6.0f}},
        {"Demo Beacon", -1, {0.0f, 1.0f, -4.0f}},
        // A legacy animation's target, up and left in the full-screen camera's view.
        {"Demo Swing", -1, {-5.2f, 3.6f, 0.0f}},
        // A line and a trail further off still, seen only by their own orthographic camera.
        {"Demo Line", -1, {300.0f, 0.0f, 0.0f}},
        {"Demo Trail", -1, {299.0f, -0.2f, 0.0f}},
        {"Demo Lines Camera", -1, {300.0f, 0.0f, -10.0f}},
        // Screen overlays the full-screen camera's GUI layer draws: the texture's box is its pixel
        // inset, the text sits on its viewport position.
        {"Demo GUI Texture", -1, {0.0f, 0.0f, 0.0f}},
        {"Demo GUIText", -1, {0.02f, 0.23f, 0.0f}},
        // A billboard in the full-screen camera's view, above the cube in the top band; its writer
        // places it.
        {"Demo Billboard", -1, {0.0f, 0.0f, 4.0f}},
        // A halo, a lens flare and a projector with its receiving quad, in the full-screen camera's top
        // band; their writer places them.
        {"Demo Halo Light", -1, {0.0f, 0.0f, 4.0f}},
        {"Demo Flare", -1, {0.0f, 0.0f, 4.0f}},
        {"Demo Projector", -1, {0.0f, 0.0f, 3.0f}},
        {"Demo Projector Quad", -1, {0.0f, 0.0f, 4.0f}},
        // Two procedural outputs far off, seen only by their own orthographic camera; their writer
        // places and sizes them.
        {"Demo Procedural", -1, {400.0f, 0.0f, 0.0f}},
        {"Demo Placeholder", -1, {400.0f, 0.0f, 0.0f}},
        {"Demo Procedural Camera", -1, {400.0f, 0.0f, -10.0f}},
        // A flagpole left of the cube in the full-screen camera's view; its animator places the flag.
        {"Demo Flagpole", -1, {-1.5f, 1.0f, 0.0f}},
        {"Demo Flag", 38, {0.0f, 0.0f, 0.0f}},
        // A crate that falls onto the ground from inside a trigger.
        {"Demo Crate", -1, {2.2f, 0.9f, 3.0f}},
        {"Demo Crate Gate", -1, {2.2f, 0.9f, 3.0f}},
        // A 2D body dropped onto a static 2D ground, at the top left of the full-screen camera's view.
        {"Demo 2D Ground", -1, {-5.2f, 2.9f, 0.0f}},
        {"Demo 2D Body", -1, {-5.2f, 4.2f, 0.0f}},
        // A pool of 2D water with a box floating in it, left of the magenta quad, and a hinged 2D body
        // out of view whose joint breaks.
        {"Demo 2D Water", -1, {-5.2f, 1.4f, 0.1f}},
        {"Demo 2D Float", -1, {-5.2f, 1.8f, 0.0f}},
        {"Demo 2D Hinged", -1, {50.0f, 2.0f, 0.0f}},
        // A navigation agent on the demo's baked floor, walking into the strip beside it; its body is a
        // yellow box.
        {"Demo Agent", -1, {-7.5f, 0.3f, 2.8f}},
        {"Demo Agent Body", 47, {0.0f, 0.0f, 0.0f}}, // under "Demo Agent", the entry above
        // A small terrain right of the cube, low in the full-screen camera's view.
        {"Demo Terrain", -1, {3.8f, -0.4f, 0.0f}},
        // A gem of the demo cube with a convex mesh collider, falling onto the ground left of the crate.
        {"Demo Gem", -1, {-2.0f, 0.8f, 3.0f}},
        // A ball that hovers left of the crate until its script lets it fall onto the ground.
        {"Demo Ball", -1, {-1.2f, 0.85f, 3.0f}},
        // A lamp hanging from a hinge and a weight whose weak weld breaks, beside the crate.
        {"Demo Lamp", -1, {2.2f, 1.9f, 3.0f}},
        {"Demo Weight", -1, {2.7f, 1.0f, 1.5f}},
        // A carving box on the demo's baked floor, beside the agent's way, without a renderer.
        {"Demo Obstacle", -1, {-7.4f, 0.3f, 0.6f}},
        // Sparks falling onto a box collider by world collision, out of every camera's view.
        {"Demo World Sparks", -1, {40.0f, 2.0f, 0.0f}},
        {"Demo Spark Floor", -1, {40.0f, 0.0f, 0.0f}},
        // A cloth hanging from its held edge, up and left of the gem.
        {"Demo Cloth", -1, {-2.8f, 2.4f, 3.0f}},
        // A small ball without a renderer dropped onto the terrain's flat front, where it rests.
        {"Demo Terrain Ball", -1, {4.4f, -0.2f, 0.6f}},
        // The demo terrain's tree prototype: inactive, far below the view.
        {"Demo Tree", -1, {0.0f, -50.0f, 0.0f}},
    };
    return objects;
}

std::string DemoGameDataFolder(const std::string& applicationFolder)
{
    return applicationFolder + "/resources/Data";
}

bool WriteDemoGame(const std::string& applicationFolder, std::string* error, const std::vector<Object*>& globalManagers)
{
    const std::string data = DemoGameDataFolder(applicationFolder);
    if (!MakeFolder(applicationFolder) || !MakeFolder(applicationFolder + "/resources") || !MakeFolder(data) ||
        !MakeFolder(data + "/Managed"))
        return Fail(error, "cannot create " + data);
    std::string managersError;
    if (!WriteGlobalGameManagers(data + "/globalgamemanagers", globalManagers, &managersError))
        return Fail(error, "cannot write globalgamemanagers" + (managersError.empty() ? "" : ": " + managersError));
    if (!WriteAssetsFile(data + "/globalgamemanagers.assets"))
        return Fail(error, "cannot write globalgamemanagers.assets");
    std::vector<Object*> sharedAssets;
    bool made = true;
    for (DemoSharedAssetWriter write : DemoSharedAssetWriters())
        made = write(sharedAssets) && made;
    const bool shared = made && WriteAssetsFile(data + "/" + kSharedAssetsFile, sharedAssets);
    const bool level = shared && WriteLevel(data + "/level0", sharedAssets);
    for (Object* asset : sharedAssets)
        DestroySingleObject(asset);
    if (!shared)
        return Fail(error, std::string("cannot write ") + kSharedAssetsFile);
    if (!level)
        return Fail(error, "cannot write level0");
    if (!WriteBuiltinResources(applicationFolder))
        return Fail(error, "cannot write the built-in resources");
    return true;
}
} // namespace TestSupport
