#pragma once
// Texts in a bit stream, Huffman-coded over a fixed code of byte frequencies typical of game texts
// (names, comments, addresses). The stream holds the code's bit count (32 bits) and then the codes.
// maxChars counts the terminator: a text of maxChars - 1 bytes travels whole, a longer one is cut.
#include "Platform/RakNet/BitStream.h"

class StringCompressor
{
public:
    static StringCompressor* Instance();

    // Writes at most maxChars - 1 bytes of the text. Language 0 is the only code; other languages and
    // a maxChars of 0 write nothing.
    void EncodeString(const char* input, int maxChars, RakNet::BitStream* output, int languageID = 0);
    // Reads a text written by EncodeString into the buffer of maxChars bytes, always terminated. A text
    // longer than the buffer is cut and its remaining bits skipped. False, with an empty text, when the
    // stream is short, the codes are damaged, or the language is unknown.
    bool DecodeString(char* output, int maxChars, RakNet::BitStream* input, int languageID = 0);

private:
    StringCompressor();
    struct Node
    {
        int child[2];
        int symbol;
    };
    // Codes of up to kTableBits bits decode with one look-up of the next kTableBits bits, up to three
    // at once; longer ones walk the tree from there.
    static const unsigned kTableBits = 14; // 64 KB: typical texts take about three codes a look-up
    struct Entry
    {
        uint8_t symbols[3]; // the codes that end within the table's bits, in order
        uint8_t info;       // their bits in the low six, their count in the top two; 0: the first is longer
    };
    uint32_t m_Code[256];
    uint64_t m_CodeTop[256]; // each code at the top of a 64-bit word, for writing without shifting back
    uint8_t m_Length[256];
    unsigned m_MaxLength = 0;
    Node m_Nodes[511];
    int m_Root;
    Entry m_Table[1u << kTableBits];
};
