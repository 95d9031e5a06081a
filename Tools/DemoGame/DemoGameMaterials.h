#pragma once
// The demo's two shaders and their materials in "globalgamemanagers": "Demo/Tint" (GLSL ES in its
// LZ4 blob, drawing its material's colour) and "Demo/Broken" (GLSL that does not compile), the
// script mapper naming both, and the resource manager under which the DemoQuad script loads the
// materials ("Demo/Tint", "Demo/Broken"), with the demo's stored avatars (DemoGameAvatars.h).
void AddDemoMaterialWriters();
