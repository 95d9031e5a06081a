// What a parse reports: syntax and lexer errors with their lines, messages as logged, bad input.
#include <malloc.h>

#include <climits>
#include <cstring>

#include "ShaderTestSupport.h"
#include "Support/LogCapture.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/LastParsedShaderName.h"

using namespace shaders_test;

namespace
{
struct RejectCase
{
    std::string text;
    const char* message; // the first error
    int line;
};

// Texts the parser refuses, with the error and line it reports; none may leave states behind.
TEST(ShaderParseErrors, RejectedTextsReportTheErrorAtItsLine)
{
    const RejectCase cases[] = {
        {"Shader \"Bad\" {\nSubShader {\nPass { ZTest Sometimes }\n}\n}", "Parse error: syntax error", 3},
        {"Shader \"A\" { }\n\nextra", "Parse error: syntax error", 3},
        {"Shader \"A\" { SubShader { } }", "Parse error: syntax error", 1},
        {"Shader \"A\" { SubShader { Pass { } ZWrite Off } }", "Parse error: syntax error", 1},
        {"Shader \"A\" { SubShader { Pass { } }\nProperties { } }", "Parse error: syntax error", 2},
        {"Shader \"A\" {\n/* open", "Parse error: Block comment not closed (EOF in comment)", 2},
        {"Shader \"A\" { /* a /* b */ c", "Parse error: Block comment not closed (EOF in comment)", 1},
        {"Shader \"A\" {\n#warning", "Parse error: #warning not terminated", 2},
        {"Shader \"A\" {\n#error   ", "Parse error: #error not terminated", 2},
        {"Shader \"A\" {\n#error no end", "Parse error: #error not terminated", 2},
        {"Shader \"A\" { \"unterminated }", "Parse error: syntax error", 1},
        {"Shader \"A\" {", "Parse error: syntax error", 1},
        {"", "Parse error: syntax error", 1},
        {"\xEF\xBB\xBF", "Parse error: syntax error", 1},
        {"\xEF\xBB" "Shader \"A\" { }", "Parse error: syntax error", 1},
        {std::string("Shader \"A\" { }\0 trailing", 24), "Parse error: syntax error", 1},
        {"Shader \"A\" { \x80 }", "Parse error: syntax error", 1},
        {"Shader \"A\" {\f}", "Parse error: syntax error", 1},
        {"Shader \"A\" { _Tex (\"t\", 2D) = \"\" }", "Parse error: syntax error", 1},
        // After a texture dimension the scanner stays in texture mode up to the next "}".
        {"Shader \"A\" { Properties {\n_Tex (\"t\", 2D) = \"\"\n_C (\"c\", Color) = (1,1,1,1) } }",
         "Parse error: syntax error", 3},
        // The comparison and colour-mask modes hold until a mode-resetting keyword.
        {PassShader("ZTest [_Z]\nSetTexture [_T]"), "Parse error: syntax error", 5},
        {PassShader("ColorMask [_M]\nOffset 0, 0"), "Parse error: syntax error", 5},
        {PassShader("Bind \"normal\", color"), "Parse error: syntax error", 4},
    };
    for (const RejectCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::unique_ptr<Parsed> p = Parse(c.text);
        EXPECT_EQ(nullptr, p->shader);
        ASSERT_FALSE(p->errors.IsEmpty());
        const ShaderErrors::ShaderError& first = *p->errors.GetErrors().begin();
        EXPECT_EQ(c.message, first.message);
        EXPECT_EQ(c.line, first.line);
        EXPECT_FALSE(first.warning);
        EXPECT_EQ(0u, ZazovoDor::ParserStateStackSize());
    }
}

TEST(ShaderParseErrors, LexerErrorsAfterACompleteShaderKeepTheShaderButCountAsErrors)
{
    std::unique_ptr<Parsed> p = Parse("Shader \"A\" { }\n/* never closed");
    ASSERT_NE(nullptr, p->shader);
    EXPECT_TRUE(p->errors.HasErrors());

    ZazovoDor::ParserShader* parsed = nullptr;
    ShaderErrors errors;
    std::string text = "Shader \"A\" {\n#error stop here\n}";
    EXPECT_FALSE(ParseShader(text.data(), text.size(), parsed, errors, kGfxRendererOpenGLES20));
    ASSERT_NE(nullptr, parsed); // the caller still owns the parsed shader
    delete parsed;
    EXPECT_EQ("stop here", errors.GetErrors().begin()->message);
}

TEST(ShaderParseErrors, ParseShaderDropsEarlierNonProgramEntries)
{
    ShaderErrors errors;
    errors.AddShaderError("compiler said no", 4, false, true);
    errors.AddShaderError("old parse error", 2, false, false);
    errors.AddShaderError("old warning", 2, true, false);
    ZazovoDor::ParserShader* parsed = nullptr;
    std::string text = "Shader \"A\" {\n#warning careful\n}";
    EXPECT_FALSE(ParseShader(text.data(), text.size(), parsed, errors, kGfxRendererOpenGLES20));
    delete parsed;
    std::vector<std::string> messages;
    for (const ShaderErrors::ShaderError& e : errors.GetErrors())
        messages.push_back(e.message);
    EXPECT_EQ((std::vector<std::string>{"compiler said no", "careful"}), messages);

    errors.Clear();
    EXPECT_TRUE(ParseShader(text.data(), text.size(), parsed, errors, kGfxRendererOpenGLES20));
    delete parsed;
}

TEST(ShaderParseErrors, MessagesAsLoggedWithTheirLines)
{
    struct LogCase
    {
        std::string text;
        std::vector<std::string> logged;
    };
    const LogCase cases[] = {
        {"Shader \"Bad\" {\nSubShader {\nPass { ZTest Sometimes }\n}\n}",
         {"Shader error in 'Bad': Parse error: syntax error at line 3"}},
        // A directive's own line break is not counted, so all three directives land on line 2 and the
        // repeated warning is kept once, after the error.
        {"Shader \"W\" {\n#warning look out\n#warning look out\n#error broken\n}",
         {"Shader error in 'W': broken at line 2", "Shader warning in 'W': look out at line 2"}},
        {"Shader \"W\" {\n#warning",
         {"Shader error in 'W': Parse error: #warning not terminated at line 2",
          "Shader error in 'W': Parse error: syntax error at line 2"}},
        {"Shader \"C\" { /*\n\n",
         {"Shader error in 'C': Parse error: Block comment not closed (EOF in comment) at line 3",
          "Shader error in 'C': Parse error: syntax error at line 3"}},
        {PassShader("BindChannels { Bind \"normal\", color }"),
         {"Shader error in 'T': Invalid channel binding (1 to 1)"}},
    };
    for (const LogCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::unique_ptr<Parsed> p = Parse(c.text);
        LogCapture log;
        p->errors.LogErrors(ZazovoDor::LastParsedShaderName().c_str(), "", nullptr, 0);
        std::vector<std::string> logged;
        for (const std::string& m : LogCapture::Messages())
            logged.push_back(m.substr(0, m.find_last_not_of('\n') + 1)); // the console adds a line feed
        EXPECT_EQ(c.logged, logged);
    }
}

// Sub-program tags against the renderer, its capability tags and the shader hardware tier.
TEST(ShaderSubProgramFilter, TagsAgainstRendererCapsAndTier)
{
    struct FilterCase
    {
        GfxDeviceRenderer renderer;
        const char* capsTag;
        int tier;
        const char* tag; // null: an untagged sub-program
        bool kept;
    };
    const FilterCase cases[] = {
        {kGfxRendererOpenGLES3x, "gles3 ", 1, "gles3 hw_tier02 ", true},
        {kGfxRendererOpenGLES3x, "gles3 ", 0, "gles3 hw_tier02 ", false},
        {kGfxRendererOpenGLES3x, "gles3 ", 2, "gles3 hw_tier01 hw_tier03 ", false},
        {kGfxRendererOpenGLES20, "gles ", 1, "d3d9 ", false},
        {kGfxRendererOpenGLES20, "gles ", 1, "gles ", true},
        {kGfxRendererOpenGLES20, "gles ", 1, "GLES ", false},
        {kGfxRendererOpenGLES20, "gles ", 1, "gles3 ", false}, // "gles " is not inside "gles3 "
        {kGfxRendererOpenGLES20, "gles ", 1, "hw_tier02 d3d9 ", false},
        {kGfxRendererOpenGLES20, "gles ", 1, nullptr, true},
        {kGfxRendererOpenGL, "gles ", 1, "opengl ", true},
        {1, "gles ", 1, "d3d9 ", true},
        {kGfxRendererNull, "gles ", 1, "anything", true},
    };
    GraphicsCaps& caps = GetGraphicsCaps();
    const char* savedTag = caps.rendererTags[0];
    const int savedTagCount = caps.rendererTagCount;
    const int savedTier = caps.activeTier;
    for (const FilterCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.tag ? c.tag : "(untagged)") + " renderer " + std::to_string(c.renderer) +
                     " tier " + std::to_string(c.tier));
        caps.rendererTags[0] = c.capsTag;
        caps.rendererTagCount = 1;
        caps.activeTier = c.tier;
        EXPECT_EQ(!c.kept, ComputeIgnoreCurrentSubProgram(c.renderer, c.tag));

        std::string header = c.tag ? std::string("SubProgram \"") + c.tag + "\" {" : "SubProgram {";
        std::unique_ptr<Parsed> p =
            Parse(PassShader("Program \"vp\" {\n" + header + " Vector 0 [_V] \"code\" Keywords { \"K\" } }\n}"), c.renderer);
        ASSERT_NE(nullptr, p->shader);
        EXPECT_EQ(c.kept ? 1u : 0u, p->Pass().programs[kShaderVertex]->subPrograms.size());
    }
    caps.rendererTags[0] = savedTag;
    caps.rendererTagCount = savedTagCount;
    caps.activeTier = savedTier;
}

TEST(ShaderParseLimits, DeepNestingExhaustsTheParserStacks)
{
    std::string text = "Shader \"Deep\" {\n";
    for (int i = 0; i < 10000; ++i)
        text += "Category {";
    for (int i = 0; i < 10000; ++i)
        text += "}";
    text += "}";
    std::unique_ptr<Parsed> p = Parse(text);
    EXPECT_EQ(nullptr, p->shader);
    EXPECT_TRUE(p->HasMessage("Parse error: memory exhausted"));
    EXPECT_EQ(0u, ZazovoDor::ParserStateStackSize());

    // Nesting that fits parses.
    std::string shallow = "Shader \"Deep\" {";
    for (int i = 0; i < 100; ++i)
        shallow += "Category { ZWrite Off ";
    shallow += "SubShader { Pass { } }";
    for (int i = 0; i < 100; ++i)
        shallow += "}";
    shallow += "}";
    std::unique_ptr<Parsed> ok = Parse(shallow);
    ASSERT_NE(nullptr, ok->shader);
    EXPECT_EQ(0, ok->Pass().state.zWrite.val);
}

TEST(ShaderParseLimits, HugeTokensAndDirectives)
{
    std::string bigName(1 << 20, 'n');
    std::unique_ptr<Parsed> ident = Parse("Shader \"A\" { " + bigName + " }");
    EXPECT_EQ(nullptr, ident->shader);
    EXPECT_TRUE(ident->HasMessage("Parse error: syntax error"));

    std::unique_ptr<Parsed> tag = Parse(PassShader("Tags { " + bigName + " = " + bigName + "x }"));
    ASSERT_NE(nullptr, tag->shader);
    EXPECT_EQ(1u, tag->Pass().state.tags.size());

    // A line number too long for the counter saturates instead of wrapping.
    std::unique_ptr<Parsed> line = Parse("Shader \"A\" {\n#line " + std::string(300, '9') + "\n!");
    EXPECT_EQ(nullptr, line->shader);
    ASSERT_FALSE(line->errors.IsEmpty());
    EXPECT_EQ(INT_MAX, line->errors.GetErrors().begin()->line);

    // Numbers in integer places saturate too.
    std::unique_ptr<Parsed> lod = Parse(PassShader("LOD " + std::string(50, '9') + "\nGpuProgramID -" + std::string(50, '9')));
    ASSERT_NE(nullptr, lod->shader);
    EXPECT_EQ(INT_MAX, lod->Pass().state.lod);
    EXPECT_EQ(INT_MIN, lod->Pass().state.gpuProgramID);

    std::unique_ptr<Parsed> lineTen = Parse("Shader \"A\" {\n#line 10\n!");
    EXPECT_EQ(10, lineTen->errors.GetErrors().begin()->line);
}

// A syntax error after a name or tag that an earlier action already released; past the parser's
// string block (32 KB) the text lives on the heap, where a second release corrupts it.
TEST(ShaderParseLimits, SyntaxErrorAfterAReleasedNameOrTagFailsCleanly)
{
    for (size_t length : {size_t(8), size_t(33000)})
    {
        const std::string big(length, 'n');
        const std::string texts[] = {
            "Shader \"" + big + "\" { oops }",
            PassShader("Program \"vp\" { SubProgram \"" + big + "\" { oops } }"),
        };
        for (const std::string& text : texts)
        {
            SCOPED_TRACE(text.substr(0, 40) + " length " + std::to_string(length));
            LogCapture log;
            std::unique_ptr<Parsed> p = Parse(text);
            EXPECT_EQ(nullptr, p->shader);
            EXPECT_TRUE(p->HasMessage("Parse error: syntax error"));
            EXPECT_EQ(0u, ZazovoDor::ParserStateStackSize());
            // With the memory manager running, a second release of a heap block is reported as a
            // pointer no allocator owns.
            EXPECT_EQ(0u, log.Count("no allocator owns"));
        }
    }
    // The parser's strings are still sound afterwards.
    std::unique_ptr<Parsed> after = Parse("Shader \"" + std::string(33000, 'm') + "\" { }");
    ASSERT_NE(nullptr, after->shader);
    EXPECT_EQ(33000u, after->shader->name.size());
}

TEST(ShaderParseLimits, EveryTruncationOfAFullShaderFailsCleanly)
{
    const std::string full = "Shader \"Full\" {\nProperties { [Toggle] _A (\"a\", Range(0, 1)) = 0.5 _T (\"t\", 2D) = \"\" {} }\n"
                             "SubShader { Tags { \"Queue\" = \"Geometry\" }\nPass { Stencil { Ref [_R] Comp Always }\n"
                             "Fog { Color (1,1,1,1) } Material { Diffuse [_D] } /* note */ Blend One One\n"
                             "Program \"vp\" { SubProgram \"gles \" { Keywords { \"K\" } Vector 0 [_V] \"code\" } }\n"
                             "SetTexture [_T] { combine texture * primary, texture } }\n"
                             "GrabPass { } UsePass \"X/Y\" }\nFallback \"F\" }";
    ASSERT_NE(nullptr, Parse(full)->shader) << ::testing::PrintToString(Parse(full)->Messages());
    for (size_t length = 0; length < full.size(); ++length)
    {
        std::unique_ptr<Parsed> p = Parse(full.substr(0, length));
        EXPECT_EQ(nullptr, p->shader) << length;
        EXPECT_TRUE(p->errors.HasErrors()) << length;
        EXPECT_EQ(0u, ZazovoDor::ParserStateStackSize());
    }
}

TEST(ShaderParseLimits, AProgramOutsideAPassIsFreedWhenTheNextPassBegins)
{
    std::string text = "Shader \"L\" { SubShader {\nProgram \"vp\" { SubProgram { \"" + std::string(1 << 18, 'c') +
                       "\" } }\nPass { } } }";
    // The first parse registers the names it meets; later parses leave the totals where they were.
    delete Parse(text)->shader.release();
    // Engine blocks come from the C heap here, so its in-use total shows a lost program.
    size_t heapBefore = mallinfo2().uordblks;
    for (int i = 0; i < 4; ++i)
    {
        std::unique_ptr<Parsed> p = Parse(text);
        ASSERT_NE(nullptr, p->shader);
        EXPECT_EQ(nullptr, p->Pass().programs[kShaderVertex]);
    }
    EXPECT_LT(mallinfo2().uordblks, heapBefore + (1 << 18));
}

TEST(ShaderParseEntry, ByteOrderMarkAndLastParsedName)
{
    std::unique_ptr<Parsed> marked = Parse("\xEF\xBB\xBFShader \"Marked\" { }");
    ASSERT_NE(nullptr, marked->shader);
    EXPECT_EQ("Marked", marked->shader->name);
    EXPECT_STREQ("Marked", ZazovoDor::LastParsedShaderName().c_str());

    std::unique_ptr<Parsed> failed = Parse("Shader \"Broken\" { oops }");
    EXPECT_EQ(nullptr, failed->shader);
    EXPECT_STREQ("Broken", ZazovoDor::LastParsedShaderName().c_str());
}

TEST(ShaderParseEntry, StartUpCreatesTheShaderSystemAndAParseLeavesTheStackEmpty)
{
    EXPECT_EQ(0u, ZazovoDor::ParserStateStackSize());
    std::unique_ptr<Parsed> p = Parse("Shader \"A\" { Category { SubShader { Pass { Stencil { Ref 1 } } } } }");
    ASSERT_NE(nullptr, p->shader);
    EXPECT_EQ(0u, ZazovoDor::ParserStateStackSize());
}
} // namespace
