#pragma once
// Start-up and shut-down of the embedded CLI runtime, and the list of folders it loads from.
#include <cstdarg>
#include <string>
#include <vector>

#include "Runtime/Mono/MonoIncludes.h"

// Where the installed runtime keeps its class libraries (<frameworkRoot>/mono/4.5/mscorlib.dll)
// and its configuration file (<configDir>/mono/config). The game's own assemblies come from the
// CLI paths; the class libraries and the configuration are the installed runtime's.
struct MonoRuntimeSettings
{
    std::string frameworkRoot;
    std::string configDir;
};
MonoRuntimeSettings& GetMonoRuntimeSettings();

class MonoPathContainer
{
public:
    static void StaticInitialize();
    static void StaticDestroy();
    static std::vector<std::string>& GetMonoPaths();
    static void SetMonoPaths(const std::vector<std::string>& paths);
    static void AppendMonoPath(const std::string& path);

    static std::vector<std::string>* g_MonoPaths;
};
void StoreGlobalMonoPaths(const std::vector<std::string>& paths);

// Starts the runtime on the given CLI paths (at least one; path 0 also holds "OstraEngine.dll").
// Returns false, with the reason printed, when the runtime cannot start or the engine assembly is
// missing or unreadable; the caller then reports "Failed to load mono" and gives up.
bool InitializeMonoFromMain(const std::vector<std::string>& monoPaths, const std::string& monoConfigPath, int argc,
                            const char** argv, bool enableDebugger = false);
void CleanupMono();
bool IsMonoInitialized();
// True from the moment the root domain exists until shut-down begins.
bool IsMonoRunning();

void SetupSignalHandlers();
void SetSecurityMode();

MonoAssembly* mono_load_assembly_from_any_monopath(const char* fileName);
MonoMethod* mono_ostra_find_method(const char* assemblyName, const char* nameSpace, const char* className,
                                   const char* methodName);

// Shaped like the runtime's print hook; start-up does not install it.
void MonoPrintfRedirect(const char* format, va_list args);

// Assembly files are found and read through the virtual file system once it is mounted (from the
// local disk before); reading gives false when the file cannot be read.
bool AssemblyFileExists(const std::string& path);
bool ReadAssemblyFile(const std::string& path, std::string& bytes);

// The name of the engine's managed assembly in CLI path 0.
extern const char* const kEngineAssemblyName;
