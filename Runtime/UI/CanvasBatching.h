#pragma once
// Turning a canvas's instructions into batches: expansion into one record per drawable sub-mesh,
// the depth sort over screen cells that moves non-overlapping alike elements together, and the cut
// into batches (one material) and sub-batches (one draw call).
#include <map>
#include <utility>

#include "Runtime/UI/UIInstruction.h"

namespace UI
{
struct DepthSortEntry
{
    int32_t index;
    int32_t depth;
    int32_t material;
    uint32_t mainTexture;
};

// One cell's elements. The overlap scan reads only each box's first vector and the depth, so those
// are kept apart from the rest, densely packed.
struct DepthSortLayer
{
    dynamic_array<DepthSortEntry> entries;
    dynamic_array<Vector4f> boxFirsts; // entry k's box, first vector
    dynamic_array<int32_t> depths;     // entry k's depth
    int32_t maxDepth = -1;

    int32_t GetDepthFor(const RenderableUIInstruction& record, const RenderableUIInstruction* base) const;
    void AddWithDepth(const RenderableUIInstruction& record, int32_t index, int32_t depth);
};

struct DepthSortGrid
{
    std::map<std::pair<int32_t, int32_t>, DepthSortLayer> cells;
    int32_t baseDepth = 0;

    // `index`: the record's place in `base`.
    int32_t AddAndGetDepthFor(const RenderableUIInstruction& record, int32_t index, const RenderableUIInstruction* base,
                              int32_t cellSize);
    void Clear() { cells.clear(); }
};

// The expanded records of one canvas with their totals.
struct ExpandedInstructions
{
    dynamic_array<RenderableUIInstruction> records;
    uint32_t vertexTotal = 0;
    uint32_t indexTotal = 0;
    MinMaxAABB bounds;

    ExpandedInstructions() : records(kMemTempJobAlloc) {}
    // Gives back the mesh data references the records hold.
    void ReleaseRecords();
};

// Writes the record of sub-mesh `subMesh` of the instruction; returns whether it can draw. A record
// that cannot draw holds no reference.
bool ExpandInstruction(const UIInstruction& instruction, int subMesh, bool cullEmptyBoxes,
                       RenderableUIInstruction& out);
// Expands the instructions in order (ranges of at least 1024 through the job system) and keeps only
// the records that can draw; `index` is each record's place in the result.
void ExpandInstructions(const UIInstruction* instructions, uint32_t count, bool cullEmptyBoxes,
                        ExpandedInstructions& out);

bool BreaksBatch(const RenderableUIInstruction& a, const RenderableUIInstruction& b);
// The cell edge for the sort: at least minCellSize, else the longer side of the bounds times the
// normalized grid size.
int32_t CalculateSortCellSize(const MinMaxAABB& bounds, float normalizedGridSize, int32_t minCellSize);
void SortForBatching(const RenderableUIInstruction* input, uint32_t count, RenderableUIInstruction* output,
                     int32_t cellSize);

// A pool sheet only the pool holds, or a new one added to the pool.
ShaderPropertySheet* GetAvaliableShaderProperty(Batches& batches);
// Builds the batches of the sorted records and fills one geometry instruction per record.
void PrepareBatches(Batches& batches, const RenderableUIInstruction* sorted, TransformGeometryInstruction* geometry,
                    uint32_t count, const ColorRGBAf& canvasColor);
// The final vertex tint of a record: canvas colour times element colour, alpha also times the
// inherited alpha; red, green and blue in linear space when `linear`.
ColorRGBAf CalculateGeometryColor(const ColorRGBAf& canvasColor, const ColorRGBAf& elementColor,
                                  float inheritedAlpha, bool linear);
} // namespace UI
