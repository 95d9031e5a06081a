/*
 * Times opening a serialized file and reading all its objects, beside reading the same bytes with
 * plain read calls. BenchFile registers the sample class, builds the file in memory, writes it to
 * a temporary path and afterwards just returns that path, so it has to run before a sample object
 * is produced. Both benchmarks report bytes per second from the size of that one file, which makes
 * their rates comparable.
 */
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/Persistence/SerializedFile/SerializedFile.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Tests/Persistence/SerializedFile/SerializedFileBytes.h"

namespace
{
// The order of the fields in Transfer is the layout that BenchFile writes by hand: value, text,
// list. The file carries no type trees to describe it, so the two have to be changed together.
class BenchSample : public Object
{
    DECLARE_OBJECT_CLASS(BenchSample, Object, 320, false, false)
public:
    BenchSample(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}
    int32_t m_Value = 0;
    core::string m_Text;
    std::vector<float> m_Values;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_Values, "m_Values");
    }
};
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(BenchSample)

namespace
{
const size_t kObjectCount = 10000;

// A version-17 file without type trees: 10,000 objects of about 100 bytes each.
const std::string& BenchFile()
{
    static std::string path;
    // A path that is set marks the file as written and the class as registered, so neither is done
    // twice.
    if (!path.empty())
        return path;
    Object::StaticInitialize();
    BenchSample::RegisterClass();
    sfbytes::File f;
    f.version = 17;
    f.trees = false;
    sfbytes::Type t;
    // Has to equal the class ID that BenchSample declares.
    t.id = 320;
    f.types.push_back(t);
    for (size_t i = 0; i < kObjectCount; ++i)
    {
        sfbytes::Bytes b;
        b.U32((uint32_t)i);
        std::string text = "object number " + std::to_string(i);
        b.U32((uint32_t)text.size());
        b.data.insert(b.data.end(), text.begin(), text.end());
        // Pads the text to a multiple of four. For i = 7 the text has 15 characters, so the object
        // takes 4 + 4 + 16 + 4 + 64 = 92 bytes.
        b.Align4();
        b.U32(16);
        for (int k = 0; k < 16; ++k)
            b.U32(0x3F800000u);
        sfbytes::Object o;
        o.pathID = (int64_t)i + 1;
        o.bytes = b.data;
        f.objects.push_back(o);
    }
    std::vector<uint8_t> bytes = sfbytes::Build(f);
    path = "/tmp/sfreader-bench-" + std::to_string(getpid()) + ".assets";
    FILE* out = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), out);
    fclose(out);
    atexit([] { unlink(path.c_str()); });
    return path;
}

size_t FileSize(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    fseek(f, 0, SEEK_END);
    size_t size = (size_t)ftell(f);
    fclose(f);
    return size;
}

void BM_SerializedFileOpenAndReadAllObjects(benchmark::State& state)
{
    const std::string& path = BenchFile();
    // One object is filled again by each ReadObject call, so making objects is not measured.
    BenchSample* object = (BenchSample*)ProduceObjectOfType<BenchSample>(kMemBaseObject, kCreateObjectDefault);
    for (auto _ : state)
    {
        SerializedFile* file = new SerializedFile();
        ResourceImageGroup images;
        if (file->InitializeRead(core::string(path.c_str()), images, 7168, 2, kNoTransferInstructionFlags) != 0)
        {
            state.SkipWithError("open failed");
            file->Release();
            break;
        }
        for (const SerializedFile::ObjectEntry& e : file->GetObjects())
            file->ReadObject(e.first, kCreateObjectDefault, true, nullptr, nullptr, *object);
        benchmark::DoNotOptimize(object->m_Value);
        // Released in each round so that the next one opens the file anew.
        file->Release();
    }
    DestroySingleObject(object);
    // The size is looked up after the loop, outside the measured time.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)FileSize(path));
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)kObjectCount);
}
BENCHMARK(BM_SerializedFileOpenAndReadAllObjects)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes with plain read(2) in 7168-byte pieces, the reader's block size.
void BM_SerializedFileSameBytesWithRead(benchmark::State& state)
{
    const std::string& path = BenchFile();
    std::vector<char> buffer(7168);
    for (auto _ : state)
    {
        int fd = open(path.c_str(), O_RDONLY);
        ssize_t n;
        size_t total = 0;
        while ((n = read(fd, buffer.data(), buffer.size())) > 0)
            total += (size_t)n;
        close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)FileSize(path));
}
BENCHMARK(BM_SerializedFileSameBytesWithRead)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
