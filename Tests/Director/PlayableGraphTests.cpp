// The playable graph and the director's frame stages over native nodes that record their calls,
// played by a player subclass of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ObjectModel/ObjectTestSupport.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Tests/Support/LogCapture.h"

namespace
{
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

class RecordingPlayable : public Playable
{
public:
    explicit RecordingPlayable(const char* name) : Playable(kGenericPlayerType), m_Name(name) {}
    void PrepareFrame(const FrameData& frameData, Playable*) override
    {
        Calls().push_back(m_Name + " PrepareFrame " + std::to_string(frameData.frameId));
        if (m_OnPrepare)
            m_OnPrepare();
    }
    void Process(int, const FrameData& frameData, DirectorPlayer* player, void*) override
    {
        Calls().push_back(m_Name + " ProcessFrame " + std::to_string(frameData.frameId));
        if (m_OnProcess)
            m_OnProcess(player);
    }
    std::string m_Name;
    void (*m_OnProcess)(DirectorPlayer*) = nullptr;
    void (*m_OnPrepare)() = nullptr;
};

// A native node that must run on the main thread.
class MainThreadPlayable : public RecordingPlayable
{
public:
    explicit MainThreadPlayable(const char* name) : RecordingPlayable(name) {}
    bool IsMultithreadable() const override { return false; }
};

class TestPlayer : public DirectorPlayer
{
public:
    TestPlayer() : DirectorPlayer(kMemBaseObject, kCreateObjectDefault) {}
    void PostProcessTopologyChangeMultithreaded(const FrameData& frameData, Playable*, int) override
    {
        Calls().push_back("topology changed " + std::to_string(frameData.frameId));
    }
    DirectorUpdateMode GetTimeUpdateMode() const override { return m_Mode; }
    void SetPrepareStage() override
    {
        if (m_Controller != nullptr)
            m_Controller->SetPrepareStage(m_Stage);
    }
    DirectorUpdateMode m_Mode = kDirectorUpdateModeGameTime;
    DirectorStage m_Stage = kDirectorStageUpdate;
};

void HalfSecondFrames(DirectorFrameTimes& times)
{
    times = DirectorFrameTimes{0.5f, 0.5, 0.25f, 1.0f};
}

class PlayableGraphTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Calls().clear();
        RegisterWholeClassTableForTests();
        SetDirectorTimeSource(&HalfSecondFrames);
        CreateDirectorManager();
    }
    void TearDown() override
    {
        for (TestPlayer* player : m_Players)
        {
            player->MainThreadCleanup();
            delete_object_internal(player);
        }
        DestroyDirectorManager();
        SetDirectorTimeSource(nullptr);
        Object::StaticDestroy();
    }

    RecordingPlayable* Node(const char* name) { return OSTRA_NEW(RecordingPlayable, kMemDirector)(name); }
    TestPlayer* Player()
    {
        m_Players.push_back(OSTRA_NEW(TestPlayer, kMemBaseObject)());
        return m_Players.back();
    }
    // One frame of the player loop as far as the director's hooks go.
    static void Frame()
    {
        for (int slot : {PlayerLoopCallbacks::kEarlyUpdateDirectorAdvanceTime, PlayerLoopCallbacks::kUpdateDirectorStage2,
                         PlayerLoopCallbacks::kPreLateUpdateDirectorStage3, PlayerLoopCallbacks::kPostLateUpdateDirectorStage5})
            gPlayerLoopCallbacks.Call(slot);
    }

    std::vector<TestPlayer*> m_Players;
};

TEST_F(PlayableGraphTest, APlayerPreparesAtBindThenPreparesAndProcessesInEveryStageTwoRun)
{
    RecordingPlayable* root = Node("root");
    RecordingPlayable* input = Node("input");
    ASSERT_TRUE(Playable::Connect(input, root, -1, -1));
    TestPlayer* player = Player();
    player->Play(root, nullptr);
    EXPECT_EQ((std::vector<std::string>{"root PrepareFrame 0", "input PrepareFrame 0"}), Calls());
    Calls().clear();
    Frame();
    Frame();
    EXPECT_EQ((std::vector<std::string>{"root PrepareFrame 1", "input PrepareFrame 1", "root ProcessFrame 1",
                                        "input ProcessFrame 1", "root PrepareFrame 2", "input PrepareFrame 2",
                                        "root ProcessFrame 2", "input ProcessFrame 2"}),
              Calls());
    EXPECT_DOUBLE_EQ(1.0, player->GetTime());
    EXPECT_DOUBLE_EQ(0.5, player->GetController()->GetFrameData().lastTime);

    // A weight of 0 keeps the input out of both traversals' calls; a paused input still reached by
    // weight is processed but no longer prepared.
    root->SetInputWeight(0, 0.0f);
    Calls().clear();
    Frame();
    EXPECT_EQ((std::vector<std::string>{"root PrepareFrame 3", "root ProcessFrame 3"}), Calls());
    root->SetInputWeight(0, 1.0f);
    input->SetPlayState(kPlayStatePaused);
    Calls().clear();
    Frame();
    EXPECT_EQ((std::vector<std::string>{"root PrepareFrame 4", "root ProcessFrame 4", "input ProcessFrame 4"}), Calls());
}

TEST_F(PlayableGraphTest, PlayInsideACallbackRegistersAtTheNextStageAndManualModeLeavesAtOnce)
{
    static TestPlayer* s_Second = nullptr;
    static RecordingPlayable* s_SecondRoot = nullptr;
    RecordingPlayable* root = Node("first");
    s_SecondRoot = Node("second");
    s_Second = Player();
    root->m_OnProcess = [](DirectorPlayer*) {
        if (s_Second->GetController() == nullptr)
            s_Second->Play(s_SecondRoot, nullptr);
    };
    Player()->Play(root, nullptr);
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kEarlyUpdateDirectorAdvanceTime);
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kUpdateDirectorStage2);
    // Played inside stage 2: bound (prepared once) but not yet registered.
    EXPECT_EQ((std::vector<std::string>{"first PrepareFrame 0", "first PrepareFrame 1", "first ProcessFrame 1",
                                        "second PrepareFrame 0"}),
              Calls());
    EXPECT_EQ(1u, GetDirectorManager().GetAdvancedControllerCount(false));
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kPreLateUpdateDirectorStage3);
    EXPECT_EQ(2u, GetDirectorManager().GetAdvancedControllerCount(false));
    Calls().clear();
    Frame();
    EXPECT_EQ((std::vector<std::string>{"first PrepareFrame 2", "second PrepareFrame 1", "first ProcessFrame 2",
                                        "second ProcessFrame 1"}),
              Calls());

    PlayableController* controller = s_Second->GetController();
    controller->SetTimeUpdateMode(kDirectorUpdateModeManual);
    EXPECT_EQ(1u, GetDirectorManager().GetAdvancedControllerCount(false));
    controller->SetTimeUpdateMode(kDirectorUpdateModeGameTime);
    Calls().clear();
    Frame();
    EXPECT_EQ((std::vector<std::string>{"first PrepareFrame 3", "first ProcessFrame 3"}), Calls());

    // A player in manual mode never registers.
    TestPlayer* manual = Player();
    manual->m_Mode = kDirectorUpdateModeManual;
    manual->Play(Node("manual"), nullptr);
    EXPECT_EQ(1u, GetDirectorManager().GetAdvancedControllerCount(false));
}

TEST_F(PlayableGraphTest, ConnectingAnInputToABoundGraphIsReportedOnceAtTheNextPreparation)
{
    RecordingPlayable* root = Node("root");
    Player()->Play(root, nullptr);
    Frame();
    RecordingPlayable* late = Node("late");
    ASSERT_TRUE(Playable::Connect(late, root, -1, -1));
    Calls().clear();
    Frame();
    Frame();
    EXPECT_EQ(1, std::count(Calls().begin(), Calls().end(), std::string("topology changed 2"))) << Calls().size();
    EXPECT_EQ(0, std::count(Calls().begin(), Calls().end(), std::string("topology changed 3")));
    // A node connected further down counts as much as one at the root.
    ASSERT_TRUE(Playable::Connect(Node("below"), late, -1, -1));
    Frame();
    Frame();
    EXPECT_EQ(1, std::count(Calls().begin(), Calls().end(), std::string("topology changed 4"))) << Calls().size();
    EXPECT_EQ(0, std::count(Calls().begin(), Calls().end(), std::string("topology changed 5")));

    // A leaf that connects an input to itself while it is processed: the walk reads its ports after
    // the visit and processes the new input in the same pass.
    static RecordingPlayable* s_Leaf = nullptr;
    static RecordingPlayable* s_Added = nullptr;
    s_Leaf = Node("leaf");
    s_Added = Node("added");
    ASSERT_TRUE(Playable::Connect(s_Leaf, root, -1, -1));
    s_Leaf->m_OnProcess = [](DirectorPlayer*) {
        if (s_Added->GetOutput(0) == nullptr)
            Playable::Connect(s_Added, s_Leaf, -1, -1);
    };
    Calls().clear();
    Frame();
    const auto leaf = std::find_if(Calls().begin(), Calls().end(),
                                   [](const std::string& call) { return call.rfind("leaf ProcessFrame ", 0) == 0; });
    ASSERT_NE(leaf, Calls().end());
    ASSERT_NE(leaf + 1, Calls().end());
    EXPECT_EQ(*(leaf + 1), "added ProcessFrame " + leaf->substr(std::string("leaf ProcessFrame ").size()));
}

// A node's PrepareFrame that rewires the ports of a node whose inputs are being walked: the walk
// goes on over the ports as they are after the call, in port order, and its hash is the one a walk
// over the rewired graph gives.
TEST_F(PlayableGraphTest, APreparationThatRewiresTheWalkedPortsIsFollowedInPortOrder)
{
    static RecordingPlayable* s_Root;
    static std::vector<RecordingPlayable*> s_Extra;
    struct RewireCase
    {
        const char* name;
        bool grandchild; // the rewiring node is an input of the root's first input
        void (*rewire)();
        const char* visits;
    };
    const RewireCase cases[] = {
        // The fourth input moves the root's ports to a list of the next bucket.
        {"connect past the bucket", false,
         [] {
             Playable::Connect(s_Extra[0], s_Root, -1, -1);
             Playable::Connect(s_Extra[1], s_Root, -1, -1);
         },
         "root a b x y"},
        {"connect past the bucket from below", true,
         [] {
             Playable::Connect(s_Extra[0], s_Root, -1, -1);
             Playable::Connect(s_Extra[1], s_Root, -1, -1);
         },
         "root a g b x y"},
        {"disconnect a later port", false, [] { Playable::Disconnect(s_Root, 1); }, "root a"},
        // The list is given back and a fresh one taken (the pool may hand back the same one).
        {"clear and connect again", false,
         [] {
             Playable* first = s_Root->GetInput(0);
             s_Root->ClearInputs();
             Playable::Connect(first, s_Root, -1, -1);
             Playable::Connect(s_Extra[0], s_Root, -1, -1);
             Playable::Connect(s_Extra[1], s_Root, -1, -1);
         },
         "root a x y"},
    };
    for (const RewireCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Root = Node("root");
        RecordingPlayable* a = Node("a");
        ASSERT_TRUE(Playable::Connect(a, s_Root, -1, -1));
        ASSERT_TRUE(Playable::Connect(Node("b"), s_Root, -1, -1));
        RecordingPlayable* rewiring = a;
        if (c.grandchild)
        {
            rewiring = Node("g");
            ASSERT_TRUE(Playable::Connect(rewiring, a, -1, -1));
        }
        s_Extra = {Node("x"), Node("y")};
        static void (*s_Rewire)();
        static RecordingPlayable* s_Rewiring;
        s_Rewire = c.rewire;
        s_Rewiring = rewiring;
        rewiring->m_OnPrepare = [] {
            s_Rewiring->m_OnPrepare = nullptr;
            s_Rewire();
        };

        FrameData frame;
        const auto walk = [&](std::string& visits) {
            Calls().clear();
            RecursivePlayableTraverser traverser(&RecursivePlayableTraverser::PrepareFrameVisitor, true);
            traverser.Traverse(frame, s_Root, nullptr, nullptr, 0, nullptr, 1.0f);
            visits.clear();
            for (const std::string& call : Calls())
                visits += (visits.empty() ? "" : " ") + call.substr(0, call.find(' '));
            return traverser.GetTopologyHash();
        };
        std::string during, after;
        const uint64_t hashDuring = walk(during);
        const uint64_t hashAfter = walk(after);
        EXPECT_EQ(c.visits, during);
        EXPECT_EQ(hashAfter, hashDuring);
    }
}

TEST_F(PlayableGraphTest, PortsGrowThroughTheBucketsAndWeightsAndConnectionsRefuseBadInput)
{
    LogCapture log;
    ConnectionPool& pool = DirectorManager::m_ConnectionPool;
    RecordingPlayable* mixer = Node("mixer");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Playable::Connect(Node("in"), mixer, -1, -1));
    EXPECT_EQ(0, mixer->GetConnections().bucket);
    RecordingPlayable* fourth = Node("fourth");
    ASSERT_TRUE(Playable::Connect(fourth, mixer, -1, -1));
    EXPECT_EQ(1, mixer->GetConnections().bucket);
    EXPECT_EQ(8u, mixer->GetConnections().inputs.capacity());
    EXPECT_EQ(3, mixer->IndexOfInput(fourth));

    struct WeightCase
    {
        int port;
        float set;
        float read;
    };
    const WeightCase weights[] = {{0, 0.25f, 0.25f}, {0, -0.5f, 0.25f}, {4, 0.5f, -1.0f}, {-1, 0.5f, -1.0f}};
    for (const WeightCase& c : weights)
    {
        mixer->SetInputWeight(c.port, c.set);
        EXPECT_EQ(c.read, mixer->GetInputWeight(c.port)) << c.port << " " << c.set;
    }

    // An output that already feeds a node cannot feed a second one; both stay as they were.
    RecordingPlayable* other = Node("other");
    EXPECT_FALSE(Playable::Connect(fourth, other, -1, -1));
    EXPECT_EQ(1u, LogCapture::Count("Cannot connect output 0, it is already connected, the tree topology will be "
                                    "invalid. Disconnect it first"));
    EXPECT_EQ(0, other->GetInputCount());
    EXPECT_EQ(mixer, fourth->GetOutput(0));
    EXPECT_FALSE(Playable::Connect(other, mixer, 3, -1));
    EXPECT_EQ(1u, LogCapture::Count("attempting to explicitely set an output connection to a non-existing port"));
    // No cycle: the mixer cannot feed a node that already feeds it, however far down.
    RecordingPlayable* top = Node("top");
    ASSERT_TRUE(Playable::Connect(mixer, top, -1, -1));
    EXPECT_FALSE(Playable::Connect(top, fourth, -1, -1));
    EXPECT_EQ(0, fourth->GetInputCount());
    EXPECT_EQ(nullptr, top->GetOutput(0));
    // A null destination changes nothing; a null source only empties the port.
    EXPECT_TRUE(Playable::Connect(other, nullptr, -1, -1));
    EXPECT_TRUE(Playable::Connect(nullptr, mixer, -1, 3));
    EXPECT_EQ(nullptr, mixer->GetInput(3));
    EXPECT_EQ(nullptr, fourth->GetOutput(0)); // it feeds the mixer no more: its output forgets it too
    Playable::Disconnect(mixer, 9);
    EXPECT_EQ(1u, LogCapture::Count("Attempt to disconnect invalid input (9)"));

    // A list in the last bucket doubles in place.
    for (int i = mixer->GetInputCount(); i < 64; ++i)
        ASSERT_TRUE(Playable::Connect(nullptr, mixer, -1, -1));
    EXPECT_EQ(4, mixer->GetConnections().bucket);
    EXPECT_EQ(128u, mixer->GetConnections().inputs.capacity());
    // A bucket that ran dry doubles its population once a frame.
    const int created = pool.GetCreated(4);
    EXPECT_EQ(created, pool.GetInFlight(4));
    Frame();
    EXPECT_EQ(2 * created, pool.GetCreated(4));
    EXPECT_EQ(created, pool.GetInFlight(4));
}

// Prepare jobs may take and give back lists on any thread: a list is never handed to two takers at
// once, none is lost or doubled in the free stacks, and the counters stay exact. The creating
// thread takes part, so the free stacks' locks leave their creator's fast path while in use.
TEST_F(PlayableGraphTest, ListsTakenAndGivenBackOnSeveralThreadsAreNeverSharedNorLostAndStayCounted)
{
#if defined(OSTRA_SANITIZER_BUILD)
    const int kRounds = 2000;
#else
    const int kRounds = 20000;
#endif
    const int kThreads = 4, kHeld = 3;
    ConnectionPool& pool = DirectorManager::m_ConnectionPool;
    const int inFlight[2] = {pool.GetInFlight(0), pool.GetInFlight(1)};
    std::atomic<int> shared{0};
    const auto work = [&](int thread) {
        for (int round = 0; round < kRounds; ++round)
        {
            ConnectionList* lists[kHeld];
            for (int k = 0; k < kHeld; ++k)
            {
                lists[k] = pool.Allocate((round + k) % 2);
                if (!lists[k]->inputs.empty())
                    shared++;
                lists[k]->inputs.push_back(PortConnection{float(thread), nullptr});
            }
            for (ConnectionList* list : lists)
            {
                if (list->inputs.size() != 1 || list->inputs[0].weight != float(thread))
                    shared++;
                pool.Free(list);
            }
        }
    };
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 1; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            work(t);
        });
    go = true;
    work(0);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, shared.load());

    for (int b = 0; b < 2; ++b)
    {
        EXPECT_EQ(inFlight[b], pool.GetInFlight(b)) << "bucket " << b;
        // The free stack holds exactly the lists made and not in flight, each once: taking that
        // many makes none, the next one is made new.
        const int created = pool.GetCreated(b);
        const int free = created - pool.GetInFlight(b);
        std::vector<ConnectionList*> taken;
        for (int i = 0; i < free; ++i)
            taken.push_back(pool.Allocate(b));
        EXPECT_EQ(created, pool.GetCreated(b)) << "bucket " << b;
        taken.push_back(pool.Allocate(b));
        EXPECT_EQ(created + 1, pool.GetCreated(b)) << "bucket " << b;
        std::vector<ConnectionList*> distinct = taken;
        std::sort(distinct.begin(), distinct.end());
        EXPECT_EQ(distinct.end(), std::adjacent_find(distinct.begin(), distinct.end())) << "bucket " << b;
        for (ConnectionList* list : taken)
            pool.Free(list);
    }
}

TEST_F(PlayableGraphTest, DestructionWaitsForTheNextStageAndLeavesNoPortOrControllerOnTheFreedNode)
{
    RecordingPlayable* root = Node("root");
    RecordingPlayable* child = Node("child");
    RecordingPlayable* grandchild = Node("grandchild");
    ASSERT_TRUE(Playable::Connect(grandchild, child, -1, -1));
    ASSERT_TRUE(Playable::Connect(child, root, -1, -1));
    HPlayable childHandle = child->Handle();
    HPlayable grandchildHandle = grandchild->Handle();
    Playable::SetPlayableDeleteOnDisconnect(child, true);
    const size_t live = GetDirectorManager().GetLivePlayableCount();

    Playable::Disconnect(root, 0);
    // Scheduled with its subtree, alive until the next stage starts.
    EXPECT_TRUE(childHandle.IsValid());
    EXPECT_EQ(live, GetDirectorManager().GetLivePlayableCount());
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kUpdateDirectorStage2);
    EXPECT_FALSE(childHandle.IsValid());
    EXPECT_FALSE(grandchildHandle.IsValid());
    EXPECT_EQ(live - 2, GetDirectorManager().GetLivePlayableCount());
    EXPECT_EQ(1.0f, root->GetInputWeight(0)); // the port stays, emptied, its weight kept
    EXPECT_EQ(nullptr, root->GetInput(0));

    // A node destroyed while it feeds another, and while it is a player's bound root: the port is
    // emptied and the controller stops, so neither walks freed memory.
    RecordingPlayable* fed = Node("fed");
    RecordingPlayable* feeder = Node("feeder");
    ASSERT_TRUE(Playable::Connect(feeder, fed, -1, -1));
    TestPlayer* player = Player();
    player->Play(feeder, nullptr);
    // Marked by hand: a scheduled node is normally disconnected first; this one is not.
    feeder->MarkScheduledForDestruction();
    DirectorManager::ScheduleForDestructionInternal(feeder);
    Calls().clear();
    Frame();
    EXPECT_EQ(nullptr, fed->GetInput(0));
    EXPECT_EQ(0u, GetDirectorManager().GetAdvancedControllerCount(false));
    EXPECT_TRUE(Calls().empty());
    // A recycled handle node starts a new version: the old handle stays invalid.
    HPlayable fresh = Node("fresh")->Handle();
    EXPECT_FALSE(childHandle.IsValid());
    EXPECT_TRUE(fresh.IsValid());
}
// Inputs cleared into a fresh list leave the node feeding what it fed: freed later, it still
// empties its parent's port, so no port names freed memory.
TEST_F(PlayableGraphTest, ANodeWhoseInputsAreClearedIntoAFreshListStillFeedsItsParent)
{
    RecordingPlayable* root = Node("root");
    RecordingPlayable* middle = Node("middle");
    ASSERT_TRUE(Playable::Connect(Node("leaf"), middle, -1, -1));
    ASSERT_TRUE(Playable::Connect(middle, root, -1, -1));
    middle->ClearInputs();
    EXPECT_EQ(0, middle->GetInputCount());
    ASSERT_EQ(1, middle->GetOutputCount());
    EXPECT_EQ(root, middle->GetOutput(0));
    middle->ScheduleForDestruction();
    GetDirectorManager().DestroyPendingPlayables();
    EXPECT_EQ(nullptr, root->GetInput(0));
}

// A processing callback works on the stage's jobs as they were when it began: a controller that
// leaves the stage's arrays inside it (manual mode takes it out at once), or the same stage run
// again from inside it, takes nothing from the jobs the callback is still going through.
TEST_F(PlayableGraphTest, AProcessingCallbackKeepsItsJobsWhenTheStageChangesInsideIt)
{
    static TestPlayer* s_Second;
    static bool s_Nest;
    static bool s_Done;
    struct ChangeCase
    {
        const char* name;
        bool nest;
        std::vector<std::string> calls;
    };
    const ChangeCase cases[] = {
        {"a later controller leaves the stage", false,
         {"one PrepareFrame 1", "two PrepareFrame 1", "one ProcessFrame 1", "two ProcessFrame 1"}},
        {"the stage runs again inside the callback", true,
         {"one PrepareFrame 1", "two PrepareFrame 1", "one ProcessFrame 1", "one PrepareFrame 1", "one ProcessFrame 1",
          "two ProcessFrame 1"}},
    };
    for (const ChangeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingPlayable* one = Node("one");
        s_Second = Player();
        s_Nest = c.nest;
        s_Done = false;
        one->m_OnProcess = [](DirectorPlayer*) {
            if (s_Done)
                return;
            s_Done = true;
            s_Second->GetController()->SetTimeUpdateMode(kDirectorUpdateModeManual);
            if (s_Nest)
                GetDirectorManager().ExecuteStage(kDirectorStageUpdate);
        };
        TestPlayer* first = Player();
        first->Play(one, nullptr);
        s_Second->Play(Node("two"), nullptr);
        Calls().clear();
        gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kEarlyUpdateDirectorAdvanceTime);
        gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kUpdateDirectorStage2);
        EXPECT_EQ(c.calls, Calls());
        // Gone from the next stage on.
        Calls().clear();
        gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kUpdateDirectorStage2);
        EXPECT_EQ((std::vector<std::string>{"one PrepareFrame 1", "one ProcessFrame 1"}), Calls());
        first->Stop();
        s_Second->Stop();
        // The stops are taken up here, so the next case starts with empty stages.
        gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kUpdateDirectorStage2);
        ASSERT_EQ(0u, GetDirectorManager().GetAdvancedControllerCount(false));
    }

    // A graph replaced by another between frames (the same number of jobs) is the one processed.
    TestPlayer* player = Player();
    player->Play(Node("old"), nullptr);
    Frame();
    player->Play(Node("new"), nullptr);
    Calls().clear();
    Frame();
    EXPECT_EQ((std::vector<std::string>{"new PrepareFrame 1", "new ProcessFrame 1"}), Calls());
}

// A player whose jobs go to two processing groups of stage 4 (a third when asked), each callback
// walking its jobs the way the engine's callbacks do (size read again after every job) and running
// the case's change of the stage before the job it is set for.
struct GroupStep
{
    char callback;  // 'A', 'B' or 'C'
    int depth;      // 0 for the stage's own run, 1 inside a run made from a callback
    size_t index;   // the job before which the change runs
    void (*change)();
};
struct GroupWalk
{
    static constexpr DirectorStage kStage = kDirectorStagePreLateUpdatePostAnimation;
    static std::vector<std::pair<PlayableController*, std::string>>& Names()
    {
        static std::vector<std::pair<PlayableController*, std::string>> names;
        return names;
    }
    static std::vector<std::string>& Seen()
    {
        static std::vector<std::string> seen;
        return seen;
    }
    static std::string Name(const PlayableController* controller)
    {
        for (const auto& entry : Names())
            if (entry.first == controller)
                return entry.second;
        return "?";
    }
    static std::string Jobs(const DirectorJobArray& jobs)
    {
        std::string text;
        for (const DirectorJob& job : jobs)
            text += " " + Name(job.controller);
        return text;
    }
    static bool SameJob(const DirectorJob& a, const DirectorJob& b)
    {
        return a.controller == b.controller && a.player == b.player && a.outputIndex == b.outputIndex &&
               a.root == b.root && a.topologyHash == b.topologyHash && a.preparedStamp == b.preparedStamp;
    }
    static void Walk(char callback, const DirectorJobArray& jobs)
    {
        static int s_Depth = 0;
        const int depth = s_Depth++;
        const std::vector<DirectorJob> atStart(jobs.begin(), jobs.end());
        std::string walked;
        for (size_t i = 0; i < jobs.size(); ++i)
        {
            for (GroupStep& step : Steps())
                if (step.change != nullptr && step.callback == callback && step.depth == depth && step.index == i)
                {
                    void (*change)() = step.change;
                    step.change = nullptr;
                    change();
                }
            walked += " " + Name(jobs[i].controller);
        }
        const bool kept = atStart.size() == jobs.size() &&
                          std::equal(atStart.begin(), atStart.end(), jobs.begin(), &GroupWalk::SameJob);
        Seen().push_back(std::string(1, callback) + "@" + std::to_string(depth) + ":" + walked +
                         (kept ? "" : " (changed under the walk)") +
                         (jobs.get_memory_label() == kMemDirector ? "" : " (label)"));
        --s_Depth;
    }
    static void A(const DirectorJobArray& jobs) { Walk('A', jobs); }
    static void B(const DirectorJobArray& jobs) { Walk('B', jobs); }
    static void C(const DirectorJobArray& jobs) { Walk('C', jobs); }
    static std::vector<GroupStep>& Steps()
    {
        static std::vector<GroupStep> steps;
        return steps;
    }
    static std::vector<std::string> Groups()
    {
        std::vector<std::string> groups;
        for (const ProcessFrameJobGroup& group : GetDirectorManager().GetProcessGroups(kStage))
            groups.push_back(std::string(1, group.callback == &A ? 'A' : group.callback == &B ? 'B' : 'C') + ":" +
                             Jobs(group.jobs));
        return groups;
    }
};

class GroupPlayer : public TestPlayer
{
public:
    void GetStages(dynamic_array<StageDesc>& descs) override
    {
        descs.push_back(StageDesc{&GroupWalk::A, GroupWalk::kStage});
        descs.push_back(StageDesc{&GroupWalk::B, GroupWalk::kStage});
        if (m_Third)
            descs.push_back(StageDesc{&GroupWalk::C, GroupWalk::kStage});
    }
    bool m_Third = false;
};

// What each processing callback walks is its group's jobs as they were when it was called, whatever
// the callback does to the stage meanwhile: a controller taken out at once (itself, an earlier or a
// later one, every one), a controller added (by a run of the stage inside the callback, or directly
// once that run is over), a new group, the stage run again, one stopped and freed by that run. The
// groups after the stage hold every change, and the next run walks them.
TEST_F(PlayableGraphTest, EachProcessingCallbackWalksItsGroupAsItWasWhenCalled)
{
    static std::vector<GroupPlayer*> s_Players;
    static decltype(this) s_Test;
    s_Test = this;
    struct WalkCase
    {
        const char* name;
        std::vector<GroupStep> steps;
        std::vector<std::string> seen;
        std::vector<std::string> groups; // after the stage
    };
    void (*const leave0)() = [] { s_Players[0]->GetController()->SetTimeUpdateMode(kDirectorUpdateModeManual); };
    void (*const leave1)() = [] { s_Players[1]->GetController()->SetTimeUpdateMode(kDirectorUpdateModeManual); };
    void (*const leave2)() = [] { s_Players[2]->GetController()->SetTimeUpdateMode(kDirectorUpdateModeManual); };
    void (*const leaveAll)() = [] {
        for (GroupPlayer* player : s_Players)
            if (player->GetController() != nullptr)
                player->GetController()->SetTimeUpdateMode(kDirectorUpdateModeManual);
    };
    void (*const nest)() = [] { GetDirectorManager().ExecuteStage(GroupWalk::kStage); };
    void (*const leave2ThenNest)() = [] {
        s_Players[2]->GetController()->SetTimeUpdateMode(kDirectorUpdateModeManual);
        GetDirectorManager().ExecuteStage(GroupWalk::kStage);
    };
    void (*const stop1ThenNest)() = [] {
        s_Players[1]->Stop();
        GetDirectorManager().ExecuteStage(GroupWalk::kStage);
    };
    static void (*s_Add)(bool third);
    s_Add = [](bool third) {
        GroupPlayer* player = OSTRA_NEW(GroupPlayer, kMemBaseObject)();
        s_Test->m_Players.push_back(player);
        player->m_Third = third;
        player->m_Stage = kDirectorStageUpdate;
        player->Play(s_Test->Node("added"), nullptr);
        GroupWalk::Names().push_back({player->GetController(), third ? "n3" : "n"});
        s_Players.push_back(player);
    };
    void (*const addThenNest)() = [] {
        s_Add(false);
        GetDirectorManager().ExecuteStage(GroupWalk::kStage);
    };
    void (*const addThirdThenNest)() = [] {
        s_Add(true);
        GetDirectorManager().ExecuteStage(GroupWalk::kStage);
    };
    void (*const nestThenLeave0)() = [] {
        GetDirectorManager().ExecuteStage(GroupWalk::kStage);
        s_Players[0]->GetController()->SetTimeUpdateMode(kDirectorUpdateModeManual);
    };
    void (*const nestThenAdd)() = [] {
        GetDirectorManager().ExecuteStage(GroupWalk::kStage);
        s_Add(false);
    };
    const WalkCase cases[] = {
        {"nothing changes", {}, {"A@0: c0 c1 c2 c3", "B@0: c0 c1 c2 c3"}, {"A: c0 c1 c2 c3", "B: c0 c1 c2 c3"}},
        {"the walked job's own controller leaves", {{'A', 0, 1, leave1}},
         {"A@0: c0 c1 c2 c3", "B@0: c0 c3 c2"}, {"A: c0 c3 c2", "B: c0 c3 c2"}},
        {"a later controller leaves", {{'A', 0, 0, leave2}},
         {"A@0: c0 c1 c2 c3", "B@0: c0 c1 c3"}, {"A: c0 c1 c3", "B: c0 c1 c3"}},
        {"an earlier controller leaves", {{'B', 0, 3, leave0}},
         {"A@0: c0 c1 c2 c3", "B@0: c0 c1 c2 c3"}, {"A: c3 c1 c2", "B: c3 c1 c2"}},
        {"every controller leaves, emptying both groups", {{'A', 0, 2, leaveAll}},
         {"A@0: c0 c1 c2 c3", "B@0:"}, {"A:", "B:"}},
        {"the stage runs again inside the callback", {{'A', 0, 1, nest}},
         {"A@1: c0 c1 c2 c3", "B@1: c0 c1 c2 c3", "A@0: c0 c1 c2 c3", "B@0: c0 c1 c2 c3"},
         {"A: c0 c1 c2 c3", "B: c0 c1 c2 c3"}},
        {"a controller leaves, then the stage runs again", {{'A', 0, 1, leave2ThenNest}},
         {"A@1: c0 c1 c3", "B@1: c0 c1 c3", "A@0: c0 c1 c2 c3", "B@0: c0 c1 c3"}, {"A: c0 c1 c3", "B: c0 c1 c3"}},
        {"a controller leaves inside the inner run", {{'A', 0, 0, nest}, {'A', 1, 1, leave0}},
         {"A@1: c0 c1 c2 c3", "B@1: c3 c1 c2", "A@0: c0 c1 c2 c3", "B@0: c3 c1 c2"}, {"A: c3 c1 c2", "B: c3 c1 c2"}},
        {"a controller leaves once the inner run is over", {{'A', 0, 1, nestThenLeave0}},
         {"A@1: c0 c1 c2 c3", "B@1: c0 c1 c2 c3", "A@0: c0 c1 c2 c3", "B@0: c3 c1 c2"}, {"A: c3 c1 c2", "B: c3 c1 c2"}},
        {"one stopped is freed by the inner run", {{'B', 0, 2, stop1ThenNest}},
         {"A@0: c0 c1 c2 c3", "A@1: c0 c3 c2", "B@1: c0 c3 c2", "B@0: c0 c1 c2 c3"}, {"A: c0 c3 c2", "B: c0 c3 c2"}},
        {"one added, taken up by the inner run", {{'A', 0, 3, addThenNest}},
         {"A@1: c0 c1 c2 c3 n", "B@1: c0 c1 c2 c3 n", "A@0: c0 c1 c2 c3", "B@0: c0 c1 c2 c3 n"},
         {"A: c0 c1 c2 c3 n", "B: c0 c1 c2 c3 n"}},
        {"one added directly once the inner run is over", {{'B', 0, 0, nestThenAdd}},
         {"A@0: c0 c1 c2 c3", "A@1: c0 c1 c2 c3", "B@1: c0 c1 c2 c3", "B@0: c0 c1 c2 c3"},
         {"A: c0 c1 c2 c3 n", "B: c0 c1 c2 c3 n"}},
        {"one added with a group of its own", {{'A', 0, 1, addThirdThenNest}},
         {"A@1: c0 c1 c2 c3 n3", "B@1: c0 c1 c2 c3 n3", "C@1: n3", "A@0: c0 c1 c2 c3", "B@0: c0 c1 c2 c3 n3",
          "C@0: n3"},
         {"A: c0 c1 c2 c3 n3", "B: c0 c1 c2 c3 n3", "C: n3"}},
    };
    for (const WalkCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Players.clear();
        GroupWalk::Names().clear();
        for (int k = 0; k < 4; ++k)
        {
            GroupPlayer* player = OSTRA_NEW(GroupPlayer, kMemBaseObject)();
            m_Players.push_back(player);
            player->Play(Node("walked"), nullptr);
            GroupWalk::Names().push_back({player->GetController(), "c" + std::to_string(k)});
            s_Players.push_back(player);
        }
        GroupWalk::Steps() = c.steps;
        GroupWalk::Seen().clear();
        GetDirectorManager().ExecuteStage(GroupWalk::kStage);
        EXPECT_EQ(c.seen, GroupWalk::Seen());
        for (const GroupStep& step : GroupWalk::Steps())
            EXPECT_EQ(nullptr, step.change) << "a change did not run";
        EXPECT_EQ(c.groups, GroupWalk::Groups());

        // The next run walks the groups the stage left.
        GroupWalk::Seen().clear();
        GetDirectorManager().ExecuteStage(GroupWalk::kStage);
        std::vector<std::string> again;
        for (const std::string& group : GroupWalk::Groups())
            again.push_back(group.substr(0, 1) + "@0" + group.substr(1));
        EXPECT_EQ(again, GroupWalk::Seen());

        for (GroupPlayer* player : s_Players)
            player->Stop();
        // The stops are taken up here, so the next case starts with empty groups (a group stays
        // once made, so the case that makes the third one comes last).
        GetDirectorManager().ExecuteStage(GroupWalk::kStage);
        for (const std::string& group : GroupWalk::Groups())
            ASSERT_EQ(':', group.back()) << group;
    }
}

// A main-thread graph's preparation may take a controller out of the stage at once (manual mode):
// every other graph of the stage is still prepared once, none twice, and the topology change of one
// graph is never reported on another's player.
TEST_F(PlayableGraphTest, APreparationTakingAControllerOutOfTheStagePreparesEveryOtherGraphOnce)
{
    static TestPlayer* s_Leaving;
    static bool s_Done;
    struct LeaveCase
    {
        const char* name;
        int leaving; // which of the three players the first graph's preparation takes out
    };
    const LeaveCase cases[] = {
        {"the graph itself", 0},
        {"the next graph", 1},
        {"the last graph", 2},
    };
    for (const LeaveCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const char* names[] = {"a", "b", "c"};
        TestPlayer* players[3];
        RecordingPlayable* roots[3];
        for (int i = 0; i < 3; ++i)
        {
            roots[i] = OSTRA_NEW(MainThreadPlayable, kMemDirector)(names[i]);
            players[i] = Player();
            players[i]->Play(roots[i], nullptr);
        }
        // Bound; the first frame reports each new topology.
        Frame();
        s_Leaving = players[c.leaving];
        s_Done = false;
        roots[0]->m_OnPrepare = [] {
            if (s_Done)
                return;
            s_Done = true;
            s_Leaving->GetController()->SetTimeUpdateMode(kDirectorUpdateModeManual);
        };
        Calls().clear();
        gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kEarlyUpdateDirectorAdvanceTime);
        gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kUpdateDirectorStage2);
        std::vector<std::string> prepared;
        for (const std::string& call : Calls())
            if (call.find("PrepareFrame") != std::string::npos || call.find("topology") != std::string::npos)
                prepared.push_back(call);
        std::vector<std::string> expected = {"a PrepareFrame 2"};
        for (int i = 1; i < 3; ++i)
            if (i != c.leaving)
                expected.push_back(std::string(names[i]) + " PrepareFrame 2");
        std::sort(prepared.begin(), prepared.end());
        EXPECT_EQ(expected, prepared);
        roots[0]->m_OnPrepare = nullptr;
        for (TestPlayer* player : players)
            player->Stop();
        gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kUpdateDirectorStage2);
        ASSERT_EQ(0u, GetDirectorManager().GetAdvancedControllerCount(false));
    }
}

// What a callback schedules (a stop, a destruction), and what another thread schedules, is taken up
// by the next stage that starts.
TEST_F(PlayableGraphTest, StopsAndDestructionsScheduledInCallbacksOrOnAnotherThreadTakeEffectAtTheNextStage)
{
    static TestPlayer* s_Stopping;
    static RecordingPlayable* s_Doomed;
    RecordingPlayable* root = Node("root");
    s_Doomed = Node("doomed");
    HPlayable doomed = s_Doomed->Handle();
    s_Stopping = Player();
    s_Stopping->Play(root, nullptr);
    // Set after the binding's walk: the destruction is scheduled inside the frame's preparation.
    root->m_OnPrepare = [] {
        if (s_Doomed != nullptr)
            DirectorManager::ScheduleForDestruction(s_Doomed);
        s_Doomed = nullptr;
    };
    root->m_OnProcess = [](DirectorPlayer*) { s_Stopping->Stop(); };
    const size_t controllers = GetDirectorManager().GetControllerCount();
    Calls().clear();
    Frame();
    EXPECT_EQ((std::vector<std::string>{"root PrepareFrame 1", "root ProcessFrame 1"}), Calls());
    EXPECT_FALSE(doomed.IsValid());
    EXPECT_EQ(controllers - 1, GetDirectorManager().GetControllerCount());
    EXPECT_EQ(0u, GetDirectorManager().GetAdvancedControllerCount(false));
    Calls().clear();
    Frame();
    EXPECT_TRUE(Calls().empty());

    Playable* far = Node("far");
    HPlayable farHandle = far->Handle();
    std::thread([far] { DirectorManager::ScheduleForDestruction(far); }).join();
    EXPECT_TRUE(farHandle.IsValid());
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kPostLateUpdateDirectorStage5);
    EXPECT_FALSE(farHandle.IsValid());
}
// Clocks of every mode, more of them than the director looks ahead over, in both clock lists:
// each ticks once a frame (or a fixed step) by its own mode's step and reads the time scale.
TEST_F(PlayableGraphTest, EveryClockTicksOnceByItsOwnModesStep)
{
    SetDirectorTimeSource([](DirectorFrameTimes& times) { times = DirectorFrameTimes{0.5f, 0.75, 0.25f, 2.0f}; });
    struct ClockCase
    {
        DirectorUpdateMode mode;
        DirectorStage stage;
        double step; // per call of its clock hook
    };
    const ClockCase cases[] = {
        {kDirectorUpdateModeGameTime, kDirectorStageUpdate, 0.5},
        {kDirectorUpdateModeUnscaledGameTime, kDirectorStageUpdate, 0.75},
        {kDirectorUpdateModeDSPClock, kDirectorStagePreLateUpdate, 0.5},
        {kDirectorUpdateModeGameTime, kDirectorStageFixedUpdate, 0.25},
        {kDirectorUpdateModeUnscaledGameTime, kDirectorStagePostLateUpdate, 0.75},
        {kDirectorUpdateModeGameTime, kDirectorStageUpdate, 0.5},
        {kDirectorUpdateModeUnscaledGameTime, kDirectorStageFixedUpdate, 0.25},
        {kDirectorUpdateModeGameTime, kDirectorStageUpdate, 0.5},
        {kDirectorUpdateModeUnscaledGameTime, kDirectorStageUpdate, 0.75},
        {kDirectorUpdateModeGameTime, kDirectorStageFixedUpdate, 0.25},
        {kDirectorUpdateModeDSPClock, kDirectorStageUpdate, 0.5},
    };
    std::vector<TestPlayer*> players;
    for (const ClockCase& c : cases)
    {
        TestPlayer* player = Player();
        player->m_Mode = c.mode;
        player->m_Stage = c.stage;
        player->Play(Node("clock"), nullptr);
        players.push_back(player);
    }
    for (int frame = 1; frame <= 2; ++frame)
    {
        gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kEarlyUpdateDirectorAdvanceTime);
        gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kFixedUpdateDirectorFixedAdvanceTime);
        for (size_t i = 0; i < players.size(); ++i)
        {
            SCOPED_TRACE("clock " + std::to_string(i) + ", frame " + std::to_string(frame));
            const FrameData& data = players[i]->GetController()->GetFrameData();
            EXPECT_EQ((uint32_t)frame, data.frameId);
            EXPECT_DOUBLE_EQ(cases[i].step * frame, data.time);
            EXPECT_DOUBLE_EQ(cases[i].step * (frame - 1), data.lastTime);
            EXPECT_EQ(2.0f, data.timeScale);
        }
    }
}
// Whether a graph is prepared on the main thread is settled by the walk at binding, which asks
// every node it reaches; the frame's walks ask none and visit, and hash, as that walk does.
TEST_F(PlayableGraphTest, WhereAGraphIsPreparedIsSettledAtBindingAndTheFrameWalksMatchIt)
{
    struct PlaceCase
    {
        const char* name;
        bool mainThreadLeaf; // the paused branch's leaf must run on the main thread
        bool mainThreadRootInput; // the root's first input must
        bool multithreadable;
    };
    const PlaceCase cases[] = {
        {"every node may run anywhere", false, false, true},
        {"a reached node must run on the main thread", false, true, false},
        // The binding walk follows playing nodes only: a paused branch is not asked.
        {"only an unreached node must", true, false, true},
    };
    for (const PlaceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingPlayable* root = Node("root");
        RecordingPlayable* first = c.mainThreadRootInput ? OSTRA_NEW(MainThreadPlayable, kMemDirector)("first") : Node("first");
        RecordingPlayable* paused = Node("paused");
        RecordingPlayable* leaf = c.mainThreadLeaf ? OSTRA_NEW(MainThreadPlayable, kMemDirector)("leaf") : Node("leaf");
        RecordingPlayable* silent = Node("silent");
        ASSERT_TRUE(Playable::Connect(first, root, -1, -1));
        ASSERT_TRUE(Playable::Connect(paused, root, -1, -1));
        ASSERT_TRUE(Playable::Connect(silent, root, -1, -1));
        ASSERT_TRUE(Playable::Connect(leaf, paused, -1, -1));
        paused->SetPlayState(kPlayStatePaused);
        root->SetInputWeight(2, 0.0f);
        ASSERT_TRUE(Playable::Connect(Node("below silent"), silent, -1, -1));

        for (bool track : {true, false})
        {
            SCOPED_TRACE(track ? "tracked" : "untracked");
            FrameData frame;
            Calls().clear();
            RecursivePlayableTraverser traverser(&RecursivePlayableTraverser::PrepareFrameVisitor, true, track);
            traverser.Traverse(frame, root, nullptr, nullptr, 0, nullptr, 1.0f);
            EXPECT_EQ((std::vector<std::string>{"root PrepareFrame 0", "first PrepareFrame 0"}), Calls());
            EXPECT_EQ(track ? c.multithreadable : true, traverser.IsMultithreadable());
            RecursivePlayableTraverser tracked(&RecursivePlayableTraverser::PrepareFrameVisitor, true);
            tracked.Traverse(frame, root, nullptr, nullptr, 0, nullptr, 1.0f);
            EXPECT_EQ(tracked.GetTopologyHash(), traverser.GetTopologyHash());
        }

        TestPlayer* player = Player();
        player->Play(root, nullptr);
        PlayableController* controller = player->GetController();
        const DirectorJobArray& jobs = GetDirectorManager().GetPrepareJobs(kDirectorStageUpdate, c.multithreadable);
        EXPECT_TRUE(std::any_of(jobs.begin(), jobs.end(), [&](const DirectorJob& job) { return job.controller == controller; }));
        Calls().clear();
        gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kEarlyUpdateDirectorAdvanceTime);
        gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kUpdateDirectorStage2);
        // No change reported: the frame's walk hashes as the binding's did. The process walk goes
        // by weight, so the paused branch is processed and the silent one is not.
        EXPECT_EQ((std::vector<std::string>{"root PrepareFrame 1", "first PrepareFrame 1", "root ProcessFrame 1",
                                            "first ProcessFrame 1", "paused ProcessFrame 1", "leaf ProcessFrame 1"}),
                  Calls());
        player->Stop();
        gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kUpdateDirectorStage2);
    }
}

// Every operation that changes a port or frees a node moves the shape count, whatever kind of node
// it is done to; an operation refused or one that changes nothing leaves it.
TEST_F(PlayableGraphTest, EveryChangeOfPortsOrNodesMovesTheShapeCountAndRefusalsLeaveIt)
{
    // root <- a, b; loose feeds nothing and has no inputs.
    struct Graph
    {
        RecordingPlayable* root;
        RecordingPlayable* a;
        RecordingPlayable* b;
        RecordingPlayable* loose;
    };
    struct ShapeCase
    {
        const char* name;
        void (*setUp)(Graph&); // before the count is read; may be null
        void (*change)(Graph&);
        bool moves;
        // After the count is read: ports and outputs name each other again, as the freeing at the
        // end needs; may be null.
        void (*tidy)(Graph&);
    };
    const ShapeCase cases[] = {
        {"connect to a new port", nullptr, [](Graph& g) { Playable::Connect(g.loose, g.root, -1, -1); }, true},
        {"connect to an emptied port", [](Graph& g) { Playable::Disconnect(g.root, 1); },
         [](Graph& g) { Playable::Connect(g.loose, g.root, -1, 1); }, true},
        {"input set directly", [](Graph& g) { g.loose->SetOutputConnection(g.root, 0); },
         [](Graph& g) { g.root->SetInputConnection(g.loose, 0); }, true},
        {"empty input appended directly", nullptr, [](Graph& g) { g.loose->SetInputConnection(nullptr, -1); }, true},
        {"output retargeted directly", [](Graph& g) { Playable::Disconnect(g.root, 0); },
         [](Graph& g) { g.a->SetOutputConnection(g.root, 0); }, true, [](Graph& g) { g.root->SetInputConnection(g.a, 0); }},
        {"disconnect", nullptr, [](Graph& g) { Playable::Disconnect(g.root, 0); }, true},
        {"inputs cleared", nullptr, [](Graph& g) { g.root->ClearInputs(); }, true},
        {"inputs cleared recursively", nullptr, [](Graph& g) { g.root->ClearInputs(true); }, true},
        {"empty ports cleared", [](Graph& g) { g.loose->SetInputConnection(nullptr, -1); },
         [](Graph& g) { g.loose->ClearInputs(false); }, true},
        {"empty ports cleared into a fresh list", [](Graph& g) { g.loose->SetInputConnection(nullptr, -1); },
         [](Graph& g) { g.loose->ClearInputs(); }, true},
        {"a lone node freed at the next stage", [](Graph& g) { g.loose->ScheduleForDestruction(); },
         [](Graph&) { gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kUpdateDirectorStage2); }, true},
        {"the graph's end", nullptr, [](Graph&) { GetDirectorManager().DestroyAll(); }, true},
        {"a weight set", nullptr, [](Graph& g) { g.root->SetInputWeight(0, 0.25f); }, false},
        {"an empty port disconnected", [](Graph& g) { Playable::Disconnect(g.root, 1); },
         [](Graph& g) { Playable::Disconnect(g.root, 1); }, false},
        {"a cycle refused", nullptr, [](Graph& g) { Playable::Connect(g.root, g.a, -1, -1); }, false},
        {"a connected output refused", nullptr, [](Graph& g) { Playable::Connect(g.a, g.loose, -1, -1); }, false},
        {"a missing port disconnected", nullptr, [](Graph& g) { Playable::Disconnect(g.root, 7); }, false},
        {"a node made", nullptr, [](Graph&) { OSTRA_NEW(RecordingPlayable, kMemDirector)("made"); }, false},
    };
    for (const ShapeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Graph g = {Node("root"), Node("a"), Node("b"), Node("loose")};
        ASSERT_TRUE(Playable::Connect(g.a, g.root, -1, -1));
        ASSERT_TRUE(Playable::Connect(g.b, g.root, -1, -1));
        LogCapture log;
        if (c.setUp != nullptr)
            c.setUp(g);
        const uint64_t before = Playable::GetShapeChangeCount();
        c.change(g);
        EXPECT_EQ(c.moves, Playable::GetShapeChangeCount() != before);
        if (c.tidy != nullptr)
            c.tidy(g);
    }
}

// Logs "name<parent" at each preparation and may run a change of the graph once inside it.
class ParentLoggingPlayable : public Playable
{
public:
    explicit ParentLoggingPlayable(const char* name) : Playable(kGenericPlayerType), m_Name(name) {}
    void PrepareFrame(const FrameData&, Playable* parent) override
    {
        const ParentLoggingPlayable* from = static_cast<const ParentLoggingPlayable*>(parent);
        Calls().push_back(m_Name + "<" + (from != nullptr ? from->m_Name : std::string("-")));
        if (m_OnPrepare)
        {
            std::function<void()> run;
            run.swap(m_OnPrepare);
            run();
        }
    }
    std::string m_Name;
    std::function<void()> m_OnPrepare;
};

// root <- [a <- [a1, a2], paused <- p1, silent (weight 0) <- s1, b <- b1]; spare feeds nothing.
struct PrepareGraph
{
    ParentLoggingPlayable* root;
    ParentLoggingPlayable* a;
    ParentLoggingPlayable* a1;
    ParentLoggingPlayable* a2;
    ParentLoggingPlayable* paused;
    ParentLoggingPlayable* p1;
    ParentLoggingPlayable* silent;
    ParentLoggingPlayable* s1;
    ParentLoggingPlayable* b;
    ParentLoggingPlayable* b1;
    ParentLoggingPlayable* spare;

    static ParentLoggingPlayable* Named(const char* name) { return OSTRA_NEW(ParentLoggingPlayable, kMemDirector)(name); }
    static PrepareGraph Make()
    {
        PrepareGraph g = {Named("root"), Named("a"), Named("a1"), Named("a2"), Named("paused"), Named("p1"),
                          Named("silent"), Named("s1"), Named("b"), Named("b1"), Named("spare")};
        g.Wire();
        return g;
    }
    // The same ports on the same nodes again, whatever a change left: the hash is then the same.
    void Wire()
    {
        Playable* const all[] = {root, a, a1, a2, paused, p1, silent, s1, b, b1, spare};
        for (Playable* node : all)
            node->ClearInputs(false);
        for (Playable* node : all)
            node->SetOutputConnection(nullptr, 0);
        EXPECT_TRUE(Playable::Connect(a1, a, -1, -1));
        EXPECT_TRUE(Playable::Connect(a2, a, -1, -1));
        EXPECT_TRUE(Playable::Connect(p1, paused, -1, -1));
        EXPECT_TRUE(Playable::Connect(s1, silent, -1, -1));
        EXPECT_TRUE(Playable::Connect(b1, b, -1, -1));
        for (Playable* input : {(Playable*)a, (Playable*)paused, (Playable*)silent, (Playable*)b})
            EXPECT_TRUE(Playable::Connect(input, root, -1, -1));
        root->SetInputWeight(2, 0.0f);
        paused->SetPlayState(kPlayStatePaused);
        p1->SetPlayState(kPlayStatePlaying);
    }
};

std::string Joined(const std::vector<std::string>& calls)
{
    std::string joined;
    for (const std::string& call : calls)
        joined += (joined.empty() ? "" : " ") + call;
    return joined;
}

// What a played graph's frames prepare, and with which parent, follows its play states and weights
// from frame to frame, and a change of its shape is reported.
TEST_F(PlayableGraphTest, APlayedGraphsFramesPrepareByPlayStateAndWeightAndReportAShapeChange)
{
    PrepareGraph g = PrepareGraph::Make();
    TestPlayer* player = Player();
    player->Play(g.root, nullptr);
    const auto frame = [&] {
        Calls().clear();
        gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kEarlyUpdateDirectorAdvanceTime);
        gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kUpdateDirectorStage2);
        std::vector<std::string> prepared;
        for (const std::string& call : Calls())
            if (call.find('<') != std::string::npos)
                prepared.push_back(call);
        return Joined(prepared);
    };
    EXPECT_EQ("root<- a<root a1<a a2<a b<root b1<b", frame());
    g.paused->SetPlayState(kPlayStatePlaying);
    g.root->SetInputWeight(2, 1.0f);
    g.root->SetInputWeight(0, 0.0f);
    // An input at weight 0 is walked but not prepared, nor is anything below it.
    EXPECT_EQ("root<- paused<root p1<paused silent<root s1<silent b<root b1<b", frame());
    Playable::Disconnect(g.root, 3);
    EXPECT_EQ("root<- paused<root p1<paused silent<root s1<silent", frame());
    EXPECT_NE(std::string::npos, Joined(Calls()).find("topology changed"));
    player->Stop();
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kUpdateDirectorStage2);
}

// A node whose play state is a field of its own, not the base's: setting it moves no count.
class OwnStatePlayable : public RecordingPlayable
{
public:
    explicit OwnStatePlayable(const char* name) : RecordingPlayable(name) {}
    PlayState GetPlayState() const override { return m_Own; }
    PlayState m_Own = kPlayStatePlaying;
};

// root <- plain <- [held (plain, paused) <- under, spare]: the director's own nodes below a recording
// root, so that after a first frame nothing below the root has anything to prepare. `under` and
// `spare` are of the case's choosing (a plain node or a recording one).
struct KeptWalkGraph
{
    RecordingPlayable* root;
    Playable* plain;
    Playable* held;
    Playable* under;
    Playable* spare;
};

Playable* PlainNode()
{
    return OSTRA_NEW(Playable, kMemDirector)(kGenericPlayerType);
}

// The names of the recording nodes a walk prepared, in order.
std::string PreparedNames()
{
    std::string names;
    for (const std::string& call : Calls())
        names += (names.empty() ? "" : " ") + call.substr(0, call.find(' '));
    return names;
}

// The frame's preparation keeps what it found below the root while the graph's shape and play states
// stay: every frame it prepares the same nodes and gives the same hash as the full walk over the
// graph as it is then, whatever changed between frames and whichever kind of node sits below.
TEST_F(PlayableGraphTest, AFramesPreparationKeptBelowTheRootPreparesAndHashesAsTheFullWalk)
{
    struct KeptWalkCase
    {
        const char* name;
        bool recordingUnder; // `under` records its preparation (else a plain node)
        bool recordingSpare; // `spare` is connected below `plain` and records (else not connected)
        bool spareStartsPaused; // by its own field
        void (*change)(KeptWalkGraph&);
        const char* preparedAfter; // what the frame after the change prepares
    };
    const KeptWalkCase cases[] = {
        {"a paused plain node set playing, a recording node below it", true, false, false,
         [](KeptWalkGraph& g) { g.held->SetPlayState(kPlayStatePlaying); }, "root under"},
        {"a recording node connected below a plain one", false, false, false,
         [](KeptWalkGraph& g) { EXPECT_TRUE(Playable::Connect(g.spare, g.plain, -1, -1)); }, "root spare"},
        {"a plain node disconnected", false, false, false, [](KeptWalkGraph& g) { Playable::Disconnect(g.plain, 0); }, "root"},
        {"a plain node cleared of its inputs", false, false, false, [](KeptWalkGraph& g) { g.plain->ClearInputs(false); },
         "root"},
        {"a weight set to 0 (weights change no walk)", false, false, false,
         [](KeptWalkGraph& g) { g.plain->SetInputWeight(0, 0.0f); }, "root"},
        {"a recording node below a plain one, nothing changed", false, true, false, [](KeptWalkGraph&) {}, "root spare"},
        {"a recording node below a plain one, paused by its own field", false, true, false,
         [](KeptWalkGraph& g) { static_cast<OwnStatePlayable*>(g.spare)->m_Own = kPlayStatePaused; }, "root"},
        {"a recording node below a plain one, set playing by its own field", false, true, true,
         [](KeptWalkGraph& g) { static_cast<OwnStatePlayable*>(g.spare)->m_Own = kPlayStatePlaying; }, "root spare"},
        {"a plain node set playing then paused again", true, false, false,
         [](KeptWalkGraph& g) {
             g.held->SetPlayState(kPlayStatePlaying);
             g.held->SetPlayState(kPlayStatePaused);
         },
         "root"},
    };
    for (const KeptWalkCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        KeptWalkGraph g;
        g.root = Node("root");
        g.plain = PlainNode();
        g.held = PlainNode();
        g.under = c.recordingUnder ? static_cast<Playable*>(Node("under")) : PlainNode();
        OwnStatePlayable* spare = OSTRA_NEW(OwnStatePlayable, kMemDirector)("spare");
        spare->m_Own = c.spareStartsPaused ? kPlayStatePaused : kPlayStatePlaying;
        g.spare = spare;
        ASSERT_TRUE(Playable::Connect(g.under, g.held, -1, -1));
        ASSERT_TRUE(Playable::Connect(g.held, g.plain, -1, -1));
        ASSERT_TRUE(Playable::Connect(g.plain, g.root, -1, -1));
        if (c.recordingSpare)
        {
            ASSERT_TRUE(Playable::Connect(g.spare, g.plain, -1, -1));
        }
        g.held->SetPlayState(kPlayStatePaused);

        PrepareWalkMemo memo;
        FrameData frame;
        const auto kept = [&](std::string& prepared) {
            Calls().clear();
            RecursivePlayableTraverser traverser(&RecursivePlayableTraverser::PrepareFrameVisitor, true, false);
            traverser.TraverseFramePreparation(frame, g.root, memo);
            prepared = PreparedNames();
            return traverser.GetTopologyHash();
        };
        const auto full = [&](std::string& prepared) {
            Calls().clear();
            RecursivePlayableTraverser traverser(&RecursivePlayableTraverser::PrepareFrameVisitor, true);
            traverser.Traverse(frame, g.root, nullptr, nullptr, 0, nullptr, 1.0f);
            prepared = PreparedNames();
            return traverser.GetTopologyHash();
        };
        for (int f = 1; f <= 4; ++f)
        {
            SCOPED_TRACE("frame " + std::to_string(f));
            frame.frameId = (uint32_t)f;
            if (f == 3)
                c.change(g);
            std::string byKept, byFull;
            const uint64_t keptHash = kept(byKept);
            const uint64_t fullHash = full(byFull);
            EXPECT_EQ(byFull, byKept);
            EXPECT_EQ(fullHash, keptHash);
            if (f >= 3)
            {
                EXPECT_EQ(c.preparedAfter, byKept);
            }
        }
        if (g.spare->GetOutput(0) == nullptr)
        {
            g.spare->ScheduleForDestruction();
        }
        g.root->ScheduleForDestruction();
        GetDirectorManager().DestroyPendingPlayables();
    }
}

// A change made inside the root's own preparation is followed in the same frame, and a played graph
// whose walk below the root is kept reports every change of its shape once, each graph its own.
TEST_F(PlayableGraphTest, KeptWalksFollowChangesMadeInTheRootsPreparationAndEachGraphReportsItsOwn)
{
    static Playable* s_Plain[2];
    static RecordingPlayable* s_Late[2];
    RecordingPlayable* roots[2] = {Node("first"), Node("second")};
    for (int i = 0; i < 2; ++i)
    {
        s_Plain[i] = PlainNode();
        ASSERT_TRUE(Playable::Connect(PlainNode(), s_Plain[i], -1, -1));
        ASSERT_TRUE(Playable::Connect(s_Plain[i], roots[i], -1, -1));
        Player()->Play(roots[i], nullptr);
    }
    s_Late[0] = Node("late0");
    s_Late[1] = Node("late1");
    Frame();
    Frame();
    Calls().clear();
    // The second root connects a recording node below its plain input while it is prepared.
    roots[1]->m_OnPrepare = [] {
        if (s_Late[1]->GetOutput(0) == nullptr)
            Playable::Connect(s_Late[1], s_Plain[1], -1, -1);
    };
    Frame();
    EXPECT_NE(Calls().end(), std::find(Calls().begin(), Calls().end(), std::string("late1 PrepareFrame 3")));
    EXPECT_EQ(1, std::count(Calls().begin(), Calls().end(), std::string("topology changed 3")));
    Calls().clear();
    Frame();
    EXPECT_NE(Calls().end(), std::find(Calls().begin(), Calls().end(), std::string("late1 PrepareFrame 4")));
    EXPECT_EQ(0, std::count(Calls().begin(), Calls().end(), std::string("topology changed 4")));
    // The first graph's change between frames: its own report, once.
    ASSERT_TRUE(Playable::Connect(s_Late[0], s_Plain[0], -1, -1));
    Calls().clear();
    Frame();
    Frame();
    EXPECT_NE(Calls().end(), std::find(Calls().begin(), Calls().end(), std::string("late0 PrepareFrame 6")));
    EXPECT_EQ(1, std::count(Calls().begin(), Calls().end(), std::string("topology changed 5")));
    EXPECT_EQ(0, std::count(Calls().begin(), Calls().end(), std::string("topology changed 6")));
}
// Each node reads its inputs from a copy of its list's array and count kept beside its other fields:
// after every kind of change of ports (inside a walk too), the node reads what its list holds, and
// a walk over the changed graph prepares what the list says.
TEST_F(PlayableGraphTest, ANodeReadsTheInputsItsListHoldsAfterEveryChangeOfItsPorts)
{
    // root <- mixer <- [a, b, c]; the case's change, then the checks over every node still live.
    struct InputsGraph
    {
        RecordingPlayable* root;
        RecordingPlayable* mixer;
        RecordingPlayable* leaves[3];
    };
    static InputsGraph s_Graph;
    struct InputsCase
    {
        const char* name;
        void (*change)(InputsGraph&);
        const char* preparedAfter; // what a frame's walk prepares after the change
    };
    const InputsCase cases[] = {
        {"a fourth input moves the list to the next bucket",
         [](InputsGraph& g) {
             EXPECT_TRUE(Playable::Connect(OSTRA_NEW(RecordingPlayable, kMemDirector)("d"), g.mixer, -1, -1));
         },
         "root mixer a b c d"},
        {"inputs appended through every bucket and past the last, which grows in place",
         [](InputsGraph& g) {
             for (int i = 0; i < 150; ++i)
                 EXPECT_TRUE(Playable::Connect(nullptr, g.mixer, -1, -1));
             EXPECT_TRUE(Playable::Connect(OSTRA_NEW(RecordingPlayable, kMemDirector)("far"), g.mixer, -1, 140));
         },
         "root mixer a b c far"},
        {"an empty port connected again",
         [](InputsGraph& g) {
             Playable::Disconnect(g.mixer, 1);
             EXPECT_TRUE(Playable::Connect(g.leaves[1], g.mixer, -1, 1));
         },
         "root mixer a b c"},
        {"an input disconnected", [](InputsGraph& g) { Playable::Disconnect(g.mixer, 0); }, "root mixer b c"},
        {"an input reweighted to 0: walked, not prepared", [](InputsGraph& g) { g.mixer->SetInputWeight(2, 0.0f); },
         "root mixer a b"},
        {"inputs cleared in the list", [](InputsGraph& g) { g.mixer->ClearInputs(false); }, "root mixer"},
        {"inputs cleared with their subtrees", [](InputsGraph& g) { g.root->ClearInputs(true); }, "root"},
        {"inputs cleared into a fresh list", [](InputsGraph& g) { g.mixer->ClearInputs(); }, "root mixer"},
        {"inputs cleared into a fresh list, then one connected",
         [](InputsGraph& g) {
             g.mixer->ClearInputs();
             EXPECT_TRUE(Playable::Connect(g.leaves[2], g.mixer, -1, -1));
         },
         "root mixer c"},
        {"an input node destroyed",
         [](InputsGraph& g) {
             g.leaves[1]->MarkScheduledForDestruction();
             DirectorManager::ScheduleForDestructionInternal(g.leaves[1]);
             GetDirectorManager().DestroyPendingPlayables();
             g.leaves[1] = nullptr;
         },
         "root mixer a c"},
        {"inputs appended by a node prepared during the walk of that list",
         [](InputsGraph& g) {
             g.leaves[0]->m_OnPrepare = [] {
                 // Twice in a frame would loop: the second walk of these checks sees them already there.
                 if (s_Graph.mixer->GetInputCount() > 3)
                     return;
                 for (const char* name : {"d", "e"})
                 {
                     RecordingPlayable* added = OSTRA_NEW(RecordingPlayable, kMemDirector)(name);
                     EXPECT_TRUE(Playable::Connect(added, s_Graph.mixer, -1, -1));
                 }
             };
         },
         "root mixer a b c d e"},
        {"a play state changed by a node prepared during the walk",
         [](InputsGraph& g) {
             g.leaves[0]->m_OnPrepare = [] { s_Graph.leaves[1]->SetPlayState(kPlayStatePaused); };
         },
         "root mixer a c"},
    };
    for (const InputsCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        InputsGraph& g = s_Graph;
        g.root = Node("root");
        g.mixer = Node("mixer");
        const char* names[3] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i)
        {
            g.leaves[i] = Node(names[i]);
            ASSERT_TRUE(Playable::Connect(g.leaves[i], g.mixer, -1, -1));
        }
        ASSERT_TRUE(Playable::Connect(g.mixer, g.root, -1, -1));
        g.mixer->SetInputWeight(1, 0.5f);

        // A frame's preparation before the change and after it, each against the full walk after it.
        PrepareWalkMemo memo;
        FrameData frame;
        const auto walks = [&](std::string& byKept, std::string& byFull, uint64_t& keptHash, uint64_t& fullHash) {
            Calls().clear();
            RecursivePlayableTraverser kept(&RecursivePlayableTraverser::PrepareFrameVisitor, true, false);
            kept.TraverseFramePreparation(frame, g.root, memo);
            byKept = PreparedNames();
            keptHash = kept.GetTopologyHash();
            Calls().clear();
            RecursivePlayableTraverser full(&RecursivePlayableTraverser::PrepareFrameVisitor, true);
            full.Traverse(frame, g.root, nullptr, nullptr, 0, nullptr, 1.0f);
            byFull = PreparedNames();
            fullHash = full.GetTopologyHash();
        };
        std::string byKept, byFull;
        uint64_t keptHash = 0, fullHash = 0, hashBefore = 0;
        frame.frameId = 1;
        walks(byKept, byFull, hashBefore, fullHash);
        EXPECT_EQ("root mixer a b c", byKept);
        EXPECT_EQ(fullHash, hashBefore);
        c.change(g);
        frame.frameId = 2;
        walks(byKept, byFull, keptHash, fullHash);
        EXPECT_EQ(c.preparedAfter, byKept);
        EXPECT_EQ(byFull, byKept);
        EXPECT_EQ(fullHash, keptHash);

        // Every node below the root, the root and the mixer included, through the list.
        std::vector<const Playable*> nodes = {g.root};
        for (size_t n = 0; n < nodes.size(); ++n)
        {
            const Playable& node = *nodes[n];
            const dynamic_array<PortConnection>& list = node.GetConnections().inputs;
            ASSERT_EQ((int)list.size(), node.GetInputCount()) << n;
            ASSERT_EQ(list.data(), node.GetInputPorts()) << n;
            for (int k = 0; k < node.GetInputCount(); ++k)
            {
                EXPECT_EQ(list[k].playable, node.GetInput(k)) << n << " " << k;
                EXPECT_EQ(list[k].weight, node.GetInputWeightUnchecked(k)) << n << " " << k;
                EXPECT_EQ(list[k].weight, node.GetInputWeight(k)) << n << " " << k;
                if (list[k].playable == nullptr)
                    continue;
                EXPECT_EQ(k, node.IndexOfInput(list[k].playable)) << n << " " << k;
                nodes.push_back(list[k].playable);
            }
        }
        for (RecordingPlayable* leaf : g.leaves)
            if (leaf != nullptr && leaf->GetOutput(0) == nullptr && !leaf->IsScheduledForDestruction())
                leaf->ScheduleForDestruction();
        if (g.mixer->GetOutput(0) == nullptr && !g.mixer->IsScheduledForDestruction())
            g.mixer->ScheduleForDestruction();
        g.root->ScheduleForDestruction();
        GetDirectorManager().DestroyPendingPlayables();
    }
}
} // namespace
