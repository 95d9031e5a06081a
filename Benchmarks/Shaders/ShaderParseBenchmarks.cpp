// The shader-text front end against its two yardsticks: a 4 MB text made mostly of sub-program code
// against memcpy over the same bytes, and a token-heavy text (states, properties, 5,000 passes)
// against the scanner alone over the same text.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Shaders/Parser/ParserContext.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "ZazovoDorGrammar.hpp"

namespace
{
// Times the parser on two generated shader texts and sets each against a simpler pass over the
// same bytes. Both texts are built on first use and then kept, so a parse and its yardstick read
// the same string. The parsing and scanning benchmarks initialise the runtime before their loops,
// which happens once per process however many of them ask for it.
void StartShaderSystem()
{
    static bool started = false;
    if (!started)
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    started = true;
}

// About 4 MB: 64 passes, each with a vertex and a fragment program of one 32 KB code string.
const std::string& ProgramHeavyText()
{
    static std::string text;
    if (text.empty())
    {
        std::string code;
        // Stops at the first length of 32,768 or more: the line has 94 characters, so 349 of them
        // give 32,806, and 128 programs come to about 4.2 million bytes.
        while (code.size() < 32768)
            code += "uniform highp vec4 _Param; varying lowp vec4 v_Color; void main() { gl_FragColor = v_Color; }\n";
        text = "Shader \"Bench/Programs\" {\nSubShader {\n";
        for (int pass = 0; pass < 64; ++pass)
        {
            text += "Pass {\n";
            for (const char* kind : {"vp", "fp"})
                text += std::string("Program \"") + kind + "\" { SubProgram \"gles \" { Keywords { \"FOG_LINEAR\" } "
                        "Vector 0 [_Param] \"" + code + "\" } }\n";
            text += "}\n";
        }
        text += "}\n}\n";
    }
    return text;
}

// 5,000 passes of render states and texture stages under a properties block.
const std::string& TokenHeavyText()
{
    static std::string text;
    if (text.empty())
    {
        text = "Shader \"Bench/Tokens\" {\nProperties {\n";
        for (int i = 0; i < 200; ++i)
            text += "[HideInInspector] _P" + std::to_string(i) + " (\"Property\", Range(0, 1)) = 0.5\n";
        text += "}\nSubShader {\nTags { \"Queue\" = \"Geometry\" }\n";
        for (int pass = 0; pass < 5000; ++pass)
            text += "Pass { Name \"p\" Tags { \"LightMode\" = \"ForwardBase\" } ZTest LEqual ZWrite [_ZWrite] "
                    "Cull Back Blend SrcAlpha OneMinusSrcAlpha ColorMask RGB Offset -1, -1 "
                    "Stencil { Ref [_Ref] Comp Always Pass Replace } "
                    "SetTexture [_MainTex] { combine texture * primary double, texture } }\n";
        text += "}\nFallback Off\n}\n";
    }
    return text;
}

// The error list is new for every iteration, and the parsed tree belongs to the caller, so freeing
// it is part of the measured time. The text is already built when it is passed in, which keeps its
// making out of the loop.
void Parse(benchmark::State& state, const std::string& text)
{
    StartShaderSystem();
    for (auto _ : state)
    {
        ShaderErrors errors;
        ZazovoDor::ParserShader* parsed = PreParseShader(text.data(), text.size(), kGfxRendererNull, errors);
        if (parsed == nullptr)
            state.SkipWithError("the benchmark text did not parse");
        delete parsed;
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}

void BM_ShaderText_Memcpy4MB(benchmark::State& state)
{
    const std::string& text = ProgramHeavyText();
    // Sized ahead of the loop, so the copy alone is timed.
    std::vector<char> copy(text.size());
    for (auto _ : state)
    {
        memcpy(copy.data(), text.data(), text.size());
        // Counts as a read of all memory, so the compiler cannot drop the copy as unused.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_ShaderText_Memcpy4MB)->Unit(benchmark::kMillisecond);

void BM_ShaderText_ParseProgramHeavy4MB(benchmark::State& state)
{
    Parse(state, ProgramHeavyText());
}
BENCHMARK(BM_ShaderText_ParseProgramHeavy4MB)->Unit(benchmark::kMillisecond);

// The scanner alone, with its texts in a string allocator as during a parse.
void BM_ShaderText_LexTokenHeavy(benchmark::State& state)
{
    StartShaderSystem();
    const std::string& text = TokenHeavyText();
    size_t tokens = 0;
    for (auto _ : state)
    {
        // The allocator must exist before the first yylex call and outlive every string the
        // scanner hands out.
        g_ParserAllocator = OSTRA_NEW(StackAllocator, kMemShader)(32768, kMemShader, "ALLOC_TEMP_STRINGS");
        SetupLexer(text.data(), (unsigned)text.size());
        // yylex returns 0 at the end of the text.
        for (int token = yylex(); token != 0; token = yylex())
        {
            // These kinds carry a string in yylval.str, which is released at once because no
            // grammar is there to take it over.
            if (token == TK_IDENT || token == TK_STRING || token == TK_BRACKET)
                ZazovoDor::ParserFreeString(yylval.str);
            ++tokens;
        }
        // The lexer is closed before its allocator goes, and the global is nulled so that it does
        // not keep pointing at the freed one.
        TearDownLexer();
        OSTRA_DELETE(g_ParserAllocator, kMemShader);
        g_ParserAllocator = nullptr;
    }
    benchmark::DoNotOptimize(tokens);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_ShaderText_LexTokenHeavy)->Unit(benchmark::kMillisecond);

void BM_ShaderText_ParseTokenHeavy(benchmark::State& state)
{
    // Uses the text of the scanner benchmark, so the difference between the two is the cost of the
    // grammar and of building and freeing the tree.
    Parse(state, TokenHeavyText());
}
BENCHMARK(BM_ShaderText_ParseTokenHeavy)->Unit(benchmark::kMillisecond);
} // namespace
