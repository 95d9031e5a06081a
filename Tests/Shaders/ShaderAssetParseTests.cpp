// Shader assets parsed into their run-time form: the default form for what cannot be used, the
// shadow-caster pass, levels of detail, the sub-program blob as the conversion reads it, and the
// repair of shaders the renderer marked.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "BuiltinShaderTestSupport.h"
#include "ConversionTestSupport.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/PersistentManager/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Serialize/SafeBinaryReadTestSupport.h"
#include "Support/LiveObjects.h"
#include "Support/LogCapture.h"
#include "Support/ShaderAssetWriter.h"

using conversiontest::Programs;

namespace
{
class ShaderAssetParseTest : public conversiontest::ConversionTest
{
protected:
    void SetUp() override
    {
        ConversionTest::SetUp();
        // Every program type is usable on the null renderer, so GLSL texts convert here. The
        // default shader comes from the built-in resources file, as in the player.
        m_Device->SetRenderer(kGfxRendererNull);
        builtinshadertest::BuiltinShaderEnvironment::StartObjects(false);
        // Comes after the object system is started, since the resources are loaded as objects.
        m_Builtins.StartBuiltinResources();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the built-in resources are let go while the object system is still
        // running.
        m_Builtins.StopBuiltinResources();
        builtinshadertest::BuiltinShaderEnvironment::StopObjects();
        ConversionTest::TearDown();
    }

    builtinshadertest::BuiltinShaderEnvironment m_Builtins;

    static Shader* NewShader(const std::string& source)
    {
        return builtinshadertest::BuiltinShaderEnvironment::NewShader(source);
    }

    // Loads the stored form as the loader does: threaded awake, then the main-thread one.
    static Shader* Load(TestSupport::StoredShader& stored)
    {
        dynamic_array<uint8_t> bytes = SafeReadTest::Write(stored, false);
        // Starts from an empty source; the transfer below then puts the stored fields in its
        // place.
        Shader* shader = NewShader("");
        MemoryCacheReader source(bytes);
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
        shader->VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
        shader->AwakeFromLoadThreaded();
        shader->AwakeFromLoad(0);
        return shader;
    }
};

// Puts body in front of the program blocks from Programs(). The two are joined without a
// separator, so body must end where further pass text can follow directly.
std::string PassWith(const std::string& body)
{
    return "Pass { " + body + Programs() + " }\n";
}

TEST_F(ShaderAssetParseTest, UnusableSourcesEndOnTheDefaultFormWithTheirMessages)
{
    // The error shader has a name and exists as an object, yet counts as unsupported, because the
    // form it holds is the one given to shaders that cannot be used.
    Shader* errorShader = Shader::GetDefault();
    EXPECT_STREQ("Hidden/InternalErrorShader", errorShader->GetName());
    EXPECT_FALSE(errorShader->IsSupported()) << "the default shader is the default form";
    ASSERT_NE(nullptr, Shader::GetScreenClearShader());
    EXPECT_STREQ("Hidden/InternalClear", Shader::GetScreenClearShader()->GetName());
    EXPECT_TRUE(Shader::GetScreenClearShader()->IsSupported());
    struct Case
    {
        const char* what;
        std::string source;
        const char* name;
        bool supported;
        const char* console; // expected console text, "" for none
        const char* logged;  // expected logged error, "" for none
    };
    // A rejected source still gives the shader its name: "Broken" is read before the parser stops
    // at the ZWrite value. A pass with only a vertex program does not count as able to run, with
    // fallbacks off or on.
    const Case cases[] = {
        {"usable", "Shader \"Good\" { SubShader { " + PassWith("") + "} }", "Good", true, "", ""},
        {"text the parser rejects", "Shader \"Broken\" { SubShader { Pass { ZWrite Sideways } } }", "Broken", false,
         "WARNING: Shader Unsupported: 'Broken' - Setting to default shader.\n", ""},
        // Fallbacks off and nothing to run: the one warning, no error.
        {"no sub-shader", "Shader \"Hollow\" { Fallback Off }", "Hollow", false,
         "WARNING: Shader Unsupported: 'Hollow' - Setting to default shader.\n", ""},
        {"no sub-shader that can run",
         "Shader \"NoFragment\" { SubShader { Pass { Program \"vp\" { SubProgram { \"v\" } } } } Fallback Off }",
         "NoFragment", false, "WARNING: Shader Unsupported: 'NoFragment' - Setting to default shader.\n", ""},
        {"no sub-shader that can run, fallbacks on",
         "Shader \"VertexOnly\" { SubShader { Pass { Program \"vp\" { SubProgram { \"v\" } } } } }", "VertexOnly", false,
         "WARNING: Shader Unsupported: 'VertexOnly' - Setting to default shader.\n", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both captures are made anew for each case and before the shader exists, so they hold
        // only the messages of this one source.
        conversiontest::ConsoleText console;
        LogCapture log;
        // Built step by step instead of through NewShader, which returns just the shader, because
        // the result of SetScript is checked too.
        Shader* shader = (Shader*)ProduceObjectOfType<Shader>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(shader);
        const bool own = shader->SetScript(core::string(c.source.c_str()));
        // SetScript's result, IsSupported and the form held must agree: a shader that is not
        // supported shares the one default form, and a supported one has its own.
        EXPECT_EQ(c.supported, own);
        EXPECT_EQ(c.supported, shader->IsSupported());
        EXPECT_EQ(c.supported, shader->GetShader() != Shader::GetDefaultZazovoDorShader());
        EXPECT_STREQ(c.name, shader->GetName());
        if (*c.console)
            EXPECT_TRUE(console.Has(c.console)) << console.Text();
        else
            EXPECT_FALSE(console.Has("Setting to default shader")) << console.Text();
        EXPECT_FALSE(console.Has("ERROR")) << console.Text();
        EXPECT_EQ(*c.logged ? 1u : 0u, log.Count("No valid subshaders")) ;
        if (*c.logged)
        {
            EXPECT_EQ(1u, log.Count(c.logged));
        }
    }
}

TEST_F(ShaderAssetParseTest, TheShadowCasterPassIsTheFirstOfAnySubShaderAndTheNameIsTheParsedOne)
{
    // The first sub-shader opts out of shadows and the second has passes B, C and D. C spells its
    // LightMode in lower case and is still chosen ahead of D, so the tag value is matched
    // regardless of case.
    Shader* shader = NewShader("Shader \"Casting\" {\n"
                               "SubShader { Tags { \"ForceNoShadowCasting\" = \"True\" } " + PassWith("Name \"A\"") + "}\n"
                               "SubShader { " + PassWith("Name \"B\"") + PassWith("Name \"C\" Tags { \"LightMode\" = \"shadowcaster\" }") +
                               PassWith("Name \"D\" Tags { \"LightMode\" = \"ShadowCaster\" }") + "}\n}");
    ASSERT_TRUE(shader->IsSupported());
    ASSERT_NE(nullptr, shader->GetShadowCasterPass());
    EXPECT_STREQ("C", shader->GetShadowCasterPass()->GetName().c_str());
    // The index counts within the sub-shader that holds the pass: B is 0 and C is 1.
    EXPECT_EQ(1, shader->GetShadowCasterPassIndex());
    int passIndex = -1;
    // The first argument selects the sub-shader, and passIndex receives the position of the pass
    // in it.
    EXPECT_EQ(shader->GetShadowCasterPass(), shader->GetShadowCasterPassToUse(1, passIndex));
    EXPECT_EQ(1, passIndex);
    EXPECT_EQ(nullptr, shader->GetShadowCasterPassToUse(0, passIndex)) << "that sub-shader casts no shadows";
    // The index is written even when no pass is returned: it was 1 after the call before and is 0
    // now. Callers must go by the pointer, as 0 is also a valid index.
    EXPECT_EQ(0, passIndex);
    // An index beyond the last sub-shader gives null as well.
    EXPECT_EQ(nullptr, shader->GetShadowCasterPassToUse(7, passIndex));

    // SetName has no effect on what GetName returns; the name from the parsed source stays.
    shader->SetName("Renamed");
    EXPECT_STREQ("Casting", shader->GetName());
    EXPECT_EQ("Casting", std::string(shader->GetScriptClassName().c_str()));
}

TEST_F(ShaderAssetParseTest, LevelsOfDetailChooseTheSubShaderAndTheGlobalLimitReachesLoadedShaders)
{
    Shader* shader = NewShader("Shader \"Lod\" { SubShader { LOD 300 " + PassWith("") + "} SubShader { LOD 100 " +
                               PassWith("") + "} }");
    ASSERT_TRUE(shader->IsSupported());
    // Without a lower limit the first sub-shader is taken, here the one with LOD 300.
    EXPECT_EQ(0, shader->GetActiveSubShaderIndex());
    Shader::SetGlobalMaximumShaderLOD(200);
    EXPECT_EQ(200, Shader::GetGlobalMaximumShaderLOD());
    // 300 is above the global limit of 200, so the choice moves on to LOD 100. The shader was
    // loaded before the limit changed, so the change has to reach existing shaders.
    EXPECT_EQ(1, shader->GetActiveSubShaderIndex());
    shader->SetMaximumShaderLOD(400);
    EXPECT_EQ(400, shader->GetMaximumShaderLOD());
    EXPECT_EQ(0, shader->GetActiveSubShaderIndex()) << "the shader's own limit comes before the global one";
    // A limit of -1 means that the shader has none of its own, so the global 200 applies again and
    // rules out LOD 300.
    shader->SetMaximumShaderLOD(-1);
    EXPECT_EQ(1, shader->GetActiveSubShaderIndex());
    // The global limit is static and outlives this shader. Setting it back to the largest 32-bit
    // int keeps it from affecting later tests, as no LOD can exceed it.
    Shader::SetGlobalMaximumShaderLOD(2147483647);
    EXPECT_EQ(0, shader->GetActiveSubShaderIndex());
}

TEST_F(ShaderAssetParseTest, TheConversionReadsTheBlobWhichIsFreedOnceParsed)
{
    TestSupport::StoredShader stored;
    stored.name = "Blobbed";
    stored.script = "Shader \"Blobbed\" { SubShader { Pass { Program \"vp\" { SubProgram { GpuProgramIndex 0 } }\n"
                    "Program \"fp\" { SubProgram { GpuProgramIndex 5 } } } } }";
    // The blob has one entry, so the two indices in the script fail in different ways: 0 finds
    // data that is not a program, and 5 finds no data at all. Each has its own message below.
    stored.SetPrograms({"not a program"});
    // Has to be in place before Load, during which the script is parsed and the messages appear.
    conversiontest::ConsoleText console;
    Shader* shader = Load(stored);
    EXPECT_TRUE(console.Has("Failed to load GpuProgram from binary shader data in 'Blobbed'.")) << console.Text();
    EXPECT_TRUE(console.Has("Failed to find expected binary shader data in 'Blobbed'.")) << console.Text();
    // The blob is released even though neither program could be made from it.
    EXPECT_TRUE(shader->GetDecompressedBlob().empty());
    EXPECT_STREQ("Blobbed", shader->GetName());
}

TEST_F(ShaderAssetParseTest, MarkedShadersAreRepairedOrDefaultedOncePerList)
{
    const std::string good = "Shader \"Good\" { SubShader { " + PassWith("") + "} }";
    Shader* inBoth = NewShader(good);
    Shader* unsupportedOnly = NewShader(good);
    Shader* errorsOnly = NewShader(good);
    Shader* destroyed = NewShader(good);
    // All must be supported to begin with, or the negative results below would prove nothing about
    // the marks.
    ASSERT_TRUE(inBoth->IsSupported() && unsupportedOnly->IsSupported() && errorsOnly->IsSupported());

    Shader::MarkShaderHasErrors(inBoth);
    Shader::MarkShaderStateNotSupported(inBoth);
    Shader::MarkShaderStateNotSupported(unsupportedOnly);
    Shader::MarkShaderHasErrors(errorsOnly);
    // Marked twice on purpose: a repeated mark must do no harm, and neither must the null one
    // below.
    Shader::MarkShaderHasErrors(errorsOnly);
    Shader::MarkShaderHasErrors(destroyed);
    Shader::MarkShaderHasErrors(nullptr);
    // Destroyed after being marked, so HandleShadersWithErrors has to cope with a listed shader
    // that no longer exists.
    DestroySingleObject(destroyed);
    Shader::HandleShadersWithErrors();

    // An error mark puts the shader on the default form, whether or not it is also marked for its
    // state. A state mark alone leads only to a new choice of sub-shader, so unsupportedOnly keeps
    // its own form while one can still run.
    EXPECT_FALSE(inBoth->IsSupported());
    EXPECT_EQ(Shader::GetDefaultZazovoDorShader(), inBoth->GetShader());
    EXPECT_FALSE(errorsOnly->IsSupported());
    EXPECT_EQ(nullptr, errorsOnly->GetShadowCasterPass());
    EXPECT_TRUE(unsupportedOnly->IsSupported()) << "its sub-shader can still run";
    // The lists are empty again: a second call changes nothing.
    Shader::HandleShadersWithErrors();
    EXPECT_TRUE(unsupportedOnly->IsSupported());
}
} // namespace
