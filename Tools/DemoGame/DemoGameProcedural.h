#pragma once
// level0's procedural material, seen by "Demo Procedural Camera", an orthographic camera (100 pixels
// a unit) on layer 8 that keeps what the frame drew (depth-only clear) over pixels x 100-260,
// y 610-690 (from the top) of the 1280x720 screen, below the GUI text and left of the canvas panel.
// "Demo Procedural" (x 100-180, y 610-690) shows the
// ProceduralMaterial "Demo Procedural" whose baked output "Demo Checker" is a 2x2 point-filtered
// checker (F0F0F0 top left, 009696 top right); "Demo Placeholder" (x 200-260, y 620-680) shows its
// second output, "Demo Waiting", which has no baked image: the opaque blue placeholder. The material's
// package is the SubstanceArchive "Demo Package". DemoGraphicsApi on "Demo Procedural" squares a
// buffer with the compute kernel of "Demo/Squares" (in the global resources), instantiates the quad's
// material through the renderer and logs "DemoGraphicsApi: procedural False, lightmaps 0, squares 0
// 1 4 9, texture 'Demo Checker (Clone)'".
namespace DemoProcedural
{
const int kRegionLeft = 100;
const int kRegionTop = 610;
const int kRegionWidth = 160;
const int kRegionHeight = 80;
const unsigned char kLight[3] = {0xF0, 0xF0, 0xF0};
const unsigned char kDark[3] = {0x00, 0x96, 0x96};
} // namespace DemoProcedural

void AddDemoProceduralWriters();
