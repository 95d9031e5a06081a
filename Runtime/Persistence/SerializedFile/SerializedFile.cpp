#include "Runtime/Persistence/SerializedFile/SerializedFile.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileSource.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"

const char* const kOstraTextMagicString = "%YAML 1.1";
const char* const kAssetBundleVersionNumber = "2";
const char* const kSerializedFileEngineVersion = "5.4.4p2";
const char* const kBuiltinDefaultResourcesPath = "library/ostra default resources";

namespace
{
void LogSerializedFileError(const std::string& message)
{
    DebugStringToFile(message, 0, "", __LINE__, kLogModeError);
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char small[512];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(small, sizeof(small), format, args);
    va_end(args);
    if (length < 0)
        return std::string();
    if ((size_t)length < sizeof(small))
        return std::string(small, (size_t)length);
    std::string text((size_t)length + 1, '\0');
    va_start(args, format);
    vsnprintf(&text[0], text.size(), format, args);
    va_end(args);
    text.resize((size_t)length);
    return text;
}

UInt32 BigEndianWord(const UInt8* p)
{
    return ((UInt32)p[0] << 24) | ((UInt32)p[1] << 16) | ((UInt32)p[2] << 8) | (UInt32)p[3];
}

template<bool kSwap, class T>
bool ReadField(T& value, const UInt8*& cursor, const UInt8* end)
{
    if ((size_t)(end - cursor) < sizeof(T))
        return false;
    memcpy(&value, cursor, sizeof(T));
    cursor += sizeof(T);
    if (kSwap)
        SwapEndianBytes(value);
    return true;
}

// 16-byte GUIDs and hashes: four 32-bit words, each in the file's byte order.
template<bool kSwap>
bool ReadWords(UInt32 (&words)[4], const UInt8*& cursor, const UInt8* end)
{
    for (int i = 0; i < 4; ++i)
        if (!ReadField<kSwap>(words[i], cursor, end))
            return false;
    return true;
}

template<bool kSwap>
bool ReadHash(Hash128& hash, const UInt8*& cursor, const UInt8* end)
{
    UInt32 words[4];
    if (!ReadWords<kSwap>(words, cursor, end))
        return false;
    memcpy(hash.hashData.words, words, sizeof(words));
    return true;
}

bool ReadString(core::string* out, const UInt8*& cursor, const UInt8* end)
{
    if (cursor >= end)
        return false;
    const void* nul = memchr(cursor, 0, (size_t)(end - cursor));
    if (!nul)
        return false;
    const UInt8* last = (const UInt8*)nul;
    if (out)
        out->assign((const char*)cursor, (size_t)(last - cursor));
    cursor = last + 1;
    return true;
}

// A count from the file, refused when it is negative or when `minBytesEach` bytes per entry would
// not fit in what is left of the block.
template<bool kSwap>
bool ReadCount(size_t& count, size_t minBytesEach, const UInt8*& cursor, const UInt8* end)
{
    SInt32 value;
    if (!ReadField<kSwap>(value, cursor, end) || value < 0)
        return false;
    if ((size_t)value > (size_t)(end - cursor) / minBytesEach)
        return false;
    count = (size_t)value;
    return true;
}

bool VersionStringAccepted(const core::string& text)
{
    const char* s = text.c_str();
    const char* lineFeed = strchr(s, '\n');
    if (lineFeed)
        return strcmp(lineFeed + 1, kAssetBundleVersionNumber) == 0;
    return strcmp(s, kSerializedFileEngineVersion) == 0;
}
} // namespace

template<bool kSwap, class T>
bool ReadHeaderCache(T& value, const UInt8*& cursor, const UInt8* end)
{
    static_assert(sizeof(T) == 4, "header fields are 32-bit");
    return ReadField<kSwap>(value, cursor, end);
}
template bool ReadHeaderCache<false, UInt32>(UInt32&, const UInt8*&, const UInt8*);
template bool ReadHeaderCache<true, UInt32>(UInt32&, const UInt8*&, const UInt8*);
template bool ReadHeaderCache<false, SInt32>(SInt32&, const UInt8*&, const UInt8*);
template bool ReadHeaderCache<true, SInt32>(SInt32&, const UInt8*&, const UInt8*);

bool Read4Alignment(const UInt8* start, const UInt8*& cursor, const UInt8* end)
{
    size_t offset = (size_t)(cursor - start);
    size_t padding = (4 - (offset & 3)) & 3;
    if ((size_t)(end - cursor) < padding)
        return false;
    cursor += padding;
    return true;
}

void Write4Alignment(dynamic_array<UInt8>& bytes)
{
    while (bytes.size() & 3)
        bytes.push_back(0);
}

template<bool kSwap>
bool ReadLocalIdentifier(int version, const UInt8* start, const UInt8*& cursor, const UInt8* end, SInt64& value)
{
    value = 0;
    const UInt8* at = cursor;
    if (version >= 14)
    {
        SInt64 wide;
        if (!Read4Alignment(start, at, end) || !ReadField<kSwap>(wide, at, end))
            return false;
        value = wide;
    }
    else
    {
        SInt32 narrow;
        if (!ReadField<kSwap>(narrow, at, end))
            return false;
        value = narrow;
    }
    cursor = at;
    return true;
}
template bool ReadLocalIdentifier<false>(int, const UInt8*, const UInt8*&, const UInt8*, SInt64&);
template bool ReadLocalIdentifier<true>(int, const UInt8*, const UInt8*&, const UInt8*, SInt64&);

int RemapClassIDToNewClassID(int classID, bool)
{
    switch (classID)
    {
        case 241: return 240;
        case 243: return 273;
        case 245: return 272;
        case 1012: return 1011;
        default: return classID;
    }
}

int RemapDavaVurudirovToBuiltinClassID(const FileIdentifier& file, SInt64 localID)
{
    if (localID != 12000)
        return -1;
    bool builtinGUID = file.guid[0] == 0 && file.guid[1] == 0 && file.guid[2] == 14 && file.guid[3] == 0;
    if (builtinGUID || file.pathName == kBuiltinDefaultResourcesPath)
        return kBuiltinScriptReplacementClassID;
    return -1;
}

bool IsSerializedFileTextFile(const core::string& path)
{
    CacheReaderBase* source = OpenSerializedFileSource(path, 4096, 1);
    size_t length = strlen(kOstraTextMagicString);
    char head[16];
    bool isText = source->GetFileLength() >= length && source->DirectRead(head, 0, length) &&
                  memcmp(head, kOstraTextMagicString, length) == 0;
    delete source;
    return isText;
}

bool ResolveSerializedFilePathInFolder(const core::string& folder, const core::string& pathName, core::string& out)
{
    out.clear();
    const char* p = pathName.c_str();
    if (*p == '\0' || *p == '/' || *p == '\\' || strlen(p) != pathName.size())
        return false;
    // Component by component: ".." would climb out, "." and empty ones add nothing.
    std::string joined(folder.c_str(), folder.size());
    size_t folderLength = joined.size();
    while (*p)
    {
        const char* slash = p;
        while (*slash && *slash != '/' && *slash != '\\')
            ++slash;
        size_t length = (size_t)(slash - p);
        if (length == 2 && p[0] == '.' && p[1] == '.')
            return false;
        if (length != 0 && !(length == 1 && p[0] == '.'))
        {
            if (!joined.empty() && joined.back() != '/')
                joined += '/';
            joined.append(p, length);
        }
        p = *slash ? slash + 1 : slash;
    }
    if (joined.size() == folderLength)
        return false;
    out.assign(joined.c_str(), joined.size());
    return true;
}

// ---------------------------------------------------------------------------------------------

SerializedFile::Type::~Type()
{
    delete m_OldType;
}

void SerializedFile::Type::SetOldType(TypeTree* tree)
{
    if (m_OldType != tree)
        delete m_OldType;
    m_OldType = tree;
}

void SerializedFile::Type::CompareAgainstNewType(const TypeTree* tree)
{
    bool compatible = m_OldType && tree && IsStreamedBinaryCompatible(m_OldType->Root(), tree->Root());
    m_State = compatible ? kCompatible : kDiffers;
}

template<bool kSwap>
bool SerializedFile::Type::ReadType(int version, bool hasTypeTrees, bool isScriptType, const UInt8*& cursor,
                                    const UInt8* end)
{
    if (isScriptType && !ReadHash<kSwap>(m_ScriptID, cursor, end))
        return false;
    if (!ReadHash<kSwap>(m_OldTypeHash, cursor, end))
        return false;
    if (!hasTypeTrees)
        return true;
    TypeTree* tree = new TypeTree(kMemTypeTree);
    if (!ReadTypeTree(*tree, cursor, end, version, kSwap))
    {
        delete tree;
        return false;
    }
    SetOldType(tree);
    return true;
}
template bool SerializedFile::Type::ReadType<false>(int, bool, bool, const UInt8*&, const UInt8*);
template bool SerializedFile::Type::ReadType<true>(int, bool, bool, const UInt8*&, const UInt8*);

// ---------------------------------------------------------------------------------------------

SerializedFile::SerializedFile()
    : m_ReadOffset(0), m_ReadEnd(0), m_SwapBytes(false), m_Options(kNoTransferInstructionFlags),
      m_HasTypeTrees(false), m_TargetPlatform(-2), m_TargetSubWord(0), m_TargetSubFlag(0),
      m_ObjectMemLabel(kMemBaseObject), m_ScriptTypes(kMemSerialization), m_Reader(nullptr), m_RefCount(1),
      m_Version(0)
{
}

SerializedFile::~SerializedFile()
{
    delete m_Reader;
    for (int i = 0; i < kNbResourceImages; ++i)
        delete m_ResourceImages.resourceImages[i];
}

void SerializedFile::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

core::string SerializedFile::GetPathName() const
{
    return m_Reader ? m_Reader->GetPathName() : core::string();
}

int SerializedFile::InitializeRead(const core::string& path, ResourceImageGroup& images, size_t cacheBlockSize,
                                   size_t cacheCount, TransferInstructionFlags options, UInt32 readOffset,
                                   UInt32 readEnd)
{
    return InitializeRead(OpenSerializedFileSource(path, cacheBlockSize, cacheCount), images, options, readOffset,
                          readEnd);
}

int SerializedFile::InitializeRead(CacheReaderBase* reader, ResourceImageGroup& images,
                                   TransferInstructionFlags options, UInt32 readOffset, UInt32 readEnd)
{
    delete m_Reader;
    m_Reader = reader;
    m_ReadOffset = readOffset;
    if (readEnd == 0xFFFFFFFFu)
    {
        size_t length = m_Reader ? m_Reader->GetFileLength() : 0;
        readEnd = length > 0xFFFFFFFFu ? 0xFFFFFFFFu : (UInt32)length;
    }
    m_ReadEnd = readEnd;
    for (int i = 0; i < kNbResourceImages; ++i)
    {
        delete m_ResourceImages.resourceImages[i];
        m_ResourceImages.resourceImages[i] = images.resourceImages[i];
        images.resourceImages[i] = nullptr;
    }
    return FinalizeInit(options);
}

int SerializedFile::FinalizeInit(TransferInstructionFlags options)
{
    m_Options = (TransferInstructionFlags)(options | kSerializedFileOptionAlwaysSet);
    m_SwapBytes = (options & kSerializedFileOptionSwapBytes) != 0;
    return m_Reader ? ReadHeader() : kSerializedFileReadOK;
}

int SerializedFile::ReadHeader()
{
    // The header must lie inside the range, not merely below its end.
    if (m_ReadEnd < kSerializedFileHeaderSize || m_ReadEnd - kSerializedFileHeaderSize < m_ReadOffset)
        return kSerializedFileReadError;
    UInt8 header[kSerializedFileHeaderSize];
    if (!m_Reader->DirectRead(header, m_ReadOffset, sizeof(header)))
        return kSerializedFileReadError;
    UInt32 metadataSize = BigEndianWord(header);
    UInt32 fileSize = BigEndianWord(header + 4);
    UInt32 version = BigEndianWord(header + 8);
    UInt32 dataOffset = BigEndianWord(header + 12);
    const UInt64 rangeEnd = m_ReadEnd;
    const UInt64 fileEnd = (UInt64)m_ReadOffset + fileSize;

    if (metadataSize == 0xFFFFFFFFu)
        return kSerializedFileReadError;
    if (version == 1)
        return kSerializedFileReadError;
    if (version > kSerializedFileLatestVersion)
        return kSerializedFileTooNew;
    if (version < 9)
    {
        if (metadataSize == 0 || metadataSize > fileSize || fileEnd > rangeEnd)
            return kSerializedFileReadError;
    }
    else
    {
        if (fileEnd > rangeEnd || fileSize == 0 || fileSize == 0xFFFFFFFFu || dataOffset > fileSize)
            return kSerializedFileReadError;
    }

    UInt8 endianness;
    UInt32 metadataStart, metadataLength, dataEnd;
    if (version >= 9)
    {
        endianness = header[16];
        // The metadata block must fit in the file before it is allocated and read.
        if (metadataSize > fileSize || fileSize - metadataSize < kSerializedFileHeaderSize)
            return kSerializedFileReadError;
        metadataStart = kSerializedFileHeaderSize;
        metadataLength = metadataSize;
        dataEnd = fileSize;
    }
    else
    {
        dataOffset = 0;
        dataEnd = fileSize - metadataSize;
        if (!m_Reader->DirectRead(&endianness, (size_t)m_ReadOffset + dataEnd, 1))
            return kSerializedFileReadError;
        metadataStart = dataEnd + 1;
        metadataLength = metadataSize - 1;
    }
    if (endianness > 1)
        return kSerializedFileReadError;

    m_Version = (int)version;
    dynamic_array<UInt8> metadata(kMemSerialization);
    metadata.resize_uninitialized(metadataLength);
    if (metadataLength && !m_Reader->DirectRead(metadata.data(), (size_t)m_ReadOffset + metadataStart, metadataLength))
        return kSerializedFileReadError;
    bool ok = endianness ? ReadMetadata<true>((int)version, dataOffset, metadata.data(), metadataLength, dataEnd)
                         : ReadMetadata<false>((int)version, dataOffset, metadata.data(), metadataLength, dataEnd);
    if (!ok)
        return kSerializedFileReadError;
    m_SwapBytes = endianness != 0;
    if (version <= 10 && !ExtractLegacyScriptReferences())
    {
        LogSerializedFileError("Script extraction failure");
        return kSerializedFileReadError;
    }
    PatchRemapDeprecatedClasses();
    return kSerializedFileReadOK;
}

template<bool kSwap>
bool SerializedFile::ReadTypeList(int version, const UInt8* start, const UInt8*& cursor, const UInt8* end,
                                  std::vector<ObjectInfo>& forward)
{
    if (version >= 13)
    {
        UInt8 flag;
        if (!ReadField<kSwap>(flag, cursor, end))
            return false;
        m_HasTypeTrees = flag != 0;
        // Smallest entry: the type ID (or class ID, flag and index) and the type hash.
        size_t count;
        if (!ReadCount<kSwap>(count, version >= 17 ? 23 : 20, cursor, end))
            return false;
        if (version >= 17)
            forward.reserve(count);
        for (size_t i = 0; i < count; ++i)
        {
            int key;
            bool isScript;
            if (version >= 17)
            {
                SInt32 classID;
                UInt8 stripped;
                SInt16 scriptTypeIndex;
                if (!ReadField<kSwap>(classID, cursor, end) || !ReadField<kSwap>(stripped, cursor, end) ||
                    !ReadField<kSwap>(scriptTypeIndex, cursor, end))
                    return false;
                if (classID >= kSerializedFileMaxClassID)
                {
                    LogSerializedFileError(Format("Invalid serialized file version. File: \"%s\" uses new 32-bit "
                                                  "ClassIDs and cannot be loaded with this version anymore.",
                                                  GetPathName().c_str()));
                    return false;
                }
                ObjectInfo info;
                info.classID = (SInt16)classID;
                info.scriptTypeIndex = scriptTypeIndex;
                info.stripped = stripped;
                forward.push_back(info);
                key = (int)i;
                isScript = classID == kScriptComponentClassID;
            }
            else
            {
                SInt32 typeID;
                if (!ReadField<kSwap>(typeID, cursor, end))
                    return false;
                key = typeID;
                isScript = IsTypeIDScript(typeID);
            }
            if (!m_Types[key].ReadType<kSwap>(version, m_HasTypeTrees, isScript, cursor, end))
                return false;
        }
        return true;
    }

    size_t count;
    if (!ReadCount<kSwap>(count, 4, cursor, end))
        return false;
    m_HasTypeTrees = count > 0;
    for (size_t i = 0; i < count; ++i)
    {
        SInt32 classID;
        if (!ReadField<kSwap>(classID, cursor, end))
            return false;
        TypeTree* tree = new TypeTree(kMemTypeTree);
        if (!ReadTypeTree(*tree, cursor, end, version, kSwap))
        {
            delete tree;
            return false;
        }
        m_Types[classID].SetOldType(tree);
    }
    return true;
}

template<bool kSwap>
bool SerializedFile::ReadMetadata(int version, UInt32 dataOffset, const UInt8* data, size_t size, UInt32 dataEnd)
{
    const UInt8* const start = data;
    const UInt8* const end = data + size;
    const UInt8* cursor = data;

    core::string engineVersion;
    if (version >= 7 && !ReadString(&engineVersion, cursor, end))
        return false;
    if (version >= 8)
    {
        SInt32 platform;
        if (!ReadField<kSwap>(platform, cursor, end))
            return false;
        m_TargetPlatform = platform;
        m_TargetSubWord = 0;
        m_TargetSubFlag = 0;
        if (platform != kSerializedFileTargetPlatform)
        {
            LogSerializedFileError(Format("The file can not be loaded because it was created for another build target "
                                          "that is not compatible with this platform.\nPlease make sure to build "
                                          "AssetBundles using the build target platform that it is used by.\nFile's "
                                          "Build target is: %d\n",
                                          (int)platform));
            return false;
        }
    }

    std::vector<ObjectInfo> forward;
    if (!ReadTypeList<kSwap>(version, start, cursor, end, forward))
        return false;

    if (version >= 7 && version <= 13)
    {
        SInt32 ignored;
        if (!ReadField<kSwap>(ignored, cursor, end))
            return false;
    }

    size_t objectCount;
    if (!ReadCount<kSwap>(objectCount, 12, cursor, end))
        return false;
    m_Objects.clear();
    m_Objects.reserve(objectCount);
    for (size_t i = 0; i < objectCount; ++i)
    {
        SInt64 pathID;
        UInt32 byteStart, byteSize;
        if (!ReadLocalIdentifier<kSwap>(version, start, cursor, end, pathID) ||
            !ReadField<kSwap>(byteStart, cursor, end) || !ReadField<kSwap>(byteSize, cursor, end))
            return false;
        ObjectInfo info;
        if (version >= 17)
        {
            SInt32 typeIndex;
            if (!ReadField<kSwap>(typeIndex, cursor, end))
                return false;
            if (typeIndex < 0 || (size_t)typeIndex >= forward.size())
                return false;
            info = forward[(size_t)typeIndex];
            info.typeID = typeIndex;
        }
        else
        {
            SInt32 typeID;
            SInt16 classID;
            if (!ReadField<kSwap>(typeID, cursor, end) || !ReadField<kSwap>(classID, cursor, end))
                return false;
            info.typeID = typeID;
            info.classID = classID;
            if (version <= 10)
            {
                if ((size_t)(end - cursor) < 2)
                    return false;
                cursor += 2;
            }
            if (HasScriptTypeIndex(version) && !ReadField<kSwap>(info.scriptTypeIndex, cursor, end))
                return false;
            if (CanHaveStrippedObject(version) && !ReadField<kSwap>(info.stripped, cursor, end))
                return false;
        }
        UInt64 objectEnd = (UInt64)dataOffset + byteStart + byteSize;
        if (objectEnd > 0xFFFFFFFFu || objectEnd > dataEnd)
            return false;
        info.byteStart = dataOffset + byteStart;
        info.byteSize = byteSize;
        m_Objects.push_back(ObjectEntry(pathID, info));
    }

    if (!m_Objects.empty() && !m_HasTypeTrees && (m_Options & kSerializedFileOptionBuiltinResources) == 0 &&
        !VersionStringAccepted(engineVersion))
    {
        LogSerializedFileError(Format("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual "
                                      "version: %s.",
                                      GetPathName().c_str(), kSerializedFileEngineVersion, engineVersion.c_str()));
        return false;
    }

    if (version >= 11)
    {
        size_t count;
        if (!ReadCount<kSwap>(count, 8, cursor, end))
            return false;
        m_ScriptTypes.clear();
        m_ScriptTypes.reserve(count);
        for (size_t i = 0; i < count; ++i)
        {
            LocalSerializedObjectIdentifier id;
            if (!ReadField<kSwap>(id.localSerializedFileIndex, cursor, end) ||
                !ReadLocalIdentifier<kSwap>(version, start, cursor, end, id.localIdentifierInFile))
                return false;
            m_ScriptTypes.push_back(id);
        }
    }

    size_t externalCount;
    if (!ReadCount<kSwap>(externalCount, 1, cursor, end))
        return false;
    m_Externals.clear();
    m_Externals.reserve(externalCount);
    for (size_t i = 0; i < externalCount; ++i)
    {
        FileIdentifier file;
        if (version >= 6 && !ReadString(nullptr, cursor, end))
            return false;
        if (version >= 5 && (!ReadWords<kSwap>(file.guid, cursor, end) || !ReadField<kSwap>(file.type, cursor, end)))
            return false;
        if (!ReadString(&file.pathName, cursor, end))
            return false;
        m_Externals.push_back(file);
    }

    if (version >= 5 && !ReadString(nullptr, cursor, end))
        return false;
    return true;
}
template bool SerializedFile::ReadMetadata<false>(int, UInt32, const UInt8*, size_t, UInt32);
template bool SerializedFile::ReadMetadata<true>(int, UInt32, const UInt8*, size_t, UInt32);

bool SerializedFile::ExtractLegacyScriptReferences()
{
    for (ObjectEntry& entry : m_Objects)
    {
        ObjectInfo& info = entry.second;
        if (info.classID != kScriptComponentClassID)
            continue;
        std::map<int, Type>::const_iterator type = m_Types.find(info.typeID);
        if (type == m_Types.end() || type->second.GetOldType() == nullptr)
            return false;
        UInt64 offset = 0;
        TypeTreeIterator child = type->second.GetOldType()->Root().Children();
        for (;; child = child.Next())
        {
            if (child.IsNull())
                return false;
            const TypeTreeNode* node = child.GetNode();
            if (node->m_ByteSize == -1)
                return false;
            if (child.Name() == "m_Script")
                break;
            offset += (UInt32)node->m_ByteSize;
            if (node->m_MetaFlag & kAlignAfterField)
                offset = (offset + 3) & ~(UInt64)3;
            if (offset > info.byteSize)
                return false;
        }
        // The reference itself must lie inside the object's bytes.
        if (offset + 8 > info.byteSize)
            return false;
        UInt8 bytes[8];
        if (!m_Reader->DirectRead(bytes, (size_t)m_ReadOffset + info.byteStart + (size_t)offset, 8))
            return false;
        SInt32 fileIndex, localID;
        memcpy(&fileIndex, bytes, 4);
        memcpy(&localID, bytes + 4, 4);
        if (m_SwapBytes)
        {
            SwapEndianBytes(fileIndex);
            SwapEndianBytes(localID);
        }
        size_t position = 0;
        while (position < m_ScriptTypes.size() &&
               !(m_ScriptTypes[position].localSerializedFileIndex == fileIndex &&
                 m_ScriptTypes[position].localIdentifierInFile == (SInt64)localID))
            ++position;
        if (position == m_ScriptTypes.size())
        {
            // The index is stored in 16 bits.
            if (position > 0x7FFF)
                return false;
            LocalSerializedObjectIdentifier id;
            id.localSerializedFileIndex = fileIndex;
            id.localIdentifierInFile = localID;
            m_ScriptTypes.push_back(id);
        }
        info.scriptTypeIndex = (SInt16)position;
    }
    return true;
}

void SerializedFile::PatchRemapDeprecatedClasses()
{
    for (ObjectEntry& entry : m_Objects)
    {
        ObjectInfo& info = entry.second;
        if (info.classID != kScriptComponentClassID)
        {
            info.classID = (SInt16)RemapClassIDToNewClassID(info.classID);
            continue;
        }
        if (info.scriptTypeIndex < 0 || (size_t)info.scriptTypeIndex >= m_ScriptTypes.size())
            continue;
        const LocalSerializedObjectIdentifier& script = m_ScriptTypes[(size_t)info.scriptTypeIndex];
        if (script.localSerializedFileIndex <= 0 || (size_t)script.localSerializedFileIndex - 1 >= m_Externals.size())
            continue;
        const FileIdentifier& file = m_Externals[(size_t)script.localSerializedFileIndex - 1];
        if (RemapDavaVurudirovToBuiltinClassID(file, script.localIdentifierInFile) == kBuiltinScriptReplacementClassID)
        {
            info.classID = kBuiltinScriptReplacementClassID;
            info.scriptTypeIndex = -1;
        }
    }
}

const SerializedFile::ObjectInfo* SerializedFile::Find(SInt64 pathID) const
{
    std::vector<ObjectEntry>::const_iterator it =
        std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                         [](const ObjectEntry& entry, SInt64 id) { return entry.first < id; });
    return it != m_Objects.end() && it->first == pathID ? &it->second : nullptr;
}

SerializedFile::ObjectInfo* SerializedFile::Find(SInt64 pathID)
{
    return const_cast<ObjectInfo*>(static_cast<const SerializedFile*>(this)->Find(pathID));
}

const TypeTree* SerializedFile::GetTypeTree(SInt64 pathID) const
{
    const ObjectInfo* info = Find(pathID);
    if (!info)
        return nullptr;
    std::map<int, Type>::const_iterator type = m_Types.find(info->typeID);
    return type == m_Types.end() ? nullptr : type->second.GetOldType();
}

bool SerializedFile::GetProduceData(SInt64 pathID, int& classID, LocalSerializedObjectIdentifier& script,
                                    MemLabelIdentifier& label) const
{
    const ObjectInfo* info = Find(pathID);
    if (!info)
        return false;
    classID = info->classID;
    if (info->scriptTypeIndex >= 0 && (size_t)info->scriptTypeIndex < m_ScriptTypes.size())
        script = m_ScriptTypes[(size_t)info->scriptTypeIndex];
    else
    {
        // No script, or an index the table does not have.
        script.localSerializedFileIndex = -1;
        script.localIdentifierInFile = 0;
    }
    label = m_ObjectMemLabel;
    return true;
}

std::vector<bool> SerializedFile::GetAllClassIDs() const
{
    std::vector<bool> bits(kAllClassIDsBitCount, false);
    for (const ObjectEntry& entry : m_Objects)
        if (entry.second.classID >= 0 && entry.second.classID < kAllClassIDsBitCount)
            bits[(size_t)entry.second.classID] = true;
    return bits;
}

void SerializedFile::GetAllFileIDs(dynamic_array<SInt64>& ids) const
{
    for (const ObjectEntry& entry : m_Objects)
    {
        const RTTI* rtti = Object::ClassIDToRTTI(entry.second.classID);
        if (rtti && rtti->factory)
            ids.push_back(entry.first);
    }
}

void SerializedFile::GetAllFileIDsUnchecked(dynamic_array<SInt64>& ids) const
{
    for (const ObjectEntry& entry : m_Objects)
        ids.push_back(entry.first);
}

void SerializedFile::ReportMismatch(const ObjectInfo& info, const Object& object, size_t bytesRead) const
{
    if (info.classID == kScriptComponentClassID)
    {
        // Script classes are named once the scripting layer can resolve the reference.
        LogSerializedFileError(Format("A script behaviour (%s) has a different serialization layout when loading. "
                                      "(Read %d bytes but expected %d bytes)\nDid you #ifdef OSTRA_EDITOR a section "
                                      "of your serialized properties in any of your scripts?",
                                      "script unknown or not yet loaded", (int)bytesRead, (int)info.byteSize));
        return;
    }
    const char* name = Object::ClassIDToString(object.GetClassID());
    LogSerializedFileError(Format("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d "
                                  "bytes)",
                                  name ? name : "", (int)bytesRead, (int)info.byteSize));
}

void SerializedFile::ReadObject(SInt64 pathID, ObjectCreationMode mode, bool isPersistent, const TypeTree** oldType,
                                bool* readTolerantly, Object& object)
{
    if (readTolerantly)
        *readTolerantly = false;
    const ObjectInfo* found = Find(pathID);
    if (!found || !m_Reader)
        return;
    const ObjectInfo info = *found;
    Type& type = m_Types[info.typeID];

    // Only an entry that stores the running class itself can be found compatible: before
    // version 17 its type ID is that class ID; from 17 on the entry's class must be it and the
    // entry must not describe a script.
    bool describesRunningClass = m_Version >= 17
                                     ? info.classID == object.GetClassID() && info.classID != kScriptComponentClassID
                                     : info.typeID == object.GetClassID();
    if (m_HasTypeTrees && type.GetState() == Type::kNotCompared && describesRunningClass)
    {
        TypeTree generated;
        GenerateTypeTree(object, generated, (TransferInstructionFlags)(m_Options | kSerializedFileOptionGenerateTree));
        type.CompareAgainstNewType(&generated);
    }

    int flags = m_Options | kSerializedFileReferences;
    if (m_SwapBytes)
        flags |= kSwapByteOrder;
    if (mode == kCreateObjectFromNonMainThread)
        flags |= kSerializedFileOptionLoadFromNonMainThread;
    object.SetIsPersistent(isPersistent);

    const size_t position = (size_t)m_ReadOffset + info.byteStart;
    size_t bytesRead;
    if (type.GetOldType() && type.GetState() != Type::kCompatible)
    {
        // The stored layout is not (known to be) the running one: fields are found by name.
        SafeBinaryRead read;
        CachedReader& reader = read.Init(type.GetOldType()->Root(), position, info.byteSize,
                                         (TransferInstructionFlags)flags, object.GetMemoryLabel());
        read.InitRead(*m_Reader);
        object.Reset();
        object.VirtualRedirectTransfer(read);
        bytesRead = reader.End() - position;
        if (readTolerantly)
            *readTolerantly = true;
        // Fields the running class no longer has are skipped, so reading less is no mismatch.
        if (bytesRead > info.byteSize)
            ReportMismatch(info, object, bytesRead);
    }
    else if (m_SwapBytes)
    {
        StreamedBinaryRead<true> read;
        CachedReader& reader = read.Init((TransferInstructionFlags)flags, object.GetMemoryLabel());
        reader.InitRead(*m_Reader, position, info.byteSize);
        object.VirtualRedirectTransfer(read);
        bytesRead = reader.End() - position;
        if (bytesRead != info.byteSize)
            ReportMismatch(info, object, bytesRead);
    }
    else
    {
        StreamedBinaryRead<false> read;
        CachedReader& reader = read.Init((TransferInstructionFlags)flags, object.GetMemoryLabel());
        reader.InitRead(*m_Reader, position, info.byteSize);
        reader.InitResourceImages(m_ResourceImages);
        object.VirtualRedirectTransfer(read);
        bytesRead = reader.End() - position;
        if (bytesRead != info.byteSize)
            ReportMismatch(info, object, bytesRead);
    }

    if (oldType)
        *oldType = type.GetOldType();
    if (m_Options & kSerializedFileOptionBuiltinResources)
        object.SetHideFlags(63);
}
