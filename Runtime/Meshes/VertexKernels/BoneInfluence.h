#pragma once
// Per-vertex bone influences as the skinning kernels read them: weights first, then bone indices.
#include <cstdint>

struct BoneInfluence
{
    float weight[4];
    int32_t boneIndex[4];

    static const char* GetTypeString() { return "BoneInfluence"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(BoneInfluence) == 32, "BoneInfluence is 32 bytes");

struct BoneInfluence2
{
    float weight[2];
    int32_t boneIndex[2];
};
static_assert(sizeof(BoneInfluence2) == 16, "BoneInfluence2 is 16 bytes");
