#pragma once
// Writes billboard geometry into the device's dynamic buffer, one billboard at a time or many
// sharing an asset in batches, and gives billboard shaders their per-camera values. Every vertex
// of a billboard carries its world position, the shape vertex and its scale and rotation; the
// vertex shader places the corners along the camera frame.
#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/GeometryJobs.h"

class BuiltinShaderParamValues;
class Camera;
class ChannelAssigns;
class MeshVertexFormat;
class RenderNodeQueue;
class ShaderKeywordSet;
class ShaderPropertySheet;
struct RenderMultipleData;
struct SharedBillboardData;

const float kBillboardTwoPi = 6.28318530717958647692f;

// A render node's billboard fields, from the queue's pages.
struct BillboardRenderingData
{
    SharedBillboardData* sharedData; // one reference held
    float scaleX;
    float scaleY;
    float rotation;
    float extra;
    int32_t instanceID;
};

// The 36-byte vertex: position, shape vertex (first texture coordinate), and scale x, scale y,
// rotation and extra (second texture coordinate, four floats).
struct BillboardVertex
{
    Vector3f position;
    float shape[2];
    float scaleRotation[4];
};
static_assert(sizeof(BillboardVertex) == 36, "a billboard vertex is 36 bytes");

// The camera frame billboards face: a horizontal tangent, the horizontal normal at right angles to
// it, and the tangent's angle in [0, 2 pi).
struct BillboardCameraFrame
{
    Vector3f tangent;
    Vector3f normal;
    float angle;
};
BillboardCameraFrame CalculateBillboardCameraFrame(const Matrix4x4f& worldToCamera);

class BillboardBatchManager
{
public:
    enum
    {
        kVertexStride = 36,
        kChannelMask = 25, // position, first and second texture coordinates
        kBillboardsPerJob = 512,
    };

    struct BillboardInstance
    {
        const SharedBillboardData* sharedData; // no reference of its own
        Vector3f position;
        float scaleX, scaleY, rotation, extra;
    };

    // The instances one batched draw's jobs read, shared by those jobs.
    struct SharedInstanceBuffer
    {
        std::atomic<int32_t> refCount;
        dynamic_array<BillboardInstance> instances;

        SharedInstanceBuffer();
        static SharedInstanceBuffer* Create();
        void AddRef() { refCount.fetch_add(1, std::memory_order_seq_cst); }
        void Release();
    };

    struct BillboardBatchJobData
    {
        GeometryJobData output; // filled in by the scheduler
        const SharedBillboardData* sharedData; // one reference held
        SharedInstanceBuffer* instances;        // one reference held
        uint32_t firstInstance;                 // the batch's first instance in the buffer
        uint32_t begin, end;                    // from the batch's first billboard
    };

    static void StaticInitialize(void*);
    static void StaticCleanup(void*);
    // Null outside the runtime's initialisation.
    static BillboardBatchManager* Get();

    // Most billboards one batch takes: its indices are 16-bit, at base k x V.
    static uint32_t GetMaxBillboardsPerBatch(uint32_t vertexCount);
    // max(1, n / 512) jobs; the last one takes the rest.
    static uint32_t GetJobCount(uint32_t billboards);

    void DrawSingleBillboard(const BillboardRenderingData& data, const ChannelAssigns& channels);
    void BatchBillboards(const RenderNodeQueue& queue, const RenderMultipleData& multiple, const ChannelAssigns& channels);
    static void MakeTempProperties(ShaderPropertySheet& sheet, const Camera& camera, const SharedBillboardData& data);
    static void SetBillboardShaderProps(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values, bool faceCameraPosition,
                                        const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition);
    // False for a node with no data or with a scale of zero or less on either axis.
    static bool FillInstanceDataFromNode(BillboardInstance& instance, const RenderNodeQueue& queue,
                                         const RenderMultipleData& multiple, unsigned index);
    static void TransformBillboards(void* vertices, void* indices, const SharedBillboardData& data,
                                    const BillboardInstance* instances, unsigned begin, unsigned end);
    static void BillboardBatchJob(GeometryJobData* job);

    // The asset's size, image count and rectangles (room for the images plus 2 reserved).
    static void SetAssetProperties(ShaderPropertySheet& sheet, const SharedBillboardData& data);
    MeshVertexFormat* GetVertexFormat() const;
    int GetFaceCameraPositionKeyword() const { return m_FaceCameraPositionKeyword; }

private:
    BillboardBatchManager();

    int m_FaceCameraPositionKeyword;
};
