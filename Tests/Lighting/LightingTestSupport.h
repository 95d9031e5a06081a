/*
 * Sets up and clears the process-wide state a lighting test runs in, and turns plain structs into
 * serialized bytes that engine objects are read from. SetUp installs the device, calls the virtual
 * RegisterClasses and initialises what that registered; TearDown destroys the objects first, then
 * the classes, then the device. For stored data, a test edits a Stored struct and hands it to
 * ReadStoredObject, which runs the struct's single Transfer twice, once to write the bytes and
 * once to build the type tree describing them. Bytes and tree therefore agree for whichever
 * version the struct holds.
 */
#pragma once
// Shared set-up of the lighting suites: a recording device and the object classes lights, cookies
// and their game objects need, registered for one test; every object made is destroyed at its end.
// Also a test-only writer of the stored forms of lights and render settings in any version (the
// engine writes only the current one), read back through the engine's readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/SphericalHarmonics.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/RenderSettings/RenderSettings.h"
#include "Runtime/Lighting/Skybox/SkyboxGenerator.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/LiveObjects.h"
#include "Support/ObjectStreams.h"
#include "Support/LogCapture.h"
#include "Support/StoredBitField.h"

namespace LightingTestSupport
{
// The graphics caps, the current device and the class tables are shared by the whole process, so
// they are saved or rebuilt around each test. A derived fixture that overrides SetUp or TearDown
// has to call the version here as well.
class LightingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        // The runtime's start-up table (the vertex-format manager, the lightmap scene callbacks);
        // each entry runs once a process.
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        // Copied before the two limits below are overwritten, because TearDown writes this copy
        // back and later tests would otherwise inherit the changed values.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().npotSupport = 2;
        GetGraphicsCaps().maxTextureSize = 4096;
        m_Device = new RecordingGfxDevice();
        SetGfxDevice(m_Device);
        Object::StaticInitialize();
        // A virtual call made from SetUp, not from the constructor, so the override of the derived
        // fixture runs. The classes it adds must be in place before InitializeAllClasses.
        RegisterClasses();
        Object::InitializeAllClasses();
        // Classes register their message handlers while they initialise: the identifiers first.
        if (MessageIdentifier::GetRegisteredMessages().empty())
            MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        GameObject::InitializeMessageHandlers();
    }
    void TearDown() override
    {
        // Testing and decrementing in one step keeps the unsigned index from wrapping: with three
        // entries it visits 2, 1, 0, and with none the body never runs. An ID whose object a test
        // has already destroyed gives null and is skipped.
        for (size_t i = m_SceneObjects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_SceneObjects[i]))
                DestroySingleObject(object);
        m_SceneObjects.clear();
        // The skybox buffers belong to this test's device.
        SkyboxGenerator::ReleaseSkyboxVertexBuffers();
        // Takes the objects that were never listed in m_SceneObjects, such as those made by New.
        // It comes before the class clean-up because destroying an object still needs its class.
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        // The global pointer is cleared before the delete, so nothing can reach the device through
        // it afterwards.
        SetGfxDevice(nullptr);
        delete m_Device;
        GetGraphicsCaps() = m_SavedCaps;
    }
    // The classes of one suite; the base set serves cookies.
    virtual void RegisterClasses()
    {
        RegisterClass_Texture();
        RegisterClass_Texture2D();
        RegisterClass_Cubemap();
    }

    template<class T>
    static T* New()
    {
        // The object gets an instance ID but neither Reset nor AwakeFromLoad; a caller that needs
        // default field values resets it itself, as MakeActiveRenderSettings does. It is not added
        // to m_SceneObjects, so it lives until the general clean-up.
        T* object = (T*)ProduceObjectOfType<T>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(object);
        return object;
    }
    static Texture2D* NewTexture(int width, int height)
    {
        Texture2D* texture = New<Texture2D>();
        // EXPECT rather than ASSERT, since a fatal gtest assertion can only be used in a function
        // returning void. After a failure the texture is still returned.
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags));
        return texture;
    }
    static Cubemap* NewCubemap(int size)
    {
        Cubemap* cube = New<Cubemap>();
        // The faces of a cube map are square, so the one size serves as both width and height.
        EXPECT_TRUE(cube->InitTexture(size, size, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags, 6));
        return cube;
    }

    RecordingGfxDevice* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
    // Destroyed in reverse order before the rest: components before their game objects.
    std::vector<int> m_SceneObjects;
};

// Game objects with transforms and lights, the render settings' class (which starts the light
// manager) and the material classes.
class LightSceneTest : public LightingTest
{
protected:
    void TearDown() override
    {
        // The context must let go of the settings before the base class destroys them, or it would
        // keep pointing at a deleted object into the next test.
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        LightingTest::TearDown();
    }
    void RegisterClasses() override
    {
        // An override adds to the base set instead of replacing it, so textures and cube maps stay
        // available to lights with cookies.
        LightingTest::RegisterClasses();
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        RegisterClass_Behaviour();
        RegisterClass_GameManager();
        RegisterClass_LevelGameManager();
        RegisterClass_Light();
        RegisterClass_RenderSettings();
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        RegisterClass_Material();
        RegisterClass_CGProgram();
    }

    // An active game object with a transform at (position, rotation) and a reset light of the type.
    Light* MakeLight(int type, const Vector3f& position = Vector3f(0, 0, 0),
                     const Quaternionf& rotation = Quaternionf(0, 0, 0, 1), const char* name = "Light")
    {
        // Objects are asked for by class ID: 1 gives the game object and 4, below, the transform,
        // as the casts show. The casts are unchecked, so ID and type have to be changed together.
        GameObject* go = static_cast<GameObject*>(Object::Produce(1, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetName(name);
        Transform* t = static_cast<Transform*>(Object::Produce(4, 0, kMemBaseObject, kCreateObjectDefault));
        Light* light = static_cast<Light*>(Object::Produce(kClassID_Light, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *t);
        t->Reset();
        t->AwakeFromLoad(1);
        t->SetPositionAndRotation(position, rotation);
        // Added once the transform has its hierarchy, and as the game object adds a component, so
        // that the transform learns the light wants its change messages.
        go->AddComponentInternal(light);
        light->Reset();
        // The type is set before the object is activated and the light awakes, so both steps meet
        // the light with the type the test asked for.
        light->SetType(type);
        // The order of these three matters: TearDown walks the list backwards and so destroys the
        // light, then the transform, then the game object that holds them.
        m_SceneObjects.push_back(go->GetInstanceID());
        m_SceneObjects.push_back(t->GetInstanceID());
        m_SceneObjects.push_back(light->GetInstanceID());
        go->Activate();
        light->AwakeFromLoad(0);
        return light;
    }
    static Transform& TransformOf(Light& light)
    {
        // The light has to sit on a game object with a transform, as those from MakeLight do; both
        // steps are dereferenced directly.
        return *static_cast<Transform*>(light.GetGameObjectPtr()->QueryComponentTransform());
    }
    RenderSettings* MakeActiveRenderSettings()
    {
        RenderSettings* settings = New<RenderSettings>();
        settings->Reset();
        // The settings are reset before they become the current ones, so code that looks them up
        // through the context finds default values. LightSceneTest::TearDown takes them out again.
        SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
        return settings;
    }
};

// ---- Stored forms -------------------------------------------------------------------------------

template<const char* const* kTypeName>
struct StoredRef
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    // A template argument cannot be a string literal, so the template takes the address of a named
    // pointer and follows it here to get the text.
    static const char* GetTypeString() { return *kTypeName; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(fileID, "m_FileID");
        transfer.Transfer(pathID, "m_PathID");
    }
};
// Constants at namespace scope are local to their source file unless declared extern. Without
// these declarations each file would have its own addresses, and StoredRef over the same name
// would be a different type in each.
extern const char* const kStoredGameObjectRefType;
extern const char* const kStoredTextureRefType;
extern const char* const kStoredFlareRefType;
extern const char* const kStoredMaterialRefType;
extern const char* const kStoredTexture2DRefType;
extern const char* const kStoredCubemapRefType;
extern const char* const kStoredLightRefType;

using TestSupport::StoredBitField;

// Has the shape that all the stored structs share: a GetTypeString for the type tree and a
// templated Transfer that serves the writer and the tree generator alike. The order of calls in
// Transfer is the order of the bytes.
struct StoredVector2
{
    float x = 1, y = 1;
    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

// Sets no version of its own, so its layout stays the same whatever version the light around it is
// given.
struct StoredShadowSettings
{
    int32_t type = 0, resolution = -1, customResolution = -1;
    float strength = 1, bias = 0.05f, normalBias = 0.4f, nearPlane = 0.2f;
    static const char* GetTypeString() { return "ShadowSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(type, "m_Type");
        transfer.Transfer(resolution, "m_Resolution");
        transfer.Transfer(customResolution, "m_CustomResolution");
        transfer.Transfer(strength, "m_Strength");
        transfer.Transfer(bias, "m_Bias");
        transfer.Transfer(normalBias, "m_NormalBias");
        transfer.Transfer(nearPlane, "m_NearPlane");
    }
};

// A light as any version stored it: version 2 and older have no cookie size, version 6 and older
// store "m_ActuallyLightmapped" where the baked index is now.
struct StoredLight
{
    // Selects the layout and is also the version announced to the transfer. Version 2 has no
    // cookie size and stores the flag; version 5 has the cookie size and the flag; version 7 has
    // the cookie size and the index.
    int version = 7;
    StoredRef<&kStoredGameObjectRefType> gameObject;
    uint8_t enabled = 1;
    int32_t type = 2;
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    float intensity = 1;
    float range = 10;
    float spotAngle = 30;
    float cookieSize = 10;
    StoredShadowSettings shadows;
    StoredRef<&kStoredTextureRefType> cookie;
    bool drawHalo = false;
    int32_t bakedIndex = -1;
    bool actuallyLightmapped = false;
    StoredRef<&kStoredFlareRefType> flare;
    int32_t renderMode = 0;
    StoredBitField cullingMask;
    int32_t lightmapping = 4;
    StoredVector2 areaSize;
    float bounceIntensity = 1;
    // The name the bounce intensity was stored under.
    const char* bounceName = "m_BounceIntensity";

    static const char* GetTypeString() { return "Light"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The announced version and the branches below read the same member, so a record cannot
        // claim one version and be laid out as another.
        transfer.SetVersion(version);
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(enabled, "m_Enabled");
        // Pads after the single byte, so that the 32-bit type starts on a four-byte boundary.
        transfer.Align();
        transfer.Transfer(type, "m_Type");
        transfer.Transfer(color, "m_Color");
        transfer.Transfer(intensity, "m_Intensity");
        transfer.Transfer(range, "m_Range");
        transfer.Transfer(spotAngle, "m_SpotAngle");
        if (version > 2)
            transfer.Transfer(cookieSize, "m_CookieSize");
        transfer.Transfer(shadows, "m_Shadows");
        transfer.Transfer(cookie, "m_Cookie");
        transfer.Transfer(drawHalo, "m_DrawHalo");
        transfer.Align();
        // One of two fields of different width goes here. Version 6 writes a one-byte flag that
        // the Align below fills up with three bytes; version 7 writes a four-byte index that
        // leaves nothing to fill.
        if (version > 6)
            transfer.Transfer(bakedIndex, "m_BakedIndex");
        else
            transfer.Transfer(actuallyLightmapped, "m_ActuallyLightmapped");
        transfer.Align();
        transfer.Transfer(flare, "m_Flare");
        transfer.Transfer(renderMode, "m_RenderMode");
        transfer.Transfer(cullingMask, "m_CullingMask");
        transfer.Transfer(lightmapping, "m_Lightmapping");
        transfer.Transfer(areaSize, "m_AreaSize");
        // The name comes from a member, so a test can store the same value under another field
        // name and see whether the reader still finds it.
        transfer.Transfer(bounceIntensity, bounceName);
    }
};

// Render settings as any version stored them: version 1 keeps one ambient colour "m_AmbientLight"
// (or, older still, "m_Ambient") and no ambient mode.
struct StoredRenderSettings
{
    // Decides which of the colours below reach the bytes: up to version 1 only ambientLight, from
    // version 2 on only sky, equator and ground. Setting a colour of the other group has no effect
    // on the record.
    int version = 7;
    bool fog = false;
    ColorRGBAf fogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1);
    int32_t fogMode = 3;
    float fogDensity = 0.01f, linearFogStart = 0, linearFogEnd = 300;
    ColorRGBAf ambientLight = ColorRGBAf(0.2f, 0.2f, 0.2f, 1);
    // Can be replaced to store the single colour under its older name; it is used only when the
    // version is 1 or less.
    const char* ambientLightName = "m_AmbientLight";
    ColorRGBAf sky = ColorRGBAf(0.212f, 0.227f, 0.259f, 1);
    ColorRGBAf equator = ColorRGBAf(0.114f, 0.125f, 0.133f, 1);
    ColorRGBAf ground = ColorRGBAf(0.047f, 0.043f, 0.035f, 1);
    float ambientIntensity = 1;
    const char* ambientIntensityName = "m_AmbientIntensity";
    int32_t ambientMode = 0;
    StoredRef<&kStoredMaterialRefType> skybox;
    float haloStrength = 0.5f, flareStrength = 1, flareFadeSpeed = 3;
    StoredRef<&kStoredTexture2DRefType> haloTexture, spotCookie;
    int32_t reflectionMode = 0, reflectionResolution = 128, reflectionBounces = 1;
    float reflectionIntensity = 1;
    StoredRef<&kStoredCubemapRefType> customReflection;
    SphericalHarmonicsL2 ambientProbe = SphericalHarmonicsL2();
    StoredRef<&kStoredCubemapRefType> generatedReflection;
    StoredRef<&kStoredLightRefType> sun;
    ColorRGBAf indirectSpecular = ColorRGBAf(0, 0, 0, 1);

    static const char* GetTypeString() { return "RenderSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(fog, "m_Fog");
        transfer.Align();
        transfer.Transfer(fogColor, "m_FogColor");
        transfer.Transfer(fogMode, "m_FogMode");
        transfer.Transfer(fogDensity, "m_FogDensity");
        transfer.Transfer(linearFogStart, "m_LinearFogStart");
        transfer.Transfer(linearFogEnd, "m_LinearFogEnd");
        // With version 1 one colour is written here, with version 2 three, so every later field
        // lies two colours further on. The ambient intensity follows in both layouts.
        if (version <= 1)
            transfer.Transfer(ambientLight, ambientLightName);
        else
        {
            transfer.Transfer(sky, "m_AmbientSkyColor");
            transfer.Transfer(equator, "m_AmbientEquatorColor");
            transfer.Transfer(ground, "m_AmbientGroundColor");
        }
        transfer.Transfer(ambientIntensity, ambientIntensityName);
        // The mode exists only beside the three colours. In version 1 the field is absent
        // altogether, not written as zero, so the reader has to choose a value itself.
        if (version > 1)
            transfer.Transfer(ambientMode, "m_AmbientMode");
        transfer.Align();
        transfer.Transfer(skybox, "m_SkyboxMaterial");
        transfer.Transfer(haloStrength, "m_HaloStrength");
        transfer.Transfer(flareStrength, "m_FlareStrength");
        transfer.Transfer(flareFadeSpeed, "m_FlareFadeSpeed");
        transfer.Transfer(haloTexture, "m_HaloTexture");
        transfer.Transfer(spotCookie, "m_SpotCookie");
        transfer.Transfer(reflectionMode, "m_DefaultReflectionMode");
        transfer.Transfer(reflectionResolution, "m_DefaultReflectionResolution");
        transfer.Transfer(reflectionBounces, "m_ReflectionBounces");
        transfer.Transfer(reflectionIntensity, "m_ReflectionIntensity");
        transfer.Transfer(customReflection, "m_CustomReflection");
        transfer.Transfer(ambientProbe, "m_AmbientProbe");
        transfer.Transfer(generatedReflection, "m_GeneratedSkyboxReflection");
        transfer.Transfer(sun, "m_Sun");
        transfer.Transfer(indirectSpecular, "m_IndirectSpecularColor");
    }
};

template<class Stored>
dynamic_array<uint8_t> WriteStoredObject(Stored& stored, bool swap)
{
    // The byte order is a template argument of the writer, so the run-time flag needs two
    // branches; their steps must stay the same.
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    if (swap)
    {
        StreamedBinaryWrite<true> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        stored.Transfer(write);
        // Finishes the cached writer before the array is returned, so that bytes still held in its
        // cache are part of the result.
        write.GetCachedWriter().CompleteWriting();
    }
    else
    {
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        stored.Transfer(write);
        write.GetCachedWriter().CompleteWriting();
    }
    return bytes;
}

// Reads bytes laid out as the tree describes into an object through the tolerant reader.
inline bool ReadTolerantly(dynamic_array<uint8_t>& bytes, const TypeTree& tree, Object& out, bool swap = false)
{
    MemoryCacheReader source(bytes);
    SafeBinaryRead read;
    // The tree describes field names and types but not the byte order, so swap has to match the
    // value the bytes were written with.
    read.Init(tree.Root(), 0, bytes.size(), swap ? kSwapByteOrder : kNoTransferInstructionFlags, kMemDefault);
    read.InitRead(source);
    out.VirtualRedirectTransfer(read);
    read.GetCachedReader().End();
    return true;
}

// The stored form of the version given, read into the object through the tolerant reader.
template<class Stored>
void ReadStoredObject(Stored& stored, Object& out, bool swap = false)
{
    dynamic_array<uint8_t> bytes = WriteStoredObject(stored, swap);
    TypeTree tree;
    // Built from the same struct the bytes came from, which must not change in between: version
    // and field names in the tree have to describe exactly what was written.
    GenerateTypeTreeForValue(stored, "Base", tree, kNoTransferInstructionFlags);
    ReadTolerantly(bytes, tree, out, swap);
}

} // namespace LightingTestSupport
