/*
 * Reads and writes the baked navigation asset, and takes it out of the runtime mesh before its
 * bytes go. Traits specialisations describe the fields of the height records, and
 * NavMeshData::Transfer passes through them when it transfers the asset. To the transfer a tile is
 * just an array of bytes, so numbers inside it are not converted on the way; SwapNavMeshTileBytes
 * does that right after the tiles are read.
 */
#include "Runtime/Navigation/Module/NavMeshData.h"

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Navigation/Module/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshTileData.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/VectorSerializeTraits.h"

// The height records live in the navigation core, which knows nothing of transfers.
template<>
struct SerializeTraits<HeightMeshBVNode>
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "HeightMeshBVNode"; }
    template<class TransferFunction>
    static void Transfer(HeightMeshBVNode& node, TransferFunction& transfer)
    {
        transfer.Transfer(node.min, "min");
        transfer.Transfer(node.max, "max");
        transfer.Transfer(node.i, "i");
        transfer.Transfer(node.n, "n");
    }
};

namespace
{
// Carries a box through the transfer as centre and extent. It is filled from the mesh beforehand,
// so a write stores the current bounds.
struct StoredBounds
{
    Vector3f m_Center;
    Vector3f m_Extent;
    static const char* GetTypeString() { return "AABB"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }
};
} // namespace

template<>
struct SerializeTraits<HeightMeshData>
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "HeightMeshData"; }
    template<class TransferFunction>
    static void Transfer(HeightMeshData& mesh, TransferFunction& transfer)
    {
        transfer.Transfer(mesh.m_Vertices, "m_Vertices");
        transfer.Transfer(mesh.m_Indices, "m_Indices");
        StoredBounds bounds{mesh.m_Bounds.GetCenter(), mesh.m_Bounds.GetExtent()};
        transfer.Transfer(bounds, "m_Bounds");
        // Only a read copies the values back; a write leaves the mesh's own box untouched.
        if (transfer.IsReading())
            mesh.m_Bounds = AABB(bounds.m_Center, bounds.m_Extent);
        transfer.Transfer(mesh.m_Nodes, "m_Nodes");
    }
};

template<>
struct SerializeTraits<HeightmapData>
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "HeightmapData"; }
    template<class TransferFunction>
    static void Transfer(HeightmapData& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.position, "position");
        transfer.Transfer(data.terrainData, "terrainData");
    }
};

IMPLEMENT_OBJECT_SERIALIZE(NavMeshData)

NavMeshData::NavMeshData(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Heightmaps(kMemAI)
{
}

NavMeshData::~NavMeshData() {}

void NavMeshData::MainThreadCleanup()
{
    // Must run before the base class cleanup, while the tile arrays still exist. Without a manager
    // there is no runtime mesh to leave.
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->PurgeData(this);
    Super::MainThreadCleanup();
}

void SwapNavMeshTileBytes(dynamic_array<uint8_t>& data)
{
    if (data.empty())
        return;
    if (!dtNavMeshHeaderSwapEndian(&data[0], (int)data.size()))
    {
        DebugStringToFile("!dtNavMeshHeaderSwapEndian (&data[0])", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    // The header has to be in native order by now, because the layout of the body is worked out
    // from the counts in it. That is why a failed header swap returns early.
    if (!dtNavMeshDataSwapEndian(&data[0], (int)data.size()))
        DebugStringToFile("!dtNavMeshDataSwapEndian (&data[0], data.size ())", 0, __FILE__, __LINE__, kLogModeError);
}

template<class TransferFunction>
void NavMeshData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_NavMeshTiles, "m_NavMeshTiles");
    // Writes and reads in native order must skip this: swapping bytes that are already right would
    // reverse them.
    if (transfer.IsReading() && transfer.IsByteSwapping())
        for (NavMeshTileData& tile : m_NavMeshTiles)
            SwapNavMeshTileBytes(tile.m_MeshData);
    transfer.Transfer(m_NavMeshParams, "m_NavMeshParams");
    transfer.Transfer(m_Heightmaps, "m_Heightmaps");
    transfer.Transfer(m_HeightMeshes, "m_HeightMeshes");
    transfer.Transfer(m_OffMeshLinks, "m_OffMeshLinks");
}

void RegisterClass_NavMeshData()
{
    RegisterInitializeClassCallback(NavMeshData::GetClassIDStatic(), &NavMeshData::RegisterClass, nullptr, nullptr, nullptr);
}
