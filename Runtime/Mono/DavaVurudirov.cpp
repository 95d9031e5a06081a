/*
 * Binds a native component to a managed script instance and forwards engine events to it.
 * SetScript or SetClass picks a class, RebuildMonoInstance takes the shared script cache and its
 * method table and creates or adopts the instance, and later calls look methods up by slot through
 * GetMethod. AddToManager joins the update lists and runs Awake and OnEnable; Start runs once,
 * before the first update, GUI or render call. Script code may destroy its own object, so
 * IsInstanceValid is tested again after calls into it. Coroutines live in m_ActiveCoroutines and
 * are stopped on deactivation and before the object goes.
 */
#include "Runtime/Mono/DavaVurudirov.h"

#include <string.h>

#include "Runtime/Foundation/Startup/AnimationBindingInterface.h"
#include "Runtime/Foundation/Startup/IAudio.h"
#include "Runtime/Foundation/Startup/IMGUIInterface.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMethodFilter.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Objects/PersistentManagerInterface.h"
#include "Runtime/ObjectModel/Services/DelayedCallManager.h"
#include "Runtime/Networking/WWWDelayCall.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/SafeBinaryRead.h"

namespace DavaVurudirovTransferDetail
{
// Tells Transfer whether this pass may have changed the script reference. A plain write answers
// false, so saving a component does not rebuild its instance.
template<class TransferFunction>
bool RebindsScript(TransferFunction& transfer)
{
    return transfer.IsReading();
}
// Chosen over the template for a remap. Such a pass can replace the script's ID without being an
// ordinary read, so it is asked whether it writes references back.
inline bool RebindsScript(RemapPPtrTransfer& transfer)
{
    return transfer.IsReadingPPtr();
}
// For other transfer kinds the root name does not matter, so this does nothing. The SafeBinaryRead
// overload below is the better match for that reader and takes precedence.
template<class TransferFunction>
void PrepareScriptRoot(TransferFunction&, MonoClass*)
{
}
// The stored tree of a script component names the script class at its root.
inline void PrepareScriptRoot(SafeBinaryRead& transfer, MonoClass* klass)
{
    transfer.OverrideRootTypeName(mono_class_get_name(klass));
}
} // namespace DavaVurudirovTransferDetail

IMPLEMENT_OBJECT_SERIALIZE(DavaVurudirov)

namespace
{
// A single null method that GetMethod can return by reference. Callers can then test IsNull on the
// result without first checking the table or the slot.
const ScriptingMethodMono kNoScriptMethod;
// Engine messages follow the fixed slots of the method table.
const int kFirstMessageSlot = kFixedScriptMethodCount;

// Delayed start: before every other call of the frame's passes, in the first of them.
const float kDelayedStartDelay = -10.0f;
// The call is registered for all three kinds of pass, so whichever comes first runs Start.
// m_DidStart makes a later attempt do nothing.
const int kDelayedStartMode = DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate |
                              DelayedCallManager::kRunStartupFrame;

const MessageHandler* ScriptMessageHandler()
{
    return GameObject::GetMessageHandlerPtr();
}

// Returns -1 when there is no message handler. Callers must test for a negative ID before adding
// it to kFirstMessageSlot, because -1 would land on the last fixed slot.
int ScriptMessageID(const char* name)
{
    const MessageHandler* handler = ScriptMessageHandler();
    return handler != nullptr ? handler->MessageNameToID(name) : -1;
}
} // namespace

// The list nodes are members that point back to this object, so joining or leaving a manager's
// list allocates nothing here. The component starts with no cache and no method table; the script
// is bound later.
DavaVurudirov::DavaVurudirov(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_ScriptCache(nullptr), m_Methods(nullptr), m_UpdateNode(this), m_FixedUpdateNode(this),
      m_LateUpdateNode(this), m_RenderObjectNode(this), m_GUINode(this), m_GUIState(nullptr), m_GUIDisplayTarget(1),
      m_DidAwake(false), m_DidStart(false), m_IsDestroying(false)
{
}

namespace
{
// Creates and destroys the per-object GUI state on behalf of this file. While it is null,
// GetObjectGUIState cannot create a state and DoGUI returns false.
const ScriptGUIStateFunctions* gScriptGUIStateFunctions = nullptr;
}

void SetScriptGUIStateFunctions(const ScriptGUIStateFunctions* functions)
{
    gScriptGUIStateFunctions = functions;
}

DavaVurudirov::~DavaVurudirov()
{
    // MainThreadCleanup normally released the cache already and nulled the pointer, so this second
    // release does nothing then. It matters for an object destroyed without that step.
    ReleaseScriptCache();
    if (m_GUIState != nullptr && gScriptGUIStateFunctions != nullptr)
        gScriptGUIStateFunctions->destroy(m_GUIState);
}

ObjectGUIState* DavaVurudirov::GetObjectGUIState()
{
    // Created on first use and kept until the destructor, so the GUI state survives from one GUI
    // event to the next. The result is null when no state functions are installed.
    if (m_GUIState == nullptr && gScriptGUIStateFunctions != nullptr)
        m_GUIState = gScriptGUIStateFunctions->create();
    return m_GUIState;
}

// Runs the script's GUI method for one layout type, skin and display, and returns what the GUI
// module reports. It is false when there is no instance, no GUI method, no GUI module or no state.
bool DavaVurudirov::DoGUI(int layoutType, int skinMode, int displayIndex)
{
    if (GetInstance() == nullptr || GetMethod(kGUI).IsNull())
        return false;
    // The GUI event can arrive before the first update, so Start is forced here. It runs script
    // code that may destroy the object, which is why the instance is validated below before the
    // GUI call.
    Start();
    IIMGUI* gui = GetIIMGUI();
    ObjectGUIState* state = GetObjectGUIState();
    if (gui == nullptr || state == nullptr || !IsInstanceValid())
        return false;
    return gui->DavaVurudirovDoGUI(displayIndex, *state, (GUILayoutType)layoutType, skinMode, GetMethod(kGUI),
                                   GetInstanceID());
}

// Binding ----------------------------------------------------------------------------------------

namespace
{
// The script asset when it is loaded, looked up without loading it; the loading thread may be
// integrating objects meanwhile.
MonoScript* LoadedComponentScript(PPtr<MonoScript> script)
{
    // The lock covers the ID lookup and the class check together. The ID may belong to an object
    // of another class, in which case the result is null rather than a wrong cast.
    LockObjectCreation();
    Object* loaded = Object::IDToPointer(script.GetInstanceID());
    MonoScript* found = loaded != nullptr && loaded->GetClassID() == MonoScript::GetClassIDStatic()
                            ? static_cast<MonoScript*>(loaded)
                            : nullptr;
    UnlockObjectCreation();
    return found;
}
} // namespace

std::string DavaVurudirov::GetScriptClassName() const
{
    // The loaded script asset's name, without loading it; else the bound class's.
    if (MonoScript* loaded = LoadedComponentScript(m_Script))
        return loaded->GetClassName();
    // Reached when the script asset is not in memory. With neither an asset nor a bound class the
    // name is an empty string.
    MonoClass* klass = GetClass();
    return klass != nullptr ? mono_class_get_name(klass) : std::string();
}

std::string DavaVurudirov::GetDebugDescription() const
{
    // For instance 42 running a script class Enemy this gives "id:42, script:Enemy".
    return "id:" + std::to_string(GetInstanceID()) + ", script:" + GetScriptClassName();
}

std::string DavaVurudirov::GetScriptFullClassName() const
{
    if (MonoScript* loaded = LoadedComponentScript(m_Script))
        return loaded->GetScriptFullClassName();
    MonoClass* klass = GetClass();
    if (klass == nullptr)
        return std::string();
    const char* nameSpace = mono_class_get_namespace(klass);
    // The dot is added only with a non-empty namespace: Game and Enemy give "Game.Enemy", while a
    // class in the global namespace gives plain "Enemy".
    std::string name = nameSpace != nullptr && nameSpace[0] != '\0' ? std::string(nameSpace) + "." : std::string();
    return name + mono_class_get_name(klass);
}

// Warns when no class is bound, and only while the world is playing. It is called after a binding
// attempt, so a bound class means there is nothing to report.
void DavaVurudirov::LogMissingScript()
{
    if (GetClass() != nullptr || !IsWorldPlaying())
        return;
    GameObject* gameObject = GetGameObjectPtr();
    std::string text = std::string("The referenced script on this Behaviour (Game Object '") +
                       (gameObject != nullptr ? gameObject->GetName() : "<null>") + "') is missing!";
    DebugStringToFile(text, 0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
}

namespace
{
// The script asset a component names. While a file loads, the asset may already be read but not
// yet integrated (it precedes the component in the file): it is taken from the loader then, since
// reading it again from inside a load is refused.
MonoScript* ResolveComponentScript(PPtr<MonoScript> script)
{
    // Tries the sources from cheapest to most costly: objects already in memory, then objects the
    // loader has read but not integrated, then the reference itself.
    const int id = script.GetInstanceID();
    if (id == 0)
        return nullptr;
    Object* object = Object::IDToPointer(id);
    if (object == nullptr)
        if (IPersistentManager* manager = GetIPersistentManager())
            object = manager->GetPartiallyLoadedObject(id);
    // An object of another class under this ID yields null, so the component is treated as having
    // no script.
    if (object != nullptr)
        return ObjectCastIfOfClass<MonoScript>(object);
    // Converting the reference to a pointer resolves it, which may load the asset. This is reached
    // only when neither lookup above found an object.
    return script;
}
} // namespace

void DavaVurudirov::SetScript(PPtr<MonoScript> script, MonoObject* instance)
{
    // Rebinding to the same script keeps the current instance and its field values. Transfer
    // relies on this: reading data that names the script already bound does not replace the
    // instance.
    if (script == m_Script)
    {
        LogMissingScript();
        return;
    }
    // The reference is stored before the rebuild, because the rebuild resolves m_Script again and
    // the warnings take the class name from it.
    m_Script = script;
    MonoScript* resolved = ResolveComponentScript(m_Script);
    RebuildMonoInstanceFromScriptChange(resolved != nullptr ? resolved->GetClass() : nullptr, instance);
    LogMissingScript();
}

// Binds by class rather than by script asset. When the script manager knows a usable asset for the
// class, the work goes through SetScript so that m_Script is recorded too; otherwise the class is
// bound directly.
void DavaVurudirov::SetClass(MonoClass* klass, MonoObject* instance)
{
    // A null class leaves the present binding as it is and at most logs the missing-script
    // warning.
    if (klass == nullptr)
    {
        LogMissingScript();
        return;
    }
    if (MonoScript* script = GetMonoScriptManager().FindRuntimeScript(klass))
    {
        const int kind = script->GetScriptType();
        const std::string name = mono_class_get_name(klass);
        if (!IsValidScriptType(kind))
            DebugStringToFile("Instance of " + name +
                                  " couldn't be created. The the script class needs to derive from ScriptableObject.",
                              0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        else if (script->GetClass() != nullptr)
        {
            SetScript(PPtr<MonoScript>(script), instance);
            return;
        }
        else
            DebugStringToFile("Instance of " + name + " couldn't be created. All script needs to successfully compile first!",
                              0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
    }
    RebuildMonoInstanceFromScriptChange(klass, instance);
}

void DavaVurudirov::RebuildMonoInstanceFromScriptChange(MonoClass* klass, MonoObject* instance)
{
    // Leaving the managers must come first: RemoveFromManager sends OnDisable and cancels the
    // delayed start through the old instance and method table. Joining again afterwards registers
    // the nodes according to the methods of the new class. A component that was not in the
    // managers stays out of them.
    const bool added = IsAddedToManager();
    if (added)
        RemoveFromManager();
    RebuildMonoInstance(klass, instance, ResolveComponentScript(m_Script));
    if (added)
        AddToManager();
}

void DavaVurudirov::RebuildMonoInstance()
{
    // Rebuilds from the stored script reference; the conversion to a pointer may load the asset.
    // Without a script, or with a script that has no class, the component ends up unbound.
    MonoScript* script = m_Script;
    RebuildMonoInstance(script != nullptr ? script->GetClass() : nullptr, nullptr, script);
}

// Drops the instance, the method table and the cache reference together. m_Methods points into the
// cache's own storage, so it must not outlive the retained cache.
void DavaVurudirov::ReleaseMonoInstance()
{
    if (GetCachedScriptingObject() != nullptr)
        SetCachedScriptingObject(nullptr);
    m_Methods = nullptr;
    ReleaseScriptCache();
}

void DavaVurudirov::ReleaseScriptCache()
{
    // Gives back the one reference taken by FindOrCreateAndRetainMonoScriptCache. Nulling the
    // pointer makes repeated calls harmless, as happens between MainThreadCleanup and the
    // destructor.
    if (m_ScriptCache != nullptr)
        m_ScriptCache->Release();
    m_ScriptCache = nullptr;
}

// Replaces the current binding. The old one is released first, so every early return below leaves
// the component without an instance and without a method table, and GetMethod then answers with
// the null method.
void DavaVurudirov::RebuildMonoInstance(MonoClass* klass, MonoObject* instance, MonoScript* script)
{
    ReleaseMonoInstance();
    // The class of the script asset wins over the class passed in; klass counts only when there is
    // no asset or the asset has no class.
    if (script != nullptr && script->GetClass() != nullptr)
        klass = script->GetClass();
    if (klass == nullptr)
        return;
    m_ScriptCache = FindOrCreateAndRetainMonoScriptCache(klass, this, ScriptMessageHandler());
    if (m_ScriptCache == nullptr)
        return;
    // For an unsuitable kind of class the cache stays retained, but m_Methods remains null and no
    // instance is made. GetClass-independent queries such as IsStateMachineBehaviour can still
    // read the cache.
    const int kind = m_ScriptCache->scriptType;
    if (!IsValidScriptType(kind))
    {
        if (IsWorldPlaying())
            DebugStringToFile(FormatScriptTypeError(kind, GetScriptFullClassName()), 0, __FILE__, __LINE__,
                              kLogModeWarning, GetInstanceID());
        return;
    }
    // Points at the first element of the cache's vector. GetMethod takes the bound from the same
    // vector, so the cache must stay retained while this pointer is set.
    m_Methods = m_ScriptCache->methods.empty() ? nullptr : m_ScriptCache->methods.data();
    // An instance supplied by the caller is only connected to this object; its constructor is not
    // run here.
    if (instance != nullptr)
    {
        Scripting::ConnectScriptingWrapperToObject(instance, this);
        return;
    }
    MonoObject* created = scripting_object_new(klass);
    if (created != nullptr)
    {
        // The wrapper is connected before the constructor runs, so that script code in the
        // constructor or in field initialisers can already reach this native object.
        Scripting::ConnectScriptingWrapperToObject(created, this);
        MonoException* exception = nullptr;
        mono_runtime_object_init_exception(created, &exception);
        // An exception in the constructor is logged but does not undo the binding: the wrapper
        // stays connected.
        if (exception != nullptr)
            Scripting::LogException(exception, GetInstanceID(), nullptr);
    }
    else if (IsWorldPlaying())
        DebugStringToFile("The script behaviour '" + GetScriptFullClassName() + "' could not be instantiated!", 0,
                          __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
}

// Looks up a cached method by slot. Fixed slots come first and engine messages follow from
// kFirstMessageSlot. A missing table, a negative slot or one past the end gives the null method,
// so callers need only IsNull.
const ScriptingMethodMono& DavaVurudirov::GetMethod(int slot) const
{
    if (m_Methods == nullptr || slot < 0 || (size_t)slot >= m_ScriptCache->methods.size())
        return kNoScriptMethod;
    return m_Methods[slot];
}

// Searches the class by name for instance methods, for names that have no slot, such as the ones
// StartCoroutine receives. Without an instance the result is a null method.
ScriptingMethodMono DavaVurudirov::FindMethod(const char* name) const
{
    if (GetInstance() == nullptr)
        return ScriptingMethodMono();
    return Scripting::GetMethodWithSearchOptions(GetClass(), name, ScriptingMethodFiltering::kInstanceMethodsOnly);
}

bool DavaVurudirov::IsScriptableObject() const
{
    // The kind is compared only together with a retained cache, so an unbound component is not
    // taken for a scriptable object.
    const int kind = GetScriptType();
    return m_ScriptCache != nullptr && (kind == 1 || kind == 2);
}

bool DavaVurudirov::IsStateMachineBehaviour() const
{
    return m_ScriptCache != nullptr && m_ScriptCache->isStateMachine;
}

// False without a cache, and for a state machine behaviour that is persistent and not shared
// between animators. An unshared asset of that sort does not run itself, while its non-persistent
// instances do.
bool DavaVurudirov::ShouldRunBehaviour() const
{
    if (m_ScriptCache == nullptr)
        return false;
    return !(IsStateMachineBehaviour() && !m_ScriptCache->isSharedBetweenAnimators && IsPersistent());
}

// The counterpart for objects that are not driven by the managers. Ordinary scripts qualify by
// being scriptable objects; state machine behaviours qualify when shared between animators or when
// not persistent.
bool DavaVurudirov::ShouldRunScriptableObject() const
{
    if (m_ScriptCache == nullptr)
        return false;
    if (!IsStateMachineBehaviour())
        return IsScriptableObject();
    if (m_ScriptCache->isSharedBetweenAnimators)
        return true;
    return !IsPersistent();
}

bool DavaVurudirov::IsInstanceValid(MonoObject* instance)
{
    // Checks that the wrapper is still connected to some native object; a managed object can
    // outlive the native one.
    return instance != nullptr && Scripting::GetCachedPtrFromScriptingWrapper(instance) != nullptr;
}

bool DavaVurudirov::IsInstanceValid() const
{
    // Stricter than the static form: the wrapper must point back to this very object, so an
    // instance connected elsewhere does not count.
    MonoObject* instance = GetInstance();
    return instance != nullptr && Scripting::GetCachedPtrFromScriptingWrapper(instance) == this;
}

// Lifecycle -----------------------------------------------------------------------------------------

void DavaVurudirov::CallAwake()
{
    // Set before any script code runs, so that Awake leading back into AddToManager or
    // AwakeFromLoad does not run it a second time.
    m_DidAwake = true;
    if (!GetMethod(kInternalAwake).IsNull())
        CallMethodInactive(GetMethod(kInternalAwake));
    // The internal step above may have destroyed the object or replaced its instance, so the
    // public Awake is not attempted then.
    if (!IsInstanceValid())
        return;
    // When Awake cannot be invoked or throws, the component is disabled, so it gets no further
    // updates. The validity test comes last because the call itself may have destroyed the object.
    const ScriptingMethodMono& awake = GetMethod(kAwake);
    if (!awake.IsNull() && !CallMethodInactive(awake) && IsInstanceValid())
        SetEnabled(false);
}

// Handles the cases AddToManager does not cover. An enabled component on an active object gets its
// Awake there; a disabled one on an active object, and a scriptable object, get it here before the
// base class continues.
void DavaVurudirov::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // The set of handled messages depends on the script, so the game object has to work it out
    // anew after loading.
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetSupportedMessagesDirty();
    if (GetInstance() != nullptr)
    {
        const bool run = ShouldRunBehaviour();
        if ((mode & 0x10) != 0 && IsActive() && run)
            CallMethodIfAvailable(kOnDidApplyAnimationProperties);
        if (!(run && GetEnabled() && IsActive()))
        {
            // These two are evaluated before CallAwake sets m_DidAwake. The second therefore stays
            // true below, and a scriptable object receives OnEnable once, right after its Awake.
            const bool a = run && !m_DidAwake && IsActive();
            const bool b = !m_DidAwake && ShouldRunScriptableObject();
            if (a || b)
            {
                CallAwake();
                if (!IsInstanceValid())
                    return;
            }
            if (b && !GetMethod(kOnEnable).IsNull())
            {
                CallMethodInactive(GetMethod(kOnEnable));
                if (!IsInstanceValid())
                    return;
            }
        }
    }
    Behaviour::AwakeFromLoad(mode);
}

namespace
{
// Callbacks installed from outside for image filters and render-object scripts. While they are
// null the matching script methods are simply not registered.
const ScriptImageEffectHooks* gScriptImageEffectHooks = nullptr;
const ScriptRenderObjectHooks* gScriptRenderObjectHooks = nullptr;
} // namespace

void SetScriptRenderObjectHooks(const ScriptRenderObjectHooks* hooks)
{
    gScriptRenderObjectHooks = hooks;
}

const ScriptRenderObjectHooks* GetScriptRenderObjectHooks()
{
    return gScriptRenderObjectHooks;
}

void SetScriptImageEffectHooks(const ScriptImageEffectHooks* hooks)
{
    gScriptImageEffectHooks = hooks;
}

const ScriptImageEffectHooks* GetScriptImageEffectHooks()
{
    return gScriptImageEffectHooks;
}

void DavaVurudirov::AddToManager()
{
    // Without an instance, or for a persistent state machine behaviour that is not shared, nothing
    // is registered and no script code runs.
    if (GetInstance() == nullptr || !ShouldRunBehaviour())
        return;
    // Scheduled before Awake runs. Updates also call Start themselves, so this covers scripts that
    // have a Start or Main method but no update method.
    if (!GetMethod(kCoroutineStart).IsNull() || !GetMethod(kCoroutineMain).IsNull())
        if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
            delayed->CallDelayed(&DavaVurudirov::DelayedStartCall, PPtr<Object>(this), kDelayedStartDelay, nullptr,
                                 0.0f, nullptr, kDelayedStartMode);
    // The nodes join their lists before Awake and OnEnable are called. If either call disables the
    // component, the removal then finds its nodes already in place.
    AddBehaviourCallbacksToManagers();
    if (!m_DidAwake)
    {
        // Awake may destroy the object or disable the component, also through CallAwake's own
        // handling of an exception. OnEnable and the later registrations are skipped then.
        CallAwake();
        if (!IsInstanceValid() || !GetEnabled())
            return;
    }
    if (!GetMethod(kOnEnable).IsNull())
    {
        CallMethodIfAvailable(kOnEnable);
        if (!IsInstanceValid() || !GetEnabled())
            return;
    }
    // Comes last, so image filters and the audio unit are connected only for a component that
    // survived Awake and OnEnable enabled.
    AddExternalDependencyCallbacksToManagers();
}

void DavaVurudirov::AddExternalDependencyCallbacksToManagers()
{
    AddImageEffectCallbacksToManagers();
    // Lifts the bypass that RemoveFromManager sets when the component is disabled. It also creates
    // the audio filter on the first enabling, since SetByPassOnDSP goes through GetOrCreateDSP.
    SetByPassOnDSP(false);
}

FMOD::DSP* DavaVurudirov::GetOrCreateDSP()
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return nullptr;
    // A filter is made only for an active component whose script has the audio callback. One that
    // exists already is reused without these tests.
    if (m_AudioFilter == nullptr)
    {
        if (!HaveAudioCallback() || !IsActive())
            return nullptr;
        m_AudioFilter = audio->CreateAudioCustomFilter(this);
    }
    return audio->GetOrCreateDSPFromCustomFilter(m_AudioFilter);
}

// Unlike GetOrCreateDSP this creates nothing, which lets RemoveFromManager bypass an existing unit
// without making a new one.
FMOD::DSP* DavaVurudirov::GetDSP() const
{
    IAudio* audio = GetIAudio();
    return audio != nullptr && m_AudioFilter != nullptr ? audio->GetDSPFromAudioCustomFilter(m_AudioFilter) : nullptr;
}

bool DavaVurudirov::HaveAudioCallback() const
{
    return m_Methods != nullptr && !GetMethod(kAudioFilterRead).IsNull();
}

void DavaVurudirov::SetByPassOnDSP(bool bypass)
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return;
    if (FMOD::DSP* dsp = GetOrCreateDSP())
        audio->SetBypassOnDSP(dsp, bypass);
}

void DavaVurudirov::AddImageEffectCallbacksToManagers()
{
    // An image filter needs three things: the script method, the installed hook and a camera on
    // the same game object.
    const ScriptingMethodMono& method = GetMethod(kRenderImageFilter);
    if (method.IsNull() || gScriptImageEffectHooks == nullptr || gScriptImageEffectHooks->addImageFilter == nullptr)
        return;
    const GameObject* go = GetGameObjectPtr();
    if (go == nullptr || go->QueryComponentExactTypeImplementation(kClassID_Camera) == nullptr)
        return;
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    // The two attributes on the method decide how the filter is registered. If the core classes
    // are not available, both count as absent.
    const bool toLDR = core != nullptr && scripting_method_has_attribute(method, core->imageEffectTransformsToLDR);
    const bool afterOpaque = core != nullptr && scripting_method_has_attribute(method, core->imageEffectOpaque);
    gScriptImageEffectHooks->addImageFilter(*this, toLDR, afterOpaque);
}

void DavaVurudirov::RenderImageFilter(Object* source, Object* destination)
{
    // Called once per filter pass with the source and destination. Start may not have run yet and
    // may destroy the object, so the instance is validated again after it.
    if (!ShouldRunBehaviour() || GetInstance() == nullptr)
        return;
    Start();
    const ScriptingMethodMono& method = GetMethod(kRenderImageFilter);
    if (!IsInstanceValid() || method.IsNull())
        return;
    ScriptingInvocation invocation(GetInstance(), method);
    invocation.arguments.AddObject(Scripting::ScriptingWrapperFor(source));
    invocation.arguments.AddObject(Scripting::ScriptingWrapperFor(destination));
    invocation.objectInstanceIDContextForException = GetInstanceID();
    invocation.logException = true;
    invocation.Invoke();
}

// Joins only the lists whose methods the script defines, so an empty script costs nothing per
// frame. A component without a script asset uses execution order 0.
void DavaVurudirov::AddBehaviourCallbacksToManagers()
{
    MonoScript* script = m_Script;
    const int order = script != nullptr ? script->GetExecutionOrder() : 0;
    if (!GetMethod(kUpdate).IsNull())
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (!GetMethod(kFixedUpdate).IsNull())
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (!GetMethod(kLateUpdate).IsNull())
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    if (!GetMethod(kRenderObject).IsNull() && gScriptRenderObjectHooks != nullptr &&
        gScriptRenderObjectHooks->addRenderObjectScript != nullptr)
        gScriptRenderObjectHooks->addRenderObjectScript(m_RenderObjectNode);
    if (!GetMethod(kGUI).IsNull())
    {
        IIMGUI* gui = GetIIMGUI();
        if (gui == nullptr)
        {
            printf_console("OnGUI function detected on DavaVurudirov, but not called, because IMGUI module is stripped.\n");
        }
        else
        {
            // The display choice belongs to the class, so it is read again each time the component
            // joins the GUI list.
            m_GUIDisplayTarget = gui->QueryGUIDisplayTarget(GetClass());
            gui->AddGUIScript(m_GUINode);
        }
    }
}

void DavaVurudirov::UnlinkFromManagers()
{
    // Takes every node out, whether or not the script had the matching method. Script callbacks
    // are not involved, so MainThreadCleanup can use it as well.
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    m_GUINode.RemoveFromList();
}

void DavaVurudirov::RemoveFromManager()
{
    // Unlinking comes first, so the component is out of the update lists before OnDisable runs
    // script code.
    UnlinkFromManagers();
    // A disabled script filter passes its blocks through; its unit stays in the chain.
    if (IAudio* audio = GetIAudio())
        if (FMOD::DSP* dsp = GetDSP())
            audio->SetBypassOnDSP(dsp, true);
    if (GetInstance() != nullptr && !GetMethod(kRenderImageFilter).IsNull() && gScriptImageEffectHooks != nullptr &&
        gScriptImageEffectHooks->removeImageFilter != nullptr)
    {
        // Mirrors the camera test used when the filter was added, so that components that never
        // registered are not removed.
        const GameObject* go = GetGameObjectPtr();
        if (go != nullptr && go->QueryComponentExactTypeImplementation(kClassID_Camera) != nullptr)
            gScriptImageEffectHooks->removeImageFilter(*this);
    }
    if (!ShouldRunBehaviour() || GetInstance() == nullptr)
        return;
    // OnDisable pairs with Awake: a component that never woke does not receive it. The instance is
    // tested before each call because the first may destroy the object.
    if (IsInstanceValid() && m_DidAwake && !GetMethod(kOnDisable).IsNull())
        CallMethodInactive(GetMethod(kOnDisable));
    if (IsInstanceValid() && m_DidAwake && !GetMethod(kOnDisableInternal).IsNull())
        CallMethodInactive(GetMethod(kOnDisableInternal));
    // Drops a start that is still pending, so a component disabled before its first pass does not
    // start while disabled. Enabling it again schedules a new one.
    if (IsInstanceValid() && (!GetMethod(kCoroutineStart).IsNull() || !GetMethod(kCoroutineMain).IsNull()))
        if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
            delayed->CancelCallDelayed(PPtr<Object>(this), &DavaVurudirov::DelayedStartCall, nullptr, nullptr);
}

void DavaVurudirov::Deactivate(DeactivateOperation operation)
{
    // Coroutines stop when the object is deactivated, not when the component is merely disabled:
    // RemoveFromManager does not touch them.
    StopAllCoroutines();
    Behaviour::Deactivate(operation);
}

void DavaVurudirov::WillDestroyComponent()
{
    // The flag catches a script that destroys the same object again from its own OnDisable or
    // OnDestroy. The nested call is logged and ignored, so the callbacks are not sent twice.
    if (m_IsDestroying)
    {
        DebugStringToFile("DestroyImmediate should not be called on the same game object when destroying a "
                          "DavaVurudirov",
                          0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    m_IsDestroying = true;
    if (GetInstance() == nullptr || !m_DidAwake)
        return;
    // Scriptable objects are not in the managers, so they get their OnDisable here. Ordinary
    // components receive it from RemoveFromManager.
    if (IsScriptableObject())
    {
        if (!GetMethod(kOnDisable).IsNull())
            CallMethodInactive(GetMethod(kOnDisable));
        if (IsInstanceValid() && !GetMethod(kOnDisableInternal).IsNull())
            CallMethodInactive(GetMethod(kOnDisableInternal));
    }
    if (IsInstanceValid() && !GetMethod(kOnDestroy).IsNull())
        CallMethodInactive(GetMethod(kOnDestroy));
}

// Sends OnDisable before a scriptable object is unloaded. The result is false only if the instance
// is no longer valid after the callbacks; with no instance or no script there is nothing to notify
// and it is true.
bool DavaVurudirov::WillUnloadScriptableObject()
{
    // The script asset is resolved (loaded if needed) before the notice.
    MonoScript* script = m_Script;
    if (GetInstance() == nullptr || script == nullptr)
        return true;
    if (ShouldRunScriptableObject())
    {
        if (!GetMethod(kOnDisable).IsNull())
            CallMethodInactive(GetMethod(kOnDisable));
        if (IsInstanceValid() && !GetMethod(kOnDisableInternal).IsNull())
            CallMethodInactive(GetMethod(kOnDisableInternal));
    }
    return IsInstanceValid();
}

void DavaVurudirov::MainThreadCleanup()
{
    // The order matters: first nothing may call in any more, then the audio unit goes, then the
    // coroutines, and only then the cache and method table that these could still use.
    UnlinkFromManagers();
    // The unit goes before the script cache: its callback reads the method table.
    if (IAudio* audio = GetIAudio())
        audio->DeleteAudioCustomFilter(m_AudioFilter);
    m_AudioFilter = nullptr;
    // Coroutines hold no reference to a destroyed owner: their pending calls go with the object.
    while (!m_ActiveCoroutines.empty())
        StopCoroutineRecord(&m_ActiveCoroutines.front());
    // m_Methods points into the cache, so it is cleared together with it. From here on GetMethod
    // answers with the null method.
    ReleaseScriptCache();
    m_Methods = nullptr;
    Behaviour::MainThreadCleanup();
}

// Calls the script's Reset method if it has one, and only outside play.
void DavaVurudirov::SmartReset()
{
    if (GetInstance() != nullptr && !IsWorldPlaying())
        CallMethodInactive("Reset");
}

// A component attached to a game object shares that object's name. m_Name serves objects without
// one, such as scriptable objects.
const char* DavaVurudirov::GetName() const
{
    if (GameObject* gameObject = GetGameObjectPtr())
        return gameObject->GetName();
    return m_Name.c_str();
}

// On an attached component this renames the whole game object. Without one, null is stored as an
// empty name.
void DavaVurudirov::SetName(const char* name)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

// Builds the bit mask of physics, render and animator messages the script handles. Without an
// instance the mask is 0.
int32_t DavaVurudirov::CalculateSupportedMessages()
{
    if (GetInstance() == nullptr)
        return 0;
    struct Bit
    {
        const char* name;
        int32_t bit;
    };
    // Several names may share a bit: a script with only OnCollisionExit still sets
    // kHasCollisionEnterExit, the same bit OnCollisionEnter sets.
    static const Bit kBits[] = {
        {"OnCollisionStay", kHasCollisionStay},       {"OnCollisionEnter", kHasCollisionEnterExit},
        {"OnCollisionExit", kHasCollisionEnterExit}, {"OnWillRenderObject", kHasOnWillRenderObject},
        {"OnAnimatorMove", kHasOnAnimatorMove},       {"OnAnimatorIK", kHasOnAnimatorIK},
        {"OnCollisionEnter2D", kHasCollision2D},      {"OnCollisionExit2D", kHasCollision2D},
        {"OnCollisionStay2D", kHasCollision2D},       {"OnTriggerStay", kHasOnTriggerStay},
    };
    int32_t bits = 0;
    for (const Bit& entry : kBits)
    {
        const int id = ScriptMessageID(entry.name);
        // An ID of -1 must be skipped, since adding it would test the last fixed slot instead of a
        // message. For ID 3, for example, slot kFirstMessageSlot + 3 is examined.
        if (id >= 0 && !GetMethod(kFirstMessageSlot + id).IsNull())
            bits |= entry.bit;
    }
    return bits;
}

// Per-frame entry points --------------------------------------------------------------------------------

void DavaVurudirov::Start()
{
    // Called from several entry points, so whichever comes first wins. The flag is set before the
    // script runs, which stops a call made from within Start or Main from entering again.
    if (m_DidStart)
        return;
    m_DidStart = true;
    // Main runs before Start, and either may be a coroutine. The second is skipped if the first
    // destroyed the object.
    if (!GetMethod(kCoroutineMain).IsNull())
        InvokeMethodOrCoroutineChecked(GetMethod(kCoroutineMain), nullptr);
    if (IsInstanceValid() && !GetMethod(kCoroutineStart).IsNull())
        InvokeMethodOrCoroutineChecked(GetMethod(kCoroutineStart), nullptr);
}

void DavaVurudirov::InvokeOnRenderObject()
{
    // The render event can come before any update, hence the forced Start; the instance is
    // validated after it.
    if (GetInstance() == nullptr)
        return;
    Start();
    if (IsInstanceValid())
        CallMethodIfAvailable(kRenderObject);
}

int DavaVurudirov::DelayedStartCall(Object* object, void*)
{
    // The cast is valid because AddToManager registers this callback with a DavaVurudirov as the
    // object.
    static_cast<DavaVurudirov*>(object)->Start();
    return 1;
}

// Shared path of the update kinds; the slot selects the script method. Start is guaranteed to have
// been attempted before the first update reaches the script.
void DavaVurudirov::CallUpdateMethod(int slot)
{
    if (!ShouldRunBehaviour() || GetInstance() == nullptr)
        return;
    Start();
    if (IsInstanceValid())
        CallMethodIfAvailable(slot);
}

// Script calls ---------------------------------------------------------------------------------------

void DavaVurudirov::CallMethodIfAvailable(int slot)
{
    // Skips the call when the method is missing or the object is inactive. It does not test the
    // instance, so callers must have done so. Exceptions are logged against this component.
    const ScriptingMethodMono& method = GetMethod(slot);
    if (method.IsNull() || !IsActive())
        return;
    ScriptingInvocationNoArgs invocation(GetInstance(), method);
    invocation.objectInstanceIDContextForException = GetInstanceID();
    invocation.logException = true;
    invocation.Invoke();
}

// Calls a method whether or not the object is active, as Awake, OnDisable and OnDestroy need. True
// means the call was made and threw nothing; CallAwake uses this to disable a failing component.
bool DavaVurudirov::CallMethodInactive(const ScriptingMethodMono& method)
{
    ScriptingInvocation invocation(GetInstance(), method);
    invocation.objectInstanceIDContextForException = GetInstanceID();
    invocation.logException = true;
    // The arguments are fitted to the method's own parameter list before Check, since a script may
    // declare the callback with parameters this caller does not supply.
    invocation.AdjustArgumentsToMatchMethod();
    if (!invocation.Check())
        return false;
    MonoException* exception = nullptr;
    invocation.Invoke(&exception);
    return exception == nullptr;
}

// Finds a parameterless instance method by name and calls it. True says that the method was found
// and called, even if it threw.
bool DavaVurudirov::CallMethodInactive(const char* name)
{
    MonoClass* klass = GetClass();
    if (klass == nullptr || GetInstance() == nullptr)
        return false;
    ScriptingMethodMono method =
        Scripting::GetMethodWithSearchOptions(klass, name, ScriptingMethodFiltering::kNoParametersOnly);
    if (method.IsNull() || !method.isInstance)
        return false;
    CallMethodInactive(method);
    return true;
}

// Invokes a method with at most one argument and hands an exception back instead of logging it. It
// matches the argument to the parameter directly where it can, and leaves other cases to the
// runtime's binder.
MonoObject* DavaVurudirov::InvokeMethodOrCoroutineChecked(const ScriptingMethodMono& method, MonoObject* argument,
                                                          MonoException** exception)
{
    *exception = nullptr;
    MonoObject* instance = GetInstance();
    const int count = scripting_method_get_argument_count(method);
    // A method without parameters is called even when an argument was given; the argument is
    // dropped.
    if (count == 0)
    {
        ScriptingInvocation invocation(instance, method);
        invocation.logException = false;
        return invocation.Invoke(exception);
    }
    const char* methodName = mono_method_get_name(method.method);
    // One argument can satisfy exactly one parameter. A null argument counts as none, so a
    // one-parameter method called with null is reported as called with no parameters.
    if (argument == nullptr || count >= 2)
    {
        std::string text = std::string("Failed to call function ") + methodName + " of class " +
                           mono_class_get_name(GetClass()) + "\n";
        text += argument == nullptr ? std::string("Calling function ") + methodName +
                                          " with no parameters but the function requires " + std::to_string(count) + "."
                                    : std::string("Calling function ") + methodName +
                                          " with 1 parameter but the function requires " + std::to_string(count) + ".";
        DebugStringToFile(text, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return nullptr;
    }

    MonoType* parameterType = scripting_method_get_nth_argumenttype(method, 0);
    const int parameterCode = mono_type_get_type(parameterType);
    MonoClass* parameterClass = mono_class_from_mono_type(parameterType);
    MonoClass* argumentClass = mono_object_get_class(argument);
    const int argumentCode = mono_type_get_type(mono_class_get_type(argumentClass));
    // Stays null until a direct match is found, and null at the end selects the binder. Value
    // types need the address of the raw data, reference types the object pointer itself.
    void* passed = nullptr;
    union
    {
        int32_t i;
        float f;
        double d;
    } converted;
    // Covers the primitive types from bool to double. Equal types pass the unboxed data without
    // conversion.
    if (parameterCode >= MONO_TYPE_BOOLEAN && parameterCode <= MONO_TYPE_R8)
    {
        if (argumentCode == parameterCode)
            passed = mono_object_unbox(argument);
        else
        {
            const auto isNumber = [](int code) {
                return code == MONO_TYPE_I4 || code == MONO_TYPE_R4 || code == MONO_TYPE_R8;
            };
            // Only int, float and double are converted here. A byte given for an int parameter,
            // for example, leaves passed null and goes to the binder.
            if (isNumber(parameterCode) && isNumber(argumentCode))
            {
                // Double is the common middle step because it holds each 32-bit int and float
                // exactly. An int 3 reaches a float parameter as 3.0, and a float 2.9 reaches an
                // int parameter as 2.
                double value = 0.0;
                void* raw = mono_object_unbox(argument);
                if (argumentCode == MONO_TYPE_I4)
                    value = *(int32_t*)raw;
                else if (argumentCode == MONO_TYPE_R4)
                    value = *(float*)raw;
                else
                    value = *(double*)raw;
                if (parameterCode == MONO_TYPE_I4)
                    converted.i = (int32_t)value; // truncates toward zero
                else if (parameterCode == MONO_TYPE_R4)
                    converted.f = (float)value;
                else
                    converted.d = value;
                // The union is declared outside these branches, so its address is still valid at
                // the invocation below.
                passed = &converted;
            }
        }
    }
    else if (parameterCode == MONO_TYPE_VALUETYPE)
    {
        // Structs and enums must match exactly, since their raw bytes are passed on.
        if (argumentClass == parameterClass)
            passed = mono_object_unbox(argument);
    }
    else if (parameterCode == MONO_TYPE_CLASS)
    {
        // Accepts the class itself and derived classes. The false argument leaves interfaces out,
        // so a parameter of interface type is handled by the binder.
        if (mono_class_is_subclass_of(argumentClass, parameterClass, false))
            passed = argument;
    }
    else if (parameterCode == MONO_TYPE_STRING)
    {
        if (argumentClass == mono_get_string_class())
            passed = argument;
    }
    else if (parameterCode == MONO_TYPE_OBJECT)
        passed = argument;

    if (passed != nullptr)
    {
        void* arguments[1] = {passed};
        MonoObject* thrown = nullptr;
        // Managed code may run only on a thread attached to the runtime. Otherwise the result is
        // null with no exception set.
        if (!CheckCurrentThreadAttachedToScripting())
            return nullptr;
        MonoObject* result = mono_runtime_invoke(method.method, instance, arguments, &thrown);
        *exception = (MonoException*)thrown;
        return thrown != nullptr ? nullptr : result;
    }
    // No direct match: the runtime's own member binder converts the argument.
    ScriptingInvocation invocation(GetCoreScriptingClasses().invokeMember);
    // Logging is off because the exception goes back to the caller, which would otherwise report
    // it a second time.
    invocation.logException = false;
    invocation.arguments.AddObject(instance);
    invocation.arguments.AddString(methodName);
    invocation.arguments.AddObject(argument);
    return invocation.Invoke(exception);
}

// Calls the method, logs an exception against this component and starts a coroutine if the result
// calls for one. Null therefore covers failure, an ordinary method and a coroutine that ended in
// its first step.
Coroutine* DavaVurudirov::InvokeMethodOrCoroutineChecked(const ScriptingMethodMono& method, MonoObject* argument)
{
    MonoException* exception = nullptr;
    MonoObject* result = InvokeMethodOrCoroutineChecked(method, argument, &exception);
    if (exception != nullptr)
    {
        Scripting::LogException(exception, GetInstanceID(), nullptr);
        return nullptr;
    }
    return result != nullptr ? HandleCoroutineReturnValue(method, result) : nullptr;
}

// Coroutines -------------------------------------------------------------------------------------------

Coroutine* DavaVurudirov::HandleCoroutineReturnValue(const ScriptingMethodMono& method, MonoObject* returned)
{
    // The declared return type decides, not the type of the returned object. It must be exactly
    // IEnumerator: a method declared to return object is not started, even if it returns an
    // enumerator.
    MonoType* returnType = scripting_method_get_returntype(method);
    MonoClass* returnClass = returnType != nullptr ? mono_class_from_mono_type(returnType) : nullptr;
    MonoClass* enumerator = mono_class_from_name(mono_get_corlib(), "System.Collections", "IEnumerator");
    if (returnClass == nullptr || returnClass != enumerator)
        return nullptr;
    return CreateCoroutine(returned, method);
}

Coroutine* DavaVurudirov::CreateCoroutine(MonoObject* enumerator, const ScriptingMethodMono& method)
{
    // Records handed over by finalizers are freed here, on the main thread, before a new one is
    // made.
    ReleaseFinalizedCoroutines();
    MonoClass* enumeratorInterface = mono_class_from_name(mono_get_corlib(), "System.Collections", "IEnumerator");
    ScriptingMethodMono moveNext, current;
    if (enumerator != nullptr && enumeratorInterface != nullptr)
    {
        MonoMethod* baseMoveNext = mono_class_get_method_from_name(enumeratorInterface, "MoveNext", 0);
        MonoMethod* baseCurrent = mono_class_get_method_from_name(enumeratorInterface, "get_Current", 0);
        // Looks up the enumerator's own implementation of the interface method once, so later
        // steps can call it directly.
        if (baseMoveNext != nullptr)
            moveNext = ScriptingMethodMono(mono_object_get_virtual_method(enumerator, baseMoveNext), true);
        if (baseCurrent != nullptr)
            current = ScriptingMethodMono(mono_object_get_virtual_method(enumerator, baseCurrent), true);
    }
    // A null enumerator, or one whose methods cannot be resolved, ends here with a log entry and
    // without a record. The entry names the method when there is one.
    if (moveNext.IsNull() || current.IsNull())
    {
        const std::string text = method.IsNull() ? std::string("Coroutine couldn't be started!")
                                                 : std::string("Coroutine '") + mono_method_get_name(method.method) +
                                                       "' couldn't be started!";
        DebugStringToFile(text, 0, __FILE__, __LINE__, kLogModeLog, GetInstanceID());
        return nullptr;
    }
    Coroutine* coroutine = new Coroutine();
    // The record lies in native memory, so it holds the managed enumerator through a collector
    // handle instead of a bare pointer.
    coroutine->m_CoroutineEnumeratorGCHandle = scripting_gchandle_new(enumerator);
    coroutine->m_CoroutineMethod = method;
    coroutine->m_MoveNext = moveNext;
    coroutine->m_Current = current;
    // This reference belongs to the present function and keeps the record alive while Run executes
    // script code, even if the coroutine ends or is stopped in that step.
    coroutine->m_RefCount = 1;
    coroutine->m_Behaviour = this;
    coroutine->InsertInList(&m_ActiveCoroutines.root());
    // The first step runs at once, so the code up to the first yield has finished before the
    // caller gets the result.
    coroutine->Run();
    // A count above 1 means something is still waiting to continue the coroutine. With one pending
    // continuation the count is 2 and falls to 1 here, and the record is returned. With none it is
    // 1, the release below deletes the record and null is returned.
    if (coroutine->m_RefCount > 1)
    {
        Coroutine::CleanupCoroutineReference(coroutine);
        return coroutine;
    }
    Coroutine::CleanupCoroutineReference(coroutine);
    return nullptr;
}

Coroutine* DavaVurudirov::StartCoroutine(const char* name, MonoObject* argument)
{
    // An inactive object starts no coroutines, because Deactivate would already have stopped them.
    if (!IsActive())
    {
        GameObject* gameObject = GetGameObjectPtr();
        DebugStringToFile(std::string("Coroutine '") + name + "' couldn't be started because the the game object '" +
                              (gameObject != nullptr ? gameObject->GetName() : "") + "' is inactive!",
                          0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return nullptr;
    }
    ScriptingMethodMono method = FindMethod(name);
    if (method.IsNull())
    {
        DebugStringToFile(std::string("Coroutine '") + name + "' couldn't be started!", 0, __FILE__, __LINE__,
                          kLogModeError, GetInstanceID());
        return nullptr;
    }
    return InvokeMethodOrCoroutineChecked(method, argument);
}

MonoObject* DavaVurudirov::StartCoroutineManaged(const char* name, MonoObject* argument)
{
    // The result is wrapped for script code; a coroutine that already ended yields null.
    return CoroutineToManaged(StartCoroutine(name, argument));
}

MonoObject* DavaVurudirov::StartCoroutineManaged2(MonoObject* enumerator)
{
    if (!IsActive())
    {
        GameObject* gameObject = GetGameObjectPtr();
        DebugStringToFile(std::string("Coroutine couldn't be started because the the game object '") +
                              (gameObject != nullptr ? gameObject->GetName() : "") + "' is inactive!",
                          0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return nullptr;
    }
    // There is no method behind a bare enumerator, so the record gets a null one and a failure is
    // logged without a method name.
    return CoroutineToManaged(CreateCoroutine(enumerator, ScriptingMethodMono()));
}

void DavaVurudirov::StopCoroutine(const char* name)
{
    // Cancelling pending continuations may already end a record, so the list is searched only
    // afterwards, for one that is still there.
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->CancelCallDelayed(PPtr<Object>(this), &Coroutine::ContinueCoroutine,
                                   &Coroutine::CompareCoroutineMethodName, const_cast<char*>(name));
    for (CoroutineList::iterator it = m_ActiveCoroutines.begin(); it != m_ActiveCoroutines.end(); ++it)
    {
        const char* started = it->GetStartMethodName();
        if (started != nullptr && strcmp(started, name) == 0)
        {
            StopCoroutineRecord(&*it);
            // Returning at once is needed as well as sufficient: stopping unlinks the node on
            // which the iterator stands, so the loop could not go on from it.
            return;
        }
    }
}

void DavaVurudirov::StopCoroutineFromEnumeratorManaged(MonoObject* enumerator)
{
    if (enumerator == nullptr)
        return;
    // The data is the address of the enumerator pointer, not the pointer itself as with the direct
    // comparison, so the comparer must read through it. The local outlives the call.
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->CancelCallDelayed(PPtr<Object>(this), &Coroutine::ContinueCoroutine,
                                   &Coroutine::CompareCoroutineEnumerator, &enumerator);
    for (CoroutineList::iterator it = m_ActiveCoroutines.begin(); it != m_ActiveCoroutines.end(); ++it)
        if (it->GetEnumerator() == enumerator)
        {
            StopCoroutineRecord(&*it);
            return;
        }
}

void DavaVurudirov::StopCoroutineManaged(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    // A record that already ended is no longer in this behaviour's list.
    bool owned = false;
    // The pointer is only compared with the addresses in the list, so a coroutine that belongs to
    // another behaviour is not stopped from here.
    for (CoroutineList::iterator it = m_ActiveCoroutines.begin(); it != m_ActiveCoroutines.end() && !owned; ++it)
        owned = &*it == coroutine;
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->CancelCallDelayed(PPtr<Object>(this), &Coroutine::ContinueCoroutine, &Coroutine::CompareCoroutineDirect,
                                   coroutine);
    if (owned)
        StopCoroutineRecord(coroutine);
}

void DavaVurudirov::StopAllCoroutines()
{
    // With no coroutines there is nothing to cancel, which spares the search through the delayed
    // calls on each deactivation.
    if (m_ActiveCoroutines.empty())
        return;
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
    {
        delayed->CancelCallDelayed(PPtr<Object>(this), &Coroutine::ContinueCoroutine, nullptr, nullptr);
        // Coroutines waiting on downloads: their clean-ups release the waits.
        delayed->CancelCallDelayed(PPtr<Object>(this), &WWWDelayCall::Callback, nullptr, nullptr);
    }
    // Deals with records that had no delayed call to cancel, such as those waiting on another
    // coroutine. Each stop unlinks the front record, so the loop ends.
    while (!m_ActiveCoroutines.empty())
        StopCoroutineRecord(&m_ActiveCoroutines.front());
}

// Component requirements ---------------------------------------------------------------------------------

namespace
{
// Passes the class, as a System.Type object, to a static managed helper and returns its answer. A
// missing class or helper, or an exception, gives null; the exception is logged.
MonoObject* InvokeAttributeHelper(const ScriptingMethodMono& method, MonoClass* klass)
{
    if (klass == nullptr || method.IsNull())
        return nullptr;
    MonoObject* type = scripting_class_get_object(klass);
    if (type == nullptr)
        return nullptr;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(type);
    invocation.logException = true;
    MonoException* exception = nullptr;
    MonoObject* result = invocation.Invoke(&exception);
    return exception == nullptr ? result : nullptr;
}
} // namespace

MonoArray* DavaVurudirov::RequiredComponentsOf(MonoClass* klass)
{
    CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    if (core == nullptr)
        return nullptr;
    MonoObject* result = InvokeAttributeHelper(core->getRequiredComponents, klass);
    // Only a one-dimensional array may be cast to MonoArray. Any other object has a different rank
    // and is turned down.
    if (result == nullptr || mono_class_get_rank(mono_object_get_class(result)) != 1)
        return nullptr;
    return reinterpret_cast<MonoArray*>(result);
}

MonoArray* DavaVurudirov::RequiredComponentsOf(const DavaVurudirov& component)
{
    return RequiredComponentsOf(component.GetClass());
}

// Asks the managed side which class in the hierarchy forbids a second copy on one game object.
// Null means none, or that the question could not be answered.
MonoClass* DavaVurudirov::ParentClassDisallowingMultipleInclusion(MonoClass* klass)
{
    CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    if (core == nullptr)
        return nullptr;
    MonoObject* type = InvokeAttributeHelper(core->getParentTypeDisallowingMultipleInclusion, klass);
    return type != nullptr ? scripting_class_from_systemtypeinstance(type) : nullptr;
}

// Class --------------------------------------------------------------------------------------------------

template<class TransferFunction>
void DavaVurudirov::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The reference is read into a local, not into m_Script. SetScript must still see the old
    // value to decide whether the instance has to be rebuilt.
    PPtr<MonoScript> script = m_Script;
    transfer.Transfer(script, "m_Script");
    transfer.Transfer(m_Name, "m_Name");
    // A read (or a remap that writes back) rebinds the component to the script it names.
    if (DavaVurudirovTransferDetail::RebindsScript(transfer))
        SetScript(script);
    // The script's own fields can be transferred only with an instance. It must exist by now,
    // which is why the rebinding comes before this point.
    if (GetInstance() == nullptr)
        return;
    // The tolerant reader compares the stored root name with the expected one, so it must be told
    // the class name before the fields are read.
    DavaVurudirovTransferDetail::PrepareScriptRoot(transfer, GetClass());
    TransferScriptingObject(transfer, GetInstance(), GetClass(), m_ScriptCache);
}

void DavaVurudirov::InitializeClass()
{
    // Registers one pair of handlers for the component class; the method table then decides per
    // script which messages it takes.
    GameObject::RegisterAllMessagesHandler(kClassID_DavaVurudirov, &DavaVurudirov::HandleNotifications,
                                           &DavaVurudirov::CanHandleNotifications);
    // Fields renamed since older files were written; the tolerant reader maps them.
    RegisterAllowNameConversion("GUISkin", "customStyles", "m_CustomStyles");
    RegisterAllowNameConversion("DavaVurudirov", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    InitializeDavaVurudirovAnimationBindingInterface();
}

void DavaVurudirov::CleanupClass()
{
    CleanupDavaVurudirovAnimationBindingInterface();
}

void ResetAndApplyDefaultReferencesOnNewDavaVurudirov(DavaVurudirov& component, bool awake)
{
    const AwakeFromLoadMode kInstantiateOrCreateFromCode = 4;
    // Native defaults are set first, then the script's own Reset can override them, and waking
    // comes last so that it sees the final values.
    component.Reset();
    component.SmartReset();
    if (awake)
        component.AwakeFromLoad(kInstantiateOrCreateFromCode);
}

// References in script fields ------------------------------------------------------------------------------

MonoObject* TransferPPtrToMonoObjectUnChecked(int instanceID, uint32_t transferInstructionFlags)
{
    // Outside threaded loading the wrapper lookup does the whole job. The rest of the function
    // serves loading off the main thread, where the object may not exist yet.
    if ((transferInstructionFlags & kTransferThreadedSerialization) == 0)
        return Scripting::GetScriptingWrapperForInstanceID(instanceID);
    if (instanceID == 0)
        return nullptr;
    // The lock covers just the lookup and is released before the allocation below.
    LockObjectCreation();
    Object* object = Object::IDToPointer(instanceID);
    UnlockObjectCreation();
    // The target may come later in the load, so an object is allocated for it in advance. The
    // script field can then refer to its wrapper before its data is read.
    if (object == nullptr)
        object = PreallocateObjectFromPersistentManager(instanceID, true);
    return object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
}

// The class and the null-wrapper data are not used: a reference that resolves to no object becomes
// whatever the unchecked form returns for it.
MonoObject* TransferPPtrToMonoObject(int instanceID, MonoClass*, DataToCreateNullWrapper*,
                                     uint32_t transferInstructionFlags)
{
    return TransferPPtrToMonoObjectUnChecked(instanceID, transferInstructionFlags);
}

// Animation binding ---------------------------------------------------------------------------------------

namespace
{
// The value kind of a bool curve.
const int kBoolValueKind = 100001;
const int kDavaVurudirovCustomBindingType = 24;

// Lets animation curves drive the enabled flag of script components. It holds no data of its own,
// so one instance serves all bound curves.
class DavaVurudirovPropertyBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override
    {
        // A target that is missing or of another class reads as 0, the same as a disabled
        // component.
        Behaviour* behaviour = BoundBehaviour(bound);
        return behaviour != nullptr && behaviour->GetEnabled() ? 1.0f : 0.0f;
    }
    void SetFloatValue(const BoundCurve& bound, float value) const override
    {
        // Curves deliver floats, so values close to zero count as off: 0.0005 disables the
        // component, while 0.5 and -1 enable it.
        if (Behaviour* behaviour = BoundBehaviour(bound))
            behaviour->SetEnabled(value > 0.001f || value < -0.001f);
    }
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding&) const override
    {
        // Accepts only a value curve on m_Enabled; other attributes and reference curves are
        // turned down.
        return !isPPtrCurve && attribute == "m_Enabled";
    }
    int BindValue(Object&, const GenericBinding&, BoundCurve&) const override { return kBoolValueKind; }

private:
    static Behaviour* BoundBehaviour(const BoundCurve& bound)
    {
        // The class is checked before the cast, since a curve may be bound to a null or unrelated
        // object.
        Object* target = bound.targetObject;
        return target != nullptr && target->IsDerivedFrom(kClassID_DavaVurudirov) ? static_cast<Behaviour*>(target)
                                                                                 : nullptr;
    }
};

DavaVurudirovPropertyBinding* gDavaVurudirovBinding = nullptr;
} // namespace

void InitializeDavaVurudirovAnimationBindingInterface()
{
    IAnimation* animation = GetIAnimation();
    // Without the animation module there is nothing to register with. A second call does nothing,
    // so the binding is created and registered once.
    if (animation == nullptr || gDavaVurudirovBinding != nullptr)
        return;
    gDavaVurudirovBinding = OSTRA_NEW(DavaVurudirovPropertyBinding, kMemScriptManager)();
    animation->RegisterIAnimationBinding(kClassID_DavaVurudirov, kDavaVurudirovCustomBindingType,
                                         gDavaVurudirovBinding);
}

void CleanupDavaVurudirovAnimationBindingInterface()
{
    OSTRA_DELETE(gDavaVurudirovBinding, kMemScriptManager);
    // Nulling the pointer lets a later initialisation create the binding again, and
    // GetDavaVurudirovAnimationBinding returns null in between.
    gDavaVurudirovBinding = nullptr;
}

const IAnimationBinding* GetDavaVurudirovAnimationBinding()
{
    return gDavaVurudirovBinding;
}

void RegisterClass_DavaVurudirov()
{
    // Hands over the class's set-up and clean-up functions, so InitializeClass and CleanupClass
    // are run by the class registry and not from this file.
    RegisterInitializeClassCallback(DavaVurudirov::GetClassIDStatic(), &DavaVurudirov::RegisterClass,
                                    &DavaVurudirov::InitializeClass, nullptr, &DavaVurudirov::CleanupClass);
}
