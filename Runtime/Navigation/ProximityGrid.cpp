#include "Runtime/Navigation/ProximityGrid.h"

#include <math.h>
#include <new>
#include <string.h>

#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/NavMeshGeometry.h"

namespace
{
const unsigned short kEmpty = 0xFFFF;
const int kMaxCell = 32767;
// Past this many cells a query walks the stored items instead of the spiral.
const int kMaxSpiralCells = 65536;

bool Finite(const float* b)
{
    return isfinite(b[0]) && isfinite(b[1]) && isfinite(b[2]) && isfinite(b[3]);
}
} // namespace

dtProximityGrid* dtAllocProximityGrid()
{
    void* mem = dtAlloc((int)sizeof(dtProximityGrid));
    return mem ? new (mem) dtProximityGrid : nullptr;
}

void dtFreeProximityGrid(dtProximityGrid* grid)
{
    if (!grid)
        return;
    grid->~dtProximityGrid();
    dtFree(grid);
}

dtProximityGrid::dtProximityGrid()
    : m_InvCellWidth(1), m_InvCellDepth(1), m_Pool(nullptr), m_PoolHead(0), m_PoolSize(0), m_Buckets(nullptr),
      m_BucketsSize(0), m_SeenStamp(nullptr), m_Query(0)
{
    m_Bounds[0] = m_Bounds[1] = 65535;
    m_Bounds[2] = m_Bounds[3] = -65535;
}

dtProximityGrid::~dtProximityGrid()
{
    dtFree(m_Buckets);
    dtFree(m_Pool);
    dtFree(m_SeenStamp);
}

int dtProximityGrid::CellOf(float v, float inv)
{
    const float f = floorf(v * inv);
    if (!(f > -(float)kMaxCell))
        return -kMaxCell; // also a quotient that is not a number
    if (f > (float)kMaxCell)
        return kMaxCell;
    return (int)f;
}

bool dtProximityGrid::init(int maxItems)
{
    if (maxItems <= 0)
        return false;
    if (maxItems > 65535)
        maxItems = 65535;
    int buckets = 1;
    while (buckets < maxItems)
        buckets <<= 1;
    unsigned short* b = (unsigned short*)dtAlloc((int)sizeof(unsigned short) * buckets);
    Item* pool = (Item*)dtAlloc((int)sizeof(Item) * maxItems);
    uint32_t* seen = (uint32_t*)dtAlloc((int)sizeof(uint32_t) * 65536);
    if (!b || !pool || !seen)
    {
        dtFree(b);
        dtFree(pool);
        dtFree(seen);
        return false;
    }
    dtFree(m_Buckets);
    dtFree(m_Pool);
    dtFree(m_SeenStamp);
    memset(seen, 0, sizeof(uint32_t) * 65536);
    m_SeenStamp = seen;
    m_Query = 0;
    m_Buckets = b;
    m_BucketsSize = buckets;
    m_Pool = pool;
    m_PoolSize = maxItems;
    m_InvCellWidth = m_InvCellDepth = 1.0f;
    clear();
    return true;
}

void dtProximityGrid::resetCellSize(float width, float depth)
{
    clear();
    m_InvCellWidth = 1.0f / width;
    m_InvCellDepth = 1.0f / depth;
}

void dtProximityGrid::clear()
{
    if (m_Buckets)
        memset(m_Buckets, 0xFF, sizeof(unsigned short) * (size_t)m_BucketsSize);
    m_PoolHead = 0;
    m_Bounds[0] = m_Bounds[1] = 65535;
    m_Bounds[2] = m_Bounds[3] = -65535;
}

int dtProximityGrid::hashPos(int x, int z) const
{
    return (int)(((uint32_t)x * 73856093u ^ (uint32_t)z * 19349663u) & (uint32_t)(m_BucketsSize - 1));
}

void dtProximityGrid::addItem(unsigned short id, const float* bounds)
{
    if (!m_Buckets || !Finite(bounds))
        return;
    const int x0 = CellOf(bounds[0], m_InvCellWidth), z0 = CellOf(bounds[1], m_InvCellDepth);
    const int x1 = CellOf(bounds[2], m_InvCellWidth), z1 = CellOf(bounds[3], m_InvCellDepth);
    m_Bounds[0] = dtMin(m_Bounds[0], x0);
    m_Bounds[1] = dtMin(m_Bounds[1], z0);
    m_Bounds[2] = dtMax(m_Bounds[2], x1);
    m_Bounds[3] = dtMax(m_Bounds[3], z1);
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
        {
            if (m_PoolHead >= m_PoolSize)
                return;
            const int h = hashPos(x, z);
            const unsigned short idx = (unsigned short)m_PoolHead++;
            Item& item = m_Pool[idx];
            item.x = (short)x;
            item.z = (short)z;
            item.id = id;
            item.next = m_Buckets[h];
            m_Buckets[h] = idx;
        }
}

int dtProximityGrid::queryItems(const float* bounds, unsigned short* ids, int maxIds) const
{
    if (!m_Buckets || !Finite(bounds) || maxIds <= 0)
        return 0;
    const int x0 = dtMax(CellOf(bounds[0], m_InvCellWidth), m_Bounds[0]);
    const int z0 = dtMax(CellOf(bounds[1], m_InvCellDepth), m_Bounds[1]);
    const int x1 = dtMin(CellOf(bounds[2], m_InvCellWidth), m_Bounds[2]);
    const int z1 = dtMin(CellOf(bounds[3], m_InvCellDepth), m_Bounds[3]);
    if (x0 > x1 || z0 > z1)
        return 0;
    int n = 0;
    if (++m_Query == 0)
    {
        memset(m_SeenStamp, 0, sizeof(uint32_t) * 65536);
        m_Query = 1;
    }
    auto seen = [&](unsigned short id) {
        if (m_SeenStamp[id] == m_Query)
            return true;
        m_SeenStamp[id] = m_Query;
        return false;
    };
    if (x0 == x1 && z0 == z1)
    {
        for (unsigned short i = m_Buckets[hashPos(x0, z0)]; i != kEmpty && n < maxIds; i = m_Pool[i].next)
            if (m_Pool[i].x == x0 && m_Pool[i].z == z0)
                ids[n++] = m_Pool[i].id;
        return n;
    }
    const int w = (x1 - x0 + 1) | 1, d = (z1 - z0 + 1) | 1;
    const int side = dtMax(w, d);
    if ((int64_t)side * side > kMaxSpiralCells)
    {
        // A box over a vast grid: the stored items in order rather than billions of empty cells.
        for (int i = 0; i < m_PoolHead && n < maxIds; ++i)
        {
            const Item& item = m_Pool[i];
            if (item.x >= x0 && item.x <= x1 && item.z >= z0 && item.z <= z1 && !seen(item.id))
                ids[n++] = item.id;
        }
        return n;
    }
    const int cx = (x0 + x1) / 2, cz = (z0 + z1) / 2;
    int ox = 0, oz = 0, dx = 0, dz = -1;
    const int steps = side * side;
    for (int s = 0; s < steps && n < maxIds; ++s)
    {
        const int x = cx + ox, z = cz + oz;
        if (x >= x0 && x <= x1 && z >= z0 && z <= z1)
        {
            for (unsigned short i = m_Buckets[hashPos(x, z)]; i != kEmpty && n < maxIds; i = m_Pool[i].next)
            {
                const Item& item = m_Pool[i];
                if (item.x == x && item.z == z && !seen(item.id))
                    ids[n++] = item.id;
            }
        }
        if (ox == oz || (ox < 0 && ox == -oz) || (ox > 0 && ox == 1 - oz))
        {
            const int t = dx;
            dx = -dz;
            dz = t;
        }
        ox += dx;
        oz += dz;
    }
    return n;
}

int dtProximityGrid::getItemCountAt(int x, int z) const
{
    if (!m_Buckets)
        return 0;
    int n = 0;
    for (unsigned short i = m_Buckets[hashPos(x, z)]; i != kEmpty; i = m_Pool[i].next)
        if (m_Pool[i].x == x && m_Pool[i].z == z)
            ++n;
    return n;
}
