// Light probe proxy volumes: the grid resolution from the box and density, the blend of the baked
// probes into the coefficient texture's layout, refresh modes, the custom box's matrices, the
// renderers' handles, and the frame update reached through the render manager.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LightingTestSupport.h"
#include "ProbeMeshGenerator.h"
#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Lighting/LightingServicesInstall.h"
#include "Runtime/Lighting/Lightmaps/LightmapSettings.h"
#include "Runtime/Lighting/Probes/LightProbeProxyVolume.h"
#include "Runtime/Lighting/Probes/LightProbes.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Support/LogCapture.h"
#include "Support/ObjectStreams.h"
#include "Support/TestObjectClass.h"

namespace ProxyVolumeTestsSupport
{
using namespace LightingTestSupport;

// A renderer whose local bounds the test sets.
class BoxRenderer : public Renderer
{
public:
    BoxRenderer(MemLabelIdentifier label, ObjectCreationMode mode) : Renderer(kRendererTypeMesh, label, mode) {}
    OSTRA_TEST_OBJECT_CLASS(BoxRenderer, Renderer, 23, "BoxRenderer")
    void UpdateLocalAABB() override { m_RendererData.transformInfo.localAABB = m_Box; }
    // The new box reaches the renderer data only when UpdateLocalAABB runs again and copies m_Box,
    // so storing it is not enough. The dirty flags mark the cached bounds and transform data as
    // out of date.
    void SetBox(const AABB& box)
    {
        m_Box = box;
        m_BoundsDirty = true;
        m_TransformDirty = true;
    }
    AABB m_Box;
};

// Shared scene for the proxy volume tests. A test bakes probes, builds objects through the helpers
// below, then runs the manager's Update and inspects the volume, its texture or the frame context.
// The helpers append what they create to m_SceneObjects.
class ProxyVolumeTest : public LightSceneTest
{
protected:
    // Object::Produce creates objects by class ID, so each class the helpers produce has to be
    // registered before they run.
    void RegisterClasses() override
    {
        LightSceneTest::RegisterClasses();
        RegisterClass_LightmapSettings();
        RegisterClass_LightProbes();
        RegisterClass_Renderer();
        RegisterClass_Texture3D();
        RegisterClass_LightProbeProxyVolume();
        // The ID 23 has to agree with the one in BoxRenderer's class macro and in AddBoxRenderer,
        // which casts whatever Produce(23) returns to BoxRenderer without a check.
        RegisterInitializeClassCallback(23, &BoxRenderer::RegisterClass, nullptr, nullptr, nullptr);
    }
    void SetUp() override
    {
        LightSceneTest::SetUp();
        // The base set-up runs first, then the capabilities are overwritten and the lighting
        // services installed last, so the services start with 3D textures and the ARGBFloat format
        // reported as supported.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.has3DTextures = true;
        caps.supportsTextureFormat[kTexFormatARGBFloat] = true;
        caps.shaderLevel = 45;
        InstallCameraLightingServices();
    }
    void TearDown() override
    {
        UninstallCameraLightingServices();
        // Clears the context's pointer to the LightmapSettings that BakeUniformProbes made, so the
        // next test does not start with this test's probes.
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        LightSceneTest::TearDown();
    }

    // Baked probes on the corners of one cube of edge 20 around the origin, each with coefficients c.
    LightProbes* BakeUniformProbes(const SphericalHarmonicsL2& c)
    {
        LightProbes* probes = New<LightProbes>();
        // The grid starts at -10 and is 20 long, so it spans -10 to 10 on each axis. The mesh goes
        // in before the coefficients, whose count of 8 matches the corners of the single cube.
        probes->SetLightProbeData(ProbeMeshGenerator::BuildGrid(1, 1, 1, 20.0f, Vector3f(-10, -10, -10)).data);
        std::vector<SphericalHarmonicsL2> coefficients(8, c);
        probes->SetBakedCoefficients(coefficients.data(), 8);
        LightmapSettings* settings = New<LightmapSettings>();
        settings->Reset();
        settings->SetLightProbes(probes);
        // The probes are found through the settings in the manager context. Putting nullptr here
        // and updating the manager turns the volume context off, as the renderer handle test does.
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, settings);
        m_SceneObjects.push_back(probes->GetInstanceID());
        m_SceneObjects.push_back(settings->GetInstanceID());
        return probes;
    }
    // Each slot gets its own value, sh[0] = 0.5, sh[1] = 1.5 and so on, so a coefficient copied to
    // the wrong place in the texture shows up as a wrong number.
    static SphericalHarmonicsL2 DistinctCoefficients()
    {
        SphericalHarmonicsL2 sh;
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; i++)
            sh.sh[i] = 0.5f + (float)i;
        return sh;
    }

    // Returns an object that has a transform but is not yet activated, so callers can add
    // components first and call Activate when the set is complete. The transform is attached
    // before it is reset, awakened and placed.
    GameObject* NewGameObject(const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(1, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        Transform* t = static_cast<Transform*>(Object::Produce(4, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *t);
        t->Reset();
        t->AwakeFromLoad(1);
        t->SetPosition(position);
        m_SceneObjects.push_back(go->GetInstanceID());
        m_SceneObjects.push_back(t->GetInstanceID());
        return go;
    }
    // T has to be a class listed in RegisterClasses, because the object is produced from T's class
    // ID and cast without a check. Reset gives the component its defaults before it joins the game
    // object.
    template<class T>
    T* AddComponent(GameObject& go)
    {
        T* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        component->Reset();
        go.AddComponentInternal(component);
        m_SceneObjects.push_back(component->GetInstanceID());
        return component;
    }
    // The box and the probe usage are set right after the renderer is attached. The default usage
    // asks for a proxy volume; pass another one to get a renderer that should have no volume
    // handle.
    BoxRenderer* AddBoxRenderer(GameObject& go, const AABB& box, int usage = kLightProbeUsageProxyVolume)
    {
        BoxRenderer* renderer =
            static_cast<BoxRenderer*>(Object::Produce(23, 0, kMemBaseObject, kCreateObjectDefault));
        renderer->Reset();
        go.AddComponentInternal(renderer);
        renderer->SetBox(box);
        renderer->SetLightProbeUsage((LightProbeUsage)usage);
        m_SceneObjects.push_back(renderer->GetInstanceID());
        return renderer;
    }
    // An active object with a proxy volume (and a renderer of the given box when asked).
    LightProbeProxyVolume* NewVolume(const AABB* rendererBox, GameObject** outObject = nullptr)
    {
        // The optional renderer is attached before the volume and the object is activated last, so
        // the volume becomes active with the renderer already beside it. Pass nullptr for a volume
        // with no renderer to take bounds from.
        GameObject* go = NewGameObject();
        if (rendererBox != nullptr)
            AddBoxRenderer(*go, *rendererBox);
        LightProbeProxyVolume* volume = AddComponent<LightProbeProxyVolume>(*go);
        go->Activate();
        if (outObject != nullptr)
            *outObject = go;
        return volume;
    }
    static LightProbeProxyVolumeManager& Manager() { return *GetLightProbeProxyVolumeManager(); }
};
} // namespace ProxyVolumeTestsSupport

using namespace ProxyVolumeTestsSupport;

// In mode 0 the count per axis is size times density plus one half, cut to a whole number, moved
// to the closest power of two and capped at 32. For size 24 and density 0.25 that is 6.5, then 6,
// which lies midway between 4 and 8 and becomes 8.
TEST_F(ProxyVolumeTest, TheGridFollowsTheBoxAndDensityAndStopsAtThirtyTwoCells)
{
    BakeUniformProbes(DistinctCoefficients());
    struct Case
    {
        Vector3f rendererSize;
        float density;
        int resolutionMode;
        // Read only in mode 1. The mode 0 cases leave it at zero, and their expected grids show
        // that it has no effect there.
        unsigned custom[3];
        unsigned expected[3];
    } cases[] = {
        {Vector3f(8, 2, 4), 0.25f, 0, {0, 0, 0}, {2, 1, 1}},      // 2.5 -> 2, 1 -> 1, 1.5 -> 1
        {Vector3f(100, 100, 100), 1.0f, 0, {0, 0, 0}, {32, 32, 32}}, // 100.5 -> 128, capped
        {Vector3f(12, 24, 5), 0.25f, 0, {0, 0, 0}, {4, 8, 1}},    // 3.5 -> 4 (tie goes up), 6.5 -> 8, 1.75 -> 1
        {Vector3f(1, 1, 1), 0.25f, 1, {4, 0, 64}, {4, 1, 32}},    // custom: 0 is 1, capped
    };
    for (const Case& c : cases)
    {
        // AABB takes a centre and half sizes, so the full size from the table is halved here.
        const AABB box(Vector3f(0, 0, 0), c.rendererSize * 0.5f);
        LightProbeProxyVolume* volume = NewVolume(&box);
        volume->SetResolutionProbesPerUnit(c.density);
        volume->SetResolutionMode(c.resolutionMode);
        volume->SetCustomResolution(c.custom[0], c.custom[1], c.custom[2]);
        Manager().Update();
        unsigned r[3];
        volume->GetResolution(r[0], r[1], r[2]);
        for (int axis = 0; axis < 3; axis++)
            EXPECT_EQ(c.expected[axis], r[axis]) << c.rendererSize.x << " axis " << axis;
        Texture3D* texture = volume->GetSHCoefficientsTexture();
        ASSERT_NE(nullptr, texture);
        // Each cell needs four texels in a row, one per block, so only the width is multiplied: a
        // grid of 2 x 1 x 1 cells has a texture of 8 x 1 x 1.
        EXPECT_EQ((int)(4 * c.expected[0]), texture->GetDataWidth());
        EXPECT_EQ((int)c.expected[1], texture->GetDataHeight());
        EXPECT_EQ((int)c.expected[2], texture->GetDepth());
        EXPECT_FALSE(volume->IsDirty());
        // A second frame with the same box changes nothing.
        const int set = volume->GetActiveSet();
        Manager().Update();
        EXPECT_FALSE(volume->IsDirty());
        EXPECT_EQ(set, volume->GetActiveSet());
        // Takes this case's volume out of the manager, so the next case's Update works on its own
        // volume alone.
        volume->GetGameObjectPtr()->Deactivate(kNormalDeactivate);
    }
    EXPECT_EQ(1u, ClosestPowerOfTwo(1));
    // Zero stays zero here, so the rule that a custom resolution of 0 counts as 1 has to come from
    // elsewhere. 5 goes to 4, which is nearer than 8, while 6 is equally far from both and goes
    // up.
    EXPECT_EQ(0u, ClosestPowerOfTwo(0));
    EXPECT_EQ(4u, ClosestPowerOfTwo(5));
    EXPECT_EQ(8u, ClosestPowerOfTwo(6));
}

// All probes hold the same coefficients, so the expected texels do not depend on the cell's
// position or its interpolation weights, and the test checks the layout alone.
TEST_F(ProxyVolumeTest, EachCellsColoursLandInTheirThreeBlocksInTheDeviceOrder)
{
    const SphericalHarmonicsL2 c = DistinctCoefficients();
    BakeUniformProbes(c);
    const AABB box(Vector3f(0, 0, 0), Vector3f(2, 1, 1));
    LightProbeProxyVolume* volume = NewVolume(&box);
    volume->SetResolutionMode(1);
    volume->SetCustomResolution(2, 2, 1);
    Manager().Update();
    Texture3D* texture = volume->GetSHCoefficientsTexture();
    ASSERT_NE(nullptr, texture);
    ASSERT_EQ(8, texture->GetDataWidth());
    const float* texels = reinterpret_cast<const float*>(texture->GetImageDataPointer());
    ASSERT_NE(nullptr, texels);
    // Uniform probes interpolate to the same coefficients in every cell.
    for (unsigned y = 0; y < 2; y++)
        for (unsigned x = 0; x < 2; x++)
            for (int channel = 0; channel < 4; channel++)
            {
                // A texel has 4 floats, a block is 2 cells wide and a row has 8 texels. For x = 1,
                // y = 1, channel = 2 the texel is 1 + 4 + 8 = 13, so its floats start at 52. The
                // grid is one cell deep, so no depth term is needed.
                const float* t = texels + 4 * (x + 2 * channel + 8 * y);
                if (channel == 3)
                {
                    for (int k = 0; k < 4; k++)
                        EXPECT_EQ(0.0f, t[k]) << "block 3 is never written";
                    continue;
                }
                const float* coeffs = c.GetPtr((SphericalHarmonics::ColorChannel)channel);
                // The first component is the constant term less coefficient 6, and the linear
                // terms follow in the order 3, 1, 2. For red, with values 0.5 + i, the texel is
                // (0.5 - 6.5, 3.5, 1.5, 2.5) = (-6, 3.5, 1.5, 2.5).
                EXPECT_NEAR(coeffs[0] - coeffs[6], t[0], 1e-4f) << x << y << channel;
                EXPECT_NEAR(coeffs[3], t[1], 1e-4f);
                EXPECT_NEAR(coeffs[1], t[2], 1e-4f);
                EXPECT_NEAR(coeffs[2], t[3], 1e-4f);
            }

    // The frame's sample carries the texture, its texel width and the probe box (corner mode: the
    // outer texel centres on the faces of the local box).
    const LightProbeProxyVolumeContext& context = Manager().GetContext();
    ASSERT_TRUE(context.enabled);
    ASSERT_EQ(1u, context.samples.size());
    const LightProbeProxyVolumeSample& sample = context.samples[0];
    EXPECT_EQ(texture->GetTextureID(), sample.texture);
    EXPECT_FLOAT_EQ(1.0f / 8.0f, sample.texelSizeX);
    // The half size grows by n / (n - 1) for n cells. Here the box runs from -4 to 4 with two
    // cells of width 4, whose centres at -2 and 2 fall on the faces of the local box.
    EXPECT_FLOAT_EQ(4.0f, sample.probeBox.GetExtent().x); // 2 * 2 / 1
    EXPECT_FLOAT_EQ(2.0f, sample.probeBox.GetExtent().y);
    // With one cell the factor n / (n - 1) would divide by zero, so this axis keeps the renderer's
    // own half size.
    EXPECT_FLOAT_EQ(1.0f, sample.probeBox.GetExtent().z); // resolution 1: unchanged
    // The test sets no bounding box mode, so this also checks that the mode left by Reset gives a
    // box in local space.
    EXPECT_TRUE(sample.isLocal);
}

// A blend shows as a change of the active set between two readings around one Update. The steps
// run in order on one volume, so each starts from the state the step before left behind.
TEST_F(ProxyVolumeTest, RefreshModesDecideWhenTheGridIsBlendedAgain)
{
    LightProbes* probes = BakeUniformProbes(DistinctCoefficients());
    const AABB box(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    GameObject* go = nullptr;
    LightProbeProxyVolume* volume = NewVolume(&box, &go);
    // The cast holds because NewVolume put a BoxRenderer on this object and it is the only
    // renderer there.
    BoxRenderer* renderer = static_cast<BoxRenderer*>(go->QueryComponent<Renderer>());

    struct Step
    {
        int refreshMode;
        bool growBox;
        bool changeProbes;
        bool blends;
    } steps[] = {
        {0, false, false, true},  // new: dirty
        {0, false, false, false}, // nothing changed
        {0, true, false, true},   // the world box changed
        {0, false, true, true},   // the probes changed
        {1, false, false, true},  // every frame
        {1, false, false, true},
        {2, true, false, false},  // only on request
        {2, false, true, false},
    };
    // Starts at the half width of the box above, so each growing step yields a box not used
    // before: 3 the first time, 4 the second.
    float extent = 2.0f;
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); i++)
    {
        const Step& s = steps[i];
        volume->SetRefreshMode(s.refreshMode);
        if (s.growBox)
        {
            extent += 1.0f;
            renderer->SetBox(AABB(Vector3f(0, 0, 0), Vector3f(extent, 2, 2)));
        }
        if (s.changeProbes)
        {
            // The same values are written again, so in mode 0 it is the act of setting the
            // coefficients that calls for a new blend, not a difference in the numbers.
            std::vector<SphericalHarmonicsL2> coefficients(8, DistinctCoefficients());
            probes->SetBakedCoefficients(coefficients.data(), 8);
        }
        const int set = volume->GetActiveSet();
        Manager().Update();
        EXPECT_EQ(s.blends, set != volume->GetActiveSet()) << "step " << i;
    }
}

TEST_F(ProxyVolumeTest, TheCustomBoxMapsBackThroughTheWorldToLocalMatrix)
{
    GameObject* go = NewGameObject(Vector3f(3, -2, 5));
    Transform* transform = static_cast<Transform*>(go->QueryComponentTransform());
    // A quarter turn about y sends the local x axis to world -z, so a mix-up of rotation and
    // offset in either matrix would change the results below.
    transform->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707964f));
    LightProbeProxyVolume* volume = AddComponent<LightProbeProxyVolume>(*go);
    volume->SetBoundingBoxMode(LightProbeProxyVolume::kBoundingBoxCustom);
    // A custom box still unset takes the hierarchy's bounds: none here, so a unit box at the origin.
    volume->ValidateBoundingBoxSettings();
    EXPECT_EQ(Vector3f(1, 1, 1), volume->GetBoundingBoxSize());
    // Set after the validation, which fills in both size and origin while the box is unset and
    // would otherwise replace this value.
    volume->SetBoundingBoxOrigin(Vector3f(1, 0, 0));
    Matrix4x4f localToWorld;
    ASSERT_TRUE(volume->GetLocalToWorldMatrix(localToWorld));
    const Matrix4x4f worldToLocal = volume->GetWorldToLocalMatrix();
    const Vector3f points[] = {Vector3f(0, 0, 0), Vector3f(1, 2, 3), Vector3f(-4, 0.5f, 7)};
    for (const Vector3f& q : points)
    {
        const Vector3f world = localToWorld.MultiplyPoint3(q);
        // Going to world space and back must return the starting point, which ties the two
        // matrices together whatever the rotation and offset are.
        const Vector3f back = worldToLocal.MultiplyPoint3(world);
        EXPECT_NEAR(q.x, back.x, 1e-4f);
        EXPECT_NEAR(q.y, back.y, 1e-4f);
        EXPECT_NEAR(q.z, back.z, 1e-4f);
    }
    // The origin sits one unit along the rotated x axis (world -z) from the transform.
    const Vector3f origin = localToWorld.MultiplyPoint3(Vector3f(0, 0, 0));
    EXPECT_NEAR(3.0f, origin.x, 1e-4f);
    EXPECT_NEAR(4.0f, origin.z, 1e-4f);

    // World mode has no volume space.
    volume->SetBoundingBoxMode(LightProbeProxyVolume::kBoundingBoxAutomaticWorld);
    EXPECT_FALSE(volume->GetLocalToWorldMatrix(localToWorld));
}

TEST_F(ProxyVolumeTest, RenderersFindTheirVolumeOnThemselvesOrTheirOverrideAndRemovalRefillsTheList)
{
    BakeUniformProbes(DistinctCoefficients());
    LightProbeProxyVolume* first = NewVolume(nullptr);
    GameObject* secondObject = nullptr;
    LightProbeProxyVolume* second = NewVolume(nullptr, &secondObject);
    LightProbeProxyVolume* third = NewVolume(nullptr);
    // This Update gives the three volumes their sample slots and enables the context that the
    // handle lookups below depend on.
    Manager().Update();

    GameObject* owner = NewGameObject();
    BoxRenderer* onOwn = AddBoxRenderer(*secondObject, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    BoxRenderer* viaOverride = AddBoxRenderer(*owner, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    // The owner has no volume of its own, so the handle can come only from the override, which
    // names the game object that carries the volume rather than the volume itself.
    viaOverride->SetLightProbeVolumeOverride(PPtr<GameObject>(third->GetGameObjectPtr()));
    BoxRenderer* blending = AddBoxRenderer(*owner, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), kLightProbeUsageBlendProbes);
    owner->Activate();
    const LightProbeProxyVolumeContext& context = Manager().GetContext();
    // A renderer's handle is the sample slot of its volume, or -1 when it has none.
    EXPECT_EQ(second->GetSampleSlot(), GetLightProbeProxyVolumeHandle(context, *onOwn));
    EXPECT_EQ(third->GetSampleSlot(), GetLightProbeProxyVolumeHandle(context, *viaOverride));
    EXPECT_EQ(-1, GetLightProbeProxyVolumeHandle(context, *blending));
    // The installed table answers the same.
    EXPECT_EQ(third->GetSampleSlot(), GetCameraLightingServices()->getLightProbeProxyVolumeHandle(*viaOverride));

    first->GetGameObjectPtr()->Deactivate(kNormalDeactivate);
    EXPECT_EQ(-1, first->GetSampleSlot());
    ASSERT_EQ(2u, Manager().GetVolumes().size());
    // The last volume moves into the gap: removing the first from {first, second, third} leaves
    // {third, second}. List positions are therefore not stable across a removal.
    EXPECT_EQ(third, Manager().GetVolumes()[0]);
    EXPECT_EQ(second, Manager().GetVolumes()[1]);

    // Without baked probes the context is off and no renderer gets a volume.
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
    Manager().Update();
    EXPECT_FALSE(Manager().GetContext().enabled);
    // The volume on this renderer's object is still active, so the -1 comes from the disabled
    // context and not from a missing volume.
    EXPECT_EQ(-1, GetLightProbeProxyVolumeHandle(Manager().GetContext(), *onOwn));
}

// Drives the blend through RenderManager::UpdateAllRenderers instead of calling the volume manager
// directly, so it also covers the hook between the two.
TEST_F(ProxyVolumeTest, TheRenderManagersFrameUpdateBlendsAndARefusedGridWritesNothing)
{
    BakeUniformProbes(DistinctCoefficients());
    LightProbeProxyVolume* volume = NewVolume(nullptr);
    volume->SetResolutionMode(1);
    // A custom resolution is not rounded to a power of two, so 3 cells give a width of 4 * 3 = 12,
    // which the texture refuses.
    volume->SetCustomResolution(3, 1, 1);
    LogCapture log;
    RenderManager::UpdateAllRenderers();
    // Both texture sets are refused.
    EXPECT_EQ(2u, log.Count("Texture3D has non-power of two size (12x1x1)"));
    Texture3D* texture = volume->GetSHCoefficientsTexture();
    ASSERT_NE(nullptr, texture);
    // The texture object exists even though its size was refused, so a caller has to check the
    // image data as well as the texture pointer.
    EXPECT_EQ(nullptr, texture->GetImageDataPointer());

    volume->SetCustomResolution(2, 1, 1);
    RenderManager::UpdateAllRenderers();
    // The texture is fetched again after the update, since a new resolution or a change of the
    // active set may put a different one in its place.
    texture = volume->GetSHCoefficientsTexture();
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(8, texture->GetDataWidth());
    EXPECT_NE(nullptr, texture->GetImageDataPointer());
    EXPECT_EQ(texture->GetTextureID(), Manager().GetContext().samples[0].texture);

    // A box mode outside 0..2, as a damaged file may hold, defines no box: no blend, no upload.
    for (int mode : {3, -1})
    {
        // The volumes made here stay active, so the second pass updates the first unknown volume
        // as well as its own.
        LightProbeProxyVolume* unknown = NewVolume(nullptr);
        unknown->SetResolutionMode(1);
        unknown->SetCustomResolution(2, 1, 1);
        unknown->SetBoundingBoxMode(mode);
        RenderManager::UpdateAllRenderers();
        Texture3D* none = unknown->GetSHCoefficientsTexture();
        EXPECT_TRUE(none == nullptr || none->GetImageDataPointer() == nullptr) << "mode " << mode;
        // The volume with a valid mode has to keep its data, which shows that an undefined box
        // stops the blend for its own volume only.
        EXPECT_NE(nullptr, volume->GetSHCoefficientsTexture()->GetImageDataPointer()) << "mode " << mode;
    }
}

TEST_F(ProxyVolumeTest, TheStoredFormKeepsItsFieldsInOrderAndReadsBackByTypeTree)
{
    GameObject* go = NewGameObject();
    LightProbeProxyVolume* volume = AddComponent<LightProbeProxyVolume>(*go);
    TypeTree tree;
    // The tree is taken from the component before its values are changed; it describes names,
    // types and order, and later guides the reader that works by type tree.
    GenerateTypeTree(*volume, tree);
    std::vector<std::string> fields;
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        fields.push_back(std::string(it.Name().c_str()) + ":" + it.Type().c_str());
    // Compares names, types and order in one go, so renaming, retyping or moving a stored field
    // fails here.
    EXPECT_EQ((std::vector<std::string>{"m_GameObject:PPtr<GameObject>", "m_Enabled:UInt8", "m_BoundingBoxMode:int",
                                        "m_ResolutionX:unsigned int", "m_ResolutionY:unsigned int",
                                        "m_ResolutionZ:unsigned int", "m_ResolutionProbesPerUnit:float",
                                        "m_BoundingBoxSize:Vector3f", "m_BoundingBoxOrigin:Vector3f",
                                        "m_ResolutionMode:int", "m_ProbePositionMode:int", "m_RefreshMode:int"}),
              fields);

    volume->SetBoundingBoxMode(2);
    volume->SetCustomResolution(4, 8, 16);
    volume->SetBoundingBoxOrigin(Vector3f(1, 2, 3));
    volume->SetRefreshMode(2);
    for (TestSupport::ReaderKind kind : {TestSupport::kStreamed, TestSupport::kSafeSwapped})
    {
        // The bytes are written in swapped order when the reader kind expects it, so both kinds
        // must arrive at the same values.
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(*volume, TestSupport::IsSwapped(kind));
        LightProbeProxyVolume* copy = AddComponent<LightProbeProxyVolume>(*NewGameObject());
        TestSupport::ReadObject(kind, bytes, tree, *copy);
        EXPECT_EQ(2, copy->GetBoundingBoxMode()) << TestSupport::ReaderName(kind);
        EXPECT_EQ(Vector3f(1, 2, 3), copy->GetBoundingBoxOrigin());
        EXPECT_EQ(2, copy->GetRefreshMode());
        // The size was not set on the source, so it still holds the infinite value that marks a
        // custom box as unset, and it has to be infinite after reading too.
        EXPECT_TRUE(std::isinf(copy->GetBoundingBoxSize().x));
    }
}
