#pragma once
// One batching pass over records made from raw bytes (boxes of any float, NaN and infinity included,
// a few materials, textures and clip rectangles, any vertex count), with its invariants checked: the
// sorted list is a permutation of the input, every draw call stays within 16-bit indices, is not
// empty and covers exactly the vertices of the records drawn into it. Shared by the batching fuzzer
// and the random-input case of the canvas suite.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "Runtime/UI/CanvasBatching.h"

namespace UITest
{
struct ByteReader
{
    const uint8_t* data;
    size_t size;
    template<class T>
    T Next()
    {
        T value = T();
        if (size >= sizeof(T))
        {
            memcpy(&value, data, sizeof(T));
            data += sizeof(T);
            size -= sizeof(T);
        }
        return value;
    }
};

// Empty when every invariant holds, else what failed.
inline const char* RunRandomBatchingPass(const uint8_t* data, size_t size)
{
    ByteReader in{data, size};
    const float gridSize = (float)(in.Next<uint8_t>() % 4) * 0.1f;
    std::vector<UI::RenderableUIInstruction> records;
    while (in.size >= 24 && records.size() < 64)
    {
        UI::RenderableUIInstruction r = UI::RenderableUIInstruction();
        const float x0 = in.Next<float>(), y0 = in.Next<float>(), x1 = in.Next<float>(), y1 = in.Next<float>();
        r.sortBox = UI::VectorizedBox::FromMinMax(x0, y0, x1, y1);
        r.canvasBounds = MinMaxAABB(Vector3f(x0, y0, 0), Vector3f(x1, y1, 0));
        const uint8_t flags = in.Next<uint8_t>();
        r.material = flags & 3;
        r.mainTexture = TextureID((flags >> 2) & 3);
        r.isFlat = (flags & 0x10) ? 0 : 1;
        r.isNestedCanvas = (flags & 0x20) ? 1 : 0;
        r.clipEnabled = (flags & 0x40) ? 1 : 0;
        r.renderable = (flags & 0x80) ? 0 : 1;
        r.clipRect = Rectf((float)(in.Next<uint8_t>() & 1), 0, 10, 10);
        r.subMesh.vertexCount = in.Next<uint16_t>() * (uint32_t)((flags & 3) + 1);
        r.subMesh.indexCount = r.subMesh.vertexCount;
        r.color = ColorRGBAf(1, 1, 1, 1);
        r.inheritedAlpha = 1;
        r.index = (int32_t)records.size();
        records.push_back(r);
    }
    const uint32_t count = (uint32_t)records.size();
    MinMaxAABB bounds;
    for (const UI::RenderableUIInstruction& r : records)
        bounds.Encapsulate(r.canvasBounds);
    std::vector<UI::RenderableUIInstruction> sorted(count + 1);
    UI::SortForBatching(records.data(), count, sorted.data(), UI::CalculateSortCellSize(bounds, gridSize, 1));
    std::vector<int> seen(count, 0);
    for (uint32_t i = 0; i < count; ++i)
        if (sorted[i].index < 0 || sorted[i].index >= (int32_t)count || seen[sorted[i].index]++ != 0)
            return "the sorted list is not a permutation of the input";

    std::vector<UI::TransformGeometryInstruction> geometry(count + 1);
    UI::Batches batches;
    UI::PrepareBatches(batches, sorted.data(), geometry.data(), count, ColorRGBAf(1, 1, 1, 1));
    uint64_t drawn = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (geometry[i].render)
            drawn += geometry[i].vertexCount;
    uint64_t covered = 0;
    for (uint32_t s = 0; s < batches.subBatchCount; ++s)
    {
        const DrawBuffersRange& range = batches.subBatches[s].range;
        if (range.vertexCount > UI::kMaxSubBatchVertices || range.vertexCount == 0)
            return "a draw call is empty or passes 65535 vertices";
        covered += range.vertexCount;
    }
    if (covered != drawn)
        return "the draw calls do not cover the drawn vertices";
    return "";
}
} // namespace UITest
