#pragma once
// Test-only writers and readers for mesh data: streamed writes in either byte order, and reads back
// through the streamed, byte-swapped streamed and tolerant readers.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Serialize/SafeBinaryReadTestSupport.h"
#include "Support/ObjectStreams.h"

namespace MeshesTest
{
using TestSupport::IsSwapped;
using TestSupport::kSafe;
using TestSupport::kSafeSwapped;
using TestSupport::kStreamed;
using TestSupport::kStreamedSwapped;
using TestSupport::ReaderKind;
using TestSupport::ReaderName;
using TestSupport::ReadObject;
using TestSupport::WriteObject;

using SafeReadTest::WriteStreamed;

// Reads `out` from bytes written in the reader's byte order; `tree` describes them for the
// tolerant reader. Returns whether the reader ended inside the data.
template<class T>
void Read(ReaderKind kind, dynamic_array<uint8_t>& bytes, const TypeTree& tree, T& out)
{
    MemoryCacheReader source(bytes);
    if (kind == kStreamed || kind == kStreamedSwapped)
    {
        if (kind == kStreamed)
        {
            StreamedBinaryRead<false> read;
            read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
            read.Transfer(out, "Base");
            read.GetCachedReader().End();
        }
        else
        {
            StreamedBinaryRead<true> read;
            read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
            read.Transfer(out, "Base");
            read.GetCachedReader().End();
        }
        return;
    }
    SafeReadTest::ReadSafe(tree, bytes, kind == kSafeSwapped, out);
}

// Writes `value` in the reader's byte order and reads it into `out`.
template<class T, class U>
void RoundTrip(ReaderKind kind, T& value, U& out)
{
    dynamic_array<uint8_t> bytes = IsSwapped(kind) ? WriteStreamed<true>(value) : WriteStreamed<false>(value);
    TypeTree tree;
    GenerateTypeTreeForValue(value, "Base", tree, kNoTransferInstructionFlags);
    Read(kind, bytes, tree, out);
}

// The stored form of vertex data with every field as given, for forms the engine never writes.
struct StoredVertexData
{
    uint32_t currentChannels = 0;
    uint32_t vertexCount = 0;
    std::vector<ChannelInfo> channels;
    std::vector<uint8_t> bytes;

    static const char* GetTypeString() { return "VertexData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(currentChannels, "m_CurrentChannels", kInternalField);
        transfer.Transfer(vertexCount, "m_VertexCount", kInternalField);
        transfer.Transfer(channels, "m_Channels", kInternalField);
        unsigned size = (unsigned)bytes.size();
        transfer.TransferTypeless(&size, "m_DataSize", kInternalField);
        transfer.TransferTypelessData(size, bytes.data());
    }
};

inline void PutFloats(std::vector<uint8_t>& bytes, const std::vector<float>& values)
{
    for (float v : values)
    {
        uint8_t b[4];
        memcpy(b, &v, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
}
} // namespace MeshesTest

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialize/SerializeUtility.h"

namespace MeshesTest
{
inline Mesh* NewMesh()
{
    Mesh* mesh = (Mesh*)ProduceObjectOfType<Mesh>(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(mesh);
    return mesh;
}

// The meshes of one test: the mesh class registered while it runs, each mesh made destroyed at its end.
class TestMeshes
{
public:
    void Begin()
    {
        Object::StaticInitialize();
        Mesh::RegisterClass();
    }
    void End()
    {
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        m_Meshes.clear();
        Object::StaticDestroy();
    }
    Mesh& Add()
    {
        m_Meshes.push_back(NewMesh());
        return *m_Meshes.back();
    }

private:
    std::vector<Mesh*> m_Meshes;
};
} // namespace MeshesTest
