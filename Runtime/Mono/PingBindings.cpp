// Internal calls of Ping: a managed Ping owns one reference to its native record, kept in its
// first field; the ping thread holds another while it runs.
#include <string>

#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Networking/Ping.h"

namespace
{
void Ping_CUSTOM_Ping(MonoObject* self, MonoString* address)
{
    ScriptingObjectWithIntPtrField<Ping> field(self);
    Ping* ping = new Ping(BindingsInternal::ToUTF8(address));
    Ping* previous = field.GetPtr();
    field.SetPtr(ping);
    if (previous != nullptr)
        previous->Release();
    StartPingOnPingThread(ping);
}

void Ping_CUSTOM_DestroyPing(MonoObject* self)
{
    ScriptingObjectWithIntPtrField<Ping> field(self);
    Ping* ping = field.GetPtr();
    field.SetPtr(nullptr);
    if (ping != nullptr)
        ping->Release();
}

MonoBoolean Ping_Get_Custom_PropIsDone(MonoObject* self)
{
    Ping* ping = ScriptingObjectWithIntPtrField<Ping>(self).GetPtr();
    return ping != nullptr && ping->GetIsDone() ? 1 : 0;
}

int Ping_Get_Custom_PropTime(MonoObject* self)
{
    return ScriptingObjectWithIntPtrField<Ping>(self).GetReference().GetTime();
}

MonoString* Ping_Get_Custom_PropIp(MonoObject* self)
{
    Ping& ping = ScriptingObjectWithIntPtrField<Ping>(self).GetReference();
    return scripting_string_new(ping.GetIP());
}

const char* const s_PingBindingNames[] = {
    "OstraEngine.Ping::.ctor",
    "OstraEngine.Ping::DestroyPing",
    "OstraEngine.Ping::get_isDone",
    "OstraEngine.Ping::get_time",
    "OstraEngine.Ping::get_ip",
    nullptr,
};
const void* const s_PingBindingFunctions[] = {
    (const void*)&Ping_CUSTOM_Ping,
    (const void*)&Ping_CUSTOM_DestroyPing,
    (const void*)&Ping_Get_Custom_PropIsDone,
    (const void*)&Ping_Get_Custom_PropTime,
    (const void*)&Ping_Get_Custom_PropIp,
    nullptr,
};
} // namespace

void ExportOstraEnginePingBindings()
{
    RegisterBindingTable(s_PingBindingNames, s_PingBindingFunctions);
}
