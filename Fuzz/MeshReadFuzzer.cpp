// Random bytes read as a mesh object through the streamed and the tolerant readers, in either
// byte order, then every accessor that walks the loaded data.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader; bit 2: the
// tolerant reader's tree describes a packed mesh), the rest is the object data.
//
// Seeds: run with OSTRA_MESH_SEEDS=<folder> set and the fuzzer writes meshes of every stored shape
// there (one mode byte each) and exits; Fuzz/corpus/MeshRead was made that way.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Each input becomes one Mesh: a reader fills it, AwakeFromLoad finishes it, Exercise walks it and
// DestroySingleObject releases it. LLVMFuzzerInitialize has to run first, because it registers the
// class and fills g_Trees, which the tolerant reader then uses for every later input. SampleMesh
// feeds both the seed files and those trees, so a change to it alters both. Whoever calls NewMesh
// or SampleMesh owns the result and must destroy it.
Mesh* NewMesh()
{
    Mesh* mesh = (Mesh*)ProduceObjectOfType<Mesh>(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(mesh);
    return mesh;
}

// A small mesh with every stored part filled: two sub-meshes (triangles and a strip), normals,
// colours, two uv sets, bone weights, bind poses.
Mesh* SampleMesh(uint8_t compression)
{
    Mesh* mesh = NewMesh();
    const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0),
                                  Vector3f(0, 0, 1), Vector3f(1, 0, 1)};
    const size_t n = sizeof(positions) / sizeof(positions[0]);
    mesh->SetVertices(positions, n);
    std::vector<Vector3f> normals(n, Vector3f(0, 0, 1));
    mesh->SetNormals(normals.data(), n);
    std::vector<ColorRGBA32> colors(n, ColorRGBA32(10, 20, 30, 255));
    mesh->SetColors(colors.data(), n);
    std::vector<Vector2f> uv(n, Vector2f(0.5f, 0.25f));
    mesh->SetUv(0, uv.data(), n);
    mesh->SetUv(1, uv.data(), n);
    // The count comes before the SetIndices calls, which address sub-meshes 0 and 1.
    mesh->SetSubMeshCount(2, false);
    const uint32_t triangles[] = {0, 1, 2, 1, 3, 2};
    mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    // Five strip indices give three triangles over the corners 0 1 4, 1 4 5 and 4 5 2. All stay
    // below the six vertices, as Exercise demands.
    const uint32_t strip[] = {0, 1, 4, 5, 2};
    mesh->SetIndices(strip, 5, 1, kPrimitiveTriangleStrip);
    std::vector<BoneInfluence> weights(n);
    // Every vertex follows bone 0 with full weight, which matches the single bind pose set below.
    for (BoneInfluence& w : weights)
    {
        w.weight[0] = 1;
        w.boneIndex[0] = 0;
    }
    mesh->SetBoneWeights(weights.data(), n);
    Matrix4x4f identity;
    identity.SetIdentity();
    mesh->SetBindposes(&identity, 1);
    mesh->SetMeshCompression(compression);
    return mesh;
}

template<bool kSwap>
dynamic_array<uint8_t> WriteObject(Object& object)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<kSwap> write;
    write.Init(kNoTransferInstructionFlags).InitWrite(sink);
    object.VirtualRedirectTransfer(write);
    // The stream writes through a cached writer, so it has to be completed before the bytes are
    // handed back.
    write.GetCachedWriter().CompleteWriting();
    return bytes;
}

void WriteSeeds(const char* folder)
{
    int written = 0;
    // Compression takes the values 0 and 2 only, so with four modes this makes eight files.
    for (uint8_t compression = 0; compression <= 2; compression += 2)
        for (int mode = 0; mode < 4; ++mode)
        {
            Mesh* mesh = SampleMesh(compression);
            dynamic_array<uint8_t> bytes = (mode & 1) ? WriteObject<true>(*mesh) : WriteObject<false>(*mesh);
            DestroySingleObject(mesh);
            // Mode 3 with compression 2 gives 7: swapped, tolerant, packed tree. Streamed packed
            // seeds carry bit 2 as well, though the streamed branch ignores it.
            const uint8_t modeByte = (uint8_t)(mode | (compression ? 4 : 0));
            const std::string path = std::string(folder) + "/" + (compression ? "packed" : "raw") +
                                     ((mode & 2) ? "-tolerant" : "-streamed") + ((mode & 1) ? "-swapped" : "");
            FILE* f = fopen(path.c_str(), "wb");
            // fopen creates no folders, so the folder must exist already. A file that can't be
            // opened is skipped and left out of the count.
            if (f == nullptr)
                continue;
            fwrite(&modeByte, 1, 1, f);
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
            ++written;
        }
    fprintf(stderr, "wrote %d seeds to %s\n", written, folder);
}

// Entry 0 describes a raw mesh and entry 1 a packed one. Bit 2 of the mode byte is the index.
TypeTree g_Trees[2];

// Walks everything a renderer, a script or a collider reads from a loaded mesh.
void Exercise(Mesh& mesh)
{
    // Volatile keeps the compiler from dropping vertex reads whose sum nobody uses.
    volatile float sink = 0;
    StrideIterator<Vector3f> it = mesh.GetVertexBegin();
    for (uint32_t i = 0; it.ptr && i < mesh.GetVertexCount(); ++i, ++it)
        sink = sink + it->x;
    std::vector<uint32_t> list;
    mesh.GetTriangles(list);
    for (size_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        mesh.GetIndices(list, (uint32_t)s);
        // The rule a loaded mesh must keep: no index reaches the vertex count. The trap ends the
        // process, so the fuzzer records the input as a crash.
        for (uint32_t index : list)
            if (index >= mesh.GetVertexCount())
                __builtin_trap();
    }
    mesh.GetPrimitiveCount();
    mesh.RecalculateBounds();
    mesh.GetCachedBonesBounds();
    mesh.GetSkinInfluence(1);
    mesh.GetSkinInfluence(2);
    mesh.GetSkinInfluence(4);
    (void)sink;
}

bool QuietConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Mesh is registered before the classes are initialised, and both come before the first
    // NewMesh below.
    Object::StaticInitialize();
    RegisterClass_Mesh();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    if (const char* folder = getenv("OSTRA_MESH_SEEDS"))
    {
        WriteSeeds(folder);
        exit(0);
    }
    for (int packed = 0; packed < 2; ++packed)
    {
        Mesh* mesh = SampleMesh(packed ? 2 : 0);
        GenerateTypeTree(*mesh, g_Trees[packed], kNoTransferInstructionFlags);
        DestroySingleObject(mesh);
    }
    // Installed last, so messages from building the samples and trees don't go through it.
    SetLogEntryHandler(&QuietConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no mode byte to read. A single byte is accepted and means empty object
    // data.
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    MemoryCacheReader source(bytes);
    Mesh* mesh = NewMesh();
    // Mode 5 is streamed and swapped with bit 2 ignored; mode 6 is tolerant, unswapped, using
    // g_Trees[1]. Bits above 2 have no effect.
    if ((mode & 2) == 0)
    {
        // The streamed reader takes its byte order as a template argument, hence two branches; the
        // tolerant one takes it as a flag at run time.
        if (mode & 1)
        {
            StreamedBinaryRead<true> read;
            read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
            mesh->VirtualRedirectTransfer(read);
            read.GetCachedReader().End();
        }
        else
        {
            StreamedBinaryRead<false> read;
            read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
            mesh->VirtualRedirectTransfer(read);
            read.GetCachedReader().End();
        }
    }
    else
    {
        SafeBinaryRead read;
        read.Init(g_Trees[(mode >> 2) & 1].Root(), 0, bytes.size(),
                  (mode & 1) ? kSwapByteOrder : kNoTransferInstructionFlags, kMemDefault);
        read.InitRead(source);
        mesh->VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
    }
    // Nothing checks how the read went, so a mesh filled from truncated data is woken and walked
    // too.
    mesh->AwakeFromLoad(0);
    Exercise(*mesh);
    DestroySingleObject(mesh);
    return 0;
}
