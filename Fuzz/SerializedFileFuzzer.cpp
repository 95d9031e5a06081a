// Feeds arbitrary bytes to the serialized-file reader as a file in memory: header, metadata and,
// when those are accepted, every object through the streamed or tolerant readers.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/Persistence/SerializedFile/SerializedFile.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileSource.h"
#include "Runtime/Serialize/ObjectTransfers.h"

namespace
{
// A value, a string and an array: enough for counts, alignment and nested type trees.
class FuzzSample : public Object
{
    DECLARE_OBJECT_CLASS(FuzzSample, Object, 320, false, false)
public:
    FuzzSample(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}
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

bool Setup()
{
    Object::StaticInitialize();
    FuzzSample::RegisterClass();
    // Errors about bad files are expected by the thousand; keep the console quiet.
    SetLogEntryHandler([](LogType, const char*, va_list) { return false; });
    return true;
}
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(FuzzSample)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = Setup();
    (void)ready;
    SerializedFile* file = new SerializedFile();
    ResourceImageGroup images;
    int result = file->InitializeRead(new SerializedFileMemorySource(data, size, core::string("fuzz.assets"), 256),
                                      images, kNoTransferInstructionFlags);
    if (result == kSerializedFileReadOK)
    {
        size_t read = 0;
        for (const SerializedFile::ObjectEntry& entry : file->GetObjects())
        {
            if (++read > 64)
                break;
            FuzzSample* object = (FuzzSample*)ProduceObjectOfType<FuzzSample>(kMemBaseObject, kCreateObjectDefault);
            const TypeTree* oldType = nullptr;
            bool tolerant = false;
            file->ReadObject(entry.first, kCreateObjectDefault, true, &oldType, &tolerant, *object);
            int classID;
            LocalSerializedObjectIdentifier script;
            MemLabelIdentifier label;
            file->GetProduceData(entry.first, classID, script, label);
            DestroySingleObject(object);
        }
        dynamic_array<int64_t> ids;
        file->GetAllFileIDs(ids);
        file->GetAllClassIDs();
    }
    file->Release();
    return 0;
}
