// Internal calls of Application and of the persistent-listener invoker: the player's identity,
// paths, quit request, frame rate, level streaming, screenshots and the script log callback.
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/AdsIdHandler.h"
#include "Runtime/Foundation/Utilities/Argv.h"
#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/LogCallbacks.h"
#include "Runtime/Foundation/Utilities/UserAuthorizationManager.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Scenes/RuntimeSceneManager.h"
#include "Runtime/Persistence/Loading/PreloadManager.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Input/TvSystemInfo.h"
#include "Runtime/Player/PlayerHostServices.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Scripting/PlayerBindings.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"

namespace
{
const char kOstraVersion[] = "5.4.4p2";
const int kReachableViaLocalAreaNetwork = 2;

std::string ApplicationString(MonoString* text)
{
    return text != nullptr ? MonoStringToCpp(text) : std::string();
}
const PlayerSettings* ApplicationPlayerSettings()
{
    return GetPlayerSettingsPtr();
}
int BuildSceneCount()
{
    BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr ? build->GetSceneCount() : 0;
}

// A folder below the storage path, created with its parents; empty when there is no storage path
// or the folder cannot be made.
std::string EnsureApplicationFolder(const std::string& path)
{
    if (HTVSystemInfo::s_AppStoragePath.empty() || path.empty())
        return std::string();
    if (!IsDirectoryOnDisk(path) && !CreateDirectoryRecursive(path))
        return std::string();
    return path;
}

// The log callback hands every log entry to the script class's static CallLogCallback.
void ApplicationLogCallbackToScripts(const char* message, const char* stackTrace, LogType type, bool mainThread)
{
    if (GetMonoManagerPtr() == nullptr || !IsMonoRunning() || mono_domain_get() == nullptr)
        return;
    CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    if (core == nullptr || core->callLogCallback.IsNull())
        return;
    ScriptingInvocation invocation(core->callLogCallback);
    invocation.arguments.AddString(message != nullptr ? message : "");
    invocation.arguments.AddString(stackTrace != nullptr ? stackTrace : "");
    invocation.arguments.AddInt((int)type);
    invocation.arguments.AddBoolean(mainThread);
    // The callback's own exception must not be logged again (it would come straight back here).
    invocation.logException = false;
    MonoException* exception = nullptr;
    invocation.Invoke(&exception);
}

void WeakListenerBindings_CUSTOM_InvokeCallbacks(MonoObject* target, int handle, MonoArray* arguments)
{
    if (target == nullptr)
        return;
    MonoArray* methods = (MonoArray*)scripting_gchandle_get_target((uint32_t)handle);
    const size_t count = scripting_array_length_safe(methods);
    for (size_t i = 0; i < count; ++i)
    {
        MonoObject* info = Scripting::GetScriptingArrayObjectElementNoRefImpl(methods, i);
        if (info == nullptr)
            continue;
        // A run-time method description keeps its method's handle in "mhandle".
        MonoMethod* method = nullptr;
        for (MonoClass* klass = mono_object_get_class(info); klass != nullptr && method == nullptr;
             klass = mono_class_get_parent(klass))
            if (MonoClassField* field = mono_class_get_field_from_name(klass, "mhandle"))
                mono_field_get_value(info, field, &method);
        if (method == nullptr)
            continue;
        MonoObject* exception = nullptr;
        mono_runtime_invoke_array(method, target, arguments, &exception);
        if (exception != nullptr)
            Scripting::LogException((MonoException*)exception, 0, "Error Invoking OstraEvent");
    }
}

void Application_CUSTOM_Quit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetShouldQuit(true);
}
void Application_CUSTOM_CancelQuit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetShouldQuit(false);
}
MonoBoolean Application_Get_Custom_PropIsLoadingLevel()
{
    return GetPreloadManager().IsLoadingOrQueued() ? 1 : 0;
}
float Application_CUSTOM_GetStreamProgressForLevelByName(MonoString*)
{
    return 1.0f;
}
float Application_CUSTOM_GetStreamProgressForLevel(int levelIndex)
{
    return levelIndex >= 0 && levelIndex < BuildSceneCount() ? 1.0f : 0.0f;
}
int Application_Get_Custom_PropStreamedBytes()
{
    return 0;
}
MonoBoolean Application_CUSTOM_CanStreamedLevelBeLoadedByName(MonoString* levelName)
{
    const std::string name = ApplicationString(levelName);
    BuildSettings* build = GetBuildSettingsPtr();
    if (build != nullptr && build->GetSceneIndex(name) != -1)
        return 1;
    return RuntimeSceneManager::GetHasLateBoundSceneFromAssetBundle(name) ? 1 : 0;
}
MonoBoolean Application_CUSTOM_CanStreamedLevelBeLoaded(int levelIndex)
{
    return levelIndex >= 0 && levelIndex < BuildSceneCount() ? 1 : 0;
}
MonoBoolean Application_Get_Custom_PropIsPlaying()
{
    return IsWorldPlaying() ? 1 : 0;
}
MonoBoolean Application_Get_Custom_PropIsEditor()
{
    return 0;
}
MonoBoolean Application_Get_Custom_PropIsWebPlayer()
{
    const int platform = systeminfo::GetRuntimePlatform();
    return platform == 3 || platform == 5 ? 1 : 0;
}
int Application_Get_Custom_PropPlatform()
{
    return systeminfo::GetRuntimePlatform();
}
void Application_CUSTOM_CaptureScreenshot(MonoString* fileName, int superSize)
{
    QueueScreenshot(ApplicationString(fileName), superSize);
}
MonoBoolean Application_Get_Custom_PropRunInBackground()
{
    const PlayerSettings* settings = ApplicationPlayerSettings();
    return settings != nullptr && settings->runInBackground ? 1 : 0;
}
void Application_Set_Custom_PropRunInBackground(MonoBoolean value)
{
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->runInBackground = value != 0;
}
MonoBoolean Application_Get_Custom_PropIsBatchmode()
{
    return IsBatchmode() ? 1 : 0;
}
MonoBoolean Application_Get_Custom_PropIsHumanControllingUs()
{
    return IsHumanControllingUs() ? 1 : 0;
}
MonoBoolean Application_Get_Custom_PropIsRunningUnitTests()
{
    return IsRunningUnitTests() ? 1 : 0;
}
MonoBoolean Application_CUSTOM_HasARGV(MonoString* name)
{
    return HasARGV(ApplicationString(name)) ? 1 : 0;
}
MonoString* Application_CUSTOM_GetValueForARGV(MonoString* name)
{
    const std::string option = ApplicationString(name);
    if (!HasARGV(option))
        return scripting_string_new("");
    const std::vector<std::string> values = GetValuesForARGV(option);
    return scripting_string_new(values.empty() ? std::string() : values[0]);
}
void Application_CUSTOM_DontDestroyOnLoad(MonoObject* target)
{
    Object* object = static_cast<Object*>(Scripting::GetCachedPtrFromScriptingWrapper(target));
    if (object != nullptr && GetSceneManager() != nullptr)
        GetSceneManager()->DontDestroyOnLoad(*object);
}
MonoString* Application_Get_Custom_PropDataPath()
{
    return scripting_string_new(GetAppDataPath());
}
MonoString* Application_Get_Custom_PropStreamingAssetsPath()
{
    return scripting_string_new(GetStreamingAssetsPath());
}
MonoString* Application_Get_Custom_PropPersistentDataPath()
{
    return scripting_string_new(EnsureApplicationFolder(systeminfo::GetPersistentDataPath()));
}
MonoString* Application_Get_Custom_PropTemporaryCachePath()
{
    return scripting_string_new(EnsureApplicationFolder(systeminfo::GetTemporaryCachePath()));
}
MonoString* Application_Get_Custom_PropSrcValue()
{
    const PlayerSettings* settings = ApplicationPlayerSettings();
    return scripting_string_new(settings != nullptr ? settings->GetSrcValue().c_str() : "");
}
MonoString* Application_Get_Custom_PropAbsoluteURL()
{
    const PlayerSettings* settings = ApplicationPlayerSettings();
    return scripting_string_new(settings != nullptr ? settings->GetAbsoluteURL().c_str() : "");
}
void Application_CUSTOM_Internal_ExternalCall(MonoString* script)
{
    const std::string text = "External Call: " + ApplicationString(script);
    DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kLogModeLog);
}
MonoString* Application_Get_Custom_PropOstraVersion()
{
    return scripting_string_new(kOstraVersion);
}
MonoString* Application_Get_Custom_PropVersion()
{
    return scripting_string_new(GetPlayerSettingsStringByName("bundleVersion"));
}
MonoString* Application_Get_Custom_PropBundleIdentifier()
{
    return scripting_string_new(GetPlayerSettingsStringByName("bundleIdentifier"));
}
int Application_Get_Custom_PropInstallMode()
{
    return 0;
}
int Application_Get_Custom_PropSandboxType()
{
    return 0;
}
MonoString* Application_Get_Custom_PropProductName()
{
    const PlayerSettings* settings = ApplicationPlayerSettings();
    return scripting_string_new(settings != nullptr ? settings->GetProductName().c_str() : "");
}
MonoString* Application_Get_Custom_PropCompanyName()
{
    const PlayerSettings* settings = ApplicationPlayerSettings();
    return scripting_string_new(settings != nullptr ? settings->GetCompanyName().c_str() : "");
}
MonoString* Application_Get_Custom_PropCloudProjectId()
{
    const PlayerSettings* settings = ApplicationPlayerSettings();
    return scripting_string_new(settings != nullptr ? settings->GetCloudProjectId().c_str() : "");
}
MonoBoolean Application_CUSTOM_RequestAdvertisingIdentifierAsync(MonoObject* delegate)
{
    return GetAdsIdHandler().RequestAdsIdAsync((UtilScriptingObjectPtr)delegate) ? 1 : 0;
}
MonoBoolean Application_Get_Custom_PropWebSecurityEnabled()
{
    return 1;
}
MonoString* Application_Get_Custom_PropWebSecurityHostUrl()
{
    return scripting_string_new("");
}
void Application_CUSTOM_OpenURL(MonoString* url)
{
    OpenURL(ApplicationString(url));
}
void Application_CUSTOM_ForceCrash(int mode)
{
    switch (mode)
    {
        case 0:
            printf_console("Forcing a crash -- Intentionally Dereferencing NULL pointer\n");
            // Ends the process as an invalid memory access does, without undefined behaviour.
            raise(SIGSEGV);
            abort();
        case 1:
            DebugStringToFile("Intentionally caused fatal error", 0, __FILE__, __LINE__, kLogModeError);
            abort();
        case 2:
            abort();
        default:
            break;
    }
}
int Application_Get_Custom_PropTargetFrameRate()
{
    return GetTargetFrameRateFromScripting();
}
void Application_Set_Custom_PropTargetFrameRate(int rate)
{
    SetTargetFrameRate(rate);
}
int Application_Get_Custom_PropSystemLanguage()
{
    return systeminfo::GetSystemLanguage();
}
void Application_CUSTOM_SetLogCallbackDefined(MonoBoolean defined)
{
    LogEntryCallbackArray& callbacks = GlobalCallbacks::Get().logMessage;
    if (defined)
    {
        if (!callbacks.IsRegistered(&ApplicationLogCallbackToScripts))
            callbacks.Register(&ApplicationLogCallbackToScripts);
    }
    else
        callbacks.Unregister(&ApplicationLogCallbackToScripts);
}
int Application_Get_Custom_PropStackTraceLogType()
{
    return GetStackTraceLogType(kLogTypeLog);
}
void Application_Set_Custom_PropStackTraceLogType(int value)
{
    SetStackTraceLogType(kLogTypeLog, (StackTraceLogType)value);
}
int Application_CUSTOM_GetStackTraceLogType(int logType)
{
    return GetStackTraceLogType((LogType)logType);
}
void Application_CUSTOM_SetStackTraceLogType(int logType, int value)
{
    SetStackTraceLogType((LogType)logType, (StackTraceLogType)value);
}
int Application_Get_Custom_PropBackgroundLoadingPriority()
{
    return (int)GetPreloadManager().GetThreadPriority();
}
void Application_Set_Custom_PropBackgroundLoadingPriority(int priority)
{
    GetPreloadManager().SetThreadPriority((ThreadPriority)priority);
}
int Application_Get_Custom_PropInternetReachability()
{
    return kReachableViaLocalAreaNetwork;
}
MonoObject* Application_CUSTOM_RequestUserAuthorization(int mode)
{
    AsyncOperation* operation = GetUserAuthorizationManager().RequestUserAuthorization(mode);
    MonoObject* managed = scripting_object_new(GetCoreScriptingClasses().asyncOperation);
    // The managed operation holds the reference the request handed over.
    Scripting::SetIntPtrFieldOnScriptingWrapper(managed, operation);
    return managed;
}
MonoBoolean Application_CUSTOM_HasUserAuthorization(int mode)
{
    return GetUserAuthorizationManager().HasUserAuthorization(mode) ? 1 : 0;
}
void Application_CUSTOM_ReplyToUserAuthorizationRequest(MonoBoolean reply, MonoBoolean remember)
{
    GetUserAuthorizationManager().ReplyToUserAuthorizationRequest(reply != 0, remember != 0);
}
int Application_CUSTOM_GetUserAuthorizationRequestMode_Internal()
{
    return GetUserAuthorizationManager().GetPendingModes();
}
MonoBoolean Application_Get_Custom_PropSubmitAnalytics()
{
    const PlayerSettings* settings = ApplicationPlayerSettings();
    return settings != nullptr && settings->GetSubmitAnalytics() ? 1 : 0;
}
MonoBoolean Application_Get_Custom_PropIsShowingSplashScreen()
{
    return IsSplashScreenFadeComplete() ? 0 : 1;
}

const char* const s_ApplicationBindingNames[] = {
    "OstraEngine.WeakListenerBindings::InvokeCallbacks",
    "OstraEngine.Application::Quit",
    "OstraEngine.Application::CancelQuit",
    "OstraEngine.Application::get_isLoadingLevel",
    "OstraEngine.Application::GetStreamProgressForLevelByName",
    "OstraEngine.Application::GetStreamProgressForLevel",
    "OstraEngine.Application::get_streamedBytes",
    "OstraEngine.Application::CanStreamedLevelBeLoadedByName",
    "OstraEngine.Application::CanStreamedLevelBeLoaded",
    "OstraEngine.Application::get_isPlaying",
    "OstraEngine.Application::get_isEditor",
    "OstraEngine.Application::get_isWebPlayer",
    "OstraEngine.Application::get_platform",
    "OstraEngine.Application::CaptureScreenshot",
    "OstraEngine.Application::get_runInBackground",
    "OstraEngine.Application::set_runInBackground",
    "OstraEngine.Application::get_isBatchmode",
    "OstraEngine.Application::get_isHumanControllingUs",
    "OstraEngine.Application::get_isRunningUnitTests",
    "OstraEngine.Application::HasARGV",
    "OstraEngine.Application::GetValueForARGV",
    "OstraEngine.Application::DontDestroyOnLoad",
    "OstraEngine.Application::get_dataPath",
    "OstraEngine.Application::get_streamingAssetsPath",
    "OstraEngine.Application::get_persistentDataPath",
    "OstraEngine.Application::get_temporaryCachePath",
    "OstraEngine.Application::get_srcValue",
    "OstraEngine.Application::get_absoluteURL",
    "OstraEngine.Application::Internal_ExternalCall",
    "OstraEngine.Application::get_ostraVersion",
    "OstraEngine.Application::get_version",
    "OstraEngine.Application::get_bundleIdentifier",
    "OstraEngine.Application::get_installMode",
    "OstraEngine.Application::get_sandboxType",
    "OstraEngine.Application::get_productName",
    "OstraEngine.Application::get_companyName",
    "OstraEngine.Application::get_cloudProjectId",
    "OstraEngine.Application::RequestAdvertisingIdentifierAsync",
    "OstraEngine.Application::get_webSecurityEnabled",
    "OstraEngine.Application::get_webSecurityHostUrl",
    "OstraEngine.Application::OpenURL",
    "OstraEngine.Application::ForceCrash",
    "OstraEngine.Application::get_targetFrameRate",
    "OstraEngine.Application::set_targetFrameRate",
    "OstraEngine.Application::get_systemLanguage",
    "OstraEngine.Application::SetLogCallbackDefined",
    "OstraEngine.Application::get_stackTraceLogType",
    "OstraEngine.Application::set_stackTraceLogType",
    "OstraEngine.Application::GetStackTraceLogType",
    "OstraEngine.Application::SetStackTraceLogType",
    "OstraEngine.Application::get_backgroundLoadingPriority",
    "OstraEngine.Application::set_backgroundLoadingPriority",
    "OstraEngine.Application::get_internetReachability",
    "OstraEngine.Application::RequestUserAuthorization",
    "OstraEngine.Application::HasUserAuthorization",
    "OstraEngine.Application::ReplyToUserAuthorizationRequest",
    "OstraEngine.Application::GetUserAuthorizationRequestMode_Internal",
    "OstraEngine.Application::get_submitAnalytics",
    "OstraEngine.Application::get_isShowingSplashScreen",
    nullptr,
};
const void* const s_ApplicationBindingFunctions[] = {
    (const void*)&WeakListenerBindings_CUSTOM_InvokeCallbacks,
    (const void*)&Application_CUSTOM_Quit,
    (const void*)&Application_CUSTOM_CancelQuit,
    (const void*)&Application_Get_Custom_PropIsLoadingLevel,
    (const void*)&Application_CUSTOM_GetStreamProgressForLevelByName,
    (const void*)&Application_CUSTOM_GetStreamProgressForLevel,
    (const void*)&Application_Get_Custom_PropStreamedBytes,
    (const void*)&Application_CUSTOM_CanStreamedLevelBeLoadedByName,
    (const void*)&Application_CUSTOM_CanStreamedLevelBeLoaded,
    (const void*)&Application_Get_Custom_PropIsPlaying,
    (const void*)&Application_Get_Custom_PropIsEditor,
    (const void*)&Application_Get_Custom_PropIsWebPlayer,
    (const void*)&Application_Get_Custom_PropPlatform,
    (const void*)&Application_CUSTOM_CaptureScreenshot,
    (const void*)&Application_Get_Custom_PropRunInBackground,
    (const void*)&Application_Set_Custom_PropRunInBackground,
    (const void*)&Application_Get_Custom_PropIsBatchmode,
    (const void*)&Application_Get_Custom_PropIsHumanControllingUs,
    (const void*)&Application_Get_Custom_PropIsRunningUnitTests,
    (const void*)&Application_CUSTOM_HasARGV,
    (const void*)&Application_CUSTOM_GetValueForARGV,
    (const void*)&Application_CUSTOM_DontDestroyOnLoad,
    (const void*)&Application_Get_Custom_PropDataPath,
    (const void*)&Application_Get_Custom_PropStreamingAssetsPath,
    (const void*)&Application_Get_Custom_PropPersistentDataPath,
    (const void*)&Application_Get_Custom_PropTemporaryCachePath,
    (const void*)&Application_Get_Custom_PropSrcValue,
    (const void*)&Application_Get_Custom_PropAbsoluteURL,
    (const void*)&Application_CUSTOM_Internal_ExternalCall,
    (const void*)&Application_Get_Custom_PropOstraVersion,
    (const void*)&Application_Get_Custom_PropVersion,
    (const void*)&Application_Get_Custom_PropBundleIdentifier,
    (const void*)&Application_Get_Custom_PropInstallMode,
    (const void*)&Application_Get_Custom_PropSandboxType,
    (const void*)&Application_Get_Custom_PropProductName,
    (const void*)&Application_Get_Custom_PropCompanyName,
    (const void*)&Application_Get_Custom_PropCloudProjectId,
    (const void*)&Application_CUSTOM_RequestAdvertisingIdentifierAsync,
    (const void*)&Application_Get_Custom_PropWebSecurityEnabled,
    (const void*)&Application_Get_Custom_PropWebSecurityHostUrl,
    (const void*)&Application_CUSTOM_OpenURL,
    (const void*)&Application_CUSTOM_ForceCrash,
    (const void*)&Application_Get_Custom_PropTargetFrameRate,
    (const void*)&Application_Set_Custom_PropTargetFrameRate,
    (const void*)&Application_Get_Custom_PropSystemLanguage,
    (const void*)&Application_CUSTOM_SetLogCallbackDefined,
    (const void*)&Application_Get_Custom_PropStackTraceLogType,
    (const void*)&Application_Set_Custom_PropStackTraceLogType,
    (const void*)&Application_CUSTOM_GetStackTraceLogType,
    (const void*)&Application_CUSTOM_SetStackTraceLogType,
    (const void*)&Application_Get_Custom_PropBackgroundLoadingPriority,
    (const void*)&Application_Set_Custom_PropBackgroundLoadingPriority,
    (const void*)&Application_Get_Custom_PropInternetReachability,
    (const void*)&Application_CUSTOM_RequestUserAuthorization,
    (const void*)&Application_CUSTOM_HasUserAuthorization,
    (const void*)&Application_CUSTOM_ReplyToUserAuthorizationRequest,
    (const void*)&Application_CUSTOM_GetUserAuthorizationRequestMode_Internal,
    (const void*)&Application_Get_Custom_PropSubmitAnalytics,
    (const void*)&Application_Get_Custom_PropIsShowingSplashScreen,
    nullptr,
};
} // namespace

void ExportPlayerApplicationBindings()
{
    RegisterBindingTable(s_ApplicationBindingNames, s_ApplicationBindingFunctions);
}
