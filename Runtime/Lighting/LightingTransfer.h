#pragma once
// Whether a transfer pass changes the object it visits: every read does, and a reference-remapping
// pass that writes the remapped references back. Copy-on-write owners unshare before such a pass.
#include <cstdint>
#include <type_traits>

#include "Runtime/Serialize/RemapPPtrTransfer.h"

template<class TransferFunction>
bool TransferWritesIntoObject(TransferFunction& transfer)
{
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        return transfer.IsReadingPPtr();
    else
        return transfer.IsReading();
}

// A layer mask stored as "BitField" (version 2): a version-1 mask kept 16 layers, and one with
// layer 5 set stands for layers 16 to 31 as well.
struct StoredLayerMask
{
    uint32_t m_Bits;

    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", (TransferMetaFlags)0x400001);
        if (transfer.IsVersionSmallerOrEqual(1) && (m_Bits & 0x20u) != 0)
            m_Bits = (m_Bits & 0xFFFFu) | 0xFFFF0000u;
    }
};
