#include "Runtime/Player/Settings/RuntimeInitializeOnLoadManager.h"

#include "Runtime/ObjectModel/Managers/GameManagerTransfer.h"

IMPLEMENT_MANAGER_SERIALIZE(RuntimeInitializeOnLoadManager)

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
}

RuntimeInitializeOnLoadManager::~RuntimeInitializeOnLoadManager()
{
    ThreadedCleanup();
}

void RegisterClass_RuntimeInitializeOnLoadManager()
{
    RegisterInitializeClassCallback(RuntimeInitializeOnLoadManager::GetClassIDStatic(),
                                    &RuntimeInitializeOnLoadManager::RegisterClass, nullptr, nullptr, nullptr);
}

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kRuntimeInitializeOnLoadManager);
    return manager != nullptr && manager->IsDerivedFrom(RuntimeInitializeOnLoadManager::GetClassIDStatic())
               ? static_cast<RuntimeInitializeOnLoadManager*>(manager)
               : nullptr;
}
