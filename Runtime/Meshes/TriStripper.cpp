/*
 * Turns triangle lists into one long strip, and strips back into lists. Going forward, edges are
 * recorded and sorted so that triangles sharing one become linked; the striper then walks those
 * links from the least connected triangles, keeps the longest of three trial strips each time, and
 * joins the results with zero-area triangles. Winding depends on whether a triangle sits on an
 * even or odd place of the strip, so joins and reversals must respect that parity. Init must
 * succeed before Compute, and the result points into memory the striper owns, so it has to be
 * copied before the next Init or Compute.
 */
#include "Runtime/Meshes/TriStripper.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// CustomArray

CustomArray::CustomArray(size_t initialBlockSize)
{
    // StoreU32 doubles the size once without checking again, so a block smaller than one value
    // could lead to another that is still too small.
    m_First = m_Last = NewBlock(initialBlockSize < 4 ? 4 : initialBlockSize);
}

CustomArray::~CustomArray()
{
    for (Block* b = m_First; b != nullptr;)
    {
        Block* next = b->next;
        delete[] b->data;
        delete b;
        b = next;
    }
}

CustomArray::Block* CustomArray::NewBlock(size_t size)
{
    Block* b = new Block;
    b->next = nullptr;
    b->data = new uint8_t[size];
    b->used = 0;
    b->size = size;
    return b;
}

CustomArray& CustomArray::StoreU32(uint32_t value)
{
    // A value is not split across blocks: a tail shorter than four bytes stays unused. Starting
    // from 6 bytes, the second value goes into a new block of 12.
    if (m_Last->size - m_Last->used < sizeof(value))
    {
        Block* b = NewBlock(m_Last->size * 2);
        m_Last->next = b;
        m_Last = b;
    }
    memcpy(m_Last->data + m_Last->used, &value, sizeof(value));
    m_Last->used += sizeof(value);
    m_Total += sizeof(value);
    return *this;
}

void* CustomArray::Collapse(void* destination)
{
    uint8_t* out = (uint8_t*)destination;
    if (out == nullptr)
    {
        // This copy lives in the object and stays valid until the next such call or destruction.
        // An empty array still gets one byte, so the pointer is not null.
        m_Collapsed.resize(m_Total ? m_Total : 1);
        out = m_Collapsed.data();
    }
    size_t at = 0;
    for (const Block* b = m_First; b != nullptr; b = b->next)
    {
        if (b->used)
            memcpy(out + at, b->data, b->used);
        // Advancing by the used bytes closes the gaps at block ends; a caller's destination must
        // hold m_Total bytes.
        at += b->used;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Adjacency

uint8_t AdjTriangle::FindEdge(uint32_t a, uint32_t b) const
{
    // Edges are numbered by corner pairs 0-1, 0-2 and 1-2, in either direction. The link array
    // uses the same numbers, and 255 means the pair is not an edge here.
    if ((ref[0] == a && ref[1] == b) || (ref[0] == b && ref[1] == a))
        return 0;
    if ((ref[0] == a && ref[2] == b) || (ref[0] == b && ref[2] == a))
        return 1;
    if ((ref[1] == a && ref[2] == b) || (ref[1] == b && ref[2] == a))
        return 2;
    return 255;
}

uint8_t AdjTriangle::FindEdgeDirectional(uint32_t a, uint32_t b, bool reversed) const
{
    // Only edges run in the triangle's winding match: 0 to 1, 2 to 0 and 1 to 2. For corners (0,
    // 1, 2) the pair 1, 2 gives 2, but with reversed set it gives 255.
    const uint32_t x = reversed ? b : a;
    const uint32_t y = reversed ? a : b;
    if (x == ref[0] && y == ref[1])
        return 0;
    if (x == ref[2] && y == ref[0])
        return 1;
    if (x == ref[1] && y == ref[2])
        return 2;
    return 255;
}

uint32_t AdjTriangle::OppositeVertex(uint32_t a, uint32_t b) const
{
    switch (FindEdge(a, b))
    {
    case 0: return ref[2];
    case 1: return ref[1];
    case 2: return ref[0];
    default: return kNoAdjacentTriangle;
    }
}

namespace Ostra
{
bool Adjacencies::Init(const uint16_t* indices16, const uint32_t* indices32, uint32_t triangleCount)
{
    // Turns true only once all links are built, so an early return leaves the object marked
    // invalid.
    m_Valid = false;
    m_EdgeCount = m_CurrentTriangleCount = m_TriangleCount = 0;
    m_Edges.clear();
    m_Triangles.clear();
    // Links keep the triangle in 30 bits.
    if (triangleCount == 0 || triangleCount >= (1u << 30) || (indices16 == nullptr && indices32 == nullptr))
        return false;
    m_TriangleCount = triangleCount;
    m_Triangles.reserve(triangleCount);
    m_Edges.reserve((size_t)triangleCount * 3);
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        const uint32_t r0 = indices16 ? indices16[3 * t] : indices32[3 * t];
        const uint32_t r1 = indices16 ? indices16[3 * t + 1] : indices32[3 * t + 1];
        const uint32_t r2 = indices16 ? indices16[3 * t + 2] : indices32[3 * t + 2];
        // A triangle with a repeated corner has no opposite vertex to walk to.
        if (r0 == r1 || r1 == r2 || r0 == r2)
            return false;
        AddTriangle(r0, r1, r2);
    }
    m_Valid = CreateDatabase();
    return m_Valid;
}

void Adjacencies::AddTriangle(uint32_t r0, uint32_t r1, uint32_t r2)
{
    AdjTriangle t;
    t.ref[0] = r0;
    t.ref[1] = r1;
    t.ref[2] = r2;
    t.link[0] = t.link[1] = t.link[2] = kNoAdjacentTriangle;
    m_Triangles.push_back(t);
    // The edges carry the count before it is raised, which is this triangle's place in
    // m_Triangles.
    AddEdge(r0, r1, m_CurrentTriangleCount);
    AddEdge(r0, r2, m_CurrentTriangleCount);
    AddEdge(r1, r2, m_CurrentTriangleCount);
    ++m_CurrentTriangleCount;
}

void Adjacencies::AddEdge(uint32_t a, uint32_t b, uint32_t triangle)
{
    AdjEdge e;
    // With the smaller vertex first, two triangles that run an edge in opposite directions still
    // store the same pair.
    e.ref0 = std::min(a, b);
    e.ref1 = std::max(a, b);
    e.triangle = triangle;
    m_Edges.push_back(e);
    ++m_EdgeCount;
}

bool Adjacencies::UpdateLink(uint32_t first, uint32_t second, uint32_t a, uint32_t b)
{
    AdjTriangle& t0 = m_Triangles[first];
    AdjTriangle& t1 = m_Triangles[second];
    const uint8_t e0 = t0.FindEdge(a, b);
    const uint8_t e1 = t1.FindEdge(a, b);
    if (e0 == 255 || e1 == 255)
        return false;
    // A link holds the neighbour in its low 30 bits and the neighbour's own edge number in the top
    // two: triangle 7 over its edge 2 becomes 0x80000007.
    t0.link[e0] = second | ((uint32_t)e1 << 30);
    t1.link[e1] = first | ((uint32_t)e0 << 30);
    return true;
}

bool Adjacencies::CreateDatabase()
{
    // Sorting goes from the least to the most significant key: triangle, ref0, ref1. It relies on
    // each pass starting from the previous ranks and keeping equal keys in order; otherwise equal
    // edges would not end up side by side.
    std::vector<uint32_t> keys(m_EdgeCount);
    RadixSorter sorter;
    for (uint32_t i = 0; i < m_EdgeCount; ++i)
        keys[i] = m_Edges[i].triangle;
    sorter.Sort(keys.data(), m_EdgeCount);
    for (uint32_t i = 0; i < m_EdgeCount; ++i)
        keys[i] = m_Edges[i].ref0;
    sorter.Sort(keys.data(), m_EdgeCount);
    for (uint32_t i = 0; i < m_EdgeCount; ++i)
        keys[i] = m_Edges[i].ref1;
    sorter.Sort(keys.data(), m_EdgeCount);
    const uint32_t* sorted = sorter.GetRanks();

    bool ok = true;
    uint32_t groupStart = 0;
    while (ok && groupStart < m_EdgeCount)
    {
        const AdjEdge& first = m_Edges[sorted[groupStart]];
        uint32_t groupEnd = groupStart + 1;
        while (groupEnd < m_EdgeCount && m_Edges[sorted[groupEnd]].ref0 == first.ref0 &&
               m_Edges[sorted[groupEnd]].ref1 == first.ref1)
            ++groupEnd;
        const uint32_t size = groupEnd - groupStart;
        // A lone edge is a border and keeps its empty link. For triangles (0, 1, 2) and (2, 1, 3)
        // the edge 1, 2 forms the only pair, joining edge 2 of the first to edge 0 of the second.
        if (size == 2)
            ok = UpdateLink(first.triangle, m_Edges[sorted[groupStart + 1]].triangle, first.ref0, first.ref1);
        else if (size > 2)
            ok = false; // non-manifold edge
        groupStart = groupEnd;
    }
    // Swapping with an empty vector gives the memory back, which clear would not do; later steps
    // need only the links.
    std::vector<AdjEdge>().swap(m_Edges);
    m_EdgeCount = 0;
    return ok;
}
} // namespace Ostra

// ---------------------------------------------------------------------------------------------
// Striper

struct Striper::BestStripCache
{
    std::vector<uint32_t> strips[3];
    std::vector<uint32_t> triangles[3];
    // Trial marks, reset from m_Tags before each attempt so that attempts do not block one
    // another.
    std::vector<uint8_t> tags;
};

void Striper::FreeUsedRam()
{
    delete m_SingleStrip;
    delete m_StripIndices;
    delete m_StripLengths;
    delete m_Adjacency;
    m_SingleStrip = m_StripIndices = m_StripLengths = nullptr;
    m_Adjacency = nullptr;
    m_Tags.clear();
    m_TotalLength = 0;
}

bool Striper::Init(const STRIPERCREATE& create)
{
    FreeUsedRam();
    m_Adjacency = new Ostra::Adjacencies();
    if (!m_Adjacency->Init(create.indices16, create.indices32, create.triangleCount))
    {
        // With no adjacency left, a later Compute returns false instead of walking incomplete
        // links.
        delete m_Adjacency;
        m_Adjacency = nullptr;
        return false;
    }
    return true;
}

// Grows a strip from one triangle and its edge oldest-middle: it adds the corner opposite that
// edge, then crosses middle-newest into the neighbour. The start triangle is taken even if tagged,
// which the second pass of ComputeBestStrip needs. The returned length is the number of triangles
// plus two.
uint32_t Striper::TrackStrip(uint32_t triangle, uint32_t oldest, uint32_t middle, uint32_t* strip,
                             uint32_t* triangles, std::vector<uint8_t>& tags, bool reversed) const
{
    uint32_t length = 2;
    strip[0] = oldest;
    strip[1] = middle;
    for (;;)
    {
        const AdjTriangle& current = m_Adjacency->GetTriangle(triangle);
        const uint32_t newest = current.OppositeVertex(oldest, middle);
        strip[length++] = newest;
        *triangles++ = triangle;
        tags[triangle] = 1;
        const uint8_t edge = current.FindEdge(middle, newest);
        const uint32_t link = edge == 255 ? kNoAdjacentTriangle : current.link[edge];
        if (link == kNoAdjacentTriangle)
            break;
        const uint32_t next = link & 0x3FFFFFFFu;
        // Triangles of matching winding run their shared edge in opposite directions: after (0, 1,
        // 2), the neighbour (2, 1, 3) has 2 to 1, so the pair 1, 2 is looked up reversed. The flag
        // flips again for the triangle after that.
        reversed = !reversed;
        // The neighbour must run the shared edge the way the strip's alternating winding draws it.
        if (tags[next] || m_Adjacency->GetTriangle(next).FindEdgeDirectional(middle, newest, reversed) == 255)
            break;
        triangle = next;
        oldest = middle;
        middle = newest;
    }
    return length;
}

uint32_t Striper::ComputeBestStrip(uint32_t triangle, BestStripCache& cache)
{
    const AdjTriangle& t = m_Adjacency->GetTriangle(triangle);
    // The three start edges follow the triangle's winding, so the first pass can begin with
    // reversed false.
    const uint32_t firsts[3] = {t.ref[0], t.ref[2], t.ref[1]};
    const uint32_t seconds[3] = {t.ref[1], t.ref[0], t.ref[2]};
    uint32_t lengths[3], firstLengths[3];
    for (int j = 0; j < 3; ++j)
    {
        std::vector<uint32_t>& strip = cache.strips[j];
        std::vector<uint32_t>& tris = cache.triangles[j];
        std::fill(strip.begin(), strip.end(), kNoAdjacentTriangle);
        std::fill(tris.begin(), tris.end(), kNoAdjacentTriangle);
        cache.tags = m_Tags;
        const uint32_t first = TrackStrip(triangle, firsts[j], seconds[j], strip.data(), tris.data(), cache.tags, false);
        firstLengths[j] = first;
        // After this turn the start triangle's corners end the strip as newest, middle, oldest.
        // The second pass begins on that triangle again, rewrites the same three entries, and then
        // grows out of its other side.
        std::reverse(strip.begin(), strip.begin() + first);
        std::reverse(tris.begin(), tris.begin() + (first - 2));
        const uint32_t second = TrackStrip(triangle, strip[first - 3], strip[first - 2], strip.data() + first - 3,
                                           tris.data() + first - 3, cache.tags, true);
        // The start triangle's three corners are counted in both passes: 6 and 5 vertices make 8,
        // and 4 + 3 - 1 = 6 triangles.
        lengths[j] = first + second - 3;
    }
    int best = 0;
    for (int j = 1; j < 3; ++j)
        if (lengths[j] > lengths[best])
            best = j;
    uint32_t length = lengths[best];
    // Taken before the winding repair below, which can add a vertex without adding a visible
    // triangle.
    const uint32_t triangleCount = length - 2;
    std::vector<uint32_t>& strip = cache.strips[best];
    // Only the winner's triangles are marked in m_Tags; the other attempts changed just the cache.
    for (uint32_t i = 0; i < triangleCount; ++i)
        m_Tags[cache.triangles[best][i]] = 1;

    // Strips are single-sided: when the start triangle ended up on an even place turned round,
    // turn the whole strip round.
    if (firstLengths[best] & 1)
    {
        // Swapping the middle pair turns both triangles: a b c d draws abc and cbd, while a c b d
        // draws acb and bcd.
        if (length == 3 || length == 4)
            std::swap(strip[1], strip[2]);
        else
        {
            // Reversal moves the start triangle to place length minus first length. If that is
            // odd, its winding is still wrong, so one doubled vertex shifts it: first length 3 and
            // length 6 put it at 3, then at 4.
            std::reverse(strip.begin(), strip.begin() + length);
            if ((length - firstLengths[best]) & 1)
            {
                // The ranges overlap, so the copy runs from the back; strip[0] stays behind as the
                // doubled vertex.
                std::copy_backward(strip.begin(), strip.begin() + length, strip.begin() + length + 1);
                ++length;
            }
        }
    }
    for (uint32_t i = 0; i < length; ++i)
        m_StripIndices->StoreU32(strip[i]);
    m_StripLengths->StoreU32(length);
    return triangleCount;
}

bool Striper::Compute(STRIPERRESULT& result)
{
    result = STRIPERRESULT();
    if (m_Adjacency == nullptr)
        return false;
    const uint32_t count = m_Adjacency->GetTriangleCount();
    // Pointers in a result from an earlier run end here.
    delete m_StripLengths;
    delete m_StripIndices;
    delete m_SingleStrip;
    m_StripLengths = new CustomArray(1024);
    m_StripIndices = new CustomArray(4096);
    m_SingleStrip = nullptr;

    // Triangles with the fewest neighbours first: strips grow from the mesh's borders.
    std::vector<uint32_t> linkCounts(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const AdjTriangle& t = m_Adjacency->GetTriangle(i);
        linkCounts[i] = (t.link[0] != kNoAdjacentTriangle) + (t.link[1] != kNoAdjacentTriangle) +
                        (t.link[2] != kNoAdjacentTriangle);
    }
    RadixSorter sorter;
    const uint32_t* order = sorter.Sort(linkCounts.data(), count).GetRanks();

    BestStripCache cache;
    for (int j = 0; j < 3; ++j)
    {
        // One strip over all triangles needs count + 2 vertices, and the winding repair can add
        // one more.
        cache.strips[j].resize((size_t)count + 5);
        cache.triangles[j].resize((size_t)count + 2);
    }
    m_Tags.assign(count, 0);
    uint32_t covered = 0, index = 0, stripCount = 0;
    while (covered < count)
    {
        // While covered is below count an untagged triangle remains, so this scan stops before the
        // end. It need not restart, since tags are not removed during the run.
        while (m_Tags[order[index]])
            ++index;
        // The call tags at least its start triangle, so the loop makes progress on each turn.
        covered += ComputeBestStrip(order[index], cache);
        ++stripCount;
    }
    result.stripCount = stripCount;
    result.stripLengths = (const uint32_t*)m_StripLengths->Collapse();
    result.strips = (const uint32_t*)m_StripIndices->Collapse();
    ConnectAllStrips(result);
    return true;
}

void Striper::ConnectAllStrips(STRIPERRESULT& result)
{
    m_SingleStrip = new CustomArray(4096);
    m_TotalLength = 0;
    const uint32_t* strip = result.strips;
    uint32_t previousLast = 0;
    for (uint32_t k = 0; k < result.stripCount; ++k)
    {
        uint32_t length = result.stripLengths[k];
        // Found before the join, which may move strip and shorten length.
        const uint32_t* next = strip + length;
        if (k > 0)
        {
            // Repeating the previous last vertex and the next first one leaves only zero-area
            // triangles between the two strips.
            m_SingleStrip->StoreU32(previousLast).StoreU32(strip[0]);
            m_TotalLength += 2;
            // Keep every strip starting on an even place, so its winding survives the join.
            if (m_TotalLength & 1)
            {
                if (strip[0] != strip[1])
                {
                    // Strips 0 1 2 and 5 6 7 reach length 5 here, so another 5 is added: 0 1 2 2 5
                    // 5, then 5 6 7 from place 6.
                    m_SingleStrip->StoreU32(strip[0]);
                    ++m_TotalLength;
                }
                else
                {
                    // The strip already opens with a doubled vertex. Dropping one copy leaves its
                    // second vertex on an odd place, as before, and saves an entry.
                    ++strip;
                    --length;
                }
            }
        }
        for (uint32_t i = 0; i < length; ++i)
            m_SingleStrip->StoreU32(strip[i]);
        m_TotalLength += length;
        previousLast = strip[length - 1];
        strip = next;
    }
    result.stripCount = 1;
    // The length is a member of this object, so the result must not outlive the striper.
    result.stripLengths = &m_TotalLength;
    result.strips = (const uint32_t*)m_SingleStrip->Collapse();
}

// ---------------------------------------------------------------------------------------------
// Lists and strips

namespace
{
template<class T>
int CountStripTriangles(const T* strip, size_t count)
{
    int triangles = 0;
    // Adding 2 to i, not taking it from count, keeps strips shorter than two from wrapping the
    // unsigned value.
    for (size_t i = 0; strip && i + 2 < count; ++i)
        if (strip[i] != strip[i + 1] && strip[i + 1] != strip[i + 2] && strip[i] != strip[i + 2])
            ++triangles;
    return triangles;
}

template<class In, class Out>
size_t DestripifyInto(const In* strip, size_t count, Out* out, size_t outCount)
{
    size_t written = 0;
    // The loop ends before a triangle that would not fit whole, so out does not receive part of
    // one.
    for (size_t j = 0; strip && j + 2 < count && written + 3 <= outCount; ++j)
    {
        const In a = strip[j], b = strip[j + 1], c = strip[j + 2];
        // A skipped triangle still advances j, because winding follows the place in the strip and
        // not the number of triangles written.
        if (a == b || b == c || a == c)
            continue;
        // Odd places swap their first two corners: strip 0 1 2 3 gives 0 1 2, then 2 1 3.
        out[written++] = (Out)((j & 1) ? b : a);
        out[written++] = (Out)((j & 1) ? a : b);
        out[written++] = (Out)c;
    }
    return written;
}

template<class In, class Out>
void DestripifyAppend(const In* strip, size_t count, std::vector<Out>& list)
{
    const size_t start = list.size();
    // The counter uses the same corner tests as the writer, so the list grows by exactly what is
    // written. Growing can move its storage, so strip must not point into list.
    const size_t added = 3 * (size_t)CountStripTriangles(strip, count);
    list.resize(start + added);
    if (added)
        DestripifyInto(strip, count, list.data() + start, added);
}
} // namespace

int CountTrianglesInStrip(const uint16_t* strip, size_t count)
{
    return CountStripTriangles(strip, count);
}
int CountTrianglesInStrip(const uint32_t* strip, size_t count)
{
    return CountStripTriangles(strip, count);
}

size_t Destripify(const uint16_t* strip, size_t count, uint16_t* out, size_t outCount)
{
    return DestripifyInto(strip, count, out, outCount);
}
size_t Destripify(const uint16_t* strip, size_t count, uint32_t* out, size_t outCount)
{
    return DestripifyInto(strip, count, out, outCount);
}
size_t Destripify(const uint32_t* strip, size_t count, uint32_t* out, size_t outCount)
{
    return DestripifyInto(strip, count, out, outCount);
}
void Destripify(const uint16_t* strip, size_t count, std::vector<uint16_t>& list)
{
    DestripifyAppend(strip, count, list);
}
void Destripify(const uint16_t* strip, size_t count, std::vector<uint32_t>& list)
{
    DestripifyAppend(strip, count, list);
}
void Destripify(const uint32_t* strip, size_t count, std::vector<uint32_t>& list)
{
    DestripifyAppend(strip, count, list);
}

bool Stripify(const uint32_t* indices, uint32_t indexCount, std::vector<uint32_t>& strip)
{
    // Cleared up front, so a false return leaves strip empty.
    strip.clear();
    if (indices == nullptr || indexCount < 3)
        return false;
    Striper striper;
    STRIPERCREATE create;
    // One or two left-over indices are ignored.
    create.triangleCount = indexCount / 3;
    create.indices32 = indices;
    STRIPERRESULT result;
    // A triangle with a repeated corner, or an edge shared by more than two triangles, makes Init
    // fail for the whole list.
    if (!striper.Init(create) || !striper.Compute(result) || result.stripCount != 1)
        return false;
    // The vertices belong to the local striper, so they are copied before it is destroyed.
    strip.assign(result.strips, result.strips + result.stripLengths[0]);
    strip.shrink_to_fit();
    return true;
}
