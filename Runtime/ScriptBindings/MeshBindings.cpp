// The mesh export: OstraEngine.Mesh. Channel, index and blend-shape work is done by the meshes'
// script functions (Runtime/Meshes/MeshScripting.h), combining meshes by the mesh combiner.
#include <string>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshCombiner.h"
#include "Runtime/Meshes/MeshScripting.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ScriptBindings/BindingSupport.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"

using BindingsInternal::ToUTF8;
using GraphicsBindingSupport::ArrayData;
using GraphicsBindingSupport::ArrayLength;

namespace
{
// Gives scripts access to native meshes. Internal_Create builds the native mesh behind a new
// managed object, and the other mesh rows find it again through MeshOf, or through MeshArg
// directly where a missing mesh must be tolerated. Most handlers only adapt arguments, turning
// MonoBoolean into bool and managed arrays into typed pointers, before passing them to the mesh or
// its script functions. Some rows test CanAccessFromScript here first, and errors found here are
// logged with the mesh's instance ID instead of being raised. Two parallel tables tie managed
// names to handlers.
typedef ReadOnlyScriptingObjectOfType<Mesh> MeshArg;

// Used by the rows that need a mesh to work on. Those that only want an ID for a log entry use
// InstanceIDOfMesh, which accepts a missing mesh.
Mesh& MeshOf(MonoObject* self)
{
    return MeshArg(self).GetReference();
}

void LogMeshError(const std::string& message, int instanceID)
{
    // __FILE__ and __LINE__ expand here, so each error logged through this helper carries the same
    // source position. The message and the instance ID have to tell the cases apart.
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

// The managed constructor's native half. The order is fixed: produce the object, reset it to its
// defaults, tie it to self, then awaken it. The static_cast holds because the class ID passed to
// Produce is Mesh's own.
void Mesh_CUSTOM_Internal_Create(MonoObject* self)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    // Until this link exists, self has no native mesh behind it and MeshOf(self) in the other rows
    // has nothing to find.
    Scripting::ConnectScriptingWrapperToObject(self, mesh);
    // Comes last, so the mesh awakens with its defaults set and its wrapper attached. The flag
    // tells it that code created it.
    mesh->AwakeFromLoad(GraphicsBindingSupport::kAwakeCreatedFromCode);
}
void Mesh_CUSTOM_Clear(MonoObject* self, MonoBoolean keepVertexLayout)
{
    MeshOf(self).Clear(keepVertexLayout != 0);
}
MonoBoolean Mesh_Get_Custom_PropIsReadable(MonoObject* self)
{
    return MeshOf(self).CanAccessFromScript() ? 1 : 0;
}
// Gives the same answer as isReadable, from the same test; both managed names need a row of their
// own.
MonoBoolean Mesh_Get_Custom_PropCanAccess(MonoObject* self)
{
    return MeshOf(self).CanAccessFromScript() ? 1 : 0;
}
// Only writes the log entry; the decision that access is refused is made by the caller. The
// channel number is turned into a plural name for the message.
void Mesh_CUSTOM_PrintErrorCantAccessMesh(MonoObject* self, int channel)
{
    Mesh& mesh = MeshOf(self);
    LogMeshError(Format("Not allowed to access %s on mesh '%s'", MeshChannelPluralName(channel), mesh.GetName()),
                 mesh.GetInstanceID());
}
void Mesh_CUSTOM_PrintErrorCantAccessMeshForIndices(MonoObject* self)
{
    Mesh& mesh = MeshOf(self);
    LogMeshError(Format("Not allowed to access triangles/indices on mesh '%s'", mesh.GetName()), mesh.GetInstanceID());
}
// Uses GetPtr, which can give null, so the submesh errors below can still be logged when there is
// no native mesh. The ID is then 0.
int InstanceIDOfMesh(MonoObject* self)
{
    Mesh* mesh = MeshArg(self).GetPtr();
    return mesh != nullptr ? mesh->GetInstanceID() : 0;
}
void Mesh_CUSTOM_PrintErrorBadSubmeshIndexTriangles(MonoObject* self)
{
    LogMeshError("Failed getting triangles. Submesh index is out of bounds.", InstanceIDOfMesh(self));
}
void Mesh_CUSTOM_PrintErrorBadSubmeshIndexIndices(MonoObject* self)
{
    LogMeshError("Failed getting indices. Submesh index is out of bounds.", InstanceIDOfMesh(self));
}
// count travels apart from the array because the array may be longer than the data in it, as with
// the backing array of a list. A list of 3 entries with room for 4 gives a 4-element array and a
// count of 3.
void Mesh_CUSTOM_SetArrayForChannelImpl(MonoObject* self, int channel, int channelType, int dimension, MonoArray* values,
                                        int count)
{
    SetMeshComponentFromArrayFromScript(MeshOf(self), channel, channelType, dimension, values, count);
}
// Returns an array allocated for the result, whereas GetArrayFromChannelImpl below writes into one
// the caller already has.
MonoArray* Mesh_CUSTOM_GetAllocArrayFromChannelImpl(MonoObject* self, int channel, int channelType, int dimension)
{
    return AllocExtractMeshComponentFromScript(MeshOf(self), channel, channelType, dimension);
}
void Mesh_CUSTOM_GetArrayFromChannelImpl(MonoObject* self, int channel, int channelType, int dimension, MonoArray* values)
{
    ExtractMeshComponentFromScript(MeshOf(self), channel, channelType, dimension, values);
}
MonoBoolean Mesh_CUSTOM_HasChannel(MonoObject* self, int channel)
{
    // Answered before self is resolved, so channel -1 gives 0 without touching the mesh. Other
    // negative numbers resolve the mesh and then fail the range test.
    if (channel == -1)
        return 0;
    Mesh& mesh = MeshOf(self);
    // The range tests stand first so that short-circuiting keeps an invalid channel from reaching
    // the vertex data.
    return channel >= 0 && channel < kShaderChannelCount && mesh.GetVertexData().HasChannel(channel) ? 1 : 0;
}
// The size word never passes the backing array (a larger one would let the list read past it).
void Mesh_CUSTOM_ResizeList(MonoObject* list, int size)
{
    GraphicsBindingSupport::SetListSize(list, size);
}
// The array's length is the list's capacity, not its count, so whoever uses it needs the count
// separately.
MonoArray* Mesh_CUSTOM_ExtractArrayFromList(MonoObject* list)
{
    return GraphicsBindingSupport::ListBackingArray(list);
}
MonoArray* Mesh_CUSTOM_GetTrianglesImpl(MonoObject* self, int subMesh)
{
    return AllocExtractMeshTrianglesFromScript(MeshOf(self), subMesh);
}
MonoArray* Mesh_CUSTOM_GetIndicesImpl(MonoObject* self, int subMesh)
{
    return AllocExtractMeshIndicesFromScript(MeshOf(self), subMesh);
}
// The same path as SetIndicesImpl with the topology fixed to triangles, so a change in
// SetMeshIndicesFromScript affects both rows.
void Mesh_CUSTOM_SetTrianglesImpl(MonoObject* self, int subMesh, MonoArray* triangles, int count,
                                  MonoBoolean calculateBounds)
{
    SetMeshIndicesFromScript(MeshOf(self), subMesh, kPrimitiveTriangles, triangles, count, calculateBounds != 0);
}
void Mesh_CUSTOM_SetIndicesImpl(MonoObject* self, int subMesh, int topology, MonoArray* indices, int count,
                                MonoBoolean calculateBounds)
{
    SetMeshIndicesFromScript(MeshOf(self), subMesh, topology, indices, count, calculateBounds != 0);
}
// One channel is one blend shape; the frames within a channel are counted by
// GetBlendShapeFrameCount.
int Mesh_Get_Custom_PropBlendShapeCount(MonoObject* self)
{
    return (int)MeshOf(self).GetBlendShapeData().channels.size();
}
void Mesh_CUSTOM_ClearBlendShapes(MonoObject* self)
{
    Mesh& mesh = MeshOf(self);
    // Takes a copy, empties it and hands it back through SwapBlendShapeData, so the mesh's own
    // data is replaced by one call instead of being edited in place.
    BlendShapeData data = mesh.GetBlendShapeData();
    ClearBlendShapes(data);
    mesh.SwapBlendShapeData(data);
}
MonoString* Mesh_CUSTOM_GetBlendShapeName(MonoObject* self, int index)
{
    return GetBlendShapeNameFromScript(MeshOf(self), index);
}
int Mesh_CUSTOM_GetBlendShapeFrameCount(MonoObject* self, int index)
{
    return GetBlendShapeFrameCountFromScript(MeshOf(self), index);
}
float Mesh_CUSTOM_GetBlendShapeFrameWeight(MonoObject* self, int index, int frame)
{
    return GetBlendShapeFrameWeightFromScript(MeshOf(self), index, frame);
}
// Results go into the arrays the script supplies. The three share one type, so a mix-up in their
// order would compile; AddBlendShapeFrame takes them in the same order: vertices, normals,
// tangents.
void Mesh_CUSTOM_GetBlendShapeFrameVertices(MonoObject* self, int index, int frame, MonoArray* deltaVertices,
                                            MonoArray* deltaNormals, MonoArray* deltaTangents)
{
    GetBlendShapeFrameVerticesFromScript(MeshOf(self), index, frame, deltaVertices, deltaNormals, deltaTangents);
}
void Mesh_CUSTOM_AddBlendShapeFrame(MonoObject* self, MonoString* name, float weight, MonoArray* deltaVertices,
                                    MonoArray* deltaNormals, MonoArray* deltaTangents)
{
    AddBlendShapeFrameFromScript(MeshOf(self), name, weight, deltaVertices, deltaNormals, deltaTangents);
}
void Mesh_CUSTOM_INTERNAL_get_bounds(MonoObject* self, AABB* result)
{
    *result = MeshOf(self).GetBounds();
}
// Stores the box as given, without comparing it with the vertices. RecalculateBounds is the row
// that has the mesh work it out.
void Mesh_CUSTOM_INTERNAL_set_bounds(MonoObject* self, const AABB* bounds)
{
    MeshOf(self).SetBounds(*bounds);
}
// When scripts may not access the mesh, the bounds stay as they were and an error names the
// refused call. RecalculateNormals follows the same rule.
void Mesh_CUSTOM_RecalculateBounds(MonoObject* self)
{
    Mesh& mesh = MeshOf(self);
    if (mesh.CanAccessFromScript())
        mesh.RecalculateBounds();
    else
        LogMeshError(Format("Not allowed to call RecalculateBounds() on mesh '%s'", mesh.GetName()), mesh.GetInstanceID());
}
void Mesh_CUSTOM_RecalculateNormals(MonoObject* self)
{
    Mesh& mesh = MeshOf(self);
    if (mesh.CanAccessFromScript())
        mesh.RecalculateNormals();
    else
        LogMeshError(Format("Not allowed to call RecalculateNormals() on mesh '%s'", mesh.GetName()), mesh.GetInstanceID());
}
// Deliberately empty body: the call is accepted and leaves the mesh unchanged. The row still has
// to be registered, because Mono can't run an internal call that has no native function.
void Mesh_CUSTOM_Optimize(MonoObject*) {}
int Mesh_CUSTOM_GetTopology(MonoObject* self, int subMesh)
{
    Mesh& mesh = MeshOf(self);
    // One unsigned comparison covers both ends of the range: -1 becomes 4294967295, which is past
    // the submesh count just like an index that is too large.
    if ((unsigned)subMesh >= (unsigned)mesh.GetSubMeshCount())
    {
        LogMeshError("Failed getting topology. Submesh index is out of bounds.", mesh.GetInstanceID());
        return 0;
    }
    return (int)mesh.GetSubMesh((size_t)subMesh).topology;
}
int Mesh_Get_Custom_PropVertexCount(MonoObject* self)
{
    return (int)MeshOf(self).GetVertexCount();
}
int Mesh_Get_Custom_PropSubMeshCount(MonoObject* self)
{
    return (int)MeshOf(self).GetSubMeshCount();
}
void Mesh_Set_Custom_PropSubMeshCount(MonoObject* self, int count)
{
    Mesh& mesh = MeshOf(self);
    // Tested before the cast, since -1 as a 64-bit size_t would be 18446744073709551615. Zero
    // passes and goes on to the mesh.
    if (count < 0)
    {
        LogMeshError("subMeshCount can't be set to negative value", mesh.GetInstanceID());
        return;
    }
    mesh.SetSubMeshCount((size_t)count, true);
}
// The combine instances carry instance IDs: a missing mesh is left out by the combiner.
void Mesh_CUSTOM_CombineMeshes(MonoObject* self, MonoArray* combine, MonoBoolean mergeSubMeshes, MonoBoolean useMatrices)
{
    // Reads the managed struct array by field offset instead of mirroring the struct in C++. The
    // offsets are found once by name before the loop, so renaming a managed field means changing
    // the string here too.
    const GraphicsBindingSupport::StructElements elements(combine);
    const int meshAt = elements.Offset("m_MeshInstanceID");
    const int subMeshAt = elements.Offset("m_SubMeshIndex");
    const int transformAt = elements.Offset("m_Transform");
    // Sized up front, so instances[i] is valid for each index of the loop and keeps the order of
    // the managed array.
    CombineInstances instances(elements.Count());
    for (size_t i = 0; i < elements.Count(); ++i)
    {
        CombineInstance& instance = instances[i];
        instance.transform = elements.Read<Matrix4x4f>(i, transformAt);
        instance.subMeshIndex = elements.Read<int32_t>(i, subMeshAt);
        instance.mesh = GraphicsBindingSupport::MeshForInstanceID(elements.Read<int32_t>(i, meshAt));
    }
    // The destination is resolved only after the whole array has been read into native instances.
    CombineMeshes(instances, MeshOf(self), mergeSubMeshes != 0, useMatrices != 0);
}
// Element size and class must describe the same layout: BoneInfluence here and the managed bone
// weight class. A mesh without weights gives an empty array.
MonoArray* Mesh_Get_Custom_PropBoneWeights(MonoObject* self)
{
    Mesh& mesh = MeshOf(self);
    const dynamic_array<BoneInfluence>& weights = mesh.GetBoneWeights();
    return GraphicsBindingSupport::NewPlainArray(GetCoreScriptingClasses().boneWeight, sizeof(BoneInfluence), weights.size(),
                                                 weights.data());
}
// The managed elements are read directly as BoneInfluence, the reverse of the getter, so a change
// to either layout breaks both rows.
void Mesh_Set_Custom_PropBoneWeights(MonoObject* self, MonoArray* weights)
{
    MeshOf(self).SetBoneWeights(ArrayData<BoneInfluence>(weights), ArrayLength(weights));
}
// Follows the bone weight getter, with Matrix4x4f against the managed matrix class; the two
// layouts must agree in the same way.
MonoArray* Mesh_Get_Custom_PropBindposes(MonoObject* self)
{
    Mesh& mesh = MeshOf(self);
    const dynamic_array<Matrix4x4f>& poses = mesh.GetBindposes();
    return GraphicsBindingSupport::NewPlainArray(GetCoreScriptingClasses().matrix4x4, sizeof(Matrix4x4f), poses.size(),
                                                 poses.data());
}
void Mesh_Set_Custom_PropBindposes(MonoObject* self, MonoArray* poses)
{
    MeshOf(self).SetBindposes(ArrayData<Matrix4x4f>(poses), ArrayLength(poses));
}
// Does nothing, and logs nothing, when scripts may not access the mesh, unlike the Recalculate
// rows. UploadMeshData below is just as silent.
void Mesh_CUSTOM_MarkDynamic(MonoObject* self)
{
    Mesh& mesh = MeshOf(self);
    if (mesh.CanAccessFromScript())
        mesh.MarkDynamic();
}
void Mesh_CUSTOM_UploadMeshData(MonoObject* self, MonoBoolean markNoLongerReadable)
{
    Mesh& mesh = MeshOf(self);
    if (mesh.CanAccessFromScript())
        mesh.UploadMeshData(markNoLongerReadable != 0);
}
int Mesh_CUSTOM_GetBlendShapeIndex(MonoObject* self, MonoString* name)
{
    Mesh& mesh = MeshOf(self);
    // The converted name is a temporary that lasts until the end of this statement, long enough
    // for the lookup. Keeping the c_str pointer for a later line would leave it dangling.
    return GetChannelIndex(mesh.GetBlendShapeData(), ToUTF8(name).c_str());
}

// Paired by position with s_MeshBindingFunctions: the first name, Internal_Create, is served by
// the first handler. The strings must match the managed declarations exactly.
const char* const s_MeshBindingNames[] = {
    "OstraEngine.Mesh::Internal_Create",
    "OstraEngine.Mesh::Clear",
    "OstraEngine.Mesh::get_isReadable",
    "OstraEngine.Mesh::get_canAccess",
    "OstraEngine.Mesh::PrintErrorCantAccessMesh",
    "OstraEngine.Mesh::PrintErrorCantAccessMeshForIndices",
    "OstraEngine.Mesh::PrintErrorBadSubmeshIndexTriangles",
    "OstraEngine.Mesh::PrintErrorBadSubmeshIndexIndices",
    "OstraEngine.Mesh::SetArrayForChannelImpl",
    "OstraEngine.Mesh::GetAllocArrayFromChannelImpl",
    "OstraEngine.Mesh::GetArrayFromChannelImpl",
    "OstraEngine.Mesh::HasChannel",
    "OstraEngine.Mesh::ResizeList",
    "OstraEngine.Mesh::ExtractArrayFromList",
    "OstraEngine.Mesh::GetTrianglesImpl",
    "OstraEngine.Mesh::GetIndicesImpl",
    "OstraEngine.Mesh::SetTrianglesImpl",
    "OstraEngine.Mesh::SetIndicesImpl",
    "OstraEngine.Mesh::get_blendShapeCount",
    "OstraEngine.Mesh::ClearBlendShapes",
    "OstraEngine.Mesh::GetBlendShapeName",
    "OstraEngine.Mesh::GetBlendShapeFrameCount",
    "OstraEngine.Mesh::GetBlendShapeFrameWeight",
    "OstraEngine.Mesh::GetBlendShapeFrameVertices",
    "OstraEngine.Mesh::AddBlendShapeFrame",
    "OstraEngine.Mesh::INTERNAL_get_bounds",
    "OstraEngine.Mesh::INTERNAL_set_bounds",
    "OstraEngine.Mesh::RecalculateBounds",
    "OstraEngine.Mesh::RecalculateNormals",
    "OstraEngine.Mesh::Optimize",
    "OstraEngine.Mesh::GetTopology",
    "OstraEngine.Mesh::get_vertexCount",
    "OstraEngine.Mesh::get_subMeshCount",
    "OstraEngine.Mesh::set_subMeshCount",
    "OstraEngine.Mesh::CombineMeshes",
    "OstraEngine.Mesh::get_boneWeights",
    "OstraEngine.Mesh::set_boneWeights",
    "OstraEngine.Mesh::get_bindposes",
    "OstraEngine.Mesh::set_bindposes",
    "OstraEngine.Mesh::MarkDynamic",
    "OstraEngine.Mesh::UploadMeshData",
    "OstraEngine.Mesh::GetBlendShapeIndex",
    nullptr,
};
// Keep this in the order of the names. The casts hide the signatures, so a wrong handler in a row
// compiles and shows itself only when a script makes the call.
const void* const s_MeshBindingFunctions[] = {
    (const void*)&Mesh_CUSTOM_Internal_Create,
    (const void*)&Mesh_CUSTOM_Clear,
    (const void*)&Mesh_Get_Custom_PropIsReadable,
    (const void*)&Mesh_Get_Custom_PropCanAccess,
    (const void*)&Mesh_CUSTOM_PrintErrorCantAccessMesh,
    (const void*)&Mesh_CUSTOM_PrintErrorCantAccessMeshForIndices,
    (const void*)&Mesh_CUSTOM_PrintErrorBadSubmeshIndexTriangles,
    (const void*)&Mesh_CUSTOM_PrintErrorBadSubmeshIndexIndices,
    (const void*)&Mesh_CUSTOM_SetArrayForChannelImpl,
    (const void*)&Mesh_CUSTOM_GetAllocArrayFromChannelImpl,
    (const void*)&Mesh_CUSTOM_GetArrayFromChannelImpl,
    (const void*)&Mesh_CUSTOM_HasChannel,
    (const void*)&Mesh_CUSTOM_ResizeList,
    (const void*)&Mesh_CUSTOM_ExtractArrayFromList,
    (const void*)&Mesh_CUSTOM_GetTrianglesImpl,
    (const void*)&Mesh_CUSTOM_GetIndicesImpl,
    (const void*)&Mesh_CUSTOM_SetTrianglesImpl,
    (const void*)&Mesh_CUSTOM_SetIndicesImpl,
    (const void*)&Mesh_Get_Custom_PropBlendShapeCount,
    (const void*)&Mesh_CUSTOM_ClearBlendShapes,
    (const void*)&Mesh_CUSTOM_GetBlendShapeName,
    (const void*)&Mesh_CUSTOM_GetBlendShapeFrameCount,
    (const void*)&Mesh_CUSTOM_GetBlendShapeFrameWeight,
    (const void*)&Mesh_CUSTOM_GetBlendShapeFrameVertices,
    (const void*)&Mesh_CUSTOM_AddBlendShapeFrame,
    (const void*)&Mesh_CUSTOM_INTERNAL_get_bounds,
    (const void*)&Mesh_CUSTOM_INTERNAL_set_bounds,
    (const void*)&Mesh_CUSTOM_RecalculateBounds,
    (const void*)&Mesh_CUSTOM_RecalculateNormals,
    (const void*)&Mesh_CUSTOM_Optimize,
    (const void*)&Mesh_CUSTOM_GetTopology,
    (const void*)&Mesh_Get_Custom_PropVertexCount,
    (const void*)&Mesh_Get_Custom_PropSubMeshCount,
    (const void*)&Mesh_Set_Custom_PropSubMeshCount,
    (const void*)&Mesh_CUSTOM_CombineMeshes,
    (const void*)&Mesh_Get_Custom_PropBoneWeights,
    (const void*)&Mesh_Set_Custom_PropBoneWeights,
    (const void*)&Mesh_Get_Custom_PropBindposes,
    (const void*)&Mesh_Set_Custom_PropBindposes,
    (const void*)&Mesh_CUSTOM_MarkDynamic,
    (const void*)&Mesh_CUSTOM_UploadMeshData,
    (const void*)&Mesh_CUSTOM_GetBlendShapeIndex,
    nullptr,
};
// Catches a row added to one table only, but not two rows in a different order.
static_assert(sizeof(s_MeshBindingNames) == sizeof(s_MeshBindingFunctions), "one handler per name");
} // namespace

// Stands outside the unnamed namespace so that startup code elsewhere can call it, while handlers
// and tables stay private to this file.
void RegisterMeshInternalCalls()
{
    RegisterBindingTable(s_MeshBindingNames, s_MeshBindingFunctions);
}
