// The generic property binding the animation module serves (the renderer's receive-shadows flag
// is one): names bound by hash, the first of equal hashes, object curves refused, a full table.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Startup/GenericPropertyBinding.h"

namespace
{
float s_Values[2] = {};
float GetFirst(void*) { return s_Values[0]; }
void SetFirst(void*, float v) { s_Values[0] = v; }
float GetSecond(void*) { return s_Values[1]; }
void SetSecond(void*, float v) { s_Values[1] = v; }

// The binding never looks at its target object: any address stands in for it.
Object& AnyTarget()
{
    alignas(16) static char storage[256];
    return *reinterpret_cast<Object*>(storage);
}

// Binds an attribute: the value kind, or -2 when the binding is not generated.
int Bind(const GenericPropertyBinding& binding, const char* attribute, bool pptr, BoundCurve& bound)
{
    GenericBinding generic;
    if (!binding.GenerateBinding(attribute, pptr, generic))
        return -2;
    generic.isPPtrCurve = pptr;
    return binding.BindValue(AnyTarget(), generic, bound);
}
} // namespace

TEST(GenericPropertyBinding, NamesBindByTheirHashTheFirstEntryWinsAndObjectCurvesAreRefused)
{
    GenericPropertyBinding binding;
    ASSERT_TRUE(binding.Register("m_Flag", 100001, &GetFirst, &SetFirst));
    ASSERT_TRUE(binding.Register("m_Flag", 100002, &GetSecond, &SetSecond));
    ASSERT_TRUE(binding.Register("m_Level", 100002, &GetSecond, &SetSecond));
    // The standard CRC-32 of "m_Flag" names the first entry.
    EXPECT_EQ(0, binding.FindHashIndex(0xEF697E85u));

    struct Case
    {
        const char* attribute;
        bool pptr;
        int kind;
    };
    const Case cases[] = {{"m_Flag", false, 100001}, {"m_Level", false, 100002}, {"m_Other", false, -2},
                          {"m_Flag", true, -2}, {"", false, -2}};
    for (const Case& c : cases)
    {
        BoundCurve bound;
        EXPECT_EQ(c.kind, Bind(binding, c.attribute, c.pptr, bound)) << c.attribute << " " << c.pptr;
    }

    // A curve generated on the name then bound as an object curve is refused too.
    GenericBinding generic;
    ASSERT_TRUE(binding.GenerateBinding("m_Flag", false, generic));
    generic.isPPtrCurve = true;
    BoundCurve refused;
    EXPECT_EQ(-1, binding.BindValue(AnyTarget(), generic, refused));

    BoundCurve flag;
    ASSERT_EQ(100001, Bind(binding, "m_Flag", false, flag));
    binding.SetFloatValue(flag, 0.75f);
    EXPECT_EQ(0.75f, s_Values[0]);
    EXPECT_EQ(0.0f, s_Values[1]);
    EXPECT_EQ(0.75f, binding.GetFloatValue(flag));
    EXPECT_EQ(0, binding.GetPPtrValue(flag));
}

TEST(GenericPropertyBinding, ASeventeenthPropertyIsRefusedAndTheTableKeepsItsSixteen)
{
    GenericPropertyBinding binding;
    for (int i = 0; i < GenericPropertyBinding::kCapacity; ++i)
        ASSERT_TRUE(binding.Register(("m_P" + std::to_string(i)).c_str(), 100002, &GetFirst, &SetFirst)) << i;
    EXPECT_FALSE(binding.Register("m_Extra", 100001, &GetSecond, &SetSecond));
    EXPECT_EQ(GenericPropertyBinding::kCapacity, binding.GetCount());
    BoundCurve bound;
    EXPECT_EQ(-2, Bind(binding, "m_Extra", false, bound));
    EXPECT_EQ(100002, Bind(binding, "m_P15", false, bound));
    EXPECT_EQ(15u, bound.boundValue);
}
