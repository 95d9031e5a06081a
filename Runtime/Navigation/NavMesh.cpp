/*
 * Stores a navigation mesh as tiles in a hashed grid, links polygons within and across tiles and
 * to off-mesh connections, and answers box and nearest-polygon queries. Tiles, links and
 * connections live in three growing pools and refer to each other by index or by salted reference,
 * because growth can move a pool. init must succeed before addTile, which validates the bytes,
 * hashes the tile, links it to its neighbours and then retries connections with a loose end.
 * removeTile undoes this in an order that keeps the tile's references resolvable until its links
 * are gone. Connections find their ends through the same box query that callers use, so they
 * depend on the grid range and lookup being current.
 */
#include "Runtime/Navigation/NavMesh.h"

#include <float.h>
#include <limits.h>
#include <new>
#include <string.h>

#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMeshTileDetail.h"

namespace
{
// Must stay a power of two: the constructor derives the bucket mask as size minus one.
const int kLookupSize = 1024;
// Size of the stack arrays that collect the layers of one cell; tiles past this count in a cell
// are neither linked nor queried.
const int kMaxTilesPerCell = 32;
const int kBatchSize = 32;
// Limit on the points kept per edge when two borders are compared; the denser working list below
// is thinned down to it.
const int kMaxEdgePoints = 16;
const int kMaxListedEdgePoints = 64;

// Unsigned arithmetic makes the wrap-around well defined for negative coordinates. Different cells
// can share a bucket, so lookups still compare x and y.
inline uint32_t TileHash(int x, int y)
{
    return (uint32_t)x * 0x8DA6B343u + (uint32_t)y * 0xD8163841u;
}

// Salts cycle through 1 to 65535. For example 0xFFFF + 1 masks to 0, which is replaced by 1, so 0
// stays free to mean something else.
inline uint32_t NextSalt(uint32_t salt)
{
    salt = (salt + 1) & 0xFFFF;
    return salt == 0 ? 1 : salt;
}

// A null header is what marks a slot as empty for the destructor, the lookups and the queries, so
// zeroing the whole slot matters. The salt starts at 1 so that the reference to a tile in slot 0
// is not the null reference.
void InitTileSlot(dtMeshTile& tile)
{
    memset(&tile, 0, sizeof(tile));
    tile.salt = 1;
}
void InitLinkSlot(dtLink& link)
{
    memset(&link, 0, sizeof(link));
}
void InitConnectionSlot(dtOffMeshConnection& con)
{
    // Salt 0 marks a slot never handed out; a released slot keeps its next salt negated.
    memset(&con, 0, sizeof(con));
    con.firstLink = -1;
}

// Declared without a general body: a pool of another element type needs its own specialization
// before dtFreeList can be instantiated for it.
template<class T>
void InitSlot(T&);
template<>
void InitSlot<dtMeshTile>(dtMeshTile& t)
{
    InitTileSlot(t);
}
template<>
void InitSlot<dtLink>(dtLink& l)
{
    InitLinkSlot(l);
}
template<>
void InitSlot<dtOffMeshConnection>(dtOffMeshConnection& c)
{
    InitConnectionSlot(c);
}
} // namespace

// Takes the head of the free list, doubling the array when the list is empty (0, 4, 8, 16 slots
// and so on). Growth may move the array, so pointers and references into this pool must be fetched
// again afterwards, while indices stay good. Returns -1 when the size would pass the int range or
// memory runs out, with the old array intact. The returned slot's next still holds the free-list
// link, and the caller has to overwrite it.
template<class T>
int dtFreeList<T>::Alloc()
{
    if (freeHead == -1)
    {
        const int64_t newCapacity = capacity == 0 ? 4 : (int64_t)capacity * 2;
        // The product is formed in 64 bits because the byte count is later narrowed to int.
        if (newCapacity <= capacity || newCapacity * (int64_t)sizeof(T) > INT_MAX)
            return -1;
        T* grown = (T*)dtRealloc(array, (int)(newCapacity * (int64_t)sizeof(T)));
        if (!grown)
            return -1;
        array = grown;
        // Just the added slots are initialized and chained. Reused slots keep their fields, which
        // is how a salt survives from one use to the next.
        for (int i = capacity; i < (int)newCapacity; ++i)
        {
            InitSlot<T>(array[i]);
            array[i].next = i + 1 < (int)newCapacity ? i + 1 : -1;
        }
        // The free list was empty, so the first added slot becomes the head; the last one ends the
        // chain with -1.
        freeHead = capacity;
        capacity = (int)newCapacity;
    }
    const int index = freeHead;
    freeHead = array[index].next;
    return index;
}

// Puts the slot at the front, so it is the next one handed out. Only next is overwritten, and the
// index must be one that is currently in use, since a double release would make the list circular.
template<class T>
void dtFreeList<T>::Release(int index)
{
    array[index].next = freeHead;
    freeHead = index;
}

template<class T>
void dtFreeList<T>::Destroy()
{
    dtFree(array);
    array = nullptr;
    capacity = 0;
    freeHead = -1;
}

// The member bodies are defined here, so these instantiations are what other translation units
// link against.
template struct dtFreeList<dtMeshTile>;
template struct dtFreeList<dtLink>;
template struct dtFreeList<dtOffMeshConnection>;

// ---------------------------------------------------------------------------------------------
// Validation of stored bytes

bool dtValidateTileBody(const unsigned char* data, int dataSize)
{
    if (!data || dataSize < (int)sizeof(dtTileHeader))
        return false;
    const dtTileHeader* h = (const dtTileHeader*)data;
    const dtTileLayout layout = dtComputeTileLayout(*h);
    if (!layout.valid || layout.total != (size_t)dataSize)
        return false;
    // Polygon indices live in 16 bits of a reference.
    if (h->polyCount > 0xFFFF)
        return false;
    // Detail meshes are looked up by polygon index, so there must be at least one entry per
    // polygon, even if it holds no triangles.
    if (h->polyCount > 0 && h->detailMeshCount < h->polyCount)
        return false;
    const dtPoly* polys = (const dtPoly*)(data + layout.polys);
    const dtDetailMesh* meshes = (const dtDetailMesh*)(data + layout.detailMeshes);
    const unsigned char* tris = data + layout.detailTris;
    for (int i = 0; i < h->polyCount; ++i)
    {
        const dtPoly& p = polys[i];
        if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON || p.area >= DT_MAX_AREAS)
            return false;
        for (int k = 0; k < p.vertCount; ++k)
        {
            if (p.verts[k] >= h->vertCount)
                return false;
            // A neighbour entry has three forms: 0 for none, a one-based polygon index inside the
            // tile, or DT_EXT_LINK with the border side 0 to 7 in the low byte. An entry of 5
            // therefore names polygon 4.
            const unsigned short nei = p.neis[k];
            if (nei & DT_EXT_LINK)
            {
                if ((nei & 0x7F00) != 0 || (nei & 0xFF) > 7)
                    return false;
            }
            else if (nei != 0 && nei - 1 >= h->polyCount)
                return false;
        }
        const dtDetailMesh& dm = meshes[i];
        // The sums are widened to 64 bits so that a large base plus a count cannot wrap and pass
        // the comparison.
        if ((uint64_t)dm.vertBase + dm.vertCount > (uint64_t)h->detailVertCount ||
            (uint64_t)dm.triBase + dm.triCount > (uint64_t)h->detailTriCount)
            return false;
        // Triangle corners are numbered with the polygon's own vertices first and its detail
        // vertices after them. With 5 corners and 3 detail vertices, 0 to 7 are valid.
        const int limit = p.vertCount + dm.vertCount;
        for (int t = 0; t < dm.triCount; ++t)
        {
            // Triangles are 8 bytes apart, and the first 6 bytes hold three 16-bit indices.
            const unsigned char* tri = tris + ((size_t)dm.triBase + t) * 8;
            for (int k = 0; k < 3; ++k)
            {
                unsigned short v;
                memcpy(&v, tri + k * 2, 2);
                if (v >= limit)
                    return false;
            }
        }
    }
    // The walk stops before the last stored node, so only the nodes before it are read.
    const dtTileBVNode* nodes = (const dtTileBVNode*)(data + layout.bvTree);
    for (int n = 0; n + 1 < h->bvNodeCount; ++n)
    {
        // A value of zero or more is a leaf's polygon index; a negative one tells how far to jump
        // when the box misses. Node 3 with -4 continues at node 7, which must not lie beyond the
        // node count.
        const int32_t i = nodes[n].i;
        if (i >= 0)
        {
            if (i >= h->polyCount)
                return false;
        }
        else if ((int64_t)n - (int64_t)i > (int64_t)h->bvNodeCount)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Detail triangles, shared with the queries

void dtGetDetailTriangle(const dtMeshTile* tile, const dtPoly* poly, int polyIndex, int tri, const float* v[3])
{
    const dtDetailMesh& dm = tile->detailMeshes[polyIndex];
    if (dm.triCount == 0)
    {
        // A polygon without a detail mesh is its own fan.
        const int ids[3] = {0, tri + 1, tri + 2};
        for (int k = 0; k < 3; ++k)
            v[k] = &tile->verts[poly->verts[ids[k]] * 3];
        return;
    }
    const unsigned short* t = (const unsigned short*)(tile->detailTris + ((size_t)dm.triBase + tri) * 8);
    for (int k = 0; k < 3; ++k)
    {
        // With 5 polygon corners, index 3 is a polygon corner and index 6 is detail vertex
        // vertBase + 1.
        if (t[k] < poly->vertCount)
            v[k] = &tile->verts[poly->verts[t[k]] * 3];
        else
            v[k] = &tile->detailVerts[((size_t)dm.vertBase + (t[k] - poly->vertCount)) * 3];
    }
}

int dtGetDetailTriangleCount(const dtMeshTile* tile, const dtPoly* poly, int polyIndex)
{
    const dtDetailMesh& dm = tile->detailMeshes[polyIndex];
    return dm.triCount ? dm.triCount : poly->vertCount - 2;
}

// ---------------------------------------------------------------------------------------------

dtNavMesh* dtAllocNavMesh()
{
    void* mem = dtAlloc((int)sizeof(dtNavMesh));
    if (!mem)
        return nullptr;
    return new (mem) dtNavMesh;
}

void dtFreeNavMesh(dtNavMesh* mesh)
{
    if (!mesh)
        return;
    // Placement new needs an explicit destructor call, and it must come before the memory goes
    // back to dtFree.
    mesh->~dtNavMesh();
    dtFree(mesh);
}

// The grid range starts inverted, with minimum above maximum, so a query on an empty mesh finds no
// cells and the first tile sets both ends. The change stamp starts at 1 because 0 is a value it
// skips.
dtNavMesh::dtNavMesh()
    : m_LookupSize(kLookupSize), m_LookupMask(kLookupSize - 1), m_Lookup(nullptr), m_TileCount(0),
      m_FirstConnection(-1), m_ChangeStamp(1), m_MinX(INT_MAX), m_MinY(INT_MAX), m_MaxX(INT_MIN), m_MaxY(INT_MIN)
{
    memset(&m_Params, 0, sizeof(m_Params));
}

dtNavMesh::~dtNavMesh()
{
    // Walks every slot, used or free; a null header tells them apart. Tile data is freed only if
    // the mesh was given ownership through DT_TILE_FREE_DATA, while the link heads always belong
    // to the mesh.
    for (int i = 0; i < m_Tiles.capacity; ++i)
    {
        dtMeshTile& tile = m_Tiles.array[i];
        if (!tile.header)
            continue;
        if (tile.flags & DT_TILE_FREE_DATA)
            dtFree(tile.data);
        dtFree(tile.firstLink);
    }
    dtFree(m_Lookup);
    m_Tiles.Destroy();
    m_Links.Destroy();
    m_Connections.Destroy();
}

// params must not be null. If the allocation fails, m_Lookup stays null, which makes the lookups
// return nothing and addTile fail.
dtStatus dtNavMesh::init(const dtNavMeshParams* params)
{
    m_Params = *params;
    dtFree(m_Lookup);
    m_Lookup = (int32_t*)dtAlloc((int)sizeof(int32_t) * m_LookupSize);
    if (!m_Lookup)
        return NAV_STATUS_FAILURE | NAV_STATUS_OUT_OF_MEMORY;
    // Tile index 0 is valid, so an empty bucket needs -1 rather than zero.
    for (int i = 0; i < m_LookupSize; ++i)
        m_Lookup[i] = -1;
    return NAV_STATUS_SUCCESS;
}

// Maps a world position to a cell using x and z; height plays no part. Flooring keeps negative
// cells distinct: with a tile size of 10, x = 5 gives column 0 and x = -0.5 gives column -1.
void dtNavMesh::calcTileLoc(const float* pos, int* tx, int* ty) const
{
    // This is 2 to the 24th. Clamping to it before the cast keeps infinite or huge quotients
    // inside the int range.
    const float limit = 16777216.0f;
    float qx = pos[0] / m_Params.tileSize;
    float qy = pos[2] / m_Params.tileSize;
    // A quotient that is not a number (zero tile size, stray input) names column 0.
    if (qx != qx)
        qx = 0;
    if (qy != qy)
        qy = 0;
    *tx = (int)floorf(dtClamp(qx, -limit, limit));
    *ty = (int)floorf(dtClamp(qy, -limit, limit));
}

// At most one tile can match, because addTile refuses a second tile with the same x, y and layer.
// The bucket chain also holds tiles of other cells, hence the full comparison.
dtMeshTile* dtNavMesh::getTileAt(int layer, int x, int y) const
{
    if (!m_Lookup)
        return nullptr;
    int index = m_Lookup[TileHash(x, y) & m_LookupMask];
    while (index != -1)
    {
        dtMeshTile* tile = &m_Tiles.array[index];
        if (tile->header && tile->header->x == x && tile->header->y == y && tile->layer == layer)
            return tile;
        index = tile->next;
    }
    return nullptr;
}

dtTileRef dtNavMesh::getTileRefAt(int layer, int x, int y) const
{
    return getTileRef(getTileAt(layer, x, y));
}

// Collects all layers of one cell, in bucket chain order, and stops silently at maxTiles.
int dtNavMesh::getTilesAt(int x, int y, dtMeshTile** tiles, int maxTiles) const
{
    if (!m_Lookup)
        return 0;
    int n = 0;
    int index = m_Lookup[TileHash(x, y) & m_LookupMask];
    while (index != -1 && n < maxTiles)
    {
        dtMeshTile* tile = &m_Tiles.array[index];
        if (tile->header && tile->header->x == x && tile->header->y == y)
            tiles[n++] = tile;
        index = tile->next;
    }
    return n;
}

int dtNavMesh::getNeighbourTilesAt(int x, int y, int side, dtMeshTile** tiles, int maxTiles) const
{
    // Sides run around the cell in eight steps, even ones sharing an edge and odd ones a corner.
    // Adding 4 modulo 8 gives the opposite: side 1 is (1, 1) and side 5 is (-1, -1).
    static const int dx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int dy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    if (side < 0 || side > 7)
        return 0;
    // A tile at the edge of the int range has no neighbour beyond it.
    const int64_t nx = (int64_t)x + dx[side], ny = (int64_t)y + dy[side];
    if (nx < INT_MIN || nx > INT_MAX || ny < INT_MIN || ny > INT_MAX)
        return 0;
    return getTilesAt((int)nx, (int)ny, tiles, maxTiles);
}

// The type and polygon fields are zero, so the reference of polygon i is this value with i or-ed
// in. The tile must be a slot of this mesh, as its index comes from its place in the pool.
dtTileRef dtNavMesh::getTileRef(const dtMeshTile* tile) const
{
    if (!tile)
        return 0;
    return dtEncodePolyId(tile->salt, (uint32_t)tileIndex(tile), 0, 0);
}

dtPolyRef dtNavMesh::getPolyRefBase(const dtMeshTile* tile) const
{
    return getTileRef(tile);
}

const dtMeshTile* dtNavMesh::getTileByRef(dtTileRef ref) const
{
    if (!ref)
        return nullptr;
    const uint32_t index = dtDecodePolyIdTile(ref);
    if ((int64_t)index >= m_Tiles.capacity)
        return nullptr;
    // The salt rejects references from an earlier use of the slot, since removeTile advances it.
    const dtMeshTile* tile = &m_Tiles.array[index];
    if (tile->salt != dtDecodePolyIdSalt(ref))
        return nullptr;
    return tile;
}

// ---------------------------------------------------------------------------------------------
// References

dtStatus dtNavMesh::getTileAndPolyByRef(dtPolyRef ref, const dtMeshTile** tile, const dtPoly** poly) const
{
    if (!ref)
        return NAV_STATUS_FAILURE;
    // The kind decides how the rest of the reference reads: a connection names no tile.
    const uint32_t kind = dtDecodePolyIdType(ref);
    if (kind == DT_POLYTYPE_OFFMESH_CONNECTION)
    {
        if (!getOffMeshConnection(ref))
            return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
        *tile = nullptr;
        *poly = nullptr;
        return NAV_STATUS_SUCCESS;
    }
    if (kind != DT_POLYTYPE_GROUND)
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
    const uint32_t index = dtDecodePolyIdTile(ref);
    if ((int64_t)index >= m_Tiles.capacity)
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
    const dtMeshTile* t = &m_Tiles.array[index];
    // The salt alone is not enough, because an empty slot carries one too; the header shows that a
    // tile is really there.
    if (t->salt != dtDecodePolyIdSalt(ref) || !t->header)
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
    const uint32_t ip = dtDecodePolyIdPoly(ref);
    if ((int64_t)ip >= t->header->polyCount)
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
    *tile = t;
    *poly = &t->polys[ip];
    return NAV_STATUS_SUCCESS;
}

// Skips all range and salt checks, so the reference must already be known to be valid, for
// instance through isValidPolyRef with no tile change since.
void dtNavMesh::getTileAndPolyByRefUnsafe(dtPolyRef ref, const dtMeshTile** tile, const dtPoly** poly) const
{
    if (dtDecodePolyIdType(ref) == DT_POLYTYPE_OFFMESH_CONNECTION)
    {
        *tile = nullptr;
        *poly = nullptr;
        return;
    }
    const dtMeshTile* t = &m_Tiles.array[dtDecodePolyIdTile(ref)];
    *tile = t;
    *poly = &t->polys[dtDecodePolyIdPoly(ref)];
}

bool dtNavMesh::isValidPolyRef(dtPolyRef ref) const
{
    if (!ref)
        return false;
    const uint32_t kind = dtDecodePolyIdType(ref);
    if (kind == DT_POLYTYPE_OFFMESH_CONNECTION)
        return getOffMeshConnection(ref) != nullptr;
    if (kind != DT_POLYTYPE_GROUND)
        return false;
    const uint32_t index = dtDecodePolyIdTile(ref);
    if ((int64_t)index >= m_Tiles.capacity)
        return false;
    const dtMeshTile* t = &m_Tiles.array[index];
    if (t->salt != dtDecodePolyIdSalt(ref) || !t->header)
        return false;
    return (int64_t)dtDecodePolyIdPoly(ref) < t->header->polyCount;
}

// Finds the list head for either kind of link owner, so the link code can treat polygons and
// connections alike. The pointer leads into the tile's head array or the connection pool, and is
// stale once the tile is removed or that pool grows. Null means the reference no longer resolves.
int32_t* dtNavMesh::OwnerFirstLink(dtPolyRef ref) const
{
    if (dtDecodePolyIdType(ref) == DT_POLYTYPE_OFFMESH_CONNECTION)
    {
        const dtOffMeshConnection* con = getOffMeshConnection(ref);
        return con ? const_cast<int32_t*>(&con->firstLink) : nullptr;
    }
    const dtMeshTile* tile;
    const dtPoly* poly;
    if (dtStatusFailed(getTileAndPolyByRef(ref, &tile, &poly)))
        return nullptr;
    return &tile->firstLink[dtDecodePolyIdPoly(ref)];
}

const dtLink* dtNavMesh::getFirstLink(dtPolyRef ref) const
{
    const int32_t* head = OwnerFirstLink(ref);
    if (!head || *head == -1)
        return nullptr;
    return &m_Links.array[*head];
}

const dtLink* dtNavMesh::getNextLink(const dtLink* link) const
{
    if (!link || link->next == -1)
        return nullptr;
    return &m_Links.array[link->next];
}

// An invalid reference yields 0, which callers cannot tell from a polygon whose flags are 0.
uint32_t dtNavMesh::getPolyFlags(dtPolyRef ref) const
{
    uint32_t flags;
    getPolyFlagsAndArea(ref, &flags, nullptr);
    return flags;
}

unsigned char dtNavMesh::getPolyArea(dtPolyRef ref) const
{
    unsigned char area;
    getPolyFlagsAndArea(ref, nullptr, &area);
    return area;
}

// Either output may be null. Both are zeroed first, so a stale reference gives defined values
// instead of leaving them unset.
void dtNavMesh::getPolyFlagsAndArea(dtPolyRef ref, uint32_t* flags, unsigned char* area) const
{
    if (flags)
        *flags = 0;
    if (area)
        *area = 0;
    if (dtDecodePolyIdType(ref) == DT_POLYTYPE_OFFMESH_CONNECTION)
    {
        const dtOffMeshConnection* con = getOffMeshConnection(ref);
        if (!con)
            return;
        if (flags)
            *flags = con->flags;
        if (area)
            *area = con->area;
        return;
    }
    const dtMeshTile* tile;
    const dtPoly* poly;
    if (dtStatusFailed(getTileAndPolyByRef(ref, &tile, &poly)))
        return;
    if (flags)
        *flags = poly->flags;
    if (area)
        *area = poly->area;
}

// Returns the corner count, or 0 for a stale reference or a connection. verts needs three floats
// per corner, and neighbourRefs needs maxPerEdge entries per edge: with 4 per edge, edge 2 fills
// entries 8 to 11. Unused entries are 0, and neighbours beyond the block are dropped.
int dtNavMesh::getPolyGeometry(dtPolyRef ref, float* verts, dtPolyRef* neighbourRefs, int maxPerEdge) const
{
    if (dtDecodePolyIdType(ref) != DT_POLYTYPE_GROUND)
        return 0;
    const dtMeshTile* tile;
    const dtPoly* poly;
    if (dtStatusFailed(getTileAndPolyByRef(ref, &tile, &poly)))
        return 0;
    const int n = poly->vertCount;
    if (verts)
        for (int i = 0; i < n; ++i)
            dtVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
    if (neighbourRefs && maxPerEdge > 0)
    {
        for (int i = 0; i < n * maxPerEdge; ++i)
            neighbourRefs[i] = 0;
        for (int l = tile->firstLink[dtDecodePolyIdPoly(ref)]; l != -1; l = m_Links.array[l].next)
        {
            const dtLink& link = m_Links.array[l];
            // In a link to a connection, edge holds the connection's end number and not a polygon
            // edge, so it must not select a block.
            if (dtDecodePolyIdType(link.ref) == DT_POLYTYPE_OFFMESH_CONNECTION || link.edge >= n)
                continue;
            dtPolyRef* block = &neighbourRefs[link.edge * maxPerEdge];
            for (int k = 0; k < maxPerEdge; ++k)
                if (!block[k])
                {
                    block[k] = link.ref;
                    break;
                }
        }
    }
    return n;
}

// ---------------------------------------------------------------------------------------------
// Links

void dtNavMesh::PushLink(int32_t* head, dtPolyRef to, int edge, int side, int bmin, int bmax)
{
    // The pool may move while it grows: the owner's head is found again through its index.
    const int index = m_Links.Alloc();
    if (index == -1)
        return;
    dtLink& link = m_Links.array[index];
    link.ref = to;
    link.edge = (unsigned char)edge;
    link.side = (unsigned char)side;
    link.bmin = (unsigned char)bmin;
    link.bmax = (unsigned char)bmax;
    link.next = *head;
    *head = index;
}

// Removes at most one link from the first owner to the second, leaving the opposite direction
// alone. Callers rely on this count: when both ends of a connection sit on one polygon, each call
// takes one of the two links. It does nothing if the owner is stale or has no such link.
void dtNavMesh::removeLinkBetween(dtPolyRef from, dtPolyRef to)
{
    int32_t* head = OwnerFirstLink(from);
    if (!head)
        return;
    // prev points at whichever index field leads to the current link, the head or a predecessor's
    // next, so unlinking is the same write in both cases.
    int32_t* prev = head;
    for (int l = *head; l != -1; l = m_Links.array[l].next)
    {
        dtLink& link = m_Links.array[l];
        if (link.ref == to)
        {
            *prev = link.next;
            // Clearing the end's reference marks it as loose, so attachOffMeshConnections tries it
            // again when a later tile is added.
            if (dtDecodePolyIdType(from) == DT_POLYTYPE_OFFMESH_CONNECTION && link.edge < 2)
                getOffMeshConnectionUnsafe(from)->endPoints[link.edge].ref = 0;
            m_Links.Release(l);
            return;
        }
        prev = &link.next;
    }
}

// Each polygon pushes its own outgoing links, so a shared edge gets its two directions from the
// two polygons' entries. Side 255 marks a link that does not cross a tile border.
void dtNavMesh::connectIntLinks(dtMeshTile* tile)
{
    const dtPolyRef base = getPolyRefBase(tile);
    const int tileIdx = tileIndex(tile);
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        // Edges go from last to first because PushLink prepends; the finished list then starts
        // with the lowest edge.
        for (int j = tile->polys[i].vertCount - 1; j >= 0; --j)
        {
            const unsigned short nei = m_Tiles.array[tileIdx].polys[i].neis[j];
            if (nei == 0 || (nei & DT_EXT_LINK))
                continue;
            PushLink(&m_Tiles.array[tileIdx].firstLink[i], base | (dtPolyRef)(nei - 1), j, 255, 0, 0);
        }
    }
}

// Adds links from tile to target only; addTile calls it again with the two swapped for the other
// direction. Only tiles of the same layer connect. A side of -1 accepts border edges of any side.
void dtNavMesh::connectExtLinks(dtMeshTile* tile, dtMeshTile* target, int side)
{
    if (!tile || !target || tile->layer != target->layer)
        return;
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        const dtPoly* poly = &tile->polys[i];
        const int nv = poly->vertCount;
        for (int j = 0; j < nv; ++j)
        {
            if (!(poly->neis[j] & DT_EXT_LINK))
                continue;
            const int edgeSide = poly->neis[j] & 0xFF;
            if (side != -1 && edgeSide != side)
                continue;
            float pts[kMaxEdgePoints * 3];
            int npts = 0;
            getPolyEdgeDetailPoints(tile, i, j, pts, &npts, kMaxEdgePoints);
            dtPolyRef refs[4];
            float areas[4 * 2];
            // An edge on one side of a tile meets the opposite side of its neighbour, so side 0
            // looks for edges marked 4. At most 4 polygons are linked per edge, matching the size
            // of the arrays.
            const int found = findConnectingPolys(pts, npts, target, (edgeSide + 4) % 8, refs, areas, 4);
            const float* va = &tile->verts[poly->verts[j] * 3];
            const float* vb = &tile->verts[poly->verts[(j + 1) % nv] * 3];
            for (int k = 0; k < found; ++k)
            {
                // bmin and bmax store the open part of the edge in steps of 1/255 from va to vb.
                // For an edge from 0 to 10 that overlaps from 2.5 to 5, the fractions 0.25 and 0.5
                // become 63 and 127. Corner sides and edges without length along the border keep
                // the full 0 to 255.
                int bmin = 0, bmax = 255;
                int axis = -1;
                if (edgeSide == 0 || edgeSide == 4)
                    axis = 2;
                else if (edgeSide == 2 || edgeSide == 6)
                    axis = 0;
                if (axis != -1 && fabsf(vb[axis] - va[axis]) > 0)
                {
                    float tmin = (areas[k * 2] - va[axis]) / (vb[axis] - va[axis]);
                    float tmax = (areas[k * 2 + 1] - va[axis]) / (vb[axis] - va[axis]);
                    // An edge that runs towards smaller coordinates yields its fractions in
                    // reverse order.
                    if (tmin > tmax)
                        dtSwap(tmin, tmax);
                    // Not-a-number falls to the whole edge rather than into the conversion.
                    tmin = tmin == tmin ? dtClamp(tmin, 0.0f, 1.0f) : 0.0f;
                    tmax = tmax == tmax ? dtClamp(tmax, 0.0f, 1.0f) : 1.0f;
                    bmin = (int)(tmin * 255.0f);
                    bmax = (int)(tmax * 255.0f);
                }
                PushLink(&tile->firstLink[i], refs[k], j, edgeSide, bmin, bmax);
            }
        }
    }
}

namespace
{
// One point of a border edge seen from the side: position along the border and height. This
// reduces matching two edges to comparing two height curves.
struct ProfilePoint
{
    float along, height;
};

int MakeProfile(const float* pts, int n, int alongAxis, ProfilePoint* out)
{
    for (int i = 0; i < n; ++i)
    {
        out[i].along = pts[i * 3 + alongAxis];
        out[i].height = pts[i * 3 + 1];
    }
    // The edges facing each other across a border usually run in opposite directions, so a
    // descending profile is reversed. ProfilesConnect and the overlap range both need ascending
    // positions.
    if (n >= 2 && out[n - 1].along < out[0].along)
        for (int i = 0, j = n - 1; i < j; ++i, --j)
            dtSwap(out[i], out[j]);
    return n;
}

// Interpolates the height between two profile points. Points at the same position would divide by
// zero, so the first point's height is used.
float HeightAt(const ProfilePoint& p, const ProfilePoint& q, float along)
{
    const float d = q.along - p.along;
    if (!(fabsf(d) > 0))
        return p.height;
    return p.height + (q.height - p.height) * ((along - p.along) / d);
}

// Compares each pair of segments over the stretch they share and accepts the edges if, at either
// end of a stretch, the heights differ by no more than the climb, or if the curves cross within
// it. One such stretch is enough.
bool ProfilesConnect(const ProfilePoint* a, int na, const ProfilePoint* b, int nb, float climbSqr)
{
    const float eps = 0.01f;
    for (int i = 0; i + 1 < na; ++i)
        for (int k = 0; k + 1 < nb; ++k)
        {
            // Both segments are shrunk by 0.01 at each end so that merely touching does not count.
            // Segments 0 to 5 and 5 to 10 give 5.01 and 4.99, an empty range.
            const float lo = dtMax(a[i].along + eps, b[k].along + eps);
            const float hi = dtMin(a[i + 1].along - eps, b[k + 1].along - eps);
            if (!(lo <= hi))
                continue;
            const float d0 = HeightAt(a[i], a[i + 1], lo) - HeightAt(b[k], b[k + 1], lo);
            const float d1 = HeightAt(a[i], a[i + 1], hi) - HeightAt(b[k], b[k + 1], hi);
            if ((d0 < 0 && d1 > 0) || (d0 > 0 && d1 < 0) || d0 * d0 <= climbSqr || d1 * d1 <= climbSqr)
                return true;
        }
    return false;
}
} // namespace

// Finds polygons of the tile whose edges on the given side line up with the edge points. For each,
// areas receives the start and end of the common stretch as world coordinates along the border, so
// it needs two floats per reference. Results stop at maxRefs, in polygon order.
int dtNavMesh::findConnectingPolys(const float* edgePts, int nEdgePts, const dtMeshTile* tile, int side,
                                   dtPolyRef* refs, float* areas, int maxRefs) const
{
    if (!tile || nEdgePts < 2)
        return 0;
    // Edges on an even side lie on a line of constant x or z, which is compared, and extend along
    // the other axis. Corner sides have no such line, so the position test is skipped and x serves
    // as the along axis.
    int compareAxis = -1, alongAxis = 0;
    if (side == 0 || side == 4)
    {
        compareAxis = 0;
        alongAxis = 2;
    }
    else if (side == 2 || side == 6)
    {
        compareAxis = 2;
        alongAxis = 0;
    }
    ProfilePoint src[kMaxListedEdgePoints];
    const int nsrc = MakeProfile(edgePts, dtMin(nEdgePts, kMaxListedEdgePoints), alongAxis, src);
    const float climb = 10.0f * m_Params.cellSize;
    const float climbSqr = climb * climb;
    const unsigned short wanted = (unsigned short)(DT_EXT_LINK | side);
    const dtPolyRef base = getPolyRefBase(tile);
    int n = 0;
    for (int i = 0; i < tile->header->polyCount && n < maxRefs; ++i)
    {
        const dtPoly* poly = &tile->polys[i];
        for (int j = 0; j < poly->vertCount; ++j)
        {
            if (poly->neis[j] != wanted)
                continue;
            const float* va = &tile->verts[poly->verts[j] * 3];
            // Two edges with matching side marks still have to lie on the same border line, within
            // 0.01.
            if (compareAxis != -1 && !(fabsf(va[compareAxis] - edgePts[compareAxis]) <= 0.01f))
                continue;
            float pts[kMaxEdgePoints * 3];
            int npts = 0;
            getPolyEdgeDetailPoints(tile, i, j, pts, &npts, kMaxEdgePoints);
            ProfilePoint dst[kMaxEdgePoints];
            const int ndst = MakeProfile(pts, npts, alongAxis, dst);
            if (!ProfilesConnect(src, nsrc, dst, ndst, climbSqr))
                continue;
            refs[n] = base | (dtPolyRef)i;
            areas[n * 2] = dtMax(src[0].along, dst[0].along);
            areas[n * 2 + 1] = dtMin(src[nsrc - 1].along, dst[ndst - 1].along);
            ++n;
            // One matching edge is enough; going on could report the same polygon twice.
            break;
        }
    }
    return n;
}

// Lists the points of an edge from its first corner to its second, including detail vertices lying
// on it, so heights between the corners are known. At least two points are written even if
// maxPoints is smaller, so out needs room for six floats or more.
dtStatus dtNavMesh::getPolyEdgeDetailPoints(const dtMeshTile* tile, int polyIndex, int edgeIndex, float* out,
                                            int* outCount, int maxPoints) const
{
    const dtPoly* poly = &tile->polys[polyIndex];
    const float* a = &tile->verts[poly->verts[edgeIndex] * 3];
    const float* b = &tile->verts[poly->verts[(edgeIndex + 1) % poly->vertCount] * 3];
    // A candidate point with its fraction of the way from a to b; the list stays sorted by that
    // fraction.
    struct EdgePoint
    {
        float t;
        const float* p;
    };
    EdgePoint list[kMaxListedEdgePoints];
    int count = 2;
    list[0].t = 0;
    list[0].p = a;
    list[1].t = 1;
    list[1].p = b;
    const float len = dtVdist2D(a, b);
    const dtDetailMesh& dm = tile->detailMeshes[polyIndex];
    for (int k = 0; k < dm.vertCount; ++k)
    {
        const float* d = &tile->detailVerts[((size_t)dm.vertBase + k) * 3];
        float segT;
        // The limit applies to the squared distance, so a vertex up to about 0.01 from the edge in
        // plan view counts as lying on it.
        if (!(dtDistancePtSegSqr2D(d, a, b, segT) < 0.0001f))
            continue;
        const float t = len > 0 ? dtVdist2D(a, d) / len : 0.0f;
        // Vertices at the very ends would duplicate the corners. Once the working list is full,
        // further vertices are ignored.
        if (!(t >= 0.0001f && t <= 0.9999f) || count >= kMaxListedEdgePoints)
            continue;
        int at = 0;
        while (at < count && list[at].t < t)
            ++at;
        for (int m = count; m > at; --m)
            list[m] = list[m - 1];
        list[at].t = t;
        list[at].p = d;
        ++count;
    }
    if (maxPoints < 2)
        maxPoints = 2;
    // Drops the inner point that lies nearest to the line between its neighbours, one per round,
    // so the height curve changes least. The loop over m leaves out both ends, so the corners
    // always survive.
    while (count > maxPoints)
    {
        int worst = -1;
        float worstDist = FLT_MAX;
        for (int m = 1; m + 1 < count; ++m)
        {
            float segT;
            const float dist = dtDistancePtSegSqr(list[m].p, list[m - 1].p, list[m + 1].p, segT);
            // Taking the first point unconditionally ensures that there is one to remove even when
            // its distance is not a number.
            if (dist < worstDist || worst == -1)
            {
                if (worst == -1 || dist < worstDist)
                {
                    worst = m;
                    worstDist = dist;
                }
            }
        }
        for (int m = worst; m + 1 < count; ++m)
            list[m] = list[m + 1];
        --count;
    }
    for (int m = 0; m < count; ++m)
        dtVcopy(&out[m * 3], list[m].p);
    *outCount = count;
    return NAV_STATUS_SUCCESS;
}

// ---------------------------------------------------------------------------------------------
// Tiles

dtStatus dtNavMesh::addTile(const unsigned char* data, int dataSize, int flags, int layer, dtTileRef* result)
{
    if (!data || dataSize < (int)sizeof(dtTileHeader) || !m_Lookup)
        return NAV_STATUS_FAILURE;
    const dtTileHeader* header = (const dtTileHeader*)data;
    if (header->magic != DT_NAVMESH_MAGIC)
        return NAV_STATUS_FAILURE | NAV_STATUS_WRONG_MAGIC;
    if (header->version != DT_NAVMESH_VERSION)
        return NAV_STATUS_FAILURE | NAV_STATUS_WRONG_VERSION;
    if (getTileAt(layer, header->x, header->y))
        return NAV_STATUS_FAILURE;
    const dtTileLayout layout = dtComputeTileLayout(*header);
    if (!layout.valid || layout.total != (size_t)dataSize)
        return NAV_STATUS_FAILURE;
    // Stored bytes are checked once here, so that the links and queries can index the arrays freely.
    if (!dtValidateTileBody(data, dataSize))
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;

    // The slot is claimed after the data checks, so rejected data changes nothing in the mesh. A
    // later allocation failure gives the slot back.
    const int index = m_Tiles.Alloc();
    if (index == -1)
        return NAV_STATUS_FAILURE | NAV_STATUS_OUT_OF_MEMORY;
    int32_t* firstLink = nullptr;
    if (header->polyCount > 0)
    {
        firstLink = (int32_t*)dtAlloc((int)sizeof(int32_t) * header->polyCount);
        if (!firstLink)
        {
            m_Tiles.Release(index);
            return NAV_STATUS_FAILURE | NAV_STATUS_OUT_OF_MEMORY;
        }
        for (int i = 0; i < header->polyCount; ++i)
            firstLink[i] = -1;
    }
    dtMeshTile* tile = &m_Tiles.array[index];
    unsigned char* bytes = const_cast<unsigned char*>(data);
    const uint32_t bucket = TileHash(header->x, header->y) & m_LookupMask;
    // This overwrites the free-list link left by Alloc; the same field now chains the tiles of one
    // bucket.
    tile->next = m_Lookup[bucket];
    m_Lookup[bucket] = index;
    tile->layer = layer;
    tile->header = (dtTileHeader*)bytes;
    tile->firstLink = firstLink;
    tile->verts = (float*)(bytes + layout.verts);
    tile->polys = (dtPoly*)(bytes + layout.polys);
    tile->detailMeshes = (dtDetailMesh*)(bytes + layout.detailMeshes);
    tile->detailVerts = (float*)(bytes + layout.detailVerts);
    tile->detailTris = bytes + layout.detailTris;
    tile->bvTree = header->bvNodeCount > 0 ? (dtTileBVNode*)(bytes + layout.bvTree) : nullptr;
    tile->data = bytes;
    tile->dataSize = dataSize;
    tile->flags = flags;

    connectIntLinks(tile);

    dtMeshTile* others[kMaxTilesPerCell];
    int nothers = getTilesAt(header->x, header->y, others, kMaxTilesPerCell);
    for (int i = 0; i < nothers; ++i)
    {
        if (others[i] == tile)
            continue;
        connectExtLinks(tile, others[i], -1);
        connectExtLinks(others[i], tile, -1);
    }
    // Each neighbour is linked in both directions. For a tile to the east, side 0 of the new tile
    // is matched with side 4 of the other, then the reverse.
    for (int side = 0; side < 8; ++side)
    {
        nothers = getNeighbourTilesAt(header->x, header->y, side, others, kMaxTilesPerCell);
        for (int i = 0; i < nothers; ++i)
        {
            connectExtLinks(tile, others[i], side);
            connectExtLinks(others[i], tile, (side + 4) % 8);
        }
    }
    // The grid range widens before connections attach, or a tile outside the old range could not
    // be found under a connection's end.
    ++m_TileCount;
    // The range only widens here and removeTile leaves it alone, so it is an outer bound on the
    // occupied cells and not an exact one.
    m_MinX = dtMin(m_MinX, (int32_t)header->x);
    m_MaxX = dtMax(m_MaxX, (int32_t)header->x);
    m_MinY = dtMin(m_MinY, (int32_t)header->y);
    m_MaxY = dtMax(m_MaxY, (int32_t)header->y);
    attachOffMeshConnections();

    tile = &m_Tiles.array[index];
    if (result)
        *result = getTileRef(tile);
    return NAV_STATUS_SUCCESS;
}

// Takes the tile out and retires its references by advancing the slot's salt. data and dataSize
// may be null; they receive the buffer if the caller owns it, otherwise null and 0, since the mesh
// has freed it.
dtStatus dtNavMesh::removeTile(dtTileRef ref, const unsigned char** data, int* dataSize)
{
    if (!ref)
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
    const uint32_t index = dtDecodePolyIdTile(ref);
    if ((int64_t)index >= m_Tiles.capacity)
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
    dtMeshTile* tile = &m_Tiles.array[index];
    if (tile->salt != dtDecodePolyIdSalt(ref) || !tile->header)
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;

    // The bucket is computed from the header, which lies inside the tile data, so this has to
    // happen before the data is freed.
    const uint32_t bucket = TileHash(tile->header->x, tile->header->y) & m_LookupMask;
    int32_t* prev = &m_Lookup[bucket];
    for (int i = *prev; i != -1; i = m_Tiles.array[i].next)
    {
        if (i == (int)index)
        {
            *prev = tile->next;
            break;
        }
        prev = &m_Tiles.array[i].next;
    }

    // The base reference contains the current salt. Links stored elsewhere hold that same value,
    // so they have to be removed before the salt changes.
    const dtPolyRef base = getPolyRefBase(tile);
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        const dtPolyRef polyRef = base | (dtPolyRef)i;
        // The head moves on before the reverse link is searched, so the list is consistent even
        // when the other polygon belongs to this same tile.
        while (tile->firstLink[i] != -1)
        {
            const int l = tile->firstLink[i];
            const dtPolyRef to = m_Links.array[l].ref;
            tile->firstLink[i] = m_Links.array[l].next;
            m_Links.Release(l);
            removeLinkBetween(to, polyRef);
        }
    }
    // Handles ends the loop above cannot reach: the far end of a one-way connection has a link
    // from the connection to the polygon but none back.
    detachOffMeshConnections(tile);

    if (tile->flags & DT_TILE_FREE_DATA)
    {
        dtFree(tile->data);
        if (data)
            *data = nullptr;
        if (dataSize)
            *dataSize = 0;
    }
    else
    {
        if (data)
            *data = tile->data;
        if (dataSize)
            *dataSize = tile->dataSize;
    }
    dtFree(tile->firstLink);
    // The next salt is saved first because InitTileSlot resets it to 1, which could make old
    // references valid again. Release comes last, as it stores the free-list link in the slot that
    // was just cleared.
    const uint32_t salt = NextSalt(tile->salt);
    InitTileSlot(*tile);
    tile->salt = salt;
    m_Tiles.Release((int)index);
    --m_TileCount;
    return NAV_STATUS_SUCCESS;
}

// ---------------------------------------------------------------------------------------------
// Box queries

namespace
{
// Quantizes one coordinate into the tree's units; out-of-range and not-a-number values clamp.
inline unsigned int Quantize(float v)
{
    if (!(v > 0))
        return 0;
    if (v >= 65535.0f)
        return 65535;
    return (unsigned int)v;
}

// Gathers hits into fixed arrays so the callback is invoked per batch and not per polygon: 40 hits
// arrive as 32 and then 8. All hits of a batch come from one tile. Flush has to be called once at
// the end for the remainder, and an empty batch is never reported.
struct BatchReporter
{
    dtQueryCallback* cb;
    const dtMeshTile* tile;
    dtPolyRef refs[kBatchSize];
    const dtPoly* polys[kBatchSize];
    int n;

    void Add(dtPolyRef ref, const dtPoly* poly)
    {
        refs[n] = ref;
        polys[n] = poly;
        if (++n == kBatchSize)
            Flush();
    }
    void Flush()
    {
        if (n)
            cb->process(tile, refs, polys, n);
        n = 0;
    }
};
} // namespace

// Reports polygons whose bounding boxes overlap the query box, so a callback that needs an exact
// hit has to test further. Tiles with a tree use quantized boxes; the others compute each
// polygon's box from its vertices.
void dtNavMesh::queryPolygonsInTile(const dtMeshTile* tile, const float* qmin, const float* qmax,
                                    dtQueryCallback* cb) const
{
    BatchReporter reporter;
    reporter.cb = cb;
    reporter.tile = tile;
    reporter.n = 0;
    const dtPolyRef base = getPolyRefBase(tile);
    if (tile->bvTree)
    {
        const float* tbmin = tile->header->bmin;
        const float* tbmax = tile->header->bmax;
        const float qfac = tile->header->bvQuantizeScale;
        unsigned short bmin[3], bmax[3];
        for (int k = 0; k < 3; ++k)
        {
            const float lo = dtClamp(qmin[k], tbmin[k], tbmax[k]) - tbmin[k];
            const float hi = dtClamp(qmax[k], tbmin[k], tbmax[k]) - tbmin[k];
            // The low end is rounded down to an even number and the high end up to an odd one, so
            // quantizing can widen the box but not lose a hit. A scaled range of 7.8 to 7.8
            // becomes 6 to 9.
            bmin[k] = (unsigned short)(Quantize(qfac * lo) & 0xFFFE);
            bmax[k] = (unsigned short)(dtMin(Quantize(qfac * hi + 1), 65535u) | 1);
        }
        // The last stored node is never visited.
        const int end = tile->header->bvNodeCount - 1;
        int n = 0;
        while (n < end)
        {
            const dtTileBVNode* node = &tile->bvTree[n];
            const bool overlap = dtOverlapQuantBounds(bmin, bmax, node->bmin, node->bmax);
            const bool leaf = node->i >= 0;
            if (leaf && overlap)
                reporter.Add(base | (dtPolyRef)node->i, &tile->polys[node->i]);
            // Nodes are stored in depth-first order, so the next node is either the first child or
            // what follows a leaf. When an inner node misses, its negative index skips the whole
            // subtree. dtValidateTileBody has checked that these skips stay within the node count.
            if (overlap || leaf)
                ++n;
            else
                n += -node->i;
        }
    }
    else
    {
        for (int i = 0; i < tile->header->polyCount; ++i)
        {
            const dtPoly* p = &tile->polys[i];
            float pmin[3], pmax[3];
            dtVcopy(pmin, &tile->verts[p->verts[0] * 3]);
            dtVcopy(pmax, pmin);
            for (int k = 1; k < p->vertCount; ++k)
            {
                dtVmin(pmin, &tile->verts[p->verts[k] * 3]);
                dtVmax(pmax, &tile->verts[p->verts[k] * 3]);
            }
            if (dtOverlapBounds(qmin, qmax, pmin, pmax))
                reporter.Add(base | (dtPolyRef)i, p);
        }
    }
    reporter.Flush();
}

// Calls the callback for the tiles of all cells the box touches, clipped to the occupied range.
// Finding nothing still counts as success. The callback must not add tiles, because the loops hold
// pointers into the tile pool.
dtStatus dtNavMesh::queryPolygons(const float* center, const float* extents, dtQueryCallback* cb) const
{
    float qmin[3], qmax[3];
    dtVsub(qmin, center, extents);
    dtVadd(qmax, center, extents);
    int minx, miny, maxx, maxy;
    calcTileLoc(qmin, &minx, &miny);
    calcTileLoc(qmax, &maxx, &maxy);
    minx = dtMax(minx, (int)m_MinX);
    miny = dtMax(miny, (int)m_MinY);
    maxx = dtMin(maxx, (int)m_MaxX);
    maxy = dtMin(maxy, (int)m_MaxY);
    if (minx > maxx || miny > maxy)
        return NAV_STATUS_SUCCESS;
    dtMeshTile* tiles[kMaxTilesPerCell];
    // Each span can reach millions of cells, so the product needs 64 bits.
    const int64_t cells = ((int64_t)maxx - minx + 1) * ((int64_t)maxy - miny + 1);
    // Probing every cell is used only while the cell count stays in proportion to the pool: with 4
    // slots the limit is 32 cells, so a box of 100 by 100 takes the sparse path below.
    if (cells <= (int64_t)m_Tiles.capacity * 4 + 16)
    {
        for (int y = miny; y <= maxy; ++y)
            for (int x = minx; x <= maxx; ++x)
            {
                const int nt = getTilesAt(x, y, tiles, kMaxTilesPerCell);
                for (int i = 0; i < nt; ++i)
                    queryPolygonsInTile(tiles[i], qmin, qmax, cb);
                if (x == INT_MAX)
                    break;
            }
        return NAV_STATUS_SUCCESS;
    }
    // A wide box over a sparse grid: visit only the occupied cells, in the same row-major order.
    bool haveLast = false;
    int lastX = 0, lastY = 0;
    // Each round scans all slots for the smallest cell after the last one, by row and then column:
    // after (3, 1) comes (4, 1) before (0, 2). Layers of a cell already visited compare as equal
    // and are skipped, since getTilesAt has returned them together.
    for (;;)
    {
        int nextX = 0, nextY = 0;
        bool found = false;
        for (int i = 0; i < m_Tiles.capacity; ++i)
        {
            const dtMeshTile& t = m_Tiles.array[i];
            if (!t.header || t.header->x < minx || t.header->x > maxx || t.header->y < miny || t.header->y > maxy)
                continue;
            const int tx = t.header->x, ty = t.header->y;
            if (haveLast && (ty < lastY || (ty == lastY && tx <= lastX)))
                continue;
            if (!found || ty < nextY || (ty == nextY && tx < nextX))
            {
                nextX = tx;
                nextY = ty;
                found = true;
            }
        }
        if (!found)
            break;
        const int nt = getTilesAt(nextX, nextY, tiles, kMaxTilesPerCell);
        for (int i = 0; i < nt; ++i)
            queryPolygonsInTile(tiles[i], qmin, qmax, cb);
        lastX = nextX;
        lastY = nextY;
        haveLast = true;
    }
    return NAV_STATUS_SUCCESS;
}

namespace
{
// Keeps the closest polygon over all batches and tiles of one query. The strict comparison lets
// the first of several equally distant polygons win, so the result depends on the visiting order.
struct NearestCollector : public dtQueryCallback
{
    const dtNavMesh* mesh;
    const float* center;
    float nearestDistSqr;
    float nearestPt[3];
    dtPolyRef nearest;

    void process(const dtMeshTile* tile, const dtPolyRef* refs, dtPoly const* const* polys, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            float closest[3];
            mesh->closestPointOnPolyInTile(tile, polys[i], center, closest);
            const float d = dtVdistSqr(center, closest);
            if (d < nearestDistSqr)
            {
                nearestDistSqr = d;
                dtVcopy(nearestPt, closest);
                nearest = refs[i];
            }
        }
    }
};
} // namespace

// Takes the nearest point over the polygon's detail triangles, so the height follows the detailed
// surface. poly must point into this tile's array, since its index is computed from the address.
void dtNavMesh::closestPointOnPolyInTile(const dtMeshTile* tile, const dtPoly* poly, const float* pos,
                                         float* closest) const
{
    const int polyIndex = (int)(poly - tile->polys);
    const int ntris = dtGetDetailTriangleCount(tile, poly, polyIndex);
    float best = FLT_MAX;
    // Gives the output a defined value if no triangle produces a smaller distance.
    dtVcopy(closest, pos);
    for (int t = 0; t < ntris; ++t)
    {
        const float* v[3];
        dtGetDetailTriangle(tile, poly, polyIndex, t, v);
        float pt[3];
        dtClosestPtPointTriangle(pt, pos, v[0], v[1], v[2]);
        const float d = dtVdistSqr(pos, pt);
        if (d < best)
        {
            best = d;
            dtVcopy(closest, pt);
        }
    }
}

// Returns 0 if no polygon's box overlaps the search box, and nearestPt is then the origin, so the
// reference has to be checked first. The point found can lie outside the search box, because only
// bounding boxes are tested against it.
dtPolyRef dtNavMesh::findNearestPoly(const float* center, const float* extents, float* nearestPt) const
{
    NearestCollector collector;
    collector.mesh = this;
    collector.center = center;
    collector.nearestDistSqr = FLT_MAX;
    dtVset(collector.nearestPt, 0, 0, 0);
    collector.nearest = 0;
    queryPolygons(center, extents, &collector);
    if (nearestPt)
        dtVcopy(nearestPt, collector.nearestPt);
    return collector.nearest;
}

// ---------------------------------------------------------------------------------------------
// Off-mesh connections

void dtNavMesh::bumpChangeStamp()
{
    // Counted in 32 unsigned bits (no signed overflow past the largest int); 0 is skipped.
    uint32_t next = (uint32_t)m_ChangeStamp + 1u;
    if (next == 0)
        next = 1;
    m_ChangeStamp = (int32_t)next;
}

// Resolves a connection reference or returns null. The pointer leads into the pool and is good
// until a connection is added, which may move it.
const dtOffMeshConnection* dtNavMesh::getOffMeshConnection(dtPolyRef ref) const
{
    if (dtDecodePolyIdType(ref) != DT_POLYTYPE_OFFMESH_CONNECTION)
        return nullptr;
    const uint32_t index = dtDecodePolyIdPoly(ref);
    if ((int64_t)index >= m_Connections.capacity)
        return nullptr;
    const dtOffMeshConnection* con = &m_Connections.array[index];
    // Live connections have a positive salt. Zero means never used and negative means released, so
    // both are refused before the unsigned comparison.
    if (con->salt <= 0 || (uint32_t)con->salt != dtDecodePolyIdSalt(ref))
        return nullptr;
    return con;
}

dtOffMeshConnection* dtNavMesh::getOffMeshConnectionUnsafe(dtPolyRef ref)
{
    return const_cast<dtOffMeshConnection*>(getOffMeshConnection(ref));
}

dtPolyRef dtNavMesh::getOffMeshConnectionRef(const dtOffMeshConnection* con) const
{
    if (!con)
        return 0;
    // The connection's index takes the place of the polygon index and the tile field stays 0,
    // which is why the type must be checked before a reference is decoded as a tile.
    return dtEncodePolyId((uint32_t)con->salt, 0, DT_POLYTYPE_OFFMESH_CONNECTION,
                          (uint32_t)(con - m_Connections.array));
}

const dtOffMeshConnection* dtNavMesh::getFirstOffMeshConnection() const
{
    return m_FirstConnection == -1 ? nullptr : &m_Connections.array[m_FirstConnection];
}

const dtOffMeshConnection* dtNavMesh::getNextOffMeshConnection(const dtOffMeshConnection* con) const
{
    if (!con || con->next == -1)
        return nullptr;
    return &m_Connections.array[con->next];
}

// Tries to tie each loose end to the nearest polygon and skips ends that are already tied, so it
// can be repeated as tiles arrive. An end without a suitable polygon is simply left loose.
void dtNavMesh::attachConnection(int index)
{
    const float r = m_Params.walkableRadius;
    const float climb = m_Params.walkableClimb;
    const float ext[3] = {r, climb, r};
    for (int k = 0; k < 2; ++k)
    {
        dtOffMeshConnection* con = &m_Connections.array[index];
        if (con->endPoints[k].ref)
            continue;
        float pos[3];
        dtVcopy(pos, con->endPoints[k].pos);
        float nearest[3];
        const dtPolyRef poly = findNearestPoly(pos, ext, nearest);
        if (!poly)
            continue;
        // The search box reaches further at its corners than the radius, so the distance is
        // checked again. With a radius of 0.5, an offset of 0.4 in both x and z gives 0.32 against
        // 0.25 and is refused.
        if (dtSqr(nearest[0] - pos[0]) + dtSqr(nearest[2] - pos[2]) > dtSqr(r))
            continue;
        if (fabsf(nearest[1] - pos[1]) > climb)
            continue;
        con = &m_Connections.array[index];
        dtVcopy(con->endPoints[k].snappedPos, nearest);
        con->endPoints[k].ref = poly;
        const dtPolyRef conRef = getOffMeshConnectionRef(con);
        PushLink(&m_Connections.array[index].firstLink, poly, k, 255, 0, 0);
        // The connection links to both of its polygons, but a polygon links back only where it may
        // enter: at the start, and at the end if bit 0 of direction is set. This is what makes a
        // connection one-way.
        if (k == 0 || (m_Connections.array[index].direction & 1))
        {
            int32_t* head = OwnerFirstLink(poly);
            if (head)
                PushLink(head, conRef, k, 255, 0, 0);
        }
    }
}

void dtNavMesh::attachOffMeshConnections()
{
    for (int i = m_FirstConnection; i != -1; i = m_Connections.array[i].next)
    {
        const dtOffMeshConnection& con = m_Connections.array[i];
        if (!con.endPoints[0].ref || !con.endPoints[1].ref)
            attachConnection(i);
    }
}

// Loosens the connection ends that rest on this tile while the connections themselves stay listed,
// so they can attach again later. The tile's salt must still be the one its references were made
// with.
void dtNavMesh::detachOffMeshConnections(const dtMeshTile* tile)
{
    const dtPolyRef base = getPolyRefBase(tile);
    for (int i = m_FirstConnection; i != -1; i = m_Connections.array[i].next)
    {
        const dtPolyRef conRef = getOffMeshConnectionRef(&m_Connections.array[i]);
        for (int k = 0; k < 2; ++k)
        {
            const dtPolyRef end = m_Connections.array[i].endPoints[k].ref;
            // Clearing the low 20 bits removes the polygon part, so the comparison accepts a
            // reference to any polygon of the tile.
            if (!end || (end & ~(dtPolyRef)0xFFFFF) != base)
                continue;
            int32_t* prev = &m_Connections.array[i].firstLink;
            while (*prev != -1)
            {
                const int l = *prev;
                // Copied by value because the slot is released before its reference is used.
                const dtLink link = m_Links.array[l];
                // Edge holds the end number, so the link of the other end, which may rest on
                // another tile, is kept.
                if (link.edge != k)
                {
                    prev = &m_Links.array[l].next;
                    continue;
                }
                *prev = link.next;
                m_Links.Release(l);
                removeLinkBetween(link.ref, conRef);
            }
            m_Connections.array[i].endPoints[k].ref = 0;
        }
    }
}

// Removes the connection's links in both directions and loosens both ends. It must run before the
// salt changes, since the polygons' links are found by the current reference.
void dtNavMesh::unlinkConnection(int index)
{
    const dtPolyRef conRef = getOffMeshConnectionRef(&m_Connections.array[index]);
    while (m_Connections.array[index].firstLink != -1)
    {
        const int l = m_Connections.array[index].firstLink;
        const dtPolyRef to = m_Links.array[l].ref;
        m_Connections.array[index].firstLink = m_Links.array[l].next;
        m_Links.Release(l);
        removeLinkBetween(to, conRef);
    }
    m_Connections.array[index].endPoints[0].ref = 0;
    m_Connections.array[index].endPoints[1].ref = 0;
}

// Returns 0 on failure or while the mesh has no tiles. A connection whose ends find no polygon is
// still stored and gets a valid reference; later calls to addTile try it again.
dtPolyRef dtNavMesh::addOffMeshConnection(const dtOffMeshConnectionParams* params)
{
    if (m_TileCount == 0 || !params)
        return 0;
    const int index = m_Connections.Alloc();
    if (index == -1)
        return 0;
    dtOffMeshConnection* con = &m_Connections.array[index];
    // A released slot holds its next salt negated, so -7 becomes 7 here, and a slot never used
    // starts at 1. It is read before the memset that would erase it.
    const int32_t salt = con->salt == 0 ? 1 : -con->salt;
    memset(con, 0, sizeof(*con));
    con->salt = salt;
    con->next = m_FirstConnection;
    m_FirstConnection = index;
    dtVcopy(con->endPoints[0].pos, params->startPos);
    dtVcopy(con->endPoints[1].pos, params->endPos);
    con->radius = params->radius;
    // A negative multiplier would make path costs fall: anything but a cost means the area's.
    con->costModifier = params->costModifier >= 0 ? params->costModifier : -1.0f;
    con->direction = params->direction;
    con->flags = params->flags;
    con->area = params->area;
    con->linkType = params->linkType;
    con->userId = params->userId;
    con->firstLink = -1;
    attachConnection(index);
    bumpChangeStamp();
    return getOffMeshConnectionRef(&m_Connections.array[index]);
}

dtStatus dtNavMesh::removeOffMeshConnection(dtPolyRef ref)
{
    const dtOffMeshConnection* con = getOffMeshConnection(ref);
    if (!con)
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
    const int index = (int)(con - m_Connections.array);
    unlinkConnection(index);
    // The list is singly linked, so the field that points at this entry has to be searched for
    // from the head.
    int32_t* prev = &m_FirstConnection;
    while (*prev != -1 && *prev != index)
        prev = &m_Connections.array[*prev].next;
    if (*prev == index)
        *prev = m_Connections.array[index].next;
    // The negative value makes old references fail at once and keeps the count for the next use:
    // salt 6 is stored as -7. Release follows the unlinking above because it overwrites next with
    // the free-list link.
    m_Connections.array[index].salt = -(int32_t)NextSalt((uint32_t)m_Connections.array[index].salt);
    m_Connections.Release(index);
    bumpChangeStamp();
    return NAV_STATUS_SUCCESS;
}

void dtNavMesh::clearAllOffMeshConnection()
{
    while (m_FirstConnection != -1)
    {
        const int index = m_FirstConnection;
        unlinkConnection(index);
        // next is read before Release reuses it for the free list.
        m_FirstConnection = m_Connections.array[index].next;
        m_Connections.array[index].salt = -(int32_t)NextSalt((uint32_t)m_Connections.array[index].salt);
        m_Connections.Release(index);
    }
}

// Orders the two ends by direction of travel: the link to prevRef tells which end it is attached
// to, and that end becomes the start. The positions are the ones given on creation, not the
// snapped ones. It fails without touching the outputs if prevRef is not linked to the connection.
dtStatus dtNavMesh::getOffMeshConnectionEndPoints(dtPolyRef prevRef, dtPolyRef conRef, float* startPos,
                                                  float* endPos) const
{
    const dtOffMeshConnection* con = getOffMeshConnection(conRef);
    if (!con)
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
    for (int l = con->firstLink; l != -1; l = m_Links.array[l].next)
    {
        const dtLink& link = m_Links.array[l];
        if (link.ref != prevRef)
            continue;
        const int from = link.edge == 0 ? 0 : 1;
        dtVcopy(startPos, con->endPoints[from].pos);
        dtVcopy(endPos, con->endPoints[1 - from].pos);
        return NAV_STATUS_SUCCESS;
    }
    return NAV_STATUS_FAILURE;
}

dtStatus dtNavMesh::getOffMeshConnectionUserId(dtPolyRef ref, uint32_t* userId) const
{
    const dtOffMeshConnection* con = getOffMeshConnection(ref);
    if (!con)
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
    if (userId)
        *userId = con->userId;
    return NAV_STATUS_SUCCESS;
}

// Anything that is not zero or more is stored as -1, the same rule as in addOffMeshConnection,
// meaning the area's cost applies.
dtStatus dtNavMesh::setOffMeshConnectionCostModifier(dtPolyRef ref, float costModifier)
{
    dtOffMeshConnection* con = getOffMeshConnectionUnsafe(ref);
    if (!con)
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
    con->costModifier = costModifier >= 0 ? costModifier : -1.0f;
    bumpChangeStamp();
    return NAV_STATUS_SUCCESS;
}

// Replaces the whole set of flags, so callers wanting to change one bit have to read the current
// value first.
dtStatus dtNavMesh::setOffMeshConnectionFlags(dtPolyRef ref, uint32_t flags)
{
    dtOffMeshConnection* con = getOffMeshConnectionUnsafe(ref);
    if (!con)
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
    con->flags = flags;
    bumpChangeStamp();
    return NAV_STATUS_SUCCESS;
}
