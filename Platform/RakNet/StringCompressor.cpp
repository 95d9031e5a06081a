#include "Platform/RakNet/StringCompressor.h"

#include <algorithm>
#include <cstring>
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
        weights[int('a') + i] = letters[i] * 2;
        weights[int('A') + i] = letters[i] / 3 + 20;
    }
    for (int c = int('0'); c <= int('9'); ++c)
        weights[c] = 300;
    weights[int(' ')] = 2400;
    weights[int('.')] = 400;
    weights[int(',')] = 200;
    weights[int('_')] = 150;
    weights[int(':')] = 120;
    weights[int('-')] = 120;
    weights[int('/')] = 100;
    weights[int('\n')] = 60;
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
            m_CodeTop[n.symbol] = uint64_t(s.code) << (64 - s.length);
            m_MaxLength = std::max<unsigned>(m_MaxLength, s.length);
            continue;
        }
        stack.push_back({n.child[0], s.code << 1, uint8_t(s.length + 1)});
        stack.push_back({n.child[1], (s.code << 1) | 1u, uint8_t(s.length + 1)});
    }
    // The first code of every run of the table's bits (its length 0 when it is longer): each code
    // of at most that many bits fills the runs that start with it.
    const unsigned size = 1u << kTableBits;
    std::vector<uint8_t> firstSymbol(size, 0), firstLength(size, 0);
    for (unsigned c = 0; c < 256; ++c)
        if (m_Length[c] <= kTableBits)
        {
            const unsigned spare = kTableBits - m_Length[c], from = m_Code[c] << spare;
            for (unsigned v = from; v < from + (1u << spare); ++v)
            {
                firstSymbol[v] = uint8_t(c);
                firstLength[v] = m_Length[c];
            }
        }
    // Then the codes after it, while they end within the bits: the first code of the bits that
    // follow (zeros shifted in behind them), if it is no longer than what is left.
    for (unsigned v = 0; v < size; ++v)
    {
        Entry e{{0, 0, 0}, 0};
        unsigned used = 0, count = 0;
        while (count < 3)
        {
            const unsigned rest = (v << used) & (size - 1), length = firstLength[rest];
            if (length == 0 || used + length > kTableBits)
                break;
            e.symbols[count++] = firstSymbol[rest];
            used += length;
        }
        if (count > 0)
            e.info = uint8_t(used | count << 6);
        m_Table[v] = e;
    }
}

void StringCompressor::EncodeString(const char* input, int maxChars, RakNet::BitStream* output, int languageID)
{
    if (languageID != 0 || maxChars <= 0 || !output)
        return;
    size_t length = input ? std::strlen(input) : 0;
    if (length > size_t(maxChars - 1))
        length = size_t(maxChars - 1);
    // The bit count goes first; it is known once the codes are written, and patched in then.
    const BitSize_t countAt = output->GetWriteOffset();
    output->Write<uint32_t>(0);
    // Codes gather at the top of a 64-bit word (each one already at the top of its own, shifted down
    // past the pending bits). After every few codes the word goes to a buffer whole, and the buffer
    // advances by the whole bytes in it: no test of how full the word is, and the buffer goes to the
    // stream in one piece.
    uint64_t pending = 0;
    unsigned pendingBits = 0; // fewer than 8 between spills
    unsigned char buffer[520];
    size_t filled = 0;
    auto spill = [&] {
        uint64_t word = pending;
        if (RakNet::BitStream::DoEndianSwap())
            word = __builtin_bswap64(word);
        std::memcpy(buffer + filled, &word, 8);
        filled += pendingBits >> 3;
        pending <<= pendingBits & ~7u;
        pendingBits &= 7;
        if (filled > sizeof(buffer) - 8)
        {
            output->Write(reinterpret_cast<const char*>(buffer), unsigned(filled));
            filled = 0;
        }
    };
    const unsigned char* const text = reinterpret_cast<const unsigned char*>(input);
    size_t i = 0;
    // Three codes of at most 16 bits each fit beside fewer than 8 pending ones: one spill per three.
    if (m_MaxLength <= 16)
        for (; i + 2 < length; i += 3)
        {
            const unsigned char a = text[i], b = text[i + 1], c = text[i + 2];
            pending |= m_CodeTop[a] >> pendingBits;
            pendingBits += m_Length[a];
            pending |= m_CodeTop[b] >> pendingBits;
            pendingBits += m_Length[b];
            pending |= m_CodeTop[c] >> pendingBits;
            pendingBits += m_Length[c];
            spill();
        }
    for (; i < length; ++i)
    {
        const unsigned char c = text[i];
        pending |= m_CodeTop[c] >> pendingBits;
        pendingBits += m_Length[c];
        spill();
    }
    if (filled > 0)
        output->Write(reinterpret_cast<const char*>(buffer), unsigned(filled));
    if (pendingBits > 0)
    {
        const unsigned char last = static_cast<unsigned char>(pending >> 56);
        output->WriteBits(&last, pendingBits, false);
    }
    const BitSize_t end = output->GetWriteOffset();
    output->SetWriteOffset(countAt);
    output->Write<uint32_t>(uint32_t(end - countAt - 32));
    output->SetWriteOffset(end);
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
    const unsigned char* data = input->GetData();
    const BitSize_t start = input->GetReadOffset();
    const BitSize_t end = start + bits;
    BitSize_t at = start;
    int written = 0;
    // The bit at a position of the text, reading nothing past its end.
    auto bitAt = [&](BitSize_t p) { return (data[p >> 3] >> (7 - (p & 7))) & 1u; };
    while (at < end)
    {
        // While 64 bits of the text lie ahead, a window of them (at least 57 valid from its top)
        // decodes codes of the table's reach without touching the stream again.
        // Each look-up stores its three symbols (and a byte after them) and keeps those it decoded,
        // so the buffer needs four bytes of room before its terminator.
        if (end - at >= 64 && written + 3 < maxChars - 1)
        {
            uint64_t w;
            std::memcpy(&w, data + (at >> 3), 8);
            if (RakNet::BitStream::DoEndianSwap())
                w = __builtin_bswap64(w);
            w <<= (at & 7);
            unsigned used = 0;
            bool longer = false;
            while (used + kTableBits <= 57 && written + 3 < maxChars - 1)
            {
                const Entry& e = m_Table[w >> (64 - kTableBits)];
                const unsigned info = e.info;
                if (info == 0)
                {
                    longer = true; // the careful step below takes it
                    break;
                }
                std::memcpy(output + written, &e, 4);
                written += int(info >> 6);
                const unsigned length = info & 63u;
                used += length;
                w <<= length;
            }
            at += used;
            if (!longer)
                continue;
        }
        if (written == maxChars - 1)
            break; // cut: the rest of this text is skipped so the stream stays in step
        // The next kTableBits bits, zeros past the text's end.
        unsigned window = 0;
        const BitSize_t left = end - at;
        if (left >= 24)
        {
            const unsigned char* b = data + (at >> 3);
            const unsigned three = unsigned(b[0]) << 16 | unsigned(b[1]) << 8 | b[2];
            window = (three >> (24 - (at & 7) - kTableBits)) & ((1u << kTableBits) - 1);
        }
        else
            for (unsigned k = 0; k < kTableBits; ++k)
                window = (window << 1) | (k < left ? bitAt(at + k) : 0u);
        const Entry& e = m_Table[window];
        if (e.info != 0 && m_Length[e.symbols[0]] <= left)
        {
            output[written++] = static_cast<char>(e.symbols[0]);
            at += m_Length[e.symbols[0]];
            continue;
        }
        int node = m_Root;
        while (m_Nodes[node].symbol < 0)
        {
            if (at == end)
            {
                output[0] = 0;
                input->SetReadOffset(end);
                return false;
            }
            node = m_Nodes[node].child[bitAt(at++)];
        }
        output[written++] = static_cast<char>(m_Nodes[node].symbol);
    }
    input->SetReadOffset(end);
    output[written] = 0;
    return true;
}
