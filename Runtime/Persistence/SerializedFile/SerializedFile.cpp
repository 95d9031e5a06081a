/*
 * Reads the header, type list, object table, script references and externals of a serialized file,
 * then fills live objects from the stored bytes. InitializeRead takes over a reader and runs
 * FinalizeInit, ReadHeader and ReadMetadata in that order; script extraction for old versions and
 * class remapping follow, since both need the finished tables. The parsing helpers share a cursor
 * and an end pointer and return false instead of passing the end. Lookups depend on the object
 * table staying sorted by path ID. ReadObject compares a stored type tree with the running class
 * and picks a by-name read or a direct streamed read.
 */
#include "Runtime/Persistence/SerializedFile/SerializedFile.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileSource.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"

// IsSerializedFileTextFile reads this many characters into a 16-byte buffer, so the text must not
// grow beyond 16.
const char* const kOstraTextMagicString = "%YAML 1.1";
const char* const kAssetBundleVersionNumber = "2";
const char* const kSerializedFileEngineVersion = "5.4.4p2";
// Externals are matched against this text exactly, lower case included, in
// RemapDavaVurudirovToBuiltinClassID.
const char* const kBuiltinDefaultResourcesPath = "library/ostra default resources";

namespace
{
void LogSerializedFileError(const std::string& message)
{
    DebugStringToFile(message, 0, "", __LINE__, kLogModeError);
}

std::string FormatFileMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatFileMessage(const char* format, ...)
{
    char small[512];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(small, sizeof(small), format, args);
    va_end(args);
    // A negative length means that formatting failed; the caller then gets an empty message.
    if (length < 0)
        return std::string();
    // vsnprintf returns the length the whole text needs, without the terminator. 511 characters
    // still fit in the 512 bytes, while 512 would have been cut and take the second pass below.
    if ((size_t)length < sizeof(small))
        return std::string(small, (size_t)length);
    // One extra character makes room for the terminator that vsnprintf writes; the resize
    // afterwards drops it.
    std::string text((size_t)length + 1, '\0');
    // The first vsnprintf used up the argument list, so it has to be started again before a second
    // pass.
    va_start(args, format);
    vsnprintf(&text[0], text.size(), format, args);
    va_end(args);
    text.resize((size_t)length);
    return text;
}

// Builds the word by shifts, so neither the host's byte order nor the alignment of the pointer
// matters: bytes 00 00 00 11 (hex) give 17.
uint32_t BigEndianWord(const uint8_t* p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | (uint32_t)p[3];
}

// Copies one fixed-size value out of the block and moves the cursor past it. On failure both the
// value and the cursor keep what they had. The cursor must not be beyond the end, because the
// remaining size is an unsigned difference.
template<bool kSwap, class T>
bool ReadField(T& value, const uint8_t*& cursor, const uint8_t* end)
{
    if ((size_t)(end - cursor) < sizeof(T))
        return false;
    // Fields can sit at any byte offset, so the value is copied rather than read through a cast
    // pointer.
    memcpy(&value, cursor, sizeof(T));
    cursor += sizeof(T);
    if (kSwap)
        SwapEndianBytes(value);
    return true;
}

// 16-byte GUIDs and hashes: four 32-bit words, each in the file's byte order.
template<bool kSwap>
bool ReadWords(uint32_t (&words)[4], const uint8_t*& cursor, const uint8_t* end)
{
    // A failure at a later word leaves the cursor behind the words already read. That does no harm
    // as long as callers give up the whole parse, as they do here.
    for (int i = 0; i < 4; ++i)
        if (!ReadField<kSwap>(words[i], cursor, end))
            return false;
    return true;
}

// Collects the words in a local array first, so a hash cut off by the end of the block leaves the
// output untouched.
template<bool kSwap>
bool ReadHash(Hash128& hash, const uint8_t*& cursor, const uint8_t* end)
{
    uint32_t words[4];
    if (!ReadWords<kSwap>(words, cursor, end))
        return false;
    memcpy(hash.hashData.words, words, sizeof(words));
    return true;
}

// Reads text up to its terminator and leaves the cursor behind it; an empty string therefore uses
// one byte. A null output skips the text but still demands the terminator.
bool ReadString(core::string* out, const uint8_t*& cursor, const uint8_t* end)
{
    if (cursor >= end)
        return false;
    // The search stops at the end of the block, so text without a terminator is refused instead of
    // being read on into other memory.
    const void* nul = memchr(cursor, 0, (size_t)(end - cursor));
    if (!nul)
        return false;
    const uint8_t* last = (const uint8_t*)nul;
    if (out)
        out->assign((const char*)cursor, (size_t)(last - cursor));
    cursor = last + 1;
    return true;
}

// A count from the file, refused when it is negative or when `minBytesEach` bytes per entry would
// not fit in what is left of the block.
template<bool kSwap>
bool ReadCount(size_t& count, size_t minBytesEach, const uint8_t*& cursor, const uint8_t* end)
{
    int32_t value;
    if (!ReadField<kSwap>(value, cursor, end) || value < 0)
        return false;
    // Dividing what is left avoids a product that could overflow: with 100 bytes left and 12 per
    // entry, 8 is accepted and 9 refused. It also bounds what callers reserve by the size of the
    // block. The minimum must not be zero.
    if ((size_t)value > (size_t)(end - cursor) / minBytesEach)
        return false;
    count = (size_t)value;
    return true;
}

// Accepts two forms. If there is a line feed, just the text after the first one counts and must be
// the bundle version, so "5.4.4p2\n2" passes whatever stands before the line feed. Without one,
// the whole string must equal the engine version.
bool VersionStringAccepted(const core::string& text)
{
    const char* s = text.c_str();
    const char* lineFeed = strchr(s, '\n');
    if (lineFeed)
        return strcmp(lineFeed + 1, kAssetBundleVersionNumber) == 0;
    return strcmp(s, kSerializedFileEngineVersion) == 0;
}
} // namespace

// Open to callers outside this source, but only for the four instantiations below, as the body is
// not in a header. The assertion keeps wider or narrower types from being added by mistake.
template<bool kSwap, class T>
bool ReadHeaderCache(T& value, const uint8_t*& cursor, const uint8_t* end)
{
    static_assert(sizeof(T) == 4, "header fields are 32-bit");
    return ReadField<kSwap>(value, cursor, end);
}
template bool ReadHeaderCache<false, uint32_t>(uint32_t&, const uint8_t*&, const uint8_t*);
template bool ReadHeaderCache<true, uint32_t>(uint32_t&, const uint8_t*&, const uint8_t*);
template bool ReadHeaderCache<false, int32_t>(int32_t&, const uint8_t*&, const uint8_t*);
template bool ReadHeaderCache<true, int32_t>(int32_t&, const uint8_t*&, const uint8_t*);

// Moves the cursor to the next multiple of four, counted from the start of the block and not from
// the memory address. Offset 5 gets 3 bytes of padding and becomes 8; offset 8 gets none. The
// padding bytes are not checked to be zero.
bool Read4Alignment(const uint8_t* start, const uint8_t*& cursor, const uint8_t* end)
{
    size_t offset = (size_t)(cursor - start);
    size_t padding = (4 - (offset & 3)) & 3;
    if ((size_t)(end - cursor) < padding)
        return false;
    cursor += padding;
    return true;
}

// Counterpart of Read4Alignment for writing: a size of 5 grows by three zero bytes to 8, and a
// multiple of four stays as it is.
void Write4Alignment(dynamic_array<uint8_t>& bytes)
{
    while (bytes.size() & 3)
        bytes.push_back(0);
}

// Reads an object ID in the width its version uses: 64 bits after alignment from version 14 on, 32
// unaligned bits before. It advances a copy of the cursor, so a failure leaves the caller's cursor
// in place, even if the padding had been passed, and the value at 0.
template<bool kSwap>
bool ReadLocalIdentifier(int version, const uint8_t* start, const uint8_t*& cursor, const uint8_t* end, int64_t& value)
{
    value = 0;
    const uint8_t* at = cursor;
    if (version >= 14)
    {
        int64_t wide;
        if (!Read4Alignment(start, at, end) || !ReadField<kSwap>(wide, at, end))
            return false;
        value = wide;
    }
    else
    {
        int32_t narrow;
        if (!ReadField<kSwap>(narrow, at, end))
            return false;
        // The widening keeps the sign, so a stored -1 stays -1 in 64 bits.
        value = narrow;
    }
    cursor = at;
    return true;
}
template bool ReadLocalIdentifier<false>(int, const uint8_t*, const uint8_t*&, const uint8_t*, int64_t&);
template bool ReadLocalIdentifier<true>(int, const uint8_t*, const uint8_t*&, const uint8_t*, int64_t&);

// Maps a class ID in a single step and returns IDs it does not list unchanged. The second argument
// has no influence on the result.
int RemapClassIDToNewClassID(int classID, bool)
{
    switch (classID)
    {
        case 241: return kClassID_AudioMixer;
        case 243: return kClassID_AudioMixerGroup;
        case 245: return kClassID_AudioMixerSnapshot;
        case 1012: return 1011;
        default: return classID;
    }
}

// Answers with the terrain class when the script is entry 12000 of the builtin resources, and with
// -1 for everything else. The file may be recognised by its GUID or by its path; one of them is
// enough.
int RemapDavaVurudirovToBuiltinClassID(const FileIdentifier& file, int64_t localID)
{
    if (localID != 12000)
        return -1;
    // ReadWords has already put the four words into host order, so this comparison holds for files
    // of either byte order.
    bool builtinGUID = file.guid[0] == 0 && file.guid[1] == 0 && file.guid[2] == 14 && file.guid[3] == 0;
    if (builtinGUID || file.pathName == kBuiltinDefaultResourcesPath)
        return kClassID_Terrain;
    return -1;
}

bool IsSerializedFileTextFile(const core::string& path)
{
    CacheReaderBase* source = OpenSerializedFileSource(path, 4096, 1);
    size_t length = strlen(kOstraTextMagicString);
    char head[16];
    // The order of the tests matters: a file shorter than the marker is never read, and the buffer
    // is compared only after a successful read has filled it.
    bool isText = source->GetFileLength() >= length && source->DirectRead(head, 0, length) &&
                  memcmp(head, kOstraTextMagicString, length) == 0;
    delete source;
    return isText;
}

// Joins a relative path to a folder, treating both slash kinds as separators. Folder "data" with
// "a//./b\c" gives "data/a/b/c". Empty paths, paths with a leading slash and paths with a ".."
// component return false and leave the output empty. The output must not be the same string as
// either input, because it is cleared before they are read.
bool ResolveSerializedFilePathInFolder(const core::string& folder, const core::string& pathName, core::string& out)
{
    out.clear();
    const char* p = pathName.c_str();
    // A length that differs from strlen means a zero byte inside the name; the walk below would
    // stop there and resolve just the first part.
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
        // Only a component of exactly two dots is refused; a name such as "..a" has length 3 and
        // is kept.
        if (length == 2 && p[0] == '.' && p[1] == '.')
            return false;
        if (length != 0 && !(length == 1 && p[0] == '.'))
        {
            // An empty folder gets no slash in front, which would turn a relative result into an
            // absolute one.
            if (!joined.empty() && joined.back() != '/')
                joined += '/';
            joined.append(p, length);
        }
        // Steps over the separator, or stays on the terminator so that the loop ends.
        p = *slash ? slash + 1 : slash;
    }
    // Nothing was added, as with "." or "./", so the result would name the folder itself and not a
    // file in it.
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

// Takes ownership of the tree and frees the one it replaces. Setting the tree already held changes
// nothing; without that test it would be freed while still in use.
void SerializedFile::Type::SetOldType(TypeTree* tree)
{
    if (m_OldType != tree)
        delete m_OldType;
    m_OldType = tree;
}

// Settles the state for good: a missing tree on either side counts as different. Since the state
// then no longer says "not compared", ReadObject does this work once per type and not once per
// object.
void SerializedFile::Type::CompareAgainstNewType(const TypeTree* tree)
{
    bool compatible = m_OldType && tree && IsStreamedBinaryCompatible(m_OldType->Root(), tree->Root());
    m_State = compatible ? kCompatible : kDiffers;
}

// Reads one type entry in file order: the script hash for script types alone, then the type hash,
// then the tree if the file carries trees. The tree is attached only after it has been parsed
// completely, so a broken one is deleted here and does not replace what the entry held.
template<bool kSwap>
bool SerializedFile::Type::ReadType(int version, bool hasTypeTrees, bool isScriptType, const uint8_t*& cursor,
                                    const uint8_t* end)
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
template bool SerializedFile::Type::ReadType<false>(int, bool, bool, const uint8_t*&, const uint8_t*);
template bool SerializedFile::Type::ReadType<true>(int, bool, bool, const uint8_t*&, const uint8_t*);

// ---------------------------------------------------------------------------------------------

SerializedFile::SerializedFile()
    : m_ReadOffset(0), m_ReadEnd(0), m_SwapBytes(false), m_Options(kNoTransferInstructionFlags),
      m_HasTypeTrees(false), m_TargetPlatform(-2), m_TargetSubWord(0), m_TargetSubFlag(0),
      m_ObjectMemLabel(kMemBaseObject), m_ScriptTypes(kMemSerialization), m_Reader(nullptr),
      m_Version(0)
{
}

// The reader and the resource images belong to this object; InitializeRead took them over from its
// caller.
SerializedFile::~SerializedFile()
{
    delete m_Reader;
    for (int i = 0; i < kNbResourceImages; ++i)
        delete m_ResourceImages.resourceImages[i];
}

core::string SerializedFile::GetPathName() const
{
    return m_Reader ? m_Reader->GetPathName() : core::string();
}

int SerializedFile::InitializeRead(const core::string& path, ResourceImageGroup& images, size_t cacheBlockSize,
                                   size_t cacheCount, TransferInstructionFlags options, uint32_t readOffset,
                                   uint32_t readEnd)
{
    return InitializeRead(OpenSerializedFileSource(path, cacheBlockSize, cacheCount), images, options, readOffset,
                          readEnd);
}

// Takes ownership of the reader and of the images, and frees those from an earlier call. The
// reader passed in must therefore not be the one already held.
int SerializedFile::InitializeRead(CacheReaderBase* reader, ResourceImageGroup& images,
                                   TransferInstructionFlags options, uint32_t readOffset, uint32_t readEnd)
{
    delete m_Reader;
    m_Reader = reader;
    m_ReadOffset = readOffset;
    // All bits set stands for "up to the end of the file". Positions are kept in 32 bits, so a
    // longer file is cut to the largest value, and without a reader the range ends at 0.
    if (readEnd == 0xFFFFFFFFu)
    {
        size_t length = m_Reader ? m_Reader->GetFileLength() : 0;
        readEnd = length > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)length;
    }
    m_ReadEnd = readEnd;
    for (int i = 0; i < kNbResourceImages; ++i)
    {
        delete m_ResourceImages.resourceImages[i];
        m_ResourceImages.resourceImages[i] = images.resourceImages[i];
        // Emptying the caller's slot leaves a single owner, so the image is not deleted twice.
        images.resourceImages[i] = nullptr;
    }
    return FinalizeInit(options);
}

// The swap setting taken from the options is provisional: ReadHeader replaces it with the byte
// order found in the file. Without a reader there is nothing to parse, and the result is still OK.
int SerializedFile::FinalizeInit(TransferInstructionFlags options)
{
    m_Options = (TransferInstructionFlags)(options | kSerializedFileOptionAlwaysSet);
    m_SwapBytes = (options & kSerializedFileOptionSwapBytes) != 0;
    return m_Reader ? ReadHeader() : kSerializedFileReadOK;
}

// Checks the header and finds the metadata block, whose place depends on the version. From version
// 9 on it follows the header, and byte 16 of the header gives the byte order. Before that it lies
// at the end of the file and starts with the byte-order byte.
int SerializedFile::ReadHeader()
{
    // The header must lie inside the range, not merely below its end.
    if (m_ReadEnd < kSerializedFileHeaderSize || m_ReadEnd - kSerializedFileHeaderSize < m_ReadOffset)
        return kSerializedFileReadError;
    uint8_t header[kSerializedFileHeaderSize];
    if (!m_Reader->DirectRead(header, m_ReadOffset, sizeof(header)))
        return kSerializedFileReadError;
    uint32_t metadataSize = BigEndianWord(header);
    uint32_t fileSize = BigEndianWord(header + 4);
    uint32_t version = BigEndianWord(header + 8);
    uint32_t dataOffset = BigEndianWord(header + 12);
    const uint64_t rangeEnd = m_ReadEnd;
    // The sum is made in 64 bits because it can pass 32: an offset of 0xFFFFFFF0 plus a size of
    // 0x20 would wrap to 0x10 and look as if it fitted.
    const uint64_t fileEnd = (uint64_t)m_ReadOffset + fileSize;

    if (metadataSize == 0xFFFFFFFFu)
        return kSerializedFileReadError;
    if (version == 1)
        return kSerializedFileReadError;
    if (version > kSerializedFileLatestVersion)
        return kSerializedFileTooNew;
    if (version < 9)
    {
        // The old metadata size includes the byte-order byte, so zero is impossible; refusing it
        // keeps the subtraction of 1 further down from wrapping.
        if (metadataSize == 0 || metadataSize > fileSize || fileEnd > rangeEnd)
            return kSerializedFileReadError;
    }
    else
    {
        // A data offset equal to the file size is allowed and leaves no room for object bytes.
        if (fileEnd > rangeEnd || fileSize == 0 || fileSize == 0xFFFFFFFFu || dataOffset > fileSize)
            return kSerializedFileReadError;
    }

    uint8_t endianness;
    uint32_t metadataStart, metadataLength, dataEnd;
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
        // Object offsets count from the start of the file here, so the header's data offset is
        // dropped. With a file size of 1000 and a metadata size of 200, the byte-order byte is at
        // 800, the metadata fills 801 to 999, and objects must end by 800.
        dataOffset = 0;
        dataEnd = fileSize - metadataSize;
        if (!m_Reader->DirectRead(&endianness, (size_t)m_ReadOffset + dataEnd, 1))
            return kSerializedFileReadError;
        metadataStart = dataEnd + 1;
        metadataLength = metadataSize - 1;
    }
    // 0 selects the plain parsers and 1 the swapping ones; other values are refused before
    // anything is allocated.
    if (endianness > 1)
        return kSerializedFileReadError;

    // ReadObject needs the version later, because the meaning of a type ID changes at version 17.
    m_Version = (int)version;
    dynamic_array<uint8_t> metadata(kMemSerialization);
    metadata.resize_uninitialized(metadataLength);
    // An empty block skips the read; ReadMetadata then fails at its first field.
    if (metadataLength && !m_Reader->DirectRead(metadata.data(), (size_t)m_ReadOffset + metadataStart, metadataLength))
        return kSerializedFileReadError;
    bool ok = endianness ? ReadMetadata<true>((int)version, dataOffset, metadata.data(), metadataLength, dataEnd)
                         : ReadMetadata<false>((int)version, dataOffset, metadata.data(), metadataLength, dataEnd);
    if (!ok)
        return kSerializedFileReadError;
    // Has to be set before the script extraction, which reads integers straight from object bytes
    // and swaps them by this flag.
    m_SwapBytes = endianness != 0;
    // The script table is stored from version 11 on. For older files it is rebuilt from the
    // objects themselves.
    if (version <= 10 && !ExtractLegacyScriptReferences())
    {
        LogSerializedFileError("Script extraction failure");
        return kSerializedFileReadError;
    }
    // Comes last because it follows script indices into the script table and from there into the
    // externals.
    PatchRemapDeprecatedClasses();
    return kSerializedFileReadOK;
}

template<bool kSwap>
bool SerializedFile::ReadTypeList(int version, const uint8_t* start, const uint8_t*& cursor, const uint8_t* end,
                                  std::vector<ObjectInfo>& forward)
{
    // The key of a type entry depends on the version: its position in the list from 17 on, the
    // stored type ID from 13 to 16, and the class ID before. Objects name their type by the same
    // key.
    if (version >= 13)
    {
        uint8_t flag;
        if (!ReadField<kSwap>(flag, cursor, end))
            return false;
        m_HasTypeTrees = flag != 0;
        // Smallest entry: the type ID (or class ID, flag and index) and the type hash.
        size_t count;
        // The minimum is 4 + 1 + 2 + 16 = 23 bytes, or 4 + 16 = 20; script hashes and trees only
        // add to it.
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
                int32_t classID;
                uint8_t stripped;
                int16_t scriptTypeIndex;
                if (!ReadField<kSwap>(classID, cursor, end) || !ReadField<kSwap>(stripped, cursor, end) ||
                    !ReadField<kSwap>(scriptTypeIndex, cursor, end))
                    return false;
                if (classID >= kSerializedFileMaxClassID)
                {
                    LogSerializedFileError(FormatFileMessage("Invalid serialized file version. File: \"%s\" uses new 32-bit "
                                                  "ClassIDs and cannot be loaded with this version anymore.",
                                                  GetPathName().c_str()));
                    return false;
                }
                // A template for the objects of this type. ReadMetadata copies it for each object
                // that names this position and fills in the type ID, start and size there.
                ObjectInfo info;
                info.classID = classID;
                info.scriptTypeIndex = scriptTypeIndex;
                info.stripped = stripped;
                forward.push_back(info);
                // Using the position keeps entries apart that share a class ID, as different
                // script types do.
                key = (int)i;
                isScript = classID == kClassID_DavaVurudirov;
            }
            else
            {
                int32_t typeID;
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
    // These versions store no flag. Each entry carries a tree, so a list that is not empty means
    // the file has trees.
    m_HasTypeTrees = count > 0;
    for (size_t i = 0; i < count; ++i)
    {
        int32_t classID;
        if (!ReadField<kSwap>(classID, cursor, end))
            return false;
        TypeTree* tree = new TypeTree(kMemTypeTree);
        if (!ReadTypeTree(*tree, cursor, end, version, kSwap))
        {
            delete tree;
            return false;
        }
        // If a class ID is listed twice, the later tree replaces and frees the earlier one.
        m_Types[classID].SetOldType(tree);
    }
    return true;
}

// Reads the fields in exactly the order they are stored; each read starts where the last one
// ended, so even unused fields must be consumed and the version tests cannot be moved. A false
// result can leave the tables partly filled, and ReadHeader then reports an error.
template<bool kSwap>
bool SerializedFile::ReadMetadata(int version, uint32_t dataOffset, const uint8_t* data, size_t size, uint32_t dataEnd)
{
    const uint8_t* const start = data;
    const uint8_t* const end = data + size;
    const uint8_t* cursor = data;

    core::string engineVersion;
    // The version text comes first in the block but is judged only after the object table, since
    // that verdict depends on whether there are objects and type trees.
    if (version >= 7 && !ReadString(&engineVersion, cursor, end))
        return false;
    if (version >= 8)
    {
        int32_t platform;
        if (!ReadField<kSwap>(platform, cursor, end))
            return false;
        // Stored before the check, so it holds the file's platform even if the file is refused.
        // Files before version 8 name no platform and leave the member alone.
        m_TargetPlatform = platform;
        m_TargetSubWord = 0;
        m_TargetSubFlag = 0;
        if (platform != kSerializedFileTargetPlatform)
        {
            LogSerializedFileError(FormatFileMessage("The file can not be loaded because it was created for another build target "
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

    // The value has no use here, but skipping the read would shift everything after it by four
    // bytes.
    if (version >= 7 && version <= 13)
    {
        int32_t ignored;
        if (!ReadField<kSwap>(ignored, cursor, end))
            return false;
    }

    size_t objectCount;
    // 12 is a floor for ID, start and size. Real entries are larger, such as 8 + 4 + 4 + 4 = 20
    // bytes from version 17 on, so the reservation stays in proportion to the block.
    if (!ReadCount<kSwap>(objectCount, 12, cursor, end))
        return false;
    m_Objects.clear();
    m_Objects.reserve(objectCount);
    for (size_t i = 0; i < objectCount; ++i)
    {
        int64_t pathID;
        uint32_t byteStart, byteSize;
        if (!ReadLocalIdentifier<kSwap>(version, start, cursor, end, pathID) ||
            !ReadField<kSwap>(byteStart, cursor, end) || !ReadField<kSwap>(byteSize, cursor, end))
            return false;
        ObjectInfo info;
        if (version >= 17)
        {
            int32_t typeIndex;
            if (!ReadField<kSwap>(typeIndex, cursor, end))
                return false;
            // The index comes from the file and is used on the list right below, so it must be
            // checked first.
            if (typeIndex < 0 || (size_t)typeIndex >= forward.size())
                return false;
            // Brings class, script index and stripped flag from the type entry, which objects of
            // these versions do not store themselves.
            info = forward[(size_t)typeIndex];
            info.typeID = typeIndex;
        }
        else
        {
            int32_t typeID;
            int16_t classID;
            if (!ReadField<kSwap>(typeID, cursor, end) || !ReadField<kSwap>(classID, cursor, end))
                return false;
            info.typeID = typeID;
            info.classID = classID;
            // Entries up to version 10 have two more bytes here, which are stepped over unread.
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
        // Added in 64 bits: 4096 + 0xFFFFFFF0 + 32 would wrap to 4112 in 32 bits and pass as a
        // small offset. The limit is the file size, or the start of the metadata in versions
        // before 9.
        uint64_t objectEnd = (uint64_t)dataOffset + byteStart + byteSize;
        if (objectEnd > 0xFFFFFFFFu || objectEnd > dataEnd)
            return false;
        // From here on the start counts from the beginning of the serialized file; readers still
        // have to add m_ReadOffset.
        info.byteStart = dataOffset + byteStart;
        info.byteSize = byteSize;
        // The table is new memory, written once front to back: its lines are asked for ahead.
        if (i + 8 < objectCount)
            __builtin_prefetch(m_Objects.data() + i + 8, 1);
        m_Objects.push_back(ObjectEntry(pathID, info));
    }
    // Lookups bisect the table: a table out of path-ID order is put in order, and a path ID named
    // twice (which no lookup could tell apart) refuses the file.
    const auto byPathID = [](const ObjectEntry& a, const ObjectEntry& b) { return a.first < b.first; };
    if (!std::is_sorted(m_Objects.begin(), m_Objects.end(), byPathID))
        std::stable_sort(m_Objects.begin(), m_Objects.end(), byPathID);
    // Sorting has made equal IDs neighbours, so one pass finds them: 5, 3, 5 becomes 3, 5, 5 and
    // is caught at index 2.
    for (size_t i = 1; i < m_Objects.size(); ++i)
        if (m_Objects[i].first == m_Objects[i - 1].first)
        {
            LogSerializedFileError(Format("The object table of \"%s\" names the path ID %lld more than once.",
                                          GetPathName().c_str(), (long long)m_Objects[i].first));
            return false;
        }

    // Without type trees there is no stored layout to compare with the running classes, so the
    // version text has to vouch for it. Files without objects and builtin resources are exempt.
    if (!m_Objects.empty() && !m_HasTypeTrees && (m_Options & kSerializedFileOptionBuiltinResources) == 0 &&
        !VersionStringAccepted(engineVersion))
    {
        LogSerializedFileError(FormatFileMessage("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual "
                                      "version: %s.",
                                      GetPathName().c_str(), kSerializedFileEngineVersion, engineVersion.c_str()));
        return false;
    }

    if (version >= 11)
    {
        size_t count;
        // The smallest entry is a 4-byte file index and a 4-byte ID; from version 14 on the ID
        // takes 8.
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
    // In the oldest versions an external is just a path, and an empty path is a single terminator,
    // hence the minimum of 1.
    if (!ReadCount<kSwap>(externalCount, 1, cursor, end))
        return false;
    m_Externals.clear();
    m_Externals.reserve(externalCount);
    for (size_t i = 0; i < externalCount; ++i)
    {
        FileIdentifier file;
        // This string is passed over and its text dropped; the path that is kept comes after the
        // GUID and type.
        if (version >= 6 && !ReadString(nullptr, cursor, end))
            return false;
        if (version >= 5 && (!ReadWords<kSwap>(file.guid, cursor, end) || !ReadField<kSwap>(file.type, cursor, end)))
            return false;
        if (!ReadString(&file.pathName, cursor, end))
            return false;
        m_Externals.push_back(file);
    }

    // The closing string has to be there and terminated, but its text is not kept. Bytes after it
    // are not looked at.
    if (version >= 5 && !ReadString(nullptr, cursor, end))
        return false;
    return true;
}
template bool SerializedFile::ReadMetadata<false>(int, uint32_t, const uint8_t*, size_t, uint32_t);
template bool SerializedFile::ReadMetadata<true>(int, uint32_t, const uint8_t*, size_t, uint32_t);

// Finds the script reference inside each script object by adding up the sizes of the stored fields
// in front of "m_Script", then reads it from the object's bytes. Each distinct reference gets one
// slot in m_ScriptTypes, and the object receives the index. One script object that cannot be
// resolved fails the whole file.
bool SerializedFile::ExtractLegacyScriptReferences()
{
    for (ObjectEntry& entry : m_Objects)
    {
        ObjectInfo& info = entry.second;
        if (info.classID != kClassID_DavaVurudirov)
            continue;
        std::map<int, Type>::const_iterator type = m_Types.find(info.typeID);
        if (type == m_Types.end() || type->second.GetOldType() == nullptr)
            return false;
        uint64_t offset = 0;
        TypeTreeIterator child = type->second.GetOldType()->Root().Children();
        for (;; child = child.Next())
        {
            if (child.IsNull())
                return false;
            const TypeTreeNode* node = child.GetNode();
            // A field without a fixed size gives no offset for what follows. The test comes before
            // the name, so it applies to "m_Script" itself as well.
            if (node->m_ByteSize == -1)
                return false;
            if (child.Name() == "m_Script")
                break;
            offset += (uint32_t)node->m_ByteSize;
            // Fields marked this way are padded to four bytes: after sizes 12 and 1 the offset is
            // 13 and becomes 16.
            if (node->m_MetaFlag & kAlignAfterField)
                offset = (offset + 3) & ~(uint64_t)3;
            // Leaving as soon as the sum passes the object's size also keeps it from growing on
            // through a long list of fields.
            if (offset > info.byteSize)
                return false;
        }
        // The reference itself must lie inside the object's bytes.
        if (offset + 8 > info.byteSize)
            return false;
        uint8_t bytes[8];
        if (!m_Reader->DirectRead(bytes, (size_t)m_ReadOffset + info.byteStart + (size_t)offset, 8))
            return false;
        int32_t fileIndex, localID;
        memcpy(&fileIndex, bytes, 4);
        memcpy(&localID, bytes + 4, 4);
        if (m_SwapBytes)
        {
            SwapEndianBytes(fileIndex);
            SwapEndianBytes(localID);
        }
        size_t position = 0;
        // Objects that use the same script find the same entry here and so share one index.
        while (position < m_ScriptTypes.size() &&
               !(m_ScriptTypes[position].localSerializedFileIndex == fileIndex &&
                 m_ScriptTypes[position].localIdentifierInFile == (int64_t)localID))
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
        info.scriptTypeIndex = (int16_t)position;
    }
    return true;
}

// Gives old class IDs their new numbers and turns scripts that stand for the builtin terrain into
// that class. Script objects whose index or external cannot be resolved stay as they are.
void SerializedFile::PatchRemapDeprecatedClasses()
{
    for (ObjectEntry& entry : m_Objects)
    {
        ObjectInfo& info = entry.second;
        if (info.classID != kClassID_DavaVurudirov)
        {
            info.classID = RemapClassIDToNewClassID(info.classID);
            continue;
        }
        if (info.scriptTypeIndex < 0 || (size_t)info.scriptTypeIndex >= m_ScriptTypes.size())
            continue;
        const LocalSerializedObjectIdentifier& script = m_ScriptTypes[(size_t)info.scriptTypeIndex];
        // File indices are one-based: 1 means m_Externals[0]. Zero and negative values name no
        // external, so such a script is left alone.
        if (script.localSerializedFileIndex <= 0 || (size_t)script.localSerializedFileIndex - 1 >= m_Externals.size())
            continue;
        const FileIdentifier& file = m_Externals[(size_t)script.localSerializedFileIndex - 1];
        if (RemapDavaVurudirovToBuiltinClassID(file, script.localIdentifierInFile) == kClassID_Terrain)
        {
            info.classID = kClassID_Terrain;
            // Without its index the object no longer counts as a script in GetProduceData. The
            // type ID stays, so the stored tree can still be found.
            info.scriptTypeIndex = -1;
        }
    }
}

// Tries the dense position first and bisects if that misses; null means the ID is not in the
// table. The pointer leads into the table itself and is good only while the table is unchanged.
const SerializedFile::ObjectInfo* SerializedFile::Find(int64_t pathID) const
{
    // Most files number their objects densely: then the entry sits at its offset from the first.
    if (!m_Objects.empty())
    {
        // Unsigned arithmetic covers IDs below the first one too. With a first ID of 1, ID 5 gives
        // offset 4, while ID 0 wraps to a huge offset, fails the size test and goes on to the
        // bisection.
        const uint64_t offset = (uint64_t)pathID - (uint64_t)m_Objects.front().first;
        if (offset < m_Objects.size() && m_Objects[(size_t)offset].first == pathID)
            return &m_Objects[(size_t)offset].second;
    }
    std::vector<ObjectEntry>::const_iterator it =
        std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                         [](const ObjectEntry& entry, int64_t id) { return entry.first < id; });
    return it != m_Objects.end() && it->first == pathID ? &it->second : nullptr;
}

SerializedFile::ObjectInfo* SerializedFile::Find(int64_t pathID)
{
    return const_cast<ObjectInfo*>(static_cast<const SerializedFile*>(this)->Find(pathID));
}

// Null can mean an unknown path ID, a type missing from the list or a type without a tree. The
// tree stays the property of the file.
const TypeTree* SerializedFile::GetTypeTree(int64_t pathID) const
{
    const ObjectInfo* info = Find(pathID);
    if (!info)
        return nullptr;
    std::map<int, Type>::const_iterator type = m_Types.find(info->typeID);
    return type == m_Types.end() ? nullptr : type->second.GetOldType();
}

// For an unknown path ID it returns false and leaves all three outputs as they were.
bool SerializedFile::GetProduceData(int64_t pathID, int& classID, LocalSerializedObjectIdentifier& script,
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

// Bit n is set when at least one object has class n. Class IDs outside the bit range, negative
// ones included, are left out.
std::vector<bool> SerializedFile::GetAllClassIDs() const
{
    std::vector<bool> bits(kAllClassIDsBitCount, false);
    for (const ObjectEntry& entry : m_Objects)
        if (entry.second.classID >= 0 && entry.second.classID < kAllClassIDsBitCount)
            bits[(size_t)entry.second.classID] = true;
    return bits;
}

// Appends the IDs of the objects whose class can be created, in path-ID order, and keeps what the
// array already held. GetAllFileIDsUnchecked does the same without asking about the class.
void SerializedFile::GetAllFileIDs(dynamic_array<int64_t>& ids) const
{
    ids.reserve(ids.size() + m_Objects.size());
    // A file holds few classes: each one's answer is asked once, kept in a small table.
    enum { kKnownClasses = 8 };
    int classIDs[kKnownClasses];
    bool producible[kKnownClasses];
    size_t known = 0, next = 0;
    for (const ObjectEntry& entry : m_Objects)
    {
        const int classID = entry.second.classID;
        size_t k = 0;
        while (k < known && classIDs[k] != classID)
            ++k;
        if (k == known)
        {
            const RTTI* rtti = Object::ClassIDToRTTI(classID);
            // The first eight classes fill the table; after that slots are reused in turn, so the
            // ninth class replaces slot 0 and the tenth slot 1. A class that was pushed out is
            // simply asked again.
            k = known < kKnownClasses ? known++ : next++ % kKnownClasses;
            classIDs[k] = classID;
            // An ID without type information, or a class without a factory, cannot be created, so
            // its objects are not listed.
            producible[k] = rtti && rtti->factory;
        }
        if (producible[k])
            ids.push_back(entry.first);
    }
}

void SerializedFile::GetAllFileIDsUnchecked(dynamic_array<int64_t>& ids) const
{
    for (const ObjectEntry& entry : m_Objects)
        ids.push_back(entry.first);
}

// Only logs: the object keeps what was read, and loading goes on.
void SerializedFile::ReportMismatch(const ObjectInfo& info, const Object& object, size_t bytesRead) const
{
    if (info.classID == kClassID_DavaVurudirov)
    {
        // Script classes are named once the scripting layer can resolve the reference.
        LogSerializedFileError(FormatFileMessage("A script behaviour (%s) has a different serialization layout when loading. "
                                      "(Read %d bytes but expected %d bytes)\nDid you #ifdef OSTRA_EDITOR a section "
                                      "of your serialized properties in any of your scripts?",
                                      "script unknown or not yet loaded", (int)bytesRead, (int)info.byteSize));
        return;
    }
    const char* name = Object::ClassIDToString(object.GetClassID());
    LogSerializedFileError(FormatFileMessage("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d "
                                  "bytes)",
                                  name ? name : "", (int)bytesRead, (int)info.byteSize));
}

// Fills an existing object from its stored bytes. If the ID is unknown or there is no reader, it
// returns without touching the object or oldType, and readTolerantly is false.
void SerializedFile::ReadObject(int64_t pathID, ObjectCreationMode mode, bool isPersistent, const TypeTree** oldType,
                                bool* readTolerantly, Object& object)
{
    if (readTolerantly)
        *readTolerantly = false;
    const ObjectInfo* found = Find(pathID);
    if (!found || !m_Reader)
        return;
    // A file is mostly read in table order: the entries the next reads look up are fetched now.
    const size_t index = (size_t)(reinterpret_cast<const char*>(found) -
                                  reinterpret_cast<const char*>(&m_Objects.front().second)) /
                         sizeof(ObjectEntry);
    if (index + 4 < m_Objects.size())
        __builtin_prefetch(&m_Objects[index + 4]);
    const ObjectInfo info = *found;
    // A type ID missing from the list gets a new entry here, unlike in GetTypeTree, which only
    // searches.
    Type& type = m_Types[info.typeID];

    // Only an entry that stores the running class itself can be found compatible: before
    // version 17 its type ID is that class ID; from 17 on the entry's class must be it and the
    // entry must not describe a script.
    if (m_HasTypeTrees && type.GetState() == Type::kNotCompared &&
        (m_Version >= 17 ? info.classID == object.GetClassID() && info.classID != kClassID_DavaVurudirov
                         : info.typeID == object.GetClassID()))
    {
        // The tree of the running class is needed just for the comparison; the type keeps the
        // verdict and not this tree.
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

    // Position in the reader: the start of the serialized file within it plus the object's offset
    // from that start.
    const size_t position = (size_t)m_ReadOffset + info.byteStart;
    size_t bytesRead;
    if (type.GetOldType() && type.GetState() != Type::kCompatible)
    {
        // The stored layout is not (known to be) the running one: fields are found by name.
        SafeBinaryRead read;
        CachedReader& reader = read.Init(type.GetOldType()->Root(), position, info.byteSize,
                                         (TransferInstructionFlags)flags, object.GetMemoryLabel());
        read.InitRead(*m_Reader);
        // The object is reset before the read, so a field the stored layout lacks ends up with its
        // reset value.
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
        // This path assumes identical layouts, so reading too little is as much a mismatch as
        // reading too much.
        if (bytesRead != info.byteSize)
            ReportMismatch(info, object, bytesRead);
    }
    else
    {
        StreamedBinaryRead<false> read;
        CachedReader& reader = read.Init((TransferInstructionFlags)flags, object.GetMemoryLabel());
        reader.InitRead(*m_Reader, position, info.byteSize);
        // Only this branch passes the resource images on; the by-name and byte-swapping reads go
        // without them.
        reader.InitResourceImages(m_ResourceImages);
        object.VirtualRedirectTransfer(read);
        bytesRead = reader.End() - position;
        if (bytesRead != info.byteSize)
            ReportMismatch(info, object, bytesRead);
    }

    // Lends out the stored tree, or null if there is none. It still belongs to the type entry, so
    // the caller must not delete it or use it after this file is gone.
    if (oldType)
        *oldType = type.GetOldType();
    if (m_Options & kSerializedFileOptionBuiltinResources)
        object.SetHideFlags(63);
}
