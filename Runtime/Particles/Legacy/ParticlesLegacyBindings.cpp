// The legacy family's script calls: "OstraEngine.ParticleEmitter", "OstraEngine.ParticleAnimator" and
// "OstraEngine.ParticleRenderer".
// Every handler raises the null-reference exception for a missing component first.
#include <algorithm>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/ParticlesLegacyModule.h"
#include "Runtime/Particles/Legacy/ParticlesLegacyScriptingClasses.h"

namespace
{
// Stays null until GetParticlesLegacyScriptingClasses first succeeds and becomes null again in
// FreeLegacyClasses, so null means "look the classes up on the next request".
ParticlesLegacyScriptingClasses* gLegacyClasses = nullptr;

// Overwrites both class pointers in the existing table, so gLegacyClasses must be non-null here.
// RefillLegacyClasses tests for that, and GetParticlesLegacyScriptingClasses allocates just before
// the call. An entry may end up null, so users check the one they need, as the particles getter
// does.
void FillLegacyClasses()
{
    gLegacyClasses->particle = OptionalType("OstraEngine.dll", "OstraEngine", "Particle");
    // The slash is Mono's notation for a nested type: Particle declared inside ParticleSystem,
    // distinct from the top-level Particle above.
    gLegacyClasses->systemParticle = OptionalType("OstraEngine.dll", "OstraEngine", "ParticleSystem/Particle");
}
// Renews the class pointers in place. The table keeps its address, so a table pointer obtained
// earlier still works and sees the new classes. With no table there is nothing to renew, and the
// next request builds one.
void RefillLegacyClasses()
{
    if (gLegacyClasses != nullptr)
        FillLegacyClasses();
}
// Ends the life of the table, so pointers returned earlier by GetParticlesLegacyScriptingClasses
// must not be used after this.
void FreeLegacyClasses()
{
    // The label has to be the one given to OSTRA_NEW when the table was allocated.
    OSTRA_DELETE(gLegacyClasses, kMemScriptManager);
    // Without this reset the getter would keep returning the deleted table, and
    // RefillLegacyClasses would write into it.
    gLegacyClasses = nullptr;
}

// The script's one-particle emit request: angles in degrees, colour channels 0..1.
struct MonoInternalEmitParticleArguments
{
    // ParticleEmitter_CUSTOM_Emit3 reads this struct straight through a pointer from the script
    // side, so the field order and types are a binary contract with the managed struct. Change
    // both sides together.
    Vector3f position;
    Vector3f velocity;
    float size;
    float energy;
    // Four floats here; Emit3 converts them to a ColorRGBA32 before the emitter sees them.
    ColorRGBAf color;
    float rotation;
    float angularVelocity;
};
// The sum is 12 + 12 for the two vectors, 4 + 4 for size and energy, 16 for the colour and 4 + 4
// for the angles, which is 56 with no padding. The check catches a changed size but not two
// swapped fields of equal size, such as size and energy.
static_assert(sizeof(MonoInternalEmitParticleArguments) == 56, "the script's emit request is 56 bytes");

// Resolves the managed object to its native emitter anew on each call, so nothing is cached
// between script calls. The reference is borrowed, not owned. Despite the "ReadOnly" in the
// wrapper's name it is mutable, and the setters write through it.
ParticleEmitter& EmitterOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<ParticleEmitter>(self).GetReference();
}
// Same lookup as EmitterOf, for the animator handlers.
ParticleAnimator& AnimatorOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<ParticleAnimator>(self).GetReference();
}
// Same lookup for the renderer handlers. Handlers that take an array resolve the component before
// testing the array, so with both missing the script gets the exception for the component.
ParticleRenderer& RendererOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<ParticleRenderer>(self).GetReference();
}
} // namespace

// Builds the class table on first use and returns the shared copy afterwards. The result can be
// null, and so can its entries, so a caller has to test both. The table belongs to this module and
// callers must not delete it.
const ParticlesLegacyScriptingClasses* GetParticlesLegacyScriptingClasses()
{
    // A table that exists is returned without asking whether Mono is running; the runtime test
    // guards the first lookup.
    if (gLegacyClasses != nullptr)
        return gLegacyClasses;
    // Nothing is stored on this path, so a call made before the runtime starts does no lasting
    // harm: a later call tries again.
    if (!IsMonoRunning())
        return nullptr;
    // Outlives the table on purpose. After FreeLegacyClasses the next request allocates a new
    // table, but the two callbacks were already handed over and must not be registered a second
    // time.
    static bool registered = false;
    gLegacyClasses = OSTRA_NEW(ParticlesLegacyScriptingClasses, kMemScriptManager)();
    // Needs the allocation above, because FillLegacyClasses writes through gLegacyClasses without
    // testing it.
    FillLegacyClasses();
    if (!registered)
    {
        // Refill keeps the table and renews its contents, while free discards it; the argument
        // order decides which callback plays which part.
        SetupModuleScriptingClasses(&RefillLegacyClasses, &FreeLegacyClasses);
        registered = true;
    }
    return gLegacyClasses;
}

namespace
{
MonoBoolean ParticleEmitter_Get_Custom_PropEmit(MonoObject* self)
{
    // Booleans cross to the script as exactly 0 or 1; in the other direction the setters accept
    // any non-zero value as true.
    return EmitterOf(self).IsEmitting() ? 1 : 0;
}

void ParticleEmitter_Set_Custom_PropEmit(MonoObject* self, MonoBoolean value)
{
    // Goes through the emitter's method, unlike the size, energy and emission setters, which write
    // the fields directly.
    EmitterOf(self).SetEmit(value != 0);
}

float ParticleEmitter_Get_Custom_PropMinSize(MonoObject* self)
{
    return EmitterOf(self).m_MinSize;
}

void ParticleEmitter_Set_Custom_PropMinSize(MonoObject* self, float value)
{
    // Negative sizes become 0: -2 is stored as 0, while 0.5 is stored unchanged. The minimum is
    // not compared with m_MaxSize, so a script can set the two in either order without one
    // changing the other.
    EmitterOf(self).m_MinSize = value < 0.0f ? 0.0f : value;
}

float ParticleEmitter_Get_Custom_PropMaxSize(MonoObject* self)
{
    return EmitterOf(self).m_MaxSize;
}

void ParticleEmitter_Set_Custom_PropMaxSize(MonoObject* self, float value)
{
    // Clamped at 0 like the minimum, and likewise stored without looking at the other bound.
    EmitterOf(self).m_MaxSize = value < 0.0f ? 0.0f : value;
}

float ParticleEmitter_Get_Custom_PropMinEnergy(MonoObject* self)
{
    return EmitterOf(self).m_MinEnergy;
}

void ParticleEmitter_Set_Custom_PropMinEnergy(MonoObject* self, float value)
{
    // Energy has the same floor of 0 as size, applied on its own to each bound.
    EmitterOf(self).m_MinEnergy = value < 0.0f ? 0.0f : value;
}

float ParticleEmitter_Get_Custom_PropMaxEnergy(MonoObject* self)
{
    return EmitterOf(self).m_MaxEnergy;
}

void ParticleEmitter_Set_Custom_PropMaxEnergy(MonoObject* self, float value)
{
    EmitterOf(self).m_MaxEnergy = value < 0.0f ? 0.0f : value;
}

float ParticleEmitter_Get_Custom_PropMinEmission(MonoObject* self)
{
    return EmitterOf(self).m_MinEmission;
}

void ParticleEmitter_Set_Custom_PropMinEmission(MonoObject* self, float value)
{
    // Emission rates are floored at 0 as well, so -10 stops at 0 and does not reach the emitter as
    // a negative rate.
    EmitterOf(self).m_MinEmission = value < 0.0f ? 0.0f : value;
}

float ParticleEmitter_Get_Custom_PropMaxEmission(MonoObject* self)
{
    return EmitterOf(self).m_MaxEmission;
}

void ParticleEmitter_Set_Custom_PropMaxEmission(MonoObject* self, float value)
{
    EmitterOf(self).m_MaxEmission = value < 0.0f ? 0.0f : value;
}

float ParticleEmitter_Get_Custom_PropEmitterVelocityScale(MonoObject* self)
{
    return EmitterOf(self).m_EmitterVelocityScale;
}

void ParticleEmitter_Set_Custom_PropEmitterVelocityScale(MonoObject* self, float value)
{
    // Stored as given: a negative scale is legal here, unlike the size, energy and emission
    // bounds.
    EmitterOf(self).m_EmitterVelocityScale = value;
}

// Vectors are passed by pointer in both directions: the getter fills the caller's storage and the
// setter copies out of it. No pointer into the emitter is given to the script, so a changed vector
// has to be assigned back to take effect.
void ParticleEmitter_CUSTOM_INTERNAL_get_worldVelocity(MonoObject* self, Vector3f* value)
{
    *value = EmitterOf(self).m_WorldVelocity;
}

void ParticleEmitter_CUSTOM_INTERNAL_set_worldVelocity(MonoObject* self, const Vector3f* value)
{
    EmitterOf(self).m_WorldVelocity = *value;
}

void ParticleEmitter_CUSTOM_INTERNAL_get_localVelocity(MonoObject* self, Vector3f* value)
{
    *value = EmitterOf(self).m_LocalVelocity;
}

void ParticleEmitter_CUSTOM_INTERNAL_set_localVelocity(MonoObject* self, const Vector3f* value)
{
    EmitterOf(self).m_LocalVelocity = *value;
}

void ParticleEmitter_CUSTOM_INTERNAL_get_rndVelocity(MonoObject* self, Vector3f* value)
{
    *value = EmitterOf(self).m_RndVelocity;
}

void ParticleEmitter_CUSTOM_INTERNAL_set_rndVelocity(MonoObject* self, const Vector3f* value)
{
    EmitterOf(self).m_RndVelocity = *value;
}

MonoBoolean ParticleEmitter_Get_Custom_PropUseWorldSpace(MonoObject* self)
{
    return EmitterOf(self).m_UseWorldSpace ? 1 : 0;
}

void ParticleEmitter_Set_Custom_PropUseWorldSpace(MonoObject* self, MonoBoolean value)
{
    // Changes the flag alone; this handler does not convert the positions of particles that
    // already exist.
    EmitterOf(self).m_UseWorldSpace = value != 0;
}

MonoBoolean ParticleEmitter_Get_Custom_PropRndRotation(MonoObject* self)
{
    return EmitterOf(self).m_RndRotation ? 1 : 0;
}

void ParticleEmitter_Set_Custom_PropRndRotation(MonoObject* self, MonoBoolean value)
{
    EmitterOf(self).m_RndRotation = value != 0;
}

float ParticleEmitter_Get_Custom_PropAngularVelocity(MonoObject* self)
{
    return EmitterOf(self).m_AngularVelocity;
}

void ParticleEmitter_Set_Custom_PropAngularVelocity(MonoObject* self, float value)
{
    // The sign is kept, since it gives the direction of the spin.
    EmitterOf(self).m_AngularVelocity = value;
}

float ParticleEmitter_Get_Custom_PropRndAngularVelocity(MonoObject* self)
{
    return EmitterOf(self).m_RndAngularVelocity;
}

void ParticleEmitter_Set_Custom_PropRndAngularVelocity(MonoObject* self, float value)
{
    // A random spread has no direction, so this one is floored at 0 while m_AngularVelocity above
    // may be negative.
    EmitterOf(self).m_RndAngularVelocity = value < 0.0f ? 0.0f : value;
}

// Returns a new managed array holding a snapshot of the particles. Edits to its elements do not
// touch the emitter until the script assigns the array back through the setter below.
MonoArray* ParticleEmitter_Get_Custom_PropParticles(MonoObject* self)
{
    ParticleEmitter& emitter = EmitterOf(self);
    const ParticlesLegacyScriptingClasses* classes = GetParticlesLegacyScriptingClasses();
    // The table is null when Mono is not running, and its entry is null when the class was not
    // found. The allocation below uses the entry, so it relies on the raise leaving the handler.
    if (classes == nullptr || classes->particle == nullptr)
        Scripting::RaiseNullException("The Particle class is not loaded");
    // Read once, so the array's length and the number of particles copied into it cannot differ.
    const int count = emitter.GetParticleCount();
    // The element size given here is the native struct's, and ReadParticles writes SimpleParticle
    // values directly into the array. The managed Particle must therefore have the same layout.
    MonoArray* array = scripting_array_new(classes->particle, sizeof(SimpleParticle), (size_t)count);
    // With no particles the script receives an array of length 0, not null, and no address of
    // element 0 is requested, as there is no such element.
    if (count > 0)
        emitter.ReadParticles(static_cast<SimpleParticle*>(scripting_array_element_ptr(array, 0, sizeof(SimpleParticle))), 0, count);
    return array;
}

// Hands the emitter the script's array in place, without an intermediate copy. A null array
// raises, whereas an empty one is valid and is passed on as a null pointer with count 0.
void ParticleEmitter_Set_Custom_PropParticles(MonoObject* self, MonoArray* particles)
{
    ParticleEmitter& emitter = EmitterOf(self);
    if (particles == nullptr)
        Scripting::RaiseNullExceptionObject(nullptr);
    // The length is unsigned and may exceed what an int holds, which is why it stays a size_t
    // until the clamp below.
    const size_t length = scripting_array_length_safe(particles);
    const SimpleParticle* data =
        length > 0 ? static_cast<const SimpleParticle*>(scripting_array_element_ptr(particles, 0, sizeof(SimpleParticle))) : nullptr;
    // Caps the count at 2147483647, the largest int, so the cast cannot turn a huge length
    // negative.
    emitter.WriteParticles(data, (int)std::min<size_t>(length, 0x7fffffff));
}

int ParticleEmitter_Get_Custom_PropParticleCount(MonoObject* self)
{
    return EmitterOf(self).GetParticleCount();
}

void ParticleEmitter_CUSTOM_INTERNAL_CALL_ClearParticles(MonoObject* self)
{
    EmitterOf(self).ClearParticles();
}

// Emits a number of particles that the emitter itself sets up, in contrast to Emit3, where the
// script supplies the values of a single particle.
void ParticleEmitter_CUSTOM_Emit2(MonoObject* self, int count)
{
    ParticleEmitter& emitter = EmitterOf(self);
    // Runs before Emit, and also when the count ends up as 0.
    emitter.ResetEmitterPos();
    // The test has to come before the cast: -1 converted straight to unsigned would ask for
    // 4294967295 particles, but here it becomes 0.
    emitter.Emit(count > 0 ? (unsigned)count : 0u, 0.0f);
}

void ParticleEmitter_CUSTOM_Emit3(MonoObject* self, const MonoInternalEmitParticleArguments* args)
{
    // Everything except the colour is forwarded as received: angles stay in degrees, and the
    // floors of the property setters are not applied to this size and energy.
    EmitterOf(self).Emit(args->position, args->velocity, args->size, args->energy, ColorRGBA32(args->color), args->rotation,
                         args->angularVelocity);
}

void ParticleEmitter_CUSTOM_Simulate(MonoObject* self, float seconds)
{
    // The whole interval goes down in one call; this handler neither splits it into steps nor
    // limits it.
    EmitterOf(self).UpdateParticleSystem(seconds);
}

MonoBoolean ParticleEmitter_Get_Custom_PropEnabled(MonoObject* self)
{
    return EmitterOf(self).GetEnabled() ? 1 : 0;
}

void ParticleEmitter_Set_Custom_PropEnabled(MonoObject* self, MonoBoolean value)
{
    // Uses SetEnabled so that the component handles the change itself, as SetEmit does for
    // emission.
    EmitterOf(self).SetEnabled(value != 0);
}

MonoBoolean ParticleAnimator_Get_Custom_PropDoesAnimateColor(MonoObject* self)
{
    return AnimatorOf(self).m_DoesAnimateColor ? 1 : 0;
}

void ParticleAnimator_Set_Custom_PropDoesAnimateColor(MonoObject* self, MonoBoolean value)
{
    AnimatorOf(self).m_DoesAnimateColor = value != 0;
}

void ParticleAnimator_CUSTOM_INTERNAL_get_worldRotationAxis(MonoObject* self, Vector3f* value)
{
    *value = AnimatorOf(self).m_WorldRotationAxis;
}

void ParticleAnimator_CUSTOM_INTERNAL_set_worldRotationAxis(MonoObject* self, const Vector3f* value)
{
    // The axis is stored exactly as given, without normalising it here, so the getter returns the
    // same vector.
    AnimatorOf(self).m_WorldRotationAxis = *value;
}

void ParticleAnimator_CUSTOM_INTERNAL_get_localRotationAxis(MonoObject* self, Vector3f* value)
{
    *value = AnimatorOf(self).m_LocalRotationAxis;
}

void ParticleAnimator_CUSTOM_INTERNAL_set_localRotationAxis(MonoObject* self, const Vector3f* value)
{
    AnimatorOf(self).m_LocalRotationAxis = *value;
}

float ParticleAnimator_Get_Custom_PropSizeGrow(MonoObject* self)
{
    return AnimatorOf(self).m_SizeGrow;
}

void ParticleAnimator_Set_Custom_PropSizeGrow(MonoObject* self, float value)
{
    // Not floored at 0, unlike the emitter's sizes, so a negative value is kept.
    AnimatorOf(self).m_SizeGrow = value;
}

void ParticleAnimator_CUSTOM_INTERNAL_get_rndForce(MonoObject* self, Vector3f* value)
{
    *value = AnimatorOf(self).m_RndForce;
}

void ParticleAnimator_CUSTOM_INTERNAL_set_rndForce(MonoObject* self, const Vector3f* value)
{
    // Kept separately from m_Force; setting one leaves the other alone.
    AnimatorOf(self).m_RndForce = *value;
}

void ParticleAnimator_CUSTOM_INTERNAL_get_force(MonoObject* self, Vector3f* value)
{
    *value = AnimatorOf(self).m_Force;
}

void ParticleAnimator_CUSTOM_INTERNAL_set_force(MonoObject* self, const Vector3f* value)
{
    AnimatorOf(self).m_Force = *value;
}

float ParticleAnimator_Get_Custom_PropDamping(MonoObject* self)
{
    return AnimatorOf(self).m_Damping;
}

void ParticleAnimator_Set_Custom_PropDamping(MonoObject* self, float value)
{
    // No range is imposed, so the script reads back what it wrote.
    AnimatorOf(self).m_Damping = value;
}

MonoBoolean ParticleAnimator_Get_Custom_PropAutodestruct(MonoObject* self)
{
    // The field is a number, not a bool, so a stored value such as 2 also reads as true.
    return AnimatorOf(self).m_Autodestruct != 0 ? 1 : 0;
}

void ParticleAnimator_Set_Custom_PropAutodestruct(MonoObject* self, MonoBoolean value)
{
    // Stores just 0 or 1. Reading a 2 as true and assigning it back would therefore leave 1 in the
    // field.
    AnimatorOf(self).m_Autodestruct = value != 0 ? 1 : 0;
}

// Copies the animator's colours into a new array of five. As with the particles, a script must
// assign the array back for its edits to count.
MonoArray* ParticleAnimator_Get_Custom_PropColorAnimation(MonoObject* self)
{
    ParticleAnimator& animator = AnimatorOf(self);
    CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    if (core == nullptr || core->color == nullptr)
        Scripting::RaiseNullException("The Color class is not loaded");
    // GetColorAnimation receives a pointer and no length, so the 5 here must agree with the number
    // of colours the animator keeps. A smaller array would be written past its end.
    MonoArray* array = scripting_array_new(core->color, sizeof(ColorRGBAf), 5);
    animator.GetColorAnimation(static_cast<ColorRGBAf*>(scripting_array_element_ptr(array, 0, sizeof(ColorRGBAf))));
    return array;
}

void ParticleAnimator_Set_Custom_PropColorAnimation(MonoObject* self, MonoArray* colors)
{
    ParticleAnimator& animator = AnimatorOf(self);
    if (colors == nullptr)
        Scripting::RaiseNullExceptionObject(nullptr);
    // The length must be exactly 5: arrays of 4, 6 or 0 all raise. This is needed because
    // SetColorAnimation gets no count, and it also means element 0 exists when its address is
    // taken below.
    if (scripting_array_length_safe(colors) != 5)
        Scripting::RaiseMonoException("%s", kLegacyColorAnimationLengthMessage);
    animator.SetColorAnimation(static_cast<const ColorRGBAf*>(scripting_array_element_ptr(colors, 0, sizeof(ColorRGBAf))));
}

int ParticleRenderer_Get_Custom_PropParticleRenderMode(MonoObject* self)
{
    // The mode travels as a plain int with the numbers of LegacyParticleRenderMode, so 3 stands
    // for kLegacyRenderStretchedBehind. Renumbering that enum would change what scripts select.
    return RendererOf(self).m_StretchParticles;
}

void ParticleRenderer_Set_Custom_PropParticleRenderMode(MonoObject* self, int value)
{
    RendererOf(self).m_StretchParticles = value;
}

float ParticleRenderer_Get_Custom_PropLengthScale(MonoObject* self)
{
    return RendererOf(self).m_LengthScale;
}

void ParticleRenderer_Set_Custom_PropLengthScale(MonoObject* self, float value)
{
    // The renderer's scale and size setters write the public field unmodified, negative values
    // included.
    RendererOf(self).m_LengthScale = value;
}

float ParticleRenderer_Get_Custom_PropVelocityScale(MonoObject* self)
{
    return RendererOf(self).m_VelocityScale;
}

void ParticleRenderer_Set_Custom_PropVelocityScale(MonoObject* self, float value)
{
    RendererOf(self).m_VelocityScale = value;
}

float ParticleRenderer_Get_Custom_PropCameraVelocityScale(MonoObject* self)
{
    return RendererOf(self).m_CameraVelocityScale;
}

void ParticleRenderer_Set_Custom_PropCameraVelocityScale(MonoObject* self, float value)
{
    RendererOf(self).m_CameraVelocityScale = value;
}

float ParticleRenderer_Get_Custom_PropMaxParticleSize(MonoObject* self)
{
    return RendererOf(self).m_MaxParticleSize;
}

void ParticleRenderer_Set_Custom_PropMaxParticleSize(MonoObject* self, float value)
{
    RendererOf(self).m_MaxParticleSize = value;
}

int ParticleRenderer_Get_Custom_PropUvAnimationXTile(MonoObject* self)
{
    // GetUVAnimation returns a const reference, so the settings can be read directly, but each
    // write has to go through a renderer method.
    return RendererOf(self).GetUVAnimation().xTile;
}

void ParticleRenderer_Set_Custom_PropUvAnimationXTile(MonoObject* self, int value)
{
    RendererOf(self).SetUVAnimationXTile(value);
}

int ParticleRenderer_Get_Custom_PropUvAnimationYTile(MonoObject* self)
{
    return RendererOf(self).GetUVAnimation().yTile;
}

void ParticleRenderer_Set_Custom_PropUvAnimationYTile(MonoObject* self, int value)
{
    RendererOf(self).SetUVAnimationYTile(value);
}

float ParticleRenderer_Get_Custom_PropUvAnimationCycles(MonoObject* self)
{
    return RendererOf(self).GetUVAnimation().cycles;
}

void ParticleRenderer_Set_Custom_PropUvAnimationCycles(MonoObject* self, float value)
{
    RendererOf(self).SetUVAnimationCycles(value);
}

// Returns a copy of the renderer's frame rectangles, whichever way they came about: tile counts or
// a script's own list.
MonoArray* ParticleRenderer_Get_Custom_PropUvTiles(MonoObject* self)
{
    ParticleRenderer& renderer = RendererOf(self);
    CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    if (core == nullptr || core->rect == nullptr)
        Scripting::RaiseNullException("The Rect class is not loaded");
    const int count = renderer.GetNumUVFrames();
    // The frames are copied bit for bit, so the managed Rect must have the size and layout of
    // Rectf.
    MonoArray* array = scripting_array_new(core->rect, sizeof(Rectf), (size_t)count);
    // With no frames the copy is skipped and GetUVFrames is not read; the script gets an array of
    // length 0.
    if (count > 0)
        std::copy(renderer.GetUVFrames(), renderer.GetUVFrames() + count,
                  static_cast<Rectf*>(scripting_array_element_ptr(array, 0, sizeof(Rectf))));
    return array;
}

// Replaces the frames with the script's own list. Null raises, while an empty array is a valid
// request for no frames.
void ParticleRenderer_Set_Custom_PropUvTiles(MonoObject* self, MonoArray* tiles)
{
    ParticleRenderer& renderer = RendererOf(self);
    if (tiles == nullptr)
        Scripting::RaiseNullExceptionObject(nullptr);
    const int count = (int)scripting_array_length_safe(tiles);
    // An empty array has no element 0 to point at, so null is passed together with count 0.
    renderer.SetUVFrames(count > 0 ? static_cast<const Rectf*>(scripting_array_element_ptr(tiles, 0, sizeof(Rectf))) : nullptr,
                         count);
}

// Entry i here is served by entry i of s_ParticlesLegacyBindingFunctions, so a new call must be
// inserted at the same position in both tables. The text must match the script's class and method
// name exactly, including the INTERNAL_ prefixes. The closing null marks the end, as no count is
// passed on registration.
const char* const s_ParticlesLegacyBindingNames[] = {
    "OstraEngine.ParticleEmitter::get_emit",
    "OstraEngine.ParticleEmitter::set_emit",
    "OstraEngine.ParticleEmitter::get_minSize",
    "OstraEngine.ParticleEmitter::set_minSize",
    "OstraEngine.ParticleEmitter::get_maxSize",
    "OstraEngine.ParticleEmitter::set_maxSize",
    "OstraEngine.ParticleEmitter::get_minEnergy",
    "OstraEngine.ParticleEmitter::set_minEnergy",
    "OstraEngine.ParticleEmitter::get_maxEnergy",
    "OstraEngine.ParticleEmitter::set_maxEnergy",
    "OstraEngine.ParticleEmitter::get_minEmission",
    "OstraEngine.ParticleEmitter::set_minEmission",
    "OstraEngine.ParticleEmitter::get_maxEmission",
    "OstraEngine.ParticleEmitter::set_maxEmission",
    "OstraEngine.ParticleEmitter::get_emitterVelocityScale",
    "OstraEngine.ParticleEmitter::set_emitterVelocityScale",
    "OstraEngine.ParticleEmitter::INTERNAL_get_worldVelocity",
    "OstraEngine.ParticleEmitter::INTERNAL_set_worldVelocity",
    "OstraEngine.ParticleEmitter::INTERNAL_get_localVelocity",
    "OstraEngine.ParticleEmitter::INTERNAL_set_localVelocity",
    "OstraEngine.ParticleEmitter::INTERNAL_get_rndVelocity",
    "OstraEngine.ParticleEmitter::INTERNAL_set_rndVelocity",
    "OstraEngine.ParticleEmitter::get_useWorldSpace",
    "OstraEngine.ParticleEmitter::set_useWorldSpace",
    "OstraEngine.ParticleEmitter::get_rndRotation",
    "OstraEngine.ParticleEmitter::set_rndRotation",
    "OstraEngine.ParticleEmitter::get_angularVelocity",
    "OstraEngine.ParticleEmitter::set_angularVelocity",
    "OstraEngine.ParticleEmitter::get_rndAngularVelocity",
    "OstraEngine.ParticleEmitter::set_rndAngularVelocity",
    "OstraEngine.ParticleEmitter::get_particles",
    "OstraEngine.ParticleEmitter::set_particles",
    "OstraEngine.ParticleEmitter::get_particleCount",
    "OstraEngine.ParticleEmitter::INTERNAL_CALL_ClearParticles",
    "OstraEngine.ParticleEmitter::Emit2",
    "OstraEngine.ParticleEmitter::Emit3",
    "OstraEngine.ParticleEmitter::Simulate",
    "OstraEngine.ParticleEmitter::get_enabled",
    "OstraEngine.ParticleEmitter::set_enabled",
    "OstraEngine.ParticleAnimator::get_doesAnimateColor",
    "OstraEngine.ParticleAnimator::set_doesAnimateColor",
    "OstraEngine.ParticleAnimator::INTERNAL_get_worldRotationAxis",
    "OstraEngine.ParticleAnimator::INTERNAL_set_worldRotationAxis",
    "OstraEngine.ParticleAnimator::INTERNAL_get_localRotationAxis",
    "OstraEngine.ParticleAnimator::INTERNAL_set_localRotationAxis",
    "OstraEngine.ParticleAnimator::get_sizeGrow",
    "OstraEngine.ParticleAnimator::set_sizeGrow",
    "OstraEngine.ParticleAnimator::INTERNAL_get_rndForce",
    "OstraEngine.ParticleAnimator::INTERNAL_set_rndForce",
    "OstraEngine.ParticleAnimator::INTERNAL_get_force",
    "OstraEngine.ParticleAnimator::INTERNAL_set_force",
    "OstraEngine.ParticleAnimator::get_damping",
    "OstraEngine.ParticleAnimator::set_damping",
    "OstraEngine.ParticleAnimator::get_autodestruct",
    "OstraEngine.ParticleAnimator::set_autodestruct",
    "OstraEngine.ParticleAnimator::get_colorAnimation",
    "OstraEngine.ParticleAnimator::set_colorAnimation",
    "OstraEngine.ParticleRenderer::get_particleRenderMode",
    "OstraEngine.ParticleRenderer::set_particleRenderMode",
    "OstraEngine.ParticleRenderer::get_lengthScale",
    "OstraEngine.ParticleRenderer::set_lengthScale",
    "OstraEngine.ParticleRenderer::get_velocityScale",
    "OstraEngine.ParticleRenderer::set_velocityScale",
    "OstraEngine.ParticleRenderer::get_cameraVelocityScale",
    "OstraEngine.ParticleRenderer::set_cameraVelocityScale",
    "OstraEngine.ParticleRenderer::get_maxParticleSize",
    "OstraEngine.ParticleRenderer::set_maxParticleSize",
    "OstraEngine.ParticleRenderer::get_uvAnimationXTile",
    "OstraEngine.ParticleRenderer::set_uvAnimationXTile",
    "OstraEngine.ParticleRenderer::get_uvAnimationYTile",
    "OstraEngine.ParticleRenderer::set_uvAnimationYTile",
    "OstraEngine.ParticleRenderer::get_uvAnimationCycles",
    "OstraEngine.ParticleRenderer::set_uvAnimationCycles",
    "OstraEngine.ParticleRenderer::get_uvTiles",
    "OstraEngine.ParticleRenderer::set_uvTiles",
    nullptr};
// The casts to void* erase the signatures, so the compiler cannot notice a handler listed under
// the wrong name or one whose parameters differ from the script's declaration. Such a mistake
// would show up when the script makes the call.
const void* const s_ParticlesLegacyBindingFunctions[] = {
    (const void*)&ParticleEmitter_Get_Custom_PropEmit,
    (const void*)&ParticleEmitter_Set_Custom_PropEmit,
    (const void*)&ParticleEmitter_Get_Custom_PropMinSize,
    (const void*)&ParticleEmitter_Set_Custom_PropMinSize,
    (const void*)&ParticleEmitter_Get_Custom_PropMaxSize,
    (const void*)&ParticleEmitter_Set_Custom_PropMaxSize,
    (const void*)&ParticleEmitter_Get_Custom_PropMinEnergy,
    (const void*)&ParticleEmitter_Set_Custom_PropMinEnergy,
    (const void*)&ParticleEmitter_Get_Custom_PropMaxEnergy,
    (const void*)&ParticleEmitter_Set_Custom_PropMaxEnergy,
    (const void*)&ParticleEmitter_Get_Custom_PropMinEmission,
    (const void*)&ParticleEmitter_Set_Custom_PropMinEmission,
    (const void*)&ParticleEmitter_Get_Custom_PropMaxEmission,
    (const void*)&ParticleEmitter_Set_Custom_PropMaxEmission,
    (const void*)&ParticleEmitter_Get_Custom_PropEmitterVelocityScale,
    (const void*)&ParticleEmitter_Set_Custom_PropEmitterVelocityScale,
    (const void*)&ParticleEmitter_CUSTOM_INTERNAL_get_worldVelocity,
    (const void*)&ParticleEmitter_CUSTOM_INTERNAL_set_worldVelocity,
    (const void*)&ParticleEmitter_CUSTOM_INTERNAL_get_localVelocity,
    (const void*)&ParticleEmitter_CUSTOM_INTERNAL_set_localVelocity,
    (const void*)&ParticleEmitter_CUSTOM_INTERNAL_get_rndVelocity,
    (const void*)&ParticleEmitter_CUSTOM_INTERNAL_set_rndVelocity,
    (const void*)&ParticleEmitter_Get_Custom_PropUseWorldSpace,
    (const void*)&ParticleEmitter_Set_Custom_PropUseWorldSpace,
    (const void*)&ParticleEmitter_Get_Custom_PropRndRotation,
    (const void*)&ParticleEmitter_Set_Custom_PropRndRotation,
    (const void*)&ParticleEmitter_Get_Custom_PropAngularVelocity,
    (const void*)&ParticleEmitter_Set_Custom_PropAngularVelocity,
    (const void*)&ParticleEmitter_Get_Custom_PropRndAngularVelocity,
    (const void*)&ParticleEmitter_Set_Custom_PropRndAngularVelocity,
    (const void*)&ParticleEmitter_Get_Custom_PropParticles,
    (const void*)&ParticleEmitter_Set_Custom_PropParticles,
    (const void*)&ParticleEmitter_Get_Custom_PropParticleCount,
    (const void*)&ParticleEmitter_CUSTOM_INTERNAL_CALL_ClearParticles,
    (const void*)&ParticleEmitter_CUSTOM_Emit2,
    (const void*)&ParticleEmitter_CUSTOM_Emit3,
    (const void*)&ParticleEmitter_CUSTOM_Simulate,
    (const void*)&ParticleEmitter_Get_Custom_PropEnabled,
    (const void*)&ParticleEmitter_Set_Custom_PropEnabled,
    (const void*)&ParticleAnimator_Get_Custom_PropDoesAnimateColor,
    (const void*)&ParticleAnimator_Set_Custom_PropDoesAnimateColor,
    (const void*)&ParticleAnimator_CUSTOM_INTERNAL_get_worldRotationAxis,
    (const void*)&ParticleAnimator_CUSTOM_INTERNAL_set_worldRotationAxis,
    (const void*)&ParticleAnimator_CUSTOM_INTERNAL_get_localRotationAxis,
    (const void*)&ParticleAnimator_CUSTOM_INTERNAL_set_localRotationAxis,
    (const void*)&ParticleAnimator_Get_Custom_PropSizeGrow,
    (const void*)&ParticleAnimator_Set_Custom_PropSizeGrow,
    (const void*)&ParticleAnimator_CUSTOM_INTERNAL_get_rndForce,
    (const void*)&ParticleAnimator_CUSTOM_INTERNAL_set_rndForce,
    (const void*)&ParticleAnimator_CUSTOM_INTERNAL_get_force,
    (const void*)&ParticleAnimator_CUSTOM_INTERNAL_set_force,
    (const void*)&ParticleAnimator_Get_Custom_PropDamping,
    (const void*)&ParticleAnimator_Set_Custom_PropDamping,
    (const void*)&ParticleAnimator_Get_Custom_PropAutodestruct,
    (const void*)&ParticleAnimator_Set_Custom_PropAutodestruct,
    (const void*)&ParticleAnimator_Get_Custom_PropColorAnimation,
    (const void*)&ParticleAnimator_Set_Custom_PropColorAnimation,
    (const void*)&ParticleRenderer_Get_Custom_PropParticleRenderMode,
    (const void*)&ParticleRenderer_Set_Custom_PropParticleRenderMode,
    (const void*)&ParticleRenderer_Get_Custom_PropLengthScale,
    (const void*)&ParticleRenderer_Set_Custom_PropLengthScale,
    (const void*)&ParticleRenderer_Get_Custom_PropVelocityScale,
    (const void*)&ParticleRenderer_Set_Custom_PropVelocityScale,
    (const void*)&ParticleRenderer_Get_Custom_PropCameraVelocityScale,
    (const void*)&ParticleRenderer_Set_Custom_PropCameraVelocityScale,
    (const void*)&ParticleRenderer_Get_Custom_PropMaxParticleSize,
    (const void*)&ParticleRenderer_Set_Custom_PropMaxParticleSize,
    (const void*)&ParticleRenderer_Get_Custom_PropUvAnimationXTile,
    (const void*)&ParticleRenderer_Set_Custom_PropUvAnimationXTile,
    (const void*)&ParticleRenderer_Get_Custom_PropUvAnimationYTile,
    (const void*)&ParticleRenderer_Set_Custom_PropUvAnimationYTile,
    (const void*)&ParticleRenderer_Get_Custom_PropUvAnimationCycles,
    (const void*)&ParticleRenderer_Set_Custom_PropUvAnimationCycles,
    (const void*)&ParticleRenderer_Get_Custom_PropUvTiles,
    (const void*)&ParticleRenderer_Set_Custom_PropUvTiles,
    nullptr};
// Both arrays hold pointers of equal size, so equal byte sizes mean equal entry counts,
// terminators included. It catches an entry added to one table alone, but not two entries in a
// different order.
static_assert(sizeof(s_ParticlesLegacyBindingNames) == sizeof(s_ParticlesLegacyBindingFunctions), "one handler a name");
} // namespace

// Publishes the handlers, which are otherwise private to this file. Both tables have static
// storage, so their addresses stay valid after the call. It has to run before a script makes one
// of these calls.
void ExportParticlesLegacyBindings()
{
    RegisterBindingTable(s_ParticlesLegacyBindingNames, s_ParticlesLegacyBindingFunctions);
}
