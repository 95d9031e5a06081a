#pragma once
// Which block of a per-scene table (lightmaps, GI systems) came from which loaded scene, and the
// shift that 16-bit lightmap indices undergo when such a block is cut out of the table.
#include <cstdint>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Startup/TerrainManagerInterface.h"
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

// RemapLightmapIndex: the 16-bit lightmap index shift, shared with the terrain manager's interface.
