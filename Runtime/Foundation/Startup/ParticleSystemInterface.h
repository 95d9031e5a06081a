#pragma once
// The particle module as the core reaches it: the renderers' update pass first completes the
// particle jobs of the frame. The module installs it with SetIParticleSystem; GetIParticleSystem()
// is null while no particle module is in the player.

class IParticleSystem
{
public:
    virtual ~IParticleSystem() {}
    virtual void SyncJobs() = 0;
};
