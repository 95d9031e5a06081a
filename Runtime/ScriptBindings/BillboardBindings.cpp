// The billboard export: OstraEngine.BillboardAsset and OstraEngine.BillboardRenderer over the
// billboard asset and renderer; two rows build meshes of the billboard for tools and previews.
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Sprites/Billboards/BillboardAsset.h"
#include "Runtime/Sprites/Billboards/BillboardBatchManager.h"
#include "Runtime/Sprites/Billboards/BillboardRenderer.h"

namespace
{
// Resolves the script object to the native asset for the asset rows below. It hands back a
// reference, so those rows have no null branch of their own.
BillboardAsset& AssetOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<BillboardAsset>(self).GetReference();
}
// The same step for the two renderer rows.
BillboardRenderer& RendererOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<BillboardRenderer>(self).GetReference();
}
// Resolves the mesh that a script passes in to be filled. Both mesh builders write into this
// existing mesh and return nothing.
Mesh& MeshArgument(MonoObject* mesh)
{
    return ReadOnlyScriptingObjectOfType<Mesh>(mesh).GetReference();
}
// Turns a script object into the ID from which a PPtr is built. A null result of GetPtr gives 0,
// the ID of no object, so a script can clear a reference by assigning null; that is why this uses
// GetPtr and not GetReference.
int InstanceIDOf(MonoObject* object)
{
    Object* live = ReadOnlyScriptingObjectOfType<Object>(object).GetPtr();
    return live != nullptr ? live->GetInstanceID() : 0;
}

float BillboardAsset_Get_Custom_PropWidth(MonoObject* self)
{
    return AssetOf(self).GetWidth();
}
void BillboardAsset_Set_Custom_PropWidth(MonoObject* self, float value)
{
    AssetOf(self).SetWidth(value);
}
float BillboardAsset_Get_Custom_PropHeight(MonoObject* self)
{
    return AssetOf(self).GetHeight();
}
void BillboardAsset_Set_Custom_PropHeight(MonoObject* self, float value)
{
    AssetOf(self).SetHeight(value);
}
float BillboardAsset_Get_Custom_PropBottom(MonoObject* self)
{
    return AssetOf(self).GetBottom();
}
void BillboardAsset_Set_Custom_PropBottom(MonoObject* self, float value)
{
    AssetOf(self).SetBottom(value);
}
// The image, vertex and index counts have no setter rows: scripts can read them here but not
// change them.
int BillboardAsset_Get_Custom_PropImageCount(MonoObject* self)
{
    return AssetOf(self).GetNumImages();
}
int BillboardAsset_Get_Custom_PropVertexCount(MonoObject* self)
{
    return AssetOf(self).GetNumVertices();
}
int BillboardAsset_Get_Custom_PropIndexCount(MonoObject* self)
{
    return AssetOf(self).GetNumIndices();
}
// The wrapper is made from whatever GetMaterial returns, so an asset without a material passes a
// null pointer on.
MonoObject* BillboardAsset_Get_Custom_PropMaterial(MonoObject* self)
{
    Material* material = AssetOf(self).GetMaterial();
    return Scripting::ScriptingWrapperFor(material);
}
// Renderers take the asset's material when their asset reference changes: nobody is told here.
void BillboardAsset_Set_Custom_PropMaterial(MonoObject* self, MonoObject* value)
{
    // The asset is resolved before the value is looked at. The new reference is then compared with
    // the current one, and assigning the same material again leaves the asset untouched.
    BillboardAsset& asset = AssetOf(self);
    const PPtr<Material> material(InstanceIDOf(value));
    if (material != asset.GetMaterial())
        asset.SetMaterial(material);
}

// The billboard's shape as a mesh the billboard shaders expand: every vertex at the origin, the
// shape in the first texture coordinate, the three floats where a drawn billboard has its scale
// and rotation.
void BillboardAsset_CUSTOM_MakeRenderMesh(MonoObject* self, MonoObject* meshObject, float widthScale, float heightScale,
                                          float rotation)
{
    // The data is held by reference, not copied, and is only read here. Its vertices are 2D shape
    // points, and they size every stream built below.
    const SharedBillboardData& data = AssetOf(self).GetData();
    Mesh& mesh = MeshArgument(meshObject);
    const size_t count = data.vertices.size();
    const std::vector<Vector3f> positions(count, Vector3f(0, 0, 0));
    const std::vector<ColorRGBAf> colours(count, ColorRGBAf(0, 0, 0, 0));
    // One identical vector per vertex, because a vertex stream has no per-mesh value: widthScale
    // 2, heightScale 3 and rotation 0.5 give (2, 3, 0.5, 0) at each vertex.
    const std::vector<Vector4f> scales(count, Vector4f(widthScale, heightScale, rotation, 0.0f));
    mesh.SetVertices(positions.data(), count);
    mesh.SetColors(colours.data(), count);
    mesh.SetUv(0, data.vertices.data(), count);
    // The 4 is the number of floats per vertex. The cast relies on Vector4f being four packed
    // floats, so that the vector reads as one run of 4 * count floats.
    mesh.SetUv(1, reinterpret_cast<const float*>(scales.data()), 4, count);
    // A mesh without submeshes has no slot 0 for the indices to go into. A mesh that already has
    // some keeps its count, and only submesh 0 is rewritten.
    if (mesh.GetSubMeshCount() == 0)
        mesh.SetSubMeshCount(1, true);
    // The asset's indices are used unchanged, as the vertices were copied in the asset's order.
    mesh.SetIndices(data.indices.data(), (uint32_t)data.indices.size(), 0, kPrimitiveTriangles, true);
}

void BillboardAsset_CUSTOM_MakeMaterialProperties(MonoObject* self, MonoObject* block, MonoObject* camera)
{
    // The asset is resolved first, then the block is checked for null, and the camera comes last.
    // The property sheet is therefore not written to unless all three arguments have been
    // resolved.
    BillboardAsset& asset = AssetOf(self);
    if (block == nullptr)
        Scripting::RaiseNullException("GetRef");
    // The block is a script object that keeps its native sheet in a pointer field, unlike the
    // camera, which is an engine object. The properties are written straight into the script's own
    // sheet.
    ShaderPropertySheet& sheet = ScriptingObjectWithIntPtrField<ShaderPropertySheet>(block).GetReference();
    const Camera& view = ReadOnlyScriptingObjectOfType<Camera>(camera).GetReference();
    BillboardBatchManager::MakeTempProperties(sheet, view, asset.GetData());
}

// A flat two-sided mesh of the shape at z = 0: the front faces +z, the back (second half of the
// vertices, triangles turned) faces -z.
void BillboardAsset_CUSTOM_MakePreviewMesh(MonoObject* self, MonoObject* meshObject)
{
    // Uses the same shared shape as MakeRenderMesh, but here the asset's width, height and bottom
    // are applied on the CPU, so the mesh has real positions and needs no billboard shader to
    // expand it.
    const SharedBillboardData& data = AssetOf(self).GetData();
    Mesh& mesh = MeshArgument(meshObject);
    // The vertex count of one side, and so the offset from a front vertex to its copy on the back.
    const size_t v = data.vertices.size();
    std::vector<Vector3f> positions(2 * v);
    std::vector<Vector3f> normals(2 * v);
    for (size_t i = 0; i < v; ++i)
    {
        // Shape x is centred and y starts at the bottom. With width 2, height 4 and bottom -1, the
        // point (0.25, 0.5) lands at x = (0.25 - 0.5) * 2 = -0.5 and y = -1 + 0.5 * 4 = 1.
        const Vector2f& s = data.vertices[i];
        positions[i] = positions[v + i] = Vector3f((s.x - 0.5f) * data.width, data.bottom + s.y * data.height, 0.0f);
        // The two sides need separate vertices because their normals are opposite, though their
        // positions are equal.
        normals[i] = Vector3f(0, 0, 1);
        normals[v + i] = Vector3f(0, 0, -1);
    }
    // Integer division drops an incomplete triangle at the end: 7 indices give 2 triangles.
    const size_t triangles = data.indices.size() / 3;
    std::vector<uint32_t> indices;
    // Three indices per triangle for each of the two sides.
    indices.reserve(triangles * 6);
    for (size_t t = 0; t < triangles; ++t)
        for (int c = 0; c < 3; ++c)
            indices.push_back(data.indices[t * 3 + (size_t)c]);
    // Walking the corners backwards reverses the winding, so the copy is visible from behind. With
    // v = 4, the front triangle 0, 1, 2 becomes 6, 5, 4.
    for (size_t t = 0; t < triangles; ++t)
        for (int c = 2; c >= 0; --c)
            indices.push_back((uint32_t)(data.indices[t * 3 + (size_t)c] + v));
    // Both streams hold 2 * v entries, which the highest back index (2 * v - 1) needs.
    mesh.SetVertices(positions.data(), positions.size());
    mesh.SetNormals(normals.data(), normals.size());
    if (mesh.GetSubMeshCount() == 0)
        mesh.SetSubMeshCount(1, true);
    mesh.SetIndices(indices.data(), (uint32_t)indices.size(), 0, kPrimitiveTriangles, true);
}

MonoObject* BillboardRenderer_Get_Custom_PropBillboard(MonoObject* self)
{
    BillboardAsset* asset = RendererOf(self).GetBillboard();
    return Scripting::ScriptingWrapperFor(asset);
}
// Assigning null stores a reference with ID 0, which detaches the billboard.
void BillboardRenderer_Set_Custom_PropBillboard(MonoObject* self, MonoObject* value)
{
    RendererOf(self).SetBillboard(PPtr<BillboardAsset>(InstanceIDOf(value)));
}

// Paired by position with s_BillboardBindingFunctions and closed by a null entry. A row must be
// added, moved or removed at the same index in both tables, or scripts would reach the wrong
// handler.
const char* const s_BillboardBindingNames[] = {
    "OstraEngine.BillboardAsset::get_width",
    "OstraEngine.BillboardAsset::set_width",
    "OstraEngine.BillboardAsset::get_height",
    "OstraEngine.BillboardAsset::set_height",
    "OstraEngine.BillboardAsset::get_bottom",
    "OstraEngine.BillboardAsset::set_bottom",
    "OstraEngine.BillboardAsset::get_imageCount",
    "OstraEngine.BillboardAsset::get_vertexCount",
    "OstraEngine.BillboardAsset::get_indexCount",
    "OstraEngine.BillboardAsset::get_material",
    "OstraEngine.BillboardAsset::set_material",
    "OstraEngine.BillboardAsset::MakeRenderMesh",
    "OstraEngine.BillboardAsset::MakeMaterialProperties",
    "OstraEngine.BillboardAsset::MakePreviewMesh",
    "OstraEngine.BillboardRenderer::get_billboard",
    "OstraEngine.BillboardRenderer::set_billboard",
    nullptr};

// The casts to const void* drop each handler's signature, so the compiler cannot compare it with
// the managed declaration. The parameter list must match by hand, with the script object first for
// instance members.
const void* const s_BillboardBindingFunctions[] = {
    (const void*)&BillboardAsset_Get_Custom_PropWidth,
    (const void*)&BillboardAsset_Set_Custom_PropWidth,
    (const void*)&BillboardAsset_Get_Custom_PropHeight,
    (const void*)&BillboardAsset_Set_Custom_PropHeight,
    (const void*)&BillboardAsset_Get_Custom_PropBottom,
    (const void*)&BillboardAsset_Set_Custom_PropBottom,
    (const void*)&BillboardAsset_Get_Custom_PropImageCount,
    (const void*)&BillboardAsset_Get_Custom_PropVertexCount,
    (const void*)&BillboardAsset_Get_Custom_PropIndexCount,
    (const void*)&BillboardAsset_Get_Custom_PropMaterial,
    (const void*)&BillboardAsset_Set_Custom_PropMaterial,
    (const void*)&BillboardAsset_CUSTOM_MakeRenderMesh,
    (const void*)&BillboardAsset_CUSTOM_MakeMaterialProperties,
    (const void*)&BillboardAsset_CUSTOM_MakePreviewMesh,
    (const void*)&BillboardRenderer_Get_Custom_PropBillboard,
    (const void*)&BillboardRenderer_Set_Custom_PropBillboard,
    nullptr};
} // namespace

// The one function here visible to other files; the handlers are reached only through the
// addresses in the table.
void RegisterBillboardInternalCalls()
{
    RegisterBindingTable(s_BillboardBindingNames, s_BillboardBindingFunctions);
}
