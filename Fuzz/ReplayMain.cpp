// Runs a fuzz target without libFuzzer (any compiler): every file of the folders given, as it is,
// then cut short at eight points and with single bytes turned over at a fixed stride, so a
// normal build checks the target's damaged-input paths on every run.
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

void Replay(const std::vector<uint8_t>& input)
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
}
} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);
    int files = 0;
    for (int i = 1; i < argc; ++i)
    {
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
            Replay(input);
            ++files;
        }
    }
    printf("replayed %d inputs\n", files);
    return files > 0 ? 0 : 1;
}
