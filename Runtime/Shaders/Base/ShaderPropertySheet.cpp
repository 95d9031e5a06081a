/*
 * Stores shader properties as a compact table: names and descriptor words in parallel arrays
 * grouped by type, with the values packed in one byte buffer. Setters look a name up inside its
 * type's range, append a new entry when it is missing, and write the bytes at the offset held in
 * the descriptor. Textures are stored the same way and link to companion vectors for scale/offset,
 * texel size and HDR decoding. Adding a property can shift indices and move the buffer, but a byte
 * offset stays good. Hashes change only when ComputeHash runs, so call it after editing and before
 * SerializeTo.
 */
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/MurmurHash.h"

namespace
{
// Hashes are written into flat blocks by SerializeTo, so a different seed would make new hashes
// disagree with those already stored in such blocks.
const uint32_t kHashSeed = 0x9747b28c;
// Bytes of one element, indexed by PropertyType. The entries must follow the enum's order, and the
// texture entry must equal sizeof(TextureProperty), because AddTextureRaw stores by sizeof while
// SerializeFromExternal checks ranges with this table.
const int kTypeByteSize[ShaderPropertySheet::kShaderPropTypeCount] = {4, 16, 64, 28, 4};

// These values index kAuxSuffix and also select the index field in TextureProperty:
// SetAuxiliaryVector reads it at scaleOffsetIndex plus four bytes per step. Reordering them means
// reordering the suffixes and those fields too.
enum
{
    kAuxScaleOffset = 0,
    kAuxTexelSize = 1,
    kAuxHDRDecode = 2
};
// Appended to the texture's name to form the companion vector's name, so "_MainTex" gives
// "_MainTex_ST".
const char* const kAuxSuffix[3] = {"_ST", "_TexelSize", "_HDR"};

// Asked anew on each conversion. Values already stored are not converted when the active color
// space changes; they keep the form they had when they were set.
bool IsLinear()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

void LogWarning(const char* text)
{
    DebugStringToFile(text, 0, __FILE__, __LINE__, kLogModeWarning);
}

// The reference points into the value buffer, so it must not be kept across a call that can add a
// property.
int32_t& AuxIndexRef(ShaderPropertySheet::TextureProperty& tp, int which)
{
    return which == kAuxScaleOffset ? tp.scaleOffsetIndex : which == kAuxTexelSize ? tp.texelSizeIndex : tp.hdrDecodeIndex;
}

// The built-in | on two enum values yields an int, which does not convert back to SetFlags by
// itself. This overload lets combined flags be passed straight to the setters.
ShaderPropertySheet::SetFlags operator|(ShaderPropertySheet::SetFlags a, ShaderPropertySheet::SetFlags b)
{
    return (ShaderPropertySheet::SetFlags)((int)a | (int)b);
}
} // namespace

ShaderPassContext* g_SharedPassContext = nullptr;

// ---------------------------------------------------------------------------------------------
// Construction and storage

ShaderPropertySheet::ShaderPropertySheet(MemLabelIdentifier label)
    : m_Names(label), m_Descs(label), m_Values(label), m_Hash(0), m_LayoutHash(0), m_Label(label), m_SheetFlag(true)
{
    memset(m_TypeBounds, 0, sizeof(m_TypeBounds));
}

// The new sheet allocates from its own label; CopyFrom takes over contents, hashes and the sheet
// flag, but not the other sheet's label.
ShaderPropertySheet::ShaderPropertySheet(MemLabelIdentifier label, const ShaderPropertySheet& other)
    : m_Names(label), m_Descs(label), m_Values(label), m_Hash(0), m_LayoutHash(0), m_Label(label), m_SheetFlag(true)
{
    memset(m_TypeBounds, 0, sizeof(m_TypeBounds));
    CopyFrom(other);
}

ShaderPropertySheet::~ShaderPropertySheet()
{
}

void ShaderPropertySheet::DropViews()
{
    // Views into outside blocks must never be written through.
    if (!m_Names.owns_data())
        m_Names.clear();
    if (!m_Descs.owns_data())
        m_Descs.clear();
    if (!m_Values.owns_data())
        m_Values.clear();
}

// Replaces a view with an owned copy under the same memory label. The elements are copied before
// the swap, while the outside block is still reachable through the array; an array that already
// owns its data is left alone.
template<typename Array>
static void TakeOwnership(Array& array)
{
    if (array.owns_data())
        return;
    Array copy(array.get_memory_label());
    copy.assign(array.begin(), array.end());
    array.swap(copy);
}

// Must run before the arrays are grown. After SerializeFromExternal all three are views into the
// caller's block, and an insert has to work on memory the sheet owns.
void ShaderPropertySheet::MakeOwned()
{
    TakeOwnership(m_Names);
    TakeOwnership(m_Descs);
    TakeOwnership(m_Values);
}

void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& other)
{
    // Copying onto itself must stop here, since DropViews could empty the very arrays that are
    // about to be read.
    if (this == &other)
        return;
    // Views go first so that the assigns below fill the sheet's own storage and do not write into
    // an outside block.
    DropViews();
    memcpy(m_TypeBounds, other.m_TypeBounds, sizeof(m_TypeBounds));
    m_Names.assign(other.m_Names.begin(), other.m_Names.end());
    m_Descs.assign(other.m_Descs.begin(), other.m_Descs.end());
    m_Values.assign(other.m_Values.begin(), other.m_Values.end());
    m_Hash = other.m_Hash;
    m_LayoutHash = other.m_LayoutHash;
    m_SheetFlag = other.m_SheetFlag;
}

// Empties the sheet and zeroes both hashes, matching what ComputeHash gives for an empty sheet.
// With keepMemory the arrays are only resized to zero, which suits a sheet that is refilled often.
// m_SheetFlag keeps its value.
void ShaderPropertySheet::Clear(bool keepMemory)
{
    memset(m_TypeBounds, 0, sizeof(m_TypeBounds));
    m_Hash = 0;
    m_LayoutHash = 0;
    // A view has no memory worth keeping, so it is dropped even when keepMemory is set.
    DropViews();
    if (keepMemory)
    {
        m_Names.resize_uninitialized(0);
        m_Descs.resize_uninitialized(0);
        m_Values.resize_uninitialized(0);
    }
    else
    {
        m_Names.clear();
        m_Descs.clear();
        m_Values.clear();
    }
}

void ShaderPropertySheet::ReservePropertyCount(unsigned count)
{
    m_Names.reserve(count);
    m_Descs.reserve(count);
}

void ShaderPropertySheet::ReserveValueBuffer(unsigned bytes)
{
    m_Values.reserve(bytes);
}

// ---------------------------------------------------------------------------------------------
// Lookup

int ShaderPropertySheet::FindPropertyIndex(FastPropertyName name, PropertyType type) const
{
    // Entries of type t occupy indices m_TypeBounds[t] up to, but not including, m_TypeBounds[t +
    // 1], so only that range is scanned. The same name may exist under another type without being
    // found here. If a name was added twice, the first entry wins.
    for (int i = m_TypeBounds[type], end = m_TypeBounds[type + 1]; i < end; ++i)
        if (m_Names[i] == name)
            return i;
    return -1;
}

// Prefer the offset to the index when properties may be added in between: inserts move indices,
// while a value keeps its place in the buffer.
int ShaderPropertySheet::FindPropertyOffset(FastPropertyName name, PropertyType type) const
{
    int index = FindPropertyIndex(name, type);
    return index < 0 ? -1 : GetPropertyOffset(index);
}

// Scans across all types, so a true result does not mean that a typed lookup for the same name
// will succeed.
bool ShaderPropertySheet::HasProperty(FastPropertyName name) const
{
    for (int i = 0, n = GetPropertyCount(); i < n; ++i)
        if (m_Names[i] == name)
            return true;
    return false;
}

void ShaderPropertySheet::GetPropertyOffsetAndArraySize(int index, int& offset, unsigned& arraySize) const
{
    offset = GetPropertyOffset(index);
    arraySize = GetPropertyArraySize(index);
}

// Undoes the conversion made by SetFloat: a gamma-flagged value is held in linear form while
// linear color space is active, and is turned back here. Unflagged values come back as stored.
float ShaderPropertySheet::GetFloatValueInsRGBSpace(int index) const
{
    float value = GetFloat(GetPropertyOffset(index));
    if (IsPropertySRGB(index) && IsLinear())
        value = LinearToGammaSpace(value);
    return value;
}

Vector4f ShaderPropertySheet::GetVectorValueInsRGBSpace(int index) const
{
    Vector4f value = GetVector(GetPropertyOffset(index));
    if (IsPropertySRGB(index) && IsLinear())
    {
        // Only x, y and z are converted, mirroring SetVector; w is stored and returned unchanged.
        value.x = LinearToGammaSpace(value.x);
        value.y = LinearToGammaSpace(value.y);
        value.z = LinearToGammaSpace(value.z);
    }
    return value;
}

// Points out at the sheet's own value bytes without copying, so the view is good only until the
// value buffer is resized or freed, and writing through it would change the sheet. A plain value
// has array size 0 and gives false. The element type is not checked, so the index must belong to a
// property whose type matches T.
template<typename T>
static bool MakeArrayView(const ShaderPropertySheet& sheet, int index, dynamic_array<T>& out)
{
    if (index < 0 || index >= sheet.GetPropertyCount())
        return false;
    unsigned count = sheet.GetPropertyArraySize(index);
    if (count == 0)
        return false;
    T* first = reinterpret_cast<T*>(const_cast<uint8_t*>(sheet.GetValueBufferData()) + sheet.GetPropertyOffset(index));
    out.assign_external(first, first + count);
    return true;
}

bool ShaderPropertySheet::FindFloatArray(int index, dynamic_array<float>& out) const
{
    return MakeArrayView(*this, index, out);
}

bool ShaderPropertySheet::FindVectorArray(int index, dynamic_array<Vector4f>& out) const
{
    return MakeArrayView(*this, index, out);
}

bool ShaderPropertySheet::FindMatrixArray(int index, dynamic_array<Matrix4x4f>& out) const
{
    return MakeArrayView(*this, index, out);
}

// ---------------------------------------------------------------------------------------------
// Adding and setting plain values

std::pair<int, int> ShaderPropertySheet::AddNewPropertyUninitialized(FastPropertyName name, PropertyType type,
                                                                     int byteSize, unsigned arrayCount,
                                                                     unsigned descFlags)
{
    // New values go at the end of the buffer, so the offsets already packed into other descriptors
    // stay correct.
    const size_t offset = m_Values.size();
    // Checked before anything is modified, so a refused add returns (-1, -1) and leaves the sheet
    // as it was.
    if (byteSize < 0 || offset + (size_t)byteSize > kMaxValueBufferSize)
    {
        // The offset field reaches 1 MiB; beyond it values would silently overlap.
        char text[256];
        snprintf(text, sizeof(text),
                 "Property (%s) cannot be added: the property sheet's value buffer would exceed %u bytes.",
                 name.GetName(), (unsigned)kMaxValueBufferSize);
        DebugStringToFile(text, 0, __FILE__, __LINE__, kLogModeError);
        return std::make_pair(-1, -1);
    }
    // The new entry goes at the end of its type's range, and each later bound moves up by one.
    // With bounds 0, 2, 5, 5, 5, 5, adding to the first type gives index 2 and bounds 0, 3, 6, 6,
    // 6, 6. Indices of later types taken before this call are now off by one.
    const int index = m_TypeBounds[type + 1];
    for (int t = type + 1; t <= kShaderPropTypeCount; ++t)
        ++m_TypeBounds[t];

    MakeOwned();
    m_Names.insert(m_Names.begin() + index, name);
    // One word packs the flags, the array count and the byte offset. A count of 0 marks a plain
    // value, which is how it is told apart from an array of one element.
    uint32_t desc = descFlags | ((arrayCount & kDescArraySizeMask) << kDescArraySizeShift) | (uint32_t)offset;
    m_Descs.insert(m_Descs.begin() + index, desc);
    // The new bytes are left unset; the caller has to write them, as the hash and the flat form
    // read the whole buffer.
    m_Values.resize_uninitialized(offset + (size_t)byteSize);
    return std::make_pair(index, (int)offset);
}

int ShaderPropertySheet::AddPlain(FastPropertyName name, PropertyType type, SetFlags flags)
{
    unsigned desc = 0;
    // The gamma flag is honoured only for floats and vectors, the types whose setters convert
    // between color spaces.
    if ((flags & kSetFlagGammaValue) && (type == kShaderPropFloat || type == kShaderPropVector))
        desc |= kDescGammaFlag;
    return AddNewPropertyUninitialized(name, type, kTypeByteSize[type], 0, desc).first;
}

// kSetFlagAddNew skips the search and appends, so the caller must know that the name is new;
// otherwise a second entry appears, which lookups by name do not reach. On an existing entry the
// gamma flag can be added here but is not taken away.
int ShaderPropertySheet::FindOrAddPlain(FastPropertyName name, PropertyType type, SetFlags flags)
{
    int index = (flags & kSetFlagAddNew) ? -1 : FindPropertyIndex(name, type);
    if (index < 0)
        return AddPlain(name, type, flags);
    if ((flags & kSetFlagGammaValue) && (type == kShaderPropFloat || type == kShaderPropVector))
        DescRef(index) |= kDescGammaFlag;
    return index;
}

void ShaderPropertySheet::SetFloat(FastPropertyName name, float value, SetFlags flags)
{
    int index = FindOrAddPlain(name, kShaderPropFloat, flags);
    if (index < 0)
        return;
    // The flag on the property decides, not the one in this call: once a float is marked as gamma,
    // later sets without the flag are converted too.
    if (IsPropertySRGB(index) && IsLinear())
        value = GammaToLinearSpace(value);
    memcpy(ValuePtr(GetPropertyOffset(index)), &value, sizeof(value));
}

void ShaderPropertySheet::SetVector(FastPropertyName name, const Vector4f& value, SetFlags flags)
{
    int index = FindOrAddPlain(name, kShaderPropVector, flags);
    if (index < 0)
        return;
    // Works on a copy because the caller's vector is const and x, y and z may need converting. The
    // w component is stored as given.
    Vector4f stored = value;
    if (IsPropertySRGB(index) && IsLinear())
    {
        stored.x = GammaToLinearSpace(stored.x);
        stored.y = GammaToLinearSpace(stored.y);
        stored.z = GammaToLinearSpace(stored.z);
    }
    memcpy(ValuePtr(GetPropertyOffset(index)), &stored, sizeof(stored));
}

// Changes one component. A missing vector is first created from initial, so the other three
// components have defined values.
void ShaderPropertySheet::SetVectorIndexed(FastPropertyName name, int component, float value,
                                           const Vector4f& initial, SetFlags flags)
{
    // The unsigned cast turns a negative component into a large number, so one comparison rejects
    // both ends.
    if ((unsigned)component > 3u)
        return;
    int index = (flags & kSetFlagAddNew) ? -1 : FindPropertyIndex(name, kShaderPropVector);
    if (index < 0)
    {
        // The search has already failed or was not wanted, so kSetFlagAddNew saves SetVector from
        // repeating it. Initial passes through the same gamma conversion as a whole vector.
        SetVector(name, initial, flags | kSetFlagAddNew);
        index = FindPropertyIndex(name, kShaderPropVector);
        // With kSetFlagAddNew the new vector is the last of its range.
        if (flags & kSetFlagAddNew)
            index = m_TypeBounds[kShaderPropVector + 1] - 1;
        if (index < 0)
            return;
    }
    else if (flags & kSetFlagGammaValue)
        DescRef(index) |= kDescGammaFlag;

    // Component 3 is left alone, as in SetVector. The write lands four bytes further per
    // component, so component 2 goes to offset + 8.
    if (component < 3 && IsPropertySRGB(index) && IsLinear())
        value = GammaToLinearSpace(value);
    memcpy(ValuePtr(GetPropertyOffset(index) + component * 4), &value, sizeof(value));
}

void ShaderPropertySheet::SetMatrix(FastPropertyName name, const Matrix4x4f& value, SetFlags flags)
{
    int index = FindOrAddPlain(name, kShaderPropMatrix, flags);
    if (index < 0)
        return;
    memcpy(ValuePtr(GetPropertyOffset(index)), &value, sizeof(value));
}

void ShaderPropertySheet::SetComputeBuffer(FastPropertyName name, ComputeBufferID buffer, SetFlags flags)
{
    int index = FindOrAddPlain(name, kShaderPropBuffer, flags);
    if (index < 0)
        return;
    memcpy(ValuePtr(GetPropertyOffset(index)), &buffer, sizeof(buffer));
}

// ---------------------------------------------------------------------------------------------
// Arrays

int ShaderPropertySheet::SetArrayProperty(FastPropertyName name, PropertyType type, const void* data,
                                          unsigned elementSize, unsigned count)
{
    // An empty array is refused; a stored count of 0 would read back as a plain value.
    if (count == 0 || elementSize == 0)
        return -1;
    int index = FindPropertyIndex(name, type);
    char text[256];
    if (index < 0)
    {
        // The first set fixes the array's size for the life of the entry, so the limit is applied
        // before the space is reserved.
        if (count > kMaxArraySize)
        {
            snprintf(text, sizeof(text), "Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).",
                     name.GetName(), (int)count, (int)kMaxArraySize);
            LogWarning(text);
            count = kMaxArraySize;
        }
        index = AddNewPropertyUninitialized(name, type, (int)(elementSize * count), count, 0).first;
        if (index < 0)
            return -1;
    }
    else
    {
        unsigned previous = GetPropertyArraySize(index);
        // An array cannot grow in place, because its bytes are followed by other values. With a
        // stored size of 4, a set of 6 elements writes the first 4. A set of 2 writes two, keeps
        // the stored size at 4 and leaves the last two elements as they were.
        if (count > previous)
        {
            snprintf(text, sizeof(text), "Property (%s) exceeds previous array size (%d vs %d). Cap to previous size.",
                     name.GetName(), (int)count, (int)previous);
            LogWarning(text);
            count = previous;
        }
        // A plain value holds one element of its type; never write past the bytes the property owns.
        unsigned elements = previous == 0 ? 1 : previous;
        // Checks bytes as well as counts, in case elementSize differs from the type's own size. An
        // array of 4 vectors owns 64 bytes; 3 elements of 64 bytes would need 192, so count
        // becomes 64 / 64 = 1.
        unsigned capacityBytes = elements * (unsigned)kTypeByteSize[type];
        if (elementSize * count > capacityBytes)
            count = capacityBytes / elementSize;
    }
    uint8_t* destination = ValuePtr(GetPropertyOffset(index));
    // Null data is a request for zeros, which also covers the unset bytes of an entry just added.
    if (data)
        memcpy(destination, data, (size_t)elementSize * count);
    else
        memset(destination, 0, (size_t)elementSize * count);
    return index;
}

// Reserves the full size up front, so that a short first SetArrayProperty does not fix the array
// at a smaller count. Ten vectors reserve 160 bytes. An entry that already exists is left
// untouched whatever its size, and the new bytes hold no defined values until they are set.
void ShaderPropertySheet::PreallocateArrayUninitialized(FastPropertyName name, PropertyType type, unsigned count)
{
    if (count == 0 || FindPropertyIndex(name, type) >= 0)
        return;
    if (count > kMaxArraySize)
    {
        char text[256];
        snprintf(text, sizeof(text), "Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).",
                 name.GetName(), (int)count, (int)kMaxArraySize);
        LogWarning(text);
        count = kMaxArraySize;
    }
    int elementSize = type == kShaderPropMatrix ? 64 : type == kShaderPropVector ? 16 : 4;
    AddNewPropertyUninitialized(name, type, elementSize * (int)count, count, 0);
}

// ---------------------------------------------------------------------------------------------
// Copies and blends

void ShaderPropertySheet::CopyVectorPropertyFrom(const ShaderPropertySheet& source, int sourceIndex)
{
    // The value is read in its stored form, and the flags are merged after SetVector. For a vector
    // new to this sheet, a gamma flag present earlier would make SetVector convert a value that is
    // already converted.
    FastPropertyName name = source.GetPropertyName(sourceIndex);
    Vector4f value = source.GetVector(source.GetPropertyOffset(sourceIndex));
    SetVector(name, value, kSetFlagNone);
    int index = FindPropertyIndex(name, kShaderPropVector);
    if (index >= 0)
        DescRef(index) |= source.m_Descs[sourceIndex] & (kDescGammaFlag | kDescTextureAuxFlag);
}

// Writes a blend of a and b into this sheet for the floats and vectors of a. Names found only in b
// are ignored, and a name missing from b counts as zero: with t = 0.25 and a value of 2 in a, the
// result is 0.75 * 2 = 1.5. Matrices, textures and buffers are not touched.
void ShaderPropertySheet::LerpProperties(const ShaderPropertySheet& a, const ShaderPropertySheet& b, float t)
{
    const bool linear = IsLinear();
    for (int i = a.GetTypeBegin(kShaderPropFloat); i < a.GetTypeEnd(kShaderPropFloat); ++i)
    {
        FastPropertyName name = a.GetPropertyName(i);
        float va = a.GetFloat(a.GetPropertyOffset(i));
        int bi = b.FindPropertyIndex(name, kShaderPropFloat);
        float vb = bi >= 0 ? b.GetFloat(b.GetPropertyOffset(bi)) : 0.0f;
        float r = (1.0f - t) * va + t * vb;
        // The blend runs on stored values, which are linear when linear color space is active.
        // SetFloat with the gamma flag expects gamma input and converts it again, so the result is
        // turned back first.
        if (a.IsPropertySRGB(i))
            SetFloat(name, linear ? LinearToGammaSpace(r) : r, kSetFlagGammaValue);
        else
            SetFloat(name, r, kSetFlagNone);
    }
    for (int i = a.GetTypeBegin(kShaderPropVector); i < a.GetTypeEnd(kShaderPropVector); ++i)
    {
        FastPropertyName name = a.GetPropertyName(i);
        Vector4f va = a.GetVector(a.GetPropertyOffset(i));
        int bi = b.FindPropertyIndex(name, kShaderPropVector);
        Vector4f vb = bi >= 0 ? b.GetVector(b.GetPropertyOffset(bi)) : Vector4f(0, 0, 0, 0);
        Vector4f r = va * (1.0f - t) + vb * t;
        if (a.IsPropertySRGB(i))
        {
            if (linear)
            {
                r.x = LinearToGammaSpace(r.x);
                r.y = LinearToGammaSpace(r.y);
                r.z = LinearToGammaSpace(r.z);
            }
            SetVector(name, r, kSetFlagGammaValue);
        }
        else
            SetVector(name, r, kSetFlagNone);
    }
}

// ---------------------------------------------------------------------------------------------
// Textures

int ShaderPropertySheet::AddTextureRaw(FastPropertyName name, const TextureProperty& value)
{
    // The offset is returned rather than the index, because callers go on to add companion
    // vectors, and those inserts can shift indices.
    std::pair<int, int> added = AddNewPropertyUninitialized(name, kShaderPropTexture, sizeof(TextureProperty), 0, 0);
    if (added.first < 0)
        return -1;
    memcpy(ValuePtr(added.second), &value, sizeof(value));
    return added.second;
}

// A new entry starts without links to companion vectors; SetAuxiliaryVector makes each link the
// first time a value is set for it.
int ShaderPropertySheet::FindOrCreateTextureWithoutAuxiliary(FastPropertyName name)
{
    int offset = FindTextureOffset(name);
    if (offset >= 0)
        return offset;
    return AddTextureRaw(name, TextureProperty());
}

// Creates the texture with its three companion vectors at neutral values: scale 1 and offset 0,
// texel size all ones, and default decode values. The texture's offset stays usable throughout,
// although each companion may grow the buffer.
int ShaderPropertySheet::AddTextureFromInfo(FastPropertyName name, TextureDimension declaredDimension,
                                            int32_t defaultTextureName)
{
    TextureProperty value;
    value.texEnv = ZazovoDor::TexEnv(declaredDimension, defaultTextureName);
    int offset = AddTextureRaw(name, value);
    if (offset < 0)
        return -1;
    SetTextureScaleOffsetValue(offset, name, Vector4f(1, 1, 0, 0));
    SetTextureTexelSizeValue(offset, name, Vector4f(1, 1, 1, 1));
    SetTextureHDRDecodeValue(offset, name, GetTextureDecodeValues(0, 0));
    return offset;
}

// The defaults apply only on creation. A texture found here may still lack companions if it was
// first added without them.
int ShaderPropertySheet::GetOrCreateTextureProperty(FastPropertyName name)
{
    int offset = FindTextureOffset(name);
    if (offset >= 0)
        return offset;
    return AddTextureFromInfo(name);
}

// Writes a companion vector, linking it to the texture on first use. The value is copied as it is,
// with no gamma conversion.
void ShaderPropertySheet::SetAuxiliaryVector(int textureOffset, FastPropertyName textureName, int which,
                                             const Vector4f& value)
{
    int32_t relative;
    memcpy(&relative, ValuePtr(textureOffset) + offsetof(TextureProperty, scaleOffsetIndex) + which * 4, 4);
    if (relative < 0)
    {
        std::string auxName = std::string(textureName.GetName()) + kAuxSuffix[which];
        FastPropertyName vectorName(auxName.c_str());
        // A vector with the companion's name may already have been set directly; it is adopted and
        // flagged instead of being added a second time.
        int index = FindPropertyIndex(vectorName, kShaderPropVector);
        if (index >= 0)
            DescRef(index) |= kDescTextureAuxFlag;
        else
        {
            index = AddNewPropertyUninitialized(vectorName, kShaderPropVector, sizeof(Vector4f), 0,
                                                kDescTextureAuxFlag)
                        .first;
            if (index < 0)
                return;
        }
        // The link counts from the start of the vector range, so inserts into earlier types do not
        // break it. If vectors start at 3 and the companion is at 5, the link is 2; after a float
        // is added they start at 4, and 4 + 2 = 6 is the same vector. New vectors go at the end of
        // the range, which leaves existing links alone.
        relative = index - m_TypeBounds[kShaderPropVector];
        // The texture is looked up again here because adding the vector may have moved the value
        // buffer.
        TextureProperty& tp = *reinterpret_cast<TextureProperty*>(ValuePtr(textureOffset));
        AuxIndexRef(tp, which) = relative;
    }
    int vectorIndex = m_TypeBounds[kShaderPropVector] + relative;
    // Guards against a link that points past the vector range; nothing is written then.
    if (vectorIndex >= m_TypeBounds[kShaderPropVector + 1])
        return;
    memcpy(ValuePtr(GetPropertyOffset(vectorIndex)), &value, sizeof(value));
}

void ShaderPropertySheet::SetTextureScaleOffsetValue(int textureOffset, FastPropertyName textureName,
                                                     const Vector4f& value)
{
    SetAuxiliaryVector(textureOffset, textureName, kAuxScaleOffset, value);
}

void ShaderPropertySheet::SetTextureTexelSizeValue(int textureOffset, FastPropertyName textureName,
                                                   const Vector4f& value)
{
    SetAuxiliaryVector(textureOffset, textureName, kAuxTexelSize, value);
}

void ShaderPropertySheet::SetTextureHDRDecodeValue(int textureOffset, FastPropertyName textureName,
                                                   const Vector4f& value)
{
    SetAuxiliaryVector(textureOffset, textureName, kAuxHDRDecode, value);
}

// Snaps almost neutral values to exact ones, so rounding noise does not alter the bytes that
// ComputeHash reads. Both parts of a pair must be close: scale (1.0000005, 1) becomes (1, 1), but
// (1.0000005, 2) is kept.
void ShaderPropertySheet::UpdateTextureST(int textureOffset, FastPropertyName textureName, float scaleX,
                                          float scaleY, float offsetX, float offsetY)
{
    if (std::fabs(scaleX - 1.0f) <= 1e-6f && std::fabs(scaleY - 1.0f) <= 1e-6f)
        scaleX = scaleY = 1.0f;
    if (std::fabs(offsetX) <= 1e-6f && std::fabs(offsetY) <= 1e-6f)
        offsetX = offsetY = 0.0f;
    SetTextureScaleOffsetValue(textureOffset, textureName, Vector4f(scaleX, scaleY, offsetX, offsetY));
}

void ShaderPropertySheet::UpdateTextureInfo(int textureOffset, FastPropertyName textureName,
                                            const ShaderTextureInfo* texture, bool scaled)
{
    // This reference may be used only before the companion setters below, since they can add a
    // vector and move the buffer.
    TextureProperty& tp = *reinterpret_cast<TextureProperty*>(ValuePtr(textureOffset));
    // Null unbinds the texture but keeps the entry, resetting texel size and decode values to the
    // neutral ones used at creation.
    if (texture == nullptr)
    {
        tp.texEnv.m_TextureID = TextureID();
        tp.texEnv.m_TexDim = 0;
        SetTextureTexelSizeValue(textureOffset, textureName, Vector4f(1, 1, 1, 1));
        SetTextureHDRDecodeValue(textureOffset, textureName, GetTextureDecodeValues(0, 0));
        return;
    }
    tp.texEnv.SetTextureInfo(scaled ? texture->textureID : texture->unscaledTextureID, texture->dimension,
                             textureName);
    // Width and height must come from the same choice as the texture ID above: GPU size for the
    // scaled texture, data size for the unscaled one.
    const int width = scaled ? texture->gpuWidth : texture->dataWidth;
    const int height = scaled ? texture->gpuHeight : texture->dataHeight;
    SetTextureTexelSizeValue(textureOffset, textureName,
                             Vector4f(texture->texelSizeX, texture->texelSizeY, (float)width, (float)height));
    // Outside linear color space, 0 is passed in place of the texture's own color space.
    SetTextureHDRDecodeValue(textureOffset, textureName,
                             GetTextureDecodeValues(texture->usageMode, IsLinear() ? texture->colorSpace : 0));
}

void ShaderPropertySheet::SetTexture(FastPropertyName name, const ShaderTextureInfo* texture)
{
    int offset = GetOrCreateTextureProperty(name);
    if (offset >= 0)
        UpdateTextureInfo(offset, name, texture, true);
}

void ShaderPropertySheet::SetTextureUnscaled(FastPropertyName name, const ShaderTextureInfo* texture,
                                             const Vector2f& scale, const Vector2f& offsetST)
{
    int offset = GetOrCreateTextureProperty(name);
    if (offset < 0)
        return;
    UpdateTextureInfo(offset, name, texture, false);
    UpdateTextureST(offset, name, scale.x, scale.y, offsetST.x, offsetST.y);
}

void ShaderPropertySheet::SetTextureWithPlacement(FastPropertyName name, const ShaderTextureInfo* texture,
                                                  const Vector2f& scale, const Vector2f& offsetST)
{
    int offset = GetOrCreateTextureProperty(name);
    if (offset < 0)
        return;
    UpdateTextureInfo(offset, name, texture, true);
    UpdateTextureST(offset, name, scale.x, scale.y, offsetST.x, offsetST.y);
}

// Leaves out only the scale/offset vector when the texture is new; UpdateTextureInfo still creates
// the texel size and HDR companions.
void ShaderPropertySheet::SetTextureWithNoScaleAndOffset(FastPropertyName name, const ShaderTextureInfo* texture)
{
    int offset = FindOrCreateTextureWithoutAuxiliary(name);
    if (offset >= 0)
        UpdateTextureInfo(offset, name, texture, true);
}

// Binds an ID and dimension and nothing else. Companions that already exist keep their old values.
void ShaderPropertySheet::SetTextureWithNoAuxiliaryProperties(FastPropertyName name, TextureID id,
                                                              TextureDimension dimension)
{
    int offset = FindOrCreateTextureWithoutAuxiliary(name);
    if (offset < 0)
        return;
    TextureProperty& tp = *reinterpret_cast<TextureProperty*>(ValuePtr(offset));
    tp.texEnv.SetTextureInfo(id, dimension, name);
}

void ShaderPropertySheet::SetTextureWithExplicitSize(FastPropertyName name, TextureID id, int width, int height,
                                                     float texelX, float texelY)
{
    int offset = GetOrCreateTextureProperty(name);
    if (offset < 0)
        return;
    TextureProperty& tp = *reinterpret_cast<TextureProperty*>(ValuePtr(offset));
    // ID 0 means no texture: width, height and texel arguments are ignored and the neutral texel
    // size is stored.
    if (id.m_ID == 0)
    {
        tp.texEnv.SetTextureInfo(TextureID(), 0, name);
        SetTextureTexelSizeValue(offset, name, Vector4f(1, 1, 1, 1));
    }
    else
    {
        tp.texEnv.SetTextureInfo(id, kTexDim2D, name);
        SetTextureTexelSizeValue(offset, name, Vector4f(texelX, texelY, (float)width, (float)height));
    }
    SetTextureHDRDecodeValue(offset, name, GetTextureDecodeValues(0, 0));
}

// Texel size and decode values are taken from the reference as already computed, unlike
// UpdateTextureInfo, which derives them. A null reference or ID 0 unbinds the texture.
void ShaderPropertySheet::SetTextureFromTextureRef(FastPropertyName name, const TextureRef* ref)
{
    int offset = GetOrCreateTextureProperty(name);
    if (offset < 0)
        return;
    TextureProperty& tp = *reinterpret_cast<TextureProperty*>(ValuePtr(offset));
    if (ref == nullptr || ref->textureID.m_ID == 0)
    {
        tp.texEnv.SetTextureInfo(TextureID(), 0, name);
        SetTextureTexelSizeValue(offset, name, Vector4f(1, 1, 1, 1));
        SetTextureHDRDecodeValue(offset, name, GetTextureDecodeValues(0, 0));
        return;
    }
    tp.texEnv.SetTextureInfo(ref->textureID, ref->dimension, name);
    SetTextureTexelSizeValue(offset, name, ref->texelSize);
    SetTextureHDRDecodeValue(offset, name, ref->decodeValues);
}

void ShaderPropertySheet::SetTextureProperty(FastPropertyName name, const TextureProperty& value)
{
    int offset = GetOrCreateTextureProperty(name);
    if (offset >= 0)
        memcpy(ValuePtr(offset), &value, sizeof(value));
}

void ShaderPropertySheet::SetTextureScaleAndOffset(FastPropertyName name, const Vector2f& scale,
                                                   const Vector2f& offsetST)
{
    int offset = GetOrCreateTextureProperty(name);
    if (offset >= 0)
        UpdateTextureST(offset, name, scale.x, scale.y, offsetST.x, offsetST.y);
}

void ShaderPropertySheet::SetTextureScaleAndOffsetIndexed(FastPropertyName name, int component, float value)
{
    if ((unsigned)component > 3u)
        return;
    int offset = GetOrCreateTextureProperty(name);
    if (offset < 0)
        return;
    const TextureProperty& tp = GetTexture(offset);
    // Starts from the neutral value and takes the stored vector when one is linked. Setting
    // component 2 to 0.5 on a texture without one therefore gives (1, 1, 0.5, 0).
    Vector4f st(1, 1, 0, 0);
    if (tp.scaleOffsetIndex >= 0)
    {
        int vectorIndex = m_TypeBounds[kShaderPropVector] + tp.scaleOffsetIndex;
        if (vectorIndex < m_TypeBounds[kShaderPropVector + 1])
            st = GetVector(GetPropertyOffset(vectorIndex));
    }
    st[component] = value;
    UpdateTextureST(offset, name, st.x, st.y, st.z, st.w);
}

void ShaderPropertySheet::CopyTextureWithAuxiliaryPropertiesFrom(FastPropertyName name,
                                                                 const ShaderPropertySheet& source)
{
    int sourceOffset = source.FindTextureOffset(name);
    if (sourceOffset < 0)
        return;
    const TextureProperty sourceValue = source.GetTexture(sourceOffset);
    int offset = FindOrCreateTextureWithoutAuxiliary(name);
    if (offset < 0)
        return;
    // Only texEnv is taken over. The source's links count from the source's vector range and could
    // name other vectors here, so the companions are copied by name below.
    TextureProperty copy;
    copy.texEnv = sourceValue.texEnv;
    memcpy(ValuePtr(offset), &copy, sizeof(copy));
    const int32_t auxIndices[3] = {sourceValue.scaleOffsetIndex, sourceValue.texelSizeIndex,
                                   sourceValue.hdrDecodeIndex};
    for (int which = 0; which < 3; ++which)
    {
        if (auxIndices[which] < 0)
            continue;
        int sourceIndex = source.m_TypeBounds[kShaderPropVector] + auxIndices[which];
        // The link is checked against the source's range before it is used as an index.
        if (sourceIndex < source.m_TypeBounds[kShaderPropVector + 1])
            CopyVectorPropertyFrom(source, sourceIndex);
    }
}

// ---------------------------------------------------------------------------------------------
// Hashes and the flat form

void ShaderPropertySheet::ComputeHash()
{
    const int n = GetPropertyCount();
    if (n == 0)
    {
        m_Hash = m_LayoutHash = 0;
        return;
    }
    // The hashes are chained: names seed the descriptors, and that layout hash seeds the values.
    // Equal layouts with different values thus share m_LayoutHash but should differ in m_Hash.
    // Descriptors hold offsets, so adding a float then a vector (offsets 0 and 4) gives another
    // layout than the reverse order (16 and 0).
    uint32_t h1 = MurmurHash2A(m_Names.data(), n * 4, kHashSeed);
    m_LayoutHash = MurmurHash2A(m_Descs.data(), n * 4, h1);
    m_Hash = MurmurHash2A(m_Values.data(), (int)m_Values.size(), m_LayoutHash);
}

unsigned ShaderPropertySheet::GetSerializeSize() const
{
    // Consists of 24 bytes of type bounds, 4 for each name, 4 for each descriptor, the values, and
    // 8 for the two hashes. One float and one vector take 32 + 16 + 20 = 68 bytes.
    return 32u + 8u * (unsigned)GetPropertyCount() + (unsigned)m_Values.size();
}

// The destination must hold GetSerializeSize() bytes. The hashes are written as they stand,
// without being recomputed.
void ShaderPropertySheet::SerializeTo(unsigned char* destination) const
{
    const size_t n = (size_t)GetPropertyCount();
    unsigned char* p = destination;
    memcpy(p, m_TypeBounds, sizeof(m_TypeBounds));
    p += sizeof(m_TypeBounds);
    if (n)
    {
        memcpy(p, m_Names.data(), n * 4);
        p += n * 4;
        memcpy(p, m_Descs.data(), n * 4);
        p += n * 4;
    }
    if (!m_Values.empty())
        memcpy(p, m_Values.data(), m_Values.size());
    p += m_Values.size();
    memcpy(p, &m_Hash, 4);
    memcpy(p + 4, &m_LayoutHash, 4);
}

// Uses the block in place: on success the arrays are views into buffer, which must stay alive and
// unchanged until the sheet is cleared, refilled or made to own its data. The old contents are
// dropped first, so a refused block leaves an empty sheet.
bool ShaderPropertySheet::SerializeFromExternal(unsigned char* buffer, unsigned size)
{
    m_Names.clear();
    m_Descs.clear();
    m_Values.clear();
    memset(m_TypeBounds, 0, sizeof(m_TypeBounds));
    m_Hash = m_LayoutHash = 0;

    int32_t bounds[kShaderPropTypeCount + 1];
    bool valid = buffer != nullptr && size >= 32;
    if (valid)
    {
        memcpy(bounds, buffer, sizeof(bounds));
        // Bounds that start at 0 and never fall also rule out a negative count. The size limit
        // then ensures that names and descriptors fit before any of them is read.
        valid = bounds[0] == 0;
        for (int t = 0; valid && t < kShaderPropTypeCount; ++t)
            valid = bounds[t + 1] >= bounds[t];
        valid = valid && (size_t)bounds[kShaderPropTypeCount] <= (size - 32) / 8;
    }
    if (!valid)
    {
        DebugStringToFile("Property sheet block is malformed and was not used.", 0, __FILE__, __LINE__,
                          kLogModeError);
        return false;
    }
    const size_t n = (size_t)bounds[kShaderPropTypeCount];
    // What is left after the fixed 32 bytes and 8 per property is the value block: 68 bytes with 2
    // properties leave 68 - 32 - 16 = 20.
    const size_t valueSize = size - 32 - 8 * n;
    // Every value must lie inside the value block.
    const unsigned char* descBytes = buffer + 24 + 4 * n;
    int type = 0;
    for (size_t i = 0; i < n; ++i)
    {
        // A loop rather than a single step, because types without properties have equal bounds and
        // must be skipped. It ends in time, as i is below the last bound.
        while ((int32_t)i >= bounds[type + 1])
            ++type;
        uint32_t desc;
        memcpy(&desc, descBytes + 4 * i, 4);
        size_t elements = (desc >> kDescArraySizeShift) & kDescArraySizeMask;
        // A count of 0 still takes one element. A vector at offset 4 ends at 4 + 16 = 20, which
        // just fits a 20-byte value block.
        size_t end = (size_t)(desc & kDescOffsetMask) + (elements ? elements : 1) * (size_t)kTypeByteSize[type];
        if (end > valueSize)
        {
            DebugStringToFile("Property sheet block is malformed and was not used.", 0, __FILE__, __LINE__,
                              kLogModeError);
            return false;
        }
    }
    // Members are filled only after each descriptor has passed, so an early return cannot leave
    // bounds without matching arrays.
    memcpy(m_TypeBounds, bounds, sizeof(bounds));
    FastPropertyName* names = reinterpret_cast<FastPropertyName*>(buffer + 24);
    uint32_t* descs = reinterpret_cast<uint32_t*>(buffer + 24 + 4 * n);
    uint8_t* values = buffer + 24 + 8 * n;
    m_Names.assign_external(names, names + n);
    m_Descs.assign_external(descs, descs + n);
    m_Values.assign_external(values, values + valueSize);
    memcpy(&m_Hash, values + valueSize, 4);
    memcpy(&m_LayoutHash, values + valueSize + 4, 4);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Pass context

ShaderPassContext::ShaderPassContext()
    : contextWord(0), properties(kMemShader), commandBufferFlag(true), jobifiedRendering(false)
{
}

// The property values are copied into storage owned by this context, so the copy does not depend
// on a flat block that the other sheet may be viewing.
void ShaderPassContext::CopyFrom(const ShaderPassContext& other)
{
    contextWord = other.contextWord;
    keywordSet = other.keywordSet;
    properties.CopyFrom(other.properties);
    commandBufferFlag = other.commandBufferFlag;
    jobifiedRendering = other.jobifiedRendering;
}

// A repeated call keeps the existing context and its contents. The pointer is null before the
// first call and after cleanup.
void ShaderPassContextInitialize()
{
    if (g_SharedPassContext == nullptr)
        g_SharedPassContext = OSTRA_NEW(ShaderPassContext, kMemShader)();
}

void ShaderPassContextCleanup()
{
    OSTRA_DELETE(g_SharedPassContext, kMemShader);
    // Resetting the pointer lets ShaderPassContextInitialize create a new context later; it
    // allocates only when the pointer is null.
    g_SharedPassContext = nullptr;
}
