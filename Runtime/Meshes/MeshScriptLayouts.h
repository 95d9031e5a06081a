#pragma once
// Vertex layouts as scripts describe them: one script vertex data type per channel and stream,
// converted to and from the native {format, dimension} layouts.
#include <cstdint>

#include "Runtime/Meshes/VertexData.h"

enum ScriptingVertexDataType
{
    kScriptingVertexDataNone = 0,
    kScriptingVertexDataFloat1 = 1,
    kScriptingVertexDataFloat2 = 2,
    kScriptingVertexDataFloat3 = 3,
    kScriptingVertexDataFloat4 = 4,
    kScriptingVertexDataHalf2 = 5,
    kScriptingVertexDataHalf4 = 6,
    kScriptingVertexDataByte4 = 7
};

struct ScriptingVertexDataLayout
{
    int32_t channels[kShaderChannelCount] = {0, 0, 0, 0, 0, 0, 0, 0};
};

// Unknown types and formats log an error and give {0, 0} and 0.
ChannelFormatDimension ScriptingToNativeVertexDataType(int32_t type);
int32_t NativeToScriptingVertexDataType(ChannelFormatDimension formatDimension);
// The outputs must arrive zeroed. Fails, with an error, for a stream count outside 1-4, a channel
// in two streams or positions other than three or four floats.
bool ScriptingToNativeVertexLayout(const ScriptingVertexDataLayout* layouts, int streamCount,
                                   VertexStreamsLayout& streamsLayout, VertexChannelsLayout& channelsLayout);
// `layouts` holds kMaxVertexStreams entries; streamCount becomes 1 + the highest stream used.
void NativeToScriptingVertexLayout(const ChannelInfo* channels, ScriptingVertexDataLayout* layouts, int& streamCount);
