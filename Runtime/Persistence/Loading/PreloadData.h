#pragma once
// The assets that must be loaded before the other objects of a file, and the names of the asset
// bundles the file depends on.
#include <vector>

#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class PreloadData : public NamedObject
{
    DECLARE_OBJECT_CLASS(PreloadData, NamedObject, kClassID_PreloadData, false, false)

public:
    PreloadData(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Assets, "m_Assets");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }

    // Kept out of the dependency walk: it only lists what is loaded first.
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

    void GetInstanceIDArray(dynamic_array<int>& out) const;

    std::vector<PPtr<Object> > m_Assets;
    std::vector<core::string> m_Dependencies;
};

void RegisterClass_PreloadData();
