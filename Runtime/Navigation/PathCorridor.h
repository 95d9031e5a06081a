/*
 * Declares a corridor that owns a growing array of polygon references together with the position
 * at its front and the target at its back. After init, a caller fills it with reset or
 * setCorridor, then feeds it moves and asks for corners, checking isPathStale and isPathValid to
 * decide whether the path can still be followed. The two checks are independent: the first
 * compares mesh stamps, the second reads a flag.
 */
#pragma once
// The polygons an agent walks through, from the one it stands on to its target's: trimmed and
// extended as the agent moves, shortened where a straight line is clear, asked for the next corners.
#include <stdint.h>

#include "Runtime/Navigation/NavMeshQuery.h"

// Bits that combine: a cut-off path that still has polygons carries both, 3.
enum dtPathCorridorState
{
    DT_CORRIDOR_VALID = 1,
    DT_CORRIDOR_PARTIAL = 2
};

class dtPathCorridor
{
public:
    dtPathCorridor();
    ~dtPathCorridor();
    // The destructor frees m_Path, so a copied pointer would be freed twice.
    dtPathCorridor(const dtPathCorridor&) = delete;
    dtPathCorridor& operator=(const dtPathCorridor&) = delete;

    bool init(const dtNavMesh* mesh, int chunk);
    void reset(dtPolyRef ref, const float* pos);
    void invalidate();
    // Returns false when the polygons did not all fit (the array could not grow): the first ones
    // are kept and the path is marked partial.
    bool setCorridor(const float* target, const dtNavMeshQuery* query, const dtPolyRef* polys, int count,
                     bool partial);
    void setToEnd();

    dtStatus findCorners(float* cornerVerts, unsigned char* cornerFlags, dtPolyRef* cornerPolys, int* cornerCount,
                         int maxCorners, const dtNavMeshQuery* query) const;
    void movePosition(const float* pos, const dtNavMeshQuery* query, const dtQueryFilter* filter);
    void moveTargetPosition(const float* pos, const dtNavMeshQuery* query, const dtQueryFilter* filter);
    void optimizePathVisibility(const float* next, float range, const dtNavMeshQuery* query,
                                const dtQueryFilter* filter);
    void optimizePathVisibilitySimple(const float* next, const dtNavMeshQuery* query, const dtQueryFilter* filter);
    bool optimizePathTopology(dtNavMeshQuery* query, const dtQueryFilter* filter);
    bool moveOverOffmeshConnection(dtPolyRef link, float* startPos, float* endPos, const dtNavMeshQuery* query);
    bool updateTargetPosition(dtPolyRef ref, const float* pos);
    bool containsPolyByRef(dtPolyRef ref) const;

    bool isPathStale() const;
    void SetPathStale(bool stale);
    void SetPathValid(bool valid) { setStateFlag(valid, DT_CORRIDOR_VALID); }
    void SetPathPartial(bool partial) { setStateFlag(partial, DT_CORRIDOR_PARTIAL); }
    // Changes just the given bits, so valid and partial can be set independently.
    void setStateFlag(bool on, unsigned char bits);
    bool isPathValid() const { return (m_State & DT_CORRIDOR_VALID) != 0; }
    bool isPathPartial() const { return (m_State & DT_CORRIDOR_PARTIAL) != 0; }
    unsigned char getState() const { return m_State; }
    void freePath();

    const float* getPos() const { return m_Pos; }
    const float* getTarget() const { return m_Target; }
    // 0 means either an empty path or an invalidated one, whose only entry is 0.
    dtPolyRef getFirstPoly() const { return m_PathCount ? m_Path[0] : 0; }
    dtPolyRef getLastPoly() const { return m_PathCount ? m_Path[m_PathCount - 1] : 0; }
    // The pointer goes bad when the array grows or is freed, so fetch it again after reset,
    // setCorridor or init.
    const dtPolyRef* getPath() const { return m_Path; }
    int getPathCount() const { return m_PathCount; }
    int getPathCapacity() const { return m_PathCapacity; }
    int32_t getStamp() const { return m_Stamp; }
    // For a path searched earlier, pass the stamp taken when the search began, so that mesh
    // changes since then show up as stale.
    void setStamp(int32_t stamp) { m_Stamp = stamp; }

private:
    bool grow(int count);
    int32_t currentStamp() const { return m_Mesh ? m_Mesh->getChangeStamp() : 0; }

    float m_Pos[3];
    float m_Target[3];
    const dtNavMesh* m_Mesh;
    // Owned, allocated with dtAlloc; the first m_PathCount of m_PathCapacity entries are in use.
    dtPolyRef* m_Path;
    int m_PathCount;
    int m_PathCapacity;
    int m_Chunk;
    unsigned char m_State;
    // The mesh change stamp the path was built against, or 0 for stale.
    int32_t m_Stamp;
};

int dtMergeCorridorStartMoved(dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited, int nvisited);
int dtMergeCorridorEndMoved(dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited, int nvisited);
int dtMergeCorridorStartShortcut(dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited, int nvisited);
