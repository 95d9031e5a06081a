// Materials and the built-in error shader: a material without a usable shader reference draws with
// the default shader, and records built for a shader that goes away receive the default.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "BuiltinShaderTestSupport.h"
#include "ConversionTestSupport.h"
#include "MaterialTestSupport.h"
#include "Runtime/Shaders/Model/IntShader.h"

namespace material_default_test
{
using material_test::N;

const char* const kOwnShader =
    "Shader \"Test/MatOwn\" {\n"
    "Properties { _Own (\"Own\", Float) = 2 }\n"
    "SubShader { Pass {\n"
    "  Program \"vp\" { SubProgram { \"v\" } }\n"
    "  Program \"fp\" { SubProgram { \"f\" } }\n"
    "} }\n"
    "}\n";

class MaterialDefaultShaderTest : public conversiontest::ConversionTest
{
protected:
    void SetUp() override
    {
        ConversionTest::SetUp();
        m_Device->SetRenderer(kGfxRendererNull);
        builtinshadertest::BuiltinShaderEnvironment::StartObjects(true);
        m_Builtins.StartBuiltinResources();
    }
    void TearDown() override
    {
        m_Builtins.StopBuiltinResources();
        builtinshadertest::BuiltinShaderEnvironment::StopObjects();
        ConversionTest::TearDown();
    }

    template<class T>
    static T* New()
    {
        return builtinshadertest::BuiltinShaderEnvironment::New<T>();
    }

    builtinshadertest::BuiltinShaderEnvironment m_Builtins;
};

TEST_F(MaterialDefaultShaderTest, WithoutAUsableShaderReferenceTheDefaultShaderServes)
{
    Shader* defaultShader = Shader::GetDefault();
    // A null reference, and one to an object that does not exist (a missing asset).
    for (int reference : {0, 987654})
    {
        SCOPED_TRACE(reference);
        material_test::StoredMaterial stored;
        stored.name = "Orphan";
        stored.shaderFileID = reference; // outside a file the stored int is the instance ID
        dynamic_array<uint8_t> bytes = material_test::WriteStored(stored, false);
        Material* m = New<Material>();
        material_test::ReadObject(material_test::kStreamed, bytes, *m);
        m->AwakeFromLoad(0);
        EXPECT_EQ(defaultShader, m->GetShader());
        EXPECT_TRUE(m->ShaderHasErrors());
        ASSERT_NE(nullptr, m->GetSharedMaterialData());
        EXPECT_TRUE(m->GetSharedMaterialData()->propertiesValid);
        EXPECT_EQ(defaultShader, m->GetSharedMaterialData()->shader);
        EXPECT_GT(m->GetPassCount(), 0);
        ShaderPassContext context;
        m->SetPass(0, context); // sets the error shader's pass up
        EXPECT_EQ(defaultShader, m->GetShader());
    }
}

TEST_F(MaterialDefaultShaderTest, RecordsOfAShaderThatGoesAwayReceiveTheDefault)
{
    Shader* own = New<Shader>();
    own->SetScript(core::string(kOwnShader));
    ASSERT_TRUE(own->IsSupported());
    Material* onOwn = New<Material>();
    onOwn->SetShader(own);
    Material* onDefault = New<Material>();
    onDefault->Reset();
    onDefault->AwakeFromLoad(0);
    SharedMaterialData* held = onOwn->AcquireSharedMaterialData();
    ASSERT_EQ(own, held->shader);
    EXPECT_EQ(2.0f, onOwn->GetFloat(N("_Own")));

    Material::ResetAllCachedMaterialData(own);
    EXPECT_EQ(Shader::GetDefault(), onOwn->GetSharedMaterialData()->shader);
    EXPECT_EQ(own, held->shader); // the holder keeps its record as it was
    EXPECT_NE(held, onOwn->GetSharedMaterialData());
    EXPECT_EQ(Shader::GetDefault(), onDefault->GetSharedMaterialData()->shader);
    held->Release(kMemMaterial);

    // Hashes of the materials on a shader are made dirty by the shader side.
    onOwn->UpdateHashesIfNeeded();
    Material::InvalidateHashesOfMaterialsWithShader(own);
    EXPECT_TRUE(onOwn->GetSharedMaterialData()->hashesDirty);
    EXPECT_FALSE(onDefault->GetSharedMaterialData()->hashesDirty);
}
// During a load a material can awake before the shader it names (which comes later in the file): it
// stands in with the default shader, and takes its own as soon as the reference resolves.
TEST_F(MaterialDefaultShaderTest, AMaterialAwokenBeforeItsShaderTakesItOnceItResolves)
{
    const int shaderID = 987656;
    material_test::StoredMaterial stored;
    stored.name = "Early";
    stored.shaderFileID = shaderID;
    dynamic_array<uint8_t> bytes = material_test::WriteStored(stored, false);
    Material* m = New<Material>();
    material_test::ReadObject(material_test::kStreamed, bytes, *m);
    m->AwakeFromLoad(0);
    ASSERT_NE(nullptr, m->GetSharedMaterialData());
    ASSERT_EQ(Shader::GetDefault(), m->GetSharedMaterialData()->shader);
    EXPECT_EQ(nullptr, m->AcquireSharedMaterialDataFromJob()) << "a job leaves the stand-in to the main thread";

    Shader* own = static_cast<Shader*>(Object::Produce(Shader::GetClassIDStatic(), shaderID, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(nullptr, own);
    own->SetScript(core::string(kOwnShader));
    ASSERT_TRUE(own->IsSupported());
    SharedMaterialData* held = m->AcquireSharedMaterialData();
    EXPECT_EQ(own, held->shader);
    EXPECT_EQ(own, m->GetShader());
    EXPECT_EQ(2.0f, m->GetFloat(N("_Own")));
    held->Release(kMemMaterial);
    SharedMaterialData* fromJob = m->AcquireSharedMaterialDataFromJob();
    EXPECT_EQ(held, fromJob) << "the built record serves jobs again";
    if (fromJob != nullptr)
        fromJob->Release(kMemMaterial);
}
} // namespace material_default_test
