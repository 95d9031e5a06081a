#pragma once
// Triangle lists to one single-sided strip and back. `Stripify` finds strips greedily over a
// triangle adjacency database and joins them with degenerate triangles; `Destripify` turns a strip
// into a list, skipping the degenerate joins; `CountTrianglesInStrip` counts a strip's real
// triangles.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Meshes/RadixSorter.h"

// Append-only byte store growing block by block (each block twice the previous one), copied into
// one array only by `Collapse`.
class CustomArray
{
public:
    explicit CustomArray(size_t initialBlockSize = 4096);
    ~CustomArray();
    CustomArray(const CustomArray&) = delete;
    CustomArray& operator=(const CustomArray&) = delete;

    CustomArray& StoreU32(uint32_t value);
    size_t GetOffset() const { return m_Total; }
    // Copies every block in order into `destination`, or into an array the store owns when null.
    void* Collapse(void* destination = nullptr);

private:
    struct Block
    {
        Block* next;
        uint8_t* data;
        size_t used;
        size_t size;
    };
    Block* NewBlock(size_t size);
    Block* m_First;
    Block* m_Last;
    size_t m_Total = 0;
    std::vector<uint8_t> m_Collapsed;
};

enum : uint32_t
{
    kNoAdjacentTriangle = 0xFFFFFFFFu
};

// Edge e of a triangle: 0 is (r0, r1), 1 is (r0, r2), 2 is (r1, r2). A link holds the adjacent
// triangle in bits 0-29 and that triangle's edge number in bits 30-31.
struct AdjTriangle
{
    uint32_t ref[3];
    uint32_t link[3];
    uint8_t FindEdge(uint32_t a, uint32_t b) const;
    // The edge running a -> b (b -> a when reversed) in the triangle's winding; 255 when none.
    uint8_t FindEdgeDirectional(uint32_t a, uint32_t b, bool reversed) const;
    uint32_t OppositeVertex(uint32_t a, uint32_t b) const;
};

struct AdjEdge
{
    uint32_t ref0; // the smaller
    uint32_t ref1;
    uint32_t triangle;
};

namespace Ostra
{
class Adjacencies
{
public:
    Adjacencies() = default;
    Adjacencies(const uint16_t* indices16, const uint32_t* indices32, uint32_t triangleCount)
    {
        Init(indices16, indices32, triangleCount);
    }
    // False for a non-manifold edge (three triangles on it), a degenerate triangle or too many
    // triangles to link.
    bool Init(const uint16_t* indices16, const uint32_t* indices32, uint32_t triangleCount);
    bool IsValid() const { return m_Valid; }
    uint32_t GetTriangleCount() const { return m_TriangleCount; }
    const AdjTriangle& GetTriangle(uint32_t index) const { return m_Triangles[index]; }

private:
    void AddTriangle(uint32_t r0, uint32_t r1, uint32_t r2);
    void AddEdge(uint32_t a, uint32_t b, uint32_t triangle);
    bool CreateDatabase();
    bool UpdateLink(uint32_t first, uint32_t second, uint32_t a, uint32_t b);

    uint32_t m_EdgeCount = 0;
    uint32_t m_CurrentTriangleCount = 0;
    std::vector<AdjEdge> m_Edges;
    uint32_t m_TriangleCount = 0;
    std::vector<AdjTriangle> m_Triangles;
    bool m_Valid = false;
};
} // namespace Ostra

struct STRIPERCREATE
{
    uint32_t triangleCount = 0;
    const uint32_t* indices32 = nullptr;
    const uint16_t* indices16 = nullptr; // used instead of indices32 when set
};

// Owned by the Striper that filled it; valid until it is destroyed or initialised again.
struct STRIPERRESULT
{
    uint32_t stripCount = 0;
    const uint32_t* stripLengths = nullptr;
    const uint32_t* strips = nullptr;
};

class Striper
{
public:
    Striper() = default;
    ~Striper() { FreeUsedRam(); }
    Striper(const Striper&) = delete;
    Striper& operator=(const Striper&) = delete;

    bool Init(const STRIPERCREATE& create);
    bool Compute(STRIPERRESULT& result);

private:
    struct BestStripCache;
    void FreeUsedRam();
    uint32_t ComputeBestStrip(uint32_t triangle, BestStripCache& cache);
    uint32_t TrackStrip(uint32_t triangle, uint32_t oldest, uint32_t middle, uint32_t* strip, uint32_t* triangles,
                        std::vector<uint8_t>& tags, bool reversed) const;
    void ConnectAllStrips(STRIPERRESULT& result);

    Ostra::Adjacencies* m_Adjacency = nullptr;
    std::vector<uint8_t> m_Tags;
    CustomArray* m_StripLengths = nullptr;
    CustomArray* m_StripIndices = nullptr;
    uint32_t m_TotalLength = 0;
    CustomArray* m_SingleStrip = nullptr;
};

int CountTrianglesInStrip(const uint16_t* strip, size_t count);
int CountTrianglesInStrip(const uint32_t* strip, size_t count);

// Writes at most outCount indices; returns how many were written.
size_t Destripify(const uint16_t* strip, size_t count, uint16_t* out, size_t outCount);
size_t Destripify(const uint16_t* strip, size_t count, uint32_t* out, size_t outCount);
size_t Destripify(const uint32_t* strip, size_t count, uint32_t* out, size_t outCount);
// Appends the strip's triangles to the end of `list`.
void Destripify(const uint16_t* strip, size_t count, std::vector<uint16_t>& list);
void Destripify(const uint16_t* strip, size_t count, std::vector<uint32_t>& list);
void Destripify(const uint32_t* strip, size_t count, std::vector<uint32_t>& list);

// One strip for indexCount / 3 triangles; false, with `strip` empty, for an empty list, a
// degenerate triangle or a non-manifold edge.
bool Stripify(const uint32_t* indices, uint32_t indexCount, std::vector<uint32_t>& strip);
