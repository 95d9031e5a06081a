#pragma once
// The mesh a sprite is drawn with and how it maps onto its texture. The vertices and indices live in a
// reference-counted block that the asset, copies of its render data and render nodes in flight share;
// every writer makes the block private first, so a block a holder sees never changes.
#include <cstdint>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Meshes/VertexKernels/VertexTransform.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Shaders/Base/ThreadSharedObject.h"

class Texture2D;
class Sprite;

// Stored in four bits: values past the named ones come from damaged files, so the type holds them.
enum SpritePackingRotation : int
{
    kSpritePackingRotationNone = 0,
    kSpritePackingRotationFlipHorizontal = 1,
    kSpritePackingRotationFlipVertical = 2,
    kSpritePackingRotationRotate180 = 3,
    kSpritePackingRotationRotate90 = 4,
};

enum SpriteMeshType
{
    kSpriteMeshTypeFullRect = 0,
    kSpriteMeshTypeTight = 1,
};

class SharedSpriteRenderData : public ThreadSharedObject
{
public:
    SharedSpriteRenderData();
    ~SharedSpriteRenderData() override;
    static SharedSpriteRenderData* Create();

    dynamic_array<SpriteVertex> vertices;
    dynamic_array<uint16_t> indices;
};

class SpriteRenderData
{
public:
    enum
    {
        kSettingsPackedBit = 1u << 0,
        kSettingsPackingModeBit = 1u << 1,
        kSettingsRotationShift = 2,
        kSettingsRotationMask = 0xFu << 2,
        kSettingsMeshTypeBit = 1u << 6,
    };

    SpriteRenderData();
    SpriteRenderData(const SpriteRenderData& other);
    SpriteRenderData& operator=(const SpriteRenderData& other);
    ~SpriteRenderData();

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void GenerateQuadMesh(const Rectf& rect, const Vector2f& offset, float pixelsToUnits);
    // A tight mesh traced from the texture's alpha; the mesh is kept when nothing could be traced.
    void GenerateFullMesh(const Rectf& rect, const Vector2f& offset, float pixelsToUnits, float detail, unsigned extrude,
                          Rectf* bounds);
    void SetVertices(const SpriteVertex* vertices, unsigned count);
    void SetIndices(const uint16_t* indices, unsigned count);
    // Points in pixels from the sprite rectangle's lower-left corner; the UVs are recomputed at once.
    void SetVertices(const Vector2f* pixels, unsigned count, const Sprite& sprite);

    static void RecalculateUVs(dynamic_array<SpriteVertex>& vertices, float textureWidth, float textureHeight,
                               const Vector2f& pivot, const Rectf& rect, const Vector4f& uvTransform,
                               const Rectf& textureRect, const Vector2f& textureRectOffset, SpritePackingRotation rotation);
    void CalculateUVsIfNeeded(bool force, const Vector2f& pivot, const Rectf& rect);
    void SetDirty() { uvCalculationPending = true; }
    bool IsUVCalculationPending() const { return uvCalculationPending; }

    // The block with one more reference, for a holder that releases it later.
    SharedSpriteRenderData* AcquireSharedData() const;
    const SharedSpriteRenderData* GetSharedData() const { return sharedData; }
    // The block for a holder whose reference is taken later, with others', in one step (while this
    // data keeps the block).
    SharedSpriteRenderData* GetSharedDataToReference() const { return sharedData; }
    void UnshareData();
    SharedSpriteRenderData* GetWritableSharedData();

    bool IsPacked() const { return (settingsRaw & kSettingsPackedBit) != 0; }
    // Stored values past the known rotations (the field has four bits) read as none.
    SpritePackingRotation GetPackingRotation() const
    {
        const uint32_t rotation = (settingsRaw & kSettingsRotationMask) >> kSettingsRotationShift;
        return rotation <= (uint32_t)kSpritePackingRotationRotate90 ? (SpritePackingRotation)rotation
                                                                    : kSpritePackingRotationNone;
    }
    unsigned GetMeshType() const { return (settingsRaw & kSettingsMeshTypeBit) != 0 ? 1u : 0u; }
    void SetMeshType(unsigned type)
    {
        settingsRaw = (settingsRaw & ~(uint32_t)kSettingsMeshTypeBit) | ((type & 1u) != 0 ? (uint32_t)kSettingsMeshTypeBit : 0u);
    }

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect;
    Vector2f textureRectOffset;
    uint32_t settingsRaw;
    Vector4f uvTransform;
    bool uvCalculationPending;

private:
    // Stored triangles that name vertices past the end, or a partial last one, are dropped here so
    // that no draw or outline reads past the vertices.
    void DropBadTriangles();

    SharedSpriteRenderData* sharedData;
};

// The four corners of the box's x-y rectangle at its centre's z: (min, min), (max, min), (min, max), (max, max).
class AABB;
void GetAABBVerticesForSprite(const AABB& box, Vector3f* out);
