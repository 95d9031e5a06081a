/*
 * Builds the index data for a patch of 17 by 17 vertices, with any of its four borders thinned to
 * meet a coarser neighbour. BuildTriangleList joins three parts that must tile the patch without
 * overlap: border runs, corners and interior quads. GetOptimizedIndexStrip turns that list into a
 * strip on the first request for a mask and keeps it in a shared table for later calls.
 */
#include "Runtime/Terrain/TerrainIndexGenerator.h"

#include "Runtime/Foundation/Startup/RuntimeStatic.h"
#include "Runtime/Meshes/TriStripper.h"

namespace
{
struct StripTable
{
    std::vector<uint16_t> strips[16];
    // Set once the strip is stored. After that the entry is not written again, so pointers handed
    // out earlier stay valid until the table is destroyed.
    bool built[16] = {};
};

RuntimeStatic<StripTable> gStrips(kMemTerrain);
RegisterRuntimeInitializeAndCleanup gStripsRegistration(RuntimeStatic<StripTable>::StaticInitialize,
                                                        RuntimeStatic<StripTable>::StaticDestroy, 0, &gStrips);

class TriangleList
{
public:
    explicit TriangleList(std::vector<uint32_t>& out) : m_Out(out) {}
    // A mirrored corner swaps its first two vertices so that every triangle winds the same way.
    void Add(int x0, int z0, int x1, int z1, int x2, int z2, bool swap = false)
    {
        if (swap)
        {
            Put(x1, z1);
            Put(x0, z0);
        }
        else
        {
            Put(x0, z0);
            Put(x1, z1);
        }
        Put(x2, z2);
    }

private:
    // Vertices are numbered along z first: (1, 2) becomes 1 * 17 + 2 = 19. The last one, (16, 16),
    // is 288, so narrowing to 16 bits for the strips loses nothing.
    void Put(int x, int z) { m_Out.push_back((uint32_t)(x * 17 + z)); }
    std::vector<uint32_t>& m_Out;
};

// The corner at (0, 0) with edges a (along x = 0) and b (along z = 0), mirrored into place by the
// two flips.
void AddCorner(TriangleList& list, bool aStitched, bool bStitched, bool flipX, bool flipZ)
{
    // With both edges at full resolution the interior quads already cover this corner; adding it
    // here would draw it twice.
    if (!aStitched && !bStitched)
        return;
    // One mirror reverses the winding and a second restores it, so the swap is needed for exactly
    // one flip.
    const bool swap = flipX != flipZ;
    auto X = [flipX](int x) { return flipX ? 16 - x : x; };
    auto Z = [flipZ](int z) { return flipZ ? 16 - z : z; };
    auto add = [&](int x0, int z0, int x1, int z1, int x2, int z2) {
        list.Add(X(x0), Z(z0), X(x1), Z(z1), X(x2), Z(z2), swap);
    };
    if (aStitched && !bStitched)
    {
        add(1, 2, 1, 1, 0, 2);
        add(1, 1, 0, 0, 0, 2);
        add(0, 0, 1, 1, 1, 0);
    }
    else if (!aStitched && bStitched)
    {
        add(1, 1, 0, 0, 0, 1);
        add(2, 0, 1, 1, 2, 1);
        add(1, 1, 2, 0, 0, 0);
    }
    else
    {
        add(1, 1, 0, 2, 1, 2);
        add(2, 0, 1, 1, 2, 1);
        add(1, 1, 0, 0, 0, 2);
        add(1, 1, 2, 0, 0, 0);
    }
}
} // namespace

namespace TerrainIndexGenerator
{
void BuildTriangleList(int edgeMask, std::vector<uint32_t>& out)
{
    out.clear();
    // The densest case, 16 * 16 quads with no stitched edge, takes 1536 indices, so the list does
    // not regrow.
    out.reserve(1734);
    const int mask = edgeMask & 15;
    const bool s0 = (mask & 1) == 0, s1 = (mask & 2) == 0, s2 = (mask & 4) == 0, s3 = (mask & 8) == 0;
    TriangleList list(out);
    // Each step spans two cells and skips the odd border vertex: at z = 2 the triangles use (0, 2)
    // and (0, 4) but not (0, 3). The run covers z from 2 to 14 and leaves both ends to the
    // corners.
    if (s0)
        for (int z = 2; z <= 12; z += 2)
        {
            list.Add(1, z, 0, z, 1, z + 1);
            list.Add(0, z, 0, z + 2, 1, z + 1);
            list.Add(0, z + 2, 1, z + 2, 1, z + 1);
        }
    if (s1)
        for (int z = 2; z <= 12; z += 2)
        {
            list.Add(15, z, 15, z + 1, 16, z);
            list.Add(16, z, 15, z + 1, 16, z + 2);
            list.Add(16, z + 2, 15, z + 1, 15, z + 2);
        }
    if (s2)
        for (int x = 2; x <= 12; x += 2)
        {
            list.Add(x, 16, x + 1, 15, x, 15);
            list.Add(x + 1, 15, x, 16, x + 2, 16);
            list.Add(x + 2, 16, x + 2, 15, x + 1, 15);
        }
    if (s3)
        for (int x = 2; x <= 12; x += 2)
        {
            list.Add(x, 0, x, 1, x + 1, 1);
            list.Add(x + 1, 1, x + 2, 0, x, 0);
            list.Add(x + 2, 0, x + 1, 1, x + 2, 1);
        }
    // Corners (0, 16), (16, 16), (0, 0), (16, 0), each with its own two edges in place of 0 and 3.
    AddCorner(list, s0, s2, false, true);
    AddCorner(list, s1, s2, true, true);
    AddCorner(list, s0, s3, false, false);
    AddCorner(list, s1, s3, true, false);
    // A stitched side gives up its outer row of cells to the run and corners above: with s0 set, x
    // starts at 1.
    const int z0 = s3 ? 1 : 0, z1 = s2 ? 14 : 15, x0 = s0 ? 1 : 0, x1 = s1 ? 14 : 15;
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
        {
            list.Add(x, z, x, z + 1, x + 1, z + 1);
            list.Add(x, z, x + 1, z + 1, x + 1, z);
        }
}

const uint16_t* GetOptimizedIndexStrip(int edgeMask, unsigned& count)
{
    StripTable* table = gStrips.EnsureInitialized();
    const int mask = edgeMask & 15;
    if (table == nullptr)
    {
        count = 0;
        return nullptr;
    }
    if (!table->built[mask])
    {
        std::vector<uint32_t> triangles;
        BuildTriangleList(mask, triangles);
        std::vector<uint32_t> strip;
        Stripify(triangles.data(), (uint32_t)triangles.size(), strip);
        table->strips[mask].assign(strip.begin(), strip.end());
        table->built[mask] = true;
    }
    count = (unsigned)table->strips[mask].size();
    return table->strips[mask].data();
}
} // namespace TerrainIndexGenerator
