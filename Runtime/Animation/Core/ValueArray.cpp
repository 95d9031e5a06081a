/*
 * Builds, copies and blends arrays of animation values split into bool, int, float, position,
 * quaternion and scale parts, along with the masks and weights that run parallel to them. A
 * constant lists typed entries, and an entry's index points into the part for its kind, so the
 * counts taken from one constant size its value array, mask and weight alike. A blend runs begin,
 * one node call per input, then end: the mask records which values have been touched and the
 * weights gather what was added. Layering, subtracting and loop correction work on the same parts
 * under a mask. Masks are processed eight flags to a 64-bit word. The keyword table at the end is
 * separate and is built once, on first use.
 */
#include "Runtime/Animation/Core/ValueArray.h"

#include <assert.h>
#include <math.h>
#include <string.h>

#include <mutex>
#include <type_traits>

#include "Runtime/Animation/Core/Crc32.h"
#include "Runtime/Animation/Core/FastMath.h"

namespace trelim
{
namespace
{
// One counter per storage part, not per value type: bools and triggers are both counted in
// boolCount. While a constant is being built the same counters serve as the next free index of
// each part.
struct KindCounts
{
    uint32_t boolCount = 0, intCount = 0, floatCount = 0, positionCount = 0, quaternionCount = 0, scaleCount = 0;
};

// The storage counter of a type, null for types without storage.
uint32_t* CounterOf(KindCounts& counts, uint32_t type)
{
    switch (type)
    {
        case kValueFloat: return &counts.floatCount;
        case kValueInt: return &counts.intCount;
        case kValueBool:
        // A trigger takes its slot from the bool part, so a bool followed by a trigger gets
        // indices 0 and 1 in the same part.
        case kValueTrigger: return &counts.boolCount;
        case kValuePosition: return &counts.positionCount;
        case kValueQuaternion: return &counts.quaternionCount;
        case kValueScale: return &counts.scaleCount;
        default: return nullptr;
    }
}

// Sizes the parts of a value array or shadow. A null constant, or one without entries, gives zero
// for each kind, so the Create functions then make a record with empty parts instead of failing.
KindCounts CountKinds(const ValueArrayConstant* constant)
{
    KindCounts counts;
    if (constant == nullptr || constant->m_ValueArray.IsNull())
        return counts;
    // Entries whose type has no storage are passed over; they occupy a place in the constant but
    // none in any part.
    for (uint32_t i = 0; i < constant->m_Count; ++i)
        if (uint32_t* counter = CounterOf(counts, constant->m_ValueArray[i].m_Type))
            ++*counter;
    return counts;
}

// For a part that has no place in the record's block, so that a non-null pointer must be an
// allocation of its own. DestroyShadow uses it for the bool part.
template<class T>
void ReleasePart(OffsetPtr<T>& part, memory::Allocator& allocator)
{
    if (!part.IsNull())
        allocator.Deallocate(part.Get());
}

// Records made by the Create functions below hold their parts in their own allocation: the parts'
// 32-bit offsets then reach them whatever the allocator (separate heap blocks on a 64-bit host may lie
// further apart). Records other code assembled keep parts of their own, which Destroy frees.
struct BlockLayout
{
    // The end of what has been laid out so far, counted from the start of the record. It starts at
    // the record's own size, so parts follow the record.
    size_t size;
    explicit BlockLayout(size_t recordSize) : size(recordSize) {}
    size_t Add(size_t bytes, size_t align)
    {
        // Rounds up to the next multiple of align before placing the part: at size 13 with align
        // 8, (13 + 7) / 8 * 8 gives 16, so the part starts at 16. A part of zero bytes still gets
        // an offset and may still add this padding.
        size = (size + align - 1) / align * align;
        const size_t at = size;
        size += bytes;
        return at;
    }
};

// Fills one part inside a block that is already allocated. The count is stored even when it is
// zero, but the pointer then stays as the record's constructor left it, so an empty part does not
// point at its neighbour's bytes.
template<class T>
void PlacePart(uint32_t& count, OffsetPtr<T>& part, uint32_t wanted, const T& value, uint8_t* block, size_t at)
{
    count = wanted;
    if (wanted == 0)
        return;
    T* elements = (T*)(block + at);
    // The block is raw memory, so each element is constructed in place as a copy of value, not
    // assigned.
    for (uint32_t i = 0; i < wanted; ++i)
        new (elements + i) T(value);
    part = elements;
}

// Frees a part unless it sits where its record's own block holds it.
template<class T>
void ReleasePartOutside(OffsetPtr<T>& part, const void* record, size_t at, memory::Allocator& allocator)
{
    // Ownership is told by address alone: a part at record + at belongs to the block and goes with
    // it. The offset must therefore come from the same counts the record was created with;
    // changing a count between Create and Destroy would make an inner part look like a separate
    // allocation.
    if (!part.IsNull() && (const void*)part.Get() != (const uint8_t*)record + at)
        allocator.Deallocate(part.Get());
}

// Byte offsets of the parts from the start of the record, with size the length of the whole block.
struct ValueArrayOffsets
{
    size_t size, boolAt, intAt, floatAt, positionAt, quaternionAt, scaleAt;
};

// Called by both CreateValueArray and DestroyValueArray, which must agree on the offsets, so order
// and alignment are changed here for both at once. For a record of, say, 96 bytes with 3 bools and
// 2 ints, boolAt is 96, the end at 99 rounds up to intAt 100, and floatAt is 108.
ValueArrayOffsets LayOutValueArray(uint32_t bools, uint32_t ints, uint32_t floats, uint32_t positions, uint32_t quaternions, uint32_t scales)
{
    BlockLayout layout(sizeof(ValueArray));
    ValueArrayOffsets o;
    o.boolAt = layout.Add(bools * sizeof(bool), 1);
    o.intAt = layout.Add(ints * sizeof(int32_t), 4);
    o.floatAt = layout.Add(floats * sizeof(float), 4);
    // The block itself is requested with alignment 8, so an offset that is a multiple of 8 gives
    // an address aligned to 8 as well.
    o.positionAt = layout.Add(positions * sizeof(math::_float3), 8);
    o.quaternionAt = layout.Add(quaternions * sizeof(math::_float4), 8);
    o.scaleAt = layout.Add(scales * sizeof(math::_float3), 8);
    o.size = layout.size;
    return o;
}

// Where the entries start behind a constant's record. Zero bytes are added just to get the rounded
// offset, which NewValueArrayConstant uses to place the entries and DestroyValueArrayConstant uses
// to recognise them.
size_t ValueConstantsAt()
{
    return BlockLayout(sizeof(ValueArrayConstant)).Add(0, alignof(ValueConstant) > 4 ? alignof(ValueConstant) : 4);
}

// A constant of `count` entries and its entries in one block; null when the allocator has no room.
ValueArrayConstant* NewValueArrayConstant(uint32_t count, memory::Allocator& allocator)
{
    const size_t at = ValueConstantsAt();
    void* block = allocator.Allocate(at + (size_t)count * sizeof(ValueConstant), 8);
    if (block == nullptr)
        return nullptr;
    ValueArrayConstant* constant = new (block) ValueArrayConstant();
    constant->m_Count = count;
    if (count > 0)
    {
        ValueConstant* entries = (ValueConstant*)((uint8_t*)block + at);
        // Entries start out default constructed; the callers then overwrite type and index, or the
        // whole entry. Whatever a caller does not write keeps its constructed value.
        for (uint32_t i = 0; i < count; ++i)
            new (entries + i) ValueConstant();
        constant->m_ValueArray = entries;
    }
    return constant;
}

// The shadow's record, then its int, float, position, quaternion and scale parts (it keeps no bool part).
template<class T>
size_t LayOutShadow(uint32_t ints, uint32_t floats, uint32_t positions, uint32_t quaternions, uint32_t scales, size_t (&at)[5])
{
    // Offsets come back in a fixed order: int 0, float 1, position 2, quaternion 3, scale 4.
    // CreateShadow and DestroyShadow index at[] by these places, so a change of order has to be
    // made in all three. The elements are T whatever the kind: a position takes one flag or one
    // weight, not one per axis.
    BlockLayout layout(sizeof(ValueArrayShadow<T>));
    const uint32_t counts[5] = {ints, floats, positions, quaternions, scales};
    for (int i = 0; i < 5; ++i)
        at[i] = layout.Add(counts[i] * sizeof(T), alignof(T));
    return layout.size;
}

// Makes a mask (T is bool) or a weight (T is float) with each element set to value. Its counts
// come from the same CountKinds as those of CreateValueArray, so index i of a part means the same
// value in the array, its mask and its weight. Returns null when the allocation fails.
template<class T>
ValueArrayShadow<T>* CreateShadow(const ValueArrayConstant* constant, const T& value, memory::Allocator& allocator)
{
    const KindCounts counts = CountKinds(constant);
    size_t at[5];
    const size_t size = LayOutShadow<T>(counts.intCount, counts.floatCount, counts.positionCount, counts.quaternionCount, counts.scaleCount, at);
    uint8_t* block = (uint8_t*)allocator.Allocate(size, 8);
    if (block == nullptr)
        return nullptr;
    ValueArrayShadow<T>* shadow = new (block) ValueArrayShadow<T>();
    PlacePart(shadow->m_IntCount, shadow->m_IntValues, counts.intCount, value, block, at[0]);
    PlacePart(shadow->m_FloatCount, shadow->m_FloatValues, counts.floatCount, value, block, at[1]);
    PlacePart(shadow->m_PositionCount, shadow->m_PositionValues, counts.positionCount, value, block, at[2]);
    PlacePart(shadow->m_QuaternionCount, shadow->m_QuaternionValues, counts.quaternionCount, value, block, at[3]);
    PlacePart(shadow->m_ScaleCount, shadow->m_ScaleValues, counts.scaleCount, value, block, at[4]);
    return shadow;
}

template<class T>
void DestroyShadow(ValueArrayShadow<T>* shadow, memory::Allocator& allocator)
{
    if (shadow == nullptr)
        return;
    size_t at[5];
    // The offsets are worked out from the counts while the record still exists; the checks below
    // compare the part pointers against them.
    LayOutShadow<T>(shadow->m_IntCount, shadow->m_FloatCount, shadow->m_PositionCount, shadow->m_QuaternionCount, shadow->m_ScaleCount, at);
    // The layout reserves no room for bool elements, so a bool part can be present only as a
    // separate allocation.
    ReleasePart(shadow->m_BoolValues, allocator);
    ReleasePartOutside(shadow->m_IntValues, shadow, at[0], allocator);
    ReleasePartOutside(shadow->m_FloatValues, shadow, at[1], allocator);
    ReleasePartOutside(shadow->m_PositionValues, shadow, at[2], allocator);
    ReleasePartOutside(shadow->m_QuaternionValues, shadow, at[3], allocator);
    ReleasePartOutside(shadow->m_ScaleValues, shadow, at[4], allocator);
    // The block goes last, because the part pointers read above are fields of this record and
    // parts created with it lie inside it.
    allocator.Deallocate(shadow);
}

// Loops over several parts run to the smallest count, so parts of unequal length are handled over
// the stretch they share and the rest stays untouched.
inline uint32_t Least(uint32_t a, uint32_t b) { return a < b ? a : b; }
inline uint32_t Least(uint32_t a, uint32_t b, uint32_t c) { return Least(Least(a, b), c); }
} // namespace

// Fills in a record the caller already has, giving it count entries of one type. The entries are a
// separate allocation here, unlike in the Create functions, so they have to be released apart from
// the record, as DestroyValueArrayConstant does when it finds them outside the block.
void SetupValueArrayConstant(ValueArrayConstant* constant, ValueType type, uint32_t count, memory::Allocator& allocator)
{
    constant->m_Count = count;
    ValueConstant none;
    none.m_Type = kValueNone;
    ValueConstant* entries = memory::ConstructArray<ValueConstant>(allocator, count, none, 4);
    for (uint32_t i = 0; i < count && entries != nullptr; ++i)
    {
        entries[i].m_Type = type;
        entries[i].m_Index = i;
    }
    constant->m_ValueArray = entries;
}

// All entries share one type and hence one part, so an entry's index within the part equals its
// place in the constant.
ValueArrayConstant* CreateValueArrayConstant(ValueType type, uint32_t count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = NewValueArrayConstant(count, allocator);
    for (uint32_t i = 0; constant != nullptr && i < count; ++i)
    {
        constant->m_ValueArray[i].m_Type = type;
        constant->m_ValueArray[i].m_Index = i;
    }
    return constant;
}

// Gives each entry the next free index of the part its type is stored in. The types float, bool,
// float, trigger get the indices 0, 0, 1, 1: the floats count among themselves, and the trigger
// follows the bool.
ValueArrayConstant* CreateValueArrayConstant(const uint32_t* types, uint32_t count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = NewValueArrayConstant(count, allocator);
    if (constant == nullptr)
        return nullptr;
    ValueConstant* entries = constant->m_ValueArray.Get();
    KindCounts counts;
    for (uint32_t i = 0; i < count && entries != nullptr; ++i)
    {
        entries[i].m_Type = types[i];
        // The index is the counter before it is raised, so each part starts at 0. A type without
        // storage has no counter, and its entry keeps the index it was constructed with.
        if (uint32_t* counter = CounterOf(counts, types[i]))
            entries[i].m_Index = (*counter)++;
    }
    constant->m_ValueArray = entries;
    return constant;
}

// Copies the first count entries with their types and indices as they are. The caller picks count
// and must keep it within the entries source holds, as source's own count is not consulted.
// Without a source, or with one that has no entries, the new entries stay default constructed.
ValueArrayConstant* CreateValueArrayConstantCopy(const ValueArrayConstant* source, uint32_t count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = NewValueArrayConstant(count, allocator);
    if (constant != nullptr && count > 0 && source != nullptr && !source->m_ValueArray.IsNull())
        memcpy(constant->m_ValueArray.Get(), source->m_ValueArray.Get(), count * sizeof(ValueConstant));
    return constant;
}

// Accepts null. Takes constants made by the Create functions and ones whose entries were allocated
// apart, provided record and entries came from the allocator passed in.
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    ReleasePartOutside(constant->m_ValueArray, constant, ValueConstantsAt(), allocator);
    allocator.Deallocate(constant);
}

// Makes the record and its parts in one allocation and starts each value at a neutral state:
// false, zero, zero position, identity rotation and unit scale. Returns null when the allocator
// gives no memory.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    const KindCounts counts = CountKinds(constant);
    const ValueArrayOffsets o = LayOutValueArray(counts.boolCount, counts.intCount, counts.floatCount, counts.positionCount,
                                                 counts.quaternionCount, counts.scaleCount);
    uint8_t* block = (uint8_t*)allocator.Allocate(o.size, 8);
    if (block == nullptr)
        return nullptr;
    ValueArray* values = new (block) ValueArray();
    PlacePart(values->m_BoolCount, values->m_BoolValues, counts.boolCount, false, block, o.boolAt);
    PlacePart(values->m_IntCount, values->m_IntValues, counts.intCount, (int32_t)0, block, o.intAt);
    PlacePart(values->m_FloatCount, values->m_FloatValues, counts.floatCount, 0.0f, block, o.floatAt);
    PlacePart(values->m_PositionCount, values->m_PositionValues, counts.positionCount, math::_float3(0.0f, 0.0f, 0.0f), block, o.positionAt);
    // The identity rotation, not four zeros: a zero quaternion is no rotation and has no direction
    // to normalize to.
    PlacePart(values->m_QuaternionCount, values->m_QuaternionValues, counts.quaternionCount, math::_float4(0.0f, 0.0f, 0.0f, 1.0f), block,
              o.quaternionAt);
    math::_float3 unit(1.0f, 1.0f, 1.0f);
    // The three-argument constructor is not given the fourth component, so it is set here to make
    // the whole vector ones.
    unit.w = 1.0f;
    PlacePart(values->m_ScaleCount, values->m_ScaleValues, counts.scaleCount, unit, block, o.scaleAt);
    return values;
}

// Works the layout out again from the counts stored in the record, so those must still be the
// counts it was created with. Parts found elsewhere are freed one by one before the block.
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator)
{
    if (values == nullptr)
        return;
    const ValueArrayOffsets o = LayOutValueArray(values->m_BoolCount, values->m_IntCount, values->m_FloatCount, values->m_PositionCount,
                                                 values->m_QuaternionCount, values->m_ScaleCount);
    ReleasePartOutside(values->m_BoolValues, values, o.boolAt, allocator);
    ReleasePartOutside(values->m_IntValues, values, o.intAt, allocator);
    ReleasePartOutside(values->m_FloatValues, values, o.floatAt, allocator);
    ReleasePartOutside(values->m_PositionValues, values, o.positionAt, allocator);
    ReleasePartOutside(values->m_QuaternionValues, values, o.quaternionAt, allocator);
    ReleasePartOutside(values->m_ScaleValues, values, o.scaleAt, allocator);
    allocator.Deallocate(values);
}

// Flags start clear, meaning no value has been written yet.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    return CreateShadow<bool>(constant, false, allocator);
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator) { DestroyShadow(mask, allocator); }

// Weights start at zero. ValueArrayBlendNode resets a weight itself at the first touch of a value,
// so a blend does not depend on this start.
ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    return CreateShadow<float>(constant, 0.0f, allocator);
}

void DestroyValueArrayWeight(ValueArrayWeight* weight, memory::Allocator& allocator) { DestroyShadow(weight, allocator); }

// ---- copies

namespace
{
template<class T>
void CopyPart(const OffsetPtr<T>& source, uint32_t sourceCount, OffsetPtr<T>& destination, uint32_t destinationCount)
{
    // The parts hold plain values: a byte copy gives the same bits as copying each value.
    static_assert(std::is_trivially_copyable<T>::value, "value parts are plain data");
    const uint32_t count = Least(sourceCount, destinationCount);
    // An empty part may have a null pointer, which memmove must not be given even for zero bytes,
    // hence the test above. memmove, unlike memcpy, also allows source and destination to be the
    // same array.
    if (count != 0)
        memmove(destination.Get(), source.Get(), (size_t)count * sizeof(T));
}

// An index outside its part, on either side, makes the copy do nothing, so the destination keeps
// its value.
template<class T>
void CopyAt(const OffsetPtr<T>& source, uint32_t sourceCount, uint32_t from, OffsetPtr<T>& destination, uint32_t destinationCount, uint32_t to)
{
    if (from < sourceCount && to < destinationCount)
        destination[to] = source[from];
}

// Copies the value of source entry `from` to destination entry `to` when both have the same type
// and their indices lie within their parts.
void CopyEntry(const ValueConstant& from, const ValueArray& source, const ValueConstant& to, ValueArray& destination)
{
    // The exact types have to match, not just the storage: a bool entry is not copied to a trigger
    // entry although both live in the bool part.
    if (from.m_Type != to.m_Type)
        return;
    const uint32_t s = from.m_Index, d = to.m_Index;
    const ValueArray& a = source;
    ValueArray& b = destination;
    switch (from.m_Type)
    {
        case kValueFloat: CopyAt(a.m_FloatValues, a.m_FloatCount, s, b.m_FloatValues, b.m_FloatCount, d); break;
        case kValueInt: CopyAt(a.m_IntValues, a.m_IntCount, s, b.m_IntValues, b.m_IntCount, d); break;
        case kValueBool:
        case kValueTrigger: CopyAt(a.m_BoolValues, a.m_BoolCount, s, b.m_BoolValues, b.m_BoolCount, d); break;
        case kValuePosition: CopyAt(a.m_PositionValues, a.m_PositionCount, s, b.m_PositionValues, b.m_PositionCount, d); break;
        case kValueQuaternion: CopyAt(a.m_QuaternionValues, a.m_QuaternionCount, s, b.m_QuaternionValues, b.m_QuaternionCount, d); break;
        case kValueScale: CopyAt(a.m_ScaleValues, a.m_ScaleCount, s, b.m_ScaleValues, b.m_ScaleCount, d); break;
        default: break;
    }
}

// Masks are mostly all set or all clear over long runs (the end of an evaluation copies the
// defaults where no node wrote, usually nowhere): eight flags are looked at together first.
template<class T>
void CopyPartMasked(const OffsetPtr<T>& source, uint32_t sourceCount, OffsetPtr<T>& destination, uint32_t destinationCount,
                    const OffsetPtr<bool>& mask, uint32_t maskCount, bool wanted)
{
    // A value needs a source, a destination and a flag. Values beyond the shortest of the three
    // are left alone whatever wanted is.
    const uint32_t count = Least(sourceCount, destinationCount, maskCount);
    if (count == 0)
        return;
    const T* s = source.Get();
    T* d = destination.Get();
    // Flags are compared here with exactly 0 or 1, both by word and by byte, so a byte with
    // another value would match neither wanted state. The mask operations further down write 0 or
    // 1 for this reason, except for the plain copy, which passes bytes on as they are.
    const unsigned char* m = reinterpret_cast<const unsigned char*>(mask.Get());
    const unsigned char flag = wanted ? 1 : 0;
    // What eight flags look like as one word when all of them match wanted, and when none does.
    // Both patterns have equal bytes, so byte order makes no difference.
    const uint64_t allWanted = wanted ? 0x0101010101010101ull : 0;
    const uint64_t noneWanted = wanted ? 0 : 0x0101010101010101ull;
    static_assert(std::is_trivially_copyable<T>::value, "value parts are plain data");
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        // memcpy reads the word without needing the flags to be aligned to 8; a mask part may
        // start at any byte.
        uint64_t flags;
        memcpy(&flags, m + i, 8);
        if (flags == noneWanted)
            continue;
        if (flags == allWanted)
        {
            memmove(d + i, s + i, 8 * sizeof(T));
            continue;
        }
        // A mixed group, for which each flag decides on its own.
        for (uint32_t j = i; j < i + 8; ++j)
            if (m[j] == flag)
                d[j] = s[j];
    }
    if (i == count)
        return;
    // The flags left are looked at through the word of the last eight when the part has as many.
    if (count >= 8)
    {
        // With 13 flags the loop has handled 0 to 7 and i is 8, while this word covers 5 to 12.
        // Flags 5 to 7 are looked at again but can at worst send the work to the byte loop; the
        // copies still begin at i, so nothing is copied twice.
        uint64_t flags;
        memcpy(&flags, m + count - 8, 8);
        if (flags == noneWanted)
            return;
        if (flags == allWanted)
        {
            memmove(d + i, s + i, (size_t)(count - i) * sizeof(T));
            return;
        }
    }
    for (; i < count; ++i)
        if (m[i] == flag)
            d[i] = s[i];
}

// Applies the mask to the six parts in turn, each part with the flags of its own kind. A mask with
// a bool count of 0 leaves the bools alone.
void CopyMasked(const ValueArray* source, ValueArray* destination, const ValueArrayMask* mask, bool wanted)
{
    CopyPartMasked(source->m_PositionValues, source->m_PositionCount, destination->m_PositionValues, destination->m_PositionCount,
                   mask->m_PositionValues, mask->m_PositionCount, wanted);
    CopyPartMasked(source->m_QuaternionValues, source->m_QuaternionCount, destination->m_QuaternionValues,
                   destination->m_QuaternionCount, mask->m_QuaternionValues, mask->m_QuaternionCount, wanted);
    CopyPartMasked(source->m_ScaleValues, source->m_ScaleCount, destination->m_ScaleValues, destination->m_ScaleCount,
                   mask->m_ScaleValues, mask->m_ScaleCount, wanted);
    CopyPartMasked(source->m_FloatValues, source->m_FloatCount, destination->m_FloatValues, destination->m_FloatCount,
                   mask->m_FloatValues, mask->m_FloatCount, wanted);
    CopyPartMasked(source->m_IntValues, source->m_IntCount, destination->m_IntValues, destination->m_IntCount, mask->m_IntValues,
                   mask->m_IntCount, wanted);
    CopyPartMasked(source->m_BoolValues, source->m_BoolCount, destination->m_BoolValues, destination->m_BoolCount, mask->m_BoolValues,
                   mask->m_BoolCount, wanted);
}
} // namespace

// Copies each part over the length both arrays have. The destination's counts do not change, and
// values past the source's end keep what they held.
void ValueArrayCopy(const ValueArray* source, ValueArray* destination)
{
    CopyPart(source->m_BoolValues, source->m_BoolCount, destination->m_BoolValues, destination->m_BoolCount);
    CopyPart(source->m_IntValues, source->m_IntCount, destination->m_IntValues, destination->m_IntCount);
    CopyPart(source->m_FloatValues, source->m_FloatCount, destination->m_FloatValues, destination->m_FloatCount);
    CopyPart(source->m_PositionValues, source->m_PositionCount, destination->m_PositionValues, destination->m_PositionCount);
    CopyPart(source->m_QuaternionValues, source->m_QuaternionCount, destination->m_QuaternionValues, destination->m_QuaternionCount);
    CopyPart(source->m_ScaleValues, source->m_ScaleCount, destination->m_ScaleValues, destination->m_ScaleCount);
}

// The map has one element per destination entry and names the source entry to read. With the map
// 2, -1, 0, destination entry 0 takes source entry 2, entry 1 keeps its value and entry 2 takes
// source entry 0. A negative or too large number skips the entry.
void ValueArrayCopy(const ValueArrayConstant* sourceConstant, const ValueArray* source, const ValueArrayConstant* destinationConstant,
                    ValueArray* destination, const int32_t* map)
{
    for (uint32_t i = 0; i < destinationConstant->m_Count; ++i)
    {
        const int32_t j = map[i];
        if (j < 0 || (uint32_t)j >= sourceConstant->m_Count)
            continue;
        CopyEntry(sourceConstant->m_ValueArray[j], *source, destinationConstant->m_ValueArray[i], *destination);
    }
}

// Here the map has one element per source entry and names the destination entry to write, so a map
// made for the mapped ValueArrayCopy carries values back the other way. If two source entries name
// the same destination, the later one stays.
void ValueArrayReverseCopy(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                           const ValueArrayConstant* destinationConstant, ValueArray* destination, const int32_t* map)
{
    for (uint32_t i = 0; i < sourceConstant->m_Count; ++i)
    {
        const int32_t j = map[i];
        if (j < 0 || (uint32_t)j >= destinationConstant->m_Count)
            continue;
        CopyEntry(sourceConstant->m_ValueArray[i], *source, destinationConstant->m_ValueArray[j], *destination);
    }
}

// Overwrites the values whose flag is set; the others keep what the destination held.
void ValueArrayCopy(const ValueArray* source, ValueArray* destination, const ValueArrayMask* mask)
{
    CopyMasked(source, destination, mask, true);
}

// The counterpart that writes where the flag is clear, for instance to fill in defaults for values
// no input has marked.
void ValueArrayCopyInverseMask(const ValueArray* source, ValueArray* destination, const ValueArrayMask* mask)
{
    CopyMasked(source, destination, mask, false);
}

// ---- masks and weights

namespace
{
// Runs f(destination element, source element) over the five non-bool parts.
template<class T, class F>
void ForFiveParts(ValueArrayShadow<T>& destination, const ValueArrayShadow<T>& source, F&& f)
{
    // Unequal parts are walked over the shorter length, so f does not see an element that one side
    // lacks.
    const auto part = [&](OffsetPtr<T>& d, uint32_t dCount, const OffsetPtr<T>& s, uint32_t sCount) {
        const uint32_t count = Least(dCount, sCount);
        for (uint32_t i = 0; i < count; ++i)
            f(d[i], s[i]);
    };
    part(destination.m_IntValues, destination.m_IntCount, source.m_IntValues, source.m_IntCount);
    part(destination.m_FloatValues, destination.m_FloatCount, source.m_FloatValues, source.m_FloatCount);
    part(destination.m_PositionValues, destination.m_PositionCount, source.m_PositionValues, source.m_PositionCount);
    part(destination.m_QuaternionValues, destination.m_QuaternionCount, source.m_QuaternionValues, source.m_QuaternionCount);
    part(destination.m_ScaleValues, destination.m_ScaleCount, source.m_ScaleValues, source.m_ScaleCount);
}

template<class T, class F>
void ForFiveParts(ValueArrayShadow<T>& shadow, F&& f)
{
    // The shadow is passed as both destination and source, and the wrapper drops the second
    // argument, so f gets each element once by reference and may write to it.
    ForFiveParts(shadow, shadow, [&](T& d, const T&) { f(d); });
}
} // namespace

namespace
{
// A mask's flags are bytes of 0 or 1; the frame runs every mask operation over them several times
// for each Animator, so they go eight at a time through a 64-bit word (plain integer code, the same
// on the 32-bit target). A byte reads as set when it is not 0, as a bool does.
static_assert(sizeof(bool) == 1, "mask flags are single bytes");
// The value 1 in each byte, which is what eight set flags look like. An exclusive or with it flips
// eight flags that are 0 or 1.
const uint64_t kLowBits = 0x0101010101010101ull;
// The low seven bits of each byte. Leaving out the top bit is what keeps the addition in SetBytes
// inside its byte.
const uint64_t kSevenBits = 0x7F7F7F7F7F7F7F7Full;

// 1 in each byte of w that is not 0, else 0.
inline uint64_t SetBytes(uint64_t w)
{
    // Adding 0x7F to the low seven bits raises the top bit unless they are all zero, and the or
    // brings back a top bit that was set from the start. The sum is at most 0x7F + 0x7F = 0xFE, so
    // no carry reaches the next byte. By byte: 0x00 gives 0x7F and ends as 0, 0x01 gives 0x80 and
    // ends as 1, 0x80 gives 0x7F, becomes 0xFF through the or and ends as 1.
    return ((((w & kSevenBits) + kSevenBits) | w) >> 7) & kLowBits;
}

// d[i] = op(d[i], s[i]) over count flags; word(x, y) does the same to eight flags at once.
template<class Word, class Byte>
void CombineFlags(bool* destination, const bool* source, uint32_t count, Word word, Byte byte)
{
    unsigned char* d = reinterpret_cast<unsigned char*>(destination);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(source);
    // Too few flags for a word ending at the last one, since count - 8 would wrap around. This
    // path also takes an empty part without touching its pointers.
    if (count < 8)
    {
        for (uint32_t i = 0; i < count; ++i)
            d[i] = byte(d[i], s[i]);
        return;
    }
    // Past the whole words, the last eight flags go as one more word that overlaps the one before.
    // It is read before any word is written, so the flags both words hold get the same result
    // twice (each op works on every byte alone), as the invert, whose source is its destination,
    // needs.
    const uint32_t last = count - 8;
    // With 11 flags the loop writes 0 to 7 and the last word covers 3 to 10. Were it read after
    // the loop, an invert would flip flags 3 to 7 a second time and bring them back to where they
    // began.
    uint64_t lastX, lastY;
    memcpy(&lastX, d + last, 8);
    memcpy(&lastY, s + last, 8);
    for (uint32_t i = 0; i + 8 <= count; i += 8)
    {
        uint64_t x, y;
        memcpy(&x, d + i, 8);
        memcpy(&y, s + i, 8);
        x = word(x, y);
        memcpy(d + i, &x, 8);
    }
    // With a multiple of eight the loop has reached the end, and the word read in advance is
    // dropped.
    if (count % 8 != 0)
    {
        lastX = word(lastX, lastY);
        memcpy(d + last, &lastX, 8);
    }
}

// The five non-bool parts of two masks, each over the flags both have.
template<class Word, class Byte>
void CombineFiveParts(ValueArrayMask& destination, const ValueArrayMask& source, Word word, Byte byte)
{
    // The word and byte forms must give the same answer for the same flags, since the length of a
    // part decides which of them runs. Bool flags take no part in any operation that goes through
    // here.
    CombineFlags(destination.m_IntValues.Get(), source.m_IntValues.Get(), Least(destination.m_IntCount, source.m_IntCount), word, byte);
    CombineFlags(destination.m_FloatValues.Get(), source.m_FloatValues.Get(), Least(destination.m_FloatCount, source.m_FloatCount), word,
                 byte);
    CombineFlags(destination.m_PositionValues.Get(), source.m_PositionValues.Get(),
                 Least(destination.m_PositionCount, source.m_PositionCount), word, byte);
    CombineFlags(destination.m_QuaternionValues.Get(), source.m_QuaternionValues.Get(),
                 Least(destination.m_QuaternionCount, source.m_QuaternionCount), word, byte);
    CombineFlags(destination.m_ScaleValues.Get(), source.m_ScaleValues.Get(), Least(destination.m_ScaleCount, source.m_ScaleCount), word,
                 byte);
}

void FillFlags(bool* flags, uint32_t count, bool value)
{
    // Guards the null pointer an empty part may hold, which memset must not be given.
    if (count != 0)
        memset(flags, value ? 1 : 0, count);
}
} // namespace

// Sets or clears the flags of the five parts; the bool flags, if the mask has any, stay as they
// are.
void SetValueMask(ValueArrayMask* mask, bool value)
{
    FillFlags(mask->m_IntValues.Get(), mask->m_IntCount, value);
    FillFlags(mask->m_FloatValues.Get(), mask->m_FloatCount, value);
    FillFlags(mask->m_PositionValues.Get(), mask->m_PositionCount, value);
    FillFlags(mask->m_QuaternionValues.Get(), mask->m_QuaternionCount, value);
    FillFlags(mask->m_ScaleValues.Get(), mask->m_ScaleCount, value);
}

// Both forms ignore the destination's old flags and return the source's bytes unchanged, without
// turning them into 0 or 1 as the logical operations below do.
void CopyValueMask(ValueArrayMask* destination, const ValueArrayMask* source)
{
    CombineFiveParts(
        *destination, *source, [](uint64_t, uint64_t y) { return y; }, [](unsigned char, unsigned char y) { return y; });
}

void ValueArrayCopyWithMask(const ValueArray* source, const ValueArrayMask* sourceMask, ValueArray* destination, ValueArrayMask* mask)
{
    // Part by part, the values and then their flags, each part passed when it is empty: the same
    // bytes as ValueArrayCopy and then CopyValueMask, without the walks over the empty parts.
    const auto copyWord = [](uint64_t, uint64_t y) { return y; };
    const auto copyByte = [](unsigned char, unsigned char y) { return y; };
    // Copies the flags of one part over the length both masks have; the destination's old flags
    // play no role.
    const auto flags = [&](OffsetPtr<bool>& d, uint32_t dCount, const OffsetPtr<bool>& s, uint32_t sCount) {
        const uint32_t count = Least(dCount, sCount);
        if (count != 0)
            CombineFlags(d.Get(), s.Get(), count, copyWord, copyByte);
    };
    // The bools are copied as values alone, because CopyValueMask leaves bool flags out too.
    CopyPart(source->m_BoolValues, source->m_BoolCount, destination->m_BoolValues, destination->m_BoolCount);
    CopyPart(source->m_IntValues, source->m_IntCount, destination->m_IntValues, destination->m_IntCount);
    flags(mask->m_IntValues, mask->m_IntCount, sourceMask->m_IntValues, sourceMask->m_IntCount);
    CopyPart(source->m_FloatValues, source->m_FloatCount, destination->m_FloatValues, destination->m_FloatCount);
    flags(mask->m_FloatValues, mask->m_FloatCount, sourceMask->m_FloatValues, sourceMask->m_FloatCount);
    CopyPart(source->m_PositionValues, source->m_PositionCount, destination->m_PositionValues, destination->m_PositionCount);
    flags(mask->m_PositionValues, mask->m_PositionCount, sourceMask->m_PositionValues, sourceMask->m_PositionCount);
    CopyPart(source->m_QuaternionValues, source->m_QuaternionCount, destination->m_QuaternionValues, destination->m_QuaternionCount);
    flags(mask->m_QuaternionValues, mask->m_QuaternionCount, sourceMask->m_QuaternionValues, sourceMask->m_QuaternionCount);
    CopyPart(source->m_ScaleValues, source->m_ScaleCount, destination->m_ScaleValues, destination->m_ScaleCount);
    flags(mask->m_ScaleValues, mask->m_ScaleCount, sourceMask->m_ScaleValues, sourceMask->m_ScaleCount);
}

void OrValueMask(ValueArrayMask* destination, const ValueArrayMask* source)
{
    // SetBytes brings both sides to 0 or 1 first, so the result holds nothing else, which the
    // exact comparisons in CopyPartMasked and EveryFlagOneByWords rely on.
    CombineFiveParts(
        *destination, *source, [](uint64_t x, uint64_t y) { return SetBytes(x) | SetBytes(y); },
        [](unsigned char x, unsigned char y) { return (unsigned char)(x != 0 || y != 0); });
}

void AndValueMask(ValueArrayMask* destination, const ValueArrayMask* source)
{
    // A bitwise and on the raw bytes would be wrong for set flags with different bits: 2 and 1
    // both read as set, yet 2 & 1 is 0. After SetBytes both are 1 and the result is 1.
    CombineFiveParts(
        *destination, *source, [](uint64_t x, uint64_t y) { return SetBytes(x) & SetBytes(y); },
        [](unsigned char x, unsigned char y) { return (unsigned char)(x != 0 && y != 0); });
}

void InvertValueMask(ValueArrayMask* mask)
{
    // The mask is its own source here, so CombineFlags has to read its overlapping last word
    // before it writes. Any non-zero byte becomes 0, and zero becomes 1.
    CombineFiveParts(
        *mask, *mask, [](uint64_t x, uint64_t) { return SetBytes(x) ^ kLowBits; },
        [](unsigned char x, unsigned char) { return (unsigned char)(x == 0); });
}

namespace
{
// An empty part counts as full, so a kind the layout lacks does not stop IsValueMaskFull from
// answering true.
bool AllFlagsSet(const bool* flags, uint32_t count)
{
    const unsigned char* f = reinterpret_cast<const unsigned char*>(flags);
    for (uint32_t i = 0; i < count; ++i)
        if (f[i] == 0)
            return false;
    return true;
}
} // namespace

// True when no flag in the five parts is clear, which includes a mask without any flags. The bool
// part is not looked at.
bool IsValueMaskFull(const ValueArrayMask* mask)
{
    return AllFlagsSet(mask->m_IntValues.Get(), mask->m_IntCount) && AllFlagsSet(mask->m_FloatValues.Get(), mask->m_FloatCount) &&
           AllFlagsSet(mask->m_PositionValues.Get(), mask->m_PositionCount) &&
           AllFlagsSet(mask->m_QuaternionValues.Get(), mask->m_QuaternionCount) &&
           AllFlagsSet(mask->m_ScaleValues.Get(), mask->m_ScaleCount);
}

namespace
{
// Whether every one of `count` (8 or more) flags is 1, as the nodes set them, eight at a time,
// the last eight as one word over the one before. Other set bytes answer false: the caller's
// general path takes them.
inline bool EveryFlagOneByWords(const unsigned char* m, uint32_t count)
{
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        uint64_t flags;
        memcpy(&flags, m + i, 8);
        if (flags != kLowBits)
            return false;
    }
    if (i == count)
        return true;
    // Needs count to be at least 8, or the address would lie before the first flag. With 10 flags
    // this word covers 2 to 9, after the loop has seen 0 to 7.
    uint64_t flags;
    memcpy(&flags, m + count - 8, 8);
    return flags == kLowBits;
}

// One part of the evaluation's end: the source's value goes wherever the flag is clear, and every
// flag is inverted, in one pass over the flags (eight at a time as the mask operations go).
template<class T>
void FillClearAndInvert(const OffsetPtr<T>& source, uint32_t sourceCount, OffsetPtr<T>& destination, uint32_t destinationCount,
                        OffsetPtr<bool>& mask, uint32_t maskCount)
{
    static_assert(std::is_trivially_copyable<T>::value, "value parts are plain data");
    unsigned char* m = reinterpret_cast<unsigned char*>(mask.Get());
    // A part the pass wrote whole (every flag set, as a clip binding every value leaves it) takes
    // no default: its flags only go to 0.
    if (maskCount >= 8 && EveryFlagOneByWords(m, maskCount))
    {
        // The flags are known to be 1 here, so inverting them is just writing zeros, and no value
        // is read or written. The final word may overlap the one before because both write the
        // same zeros.
        const uint64_t none = 0;
        uint32_t i = 0;
        for (; i + 8 <= maskCount; i += 8)
            memcpy(m + i, &none, 8);
        if (i != maskCount)
            memcpy(m + maskCount - 8, &none, 8);
        return;
    }
    // Limits the value copies only. The flags are inverted over the full maskCount, even where
    // source or destination has no value for them.
    const uint32_t copies = Least(sourceCount, destinationCount, maskCount);
    const T* s = source.Get();
    T* d = destination.Get();
    if (maskCount < 8)
    {
        for (uint32_t i = 0; i < maskCount; ++i)
        {
            // The flag's old state is kept, since the flag is overwritten below and both the copy
            // and the new flag depend on what it was.
            const bool clear = m[i] == 0;
            if (clear && i < copies)
                d[i] = s[i];
            m[i] = clear ? 1 : 0;
        }
        return;
    }
    // Past the whole words the last eight flags go as one more word over the one before, read
    // before any word is written (the flags both hold are inverted twice to the same result).
    const uint32_t last = maskCount - 8;
    // Kept as bytes because the loop below overwrites some of these flags, while the copies after
    // it still need the old state of single flags.
    unsigned char lastFlags[8];
    memcpy(lastFlags, m + last, 8);
    uint32_t i = 0;
    for (; i + 8 <= maskCount; i += 8)
    {
        uint64_t flags;
        memcpy(&flags, m + i, 8);
        const uint64_t set = SetBytes(flags);
        // The values go before the flags of the group are written back, as the inner loop reads
        // the old flags from m. A fully set group, or one past the last value to copy, skips
        // straight to the inversion.
        if (set != kLowBits && i < copies)
        {
            // Eight values are moved at once only if the whole group is clear and lies within
            // copies; otherwise the loop goes value by value and stops at the last one available.
            if (set == 0 && i + 8 <= copies)
                memmove(d + i, s + i, 8 * sizeof(T));
            else
                for (uint32_t j = i, end = Least(i + 8, copies); j < end; ++j)
                    if (m[j] == 0)
                        d[j] = s[j];
        }
        const uint64_t inverted = set ^ kLowBits;
        memcpy(m + i, &inverted, 8);
    }
    if (i == maskCount)
        return;
    uint64_t flags;
    memcpy(&flags, lastFlags, 8);
    const uint64_t set = SetBytes(flags);
    // Starts at i, not at last, because the values before i are done. With 13 flags, last is 5 and
    // i is 8, so values 8 to 12 look at lastFlags 3 to 7.
    if (set != kLowBits)
        for (uint32_t j = i; j < copies; ++j)
            if (lastFlags[j - last] == 0)
                d[j] = s[j];
    const uint64_t inverted = set ^ kLowBits;
    memcpy(m + last, &inverted, 8);
}
} // namespace

// Afterwards a set flag in the five inverted parts marks a value that nothing had written, and
// such values hold their default wherever both arrays reach that far. Gives the result of
// InvertValueMask followed by a masked copy from defaults.
void ValueArrayCopyDefaultsInvertingMask(const ValueArray* defaults, ValueArray* values, ValueArrayMask* mask)
{
    // Parts without flags are passed here: a layout often holds one or two kinds only.
    if (mask->m_PositionCount != 0)
        FillClearAndInvert(defaults->m_PositionValues, defaults->m_PositionCount, values->m_PositionValues, values->m_PositionCount,
                           mask->m_PositionValues, mask->m_PositionCount);
    if (mask->m_QuaternionCount != 0)
        FillClearAndInvert(defaults->m_QuaternionValues, defaults->m_QuaternionCount, values->m_QuaternionValues,
                           values->m_QuaternionCount, mask->m_QuaternionValues, mask->m_QuaternionCount);
    if (mask->m_ScaleCount != 0)
        FillClearAndInvert(defaults->m_ScaleValues, defaults->m_ScaleCount, values->m_ScaleValues, values->m_ScaleCount,
                           mask->m_ScaleValues, mask->m_ScaleCount);
    if (mask->m_FloatCount != 0)
        FillClearAndInvert(defaults->m_FloatValues, defaults->m_FloatCount, values->m_FloatValues, values->m_FloatCount,
                           mask->m_FloatValues, mask->m_FloatCount);
    if (mask->m_IntCount != 0)
        FillClearAndInvert(defaults->m_IntValues, defaults->m_IntCount, values->m_IntValues, values->m_IntCount, mask->m_IntValues,
                           mask->m_IntCount);
    // The bool flags are not inverted (as InvertValueMask leaves them), so those values are copied
    // where their flag is set, as the masked copy after the inversion does.
    if (mask->m_BoolCount != 0)
        CopyPartMasked(defaults->m_BoolValues, defaults->m_BoolCount, values->m_BoolValues, values->m_BoolCount, mask->m_BoolValues,
                       mask->m_BoolCount, true);
}

// Sets the weights of the five parts; a weight has no bool elements to fill when
// CreateValueArrayWeight made it.
void SetValueWeight(ValueArrayWeight* weight, float value)
{
    ForFiveParts(*weight, [&](float& w) { w = value; });
}

// ---- blending

namespace
{
inline math::_float4 Aligned(const Quaternionf& q, const Quaternionf& reference)
{
    // A quaternion and its negative stand for the same rotation, so the one nearer to reference is
    // returned. Mixing the two then goes the short way round and does not cancel out.
    return signbit(Dot(reference, q)) ? math::_float4(-q) : math::_float4(q);
}

// normalize(qx t, qy t, qz t, qw): the rotation's angle scaled (approximately) by t.
inline Quaternionf ScaleRotation(const Quaternionf& q, float t) { return math::normalize(Quaternionf(q.x * t, q.y * t, q.z * t, q.w)); }

// Adds to x, y and z only; the fourth component of out stays as it was.
inline void AddVector(math::_float3& out, const Vector3f& value, float w)
{
    out.x += w * value.x;
    out.y += w * value.y;
    out.z += w * value.z;
}
} // namespace

// Starts a blend by clearing the flags alone. Output and weights need no reset, since
// ValueArrayBlendNode zeroes a value and its weight when it finds the flag clear; skipping this
// call would add onto the previous result.
void ValueArrayBlendBegin(ValueArrayMask& mask) { SetValueMask(&mask, false); }

// Adds one input, scaled by w, into the running sums for the values sourceMask selects, and marks
// them in outMask. Call it once per input between ValueArrayBlendBegin and ValueArrayBlendEnd.
// Loop lengths come from out, so the weights, both masks and source must have at least as many
// elements in each part. Bools are not blended.
void ValueArrayBlendNode(ValueArray& out, ValueArrayWeight& weight, ValueArrayMask& outMask, const ValueArray& source,
                         const ValueArrayMask& sourceMask, float w)
{
    // Raw pointers once per part: the loops run over every value of every node each frame.
    const auto vectors = [w](math::_float3* o, uint32_t count, float* weights, bool* touched, const math::_float3* s, const bool* selected) {
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!selected[i])
                continue;
            // First input to reach this value: what is left from an earlier blend is dropped
            // before anything is added.
            if (!touched[i])
            {
                weights[i] = 0.0f;
                o[i] = math::_float3(0.0f, 0.0f, 0.0f);
                touched[i] = true;
            }
            weights[i] += w;
            AddVector(o[i], s[i], w);
        }
    };
    vectors(out.m_PositionValues.Get(), out.m_PositionCount, weight.m_PositionValues.Get(), outMask.m_PositionValues.Get(),
            source.m_PositionValues.Get(), sourceMask.m_PositionValues.Get());
    {
        math::_float4* o = out.m_QuaternionValues.Get();
        float* weights = weight.m_QuaternionValues.Get();
        bool* touched = outMask.m_QuaternionValues.Get();
        const math::_float4* s = source.m_QuaternionValues.Get();
        const bool* selected = sourceMask.m_QuaternionValues.Get();
        for (uint32_t i = 0; i < out.m_QuaternionCount; ++i)
        {
            if (!selected[i])
                continue;
            if (!touched[i])
            {
                weights[i] = 0.0f;
                // The sum starts from four zeros, not from the identity, which would otherwise
                // take a share in the result. ValueArrayBlendEnd brings the sum back to unit
                // length.
                o[i] = math::_float4(0.0f, 0.0f, 0.0f, 0.0f);
                touched[i] = true;
            }
            weights[i] += w;
            // Each input is turned to the side of the sum so far. With a sum of (0, 0, 0, 0.5), an
            // input (0, 0, 0, -1) at w 0.5 has a negative dot product, is added with -0.5 and
            // gives 0.5 + 0.5 = 1. Added as it stands, it would cancel the sum to zero.
            const float sign = signbit(Dot(o[i], s[i])) ? -w : w;
            o[i].x += sign * s[i].x;
            o[i].y += sign * s[i].y;
            o[i].z += sign * s[i].z;
            o[i].w += sign * s[i].w;
        }
    }
    vectors(out.m_ScaleValues.Get(), out.m_ScaleCount, weight.m_ScaleValues.Get(), outMask.m_ScaleValues.Get(), source.m_ScaleValues.Get(),
            sourceMask.m_ScaleValues.Get());
    {
        float* o = out.m_FloatValues.Get();
        float* weights = weight.m_FloatValues.Get();
        bool* touched = outMask.m_FloatValues.Get();
        const float* s = source.m_FloatValues.Get();
        const bool* selected = sourceMask.m_FloatValues.Get();
        for (uint32_t i = 0; i < out.m_FloatCount; ++i)
        {
            if (!selected[i])
                continue;
            if (!touched[i])
            {
                weights[i] = 0.0f;
                o[i] = 0.0f;
                touched[i] = true;
            }
            // The weights are summed apart from the values, so ValueArrayBlendEnd can tell how
            // much of the value is still missing.
            weights[i] += w;
            o[i] += w * s[i];
        }
    }
    {
        int32_t* o = out.m_IntValues.Get();
        float* weights = weight.m_IntValues.Get();
        bool* touched = outMask.m_IntValues.Get();
        const int32_t* s = source.m_IntValues.Get();
        const bool* selected = sourceMask.m_IntValues.Get();
        for (uint32_t i = 0; i < out.m_IntCount; ++i)
        {
            if (!selected[i])
                continue;
            if (!touched[i])
            {
                // For ints the weight holds the heaviest input so far, not a sum. Starting below
                // zero lets an input of weight 0 still win over having none. With inputs at 0.3,
                // 0.5 and 0.5, the second one's value stays.
                weights[i] = -1.0f;
                o[i] = 0;
                touched[i] = true;
            }
            // The heaviest input wins; on a tie the earlier one stays.
            if (weights[i] < w)
            {
                weights[i] = w;
                o[i] = s[i];
            }
        }
    }
}

// Finishes the sums of the node calls. With defaults given, a value whose weights add up to less
// than 1 gets the missing share from its default; a total of 1 or more is left as summed, without
// dividing. A float 10 at weight 0.25 with default 2 ends as 2.5 + 0.75 * 2 = 4. Ints already hold
// their winner, and values without a flag are not touched.
void ValueArrayBlendEnd(ValueArray& out, const ValueArrayMask& mask, const ValueArrayWeight& weight, const ValueArray* defaults)
{
    if (defaults != nullptr)
    {
        const auto vectors = [&](OffsetPtr<math::_float3>& o, uint32_t count, const OffsetPtr<float>& weights, const OffsetPtr<bool>& selected,
                                 const OffsetPtr<math::_float3>& d) {
            for (uint32_t i = 0; i < count; ++i)
                if (selected[i] && weights[i] < 1.0f)
                    AddVector(o[i], d[i], 1.0f - weights[i]);
        };
        vectors(out.m_PositionValues, out.m_PositionCount, weight.m_PositionValues, mask.m_PositionValues, defaults->m_PositionValues);
        for (uint32_t i = 0; i < out.m_QuaternionCount; ++i)
        {
            if (!mask.m_QuaternionValues[i] || !(weight.m_QuaternionValues[i] < 1.0f))
                continue;
            math::_float4& o = out.m_QuaternionValues[i];
            // The default is turned to the side of the sum first, as the inputs were, and then
            // takes the missing weight.
            o += Aligned(defaults->m_QuaternionValues[i], o) * (1.0f - weight.m_QuaternionValues[i]);
        }
        vectors(out.m_ScaleValues, out.m_ScaleCount, weight.m_ScaleValues, mask.m_ScaleValues, defaults->m_ScaleValues);
        for (uint32_t i = 0; i < out.m_FloatCount; ++i)
            if (mask.m_FloatValues[i] && weight.m_FloatValues[i] < 1.0f)
                out.m_FloatValues[i] += (1.0f - weight.m_FloatValues[i]) * defaults->m_FloatValues[i];
    }
    // Comes after the defaults, because their share is measured against the weighted sum and not
    // against a unit quaternion. It runs without defaults too, since a sum of weighted quaternions
    // rarely has unit length.
    for (uint32_t i = 0; i < out.m_QuaternionCount; ++i)
        if (mask.m_QuaternionValues[i])
            out.m_QuaternionValues[i] = math::normalize(out.m_QuaternionValues[i]);
}

// Lays one layer of values over out, for the values mask selects. A set flag in outDefaultMask
// means out holds nothing for that value yet, so its default is the base; the flag is cleared once
// a result is written. Values not selected keep both output and flag, so later layers still start
// from the default. Lengths come from values, and the other parts must reach as far.
void ValueArrayAdd(const ValueArray* defaults, const ValueArray* values, const ValueArrayMask* mask, float w, bool additive,
                   ValueArray* out, ValueArrayMask* outDefaultMask)
{
    const auto vectors = [&](const OffsetPtr<math::_float3>& d, const OffsetPtr<math::_float3>& v, uint32_t count,
                             const OffsetPtr<bool>& selected, OffsetPtr<math::_float3>& o, OffsetPtr<bool>& fresh) {
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!selected[i])
                continue;
            const math::_float3 base = fresh[i] ? d[i] : o[i];
            const math::_float3& value = v[i];
            math::_float3 result;
            if (additive)
            {
                // The sum passes through a three-component vector, so the fourth component is
                // worked out on its own, here and in the blend below.
                result = Vector3f(base + value * w);
                result.w = base.w + w * value.w;
            }
            else if (w >= 1.0f)
            {
                // A full weight takes the value as it is, which avoids rounding and keeps weights
                // above 1 from overshooting. The additive branch has no such limit.
                result = value;
            }
            else
            {
                // A linear blend from base to value: base 2 and value 6 at w 0.25 give 2 + 4 *
                // 0.25 = 3.
                result = Vector3f(base + (value - base) * w);
                result.w = base.w + w * (value.w - base.w);
            }
            o[i] = result;
            fresh[i] = false;
        }
    };
    vectors(defaults->m_PositionValues, values->m_PositionValues, values->m_PositionCount, mask->m_PositionValues, out->m_PositionValues,
            outDefaultMask->m_PositionValues);
    for (uint32_t i = 0; i < values->m_QuaternionCount; ++i)
    {
        if (!mask->m_QuaternionValues[i])
            continue;
        const Quaternionf base = outDefaultMask->m_QuaternionValues[i] ? defaults->m_QuaternionValues[i] : out->m_QuaternionValues[i];
        const Quaternionf value = values->m_QuaternionValues[i];
        // An additive value is a rotation relative to a reference, as ValueArraySub makes it, so
        // it is scaled by w and multiplied onto the right of base. Otherwise value is turned to
        // base's side, blended linearly and brought back to unit length.
        Quaternionf result;
        if (additive)
            result = base * ScaleRotation(value, w);
        else if (w >= 1.0f)
            result = value;
        else
            result = math::normalize(base + (Quaternionf(Aligned(value, base)) - base) * w);
        out->m_QuaternionValues[i] = result;
        outDefaultMask->m_QuaternionValues[i] = false;
    }
    vectors(defaults->m_ScaleValues, values->m_ScaleValues, values->m_ScaleCount, mask->m_ScaleValues, out->m_ScaleValues,
            outDefaultMask->m_ScaleValues);
    for (uint32_t i = 0; i < values->m_FloatCount; ++i)
    {
        if (!mask->m_FloatValues[i])
            continue;
        const float base = outDefaultMask->m_FloatValues[i] ? defaults->m_FloatValues[i] : out->m_FloatValues[i];
        const float value = values->m_FloatValues[i];
        float result;
        if (additive)
            result = base + w * value;
        else if (w >= 1.0f)
            result = value;
        else
            result = (1.0f - w) * base + w * value;
        out->m_FloatValues[i] = result;
        outDefaultMask->m_FloatValues[i] = false;
    }
    for (uint32_t i = 0; i < values->m_IntCount; ++i)
    {
        if (!mask->m_IntValues[i])
            continue;
        const int32_t base = outDefaultMask->m_IntValues[i] ? defaults->m_IntValues[i] : out->m_IntValues[i];
        // Ints cannot be mixed, so the new value takes over above half weight; at exactly 0.5 the
        // base stays. The additive flag plays no part. The base is stored and its flag cleared
        // even when it wins, which puts a default into out.
        out->m_IntValues[i] = w > 0.5f ? values->m_IntValues[i] : base;
        outDefaultMask->m_IntValues[i] = false;
    }
}

// Turns the selected values of io into differences from reference, the form the additive branch of
// ValueArrayAdd takes: a float 5 against 3 becomes 2, and adding it to 3 at full weight gives 5
// again. Scales are subtracted as well, not divided. Ints and bools are left alone, and reference
// and mask must be as long as io.
void ValueArraySub(const ValueArray& reference, ValueArray& io, const ValueArrayMask* mask)
{
    for (uint32_t i = 0; i < io.m_PositionCount; ++i)
        if (mask->m_PositionValues[i])
            io.m_PositionValues[i] = Vector3f(io.m_PositionValues[i] - reference.m_PositionValues[i]);
    // The reference's conjugate goes on the left, so reference * result gives back the original
    // rotation. ValueArrayAdd multiplies in the same order, and the two must stay matched.
    for (uint32_t i = 0; i < io.m_QuaternionCount; ++i)
        if (mask->m_QuaternionValues[i])
            io.m_QuaternionValues[i] = math::normalize(Conjugate(reference.m_QuaternionValues[i]) * io.m_QuaternionValues[i]);
    for (uint32_t i = 0; i < io.m_ScaleCount; ++i)
        if (mask->m_ScaleValues[i])
            io.m_ScaleValues[i] = Vector3f(io.m_ScaleValues[i] - reference.m_ScaleValues[i]);
    for (uint32_t i = 0; i < io.m_FloatCount; ++i)
        if (mask->m_FloatValues[i])
            io.m_FloatValues[i] -= reference.m_FloatValues[i];
}

// Closes the gap between the end and the start of a loop by adding the share t of start - stop to
// each selected value. With start 1 and stop 4, a value of 4 at t 1 becomes 1 and so meets the
// start again, while at t 0 it is unchanged. Ints and bools are not corrected.
void ValueArrayLoop(const ValueArray& start, const ValueArray& stop, ValueArray& io, float t, const ValueArrayMask& mask)
{
    for (uint32_t i = 0; i < io.m_PositionCount; ++i)
        if (mask.m_PositionValues[i])
            AddVector(io.m_PositionValues[i], start.m_PositionValues[i] - stop.m_PositionValues[i], t);
    for (uint32_t i = 0; i < io.m_QuaternionCount; ++i)
        if (mask.m_QuaternionValues[i])
        {
            // Conjugate(stop) * start leads from stop to start when multiplied on the right, so at
            // t 1 a value equal to stop ends up at start. At t 0 the vector part is zero and the
            // correction has no turning effect.
            const Quaternionf correction = ScaleRotation(Conjugate(stop.m_QuaternionValues[i]) * start.m_QuaternionValues[i], t);
            io.m_QuaternionValues[i] = math::normalize(io.m_QuaternionValues[i] * correction);
        }
    for (uint32_t i = 0; i < io.m_ScaleCount; ++i)
        if (mask.m_ScaleValues[i])
            AddVector(io.m_ScaleValues[i], start.m_ScaleValues[i] - stop.m_ScaleValues[i], t);
    for (uint32_t i = 0; i < io.m_FloatCount; ++i)
        if (mask.m_FloatValues[i])
            io.m_FloatValues[i] += t * (start.m_FloatValues[i] - stop.m_FloatValues[i]);
}

// ---- the keyword table

namespace
{
// The place of a name is its eString number, since CRCKey uses the id as index into the table
// built from this list. A name must be inserted, moved or removed here and in the enum together,
// or the names after it get the wrong ids.
const char* const kKeywordNames[eLastString] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value", "MinMin", "MinMax",
    "MaxMin", "MaxMax", "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA", "WeightB",
    "WeightC", "WeightD", "WeightE", "OutA", "OutB", "OutC", "OutD", "OutE", "Num", "Den", "Rem", "DampTime",
    "DeltaTime", "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX", "RefWeight",
    "PivotWeight", "XI", "XO", "Condition", "StateTime", "StateSpeed", "StateExitTime", "DoTransition",
    "NextStateStartTime", "TransitionDuration", "TransitionOffset", "TransitionStartTime", "StateMachineWeight",
    "TransitionTime", "BlendWeight", "StateWeight", "StabilizeFeet", "RootX", "LeftFoot.WeightT", "LeftFoot.WeightR",
    "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt", "LeftFootX", "RightFootX", "LeftFootSpeedT",
    "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT", "LeftFootStableQ", "RightFootStableT",
    "RightFootStableQ", "RootSpeedT", "RootSpeedQ", "RootStableT", "RootStableQ", "LeftFootProjX", "RightFootProjX",
    "PlantFeet", "LeftFootSafeX", "RightFootSafeX", "PositionX", "PositionY", "PositionZ", "QuaternionX",
    "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY", "ScaleZ", "DynamicCurve"
};

// Filled by BuildKeywords and read through ReserveKeywordTable, which makes sure the filling is
// finished first.
ReserveKeyword s_Keywords[eLastString];
std::once_flag s_KeywordsOnce;

void BuildKeywords()
{
    crc32_table_t::init_table();
    for (int i = 0; i < eLastString; ++i)
    {
        s_Keywords[i].m_ID = HashKeyString(kKeywordNames[i]);
        s_Keywords[i].m_Name = kKeywordNames[i];
    }
}
} // namespace

const ReserveKeyword* ReserveKeywordTable()
{
    // The first caller builds the table; other threads arriving meanwhile wait in call_once until
    // it is complete. Later calls return the same static array, which the caller must not free.
    std::call_once(s_KeywordsOnce, BuildKeywords);
    return s_Keywords;
}

uint32_t CRCKey(eString id)
{
    const ReserveKeyword* table = ReserveKeywordTable();
    assert((uint32_t)id < (uint32_t)eLastString);
    // The cast turns a negative id into a very large number, so one comparison covers both ends of
    // the range. Where asserts are compiled out, an id out of range gives 0 instead of a read past
    // the table.
    return (uint32_t)id < (uint32_t)eLastString ? table[id].m_ID : 0u;
}
} // namespace trelim
