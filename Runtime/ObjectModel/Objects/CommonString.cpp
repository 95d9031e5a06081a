/*
 * Holds the block of common names, a hash table that finds a text in it, the ConstantString
 * operations built on both, and a growable byte buffer. A text assigned to a ConstantString is
 * first looked up in the table; a hit becomes a plain pointer into the block, and a miss becomes a
 * heap copy with a count and label in front of the characters. Whether a pointer lies inside the
 * block is the only mark that tells the two apart, so each path that retains, releases or reads a
 * count tests that first. The byte buffer at the end shares no state with the strings.
 */
#include "Runtime/ObjectModel/Objects/CommonString.h"

#include <string.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/RuntimeStatic.h"

namespace Ostra
{
namespace CommonString
{
// Offsets into this block are stored in files: append nothing in the middle, reorder nothing.
static const char kBlock[kCommonStringBufferSize] =
    "AABB\0"
    "AnimationClip\0"
    "AnimationCurve\0"
    "AnimationState\0"
    "Array\0"
    "Base\0"
    "BitField\0"
    "bitset\0"
    "bool\0"
    "char\0"
    "ColorRGBA\0"
    "Component\0"
    "data\0"
    "deque\0"
    "double\0"
    "dynamic_array\0"
    "FastPropertyName\0"
    "first\0"
    "float\0"
    "Font\0"
    "GameObject\0"
    "Generic Mono\0"
    "GradientNEW\0"
    "GUID\0"
    "GUIStyle\0"
    "int\0"
    "list\0"
    "long long\0"
    "map\0"
    "Matrix4x4f\0"
    "MdFour\0"
    "DavaVurudirov\0"
    "MonoScript\0"
    "m_ByteSize\0"
    "m_Curve\0"
    "m_EditorClassIdentifier\0"
    "m_EditorHideFlags\0"
    "m_Enabled\0"
    "m_ExtensionPtr\0"
    "m_GameObject\0"
    "m_Index\0"
    "m_IsArray\0"
    "m_IsStatic\0"
    "m_MetaFlag\0"
    "m_Name\0"
    "m_ObjectHideFlags\0"
    "m_PrefabInternal\0"
    "m_PrefabParentObject\0"
    "m_Script\0"
    "m_StaticEditorFlags\0"
    "m_Type\0"
    "m_Version\0"
    "Object\0"
    "pair\0"
    "PPtr<Component>\0"
    "PPtr<GameObject>\0"
    "PPtr<Material>\0"
    "PPtr<DavaVurudirov>\0"
    "PPtr<MonoScript>\0"
    "PPtr<Object>\0"
    "PPtr<Prefab>\0"
    "PPtr<Sprite>\0"
    "PPtr<TextAsset>\0"
    "PPtr<Texture>\0"
    "PPtr<Texture2D>\0"
    "PPtr<Transform>\0"
    "Prefab\0"
    "Quaternionf\0"
    "Rectf\0"
    "RectInt\0"
    "RectOffset\0"
    "second\0"
    "set\0"
    "short\0"
    "size\0"
    "SInt16\0"
    "SInt32\0"
    "SInt64\0"
    "SInt8\0"
    "staticvector\0"
    "string\0"
    "TextAsset\0"
    "TextMesh\0"
    "Texture\0"
    "Texture2D\0"
    "Transform\0"
    "TypelessData\0"
    "UInt16\0"
    "UInt32\0"
    "UInt64\0"
    "UInt8\0"
    "unsigned int\0"
    "unsigned long long\0"
    "unsigned short\0"
    "vector\0"
    "Vector2f\0"
    "Vector3f\0"
    "Vector4f\0"
    "m_ScriptingClassIdentifier\0"
    ""; // the empty string, the block's last byte

// These pointers are constant-initialised, so constructors of static objects in other source files
// can already use them.
const char* const BufferBegin = kBlock;
const char* const BufferEnd = kBlock + kCommonStringBufferSize;
// The last listed name starts at 1015 and has 26 characters and a NUL, which leaves offset 1042,
// the final byte of the 1043.
const char* const gLiteralEmpty = kBlock + kCommonStringBufferSize - 1;
const char* const gLiteral_AABB = kBlock + 0;
// Each offset is the previous one plus that name's length and its NUL: AABB takes 4 + 1 bytes, so
// the next name starts at 5, and with 13 + 1 bytes of its own it puts the following one at 19. The
// numbers are written by hand and must agree with the block.
const char* const gLiteral_AnimationClip = kBlock + 5;
const char* const gLiteral_AnimationCurve = kBlock + 19;
const char* const gLiteral_AnimationState = kBlock + 34;
const char* const gLiteral_Array = kBlock + 49;
const char* const gLiteral_Base = kBlock + 55;
const char* const gLiteral_BitField = kBlock + 60;
const char* const gLiteral_bitset = kBlock + 69;
const char* const gLiteral_bool = kBlock + 76;
const char* const gLiteral_char = kBlock + 81;
const char* const gLiteral_ColorRGBA = kBlock + 86;
const char* const gLiteral_Component = kBlock + 96;
const char* const gLiteral_data = kBlock + 106;
const char* const gLiteral_deque = kBlock + 111;
const char* const gLiteral_double = kBlock + 117;
const char* const gLiteral_dynamic_array = kBlock + 124;
const char* const gLiteral_FastPropertyName = kBlock + 138;
const char* const gLiteral_first = kBlock + 155;
const char* const gLiteral_float = kBlock + 161;
const char* const gLiteral_Font = kBlock + 167;
const char* const gLiteral_GameObject = kBlock + 172;
const char* const gLiteral_Generic_Mono = kBlock + 183;
const char* const gLiteral_GradientNEW = kBlock + 196;
const char* const gLiteral_GUID = kBlock + 208;
const char* const gLiteral_GUIStyle = kBlock + 213;
const char* const gLiteral_int = kBlock + 222;
const char* const gLiteral_list = kBlock + 226;
const char* const gLiteral_long_long = kBlock + 231;
const char* const gLiteral_map = kBlock + 241;
const char* const gLiteral_Matrix4x4f = kBlock + 245;
const char* const gLiteral_MdFour = kBlock + 256;
const char* const gLiteral_DavaVurudirov = kBlock + 263;
const char* const gLiteral_MonoScript = kBlock + 277;
const char* const gLiteral_m_ByteSize = kBlock + 288;
const char* const gLiteral_m_Curve = kBlock + 299;
const char* const gLiteral_m_EditorClassIdentifier = kBlock + 307;
const char* const gLiteral_m_EditorHideFlags = kBlock + 331;
const char* const gLiteral_m_Enabled = kBlock + 349;
const char* const gLiteral_m_ExtensionPtr = kBlock + 359;
const char* const gLiteral_m_GameObject = kBlock + 374;
const char* const gLiteral_m_Index = kBlock + 387;
const char* const gLiteral_m_IsArray = kBlock + 395;
const char* const gLiteral_m_IsStatic = kBlock + 405;
const char* const gLiteral_m_MetaFlag = kBlock + 416;
const char* const gLiteral_m_Name = kBlock + 427;
const char* const gLiteral_m_ObjectHideFlags = kBlock + 434;
const char* const gLiteral_m_PrefabInternal = kBlock + 452;
const char* const gLiteral_m_PrefabParentObject = kBlock + 469;
const char* const gLiteral_m_Script = kBlock + 490;
const char* const gLiteral_m_StaticEditorFlags = kBlock + 499;
const char* const gLiteral_m_Type = kBlock + 519;
const char* const gLiteral_m_Version = kBlock + 526;
const char* const gLiteral_Object = kBlock + 536;
const char* const gLiteral_pair = kBlock + 543;
const char* const gLiteral_PPtr_Component = kBlock + 548;
const char* const gLiteral_PPtr_GameObject = kBlock + 564;
const char* const gLiteral_PPtr_Material = kBlock + 581;
const char* const gLiteral_PPtr_DavaVurudirov = kBlock + 596;
const char* const gLiteral_PPtr_MonoScript = kBlock + 616;
const char* const gLiteral_PPtr_Object = kBlock + 633;
const char* const gLiteral_PPtr_Prefab = kBlock + 646;
const char* const gLiteral_PPtr_Sprite = kBlock + 659;
const char* const gLiteral_PPtr_TextAsset = kBlock + 672;
const char* const gLiteral_PPtr_Texture = kBlock + 688;
const char* const gLiteral_PPtr_Texture2D = kBlock + 702;
const char* const gLiteral_PPtr_Transform = kBlock + 718;
const char* const gLiteral_Prefab = kBlock + 734;
const char* const gLiteral_Quaternionf = kBlock + 741;
const char* const gLiteral_Rectf = kBlock + 753;
const char* const gLiteral_RectInt = kBlock + 759;
const char* const gLiteral_RectOffset = kBlock + 767;
const char* const gLiteral_second = kBlock + 778;
const char* const gLiteral_set = kBlock + 785;
const char* const gLiteral_short = kBlock + 789;
const char* const gLiteral_size = kBlock + 795;
const char* const gLiteral_SInt16 = kBlock + 800;
const char* const gLiteral_SInt32 = kBlock + 807;
const char* const gLiteral_SInt64 = kBlock + 814;
const char* const gLiteral_SInt8 = kBlock + 821;
const char* const gLiteral_staticvector = kBlock + 827;
const char* const gLiteral_string = kBlock + 840;
const char* const gLiteral_TextAsset = kBlock + 847;
const char* const gLiteral_TextMesh = kBlock + 857;
const char* const gLiteral_Texture = kBlock + 866;
const char* const gLiteral_Texture2D = kBlock + 874;
const char* const gLiteral_Transform = kBlock + 884;
const char* const gLiteral_TypelessData = kBlock + 894;
const char* const gLiteral_UInt16 = kBlock + 907;
const char* const gLiteral_UInt32 = kBlock + 914;
const char* const gLiteral_UInt64 = kBlock + 921;
const char* const gLiteral_UInt8 = kBlock + 928;
const char* const gLiteral_unsigned_int = kBlock + 934;
const char* const gLiteral_unsigned_long_long = kBlock + 947;
const char* const gLiteral_unsigned_short = kBlock + 966;
const char* const gLiteral_vector = kBlock + 981;
const char* const gLiteral_Vector2f = kBlock + 988;
const char* const gLiteral_Vector3f = kBlock + 997;
const char* const gLiteral_Vector4f = kBlock + 1006;
const char* const gLiteral_m_ScriptingClassIdentifier = kBlock + 1015;
} // namespace CommonString
} // namespace Ostra

// Shifts in four bits per character and folds the top four bits back into the low part, so the
// result stays below 2^28. For "int" the value goes 0x69, 0x6FE, 0x7054; 0x7054 is 28756, and
// modulo 19 that selects bucket 9. The bytes are read as unsigned so that characters above 127
// hash alike whether or not char is signed.
uint32_t CommonStringHash(const char* text)
{
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
    {
        uint32_t x = (h << 4) + *p;
        uint32_t g = x & 0xF0000000u;
        h = (x ^ (g >> 24)) & ~g;
    }
    return h;
}

// Walks the block twice, once to size the buckets and once to fill them together with the two
// filters. Entries point into the block and own no text.
CommonStringTable::CommonStringTable() : m_FirstBytes(), m_Lengths(0)
{
    using namespace Ostra::CommonString;
    for (int i = 0; i < kBucketCount; ++i)
        m_Buckets[i].set_memory_label(kMemString);

    // Count first so that every bucket ends with its capacity equal to its size.
    size_t counts[kBucketCount] = {};
    // Each step skips one text and its NUL; the step from the block's last byte lands exactly on
    // BufferEnd and ends the loop.
    for (const char* s = BufferBegin; s < BufferEnd; s += strlen(s) + 1)
        ++counts[CommonStringHash(s) % kBucketCount];
    for (int i = 0; i < kBucketCount; ++i)
        m_Buckets[i].reserve(counts[i]);

    for (const char* s = BufferBegin; s < BufferEnd; s += strlen(s) + 1)
    {
        const unsigned char first = (unsigned char)s[0];
        // One bit per byte value, spread over eight words: 'm' is 109, which is bit 13 of word 3.
        m_FirstBytes[first >> 5] |= 1u << (first & 31);
        const size_t length = strlen(s);
        // Lengths from 63 up share the top bit, which also keeps the shift below the 64-bit width,
        // where it would be undefined. The longest text in the block has 26 characters, so a
        // longer one is turned away by this mask alone.
        m_Lengths |= (uint64_t)1 << (length < kLongLength ? length : (size_t)kLongLength);
        Entry entry;
        entry.hash = CommonStringHash(s);
        entry.text = s;
        m_Buckets[entry.hash % kBucketCount].push_back(entry);
    }
}

// Runs the tests from cheapest to dearest: the address, the first byte, the length, then hash and
// comparison. A pointer into the middle of the block also comes back as it is, without a check
// that a listed text starts there.
const char* CommonStringTable::FindCommonString(const char* text) const
{
    if (IsCommonString(text))
        return text;
    const unsigned char first = (unsigned char)text[0];
    // Passing both filters proves nothing yet. "Tag" gets through, since Texture starts with T and
    // int has three characters, and only the bucket search rejects it.
    if ((m_FirstBytes[first >> 5] & (1u << (first & 31))) == 0)
        return nullptr;
    const size_t length = strlen(text);
    if ((m_Lengths & ((uint64_t)1 << (length < kLongLength ? length : (size_t)kLongLength))) == 0)
        return nullptr;
    uint32_t hash = CommonStringHash(text);
    const dynamic_array<Entry>& bucket = m_Buckets[hash % kBucketCount];
    for (size_t i = 0; i < bucket.size(); ++i)
    {
        // Different texts share a bucket and may even share a hash, so strcmp has the last word;
        // comparing hashes first spares most of those calls.
        if (bucket[i].hash == hash && strcmp(bucket[i].text, text) == 0)
            return bucket[i].text;
    }
    return nullptr;
}

static RuntimeStatic<CommonStringTable> gCommonStringTable(kMemString);
static RegisterRuntimeInitializeAndCleanup gCommonStringTableRegistration(&CommonStringTable::StaticInitialize,
                                                                          &CommonStringTable::StaticCleanup, 0,
                                                                          nullptr);

void CommonStringTable::StaticInitialize(void*)
{
    gCommonStringTable.EnsureInitialized();
}

void CommonStringTable::StaticCleanup(void*)
{
    gCommonStringTable.Destroy();
}

CommonStringTable& GetCommonStringTable()
{
    return *gCommonStringTable;
}

// ---------------------------------------------------------------------------------------------

// The header's count lives in the string's own allocation, so it cannot be a RefCounted; it keeps
// the same memory-order rule: raise relaxed, lower acq_rel.
static inline void RetainShared(volatile int32_t* count)
{
    // Relaxed is enough because the string being copied already holds a reference, so the count
    // cannot fall to zero during the raise.
    __atomic_fetch_add(count, 1, __ATOMIC_RELAXED);
}

// Points at the block's copy when there is one, and otherwise makes a heap copy that starts with
// this string as its only holder. The text must not be null, since its length is taken.
void ConstantString::assign_new(const char* text, MemLabelIdentifier label)
{
    // Build the new value before releasing the old one: text may be our own characters
    // (name = name), which the release could free.
    const char* newBuffer = GetCommonStringTable().FindCommonString(text);
    if (newBuffer == nullptr)
    {
        size_t length = strlen(text);
        // The 9 extra bytes are the 8-byte header and the NUL. "Player" has 6 characters and needs
        // 15 bytes: the header at 0 to 7, the characters at 8 to 13 and the NUL at 14.
        char* memory = static_cast<char*>(OSTRA_MALLOC_ALIGNED(label, length + 9, 16));
        Header* header = reinterpret_cast<Header*>(memory);
        header->refCount = 1;
        // Kept with the text because the last holder to let go may be another ConstantString, and
        // the memory has to be freed under the label it was allocated with.
        header->label = label;
        // m_Buffer will point here, just past the header, which is why GetHeader can step back by
        // one Header to reach the count.
        char* characters = memory + sizeof(Header);
        memcpy(characters, text, length + 1);
        newBuffer = characters;
    }
    cleanup();
    m_Buffer = newBuffer;
}

// Shares the other string's characters without copying any. A heap text gains one holder; a common
// or unset one has no header, so there is no count to raise. Assigning a string to itself takes a
// count of 1 to 2 and back to 1.
void ConstantString::assign(const ConstantString& other)
{
    // Take the new reference first so that self-assignment never drops the count to zero.
    const char* newBuffer = other.m_Buffer;
    if (!IsCommonString(newBuffer))
        RetainShared(&other.GetHeader()->refCount);
    cleanup();
    m_Buffer = newBuffer;
}

void ConstantString::create_empty()
{
    cleanup();
    m_Buffer = Ostra::CommonString::gLiteralEmpty;
}

// Drops this string's reference and leaves it unset. Null passes as common, so a second call, or
// the destructor after an explicit call, does nothing.
void ConstantString::cleanup()
{
    if (!IsCommonString(m_Buffer))
    {
        Header* header = GetHeader();
        // fetch_sub returns the count before the drop, so 1 means this was the last holder. The
        // acquire-release order makes what other threads did with the text before letting go
        // happen before the free.
        if (__atomic_fetch_sub(&header->refCount, 1, __ATOMIC_ACQ_REL) == 1)
            OSTRA_FREE(header->label, header);
    }
    m_Buffer = nullptr;
}

bool ConstantString::operator==(const char* text) const
{
    // Null on either side is replaced first, because strcmp must not be given a null pointer.
    return strcmp(c_str(), text != nullptr ? text : "") == 0;
}

int ConstantString::get_ref_count() const
{
    if (IsCommonString(m_Buffer))
        return 0;
    // Only a snapshot: another thread may copy or release the text right after the load.
    return __atomic_load_n(&GetHeader()->refCount, __ATOMIC_ACQUIRE);
}

// ---------------------------------------------------------------------------------------------

GrowableBuffer::GrowableBuffer(size_t initialCapacity, size_t growthStep)
    : m_Data(nullptr), m_Capacity(initialCapacity), m_Size(0), m_GrowthStep(growthStep)
{
    // Sets capacity only; the size stays 0 until a writer calls SetSize.
    m_Data = static_cast<uint8_t*>(OSTRA_MALLOC_ALIGNED(kMemUtility, m_Capacity, 64));
}

// Keeps the full capacity but copies just the first m_Size bytes, so data written without a
// matching SetSize is lost in the copy.
GrowableBuffer::GrowableBuffer(const GrowableBuffer& other)
    : m_Data(nullptr), m_Capacity(other.m_Capacity), m_Size(other.m_Size), m_GrowthStep(other.m_GrowthStep)
{
    m_Data = static_cast<uint8_t*>(OSTRA_MALLOC_ALIGNED(kMemUtility, m_Capacity, 64));
    if (m_Size != 0)
        memcpy(m_Data, other.m_Data, m_Size);
}

GrowableBuffer::~GrowableBuffer()
{
    OSTRA_FREE(kMemUtility, m_Data);
}

// Grows on each call without testing for free room, which is the caller's part, and leaves m_Size
// alone. end must not be below start, since the difference is unsigned.
void GrowableBuffer::EnlargeBuffer(size_t start, size_t end)
{
    size_t needed = end - start;
    // With capacity 100 and step 64, a write of [90, 120) needs 30 and grows to 164, while [90,
    // 290) needs 200 and grows to 300.
    m_Capacity += needed > m_GrowthStep ? needed : m_GrowthStep;
    // A region starting past the old end would still not fit; never hand back a short buffer.
    if (m_Capacity < end)
        m_Capacity = end;
    // The block may move, so a pointer taken from GetData before this call has to be fetched
    // again.
    m_Data = static_cast<uint8_t*>(OSTRA_REALLOC_ALIGNED(kMemUtility, m_Data, m_Capacity, 64));
}
