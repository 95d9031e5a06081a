/*
 * Lets animation curves read and write a particle system's settings through one fixed table of
 * named properties. An attribute name is reduced to its CRC when a binding is generated, and that
 * hash alone is then carried through binding into each read and write, where it is looked up again
 * by binary search. Every value travels as a float, whatever the setting's own type, and writes
 * first complete the pending update jobs. One shared binding object serves all systems; the
 * initialise function registers it with the animation interface and the cleanup function takes it
 * back.
 */
#include "Runtime/Particles/ParticleSystemAnimationBinding.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/AnimationBindingInterface.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// The first two values are what BindValue returns as a property's type. The last is the key under
// which the binding is registered, so registration and removal must both use it.
enum { kBoolValueType = 100001, kFloatValueType = 100002, kParticleSystemCustomBinding = 27 };

// Plain function pointers, so the table's lambdas must capture nothing.
typedef float (*PropertyGet)(ParticleSystem&);
typedef void (*PropertySet)(ParticleSystem&, float);

// One row of the table. The value type is what binding reports and is stated row by row,
// independently of how the setting is stored: get and set exchange floats even for bools and
// colour bytes.
struct Property
{
    const char* name;
    int valueType;
    PropertyGet get;
    PropertySet set;
};

// Gives the raw byte as 0 to 255, not scaled to 0 to 1; curves on colour channels work in that
// range.
float ColorByte(const ColorRGBA32& c, int channel)
{
    return (float)c[channel];
}

// The float made an unsigned integer (fraction dropped, negative and NaN giving 0, too large
// saturating) of which the low byte is kept.
uint8_t ColorByteFrom(float value)
{
    // Written as a negated test because every comparison with NaN is false, so NaN takes this exit
    // too instead of reaching the integer cast, where it would be undefined.
    if (!(value > 0.0f))
        return 0;
    // As a float this constant rounds to 4294967296, so every value that passes the test fits in
    // 32 bits and the cast below is defined.
    if (value >= 4294967295.0f)
        return 0xFF;
    // Values above 255 wrap instead of saturating: 255.9 gives 255, 256 gives 0, and 300.7 becomes
    // 300 and then 44.
    return (uint8_t)((uint32_t)value & 0xFFu);
}

// ACCESS is pasted after the system reference, so it must be an expression that starts with a
// public member of ParticleSystem. The row reaches the curve only through its scalar accessors.
#define CURVE_PROPERTY(NAME, ACCESS)                                                                                     \
    {NAME, kFloatValueType, [](ParticleSystem& s) { return s.ACCESS.GetScalar(); },                                     \
     [](ParticleSystem& s, float v) { s.ACCESS.SetScalar(v); }}
// For a setting reachable as an assignable field; the value is stored as given, without a range
// check.
#define FLOAT_PROPERTY(NAME, ACCESS)                                                                                     \
    {NAME, kFloatValueType, [](ParticleSystem& s) { return (float)s.ACCESS; }, [](ParticleSystem& s, float v) { s.ACCESS = v; }}
// Any value other than zero switches the setting on, so an interpolated 0.5 or a negative value
// counts as true. Reading gives exactly 1 or 0.
#define BOOL_PROPERTY(NAME, ACCESS)                                                                                      \
    {NAME, kBoolValueType, [](ParticleSystem& s) { return s.ACCESS ? 1.0f : 0.0f; },                                    \
     [](ParticleSystem& s, float v) { s.ACCESS = v != 0.0f; }}
// CHANNEL indexes the colour's bytes, and writing one channel leaves the other three as they were.
#define COLOR_PROPERTY(NAME, ACCESS, CHANNEL)                                                                            \
    {NAME, kFloatValueType, [](ParticleSystem& s) { return ColorByte(s.ACCESS, CHANNEL); },                              \
     [](ParticleSystem& s, float v) { s.ACCESS[CHANNEL] = ColorByteFrom(v); }}
// Expands to eight rows, four channels for each of the two colours. PREFIX must be a string
// literal, since the full name is formed by joining adjacent literals at compile time.
#define GRADIENT_PROPERTIES(PREFIX, ACCESS)                                                                              \
    COLOR_PROPERTY(PREFIX ".minColor.r", ACCESS.minColor, 0), COLOR_PROPERTY(PREFIX ".minColor.g", ACCESS.minColor, 1),  \
        COLOR_PROPERTY(PREFIX ".minColor.b", ACCESS.minColor, 2), COLOR_PROPERTY(PREFIX ".minColor.a", ACCESS.minColor, 3), \
        COLOR_PROPERTY(PREFIX ".maxColor.r", ACCESS.maxColor, 0), COLOR_PROPERTY(PREFIX ".maxColor.g", ACCESS.maxColor, 1), \
        COLOR_PROPERTY(PREFIX ".maxColor.b", ACCESS.maxColor, 2), COLOR_PROPERTY(PREFIX ".maxColor.a", ACCESS.maxColor, 3)

// Every animated setting, module by module; the shape, emission, sheet, trigger and sub-emitter
// modules have none.
const Property kProperties[] = {
    // Limit velocity.
    CURVE_PROPERTY("ClampVelocityModule.x.scalar", GetClampVelocityModule().x),
    CURVE_PROPERTY("ClampVelocityModule.y.scalar", GetClampVelocityModule().y),
    CURVE_PROPERTY("ClampVelocityModule.z.scalar", GetClampVelocityModule().z),
    CURVE_PROPERTY("ClampVelocityModule.magnitude", GetClampVelocityModule().magnitude),
    FLOAT_PROPERTY("ClampVelocityModule.dampen", GetClampVelocityModule().dampen),
    // Collision.
    CURVE_PROPERTY("CollisionModule.m_Dampen.scalar", GetCollisionModule().m_Dampen),
    CURVE_PROPERTY("CollisionModule.m_Bounce.scalar", GetCollisionModule().m_Bounce),
    CURVE_PROPERTY("CollisionModule.m_EnergyLossOnCollision.scalar", GetCollisionModule().m_EnergyLossOnCollision),
    FLOAT_PROPERTY("CollisionModule.minKillSpeed", GetCollisionModule().minKillSpeed),
    {"CollisionModule.collidesWithDynamic", kFloatValueType,
     [](ParticleSystem& s) { return s.GetCollisionModule().collidesWithDynamic ? 1.0f : 0.0f; },
     [](ParticleSystem& s, float v) { s.GetCollisionModule().collidesWithDynamic = v != 0.0f; }},
    BOOL_PROPERTY("CollisionModule.interiorCollisions", GetCollisionModule().interiorCollisions),
    FLOAT_PROPERTY("CollisionModule.radiusScale", GetCollisionModule().radiusScale),
    // Colour by speed, colour.
    GRADIENT_PROPERTIES("ColorBySpeedModule.gradient", GetColorBySpeedModule().gradient),
    FLOAT_PROPERTY("ColorBySpeedModule.range.x", GetColorBySpeedModule().range.x),
    FLOAT_PROPERTY("ColorBySpeedModule.range.y", GetColorBySpeedModule().range.y),
    GRADIENT_PROPERTIES("ColorModule.gradient", GetColorModule().gradient),
    // External forces, force, inherit velocity.
    FLOAT_PROPERTY("ExternalForcesModule.multiplier", GetExternalForcesModule().multiplier),
    CURVE_PROPERTY("ForceModule.x.scalar", GetForceModule().x),
    CURVE_PROPERTY("ForceModule.y.scalar", GetForceModule().y),
    CURVE_PROPERTY("ForceModule.z.scalar", GetForceModule().z),
    BOOL_PROPERTY("ForceModule.randomizePerFrame", GetForceModule().randomizePerFrame),
    CURVE_PROPERTY("InheritVelocityModule.m_Curve.scalar", GetInheritVelocityModule().GetCurve()),
    // The initial module, with two settings of the system itself under their bare names.
    {"looping", kBoolValueType, [](ParticleSystem& s) { return s.GetLoop() ? 1.0f : 0.0f; },
     [](ParticleSystem& s, float v) { s.SetLoop(v != 0.0f); }},
    {"startDelay", kFloatValueType, [](ParticleSystem& s) { return s.GetStartDelay(); },
     [](ParticleSystem& s, float v) { s.SetStartDelay(v); }},
    CURVE_PROPERTY("InitialModule.startLifetime.scalar", GetInitialModule().GetLifeTimeCurve()),
    CURVE_PROPERTY("InitialModule.startSpeed.scalar", GetInitialModule().GetSpeedCurve()),
    CURVE_PROPERTY("InitialModule.startSize.scalar", GetInitialModule().GetSizeCurve()),
    CURVE_PROPERTY("InitialModule.startSizeY.scalar", GetInitialModule().GetSizeYCurve()),
    CURVE_PROPERTY("InitialModule.startSizeZ.scalar", GetInitialModule().GetSizeZCurve()),
    CURVE_PROPERTY("InitialModule.startRotationX.scalar", GetInitialModule().GetRotationXCurve()),
    CURVE_PROPERTY("InitialModule.startRotationY.scalar", GetInitialModule().GetRotationYCurve()),
    CURVE_PROPERTY("InitialModule.startRotation.scalar", GetInitialModule().GetRotationCurve()),
    GRADIENT_PROPERTIES("InitialModule.startColor", GetInitialModule().GetColor()),
    {"InitialModule.randomizeRotationDirection", kFloatValueType,
     [](ParticleSystem& s) { return s.GetInitialModule().GetRandomizeRotationDirection(); },
     [](ParticleSystem& s, float v) { s.GetInitialModule().SetRandomizeRotationDirection(v); }},
    {"InitialModule.gravityModifier", kFloatValueType, [](ParticleSystem& s) { return s.GetGravityModifier(); },
     [](ParticleSystem& s, float v) { s.SetGravityModifier(v); }},
    // Rotation by speed, rotation.
    CURVE_PROPERTY("RotationBySpeedModule.x.scalar", GetRotationBySpeedModule().x),
    CURVE_PROPERTY("RotationBySpeedModule.y.scalar", GetRotationBySpeedModule().y),
    CURVE_PROPERTY("RotationBySpeedModule.curve.scalar", GetRotationBySpeedModule().curve),
    FLOAT_PROPERTY("RotationBySpeedModule.range.x", GetRotationBySpeedModule().range.x),
    FLOAT_PROPERTY("RotationBySpeedModule.range.y", GetRotationBySpeedModule().range.y),
    CURVE_PROPERTY("RotationModule.x.scalar", GetRotationModule().x),
    CURVE_PROPERTY("RotationModule.y.scalar", GetRotationModule().y),
    CURVE_PROPERTY("RotationModule.curve.scalar", GetRotationModule().curve),
    // Size by speed, size, velocity.
    CURVE_PROPERTY("SizeBySpeedModule.curve.scalar", GetSizeBySpeedModule().curve),
    CURVE_PROPERTY("SizeBySpeedModule.y.scalar", GetSizeBySpeedModule().y),
    CURVE_PROPERTY("SizeBySpeedModule.z.scalar", GetSizeBySpeedModule().z),
    FLOAT_PROPERTY("SizeBySpeedModule.range.x", GetSizeBySpeedModule().range.x),
    FLOAT_PROPERTY("SizeBySpeedModule.range.y", GetSizeBySpeedModule().range.y),
    CURVE_PROPERTY("SizeModule.curve.scalar", GetSizeModule().curve),
    CURVE_PROPERTY("SizeModule.y.scalar", GetSizeModule().y),
    CURVE_PROPERTY("SizeModule.z.scalar", GetSizeModule().z),
    CURVE_PROPERTY("VelocityModule.x.scalar", GetVelocityModule().x),
    CURVE_PROPERTY("VelocityModule.y.scalar", GetVelocityModule().y),
    CURVE_PROPERTY("VelocityModule.z.scalar", GetVelocityModule().z),
};

#undef CURVE_PROPERTY
#undef FLOAT_PROPERTY
#undef BOOL_PROPERTY
#undef COLOR_PROPERTY
#undef GRADIENT_PROPERTIES

// The length is passed explicitly so that table names and the attribute strings of GenerateBinding
// hash the same bytes, without a terminator.
uint32_t AttributeHash(const char* name, size_t length)
{
    return CRCDone(CRCFeed(CRCBegin(), name, length));
}

// The lookup table is built once in the constructor and not changed afterwards, so the const
// methods only search it. The object holds no per-system state; the target comes with each bound
// curve.
class ParticleSystemPropertyBinding : public IAnimationBinding
{
public:
    ParticleSystemPropertyBinding()
    {
        // The entries point into the static property array, which outlives the binding, so no row
        // is copied.
        for (const Property& property : kProperties)
            m_Table.push_back(std::make_pair((int32_t)AttributeHash(property.name, std::strlen(property.name)), &property));
        // Signed order; on equal hashes the first in that order wins.
        std::stable_sort(m_Table.begin(), m_Table.end(),
                         [](const Entry& a, const Entry& b) { return a.first < b.first; });
    }

    // Returns null for a hash that no property has; callers must test for it.
    const Property* Find(uint32_t hash) const
    {
        // The same signed conversion as in the constructor, which the search needs to match the
        // sort order: 0xFFFFFFFF becomes -1 and lies before 0.
        const int32_t key = (int32_t)hash;
        // Finds the first entry not below the key. That can be the end or a larger hash, hence
        // both tests before the row is returned.
        auto it = std::lower_bound(m_Table.begin(), m_Table.end(), key, [](const Entry& e, int32_t k) { return e.first < k; });
        return it != m_Table.end() && it->first == key ? it->second : nullptr;
    }

    // Yields null for a missing target or an object of another class; the cast is valid only after
    // the class check.
    static ParticleSystem* Target(const BoundCurve& bound)
    {
        Object* target = bound.targetObject;
        return target != nullptr && target->IsDerivedFrom(kClassID_ParticleSystem) ? static_cast<ParticleSystem*>(target) : nullptr;
    }

    // An unknown property or unusable target reads as 0, which a caller can't tell from a setting
    // that is really 0.
    float GetFloatValue(const BoundCurve& bound) const override
    {
        const Property* property = Find(bound.boundValue);
        ParticleSystem* system = Target(bound);
        return property != nullptr && system != nullptr ? property->get(*system) : 0.0f;
    }
    void SetFloatValue(const BoundCurve& bound, float value) const override
    {
        const Property* property = Find(bound.boundValue);
        ParticleSystem* system = Target(bound);
        // Tested before the sync, so a curve with nothing to write doesn't wait for jobs.
        if (property == nullptr || system == nullptr)
            return;
        // The jobs read these settings.
        ParticleSystem::SyncJobs(false);
        property->set(*system, value);
    }
    // No property in the table is an object reference, so such writes are ignored and reads give
    // 0.
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    // The hash is stored in the binding even when the result is false, so the return value alone
    // tells whether the attribute exists.
    bool GenerateBinding(const std::string& attribute, bool, GenericBinding& binding) const override
    {
        binding.attribute = AttributeHash(attribute.data(), attribute.size());
        return Find(binding.attribute) != nullptr;
    }
    // Returns the property's value type, or -1 when it can't be bound. It doesn't set the curve's
    // target object, on which later reads and writes depend.
    int BindValue(Object&, const GenericBinding& binding, BoundCurve& bound) const override
    {
        if (binding.isPPtrCurve)
            return -1;
        // The hash is kept rather than a row pointer, so each later read or write repeats the
        // search.
        bound.boundValue = binding.attribute;
        const Property* property = Find(binding.attribute);
        return property != nullptr ? property->valueType : -1;
    }

private:
    // The signed hash, which is the sort key, and the row it stands for.
    typedef std::pair<int32_t, const Property*> Entry;
    std::vector<Entry> m_Table;
};

// Owned by the two functions below; non-null means the binding has been created and handed to the
// animation interface.
ParticleSystemPropertyBinding* gBinding = nullptr;
} // namespace

void InitializeParticleSystemAnimationBindingInterface()
{
    IAnimation* animation = GetIAnimation();
    // Without an animation interface nothing is created, and a repeated call keeps the existing
    // binding.
    if (animation == nullptr || gBinding != nullptr)
        return;
    gBinding = OSTRA_NEW_ALIGNED(ParticleSystemPropertyBinding, kMemParticles, 16)();
    animation->RegisterIAnimationBinding(kClassID_ParticleSystem, kParticleSystemCustomBinding, gBinding);
}

void CleanupParticleSystemAnimationBindingInterface()
{
    if (gBinding == nullptr)
        return;
    // Unregistered before the delete, so that the interface isn't left with a pointer to freed
    // memory. If the interface is already gone, only the delete remains.
    if (IAnimation* animation = GetIAnimation())
        animation->RegisterIAnimationBinding(kClassID_ParticleSystem, kParticleSystemCustomBinding, nullptr);
    OSTRA_DELETE(gBinding, kMemParticles);
    // Cleared so that a later initialisation can create the binding again.
    gBinding = nullptr;
}

// Null before initialisation and after cleanup. The caller doesn't own the result and mustn't keep
// it past cleanup.
IAnimationBinding* GetParticleSystemAnimationBinding()
{
    return gBinding;
}
