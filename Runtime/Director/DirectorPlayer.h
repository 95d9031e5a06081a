#pragma once
// The component that plays a playable graph: playing a root makes a controller that binds it, owns
// its clock and registers with the director. Abstract: its concrete players derive from it.
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"

class DirectorPlayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(DirectorPlayer, Behaviour, 320, true, false)

public:
    DirectorPlayer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~DirectorPlayer() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Align();
    }

    void AddToManager() override {}
    void RemoveFromManager() override {}
    void MainThreadCleanup() override;

    virtual void GetStages(dynamic_array<StageDesc>& descs);
    virtual void PostProcessTopologyChangeMultithreaded(const FrameData&, Playable*, int) {}
    virtual void SetTimeUpdateMode(DirectorUpdateMode) {}
    virtual DirectorUpdateMode GetTimeUpdateMode() const { return kDirectorUpdateModeGameTime; }
    virtual void SetTime(double time);
    virtual double GetTime() const;
    virtual void Play(Playable* root, MonoObject* playerData);
    virtual void Stop();
    virtual void SetPrepareStage();
    // A node this player's controller plays is about to be freed (the controller stops at once):
    // whatever the player keeps of that graph goes now.
    virtual void OnBoundPlayableDestroyed(Playable*) {}

    PlayableController* GetController() const { return m_Controller; }
    // Runs the Process traversal of every job (the stage 2 callback of the base player).
    static void OnProcessStage(const DirectorJobArray& jobs);

protected:
    PlayableController* m_Controller;
};

void RegisterClass_DirectorPlayer();
