/*
 * Finds where a point lies in a tetrahedral mesh of light probes and gives the weights for
 * blending the probes around it. The walk starts at the caller's hint, weighs the point against
 * the current cell and crosses the face opposite the smallest weight until no weight is negative
 * or it cannot go on. Inner cells are weighed here through their stored matrix, outer ones by the
 * lookup's helper with the hull rays. The rest copies, frees and hashes the mesh and orders
 * probe-set hashes.
 */
#include "Runtime/Lighting/Probes/LightProbeData.h"

#include "Runtime/Foundation/Utilities/SpookyV2.h"
#include "Runtime/Lighting/Probes/LightProbeLookup.h"

namespace
{
uint64_t LittleEndianWord(const Hash128& hash, int word)
{
    // Shifting from byte 7 down leaves the word's first byte lowest on every platform: bytes 1, 2,
    // 0, 0, 0, 0, 0, 0 give 513.
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | hash.hashData.bytes[word * 8 + i];
    return value;
}

void StoreLittleEndianWord(Hash128& hash, int word, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        hash.hashData.bytes[word * 8 + i] = (unsigned char)(value >> (8 * i));
}

// Inner cell: rows 0 to 2 of the 3x3 part applied to (p - c3); the fourth weight completes 1.
Vector4f InnerCellWeights(const Tetrahedron& cell, const Vector3f& c3, const Vector3f& p)
{
    // At the fourth corner d is zero, so the weights come out as (0, 0, 0, 1).
    const Vector3f d = p - c3;
    const Matrix3x4f& m = cell.matrix;
    const float w0 = m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
    const float w1 = m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
    const float w2 = m.Get(2, 0) * d.x + m.Get(2, 1) * d.y + m.Get(2, 2) * d.z;
    return Vector4f(w0, w1, w2, 1.0f - w0 - w1 - w2);
}

// The face opposite the smallest weight; ties go to the higher corner.
int FaceOppositeSmallestWeight(const Vector4f& w)
{
    // A negative weight means the point lies beyond the face opposite that corner. For (0.5, -0.2,
    // -0.2, 0.9) the strict tests fail for corners 0 and 1, and the result is 2.
    if (w.x < w.y && w.x < w.z && w.x < w.w)
        return 0;
    if (w.y < w.z && w.y < w.w)
        return 1;
    if (w.z < w.w)
        return 2;
    return 3;
}
} // namespace

bool ProbeHash128Less::operator()(const Hash128& a, const Hash128& b) const
{
    // The second word counts only when the first ones are equal. Byte 1 outweighs byte 0, so a
    // first word of 255 sorts before one of 256.
    const uint64_t a0 = LittleEndianWord(a, 0), b0 = LittleEndianWord(b, 0);
    if (a0 != b0)
        return a0 < b0;
    return LittleEndianWord(a, 1) < LittleEndianWord(b, 1);
}

ProbeSetTetrahedralization::ProbeSetTetrahedralization() : m_Tetrahedra(kMemRenderer), m_HullRays(kMemRenderer)
{
}

void ProbeSetTetrahedralization::SetTetrahedra(const Tetrahedron* first, const Tetrahedron* last)
{
    m_Tetrahedra.assign(first, last);
}

void ProbeSetTetrahedralization::SetHullRays(const Vector3f* first, const Vector3f* last)
{
    m_HullRays.assign(first, last);
}

void ProbeSetTetrahedralization::Clear()
{
    // The old storage goes with the local array, and reusing the label keeps later allocations
    // under the same one.
    dynamic_array<Tetrahedron> noCells(m_Tetrahedra.get_memory_label());
    m_Tetrahedra.swap(noCells);
    dynamic_array<Vector3f> noRays(m_HullRays.get_memory_label());
    m_HullRays.swap(noRays);
}

Hash128 ProbeSetTetrahedralization::GetHash() const
{
    // Chaining makes the order of cells and rays part of the hash; an empty mesh gives all zeros.
    // Raw bytes can be hashed because a cell has no padding: 16 + 16 + 48 = 80.
    uint64_t hash1 = 0, hash2 = 0;
    for (const Tetrahedron& cell : m_Tetrahedra)
        SpookyHash::Hash128(&cell, sizeof(Tetrahedron), &hash1, &hash2);
    for (const Vector3f& ray : m_HullRays)
        SpookyHash::Hash128(&ray, sizeof(Vector3f), &hash1, &hash2);
    Hash128 result;
    StoreLittleEndianWord(result, 0, hash1);
    StoreLittleEndianWord(result, 1, hash2);
    return result;
}

LightProbeData::LightProbeData() : m_ProbeSets(kMemRenderer), m_Positions(kMemRenderer)
{
}

LightProbeData::LightProbeData(const LightProbeData& other) : LightProbeData()
{
    *this = other;
}

LightProbeData& LightProbeData::operator=(const LightProbeData& other)
{
    if (this == &other)
        return *this;
    m_Tetrahedralization.m_Tetrahedra = other.m_Tetrahedralization.m_Tetrahedra;
    m_Tetrahedralization.m_HullRays = other.m_Tetrahedralization.m_HullRays;
    m_ProbeSets = other.m_ProbeSets;
    m_Positions = other.m_Positions;
    m_NonTetrahedralizedProbeSetIndexMap = other.m_NonTetrahedralizedProbeSetIndexMap;
    return *this;
}

bool LightProbeData::GetPosition(int index, const Vector3f*& position) const
{
    // As unsigned, -1 becomes 4294967295, so one comparison rejects negative indices too.
    if ((unsigned)index >= (unsigned)m_Positions.size())
        return false;
    // The pointer leads into m_Positions and is valid only until that array is changed or freed.
    position = &m_Positions[index];
    return true;
}

void LightProbeData::Clear()
{
    m_Tetrahedralization.Clear();
    dynamic_array<ProbeSetIndex, 8> noSets(m_ProbeSets.get_memory_label());
    m_ProbeSets.swap(noSets);
    dynamic_array<Vector3f> noPositions(m_Positions.get_memory_label());
    m_Positions.swap(noPositions);
}

void LightProbeData::GetLightProbeInterpolationWeights(const Vector3f& position, int& hint, Vector4f& weights,
                                                       float& t) const
{
    const dynamic_array<Tetrahedron>& cells = m_Tetrahedralization.m_Tetrahedra;
    const int count = (int)cells.size();
    // A hint of -1, as left by a failed lookup, restarts at cell 0.
    if (hint < 0 || hint >= count)
        hint = 0;
    int leftLast = -1, leftBefore = -1;
    for (int step = 0; step < count; ++step)
    {
        const Tetrahedron& cell = cells[hint];
        if (cell.indices[3] >= 0)
        {
            const Vector3f* c3 = nullptr;
            if (!GetPosition(cell.indices[3], c3))
            {
                // A corner the data does not have: the cell cannot place the point.
                weights = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
                hint = -1;
                return;
            }
            weights = InnerCellWeights(cell, *c3, position);
        }
        else
        {
            const Vector3f* corners[3] = {nullptr, nullptr, nullptr};
            bool present = true;
            for (int i = 0; i < 3 && present; ++i)
                present = GetPosition(cell.indices[i], corners[i]);
            // Only an outer cell passes t on; an inner cell leaves it untouched.
            if (!present || !GetBarycentricCoordinatesForOuterCell(corners, m_Tetrahedralization.m_HullRays, position,
                                                                   cell, weights, t))
            {
                weights = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
                hint = -1;
                return;
            }
        }

        if (weights.x >= 0.0f && weights.y >= 0.0f && weights.z >= 0.0f && weights.w >= 0.0f)
            return;
        // Back in the cell left two steps ago: the walk bounces between two cells.
        if (hint == leftBefore)
            return;
        const int next = cell.neighbors[FaceOppositeSmallestWeight(weights)];
        // No cell across that face (or a link outside the mesh): the point is as close as it gets.
        if (next < 0 || next >= count)
            return;
        leftBefore = leftLast;
        leftLast = hint;
        hint = next;
    }
}
