// The player's calls into the scripting runtime, over the embedded Mono runtime.
#include "Runtime/Player/PlayerScriptingHooks.h"

#include <vector>

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Navigation/Module/NavigationModule.h"
#include "Runtime/Networking/ONET/ONETModule.h"
#include "Runtime/Particles/Legacy/ParticlesLegacyModule.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Terrain/Physics/TerrainPhysicsModule.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Runtime/UI/UIModule.h"
#include "Runtime/VR/VRModule.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Player/Scripting/PlayerBindings.h"
#include "Runtime/Player/WebMessage.h"

namespace
{
bool StartMono(const std::string* assemblyPaths, size_t pathCount, const std::string& scriptFolder, int argc,
               const char** argv, bool enableDebugger)
{
    const std::vector<std::string> paths(assemblyPaths, assemblyPaths + pathCount);
    // The runtime registers every internal call as its last start-up step; the player's own
    // binding files must be in place by then.
    InstallPlayerBindingExports();
    // So must the audio, text, GUI, animation, canvas UI, 2D and 3D physics, VR, terrain and both particle modules' callbacks,
    // whose script calls the module list registers.
    InstallAudioModule();
    InstallParticleSystemModule();
    InstallParticlesLegacyModule();
    InstallTextRenderingModule();
    InstallIMGUIModule();
    InstallAnimationModule();
    InstallUIModule();
    InstallPhysics2DModule();
    InstallVRModule();
    InstallTerrainModule();
    InstallAIModule();
    InstallPhysicsModule();
    InstallTerrainPhysicsModule();
    InstallONETModule();
    return InitializeMonoFromMain(paths, scriptFolder, argc, argv, enableDebugger);
}

void SendMouseEventsToScripts(int skipRenderTextureCameras)
{
    CoreScriptingClasses* core = IsMonoRunning() ? GetCoreScriptingClassesPtr() : nullptr;
    if (core == nullptr || core->doSendMouseEvents.IsNull())
        return;
    ScriptingInvocation invocation(core->doSendMouseEvents);
    invocation.arguments.AddInt(skipRenderTextureCameras);
    invocation.Invoke();
}

// A message value as the script method receives it: boxed Int32 or Single, a string (the bytes
// read as UTF-8), an object array converted element by element, or null. Nesting deeper than ten
// conversions gives null. The collector is conservative: objects held on this stack stay alive.
MonoObject* HostValueToScriptingObject(const VariantValue& value, int depth)
{
    if (depth > 10)
        return nullptr;
    MonoDomain* domain = mono_domain_get();
    switch (value.type)
    {
    case VariantValue::kInt:
    {
        int32_t number = value.intValue;
        return mono_value_box(domain, mono_get_int32_class(), &number);
    }
    case VariantValue::kFloat:
    {
        float number = value.floatValue;
        return mono_value_box(domain, mono_get_single_class(), &number);
    }
    case VariantValue::kString:
    {
        const char* chars = value.stringValue.GetChars();
        return (MonoObject*)mono_string_new_len(domain, chars != nullptr ? chars : "",
                                                chars != nullptr ? (uint32_t)value.stringValue.GetLength() : 0u);
    }
    case VariantValue::kArray:
    {
        MonoArray* array = mono_array_new(domain, mono_get_object_class(), (uintptr_t)value.array.size());
        for (size_t i = 0; i < value.array.size(); ++i)
            mono_array_setref(array, i, HostValueToScriptingObject(value.array[i], depth + 1));
        return (MonoObject*)array;
    }
    default:
        return nullptr;
    }
}

bool SendHostMessageToScripts(GameObject& gameObject, const char* method, const VariantValue& value)
{
    if (!IsMonoRunning())
        return false;
    return Scripting::SendScriptingMessage(gameObject, method, HostValueToScriptingObject(value, 1));
}

// Through the class library's GC.Collect: a collection started from native code outside managed
// code aborts this runtime build on the calling thread's state.
void CollectAllScriptGarbage()
{
    if (!IsMonoRunning())
        return;
    MonoClass* gc = mono_class_from_name(mono_get_corlib(), "System", "GC");
    MonoMethod* collect = gc != nullptr ? mono_class_get_method_from_name(gc, "Collect", 1) : nullptr;
    if (collect == nullptr)
        return;
    int generation = scripting_gc_maxgeneration();
    void* arguments[] = {&generation};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(collect, nullptr, arguments, &exception);
}

const PlayerScriptingHooks kMonoScriptingHooks = {StartMono, CleanupMono, SendMouseEventsToScripts,
                                                  SendHostMessageToScripts, CollectAllScriptGarbage};
} // namespace

const PlayerScriptingHooks& GetMonoPlayerScriptingHooks()
{
    return kMonoScriptingHooks;
}

void InstallMonoPlayerScriptingHooksUnlessSet()
{
    if (GetPlayerScriptingHooks() == nullptr)
        SetPlayerScriptingHooks(&kMonoScriptingHooks);
}
