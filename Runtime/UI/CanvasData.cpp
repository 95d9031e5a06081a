/*
 * Keeps a canvas's element instructions and, in a second list, the handles of the renderers that
 * own them. Adding a renderer appends one entry to both lists and notes the two positions in its
 * handle. Removing it blanks those entries in place, so the positions kept by other handles stay
 * valid. Adding, removing and clearing first wait on the caller's fence. An instruction holds one
 * counted reference to its mesh data, taken in SetMeshData and given back by hand on removal or
 * clearing.
 */
#include <cmath>

#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/UI/UIInstruction.h"

namespace UI
{
namespace
{
void ReleaseMeshData(SharedMeshData*& data)
{
    if (data != nullptr)
        data->Release(kMemVertexData);
    data = nullptr;
}
} // namespace

UIInstruction::UIInstruction()
    : materialCount(0),
      mainTexelSize(0, 0, 0, 0),
      meshData(nullptr),
      sortBox(VectorizedBox::FromMinMax(0, 0, 0, 0)),
      color(1, 1, 1, 1),
      inheritedAlpha(1.0f),
      isAlpha8Texture(0),
      clipEnabled(0),
      isNestedCanvas(0),
      isFlat(1),
      cull(0)
{
    for (int i = 0; i < kMaxUISubMeshes; ++i)
    {
        materials[i] = 0;
        subMeshes[i] = SubMesh();
    }
    canvasTransform.SetIdentity();
}

void UIInstruction::SetBounds(const MinMaxAABB& local, const Matrix4x4f& toCanvas)
{
    localBounds = local;
    canvasTransform = toCanvas;
    // Invalid bounds are not transformed: the canvas box falls back to the default one, and
    // sortBox and isFlat are then derived from that.
    if (local.IsValid())
        TransformAABBSlow(AABB(local), toCanvas, canvasBounds);
    else
        canvasBounds = MinMaxAABB();
    sortBox = VectorizedBox::FromMinMax(canvasBounds.m_Min.x, canvasBounds.m_Min.y, canvasBounds.m_Max.x,
                                        canvasBounds.m_Max.y);
    // Flat means that both z ends lie within 0.001 of the canvas plane: a box reaching z = 0.01 is
    // not flat.
    isFlat = std::fabs(canvasBounds.m_Min.z) <= 0.001f && std::fabs(canvasBounds.m_Max.z) <= 0.001f ? 1 : 0;
}

void UIInstruction::SetMeshData(SharedMeshData* data)
{
    // The new reference is taken before the old one is dropped, so that setting the data already
    // held cannot bring its count to zero in between.
    if (data != nullptr)
        data->AddRef();
    ReleaseMeshData(meshData);
    meshData = data;
}

CanvasData::CanvasData()
    : handles(kMemGeometry), instructions(kMemGeometry), potentialVertexCount(0), potentialIndexCount(0), dirtyFlags(0)
{
    rootWorldToLocal.SetIdentity();
}

void AddCanvasRendererToCanvas(JobFence& fence, CanvasHandle& handle, CanvasData& data)
{
    SyncFence(fence);
    handle.data = &data;
    // Both positions are read before the pushes below, so they name the entries about to be
    // appended.
    handle.instructionIndex = (int32_t)data.instructions.size();
    handle.handleIndex = (int32_t)data.handles.size();
    data.instructions.push_back(UIInstruction());
    data.handles.push_back(&handle);
    data.dirtyFlags |= kCanvasInstructionsDirty | kCanvasHierarchyDirty;
}

void RemoveCanvasRendererFromCanvas(JobFence& fence, CanvasHandle& handle, CanvasData& data)
{
    SyncFence(fence);
    if (handle.data == &data)
    {
        if (handle.instructionIndex >= 0 && (size_t)handle.instructionIndex < data.instructions.size())
            ReleaseMeshData(data.instructions[handle.instructionIndex].meshData);
        // The slot becomes null instead of being erased, which would shift the entries that other
        // handles refer to by position. ClearCanvasData skips such nulls.
        if (handle.handleIndex >= 0 && (size_t)handle.handleIndex < data.handles.size())
            data.handles[handle.handleIndex] = nullptr;
        handle.Reset();
    }
    data.dirtyFlags |= kCanvasInstructionsDirty | kCanvasHierarchyDirty;
}

void ClearCanvasData(JobFence& fence, CanvasData& data)
{
    SyncFence(fence);
    for (CanvasHandle* handle : data.handles)
        if (handle != nullptr && handle->data == &data)
            handle->Reset();
    data.handles.resize_uninitialized(0);
    for (UIInstruction& instruction : data.instructions)
        ReleaseMeshData(instruction.meshData);
    data.instructions.resize_uninitialized(0);
    data.potentialVertexCount = 0;
    data.potentialIndexCount = 0;
}

void DestroyCanvasData(JobFence& fence, CanvasData& data)
{
    ClearCanvasData(fence, data);
    data.handles.clear();
    data.instructions.clear();
}

UIInstruction& GetUIInstructionWritable(const CanvasHandle& handle)
{
    // Handing out a writable reference already counts as a change, whether or not the caller
    // writes. The handle must be attached: neither its data nor its index is tested here.
    handle.data->dirtyFlags |= kCanvasInstructionsDirty;
    return handle.data->instructions[handle.instructionIndex];
}

const UIInstruction& GetUIInstruction(const CanvasHandle& handle, bool readOnly)
{
    if (readOnly)
        return handle.data->instructions[handle.instructionIndex];
    return GetUIInstructionWritable(handle);
}
} // namespace UI
