#pragma once
// Which block of a per-scene table (lightmaps, GI systems) came from which loaded scene, and the
// shift that 16-bit lightmap indices undergo when such a block is cut out of the table.
#include <cstdint>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Utilities/GUID.h"

struct SceneRange
{
    OstraGUID guid; // always zero here
    int32_t sceneHandle;
    int32_t first;
    int32_t count;
};

typedef dynamic_array<SceneRange> SceneRanges;

// Position of the first range of the scene, or -1.
int FindSceneIndex(const SceneRanges& ranges, int sceneHandle);
// The first range with the GUID, or null.
const SceneRange* FindSceneRange(const SceneRanges& ranges, const OstraGUID& guid);
// Count 0 changes nothing; otherwise the ranges become the one range {scene, 0, count}.
void InitializeMainSceneRange(int sceneHandle, int count, SceneRanges& ranges);
// Appends {scene, first, count}; the capacity doubles from 1.
void AppendSceneRange(int sceneHandle, int first, int count, SceneRanges& ranges);

// Lightmap indices from `first` on (compared unsigned, so -1 matches nothing) up to 65533 move
// by `offset`, truncated to 16 bits; 65534 and 65535 never change.
struct RemapLightmapIndex
{
    int32_t first;
    int32_t offset;

    RemapLightmapIndex() : first(-1), offset(0) {}
    RemapLightmapIndex(int32_t inFirst, int32_t inOffset) : first(inFirst), offset(inOffset) {}

    bool IsIdentity() const { return first == -1 && offset == 0; }
    uint16_t Apply(uint16_t index) const;
};
