/*
 * Orders 32-bit keys by moving ranks rather than the keys, one byte per pass. Both Sort overloads
 * size the ranks, then fill the histograms of all four bytes in a single walk, which also tells
 * whether the current ranks already give ordered keys, in which case they stop there. Otherwise a
 * pass turns its histogram into start offsets, scatters m_Ranks into m_Ranks2 and swaps the two.
 * Signs matter only in the top byte, where a set sign bit makes negative keys look largest.
 * Histograms, offsets and ranks are members, so one sorter can run only one sort at a time.
 */
#include "Runtime/Meshes/RadixSorter.h"

#include <cstring>
#include <utility>

namespace
{
inline uint32_t KeyByte(uint32_t key, int pass)
{
    return (key >> (8 * pass)) & 0xFF;
}
} // namespace

// Call this before an unrelated sort of the same length: PrepareRanks resets the ranks only when
// the count changes, so ties would otherwise follow the order left by the previous sort.
RadixSorter& RadixSorter::ResetIndices()
{
    for (uint32_t i = 0; i < m_Ranks.size(); ++i)
        m_Ranks[i] = i;
    return *this;
}

void RadixSorter::PrepareRanks(uint32_t count)
{
    // Ranks of a sort of another length would name keys that are not there: start afresh then.
    if (count > m_Capacity)
    {
        m_Ranks.resize(count);
        m_Ranks2.resize(count);
        m_Capacity = count;
    }
    if (count != m_Count)
    {
        m_Ranks.resize(count);
        m_Ranks2.resize(count);
        m_Count = count;
        ResetIndices();
    }
}

template<class Compare>
bool RadixSorter::BuildHistograms(const uint32_t* keys, uint32_t count, Compare keyLess)
{
    // One count serves all four passes, because reordering the ranks does not change how many keys
    // hold a given byte.
    memset(m_Histograms, 0, sizeof(m_Histograms));
    bool sorted = true;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t key = keys[m_Ranks[i]];
        for (int pass = 0; pass < 4; ++pass)
            ++m_Histograms[pass][KeyByte(key, pass)];
        if (i > 0 && keyLess(key, keys[m_Ranks[i - 1]]))
            sorted = false;
    }
    return sorted;
}

bool RadixSorter::PassIsUseless(int pass, const uint32_t* keys) const
{
    // If the bucket of one key holds all m_Count keys, the pass would leave the order as it is, so
    // testing the first key is enough. There must be a first key, which is why the callers return
    // on a zero count before this.
    return (uint32_t)m_Histograms[pass][KeyByte(keys[0], pass)] == m_Count;
}

RadixSorter& RadixSorter::Sort(const uint32_t* keys, uint32_t count, bool isSigned)
{
    PrepareRanks(count);
    if (count == 0)
        return *this;
    const bool sorted = isSigned ? BuildHistograms(keys, count, [](uint32_t a, uint32_t b) { return (int32_t)a < (int32_t)b; })
                                 : BuildHistograms(keys, count, [](uint32_t a, uint32_t b) { return a < b; });
    if (sorted)
        return *this;
    uint32_t negatives = 0;
    if (isSigned)
        for (int b = 128; b < 256; ++b)
            negatives += (uint32_t)m_Histograms[3][b];
    for (int pass = 0; pass < 4; ++pass)
    {
        if (PassIsUseless(pass, keys))
            continue;
        const int32_t* h = m_Histograms[pass];
        if (pass == 3 && isSigned)
        {
            // Buckets 128 to 255 hold the negative keys and go first. For keys 5 and -1 the top
            // bytes are 0 and 255 and negatives is 1, so -1 lands in slot 0 and 5 in slot 1.
            m_Offsets[0] = (int32_t)negatives;
            for (int b = 1; b < 128; ++b)
                m_Offsets[b] = m_Offsets[b - 1] + h[b - 1];
            m_Offsets[128] = 0;
            for (int b = 129; b < 256; ++b)
                m_Offsets[b] = m_Offsets[b - 1] + h[b - 1];
        }
        else
        {
            m_Offsets[0] = 0;
            for (int b = 1; b < 256; ++b)
                m_Offsets[b] = m_Offsets[b - 1] + h[b - 1];
        }
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t id = m_Ranks[i];
            m_Ranks2[(uint32_t)m_Offsets[KeyByte(keys[id], pass)]++] = id;
        }
        // The output becomes the input of the next pass. A pointer taken from GetRanks before a
        // sort may therefore refer to the scratch array afterwards.
        m_Ranks.swap(m_Ranks2);
    }
    return *this;
}

RadixSorter& RadixSorter::Sort(const float* values, uint32_t count)
{
    PrepareRanks(count);
    if (count == 0)
        return *this;
    std::vector<uint32_t> bits(count);
    memcpy(bits.data(), values, count * sizeof(float));
    const uint32_t* keys = bits.data();
    const bool sorted = BuildHistograms(keys, count, [](uint32_t a, uint32_t b) {
        float fa, fb;
        memcpy(&fa, &a, 4);
        memcpy(&fb, &b, 4);
        return fa < fb;
    });
    if (sorted)
        return *this;
    uint32_t negatives = 0;
    for (int b = 128; b < 256; ++b)
        negatives += (uint32_t)m_Histograms[3][b];
    for (int pass = 0; pass < 4; ++pass)
    {
        const int32_t* h = m_Histograms[pass];
        if (pass < 3)
        {
            if (PassIsUseless(pass, keys))
                continue;
            m_Offsets[0] = 0;
            for (int b = 1; b < 256; ++b)
                m_Offsets[b] = m_Offsets[b - 1] + h[b - 1];
            for (uint32_t i = 0; i < count; ++i)
            {
                const uint32_t id = m_Ranks[i];
                m_Ranks2[(uint32_t)m_Offsets[KeyByte(keys[id], pass)]++] = id;
            }
            m_Ranks.swap(m_Ranks2);
            continue;
        }
        // Unlike the lower passes, this one cannot simply be skipped for negative values: -1.0
        // (0xBF800000) and -1.5 (0xBFC00000) share the top byte 0xBF and stand in the order of
        // their raw bits, which is the wrong way round.
        if (PassIsUseless(pass, keys))
        {
            // One sign and exponent byte: negative values are in descending order, turn them round.
            if (KeyByte(keys[0], pass) >= 128)
                for (uint32_t i = 0; i < count / 2; ++i)
                    std::swap(m_Ranks[i], m_Ranks[count - 1 - i]);
            continue;
        }
        // Positive values after the negatives; negative values fill their buckets from the end, so
        // the larger magnitudes come first.
        m_Offsets[0] = (int32_t)negatives;
        for (int b = 1; b < 128; ++b)
            m_Offsets[b] = m_Offsets[b - 1] + h[b - 1];
        // For -1.0, -2.0 and 1.0 the top bytes are 191, 192 and 63. Counting down from 255 gives
        // bucket 192 start 0 and bucket 191 start 1; adding the counts turns these into ends 1 and
        // 2. The decrement before each store then puts -2.0 in slot 0 and -1.0 in slot 1, while
        // 1.0 starts at negatives, slot 2.
        m_Offsets[255] = 0;
        for (int b = 254; b >= 128; --b)
            m_Offsets[b] = m_Offsets[b + 1] + h[b + 1];
        for (int b = 128; b < 256; ++b)
            m_Offsets[b] += h[b];
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t id = m_Ranks[i];
            const uint32_t b = KeyByte(keys[id], pass);
            if (b < 128)
                m_Ranks2[(uint32_t)m_Offsets[b]++] = id;
            else
                m_Ranks2[(uint32_t)--m_Offsets[b]] = id;
        }
        m_Ranks.swap(m_Ranks2);
    }
    return *this;
}
