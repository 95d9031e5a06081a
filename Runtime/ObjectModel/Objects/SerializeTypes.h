#pragma once
// Byte swapping, and the two flag sets every
// transfer carries.
#include <stdint.h>
#include <string.h>

// Fixed underlying types: any combination of bits (and bits of other components) is a valid value.
enum TransferInstructionFlags : int
{
    kNoTransferInstructionFlags = 0,
    kSerializedFileReferences = 1 << 0,
    kSkipUnindexedFields = 1 << 5,
    kSwapByteOrder = 1 << 9,
    kInMemoryCopy = 1 << 14,
    kBlobifyForTarget = 1 << 26
};
inline TransferInstructionFlags operator|(TransferInstructionFlags a, TransferInstructionFlags b)
{
    return (TransferInstructionFlags)((int)a | (int)b);
}

enum TransferMetaFlags : int
{
    kNoTransferMetaFlags = 0,
    kInternalField = 1 << 0,
    kFollowReference = 1 << 6,
    kUnindexedField = 1 << 12,
    kAlignAfterField = 1 << 14,
    kChildAlignsField = 1 << 15
};
inline TransferMetaFlags operator|(TransferMetaFlags a, TransferMetaFlags b)
{
    return (TransferMetaFlags)((int)a | (int)b);
}

// The target a write is made for; platform -2 with subtarget 0 means no particular target.
struct BuildTargetSelection
{
    int platform;
    int subTarget;
    BuildTargetSelection() : platform(-2), subTarget(0) {}
    BuildTargetSelection(int p, int s) : platform(p), subTarget(s) {}
    static BuildTargetSelection NoTarget() { return BuildTargetSelection(); }
};

struct BuildUsageTag;
struct GlobalBuildData;

template<class T>
inline void SwapEndianBytes(T& value)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "basic values only");
    unsigned char bytes[sizeof(T)];
    memcpy(bytes, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T) / 2; ++i)
    {
        unsigned char b = bytes[i];
        bytes[i] = bytes[sizeof(T) - 1 - i];
        bytes[sizeof(T) - 1 - i] = b;
    }
    memcpy(&value, bytes, sizeof(T));
}
