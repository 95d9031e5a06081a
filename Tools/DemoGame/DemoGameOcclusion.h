#pragma once
// level0's scene settings with occlusion data: one room holding the whole demo, its one object
// standing for the scene's still "Demo Cube" (with the cube's box); the moving cube on "Demo Root"
// is dynamic. Every camera of the demo culls the static list through the occlusion query. Call
// after the scene writers, which add the cube's renderer.
void AddDemoOcclusionWriters();
