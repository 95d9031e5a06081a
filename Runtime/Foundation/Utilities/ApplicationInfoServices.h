#pragma once
// The few services that application info, folders, asynchronous operations and the advertising
// identifier need from the player, scripting and object layers. Those layers install their
// implementation at start-up; until then (and in tests that install nothing) the defaults
// answer with empty values.
#include <cstdint>
#include <string>

class Object;

// An opaque managed object (delegate, string or exception) of the scripting runtime.
struct UtilScriptingObject;
typedef UtilScriptingObject* UtilScriptingObjectPtr;

class IUtilityPlayerServices
{
public:
    virtual ~IUtilityPlayerServices() {}
    // A string field of the player settings ("bundleIdentifier", "bundleVersion"); empty before
    // the settings are loaded.
    virtual std::string GetPlayerSettingsString(const char* key) = 0;
    virtual std::string GetPersistentDataPath() = 0;
    virtual std::string GetTemporaryCachePath() = 0;
    // Seconds since start-up.
    virtual double GetTimeSinceStartup() = 0;
    // String player preferences; without a preferences store reads give the default.
    virtual std::string GetPlayerPrefsString(const char* key, const std::string& defaultValue) { return defaultValue; }
    virtual void SetPlayerPrefsString(const char* key, const std::string& value) {}
};

class IUtilityScriptingServices
{
public:
    virtual ~IUtilityScriptingServices() {}
    virtual uint32_t GCHandleNew(UtilScriptingObjectPtr object) = 0;            // pinned, strong
    virtual UtilScriptingObjectPtr GCHandleGetTarget(uint32_t handle) = 0;      // null when collected
    virtual void GCHandleFree(uint32_t handle) = 0;
    // Calls delegate.Invoke(string, bool, string); an exception lands in *exception.
    virtual void InvokeDelegate(UtilScriptingObjectPtr delegate, const std::string& text1, bool flag,
                                const std::string& text2, UtilScriptingObjectPtr* exception) = 0;
    virtual void LogException(UtilScriptingObjectPtr exception, int instanceID, const char* prefix) = 0;
    // A new script string from NUL-terminated UTF-16 units.
    virtual UtilScriptingObjectPtr NewStringUTF16(const uint16_t* units) = 0;
    // The units and length of a script string (null and 0 for a null string).
    virtual const uint16_t* GetStringChars(UtilScriptingObjectPtr string, int* length) = 0;
};

class IUtilityObjectServices
{
public:
    virtual ~IUtilityObjectServices() {}
    virtual int GetInstanceID(Object* object) = 0;
    // The live object of an instance ID, or null when it no longer exists.
    virtual Object* InstanceIDToObject(int instanceID) = 0;
    // A new game object with the named components and hide flags; its instance ID, or 0.
    virtual int CreateGameObject(const char* name, const char* const* components, int componentCount, int hideFlags)
    {
        return 0;
    }
    virtual void DestroyObjectHighLevel(int instanceID) {}
    // The component of the given class ID on a game object, or null.
    virtual Object* GetComponentWithClassID(int gameObjectInstanceID, int classID) { return nullptr; }
    // The game object's script component, or null. Class IDs belong to the object model, so the
    // installer answers this for callers down here that must not know them.
    virtual Object* GetScriptComponent(int gameObjectInstanceID) { return nullptr; }
};

// Installing null restores the default. The pointers are not owned.
void SetUtilityPlayerServices(IUtilityPlayerServices* services);
IUtilityPlayerServices& GetUtilityPlayerServices();
void SetUtilityScriptingServices(IUtilityScriptingServices* services);
IUtilityScriptingServices& GetUtilityScriptingServices();
void SetUtilityObjectServices(IUtilityObjectServices* services);
IUtilityObjectServices& GetUtilityObjectServices();
// What is installed, null for the defaults: start-up checks tell a real service from none.
IUtilityPlayerServices* GetInstalledUtilityPlayerServices();
IUtilityScriptingServices* GetInstalledUtilityScriptingServices();
IUtilityObjectServices* GetInstalledUtilityObjectServices();
