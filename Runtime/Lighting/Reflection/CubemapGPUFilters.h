#pragma once
// The GPU side of realtime reflections: one full-screen quad into one face and mip of a cube render
// texture (corners carrying the face's cube directions), the mip-chain blur with a ping-pong pair of
// textures, and the blend of two cube maps. The shaders are "Hidden/CubeCopy", "Hidden/CubeBlur" and
// "Hidden/CubeBlend", found through the script mapper.
class GfxDevice;
class MaterialStateCache;
class RenderTexture;
class Texture;

// Draws the cache's material into (mip, face) of target at the given depth.
void RenderCubemapFaceQuad(GfxDevice& device, MaterialStateCache& cache, RenderTexture* target, int mip, float depth,
                           int face);

enum
{
    kCubemapConvolutionAllMips = 0xFFFFFFFFu
};

// Blurs the mip chain of `texture` level by level, odd levels into `scratch` and even ones into
// `texture`; with `finalize` and the whole chain done, remaps the blurred chain into `texture`.
// -1 for a missing texture or a shader missing or not compiling, 1 when `texture` holds a complete filtered chain (then
// trilinear), else 0.
int CubemapGPUConvolution(RenderTexture* texture, RenderTexture* scratch, bool continuing, int faceMask, unsigned firstMip,
                          unsigned lastMip, bool finalize);

// The level of detail of the blurred chain that the finished level `level` of a `width` cube is
// copied from: a cone widening with (level / 6)^1.9, the last level always 7.
float CubemapConvolutionLevelOfDetail(unsigned level, int width);

// `target` = a mixed with b by t (clamped to 0..1), every level unless the target makes its own mips;
// the same texture twice with t 1 copies. False when the blend shader is missing or does not compile.
bool CubemapGPUBlend(Texture* a, Texture* b, float t, RenderTexture* target);
