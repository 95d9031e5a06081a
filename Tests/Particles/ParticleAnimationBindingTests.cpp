// Animated particle settings: the binding registered with an animation module, the attribute
// names it binds and their value kinds, reads and writes through bound curves.
#include "Particles/ParticleTestSupport.h"

#include <cmath>

#include "Runtime/Foundation/Startup/AnimationBindingInterface.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Particles/ParticleSystemAnimationBinding.h"

using namespace ParticleTestSupport;

// A fake animation module keeps the last binding handed to it, and the fixture installs it before
// running the particle initializer, so a test can call the registered binding directly. A name
// goes through GenerateBinding into a GenericBinding, BindValue turns that into a BoundCurve and
// returns its value kind, and SetFloatValue and GetFloatValue then act on the curve's
// targetObject. The module pointer outlives a single test, so it has to be set or cleared before
// each initialization.
struct RecordingParticleAnimation : IAnimation
{
    int classID = 0, customType = 0;
    // Not owned here; stays null until a registration arrives.
    IAnimationBinding* binding = nullptr;
    void RegisterIAnimationBinding(int c, int t, IAnimationBinding* b) override
    {
        classID = c;
        customType = t;
        binding = b;
    }
};

class ParticleAnimationBindingTest : public ParticleTest
{
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        CleanupParticleSystemAnimationBindingInterface();
        // Has to precede the initializer, which registers only with a module that is already set.
        SetIAnimation(&m_Animation);
        InitializeParticleSystemAnimationBindingInterface();
    }
    void TearDown() override
    {
        CleanupParticleSystemAnimationBindingInterface();
        // m_Animation dies with the fixture, so the global pointer must let go of it here.
        SetIAnimation(nullptr);
        ParticleTest::TearDown();
    }
    RecordingParticleAnimation m_Animation;
};

TEST_F(ParticleAnimationBindingTest, NamesBindWithTheirKindsAndValuesGoThroughToTheModules)
{
    ASSERT_NE(nullptr, m_Animation.binding);
    EXPECT_EQ(198, m_Animation.classID);
    EXPECT_EQ(27, m_Animation.customType);
    const IAnimationBinding& binding = *m_Animation.binding;
    ParticleSystem& system = NewSystem();
    struct Case
    {
        const char* name;
        bool binds;
        int kind;
    } cases[] = {{"InitialModule.startSize.scalar", true, 100002}, {"looping", true, 100001},
                 {"ForceModule.randomizePerFrame", true, 100001}, {"CollisionModule.collidesWithDynamic", true, 100002},
                 {"ColorModule.gradient.maxColor.g", true, 100002}, {"ShapeModule.radius", false, -1},
                 {"UVModule.cycles", false, -1}, {"InitialModule.startSize", false, -1}};
    for (const Case& c : cases)
    {
        GenericBinding generic;
        EXPECT_EQ(c.binds, binding.GenerateBinding(c.name, false, generic)) << c.name;
        BoundCurve bound;
        // Runs even when GenerateBinding returned false: a rejected name must also yield -1 here.
        EXPECT_EQ(c.kind, binding.BindValue(system, generic, bound)) << c.name;
        GenericBinding reference = generic;
        // Only this flag differs from the copy that was just tried, so it alone turns a bindable
        // name into -1.
        reference.isPPtrCurve = true;
        EXPECT_EQ(-1, binding.BindValue(system, reference, bound)) << "object-reference curves never bind";
    }

    auto bind = [&](const char* name) {
        GenericBinding generic;
        binding.GenerateBinding(name, false, generic);
        BoundCurve bound;
        binding.BindValue(system, generic, bound);
        // The value calls reach the system through this pointer, so it must be set before the
        // first read or write.
        bound.targetObject = &system;
        return bound;
    };
    const BoundCurve size = bind("InitialModule.startSize.scalar");
    binding.SetFloatValue(size, 2.5f);
    EXPECT_FLOAT_EQ(2.5f, system.GetStartSize());
    EXPECT_FLOAT_EQ(2.5f, binding.GetFloatValue(size));
    const BoundCurve looping = bind("looping");
    binding.SetFloatValue(looping, 0.0f);
    EXPECT_FALSE(system.GetLoop());
    // 0.5 counts as on; truncating to an integer would give 0 and leave looping off.
    binding.SetFloatValue(looping, 0.5f);
    EXPECT_TRUE(system.GetLoop());
    // Colour channels are bytes: fractions dropped, out-of-range values kept within a byte.
    const BoundCurve green = bind("ColorModule.gradient.maxColor.g");
    // Casting -5, 1e20 or NaN straight to a byte is undefined in C++, so these need limiting
    // before the conversion.
    for (const auto& c : {std::make_pair(100.7f, 100), std::make_pair(-5.0f, 0), std::make_pair(1e20f, 255), std::make_pair(std::nanf(""), 0)})
    {
        binding.SetFloatValue(green, c.first);
        EXPECT_EQ(c.second, system.GetColorModule().gradient.maxColor.g) << c.first;
    }
    const BoundCurve range = bind("RotationBySpeedModule.range.y");
    binding.SetFloatValue(range, 7.0f);
    EXPECT_EQ(7.0f, system.GetRotationBySpeedModule().range.y);
    // A bound curve whose target is no particle system reads 0 and writes nothing.
    BoundCurve stray = size;
    stray.targetObject = system.GetGameObjectPtr();
    EXPECT_EQ(0.0f, binding.GetFloatValue(stray));
    binding.SetFloatValue(stray, 9.0f);
    // Still the 2.5 written through the size curve; a stray write would show as 9.
    EXPECT_FLOAT_EQ(2.5f, system.GetStartSize());
}

TEST(ParticleAnimationBinding, WithoutAnAnimationModuleNothingIsRegistered)
{
    // No fixture runs here, so the test clears the module itself.
    SetIAnimation(nullptr);
    InitializeParticleSystemAnimationBindingInterface();
    EXPECT_EQ(nullptr, GetParticleSystemAnimationBinding());
}
