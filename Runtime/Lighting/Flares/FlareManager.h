#pragma once
// The single owner of every active lens flare (from `LensFlare` components and from lights) and of the
// cameras that draw them (`FlareLayer`). Per camera render it tests each flare's visibility (inside the
// view, not hidden behind colliders), moves the camera's fade value of each flare towards its target,
// builds the quads of all flare elements in geometry jobs of at most 64 elements and draws them with one
// built-in material, switching texture only when the flare texture changes.
#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/Lighting/Flares/Flare.h"

class Camera;
class Material;

class FlareManager
{
public:
    struct FlareEntry
    {
        ColorRGBAf color;
        Vector3f position; // world; the light's direction for a directional flare
        int32_t flareID;   // 0: none
        uint32_t layerMask;
        uint32_t ignoreLayers;
        float brightness;
        float fadeSpeed;
        bool directional;
        bool used;
    };

    enum
    {
        kFlaresPerUpdateJob = 10,
        kElementsPerGeometryJob = 64,
        kVertexStride = 24,
        kChannelMask = 0xd // position, colour, texture coordinate 0
    };

    // One visibility job's input.
    struct UpdateJobData
    {
        const FlareEntry* entries[kFlaresPerUpdateJob];
        float* fades[kFlaresPerUpdateJob];
        Vector3f viewportPoints[kFlaresPerUpdateJob];
        int32_t count;
        float farDistance;
        Vector3f cameraPosition;
        float step; // fade speed multiplier: the frame time while the world plays, else 1
    };

    // What the elements of one flare share in a geometry job.
    struct FlareValues
    {
        float brightness;
        ColorRGBAf color;
        int32_t textureLayout;
        Vector3f cameraSpacePosition;
        float halfTexelX, halfTexelY;
    };

    // One element with its flare's values, as the one-by-one writer takes it.
    struct JobElement : FlareValues
    {
        Flare::FlareElement element;
    };

    // A flare's run of elements in a geometry job: they follow those of the flares before it.
    struct JobFlare : FlareValues
    {
        int32_t elementCount;
        float gamma;  // the brightness as a colour factor
        float dx, dy; // screen direction of a rotating element
    };

    // One geometry job's input, freed by the job.
    struct GeometryJob
    {
        // Nothing set: the elements are copied in as their flares are added (their own defaults
        // written first cost a tenth of a job).
        GeometryJob() {}
        GeometryJobData output; // the device writes the vertex pointer here
        union
        {
            Flare::FlareElement elements[kElementsPerGeometryJob];
        };
        JobFlare flares[kElementsPerGeometryJob];
        Matrix4x4f cameraToWorld;
        int32_t count;      // elements
        int32_t flareCount; // their flares' runs
        int32_t vertexElementCount;
        bool linearColorSpace;
        // The count of unfinished jobs of the one allocation this job lies in, given back by the last
        // of them; null for a job allocated on its own.
        std::atomic<int32_t>* sharedCount;
    };

    // A flare that draws, in entry order: its texture and how many elements it adds.
    struct DrawnFlare
    {
        Texture* texture;
        int32_t elementCount;
    };

    FlareManager();
    ~FlareManager();

    int AddFlare();
    void DeleteFlare(int handle);
    void UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBAf& color, float fadeSpeed, uint32_t layerMask, uint32_t ignoreLayers);
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);

    // Draws the flares for the render manager's current camera.
    void RenderFlares(const Matrix4x4f& worldToCamera);
    // The current camera's visibility and fade update.
    void Update();
    // The fade step of the current frame: fade speed times the frame time while the world plays.
    static float FrameStep();
    static void UpdateJob(UpdateJobData* data);
    static void RenderGeometryJob(GeometryJobData* data);
    // A job's vertices, written in lanes of four elements, or of eight where `wide` asks for them and
    // the processor has AVX2 (the job asks whenever it can): the same bytes either way.
    static void WriteJobVertices(const GeometryJob& job, bool wide, uint8_t* out);
    // A flare's values for its runs in jobs, with what its elements share worked out once however
    // many jobs it spans (the run's element count is the caller's).
    static JobFlare MakeJobFlare(const FlareValues& values);
    // Four vertices of one element (96 bytes), written one field at a time: a job writes the same bytes.
    static void WriteElementVertices(const JobElement& element, const Matrix4x4f& cameraToWorld, bool linearColorSpace,
                                     uint8_t* out);
    // The texture rectangle (umin, vmin, umax, vmax) of an image of an atlas layout.
    static void GetTextureRect(int layout, uint32_t imageIndex, float hx, float hy, float rect[4]);

    // The geometry jobs and drawn flares of the entries visible with the given fades; the caller owns
    // the jobs until they are scheduled (or frees them with FreeGeometryJobs).
    void BuildGeometryJobs(const Matrix4x4f& worldToCamera, const std::vector<float>& fades, float nearClip,
                           bool linearColorSpace, std::vector<GeometryJob*>& jobs, std::vector<DrawnFlare>& drawn) const;
    static void FreeGeometryJobs(std::vector<GeometryJob*>& jobs);
    // `count` (> 0) jobs in one allocation, each freed as it runs (or by FreeGeometryJobs): the last
    // one gives the allocation back.
    static GeometryJob* AllocateGeometryJobs(int count);
    static void ReleaseGeometryJob(GeometryJob* job);

    const std::vector<FlareEntry>& GetEntries() const { return m_Entries; }
    // The camera's fade values, null when it draws no flares.
    const std::vector<float>* GetFades(const Camera& camera) const;

private:
    std::map<const Camera*, std::vector<float> > m_Cameras;
    std::vector<FlareEntry> m_Entries;
    // By instance ID: scripts can find and destroy it; the next render makes it again.
    PPtr<Material> m_Material;
};

FlareManager& GetFlareManager();
// Null before the first use and after the runtime's clean-up: what gives a slot back asks this one.
FlareManager* GetFlareManagerPtr();

// The cameras' services entry: a camera with an enabled flare layer draws its flares.
void RenderLensFlaresForCamera(Camera& camera, const Matrix4x4f& worldToCamera);
