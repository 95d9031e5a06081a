#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"

#include <string.h>

#include <algorithm>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Persistence/Resources/ResourcePersistence.h"

const char* const kResourcePath = "Library/ostra default resources";

namespace
{
// The name the halo texture is asked for before the table exists; that request reports its error.
const char* const kHaloTextureName = "Soft.psd";

struct BuiltinEntry
{
    int64_t fileID;
    const char* name;
    int classID;
};

// The local identifiers are fixed by the built-in resource file; the order is the registration order.
const BuiltinEntry kBuiltinTable[] = {
    {17, "Internal-ErrorShader.shader", kClassID_Shader},
    {68, "Internal-Clear.shader", kClassID_Shader},
    {69, "Internal-Colored.shader", kClassID_Shader},
    {10001, "Soft.psd", kClassID_Texture2D},
    {10100, "Arial.ttf", kClassID_Material},
    {10101, "Font.shader", kClassID_Shader},
    {10102, "Arial.ttf", kClassID_Font},
    {10103, "Arial.ttf", kClassID_Texture2D},
    {10202, "Cube.fbx", kClassID_Mesh},
    {10206, "New-Cylinder.fbx", kClassID_Mesh},
    {10207, "New-Sphere.fbx", kClassID_Mesh},
    {10208, "New-Capsule.fbx", kClassID_Mesh},
    {10209, "New-Plane.fbx", kClassID_Mesh},
    {10210, "Quad.fbx", kClassID_Mesh},
    {10211, "icosphere.fbx", kClassID_Mesh},
    {10212, "icosahedron.fbx", kClassID_Mesh},
    {10213, "pyramid.fbx", kClassID_Mesh},
    {10200, "Sphere.fbx", kClassID_Mesh},
    {10203, "Cylinder.fbx", kClassID_Mesh},
    {10204, "Plane.fbx", kClassID_Mesh},
    {10205, "Capsule.fbx", kClassID_Mesh},
    {10401, "EscToExit_back.png", kClassID_Texture2D},
    {10402, "EscToExit_text.png", kClassID_Texture2D},
    {10411, "WarningSign.psd", kClassID_Texture2D},
    {10403, "OstraSplash-cube.png", kClassID_Texture2D},
    {10405, "OstraSplash-free.png", kClassID_Texture2D},
    {10406, "OstraSplashBack.png", kClassID_Texture2D},
    {11000, "GameSkin/GameSkin.guiskin", kClassID_DavaVurudirov},
    // The default GUI skin's textures. "slidert humb hover" is the stored name, spelling included.
    {11001, "GameSkin/box.png", kClassID_Texture2D},
    {11002, "GameSkin/button active.png", kClassID_Texture2D},
    {11003, "GameSkin/button hover.png", kClassID_Texture2D},
    {11004, "GameSkin/button on hover.png", kClassID_Texture2D},
    {11005, "GameSkin/button on.png", kClassID_Texture2D},
    {11006, "GameSkin/button.png", kClassID_Texture2D},
    {11007, "GameSkin/horizontal scrollbar thumb.png", kClassID_Texture2D},
    {11008, "GameSkin/horizontal scrollbar.png", kClassID_Texture2D},
    {11009, "GameSkin/horizontalslider.png", kClassID_Texture2D},
    {11010, "GameSkin/slider thumb active.png", kClassID_Texture2D},
    {11011, "GameSkin/slider thumb.png", kClassID_Texture2D},
    {11012, "GameSkin/slidert humb hover.png", kClassID_Texture2D},
    {11013, "GameSkin/toggle active.png", kClassID_Texture2D},
    {11014, "GameSkin/toggle hover.png", kClassID_Texture2D},
    {11015, "GameSkin/toggle on hover.png", kClassID_Texture2D},
    {11016, "GameSkin/toggle on.png", kClassID_Texture2D},
    {11017, "GameSkin/toggle on active.png", kClassID_Texture2D},
    {11018, "GameSkin/toggle.png", kClassID_Texture2D},
    {11019, "GameSkin/vertical scrollbar thumb.png", kClassID_Texture2D},
    {11020, "GameSkin/vertical scrollbar.png", kClassID_Texture2D},
    {11021, "GameSkin/verticalslider.png", kClassID_Texture2D},
    {11022, "GameSkin/window on.png", kClassID_Texture2D},
    {11023, "GameSkin/window.png", kClassID_Texture2D},
    {11024, "GameSkin/textfield.png", kClassID_Texture2D},
    {11025, "GameSkin/textfield on.png", kClassID_Texture2D},
    {11026, "GameSkin/textfield hover.png", kClassID_Texture2D},
    {11998, "DeveloperConsole", kClassID_MonoScript},
    {11999, "UserAuthorizationDialog", kClassID_MonoScript},
    {12001, "GUISkin", kClassID_MonoScript},
};

BuiltinResourceManager* gBuiltinResourceManager = nullptr;
bool gResourcesInitialized = false;

void StaticInitializeCallback(void*)
{
    BuiltinResourceManager::StaticInitialize();
}
void StaticDestroyCallback(void*)
{
    BuiltinResourceManager::StaticDestroy();
}
RegisterRuntimeInitializeAndCleanup gBuiltinResourceManagerRegistration(&StaticInitializeCallback,
                                                                        &StaticDestroyCallback);

// A null name never matches and sorts before every name.
int CompareNames(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return (a != nullptr) - (b != nullptr);
    return strcmp(a, b);
}
} // namespace

bool BuiltinResourceManager::Resource::operator<(const Resource& other) const
{
    const int byName = CompareNames(name, other.name);
    if (byName != 0)
        return byName < 0;
    return classID < other.classID;
}

void BuiltinResourceManager::StaticInitialize()
{
    if (gBuiltinResourceManager == nullptr)
        gBuiltinResourceManager = OSTRA_NEW(BuiltinResourceManager, kMemResource);
}

void BuiltinResourceManager::StaticDestroy()
{
    if (gBuiltinResourceManager != nullptr)
        OSTRA_DELETE(gBuiltinResourceManager, kMemResource);
    gBuiltinResourceManager = nullptr;
    gResourcesInitialized = false;
}

bool BuiltinResourceManager::AreResourcesInitialized()
{
    return gResourcesInitialized;
}

void BuiltinResourceManager::InitializeAllResources()
{
    GetBuiltinResourceManager().InitializeResources();
    gResourcesInitialized = true;
}

void BuiltinResourceManager::InitializeResources()
{
    m_ResourcePath = kResourcePath;
    m_TableFilled = true;
    for (const BuiltinEntry& entry : kBuiltinTable)
        RegisterResource(entry.fileID, entry.name, entry.classID);
    std::sort(m_Resources.begin(), m_Resources.end());
}

int BuiltinResourceManager::RegisterResource(int64_t fileID, const char* name, int classID)
{
    return RegisterResourceInternal(fileID, name, classID);
}

int BuiltinResourceManager::RegisterResourceInternal(int64_t fileID, const char* name, int classID)
{
    Resource resource;
    resource.name = name;
    resource.classID = classID;
    resource.fileID = fileID;
    resource.instanceID = GetResourcePersistence().GetInstanceIDFromPathAndFileID(m_ResourcePath, fileID);
    m_Resources.push_back(resource);
    return resource.instanceID;
}

int BuiltinResourceManager::GetResourceInstanceID(int classID, const char* name) const
{
    if (name == nullptr)
        return 0;
    Resource probe;
    probe.name = name;
    probe.classID = classID;
    probe.fileID = 0;
    probe.instanceID = 0;
    std::vector<Resource>::const_iterator found = std::lower_bound(m_Resources.begin(), m_Resources.end(), probe);
    if (found == m_Resources.end() || found->classID != classID || CompareNames(found->name, name) != 0)
        return 0;
    return found->instanceID;
}

Object* BuiltinResourceManager::GetResource(int classID, const char* name)
{
    if (!m_TableFilled && (name == nullptr || strcmp(name, kHaloTextureName) != 0))
        return nullptr;
    const int instanceID = GetResourceInstanceID(classID, name);
    Object* object = instanceID != 0 ? ResolveInstanceIDToObject(instanceID) : nullptr;
    if (object != nullptr && object->IsDerivedFrom(classID))
        return object;
    DebugStringToFile(std::string("The resource ") + (name != nullptr ? name : "") +
                          " could not be loaded from the resource file!",
                      0, __FILE__, __LINE__, kLogModeError);
    return nullptr;
}

std::vector<Object*> BuiltinResourceManager::GetAllResources()
{
    std::vector<Object*> objects;
    objects.reserve(m_Resources.size());
    // By index: a load may register further entries.
    for (size_t i = 0; i < m_Resources.size(); ++i)
    {
        const Resource resource = m_Resources[i];
        objects.push_back(GetResource(resource.classID, resource.name));
    }
    return objects;
}

void BuiltinResourceManager::DestroyAllResources()
{
    for (size_t i = 0; i < m_Resources.size(); ++i)
        if (Object* object = Object::IDToPointer(m_Resources[i].instanceID))
            DestroySingleObject(object);
    m_Resources.clear();
}

// Created on first use as well, so that a caller running before the start-up table never meets
// a missing manager.
BuiltinResourceManager& GetBuiltinResourceManager()
{
    BuiltinResourceManager::StaticInitialize();
    return *gBuiltinResourceManager;
}

Object* GetScriptingBuiltinResourceFromManager(int classID, const char* name, const char** outArgumentError)
{
    if (outArgumentError != nullptr)
        *outArgumentError = nullptr;
    if (name == nullptr || name[0] == '\0')
    {
        if (outArgumentError != nullptr)
            *outArgumentError = "Invalid path";
        return nullptr;
    }
    return GetBuiltinResourceManager().GetResource(classID, name);
}
