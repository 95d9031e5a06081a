/*
 * Merges the curve bindings of several clips into one list of values and records, for each clip,
 * which of its curves feeds which value. The overloads taking a controller or clip pointers narrow
 * down to the one taking AnimationSetClipSource. That one gathers the bindings in a hash map,
 * sorts and numbers them, fills the clips' tables, then writes the value layout and the links to
 * controller parameters. Layer masks come last because they are built from that layout. The
 * result's arrays come from the caller's allocator, and DestroyAnimationSetBindings must be given
 * the same one.
 */
#include "Runtime/Animation/AnimationSetBindings.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Core/Clip.h"
#include "Runtime/Animation/Core/Controller.h"
#include "Runtime/Animation/Core/MuscleClip.h"
#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Animation/GenericBinding.h"

namespace OstraEngine
{
namespace Animation
{
namespace
{
using trelim::animation::AnimationSet;
using trelim::animation::ClipMuscleConstant;

// A value's state only climbs: the first constant curve makes it kConstantSoFar, and an animated
// or differing one makes it kAnimated for good. BindingSort relies on the numbers, the higher
// state going first.
enum ConstantState
{
    kNotSeen = 0,
    kConstantSoFar = 2,
    kAnimated = 3
};

// The state and values are gathered while the clips are read; kind and index are given only after
// sorting. An index of -1 means the value has no storage. The four floats are enough for a
// quaternion.
struct BoundIndex
{
    int32_t kind = trelim::kValueNone;
    int32_t index = -1;
    int32_t constantState = kNotSeen;
    float values[4] = {0, 0, 0, 0};
};

// A quaternion and an Euler curve of one transform are one value whatever their rotation orders.
bool BindingsShareValue(const GenericBinding& a, const GenericBinding& b)
{
    if (a.path != b.path || AttributeForComparison(a) != AttributeForComparison(b) || a.scriptInstanceID != b.scriptInstanceID ||
        a.classID != b.classID || a.isPPtrCurve != b.isPPtrCurve)
        return false;
    return a.customType == b.customType || (IsRotationAttribute(a.attribute) && IsRotationAttribute(b.attribute));
}

// Only fields that must agree when BindingsShareValue is true may go in here. The custom type is
// left out because it can differ between two rotation curves that share a value; hashing it would
// place them in different chains and split the value in two.
uint32_t BindingHash(const GenericBinding& binding)
{
    const uint32_t a = AttributeForComparison(binding);
    return binding.path ^ (a + (a << 16));
}

// Open addressing with linear probing; the table doubles past half full, so a union of thousands of
// bindings stays linear.
class BindingMap
{
public:
    // The binding kept is that of the first clip to bring the value. A later clip may hold the
    // same rotation in the other form, so its own binding has to be asked for the form.
    struct Entry
    {
        GenericBinding binding;
        BoundIndex bound;
    };

    // Slots hold positions in m_Entries, -1 being empty. The slot count must stay a power of two,
    // since the hash is cut down with a mask.
    BindingMap() : m_Slots(32, -1) {}

    // Adds the binding if it is new. The reference points into a vector that a later insertion may
    // move, so finish with it before the next call.
    BoundIndex& Find(const GenericBinding& binding)
    {
        // With 32 slots, the sixteenth entry still fits (16 * 2 is not above 32), and a call made
        // with sixteen entries held grows the table to 64. There is therefore always an empty
        // slot, which is what ends the probing loops.
        if ((m_Entries.size() + 1) * 2 > m_Slots.size())
            Grow();
        const size_t mask = m_Slots.size() - 1;
        for (size_t slot = BindingHash(binding) & mask;; slot = (slot + 1) & mask)
        {
            const int32_t at = m_Slots[slot];
            if (at < 0)
            {
                m_Slots[slot] = (int32_t)m_Entries.size();
                m_Entries.push_back(Entry{binding, BoundIndex()});
                return m_Entries.back().bound;
            }
            if (BindingsShareValue(m_Entries[at].binding, binding))
                return m_Entries[at].bound;
        }
    }
    // Valid until the next Find.
    BoundIndex* Get(const GenericBinding& binding)
    {
        const size_t mask = m_Slots.size() - 1;
        for (size_t slot = BindingHash(binding) & mask;; slot = (slot + 1) & mask)
        {
            const int32_t at = m_Slots[slot];
            // Entries are never removed, so an empty slot proves that the binding is not further
            // along the chain.
            if (at < 0)
                return nullptr;
            if (BindingsShareValue(m_Entries[at].binding, binding))
                return &m_Entries[at].bound;
        }
    }
    std::vector<Entry>& Entries() { return m_Entries; }

private:
    // Only the slots are rebuilt. Entries keep their positions and are known to differ from each
    // other, so each takes the first free slot without being compared.
    void Grow()
    {
        std::vector<int32_t> slots(m_Slots.size() * 2, -1);
        const size_t mask = slots.size() - 1;
        for (size_t i = 0; i < m_Entries.size(); ++i)
        {
            size_t slot = BindingHash(m_Entries[i].binding) & mask;
            while (slots[slot] >= 0)
                slot = (slot + 1) & mask;
            slots[slot] = (int32_t)i;
        }
        m_Slots.swap(slots);
    }

    std::vector<int32_t> m_Slots;
    std::vector<Entry> m_Entries;
};

// Animated before constant; transforms first, by type and then path (both rotation forms together);
// the rest by class, reference flag, custom type, path, script and attribute.
bool BindingSort(const BindingMap::Entry& left, const BindingMap::Entry& right)
{
    // Putting kAnimated first makes the animated transforms a prefix of the transform list, which
    // transformBindingsNonConstantCount then describes with a single number.
    if (left.bound.constantState != right.bound.constantState)
        return left.bound.constantState > right.bound.constantState;
    const GenericBinding& a = left.binding;
    const GenericBinding& b = right.binding;
    const bool aTransform = a.classID == kClassTransform;
    const bool bTransform = b.classID == kClassTransform;
    if (aTransform != bTransform)
        return aTransform;
    if (aTransform)
    {
        // Both rotation forms count as one type here, so they are ordered by path alone instead of
        // falling into two groups.
        if (a.attribute == b.attribute || (IsRotationAttribute(a.attribute) && IsRotationAttribute(b.attribute)))
            return a.path < b.path;
        return AttributeForComparison(a) < AttributeForComparison(b);
    }
    if (a.classID != b.classID)
        return a.classID < b.classID;
    if (a.isPPtrCurve != b.isPPtrCurve)
        return a.isPPtrCurve < b.isPPtrCurve;
    if (a.customType != b.customType)
        return a.customType < b.customType;
    if (a.path != b.path)
        return a.path < b.path;
    if (a.scriptInstanceID != b.scriptInstanceID)
        return a.scriptInstanceID < b.scriptInstanceID;
    return AttributeForComparison(a) < AttributeForComparison(b);
}

struct ClipCurves
{
    uint32_t animated = 0; // streamed and dense: these come first in the clip's output
    uint32_t total = 0;
    const float* constants = nullptr;
};

// With 10 streamed, 5 dense and 7 constant curves, animated is 15 and total 22, and curve 17 is
// constants[2]. A muscle without a clip gives zeros, so no binding with curves passes the range
// checks made later.
ClipCurves CurvesOf(const ClipMuscleConstant& muscle)
{
    ClipCurves curves;
    if (muscle.m_Clip.IsNull())
        return curves;
    const trelim::animation::Clip& clip = *muscle.m_Clip;
    curves.animated = clip.m_StreamedClip.curveCount + clip.m_DenseClip.m_CurveCount;
    curves.total = curves.animated + clip.m_ConstantClip.curveCount;
    curves.constants = clip.m_ConstantClip.data.Get();
    return curves;
}

// Copies raw bytes, so T must be a plain type. An empty list gives null without allocating, and
// the alignment is never below 4.
template<class T>
T* CopyToAllocator(const std::vector<T>& source, trelim::memory::Allocator& allocator)
{
    if (source.empty())
        return nullptr;
    T* copy = (T*)allocator.Allocate(source.size() * sizeof(T), alignof(T) < 4 ? 4 : alignof(T));
    if (copy != nullptr)
        memcpy(copy, source.data(), source.size() * sizeof(T));
    return copy;
}

int16_t* MakeTable(uint32_t count, int16_t fill, trelim::memory::Allocator& allocator)
{
    return trelim::memory::ConstructArray<int16_t>(allocator, count, fill, 4);
}

// A null table or an index of -1 is passed over. The largest curve that can be stored is 32767;
// the value of a later one keeps its -1, as if the clip did not animate it.
void SetEntry(int16_t* table, int32_t index, uint32_t curve)
{
    // A clip curve past what the 16-bit tables can name is left unread rather than wrapped onto
    // another curve.
    if (table != nullptr && index >= 0 && curve <= 0x7FFF)
        table[index] = (int16_t)curve;
}
} // namespace

// Reads clipCount entries from clips and gives null when the set or the result can't be allocated.
// A clip without muscle data keeps its place in the set's clip array, so clip numbers match the
// caller's list.
AnimationSetBindings* CreateAnimationSetBindings(const AnimationSetClipSource* clips, uint32_t clipCount, uint32_t layerCount,
                                                 const trelim::ValueArrayConstant* controllerValues,
                                                 trelim::memory::Allocator& allocator)
{
    const uint32_t controllerValueCount = controllerValues != nullptr ? controllerValues->m_Count : 0;
    AnimationSet* set = trelim::animation::CreateAnimationSet(clipCount, layerCount, controllerValueCount, allocator);
    if (set == nullptr)
        return nullptr;
    // The clips' reference tables are held as byte pointers, so a reader needs the size of one
    // element to step through them.
    set->m_IntegerStride = (int32_t)sizeof(PPtr<Object>);

    // The union of the clips' bindings and whether each transform curve is constant everywhere.
    BindingMap map;
    std::vector<GenericBinding> clipBindings;
    for (uint32_t c = 0; c < clipCount; ++c)
    {
        AnimationSet::Clip& record = set->m_ClipArray[c];
        record.m_Clip = clips[c].clip;
        const ClipMuscleConstant* muscle = clips[c].muscle;
        if (muscle == nullptr)
            continue;
        if (clips[c].bindings != nullptr)
        {
            // This points into the clip's own mapping and copies nothing, so the clip's bindings
            // must stay in place for as long as the set is used.
            record.m_Bindings.m_IntegerTable = (const uint8_t*)clips[c].bindings->pptrCurveMapping.data();
            record.m_Bindings.m_IntegerCount = (uint32_t)clips[c].bindings->pptrCurveMapping.size();
        }
        set->m_HasMotionCurves = set->m_HasMotionCurves || trelim::animation::HasMotionCurves(*muscle);
        if (clips[c].bindings == nullptr)
            continue;
        const ClipCurves curves = CurvesOf(*muscle);
        // Bindings carry no curve number. They lie in the order of the clip's curves, so each one
        // starts where the counts of those before it end.
        uint32_t curve = 0;
        for (const StoredGenericBinding& stored : clips[c].bindings->genericBindings)
        {
            const GenericBinding binding = ToGenericBinding(stored);
            const uint32_t count = (uint32_t)GetCurveCount(binding);
            BoundIndex& bound = map.Find(binding);
            // A three-curve position starting at curve 20 of 22 would need 23, so it is not in the
            // clip and its constants must not be read.
            const bool inClip = curve + count <= curves.total && curves.constants != nullptr;
            // A curve counts as constant only if it lies in the constant part, its binding allows
            // the shortcut and its data is there. Past this test curve is at least
            // curves.animated, so the subtractions below can't wrap.
            if (curve < curves.animated || !DoesBindingSupportConstantCurveOptimization(binding) || !inClip)
                bound.constantState = kAnimated;
            else if (bound.constantState == kNotSeen)
            {
                // The first clip with a constant curve sets the numbers that the others are
                // compared with. The comparison is by bytes, so 0.0 and -0.0 differ. Clips that
                // lack the binding have no say.
                bound.constantState = kConstantSoFar;
                memcpy(bound.values, curves.constants + (curve - curves.animated), count * sizeof(float));
            }
            else if (bound.constantState == kConstantSoFar &&
                     memcmp(bound.values, curves.constants + (curve - curves.animated), count * sizeof(float)) != 0)
                bound.constantState = kAnimated;
            curve += count;
        }
    }

    std::vector<BindingMap::Entry>& entries = map.Entries();
    // A copy is sorted because the map's slots name positions in entries; sorting those in place
    // would make lookups land on the wrong binding. The numbers given below are written back
    // through map.Get.
    std::vector<BindingMap::Entry> sorted(entries);
    std::sort(sorted.begin(), sorted.end(), BindingSort);

    // Each kind has its own counter. Since animated bindings come first, two animated positions
    // get 0 and 1 and a constant one gets 2.
    uint32_t positions = 0, rotations = 0, scales = 0, floats = 0, integers = 0;
    std::vector<GenericBinding> floatBindings, pptrBindings;
    std::vector<TransformBinding> transformBindings;
    std::vector<uint32_t> transformKinds;
    std::vector<float> constantValues;
    uint32_t nonConstant = 0;
    for (BindingMap::Entry& entry : sorted)
    {
        const GenericBinding& binding = entry.binding;
        BoundIndex& bound = entry.bound;
        if (binding.classID == kClassTransform)
        {
            switch (binding.attribute)
            {
            case kBindTransformPosition:
                bound.kind = trelim::kValuePosition, bound.index = (int32_t)positions++;
                break;
            case kBindTransformRotation:
            case kBindTransformEuler:
                bound.kind = trelim::kValueQuaternion, bound.index = (int32_t)rotations++;
                break;
            case kBindTransformScale:
                bound.kind = trelim::kValueScale, bound.index = (int32_t)scales++;
                break;
            // Such a transform gets no storage but is still added to the lists below, so
            // transformBindings and transformKinds keep the same length and order.
            default:
                bound.kind = trelim::kValueNone, bound.index = -1;
                break;
            }
            transformBindings.push_back(TransformBinding{binding.path, binding.attribute});
            transformKinds.push_back((uint32_t)bound.kind);
            // After the last animated transform this holds the length of the animated prefix. The
            // transforms behind it append their numbers to constantValues in list order, so a
            // constant position followed by a constant scale takes floats 0 to 2 and 3 to 5.
            if (bound.constantState == kAnimated)
                nonConstant = (uint32_t)transformBindings.size();
            else
                constantValues.insert(constantValues.end(), bound.values, bound.values + GetCurveCount(binding));
        }
        else if (binding.isPPtrCurve)
        {
            // The index equals the binding's place in pptrBindings, just as a float's index equals
            // its place in floatBindings.
            bound.kind = trelim::kValueInt, bound.index = (int32_t)integers++;
            pptrBindings.push_back(binding);
        }
        else if (IsMuscleBinding(binding))
            bound.kind = trelim::kValueNone, bound.index = -1;
        else
        {
            // Muscle bindings have been sorted out by the test above, so they take up no float and
            // get no entry in the clips' float tables.
            bound.kind = trelim::kValueFloat, bound.index = (int32_t)floats++;
            floatBindings.push_back(binding);
        }
        *map.Get(binding) = bound;
    }

    // Each clip's tables: where its curves land in the set's values.
    for (uint32_t c = 0; c < clipCount; ++c)
    {
        const ClipMuscleConstant* muscle = clips[c].muscle;
        if (muscle == nullptr || clips[c].bindings == nullptr || clips[c].bindings->genericBindings.empty())
            continue;
        AnimationSet::Clip& record = set->m_ClipArray[c];
        trelim::animation::ClipBindings& tables = record.m_Bindings;
        // The tables are sized for the whole set, not for this clip. A -1 that is left over marks
        // a value that the clip has no curve for.
        tables.m_PositionBindings = MakeTable(positions, -1, allocator);
        tables.m_QuaternionBindings = MakeTable(rotations, -1, allocator);
        // Quaternion and Euler tables share the rotation index, so the table that holds an entry
        // tells in which form the clip stores that rotation.
        tables.m_EulerBindings = MakeTable(rotations, -1, allocator);
        // Filled with 0 rather than -1, since an order is written only together with an Euler
        // entry.
        tables.m_RotationOrders = MakeTable(rotations, 0, allocator);
        tables.m_ScaleBindings = MakeTable(scales, -1, allocator);
        tables.m_FloatBindings = MakeTable(floats, -1, allocator);
        tables.m_IntBindings = MakeTable(integers, -1, allocator);
        const ClipCurves curves = CurvesOf(*muscle);
        uint32_t curve = 0;
        // Becomes the number of leading curves the clip must work out. With animated curves 0 to
        // 2, constant ones 3 to 5 and an animated float at 6 it ends as 7, taking in the constants
        // between.
        uint32_t evaluated = 0;
        for (const StoredGenericBinding& stored : clips[c].bindings->genericBindings)
        {
            const GenericBinding binding = ToGenericBinding(stored);
            const uint32_t count = (uint32_t)GetCurveCount(binding);
            const BoundIndex& bound = *map.Get(binding);
            // A binding whose curves the clip does not hold is not read (damaged data).
            if (curve + count <= curves.total)
            {
                switch (bound.kind)
                {
                case trelim::kValueFloat:
                    SetEntry(tables.m_FloatBindings, bound.index, curve);
                    break;
                case trelim::kValueInt:
                    SetEntry(tables.m_IntBindings, bound.index, curve);
                    break;
                case trelim::kValuePosition:
                    SetEntry(tables.m_PositionBindings, bound.index, curve);
                    break;
                case trelim::kValueQuaternion:
                    // The clip's own attribute decides, not the map entry's, because the entry may
                    // have been opened by a clip using the other form.
                    if (binding.attribute == kBindTransformRotation)
                        SetEntry(tables.m_QuaternionBindings, bound.index, curve);
                    else
                    {
                        SetEntry(tables.m_EulerBindings, bound.index, curve);
                        // The custom type carries the rotation order as an offset, so
                        // kEulerCustomTypeBase + 2 is stored as order 2.
                        if (tables.m_RotationOrders != nullptr)
                            tables.m_RotationOrders[bound.index] = (int16_t)(binding.customType - kEulerCustomTypeBase);
                    }
                    break;
                case trelim::kValueScale:
                    SetEntry(tables.m_ScaleBindings, bound.index, curve);
                    break;
                default:
                    break;
                }
            }
            // Moves on even when the binding was not read; otherwise every later binding would be
            // tied to the wrong curves.
            curve += count;
            if (bound.constantState == kAnimated)
                evaluated = std::min(curve, curves.total);
        }
        // Curves named by the muscle clip's index array are needed whether or not a binding is
        // animated, so an entry of 40 raises the count to at least 41. Negative entries and those
        // past the clip's curves are ignored.
        for (int32_t index : muscle->m_IndexArray)
            if (index >= 0 && (uint32_t)index < curves.total)
                evaluated = std::max(evaluated, (uint32_t)index + 1);
        // Curves from this count on feed only values without an animated state, or bindings the
        // clip does not hold.
        record.m_Spare = (int32_t)evaluated;
    }

    // The layout: floats, object references, then the transform values.
    const uint32_t valueCount = (uint32_t)(floatBindings.size() + pptrBindings.size() + transformBindings.size());
    // Both lists run in layout order. Two floats, one reference and three transforms give values 0
    // to 1, 2, and 3 to 5. The id is the attribute for the first two groups and the path for
    // transforms, which is what the layer masks compare.
    std::vector<uint32_t> types;
    std::vector<uint32_t> ids;
    types.reserve(valueCount);
    ids.reserve(valueCount);
    for (const GenericBinding& binding : floatBindings)
        types.push_back(trelim::kValueFloat), ids.push_back(binding.attribute);
    for (const GenericBinding& binding : pptrBindings)
        types.push_back(trelim::kValueInt), ids.push_back(binding.attribute);
    // Transform types other than position, rotation and scale have no storage: they stay out of
    // the float part, which holds only the float bindings.
    for (size_t i = 0; i < transformBindings.size(); ++i)
        types.push_back(transformKinds[i]), ids.push_back(transformBindings[i].path);
    set->m_ValueConstant = trelim::CreateValueArrayConstant(types.data(), valueCount, allocator);
    // The layout is created from the types alone, so the ids are filled in afterwards, and only if
    // its array was allocated.
    if (set->m_ValueConstant != nullptr && set->m_ValueConstant->m_ValueArray.Get() != nullptr)
        for (uint32_t i = 0; i < valueCount; ++i)
            set->m_ValueConstant->m_ValueArray[i].m_ID = ids[i];

    // The controller parameters a clip curve animates.
    for (uint32_t i = 0; controllerValues != nullptr && set->m_ValueIndexArray != nullptr && i < floatBindings.size(); ++i)
    {
        // Only float curves bound to the animator class can drive a parameter; the same attribute
        // on another class is a different value.
        if (floatBindings[i].classID != kClassAnimator)
            continue;
        const int at = trelim::FindValueIndex(controllerValues, floatBindings[i].attribute);
        // The link runs from parameter to float: if floatBindings[2] matches parameter 5, entry 5
        // becomes 2.
        if (at >= 0 && (uint32_t)at < controllerValueCount)
            set->m_ValueIndexArray[at] = (int32_t)i;
    }
    // Looked up once by the hash of its name, so that users of the set can go by index.
    set->m_Spare = trelim::FindValueIndex(set->m_ValueConstant, trelim::HashKeyString("GravityWeight"));

    AnimationSetBindings* result = trelim::memory::Construct<AnimationSetBindings>(allocator);
    if (result == nullptr)
    {
        // Nothing but the set has been kept so far, so destroying it undoes the whole call.
        trelim::animation::DestroyAnimationSet(set, allocator);
        return nullptr;
    }
    result->genericBindingsCount = (uint32_t)floatBindings.size();
    result->genericBindings = CopyToAllocator(floatBindings, allocator);
    result->genericPPtrBindingsCount = (uint32_t)pptrBindings.size();
    result->genericPPtrBindings = CopyToAllocator(pptrBindings, allocator);
    result->transformBindingsNonConstantCount = nonConstant;
    result->transformBindingsCount = (uint32_t)transformBindings.size();
    result->transformBindings = CopyToAllocator(transformBindings, allocator);
    result->constantCurveValueCount = (uint32_t)constantValues.size();
    result->constantCurveValues = CopyToAllocator(constantValues, allocator);
    // From here on the set belongs to the result and is destroyed along with it.
    result->animationSet = set;
    return result;
}

AnimationSetBindings* CreateAnimationSetBindings(const dynamic_array<AnimationClip*>& clips, int layerCount,
                                                 const trelim::ValueArrayConstant* controllerValues,
                                                 trelim::memory::Allocator& allocator)
{
    std::vector<AnimationSetClipSource> sources(clips.size());
    for (size_t i = 0; i < clips.size(); ++i)
    {
        // A null clip keeps its place with only this field written, so the set's clip numbers
        // still match the list.
        sources[i].clip = clips[i];
        if (clips[i] != nullptr)
        {
            sources[i].muscle = clips[i]->GetRuntimeAsset();
            sources[i].bindings = &clips[i]->GetBindingConstant();
        }
    }
    // A negative layer count is taken as 0, which keeps the cast from turning it into a huge
    // number.
    return CreateAnimationSetBindings(sources.data(), (uint32_t)sources.size(), layerCount > 0 ? (uint32_t)layerCount : 0,
                                      controllerValues, allocator);
}

AnimationSetBindings* CreateAnimationSetBindings(const trelim::animation::ControllerConstant* controller,
                                                 const dynamic_array<AnimationClip*>& clips, trelim::memory::Allocator& allocator)
{
    // Without a controller there is nothing to build, unlike the overload taking clips alone,
    // which goes on with one layer.
    if (controller == nullptr)
        return nullptr;
    AnimationSetBindings* bindings =
        CreateAnimationSetBindings(clips, (int)controller->m_LayerCount, controller->m_Values.Get(), allocator);
    // The masks need the finished value layout, so they can't be made before the set exists.
    if (bindings != nullptr)
        CreateAnimationSetLayerMasks(*controller, *bindings->animationSet, allocator);
    return bindings;
}

AnimationSetBindings* CreateAnimationSetBindings(const trelim::animation::ControllerConstant* controller,
                                                 const dynamic_array<PPtr<AnimationClip>>& clips,
                                                 trelim::memory::Allocator& allocator)
{
    // The pointers are needed only during the call, hence the temporary label. References that
    // resolve to null are still added, so the order is kept.
    dynamic_array<AnimationClip*> resolved(kMemTempAlloc);
    resolved.reserve(clips.size());
    for (const PPtr<AnimationClip>& clip : clips)
        resolved.push_back((AnimationClip*)clip);
    return CreateAnimationSetBindings(controller, resolved, allocator);
}

AnimationSetBindings* CreateAnimationSetBindings(const dynamic_array<AnimationClip*>& clips, trelim::memory::Allocator& allocator)
{
    // One layer and no controller values: no parameter is linked, and no layer masks are built on
    // this path.
    return CreateAnimationSetBindings(clips, 1, nullptr, allocator);
}

// Accepts null. The structure itself goes last because its fields are read until then.
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, trelim::memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    allocator.Deallocate(bindings->genericBindings);
    allocator.Deallocate(bindings->genericPPtrBindings);
    allocator.Deallocate(bindings->transformBindings);
    allocator.Deallocate(bindings->constantCurveValues);
    trelim::animation::DestroyAnimationSet(bindings->animationSet, allocator);
    allocator.Deallocate(bindings);
}

// Gives each layer a mask with one flag per value, telling whether the layer affects that value.
// It expects a set whose value layout is already filled in with ids.
void CreateAnimationSetLayerMasks(const trelim::animation::ControllerConstant& controller, AnimationSet& set,
                                  trelim::memory::Allocator& allocator)
{
    const trelim::ValueArrayConstant* values = set.m_ValueConstant;
    if (set.m_LayerMaskArray == nullptr || values == nullptr)
        return;
    // Stops at the smaller of the two counts, since the controller and the set are separate
    // arguments and may disagree.
    for (uint32_t layer = 0; layer < controller.m_LayerCount && layer < set.m_LayerCount; ++layer)
    {
        trelim::ValueArrayMask* mask = trelim::CreateValueArrayMask(values, allocator);
        set.m_LayerMaskArray[layer] = mask;
        // A layer without data keeps its mask just as it was created.
        if (mask == nullptr || controller.m_LayerArray[layer].IsNull())
            continue;
        const trelim::animation::LayerConstant& constant = *controller.m_LayerArray[layer];
        const trelim::skeleton::SkeletonMask* skeletonMask = constant.m_SkeletonMask.Get();
        const uint32_t maskCount = skeletonMask != nullptr ? skeletonMask->m_Count : 0;
        for (uint32_t i = 0; i < values->m_Count; ++i)
        {
            const trelim::ValueConstant& value = values->m_ValueArray[i];
            // Floats are in whatever the skeleton mask says, and a missing or empty mask lets
            // everything in. Otherwise a value starts as out and needs an element to admit it.
            bool in = value.m_Type == trelim::kValueFloat || maskCount == 0;
            for (uint32_t m = 0; !in && m < maskCount; ++m)
            {
                // An element admits a value only with a weight above zero: a matching path at
                // weight 0 leaves it out, as does a path that is not listed. A value with id 0 is
                // admitted by any element with such a weight.
                const trelim::skeleton::SkeletonMaskElement& element = skeletonMask->m_Data[m];
                in = element.m_Weight > 0.0f && (element.m_PathHash == value.m_ID || value.m_ID == 0);
            }
            // The flags are split by type, and m_Index counts within a type. A kind without
            // storage leaves part null and is skipped by the test below, which also keeps the
            // index within the array.
            bool* part = nullptr;
            uint32_t partCount = 0;
            switch (value.m_Type)
            {
            case trelim::kValueFloat:
                part = mask->m_FloatValues.Get(), partCount = mask->m_FloatCount;
                break;
            case trelim::kValueInt:
                part = mask->m_IntValues.Get(), partCount = mask->m_IntCount;
                break;
            case trelim::kValuePosition:
                part = mask->m_PositionValues.Get(), partCount = mask->m_PositionCount;
                break;
            case trelim::kValueQuaternion:
                part = mask->m_QuaternionValues.Get(), partCount = mask->m_QuaternionCount;
                break;
            case trelim::kValueScale:
                part = mask->m_ScaleValues.Get(), partCount = mask->m_ScaleCount;
                break;
            default:
                break;
            }
            if (part != nullptr && value.m_Index < partCount)
                part[value.m_Index] = in;
        }
    }
}
} // namespace Animation
} // namespace OstraEngine
