// The cloud service's array data block of 1,000 events beside rapidjson's writer writing the same
// array, and the restore of a 10,000-line event file beside a plain read-and-split loop.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Benchmarks/InterleavedPair.h"
#include "Runtime/Networking/Cloud/CloudEventInfo.h"
#include "Runtime/Networking/Cloud/SessionContainer.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"

namespace
{
using namespace OstraEngine::CloudWebService;

// Two paired comparisons, each handing RunInterleaved one lambda for the container and one for a
// hand-written counterpart. The first fills a SessionContainer with events in memory and sets its
// block against JSON joined from the same strings. The second writes an event folder to a
// temporary directory and sets the container's restore against reading the same event file with
// stdio. Both take their events from one text generator, and the input is ready before the lambdas
// run.
const char kHeader[] = "{\"user\":\"bench\",\"build\":17,\"platform\":\"tv\"}";

std::string EventText(int i)
{
    // The score follows from the index, so texts vary but repeat from run to run: i = 30 gives
    // 1110 % 1000 = 110. The largest index used, 9999, gives 369963 before the remainder, well
    // inside an int.
    return "{\"type\":\"custom\",\"name\":\"level_done\",\"n\":" + std::to_string(i) + ",\"score\":" +
           std::to_string(i * 37 % 1000) + "}";
}

void BM_CloudArrayBlock1000EventsBesideRapidjsonWriterInterleaved(benchmark::State& state)
{
    SessionContainer container;
    container.m_SessionHeader.m_Text = kHeader;
    std::vector<std::string> events;
    for (int i = 0; i < 1000; ++i)
    {
        events.push_back(EventText(i));
        CloudEventInfo* event = CloudEventInfo::Create(OstraStr(events.back().c_str()));
        container.AddEvent(event);
        event->Release();
    }
    const OstraStr headerKey("header"), eventsKey("events");
    OstraStr block;
    rapidjson::StringBuffer buffer;
    benchpair::RunInterleaved(
        state, 20, 20,
        [&] {
            container.GetJsonArrayDataBlock(1000, headerKey, eventsKey, block);
            benchmark::DoNotOptimize(block.data());
        },
        [&] {
            buffer.Clear();
            // Made anew for each pass, since a rapidjson writer takes one root value; the buffer
            // is only cleared, so its memory is reused.
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            writer.StartObject();
            writer.Key("header");
            // The length leaves out the closing null of the array, which RawValue would otherwise
            // copy into the output, as it does not check the text.
            writer.RawValue(kHeader, sizeof(kHeader) - 1, rapidjson::kObjectType);
            writer.Key("events");
            writer.StartArray();
            for (const std::string& e : events)
                writer.RawValue(e.data(), e.size(), rapidjson::kObjectType);
            writer.EndArray();
            writer.EndObject();
            benchmark::DoNotOptimize(buffer.GetString());
        });
}
BENCHMARK(BM_CloudArrayBlock1000EventsBesideRapidjsonWriterInterleaved)->Iterations(200);

void BM_CloudRestore10000LinesBesidePlainSplitInterleaved(benchmark::State& state)
{
    FileSystem::Start();
    char pattern[] = "/tmp/ostra-cloud-bench-XXXXXX";
    const std::string root = mkdtemp(pattern);
    const std::string folder = root + "/1700000000000001.00000000";
    mkdir(folder.c_str(), 0755);
    const std::string eventPath = folder + "/e";
    FILE* file = fopen(eventPath.c_str(), "wb");
    for (int i = 0; i < 10000; ++i)
    {
        // One line in four gets the prefix: i = 4 starts with "(1){", i = 5 with "{".
        const std::string line = (i % 4 == 0 ? "(1)" : "") + EventText(i) + "\n";
        fwrite(line.data(), 1, line.size(), file);
    }
    fclose(file);
    file = fopen((folder + "/s").c_str(), "wb");
    fputs(kHeader, file);
    fclose(file);

    std::vector<char> buffer(4096);
    SessionContainer container;
    container.SetArchiveRoot(OstraStr(root.c_str()));
    const OstraStr name("1700000000000001.00000000");
    benchpair::RunInterleaved(
        state, 3, 3,
        [&] {
            container.Restore(name, buffer.data(), buffer.size());
            benchmark::DoNotOptimize(container.GetEventCount());
        },
        [&] {
            // Read in the same pieces and keep every finished line as a string of its own.
            std::vector<std::string> lines;
            // Holds a line cut by the end of a piece. If a piece ends 30 bytes into a 56-byte
            // line, those 30 wait here and the next piece adds 26 before its newline completes the
            // line.
            std::string carry;
            FILE* in = fopen(eventPath.c_str(), "rb");
            size_t got;
            while ((got = fread(buffer.data(), 1, buffer.size(), in)) > 0)
            {
                size_t start = 0;
                for (size_t i = 0; i < got; ++i)
                    if (buffer[i] == '\n')
                    {
                        carry.append(buffer.data() + start, i - start);
                        lines.push_back(carry);
                        carry.clear();
                        start = i + 1;
                    }
                carry.append(buffer.data() + start, got - start);
            }
            fclose(in);
            benchmark::DoNotOptimize(lines.size());
        });
    container.ResetData();
    system(("rm -rf '" + root + "'").c_str());
}
BENCHMARK(BM_CloudRestore10000LinesBesidePlainSplitInterleaved)->Iterations(100);
} // namespace
