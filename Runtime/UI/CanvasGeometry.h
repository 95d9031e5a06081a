#pragma once
// A canvas's batch rebuild as a chain of jobs, and the geometry job that writes every element's
// vertices, already in root-canvas space and tinted, into the canvas's one vertex buffer (60-byte
// UI vertices) and one 16-bit index buffer.
#include "Runtime/TextRendering/UIVertex.h"
#include "Runtime/UI/CanvasBatching.h"

struct GeometryJobData;

namespace UI
{
enum
{
    // Vertex, normal, colour, both texture coordinates and tangent.
    kUIVertexChannelMask = 0x9F
};

struct CanvasJobData
{
    uint8_t cullEmptyBoxes;
    float sortingGridNormalizedSize;
    int32_t minCellSize;
};

// The rebuild's temporary record, from scheduling until its geometry job ends.
struct CombinedUIRecord
{
    ExpandedInstructions expanded;
    uint32_t recordCount = 0;
    RenderableUIInstruction* sorted = nullptr;
    TransformGeometryInstruction* geometry = nullptr;
};

// Rebuilds the batches of one canvas from its instructions; with no instructions or no potential
// vertices or indices the canvas has no batches. The geometry is written by a device geometry job.
void ScheduleUIJobsForInstructions(Batches& batches, uint32_t count, const UIInstruction* instructions, float alpha,
                                   uint32_t vertexCapacity, uint32_t indexCapacity, const CanvasJobData& jobData);
// Both buffers exist, are this canvas's alone and hold at least the capacities (they never shrink).
void PrepareOutput(Batches& batches, uint32_t vertexCapacity, uint32_t indexCapacity);
// Writes the geometry instructions with render on into the mapped buffers (capacities in vertices
// and indices); returns the vertices written.
uint32_t WriteUIGeometry(const TransformGeometryInstruction* geometry, uint32_t count, bool linear, UIVertex* vertices,
                         uint32_t vertexCapacity, uint16_t* indices, uint32_t indexCapacity);
} // namespace UI
