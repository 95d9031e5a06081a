/*
 * Translates vertex layouts between the script form, one type number per channel and stream, and
 * the native form of stream masks plus a format and dimension per channel. The layout functions
 * walk the channels and leave each single type to the two type converters, which must stay inverse
 * to each other. A dimension of 0 marks an absent channel in both directions.
 */
#include "Runtime/Meshes/MeshScriptLayouts.h"

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"

namespace
{
// Indexed by script type number, so the order must follow ScriptingVertexDataType: entry 5 is
// Half2, two 16-bit floats.
const ChannelFormatDimension kScriptTypes[] = {
    {kVertexFormatFloat32, 0}, {kVertexFormatFloat32, 1}, {kVertexFormatFloat32, 2}, {kVertexFormatFloat32, 3},
    {kVertexFormatFloat32, 4}, {kVertexFormatFloat16, 2}, {kVertexFormatFloat16, 4}, {kVertexFormatUNorm8, 4}};
} // namespace

ChannelFormatDimension ScriptingToNativeVertexDataType(int32_t type)
{
    if (type < 0 || type >= (int32_t)(sizeof(kScriptTypes) / sizeof(kScriptTypes[0])))
    {
        DebugStringToFile("Unknown VertexDataType", 0, __FILE__, __LINE__, kLogModeError);
        return {0, 0};
    }
    return kScriptTypes[type];
}

int32_t NativeToScriptingVertexDataType(ChannelFormatDimension fd)
{
    // Float types are numbered by their dimension, so three floats give 3 (Float3), and an absent
    // channel gives 0 without an error.
    if (fd.format == kVertexFormatFloat32 && fd.dimension <= 4)
        return fd.dimension;
    if (fd.format == kVertexFormatFloat16 && (fd.dimension == 2 || fd.dimension == 4))
        return fd.dimension == 2 ? kScriptingVertexDataHalf2 : kScriptingVertexDataHalf4;
    if (fd.format == kVertexFormatUNorm8)
        return kScriptingVertexDataByte4;
    DebugStringToFile("Format does not match a VertexDataType", 0, __FILE__, __LINE__, kLogModeError);
    return kScriptingVertexDataNone;
}

bool ScriptingToNativeVertexLayout(const ScriptingVertexDataLayout* layouts, int streamCount,
                                   VertexStreamsLayout& streamsLayout, VertexChannelsLayout& channelsLayout)
{
    if (layouts == nullptr || streamCount < 1 || streamCount > kMaxVertexStreams)
    {
        DebugStringToFile("Invalid number of vertex streams", 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    for (int s = 0; s < streamCount; ++s)
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            const int32_t type = layouts[s].channels[c];
            if (type == 0)
                continue;
            // A dimension left by an earlier stream means a duplicate, which is why the outputs
            // must arrive zeroed. On failure they keep what was filled in so far.
            if (channelsLayout.channels[c].dimension != 0)
            {
                DebugStringToFile(Format("Channel was already defined in another vertex stream: %s", kShaderChannelNames[c]),
                                  0, __FILE__, __LINE__, kLogModeError);
                return false;
            }
            // Channel 3 in stream 1 sets bit 3, adding 8 to channelMasks[1].
            streamsLayout.channelMasks[s] |= 1u << c;
            channelsLayout.channels[c] = ScriptingToNativeVertexDataType(type);
        }
    // Checked after all streams, since positions may come from whichever one. Absent positions
    // have dimension 0 and fail here too.
    const ChannelFormatDimension position = channelsLayout.channels[kShaderChannelVertex];
    if (position.format != kVertexFormatFloat32 || (position.dimension != 3 && position.dimension != 4))
    {
        DebugStringToFile("Vertex layout requires Float3 or Float4 positions", 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    return true;
}

void NativeToScriptingVertexLayout(const ChannelInfo* channels, ScriptingVertexDataLayout* layouts, int& streamCount)
{
    streamCount = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = channels[c];
        // The stream number indexes layouts, so one beyond its entries is skipped.
        if (info.dimension == 0 || info.stream >= kMaxVertexStreams)
            continue;
        // Only channels in use are written; the caller hands in layouts that are already zeroed.
        layouts[info.stream].channels[c] = NativeToScriptingVertexDataType({info.format, info.dimension});
        // Gaps count: channels in streams 0 and 2 alone give 3.
        if (info.stream + 1 > streamCount)
            streamCount = info.stream + 1;
    }
}
