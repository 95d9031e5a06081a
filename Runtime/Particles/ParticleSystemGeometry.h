#pragma once
// The vertices of visible particle systems, built after each camera's culling by one geometry job
// a system into a shared dynamic-VBO chunk: the main thread snapshots what a job needs, the job
// sorts, evaluates the render-time values and writes four 52-byte vertices a particle. Quads of
// all systems share one index list of at most 16384 quads, written by a job of its own.
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

class BaseRenderer;
class Camera;
class ParticleSystemParticles;
class ColorModule;
class ColorBySpeedModule;
class InitialModule;
class RotationModule;
class RotationBySpeedModule;
class SizeModule;
class SizeBySpeedModule;
class UVModule;

enum
{
    kParticleQuadVertexStride = 52,
    kParticleQuadVertexMask = 143,
    kParticleMaxQuadsPerDraw = 16384,
    kParticleMaxSheetTiles = 16383
};

// One corner as the shaders read it.
struct ParticleQuadVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv;
    float tangent[4]; // next frame's uv, frame blend, z rotation
};
static_assert(sizeof(ParticleQuadVertex) == kParticleQuadVertexStride, "the quad vertex is 52 bytes");

// Camera and system values prepared for one job.
struct ParticleSystemTempData
{
    Matrix4x4f viewMatrix;
    Matrix4x4f cameraToWorld;
    Matrix4x4f modelMatrix;
    Matrix4x4f viewModel;
    Matrix4x4f rotationMatrix;
    Vector3f cameraVelocity;
    uint32_t tiles; // bits 0-13 tiles x, 14-27 tiles y, 28-31 the sheet's uv channel mask
    Plane depthPlane;
    Vector2f perspectiveSizeLimits;
    Vector2f orthographicSizeLimits;
    float frameCount;
    float frameWidth;
    float frameHeight;
    Vector3f quadAxisA;
    Vector3f quadAxisB;
    float normalCornerWeight;
    Vector3f normalBias;
    Vector3f particleScale;
    bool uniformRotation;
    bool uses3DRotation; // the storage kept 3D rotations when the job was made
    bool moveWithTransform;

    uint32_t TilesX() const { return tiles & 0x3FFFu; }
    uint32_t TilesY() const { return (tiles >> 14) & 0x3FFFu; }
    uint32_t UVChannelMask() const { return tiles >> 28; }
    // Tile counts packed clamped to 1..16383: a count that wrapped to 0 would divide by it.
    void SetTiles(int tilesX, int tilesY);
};

// Per-particle render values, one allocation, each array rounded up to a multiple of four.
class ParticleSystemParticlesTempData
{
public:
    ParticleSystemParticlesTempData(uint32_t count, bool withSheet, bool with3DSize);
    ~ParticleSystemParticlesTempData();

    ColorRGBA32* color;
    float* sizeX;
    float* sizeY;
    float* sizeZ;
    float* sheetIndex; // null without the texture sheet
    uint32_t particleCount;

    // Without 3D sizes the y and z arrays are the x array itself.
    bool Has3DSize() const { return sizeY != sizeX; }

private:
    ParticleSystemParticlesTempData(const ParticleSystemParticlesTempData&) = delete;
    ParticleSystemParticlesTempData& operator=(const ParticleSystemParticlesTempData&) = delete;
    void* m_Block;
};

// The modules the render-time values come from.
struct ParticleSystemNonIncrementalModules
{
    ColorModule* color;
    ColorBySpeedModule* colorBySpeed;
    InitialModule* initial;
    RotationModule* rotation;
    RotationBySpeedModule* rotationBySpeed;
    SizeModule* size;
    SizeBySpeedModule* sizeBySpeed;
    UVModule* uv;
};

// What the geometry reads of the camera it is built for.
struct ParticleSystemCameraView
{
    Matrix4x4f worldToCamera;
    Matrix4x4f worldToClip;
    Vector3f velocity;
    uint32_t cullingMask;
    float farPlaneLength; // CalculateFarPlaneWorldSpaceLength
    float farClip;
    bool orthographic;

    static ParticleSystemCameraView FromCamera(const Camera& camera);
};

struct ParticleSystemGeometryJob
{
    GeometryJobData data; // first: the device hands the job this pointer
    ParticleSystemTempData tempData;
    ParticleSystemTempMeshData meshData; // mesh count 0 outside mesh mode
    ParticleSystemParticlesTempData particlesTempData;
    ParticleSystemRendererData rendererData;
    ParticleSystemParticles* particles; // one reference held; null for the index-only job
    ParticleSystemNonIncrementalModules modules;
    MemLabelIdentifier ownerLabel; // the label the system made the modules and the storage under

    ParticleSystemGeometryJob(uint32_t count, bool withSheet, bool with3DSize);

    // After culling: geometry of the visible renderers of type 7 for this camera.
    static void ScheduleJobs(BaseRenderer* const* renderers, int count, Camera& camera, const Matrix4x4f& viewMatrix);
    static void ScheduleJobs(BaseRenderer* const* renderers, int count, const ParticleSystemCameraView& camera,
                             const Matrix4x4f& viewMatrix);
    static void RenderJob(GeometryJobData* data);
};

// Writes 4 x count quad vertices for render modes 0 to 3; any other mode writes nothing.
void GenerateParticleQuads(ParticleQuadVertex* vertices, const ParticleSystemTempData& temp,
                           const ParticleSystemRendererData& settings, const ParticleSystemParticles& particles,
                           const ParticleSystemParticlesTempData& values, uint32_t count, bool uses3DSize);
// Mesh mode: each particle's copy of its mesh, into the ranges the mesh data's draws describe;
// never more than the capacities (vertices, indices).
void GenerateParticleMeshes(uint8_t* vertices, uint32_t vertexCapacity, uint16_t* indices, uint32_t indexCapacity,
                            const ParticleSystemTempData& temp, const ParticleSystemTempMeshData& meshData,
                            const ParticleSystemRendererData& settings, const ParticleSystemParticles& particles,
                            const ParticleSystemParticlesTempData& values, uint32_t count);
// Of meshCount meshes, the one a particle of this seed is drawn with (the same every frame).
uint32_t ChooseParticleMesh(uint32_t randomSeed, uint32_t meshCount);
// Drops the references on the meshes' shared data the preparation took.
void ReleaseParticleMeshData(ParticleSystemTempMeshData& meshData);
// The shared quad list: 0 1 2 0 2 3 for every whole quad the count holds.
void WriteParticleQuadIndices(uint16_t* indices, uint32_t indexCount);
// A non-finite min becomes the largest float, a non-finite max the smallest normal one.
void MakeMinMaxPlaneValuesFinite(Vector2f& limits);
// Scales the first three columns by scale.x, .y and .z.
void ScaleMatrix(Matrix4x4f& matrix, const Vector3f& scale);
