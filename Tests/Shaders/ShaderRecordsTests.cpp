// The tag table, the error list and the leaf records of the parsed model.
#include "ShaderTestSupport.h"
#include "Support/LogCapture.h"
#include "Runtime/Shaders/ShaderTags.h"

using namespace shaders_test;

namespace
{
// The logged texts without the line feed the console adds.
std::vector<std::string> Logged()
{
    std::vector<std::string> out;
    // For a text of line feeds alone the search gives npos, and npos + 1 wraps to 0, so the result
    // is an empty string.
    for (const std::string& m : LogCapture::Messages())
        out.push_back(m.substr(0, m.find_last_not_of('\n') + 1));
    return out;
}

// Lookup ignores case, while the name handed back is the spelling registered first: the ID found
// for TRUE has the name true.
TEST(ShaderTags, FixedIdsCaseInsensitiveFirstSpellingKept)
{
    EXPECT_EQ(shadertag::kQueue, shadertag::GetShaderTagID("queue"));
    EXPECT_EQ(shadertag::kQueue, shadertag::GetShaderTagID("Queue"));
    EXPECT_EQ(shadertag::kQueue, shadertag::GetShaderTagID("QUEUE"));
    EXPECT_EQ(shadertag::kTrue, shadertag::GetShaderTagID("TRUE"));
    EXPECT_STREQ("true", shadertag::GetShaderTagName(shadertag::kTrue));
    EXPECT_STREQ("VertexLMRGBM", shadertag::GetShaderTagName(5));
    EXPECT_STREQ("PASSFLAGS", shadertag::GetShaderTagName(12));
    EXPECT_STREQ("<unknown tag>", shadertag::GetShaderTagName(999));

    // The table outlives a single test, so texts may have been added before; just the lower bound
    // is certain here. The next new text must then get the following number.
    int next = shadertag::GetShaderTagID("SomeNewTagText");
    EXPECT_GE(next, shadertag::kFixedTagCount);
    EXPECT_EQ(next, shadertag::GetShaderTagID("SOMENEWTAGTEXT"));
    EXPECT_STREQ("SomeNewTagText", shadertag::GetShaderTagName(next));
    EXPECT_EQ(next + 1, shadertag::GetShaderTagID("AnotherNewTagText"));
}

TEST(ShaderTags, TheFirstTextAfterStartUpGetsThirteen)
{
    // Empties and refills the table so that the result does not depend on tests that ran before.
    // IDs of added texts taken earlier must not be used after this, since the numbers are given
    // out again from 13.
    shadertag::Cleanup();
    shadertag::Initialize();
    EXPECT_EQ(13, shadertag::GetShaderTagID("DisableBatching"));
    EXPECT_EQ(shadertag::kLightMode, shadertag::GetShaderTagID("lightmode"));
    EXPECT_STREQ("FORWARDBASE", ZazovoDor::kPassLightModeTypeNames[ZazovoDor::kPassForwardBase]);
    EXPECT_STREQ("MOTIONVECTORS", ZazovoDor::kPassLightModeTypeNames[12]);
}

TEST(ShaderErrorList, OrderDuplicatesAndClearing)
{
    ShaderErrors errors;
    errors.AddShaderError("late error", 50, false, false);
    errors.AddShaderError("early warning", 1, true, false);
    errors.AddShaderError("late error", 50, false, false);
    errors.AddShaderError("b second at same line", 50, false, true);
    errors.AddShaderError("a first at same line", 50, false, false);
    ShaderErrors::ShaderError inFile;
    inFile.message = "from include";
    inFile.file = "Inc.cginc";
    inFile.platform = -1;
    inFile.line = 2;
    inFile.warning = false;
    inFile.programError = true;
    errors.AddShaderError(inFile);

    std::vector<std::string> order;
    for (const ShaderErrors::ShaderError& e : errors.GetErrors())
        order.push_back(e.message);
    EXPECT_EQ((std::vector<std::string>{"a first at same line", "b second at same line", "late error", "from include",
                                        "early warning"}),
              order);
    EXPECT_TRUE(errors.HasErrors());

    LogCapture log;
    errors.LogErrors("S", "", nullptr, 0);
    EXPECT_EQ("Shader error in 'S': from include at Inc.cginc(2)", Logged().at(3));
    EXPECT_EQ("Shader warning in 'S': early warning at line 1", Logged().at(4));

    // Removes what was not marked as a program error, the early warning included; the two entries
    // added with programError set remain.
    errors.ClearNonProgramErrors();
    order.clear();
    for (const ShaderErrors::ShaderError& e : errors.GetErrors())
        order.push_back(e.message);
    EXPECT_EQ((std::vector<std::string>{"b second at same line", "from include"}), order);

    ShaderErrors warningsOnly;
    warningsOnly.AddShaderError("w", 0, true, true);
    EXPECT_FALSE(warningsOnly.HasErrors());
    // A new capture starts without the five messages logged above, so Logged returns just the one
    // that follows.
    LogCapture quiet;
    warningsOnly.LogErrors("S", "", nullptr, 0);
    EXPECT_EQ((std::vector<std::string>{"Shader warning in 'S': w"}), Logged());
}

TEST(ShaderErrorList, DetailsFollowTheMessageAndLongTextsAreCut)
{
    ShaderErrors errors;
    ShaderErrors::ShaderError e;
    e.message = "bad";
    e.details = "more text";
    e.platform = 3;
    e.line = 7;
    e.warning = false;
    e.programError = true;
    errors.AddShaderError(e);
    LogCapture log;
    errors.LogErrors("D", "", nullptr, 0);
    EXPECT_EQ((std::vector<std::string>{"Shader error in 'D': bad at line 7\n\nmore text"}), Logged());

    // Longer output is cut, not refused: 10239 is one less than 10 * 1024.
    std::string huge(20000, 'x');
    EXPECT_EQ(10239u, FormatString("%s", huge.c_str()).size());
}

TEST(ShaderChannelBinding, AcceptedPairsAndTheRefusal)
{
    struct BindCase
    {
        ShaderChannel channel;
        VertexComponent component;
        bool accepted;
    };
    // A channel is held to the components it fits: Normal goes with 2 but not with 1. Component -1
    // is accepted for Normal, and None is accepted for 15 but refused for 3.
    const BindCase cases[] = {
        {kShaderChannelVertex, 0, true},    {kShaderChannelNormal, 2, true},   {kShaderChannelColor, 1, true},
        {kShaderChannelTexCoord0, 3, true}, {kShaderChannelTangent, 5, true},  {kShaderChannelTexCoord3, 11, true},
        {kShaderChannelNone, 15, true},     {kShaderChannelNormal, -1, true},  {kShaderChannelNormal, 1, false},
        {kShaderChannelVertex, 2, false},   {kShaderChannelColor, 3, false},   {kShaderChannelTangent, 0, false},
        {kShaderChannelNone, 3, false},
    };
    for (const BindCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.channel) + " to " + std::to_string(c.component));
        ShaderErrors errors;
        ZazovoDor::ParserBindChannels b;
        EXPECT_EQ(c.accepted, b.Bind(c.channel, c.component, true, &errors));
        EXPECT_EQ(c.accepted, errors.IsEmpty());
        if (!c.accepted)
        {
            EXPECT_EQ("Invalid channel binding (" + std::to_string(c.channel) + " to " + std::to_string(c.component) + ")",
                      errors.GetErrors().begin()->message);
            // A refused pair must not leave its component marked as bound.
            EXPECT_EQ(0u, b.boundComponents);
        }
    }
}

// Component 4 is in both records, so the block's TexCoord2 replaces TexCoord0; component 0 is in
// base alone and stays. The mask is the union, 1 + 16 = 17.
TEST(ShaderChannelBinding, MergeReplacesOnlyTheComponentsTheOtherBinds)
{
    ZazovoDor::ParserBindChannels base;
    base.Bind(kShaderChannelTexCoord0, 4, false, nullptr);
    base.Bind(kShaderChannelVertex, 0, false, nullptr);
    ZazovoDor::ParserBindChannels block;
    block.Bind(kShaderChannelTexCoord2, 4, false, nullptr);
    base.MergeWith(block);
    EXPECT_EQ(kShaderChannelTexCoord2, base.sourceChannels[4]);
    EXPECT_EQ(kShaderChannelVertex, base.sourceChannels[0]);
    EXPECT_EQ((1u << 0) | (1u << 4), base.boundComponents);
}

TEST(ShaderSubProgramRecord, KeywordsAreReplacedAndParametersFollowTheLastBuffer)
{
    ZazovoDor::ParserSubProgram sp;
    sp.SetKeywords({"DIRECTIONAL", "FOG_EXP"});
    EXPECT_TRUE(sp.HasKeyword(kKeywordDirectional));
    // An empty list clears the earlier keywords: a call replaces the set instead of adding to it.
    sp.SetKeywords({});
    EXPECT_FALSE(sp.HasKeyword(kKeywordDirectional));
    for (uint32_t word : sp.keywords)
        EXPECT_EQ(0u, word);

    // No buffer is open yet, so this parameter goes to the subprogram; the same call after
    // SetConstBuffer goes to buffer A.
    sp.AddMatrixParam("_Own", 0, 0, 0, 4);
    sp.SetConstBuffer("A", 16);
    sp.AddMatrixParam("_InA", 0, 0, 0, 4);
    EXPECT_EQ(1u, sp.matrixParams.size());
    EXPECT_EQ(1u, sp.constantBuffers[0].matrixParams.size());
}

TEST(ShaderPropertyRecord, FlagAttributesWholeTextOnly)
{
    // A flag name must match the whole attribute, in any case, so NoScaleOffsetX stays ordinary
    // text. Five names are taken out of the list and give four bits, 1 + 2 + 8 + 32 = 43.
    ZazovoDor::ParserProperty p("_P", "P", ZazovoDor::ParserProperty::kFloat,
                                {"hideininspector", "SRGB", "Gamma", "NoScaleOffsetX", "normal", "PerRendererData",
                                 "Header(Surface)"});
    EXPECT_EQ(1u | 2u | 8u | 32u, p.flags);
    EXPECT_EQ((std::vector<std::string>{"NoScaleOffsetX", "Header(Surface)"}), p.attributes);
    EXPECT_EQ(6, p.textureDefault.dimension);
    EXPECT_EQ(0.0f, p.defaultValue[3]);
}
} // namespace
