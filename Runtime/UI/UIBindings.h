#pragma once
// The canvas UI's script calls, registered by the UI module's internal-call step.
void ExportCanvasGroupBindings();
void ExportCanvasRendererBindings();
void ExportUICanvasBindings();
void ExportRectTransformUtilBindings();
// All four.
void ExportUIBindings();
// The scripts' Canvas.willRenderCanvases, before the frame's batch rebuild (nothing without a
// running script domain).
void SendWillRenderCanvases();
