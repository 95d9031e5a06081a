/*
 * Filters cube maps held as six float faces, by a weighted average over an angular neighbourhood
 * or through spherical harmonics. For a mip chain, a level after the first builds its normaliser
 * cube and weight table in a PrecomputeContext, then splits each destination face into row jobs. A
 * job turns a texel into a direction, boxes the source texels that may lie within the filter
 * angle, and averages those passing a dot-product test. The normaliser must match the source's
 * size, because the same coordinates index both.
 */
#include "Runtime/Textures/CubemapFilters.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Graphics/Image/Image.h"

namespace
{
const float kRadiansToDegrees = 57.295776f;
const float kDegreesToRadians = 0.017453292f;

// The parameters the row jobs of one face share.
struct CubemapFilterFaceParameters
{
    CImageSurface* source;
    CImageSurface* destination;
    int filterSize;
    float dotThreshold;
    int filterType;
    bool useSolidAngleWeighting;
    float exponent;
    int reservedInt;
    int fixupType;
    const PrecomputeContext* context;
};

// One job's share of a face, endRow excluded. Records of one face cover separate rows, so the jobs
// can write without locks.
struct CubemapConvolutionRecord
{
    int face;
    int firstRow;
    int endRow;
    const CubemapFilterFaceParameters* parameters;
};

void CubemapConvolutionJob(void* userData, unsigned index)
{
    const CubemapConvolutionRecord& record = static_cast<const CubemapConvolutionRecord*>(userData)[index];
    const CubemapFilterFaceParameters& p = *record.parameters;
    FilterRows(p.source, p.destination[record.face], record.face, record.firstRow, record.endRow, p.filterSize,
               p.filterType, p.dotThreshold, p.useSolidAngleWeighting, p.exponent, p.reservedInt, p.fixupType, *p.context);
}

// Requires six square, non-empty faces of one size and channel count. Later code reads both from
// face 0 and applies them to the other five, so a mismatch would index outside a smaller face.
bool CubeHasFaces(const CImageSurface* cube)
{
    for (int f = 0; f < 6; ++f)
        if (cube[f].data == nullptr || cube[f].width <= 0 || cube[f].width != cube[0].width ||
            cube[f].height != cube[f].width || cube[f].channels != cube[0].channels || cube[f].channels <= 0)
            return false;
    return true;
}

// Grows a neighbour face's box by the two points that bound the strip bled over onto it.
void AddBleedOver(CBBoxInt32& box, int edge, int spanMin, int spanMax, int amount, int n)
{
    // The strip starts at the shared edge and runs amount texels inwards: with n = 63 and amount =
    // 3, a left edge adds columns 0 to 3 and a right edge columns 60 to 63. spanMin may exceed
    // spanMax after mirroring; Augment sorts each point in by itself, so the order does not
    // matter.
    switch (edge)
    {
        case kCubeEdgeLeft:
            box.Augment(0, spanMin, 0);
            box.Augment(amount, spanMax, 0);
            break;
        case kCubeEdgeRight:
            box.Augment(n, spanMin, 0);
            box.Augment(n - amount, spanMax, 0);
            break;
        case kCubeEdgeTop:
            box.Augment(spanMin, 0, 0);
            box.Augment(spanMax, amount, 0);
            break;
        default:
            box.Augment(spanMin, n, 0);
            box.Augment(spanMax, n - amount, 0);
            break;
    }
    box.ClampMin(0, 0, 0);
    box.ClampMax(n, n, 0);
}
} // namespace

// An inverted range is the empty state: minimum and maximum against these extremes return the
// point itself, so the first Augment sets both ends.
void CBBoxInt32::Clear()
{
    for (int i = 0; i < 3; ++i)
    {
        minCoord[i] = INT32_MAX;
        maxCoord[i] = INT32_MIN;
    }
}

bool CBBoxInt32::Empty() const
{
    return maxCoord[0] < minCoord[0] || maxCoord[1] < minCoord[1] || maxCoord[2] < minCoord[2];
}

void CBBoxInt32::Augment(int32_t x, int32_t y, int32_t z)
{
    const int32_t p[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
    {
        minCoord[i] = std::min(minCoord[i], p[i]);
        maxCoord[i] = std::max(maxCoord[i], p[i]);
    }
}

void CBBoxInt32::ClampMin(int32_t x, int32_t y, int32_t z)
{
    minCoord[0] = std::max(minCoord[0], x);
    minCoord[1] = std::max(minCoord[1], y);
    minCoord[2] = std::max(minCoord[2], z);
}

void CBBoxInt32::ClampMax(int32_t x, int32_t y, int32_t z)
{
    maxCoord[0] = std::min(maxCoord[0], x);
    maxCoord[1] = std::min(maxCoord[1], y);
    maxCoord[2] = std::min(maxCoord[2], z);
}

// The size can test the pointer because angleWeightLUT is declared, and so initialised, first. If
// the allocation fails the size is 0, table weights count as 0 and the tabulated filters fall back
// to the centre texel.
PrecomputeContext::PrecomputeContext()
    : angleWeightLUT(static_cast<float*>(OSTRA_MALLOC(kMemTexture, kAngleWeightLUTSize * sizeof(float)))),
      angleWeightLUTSize(angleWeightLUT ? (int32_t)kAngleWeightLUTSize : 0)
{
    for (int32_t i = 0; i < angleWeightLUTSize; ++i)
        angleWeightLUT[i] = 0.0f;
}

PrecomputeContext::~PrecomputeContext()
{
    OSTRA_FREE(kMemTexture, angleWeightLUT);
}

// Tabulates the weight against the cosine of the angle, so the filter loop can index by a dot
// product without calling acos or pow for a texel. Cosines 0 to 1 suffice for half angles up to 90
// degrees.
void BuildAngleWeightLUT(float* table, int count, int filterType, float halfAngleDegrees, float exponent)
{
    if (table == nullptr || count < 2)
        return;
    const float thetaMax = halfAngleDegrees * (float)M_PI / 180.0f;
    for (int i = 0; i < count; ++i)
    {
        const float dot = (float)i / (float)(count - 1);
        switch (filterType)
        {
            case kCubemapFilterCone:
                // Falls linearly from 1 on the axis to 0 at the rim: with a half angle of 30
                // degrees, an angle of 15 gives (30 - 15) / 30 = 0.5.
                table[i] = std::max(0.0f, (thetaMax - std::acos(dot)) / thetaMax);
                break;
            case kCubemapFilterAngularGaussian:
            {
                const float sigma = thetaMax / 3.0f;
                const float angle = std::acos(dot);
                table[i] = std::exp(-angle * angle / (2.0f * sigma * sigma));
                break;
            }
            case kCubemapFilterCosinePowerTabulated:
                table[i] = std::pow(dot, exponent);
                break;
            default:
                break;
        }
    }
}

void PrecomputeFilterLookupTables(PrecomputeContext& context, int filterType, int sourceSize, float coneAngleDegrees,
                                  int fixupType, float exponent)
{
    const float texelAngle = std::atan2(1.0f, (float)sourceSize) * kRadiansToDegrees;
    // Must follow the same formula as in FilterCubeSurfaces, or the table would fade out at a
    // different angle from the dot threshold. The floor of one texel angle, about 0.895 degrees
    // for size 64, keeps it above zero, which the cone and Gaussian entries divide by.
    const float halfAngle = std::min(90.0f, std::max(texelAngle, coneAngleDegrees / 2.0f));
    BuildAngleWeightLUT(context.angleWeightLUT, context.angleWeightLUTSize, filterType, halfAngle, exponent);
    BuildNormalizerSolidAngleCubemap(sourceSize, context.normalizer, fixupType);
}

void ClearFilterExtents(CBBoxInt32 boxes[6])
{
    for (int f = 0; f < 6; ++f)
        boxes[f].Clear();
}

// Boxes the texels within filterSize of the direction's texel on its own face, then adds a strip
// to each neighbour whose shared edge is overrun. The boxes merely bound the search; the
// dot-product test in ProcessFilterExtents decides which texels count.
void DetermineFilterExtents(const float direction[3], int sourceSize, int filterSize, CBBoxInt32 boxes[6])
{
    const int n = sourceSize - 1;
    int face, u, v;
    VectToTexelCoord(direction, sourceSize, face, u, v);
    CBBoxInt32& own = boxes[face];
    own.Augment(u - filterSize, v - filterSize, 0);
    own.Augment(u + filterSize, v + filterSize, 0);
    own.ClampMin(0, 0, 0);
    own.ClampMax(n, n, 0);
    const int minU = own.minCoord[0], minV = own.minCoord[1], maxU = own.maxCoord[0], maxV = own.maxCoord[1];

    // Overruns of the left, right, top and bottom edges, in the order sg_CubeNgh uses. With n =
    // 63, u = 60 and filterSize = 5 the right amount is 60 + 5 - 63 = 2; the left is 5 - 60,
    // negative, so that edge is skipped.
    const int amounts[4] = {filterSize - u, u + filterSize - n, filterSize - v, v + filterSize - n};
    for (int edge = 0; edge < 4; ++edge)
    {
        const int amount = amounts[edge];
        if (amount <= 0)
            continue;
        int spanMin = edge < 2 ? minV : minU;
        int spanMax = edge < 2 ? maxV : maxU;
        const int neighbourFace = sg_CubeNgh[face][edge][0];
        const int neighbourEdge = sg_CubeNgh[face][edge][1];
        // On these edge pairs the neighbour counts along the shared edge in the opposite
        // direction, so the span is mirrored: 10 to 20 with n = 63 becomes 53 to 43.
        // FixupCubeEdges applies the same test.
        if (neighbourEdge == edge || neighbourEdge + edge == 3)
        {
            spanMin = n - spanMin;
            spanMax = n - spanMax;
        }
        AddBleedOver(boxes[neighbourFace], neighbourEdge, spanMin, spanMax, amount, n);
    }
    // A reach longer than a whole face passes over the neighbour onto the opposite face, which is
    // then searched in full. Opposite faces differ in the lowest bit: 0 and 1, 2 and 3, 4 and 5.
    for (int edge = 0; edge < 4; ++edge)
        if (amounts[edge] > sourceSize)
        {
            CBBoxInt32& opposite = boxes[face ^ 1];
            opposite.Augment(0, 0, 0);
            opposite.Augment(n, n, 0);
        }
}

// Dividing by the weight sum means the lobe need not be normalised, and a constant cube map keeps
// its value. texel needs room for the source's channels, up to four.
void ProcessFilterExtents(const float direction[3], float dotThreshold, const CBBoxInt32 boxes[6], CImageSurface* normalizer,
                          CImageSurface* source, float* texel, int filterType, bool useSolidAngleWeighting, float exponent,
                          int reservedInt, const PrecomputeContext& context)
{
    (void)reservedInt;
    const int channels = std::min(4, source[0].channels);
    double accumulator[4] = {0, 0, 0, 0};
    double weightSum = 0;
    const int lastEntry = context.angleWeightLUTSize - 1;
    for (int f = 0; f < 6; ++f)
    {
        const CBBoxInt32& box = boxes[f];
        if (box.Empty())
            continue;
        for (int v = box.minCoord[1]; v <= box.maxCoord[1]; ++v)
            for (int u = box.minCoord[0]; u <= box.maxCoord[0]; ++u)
            {
                const float* n = GetSurfaceTexelPtr(normalizer[f], u, v);
                const float d = n[0] * direction[0] + n[1] * direction[1] + n[2] * direction[2];
                const float solidAngle = n[3];
                float weight;
                if (filterType == kCubemapFilterCosinePower)
                {
                    // pow of a negative base with a fractional exponent is NaN, so directions at
                    // or behind the horizon are dropped. The negated comparison also skips a NaN
                    // dot product.
                    if (!(d >= dotThreshold && d > 0.0f))
                        continue;
                    weight = solidAngle * std::pow(d, exponent);
                }
                else
                {
                    if (!(d >= dotThreshold))
                        continue;
                    weight = useSolidAngleWeighting ? solidAngle : 1.0f;
                    if (filterType == kCubemapFilterCosine)
                        weight = d > 0.0f ? weight * d : 0.0f;
                    else if (filterType == kCubemapFilterCone || filterType == kCubemapFilterAngularGaussian ||
                             filterType == kCubemapFilterCosinePowerTabulated)
                    {
                        // Truncates to a table entry: d = 0.5 gives 0.5 * 4095 = 2047.5, so entry
                        // 2047. The clamp covers a d that rounding has pushed outside 0 to 1.
                        const int entry = std::min(lastEntry, std::max(0, (int)(d * (float)(PrecomputeContext::kAngleWeightLUTSize - 1))));
                        weight *= lastEntry >= 0 ? context.angleWeightLUT[entry] : 0.0f;
                    }
                }
                const float* value = GetSurfaceTexelPtr(source[f], u, v);
                for (int c = 0; c < channels; ++c)
                    accumulator[c] += (double)(weight * value[c]);
                weightSum += weight;
            }
    }
    if (weightSum != 0.0)
    {
        for (int c = 0; c < channels; ++c)
            texel[c] = (float)(accumulator[c] / weightSum);
        return;
    }
    // Nothing in the cone weighs anything: the texel under the centre direction.
    const float* hit = GetCubeMapTexelPtr(direction, source);
    for (int c = 0; c < channels; ++c)
        texel[c] = hit ? hit[c] : 0.0f;
}

void FilterRows(CImageSurface* source, CImageSurface& destination, int face, int firstRow, int endRow, int filterSize,
                int filterType, float dotThreshold, bool useSolidAngleWeighting, float exponent, int reservedInt,
                int fixupType, const PrecomputeContext& context)
{
    const int size = destination.width;
    CBBoxInt32 extents[6];
    for (int row = firstRow; row < endRow; ++row)
        for (int u = 0; u < size; ++u)
        {
            float direction[3];
            TexelCoordToVect(face, (float)u, (float)row, size, direction, fixupType);
            // DetermineFilterExtents merely grows the boxes, so leftovers from the previous texel
            // would widen the search.
            ClearFilterExtents(extents);
            DetermineFilterExtents(direction, source[0].width, filterSize, extents);
            ProcessFilterExtents(direction, dotThreshold, extents, const_cast<CImageSurface*>(context.normalizer), source,
                                 GetSurfaceTexelPtr(destination, u, row), filterType, useSolidAngleWeighting, exponent,
                                 reservedInt, context);
        }
}

// PrecomputeFilterLookupTables must have run for this source size, cone angle, filter type and
// exponent; of these, the size is compared here.
void FilterCubeSurfaces(CImageSurface* source, CImageSurface* destination, float coneAngleDegrees, int filterType,
                        bool useSolidAngleWeighting, float exponent, int reservedInt, int fixupType, int maxFilterSize,
                        float filterSizeScale, PrecomputeContext& context, const ProgressContext* progress)
{
    if (!CubeHasFaces(source) || !CubeHasFaces(destination) || context.normalizer[0].width != source[0].width)
        return;
    const int sourceSize = source[0].width;
    const float texelAngle = std::atan2(1.0f, (float)sourceSize) * kRadiansToDegrees;
    const float halfAngle = std::min(90.0f, std::max(texelAngle, coneAngleDegrees * 0.5f));
    // Half-width of the search box in texels. A 64-texel source and a 20-degree cone give 10 /
    // 0.895 = 11.2, so 12; a filterSizeScale of 2 gives 5.6, so 6.
    int filterSize = (int)std::ceil(halfAngle / (texelAngle * filterSizeScale));
    if (maxFilterSize > 0 && filterSize >= maxFilterSize)
        filterSize = maxFilterSize;
    filterSize = std::max(1, filterSize);
    const float dotThreshold = std::cos(halfAngle * kDegreesToRadians);

    CubemapFilterFaceParameters parameters = {source, destination, filterSize, dotThreshold, filterType,
                                              useSolidAngleWeighting, exponent, reservedInt, fixupType, &context};
    const int size = destination[0].width;
    const int jobCount = std::min(size, 64);
    CubemapConvolutionRecord records[64];
    for (int face = 0; face < 6; ++face)
    {
        const int rowsPerJob = size / jobCount;
        int row = 0;
        for (int j = 0; j < jobCount; ++j)
        {
            // The first job takes the rows that do not divide evenly, so the bands cover the face
            // without gaps: 100 rows in 64 jobs means 100 - 63 * 1 = 37 rows for the first and 1
            // for each other.
            const int rows = j == 0 ? size - (jobCount - 1) * rowsPerJob : rowsPerJob;
            records[j] = CubemapConvolutionRecord{face, row, row + rows, &parameters};
            row += rows;
        }
        JobFence fence;
        ScheduleJobForEachInternal(fence, &CubemapConvolutionJob, records, (unsigned)jobCount, nullptr);
        // Waits before the next face because records is overwritten for it, and because records
        // and parameters live on this stack frame.
        SyncFence(fence);
        if (progress != nullptr && progress->callback != nullptr)
            progress->callback(progress->start + (float)(face + 1) / 6.0f * (progress->end - progress->start),
                               progress->userData);
    }
}

// Filtering reads the source chain, not destination levels written earlier, so with separate
// arrays a level's result does not depend on the others. One context serves the whole chain: the
// table is refilled and the normaliser rebuilt at each filtered level's source size.
void FilterCubeMapMipChain(CImageSurface* source, CImageSurface* destination, int levelCount,
                           const CubemapgenOptions& options, float angleExponent)
{
    PrecomputeContext context;
    const int levels = std::min(levelCount, (int)CubemapgenOptions::kMaxLevels);
    for (int level = 0; level < levels; ++level)
    {
        ProgressContext progress = {options.progressCallback, options.progressUserData, (float)level / (float)levelCount,
                                    (float)level / (float)levelCount + 1.0f / (float)levelCount};
        const float value = options.levelFilterValues[level];
        float exponent, coneAngle;
        if (options.filterType == kCubemapFilterCosinePower)
        {
            exponent = std::min(value, 4096.0f);
            coneAngle = 180.0f;
        }
        else
        {
            coneAngle = value;
            // Derives an exponent from the cone angle. With angleExponent 1, 90 degrees gives q =
            // 0.5 and 2 / 0.0625 - 2 = 30, while 180 degrees gives 0. Of the filter types that
            // reach this branch, the tabulated cosine power is the one that uses it.
            const float q = std::pow(value / 180.0f, 1.0f / angleExponent);
            exponent = 2.0f / (q * q * q * q) - 2.0f;
        }
        const int fixupType = level < options.fixupStartLevel ? kCubeFixupNone : options.fixupType;
        CImageSurface* target = destination + 6 * level;
        if (level == 0)
        {
            for (int face = 0; face < 6; ++face)
            {
                CImageSurface& from = source[face];
                CImageSurface& to = target[face];
                // Level 0 is resampled rather than filtered, so the two sizes may differ. The
                // stride of width * 16 bytes needs four floats per texel, so faces with another
                // channel count are skipped.
                if (from.data == nullptr || to.data == nullptr || from.channels != 4 || to.channels != 4)
                    continue;
                ImageReference src(from.width, from.height, from.width * 16, kTexFormatARGBFloat, from.data);
                ImageReference dst(to.width, to.height, to.width * 16, kTexFormatARGBFloat, to.data);
                dst.BlitImage(src, ImageReference::kBlitBilinearScale);
            }
            continue;
        }
        CImageSurface* from = source + 6 * (level - 1);
        if (!CubeHasFaces(from))
            continue;
        PrecomputeFilterLookupTables(context, options.filterType, from[0].width, coneAngle, fixupType, exponent);
        FilterCubeSurfaces(from, target, coneAngle, options.filterType, options.useSolidAngleWeighting, exponent,
                           options.reservedInt, fixupType, options.maxFilterSize, options.filterSizeScale, context,
                           &progress);
        if (CubeHasFaces(target))
            FixupCubeEdges(target, fixupType, options.fixupWidth);
    }
}

// Expects a unit vector, as the polynomials assume x2 + y2 + z2 = 1. Bands start at indices 0, 1,
// 4, 9 and 16. The minus signs on some terms cancel in SHFilterCubeMap, because projection and
// reconstruction both use this function.
void EvalSHBasis(const float direction[3], double out[25])
{
    const double x = direction[0], y = direction[1], z = direction[2];
    const double pi = M_PI;
    const double x2 = x * x, y2 = y * y, z2 = z * z;
    out[0] = 1.0 / (2.0 * std::sqrt(pi));
    out[1] = -std::sqrt(3.0 / pi) / 2.0 * y;
    out[2] = std::sqrt(3.0 / pi) / 2.0 * z;
    out[3] = -std::sqrt(3.0 / pi) / 2.0 * x;
    out[4] = std::sqrt(15.0 / pi) / 2.0 * x * y;
    out[5] = -std::sqrt(15.0 / pi) / 2.0 * y * z;
    out[6] = std::sqrt(5.0 / pi) / 4.0 * (3.0 * z2 - 1.0);
    out[7] = -std::sqrt(15.0 / pi) / 2.0 * x * z;
    out[8] = std::sqrt(15.0 / pi) / 4.0 * (x2 - y2);
    out[9] = -std::sqrt(35.0 / (2.0 * pi)) / 4.0 * y * (3.0 * x2 - y2);
    out[10] = std::sqrt(105.0 / pi) / 2.0 * x * y * z;
    out[11] = -std::sqrt(21.0 / (2.0 * pi)) / 4.0 * y * (5.0 * z2 - 1.0);
    out[12] = std::sqrt(7.0 / pi) / 4.0 * z * (5.0 * z2 - 3.0);
    out[13] = -std::sqrt(21.0 / (2.0 * pi)) / 4.0 * x * (5.0 * z2 - 1.0);
    out[14] = std::sqrt(105.0 / pi) / 4.0 * z * (x2 - y2);
    out[15] = -std::sqrt(35.0 / (2.0 * pi)) / 4.0 * x * (x2 - 3.0 * y2);
    out[16] = std::sqrt(315.0 / pi) / 4.0 * x * y * (x2 - y2);
    out[17] = -std::sqrt(315.0 / (2.0 * pi)) / 4.0 * y * z * (3.0 * x2 - y2);
    out[18] = std::sqrt(45.0 / pi) / 4.0 * x * y * (7.0 * z2 - 1.0);
    out[19] = -std::sqrt(45.0 / (2.0 * pi)) / 4.0 * y * z * (7.0 * z2 - 3.0);
    out[20] = 3.0 / (16.0 * std::sqrt(pi)) * (35.0 * z2 * z2 - 30.0 * z2 + 3.0);
    out[21] = -std::sqrt(45.0 / (2.0 * pi)) / 4.0 * x * z * (7.0 * z2 - 3.0);
    out[22] = std::sqrt(45.0 / pi) / 8.0 * (x2 - y2) * (7.0 * z2 - 1.0);
    out[23] = -std::sqrt(315.0 / (2.0 * pi)) / 4.0 * x * z * (x2 - 3.0 * y2);
    out[24] = std::sqrt(315.0 / pi) / 16.0 * (x2 * x2 - 6.0 * x2 * y2 + y2 * y2);
}

// Works in two passes that share context.normalizer: projection at the source size, then
// reconstruction at the destination size. The context ends up holding the destination-sized cube,
// so the order of the passes matters.
void SHFilterCubeMap(CImageSurface* source, CImageSurface* destination, bool useSolidAngleWeighting, int fixupType,
                     PrecomputeContext& context)
{
    if (!CubeHasFaces(source) || !CubeHasFaces(destination))
        return;
    const int sourceSize = source[0].width;
    const int sourceChannels = source[0].channels;
    if (!BuildNormalizerSolidAngleCubemap(sourceSize, context.normalizer, fixupType))
        return;
    double coefficients[4][25] = {};
    double weightSum = 0.0;
    double basis[25];
    for (int face = 0; face < 6; ++face)
        for (int v = 0; v < sourceSize; ++v)
            for (int u = 0; u < sourceSize; ++u)
            {
                const float* n = GetSurfaceTexelPtr(context.normalizer[face], u, v);
                const float* value = GetSurfaceTexelPtr(source[face], u, v);
                const double weight = useSolidAngleWeighting ? n[3] : 1.0;
                EvalSHBasis(n, basis);
                const double channel[4] = {value[0], sourceChannels > 1 ? value[1] : 0.0,
                                           sourceChannels > 2 ? value[2] : 0.0, sourceChannels > 3 ? value[3] : 1.0};
                for (int k = 0; k < 25; ++k)
                    for (int c = 0; c < 4; ++c)
                        coefficients[c][k] += weight * basis[k] * channel[c];
                weightSum += weight;
            }
    // Scales the weights to sum to the unit sphere's area, 4 pi, with or without solid angles. A
    // constant source of 1 then gives a band-0 coefficient of 12.566 * 0.2821 = 3.545, and 3.545 *
    // 0.2821 = 1 on the way back.
    const double normalization = 12.566370614359172 / weightSum;
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 25; ++k)
            coefficients[c][k] *= normalization;

    const int destinationSize = destination[0].width;
    const int destinationChannels = destination[0].channels;
    if (!BuildNormalizerSolidAngleCubemap(destinationSize, context.normalizer, fixupType))
        return;
    // Per-band factors of the clamped-cosine lobe divided by pi, which turn the projection into
    // diffuse lighting. Band 0 keeps its value, so the mean brightness is preserved; band 3
    // contributes nothing.
    static const double kBandWeights[5] = {1.0, 2.0 / 3.0, 1.0 / 4.0, 0.0, -1.0 / 24.0};
    for (int face = 0; face < 6; ++face)
        for (int v = 0; v < destinationSize; ++v)
            for (int u = 0; u < destinationSize; ++u)
            {
                EvalSHBasis(GetSurfaceTexelPtr(context.normalizer[face], u, v), basis);
                float result[4] = {0, 0, 0, 0};
                for (int k = 0; k < 25; ++k)
                {
                    const int band = k < 1 ? 0 : k < 4 ? 1 : k < 9 ? 2 : k < 16 ? 3 : 4;
                    for (int c = 0; c < 4; ++c)
                        result[c] += (float)(basis[k] * coefficients[c][k] * kBandWeights[band]);
                }
                float* out = GetSurfaceTexelPtr(destination[face], u, v);
                const int written = std::min(destinationChannels, 3);
                for (int c = 0; c < written; ++c)
                    out[c] = result[c];
                if (destinationChannels >= 4)
                    out[3] = result[3];
            }
}
