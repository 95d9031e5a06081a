#pragma once
// A layer mask as the engine stores it ("BitField", "m_Bits"), in the version a test asks for:
// version 1 kept 16 layers, version 2 all 32.
#include <cstdint>

namespace TestSupport
{
struct StoredBitField
{
    int version = 2;
    uint32_t bits = 0xFFFFFFFFu;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(bits, "m_Bits");
    }
};
} // namespace TestSupport
