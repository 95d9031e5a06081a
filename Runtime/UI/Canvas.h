#pragma once
// The component at the root of a canvas tree: how the tree reaches the screen (render mode), the
// rect transform it drives so the tree fills the screen or the camera's view, and the instruction
// store it collects its canvas renderers into. A canvas below another is nested: it shares the
// root's mode, camera, scale and display and draws at its place in the parent's order, unless it
// overrides sorting.
#include <cstdint>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Meshes/IntermediateUsers.h"
#include "Runtime/UI/UIInstruction.h"

class Camera;
class GameObject;
class Material;
class SharedGfxBuffer;
class Transform;

namespace UI
{
class RectTransform;

enum RenderMode
{
    kRenderModeScreenOverlay = 0,
    kRenderModeCamera = 1,
    kRenderModeWorldSpace = 2
};

class Canvas : public Behaviour
{
    DECLARE_OBJECT_CLASS(Canvas, Behaviour, 223, false, true)

public:
    Canvas(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Canvas() override;

    static void InitializeClass();
    static void CleanupClass();
    // Every loaded canvas's UnloadFromGfxDevice (after a graphics device reset).
    static void UnloadAllFromGfxDevice();

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // After a graphics device reset: the batches go and are rebuilt next frame.
    virtual void UnloadFromGfxDevice();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // ---- effective values (walk up to the root, the order canvas or the pixel-perfect canvas)
    int GetRenderMode() const;
    Camera* GetCamera() const;
    int GetTargetDisplay() const;
    float GetScaleFactor() const;
    float GetReferencePixelsPerUnit() const;
    int GetSortingOrder() const;
    int GetSortingLayerID() const;
    core::string GetSortingLayerName() const;
    bool GetPixelPerfect() const;
    float GetSortingBucketNormalizedSize() const;
    Canvas* GetOrderOverrideCanvas();
    const Canvas* GetOrderOverrideCanvas() const;
    Canvas* GetRootCanvas();
    const Canvas* GetRootCanvas() const;
    bool IsRoot() const { return Parent() == nullptr; }
    // Null once that canvas is destroyed.
    Canvas* GetParentCanvas() const { return Parent(); }
    int GetStoredRenderMode() const { return m_RenderMode; }
    float GetPlaneDistance() const { return m_PlaneDistance; }
    bool GetOverrideSorting() const { return m_OverrideSorting != 0; }
    bool GetOverridePixelPerfect() const { return m_OverridePixelPerfect != 0; }
    int16_t GetCachedSortingLayerValue() const { return m_CachedSortingLayerValue; }
    float GetNestedOrder() const { return m_NestedOrder; }

    // ---- setters (a nested canvas forwards the first four to its root)
    void SetRenderMode(int mode);
    void SetCamera(Camera* camera);
    void SetScaleFactor(float scale);
    void SetReferencePixelsPerUnit(float pixelsPerUnit);
    void SetPlaneDistance(float distance);
    void SetPixelPerfect(bool pixelPerfect);
    void SetOverridePixelPerfect(bool value) { m_OverridePixelPerfect = value ? 1 : 0; }
    void SetOverrideSorting(bool value);
    void SetSortingOrder(int order);
    void SetSortingLayerID(int id);
    void SetSortingLayerName(const core::string& name);
    void SetTargetDisplay(int display);
    void SetSortingBucketNormalizedSize(float size);

    // ---- queries
    Rectf GetPixelRect() const;
    float CalculateCanvasAlpha() const;
    int CalculateMinBucketSize() const;
    Matrix4x4f GetRootWorldToLocalMatrix() const;

    // ---- frame and hierarchy
    // The frame's rebuild of this canvas and, in list order, its nested canvases: the list when
    // asked for, the pending renderers' changes, then the batches when they are dirty.
    void UpdateBatches(bool updateRect);
    void UpdateCanvasRectTransform(bool align);
    void AlignCanvasRectTransformWithCamera();
    void UpdateBatchOrder();
    void UpdateEventIndexes();
    void SyncTransformParent();
    void AddNestedCanvas(Canvas& canvas);
    void RemoveNestedCanvas(Canvas& canvas);
    void MarkAllNestedCanvasesDirty();
    void UpdateCanvasInvMatrix();
    void SetDirty(uint16_t bits) { m_Data.dirtyFlags |= bits; }

    CanvasData& GetCanvasData() { return m_Data; }
    Batches& GetBatches() { return m_Batches; }
    JobFence& GetBatchFence() { return m_Batches.fence; }
    const dynamic_array<Canvas*>& GetNestedCanvases() const { return m_NestedCanvases; }

    void OnTransformChanged(int mask);
    void OnCanvasHierarchyChanged();

    // ---- drawing
    // Completes a pending rebuild: the batch jobs and the geometry job.
    void WaitOnBatchGeneration();
    // The union of the batches' bounds of the order canvas and its nested canvases (root space).
    MinMaxAABB GetRootCanvasMeshBounds();
    MinMaxAABB EncapsulateChildrenMeshBounds();
    Matrix4x4f GetRootLocalToWorldMatrix() const;
    // Screen overlay: every batch straight through the device, nested canvases at their batches.
    void RenderOverlays();
    void SetupOverlayMatrices();
    const Matrix4x4f& GetProjectionMatrix();
    void DrawRawMesh(const Batch& batch, SharedGfxBuffer* vertexBuffer, SharedGfxBuffer* indexBuffer);
    // Camera and world space: one one-frame renderer per batch for the camera. `explicitCamera`:
    // the camera renders on request, so a disabled one still gets the canvas.
    void EmitWorldGeometry(Camera& camera, uint16_t& drawOrder, bool explicitCamera);
    void DrawIntermediateRenderer(const Batch& batch, const Matrix4x4f& matrix, int layer, Camera& camera,
                                  uint16_t drawOrder);
    // (sorting layer value + 32768) << 16 | (sorting order + 32768), of the order canvas.
    uint32_t GetSortingKey() const;
    IntermediateUsers& GetIntermediateUsers() { return m_IntermediateUsers; }

private:
    Canvas* Parent() const { return m_ParentCanvas.Get(); }
    void SetParent(Canvas* parent) { m_ParentCanvas.Set(parent); }
    RectTransform* GetRectTransform() const;
    Transform* GetTransform() const;
    bool IsActiveAndEnabled() const;
    // Drawn as a root: listed by the canvas manager instead of a parent's nested list.
    bool IsListedByManager() const { return Parent() == nullptr || m_OverrideSorting; }
    void JoinManager();
    // `listed`: where the canvas sits now (the manager's list, else its parent's nested list).
    void LeaveManager(bool listed);
    void SortManagerList();
    void AlignWithCamera(int& mask);
    void UpdateCanvasOverrideSorting();
    void ApplyPlaneDistance();
    void RefreshSortingLayerValue();
    void BroadcastDimensionsChanged();
    void BroadcastHierarchyChanged();
    void CollectInstructions(Transform& node, int& nestedCounter);
    void AppendNestedInstruction(Canvas& nested);
    void AssignEventIndexes(int& counter);
    void SetCachedMeshBoundsDirty();

    // Stored.
    int32_t m_RenderMode;
    PPtr<Camera> m_Camera;
    float m_PlaneDistance;
    uint8_t m_PixelPerfect;
    uint8_t m_ReceivesEvents;
    uint8_t m_OverrideSorting;
    uint8_t m_OverridePixelPerfect;
    float m_SortingBucketNormalizedSize;
    int32_t m_SortingLayerID;
    int16_t m_SortingOrder;
    int8_t m_TargetDisplay;

    // Runtime.
    CanvasData m_Data;
    Batches m_Batches;
    CanvasReference m_ParentCanvas;
    float m_NestedOrder;
    float m_ScaleFactor;
    float m_ReferencePixelsPerUnit;
    dynamic_array<Canvas*> m_NestedCanvases;
    int16_t m_CachedSortingLayerValue;
    bool m_CachedMeshBoundsDirty;
    float m_AppliedPlaneDistance;
    bool m_AppliedPixelPerfect;
    bool m_AppliedOverrideSorting;
    float m_AppliedSortingBucketNormalizedSize;
    MinMaxAABB m_CachedMeshBounds;
    Matrix4x4f m_ProjectionMatrix;
    IntermediateUsers m_IntermediateUsers;
};

// The canvases' materials when an element names none, made on first request ("UI/Default",
// "UI/DefaultETC1", the default shader when the game has no such shader).
Material* GetDefaultUIMaterial();
Material* GetETC1SupportedCanvasMaterial();

// The nearest enabled-or-active canvas on the game object or above it (null: none).
Canvas* FindAncestorCanvas(GameObject* gameObject);
} // namespace UI

void RegisterClass_Canvas();
