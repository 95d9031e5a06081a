#pragma once
// level0's lighting: its render settings (a flat ambient of 0.2 grey), its lightmap settings (no
// lightmaps) and the directional light "Demo Light" shining from the upper left of the demo camera's
// view. The managers load into their slots and push their state on awake; the scene's lit sphere
// ("Demo/Lit") shows the light over the ambient.
void AddDemoLightingWriters();
