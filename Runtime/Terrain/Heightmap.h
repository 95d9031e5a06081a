#pragma once
// The height grid of a terrain asset: square grids of 16 · 2^L + 1 samples of 0 to 32766, a pyramid
// of 17 × 17-sample patches with a geometric error and a height range each, and the sampling the
// renderer, scripts and navigation read.
#include <stdint.h>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Serialize/SerializeTraits.h"

class Heightmap;
class TerrainData;
class TerrainRenderer;
namespace physx
{
class PxHeightField;
struct PxHeightFieldDesc;
struct PxHeightFieldSample;
} // namespace physx

// A collider whose shape is made from a heightmap's height field. The heightmap keeps its users most
// recent first and has each build its shape again whenever the field is made anew; a user unlinks
// itself before it goes, and a heightmap that goes first unlinks its users.
class HeightmapShapeUser
{
public:
    virtual void RecreateHeightmapShape() = 0;
    Heightmap* GetLinkedHeightmap() const { return m_LinkedHeightmap; }
    // Moves this user to the front of the heightmap's list (from any other list it was on).
    void LinkToFront(Heightmap& heightmap);
    void Unlink();

protected:
    HeightmapShapeUser() = default;
    HeightmapShapeUser(const HeightmapShapeUser&) = delete;
    HeightmapShapeUser& operator=(const HeightmapShapeUser&) = delete;
    virtual ~HeightmapShapeUser() { Unlink(); }

private:
    friend class Heightmap;
    Heightmap* m_LinkedHeightmap = nullptr;
};

class Heightmap
{
public:
    enum
    {
        kMaxHeight = 32766,
        kPatchSize = 17,
        // Grids run from 33 (1 level) to 32769 samples a side (11 levels); larger ones would not
        // fit a 32-bit address space.
        kMinLevels = 1,
        kMaxLevels = 11
    };

    explicit Heightmap(TerrainData* owner);
    ~Heightmap();

    // Reading.
    float GetHeight(int x, int z) const;
    int16_t GetRawHeight(int x, int z) const;
    void GetHeights(int x0, int z0, int width, int height, float* out) const;
    void ExtractRawHeightData(dynamic_array<int16_t>& out, int x0, int z0, int width, int height) const;
    float GetInterpolatedHeight(float u, float v) const;
    Vector3f GetInterpolatedNormal(float u, float v) const;
    float GetSteepness(float u, float v) const;
    Vector3f CalculateNormalSobel(int x, int z) const;
    static Vector3f CalculateNormalSobel(int x, int z, int width, int height, const int16_t* samples, const Vector3f& scale);
    Vector3f CalculateNormalSobelRespectingNeighbors(int x, int z, const TerrainRenderer* renderer) const;
    float GetHeightRespectingNeighbors(int x, int z, const TerrainRenderer* renderer) const;
    Vector3f GetSize() const;
    int GetPatchIndex(int px, int pz, int level) const;
    int GetTotalPatchCount() const;
    void GetPatchRegion(int index, int& px, int& pz, int& patchesPerSide) const;
    float GetMaximumHeightError(int px, int pz, int level) const;
    void GetPatchData(int px, int pz, int level, float* out) const;
    float InterpolatePatchHeight(const float* patch, float u, float v) const;
    static float Bilerp(const float* corners, float u, float v);
    AABB CalculateBounds(int px, int pz, int level) const;
    AABB CalculateBounds() const;
    // 289 vertices of one patch, positions relative to the terrain's origin; strides in bytes.
    void FillPatchVertices(Vector3f* positions, size_t positionStride, int px, int pz, int level) const;
    void FillPatchVertices(Vector3f* positions, size_t positionStride, Vector3f* normals, size_t normalStride,
                           float* uvs, size_t uvStride, int px, int pz, int level, const TerrainRenderer* renderer) const;
    int GetAdjustedSize(int size) const;
    static int LevelsForSize(int size);

    // Writing; each change tells the owner's users.
    void SetHeights(int x0, int z0, int width, int height, const float* heights, bool delayLOD);
    // False (with an error, the grid left as it was) when the grid cannot be allocated.
    bool SetResolution(int size);
    void SetSize(const Vector3f& size);
    void SetThickness(float thickness);
    void PrecomputeError(int x0, int z0, int width, int height, bool forceInvalid);
    void RecalculateMinMaxHeight(int px, int pz, int level);
    float ComputeMaximumHeightError(int px, int pz, int level) const;
    void RecomputeInvalidPatches(dynamic_array<int>& recomputed);

    void AwakeFromLoad();
    void CheckConsistency();

    // The physics height field of the grid (rows along X, columns along Z), made on first use; null
    // without the 3D physics module, or when its samples could not be allocated.
    physx::PxHeightField* GetPxHeightField();
    void CreatePhysics();
    void UpdatePhysics();
    void CleanupPhysics();
    // Fills the description with the grid's samples in storage the caller frees with
    // FreeDescSamples; false for a grid without samples, and (with an error) when they cannot be
    // allocated.
    bool BuildDesc(physx::PxHeightFieldDesc& desc) const;
    void InitPxHeightFieldDesc(physx::PxHeightFieldDesc& desc, int rows, int columns, physx::PxHeightFieldSample* samples) const;
    static void FreeDescSamples(physx::PxHeightFieldDesc& desc);
    // Writes the part of a written block inside the grid into the existing field in place.
    void ModifyPhysics(int x0, int z0, int width, int height);
    // Every user builds its shape again, in list order.
    void RecreateShapes();
    const dynamic_array<HeightmapShapeUser*>& GetShapeUsers() const { return m_ShapeUsers; }

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetLevels() const { return m_Levels; }
    float GetThickness() const { return m_Thickness; }
    const Vector3f& GetScale() const { return m_Scale; }
    const dynamic_array<int16_t>& GetRawHeights() const { return m_Heights; }
    const dynamic_array<float>& GetPrecomputedErrors() const { return m_PrecomputedError; }
    const dynamic_array<float>& GetMinMaxPatchHeights() const { return m_MinMaxPatchHeights; }

    static const char* GetTypeString() { return "Heightmap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    friend class HeightmapShapeUser;
    // Grows the three arrays for a grid of levels L, or leaves them alone and returns false.
    bool AllocateGrid(int levels);
    void NotifyOwner(int flags);
    // The error of a patch reaching past the grid (or of a grid short of samples): read through the
    // clamping accessors.
    float ComputeMaximumHeightErrorClamped(int px, int pz, int level) const;

    TerrainData* m_Owner;
    dynamic_array<int16_t> m_Heights;
    dynamic_array<float> m_PrecomputedError;
    dynamic_array<float> m_MinMaxPatchHeights;
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_Levels;
    float m_Thickness;
    Vector3f m_Scale;
    physx::PxHeightField* m_HeightField = nullptr;
    // Most recently linked first.
    dynamic_array<HeightmapShapeUser*> m_ShapeUsers;
};

template<class TransferFunction>
void Heightmap::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Heights, "m_Heights");
    transfer.Align();
    transfer.Transfer(m_PrecomputedError, "m_PrecomputedError");
    transfer.Transfer(m_MinMaxPatchHeights, "m_MinMaxPatchHeights");
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Thickness, "m_Thickness");
    transfer.Transfer(m_Levels, "m_Levels");
    transfer.Transfer(m_Scale, "m_Scale");
}
