#pragma once
// A stored "bool" field read through its byte, so that a stray value in a file (anything but 0 or 1)
// never lands in a C++ bool.
#include "Runtime/Serialize/SerializeTraits.h"

struct StoredBool
{
    uint8_t value;
};

template<>
struct SerializeTraits<StoredBool>
{
    enum { kIsBasicType = 1 };
    static const char* GetTypeString() { return "bool"; }
    template<class TransferFunction>
    static void Transfer(StoredBool& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data.value);
    }
};
