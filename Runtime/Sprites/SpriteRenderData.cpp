/*
 * Builds, edits and repairs the mesh of a sprite and maps its vertices to texture coordinates.
 * Mesh writers fetch their block through GetWritableSharedData, which swaps a shared block for a
 * private copy, so other holders keep the old content. The two generators also fill uvTransform,
 * which turns a vertex position back into a texture pixel; RecalculateUVs later divides that pixel
 * by the texture size. A mesh therefore has to be generated before its UVs are computed, and the
 * pending flag records that this second step is still due.
 */
#include "Runtime/Sprites/SpriteRenderData.h"

#include <atomic>
#include <cstring>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpriteMeshGenerator.h"
#include "Runtime/Textures/Texture2D.h"

SharedSpriteRenderData::SharedSpriteRenderData() : vertices(kMemGeometry), indices(kMemGeometry)
{
}

SharedSpriteRenderData::~SharedSpriteRenderData()
{
}

SharedSpriteRenderData* SharedSpriteRenderData::Create()
{
    return OSTRA_NEW(SharedSpriteRenderData, kMemGeometry)();
}

// Scale 1 and offset 0 make uvTransform map a position to the same pixel until a generator
// replaces it.
SpriteRenderData::SpriteRenderData()
    : textureRect(0, 0, 0, 0), textureRectOffset(0, 0), settingsRaw(0), uvTransform(1, 0, 1, 0), uvCalculationPending(true),
      sharedData(SharedSpriteRenderData::Create())
{
}

// Copies share the mesh block by reference; vertices are duplicated only when one side writes.
SpriteRenderData::SpriteRenderData(const SpriteRenderData& other)
    : texture(other.texture), alphaTexture(other.alphaTexture), textureRect(other.textureRect),
      textureRectOffset(other.textureRectOffset), settingsRaw(other.settingsRaw), uvTransform(other.uvTransform),
      uvCalculationPending(other.uvCalculationPending), sharedData(other.AcquireSharedData())
{
}

SpriteRenderData& SpriteRenderData::operator=(const SpriteRenderData& other)
{
    if (this == &other)
        return *this;
    // The new reference is taken before the old one is dropped, so a block both sides already
    // share never runs out of references in between.
    SharedSpriteRenderData* taken = other.AcquireSharedData();
    if (sharedData != nullptr)
        sharedData->Release(kMemGeometry);
    sharedData = taken;
    texture = other.texture;
    alphaTexture = other.alphaTexture;
    textureRect = other.textureRect;
    textureRectOffset = other.textureRectOffset;
    settingsRaw = other.settingsRaw;
    uvTransform = other.uvTransform;
    uvCalculationPending = other.uvCalculationPending;
    return *this;
}

SpriteRenderData::~SpriteRenderData()
{
    if (sharedData != nullptr)
        sharedData->Release(kMemGeometry);
}

SharedSpriteRenderData* SpriteRenderData::AcquireSharedData() const
{
    // A missing block is created even on a const object, so the caller gets a block it can
    // release.
    SpriteRenderData& self = const_cast<SpriteRenderData&>(*this);
    if (self.sharedData == nullptr)
        self.sharedData = SharedSpriteRenderData::Create();
    sharedData->AddRef();
    return sharedData;
}

void SpriteRenderData::UnshareData()
{
    // A count of one means this object is the only holder, so writing in place disturbs nobody and
    // the copy is skipped.
    if (sharedData == nullptr || sharedData->GetRefCount() == 1)
        return;
    SharedSpriteRenderData* copy = SharedSpriteRenderData::Create();
    copy->vertices.assign(sharedData->vertices.begin(), sharedData->vertices.end());
    copy->indices.assign(sharedData->indices.begin(), sharedData->indices.end());
    sharedData->Release(kMemGeometry);
    sharedData = copy;
}

SharedSpriteRenderData* SpriteRenderData::GetWritableSharedData()
{
    UnshareData();
    if (sharedData == nullptr)
        sharedData = SharedSpriteRenderData::Create();
    return sharedData;
}

void SpriteRenderData::GenerateQuadMesh(const Rectf& rect, const Vector2f& offset, float pixelsToUnits)
{
    const float hw = rect.width * 0.5f;
    const float hh = rect.height * 0.5f;
    const float p = pixelsToUnits;
    // Scale and offset per axis, as (x scale, x offset, y scale, y offset). For a 100 x 50
    // rectangle at (10, 20), zero offset and 100 pixels per unit this is (100, 60, 100, 45); the
    // left edge at -0.5 maps back to 60 - 50 = 10. The offset cancels out, since the positions
    // subtract what the transform adds.
    uvTransform = Vector4f(p, rect.x + hw + offset.x, p, rect.y + hh + offset.y);
    const SpriteVertex quad[4] = {
        {{(-hw - offset.x) / p, (hh - offset.y) / p, 0.0f}, {0.0f, 0.0f}},
        {{(hw - offset.x) / p, (hh - offset.y) / p, 0.0f}, {0.0f, 0.0f}},
        {{(-hw - offset.x) / p, (-hh - offset.y) / p, 0.0f}, {0.0f, 0.0f}},
        {{(hw - offset.x) / p, (-hh - offset.y) / p, 0.0f}, {0.0f, 0.0f}},
    };
    // Both triangles run clockwise with y up and share the edge between corners 1 and 2. The UVs
    // are still zero here and the pending flag is untouched.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    SetVertices(quad, 4);
    SetIndices(indices, 6);
}

void SpriteRenderData::GenerateFullMesh(const Rectf& rect, const Vector2f& offset, float pixelsToUnits, float detail,
                                        unsigned extrude, Rectf* bounds)
{
    // The block becomes private before tracing, so even a trace that fails may leave this object
    // with its own copy of the old mesh.
    SharedSpriteRenderData* data = GetWritableSharedData();
    GenerateSpriteOutline(texture, pixelsToUnits, rect, offset, detail, 0, true, extrude, nullptr, &data->vertices, &data->indices,
                          bounds, &uvTransform);
}

void SpriteRenderData::SetVertices(const SpriteVertex* vertices, unsigned count)
{
    SharedSpriteRenderData* data = GetWritableSharedData();
    data->vertices.assign(vertices, vertices + count);
}

void SpriteRenderData::SetIndices(const uint16_t* indices, unsigned count)
{
    SharedSpriteRenderData* data = GetWritableSharedData();
    data->indices.assign(indices, indices + count);
}

void SpriteRenderData::SetVertices(const Vector2f* pixels, unsigned count, const Sprite& sprite)
{
    const Vector2f offset = sprite.GetOffset();
    const Rectf& rect = sprite.GetRect();
    const float p = sprite.GetPixelsToUnits();
    SharedSpriteRenderData* data = GetWritableSharedData();
    data->vertices.resize_uninitialized(count);
    for (unsigned i = 0; i < count; ++i)
    {
        SpriteVertex& v = data->vertices[i];
        // Moves the origin from the rectangle's corner to the pivot, then scales to units: with
        // width 100, offset 0 and 100 pixels per unit, pixel 0 becomes -0.5 and pixel 100 becomes
        // 0.5.
        v.position[0] = (pixels[i].x - (offset.x + rect.width * 0.5f)) / p;
        v.position[1] = (pixels[i].y - (offset.y + rect.height * 0.5f)) / p;
        v.position[2] = 0.0f;
        v.uv[0] = v.uv[1] = 0.0f;
    }
    CalculateUVsIfNeeded(true, sprite.GetPivot(), rect);
}

void SpriteRenderData::RecalculateUVs(dynamic_array<SpriteVertex>& vertices, float W, float H, const Vector2f& pivot,
                                      const Rectf& rect, const Vector4f& T, const Rectf& R, const Vector2f& O,
                                      SpritePackingRotation rotation)
{
    // T.y is the pivot's pixel, so stepping back by the pivot's share of the width gives the
    // rectangle's left edge, and O moves that to the edge of the used texture area. These four
    // edges matter only to the flips.
    const float left = T.y - rect.width * pivot.x + O.x;
    const float right = left + R.width;
    const float bottom = T.w - rect.height * pivot.y + O.y;
    const float top = bottom + R.height;
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        SpriteVertex& v = vertices[i];
        const float U = (T.y + v.position[0] * T.x) / W;
        const float V = (T.w + v.position[1] * T.z) / H;
        switch (rotation)
        {
        case kSpritePackingRotationNone:
        default: // an unknown rotation maps as none rather than leaving the UVs as they were
            v.uv[0] = U;
            v.uv[1] = V;
            break;
        case kSpritePackingRotationFlipHorizontal:
            // Mirrors U between the two edges: with left 10, right 30 and W 100, a U of 0.15
            // becomes 0.3 - 0.15 + 0.1 = 0.25.
            v.uv[0] = right / W - U + left / W;
            v.uv[1] = V;
            break;
        case kSpritePackingRotationFlipVertical:
            v.uv[0] = U;
            v.uv[1] = top / H - V + bottom / H;
            break;
        case kSpritePackingRotationRotate180:
            v.uv[0] = right / W - U + left / W;
            v.uv[1] = top / H - V + bottom / H;
            break;
        case kSpritePackingRotationRotate90:
            // The quarter turn swaps the position's axes before the transform, while each scale
            // and offset stays with its texture axis.
            v.uv[0] = (T.y + v.position[1] * T.x) / W;
            v.uv[1] = (T.w + v.position[0] * T.z) / H;
            break;
        }
    }
}

void SpriteRenderData::CalculateUVsIfNeeded(bool force, const Vector2f& pivot, const Rectf& rect)
{
    if (!force && !uvCalculationPending)
        return;
    Texture2D* tex = texture;
    // Without a texture there is no size to divide by; the flag keeps its value, so a pending
    // calculation is tried again on the next call.
    if (tex == nullptr)
        return;
    SharedSpriteRenderData* data = GetWritableSharedData();
    RecalculateUVs(data->vertices, (float)tex->GetGPUWidth(), (float)tex->GetGPUHeight(), pivot, rect, uvTransform,
                   textureRect, textureRectOffset, GetPackingRotation());
    uvCalculationPending = false;
}

void SpriteRenderData::DropBadTriangles()
{
    if (sharedData == nullptr)
        return;
    // The scan only reads, so a sound mesh stays shared and is not copied.
    const size_t vertexCount = sharedData->vertices.size();
    const dynamic_array<uint16_t>& indices = sharedData->indices;
    bool bad = indices.size() % 3 != 0;
    for (size_t i = 0; i < indices.size() && !bad; ++i)
        bad = indices[i] >= vertexCount;
    if (!bad)
        return;
    // Sprites are read on loading threads too: one warning per process, taken atomically.
    static std::atomic<bool> s_Logged(false);
    if (!s_Logged.exchange(true))
    {
        DebugStringToFile("A stored sprite mesh has triangles that name vertices it does not have; they are dropped.", 0,
                          __FILE__, __LINE__, kLogModeWarning, 0);
    }
    // This may release the block that the indices reference above points into, so the loop goes
    // through data instead. The vertex count still holds, because a copy has the same vertices.
    SharedSpriteRenderData* data = GetWritableSharedData();
    size_t kept = 0;
    // Compacts in place: kept never passes t, so no unread index is overwritten. With 4 vertices,
    // {0, 1, 2, 2, 1, 7, 3} shrinks to {0, 1, 2}: the second triangle names vertex 7 and the last
    // index is a partial triangle.
    for (size_t t = 0; t + 3 <= data->indices.size(); t += 3)
    {
        const uint16_t a = data->indices[t], b = data->indices[t + 1], c = data->indices[t + 2];
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
            continue;
        data->indices[kept++] = a;
        data->indices[kept++] = b;
        data->indices[kept++] = c;
    }
    data->indices.resize_uninitialized(kept);
}

void GetAABBVerticesForSprite(const AABB& box, Vector3f* out)
{
    const Vector3f minimum = box.GetMin();
    const Vector3f maximum = box.GetMax();
    const float z = box.GetCenter().z;
    // The lower row comes first, unlike in GenerateQuadMesh, so that quad's index order would wind
    // counter-clockwise on these corners.
    out[0] = Vector3f(minimum.x, minimum.y, z);
    out[1] = Vector3f(maximum.x, minimum.y, z);
    out[2] = Vector3f(minimum.x, maximum.y, z);
    out[3] = Vector3f(maximum.x, maximum.y, z);
}
