#include <gtest/gtest.h>

#include "Mono/MonoTestRuntime.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Serialize/SerializeUtility.h"

namespace
{
class TextAssetTest : public testing::Test
{
protected:
    void SetUp() override { MonoTest::RegisterScriptingClasses(); }
    void TearDown() override
    {
        for (Object* object : created)
            DestroySingleObject(object);
    }
    TextAsset* NewTextAsset()
    {
        TextAsset* asset =
            static_cast<TextAsset*>(Object::Produce(TextAsset::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        created.push_back(asset);
        return asset;
    }
    std::vector<Object*> created;
};

TEST_F(TextAssetTest, ContentIsStoredAsGivenBeforeTheRuntimeExists)
{
    TextAsset* asset = NewTextAsset();
    const core::string invalid("ok\xff\xfe\x7f done");
    asset->SetScript(invalid);
    EXPECT_EQ(invalid, asset->GetScript());
}

TEST_F(TextAssetTest, InvalidUTF8LosesItsHighBytesOnceTheRuntimeRuns)
{
    testing::internal::CaptureStdout();
    ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartWithGameAssembly());
    testing::internal::GetCapturedStdout();
    struct Case
    {
        core::string text;
        core::string stored;
    };
    const Case cases[] = {
        {core::string("caf\xc3\xa9 \xe2\x82\xac"), core::string("caf\xc3\xa9 \xe2\x82\xac")},
        {core::string("caf\xc3\xa9 \xff!"), core::string("caf !")},
        {core::string("del\x7f \xc0"), core::string("del ")},
    };
    for (const Case& c : cases)
    {
        TextAsset* asset = NewTextAsset();
        asset->SetScript(c.text);
        EXPECT_EQ(c.stored, asset->GetScript());
        asset->SetScript(c.text, true);
        EXPECT_EQ(c.text, asset->GetScript()) << "as given";
    }
}

TEST_F(TextAssetTest, BinaryContentSurvivesTheStreamedTransferPadded)
{
    TextAsset* asset = NewTextAsset();
    const core::string bytes("\0\1\2\0\xff", (size_t)5);
    asset->SetScriptDontDirty(bytes);
    asset->SetPathName("Assets/data.bytes");
    dynamic_array<uint8_t> stream(kMemTempAlloc);
    WriteObjectToVector(*asset, stream);
    // name (4 + 0), script (4 + 5 + 3 padding), path (4 + 17 + 3 padding)
    EXPECT_EQ(4u + 12u + 24u, stream.size());

    TextAsset* copy = NewTextAsset();
    ReadObjectFromVector(*copy, stream);
    EXPECT_EQ(bytes, copy->GetScript());
    EXPECT_EQ(5u, copy->GetScript().size());
    EXPECT_EQ(core::string("Assets/data.bytes"), copy->GetPathName());
}
} // namespace
