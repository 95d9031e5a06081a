#pragma once
// Angular filtering of a whole cube-map mip chain (disc, cone, cosine, angular Gaussian and
// cosine-power lobes, optionally weighted by texel solid angle) and diffuse (irradiance) filtering
// through spherical harmonics of bands 0 to 4, on cube maps held as six float images. Each level of
// a chain is filtered from the level before it.
#include <cstdint>

#include "Runtime/Textures/CubemapGeometry.h"

enum CubemapFilterType
{
    kCubemapFilterDisc = 0,
    kCubemapFilterCone = 1,
    kCubemapFilterCosine = 2,
    kCubemapFilterAngularGaussian = 3,
    kCubemapFilterCosinePower = 4,          // exact
    kCubemapFilterCosinePowerTabulated = 5
};

// An integer box; only x (u) and y (v) are used by the filter extents.
struct CBBoxInt32
{
    int32_t minCoord[3];
    int32_t maxCoord[3];

    CBBoxInt32() { Clear(); }
    void Clear();
    bool Empty() const;
    void Augment(int32_t x, int32_t y, int32_t z);
    void ClampMin(int32_t x, int32_t y, int32_t z);
    void ClampMax(int32_t x, int32_t y, int32_t z);
};

// The normaliser cube of the size being filtered (per texel: direction, solid angle) and the
// angle-weight table.
struct PrecomputeContext
{
    enum { kAngleWeightLUTSize = 4096 };

    CImageSurface normalizer[6];
    float* angleWeightLUT;
    int32_t angleWeightLUTSize;

    PrecomputeContext();
    ~PrecomputeContext();
    PrecomputeContext(const PrecomputeContext&) = delete;
    PrecomputeContext& operator=(const PrecomputeContext&) = delete;
};

struct ProgressContext
{
    void (*callback)(float progress, void* userData);
    void* userData;
    float start;
    float end;
};

struct CubemapgenOptions
{
    enum { kMaxLevels = 17 };

    int32_t filterType = kCubemapFilterCone;
    // Per destination level: the cone angle in degrees, or the cosine-power exponent for type 4.
    float levelFilterValues[kMaxLevels] = {};
    int32_t reservedInt = 0;
    int32_t fixupType = kCubeFixupNone;
    int32_t fixupWidth = 1;
    int32_t fixupStartLevel = 0; // levels below it take no fix-up
    int32_t maxFilterSize = 0;   // 0 or less: no bound on the filter's half-size
    float filterSizeScale = 1.0f;
    bool useSolidAngleWeighting = true;
    void (*progressCallback)(float progress, void* userData) = nullptr;
    void* progressUserData = nullptr;
};

// Entry i stands for a dot product of i / (count - 1); types other than cone, Gaussian and
// tabulated cosine power leave the table untouched.
void BuildAngleWeightLUT(float* table, int count, int filterType, float halfAngleDegrees, float exponent);
void PrecomputeFilterLookupTables(PrecomputeContext& context, int filterType, int sourceSize, float coneAngleDegrees,
                                  int fixupType, float exponent);

void ClearFilterExtents(CBBoxInt32 boxes[6]);
// The texels of each face the filter around `direction` may reach, across edges and, for filters
// wider than a face, the opposite face.
void DetermineFilterExtents(const float direction[3], int sourceSize, int filterSize, CBBoxInt32 boxes[6]);
// The filtered texel (the source channels) for one direction.
void ProcessFilterExtents(const float direction[3], float dotThreshold, const CBBoxInt32 boxes[6], CImageSurface* normalizer,
                          CImageSurface* source, float* texel, int filterType, bool useSolidAngleWeighting, float exponent,
                          int reservedInt, const PrecomputeContext& context);
void FilterRows(CImageSurface* source, CImageSurface& destination, int face, int firstRow, int endRow, int filterSize,
                int filterType, float dotThreshold, bool useSolidAngleWeighting, float exponent, int reservedInt,
                int fixupType, const PrecomputeContext& context);
void FilterCubeSurfaces(CImageSurface* source, CImageSurface* destination, float coneAngleDegrees, int filterType,
                        bool useSolidAngleWeighting, float exponent, int reservedInt, int fixupType, int maxFilterSize,
                        float filterSizeScale, PrecomputeContext& context, const ProgressContext* progress);
// `source` and `destination` hold levelCount groups of six faces; level 0 is copied, level i
// filtered from source level i - 1. At most kMaxLevels levels are filtered.
void FilterCubeMapMipChain(CImageSurface* source, CImageSurface* destination, int levelCount,
                           const CubemapgenOptions& options, float angleExponent);

// The 25 real basis values of bands 0 to 4.
void EvalSHBasis(const float direction[3], double out[25]);
// Irradiance: projects the source onto bands 0 to 4 and writes the convolved result into every
// texel of the (already sized) destination.
void SHFilterCubeMap(CImageSurface* source, CImageSurface* destination, bool useSolidAngleWeighting, int fixupType,
                     PrecomputeContext& context);
