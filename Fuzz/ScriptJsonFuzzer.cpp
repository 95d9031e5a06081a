// JSON texts read into script objects the way JsonUtility.FromJsonOverwrite reads them (the JSON
// kinds of the script-field commands: every field kind, nested objects, lists, references by
// instance ID, callbacks), then written back out.
//
// Input: byte 0 selects the script object, the rest is the JSON text.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "Mono/MonoTestRuntime.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/Serialization/JsonUtility.h"

namespace
{
// GC handles keep the fuzzed objects alive between inputs.
std::vector<uint32_t>* gJsonFuzzHandles = nullptr;

void IgnoreJsonFuzzLog(const std::string&, int, const char*, int, int, int, int, LogEntryCallback)
{
}

bool StartJsonScriptWorld()
{
    if (MonoTest::StartScriptWorldWith([] { return MonoTest::StartWithGameAssembly(); }, true) !=
        MonoManager::kReloadOK)
        return false;
    gJsonFuzzHandles = new std::vector<uint32_t>();
    // Without a game object: nothing outside the component is touched by what the text says.
    DavaVurudirov* carrier =
        static_cast<DavaVurudirov*>(Object::Produce(kClassID_DavaVurudirov, 0, kMemBaseObject, kCreateObjectDefault));
    MonoClass* carrierClass = MonoTest::GameClass("Game.Fields", "Carrier");
    if (carrier == nullptr || carrierClass == nullptr)
        return false;
    carrier->SetClass(carrierClass);
    if (carrier->GetInstance() == nullptr)
        return false;
    gJsonFuzzHandles->push_back(scripting_gchandle_new(carrier->GetInstance()));
    for (const char* name : {"Holder", "Counting", "AB", "Tenth"})
    {
        MonoClass* klass = MonoTest::GameClass("Game.Json", name);
        MonoObject* object = klass != nullptr ? Scripting::RuntimeCreateAndInitObjectLogException(klass) : nullptr;
        if (object == nullptr)
            return false;
        gJsonFuzzHandles->push_back(scripting_gchandle_new(object));
    }
    RegisterLogToConsole(&IgnoreJsonFuzzLog);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return StartJsonScriptWorld() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (gJsonFuzzHandles == nullptr || size < 1)
        return 0;
    MonoObject* object = scripting_gchandle_get_target((*gJsonFuzzHandles)[data[0] % gJsonFuzzHandles->size()]);
    std::vector<char> text(reinterpret_cast<const char*>(data + 1), reinterpret_cast<const char*>(data + size));
    text.push_back('\0');
    std::string error;
    JSONUtility::DeserializeObjectOverwriting(text.data(), object, error);
    std::string out;
    JSONUtility::SerializeObject(object, out, (data[0] & 0x80) != 0);
    return 0;
}

// The runtime keeps its own allocations until the process ends (it is never shut down here).
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libmonoboehm-2.0.so\n";
}
