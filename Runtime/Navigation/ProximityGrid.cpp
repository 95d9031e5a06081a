#include "Runtime/Navigation/ProximityGrid.h"

#include <math.h>
#include <new>
#include <stdlib.h>
#include <string.h>

#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/NavMeshGeometry.h"

namespace
{
const unsigned short kEmpty = 0xFFFF;
const int kMaxCell = 32767;
// Past this many cells a query walks the stored items instead of the spiral.
const int kMaxSpiralCells = 65536;
// The cell layout covers the grid's bounds: beyond this many cells per pool entry (items spread far
// apart) the queries keep to the hash chains.
const int kDenseCellsPerEntry = 4;
const int kMinDenseCells = 4096;
// Items over more cells than this along an axis are tested by every unordered query rather than
// widening how far before a box all of them look.
const int kMaxNarrowSpan = 3;

bool Finite(const float* b)
{
    return isfinite(b[0]) && isfinite(b[1]) && isfinite(b[2]) && isfinite(b[3]);
}

// Per id, the query of the thread that last wrote it: each query takes the thread's next stamp and marks
// the ids it writes with it, so nothing is unmarked afterwards and queries of one grid or of several may
// run at once on different threads. Made on a thread's first query (only a pointer lives in thread
// storage, which a loaded library has little of), from the C heap: a buffer of the thread, not of any
// game, kept until the thread ends; cleared when the stamps wrap round.
struct WrittenMarks
{
    unsigned short* marks = nullptr;
    unsigned short stamp = 0;
    ~WrittenMarks() { free(marks); }
};
thread_local WrittenMarks tWritten;

// Whether id is among the n written, marking it when not; without marks (their memory ran out) by a
// look through the output.
bool Written(unsigned short* marks, unsigned short stamp, const unsigned short* ids, int n, unsigned short id)
{
    if (marks)
    {
        const bool was = marks[id] == stamp;
        marks[id] = stamp;
        return was;
    }
    for (int i = 0; i < n; ++i)
        if (ids[i] == id)
            return true;
    return false;
}

// The thread's marks and a stamp no id carries yet; null marks when they cannot be had.
unsigned short* ThreadMarks(unsigned short& stamp)
{
    WrittenMarks& w = tWritten;
    if (w.marks == nullptr)
    {
        w.marks = (unsigned short*)calloc(65536, sizeof(unsigned short));
        w.stamp = 0;
    }
    if (w.marks == nullptr)
        return nullptr;
    if (++w.stamp == 0)
    {
        memset(w.marks, 0, sizeof(unsigned short) * 65536);
        w.stamp = 1;
    }
    stamp = w.stamp;
    return w.marks;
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
      m_BucketsSize(0), m_Cells(0), m_CellStart(nullptr), m_CellStartSize(0), m_CellIds(nullptr), m_Prepared(false),
      m_LaidOut(false), m_Items(nullptr), m_ItemCount(0), m_ItemsWhole(true), m_Sorted(nullptr), m_ItemStart(nullptr),
      m_ItemStartSize(0), m_IdSeen(nullptr), m_Wide(0), m_SpanX(0), m_SpanZ(0), m_ItemsSorted(false)
{
    m_Bounds[0] = m_Bounds[1] = 65535;
    m_Bounds[2] = m_Bounds[3] = -65535;
}

dtProximityGrid::~dtProximityGrid()
{
    dtFree(m_Buckets);
    dtFree(m_Pool);
    dtFree(m_CellStart);
    dtFree(m_CellIds);
    dtFree(m_Items);
    dtFree(m_Sorted);
    dtFree(m_ItemStart);
    dtFree(m_IdSeen);
}

int dtProximityGrid::CellOf(float v, float inv)
{
    // floor without the library call: the crowd converts four of these a query.
    const float q = v * inv;
    if (!(q > -(float)kMaxCell))
        return -kMaxCell; // also a quotient that is not a number
    if (q >= (float)kMaxCell)
        return kMaxCell;
    const int i = (int)q;
    return i - (q < (float)i ? 1 : 0);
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
    unsigned short* cellIds = (unsigned short*)dtAlloc((int)sizeof(unsigned short) * kLayouts * maxItems);
    ItemCells* items = (ItemCells*)dtAlloc((int)sizeof(ItemCells) * maxItems);
    ItemCells* sorted = (ItemCells*)dtAlloc((int)sizeof(ItemCells) * maxItems);
    uint32_t* seen = (uint32_t*)dtAlloc((int)sizeof(uint32_t) * (65536 / 32));
    if (!b || !pool || !cellIds || !items || !sorted || !seen)
    {
        dtFree(b);
        dtFree(pool);
        dtFree(cellIds);
        dtFree(items);
        dtFree(sorted);
        dtFree(seen);
        return false;
    }
    dtFree(m_Buckets);
    dtFree(m_Pool);
    dtFree(m_CellIds);
    dtFree(m_Items);
    dtFree(m_Sorted);
    dtFree(m_IdSeen);
    m_Buckets = b;
    m_BucketsSize = buckets;
    m_Pool = pool;
    m_CellIds = cellIds;
    m_Items = items;
    m_Sorted = sorted;
    m_IdSeen = seen;
    memset(m_IdSeen, 0, sizeof(uint32_t) * (65536 / 32));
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
    m_Prepared = false;
    m_LaidOut.store(false, std::memory_order_relaxed);
    m_ItemCount = 0;
    m_ItemsWhole = true;
    m_ItemsSorted = false;
}

int dtProximityGrid::hashPos(int x, int z) const
{
    return (int)(((uint32_t)x * 73856093u ^ (uint32_t)z * 19349663u) & (uint32_t)(m_BucketsSize - 1));
}

void dtProximityGrid::addItem(unsigned short id, const float* bounds)
{
    if (!m_Buckets || !Finite(bounds))
        return;
    m_Prepared = false;
    m_ItemsSorted = false;
    m_LaidOut.store(false, std::memory_order_relaxed);
    const int x0 = CellOf(bounds[0], m_InvCellWidth), z0 = CellOf(bounds[1], m_InvCellDepth);
    const int x1 = CellOf(bounds[2], m_InvCellWidth), z1 = CellOf(bounds[3], m_InvCellDepth);
    // The item as a whole, while every item so far fitted the pool; a box of no cells stores nothing.
    if (x0 <= x1 && z0 <= z1 && m_ItemsWhole)
    {
        const int64_t cells = ((int64_t)x1 - x0 + 1) * ((int64_t)z1 - z0 + 1);
        if (m_PoolHead + cells > m_PoolSize || m_ItemCount >= m_PoolSize)
            m_ItemsWhole = false;
        else
            m_Items[m_ItemCount++] = {id, (short)x0, (short)z0, (short)x1, (short)z1};
    }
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

void dtProximityGrid::prepareQueries()
{
    m_Prepared = false;
    m_ItemsSorted = false;
    m_LaidOut.store(false, std::memory_order_relaxed);
    if (!m_Buckets || m_PoolHead == 0)
        return;
    const int64_t w = (int64_t)m_Bounds[2] - m_Bounds[0] + 1, d = (int64_t)m_Bounds[3] - m_Bounds[1] + 1;
    const int64_t cells = w * d;
    if (cells > dtMax((int64_t)kMinDenseCells, (int64_t)kDenseCellsPerEntry * m_PoolSize))
        return;
    const int64_t need = kLayouts * (cells + 1);
    if (need > m_CellStartSize)
    {
        int* starts = (int*)dtAlloc((int)(sizeof(int) * (size_t)need));
        if (!starts)
            return;
        dtFree(m_CellStart);
        m_CellStart = starts;
        m_CellStartSize = (int)need;
    }
    m_Cells = (int)cells;
    m_Prepared = true;
    if (cells + 1 > m_ItemStartSize)
    {
        int* starts = (int*)dtAlloc((int)(sizeof(int) * (size_t)(cells + 1)));
        if (!starts)
            return;
        dtFree(m_ItemStart);
        m_ItemStart = starts;
        m_ItemStartSize = (int)(cells + 1);
    }
    if (!m_ItemsWhole)
        return;
    // Two items of one id would each be reported; queries then keep to the cells.
    bool distinct = true;
    for (int i = 0; i < m_ItemCount; ++i)
    {
        const unsigned id = m_Items[i].id;
        distinct &= (m_IdSeen[id >> 5] >> (id & 31) & 1u) == 0;
        m_IdSeen[id >> 5] |= 1u << (id & 31);
    }
    for (int i = 0; i < m_ItemCount; ++i)
        m_IdSeen[m_Items[i].id >> 5] = 0;
    if (!distinct)
        return;
    // A counting sort of the narrow items by their first cell, each cell's filled from its end; the
    // wide ones after them in the order they came.
    const int width = (int)w;
    int* start = m_ItemStart;
    memset(start, 0, sizeof(int) * (size_t)(m_Cells + 1));
    int spanX = 0, spanZ = 0, wide = 0;
    auto narrow = [](const ItemCells& it) {
        return it.x1 - it.x0 <= kMaxNarrowSpan && it.z1 - it.z0 <= kMaxNarrowSpan;
    };
    for (int i = 0; i < m_ItemCount; ++i)
    {
        const ItemCells& it = m_Items[i];
        if (!narrow(it))
        {
            ++wide;
            continue;
        }
        spanX = dtMax(spanX, it.x1 - it.x0);
        spanZ = dtMax(spanZ, it.z1 - it.z0);
        ++start[(it.z0 - m_Bounds[1]) * width + (it.x0 - m_Bounds[0])];
    }
    int sum = 0;
    for (int c = 0; c < m_Cells; ++c)
    {
        sum += start[c];
        start[c] = sum;
    }
    start[m_Cells] = sum;
    int w2 = sum;
    for (int i = 0; i < m_ItemCount; ++i)
    {
        const ItemCells& it = m_Items[i];
        if (narrow(it))
            m_Sorted[--start[(it.z0 - m_Bounds[1]) * width + (it.x0 - m_Bounds[0])]] = it;
        else
            m_Sorted[w2++] = it;
    }
    m_Wide = wide;
    m_SpanX = spanX;
    m_SpanZ = spanZ;
    m_ItemsSorted = true;
}

bool dtProximityGrid::spiralLaidOut() const
{
    if (!m_Prepared)
        return false;
    if (m_LaidOut.load(std::memory_order_acquire))
        return true;
    std::lock_guard<std::mutex> hold(m_LayOutLock);
    if (!m_LaidOut.load(std::memory_order_relaxed))
    {
        layOutSpiral();
        m_LaidOut.store(true, std::memory_order_release);
    }
    return true;
}

void dtProximityGrid::layOutSpiral() const
{
    const int width = m_Bounds[2] - m_Bounds[0] + 1, depth = m_Bounds[3] - m_Bounds[1] + 1;
    // Rows: a counting sort of the pool by cell, filled from each cell's end in pool order, so the latest
    // entry leads as at the head of its chain.
    int* rows = m_CellStart + kRows * (m_Cells + 1);
    unsigned short* rowIds = m_CellIds + kRows * m_PoolSize;
    memset(rows, 0, sizeof(int) * (size_t)(m_Cells + 1));
    for (int i = 0; i < m_PoolHead; ++i)
        ++rows[(m_Pool[i].z - m_Bounds[1]) * width + (m_Pool[i].x - m_Bounds[0])];
    int sum = 0;
    for (int c = 0; c < m_Cells; ++c)
    {
        sum += rows[c];
        rows[c] = sum;
    }
    rows[m_Cells] = sum;
    for (int i = 0; i < m_PoolHead; ++i)
        rowIds[--rows[(m_Pool[i].z - m_Bounds[1]) * width + (m_Pool[i].x - m_Bounds[0])]] = m_Pool[i].id;
    // The other three: the cells' runs of the rows copied in their order.
    for (int layout = kRowsBackwards; layout < kLayouts; ++layout)
    {
        int* start = m_CellStart + layout * (m_Cells + 1);
        unsigned short* ids = m_CellIds + layout * m_PoolSize;
        const bool columns = layout == kColumns || layout == kColumnsBackwards;
        const bool backwards = layout == kRowsBackwards || layout == kColumnsBackwards;
        const int outer = columns ? width : depth, inner = columns ? depth : width;
        int at = 0, o = 0;
        for (int a = 0; a < outer; ++a)
            for (int b = 0; b < inner; ++b, ++o)
            {
                const int u = backwards ? outer - 1 - a : a, v = backwards ? inner - 1 - b : b;
                const int r = columns ? v * width + u : u * width + v;
                start[o] = at;
                for (int i = rows[r], end = rows[r + 1]; i < end; ++i)
                    ids[at++] = rowIds[i];
            }
        start[m_Cells] = at;
    }
}

int dtProximityGrid::cellOrdinal(int layout, int x, int z) const
{
    const int w = m_Bounds[2] - m_Bounds[0] + 1, d = m_Bounds[3] - m_Bounds[1] + 1;
    switch (layout)
    {
    case kRows:
        return (z - m_Bounds[1]) * w + (x - m_Bounds[0]);
    case kRowsBackwards:
        return m_Cells - 1 - ((z - m_Bounds[1]) * w + (x - m_Bounds[0]));
    case kColumns:
        return (x - m_Bounds[0]) * d + (z - m_Bounds[1]);
    default:
        return m_Cells - 1 - ((x - m_Bounds[0]) * d + (z - m_Bounds[1]));
    }
}

bool dtProximityGrid::cellRange(const float* bounds, int* range) const
{
    // The box's cells clipped to the cells items were added to; false when none are left.
    range[0] = dtMax(CellOf(bounds[0], m_InvCellWidth), m_Bounds[0]);
    range[1] = dtMax(CellOf(bounds[1], m_InvCellDepth), m_Bounds[1]);
    range[2] = dtMin(CellOf(bounds[2], m_InvCellWidth), m_Bounds[2]);
    range[3] = dtMin(CellOf(bounds[3], m_InvCellDepth), m_Bounds[3]);
    return range[0] <= range[2] && range[1] <= range[3];
}

int dtProximityGrid::queryItems(const float* bounds, unsigned short* ids, int maxIds) const
{
    if (!m_Buckets || !Finite(bounds) || maxIds <= 0)
        return 0;
    int range[4];
    if (!cellRange(bounds, range))
        return 0;
    int n = 0;
    if (range[0] == range[2] && range[1] == range[3])
    {
        // One cell: its entries as they are, an id added twice there twice.
        if (spiralLaidOut())
        {
            const unsigned short* cellIds = m_CellIds + kRows * m_PoolSize;
            const int c = cellOrdinal(kRows, range[0], range[1]);
            for (int i = m_CellStart[c], end = m_CellStart[c + 1]; i < end && n < maxIds; ++i)
                ids[n++] = cellIds[i];
            return n;
        }
        for (unsigned short i = m_Buckets[hashPos(range[0], range[1])]; i != kEmpty && n < maxIds; i = m_Pool[i].next)
            if (m_Pool[i].x == range[0] && m_Pool[i].z == range[1])
                ids[n++] = m_Pool[i].id;
        return n;
    }
    unsigned short stamp = 0;
    unsigned short* marks = ThreadMarks(stamp);
    const int w = (range[2] - range[0] + 1) | 1, d = (range[3] - range[1] + 1) | 1;
    const int side = dtMax(w, d);
    if ((int64_t)side * side > kMaxSpiralCells)
    {
        // A box over a vast grid: the stored items in order rather than billions of empty cells.
        for (int i = 0; i < m_PoolHead && n < maxIds; ++i)
        {
            const Item& item = m_Pool[i];
            if (item.x >= range[0] && item.x <= range[2] && item.z >= range[1] && item.z <= range[3] &&
                !Written(marks, stamp, ids, n, item.id))
                ids[n++] = item.id;
        }
    }
    else
        n = marks && spiralLaidOut() ? querySpiralLaidOut(range, marks, stamp, ids, maxIds)
                                     : querySpiral(range, marks, stamp, ids, maxIds);
    return n;
}

int dtProximityGrid::queryItemsUnordered(const float* bounds, unsigned short* ids, int maxIds) const
{
    if (!m_ItemsSorted || !Finite(bounds) || maxIds <= 0)
        return queryItems(bounds, ids, maxIds);
    int range[4];
    if (!cellRange(bounds, range))
        return 0;
    // The narrow items meeting the range start in it or at most their span before it. What those
    // cells hold bounds the answer: past maxIds the spiral decides which ids come first.
    const int width = m_Bounds[2] - m_Bounds[0] + 1;
    const int fromX = dtMax(range[0] - m_SpanX, m_Bounds[0]) - m_Bounds[0], toX = range[2] - m_Bounds[0] + 1;
    const int fromZ = dtMax(range[1] - m_SpanZ, m_Bounds[1]) - m_Bounds[1], toZ = range[3] - m_Bounds[1];
    // Each item of those cells is written and counted when it reaches the range: no branch on which.
    const int* start = m_ItemStart;
    const ItemCells* const sorted = m_Sorted;
    const short rx0 = (short)range[0], rz0 = (short)range[1], rx1 = (short)range[2], rz1 = (short)range[3];
    int n = 0, most = m_Wide;
    for (int z = fromZ, row = fromZ * width; z <= toZ; ++z, row += width)
    {
        const int first = start[row + fromX], end = start[row + toX];
        most += end - first;
        if (most > maxIds)
            return queryItems(bounds, ids, maxIds);
        for (int i = first; i < end; ++i)
        {
            const ItemCells& it = sorted[i];
            ids[n] = it.id;
            n += (it.x1 >= rx0) & (it.z1 >= rz0);
        }
    }
    for (int i = start[m_Cells], end = i + m_Wide; i < end; ++i)
    {
        const ItemCells& it = m_Sorted[i];
        ids[n] = it.id;
        n += (it.x0 <= rx1) & (it.x1 >= rx0) & (it.z0 <= rz1) & (it.z1 >= rz0);
    }
    return n;
}

// The square spiral around the box's centre cell, ring by ring (ring k is the cells k cells away, from
// its east side's southern end counter-clockwise), each ring's four sides cut to the box.
int dtProximityGrid::querySpiral(const int* range, unsigned short* marks, unsigned short stamp, unsigned short* ids,
                                 int maxIds) const
{
    const int cx = (range[0] + range[2]) / 2, cz = (range[1] + range[3]) / 2;
    const int lx = range[0] - cx, hx = range[2] - cx, lz = range[1] - cz, hz = range[3] - cz;
    const int rings = dtMax(dtMax(-lx, hx), dtMax(-lz, hz));
    int n = 0;
    auto cell = [&](int x, int z) {
        for (unsigned short i = m_Buckets[hashPos(x, z)]; i != kEmpty; i = m_Pool[i].next)
        {
            const Item& item = m_Pool[i];
            if (item.x != x || item.z != z || Written(marks, stamp, ids, n, item.id))
                continue;
            ids[n++] = item.id;
            if (n >= maxIds)
                return false;
        }
        return true;
    };
    if (!cell(cx, cz))
        return n;
    for (int k = 1; k <= rings; ++k)
    {
        if (lx <= k && k <= hx)
            for (int oz = dtMax(1 - k, lz), e = dtMin(k, hz); oz <= e; ++oz)
                if (!cell(cx + k, cz + oz))
                    return n;
        if (lz <= k && k <= hz)
            for (int ox = dtMin(k - 1, hx), e = dtMax(-k, lx); ox >= e; --ox)
                if (!cell(cx + ox, cz + k))
                    return n;
        if (lx <= -k && -k <= hx)
            for (int oz = dtMin(k - 1, hz), e = dtMax(-k, lz); oz >= e; --oz)
                if (!cell(cx - k, cz + oz))
                    return n;
        if (lz <= -k && -k <= hz)
            for (int ox = dtMax(1 - k, lx), e = dtMin(k, hx); ox <= e; ++ox)
                if (!cell(cx + ox, cz - k))
                    return n;
    }
    return n;
}

// The same spiral over the layouts: each side of a ring is a run of cells stored one after another in
// one of them (rows or columns, forwards or backwards), so it is one loop over ids that does not branch
// on which it has seen.
int dtProximityGrid::querySpiralLaidOut(const int* range, unsigned short* marks, unsigned short stamp,
                                        unsigned short* ids, int maxIds) const
{
    const int cx = (range[0] + range[2]) / 2, cz = (range[1] + range[3]) / 2;
    const int lx = range[0] - cx, hx = range[2] - cx, lz = range[1] - cz, hz = range[3] - cz;
    const int rings = dtMax(dtMax(-lx, hx), dtMax(-lz, hz));
    int n = 0;
    // The run of count cells from (x, z) in the layout's order; false once the output is full.
    auto run = [&](int layout, int x, int z, int count) {
        const int* start = m_CellStart + layout * (m_Cells + 1);
        const unsigned short* cellIds = m_CellIds + layout * m_PoolSize;
        const int first = cellOrdinal(layout, x, z);
        int m = n;
        bool room = true;
        for (int i = start[first], end = start[first + count]; i < end; ++i)
        {
            const unsigned short id = cellIds[i];
            const int fresh = marks[id] != stamp;
            marks[id] = stamp;
            ids[m] = id; // written always, counted only when new
            m += fresh;
            if (m >= maxIds)
            {
                room = false;
                break;
            }
        }
        n = m;
        return room;
    };
    if (!run(kRows, cx, cz, 1))
        return n;
    for (int k = 1; k <= rings; ++k)
    {
        if (lx <= k && k <= hx)
        {
            const int b = dtMax(1 - k, lz), e = dtMin(k, hz);
            if (b <= e && !run(kColumns, cx + k, cz + b, e - b + 1))
                return n;
        }
        if (lz <= k && k <= hz)
        {
            const int b = dtMin(k - 1, hx), e = dtMax(-k, lx);
            if (b >= e && !run(kRowsBackwards, cx + b, cz + k, b - e + 1))
                return n;
        }
        if (lx <= -k && -k <= hx)
        {
            const int b = dtMin(k - 1, hz), e = dtMax(-k, lz);
            if (b >= e && !run(kColumnsBackwards, cx - k, cz + b, b - e + 1))
                return n;
        }
        if (lz <= -k && -k <= hz)
        {
            const int b = dtMax(1 - k, lx), e = dtMin(k, hx);
            if (b <= e && !run(kRows, cx + b, cz - k, e - b + 1))
                return n;
        }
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
