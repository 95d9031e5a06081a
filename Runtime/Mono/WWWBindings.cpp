// Internal calls of WWW (downloads, the cached bundle download), Hash128's text, the engine's log
// writer and the event-queue system. A managed WWW owns one reference to its native request,
// kept in its first field.
#include <cstring>
#include <map>
#include <string>

#include "Runtime/Foundation/Startup/IAudio.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Mono/WWWTextureFunctions.h"
#include "Runtime/Networking/WWW.h"
#include "Runtime/Networking/WWWAssetBundle.h"
#include "Runtime/Networking/WWWCached.h"
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"

namespace
{
const int kWWWCachedType = 2;

// Raises before the handler has made anything that needs destroying.
WWW& WWWRequestOf(MonoObject* self)
{
    WWW* request = ScriptingObjectWithIntPtrField<WWW>(self).GetPtr();
    if (request == nullptr)
        Scripting::RaiseNullException("WWW class has already been disposed.");
    return *request;
}

// Drops whatever request the object held before: each managed WWW owns one.
void StoreWWWRequest(MonoObject* self, WWW* request)
{
    ScriptingObjectWithIntPtrField<WWW> field(self);
    WWW* previous = field.GetPtr();
    field.SetPtr(request);
    if (previous != nullptr)
        WWW::Destroy(previous, false);
}

bool WWWRefusesCachedData(WWW& request)
{
    if (request.GetType() != kWWWCachedType)
        return false;
    DebugStringToFile(kWWWCachedDataAccessError, 0, __FILE__, __LINE__, kLogModeError);
    return true;
}

MonoArray* NewWWWByteArray(const uint8_t* data, size_t size)
{
    MonoArray* array = scripting_array_new(mono_get_byte_class(), 1, data != nullptr ? size : 0);
    if (data != nullptr && size != 0)
        memcpy(scripting_array_element_ptr(array, 0, 1), data, size);
    return array;
}

// Names and values alternate; a trailing lone name is ignored and a later pair replaces an
// earlier one of the same name.
std::map<std::string, std::string> WWWHeadersFromPairs(MonoArray* pairs)
{
    std::map<std::string, std::string> headers;
    const size_t count = scripting_array_length_safe(pairs);
    for (size_t i = 0; i + 1 < count; i += 2)
    {
        MonoString* name = Scripting::GetScriptingArrayStringElementNoRefImpl(pairs, i);
        MonoString* value = Scripting::GetScriptingArrayStringElementNoRefImpl(pairs, i + 1);
        headers[BindingsInternal::ToUTF8(name)] = BindingsInternal::ToUTF8(value);
    }
    return headers;
}

void WWW_CUSTOM_DestroyWWW(MonoObject* self, MonoBoolean cancel)
{
    ScriptingObjectWithIntPtrField<WWW> field(self);
    WWW* request = field.GetPtr();
    field.SetPtr(nullptr);
    if (request != nullptr)
        WWW::Destroy(request, cancel != 0);
}

void WWW_CUSTOM_InitWWW(MonoObject* self, MonoString* url, MonoArray* postData, MonoArray* headerPairs)
{
    const std::string text = BindingsInternal::ToUTF8(url);
    const uint8_t* post = nullptr;
    int postLength = -1;
    if (postData != nullptr)
    {
        postLength = (int)scripting_array_length(postData);
        post = static_cast<const uint8_t*>(scripting_array_element_ptr(postData, 0, 1));
    }
    WWW* request = WWW::Create(text.c_str(), post, postLength, WWWHeadersFromPairs(headerPairs), true, false, Hash128(), 0);
    StoreWWWRequest(self, request);
}

MonoBoolean WWW_CUSTOM_EnforceWebSecurityRestrictions(MonoObject*)
{
    return 0;
}

MonoString* WWW_Get_Custom_PropResponseHeadersString(MonoObject* self)
{
    WWW& request = WWWRequestOf(self);
    return scripting_string_new(request.GetResponseHeaders());
}

MonoArray* WWW_Get_Custom_PropBytes(MonoObject* self)
{
    WWW& request = WWWRequestOf(self);
    if (WWWRefusesCachedData(request))
        return nullptr;
    // A failed request still hands out what it received (an error page's body, say).
    if (request.GetError() == nullptr && !request.HasDownloadedOrMayBlock())
        return NewWWWByteArray(nullptr, 0);
    const uint8_t* data = request.GetData();
    const size_t size = request.GetSize();
    WWW::AutoLock lock(request);
    return NewWWWByteArray(data, size);
}

int WWW_Get_Custom_PropSize(MonoObject* self)
{
    WWW& request = WWWRequestOf(self);
    return request.HasDownloadedOrMayBlock() ? (int)request.GetSize() : 0;
}

MonoString* WWW_Get_Custom_PropError(MonoObject* self)
{
    WWW& request = WWWRequestOf(self);
    const char* error = request.GetError();
    return error != nullptr ? scripting_string_new(error) : nullptr;
}

const WWWTextureFunctions* gWWWTextureFunctions = nullptr;

// Without the texture bindings a download cannot become a texture: the calls keep their checks
// and say why nothing comes back.
void ReportWWWHasNoTextureClass()
{
    DebugStringToFile("WWW: the downloaded data cannot be loaded into a texture; this runtime has no 2D texture "
                      "class.",
                      0, __FILE__, __LINE__, kLogModeError);
}

MonoObject* WWW_CUSTOM_GetTexture(MonoObject* self, MonoBoolean markNonReadable)
{
    WWW& request = WWWRequestOf(self);
    if (WWWRefusesCachedData(request))
        return nullptr;
    if (gWWWTextureFunctions == nullptr)
    {
        ReportWWWHasNoTextureClass();
        return nullptr;
    }
    return gWWWTextureFunctions->createTexture(request, markNonReadable != 0);
}

void WWW_CUSTOM_LoadImageIntoTexture(MonoObject* self, MonoObject* texture)
{
    WWW& request = WWWRequestOf(self);
    if (WWWRefusesCachedData(request) || !request.HasDownloadedOrMayBlock())
        return;
    if (gWWWTextureFunctions == nullptr)
    {
        ReportWWWHasNoTextureClass();
        return;
    }
    gWWWTextureFunctions->loadImageIntoTexture(request, texture);
}

// The audio module makes clips from a download; without it there is none. The first flag (3D) has
// no effect.
MonoObject* WWW_CUSTOM_GetAudioClipInternal(MonoObject* self, MonoBoolean, MonoBoolean stream, MonoBoolean compressed, int audioType)
{
    WWW& request = WWWRequestOf(self);
    IAudio* audio = GetIAudio();
    if (audio == nullptr || WWWRefusesCachedData(request))
        return nullptr;
    // The clip's class lies above this library; it is an Object by single inheritance.
    AudioClip* clip = audio->CreateAudioClipFromWWW(request, stream != 0, compressed != 0, audioType);
    return Scripting::ScriptingWrapperFor(reinterpret_cast<Object*>(clip));
}

MonoBoolean WWW_Get_Custom_PropIsDone(MonoObject* self)
{
    return WWWRequestOf(self).IsDone() ? 1 : 0;
}

MonoString* WWW_CUSTOM_GetURL(MonoString* url)
{
    const std::string text = BindingsInternal::ToUTF8(url);
    WWW* request = WWW::Create(text.c_str(), nullptr, -1, std::map<std::string, std::string>(), true, false, Hash128(), 0);
    MonoString* result = nullptr;
    if (request->HasDownloadedOrMayBlock())
    {
        const uint8_t* data = request->GetData();
        const size_t size = request->GetSize();
        result = scripting_string_new(reinterpret_cast<const char*>(data), data != nullptr ? (int)size : 0);
    }
    else
        result = scripting_string_new("");
    request->Release();
    return result;
}

float WWW_Get_Custom_PropProgress(MonoObject* self)
{
    return WWWRequestOf(self).GetProgress();
}

float WWW_Get_Custom_PropUploadProgress(MonoObject* self)
{
    return WWWRequestOf(self).GetUploadProgress();
}

int WWW_Get_Custom_PropBytesDownloaded(MonoObject* self)
{
    return (int)WWWRequestOf(self).GetSize();
}

MonoString* WWW_Get_Custom_PropUrl(MonoObject* self)
{
    return scripting_string_new(WWWRequestOf(self).GetUrl());
}

MonoObject* WWW_Get_Custom_PropAssetBundle(MonoObject* self)
{
    WWW& request = WWWRequestOf(self);
    return Scripting::ScriptingWrapperFor(ExtractAssetBundle(request));
}

int WWW_Get_Custom_PropThreadPriority(MonoObject* self)
{
    return WWWRequestOf(self).GetThreadPriority();
}

void WWW_Set_Custom_PropThreadPriority(MonoObject* self, int priority)
{
    WWWRequestOf(self).SetThreadPriority(priority);
}

void WWW_CUSTOM_INTERNAL_CALL_WWW(MonoObject* self, MonoString* url, const Hash128* version, uint32_t crc)
{
    const std::string text = BindingsInternal::ToUTF8(url);
    StoreWWWRequest(self, new WWWCached(text.c_str(), version != nullptr ? *version : Hash128(), crc));
}

void Hash128_CUSTOM_INTERNAL_CALL_Parse(MonoString* text, Hash128* value)
{
    *value = StringToHash128(BindingsInternal::ToUTF8(text));
}

MonoString* Hash128_CUSTOM_Internal_Hash128ToString(uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3)
{
    return scripting_string_new(Hash128ToString(d0, d1, d2, d3));
}

void OstraLogWriter_CUSTOM_WriteStringToOstraLog(MonoString* text)
{
    if (text == nullptr)
        return;
    printf_console("%s", BindingsInternal::ToUTF8(text).c_str());
}

// There is no global event queue.
void OstraEventQueueSystem_CUSTOM_INTERNAL_CALL_GetGlobalEventQueue(void** value)
{
    *value = nullptr;
}

const char* const s_UtilsBindingNames[] = {
    "OstraEngine.Hash128::INTERNAL_CALL_Parse",
    "OstraEngine.Hash128::Internal_Hash128ToString",
    "OstraEngine.WWW::DestroyWWW",
    "OstraEngine.WWW::InitWWW",
    "OstraEngine.WWW::enforceWebSecurityRestrictions",
    "OstraEngine.WWW::get_responseHeadersString",
    "OstraEngine.WWW::get_bytes",
    "OstraEngine.WWW::get_size",
    "OstraEngine.WWW::get_error",
    "OstraEngine.WWW::GetTexture",
    "OstraEngine.WWW::GetAudioClipInternal",
    "OstraEngine.WWW::LoadImageIntoTexture",
    "OstraEngine.WWW::get_isDone",
    "OstraEngine.WWW::GetURL",
    "OstraEngine.WWW::get_progress",
    "OstraEngine.WWW::get_uploadProgress",
    "OstraEngine.WWW::get_bytesDownloaded",
    "OstraEngine.WWW::get_url",
    "OstraEngine.WWW::get_assetBundle",
    "OstraEngine.WWW::get_threadPriority",
    "OstraEngine.WWW::set_threadPriority",
    "OstraEngine.WWW::INTERNAL_CALL_WWW",
    "OstraEngine.OstraLogWriter::WriteStringToOstraLog",
    "OstraEngine.OstraEventQueueSystem::INTERNAL_CALL_GetGlobalEventQueue",
    nullptr,
};
const void* const s_UtilsBindingFunctions[] = {
    (const void*)&Hash128_CUSTOM_INTERNAL_CALL_Parse,
    (const void*)&Hash128_CUSTOM_Internal_Hash128ToString,
    (const void*)&WWW_CUSTOM_DestroyWWW,
    (const void*)&WWW_CUSTOM_InitWWW,
    (const void*)&WWW_CUSTOM_EnforceWebSecurityRestrictions,
    (const void*)&WWW_Get_Custom_PropResponseHeadersString,
    (const void*)&WWW_Get_Custom_PropBytes,
    (const void*)&WWW_Get_Custom_PropSize,
    (const void*)&WWW_Get_Custom_PropError,
    (const void*)&WWW_CUSTOM_GetTexture,
    (const void*)&WWW_CUSTOM_GetAudioClipInternal,
    (const void*)&WWW_CUSTOM_LoadImageIntoTexture,
    (const void*)&WWW_Get_Custom_PropIsDone,
    (const void*)&WWW_CUSTOM_GetURL,
    (const void*)&WWW_Get_Custom_PropProgress,
    (const void*)&WWW_Get_Custom_PropUploadProgress,
    (const void*)&WWW_Get_Custom_PropBytesDownloaded,
    (const void*)&WWW_Get_Custom_PropUrl,
    (const void*)&WWW_Get_Custom_PropAssetBundle,
    (const void*)&WWW_Get_Custom_PropThreadPriority,
    (const void*)&WWW_Set_Custom_PropThreadPriority,
    (const void*)&WWW_CUSTOM_INTERNAL_CALL_WWW,
    (const void*)&OstraLogWriter_CUSTOM_WriteStringToOstraLog,
    (const void*)&OstraEventQueueSystem_CUSTOM_INTERNAL_CALL_GetGlobalEventQueue,
    nullptr,
};
} // namespace

void SetWWWTextureFunctions(const WWWTextureFunctions* functions)
{
    gWWWTextureFunctions = functions;
}

void ExportUtilsBindings()
{
    RegisterBindingTable(s_UtilsBindingNames, s_UtilsBindingFunctions);
}
