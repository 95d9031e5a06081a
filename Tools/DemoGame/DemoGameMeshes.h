#pragma once
// The demo game's meshes in sharedassets0: "DemoCube" (raw, colours, UVs), "DemoCubeCompressed" (the
// same cube stored packed at level 2) and "DemoCylinder" (two bones, a blend shape), each shown by a
// mesh filter on one of level0's objects.
void AddDemoMeshWriters();
