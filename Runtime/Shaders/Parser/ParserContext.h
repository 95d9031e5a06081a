#pragma once
// The context one parse runs in, shared by the scanner, the grammar actions and the parse entry.
// Process-wide: one parse at a time, on one thread.
#include <cstddef>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Parser/ParserShader.h"

class ShaderErrors;
class StackAllocator;

extern ZazovoDor::ParserShader* g_ParserCurrentShader;
extern ShaderErrors* g_ParserCurrentErrors;
extern StackAllocator* g_ParserAllocator;
extern GfxDeviceRenderer g_ParserCurrentRendererType;

namespace ZazovoDor
{
// The programs of the pass being parsed, by program kind (slot 0 unused), and the sub-program being
// built (null while a dropped one is parsed).
extern ParserProgram* g_ParserPrograms[kParserProgramSlotCount];
extern ParserSubProgram* g_ParserCurrentSubProgram;
extern bool g_ParserSkipSubProgram;

// Deletes the programs in the slots and empties them.
void ClearParserProgramSlots();
// Frees what an early stop of the parse left in the context (programs, the sub-program).
void ResetParserContext();

// A zero-terminated copy of the text in the parse's string allocator, and its release.
char* ParserCopyString(const char* text, size_t length);
size_t ParserStringLength(const char* text); // of a copy made above; zero bytes included
void ParserFreeString(char* text);

int GetParserLine();
} // namespace ZazovoDor

// The scanner: a copy of the text becomes its input, line 1, main mode.
void SetupLexer(const char* text, unsigned length);
void TearDownLexer();
int yylex();
int yyparse();
// Adds "Parse error: %s" at the current line.
int yyerror(const char* message);
