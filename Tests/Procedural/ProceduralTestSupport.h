/*
 * Gives each test its own graphics device and object system, and takes both down afterwards
 * together with any object still alive, so tests need not destroy what they make. The makers build
 * on one another: New produces, numbers, resets and names an object, and the output and material
 * makers then fill it in and link it. None of them awakens anything, so a test calls AwakeFromLoad
 * itself at the point where it wants uploads or binding to happen.
 */
#pragma once
// Shared set-up of the procedural suites: the recording texture device, the material, texture and
// procedural classes registered, objects made as the loader or code makes them, and reading an
// object back through each reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/LiveObjects.h"
#include "Support/LogCapture.h"
#include "Support/ObjectBytes.h"
#include "Support/ObjectStreams.h"
#include "Textures/TextureKindsTestDevice.h"

namespace proceduraltest
{
class ProceduralFixture : public ::testing::Test
{
protected:
    // Order matters: the device is in place before any object can exist, base classes such as
    // Texture and Material are registered before those built on them, and the initialising calls
    // come after the last registration. A further class belongs above InitializeAllClasses.
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        m_Device = new texkindstest::TextureKindsDevice();
        SetGfxDevice(m_Device);
        Object::StaticInitialize();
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
    }
    // Undoes SetUp backwards. Objects go first, while their classes and the device still exist,
    // and the device is unhooked before it is deleted.
    void TearDown() override
    {
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        SetGfxDevice(nullptr);
        delete m_Device;
    }

    template<class T>
    static T* New(const char* name = "")
    {
        T* object = (T*)ProduceObjectOfType<T>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(object);
        // Reset comes before SetName so that it cannot wipe the name.
        object->Reset();
        object->SetName(name);
        return object;
    }
    // An output with a baked image of the given parameters and bytes (not awoken).
    static ProceduralTexture* NewOutput(const char* name, uint32_t uid, int width = 0, int height = 0, int mips = 1,
                                        int format = kTexFormatRGBA32Bit, size_t bytes = (size_t)-1)
    {
        ProceduralTexture* texture = New<ProceduralTexture>(name);
        // The output's UID sits in the upper 32 bits: 0x42 is stored as 0x4200000000.
        texture->GetProceduralData().substanceTextureUID = (uint64_t)uid << 32;
        // With a width of 0 the output stays unbaked.
        if (width != 0)
        {
            size_t chain = 0;
            // Halves each side per level but never below 1, so 4x2 goes to 2x1 and then 1x1. An
            // 8x8 image with 4 levels has 64 + 16 + 4 + 1 = 85 pixels, or 340 bytes.
            for (int level = 0, w = width, h = height; level < mips; ++level, w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1)
                chain += (size_t)w * h * 4;
            // The default of -1 means the full chain. Any other count is taken as given, even if
            // it is too short for the stated parameters.
            std::vector<uint8_t> pixels(bytes == (size_t)-1 ? chain : bytes);
            // A fixed pattern that tests can predict: the first bytes are 1, 14, 27 and 40, and
            // values wrap at 256.
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = (uint8_t)(i * 13 + 1);
            texture->SetBakedImage(ProceduralTexture::TextureParameters(width, height, mips, format), pixels.data(),
                                   pixels.size());
        }
        return texture;
    }
    // Links both ways, from the material's list to the output and from the output to the material.
    // A null output still takes a slot in the list, which tests of missing outputs rely on.
    static ProceduralMaterial* NewMaterial(const char* name, const std::vector<ProceduralTexture*>& outputs)
    {
        ProceduralMaterial* material = New<ProceduralMaterial>(name);
        for (ProceduralTexture* output : outputs)
        {
            material->GetTextures().push_back(PPtr<ProceduralTexture>(output));
            if (output != nullptr)
                output->SetSubstanceMaterial(PPtr<ProceduralMaterial>(material));
        }
        return material;
    }

    // Owned by the fixture: made in SetUp and deleted in TearDown.
    texkindstest::TextureKindsDevice* m_Device = nullptr;
};

// The four readers, by name.
typedef TestSupport::ReaderKind Reader;
const Reader kStreamed = TestSupport::kStreamed;
const Reader kStreamedSwapped = TestSupport::kStreamedSwapped;
const Reader kTolerant = TestSupport::kSafe;
const Reader kTolerantSwapped = TestSupport::kSafeSwapped;
using TestSupport::IsSwapped;
using TestSupport::ReaderName;

// Reads `bytes` into `out`; the tolerant readers go by `tree`, or by the tree the class generates.
inline void ReadObject(Reader reader, dynamic_array<uint8_t>& bytes, Object& out, const TypeTree* tree = nullptr)
{
    TypeTree own;
    // The generated tree describes the class as it is now; bytes in another layout need their own
    // tree passed in.
    if (tree == nullptr)
        GenerateTypeTree(out, own);
    TestSupport::ReadObject(reader, bytes, tree != nullptr ? *tree : own, out);
}

inline std::vector<uint8_t> AsVector(const dynamic_array<uint8_t>& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
} // namespace proceduraltest
