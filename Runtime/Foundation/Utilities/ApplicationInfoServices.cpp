/*
 * Holds one replaceable pointer per service group, each backed by a built-in default object. The
 * reference getters fall back to the default, so callers need no null check, while the
 * GetInstalled functions return the raw pointer, null included. An installed service must live
 * until it is replaced or reset.
 */
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"

#include <sys/time.h>

namespace
{
class DefaultPlayerServices : public IUtilityPlayerServices
{
public:
    std::string GetPlayerSettingsString(const char*) override { return std::string(); }
    std::string GetPersistentDataPath() override { return std::string(); }
    std::string GetTemporaryCachePath() override { return std::string(); }
    double GetTimeSinceStartup() override
    {
        struct timeval tv;
        gettimeofday(&tv, nullptr);
        double now = double(tv.tv_sec) + double(tv.tv_usec) * 1e-6;
        // A function-local static is initialised once, so the first call returns 0 and later ones
        // the difference: a first call at 1000.25 and another at 1003.75 give 0 and 3.5.
        static const double origin = now; // the first call fixes the origin
        return now - origin;
    }
};

class DefaultScriptingServices : public IUtilityScriptingServices
{
public:
    // Every object gets handle 0 and every lookup gives null, so code that tests the target, as
    // AdsIdHandler does, skips the call.
    uint32_t GCHandleNew(UtilScriptingObjectPtr) override { return 0; }
    UtilScriptingObjectPtr GCHandleGetTarget(uint32_t) override { return nullptr; }
    void GCHandleFree(uint32_t) override {}
    void InvokeDelegate(UtilScriptingObjectPtr, const std::string&, bool, const std::string&,
                        UtilScriptingObjectPtr*) override {}
    void LogException(UtilScriptingObjectPtr, int, const char*) override {}
    UtilScriptingObjectPtr NewStringUTF16(const uint16_t*) override { return nullptr; }
    // The length is written without a test, so callers must pass a valid pointer.
    const uint16_t* GetStringChars(UtilScriptingObjectPtr, int* length) override
    {
        *length = 0;
        return nullptr;
    }
};

class DefaultObjectServices : public IUtilityObjectServices
{
public:
    int GetInstanceID(Object*) override { return 0; }
    Object* InstanceIDToObject(int) override { return nullptr; }
};

DefaultPlayerServices gDefaultPlayer;
DefaultScriptingServices gDefaultScripting;
DefaultObjectServices gDefaultObjects;
// Constant initialisation happens before any constructor of a global runs, so a service installed
// that early is not reset to null afterwards.
IUtilityPlayerServices* gPlayer = nullptr;
IUtilityScriptingServices* gScripting = nullptr;
IUtilityObjectServices* gObjects = nullptr;
}

void SetUtilityPlayerServices(IUtilityPlayerServices* services) { gPlayer = services; }
IUtilityPlayerServices& GetUtilityPlayerServices() { return gPlayer ? *gPlayer : gDefaultPlayer; }
void SetUtilityScriptingServices(IUtilityScriptingServices* services) { gScripting = services; }
IUtilityScriptingServices& GetUtilityScriptingServices() { return gScripting ? *gScripting : gDefaultScripting; }
void SetUtilityObjectServices(IUtilityObjectServices* services) { gObjects = services; }
IUtilityObjectServices& GetUtilityObjectServices() { return gObjects ? *gObjects : gDefaultObjects; }
IUtilityPlayerServices* GetInstalledUtilityPlayerServices() { return gPlayer; }
IUtilityScriptingServices* GetInstalledUtilityScriptingServices() { return gScripting; }
IUtilityObjectServices* GetInstalledUtilityObjectServices() { return gObjects; }

