// Halos, lens flares and projectors: the halo manager's records and geometry jobs, the flare manager's
// slots, fades and element jobs (a flare of more than 64 elements spreads over consecutive jobs), the
// texture layouts, the components' registration, the stored forms, and the projector's shape limits
// and queues.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "LightingTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/RaycastInterface.h"
#include "Runtime/Lighting/Flares/Flare.h"
#include "Runtime/Lighting/Flares/FlareManager.h"
#include "Runtime/Lighting/Halos/Halo.h"
#include "Runtime/Lighting/Halos/HaloManager.h"
#include "Runtime/Lighting/Projectors/Projector.h"
#include "Runtime/Textures/RenderTexture.h"

namespace HaloFlareProjectorTestsSupport
{
using namespace LightingTestSupport;

// Fixture for halos, flares and projectors. It registers the extra classes, builds active
// components on game objects and resets the global state the tests touch. Flare entries live in a
// manager that outlasts a single case, so the looping tests clear them between cases.
class EffectsTest : public LightSceneTest
{
protected:
    void RegisterClasses() override
    {
        LightSceneTest::RegisterClasses();
        RegisterClass_NamedObject();
        RegisterClass_Halo();
        RegisterClass_HaloLayer();
        RegisterClass_Flare();
        RegisterClass_LensFlare();
        RegisterClass_FlareLayer();
        RegisterClass_Projector();
        RegisterClass_GlobalGameManager();
        RegisterClass_GraphicsSettings();
        RegisterClass_RenderTexture();
        RegisterClass_Camera();
    }
    void TearDown() override
    {
        // The current camera, the playing flag and the raycast interface are global. The raycast
        // one may still point at a local of the finished test body, so all are reset before the
        // base class tears down.
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->SetCurrentCamera(nullptr);
        SetIsWorldPlaying(false);
        SetRaycastInterface(nullptr);
        LightSceneTest::TearDown();
    }

    // An active game object on the layer with a transform at the position and a reset component.
    template<class T>
    T* MakeOn(const Vector3f& position, int layer = 0)
    {
        // Order matters below: the layer and position are set before the game object is activated
        // and the component awakes, so the component registers with its manager under its final
        // place and layer. The transform is added first because the component depends on it for
        // its position.
        GameObject* go = static_cast<GameObject*>(Object::Produce(1, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetLayer(layer);
        Transform* t = static_cast<Transform*>(Object::Produce(4, 0, kMemBaseObject, kCreateObjectDefault));
        T* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *t);
        t->Reset();
        t->AwakeFromLoad(1);
        t->SetPosition(position);
        go->AddComponentInternal(component);
        component->Reset();
        // The instance IDs of all three objects are noted for the fixture, since nothing else in
        // the test keeps track of them.
        m_SceneObjects.push_back(go->GetInstanceID());
        m_SceneObjects.push_back(t->GetInstanceID());
        m_SceneObjects.push_back(component->GetInstanceID());
        go->Activate();
        component->AwakeFromLoad(0);
        return component;
    }

    // Orthographic, 2 units square, looking along +z from the origin up to 5 units.
    Projector* MakeTwoUnitProjector()
    {
        Projector* projector = MakeOn<Projector>(Vector3f(0, 0, 0));
        projector->SetOrthographic(true);
        projector->SetOrthographicSize(1.0f);
        projector->SetNearClipPlane(0.1f);
        projector->SetFarClipPlane(5.0f);
        return projector;
    }

    // A flare asset of n default elements on a texture.
    Flare* MakeFlare(int elements, Texture* texture)
    {
        Flare* flare = New<Flare>();
        flare->Reset();
        // Exactly `elements` copies of a default element; this count decides how flares spread
        // over geometry jobs.
        flare->GetElements().resize_initialized((size_t)elements, Flare::FlareElement());
        // Instance ID 0 is the null reference, which gives a flare without a texture.
        flare->SetTexture(PPtr<Texture>(texture != nullptr ? texture->GetInstanceID() : 0));
        flare->SetUseFog(false);
        return flare;
    }
    // A registered entry of the flare at the position, fully faded in for a test's fade vector.
    int AddEntry(Flare* flare, const Vector3f& position = Vector3f(0, 0, -10))
    {
        FlareManager& manager = GetFlareManager();
        // The handle is the entry's index in the manager's list, so callers also use it as the
        // index into their own fade vector. The entry itself carries no fade; the caller sets that
        // to 1.
        const int handle = manager.AddFlare();
        manager.UpdateFlare(handle, flare, position, false, 1.0f, ColorRGBAf(1, 1, 1, 1), 3.0f, 1, 6);
        return handle;
    }
    void TearDownFlares()
    {
        FlareManager& manager = GetFlareManager();
        // Frees every slot, used or not. The manager is shared, so entries left behind would be
        // drawn in the next case as well.
        for (size_t i = 0; i < manager.GetEntries().size(); ++i)
            manager.DeleteFlare((int)i);
    }
};

// The job's per-halo fade factor of a white halo at the depth: (255 x e) >> 8.
uint8_t FadedRed(float depth, float size)
{
    // Writes one halo seen from the origin and returns what the fade made of a full red of 255. A
    // factor of 256 gives 255, 128 gives 127, and 1 gives 0.
    HaloManager::Halo halo(1);
    halo.color = ColorRGBA32(255, 255, 255, 255);
    halo.size = size;
    halo.position = Vector3f(0, 0, depth);
    uint8_t vertices[HaloManager::kVerticesPerHalo * HaloManager::kVertexStride];
    HaloManager::WriteHaloVertices(halo, depth, Vector3f(0, 0, 0), false, vertices);
    return vertices[12]; // the colour's red byte of vertex 0
}

// A lens flare as stored, its ignore mask in any version of its bit field.
struct StoredLensFlare
{
    StoredRef<&kStoredGameObjectRefType> gameObject;
    uint8_t enabled = 1;
    StoredRef<&kStoredFlareRefType> flare;
    // These defaults are what a test stores unless it changes them; the mask test changes the mask
    // alone.
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 0);
    float brightness = 1, fadeSpeed = 3;
    StoredBitField ignoreLayers;
    bool directional = false;
    // The stored type name, so that the bytes are read back as the real component.
    static const char* GetTypeString() { return "LensFlare"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The names and the order must match the layout the component reads, because fields are
        // found by them when the data is loaded.
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(enabled, "m_Enabled");
        // Pads after the one-byte flag so that the reference behind it starts aligned; the flag at
        // the end is padded in the same way.
        transfer.Align();
        transfer.Transfer(flare, "m_Flare");
        transfer.Transfer(color, "m_Color");
        transfer.Transfer(brightness, "m_Brightness");
        transfer.Transfer(fadeSpeed, "m_FadeSpeed");
        transfer.Transfer(ignoreLayers, "m_IgnoreLayers");
        transfer.Transfer(directional, "m_Directional");
        transfer.Align();
    }
};

// Stands in for the physics module: it answers every ray with `hits` and remembers the layer mask
// it was asked with, so a test can both place a collider in the way and check the mask.
class RecordingRaycast : public IRaycast
{
public:
    bool Raycast(const Ray&, float, int layerMask, int, RaycastHit& hit) const override
    {
        lastMask = layerMask;
        hit = RaycastHit();
        return hits;
    }
    bool hits = false;
    // Mutable because the interface's Raycast is const.
    mutable int lastMask = 0;
};
} // namespace HaloFlareProjectorTestsSupport

using namespace HaloFlareProjectorTestsSupport;

TEST_F(EffectsTest, HaloHandlesKeepTheListOrderAndGrowFromTheLastRecord)
{
    HaloManager manager;
    EXPECT_EQ(1, manager.AddHalo());
    EXPECT_EQ(2, manager.AddHalo());
    EXPECT_EQ(3, manager.AddHalo());
    // Removing the middle record closes the gap and keeps the order, so handle 3 moves to index 1.
    // From here on a handle is no longer the same as a position.
    manager.DeleteHalo(2, nullptr);
    manager.DeleteHalo(42, nullptr); // unknown: ignored
    ASSERT_EQ(2u, manager.GetHalos().size());
    EXPECT_EQ(1, manager.GetHalos()[0].handle);
    EXPECT_EQ(3, manager.GetHalos()[1].handle);
    // The new handle comes from the last record, 3 + 1, and not from the count, which would give 3
    // and collide with the record still there.
    EXPECT_EQ(4, manager.AddHalo()) << "the last handle + 1";
    // The record is found by its handle, not by index: handle 3 changes the entry at index 1.
    manager.UpdateHalo(3, Vector3f(1, 2, 3), ColorRGBA32(1, 2, 3, 4), 7.0f, 256, nullptr);
    EXPECT_EQ(Vector3f(1, 2, 3), manager.GetHalos()[1].position);
    EXPECT_EQ(7.0f, manager.GetHalos()[1].size);
    EXPECT_EQ(256u, manager.GetHalos()[1].layers);
}

// A job takes at most 64 halos and a halo has 21 vertices, so a full job has 64 * 21 = 1344. With
// 65 halos the last one goes into a second job of 21.
TEST_F(EffectsTest, HalosGoOutInJobsOf64WithTwentyOneVerticesEach)
{
    struct Case
    {
        int visible;
        std::vector<uint32_t> jobVertices;
    };
    const Case cases[] = {{64, {1344}}, {65, {1344, 21}}, {1, {21}}};
    for (const Case& c : cases)
    {
        HaloManager manager;
        for (int i = 0; i < c.visible; ++i)
        {
            const int h = manager.AddHalo();
            // Depths start at 10 with size 1, well beyond the distance at which a halo is dropped.
            manager.UpdateHalo(h, Vector3f(0, 0, 10.0f + i), ColorRGBA32(255, 255, 255, 255), 1.0f, 1, nullptr);
        }
        // Another layer, and one closer than its size: both skipped.
        manager.UpdateHalo(manager.AddHalo(), Vector3f(0, 0, 10), ColorRGBA32(255, 255, 255, 255), 1.0f, 2, nullptr);
        // At depth 0.5 a halo of size 1 is nearer than its own size. If it or the one on layer
        // mask 2 were kept, the vertex counts would grow by 21 each.
        manager.UpdateHalo(manager.AddHalo(), Vector3f(0, 0, 0.5f), ColorRGBA32(255, 255, 255, 255), 1.0f, 1, nullptr);
        // A camera at the origin looking along +z: camera space looks along -z.
        Matrix4x4f worldToCamera;
        worldToCamera.SetScale(Vector3f(1, 1, -1));
        std::vector<GeometryJobInstruction> jobs;
        // The mask 1 is the camera's layers; a halo on mask 2 shares no bit with it and is
        // skipped.
        manager.BuildGeometryJobs(worldToCamera, 1u, 7, false, jobs);
        std::vector<uint32_t> vertices;
        for (GeometryJobInstruction& in : jobs)
        {
            vertices.push_back(in.vertexCount);
            // The stride is 24 bytes: three position floats, four colour bytes from byte 12 on,
            // and eight bytes more.
            EXPECT_EQ(24u, in.vertexStride);
            // Each job owns its buffer, so it has to be run even though the test needs only the
            // counts; otherwise the buffer would leak.
            HaloManager::RenderGeometryJob(in.data); // no memory handed out: frees its buffer
        }
        EXPECT_EQ(c.jobVertices, vertices) << c.visible << " visible";
    }
}

TEST_F(EffectsTest, HalosFadeOverTheLastSizeBeforeTheirCutOff)
{
    // The fade runs from nothing at one size deep to full at two sizes. At 1.5 sizes the factor is
    // 128 and (255 * 128) >> 8 = 127, which is why the comparison allows a difference of 1.
    const struct
    {
        float depthInSizes;
        int red;
    } cases[] = {{-1.0f, 0}, {-1.5f, 128}, {-2.0f, 255}, {-5.0f, 255}};
    for (const auto& c : cases)
        EXPECT_NEAR(c.red, FadedRed(c.depthInSizes * 2.0f, 2.0f), 1) << c.depthInSizes << " sizes deep";
    // At the cut-off the factor is held at its minimum of 1, and (255 * 1) >> 8 is 0.
    EXPECT_EQ(0, FadedRed(-2.0f, 2.0f)) << "1/256 of 255";
    // Stored sizes the fade cannot divide by: the factor stays within 1 to 256 (no int holds the quotient).
    const struct
    {
        float depth, size;
        int red;
    } unbounded[] = {{1.0f, -1.0f, 255}, {1.0f, -1e-30f, 255}, {1.0f, 0.0f, 0}, {1.0f, NAN, 0}, {-1.0f, INFINITY, 0}};
    for (const auto& c : unbounded)
        EXPECT_EQ(c.red, FadedRed(c.depth, c.size)) << c.size << " at " << c.depth;
}

// A basis built from the view direction and the world's up vector breaks down when the two are
// parallel, as their cross product is zero. A halo straight overhead needs another way to find its
// sideways axis.
TEST_F(EffectsTest, AHaloStraightAboveTheCameraStillGetsABasis)
{
    HaloManager::Halo halo(1);
    halo.position = Vector3f(0, 10, 0);
    halo.size = 1.0f;
    // Six floats are one 24-byte vertex, so vertex 2 starts at float 12.
    float vertices[HaloManager::kVerticesPerHalo * 6];
    HaloManager::WriteHaloVertices(halo, -10.0f, Vector3f(0, 0, 0), false, reinterpret_cast<uint8_t*>(vertices));
    // Vertex 2 is P - R: one size from the centre, in the plane facing the camera (y stays 10).
    const Vector3f left(vertices[12], vertices[13], vertices[14]);
    EXPECT_TRUE(std::isfinite(left.x) && std::isfinite(left.z));
    // The offset must be exactly one size long, which a zero or unnormalised axis would fail.
    EXPECT_NEAR(1.0f, Magnitude(left - halo.position), 1e-5f);
    EXPECT_NEAR(10.0f, left.y, 1e-5f);
}

TEST_F(EffectsTest, AHaloComponentRegistersItsLayerBitAndFollowsItsTransform)
{
    // Layer 8 is registered as the bit 1 << 8 = 256.
    Halo* halo = MakeOn<Halo>(Vector3f(1, 2, 3), 8);
    ASSERT_NE(0, halo->GetHandle());
    const HaloManager::Halo& record = GetHaloManager().GetHalos().back();
    EXPECT_EQ(256u, record.layers);
    EXPECT_EQ(5.0f, record.size);
    EXPECT_EQ(ColorRGBA32(128, 128, 128, 255), record.color);
    // Moving the transform alone has to update the manager's record; nothing is called on the
    // halo. The record is fetched anew afterwards instead of through the earlier reference.
    static_cast<Transform*>(halo->GetGameObjectPtr()->QueryComponentTransform())->SetPosition(Vector3f(4, 5, 6));
    EXPECT_EQ(Vector3f(4, 5, 6), GetHaloManager().GetHalos().back().position);
    halo->SetEnabled(false);
    // A halo's handle of 0 means unregistered, as handles start at 1.
    EXPECT_EQ(0, halo->GetHandle());
    EXPECT_TRUE(GetHaloManager().GetHalos().empty());
}

TEST_F(EffectsTest, ALensFlareRegistersItsDefaultsAndReusesFreeSlots)
{
    LensFlare* lensFlare = MakeOn<LensFlare>(Vector3f(1, 2, 3), 8);
    const int handle = lensFlare->GetHandle();
    ASSERT_GE(handle, 0);
    const FlareManager::FlareEntry& entry = GetFlareManager().GetEntries()[(size_t)handle];
    EXPECT_EQ(1.0f, entry.brightness);
    EXPECT_EQ(3.0f, entry.fadeSpeed);
    EXPECT_EQ(256u, entry.layerMask);
    // 6 is binary 110, so layers 1 and 2 are ignored by default when a ray looks for something
    // hiding the flare.
    EXPECT_EQ(6u, entry.ignoreLayers);
    lensFlare->SetBrightness(0.25f);
    EXPECT_EQ(0.25f, GetFlareManager().GetEntries()[(size_t)handle].brightness);
    static_cast<Transform*>(lensFlare->GetGameObjectPtr()->QueryComponentTransform())->SetPosition(Vector3f(7, 8, 9));
    EXPECT_EQ(Vector3f(7, 8, 9), GetFlareManager().GetEntries()[(size_t)handle].position);
    lensFlare->SetEnabled(false);
    // Here -1 means unregistered, unlike the halo's 0, because a flare handle is a slot index and
    // 0 is a valid slot.
    EXPECT_EQ(-1, lensFlare->GetHandle());
    // The slot stays in the list and is merely marked unused, so the handles of other flares do
    // not shift. Enabling the flare again takes the same slot back.
    EXPECT_FALSE(GetFlareManager().GetEntries()[(size_t)handle].used);
    lensFlare->SetEnabled(true);
    EXPECT_EQ(handle, lensFlare->GetHandle()) << "the first free slot";
    lensFlare->SetEnabled(false);
}

// At 60 frames per second and a speed of 3 a frame adds 3 / 60 = 0.05, so fading in takes 20
// frames. Fading out at half speed takes 0.025 a frame and 40 frames. When not playing, the step
// is 1, and changes of 3 and 1.5 finish in one frame.
TEST_F(EffectsTest, FadesMoveAtTheFadeSpeedInAndAtHalfOfItOut)
{
    struct Case
    {
        const char* what;
        bool playing;
        float deltaTime;
        int framesIn, framesOut;
    };
    // Not playing: the step is the fade speed itself.
    const Case cases[] = {{"60 fps", true, 1.0f / 60.0f, 20, 40}, {"not playing", false, 1.0f / 60.0f, 1, 1}};
    for (const Case& c : cases)
    {
        FlareManager::FlareEntry entry = FlareManager::FlareEntry();
        entry.fadeSpeed = 3.0f;
        entry.used = true;
        float fade = 0.0f;
        // One frame of the update job for a single entry. The job data is allocated for every call
        // and not released here, so it must not be reused after UpdateJob. The fade lives outside
        // and carries over from frame to frame.
        auto frame = [&](const Vector3f& viewport) {
            FlareManager::UpdateJobData* data = OSTRA_NEW(FlareManager::UpdateJobData, kMemTempJobAlloc)();
            data->count = 1;
            data->entries[0] = &entry;
            data->fades[0] = &fade;
            data->viewportPoints[0] = viewport;
            data->farDistance = 100.0f;
            data->cameraPosition = Vector3f(0, 0, 0);
            data->step = c.playing ? c.deltaTime : 1.0f;
            FlareManager::UpdateJob(data);
        };
        int frames = 0;
        // The cap of 100 frames turns a fade that never arrives into a failed count rather than an
        // endless loop.
        while (fade < 1.0f && frames < 100)
            frame(Vector3f(0.5f, 0.5f, 10.0f)), ++frames;
        EXPECT_EQ(c.framesIn, frames) << c.what;
        frames = 0;
        // Out to what rounding of the steps leaves: nothing a byte of colour shows.
        while (fade > 1e-6f && frames < 100)
            frame(Vector3f(0.0f, 0.5f, 10.0f)), ++frames; // on the viewport's edge: off-screen
        EXPECT_EQ(c.framesOut, frames) << c.what;
    }
}

TEST_F(EffectsTest, TheViewportEdgeTheFarPlaneAndAHitHideAFlare)
{
    RecordingRaycast raycast;
    SetRaycastInterface(&raycast);
    const struct
    {
        const char* what;
        Vector3f viewport;
        bool hit;
        // The fade expected after one update from 0.5. With speed and step both 1, a visible flare
        // gains 1 and stops at 1, while a hidden one loses 0.5 and reaches exactly 0.
        float fade;
    } cases[] = {{"inside", {0.5f, 0.5f, 10}, false, 1},  {"x = 1", {1.0f, 0.5f, 10}, false, 0},
                 {"y = 0", {0.5f, 0.0f, 10}, false, 0},   {"beyond far", {0.5f, 0.5f, 100}, false, 0},
                 {"behind a collider", {0.5f, 0.5f, 10}, true, 0}};
    for (const auto& c : cases)
    {
        raycast.hits = c.hit;
        FlareManager::FlareEntry entry = FlareManager::FlareEntry();
        entry.fadeSpeed = 1.0f;
        entry.ignoreLayers = 6;
        entry.position = Vector3f(0, 0, 10);
        entry.used = true;
        float fade = 0.5f;
        FlareManager::UpdateJobData* data = OSTRA_NEW(FlareManager::UpdateJobData, kMemTempJobAlloc)();
        data->count = 1;
        data->entries[0] = &entry;
        data->fades[0] = &fade;
        data->viewportPoints[0] = c.viewport;
        // The case at depth 100 lies exactly on the far distance and counts as beyond it, just as
        // 0 and 1 on the viewport count as outside.
        data->farDistance = 100.0f;
        data->cameraPosition = Vector3f(0, 0, 0);
        data->step = 1.0f;
        FlareManager::UpdateJob(data);
        EXPECT_EQ(c.fade, fade) << c.what;
    }
    // The last case is the one hidden by a collider, so this is the mask of a ray that was really
    // cast: all layers but 1 and 2.
    EXPECT_EQ(~6, raycast.lastMask) << "the ignored layers' colliders do not hide it";
}

// A job holds up to 64 elements. A flare that does not fit in what is left of a job starts a new
// one: 40 + 40 exceeds 64 and gives two jobs, although 24 places stay free in the first. A flare
// is split only when it is longer than a whole job, as with 100 = 64 + 36.
TEST_F(EffectsTest, FlareElementsFillJobsOf64AndALongFlareSpreadsOverSeveral)
{
    Texture2D* a = NewTexture(4, 4);
    Texture2D* b = NewTexture(4, 4);
    struct Case
    {
        const char* what;
        std::vector<int> flares;
        std::vector<int> jobElements;
        std::vector<std::vector<int> > jobRuns; // each job's runs of one flare's elements
    };
    const Case cases[] = {{"two of 40", {40, 40}, {40, 40}, {{40}, {40}}},
                          {"three of 20", {20, 20, 20}, {60}, {{20, 20, 20}}},
                          {"one of 100", {100}, {64, 36}, {{64}, {36}}},
                          {"20 then 100: a new job first", {20, 100}, {20, 64, 36}, {{20}, {64}, {36}}}};
    for (const Case& c : cases)
    {
        std::vector<float> fades;
        for (int n : c.flares)
        {
            const size_t handle = (size_t)AddEntry(MakeFlare(n, a));
            // The fade vector runs parallel to the manager's entries, so it grows with them; slots
            // without a flare of this case keep fade 0.
            fades.resize(GetFlareManager().GetEntries().size(), 0.0f);
            fades[handle] = 1.0f;
        }
        std::vector<FlareManager::GeometryJob*> jobs;
        std::vector<FlareManager::DrawnFlare> drawn;
        Matrix4x4f worldToCamera;
        worldToCamera.SetScale(Vector3f(1, 1, -1));
        GetFlareManager().BuildGeometryJobs(worldToCamera, fades, 0.3f, false, jobs, drawn);
        std::vector<int> elements;
        std::vector<std::vector<int> > runs;
        for (FlareManager::GeometryJob* job : jobs)
        {
            elements.push_back(job->count);
            runs.emplace_back();
            for (int f = 0; f < job->flareCount; ++f)
                runs.back().push_back(job->flares[f].elementCount);
        }
        EXPECT_EQ(c.jobElements, elements) << c.what;
        EXPECT_EQ(c.jobRuns, runs) << c.what;
        // One drawn record per flare, however many jobs its elements cover.
        EXPECT_EQ(c.flares.size(), drawn.size()) << c.what;
        FlareManager::FreeGeometryJobs(jobs);
        TearDownFlares();
    }

    // Textures A, B, A: three runs of one texture each.
    std::vector<float> fades;
    // The same texture comes up again after another one. Three changes show that the flares are
    // drawn in entry order and not grouped by texture, which would give two.
    for (Texture2D* texture : {a, b, a})
    {
        const size_t handle = (size_t)AddEntry(MakeFlare(1, texture));
        fades.resize(GetFlareManager().GetEntries().size(), 0.0f);
        fades[handle] = 1.0f;
    }
    std::vector<FlareManager::GeometryJob*> jobs;
    std::vector<FlareManager::DrawnFlare> drawn;
    GetFlareManager().BuildGeometryJobs(Matrix4x4f::identity, fades, 0.3f, false, jobs, drawn);
    int runs = 0;
    const Texture* previous = nullptr;
    // Starting from null makes the first texture count as a change too.
    for (const FlareManager::DrawnFlare& d : drawn)
        runs += d.texture != previous ? 1 : 0, previous = d.texture;
    EXPECT_EQ(3, runs);
    FlareManager::FreeGeometryJobs(jobs);
    TearDownFlares();
}

TEST_F(EffectsTest, AFlareWithoutTextureOrAssetIsNotDrawn)
{
    // Both entries are registered and fully faded in, so the missing texture or asset is the one
    // reason left for drawing nothing.
    const size_t withoutTexture = (size_t)AddEntry(MakeFlare(2, nullptr));
    const size_t withoutAsset = (size_t)AddEntry(nullptr);
    std::vector<float> fades(GetFlareManager().GetEntries().size(), 0.0f);
    fades[withoutTexture] = fades[withoutAsset] = 1.0f;
    std::vector<FlareManager::GeometryJob*> jobs;
    std::vector<FlareManager::DrawnFlare> drawn;
    GetFlareManager().BuildGeometryJobs(Matrix4x4f::identity, fades, 0.3f, false, jobs, drawn);
    EXPECT_TRUE(jobs.empty());
    EXPECT_TRUE(drawn.empty());
    TearDownFlares();
}

TEST_F(EffectsTest, TextureLayoutsCutTheAtlasIntoImages)
{
    // The two insets differ so that a mix-up of the axes changes the result.
    const float hx = 0.01f, hy = 0.02f;
    // The insets keep filtering from reaching the neighbouring image. Layout 3 is a two by two
    // grid: image 3 is its right column and second row, so 0.5 to 1 on both axes less the inset.
    // Layout 2 is one image over the whole texture. In layout 1, image 1 has no inset at its low
    // corner.
    const struct
    {
        int layout;
        uint32_t image;
        float rect[4]; // umin, vmin, umax, vmax
    } cases[] = {{3, 3, {0.5f + hx, 0.5f + hy, 1 - hx, 1 - hy}}, {2, 0, {hx, hy, 1 - hx, 1 - hy}},
                 {0, 0, {hx, hy, 1 - hx, 0.5f - hy}},           {0, 2, {0.5f + hx, 0.5f + hy, 1 - hx, 0.75f - hy}},
                 {1, 1, {0, 0.5f, 0.5f - hx, 0.75f - hy}},       {1, 4, {0.75f + hx, 0.5f + hy, 1 - hx, 0.625f - hy}}};
    for (const auto& c : cases)
    {
        float rect[4];
        FlareManager::GetTextureRect(c.layout, c.image, hx, hy, rect);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(c.rect[i], rect[i], 1e-6f) << "layout " << c.layout << " image " << c.image << " corner " << i;
    }
    // A huge image index continues the grid's formulas and stays finite.
    float rect[4];
    // The image index is stored data without an upper limit here, so the largest value must not
    // lead to an infinite or NaN rectangle.
    FlareManager::GetTextureRect(3, 0xFFFFFFFFu, hx, hy, rect);
    EXPECT_TRUE(std::isfinite(rect[0]) && std::isfinite(rect[3]));
}

TEST_F(EffectsTest, AnElementAtPositionOneLiesOnTheViewAxis)
{
    FlareManager::JobElement e = FlareManager::JobElement();
    // An element's position runs along the line from the flare at 0 to the view axis at 1. The
    // flare at (3, 4, -10) thus puts this element at (0, 0, -10), with its depth unchanged.
    e.element.m_Position = 1.0f;
    e.element.m_Size = 1.0f;
    e.brightness = 1.0f;
    e.color = ColorRGBAf(1, 1, 1, 1);
    e.textureLayout = 2;
    e.cameraSpacePosition = Vector3f(3, 4, -10);
    float vertices[4 * 6];
    FlareManager::WriteElementVertices(e, Matrix4x4f::identity, false, reinterpret_cast<uint8_t*>(vertices));
    // The quad's centre: the mean of its corners.
    Vector3f centre(0, 0, 0);
    // Averaging the four corners removes size and rotation, which leaves the element's place
    // alone.
    for (int v = 0; v < 4; ++v)
        centre += Vector3f(vertices[v * 6], vertices[v * 6 + 1], vertices[v * 6 + 2]) * 0.25f;
    EXPECT_NEAR(0.0f, centre.x, 1e-5f);
    EXPECT_NEAR(0.0f, centre.y, 1e-5f);
    EXPECT_NEAR(-10.0f, centre.z, 1e-5f);
}

// WriteElementVertices is the reference here and the batched writer must match it bit for bit.
// Whoever changes the arithmetic of one of them, even just the order of operations, has to change
// the other in the same way.
TEST_F(EffectsTest, AFlareGeometryJobWritesTheBytesOfItsElementsWrittenOneByOne)
{
    // Jobs of mixed elements (runs of one flare's elements and single ones, every flag, atlas layouts,
    // odd sizes, NaN and huge values, a place on the view axis, one straight below the camera) under a
    // turned and moved camera, full and with a count off the groups of four and eight, in both colour
    // spaces. The runs are three elements each (no group of a run is full), or of lengths that give
    // runs of whole groups, of several groups and of tails beside them.
    Matrix4x4f cameraToWorld;
    // The quaternion's components are rounded, so it is normalised to make the matrix a pure
    // rotation and shift.
    cameraToWorld.SetTRS(Vector3f(3, -2, 7), Normalize(Quaternionf(0.2f, 0.5f, -0.1f, 0.83f)), Vector3f(1, 1, 1));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Seen from an element at the flare itself (position 0), this place lies straight below the camera:
    // the facing basis of a vertical view takes its slow path.
    Vector3f below;
    // A rotation's inverse is its transpose, so row 1 times -5 is the camera-space vector that the
    // matrix turns into (0, -5, 0) relative to the camera.
    for (int i = 0; i < 3; ++i)
        below[i] = -5.0f * cameraToWorld.Get(1, i);
    const Vector3f places[] = {Vector3f(2, 3, -20), Vector3f(0, 0, -5), Vector3f(-7, 0.5f, -1), Vector3f(nan, 1, -3),
                               Vector3f(1e30f, 2, -4), below};
    // There are six brightnesses and places but seven layouts, so the layout moves on by one
    // against the others after each round and the pairings vary.
    const float brightness[] = {0.8f, 0.002f, 1.0f, 3.5f, 0.0f, nan};
    const int layouts[] = {-1, 0, 1, 2, 3, 4, 5};
    // The mixed lengths add up to 66. With 64 elements the last run is cut from 5 to 3, with 61
    // the first seven runs fit exactly, and with 3 a single run is left that is shorter than a
    // group.
    const std::vector<int> runLengths[] = {{3}, {8, 1, 16, 13, 4, 17, 2, 5}};
    for (const std::vector<int>& lengths : runLengths)
        for (int count : {64, 61, 3})
            for (bool linear : {false, true})
            {
                // Each element's flare (its run) in order.
                std::vector<int> flareOf((size_t)count);
                // `left` counts what remains of the current run. When it reaches 0 the next length
                // is taken, going round the list, and the flare's number goes up, so a number
                // never comes back later.
                for (int i = 0, flare = 0, left = lengths[0]; i < count; ++i)
                {
                    if (left == 0)
                        left = lengths[(size_t)++flare % lengths.size()];
                    flareOf[(size_t)i] = flare, --left;
                }
                std::vector<FlareManager::JobElement> elements((size_t)count);
                for (int i = 0; i < count; ++i)
                {
                    FlareManager::JobElement& e = elements[(size_t)i];
                    const int flare = flareOf[(size_t)i]; // a run's elements share its place and brightness
                    e.element = Flare::FlareElement();
                    e.element.m_ImageIndex = (uint32_t)(i * 7 % 19);
                    // The uneven divisors keep the special values from lining up with the groups
                    // of four or eight, so ordinary and odd elements meet within one group.
                    e.element.m_Position = i % 5 == 1 ? 0.0f : -0.5f + 0.17f * (float)(i % 15);
                    e.element.m_Size = i % 11 == 5 ? nan : 0.2f + 0.13f * (float)(i % 9);
                    e.element.m_Color = ColorRGBAf(0.1f * (float)(i % 12), 1.3f - 0.1f * (float)(i % 5), i % 13 == 2 ? nan : 0.5f,
                                                   i % 4 == 0 ? -0.2f : 0.75f);
                    // The four lowest bits of the index switch the four flags, so any 16 elements
                    // in a row cover all combinations.
                    e.element.m_UseLightColor = (i & 1) != 0;
                    e.element.m_Rotate = (i & 2) != 0;
                    e.element.m_Zoom = (i & 4) != 0;
                    e.element.m_Fade = (i & 8) != 0;
                    e.brightness = brightness[flare % 6];
                    // The red, green and blue factors and the element colours include values above
                    // 1, below 0 and NaN, so limiting to a colour byte must also agree between the
                    // writers.
                    e.color = ColorRGBAf(0.9f, 0.6f, 1.7f, 0.4f);
                    e.textureLayout = layouts[flare % 7];
                    e.cameraSpacePosition = places[flare % 6];
                    e.halfTexelX = 1.0f / 512, e.halfTexelY = 1.0f / 256;
                }
                // The job holds each flare's values once, then its elements.
                FlareManager::GeometryJob* job = OSTRA_NEW(FlareManager::GeometryJob, kMemTempJobAlloc);
                // The job is allocated without initial values, and flareCount is counted up from 0
                // below, so the memory has to be cleared first.
                std::memset(static_cast<void*>(job), 0, sizeof(*job));
                job->cameraToWorld = cameraToWorld;
                job->count = job->vertexElementCount = count;
                job->linearColorSpace = linear;
                for (int i = 0; i < count; ++i)
                {
                    if (i == 0 || flareOf[(size_t)i] != flareOf[(size_t)i - 1])
                    {
                        // A new flare record starts wherever the run changes. Its values come from
                        // the run's first element, which is enough because the elements of a run
                        // share place, brightness and layout.
                        FlareManager::JobFlare& flare = job->flares[job->flareCount++];
                        flare = FlareManager::MakeJobFlare(elements[(size_t)i]);
                        // Counting from i to the end gives the run's length, as a run's number
                        // occurs nowhere else.
                        flare.elementCount = (int32_t)std::count(flareOf.begin() + i, flareOf.end(), flareOf[(size_t)i]);
                    }
                    job->elements[i] = elements[(size_t)i].element;
                }
                std::vector<uint8_t> expected((size_t)count * 4 * FlareManager::kVertexStride);
                for (int i = 0; i < count; ++i)
                    FlareManager::WriteElementVertices(elements[(size_t)i], cameraToWorld, linear,
                                                       expected.data() + (size_t)i * 4 * FlareManager::kVertexStride);
                // In lanes, then as the job runs (which frees it).
                for (const char* writer : {"lanes", "job"})
                {
                    std::vector<uint8_t> written(expected.size() + 96, 0xAB); // a guard past the last element
                    // The lanes writer has to come first, since running the job frees it and
                    // nothing may read the job after that.
                    if (writer[0] == 'j')
                    {
                        job->output.vertexData = written.data();
                        FlareManager::RenderGeometryJob(&job->output);
                    }
                    else
                        FlareManager::WriteJobVertices(*job, written.data());
                    // Bytes are compared instead of floats because NaN never equals itself, and
                    // going element by element names the one that differs.
                    for (int i = 0; i < count; ++i)
                        EXPECT_EQ(0, std::memcmp(expected.data() + (size_t)i * 96, written.data() + (size_t)i * 96, 96))
                            << "element " << i << " of " << count << (linear ? ", linear, " : ", gamma, ") << writer
                            << (lengths.size() == 1 ? ", runs of three" : ", runs of mixed lengths");
                    // The guard is as long as one element, so a writer that rounds the count up to
                    // a whole group is caught when it writes past the end.
                    EXPECT_EQ(std::vector<uint8_t>(96, 0xAB), std::vector<uint8_t>(written.end() - 96, written.end()))
                        << count << ", " << writer;
                }
            }
}

TEST_F(EffectsTest, StoredFlaresKeepTheirElementCountAndLensFlaresWidenOldMasks)
{
    Flare* flare = New<Flare>();
    flare->Reset();
    flare->GetElements().clear();
    dynamic_array<uint8_t> bytes = TestSupport::WriteObjectStreamed<false>(*flare);
    Flare* copy = New<Flare>();
    // The reading object must start with something, or a reader that ignores an empty list would
    // pass unnoticed.
    copy->Reset(); // one default element, replaced by the stored none
    TestSupport::ReadObjectStreamed<false>(bytes, *copy);
    EXPECT_EQ(0u, copy->GetElements().size());

    const struct
    {
        int version;
        // A version 1 mask of 0x20 gains the upper 16 bits when read, while 0x10 stays as stored.
        // A version 2 mask is taken as it is, so 0x20 keeps its value there.
        uint32_t stored, read;
    } masks[] = {{1, 0x20, 0xFFFF0020u}, {1, 0x10, 0x10}, {2, 0x20, 0x20}};
    for (const auto& m : masks)
    {
        StoredLensFlare stored;
        stored.ignoreLayers.version = m.version;
        stored.ignoreLayers.bits = m.stored;
        LensFlare* lensFlare = New<LensFlare>();
        ReadStoredObject(stored, *lensFlare);
        EXPECT_EQ(m.read, lensFlare->GetIgnoreLayers()) << "version " << m.version << " mask " << m.stored;
    }
}

TEST_F(EffectsTest, ProjectorShapesArePushedOffTheirDegenerateValues)
{
    struct Case
    {
        const char* what;
        bool ortho;
        float nearIn, farIn, fovIn;
        float nearOut, farOut, fovOut;
    };
    // Orthographic far planes are kept 0.01 from the near plane on the side they are on: 2 becomes
    // 2.01 and 1.995 becomes 1.99, while 1 may stay. A perspective near plane is at least 0.01 and
    // its far plane lies at least 0.01 beyond, so 5 and 1 become 5 and 5.01. A tiny field of view
    // grows to 1e-8 and keeps its sign, with -0 counted as positive.
    const Case cases[] = {{"ortho near = far", true, 2, 2, 60, 2, 2.01f, 60},
                          {"ortho far a little below near", true, 2, 1.995f, 60, 2, 1.99f, 60},
                          {"ortho far well below near stays", true, 2, 1, 60, 2, 1, 60},
                          {"perspective near 0", false, 0, 0, 60, 0.01f, 0.02f, 60},
                          {"perspective far below near", false, 5, 1, 60, 5, 5.01f, 60},
                          {"field of view 0", false, 1, 10, 0.0f, 1, 10, 1e-8f},
                          {"field of view -0", false, 1, 10, -0.0f, 1, 10, 1e-8f},
                          {"field of view -1e-9", false, 1, 10, -1e-9f, 1, 10, -1e-8f}};
    for (const Case& c : cases)
    {
        Projector* projector = New<Projector>();
        projector->Reset();
        projector->SetOrthographic(c.ortho);
        projector->SetNearClipPlane(c.nearIn);
        projector->SetFarClipPlane(c.farIn);
        projector->SetFieldOfView(c.fovIn);
        // All three values are set first because the far limit depends on the near plane and on
        // the projection type.
        projector->CheckConsistency();
        EXPECT_FLOAT_EQ(c.nearOut, projector->GetNearClipPlane()) << c.what;
        EXPECT_FLOAT_EQ(c.farOut, projector->GetFarClipPlane()) << c.what;
        EXPECT_EQ(c.fovOut, projector->GetFieldOfView()) << c.what;
        EXPECT_FALSE(std::signbit(projector->GetFieldOfView()) && c.fovOut > 0) << c.what;
    }
}

TEST_F(EffectsTest, ProjectorsListUnderTheirMaterialsQueue)
{
    // A queue of 2000 is moved to 2501, but 2450 stays although it is lower than 2501, so the rule
    // is not a plain minimum. Without a material the projector is listed at 2501.
    const struct
    {
        int materialQueue; // -1: no material
        int listed;
    } cases[] = {{2000, 2501}, {3000, 3000}, {2450, 2450}, {-1, 2501}};
    for (const auto& c : cases)
    {
        Material* material = nullptr;
        if (c.materialQueue >= 0)
        {
            material = New<Material>();
            material->Reset();
            material->SetCustomRenderQueue(c.materialQueue);
        }
        EXPECT_EQ(c.listed, Projector::RenderQueueFor(material)) << c.materialQueue;
    }
}

TEST_F(EffectsTest, ProjectorMatricesMapTheFrustumIntoTextureAndDepthRanges)
{
    Projector* projector = MakeOn<Projector>(Vector3f(0, 0, 0));
    projector->SetOrthographic(true);
    // The size is half the height, so the frustum reaches from -2 to 2. That is why (2, 2) maps to
    // the texture's corner: 0.5 + 2 / 4 = 1.
    projector->SetOrthographicSize(2.0f);
    projector->SetNearClipPlane(1.0f);
    projector->SetFarClipPlane(5.0f);
    ProjectorRenderSettings settings;
    projector->SetupProjectorSettings(nullptr, settings);
    // A point at the frustum's centre line, halfway in depth: the texture's centre.
    const Vector3f centre = settings.projectorMatrix.MultiplyPoint3(Vector3f(0, 0, 3));
    EXPECT_NEAR(0.5f, centre.x, 1e-5f);
    EXPECT_NEAR(0.5f, centre.y, 1e-5f);
    // Its corner at the top right: (1, 1).
    const Vector3f corner = settings.projectorMatrix.MultiplyPoint3(Vector3f(2, 2, 3));
    EXPECT_NEAR(1.0f, corner.x, 1e-5f);
    EXPECT_NEAR(1.0f, corner.y, 1e-5f);
    // The distance matrix measures from the projector to the far plane, 3 / 5 = 0.6. The clip
    // matrix measures from near to far, (3 - 1) / (5 - 1) = 0.5.
    EXPECT_NEAR(3.0f / 5.0f, settings.distanceMatrix.MultiplyPoint3(Vector3f(0, 0, 3)).x, 1e-5f);
    EXPECT_NEAR(0.5f, settings.clipMatrix.MultiplyPoint3(Vector3f(0, 0, 3)).x, 1e-5f);
    // The settings were made without a material, so there is no pass to draw.
    EXPECT_EQ(0, settings.passCount);
}

// Per camera a projector makes its node only with a material, on a layer the camera sees, without a
// replacement shader, and with receivers: the renderer nodes its frustum meets outside its ignored layers.
TEST_F(EffectsTest, AProjectorsNodeListsTheReceiversItsFrustumMeets)
{
    Camera* camera = MakeOn<Camera>(Vector3f(0, 0, -10));
    // PrepareRenderNode is given no camera, so the current one must be set first; its culling mask
    // and replacement shader decide about the node.
    GetRenderManager().SetCurrentCamera(camera);
    Material* material = New<Material>();
    material->Reset();
    Projector* projector = MakeTwoUnitProjector();
    struct Receiver
    {
        Vector3f centre;
        int layer;
    };
    // Inside on layer 0, inside on layer 8, beside the frustum, behind the projector.
    const Receiver receivers[] = {{{0, 0, 2}, 0}, {{0.5f, 0, 3}, 8}, {{4, 0, 2}, 0}, {{0, 0, -2}, 0}};
    struct Case
    {
        const char* what;
        bool withMaterial;
        uint32_t cullingMask, ignoreLayers;
        bool replacement;
        std::vector<int32_t> received; // empty: no node
    };
    // The expected receivers are node indices. The projector is on layer 0, so the camera mask ~1
    // hides it, and a projector left with no receivers makes no node either.
    const Case cases[] = {{"both inside", true, ~0u, 0, false, {0, 1}},
                          {"layer 8 ignored", true, ~0u, 1u << 8, false, {0}},
                          {"layers 0 and 8 ignored", true, ~0u, 1u | (1u << 8), false, {}},
                          {"no material", false, ~0u, 0, false, {}},
                          {"a camera without the projector's layer", true, ~1u, 0, false, {}},
                          {"a replacement-shader camera", true, ~0u, 0, true, {}}};
    Shader* replacement = New<Shader>();
    replacement->Reset();
    for (const Case& c : cases)
    {
        // A new queue for each case. Its end at the close of the loop body releases the projector
        // node, which the reference count after the loop depends on.
        RenderNodeQueue queue(kMemTempAlloc);
        dynamic_array<RenderNode>& nodes = queue.GetNodesInternal();
        // Four receivers and one free place at index 4 for the projector's node. The resize leaves
        // the memory undefined, so it is cleared before fields are set one at a time.
        nodes.resize_uninitialized(5);
        std::memset(static_cast<void*>(nodes.data()), 0, sizeof(RenderNode) * nodes.size());
        for (int i = 0; i < 4; ++i)
        {
            nodes[i].layer = receivers[i].layer;
            nodes[i].rendererData.transformInfo.worldAABB = AABB(receivers[i].centre, Vector3f(0.2f, 0.2f, 0.2f));
        }
        // The projector's place is not counted yet, so it cannot turn up among its own receivers.
        queue.SetNodeCount(4);
        camera->SetCullingMask(c.cullingMask);
        projector->SetMaterial(PPtr<Material>(c.withMaterial ? material->GetInstanceID() : 0));
        projector->SetIgnoreLayers(c.ignoreLayers);
        camera->SetReplacementShader(c.replacement ? replacement : nullptr, "");
        PerThreadPageAllocator allocator(queue.GetPageAllocator());
        const bool made = Projector::PrepareRenderNode(2501, 4, projector, queue, allocator);
        // Taken off at once, so the next case starts with a camera without a replacement.
        camera->SetReplacementShader(nullptr, "");
        EXPECT_EQ(!c.received.empty(), made) << c.what;
        if (!made)
            continue;
        const RenderNode& node = queue.GetNode(4);
        EXPECT_EQ((uint32_t)kRenderNodeProjector, node.nodeKind) << c.what;
        // For a projector node the layer field holds the render queue passed in, not a game
        // object's layer.
        EXPECT_EQ(2501, node.layer) << c.what << ": the queue";
        const ProjectorRenderRecord* record = static_cast<const ProjectorRenderRecord*>(node.rendererSpecificData);
        ASSERT_NE(nullptr, record);
        EXPECT_EQ(c.received, std::vector<int32_t>(record->receivers, record->receivers + record->receiverCount)) << c.what;
        EXPECT_EQ(material->GetSharedMaterialData(), record->sharedMaterialData);
        // The node's clean-up (the queue's, as it goes) gives the material's shared data back.
    }
    // The one reference left is the material's own. A higher count would mean that some node kept
    // its share.
    EXPECT_EQ(1, material->GetSharedMaterialData()->GetRefCount()) << "every node's reference given back";
}

// A long queue: every node the frustum meets outside the ignored layers is listed once, in queue order,
// however many the queue holds and however few of them are met.
TEST_F(EffectsTest, AProjectorOverALongQueueListsEachReceiverOnceInQueueOrder)
{
    Camera* camera = MakeOn<Camera>(Vector3f(0, 0, -10));
    GetRenderManager().SetCurrentCamera(camera);
    camera->SetCullingMask(~0u);
    Material* material = New<Material>();
    material->Reset();
    Projector* projector = MakeTwoUnitProjector();
    projector->SetMaterial(PPtr<Material>(material->GetInstanceID()));
    // Node i: inside the frustum unless i is a multiple of `outsideEvery`, on layer i % 3 (layer 2 ignorable).
    struct Case
    {
        const char* what;
        // Node 0 is a multiple of any number and so lies outside in every case. With 1000 it is
        // the sole one outside, and the case of one node therefore makes no projector node.
        unsigned nodes, outsideEvery;
        uint32_t ignoreLayers;
    };
    const Case cases[] = {{"an empty queue", 0, 1000, 0},
                          {"one node", 1, 1000, 0},
                          {"a hundred, all inside", 100, 1000, 0},
                          {"a hundred and thirty, every fourth outside", 130, 4, 0},
                          {"three hundred, every other outside, layer 2 ignored", 300, 2, 1u << 2},
                          {"forty, all outside", 40, 1, 0},
                          {"forty inside, every layer ignored", 40, 1000, 7u}};
    for (const Case& c : cases)
    {
        RenderNodeQueue queue(kMemTempAlloc);
        dynamic_array<RenderNode>& nodes = queue.GetNodesInternal();
        // One place more than the receivers, for the projector's node at index c.nodes.
        nodes.resize_uninitialized(c.nodes + 1);
        std::memset(static_cast<void*>(nodes.data()), 0, sizeof(RenderNode) * nodes.size());
        std::vector<int32_t> expected;
        for (unsigned i = 0; i < c.nodes; ++i)
        {
            const bool outside = i % c.outsideEvery == 0;
            nodes[i].layer = (int)(i % 3);
            // Inside nodes move deeper by 0.01 each. The last of 300 is at 1 + 2.99 = 3.99, still
            // short of the far plane at 5, so their number never pushes them out.
            const Vector3f centre = outside ? Vector3f(6, 0, 2) : Vector3f(0.5f, -0.5f, 1.0f + 0.01f * (float)i);
            nodes[i].rendererData.transformInfo.worldAABB = AABB(centre, Vector3f(0.2f, 0.2f, 0.2f));
            // The expected list is built by the same two rules, outside and ignored layer, in
            // index order. For the 300 nodes these are the odd ones not on layer 2, which makes
            // 100.
            if (!outside && (c.ignoreLayers & (1u << nodes[i].layer)) == 0)
                expected.push_back((int32_t)i);
        }
        queue.SetNodeCount(c.nodes);
        projector->SetIgnoreLayers(c.ignoreLayers);
        PerThreadPageAllocator allocator(queue.GetPageAllocator());
        const bool made = Projector::PrepareRenderNode(2501, c.nodes, projector, queue, allocator);
        // The check is fatal because the lines below read a node that exists only when one was
        // made.
        ASSERT_EQ(!expected.empty(), made) << c.what;
        if (!made)
            continue;
        const ProjectorRenderRecord* record = static_cast<const ProjectorRenderRecord*>(queue.GetNode(c.nodes).rendererSpecificData);
        ASSERT_NE(nullptr, record) << c.what;
        EXPECT_EQ(expected, std::vector<int32_t>(record->receivers, record->receivers + record->receiverCount)) << c.what;
    }
    EXPECT_EQ(1, material->GetSharedMaterialData()->GetRefCount()) << "every node's reference given back";
}
