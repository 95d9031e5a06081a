#include "Runtime/Mono/MonoRuntime.h"

#include <mono/metadata/environment.h>
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"

#include <algorithm>
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoExtensions.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"

const char* const kEngineAssemblyName = "OstraEngine.dll";

std::vector<std::string>* MonoPathContainer::g_MonoPaths = nullptr;
// The command line handed to the runtime; released at its clean-up.
static std::vector<char*> s_MainArguments;

namespace
{
// Only whether it exists matters: it tells that start-up has begun.
void* s_MonoDomainContainer = nullptr;
bool s_MonoRunning = false;

pthread_t s_RuntimeMainThread;

// Under the legacy policy set at start-up, exceptions that escape the runtime's own threads and
// script threads do not come here. Should one still arrive from such a thread, only that thread
// ends; on the main thread, and on engine threads attached to the runtime (which may hold engine
// locks), it stays fatal.
void EndThreadOnUnhandledException(MonoObject* exception, void*)
{
    if (!pthread_equal(pthread_self(), s_RuntimeMainThread) && !mono_thread_is_foreign(mono_thread_current()))
    {
        mono_environment_exitcode_set(0);
        mono_thread_exit();
    }
    mono_print_unhandled_exception(exception);
    exit(mono_environment_exitcode_get());
}

// The armhf runtime's clean-up frees a thread key it never made (key 0, which belongs to whoever
// made the process's first key: the host, a library, the test framework), so that its owner's
// later use or delete of it fails. The keys alive before the runtime starts are others'; any of
// them the clean-up freed is made again under its number, with the calling thread's value put
// back (other threads' values and the key's destructor are gone with the runtime's delete).
const pthread_key_t kRuntimeThreadKeysChecked = 128;
struct RuntimeForeignThreadKey
{
    pthread_key_t key;
    void* value;
};
RuntimeForeignThreadKey s_ForeignThreadKeys[kRuntimeThreadKeysChecked];
size_t s_ForeignThreadKeyCount = 0;

// Setting a key's own value changes nothing, and fails only when the key is not in use.
bool RuntimeThreadKeyIsLive(pthread_key_t key)
{
    return pthread_setspecific(key, pthread_getspecific(key)) == 0;
}

void NoteThreadKeysBeforeRuntime()
{
    s_ForeignThreadKeyCount = 0;
    for (pthread_key_t key = 0; key < kRuntimeThreadKeysChecked; ++key)
        if (RuntimeThreadKeyIsLive(key))
            s_ForeignThreadKeys[s_ForeignThreadKeyCount++] = {key, nullptr};
}

void NoteThreadKeyValuesBeforeRuntimeCleanup()
{
    for (size_t i = 0; i < s_ForeignThreadKeyCount; ++i)
        s_ForeignThreadKeys[i].value = pthread_getspecific(s_ForeignThreadKeys[i].key);
}

void TakeBackThreadKeysFreedByRuntime()
{
    for (size_t i = 0; i < s_ForeignThreadKeyCount; ++i)
    {
        const RuntimeForeignThreadKey& lost = s_ForeignThreadKeys[i];
        if (RuntimeThreadKeyIsLive(lost.key))
            continue;
        // Keys are handed out lowest first: make keys until the freed one comes back.
        pthread_key_t made[kRuntimeThreadKeysChecked];
        size_t madeCount = 0;
        bool back = false;
        while (!back && madeCount < kRuntimeThreadKeysChecked)
        {
            pthread_key_t key;
            if (pthread_key_create(&key, nullptr) != 0)
                break;
            back = key == lost.key;
            if (!back)
                made[madeCount++] = key;
        }
        for (size_t m = 0; m < madeCount; ++m)
            pthread_key_delete(made[m]);
        if (back)
            pthread_setspecific(lost.key, lost.value);
    }
    s_ForeignThreadKeyCount = 0;
}

bool MonoFileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Opens the engine assembly as an image without loading it into the domain, so that a missing or
// damaged file stops start-up here instead of failing every script later.
bool EngineAssemblyIsLoadable(const std::string& folder)
{
    const std::string path = AppendPathName(folder, kEngineAssemblyName);
    std::string bytes;
    if (!AssemblyFileExists(path) || !ReadAssemblyFile(path, bytes) || bytes.empty())
    {
        printf_console("Engine assembly '%s' could not be read\n", path.c_str());
        return false;
    }
    MonoImageOpenStatus status = MONO_IMAGE_OK;
    MonoImage* image = mono_image_open_from_data_with_name(&bytes[0], (uint32_t)bytes.size(), true, &status, false,
                                                           path.c_str());
    if (image == nullptr || status != MONO_IMAGE_OK)
    {
        printf_console("Failed loading assembly %s\n", path.c_str());
        if (image)
            mono_image_close(image);
        return false;
    }
    mono_image_close(image);
    return true;
}
} // namespace

bool AssemblyFileExists(const std::string& path)
{
    // Through the virtual file system, which also serves data folders from archives and memory;
    // before it is mounted (a tool or test that starts only the runtime) from the local disk.
    if (FileSystemIsMounted())
    {
        FileSystemEntry entry(path);
        return entry.Exists() && !entry.IsDir();
    }
    return MonoFileExists(path);
}

bool ReadAssemblyFile(const std::string& path, std::string& bytes)
{
    if (FileSystemIsMounted())
        return ReadStringFromFile(&bytes, path);
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bytes.clear();
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.append(buffer, got);
    const bool ok = !ferror(file);
    fclose(file);
    return ok;
}

MonoRuntimeSettings& GetMonoRuntimeSettings()
{
    static MonoRuntimeSettings settings = {OSTRA_MONO_FRAMEWORK_ROOT, OSTRA_MONO_CONFIG_DIR};
    return settings;
}

void MonoPathContainer::StaticInitialize()
{
    g_MonoPaths = OSTRA_NEW(std::vector<std::string>, kMemMono)();
}

void MonoPathContainer::StaticDestroy()
{
    OSTRA_DELETE(g_MonoPaths, kMemMono);
    g_MonoPaths = nullptr;
}

std::vector<std::string>& MonoPathContainer::GetMonoPaths()
{
    return *g_MonoPaths;
}

void MonoPathContainer::SetMonoPaths(const std::vector<std::string>& paths)
{
    *g_MonoPaths = paths;
}

void MonoPathContainer::AppendMonoPath(const std::string& path)
{
    g_MonoPaths->push_back(path);
}

void StoreGlobalMonoPaths(const std::vector<std::string>& paths)
{
    MonoPathContainer::SetMonoPaths(paths);
}

// The collector starts a marking thread for every processor of the machine, also in a process held
// to fewer, where they then take turns at every collection. One per processor the process may run
// on, unless the environment already names a count.
static void LimitCollectorMarkersToUsableProcessors()
{
    if (getenv("GC_MARKERS") != nullptr)
        return;
    cpu_set_t usable;
    CPU_ZERO(&usable);
    if (sched_getaffinity(0, sizeof(usable), &usable) != 0)
        return;
    const int count = CPU_COUNT(&usable);
    if (count <= 0)
        return;
    char value[16];
    snprintf(value, sizeof(value), "%d", count);
    setenv("GC_MARKERS", value, 0);
}

void SetupSignalHandlers()
{
    mono_set_signal_chaining(1);
}

void SetSecurityMode()
{
    // This runtime has neither the sandboxed security mode nor verifier modes; only the engine's
    // own socket-security flag remains.
    mono_ostra_socket_security_enabled_set(false);
}

bool InitializeMonoFromMain(const std::vector<std::string>& monoPaths, const std::string& monoConfigPath, int argc,
                            const char** argv, bool)
{
    // The runtime starts once per process and cannot be restarted after shut-down; a second
    // start would abort the process inside the runtime.
    static bool s_StartedOnce = false;
    if (s_StartedOnce)
    {
        printf_console("The CLI runtime can only be started once per process\n");
        return false;
    }
    s_StartedOnce = true;
    s_MonoDomainContainer = OSTRA_MALLOC(kMemMono, 4);
    MonoPathContainer::StaticInitialize();
    GiveDebuggerChanceToAttachIfRequired();
    setenv("MONO_DEBUG", "explicit-null-checks", 1);
    LimitCollectorMarkersToUsableProcessors();

    if (monoPaths.empty())
    {
        printf_console("No Mono path given\n");
        return false;
    }
    // The class libraries are the installed runtime's; the game's folders are searched for every
    // other assembly. A configuration folder without "mono/config" gives way to the installed one.
    const MonoRuntimeSettings& settings = GetMonoRuntimeSettings();
    std::string assemblyRoot = settings.frameworkRoot;
    std::string configDir = MonoFileExists(AppendPathName(monoConfigPath, "mono/config")) ? monoConfigPath
                                                                                      : settings.configDir;
    for (size_t i = 0; i < monoPaths.size(); ++i)
        printf_console("Mono path[%d] = '%s'\n", (int)i, monoPaths[i].c_str());
    printf_console("Mono config path = '%s'\n", configDir.c_str());

    ConvertSeparatorsToPlatform(assemblyRoot);
    ConvertSeparatorsToPlatform(configDir);
    mono_set_dirs(assemblyRoot.c_str(), configDir.c_str());

    std::string joined;
    for (size_t i = 0; i < monoPaths.size(); ++i)
    {
        if (i)
            joined += ':';
        joined += monoPaths[i];
    }
    ConvertSeparatorsToPlatform(joined);
    mono_set_assemblies_path(joined.c_str());
    StoreGlobalMonoPaths(monoPaths);

    mono_config_parse(nullptr);
    SetupSignalHandlers();
    mono_set_defaults(0, mono_parse_default_optimizations(nullptr));

    // Without a vector the runtime gets one empty argument in its place; the count is kept, but
    // never beyond that one-element stand-in.
    static const char* emptyArgument[] = {""};
    std::vector<char*>& arguments = s_MainArguments;
    arguments.clear();
    const char** vector = argv ? argv : emptyArgument;
    const int count = argc < 0 ? 0 : (argv ? argc : std::min(argc, 1));
    for (int i = 0; i < count; ++i)
        arguments.push_back(const_cast<char*>(vector[i]));
    mono_runtime_set_main_args((int)arguments.size(), arguments.data());

    // Without its core library the runtime aborts the process; refuse to start instead.
    const std::string corlib = AppendPathName(assemblyRoot, "mono/4.5/mscorlib.dll");
    if (!MonoFileExists(corlib))
    {
        printf_console("The runtime's core library '%s' is missing\n", corlib.c_str());
        return false;
    }

    // The runtime's native helpers (number formatting, sockets) resolve the runtime's own symbols
    // in the global scope; a host that loads the player with RTLD_LOCAL keeps them out of it.
    Dl_info runtimeLibrary;
    if (dladdr(reinterpret_cast<void*>(&mono_jit_init_version), &runtimeLibrary) && runtimeLibrary.dli_fname)
        dlopen(runtimeLibrary.dli_fname, RTLD_NOW | RTLD_GLOBAL | RTLD_NOLOAD);

    NoteThreadKeysBeforeRuntime();
    MonoDomain* domain = mono_jit_init_version("Ostra Root Domain", "v4.0.30319");
    if (domain == nullptr)
        return false;
    s_MonoRunning = true;
    mono_thread_set_main(mono_thread_current());
    SetMainThreadAttachedToScripting();
    mono_ostra_set_embeddinghostname("Ostra");
    // The legacy policy: an exception that nothing catches on one of the runtime's own threads does
    // not reach the hook below. Under the current policy a throwing finalizer would end the
    // finalizer thread, and with it every later finalization (and the native records it frees).
    mono_config_parse_memory("<configuration><legacyUnhandledExceptionPolicy enabled=\"1\"/></configuration>");
    s_RuntimeMainThread = pthread_self();
    mono_install_unhandled_exception_hook(&EndThreadOnUnhandledException, nullptr);

    if (!EngineAssemblyIsLoadable(monoPaths[0]))
        return false;

    RegisterAllInternalCalls();
    InstallScriptingRuntimeServices();
    return true;
}

void CleanupMono()
{
    RegisterLogPreprocessor(nullptr);
    UninstallScriptingRuntimeServices();
    if (s_MonoRunning)
    {
        ReleaseFinalizedCoroutines();
        // What points into the domain's classes (the script-field queues, ...) goes with it.
        GlobalCallbacks::Get().unloadDomain.Invoke();
        mono_runtime_set_shutting_down();
        NoteThreadKeyValuesBeforeRuntimeCleanup();
        mono_jit_cleanup(mono_get_root_domain());
        TakeBackThreadKeysFreedByRuntime();
        s_MonoRunning = false;
        mono_class_clear_all_userdata();
        // The core classes' table (refilled by every reload) goes with the runtime.
        ClearModuleScriptingClasses();
    }
    DestroyFinalizedCoroutineQueue();
    GetMonoScriptManager().Clear();
    // The class tables of the last reload (the core classes among them) and the classes' user
    // data end with the runtime.
    ClearModuleScriptingClasses();
    mono_class_clear_all_userdata();
    mono_ostra_release_embeddinghostname();
    std::vector<char*>().swap(s_MainArguments);
    ClearMainThreadAttachedToScripting();
    if (MonoPathContainer::g_MonoPaths)
        MonoPathContainer::StaticDestroy();
    if (s_MonoDomainContainer)
        OSTRA_FREE(kMemMono, s_MonoDomainContainer);
    s_MonoDomainContainer = nullptr;
}

bool IsMonoInitialized()
{
    return s_MonoDomainContainer != nullptr;
}

bool IsMonoRunning()
{
    return s_MonoRunning;
}

MonoAssembly* mono_load_assembly_from_any_monopath(const char* fileName)
{
    for (const std::string& folder : MonoPathContainer::GetMonoPaths())
    {
        const std::string path = AppendPathName(folder, fileName);
        if (MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), path.c_str()))
            return assembly;
    }
    return nullptr;
}

MonoMethod* mono_ostra_find_method(const char* assemblyName, const char* nameSpace, const char* className,
                                   const char* methodName)
{
    MonoAssembly* assembly = mono_load_assembly_from_any_monopath(assemblyName);
    if (!assembly)
        return nullptr;
    MonoImage* image = mono_assembly_get_image(assembly);
    if (!image)
        return nullptr;
    MonoClass* klass = mono_class_from_name(image, nameSpace, className);
    if (!klass)
        return nullptr;
    return mono_class_get_method_from_name(klass, methodName, -1);
}

void MonoPrintfRedirect(const char* format, va_list args)
{
    printf_consolev(kLogTypeConsole, format, args);
}
