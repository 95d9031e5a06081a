// Feeds arbitrary bytes to the serialized-file reader as a file in memory: header, metadata and,
// when those are accepted, every object through the streamed or tolerant readers. Objects of the
// texture classes are read as those classes and awoken (their uploads go to a recording device);
// 2D textures also have their pixels walked, render textures are created and bound. Every other
// object is read into a small sample class. Compute shaders are read and awoken. Objects stored as shaders (class 48) are read by the
// shader itself, whose sub-program blob is then walked entry by entry.
//
// Seeds: run with OSTRA_TEXTURE_FILE_SEEDS=<folder> set and the fuzzer writes files holding
// textures (both byte orders, with and without type trees, inline, mipped and streamed) there and
// exits (render textures too: "rendertexture-le", "rendertexture-be"); the texture files of
// Fuzz/corpus/SerializedFile were made that way; with OSTRA_SERIALIZED_FILE_SEEDS=<folder> it writes
// files holding one object of each other texture kind ("textures-*") and a compute shader of two kernels
// ("compute-*"). Materials and legacy programs are read as their
// classes (MaterialFuzzSupport.h); OSTRA_MATERIAL_FILE_SEEDS=<folder> writes their seed files, the
// material files of that corpus. OSTRA_SHADER_FILE_SEEDS=<folder> writes shaders (with and without
// type trees, either byte order), the "shader-" files of that corpus.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/Persistence/SerializedFile/SerializedFile.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileSource.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Compute/ComputeShader.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Runtime/Textures/SparseTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"
#include "MaterialFuzzSupport.h"
#include "Support/SerializedFileWriter.h"
#include "Support/ShaderAssetWriter.h"
#include "Support/StoredSampleObject.h"

namespace
{
Texture2D* NewTexture()
{
    Texture2D* texture = (Texture2D*)ProduceObjectOfType<Texture2D>(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(texture);
    return texture;
}

// The texture kinds other than the plain 2D texture, read as themselves.
bool IsOtherTextureClass(int classID)
{
    switch (classID)
    {
    case 89: case 117: case 171: case 187: return true;
    default: return false;
    }
}

// A compute shader of two kernels over a constant buffer, with a variant for the recording device's
// renderer and one for another renderer.
ComputeShader* NewSeedComputeShader()
{
    using ZazovoDor::FastPropertyName;
    ComputeShader* shader =
        static_cast<ComputeShader*>(Object::Produce(ComputeShader::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    shader->SetName("seed");
    ComputeShaderResource values;
    values.name = values.generatedName = FastPropertyName("Values");
    values.bindPoint = 0;
    ComputeShaderResource output;
    output.name = output.generatedName = FastPropertyName("_Out");
    output.bindPoint = 1;
    ComputeShaderCB buffer;
    buffer.name = FastPropertyName("Values");
    buffer.byteSize = 32;
    ComputeShaderParam colour;
    colour.name = FastPropertyName("_Color");
    colour.rowCount = 1;
    colour.colCount = 4;
    ComputeShaderParam scale = colour;
    scale.name = FastPropertyName("_Scale");
    scale.offset = 16;
    scale.colCount = 1;
    scale.arraySize = 3;
    buffer.params = {colour, scale};
    for (int renderer : {(int)GetGfxDevice().GetRenderer(), (int)GetGfxDevice().GetRenderer() + 1})
    {
        ComputeShaderVariant variant;
        variant.targetRenderer = renderer;
        variant.targetLevel = 0;
        variant.constantBuffers = {buffer};
        for (const char* name : {"CSMain", "CSOther"})
        {
            ComputeShaderKernel kernel;
            kernel.name = FastPropertyName(name);
            const std::string code = std::string("kernel ") + name;
            kernel.code.assign(code.begin(), code.end());
            kernel.threadGroupSize.size[0] = 8;
            kernel.threadGroupSize.size[1] = 4;
            kernel.threadGroupSize.size[2] = 1;
            kernel.cbs = {values};
            kernel.outBuffers = {output};
            variant.kernels.push_back(kernel);
        }
        shader->GetVariants().push_back(variant);
    }
    return shader;
}

void WriteTextureKindSeeds(const char* folder)
{
    int written = 0;
    for (bool bigEndian : {false, true})
    {
        TestSupport::SerializedFileWriter writer(17, bigEndian, true);
        ComputeShader* shader = NewSeedComputeShader();
        writer.AddObject(1, *shader);
        DestroySingleObject(shader);
        written += writer.WriteToFile(std::string(folder) + (bigEndian ? "/compute-be" : "/compute-le")) ? 1 : 0;
    }
    for (bool bigEndian : {false, true})
    {
        TestSupport::SerializedFileWriter writer(17, bigEndian, true);
        std::vector<Object*> made;
        Cubemap* cube = (Cubemap*)Object::Produce(89, 0, kMemBaseObject, kCreateObjectDefault);
        cube->InitTexture(4, 4, kTexFormatARGB32Bit, Texture2D::kMipmapMask);
        made.push_back(cube);
        Texture3D* volume = (Texture3D*)Object::Produce(117, 0, kMemBaseObject, kCreateObjectDefault);
        volume->InitTexture(4, 2, 2, kTexFormatRGBA32Bit, true);
        made.push_back(volume);
        Texture2DArray* array = (Texture2DArray*)Object::Produce(187, 0, kMemBaseObject, kCreateObjectDefault);
        array->InitTexture(4, 4, 3, kTexFormatAlpha8, true);
        made.push_back(array);
        SparseTexture* sparse = (SparseTexture*)Object::Produce(171, 0, kMemBaseObject, kCreateObjectDefault);
        sparse->InitTexture(256, 128, kTexFormatRGBA32Bit, -1, false);
        made.push_back(sparse);
        int64_t pathID = 1;
        for (Object* object : made)
            writer.AddObject(pathID++, *object);
        const std::string path = std::string(folder) + (bigEndian ? "/textures-be" : "/textures-le");
        written += writer.WriteToFile(path) ? 1 : 0;
        for (Object* object : made)
            DestroySingleObject(object);
    }
    fprintf(stderr, "wrote %d seeds to %s\n", written, folder);
}

void WriteShaderSeeds(const char* folder)
{
    for (bool bigEndian : {false, true})
        for (bool trees : {false, true})
        {
            TestSupport::SerializedFileWriter writer(17, bigEndian, trees);
            TestSupport::StoredShader shader;
            shader.name = "Seed";
            shader.script = "Shader \"Seed\" { SubShader { Pass { Program \"vp\" { SubProgram { GpuProgramIndex 1 } } } } }";
            shader.SetPrograms({"first", "second program", ""});
            shader.dependencies.resize(1);
            shader.dependencies[0].pathID = 2;
            TestSupport::AddStoredShader(writer, 1, shader);
            const std::string path = std::string(folder) + "/shader-v17" + (bigEndian ? "be" : "le") + (trees ? "-tree" : "");
            writer.WriteToFile(path);
        }
    exit(0);
}

RenderTexture* NewRenderTexture()
{
    return static_cast<RenderTexture*>(Object::Produce(RenderTexture::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
}

// The device render textures are created on; its log is dropped after every input.
RecordingGfxDevice* g_RenderTextureDevice = nullptr;

void ExerciseRenderTexture(RenderTexture& texture)
{
    texture.AwakeFromLoad(0);
    texture.GetRuntimeMemorySize();
    texture.Create();
    RenderTexture::SetActive(&texture);
    texture.GrabPixels(0, 0, 8, 8);
    RenderTexture::SetBackbufferActive();
    texture.Release();
}

int WriteRenderTextureSeeds(const char* folder)
{
    int written = 0;
    for (bool bigEndian : {false, true})
    {
        RenderTexture* texture = NewRenderTexture();
        texture->SetName("seed");
        texture->SetWidth(96);
        texture->SetHeight(64);
        texture->SetAntiAliasing(2);
        texture->SetMipMap(true);
        TestSupport::SerializedFileWriter writer(17, bigEndian, true);
        writer.AddObject(1, *texture);
        DestroySingleObject(texture);
        written += writer.WriteToFile(std::string(folder) + (bigEndian ? "/rendertexture-be" : "/rendertexture-le")) ? 1 : 0;
    }
    return written;
}

void WriteTextureSeeds(const char* folder)
{
    int written = WriteRenderTextureSeeds(folder);
    for (int shape = 0; shape < 3; ++shape)
        for (int variant = 0; variant < 4; ++variant)
        {
            const bool bigEndian = (variant & 1) != 0;
            const bool trees = (variant & 2) != 0;
            Texture2D* texture = NewTexture();
            texture->SetName("seed");
            texture->InitTexture(8, 4, shape == 1 ? kTexFormatARGB16Bit : kTexFormatRGBA32Bit,
                                 shape == 1 ? Texture2D::kMipmapMask : Texture2D::kNoneInitFlags);
            if (shape == 2)
            {
                texture->GetStreamData().path = "seed.resS";
                texture->GetStreamData().size = (uint32_t)texture->GetImageSize();
                texture->SetIsReadable(false);
                texture->DestroyTexture();
            }
            TestSupport::SerializedFileWriter writer(17, bigEndian, trees);
            writer.AddObject(1, *texture);
            DestroySingleObject(texture);
            static const char* const kShapes[] = {"inline", "mipped", "streamed"};
            const std::string path = std::string(folder) + "/texture-" + kShapes[shape] + (bigEndian ? "-be" : "-le") +
                                     (trees ? "-trees" : "");
            written += writer.WriteToFile(path) ? 1 : 0;
        }
    fprintf(stderr, "wrote %d seeds to %s\n", written, folder);
}

// Everything a script or the upload reads from a loaded texture.
void Exercise(Texture2D& texture)
{
    texture.AwakeFromLoad(0);
    std::vector<ColorRGBA32> pixels((size_t)texture.GetDataWidth() * (size_t)texture.GetDataHeight() + 1);
    for (int level = 0; level < texture.GetMipmapCount(); ++level)
        texture.GetPixels32(level, pixels.data(), (int)pixels.size());
    texture.GetPixel(0, 1, 1);
    texture.GetPixelBilinear(0, 0.5f, 0.5f);
    ColorRGBAf block[4];
    texture.GetPixels(0, 0, 2, 2, 0, block);
    texture.SetPixel(0, 0, 0, ColorRGBAf(1, 0, 0, 1));
}

bool Setup()
{
    Object::StaticInitialize();
    StoredSampleObject::RegisterClass();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    materialfuzz::RegisterClasses();
    RegisterClass_RenderTexture();
    RegisterClass_Cubemap();
    RegisterClass_Texture3D();
    RegisterClass_Texture2DArray();
    RegisterClass_SparseTexture();
    RegisterClass_ComputeShader();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    // Textures take device IDs when made and upload when awoken: a device that only records.
    g_RenderTextureDevice = new RecordingGfxDevice();
    SetGfxDevice(g_RenderTextureDevice);
    RenderTextureMap::Initialize();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.maxTextureSize = 4096;
    caps.has3DTextures = true;
    caps.has2DArrayTextures = true;
    caps.maxTextureArraySlices = 64;
    caps.sparseTextureSupport = 1;
    caps.hasComputeShaders = true;
    for (bool& supported : caps.supportsTextureFormat)
        supported = true;
    if (const char* folder = getenv("OSTRA_SERIALIZED_FILE_SEEDS"))
    {
        WriteTextureKindSeeds(folder);
        exit(0);
    }
    if (const char* folder = getenv("OSTRA_TEXTURE_FILE_SEEDS"))
    {
        WriteTextureSeeds(folder);
        exit(0);
    }
    if (const char* folder = getenv("OSTRA_SHADER_FILE_SEEDS"))
        WriteShaderSeeds(folder);
    if (const char* folder = getenv("OSTRA_MATERIAL_FILE_SEEDS"))
    {
        materialfuzz::WriteSeeds(folder);
        exit(0);
    }
    // Errors about bad files are expected by the thousand; keep the console quiet.
    SetLogEntryHandler([](LogType, const char*, va_list) { return false; });
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Setup();
    return 0;
}

IMPLEMENT_OBJECT_SERIALIZE(StoredSampleObject)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SerializedFile* file = new SerializedFile();
    ResourceImageGroup images;
    int result = file->InitializeRead(new SerializedFileMemorySource(data, size, core::string("fuzz.assets"), 256),
                                      images, kNoTransferInstructionFlags);
    if (result == kSerializedFileReadOK)
    {
        for (const SerializedFile::ObjectEntry& entry : file->GetObjects())
        {
            int classID = 0;
            LocalSerializedObjectIdentifier script;
            MemLabelIdentifier label;
            file->GetProduceData(entry.first, classID, script, label);
            if (classID == kClassID_Shader)
            {
                Shader* shader = (Shader*)ProduceObjectOfType<Shader>(kMemBaseObject, kCreateObjectDefault);
                const TypeTree* oldType = nullptr;
                bool tolerant = false;
                file->ReadObject(entry.first, kCreateObjectDefault, true, &oldType, &tolerant, *shader);
                for (unsigned index = 0;; ++index)
                {
                    const uint8_t* bytes = nullptr;
                    unsigned length = 0;
                    if (!shader->GetBlobData(index, bytes, length))
                        break;
                    // Every byte of an entry handed out must be readable.
                    volatile uint8_t sum = 0;
                    for (unsigned i = 0; i < length; ++i)
                        sum = (uint8_t)(sum + bytes[i]);
                    (void)sum;
                }
                DestroySingleObject(shader);
                continue;
            }
            Object* object = nullptr;
            if (classID == Texture2D::GetClassIDStatic())
                object = NewTexture();
            else if (materialfuzz::IsMaterialClass(classID))
                object = materialfuzz::NewObject(classID);
            else if (classID == RenderTexture::GetClassIDStatic())
                object = NewRenderTexture();
            else if (IsOtherTextureClass(classID))
                object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
            else if (classID == ComputeShader::GetClassIDStatic())
                object = ProduceObjectOfType<ComputeShader>(kMemBaseObject, kCreateObjectDefault);
            else
                object = (StoredSampleObject*)ProduceObjectOfType<StoredSampleObject>(kMemBaseObject, kCreateObjectDefault);
            const TypeTree* oldType = nullptr;
            bool tolerant = false;
            file->ReadObject(entry.first, kCreateObjectDefault, true, &oldType, &tolerant, *object);
            if (classID == Texture2D::GetClassIDStatic())
                Exercise(*static_cast<Texture2D*>(object));
            else if (materialfuzz::IsMaterialClass(classID))
                materialfuzz::Exercise(*object);
            else if (classID == RenderTexture::GetClassIDStatic())
                ExerciseRenderTexture(*static_cast<RenderTexture*>(object));
            else if (IsOtherTextureClass(classID))
                object->AwakeFromLoad(0);
            else if (classID == ComputeShader::GetClassIDStatic())
            {
                ComputeShader* shader = static_cast<ComputeShader*>(object);
                shader->AwakeFromLoad(0);
                shader->HasKernel("CSMain");
                unsigned sizes[3];
                shader->GetKernelThreadGroupSizes(0, sizes);
            }
            DestroySingleObject(object);
        }
        dynamic_array<int64_t> ids;
        file->GetAllFileIDs(ids);
        file->GetAllClassIDs();
    }
    file->Release();
    g_RenderTextureDevice->ClearLog();
    return 0;
}
