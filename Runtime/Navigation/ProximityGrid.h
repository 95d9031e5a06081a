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
    int hashPos(int x, int z) const;

    float m_InvCellWidth;
    float m_InvCellDepth;
    Item* m_Pool;
    int m_PoolHead;
    int m_PoolSize;
    unsigned short* m_Buckets;
    int m_BucketsSize;
    int m_Bounds[4];
    // Per id, the query that last wrote it: a query reports each id once without searching its output.
    mutable uint32_t* m_SeenStamp;
    mutable uint32_t m_Query;
};

dtProximityGrid* dtAllocProximityGrid();
void dtFreeProximityGrid(dtProximityGrid* grid);
