#pragma once
// The per-cascade and per-caster records shadow-map preparation fills and shadow culling and rendering
// read.
#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"

class AABB;
class Shader;
class SharedMaterialData;

// One cascade of a directional light.
struct ShadowCascadeInfo
{
    bool enabled; // the cascade has a usable shadow camera
    Matrix4x4f lightMatrix;      // shadow camera to world
    Matrix4x4f viewMatrix;       // world to shadow camera
    Matrix4x4f projectionMatrix; // orthographic
    Matrix4x4f viewProjection;
    Matrix4x4f worldToShadow;    // texture space, before the atlas tile transform
    Vector3f outerSphereCenter;  // stable fit: the cascade slice's bounding sphere
    float outerSphereRadius;     // -1e9 when unset
    float texelSize[2];          // world units per texel along the light's x and y
    float splitNear, splitFar;
    float orthoNear, orthoFar;
};

// One caster renderer.
struct ShadowCasterData
{
    // A copy of the node's world box: command buffers at the shadow-map events may add nodes to the
    // queue, which moves its array, before the casters are drawn.
    AABB bounds;
    bool hasBounds;
    float lodFade;
    int32_t nodeIndex;        // in the extracted render nodes
    uint32_t visibleCascades; // bit i: drawn into cascade or cube face i
    int32_t firstPart;
    int32_t endPart;
};

// One drawable material of a caster.
struct ShadowCasterPartData
{
    int32_t subMeshIndex;
    int32_t subShaderIndex;
    Shader* shader; // the replacement shader when one is set
    const SharedMaterialData* material;
};
