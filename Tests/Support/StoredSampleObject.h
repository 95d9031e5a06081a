#pragma once
// An object class of a value, a string and an array, for programs that read whatever a stored file
// holds into one class, so that every stored object's bytes pass through the reader's field matching
// and conversion (the serialized-file fuzzer, ostra-seed-report). Class ID 320; a program registers
// it and has IMPLEMENT_OBJECT_SERIALIZE(StoredSampleObject) in one of its files.
#include <stdint.h>

#include <vector>

#include "Runtime/ObjectModel/Objects/ObjectDefines.h"

class StoredSampleObject : public Object
{
    DECLARE_OBJECT_CLASS(StoredSampleObject, Object, 320, false, false)
public:
    StoredSampleObject(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}
    int32_t m_Value = 0;
    core::string m_Text;
    std::vector<int32_t> m_List;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_List, "m_List");
    }
};
