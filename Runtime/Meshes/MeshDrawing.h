#pragma once
// Immediate mesh draws on the current device. The caller has set the pass; these choose only the
// geometry and, for DrawMesh, the world matrix.
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/GfxDevice/VertexFormat.h"

class ChannelAssigns;
class DefaultMeshVertexFormat;
class Mesh;

namespace DrawUtil
{
// An index past the end, or a negative one, draws the last sub-mesh. The int has no effect.
void DrawMeshBuffersRaw(const MeshBuffers& buffers, Mesh& mesh, const ChannelAssigns& channels, int subMesh, int);
void DrawMeshRaw(const ChannelAssigns& channels, Mesh& mesh, int subMesh, int, Mesh* additionalStreams);
// subMesh -1 draws every sub-mesh; the device's world matrix is put back afterwards.
void DrawMesh(const ChannelAssigns& channels, Mesh& mesh, const Vector3f& position, const Quaternionf& rotation, int subMesh);
void DrawMesh(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMesh);
// A text mesh, laid out in `format` (one stream, 16-bit triangle lists). Devices of kinds 0 and 18
// copy it into the dynamic vertex buffer and draw the whole chunk; every other kind (the OpenGL ES
// device among them) draws it as a mesh, as does a mesh whose layout is not the format's.
void DrawTextMeshRaw(const ChannelAssigns& channels, Mesh& mesh, DefaultMeshVertexFormat& format);
} // namespace DrawUtil
