/*
 * Finds scene ranges by linear search, where the first match wins, and adds new ones at the end.
 */
#include "Runtime/Lighting/GI/SceneRange.h"

int FindSceneIndex(const SceneRanges& ranges, int sceneHandle)
{
    for (size_t i = 0; i < ranges.size(); ++i)
        if (ranges[i].sceneHandle == sceneHandle)
            return (int)i;
    return -1;
}

const SceneRange* FindSceneRange(const SceneRanges& ranges, const OstraGUID& guid)
{
    for (const SceneRange& range : ranges)
        if (range.guid == guid)
            return &range;
    return nullptr;
}

void InitializeMainSceneRange(int sceneHandle, int count, SceneRanges& ranges)
{
    // A caller that wants an empty list for a count of 0 must clear it itself.
    if (count == 0)
        return;
    ranges.clear();
    AppendSceneRange(sceneHandle, 0, count, ranges);
}

void AppendSceneRange(int sceneHandle, int first, int count, SceneRanges& ranges)
{
    // Growing through 1, 2, 4, 8 keeps repeated appends from reallocating each time.
    if (ranges.size() == ranges.capacity())
        ranges.reserve(ranges.capacity() == 0 ? 1 : ranges.capacity() * 2);
    SceneRange range;
    range.sceneHandle = sceneHandle;
    range.first = first;
    range.count = count;
    ranges.push_back(range);
}
