#pragma once
// The records one camera's culling reads and writes: the renderer lists it is offered, the lists of
// visible indices it produces, and the culling input (planes, layers, distances, LOD, occlusion).
#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

class AABB;
struct LODDataArray;
struct SceneNode;
namespace Umbra
{
class Tome;
class Visibility;
} // namespace Umbra

// A fixed-capacity list of node indices (storage 16-byte aligned, temporary job memory).
struct IndexList
{
    int32_t* indices;
    int32_t size;
    int32_t reservedSize;

    IndexList() : indices(nullptr), size(0), reservedSize(0) {}
    int32_t& operator[](int i) { return indices[i]; }
    int32_t operator[](int i) const { return indices[i]; }
};
void InitIndexList(IndexList& list, int capacity);
void DestroyIndexList(IndexList& list);

// The five lists culling always takes, in this order.
enum RendererCullListIndex
{
    kStaticRenderers = 0,            // the renderer scene's static range: one node per occlusion object
    kDynamicRenderers = 1,           // the dynamic range
    kSceneIntermediateRenderers = 2, // the renderer scene's intermediate renderers
    kCameraIntermediateRenderers = 3,
    kTreeRenderers = 4,
    kVisibleListCount = 5
};

// One renderer list offered to culling.
struct RendererCullData
{
    const AABB* bounds;
    const SceneNode* nodes;
    uint32_t rendererCount;

    RendererCullData() : bounds(nullptr), nodes(nullptr), rendererCount(0) {}
    RendererCullData(const AABB* b, const SceneNode* n, uint32_t count) : bounds(b), nodes(n), rendererCount(count) {}
};
int CountListsWithValidRendererCount(const RendererCullData* lists);

struct CullingOutput
{
    IndexList visible[kVisibleListCount]; // each index is a position in that list's nodes and bounds
    bool useUmbraOcclusion;
    Umbra::Visibility* umbraVisibility; // receives the static occlusion query's result

    CullingOutput() : useUmbraOcclusion(false), umbraVisibility(nullptr) {}
};
// List i gets a capacity of renderer list i's count.
void CreateCullingOutput(const RendererCullData* lists, CullingOutput& output);
void DestroyCullingOutput(CullingOutput& output);

struct LODParameters
{
    Vector3f cameraPosition;
    float fieldOfView; // degrees
    float orthoSize;
    int32_t cameraPixelHeight;
};

enum LayerCullMode
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2
};

enum
{
    kMaxCullingPlanes = 10,
    kOptimizedCullingPlaneVectors = 12,
    kCullingLayerCount = 32
};

struct CullingParameters
{
    bool isOrthographic;
    LODParameters lodParams;
    // Positive side inside; a camera gives left, right, bottom, top, near, far in that order.
    Plane cullingPlanes[kMaxCullingPlanes];
    int32_t cullingPlaneCount;
    uint32_t cullingMask; // a node is visible only if bit `layer` is set
    float layerFarCullDistances[kCullingLayerCount];
    int32_t layerCull; // LayerCullMode
    Vector3f lightDirection;
    Vector4f optimizedCullingPlanes[kOptimizedCullingPlaneVectors];
    Matrix4x4f worldToClipMatrix;
    Vector3f position; // culling origin for spherical layer culling and occlusion queries
    float umbraQueryDistance;

    CullingParameters();
};

// Copies the planes (at most 10), sets the count and repacks them for the vectorised test.
void SetCullingPlanes(CullingParameters& params, const Plane* planes, int count);
void CalculateCustomCullingParameters(CullingParameters& params, bool isOrthographic, const LODParameters& lodParams,
                                      uint32_t cullingMask, const Plane* planes, int planeCount);

// An extra filter run on every visible list after the built-in tests (cube-map rendering).
typedef void (*CustomCullFunction)(const SceneNode* nodes, const AABB* bounds, IndexList& visible, void* userData);

struct SceneCullingParameters : CullingParameters
{
    RendererCullData renderers[kVisibleListCount];
    const LODDataArray* lodDataArray; // indexed by a node's lodManagerIndex
    uint32_t lodDataArrayCount;       // entries behind lodDataArray (an index past them culls the node)
    bool excludeLightmappedShadowCasters;
    bool cullLights;
    bool stereo;
    int32_t renderPath;
    int32_t cameraType;
    CullingOutput* sceneCullingOutput;
    const Umbra::Tome* umbraTome;
    void* umbraGateState;
    void* umbraDebugRenderer;
    uint32_t umbraQueryFlags;
    CustomCullFunction customCullCallback;
    void* customCullUserData;

    SceneCullingParameters();
};
