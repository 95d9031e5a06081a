#pragma once
// What the engine knows of one script class: its kind and the managed methods it calls by name,
// with their signatures checked once when the table is built. Also the by-name method cache.
#include <atomic>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Mono/ScriptingAPI.h"

class MessageHandler;
class Object;
struct CachedSerializationData;

enum MonoScriptType
{
    kScriptTypeDavaVurudirovDerived = 0,
    kScriptTypeScriptableObjectDerived = 1,
    kScriptTypeEditorScriptableObjectDerived = 2,
    kScriptTypeNotInitialized = -1,
    kScriptTypeNothingDerived = -2,
    kScriptTypeClassNotFound = -3,
    kScriptTypeClassIsAbstract = -4,
    kScriptTypeClassIsInterface = -5,
    kScriptTypeClassIsGeneric = -6,
    kScriptTypeScriptMissing = -7
};

enum
{
    kFixedScriptMethodCount = 29,
    kUpdate = 0, kLateUpdate, kFixedUpdate, kAwake, kInternalAwake, kStartNoCoroutine, kMainNoCoroutine,
    kRenderObject, kOnEnable, kOnDisable, kOnDisableInternal, kCoroutineStart, kCoroutineMain, kRenderImageFilter,
    kDrawGizmos, kGUI, kValidateProperties, kSerializeNetView, kNetworkInstantiate, kOnDestroy, kAudioFilterRead,
    kOnDidApplyAnimationProperties
};

bool IsValidScriptType(int kind);
std::string FormatScriptTypeError(int kind, const std::string& className);
// The kind of a managed class as a script: 0, 1, -2, -4, -6 or -7.
int ComputeScriptType(MonoClass* klass);

// Engine class ID of a managed class (user scripts map to 114), -1 outside the engine hierarchy.
int GetClassIDFromScriptingClass(MonoClass* klass);
// Class ID the engine gives base class library types passed with messages (100000 Int32, ...), -1 otherwise.
int OutOfHierarchyClassIDForScriptingClass(MonoClass* klass);

typedef ScriptingMethodMono (*ScriptMethodValidateCallback)(const ScriptingMethodMono& method, MonoClass* scriptClass,
                                                           Object* owner);
void RegisterValidateMethodCallback(int slot, ScriptMethodValidateCallback callback, const char* name);
typedef void (*MonoRPCCallback)(const char* methodName);
void RegisterMonoRPC(MonoRPCCallback callback);

class MonoScriptCache
{
public:
    explicit MonoScriptCache(MonoClass* klass);

    void Retain();
    void Release();
    int RefCount() const { return m_RefCount; }

    MonoClass* klass;
    std::vector<ScriptingMethodMono> methods;
    int scriptType;
    // The class pointer's value: the registry key. Pointer-wide, so that two classes never share
    // it on a 64-bit host.
    intptr_t hash;
    bool isStateMachine;
    bool isSharedBetweenAnimators;
    // The class's script-field command queues, installed once by the first transfer that needs them.
    std::atomic<CachedSerializationData*> serializationData;

private:
    ~MonoScriptCache();
    std::atomic<int> m_RefCount;
};

// Builds the cache of a class; errors name the class and go to the owner's console context.
// The message slots follow the given handler's messages (none without a handler).
MonoScriptCache* CreateMonoScriptCache(MonoClass* klass, Object* owner, const MessageHandler* messages);
// The registered cache of the class, or a new one the caller retains.
MonoScriptCache* FindOrCreateMonoScriptCache(MonoClass* klass, Object* owner, const MessageHandler* messages);
// The same, retained for the caller (and registered) in one step; what components use.
MonoScriptCache* FindOrCreateAndRetainMonoScriptCache(MonoClass* klass, Object* owner, const MessageHandler* messages);
intptr_t GenerateMonoScriptCacheHash(MonoClass* klass);

// The registry of caches, one per class; it holds one reference on each registered cache.
// Registers the cache unless one is registered under its hash already.
void RegisterScriptCache(MonoScriptCache* cache);
MonoScriptCache* GetMonoScriptCache(intptr_t hash);
inline MonoScriptCache* GetRegisteredMonoScriptCache(intptr_t hash)
{
    return GetMonoScriptCache(hash);
}
// After a release: a registered cache that only the registry still holds is dropped and destroyed.
void NotifyScriptCacheRelease(intptr_t hash);
// Appends every registered cache.
void GetAllMonoScriptCaches(dynamic_array<MonoScriptCache*>& caches);

// The method takes exactly `count` parameters, each of the expected class or a base of it (an
// object parameter takes anything); otherwise an error naming the class, the method and the
// expected signature, and false.
bool CheckMethodParameters(const ScriptingMethodMono& method, MonoClass* scriptClass, MonoClass* const* expected,
                           int count, Object* owner);
bool Check1MethodParameters(const ScriptingMethodMono& method, MonoClass* scriptClass, MonoClass* a, Object* owner);
bool Check2MethodParameters(const ScriptingMethodMono& method, MonoClass* scriptClass, MonoClass* a, MonoClass* b,
                            Object* owner);
bool Check3MethodParameters(const ScriptingMethodMono& method, MonoClass* scriptClass, MonoClass* a, MonoClass* b,
                            MonoClass* c, Object* owner);
bool Check4MethodParameters(const ScriptingMethodMono& method, MonoClass* scriptClass, MonoClass* a, MonoClass* b,
                            MonoClass* c, MonoClass* d, Object* owner);

ScriptingMethodMono RenderImageFilterValidateCallback(const ScriptingMethodMono& method, MonoClass* klass, Object* owner);
ScriptingMethodMono SerializeNetViewValidateCallback(const ScriptingMethodMono& method, MonoClass* klass, Object* owner);
ScriptingMethodMono NetworkInstantiateValidateCallback(const ScriptingMethodMono& method, MonoClass* klass,
                                                       Object* owner);
ScriptingMethodMono AudioFilterReadValidateCallback(const ScriptingMethodMono& method, MonoClass* klass, Object* owner);

namespace LazyScriptCache
{
ScriptingMethodMono FindAndCacheMethod(MonoClass* klass, const char* name);
void ClearCache();
size_t GetCachedCount();
// Hash of a method name under which the cache files it.
uint32_t HashMethodName(const char* name);
// Replaces the name hash (null restores it) and empties the cache; lets tests force collisions.
typedef uint32_t (*NameHashFunction)(const char* name);
void SetNameHashFunction(NameHashFunction function);
} // namespace LazyScriptCache

namespace Scripting
{
inline ScriptingMethodMono FindMethodCached(MonoClass* klass, const char* name)
{
    return LazyScriptCache::FindAndCacheMethod(klass, name);
}
} // namespace Scripting
