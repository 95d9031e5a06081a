// What the parser makes of shader texts: render states, texture stages, properties, structure.
#include <functional>

#include "ShaderTestSupport.h"
#include "Runtime/Shaders/Parser/ParserContext.h"
#include "Runtime/Shaders/ShaderTags.h"

using namespace shaders_test;
using ZazovoDor::FloatVal;
using ZazovoDor::ParserShaderState;

namespace
{
// One row of the table below: a pass body, the state field it should change, and the pair that
// field must then hold. A FloatVal carries both a number and a property ID, and a row checks both.
// Where a property is named the expected number is 0 even if the default differs, as with ZTest,
// whose default is 4.
struct StateCase
{
    const char* body;
    std::function<FloatVal(const ParserShaderState&)> field;
    float value;
    const char* property; // null: a literal
};

TEST(ShaderParsedState, CommandsSetTheFieldsAsWritten)
{
    // Command words ignore case, and On or True as a depth test means LEqual, 4. Channels add up
    // in ColorMask: RGB is 14 and A is 1, hence 15 for rgba. A Blend or BlendOp without a comma
    // sets the alpha fields too, so SrcAlpha OneMinusSrcAlpha leaves 10 in destBlendAlpha; after a
    // comma the alpha side has its own values. ConstantColor as a source is stored as 1. Stencil
    // words without Front or Back go to s.stencil. A three-part Diffuse gets 1 as w.
    const StateCase cases[] = {
        {"ZTest On", [](const ParserShaderState& s) { return s.zTest; }, 4, nullptr},
        {"ZTest True", [](const ParserShaderState& s) { return s.zTest; }, 4, nullptr},
        {"ZTEST LEqual", [](const ParserShaderState& s) { return s.zTest; }, 4, nullptr},
        {"ZTest Off", [](const ParserShaderState& s) { return s.zTest; }, 0, nullptr},
        {"ztest greater", [](const ParserShaderState& s) { return s.zTest; }, 5, nullptr},
        {"ZTest [_ZTest]", [](const ParserShaderState& s) { return s.zTest; }, 0, "_ZTest"},
        {"ColorMask RGB", [](const ParserShaderState& s) { return s.colorMask; }, 14, nullptr},
        {"ColorMask A", [](const ParserShaderState& s) { return s.colorMask; }, 1, nullptr},
        {"ColorMask 0", [](const ParserShaderState& s) { return s.colorMask; }, 0, nullptr},
        {"ColorMask rgba", [](const ParserShaderState& s) { return s.colorMask; }, 15, nullptr},
        {"ColorMask Off", [](const ParserShaderState& s) { return s.colorMask; }, 0, nullptr},
        {"ColorMask [_Mask]", [](const ParserShaderState& s) { return s.colorMask; }, 0, "_Mask"},
        {"Cull Off", [](const ParserShaderState& s) { return s.cull; }, 0, nullptr},
        {"Cull Front", [](const ParserShaderState& s) { return s.cull; }, 1, nullptr},
        {"Cull [_Cull]", [](const ParserShaderState& s) { return s.cull; }, 0, "_Cull"},
        {"ZWrite Off", [](const ParserShaderState& s) { return s.zWrite; }, 0, nullptr},
        {"ZWrite [_ZWrite]", [](const ParserShaderState& s) { return s.zWrite; }, 0, "_ZWrite"},
        {"AlphaToMask On", [](const ParserShaderState& s) { return s.alphaToMask; }, 1, nullptr},
        {"Blend Off", [](const ParserShaderState& s) { return s.srcBlendAlpha; }, 1, nullptr},
        {"Blend Zero One", [](const ParserShaderState& s) { return s.srcBlend; }, 0, nullptr},
        {"Blend SrcAlpha OneMinusSrcAlpha", [](const ParserShaderState& s) { return s.destBlendAlpha; }, 10, nullptr},
        {"Blend One Zero, DstColor [_Dst]", [](const ParserShaderState& s) { return s.srcBlendAlpha; }, 2, nullptr},
        {"Blend One Zero, DstColor [_Dst]", [](const ParserShaderState& s) { return s.destBlendAlpha; }, 0, "_Dst"},
        {"Blend ConstantColor OneMinusConstantAlpha", [](const ParserShaderState& s) { return s.srcBlend; }, 1, nullptr},
        {"BlendOp RevSub", [](const ParserShaderState& s) { return s.blendOpAlpha; }, 2, nullptr},
        {"BlendOp Max, HSLLuminosity", [](const ParserShaderState& s) { return s.blendOpAlpha; }, 35, nullptr},
        {"Offset -.5, 1", [](const ParserShaderState& s) { return s.offsetFactor; }, -0.5f, nullptr},
        {"Offset [_Factor], 2.25", [](const ParserShaderState& s) { return s.offsetUnits; }, 2.25f, nullptr},
        {"AlphaTest Greater 0.5", [](const ParserShaderState& s) { return s.alphaTestRef; }, 0.5f, nullptr},
        {"AlphaTest On [_Cutoff]", [](const ParserShaderState& s) { return s.alphaTestRef; }, 0, "_Cutoff"},
        {"Stencil { Ref 2 }", [](const ParserShaderState& s) { return s.stencilRef; }, 2, nullptr},
        {"Stencil { Comp Equal }", [](const ParserShaderState& s) { return s.stencil.comp; }, 3, nullptr},
        {"Stencil { Pass Zero }", [](const ParserShaderState& s) { return s.stencil.pass; }, 1, nullptr},
        {"Stencil { ZFailBack IncrWrap }", [](const ParserShaderState& s) { return s.stencilBack.zFail; }, 6, nullptr},
        {"Stencil { FailFront [_Op] }", [](const ParserShaderState& s) { return s.stencilFront.fail; }, 0, "_Op"},
        {"Stencil { ReadMask [_Read] WriteMask 3 }", [](const ParserShaderState& s) { return s.stencilReadMask; }, 0,
         "_Read"},
        {"Stencil { CompBack Never }", [](const ParserShaderState& s) { return s.stencilBack.comp; }, 1, nullptr},
        {"Fog { Range 1, 5 }", [](const ParserShaderState& s) { return s.fogEnd; }, 5, nullptr},
        {"Fog { Density 0.25 }", [](const ParserShaderState& s) { return s.fogDensity; }, 0.25f, nullptr},
        {"Material { Shininess [_Shininess] }", [](const ParserShaderState& s) { return s.shininess; }, 0,
         "_Shininess"},
        {"Material { Diffuse (1, 0.5, 0) }", [](const ParserShaderState& s) { return s.matDiffuse.w; }, 1, nullptr},
        {"Color (0.1, 0.2, [_Blue], 0.4)", [](const ParserShaderState& s) { return s.color.z; }, 0, "_Blue"},
    };
    for (const StateCase& c : cases)
    {
        SCOPED_TRACE(c.body);
        std::unique_ptr<Parsed> p = Parse(PassShader(c.body));
        // ASSERT leaves the whole test, so rows after a body that fails to parse do not run; the
        // EXPECTs below let the loop go on.
        ASSERT_NE(nullptr, p->shader);
        // Stricter than HasErrors, which stays false for a list of warnings alone: these commands
        // must not even warn.
        EXPECT_TRUE(p->errors.IsEmpty());
        FloatVal v = c.field(p->Pass().state);
        EXPECT_FLOAT_EQ(c.value, v.val);
        // -1 is the ID of a plain number. Checking it for literal rows too catches a parser that
        // stores the right number but also ties the field to a property.
        EXPECT_EQ(c.property ? PropertyID(c.property) : -1, v.name);
    }
}

TEST(ShaderParsedState, IntegerAndFlagCommands)
{
    std::unique_ptr<Parsed> p = Parse(PassShader("Name \"forward\"\nLOD 200\nGpuProgramID 7\nLighting On\n"
                                                 "SeparateSpecular True\nColorMaterial AmbientAndDiffuse\n"
                                                 "AlphaTest LEqual 0.3\nFog { Mode Exp2 Color [_FogTint] }"));
    ASSERT_NE(nullptr, p->shader);
    const ParserShaderState& s = p->Pass().state;
    EXPECT_EQ("FORWARD", s.name);
    EXPECT_EQ(200, s.lod);
    EXPECT_EQ(7, s.gpuProgramID);
    EXPECT_TRUE(s.lighting);
    EXPECT_TRUE(s.separateSpecular);
    EXPECT_EQ(2, s.colorMaterial);
    EXPECT_EQ(4, s.alphaTestFunc);
    EXPECT_EQ(3, s.fogMode);
    // A colour given as one property keeps the ID on the vector itself, unlike Color (0.1, 0.2,
    // [_Blue], 0.4) in the table above, where a single component holds it.
    EXPECT_EQ(PropertyID("_FogTint"), s.fogColor.name);
    // The fog block copies back only its own fields; the rest of the state is untouched.
    EXPECT_FLOAT_EQ(4, s.zTest.val);
}

// The baseline for the other state tests: what a pass holds when no command touches it. Rows
// elsewhere whose expected value equals a default, such as ZTest LEqual with 4, prove less on
// their own.
TEST(ShaderParsedState, AnEmptyPassKeepsEveryDefault)
{
    std::unique_ptr<Parsed> p = Parse(PassShader(""));
    ASSERT_NE(nullptr, p->shader);
    const ParserShaderState& s = p->Pass().state;
    EXPECT_EQ(4, s.zTest.val);
    EXPECT_EQ(1, s.zWrite.val);
    EXPECT_EQ(2, s.cull.val);
    EXPECT_EQ(1, s.srcBlend.val);
    EXPECT_EQ(0, s.destBlend.val);
    EXPECT_EQ(1, s.srcBlendAlpha.val);
    EXPECT_EQ(0, s.destBlendAlpha.val);
    EXPECT_EQ(15, s.colorMask.val);
    EXPECT_FLOAT_EQ(1.1f, s.color.w.val);
    EXPECT_EQ(1, s.matAmbient.w.val);
    for (const ZazovoDor::ParserStencilFace* face : {&s.stencil, &s.stencilFront, &s.stencilBack})
    {
        // 8 is also the number that ZTest Always gives in the scope test below.
        EXPECT_EQ(8, face->comp.val);
        EXPECT_EQ(0, face->pass.val);
        EXPECT_EQ(0, face->zFail.val);
    }
    EXPECT_EQ(255, s.stencilReadMask.val);
    EXPECT_EQ(255, s.stencilWriteMask.val);
    EXPECT_EQ(-1, s.fogMode);
    EXPECT_EQ(-1, s.gpuProgramID);
    // Fog differs from the fields above: its defaults are properties looked up by name, so a pass
    // without a Fog block refers to these four instead of holding numbers.
    EXPECT_EQ(PropertyID("ostra_FogColor"), s.fogColor.name);
    EXPECT_EQ(PropertyID("ostra_FogStart"), s.fogStart.name);
    EXPECT_EQ(PropertyID("ostra_FogEnd"), s.fogEnd.name);
    EXPECT_EQ(PropertyID("ostra_FogDensity"), s.fogDensity.name);
    // Guards the fogColor comparison above: if PropertyID gave -1 for that name, it would also
    // pass for a field that holds no property.
    EXPECT_NE(-1, s.fogColor.name);
    EXPECT_EQ(0u, s.channels.boundComponents);
}

// One texture stage and the two packed words it must give. A word reads from the top byte down as
// scale, first source, operation, second source: texture + primary quad is 04, 01, 02, 03, which
// is times four, texture, add, primary.
struct CombinerCase
{
    const char* stage;
    uint32_t color;
    // Equals color unless the stage has a comma, since one expression then serves both.
    uint32_t alpha;
    const char* warning; // null: none
};

// Removed operators still give a combiner next to their warning: dot3 and +- pack like a plain +,
// and *- packs like * followed by +.
TEST(ShaderParsedTextureStage, CombinersPackScaleSourcesAndOperation)
{
    // Sources are previous 0, texture 1, constant 2 and primary 3; adding 4 picks their alpha and
    // adding 8 means one minus, so one - texture is 09 and primary alpha 07. As operations * is 1,
    // + is 2 and - is 4. Forms with three sources put the middle one in the low bits of the
    // operation byte: lerp(texture alpha) is 0x80 + 5 = 0x85, and * primary + is 0xA0 + 3 = 0xA3.
    // A lone texture after the comma means its alpha, 05, with 04 as the unused second source.
    const CombinerCase cases[] = {
        {"combine texture * primary double, texture", 0x02010103u, 0x01050004u, nullptr},
        {"combine previous", 0x01000000u, 0x01000000u, nullptr},
        {"combine texture + primary quad", 0x04010203u, 0x04010203u, nullptr},
        {"combine texture - constant", 0x01010402u, 0x01010402u, nullptr},
        {"combine one - texture lerp(texture alpha) previous", 0x01098500u, 0x01098500u, nullptr},
        {"combine texture * primary + constant", 0x0101A302u, 0x0101A302u, nullptr},
        {"combine primary alpha", 0x01070000u, 0x01070000u, nullptr},
        {"combine texture dot3 primary", 0x01010203u, 0x01010203u, "Support for SetTexture combiner dot3 has been removed"},
        {"combine texture +- primary", 0x01010203u, 0x01010203u, "Support for SetTexture combiner +- has been removed"},
        {"combine texture * primary - constant", 0x0101A302u, 0x0101A302u,
         "Support for SetTexture combiner *- has been removed"},
    };
    for (const CombinerCase& c : cases)
    {
        SCOPED_TRACE(c.stage);
        std::unique_ptr<Parsed> p = Parse(PassShader(std::string("SetTexture [_MainTex] { ") + c.stage + " }"));
        ASSERT_NE(nullptr, p->shader);
        const ZazovoDor::ParserPass& pass = p->Pass();
        ASSERT_EQ(1u, pass.textures.size());
        EXPECT_EQ(PropertyID("_MainTex"), pass.textures[0].texName);
        EXPECT_EQ(c.color, pass.textures[0].colorCombiner);
        EXPECT_EQ(c.alpha, pass.textures[0].alphaCombiner);
        EXPECT_EQ(c.warning != nullptr, p->HasMessage(c.warning ? c.warning : "")) << ::testing::PrintToString(p->Messages());
        // A removed operator is a warning and not an error, which is why IsEmpty would be too
        // strict here.
        EXPECT_FALSE(p->errors.HasErrors());
    }
}

TEST(ShaderParsedTextureStage, StageItemsAndDefaults)
{
    std::unique_ptr<Parsed> p = Parse(PassShader("SetTexture [_A]\nSetTexture [_B] { constantColor (1, 0, 0, 0.5) "
                                                 "matrix [ostra_LightmapMatrix] }\n"
                                                 "SetTexture [_C] { matrix [_Other] }"));
    ASSERT_NE(nullptr, p->shader);
    const ZazovoDor::ParserPass& pass = p->Pass();
    ASSERT_EQ(3u, pass.textures.size());
    // A stage without a block takes the texture's colour, source 01, and the texture's alpha,
    // source 05, both at scale 1.
    EXPECT_EQ(0x01010000u, pass.textures[0].colorCombiner);
    EXPECT_EQ(0x01050004u, pass.textures[0].alphaCombiner);
    EXPECT_FALSE(pass.textures[0].hasConstantColor);
    EXPECT_TRUE(pass.textures[1].hasConstantColor);
    EXPECT_FLOAT_EQ(0.5f, pass.textures[1].constantColor.w.val);
    // The matrix name decides: ostra_LightmapMatrix sets the flag, while _Other leaves it false
    // and gives the warning checked last.
    EXPECT_TRUE(pass.textures[1].useLightmapMatrix);
    EXPECT_FALSE(pass.textures[2].useLightmapMatrix);
    // The number after @ is a line of the whole shader text. PassShader puts three lines before
    // the body, so the third body line is reported as 6. Comparing the full list also proves that
    // the first two stages gave no message.
    EXPECT_EQ((std::vector<std::string>{"Fixed function texture matrix '_Other' used; they don't do anything now@6"}),
              p->Messages());
}

TEST(ShaderParsedProperties, TypesDefaultsAndAttributes)
{
    std::unique_ptr<Parsed> p = Parse(
        "Shader \"P\" {\nProperties {\n"
        "[HideInInspector] [SRGB] [Header(Some Title)] _Tint (\"Tint\", Color) = (1, 0.5, 0.25, 0.75)\n"
        "_Range (\"Range\", Range(0, 5)) = 2\n"
        "[hdr] _Amount (\"Amount\", Float) = -.5\n"
        "_Triple (\"Triple\", Float) = (1, 2, 3)\n"
        "_Offsets (\"Offsets\", Vector) = (1, 2, 3, 4)\n"
        "_MainTex (\"Base\", 2D) = \"white\" { TexGen SphereMap }\n"
        "_Cube (\"Cube\", Cube) = \"\" {}\n"
        "}\nSubShader { Pass { } }\n}\n");
    ASSERT_NE(nullptr, p->shader) << ::testing::PrintToString(p->Messages());
    const ZazovoDor::ParserPropertyList& props = p->shader->properties;
    ASSERT_EQ(7u, props.size());

    EXPECT_EQ("_Tint", props[0].name);
    EXPECT_EQ("Tint", props[0].description);
    EXPECT_EQ(ZazovoDor::ParserProperty::kColor, props[0].type);
    // Attributes known as flags turn into bits: HideInInspector is 1 and SRGB is 32, together 33.
    // They are then missing from the attribute list, which keeps Header with its argument but
    // without the brackets.
    EXPECT_EQ(1u | 32u, props[0].flags);
    EXPECT_EQ((std::vector<std::string>{"Header(Some Title)"}), props[0].attributes);
    EXPECT_FLOAT_EQ(0.75f, props[0].defaultValue[3]);

    // A range packs three numbers into defaultValue: the default, then the lower and upper limits.
    // Range(0, 5) = 2 becomes 2, 0, 5.
    EXPECT_EQ(ZazovoDor::ParserProperty::kRange, props[1].type);
    EXPECT_FLOAT_EQ(2, props[1].defaultValue[0]);
    EXPECT_FLOAT_EQ(0, props[1].defaultValue[1]);
    EXPECT_FLOAT_EQ(5, props[1].defaultValue[2]);

    EXPECT_EQ(ZazovoDor::ParserProperty::kFloat, props[2].type);
    EXPECT_FLOAT_EQ(-0.5f, props[2].defaultValue[0]);
    EXPECT_EQ(16u, props[2].flags);
    EXPECT_TRUE(props[2].attributes.empty());

    // Declared as Float, but a default in parentheses turns the property into a vector. The
    // missing fourth number is filled with 1.
    EXPECT_EQ(ZazovoDor::ParserProperty::kVector, props[3].type);
    EXPECT_FLOAT_EQ(3, props[3].defaultValue[2]);
    EXPECT_FLOAT_EQ(1, props[3].defaultValue[3]);
    EXPECT_EQ(ZazovoDor::ParserProperty::kVector, props[4].type);
    EXPECT_FLOAT_EQ(4, props[4].defaultValue[3]);

    EXPECT_EQ(ZazovoDor::ParserProperty::kTexture, props[5].type);
    EXPECT_EQ("white", props[5].textureDefault.defaultName);
    // 2 stands for 2D and 4 for Cube; 6 is what _Tint holds, which is not a texture.
    EXPECT_EQ(2, props[5].textureDefault.dimension);
    EXPECT_EQ(4, props[6].textureDefault.dimension);
    EXPECT_EQ(6, props[0].textureDefault.dimension);
    EXPECT_TRUE(p->HasMessage("Fixed function TexGen used; it doesn't do anything now"));
}

// Follows state down the nesting of Category, SubShader and Pass. A scope starts from what the
// outer one has set up to that point, so the order of commands in the text matters as much as
// their nesting.
TEST(ShaderParsedStructure, ScopesInheritAndTagsMergeFirstValueFirst)
{
    std::unique_ptr<Parsed> p = Parse("Shader \"S\" {\n"
                                      "Category {\n ZWrite Off\n"
                                      " SubShader {\n"
                                      "  Tags { \"Queue\" = \"Transparent\" Queue = Later \"RenderType\" = \"X\" }\n"
                                      "  Tags { \"QUEUE\" = \"Geometry\" }\n"
                                      "  LOD 300\n"
                                      "  Pass { Cull Front Tags { \"LightMode\" = \"ForwardBase\" } }\n"
                                      "  ZTest Always\n"
                                      "  Pass { Name \"second\" }\n"
                                      "  UsePass \"Other/SHADOWCASTER\"\n"
                                      "  GrabPass { \"_Grabbed\" Name \"grab\" Tags { \"A\" = \"B\" } }\n"
                                      " }\n"
                                      "}\n"
                                      "Fallback \"Base\", 1\n"
                                      "Dependency \"Add\" = \"Hidden/Add\"\n"
                                      "CustomEditor \"Inspector\"\n"
                                      "}\n");
    ASSERT_NE(nullptr, p->shader) << ::testing::PrintToString(p->Messages());
    const ZazovoDor::ParserShader& shader = *p->shader;
    EXPECT_EQ("S", shader.name);
    EXPECT_EQ("Base", shader.fallback);
    EXPECT_FALSE(shader.fallbackOff);
    EXPECT_EQ("Inspector", shader.customEditor);
    ASSERT_EQ(1u, shader.dependencies.size());
    EXPECT_EQ("Hidden/Add", shader.dependencies[0].second);

    const ZazovoDor::ParserSubShader& sub = p->SubShader();
    int later = shadertag::GetShaderTagID("Later");
    // Inside one Tags block a later entry replaces an earlier one, so Later wins over Transparent.
    // A further Tags block in the same scope does not replace what is there, so Geometry has no
    // effect.
    EXPECT_EQ(later, sub.tags.at(shadertag::kQueue));
    EXPECT_EQ(300, sub.lod);
    ASSERT_EQ(4u, sub.passes.size());

    const ZazovoDor::ParserPass& first = p->Pass(0, 0);
    EXPECT_EQ(0, first.state.zWrite.val); // from the category
    EXPECT_EQ(1, first.state.cull.val);
    EXPECT_EQ(4, first.state.zTest.val); // the ZTest after it applies to later passes only
    // A pass starts with the subshader's tags and adds its own, so both Queue and LightMode are
    // found here.
    EXPECT_EQ(later, first.state.tags.at(shadertag::kQueue));
    EXPECT_EQ(shadertag::GetShaderTagID("FORWARDBASE"), first.state.tags.at(shadertag::kLightMode));

    const ZazovoDor::ParserPass& second = p->Pass(0, 1);
    EXPECT_EQ(8, second.state.zTest.val);
    EXPECT_EQ("SECOND", second.state.name);
    // Tags set inside the first pass stay there, so its LightMode does not reach its sibling.
    EXPECT_EQ(0u, second.state.tags.count(shadertag::kLightMode));

    // The kind must be checked first: static_cast does no check at run time, and using the result
    // as the wrong pass type would be undefined behaviour.
    ASSERT_EQ(ZazovoDor::ParserBasePass::kUsePass, sub.passes[2]->kind);
    EXPECT_EQ("Other/SHADOWCASTER", static_cast<const ZazovoDor::ParserUsePass*>(sub.passes[2])->useName);
    ASSERT_EQ(ZazovoDor::ParserBasePass::kGrabPass, sub.passes[3]->kind);
    const ZazovoDor::ParserGrabPass& grab = *static_cast<const ZazovoDor::ParserGrabPass*>(sub.passes[3]);
    EXPECT_EQ("GRAB", grab.name);
    EXPECT_EQ("_Grabbed", grab.textureName);
    // Just the tag A: unlike an ordinary pass, a grab pass does not take over the subshader's
    // Queue and RenderType.
    EXPECT_EQ(1u, grab.tags.size());
}

// Off without quotes sets a flag instead of a fallback name. A shader with no SubShader still
// gives a model, so code that walks subShaders must cope with an empty list.
TEST(ShaderParsedStructure, FallbackOffAndNoSubShaderAreAccepted)
{
    std::unique_ptr<Parsed> p = Parse("Shader \"Empty\" { Fallback Off }");
    ASSERT_NE(nullptr, p->shader);
    EXPECT_TRUE(p->shader->fallbackOff);
    EXPECT_TRUE(p->shader->subShaders.empty());
}

// The subshader's block binds components 0 and 4, the pass's block 4, 5 and 15. The pass ends up
// with the union, and its own binding wins on 4.
TEST(ShaderParsedStructure, ChannelBindingsMergeIntoThePassState)
{
    std::unique_ptr<Parsed> p = Parse("Shader \"B\" { SubShader {\n"
                                      "BindChannels { Bind \"vertex\", vertex Bind \"texcoord\", texcoord0 }\n"
                                      "Pass { BindChannels { Bind \"texcoord1\", texcoord0 Bind \"tangent\", texcoord1 "
                                      "Bind \"Mystery\", ATTR3 } }\n"
                                      "} }");
    ASSERT_NE(nullptr, p->shader) << ::testing::PrintToString(p->Messages());
    const ZazovoDor::ParserBindChannels& b = p->Pass().state.channels;
    EXPECT_EQ(kShaderChannelVertex, b.sourceChannels[0]);
    EXPECT_EQ(kShaderChannelTexCoord1, b.sourceChannels[4]); // replaced by the pass's block
    EXPECT_EQ(kShaderChannelTangent, b.sourceChannels[5]);
    // Mystery is no known source, so the slot holds -1. The component still counts as bound, which
    // is why bit 15 is set in the mask below.
    EXPECT_EQ(-1, b.sourceChannels[15]);
    EXPECT_EQ((1u << 0) | (1u << 4) | (1u << 5) | (1u << 15), b.boundComponents);
    // TexCoord0 stays in this mask although component 4 now reads TexCoord1: merging adds used
    // channels and takes none away. The unknown source adds no bit.
    EXPECT_EQ((1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTexCoord1) |
                  (1u << kShaderChannelTangent),
              b.usedChannels);
    EXPECT_TRUE(p->errors.IsEmpty());
}

// One subprogram with parameters before and after its two ConstBuffer lines. A parameter belongs
// to the buffer opened last, or to the subprogram itself when none has been opened, so the order
// of the lines decides where it is stored.
TEST(ShaderParsedStructure, SubProgramItemsFillTheRecord)
{
    std::unique_ptr<Parsed> p = Parse(PassShader("Program \"vp\" {\nSubProgram {\n"
                                                 "Keywords { \"FOG_LINEAR\" \"MY_OWN_KEYWORD\" }\n"
                                                 "Bind \"vertex\" Vertex\n"
                                                 "Vector 2 [_Loose]\n"
                                                 "Matrix 0 [_World] 3\n"
                                                 "ConstBuffer \"First\" 64\n"
                                                 "Vector 0 [_InFirst] 3 2\n"
                                                 "ConstBuffer \"Second\" 32\n"
                                                 "VectorHalf 4 [_InSecond] 2\n"
                                                 "ScalarInt 8 [_Count]\n"
                                                 "MatrixHalf 16 [_Bones] 4 8\n"
                                                 "BindCB \"First\" 1\n"
                                                 "SetBuffer 3 [_Data]\n"
                                                 "GpuProgramIndex 5\n"
                                                 "\"void main() {}\"\n"
                                                 "SetTexture 1 [_A] 2D 4\n"
                                                 "SetTexture [_B] Cube\n"
                                                 "}\n}\n"));
    ASSERT_NE(nullptr, p->shader) << ::testing::PrintToString(p->Messages());
    const ZazovoDor::ParserProgram* program = p->Pass().programs[kShaderVertex];
    ASSERT_NE(nullptr, program);
    ASSERT_EQ(1u, program->subPrograms.size());
    const ZazovoDor::ParserSubProgram& sp = *program->subPrograms[0];
    EXPECT_TRUE(sp.HasKeyword(kKeywordFogLinear));
    // The own keyword's index depends on how many names the process registered before: any word.
    EXPECT_TRUE(sp.HasKeyword(keywords::Create("MY_OWN_KEYWORD")));
    // Counting the bits across all words proves that the two named keywords are set and no others.
    unsigned enabled = 0;
    for (uint32_t word : sp.keywords)
        enabled += (unsigned)__builtin_popcount(word);
    EXPECT_EQ(2u, enabled);
    EXPECT_EQ(kShaderChannelVertex, sp.channels.sourceChannels[0]);
    ASSERT_EQ(1u, sp.vectorParams.size());
    EXPECT_EQ("_Loose", sp.vectorParams[0].name);
    EXPECT_EQ(4, sp.vectorParams[0].dimension);
    ASSERT_EQ(1u, sp.matrixParams.size());
    EXPECT_EQ(3, sp.matrixParams[0].rowCount);
    ASSERT_EQ(2u, sp.constantBuffers.size());
    EXPECT_EQ(64, sp.constantBuffers[0].size);
    ASSERT_EQ(1u, sp.constantBuffers[0].vectorParams.size());
    // Of the two numbers after the name, 3 2, the first is the component count and the second the
    // array length. _Loose gave neither and got 4 components.
    EXPECT_EQ(3, sp.constantBuffers[0].vectorParams[0].dimension);
    EXPECT_EQ(2, sp.constantBuffers[0].vectorParams[0].arraySize);
    ASSERT_EQ(2u, sp.constantBuffers[1].vectorParams.size());
    // Type 3 is half and type 1 is int. ScalarInt lands in the same list as the vectors, with a
    // dimension of 1.
    EXPECT_EQ(3, sp.constantBuffers[1].vectorParams[0].type);
    EXPECT_EQ(1, sp.constantBuffers[1].vectorParams[1].type);
    EXPECT_EQ(1, sp.constantBuffers[1].vectorParams[1].dimension);
    ASSERT_EQ(1u, sp.constantBuffers[1].matrixParams.size());
    EXPECT_EQ(8, sp.constantBuffers[1].matrixParams[0].arraySize);
    EXPECT_EQ(3, sp.constantBuffers[1].matrixParams[0].type);
    ASSERT_EQ(1u, sp.constantBufferBindings.size());
    ASSERT_EQ(1u, sp.bufferParams.size());
    EXPECT_EQ(3, sp.bufferParams[0].index);
    EXPECT_EQ(5, sp.gpuProgramIndex);
    // code holds just the bytes between the quotes, with no closing zero, so the string is built
    // from both ends rather than from a pointer.
    EXPECT_EQ(std::string("void main() {}"), std::string(sp.code.begin(), sp.code.end()));
    ASSERT_EQ(2u, sp.textureParams.size());
    EXPECT_EQ(4, sp.textureParams[0].samplerIndex);
    EXPECT_EQ(2, sp.textureParams[0].dimension);
    EXPECT_EQ(1, sp.textureParams[1].index); // the count of texture parameters before it
    EXPECT_EQ(4, sp.textureParams[1].dimension);
}

// A zero byte must not end the code at any step between the shader text and the record.
TEST(ShaderParsedStructure, ProgramCodeKeepsZeroBytes)
{
    // The length is given because a string made from the bare literal would stop at the zero. It
    // is 6 + 1 + 5 = 12.
    const std::string code("before\0after", 12);
    std::unique_ptr<Parsed> p = Parse(PassShader("Program \"fp\" { SubProgram { \"" + code + "\" } }"));
    ASSERT_NE(nullptr, p->shader);
    const ZazovoDor::ParserSubProgram& sp = *p->Pass().programs[kShaderFragment]->subPrograms.at(0);
    EXPECT_EQ(code, std::string(sp.code.begin(), sp.code.end()));
}

// A repeated kind replaces the earlier program and gives a message, an empty one still gets a
// record, and an unknown one is left out with a message while the shader itself survives.
TEST(ShaderParsedStructure, ProgramKindsAndDuplicates)
{
    std::unique_ptr<Parsed> p = Parse(PassShader("Program \"vp\" { SubProgram { \"first\" } }\n"
                                                 "Program \"vp\" { SubProgram { \"second\" } }\n"
                                                 "Program \"fp\" { }\n"
                                                 "Program \"xp\" { SubProgram { \"lost\" } }"));
    ASSERT_NE(nullptr, p->shader);
    const ZazovoDor::ParserPass& pass = p->Pass();
    ASSERT_NE(nullptr, pass.programs[kShaderVertex]);
    const ZazovoDor::ParserSubProgram& sp = *pass.programs[kShaderVertex]->subPrograms.at(0);
    EXPECT_EQ(std::string("second"), std::string(sp.code.begin(), sp.code.end()));
    EXPECT_NE(nullptr, pass.programs[kShaderFragment]);
    EXPECT_EQ(nullptr, pass.programs[0]);
    EXPECT_EQ((std::vector<std::string>{"Shader program of type 'vp' already exists@5", "Shader program had errors@7"}),
              p->Messages());
}
} // namespace
