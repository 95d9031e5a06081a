#include "Runtime/Mono/MonoExtensions.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <string>
#include <unordered_map>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingThreads.h"

namespace
{
const uint32_t kTypeAttributeInterface = 0x20;
const uint32_t kTypeAttributeAbstract = 0x80;
const uint8_t kSignatureGenericFlag = 0x10;

Mutex& UserDataMutex()
{
    static Mutex mutex;
    return mutex;
}
std::unordered_map<MonoClass*, uint32_t>& UserData()
{
    static std::unordered_map<MonoClass*, uint32_t> table;
    return table;
}

std::string* s_EmbeddingHostName = nullptr;
bool s_SocketSecurityEnabled = false;
MonoFindPluginCallback s_FindPluginCallback = nullptr;
OstraMonoVprintfFunction s_VprintfFunction = nullptr;

int CallVprintfFunction(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = s_VprintfFunction ? s_VprintfFunction(format, args) : 0;
    va_end(args);
    return written;
}

// The runtime hands over finished text: it is printed as it is, never read as a format.
void PrintThroughVprintf(const char* text, mono_bool isStdout)
{
    if (!text)
        return;
    if (s_VprintfFunction)
    {
        CallVprintfFunction("%s", text);
        return;
    }
    FILE* stream = isStdout ? stdout : stderr;
    fputs(text, stream);
    fflush(stream);
}
} // namespace

extern "C" {
bool mono_ostra_class_is_interface(MonoClass* klass)
{
    if (!klass)
        return false;
    if (mono_class_get_flags(klass) & kTypeAttributeInterface)
        return true;
    const int type = mono_type_get_type(mono_class_get_type(klass));
    return type == MONO_TYPE_VAR || type == MONO_TYPE_MVAR;
}

bool mono_ostra_class_is_abstract(MonoClass* klass)
{
    return klass && (mono_class_get_flags(klass) & kTypeAttributeAbstract) != 0;
}

bool mono_ostra_class_is_inflated(MonoClass* klass)
{
    return klass && mono_type_get_type(mono_class_get_type(klass)) == MONO_TYPE_GENERICINST;
}

bool mono_ostra_class_is_generic(MonoClass* klass)
{
    // A generic type definition's metadata name carries its arity after a backtick, and its own
    // type is not a constructed instance.
    const char* name = klass ? mono_class_get_name(klass) : nullptr;
    return name && strchr(name, '`') && !mono_ostra_class_is_inflated(klass);
}

bool ostra_mono_method_is_generic(MonoMethod* method)
{
    if (!method)
        return false;
    const uint32_t token = mono_method_get_token(method);
    if (mono_metadata_token_table(token) != MONO_TABLE_METHOD)
        return false;
    MonoImage* image = mono_class_get_image(mono_method_get_class(method));
    const MonoTableInfo* table = mono_image_get_table_info(image, MONO_TABLE_METHOD);
    const int row = (int)mono_metadata_token_index(token) - 1;
    if (row < 0 || row >= mono_table_info_get_rows(table))
        return false;
    const uint32_t blobIndex = mono_metadata_decode_row_col(table, row, MONO_METHOD_SIGNATURE);
    const char* blob = mono_metadata_blob_heap(image, blobIndex);
    mono_metadata_decode_blob_size(blob, &blob);
    return (*(const uint8_t*)blob & kSignatureGenericFlag) != 0;
}

bool ostra_mono_method_is_inflated(MonoMethod* method)
{
    if (!method)
        return false;
    MonoClass* klass = mono_method_get_class(method);
    if (mono_ostra_class_is_inflated(klass))
        return true;
    if (!ostra_mono_method_is_generic(method))
        return false;
    // A generic method definition is one of its class's own methods; an instantiation is not.
    void* iterator = nullptr;
    while (MonoMethod* own = mono_class_get_methods(klass, &iterator))
        if (own == method)
            return false;
    return true;
}

int mono_ostra_get_all_classes_with_name_case(MonoImage* image, const char* name, MonoClass** classes, int* capacity)
{
    // Without an array there is no room; a null image or name matches nothing.
    const int room = classes && capacity ? *capacity : 0;
    const int rows = image && name ? mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF) : 0;
    int found = 0;
    for (int row = 2; row <= rows; ++row)
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | (uint32_t)row);
        if (!klass || strcasecmp(mono_class_get_name(klass), name) != 0)
            continue;
        if (found < room)
            classes[found] = klass;
        ++found;
    }
    if (capacity && found < *capacity)
        *capacity = found;
    return found;
}

uint32_t mono_class_get_userdata(MonoClass* klass)
{
    if (!klass)
        return 0;
    Mutex::AutoLock lock(UserDataMutex());
    auto it = UserData().find(klass);
    return it == UserData().end() ? 0 : it->second;
}

void mono_class_set_userdata(MonoClass* klass, uint32_t word)
{
    if (!klass)
        return;
    Mutex::AutoLock lock(UserDataMutex());
    UserData()[klass] = word;
}

void mono_class_clear_all_userdata()
{
    Mutex::AutoLock lock(UserDataMutex());
    // Its buckets too: the table must not outlive the runtime's shut-down.
    std::unordered_map<MonoClass*, uint32_t>().swap(UserData());
}

void mono_ostra_set_embeddinghostname(const char* name)
{
    delete s_EmbeddingHostName;
    s_EmbeddingHostName = new std::string(name ? name : "");
}

void mono_ostra_release_embeddinghostname()
{
    delete s_EmbeddingHostName;
    s_EmbeddingHostName = nullptr;
}

const char* mono_ostra_get_embeddinghostname_utf8()
{
    if (!s_EmbeddingHostName)
        s_EmbeddingHostName = new std::string("mono");
    return s_EmbeddingHostName->c_str();
}

MonoString* mono_ostra_get_embeddinghostname()
{
    return mono_string_new(mono_domain_get(), mono_ostra_get_embeddinghostname_utf8());
}

bool mono_ostra_socket_security_enabled_get()
{
    return s_SocketSecurityEnabled;
}

void mono_ostra_socket_security_enabled_set(bool enabled)
{
    s_SocketSecurityEnabled = enabled;
}

void mono_set_find_plugin_callback(MonoFindPluginCallback callback)
{
    s_FindPluginCallback = callback;
}

MonoFindPluginCallback mono_get_find_plugin_callback()
{
    return s_FindPluginCallback;
}

void mono_ostra_write_to_ostra_log(MonoString* message)
{
    if (!message)
        return;
    char* text = mono_string_to_utf8(message);
    if (text)
    {
        fputs(text, stdout);
        fflush(stdout);
        mono_free(text);
    }
}

void ostra_mono_exit(int status)
{
    exit(status);
}

void mono_ostra_set_vprintf_func(OstraMonoVprintfFunction function)
{
    s_VprintfFunction = function;
    mono_trace_set_print_handler(&PrintThroughVprintf);
    mono_trace_set_printerr_handler(&PrintThroughVprintf);
}

void mono_ostra_thread_clear_domain_fields()
{
    if (!IsCurrentThreadAttachedToScripting())
        return;
    MonoThread* thread = mono_thread_current();
    MonoObject* managed = reinterpret_cast<MonoObject*>(thread);
    MonoClassField* internalField =
        managed ? mono_class_get_field_from_name(mono_object_get_class(managed), "internal_thread") : nullptr;
    MonoObject* internal = nullptr;
    if (internalField)
        mono_field_get_value(managed, internalField, &internal);
    MonoClassField* context =
        internal ? mono_class_get_field_from_name(mono_object_get_class(internal), "current_appcontext") : nullptr;
    if (!context)
        return;
    // A reference field takes the reference itself.
    mono_field_set_value(internal, context, nullptr);
}
} // extern "C"

void MapPluginLibrariesOfImage(MonoImage* image)
{
    if (!s_FindPluginCallback || !image)
        return;
    const MonoTableInfo* table = mono_image_get_table_info(image, MONO_TABLE_MODULEREF);
    const int rows = table ? mono_table_info_get_rows(table) : 0;
    for (int row = 0; row < rows; ++row)
    {
        const char* name = mono_metadata_string_heap(image, mono_metadata_decode_row_col(table, row, MONO_MODULEREF_NAME));
        if (!name || strcmp(name, "__Internal") == 0)
            continue;
        if (const char* path = s_FindPluginCallback(name))
            mono_dllmap_insert(image, name, nullptr, path, nullptr);
    }
}

const char* FindOstraPluginPath(const char* libraryName)
{
    static thread_local std::string found;
    const char* searchPath = getenv("LD_LIBRARY_PATH");
    if (!libraryName || !*libraryName || !searchPath || strchr(libraryName, '/'))
        return nullptr;
    std::string folders = searchPath;
    size_t start = 0;
    while (start <= folders.size())
    {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty())
        {
            const std::string candidate = folder + "/lib" + libraryName + ".so";
            if (access(candidate.c_str(), R_OK) == 0)
            {
                found = candidate;
                return found.c_str();
            }
        }
        start = end + 1;
    }
    return nullptr;
}

void RegisterRuntimeExtensionInternalCalls()
{
    // Raw, as the engine's own calls are (scripting_add_internal_call).
    mono_dangerous_add_raw_internal_call("System.IO.OstraLogWriter::WriteStringToOstraLog", (const void*)&mono_ostra_write_to_ostra_log);
}
