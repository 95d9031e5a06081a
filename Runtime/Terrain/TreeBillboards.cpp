// The far legacy trees as billboards: the cached mesh of a cell, its triangle order for the side the
// camera looks from, the loose meshes of the far trees in cells near the full-tree distance, and
// the camera values the billboard shader reads.
#include <algorithm>
#include <cmath>
#include <utility>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Terrain/TreeImposter.h"
#include "Runtime/Terrain/TreeRenderer.h"

namespace TreeBillboarding
{
enum
{
    kHiddenAndNotSaved = 61,
    kAwakeCreatedFromCode = 4,
    // 16-bit triangles over the whole mesh; the bounds are the billboards', set apart.
    kIndexFlags = Mesh::kIndices16Bit | Mesh::kWholeMeshRange | Mesh::kDontRecalculateBounds
};

struct BillboardPropertyNames
{
    ZazovoDor::KeptPropertyName right{"_TreeBillboardCameraRight"}, up{"_TreeBillboardCameraUp"},
        front{"_TreeBillboardCameraFront"}, position{"_TreeBillboardCameraPos"}, distances{"_TreeBillboardDistances"},
        mainTex{"_MainTex"};
};

// The names are built on the first call and kept for later ones, so nothing is looked up while the
// program's static objects are still being set up.
const BillboardPropertyNames& Names()
{
    static const BillboardPropertyNames names;
    return names;
}

// The view directions a cell's billboards are ordered along, by where the camera stands around it.
const Vector3f kSortDirections[9] = {Vector3f(-1, 0, 1),  Vector3f(0, 0, 1),  Vector3f(1, 0, 1),
                                     Vector3f(-1, 0, 0),  Vector3f(0, 0, 0),  Vector3f(1, 0, 0),
                                     Vector3f(-1, 0, -1), Vector3f(0, 0, -1), Vector3f(1, 0, -1)};

// The mesh is brought to life in steps: produced, reset, awakened, and only then named and marked
// dynamic. The caller owns it: a cell gives it back through DestroyMesh, a loose mesh through
// CleanupBillboardMeshes.
Mesh* NewBillboardMesh(const char* name)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->AwakeFromLoad(kAwakeCreatedFromCode);
    mesh->SetHideFlags(kHiddenAndNotSaved);
    mesh->SetName(name);
    mesh->MarkDynamic();
    return mesh;
}

// Each entry of order is a quad's number in the vertex buffer, so a cell can be re-sorted by
// writing indices alone while its vertices stay put. With order {2, 0} the first six indices are
// 8, 9, 10, 10, 9, 11 and the next six 0, 1, 2, 2, 1, 3. A 16-bit index reaches quad 16383 at
// most, as 16383 * 4 + 3 = 65535.
void WriteTriangles(Mesh& mesh, const uint32_t* order, size_t count)
{
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    indices.resize_uninitialized(count * 6);
    for (size_t k = 0; k < count; ++k)
    {
        const uint16_t base = (uint16_t)(order[k] * 4);
        uint16_t* t = &indices[k * 6];
        t[0] = base;
        t[1] = (uint16_t)(base + 1);
        t[2] = (uint16_t)(base + 2);
        t[3] = (uint16_t)(base + 2);
        t[4] = (uint16_t)(base + 1);
        t[5] = (uint16_t)(base + 3);
    }
    mesh.SetIndicesComplex(indices.data(), (uint32_t)indices.size(), 0, kPrimitiveTriangles, kIndexFlags);
}

// A NaN or infinite size becomes 0, so a broken scale or prototype collapses its own quad and puts
// no bad number in the vertex data.
float Finite(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}
} // namespace TreeBillboarding

// Tells what the device can do, not whether a texture exists: m_Imposter stays null until
// RenderBatch needs it.
bool TreeRenderer::ImpostersAvailable()
{
    const bool capable = GetGraphicsCaps().hasRenderTextures;
    // The device's capability changed: the texture is made again, as the new device allows.
    if (m_Imposter != nullptr && m_Imposter->IsSupported() != capable)
    {
        // The meshes go together with the texture because their uv0 was taken from its areas.
        // RenderBatch makes both again.
        CleanupBillboardMeshes();
        m_Imposter.reset();
    }
    return capable;
}

// Null until MakeImposterTexture has run, and also after it when neither shader was found.
// SubmitBillboardMesh then draws nothing.
Material* TreeRenderer::GetBillboardMaterial() const
{
    return m_BillboardMaterial;
}

// Slots from m_LooseMeshCount on can still hold meshes of an earlier, longer list, so a caller
// that wants the current ones stops at that count.
Mesh* TreeRenderer::GetLooseMesh(size_t i) const
{
    return i < m_LooseMeshes.size() ? (Mesh*)m_LooseMeshes[i] : nullptr;
}

// Lays the present prototypes out afresh and compares the result with the texture's areas.
// m_Imposter must not be null here.
bool TreeRenderer::ImposterLayoutMatches() const
{
    dynamic_array<float> aspects(kMemTempAlloc);
    // A ratio that is no positive finite number counts as 0, such as that of a flat mesh, whose
    // width is divided by a height of 0.
    for (const TreeDatabase::Prototype& p : m_Database->GetRuntimePrototypes())
        aspects.push_back(std::isfinite(p.treeAspectRatio) && p.treeAspectRatio > 0.0f ? p.treeAspectRatio : 0.0f);
    dynamic_array<Rectf> areas(kMemTempAlloc);
    ImposterRenderTexture::ComputeLayout(aspects.data(), aspects.size(), areas);
    const dynamic_array<Rectf>& current = m_Imposter->GetAreas();
    if (areas.size() != current.size())
        return false;
    // Only x and width are compared, since GenerateBillboardMesh reads nothing else from an area.
    for (size_t i = 0; i < areas.size(); ++i)
        if (areas[i].x != current[i].x || areas[i].width != current[i].width)
            return false;
    return true;
}

// Made with the first billboard: a terrain whose trees are all near needs no texture nor shader.
void TreeRenderer::MakeImposterTexture()
{
    m_Imposter.reset(new ImposterRenderTexture(*m_Database));
    if (!m_BillboardMaterialMade)
    {
        // Set before the search, so a missing shader is looked for and logged once and not again
        // with each new texture.
        m_BillboardMaterialMade = true;
        ScriptMapper* mapper = GetScriptMapperPtr();
        Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/TerrainEngine/BillboardTree") : nullptr;
        if (shader == nullptr)
        {
            DebugStringToFile("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse "
                              "shader in Graphics settings.",
                              0, __FILE__, __LINE__, kLogModeError, 0);
            shader = mapper != nullptr ? mapper->FindShader("Diffuse") : nullptr;
        }
        if (shader != nullptr)
            m_BillboardMaterial = PPtr<Material>(Material::CreateMaterial(*shader, TreeBillboarding::kHiddenAndNotSaved));
    }
    // This part runs on each call, not just the first: the material outlives the texture and has
    // to be pointed at the new one.
    Material* material = m_BillboardMaterial;
    if (material != nullptr && material->HasProperty(TreeBillboarding::Names().mainTex))
        material->SetTexture(TreeBillboarding::Names().mainTex, (Texture*)m_Imposter->GetTexture());
}

// Writes one quad for each list entry, in list order, so quad k belongs to list[k]; SortBatch
// relies on that. All four vertices sit on the tree's position, and the corners differ only in uv0
// (place in the texture, half height) and uv1 (offsets sideways and up).
void TreeRenderer::GenerateBillboardMesh(Mesh& mesh, const uint32_t* list, size_t count, bool withIndices) const
{
    using TreeBillboarding::Finite;
    // Entries past the limit get no quad, which keeps the vertex numbers within 16 bits.
    count = std::min(count, (size_t)kMaxBillboardsPerMesh);
    const dynamic_array<TreeInstance>& trees = m_Database->GetInstances();
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetRuntimePrototypes();
    const dynamic_array<Rectf>* areas = m_Imposter != nullptr ? &m_Imposter->GetAreas() : nullptr;
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    dynamic_array<Vector2f> uv0(kMemTempAlloc), uv1(kMemTempAlloc);
    positions.resize_uninitialized(count * 4);
    colors.resize_uninitialized(count * 4);
    uv0.resize_uninitialized(count * 4);
    uv1.resize_uninitialized(count * 4);
    MinMaxAABB box;
    bool any = false;
    for (size_t k = 0; k < count; ++k)
    {
        const uint32_t i = list[k];
        // A tree that has no drawable prototype keeps its place in the list as an empty quad.
        const TreeInstance* tree = i < trees.size() ? &trees[i] : nullptr;
        const TreeDatabase::Prototype* q = tree != nullptr && tree->index >= 0 && (size_t)tree->index < prototypes.size()
                                               ? &prototypes[(size_t)tree->index]
                                               : nullptr;
        const Vector3f p = tree != nullptr ? GetTreePosition(*tree) : Vector3f(0.0f, 0.0f, 0.0f);
        float u0 = 0.0f, du = 0.0f, h = 0.0f, w = 0.0f, bottom = 0.0f, top = 0.0f;
        ColorRGBA32 color(0, 0, 0, 0);
        if (q != nullptr)
        {
            const float sx = Finite(tree->widthScale * q->scale.x);
            const float sy = Finite(tree->heightScale * q->scale.y);
            // The quad's height is the larger of tree height and width, with the surplus shared
            // equally above and below. At scale 1, a tree 10 high, 9 of it above its origin, and 6
            // wide gives pad 0, bottom -1 and top 9. At a width of 14, pad is 2, bottom -3 and top
            // 11, which spans 14.
            const float m = std::max(q->treeHeight, q->treeWidth);
            h = Finite(m * sx * 0.5f);
            w = Finite(q->treeWidth * sx * 0.5f);
            const float pad = (m - q->treeHeight) * 0.5f;
            bottom = Finite(-sy * (q->treeHeight - q->treeVisibleHeight + pad));
            top = Finite(sy * (q->treeVisibleHeight + pad));
            if (areas != nullptr && (size_t)tree->index < areas->size())
            {
                u0 = (*areas)[(size_t)tree->index].x;
                du = (*areas)[(size_t)tree->index].width;
            }
            // The tree's own colour is multiplied by its lightmap colour, each brought to 0..1
            // first. In linear colour space the product is converted too, except alpha, which is
            // no colour.
            ColorRGBAf c((tree->color.r / 255.0f) * (tree->lightmapColor.r / 255.0f),
                         (tree->color.g / 255.0f) * (tree->lightmapColor.g / 255.0f),
                         (tree->color.b / 255.0f) * (tree->lightmapColor.b / 255.0f),
                         (tree->color.a / 255.0f) * (tree->lightmapColor.a / 255.0f));
            if (linear)
            {
                c.r = GammaToLinearSpace(c.r);
                c.g = GammaToLinearSpace(c.g);
                c.b = GammaToLinearSpace(c.b);
            }
            color = ColorRGBA32(NormalizedToByte(c.r), NormalizedToByte(c.g), NormalizedToByte(c.b), NormalizedToByte(c.a));
            // The mesh reaches from visible height minus full height up to visible height. For the
            // tree 10 high with 9 visible the centre lies at 9 - 5 = 4, half height 5, so the box
            // runs from -1 to 9. The half width is used on both x and z, which covers the quad
            // however it is turned about the vertical.
            const Vector3f centre(p.x, p.y + (q->treeVisibleHeight - q->treeHeight * 0.5f) * sy, p.z);
            const Vector3f extent(std::fabs(w), std::fabs(q->treeHeight * sy * 0.5f), std::fabs(w));
            if (std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(centre.z) && std::isfinite(extent.y))
            {
                if (!any)
                    box = MinMaxAABB(centre - extent, centre + extent);
                else
                    box.Encapsulate(MinMaxAABB(centre - extent, centre + extent));
                any = true;
            }
        }
        // The corners run lower left, lower right, upper left, upper right; the triangles 0, 1, 2
        // and 2, 1, 3 of WriteTriangles count on this order.
        const Vector2f first[4] = {Vector2f(u0, -h), Vector2f(u0 + du, -h), Vector2f(u0, h), Vector2f(u0 + du, h)};
        const Vector2f second[4] = {Vector2f(-w, bottom), Vector2f(w, bottom), Vector2f(-w, top), Vector2f(w, top)};
        for (int v = 0; v < 4; ++v)
        {
            positions[k * 4 + v] = p;
            colors[k * 4 + v] = color;
            uv0[k * 4 + v] = first[v];
            uv1[k * 4 + v] = second[v];
        }
    }
    mesh.Clear(false);
    mesh.SetVertices(positions.data(), positions.size());
    mesh.SetColors(colors.data(), colors.size());
    mesh.SetUv(0, uv0.data(), uv0.size());
    mesh.SetUv(1, uv1.data(), uv1.size());
    // Cell meshes come without triangles, as SortBatch writes them in the order for the camera's
    // side. Loose meshes are drawn in list order.
    if (withIndices)
    {
        dynamic_array<uint32_t> order(kMemTempAlloc);
        order.resize_uninitialized(count);
        for (size_t k = 0; k < count; ++k)
            order[k] = (uint32_t)k;
        TreeBillboarding::WriteTriangles(mesh, order.data(), count);
    }
    // Bounds computed from the vertices would miss the trees' size, since a quad's vertices share
    // one point. With no drawable tree the mesh gets an empty box at the origin.
    mesh.SetBounds(any ? AABB(box) : AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)));
}

// Readies a cell's mesh for this frame and puts the cell on the list of drawn ones. A fresh mesh
// has no triangles until SortBatch has run on the node.
void TreeRenderer::RenderBatch(TreeBinaryTree& node)
{
    // The texture has to exist before the mesh is filled, because the quads' texture places are
    // read from its areas.
    if (m_Imposter == nullptr)
        MakeImposterTexture();
    // A mesh a script destroyed is made again.
    Mesh* mesh = node.mesh;
    if (node.usedState == 0 || mesh == nullptr)
    {
        node.DestroyMesh();
        mesh = TreeBillboarding::NewBillboardMesh("tree billboard");
        node.mesh = PPtr<Mesh>(mesh);
        GenerateBillboardMesh(*mesh, node.instances.data(), node.instances.size(), false);
        // No camera side has the number -1, so the next SortBatch is sure to write the triangles.
        node.cachedSortDirection = -1;
    }
    node.usedState = 1;
    // The list holds bare pointers, so a node must stay alive until CleanupBillboardMeshes or
    // another clearing has emptied it.
    m_BillboardNodes.push_back(&node);
}

// Orders the cell's quads for the side the camera stands on, and does so again only when that side
// changes.
void TreeRenderer::SortBatch(TreeBinaryTree& node, const Vector3f& camera)
{
    // x gives the column and z the row in kSortDirections. A camera beyond the maximum x and
    // within the z range gives 2 + 3 = 5, the direction (1, 0, 0). A camera inside both ranges
    // gives 4, the zero direction, for which nothing is sorted.
    const int x = camera.x > node.bounds.m_Max.x ? 2 : (camera.x > node.bounds.m_Min.x ? 1 : 0);
    const int z = camera.z > node.bounds.m_Max.z ? 0 : (camera.z > node.bounds.m_Min.z ? 3 : 6);
    node.sortDirection = x + z;
    Mesh* mesh = node.mesh;
    if (node.sortDirection == node.cachedSortDirection || mesh == nullptr)
        return;
    node.cachedSortDirection = node.sortDirection;
    const dynamic_array<TreeInstance>& trees = m_Database->GetInstances();
    const size_t count = node.instances.size();
    dynamic_array<std::pair<float, uint32_t> > keyed(kMemTempAlloc);
    keyed.resize_uninitialized(count);
    const Vector3f& direction = TreeBillboarding::kSortDirections[node.sortDirection];
    for (size_t k = 0; k < count; ++k)
    {
        float key = 0.0f;
        const uint32_t i = node.instances[k];
        if (node.sortDirection != 4 && i < trees.size())
        {
            const float length = Magnitude(trees[i].position);
            // The key says how far the tree's direction agrees with the camera's side; ascending
            // order puts the best agreement last. A zero or non-finite position gets 0, because a
            // NaN key would break the ordering the sort requires.
            key = length > 0.0f && std::isfinite(length) ? Dot(trees[i].position / length, direction) : 0.0f;
        }
        // The quad's number k is stored, not the tree's index i, since WriteTriangles addresses
        // quads of this mesh.
        keyed[k] = std::make_pair(key, (uint32_t)k);
    }
    // Equal keys keep their list order, so the result does not shift between runs.
    if (node.sortDirection != 4)
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const std::pair<float, uint32_t>& a, const std::pair<float, uint32_t>& b) { return a.first < b.first; });
    dynamic_array<uint32_t> order(kMemTempAlloc);
    order.resize_uninitialized(count);
    for (size_t k = 0; k < count; ++k)
        order[k] = keyed[k].second;
    TreeBillboarding::WriteTriangles(*mesh, order.data(), count);
}

// For a list of 40000 trees this fills three meshes, with 16383, 16383 and 7234 quads. Meshes of
// earlier calls are filled again rather than made anew.
void TreeRenderer::DrawLooseBillboards(Camera* camera, int layer)
{
    // 16-bit indices reach 16383 trees a mesh: a longer list is split over as many meshes as it needs.
    const size_t per = (size_t)kMaxBillboardsPerMesh;
    size_t used = 0;
    for (size_t start = 0; start < m_Loose.size(); start += per, ++used)
    {
        if (used == m_LooseMeshes.size())
            m_LooseMeshes.push_back(PPtr<Mesh>());
        Mesh* mesh = m_LooseMeshes[used];
        if (mesh == nullptr)
        {
            mesh = TreeBillboarding::NewBillboardMesh("tree billboard");
            m_LooseMeshes[used] = PPtr<Mesh>(mesh);
        }
        GenerateBillboardMesh(*mesh, m_Loose.data() + start, std::min(per, m_Loose.size() - start), true);
        SubmitBillboardMesh(mesh, camera, layer);
    }
    // Meshes past this count are kept for a later, longer list, not destroyed.
    m_LooseMeshCount = used;
}

void TreeRenderer::SubmitBillboardMesh(Mesh* mesh, Camera* camera, int layer)
{
    Material* material = GetBillboardMaterial();
    if (mesh == nullptr || material == nullptr)
        return;
    // The matrix is the identity because the vertices already hold the positions from
    // GetTreePosition.
    MeshIntermediateRenderer* r = AddMeshIntermediateRenderer(Matrix4x4f::identity, mesh, mesh->GetBounds(),
                                                              PPtr<Material>(material), layer, kShadowCastingOn, true, 0, camera);
    if (r != nullptr)
        r->CopyCustomPropertiesFrom(m_BillboardProperties);
}

// The axes come from the camera the imposters were drawn with, the position from the camera passed
// in. Two spare w components carry extra values: the up vector's holds upBlend, the position's
// heightFactor.
void TreeRenderer::UpdateShaderProps(const Camera& camera, float treeSqr)
{
    if (m_Imposter == nullptr || !m_Imposter->IsSupported())
        return;
    const TreeBillboarding::BillboardPropertyNames& names = TreeBillboarding::Names();
    float heightFactor = 0.0f, upBlend = 0.0f;
    m_Imposter->GetBillboardParams(heightFactor, upBlend);
    const Matrix4x4f& basis = m_Imposter->GetCameraToWorld();
    m_BillboardProperties.Clear(true);
    m_BillboardProperties.ReservePropertyCount(5);
    m_BillboardProperties.SetVector(names.right, Vector4f(basis.GetAxisX(), 0.0f));
    m_BillboardProperties.SetVector(names.up, Vector4f(basis.GetAxisY(), upBlend));
    m_BillboardProperties.SetVector(names.front, Vector4f(basis.GetAxisZ(), 0.0f));
    m_BillboardProperties.SetVector(names.position, Vector4f(camera.GetPosition(), heightFactor));
    m_BillboardProperties.SetVector(names.distances, Vector4f(treeSqr, 0.0f, 0.0f, 0.0f));
    // The hash covers the values set above, so it is computed last.
    m_BillboardProperties.ComputeHash();
}

// Destroys the meshes of the listed cells and all loose ones. A node listed twice does no harm, as
// its state is already 0 the second time.
void TreeRenderer::CleanupBillboardMeshes()
{
    for (TreeBinaryTree* node : m_BillboardNodes)
        if (node->usedState != 0)
        {
            node->DestroyMesh();
            node->usedState = 0;
        }
    m_BillboardNodes.clear();
    for (PPtr<Mesh>& reference : m_LooseMeshes)
        if (Mesh* mesh = reference)
            DestroySingleObject(mesh);
    m_LooseMeshes.clear();
    m_LooseMeshCount = 0;
}
