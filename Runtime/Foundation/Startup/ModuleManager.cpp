#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Startup/RuntimeStatic.h"

namespace
{
// Created on first use (module registration runs before start-up); shut-down frees it.
RuntimeStatic<ModuleManager> s_ModuleManager(kMemManager);
RegisterRuntimeInitializeAndCleanup s_ModuleManagerRegistration(nullptr, RuntimeStatic<ModuleManager>::StaticDestroy, 0,
                                                                &s_ModuleManager);
} // namespace

ModuleManager::ModuleManager() : m_Loaded(false)
{
}

ModuleManager* ModuleManager::Get()
{
    return s_ModuleManager.EnsureInitialized();
}

void ModuleManager::StaticDestroy()
{
    RuntimeStatic<ModuleManager>::StaticDestroy(&s_ModuleManager);
}

void RegisterStaticallyLinkedModules()
{
    RegisterModule_UI();
    RegisterModule_ONET();
    RegisterModule_Animation();
    RegisterModule_ParticleSystem();
    RegisterModule_ParticlesLegacy();
    RegisterModule_Terrain();
    RegisterModule_AI();
    RegisterModule_TerrainPhysics();
    RegisterModule_Physics();
    RegisterModule_Physics2D();
    RegisterModule_Audio();
    RegisterModule_TextRendering();
    RegisterModule_Umbra();
    RegisterModule_VR();
    RegisterModule_IMGUI();
    RegisterModule_JSONSerialize();
}

void ModuleManager::Load()
{
    if (m_Loaded)
        return;
    RegisterStaticallyLinkedModules();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    m_InitCallbacks.Invoke(*this);
    m_Loaded = true;
}

void ModuleManager::AddInitCallback(InitCallbacks::FunctionType function)
{
    m_InitCallbacks.Register(function);
}

void ModuleManager::RegisterModule(CallbackArray::FunctionType registerClasses,
                                   CallbackArray::FunctionType registerInternalCalls,
                                   CallbackArray::FunctionType initialize, CallbackArray::FunctionType cleanup)
{
    m_RegisterClassesCallbacks.Register(registerClasses);
    m_RegisterInternalCallsCallbacks.Register(registerInternalCalls);
    m_InitializeCallbacks.Register(initialize);
    m_CleanupCallbacks.Register(cleanup);
}
