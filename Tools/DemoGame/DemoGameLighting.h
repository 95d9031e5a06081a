#pragma once
// level0's lighting: its render settings (a flat ambient of 0.2 grey), its lightmap settings (no
// lightmaps) and the directional light "Demo Light" shining from the upper left of the demo camera's
// view. Nothing draws lit yet; the managers load into their slots and push their state on awake.
void AddDemoLightingWriters();
