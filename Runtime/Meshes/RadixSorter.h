#pragma once
// Stable least-significant-byte-first radix sort of 32-bit keys. The sorter returns ranks (indices
// of the input in sorted order) and keeps them between calls as the starting order of the next
// sort, so sorting by the least significant key first and the most significant last sorts by
// several keys.
#include <cstdint>
#include <vector>

class RadixSorter
{
public:
    RadixSorter& Sort(const uint32_t* keys, uint32_t count, bool isSigned = false);
    RadixSorter& Sort(const float* keys, uint32_t count);
    RadixSorter& ResetIndices();
    const uint32_t* GetRanks() const { return m_Ranks.data(); }

private:
    // Returns whether the keys are already in order; fills the histograms either way.
    template<class Compare>
    bool BuildHistograms(const uint32_t* keys, uint32_t count, Compare keyLess);
    void PrepareRanks(uint32_t count);
    bool PassIsUseless(int pass, const uint32_t* keys) const;

    int32_t m_Histograms[4][256];
    int32_t m_Offsets[256];
    uint32_t m_Capacity = 0;
    uint32_t m_Count = 0;
    std::vector<uint32_t> m_Ranks;
    std::vector<uint32_t> m_Ranks2;
};
