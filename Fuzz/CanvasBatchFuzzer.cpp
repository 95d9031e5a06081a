// Random canvas records through the depth sort and the batching, with the invariants of
// Tests/UI/RandomBatchCheck.h.
//
// Seeds: run with OSTRA_CANVAS_BATCH_SEEDS=<folder> set and the fuzzer writes the box sets of
// CanvasBoxSeeds.h there and exits; Fuzz/corpus/CanvasBatch was made that way.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "CanvasBoxSeeds.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "UI/RandomBatchCheck.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = getenv("OSTRA_CANVAS_BATCH_SEEDS"))
    {
        static const char* const kNames[2] = {"boxes-small", "boxes-large"};
        for (int set = 0; set < 2; ++set)
        {
            const std::vector<uint8_t> bytes = FuzzSupport::CanvasBoxSet(set);
            FILE* f = fopen((std::string(folder) + "/" + kNames[set]).c_str(), "wb");
            if (f == nullptr)
                exit(1);
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool names = (ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr), true);
    (void)names;
    if (UITest::RunRandomBatchingPass(data, size)[0] != 0)
        abort();
    return 0;
}
