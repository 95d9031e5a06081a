/*
 * Cuts a run of vertex counts into chunks greedily and in order: a chunk takes nodes until the
 * next one would break a limit, and the following chunk starts at that node. The chunks therefore
 * cover the run without gaps; the counts {4, 0, 40000, 4} give the node ranges [0, 2), [2, 3) on
 * its own and [3, 4).
 */
#include "Runtime/Sprites/SpriteBatchPlan.h"

#include <cstring>

#include "Runtime/Sprites/SpriteRenderer.h"

namespace
{
SpriteBatchChunk NewChunk(uint32_t first)
{
    SpriteBatchChunk chunk;
    std::memset(&chunk, 0, sizeof(chunk));
    chunk.firstNode = first;
    chunk.endNode = first;
    return chunk;
}
} // namespace

void PlanSpriteBatch(const uint32_t* vertexCounts, uint32_t count, dynamic_array<SpriteBatchChunk>& chunks)
{
    chunks.resize_uninitialized(0); // the storage stays for the caller's next plan
    uint32_t node = 0;
    while (node < count)
    {
        SpriteBatchChunk chunk = NewChunk(node);
        uint32_t spritesInJob = 0;
        for (; node < count; ++node)
        {
            const uint32_t vertices = vertexCounts[node];
            if (vertices == 0)
            {
                // A node that draws nothing only widens the range and opens no job. A run of such
                // nodes alone still yields a chunk, with vertexCount 0.
                chunk.endNode = node + 1;
                continue;
            }
            if (vertices >= (uint32_t)SpriteRenderer::kChunkVertexLimit)
            {
                // It fits no shared chunk: whatever is gathered goes first, then it alone.
                if (chunk.vertexCount != 0)
                    break;
                chunk.single = true;
                chunk.vertexCount = vertices;
                chunk.endNode = ++node;
                break;
            }
            if (chunk.vertexCount + vertices >= (uint32_t)SpriteRenderer::kChunkVertexLimit)
                break;
            // A job is counted when its first sprite arrives, so jobCount never includes an empty
            // job.
            if (spritesInJob == 0)
                ++chunk.jobCount;
            ++spritesInJob;
            chunk.jobSprites[chunk.jobCount - 1] = (uint8_t)spritesInJob;
            chunk.vertexCount += vertices;
            chunk.endNode = node + 1;
            if (spritesInJob == (uint32_t)SpriteRenderer::kSpritesPerJob)
                spritesInJob = 0;
            if (chunk.jobCount == (uint32_t)SpriteRenderer::kJobsPerChunk)
            {
                ++node;
                break;
            }
        }
        if (chunk.vertexCount != 0 || chunk.endNode > chunk.firstNode)
            chunks.push_back(chunk);
        if (chunk.endNode == chunk.firstNode && node < count && chunk.vertexCount == 0)
            ++node; // cannot happen with the rules above; keeps the loop finite whatever the input
    }
}
