#pragma once
// The director: the clocks of the playing graphs, the seven stages of the frame in which their graphs
// are prepared and their players process them, and the services of the playable nodes (connection
// pool, handle nodes, script callback cache, deferred destruction).
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Director/Playable.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/AtomicContainers.h"

class DirectorPlayer;

enum DirectorStage
{
    kDirectorStageFixedUpdate = 0,
    kDirectorStageFixedUpdatePostPhysics = 1,
    kDirectorStageUpdate = 2,
    kDirectorStagePreLateUpdate = 3,
    kDirectorStagePreLateUpdatePostAnimation = 4,
    kDirectorStagePostLateUpdate = 5,
    kDirectorStageUnused = 6,
    kDirectorStageCount = 7
};

enum DirectorUpdateMode
{
    kDirectorUpdateModeDSPClock = 0,
    kDirectorUpdateModeGameTime = 1,
    kDirectorUpdateModeUnscaledGameTime = 2,
    kDirectorUpdateModeManual = 3
};

struct FrameData
{
    enum { kTopologyChanged = 1 << 0 };
    uint32_t frameId = 0;
    double time = 0.0;
    double lastTime = 0.0;
    float timeScale = 1.0f;
    bool multithreadable = true;
    uint32_t flags = 0;
    MonoObject* playerData = nullptr;
};

// The engine clocks the director advances by; the player installs its time manager's.
struct DirectorFrameTimes
{
    float deltaTime;
    double unscaledDeltaTime;
    float fixedDeltaTime;
    float timeScale;
};
typedef void (*DirectorTimeSource)(DirectorFrameTimes& times);
void SetDirectorTimeSource(DirectorTimeSource source);
DirectorTimeSource GetDirectorTimeSource();

// What the frame's preparation found below a root (its inputs and all they lead to) the last time the
// shape and play state counts were these: the walk's share of the topology hash, and whether every
// node it prepared was a script-free node of a class with the base's preparation and play state and
// every input it asked was of a class with the base's play state. While both counts stay, such a walk
// would prepare nothing and find the same hash, so it is not made again.
struct PrepareWalkMemo
{
    const Playable* root = nullptr;
    uint64_t shapeCount = 0;
    uint64_t playStateCount = 0;
    uint64_t hash = 0;
    bool plain = false;
};

class PlayableController
{
public:
    PlayableController();
    ~PlayableController();

    void Bind(Playable* root, DirectorPlayer* player, int outputIndex, MonoObject* playerData);
    void GetBindingInfo(dynamic_array<DirectorPlayer*>& players, dynamic_array<Playable*>& playables,
                        dynamic_array<int>& outputIndices) const;
    void Play();
    void Stop();
    void Destroy();
    void SetTimeUpdateMode(DirectorUpdateMode mode);
    DirectorUpdateMode GetTimeUpdateMode() const { return m_TimeUpdateMode; }
    void SetPrepareStage(DirectorStage stage);
    DirectorStage GetPrepareStage() const { return m_PrepareStage; }
    void Tick(float dt);
    void SetTime(double time) { m_FrameData.time = time; }
    double GetTime() const { return m_FrameData.time; }
    FrameData& GetFrameData() { return m_FrameData; }
    uint64_t PrepareFrame(Playable* root, uint64_t& hash);
    // The same, taking the walk below the root from `memo` when it still holds, and keeping it there.
    uint64_t PrepareFrame(Playable* root, uint64_t& hash, PrepareWalkMemo& memo);
    bool DoesPlayableExists(const Playable* playable) const;
    bool IsPlaying() const { return m_Playing; }
    bool IsDestroyed() const { return m_Destroyed; }

    const dynamic_array<DirectorPlayer*>& GetPlayers() const { return m_Players; }
    const dynamic_array<Playable*>& GetPlayables() const { return m_Playables; }
    const dynamic_array<uint64_t>& GetTopologyHashes() const { return m_TopologyHashes; }
    const dynamic_array<int>& GetOutputIndices() const { return m_OutputIndices; }

private:
    // What the clock's tick and the preparation read each frame, together at the front (the
    // director asks for these lines of the next controllers while it works on one).
    FrameData m_FrameData;
    DirectorUpdateMode m_TimeUpdateMode;
    dynamic_array<DirectorPlayer*> m_Players;
    dynamic_array<Playable*> m_Playables;
    dynamic_array<uint64_t> m_TopologyHashes;
    dynamic_array<int> m_OutputIndices;
    DirectorStage m_PrepareStage;
    bool m_Playing;
    bool m_Destroyed;
    uint32_t m_PlayerDataHandle;

    friend class DirectorManager;
};

struct DirectorJob
{
    PlayableController* controller;
    DirectorPlayer* player;
    int outputIndex;
    Playable* root;
    uint64_t topologyHash;
    PrepareWalkMemo below;
    // The stage run that last prepared this job on the main thread (see ExecuteStage).
    uint32_t preparedStamp = 0;
};
typedef dynamic_array<DirectorJob> DirectorJobArray;
// A processing callback reads its group's own jobs (see ExecuteStage): it never writes them.
typedef void (*DirectorStageCallback)(const DirectorJobArray& jobs);

struct StageDesc
{
    DirectorStageCallback callback;
    DirectorStage stage;
    // The callback may be left the stage's preparation (see DirectorManager::LeftPreparations).
    bool takesPreparation = false;
};

struct ProcessFrameJobGroup
{
    DirectorStageCallback callback;
    DirectorJobArray jobs;
    bool takesPreparation = false;
    // Set while a callback walks `jobs` in place: an edit of the group then first moves the walked
    // storage here and works on a copy of it (the walking stage frees it when its callback returns).
    DirectorJobArray* walkedStorage = nullptr;
};

struct AdvanceTimeJob
{
    PlayableController* controller;
};

class RecursivePlayableTraverser
{
public:
    typedef void (*Visitor)(Playable& node, FrameData& frameData, Playable* parent, DirectorPlayer* player,
                            int outputIndex, void* userData);
    // A walk that does not track whether every node may run off the main thread asks no node
    // (its IsMultithreadable answers true): the frame's walks, whose answer nobody reads.
    RecursivePlayableTraverser(Visitor visitor, bool followPlaying, bool trackMultithreadable = true)
        : m_Visitor(visitor), m_Multithreadable(true), m_TopologyHash(0), m_FollowPlaying(followPlaying),
          m_TrackMultithreadable(trackMultithreadable)
    {
    }
    void Traverse(FrameData& frameData, Playable* node, Playable* parent, DirectorPlayer* player, int outputIndex,
                  void* userData, float weight);
    // The frame's preparation of a played graph (the walk Traverse makes with PrepareFrameVisitor,
    // following play states, without asking where nodes may run), with the walk below the root kept
    // in `memo`.
    void TraverseFramePreparation(FrameData& frameData, Playable* root, PrepareWalkMemo& memo);
    bool IsMultithreadable() const { return m_Multithreadable; }
    uint64_t GetTopologyHash() const { return m_TopologyHash; }

    static void PrepareFrameVisitor(Playable& node, FrameData& frameData, Playable* parent, DirectorPlayer*, int,
                                    void*);
    static void ProcessVisitor(Playable& node, FrameData& frameData, Playable*, DirectorPlayer* player,
                               int outputIndex, void* userData);

private:
    // The walk's fixed arguments, kept out of the recursion's argument list.
    struct Walk
    {
        FrameData* frameData;
        DirectorPlayer* player;
        int outputIndex;
        void* userData;
    };
    // Visits `node` and the inputs it leads to; gives the subtree's share of the topology hash.
    // kNotePlain: clears m_Plain at the first node that keeps the walk from being remembered.
    template<class Call, bool kFollowPlaying, bool kTrack, bool kNotePlain = false>
    uint64_t Visit(const Walk& walk, Playable* node, Playable* parent, float weight, int depth);
    // The inputs of a visited node that has some.
    template<class Call, bool kFollowPlaying, bool kTrack, bool kNotePlain = false>
    uint64_t VisitInputs(const Walk& walk, Playable* node, float weight, int depth);

    Visitor m_Visitor;
    bool m_Multithreadable;
    uint64_t m_TopologyHash;
    bool m_FollowPlaying;
    bool m_TrackMultithreadable;
    bool m_Plain = true;
};

class DirectorManager
{
public:
    DirectorManager();
    ~DirectorManager();

    void InitializeClass();
    void CleanupClass();
    void OnExitPlayMode();

    void ScheduleForAdd(PlayableController* controller);
    void ScheduleForRemoval(PlayableController* controller);
    void AddToManager(PlayableController* controller);
    void RemoveFromManager(PlayableController* controller);
    void RemoveFromManager(DirectorPlayer* player);
    void AddScheduledPlayableControllers();
    void StopScheduledPlayableControllers();

    void ExecuteStage(DirectorStage stage);
    void OnAdvanceTime();
    void OnFixedAdvanceTime();
    bool IsInStage() const { return m_InStage; }
    // True while a stage's start frees the nodes scripts destroyed (the game goes on around them);
    // false while the end of the game, or of play, frees them with everything else.
    bool FreesPendingAtStageStart() const { return m_FreesPendingAtStageStart; }
    // One job's preparation: the walk, then the topology's check (a player that took the job's
    // preparation calls it).
    static void PrepareJob(DirectorJob& job);
    // A stage whose one processing callback takes preparation, and which prepares as many jobs as
    // that callback is handed, only on worker threads, leaves its graphs unprepared for the callback.
    // The callback asks for them with the array it was handed: the stage's prepare jobs, one for each
    // handed job at the same index, or null when nothing was left. Before anything it does can be
    // seen, it either takes every one (each prepared by DirectorManager::PrepareJob before its
    // records are read) or has the director prepare them all as the stage would have.
    DirectorJob* LeftPreparations(const DirectorJobArray& handed) const
    {
        return m_PreparationsLeft == 0 ? nullptr : FindLeftPreparations(handed);
    }
    void TakeLeftPreparations(const DirectorJobArray& handed);
    void PrepareLeftGraphs(const DirectorJobArray& handed);
    // The fewest prepare jobs a stage leaves to its callback. Below it the director's own pass is
    // cheaper: its lines for every graph (about 58 a graph) still sit in a core's 2 MB L2 when the
    // callback reads them again, and the callback's checks cost instructions. Tests set 1 (every
    // stage that may) or UINT32_MAX (none: the director's own pass, to compare the two orders in one
    // process).
    static uint32_t s_LeavePreparationFromJobs;

    // Playable services.
    static HNode* CreateNode();
    static HNode* AcquireNode();
    static void FreeNode(HNode* node);
    int16_t CacheScriptingMethodsForClass(MonoClass* klass);
    const PlayableMethods* GetScriptMethods(int16_t index) const;
    static MonoObject* FinishConstruction(MonoObject* object, HPlayable& handle);
    static void ScheduleForDestruction(Playable* playable);
    static bool CanScheduleForDestruction(Playable* playable);
    static void ScheduleForDestructionInternal(Playable* playable);
    void DestroyPendingPlayables();
    static HPlayable ConstructPlayableOfClass(MonoClass* klass);
    static int GenerateUniqueId();

    // Live nodes, so that the end of the game destroys those no script destroyed.
    void RegisterLivePlayable(Playable* playable);
    void UnregisterLivePlayable(Playable* playable);
    // The end of the game: every controller stopped and freed, every node destroyed.
    void DestroyAll();

    // Read by tests.
    const DirectorJobArray& GetPrepareJobs(DirectorStage stage, bool multithreadable) const
    {
        return multithreadable ? m_MultithreadedPrepareJobs[stage] : m_MainThreadPrepareJobs[stage];
    }
    const std::vector<ProcessFrameJobGroup>& GetProcessGroups(DirectorStage stage) const { return m_ProcessGroups[stage]; }
    size_t GetAdvancedControllerCount(bool fixed) const { return fixed ? m_FixedAdvanceJobs.size() : m_AdvanceJobs.size(); }
    size_t GetLivePlayableCount() const { return m_LivePlayables.size(); }
    size_t GetControllerCount() const { return m_Controllers.size(); }
    // Stage runs whose graphs their players prepared (see LeftPreparations).
    uint32_t GetStagesPreparedByPlayers() const { return m_StagesPreparedByPlayers; }

    static ConnectionPool m_ConnectionPool;
    static MutexLockedStack* m_HNodefreeList;
    static MutexLockedStack* m_PlayablesBeingRemoved;
    static MutexLockedStack* m_PlayableControllersScheduledForAdd;
    static MutexLockedStack* m_PlayableControllersScheduledForRemoval;
    static int m_NextUniqueId;
    static float m_DeltaTime;
    static float m_DspTime;
    static float m_UnscaledDeltaTime;
    static float m_FixedDeltaTime;

private:
    // Items pushed on each pending stack and not yet popped. A stage start reads the count and takes
    // no lock when nothing is pending (the usual frame); pushes may come from any thread.
    static int m_PendingAdds;
    static int m_PendingRemovals;
    static int m_PendingDestructions;

    // A job function's user data: the array and its length, so that a job can ask for the records
    // of the jobs after it.
    template<class T>
    struct JobSpan
    {
        T* jobs;
        unsigned count;
    };
    static void AdvanceTimeFunc(void* userData, unsigned index);
    static void FixedAdvanceTimeFunc(void* userData, unsigned index);
    static void PrepareFrameFunc(void* userData, unsigned index);
    // The stage's preparation: the graphs on worker threads and those that run on this thread.
    void PrepareStageGraphs(DirectorStage stage);
    // The stage whose preparation was left to its callback (or -1) for the handed array.
    int LeftStage(const DirectorJobArray& handed) const;
    DirectorJob* FindLeftPreparations(const DirectorJobArray& handed) const;
    // The stage's left preparation is over (taken by its callback or done by the director).
    void EndLeftPreparation(int stage);
    // A main-thread job, whose scripts may take controllers out of `jobs` meanwhile.
    void PrepareMainThreadJob(DirectorJobArray& jobs, size_t index);
    static void RemoveControllerFromArray(DirectorJobArray& jobs, PlayableController* controller);
    static void RemoveControllerFromArray(std::vector<ProcessFrameJobGroup>& groups, PlayableController* controller);
    static void FreeController(PlayableController* controller);
    // Controllers bound to a node about to be freed stop at once (they would walk freed memory).
    void StopControllersBoundTo(Playable* playable);
    void DestroyPlayableNow(Playable* playable);

    DirectorJobArray m_MultithreadedPrepareJobs[kDirectorStageCount];
    DirectorJobArray m_MainThreadPrepareJobs[kDirectorStageCount];
    std::vector<ProcessFrameJobGroup> m_ProcessGroups[kDirectorStageCount];
    // Moves whenever a controller leaves the prepare arrays; each stage run takes a new stamp.
    uint32_t m_PrepareJobRemovals = 0;
    uint32_t m_PrepareStamp = 0;
    uint32_t m_StagesPreparedByPlayers = 0;
    // Set while a stage's preparation is left to its callback; how many are.
    bool m_PreparationLeft[kDirectorStageCount] = {};
    uint32_t m_PreparationsLeft = 0;
    dynamic_array<AdvanceTimeJob> m_AdvanceJobs;
    dynamic_array<AdvanceTimeJob> m_FixedAdvanceJobs;
    std::map<MonoClass*, int16_t> m_ClassToMethodIndex;
    dynamic_array<PlayableMethods> m_Methods;
    dynamic_array<Playable*> m_LivePlayables;
    // Every controller made and not yet freed (the end of the game frees the rest).
    dynamic_array<PlayableController*> m_Controllers;
    bool m_InStage;
    bool m_FreesPendingAtStageStart = false;

    friend class PlayableController;
};

// The singleton, created on first use (its construction installs the frame hooks).
DirectorManager& GetDirectorManager();
DirectorManager* GetDirectorManagerPtr();
void CreateDirectorManager();
void DestroyDirectorManager();
