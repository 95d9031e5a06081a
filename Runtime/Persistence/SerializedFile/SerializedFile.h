#pragma once
// One serialized file as the player sees it: header and metadata read once, then queried and read
// object by object. Every offset and count in the file is outside input: each field is checked
// against the end of the metadata block, and each count against the bytes left, before use.
#include <stddef.h>

#include <atomic>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Foundation/Utilities/RefCounted.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Objects/PersistentManagerInterface.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/ObjectModel/Objects/SerializeTypes.h"

class CacheReaderBase;
class TypeTree;

enum
{
    kSerializedFileHeaderSize = 20,
    kSerializedFileLatestVersion = 17,
    kSerializedFileTargetPlatform = 34,
    kSerializedFileMaxClassID = 65536,
    kAllClassIDsBitCount = 327
};

// ReadHeader results.
enum
{
    kSerializedFileReadOK = 0,
    kSerializedFileReadError = -1,
    kSerializedFileTooNew = 1
};

// Options understood by the reader (they travel with the transfer flags).
enum
{
    kSerializedFileOptionAlwaysSet = 0x100,
    kSerializedFileOptionSwapBytes = 0x200,
    kSerializedFileOptionLoadFromNonMainThread = 0x800000,
    kSerializedFileOptionBuiltinResources = 0x1000000,
    kSerializedFileOptionGenerateTree = 0x2000
};

extern const char* const kOstraTextMagicString;       // "%YAML 1.1"
extern const char* const kAssetBundleVersionNumber;   // "2"
extern const char* const kSerializedFileEngineVersion; // "5.4.4p2"
extern const char* const kBuiltinDefaultResourcesPath; // "library/ostra default resources"

inline bool HasScriptTypeIndex(int version) { return version > 10; }
inline bool HasTypeTreeHashes(int version) { return version > 12; }
inline bool CanHaveStrippedObject(int version) { return version == 15 || version == 16; }
inline bool IsTypeIDScript(int typeID) { return typeID < 0; }

struct FileIdentifier
{
    core::string pathName;
    int32_t type;
    uint32_t guid[4];
    FileIdentifier() : type(0) { guid[0] = guid[1] = guid[2] = guid[3] = 0; }
};

// Reads one 32-bit header or metadata field and advances; false (cursor kept) when it would
// pass `end`.
template<bool kSwap, class T>
bool ReadHeaderCache(T& value, const uint8_t*& cursor, const uint8_t* end);
// Moves the cursor to the next multiple of 4 counted from `start`; false when that passes `end`.
bool Read4Alignment(const uint8_t* start, const uint8_t*& cursor, const uint8_t* end);
void Write4Alignment(dynamic_array<uint8_t>& bytes);
// A path ID: int64 after alignment from version 14, sign-extended int32 before. `value` is 0
// and the result false when it does not fit.
template<bool kSwap>
bool ReadLocalIdentifier(int version, const uint8_t* start, const uint8_t*& cursor, const uint8_t* end, int64_t& value);
int RemapClassIDToNewClassID(int classID, bool flag = false);
int RemapDavaVurudirovToBuiltinClassID(const FileIdentifier& file, int64_t localID);

// True when the file starts with kOstraTextMagicString.
bool IsSerializedFileTextFile(const core::string& path);

// Joins a path that a file names to the folder it is resolved in; false (and `out` empty) for a
// path that is absolute, empty or would leave the folder through "..".
bool ResolveSerializedFilePathInFolder(const core::string& folder, const core::string& pathName, core::string& out);

// Created with new and one reference; the last Release deletes it.
class SerializedFile : public RefCounted
{
public:
    struct ObjectInfo
    {
        uint32_t byteStart; // absolute within the file: data offset already added
        uint32_t byteSize;
        int32_t typeID;    // type-list position from version 17, the stored type ID before
        // Stored as int16 before version 17 and as a 16-bit range in a 32-bit field from then on:
        // kept wide so that class IDs 32768 to 65535 read as themselves, not as negative numbers.
        int32_t classID;
        int16_t scriptTypeIndex;
        uint8_t stripped;
        ObjectInfo() : byteStart(0), byteSize(0), typeID(0), classID(0), scriptTypeIndex(-1), stripped(0) {}
    };

    class Type
    {
    public:
        enum { kNotCompared = -1, kCompatible = 0, kDiffers = 1 };
        Type() : m_OldType(nullptr), m_State(kNotCompared) {}
        ~Type();
        Type(const Type&) = delete;
        Type& operator=(const Type&) = delete;

        // Takes ownership; a previous tree is deleted.
        void SetOldType(TypeTree* tree);
        void SetOldTypeHash(const Hash128& hash) { m_OldTypeHash = hash; }
        void CompareAgainstNewType(const TypeTree* tree);
        template<bool kSwap>
        bool ReadType(int version, bool hasTypeTrees, bool isScriptType, const uint8_t*& cursor, const uint8_t* end);

        const Hash128& GetScriptID() const { return m_ScriptID; }
        const Hash128& GetOldTypeHash() const { return m_OldTypeHash; }
        const TypeTree* GetOldType() const { return m_OldType; }
        int GetState() const { return m_State; }

    private:
        Hash128 m_ScriptID;
        Hash128 m_OldTypeHash;
        TypeTree* m_OldType;
        int m_State;
    };

    typedef std::pair<int64_t, ObjectInfo> ObjectEntry;

    SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Opens `path` and reads header and metadata. readEnd 0xFFFFFFFF means the file's length.
    int InitializeRead(const core::string& path, ResourceImageGroup& images, size_t cacheBlockSize, size_t cacheCount,
                       TransferInstructionFlags options, uint32_t readOffset = 0, uint32_t readEnd = 0xFFFFFFFFu);
    // The same over a reader the caller built (taken over, also on failure).
    int InitializeRead(CacheReaderBase* reader, ResourceImageGroup& images, TransferInstructionFlags options,
                       uint32_t readOffset = 0, uint32_t readEnd = 0xFFFFFFFFu);
    int FinalizeInit(TransferInstructionFlags options);
    int ReadHeader();
    template<bool kSwap>
    bool ReadMetadata(int version, uint32_t dataOffset, const uint8_t* data, size_t size, uint32_t dataEnd);

    // Fills `object` from the stored bytes of `pathID`; nothing happens for an unknown ID.
    void ReadObject(int64_t pathID, ObjectCreationMode mode, bool isPersistent, const TypeTree** oldType,
                    bool* readTolerantly, Object& object);

    bool IsAvailable(int64_t pathID) const { return Find(pathID) != nullptr; }
    // These three require an available path ID.
    int GetClassID(int64_t pathID) const { return Find(pathID)->classID; }
    uint32_t GetByteStart(int64_t pathID) const { return Find(pathID)->byteStart; }
    uint32_t GetByteSize(int64_t pathID) const { return Find(pathID)->byteSize; }
    const TypeTree* GetTypeTree(int64_t pathID) const;
    bool GetProduceData(int64_t pathID, int& classID, LocalSerializedObjectIdentifier& script,
                        MemLabelIdentifier& label) const;
    int64_t GetHighestID() const { return m_Objects.empty() ? 0 : m_Objects.back().first; }
    std::vector<bool> GetAllClassIDs() const;
    void GetAllFileIDs(dynamic_array<int64_t>& ids) const;
    void GetAllFileIDsUnchecked(dynamic_array<int64_t>& ids) const;
    void AddExternalRef(const FileIdentifier& file) { m_Externals.push_back(file); }

    const std::vector<ObjectEntry>& GetObjects() const { return m_Objects; }
    const std::map<int, Type>& GetTypes() const { return m_Types; }
    const std::vector<FileIdentifier>& GetExternals() const { return m_Externals; }
    const dynamic_array<LocalSerializedObjectIdentifier>& GetScriptTypes() const { return m_ScriptTypes; }
    bool ShouldSwapBytes() const { return m_SwapBytes; }
    bool HasTypeTrees() const { return m_HasTypeTrees; }
    int GetTargetPlatform() const { return m_TargetPlatform; }
    int GetVersion() const { return m_Version; }
    TransferInstructionFlags GetOptions() const { return m_Options; }
    core::string GetPathName() const;

private:
    ~SerializedFile() override;
    const ObjectInfo* Find(int64_t pathID) const;
    ObjectInfo* Find(int64_t pathID);
    bool ExtractLegacyScriptReferences();
    void PatchRemapDeprecatedClasses();
    template<bool kSwap>
    bool ReadTypeList(int version, const uint8_t* start, const uint8_t*& cursor, const uint8_t* end,
                      std::vector<ObjectInfo>& forward);
    void ReportMismatch(const ObjectInfo& info, const Object& object, size_t bytesRead) const;

    std::map<int, Type> m_Types;
    uint32_t m_ReadOffset;
    uint32_t m_ReadEnd;
    std::vector<ObjectEntry> m_Objects;
    bool m_SwapBytes;
    TransferInstructionFlags m_Options;
    bool m_HasTypeTrees;
    int m_TargetPlatform;
    uint32_t m_TargetSubWord : 31;
    uint32_t m_TargetSubFlag : 1;
    MemLabelIdentifier m_ObjectMemLabel;
    dynamic_array<LocalSerializedObjectIdentifier> m_ScriptTypes;
    std::vector<FileIdentifier> m_Externals;
    CacheReaderBase* m_Reader;
    ResourceImageGroup m_ResourceImages;
    int m_Version;
};
