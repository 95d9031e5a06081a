/*
 * Ties a source name to a 64-bit offset and size, and passes all three through one Transfer
 * template, in a fixed order and under fixed names.
 */
#pragma once
// Where streamed data (an audio clip's sound data, say) lies inside a resource file.
#include <string.h>

#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/ObjectModel/Objects/SerializeTypes.h"

struct StreamedResource
{
    core::string m_Source;
    uint64_t m_Offset;
    uint64_t m_Size;

    StreamedResource() : m_Offset(0), m_Size(0) {}

    static const char* GetTypeString() { return "StreamedResource"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Source, "m_Source");
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Size, "m_Size");
    }

    bool operator==(const StreamedResource& other) const
    {
        // Lengths are compared before memcmp, so it reads no further than either string reaches;
        // two empty sources match without their data pointers being used.
        return m_Offset == other.m_Offset && m_Size == other.m_Size && m_Source.size() == other.m_Source.size() &&
               (m_Source.size() == 0 || memcmp(m_Source.data(), other.m_Source.data(), m_Source.size()) == 0);
    }
    bool operator!=(const StreamedResource& other) const { return !(*this == other); }
};
