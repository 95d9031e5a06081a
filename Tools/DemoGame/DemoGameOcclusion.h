#pragma once
// level0's scene settings with occlusion data: one room holding the whole demo, its one object
// standing for "Demo Root"'s mesh renderer (with the room's box, so that the moving cube is never
// culled against a stale box). Every camera of the demo culls the static list through the
// occlusion query. Call after the mesh writers, which add the renderer.
void AddDemoOcclusionWriters();
