#pragma once
// The canvases drawn as roots (roots and nested canvases that override sorting), kept in drawing
// order, and per canvas the renderers whose changes wait to be copied into its store. Main thread
// only.
#include <map>
#include <set>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"

class Camera;
struct JobFence;

namespace UI
{
class Canvas;
class CanvasRenderer;

class CanvasManager
{
public:
    CanvasManager();

    // ---- the canvas list
    // An overlay canvas goes before the first listed canvas of a greater sorting order; any other
    // canvas is appended. Nothing when listed already.
    void AddCanvas(Canvas* canvas);
    // Also drops the canvas's pending renderers.
    void RemoveCanvas(Canvas* canvas);
    void SortList();
    void MarkAllCanvasesDirty();
    // The canvas's place in the list; the list's length when not listed.
    int GetRenderOrder(const Canvas* canvas) const;
    Vector2f GetDisplaySize(int display) const;
    const dynamic_array<Canvas*>& GetCanvases() const { return m_Canvases; }

    // ---- pending renderers
    // Ignored for no canvas or a canvas on an inactive game object.
    void AddDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer);
    void RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer);
    void RemoveAllDirtyRenderers(Canvas* canvas);
    // From every set: a renderer going away whatever canvas it last named.
    void ForgetRenderer(CanvasRenderer* renderer);
    // Copies every pending renderer's changes (each once) and empties the canvas's set.
    void UpdateDirtyRenderers(JobFence& fence, Canvas* canvas);
    bool HasDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer) const;

    // ---- frame operations
    void UpdateCanvasRectTransform();
    void AlignCanvasRectTransformWithCamera();
    void WillRenderCanvases();

    // ---- drawing
    // The screen overlays of one display, after the cameras.
    void RenderOverlays(int display);
    // World-space canvases for every off-screen, then every on-screen camera; camera-mode canvases
    // for their own camera (disabled cameras get nothing).
    void EmitWorldGeometry();
    void EmitScreenSpaceCamerasGeometry();
    // A camera rendered on request: the world-space canvases and its own camera-mode canvases.
    void EmitGeometryForCamera(Camera& camera);
    static void EmitDataForCamera(Camera& camera);

private:
    bool IsListed(const Canvas* canvas) const;

    dynamic_array<Canvas*> m_Canvases;
    std::map<Canvas*, std::set<CanvasRenderer*> > m_PendingRenderers;
};

// The screen's size, whatever the display (none answering: 0 x 0).
Vector2f GetScreenDisplaySize();

// Creates the manager and writes its frame slots; the clean-up frees it and clears them.
void InitializeCanvasManager();
void CleanupCanvasManager();
// Null outside the canvas class's lifetime.
CanvasManager* GetCanvasManager();
} // namespace UI
