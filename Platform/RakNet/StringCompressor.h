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
    // Codes of up to kTableBits bits decode with one look-up of the next kTableBits bits; longer
    // ones walk the tree from there.
    static const unsigned kTableBits = 12;
    struct Entry
    {
        uint8_t symbol;
        uint8_t length;     // 0: no code ends within the table's bits
        uint8_t second;     // the code after it, when that one ends within the table's bits too
        uint8_t bothLength; // 0: no second code
    };
    uint32_t m_Code[256];
    uint8_t m_Length[256];
    unsigned m_MaxLength = 0;
    Node m_Nodes[511];
    int m_Root;
    Entry m_Table[1u << kTableBits];
};
