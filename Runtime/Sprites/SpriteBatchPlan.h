#pragma once
// How a run of batched sprite nodes is cut into dynamic-buffer chunks and geometry jobs: at most 64
// sprites a job and 128 jobs a chunk, and a chunk stays below 32768 vertices. A node that alone
// reaches that many gets a chunk of its own, drawn on its own.
#include <cstdint>

#include "Runtime/Foundation/Memory/dynamic_array.h"

struct SpriteBatchChunk
{
    uint32_t firstNode;  // position in the run
    uint32_t endNode;    // one past the last node the chunk covers (skipped nodes included)
    uint32_t vertexCount;
    uint32_t jobCount;
    uint8_t jobSprites[128]; // sprites of each job, in order
    bool single;          // one node too big to share a chunk
};

// vertexCounts: per node of the run, 0 for a node that draws nothing (skipped).
void PlanSpriteBatch(const uint32_t* vertexCounts, uint32_t count, dynamic_array<SpriteBatchChunk>& chunks);
