#pragma once
// Whether a transfer pass changes the object it visits: every read does, and a reference-remapping
// pass that writes the remapped references back. Copy-on-write owners unshare before such a pass.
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
