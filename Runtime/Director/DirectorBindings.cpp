// The script calls of players and playable graphs. Handles arrive as the script's handle structure
// (node address, then version); the checks raise the script exceptions and end the call.
#include "Runtime/Director/DirectorBindings.h"

#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"

namespace
{
Playable* Checked(HPlayable* handle)
{
    PlayableValidityChecks(*handle);
    return handle->node->target;
}

DirectorPlayer& PlayerOf(MonoObject* self)
{
    return ScriptingObjectOfType<DirectorPlayer>(self).GetReference();
}

// ---- DirectorPlayer ----------------------------------------------------------------------------

void DirectorPlayer_CUSTOM_INTERNAL_CALL_PlayStructInternal(MonoObject* self, HPlayable* handle)
{
    DirectorPlayer& player = PlayerOf(self);
    if (!handle->IsValid() || handle->node->target == nullptr)
        Scripting::RaiseInvalidOperationException("the Playable you are attempting to play is invalid");
    player.Play(handle->node->target, nullptr);
}

void DirectorPlayer_CUSTOM_Stop(MonoObject* self)
{
    PlayerOf(self).Stop();
}

void DirectorPlayer_CUSTOM_SetTime(MonoObject* self, double time)
{
    PlayerOf(self).SetTime(time);
}

double DirectorPlayer_CUSTOM_GetTime(MonoObject* self)
{
    return PlayerOf(self).GetTime();
}

void DirectorPlayer_CUSTOM_SetTimeUpdateMode(MonoObject* self, int mode)
{
    PlayerOf(self).SetTimeUpdateMode((DirectorUpdateMode)mode);
}

int DirectorPlayer_CUSTOM_GetTimeUpdateMode(MonoObject* self)
{
    return (int)PlayerOf(self).GetTimeUpdateMode();
}

// ---- Playable ----------------------------------------------------------------------------------

MonoBoolean Playable_CUSTOM_INTERNAL_CALL_IsValidInternal(HPlayable* handle)
{
    return handle->IsValid() ? 1 : 0;
}

MonoObject* Playable_CUSTOM_InternalCreate(MonoObject* type)
{
    Scripting::RaiseIfNull(type);
    MonoClass* klass = scripting_class_from_systemtypeinstance(type);
    MonoObject* object = klass != nullptr ? scripting_object_new(klass) : nullptr;
    if (object == nullptr)
        return nullptr;
    Playable* playable = OSTRA_NEW(Playable, kMemDirector)(object, kGenericPlayerType);
    HPlayable handle = playable->Handle();
    return DirectorManager::FinishConstruction(object, handle);
}

MonoBoolean Playable_CUSTOM_INTERNAL_CALL_CanChangeInputsInternal(HPlayable* handle)
{
    return Checked(handle)->CanChangeInputs() ? 1 : 0;
}

MonoBoolean Playable_CUSTOM_INTERNAL_CALL_CanSetWeightsInternal(HPlayable* handle)
{
    return Checked(handle)->CanSetWeight() ? 1 : 0;
}

MonoBoolean Playable_CUSTOM_INTERNAL_CALL_CanDestroyInternal(HPlayable* handle)
{
    return Checked(handle)->CanDestroy() ? 1 : 0;
}

int Playable_CUSTOM_INTERNAL_CALL_GetPlayStateInternal(HPlayable* handle)
{
    return (int)Checked(handle)->GetPlayState();
}

void Playable_CUSTOM_INTERNAL_CALL_SetPlayStateInternal(HPlayable* handle, int state)
{
    Checked(handle)->SetPlayState((PlayState)state);
}

double Playable_CUSTOM_INTERNAL_CALL_GetTimeInternal(HPlayable* handle)
{
    return Checked(handle)->GetTime();
}

void Playable_CUSTOM_INTERNAL_CALL_SetTimeInternal(HPlayable* handle, double time)
{
    Checked(handle)->SetTime(time);
}

double Playable_CUSTOM_INTERNAL_CALL_GetDurationInternal(HPlayable* handle)
{
    return Checked(handle)->GetDuration();
}

void Playable_CUSTOM_INTERNAL_CALL_SetDurationInternal(HPlayable* handle, double duration)
{
    Checked(handle)->SetDuration(duration);
}

int Playable_CUSTOM_INTERNAL_CALL_GetInputCountInternal(HPlayable* handle)
{
    return Checked(handle)->GetInputCount();
}

int Playable_CUSTOM_INTERNAL_CALL_GetOutputCountInternal(HPlayable* handle)
{
    return Checked(handle)->GetOutputCount();
}

HPlayable HandleOrNull(Playable* playable)
{
    return playable != nullptr ? playable->Handle() : HPlayable::Null;
}

void Playable_CUSTOM_INTERNAL_CALL_GetInputInternal(HPlayable* handle, int port, HPlayable* out)
{
    Playable* playable = Checked(handle);
    *out = port >= 0 && port < playable->GetInputCount() ? HandleOrNull(playable->GetInput(port)) : HPlayable::Null;
}

void Playable_CUSTOM_INTERNAL_CALL_GetOutputInternal(HPlayable* handle, int port, HPlayable* out)
{
    Playable* playable = Checked(handle);
    *out = port >= 0 && port < playable->GetOutputCount() ? HandleOrNull(playable->GetOutput(port)) : HPlayable::Null;
}

void SetInputWeightFromIndex(Playable* playable, int port, float weight)
{
    playable->SetInputWeight(port, weight);
}

void Playable_CUSTOM_INTERNAL_CALL_SetInputWeightFromIndexInternal(HPlayable* handle, int port, float weight)
{
    Playable* playable = Checked(handle);
    if (!playable->CanSetWeight())
    {
        LogDirectorError("Cannot change weights on playables where canSetWeights is false.");
        return;
    }
    SetInputWeightFromIndex(playable, port, weight);
}

void Playable_CUSTOM_INTERNAL_CALL_SetInputWeightInternal(HPlayable* handle, HPlayable* input, float weight)
{
    Playable* playable = Checked(handle);
    ParameterValidityChecks(*input, false);
    int port = playable->IndexOfInput(input->node->target);
    if (port != -1)
        SetInputWeightFromIndex(playable, port, weight);
}

float Playable_CUSTOM_INTERNAL_CALL_GetInputWeightInternal(HPlayable* handle, int port)
{
    Playable* playable = Checked(handle);
    if (port < 0 || port >= playable->GetInputCount())
        return 0.0f;
    return playable->GetInputWeightUnchecked(port);
}

// ---- GenericMixerPlayable ----------------------------------------------------------------------

void GenericMixerPlayable_CUSTOM_InternalCreate(HPlayable* out)
{
    *out = DirectorManager::ConstructPlayableOfClass(nullptr);
}

// ---- Playables ---------------------------------------------------------------------------------

// The target of a node and version, null (no exception) for a stale version.
Playable* TargetOf(HNode* node, int version)
{
    Scripting::RaiseIfNull(node);
    if (node->version != version)
        return nullptr;
    Scripting::RaiseIfNull(node->target);
    return node->target;
}

MonoObject* Playables_CUSTOM_CastToInternal(MonoObject* type, HNode* node, int version)
{
    Playable* playable = TargetOf(node, version);
    if (playable == nullptr)
        return nullptr;
    Scripting::RaiseIfNull(type);
    MonoObject* result = playable->CastTo(scripting_class_from_systemtypeinstance(type));
    if (result == nullptr)
        Scripting::RaiseInvalidCastException("Invalid cast between unrelated Playable types");
    return result;
}

MonoObject* Playables_CUSTOM_GetTypeOfInternal(HNode* node, int version)
{
    Playable* playable = TargetOf(node, version);
    return playable != nullptr ? playable->GetTypeInstance() : nullptr;
}

void Playables_CUSTOM_INTERNAL_CALL_InternalDestroy(HPlayable* handle)
{
    PlayableValidityChecks(*handle);
    if (!handle->IsValid())
        return;
    Playable* playable = handle->node->target;
    Scripting::RaiseIfNull(playable);
    if (!playable->CanDestroy())
    {
        LogDirectorError("Cannot destroy playables where canDestroy is false.");
        return;
    }
    playable->ScheduleForDestruction();
    handle->node->version += 1;
}

MonoBoolean Playables_CUSTOM_INTERNAL_CALL_ConnectInternal(HPlayable* source, HPlayable* destination, int sourcePort,
                                                           int destinationPort)
{
    Playable* target = Checked(destination);
    ParameterValidityChecks(*source, true);
    if (!target->CanChangeInputs())
    {
        LogDirectorError("Cannot change inputs on playables where canChangeInputs is false.");
        return 0;
    }
    Playable* from = source->node != nullptr ? source->node->target : nullptr;
    return Playable::Connect(from, target, sourcePort, destinationPort) ? 1 : 0;
}

void Playables_CUSTOM_INTERNAL_CALL_DisconnectInternal(HPlayable* handle, int port)
{
    Playable* playable = Checked(handle);
    if (!playable->CanChangeInputs())
    {
        LogDirectorError("Cannot change inputs on playables where canChangeInputs is false.");
        return;
    }
    Playable::Disconnect(playable, port);
}

void Playables_CUSTOM_INTERNAL_CALL_SetPlayableDeleteOnDisconnect(HPlayable* handle, MonoBoolean value)
{
    // A stale handle's node may name another node by now: only the live version acts.
    if (handle->IsValid())
        Playable::SetPlayableDeleteOnDisconnect(handle->node->target, value != 0);
}

void Playables_CUSTOM_BeginIgnoreAllocationTracker() {}
void Playables_CUSTOM_EndIgnoreAllocationTracker() {}

#define DIRECTOR_CALL(name, function) "OstraEngine.Experimental.Director." name, (const void*)&function

struct CallEntry
{
    const char* name;
    const void* function;
};

const CallEntry s_PlayerCalls[] = {
    {DIRECTOR_CALL("DirectorPlayer::INTERNAL_CALL_PlayStructInternal", DirectorPlayer_CUSTOM_INTERNAL_CALL_PlayStructInternal)},
    {DIRECTOR_CALL("DirectorPlayer::Stop", DirectorPlayer_CUSTOM_Stop)},
    {DIRECTOR_CALL("DirectorPlayer::SetTime", DirectorPlayer_CUSTOM_SetTime)},
    {DIRECTOR_CALL("DirectorPlayer::GetTime", DirectorPlayer_CUSTOM_GetTime)},
    {DIRECTOR_CALL("DirectorPlayer::SetTimeUpdateMode", DirectorPlayer_CUSTOM_SetTimeUpdateMode)},
    {DIRECTOR_CALL("DirectorPlayer::GetTimeUpdateMode", DirectorPlayer_CUSTOM_GetTimeUpdateMode)},
    {nullptr, nullptr},
};

const CallEntry s_PlayableCalls[] = {
    {DIRECTOR_CALL("Playable::INTERNAL_CALL_IsValidInternal", Playable_CUSTOM_INTERNAL_CALL_IsValidInternal)},
    {DIRECTOR_CALL("Playable::InternalCreate", Playable_CUSTOM_InternalCreate)},
    {DIRECTOR_CALL("Playable::INTERNAL_CALL_CanChangeInputsInternal", Playable_CUSTOM_INTERNAL_CALL_CanChangeInputsInternal)},
    {DIRECTOR_CALL("Playable::INTERNAL_CALL_CanSetWeightsInternal", Playable_CUSTOM_INTERNAL_CALL_CanSetWeightsInternal)},
    {DIRECTOR_CALL("Playable::INTERNAL_CALL_CanDestroyInternal", Playable_CUSTOM_INTERNAL_CALL_CanDestroyInternal)},
    {DIRECTOR_CALL("Playable::INTERNAL_CALL_GetPlayStateInternal", Playable_CUSTOM_INTERNAL_CALL_GetPlayStateInternal)},
    {DIRECTOR_CALL("Playable::INTERNAL_CALL_SetPlayStateInternal", Playable_CUSTOM_INTERNAL_CALL_SetPlayStateInternal)},
    {DIRECTOR_CALL("Playable::INTERNAL_CALL_GetTimeInternal", Playable_CUSTOM_INTERNAL_CALL_GetTimeInternal)},
    {DIRECTOR_CALL("Playable::INTERNAL_CALL_SetTimeInternal", Playable_CUSTOM_INTERNAL_CALL_SetTimeInternal)},
    {DIRECTOR_CALL("Playable::INTERNAL_CALL_GetDurationInternal", Playable_CUSTOM_INTERNAL_CALL_GetDurationInternal)},
    {DIRECTOR_CALL("Playable::INTERNAL_CALL_SetDurationInternal", Playable_CUSTOM_INTERNAL_CALL_SetDurationInternal)},
    {DIRECTOR_CALL("Playable::INTERNAL_CALL_GetInputCountInternal", Playable_CUSTOM_INTERNAL_CALL_GetInputCountInternal)},
    {DIRECTOR_CALL("Playable::INTERNAL_CALL_GetOutputCountInternal", Playable_CUSTOM_INTERNAL_CALL_GetOutputCountInternal)},
    {DIRECTOR_CALL("Playable::INTERNAL_CALL_GetInputInternal", Playable_CUSTOM_INTERNAL_CALL_GetInputInternal)},
    {DIRECTOR_CALL("Playable::INTERNAL_CALL_GetOutputInternal", Playable_CUSTOM_INTERNAL_CALL_GetOutputInternal)},
    {DIRECTOR_CALL("Playable::INTERNAL_CALL_SetInputWeightFromIndexInternal",
                   Playable_CUSTOM_INTERNAL_CALL_SetInputWeightFromIndexInternal)},
    {DIRECTOR_CALL("Playable::INTERNAL_CALL_SetInputWeightInternal", Playable_CUSTOM_INTERNAL_CALL_SetInputWeightInternal)},
    {DIRECTOR_CALL("Playable::INTERNAL_CALL_GetInputWeightInternal", Playable_CUSTOM_INTERNAL_CALL_GetInputWeightInternal)},
    {DIRECTOR_CALL("GenericMixerPlayable::InternalCreate", GenericMixerPlayable_CUSTOM_InternalCreate)},
    {DIRECTOR_CALL("Playables::CastToInternal", Playables_CUSTOM_CastToInternal)},
    {DIRECTOR_CALL("Playables::GetTypeOfInternal", Playables_CUSTOM_GetTypeOfInternal)},
    {DIRECTOR_CALL("Playables::INTERNAL_CALL_InternalDestroy", Playables_CUSTOM_INTERNAL_CALL_InternalDestroy)},
    {DIRECTOR_CALL("Playables::INTERNAL_CALL_ConnectInternal", Playables_CUSTOM_INTERNAL_CALL_ConnectInternal)},
    {DIRECTOR_CALL("Playables::INTERNAL_CALL_DisconnectInternal", Playables_CUSTOM_INTERNAL_CALL_DisconnectInternal)},
    {DIRECTOR_CALL("Playables::INTERNAL_CALL_SetPlayableDeleteOnDisconnect",
                   Playables_CUSTOM_INTERNAL_CALL_SetPlayableDeleteOnDisconnect)},
    {DIRECTOR_CALL("Playables::BeginIgnoreAllocationTracker", Playables_CUSTOM_BeginIgnoreAllocationTracker)},
    {DIRECTOR_CALL("Playables::EndIgnoreAllocationTracker", Playables_CUSTOM_EndIgnoreAllocationTracker)},
    {nullptr, nullptr},
};

void RegisterCalls(const CallEntry* entries)
{
    for (; entries->name != nullptr; ++entries)
        scripting_add_internal_call(entries->name, entries->function);
}
} // namespace

void ExportDirectorPlayerBindingsImpl()
{
    RegisterCalls(s_PlayerCalls);
}

void ExportPlayableStructsBindingsImpl()
{
    RegisterCalls(s_PlayableCalls);
}

void InstallDirectorBindingExports()
{
    InstallBindingExport(kInstalledExportDirectorPlayer, &ExportDirectorPlayerBindingsImpl);
    InstallBindingExport(kInstalledExportPlayableStructs, &ExportPlayableStructsBindingsImpl);
}
