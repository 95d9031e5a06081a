#pragma once
// The asset that holds a procedural texture package. Nothing on this platform evaluates the
// package: the archive keeps its bytes unchanged so that materials and their references stay
// valid. Its data is shared, reference-counted, with the materials that take it and can outlive
// the archive.
#include <cstdint>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/Shaders/Base/ThreadSharedObject.h"

class SubstanceArchiveData : public ThreadSharedObject
{
public:
    int32_t archive = 0; // instance ID of the owning archive
    dynamic_array<uint8_t> packageData;

    void Release() const { ThreadSharedObject::Release(kMemSubstance); }
};

class SubstanceArchive : public NamedObject
{
    DECLARE_OBJECT_CLASS(SubstanceArchive, NamedObject, 184, false, false)

public:
    SubstanceArchive(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SubstanceArchive() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void ThreadedCleanup();

    SubstanceArchiveData* GetData() const { return m_Data; }
    const dynamic_array<uint8_t>& GetPackageData() const;
    dynamic_array<uint8_t>& GetPackageData();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    SubstanceArchiveData* m_Data;
};

void RegisterClass_SubstanceArchive();
