#include "Runtime/Foundation/Startup/DynamicLibrary.h"
#include "Runtime/Foundation/Startup/RuntimeStatic.h"
#include "Runtime/Foundation/Utilities/Log.h"

#include <cstdarg>
#include <map>

namespace
{
typedef std::map<std::string, void*> LibraryTable;
RuntimeStatic<LibraryTable> s_Libraries(kMemManager);
RegisterRuntimeInitializeAndCleanup s_LibrariesRegistration(RuntimeStatic<LibraryTable>::StaticInitialize,
                                                            RuntimeStatic<LibraryTable>::StaticDestroy, 0,
                                                            &s_Libraries);

// Null only when the table could not be allocated; every request then finds nothing.
LibraryTable* EnsureInitialized()
{
    return s_Libraries.EnsureInitialized();
}
} // namespace

void* LoadDynamicLibrary(const std::string& path)
{
    LibraryTable* table = EnsureInitialized();
    if (!table)
        return nullptr;
    LibraryTable::const_iterator it = table->find(path);
    return it == table->end() ? nullptr : it->second;
}

void* GetLoadedLibrary(const std::string& path)
{
    return LoadDynamicLibrary(path);
}

void* LookupSymbol(void*, const char*)
{
    DebugStringToFile("LoadAndLookupSymbol is not supported on this platform.\n", 0, "", 217, kLogModeError);
    return nullptr;
}

void* LoadAndLookupSymbol(const std::string& path, const char* name)
{
    void* handle = LoadDynamicLibrary(path);
    return handle ? LookupSymbol(handle, name) : nullptr;
}

bool LoadAndLookupSymbols(const char* path, ...)
{
    const std::string libraryPath = path ? path : "";
    va_list args;
    va_start(args, path);
    bool found = true;
    for (;;)
    {
        const char* name = va_arg(args, const char*);
        if (!name)
            break;
        void** target = va_arg(args, void**);
        void* symbol = LoadAndLookupSymbol(libraryPath, name);
        if (target)
            *target = symbol;
        if (!symbol)
        {
            found = false;
            break;
        }
    }
    va_end(args);
    return found;
}

void UnloadDynamicLibrary(void* handle)
{
    LibraryTable* table = EnsureInitialized();
    if (!table)
        return;
    for (LibraryTable::iterator it = table->begin(); it != table->end(); ++it)
    {
        if (it->second == handle)
        {
            table->erase(it);
            return;
        }
    }
}

void UnloadDynamicLibrary(const std::string& path)
{
    if (LibraryTable* table = EnsureInitialized())
        table->erase(path);
}

std::string GetPathWithPlatformSpecificDllExtension(const std::string& path)
{
    DebugStringToFile("Dynamic module loading not implemented", 0, "", 41, kLogModeError);
    return path;
}
