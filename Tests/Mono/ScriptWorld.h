#pragma once
// The world a script test starts from: the message identifiers, batch delete, the CLI runtime with
// the test game assembly, every class initialized and the scripting services installed.
#include <gtest/gtest.h>

#include "Mono/MonoTestRuntime.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"

namespace MonoTest
{
enum ScriptWorldServices
{
    kScriptingRuntimeServices,
    kScriptComponentServicesToo
};

// The game assembly's reload result: MonoManager::kReloadOK when the world is ready.
inline int StartScriptWorld(ScriptWorldServices services = kScriptComponentServicesToo)
{
    if (MessageIdentifier::GetRegisteredMessages().empty())
        MessageIdentifier::StaticInitialize();
    GameObject::InitializeMessageIdentifiers();
    InitializeBatchDelete();
    testing::internal::CaptureStdout();
    const int reload = StartWithGameAssembly();
    testing::internal::GetCapturedStdout();
    if (reload != MonoManager::kReloadOK)
        return reload;
    Object::CallInitializeClass();
    GameObject::InitializeMessageHandlers();
    InstallScriptingRuntimeServices();
    if (services == kScriptComponentServicesToo)
        InstallScriptComponentServices();
    return reload;
}
} // namespace MonoTest
