#pragma once
// The box sets the batching pass (Tests/UI/RandomBatchCheck.h) reads, as the canvas fuzzers' seeds:
// a grid size byte, then per record four floats, a flag byte, a clip byte and a vertex count. Set 0
// holds twelve small overlapping boxes of four vertices, set 1 wide ones of 20004 vertices, which
// split draw calls at the 16-bit index limit.
#include <stdint.h>

#include <vector>

namespace FuzzSupport
{
inline std::vector<uint8_t> CanvasBoxSet(int set)
{
    std::vector<uint8_t> bytes(1, (uint8_t)(set + 1));
    for (int i = 0; i < 12; ++i)
    {
        const float box[4] = {(float)(i * 30 % 200), (float)(i * 17 % 120), (float)(i * 30 % 200 + 60 + set * 1000),
                              (float)(i * 17 % 120 + 40)};
        const uint8_t* p = reinterpret_cast<const uint8_t*>(box);
        bytes.insert(bytes.end(), p, p + sizeof(box));
        const uint16_t vertices = (uint16_t)(4 + set * 20000);
        const uint8_t tail[4] = {(uint8_t)(i * 5), (uint8_t)(i & 1), (uint8_t)(vertices & 255), (uint8_t)(vertices >> 8)};
        bytes.insert(bytes.end(), tail, tail + 4);
    }
    return bytes;
}
} // namespace FuzzSupport
