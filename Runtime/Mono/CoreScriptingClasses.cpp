/*
 * Keeps one lazily created record of the engine assembly's classes and methods. The first getter
 * call allocates it, fills it with one lookup per table row and registers two callbacks, through
 * which a reload refills or frees it. After a free the pointer is null, and the next getter call
 * starts over with a new record.
 */
#include "Runtime/Mono/CoreScriptingClasses.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingTypes.h"

namespace
{
CoreScriptingClasses* s_CoreScriptingClasses = nullptr;
const char* const kEngineAssembly = "OstraEngine.dll";

void FillCoreScriptingClasses()
{
    // The getter assigns s_CoreScriptingClasses before it calls this, because the record is
    // reached through that pointer and not passed in.
    CoreScriptingClasses& table = *s_CoreScriptingClasses;
#define OSTRA_CORE_FILL_Type(field, ns, klass, method) table.field = RequireType(kEngineAssembly, ns, klass);
#define OSTRA_CORE_FILL_OptType(field, ns, klass, method) table.field = OptionalType(kEngineAssembly, ns, klass);
#define OSTRA_CORE_FILL_Method(field, ns, klass, method) table.field = RequireMethod(kEngineAssembly, ns, klass, method);
#define OSTRA_CORE_FILL_OptMethod(field, ns, klass, method)                                                           \
    table.field = OptionalMethod(kEngineAssembly, ns, klass, method);
#define OSTRA_CORE_FILL(kind, field, ns, klass, method) OSTRA_CORE_FILL_##kind(field, ns, klass, method)
    OSTRA_CORE_SCRIPTING_CLASSES(OSTRA_CORE_FILL)
#undef OSTRA_CORE_FILL
}

void RefillCoreScriptingClasses()
{
    // A reload refreshes a record that exists but does not create one that nothing has asked for.
    if (s_CoreScriptingClasses)
        FillCoreScriptingClasses();
}

void FreeCoreScriptingClasses()
{
    OSTRA_DELETE(s_CoreScriptingClasses, kMemScriptManager);
    s_CoreScriptingClasses = nullptr;
}
} // namespace

CoreScriptingClasses* GetCoreScriptingClassesPtr()
{
    if (s_CoreScriptingClasses)
        return s_CoreScriptingClasses;
    // Outlives the record: it stays true after FreeCoreScriptingClasses, so creating the record
    // again does not register the callbacks a second time.
    static bool registered = false;
    s_CoreScriptingClasses = OSTRA_NEW(CoreScriptingClasses, kMemScriptManager)();
    FillCoreScriptingClasses();
    if (!registered)
    {
        // Refilled with the common classes at the end of a reload, freed when they are cleared.
        SetupModuleScriptingClasses(&RefillCoreScriptingClasses, &FreeCoreScriptingClasses);
        registered = true;
    }
    return s_CoreScriptingClasses;
}

CoreScriptingClasses& GetCoreScriptingClasses()
{
    return *GetCoreScriptingClassesPtr();
}
