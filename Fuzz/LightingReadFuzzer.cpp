// Random bytes read as a light, render settings, lightmap settings, projector, halo, flare or lens
// flare through the streamed and the tolerant readers, in either byte order, then repaired, awoken
// and walked as rendering would.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader; bits 2-4: the
// class, 0 light, 1 render settings, 2 or 3 lightmap settings, 4 projector, 5 halo, 6 flare, 7 lens
// flare), the rest is the object data.
//
// Seeds: run with OSTRA_LIGHTING_SEEDS=<folder> set and the fuzzer writes one object of each class
// in every mode there and exits; Fuzz/corpus/LightingRead was made that way.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "ObjectSeedFiles.h"
#include "Support/ObjectStreams.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Flares/Flare.h"
#include "Runtime/Lighting/Flares/FlareManager.h"
#include "Runtime/Lighting/Halos/Halo.h"
#include "Runtime/Lighting/Halos/HaloManager.h"
#include "Runtime/Lighting/Lightmaps/LightmapSettings.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Probes/LightProbes.h"
#include "Runtime/Lighting/Projectors/Projector.h"
#include "Runtime/Lighting/RenderSettings/RenderSettings.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
enum
{
    // Sizes the class table, the type trees and the seed names, which are all indexed by the same
    // kind number.
    kLightingFuzzKinds = 7
};
// The position in this table is the kind. SampleLightingObject and ExerciseLightingObject cast by
// that number, so reordering the entries without changing their branches would cast an object to
// the wrong class.
const int kLightingFuzzClasses[kLightingFuzzKinds] = {kClassID_Light,     kClassID_RenderSettings, kClassID_LightmapSettings,
                                                      kClassID_Projector, kClassID_Halo,           kClassID_Flare,
                                                      kClassID_LensFlare};

// The kind a mode's bits 2-4 select: 3 is lightmap settings too, as the first seeds were written.
int LightingFuzzKind(uint8_t mode)
{
    // Values 0 to 2 stay as they are and 3 to 7 move down by one, so the result is within 0 to 6
    // for every mode byte. For example, mode 0x12 gives 4 here and returns 3, the projector, with
    // bit 1 choosing the tolerant reader.
    const int v = (mode >> 2) & 7;
    return v <= 2 ? v : v - 1;
}

// The caller owns the object and ends it with DestroySingleObject. Reset runs before anything is
// sampled into it or read over it.
Object* NewLightingObject(int kind)
{
    Object* object = Object::Produce(kLightingFuzzClasses[kind], 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    return object;
}

// A sample of each class with its fields away from their defaults.
Object* SampleLightingObject(int kind)
{
    // The chain below has no test for kind 2: lightmap settings are the final else, here and in
    // ExerciseLightingObject. A new kind needs its own branch in both, or it is cast to
    // LightmapSettings.
    Object* object = NewLightingObject(kind);
    if (kind == 0)
    {
        Light* light = static_cast<Light*>(object);
        light->SetType(kLightSpot);
        light->SetIntensity(2);
        // This file creates no object for this ID or for the other reference IDs below; they put a
        // non-zero reference into the stored data.
        light->GetWritableLightData().m_Cookie = PPtr<Texture>(12345);
    }
    else if (kind == 1)
    {
        RenderSettings* settings = static_cast<RenderSettings*>(object);
        settings->SetUseFog(true);
        settings->SetFogMode(kFogLinear);
        settings->SetAmbientMode(kAmbientTrilight);
    }
    else if (kind == 3)
    {
        Projector* projector = static_cast<Projector*>(object);
        projector->SetOrthographic(true);
        // 0x120 is 0x100 + 0x20, so bits 8 and 5 of the mask are set.
        projector->SetIgnoreLayers(0x120);
        projector->SetMaterial(PPtr<Material>(4321));
    }
    else if (kind == 4)
        static_cast<Halo*>(object)->SetSize(2.5f);
    else if (kind == 5)
    {
        Flare* flare = static_cast<Flare*>(object);
        flare->SetTextureLayout(3);
        // The list must have its three elements before the next line indexes the last of them.
        flare->GetElements().resize_initialized(3, Flare::FlareElement());
        flare->GetElements()[2].m_ImageIndex = 3;
        flare->SetTexture(PPtr<Texture>(999));
    }
    else if (kind == 6)
        static_cast<LensFlare*>(object)->SetBrightness(0.5f);
    else
    {
        LightmapSettings* settings = static_cast<LightmapSettings*>(object);
        dynamic_array<LightmapData> lightmaps(kMemTempAlloc);
        // Three entries with only the middle one given a texture, so the stored array mixes set
        // and default references.
        lightmaps.resize_initialized(3, LightmapData());
        lightmaps[1].m_Lightmap = PPtr<Texture2D>(777);
        settings->SetLightmaps(lightmaps);
    }
    return object;
}

// Filled once in LLVMFuzzerInitialize and then only read, by the tolerant reader, which matches
// the input against the tree of the chosen kind.
TypeTree g_LightingTrees[kLightingFuzzKinds];

// What culling, the forward setup and the render loops read of a loaded object.
void ExerciseLightingObject(int kind, Object& object)
{
    // Consistency is checked before waking, so AwakeFromLoad and everything after it work on the
    // repaired values and not on the raw input.
    object.CheckConsistency();
    object.AwakeFromLoad(0);
    if (kind == 0)
    {
        Light& light = static_cast<Light&>(object);
        light.Precalc();
        // The volatile sum keeps the compiler from dropping reads whose result is otherwise
        // unused. The sinks in the other branches do the same.
        volatile float sink = light.GetRange() + light.GetLightData().m_AreaRange + light.GetLightData().m_CotanHalfSpotAngle;
        (void)sink;
        GetLightmapModeForRender(light);
        IsLightActiveForCulling(light, 0xFFFFFFFFu);
        FindBrightestDirectionalLight(true);
    }
    else if (kind == 1)
    {
        RenderSettings& settings = static_cast<RenderSettings&>(object);
        // The object stands in the context as the current render settings just for the calls
        // below. The null set afterwards matters because the caller destroys the object next, and
        // the context would otherwise keep a dangling pointer.
        SetManagerPtrInContext(ManagerContext::kRenderSettings, &settings);
        settings.UpdateGlobalState();
        settings.SetupAmbient();
        settings.CalcFogFactor(10.0f);
        settings.GetSun();
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
    }
    else if (kind == 3)
    {
        Projector& projector = static_cast<Projector&>(object);
        ProjectorRenderSettings settings;
        // This call has to come first, as the sum below reads the frustum matrix from the settings
        // passed to it.
        projector.SetupProjectorSettings(nullptr, settings);
        volatile float sink = settings.frustumMatrix[0] + projector.GetProjectorToPerspectiveMatrix()[5];
        (void)sink;
        Projector::RenderQueueFor(projector.GetMaterial());
    }
    else if (kind == 4)
    {
        // The halo as the manager would draw it, NaN or huge sizes included.
        const Halo& halo = static_cast<Halo&>(object);
        HaloManager::Halo record(1);
        record.color = halo.GetColor();
        record.size = halo.GetSize();
        record.position = Vector3f(0, 0, 5);
        // Room for exactly one halo, matching the single record passed to the writer.
        uint8_t vertices[HaloManager::kVerticesPerHalo * HaloManager::kVertexStride];
        HaloManager::WriteHaloVertices(record, -5.0f, Vector3f(0, 0, 0), true, vertices);
    }
    else if (kind == 5)
    {
        // Every stored element as a geometry job writes it, whatever its image index or size.
        const Flare& flare = static_cast<Flare&>(object);
        // The fields set here are shared by all elements; the loop replaces just the stored
        // element. An empty list writes nothing.
        FlareManager::JobElement element = FlareManager::JobElement();
        element.brightness = 1.0f;
        element.color = ColorRGBAf(1, 1, 1, 1);
        element.textureLayout = flare.GetTextureLayout();
        element.cameraSpacePosition = Vector3f(1, 2, -10);
        // Four vertices for one element, overwritten on each pass, so the buffer does not grow
        // with the element count read from the input.
        uint8_t vertices[4 * FlareManager::kVertexStride];
        for (size_t i = 0; i < flare.GetElements().size(); ++i)
        {
            element.element = flare.GetElements()[i];
            // The flag alternates with the index, false for element 0 and true for element 1, so a
            // flare needs at least two elements to take both paths.
            FlareManager::WriteElementVertices(element, Matrix4x4f::identity, (i & 1) != 0, vertices);
        }
    }
    else if (kind == 6)
    {
        LensFlare& lensFlare = static_cast<LensFlare&>(object);
        lensFlare.UpdateFlare();
        volatile float sink = lensFlare.GetBrightness() + lensFlare.GetFadeSpeed();
        (void)sink;
    }
    else
    {
        LightmapSettings& settings = static_cast<LightmapSettings&>(object);
        settings.Rebuild();
        settings.GetLightmapDecodeValues();
        settings.AreLightProbesBaked();
        settings.HasLightProbeTetrahedra();
        // The object's own scene gets handle 1 and its own lightmaps are appended again under
        // handle 2. Removing 1 first means that removal runs before the appended scene has been
        // taken out.
        settings.SetSceneHandle(1);
        settings.AppendLightmaps(2, settings.GetLightmaps());
        settings.RemoveLightmaps(1);
        settings.RemoveLightmaps(2);
        // The acquired reference is given back at once; without the Release each lightmap input
        // would leave one behind.
        SharedLightmapSettingsData* shared = settings.AcquireSharedData();
        shared->Release();
    }
}

bool QuietLightingConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    Object::StaticInitialize();
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    RegisterClass_Behaviour();
    RegisterClass_GameManager();
    RegisterClass_LevelGameManager();
    RegisterClass_Light();
    RegisterClass_RenderSettings();
    RegisterClass_LightmapSettings();
    RegisterClass_LightProbes();
    RegisterClass_NamedObject();
    RegisterClass_Projector();
    RegisterClass_Halo();
    RegisterClass_Flare();
    RegisterClass_LensFlare();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    RegisterClass_Cubemap();
    RegisterClass_TextAsset();
    RegisterClass_Shader();
    RegisterClass_Material();
    RegisterClass_CGProgram();
    // The registrations above come before this call. A class added to the kinds table needs its
    // own there, since NewLightingObject produces objects by class ID.
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    ManagerContextInitializeClasses();
    // The device is set before the shader pass context is initialized and before the first object
    // is made, and it stays for the whole process.
    SetGfxDevice(new RecordingGfxDevice());
    ShaderPassContextInitialize();
    // Seeds are written after the class setup, because sampling produces real objects, and the
    // process exits before the trees are built.
    if (const char* folder = getenv("OSTRA_LIGHTING_SEEDS"))
    {
        static const char* const kNames[kLightingFuzzKinds] = {"light",     "rendersettings", "lightmapsettings", "projector",
                                                               "halo",      "flare",          "lensflare"};
        FuzzSupport::WriteObjectSeeds(folder, kNames, kLightingFuzzKinds, &SampleLightingObject,
                                      [](int kind) { return (kind <= 2 ? kind : kind + 1) << 2; });
        exit(0);
    }
    for (int kind = 0; kind < kLightingFuzzKinds; ++kind)
    {
        Object* object = SampleLightingObject(kind);
        // One tree per kind serves both byte orders, as swapping is chosen by a flag at read time.
        // The sample is needed only while its tree is generated.
        GenerateTypeTree(*object, g_LightingTrees[kind], kNoTransferInstructionFlags);
        DestroySingleObject(object);
    }
    // Installed last, so messages from the setup above still go to the previous handler.
    SetLogEntryHandler(&QuietLightingConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const int kind = LightingFuzzKind(mode);
    dynamic_array<uint8_t> bytes;
    // An input of one byte leaves this empty, and the chosen reader still runs on it.
    bytes.assign(data + 1, data + size);
    Object* object = NewLightingObject(kind);
    // Modes ending in 0 or 1 are streamed, 2 or 3 tolerant. The streamed reader takes the byte
    // order as a template argument, hence the two separate calls.
    if ((mode & 2) == 0)
    {
        if (mode & 1)
            TestSupport::ReadObjectStreamed<true>(bytes, *object);
        else
            TestSupport::ReadObjectStreamed<false>(bytes, *object);
    }
    else
    {
        // The reader draws from this source and the source from the bytes, so both are declared
        // before it and outlive it.
        MemoryCacheReader source(bytes);
        SafeBinaryRead read;
        read.Init(g_LightingTrees[kind].Root(), 0, bytes.size(), (mode & 1) ? kSwapByteOrder : kNoTransferInstructionFlags,
                  kMemDefault);
        read.InitRead(source);
        // The virtual call reaches the transfer of the object's real class, as only an Object
        // pointer is held here.
        object->VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
    }
    // Runs however much the read filled in, so each branch must cope with any stored value.
    ExerciseLightingObject(kind, *object);
    // Frees the object after every input, so none is carried over into the next run.
    DestroySingleObject(object);
    return 0;
}
