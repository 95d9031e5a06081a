/*
 * Turns a (name, class) pair into a live built-in object by way of a sorted vector that stores an
 * instance ID per row. InitializeAllResources takes the global manager, created on demand, and
 * fills it from kBuiltinTable: each row asks the resource persistence for its instance ID, and the
 * rows are sorted once at the end. GetResource then finds a row by binary search and resolves its
 * ID to an object, so lookups depend on that sort having run. Script requests enter through
 * GetScriptingBuiltinResourceFromManager, which rejects empty names before they reach the table.
 */
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"

#include <string.h>

#include <algorithm>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Objects/ClassTable.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Persistence/Resources/ResourcePersistence.h"

const char* const kResourcePath = "Library/ostra default resources";

namespace
{
enum
{
    kMaterialClassID = 21,
    kTexture2DClassID = 28,
    kMeshClassID = 43,
    kMonoScriptClassID = 115,
    kFontClassID = 128
};

// The name the halo texture is asked for before the table exists; that request reports its error.
const char* const kHaloTextureName = "Soft.psd";

struct BuiltinEntry
{
    int64_t fileID;
    // RegisterResourceInternal stores this pointer, not a copy of the text, so it must outlive the
    // manager; the string literals in the table do.
    const char* name;
    int classID;
};

// The local identifiers are fixed by the built-in resource file; the order is the registration order.
const BuiltinEntry kBuiltinTable[] = {
    {17, "Internal-ErrorShader.shader", BuiltinResourceManager::kShaderClassID},
    {68, "Internal-Clear.shader", BuiltinResourceManager::kShaderClassID},
    {69, "Internal-Colored.shader", BuiltinResourceManager::kShaderClassID},
    {10001, "Soft.psd", kTexture2DClassID},
    {10100, "Arial.ttf", kMaterialClassID},
    {10101, "Font.shader", BuiltinResourceManager::kShaderClassID},
    {10102, "Arial.ttf", kFontClassID},
    {10103, "Arial.ttf", kTexture2DClassID},
    {10202, "Cube.fbx", kMeshClassID},
    {10206, "New-Cylinder.fbx", kMeshClassID},
    {10207, "New-Sphere.fbx", kMeshClassID},
    {10208, "New-Capsule.fbx", kMeshClassID},
    {10209, "New-Plane.fbx", kMeshClassID},
    {10210, "Quad.fbx", kMeshClassID},
    {10211, "icosphere.fbx", kMeshClassID},
    {10212, "icosahedron.fbx", kMeshClassID},
    {10213, "pyramid.fbx", kMeshClassID},
    {10200, "Sphere.fbx", kMeshClassID},
    {10203, "Cylinder.fbx", kMeshClassID},
    {10204, "Plane.fbx", kMeshClassID},
    {10205, "Capsule.fbx", kMeshClassID},
    {10401, "EscToExit_back.png", kTexture2DClassID},
    {10402, "EscToExit_text.png", kTexture2DClassID},
    {10411, "WarningSign.psd", kTexture2DClassID},
    {10403, "OstraSplash-cube.png", kTexture2DClassID},
    {10405, "OstraSplash-free.png", kTexture2DClassID},
    {10406, "OstraSplashBack.png", kTexture2DClassID},
    {11000, "GameSkin/GameSkin.guiskin", kScriptComponentClassID},
    // The default GUI skin's textures. "slidert humb hover" is the stored name, spelling included.
    {11001, "GameSkin/box.png", kTexture2DClassID},
    {11002, "GameSkin/button active.png", kTexture2DClassID},
    {11003, "GameSkin/button hover.png", kTexture2DClassID},
    {11004, "GameSkin/button on hover.png", kTexture2DClassID},
    {11005, "GameSkin/button on.png", kTexture2DClassID},
    {11006, "GameSkin/button.png", kTexture2DClassID},
    {11007, "GameSkin/horizontal scrollbar thumb.png", kTexture2DClassID},
    {11008, "GameSkin/horizontal scrollbar.png", kTexture2DClassID},
    {11009, "GameSkin/horizontalslider.png", kTexture2DClassID},
    {11010, "GameSkin/slider thumb active.png", kTexture2DClassID},
    {11011, "GameSkin/slider thumb.png", kTexture2DClassID},
    {11012, "GameSkin/slidert humb hover.png", kTexture2DClassID},
    {11013, "GameSkin/toggle active.png", kTexture2DClassID},
    {11014, "GameSkin/toggle hover.png", kTexture2DClassID},
    {11015, "GameSkin/toggle on hover.png", kTexture2DClassID},
    {11016, "GameSkin/toggle on.png", kTexture2DClassID},
    {11017, "GameSkin/toggle on active.png", kTexture2DClassID},
    {11018, "GameSkin/toggle.png", kTexture2DClassID},
    {11019, "GameSkin/vertical scrollbar thumb.png", kTexture2DClassID},
    {11020, "GameSkin/vertical scrollbar.png", kTexture2DClassID},
    {11021, "GameSkin/verticalslider.png", kTexture2DClassID},
    {11022, "GameSkin/window on.png", kTexture2DClassID},
    {11023, "GameSkin/window.png", kTexture2DClassID},
    {11024, "GameSkin/textfield.png", kTexture2DClassID},
    {11025, "GameSkin/textfield on.png", kTexture2DClassID},
    {11026, "GameSkin/textfield hover.png", kTexture2DClassID},
    {11998, "DeveloperConsole", kMonoScriptClassID},
    {11999, "UserAuthorizationDialog", kMonoScriptClassID},
    {12001, "GUISkin", kMonoScriptClassID},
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
    // With one null the difference is -1 or 1: a null a against "x" gives 0 - 1 = -1. Two nulls
    // give 0, which leaves the order to the class. Either way strcmp is not called on null.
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
    // The three Arial.ttf rows tie on name, so they sort by class as 21 (10100), 28 (10103), 128
    // (10102), and a probe with one of those classes finds its own row.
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
    // Nulling the pointer lets a later StaticInitialize create a new manager. Objects already
    // loaded are not destroyed here; DestroyAllResources does that and needs the table, so it has
    // to run earlier.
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
    // Must precede the loop: RegisterResourceInternal passes m_ResourcePath along with each local
    // identifier, and an empty path would not name the resource file.
    m_ResourcePath = kResourcePath;
    m_TableFilled = true;
    for (const BuiltinEntry& entry : kBuiltinTable)
        RegisterResource(entry.fileID, entry.name, entry.classID);
    // The binary search in GetResourceInstanceID needs this order. RegisterResource only appends,
    // so a row added later may be out of place until the vector is sorted again.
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
    // Reserves an ID without loading the object. With no persistent manager the default
    // implementation returns 0; the row is still stored, but a lookup then answers as if it were
    // missing.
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
    // Yields the first row not less than the probe, which may be another resource, hence the
    // equality checks below. Asking for Arial.ttf with class 43 passes 21 and 28 and stops at 128;
    // the class differs, so the result is 0.
    std::vector<Resource>::const_iterator found = std::lower_bound(m_Resources.begin(), m_Resources.end(), probe);
    if (found == m_Resources.end() || found->classID != classID || CompareNames(found->name, name) != 0)
        return 0;
    return found->instanceID;
}

Object* BuiltinResourceManager::GetResource(int classID, const char* name)
{
    // With an empty table each early request would log an error. This returns quietly instead,
    // except for the halo texture, which goes on to the lookup and its error message.
    if (!m_TableFilled && (name == nullptr || strcmp(name, kHaloTextureName) != 0))
        return nullptr;
    const int instanceID = GetResourceInstanceID(classID, name);
    Object* object = instanceID != 0 ? ResolveInstanceIDToObject(instanceID) : nullptr;
    // The lookup matched the class recorded in the table; this checks the object actually loaded,
    // because GetResource<T> casts the result to T with no further check.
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
    // IDToPointer yields only objects already in memory, so this loop loads nothing. The rows
    // supply the IDs and are therefore cleared last; m_TableFilled stays set, so later requests
    // are logged as misses.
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
    // Cleared first because null is also returned for a resource that cannot be found or loaded; a
    // non-null message is what marks an argument error.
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
