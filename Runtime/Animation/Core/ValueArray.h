#pragma once
// The layout of a set of animation values: one entry per value with its id, kind and position
// within the values of its kind. Clips point at the layout of their curves.
#include <stdint.h>

#include "Runtime/Serialize/Blobification/OffsetPtrTransfer.h"

namespace trelim
{
// Value kinds of ValueConstant::m_Type.
enum ValueType
{
    kFloatType = 1,
    kInt32Type = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9
};

struct ValueConstant
{
    uint32_t m_ID = 0;
    uint32_t m_TypeID = 0;
    uint32_t m_Type = 0;
    uint32_t m_Index = 0;

    static const char* GetTypeString() { return "ValueConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_TypeID, "m_TypeID");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Index, "m_Index");
    }
};

struct ValueArrayConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;

    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(m_ValueArray, "m_ValueArray", m_Count, transfer);
    }
};

// The position of the first value with this id, -1 when there is none or no layout.
int FindValueIndex(const ValueArrayConstant* constant, uint32_t id);
} // namespace trelim
