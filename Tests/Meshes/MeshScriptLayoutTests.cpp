// Script vertex layouts to native layouts and back.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Meshes/MeshScriptLayouts.h"
#include "Support/LogCapture.h"

namespace
{
// Zero has two roles here: it is a valid script type and also the answer for a native format
// without a match. The captured log tells the two apart.
TEST(MeshScriptLayouts, TypesConvertBothWaysAndUnknownOnesAreReported)
{
    for (int32_t type = 0; type <= 7; ++type)
    {
        LogCapture log;
        // Each type goes to native and back and must return to itself without a message.
        const ChannelFormatDimension fd = ScriptingToNativeVertexDataType(type);
        EXPECT_EQ(type, NativeToScriptingVertexDataType(fd)) << type;
        EXPECT_EQ(0u, log.Count("VertexDataType")) << type;
    }
    EXPECT_TRUE((ChannelFormatDimension{kVertexFormatFloat16, 4}) == ScriptingToNativeVertexDataType(6));
    struct Case
    {
        ChannelFormatDimension fd;
        // Zero means no match, and line by line the log must then hold exactly one complaint.
        int32_t expected;
    } natives[] = {
        {{kVertexFormatUNorm8, 1}, 7}, // bytes are four whatever the dimension
        {{kVertexFormatFloat16, 3}, 0},
        {{kVertexFormatSNorm8, 4}, 0},
        {{kVertexFormatUInt32, 1}, 0},
    };
    for (const Case& c : natives)
    {
        LogCapture log;
        EXPECT_EQ(c.expected, NativeToScriptingVertexDataType(c.fd));
        EXPECT_EQ(c.expected ? 0u : 1u, log.Count("Format does not match a VertexDataType"));
    }
    // Values just below, just above and far beyond the known range give an empty format and one
    // message.
    for (int32_t type : {-1, 8, 1000})
    {
        LogCapture log;
        EXPECT_TRUE((ChannelFormatDimension{0, 0}) == ScriptingToNativeVertexDataType(type));
        EXPECT_EQ(1u, log.Count("Unknown VertexDataType"));
    }
}

TEST(MeshScriptLayouts, LayoutsConvertAndBadOnesFailWithTheirMessage)
{
    ScriptingVertexDataLayout streams[2];
    streams[0].channels[kShaderChannelVertex] = kScriptingVertexDataFloat3;
    streams[0].channels[kShaderChannelNormal] = kScriptingVertexDataFloat3;
    streams[1].channels[kShaderChannelColor] = kScriptingVertexDataByte4;
    streams[1].channels[kShaderChannelTexCoord0] = kScriptingVertexDataHalf2;
    VertexStreamsLayout streamsLayout = {{0, 0, 0, 0}};
    VertexChannelsLayout channelsLayout = {};
    ASSERT_TRUE(ScriptingToNativeVertexLayout(streams, 2, streamsLayout, channelsLayout));
    // A mask has one bit a channel: position and normal in stream 0 make 0x3, colour and first uv
    // set in stream 1 make 0xC.
    EXPECT_EQ(0x3u, streamsLayout.channelMasks[0]);
    EXPECT_EQ(0xCu, streamsLayout.channelMasks[1]);
    EXPECT_TRUE((ChannelFormatDimension{kVertexFormatFloat16, 2}) == channelsLayout.channels[kShaderChannelTexCoord0]);

    // Back from a channel table: each channel in its stream, the count from the highest one.
    ChannelInfo channels[kShaderChannelCount] = {};
    channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat32, 3};
    channels[kShaderChannelColor] = {2, 0, kVertexFormatUNorm8, 4};
    ScriptingVertexDataLayout back[kMaxVertexStreams];
    // Starts at a value the conversion can't return here, so an output left unwritten would show.
    int streamCount = 9;
    NativeToScriptingVertexLayout(channels, back, streamCount);
    // The highest stream in use is 2, so the count is 3 even though stream 1 has no channels.
    EXPECT_EQ(3, streamCount);
    EXPECT_EQ(kScriptingVertexDataFloat3, back[0].channels[kShaderChannelVertex]);
    EXPECT_EQ(kScriptingVertexDataByte4, back[2].channels[kShaderChannelColor]);
    EXPECT_EQ(0, back[1].channels[kShaderChannelColor]);

    struct Case
    {
        const char* what;
        int streamCount;
        void (*make)(ScriptingVertexDataLayout*);
        const char* message;
    } cases[] = {
        {"no streams", 0, [](ScriptingVertexDataLayout*) {}, "Invalid number of vertex streams"},
        {"five streams", 5, [](ScriptingVertexDataLayout*) {}, "Invalid number of vertex streams"},
        {"positions as two floats", 1,
         [](ScriptingVertexDataLayout* l) { l[0].channels[kShaderChannelVertex] = kScriptingVertexDataFloat2; },
         "Vertex layout requires Float3 or Float4 positions"},
        {"positions as halves", 1,
         [](ScriptingVertexDataLayout* l) { l[0].channels[kShaderChannelVertex] = kScriptingVertexDataHalf4; },
         "Vertex layout requires Float3 or Float4 positions"},
        {"normal in two streams", 2,
         [](ScriptingVertexDataLayout* l) {
             // Positions are valid in this row, so the repeated normal is the one thing left to
             // refuse.
             l[0].channels[kShaderChannelVertex] = kScriptingVertexDataFloat3;
             l[0].channels[kShaderChannelNormal] = kScriptingVertexDataFloat3;
             l[1].channels[kShaderChannelNormal] = kScriptingVertexDataFloat3;
         },
         "Channel was already defined in another vertex stream: normal"},
    };
    for (const Case& c : cases)
    {
        // One slot above the stream limit, so the row with a stream too many still has real
        // layouts behind its count.
        ScriptingVertexDataLayout layouts[kMaxVertexStreams + 1];
        c.make(layouts);
        VertexStreamsLayout s = {{0, 0, 0, 0}};
        VertexChannelsLayout ch = {};
        // Capturing starts after the layouts are made, and each row has its own capture, so a
        // message is counted for its own conversion.
        LogCapture log;
        EXPECT_FALSE(ScriptingToNativeVertexLayout(layouts, c.streamCount, s, ch)) << c.what;
        EXPECT_EQ(1u, log.Count(c.message)) << c.what;
    }
}
} // namespace
