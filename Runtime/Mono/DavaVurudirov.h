#pragma once
// The engine object that carries one instance of a game script: a component script on a game
// object (wake, enable, start and the per-frame updates through the behaviour managers and the
// delayed-call manager) or a scriptable object without one. Main thread only.
#include <string>

#include "Runtime/Foundation/Memory/core_string.h"

#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class MonoScript;
class Coroutine;
class AudioCustomFilter;
namespace FMOD
{
class DSP;
}
struct MessageData;
class DavaVurudirov;

typedef List<Coroutine> CoroutineList;
// A script's membership in the render manager's list of "OnRenderObject" receivers.
typedef ListNode<DavaVurudirov> RenderObjectScriptNode;
// Its membership in the immediate-mode GUI's list of "OnGUI" scripts.
typedef ListNode<DavaVurudirov> GUIScriptNode;
class IDList;
typedef IDList ObjectGUIState;

class DavaVurudirov : public Behaviour
{
    DECLARE_OBJECT_CLASS(DavaVurudirov, Behaviour, kClassID_DavaVurudirov, false, true)

public:
    DavaVurudirov(MemLabelIdentifier label, ObjectCreationMode mode);
    ~DavaVurudirov() override;

    // Binding.
    void SetScript(PPtr<MonoScript> script, MonoObject* instance = nullptr);
    void SetClass(MonoClass* klass, MonoObject* instance = nullptr);
    void RebuildMonoInstance();
    void RebuildMonoInstance(MonoClass* klass, MonoObject* instance, MonoScript* script);
    void RebuildMonoInstanceFromScriptChange(MonoClass* klass, MonoObject* instance);
    void ReleaseMonoInstance();
    PPtr<MonoScript> GetScript() const { return m_Script; }
    MonoClass* GetClass() const { return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr; }
    int GetScriptType() const { return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : -1; }
    MonoObject* GetInstance() const { return GetCachedScriptingObject(); }
    const MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    // The script's class name (from its loaded asset, else the bound class), with and without the namespace.
    std::string GetScriptClassName() const;
    std::string GetScriptFullClassName() const;
    // "id:<instance ID>, script:<class name>".
    std::string GetDebugDescription() const;
    // The instance method of that name in the class or its parents; null without an instance.
    ScriptingMethodMono FindMethod(const char* name) const;
    const ScriptingMethodMono& GetMethod(int slot) const;

    bool IsScriptableObject() const;
    bool IsStateMachineBehaviour() const;
    bool ShouldRunBehaviour() const;
    bool ShouldRunScriptableObject() const;
    // The instance exists and still points back to this object.
    bool IsInstanceValid() const;
    static bool IsInstanceValid(MonoObject* instance);

    // Lifecycle.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void Deactivate(DeactivateOperation operation) override;
    void WillDestroyComponent() override;
    void MainThreadCleanup() override;
    // Before an unused script object is unloaded: "OnDisable" (and the internal one) for a
    // scriptable object. Returns whether the instance is still valid afterwards.
    bool WillUnloadScriptableObject();
    void SmartReset() override;
    const char* GetName() const override;
    bool GetNeedsPerObjectTypeTree() const override { return true; }
    void SetName(const char* name) override;
    int32_t CalculateSupportedMessages() override;

    // Per-frame entry points.
    void Update() override { CallUpdateMethod(kUpdate); }
    void LateUpdate() override { CallUpdateMethod(kLateUpdate); }
    void FixedUpdate() override { CallUpdateMethod(kFixedUpdate); }
    void Start();
    // Called by the render manager after a camera's scene and halos: "OnRenderObject".
    void InvokeOnRenderObject();
    // The image-filter callback the camera on the game object runs: "OnRenderImage" with the
    // wrappers of the two render textures.
    void RenderImageFilter(Object* source, Object* destination);
    // With "OnRenderImage" and a camera on the game object, this component joins its filter chain.
    void AddImageEffectCallbacksToManagers();
    void AddExternalDependencyCallbacksToManagers();
    // "OnAudioFilterRead": the unit the audio module made for this script, made on first need while
    // the component is active (null without an audio module or the method).
    FMOD::DSP* GetOrCreateDSP();
    FMOD::DSP* GetDSP() const;
    bool HaveAudioCallback() const;
    void SetByPassOnDSP(bool bypass);
    AudioCustomFilter* GetAudioCustomFilter() const { return m_AudioFilter; }
    bool DidAwake() const { return m_DidAwake; }
    bool IsDestroying() const { return m_IsDestroying; }
    bool DidStart() const { return m_DidStart; }
    // Whether the script's GUI pass lays out its controls.
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }
    // Runs "OnGUI" for the GUI module's current event; false without an instance or "OnGUI",
    // otherwise whether the event was used.
    virtual bool DoGUI(int layoutType, int skinMode, int displayIndex);
    // The control-ID list of the script's GUI, made on first use; null while no GUI module
    // installed its maker.
    ObjectGUIState* GetObjectGUIState();
    // The displays the script's GUI draws on, one bit each (1 until the GUI module says).
    int GetGUIDisplayTarget() const { return m_GUIDisplayTarget; }
    void SetGUIDisplayTarget(int mask) { m_GUIDisplayTarget = mask; }

    // Script calls.
    void CallMethodIfAvailable(int slot);
    bool CallMethodInactive(const ScriptingMethodMono& method);
    bool CallMethodInactive(const char* name);
    // Zero or one argument; a returned enumerator starts a coroutine (the coroutine or null is
    // returned). The exception, when one is thrown, is handed back and not logged.
    MonoObject* InvokeMethodOrCoroutineChecked(const ScriptingMethodMono& method, MonoObject* argument,
                                               MonoException** exception);
    // The same with a thrown exception logged against this object.
    Coroutine* InvokeMethodOrCoroutineChecked(const ScriptingMethodMono& method, MonoObject* argument);

    // Coroutines.
    Coroutine* StartCoroutine(const char* name, MonoObject* argument);
    MonoObject* StartCoroutineManaged(const char* name, MonoObject* argument);
    MonoObject* StartCoroutineManaged2(MonoObject* enumerator);
    void StopCoroutine(const char* name);
    void StopCoroutineFromEnumeratorManaged(MonoObject* enumerator);
    void StopCoroutineManaged(Coroutine* coroutine);
    void StopAllCoroutines();
    Coroutine* CreateCoroutine(MonoObject* enumerator, const ScriptingMethodMono& method);
    Coroutine* HandleCoroutineReturnValue(const ScriptingMethodMono& method, MonoObject* returned);
    CoroutineList& GetActiveCoroutines() { return m_ActiveCoroutines; }

    // The component types the script requires, as an array of System.Type (null without any).
    static MonoArray* RequiredComponentsOf(MonoClass* klass);
    static MonoArray* RequiredComponentsOf(const DavaVurudirov& component);
    // The class of the game object's single component of the script's kind, when the script allows only one.
    static MonoClass* ParentClassDisallowingMultipleInclusion(MonoClass* klass);

    // Engine messages (the handler pair registered for this class).
    static void HandleNotifications(Object* receiver, int messageID, MessageData& data);
    static bool CanHandleNotifications(Object* receiver, int messageID, MessageData& data);

    static void InitializeClass();
    static void CleanupClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void CallAwake();
    void CallUpdateMethod(int slot);
    void AddBehaviourCallbacksToManagers();
    // Leaves the behaviour managers and the render manager's "OnRenderObject" list.
    void UnlinkFromManagers();
    void ReleaseScriptCache();
    void LogMissingScript();
    static int DelayedStartCall(Object* object, void* userData);

    PPtr<MonoScript> m_Script;
    core::string m_Name;
    MonoScriptCache* m_ScriptCache;
    const ScriptingMethodMono* m_Methods;
    CoroutineList m_ActiveCoroutines;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    RenderObjectScriptNode m_RenderObjectNode;
    GUIScriptNode m_GUINode;
    ObjectGUIState* m_GUIState;
    AudioCustomFilter* m_AudioFilter = nullptr;
    int m_GUIDisplayTarget;
    bool m_DidAwake;
    bool m_DidStart;
    bool m_IsDestroying;
    bool m_UseGUILayout = true;
};

void RegisterClass_DavaVurudirov();

// A script component made by code: Reset, then SmartReset, then (with awake) the wake of an object
// instantiated or created from code.
void ResetAndApplyDefaultReferencesOnNewDavaVurudirov(DavaVurudirov& component, bool awake);

// The managed object for an engine-object reference stored in a script field. On the loading thread
// (transfer flag 0x800000) the object is looked up under the object-creation lock and, when it is not
// loaded yet, preallocated by the persistent manager; elsewhere the wrapper comes by instance ID.
// The class and the null-wrapper data are not used.
struct DataToCreateNullWrapper;
MonoObject* TransferPPtrToMonoObjectUnChecked(int instanceID, uint32_t transferInstructionFlags);
MonoObject* TransferPPtrToMonoObject(int instanceID, MonoClass* klass, DataToCreateNullWrapper* nullWrapper,
                                     uint32_t transferInstructionFlags);

// Animation curves on "m_Enabled" drive a script component's enabled flag through this binding,
// registered with the animation module (when one is installed) as the class's custom type 24.
class IAnimationBinding;
void InitializeDavaVurudirovAnimationBindingInterface();
void CleanupDavaVurudirovAnimationBindingInterface();
// The registered binding; null while none is.
const IAnimationBinding* GetDavaVurudirovAnimationBinding();

// How a script component reaches the camera on its game object (the camera library sits above this
// runtime): the player installs the camera's filter chain here. `toLDR` and `afterOpaque` say
// whether "OnRenderImage" carries ImageEffectTransformsToLDR and ImageEffectOpaque.
struct ScriptImageEffectHooks
{
    void (*addImageFilter)(DavaVurudirov& component, bool toLDR, bool afterOpaque);
    void (*removeImageFilter)(DavaVurudirov& component);
};
// Null uninstalls; without hooks no script joins a filter chain.
void SetScriptImageEffectHooks(const ScriptImageEffectHooks* hooks);
const ScriptImageEffectHooks* GetScriptImageEffectHooks();

// How a script with "OnRenderObject" joins the render manager's list (the cameras sit above this
// runtime): the player installs the manager's registration here. Leaving needs no hook: the node
// unlinks itself from whichever list holds it.
struct ScriptRenderObjectHooks
{
    void (*addRenderObjectScript)(RenderObjectScriptNode& node);
};
// Null uninstalls; without hooks no script receives "OnRenderObject".
void SetScriptRenderObjectHooks(const ScriptRenderObjectHooks* hooks);
const ScriptRenderObjectHooks* GetScriptRenderObjectHooks();

// How a script component makes and frees its GUI control-ID list, whose type belongs to the GUI
// module above this runtime. The module installs them once; they stay for the process, since
// components may outlive the module's clean-up.
struct ScriptGUIStateFunctions
{
    ObjectGUIState* (*create)();
    void (*destroy)(ObjectGUIState* state);
};
void SetScriptGUIStateFunctions(const ScriptGUIStateFunctions* functions);

// The component rules' script hooks, the serialization safety record and the loading thread's
// attachment, over this runtime. The player's start-up installs them.
struct ComponentScriptingFunctions;
struct SerializationSafeCheckFunctions;
struct LoadingScriptingServices;
void InstallScriptComponentServices();
void UninstallScriptComponentServices();
const ComponentScriptingFunctions* GetScriptComponentFunctions();
const SerializationSafeCheckFunctions* GetScriptSerializationSafeCheckFunctions();
const LoadingScriptingServices* GetScriptLoadingServices();
namespace UI { class RectTransform; }
typedef void (*ScriptReapplyDrivenFunction)(UI::RectTransform& rectTransform);
ScriptReapplyDrivenFunction GetScriptReapplyDrivenFunction();
