/*
 * Turns a rectangle of a texture into a drawable mesh and answers questions about its bounds,
 * borders and outline. The rectangle, pivot offset and border are in texture pixels, while the
 * mesh is in units, so the pixels-per-unit value links the two and must have a finite reciprocal.
 * A sprite gets its mesh from Initialize, from loading, or from OverrideGeometry, which replaces
 * the one it has. Loading marks the UVs as pending, and they are computed once the whole object
 * has been read. Objects that use the sprite hang in a linked list and are told before it goes.
 */
#include "Runtime/Sprites/Sprite.h"

#include <cmath>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Sprites/SpriteMeshGenerator.h"
#include "Runtime/Sprites/SpriteRenderer.h"
#include "Runtime/Textures/Texture2D.h"

// Stored vertices hold the position only (version 2); version 1 also held the UV, which the
// tolerant reader still takes. The UVs are computed, never stored.
template<>
struct SerializeTraits<SpriteVertex>
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "SpriteVertex"; }
    template<class TransferFunction>
    static void Transfer(SpriteVertex& v, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        // The three floats travel as one vector. They are copied back because reading fills the
        // temporary; when writing, the copy changes nothing.
        Vector3f position(v.position[0], v.position[1], v.position[2]);
        transfer.Transfer(position, "pos");
        v.position[0] = position.x;
        v.position[1] = position.y;
        v.position[2] = position.z;
        if (transfer.IsOldVersion(1))
        {
            Vector2f uv(v.uv[0], v.uv[1]);
            transfer.Transfer(uv, "uv");
            v.uv[0] = uv.x;
            v.uv[1] = uv.y;
        }
    }
};

IMPLEMENT_OBJECT_SERIALIZE(Sprite)

const float Sprite::kDefaultPixelsToUnits = 100.0f;

// The reciprocal test rejects 0 and also tiny values such as 1e-39, whose reciprocal overflows a
// float. NaN and infinity fail the first test.
bool Sprite::IsUsablePixelsToUnits(float pixelsToUnits)
{
    return std::isfinite(pixelsToUnits) && std::isfinite(1.0f / pixelsToUnits);
}

namespace
{
// Holds a reference, so reading through this short-lived wrapper fills the caller's rectangle
// directly.
struct SpriteRectField
{
    Rectf& rect;
    static const char* GetTypeString() { return "Rectf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rect.x, "x");
        transfer.Transfer(rect.y, "y");
        transfer.Transfer(rect.width, "width");
        transfer.Transfer(rect.height, "height");
    }
};

void LogSpriteError(const std::string& message, int instanceID)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, instanceID);
}
} // namespace

// The order of the calls is the stored layout, so moving one changes the format.
template<class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    if (transfer.IsReading())
    {
        // A block another holder sees is never changed in place.
        SharedSpriteRenderData* data = GetWritableSharedData();
        transfer.Transfer(data->vertices, "vertices");
        transfer.Transfer(data->indices, "indices");
    }
    else
    {
        // Writing uses the current block even when it is shared, as nothing in it changes. One is
        // made only if there is none, so that empty arrays can be written.
        SharedSpriteRenderData* data = sharedData != nullptr ? sharedData : GetWritableSharedData();
        transfer.Transfer(data->vertices, "vertices");
        transfer.Transfer(data->indices, "indices");
    }
    transfer.Align();
    SpriteRectField rect = {textureRect};
    transfer.Transfer(rect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset");
    transfer.Transfer(settingsRaw, "settingsRaw");
    transfer.Transfer(uvTransform, "uvTransform");
    if (transfer.IsReading())
    {
        // Runs after both arrays are in, because an index can only be judged against the final
        // vertex count.
        DropBadTriangles();
        // Version 2 data carries no UVs; AwakeFromLoad has them calculated.
        uvCalculationPending = true;
    }
}

Sprite::Sprite(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Rect(0, 0, 0, 0), m_Offset(0, 0), m_Border(0, 0, 0, 0), m_PixelsToUnits(100.0f),
      m_Pivot(0, 0), m_Extrude(0), m_IsPolygon(false)
{
}

Sprite::~Sprite()
{
    // Renderers and nodes that took the shared sheet hold their own references.
    if (m_RendererSheet.sheet != nullptr)
        m_RendererSheet.sheet->Release(kMemShader);
}

template<class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    SpriteRectField rect = {m_Rect};
    transfer.Transfer(rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    if (transfer.IsReading() && !IsUsablePixelsToUnits(m_PixelsToUnits))
    {
        // Sizes are divided by it: 0 would put the bounds and any new vertices at infinity. The stored
        // mesh is already in units and stays as it is.
        DebugStringToFile(Format("Sprite '%s' has %f pixels per unit; %g is used instead.", GetName(), m_PixelsToUnits,
                                 kDefaultPixelsToUnits),
                          0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
        m_PixelsToUnits = kDefaultPixelsToUnits;
    }
    transfer.Transfer(m_Pivot, "m_Pivot");
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_IsPolygon, "m_IsPolygon");
    // The bool before it can leave the stream off its alignment.
    transfer.Align();
    transfer.Transfer(m_RD, "m_RD");
    transfer.Align();
}

// The UV calculation takes the pivot and rectangle, which are complete only after the whole object
// has been transferred.
void Sprite::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_RD.CalculateUVsIfNeeded(false, m_Pivot, m_Rect);
}

// Users are told first, while the sprite is still intact. Any that stay linked are then detached,
// so that no node keeps a pointer to the list head inside this sprite. The loop ends because each
// removal moves the head on to the next node.
void Sprite::MainThreadCleanup()
{
    NotifyObjectUsers();
    while (m_Users.next != nullptr)
        RemoveUser(*m_Users.next);
    Super::MainThreadCleanup();
}

// Unlinking first makes adding a node twice harmless and moves a node over from another sprite's
// list. New nodes go in right behind the head, so the latest user is told first.
void Sprite::AddUser(SpriteUserNode& node)
{
    RemoveUser(node);
    node.previous = &m_Users;
    node.next = m_Users.next;
    if (m_Users.next != nullptr)
        m_Users.next->previous = &node;
    m_Users.next = &node;
}

void Sprite::RemoveUser(SpriteUserNode& node)
{
    // `m_Users` is a head node without a user, so a linked node has a previous one even when it is
    // first. Null therefore means not linked, and the call does nothing.
    if (node.previous == nullptr)
        return;
    node.previous->next = node.next;
    if (node.next != nullptr)
        node.next->previous = node.previous;
    node.previous = node.next = nullptr;
}

// A user may unlink its own node from OnDeleteSprite but must not unlink the one after it, which
// has already been saved as the next to visit.
void Sprite::NotifyObjectUsers()
{
    for (SpriteUserNode* node = m_Users.next; node != nullptr;)
    {
        // The user may unlink itself while it is told.
        SpriteUserNode* next = node->next;
        if (node->user != nullptr)
            node->user->OnDeleteSprite();
        node = next;
    }
}

// The pixel distance from the rectangle's centre to the pivot. For a 64 by 32 rectangle, pivot (0,
// 0) gives (-32, -16) and (0.5, 0.5) gives (0, 0); the rectangle's position cancels out.
Vector2f Sprite::PivotToOffset(const Rectf& rect, const Vector2f& pivot)
{
    return Vector2f(rect.x + rect.width * pivot.x - (rect.x + rect.width * 0.5f),
                    rect.y + rect.height * pivot.y - (rect.y + rect.height * 0.5f));
}

namespace
{
// Tracing reads the pixels on the CPU.
bool KeepsPixelData(const Texture2D* texture)
{
    return texture != nullptr && texture->GetSharedTextureData() != nullptr && texture->GetSharedTextureData()->GetDataSize() != 0;
}
} // namespace

// Tries a mesh traced from the alpha when asked for a tight one and falls back to a quad. The
// rectangle and offset are set first because both mesh generators take them.
void Sprite::Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits, unsigned extrude,
                        SpriteMeshType meshType, const Vector4f& border, float detail)
{
    m_Rect = rect;
    m_Pivot = pivot;
    m_Offset = PivotToOffset(rect, pivot);
    m_Extrude = extrude;
    // Replaced without a warning, unlike a bad value met while loading.
    if (!IsUsablePixelsToUnits(pixelsToUnits))
        pixelsToUnits = kDefaultPixelsToUnits;
    m_PixelsToUnits = pixelsToUnits;
    m_Border = border;
    m_IsPolygon = false;
    m_RD.texture = PPtr<Texture2D>(texture != nullptr ? texture->GetInstanceID() : 0);
    bool traced = false;
    // Both sides must reach 32 pixels: a 31 by 200 rectangle gets the quad even when a tight mesh
    // was asked for.
    if (meshType == kSpriteMeshTypeTight && rect.width >= 32.0f && rect.height >= 32.0f && KeepsPixelData(texture))
    {
        // The previous mesh is cleared first, so that a trace that yields nothing is seen as such.
        m_RD.SetIndices(nullptr, 0);
        Rectf bounds(0, 0, 0, 0);
        m_RD.GenerateFullMesh(m_Rect, m_Offset, pixelsToUnits, detail, extrude, &bounds);
        if (m_RD.GetSharedData() != nullptr && !m_RD.GetSharedData()->indices.empty())
        {
            // The traced bounds are relative to the sprite's rectangle, so its position is added.
            // With the rectangle at (100, 50) and bounds at (4, 6), the texture rectangle starts
            // at (104, 56) and the offset computed below comes out as (4, 6) again.
            m_RD.textureRect = Rectf(bounds.x + rect.x, bounds.y + rect.y, bounds.width, bounds.height);
            m_RD.SetMeshType(1);
            traced = true;
        }
    }
    if (!traced)
    {
        // Also what a tight sprite gets when its alpha yields no outline: it is drawn whole.
        m_RD.GenerateQuadMesh(m_Rect, m_Offset, pixelsToUnits);
        m_RD.textureRect = m_Rect;
        // Stores the type that was asked for, even if a tight request ended up with the quad.
        m_RD.SetMeshType((unsigned)meshType);
    }
    m_RD.textureRectOffset = Vector2f(m_RD.textureRect.x - rect.x, m_RD.textureRect.y - rect.y);
    m_RD.SetDirty();
}

// A polygon sprite returns one path taken from its mesh and ignores the tracing arguments. Other
// sprites are traced from the texture.
void Sprite::GenerateOutline(float detail, unsigned char alphaTolerance, bool holeDetection,
                             std::vector<dynamic_array<Vector2f> >& out, int extrude)
{
    if (m_IsPolygon)
    {
        out.resize(1);
        // The block is held so that a writer elsewhere cannot free it under the walk.
        SharedSpriteRenderData* data = m_RD.AcquireSharedData();
        GenerateOutlineFromMeshData(data->indices, data->vertices, out[0]);
        data->Release(kMemGeometry);
        return;
    }
    // A negative argument selects the sprite's own extrusion.
    const unsigned e = extrude < 0 ? m_Extrude : (unsigned)extrude;
    GenerateSpriteOutline(m_RD.texture, m_PixelsToUnits, m_Rect, m_Offset, detail, alphaTolerance, holeDetection, e, &out, nullptr,
                          nullptr, nullptr, nullptr);
    // Traced points are in pixels: at 100 pixels per unit, 50 becomes 0.5. The polygon branch
    // returns earlier because its mesh is already in units.
    const float scale = 1.0f / m_PixelsToUnits;
    for (size_t p = 0; p < out.size(); ++p)
        for (size_t i = 0; i < out[p].size(); ++i)
            out[p][i] = out[p][i] * scale;
}

// Built from the full rectangle, not the trimmed one, with the pivot at the origin. A 200 by 100
// sprite at 100 pixels per unit with its pivot at the lower left has m_Offset (-100, -50) and
// spans x 0 to 2 and y 0 to 1. The z range of 0.1 either way keeps the box from being flat.
AABB Sprite::GetBounds(const Vector2f& offset, bool flipX, bool flipY) const
{
    const float p = m_PixelsToUnits;
    const float hw = m_Rect.width / p * 0.5f;
    const float hh = m_Rect.height / p * 0.5f;
    const float ox = m_Offset.x / p;
    const float oy = m_Offset.y / p;
    Vector3f a(-hw - ox + offset.x, hh - oy + offset.y, 0.1f);
    Vector3f b(hw - ox + offset.x, -hh - oy + offset.y, -0.1f);
    // Mirrors the interval about the origin, so 0 to 2 becomes -2 to 0. The offset was added
    // before, so it is mirrored too.
    if (flipX)
    {
        const float ax = a.x;
        a.x = -b.x;
        b.x = -ax;
    }
    if (flipY)
    {
        const float ay = a.y;
        a.y = -b.y;
        b.y = -ay;
    }
    MinMaxAABB box;
    box.Encapsulate(a);
    box.Encapsulate(b);
    return AABB(box);
}

// The pixels trimmed off at the left, bottom, right and top. With a width of 64, an offset of 4
// and a trimmed width of 50, the right side has 64 - (4 + 50) = 10.
Vector4f Sprite::GetPadding(bool) const
{
    const Vector2f& O = m_RD.textureRectOffset;
    const Rectf& R = m_RD.textureRect;
    return Vector4f(O.x, O.y, m_Rect.width - (O.x + R.width), m_Rect.height - (O.y + R.height));
}

namespace
{
// Picks the size to divide pixel positions by: that of the texture data when it was uploaded
// unscaled, otherwise the size on the GPU. On false the outputs stay as they were, and both
// callers return the full 0 to 1 range.
bool UVSpace(const Texture2D* texture, float& W, float& H)
{
    if (texture == nullptr)
        return false;
    const bool data = texture->IsUnscaledTextureUploaded();
    W = (float)(data ? texture->GetDataWidth() : texture->GetGPUWidth());
    H = (float)(data ? texture->GetDataHeight() : texture->GetGPUHeight());
    return true;
}
} // namespace

Vector4f Sprite::GetOuterUVs(bool) const
{
    float W = 1, H = 1;
    if (!UVSpace(m_RD.texture, W, H))
        return Vector4f(0, 0, 1, 1);
    const Rectf& R = m_RD.textureRect;
    return Vector4f(R.x / W, R.y / H, (R.x + R.width) / W, (R.y + R.height) / H);
}

// Borders count from the edges of the full rectangle, while `R` is trimmed, so the padding is
// taken off each border. With the rectangle at 0, a left padding of 4 and a border of 10, the
// inner edge is 4 + 10 - 4 = 10, as if nothing had been trimmed.
Vector4f Sprite::GetInnerUVs(bool atlas) const
{
    float W = 1, H = 1;
    if (!UVSpace(m_RD.texture, W, H))
        return Vector4f(0, 0, 1, 1);
    const Rectf& R = m_RD.textureRect;
    const Vector4f& B = m_Border;
    const Vector4f P = GetPadding(atlas);
    return Vector4f((R.x + B.x - P.x) / W, (R.y + B.y - P.y) / H, (R.x + R.width - (B.z - P.z)) / W,
                    (R.y + R.height - (B.w - P.w)) / H);
}

// Every check comes before the first change, so a rejected call leaves the old mesh in place.
// Vertices are in pixels from the rectangle's lower left corner. Empty arrays pass and leave an
// empty mesh.
bool Sprite::OverrideGeometry(const Vector2f* vertices, unsigned vertexCount, const uint16_t* indices, unsigned indexCount)
{
    if (vertexCount > (unsigned)kMaxVertices)
    {
        LogSpriteError(Format("Vertex array is too large. A sprite mesh may not have more than %d vertices.", (int)kMaxVertices),
                       GetInstanceID());
        return false;
    }
    if (indexCount % 3 != 0)
    {
        LogSpriteError("Invalid triangle index count. The number of supplied triangle indices must be a multiple of 3.",
                       GetInstanceID());
        return false;
    }
    for (unsigned i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount)
        {
            LogSpriteError(Format("Invalid triangle index array. Some indices are referencing out of bounds vertices. "
                                  "IndexCount: %d, VertexCount: %d.",
                                  (int)indexCount, (int)vertexCount),
                           GetInstanceID());
            return false;
        }
    for (unsigned i = 0; i < vertexCount; ++i)
    {
        const Vector2f& v = vertices[i];
        // Written so that a NaN coordinate fails too.
        if (!(v.x >= 0.0f && v.y >= 0.0f && v.x <= m_Rect.width && v.y <= m_Rect.height))
        {
            LogSpriteError(Format("Invalid vertex array. Some vertices are outside of the Sprite rectangle: (%f, %f).",
                                  m_Rect.width, m_Rect.height),
                           GetInstanceID());
            return false;
        }
    }
    const float p = m_PixelsToUnits;
    // Scale and shift per axis from local units to texture pixels; the shift is the pivot's place
    // in the texture. For a rectangle at x = 100, 64 wide, with a centred pivot and 100 pixels per
    // unit, the shift is 132, so local -0.32 lands on 100, the left edge.
    m_RD.uvTransform = Vector4f(p, m_Rect.x + m_Rect.width * 0.5f + m_Offset.x, p, m_Rect.y + m_Rect.height * 0.5f + m_Offset.y);
    m_RD.SetVertices(vertices, vertexCount, *this);
    m_RD.SetIndices(indices, indexCount);
    return true;
}

void Sprite::ReloadAll()
{
    dynamic_array<Object*> sprites(kMemTempAlloc);
    Object::FindObjectsOfType(kClassID_Sprite, sprites);
    // The cast relies on the search having asked for the Sprite class ID.
    for (size_t i = 0; i < sprites.size(); ++i)
        static_cast<Sprite*>(sprites[i])->GetRenderData(false).SetDirty();
}

void RegisterClass_Sprite()
{
    RegisterInitializeClassCallback(Sprite::GetClassIDStatic(), &Sprite::RegisterClass, nullptr, nullptr, nullptr);
}
