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
    // Whether this player's process pass may prepare the job's graph itself, as the first step of
    // the graph's own work in that pass (`process`, the stage's one callback), with nothing observable
    // moving: asked of every prepare job of a stage before any is handed over. A player that answers
    // yes prepares a job it is handed (DirectorManager::PrepareJob) in that callback, before anything
    // there reads what the preparation writes.
    virtual bool CanTakePreparation(const DirectorJob&, DirectorStageCallback /*process*/) const { return false; }
    virtual void TakePreparation(DirectorJob&) {}
    virtual void SetTimeUpdateMode(DirectorUpdateMode) {}
    virtual DirectorUpdateMode GetTimeUpdateMode() const { return kDirectorUpdateModeGameTime; }
    virtual void SetTime(double time);
    virtual double GetTime() const;
    virtual void Play(Playable* root, MonoObject* playerData);
    virtual void Stop();
    virtual void SetPrepareStage();

    PlayableController* GetController() const { return m_Controller; }
    // Runs the Process traversal of every job (the stage 2 callback of the base player).
    static void OnProcessStage(DirectorJobArray& jobs);

protected:
    PlayableController* m_Controller;
};

void RegisterClass_DirectorPlayer();
