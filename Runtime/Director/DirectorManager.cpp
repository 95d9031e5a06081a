#include "Runtime/Director/DirectorManager.h"

#include <algorithm>

#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/RuntimeStatic.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"

ConnectionPool DirectorManager::m_ConnectionPool;
MutexLockedStack* DirectorManager::m_HNodefreeList = nullptr;
MutexLockedStack* DirectorManager::m_PlayablesBeingRemoved = nullptr;
MutexLockedStack* DirectorManager::m_PlayableControllersScheduledForAdd = nullptr;
MutexLockedStack* DirectorManager::m_PlayableControllersScheduledForRemoval = nullptr;
int DirectorManager::m_NextUniqueId = 0;
float DirectorManager::m_DeltaTime = 0.0f;
float DirectorManager::m_DspTime = 0.0f;
float DirectorManager::m_UnscaledDeltaTime = 0.0f;
float DirectorManager::m_FixedDeltaTime = 0.0f;
int DirectorManager::m_PendingAdds = 0;
int DirectorManager::m_PendingRemovals = 0;
int DirectorManager::m_PendingDestructions = 0;

namespace
{
RuntimeStatic<DirectorManager> s_DirectorManager(kMemDirector);
// The instance from the start of its constructor to the end of its destructor: its own clean-up
// destroys nodes and controllers, which reach it through GetDirectorManagerPtr.
DirectorManager* s_LiveManager = nullptr;
DirectorTimeSource s_TimeSource = nullptr;

DirectorFrameTimes ReadTimes()
{
    DirectorFrameTimes times = {0.0f, 0.0, 0.0f, 1.0f};
    if (s_TimeSource != nullptr)
        s_TimeSource(times);
    return times;
}

AtomicNode* NewStackNode(void* payload)
{
    AtomicNode* node = OSTRA_NEW(AtomicNode, kMemDirector);
    node->_next = nullptr;
    node->data[0] = payload;
    node->data[1] = nullptr;
    node->data[2] = nullptr;
    return node;
}

void* TakeStackNode(AtomicNode* node)
{
    void* payload = node->data[0];
    OSTRA_DELETE(node, kMemDirector);
    return payload;
}

// The count goes up after the push, so a reader that sees 0 may miss a push still under way on
// another thread: that item waits for the next stage, as it would had it come a moment later.
void PushPending(MutexLockedStack* stack, int& pending, void* payload)
{
    stack->Push(NewStackNode(payload));
    __atomic_add_fetch(&pending, 1, __ATOMIC_RELEASE);
}

bool AnyPending(const MutexLockedStack* stack, const int& pending)
{
    return stack != nullptr && __atomic_load_n(&pending, __ATOMIC_ACQUIRE) != 0;
}

// Pops while the stack holds anything (the count only gates the first look). The count may dip
// below 0 for a moment when a pop overtakes another thread's add; that add brings it back.
AtomicNode* PopPending(MutexLockedStack* stack, int& pending)
{
    AtomicNode* node = stack->Pop();
    if (node != nullptr)
        __atomic_sub_fetch(&pending, 1, __ATOMIC_RELAXED);
    return node;
}

void StageHook(DirectorStage stage)
{
    if (DirectorManager* manager = GetDirectorManagerPtr())
        manager->ExecuteStage(stage);
}
void Stage0() { StageHook(kDirectorStageFixedUpdate); }
void Stage1() { StageHook(kDirectorStageFixedUpdatePostPhysics); }
void Stage2() { StageHook(kDirectorStageUpdate); }
void Stage3() { StageHook(kDirectorStagePreLateUpdate); }
void Stage4() { StageHook(kDirectorStagePreLateUpdatePostAnimation); }
void Stage5() { StageHook(kDirectorStagePostLateUpdate); }
void Stage6() { StageHook(kDirectorStageUnused); }
void AdvanceTimeHook()
{
    if (DirectorManager* manager = GetDirectorManagerPtr())
        manager->OnAdvanceTime();
}
void FixedAdvanceTimeHook()
{
    if (DirectorManager* manager = GetDirectorManagerPtr())
        manager->OnFixedAdvanceTime();
}
void ExitPlayModeHook()
{
    if (DirectorManager* manager = GetDirectorManagerPtr())
        manager->OnExitPlayMode();
}
void CleanupAllObjectsHook()
{
    if (DirectorManager* manager = GetDirectorManagerPtr())
        manager->DestroyAll();
}

struct HookSlot
{
    int slot;
    PlayerLoopCallbacks::Callback callback;
};
const HookSlot kHooks[] = {
    {PlayerLoopCallbacks::kEarlyUpdateDirectorAdvanceTime, &AdvanceTimeHook},
    {PlayerLoopCallbacks::kFixedUpdateDirectorFixedAdvanceTime, &FixedAdvanceTimeHook},
    {PlayerLoopCallbacks::kFixedUpdateDirectorStage0, &Stage0},
    {PlayerLoopCallbacks::kFixedUpdateDirectorStage1, &Stage1},
    {PlayerLoopCallbacks::kUpdateDirectorStage2, &Stage2},
    {PlayerLoopCallbacks::kPreLateUpdateDirectorStage3, &Stage3},
    {PlayerLoopCallbacks::kPreLateUpdateDirectorStage4, &Stage4},
    {PlayerLoopCallbacks::kPostLateUpdateDirectorStage5, &Stage5},
    {PlayerLoopCallbacks::kPostLateUpdateDirectorStage6, &Stage6},
};
} // namespace

void LogDirectorError(const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, 1, 0);
}

void SetDirectorTimeSource(DirectorTimeSource source)
{
    s_TimeSource = source;
}

DirectorTimeSource GetDirectorTimeSource()
{
    return s_TimeSource;
}

DirectorManager& GetDirectorManager()
{
    return s_LiveManager != nullptr ? *s_LiveManager : *s_DirectorManager;
}

DirectorManager* GetDirectorManagerPtr()
{
    return s_LiveManager;
}

void CreateDirectorManager()
{
    s_DirectorManager.EnsureInitialized();
}

void DestroyDirectorManager()
{
    s_DirectorManager.Destroy();
}

// ---- playable controller -----------------------------------------------------------------------

PlayableController::PlayableController()
    : m_FrameData(), m_TimeUpdateMode(kDirectorUpdateModeDSPClock), m_Players(kMemDirector), m_Playables(kMemDirector),
      m_TopologyHashes(kMemDirector), m_OutputIndices(kMemDirector), m_PrepareStage(kDirectorStageUpdate),
      m_Playing(false), m_Destroyed(false), m_PlayerDataHandle(0)
{
    GetDirectorManager().m_Controllers.push_back(this);
}

PlayableController::~PlayableController()
{
    if (m_PlayerDataHandle != 0)
        scripting_gchandle_free(m_PlayerDataHandle);
    if (DirectorManager* manager = GetDirectorManagerPtr())
    {
        dynamic_array<PlayableController*>& all = manager->m_Controllers;
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == this)
            {
                all[i] = all.back();
                all.pop_back();
                break;
            }
    }
}

void PlayableController::Bind(Playable* root, DirectorPlayer* player, int outputIndex, MonoObject* playerData)
{
    if (root == nullptr)
    {
        LogDirectorError("The playable you are trying to bind is null.");
        return;
    }
    if (player == nullptr)
    {
        LogDirectorError("The player you are trying to bind is null.");
        return;
    }
    m_Players.push_back(player);
    if (outputIndex < 0)
        outputIndex = root->GetOutputCount() - 1;
    m_OutputIndices.push_back(outputIndex);
    m_Playables.push_back(root);
    m_FrameData.frameId = 0;
    if (m_PlayerDataHandle != 0)
        scripting_gchandle_free(m_PlayerDataHandle);
    m_PlayerDataHandle = playerData != nullptr ? scripting_gchandle_new(playerData) : 0;
    RecursivePlayableTraverser traverser(&RecursivePlayableTraverser::PrepareFrameVisitor, true);
    traverser.Traverse(m_FrameData, root, nullptr, nullptr, 0, nullptr, 1.0f);
    m_FrameData.multithreadable = traverser.IsMultithreadable();
    m_TopologyHashes.push_back(traverser.GetTopologyHash());
}

void PlayableController::GetBindingInfo(dynamic_array<DirectorPlayer*>& players, dynamic_array<Playable*>& playables,
                                        dynamic_array<int>& outputIndices) const
{
    players.assign(m_Players.begin(), m_Players.end());
    playables.assign(m_Playables.begin(), m_Playables.end());
    outputIndices.assign(m_OutputIndices.begin(), m_OutputIndices.end());
}

void PlayableController::Play()
{
    if (m_Playing)
        return;
    m_FrameData.playerData = m_PlayerDataHandle != 0 ? scripting_gchandle_get_target(m_PlayerDataHandle) : nullptr;
    if (m_TimeUpdateMode != kDirectorUpdateModeManual)
        GetDirectorManager().ScheduleForAdd(this);
    m_Playing = true;
}

void PlayableController::Stop()
{
    if (!m_Playing)
        return;
    GetDirectorManager().ScheduleForRemoval(this);
    m_Playing = false;
}

void PlayableController::Destroy()
{
    m_Destroyed = true;
    if (m_PlayerDataHandle != 0)
        scripting_gchandle_free(m_PlayerDataHandle);
    m_PlayerDataHandle = 0;
    m_FrameData.playerData = nullptr;
    if (m_Playing)
        Stop();
    else
        // A controller that never played (or was stopped) still has to be freed by a removal.
        GetDirectorManager().ScheduleForRemoval(this);
}

void PlayableController::SetTimeUpdateMode(DirectorUpdateMode mode)
{
    if (mode == kDirectorUpdateModeManual)
        GetDirectorManager().RemoveFromManager(this);
    m_TimeUpdateMode = mode;
}

void PlayableController::SetPrepareStage(DirectorStage stage)
{
    if (m_Playing || stage == m_PrepareStage)
        return;
    m_PrepareStage = stage;
}

void PlayableController::Tick(float dt)
{
    m_FrameData.flags = 0;
    m_FrameData.timeScale = ReadTimes().timeScale;
    m_FrameData.lastTime = m_FrameData.time;
    m_FrameData.frameId += 1;
    m_FrameData.time = m_FrameData.time + (double)dt;
}

uint64_t PlayableController::PrepareFrame(Playable* root, uint64_t& hash)
{
    // Where the graph runs was settled when it was bound.
    RecursivePlayableTraverser traverser(&RecursivePlayableTraverser::PrepareFrameVisitor, true, false);
    traverser.Traverse(m_FrameData, root, nullptr, nullptr, 0, nullptr, 1.0f);
    hash = traverser.GetTopologyHash();
    return hash;
}

uint64_t PlayableController::PrepareFrame(Playable* root, uint64_t& hash, PrepareWalkMemo& memo)
{
    RecursivePlayableTraverser traverser(&RecursivePlayableTraverser::PrepareFrameVisitor, true, false);
    traverser.TraverseFramePreparation(m_FrameData, root, memo);
    hash = traverser.GetTopologyHash();
    return hash;
}

bool PlayableController::DoesPlayableExists(const Playable* playable) const
{
    for (size_t i = 0; i < m_Playables.size(); ++i)
        if (m_Playables[i] == playable)
            return true;
    return false;
}

// ---- traversal ---------------------------------------------------------------------------------

void RecursivePlayableTraverser::PrepareFrameVisitor(Playable& node, FrameData& frameData, Playable* parent,
                                                     DirectorPlayer*, int, void*)
{
    node.PrepareFrame(frameData, parent);
}

void RecursivePlayableTraverser::ProcessVisitor(Playable& node, FrameData& frameData, Playable*,
                                                DirectorPlayer* player, int outputIndex, void* userData)
{
    node.Process(outputIndex, frameData, player, userData);
}

namespace
{
// The two walks the engine makes call their visitor directly; any other walk calls it through its pointer.
struct PrepareFrameCall
{
    template<class Walk>
    static void Call(RecursivePlayableTraverser::Visitor, const Walk& walk, Playable& node, Playable* parent)
    {
        node.PrepareFrame(*walk.frameData, parent);
    }
};

struct ProcessCall
{
    template<class Walk>
    static void Call(RecursivePlayableTraverser::Visitor, const Walk& walk, Playable& node, Playable*)
    {
        node.Process(walk.outputIndex, *walk.frameData, walk.player, walk.userData);
    }
};

struct VisitorCall
{
    template<class Walk>
    static void Call(RecursivePlayableTraverser::Visitor visitor, const Walk& walk, Playable& node, Playable* parent)
    {
        visitor(node, *walk.frameData, parent, walk.player, walk.outputIndex, walk.userData);
    }
};
} // namespace

void RecursivePlayableTraverser::Traverse(FrameData& frameData, Playable* node, Playable* parent,
                                          DirectorPlayer* player, int outputIndex, void* userData, float weight)
{
    if (node == nullptr)
        return;
    if (parent == nullptr)
    {
        m_Multithreadable = true;
        m_TopologyHash = 0;
    }
    const Walk walk = {&frameData, player, outputIndex, userData};
    uint64_t hash;
    if (m_Visitor == &PrepareFrameVisitor && m_FollowPlaying)
        hash = m_TrackMultithreadable ? Visit<PrepareFrameCall, true, true>(walk, node, parent, weight, 0)
                                      : Visit<PrepareFrameCall, true, false>(walk, node, parent, weight, 0);
    else if (m_Visitor == &ProcessVisitor && !m_FollowPlaying)
        hash = m_TrackMultithreadable ? Visit<ProcessCall, false, true>(walk, node, parent, weight, 0)
                                      : Visit<ProcessCall, false, false>(walk, node, parent, weight, 0);
    else if (m_FollowPlaying)
        hash = Visit<VisitorCall, true, true>(walk, node, parent, weight, 0);
    else
        hash = Visit<VisitorCall, false, true>(walk, node, parent, weight, 0);
    m_TopologyHash ^= hash;
}

void RecursivePlayableTraverser::TraverseFramePreparation(FrameData& frameData, Playable* root, PrepareWalkMemo& memo)
{
    m_Multithreadable = true;
    m_TopologyHash = 0;
    if (root == nullptr)
        return;
    const Walk walk = {&frameData, nullptr, 0, nullptr};
    // As Visit does at the root (weight 1); the counts are read after the root's own call, which may
    // change the graph.
    root->PrepareFrame(frameData, nullptr);
    if (root->GetInputCount() == 0)
        return;
    const uint64_t shapeCount = Playable::GetShapeChangeCount();
    const uint64_t playStateCount = Playable::GetPlayStateChangeCount();
    if (memo.root == root && memo.shapeCount == shapeCount && memo.playStateCount == playStateCount)
    {
        m_TopologyHash = memo.plain ? memo.hash : VisitInputs<PrepareFrameCall, true, false>(walk, root, 1.0f, 0);
        return;
    }
    m_Plain = true;
    const uint64_t hash = VisitInputs<PrepareFrameCall, true, false, true>(walk, root, 1.0f, 0);
    m_TopologyHash = hash;
    // Kept with the counts read before the walk: a change made meanwhile (a callback, another
    // thread's graph) moves them, and the next frame walks again.
    memo.root = root;
    memo.shapeCount = shapeCount;
    memo.playStateCount = playStateCount;
    memo.hash = hash;
    memo.plain = m_Plain;
}

// Inline into the loop over a parent's inputs, so that a leaf (most nodes of a tree) costs no call
// of its own.
template<class Call, bool kFollowPlaying, bool kTrack, bool kNotePlain>
__attribute__((always_inline)) inline uint64_t RecursivePlayableTraverser::Visit(const Walk& walk, Playable* node,
                                                                                 Playable* parent, float weight, int depth)
{
    if (kTrack && m_Multithreadable && !node->IsMultithreadable())
        m_Multithreadable = false;
    if (weight > 0.0f)
        Call::Call(m_Visitor, walk, *node, parent);
    // Connect refuses cycles; a depth bound keeps a graph that still has one from running away.
    // The count is read after the visit: a callback may connect or disconnect.
    if (depth >= 4096 || node->GetInputCount() == 0)
        return 0;
    return VisitInputs<Call, kFollowPlaying, kTrack, kNotePlain>(walk, node, weight, depth);
}

template<class Call, bool kFollowPlaying, bool kTrack, bool kNotePlain>
uint64_t RecursivePlayableTraverser::VisitInputs(const Walk& walk, Playable* node, float weight, int depth)
{
    // The hash is a xor over every input port, so each subtree's share is summed apart and the order
    // of the walk does not change it.
    //
    // A callback may connect or disconnect. The count is read again for each input (a predicted loop
    // branch waits on it); the port array is held in a local and compared after each input, so that
    // the next input's load waits on a predicted branch, not on the reload of the node's array.
    const PortConnection* ports = node->GetInputPorts();
    uint64_t hash = 0;
    for (int k = 1; k <= node->GetInputCount(); ++k)
    {
        Playable* input = ports[k - 1].playable;
        if (input != nullptr)
        {
            uint64_t mixed = (uint64_t)(uintptr_t)input * 0x106689D45497FDB5ull;
            int r = k & 63;
            mixed = r == 0 ? mixed : (mixed << r) | (mixed >> (64 - r));
            hash ^= mixed;
            float portWeight = ports[k - 1].weight;
            bool descend = kFollowPlaying ? input->GetPlayState() == kPlayStatePlaying : portWeight > 0.0f;
            if (kNotePlain && m_Plain)
            {
                // The play state asked must be one the play state count follows, and a node
                // prepared must do nothing there.
                const uint32_t traits = input->GetPrepareWalkTraits();
                if ((traits & Playable::kPrepareWalkPlainPlayState) == 0 ||
                    (descend && ((traits & Playable::kPrepareWalkPlainPrepare) == 0 || !input->HasNoScript())))
                    m_Plain = false;
            }
            if (descend)
                hash ^= Visit<Call, kFollowPlaying, kTrack, kNotePlain>(walk, input, node, weight * portWeight, depth + 1);
        }
        const PortConnection* now = node->GetInputPorts();
        if (__builtin_expect(now != ports, 0))
        {
            if (kNotePlain)
                m_Plain = false;
            ports = now;
            // Keeps the compiler from folding the check into a plain reload.
            __asm__("" : "+r"(ports));
        }
    }
    return hash;
}

// ---- the manager -------------------------------------------------------------------------------

DirectorManager::DirectorManager() : m_AdvanceJobs(kMemDirector), m_FixedAdvanceJobs(kMemDirector),
    m_Methods(kMemDirector), m_LivePlayables(kMemDirector), m_Controllers(kMemDirector), m_InStage(false)
{
    s_LiveManager = this;
    for (int s = 0; s < kDirectorStageCount; ++s)
    {
        m_MultithreadedPrepareJobs[s].set_memory_label(kMemDirector);
        m_MainThreadPrepareJobs[s].set_memory_label(kMemDirector);
    }
    InitializeClass();
}

DirectorManager::~DirectorManager()
{
    DestroyAll();
    StopScheduledPlayableControllers();
    CleanupClass();
    s_LiveManager = nullptr;
}

void DirectorManager::InitializeClass()
{
    for (const HookSlot& hook : kHooks)
        gPlayerLoopCallbacks.slots[hook.slot] = hook.callback;
    CallbackArray& exitPlayMode = GlobalCallbacks::Get().exitPlayMode;
    if (!exitPlayMode.IsRegistered(&ExitPlayModeHook) && !exitPlayMode.Register(&ExitPlayModeHook))
        LogDirectorError("Callback registration failed. Increase kMaxCallback.");
    CallbackArray& cleanup = GlobalCallbacks::Get().cleanupAllObjects;
    if (!cleanup.IsRegistered(&CleanupAllObjectsHook))
        cleanup.Register(&CleanupAllObjectsHook);
    m_ConnectionPool.InitializePool(4, 1.0f);
    m_PlayableControllersScheduledForRemoval = CreateMutexLockedStack();
    m_PlayableControllersScheduledForAdd = CreateMutexLockedStack();
    m_PlayablesBeingRemoved = CreateMutexLockedStack();
    m_PendingAdds = m_PendingRemovals = m_PendingDestructions = 0;
    m_HNodefreeList = CreateMutexLockedStack();
    HNode* made[128];
    for (HNode*& node : made)
        node = CreateNode();
    for (HNode* node : made)
        FreeNode(node);
    m_InStage = false;
    m_NextUniqueId = 0;
}

void DirectorManager::CleanupClass()
{
    for (const HookSlot& hook : kHooks)
        if (gPlayerLoopCallbacks.slots[hook.slot] == hook.callback)
            gPlayerLoopCallbacks.slots[hook.slot] = nullptr;
    GlobalCallbacks::Get().exitPlayMode.Unregister(&ExitPlayModeHook);
    GlobalCallbacks::Get().cleanupAllObjects.Unregister(&CleanupAllObjectsHook);
    m_ConnectionPool.Destruct();
    DestroyMutexLockedStack(m_PlayableControllersScheduledForRemoval);
    DestroyMutexLockedStack(m_PlayableControllersScheduledForAdd);
    DestroyMutexLockedStack(m_PlayablesBeingRemoved);
    m_PlayableControllersScheduledForRemoval = m_PlayableControllersScheduledForAdd = m_PlayablesBeingRemoved = nullptr;
    m_PendingAdds = m_PendingRemovals = m_PendingDestructions = 0;
    while (AtomicNode* node = m_HNodefreeList->Pop())
    {
        HNode* handleNode = reinterpret_cast<HNode*>(node);
        OSTRA_DELETE(handleNode, kMemDirector);
    }
    DestroyMutexLockedStack(m_HNodefreeList);
    m_HNodefreeList = nullptr;
}

void DirectorManager::OnExitPlayMode()
{
    StopScheduledPlayableControllers();
    DestroyPendingPlayables();
    m_ClassToMethodIndex.clear();
    m_Methods.clear();
}

void DirectorManager::DestroyAll()
{
    // Players stop their controllers in their own clean-up; what is left here no player holds.
    // Pending adds and removals go first: their nodes name controllers freed below.
    if (m_PlayableControllersScheduledForAdd != nullptr)
        while (AtomicNode* node = PopPending(m_PlayableControllersScheduledForAdd, m_PendingAdds))
            TakeStackNode(node);
    StopScheduledPlayableControllers();
    while (!m_Controllers.empty())
    {
        PlayableController* controller = m_Controllers.back();
        RemoveFromManager(controller);
        controller->m_Playing = false;
        controller->m_Destroyed = true;
        FreeController(controller);
    }
    DestroyPendingPlayables();
    while (!m_LivePlayables.empty())
    {
        Playable* playable = m_LivePlayables.back();
        ScheduleForDestruction(playable);
        DestroyPendingPlayables();
        // A node that could not be scheduled (already scheduled elsewhere) is still freed.
        if (!m_LivePlayables.empty() && m_LivePlayables.back() == playable)
            DestroyPlayableNow(playable);
    }
    m_ClassToMethodIndex.clear();
    m_Methods.clear();
}

void DirectorManager::FreeController(PlayableController* controller)
{
    OSTRA_DELETE(controller, kMemDirector);
}

void DirectorManager::ScheduleForAdd(PlayableController* controller)
{
    if (!m_InStage)
        AddToManager(controller);
    else
        PushPending(m_PlayableControllersScheduledForAdd, m_PendingAdds, controller);
}

void DirectorManager::ScheduleForRemoval(PlayableController* controller)
{
    PushPending(m_PlayableControllersScheduledForRemoval, m_PendingRemovals, controller);
}

namespace
{
// Before an edit of a group a callback is walking: the walked storage goes to the walking stage,
// which keeps it until the callback returns, and the group goes on with a copy of its own.
void CopyWalkedJobsBeforeEdit(ProcessFrameJobGroup& group)
{
    if (group.walkedStorage == nullptr)
        return;
    group.walkedStorage->swap(group.jobs);
    group.jobs.assign(group.walkedStorage->begin(), group.walkedStorage->end());
    group.walkedStorage = nullptr;
}
} // namespace

void DirectorManager::AddToManager(PlayableController* controller)
{
    AdvanceTimeJob advance = {controller};
    DirectorStage stage = controller->GetPrepareStage();
    if (stage == kDirectorStageFixedUpdate)
        m_FixedAdvanceJobs.push_back(advance);
    else
        m_AdvanceJobs.push_back(advance);
    const dynamic_array<DirectorPlayer*>& players = controller->GetPlayers();
    for (size_t i = 0; i < players.size(); ++i)
    {
        DirectorJob job = {controller, players[i], controller->GetOutputIndices()[i], controller->GetPlayables()[i],
                           controller->GetTopologyHashes()[i]};
        if (controller->GetFrameData().multithreadable)
            m_MultithreadedPrepareJobs[stage].push_back(job);
        else
            m_MainThreadPrepareJobs[stage].push_back(job);
        dynamic_array<StageDesc> descs(kMemTempAlloc);
        players[i]->GetStages(descs);
        for (const StageDesc& desc : descs)
        {
            if (desc.stage < 0 || desc.stage >= kDirectorStageCount)
                continue;
            std::vector<ProcessFrameJobGroup>& groups = m_ProcessGroups[desc.stage];
            ProcessFrameJobGroup* group = nullptr;
            for (size_t g = groups.size(); g-- > 0;)
                if (groups[g].callback == desc.callback)
                {
                    group = &groups[g];
                    break;
                }
            if (group == nullptr)
            {
                groups.push_back(ProcessFrameJobGroup());
                group = &groups.back();
                group->callback = desc.callback;
                group->takesPreparation = desc.takesPreparation;
                group->jobs.set_memory_label(kMemDirector);
            }
            DirectorJob processJob = {controller, players[i], job.outputIndex, job.root, 0};
            CopyWalkedJobsBeforeEdit(*group);
            group->jobs.push_back(processJob);
        }
    }
}

namespace
{
bool RemoveAdvanceJob(dynamic_array<AdvanceTimeJob>& jobs, PlayableController* controller)
{
    bool found = false;
    for (size_t i = 0; i < jobs.size();)
        if (jobs[i].controller == controller)
        {
            jobs[i] = jobs.back();
            jobs.pop_back();
            found = true;
        }
        else
            ++i;
    return found;
}
} // namespace

void DirectorManager::RemoveControllerFromArray(DirectorJobArray& jobs, PlayableController* controller)
{
    for (size_t i = 0; i < jobs.size();)
        if (jobs[i].controller == controller)
        {
            jobs[i] = jobs.back();
            jobs.pop_back();
        }
        else
            ++i;
}

void DirectorManager::RemoveControllerFromArray(std::vector<ProcessFrameJobGroup>& groups, PlayableController* controller)
{
    for (ProcessFrameJobGroup& group : groups)
    {
        // A walked group is copied only when the controller is in it.
        if (group.walkedStorage != nullptr &&
            std::none_of(group.jobs.begin(), group.jobs.end(), [controller](const DirectorJob& job) { return job.controller == controller; }))
            continue;
        CopyWalkedJobsBeforeEdit(group);
        RemoveControllerFromArray(group.jobs, controller);
    }
}

void DirectorManager::RemoveFromManager(PlayableController* controller)
{
    bool inFrame = RemoveAdvanceJob(m_AdvanceJobs, controller);
    bool inFixed = RemoveAdvanceJob(m_FixedAdvanceJobs, controller);
    if (!inFrame && !inFixed)
        return;
    DirectorStage stage = controller->GetPrepareStage();
    RemoveControllerFromArray(m_MultithreadedPrepareJobs[stage], controller);
    RemoveControllerFromArray(m_MainThreadPrepareJobs[stage], controller);
    ++m_PrepareJobRemovals;
    for (int s = 0; s < kDirectorStageCount; ++s)
        RemoveControllerFromArray(m_ProcessGroups[s], controller);
}

void DirectorManager::RemoveFromManager(DirectorPlayer* player)
{
    dynamic_array<PlayableController*> found(kMemTempAlloc);
    for (dynamic_array<AdvanceTimeJob>* jobs : {&m_AdvanceJobs, &m_FixedAdvanceJobs})
        for (const AdvanceTimeJob& job : *jobs)
            if (job.controller->GetPlayers().size() == 1 && job.controller->GetPlayers()[0] == player)
                found.push_back(job.controller);
    for (PlayableController* controller : found)
        RemoveFromManager(controller);
}

void DirectorManager::AddScheduledPlayableControllers()
{
    if (!AnyPending(m_PlayableControllersScheduledForAdd, m_PendingAdds))
        return;
    while (AtomicNode* node = PopPending(m_PlayableControllersScheduledForAdd, m_PendingAdds))
    {
        PlayableController* controller = static_cast<PlayableController*>(TakeStackNode(node));
        // A controller destroyed before its add came round is freed by its removal.
        if (!controller->IsDestroyed())
            AddToManager(controller);
    }
}

void DirectorManager::StopScheduledPlayableControllers()
{
    if (!AnyPending(m_PlayableControllersScheduledForRemoval, m_PendingRemovals))
        return;
    dynamic_array<PlayableController*> freed(kMemTempAlloc);
    while (AtomicNode* node = PopPending(m_PlayableControllersScheduledForRemoval, m_PendingRemovals))
    {
        PlayableController* controller = static_cast<PlayableController*>(TakeStackNode(node));
        if (std::find(freed.begin(), freed.end(), controller) != freed.end())
            continue; // removed twice before one stage: freed once
        RemoveFromManager(controller);
        if (controller->IsDestroyed())
        {
            freed.push_back(controller);
            FreeController(controller);
        }
    }
}

namespace
{
// The lines of a controller its tick and its preparation read (the frame data and the clock's
// mode, at its front; a 16-byte aligned record may start late in a line).
inline void AskForController(const PlayableController* controller)
{
    __builtin_prefetch(controller);
    __builtin_prefetch(reinterpret_cast<const char*>(controller) + 63);
}

// How many controllers ahead a tick asks for: a tick is a few stores, a miss much longer.
const unsigned kTickLookAhead = 4;
} // namespace

void DirectorManager::AdvanceTimeFunc(void* userData, unsigned index)
{
    const JobSpan<AdvanceTimeJob>& span = *static_cast<const JobSpan<AdvanceTimeJob>*>(userData);
    if (index + kTickLookAhead < span.count)
        AskForController(span.jobs[index + kTickLookAhead].controller);
    PlayableController* controller = span.jobs[index].controller;
    float dt = 0.0f;
    switch (controller->GetTimeUpdateMode())
    {
        case kDirectorUpdateModeDSPClock: dt = m_DspTime; break;
        case kDirectorUpdateModeGameTime: dt = m_DeltaTime; break;
        case kDirectorUpdateModeUnscaledGameTime: dt = m_UnscaledDeltaTime; break;
        default: break;
    }
    controller->Tick(dt);
}

void DirectorManager::FixedAdvanceTimeFunc(void* userData, unsigned index)
{
    const JobSpan<AdvanceTimeJob>& span = *static_cast<const JobSpan<AdvanceTimeJob>*>(userData);
    if (index + kTickLookAhead < span.count)
        AskForController(span.jobs[index + kTickLookAhead].controller);
    span.jobs[index].controller->Tick(m_FixedDeltaTime);
}

void DirectorManager::OnAdvanceTime()
{
    m_ConnectionPool.GrowEmptyBuckets();
    if (m_AdvanceJobs.empty())
        return;
    DirectorFrameTimes times = ReadTimes();
    m_DeltaTime = times.deltaTime;
    m_DspTime = times.deltaTime;
    m_UnscaledDeltaTime = (float)times.unscaledDeltaTime;
    JobSpan<AdvanceTimeJob> span = {m_AdvanceJobs.data(), (unsigned)m_AdvanceJobs.size()};
    for (unsigned i = 0; i < span.count && i < kTickLookAhead; ++i)
        AskForController(span.jobs[i].controller);
    JobFence fence;
    ScheduleJobForEachInternal(fence, &AdvanceTimeFunc, &span, span.count, nullptr);
    SyncFence(fence);
}

void DirectorManager::OnFixedAdvanceTime()
{
    if (m_FixedAdvanceJobs.empty())
        return;
    m_FixedDeltaTime = ReadTimes().fixedDeltaTime;
    JobSpan<AdvanceTimeJob> span = {m_FixedAdvanceJobs.data(), (unsigned)m_FixedAdvanceJobs.size()};
    for (unsigned i = 0; i < span.count && i < kTickLookAhead; ++i)
        AskForController(span.jobs[i].controller);
    for (unsigned i = 0; i < span.count; ++i)
        FixedAdvanceTimeFunc(&span, i);
}

void DirectorManager::PrepareFrameFunc(void* userData, unsigned index)
{
    const JobSpan<DirectorJob>& span = *static_cast<const JobSpan<DirectorJob>*>(userData);
    // The next graph's controller and root node come in while this graph is walked.
    if (index + 1 < span.count)
    {
        AskForController(span.jobs[index + 1].controller);
        __builtin_prefetch(span.jobs[index + 1].root);
    }
    PrepareJob(span.jobs[index]);
}

void DirectorManager::PrepareJob(DirectorJob& job)
{
    uint64_t hash = 0;
    job.controller->PrepareFrame(job.root, hash, job.below);
    if (hash != job.topologyHash)
    {
        job.controller->GetFrameData().flags |= FrameData::kTopologyChanged;
        job.player->PostProcessTopologyChangeMultithreaded(job.controller->GetFrameData(), job.root, job.outputIndex);
        job.topologyHash = hash;
    }
}

void DirectorManager::PrepareMainThreadJob(DirectorJobArray& jobs, size_t index)
{
    const uint32_t removals = m_PrepareJobRemovals;
    DirectorJob& job = jobs[index];
    PlayableController* controller = job.controller;
    DirectorPlayer* player = job.player;
    Playable* root = job.root;
    const int outputIndex = job.outputIndex;
    // Walked on a copy: a removal inside the walk moves another job into this slot.
    PrepareWalkMemo memo = job.below;
    uint64_t hash = 0;
    controller->PrepareFrame(root, hash, memo);
    DirectorJob* live = &jobs[index];
    if (m_PrepareJobRemovals != removals)
    {
        live = nullptr;
        for (DirectorJob& candidate : jobs)
            if (candidate.controller == controller && candidate.player == player && candidate.root == root &&
                candidate.outputIndex == outputIndex)
            {
                live = &candidate;
                break;
            }
        // Taken out of the stage by its own preparation: nothing is reported for it.
        if (live == nullptr)
            return;
    }
    live->below = memo;
    if (hash != live->topologyHash)
    {
        controller->GetFrameData().flags |= FrameData::kTopologyChanged;
        player->PostProcessTopologyChangeMultithreaded(controller->GetFrameData(), root, outputIndex);
        live->topologyHash = hash;
    }
}

uint32_t DirectorManager::s_LeavePreparationFromJobs = 512;

// Inline into the stage run, as it was written there: a frame runs it for most stages.
__attribute__((always_inline)) inline void DirectorManager::PrepareStageGraphs(DirectorStage stage)
{
    JobFence fence;
    DirectorJobArray& threaded = m_MultithreadedPrepareJobs[stage];
    JobSpan<DirectorJob> span = {threaded.data(), (unsigned)threaded.size()};
    if (span.count != 0)
    {
        AskForController(span.jobs[0].controller);
        __builtin_prefetch(span.jobs[0].root);
        ScheduleJobForEachInternal(fence, &PrepareFrameFunc, &span, span.count, nullptr);
    }
    // Script callbacks may take jobs out of this array (a Play inside PrepareFrame is deferred, but a
    // removal is not): the last job then moves into the removed one's place, so after a removal the
    // array is looked through again from the start, past the jobs this run has stamped.
    DirectorJobArray& mainThread = m_MainThreadPrepareJobs[stage];
    // 0 is a new job's stamp.
    if (++m_PrepareStamp == 0)
        ++m_PrepareStamp;
    const uint32_t stamp = m_PrepareStamp;
    for (size_t i = 0; i < mainThread.size();)
    {
        if (mainThread[i].preparedStamp == stamp)
        {
            ++i;
            continue;
        }
        mainThread[i].preparedStamp = stamp;
        const uint32_t removals = m_PrepareJobRemovals;
        PrepareMainThreadJob(mainThread, i);
        i = m_PrepareJobRemovals == removals ? i + 1 : 0;
    }
    SyncFence(fence);
}

int DirectorManager::LeftStage(const DirectorJobArray& handed) const
{
    if (m_PreparationsLeft == 0 || handed.empty())
        return -1;
    for (int s = 0; s < kDirectorStageCount; ++s)
        if (m_PreparationLeft[s] && m_MultithreadedPrepareJobs[s].size() == handed.size() &&
            m_MultithreadedPrepareJobs[s][0].player == handed[0].player)
            return s;
    return -1;
}

DirectorJob* DirectorManager::FindLeftPreparations(const DirectorJobArray& handed) const
{
    const int stage = LeftStage(handed);
    return stage >= 0 ? const_cast<DirectorJob*>(m_MultithreadedPrepareJobs[stage].data()) : nullptr;
}

void DirectorManager::EndLeftPreparation(int stage)
{
    m_PreparationLeft[stage] = false;
    --m_PreparationsLeft;
}

void DirectorManager::TakeLeftPreparations(const DirectorJobArray& handed)
{
    const int stage = LeftStage(handed);
    if (stage < 0)
        return;
    EndLeftPreparation(stage);
    ++m_StagesPreparedByPlayers;
}

void DirectorManager::PrepareLeftGraphs(const DirectorJobArray& handed)
{
    const int stage = LeftStage(handed);
    if (stage < 0)
        return;
    EndLeftPreparation(stage);
    PrepareStageGraphs((DirectorStage)stage);
}

void DirectorManager::ExecuteStage(DirectorStage stage)
{
    AddScheduledPlayableControllers();
    // Asked here: the removal's own frame is set up before its check.
    if (AnyPending(m_PlayableControllersScheduledForRemoval, m_PendingRemovals))
        StopScheduledPlayableControllers();
    m_FreesPendingAtStageStart = true;
    DestroyPendingPlayables();
    m_FreesPendingAtStageStart = false;
    m_InStage = true;
    // With many graphs, each graph's lines are still cached when its callback's work reads them
    // again if it is prepared right there: such a stage leaves its preparation to the callback (see
    // LeftPreparations). It has no main-thread job (whose scripts could see a graph not yet prepared)
    // and no other callback.
    const std::vector<ProcessFrameJobGroup>& stageGroups = m_ProcessGroups[stage];
    const size_t prepared = m_MultithreadedPrepareJobs[stage].size();
    const bool onMainThread = !m_MainThreadPrepareJobs[stage].empty();
    if (!onMainThread && prepared >= s_LeavePreparationFromJobs && prepared != 0 && stageGroups.size() == 1 &&
        stageGroups[0].takesPreparation && stageGroups[0].jobs.size() == prepared)
    {
        m_PreparationLeft[stage] = true;
        ++m_PreparationsLeft;
    }
    else if (prepared != 0 || onMainThread)
        PrepareStageGraphs(stage);
    // Each callback walks its group's own storage through a view. A script in it may stop a
    // controller, and a stage run inside it may add one or a group (the vector may move, the
    // storage does not): such an edit moves the walked storage into `walked` and changes a copy,
    // so the callback's jobs stay as they were when it was called. A stage run inside it that
    // walks the same unedited group shares the storage and leaves `walked` to the outer run.
    std::vector<ProcessFrameJobGroup>& groups = m_ProcessGroups[stage];
    for (size_t g = 0; g < groups.size(); ++g)
    {
        DirectorJobArray& own = groups[g].jobs;
        DirectorJobArray walked(own.get_memory_label());
        DirectorJobArray view(own.get_memory_label());
        view.assign_external(own.begin(), own.end());
        const bool lends = groups[g].walkedStorage == nullptr;
        if (lends)
            groups[g].walkedStorage = &walked;
        groups[g].callback(view);
        if (lends)
            groups[g].walkedStorage = nullptr;
    }
    // A callback that looked at none of what was left to it: the graphs are still prepared this frame.
    if (m_PreparationLeft[stage])
    {
        EndLeftPreparation(stage);
        PrepareStageGraphs(stage);
    }
    m_InStage = false;
}

// ---- playable services -------------------------------------------------------------------------

HNode* DirectorManager::CreateNode()
{
    HNode* node = OSTRA_NEW(HNode, kMemDirector);
    node->link._next = nullptr;
    node->version = 10;
    node->target = nullptr;
    return node;
}

HNode* DirectorManager::AcquireNode()
{
    if (AtomicNode* node = m_HNodefreeList->Pop())
        return reinterpret_cast<HNode*>(node);
    return CreateNode();
}

void DirectorManager::FreeNode(HNode* node)
{
    node->target = nullptr;
    node->version += 1;
    m_HNodefreeList->Push(&node->link);
}

int16_t DirectorManager::CacheScriptingMethodsForClass(MonoClass* klass)
{
    if (klass == nullptr)
        return -1;
    std::map<MonoClass*, int16_t>::const_iterator found = m_ClassToMethodIndex.find(klass);
    if (found != m_ClassToMethodIndex.end())
        return found->second;
    MonoClass* root = klass;
    while (MonoClass* parent = scripting_class_get_parent(root))
        root = parent;
    MonoClass* key = Scripting::GetFirstNonGenericParentClass(klass, root);
    found = m_ClassToMethodIndex.find(key);
    if (found != m_ClassToMethodIndex.end())
        return found->second;
    static const char* const kNames[PlayableMethods::kCount] = {"PrepareFrame", "ProcessFrame", "OnSetTime",
                                                                "OnSetPlayState", "OnDestroy"};
    PlayableMethods methods;
    bool any = false;
    for (int i = 0; i < PlayableMethods::kCount; ++i)
    {
        ScriptingMethodMono method = Scripting::GetOverrideMethodOnly(kNames[i], key, root);
        methods.methods[i] = method.method;
        methods.classes[i] = method.IsNull() ? nullptr : scripting_method_get_class(method);
        any = any || !method.IsNull();
    }
    if (!any || m_Methods.size() >= 32767)
    {
        m_ClassToMethodIndex[key] = -1;
        return -1;
    }
    m_Methods.push_back(methods);
    int16_t index = (int16_t)m_Methods.size();
    m_ClassToMethodIndex[key] = index;
    return index;
}

const PlayableMethods* DirectorManager::GetScriptMethods(int16_t index) const
{
    if (index <= 0 || (size_t)index > m_Methods.size())
        return nullptr;
    return &m_Methods[index - 1];
}

MonoObject* DirectorManager::FinishConstruction(MonoObject* object, HPlayable& handle)
{
    if (object == nullptr)
        return nullptr;
    MonoClass* klass = scripting_object_get_class(object);
    if (scripting_class_is_valuetype(klass))
    {
        if (scripting_class_instance_size(klass) - (int)sizeof(MonoObject) >= (int)sizeof(HPlayable))
            std::memcpy(scripting_object_unbox(object), &handle, sizeof(HPlayable));
    }
    else
    {
        ScriptingMethodMono setHandle = scripting_class_get_method_from_name_filter(klass, "SetHandle", 2, 1);
        if (!setHandle.IsNull())
        {
            ScriptingInvocation invocation(object, setHandle);
            invocation.arguments.AddInt(handle.version);
            invocation.arguments.AddIntPtr(handle.node);
            invocation.logException = true;
            MonoException* exception = nullptr;
            invocation.Invoke(&exception);
        }
    }
    Scripting::RuntimeObjectInitLogException(object);
    return object;
}

bool DirectorManager::CanScheduleForDestruction(Playable* playable)
{
    return playable != nullptr && !playable->IsScheduledForDestruction();
}

void DirectorManager::ScheduleForDestructionInternal(Playable* playable)
{
    PushPending(m_PlayablesBeingRemoved, m_PendingDestructions, playable);
}

void DirectorManager::ScheduleForDestruction(Playable* playable)
{
    if (!CanScheduleForDestruction(playable))
        return;
    playable->MarkScheduledForDestruction();
    for (int port = 0; port < playable->GetInputCount(); ++port)
        if (Playable* input = playable->GetInput(port))
        {
            Playable::Disconnect(playable, port);
            ScheduleForDestruction(input);
        }
    ScheduleForDestructionInternal(playable);
}

void DirectorManager::StopControllersBoundTo(Playable* playable)
{
    dynamic_array<PlayableController*> bound(kMemTempAlloc);
    for (PlayableController* controller : m_Controllers)
        if (controller->DoesPlayableExists(playable))
            bound.push_back(controller);
    for (PlayableController* controller : bound)
    {
        RemoveFromManager(controller);
        controller->m_Playing = false;
        // A destroyed controller's player has let it go (and may be gone itself).
        if (!controller->IsDestroyed())
        {
            const dynamic_array<DirectorPlayer*> players = controller->m_Players;
            for (DirectorPlayer* player : players)
                if (player != nullptr)
                    player->OnBoundPlayableDestroyed(playable);
        }
        // Its bindings name a freed node from now on: none of them may be walked again.
        controller->m_Players.clear();
        controller->m_Playables.clear();
        controller->m_OutputIndices.clear();
        controller->m_TopologyHashes.clear();
    }
}

void DirectorManager::DestroyPlayableNow(Playable* playable)
{
    StopControllersBoundTo(playable);
    // The node it fed keeps no port naming it.
    for (int i = 0; i < playable->GetOutputCount(); ++i)
        if (Playable* destination = playable->GetOutput(i))
        {
            int port;
            while ((port = destination->IndexOfInput(playable)) >= 0)
                destination->SetInputConnection(nullptr, port);
        }
    playable->DeallocateResources();
    UnregisterLivePlayable(playable);
    HNode* node = playable->GetHandleNode();
    playable->~Playable();
    if (node != nullptr)
        FreeNode(node);
    free_alloc_internal(playable, kMemDirector);
}

void DirectorManager::DestroyPendingPlayables()
{
    if (!AnyPending(m_PlayablesBeingRemoved, m_PendingDestructions))
        return;
    while (AtomicNode* node = PopPending(m_PlayablesBeingRemoved, m_PendingDestructions))
        DestroyPlayableNow(static_cast<Playable*>(TakeStackNode(node)));
}

HPlayable DirectorManager::ConstructPlayableOfClass(MonoClass*)
{
    Playable* playable = OSTRA_NEW(Playable, kMemDirector)(kGenericPlayerType);
    return playable->Handle();
}

int DirectorManager::GenerateUniqueId()
{
    return __atomic_add_fetch(&m_NextUniqueId, 1, __ATOMIC_SEQ_CST);
}

void DirectorManager::RegisterLivePlayable(Playable* playable)
{
    // Registering again (a node's constructor already registers it) keeps one entry: a second one
    // would outlive the node's unregistering and be freed twice at the end.
    const int index = playable->m_LiveIndex;
    if (index >= 0 && (size_t)index < m_LivePlayables.size() && m_LivePlayables[index] == playable)
        return;
    playable->m_LiveIndex = (int)m_LivePlayables.size();
    m_LivePlayables.push_back(playable);
}

void DirectorManager::UnregisterLivePlayable(Playable* playable)
{
    int index = playable->m_LiveIndex;
    if (index < 0 || (size_t)index >= m_LivePlayables.size() || m_LivePlayables[index] != playable)
        return;
    m_LivePlayables[index] = m_LivePlayables.back();
    m_LivePlayables[index]->m_LiveIndex = index;
    m_LivePlayables.pop_back();
    playable->m_LiveIndex = -1;
}
