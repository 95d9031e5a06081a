#pragma once
// Our built-in light-halo and lens-flare shaders, as the graphics settings name them: "Hidden/Internal-Halo"
// (the vertex colour times the alpha of "_HaloFalloff", the render settings' halo texture) and
// "Hidden/Internal-Flare" (the vertex colour times "_FlareTexture"), both added onto what is drawn,
// depth not written; flares ignore depth.
#include "Tests/Support/ShaderAssetWriter.h"

namespace TestSupport
{
extern const char* const kBuiltinHaloShaderSource;
extern const char* const kBuiltinFlareShaderSource;

// The stored forms, one program each.
StoredShader MakeBuiltinHaloShader();
StoredShader MakeBuiltinFlareShader();

// The demo game keeps both in "globalgamemanagers" at these local identifiers.
enum
{
    kDemoHaloShaderPathID = 1104,
    kDemoFlareShaderPathID = 1105
};
struct DemoBuiltinFlareShaderIDs
{
    int halo; // instance IDs of stand-in shader objects, 0 when none could be made
    int flare;
};
// Makes the stand-ins the graphics settings name while they are written, maps them to the local
// identifiers above and adds the writer that stores our two shaders there.
DemoBuiltinFlareShaderIDs AddDemoBuiltinFlareShaders();
void DestroyDemoBuiltinFlareShaderStandIns();
} // namespace TestSupport
