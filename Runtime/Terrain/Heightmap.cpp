/*
 * Keeps a terrain's height samples in one grid, stored as rows along X, and derives from it
 * heights, normals, patch meshes, per-patch error and bounds tables, and a PhysX height field. The
 * grid splits into patches of 17 by 17 samples at several levels, each level doubling the sample
 * step, and the tables are flat arrays ordered from the finest level to the single root patch.
 * Edits follow one path: samples or scale change, then the tables where they depend on it, then
 * the physics field, then the linked shapes, and the owner is told last. That order matters
 * because rebuilding the field releases the old one, so shapes have to be recreated after it.
 * Reads outside the grid mostly repeat the edge sample, except where a renderer supplies
 * neighbouring terrains.
 */
#include "Runtime/Terrain/Heightmap.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/PhysicsInterface.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"

namespace
{
inline int Clamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The fast normalisation: one reciprocal square root, no zero guard needed for these normals (y is 8).
inline Vector3f FastNormalize(const Vector3f& v)
{
    return v * (1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
}

// Smallest power of two that is not below v: 5 gives 8 and 8 stays 8. Zero stays zero, which
// HighestBit then turns into -1. v must not exceed 2^31, since the shifted value would drop to
// zero and the loop would not end.
int NextPowerOfTwo(unsigned v)
{
    if (v == 0)
        return 0;
    unsigned p = 1;
    while (p < v)
        p <<= 1;
    return (int)p;
}

// Position of the top set bit, so for a power of two its exponent: 32 gives 5. Zero has no set bit
// and gives -1.
int HighestBit(unsigned v)
{
    int bit = -1;
    while (v != 0)
    {
        ++bit;
        v >>= 1;
    }
    return bit;
}

// Sums the patches of all levels, where level 0 has 2^levels patches per side and each further
// level half as many. For levels = 2 that is 16 + 4 + 1 = 21.
inline int PatchesUpTo(int levels)
{
    int count = 0;
    for (int level = 0; level <= levels; ++level)
    {
        const int n = 1 << (levels - level);
        count += n * n;
    }
    return count;
}
} // namespace

// Starts without samples: width and height stay zero until a grid is allocated or loaded, and the
// lookups treat the empty array as flat ground.
Heightmap::Heightmap(TerrainData* owner)
    : m_Owner(owner), m_Heights(kMemTerrain), m_PrecomputedError(kMemTerrain), m_MinMaxPatchHeights(kMemTerrain),
      m_Width(0), m_Height(0), m_Levels(0), m_Thickness(1.0f), m_Scale(1.0f, 1.0f, 1.0f), m_ShapeUsers(kMemTerrain)
{
}

// The users outlive this map, so their back pointers are cleared here; a later Unlink then returns
// at once instead of reaching into a destroyed list.
Heightmap::~Heightmap()
{
    for (HeightmapShapeUser* user : m_ShapeUsers)
        user->m_LinkedHeightmap = nullptr;
    m_ShapeUsers.clear();
    CleanupPhysics();
}

// Puts this user first in the map's list, leaving any map it was linked to before. A user already
// in front returns early, so repeated calls neither duplicate the entry nor reorder the list.
void HeightmapShapeUser::LinkToFront(Heightmap& heightmap)
{
    if (m_LinkedHeightmap == &heightmap && !heightmap.m_ShapeUsers.empty() && heightmap.m_ShapeUsers[0] == this)
        return;
    Unlink();
    heightmap.m_ShapeUsers.insert(heightmap.m_ShapeUsers.begin(), this);
    m_LinkedHeightmap = &heightmap;
}

// Removes this user from its map's list and clears the pointer, keeping both sides of the link in
// step. Without a link it does nothing.
void HeightmapShapeUser::Unlink()
{
    if (m_LinkedHeightmap == nullptr)
        return;
    dynamic_array<HeightmapShapeUser*>& users = m_LinkedHeightmap->m_ShapeUsers;
    users.erase(std::remove(users.begin(), users.end(), this), users.end());
    m_LinkedHeightmap = nullptr;
}

// Builds the field on first request. The result is null when there is no physics module or
// BuildDesc refuses the grid, and the next call then tries again.
physx::PxHeightField* Heightmap::GetPxHeightField()
{
    if (m_HeightField == nullptr)
        CreatePhysics();
    return m_HeightField;
}

// Describes the samples without taking ownership: the descriptor only points at the buffer, so the
// buffer has to live until PhysX has read it. Shared by the full build and by partial updates,
// which pass the size of their block instead of the grid's.
void Heightmap::InitPxHeightFieldDesc(physx::PxHeightFieldDesc& desc, int rows, int columns, physx::PxHeightFieldSample* samples) const
{
    desc.nbRows = (physx::PxU32)rows;
    desc.nbColumns = (physx::PxU32)columns;
    desc.format = physx::PxHeightFieldFormat::eS16_TM;
    desc.samples.data = samples;
    desc.samples.stride = sizeof(physx::PxHeightFieldSample);
    // The sign is flipped here: the constructor's thickness of 1 reaches PhysX as -1.
    desc.thickness = -m_Thickness;
    desc.convexEdgeThreshold = 4.0f;
    desc.flags = 0;
}

// Fills a descriptor for the whole grid from a temporary buffer. When it returns true the caller
// owns that buffer and has to pass the descriptor to FreeDescSamples; when it returns false
// nothing was allocated for the caller.
bool Heightmap::BuildDesc(physx::PxHeightFieldDesc& desc) const
{
    const unsigned long long count = (unsigned long long)m_Width * (unsigned long long)m_Height;
    // A grid without samples yet (or one a load left inconsistent) has no field, and nothing to say.
    if (m_Width < 2 || m_Height < 2 || count != m_Heights.size())
        return false;
    // The size is worked out in 64 bits and checked before it is narrowed to size_t, so a huge
    // grid takes the out-of-memory path rather than wrapping to a small allocation.
    const unsigned long long bytes = count * sizeof(physx::PxHeightFieldSample);
    void* memory = bytes < (unsigned long long)SIZE_MAX / 2
                       ? malloc_internal((size_t)bytes, 4, kMemTempAlloc, kAllocNullOnFailure, __FILE__, __LINE__)
                       : nullptr;
    if (memory == nullptr)
    {
        DebugStringToFile(Format("Insufficient memory for allocating terrain physics data of %lld bytes", (long long)bytes), 0,
                          __FILE__, __LINE__, kLogModeError, m_Owner != nullptr ? m_Owner->GetInstanceID() : 0);
        return false;
    }
    physx::PxHeightFieldSample* samples = static_cast<physx::PxHeightFieldSample*>(memory);
    // Rows along X, columns along Z: the grid's own order. Material 0 with the tessellation bit.
    for (size_t i = 0; i < (size_t)count; ++i)
    {
        samples[i].height = m_Heights[i];
        samples[i].materialIndex0 = 0x80;
        samples[i].materialIndex1 = 0;
    }
    InitPxHeightFieldDesc(desc, m_Width, m_Height, samples);
    return true;
}

// Releases the buffer BuildDesc allocated, with the same memory label. Clearing the pointer makes
// a second call harmless.
void Heightmap::FreeDescSamples(physx::PxHeightFieldDesc& desc)
{
    if (desc.samples.data != nullptr)
        free_alloc_internal(const_cast<void*>(desc.samples.data), kMemTempAlloc);
    desc.samples.data = nullptr;
}

// Replaces the field with one built from the current samples. Without a physics module the
// existing field stays; once past that test the old field is released first, so a grid BuildDesc
// refuses leaves none. Shapes still using the old field need RecreateShapes afterwards.
void Heightmap::CreatePhysics()
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return;
    CleanupPhysics();
    physx::PxHeightFieldDesc desc;
    if (!BuildDesc(desc))
        return;
    m_HeightField = static_cast<physx::PxHeightField*>(physics->CreateNxHeightField(&desc));
    FreeDescSamples(desc);
}

// Rebuilds only a field that already exists. If nobody has asked for one, the work is left to
// GetPxHeightField, which will read the samples as they are then.
void Heightmap::UpdatePhysics()
{
    if (m_HeightField != nullptr)
        CreatePhysics();
}

// Drops this map's reference and clears the pointer, so the next GetPxHeightField builds afresh.
void Heightmap::CleanupPhysics()
{
    // Released directly: the physics module may already be gone when the last asset is.
    if (m_HeightField != nullptr)
        m_HeightField->release();
    m_HeightField = nullptr;
}

void Heightmap::RecreateShapes()
{
    // A user moves itself to the front as it builds: walk a copy, skipping users that left meanwhile.
    dynamic_array<HeightmapShapeUser*> users(m_ShapeUsers);
    for (HeightmapShapeUser* user : users)
        if (std::find(m_ShapeUsers.begin(), m_ShapeUsers.end(), user) != m_ShapeUsers.end())
            user->RecreateHeightmapShape();
}

void Heightmap::NotifyOwner(int flags)
{
    if (m_Owner != nullptr)
        m_Owner->NotifyUsers((TerrainData::ChangedFlags)flags);
}

// Coordinates are clamped separately, so a position outside the grid reads the nearest edge
// sample. Samples run along Z within a row and rows follow along X: in a 33 by 33 grid, x = 2 and
// z = 3 is index 2 * 33 + 3 = 69. The final bound test covers an array shorter than the stated
// size.
int16_t Heightmap::GetRawHeight(int x, int z) const
{
    if (m_Heights.empty())
        return 0;
    x = Clamp(x, 0, m_Width - 1);
    z = Clamp(z, 0, m_Height - 1);
    const size_t index = (size_t)x * (size_t)m_Height + (size_t)z;
    return index < m_Heights.size() ? m_Heights[index] : m_Heights.back();
}

// Converts a sample to terrain units: kMaxHeight maps to the full m_Scale.y and 0 to the ground
// level.
float Heightmap::GetHeight(int x, int z) const
{
    return (float)GetRawHeight(x, z) * m_Scale.y / (float)kMaxHeight;
}

// Writes heights as fractions of kMaxHeight, without m_Scale.y. The output has its rows along Z,
// transposed against the grid's own order; SetHeights takes its input in the same layout.
void Heightmap::GetHeights(int x0, int z0, int width, int height, float* out) const
{
    if (m_Heights.empty())
    {
        std::fill(out, out + (size_t)width * height, 0.0f);
        return;
    }
    const float inv = 1.0f / (float)kMaxHeight;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
        {
            const long long index = (long long)(x0 + i) * m_Height + (z0 + j);
            const int16_t s = (index >= 0 && index < (long long)m_Heights.size()) ? m_Heights[(size_t)index] : m_Heights.back();
            out[j * width + i] = (float)s * inv;
        }
}

// Copies raw samples in the grid's own order, with rows along X and height entries in each, unlike
// the transposed block of GetHeights. Parts of the block outside the grid repeat the edge samples.
void Heightmap::ExtractRawHeightData(dynamic_array<int16_t>& out, int x0, int z0, int width, int height) const
{
    out.resize_uninitialized((size_t)width * height);
    for (int i = 0; i < width; ++i)
        for (int j = 0; j < height; ++j)
            out[(size_t)i * height + j] = GetRawHeight(x0 + i, z0 + j);
}

// Takes u and v as fractions of the terrain's extent and returns the height on the triangle under
// that point, rather than a bilinear blend. A position that is not finite counts as 0.
float Heightmap::GetInterpolatedHeight(float u, float v) const
{
    const float x = u * (float)(m_Width - 1), z = v * (float)(m_Height - 1);
    // Far outside the grid the clamp below picks the edge; keep the integer conversion defined.
    const float xc = std::isfinite(x) ? std::max(-1.0f, std::min(x, (float)m_Width)) : 0.0f;
    const float zc = std::isfinite(z) ? std::max(-1.0f, std::min(z, (float)m_Height)) : 0.0f;
    const int ix = (int)xc, iz = (int)zc;
    const float fx = xc - (float)ix, fz = zc - (float)iz;
    const float h00 = GetHeight(ix, iz), h10 = GetHeight(ix + 1, iz);
    const float h01 = GetHeight(ix, iz + 1), h11 = GetHeight(ix + 1, iz + 1);
    // The cell is split along the diagonal from (0,0) to (1,1), and each half is a plane through
    // three corners. With h00 = 0, h10 = 1, h11 = 4, fx = 0.75 and fz = 0.25, the first half gives
    // 0 + 0.75 + 0.75 = 1.5. On the diagonal both formulas agree, so the surface has no step
    // there.
    if (fx > fz)
        return h00 + (h10 - h00) * fx + (h11 - h10) * fz;
    return h00 + (h11 - h01) * fx + (h01 - h00) * fz;
}

// The same diagonal split as GetInterpolatedHeight, for four given corners in the order (0,0),
// (1,0), (0,1), (1,1). Despite the name, the fourth corner has no influence on the result in
// either half.
float Heightmap::Bilerp(const float* c, float u, float v)
{
    if (u > v)
        return c[0] + (c[1] - c[0]) * u + (c[3] - c[1]) * v;
    return c[0] + (c[3] - c[2]) * u + (c[2] - c[0]) * v;
}

// Builds the normal from the eight samples around (x, z), weighted 1, 2, 1 on each side. The
// samples must cover width times height entries, since only the coordinates are clamped.
Vector3f Heightmap::CalculateNormalSobel(int x, int z, int width, int height, const int16_t* samples, const Vector3f& scale)
{
    auto h = [&](int sx, int sz) {
        sx = Clamp(sx, 0, width - 1);
        sz = Clamp(sz, 0, height - 1);
        return (float)samples[(size_t)sx * height + sz] * scale.y / (float)kMaxHeight;
    };
    const float a = h(x - 1, z - 1), b = h(x - 1, z), c = h(x - 1, z + 1);
    const float d = h(x + 1, z - 1), e = h(x + 1, z), f = h(x + 1, z + 1);
    const float g = h(x, z - 1), hh = h(x, z + 1);
    const float sx = (d + 2 * e + f) - (a + 2 * b + c);
    const float sz = (c + 2 * hh + f) - (a + 2 * g + d);
    // The weights add up to 4 and the two sides lie two samples apart, so a sum is 8 times the
    // rise per sample; the fixed y of 8 balances that. A slope rising 1 per sample at spacing 1
    // gives (-8, 8, 0), a 45 degree tilt.
    return FastNormalize(Vector3f(-sx / scale.x, 8.0f, -sz / scale.z));
}

// The static version reads the array without testing its length, so an empty or short grid is
// answered here with a straight-up normal.
Vector3f Heightmap::CalculateNormalSobel(int x, int z) const
{
    if (m_Heights.empty() || m_Heights.size() < (size_t)m_Width * (size_t)m_Height)
        return Vector3f(0, 1, 0);
    return CalculateNormalSobel(x, z, m_Width, m_Height, m_Heights.data(), m_Scale);
}

// Looks up a height that may lie past this map's border, stepping into the adjoining terrain when
// there is one. The renderer has to be the one this map belongs to, as the neighbours are taken
// from it. With no renderer or neighbour, GetHeight clamps to the edge instead.
float Heightmap::GetHeightRespectingNeighbors(int x, int z, const TerrainRenderer* renderer) const
{
    const Heightmap* map = this;
    if (renderer != nullptr)
    {
        auto counts = [](const TerrainRenderer* r) -> const Heightmap* {
            if (r == nullptr)
                return nullptr;
            TerrainData* data = r->GetTerrainData();
            return data != nullptr ? &data->GetHeightmap() : nullptr;
        };
        const TerrainRenderer* current = renderer;
        if (x < 0)
            if (const Heightmap* left = counts(current->GetNeighbor(TerrainRenderer::kLeft)))
            {
                current = current->GetNeighbor(TerrainRenderer::kLeft);
                map = left;
                // Adjoining terrains share their border samples, so the shift is the width less
                // one: with 33 samples, x = -1 becomes 31 in the left map, whose sample 32 is the
                // same edge as 0 here.
                x += left->m_Width - 1;
            }
        if (x >= map->m_Width)
            if (const Heightmap* right = counts(current->GetNeighbor(TerrainRenderer::kRight)))
            {
                // The shift uses the map being left, so it has to come before map is replaced.
                // With 33 samples, x = 33 becomes 1 in the right map.
                x -= map->m_Width - 1;
                current = current->GetNeighbor(TerrainRenderer::kRight);
                map = right;
            }
        // The Z step starts from the terrain reached by the X step, so a corner sample is found
        // diagonally through the side neighbour.
        if (z < 0)
            if (const Heightmap* bottom = counts(current->GetNeighbor(TerrainRenderer::kBottom)))
            {
                current = current->GetNeighbor(TerrainRenderer::kBottom);
                map = bottom;
                z += bottom->m_Height - 1;
            }
        if (z >= map->m_Height)
            if (const Heightmap* top = counts(current->GetNeighbor(TerrainRenderer::kTop)))
            {
                z -= map->m_Height - 1;
                map = top;
            }
    }
    return map->GetHeight(x, z);
}

// The same Sobel sums as CalculateNormalSobel, but with samples taken across the border, so that
// normals along a seam reflect the terrain on both sides. The spacing is this map's own, even for
// samples read from a neighbour.
Vector3f Heightmap::CalculateNormalSobelRespectingNeighbors(int x, int z, const TerrainRenderer* renderer) const
{
    auto h = [&](int sx, int sz) { return GetHeightRespectingNeighbors(sx, sz, renderer); };
    const float a = h(x - 1, z - 1), b = h(x - 1, z), c = h(x - 1, z + 1);
    const float d = h(x + 1, z - 1), e = h(x + 1, z), f = h(x + 1, z + 1);
    const float g = h(x, z - 1), hh = h(x, z + 1);
    const float sx = (d + 2 * e + f) - (a + 2 * b + c);
    const float sz = (c + 2 * hh + f) - (a + 2 * g + d);
    return FastNormalize(Vector3f(-sx / m_Scale.x, 8.0f, -sz / m_Scale.z));
}

// Blends the normals of the cell's four corners bilinearly, so shading varies smoothly where the
// height itself uses two flat triangles. Only this map's samples are used, with no look at
// neighbours.
Vector3f Heightmap::GetInterpolatedNormal(float u, float v) const
{
    const float x = u * (float)(m_Width - 1), z = v * (float)(m_Height - 1);
    const float xc = std::isfinite(x) ? std::max(-1.0f, std::min(x, (float)m_Width)) : 0.0f;
    const float zc = std::isfinite(z) ? std::max(-1.0f, std::min(z, (float)m_Height)) : 0.0f;
    const int ix = (int)xc, iz = (int)zc;
    const float fx = xc - (float)ix, fz = zc - (float)iz;
    const Vector3f n00 = CalculateNormalSobel(ix, iz), n10 = CalculateNormalSobel(ix + 1, iz);
    const Vector3f n01 = CalculateNormalSobel(ix, iz + 1), n11 = CalculateNormalSobel(ix + 1, iz + 1);
    const Vector3f a = n00 * (1 - fx) + n10 * fx, b = n01 * (1 - fx) + n11 * fx;
    // A blend of unit vectors is shorter than 1 when they differ, so the length is restored.
    return FastNormalize(a * (1 - fz) + b * fz);
}

// Angle between the normal and straight up, in degrees: flat ground gives 0, and a normal with y
// near 0.7071 gives 45.
float Heightmap::GetSteepness(float u, float v) const
{
    // Rounding can leave y slightly above 1, for which acos would return NaN.
    const float y = std::max(-1.0f, std::min(1.0f, GetInterpolatedNormal(u, v).y));
    return std::acos(y) * 180.0f / 3.14159265358979f;
}

// A row of m_Width samples spans m_Width - 1 intervals, so this is the inverse of the division in
// SetSize. The y part is the full height range, not the highest sample present.
Vector3f Heightmap::GetSize() const
{
    return Vector3f((float)(m_Width - 1) * m_Scale.x, m_Scale.y, (float)(m_Height - 1) * m_Scale.z);
}

// Skips all patches of the finer levels, then counts along X within rows of constant pz. With
// m_Levels = 2, patch (1, 0) of level 1 is 16 + 0 * 2 + 1 = 17. The coordinates are not checked;
// callers test the index against their table.
int Heightmap::GetPatchIndex(int px, int pz, int level) const
{
    int index = 0;
    for (int k = 0; k < level; ++k)
    {
        const int n = 1 << (m_Levels - k);
        index += n * n;
    }
    return index + pz * (1 << (m_Levels - level)) + px;
}

int Heightmap::GetTotalPatchCount() const
{
    return PatchesUpTo(m_Levels);
}

// Undoes GetPatchIndex by subtracting whole levels until the index fits. With m_Levels = 2, index
// 17 leaves 1 after the 16 finest patches, giving px = 1, pz = 0 and 2 patches per side. For an
// index past the last patch the outputs stay unset.
void Heightmap::GetPatchRegion(int index, int& px, int& pz, int& patchesPerSide) const
{
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int n = 1 << (m_Levels - level);
        if (index < n * n)
        {
            px = index % n;
            pz = index / n;
            patchesPerSide = n;
            return;
        }
        index -= n * n;
    }
}

// Reads the stored error in terrain height units. It is infinite for a patch whose update was
// delayed, until RecomputeInvalidPatches runs, and 0 for an index outside the table.
float Heightmap::GetMaximumHeightError(int px, int pz, int level) const
{
    const int index = GetPatchIndex(px, pz, level);
    return index >= 0 && (size_t)index < m_PrecomputedError.size() ? m_PrecomputedError[index] : 0.0f;
}

// Reads the samples a patch keeps at this level, 2^level apart. Patch 1 of level 1 starts at
// sample 32 and ends at 64, which is also the first of patch 2, so neighbouring patches share
// their edges.
void Heightmap::GetPatchData(int px, int pz, int level, float* out) const
{
    const int step = 1 << level;
    for (int i = 0; i < kPatchSize; ++i)
        for (int j = 0; j < kPatchSize; ++j)
            out[i * kPatchSize + j] = GetHeight(step * (16 * px + i), step * (16 * pz + j));
}

// Bilinear height inside a 17 by 17 patch, where u and v are scaled by 17, so the last sample sits
// at 16/17. The caller divides by 17 times the step to match: at step 2, fine row 3 gives u =
// 3/34, hence x = 1.5, halfway between coarse rows 1 and 2.
float Heightmap::InterpolatePatchHeight(const float* patch, float u, float v) const
{
    const float x = u * 17.0f, z = v * 17.0f;
    const int ix = std::min((int)x, 16), iz = std::min((int)z, 16);
    const float fx = x - (float)ix, fz = z - (float)iz;
    const int ix1 = std::min(ix + 1, 16), iz1 = std::min(iz + 1, 16);
    auto p = [&](int a, int b) { return patch[a * 17 + b]; };
    return ((1 - fx) * p(ix, iz) + fx * p(ix1, iz)) * (1 - fz) + ((1 - fx) * p(ix, iz1) + fx * p(ix1, iz1)) * fz;
}

// Finds the largest vertical gap between the full-resolution samples and the surface interpolated
// from the patch's coarse ones. Level 0 keeps every sample, so its error is zero.
float Heightmap::ComputeMaximumHeightError(int px, int pz, int level) const
{
    if (level == 0)
        return 0.0f;
    const int step = 1 << level;
    const int sx = 16 * px * step, sz = 16 * pz * step;
    const bool whole = m_Heights.size() >= (size_t)m_Width * (size_t)m_Height;
    // Reading in place has no clamping, so a patch reaching past the grid, or a grid with too few
    // samples, goes through the slower lookup.
    if (!whole || sx < 0 || sz < 0 || sx + 16 * step >= m_Width || sz + 16 * step >= m_Height)
        return ComputeMaximumHeightErrorClamped(px, pz, level);
    // Inside the grid: the raw samples are read in place and the error taken in sample units,
    // scaled once. Each fine row first blends its two coarse rows, then every fine sample only
    // interpolates between two neighbours of that blended row.
    const int16_t* samples = m_Heights.data();
    const size_t rowStride = (size_t)m_Height;
    const float invStep = 1.0f / (float)step;
    float coarse[kPatchSize * kPatchSize];
    for (int i = 0; i < kPatchSize; ++i)
    {
        const int16_t* row = samples + (size_t)(sx + i * step) * rowStride + sz;
        for (int j = 0; j < kPatchSize; ++j)
            coarse[i * kPatchSize + j] = (float)row[j * step];
    }
    float error = 0.0f;
    float blended[kPatchSize];
    for (int i = 0; i <= 16 * step; ++i)
    {
        // The last fine row belongs to the last cell rather than to a seventeenth one, which would
        // read past the coarse array. At level 1, row 32 gives 16, held at 15, and fx = (32 - 30)
        // / 2 = 1.
        const int ix = std::min(i >> level, 15);
        const float fx = (float)(i - ix * step) * invStep;
        const float* a = coarse + ix * kPatchSize;
        const float* b = a + kPatchSize;
        for (int j = 0; j < kPatchSize; ++j)
            blended[j] = a[j] + (b[j] - a[j]) * fx;
        const int16_t* fine = samples + (size_t)(sx + i) * rowStride + sz;
        for (int c = 0; c < 16; ++c)
        {
            const float lo = blended[c], slope = (blended[c + 1] - lo) * invStep;
            const int16_t* f = fine + c * step;
            for (int k = 0; k < step; ++k)
                error = std::max(error, std::fabs((float)f[k] - (lo + slope * (float)k)));
        }
        // The loop above covers each cell up to but not including its right edge, so the patch's
        // final column is compared here.
        error = std::max(error, std::fabs((float)fine[16 * step] - blended[16]));
    }
    return error * std::fabs(m_Scale.y) / (float)kMaxHeight;
}

// Measures the same error in terrain units through clamped lookups, so it works for patches that
// extend beyond the samples.
float Heightmap::ComputeMaximumHeightErrorClamped(int px, int pz, int level) const
{
    const int step = 1 << level;
    float patch[kPatchSize * kPatchSize];
    GetPatchData(px, pz, level, patch);
    float error = 0.0f;
    const float denominator = 17.0f * (float)step;
    for (int i = 0; i <= 16 * step; ++i)
        for (int j = 0; j <= 16 * step; ++j)
        {
            const float coarse = InterpolatePatchHeight(patch, (float)i / denominator, (float)j / denominator);
            const float fine = GetHeight(16 * px * step + i, 16 * pz * step + j);
            error = std::max(error, std::fabs(fine - coarse));
        }
    return error;
}

// Stores the lowest and highest of the patch's 17 by 17 samples at its level as fractions of
// m_Scale.y. CalculateBounds multiplies by the scale again, so the entries do not depend on the
// height scale.
void Heightmap::RecalculateMinMaxHeight(int px, int pz, int level)
{
    const int index = GetPatchIndex(px, pz, level);
    if (index < 0 || (size_t)(2 * index + 1) >= m_MinMaxPatchHeights.size())
        return;
    float patch[kPatchSize * kPatchSize];
    GetPatchData(px, pz, level, patch);
    float lo = patch[0], hi = patch[0];
    for (float h : patch)
    {
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    }
    // A zero height range keeps the stored range at zero rather than dividing by it.
    const float inv = m_Scale.y != 0.0f ? 1.0f / m_Scale.y : 0.0f;
    m_MinMaxPatchHeights[2 * index] = lo * inv;
    m_MinMaxPatchHeights[2 * index + 1] = hi * inv;
}

// Refreshes the error and height range of the patches, on all levels, that a changed block can
// touch. With forceInvalid the costly error is only marked infinite for RecomputeInvalidPatches,
// while the height range is still updated at once. Tables of the wrong size are left alone.
void Heightmap::PrecomputeError(int x0, int z0, int width, int height, bool forceInvalid)
{
    if (m_PrecomputedError.size() != (size_t)GetTotalPatchCount())
        return;
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int step = 1 << level, n = 1 << (m_Levels - level);
        for (int pz = 0; pz < n; ++pz)
            for (int px = 0; px < n; ++px)
            {
                const int sx = 16 * px * step, sz = 16 * pz * step;
                // The test reaches one step past the patch, whose last sample is at sx + 16 *
                // step. On level 0, a change at x = 33 still refreshes the patch covering 16 to
                // 32.
                if (sx + 17 * step < x0 || sx > x0 + width || sz + 17 * step < z0 || sz > z0 + height)
                    continue;
                m_PrecomputedError[GetPatchIndex(px, pz, level)] =
                    forceInvalid ? std::numeric_limits<float>::infinity() : ComputeMaximumHeightError(px, pz, level);
                RecalculateMinMaxHeight(px, pz, level);
            }
    }
}

// Finishes the errors that delayed edits left open and lists the flat indices of those patches,
// which GetPatchRegion can turn back into coordinates. The list is cleared first, so it names only
// this call's patches.
void Heightmap::RecomputeInvalidPatches(dynamic_array<int>& recomputed)
{
    recomputed.clear();
    if (m_PrecomputedError.size() != (size_t)GetTotalPatchCount())
        return;
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int n = 1 << (m_Levels - level);
        for (int pz = 0; pz < n; ++pz)
            for (int px = 0; px < n; ++px)
            {
                const int index = GetPatchIndex(px, pz, level);
                // Greater than FLT_MAX holds for positive infinity alone, the mark set by
                // PrecomputeError.
                if (!(m_PrecomputedError[index] > FLT_MAX))
                    continue;
                m_PrecomputedError[index] = ComputeMaximumHeightError(px, pz, level);
                RecalculateMinMaxHeight(px, pz, level);
                recomputed.push_back(index);
            }
    }
}

// Box of a patch relative to the terrain's origin, in scaled units. Without a stored range the box
// lies flat at height 0.
AABB Heightmap::CalculateBounds(int px, int pz, int level) const
{
    const int index = GetPatchIndex(px, pz, level);
    float lo = 0.0f, hi = 0.0f;
    if (index >= 0 && (size_t)(2 * index + 1) < m_MinMaxPatchHeights.size())
    {
        lo = m_MinMaxPatchHeights[2 * index];
        hi = m_MinMaxPatchHeights[2 * index + 1];
    }
    const float span = (float)((1 << level) * 16);
    const Vector3f mn((float)px * span * m_Scale.x, lo * m_Scale.y, (float)pz * span * m_Scale.z);
    const Vector3f mx((float)(px + 1) * span * m_Scale.x, hi * m_Scale.y, (float)(pz + 1) * span * m_Scale.z);
    Vector3f extent = (mx - mn) * 0.5f;
    // A level patch would have a box with no thickness; this small half-height keeps it from being
    // degenerate.
    extent.y = std::max(extent.y, 0.0001f);
    return AABB((mn + mx) * 0.5f, extent);
}

// The coarsest level has a single patch that covers the whole grid.
AABB Heightmap::CalculateBounds() const
{
    return CalculateBounds(0, 0, m_Levels);
}

// Writes 17 by 17 positions, with Z varying fastest. The stride is in bytes, so the positions can
// sit inside an interleaved vertex; the buffer must have room for all of them.
void Heightmap::FillPatchVertices(Vector3f* positions, size_t positionStride, int px, int pz, int level) const
{
    const int step = 1 << level;
    char* out = reinterpret_cast<char*>(positions);
    const int x0 = 16 * px * step, z0 = 16 * pz * step;
    // The far corner is tested as well, so when this holds no sample of the patch needs clamping
    // and each row can be read by pointer.
    const bool inside = m_Heights.size() >= (size_t)m_Width * (size_t)m_Height && x0 >= 0 && z0 >= 0 &&
                        x0 + 16 * step < m_Width && z0 + 16 * step < m_Height;
    for (int i = 0; i < kPatchSize; ++i)
    {
        const int x = x0 + i * step;
        const int16_t* row = inside ? m_Heights.data() + (size_t)x * (size_t)m_Height + z0 : nullptr;
        for (int j = 0; j < kPatchSize; ++j, out += positionStride)
        {
            const int z = z0 + j * step;
            const int16_t raw = inside ? row[j * step] : GetRawHeight(x, z);
            *reinterpret_cast<Vector3f*>(out) = Vector3f((float)x * m_Scale.x, (float)raw * m_Scale.y / (float)kMaxHeight, (float)z * m_Scale.z);
        }
    }
}

// Adds normals and texture coordinates to the positions in the same vertex order. The coordinates
// run from 0 to 1 over the whole terrain, not over the patch, so they meet at patch edges.
void Heightmap::FillPatchVertices(Vector3f* positions, size_t positionStride, Vector3f* normals, size_t normalStride,
                                  float* uvs, size_t uvStride, int px, int pz, int level,
                                  const TerrainRenderer* renderer) const
{
    FillPatchVertices(positions, positionStride, px, pz, level);
    const int step = 1 << level;
    // A grid one sample wide has no interval to divide by, so its coordinate stays 0.
    const float invW = m_Width > 1 ? 1.0f / (float)(m_Width - 1) : 0.0f;
    const float invH = m_Height > 1 ? 1.0f / (float)(m_Height - 1) : 0.0f;
    const float u0 = (float)(px * step * 16) * invW, v0 = (float)(pz * step * 16) * invH;
    const bool whole = m_Heights.size() >= (size_t)m_Width * (size_t)m_Height;
    // Turns a difference in raw samples into a slope: terrain height per raw unit, over the sample
    // spacing. Applied to the integer sums below, it gives the same normal as scaling each height
    // first.
    const float toSlopeX = m_Scale.y / (float)kMaxHeight / m_Scale.x, toSlopeZ = m_Scale.y / (float)kMaxHeight / m_Scale.z;
    char* n = reinterpret_cast<char*>(normals);
    char* t = reinterpret_cast<char*>(uvs);
    for (int i = 0; i < kPatchSize; ++i)
    {
        const int x = 16 * px * step + i * step;
        for (int j = 0; j < kPatchSize; ++j, n += normalStride, t += uvStride)
        {
            const int z = 16 * pz * step + j * step;
            float* uv = reinterpret_cast<float*>(t);
            uv[0] = u0 + (float)(step * i) * invW;
            uv[1] = v0 + (float)(step * j) * invH;
            Vector3f& normal = *reinterpret_cast<Vector3f*>(n);
            // A sample whose eight neighbours all lie in this grid reads them in place; the border
            // ones go through the neighbour-aware lookup.
            if (!whole || x < 1 || z < 1 || x + 1 >= m_Width || z + 1 >= m_Height)
            {
                normal = CalculateNormalSobelRespectingNeighbors(x, z, renderer);
                continue;
            }
            const int16_t* mid = m_Heights.data() + (size_t)x * (size_t)m_Height + z;
            const int16_t* lo = mid - m_Height;
            const int16_t* hi = mid + m_Height;
            // The Sobel sums taken exactly in sample units and scaled once.
            const int a = lo[-1], b = lo[0], c = lo[1], d = hi[-1], e = hi[0], f = hi[1], g = mid[-1], hh = mid[1];
            const int sx = (d + 2 * e + f) - (a + 2 * b + c);
            const int sz = (c + 2 * hh + f) - (a + 2 * g + d);
            normal = FastNormalize(Vector3f(-(float)sx * toSlopeX, 8.0f, -(float)sz * toSlopeZ));
        }
    }
}

// Picks the level count whose side, 16 * 2^levels + 1, suits the requested size. 513 / 17 is 30,
// rounded up to 32, giving 5 levels and 513 samples; 100 / 17 is 5, rounded up to 8, giving 3
// levels and 129. Negative or tiny sizes end at kMinLevels.
int Heightmap::LevelsForSize(int size)
{
    const int levels = HighestBit((unsigned)NextPowerOfTwo((unsigned)std::max(size, 0) / 17));
    return std::max(levels, (int)kMinLevels);
}

// The side a requested size would really get, held to the largest grid; SetResolution refuses a
// larger request instead.
int Heightmap::GetAdjustedSize(int size) const
{
    return 16 * (1 << std::min(LevelsForSize(size), (int)kMaxLevels)) + 1;
}

// Replaces the grid and both tables with zeroed ones for the given level count, so earlier heights
// are lost on success. Physics, shapes and the owner are left to the caller.
bool Heightmap::AllocateGrid(int levels)
{
    if (levels < kMinLevels || levels > kMaxLevels)
        return false;
    const size_t side = (size_t)(16 << levels) + 1;
    const unsigned long long samples = (unsigned long long)side * side;
    const unsigned long long patches = (unsigned long long)PatchesUpTo(levels);
    // Two bytes per sample, and per patch one float of error and two of height range. One level
    // needs 33 * 33 * 2 + 5 * 12 = 2238 bytes.
    const unsigned long long bytes = samples * 2 + patches * 12;
    // Ask first, without the out-of-memory report, so a refusal leaves the grid as it was.
    void* probe = bytes < (unsigned long long)SIZE_MAX / 2
                      ? malloc_internal((size_t)bytes, 16, kMemTerrain, kAllocNullOnFailure, __FILE__, __LINE__)
                      : nullptr;
    if (probe == nullptr)
    {
        DebugStringToFile(Format("Insufficient memory for a terrain heightmap of %d x %d samples (%llu bytes)",
                                 (int)side, (int)side, bytes),
                          0, __FILE__, __LINE__, kLogModeError, m_Owner != nullptr ? m_Owner->GetInstanceID() : 0);
        return false;
    }
    free_alloc_internal(probe, kMemTerrain);
    m_Heights.clear();
    m_Heights.resize_initialized((size_t)samples, 0);
    m_PrecomputedError.clear();
    m_PrecomputedError.resize_initialized((size_t)patches, 0.0f);
    m_MinMaxPatchHeights.clear();
    m_MinMaxPatchHeights.resize_initialized((size_t)patches * 2, 0.0f);
    m_Levels = levels;
    m_Width = m_Height = (int)side;
    return true;
}

// Changes the sample count and flattens the terrain. m_Scale is kept per sample, so going from 33
// to 65 samples doubles the horizontal size until SetSize is called. A failure returns false with
// the old grid intact and nobody notified.
bool Heightmap::SetResolution(int size)
{
    const int levels = LevelsForSize(size);
    if (levels > kMaxLevels)
    {
        DebugStringToFile(Format("Terrain heightmap resolution %d is larger than the largest supported, %d", size,
                                 16 * (1 << kMaxLevels) + 1),
                          0, __FILE__, __LINE__, kLogModeError, m_Owner != nullptr ? m_Owner->GetInstanceID() : 0);
        return false;
    }
    if (!AllocateGrid(levels))
        return false;
    UpdatePhysics();
    RecreateShapes();
    NotifyOwner(TerrainData::kHeightmap);
    return true;
}

// Writes a block of heights given as fractions of the full range, with rows along Z. With delayLOD
// the patch errors are only marked for RecomputeInvalidPatches, and the owner gets the delayed
// flag instead of the full one.
void Heightmap::SetHeights(int x0, int z0, int width, int height, const float* heights, bool delayLOD)
{
    if (width <= 0 || height <= 0 || m_Heights.empty())
        return;
    for (int i = 0; i < width; ++i)
        for (int j = 0; j < height; ++j)
        {
            // Only the part of the block inside the grid is written: a flat index past a row's end
            // would land on the next row, one past the grid on its last sample.
            const long long x = (long long)x0 + i, z = (long long)z0 + j;
            if (x < 0 || z < 0 || x >= m_Width || z >= m_Height || (size_t)(x * m_Height + z) >= m_Heights.size())
                continue;
            // Adding one half before the floor rounds to the nearest sample value, and 1.0 stores
            // kMaxHeight exactly. The bounds on the next step also keep infinities inside what the
            // integer conversion can hold.
            const float v = heights[(size_t)j * width + i] * (float)kMaxHeight + 0.5f;
            // NaN stores 0; the clamp keeps every other value in range.
            long long s = std::isnan(v) ? 0 : (long long)std::floor(std::max(-1.0f, std::min(v, 65536.0f)));
            s = std::max(0LL, std::min(s, (long long)kMaxHeight));
            m_Heights[(size_t)(x * m_Height + z)] = (int16_t)s;
        }
    PrecomputeError(x0, z0, width, height, delayLOD);
    // Without a field there is nothing to patch; a later request builds it from the new samples.
    if (m_HeightField != nullptr)
    {
        ModifyPhysics(x0, z0, width, height);
        RecreateShapes();
    }
    NotifyOwner(delayLOD ? TerrainData::kDelayedHeightmapUpdate : TerrainData::kHeightmap);
}

// Updates just the changed block of the field, which must exist. If the buffer cannot be had or
// PhysX refuses the change, the whole field is rebuilt, so the caller should recreate the shapes
// in either case.
void Heightmap::ModifyPhysics(int x0, int z0, int width, int height)
{
    // The written block as it lies inside the grid (nothing outside it was written).
    const int xa = std::max(x0, 0), za = std::max(z0, 0);
    // The end is summed in 64 bits so a large block cannot overflow. With x0 = -2 and width 5, the
    // rows kept are 0 to 2.
    const int xb = (int)std::min((long long)x0 + width, (long long)m_Width);
    const int zb = (int)std::min((long long)z0 + height, (long long)m_Height);
    if (xb <= xa || zb <= za)
        return;
    const int rows = xb - xa, columns = zb - za;
    const size_t bytes = (size_t)rows * (size_t)columns * sizeof(physx::PxHeightFieldSample);
    void* memory = m_Width * m_Height == (int)m_Heights.size()
                       ? malloc_internal(bytes, 4, kMemTempAlloc, kAllocNullOnFailure, __FILE__, __LINE__)
                       : nullptr;
    if (memory == nullptr)
    {
        UpdatePhysics();
        return;
    }
    physx::PxHeightFieldSample* samples = static_cast<physx::PxHeightFieldSample*>(memory);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
        {
            physx::PxHeightFieldSample& sample = samples[(size_t)i * columns + j];
            sample.height = m_Heights[(size_t)(xa + i) * m_Height + (size_t)(za + j)];
            sample.materialIndex0 = 0x80;
            sample.materialIndex1 = 0;
        }
    physx::PxHeightFieldDesc desc;
    InitPxHeightFieldDesc(desc, rows, columns, samples);
    // Columns run along Z, rows along X; the field's height range only grows.
    const bool written = m_HeightField->modifySamples(za, xa, desc, false);
    free_alloc_internal(memory, kMemTempAlloc);
    if (!written)
        UpdatePhysics();
}

// Takes the terrain's total size and stores it as spacing per sample: 1000 units over 513 samples
// is 1000 / 512 = 1.953125. Fewer than two samples per side leave no interval to divide by, so the
// call is ignored.
void Heightmap::SetSize(const Vector3f& size)
{
    if (m_Width < 2 || m_Height < 2)
        return;
    m_Scale = Vector3f(size.x / (float)(m_Width - 1), size.y, size.z / (float)(m_Height - 1));
    // The stored errors are in scaled height units, so a new height scale makes them all stale.
    PrecomputeError(0, 0, m_Width, m_Height, false);
    UpdatePhysics();
    RecreateShapes();
    NotifyOwner(TerrainData::kHeightmap);
}

// An unchanged value returns early, which spares rebuilding the field and every shape. The samples
// and patch tables do not depend on the thickness.
void Heightmap::SetThickness(float thickness)
{
    if (thickness == m_Thickness)
        return;
    m_Thickness = thickness;
    UpdatePhysics();
    RecreateShapes();
    NotifyOwner(TerrainData::kHeightmap);
}

// Calls CreatePhysics directly, because UpdatePhysics would do nothing while no field exists yet.
void Heightmap::AwakeFromLoad()
{
    CreatePhysics();
    RecreateShapes();
}

// Brings loaded data into a state the other methods can index: the level count decides the side
// length, and the arrays have to match it. Heights of the right length survive even when the patch
// tables have to be rebuilt.
void Heightmap::CheckConsistency()
{
    const int instanceID = m_Owner != nullptr ? m_Owner->GetInstanceID() : 0;
    if (m_Levels < kMinLevels || m_Levels > kMaxLevels)
    {
        DebugStringToFile(Format("Terrain heightmap has %d levels, outside %d to %d: it is reset to 33 x 33 samples",
                                 (int)m_Levels, (int)kMinLevels, (int)kMaxLevels),
                          0, __FILE__, __LINE__, kLogModeError, instanceID);
        m_Levels = kMinLevels;
        m_Heights.clear();
    }
    const int side = 16 * (1 << m_Levels) + 1;
    m_Width = m_Height = side;
    const size_t patches = (size_t)GetTotalPatchCount();
    if (m_Heights.size() != (size_t)side * side || m_PrecomputedError.size() != patches ||
        m_MinMaxPatchHeights.size() != patches * 2)
    {
        const bool keepHeights = m_Heights.size() == (size_t)side * side;
        dynamic_array<int16_t> kept(kMemTerrain);
        // AllocateGrid zeroes the samples, so usable heights are moved aside first and moved back
        // once it succeeds. If it fails they are given up, since the smaller fallback grid could
        // not hold them.
        if (keepHeights)
            kept = std::move(m_Heights);
        const int wanted = m_Levels;
        if (!AllocateGrid(wanted))
        {
            // Too large for this machine: the smallest grid, flat.
            AllocateGrid(kMinLevels);
            return;
        }
        if (keepHeights)
            m_Heights = std::move(kept);
        PrecomputeError(0, 0, m_Width, m_Height, false);
    }
    if (!std::isfinite(m_Scale.x) || !std::isfinite(m_Scale.y) || !std::isfinite(m_Scale.z))
        m_Scale = Vector3f(1.0f, 1.0f, 1.0f);
    // Stored samples outside the range would read as heights above the terrain's size.
    for (int16_t& s : m_Heights)
        s = (int16_t)std::max(0, std::min((int)s, (int)kMaxHeight));
}
