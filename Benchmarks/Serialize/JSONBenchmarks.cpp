// JSON of a 1 MB object through the JSON transfers, beside rapidjson alone doing the same parse
// and print of the same text.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <vector>

#include "Runtime/Serialize/JSON/JSONRead.h"
#include "Runtime/Serialize/JSON/JSONWrite.h"

namespace
{
// One Transfer serves both directions: with JSONWrite it emits the fields, with JSONRead it fills
// them. The names are the JSON keys, so changing one changes the text.
struct JsonBenchPoint
{
    float x = 0, y = 0;
    int32_t id = 0;
    core::string name;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(id, "id");
        transfer.Transfer(name, "name");
    }
};

struct JsonBenchObject
{
    std::vector<JsonBenchPoint> points;
    std::vector<int32_t> values;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(points, "points");
        transfer.Transfer(values, "values");
    }
};

// About 1 MB of JSON text.
JsonBenchObject& JsonBenchInstance()
{
    static JsonBenchObject object;
    // Filled on the first call only; later calls get the same object.
    if (object.points.empty())
    {
        // A point prints as roughly 50 characters, which gives about 600 KB, and the 50,000
        // integers below add some 330 KB.
        for (int i = 0; i < 12000; ++i)
        {
            JsonBenchPoint p;
            p.x = i * 0.25f;
            p.y = -i * 0.5f;
            p.id = i;
            p.name = "point";
            object.points.push_back(p);
        }
        for (int i = 0; i < 50000; ++i)
            object.values.push_back(i * 7);
    }
    return object;
}

// Made by the writer under test, so both parsing benchmarks get identical input. They call it
// before their loops, which keeps it out of the timing.
std::string JsonBenchText()
{
    JSONWrite writer(kNoTransferInstructionFlags);
    JsonBenchInstance().Transfer(writer);
    std::string text;
    writer.OutputToString(text, false);
    return text;
}

void BM_JSON_ToJson(benchmark::State& state)
{
    JsonBenchObject& object = JsonBenchInstance();
    size_t bytes = 0;
    for (auto _ : state)
    {
        // Each iteration needs its own writer: Transfer gathers the values and OutputToString then
        // prints them, and both steps are timed.
        JSONWrite writer(kNoTransferInstructionFlags);
        object.Transfer(writer);
        std::string text;
        writer.OutputToString(text, false);
        // The object never changes, so the size from the last iteration holds for all of them.
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
}
BENCHMARK(BM_JSON_ToJson);

void BM_JSON_FromJson(benchmark::State& state)
{
    const std::string text = JsonBenchText();
    for (auto _ : state)
    {
        // Starts empty, so growing the vectors and creating the strings is part of the time,
        // unlike in the rapidjson reference, which fills no C++ objects.
        JsonBenchObject object;
        JSONRead reader(text, kNoTransferInstructionFlags);
        object.Transfer(reader);
        benchmark::DoNotOptimize(object.points.data());
    }
    state.SetBytesProcessed(int64_t(text.size()) * state.iterations());
}
BENCHMARK(BM_JSON_FromJson);

// The reference: rapidjson parsing the same text into its DOM and printing it again.
void BM_JSON_RapidjsonParseAndPrint(benchmark::State& state)
{
    const std::string text = JsonBenchText();
    for (auto _ : state)
    {
        rapidjson::Document document;
        document.Parse(text.c_str());
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        // Accept walks the DOM and sends each value to the writer, which appends it to the buffer.
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(int64_t(text.size()) * state.iterations());
}
BENCHMARK(BM_JSON_RapidjsonParseAndPrint);
} // namespace
