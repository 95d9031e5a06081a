#pragma once
// The crowd's spatial hash of agents and obstacles, rebuilt every frame: which items lie near a box,
// nearest cells first.
#include <stdint.h>

#include <atomic>
#include <mutex>

class dtProximityGrid
{
public:
    dtProximityGrid();
    ~dtProximityGrid();
    dtProximityGrid(const dtProximityGrid&) = delete;
    dtProximityGrid& operator=(const dtProximityGrid&) = delete;

    bool init(int maxItems);
    void resetCellSize(float width, float depth);
    void clear();
    // Bounds are {min x, min z, max x, max z}. Items of non-finite bounds are not stored.
    void addItem(unsigned short id, const float* bounds);
    // Lays the items out cell by cell for the queries that follow (until the next add or clear). Queries
    // answer the same without it, by walking the hash chains; they change nothing of what they answer
    // from, so any number may run at once.
    void prepareQueries();
    int queryItems(const float* bounds, unsigned short* ids, int maxIds) const;
    // The ids queryItems gives for the box, in an order of the grid's own, when they all fit in maxIds;
    // otherwise exactly what queryItems gives (its nearest cells first). For callers that rank what they
    // get by something else: after prepareQueries it reads each item once instead of cell by cell.
    int queryItemsUnordered(const float* bounds, unsigned short* ids, int maxIds) const;

    int getItemCountAt(int x, int z) const;
    const int* getBounds() const { return m_Bounds; }
    float getCellWidth() const { return 1.0f / m_InvCellWidth; }
    float getCellDepth() const { return 1.0f / m_InvCellDepth; }

    // The cell of a coordinate: saturated to the 16-bit range cells are stored in.
    static int CellOf(float v, float inv);

private:
    bool cellRange(const float* bounds, int* range) const;
    struct Item
    {
        unsigned short id;
        unsigned short next;
        short x, z;
    };
    // The orders prepareQueries lays the cells out in.
    enum { kRows, kRowsBackwards, kColumns, kColumnsBackwards, kLayouts };
    int hashPos(int x, int z) const;
    int cellOrdinal(int layout, int x, int z) const;
    int querySpiral(const int* range, unsigned short* marks, unsigned short stamp, unsigned short* ids,
                    int maxIds) const;
    int querySpiralLaidOut(const int* range, unsigned short* marks, unsigned short stamp, unsigned short* ids,
                           int maxIds) const;
    bool spiralLaidOut() const;
    void layOutSpiral() const;
    int queryItemsInRange(const int* range, unsigned short* ids, int maxIds) const;

    float m_InvCellWidth;
    float m_InvCellDepth;
    Item* m_Pool;
    int m_PoolHead;
    int m_PoolSize;
    unsigned short* m_Buckets;
    int m_BucketsSize;
    int m_Bounds[4];
    // The layouts of prepareQueries: per layout and cell of the bounds the index of its first entry,
    // then per layout the ids of the entries, cell after cell, each cell's in the order of its chain.
    // Made by the first spiral query that wants them (the mutex keeps two such from making them at
    // once), so a frame whose queries all go unordered never pays for them.
    int m_Cells;
    int* m_CellStart;
    int m_CellStartSize;
    unsigned short* m_CellIds;
    bool m_Prepared;
    mutable std::atomic<bool> m_LaidOut;
    mutable std::mutex m_LayOutLock;

    // Each added item once, as long as every item was stored whole under an id of its own: its id and
    // cells. prepareQueries sorts them by their first cell (row by row) into m_Sorted, starting each
    // cell's at m_ItemStart; items over more than kMaxNarrowSpan cells along an axis are kept apart at
    // m_Sorted's end (m_Wide of them), so the others' spans bound how far before a box to look.
    struct ItemCells
    {
        unsigned short id;
        short x0, z0, x1, z1;
    };
    ItemCells* m_Items;
    int m_ItemCount;
    bool m_ItemsWhole;
    ItemCells* m_Sorted;
    int* m_ItemStart;
    int m_ItemStartSize;
    uint32_t* m_IdSeen;
    int m_Wide;
    int m_SpanX, m_SpanZ;
    bool m_ItemsSorted;
};

dtProximityGrid* dtAllocProximityGrid();
void dtFreeProximityGrid(dtProximityGrid* grid);
