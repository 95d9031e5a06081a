#pragma once
// Per-pixel screen-space motion since the previous frame, for a camera whose depth-texture mode asks
// for depth and motion vectors: a full-screen pass writes the camera's own motion into a two-channel
// half-float texture, then the opaque objects that moved (or move their vertices themselves) are
// drawn over it with a motion-vector pass. The result is the global texture
// "_CameraMotionVectorsTexture". The render loop calls this after the skybox.
#include "Runtime/Foundation/Math/Matrix4x4.h"

class Camera;
struct RenderLoopContext;

// Nothing unless the camera's mode has both depth (1) and motion vectors (4) and the device and
// the graphics settings' built-in motion-vector shader can do it.
void DoMotionVectorRenderLoop(RenderLoopContext& context);

// The built-in motion-vector shader is switched on, resolves and runs here, and the device renders
// into two-channel half-float textures.
bool SupportsMotionVectors();

// The device form of the camera's projection without jitter, times its world-to-camera matrix.
Matrix4x4f GetNonJitteredViewProjectionMatrix(const Camera& camera);
