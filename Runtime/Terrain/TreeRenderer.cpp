/*
 * Shows a terrain's trees to one camera: whole through scene renderers when near, as imposter
 * billboards further out, not at all past the tree distance. ReloadTrees builds a binary tree of
 * cells over the instances and marks the renderers for remaking, which the next Render does.
 * Render then walks the cells, and RenderRecurse splits the trees into whole ones, loose
 * billboards and cells with a cached mesh. The walk leaves squared x-z distances in m_Distances,
 * which the sorting of loose billboards and the fading in DrawFullTrees read afterwards, so it has
 * to come first. LOD trees are handed to RenderLODTrees before the distances are worked out.
 */
#include "Runtime/Terrain/TreeRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LOD/LODGroupManager.h"
#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/PerlinNoise.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeImposter.h"
#include "Runtime/Terrain/TreeInstanceRenderers.h"
#include "Runtime/Terrain/WindZone.h"

namespace TreeRendering
{
struct TreePropertyNames
{
    ZazovoDor::KeptPropertyName bendTree{"_TerrainEngineBendTree"}, color{"_TreeInstanceColor"},
        scale{"_TreeInstanceScale"}, squashPlane{"_SquashPlaneNormal"}, squashAmount{"_SquashAmount"}, wind{"_Wind"};
};

// Built on the first call and shared from then on, so the names are not looked up per tree or per
// frame.
const TreePropertyNames& Names()
{
    static const TreePropertyNames names;
    return names;
}

// Squared distance in the x-z plane from a point to a box (0 inside).
float SqrDistanceXZ(const Vector3f& p, const MinMaxAABB& box)
{
    float sum = 0.0f;
    for (int axis : {0, 2})
    {
        // One axis's gap to the nearer face. For a box from 10 to 20, a point at 7 gives 3, at 25
        // gives 5 and at 15 gives 0.
        const float d = p[axis] < box.m_Min[axis] ? box.m_Min[axis] - p[axis] : (p[axis] > box.m_Max[axis] ? p[axis] - box.m_Max[axis] : 0.0f);
        sum += d * d;
    }
    return sum;
}

// One usable prototype is enough; an empty list counts as nothing to draw.
bool HasDrawablePrototype(const TreeDatabase& database)
{
    for (const TreeDatabase::Prototype& p : database.GetRuntimePrototypes())
        if (p.kind != TreeDatabase::Prototype::kUnusable)
            return true;
    return false;
}
} // namespace TreeRendering

// Fits the distances together so that the cross-fade ends no later than the tree distance. With
// imposters, 100, 90 and 20 become 100, 90 and 10. Without them the tree distance becomes the
// billboard distance and the fade 0, so 100, 50 and 20 give 50, 50 and 0: the whole-tree range
// then ends where drawing ends, leaving no band for billboards.
TreeRenderer::Distances TreeRenderer::ComputeDistances(bool imposters, float treeDistance, float billboardDistance,
                                                       float crossFade)
{
    Distances d{treeDistance, billboardDistance, crossFade};
    if (imposters)
    {
        d.billboardDistance = std::min(billboardDistance, treeDistance);
        d.crossFade = crossFade < 0.0f ? 0.0f : std::min(crossFade, treeDistance - d.billboardDistance);
    }
    else
    {
        d.treeDistance = billboardDistance;
        d.crossFade = 0.0f;
    }
    return d;
}

TreeRenderer::TreeRenderer(TreeDatabase& database, const Vector3f& terrainPosition)
    : m_Database(nullptr), m_TerrainPosition(terrainPosition), m_TerrainSize(0.0f, 0.0f, 0.0f), m_FullTrees(kMemTerrain),
      m_Distances(kMemTerrain), m_BillboardProperties(kMemTerrain), m_BillboardNodes(kMemTerrain), m_Loose(kMemTerrain),
      m_LooseMeshes(kMemTerrain)
{
    // With nothing drawable m_Database stays null, which ReloadTrees, TreeUpdated and Render test
    // for and return early on.
    if (!TreeRendering::HasDrawablePrototype(database))
        return;
    m_Database = &database;
    ReloadTrees();
}

TreeRenderer::~TreeRenderer()
{
    CleanupBillboardMeshes();
    if (Material* material = m_BillboardMaterial)
        DestroySingleObject(material);
    RetireRenderers();
    ClearRenderers();
}

// Rebuilds the cell tree at once but leaves the renderers to the next Render, through
// m_NeedsRepopulate. The list of billboard nodes holds plain pointers into the old cell tree, so
// it must be emptied before m_Tree is replaced.
void TreeRenderer::ReloadTrees(int leafSize)
{
    m_FullTrees.clear();
    if (m_Database == nullptr)
        return;
    // The cells' meshes go with the old tree; changed prototypes need strips laid out anew.
    m_BillboardNodes.clear();
    if (m_Imposter != nullptr && !ImposterLayoutMatches())
    {
        CleanupBillboardMeshes();
        m_Imposter.reset();
    }
    m_NeedsRepopulate = true;
    TerrainData* owner = m_Database->GetOwner();
    // Without an owning terrain the size is 1 on each axis, so instance positions pass through
    // unscaled.
    m_TerrainSize = owner != nullptr ? owner->GetHeightmap().GetSize() : Vector3f(1.0f, 1.0f, 1.0f);
    m_Tree = TreeBinaryTreeBuilder::Build(*m_Database, m_TerrainPosition, m_TerrainSize, leafSize);
}

// Tries the cheap path first: UpdateLODTree changes the one tree in place, and the whole cell tree
// is rebuilt only when that returns false. An index outside the instances is ignored.
void TreeRenderer::TreeUpdated(int index)
{
    if (m_Database != nullptr && index >= 0 && (size_t)index < m_Database->GetInstances().size() && !UpdateLODTree(index))
        ReloadTrees();
}

// Instance positions are fractions of the terrain's size: x 0.5 on a terrain 1000 wide that starts
// at x 200 is 700 in the world.
Vector3f TreeRenderer::GetTreePosition(const TreeInstance& instance) const
{
    return Scale(instance.position, m_TerrainSize) + m_TerrainPosition;
}

// The box is relative to the tree's own position, so callers add GetTreePosition to the centre.
// Abs keeps the extents positive when a scale is negative, and an index without a prototype falls
// back to a default box.
AABB TreeRenderer::GetTreeBounds(const TreeInstance& instance) const
{
    AABB b;
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetRuntimePrototypes();
    if (instance.index >= 0 && (size_t)instance.index < prototypes.size())
        b = prototypes[(size_t)instance.index].bounds;
    const Vector3f s(instance.widthScale, instance.heightScale, instance.widthScale);
    return AABB(Scale(b.m_Center, s), Abs(Scale(b.m_Extent, s)));
}

// Distances here are squared and measured in the x-z plane, so the camera's height does not count.
// Every tree put on a list gets its m_Distances entry first; the entries of skipped cells are left
// unwritten and must not be read.
void TreeRenderer::RenderRecurse(TreeBinaryTree* node, const Plane* planes, const Vector3f& camera, float fullSqr,
                                 float treeSqr)
{
    if (node == nullptr)
        return;
    const float d2 = TreeRendering::SqrDistanceXZ(camera, node->bounds);
    if (d2 > treeSqr)
        return;
    // Only a node with both children is descended into; any other is handled as a leaf through its
    // own instance list.
    if (node->left != nullptr && node->right != nullptr)
    {
        // Far side first.
        const bool positive = node->IsOnPositiveSide(camera);
        RenderRecurse(positive ? node->right.get() : node->left.get(), planes, camera, fullSqr, treeSqr);
        RenderRecurse(positive ? node->left.get() : node->right.get(), planes, camera, fullSqr, treeSqr);
        return;
    }
    // A cell wholly past the full-tree distance is one cached billboard mesh.
    if (d2 > fullSqr)
    {
        if (!m_ImpostersThisFrame || !IntersectAABBFrustumFull(AABB(node->bounds), planes))
            return;
        // Too many trees for one mesh's 16-bit indices (trees on one spot stay one cell): its trees
        // go to the loose meshes, which split.
        if (node->instances.size() > (size_t)kMaxBillboardsPerMesh)
        {
            const dynamic_array<TreeInstance>& all = m_Database->GetInstances();
            for (uint32_t i : node->instances)
                if (i < all.size())
                {
                    const Vector3f w = GetTreePosition(all[i]);
                    // The sort in Render reads this entry, so it has to be filled here too,
                    // although the cell as a whole is already known to be far.
                    m_Distances[i] = (w.x - camera.x) * (w.x - camera.x) + (w.z - camera.z) * (w.z - camera.z);
                    if (m_Distances[i] < treeSqr)
                        m_Loose.push_back(i);
                }
            return;
        }
        RenderBatch(*node);
        SortBatch(*node, camera);
        return;
    }
    const dynamic_array<TreeInstance>& trees = m_Database->GetInstances();
    for (uint32_t i : node->instances)
    {
        if (i >= trees.size())
            continue;
        const Vector3f w = GetTreePosition(trees[i]);
        const float dist = (w.x - camera.x) * (w.x - camera.x) + (w.z - camera.z) * (w.z - camera.z);
        m_Distances[i] = dist;
        // Written as a negation so that a distance that is not a number drops the tree as well.
        if (!(dist < treeSqr))
            continue;
        // Whole trees go to the culling however they lie: out of view they may still cast shadows
        // into it. Billboards are drawn here, so only those in view are kept.
        if (dist < fullSqr)
        {
            m_FullTrees.push_back(i);
            continue;
        }
        const AABB b = GetTreeBounds(trees[i]);
        if (m_ImpostersThisFrame && IntersectAABBFrustumFull(AABB(b.m_Center + w, b.m_Extent), planes))
            m_Loose.push_back(i);
    }
}

// Publishes the lights as two shared shader arrays of kMaxTreeLights entries. Both are zeroed
// first and sent whole, so unused slots come out black instead of keeping an earlier call's light.
// Lights past the limit are dropped, and a null light leaves its slot at zero without moving the
// later ones up.
void TreeRenderer::SetTreeLights(const Light* const* lights, size_t count)
{
    if (g_SharedPassContext == nullptr)
        return;
    Vector4f directions[kMaxTreeLights], colors[kMaxTreeLights];
    for (int j = 0; j < kMaxTreeLights; ++j)
        directions[j] = colors[j] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    const size_t used = std::min(count, (size_t)kMaxTreeLights);
    for (size_t j = 0; j < used; ++j)
    {
        const Light* light = lights[j];
        if (light == nullptr)
            continue;
        const SharedLightData& data = light->GetLightData();
        Vector3f forward = data.GetWorldDirection();
        // The transform's current rotation, when there is one, takes the place of the direction in
        // the light's data.
        if (GameObject* go = light->GetGameObjectPtr())
            if (Transform* t = static_cast<Transform*>(go->QueryComponentTransform()))
                forward = RotateVectorByQuat(t->GetRotation(), Vector3f(0.0f, 0.0f, 1.0f));
        // Negated: the shader gets the direction towards the light, not the one it shines in.
        directions[j] = Vector4f(-forward, 0.0f);
        // Made now: the colour space may have changed since the light last prepared its values.
        GfxVertexLight vertexLight;
        CalculateVertexLightData(data, vertexLight);
        colors[j] = Vector4f(vertexLight.color.r, vertexLight.color.g, vertexLight.color.b, vertexLight.color.a);
    }
    static const ZazovoDor::KeptPropertyName directionsName{"_TerrainTreeLightDirections"},
        colorsName{"_TerrainTreeLightColors"};
    ShaderPropertySheet& globals = g_SharedPassContext->properties;
    globals.SetArrayProperty(directionsName, ShaderPropertySheet::kShaderPropVector, directions, sizeof(Vector4f),
                             kMaxTreeLights);
    globals.SetArrayProperty(colorsName, ShaderPropertySheet::kShaderPropVector, colors, sizeof(Vector4f), kMaxTreeLights);
}

void TreeRenderer::Render(Camera* camera, float treeDistance, float billboardDistance, float crossFade, int layer)
{
    Render(camera, std::vector<Light*>(), treeDistance, billboardDistance, crossFade, layer);
}

void TreeRenderer::Render(Camera* camera, const std::vector<Light*>& lights, float treeDistance,
                          float billboardDistance, float crossFade, int layer)
{
    // Emptied before any early return, so a call without a camera or database does not leave the
    // last frame's trees on the lists.
    m_FullTrees.clear();
    m_FullTreesFrame = GetTerrainRenderedFrameCount();
    m_Loose.clear();
    m_LooseMeshCount = 0;
    if (m_Database == nullptr || camera == nullptr)
        return;
    if (m_NeedsRepopulate)
    {
        ClearRenderers();
        PopulateRenderers();
        m_NeedsRepopulate = false;
    }
    else
        UpdateLegacyMeshPointers();
    // Comes before the returns below, so LOD trees are handled even when there is no cell tree or
    // the tree distance is zero.
    RenderLODTrees(layer);
    if (m_Tree == nullptr)
        return;
    SetTreeLights(lights.data(), lights.size());
    // Without render textures there are no imposters: trees past the billboard distance are not drawn.
    m_ImpostersThisFrame = ImpostersAvailable();
    const Distances d = ComputeDistances(m_ImpostersThisFrame, treeDistance, billboardDistance, crossFade);
    if (!(d.treeDistance > 0.0f))
    {
        CleanupBillboardMeshes();
        return;
    }
    const int colorSpace = GetActiveColorSpace();
    if (colorSpace != m_ColorSpace)
    {
        m_ColorSpace = colorSpace;
        CleanupBillboardMeshes();
    }
    // Sized to the instances because the walk writes by instance index; the contents are not
    // cleared.
    m_Distances.resize_uninitialized(m_Database->GetInstances().size());
    Plane planes[6];
    ExtractProjectionPlanes(camera->GetWorldToClipMatrix(), planes);
    // Cells drawn last frame and not again in this one lose their meshes after the walk.
    dynamic_array<TreeBinaryTree*> previous(kMemTempAlloc);
    // The swap leaves m_BillboardNodes empty for this frame's cells. Last frame's go from 1 to -1,
    // and those still at -1 after the walk were not drawn again, so their meshes are destroyed.
    previous.swap(m_BillboardNodes);
    for (TreeBinaryTree* node : previous)
        if (node->usedState == 1)
            node->usedState = -1;
    // Trees stay whole through the fade band: a billboard distance of 50 with a fade of 20 gives
    // 70, compared below as 4900.
    const float full = d.billboardDistance + d.crossFade;
    const float treeSqr = d.treeDistance * d.treeDistance;
    RenderRecurse(m_Tree.get(), planes, camera->GetPosition(), full * full, treeSqr);
    for (TreeBinaryTree* node : previous)
        if (node->usedState == -1)
        {
            node->DestroyMesh();
            node->usedState = 0;
        }
    const dynamic_array<float>& distances = m_Distances;
    // Farthest first, matching the far-to-near order of the cell walk.
    std::sort(m_Loose.begin(), m_Loose.end(), [&distances](uint32_t a, uint32_t b) { return distances[a] > distances[b]; });
    if (m_ImpostersThisFrame && (!m_BillboardNodes.empty() || !m_Loose.empty()))
    {
        if (m_Imposter == nullptr)
            MakeImposterTexture();
        if (m_Imposter->UpdateImposters(*camera))
            if (Material* material = GetBillboardMaterial())
                material->SetTexture(ShaderPropertySheet::FastPropertyName("_MainTex"), (Texture*)m_Imposter->GetTexture());
        UpdateShaderProps(*camera, treeSqr);
        for (TreeBinaryTree* node : m_BillboardNodes)
            SubmitBillboardMesh(node->mesh, camera, layer);
        DrawLooseBillboards(camera, layer);
    }
    DrawFullTrees(camera, d, layer);
}

// Writes this frame's values to the whole trees' renderers; it queues no draw itself. It relies on
// the walk having filled m_Distances for each tree in m_FullTrees.
void TreeRenderer::DrawFullTrees(Camera* camera, const Distances& d, int layer)
{
    const TreeRendering::TreePropertyNames& names = TreeRendering::Names();
    const dynamic_array<TreeInstance>& trees = m_Database->GetInstances();
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetRuntimePrototypes();
    Vector3f forward(0.0f, 0.0f, 1.0f);
    if (GameObject* go = camera->GetGameObjectPtr())
        if (Transform* t = static_cast<Transform*>(go->QueryComponentTransform()))
            forward = t->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f));
    const float time = GetWindTime();
    float heightFactor = 0.0f, upBlend = 1.0f;
    if (m_ImpostersThisFrame && m_Imposter != nullptr)
        m_Imposter->GetBillboardParams(heightFactor, upBlend);
    // Only trees with a renderer stay in the list (a prototype without a mesh has none).
    size_t kept = 0;
    // Compacts the list in place: kept never runs ahead of the entry being read, so nothing unread
    // is overwritten.
    for (uint32_t i : m_FullTrees)
        if (i < m_InstanceToNode.size() && m_InstanceToNode[i] >= 0 && (size_t)m_InstanceToNode[i] < m_LegacyNodes.size())
            m_FullTrees[kept++] = i;
    m_FullTrees.resize_uninitialized(kept);
    for (uint32_t i : m_FullTrees)
    {
        const TreeInstance& tree = trees[i];
        const TreeDatabase::Prototype& q = prototypes[(size_t)tree.index];
        SceneNode& node = m_LegacyNodes[(size_t)m_InstanceToNode[i]];
        LegacyTreeInstanceRenderer* renderer = static_cast<LegacyTreeInstanceRenderer*>(node.renderer);
        const float dist = std::sqrt(m_Distances[i]);
        float s = 1.0f;
        // A smooth step from 1 at the billboard distance to 0 at the end of the fade. With 50 and
        // 20, a tree at 50 gets 1, at 60 gets 0.5 and at 65 gets about 0.16. Without a fade s
        // stays 1, which also avoids dividing by zero.
        if (d.crossFade > 0.000001f)
        {
            const float t = std::min(std::max((d.billboardDistance + d.crossFade - dist) / d.crossFade, 0.0f), 1.0f);
            s = 3.0f * t * t - 2.0f * t * t * t;
        }
        // Flattens the tree as it fades, down to 0.04 and not to nothing: s of 0.5 gives 0.52.
        const float squash = s + (1.0f - s) * 0.04f;
        const bool shadows = s >= 1.0f;
        const Vector3f w = GetTreePosition(tree);
        const AABB windBox(w, Vector3f(tree.widthScale * q.bounds.m_Extent.x, tree.heightScale * q.bounds.m_Extent.y,
                                       tree.widthScale * q.bounds.m_Extent.z));
        const Vector4f wind = WindManager::GetInstance().ComputeWindForce(windBox);
        // Tints by the lightmap colour in integers. The added 1 lets 255 keep the colour exactly:
        // 200 * 256 >> 8 is 200, while 127 halves it to 100 and 0 makes it black.
        const ColorRGBAf color((float)((tree.color.r * (tree.lightmapColor.r + 1)) >> 8) / 255.0f,
                               (float)((tree.color.g * (tree.lightmapColor.g + 1)) >> 8) / 255.0f,
                               (float)((tree.color.b * (tree.lightmapColor.b + 1)) >> 8) / 255.0f,
                               (float)((tree.color.a * (tree.lightmapColor.a + 1)) >> 8) / 255.0f);
        // The tree leans away from the wind by its bend factor.
        const float bend = s * q.bendFactor;
        // The horizontal axis at right angles to the wind: wind along +x gives (0, 0, -1), and
        // turning about that tips the top towards +x. Its length is the horizontal wind strength,
        // kept in len for the angle once the axis is normalised.
        Vector3f axis(wind.z, 0.0f, -wind.x);
        float len = Magnitude(axis);
        if (len > 0.00001f)
            axis = axis / len;
        else
            len = 0.0f;
        // On top, each tree sways by noise along its own x and z, moving with the scene's time.
        const float nx = PerlinNoise::Noise(w.x * 0.22f - time * 4.7f, w.x * 9.005f);
        const float nz = PerlinNoise::Noise(w.z * 0.22f - time * 4.3f, w.z * 9.005f);
        // Turns degrees into radians. The noise is shifted so that -0.69 gives 0 and 0.793 gives
        // 1; with a bend and wind.w of 1 that is a sway of up to 0.7 degrees about x and 0.5 about
        // z.
        const float k = bend * 0.017453292f * wind.w;
        Quaternionf rotation = EulerToQuaternion(
            Vector3f((nx + 0.69f) / 1.483f * 0.7f * k, 0.0f, (nz + 0.69f) / 1.483f * 0.5f * k), math::kOrderZXY);
        // The sway is applied first and the lean on top of it. A bend of 1 in a wind of strength 1
        // leans the tree by 7 degrees.
        if (len > 0.0f)
            rotation = AxisAngleToQuaternion(axis, bend * 7.0f * 0.017453292f * len) * rotation;
        // A wind a script made infinite leaves the tree upright rather than unshaped.
        Matrix4x4f bendMatrix = Matrix4x4f::identity;
        if (std::isfinite(rotation.x) && std::isfinite(rotation.y) && std::isfinite(rotation.z) && std::isfinite(rotation.w))
            QuaternionToMatrix(rotation, bendMatrix);
        // The sheet is asked for anew each frame because a queued draw may hold the earlier one,
        // so the reference must not be kept past EndTreeValues.
        ShaderPropertySheet& sheet = renderer->BeginTreeValues();
        sheet.ReservePropertyCount(6);
        sheet.SetMatrix(names.bendTree, bendMatrix);
        sheet.SetVector(names.color, Vector4f(color.r, color.g, color.b, color.a), ShaderPropertySheet::kSetFlagGammaValue);
        sheet.SetVector(names.scale, Vector4f(tree.widthScale * q.scale.x, tree.heightScale * q.scale.y,
                                              tree.widthScale * q.scale.z, 1.0f));
        sheet.SetVector(names.squashPlane, Vector4f(forward, tree.widthScale * q.treeWidth * 0.5f * upBlend));
        sheet.SetFloat(names.squashAmount, squash);
        sheet.SetVector(names.wind, wind);
        renderer->EndTreeValues();
        renderer->Update(shadows);
        // Set each frame, since the layer is an argument of Render and can differ from the one the
        // node was made with.
        node.layer = layer;
    }
}
