// Saving and loading 1,000 preferences, beside TinyXML parsing and printing the same document
// (the floor the store's own work sits on).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include <tinyxml.h>

#include "Runtime/Player/Prefs/PlayerPrefs.h"

namespace
{
// Kinds rotate by i % 3, giving 334 ints, 333 floats and 333 strings: "key 3" holds 21, "key 4"
// holds 1.0 and "key 5" holds text.
XmlOptions MakeStore()
{
    XmlOptions store;
    for (int i = 0; i < 1000; ++i)
    {
        const std::string key = "key " + std::to_string(i);
        if (i % 3 == 0)
            store.SetInt(key, i * 7);
        else if (i % 3 == 1)
            store.SetFloat(key, i * 0.25f);
        else
            store.SetString(key, "value of preference " + std::to_string(i));
    }
    return store;
}

std::string TemporaryPath()
{
    // mkdtemp writes the chosen name over the X's, so this must be a writable array, not a pointer
    // to a literal.
    char folder[] = "/tmp/prefsbenchXXXXXX";
    if (mkdtemp(folder) == nullptr)
        abort();
    return std::string(folder) + "/PlayerPrefs";
}

void PlayerPrefsSave1000(benchmark::State& state)
{
    const XmlOptions store = MakeStore();
    const std::string path = TemporaryPath();
    // Each pass saves to the same path; building the store and making the folder stay untimed.
    for (auto _ : state)
        benchmark::DoNotOptimize(store.Save(path));
}
BENCHMARK(PlayerPrefsSave1000)->Unit(benchmark::kMicrosecond);

void PlayerPrefsLoad1000(benchmark::State& state)
{
    const XmlOptions store = MakeStore();
    const std::string path = TemporaryPath();
    // Written once before timing, so that the loop has a file to read.
    store.Save(path);
    for (auto _ : state)
    {
        // A new store per pass starts each load empty; its construction and destruction are timed
        // too.
        XmlOptions loaded;
        benchmark::DoNotOptimize(loaded.Load(path));
    }
}
BENCHMARK(PlayerPrefsLoad1000)->Unit(benchmark::kMicrosecond);

void TinyXmlParse1000(benchmark::State& state)
{
    const std::string text = MakeStore().GetAsString();
    for (auto _ : state)
    {
        // Parse adds nodes to the document it is called on, so reusing one would make the tree
        // grow with each pass.
        TiXmlDocument document;
        document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
        benchmark::DoNotOptimize(document.FirstChildElement());
    }
}
BENCHMARK(TinyXmlParse1000)->Unit(benchmark::kMicrosecond);

void TinyXmlPrint1000(benchmark::State& state)
{
    const std::string text = MakeStore().GetAsString();
    TiXmlDocument document;
    // Parsed once outside the loop, leaving only the printing timed.
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    for (auto _ : state)
    {
        // A printer appends to its own buffer, so a new one keeps the output to one document.
        TiXmlPrinter printer;
        document.Accept(&printer);
        benchmark::DoNotOptimize(printer.CStr());
    }
}
BENCHMARK(TinyXmlPrint1000)->Unit(benchmark::kMicrosecond);
} // namespace
