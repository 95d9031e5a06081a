#pragma once
// What the script calls of meshes and render targets do below their bindings: one vertex channel
// as a script array, indices and triangles, blend-shape frames, and render targets given as script
// render buffers. Each function checks its arguments and raises a script argument exception with a
// fixed message on bad input (it does not return then); otherwise it calls the mesh's accessors.
// Scripts may reach a mesh's geometry only while it is readable; engine code calls the mesh itself.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Textures/Texture.h"

class Mesh;

// The channels' plural names as the script messages use them, by shader channel; "unknown"
// outside 0-7.
const char* MeshChannelPluralName(int channel);

// ---- Vertex channels: channel 0-7 (positions, normals, colours, four texture sets, tangents);
// a non-zero channel type takes colours as Color32 (four bytes) rather than Color (four floats);
// the dimension 2, 3 or 4 takes texture sets as Vector2, Vector3 or Vector4.

// A new array of the mesh's vertex count; null for a dimension the channel cannot take.
MonoArray* AllocExtractMeshComponentFromScript(Mesh& mesh, int channel, int channelType, int dimension);
// The same into an array that holds at least the mesh's vertex count of elements.
void ExtractMeshComponentFromScript(Mesh& mesh, int channel, int channelType, int dimension, MonoArray* array);
// One channel copied into `output` as 32-bit floats of the dimension: stored formats are converted,
// missing components read 0 (the fourth of a position 1).
template<class T>
void ExtractMeshComponentArray(const Mesh& mesh, int channel, int format, int dimension, T* output);
// The mesh's setter for the channel with the array's first `count` elements (0 <= count <= length);
// a null array is handed on as null (the setter removes the channel).
void SetMeshComponentFromArrayFromScript(Mesh& mesh, int channel, int channelType, int dimension, MonoArray* array,
                                         int count);

// ---- Indices: sub-mesh -1 reads the triangles of every sub-mesh; writing to -1 makes the mesh one
// sub-mesh and writes sub-mesh 0.
MonoArray* AllocExtractMeshTrianglesFromScript(Mesh& mesh, int subMesh);
MonoArray* AllocExtractMeshIndicesFromScript(Mesh& mesh, int subMesh);
void SetMeshIndicesFromScript(Mesh& mesh, int subMesh, int topology, MonoArray* indices, int count, bool calculateBounds);

// ---- Blend shapes: channel, then frame indices are checked, the first failure named.
MonoString* GetBlendShapeNameFromScript(Mesh& mesh, int index);
int GetBlendShapeFrameCountFromScript(Mesh& mesh, int index);
float GetBlendShapeFrameWeightFromScript(Mesh& mesh, int index, int frame);
// Normals and tangents may be null; each given array holds the mesh's vertex count of elements.
void GetBlendShapeFrameVerticesFromScript(Mesh& mesh, int index, int frame, MonoArray* deltaVertices,
                                          MonoArray* deltaNormals, MonoArray* deltaTangents);
// Frames are added to the last channel, or start a channel of their own; a channel's frame
// weights rise.
void AddBlendShapeFrameFromScript(Mesh& mesh, MonoString* name, float weight, MonoArray* deltaVertices,
                                  MonoArray* deltaNormals, MonoArray* deltaTangents);

// ---- Render targets from script render buffers.

// A script RenderBuffer as native code reads it: the owning render texture's instance ID (0 for the
// back buffer or none) and the device surface (null for an invalid buffer).
struct ScriptingRenderBuffer
{
    int32_t m_RenderTextureInstanceID = 0;
    RenderSurfaceBase* m_BufferPtr = nullptr;
};
enum
{
    kMaxScriptRenderBuffers = 8
};

// Returns when the buffers are usable together; raises the argument exception naming the first
// problem otherwise. Only the first eight colour buffers are looked at.
void CheckRenderBuffersFromScript(int colorCount, const ScriptingRenderBuffer* colorBuffers,
                                  const ScriptingRenderBuffer& depthBuffer);
// Takes each surface's pending load and store action (resetting it to 0) and sets the target.
void SetRenderTargetFromScript(int colorCount, const ScriptingRenderBuffer* colorBuffers,
                               const ScriptingRenderBuffer& depthBuffer, int mipLevel, CubemapFace face, int depthSlice);
// With explicit actions; the first render texture gone or the screen's surface selects the screen.
void SetRenderTargetFromScript(int colorCount, const ScriptingRenderBuffer* colorBuffers,
                               const ScriptingRenderBuffer& depthBuffer, int mipLevel, CubemapFace face, int depthSlice,
                               const int* colorLoadActions, const int* colorStoreActions, int depthLoadAction,
                               int depthStoreAction);
