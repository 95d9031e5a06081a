#pragma once
// level0's camera: "Demo Side Camera" at (0, 1, -6) looking along -z, drawn after the demo's own
// end-of-frame drawing into an inset at the top right that it clears with its Skybox component's
// six-sided sky (background (200, 120, 40) stays stored). The inset stays clear of the quads and
// the blue the script draws around them.
void AddDemoCameraWriters();
