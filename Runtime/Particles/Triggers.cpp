// Triggers: each step tests the particles' swept spheres against up to six colliders (3D through
// the raycast interface, 2D through the 2D physics interface) and kills or lists them by the
// module's inside, outside, enter and exit actions; scripts read the lists in "OnParticleTrigger".
#include <algorithm>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/Physics2DInterface.h"
#include "Runtime/Foundation/Startup/RaycastInterface.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/Particles/ParticleHandlerScope.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// Only ages the particle to its end and leaves it in its slot, so indices already in the event
// lists keep naming the right particle. SendTriggerMessages removes it after the handler has run.
void Kill(ParticleSystemParticles& p, size_t q)
{
    p.agePercent[q] = 100.0f;
}

// The first 3D collider of each referenced component's game object, in reference order.
int Find3DColliders(const TriggerModule& trigger, Ostra::Component* out[kParticleTriggerShapes])
{
    int n = 0;
    for (const PPtr<Ostra::Component>& ref : trigger.collisionShapes)
    {
        Object* o = Object::IDToPointer(ref.GetInstanceID());
        if (o == nullptr || !o->IsDerivedFrom(kClassID_Component))
            continue;
        GameObject* go = static_cast<Ostra::Component*>(o)->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        if (Ostra::Component* collider = go->QueryComponentImplementation(kClassID_Collider))
            out[n++] = collider;
    }
    return n;
}
} // namespace

void ParticleSystem::UpdateTrigger(size_t from, float dt)
{
    ParticleSystemParticles& p = *m_Particles;
    TriggerEvents& events = p.triggerEvents;
    // Enter and exit lists go only once they have been sent.
    events.inside.resize_uninitialized(0);
    // Emptied ahead of the early returns, so a step with no particles or no actions leaves no
    // inside or outside entries from an earlier one.
    events.outside.resize_uninitialized(0);
    const TriggerModule& trigger = *m_Trigger;
    const size_t count = p.array_size();
    if (from >= count)
        return;
    const int inside = trigger.inside, outside = trigger.outside, enter = trigger.enter, exit = trigger.exit;
    if (inside == 0 && outside == 0 && enter == 0 && exit == 0)
        return;
    // Last step's inside state is kept only for actions that compare two steps. Enter with kKill
    // is not among them: it kills whatever is inside now, which needs no memory.
    const bool bits = enter == TriggerModule::kCallback || exit == TriggerModule::kKill || exit == TriggerModule::kCallback;
    p.SetUsesTriggerEvents(bits);

    Ostra::Component* colliders3D[kParticleTriggerShapes];
    Ostra::Component* colliders2D[kParticleTriggerShapes];
    const IRaycast* raycast = GetRaycastInterface();
    const IPhysics2D* physics2D = GetIPhysics2D();
    const int n3D = raycast != nullptr ? Find3DColliders(trigger, colliders3D) : 0;
    int n2D = 0;
    if (physics2D != nullptr)
    {
        int ids[kParticleTriggerShapes];
        for (int i = 0; i < kParticleTriggerShapes; ++i)
            ids[i] = trigger.collisionShapes[i].GetInstanceID();
        n2D = std::min(std::max(physics2D->BatchOverlapInit(ids, kParticleTriggerShapes, colliders2D), 0), (int)kParticleTriggerShapes);
    }

    if (n3D == 0 && n2D == 0)
    {
        // Nothing to be inside of: whatever was inside has left.
        if (p.usesTriggerEvents)
        {
            // Covers the whole array, not just the slots this step would test. Clearing the bit
            // makes each departure count once.
            for (size_t q = 0; q < count; ++q)
            {
                if (!events.GetBit(q))
                    continue;
                if (exit == TriggerModule::kCallback)
                    events.exit.push_back((int32_t)q);
                else if (exit == TriggerModule::kKill)
                    Kill(p, q);
                events.SetBit(q, false);
            }
        }
        return;
    }

    const size_t n = count - from;
    dynamic_array<BatchedOverlap> overlaps(kMemTempAlloc);
    overlaps.resize_uninitialized(n);
    const ParticleSystemState& state = *m_State;
    const bool toWorld = m_ReadOnlyState->useLocalSpace;
    for (size_t i = 0; i < n; ++i)
    {
        const size_t q = from + i;
        BatchedOverlap& o = overlaps[i];
        o.index = (int32_t)q;
        o.to = p.position.Get(q);
        // The position is taken as the end of the step, and the start is found by going back along
        // the full velocity. With x at 5, velocities 8 and 2 and dt 0.02, the sweep runs from 4.8
        // to 5.
        o.from = o.to - (p.velocity.Get(q) + p.animatedVelocity.Get(q)) * dt;
        float size = p.sizeX[q];
        if (p.uses3DSize)
            size = std::max(size, std::max(p.sizeY[q], p.sizeZ[q]));
        // Half the largest side, scaled: sides 0.2, 0.4 and 0.3 with radiusScale 0.5 give 0.1.
        o.radius = size * 0.5f * trigger.radiusScale;
        // The array was allocated uninitialised and the last loop reads this flag, so it needs a
        // start value.
        o.inside = false;
        if (toWorld)
        {
            o.from = state.localToWorld.MultiplyPoint3(o.from);
            o.to = state.localToWorld.MultiplyPoint3(o.to);
        }
    }
    if (n3D > 0)
        raycast->BatchOverlap(overlaps.data(), n, colliders3D, (size_t)n3D);
    if (n2D > 0)
        physics2D->BatchOverlap(overlaps.data(), n, colliders2D, n2D);

    for (size_t i = 0; i < n; ++i)
    {
        // The physics module fills inside only; the index is ours.
        const BatchedOverlap& o = overlaps[i];
        const size_t q = from + i;
        // Must be read before SetBit below overwrites it. Not inside before and inside now is an
        // enter; inside before and not now is an exit.
        const bool was = p.usesTriggerEvents && events.GetBit(q);
        if (inside == TriggerModule::kCallback && o.inside)
            events.inside.push_back((int32_t)q);
        if (outside == TriggerModule::kCallback && !o.inside)
            events.outside.push_back((int32_t)q);
        if (enter == TriggerModule::kCallback && o.inside && !was)
            events.enter.push_back((int32_t)q);
        if (exit == TriggerModule::kCallback && !o.inside && was)
            events.exit.push_back((int32_t)q);
        if (exit == TriggerModule::kKill && !o.inside && was)
            Kill(p, q);
        if (bits)
            events.SetBit(q, o.inside);
        // Kills come after the listing, so a particle can be both: with inside at kKill and enter
        // at kCallback, one that enters is listed and still readable by the handler, then removed.
        if ((inside == TriggerModule::kKill || enter == TriggerModule::kKill) && o.inside)
            Kill(p, q);
        if (outside == TriggerModule::kKill && !o.inside)
            Kill(p, q);
    }
}

void ParticleSystem::SendTriggerMessages()
{
    if (m_Trigger->GetEnabled())
    {
        // Copied before the message, because afterwards this object may be gone and its members
        // must not be touched until the ID has been looked up.
        const int self = GetInstanceID();
        if (GameObject* own = GetGameObjectPtr())
        {
            const ParticleHandlerScope handlers;
            MessageData none;
            own->SendMessageAny(kParticleTriggerEvent, none);
        }
        // The handler may have destroyed this system.
        if (Object::IDToPointer(self) == nullptr)
            return;
        // Killed by an action, or left dead by the handler's write-back.
        ParticleSystemParticles& p = *m_Particles;
        size_t count = p.array_size();
        for (size_t q = 0; q < count;)
        {
            // After a kill q stays put, so the particle that now fills the slot is tested too. The
            // loop ends because KillParticle lowers count.
            if (p.agePercent[q] >= 100.0f)
                KillParticle(q, count);
            else
                ++q;
        }
        p.array_resize(count);
    }
    // Also reached with the module disabled, so enter and exit entries do not wait for a later
    // send.
    m_Particles->triggerEvents.Clear();
}

// Types 0 to 3 are inside, outside, enter and exit. A list counts only while its action is
// kCallback; with enter at kKill, type 2 gives 0.
int ParticleSystem::GetSafeTriggerParticlesSize(int type) const
{
    if (type < 0 || type > 3)
        return 0;
    const TriggerModule& trigger = *m_Trigger;
    const int actions[4] = {trigger.inside, trigger.outside, trigger.enter, trigger.exit};
    return actions[type] == TriggerModule::kCallback ? (int)m_Particles->triggerEvents.List(type).size() : 0;
}

int ParticleSystem::GetTriggerParticlesExternal(int type, ParticleSystemParticle* buffer, int count) const
{
    const int n = std::min(count, GetSafeTriggerParticlesSize(type));
    // Counted apart from i so the output has no gaps: indices 3, 12 and 7 with 10 particles left
    // fill two entries and return 2. A negative count writes nothing.
    int written = 0;
    for (int i = 0; i < n; ++i)
    {
        const size_t index = (size_t)m_Particles->triggerEvents.List(type)[i];
        // A handler may have shrunk the storage since the list was made.
        if (index < m_Particles->array_size())
            m_Particles->CopyToArrayAOS(buffer + written++, 1, index);
    }
    return written;
}
