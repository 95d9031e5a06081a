// Random canvas records through the depth sort and the batching, with the invariants of
// Tests/UI/RandomBatchCheck.h.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "UI/RandomBatchCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool names = (ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr), true);
    (void)names;
    if (UITest::RunRandomBatchingPass(data, size)[0] != 0)
        abort();
    return 0;
}
