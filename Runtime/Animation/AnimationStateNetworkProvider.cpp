/*
 * Copies the enabled flag, weight and time of an Animation's states to and from a plain array for
 * the network layer, and installs the one provider object that does it. Entries are matched to
 * states by index alone, so sender and receiver need the same state order.
 */
#include "Runtime/Animation/AnimationStateNetworkProvider.h"

#include <algorithm>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"

namespace
{
// Builds the state list before counting it, then limits the caller's count to it: with 3 states, 5
// gives 3 and -1 gives 0, so the copy loops stay inside the list.
int ClampedCount(Animation& animation, int count)
{
    animation.BuildAnimationStates();
    return std::max(0, std::min(count, (int)animation.GetStateCount()));
}
} // namespace

int AnimationStateNetworkProvider::GetNetworkAnimationStateCount(Animation& animation)
{
    animation.BuildAnimationStates();
    return (int)animation.GetStateCount();
}

void AnimationStateNetworkProvider::GetNetworkAnimationState(Animation& animation, AnimationStateForNetwork* out, int count)
{
    const int n = ClampedCount(animation, count);
    for (int i = 0; i < n; ++i)
    {
        const AnimationState& state = *animation.GetStateAt(i);
        out[i].enabled = state.GetEnabled();
        out[i].weight = state.GetWeight();
        // The unwrapped time keeps the loops already played; it is narrowed from double to float.
        out[i].time = (float)state.GetUnwrappedTime();
    }
}

void AnimationStateNetworkProvider::SetNetworkAnimationState(Animation& animation, const AnimationStateForNetwork* in, int count)
{
    const int n = ClampedCount(animation, count);
    for (int i = 0; i < n; ++i)
    {
        AnimationState& state = *animation.GetStateAt(i);
        state.SetEnabled(in[i].enabled);
        state.SetWeight(in[i].weight);
        state.SetTime(in[i].time);
    }
}

namespace
{
AnimationStateNetworkProvider* s_Provider = nullptr;
}

void InitializeAnimationStateNetworkProvider()
{
    // A repeated call keeps the existing provider and only installs it again.
    if (s_Provider == nullptr)
        s_Provider = OSTRA_NEW(AnimationStateNetworkProvider, kMemAnimation)();
    SetIAnimationStateNetworkProvider(s_Provider);
}

void CleanupAnimationStateNetworkProvider()
{
    // Only the provider made here goes; one another owner installed meanwhile stays.
    if (GetIAnimationStateNetworkProvider() == s_Provider)
        SetIAnimationStateNetworkProvider(nullptr);
    if (s_Provider != nullptr)
        OSTRA_DELETE(s_Provider, kMemAnimation);
    s_Provider = nullptr;
}
