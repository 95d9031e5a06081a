/*
 * Packs mesh handles into integers and declares the records they name, along with the class that
 * owns them. Tiles, links and connections sit in three growable pools inside dtNavMesh and chain
 * by index, since growth can move the arrays. A reference combines a salt with slot numbers, and
 * its kind tells whether it names a tile's polygon or a connection. A mesh needs init before it
 * takes tiles, and record pointers should be fetched again after a call that may grow a pool.
 */
#pragma once
// The runtime navigation mesh: tiles on a square x/z grid, the links that join their polygons and
// off-mesh connections. Polygons are named by 64-bit references that stop resolving once their
// tile or connection is gone. Not thread-safe; all memory comes from the allocation hooks.
#include <stdint.h>

#include "Runtime/Navigation/NavMeshTileData.h"

typedef uint64_t dtPolyRef;
typedef uint64_t dtTileRef;
// The top bits hold the outcome and the low 24 bits the reasons, so one value carries both:
// 0x80000008 is a failure caused by an invalid parameter.
typedef uint32_t dtStatus;

static const dtStatus NAV_STATUS_FAILURE = 0x80000000u;
static const dtStatus NAV_STATUS_SUCCESS = 0x40000000u;
static const dtStatus NAV_STATUS_IN_PROGRESS = 0x20000000u;
static const dtStatus NAV_STATUS_DETAIL_MASK = 0x00FFFFFFu;
static const dtStatus NAV_STATUS_WRONG_MAGIC = 0x1;
static const dtStatus NAV_STATUS_WRONG_VERSION = 0x2;
static const dtStatus NAV_STATUS_OUT_OF_MEMORY = 0x4;
static const dtStatus NAV_STATUS_INVALID_PARAM = 0x8;
static const dtStatus NAV_STATUS_BUFFER_TOO_SMALL = 0x10;
static const dtStatus NAV_STATUS_OUT_OF_NODES = 0x20;
static const dtStatus NAV_STATUS_PARTIAL_RESULT = 0x40;

inline bool dtStatusSucceed(dtStatus s)
{
    return (s & NAV_STATUS_SUCCESS) != 0;
}
inline bool dtStatusFailed(dtStatus s)
{
    return (s & NAV_STATUS_FAILURE) != 0;
}
inline bool dtStatusInProgress(dtStatus s)
{
    return (s & NAV_STATUS_IN_PROGRESS) != 0;
}
// True when at least one bit of detail is set, so a mask of several reasons asks whether any of
// them applies.
inline bool dtStatusDetail(dtStatus s, dtStatus detail)
{
    return (s & detail) != 0;
}

// The kind has four bits in a reference, so values must stay within 0 to 15. Read it before using
// the low 16 bits, which mean a polygon for one kind and a connection slot for the other.
enum dtPolyRefKind
{
    DT_POLYTYPE_GROUND = 0,
    DT_POLYTYPE_OFFMESH_CONNECTION = 1
};

// Reference layout: polygon (or connection slot) in bits 0-15, kind 16-19, tile 20-47, salt 48-63.
inline dtPolyRef dtEncodePolyId(uint32_t salt, uint32_t tile, uint32_t kind, uint32_t poly)
{
    // Each field is widened to 64 bits before its shift, as shifting a 32-bit value by 48 is
    // undefined. Masking drops excess high bits without a report: salt 1, tile 2, kind 1 and
    // polygon 3 give 0x0001000000210003, while polygon 65536 would come out as 0.
    return ((dtPolyRef)(salt & 0xFFFF) << 48) | ((dtPolyRef)(tile & 0xFFFFFFF) << 20) | ((dtPolyRef)(kind & 0xF) << 16) |
           (dtPolyRef)(poly & 0xFFFF);
}
inline uint32_t dtDecodePolyIdSalt(dtPolyRef ref)
{
    return (uint32_t)(ref >> 48) & 0xFFFF;
}
inline uint32_t dtDecodePolyIdTile(dtPolyRef ref)
{
    return (uint32_t)(ref >> 20) & 0xFFFFFFF;
}
inline uint32_t dtDecodePolyIdType(dtPolyRef ref)
{
    return (uint32_t)(ref >> 16) & 0xF;
}
inline uint32_t dtDecodePolyIdPoly(dtPolyRef ref)
{
    return (uint32_t)ref & 0xFFFF;
}

struct dtNavMeshParams
{
    float tileSize;
    float walkableHeight;
    float walkableRadius;
    float walkableClimb;
    float cellSize;
};

enum dtTileFlags
{
    DT_TILE_FREE_DATA = 0x01
};

// A pool of records with an index free list; grows through the reallocation hook, so entries are
// named by index across allocations.
template<class T>
struct dtFreeList
{
    int32_t freeHead;
    int32_t capacity;
    T* array;

    dtFreeList() : freeHead(-1), capacity(0), array(nullptr) {}
    // The index of a free entry (its contents untouched), or -1 when the pool cannot grow.
    int Alloc();
    void Release(int index);
    // The struct has no destructor, so the owner must call this, and copying the struct copies
    // only the array pointer.
    void Destroy();
};

struct dtMeshTile
{
    int32_t layer;
    // References keep only the low 16 bits of this value, so mask it the same way before comparing
    // it with a decoded salt; 0x10001 and 1 encode alike.
    uint32_t salt;
    dtTileHeader* header;
    int32_t* firstLink;
    dtPoly* polys;
    float* verts;
    dtDetailMesh* detailMeshes;
    float* detailVerts;
    unsigned char* detailTris;
    dtTileBVNode* bvTree;
    unsigned char* data;
    int32_t dataSize;
    int32_t flags;
    int32_t next;
};

// Leads one way, from the owner of the list it hangs on to the polygon in ref, so travel both ways
// takes a second link.
struct dtLink
{
    dtPolyRef ref;
    int32_t next;
    // PushLink takes these four as int, but each is stored in one byte, so values must fit 0 to
    // 255.
    unsigned char edge;
    unsigned char side;
    unsigned char bmin;
    unsigned char bmax;
};

struct dtOffMeshConnectionParams
{
    float startPos[3];
    float endPos[3];
    float radius;
    float costModifier;
    unsigned char direction;
    uint32_t flags;
    unsigned char area;
    unsigned short linkType;
    uint32_t userId;
};

struct dtOffMeshConnectionEnd
{
    float pos[3];
    float snappedPos[3];
    dtPolyRef ref;
};

struct dtOffMeshConnection
{
    dtOffMeshConnectionEnd endPoints[2];
    float radius;
    float costModifier;
    unsigned char direction;
    uint32_t flags;
    unsigned char area;
    unsigned short linkType;
    uint32_t userId;
    int32_t firstLink;
    int32_t salt;
    int32_t next;
};

// A query may call process several times, even for one tile: 70 matches in a tile take at least
// three calls. Implementations must therefore gather results across calls rather than treat one
// batch as complete.
class dtQueryCallback
{
public:
    // Up to 32 polygons of one tile at a time.
    virtual void process(const dtMeshTile* tile, const dtPolyRef* refs, dtPoly const* const* polys, int count) = 0;
};

class dtNavMesh
{
public:
    dtNavMesh();
    ~dtNavMesh();
    // A member-wise copy would leave two meshes holding the same lookup and pool arrays.
    dtNavMesh(const dtNavMesh&) = delete;
    dtNavMesh& operator=(const dtNavMesh&) = delete;

    dtStatus init(const dtNavMeshParams* params);
    const dtNavMeshParams* getParams() const { return &m_Params; }

    // Adopts the bytes in place (they must outlive the tile unless DT_TILE_FREE_DATA is given).
    dtStatus addTile(const unsigned char* data, int dataSize, int flags, int layer, dtTileRef* result);
    dtStatus removeTile(dtTileRef ref, const unsigned char** data, int* dataSize);

    dtMeshTile* getTileAt(int layer, int x, int y) const;
    dtTileRef getTileRefAt(int layer, int x, int y) const;
    int getTilesAt(int x, int y, dtMeshTile** tiles, int maxTiles) const;
    int getNeighbourTilesAt(int x, int y, int side, dtMeshTile** tiles, int maxTiles) const;
    void calcTileLoc(const float* pos, int* tx, int* ty) const;
    dtTileRef getTileRef(const dtMeshTile* tile) const;
    dtPolyRef getPolyRefBase(const dtMeshTile* tile) const;
    const dtMeshTile* getTileByRef(dtTileRef ref) const;
    // The pool's present size, free slots included, so it can rise. It is the bound for getTile,
    // which does no range check; a loop to getTileCount could miss tiles that sit beyond free
    // slots.
    int getMaxTiles() const { return m_Tiles.capacity; }
    dtMeshTile* getTile(int i) { return &m_Tiles.array[i]; }
    const dtMeshTile* getTile(int i) const { return &m_Tiles.array[i]; }
    int getTileCount() const { return m_TileCount; }

    dtStatus getTileAndPolyByRef(dtPolyRef ref, const dtMeshTile** tile, const dtPoly** poly) const;
    // Returns nothing and so cannot report a stale reference; callers must already know that ref
    // is valid, for example from isValidPolyRef.
    void getTileAndPolyByRefUnsafe(dtPolyRef ref, const dtMeshTile** tile, const dtPoly** poly) const;
    bool isValidPolyRef(dtPolyRef ref) const;
    const dtLink* getFirstLink(dtPolyRef ref) const;
    const dtLink* getNextLink(const dtLink* link) const;
    uint32_t getPolyFlags(dtPolyRef ref) const;
    unsigned char getPolyArea(dtPolyRef ref) const;
    void getPolyFlagsAndArea(dtPolyRef ref, uint32_t* flags, unsigned char* area) const;
    int getPolyGeometry(dtPolyRef ref, float* verts, dtPolyRef* neighbourRefs, int maxPerEdge) const;

    dtStatus queryPolygons(const float* center, const float* extents, dtQueryCallback* cb) const;
    void queryPolygonsInTile(const dtMeshTile* tile, const float* qmin, const float* qmax, dtQueryCallback* cb) const;
    dtPolyRef findNearestPoly(const float* center, const float* extents, float* nearestPt) const;
    void closestPointOnPolyInTile(const dtMeshTile* tile, const dtPoly* poly, const float* pos, float* closest) const;
    int findConnectingPolys(const float* edgePts, int nEdgePts, const dtMeshTile* tile, int side, dtPolyRef* refs,
                            float* areas, int maxRefs) const;
    dtStatus getPolyEdgeDetailPoints(const dtMeshTile* tile, int polyIndex, int edgeIndex, float* out, int* outCount,
                                     int maxPoints) const;

    dtPolyRef addOffMeshConnection(const dtOffMeshConnectionParams* params);
    dtStatus removeOffMeshConnection(dtPolyRef ref);
    void clearAllOffMeshConnection();
    const dtOffMeshConnection* getOffMeshConnection(dtPolyRef ref) const;
    dtOffMeshConnection* getOffMeshConnectionUnsafe(dtPolyRef ref);
    const dtOffMeshConnection* getFirstOffMeshConnection() const;
    const dtOffMeshConnection* getNextOffMeshConnection(const dtOffMeshConnection* con) const;
    dtPolyRef getOffMeshConnectionRef(const dtOffMeshConnection* con) const;
    dtStatus getOffMeshConnectionEndPoints(dtPolyRef prevRef, dtPolyRef conRef, float* startPos, float* endPos) const;
    dtStatus getOffMeshConnectionUserId(dtPolyRef ref, uint32_t* userId) const;
    dtStatus setOffMeshConnectionCostModifier(dtPolyRef ref, float costModifier);
    dtStatus setOffMeshConnectionFlags(dtPolyRef ref, uint32_t flags);

    int32_t getChangeStamp() const { return m_ChangeStamp; }
    // Does no range check, and the returned pointer goes stale once m_Links grows.
    const dtLink* getLink(int index) const { return &m_Links.array[index]; }

private:
    int32_t* OwnerFirstLink(dtPolyRef ref) const;
    void PushLink(int32_t* head, dtPolyRef to, int edge, int side, int bmin, int bmax);
    void removeLinkBetween(dtPolyRef from, dtPolyRef to);
    void connectIntLinks(dtMeshTile* tile);
    void connectExtLinks(dtMeshTile* tile, dtMeshTile* target, int side);
    void attachOffMeshConnections();
    void attachConnection(int index);
    void detachOffMeshConnections(const dtMeshTile* tile);
    void unlinkConnection(int index);
    void bumpChangeStamp();
    // Pointer subtraction, meaningful only for a tile inside the current array; a pointer kept
    // from before the pool grew would yield a wrong index.
    int tileIndex(const dtMeshTile* tile) const { return (int)(tile - m_Tiles.array); }

    int32_t m_LookupSize;
    int32_t m_LookupMask;
    int32_t* m_Lookup;
    dtFreeList<dtMeshTile> m_Tiles;
    int32_t m_TileCount;
    dtFreeList<dtLink> m_Links;
    dtFreeList<dtOffMeshConnection> m_Connections;
    int32_t m_FirstConnection;
    int32_t m_ChangeStamp;
    int32_t m_MinX, m_MinY, m_MaxX, m_MaxY;
    dtNavMeshParams m_Params;
};

dtNavMesh* dtAllocNavMesh();
void dtFreeNavMesh(dtNavMesh* mesh);

// Whether the body of a tile (whose magic, version and size are right) stays inside its own arrays:
// vertex and neighbour indices, areas, detail ranges and tree leaves and escapes.
bool dtValidateTileBody(const unsigned char* data, int dataSize);
