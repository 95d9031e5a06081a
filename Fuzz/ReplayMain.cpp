// Runs a fuzz target without libFuzzer (any compiler): every file of the folders given, as it is,
// then cut short at eight points and with single bytes turned over at a fixed stride, so a
// normal build checks the target's damaged-input paths on every run. With --words before the
// folders, each file is also run with every 4-byte word after its mode byte set to 0xFFFFFFFF in
// turn (a count, offset or index at its largest), one word a run.
#include <dirent.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace
{
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    uint8_t buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    fclose(f);
    return true;
}

void Replay(const std::vector<uint8_t>& input, bool words)
{
    LLVMFuzzerTestOneInput(input.data(), input.size());
    for (int cut = 1; cut <= 8; ++cut)
    {
        const size_t size = input.size() * cut / 9;
        std::vector<uint8_t> shorter(input.begin(), input.begin() + size);
        LLVMFuzzerTestOneInput(shorter.data(), shorter.size());
    }
    // The mode byte stays: each damaged copy goes to the reader its seed was written for.
    const size_t stride = input.size() / 64 + 1;
    for (size_t at = 1; at < input.size(); at += stride)
    {
        std::vector<uint8_t> damaged = input;
        damaged[at] ^= 0xFF;
        LLVMFuzzerTestOneInput(damaged.data(), damaged.size());
    }
    if (!words)
        return;
    std::vector<uint8_t> damaged = input;
    for (size_t at = 1; at + 4 <= input.size(); at += 4)
    {
        for (size_t b = 0; b < 4; ++b)
            damaged[at + b] = 0xFF;
        LLVMFuzzerTestOneInput(damaged.data(), damaged.size());
        for (size_t b = 0; b < 4; ++b)
            damaged[at + b] = input[at + b];
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);
    int files = 0;
    bool words = false;
    for (int i = 1; i < argc; ++i)
    {
        if (std::string(argv[i]) == "--words")
        {
            words = true;
            continue;
        }
        DIR* folder = opendir(argv[i]);
        if (folder == nullptr)
        {
            fprintf(stderr, "cannot open %s\n", argv[i]);
            return 1;
        }
        std::vector<std::string> names;
        while (dirent* entry = readdir(folder))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(folder);
        for (const std::string& name : names)
        {
            std::vector<uint8_t> input;
            if (!ReadFile(std::string(argv[i]) + "/" + name, input))
                continue;
            Replay(input, words);
            ++files;
        }
    }
    printf("replayed %d inputs\n", files);
    return files > 0 ? 0 : 1;
}
