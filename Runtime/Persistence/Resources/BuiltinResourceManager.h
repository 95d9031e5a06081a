#pragma once
// The table of the objects in the player's built-in resource file, by (name, class). Entries are
// registered at graphics start-up with the fixed local identifiers of that file; the objects load
// lazily, on the first request for each.
#include <stdint.h>

#include <string>
#include <vector>

#include "Runtime/ObjectModel/Objects/ClassIDs.h"

class Object;

// The built-in resource file, as the persistent manager knows it (remapped to the data folder).
extern const char* const kResourcePath; // "Library/ostra default resources"

class BuiltinResourceManager
{
public:

    struct Resource
    {
        const char* name; // not owned: the registration's constant string
        int32_t classID;
        int64_t fileID;   // local identifier inside the resource file
        int32_t instanceID;

        // By name byte by byte, then by class: one name may be stored under several classes.
        bool operator<(const Resource& other) const;
    };

    static void StaticInitialize();
    static void StaticDestroy();
    // True between InitializeAllResources and StaticDestroy.
    static bool AreResourcesInitialized();
    // Fills the global manager's table; called once at graphics start-up.
    static void InitializeAllResources();

    // Registers the built-in table, then sorts it.
    void InitializeResources();
    // Both return the instance ID reserved for the object; nothing is loaded.
    int RegisterResource(int64_t fileID, const char* name, int classID);
    int RegisterShader(int64_t fileID, const char* name) { return RegisterResource(fileID, name, kClassID_Shader); }

    // 0 unless an entry has exactly this name and class.
    int GetResourceInstanceID(int classID, const char* name) const;
    // Loads the object on first request. Null, with an error logged, when it is not in the table,
    // cannot be loaded or is not of classID; null without a message before the table is filled.
    Object* GetResource(int classID, const char* name);
    template<class T>
    T* GetResource(const char* name)
    {
        return static_cast<T*>(GetResource(T::GetClassIDStatic(), name));
    }
    // The object of every entry in table order; null where GetResource fails.
    std::vector<Object*> GetAllResources();
    // Destroys the entries' objects that are loaded, then empties the table.
    void DestroyAllResources();

    const std::vector<Resource>& GetResources() const { return m_Resources; }
    const std::string& GetResourcePath() const { return m_ResourcePath; }
    bool IsTableFilled() const { return m_TableFilled; }

private:
    int RegisterResourceInternal(int64_t fileID, const char* name, int classID);

    std::vector<Resource> m_Resources;
    std::string m_ResourcePath;
    bool m_TableFilled = false;
};

// The manager created by StaticInitialize; only valid between StaticInitialize and StaticDestroy.
BuiltinResourceManager& GetBuiltinResourceManager();

// What the script call Resources.GetBuiltinResource needs of the native side, for the class ID of
// the requested script type: an empty (or null) name sets outArgumentError to the message of the
// argument exception the binding raises and returns null; otherwise GetResource. The binding
// then checks the wrapper's script class.
Object* GetScriptingBuiltinResourceFromManager(int classID, const char* name, const char** outArgumentError);
