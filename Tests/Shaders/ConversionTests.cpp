// Parsed shaders converted into run-time shaders: property defaults, render-state values, passes
// and their tags, use passes, channel bindings and constant buffers of the sub-programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConversionTestSupport.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Programs/Program.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Support/LiveObjects.h"

using namespace conversiontest;
using ZazovoDor::IntShader;
using ZazovoDor::Pass;
using ZazovoDor::SubShader;

namespace
{
// Wraps a pass body in a shader with one sub-shader and one pass. The text in `outside` lands at
// shader level, ahead of the sub-shader.
std::string OnePass(const std::string& name, const std::string& passBody, const std::string& outside = "")
{
    return "Shader \"" + name + "\" {\n" + outside + "SubShader { Pass {\n" + passBody + "\n} }\n}\n";
}

// Keeps the most recent conversion in m_Shader, which owns the passes, states and variants the
// helpers return by reference. Assigning m_Shader again, directly or through OnlyPass, ends the
// life of references taken earlier.
class ConversionTestCase : public ConversionTest
{
protected:
    // The one pass of the one sub-shader of a converted text.
    const Pass& OnlyPass(const std::string& passBody)
    {
        ShaderErrors errors;
        // Programs() supplies both a vertex and a fragment program, because a pass with only a
        // vertex program leaves the shader without a usable sub-shader.
        m_Shader = Convert(OnePass("One", passBody + "\n" + Programs()), &errors);
        EXPECT_NE(nullptr, m_Shader) << ErrorText(errors);
        EXPECT_EQ(1, m_Shader ? m_Shader->GetSubShaderCount() : 0) << ErrorText(errors);
        return *m_Shader->GetSubShader(0).GetPass(0);
    }
    const ZazovoDor::SubProgram& VertexVariant(const Pass& pass, int index = 0)
    {
        return *pass.GetState().GetProgram(kShaderVertex)->GetSubProgram(index);
    }
    IntShaderPtr m_Shader;
};

// A Color property is marked as gamma by its type and a Float by its [Gamma] attribute, while a
// plain Range or Vector is not. Values are stored as written: _Tint keeps 1 as its first component
// and _Level keeps 0.5.
TEST_F(ConversionTestCase, PropertyDefaultsAndTheirColourSpace)
{
    IntShaderPtr shader = Convert("Shader \"Props\" {\nProperties {\n"
                                  "_Tint (\"Tint\", Color) = (1, 0.5, 0.25, 0.75)\n"
                                  "[Gamma] _Level (\"Level\", Float) = 0.5\n"
                                  "_Amount (\"Amount\", Range(0, 5)) = 2\n"
                                  "_Plain (\"Plain\", Vector) = (1, 2, 3, 4)\n"
                                  "_MainTex (\"Base\", 2D) = \"white\" {}\n"
                                  "}\nSubShader { Pass { " +
                                  Programs() + "} }\n}\n");
    ASSERT_NE(nullptr, shader);
    const ShaderPropertySheet& sheet = *shader->GetDefaultProperties();
    // One expected property; `first` is the first float of its stored value, so for a vector the
    // other three components are not compared.
    struct Expect
    {
        const char* name;
        ShaderPropertySheet::PropertyType type;
        bool gamma;
        float first;
    };
    const Expect expected[] = {
        {"_Tint", ShaderPropertySheet::kShaderPropVector, true, 1.0f},
        {"_Level", ShaderPropertySheet::kShaderPropFloat, true, 0.5f},
        {"_Amount", ShaderPropertySheet::kShaderPropFloat, false, 2.0f},
        {"_Plain", ShaderPropertySheet::kShaderPropVector, false, 1.0f},
    };
    for (const Expect& e : expected)
    {
        // The lookup takes the type as well as the name, so a property stored under another type
        // also fails the check below. The index must be valid before it is used to find the
        // offset.
        const int index = sheet.FindPropertyIndex(ZazovoDor::FastPropertyName(e.name), e.type);
        ASSERT_GE(index, 0) << e.name;
        EXPECT_EQ(e.gamma, sheet.IsPropertySRGB(index)) << e.name;
        EXPECT_FLOAT_EQ(e.first, *reinterpret_cast<const float*>(sheet.GetValueBufferData() +
                                                                 sheet.GetPropertyOffset(index)))
            << e.name;
    }
    EXPECT_GE(sheet.FindTextureOffset(ZazovoDor::FastPropertyName("_MainTex")), 0);

    // The caller owns the created sheet and releases it with the same memory label.
    ShaderPropertySheet* copy = shader->CreatePropertySheet(kMemShader);
    EXPECT_EQ(sheet.GetPropertyCount(), copy->GetPropertyCount());
    copy->Release(kMemShader);
}

// A pass body and the depth offset expected from it. In the text the factor comes first and the
// units second, so "Offset 2, 1" means factor 2 and units 1.
struct StateCase
{
    const char* body;
    float units, factor;
    int unitsName; // -1 literal, else a bound name
};

// A shadow caster's offset is zeroed only when both values are the literal 1. "Offset 1, 1"
// becomes 0 and 0 there but stays 1 and 1 under ForwardBase or with no tag. "Offset 2, 1" is kept,
// and so is a factor of 1 beside bound units, whose literal part reads 0.
TEST_F(ConversionTestCase, DepthOffsetOfShadowCastersAndBoundValues)
{
    const StateCase cases[] = {
        {"Tags { \"LightMode\"=\"ShadowCaster\" } Offset 1, 1", 0.0f, 0.0f, -1},
        {"Tags { \"LightMode\"=\"ForwardBase\" } Offset 1, 1", 1.0f, 1.0f, -1},
        {"Offset 1, 1", 1.0f, 1.0f, -1},
        {"Tags { \"LightMode\"=\"ShadowCaster\" } Offset 1, [_Units]", 0.0f, 1.0f, 1},
        {"Tags { \"LightMode\"=\"ShadowCaster\" } Offset 2, 1", 1.0f, 2.0f, -1},
    };
    for (const StateCase& c : cases)
    {
        // The state belongs to m_Shader, so it is valid only until the next round converts another
        // text.
        const ZazovoDor::ShaderState& state = OnlyPass(c.body).GetState();
        EXPECT_FLOAT_EQ(c.units, state.m_Raster.depthBias.val) << c.body;
        EXPECT_FLOAT_EQ(c.factor, state.m_Raster.slopeScaledDepthBias.val) << c.body;
        // Compares only whether the units are literal or bound; the 1 in the table stands for any
        // bound name, not for a particular index.
        EXPECT_EQ(c.unitsName == -1, state.m_Raster.depthBias.name == -1) << c.body;
    }
}

TEST_F(ConversionTestCase, PassTagsNamesAndUsedProperties)
{
    {
        // Lighting On wins over the written ForwardBase tag, while the unrelated tag "Other" is
        // kept. The pass name is stored in upper case, so "fwd" reads back as "FWD".
        const Pass& pass = OnlyPass("Name \"fwd\" Lighting On Tags { \"LightMode\"=\"ForwardBase\" \"Other\"=\"x\" }");
        EXPECT_EQ(shadertag::kVertex, pass.GetTag(shadertag::kLightMode)) << "lighting makes it a vertex-lit pass";
        EXPECT_EQ(ZazovoDor::kPassVertex, pass.GetLightMode());
        EXPECT_EQ(shadertag::GetShaderTagID("x"), pass.GetTag(shadertag::GetShaderTagID("Other")));
        EXPECT_EQ("FWD", std::string(pass.GetName().c_str()));
    }
    {
        Pass& pass = const_cast<Pass&>(OnlyPass("Stencil { Ref [_StencilRef] } ZTest [_DepthTest] Blend [_Src] [_Dst]"));
        // The set holds property name indices, so the names are turned into indices before they
        // are looked up.
        const std::set<int>& names = pass.GetUsedPropertyNames().names;
        EXPECT_EQ(1u, names.count(ZazovoDor::FastPropertyName("_StencilRef").index));
        EXPECT_EQ(0u, names.count(ZazovoDor::FastPropertyName("_DepthTest").index)) << "only the stencil reference";
        const ZazovoDor::ShaderState& state = pass.GetState();
        // A bound blend factor stores the index of its name and leaves the literal value at 0.
        EXPECT_EQ(ZazovoDor::FastPropertyName("_Src").index, state.m_Blend.srcBlend.name);
        EXPECT_FLOAT_EQ(0.0f, state.m_Blend.srcBlend.val);
        // Bound blend names are collected on the shader, not just in the pass state, which is why
        // this reads m_Shader.
        const dynamic_array<int>& affecting = m_Shader->GetPropsAffectingStateBlocks();
        EXPECT_NE(affecting.end(), std::find(affecting.begin(), affecting.end(), ZazovoDor::FastPropertyName("_Dst").index));
        EXPECT_FALSE(state.GetDeviceStates().empty()) << "states for key 0 are built at conversion";
    }
    {
        // An unknown LightMode doesn't fail the conversion: the pass falls back to kPassAlways and
        // the console gets a message. The capture must be in place before OnlyPass converts the
        // text.
        ConsoleText console;
        const Pass& pass = OnlyPass("Tags { \"LightMode\"=\"Fwd\" }");
        EXPECT_EQ(ZazovoDor::kPassAlways, pass.GetLightMode());
        EXPECT_TRUE(console.Has("Invalid lightMode: Fwd")) << console.Text();
    }
}

// The same two-pass text is converted twice. Without hasRenderPath3 the deferred pass is left out
// and one valid pass remains; with it both are kept.
TEST_F(ConversionTestCase, DeferredPassesNeedTheDeferredPath)
{
    const std::string text = "Shader \"D\" { SubShader {\nPass { Tags { \"LightMode\"=\"Deferred\" } " + Programs() +
                             "}\nPass { Tags { \"LightMode\"=\"ForwardBase\" } " + Programs() + "} } }";
    IntShaderPtr without = Convert(text);
    ASSERT_NE(nullptr, without);
    EXPECT_EQ(1, without->GetSubShader(0).GetValidPassCount());
    GetGraphicsCaps().hasRenderPath3 = true;
    IntShaderPtr with = Convert(text);
    // The capability is global state, so it is put back before the assertions, where an early
    // return can't leave it set for later tests.
    GetGraphicsCaps().hasRenderPath3 = false;
    ASSERT_NE(nullptr, with);
    EXPECT_EQ(2, with->GetSubShader(0).GetValidPassCount());
}

TEST_F(ConversionTestCase, UsePassesShareNamedPassesOrDropTheirSubShader)
{
    // The first sub-shader has the name "Shadow" on passes 0 and 2 with "Other" between them, so a
    // use of that name must collect two passes that aren't neighbours. "Late" exists only in the
    // second sub-shader.
    IntShader* source =
        Register("Some/Shader", "Shader \"Some/Shader\" { SubShader { Pass { Name \"Shadow\" " + Programs() +
                                    "} Pass { Name \"Other\" " + Programs() + "} Pass { Name \"Shadow\" " + Programs() +
                                    "} } SubShader { Pass { Name \"Late\" " + Programs() + "} } }");
    // Names of 300, 255 and 256 characters are all registered, so a failed lookup of the longer
    // ones comes from the length limit and not from an absent shader.
    const std::string longName(300, 'L');
    Register(longName, "Shader \"" + longName + "\" { SubShader { Pass { Name \"P\" " + Programs() + "} } }");
    Register(longName.substr(0, 255), "Shader \"" + longName.substr(0, 255) + "\" { SubShader { Pass { Name \"P\" " +
                                          Programs() + "} } }");
    Register(longName.substr(0, 256), "Shader \"" + longName.substr(0, 256) + "\" { SubShader { Pass { Name \"P\" " +
                                          Programs() + "} } }");
    // A UsePass reference, the number of passes it should bring in, and the error text expected,
    // empty when no UsePass error may appear.
    struct UseCase
    {
        std::string reference;
        int passes; // -1: the sub-shader is dropped
        const char* error;
    };
    const UseCase cases[] = {
        {"Some/Shader/SHADOW", 2, ""},
        {"Some/Shader/shadow", -1, ""},
        {"Some/Shader/LATE", -1, ""}, // only the first sub-shader is searched
        {"Missing/SHADOW", -1, ""},
        {"NOSLASH", -1, "UsePass: unable to separate shader/passname part in 'NOSLASH'"},
        {"/SHADOW", -1, "UsePass: unable to separate shader/passname part in '/SHADOW'"},
        {longName.substr(0, 255) + "/P", 1, ""},
        {longName.substr(0, 256) + "/P", -1, ""}, // registered, but a name that long is never found
        {longName + "/P", -1, ""},
    };
    for (const UseCase& c : cases)
    {
        ShaderErrors errors;
        // The second sub-shader is usable on its own, so the conversion succeeds even when the
        // first is dropped. The count then tells the cases apart: 2 when the reference resolves, 1
        // when it doesn't.
        IntShaderPtr shader = Convert("Shader \"User\" { SubShader { UsePass \"" + c.reference + "\" } SubShader { Pass { " +
                                          Programs() + "} } }",
                                      &errors);
        // Cut to 40 characters so that the long names don't swamp a failure message.
        const std::string what = c.reference.substr(0, 40);
        ASSERT_NE(nullptr, shader) << what << ErrorText(errors);
        EXPECT_EQ(c.passes == -1 ? 1 : 2, shader->GetSubShaderCount()) << what;
        if (c.passes > 0)
        {
            EXPECT_EQ(c.passes, shader->GetSubShader(0).GetValidPassCount()) << what;
        }
        if (c.error[0] != 0)
        {
            // ErrorText appends "@" and the line to each message, so this also checks that the
            // error carries line -1 and not a place in the text.
            EXPECT_NE(std::string::npos, ErrorText(errors).find(std::string(c.error) + "@-1")) << what << ErrorText(errors);
        }
        else
        {
            // A reference that is well formed but finds nothing drops its sub-shader without an
            // error.
            EXPECT_EQ(std::string::npos, ErrorText(errors).find("UsePass")) << what << ErrorText(errors);
        }
    }
    IntShaderPtr user = Convert("Shader \"User\" { SubShader { UsePass \"Some/Shader/SHADOW\" } }");
    ASSERT_NE(nullptr, user);
    // Pointers are compared because the passes are shared, not copied. The two matches keep their
    // order: source pass 0 becomes pass 0 here and source pass 2 becomes pass 1.
    EXPECT_EQ(source->GetSubShader(0).GetPass(0), user->GetSubShader(0).GetPass(0));
    EXPECT_EQ(source->GetSubShader(0).GetPass(2), user->GetSubShader(0).GetPass(1));
}

TEST_F(ConversionTestCase, ShaderLevelMessagesAndResults)
{
    {
        ShaderErrors errors;
        IntShaderPtr shader = Convert("Shader \"Self\" { SubShader { Pass { " + Programs() + "} } Fallback \"Self\" }", &errors);
        ASSERT_NE(nullptr, shader);
        EXPECT_NE(std::string::npos, ErrorText(errors).find("can't fallback to the same shader name 'Self'@0"));
        EXPECT_TRUE(shader->GetFallbackName().empty());
    }
    {
        ShaderErrors errors;
        // The only pass lacks a fragment program, so no sub-shader is usable and the result is
        // null. No fallback is given, and Fallback isn't switched off either, so the message is
        // raised.
        EXPECT_EQ(nullptr, Convert("Shader \"None\" { SubShader { Pass { Program \"vp\" { SubProgram { \"v\" } } } } }",
                                   &errors));
        EXPECT_NE(std::string::npos, ErrorText(errors).find("Shader is not supported on this GPU (none of "
                                                            "subshaders/fallbacks are suitable)@-1"));
    }
    {
        ShaderErrors errors;
        // Nothing to run and fallbacks off: null, without the warning.
        EXPECT_EQ(nullptr, Convert("Shader \"Off\" { Fallback Off }", &errors));
        EXPECT_EQ(nullptr, Convert("Shader \"Off\" { SubShader { Pass { Program \"vp\" { SubProgram { \"v\" } } } } "
                                   "Fallback Off }",
                                   &errors));
        EXPECT_EQ(std::string::npos, ErrorText(errors).find("not supported"));
    }
    {
        ConsoleText console;
        // A dependency that can't be found is not an error of the conversion. It goes to the
        // console, and the entry is kept with the name it was written with.
        IntShaderPtr shader = Convert("Shader \"Deps\" { SubShader { Pass { " + Programs() +
                                      "} } Dependency \"Helper\" = \"Hidden/Missing\" }");
        ASSERT_NE(nullptr, shader);
        EXPECT_TRUE(console.Has("Shader 'Deps': dependency 'Helper' shader 'Hidden/Missing' not found")) << console.Text();
        ASSERT_NE(nullptr, shader->GetDependency("Helper"));
        EXPECT_EQ("Hidden/Missing", std::string(shader->GetDependency("Helper")->c_str()));
        // Dependency names match exactly: neither a different case nor a shorter prefix of
        // "Helper" finds the entry.
        EXPECT_EQ(nullptr, shader->GetDependency("helper"));
        EXPECT_EQ(nullptr, shader->GetDependency("Helpe"));
    }
}

TEST_F(ConversionTestCase, ChannelBindingsOfVariants)
{
    const Pass& unbound = OnlyPass("");
    // This refers into m_Shader and has to be checked before the assignment below replaces it.
    const ChannelAssigns& fallback = VertexVariant(unbound).GetChannelAssigns();
    EXPECT_EQ(1u << kVertexCompVertex, fallback.GetTargetMap()) << "no binding: vertex to vertex";
    EXPECT_EQ(kShaderChannelVertex, fallback.GetSourceForTarget(kVertexCompVertex));

    ShaderErrors errors;
    // Two bindings have known sources and the one between them does not, which shows that an
    // unknown source skips only itself and the binding after it still takes effect.
    m_Shader = Convert(OnePass("Bind", "Program \"vp\" { SubProgram { Bind \"normal\" Normal Bind \"nosuch\" TexCoord1 "
                                       "Bind \"texcoord\" TexCoord0 \"v\" } }\n"
                                       "Program \"fp\" { SubProgram { \"f\" } }"),
                       &errors);
    ASSERT_NE(nullptr, m_Shader) << ErrorText(errors);
    const Pass& pass = *m_Shader->GetSubShader(0).GetPass(0);
    const ChannelAssigns& bound = VertexVariant(pass).GetChannelAssigns();
    EXPECT_EQ(kShaderChannelNormal, bound.GetSourceForTarget(kVertexCompNormal));
    EXPECT_EQ(kShaderChannelTexCoord0, bound.GetSourceForTarget(kVertexCompTexCoord0));
    // An unknown source name binds nothing: no draw may look up a channel the layout lacks.
    EXPECT_EQ(0u, bound.GetTargetMap() & (1u << (kVertexCompTexCoord0 + 1)));
    EXPECT_EQ(kShaderChannelNone, bound.GetSourceForTarget((kVertexCompTexCoord0 + 1)));
    // The mask holds exactly the two valid targets. The default vertex binding is not added once
    // the variant has bindings of its own.
    EXPECT_EQ((1u << kVertexCompNormal) | (1u << kVertexCompTexCoord0), bound.GetTargetMap());
}

// Buffer sizes are rounded up to a multiple of 16: 100 becomes 112, 12 becomes 16, and 1088, being
// 68 times 16, stays. When a buffer is bound twice the last binding counts, so "Odd" ends at 5 and
// not 2; a buffer with no BindCB keeps -1.
TEST_F(ConversionTestCase, ConstantBuffersOfVariants)
{
    ConsoleText console;
    const Pass& pass = OnlyPass("");
    (void)pass;
    // Drops what the plain conversion recorded, so that entry i of the device's list lines up with
    // buffer i of the next shader.
    m_Device->constantBuffers.clear();
    ShaderErrors errors;
    // Position decides where a value belongs: _Loose stands before any ConstBuffer and stays with
    // the program, while _InOdd follows "Odd" and is placed in that buffer.
    m_Shader = Convert(OnePass("Buffers", "Program \"vp\" { SubProgram {\n"
                                          "Vector 4 [_Loose]\n"
                                          "ConstBuffer \"Odd\" 100\nVector 0 [_InOdd] 4\n"
                                          "ConstBuffer \"OstraStereoGlobals\" 1088\n"
                                          "ConstBuffer \"OstraStereoEyeIndex\" 12\n"
                                          "ConstBuffer \"OstraDrawCallInfo\" 16\n"
                                          "BindCB \"Odd\" 2\nBindCB \"Odd\" 5\nBindCB \"OstraStereoGlobals\" 1\n"
                                          "\"v\" } }\nProgram \"fp\" { SubProgram { \"f\" } }"),
                       &errors);
    ASSERT_NE(nullptr, m_Shader) << ErrorText(errors);
    const GpuProgramParameters& params = VertexVariant(*m_Shader->GetSubShader(0).GetPass(0)).GetParams();
    const std::vector<GpuProgramParameters::ConstantBuffer>& buffers = params.GetConstantBuffers();
    ASSERT_EQ(4u, buffers.size());
    // `size` is the size after rounding. `skip` is expected for the three named engine buffers
    // when their rounded size is the expected one, and not for an ordinary buffer such as "Odd".
    struct Expect
    {
        const char* name;
        int size, bind;
        bool skip;
    };
    const Expect expected[] = {
        {"Odd", 112, 5, false},
        {"OstraStereoGlobals", 1088, 1, true},
        {"OstraStereoEyeIndex", 16, -1, true}, // 12 rounds up to the expected 16
        {"OstraDrawCallInfo", 16, -1, true},
    };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ZazovoDor::FastPropertyName(expected[i].name), buffers[i].m_Name) << expected[i].name;
        EXPECT_EQ(expected[i].size, buffers[i].m_Size) << expected[i].name;
        EXPECT_EQ(expected[i].bind, buffers[i].m_BindIndex) << expected[i].name;
        EXPECT_EQ(expected[i].skip, buffers[i].m_Skip) << expected[i].name;
        // The device records the index of the buffer's name with its size, so this confirms it is
        // given the rounded size, such as 112 for "Odd", and in the order of declaration.
        EXPECT_EQ(std::make_pair(ZazovoDor::FastPropertyName(expected[i].name).index, (unsigned)expected[i].size),
                  m_Device->constantBuffers.at(i))
            << "the device sizes each buffer";
    }
    // One value in the buffer and one outside it show that neither parameter was counted twice or
    // put in the wrong place.
    EXPECT_EQ(1u, buffers[0].m_ValueParams.size());
    EXPECT_EQ(1u, params.GetValueParams().size());

    // 1072 is 67 times 16, so rounding leaves it unchanged and it misses the expected 1088. The
    // buffer is then not skipped and a warning is logged. That warning has no shader name because
    // Convert passes no shader object.
    m_Shader = Convert(OnePass("Wrong", "Program \"vp\" { SubProgram { ConstBuffer \"OstraStereoGlobals\" 1072 \"v\" } }\n"
                                        "Program \"fp\" { SubProgram { \"f\" } }"));
    ASSERT_NE(nullptr, m_Shader);
    EXPECT_FALSE(VertexVariant(*m_Shader->GetSubShader(0).GetPass(0)).GetParams().GetConstantBuffers().at(0).m_Skip);
    EXPECT_TRUE(console.Has("Expected size of OstraStereoGlobals constant buffer is 1088, but found 1072 in shader "
                            "'<unknown shader>'. Stereo rendering may not work."))
        << console.Text();
}

// Later variants are created without a GPU program, so a null from GetGpuProgram on them is normal
// after conversion and not a sign of failure.
TEST_F(ConversionTestCase, OnlyTheFirstVariantCompilesAtConversion)
{
    // The counter is cleared so that the total below belongs to this conversion alone.
    m_Device->compiles = 0;
    m_Shader = Convert(OnePass("Variants", "Program \"vp\" { SubProgram { \"a\" } SubProgram { Keywords { \"K1\" } \"b\" } "
                                           "SubProgram { Keywords { \"K2\" } \"c\" } }\n"
                                           "Program \"fp\" { SubProgram { \"f\" } }"));
    ASSERT_NE(nullptr, m_Shader);
    const ZazovoDor::Program& program = *m_Shader->GetSubShader(0).GetPass(0)->GetState().GetProgram(kShaderVertex);
    ASSERT_EQ(3, program.GetSubProgramCount());
    EXPECT_NE(nullptr, program.GetSubProgram(0)->GetGpuProgram());
    EXPECT_EQ(nullptr, program.GetSubProgram(1)->GetGpuProgram());
    EXPECT_EQ(nullptr, program.GetSubProgram(2)->GetGpuProgram());
    EXPECT_EQ(2, m_Device->compiles) << "the vertex and the fragment program's first variants";
    // A program converted from text through this path has no source index, which is reported as
    // -1.
    EXPECT_EQ(-1, program.GetSourceIndex());
}
} // namespace

namespace
{
// Conversions of a shader object's text: messages name the object, and a shader made at run time
// is told apart from one loaded from the data files.
class ConversionOfShaderObjectTest : public ConversionTest
{
protected:
    // The device is set up first and the object system after it; the Shader can be produced only
    // once its class is registered and initialised.
    void SetUp() override
    {
        ConversionTest::SetUp();
        Object::StaticInitialize();
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        m_Object = (Shader*)ProduceObjectOfType<Shader>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(m_Object);
        // The object's name differs from every name in the texts, so a message shows which of the
        // two it used.
        m_Object->NamedObject::SetName("Stored/Name");
    }
    void TearDown() override
    {
        // This also deletes m_Object, so the fixture doesn't free it itself. It has to happen
        // while the classes and the device still exist.
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        ConversionTest::TearDown();
    }
    // Works like Convert but passes m_Object to the conversion, and it doesn't run PostLoad on the
    // result.
    IntShaderPtr ConvertFor(const std::string& text, ShaderErrors& errors)
    {
        std::vector<PPtr<Shader> > dependencies;
        return IntShaderPtr(ZazovoDor::ParseAndConvertShader(text.data(), text.size(), kGfxRendererOpenGLES20,
                                                             dependencies, false, errors, m_Object, false,
                                                             &LookUpInRegistry));
    }
    Shader* m_Object = nullptr;
};

TEST_F(ConversionOfShaderObjectTest, MessagesNameTheObjectAndTellRunTimeShadersApart)
{
    // With a vertex program alone the pass is unusable, so both conversions of this text return
    // null and differ only in their message.
    const std::string unusable = "Shader \"None\" { SubShader { Pass { Program \"vp\" { SubProgram { \"v\" } } } } }";
    {
        // The object isn't persistent yet, so it counts as made at run time and the message asks
        // about the Material constructor. This block has to run before the next one, which marks
        // the object persistent for the rest of the test.
        ShaderErrors errors;
        EXPECT_EQ(nullptr, ConvertFor(unusable, errors));
        EXPECT_NE(std::string::npos, ErrorText(errors).find("Shader is not supported. Are you creating a fixed function "
                                                            "shader using Material(string) constructor?@-1"))
            << ErrorText(errors);
    }
    {
        // The same object and text now give the message for a loaded shader, so the persistent
        // flag alone selects the wording.
        m_Object->SetIsPersistent(true);
        ShaderErrors errors;
        EXPECT_EQ(nullptr, ConvertFor(unusable, errors));
        EXPECT_NE(std::string::npos, ErrorText(errors).find("Shader is not supported on this GPU"))
            << ErrorText(errors);
    }
    {
        ConsoleText console;
        ShaderErrors errors;
        // The declared size of 32 doesn't match the expected 16, which triggers the warning. It
        // names "Stored/Name", the object, although the text calls the shader "Named".
        IntShaderPtr shader = ConvertFor(
            OnePass("Named", "Program \"vp\" { SubProgram { ConstBuffer \"OstraDrawCallInfo\" 32 \"v\" } }\n"
                             "Program \"fp\" { SubProgram { \"f\" } }"),
            errors);
        ASSERT_NE(nullptr, shader) << ErrorText(errors);
        EXPECT_TRUE(console.Has("Expected size of OstraDrawCallInfo constant buffer is 16, but found 32 in shader "
                                "'Stored/Name'."))
            << console.Text();
    }
}
} // namespace
