#pragma once
// The crowd's spatial hash of agents and obstacles, rebuilt every frame: which items lie near a box,
// nearest cells first.
#include <stdint.h>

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
    // answer the same without it, by walking the hash chains; they change nothing, so any number may
    // run at once.
    void prepareQueries();
    int queryItems(const float* bounds, unsigned short* ids, int maxIds) const;

    int getItemCountAt(int x, int z) const;
    const int* getBounds() const { return m_Bounds; }
    float getCellWidth() const { return 1.0f / m_InvCellWidth; }
    float getCellDepth() const { return 1.0f / m_InvCellDepth; }

    // The cell of a coordinate: saturated to the 16-bit range cells are stored in.
    static int CellOf(float v, float inv);

private:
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
    int m_Cells;
    int* m_CellStart;
    int m_CellStartSize;
    unsigned short* m_CellIds;
    bool m_Prepared;
};

dtProximityGrid* dtAllocProximityGrid();
void dtFreeProximityGrid(dtProximityGrid* grid);
