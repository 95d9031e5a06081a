/*
 * Prepares and releases the records that one camera's culling works on. The output's index lists
 * are allocated from the sizes of the offered renderer lists and must be given back through
 * DestroyCullingOutput. The parameter constructors start from a state that admits nothing, with an
 * empty layer mask and no planes, which the setters then fill. Planes go in through
 * SetCullingPlanes so that the plain array, its count and the packed copy change together.
 */
#include "Runtime/Camera/Culling/CullingParameters.h"

#include <cstring>

#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

void InitIndexList(IndexList& list, int capacity)
{
    list.size = 0;
    // A negative capacity counts as 0, and a capacity of 0 allocates nothing. The storage is left
    // unfilled; only the first size entries mean anything.
    list.reservedSize = capacity > 0 ? capacity : 0;
    list.indices = list.reservedSize > 0
                       ? static_cast<int32_t*>(malloc_internal(sizeof(int32_t) * (size_t)list.reservedSize, 16,
                                                               kMemTempJobAlloc, kAllocDefault, __FILE__, __LINE__))
                       : nullptr;
    // After a failed allocation the capacity drops to 0, so reservedSize never promises room that
    // does not exist.
    if (list.indices == nullptr)
        list.reservedSize = 0;
}

void DestroyIndexList(IndexList& list)
{
    if (list.indices != nullptr)
        free_alloc_internal(list.indices, kMemTempJobAlloc);
    // Clearing the pointer lets the list be destroyed twice or initialised again without a double
    // free.
    list.indices = nullptr;
    list.size = 0;
    list.reservedSize = 0;
}

int CountListsWithValidRendererCount(const RendererCullData* lists)
{
    int count = 0;
    for (int i = 0; i < kVisibleListCount; ++i)
        count += lists[i].rendererCount != 0 ? 1 : 0;
    return count;
}

void CreateCullingOutput(const RendererCullData* lists, CullingOutput& output)
{
    for (int i = 0; i < kVisibleListCount; ++i)
        InitIndexList(output.visible[i], (int)lists[i].rendererCount);
}

void DestroyCullingOutput(CullingOutput& output)
{
    for (int i = 0; i < kVisibleListCount; ++i)
        DestroyIndexList(output.visible[i]);
}

CullingParameters::CullingParameters()
    : isOrthographic(false), cullingPlaneCount(0), cullingMask(0), layerCull(kLayerCullNone),
      lightDirection(0.0f, 0.0f, 0.0f), position(0.0f, 0.0f, 0.0f), umbraQueryDistance(0.0f)
{
    lodParams.cameraPosition = Vector3f(0.0f, 0.0f, 0.0f);
    lodParams.fieldOfView = 60.0f;
    lodParams.orthoSize = 5.0f;
    lodParams.cameraPixelHeight = 0;
    for (int i = 0; i < kCullingLayerCount; ++i)
        layerFarCullDistances[i] = 0.0f;
    for (int i = 0; i < kOptimizedCullingPlaneVectors; ++i)
        optimizedCullingPlanes[i] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    worldToClipMatrix.SetIdentity();
}

void SetCullingPlanes(CullingParameters& params, const Plane* planes, int count)
{
    // The count is clamped before the copy because cullingPlanes has a fixed size: 12 planes keep
    // the first 10, and -1 becomes 0.
    if (count < 0)
        count = 0;
    if (count > kMaxCullingPlanes)
        count = kMaxCullingPlanes;
    for (int i = 0; i < count; ++i)
        params.cullingPlanes[i] = planes[i];
    params.cullingPlaneCount = count;
    if (count > 0)
        PrepareOptimizedPlanes(params.cullingPlanes, count, params.optimizedCullingPlanes);
}

void CalculateCustomCullingParameters(CullingParameters& params, bool isOrthographic, const LODParameters& lodParams,
                                      uint32_t cullingMask, const Plane* planes, int planeCount)
{
    // Only the fields named here change. Position, worldToClipMatrix, layer distances and
    // umbraQueryDistance keep their values, so a caller that needs them sets them separately.
    params.isOrthographic = isOrthographic;
    params.lodParams = lodParams;
    params.cullingMask = cullingMask;
    SetCullingPlanes(params, planes, planeCount);
    params.layerCull = kLayerCullNone;
}

// The base constructor has already set the planes, mask and LOD values; here every optional input
// starts as null, zero or false.
SceneCullingParameters::SceneCullingParameters()
    : lodDataArray(nullptr), lodDataArrayCount(0), excludeLightmappedShadowCasters(false), cullLights(false), stereo(false), renderPath(0),
      cameraType(0), sceneCullingOutput(nullptr), umbraTome(nullptr), umbraGateState(nullptr), umbraDebugRenderer(nullptr),
      umbraQueryFlags(0), customCullCallback(nullptr), customCullUserData(nullptr)
{
}
