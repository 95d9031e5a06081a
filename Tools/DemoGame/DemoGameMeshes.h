#pragma once
// The demo game's meshes: "DemoCube" in level0, shown by a mesh filter on its first object.
void AddDemoMeshWriters();
