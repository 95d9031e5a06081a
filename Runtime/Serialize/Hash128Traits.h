/*
 * Passes a 128-bit hash to any transfer object as sixteen separately named byte fields, so the
 * same code reads and writes it.
 */
#pragma once
// A 128-bit hash's stored form: its sixteen bytes "bytes[0]" to "bytes[15]".
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Serialize/SerializeTraits.h"

template<>
struct SerializeTraits<Hash128>
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "Hash128"; }
    template<class TransferFunction>
    static void Transfer(Hash128& data, TransferFunction& transfer)
    {
        // Entry i names byte i. Text formats look bytes up by these strings, so a changed entry no
        // longer matches stored data.
        static const char* const kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]",
                                               "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
                                               "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(data.hashData.bytes[i], kNames[i]);
    }
};
