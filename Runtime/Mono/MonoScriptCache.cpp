/*
 * Builds tables of the methods that engine messages call on a script class, so that a call goes by
 * slot and not by name. CreateMonoScriptCache classifies the class, gathers its instance methods,
 * fills the fixed slots and then the message slots, and logs and drops methods whose signature
 * does not fit. Retain puts a cache into a registry keyed by class address, and Release takes it
 * out once only the registry's reference is left. LazyScriptCache separately remembers single
 * searches by class and name. Both stores are emptied when the domain unloads.
 */
#include "Runtime/Mono/MonoScriptCache.h"

#include <string.h>

#include <map>
#include <unordered_map>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/MurmurHash.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMethodFilter.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Objects/Object.h"

namespace
{
const int kCacheErrorMode = 0x804;
const int kCacheWarningMode = 0x200;
// The native class ID that script classes map to when no closer native class fits.
const int kDavaVurudirovClassID = 114;

// The position in this list is the slot number, so the order must match the slot constants.
// "Start" and "Main" stand twice because each has a coroutine slot and a plain one. Null names are
// skipped until RegisterValidateMethodCallback fills them.
const char* s_FixedMethodNames[kFixedScriptMethodCount] = {
    "Update", "LateUpdate", "FixedUpdate", "Awake", "__internalAwake", "Start", "Main", "OnRenderObject", "OnEnable",
    "OnDisable", "OnDisableINTERNAL", "Start", "Main", "OnRenderImage", "OnDrawGizmos", "OnGUI", "OnValidate",
    "OnSerializeNetworkView", "OnNetworkInstantiate", "OnDestroy", "OnAudioFilterRead",
    "OnDidApplyAnimationProperties", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
// Runs parallel to s_FixedMethodNames: entry 13 checks "OnRenderImage", 17
// "OnSerializeNetworkView", 18 "OnNetworkInstantiate" and 20 "OnAudioFilterRead". Slots with null,
// and those past the end of the list, get the default check for no parameters.
ScriptMethodValidateCallback s_ValidateCallbacks[kFixedScriptMethodCount] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, &RenderImageFilterValidateCallback, nullptr, nullptr, nullptr, &SerializeNetViewValidateCallback,
    &NetworkInstantiateValidateCallback, nullptr, &AudioFilterReadValidateCallback};
MonoRPCCallback s_RPCCallback = nullptr;

// The last release of a cache can come from the loading and clean-up paths of objects, off the
// main thread: every registry change happens under this (recursive) lock.
Mutex& RegistryMutex()
{
    static Mutex mutex;
    return mutex;
}

// Maps a class hash to its cache. An entry stands for the reference a cache is constructed with;
// adding the entry does not raise the count.
std::map<intptr_t, MonoScriptCache*>& Registry()
{
    static std::map<intptr_t, MonoScriptCache*> registry;
    return registry;
}

int InstanceIDOf(Object* owner)
{
    return owner ? owner->GetInstanceID() : 0;
}

int ManagerInstanceID()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->GetInstanceID() : 0;
}

void LogCacheError(const std::string& text, Object* owner)
{
    DebugStringToFile(text, 0, __FILE__, __LINE__, kCacheErrorMode, InstanceIDOf(owner), ManagerInstanceID());
}

MonoClass* ParameterClass(const ScriptingMethodMono& method, int n)
{
    return mono_class_from_mono_type(scripting_method_get_nth_argumenttype(method, n));
}

// Only the exact return type System.Collections.IEnumerator counts, so a method declared to return
// a generic or derived enumerator is not taken for a coroutine.
bool ReturnsEnumerator(const ScriptingMethodMono& method)
{
    MonoClass* returned = mono_class_from_mono_type(scripting_method_get_returntype(method));
    MonoClass* enumerator = mono_class_from_name(mono_get_corlib(), "System.Collections", "IEnumerator");
    return returned && returned == enumerator;
}

MonoClass* EngineClass(const char* name)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->GetBuiltinMonoClass(name, true) : nullptr;
}

// Instance methods of the class and its parents up to the managed engine Object; the most derived
// definition of each name wins, and within one class the first of that name.
std::map<std::string, ScriptingMethodMono> CollectInstanceMethods(MonoClass* klass)
{
    std::vector<ScriptingMethodMono> all;
    MonoClass* stop = GetCoreScriptingClasses().object;
    // The list runs from the class itself up to its parents. The stop test follows the collecting,
    // so the methods of the managed Object are included; if that class is unknown, the walk goes
    // on to the root.
    for (MonoClass* current = klass; current; current = mono_class_get_parent(current))
    {
        scripting_class_get_methods(current, all);
        if (current == stop)
            break;
    }
    std::map<std::string, ScriptingMethodMono> byName;
    // Walking backwards lets the most derived method be written last. With Update in both a class
    // and its parent, the list holds the child's first, so the parent's is stored and then
    // overwritten.
    for (size_t i = all.size(); i-- > 0;)
        if (all[i].isInstance)
            byName[mono_method_get_name(all[i].method)] = all[i];
    return byName;
}
} // namespace

bool IsValidScriptType(int kind)
{
    return kind == 0 || kind == 1 || kind == 2;
}

// An empty class name is shown as "Unknown". Kinds without a message, the valid ones among them,
// give an empty text.
std::string FormatScriptTypeError(int kind, const std::string& className)
{
    const std::string name = className.empty() ? "Unknown" : className;
    switch (kind)
    {
        case kScriptTypeScriptMissing: return "The referenced script on this Behaviour is missing!";
        case kScriptTypeClassIsGeneric:
            return "The class named '" + name + "' is generic. Generic DavaVurudirovs are not supported!";
        case kScriptTypeClassIsInterface:
            return "The class named '" + name + "' is an interface. The script can't be an interface!";
        case kScriptTypeClassIsAbstract:
            return "The class named '" + name + "' is abstract. The script class can't be abstract!";
        case kScriptTypeClassNotFound: return "The class named '" + name + "' does not exist!";
        case kScriptTypeNothingDerived:
            return "The class named '" + name + "' is not derived from DavaVurudirov or ScriptableObject!";
        case kScriptTypeNotInitialized: return "The class named '" + name + "' is not yet initialized!";
        default: return std::string();
    }
}

int ComputeScriptType(MonoClass* klass)
{
    // A null class means a missing script here; MonoScript::GetScriptType handles its own null
    // class earlier and reports it as not found.
    if (!klass)
        return kScriptTypeScriptMissing;
    // Tested before the generic check, so a class that is both abstract and generic is reported as
    // abstract.
    if (scripting_class_is_abstract(klass))
        return kScriptTypeClassIsAbstract;
    // Covers both the open definition, such as Foo<T>, and a closed one, such as Foo<int>.
    if (scripting_class_is_generic(klass) || scripting_class_is_inflated(klass))
        return kScriptTypeClassIsGeneric;
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // A core class that is not loaded is null, and its test is skipped.
    if (core.davaVurudirov && scripting_class_has_parent(klass, core.davaVurudirov))
        return kScriptTypeDavaVurudirovDerived;
    if (core.scriptableObject && scripting_class_has_parent(klass, core.scriptableObject))
        return kScriptTypeScriptableObjectDerived;
    return kScriptTypeNothingDerived;
}

int GetClassIDFromScriptingClass(MonoClass* klass)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // Classes outside the managed Object hierarchy have no native ID and give -1, which callers
    // must tell apart from the valid ID 0.
    if (!klass || !core.object || !scripting_class_has_parent(klass, core.object))
        return -1;
    const bool isScript = (core.davaVurudirov && scripting_class_has_parent(klass, core.davaVurudirov)) ||
                          (core.scriptableObject && scripting_class_has_parent(klass, core.scriptableObject));
    for (MonoClass* current = klass; current; current = mono_class_get_parent(current))
    {
        std::string name = mono_class_get_name(current);
        // ScriptableObject shares the native script class, so its name is replaced before the
        // lookup.
        if (name == "ScriptableObject" && strcmp(mono_class_get_namespace(current), "OstraEngine") == 0)
            name = "DavaVurudirov";
        const int id = Object::StringToClassID(name.c_str());
        if (id >= 0)
        {
            const bool engineScript = IsDerivedFromImpl::IsDerivedFrom(id, kDavaVurudirovClassID);
            // Guards against chance name matches. If a script is named like a native class that is
            // no script, say Camera, that ID is refused and the walk goes on to the parent.
            if (engineScript == isScript)
                return id;
        }
        if (current == core.object)
            break;
    }
    // Reached when no ancestor has a fitting ID: scripts fall back to 114, other engine objects to
    // 0.
    return isScript ? kDavaVurudirovClassID : 0;
}

// Gives IDs from 100000 up to parameter types that have no native class, in the numbering that
// parameterClassId uses. The null test matters because EngineClass may give null, which would
// otherwise equal a null klass.
int OutOfHierarchyClassIDForScriptingClass(MonoClass* klass)
{
    if (!klass)
        return -1;
    MonoImage* corlib = mono_get_corlib();
    if (klass == mono_class_from_name(corlib, "System", "Int32"))
        return 100000;
    if (klass == mono_class_from_name(corlib, "System", "Boolean"))
        return 100001;
    if (klass == mono_class_from_name(corlib, "System", "Single"))
        return 100002;
    if (klass == EngineClass("Collision"))
        return 100004;
    if (klass == EngineClass("Collision2D"))
        return 100007;
    return -1;
}

void RegisterValidateMethodCallback(int slot, ScriptMethodValidateCallback callback, const char* name)
{
    if (slot < 0 || slot >= kFixedScriptMethodCount)
        return;
    // Callback and name change together, and a null callback brings back the default check. The
    // name pointer is kept, not copied, so the text must outlive the table. Caches built earlier
    // keep their methods.
    s_ValidateCallbacks[slot] = callback;
    s_FixedMethodNames[slot] = name;
}

void RegisterMonoRPC(MonoRPCCallback callback)
{
    s_RPCCallback = callback;
}

// ---- The cache object and the registry

MonoScriptCache::MonoScriptCache(MonoClass* k)
    : klass(k), scriptType(kScriptTypeNotInitialized), hash(GenerateMonoScriptCacheHash(k)), isStateMachine(false),
      isSharedBetweenAnimators(false), serializationData(nullptr), m_RefCount(1)
{
}

MonoScriptCache::~MonoScriptCache()
{
    DeleteCachedSerializationData(serializationData.load());
}

// Counts before registering, so that Retain does not show the registry a cache with a count of 1,
// which NotifyScriptCacheRelease would take as unused.
void MonoScriptCache::Retain()
{
    m_RefCount.fetch_add(1);
    RegisterScriptCache(this);
}

// A new cache starts at 1 and Retain makes it 2. Releasing brings it to 1,
// NotifyScriptCacheRelease sees that only the registry is left, erases the entry and calls Release
// again, which deletes the cache.
void MonoScriptCache::Release()
{
    const intptr_t key = hash;
    // Held through the nested calls, which lock again; this is why the lock has to be recursive.
    // It is a static object, so it can still be unlocked after the cache is deleted.
    Mutex::AutoLock lock(RegistryMutex());
    const int before = m_RefCount.fetch_sub(1);
    if (before == 1)
    {
        // Only reached for the registry's own reference or a cache never registered.
        auto it = Registry().find(key);
        // The entry may belong to another cache: after a domain unload a new class can sit at the
        // same address, and its entry must stay.
        if (it != Registry().end() && it->second == this)
            Registry().erase(it);
        delete this;
        return;
    }
    NotifyScriptCacheRelease(key);
}

// The address itself is the hash, so two living classes never share one.
intptr_t GenerateMonoScriptCacheHash(MonoClass* klass)
{
    return (intptr_t)klass;
}

namespace
{
// The classes behind the registered caches die with the domain, and a later class may reuse an
// address: the registry forgets every cache and lets go of its reference, so each cache lives on
// only as long as the components that still hold it.
void ForgetRegisteredScriptCaches()
{
    Mutex::AutoLock lock(RegistryMutex());
    std::map<intptr_t, MonoScriptCache*> registered;
    // The registry is emptied first, so the releases below find no entry there and the loop walks
    // a map that nobody else changes. A cache held by two components drops from 3 references to 2;
    // one held by nobody is deleted.
    registered.swap(Registry());
    for (const auto& entry : registered)
        entry.second->Release();
}
} // namespace

void RegisterScriptCache(MonoScriptCache* cache)
{
    if (!cache)
        return;
    Mutex::AutoLock lock(RegistryMutex());
    // Under the registry's lock: caches may be registered from the loading thread too.
    CallbackArray& unload = GlobalCallbacks::Get().unloadDomain;
    // Retain comes through here each time, so the callback is added only if it is not there yet.
    if (!unload.IsRegistered(&ForgetRegisteredScriptCaches))
        unload.Register(&ForgetRegisteredScriptCaches);
    // emplace keeps an existing entry, so registering the same cache again changes nothing.
    Registry().emplace(cache->hash, cache);
}

// The pointer comes without a reference of its own. A caller that wants to keep it must hold the
// registry lock until it has called Retain.
MonoScriptCache* GetMonoScriptCache(intptr_t hash)
{
    Mutex::AutoLock lock(RegistryMutex());
    auto it = Registry().find(hash);
    return it == Registry().end() ? nullptr : it->second;
}

void NotifyScriptCacheRelease(intptr_t hash)
{
    Mutex::AutoLock lock(RegistryMutex());
    auto it = Registry().find(hash);
    // More than one reference means a holder besides the registry, so the cache stays.
    if (it == Registry().end() || it->second->RefCount() > 1)
        return;
    MonoScriptCache* registered = it->second;
    // Erased before the release, since the release may delete the cache and the entry would then
    // point to freed memory.
    Registry().erase(it);
    registered->Release();
}

// Appends to the array without clearing it, and adds no references for the pointers.
void GetAllMonoScriptCaches(dynamic_array<MonoScriptCache*>& caches)
{
    Mutex::AutoLock lock(RegistryMutex());
    for (const auto& entry : Registry())
        caches.push_back(entry.second);
}

// A found cache is returned without a further reference, while a created one is not in the
// registry until somebody retains it.
MonoScriptCache* FindOrCreateMonoScriptCache(MonoClass* klass, Object* owner, const MessageHandler* messages)
{
    if (MonoScriptCache* cache = GetMonoScriptCache(GenerateMonoScriptCacheHash(klass)))
        return cache;
    return CreateMonoScriptCache(klass, owner, messages);
}

MonoScriptCache* FindOrCreateAndRetainMonoScriptCache(MonoClass* klass, Object* owner, const MessageHandler* messages)
{
    {
        // Found and retained under one lock: a release on another thread cannot end it in between.
        Mutex::AutoLock lock(RegistryMutex());
        if (MonoScriptCache* cache = GetMonoScriptCache(GenerateMonoScriptCacheHash(klass)))
        {
            cache->Retain();
            return cache;
        }
    }
    MonoScriptCache* cache = CreateMonoScriptCache(klass, owner, messages);
    // Brings the new cache to 2 references, the registry's and the caller's, so one Release by the
    // caller is enough to end it.
    cache->Retain();
    return cache;
}

MonoScriptCache* CreateMonoScriptCache(MonoClass* klass, Object* owner, const MessageHandler* messages)
{
    MonoScriptCache* cache = new MonoScriptCache(klass);
    cache->scriptType = ComputeScriptType(klass);
    // Classes that cannot be scripts still get a cache that tells their type, but no method slots;
    // scriptType must be checked before methods is indexed.
    if (cache->scriptType != kScriptTypeDavaVurudirovDerived && cache->scriptType != kScriptTypeScriptableObjectDerived)
        return cache;

    const int messageCount = messages ? (int)messages->GetMessageCount() : 0;
    // Fixed slots come first, then one slot for each message: message 3 sits at
    // kFixedScriptMethodCount + 3. Slots start empty, and an empty slot means there is nothing to
    // call. Without a message handler only the fixed part exists.
    cache->methods.assign((size_t)(kFixedScriptMethodCount + messageCount), ScriptingMethodMono());
    const std::map<std::string, ScriptingMethodMono> byName = CollectInstanceMethods(klass);
    const std::string className = mono_class_get_name(klass);
    auto lookup = [&byName](const char* name) {
        auto it = byName.find(name);
        return it == byName.end() ? ScriptingMethodMono() : it->second;
    };

    for (int slot = 0; slot < kFixedScriptMethodCount; ++slot)
    {
        const char* name = s_FixedMethodNames[slot];
        if (!name)
            continue;
        ScriptingMethodMono method = lookup(name);
        if (method.IsNull())
            continue;
        // A slot with its own callback skips the default checks entirely; the callback returns the
        // method to keep, or an empty one to refuse it.
        if (s_ValidateCallbacks[slot])
            method = s_ValidateCallbacks[slot](method, klass, owner);
        else if (scripting_method_get_argument_count(method) > 0)
        {
            LogCacheError("Script error (" + className + "): " + name + "() can not take parameters.", owner);
            method = ScriptingMethodMono();
        }
        else if (ReturnsEnumerator(method))
        {
            // A Start that returns IEnumerator is kept only in the coroutine slot and leaves the
            // plain one without an error, while an ordinary Start fills both. The same holds for
            // Main. In other slots a coroutine is an error.
            if (slot == kStartNoCoroutine || slot == kMainNoCoroutine)
                method = ScriptingMethodMono();
            else if (slot != kCoroutineStart && slot != kCoroutineMain)
            {
                LogCacheError("Script error (" + className + "): " + name + "() can not be a coroutine.", owner);
                method = ScriptingMethodMono();
            }
        }
        cache->methods[(size_t)slot] = method;
    }

    MonoClass* systemObject = mono_get_object_class();
    for (int id = 0; id < messageCount; ++id)
    {
        const MessageIdentifier* message = messages->MessageIDToMessageIdentifier(id);
        // Messages not meant for scripts keep an empty slot, even if the class has a method of
        // that name.
        if (!message || !message->HasOption(MessageIdentifier::kSendToScripts))
            continue;
        ScriptingMethodMono method = lookup(message->messageName);
        if (method.IsNull())
            continue;
        const std::string messageName = message->messageName;
        // This is only a warning; the method still goes through the checks below and may be
        // stored.
        if (messageName == "OnLevelWasLoaded")
        {
            const std::string text =
                messageName + " was found on " + className +
                "\nThis message has been deprecated and will be removed in a later version of Ostra.\nAdd a delegate "
                "to SceneManager.sceneLoaded instead to get notifications after scene loading has completed";
            DebugStringToFile(text, 0, __FILE__, __LINE__, kCacheWarningMode, InstanceIDOf(owner));
        }
        const std::string head = "Script error: " + messageName + "\n";
        const std::string tail = "The message will be ignored.";
        const int parameters = scripting_method_get_argument_count(method);
        // 0 means the message carries no parameter, lower positive values are native class IDs,
        // and values from 100000 up stand for types outside that hierarchy. A method without
        // parameters is accepted whatever the value is.
        const int c = message->parameterClassId;
        bool accepted = true;
        if (parameters >= 2)
        {
            LogCacheError(head + "The message must have 0 or 1 parameters.\n" + tail, owner);
            accepted = false;
        }
        else if (parameters == 1 && c == 0)
        {
            LogCacheError(head + "The message may not have any parameters.\n" + tail, owner);
            accepted = false;
        }
        else if (parameters == 1)
        {
            MonoClass* p = ParameterClass(method, 0);
            // A parameter of type System.Object can take any value, and the ID 100003 accepts
            // every parameter type.
            bool ok = p == systemObject || c == 100003;
            if (!ok && message->scriptParamName)
                ok = p == EngineClass(message->scriptParamName);
            if (!ok && c >= 0 && c < 100000)
            {
                const int parameterID = GetClassIDFromScriptingClass(p);
                // The parameter may be the message's class or one of its bases: what is sent must
                // derive from what the method declares, not the other way round.
                ok = parameterID >= 0 && IsDerivedFromImpl::IsDerivedFrom(c, parameterID);
            }
            if (!ok && c >= 100000)
                ok = OutOfHierarchyClassIDForScriptingClass(p) == c;
            if (!ok)
            {
                std::string expected;
                if (c >= 0 && c < 100000 && Object::ClassIDToString(c))
                    expected = Object::ClassIDToString(c);
                else if (message->scriptParamName)
                    expected = message->scriptParamName;
                LogCacheError(head + "This message parameter has to be of type: " + expected + "\n" + tail, owner);
                accepted = false;
            }
        }
        // A refused method leaves its slot empty, so the message is simply not delivered to this
        // class.
        if (accepted)
            cache->methods[(size_t)(kFixedScriptMethodCount + id)] = method;
    }

    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // Reports each instance method with the RPC attribute, whether it has a slot or not, whenever
    // a cache is built, so a name may be reported more than once. The text passed on lives only
    // until the loop ends; the callback must copy what it keeps.
    if (s_RPCCallback && core.rpc)
        for (const auto& entry : CollectInstanceMethods(klass))
            if (scripting_method_has_attribute(entry.second, core.rpc))
                s_RPCCallback(entry.first.c_str());
    cache->isStateMachine = core.stateMachineBehaviour && scripting_class_has_parent(klass, core.stateMachineBehaviour);
    cache->isSharedBetweenAnimators =
        core.sharedBetweenAnimatorsAttribute && scripting_class_has_attribute(klass, core.sharedBetweenAnimatorsAttribute);
    return cache;
}

// Requires the exact number of parameters and accepts or refuses the method as a whole. expected
// must hold count entries. Each refusal is logged against owner.
bool CheckMethodParameters(const ScriptingMethodMono& method, MonoClass* scriptClass, MonoClass* const* expected,
                           int count, Object* owner)
{
    const std::string head = std::string("Script error (") + mono_class_get_name(scriptClass) + "): " +
                             mono_method_get_name(method.method) + ".\n";
    if (scripting_method_get_argument_count(method) != count)
    {
        LogCacheError(head + "The function must have exactly " + std::to_string(count) +
                          " parameters.\nThe function will be ignored.",
                      owner);
        return false;
    }
    MonoClass* systemObject = mono_get_object_class();
    for (int i = 0; i < count; ++i)
    {
        MonoClass* parameter = ParameterClass(method, i);
        if (parameter == systemObject)
            continue;
        // The declared type may be the expected class or one of its parents, but not a child. An
        // expected class that is null matches nothing, so such a parameter passes only as
        // System.Object.
        if (expected[i] && (expected[i] == parameter || scripting_class_has_parent(expected[i], parameter)))
            continue;
        // The message lists all expected types, not just the one that failed, joined as in
        // "Single[] and Int32".
        std::string names;
        for (int n = 0; n < count; ++n)
        {
            if (n)
                names += " and ";
            names += expected[n] ? mono_class_get_name(expected[n]) : "";
        }
        LogCacheError(std::string("Script error(") + mono_class_get_name(scriptClass) + "): " +
                          mono_method_get_name(method.method) + ".\nThe function parameters have to be of type: " +
                          names + ".\nThe function will be ignored.",
                      owner);
        return false;
    }
    return true;
}

// This and the next three only pack their classes into an array in parameter order.
bool Check1MethodParameters(const ScriptingMethodMono& method, MonoClass* scriptClass, MonoClass* a, Object* owner)
{
    MonoClass* expected[1] = {a};
    return CheckMethodParameters(method, scriptClass, expected, 1, owner);
}

bool Check2MethodParameters(const ScriptingMethodMono& method, MonoClass* scriptClass, MonoClass* a, MonoClass* b,
                            Object* owner)
{
    MonoClass* expected[2] = {a, b};
    return CheckMethodParameters(method, scriptClass, expected, 2, owner);
}

bool Check3MethodParameters(const ScriptingMethodMono& method, MonoClass* scriptClass, MonoClass* a, MonoClass* b,
                            MonoClass* c, Object* owner)
{
    MonoClass* expected[3] = {a, b, c};
    return CheckMethodParameters(method, scriptClass, expected, 3, owner);
}

bool Check4MethodParameters(const ScriptingMethodMono& method, MonoClass* scriptClass, MonoClass* a, MonoClass* b,
                            MonoClass* c, MonoClass* d, Object* owner)
{
    MonoClass* expected[4] = {a, b, c, d};
    return CheckMethodParameters(method, scriptClass, expected, 4, owner);
}

ScriptingMethodMono RenderImageFilterValidateCallback(const ScriptingMethodMono& method, MonoClass* klass, Object* owner)
{
    MonoClass* renderTexture = GetCoreScriptingClasses().renderTexture;
    MonoClass* expected[2] = {renderTexture, renderTexture};
    return CheckMethodParameters(method, klass, expected, 2, owner) ? method : ScriptingMethodMono();
}

ScriptingMethodMono NetworkInstantiateValidateCallback(const ScriptingMethodMono& method, MonoClass* klass,
                                                       Object* owner)
{
    MonoClass* expected[1] = {GetCoreScriptingClasses().networkMessageInfo};
    return CheckMethodParameters(method, klass, expected, 1, owner) ? method : ScriptingMethodMono();
}

ScriptingMethodMono SerializeNetViewValidateCallback(const ScriptingMethodMono& method, MonoClass* klass, Object* owner)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    MonoClass* expected[2] = {core.bitStream, core.networkMessageInfo};
    // One parameter is enough, and it must then accept the bit stream. Any other count is checked
    // against 2, so methods with 0 or 3 parameters are refused with the error for exactly 2.
    const int count = scripting_method_get_argument_count(method) == 1 ? 1 : 2;
    return CheckMethodParameters(method, klass, expected, count, owner) ? method : ScriptingMethodMono();
}

ScriptingMethodMono AudioFilterReadValidateCallback(const ScriptingMethodMono& method, MonoClass* klass, Object* owner)
{
    MonoImage* corlib = mono_get_corlib();
    // Expects a one-dimensional float array followed by an int.
    MonoClass* expected[2] = {mono_array_class_get(mono_class_from_name(corlib, "System", "Single"), 1),
                              mono_class_from_name(corlib, "System", "Int32")};
    return CheckMethodParameters(method, klass, expected, 2, owner) ? method : ScriptingMethodMono();
}

// ---- The by-name cache

namespace LazyScriptCache
{
namespace
{
const uint32_t kNameSeed = 0xD00DD00D;

uint32_t MurmurNameHash(const char* name)
{
    return MurmurHash2A(name, (int)strlen(name), kNameSeed);
}
NameHashFunction s_NameHash = &MurmurNameHash;

struct Key
{
    MonoClass* klass;
    uint32_t hash;
    bool operator==(const Key& o) const { return klass == o.klass && hash == o.hash; }
};
struct KeyHash
{
    // Hashes the two fields only: the struct's padding holds no defined bytes.
    size_t operator()(const Key& key) const
    {
        // On a 64-bit build this is 8 + 4 = 12 bytes, while the struct itself takes 16.
        uint8_t bytes[sizeof(uintptr_t) + sizeof(uint32_t)];
        const uintptr_t klass = (uintptr_t)key.klass;
        memcpy(bytes, &klass, sizeof(klass));
        memcpy(bytes + sizeof(klass), &key.hash, sizeof(key.hash));
        return MurmurHash2A(bytes, (int)sizeof(bytes), 0x1A21CAC4);
    }
};
struct Entry
{
    std::string name;
    ScriptingMethodMono method;
};
// Entries sharing a key keep their names: a hash collision must never hand out another method.
typedef std::unordered_map<Key, std::vector<Entry>, KeyHash> Map;

// Null stands for an empty cache, and Cache() builds the map when it is next needed. No lock
// guards it, unlike the registry above, so callers must not use it from two threads at once.
Map* gMethodCache = nullptr;

void RegisterClearCallbacks()
{
    // Method pointers die with the script assemblies: every reload and every domain unload empties
    // the map, all of it.
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    if (!callbacks.didReloadMonoDomain.IsRegistered(&ClearCache))
        callbacks.didReloadMonoDomain.Register(&ClearCache);
    if (!callbacks.unloadDomain.IsRegistered(&ClearCache))
        callbacks.unloadDomain.Register(&ClearCache);
}

// Registers the clear callbacks at start-up and takes them out again (and frees the map) at exit.
struct LazyCacheLifetime
{
    LazyCacheLifetime() { RegisterClearCallbacks(); }
    ~LazyCacheLifetime()
    {
        // The callbacks are taken out before the map is freed, so that neither can call into this
        // cache after exit has begun.
        GlobalCallbacks& callbacks = GlobalCallbacks::Get();
        callbacks.didReloadMonoDomain.Unregister(&ClearCache);
        callbacks.unloadDomain.Unregister(&ClearCache);
        ClearCache();
    }
};
LazyCacheLifetime s_LazyCacheLifetime;

Map& Cache()
{
    if (gMethodCache == nullptr)
    {
        // The callback arrays may have been cleared since start-up.
        RegisterClearCallbacks();
        gMethodCache = new Map();
    }
    return *gMethodCache;
}
} // namespace

uint32_t HashMethodName(const char* name)
{
    return s_NameHash(name);
}

void SetNameHashFunction(NameHashFunction function)
{
    // Null brings back the default. The map is emptied because its keys were made with the former
    // function and would no longer be found.
    s_NameHash = function ? function : &MurmurNameHash;
    ClearCache();
}

ScriptingMethodMono FindAndCacheMethod(MonoClass* klass, const char* name)
{
    // Creates an empty list for a new key. The reference stays valid while the map grows, but not
    // across ClearCache, so the search below must not empty the cache.
    std::vector<Entry>& entries = Cache()[Key{klass, HashMethodName(name)}];
    for (const Entry& entry : entries)
        if (entry.name == name)
            return entry.method;
    ScriptingMethodMono method =
        Scripting::GetMethodWithSearchOptions(klass, name, ScriptingMethodFiltering::kInstanceMethodsOnly);
    // Failed searches are stored as empty methods too, so asking again for a missing name costs no
    // second search.
    entries.push_back(Entry{name, method});
    return method;
}

void ClearCache()
{
    // Frees the whole map, so methods found earlier must be asked for again; calling this with no
    // map does nothing.
    delete gMethodCache;
    gMethodCache = nullptr;
}

// Counts entries and not keys: two names with colliding hashes count as 2, and remembered failures
// count as well. Asking creates the map if there is none.
size_t GetCachedCount()
{
    size_t count = 0;
    for (const auto& bucket : Cache())
        count += bucket.second.size();
    return count;
}
} // namespace LazyScriptCache
