// The web-request classes have no native side in this runtime: their managed objects never own
// anything, so the destroy calls their finalizers make do nothing.
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoIncludes.h"

namespace
{
// Mono throws when managed code makes an internal call that has no function bound to it, so the
// empty function still has to exist and be registered.
void UploadHandler_CUSTOM_InternalDestroy(MonoObject*)
{
}
void DownloadHandler_CUSTOM_InternalDestroy(MonoObject*)
{
}
void OstraWebRequest_CUSTOM_InternalDestroy(MonoObject*)
{
}

// Names and functions are matched by position, so an entry added to one array needs its partner at
// the same index in the other. Both end in a null pointer because the registration call gets no
// length.
const char* const s_UploadHandlerBindingNames[] = {"OstraEngine.Networking.UploadHandler::InternalDestroy", nullptr};
const void* const s_UploadHandlerBindingFunctions[] = {(const void*)&UploadHandler_CUSTOM_InternalDestroy, nullptr};
const char* const s_DownloadHandlerBindingNames[] = {"OstraEngine.Networking.DownloadHandler::InternalDestroy",
                                                     nullptr};
const void* const s_DownloadHandlerBindingFunctions[] = {(const void*)&DownloadHandler_CUSTOM_InternalDestroy,
                                                         nullptr};
const char* const s_WebRequestBindingNames[] = {"OstraEngine.Networking.OstraWebRequest::InternalDestroy", nullptr};
const void* const s_WebRequestBindingFunctions[] = {(const void*)&OstraWebRequest_CUSTOM_InternalDestroy, nullptr};
} // namespace

// The three exports are separate, so each class's table is bound on its own.
void ExportUploadHandlerBindings()
{
    RegisterBindingTable(s_UploadHandlerBindingNames, s_UploadHandlerBindingFunctions);
}

void ExportDownloadHandlerBindings()
{
    RegisterBindingTable(s_DownloadHandlerBindingNames, s_DownloadHandlerBindingFunctions);
}

void ExportWebRequestBindings()
{
    RegisterBindingTable(s_WebRequestBindingNames, s_WebRequestBindingFunctions);
}
