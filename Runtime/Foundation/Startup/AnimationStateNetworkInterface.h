#pragma once
// How the legacy network layer reads and writes the states of a legacy Animation: one record per
// state, by its place in the component's sorted state list, so that two peers holding the same clips
// address the same states. The animation module installs the provider (ModuleInterfaces.h).
class Animation;

struct AnimationStateForNetwork
{
    bool enabled;
    float weight;
    float time; // the unwrapped time
};

class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() {}
    // Builds the states when they are not built yet.
    virtual int GetNetworkAnimationStateCount(Animation& animation) = 0;
    // The count is the peer's word: only the states the component has are read or written.
    virtual void GetNetworkAnimationState(Animation& animation, AnimationStateForNetwork* out, int count) = 0;
    virtual void SetNetworkAnimationState(Animation& animation, const AnimationStateForNetwork* in, int count) = 0;
};
