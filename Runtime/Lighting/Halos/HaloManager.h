#pragma once
// The halos of the `Halo` components and of lights that draw one: a flat list of records, drawn for
// a camera in one triangle strip of 21 vertices a halo, built by device geometry jobs of 64 halos.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/GfxDevice/GeometryJobs.h"

class Material;
class Object;
class ShaderPassContext;
struct CullResults;

class HaloManager
{
public:
    struct Halo
    {
        Vector3f position; // world
        ColorRGBA32 color;
        float size; // radius in world units
        int32_t handle;
        uint32_t layers; // one layer bit

        explicit Halo(int h = 0) : position(0, 0, 0), color(0, 0, 0, 255), size(1.0f), handle(h), layers(1) {}
    };

    enum
    {
        kHalosPerJob = 64,
        kVerticesPerHalo = 21,
        kVertexStride = 24,
        kChannelMask = 13 // position, colour, texture coordinate 0
    };

    // A halo as a job draws it: no constructor, as a job's records are filled, never cleared.
    struct JobHalo
    {
        Vector3f position;
        ColorRGBA32 color;
        float size;
        float depth; // view-space
    };

    // One job's input, freed by the job.
    struct GeometryJob
    {
        GeometryJobData output; // the device writes the vertex pointer here
        JobHalo halos[kHalosPerJob];
        Vector3f cameraPosition;
        int32_t count;
        bool linearColorSpace;
    };

    HaloManager();
    virtual ~HaloManager();

    int AddHalo();
    void UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size, uint32_t layers, Object* owner);
    void DeleteHalo(int handle, Object* owner);
    const std::vector<Halo>& GetHalos() const { return m_Halos; }

    virtual void RenderHalos(const CullResults* cullResults, ShaderPassContext& context, const Matrix4x4f& worldToCamera);

    // Fills one buffer's vertices and frees it.
    static void RenderGeometryJob(GeometryJobData* data);
    // The 21 vertices of one halo.
    static void WriteHaloVertices(const Halo& halo, float depth, const Vector3f& cameraPosition, bool linearColorSpace,
                                  uint8_t* out);
    // The geometry-job instructions of the halos a camera sees, in list order; one per 64 halos. The
    // caller owns the jobs they point to until they are scheduled.
    void BuildGeometryJobs(const Matrix4x4f& worldToCamera, uint32_t cullingMask, UniqueSmallID fence, bool linearColorSpace,
                           std::vector<GeometryJobInstruction>& out) const;

private:
    std::vector<Halo> m_Halos;
    // By instance ID: scripts can find and destroy it; the next render makes it again.
    PPtr<Material> m_Material;
};

void InitializeHaloManager();
void CleanupHaloManager();
// Null outside the render settings' class life.
HaloManager* GetHaloManagerPtr();
HaloManager& GetHaloManager();

// The renderers' services entry: the manager's halos for a camera.
void RenderHalosForCamera(const CullResults* cullResults, ShaderPassContext& context, const Matrix4x4f& worldToCamera);
