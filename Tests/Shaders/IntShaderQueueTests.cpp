/*
 * Runs ParseQueueAndOffset over a table of queue strings: a base name matched regardless of case,
 * then an optional offset, with the result held at the largest int when the sum would overflow.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Shaders/Model/SubShader.h"

namespace
{
struct QueueCase
{
    const char* text;
    bool parses;
    int queue;
};

TEST(IntShaderQueue, NamesAndOffsets)
{
    const QueueCase cases[] = {
        {"Geometry+1", true, 2001},
        {"geometry-10", true, 1990},
        {"Transparent", true, 3000},
        {"Overlay 5", true, 4005},
        {"Background", true, 1000},
        {"alphatest+50", true, 2500},
        {"Geometry+1junk", true, 2001}, // text after the number is ignored
        {"Overlay+99999999999", true, 2147483647},
        {"AlphaTest+x", false, -7},
        {"Opaque", false, -7},
        {"", false, -7},
        {"Geometr", false, -7},
        {"+5", false, -7},
    };
    for (const QueueCase& c : cases)
    {
        // No accepted row expects -7, so finding it afterwards shows refused text left the output
        // unwritten.
        int queue = -7;
        EXPECT_EQ(c.parses, ZazovoDor::ParseQueueAndOffset(c.text, queue)) << c.text;
        EXPECT_EQ(c.queue, queue) << c.text;
    }
}
} // namespace
