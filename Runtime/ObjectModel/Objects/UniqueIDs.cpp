/*
 * Keeps the single ID generator in a static holder whose set-up and tear-down are registered with
 * the runtime's start-up list; both accessors reach that same holder.
 */
#include "Runtime/ObjectModel/Objects/UniqueIDs.h"

#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Startup/RuntimeStatic.h"

namespace
{
// Defined before the registration below, which takes its address during static initialization.
RuntimeStatic<UniqueIDGenerator> s_UniqueIDGenerator(kMemResource);
RegisterRuntimeInitializeAndCleanup s_UniqueIDGeneratorRegistration(RuntimeStatic<UniqueIDGenerator>::StaticInitialize,
                                                                    RuntimeStatic<UniqueIDGenerator>::StaticDestroy, 0,
                                                                    &s_UniqueIDGenerator);
} // namespace

UniqueIDGenerator& GetUniqueIDGenerator()
{
    return *s_UniqueIDGenerator.EnsureInitialized();
}

RuntimeStatic<UniqueIDGenerator>& GetUniqueIDGeneratorStatic()
{
    return s_UniqueIDGenerator;
}
