#pragma once
// SpookyHash V2: a 128-bit non-cryptographic hash, one-shot or incremental.
#include <cstddef>
#include <cstdint>

class SpookyHash
{
public:
    // hash1 and hash2 carry the seeds in and the two halves of the hash out.
    static void Hash128(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2);

    void Init(uint64_t seed1, uint64_t seed2);
    void Update(const void* message, size_t length);
    // Same result as Hash128 over everything passed to Update since Init.
    void Final(uint64_t* hash1, uint64_t* hash2);

    static const size_t kNumVars = 12;
    static const size_t kBlockSize = kNumVars * 8;   // 96 bytes
    static const size_t kBufSize = 2 * kBlockSize;   // messages shorter than this take the short path

private:
    static void Short(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2);

    uint64_t m_Data[2 * kNumVars];
    uint64_t m_State[kNumVars];
    size_t m_Length;
    size_t m_Remainder;
    uint64_t m_Seed1;
    uint64_t m_Seed2;
};
