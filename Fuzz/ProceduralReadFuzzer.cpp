// Random bytes read as a procedural package, a procedural material or a procedural texture through
// the streamed and the tolerant readers, in either byte order, then awoken and used as the player
// would: outputs uploaded (over a recording device) and read back, the material bound, cloned,
// its inputs read, its preset written and read again, every input's visibility evaluated.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader; bits 2-3: the
// class, 0 archive, 1 material, 2 or 3 texture), the rest is the object data.
//
// Seeds: run with OSTRA_PROCEDURAL_SEEDS=<folder> set and the fuzzer writes one object of each
// class in every mode there and exits; Fuzz/corpus/ProceduralRead was made that way.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "ObjectSeedFiles.h"
#include "Support/ObjectStreams.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Setup registers the classes, installs the recording device and builds one type tree per class
// from a filled sample; each run then makes a fresh object, reads the input into it and exercises
// it according to its kind. The kind, 0 to 2, indexes the class IDs, the seed names and the trees
// alike, so these arrays must keep one order. The sample builder serves three users: the seeds,
// the trees and the spare output texture a material run reads back. The trees are filled only in
// setup and must exist before the first read.
const int kProceduralFuzzKinds = 3;
const int kProceduralFuzzClasses[kProceduralFuzzKinds] = {184, 185, 186};

// Folds two bits into a kind that stays inside the arrays: mode 0x0E gives (14 >> 2) & 3 = 3,
// which returns 2. Bits 4 to 7 have no effect.
int ProceduralFuzzKind(uint8_t mode)
{
    const int v = (mode >> 2) & 3;
    return v < 2 ? v : 2;
}

// Reset runs before a read or the sample code touches the object, so fields that neither sets
// still hold a starting value. The caller owns the result and ends it with DestroySingleObject.
Object* NewProceduralObject(int kind)
{
    Object* object = Object::Produce(kProceduralFuzzClasses[kind], 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    return object;
}

// Puts at least one element in each list, so that a seed carries element data and not just zero
// counts.
SubstanceInput SampleInput(const char* name, int type, int internalType, const char* visibleIf)
{
    SubstanceInput input;
    input.name = name;
    input.label = "label";
    input.type = type;
    input.internalType = internalType;
    input.visibleIf = visibleIf;
    input.value.scalar[0] = 2.5f;
    input.componentLabels.push_back(OstraStr("R"));
    input.enumValues.push_back(SubstanceEnumItem{2, OstraStr("two")});
    input.alteredTexturesUID = {1, 2};
    return input;
}

// A sample of each class with its fields away from their defaults.
Object* SampleProceduralObject(int kind)
{
    Object* object = NewProceduralObject(kind);
    object->SetName("sample");
    if (kind == 0)
    {
        const uint8_t package[7] = {1, 2, 3, 4, 5, 6, 7};
        static_cast<SubstanceArchive*>(object)->GetPackageData().assign(package, package + 7);
    }
    else if (kind == 1)
    {
        ProceduralMaterial* material = static_cast<ProceduralMaterial*>(object);
        material->GetTextures().push_back(PPtr<ProceduralTexture>(4321));
        material->GetData().flags = 0x1000 | 0x1;
        // The first expression names other inputs of this same list, a and b, while the second has
        // constants only and holds because (1 + 2) * 3 is 9. The image input has no condition.
        material->GetData().inputs = {SampleInput("a", 1, 3, "input.a.y > 1 && !input.b"),
                                      SampleInput("b", 0, 4, "(1 + 2) * 3 == 9"), SampleInput("img", 8, 5, "")};
        material->SetSize(64, 32);
    }
    else
    {
        ProceduralTexture* texture = static_cast<ProceduralTexture*>(object);
        // Room for a 2x2 level and a 1x1 level at four bytes a pixel: (4 + 1) * 4 = 20 bytes,
        // matching the two levels asked for below.
        const uint8_t pixels[(4 + 1) * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
        texture->SetBakedImage(ProceduralTexture::TextureParameters(2, 2, 2, kTexFormatRGBA32Bit), pixels, sizeof(pixels));
        texture->GetProceduralData().format = 1;
        // The value needs more than 32 bits, so both halves of the field are in use.
        texture->GetProceduralData().substanceTextureUID = 0x1234567800000009ull;
    }
    return object;
}

TypeTree g_ProceduralTrees[kProceduralFuzzKinds];

// The owner is null when the texture itself came from the input, and is the fuzzed material when a
// sample output is used. Pixels are read before the awake call as well as the upload being
// repeated after it, so the texture is used in more than one state.
void ExerciseTexture(ProceduralTexture& texture, ProceduralMaterial* owner)
{
    if (owner != nullptr)
        texture.SetOwner(owner);
    // 8 * 8 = 64 pixels, a block larger than the 2x2 sample, so the request also covers areas
    // outside a small texture.
    std::vector<ColorRGBA32> pixels(64);
    texture.GetPixels32(0, 0, 8, 8, pixels.data(), pixels.size());
    Image small(3, 2, kTexFormatRGBA32Bit);
    texture.ExtractImageImpl(&small, ImageReference::kBlitBilinearScale, false, 0);
    texture.AwakeFromLoad(0);
    // Releasing first makes the upload below start from a texture that is no longer on the device.
    texture.UnloadFromGfxDevice(false);
    texture.UploadToGfxDevice();
    texture.ResetAlphaSource();
    texture.IsGrayscale();
}

// Works on whatever the read left in the material, then on a round trip of its own preset and
// data, and clones it last so the clone starts from that result.
void ExerciseMaterial(ProceduralMaterial& material)
{
    material.AwakeFromLoad(0);
    material.FixAlphaSourcesUIDs();
    // The names are held in a local list, which keeps each c_str pointer valid through the calls
    // in the loop.
    const std::vector<std::string> names = material.GetSubstanceProperties();
    for (size_t i = 0; i < names.size(); ++i)
    {
        const char* name = names[i].c_str();
        material.IsProceduralInputVisible(name);
        material.GetSubstanceEnum(name);
        material.GetSubstanceColor(name);
        material.GetSubstanceTexture(name);
    }
    material.HasNonVoidImageInput();
    material.UpdateAnimation(100.0f);
    const std::string preset = material.GetPreset();
    material.SetPreset(preset);
    // GetData gives access to the material's own data, so a separate copy keeps SetData from being
    // handed the very object it replaces.
    ProceduralMaterialData copy(material.GetData());
    material.SetData(copy);
    // An output of its own to read back through the material's readable flag.
    ProceduralTexture* output = static_cast<ProceduralTexture*>(SampleProceduralObject(2));
    ExerciseTexture(*output, &material);
    // The output refers to the material as its owner, so it goes first, while the material is
    // still alive.
    DestroySingleObject(output);
    ProceduralMaterial* clone = material.Clone();
    DestroySingleObject(clone);
}

// Takes log entries during fuzzing without formatting their arguments, as broken input can cause a
// great many of them.
bool QuietProceduralConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

// libFuzzer calls this once before the first input. The order matters: classes are registered,
// then initialised, and only then are objects produced, with the device already in place for
// textures.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    Object::StaticInitialize();
    RegisterClass_NamedObject();
    RegisterClass_TextAsset();
    RegisterClass_Shader();
    RegisterClass_Material();
    RegisterClass_CGProgram();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    RegisterClass_SubstanceArchive();
    RegisterClass_ProceduralMaterial();
    RegisterClass_ProceduralTexture();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    SetGfxDevice(new RecordingGfxDevice());
    if (const char* folder = getenv("OSTRA_PROCEDURAL_SEEDS"))
    {
        static const char* const kNames[kProceduralFuzzKinds] = {"archive", "material", "texture"};
        // The lambda turns a kind into its mode bits, 0, 4 or 8, which ProceduralFuzzKind maps
        // back to 0, 1 or 2. Bits 0 and 1 stay clear for byte order and reader.
        FuzzSupport::WriteObjectSeeds(folder, kNames, kProceduralFuzzKinds, &SampleProceduralObject,
                                      [](int kind) { return kind << 2; });
        exit(0);
    }
    for (int kind = 0; kind < kProceduralFuzzKinds; ++kind)
    {
        Object* object = SampleProceduralObject(kind);
        // The tree describes the layout and outlives the sample, so the sample can be destroyed at
        // once.
        GenerateTypeTree(*object, g_ProceduralTrees[kind], kNoTransferInstructionFlags);
        DestroySingleObject(object);
    }
    // Installed last, so messages from the setup and from seed writing are still handled as usual.
    SetLogEntryHandler(&QuietProceduralConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const int kind = ProceduralFuzzKind(mode);
    dynamic_array<uint8_t> bytes;
    // An input of one byte leaves this empty, and the object is still read and exercised.
    bytes.assign(data + 1, data + size);
    Object* object = NewProceduralObject(kind);
    // Mode 0x07 has bits 0 and 1 set and class bits 1, so it reads a material with kSafeSwapped.
    const TestSupport::ReaderKind reader =
        (mode & 2) ? ((mode & 1) ? TestSupport::kSafeSwapped : TestSupport::kSafe)
                   : ((mode & 1) ? TestSupport::kStreamedSwapped : TestSupport::kStreamed);
    // Nothing here checks how the read went: an object filled only in part is exercised too.
    TestSupport::ReadObject(reader, bytes, g_ProceduralTrees[kind], *object);
    if (kind == 0)
        object->AwakeFromLoad(0);
    else if (kind == 1)
        ExerciseMaterial(*static_cast<ProceduralMaterial*>(object));
    else
        ExerciseTexture(*static_cast<ProceduralTexture*>(object), nullptr);
    // Frees the object in each run, so memory does not build up over many inputs.
    DestroySingleObject(object);
    return 0;
}
