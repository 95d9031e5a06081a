#pragma once
// The animation module's provider of the legacy network layer's animation states.
#include "Runtime/Foundation/Startup/AnimationStateNetworkInterface.h"

class AnimationStateNetworkProvider : public IAnimationStateNetworkProvider
{
public:
    int GetNetworkAnimationStateCount(Animation& animation) override;
    void GetNetworkAnimationState(Animation& animation, AnimationStateForNetwork* out, int count) override;
    void SetNetworkAnimationState(Animation& animation, const AnimationStateForNetwork* in, int count) override;
};

// Installed by the animation manager's class set-up and taken away by its clean-up.
void InitializeAnimationStateNetworkProvider();
void CleanupAnimationStateNetworkProvider();
