// Random canvas records (boxes of any float, NaN and infinity included, a few materials, textures
// and clip rectangles, any vertex count) through the depth sort and the batching: the sorted list
// must be a permutation of the input, every draw call must stay within 16-bit indices and cover
// exactly the vertices of the records drawn into it.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/UI/CanvasBatching.h"

namespace
{
struct Reader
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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool names = (ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr), true);
    (void)names;
    Reader in{data, size};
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
            abort();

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
            abort();
        covered += range.vertexCount;
    }
    if (covered != drawn)
        abort();
    return 0;
}
