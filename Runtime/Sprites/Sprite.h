#pragma once
// A rectangle of a 2D texture with the small mesh it is drawn with: vertices in local units around a
// pivot, 16-bit triangle indices and UVs into the texture. Sprite renderers that cache a pointer to a
// sprite are linked into its users list, so that destroying the sprite clears their pointers.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/Sprites/SpriteRenderData.h"

class ShaderPropertySheet;
class SpriteRenderer;

// The property sheet that sprite renderers of one sprite without properties of their own share, with
// the texture values it was built from (see SpriteRenderer::SetupProperties). The sprite holds one
// reference on it.
struct SpriteRendererSheet
{
    ShaderPropertySheet* sheet = nullptr;
    uint32_t mainTextureID = 0;
    float texelSize[4] = {0, 0, 0, 0};
    bool hasAlphaTexture = false;
    uint32_t alphaTextureID = 0;
};

// A sprite renderer's entry in its cached sprite's users list.
struct SpriteUserNode
{
    SpriteRenderer* user = nullptr;
    SpriteUserNode* previous = nullptr;
    SpriteUserNode* next = nullptr;
    bool IsInList() const { return previous != nullptr; }
};

class Sprite : public NamedObject
{
    DECLARE_OBJECT_CLASS(Sprite, NamedObject, kClassID_Sprite, false, false)

public:
    // The largest vertex count a sprite mesh may have: its indices are 16-bit.
    enum { kMaxVertices = 65535 };
    // What a sprite without a usable pixels-per-unit value is measured with.
    static const float kDefaultPixelsToUnits;
    // Finite with a finite inverse (so not 0): sizes divided by it stay finite. A negative value mirrors
    // the sprite, as it always has.
    static bool IsUsablePixelsToUnits(float pixelsToUnits);

    Sprite(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Sprite() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // A pixels-per-unit value that is not usable is taken as kDefaultPixelsToUnits.
    void Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits, unsigned extrude,
                    SpriteMeshType meshType, const Vector4f& border, float detail);

    static Vector2f PivotToOffset(const Rectf& rect, const Vector2f& pivot);
    AABB GetBounds(const Vector2f& offset, bool flipX, bool flipY) const;
    Vector4f GetPadding(bool atlas) const;
    Vector4f GetOuterUVs(bool atlas) const;
    Vector4f GetInnerUVs(bool atlas) const;
    // Vertices in pixels from the rectangle's lower-left corner. False, with the error logged and the
    // sprite unchanged, for a mesh the draws could not use.
    bool OverrideGeometry(const Vector2f* vertices, unsigned vertexCount, const uint16_t* indices, unsigned indexCount);
    // The traced outline (pixels around the pivot turned into units), or for a polygon sprite the
    // boundary of its mesh. A negative extrude means the sprite's own.
    void GenerateOutline(float detail, unsigned char alphaTolerance, bool holeDetection, std::vector<dynamic_array<Vector2f> >& out,
                         int extrude);
    bool CanAccessFromScript() const { return m_RD.GetMeshType() != 0; }

    SpriteRenderData& GetRenderData(bool) { return m_RD; }
    const SpriteRenderData& GetRenderData(bool) const { return m_RD; }
    SpriteRenderData& GetRenderDataForPlayMode() { return m_RD; }
    const SpriteRenderData& GetRenderDataForPlayMode() const { return m_RD; }

    // Every loaded sprite's UVs are recomputed before they are next used (texture sizes changed).
    static void ReloadAll();

    void AddUser(SpriteUserNode& node);
    static void RemoveUser(SpriteUserNode& node);
    void NotifyObjectUsers();
    SpriteRendererSheet& GetRendererSheet() { return m_RendererSheet; }

    const Rectf& GetRect() const { return m_Rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    unsigned GetExtrude() const { return m_Extrude; }
    bool IsPolygon() const { return m_IsPolygon; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    Rectf m_Rect;
    Vector2f m_Offset;
    Vector4f m_Border;
    float m_PixelsToUnits;
    Vector2f m_Pivot;
    uint32_t m_Extrude;
    bool m_IsPolygon;
    SpriteRenderData m_RD;
    SpriteUserNode m_Users; // list head; its next is the first user
    SpriteRendererSheet m_RendererSheet;
};

void RegisterClass_Sprite();
