// JsonUtility's ToJson and FromJsonOverwrite of a script object of about 1 MB of JSON (a list of
// 16,000 small serializable objects and 40,000 floats), beside rapidjson alone parsing and
// printing the same text.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <vector>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/Serialization/JsonUtility.h"
#include "Runtime/Mono/TextAsset.h"

namespace
{
// The object, kept alive by a handle for the life of the process; null when the runtime did not start.
MonoObject* JsonBigObject()
{
    static uint32_t handle = [] {
        const std::string managed = std::string(OSTRA_MONO_TEST_DATA) + "/Managed";
        if (!IsMonoRunning())
        {
            Object::StaticInitialize();
            RegisterClass_TextAsset();
            RegisterClass_MonoScript();
            RegisterClass_MonoManager();
            Object::InitializeAllClasses();
            if (!InitializeMonoFromMain({managed}, managed, 0, nullptr, false))
                return 0u;
            MonoManager* manager = CreateMonoManager();
            manager->SetAssemblyNames({"OstraEngine.dll", "", "Assembly-CSharp.dll"});
            if (manager->ReloadAssembly() != MonoManager::kReloadOK)
                return 0u;
        }
        MonoClass* klass = GetMonoManager().GetMonoClassWithAssemblyName("JsonBig", "Game.Json", "Assembly-CSharp.dll");
        MonoObject* object = klass != nullptr ? Scripting::RuntimeCreateAndInitObjectLogException(klass) : nullptr;
        return object != nullptr ? scripting_gchandle_new(object) : 0u;
    }();
    return handle != 0 ? scripting_gchandle_get_target(handle) : nullptr;
}

std::string JsonBigText()
{
    std::string text;
    if (MonoObject* object = JsonBigObject())
        JSONUtility::SerializeObject(object, text, false);
    return text;
}

void BM_JsonUtility_ToJson1MB(benchmark::State& state)
{
    MonoObject* object = JsonBigObject();
    if (object == nullptr)
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state)
    {
        std::string text;
        JSONUtility::SerializeObject(object, text, false);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes);
}
BENCHMARK(BM_JsonUtility_ToJson1MB)->Unit(benchmark::kMillisecond);

void BM_JsonUtility_FromJsonOverwrite1MB(benchmark::State& state)
{
    MonoObject* object = JsonBigObject();
    const std::string text = JsonBigText();
    if (object == nullptr || text.empty())
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    for (auto _ : state)
    {
        // The text is parsed in place, so each read takes a fresh copy, as the script call does.
        std::vector<char> copy(text.begin(), text.end());
        copy.push_back('\0');
        std::string error;
        JSONUtility::DeserializeObjectOverwriting(copy.data(), object, error);
        benchmark::DoNotOptimize(error.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_JsonUtility_FromJsonOverwrite1MB)->Unit(benchmark::kMillisecond);

// The reference: rapidjson parses the same text into its own document and prints it again.
void BM_RapidJson_ParseAndPrintSameText(benchmark::State& state)
{
    const std::string text = JsonBigText();
    if (text.empty())
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    for (auto _ : state)
    {
        rapidjson::Document document;
        document.Parse<rapidjson::kParseNanAndInfFlag>(text.c_str());
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_RapidJson_ParseAndPrintSameText)->Unit(benchmark::kMillisecond);
} // namespace
