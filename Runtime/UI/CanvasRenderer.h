#pragma once
// The component through which a canvas element hands its geometry to the canvas above it. It keeps
// its own copy of the mesh, colour, materials, textures, clipping and culling plus dirty bits, and
// copies what changed into its instruction(s) in the canvas's store when the canvas rebuilds. An
// element may own a second, "pop" instruction drawn after its children with its own materials.
#include <cstdint>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/UI/UIInstruction.h"

class Material;
class Mesh;
class Texture;

namespace UI
{
class Canvas;

enum CanvasRendererDirtyFlags
{
    kSyncBounds = 0x1,          // canvas-space bounds, sort box, flatness
    kSyncTransform = 0x2,       // transform into canvas space
    kSyncLocalBounds = 0x4,     // mesh bounds
    kSyncMaterials = 0x8,       // materials, textures, texel size, Alpha8 flag
    kSyncClipping = 0x10,       // clip switch and rectangle
    kSyncMesh = 0x20,           // mesh data and sub-meshes
    kSyncColor = 0x40,          // element colour
    kSyncInheritedAlpha = 0x80, // alpha of the canvas groups above
    kSyncWritable = 0x100,      // copies nothing; taking the instruction writably rebuilds the batches
    kSyncCull = 0x200,          // cull flag
    kSyncWhileInactive = 0x400, // copy even while the game object is inactive
    kSyncBatchesChange = 0x800, // the copy changes the batches

    kSyncMeshChange = kSyncBounds | kSyncLocalBounds | kSyncMesh,                                    // 0x25
    kSyncClear = kSyncMeshChange | kSyncMaterials | kSyncColor | kSyncWhileInactive,                 // 0x46D
    kSyncAttach = 0x3FF,
    kSyncTransformChange = kSyncBounds | kSyncTransform | kSyncClipping                              // 0x13
};

enum CanvasInstructionKind
{
    kMainInstruction = 0,
    kPopInstruction = 1
};

class CanvasRenderer : public Ostra::Component
{
    DECLARE_OBJECT_CLASS(CanvasRenderer, Ostra::Component, 222, false, true)

public:
    CanvasRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~CanvasRenderer() override;

    static void InitializeClass();

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void WillDestroyComponent() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    // Takes a reference to the mesh's shared data (null drops it); only the first eight sub-meshes draw.
    void SetMesh(Mesh* mesh);
    void Clear();
    void SetMaterialCount(int count);
    void SetPopMaterialCount(int count);
    int GetMaterialCount() const { return (int)m_Materials.size(); }
    int GetPopMaterialCount() const { return (int)m_PopMaterials.size(); }
    void SetMaterial(Material* material, int index);
    void SetPopMaterial(Material* material, int index);
    Material* GetMaterial(int index) const;
    Material* GetPopMaterial(int index) const;
    void SetTexture(Texture* texture);
    void SetAlphaTexture(Texture* texture);
    void SetShouldCull(bool cull);
    bool GetShouldCull() const { return m_Cull != 0; }
    void EnableRectClipping(const Rectf& rect);
    void DisableRectClipping();
    bool HasRectClipping() const { return m_ClipEnabled != 0; }
    const Rectf& GetClipRect() const { return m_ClipRect; }
    void SetHasPopInstruction(bool hasPop);
    bool GetHasPopInstruction() const { return m_HasPopInstruction != 0; }
    void SetNextTransformChangedTriggeredByCanvas() { m_TransformChangeFromCanvas = 1; }

    // The canvas whose pending set holds this renderer.
    void SetParentCanvas(Canvas* canvas);
    // Null once that canvas is destroyed.
    Canvas* GetParentCanvas() const { return m_ParentCanvas.Get(); }

    // Called by the canvas while it rebuilds its instruction list: appends the main or the pop
    // instruction to the store and flags everything.
    void AttachToCanvas(JobFence& fence, Canvas* canvas, CanvasData& data, CanvasInstructionKind which);
    // Copies what changed into the attached instructions.
    void SyncDirtyElements(JobFence& fence);
    // Brings the store's potential vertex and index counts up to date with this renderer's share.
    void UpdatePotentialMeshCounts();

    uint16_t GetDirtyFlags() const { return m_DirtyFlags; }
    const CanvasHandle& GetMainHandle() const { return m_MainHandle; }
    const CanvasHandle& GetPopHandle() const { return m_PopHandle; }
    int GetRelativeDepth() const { return m_MainHandle.IsAttached() ? m_MainHandle.instructionIndex : -1; }
    int GetAbsoluteDepth() const { return m_MainHandle.IsAttached() ? m_MainHandle.eventIndex : -1; }
    bool HasMoved() const
    {
        return (m_DirtyFlags & (kSyncBounds | kSyncTransform | kSyncLocalBounds | kSyncWhileInactive)) != 0;
    }
    const MinMaxAABB& GetLocalBounds() const { return m_LocalBounds; }
    const Vector4f& GetMainTexelSize() const { return m_MainTexelSize; }
    bool IsAlpha8Texture() const { return m_IsAlpha8Texture != 0; }

    void OnTransformChanged(int mask);
    void OnCanvasHierarchyChanged();
    // Both also queue the renderer with its canvas's pending changes.
    void DirtySyncTypeFlag(uint16_t bits) { DirtySyncTypeFlagPreservingBatch(bits | kSyncBatchesChange); }
    void DirtySyncTypeFlagPreservingBatch(uint16_t bits);

private:
    void SetMaterialIn(dynamic_array<PPtr<Material> >& list, Material* material, int index);
    void SetCountOf(dynamic_array<PPtr<Material> >& list, int count);
    void CopyChanges(const CanvasHandle& handle, const dynamic_array<PPtr<Material> >& materials, uint16_t flags);
    CanvasData* AttachedStore() const;
    void ReleaseMeshData();
    // Takes the nearest canvas as parent and asks it, and the empty canvases around it, for a new list.
    void FindParentCanvasAndMarkDirty();

    ColorRGBAf m_Color;
    SharedMeshData* m_MeshData; // one reference held while a mesh is set
    MinMaxAABB m_LocalBounds;
    dynamic_array<SubMesh> m_SubMeshes;
    dynamic_array<PPtr<Material> > m_Materials;
    dynamic_array<PPtr<Material> > m_PopMaterials;
    TextureID m_MainTexture;
    TextureID m_AlphaTexture;
    Vector4f m_MainTexelSize;
    uint8_t m_IsAlpha8Texture;
    uint16_t m_DirtyFlags;
    uint8_t m_Cull;
    uint8_t m_ClipEnabled;
    Rectf m_ClipRect;
    uint8_t m_HasPopInstruction;
    CanvasReference m_ParentCanvas;
    int32_t m_VertexContribution;
    int32_t m_IndexContribution;
    uint8_t m_TransformChangeFromCanvas;
    CanvasHandle m_MainHandle;
    CanvasHandle m_PopHandle;
};
} // namespace UI

void RegisterClass_CanvasRenderer();
