#pragma once
// One camera's render loop. The loop itself (one per camera, as long as the camera lives) keeps what
// survives between frames: the image-filter chain and the slots of the temporary render textures the
// loop produced this frame. Each render attaches a fresh context to it: a snapshot of what the drawing
// stages read (matrices, the culled scene, the shadow data) and the render objects, split by queue
// into an opaque and a transparent list. DoRenderLoop runs the stages in their fixed order.
#include <cstdint>

#include "Runtime/Camera/Base/RenderingCommandBuffer.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Culling/ShadowCullData.h"
#include "Runtime/Camera/Shadows/ShadowMapCache.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Shaders/Base/ThreadSharedObject.h"

class Camera;
class ImageFilters;
class Material;
class RenderNodeQueue;
class RenderTexture;
class Shader;

class SharedMaterialData;
class SharedRendererScene;
struct CullResults;

// The camera's rendering path. Only the forward loop exists here; 0 draws the vertex-lit passes.
enum RenderingPath
{
    kRenderPathVertex = 0,
    kRenderPathForward = 1,
    kRenderPathPrePass = 2,
    kRenderPathDeferred = 3
};

enum
{
    kQueueOpaqueLast = 2500 // queues up to here are opaque, above transparent
};

// ShaderReplaceData (the replacement shader and its tag) comes with the shadow culling data.

// One visible material slot of one visible render node.
struct RenderObjectData
{
    Shader* shader;             // the replacement shader when there is one, else the material's
    int32_t materialInstanceID; // sort key
    int32_t nodeIndex;          // in the node queue
    int16_t queue;
    int16_t subsetIndex;
    int16_t subShaderIndex; // -1 until the forward loop chooses
    int16_t materialIndex;
    float sortDistance; // larger is nearer
    float viewDepth;    // in front of the camera along its view axis
    uint32_t geometryKey; // subset index low 16 bits, the node's mesh key high 16 bits
};

typedef dynamic_array<RenderObjectData> RenderObjectDataContainer;

struct RenderLoop;

// The snapshot of one camera render. Reference counted: the forward loop's chunks hold it.
class RenderLoopContext : public ThreadSharedObject
{
public:
    RenderLoopContext();
    ~RenderLoopContext() override;

    Camera* camera;
    // The camera's shadow culling data; its culling-parameter pointer points at the copy below.
    ShadowCullData shadowJobData;
    SceneCullingParameters cullingParameters;
    ShadowMapCache* shadowMapCache;
    Matrix4x4f worldToCamera;
    int32_t renderRect[4]; // x, y, width, height in pixels
    Vector3f cameraPosition;
    bool sortByViewDepth;
    bool renderImmediateObjects; // the forward loop then skips the queue-callback nodes
    SharedRendererScene* sharedScene; // one reference held
    RenderNodeQueue* nodeQueue;
    RenderNodeQueue* commandBufferQueue;
    RenderObjectDataContainer opaqueObjects;
    RenderObjectDataContainer transparentObjects;
    RenderLoop* renderLoop;

    void Release() const;
};

struct RenderLoop
{
    RenderLoopContext* context; // null between renders
    RenderTexture* tempBuffers[kBuiltinRTCount];
    ImageFilters* imageFilters; // owned; the camera's filter chain

    // Fills the context's camera fields and clears the slots (without releasing them).
    void PrepareFrame(bool renderImmediateObjects, bool hasReplacementShader);
};

RenderLoop* CreateRenderLoop(Camera& camera);
void DeleteRenderLoop(RenderLoop* loop); // null is accepted

void InitializeRenderLoopContext(Camera* camera, const SharedRendererScene& scene, RenderLoop* loop);
bool IsInitializedRenderLoop(RenderLoop& loop);

// Builds the render objects and runs forward opaque, skybox, motion vectors, the opaque image
// filters and forward transparent. Paths 2 and 3 log an error and draw no opaque object.
void DoRenderLoop(RenderLoop& loop, RenderingPath renderPath, CullResults& cullResults, ShadowMapCache& shadowMapCache,
                  bool renderImmediateObjects);
// The opaque (true) or final (false) image filters with their command-buffer events.
void RenderImageFilters(RenderLoop& loop, RenderTexture* target, bool opaque);
// Releases the slots to the temporary pool, the frame's grab-pass state and the context.
void CleanupAfterRenderLoop(RenderLoop& loop);

void AddRenderLoopTempBuffer(RenderLoop* loop, BuiltinRenderTextureType type, RenderTexture* texture);
// Type 1 is the currently active render target, whatever slot 1 holds.
RenderTexture* GetRenderLoopTempBuffer(RenderLoop* loop, BuiltinRenderTextureType type);
ImageFilters& GetRenderLoopImageFilters(RenderLoop& loop);

// The sub-shader an object draws with under replacement; -1 leaves the object out.
int CalculateSubShaderIndexToUse(const Shader* shader, const ShaderReplaceData& replaceData,
                                 const SharedMaterialData& material);
int CalculateSubShaderIndexToUse(const Shader* shader, const Shader* replacement, int tag, int tagValue);

enum RenderOptions
{
    kRenderOptionSoftVegetation = 1 << 0
};
// Bit 0: the current quality level has soft vegetation.
uint32_t GetCurrentRenderOptions();
// False only when the pass of the material's active sub-shader needs soft vegetation and the
// current options lack it.
bool CheckShouldRenderPass(int passIndex, Material& material);
