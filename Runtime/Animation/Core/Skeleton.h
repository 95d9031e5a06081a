#pragma once
// The skeleton records of the animation constants: nodes with their parent and axes, the per-node
// path hashes, the bone axes with their limits, and poses of one transform per node.
#include <stdint.h>

#include "Runtime/Foundation/Math/TRSX.h"
#include "Runtime/Serialize/Blobification/OffsetPtrTransfer.h"

namespace math
{
// A new limit has its minimum above its maximum (no limit set).
struct Limit
{
    _float3 m_Min{1.0f, 1.0f, 1.0f};
    _float3 m_Max{-1.0f, -1.0f, -1.0f};

    static const char* GetTypeString() { return "Limit"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Min, "m_Min");
        transfer.Transfer(m_Max, "m_Max");
    }
};

struct Axes
{
    _float4 m_PreQ{0.0f, 0.0f, 0.0f, 1.0f};
    _float4 m_PostQ{0.0f, 0.0f, 0.0f, 1.0f};
    _float3 m_Sgn{1.0f, 1.0f, 1.0f};
    Limit m_Limit;
    float m_Length = 1.0f;
    uint32_t m_Type = 3;

    static const char* GetTypeString() { return "Axes"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PreQ, "m_PreQ");
        transfer.Transfer(m_PostQ, "m_PostQ");
        transfer.Transfer(m_Sgn, "m_Sgn");
        transfer.Transfer(m_Limit, "m_Limit");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_Type, "m_Type");
    }
};
} // namespace math

namespace trelim
{
namespace skeleton
{
struct Node
{
    int32_t m_ParentId = -1; // -1 for the root
    int32_t m_AxesId = -1;   // into the skeleton's axes, -1 for none

    static const char* GetTypeString() { return "Node"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ParentId, "m_ParentId");
        transfer.Transfer(m_AxesId, "m_AxesId");
    }
};

struct Skeleton
{
    uint32_t m_Count = 0;
    OffsetPtr<Node> m_Node;
    OffsetPtr<uint32_t> m_ID; // per node (m_Count of them), the CRC-32 of its transform path
    uint32_t m_AxesCount = 0;
    OffsetPtr<math::Axes> m_AxesArray;

    static const char* GetTypeString() { return "Skeleton"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(m_Node, "m_Node", m_Count, transfer);
        TransferOffsetPtrOfCount(m_ID, "m_ID", m_Count, transfer);
        TransferOffsetPtr(m_AxesArray, "m_AxesArray", m_AxesCount, transfer);
    }
};

struct SkeletonPose
{
    uint32_t m_Count = 0;
    OffsetPtr<math::trsX> m_X;

    static const char* GetTypeString() { return "SkeletonPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(m_X, "m_X", m_Count, transfer);
    }
};

// Whether the record's arrays agree with each other: ids for every node, parents before their
// children's indices and within the nodes, axes indices within the axes.
bool IsValidSkeleton(const Skeleton& skeleton);
} // namespace skeleton
} // namespace trelim
