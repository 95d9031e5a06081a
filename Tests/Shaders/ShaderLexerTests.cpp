// The scanner alone: tokens, modes, lines and its failures.
#include <climits>
#include <cstdio>

#include "ShaderTestSupport.h"
#include "Runtime/Shaders/Parser/ParserContext.h"
#include "ZazovoDorGrammar.hpp"
#include "ZazovoDorLexer.hpp"

using namespace shaders_test;

namespace
{
// A token as "CODE", "CODE:value" or "CODE:text"; single characters as themselves.
struct Scan
{
    std::vector<std::string> tokens;
    ShaderErrors errors;
    int lastLine = 0;
};

std::string Describe(int token)
{
    switch (token)
    {
    case TK_IDENT: return "id:" + std::string(yylval.str);
    case TK_STRING: return "str:" + std::string(yylval.str);
    case TK_BRACKET: return "[" + std::string(yylval.str) + "]";
    case TK_NUMBER:
    {
        char buffer[32];
        snprintf(buffer, sizeof(buffer), "num:%g", yylval.num);
        return buffer;
    }
    case TK_BLENDFACTOR: return "factor:" + std::to_string(yylval.ival);
    case TK_STENCILOP: return "stencilop:" + std::to_string(yylval.ival);
    case TK_COLORMASKRUN: return "mask:" + std::to_string(yylval.ival);
    case TK_CMPWORD: return "cmp:" + std::to_string(yylval.ival);
    case TK_TEXDIM: return "dim:" + std::to_string(yylval.ival);
    case TK_COMBSRC: return "src:" + std::to_string(yylval.ival);
    case TK_VERTEXCOMP: return "comp:" + std::to_string(yylval.ival);
    case TK_FOGMODE: return "fogmode:" + std::to_string(yylval.ival);
    case TK_COLORMATWORD: return "colormat:" + std::to_string(yylval.ival);
    case TK_ZWRITE: return "ZWRITE";
    case TK_ZTEST: return "ZTEST";
    case TK_COLORMASK: return "COLORMASK";
    case TK_STENCIL: return "STENCIL";
    case TK_SETTEXTURE: return "SETTEXTURE";
    case TK_PASS: return "PASS";
    case TK_BLEND: return "BLEND";
    case TK_OFFSET: return "OFFSET";
    case TK_COMBINE: return "COMBINE";
    case TK_COLOR: return "COLOR";
    case TK_BIND: return "BIND";
    case TK_COLORMATERIAL: return "COLORMATERIAL";
    case TK_FOG: return "FOG";
    case TK_TRUE: return "TRUE";
    case TK_FALSE: return "FALSE";
    default:
        if (token > 0 && token < 256)
            return std::string(1, (char)token);
        return "#" + std::to_string(token);
    }
}

std::unique_ptr<Scan> Tokens(const std::string& text)
{
    std::unique_ptr<Scan> scan(new Scan());
    g_ParserCurrentErrors = &scan->errors;
    SetupLexer(text.data(), (unsigned)text.size());
    for (int token = yylex(); token != 0; token = yylex())
    {
        scan->tokens.push_back(Describe(token));
        if (token == TK_IDENT || token == TK_STRING || token == TK_BRACKET)
            ZazovoDor::ParserFreeString(yylval.str);
    }
    scan->lastLine = ZazovoDor::GetParserLine();
    TearDownLexer();
    g_ParserCurrentErrors = nullptr;
    return scan;
}

typedef std::vector<std::string> Strings;

TEST(ShaderLexer, KeywordsValuesAndTextClasses)
{
    struct TokenCase
    {
        const char* text;
        Strings tokens;
    };
    const TokenCase cases[] = {
        {"zwrite ZWrite ZWRITE ZWriteX", {"ZWRITE", "ZWRITE", "ZWRITE", "id:ZWriteX"}},
        {"Zero Stencil { Zero }", {"factor:0", "STENCIL", "{", "stencilop:1", "}"}},
        {"ColorMask RGB", {"COLORMASK", "mask:14"}},
        {"ColorMask A", {"COLORMASK", "mask:1"}},
        {"ColorMask 0", {"COLORMASK", "mask:0"}},
        {"ColorMask rgba", {"COLORMASK", "mask:15"}},
        {"ColorMask RGBX", {"COLORMASK", "id:RGBX"}},
        {"-.5 +1 1e5 3.25 7.", {"num:-0.5", "+", "num:1", "num:1", "id:e5", "num:3.25", "num:7"}},
        {"[Header(Some Title)] [1a] [_Tex]", {"[Header(Some Title)]", "[", "num:1", "id:a", "]", "[_Tex]"}},
        {"\"a\\\" b\"", {"str:a\\", "id:b", "\""}},
        {"#name _x9#", {"id:#name", "id:_x9#"}},
        {"2D 2DArray Cube", {"dim:2", "dim:5", "dim:4"}},
        {"SetTexture { combine previous alpha * texture  alpha }",
         {"SETTEXTURE", "{", "COMBINE", "src:4", "*", "src:1", "id:alpha", "}"}},
        {"SetTexture { primary\talpha one }", {"SETTEXTURE", "{", "src:3", "id:alpha", "#" + std::to_string(TK_TEXONE), "}"}},
        {"Fog { Color Mode Off } Off", {"FOG", "{", "COLOR", "#" + std::to_string(TK_MODE), "fogmode:0", "}", "FALSE"}},
        {"ColorMaterial junk ( AmbientAndDiffuse ZTest", {"COLORMATERIAL", "colormat:2", "ZTEST"}},
        {"Bind \"x\", Color Color", {"BIND", "str:x", ",", "comp:1", "COLOR"}},
        {"Bind \"x\", ATTR15 TEXCOORD7 ATTR16", {"BIND", "str:x", ",", "comp:27", "id:TEXCOORD7", "id:ATTR16"}},
        // The comparison mode holds after a bracketed name; a mode-resetting keyword ends it.
        {"ZTest [_Z] SetTexture Pass SetTexture", {"ZTEST", "[_Z]", "id:SetTexture", "PASS", "SETTEXTURE"}},
        {"ZTest Less Less", {"ZTEST", "cmp:2", "id:Less"}},
        {"ColorMask [_M] 0 1", {"COLORMASK", "[_M]", "mask:0", "num:1"}},
        {"/* a /* b */ c */ x", {"id:x"}},
        {"/* a */ */", {"*", "/"}},
        {"// note\nx", {"id:x"}},
        {"\f\v\x80", {"\f", "\v", "\x80"}},
        {"\"in \x80 string\"", {"str:in \x80 string"}},
    };
    for (const TokenCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::unique_ptr<Scan> scan = Tokens(c.text);
        EXPECT_EQ(c.tokens, scan->tokens);
        EXPECT_TRUE(scan->errors.IsEmpty());
    }
}

TEST(ShaderLexer, LineCounting)
{
    struct LineCase
    {
        std::string text;
        int line;
    };
    const LineCase cases[] = {
        {"a\nb\r\nc\rd\n\re", 5},
        {"\"one\ntwo\nthree\"", 3},
        {"/*\n\r */", 3},
        {"/*\r\n*/", 2},
        {"/*\r\r*/", 3},
        {"#line 42\nx", 42},
        {"#line\t4 2 \nx", 42},
        {"#line\nx", 0},
        {"#line 2147483646\nx\ny\r\nz\"a\nb\"/*\n\r*/", INT_MAX},
        {"ColorMaterial \n\n\n Emission", 1},
        {"#warning careful\nx\n", 2},
    };
    for (const LineCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.line, Tokens(c.text)->lastLine);
    }
}

TEST(ShaderLexer, DirectivesAddTheirMessages)
{
    std::unique_ptr<Scan> scan = Tokens("a\n#warning  mind the gap\n#ERROR broken\r\nb");
    EXPECT_EQ((Strings{"id:a", "id:b"}), scan->tokens);
    std::vector<std::string> messages;
    for (const ShaderErrors::ShaderError& e : scan->errors.GetErrors())
        messages.push_back(e.message + (e.warning ? " (warning)@" : "@") + std::to_string(e.line));
    EXPECT_EQ((Strings{"broken@2", "mind the gap (warning)@2"}), messages);

    std::unique_ptr<Scan> open = Tokens("a #warning\nb");
    EXPECT_EQ((Strings{"id:a"}), open->tokens);
    EXPECT_EQ("Parse error: #warning not terminated", open->errors.GetErrors().begin()->message);
}

// A scanner failure (here its input stream cannot be read) becomes a parse error that ends the
// tokens; the process goes on.
TEST(ShaderLexer, ScannerFailuresEndTheTokensWithAParseError)
{
    FILE* directory = fopen("/", "r");
    ASSERT_NE(nullptr, directory);
    ShaderErrors errors;
    g_ParserCurrentErrors = &errors;
    TearDownLexer();
    yyrestart(directory); // a new 16384-byte buffer over the stream
    EXPECT_EQ(0, yylex());
    EXPECT_EQ(0, yylex());
    TearDownLexer();
    g_ParserCurrentErrors = nullptr;
    fclose(directory);
    ASSERT_FALSE(errors.IsEmpty());
    EXPECT_EQ("Parse error: input in flex scanner failed", errors.GetErrors().begin()->message);
}
} // namespace
