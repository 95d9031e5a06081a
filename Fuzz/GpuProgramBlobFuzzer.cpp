// Random bytes as a compiled sub-program piece: the type probe and the full read. Whatever loads is
// walked and freed; a loaded piece must also report its type.
#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Shaders/Parser/ParserRecords.h"
#include "Runtime/Shaders/Programs/GpuProgramBlob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started)
    {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        started = true;
    }
    // An exact-size copy: a read past the end is a heap overflow the sanitizer sees.
    std::vector<uint8_t> piece(data, data + size);
    const unsigned char* begin = piece.data();
    const unsigned char* end = begin + piece.size();
    const ShaderGpuProgramType type = GetGpuProgramTypeFromData(begin, end);
    std::unique_ptr<ZazovoDor::ParserSubProgram> record(LoadGpuProgramFromData(begin, end));
    if (record)
    {
        if (record->programType != type)
            __builtin_trap();
        volatile size_t total = record->code.size() + record->vectorParams.size() + record->matrixParams.size() +
                                record->textureParams.size() + record->bufferParams.size() +
                                record->constantBuffers.size() + record->constantBufferBindings.size();
        for (const ZazovoDor::ParserSubProgram::ConstantBuffer& cb : record->constantBuffers)
            total = total + cb.vectorParams.size() + cb.matrixParams.size();
        (void)total;
    }
    return 0;
}
