#pragma once
// What the generated scanner needs besides the parse context.

namespace ZazovoDor
{
// A zero byte outside strings and comments: no token of the grammar, so a syntax error rather than
// an early end of the text.
enum
{
    kNulByteToken = 0x7FFF
};

// The scanner's internal failures unwind to yylex(), which reports "Parse error: <message>" and ends
// the token stream.
struct ScannerFailure
{
    explicit ScannerFailure(const char* m) : message(m) {}
    const char* message;
};
[[noreturn]] void ScannerFailed(const char* message);
} // namespace ZazovoDor
