#pragma once
// A stored shader (its serialized form with the programs in the blob) streamed into a shader object
// and awoken, as a loaded asset would be, for the benchmarks that draw with stored shaders. Header
// only: its users link the shader system.
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Tests/Support/ShaderAssetWriter.h"

namespace TestSupport
{
// A new shader with its instance ID; the caller destroys it.
inline Shader* ReadStoredShaderObject(StoredShader& stored)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<false> write;
    write.Init(kNoTransferInstructionFlags).InitWrite(sink);
    write.Transfer(stored, "Base");
    write.GetCachedWriter().CompleteWriting();
    Shader* shader = static_cast<Shader*>(ProduceObjectOfType<Shader>(kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(shader);
    MemoryCacheReader reader(bytes);
    StreamedBinaryRead<false> read;
    read.Init(kNoTransferInstructionFlags).InitRead(reader, 0, bytes.size());
    shader->VirtualRedirectTransfer(read);
    read.GetCachedReader().End();
    shader->AwakeFromLoad(0);
    return shader;
}
} // namespace TestSupport
