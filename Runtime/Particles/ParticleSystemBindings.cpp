// The script calls of "OstraEngine.ParticleSystem" and its module structures,
// "OstraEngine.ParticleSystemRenderer", "OstraEngine.ParticleCollisionEvent" and
// "OstraEngine.ParticleSystemExtensionsImpl". A module structure holds only its system: its calls
// unwrap that system, complete the running particle jobs before a write and then read or write the
// module's field.
#include "Runtime/Particles/ParticleSystemBindings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/Gradient.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

const char* const kParticleModuleInstanceMessage =
    "Do not create your own module instances, get them from a ParticleSystem instance";

namespace
{
typedef AnimationCurveTpl<float> FloatCurve;
typedef ReadOnlyScriptingObjectOfType<ParticleSystem> SystemArg;
typedef ReadOnlyScriptingObjectOfType<ParticleSystemRenderer> RendererArg;

ParticleSystemScriptingClasses* gParticleScriptingClasses = nullptr;

void FillParticleScriptingClasses()
{
    gParticleScriptingClasses->particleCollisionEvent = OptionalType("OstraEngine.dll", "OstraEngine", "ParticleCollisionEvent");
    gParticleScriptingClasses->particle = OptionalType("OstraEngine.dll", "OstraEngine", "ParticleSystem/Particle");
}
void RefillParticleScriptingClasses()
{
    if (gParticleScriptingClasses != nullptr)
        FillParticleScriptingClasses();
}
void FreeParticleScriptingClasses()
{
    OSTRA_DELETE(gParticleScriptingClasses, kMemScriptManager);
    gParticleScriptingClasses = nullptr;
}

// ---- unwrapping -----------------------------------------------------------------------------------

ParticleSystem* ModuleSystem(MonoObject* system)
{
    return SystemArg(system).GetPtr();
}
// A module write: the system must be there and no job may read it meanwhile. Inlined into every
// setter: scripts call them in loops, and the call was a fifth of a setter's native time.
inline __attribute__((always_inline)) ParticleSystem& ModuleSystemForWrite(MonoObject* system)
{
    ParticleSystem* ps = ModuleSystem(system);
    if (ps == nullptr)
        Scripting::RaiseNullException("%s", kParticleModuleInstanceMessage);
    ParticleSystem::SyncJobs(true);
    return *ps;
}
ParticleSystem& ModuleSystemForCurveRead(MonoObject* system)
{
    ParticleSystem* ps = ModuleSystem(system);
    if (ps == nullptr)
        Scripting::RaiseNullException("%s", kParticleModuleInstanceMessage);
    return *ps;
}
// A plain store: testing the flag first cost scripts' setter loops a load and a branch a call.
inline void Written(ParticleSystem& ps)
{
    ps.GetState().invalidateProcedural = true;
}
// A scalar module write: `write` stores the field (and applies the module's rules), then the state
// is marked stale. Inline, only the common case (the system is there and no job is pending), so
// that a setter needs no frame of its own; the rest goes to the out-of-line path as a tail call.
template<class Write>
__attribute__((noinline, cold)) void WriteModuleAfterChecks(MonoObject* system, Write write)
{
    ParticleSystem& ps = ModuleSystemForWrite(system);
    write(ps);
    Written(ps);
}
template<class Write>
inline __attribute__((always_inline)) void WriteModule(MonoObject* system, Write write)
{
    ParticleSystem* ps = static_cast<ParticleSystem*>(Scripting::GetCachedPtrFromScriptingWrapperIfOffsetKnown(system));
    if (__builtin_expect(ps == nullptr || ParticleSystem::s_JobsToSync, 0))
        return WriteModuleAfterChecks(system, write);
    write(*ps);
    Written(*ps);
}
// The component members complete the jobs on reads too.
ParticleSystem& SyncedSystem(MonoObject* self)
{
    ParticleSystem& ps = SystemArg(self).GetReference();
    ParticleSystem::SyncJobs(true);
    return ps;
}

// ---- value records ----------------------------------------------------------------------------------

FloatCurve* ScriptCurve(MonoObject* curve)
{
    return curve != nullptr ? ScriptingObjectWithIntPtrField<FloatCurve>(curve).GetPtr() : nullptr;
}
GradientNEW* ScriptGradient(MonoObject* gradient)
{
    return gradient != nullptr ? ScriptingObjectWithIntPtrField<GradientNEW>(gradient).GetPtr() : nullptr;
}

// One key: time 0 and the value, flat.
void AssignSingleKey(FloatCurve& curve, float value)
{
    FloatCurve::Keyframe key(0.0f, value);
    key.inSlope = key.outSlope = 0.0f;
    curve.GetKeys().clear();
    curve.GetKeys().push_back(key);
    curve.StripInvalidKeys();
    curve.InvalidateCache();
}
void AssignCurveOrOne(FloatCurve& curve, MonoObject* script)
{
    if (const FloatCurve* source = ScriptCurve(script))
    {
        curve = *source;
        curve.InvalidateCache();
    }
    else
        AssignSingleKey(curve, 1.0f);
}

MonoObject* NewScriptCurve(const FloatCurve& curve)
{
    CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    if (core == nullptr || core->animationCurve == nullptr)
        return nullptr;
    MonoObject* object = scripting_object_new(core->animationCurve);
    // The script curve's finaliser frees it under the animation label.
    ScriptingObjectWithIntPtrField<FloatCurve>(object).SetPtr(OSTRA_NEW(FloatCurve, kMemAnimation)(curve));
    return object;
}
MonoObject* NewScriptGradient(const GradientNEW& gradient)
{
    CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    if (core == nullptr || core->gradient == nullptr)
        return nullptr;
    MonoObject* object = scripting_object_new(core->gradient);
    ScriptingObjectWithIntPtrField<GradientNEW>(object).SetPtr(OSTRA_NEW(GradientNEW, kMemDefault)(gradient));
    return object;
}

ColorRGBAf ToFloatColor(const ColorRGBA32& c)
{
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

struct Burst
{
    float time;
    uint16_t minCount;
    uint16_t maxCount;
};
static_assert(sizeof(Burst) == 8, "the script's burst is 8 bytes");

// The records scripts pass by value must be laid out as the engine's, or the calls would read and
// write past the script's values. Checked whenever the engine assembly loads; on a mismatch the
// calls that take the record leave it alone.
bool gParticleRecordsMatch = true;
void CheckParticleScriptRecords()
{
    const struct
    {
        const char* name;
        size_t size;
    } records[] = {{"ParticleSystem/MinMaxCurve", sizeof(MonoMinMaxCurve)},
                   {"ParticleSystem/MinMaxGradient", sizeof(MonoMinMaxGradient)},
                   {"ParticleSystem/Burst", sizeof(Burst)}};
    gParticleRecordsMatch = true;
    for (const auto& record : records)
    {
        MonoClass* klass = OptionalType("OstraEngine.dll", "OstraEngine", record.name);
        if (klass == nullptr)
            continue;
        const int size = mono_class_value_size(klass, nullptr);
        if (size >= 0 && (size_t)size == record.size)
            continue;
        gParticleRecordsMatch = false;
        const std::string message = std::string("The script record ") + record.name + " is " + std::to_string(size) +
                                    " bytes, the engine's " + std::to_string(record.size) +
                                    ": the particle calls that pass it do nothing.";
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
    }
}
void ForgetParticleScriptRecords()
{
    gParticleRecordsMatch = true;
}

template<class T>
T* ArrayStart(MonoArray* array)
{
    return scripting_array_length_safe(array) > 0 ? static_cast<T*>(scripting_array_element_ptr(array, 0, sizeof(T))) : nullptr;
}
// A script's count: the array's length when it is negative or longer than the array.
int ClampedCount(int size, MonoArray* array)
{
    const int length = (int)std::min<size_t>(scripting_array_length_safe(array), 0x7fffffff);
    return size < 0 || size > length ? length : size;
}
int ClampIndex(int index, int last)
{
    return index < 0 ? 0 : (index > last ? last : index);
}

MonoObject* WrapperForID(int instanceID)
{
    return instanceID != 0 ? Scripting::GetScriptingWrapperForInstanceID(instanceID) : nullptr;
}

// ---- script lists --------------------------------------------------------------------------------

MonoClassField* ListField(MonoObject* list, const char* name)
{
    return mono_class_get_field_from_name(mono_object_get_class(list), name);
}
MonoArray* ListItems(MonoObject* list)
{
    MonoClassField* field = Scripting::BackingArrayFieldForListOfT(mono_object_get_class(list));
    MonoArray* items = nullptr;
    if (field != nullptr)
        mono_field_get_value(list, field, &items);
    return items;
}
int ListSize(MonoObject* list)
{
    MonoClassField* field = ListField(list, "_size");
    int32_t size = 0;
    if (field != nullptr)
        mono_field_get_value(list, field, &size);
    const int capacity = (int)scripting_array_length_safe(ListItems(list));
    return size < 0 ? 0 : std::min(size, capacity);
}
// The list's item array, made at least n records long, its size n and its version moved on.
MonoArray* ResizeList(MonoObject* list, MonoClass* element, size_t elementSize, int n)
{
    if (list == nullptr)
        Scripting::RaiseArgumentException("The list cannot be null");
    MonoArray* items = ListItems(list);
    if (scripting_array_length_safe(items) < (size_t)n)
    {
        if (element == nullptr)
            Scripting::RaiseArgumentException("The list's element class is not loaded");
        items = scripting_array_new(element, elementSize, (size_t)n);
        if (MonoClassField* field = Scripting::BackingArrayFieldForListOfT(mono_object_get_class(list)))
            mono_field_set_value(list, field, items);
    }
    if (MonoClassField* size = ListField(list, "_size"))
    {
        int32_t value = n;
        mono_field_set_value(list, size, &value);
    }
    if (MonoClassField* version = ListField(list, "_version"))
    {
        int32_t value = 0;
        mono_field_get_value(list, version, &value);
        ++value;
        mono_field_set_value(list, version, &value);
    }
    return items;
}
} // namespace

// ---- conversions ------------------------------------------------------------------------------------

void MonoMinMaxCurveToNative(const MonoMinMaxCurve& in, MinMaxCurve& out)
{
    if (!gParticleRecordsMatch)
        return;
    // An unknown mode reads as two constants: a stored one would leave the evaluators without a form.
    const short mode = in.mode >= kMMCScalar && in.mode <= kMMCTwoConstants ? (short)in.mode : (short)kMMCTwoConstants;
    float scalar = 0.0f;
    switch (mode)
    {
    case kMMCScalar:
        AssignSingleKey(out.GetMinCurve(), 1.0f);
        AssignSingleKey(out.GetMaxCurve(), 1.0f);
        scalar = in.constantMax;
        break;
    case kMMCCurve:
        AssignSingleKey(out.GetMinCurve(), 1.0f);
        AssignCurveOrOne(out.GetMaxCurve(), in.curveMax);
        scalar = in.curveMultiplier;
        break;
    case kMMCTwoCurves:
        AssignCurveOrOne(out.GetMinCurve(), in.curveMin);
        AssignCurveOrOne(out.GetMaxCurve(), in.curveMax);
        scalar = in.curveMultiplier;
        break;
    default:
    {
        const float s = std::max(std::max(in.constantMin, in.constantMax), 0.001f);
        AssignSingleKey(out.GetMinCurve(), in.constantMin / s);
        AssignSingleKey(out.GetMaxCurve(), in.constantMax / s);
        scalar = s;
        break;
    }
    }
    out.SetMinMaxState(mode);
    out.SetScalar(scalar);
}

void NativeToMonoMinMaxCurve(const MinMaxCurve& in, MonoMinMaxCurve& out)
{
    if (!gParticleRecordsMatch)
        return;
    out.mode = in.GetMinMaxState();
    switch (in.GetMinMaxState())
    {
    case kMMCScalar:
        out.constantMin = 0.0f;
        out.constantMax = in.GetScalar();
        break;
    case kMMCCurve:
        out.curveMultiplier = in.GetScalar();
        out.curveMax = NewScriptCurve(in.GetMaxCurve());
        break;
    case kMMCTwoCurves:
        out.curveMultiplier = in.GetScalar();
        out.curveMin = NewScriptCurve(in.GetMinCurve());
        out.curveMax = NewScriptCurve(in.GetMaxCurve());
        break;
    default:
    {
        const FloatCurve& lo = in.GetMinCurve();
        const FloatCurve& hi = in.GetMaxCurve();
        out.constantMin = lo.GetKeyCount() > 0 ? lo.GetKey(0).value * in.GetScalar() : 0.0f;
        out.constantMax = hi.GetKeyCount() > 0 ? hi.GetKey(0).value * in.GetScalar() : 0.0f;
        break;
    }
    }
}

void MonoMinMaxGradientToNative(const MonoMinMaxGradient& in, MinMaxGradient& out)
{
    if (!gParticleRecordsMatch)
        return;
    const short mode = in.mode >= kMMGColor && in.mode <= kMMGRandomBetweenTwoGradients ? in.mode : (short)kMMGRandomBetweenTwoGradients;
    out.minMaxState = mode;
    switch (mode)
    {
    case kMMGColor:
        out.maxColor = ColorRGBA32(in.colorMax);
        break;
    case kMMGGradient:
        out.maxGradient = ScriptGradient(in.gradientMax) != nullptr ? *ScriptGradient(in.gradientMax) : GradientNEW();
        break;
    case kMMGRandomBetweenTwoColors:
        out.minColor = ColorRGBA32(in.colorMin);
        out.maxColor = ColorRGBA32(in.colorMax);
        break;
    default:
        out.minGradient = ScriptGradient(in.gradientMin) != nullptr ? *ScriptGradient(in.gradientMin) : GradientNEW();
        out.maxGradient = ScriptGradient(in.gradientMax) != nullptr ? *ScriptGradient(in.gradientMax) : GradientNEW();
        break;
    }
}

void NativeToMonoMinMaxGradient(const MinMaxGradient& in, MonoMinMaxGradient& out)
{
    if (!gParticleRecordsMatch)
        return;
    out.mode = in.minMaxState;
    switch (in.minMaxState)
    {
    case kMMGColor:
        out.colorMax = ToFloatColor(in.maxColor);
        break;
    case kMMGGradient:
        out.gradientMax = NewScriptGradient(in.maxGradient);
        break;
    case kMMGRandomBetweenTwoColors:
        out.colorMin = ToFloatColor(in.minColor);
        out.colorMax = ToFloatColor(in.maxColor);
        break;
    default:
        out.gradientMin = NewScriptGradient(in.minGradient);
        out.gradientMax = NewScriptGradient(in.maxGradient);
        break;
    }
}

const ParticleSystemScriptingClasses* GetParticleSystemScriptingClasses()
{
    if (gParticleScriptingClasses != nullptr)
        return gParticleScriptingClasses;
    if (!IsMonoRunning())
        return nullptr;
    static bool registered = false;
    gParticleScriptingClasses = OSTRA_NEW(ParticleSystemScriptingClasses, kMemScriptManager)();
    FillParticleScriptingClasses();
    if (!registered)
    {
        SetupModuleScriptingClasses(&RefillParticleScriptingClasses, &FreeParticleScriptingClasses);
        registered = true;
    }
    return gParticleScriptingClasses;
}

namespace
{
// ---- module members ---------------------------------------------------------------------------------
// Each MODULE_* macro makes the setter and getter of one field; MOD names the module's accessor on
// the system, FIELD the expression on the module. CHECK runs after a write: the module's own
// consistency rules, so a script cannot store what a stored file could not.

#define PS_NOCHECK(m)
#define PS_CHECK(m) (m).CheckConsistency();

#define MODULE_ENABLED(NAME, MOD)                                                                                      \
    void NAME##_SetEnabled(MonoObject* system, MonoBoolean value)                                                      \
    {                                                                                                                  \
        WriteModule(system, [value](ParticleSystem& ps) { ps.MOD().SetEnabled(value != 0); });                         \
    }                                                                                                                  \
    MonoBoolean NAME##_GetEnabled(MonoObject* system)                                                                  \
    {                                                                                                                  \
        ParticleSystem* ps = ModuleSystem(system);                                                                     \
        return ps != nullptr && ps->MOD().GetEnabled() ? 1 : 0;                                                        \
    }

#define MODULE_VALUE(NAME, MOD, MEMBER, TYPE, FIELD, CHECK)                                                            \
    void NAME##_Set##MEMBER(MonoObject* system, TYPE value)                                                            \
    {                                                                                                                  \
        WriteModule(system, [value](ParticleSystem& ps) {                                                              \
            auto& m = ps.MOD();                                                                                        \
            m.FIELD = value;                                                                                           \
            CHECK(m)                                                                                                   \
        });                                                                                                            \
    }                                                                                                                  \
    TYPE NAME##_Get##MEMBER(MonoObject* system)                                                                        \
    {                                                                                                                  \
        ParticleSystem* ps = ModuleSystem(system);                                                                     \
        return ps != nullptr ? (TYPE)ps->MOD().FIELD : (TYPE)0;                                                        \
    }

#define MODULE_BOOL(NAME, MOD, MEMBER, FIELD)                                                                          \
    void NAME##_Set##MEMBER(MonoObject* system, MonoBoolean value)                                                     \
    {                                                                                                                  \
        WriteModule(system, [value](ParticleSystem& ps) { ps.MOD().FIELD = value != 0; });                             \
    }                                                                                                                  \
    MonoBoolean NAME##_Get##MEMBER(MonoObject* system)                                                                 \
    {                                                                                                                  \
        ParticleSystem* ps = ModuleSystem(system);                                                                     \
        return ps != nullptr && ps->MOD().FIELD ? 1 : 0;                                                               \
    }

#define MODULE_CURVE(NAME, MOD, MEMBER, FIELD, CHECK)                                                                  \
    void NAME##_Set##MEMBER(MonoObject* system, const MonoMinMaxCurve* value)                                          \
    {                                                                                                                  \
        ParticleSystem& ps = ModuleSystemForWrite(system);                                                             \
        auto& m = ps.MOD();                                                                                            \
        MonoMinMaxCurveToNative(*value, m.FIELD);                                                                      \
        CHECK(m)                                                                                                       \
        Written(ps);                                                                                                   \
    }                                                                                                                  \
    void NAME##_Get##MEMBER(MonoObject* system, MonoMinMaxCurve* value)                                                \
    {                                                                                                                  \
        NativeToMonoMinMaxCurve(ModuleSystemForCurveRead(system).MOD().FIELD, *value);                                 \
    }

#define MODULE_GRADIENT(NAME, MOD, MEMBER, FIELD)                                                                      \
    void NAME##_Set##MEMBER(MonoObject* system, const MonoMinMaxGradient* value)                                       \
    {                                                                                                                  \
        ParticleSystem& ps = ModuleSystemForWrite(system);                                                             \
        MonoMinMaxGradientToNative(*value, ps.MOD().FIELD);                                                            \
        Written(ps);                                                                                                   \
    }                                                                                                                  \
    void NAME##_Get##MEMBER(MonoObject* system, MonoMinMaxGradient* value)                                             \
    {                                                                                                                  \
        NativeToMonoMinMaxGradient(ModuleSystemForCurveRead(system).MOD().FIELD, *value);                              \
    }

#define MODULE_VECTOR2(NAME, MOD, MEMBER, FIELD)                                                                       \
    void NAME##_INTERNAL_CALL_Set##MEMBER(MonoObject* system, const Vector2f* value)                                   \
    {                                                                                                                  \
        ParticleSystem& ps = ModuleSystemForWrite(system);                                                             \
        auto& m = ps.MOD();                                                                                            \
        m.FIELD = *value;                                                                                              \
        m.CheckConsistency();                                                                                          \
        Written(ps);                                                                                                   \
    }                                                                                                                  \
    void NAME##_INTERNAL_CALL_Get##MEMBER(MonoObject* system, Vector2f* value)                                         \
    {                                                                                                                  \
        ParticleSystem* ps = ModuleSystem(system);                                                                     \
        *value = ps != nullptr ? ps->MOD().FIELD : Vector2f(0.0f, 0.0f);                                               \
    }

// -- emission
MODULE_ENABLED(Emission, GetEmissionModule)
void Emission_SetType(MonoObject* system, int value)
{
    WriteModule(system, [value](ParticleSystem& ps) { ps.GetEmissionModule().GetEmissionData().m_Type = value; });
}
int Emission_GetType(MonoObject* system)
{
    ParticleSystem* ps = ModuleSystem(system);
    return ps != nullptr ? ps->GetEmissionModule().GetEmissionData().m_Type : 0;
}
int Emission_GetBurstCount(MonoObject* system)
{
    ParticleSystem* ps = ModuleSystem(system);
    return ps != nullptr ? ps->GetEmissionModule().GetEmissionData().GetBurstCount() : 0;
}
void Emission_SetRate(MonoObject* system, const MonoMinMaxCurve* value)
{
    ParticleSystem& ps = ModuleSystemForWrite(system);
    MonoMinMaxCurveToNative(*value, ps.GetEmissionModule().GetEmissionData().rate);
    Written(ps);
}
void Emission_GetRate(MonoObject* system, MonoMinMaxCurve* value)
{
    NativeToMonoMinMaxCurve(ModuleSystemForCurveRead(system).GetEmissionModule().GetEmissionData().rate, *value);
}
void Emission_SetBursts(MonoObject* system, MonoArray* bursts, int size)
{
    ParticleSystem* ps = ModuleSystem(system);
    if (ps == nullptr)
        return;
    if (!gParticleRecordsMatch)
        return;
    ParticleSystem::SyncJobs(true);
    const int count = std::min(ClampedCount(size, bursts), (int)kParticleSystemMaxBursts);
    const Burst* in = ArrayStart<Burst>(bursts);
    ParticleSystemEmissionData& data = ps->GetEmissionModule().GetEmissionData();
    for (int i = 0; i < count; ++i)
    {
        data.burstTime[i] = in[i].time;
        data.burstParticleCount[i] = in[i].minCount;
        data.burstParticleMaxCount[i] = in[i].maxCount;
    }
    data.m_BurstCount = count;
    Written(*ps);
}
int Emission_GetBursts(MonoObject* system, MonoArray* bursts)
{
    ParticleSystem* ps = ModuleSystem(system);
    if (ps == nullptr || !gParticleRecordsMatch)
        return 0;
    const ParticleSystemEmissionData& data = ps->GetEmissionModule().GetEmissionData();
    const int count = std::min((int)scripting_array_length_safe(bursts), data.GetBurstCount());
    Burst* out = ArrayStart<Burst>(bursts);
    // The script's counts are 16-bit: larger stored ones read as the largest.
    const auto count16 = [](int32_t n) { return (uint16_t)std::min(std::max(n, 0), 0xFFFF); };
    for (int i = 0; i < count; ++i)
        out[i] = Burst{data.burstTime[i], count16(data.burstParticleCount[i]), count16(data.burstParticleMaxCount[i])};
    return count;
}

// -- shape
MODULE_ENABLED(Shape, GetShapeModule)
MODULE_VALUE(Shape, GetShapeModule, ShapeType, int, type, PS_CHECK)
MODULE_BOOL(Shape, GetShapeModule, RandomDirection, randomDirection)
MODULE_VALUE(Shape, GetShapeModule, Radius, float, radius, PS_CHECK)
MODULE_VALUE(Shape, GetShapeModule, Angle, float, angle, PS_CHECK)
MODULE_VALUE(Shape, GetShapeModule, Length, float, length, PS_CHECK)
void Shape_INTERNAL_CALL_SetBox(MonoObject* system, const Vector3f* value)
{
    ParticleSystem& ps = ModuleSystemForWrite(system);
    ShapeModule& shape = ps.GetShapeModule();
    shape.boxX = value->x;
    shape.boxY = value->y;
    shape.boxZ = value->z;
    shape.CheckConsistency();
    Written(ps);
}
void Shape_INTERNAL_CALL_GetBox(MonoObject* system, Vector3f* value)
{
    ParticleSystem* ps = ModuleSystem(system);
    *value = ps != nullptr ? Vector3f(ps->GetShapeModule().boxX, ps->GetShapeModule().boxY, ps->GetShapeModule().boxZ)
                           : Vector3f(0.0f, 0.0f, 0.0f);
}
MODULE_VALUE(Shape, GetShapeModule, MeshShapeType, int, placementMode, PS_CHECK)

// The shape's mesh references: a changed one drops the module's copy of the mesh.
template<class T>
void SetShapeReference(MonoObject* system, MonoObject* value, PPtr<T> ShapeModule::*field)
{
    ParticleSystem& ps = ModuleSystemForWrite(system);
    ShapeModule& shape = ps.GetShapeModule();
    const int id = Scripting::GetInstanceIDFor(value);
    if ((shape.*field).GetInstanceID() != id)
    {
        shape.*field = PPtr<T>(id);
        shape.DropMeshData();
    }
    Written(ps);
}
template<class T>
MonoObject* GetShapeReference(MonoObject* system, PPtr<T> ShapeModule::*field)
{
    ParticleSystem* ps = ModuleSystem(system);
    return ps != nullptr ? WrapperForID((ps->GetShapeModule().*field).GetInstanceID()) : nullptr;
}
void Shape_SetMesh(MonoObject* system, MonoObject* value)
{
    SetShapeReference(system, value, &ShapeModule::m_Mesh);
}
MonoObject* Shape_GetMesh(MonoObject* system)
{
    return GetShapeReference(system, &ShapeModule::m_Mesh);
}
void Shape_SetMeshRenderer(MonoObject* system, MonoObject* value)
{
    SetShapeReference(system, value, &ShapeModule::m_MeshRenderer);
}
MonoObject* Shape_GetMeshRenderer(MonoObject* system)
{
    return GetShapeReference(system, &ShapeModule::m_MeshRenderer);
}
void Shape_SetSkinnedMeshRenderer(MonoObject* system, MonoObject* value)
{
    SetShapeReference(system, value, &ShapeModule::m_SkinnedMeshRenderer);
}
MonoObject* Shape_GetSkinnedMeshRenderer(MonoObject* system)
{
    return GetShapeReference(system, &ShapeModule::m_SkinnedMeshRenderer);
}
MODULE_BOOL(Shape, GetShapeModule, UseMeshMaterialIndex, m_UseMeshMaterialIndex)
MODULE_VALUE(Shape, GetShapeModule, MeshMaterialIndex, int, m_MeshMaterialIndex, PS_NOCHECK)
MODULE_BOOL(Shape, GetShapeModule, UseMeshColors, m_UseMeshColors)
MODULE_VALUE(Shape, GetShapeModule, NormalOffset, float, m_MeshNormalOffset, PS_NOCHECK)
MODULE_VALUE(Shape, GetShapeModule, Arc, float, arc, PS_CHECK)

// -- velocity over lifetime
MODULE_ENABLED(Velocity, GetVelocityModule)
MODULE_CURVE(Velocity, GetVelocityModule, X, x, PS_NOCHECK)
MODULE_CURVE(Velocity, GetVelocityModule, Y, y, PS_NOCHECK)
MODULE_CURVE(Velocity, GetVelocityModule, Z, z, PS_NOCHECK)
MODULE_BOOL(Velocity, GetVelocityModule, WorldSpace, inWorldSpace)

// -- limit velocity over lifetime
MODULE_ENABLED(Clamp, GetClampVelocityModule)
MODULE_CURVE(Clamp, GetClampVelocityModule, X, x, PS_CHECK)
MODULE_CURVE(Clamp, GetClampVelocityModule, Y, y, PS_CHECK)
MODULE_CURVE(Clamp, GetClampVelocityModule, Z, z, PS_CHECK)
MODULE_CURVE(Clamp, GetClampVelocityModule, Magnitude, magnitude, PS_CHECK)
MODULE_VALUE(Clamp, GetClampVelocityModule, Dampen, float, dampen, PS_CHECK)
MODULE_BOOL(Clamp, GetClampVelocityModule, SeparateAxes, separateAxis)
MODULE_BOOL(Clamp, GetClampVelocityModule, WorldSpace, inWorldSpace)

// -- inherit velocity
MODULE_ENABLED(Inherit, GetInheritVelocityModule)
void Inherit_SetMode(MonoObject* system, int value)
{
    WriteModule(system, [value](ParticleSystem& ps) { ps.GetInheritVelocityModule().SetMode(value); });
}
int Inherit_GetMode(MonoObject* system)
{
    ParticleSystem* ps = ModuleSystem(system);
    return ps != nullptr ? ps->GetInheritVelocityModule().GetMode() : 0;
}
void Inherit_SetCurve(MonoObject* system, const MonoMinMaxCurve* value)
{
    ParticleSystem& ps = ModuleSystemForWrite(system);
    MonoMinMaxCurveToNative(*value, ps.GetInheritVelocityModule().GetCurve());
    ps.GetInheritVelocityModule().CheckConsistency();
    Written(ps);
}
void Inherit_GetCurve(MonoObject* system, MonoMinMaxCurve* value)
{
    NativeToMonoMinMaxCurve(ModuleSystemForCurveRead(system).GetInheritVelocityModule().GetCurve(), *value);
}

// -- force over lifetime
MODULE_ENABLED(Force, GetForceModule)
MODULE_CURVE(Force, GetForceModule, X, x, PS_NOCHECK)
MODULE_CURVE(Force, GetForceModule, Y, y, PS_NOCHECK)
MODULE_CURVE(Force, GetForceModule, Z, z, PS_NOCHECK)
MODULE_BOOL(Force, GetForceModule, WorldSpace, inWorldSpace)
MODULE_BOOL(Force, GetForceModule, Randomized, randomizePerFrame)

// -- colour over lifetime and by speed
MODULE_ENABLED(Color, GetColorModule)
MODULE_GRADIENT(Color, GetColorModule, Color, gradient)
MODULE_ENABLED(ColorBySpeed, GetColorBySpeedModule)
MODULE_GRADIENT(ColorBySpeed, GetColorBySpeedModule, Color, gradient)
MODULE_VECTOR2(ColorBySpeed, GetColorBySpeedModule, Range, range)

// -- size over lifetime and by speed
MODULE_ENABLED(Size, GetSizeModule)
MODULE_CURVE(Size, GetSizeModule, X, curve, PS_NOCHECK)
MODULE_CURVE(Size, GetSizeModule, Y, y, PS_NOCHECK)
MODULE_CURVE(Size, GetSizeModule, Z, z, PS_NOCHECK)
MODULE_BOOL(Size, GetSizeModule, SeparateAxes, separateAxes)
MODULE_ENABLED(SizeBySpeed, GetSizeBySpeedModule)
MODULE_CURVE(SizeBySpeed, GetSizeBySpeedModule, X, curve, PS_NOCHECK)
MODULE_CURVE(SizeBySpeed, GetSizeBySpeedModule, Y, y, PS_NOCHECK)
MODULE_CURVE(SizeBySpeed, GetSizeBySpeedModule, Z, z, PS_NOCHECK)
MODULE_BOOL(SizeBySpeed, GetSizeBySpeedModule, SeparateAxes, separateAxes)
MODULE_VECTOR2(SizeBySpeed, GetSizeBySpeedModule, Range, range)

// -- rotation over lifetime and by speed
MODULE_ENABLED(Rotation, GetRotationModule)
MODULE_CURVE(Rotation, GetRotationModule, X, x, PS_NOCHECK)
MODULE_CURVE(Rotation, GetRotationModule, Y, y, PS_NOCHECK)
MODULE_CURVE(Rotation, GetRotationModule, Z, curve, PS_NOCHECK)
MODULE_BOOL(Rotation, GetRotationModule, SeparateAxes, separateAxes)
MODULE_ENABLED(RotationBySpeed, GetRotationBySpeedModule)
MODULE_CURVE(RotationBySpeed, GetRotationBySpeedModule, X, x, PS_NOCHECK)
MODULE_CURVE(RotationBySpeed, GetRotationBySpeedModule, Y, y, PS_NOCHECK)
MODULE_CURVE(RotationBySpeed, GetRotationBySpeedModule, Z, curve, PS_NOCHECK)
MODULE_BOOL(RotationBySpeed, GetRotationBySpeedModule, SeparateAxes, separateAxes)
MODULE_VECTOR2(RotationBySpeed, GetRotationBySpeedModule, Range, range)

// -- external forces
MODULE_ENABLED(External, GetExternalForcesModule)
MODULE_VALUE(External, GetExternalForcesModule, Multiplier, float, multiplier, PS_NOCHECK)

// -- collision
MODULE_ENABLED(Collision, GetCollisionModule)
MODULE_VALUE(Collision, GetCollisionModule, Type, int, type, PS_CHECK)
MODULE_VALUE(Collision, GetCollisionModule, Mode, int, collisionMode, PS_CHECK)
MODULE_CURVE(Collision, GetCollisionModule, Dampen, m_Dampen, PS_CHECK)
MODULE_CURVE(Collision, GetCollisionModule, Bounce, m_Bounce, PS_CHECK)
MODULE_CURVE(Collision, GetCollisionModule, EnergyLoss, m_EnergyLossOnCollision, PS_CHECK)
MODULE_VALUE(Collision, GetCollisionModule, MinKillSpeed, float, minKillSpeed, PS_CHECK)
MODULE_VALUE(Collision, GetCollisionModule, MaxKillSpeed, float, maxKillSpeed, PS_CHECK)
void Collision_SetCollidesWith(MonoObject* system, int value)
{
    WriteModule(system, [value](ParticleSystem& ps) { ps.GetCollisionModule().collidesWith.m_Bits = (uint32_t)value; });
}
int Collision_GetCollidesWith(MonoObject* system)
{
    ParticleSystem* ps = ModuleSystem(system);
    return ps != nullptr ? (int)ps->GetCollisionModule().collidesWith.m_Bits : 0;
}
MODULE_BOOL(Collision, GetCollisionModule, EnableDynamicColliders, collidesWithDynamic)
MODULE_BOOL(Collision, GetCollisionModule, EnableInteriorCollisions, interiorCollisions)
MODULE_VALUE(Collision, GetCollisionModule, MaxCollisionShapes, int, maxCollisionShapes, PS_CHECK)
MODULE_VALUE(Collision, GetCollisionModule, Quality, int, quality, PS_CHECK)
MODULE_VALUE(Collision, GetCollisionModule, VoxelSize, float, voxelSize, PS_CHECK)
MODULE_VALUE(Collision, GetCollisionModule, RadiusScale, float, radiusScale, PS_CHECK)
MODULE_BOOL(Collision, GetCollisionModule, UsesCollisionMessages, collisionMessages)
void Collision_SetPlane(MonoObject* system, int index, MonoObject* transform)
{
    ParticleSystem& ps = SystemArg(system).GetReference();
    ParticleSystem::SyncJobs(true);
    ps.GetCollisionModule().planes[ClampIndex(index, kParticleCollisionPlanes - 1)] = PPtr<Transform>(Scripting::GetInstanceIDFor(transform));
    Written(ps);
}
MonoObject* Collision_GetPlane(MonoObject* system, int index)
{
    ParticleSystem& ps = SystemArg(system).GetReference();
    return WrapperForID(ps.GetCollisionModule().planes[ClampIndex(index, kParticleCollisionPlanes - 1)].GetInstanceID());
}
int Collision_GetMaxPlaneCount(MonoObject*)
{
    return kParticleCollisionPlanes;
}

// -- trigger
MODULE_ENABLED(Trigger, GetTriggerModule)
MODULE_VALUE(Trigger, GetTriggerModule, Inside, int, inside, PS_CHECK)
MODULE_VALUE(Trigger, GetTriggerModule, Outside, int, outside, PS_CHECK)
MODULE_VALUE(Trigger, GetTriggerModule, Enter, int, enter, PS_CHECK)
MODULE_VALUE(Trigger, GetTriggerModule, Exit, int, exit, PS_CHECK)
MODULE_VALUE(Trigger, GetTriggerModule, RadiusScale, float, radiusScale, PS_CHECK)
void Trigger_SetCollider(MonoObject* system, int index, MonoObject* component)
{
    ParticleSystem& ps = SystemArg(system).GetReference();
    ParticleSystem::SyncJobs(true);
    ps.GetTriggerModule().collisionShapes[ClampIndex(index, kParticleTriggerShapes - 1)] =
        PPtr<Ostra::Component>(Scripting::GetInstanceIDFor(component));
}
MonoObject* Trigger_GetCollider(MonoObject* system, int index)
{
    ParticleSystem& ps = SystemArg(system).GetReference();
    return WrapperForID(ps.GetTriggerModule().collisionShapes[ClampIndex(index, kParticleTriggerShapes - 1)].GetInstanceID());
}
int Trigger_GetMaxColliderCount(MonoObject*)
{
    return kParticleTriggerShapes;
}

// -- sub-emitters: two slots of each kind; an index past them names the last.
PPtr<ParticleSystem>& SubSlot(SubModule& sub, int kind, int index)
{
    PPtr<ParticleSystem>* const slots[3][2] = {{&sub.subEmitterBirth, &sub.subEmitterBirth1},
                                               {&sub.subEmitterCollision, &sub.subEmitterCollision1},
                                               {&sub.subEmitterDeath, &sub.subEmitterDeath1}};
    return *slots[kind][ClampIndex(index, 1)];
}
void SetSubEmitter(MonoObject* system, int kind, int index, MonoObject* value)
{
    ParticleSystem& ps = SystemArg(system).GetReference();
    ParticleSystem::SyncJobs(true);
    SubSlot(ps.GetSubModule(), kind, index) = PPtr<ParticleSystem>(Scripting::GetInstanceIDFor(value));
}
MonoObject* GetSubEmitter(MonoObject* system, int kind, int index)
{
    ParticleSystem& ps = SystemArg(system).GetReference();
    return WrapperForID(SubSlot(ps.GetSubModule(), kind, index).GetInstanceID());
}
MODULE_ENABLED(Sub, GetSubModule)
void Sub_SetBirth(MonoObject* system, int index, MonoObject* value)
{
    SetSubEmitter(system, 0, index, value);
}
MonoObject* Sub_GetBirth(MonoObject* system, int index)
{
    return GetSubEmitter(system, 0, index);
}
void Sub_SetCollision(MonoObject* system, int index, MonoObject* value)
{
    SetSubEmitter(system, 1, index, value);
}
MonoObject* Sub_GetCollision(MonoObject* system, int index)
{
    return GetSubEmitter(system, 1, index);
}
void Sub_SetDeath(MonoObject* system, int index, MonoObject* value)
{
    SetSubEmitter(system, 2, index, value);
}
MonoObject* Sub_GetDeath(MonoObject* system, int index)
{
    return GetSubEmitter(system, 2, index);
}

// -- texture sheet animation
MODULE_ENABLED(UV, GetUVModule)
MODULE_VALUE(UV, GetUVModule, NumTilesX, int, tilesX, PS_CHECK)
MODULE_VALUE(UV, GetUVModule, NumTilesY, int, tilesY, PS_CHECK)
MODULE_VALUE(UV, GetUVModule, AnimationType, int, animationType, PS_CHECK)
MODULE_BOOL(UV, GetUVModule, UseRandomRow, randomRow)
MODULE_CURVE(UV, GetUVModule, FrameOverTime, frameOverTime, PS_CHECK)
MODULE_CURVE(UV, GetUVModule, StartFrame, startFrame, PS_CHECK)
void UV_SetCycleCount(MonoObject* system, int value)
{
    WriteModule(system, [value](ParticleSystem& ps) {
        ps.GetUVModule().cycles = (float)value;
        ps.GetUVModule().CheckConsistency();
    });
}
int UV_GetCycleCount(MonoObject* system)
{
    ParticleSystem* ps = ModuleSystem(system);
    return ps != nullptr ? (int)std::trunc(ps->GetUVModule().cycles) : 0;
}
MODULE_VALUE(UV, GetUVModule, RowIndex, int, rowIndex, PS_CHECK)
MODULE_VALUE(UV, GetUVModule, UVChannelMask, int, uvChannelMask, PS_NOCHECK)

// ---- particles ----------------------------------------------------------------------------------------

Vector3f CurrentSize(MonoObject* system, const ParticleSystemParticle* particle, bool threeD)
{
    ParticleSystem& ps = SystemArg(system).GetReference();
    Vector3f size = particle->size;
    if (ps.GetSizeModule().GetEnabled())
        ps.GetSizeModule().UpdateSingle(*particle, threeD, size);
    if (ps.GetSizeBySpeedModule().GetEnabled())
        ps.GetSizeBySpeedModule().UpdateSingle(*particle, threeD, size);
    return size;
}
float Particle_GetCurrentSize(MonoObject* system, const ParticleSystemParticle* particle)
{
    return CurrentSize(system, particle, false).x;
}
void Particle_INTERNAL_CALL_GetCurrentSize3D(MonoObject* system, const ParticleSystemParticle* particle, Vector3f* out)
{
    // A storage without 3D sizes keeps one size a particle: the other two axes follow the first.
    const Vector3f size = CurrentSize(system, particle, true);
    *out = SystemArg(system).GetReference().GetParticles().uses3DSize ? size : Vector3f(size.x, size.x, size.x);
}
void Particle_INTERNAL_CALL_GetCurrentColor(MonoObject* system, const ParticleSystemParticle* particle, ColorRGBA32* out)
{
    ParticleSystem& ps = SystemArg(system).GetReference();
    ColorRGBA32 colour = particle->color;
    if (ps.GetColorModule().GetEnabled())
        ps.GetColorModule().UpdateSingle(*particle, colour);
    if (ps.GetColorBySpeedModule().GetEnabled())
        ps.GetColorBySpeedModule().UpdateSingle(*particle, colour);
    *out = colour;
}

// ---- the component ----------------------------------------------------------------------------------

#define SYSTEM_PROPERTY(NAME, TYPE, GET, SET)                                                                          \
    TYPE ParticleSystem_get_##NAME(MonoObject* self) { return (TYPE)SyncedSystem(self).GET(); }                        \
    void ParticleSystem_set_##NAME(MonoObject* self, TYPE value) { SyncedSystem(self).SET(value); }
#define SYSTEM_BOOL(NAME, GET, SET)                                                                                    \
    MonoBoolean ParticleSystem_get_##NAME(MonoObject* self) { return SyncedSystem(self).GET() ? 1 : 0; }               \
    void ParticleSystem_set_##NAME(MonoObject* self, MonoBoolean value) { SyncedSystem(self).SET(value != 0); }

SYSTEM_PROPERTY(startDelay, float, GetStartDelay, SetStartDelay)
MonoBoolean ParticleSystem_get_isPlaying(MonoObject* self)
{
    return SyncedSystem(self).IsPlaying() ? 1 : 0;
}
MonoBoolean ParticleSystem_get_isStopped(MonoObject* self)
{
    return SyncedSystem(self).IsStopped() ? 1 : 0;
}
MonoBoolean ParticleSystem_get_isPaused(MonoObject* self)
{
    return SyncedSystem(self).IsPaused() ? 1 : 0;
}
SYSTEM_BOOL(loop, GetLoop, SetLoop)
SYSTEM_BOOL(playOnAwake, GetPlayOnAwake, SetPlayOnAwake)
SYSTEM_PROPERTY(time, float, GetSecPosition, SetSecPosition)
float ParticleSystem_get_duration(MonoObject* self)
{
    return SyncedSystem(self).GetLengthInSec();
}
SYSTEM_PROPERTY(playbackSpeed, float, GetPlaybackSpeed, SetPlaybackSpeed)
int ParticleSystem_get_particleCount(MonoObject* self)
{
    return SyncedSystem(self).GetParticleCount();
}
SYSTEM_BOOL(enableEmission, GetEnableEmission, SetEnableEmission)
SYSTEM_PROPERTY(emissionRate, float, GetEmissionRate, SetEmissionRate)
SYSTEM_PROPERTY(startSpeed, float, GetStartSpeed, SetStartSpeed)
SYSTEM_PROPERTY(startSize, float, GetStartSize, SetStartSize)
void ParticleSystem_INTERNAL_get_startColor(MonoObject* self, ColorRGBAf* value)
{
    *value = SyncedSystem(self).GetStartColor();
}
void ParticleSystem_INTERNAL_set_startColor(MonoObject* self, const ColorRGBAf* value)
{
    SyncedSystem(self).SetStartColor(*value);
}
SYSTEM_PROPERTY(startRotation, float, GetStartRotation, SetStartRotation)
void ParticleSystem_INTERNAL_get_startRotation3D(MonoObject* self, Vector3f* value)
{
    *value = SyncedSystem(self).GetStartRotation3D();
}
void ParticleSystem_INTERNAL_set_startRotation3D(MonoObject* self, const Vector3f* value)
{
    SyncedSystem(self).SetStartRotation3D(*value);
}
SYSTEM_PROPERTY(startLifetime, float, GetStartLifeTime, SetStartLifeTime)
SYSTEM_PROPERTY(gravityModifier, float, GetGravityModifier, SetGravityModifier)
SYSTEM_PROPERTY(maxParticles, int, GetMaxNumParticles, SetMaxNumParticles)
SYSTEM_PROPERTY(simulationSpace, int, GetSimulationSpace, SetSimulationSpace)
SYSTEM_PROPERTY(scalingMode, int, GetScalingMode, SetScalingMode)
uint32_t ParticleSystem_get_randomSeed(MonoObject* self)
{
    return SyncedSystem(self).GetRandomSeed();
}
void ParticleSystem_set_randomSeed(MonoObject* self, uint32_t value)
{
    SyncedSystem(self).SetRandomSeed(value);
}
SYSTEM_BOOL(useAutoRandomSeed, GetAutoRandomSeed, SetAutoRandomSeed)

void ParticleSystem_SetParticles(MonoObject* self, MonoArray* particles, int size)
{
    ParticleSystem& ps = SyncedSystem(self);
    if (particles == nullptr)
        Scripting::RaiseNullException("particles is null");
    const int count = ClampedCount(size, particles);
    ps.SetParticlesExternal(ArrayStart<ParticleSystemParticle>(particles), count);
}
int ParticleSystem_GetParticles(MonoObject* self, MonoArray* particles)
{
    ParticleSystem& ps = SyncedSystem(self);
    if (particles == nullptr)
        Scripting::RaiseNullException("particles is null");
    const int count = std::min((int)std::min<size_t>(scripting_array_length_safe(particles), 0x7fffffff), ps.GetParticleCount());
    ps.GetParticlesExternal(ArrayStart<ParticleSystemParticle>(particles), count);
    return count;
}
void ParticleSystem_Internal_Simulate(MonoObject* self, float t, MonoBoolean restart, MonoBoolean fixedTimeStep)
{
    SyncedSystem(self).Simulate(t, restart != 0, fixedTimeStep != 0);
}
void ParticleSystem_Internal_Play(MonoObject* self)
{
    SyncedSystem(self).Play(true);
}
void ParticleSystem_Internal_Stop(MonoObject* self)
{
    SyncedSystem(self).Stop();
}
void ParticleSystem_Internal_Pause(MonoObject* self)
{
    SyncedSystem(self).Pause();
}
void ParticleSystem_Internal_Clear(MonoObject* self)
{
    SyncedSystem(self).Clear(3);
}
MonoBoolean ParticleSystem_Internal_IsAlive(MonoObject* self)
{
    return SyncedSystem(self).IsAlive() ? 1 : 0;
}
void ParticleSystem_INTERNAL_CALL_Emit(MonoObject* self, int count)
{
    SyncedSystem(self).Emit(count);
}
void ParticleSystem_Internal_EmitOld(MonoObject* self, const ParticleSystemParticle* particle)
{
    SyncedSystem(self).EmitParticleExternal(*particle);
}
void ParticleSystem_Internal_Emit(MonoObject* self, const ParticleSystemEmitParams* params, int count)
{
    SyncedSystem(self).EmitParticlesExternal(*params, count);
}

// ---- the renderer -----------------------------------------------------------------------------------

ParticleSystemRendererData& RendererData(MonoObject* self)
{
    return RendererArg(self).GetReference().GetWritableData();
}
#define RENDERER_FIELD(NAME, TYPE, FIELD)                                                                              \
    TYPE ParticleSystemRenderer_get_##NAME(MonoObject* self) { return (TYPE)RendererData(self).FIELD; }                \
    void ParticleSystemRenderer_set_##NAME(MonoObject* self, TYPE value) { RendererData(self).FIELD = value; }

int ParticleSystemRenderer_get_renderMode(MonoObject* self)
{
    return RendererData(self).renderMode;
}
void ParticleSystemRenderer_set_renderMode(MonoObject* self, int value)
{
    RendererData(self).renderMode = (uint16_t)value;
}
RENDERER_FIELD(lengthScale, float, lengthScale)
RENDERER_FIELD(velocityScale, float, velocityScale)
RENDERER_FIELD(cameraVelocityScale, float, cameraVelocityScale)
RENDERER_FIELD(normalDirection, float, normalDirection)
RENDERER_FIELD(alignment, int, renderAlignment)
void ParticleSystemRenderer_INTERNAL_get_pivot(MonoObject* self, Vector3f* value)
{
    *value = RendererData(self).pivot;
}
void ParticleSystemRenderer_INTERNAL_set_pivot(MonoObject* self, const Vector3f* value)
{
    RendererData(self).pivot = *value;
}
int ParticleSystemRenderer_get_sortMode(MonoObject* self)
{
    return RendererData(self).sortMode;
}
void ParticleSystemRenderer_set_sortMode(MonoObject* self, int value)
{
    RendererData(self).sortMode = (uint16_t)value;
}
float ParticleSystemRenderer_get_sortingFudge(MonoObject* self)
{
    return RendererArg(self).GetReference().GetSortingFudge();
}
void ParticleSystemRenderer_set_sortingFudge(MonoObject* self, float value)
{
    RendererData(self).sortingFudge = value;
}
RENDERER_FIELD(minParticleSize, float, minParticleSize)
RENDERER_FIELD(maxParticleSize, float, maxParticleSize)
MonoObject* ParticleSystemRenderer_get_mesh(MonoObject* self)
{
    return WrapperForID(RendererArg(self).GetReference().GetMesh(0).GetInstanceID());
}
void ParticleSystemRenderer_set_mesh(MonoObject* self, MonoObject* mesh)
{
    RendererArg(self).GetReference().SetMesh(0, PPtr<Mesh>(Scripting::GetInstanceIDFor(mesh)));
}
int ParticleSystemRenderer_Internal_GetMeshCount(MonoObject* self)
{
    return RendererArg(self).GetReference().GetMeshCount();
}
int ParticleSystemRenderer_GetMeshes(MonoObject* self, MonoArray* meshes)
{
    ParticleSystemRenderer& renderer = RendererArg(self).GetReference();
    const int limit = std::min(renderer.GetMeshCount(), (int)std::min<size_t>(scripting_array_length_safe(meshes), 4));
    for (int i = 0; i < limit; ++i)
    {
        Mesh* mesh = renderer.GetMesh(i);
        if (mesh != nullptr)
            mono_array_setref(meshes, (uintptr_t)i, Scripting::ScriptingWrapperFor(mesh));
    }
    return limit;
}
void ParticleSystemRenderer_SetMeshes(MonoObject* self, MonoArray* meshes, int size)
{
    ParticleSystemRenderer& renderer = RendererArg(self).GetReference();
    const int n = std::min(ClampedCount(size, meshes), (int)kParticleMaxMeshes);
    PPtr<Mesh> slots[kParticleMaxMeshes];
    for (int i = 0; i < n; ++i)
        slots[i] = PPtr<Mesh>(Scripting::GetInstanceIDFor(mono_array_get(meshes, MonoObject*, (uintptr_t)i)));
    renderer.SetMeshes(slots);
}

// ---- collision events and trigger lists ---------------------------------------------------------------

MonoObject* ParticleCollisionEvent_InstanceIDToColliderComponent(int instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && object->IsDerivedFrom(kClassID_Component) ? Scripting::ScriptingWrapperFor(object) : nullptr;
}
MonoObject* ParticleCollisionEvent_InstanceIDToCollider(int instanceID)
{
    // No collider class is registered in a player without physics: nothing is a collider.
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && Object::IsClassIDRegistered(kClassID_Collider) && object->IsDerivedFrom(kClassID_Collider)
               ? Scripting::ScriptingWrapperFor(object)
               : nullptr;
}

int Extensions_GetSafeCollisionEventSize(MonoObject* system)
{
    return SystemArg(system).GetReference().GetSafeCollisionEventSize();
}
int Extensions_GetCollisionEventsDeprecated(MonoObject* system, MonoObject* gameObject, MonoArray* events)
{
    ParticleSystem& ps = SystemArg(system).GetReference();
    const int length = (int)std::min<size_t>(scripting_array_length_safe(events), 0x7fffffff);
    return ps.GetCollisionEventsExternal(Scripting::GetInstanceIDFor(gameObject), ArrayStart<ParticleCollisionEventRecord>(events), length);
}
int Extensions_GetSafeTriggerParticlesSize(MonoObject* system, int type)
{
    return SystemArg(system).GetReference().GetSafeTriggerParticlesSize(type);
}
int Extensions_GetCollisionEvents(MonoObject* system, MonoObject* gameObject, MonoObject* list)
{
    ParticleSystem& ps = SystemArg(system).GetReference();
    const int size = ps.GetSafeCollisionEventSize();
    const ParticleSystemScriptingClasses* classes = GetParticleSystemScriptingClasses();
    MonoArray* items = ResizeList(list, classes != nullptr ? classes->particleCollisionEvent : nullptr,
                                  sizeof(ParticleCollisionEventRecord), size);
    return ps.GetCollisionEventsExternal(Scripting::GetInstanceIDFor(gameObject), ArrayStart<ParticleCollisionEventRecord>(items), size);
}
int Extensions_GetTriggerParticles(MonoObject* system, int type, MonoObject* list)
{
    ParticleSystem& ps = SystemArg(system).GetReference();
    const int size = ps.GetSafeTriggerParticlesSize(type);
    const ParticleSystemScriptingClasses* classes = GetParticleSystemScriptingClasses();
    MonoArray* items = ResizeList(list, classes != nullptr ? classes->particle : nullptr, sizeof(ParticleSystemParticle), size);
    return ps.GetTriggerParticlesExternal(type, ArrayStart<ParticleSystemParticle>(items), size);
}
void Extensions_SetTriggerParticles(MonoObject* system, int type, MonoObject* list, int offset, int count)
{
    ParticleSystem& ps = SystemArg(system).GetReference();
    if (list == nullptr)
        Scripting::RaiseArgumentException("The list cannot be null");
    ps.SetTriggerParticlesExternal(type, ArrayStart<ParticleSystemParticle>(ListItems(list)), offset, std::min(ListSize(list), count));
}

// ---- the table ------------------------------------------------------------------------------------------

#define PS_MODULE_ROWS(X)                                                                                              \
    X("ParticleSystem/EmissionModule::SetEnabled", Emission_SetEnabled)                                                \
    X("ParticleSystem/EmissionModule::GetEnabled", Emission_GetEnabled)                                                \
    X("ParticleSystem/EmissionModule::SetType", Emission_SetType)                                                      \
    X("ParticleSystem/EmissionModule::GetType", Emission_GetType)                                                      \
    X("ParticleSystem/EmissionModule::GetBurstCount", Emission_GetBurstCount)                                          \
    X("ParticleSystem/EmissionModule::SetRate", Emission_SetRate)                                                      \
    X("ParticleSystem/EmissionModule::GetRate", Emission_GetRate)                                                      \
    X("ParticleSystem/EmissionModule::SetBursts", Emission_SetBursts)                                                  \
    X("ParticleSystem/EmissionModule::GetBursts", Emission_GetBursts)                                                  \
    X("ParticleSystem/ShapeModule::SetEnabled", Shape_SetEnabled)                                                      \
    X("ParticleSystem/ShapeModule::GetEnabled", Shape_GetEnabled)                                                      \
    X("ParticleSystem/ShapeModule::SetShapeType", Shape_SetShapeType)                                                  \
    X("ParticleSystem/ShapeModule::GetShapeType", Shape_GetShapeType)                                                  \
    X("ParticleSystem/ShapeModule::SetRandomDirection", Shape_SetRandomDirection)                                      \
    X("ParticleSystem/ShapeModule::GetRandomDirection", Shape_GetRandomDirection)                                      \
    X("ParticleSystem/ShapeModule::SetRadius", Shape_SetRadius)                                                        \
    X("ParticleSystem/ShapeModule::GetRadius", Shape_GetRadius)                                                        \
    X("ParticleSystem/ShapeModule::SetAngle", Shape_SetAngle)                                                          \
    X("ParticleSystem/ShapeModule::GetAngle", Shape_GetAngle)                                                          \
    X("ParticleSystem/ShapeModule::SetLength", Shape_SetLength)                                                        \
    X("ParticleSystem/ShapeModule::GetLength", Shape_GetLength)                                                        \
    X("ParticleSystem/ShapeModule::INTERNAL_CALL_SetBox", Shape_INTERNAL_CALL_SetBox)                                  \
    X("ParticleSystem/ShapeModule::INTERNAL_CALL_GetBox", Shape_INTERNAL_CALL_GetBox)                                  \
    X("ParticleSystem/ShapeModule::SetMeshShapeType", Shape_SetMeshShapeType)                                          \
    X("ParticleSystem/ShapeModule::GetMeshShapeType", Shape_GetMeshShapeType)                                          \
    X("ParticleSystem/ShapeModule::SetMesh", Shape_SetMesh)                                                            \
    X("ParticleSystem/ShapeModule::GetMesh", Shape_GetMesh)                                                            \
    X("ParticleSystem/ShapeModule::SetMeshRenderer", Shape_SetMeshRenderer)                                            \
    X("ParticleSystem/ShapeModule::GetMeshRenderer", Shape_GetMeshRenderer)                                            \
    X("ParticleSystem/ShapeModule::SetSkinnedMeshRenderer", Shape_SetSkinnedMeshRenderer)                              \
    X("ParticleSystem/ShapeModule::GetSkinnedMeshRenderer", Shape_GetSkinnedMeshRenderer)                              \
    X("ParticleSystem/ShapeModule::SetUseMeshMaterialIndex", Shape_SetUseMeshMaterialIndex)                            \
    X("ParticleSystem/ShapeModule::GetUseMeshMaterialIndex", Shape_GetUseMeshMaterialIndex)                            \
    X("ParticleSystem/ShapeModule::SetMeshMaterialIndex", Shape_SetMeshMaterialIndex)                                  \
    X("ParticleSystem/ShapeModule::GetMeshMaterialIndex", Shape_GetMeshMaterialIndex)                                  \
    X("ParticleSystem/ShapeModule::SetUseMeshColors", Shape_SetUseMeshColors)                                          \
    X("ParticleSystem/ShapeModule::GetUseMeshColors", Shape_GetUseMeshColors)                                          \
    X("ParticleSystem/ShapeModule::SetNormalOffset", Shape_SetNormalOffset)                                            \
    X("ParticleSystem/ShapeModule::GetNormalOffset", Shape_GetNormalOffset)                                            \
    X("ParticleSystem/ShapeModule::SetArc", Shape_SetArc)                                                              \
    X("ParticleSystem/ShapeModule::GetArc", Shape_GetArc)                                                              \
    X("ParticleSystem/VelocityOverLifetimeModule::SetEnabled", Velocity_SetEnabled)                                    \
    X("ParticleSystem/VelocityOverLifetimeModule::GetEnabled", Velocity_GetEnabled)                                    \
    X("ParticleSystem/VelocityOverLifetimeModule::SetX", Velocity_SetX)                                                \
    X("ParticleSystem/VelocityOverLifetimeModule::GetX", Velocity_GetX)                                                \
    X("ParticleSystem/VelocityOverLifetimeModule::SetY", Velocity_SetY)                                                \
    X("ParticleSystem/VelocityOverLifetimeModule::GetY", Velocity_GetY)                                                \
    X("ParticleSystem/VelocityOverLifetimeModule::SetZ", Velocity_SetZ)                                                \
    X("ParticleSystem/VelocityOverLifetimeModule::GetZ", Velocity_GetZ)                                                \
    X("ParticleSystem/VelocityOverLifetimeModule::SetWorldSpace", Velocity_SetWorldSpace)                              \
    X("ParticleSystem/VelocityOverLifetimeModule::GetWorldSpace", Velocity_GetWorldSpace)                              \
    X("ParticleSystem/LimitVelocityOverLifetimeModule::SetEnabled", Clamp_SetEnabled)                                  \
    X("ParticleSystem/LimitVelocityOverLifetimeModule::GetEnabled", Clamp_GetEnabled)                                  \
    X("ParticleSystem/LimitVelocityOverLifetimeModule::SetX", Clamp_SetX)                                              \
    X("ParticleSystem/LimitVelocityOverLifetimeModule::GetX", Clamp_GetX)                                              \
    X("ParticleSystem/LimitVelocityOverLifetimeModule::SetY", Clamp_SetY)                                              \
    X("ParticleSystem/LimitVelocityOverLifetimeModule::GetY", Clamp_GetY)                                              \
    X("ParticleSystem/LimitVelocityOverLifetimeModule::SetZ", Clamp_SetZ)                                              \
    X("ParticleSystem/LimitVelocityOverLifetimeModule::GetZ", Clamp_GetZ)                                              \
    X("ParticleSystem/LimitVelocityOverLifetimeModule::SetMagnitude", Clamp_SetMagnitude)                              \
    X("ParticleSystem/LimitVelocityOverLifetimeModule::GetMagnitude", Clamp_GetMagnitude)                              \
    X("ParticleSystem/LimitVelocityOverLifetimeModule::SetDampen", Clamp_SetDampen)                                    \
    X("ParticleSystem/LimitVelocityOverLifetimeModule::GetDampen", Clamp_GetDampen)                                    \
    X("ParticleSystem/LimitVelocityOverLifetimeModule::SetSeparateAxes", Clamp_SetSeparateAxes)                        \
    X("ParticleSystem/LimitVelocityOverLifetimeModule::GetSeparateAxes", Clamp_GetSeparateAxes)                        \
    X("ParticleSystem/LimitVelocityOverLifetimeModule::SetWorldSpace", Clamp_SetWorldSpace)                            \
    X("ParticleSystem/LimitVelocityOverLifetimeModule::GetWorldSpace", Clamp_GetWorldSpace)                            \
    X("ParticleSystem/InheritVelocityModule::SetEnabled", Inherit_SetEnabled)                                          \
    X("ParticleSystem/InheritVelocityModule::GetEnabled", Inherit_GetEnabled)                                          \
    X("ParticleSystem/InheritVelocityModule::SetMode", Inherit_SetMode)                                                \
    X("ParticleSystem/InheritVelocityModule::GetMode", Inherit_GetMode)                                                \
    X("ParticleSystem/InheritVelocityModule::SetCurve", Inherit_SetCurve)                                              \
    X("ParticleSystem/InheritVelocityModule::GetCurve", Inherit_GetCurve)                                              \
    X("ParticleSystem/ForceOverLifetimeModule::SetEnabled", Force_SetEnabled)                                          \
    X("ParticleSystem/ForceOverLifetimeModule::GetEnabled", Force_GetEnabled)                                          \
    X("ParticleSystem/ForceOverLifetimeModule::SetX", Force_SetX)                                                      \
    X("ParticleSystem/ForceOverLifetimeModule::GetX", Force_GetX)                                                      \
    X("ParticleSystem/ForceOverLifetimeModule::SetY", Force_SetY)                                                      \
    X("ParticleSystem/ForceOverLifetimeModule::GetY", Force_GetY)                                                      \
    X("ParticleSystem/ForceOverLifetimeModule::SetZ", Force_SetZ)                                                      \
    X("ParticleSystem/ForceOverLifetimeModule::GetZ", Force_GetZ)                                                      \
    X("ParticleSystem/ForceOverLifetimeModule::SetWorldSpace", Force_SetWorldSpace)                                    \
    X("ParticleSystem/ForceOverLifetimeModule::GetWorldSpace", Force_GetWorldSpace)                                    \
    X("ParticleSystem/ForceOverLifetimeModule::SetRandomized", Force_SetRandomized)                                    \
    X("ParticleSystem/ForceOverLifetimeModule::GetRandomized", Force_GetRandomized)                                    \
    X("ParticleSystem/ColorOverLifetimeModule::SetEnabled", Color_SetEnabled)                                          \
    X("ParticleSystem/ColorOverLifetimeModule::GetEnabled", Color_GetEnabled)                                          \
    X("ParticleSystem/ColorOverLifetimeModule::SetColor", Color_SetColor)                                              \
    X("ParticleSystem/ColorOverLifetimeModule::GetColor", Color_GetColor)                                              \
    X("ParticleSystem/ColorBySpeedModule::SetEnabled", ColorBySpeed_SetEnabled)                                        \
    X("ParticleSystem/ColorBySpeedModule::GetEnabled", ColorBySpeed_GetEnabled)                                        \
    X("ParticleSystem/ColorBySpeedModule::SetColor", ColorBySpeed_SetColor)                                            \
    X("ParticleSystem/ColorBySpeedModule::GetColor", ColorBySpeed_GetColor)                                            \
    X("ParticleSystem/ColorBySpeedModule::INTERNAL_CALL_SetRange", ColorBySpeed_INTERNAL_CALL_SetRange)                \
    X("ParticleSystem/ColorBySpeedModule::INTERNAL_CALL_GetRange", ColorBySpeed_INTERNAL_CALL_GetRange)                \
    X("ParticleSystem/SizeOverLifetimeModule::SetEnabled", Size_SetEnabled)                                            \
    X("ParticleSystem/SizeOverLifetimeModule::GetEnabled", Size_GetEnabled)                                            \
    X("ParticleSystem/SizeOverLifetimeModule::SetX", Size_SetX)                                                        \
    X("ParticleSystem/SizeOverLifetimeModule::GetX", Size_GetX)                                                        \
    X("ParticleSystem/SizeOverLifetimeModule::SetY", Size_SetY)                                                        \
    X("ParticleSystem/SizeOverLifetimeModule::GetY", Size_GetY)                                                        \
    X("ParticleSystem/SizeOverLifetimeModule::SetZ", Size_SetZ)                                                        \
    X("ParticleSystem/SizeOverLifetimeModule::GetZ", Size_GetZ)                                                        \
    X("ParticleSystem/SizeOverLifetimeModule::SetSeparateAxes", Size_SetSeparateAxes)                                  \
    X("ParticleSystem/SizeOverLifetimeModule::GetSeparateAxes", Size_GetSeparateAxes)                                  \
    X("ParticleSystem/SizeBySpeedModule::SetEnabled", SizeBySpeed_SetEnabled)                                          \
    X("ParticleSystem/SizeBySpeedModule::GetEnabled", SizeBySpeed_GetEnabled)                                          \
    X("ParticleSystem/SizeBySpeedModule::SetX", SizeBySpeed_SetX)                                                      \
    X("ParticleSystem/SizeBySpeedModule::GetX", SizeBySpeed_GetX)                                                      \
    X("ParticleSystem/SizeBySpeedModule::SetY", SizeBySpeed_SetY)                                                      \
    X("ParticleSystem/SizeBySpeedModule::GetY", SizeBySpeed_GetY)                                                      \
    X("ParticleSystem/SizeBySpeedModule::SetZ", SizeBySpeed_SetZ)                                                      \
    X("ParticleSystem/SizeBySpeedModule::GetZ", SizeBySpeed_GetZ)                                                      \
    X("ParticleSystem/SizeBySpeedModule::SetSeparateAxes", SizeBySpeed_SetSeparateAxes)                                \
    X("ParticleSystem/SizeBySpeedModule::GetSeparateAxes", SizeBySpeed_GetSeparateAxes)                                \
    X("ParticleSystem/SizeBySpeedModule::INTERNAL_CALL_SetRange", SizeBySpeed_INTERNAL_CALL_SetRange)                  \
    X("ParticleSystem/SizeBySpeedModule::INTERNAL_CALL_GetRange", SizeBySpeed_INTERNAL_CALL_GetRange)                  \
    X("ParticleSystem/RotationOverLifetimeModule::SetEnabled", Rotation_SetEnabled)                                    \
    X("ParticleSystem/RotationOverLifetimeModule::GetEnabled", Rotation_GetEnabled)                                    \
    X("ParticleSystem/RotationOverLifetimeModule::SetX", Rotation_SetX)                                                \
    X("ParticleSystem/RotationOverLifetimeModule::GetX", Rotation_GetX)                                                \
    X("ParticleSystem/RotationOverLifetimeModule::SetY", Rotation_SetY)                                                \
    X("ParticleSystem/RotationOverLifetimeModule::GetY", Rotation_GetY)                                                \
    X("ParticleSystem/RotationOverLifetimeModule::SetZ", Rotation_SetZ)                                                \
    X("ParticleSystem/RotationOverLifetimeModule::GetZ", Rotation_GetZ)                                                \
    X("ParticleSystem/RotationOverLifetimeModule::SetSeparateAxes", Rotation_SetSeparateAxes)                          \
    X("ParticleSystem/RotationOverLifetimeModule::GetSeparateAxes", Rotation_GetSeparateAxes)                          \
    X("ParticleSystem/RotationBySpeedModule::SetEnabled", RotationBySpeed_SetEnabled)                                  \
    X("ParticleSystem/RotationBySpeedModule::GetEnabled", RotationBySpeed_GetEnabled)                                  \
    X("ParticleSystem/RotationBySpeedModule::SetX", RotationBySpeed_SetX)                                              \
    X("ParticleSystem/RotationBySpeedModule::GetX", RotationBySpeed_GetX)                                              \
    X("ParticleSystem/RotationBySpeedModule::SetY", RotationBySpeed_SetY)                                              \
    X("ParticleSystem/RotationBySpeedModule::GetY", RotationBySpeed_GetY)                                              \
    X("ParticleSystem/RotationBySpeedModule::SetZ", RotationBySpeed_SetZ)                                              \
    X("ParticleSystem/RotationBySpeedModule::GetZ", RotationBySpeed_GetZ)                                              \
    X("ParticleSystem/RotationBySpeedModule::SetSeparateAxes", RotationBySpeed_SetSeparateAxes)                        \
    X("ParticleSystem/RotationBySpeedModule::GetSeparateAxes", RotationBySpeed_GetSeparateAxes)                        \
    X("ParticleSystem/RotationBySpeedModule::INTERNAL_CALL_SetRange", RotationBySpeed_INTERNAL_CALL_SetRange)          \
    X("ParticleSystem/RotationBySpeedModule::INTERNAL_CALL_GetRange", RotationBySpeed_INTERNAL_CALL_GetRange)          \
    X("ParticleSystem/ExternalForcesModule::SetEnabled", External_SetEnabled)                                          \
    X("ParticleSystem/ExternalForcesModule::GetEnabled", External_GetEnabled)                                          \
    X("ParticleSystem/ExternalForcesModule::SetMultiplier", External_SetMultiplier)                                    \
    X("ParticleSystem/ExternalForcesModule::GetMultiplier", External_GetMultiplier)                                    \
    X("ParticleSystem/CollisionModule::SetEnabled", Collision_SetEnabled)                                              \
    X("ParticleSystem/CollisionModule::GetEnabled", Collision_GetEnabled)                                              \
    X("ParticleSystem/CollisionModule::SetType", Collision_SetType)                                                    \
    X("ParticleSystem/CollisionModule::GetType", Collision_GetType)                                                    \
    X("ParticleSystem/CollisionModule::SetMode", Collision_SetMode)                                                    \
    X("ParticleSystem/CollisionModule::GetMode", Collision_GetMode)                                                    \
    X("ParticleSystem/CollisionModule::SetDampen", Collision_SetDampen)                                                \
    X("ParticleSystem/CollisionModule::GetDampen", Collision_GetDampen)                                                \
    X("ParticleSystem/CollisionModule::SetBounce", Collision_SetBounce)                                                \
    X("ParticleSystem/CollisionModule::GetBounce", Collision_GetBounce)                                                \
    X("ParticleSystem/CollisionModule::SetEnergyLoss", Collision_SetEnergyLoss)                                        \
    X("ParticleSystem/CollisionModule::GetEnergyLoss", Collision_GetEnergyLoss)                                        \
    X("ParticleSystem/CollisionModule::SetMinKillSpeed", Collision_SetMinKillSpeed)                                    \
    X("ParticleSystem/CollisionModule::GetMinKillSpeed", Collision_GetMinKillSpeed)                                    \
    X("ParticleSystem/CollisionModule::SetMaxKillSpeed", Collision_SetMaxKillSpeed)                                    \
    X("ParticleSystem/CollisionModule::GetMaxKillSpeed", Collision_GetMaxKillSpeed)                                    \
    X("ParticleSystem/CollisionModule::SetCollidesWith", Collision_SetCollidesWith)                                    \
    X("ParticleSystem/CollisionModule::GetCollidesWith", Collision_GetCollidesWith)                                    \
    X("ParticleSystem/CollisionModule::SetEnableDynamicColliders", Collision_SetEnableDynamicColliders)                \
    X("ParticleSystem/CollisionModule::GetEnableDynamicColliders", Collision_GetEnableDynamicColliders)                \
    X("ParticleSystem/CollisionModule::SetEnableInteriorCollisions", Collision_SetEnableInteriorCollisions)            \
    X("ParticleSystem/CollisionModule::GetEnableInteriorCollisions", Collision_GetEnableInteriorCollisions)            \
    X("ParticleSystem/CollisionModule::SetMaxCollisionShapes", Collision_SetMaxCollisionShapes)                        \
    X("ParticleSystem/CollisionModule::GetMaxCollisionShapes", Collision_GetMaxCollisionShapes)                        \
    X("ParticleSystem/CollisionModule::SetQuality", Collision_SetQuality)                                              \
    X("ParticleSystem/CollisionModule::GetQuality", Collision_GetQuality)                                              \
    X("ParticleSystem/CollisionModule::SetVoxelSize", Collision_SetVoxelSize)                                          \
    X("ParticleSystem/CollisionModule::GetVoxelSize", Collision_GetVoxelSize)                                          \
    X("ParticleSystem/CollisionModule::SetRadiusScale", Collision_SetRadiusScale)                                      \
    X("ParticleSystem/CollisionModule::GetRadiusScale", Collision_GetRadiusScale)                                      \
    X("ParticleSystem/CollisionModule::SetUsesCollisionMessages", Collision_SetUsesCollisionMessages)                  \
    X("ParticleSystem/CollisionModule::GetUsesCollisionMessages", Collision_GetUsesCollisionMessages)                  \
    X("ParticleSystem/CollisionModule::SetPlane", Collision_SetPlane)                                                  \
    X("ParticleSystem/CollisionModule::GetPlane", Collision_GetPlane)                                                  \
    X("ParticleSystem/CollisionModule::GetMaxPlaneCount", Collision_GetMaxPlaneCount)                                  \
    X("ParticleSystem/TriggerModule::SetEnabled", Trigger_SetEnabled)                                                  \
    X("ParticleSystem/TriggerModule::GetEnabled", Trigger_GetEnabled)                                                  \
    X("ParticleSystem/TriggerModule::SetInside", Trigger_SetInside)                                                    \
    X("ParticleSystem/TriggerModule::GetInside", Trigger_GetInside)                                                    \
    X("ParticleSystem/TriggerModule::SetOutside", Trigger_SetOutside)                                                  \
    X("ParticleSystem/TriggerModule::GetOutside", Trigger_GetOutside)                                                  \
    X("ParticleSystem/TriggerModule::SetEnter", Trigger_SetEnter)                                                      \
    X("ParticleSystem/TriggerModule::GetEnter", Trigger_GetEnter)                                                      \
    X("ParticleSystem/TriggerModule::SetExit", Trigger_SetExit)                                                        \
    X("ParticleSystem/TriggerModule::GetExit", Trigger_GetExit)                                                        \
    X("ParticleSystem/TriggerModule::SetRadiusScale", Trigger_SetRadiusScale)                                          \
    X("ParticleSystem/TriggerModule::GetRadiusScale", Trigger_GetRadiusScale)                                          \
    X("ParticleSystem/TriggerModule::SetCollider", Trigger_SetCollider)                                                \
    X("ParticleSystem/TriggerModule::GetCollider", Trigger_GetCollider)                                                \
    X("ParticleSystem/TriggerModule::GetMaxColliderCount", Trigger_GetMaxColliderCount)                                \
    X("ParticleSystem/SubEmittersModule::SetEnabled", Sub_SetEnabled)                                                  \
    X("ParticleSystem/SubEmittersModule::GetEnabled", Sub_GetEnabled)                                                  \
    X("ParticleSystem/SubEmittersModule::SetBirth", Sub_SetBirth)                                                      \
    X("ParticleSystem/SubEmittersModule::GetBirth", Sub_GetBirth)                                                      \
    X("ParticleSystem/SubEmittersModule::SetCollision", Sub_SetCollision)                                              \
    X("ParticleSystem/SubEmittersModule::GetCollision", Sub_GetCollision)                                              \
    X("ParticleSystem/SubEmittersModule::SetDeath", Sub_SetDeath)                                                      \
    X("ParticleSystem/SubEmittersModule::GetDeath", Sub_GetDeath)                                                      \
    X("ParticleSystem/TextureSheetAnimationModule::SetEnabled", UV_SetEnabled)                                         \
    X("ParticleSystem/TextureSheetAnimationModule::GetEnabled", UV_GetEnabled)                                         \
    X("ParticleSystem/TextureSheetAnimationModule::SetNumTilesX", UV_SetNumTilesX)                                     \
    X("ParticleSystem/TextureSheetAnimationModule::GetNumTilesX", UV_GetNumTilesX)                                     \
    X("ParticleSystem/TextureSheetAnimationModule::SetNumTilesY", UV_SetNumTilesY)                                     \
    X("ParticleSystem/TextureSheetAnimationModule::GetNumTilesY", UV_GetNumTilesY)                                     \
    X("ParticleSystem/TextureSheetAnimationModule::SetAnimationType", UV_SetAnimationType)                             \
    X("ParticleSystem/TextureSheetAnimationModule::GetAnimationType", UV_GetAnimationType)                             \
    X("ParticleSystem/TextureSheetAnimationModule::SetUseRandomRow", UV_SetUseRandomRow)                               \
    X("ParticleSystem/TextureSheetAnimationModule::GetUseRandomRow", UV_GetUseRandomRow)                               \
    X("ParticleSystem/TextureSheetAnimationModule::SetFrameOverTime", UV_SetFrameOverTime)                             \
    X("ParticleSystem/TextureSheetAnimationModule::GetFrameOverTime", UV_GetFrameOverTime)                             \
    X("ParticleSystem/TextureSheetAnimationModule::SetStartFrame", UV_SetStartFrame)                                   \
    X("ParticleSystem/TextureSheetAnimationModule::GetStartFrame", UV_GetStartFrame)                                   \
    X("ParticleSystem/TextureSheetAnimationModule::SetCycleCount", UV_SetCycleCount)                                   \
    X("ParticleSystem/TextureSheetAnimationModule::GetCycleCount", UV_GetCycleCount)                                   \
    X("ParticleSystem/TextureSheetAnimationModule::SetRowIndex", UV_SetRowIndex)                                       \
    X("ParticleSystem/TextureSheetAnimationModule::GetRowIndex", UV_GetRowIndex)                                       \
    X("ParticleSystem/TextureSheetAnimationModule::SetUVChannelMask", UV_SetUVChannelMask)                             \
    X("ParticleSystem/TextureSheetAnimationModule::GetUVChannelMask", UV_GetUVChannelMask)

#define PS_COMPONENT_ROWS(X)                                                                                           \
    X("ParticleSystem/Particle::GetCurrentSize", Particle_GetCurrentSize)                                              \
    X("ParticleSystem/Particle::INTERNAL_CALL_GetCurrentSize3D", Particle_INTERNAL_CALL_GetCurrentSize3D)              \
    X("ParticleSystem/Particle::INTERNAL_CALL_GetCurrentColor", Particle_INTERNAL_CALL_GetCurrentColor)                \
    X("ParticleSystem::get_startDelay", ParticleSystem_get_startDelay)                                                 \
    X("ParticleSystem::set_startDelay", ParticleSystem_set_startDelay)                                                 \
    X("ParticleSystem::get_isPlaying", ParticleSystem_get_isPlaying)                                                   \
    X("ParticleSystem::get_isStopped", ParticleSystem_get_isStopped)                                                   \
    X("ParticleSystem::get_isPaused", ParticleSystem_get_isPaused)                                                     \
    X("ParticleSystem::get_loop", ParticleSystem_get_loop)                                                             \
    X("ParticleSystem::set_loop", ParticleSystem_set_loop)                                                             \
    X("ParticleSystem::get_playOnAwake", ParticleSystem_get_playOnAwake)                                               \
    X("ParticleSystem::set_playOnAwake", ParticleSystem_set_playOnAwake)                                               \
    X("ParticleSystem::get_time", ParticleSystem_get_time)                                                             \
    X("ParticleSystem::set_time", ParticleSystem_set_time)                                                             \
    X("ParticleSystem::get_duration", ParticleSystem_get_duration)                                                     \
    X("ParticleSystem::get_playbackSpeed", ParticleSystem_get_playbackSpeed)                                           \
    X("ParticleSystem::set_playbackSpeed", ParticleSystem_set_playbackSpeed)                                           \
    X("ParticleSystem::get_particleCount", ParticleSystem_get_particleCount)                                           \
    X("ParticleSystem::get_enableEmission", ParticleSystem_get_enableEmission)                                         \
    X("ParticleSystem::set_enableEmission", ParticleSystem_set_enableEmission)                                         \
    X("ParticleSystem::get_emissionRate", ParticleSystem_get_emissionRate)                                             \
    X("ParticleSystem::set_emissionRate", ParticleSystem_set_emissionRate)                                             \
    X("ParticleSystem::get_startSpeed", ParticleSystem_get_startSpeed)                                                 \
    X("ParticleSystem::set_startSpeed", ParticleSystem_set_startSpeed)                                                 \
    X("ParticleSystem::get_startSize", ParticleSystem_get_startSize)                                                   \
    X("ParticleSystem::set_startSize", ParticleSystem_set_startSize)                                                   \
    X("ParticleSystem::INTERNAL_get_startColor", ParticleSystem_INTERNAL_get_startColor)                               \
    X("ParticleSystem::INTERNAL_set_startColor", ParticleSystem_INTERNAL_set_startColor)                               \
    X("ParticleSystem::get_startRotation", ParticleSystem_get_startRotation)                                           \
    X("ParticleSystem::set_startRotation", ParticleSystem_set_startRotation)                                           \
    X("ParticleSystem::INTERNAL_get_startRotation3D", ParticleSystem_INTERNAL_get_startRotation3D)                     \
    X("ParticleSystem::INTERNAL_set_startRotation3D", ParticleSystem_INTERNAL_set_startRotation3D)                     \
    X("ParticleSystem::get_startLifetime", ParticleSystem_get_startLifetime)                                           \
    X("ParticleSystem::set_startLifetime", ParticleSystem_set_startLifetime)                                           \
    X("ParticleSystem::get_gravityModifier", ParticleSystem_get_gravityModifier)                                       \
    X("ParticleSystem::set_gravityModifier", ParticleSystem_set_gravityModifier)                                       \
    X("ParticleSystem::get_maxParticles", ParticleSystem_get_maxParticles)                                             \
    X("ParticleSystem::set_maxParticles", ParticleSystem_set_maxParticles)                                             \
    X("ParticleSystem::get_simulationSpace", ParticleSystem_get_simulationSpace)                                       \
    X("ParticleSystem::set_simulationSpace", ParticleSystem_set_simulationSpace)                                       \
    X("ParticleSystem::get_scalingMode", ParticleSystem_get_scalingMode)                                               \
    X("ParticleSystem::set_scalingMode", ParticleSystem_set_scalingMode)                                               \
    X("ParticleSystem::get_randomSeed", ParticleSystem_get_randomSeed)                                                 \
    X("ParticleSystem::set_randomSeed", ParticleSystem_set_randomSeed)                                                 \
    X("ParticleSystem::get_useAutoRandomSeed", ParticleSystem_get_useAutoRandomSeed)                                   \
    X("ParticleSystem::set_useAutoRandomSeed", ParticleSystem_set_useAutoRandomSeed)                                   \
    X("ParticleSystem::SetParticles", ParticleSystem_SetParticles)                                                     \
    X("ParticleSystem::GetParticles", ParticleSystem_GetParticles)                                                     \
    X("ParticleSystem::Internal_Simulate", ParticleSystem_Internal_Simulate)                                           \
    X("ParticleSystem::Internal_Play", ParticleSystem_Internal_Play)                                                   \
    X("ParticleSystem::Internal_Stop", ParticleSystem_Internal_Stop)                                                   \
    X("ParticleSystem::Internal_Pause", ParticleSystem_Internal_Pause)                                                 \
    X("ParticleSystem::Internal_Clear", ParticleSystem_Internal_Clear)                                                 \
    X("ParticleSystem::Internal_IsAlive", ParticleSystem_Internal_IsAlive)                                             \
    X("ParticleSystem::INTERNAL_CALL_Emit", ParticleSystem_INTERNAL_CALL_Emit)                                         \
    X("ParticleSystem::Internal_EmitOld", ParticleSystem_Internal_EmitOld)                                             \
    X("ParticleSystem::Internal_Emit", ParticleSystem_Internal_Emit)                                                   \
    X("ParticleSystemRenderer::get_renderMode", ParticleSystemRenderer_get_renderMode)                                 \
    X("ParticleSystemRenderer::set_renderMode", ParticleSystemRenderer_set_renderMode)                                 \
    X("ParticleSystemRenderer::get_lengthScale", ParticleSystemRenderer_get_lengthScale)                               \
    X("ParticleSystemRenderer::set_lengthScale", ParticleSystemRenderer_set_lengthScale)                               \
    X("ParticleSystemRenderer::get_velocityScale", ParticleSystemRenderer_get_velocityScale)                           \
    X("ParticleSystemRenderer::set_velocityScale", ParticleSystemRenderer_set_velocityScale)                           \
    X("ParticleSystemRenderer::get_cameraVelocityScale", ParticleSystemRenderer_get_cameraVelocityScale)               \
    X("ParticleSystemRenderer::set_cameraVelocityScale", ParticleSystemRenderer_set_cameraVelocityScale)               \
    X("ParticleSystemRenderer::get_normalDirection", ParticleSystemRenderer_get_normalDirection)                       \
    X("ParticleSystemRenderer::set_normalDirection", ParticleSystemRenderer_set_normalDirection)                       \
    X("ParticleSystemRenderer::get_alignment", ParticleSystemRenderer_get_alignment)                                   \
    X("ParticleSystemRenderer::set_alignment", ParticleSystemRenderer_set_alignment)                                   \
    X("ParticleSystemRenderer::INTERNAL_get_pivot", ParticleSystemRenderer_INTERNAL_get_pivot)                         \
    X("ParticleSystemRenderer::INTERNAL_set_pivot", ParticleSystemRenderer_INTERNAL_set_pivot)                         \
    X("ParticleSystemRenderer::get_sortMode", ParticleSystemRenderer_get_sortMode)                                     \
    X("ParticleSystemRenderer::set_sortMode", ParticleSystemRenderer_set_sortMode)                                     \
    X("ParticleSystemRenderer::get_sortingFudge", ParticleSystemRenderer_get_sortingFudge)                             \
    X("ParticleSystemRenderer::set_sortingFudge", ParticleSystemRenderer_set_sortingFudge)                             \
    X("ParticleSystemRenderer::get_minParticleSize", ParticleSystemRenderer_get_minParticleSize)                       \
    X("ParticleSystemRenderer::set_minParticleSize", ParticleSystemRenderer_set_minParticleSize)                       \
    X("ParticleSystemRenderer::get_maxParticleSize", ParticleSystemRenderer_get_maxParticleSize)                       \
    X("ParticleSystemRenderer::set_maxParticleSize", ParticleSystemRenderer_set_maxParticleSize)                       \
    X("ParticleSystemRenderer::get_mesh", ParticleSystemRenderer_get_mesh)                                             \
    X("ParticleSystemRenderer::set_mesh", ParticleSystemRenderer_set_mesh)                                             \
    X("ParticleSystemRenderer::Internal_GetMeshCount", ParticleSystemRenderer_Internal_GetMeshCount)                   \
    X("ParticleSystemRenderer::GetMeshes", ParticleSystemRenderer_GetMeshes)                                           \
    X("ParticleSystemRenderer::SetMeshes", ParticleSystemRenderer_SetMeshes)                                           \
    X("ParticleCollisionEvent::InstanceIDToCollider", ParticleCollisionEvent_InstanceIDToCollider)                     \
    X("ParticleCollisionEvent::InstanceIDToColliderComponent", ParticleCollisionEvent_InstanceIDToColliderComponent)   \
    X("ParticleSystemExtensionsImpl::GetSafeCollisionEventSize", Extensions_GetSafeCollisionEventSize)                 \
    X("ParticleSystemExtensionsImpl::GetCollisionEventsDeprecated", Extensions_GetCollisionEventsDeprecated)           \
    X("ParticleSystemExtensionsImpl::GetSafeTriggerParticlesSize", Extensions_GetSafeTriggerParticlesSize)             \
    X("ParticleSystemExtensionsImpl::GetCollisionEvents", Extensions_GetCollisionEvents)                               \
    X("ParticleSystemExtensionsImpl::GetTriggerParticles", Extensions_GetTriggerParticles)                             \
    X("ParticleSystemExtensionsImpl::SetTriggerParticles", Extensions_SetTriggerParticles)

#define PS_ROW_NAME(name, function) "OstraEngine." name,
#define PS_ROW_FUNCTION(name, function) (const void*)&function,

const char* const s_ParticleSystemBindingNames[] = {PS_MODULE_ROWS(PS_ROW_NAME) PS_COMPONENT_ROWS(PS_ROW_NAME) nullptr};
const void* const s_ParticleSystemBindingFunctions[] = {PS_MODULE_ROWS(PS_ROW_FUNCTION) PS_COMPONENT_ROWS(PS_ROW_FUNCTION) nullptr};
static_assert(sizeof(s_ParticleSystemBindingNames) == sizeof(s_ParticleSystemBindingFunctions), "one handler a name");
static_assert(sizeof(s_ParticleSystemBindingNames) / sizeof(s_ParticleSystemBindingNames[0]) == kParticleSystemBindingCount + 1,
              "the particle script calls");
} // namespace

void ExportParticleSystemBindings()
{
    static bool checksRegistered = false;
    if (!checksRegistered)
    {
        SetupModuleScriptingClasses(&CheckParticleScriptRecords, &ForgetParticleScriptRecords);
        checksRegistered = true;
    }
    RegisterBindingTable(s_ParticleSystemBindingNames, s_ParticleSystemBindingFunctions);
}
