// Detail prototypes' geometry and the patch meshes made from it: every cell count becomes a
// dithered number of instances placed at random spots of the cell (the generator reseeded per
// cell, so a patch always gives the same mesh), set on the surface and sized and tinted by noise.
#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Foundation/Math/PerlinNoise.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainDatabases.h"

namespace DetailMeshes
{
// The 8 x 8 ordered-dither index matrix, row = y & 7, column = x & 7.
const uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

// Logged by ComputeVertexAndTriangleCount when a layer's instances have to be cut to fit the
// vertex limit.
const char kLimitMessage[] = "The combined number of detail object vertices in one single patch is exceeding the limit "
                             "(65k). Try decreasing detail density or detail resolution per patch.";

void CleanupPrototype(DetailPrototype& p)
{
    p.vertices.clear();
    p.uvs.clear();
    p.colors.clear();
    p.triangles.clear();
}

// A unit quad standing on its base, centred in x, so that scaling by width and height keeps its
// foot on the ground. The vertex order, bottom left, top left, top right, bottom right, is the one
// GenerateMesh's billboard corners follow.
void MakeQuad(DetailPrototype& p)
{
    p.vertices = {Vector3f(-0.5f, 0, 0), Vector3f(-0.5f, 1, 0), Vector3f(0.5f, 1, 0), Vector3f(0.5f, 0, 0)};
    p.uvs = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)};
    // Dark, transparent feet and white tips.
    p.colors = {ColorRGBA32(160, 160, 160, 0), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                ColorRGBA32(160, 160, 160, 0)};
    p.triangles = {0, 1, 2, 2, 3, 0};
}

// False leaves the prototype to be emptied.
bool CopyPrefabMesh(DetailPrototype& p)
{
    // The prefab must have a renderer with exactly one material, and a mesh with texture
    // coordinates and triangles. A failure may come after some arrays are filled, so the caller
    // has to run CleanupPrototype.
    GameObject* go = p.prototype;
    if (go == nullptr)
        return false;
    Renderer* renderer = go->QueryComponent<Renderer>();
    if (renderer == nullptr || renderer->GetMaterialCount() != 1 || (Material*)renderer->GetMaterial(0) == nullptr)
        return false;
    MeshFilter* filter = go->QueryComponent<MeshFilter>();
    Mesh* mesh = filter != nullptr ? (Mesh*)filter->GetSharedMesh() : nullptr;
    if (mesh == nullptr)
        return false;
    const uint32_t n = mesh->GetVertexCount();
    // Instance indices are 16-bit: a larger mesh could not be addressed.
    if (n == 0 || n > 65535 || (mesh->GetAvailableChannels() & (1u << kShaderChannelTexCoord0)) == 0)
        return false;
    std::vector<uint32_t> triangles;
    mesh->GetTriangles(triangles);
    if (triangles.empty())
        return false;
    p.vertices.resize(n);
    mesh->ExtractVertexArray(p.vertices.data());
    p.uvs.resize(n);
    mesh->ExtractChannelArray(kShaderChannelTexCoord0, ChannelFormatDimension{kVertexFormatFloat32, 2}, p.uvs.data());
    // Missing colours become white and missing normals point up, so each array ends up with n
    // entries; GenerateMesh skips a prototype whose colours do not match its vertices.
    if (mesh->GetAvailableChannels() & (1u << kShaderChannelColor))
    {
        p.colors.resize(n);
        mesh->ExtractColorArray(p.colors.data());
    }
    else
        p.colors.assign(n, ColorRGBA32(255, 255, 255, 255));
    if (mesh->GetAvailableChannels() & (1u << kShaderChannelNormal))
    {
        p.normals.resize(n);
        mesh->ExtractNormalArray(p.normals.data());
    }
    else
        p.normals.assign(n, Vector3f(0, 1, 0));
    p.triangles.resize(triangles.size());
    for (size_t i = 0; i < triangles.size(); ++i)
    {
        // An index past the vertices rejects the whole mesh. Since n is at most 65535, the indices
        // that pass fit the 16-bit cast below.
        if (triangles[i] >= n)
            return false;
        p.triangles[i] = (uint16_t)triangles[i];
    }
    return true;
}

// The one material's "_MainTex" when it is a 2D texture (CopyPrefabMesh has checked the material).
Texture2D* PrefabMainTexture(const DetailPrototype& p)
{
    static const ZazovoDor::KeptPropertyName mainTex("_MainTex");
    GameObject* go = p.prototype;
    Renderer* renderer = go != nullptr ? go->QueryComponent<Renderer>() : nullptr;
    Material* material = renderer != nullptr ? (Material*)renderer->GetMaterial(0) : nullptr;
    return material != nullptr ? ObjectCastIfOfClass<Texture2D>(material->GetTexture(mainTex)) : nullptr;
}

// The threshold turns the fraction of count * density into a chance spread over neighbouring
// cells. Count 3 at density 0.5 gives 1.5: threshold 0.508 makes it 2.008, so 2, while 0.008 makes
// it 1.508, so 1. The upper bound keeps the conversion to int in range.
int TruncatedCount(float threshold, int count, float density)
{
    const float n = threshold + (float)count * density;
    // A non-finite or negative density places nothing.
    return std::isfinite(n) && n > 0.0f ? (int)std::min(n, 1.0e6f) : 0;
}
} // namespace DetailMeshes

using namespace DetailMeshes;

// The half step keeps the result strictly between 0 and 1, from 0.5 / 64 to 63.5 / 64. At density
// 1 a cell therefore gets exactly its count, and at density 0 nothing.
// ComputeVertexAndTriangleCount and GenerateMesh both use it with patch-local cells, so they count
// alike.
float DetailDatabase::DitherThreshold(int x, int y)
{
    return ((float)kBayer[y & 7][x & 7] + 0.5f) / 64.0f;
}

// Rebuilds each prototype's geometry and reports its texture in textures, which must have room for
// one entry per prototype. The entry is null when the prototype fails, and also when a prefab has
// geometry but no 2D main texture.
void DetailDatabase::RefreshPrototypesStep1(Texture2D** textures)
{
    for (size_t i = 0; i < m_Prototypes.size(); ++i)
    {
        DetailPrototype& p = m_Prototypes[i];
        textures[i] = nullptr;
        bool ok;
        if (p.usePrototypeMesh == 0)
        {
            Texture2D* texture = p.prototypeTexture;
            ok = texture != nullptr;
            if (ok)
            {
                MakeQuad(p);
                textures[i] = texture;
            }
        }
        else
        {
            ok = CopyPrefabMesh(p);
            if (ok)
                textures[i] = PrefabMainTexture(p);
        }
        // No vertices is the sign of an unusable prototype: counting and mesh generation both pass
        // over it.
        if (!ok)
            CleanupPrototype(p);
    }
}

// Sizes the mesh for one patch and one render mode, so that GenerateMesh can allocate its arrays
// once. The layers share one vertex and one index budget in the order the patch holds them, so
// later layers get what earlier ones leave.
void DetailDatabase::ComputeVertexAndTriangleCount(const DetailPatch& patch, DetailRenderMode mode, float density,
                                                   int* vertexCount, int* indexCount) const
{
    *vertexCount = 0;
    *indexCount = 0;
    const int s = m_PatchSamples;
    const size_t block = (size_t)s * s;
    // Blocks that do not match the layers would be read past their end; such a patch counts as
    // empty.
    if (s < 1 || patch.numberOfObjects.size() != patch.layerIndices.size() * block)
        return;
    for (size_t k = 0; k < patch.layerIndices.size(); ++k)
    {
        if (patch.layerIndices[k] >= m_Prototypes.size())
            continue;
        const DetailPrototype& p = m_Prototypes[patch.layerIndices[k]];
        if (p.renderMode != mode || p.vertices.empty())
            continue;
        const uint8_t* counts = patch.numberOfObjects.data() + k * block;
        // 64-bit: a density far above 1 must not wrap the sum below the cap.
        unsigned long long sum = 0;
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x)
                if (const int c = counts[y * s + x])
                    sum += (unsigned long long)TruncatedCount(DitherThreshold(x, y), c, density);
        // Integer division allows whole instances only: with 10 vertices left and a quad of 4, 10
        // / 4 gives 2.
        const unsigned long long cap = (unsigned long long)(kMaxDetailVertices - *vertexCount) / p.vertices.size();
        if (sum > cap)
        {
            DebugStringToFile(kLimitMessage, 0, __FILE__, __LINE__, kLogModeWarning,
                              m_Owner != nullptr ? m_Owner->GetInstanceID() : 0);
            sum = cap;
        }
        // Indices are bounded too: a prototype of few vertices may carry a great many triangles.
        const unsigned long long indexRoom =
            (unsigned long long)(kMaxDetailIndices - *indexCount) / std::max<size_t>(1, p.triangles.size());
        // The max(1, ...) above avoids dividing by zero for a prototype without triangles. After
        // both limits the products fit an int, so the casts below lose nothing.
        sum = std::min(sum, indexRoom);
        *vertexCount += (int)(sum * p.vertices.size());
        *indexCount += (int)(sum * p.triangles.size());
    }
}

// Returns a new mesh, or null when the patch is outside the grid or has nothing to show in this
// mode. The mesh passes to the caller: DetailRenderer keeps it in its cache and destroys it in
// DestroyEntry.
Mesh* DetailDatabase::BuildMesh(int patchX, int patchY, const Vector3f& terrainSize, DetailRenderMode mode, float density)
{
    enum { kHiddenAndNotSaved = 61, kAwakeCreatedFromCode = 4 };
    if (patchX < 0 || patchY < 0 || patchX >= m_PatchCount || patchY >= m_PatchCount ||
        (size_t)m_PatchCount * m_PatchCount != m_Patches.size())
        return nullptr;
    int vertexCount = 0, indexCount = 0;
    ComputeVertexAndTriangleCount(m_Patches[(size_t)patchY * m_PatchCount + patchX], mode, density, &vertexCount,
                                  &indexCount);
    if (vertexCount == 0 || indexCount == 0)
        return nullptr;
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->AwakeFromLoad(kAwakeCreatedFromCode);
    mesh->SetHideFlags(kHiddenAndNotSaved);
    GenerateMesh(*mesh, patchX, patchY, terrainSize, mode, density, vertexCount, indexCount);
    return mesh;
}

// Fills the mesh from the patch. The two counts come from ComputeVertexAndTriangleCount with the
// same mode and density, and act as hard limits for the arrays. On unfit input the mesh is left
// cleared.
void DetailDatabase::GenerateMesh(Mesh& mesh, int patchX, int patchY, const Vector3f& terrainSize, DetailRenderMode mode,
                                  float density, int vertexCount, int indexCount)
{
    const int p = m_PatchCount, s = m_PatchSamples;
    mesh.Clear(true);
    if (p < 1 || s < 1 || patchX < 0 || patchY < 0 || patchX >= p || patchY >= p || m_Owner == nullptr ||
        (size_t)p * p != m_Patches.size() || vertexCount <= 0 || indexCount <= 0)
        return;
    const DetailPatch& patch = m_Patches[(size_t)patchY * p + patchX];
    const size_t block = (size_t)s * s;
    if (patch.numberOfObjects.size() != patch.layerIndices.size() * block)
        return;
    const Heightmap& heightmap = m_Owner->GetHeightmap();
    const size_t maxVertices = (size_t)std::min(vertexCount, (int)kMaxDetailVertices);
    // Every entry read is written first: the arrays are not cleared.
    dynamic_array<Vector3f> positions(kMemTempAlloc), normals(kMemTempAlloc);
    dynamic_array<Vector2f> uv0(kMemTempAlloc), uv1(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    dynamic_array<Vector4f> tangents(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    positions.resize_uninitialized(maxVertices);
    normals.resize_uninitialized(maxVertices);
    uv0.resize_uninitialized(maxVertices);
    uv1.resize_uninitialized(maxVertices);
    colors.resize_uninitialized(maxVertices);
    // Only billboards carry tangents: they hold the corner offsets, as the four positions of a
    // quad are all the same point.
    tangents.resize_uninitialized(mode == kDetailBillboard ? maxVertices : 0);
    indices.resize_uninitialized((size_t)indexCount);
    size_t v = 0, i = 0;
    float largestWidth = 0.0f, largestHeight = 0.0f;
    // One cell's side as a fraction of the terrain, since the heightmap is sampled in 0..1
    // coordinates.
    const float cellSize = 1.0f / (float)(p * s);
    for (size_t k = 0; k < patch.layerIndices.size(); ++k)
    {
        if (patch.layerIndices[k] >= m_Prototypes.size())
            continue;
        const DetailPrototype& proto = m_Prototypes[patch.layerIndices[k]];
        const size_t pv = proto.vertices.size(), pi = proto.triangles.size();
        // uvs and colors are read with the vertex index, so their sizes must match, and an index
        // beyond the prototype's own vertices would point into another instance. The counting pass
        // does not check this, so room reserved for a skipped prototype stays unused.
        if (proto.renderMode != mode || pv == 0 || proto.uvs.size() != pv || proto.colors.size() != pv ||
            std::any_of(proto.triangles.begin(), proto.triangles.end(), [pv](uint16_t t) { return t >= pv; }))
            continue;
        const bool rotatedNormals = mode == kDetailMeshLit && proto.normals.size() == pv;
        const uint8_t* counts = patch.numberOfObjects.data() + k * block;
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x)
            {
                const int c = counts[y * s + x];
                if (c == 0)
                    continue;
                // The seed comes from the patch, the layer's position and the cell, so a cell's
                // instances do not depend on how many numbers earlier cells drew. The order of
                // GetFloat calls below is part of the result: x, y, then the turn for meshes.
                m_Random.SetSeed((uint32_t)(patchX * p + patchY) * 1013u + (uint32_t)(k * block + (size_t)y * s + x));
                // The instances that still fit by vertices. Once none do, cap is 0, and a
                // threshold below 1 alone truncates to 0.
                const int cap = (int)((kMaxDetailVertices - (int)v) / (int)pv);
                const int n = TruncatedCount(DitherThreshold(x, y), std::min(c, cap), density);
                // With p = 4 and s = 8 a cell is 1/32 wide, so cell 2 of patch 1 starts at 0.25 +
                // 0.0625 = 0.3125 of the terrain.
                const float baseX = (float)patchX / (float)p + (float)x * cellSize;
                const float baseY = (float)patchY / (float)p + (float)y * cellSize;
                for (int j = 0; j < n; ++j)
                {
                    const float nx = baseX + m_Random.GetFloat() * cellSize;
                    const float ny = baseY + m_Random.GetFloat() * cellSize;
                    // An instance that does not fit the sized arrays is left out.
                    if (v + pv > maxVertices || i + pi > indices.size())
                        break;
                    const Vector3f position(nx * terrainSize.x, heightmap.GetInterpolatedHeight(nx, ny), ny * terrainSize.z);
                    // t blends from the dry colour and minimum size at 0 to the healthy colour and
                    // maximum size at 1. Noise is sampled at the terrain position, so neighbours
                    // look alike. Noise of 0.0515 gives 0.7415 / 1.483 = 0.5.
                    const float t =
                        (PerlinNoise::Noise(position.x * proto.noiseSpread, position.z * proto.noiseSpread) + 0.69f) / 1.483f;
                    const float dry = 1.0f - t;
                    const ColorRGBA32 tint(NormalizedToByte(proto.healthyColor.r * t + proto.dryColor.r * dry),
                                           NormalizedToByte(proto.healthyColor.g * t + proto.dryColor.g * dry),
                                           NormalizedToByte(proto.healthyColor.b * t + proto.dryColor.b * dry),
                                           NormalizedToByte(proto.healthyColor.a * t + proto.dryColor.a * dry));
                    const Vector3f surfaceNormal = heightmap.GetInterpolatedNormal(nx, ny);
                    if (mode == kDetailBillboard)
                    {
                        // w is half the width, as the corners run from -w to w: widths 1 to 2 at t
                        // = 0.5 give 0.5 + 0.25 = 0.75, a quad 1.5 wide. h is the full height,
                        // measured from the base.
                        const float w = proto.minWidth * 0.5f + (proto.maxWidth - proto.minWidth) * 0.5f * t;
                        const float h = proto.minHeight + (proto.maxHeight - proto.minHeight) * t;
                        largestWidth = std::max(largestWidth, w);
                        largestHeight = std::max(largestHeight, h);
                        const Vector4f corners[4] = {Vector4f(-w, 0, 0, 0), Vector4f(-w, h, 0, 0), Vector4f(w, h, 0, 0),
                                                     Vector4f(w, 0, 0, 0)};
                        for (size_t q = 0; q < pv; ++q)
                        {
                            positions[v + q] = position;
                            // The mask repeats the four corners should a prototype have more than
                            // four vertices.
                            tangents[v + q] = corners[q & 3];
                            normals[v + q] = surfaceNormal;
                        }
                    }
                    else
                    {
                        // a runs from 0 to pi, so the turn of 2a covers a full circle.
                        const float a = m_Random.GetFloat() * 2.0f * 3.14159265358979f * 0.5f;
                        // The quaternion (0, sin a, 0, cos a): a turn of 2a about the up axis.
                        const float cs = std::cos(2.0f * a), sn = std::sin(2.0f * a);
                        const float sw = dry * proto.minWidth + t * proto.maxWidth;
                        const float sh = dry * proto.minHeight + t * proto.maxHeight;
                        for (size_t q = 0; q < pv; ++q)
                        {
                            const Vector3f& pos = proto.vertices[q];
                            // x and z share the width scale, so the turn that follows does not
                            // distort the shape.
                            const float px = pos.x * sw, py = pos.y * sh, pz = pos.z * sw;
                            positions[v + q] = Vector3f(position.x + px * cs + pz * sn, position.y + py,
                                                        position.z - px * sn + pz * cs);
                            // Lit meshes with normals of their own turn them with the instance;
                            // otherwise the instance takes the ground's normal and is shaded like
                            // the surface under it.
                            if (rotatedNormals)
                            {
                                const Vector3f& nn = proto.normals[q];
                                normals[v + q] = Vector3f(nn.x * cs + nn.z * sn, nn.y, -nn.x * sn + nn.z * cs);
                            }
                            else
                                normals[v + q] = surfaceNormal;
                        }
                    }
                    for (size_t q = 0; q < pv; ++q)
                    {
                        uv0[v + q] = proto.uvs[q];
                        // The second set holds the instance's place on the terrain, the same for
                        // all its vertices.
                        uv1[v + q] = Vector2f(nx, ny);
                        const ColorRGBA32& pc = proto.colors[q];
                        // Adding 1 to the tint lets a shift by 8 replace a division by 255 and
                        // keeps white exact: 255 * 256 >> 8 is 255. A vertex value of 160 with
                        // tint 127 gives 160 * 128 >> 8 = 80.
                        colors[v + q] = ColorRGBA32((uint8_t)((pc.r * (tint.r + 1)) >> 8), (uint8_t)((pc.g * (tint.g + 1)) >> 8),
                                                    (uint8_t)((pc.b * (tint.b + 1)) >> 8), (uint8_t)((pc.a * (tint.a + 1)) >> 8));
                    }
                    // The prototype's indices start at 0, so they are moved by the vertices
                    // already written: a second quad at v = 4 becomes 4, 5, 6, 6, 7, 4.
                    for (size_t q = 0; q < pi; ++q)
                        indices[i + q] = (uint16_t)(proto.triangles[q] + v);
                    v += pv;
                    i += pi;
                }
            }
    }
    if (v == 0)
        return;
    // The written counts v and i are passed, not the array sizes: the tail of the arrays may be
    // uninitialized.
    mesh.SetVertices(positions.data(), v);
    mesh.SetNormals(normals.data(), v);
    mesh.SetColors(colors.data(), v);
    mesh.SetUv(0, uv0.data(), v);
    mesh.SetUv(1, uv1.data(), v);
    if (mode == kDetailBillboard)
        mesh.SetTangents(tangents.data(), v);
    // The bounds of the positions just written, for the whole mesh and its one sub-mesh (which holds
    // every vertex) instead of two more passes over the mesh.
    MinMaxAABB box;
    for (size_t q = 0; q < v; ++q)
        box.Encapsulate(positions[q]);
    mesh.SetIndices(indices.data(), (uint32_t)i, 0, kPrimitiveTriangles, false);
    mesh.SetBounds(AABB(box));
    mesh.SetBounds(0, AABB(box));
    if (mode == kDetailBillboard)
    {
        // The quads open up in the shader: the bounds must hold them, not only their base points.
        AABB bounds = mesh.GetBounds();
        // w is already a half width, so it can be added to an extent as it is. The larger of it
        // and the height is added on both horizontal axes.
        const float grow = std::max(largestWidth, largestHeight);
        Vector3f extent = bounds.GetExtent(), center = bounds.GetCenter();
        extent.x += grow;
        extent.z += grow;
        // Raising extent and centre by the same half height moves the top only: centre 10, extent
        // 1 and height 2 become centre 11, extent 2, so 9..11 turns into 9..13.
        extent.y += largestHeight * 0.5f;
        center.y += largestHeight * 0.5f;
        mesh.SetBounds(AABB(center, extent));
    }
}
