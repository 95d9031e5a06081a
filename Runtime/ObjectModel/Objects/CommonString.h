#pragma once
// The block of names that recur in serialized data. Stored type trees refer to one of these
// strings by its byte offset in the block (with bit 31 set), so the block's order and offsets are
// part of the data format and must never change.
//
// ConstantString: the string type for names that are set rarely and read often. Common texts
// point into the block; any other text is one reference-counted heap copy shared by all copies.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"

namespace Ostra
{
namespace CommonString
{
extern const char* const BufferBegin;
extern const char* const BufferEnd;
extern const char* const gLiteralEmpty;
extern const char* const gLiteral_AABB;
extern const char* const gLiteral_AnimationClip;
extern const char* const gLiteral_AnimationCurve;
extern const char* const gLiteral_AnimationState;
extern const char* const gLiteral_Array;
extern const char* const gLiteral_Base;
extern const char* const gLiteral_BitField;
extern const char* const gLiteral_bitset;
extern const char* const gLiteral_bool;
extern const char* const gLiteral_char;
extern const char* const gLiteral_ColorRGBA;
extern const char* const gLiteral_Component;
extern const char* const gLiteral_data;
extern const char* const gLiteral_deque;
extern const char* const gLiteral_double;
extern const char* const gLiteral_dynamic_array;
extern const char* const gLiteral_FastPropertyName;
extern const char* const gLiteral_first;
extern const char* const gLiteral_float;
extern const char* const gLiteral_Font;
extern const char* const gLiteral_GameObject;
extern const char* const gLiteral_Generic_Mono;
extern const char* const gLiteral_GradientNEW;
extern const char* const gLiteral_GUID;
extern const char* const gLiteral_GUIStyle;
extern const char* const gLiteral_int;
extern const char* const gLiteral_list;
extern const char* const gLiteral_long_long;
extern const char* const gLiteral_map;
extern const char* const gLiteral_Matrix4x4f;
extern const char* const gLiteral_MdFour;
extern const char* const gLiteral_DavaVurudirov;
extern const char* const gLiteral_MonoScript;
extern const char* const gLiteral_m_ByteSize;
extern const char* const gLiteral_m_Curve;
extern const char* const gLiteral_m_EditorClassIdentifier;
extern const char* const gLiteral_m_EditorHideFlags;
extern const char* const gLiteral_m_Enabled;
extern const char* const gLiteral_m_ExtensionPtr;
extern const char* const gLiteral_m_GameObject;
extern const char* const gLiteral_m_Index;
extern const char* const gLiteral_m_IsArray;
extern const char* const gLiteral_m_IsStatic;
extern const char* const gLiteral_m_MetaFlag;
extern const char* const gLiteral_m_Name;
extern const char* const gLiteral_m_ObjectHideFlags;
extern const char* const gLiteral_m_PrefabInternal;
extern const char* const gLiteral_m_PrefabParentObject;
extern const char* const gLiteral_m_Script;
extern const char* const gLiteral_m_StaticEditorFlags;
extern const char* const gLiteral_m_Type;
extern const char* const gLiteral_m_Version;
extern const char* const gLiteral_Object;
extern const char* const gLiteral_pair;
extern const char* const gLiteral_PPtr_Component;
extern const char* const gLiteral_PPtr_GameObject;
extern const char* const gLiteral_PPtr_Material;
extern const char* const gLiteral_PPtr_DavaVurudirov;
extern const char* const gLiteral_PPtr_MonoScript;
extern const char* const gLiteral_PPtr_Object;
extern const char* const gLiteral_PPtr_Prefab;
extern const char* const gLiteral_PPtr_Sprite;
extern const char* const gLiteral_PPtr_TextAsset;
extern const char* const gLiteral_PPtr_Texture;
extern const char* const gLiteral_PPtr_Texture2D;
extern const char* const gLiteral_PPtr_Transform;
extern const char* const gLiteral_Prefab;
extern const char* const gLiteral_Quaternionf;
extern const char* const gLiteral_Rectf;
extern const char* const gLiteral_RectInt;
extern const char* const gLiteral_RectOffset;
extern const char* const gLiteral_second;
extern const char* const gLiteral_set;
extern const char* const gLiteral_short;
extern const char* const gLiteral_size;
extern const char* const gLiteral_SInt16;
extern const char* const gLiteral_SInt32;
extern const char* const gLiteral_SInt64;
extern const char* const gLiteral_SInt8;
extern const char* const gLiteral_staticvector;
extern const char* const gLiteral_string;
extern const char* const gLiteral_TextAsset;
extern const char* const gLiteral_TextMesh;
extern const char* const gLiteral_Texture;
extern const char* const gLiteral_Texture2D;
extern const char* const gLiteral_Transform;
extern const char* const gLiteral_TypelessData;
extern const char* const gLiteral_UInt16;
extern const char* const gLiteral_UInt32;
extern const char* const gLiteral_UInt64;
extern const char* const gLiteral_UInt8;
extern const char* const gLiteral_unsigned_int;
extern const char* const gLiteral_unsigned_long_long;
extern const char* const gLiteral_unsigned_short;
extern const char* const gLiteral_vector;
extern const char* const gLiteral_Vector2f;
extern const char* const gLiteral_Vector3f;
extern const char* const gLiteral_Vector4f;
extern const char* const gLiteral_m_ScriptingClassIdentifier;
} // namespace CommonString
} // namespace Ostra

// Size in bytes of the common block, its terminating NUL of the empty string included.
enum { kCommonStringBufferSize = 1043 };

// The classic ELF string hash.
uint32_t CommonStringHash(const char* text);

// True for null and for pointers into the common block.
inline bool IsCommonString(const char* text)
{
    return text == nullptr || (text >= Ostra::CommonString::BufferBegin && text < Ostra::CommonString::BufferEnd);
}

class CommonStringTable
{
public:
    enum { kBucketCount = 19 };

    CommonStringTable();

    // Start-up table entries: make the process-wide table, and free it at shut-down. Using the
    // table before start-up or after shut-down makes it on demand.
    static void StaticInitialize(void* userData = nullptr);
    static void StaticCleanup(void* userData = nullptr);

    // The block's copy of text, or null when the text is not common. Pointers already in the block
    // (and null) come back unchanged.
    const char* FindCommonString(const char* text) const;

private:
    struct Entry
    {
        uint32_t hash;
        const char* text;
    };
    enum { kLongLength = 63 };
    dynamic_array<Entry> m_Buckets[kBucketCount];
    // Which first bytes and which lengths (the last bit: kLongLength or more) the block's texts
    // have: most names read from files are not common, and these turn them away before hashing.
    uint32_t m_FirstBytes[256 / 32];
    uint64_t m_Lengths;
};

CommonStringTable& GetCommonStringTable();

class ConstantString
{
public:
    ConstantString() : m_Buffer(nullptr) {}
    ConstantString(const char* text, MemLabelIdentifier label) : m_Buffer(nullptr) { assign(text, label); }
    ConstantString(const ConstantString& other) : m_Buffer(nullptr) { assign(other); }
    ~ConstantString() { cleanup(); }

    // Inline up to the test for the text it already holds (an object's name read again).
    void assign(const char* text, MemLabelIdentifier label)
    {
        if (!holds(text, label))
            assign_new(text, label);
    }
    void assign(const ConstantString& other);
    ConstantString& operator=(const char* text)
    {
        assign(text, kMemString);
        return *this;
    }
    ConstantString& operator=(const ConstantString& other)
    {
        assign(other);
        return *this;
    }

    void create_empty();
    void cleanup();

    const char* c_str() const { return m_Buffer != nullptr ? m_Buffer : ""; }
    bool empty() const { return c_str()[0] == 0; }
    bool operator==(const char* text) const;
    bool operator!=(const char* text) const { return !(*this == text); }

    // True when the text lives in the common block (or is unset).
    bool is_common() const { return IsCommonString(m_Buffer); }
    // Number of ConstantStrings sharing the heap copy; 0 for common texts.
    int get_ref_count() const;

private:
    // The heap copy: {int32 count, int32 label, characters, NUL}; m_Buffer points at the characters.
    struct Header
    {
        volatile int32_t refCount;
        int32_t label;
    };
    Header* GetHeader() const { return reinterpret_cast<Header*>(const_cast<char*>(m_Buffer)) - 1; }
    // Whether assigning `text` would leave this string as it is: the block's listed copy of a
    // common text (each text is listed once, and a pointer right after a NUL is a listed one), or
    // a heap copy this string holds alone under the same label, which a new copy would only
    // replace byte for byte. A text inside the block is looked up as itself, so it is left to
    // the lookup.
    bool holds(const char* text, MemLabelIdentifier label) const
    {
        if (m_Buffer == nullptr || (text != m_Buffer && IsCommonString(text)))
            return false;
        if (m_Buffer[0] != text[0] || (text[0] != 0 && strcmp(m_Buffer + 1, text + 1) != 0))
            return false;
        if (IsCommonString(m_Buffer))
            return m_Buffer == Ostra::CommonString::BufferBegin || m_Buffer[-1] == 0;
        const Header* header = GetHeader();
        return header->refCount == 1 && header->label == label;
    }
    void assign_new(const char* text, MemLabelIdentifier label);

    const char* m_Buffer;
};

// A plain byte buffer that grows by a fixed step.
class GrowableBuffer
{
public:
    GrowableBuffer(size_t initialCapacity, size_t growthStep);
    GrowableBuffer(const GrowableBuffer& other);
    ~GrowableBuffer();

    // Called by a writer about to fill [start, end) when end passes the capacity.
    void EnlargeBuffer(size_t start, size_t end);

    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }
    size_t GetCapacity() const { return m_Capacity; }
    size_t GetSize() const { return m_Size; }
    void SetSize(size_t size) { m_Size = size; }
    size_t GetGrowthStep() const { return m_GrowthStep; }

private:
    GrowableBuffer& operator=(const GrowableBuffer&) = delete;

    uint8_t* m_Data;
    size_t m_Capacity;
    size_t m_Size;
    size_t m_GrowthStep;
};
