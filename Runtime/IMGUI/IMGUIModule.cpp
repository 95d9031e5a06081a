/*
 * Connects the immediate-mode GUI to the engine through tables of function pointers and one IIMGUI
 * object. InstallIMGUIModule only hands over the tables; the interface object and the GUI manager
 * are created when the initialise callback runs, and the cleanup callback undoes those steps in
 * reverse order. Methods that need script classes ask GetIMGUIScriptingClassesPtr, which can
 * return null, so they carry a fallback result.
 */
#include "Runtime/IMGUI/IMGUIModule.h"

#include "Runtime/Foundation/Startup/IMGUIInterface.h"
#include "Runtime/Foundation/Startup/Modules/IMGUIModuleRegistration.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIStyleFieldCommands.h"
#include "Runtime/IMGUI/IMGUIBindings.h"
#include "Runtime/IMGUI/IMGUIScriptingClasses.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingInvocation.h"

namespace
{
class IMGUIModule final : public IIMGUI
{
public:
    bool DavaVurudirovDoGUI(int displayIndex, ObjectGUIState& state, GUILayoutType layoutType, int skinMode,
                            const ScriptingMethodMono& onGUIMethod, int behaviourInstanceID) override
    {
        // The leading :: selects the free function; without it the name would find this method,
        // which would call itself forever.
        return ::DavaVurudirovDoGUI(displayIndex, state, layoutType, skinMode, onGUIMethod, behaviourInstanceID);
    }
    void AddGUIScript(ListNode<DavaVurudirov>& node) override
    {
        // With no manager the call does nothing and the node is not added.
        if (GUIManager* manager = GetGUIManagerPtr())
            manager->AddGUIScript(node);
    }
    MonoClass* GetGUIStyleScriptingClass() override
    {
        const IMGUIScriptingClasses* classes = GetIMGUIScriptingClassesPtr();
        return classes != nullptr ? classes->guiStyle : nullptr;
    }
    void ClearDeveloperConsole() override {}
    void SetDeveloperConsoleVisible(bool) override {}
    bool IsDeveloperConsoleVisible() override { return false; }
    // A script without a GUI target attribute draws on display 0 only.
    int QueryGUIDisplayTarget(MonoClass* klass) override
    {
        const IMGUIScriptingClasses* classes = GetIMGUIScriptingClassesPtr();
        if (classes == nullptr || classes->getGUITargetAttrValue.IsNull() || klass == nullptr)
            return 1;
        ScriptingInvocation invocation(classes->getGUITargetAttrValue);
        invocation.arguments.AddObject((MonoObject*)mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)));
        invocation.arguments.AddString("OnGUI");
        invocation.logException = false;
        MonoException* exception = nullptr;
        const int mask = invocation.Invoke<int>(&exception);
        // An exception or a result of -1 falls back to 1, display 0; other values pass through
        // unchanged, so 6 stays 6.
        return exception != nullptr || mask == -1 ? 1 : mask;
    }
};

IMGUIModule* gIMGUIModule = nullptr;

ObjectGUIState* CreateObjectGUIState()
{
    return new ObjectGUIState();
}

void DestroyObjectGUIState(ObjectGUIState* state)
{
    IDList::ReleaseByOwner(state);
}

void RegisterIMGUIModuleClasses()
{
}
} // namespace

void InitializeIMGUIModule()
{
    // A repeated initialise keeps the existing object instead of overwriting the only pointer that
    // owns it.
    if (gIMGUIModule == nullptr)
        gIMGUIModule = new IMGUIModule();
    SetIIMGUI(gIMGUIModule);
    InstallGUIStyleFieldCommands();
    GUIManager::InitGUIManager();
}

void CleanupIMGUIModule()
{
    GUIManager::CleanupGUIManager();
    UninstallGUIStyleFieldCommands();
    // The interface is withdrawn before the object is deleted, so it never points at freed memory.
    SetIIMGUI(nullptr);
    delete gIMGUIModule;
    gIMGUIModule = nullptr;
}

void InstallIMGUIModule()
{
    // Static storage, because only the address is handed over and the table must outlive this
    // call.
    static const IMGUIModuleCallbacks callbacks = {&RegisterIMGUIModuleClasses, &ExportIMGUIBindings,
                                                   &InitializeIMGUIModule, &CleanupIMGUIModule};
    SetIMGUIModuleCallbacks(&callbacks);
    static const ScriptGUIStateFunctions guiStates = {&CreateObjectGUIState, &DestroyObjectGUIState};
    SetScriptGUIStateFunctions(&guiStates);
}
