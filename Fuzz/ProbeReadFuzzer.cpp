// Random bytes read as a light-probe asset or as a GI scene mapping through the streamed and the
// tolerant readers, in either byte order; then everything a frame does with them: walks, blends
// and occlusion from every kind of hint, and the mapping's queries, merge and cut.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader; bit 2: a GI
// mapping instead of light probes), the rest is the data.
//
// Seeds: run with OSTRA_PROBE_SEEDS=<folder> set and the fuzzer writes both kinds in every mode there
// (one mode byte each) and exits; Fuzz/corpus/ProbeRead was made that way.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Lighting/GI/EnlightenSceneMapping.h"
#include "Runtime/Lighting/Probes/LightProbeLookup.h"
#include "Runtime/Lighting/Probes/LightProbes.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Layouts of the two kinds, generated once from filled samples; only the tolerant reader looks at
// them.
TypeTree g_ProbesTree;
TypeTree g_MappingTree;

// The object gets an instance ID here and belongs to the caller, who ends it with
// DestroySingleObject.
LightProbes* NewProbes()
{
    LightProbes* probes = (LightProbes*)ProduceObjectOfType<LightProbes>(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(probes);
    return probes;
}

// Two probes in one tetrahedron and its outer cell, with every stored part filled.
LightProbes* SampleProbes()
{
    LightProbeData data;
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    data.m_Positions.assign(positions, positions + 4);
    Tetrahedron cells[2] = {};
    // Cell 0 gets indices 0, 1, 2, 3 and neighbours -1, -1, -1, 1; cell 1 gets indices 0, 1, 2, -1
    // and neighbours 1, 1, 1, 0. The -1 index marks the outer cell, and the two name each other
    // across the face 0, 1, 2 that they share.
    for (int i = 0; i < 4; ++i)
    {
        cells[0].indices[i] = i;
        cells[0].neighbors[i] = i == 3 ? 1 : -1;
        cells[1].indices[i] = i < 3 ? i : -1;
        cells[1].neighbors[i] = i == 3 ? 0 : 1;
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
        {
            cells[0].matrix.Get(r, c) = r == c ? 1.0f : 0.0f;
            cells[1].matrix.Get(r, c) = (float)(r + c) * 0.5f;
        }
    data.m_Tetrahedralization.SetTetrahedra(cells, cells + 2);
    data.m_Tetrahedralization.SetHullRays(positions, positions + 4);
    ProbeSetIndex set;
    // The set covers all four positions, and the map leads from its hash to 0, its place in
    // m_ProbeSets.
    set.m_Hash.hashData.bytes[0] = 7;
    set.m_Offset = 0;
    set.m_Size = 4;
    data.m_ProbeSets.push_back(set);
    data.m_NonTetrahedralizedProbeSetIndexMap.insert(set.m_Hash, 0);
    LightProbes* probes = NewProbes();
    probes->SetLightProbeData(data);
    LightProbeOcclusion records[4];
    // The 3 is the number ExerciseProbes asks for as its light; the other records keep their
    // defaults.
    records[1].Set(3, 0.5f);
    probes->SetBakedLightOcclusion(records, 4);
    return probes;
}

EnlightenSceneMapping SampleMapping()
{
    dynamic_array<EnlightenRendererInformation> renderers;
    dynamic_array<EnlightenSystemInformation> systems;
    dynamic_array<Hash128> probesets(1, Hash128(), kMemTempAlloc);
    dynamic_array<EnlightenSystemAtlasInformation> atlases;
    dynamic_array<EnlightenTerrainChunksInformation> chunks;
    // Each system owns one renderer, at the same index as itself. Systems 0 and 1 share atlas 0
    // and system 2 has atlas 1, as s / 2 gives 0, 0, 1.
    for (int s = 0; s < 3; ++s)
    {
        EnlightenSystemInformation system = {};
        system.rendererIndex = (uint32_t)s;
        system.rendererSize = 1;
        system.atlasIndex = s / 2;
        system.inputSystemHash.hashData.bytes[0] = (unsigned char)s;
        systems.push_back(system);
        EnlightenRendererInformation info = {};
        info.renderer = PPtr<Object>(100 + s);
        info.systemId = s;
        renderers.push_back(info);
    }
    // The last value equals the index of the atlas's first system: 0 for atlas 0, 2 for atlas 1.
    for (int a = 0; a < 2; ++a)
        atlases.push_back(EnlightenSystemAtlasInformation{64, Hash128(), a * 2});
    chunks.push_back(EnlightenTerrainChunksInformation{0, 2, 1});
    EnlightenSceneMapping mapping;
    mapping.SetTables(renderers, systems, probesets, atlases, chunks);
    return mapping;
}

template<class Transfer>
void TransferValue(Transfer& transfer, LightProbes& probes)
{
    probes.VirtualRedirectTransfer(transfer);
}
template<class Transfer>
void TransferValue(Transfer& transfer, EnlightenSceneMapping& mapping)
{
    // GenerateTypeTreeForValue is given the same name, so the tree used by the tolerant reader and
    // this transfer agree.
    transfer.Transfer(mapping, "Base");
}

template<bool kSwap, class T>
dynamic_array<uint8_t> WriteValue(T& value)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<kSwap> write;
    write.Init(kNoTransferInstructionFlags).InitWrite(sink);
    TransferValue(write, value);
    // Flushes what the cached writer still holds; without it bytes could lack the tail of the
    // data.
    write.GetCachedWriter().CompleteWriting();
    return bytes;
}

void WriteSeed(const char* folder, const char* name, uint8_t mode, const dynamic_array<uint8_t>& bytes, int& written)
{
    const std::string path = std::string(folder) + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return;
    fwrite(&mode, 1, 1, f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    ++written;
}

void WriteSeeds(const char* folder)
{
    int written = 0;
    LightProbes* probes = SampleProbes();
    EnlightenSceneMapping mapping = SampleMapping();
    // The eight modes cover each mix of the three bits. Bit 1 changes just the name and the stored
    // mode byte, so modes 0 and 2 hold the same data; mode 7 becomes mapping-tolerant-swapped.
    for (uint8_t mode = 0; mode < 8; ++mode)
    {
        const bool swap = (mode & 1) != 0;
        const bool isMapping = (mode & 4) != 0;
        dynamic_array<uint8_t> bytes;
        if (isMapping)
            bytes = swap ? WriteValue<true>(mapping) : WriteValue<false>(mapping);
        else
            bytes = swap ? WriteValue<true>(*probes) : WriteValue<false>(*probes);
        const std::string name = std::string(isMapping ? "mapping" : "probes") + ((mode & 2) ? "-tolerant" : "-streamed") +
                                 (swap ? "-swapped" : "");
        WriteSeed(folder, name.c_str(), mode, bytes, written);
    }
    DestroySingleObject(probes);
    fprintf(stderr, "wrote %d seeds to %s\n", written, folder);
}

// The mode byte picks the reader: the tolerant one takes the byte order as a flag at run time and
// needs the tree, while the streamed ones have the order as a template argument and ignore the
// tree. Mode 3 is therefore tolerant and swapped.
template<class T>
void ReadValue(dynamic_array<uint8_t>& bytes, uint8_t mode, T& value, const TypeTree& tree)
{
    MemoryCacheReader source(bytes);
    if (mode & 2)
    {
        SafeBinaryRead read;
        read.Init(tree.Root(), 0, bytes.size(), (mode & 1) ? kSwapByteOrder : kNoTransferInstructionFlags, kMemDefault);
        read.InitRead(source);
        TransferValue(read, value);
        read.GetCachedReader().End();
    }
    else if (mode & 1)
    {
        StreamedBinaryRead<true> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
        TransferValue(read, value);
        read.GetCachedReader().End();
    }
    else
    {
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
        TransferValue(read, value);
        read.GetCachedReader().End();
    }
}

void ExerciseProbes(LightProbes& probes)
{
    LightProbeContext context;
    SphericalHarmonicsL2 ambient;
    ambient.SetZero();
    InitLightProbeContext(context, &probes, true, true, 1.0f, ambient);
    const int32_t light = 3;
    // For the sample's tetrahedron the first point is inside, as 0.2 + 0.2 + 0.2 is below 1, the
    // next two are outside by different faces, and the last is so far out that squaring it
    // overflows a float.
    const Vector3f points[] = {{0.2f, 0.2f, 0.2f}, {5, 5, 5}, {-3, 0.1f, 0.2f}, {1e30f, 0, 0}};
    const int cells = (int)probes.GetData().m_Tetrahedralization.m_Tetrahedra.size();
    for (const Vector3f& p : points)
        for (int hint : {-1, 0, 1, cells - 1, cells, 1000000})
        {
            LightProbeSamplingCoordinates c;
            CalculateLightProbeSamplingCoordinates(context, p, hint, c);
            SphericalHarmonicsL2 sh;
            InterpolateLightProbeCoefficients(context, c, sh);
            InterpolateLightProbeCoefficientsOrGetAmbientProbe(context, c, sh);
            GetInterpolatedLightAttenuation(context, c, &light);
            GetInterpolatedLightAttenuation(context, c, nullptr);
        }
    // Both ends lie outside the list: four probes give -1 to 4.
    for (int probe = -1; probe <= probes.GetData().GetNumProbes(); ++probe)
    {
        SphericalHarmonicsL2 sh;
        GetNonInterpolatedLightProbe(context, probe, sh);
        GetNonInterpolatedLightAttenuation(context, probe, &light);
    }
    for (const auto& entry : probes.GetData().m_NonTetrahedralizedProbeSetIndexMap)
    {
        int offset, size;
        probes.GetNonTetrahedralizedProbeSetIndexOffsetAndSize(entry.first, offset, size);
    }
    probes.ApplyFromSceneLoad();
    probes.GetData().m_Tetrahedralization.GetHash();
}

// Lookups come first, while the tables are as they were read; the merge and cut at the end change
// them.
void ExerciseMapping(EnlightenSceneMapping& mapping)
{
    for (const EnlightenRendererInformation& info : mapping.GetRenderers())
    {
        const int id = info.renderer.GetInstanceID();
        mapping.GetInputSystemHash(id);
        mapping.GetTerrainInstanceHash(id);
        Vector4f st;
        int x, y, system;
        mapping.GetTerrainChunkUVST(st, id, info.instanceHash);
        mapping.GetTerrainMainChunkSystemId(system, id, &x, &y);
    }
    // Goes one past the last system, 0 to 3 for three, so the getters that take a number also get
    // an index out of range; the guard keeps the direct indexing below inside the table.
    for (size_t s = 0; s < mapping.GetSystems().size() + 1; ++s)
    {
        mapping.GetRenderersBegin((int)s);
        mapping.GetRenderersSize((int)s);
        if (s < mapping.GetSystems().size())
        {
            mapping.GetSystemAtlas(&mapping.GetSystems()[s]);
            int x, y;
            mapping.GetTerrainNumChunks(x, y, mapping.GetSystems()[s].inputSystemHash);
        }
    }
    mapping.SetSceneHandle(1);
    // The copy is taken after the scene handle is set and is a separate source for the first
    // Append; the second passes the mapping to itself, so source and destination are the same
    // tables.
    EnlightenSceneMapping copy = mapping;
    mapping.Append(2, copy);
    mapping.Append(3, mapping);
    // Erases 0, 1, 0, 1, so the second round asks again for what the first has handled.
    for (int i = 0; i < 4; ++i)
        mapping.Erase(i % 2);
}

bool QuietConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Object::StaticInitialize();
    RegisterClass_LightProbes();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    if (const char* folder = getenv("OSTRA_PROBE_SEEDS"))
    {
        WriteSeeds(folder);
        exit(0);
    }
    LightProbes* probes = SampleProbes();
    GenerateTypeTree(*probes, g_ProbesTree, kNoTransferInstructionFlags);
    DestroySingleObject(probes);
    EnlightenSceneMapping mapping = SampleMapping();
    GenerateTypeTreeForValue(mapping, "Base", g_MappingTree, kNoTransferInstructionFlags);
    // Set last, so that the handler covers the fuzz runs and not the set-up before it.
    SetLogEntryHandler(&QuietConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    if (mode & 4)
    {
        EnlightenSceneMapping mapping;
        ReadValue(bytes, mode, mapping, g_MappingTree);
        ExerciseMapping(mapping);
        return 0;
    }
    // A new object for each input, so no table read earlier carries over; it must be destroyed by
    // hand, unlike the mapping on the stack.
    LightProbes* probes = NewProbes();
    ReadValue(bytes, mode, *probes, g_ProbesTree);
    ExerciseProbes(*probes);
    DestroySingleObject(probes);
    return 0;
}
