#pragma once
// The records a canvas keeps for drawing: one instruction per canvas element, the handles that tie
// an element to its canvas's store, and the batches the store is turned into.
#include <cstdint>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Foundation/Utilities/UniqueIDGenerator.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/Shaders/Base/GfxHandles.h"

class ShaderPropertySheet;
class SharedGfxBuffer;
class VertexDeclaration;

namespace UI
{
enum
{
    kMaxUISubMeshes = 8,
    // Indices are 16-bit: a sub-batch addresses at most this many vertices.
    kMaxSubBatchVertices = 65535
};

enum CanvasDirtyFlags
{
    kCanvasInstructionsDirty = 2, // batches must be rebuilt
    kCanvasHierarchyDirty = 4     // the instruction list must be rebuilt
};

// An x-y box in the form that tests overlap with one four-wide comparison:
// first = (minX, minY, -maxX, -maxY), second = (maxX, maxY, -minX, -minY).
struct VectorizedBox
{
    Vector4f first;
    Vector4f second;

    static VectorizedBox FromMinMax(float minX, float minY, float maxX, float maxY)
    {
        VectorizedBox box;
        box.first = Vector4f(minX, minY, -maxX, -maxY);
        box.second = Vector4f(maxX, maxY, -minX, -minY);
        return box;
    }
    float MinX() const { return first.x; }
    float MinY() const { return first.y; }
    float MaxX() const { return second.x; }
    float MaxY() const { return second.y; }
};

// Strict overlap: every component of b's second vector above a's first.
inline bool BoxesOverlap(const VectorizedBox& a, const VectorizedBox& b)
{
    return b.second.x > a.first.x && b.second.y > a.first.y && b.second.z > a.first.z && b.second.w > a.first.w;
}

class CanvasData;
class Canvas;

// A canvas pointer that reads null once the canvas is destroyed (it is checked by instance ID).
class CanvasReference
{
public:
    Canvas* Get() const;
    void Set(Canvas* canvas);

private:
    Canvas* m_Canvas = nullptr;
    int32_t m_InstanceID = 0;
};

struct CanvasHandle
{
    CanvasData* data = nullptr;
    int32_t instructionIndex = -1;
    int32_t handleIndex = -1;
    int32_t eventIndex = -1;

    bool IsAttached() const { return data != nullptr; }
    void Reset()
    {
        data = nullptr;
        instructionIndex = handleIndex = eventIndex = -1;
    }
};

// The sub-mesh fields batching uses (first index byte, index count, first vertex, vertex count)
// travel in the mesh's own sub-mesh record.
struct UIInstruction
{
    int32_t materials[kMaxUISubMeshes];
    SubMesh subMeshes[kMaxUISubMeshes];
    uint32_t materialCount;
    TextureID mainTexture;
    TextureID alphaTexture;
    Vector4f mainTexelSize;
    SharedMeshData* meshData; // one reference held by the instruction
    Matrix4x4f canvasTransform;
    MinMaxAABB localBounds;
    MinMaxAABB canvasBounds;
    VectorizedBox sortBox;
    ColorRGBAf color;
    float inheritedAlpha;
    Rectf clipRect;
    uint8_t isAlpha8Texture;
    uint8_t clipEnabled;
    uint8_t isNestedCanvas;
    uint8_t isFlat;
    uint8_t cull;

    UIInstruction();
    // Sets the local bounds and the transform to canvas space, and what follows from them: the
    // canvas-space bounds, the sort box and whether the element lies flat in the canvas plane.
    void SetBounds(const MinMaxAABB& local, const Matrix4x4f& toCanvas);
    // Replaces the mesh data, taking a reference to the new one and giving back the old one's.
    void SetMeshData(SharedMeshData* data);
};

// One sub-mesh of one instruction, as the sort and the batching see it.
struct RenderableUIInstruction
{
    int32_t material;
    TextureID mainTexture;
    TextureID alphaTexture;
    Vector4f mainTexelSize;
    SharedMeshData* meshData; // own reference while renderable
    SubMesh subMesh;
    int32_t index;
    Matrix4x4f canvasTransform;
    VectorizedBox sortBox;
    MinMaxAABB canvasBounds;
    ColorRGBAf color;
    float inheritedAlpha;
    Rectf clipRect;
    uint8_t isAlpha8Texture;
    uint8_t clipEnabled;
    uint8_t isNestedCanvas;
    uint8_t isFlat;
    uint8_t cull;
    uint8_t renderable;
};

// One canvas's instruction store.
class CanvasData
{
public:
    CanvasData();

    Matrix4x4f rootWorldToLocal;
    dynamic_array<CanvasHandle*> handles;
    dynamic_array<UIInstruction> instructions;
    int32_t potentialVertexCount;
    int32_t potentialIndexCount;
    uint16_t dirtyFlags;
};

// Where one batch record's vertices and indices come from and go.
struct TransformGeometryInstruction
{
    SharedMeshData* meshData;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t firstIndexByte;
    uint32_t indexCount;
    Matrix4x4f transform;
    ColorRGBAf color;
    uint32_t baseVertex;
    uint8_t render;
};

struct Batch
{
    uint8_t isNestedCanvas;
    int32_t material;
    uint32_t firstSubBatch;
    uint32_t subBatchCount;
};

// One draw call: a property sheet (one reference held) and its index range.
struct SubBatch
{
    ShaderPropertySheet* properties = nullptr;
    DrawBuffersRange range = DrawBuffersRange();
};

class Batches
{
public:
    Batches();
    ~Batches() { Destroy(); }

    // Hands the geometry job fence back to the device, drops every sheet and both buffers, frees
    // the arrays and resets the counts.
    void Destroy();
    // Drops the sub-batches' sheet references and empties the batches, keeping the records.
    void ResetBatches();

    dynamic_array<Batch> batches;
    dynamic_array<SubBatch> subBatches;
    uint32_t subBatchCount;
    dynamic_array<ShaderPropertySheet*> sheetPool;
    MinMaxAABB bounds;
    SharedGfxBuffer* vertexBuffer;
    SharedGfxBuffer* indexBuffer;
    uint32_t vertexStride;
    VertexDeclaration* vertexDeclaration;
    JobFence fence;
    UniqueSmallID geometryJobFence;
    // Where the pool search of the current rebuild goes on.
    uint32_t sheetCursor;

private:
    Batches(const Batches&) = delete;
    Batches& operator=(const Batches&) = delete;
};

// ---- instruction store ---------------------------------------------------------------------------
void AddCanvasRendererToCanvas(JobFence& fence, CanvasHandle& handle, CanvasData& data);
void RemoveCanvasRendererFromCanvas(JobFence& fence, CanvasHandle& handle, CanvasData& data);
void ClearCanvasData(JobFence& fence, CanvasData& data);
void DestroyCanvasData(JobFence& fence, CanvasData& data);
UIInstruction& GetUIInstructionWritable(const CanvasHandle& handle);
const UIInstruction& GetUIInstruction(const CanvasHandle& handle, bool readOnly);
} // namespace UI
