/*
 * Plays a graph by giving its root a controller and, at the update stage, walking the graph of
 * each job to process it. Play makes the controller, sets its clock mode and stage, then binds and
 * starts it; Stop gives it up. m_Controller is null while nothing plays, so Stop and the clock
 * calls check it. The class registration ties the director manager's life to this class.
 */
#include "Runtime/Director/DirectorPlayer.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(DirectorPlayer)

DirectorPlayer::DirectorPlayer(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_Controller(nullptr) {}

DirectorPlayer::~DirectorPlayer()
{
    // Clean-up normally stopped it; a player destroyed without it leaves no controller behind.
    if (m_Controller != nullptr && GetDirectorManagerPtr() != nullptr)
        DirectorPlayer::Stop();
}

void DirectorPlayer::MainThreadCleanup()
{
    if (DirectorManager* manager = GetDirectorManagerPtr())
        manager->RemoveFromManager(this);
    // The qualified name runs this class's own Stop even where a derived player overrides it.
    DirectorPlayer::Stop();
    Super::MainThreadCleanup();
}

void DirectorPlayer::GetStages(dynamic_array<StageDesc>& descs)
{
    StageDesc desc = {&DirectorPlayer::OnProcessStage, kDirectorStageUpdate};
    descs.push_back(desc);
}

void DirectorPlayer::SetTime(double time)
{
    if (m_Controller != nullptr)
        m_Controller->SetTime(time);
}

double DirectorPlayer::GetTime() const
{
    return m_Controller != nullptr ? m_Controller->GetTime() : 0.0;
}

void DirectorPlayer::Play(Playable* root, MonoObject* playerData)
{
    // A second Play replaces the first: the old controller is given up before its pointer is
    // overwritten.
    Stop();
    m_Controller = OSTRA_NEW_ALIGNED(PlayableController, kMemDirector, 16);
    m_Controller->SetTimeUpdateMode(GetTimeUpdateMode());
    SetPrepareStage();
    m_Controller->Bind(root, this, -1, playerData);
    m_Controller->Play();
}

void DirectorPlayer::Stop()
{
    if (m_Controller == nullptr)
        return;
    // The player does not delete the controller itself: it calls Destroy and drops its pointer.
    m_Controller->Destroy();
    m_Controller = nullptr;
}

void DirectorPlayer::SetPrepareStage()
{
    if (m_Controller != nullptr)
        m_Controller->SetPrepareStage(kDirectorStageUpdate);
}

void DirectorPlayer::OnProcessStage(const DirectorJobArray& jobs)
{
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        const DirectorJob& job = jobs[i];
        // The two false arguments mean that play states are not followed and no node is asked
        // whether it may run off the main thread.
        RecursivePlayableTraverser traverser(&RecursivePlayableTraverser::ProcessVisitor, false, false);
        traverser.Traverse(job.controller->GetFrameData(), job.root, nullptr, job.player, job.outputIndex, nullptr, 1.0f);
    }
}

namespace
{
void InitializeDirectorPlayerClass()
{
    CreateDirectorManager();
}

void CleanupDirectorPlayerClass()
{
    DestroyDirectorManager();
}
} // namespace

void RegisterClass_DirectorPlayer()
{
    RegisterInitializeClassCallback(DirectorPlayer::GetClassIDStatic(), &DirectorPlayer::RegisterClass,
                                    &InitializeDirectorPlayerClass, nullptr, &CleanupDirectorPlayerClass);
}
