#pragma once
// Per-pixel screen-space motion since the previous frame, for a camera whose depth-texture mode asks
// for depth and motion vectors: a full-screen pass writes the camera's own motion into a two-channel
// half-float texture, then the opaque objects that moved (or move their vertices themselves) are
// drawn over it with a motion-vector pass. The result is the global texture
// "_CameraMotionVectorsTexture". The render loop calls this after the skybox.
#include <cstdint>

#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

class Camera;
class RenderNodeQueue;
class Shader;
class SharedMaterialData;
namespace ZazovoDor
{
class Pass;
}

// One object to draw over the camera's motion.
struct RPDataMotionVector
{
    SharedMaterialData* material; // the built-in motion material, or the object's own with its own pass
    Shader* shader;
    ZazovoDor::Pass* pass;
    int32_t passIndex;
    int32_t objectIndex; // in the loop's copy of the opaque objects
    Matrix4x4f previousViewProjection;
    Matrix4x4f previousWorld;
    Matrix4x4f nonJitteredViewProjection;
};

// The object pass of one camera render; holds a reference on the render-loop context and one on
// the motion material's shared data.
class MotionVectorRenderLoop : public GfxDeviceAsyncCommand::Arg
{
public:
    explicit MotionVectorRenderLoop(RenderLoopContext& context);
    ~MotionVectorRenderLoop() override;

    // Sorting layer and order, queue, the coarse distance byte ascending; geometry, distance and
    // canvas order descending; the object index last, so the order is deterministic.
    struct RenderObjectSorter
    {
        const dynamic_array<RenderObjectData>* objects;
        const RenderNodeQueue* queue;
        bool operator()(const RPDataMotionVector& a, const RPDataMotionVector& b) const;
    };

    // The opaque objects that want motion vectors and moved, move their vertices themselves, or
    // have a motion pass of their own. Takes over the reference on motionMaterial.
    void CollectRecords(SharedMaterialData* motionMaterial, ZazovoDor::Pass* motionPass, int motionPassIndex,
                        const Matrix4x4f& previousViewProjection, const Matrix4x4f& nonJitteredViewProjection);
    void SortRecords();
    // Draws the records in chunks once the sort has finished.
    void PerformRendering(JobFence& sortFence);
    void RenderChunk(ShaderPassContext& context, unsigned first, unsigned last) const;
    const dynamic_array<RPDataMotionVector>& GetRecords() const { return m_Records; }

private:
    RenderLoopContext* m_Context;
    dynamic_array<RenderObjectData> m_Objects;
    dynamic_array<RPDataMotionVector> m_Records;
    SharedMaterialData* m_MotionMaterial;
};

struct MotionVectorRenderLoopScratch : public GfxDeviceAsyncCommand::ArgScratch
{
    ShaderPassContext passContext;
    const MotionVectorRenderLoop* loop;
    unsigned first;
    unsigned last;
    int queueStart;
    int queueEnd;

    MotionVectorRenderLoopScratch() : loop(nullptr), first(0), last(0), queueStart(0), queueEnd(2501) {}
};

// Nothing unless the camera's mode has both depth (1) and motion vectors (4) and the device and
// the graphics settings' built-in motion-vector shader can do it.
void DoMotionVectorRenderLoop(RenderLoopContext& context);

// The built-in motion-vector shader is switched on, resolves and runs here, and the device renders
// into two-channel half-float textures.
bool SupportsMotionVectors();

// The device form of the camera's projection without jitter, times its world-to-camera matrix.
Matrix4x4f GetNonJitteredViewProjectionMatrix(const Camera& camera);
