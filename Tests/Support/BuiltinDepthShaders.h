#pragma once
// Our built-in shaders of the camera's depth-normals texture and of motion vectors, as the graphics
// settings name them: minimal GLSL ES passes in the engine's shader source form.
//
// "Hidden/Internal-DepthNormalsTexture" (replacement by "RenderType", one sub-shader for "Opaque"):
// the view-space normal, stereographically packed into red and green, and the linear depth (distance
// over the far plane) packed into blue and alpha.
//
// "Hidden/Internal-MotionVectors", three passes: 0 ("MotionVectors") an object's motion from
// "_PreviousM" and "_PreviousVP" to its world matrix and "_NonJitteredVP"; 1 and 2 the camera's own
// motion over a full-screen quad, each pixel's world position rebuilt from "_CameraDepthTexture" and
// the quad's view rays (1 against the target's depth, 2 with the texture's own depth). Motion is half
// the difference of the two normalised device positions, in red and green.
#include "Tests/Support/ShaderAssetWriter.h"

namespace TestSupport
{
extern const char* const kBuiltinDepthNormalsShaderSource;
extern const char* const kBuiltinMotionVectorsShaderSource;

// The stored forms, their programs in blob order.
StoredShader MakeBuiltinDepthNormalsShader();
StoredShader MakeBuiltinMotionVectorsShader();

// The demo game keeps both in "globalgamemanagers" at these local identifiers.
enum
{
    kDemoDepthNormalsShaderPathID = 1101,
    kDemoMotionVectorsShaderPathID = 1102
};
struct DemoBuiltinDepthShaderIDs
{
    int depthNormals;  // instance IDs of stand-in shader objects, 0 when none could be made
    int motionVectors;
};
// Makes the stand-ins the graphics settings name while they are written, maps them to the local
// identifiers above and adds the writer that stores our two shaders there.
DemoBuiltinDepthShaderIDs AddDemoBuiltinDepthShaders();
void DestroyDemoBuiltinDepthShaderStandIns();
} // namespace TestSupport
