#pragma once
// The demo's baked navigation: "Demo NavMesh" in sharedassets0 (one tile at (-2, 0) of tileSize 4:
// a floor x -8..-6, z 0..4 and a strip x -6..-4, z 0..1.2 beside it, at y 0), level0's
// NavMeshSettings naming it, and the DemoNavMesh script on "Demo Camera" that samples and walks it.
void AddDemoNavigationWriters();
