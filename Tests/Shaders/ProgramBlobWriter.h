/*
 * Appends little-endian words and raw bytes to one growing vector, so the order of the calls is
 * the layout of the piece. The constructor puts the header down first, the section functions are
 * built from Word, Raw and Pad, and Bytes hands out the result. Counts and sizes are not checked
 * against what follows them, which is what lets a test write a piece that lies about itself.
 */
#pragma once
// Test-only writer of compiled sub-program pieces (the player only reads them): the header, then
// each section in order. Callers write the sections they need, in the order the format gives.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace programblob
{
class BlobWriter
{
public:
    // The magic, the program type and three reserved words.
    explicit BlobWriter(uint32_t programType, uint32_t magic = 0x0C02CD60u)
    {
        Word(magic);
        Word(programType);
        // Non-zero filler, so a loader that took one of these words for a count would not get away
        // with it.
        Word(0xAAAAAAAAu);
        Word(0xBBBBBBBBu);
        Word(0xCCCCCCCCu);
    }

    void Word(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back((uint8_t)(v >> (8 * i)));
    }
    void Raw(const std::string& bytes) { m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end()); }
    void Pad()
    {
        // Pads the whole vector, not just the last string, which is right as long as everything
        // before it was whole words. 0xEE rather than zero makes a misplaced read visible.
        while (m_Bytes.size() % 4)
            m_Bytes.push_back(0xEE);
    }
    void String(const std::string& s)
    {
        Word((uint32_t)s.size());
        Raw(s);
        Pad();
    }
    void Keywords(std::initializer_list<const char*> names)
    {
        Word((uint32_t)names.size());
        for (const char* n : names)
            String(n);
    }
    void Code(const std::string& code)
    {
        Word((uint32_t)code.size());
        Raw(code);
        Pad();
    }
    void Bindings(std::initializer_list<std::pair<uint32_t, uint32_t>> channelToComponent)
    {
        Word((uint32_t)channelToComponent.size());
        for (const auto& b : channelToComponent)
        {
            Word(b.first);
            Word(b.second);
        }
    }
    void Groups(uint32_t count) { Word(count); }
    void GroupHeader(const std::string& name, uint32_t size, uint32_t parameterCount)
    {
        String(name);
        Word(size);
        Word(parameterCount);
    }
    void Vector(const std::string& name, uint32_t type, uint32_t columns, uint32_t arraySize, uint32_t index)
    {
        Parameter(name, type, 1, columns, 0, arraySize, index);
    }
    void Matrix(const std::string& name, uint32_t type, uint32_t rows, uint32_t arraySize, uint32_t index)
    {
        // Matrices are written with four columns and the matrix flag set; Vector writes one row
        // and a clear flag.
        Parameter(name, type, rows, 4, 1, arraySize, index);
    }
    void Parameter(const std::string& name, uint32_t type, uint32_t rows, uint32_t columns, uint32_t isMatrix,
                   uint32_t arraySize, uint32_t index)
    {
        String(name);
        Word(type);
        Word(rows);
        Word(columns);
        Word(isMatrix);
        Word(arraySize);
        Word(index);
    }
    void Resource(const std::string& name, uint32_t kind, uint32_t index, uint32_t packed)
    {
        String(name);
        Word(kind);
        Word(index);
        Word(packed);
    }
    // No keywords, no code, no channels, bindings, groups or resources.
    void Empty()
    {
        // In order: keyword count, code size, channel mask, binding count, group count, resource
        // count.
        for (int i = 0; i < 6; ++i)
            Word(0);
    }

    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};
} // namespace programblob
