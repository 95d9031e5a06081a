/*
 * Answers which system, atlas and hash belong to a renderer or terrain, and keeps the tables
 * behind those answers joined by index. A renderer names its system, a system names its block of
 * renderers and its atlas, and atlases and terrain chunks name their first system, so moving
 * records in one table means renumbering the others. Append adds a scene's blocks at the table
 * ends and Erase cuts them out by scene range, both shifting the indices concerned. Lookups by
 * instance ID go through the sorted remap table, which BuildRemapTables must refresh after a
 * change to the renderers.
 */
#include "Runtime/Lighting/GI/EnlightenSceneMapping.h"

#include <algorithm>

#include "Runtime/ObjectModel/Objects/Object.h"

namespace
{
// Closes the gap by copying the tail down over it, then cuts the size. With five elements and the
// range 1 to 3, elements 3 and 4 land in 1 and 2 and the size becomes 3. The end must not exceed
// the table size.
template<class T>
void EraseRange(dynamic_array<T>& table, size_t begin, size_t end)
{
    if (begin >= end)
        return;
    T* first = table.begin() + begin;
    T* last = table.begin() + end;
    std::copy(last, table.end(), first);
    table.resize_uninitialized(table.size() - (end - begin));
}

// Stored indices are shifted with wrap-around: a damaged file must not make the shift overflow.
int32_t Shifted(int32_t value, int64_t shift)
{
    // Unsigned addition wraps by definition where signed overflow would be undefined. A value of 5
    // with a shift of -2 gives 3, since only the low 32 bits are kept.
    return (int32_t)(uint32_t)((uint64_t)(uint32_t)value + (uint64_t)shift);
}

size_t ClampIndex(int64_t index, size_t size)
{
    // Negative values go first, because the cast to size_t would turn them into huge ones and
    // yield the size instead of 0. The size itself is a valid result, as the end of a block.
    if (index < 0)
        return 0;
    return (size_t)index > size ? size : (size_t)index;
}
} // namespace

EnlightenSceneMapping::EnlightenSceneMapping()
    : m_Renderers(kMemGI),
      m_Systems(kMemGI),
      m_Probesets(kMemGI),
      m_SceneRanges(kMemGI),
      m_SystemAtlases(kMemGI),
      m_TerrainChunks(kMemGI),
      m_RemapTable(kMemGI)
{
}

EnlightenSceneMapping::EnlightenSceneMapping(const EnlightenSceneMapping& other) : EnlightenSceneMapping()
{
    *this = other;
}

EnlightenSceneMapping& EnlightenSceneMapping::operator=(const EnlightenSceneMapping& other)
{
    if (this == &other)
        return *this;
    m_Renderers = other.m_Renderers;
    m_Systems = other.m_Systems;
    m_Probesets = other.m_Probesets;
    m_SceneRanges = other.m_SceneRanges;
    m_SystemAtlases = other.m_SystemAtlases;
    m_TerrainChunks = other.m_TerrainChunks;
    m_RemapTable = other.m_RemapTable;
    return *this;
}

void EnlightenSceneMapping::SetTables(const dynamic_array<EnlightenRendererInformation>& renderers,
                                      const dynamic_array<EnlightenSystemInformation>& systems,
                                      const dynamic_array<Hash128>& probesets,
                                      const dynamic_array<EnlightenSystemAtlasInformation>& atlases,
                                      const dynamic_array<EnlightenTerrainChunksInformation>& terrainChunks)
{
    m_Renderers = renderers;
    m_Systems = systems;
    m_Probesets = probesets;
    m_SystemAtlases = atlases;
    m_TerrainChunks = terrainChunks;
    BuildRemapTables();
}

// The bounds check behind the queries: system indices taken from records pass through here, and
// the -1 of a failed hash search becomes null.
const EnlightenSystemInformation* EnlightenSceneMapping::GetSystem(int systemIndex) const
{
    if (systemIndex < 0 || (size_t)systemIndex >= m_Systems.size())
        return nullptr;
    return &m_Systems[systemIndex];
}

// The sum is taken in 64 bits, since both parts are unsigned 32-bit values: index 4294967295 with
// size 2 would otherwise wrap to 1 and could pass the check.
const EnlightenRendererInformation* EnlightenSceneMapping::GetRenderersBegin(int systemIndex) const
{
    const EnlightenSystemInformation* system = GetSystem(systemIndex);
    if (system == nullptr)
        return nullptr;
    // The block must lie inside the renderer table (an empty block at its end included).
    const uint64_t end = (uint64_t)system->rendererIndex + system->rendererSize;
    if (end > m_Renderers.size())
        return nullptr;
    return m_Renderers.begin() + system->rendererIndex;
}

int EnlightenSceneMapping::GetRenderersSize(int systemIndex) const
{
    if (GetRenderersBegin(systemIndex) == nullptr)
        return 0;
    return (int)m_Systems[systemIndex].rendererSize;
}

// Only the start of the block is checked, not its size, so a block that runs past the table still
// yields its first record here while GetRenderersBegin gives null.
const EnlightenRendererInformation* EnlightenSceneMapping::FirstRendererOfSystem(int systemIndex) const
{
    const EnlightenSystemInformation* system = GetSystem(systemIndex);
    if (system == nullptr || system->rendererIndex >= m_Renderers.size())
        return nullptr;
    return &m_Renderers[system->rendererIndex];
}

// Binary search, which works only while the remap table is sorted and matches the renderer table.
// The result points into m_Renderers, so it must not be kept across SetTables, Append or Erase.
const EnlightenRendererInformation* EnlightenSceneMapping::GetRendererInformation(int instanceID) const
{
    const RemapEntry* found =
        std::lower_bound(m_RemapTable.begin(), m_RemapTable.end(), instanceID,
                         [](const RemapEntry& entry, int id) { return entry.instanceID < id; });
    if (found == m_RemapTable.end() || found->instanceID != instanceID)
        return nullptr;
    return &m_Renderers[found->rendererIndex];
}

Hash128 EnlightenSceneMapping::GetInstanceHash(int instanceID) const
{
    const EnlightenRendererInformation* info = GetRendererInformation(instanceID);
    return info ? info->instanceHash : Hash128();
}

Hash128 EnlightenSceneMapping::GetInputSystemHash(int instanceID) const
{
    const EnlightenRendererInformation* info = GetRendererInformation(instanceID);
    const EnlightenSystemInformation* system = info ? GetSystem(info->systemId) : nullptr;
    return system ? system->inputSystemHash : Hash128();
}

Hash128 EnlightenSceneMapping::GetRadiosityHashForRenderer(const Object* renderer) const
{
    const EnlightenRendererInformation* info = GetRendererInformation(renderer ? renderer->GetInstanceID() : 0);
    const EnlightenSystemInformation* system = info ? GetSystem(info->systemId) : nullptr;
    return system ? system->radiositySystemHash : Hash128();
}

// A chunk record holds no terrain ID of its own; the terrain is recognised by the first renderer
// of its first system.
bool EnlightenSceneMapping::IsTerrainChunksOf(const EnlightenTerrainChunksInformation& chunks, int terrainInstanceID) const
{
    const EnlightenRendererInformation* first = FirstRendererOfSystem(chunks.firstSystemId);
    return first != nullptr && first->renderer.GetInstanceID() == terrainInstanceID;
}

bool EnlightenSceneMapping::GetTerrainMainChunkSystemId(int& systemId, int terrainInstanceID, int* numChunksInX,
                                                        int* numChunksInY) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        if (!IsTerrainChunksOf(chunks, terrainInstanceID))
            continue;
        systemId = chunks.firstSystemId;
        if (numChunksInX)
            *numChunksInX = chunks.numChunksInX;
        if (numChunksInY)
            *numChunksInY = chunks.numChunksInY;
        return true;
    }
    return false;
}

Hash128 EnlightenSceneMapping::GetTerrainInstanceHash(int terrainInstanceID) const
{
    int systemId;
    // A hit means IsTerrainChunksOf already found a first renderer for this system, so the pointer
    // can't be null here. Other terrains are looked up like ordinary renderers.
    if (GetTerrainMainChunkSystemId(systemId, terrainInstanceID, nullptr, nullptr))
        return FirstRendererOfSystem(systemId)->instanceHash;
    return GetInstanceHash(terrainInstanceID);
}

bool EnlightenSceneMapping::GetTerrainChunkUVST(Vector4f& uvST, int terrainInstanceID, const Hash128& inputSystemHash) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        if (!IsTerrainChunksOf(chunks, terrainInstanceID) || chunks.numChunksInX <= 0 || chunks.numChunksInY <= 0)
            continue;
        const int64_t chunkCount = (int64_t)chunks.numChunksInX * chunks.numChunksInY;
        for (int64_t j = 0; j < chunkCount; ++j)
        {
            // The index is capped before narrowing to int, so that it can't wrap back into the
            // table. Chunk systems are consecutive, so the first missing one ends the search of
            // this record.
            const EnlightenSystemInformation* system = GetSystem((int)std::min<int64_t>(chunks.firstSystemId + j, INT32_MAX));
            if (system == nullptr)
                break;
            if (!(system->inputSystemHash == inputSystemHash))
                continue;
            const float nx = (float)chunks.numChunksInX, ny = (float)chunks.numChunksInY;
            // Scale and offset of chunk j within the whole terrain. For 4 x 2 chunks and j = 5 the
            // scale is (0.25, 0.5); column 1 and row 1 give the offset (0.25, 0.5).
            uvST = Vector4f(1.0f / nx, 1.0f / ny, (float)(j % chunks.numChunksInX) / nx,
                            (float)(j / chunks.numChunksInX) / ny);
            return true;
        }
    }
    return false;
}

bool EnlightenSceneMapping::GetTerrainNumChunks(int& numChunksInX, int& numChunksInY, const Hash128& inputSystemHash) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        const EnlightenSystemInformation* system = GetSystem(chunks.firstSystemId);
        if (system != nullptr && system->inputSystemHash == inputSystemHash)
        {
            numChunksInX = chunks.numChunksInX;
            numChunksInY = chunks.numChunksInY;
            return true;
        }
    }
    return false;
}

int EnlightenSceneMapping::GetSystemIdFromInputSystemHash(const Hash128& inputSystemHash) const
{
    for (size_t i = 0; i < m_Systems.size(); ++i)
        if (m_Systems[i].inputSystemHash == inputSystemHash)
            return (int)i;
    return -1;
}

const EnlightenSystemInformation* EnlightenSceneMapping::GetEnlightenSystemForInputSystemHash(const Hash128& inputSystemHash) const
{
    return GetSystem(GetSystemIdFromInputSystemHash(inputSystemHash));
}

bool EnlightenSceneMapping::RadiositySystemExists(const Hash128& radiositySystemHash) const
{
    for (const EnlightenSystemInformation& system : m_Systems)
        if (system.radiositySystemHash == radiositySystemHash)
            return true;
    return false;
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlas(const EnlightenSystemInformation* system) const
{
    if (system == nullptr || system->atlasIndex < 0 || (size_t)system->atlasIndex >= m_SystemAtlases.size())
        return nullptr;
    return &m_SystemAtlases[system->atlasIndex];
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlasForInputSystemHash(const Hash128& inputSystemHash) const
{
    return GetSystemAtlas(GetEnlightenSystemForInputSystemHash(inputSystemHash));
}

// One hash per system in table order, duplicates included, so position i belongs to system i.
void EnlightenSceneMapping::GetRadiositySystemHashes(dynamic_array<Hash128>& hashes) const
{
    hashes.clear();
    hashes.reserve(m_Systems.size());
    for (const EnlightenSystemInformation& system : m_Systems)
        hashes.push_back(system.radiositySystemHash);
}

void EnlightenSceneMapping::GetProbesetHashes(dynamic_array<Hash128>& hashes) const
{
    hashes = m_Probesets;
}

Vector4f EnlightenSceneMapping::GetDynamicLightmapSTInSystem(bool staticallyBatched, const Vector4f& r,
                                                             const EnlightenRendererInformation& info)
{
    const Vector4f& st = info.dynamicLightmapSTInSystem;
    if (!staticallyBatched)
        return st;
    // Undoes the renderer's own scale-offset, then applies the one in the system. With st.x 0.5,
    // st.z 0.25, r.x 0.5 and r.z 0.1 the scale is 1 and the offset 0.25 - 0.5 * 0.2 = 0.15, so the
    // renderer's start at 0.1 maps to 0.25. Neither r.x nor r.y may be zero.
    return Vector4f(st.x * (1.0f / r.x), st.y * (1.0f / r.y), st.z + st.x * (-r.z / r.x), st.w + st.y * (-r.w / r.y));
}

void EnlightenSceneMapping::SetSceneHandle(int sceneHandle)
{
    // Cleared here because InitializeMainSceneRange leaves the ranges alone when there are no
    // systems; old ranges would otherwise survive.
    m_SceneRanges.clear();
    InitializeMainSceneRange(sceneHandle, (int)m_Systems.size(), m_SceneRanges);
}

void EnlightenSceneMapping::BuildRemapTables()
{
    m_RemapTable.clear();
    m_RemapTable.reserve(m_Renderers.size());
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RemapTable.push_back(RemapEntry{m_Renderers[i].renderer.GetInstanceID(), (int32_t)i});
    // A stable sort keeps equal IDs in table order, which lets the next pass keep the lowest
    // index. IDs 7, 3, 7 sort to (3,1), (7,0), (7,2) and end as (3,1), (7,0).
    std::stable_sort(m_RemapTable.begin(), m_RemapTable.end(),
                     [](const RemapEntry& a, const RemapEntry& b) { return a.instanceID < b.instanceID; });
    // Of each run of one instance ID the lowest record stays.
    RemapEntry* last = std::unique(m_RemapTable.begin(), m_RemapTable.end(),
                                   [](const RemapEntry& a, const RemapEntry& b) { return a.instanceID == b.instanceID; });
    m_RemapTable.resize_uninitialized((size_t)(last - m_RemapTable.begin()));
}

void EnlightenSceneMapping::Append(int sceneHandle, const EnlightenSceneMapping& other)
{
    if (&other == this)
    {
        // The tables grow while they are read.
        const EnlightenSceneMapping copy(other);
        Append(sceneHandle, copy);
        return;
    }
    // The bases must be read before the tables grow. With 10 renderers, 3 systems and 2 atlases
    // present, an incoming system with rendererIndex 4 and atlasIndex 0 gets 14 and 2, and a
    // renderer of system 1 moves to system 4.
    const uint32_t rendererBase = (uint32_t)m_Renderers.size();
    const int32_t systemBase = (int32_t)m_Systems.size();
    const int32_t atlasBase = (int32_t)m_SystemAtlases.size();
    AppendSceneRange(sceneHandle, systemBase, (int)other.m_Systems.size(), m_SceneRanges);

    for (EnlightenRendererInformation info : other.m_Renderers)
    {
        info.systemId = Shifted(info.systemId, systemBase);
        m_Renderers.push_back(info);
    }
    for (EnlightenSystemInformation system : other.m_Systems)
    {
        system.rendererIndex += rendererBase;
        system.atlasIndex = Shifted(system.atlasIndex, atlasBase);
        m_Systems.push_back(system);
    }
    for (EnlightenSystemAtlasInformation atlas : other.m_SystemAtlases)
    {
        atlas.firstSystemId = Shifted(atlas.firstSystemId, systemBase);
        m_SystemAtlases.push_back(atlas);
    }
    for (EnlightenTerrainChunksInformation chunks : other.m_TerrainChunks)
    {
        chunks.firstSystemId = Shifted(chunks.firstSystemId, systemBase);
        m_TerrainChunks.push_back(chunks);
    }
    // Where both mappings know an instance ID, the record that was here first keeps answering, as
    // it has the lower index.
    BuildRemapTables();
}

// Relies on the layout Append builds: a scene's systems, renderers and atlases form one block per
// table, in the same scene order throughout. The blocks are measured first, then cut, then the
// indices behind them are shifted down. A scene index outside the ranges changes nothing.
RemapLightmapIndex EnlightenSceneMapping::Erase(int sceneIndex)
{
    if (sceneIndex < 0 || (size_t)sceneIndex >= m_SceneRanges.size())
        return RemapLightmapIndex();
    const bool wasLast = (size_t)sceneIndex + 1 == m_SceneRanges.size();
    const SceneRange range = m_SceneRanges[sceneIndex];

    // The range's systems, as far as the table has them.
    const size_t s0 = ClampIndex(range.first, m_Systems.size());
    const size_t systemEnd = ClampIndex((int64_t)range.first + range.count, m_Systems.size());
    const size_t n = systemEnd > s0 ? systemEnd - s0 : 0;

    size_t rendererBegin = 0, rendererEnd = 0, atlasBegin = 0, atlasEnd = 0;
    if (n > 0)
    {
        // Renderer and atlas indices come from files: blocks outside their tables are cut to them.
        rendererBegin = ClampIndex(m_Systems[s0].rendererIndex, m_Renderers.size());
        const EnlightenSystemInformation& lastSystem = m_Systems[s0 + n - 1];
        rendererEnd = ClampIndex((int64_t)lastSystem.rendererIndex + lastSystem.rendererSize, m_Renderers.size());
        int32_t minAtlas = m_Systems[s0].atlasIndex, maxAtlas = minAtlas;
        // Systems need not be ordered by atlas, so the block spans the lowest to the highest
        // index: 2, 1, 2 gives atlases 1 up to but excluding 3.
        for (size_t s = s0; s < s0 + n; ++s)
        {
            minAtlas = std::min(minAtlas, m_Systems[s].atlasIndex);
            maxAtlas = std::max(maxAtlas, m_Systems[s].atlasIndex);
        }
        atlasBegin = ClampIndex(minAtlas, m_SystemAtlases.size());
        atlasEnd = ClampIndex((int64_t)maxAtlas + 1, m_SystemAtlases.size());
    }
    const size_t rendererCount = rendererEnd > rendererBegin ? rendererEnd - rendererBegin : 0;
    const size_t atlasCount = atlasEnd > atlasBegin ? atlasEnd - atlasBegin : 0;

    EraseRange(m_Renderers, rendererBegin, rendererBegin + rendererCount);
    EraseRange(m_Systems, s0, s0 + n);
    EraseRange(m_SceneRanges, (size_t)sceneIndex, (size_t)sceneIndex + 1);
    EraseRange(m_SystemAtlases, atlasBegin, atlasBegin + atlasCount);

    // The records behind the cut now start at the cut position, so the loop begins there; earlier
    // ones belong to earlier scenes and keep their indices.
    for (size_t i = rendererBegin; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId = Shifted(m_Renderers[i].systemId, -(int64_t)n);
    for (size_t i = s0; i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex -= (uint32_t)rendererCount;
        m_Systems[i].atlasIndex = Shifted(m_Systems[i].atlasIndex, -(int64_t)atlasCount);
    }
    for (size_t i = (size_t)sceneIndex; i < m_SceneRanges.size(); ++i)
        m_SceneRanges[i].first -= (int32_t)n;
    for (size_t i = atlasBegin; i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId = Shifted(m_SystemAtlases[i].firstSystemId, -(int64_t)n);
    // Compacts in place; kept can't pass i, so no unread record is overwritten. A terrain whose
    // first system was cut is dropped, one behind the cut moves down, one before it stays.
    size_t kept = 0;
    for (size_t i = 0; i < m_TerrainChunks.size(); ++i)
    {
        EnlightenTerrainChunksInformation chunks = m_TerrainChunks[i];
        const int64_t first = chunks.firstSystemId;
        if (first >= (int64_t)s0 && first < (int64_t)(s0 + n))
            continue;
        if (first >= (int64_t)(s0 + n))
            chunks.firstSystemId = Shifted(chunks.firstSystemId, -(int64_t)n);
        m_TerrainChunks[kept++] = chunks;
    }
    m_TerrainChunks.resize_uninitialized(kept);

    BuildRemapTables();
    if (wasLast)
        return RemapLightmapIndex();
    // Later atlases moved down by the count removed. With atlases 1 and 2 cut, the values are 3
    // and -2, so old index 3 becomes 1.
    return RemapLightmapIndex((int32_t)(atlasBegin + atlasCount), -(int32_t)atlasCount);
}
