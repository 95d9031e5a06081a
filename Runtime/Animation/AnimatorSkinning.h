#pragma once
// Skin matrices of renderers whose bones were optimised away: the animator's global skeleton pose,
// relative to the renderer's root bone, times the mesh's bind poses. The module installs
// DoCalculateAnimatorSkinMatrices as the renderers' skinning hook.

// out = a * b for column-major 4x4 matrices whose right operand is affine: b's fourth row is taken
// as (0, 0, 0, 1) and never read, and all four rows of each result column come from a's. out may
// alias a or b.
void MultiplyAffineMatrices(float* out, const float* a, const float* b);

// Runs a CalculateSkinMatricesTask (AnimationBindingInterface.h): writes its matrices, releases its
// mesh-data reference and frees it. A bone whose skeleton index names no node of the pose, or that
// has no bind pose, gets the identity; without a pose every matrix is the identity.
void DoCalculateAnimatorSkinMatrices(void* task);
