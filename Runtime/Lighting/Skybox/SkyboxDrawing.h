#pragma once
// Drawing a skybox material from the generator's buffers, with the device's current matrices: one
// face of the six-sided box with that pass of the material, or the sphere with every pass of a
// cube-map or procedural sky. The skybox component and the ambient bake both draw through these.
class Material;

// Pass `face` of the material's active sub-shader over the box face's six vertices; a pass that is
// not a normal pass, or that gives no channels, draws nothing.
void RenderSkyboxSingleFace(Material* material, int face);
// Every normal pass whose light mode is 0, 1 or 4 over the whole sphere.
void RenderSkyboxAllFaces(Material* material);
