/*
 * Checks how value arrays, their masks and their weights are laid out, blended, layered, copied
 * and stored. A list of types becomes a layout, and the layout sizes the arrays and masks made
 * from it in one allocator. The earlier tests fill the first slot of each part, run an operation
 * and compare with expected numbers. The later ones run an operation beside a plain model, or
 * beside the separate steps it stands for, over parts of many lengths. Pseudo-random input comes
 * from fixed seeds, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <zlib.h>

#include <algorithm>
#include <vector>

#include "AnimationCore/AnimationTestSupport.h"
#include "Runtime/Animation/Core/ValueArray.h"

using namespace trelim;
using trelim::memory::ChainedAllocator;

namespace
{
// One value of each stored kind and a bool, a trigger and a type without storage.
const uint32_t kMixedTypes[] = {kValueFloat, kValuePosition, kValueQuaternion, kValueScale, kValueInt, kValueBool, kValueTrigger, 2};

// Owns one layout and the allocator behind every record made from it. Records are not destroyed
// one by one, so a pointer from Array, Mask or Weight must not be used once its Values has gone
// out of scope.
struct Values
{
    // Must exist before the constructor body runs, since the layout itself is allocated from it.
    ChainedAllocator allocator{8192};
    ValueArrayConstant* constant;
    // Without an argument the layout is the mixed one, which gives each stored kind at least one
    // slot, as Fill needs. An empty list is allowed and gives a layout of no entries.
    explicit Values(const std::vector<uint32_t>& types = std::vector<uint32_t>(std::begin(kMixedTypes), std::end(kMixedTypes)))
    {
        constant = CreateValueArrayConstant(types.data(), (uint32_t)types.size(), allocator);
    }
    // Each call makes a new array, so two calls on one Values give independent arrays of the same
    // shape.
    ValueArray* Array() { return CreateValueArray(constant, allocator); }
    // Makes a new mask with all its flags equal to value. Masks created from a layout have no bool
    // part, so the five other kinds are what this covers.
    ValueArrayMask* Mask(bool value)
    {
        ValueArrayMask* mask = CreateValueArrayMask(constant, allocator);
        SetValueMask(mask, value);
        return mask;
    }
    ValueArrayWeight* Weight() { return CreateValueArrayWeight(constant, allocator); }
};

// A layout's length in each part, and its types in the parts' order.
struct PartLengths
{
    // The order matters: the tables below fill this struct by position. {7, 8, 9, 15, 16, 3} means
    // 7 ints, 8 floats, 9 positions, 15 quaternions, 16 scales and 3 bools.
    uint32_t ints, floats, positions, quaternions, scales, bools;
};
// Expands the lengths into one type per entry, grouped by kind. {1, 2, 0, 0, 0, 1} gives int,
// float, float, bool; all zeros give an empty list.
std::vector<uint32_t> TypesOf(const PartLengths& l)
{
    std::vector<uint32_t> t;
    t.insert(t.end(), l.ints, kValueInt);
    t.insert(t.end(), l.floats, kValueFloat);
    t.insert(t.end(), l.positions, kValuePosition);
    t.insert(t.end(), l.quaternions, kValueQuaternion);
    t.insert(t.end(), l.scales, kValueScale);
    t.insert(t.end(), l.bools, kValueBool);
    return t;
}

// Writes slot 0 of the five non-bool parts, so the layout must have at least one entry of each of
// those kinds. Bools are left as they are; tests that need them set them by hand.
void Fill(ValueArray& values, float f, const Vector3f& p, const Quaternionf& q, const Vector3f& s, int32_t i)
{
    values.m_FloatValues[0] = f;
    values.m_PositionValues[0] = p;
    values.m_QuaternionValues[0] = q;
    values.m_ScaleValues[0] = s;
    values.m_IntValues[0] = i;
}

TEST(ValueArray, KeywordKeysAreTheCrcOfTheirNames)
{
    const ReserveKeyword* table = ReserveKeywordTable();
    // The enum value doubles as the table index, so an entry added to one and not the other, or in
    // another place, shows up as a wrong key from here on.
    for (int i = 0; i < eLastString; ++i)
    {
        // The hash covers the characters of the name without the terminating zero, starting from a
        // CRC of 0.
        const uint32_t expected = (uint32_t)::crc32(0L, (const Bytef*)table[i].m_Name, (uInt)strlen(table[i].m_Name));
        EXPECT_EQ(table[i].m_ID, expected) << table[i].m_Name;
        EXPECT_EQ(CRCKey((eString)i), expected);
    }
    // Fixed keys and names pin single entries. The loop above derives its expectation from the
    // table's own names, so a misspelt name with a matching key would pass there.
    EXPECT_EQ(CRCKey(eT), 0xBE047A60u);
    EXPECT_EQ(CRCKey(eMin), 0x99365B30u);
    EXPECT_EQ(CRCKey(eDynamicCurve), 0xC233C3B4u);
    EXPECT_STREQ(table[eLeftFootWeightT].m_Name, "LeftFoot.WeightT");
    EXPECT_STREQ(table[eGravityWeight].m_Name, "GravityWeight");
    EXPECT_STREQ(table[ePositionX].m_Name, "PositionX");
    // A second call must return the same table, so callers may keep the pointer.
    EXPECT_EQ(ReserveKeywordTable(), table);
#ifdef NDEBUG
    // An index of 103 is expected to give key 0 rather than a table entry; this is checked in
    // builds that define NDEBUG.
    EXPECT_EQ(CRCKey((eString)103), 0u);
#endif
}

TEST(ValueArray, LayoutsAndFreshArrays)
{
    ChainedAllocator allocator(4096);
    // Bools and triggers are interleaved, and a type without storage stands between two floats, to
    // show which entries move which counter.
    const uint32_t types[] = {kValueBool, kValueTrigger, kValueBool, kValueFloat, 0, kValueFloat};
    ValueArrayConstant* constant = CreateValueArrayConstant(types, 6, allocator);
    std::vector<uint32_t> indices;
    for (uint32_t i = 0; i < constant->m_Count; ++i)
        indices.push_back(constant->m_ValueArray[i].m_Index);
    // Indices count within a part, not over the whole layout. Bool, trigger, bool share one
    // counter and get 0, 1, 2. The floats get 0 and 1: the entry of type 0 between them gets index
    // 0 and does not advance the float counter.
    EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2, 0, 0, 1}));

    // This overload takes one type and a count, and gives three position entries with indices 0, 1
    // and 2.
    ValueArrayConstant* same = CreateValueArrayConstant(kValuePosition, 3, allocator);
    EXPECT_EQ(same->m_ValueArray[2].m_Type, (uint32_t)kValuePosition);
    EXPECT_EQ(same->m_ValueArray[2].m_Index, 2u);
    same->m_ValueArray[1].m_ID = 42;
    same->m_ValueArray[2].m_ID = 42;
    // With the same ID on entries 1 and 2, the search returns the first match.
    EXPECT_EQ(FindValueIndex(same, 42), 1);
    // The copy may be shorter than its source: it takes the first two of three entries and keeps
    // their IDs.
    ValueArrayConstant* copy = CreateValueArrayConstantCopy(same, 2, allocator);
    EXPECT_EQ(copy->m_Count, 2u);
    EXPECT_EQ(copy->m_ValueArray[1].m_ID, 42u);

    Values mixed;
    ValueArray* values = mixed.Array();
    // The trigger is stored as a bool, so the mixed layout has two: slot 0 for the bool and slot 1
    // for the trigger.
    EXPECT_EQ(values->m_BoolCount, 2u);
    EXPECT_EQ(values->m_IntCount, 1u);
    EXPECT_EQ(values->m_FloatCount, 1u);
    // A fresh array holds neutral values, not plain zeros: the identity rotation and a scale of
    // one. Zeroed memory alone would give an invalid rotation and a scale that collapses
    // everything.
    EXPECT_EQ(values->m_QuaternionValues[0], Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(values->m_ScaleValues[0], Vector3f(1, 1, 1));
    EXPECT_EQ(values->m_PositionValues[0], Vector3f(0, 0, 0));
    EXPECT_FALSE(values->m_BoolValues[1]);
    ValueArrayMask* mask = CreateValueArrayMask(mixed.constant, mixed.allocator);
    // Masks have no bool part even where the layout has bools: the count is 0 and the pointer
    // null, so code that walks a mask must go by the mask's own counts and not by the array's.
    EXPECT_EQ(mask->m_BoolCount, 0u);
    EXPECT_TRUE(mask->m_BoolValues.IsNull());
    EXPECT_EQ(mask->m_QuaternionCount, 1u);
    EXPECT_FALSE(mask->m_QuaternionValues[0]);
    ValueArrayWeight* weight = CreateValueArrayWeight(mixed.constant, mixed.allocator);
    // Weights leave out bools in the same way, and start at 0 so that a blend can add to them.
    EXPECT_EQ(weight->m_BoolCount, 0u);
    EXPECT_EQ(weight->m_FloatValues[0], 0.0f);

    // Only bools and triggers: the mask and the weight are empty. No entries: six empty parts.
    Values flags({kValueBool, kValueTrigger});
    ValueArrayMask* flagMask = CreateValueArrayMask(flags.constant, flags.allocator);
    EXPECT_EQ(flagMask->m_IntCount + flagMask->m_FloatCount + flagMask->m_PositionCount + flagMask->m_QuaternionCount +
                  flagMask->m_ScaleCount,
              0u);
    ValueArrayConstant* none = CreateValueArrayConstant(kValueFloat, 0, allocator);
    // With no entries nothing is allocated for the parts, so their pointers are null and may be
    // read only after a check of the count.
    EXPECT_TRUE(none->m_ValueArray.IsNull());
    ValueArray* empty = CreateValueArray(none, allocator);
    EXPECT_TRUE(empty->m_BoolValues.IsNull() && empty->m_FloatValues.IsNull() && empty->m_ScaleValues.IsNull());
    EXPECT_EQ(empty->m_QuaternionCount, 0u);
    // Each destroy function must accept null and do nothing, so owners can call it for a record
    // that was not made.
    DestroyValueArray(nullptr, allocator);
    DestroyValueArrayMask(nullptr, allocator);
    DestroyValueArrayWeight(nullptr, allocator);
    DestroyValueArrayConstant(nullptr, allocator);
}

// Runs a whole blend per case: begin on the output mask, one node call per weighted input, then
// the end call, which finishes the sums and fills up with defaults if it is given any. Vectors and
// floats are weighted sums, rotations are summed and normalised, and an int is picked rather than
// mixed.
TEST(ValueArray, BlendTable)
{
    const Quaternionf q = Normalize(Quaternionf(0.2f, -0.4f, 0.1f, 0.8f));
    const Quaternionf r = Normalize(Quaternionf(-0.5f, 0.1f, 0.3f, 0.6f));
    // One call of ValueArrayBlendNode: its weight, then the float, rotation and int of its source.
    // The float also supplies the x of the position and the scale.
    struct Input
    {
        float w;
        float f;
        Quaternionf q;
        int32_t i;
    };
    struct Case
    {
        const char* what;
        std::vector<Input> inputs;
        // Whether the end call gets the default array or null; the fields after it are the
        // expected results.
        bool defaults;
        float f;
        Quaternionf q;
        int32_t i;
    };
    // In the second case the weights add up to 0.25, so the defaults supply the missing 0.75: 0.25
    // * 4 + 0.75 * 10 = 8.5. Its int stays 7 and not the default 100, because any input's int
    // beats the default. In the third, -q is the same rotation as q and is turned over before it
    // is added; added as it is, 0.3q - 0.7q would come out as -0.4q.
    const Case cases[] = {
        {"one input, full weight", {{1.0f, 3.0f, q * 2.0f, 7}}, false, 3.0f, q, 7},
        {"a quarter and the defaults", {{0.25f, 4.0f, q, 7}}, true, 0.25f * 4.0f + 0.75f * 10.0f, Normalize(q * 0.25f + r * 0.75f), 7},
        {"q and -q", {{0.3f, 1.0f, q, 1}, {0.7f, 2.0f, -q, 2}}, false, 1.7f, q, 2},
        {"ints on a tie keep the first", {{0.5f, 1.0f, q, 5}, {0.5f, 1.0f, q, 6}}, false, 1.0f, q, 5},
        {"the heavier int wins", {{0.4f, 1.0f, q, 5}, {0.6f, 1.0f, q, 6}}, false, 1.0f, q, 6},
        // Its int still beats none; the zero quaternion accumulated normalises to the identity.
        {"an input of weight 0", {{0.0f, 1.0f, q, 9}}, false, 0.0f, Quaternionf(0, 0, 0, 1), 9},
    };
    for (const Case& c : cases)
    {
        Values v;
        ValueArray* out = v.Array();
        ValueArray* defaults = v.Array();
        // The default int of 100 appears in no input, so a default that wrongly replaced a chosen
        // int would show.
        Fill(*defaults, 10.0f, Vector3f(1, 1, 1), r, Vector3f(2, 2, 2), 100);
        // The output mask starts set here and goes through ValueArrayBlendBegin. The blocks
        // further down leave that call out and start with a clear mask.
        ValueArrayMask* outMask = v.Mask(true);
        ValueArrayWeight* weight = v.Weight();
        ValueArrayMask* all = v.Mask(true);
        ValueArrayBlendBegin(*outMask);
        for (const Input& input : c.inputs)
        {
            // A new source for each input, so nothing carries over from the one before.
            ValueArray* source = v.Array();
            Fill(*source, input.f, Vector3f(input.f, 0, 0), input.q, Vector3f(input.f, 1, 1), input.i);
            ValueArrayBlendNode(*out, *weight, *outMask, *source, *all, input.w);
        }
        // With null defaults a missing share of weight is not made up. The input of weight 0
        // therefore ends with a float of 0.
        ValueArrayBlendEnd(*out, *outMask, *weight, c.defaults ? defaults : nullptr);
        EXPECT_NEAR(out->m_FloatValues[0], c.f, 1e-6f) << c.what;
        // Positions carry the same weights (the default position is 1).
        EXPECT_NEAR(out->m_PositionValues[0].x, c.defaults ? 0.25f * 4.0f + 0.75f : c.f, 1e-5f) << c.what;
        EXPECT_TRUE(CompareRotationApproximately(out->m_QuaternionValues[0], c.q, 1e-6f)) << c.what;
        // Compared exactly, since an int is taken whole from one input. A later input must be
        // strictly heavier to replace it: 0.5 against 0.5 keeps 5, 0.6 against 0.4 takes 6.
        EXPECT_EQ(out->m_IntValues[0], c.i) << c.what;
    }

    // Against the empty accumulator the dot product is -0 only when every component is negative:
    // that input alone is turned over, one with a zero component is not.
    for (const Quaternionf& input : {Quaternionf(-0.5f, -0.5f, -0.5f, -0.5f), Quaternionf(0.0f, -0.6f, 0.0f, -0.8f)})
    {
        Values v;
        ValueArray* out = v.Array();
        ValueArrayMask* outMask = v.Mask(false);
        ValueArrayWeight* weight = v.Weight();
        ValueArray* source = v.Array();
        source->m_QuaternionValues[0] = input;
        // A single unit quaternion at weight 1 comes out of the sum and the normalisation
        // unchanged, so the sign is all that can differ.
        ValueArrayBlendNode(*out, *weight, *outMask, *source, *v.Mask(true), 1.0f);
        ValueArrayBlendEnd(*out, *outMask, *weight, nullptr);
        // In the second input 0.0 * 0 is +0, and +0 plus any number of -0 terms stays +0, so the
        // dot product does not count as negative. The comparison below is by component, which
        // tells -input from input although both are the same rotation.
        const bool allNegative = input.x < 0 && input.y < 0 && input.z < 0 && input.w < 0;
        EXPECT_TRUE(CompareApproximately(out->m_QuaternionValues[0], allNegative ? -input : input, 1e-6f)) << input.x;
    }

    // Values an input's mask does not select are left alone, and so are the bools.
    Values v;
    ValueArray* out = v.Array();
    // Values that a fresh array does not hold, so a write from the source or from the defaults
    // would be seen.
    Fill(*out, 5.0f, Vector3f(5, 5, 5), q, Vector3f(5, 5, 5), 5);
    out->m_BoolValues[0] = true;
    ValueArrayMask* outMask = v.Mask(false);
    ValueArrayWeight* weight = v.Weight();
    ValueArrayMask* none = v.Mask(false);
    ValueArray* source = v.Array();
    ValueArrayBlendNode(*out, *weight, *outMask, *source, *none, 1.0f);
    // The fresh source also serves as the defaults. Its 0 and identity must not reach values that
    // no input selected, although their accumulated weight is 0.
    ValueArrayBlendEnd(*out, *outMask, *weight, source);
    EXPECT_EQ(out->m_FloatValues[0], 5.0f);
    // Exact equality: an unselected rotation is not even normalised again.
    EXPECT_EQ(out->m_QuaternionValues[0], q);
    EXPECT_TRUE(out->m_BoolValues[0]);
}

// Each case puts one layer over the defaults. An override goes from the base towards the layer by
// w, and an additive layer adds w times its value on top. The mask passed last tells which output
// values no layer has written yet: for those the base comes from the defaults, and the call clears
// the flag.
TEST(ValueArray, LayersAddAndOverride)
{
    const Quaternionf base = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    const Quaternionf layer = Normalize(Quaternionf(-0.3f, 0.5f, 0.0f, 0.7f));
    // A layer's weight and mode, followed by the float, rotation and int expected from a base of
    // 1, base and 4 under a layer of 3, layer and 8.
    struct Case
    {
        const char* what;
        float w;
        bool additive;
        float f;
        Quaternionf q;
        int32_t i;
    };
    // Override at 0.25 gives 0.75 * 1 + 0.25 * 3 = 1.5, and additive at 0.5 gives 1 + 0.5 * 3 =
    // 2.5. An int cannot be mixed, so an override takes the layer's only above a weight of 0.5,
    // and the additive cases keep the base's. An additive rotation scales x, y and z by the
    // weight, leaves w, normalises, and is applied on the right of the base; at weight 0 that is
    // the identity.
    const Case cases[] = {
        {"override, full", 1.0f, false, 3.0f, layer * 2.0f, 8},
        {"override, 0.25", 0.25f, false, 0.75f * 1.0f + 0.25f * 3.0f, Normalize(base + (layer - base) * 0.25f), 4},
        {"override, int at 0.5 keeps the base", 0.5f, false, 2.0f, Normalize(base + (layer - base) * 0.5f), 4},
        {"override, int at 0.51 takes the layer", 0.51f, false, 0.49f + 0.51f * 3.0f, Normalize(base + (layer - base) * 0.51f), 8},
        {"additive, 0.5", 0.5f, true, 1.0f + 0.5f * 3.0f,
         base * Normalize(Quaternionf(layer.x * 0.5f, layer.y * 0.5f, layer.z * 0.5f, layer.w)), 4},
        {"additive, 0", 0.0f, true, 1.0f, base, 4},
    };
    for (const Case& c : cases)
    {
        Values v;
        ValueArray* defaults = v.Array();
        Fill(*defaults, 1.0f, Vector3f(1, 1, 1), base, Vector3f(1, 1, 1), 4);
        ValueArray* values = v.Array();
        // The doubled quaternion is kept for the full override alone, where its length shows
        // whether the value was copied or normalised.
        Fill(*values, 3.0f, Vector3f(3, 0, 0), layer * 2.0f, Vector3f(2, 2, 2), 8);
        // A full override stores the layer's quaternion as it is, unnormalised.
        if (c.additive || c.w < 1.0f)
            values->m_QuaternionValues[0] = layer;
        // The output starts with neutral values, not the defaults. With all flags of the fresh
        // mask set, its content must not serve as the base.
        ValueArray* out = v.Array();
        ValueArrayMask* fresh = v.Mask(true);
        ValueArrayMask* all = v.Mask(true);
        ValueArrayAdd(defaults, values, all, c.w, c.additive, out, fresh);
        EXPECT_NEAR(out->m_FloatValues[0], c.f, 1e-6f) << c.what;
        const Quaternionf got = out->m_QuaternionValues[0];
        // The length of the difference also catches a wrong sign or a wrong length, which a
        // comparison of rotations could let pass.
        EXPECT_NEAR(Magnitude(got - c.q), 0.0f, 1e-6f) << c.what;
        EXPECT_EQ(out->m_IntValues[0], c.i) << c.what;
        // The flag is cleared even when the layer's weight is 0, because the base has then been
        // written to the output.
        EXPECT_FALSE(fresh->m_FloatValues[0]);
        EXPECT_FALSE(fresh->m_QuaternionValues[0]);
    }

    // A second layer builds on what the first wrote, not on the defaults.
    Values v;
    ValueArray* defaults = v.Array();
    ValueArray* values = v.Array();
    values->m_FloatValues[0] = 2.0f;
    ValueArray* out = v.Array();
    ValueArrayMask* fresh = v.Mask(true);
    ValueArrayMask* all = v.Mask(true);
    // The first call writes 2 and clears the fresh flags. The second adds 2 to that and gives 4;
    // starting from the default 0 again would give 2. The same mask must therefore be passed from
    // layer to layer.
    ValueArrayAdd(defaults, values, all, 1.0f, false, out, fresh);
    ValueArrayAdd(defaults, values, all, 1.0f, true, out, fresh);
    EXPECT_EQ(out->m_FloatValues[0], 4.0f);
}

TEST(ValueArray, CopiesMasksAndCorrections)
{
    // Mapped copies between two layouts: entry types must match, -1 skips.
    Values from({kValueFloat, kValueBool, kValueInt, kValueTrigger});
    Values to({kValueInt, kValueFloat, kValueBool, kValueBool});
    ValueArray* source = from.Array();
    source->m_FloatValues[0] = 1.5f;
    source->m_IntValues[0] = 7;
    // Both the bool and the trigger are set in the source, so either one landing in the target by
    // mistake would show.
    source->m_BoolValues[0] = true;
    source->m_BoolValues[1] = true;
    ValueArray* target = to.Array();
    target->m_BoolValues[1] = false;
    // Indexed by the target's entry and holding the source's. Target entry 0, an int, takes source
    // entry 2, the int 7; entry 1 takes source entry 0, the float 1.5. Entry 2 is a bool mapped to
    // a trigger, and entry 3 is mapped to nothing, so both stay as they were.
    const int32_t map[] = {2, 0, 3, -1};
    ValueArrayCopy(from.constant, source, to.constant, target, map);
    EXPECT_EQ(target->m_IntValues[0], 7);
    EXPECT_EQ(target->m_FloatValues[0], 1.5f);
    EXPECT_FALSE(target->m_BoolValues[0]); // a trigger never lands on a bool
    EXPECT_FALSE(target->m_BoolValues[1]);
    // The reverse copy takes the same map the other way round.
    ValueArray* back = from.Array();
    target->m_IntValues[0] = 9;
    target->m_FloatValues[0] = 2.5f;
    target->m_BoolValues[0] = true;
    // Here the map is indexed by the entries read from and names the entries written to: entry 0
    // goes to entry 2, and entry 1 to entry 0. The bool at entry 2 points at a trigger and is
    // skipped, so slot 1 of the bools, the trigger's, stays false.
    ValueArrayReverseCopy(to.constant, target, from.constant, back, map);
    EXPECT_EQ(back->m_IntValues[0], 9);
    EXPECT_EQ(back->m_FloatValues[0], 2.5f);
    EXPECT_FALSE(back->m_BoolValues[1]);

    // Masked copies move what the mask selects (or, inverse, what it does not); never bools.
    Values v;
    ValueArray* a = v.Array();
    Fill(*a, 1.0f, Vector3f(1, 1, 1), Quaternionf(0, 1, 0, 0), Vector3f(3, 3, 3), 1);
    a->m_BoolValues[0] = true;
    ValueArray* b = v.Array();
    ValueArrayMask* mask = v.Mask(false);
    mask->m_FloatValues[0] = true;
    mask->m_QuaternionValues[0] = true;
    // Takes the float and the rotation, whose flags are set; the int keeps its fresh 0.
    ValueArrayCopy(a, b, mask);
    EXPECT_EQ(b->m_FloatValues[0], 1.0f);
    EXPECT_EQ(b->m_QuaternionValues[0], Quaternionf(0, 1, 0, 0));
    EXPECT_EQ(b->m_IntValues[0], 0);
    EXPECT_FALSE(b->m_BoolValues[0]);
    // The same mask read the other way round brings over the int, the position and the scale, so
    // the two calls together move everything but the bools.
    ValueArrayCopyInverseMask(a, b, mask);
    EXPECT_EQ(b->m_IntValues[0], 1);
    EXPECT_EQ(b->m_ScaleValues[0], Vector3f(3, 3, 3));
    EXPECT_FALSE(b->m_BoolValues[0]);
    // Without a mask the bools are copied too, so this is the form to use when a whole array must
    // be duplicated.
    ValueArrayCopy(a, b);
    EXPECT_TRUE(b->m_BoolValues[0]);

    // Mask algebra.
    ValueArrayMask* other = v.Mask(false);
    other->m_IntValues[0] = true;
    other->m_FloatValues[0] = true;
    // A scratch mask, because the operations change their first argument in place.
    ValueArrayMask* work = v.Mask(false);
    CopyValueMask(work, mask);
    // {float, rotation} or {int, float} gives int, float and rotation. The following and with
    // {int, float} drops the rotation again.
    OrValueMask(work, other);
    EXPECT_TRUE(work->m_IntValues[0] && work->m_FloatValues[0] && work->m_QuaternionValues[0]);
    EXPECT_FALSE(work->m_ScaleValues[0]);
    AndValueMask(work, other);
    EXPECT_TRUE(work->m_IntValues[0] && work->m_FloatValues[0]);
    EXPECT_FALSE(work->m_QuaternionValues[0]);
    // Inverting {int, float} selects position, rotation and scale; a second inversion must restore
    // the first state.
    InvertValueMask(work);
    EXPECT_FALSE(work->m_IntValues[0]);
    EXPECT_TRUE(work->m_QuaternionValues[0]);
    InvertValueMask(work);
    EXPECT_TRUE(work->m_IntValues[0]);
    EXPECT_EQ(work->m_BoolCount, 0u);
    ValueArrayWeight* weight = v.Weight();
    SetValueWeight(weight, 0.5f);
    EXPECT_EQ(weight->m_ScaleValues[0], 0.5f);

    // Relative to itself: zero vectors and floats, identity rotations; ints kept.
    const Quaternionf q = Normalize(Quaternionf(0.3f, -0.1f, 0.2f, 0.9f));
    Fill(*a, 2.0f, Vector3f(1, 2, 3), q, Vector3f(2, 2, 2), 5);
    // Both arrays must hold the same values before the subtraction, so that every difference is
    // neutral.
    ValueArrayCopy(a, b);
    ValueArrayMask* all = v.Mask(true);
    // The second array is changed in place: it ends as the difference from the first. A rotation's
    // neutral difference is the identity, not zero, and ints are not subtracted.
    ValueArraySub(*a, *b, all);
    EXPECT_EQ(b->m_FloatValues[0], 0.0f);
    EXPECT_EQ(b->m_PositionValues[0], Vector3f(0, 0, 0));
    EXPECT_TRUE(CompareApproximately(b->m_QuaternionValues[0], Quaternionf(0, 0, 0, 1), 1e-6f));
    EXPECT_EQ(b->m_IntValues[0], 5);

    // A loop correction at t = 1 carries the stop value onto the start.
    ValueArray* start = v.Array();
    ValueArray* stop = v.Array();
    Fill(*start, 1.0f, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1), 0);
    Fill(*stop, 3.0f, Vector3f(2, 0, 0), Normalize(Quaternionf(0, 0, 0.2f, 1)), Vector3f(2, 1, 1), 0);
    // The array to be corrected starts at the stop value, as a clip does at its end.
    ValueArrayCopy(stop, b);
    // Adds t times (start - stop) to the current value. For the float that is 3 + 1 * (1 - 3) = 1,
    // the start value, so the end of a loop meets its beginning.
    ValueArrayLoop(*start, *stop, *b, 1.0f, *all);
    EXPECT_EQ(b->m_FloatValues[0], 1.0f);
    EXPECT_EQ(b->m_PositionValues[0], Vector3f(0, 0, 0));
    EXPECT_EQ(b->m_ScaleValues[0], Vector3f(1, 1, 1));
    EXPECT_TRUE(CompareApproximately(b->m_QuaternionValues[0], Quaternionf(0, 0, 0, 1), 1e-6f));
    // The correction works in place, so the stop value has to be put back first. Without this the
    // next call would begin at 1 and give 0 in place of 3 + 0.5 * (1 - 3) = 2.
    ValueArrayCopy(stop, b);
    ValueArrayLoop(*start, *stop, *b, 0.5f, *all);
    EXPECT_EQ(b->m_FloatValues[0], 2.0f);
}

// Writes a record in both byte orders and reads it back in two ways: straight through the streamed
// reader, and guided by a type tree. Both must give the values that were written.
TEST(ValueArray, StoredFormRoundTrips)
{
    Values v;
    v.constant->m_ValueArray[3].m_ID = 1234;
    ValueArray* values = v.Array();
    Fill(*values, 1.5f, Vector3f(1, 2, 3), Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), Vector3f(4, 5, 6), -7);
    // Slot 1 is set and slot 0 stays false, so swapped or shifted bools show, and the stray byte
    // test below has a 0 to replace.
    values->m_BoolValues[1] = true;
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> bytes = AnimationTest::WriteStored(*values, swap);
        ChainedAllocator owner(4096);
        // Reserves room ahead of the read: the stored size plus 256 bytes for what the record
        // needs in memory beyond its stored bytes.
        owner.Reserve(bytes.size() + 256);
        ValueArray* read = nullptr;
        ASSERT_TRUE(AnimationTest::ReadStreamed(bytes, swap, read, owner));
        EXPECT_EQ(read->m_BoolCount, 2u);
        EXPECT_TRUE(read->m_BoolValues[1]);
        EXPECT_EQ(read->m_IntValues[0], -7);
        EXPECT_EQ(read->m_PositionValues[0], Vector3f(1, 2, 3));
        EXPECT_EQ(read->m_QuaternionValues[0], Quaternionf(0.5f, 0.5f, 0.5f, 0.5f));
        EXPECT_EQ(read->m_ScaleValues[0], Vector3f(4, 5, 6));

        // The tree is built from the value's own type and describes the fields in the order in
        // which the bytes hold them.
        TypeTree tree;
        AnimationTest::StoredTree(*values, tree);
        // Each read gets an allocator of its own, so the records from the two readers do not share
        // memory.
        ChainedAllocator safeOwner(4096);
        safeOwner.Reserve(bytes.size() + 256);
        ValueArray* safe = nullptr;
        AnimationTest::ReadSafe(tree, bytes, swap, safe, safeOwner);
        EXPECT_EQ(safe->m_FloatValues[0], 1.5f);
        EXPECT_TRUE(safe->m_BoolValues[1]);

        // Each record in one reserved block, as owners read constants.
        dynamic_array<uint8_t> layout = AnimationTest::WriteStored(*v.constant, swap);
        ChainedAllocator layoutOwner(4096);
        layoutOwner.Reserve(layout.size() + 256);
        ValueArrayConstant* constant = nullptr;
        ASSERT_TRUE(AnimationTest::ReadStreamed(layout, swap, constant, layoutOwner));
        ASSERT_FALSE(constant->m_ValueArray.IsNull());
        // The ID was set on entry 3 before writing, so finding it there shows that the IDs and the
        // order of entries are kept in either byte order.
        EXPECT_EQ(FindValueIndex(constant, 1234), 3);
        EXPECT_EQ(constant->m_ValueArray[2].m_Type, (uint32_t)kValueQuaternion);

        // A stored bool byte other than 0 or 1 reads as true, never as a bool of another value.
        ASSERT_EQ(bytes[4], 0);
        bytes[4] = 0x7F;
        ChainedAllocator strayOwner(4096), straySafeOwner(4096);
        strayOwner.Reserve(bytes.size() + 256);
        straySafeOwner.Reserve(bytes.size() + 256);
        ValueArray* stray = nullptr;
        ASSERT_TRUE(AnimationTest::ReadStreamed(bytes, swap, stray, strayOwner));
        // The pointer is used again and now refers to the record in the new allocator, not to the
        // one checked above.
        AnimationTest::ReadSafe(tree, bytes, swap, safe, straySafeOwner);
        for (ValueArray* r : {stray, safe})
        {
            uint8_t stored;
            // The byte is copied out instead of reading the bool. In C++ a bool whose byte is
            // neither 0 nor 1 has no defined value, so a direct test could hide what is stored.
            memcpy(&stored, r->m_BoolValues.Get(), 1);
            EXPECT_EQ(stored, 1);
        }
    }
}
// The mask operations over masks of two layouts whose parts differ in length: each runs over the
// flags both masks have in each of the five non-bool parts, and leaves the rest and the bool part
// as they were. Lengths around the eight flags the operations take at a time.
TEST(ValueArray, MaskOperationsOverPartsOfEveryLength)
{
    // The first of a pair is the destination's layout and the second the source's. In {7, 8, 9,
    // 15, 16, 3} against {8, 9, 7, 16, 17, 3} the destination is shorter by one in the ints but
    // longer by two in the positions, so both kinds of surplus occur.
    const PartLengths layouts[][2] = {
        {{0, 0, 0, 0, 0, 0}, {3, 1, 2, 0, 5, 2}},   {{1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}},
        {{7, 8, 9, 15, 16, 3}, {8, 9, 7, 16, 17, 3}}, {{30, 2, 30, 30, 1, 0}, {30, 30, 33, 29, 1, 4}},
        {{17, 24, 64, 0, 9, 9}, {23, 24, 61, 8, 8, 9}},
    };
    enum Op { kSet, kClear, kCopy, kOr, kAnd, kInvert };
    const Op ops[] = {kSet, kClear, kCopy, kOr, kAnd, kInvert};
    uint32_t seed = 12345;
    // A linear congruential generator on wrapping unsigned arithmetic. It takes bit 16 because the
    // lowest bits of such a generator repeat after very few steps.
    auto nextFlag = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 16) & 1) != 0;
    };
    for (const auto& pair : layouts)
        for (Op op : ops)
        {
            Values destinationValues(TypesOf(pair[0]));
            Values sourceValues(TypesOf(pair[1]));
            ValueArrayMask* destination = CreateValueArrayMask(destinationValues.constant, destinationValues.allocator);
            ValueArrayMask* source = CreateValueArrayMask(sourceValues.constant, sourceValues.allocator);
            // One kind of flag in both masks side by side, so that a single loop can fill and
            // check all six parts.
            struct Part
            {
                bool* d;
                uint32_t dCount;
                const bool* s;
                uint32_t sCount;
            };
            const Part parts[] = {
                {destination->m_IntValues.Get(), destination->m_IntCount, source->m_IntValues.Get(), source->m_IntCount},
                {destination->m_FloatValues.Get(), destination->m_FloatCount, source->m_FloatValues.Get(), source->m_FloatCount},
                {destination->m_PositionValues.Get(), destination->m_PositionCount, source->m_PositionValues.Get(),
                 source->m_PositionCount},
                {destination->m_QuaternionValues.Get(), destination->m_QuaternionCount, source->m_QuaternionValues.Get(),
                 source->m_QuaternionCount},
                {destination->m_ScaleValues.Get(), destination->m_ScaleCount, source->m_ScaleValues.Get(), source->m_ScaleCount},
                {destination->m_BoolValues.Get(), destination->m_BoolCount, source->m_BoolValues.Get(), source->m_BoolCount},
            };
            // The destination's flags before the operation, part by part. They have to be saved
            // now, since the operations overwrite them.
            std::vector<std::vector<bool> > before;
            for (const Part& part : parts)
            {
                std::vector<bool> flags;
                for (uint32_t i = 0; i < part.dCount; ++i)
                    flags.push_back(part.d[i] = nextFlag());
                // The source is filled to its own length, so flags past the destination's end are
                // random too. The cast is allowed because the flags lie in a mask that is not
                // const.
                for (uint32_t i = 0; i < part.sCount; ++i)
                    const_cast<bool*>(part.s)[i] = nextFlag();
                before.push_back(flags);
            }
            switch (op)
            {
                case kSet: SetValueMask(destination, true); break;
                case kClear: SetValueMask(destination, false); break;
                case kCopy: CopyValueMask(destination, source); break;
                case kOr: OrValueMask(destination, source); break;
                case kAnd: AndValueMask(destination, source); break;
                case kInvert: InvertValueMask(destination); break;
            }
            for (size_t p = 0; p < 6; ++p)
            {
                const Part& part = parts[p];
                // Set, clear and invert run over the destination's own flags; the others over the
                // flags both have.
                const bool own = op == kSet || op == kClear || op == kInvert;
                // How many flags the operation may change. With 9 positions against 7, an or
                // reaches 7 and leaves flags 7 and 8, while an invert reaches all 9. Bool flags
                // are out of reach for every operation.
                const uint32_t reach = p == 5 ? 0 : (own ? part.dCount : std::min(part.dCount, part.sCount));
                for (uint32_t i = 0; i < part.dCount; ++i)
                {
                    const bool was = before[p][i];
                    // Flags past the reach keep this starting value, so a word-wide write that
                    // runs too far is reported.
                    bool expected = was;
                    if (i < reach)
                        switch (op)
                        {
                            case kSet: expected = true; break;
                            case kClear: expected = false; break;
                            case kCopy: expected = part.s[i]; break;
                            case kOr: expected = was || part.s[i]; break;
                            case kAnd: expected = was && part.s[i]; break;
                            case kInvert: expected = !was; break;
                        }
                    unsigned char stored;
                    // Compares the raw byte: a true flag must be stored as exactly 1, since
                    // operations on eight flags at a time rely on the bytes as well as on their
                    // truth.
                    memcpy(&stored, &part.d[i], 1);
                    EXPECT_EQ(expected ? 1 : 0, stored) << "op " << op << " part " << p << " flag " << i << " of " << part.dCount;
                }
            }
        }
}
// The values and the mask copied together against ValueArrayCopy and then CopyValueMask, between
// layouts whose parts differ in length (empty ones among them, lengths around the eight-flag
// words): every byte of the target's values and flags must end the same.
TEST(ValueArray, ValuesAndMaskCopiedTogetherAsTheTwoCopies)
{
    // Each pair is run in both directions, so every difference in length is seen once with the
    // target shorter and once with it longer.
    const PartLengths layouts[][2] = {
        {{0, 0, 30, 0, 0, 0}, {0, 0, 30, 0, 0, 0}},   {{0, 0, 0, 0, 0, 0}, {3, 1, 2, 0, 5, 2}},
        {{1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}},     {{7, 8, 9, 15, 16, 3}, {8, 9, 7, 16, 17, 3}},
        {{30, 2, 30, 30, 1, 0}, {30, 30, 33, 29, 1, 4}}, {{17, 24, 64, 0, 9, 9}, {23, 24, 61, 8, 8, 9}},
    };
    uint32_t seed = 777;
    // Returns the seed without its lowest eight bits, which vary least; callers use the low byte
    // or the low bit of the result.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    // Every byte of a record's value and flag parts, in one order.
    auto valueBytes = [](const ValueArray& v) {
        std::vector<unsigned char> b;
        // An empty part gives a null pointer and a length of 0. Adding 0 to null is defined in
        // C++, so nothing is appended and no check is needed.
        auto add = [&b](const void* p, size_t n) { b.insert(b.end(), (const unsigned char*)p, (const unsigned char*)p + n); };
        add(v.m_BoolValues.Get(), v.m_BoolCount * sizeof(bool));
        add(v.m_IntValues.Get(), v.m_IntCount * sizeof(int32_t));
        add(v.m_FloatValues.Get(), v.m_FloatCount * sizeof(float));
        add(v.m_PositionValues.Get(), v.m_PositionCount * sizeof(math::_float3));
        add(v.m_QuaternionValues.Get(), v.m_QuaternionCount * sizeof(math::_float4));
        add(v.m_ScaleValues.Get(), v.m_ScaleCount * sizeof(math::_float3));
        return b;
    };
    auto flagBytes = [](const ValueArrayMask& m) {
        std::vector<unsigned char> b;
        auto add = [&b](const bool* p, uint32_t n) { b.insert(b.end(), (const unsigned char*)p, (const unsigned char*)p + n); };
        add(m.m_BoolValues.Get(), m.m_BoolCount);
        add(m.m_IntValues.Get(), m.m_IntCount);
        add(m.m_FloatValues.Get(), m.m_FloatCount);
        add(m.m_PositionValues.Get(), m.m_PositionCount);
        add(m.m_QuaternionValues.Get(), m.m_QuaternionCount);
        add(m.m_ScaleValues.Get(), m.m_ScaleCount);
        return b;
    };
    // Fills a record and its mask with arbitrary content. The number parts take any byte pattern,
    // including floats that are not numbers and so do not equal themselves, which is why the
    // results are compared as bytes.
    auto scramble = [&next](ValueArray& v, ValueArrayMask& m) {
        const auto fill = [&next](void* p, size_t n) {
            for (size_t i = 0; i < n; ++i)
                ((unsigned char*)p)[i] = (unsigned char)next();
        };
        fill(v.m_IntValues.Get(), v.m_IntCount * sizeof(int32_t));
        fill(v.m_FloatValues.Get(), v.m_FloatCount * sizeof(float));
        fill(v.m_PositionValues.Get(), v.m_PositionCount * sizeof(math::_float3));
        fill(v.m_QuaternionValues.Get(), v.m_QuaternionCount * sizeof(math::_float4));
        fill(v.m_ScaleValues.Get(), v.m_ScaleCount * sizeof(math::_float3));
        // Bools and flags get 0 or 1 rather than a random byte, since other bytes are not valid
        // bools.
        for (uint32_t i = 0; i < v.m_BoolCount; ++i)
            v.m_BoolValues[i] = (next() & 1) != 0;
        for (auto part : {std::make_pair(m.m_BoolValues.Get(), m.m_BoolCount), std::make_pair(m.m_IntValues.Get(), m.m_IntCount),
                          std::make_pair(m.m_FloatValues.Get(), m.m_FloatCount), std::make_pair(m.m_PositionValues.Get(), m.m_PositionCount),
                          std::make_pair(m.m_QuaternionValues.Get(), m.m_QuaternionCount),
                          std::make_pair(m.m_ScaleValues.Get(), m.m_ScaleCount)})
            for (uint32_t i = 0; i < part.second; ++i)
                part.first[i] = (next() & 1) != 0;
    };
    for (const auto& pair : layouts)
        for (int direction = 0; direction < 2; ++direction)
        {
            SCOPED_TRACE(::testing::Message() << "layout with " << pair[0].positions << " positions, direction " << direction);
            // Direction 0 copies the pair's second layout into its first, and direction 1 the
            // other way round.
            Values to(TypesOf(pair[direction]));
            Values from(TypesOf(pair[1 - direction]));
            ValueArray* source = from.Array();
            ValueArrayMask* sourceMask = CreateValueArrayMask(from.constant, from.allocator);
            scramble(*source, *sourceMask);
            ValueArray* together = to.Array();
            ValueArrayMask* togetherMask = CreateValueArrayMask(to.constant, to.allocator);
            ValueArray* apart = to.Array();
            ValueArrayMask* apartMask = CreateValueArrayMask(to.constant, to.allocator);
            scramble(*together, *togetherMask);
            // Both targets must start with the same content. Slots past the end of a shorter
            // source are not written, and would otherwise differ for reasons that have nothing to
            // do with the copies.
            ValueArrayCopy(together, apart);
            CopyValueMask(apartMask, togetherMask);
            // CopyValueMask leaves the bool flags: start them alike too.
            for (uint32_t i = 0; i < togetherMask->m_BoolCount; ++i)
                apartMask->m_BoolValues[i] = togetherMask->m_BoolValues[i];

            // The source's flags are copied along but do not select anything: the reference below
            // uses the copy without a mask, so values whose flag is clear move as well.
            ValueArrayCopyWithMask(source, sourceMask, together, togetherMask);
            ValueArrayCopy(source, apart);
            CopyValueMask(apartMask, sourceMask);
            EXPECT_EQ(valueBytes(*apart), valueBytes(*together));
            EXPECT_EQ(flagBytes(*apartMask), flagBytes(*togetherMask));
        }
}

// The masked copies over long parts: runs of eight flags all set, all clear and mixed, in every
// place against a part's end; only the flags asked for take the source's value.
// The evaluation's end in one pass against the inversion and the masked copy of the defaults it
// stands for: every part kind, lengths around the eight-flag words, defaults shorter than the
// values, and set flags that are not 1; the values and the mask must end byte for byte the same.
// Parts set whole but for one flag (the first, the first of the second word, the last, which only
// the last word over the one before holds) and set with bytes other than 1 must still take their
// defaults, beside parts set whole, which take none.
TEST(ValueArray, DefaultsCopiedInvertingTheMaskAsTheTwoSteps)
{
    // The patterns aim at shortcuts over eight flags at once: words all set, words all clear,
    // mixed words, and words set but for one flag in a critical place. The wide ones use bytes
    // such as 2, 0x80 and 0xFF, which count as set although they are not 1.
    enum Pattern
    {
        kAllSet,
        kAllClear,
        kAlternate,
        kRuns,
        kScattered,
        kWideBytes,
        kAllSetButFirst,
        kAllSetButNinth,
        kAllSetButLast,
        kAllSetWide,
        kFirstPartSetOthersMixed
    };
    // Shorter than one word of eight flags, exactly one or two words, and words with a remainder
    // of 1, 5, 6 or 7.
    const uint32_t lengths[] = {1, 3, 7, 8, 9, 16, 21, 30, 31};
    const Pattern patterns[] = {kAllSet,         kAllClear,      kAlternate,    kRuns,      kScattered,
                                kWideBytes,      kAllSetButFirst, kAllSetButNinth, kAllSetButLast, kAllSetWide,
                                kFirstPartSetOthersMixed};
    const uint32_t kinds[] = {kValuePosition, kValueQuaternion, kValueScale, kValueFloat, kValueInt, kValueBool};
    // Gives each of the six kinds the same length, so one index can run over all parts in the
    // loops below.
    auto layout = [&](uint32_t length) {
        std::vector<uint32_t> types;
        for (uint32_t kind : kinds)
            types.insert(types.end(), length, kind);
        return types;
    };
    for (uint32_t length : lengths)
        for (uint32_t shorter : {0u, 2u})
            for (Pattern pattern : patterns)
            {
                SCOPED_TRACE(::testing::Message() << "length " << length << ", defaults shorter by " << shorter << ", pattern " << pattern);
                Values values(layout(length));
                // The guard keeps the unsigned subtraction from wrapping: length 1 with 2 taken
                // off gives an empty layout, and length 3 gives 1.
                Values defaultsLayout(layout(length > shorter ? length - shorter : 0));
                ValueArray* defaults = defaultsLayout.Array();
                ValueArray* fused = values.Array();
                ValueArray* stepped = values.Array();
                ValueArrayMask* fusedMask = CreateValueArrayMask(values.constant, values.allocator);
                ValueArrayMask* steppedMask = CreateValueArrayMask(values.constant, values.allocator);
                // The position count bounds the other five parts too, because the layout gives
                // them equal lengths.
                for (uint32_t i = 0; i < defaults->m_PositionCount; ++i)
                {
                    defaults->m_PositionValues[i] = Vector3f(1.0f + i, 2.0f, 3.0f);
                    defaults->m_QuaternionValues[i] = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f + i);
                    defaults->m_ScaleValues[i] = Vector3f(4.0f, 5.0f + i, 6.0f);
                    defaults->m_FloatValues[i] = 10.0f + i;
                    defaults->m_IntValues[i] = 100 + (int32_t)i;
                    defaults->m_BoolValues[i] = (i & 2) != 0;
                }
                // Both targets start alike, with numbers negative where the defaults are positive,
                // so a filled slot cannot be taken for a kept one. The index is worked into each
                // value, which shows a copy from the wrong slot.
                for (ValueArray* target : {fused, stepped})
                    for (uint32_t i = 0; i < length; ++i)
                    {
                        target->m_PositionValues[i] = Vector3f(-1.0f, -2.0f, -3.0f - i);
                        target->m_QuaternionValues[i] = Quaternionf(0.5f, 0.0f, 0.0f, -1.0f - i);
                        target->m_ScaleValues[i] = Vector3f(-4.0f - i, -5.0f, -6.0f);
                        target->m_FloatValues[i] = -10.0f - i;
                        target->m_IntValues[i] = -100 - (int32_t)i;
                        target->m_BoolValues[i] = (i & 1) != 0;
                    }
                for (ValueArrayMask* mask : {fusedMask, steppedMask})
                {
                    bool* parts[] = {mask->m_PositionValues.Get(), mask->m_QuaternionValues.Get(), mask->m_ScaleValues.Get(),
                                     mask->m_FloatValues.Get(),    mask->m_IntValues.Get(),        mask->m_BoolValues.Get()};
                    // A mask holds no bool flags: those values are copied nowhere either way.
                    const uint32_t counts[] = {mask->m_PositionCount, mask->m_QuaternionCount, mask->m_ScaleCount,
                                               mask->m_FloatCount,    mask->m_IntCount,        mask->m_BoolCount};
                    for (size_t k = 0; k < 6; ++k)
                        for (uint32_t i = 0; i < counts[k]; ++i)
                        {
                            // Built as a byte and not as a bool, so that the wide patterns
                            // survive.
                            unsigned char flag = 0;
                            switch (pattern)
                            {
                                case kAllSet: flag = 1; break;
                                case kAllClear: flag = 0; break;
                                // The part number is added so that neighbouring parts do not carry
                                // the same flags.
                                case kAlternate: flag = ((i + k) & 1) != 0; break;
                                // Flags 0 to 7 are set, 8 to 15 clear, 16 to 23 set and so on:
                                // whole words of one kind, with a part of a word at the end for
                                // lengths such as 21.
                                case kRuns: flag = (i / 8) % 2 == 0; break;
                                // One flag in five is set. In part 0 these are 1, 6, 11 and so on:
                                // 1 * 7 + 3 = 10 divides by 5.
                                case kScattered: flag = (i * 7 + 3 + k) % 5 == 0; break;
                                case kWideBytes: flag = i % 3 == 0 ? 0 : (i % 3 == 1 ? 2 : 0xFF); break;
                                case kAllSetButFirst: flag = i != 0; break;
                                // The flag at index 8 is the first of the second word. Parts of
                                // eight flags or fewer do not have it and come out set whole.
                                case kAllSetButNinth: flag = i != 8; break;
                                case kAllSetButLast: flag = i + 1 != counts[k]; break;
                                // Gives 1, 2, 1, 0x80 and repeats. All four count as set, so no
                                // default may be copied although the word does not equal eight
                                // ones.
                                case kAllSetWide: flag = i % 2 == 0 ? 1 : (i % 4 == 1 ? 2 : 0x80); break;
                                case kFirstPartSetOthersMixed: flag = k == 0 ? 1 : (i * 7 + 3 + k) % 5 == 0; break;
                            }
                            // Stores the byte as it is; an assignment through bool would turn 2 or
                            // 0xFF into 1.
                            memcpy(parts[k] + i, &flag, 1);
                        }
                }
                // On entry a set flag means that the value is already there. The call fills the
                // values whose flag is clear and leaves the mask inverted, so that a set flag then
                // marks a value to be taken from the defaults.
                ValueArrayCopyDefaultsInvertingMask(defaults, fused, fusedMask);
                // The inversion must come first here: the plain masked copy takes values whose
                // flag is set, and the mask arrives with the missing ones clear.
                InvertValueMask(steppedMask);
                ValueArrayCopy(defaults, stepped, steppedMask);
                const size_t bytes[] = {sizeof(math::_float3), sizeof(math::_float4), sizeof(math::_float3), sizeof(float), sizeof(int32_t),
                                        sizeof(bool)};
                const void* fusedParts[] = {fused->m_PositionValues.Get(), fused->m_QuaternionValues.Get(), fused->m_ScaleValues.Get(),
                                            fused->m_FloatValues.Get(),    fused->m_IntValues.Get(),        fused->m_BoolValues.Get()};
                const void* steppedParts[] = {stepped->m_PositionValues.Get(), stepped->m_QuaternionValues.Get(), stepped->m_ScaleValues.Get(),
                                              stepped->m_FloatValues.Get(),    stepped->m_IntValues.Get(),        stepped->m_BoolValues.Get()};
                const void* fusedFlags[] = {fusedMask->m_PositionValues.Get(), fusedMask->m_QuaternionValues.Get(), fusedMask->m_ScaleValues.Get(),
                                            fusedMask->m_FloatValues.Get(),    fusedMask->m_IntValues.Get(),        fusedMask->m_BoolValues.Get()};
                const void* steppedFlags[] = {steppedMask->m_PositionValues.Get(), steppedMask->m_QuaternionValues.Get(),
                                              steppedMask->m_ScaleValues.Get(),    steppedMask->m_FloatValues.Get(),
                                              steppedMask->m_IntValues.Get(),      steppedMask->m_BoolValues.Get()};
                const uint32_t flagCounts[] = {fusedMask->m_PositionCount, fusedMask->m_QuaternionCount, fusedMask->m_ScaleCount,
                                               fusedMask->m_FloatCount,    fusedMask->m_IntCount,        fusedMask->m_BoolCount};
                for (size_t k = 0; k < 6; ++k)
                {
                    // Covers the target's full length, including the slots past the end of shorter
                    // defaults, which have to keep their old values.
                    EXPECT_EQ(0, memcmp(fusedParts[k], steppedParts[k], bytes[k] * length)) << "values of part " << k;
                    // The bool part of a mask has no flags and a null pointer, which memcmp must
                    // not be given even for a length of 0.
                    if (flagCounts[k] != 0)
                    {
                        EXPECT_EQ(0, memcmp(fusedFlags[k], steppedFlags[k], flagCounts[k])) << "flags of part " << k;
                    }
                }
                // Where the defaults reach, the first value was filled or kept as its flag said.
                if (defaults->m_PositionCount != 0)
                {
                    // The mask is read after its inversion: set means that the default's 1 was
                    // taken, clear that the target's -1 was kept. This ties the result to the
                    // flags, which the comparison of the two ways alone does not.
                    EXPECT_EQ(fused->m_PositionValues[0].x, fusedMask->m_PositionValues[0] ? 1.0f : -1.0f);
                }
            }
}

TEST(ValueArray, MaskedCopiesOverRunsOfFlags)
{
    enum Pattern { kAllSet, kAllClear, kAlternate, kRuns, kScattered };
    const uint32_t lengths[] = {3, 8, 9, 16, 21, 30};
    const Pattern patterns[] = {kAllSet, kAllClear, kAlternate, kRuns, kScattered};
    for (uint32_t length : lengths)
        for (Pattern pattern : patterns)
            for (bool inverse : {false, true})
            {
                // Positions, floats and quaternions differ in size (three, one and four floats),
                // so the copy of runs is tried with three element widths.
                std::vector<uint32_t> types(length, kValuePosition);
                types.insert(types.end(), length, kValueFloat);
                types.insert(types.end(), length, kValueQuaternion);
                Values values(types);
                ValueArray* source = values.Array();
                ValueArray* destination = values.Array();
                ValueArrayMask* mask = CreateValueArrayMask(values.constant, values.allocator);
                std::vector<bool> flags;
                for (uint32_t i = 0; i < length; ++i)
                {
                    bool flag = false;
                    switch (pattern)
                    {
                        case kAllSet: flag = true; break;
                        case kAllClear: flag = false; break;
                        case kAlternate: flag = (i & 1) != 0; break;
                        case kRuns: flag = (i / 8) % 2 == 0; break;
                        case kScattered: flag = (i * 7 + 3) % 5 == 0; break;
                    }
                    flags.push_back(flag);
                    // The three parts share one flag list, so one expectation per index serves
                    // them all.
                    mask->m_PositionValues[i] = flag;
                    mask->m_FloatValues[i] = flag;
                    mask->m_QuaternionValues[i] = flag;
                    // The source carries its index in x and the destination in z, so both a value
                    // from a wrong slot and a slot wrongly written can be told apart.
                    source->m_PositionValues[i] = Vector3f(1.0f + i, 2.0f, 3.0f);
                    source->m_FloatValues[i] = 10.0f + i;
                    source->m_QuaternionValues[i] = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f + i);
                    destination->m_PositionValues[i] = Vector3f(-1.0f, -2.0f, -3.0f - i);
                    destination->m_FloatValues[i] = -10.0f - i;
                    destination->m_QuaternionValues[i] = Quaternionf(0.5f, 0.0f, 0.0f, -1.0f - i);
                }
                if (inverse)
                    ValueArrayCopyInverseMask(source, destination, mask);
                else
                    ValueArrayCopy(source, destination, mask);
                for (uint32_t i = 0; i < length; ++i)
                {
                    // The plain copy takes set flags and the inverse one clear flags, so a value
                    // moves when its flag differs from inverse: a clear flag with inverse true is
                    // copied, a set one is kept.
                    const bool copied = flags[i] != inverse;
                    const Vector3f position = destination->m_PositionValues[i];
                    const Quaternionf rotation = destination->m_QuaternionValues[i];
                    EXPECT_EQ(copied ? 1.0f + i : -1.0f, position.x) << length << " " << pattern << " " << inverse << " " << i;
                    // Checked beside x so that a value copied in part is caught: x alone could
                    // come from the source while z is still the destination's.
                    EXPECT_EQ(copied ? 3.0f : -3.0f - i, position.z) << length << " " << pattern << " " << inverse << " " << i;
                    EXPECT_EQ(copied ? 10.0f + i : -10.0f - i, destination->m_FloatValues[i]) << length << " " << pattern << " " << i;
                    EXPECT_EQ(copied ? 0.0f : 0.5f, rotation.x) << length << " " << pattern << " " << inverse << " " << i;
                    EXPECT_EQ(copied ? 1.0f + i : -1.0f - i, rotation.w) << length << " " << pattern << " " << inverse << " " << i;
                }
            }
}
} // namespace
