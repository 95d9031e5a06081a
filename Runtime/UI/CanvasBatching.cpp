/*
 * Turns a canvas's ordered UI instructions into batches, reordering records so that those with
 * equal draw state can share a draw call. ExpandInstructions runs jobs that keep one record per
 * visible sub-mesh, each holding a mesh reference until ReleaseRecords. SortForBatching derives a
 * depth for each record from what it overlaps, then sorts by depth, material and texture.
 * PrepareBatches walks that order, cuts it into batches by material and sub-batches by draw state,
 * and fills one geometry instruction per record. A Batches object keeps its arrays and pooled
 * sheets between rebuilds until Destroy.
 */
#include "Runtime/UI/CanvasBatching.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Renderers/SharedGfxBuffer.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

namespace UI
{
namespace
{
enum
{
    kMinInstructionsPerExpandJob = 1024,
    // Also the size of the per-range arrays in ExpandJobData, so the job count must be capped by
    // it before the ranges are set up.
    kMaxExpandRanges = 16,
    // Cells beyond this index are not addressed: such a coordinate (or NaN, or infinity) covers no
    // cell rather than reaching an integer conversion it does not fit.
    kMaxCellIndex = 1 << 30,
    // A record over more cells than this (a huge box against a small cell) would cost a cell
    // record each: it is sorted as a barrier instead, which keeps the hierarchy order around it.
    kMaxCellsPerRecord = 1 << 12
};

// Like the getters below, builds its name on the first call and keeps it in a function-local
// static. Later calls skip the string, and nothing depends on the order of static initialisation.
const ZazovoDor::FastPropertyName& PropertyMainTex()
{
    static const ZazovoDor::KeptPropertyName name("_MainTex");
    return name;
}
const ZazovoDor::FastPropertyName& PropertyAlphaTex()
{
    static const ZazovoDor::KeptPropertyName name("_AlphaTex");
    return name;
}
const ZazovoDor::FastPropertyName& PropertyMainTexTexelSize()
{
    static const ZazovoDor::KeptPropertyName name("_MainTex_TexelSize");
    return name;
}
const ZazovoDor::FastPropertyName& PropertyTextureSampleAdd()
{
    static const ZazovoDor::KeptPropertyName name("_TextureSampleAdd");
    return name;
}
const ZazovoDor::FastPropertyName& PropertyUseClipRect()
{
    static const ZazovoDor::KeptPropertyName name("_UseClipRect");
    return name;
}
const ZazovoDor::FastPropertyName& PropertyClipRect()
{
    static const ZazovoDor::KeptPropertyName name("_ClipRect");
    return name;
}

bool ClipRectsMatch(const Rectf& a, const Rectf& b)
{
    const float kTolerance = 0.000001f;
    return std::fabs(a.x - b.x) <= kTolerance && std::fabs(a.y - b.y) <= kTolerance &&
           std::fabs(a.width - b.width) <= kTolerance && std::fabs(a.height - b.height) <= kTolerance;
}

// Material, clipping switch, main texture, alpha-8 flag and (with clipping on) the clip rectangle:
// what one property sheet and one draw call must share.
bool SharesDrawState(const RenderableUIInstruction& a, const RenderableUIInstruction& b)
{
    if (a.material != b.material || a.clipEnabled != b.clipEnabled || a.mainTexture != b.mainTexture ||
        a.isAlpha8Texture != b.isAlpha8Texture)
        return false;
    // Clip rectangles count only while clipping is on, so two unclipped records with different
    // leftover rectangles still match.
    return !a.clipEnabled || ClipRectsMatch(a.clipRect, b.clipRect);
}

bool CellIndex(float value, int32_t& out)
{
    if (!(value >= -(float)kMaxCellIndex && value <= (float)kMaxCellIndex))
        return false;
    // The callers pass values already rounded by floor or ceil, so the cast drops no fraction.
    out = (int32_t)value;
    return true;
}

// The covered cells [x0, x1) x [y0, y1); false when the box cannot be mapped to cells.
bool CoveredCells(const VectorizedBox& box, float cellSize, int32_t& x0, int32_t& x1, int32_t& y0, int32_t& y1)
{
    // Minimum edges round down and maximum edges round up. With cell size 100, a box from x 50 to
    // 250 gives x0 = 0 and x1 = 3, so it covers cells 0, 1 and 2. A box of no width at x = 100
    // gives 1 and 1, which is no cell.
    return CellIndex(std::floor(box.MinX() / cellSize), x0) && CellIndex(std::ceil(box.MaxX() / cellSize), x1) &&
           CellIndex(std::floor(box.MinY() / cellSize), y0) && CellIndex(std::ceil(box.MaxY() / cellSize), y1);
}

// The number of cells the box covers; -1 when it cannot be mapped to cells.
int64_t CountCoveredCells(const VectorizedBox& box, int32_t cellSize)
{
    int32_t x0, x1, y0, y1;
    if (!CoveredCells(box, (float)cellSize, x0, x1, y0, y1))
        return -1;
    if (x1 <= x0 || y1 <= y0)
        return 0;
    // Widened before subtracting: each index can reach 2^30 either way, so a span can be 2^31, too
    // large for int32_t. The product is then at most 2^62, which int64_t holds.
    return ((int64_t)x1 - x0) * ((int64_t)y1 - y0);
}

// Shared by all the range jobs of one expansion. Each job writes only the array elements at its
// own range index and its own stretch of scratch, so no lock is needed.
struct ExpandJobData
{
    const UIInstruction* instructions;
    bool cullEmptyBoxes;
    BlockRange ranges[kMaxExpandRanges];
    unsigned rangeCount;
    RenderableUIInstruction* scratch; // kMaxUISubMeshes slots per instruction
    uint32_t written[kMaxExpandRanges];
    uint32_t vertices[kMaxExpandRanges];
    uint32_t indices[kMaxExpandRanges];
    MinMaxAABB bounds[kMaxExpandRanges];
    ExpandedInstructions* out;
};

void ExpandRangeJob(void* userData, unsigned rangeIndex)
{
    ExpandJobData& job = *static_cast<ExpandJobData*>(userData);
    const BlockRange& range = job.ranges[rangeIndex];
    // Each range starts where it would if all earlier instructions used every slot. A range
    // starting at instruction 1000 writes from slot 1000 * kMaxUISubMeshes, so ranges cannot
    // collide however many records they keep.
    RenderableUIInstruction* slot = job.scratch + (size_t)range.startIndex * kMaxUISubMeshes;
    uint32_t written = 0;
    for (unsigned i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
    {
        const UIInstruction& instruction = job.instructions[i];
        // At least one pass, because a nested canvas without materials must still leave a record
        // to hold its place in the order.
        const uint32_t subMeshes = std::max<uint32_t>(1, std::min<uint32_t>(instruction.materialCount, kMaxUISubMeshes));
        for (uint32_t s = 0; s < subMeshes; ++s)
        {
            RenderableUIInstruction& record = slot[written];
            // A rejected record does not advance the slot, so the next one overwrites it and the
            // kept records stay packed at the front of the range.
            if (!ExpandInstruction(instruction, (int)s, job.cullEmptyBoxes, record))
                continue;
            ++written;
            job.vertices[rangeIndex] += record.subMesh.vertexCount;
            job.indices[rangeIndex] += record.subMesh.indexCount;
            // Nested canvases stay out of the bounds, and so have no influence on a cell size
            // worked out from them.
            if (!record.isNestedCanvas)
                job.bounds[rangeIndex].Encapsulate(record.canvasBounds);
        }
    }
    job.written[rangeIndex] = written;
}

// Runs after all range jobs and joins their records in range order, which keeps the order of the
// instructions.
void CombineExpandedRanges(void* userData)
{
    ExpandJobData& job = *static_cast<ExpandJobData*>(userData);
    ExpandedInstructions& out = *job.out;
    uint32_t total = 0;
    for (unsigned r = 0; r < job.rangeCount; ++r)
        total += job.written[r];
    out.records.resize_uninitialized(total);
    uint32_t at = 0;
    for (unsigned r = 0; r < job.rangeCount; ++r)
    {
        const RenderableUIInstruction* from = job.scratch + (size_t)job.ranges[r].startIndex * kMaxUISubMeshes;
        for (uint32_t k = 0; k < job.written[r]; ++k, ++at)
        {
            // The mesh reference taken in ExpandInstruction moves with the copy: none is added
            // here, and the scratch memory is later freed without releasing any.
            out.records[at] = from[k];
            out.records[at].index = (int32_t)at;
        }
        out.vertexTotal += job.vertices[r];
        out.indexTotal += job.indices[r];
        out.bounds.Encapsulate(job.bounds[r]);
    }
}

// Fills the slot of a record that is not drawn. The geometry array stays parallel to the sorted
// records, so such a slot needs defined values with render at 0.
void WriteSkippedGeometry(const RenderableUIInstruction& record, TransformGeometryInstruction& out)
{
    out.meshData = nullptr;
    out.firstVertex = out.vertexCount = out.firstIndexByte = out.indexCount = 0;
    out.transform = record.canvasTransform;
    out.color = ColorRGBAf(0, 0, 0, 0);
    out.baseVertex = 0;
    out.render = 0;
}

// A record that can join a sub-batch (one without vertices or indices would open an empty one). A single sub-mesh above the 16-bit limit fits no sub-batch:
// taking it would open sub-batches without end, so it is passed over.
bool CanJoinSubBatch(const RenderableUIInstruction& record)
{
    return record.renderable && record.subMesh.vertexCount != 0 && record.subMesh.indexCount != 0 &&
           record.subMesh.vertexCount <= (uint32_t)kMaxSubBatchVertices;
}

void SetSubBatchProperties(ShaderPropertySheet& sheet, const RenderableUIInstruction& p)
{
    // The sheet comes from the pool and may still hold the values of an earlier rebuild.
    sheet.Clear(true);
    sheet.ReservePropertyCount(6);
    sheet.SetTextureWithNoAuxiliaryProperties(PropertyMainTex(), p.mainTexture, kTexDim2D);
    sheet.SetTextureWithNoAuxiliaryProperties(PropertyAlphaTex(), p.alphaTexture, kTexDim2D);
    sheet.SetVector(PropertyMainTexTexelSize(), p.mainTexelSize);
    // An alpha-8 texture carries no colour of its own, so ones are supplied for red, green and
    // blue, and zero for alpha.
    sheet.SetVector(PropertyTextureSampleAdd(), p.isAlpha8Texture ? Vector4f(1, 1, 1, 0) : Vector4f(0, 0, 0, 0));
    sheet.SetFloat(PropertyUseClipRect(), p.clipEnabled ? 1.0f : 0.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const Rectf& c = p.clipRect;
    // Position and size become minimum and maximum corners: a rectangle at (10, 20) sized 100 by
    // 50 gives (10, 20, 110, 70). Without clipping the corners are infinite, so the rectangle
    // excludes no finite position.
    sheet.SetVector(PropertyClipRect(), p.clipEnabled ? Vector4f(c.x, c.y, c.x + c.width, c.y + c.height)
                                                      : Vector4f(-inf, -inf, inf, inf));
}
} // namespace

// Only renderable records hold a mesh reference, and nulling the pointer keeps a second call from
// releasing it twice. SortForBatching takes no references for its copies, so those must not be
// used for mesh access after this unless something else keeps the meshes alive.
void ExpandedInstructions::ReleaseRecords()
{
    for (RenderableUIInstruction& record : records)
        if (record.renderable && record.meshData != nullptr)
        {
            record.meshData->Release(kMemVertexData);
            record.meshData = nullptr;
        }
}

// Fills out for one sub-mesh and returns whether it is kept. Only a kept record holds a mesh
// reference. A nested canvas skips the visibility tests and is kept.
bool ExpandInstruction(const UIInstruction& instruction, int subMesh, bool cullEmptyBoxes, RenderableUIInstruction& out)
{
    // An index outside the material count gets material 0 and a default sub-mesh, which is the
    // case for a nested canvas without materials.
    const bool used = subMesh >= 0 && (uint32_t)subMesh < std::min<uint32_t>(instruction.materialCount, kMaxUISubMeshes);
    out.material = used ? instruction.materials[subMesh] : 0;
    out.subMesh = used ? instruction.subMeshes[subMesh] : SubMesh();
    out.mainTexture = instruction.mainTexture;
    out.alphaTexture = instruction.alphaTexture;
    out.mainTexelSize = instruction.mainTexelSize;
    out.meshData = instruction.meshData;
    out.index = 0;
    out.canvasTransform = instruction.canvasTransform;
    out.sortBox = instruction.sortBox;
    out.canvasBounds = instruction.canvasBounds;
    out.color = instruction.color;
    out.inheritedAlpha = instruction.inheritedAlpha;
    out.clipRect = instruction.clipRect;
    out.isAlpha8Texture = instruction.isAlpha8Texture;
    out.clipEnabled = instruction.clipEnabled;
    out.isNestedCanvas = instruction.isNestedCanvas;
    out.isFlat = instruction.isFlat;
    out.cull = instruction.cull;
    out.renderable = 0;

    bool renderable = true;
    if (!instruction.isNestedCanvas)
    {
        const VectorizedBox& box = instruction.sortBox;
        // Written as "not greater" so that a NaN coordinate passes, as the vector comparison does.
        if (cullEmptyBoxes && (box.first.x >= box.second.x || box.first.y >= box.second.y ||
                               box.first.z >= box.second.z || box.first.w >= box.second.w))
            renderable = false;
        else if (out.meshData == nullptr || out.subMesh.vertexCount == 0 || out.subMesh.indexCount == 0 || out.cull ||
                 !(out.inheritedAlpha > 0.0f) || !(out.color.a > 0.0f) || Object::IDToPointer(out.material) == nullptr)
            renderable = false;
    }
    if (!renderable)
    {
        out.meshData = nullptr;
        return false;
    }
    out.renderable = 1;
    if (out.meshData != nullptr)
        out.meshData->AddRef();
    return true;
}

void ExpandInstructions(const UIInstruction* instructions, uint32_t count, bool cullEmptyBoxes, ExpandedInstructions& out)
{
    // Earlier records are dropped without releasing their meshes, so ReleaseRecords has to be
    // called before out is filled again.
    out.records.resize_uninitialized(0);
    out.vertexTotal = out.indexTotal = 0;
    out.bounds = MinMaxAABB();
    if (count == 0)
        return;
    ExpandJobData* job = OSTRA_NEW(ExpandJobData, kMemTempJobAlloc)();
    job->instructions = instructions;
    job->cullEmptyBoxes = cullEmptyBoxes;
    const unsigned jobs = std::min<unsigned>(kMaxExpandRanges, CalculateJobCountWithMinIndicesPerJob(count, kMinInstructionsPerExpandJob));
    job->rangeCount = ConfigureBlockRanges(job->ranges, count, jobs);
    for (unsigned r = 0; r < kMaxExpandRanges; ++r)
    {
        job->written[r] = job->vertices[r] = job->indices[r] = 0;
        job->bounds[r] = MinMaxAABB();
    }
    // Sized for the worst case, in which each instruction uses all its sub-mesh slots, because the
    // jobs cannot grow it while they run.
    job->scratch = static_cast<RenderableUIInstruction*>(OSTRA_MALLOC_ALIGNED(
        kMemTempJobAlloc, sizeof(RenderableUIInstruction) * (size_t)count * kMaxUISubMeshes, 16));
    job->out = &out;
    JobFence fence;
    ScheduleJobForEachInternal(fence, &ExpandRangeJob, job, job->rangeCount, &CombineExpandedRanges);
    // The call waits here for the jobs and the combine step. Only then can scratch and job be
    // freed, and out is complete on return.
    SyncFence(fence);
    OSTRA_FREE(kMemTempJobAlloc, job->scratch);
    OSTRA_DELETE(job, kMemTempJobAlloc);
}

// Not symmetric: flatness and nesting are tested on b alone. The depth grid passes a stored record
// as a, and SortForBatching lets only flat, non-nested records into the grid.
bool BreaksBatch(const RenderableUIInstruction& a, const RenderableUIInstruction& b)
{
    if (&a == &b)
        return false;
    if (!b.isFlat || b.isNestedCanvas)
        return true;
    return !SharesDrawState(a, b);
}

// Takes the longer side as a fraction of the bounds. For 1920 by 1080 with a grid size of 0.25 it
// gives 480, or the minimum if that is larger. The result is at least 1, so dividing by it is
// defined.
int32_t CalculateSortCellSize(const MinMaxAABB& bounds, float normalizedGridSize, int32_t minCellSize)
{
    const float width = bounds.m_Max.x - bounds.m_Min.x;
    const float height = bounds.m_Max.y - bounds.m_Min.y;
    const float scaled = (width >= height ? width : height) * normalizedGridSize;
    // Empty, NaN or enormous bounds give no usable size; the minimum stands then.
    int32_t fromBounds = 0;
    if (scaled >= 1.0f && scaled <= (float)kMaxCellIndex)
        fromBounds = (int32_t)scaled;
    return std::max(std::max(minCellSize, 1), fromBounds);
}

// If the record overlaps an entry at depth 2 that it can batch with and one at depth 1 that it
// cannot, the answer is 2: being level with the first already puts it above the second. If the
// entry at depth 2 breaks the batch, the answer is 3. Without any overlap it is 0.
int32_t DepthSortLayer::GetDepthFor(const RenderableUIInstruction& record, const RenderableUIInstruction* base) const
{
    // The answer is the highest depth among the overlapping entries, one more when any overlapping
    // entry at that depth cannot batch with the record. Overlap needs only the stored boxes' first
    // vectors against the new box's second one.
    typedef float Float4 __attribute__((vector_size(16)));
    typedef int32_t Int4 __attribute__((vector_size(16)));
    Float4 second;
    // Copied with memcpy because a direct load through the vector type would require 16-byte
    // alignment.
    std::memcpy(&second, &record.sortBox.second, sizeof(second));
    const Vector4f* firsts = boxFirsts.data();
    const int32_t* depth = depths.data();
    int32_t highest = -1;
    bool breaks = false;
    // Newest first: depths mostly grow with the order of adding, so the deepest overlapping entry
    // tends to come early; after it only entries that could still change the answer are tested, and
    // a break at the layer's deepest entry ends the scan.
    for (size_t k = depths.size(); k-- > 0;)
    {
        const int32_t d = depth[k];
        if (d < highest || (d == highest && breaks))
            continue;
        Float4 first;
        std::memcpy(&first, &firsts[k], sizeof(first));
        // The four comparisons as one vector comparison (SSE here, NEON on the TV).
        const Int4 greater = (Int4)(second > first);
        // Each lane of the comparison is all ones or zero, so the combined value is nonzero only
        // when all four hold. An equal component counts as no overlap.
        if ((greater[0] & greater[1] & greater[2] & greater[3]) == 0)
            continue;
        const DepthSortEntry& entry = entries[k];
        // The entry's own material and texture settle most cases without reading the record.
        breaks = entry.material != record.material || entry.mainTexture != record.mainTexture.m_ID ||
                 BreaksBatch(base[entry.index], record);
        highest = d;
        if (breaks && highest == maxDepth)
            break;
    }
    if (highest < 0)
        return 0;
    return breaks ? highest + 1 : highest;
}

// The three arrays are parallel and must grow together: position k names the same record in each.
// The scan reads depths and boxFirsts first and touches entries only on an overlap.
void DepthSortLayer::AddWithDepth(const RenderableUIInstruction& record, int32_t index, int32_t depth)
{
    DepthSortEntry entry;
    entry.index = index;
    entry.depth = depth;
    entry.material = record.material;
    entry.mainTexture = record.mainTexture.m_ID;
    entries.push_back(entry);
    boxFirsts.push_back(record.sortBox.first);
    depths.push_back(depth);
    maxDepth = std::max(maxDepth, depth);
}

// Two boxes that overlap share at least one covered cell, so asking the layers of this record's
// cells is enough. Depths stored in the layers leave out baseDepth, which is added only to the
// returned value.
int32_t DepthSortGrid::AddAndGetDepthFor(const RenderableUIInstruction& record, int32_t index,
                                         const RenderableUIInstruction* base, int32_t cellSize)
{
    int32_t x0, x1, y0, y1;
    if (!CoveredCells(record.sortBox, (float)cellSize, x0, x1, y0, y1))
        return baseDepth;
    // Map nodes stay where they are: the layers found for the depth are the ones added to.
    DepthSortLayer* stackLayers[16];
    dynamic_array<DepthSortLayer*> heapLayers(kMemTempAlloc);
    const int64_t cellCount = x1 > x0 && y1 > y0 ? ((int64_t)x1 - x0) * ((int64_t)y1 - y0) : 0;
    // No cell (an empty extent on one axis, however long the other), or more than the sort lets a
    // record cover (it sorts such a record as a barrier before coming here).
    if (cellCount == 0 || cellCount > kMaxCellsPerRecord)
        return baseDepth;
    DepthSortLayer** layers = stackLayers;
    if (cellCount > 16)
    {
        heapLayers.resize_uninitialized((size_t)cellCount);
        layers = heapLayers.data();
    }
    int32_t depth = 0;
    size_t used = 0;
    for (int32_t x = x0; x < x1; ++x)
        for (int32_t y = y0; y < y1; ++y)
        {
            // Creates the layer when the cell has none yet.
            DepthSortLayer& layer = cells[std::make_pair(x, y)];
            layers[used++] = &layer;
            // A layer answers at most one above its deepest entry: one that cannot pass the depth
            // found so far need not be asked.
            if (layer.maxDepth >= depth)
                depth = std::max(depth, layer.GetDepthFor(record, base));
        }
    // Adding waits until all cells have been asked, because each layer must store the final depth.
    // A cell that answered 0 still gets 3 if another cell answered 3.
    for (size_t i = 0; i < used; ++i)
        layers[i]->AddWithDepth(record, index, depth);
    return depth + baseDepth;
}

// Records that are not flat, are nested canvases or cover too many cells act as barriers: each
// gets a depth of its own above everything before it, and everything after it starts higher.
// Output must not overlap input, which is still being read while output is written.
void SortForBatching(const RenderableUIInstruction* input, uint32_t count, RenderableUIInstruction* output, int32_t cellSize)
{
    if (count == 0)
        return;
    dynamic_array<DepthSortEntry> entries(kMemTempJobAlloc);
    entries.resize_uninitialized(count);
    DepthSortGrid grid;
    int32_t running = 0;
    bool inBarrierRun = false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const RenderableUIInstruction& record = input[i];
        DepthSortEntry& entry = entries[i];
        entry.index = (int32_t)i;
        entry.material = 0;
        entry.mainTexture = 0;
        if (!record.isFlat || record.isNestedCanvas || CountCoveredCells(record.sortBox, cellSize) > kMaxCellsPerRecord)
        {
            // With running at 1, a barrier gets depth 2 and a second one right after it gets 3.
            entry.depth = ++running;
            inBarrierRun = true;
            continue;
        }
        if (inBarrierRun)
        {
            grid.Clear();
            // Continuing that example, the next flat record starts a fresh grid at base 4. Records
            // before the barriers no longer matter, since everything from here on is already
            // deeper.
            grid.baseDepth = running + 1;
            running = grid.baseDepth;
            inBarrierRun = false;
        }
        // The grid's entries point into the input by their position.
        entry.depth = grid.AddAndGetDepthFor(record, (int32_t)i, input, cellSize);
        running = std::max(running, entry.depth);
        entry.material = record.material;
        entry.mainTexture = record.mainTexture.m_ID;
    }
    std::sort(entries.begin(), entries.end(), [](const DepthSortEntry& a, const DepthSortEntry& b) {
        if (a.depth != b.depth)
            return a.depth < b.depth;
        if (a.material != b.material)
            return a.material < b.material;
        if (a.mainTexture != b.mainTexture)
            return a.mainTexture < b.mainTexture;
        // Records the grid stored at one depth either do not overlap or can batch together, so
        // grouping them by material and texture is harmless. The final tie on index keeps
        // overlapping ones in their original order and makes the result repeatable, as std::sort
        // is not stable.
        return a.index < b.index;
    });
    for (uint32_t i = 0; i < count; ++i)
        output[i] = input[entries[i].index];
}

// Returns a sheet without a reference for the caller, who must add one, as PrepareBatches does.
// The pool's own reference counts as one, so a count below 2 means nobody else, such as a queued
// render node, still uses the sheet.
ShaderPropertySheet* GetAvaliableShaderProperty(Batches& batches)
{
    // Sheets before the cursor were handed out (or in use) earlier in this rebuild.
    for (size_t i = batches.sheetCursor; i < batches.sheetPool.size(); ++i)
        if (batches.sheetPool[i]->GetRefCount() < 2)
        {
            // Moving past the sheet prevents it from being handed out twice before ResetBatches
            // rewinds the cursor.
            batches.sheetCursor = (uint32_t)i + 1;
            return batches.sheetPool[i];
        }
    ShaderPropertySheet* sheet = OSTRA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    batches.sheetPool.push_back(sheet);
    batches.sheetCursor = (uint32_t)batches.sheetPool.size();
    return sheet;
}

// In linear space both colours are converted before multiplying, since converting the product
// would give a different result. Inherited alpha is applied as it is: in gamma space, alphas of 1
// and 0.5 with an inherited 0.5 give 0.25.
ColorRGBAf CalculateGeometryColor(const ColorRGBAf& canvasColor, const ColorRGBAf& elementColor, float inheritedAlpha,
                                  bool linear)
{
    const ColorRGBAf c = linear ? GammaToLinearSpace(canvasColor) : canvasColor;
    const ColorRGBAf e = linear ? GammaToLinearSpace(elementColor) : elementColor;
    return ColorRGBAf(c.r * e.r, c.g * e.g, c.b * e.b, c.a * e.a * inheritedAlpha);
}

// Expects sorted and geometry to have count elements each, and fills geometry[i] for sorted[i].
// The vertex and index totals run across all batches, because their geometry lies end to end in
// one pair of buffers.
void PrepareBatches(Batches& batches, const RenderableUIInstruction* sorted, TransformGeometryInstruction* geometry,
                    uint32_t count, const ColorRGBAf& canvasColor)
{
    batches.ResetBatches();
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    uint32_t vertexTotal = 0;
    uint32_t indexTotal = 0;
    uint32_t i = 0;
    while (i < count)
    {
        const RenderableUIInstruction& first = sorted[i];
        Batch batch;
        batch.isNestedCanvas = first.isNestedCanvas;
        batch.material = first.isNestedCanvas ? 0 : first.material;
        batch.firstSubBatch = batches.subBatchCount;
        batch.subBatchCount = 0;
        // A nested canvas forms a batch of its own without sub-batches, which also separates the
        // batches on either side of it.
        if (first.isNestedCanvas)
        {
            WriteSkippedGeometry(first, geometry[i]);
            batches.batches.push_back(batch);
            ++i;
            continue;
        }
        while (i < count && !sorted[i].isNestedCanvas && sorted[i].material == batch.material)
        {
            if (!CanJoinSubBatch(sorted[i]))
            {
                WriteSkippedGeometry(sorted[i], geometry[i]);
                ++i;
                continue;
            }
            const RenderableUIInstruction& p = sorted[i];
            // The array keeps its size between rebuilds and subBatchCount says how much is in use,
            // so it grows only when a rebuild needs more than before.
            if (batches.subBatchCount == batches.subBatches.size())
                batches.subBatches.push_back(SubBatch());
            SubBatch& sub = batches.subBatches[batches.subBatchCount++];
            ShaderPropertySheet* sheet = GetAvaliableShaderProperty(batches);
            sheet->AddRef();
            sub.properties = sheet;
            SetSubBatchProperties(*sheet, p);
            sub.range = DrawBuffersRange();
            sub.range.topology = kPrimitiveTriangles;
            sub.range.baseVertex = vertexTotal;
            // Indices take two bytes each. After two quads of 4 vertices and 6 indices, the next
            // sub-batch has baseVertex 8 and firstIndexByte 24.
            sub.range.firstIndexByte = 2 * indexTotal;
            sub.range.firstVertex = 0;
            uint32_t subVertices = 0;
            while (i < count)
            {
                const RenderableUIInstruction& r = sorted[i];
                if (r.isNestedCanvas || !SharesDrawState(p, r))
                    break;
                if (!CanJoinSubBatch(r))
                {
                    WriteSkippedGeometry(r, geometry[i]);
                    ++i;
                    continue;
                }
                // The first record of a sub-batch cannot fail this test: subVertices is 0 and
                // CanJoinSubBatch has already held its size to the limit. Later ones that would
                // pass the limit open a new sub-batch in the same batch.
                if (subVertices + r.subMesh.vertexCount > (uint32_t)kMaxSubBatchVertices)
                    break;
                TransformGeometryInstruction& g = geometry[i];
                g.meshData = r.meshData;
                g.firstVertex = r.subMesh.firstVertex;
                g.vertexCount = r.subMesh.vertexCount;
                g.firstIndexByte = r.subMesh.firstByte;
                g.indexCount = r.subMesh.indexCount;
                g.transform = r.canvasTransform;
                // This is the start of the sub-batch, not of the record, so all records drawn by
                // one call share the same base.
                g.baseVertex = sub.range.baseVertex;
                g.render = 1;
                g.color = CalculateGeometryColor(canvasColor, r.color, r.inheritedAlpha, linear);
                subVertices += r.subMesh.vertexCount;
                vertexTotal += r.subMesh.vertexCount;
                indexTotal += r.subMesh.indexCount;
                batches.bounds.Encapsulate(r.canvasBounds);
                ++i;
            }
            // Both counts are the running totals less their values at the start. If the sub-batch
            // at vertex 8 and byte 24 takes one more quad, that gives 12 - 8 = 4 vertices and 18 -
            // 24 / 2 = 6 indices.
            sub.range.vertexCount = vertexTotal - sub.range.baseVertex;
            sub.range.indexCount = indexTotal - sub.range.firstIndexByte / 2;
            ++batch.subBatchCount;
        }
        // A batch whose records were all passed over is still added, with a subBatchCount of 0.
        batches.batches.push_back(batch);
    }
}

Batches::Batches()
    : batches(kMemGeometry),
      subBatches(kMemGeometry),
      subBatchCount(0),
      sheetPool(kMemGeometry),
      vertexBuffer(nullptr),
      indexBuffer(nullptr),
      vertexStride(0),
      vertexDeclaration(nullptr),
      geometryJobFence(0),
      sheetCursor(0)
{
}

// Dropping the sub-batches' references is what makes their sheets available again to
// GetAvaliableShaderProperty. The sheet pool, the buffers and the sub-batch array are kept for the
// next rebuild.
void Batches::ResetBatches()
{
    for (SubBatch& sub : subBatches)
        if (sub.properties != nullptr)
        {
            sub.properties->Release(kMemShader);
            sub.properties = nullptr;
        }
    batches.resize_uninitialized(0);
    subBatchCount = 0;
    sheetCursor = 0;
    bounds = MinMaxAABB();
}

void Batches::Destroy()
{
    // Waits first, so that no job under this fence is still running when the sheets and buffers
    // are released.
    SyncFence(fence);
    // A value of 0 means there is no fence to return, and the device is asked for only while one
    // exists.
    if (geometryJobFence != 0 && IsGfxDevice())
        GetGfxDevice().PutGeometryJobFence(geometryJobFence);
    geometryJobFence = 0;
    ResetBatches();
    // Releases the pool's own references, after ResetBatches has released those of the
    // sub-batches. A sheet that a renderer or node still references lives on until that reference
    // goes.
    for (ShaderPropertySheet* sheet : sheetPool)
        sheet->Release(kMemShader);
    sheetPool.clear();
    subBatches.clear();
    batches.clear();
    if (vertexBuffer != nullptr)
        vertexBuffer->Release();
    if (indexBuffer != nullptr)
        indexBuffer->Release();
    vertexBuffer = indexBuffer = nullptr;
    vertexStride = 0;
    vertexDeclaration = nullptr;
}
} // namespace UI
