#include "Platform/RakNet/StringCompressor.h"

#include <algorithm>
#include <vector>

namespace
{
// Relative frequencies: spaces and lowercase letters dominate, then digits, capitals and the usual
// punctuation; every other byte stays representable at a long code.
void FillWeights(uint32_t weights[256])
{
    static const uint32_t letters[26] = {817, 149, 278, 425, 1270, 223, 202, 609, 697, 15, 77, 403, 241,
                                         675, 751, 193, 10,  599, 633, 906, 276, 98,  236, 15,  197, 7};
    for (int i = 0; i < 256; ++i)
        weights[i] = 1;
    for (int c = 32; c < 127; ++c)
        weights[c] = 20;
    for (int i = 0; i < 26; ++i)
    {
        weights['a' + i] = letters[i] * 2;
        weights['A' + i] = letters[i] / 3 + 20;
    }
    for (int c = '0'; c <= '9'; ++c)
        weights[c] = 300;
    weights[' '] = 2400;
    weights['.'] = 400;
    weights[','] = 200;
    weights['_'] = 150;
    weights[':'] = 120;
    weights['-'] = 120;
    weights['/'] = 100;
    weights['\n'] = 60;
}
} // namespace

StringCompressor* StringCompressor::Instance()
{
    static StringCompressor instance;
    return &instance;
}

StringCompressor::StringCompressor()
{
    uint32_t weights[256];
    FillWeights(weights);
    // Leaves 0-255, inner nodes after them; ties broken by node number so the code never varies.
    std::vector<std::pair<uint64_t, int>> queue;
    for (int i = 0; i < 256; ++i)
    {
        m_Nodes[i] = Node{{-1, -1}, i};
        queue.push_back({weights[i], i});
    }
    int next = 256;
    auto later = [](const std::pair<uint64_t, int>& a, const std::pair<uint64_t, int>& b) { return a > b; };
    std::make_heap(queue.begin(), queue.end(), later);
    while (queue.size() > 1)
    {
        std::pop_heap(queue.begin(), queue.end(), later);
        auto a = queue.back();
        queue.pop_back();
        std::pop_heap(queue.begin(), queue.end(), later);
        auto b = queue.back();
        queue.pop_back();
        m_Nodes[next] = Node{{a.second, b.second}, -1};
        queue.push_back({a.first + b.first, next});
        std::push_heap(queue.begin(), queue.end(), later);
        ++next;
    }
    m_Root = queue.front().second;
    // Codes by walking down from the root; the weights keep every code well under 32 bits.
    struct Step { int node; uint32_t code; uint8_t length; };
    std::vector<Step> stack{{m_Root, 0, 0}};
    while (!stack.empty())
    {
        Step s = stack.back();
        stack.pop_back();
        const Node& n = m_Nodes[s.node];
        if (n.symbol >= 0)
        {
            m_Code[n.symbol] = s.code;
            m_Length[n.symbol] = s.length;
            continue;
        }
        stack.push_back({n.child[0], s.code << 1, uint8_t(s.length + 1)});
        stack.push_back({n.child[1], (s.code << 1) | 1u, uint8_t(s.length + 1)});
    }
}

void StringCompressor::EncodeString(const char* input, int maxChars, RakNet::BitStream* output, int languageID)
{
    if (languageID != 0 || maxChars <= 0 || !output)
        return;
    size_t length = input ? std::strlen(input) : 0;
    if (length > size_t(maxChars - 1))
        length = size_t(maxChars - 1);
    uint64_t bits = 0;
    for (size_t i = 0; i < length; ++i)
        bits += m_Length[static_cast<unsigned char>(input[i])];
    output->Write<uint32_t>(uint32_t(bits));
    for (size_t i = 0; i < length; ++i)
    {
        unsigned char c = static_cast<unsigned char>(input[i]);
        uint32_t code = m_Code[c];
        unsigned char bytes[4];
        unsigned len = m_Length[c];
        // The code right-aligned in big-endian bytes, written as its len low bits.
        uint32_t aligned = code << ((32 - len) & 31);
        if (len == 32)
            aligned = code;
        bytes[0] = uint8_t(aligned >> 24);
        bytes[1] = uint8_t(aligned >> 16);
        bytes[2] = uint8_t(aligned >> 8);
        bytes[3] = uint8_t(aligned);
        output->WriteBits(bytes, len, false);
    }
}

bool StringCompressor::DecodeString(char* output, int maxChars, RakNet::BitStream* input, int languageID)
{
    if (!output || maxChars <= 0)
        return false;
    output[0] = 0;
    if (languageID != 0 || !input)
        return false;
    uint32_t bits = 0;
    if (!input->Read(bits))
        return false;
    if (bits > input->GetNumberOfUnreadBits())
        return false;
    int written = 0;
    uint32_t used = 0;
    while (used < bits)
    {
        if (written == maxChars - 1)
        {
            // Cut: the rest of this text is skipped so the stream stays in step.
            input->IgnoreBits(bits - used);
            break;
        }
        int node = m_Root;
        while (m_Nodes[node].symbol < 0)
        {
            if (used == bits)
            {
                output[written] = 0;
                return false;
            }
            node = m_Nodes[node].child[input->ReadBit() ? 1 : 0];
            ++used;
        }
        output[written++] = static_cast<char>(m_Nodes[node].symbol);
    }
    output[written] = 0;
    return true;
}
