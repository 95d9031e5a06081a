#pragma once
// How a scene's renderers, terrains and probe sets map onto the systems and atlases of a realtime
// global-illumination solver. No solver runs here: the mapping is data that loads, merges with the
// mappings of additively loaded scenes, is cut out again when they unload, and answers queries.
// Indices inside the tables come from files; a query that meets one outside its table answers as
// for a missing record.
#include <cstdint>

#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Lighting/GI/SceneRange.h"
#include "Runtime/Lighting/Probes/ProbeStoredTypes.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Object;

struct EnlightenRendererInformation
{
    PPtr<Object> renderer;
    Vector4f dynamicLightmapSTInSystem;
    int32_t systemId;
    Hash128 instanceHash;

    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderer, "renderer");
        transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem");
        transfer.Transfer(systemId, "systemId");
        transfer.Transfer(instanceHash, "instanceHash");
    }
};

struct EnlightenSystemInformation
{
    uint32_t rendererIndex;
    uint32_t rendererSize;
    int32_t atlasIndex;
    int32_t atlasOffsetX;
    int32_t atlasOffsetY;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;

    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rendererIndex, "rendererIndex");
        transfer.Transfer(rendererSize, "rendererSize");
        transfer.Transfer(atlasIndex, "atlasIndex");
        transfer.Transfer(atlasOffsetX, "atlasOffsetX");
        transfer.Transfer(atlasOffsetY, "atlasOffsetY");
        transfer.Transfer(inputSystemHash, "inputSystemHash");
        transfer.Transfer(radiositySystemHash, "radiositySystemHash");
    }
};

struct EnlightenSystemAtlasInformation
{
    int32_t atlasSize;
    Hash128 atlasHash;
    int32_t firstSystemId;

    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(atlasSize, "atlasSize");
        transfer.Transfer(atlasHash, "atlasHash");
        transfer.Transfer(firstSystemId, "firstSystemId");
    }
};

// A terrain split into numChunksInX x numChunksInY consecutive systems from firstSystemId, row by row.
struct EnlightenTerrainChunksInformation
{
    int32_t firstSystemId;
    int32_t numChunksInX;
    int32_t numChunksInY;

    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstSystemId, "firstSystemId");
        transfer.Transfer(numChunksInX, "numChunksInX");
        transfer.Transfer(numChunksInY, "numChunksInY");
    }
};

class EnlightenSceneMapping
{
public:
    // Renderer instance ID to the index of its first record, sorted by instance ID.
    struct RemapEntry
    {
        int32_t instanceID;
        int32_t rendererIndex;
    };

    EnlightenSceneMapping();
    EnlightenSceneMapping(const EnlightenSceneMapping& other);
    // Copies every table, the scene ranges and the remap table.
    EnlightenSceneMapping& operator=(const EnlightenSceneMapping& other);

    const dynamic_array<EnlightenRendererInformation>& GetRenderers() const { return m_Renderers; }
    const dynamic_array<EnlightenSystemInformation>& GetSystems() const { return m_Systems; }
    const dynamic_array<Hash128>& GetProbesets() const { return m_Probesets; }
    const SceneRanges& GetSceneRanges() const { return m_SceneRanges; }
    const dynamic_array<EnlightenSystemAtlasInformation>& GetSystemAtlases() const { return m_SystemAtlases; }
    const dynamic_array<EnlightenTerrainChunksInformation>& GetTerrainChunks() const { return m_TerrainChunks; }
    const dynamic_array<RemapEntry>& GetRemapTable() const { return m_RemapTable; }

    // Replaces the tables (as a bake or a load would) and rebuilds the remap table.
    void SetTables(const dynamic_array<EnlightenRendererInformation>& renderers,
                   const dynamic_array<EnlightenSystemInformation>& systems, const dynamic_array<Hash128>& probesets,
                   const dynamic_array<EnlightenSystemAtlasInformation>& atlases,
                   const dynamic_array<EnlightenTerrainChunksInformation>& terrainChunks);

    // Null (size 0) for a system outside the table or whose block leaves the renderer table.
    const EnlightenRendererInformation* GetRenderersBegin(int systemIndex) const;
    int GetRenderersSize(int systemIndex) const;
    const EnlightenRendererInformation* GetRendererInformation(int instanceID) const;
    Hash128 GetInstanceHash(int instanceID) const;
    Hash128 GetInputSystemHash(int instanceID) const;
    // A null object looks up instance ID 0.
    Hash128 GetRadiosityHashForRenderer(const Object* renderer) const;
    bool GetTerrainMainChunkSystemId(int& systemId, int terrainInstanceID, int* numChunksInX, int* numChunksInY) const;
    Hash128 GetTerrainInstanceHash(int terrainInstanceID) const;
    bool GetTerrainChunkUVST(Vector4f& uvST, int terrainInstanceID, const Hash128& inputSystemHash) const;
    bool GetTerrainNumChunks(int& numChunksInX, int& numChunksInY, const Hash128& inputSystemHash) const;
    int GetSystemIdFromInputSystemHash(const Hash128& inputSystemHash) const;
    const EnlightenSystemInformation* GetEnlightenSystemForInputSystemHash(const Hash128& inputSystemHash) const;
    bool RadiositySystemExists(const Hash128& radiositySystemHash) const;
    // Null for a null system or an atlas index outside the table.
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const EnlightenSystemInformation* system) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlasForInputSystemHash(const Hash128& inputSystemHash) const;
    void GetRadiositySystemHashes(dynamic_array<Hash128>& hashes) const;
    void GetProbesetHashes(dynamic_array<Hash128>& hashes) const;
    int FindSceneIndex(int sceneHandle) const { return ::FindSceneIndex(m_SceneRanges, sceneHandle); }

    // The renderer's rectangle in its system's lightmap; for a statically batched renderer it is
    // made relative to the renderer's own dynamic lightmap scale-offset.
    static Vector4f GetDynamicLightmapSTInSystem(bool staticallyBatched, const Vector4f& rendererDynamicLightmapST,
                                                 const EnlightenRendererInformation& info);

    // One range covering all systems (none without systems).
    void SetSceneHandle(int sceneHandle);
    void BuildRemapTables();
    // Merges another scene's mapping in: its renderers, systems, atlases and terrain chunks are
    // appended, renumbered, and recorded as one scene range.
    void Append(int sceneHandle, const EnlightenSceneMapping& other);
    // Cuts one scene's share out again; returns the shift of the renderers' dynamic lightmap
    // (atlas) indices, the identity when the last range went.
    RemapLightmapIndex Erase(int sceneIndex);

    static const char* GetTypeString() { return "EnlightenSceneMapping"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Renderers, "m_Renderers");
        transfer.Transfer(m_Systems, "m_Systems");
        transfer.Transfer(m_Probesets, "m_Probesets");
        transfer.Transfer(m_SystemAtlases, "m_SystemAtlases");
        transfer.Transfer(m_TerrainChunks, "m_TerrainChunks");
        if (transfer.IsReading())
            BuildRemapTables();
    }

private:
    const EnlightenSystemInformation* GetSystem(int systemIndex) const;
    // The first renderer record of a system, null when the system or its block is outside the tables.
    const EnlightenRendererInformation* FirstRendererOfSystem(int systemIndex) const;
    bool IsTerrainChunksOf(const EnlightenTerrainChunksInformation& chunks, int terrainInstanceID) const;

    dynamic_array<EnlightenRendererInformation> m_Renderers;
    dynamic_array<EnlightenSystemInformation> m_Systems;
    dynamic_array<Hash128> m_Probesets;
    SceneRanges m_SceneRanges;
    dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases;
    dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks;
    dynamic_array<RemapEntry> m_RemapTable;
};
