#pragma once
// The baked light probes' geometry: probe positions, the tetrahedral mesh over them (inner cells and
// the outer cells that close its hull towards infinity along per-probe hull rays), and the probe
// sets keyed by hash. The editor's bake produces it; the runtime only loads and walks it.
#include <cstdint>
#include <map>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Memory/vector_map.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Lighting/Base/ProbeRecords.h"
#include "Runtime/Lighting/Probes/ProbeStoredTypes.h"

// Probe-set maps order hashes as two little-endian unsigned 64-bit words, bytes 0 to 7 first.
struct ProbeHash128Less
{
    bool operator()(const Hash128& a, const Hash128& b) const;
};

// 3 rows by 4 columns kept column by column: element (r, c) is float r + 3c. Stored row by row as
// "e00" .. "e23".
struct Matrix3x4f
{
    float m_Data[12];

    float& Get(int row, int column) { return m_Data[row + 3 * column]; }
    const float& Get(int row, int column) const { return m_Data[row + 3 * column]; }

    static const char* GetTypeString() { return "Matrix3x4f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[3][4] = {
            {"e00", "e01", "e02", "e03"}, {"e10", "e11", "e12", "e13"}, {"e20", "e21", "e22", "e23"}};
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(Get(row, column), kNames[row][column]);
    }
};

// One cell of the mesh (80 bytes). An inner cell's matrix is the inverse of the corner differences
// (c0 - c3, c1 - c3, c2 - c3) in its 3x3 part; an outer cell (negative fourth index; corners 0 to 2
// are the hull triangle) holds per row an affine form of the point giving one coefficient of the
// polynomial in t that places the triangle: cubic for a fourth index of -1, quadratic otherwise.
// neighbors[i] is the cell across the face opposite corner i; an outer cell's neighbors[3] is the
// inner cell behind its hull triangle.
struct Tetrahedron
{
    int32_t indices[4];
    int32_t neighbors[4];
    Matrix3x4f matrix;

    static const char* GetTypeString() { return "Tetrahedron"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kIndexNames[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
        static const char* const kNeighborNames[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]",
                                                      "neighbors[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(indices[i], kIndexNames[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(neighbors[i], kNeighborNames[i]);
        transfer.Transfer(matrix, "matrix");
    }
};
static_assert(sizeof(Tetrahedron) == 80, "a cell is 80 bytes in memory");

struct ProbeSetTetrahedralization
{
    dynamic_array<Tetrahedron> m_Tetrahedra;
    dynamic_array<Vector3f> m_HullRays;

    ProbeSetTetrahedralization();

    void SetTetrahedra(const Tetrahedron* first, const Tetrahedron* last);
    void SetHullRays(const Vector3f* first, const Vector3f* last);
    // Frees both arrays.
    void Clear();
    // SpookyHash V2 (128 bits) chained over each cell's 80 bytes, then each hull ray's 12 bytes,
    // the two outputs of one call seeding the next, starting from zero seeds.
    Hash128 GetHash() const;

    static const char* GetTypeString() { return "ProbeSetTetrahedralization"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Tetrahedra, "m_Tetrahedra");
        transfer.Transfer(m_HullRays, "m_HullRays");
    }
};

// A named run of probes: the first probe and how many.
struct ProbeSetIndex
{
    Hash128 m_Hash;
    int32_t m_Offset = 0;
    int32_t m_Size = 0;

    static const char* GetTypeString() { return "ProbeSetIndex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Hash, "m_Hash");
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Size, "m_Size");
    }
};

// One value stored as a "staticvector" (a count, then that many values): a count of 0 keeps the
// default, of the values only the first is kept and the rest are skipped.
template<class T>
struct ProbeStaticValue
{
    T value;
};

template<class T>
struct SerializeTraits<ProbeStaticValue<T> >
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "staticvector"; }
    template<class TransferFunction>
    static void Transfer(ProbeStaticValue<T>& data, TransferFunction& transfer)
    {
        dynamic_array<T> values(kMemTempAlloc);
        if (!transfer.IsReading())
            values.push_back(data.value);
        transfer.TransferSTLStyleArray(values);
        if (transfer.IsReading() && !values.empty())
            data.value = values[0];
    }
};

// The baked occlusion of one light at one probe; the defaults match no light and occlude nothing.
struct LightProbeOcclusion
{
    ProbeStaticValue<int32_t> m_BakedLightIndex = {-2};
    ProbeStaticValue<float> m_Occlusion = {1.0f};

    int32_t GetBakedLightIndex() const { return m_BakedLightIndex.value; }
    float GetOcclusion() const { return m_Occlusion.value; }
    void Set(int32_t bakedLightIndex, float occlusion)
    {
        m_BakedLightIndex.value = bakedLightIndex;
        m_Occlusion.value = occlusion;
    }

    static const char* GetTypeString() { return "LightProbeOcclusion"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_BakedLightIndex, "m_BakedLightIndex");
        transfer.Transfer(m_Occlusion, "m_Occlusion");
    }
};

// Probe-set hash to index into the probe sets, sorted by hash; stored as a "map" of "pair"s.
typedef vector_map<Hash128, int32_t, ProbeHash128Less> ProbeSetHashMap;

template<>
struct SerializeTraits<ProbeSetHashMap>
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "map"; }
    template<class TransferFunction>
    static void Transfer(ProbeSetHashMap& data, TransferFunction& transfer)
    {
        // Through an ordered map of the same order, which every transfer kind handles; a stored
        // hash that occurs twice keeps its first entry.
        std::map<Hash128, int32_t, ProbeHash128Less> ordered;
        if (!transfer.IsReading())
            ordered.insert(data.begin(), data.end());
        transfer.TransferSTLStyleMap(ordered);
        if (transfer.IsReading())
        {
            data.clear();
            data.reserve(ordered.size());
            for (const auto& entry : ordered)
                data.insert(entry);
        }
    }
};

static_assert(alignof(LightProbeOcclusion) == 4, "probe contexts name the occlusion array with this alignment");

struct LightProbeData
{
    typedef ProbeSetHashMap NonTetrahedralizedMap;

    ProbeSetTetrahedralization m_Tetrahedralization;
    dynamic_array<ProbeSetIndex, 8> m_ProbeSets;
    dynamic_array<Vector3f> m_Positions;
    NonTetrahedralizedMap m_NonTetrahedralizedProbeSetIndexMap;

    LightProbeData();
    LightProbeData(const LightProbeData& other);
    // Copies the cells, hull rays, probe sets, positions and the non-tetrahedralized map.
    LightProbeData& operator=(const LightProbeData& other);

    int GetNumProbes() const { return (int)m_Positions.size(); }
    // The address of position `index` when it is a probe; false (position untouched) otherwise.
    bool GetPosition(int index, const Vector3f*& position) const;
    // Frees the cells, hull rays, probe sets and positions; the non-tetrahedralized map stays.
    void Clear();

    // Walks the mesh from the cell `hint` towards `position` until the point's weights in the
    // current cell are all non-negative, it bounces back to the cell it left two steps earlier, the
    // way on leaves the mesh, or every step is taken. `hint` becomes the cell the walk stopped in.
    void GetLightProbeInterpolationWeights(const Vector3f& position, int& hint, Vector4f& weights, float& t) const;

    static const char* GetTypeString() { return "LightProbeData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Tetrahedralization, "m_Tetrahedralization");
        transfer.Transfer(m_ProbeSets, "m_ProbeSets");
        transfer.Transfer(m_Positions, "m_Positions");
        transfer.Transfer(m_NonTetrahedralizedProbeSetIndexMap, "m_NonTetrahedralizedProbeSetIndexMap");
    }
};
