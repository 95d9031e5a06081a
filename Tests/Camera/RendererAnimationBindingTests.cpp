// The renderer's animation bindings as the animation module drives them: material references,
// material properties written into the renderer's own property block, and the receive-shadows flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RendererTestSupport.h"
#include "Runtime/Camera/Renderers/RendererAnimationBinding.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

using namespace RendererTestSupport;

namespace RendererAnimationBindingTestsSupport
{
// Records what the renderer registers.
class RecordingAnimation : public IAnimation
{
public:
    // One registration as it was passed in. The binding pointer is borrowed: nothing here deletes
    // it.
    struct Entry
    {
        int classID;
        int type;
        IAnimationBinding* binding;
    };
    // Appends without looking for duplicates, so the size of the list counts registration calls.
    // The test that initialises the interface twice depends on this.
    void RegisterIAnimationBinding(int classID, int customBindingType, IAnimationBinding* binding) override
    {
        entries.push_back(Entry{classID, customBindingType, binding});
    }
    // Returns the first entry registered for the renderer class with this type, or null when there
    // is none. SetUp turns a null into a failed assertion before a test body can use it.
    IAnimationBinding* Find(int type) const
    {
        for (const Entry& e : entries)
            if (e.classID == kClassID_Renderer && e.type == type)
                return e.binding;
        return nullptr;
    }
    std::vector<Entry> entries;
};

// Installs the recorder as the animation module, lets the renderer code register into it, and
// hands the recorded bindings to the tests. The tests then go the way a curve does: generate from
// an attribute string, bind to a renderer, get and set through the bound curve.
class RendererAnimationBindingTest : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        // Property names bind by hash, which needs the name tables (an earlier case may have
        // dropped them with the runtime's clean-up).
        ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr);
        // The recorder has to be in place before the initialise call below, because the three
        // lookups after it read what that call registered.
        SetIAnimation(&m_Animation);
        InitializeRendererAnimationBindingInterface();
        m_References = m_Animation.Find(kRendererMaterialReferenceBinding);
        m_Properties = m_Animation.Find(kRendererMaterialPropertyBinding);
        m_Shadows = m_Animation.Find(kRendererFlagPropertyBinding);
        ASSERT_NE(nullptr, m_References);
        ASSERT_NE(nullptr, m_Properties);
        ASSERT_NE(nullptr, m_Shadows);
    }
    void TearDown() override
    {
        // Clean-up runs while the recorder is still installed. The global pointer is reset next,
        // since it points at a member that dies with the fixture.
        CleanupRendererAnimationBindingInterface();
        SetIAnimation(nullptr);
        RendererTest::TearDown();
    }

    // Generates and binds an attribute against a renderer: the bound curve, or a curve without a
    // target when the attribute is refused.
    static BoundCurve Bind(const IAnimationBinding& binding, Renderer& target, const char* attribute, bool pptr,
                           int* valueType = nullptr)
    {
        BoundCurve bound;
        GenericBinding generic;
        if (!binding.GenerateBinding(attribute, pptr, generic))
            return bound;
        // Not reached for a refused attribute, so valueType then keeps the caller's value; callers
        // start it at 0.
        const int type = binding.BindValue(target, generic, bound);
        if (valueType != nullptr)
            *valueType = type;
        // The target is filled in here, whatever BindValue did with it. A non-null target
        // therefore shows that GenerateBinding accepted the attribute, not that the slot or
        // property exists on the renderer.
        bound.targetObject = &target;
        return bound;
    }

    // Declared per fixture, and gtest builds a new fixture for each test, so the entries start
    // empty and the pointers below are looked up again.
    RecordingAnimation m_Animation;
    IAnimationBinding* m_References = nullptr;
    IAnimationBinding* m_Properties = nullptr;
    IAnimationBinding* m_Shadows = nullptr;
};
} // namespace RendererAnimationBindingTestsSupport
using namespace RendererAnimationBindingTestsSupport;

TEST_F(RendererAnimationBindingTest, TheRendererRegistersThreeBindingsOnce)
{
    ASSERT_EQ(3u, m_Animation.entries.size());
    for (const RecordingAnimation::Entry& e : m_Animation.entries)
        EXPECT_EQ((int)kClassID_Renderer, e.classID);
    // A second call with no clean-up in between. Registering again would take the recorder from 3
    // entries to 6.
    InitializeRendererAnimationBindingInterface();
    EXPECT_EQ(3u, m_Animation.entries.size());
}

TEST_F(RendererAnimationBindingTest, MaterialReferencesBindByIndexAndIgnoreIndicesPastTheCount)
{
    struct Case
    {
        const char* attribute;
        bool pptr;
        bool accepted;
        uint32_t index;
    };
    // The same string is accepted as an object reference and refused as a plain value. Index 12
    // needs both digits read. The refused rows also cover a negative index, a missing closing
    // bracket and a wrong array name; their index of 0 is never compared.
    const Case cases[] = {
        {"m_Materials.Array.data[1]", true, true, 1},   {"m_Materials.Array.data[12]", true, true, 12},
        {"m_Materials.Array.data[1]", false, false, 0}, {"m_Materials.Array.data[-1]", true, false, 0},
        {"m_Materials.Array.data[1", true, false, 0},   {"m_Material.Array.data[1]", true, false, 0},
        {"material._Color", true, false, 0},
    };
    for (const Case& c : cases)
    {
        GenericBinding binding;
        EXPECT_EQ(c.accepted, m_References->GenerateBinding(c.attribute, c.pptr, binding)) << c.attribute;
        if (c.accepted)
        {
            EXPECT_EQ(c.index, binding.attribute) << c.attribute;
        }
    }

    TestRenderer& r = NewRenderer("r");
    Material& a = NewMaterial("a");
    Material& b = NewMaterial("b");
    Material& c = NewMaterial("c");
    r.SetMaterialCount(2);
    r.SetMaterial(PPtr<Material>(&a), 0);
    r.SetMaterial(PPtr<Material>(&b), 1);
    int type = 0;
    BoundCurve second = Bind(*m_References, r, "m_Materials.Array.data[1]", true, &type);
    EXPECT_EQ(21, type) << "the referenced type is a material";
    EXPECT_EQ(b.GetInstanceID(), m_References->GetPPtrValue(second));
    // The write goes through the index held in the curve: slot 1 changes from b to c while slot 0
    // keeps a.
    m_References->SetPPtrValue(second, c.GetInstanceID());
    EXPECT_EQ(&c, (Material*)r.GetMaterial(1));
    EXPECT_EQ(&a, (Material*)r.GetMaterial(0));

    // With two materials the valid slots are 0 and 1, so index 2 is one past the end. The range
    // matters on access, not when binding: the read gives instance ID 0, and the write is dropped
    // without growing the array or touching slot 1.
    BoundCurve third = Bind(*m_References, r, "m_Materials.Array.data[2]", true);
    ASSERT_NE(nullptr, third.targetObject) << "binds although the renderer has two materials";
    EXPECT_EQ(0, m_References->GetPPtrValue(third));
    m_References->SetPPtrValue(third, a.GetInstanceID());
    EXPECT_EQ(2, r.GetMaterialCount());
    EXPECT_EQ(&c, (Material*)r.GetMaterial(1));
}

TEST_F(RendererAnimationBindingTest, MaterialPropertyAttributesCarryKindComponentAndNameHash)
{
    struct Case
    {
        const char* attribute;
        bool pptr;
        bool accepted;
        uint32_t kind;
        uint32_t component;
        const char* name;
    };
    // The suffix picks the kind: r and a give 1, z and w give 0, and no suffix gives 2 with
    // component 0. The component is the position in rgba or xyzw, so a is 3 and z is 2. An
    // unknown, empty or two-letter suffix refuses the whole attribute.
    const Case cases[] = {
        {"material._Color.a", false, true, 1, 3, "_Color"}, {"material._Color.r", false, true, 1, 0, "_Color"},
        {"material._Offset.z", false, true, 0, 2, "_Offset"}, {"material._Offset.w", false, true, 0, 3, "_Offset"},
        {"material._Glossiness", false, true, 2, 0, "_Glossiness"}, {"material._Color.ab", false, false, 0, 0, ""},
        {"material._Color.q", false, false, 0, 0, ""}, {"material._Color.", false, false, 0, 0, ""},
        {"material._Color.a", true, false, 0, 0, ""}, {"materials._Color", false, false, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        GenericBinding binding;
        ASSERT_EQ(c.accepted, m_Properties->GenerateBinding(c.attribute, c.pptr, binding)) << c.attribute;
        if (!c.accepted)
            continue;
        // The attribute packs the kind in bits 30 and 31, the component in bits 28 and 29, and the
        // name hash in the low 28. For _Color.a the top part is 0x40000000 | 0x30000000 =
        // 0x70000000; for _Offset.z it is 0x20000000.
        EXPECT_EQ(c.kind, binding.attribute >> 30) << c.attribute;
        EXPECT_EQ(c.component, (binding.attribute >> 28) & 3u) << c.attribute;
        EXPECT_EQ(ZazovoDor::GenerateFastPropertyName28BitHash(c.name) & 0x0FFFFFFFu, binding.attribute & 0x0FFFFFFFu)
            << c.attribute;
    }

    TestRenderer& r = NewRenderer("r");
    int type = 0;
    BoundCurve alpha = Bind(*m_Properties, r, "material._Color.a", false, &type);
    EXPECT_EQ(100002, type);
    // Binding keeps the top four bits, here 0x7, and replaces the hash in the low 28 bits with the
    // index of the property name.
    EXPECT_EQ((1u << 30) | (3u << 28), alpha.boundValue & 0xF0000000u);
    EXPECT_EQ((uint32_t)ZazovoDor::FastPropertyName("_Color").index, alpha.boundValue & 0x0FFFFFFFu);
}

TEST_F(RendererAnimationBindingTest, AnimatedPropertiesGoIntoTheRenderersOwnBlock)
{
    const ZazovoDor::FastPropertyName color("_Color");
    const ZazovoDor::FastPropertyName gloss("_Glossiness");
    Material& shared = NewMaterial("shared");
    shared.SetColor(color, ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    shared.SetFloat(gloss, 0.25f);
    TestRenderer& first = NewRenderer("first");
    TestRenderer& second = NewRenderer("second");
    // Both renderers use one material, so a write that leaked into it would show up through the
    // second renderer as well.
    for (TestRenderer* r : {&first, &second})
    {
        r->SetMaterialCount(1);
        r->SetMaterial(PPtr<Material>(&shared), 0);
    }
    BoundCurve alpha = Bind(*m_Properties, first, "material._Color.a", false);
    BoundCurve otherAlpha = Bind(*m_Properties, second, "material._Color.a", false);
    BoundCurve glossiness = Bind(*m_Properties, first, "material._Glossiness", false);
    EXPECT_FLOAT_EQ(0.4f, m_Properties->GetFloatValue(alpha)) << "read from the material before any write";
    EXPECT_FLOAT_EQ(0.25f, m_Properties->GetFloatValue(glossiness));

    m_Properties->SetFloatValue(alpha, 0.75f);
    m_Properties->SetFloatValue(glossiness, 0.5f);
    EXPECT_FLOAT_EQ(0.75f, m_Properties->GetFloatValue(alpha));
    EXPECT_FLOAT_EQ(0.5f, m_Properties->GetFloatValue(glossiness));
    const ShaderPropertySheet* block = first.GetCustomProperties();
    ASSERT_NE(nullptr, block);
    const int index = block->FindVectorPropertyIndex(color);
    ASSERT_GE(index, 0);
    // Only component 3 was written. The material's 0.1, 0.2 and 0.3 are not carried over into the
    // block's vector.
    EXPECT_EQ(Vector4f(0, 0, 0, 0.75f), block->GetVectorValueInsRGBSpace(index)) << "a missing vector starts at 0";
    EXPECT_FLOAT_EQ(0.4f, shared.GetColor(color).a) << "the shared material is unchanged";
    EXPECT_FLOAT_EQ(0.25f, shared.GetFloat(gloss));
    EXPECT_FLOAT_EQ(0.4f, m_Properties->GetFloatValue(otherAlpha));
    // The second renderer has been bound and read by now, so this also shows that neither step
    // creates a block.
    EXPECT_EQ(nullptr, second.GetCustomProperties());

    // A block another holder shares is copied before the write.
    ShaderPropertySheet* held = first.GetCustomPropertiesRememberToUpdateHash();
    // The extra reference makes the block shared, which forces the copy on the next write. It also
    // keeps the old block alive for the reads below once the renderer has moved on to its copy.
    held->AddRef();
    m_Properties->SetFloatValue(alpha, 0.125f);
    EXPECT_NE(held, first.GetCustomProperties());
    EXPECT_FLOAT_EQ(0.75f, held->GetVectorValueInsRGBSpace(held->FindVectorPropertyIndex(color)).w);
    EXPECT_FLOAT_EQ(0.125f, m_Properties->GetFloatValue(alpha));
    EXPECT_FLOAT_EQ(0.5f, m_Properties->GetFloatValue(glossiness)) << "the copy keeps the other values";
    // Balances the AddRef above; held must not be read after this.
    held->Release(kMemShader);
}

TEST_F(RendererAnimationBindingTest, ReceiveShadowsFollowsTheCurveValueBeyondATolerance)
{
    TestRenderer& r = NewRenderer("r");
    GenericBinding generic;
    EXPECT_FALSE(m_Shadows->GenerateBinding("m_ReceiveShadows", true, generic));
    EXPECT_FALSE(m_Shadows->GenerateBinding("m_CastShadows", false, generic));
    int type = 0;
    BoundCurve bound = Bind(*m_Shadows, r, "m_ReceiveShadows", false, &type);
    ASSERT_NE(nullptr, bound.targetObject);
    EXPECT_EQ(100001, type) << "a boolean value";
    struct Case
    {
        float value;
        bool receives;
    };
    // The cut-off lies between 0.0005 and 0.002 and applies to the magnitude, so -0.5 turns
    // shadows on and -0.0005 does not. The expected result flips from row to row, so from the
    // second row on a write that did nothing would fail.
    const Case cases[] = {{0.0f, false}, {1.0f, true}, {0.0005f, false}, {0.002f, true},
                          {-0.0005f, false}, {-0.5f, true}};
    for (const Case& c : cases)
    {
        m_Shadows->SetFloatValue(bound, c.value);
        EXPECT_EQ(c.receives ? 1u : 0u, (unsigned)r.GetRendererData().receiveShadows) << c.value;
        // The flag reads back as exactly 0 or 1, not as the value written: 0.002 and -0.5 both
        // return 1.
        EXPECT_EQ(c.receives ? 1.0f : 0.0f, m_Shadows->GetFloatValue(bound)) << c.value;
    }
}
