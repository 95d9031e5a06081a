#pragma once
// Loose animation values: the layout (one entry per value with its id, kind and position within
// the values of its kind), the storage of one array per kind, masks and weights over a layout,
// and the reserved keyword table. Clips point at the layout of their curves; controllers keep
// their parameters in value arrays. The operations on them are single passes that allocate
// nothing; only the Create functions allocate, through the allocator they are given.
#include <stdint.h>

#include "Runtime/Foundation/Math/TRSX.h"
#include "Runtime/Serialize/Blobification/BlobAllocator.h"
#include "Runtime/Serialize/Blobification/OffsetPtrTransfer.h"

namespace trelim
{
// Value kinds of ValueConstant::m_Type; other numbers have no storage and are skipped.
enum ValueType : uint32_t
{
    kValueFloat = 1,
    kValueInt = 3,
    kValueBool = 4,
    kValuePosition = 6,
    kValueQuaternion = 7,
    kValueScale = 8,
    kValueTrigger = 9, // a bool that a taken transition consumes; shares the bool storage
    kValueNone = 10,

    kFloatType = kValueFloat,
    kInt32Type = kValueInt,
    kBoolType = kValueBool,
    kPositionType = kValuePosition,
    kQuaternionType = kValueQuaternion,
    kScaleType = kValueScale,
    kTriggerType = kValueTrigger
};

struct ValueConstant
{
    uint32_t m_ID = 0;
    uint32_t m_TypeID = 0;
    uint32_t m_Type = 0;
    uint32_t m_Index = 0;
    // Read in one copy, arrays of them too (see StoredWordCount).
    static constexpr size_t kStoredWords = 4;

    static const char* GetTypeString() { return "ValueConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_TypeID, "m_TypeID");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Index, "m_Index");
    }
};

struct ValueArrayConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;

    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(m_ValueArray, "m_ValueArray", m_Count, transfer);
    }
};

// The storage: in each part as many elements as the layout has entries of that kind. Positions
// and scales use x, y and z of their 16-byte slot.
struct ValueArray
{
    uint32_t m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<int32_t> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_PositionCount = 0;
    OffsetPtr<math::_float3> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<math::_float4> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<math::_float3> m_ScaleValues;

    static const char* GetTypeString() { return "ValueArray"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(m_BoolValues, "m_BoolValues", m_BoolCount, transfer);
        transfer.Align();
        TransferOffsetPtr(m_IntValues, "m_IntValues", m_IntCount, transfer);
        TransferOffsetPtr(m_FloatValues, "m_FloatValues", m_FloatCount, transfer);
        TransferOffsetPtr(m_PositionValues, "m_PositionValues", m_PositionCount, transfer);
        TransferOffsetPtr(m_QuaternionValues, "m_QuaternionValues", m_QuaternionCount, transfer);
        TransferOffsetPtr(m_ScaleValues, "m_ScaleValues", m_ScaleCount, transfer);
        if constexpr (!math::IsBlobLayoutTransfer<TransferFunction>::value)
            if (transfer.IsReading())
                NormalizeStoredBools();
    }
    // A stored byte other than 0 or 1 must not stay in a bool: it reads as true.
    void NormalizeStoredBools()
    {
        uint8_t* bytes = (uint8_t*)m_BoolValues.Get();
        for (uint32_t i = 0; bytes != nullptr && i < m_BoolCount; ++i)
            bytes[i] = bytes[i] != 0 ? 1 : 0;
    }
};

// One flag (mask) or one weight per value, in the same six parts; the bool part is always empty:
// no mask or weight ever acts on bools or triggers.
template<class T>
struct ValueArrayShadow
{
    uint32_t m_BoolCount = 0;
    OffsetPtr<T> m_BoolValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<T> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<T> m_FloatValues;
    uint32_t m_PositionCount = 0;
    OffsetPtr<T> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<T> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<T> m_ScaleValues;
};
typedef ValueArrayShadow<bool> ValueArrayMask;
typedef ValueArrayShadow<float> ValueArrayWeight;

// Entry i: {0, 0, type, i}.
ValueArrayConstant* CreateValueArrayConstant(ValueType type, uint32_t count, memory::Allocator& allocator);
void SetupValueArrayConstant(ValueArrayConstant* constant, ValueType type, uint32_t count, memory::Allocator& allocator);
// Entry i has types[i]; its index counts the earlier entries of its kind (bools and triggers
// together); kinds without storage keep 0. Callers set the ids.
ValueArrayConstant* CreateValueArrayConstant(const uint32_t* types, uint32_t count, memory::Allocator& allocator);
// The first `count` entries of the source (no more than it has).
ValueArrayConstant* CreateValueArrayConstantCopy(const ValueArrayConstant* source, uint32_t count, memory::Allocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator);
// The position of the first value with this id, -1 when there is none or no layout.
int FindValueIndex(const ValueArrayConstant* constant, uint32_t id);

// Defaults: false, 0, 0, (0, 0, 0, 0), the identity rotation and unit scale.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator);
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator);
ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArrayWeight(ValueArrayWeight* weight, memory::Allocator& allocator);

// Copies: the plain one the first min(source, destination) elements of each part; the mapped one
// destination entry i from source entry map[i] (the reverse one source entry i to destination
// entry map[i]) when the two have the same type, -1 skipping; the masked ones where the mask is
// set (or, inverse, clear).
void ValueArrayCopy(const ValueArray* source, ValueArray* destination);
void ValueArrayCopy(const ValueArrayConstant* sourceConstant, const ValueArray* source, const ValueArrayConstant* destinationConstant,
                    ValueArray* destination, const int32_t* map);
void ValueArrayReverseCopy(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                           const ValueArrayConstant* destinationConstant, ValueArray* destination, const int32_t* map);
void ValueArrayCopy(const ValueArray* source, ValueArray* destination, const ValueArrayMask* mask);
void ValueArrayCopyInverseMask(const ValueArray* source, ValueArray* destination, const ValueArrayMask* mask);

void SetValueMask(ValueArrayMask* mask, bool value);
void CopyValueMask(ValueArrayMask* destination, const ValueArrayMask* source);
// ValueArrayCopy(source, destination) and CopyValueMask(mask, sourceMask) in one call, as a node
// state's copy takes both.
void ValueArrayCopyWithMask(const ValueArray* source, const ValueArrayMask* sourceMask, ValueArray* destination, ValueArrayMask* mask);
void OrValueMask(ValueArrayMask* destination, const ValueArrayMask* source);
void AndValueMask(ValueArrayMask* destination, const ValueArrayMask* source);
void InvertValueMask(ValueArrayMask* mask);
// Every flag of the five masked parts set: an and with such a mask changes no flag.
bool IsValueMaskFull(const ValueArrayMask* mask);
// InvertValueMask and then the masked ValueArrayCopy of the defaults, in one pass over each part:
// the defaults go where no value was written, and the mask then marks them.
void ValueArrayCopyDefaultsInvertingMask(const ValueArray* defaults, ValueArray* values, ValueArrayMask* mask);
void SetValueWeight(ValueArrayWeight* weight, float value);

// A weighted blend: Begin clears the mask (the caller zeroes the weights), each Node adds one
// input where its mask is set (ints: the heaviest input wins, the earlier on a tie), End fills the
// missing weight from the defaults (when given) and normalises the quaternions.
void ValueArrayBlendBegin(ValueArrayMask& mask);
void ValueArrayBlendNode(ValueArray& out, ValueArrayWeight& weight, ValueArrayMask& outMask, const ValueArray& source,
                         const ValueArrayMask& sourceMask, float w);
void ValueArrayBlendEnd(ValueArray& out, const ValueArrayMask& mask, const ValueArrayWeight& weight, const ValueArray* defaults);
// One layer onto out: over the defaults where outDefaultMask is still set (which it then clears),
// else over what out holds; additive or overriding by w.
void ValueArrayAdd(const ValueArray* defaults, const ValueArray* values, const ValueArrayMask* mask, float w, bool additive,
                   ValueArray* out, ValueArrayMask* outDefaultMask);
// io relative to the reference.
void ValueArraySub(const ValueArray& reference, ValueArray& io, const ValueArrayMask* mask);
// Spreads the difference between a cycle's start and stop: t is the share applied.
void ValueArrayLoop(const ValueArray& start, const ValueArray& stop, ValueArray& io, float t, const ValueArrayMask& mask);

// The reserved keywords; the numbers are part of the interface.
enum eString : int32_t
{
    eT = 0,
    eQ = 1,
    eS = 2,
    eA = 3,
    eB = 4,
    eC = 5,
    eD = 6,
    eE = 7,
    eX = 8,
    eY = 9,
    eZ = 10,
    eW = 11,
    eResult = 12,
    eMin = 13,
    eMax = 14,
    eValue = 15,
    eMinMin = 16,
    eMinMax = 17,
    eMaxMin = 18,
    eMaxMax = 19,
    eIn = 20,
    eOut = 21,
    eRangeA = 22,
    eRangeB = 23,
    eRangeC = 24,
    eRangeD = 25,
    eRangeE = 26,
    eWeightA = 27,
    eWeightB = 28,
    eWeightC = 29,
    eWeightD = 30,
    eWeightE = 31,
    eOutA = 32,
    eOutB = 33,
    eOutC = 34,
    eOutD = 35,
    eOutE = 36,
    eNum = 37,
    eDen = 38,
    eRem = 39,
    eDampTime = 40,
    eDeltaTime = 41,
    ePreviousValue = 42,
    eGravityWeight = 43,
    eSrcRefX = 44,
    eDstRefX = 45,
    eSrcPivotX = 46,
    eDstPivotX = 47,
    eRefWeight = 48,
    ePivotWeight = 49,
    eXI = 50,
    eXO = 51,
    eCondition = 52,
    eStateTime = 53,
    eStateSpeed = 54,
    eStateExitTime = 55,
    eDoTransition = 56,
    eNextStateStartTime = 57,
    eTransitionDuration = 58,
    eTransitionOffset = 59,
    eTransitionStartTime = 60,
    eStateMachineWeight = 61,
    eTransitionTime = 62,
    eBlendWeight = 63,
    eStateWeight = 64,
    eStabilizeFeet = 65,
    eRootX = 66,
    eLeftFootWeightT = 67,
    eLeftFootWeightR = 68,
    eRightFootWeightT = 69,
    eRightFootWeightR = 70,
    eComputeSource = 71,
    eLookAt = 72,
    eLeftFootX = 73,
    eRightFootX = 74,
    eLeftFootSpeedT = 75,
    eLeftFootSpeedQ = 76,
    eRightFootSpeedT = 77,
    eRightFootSpeedQ = 78,
    eLeftFootStableT = 79,
    eLeftFootStableQ = 80,
    eRightFootStableT = 81,
    eRightFootStableQ = 82,
    eRootSpeedT = 83,
    eRootSpeedQ = 84,
    eRootStableT = 85,
    eRootStableQ = 86,
    eLeftFootProjX = 87,
    eRightFootProjX = 88,
    ePlantFeet = 89,
    eLeftFootSafeX = 90,
    eRightFootSafeX = 91,
    ePositionX = 92,
    ePositionY = 93,
    ePositionZ = 94,
    eQuaternionX = 95,
    eQuaternionY = 96,
    eQuaternionZ = 97,
    eQuaternionW = 98,
    eScaleX = 99,
    eScaleY = 100,
    eScaleZ = 101,
    eDynamicCurve = 102,
    eLastString = 103
};

struct ReserveKeyword
{
    uint32_t m_ID;
    const char* m_Name;
};

// The 103 keywords with their CRC-32 keys, built on the first call (from any thread).
const ReserveKeyword* ReserveKeywordTable();
// The key of a keyword; 0 (and a debug assertion) for a number beyond the table.
uint32_t CRCKey(eString id);
} // namespace trelim
