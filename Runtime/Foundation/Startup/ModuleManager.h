#pragma once
// The optional parts of the engine are modules linked into the runtime. Each one hands the module
// manager four callbacks (register classes, register internal calls, initialise, clean up); the
// core calls them at the right moments without knowing any module by name.
#include "Runtime/Foundation/Utilities/CallbackArray.h"

class ModuleManager
{
public:
    typedef CallbackArray1<ModuleManager&> InitCallbacks;

    ModuleManager();

    // Created on first use.
    static ModuleManager* Get();
    static void StaticDestroy();

    // Registers the statically linked modules once, then runs the initialisations they added.
    void Load();
    bool IsLoaded() const { return m_Loaded; }

    void AddInitCallback(InitCallbacks::FunctionType function);

    CallbackArray& GetInitializeCallbacks() { return m_InitializeCallbacks; }
    CallbackArray& GetRegisterClassesCallbacks() { return m_RegisterClassesCallbacks; }
    CallbackArray& GetRegisterInternalCallsCallbacks() { return m_RegisterInternalCallsCallbacks; }
    CallbackArray& GetCleanupCallbacks() { return m_CleanupCallbacks; }
    InitCallbacks& GetInitCallbacks() { return m_InitCallbacks; }

    // The append every module's registration does, in this order.
    void RegisterModule(CallbackArray::FunctionType registerClasses, CallbackArray::FunctionType registerInternalCalls,
                        CallbackArray::FunctionType initialize, CallbackArray::FunctionType cleanup);

private:
    CallbackArray m_InitializeCallbacks;
    CallbackArray m_RegisterClassesCallbacks;
    CallbackArray m_RegisterInternalCallsCallbacks;
    CallbackArray m_CleanupCallbacks;
    InitCallbacks m_InitCallbacks;
    bool m_Loaded;
};

void RegisterStaticallyLinkedModules();
