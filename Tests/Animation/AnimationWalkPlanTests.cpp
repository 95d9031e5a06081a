// The kept walk order of an animator's pre-process, allocation and events walks: made again after every kind of
// change to the graph's shape, and walking exactly as the recursive walks do, also when a node's
// own work rewires the graph in the middle of the walk.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Director/DirectorManager.h"
#include "Tests/Support/LogCapture.h"

namespace
{
std::string& Log()
{
    static std::string log;
    return log;
}

// Logs its name at allocation, its name and weight in the events walk and its name and whether it
// was handed a state in the pre-process, then walks its inputs as the base class does. Each may run
// a change of the graph once.
class RecordingNode : public AnimationPlayable
{
public:
    explicit RecordingNode(const char* name) : m_Name(name) {}
    void AnimationPlayableAllocate(const AnimationPlayableEvaluationConstant&) override
    {
        Log() += m_Name + " ";
        m_Allocated = true;
        RunOnce(m_OnAllocate);
    }
    void PrepareAnimationEvents(float weight, std::vector<AnimationClipEventInfo>& events) override
    {
        Log() += m_Name + "@" + std::to_string(weight) + " ";
        RunOnce(m_OnEvents);
        AnimationPlayable::PrepareAnimationEvents(weight, events);
    }
    void PreProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const trelim::animation::AnimationNodeState* state) override
    {
        Log() += m_Name + (state != nullptr ? "^state " : "^ ");
        RunOnce(m_OnPreProcess);
        AnimationPlayable::PreProcessAnimation(constant, state);
    }
    std::function<void()> m_OnAllocate;
    std::function<void()> m_OnEvents;
    std::function<void()> m_OnPreProcess;

private:
    static void RunOnce(std::function<void()>& change)
    {
        if (!change)
            return;
        std::function<void()> run;
        run.swap(change);
        run();
    }
    std::string m_Name;
};

// root <- [a, generic <- b, layers <- (c <- [d, e]), (mixer <- f)], the layer ports weighted 0.5 and
// 0.25, d's port 0.5: exact animation classes (root, layers, mixer), a node of another kind passed
// through, and nodes of a class of their own.
struct Graph
{
    AnimationMixerPlayable* root;
    RecordingNode* a;
    Playable* generic;
    RecordingNode* b;
    AnimationLayerMixerPlayable* layers;
    RecordingNode* c;
    RecordingNode* d;
    RecordingNode* e;
    AnimationMixerPlayable* mixer;
    RecordingNode* f;
    RecordingNode* spare;
};

class AnimationWalkPlanTest : public testing::Test
{
protected:
    AnimationWalkPlanTest() : m_LayoutAllocator(trelim::memory::kConstantBlockSize) {}
    void SetUp() override
    {
        CreateDirectorManager();
        Log().clear();
        // One float: the layer mixer's allocation makes a node state a layer over the layout.
        const uint32_t types[] = {trelim::kValueFloat};
        m_LayoutAllocator.Reserve(1024);
        m_Constant.valueConstant = trelim::CreateValueArrayConstant(types, 1, m_LayoutAllocator);
    }
    void TearDown() override
    {
        GetDirectorManager().DestroyAll();
        DestroyDirectorManager();
    }

    static RecordingNode* Named(const char* name) { return OSTRA_NEW(RecordingNode, kMemDirector)(name); }
    static Graph Make()
    {
        Graph g;
        g.root = OSTRA_NEW(AnimationMixerPlayable, kMemDirector)();
        g.a = Named("a");
        g.generic = OSTRA_NEW(Playable, kMemDirector)(kGenericPlayerType);
        g.b = Named("b");
        g.layers = OSTRA_NEW(AnimationLayerMixerPlayable, kMemDirector)();
        g.c = Named("c");
        g.d = Named("d");
        g.e = Named("e");
        g.mixer = OSTRA_NEW(AnimationMixerPlayable, kMemDirector)();
        g.f = Named("f");
        g.spare = Named("spare");
        EXPECT_TRUE(Playable::Connect(g.a, g.root, -1, -1));
        EXPECT_TRUE(Playable::Connect(g.b, g.generic, -1, -1));
        EXPECT_TRUE(Playable::Connect(g.generic, g.root, -1, -1));
        EXPECT_TRUE(Playable::Connect(g.d, g.c, -1, -1));
        EXPECT_TRUE(Playable::Connect(g.e, g.c, -1, -1));
        EXPECT_TRUE(Playable::Connect(g.c, g.layers, -1, -1));
        EXPECT_TRUE(Playable::Connect(g.f, g.mixer, -1, -1));
        EXPECT_TRUE(Playable::Connect(g.mixer, g.layers, -1, -1));
        EXPECT_TRUE(Playable::Connect(g.layers, g.root, -1, -1));
        g.layers->SetInputWeight(0, 0.5f);
        g.layers->SetInputWeight(1, 0.25f);
        g.c->SetInputWeight(0, 0.5f);
        return g;
    }

    std::string RecursiveAllocation(AnimationPlayable& root)
    {
        Log().clear();
        root.AnimationPlayableAllocateRecursive(m_Constant);
        return Log();
    }
    std::string PlannedAllocation(AnimationWalkPlan& plan, AnimationPlayable& root)
    {
        Log().clear();
        plan.Allocate(&root, m_Constant);
        return Log();
    }
    static std::string RecursiveEvents(AnimationPlayable& root)
    {
        Log().clear();
        std::vector<AnimationClipEventInfo> events;
        root.PrepareAnimationEvents(1.0f, events);
        return Log();
    }
    static std::string PlannedEvents(AnimationWalkPlan& plan, AnimationPlayable& root)
    {
        Log().clear();
        std::vector<AnimationClipEventInfo> events;
        plan.PrepareEvents(&root, events);
        return Log();
    }
    std::string RecursivePreProcess(AnimationPlayable& root)
    {
        Log().clear();
        root.PreProcessAnimation(m_Constant, nullptr);
        return Log();
    }
    std::string PlannedPreProcess(AnimationWalkPlan& plan, AnimationPlayable& root)
    {
        Log().clear();
        plan.PreProcess(&root, m_Constant);
        return Log();
    }

    trelim::memory::ChainedAllocator m_LayoutAllocator;
    AnimationPlayableEvaluationConstant m_Constant;
};

TEST_F(AnimationWalkPlanTest, APlanWalksAsTheRecursiveWalksAndIsKeptWhileOnlyWeightsChange)
{
    Graph g = Make();
    AnimationWalkPlan plan(kMemAnimation);
    EXPECT_EQ("a b c d e f ", RecursiveAllocation(*g.root));
    EXPECT_EQ(RecursiveAllocation(*g.root), PlannedAllocation(plan, *g.root));
    EXPECT_EQ(RecursiveEvents(*g.root), PlannedEvents(plan, *g.root));
    // The planned pre-process clears the changed marks the connections left, as the recursive one.
    const std::vector<AnimationPlayable*> marked = {g.root, g.a, g.b, g.layers, g.c, g.d, g.e, g.mixer, g.f};
    for (AnimationPlayable* node : marked)
        ASSERT_TRUE(node->IsTopologyChanged());
    EXPECT_EQ("a^ b^ c^ d^ e^ f^ ", PlannedPreProcess(plan, *g.root));
    for (AnimationPlayable* node : marked)
        EXPECT_FALSE(node->IsTopologyChanged());
    EXPECT_EQ(RecursivePreProcess(*g.root), PlannedPreProcess(plan, *g.root));
    EXPECT_EQ(1u, plan.GetBuildCount());

    // Weights are read every walk: a layer at 0 is skipped with its subtree, a mixer's port at 0
    // passes 0 on, a negative weight is refused.
    struct WeightCase
    {
        Playable* (*node)(Graph&);
        int port;
        float weight;
    };
    const WeightCase weights[] = {
        {[](Graph& g) -> Playable* { return g.layers; }, 0, 0.0f},
        {[](Graph& g) -> Playable* { return g.c; }, 1, 0.0f},
        {[](Graph& g) -> Playable* { return g.layers; }, 0, 0.75f},
        {[](Graph& g) -> Playable* { return g.mixer; }, 0, 0.0f},
        {[](Graph& g) -> Playable* { return g.layers; }, 1, 0.0f},
        {[](Graph& g) -> Playable* { return g.root; }, 2, 2.0f},
        {[](Graph& g) -> Playable* { return g.root; }, 0, -1.0f},
    };
    for (const WeightCase& w : weights)
    {
        SCOPED_TRACE(w.weight);
        w.node(g)->SetInputWeight(w.port, w.weight);
        const std::string recursive = RecursiveEvents(*g.root);
        EXPECT_EQ(recursive, PlannedEvents(plan, *g.root));
        EXPECT_EQ(RecursiveAllocation(*g.root), PlannedAllocation(plan, *g.root));
        // The pre-process passes every input whatever its weight.
        EXPECT_EQ("a^ b^ c^ d^ e^ f^ ", PlannedPreProcess(plan, *g.root));
    }
    EXPECT_EQ("a@1.000000 b@1.000000 c@1.500000 d@0.750000 e@0.000000 ", RecursiveEvents(*g.root));
    EXPECT_EQ(1u, plan.GetBuildCount());
    // Another root is another plan.
    EXPECT_EQ(RecursiveAllocation(*g.c), PlannedAllocation(plan, *g.c));
    EXPECT_EQ(2u, plan.GetBuildCount());
}

TEST_F(AnimationWalkPlanTest, EveryChangeOfTheGraphsShapeMakesThePlanAgain)
{
    struct ShapeCase
    {
        const char* name;
        void (*change)(Graph&);
        void (*setUp)(Graph&); // before the plan is made; may be null
        // At the end: ports and outputs name each other again, as the freeing at the end needs.
        void (*tidy)(Graph&);
    };
    const ShapeCase cases[] = {
        {"a node connected to a new port", [](Graph& g) { Playable::Connect(g.spare, g.c, -1, -1); }},
        {"a node connected to an emptied port",
         [](Graph& g) {
             Playable::Disconnect(g.c, 0);
             Playable::Connect(g.spare, g.c, -1, 0);
         }},
        {"an input set directly", [](Graph& g) { g.c->SetInputConnection(g.spare, 1); },
         [](Graph& g) { g.spare->SetOutputConnection(g.c, 0); }},
        {"an input appended directly", [](Graph& g) { g.c->SetInputConnection(g.spare, -1); },
         [](Graph& g) { g.spare->SetOutputConnection(g.c, 0); }},
        {"an input disconnected", [](Graph& g) { Playable::Disconnect(g.root, 0); }},
        {"a node of another kind rewired",
         [](Graph& g) {
             Playable::Disconnect(g.generic, 0);
             Playable::Connect(g.spare, g.generic, -1, 0);
         }},
        {"inputs cleared into a fresh list", [](Graph& g) { g.c->ClearInputs(); }},
        {"inputs cleared recursively", [](Graph& g) { g.c->ClearInputs(true); }},
        {"an output retargeted", [](Graph& g) { g.spare->SetOutputConnection(g.f, 0); }, nullptr,
         [](Graph& g) { g.f->SetInputConnection(g.spare, -1); }},
        {"a node destroyed at the next stage",
         [](Graph& g) {
             g.d->ScheduleForDestruction();
             GetDirectorManager().DestroyPendingPlayables();
         }},
        {"empty ports cleared", [](Graph& g) { g.c->ClearInputs(false); },
         [](Graph& g) {
             Playable::Disconnect(g.c, 0);
             Playable::Disconnect(g.c, 1);
         }},
        {"empty ports cleared into a fresh list", [](Graph& g) { g.c->ClearInputs(); },
         [](Graph& g) {
             Playable::Disconnect(g.c, 0);
             Playable::Disconnect(g.c, 1);
         }},
    };
    for (const ShapeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Graph g = Make();
        if (c.setUp != nullptr)
            c.setUp(g);
        AnimationWalkPlan plan(kMemAnimation);
        PlannedAllocation(plan, *g.root);
        PlannedEvents(plan, *g.root);
        ASSERT_EQ(1u, plan.GetBuildCount());
        c.change(g);
        EXPECT_EQ(RecursiveAllocation(*g.root), PlannedAllocation(plan, *g.root));
        EXPECT_EQ(2u, plan.GetBuildCount());
        EXPECT_EQ(RecursiveEvents(*g.root), PlannedEvents(plan, *g.root));
        EXPECT_EQ(RecursivePreProcess(*g.root), PlannedPreProcess(plan, *g.root));
        EXPECT_EQ(2u, plan.GetBuildCount());
        if (c.tidy != nullptr)
            c.tidy(g);
    }
}

// A node's own work that rewires the graph in the middle of a walk: the planned walk goes on as
// the recursive walk does over the graph as it is then, and the next walk makes the plan again.
TEST_F(AnimationWalkPlanTest, AGraphRewiredInsideAWalkIsWalkedAsTheRecursiveWalkSeesIt)
{
    struct MidWalkCase
    {
        const char* name;
        RecordingNode* (*node)(Graph&); // whose own work changes the graph
        void (*change)(Graph&);
    };
    const MidWalkCase cases[] = {
        {"a later sibling disconnected", [](Graph& g) { return g.d; }, [](Graph& g) { Playable::Disconnect(g.c, 1); }},
        {"an input added to the parent", [](Graph& g) { return g.d; }, [](Graph& g) { Playable::Connect(g.spare, g.c, -1, -1); }},
        {"an input added to the node itself", [](Graph& g) { return g.c; },
         [](Graph& g) { Playable::Connect(g.spare, g.c, -1, -1); }},
        {"a later subtree of the root disconnected", [](Graph& g) { return g.a; }, [](Graph& g) { Playable::Disconnect(g.root, 2); }},
        {"a later layer moved to the first one", [](Graph& g) { return g.b; },
         [](Graph& g) {
             Playable::Disconnect(g.layers, 1);
             Playable::Disconnect(g.layers, 0);
             Playable::Connect(g.mixer, g.layers, -1, 0);
         }},
        {"the root's inputs cleared", [](Graph& g) { return g.b; }, [](Graph& g) { g.root->ClearInputs(); }},
        {"an input added to the root after the last node", [](Graph& g) { return g.f; },
         [](Graph& g) { Playable::Connect(g.spare, g.root, -1, -1); }},
        {"a subtree scheduled for destruction", [](Graph& g) { return g.a; }, [](Graph& g) { g.c->ScheduleForDestruction(); }},
        {"the node of another kind rewired", [](Graph& g) { return g.a; },
         [](Graph& g) {
             Playable::Disconnect(g.generic, 0);
             Playable::Connect(g.spare, g.generic, -1, 0);
         }},
    };
    enum Walk
    {
        kAllocation,
        kEvents,
        kPreProcess
    };
    const auto recursiveWalk = [this](Walk walk, AnimationPlayable& root) {
        return walk == kAllocation ? RecursiveAllocation(root) : walk == kEvents ? RecursiveEvents(root) : RecursivePreProcess(root);
    };
    const auto plannedWalk = [this](Walk walk, AnimationWalkPlan& plan, AnimationPlayable& root) {
        return walk == kAllocation ? PlannedAllocation(plan, root) : walk == kEvents ? PlannedEvents(plan, root) : PlannedPreProcess(plan, root);
    };
    for (const MidWalkCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (Walk walk : {kAllocation, kEvents, kPreProcess})
        {
            SCOPED_TRACE(walk == kAllocation ? "allocation" : walk == kEvents ? "events" : "pre-process");
            const auto arm = [&](Graph& g) {
                RecordingNode* node = c.node(g);
                std::function<void()> change = [g, &c]() mutable { c.change(g); };
                (walk == kAllocation ? node->m_OnAllocate : walk == kEvents ? node->m_OnEvents : node->m_OnPreProcess) = change;
            };
            Graph recursive = Make();
            arm(recursive);
            const std::string expected = recursiveWalk(walk, *recursive.root);

            Graph planned = Make();
            AnimationWalkPlan plan(kMemAnimation);
            // Made before the change, as a kept plan is.
            plannedWalk(walk, plan, *planned.root);
            arm(planned);
            EXPECT_EQ(expected, plannedWalk(walk, plan, *planned.root));
            EXPECT_EQ(1u, plan.GetBuildCount());
            // The next walk is over the changed graph.
            EXPECT_EQ(recursiveWalk(walk, *planned.root), plannedWalk(walk, plan, *planned.root));
            EXPECT_EQ(2u, plan.GetBuildCount());
        }
    }
}

// A walk started from inside a walk over the same plan (a script walking the same Animator again)
// walks recursively and leaves the plan as it was.
TEST_F(AnimationWalkPlanTest, AWalkInsideAWalkOfTheSamePlanWalksRecursively)
{
    Graph g = Make();
    AnimationWalkPlan plan(kMemAnimation);
    std::string inner;
    g.d->m_OnAllocate = [&] {
        const std::string outer = Log();
        inner = RecursiveAllocation(*g.layers);
        Log() = outer;
    };
    const std::string expected = RecursiveAllocation(*g.root);
    g.d->m_OnAllocate = [&] {
        const std::string outer = Log();
        inner = PlannedAllocation(plan, *g.layers);
        Log() = outer;
    };
    EXPECT_EQ(expected, PlannedAllocation(plan, *g.root));
    EXPECT_EQ("c d e f ", inner);
    EXPECT_EQ(1u, plan.GetBuildCount());

    // The same in the pre-process, the inner walk started below the outer one's node.
    inner.clear();
    g.e->m_OnPreProcess = [&] {
        const std::string outer = Log();
        inner = PlannedPreProcess(plan, *g.root);
        Log() = outer;
    };
    EXPECT_EQ("a^ b^ c^ d^ e^ f^ ", PlannedPreProcess(plan, *g.root));
    EXPECT_EQ("a^ b^ c^ d^ e^ f^ ", inner);
    EXPECT_EQ(1u, plan.GetBuildCount());
}

// A plan larger than the events walk keeps on its stack: the weights go to the plan's own array,
// also when a node's work rewires the graph in the middle.
TEST_F(AnimationWalkPlanTest, AWideGraphWalksAsTheRecursiveWalkBeyondTheStackWeights)
{
    // layers <- 100 x (mixer <- leaf), some layers at 0; the 91st leaf may empty the 96th port.
    struct Wide
    {
        AnimationLayerMixerPlayable* root;
        RecordingNode* rewiring;
    };
    const auto make = [] {
        static const char* const names[] = {"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9"};
        Wide w = {OSTRA_NEW(AnimationLayerMixerPlayable, kMemDirector)(), nullptr};
        for (int i = 0; i < 100; ++i)
        {
            AnimationMixerPlayable* mixer = OSTRA_NEW(AnimationMixerPlayable, kMemDirector)();
            RecordingNode* leaf = Named(names[i % 10]);
            EXPECT_TRUE(Playable::Connect(leaf, mixer, -1, -1));
            EXPECT_TRUE(Playable::Connect(mixer, w.root, -1, -1));
            mixer->SetInputWeight(0, 0.5f + 0.01f * (float)i);
            w.root->SetInputWeight(i, i % 7 == 3 ? 0.0f : 0.25f * (float)(i % 4 + 1));
            if (i == 90)
                w.rewiring = leaf;
        }
        return w;
    };
    AnimationWalkPlan plan(kMemAnimation);
    Wide planned = make();
    const std::string whole = RecursiveEvents(*planned.root);
    EXPECT_EQ(whole, PlannedEvents(plan, *planned.root));
    EXPECT_EQ(201u, plan.GetEntries().size());

    Wide recursive = make();
    recursive.rewiring->m_OnEvents = [&] { Playable::Disconnect(recursive.root, 95); };
    const std::string expected = RecursiveEvents(*recursive.root);
    EXPECT_NE(whole, expected);
    planned.rewiring->m_OnEvents = [&] { Playable::Disconnect(planned.root, 95); };
    EXPECT_EQ(expected, PlannedEvents(plan, *planned.root));
    EXPECT_EQ(RecursiveEvents(*planned.root), PlannedEvents(plan, *planned.root));
}

// A graph of exact classes only (root <- [layers <- (mixer <- [pose, clip]), pose]): once an
// allocation walk found every node but the clip allocated, later walks call only the clip's
// allocation, while a node deallocated between walks, in any way, is allocated again as the
// recursive walk allocates it.
TEST_F(AnimationWalkPlanTest, APlannedAllocationAllocatesAgainANodeDeallocatedBetweenWalks)
{
    struct Exact
    {
        AnimationMixerPlayable* root;
        AnimationLayerMixerPlayable* layers;
        AnimationMixerPlayable* mixer;
        AnimationPosePlayable* pose;
        AnimationClipPlayable* clip;
        AnimationPosePlayable* lone;
        std::vector<AnimationPlayable*> All() const { return {root, layers, mixer, pose, clip, lone}; }
    };
    struct Case
    {
        const char* name;
        void (*change)(Exact&);
    };
    const Case cases[] = {
        {"nothing", [](Exact&) {}},
        {"the layer mixer", [](Exact& x) { x.layers->DeallocateResources(); }},
        {"a pose", [](Exact& x) { x.pose->DeallocateResources(); }},
        {"the last pose", [](Exact& x) { x.lone->DeallocateResources(); }},
        {"the root", [](Exact& x) { x.root->DeallocateResources(); }},
        {"the whole graph", [](Exact& x) { x.root->DeallocateResourcesRecursive(); }},
        {"the clip's bindings", [](Exact& x) { x.clip->ClearBindings(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Exact x;
        x.root = OSTRA_NEW(AnimationMixerPlayable, kMemDirector)();
        x.layers = OSTRA_NEW(AnimationLayerMixerPlayable, kMemDirector)();
        x.mixer = OSTRA_NEW(AnimationMixerPlayable, kMemDirector)();
        x.pose = OSTRA_NEW(AnimationPosePlayable, kMemDirector)();
        x.clip = OSTRA_NEW(AnimationClipPlayable, kMemDirector)();
        x.lone = OSTRA_NEW(AnimationPosePlayable, kMemDirector)();
        ASSERT_TRUE(Playable::Connect(x.pose, x.mixer, -1, -1));
        ASSERT_TRUE(Playable::Connect(x.clip, x.mixer, -1, -1));
        ASSERT_TRUE(Playable::Connect(x.mixer, x.layers, -1, -1));
        ASSERT_TRUE(Playable::Connect(x.layers, x.root, -1, -1));
        ASSERT_TRUE(Playable::Connect(x.lone, x.root, -1, -1));
        AnimationWalkPlan plan(kMemAnimation);
        for (int walk = 0; walk < 2; ++walk)
            plan.Allocate(x.root, m_Constant);
        for (AnimationPlayable* node : x.All())
            ASSERT_TRUE(node->IsAllocated());
        ASSERT_NE(nullptr, x.layers->GetLayerNodeState(0));
        c.change(x);
        plan.Allocate(x.root, m_Constant);
        for (AnimationPlayable* node : x.All())
            EXPECT_TRUE(node->IsAllocated());
        EXPECT_NE(nullptr, x.layers->GetLayerNodeState(0));
        // Deallocated again after the walk that allocated it, and once more after a clean walk.
        c.change(x);
        plan.Allocate(x.root, m_Constant);
        plan.Allocate(x.root, m_Constant);
        c.change(x);
        plan.Allocate(x.root, m_Constant);
        for (AnimationPlayable* node : x.All())
            EXPECT_TRUE(node->IsAllocated());
        EXPECT_NE(nullptr, x.layers->GetLayerNodeState(0));
        EXPECT_EQ(1u, plan.GetBuildCount());
    }
}

// The same graph's pre-process, a plain root: a changed mark set again between walks, by a
// connection refused or made, is cleared as the recursive walk clears it.
TEST_F(AnimationWalkPlanTest, APlannedPreProcessClearsAMarkSetAgainBetweenWalks)
{
    struct Case
    {
        const char* name;
        int node;        // whose connection: 0 root, 1 layers, 2 mixer, 3 pose
        int port;        // refused when out of range; -1 appends
    };
    const Case cases[] = {
        {"nothing", -1, 0}, {"refused on the root", 0, 9}, {"refused on the layer mixer", 1, 4},
        {"refused on the mixer", 2, -5}, {"refused on a pose", 3, 0}, {"made on a pose", 3, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationMixerPlayable* root = OSTRA_NEW(AnimationMixerPlayable, kMemDirector)();
        AnimationLayerMixerPlayable* layers = OSTRA_NEW(AnimationLayerMixerPlayable, kMemDirector)();
        AnimationMixerPlayable* mixer = OSTRA_NEW(AnimationMixerPlayable, kMemDirector)();
        AnimationPosePlayable* pose = OSTRA_NEW(AnimationPosePlayable, kMemDirector)();
        AnimationClipPlayable* clip = OSTRA_NEW(AnimationClipPlayable, kMemDirector)();
        AnimationPlayable* spare = OSTRA_NEW(AnimationPlayable, kMemDirector)();
        ASSERT_TRUE(Playable::Connect(pose, mixer, -1, -1));
        ASSERT_TRUE(Playable::Connect(clip, mixer, -1, -1));
        ASSERT_TRUE(Playable::Connect(mixer, layers, -1, -1));
        ASSERT_TRUE(Playable::Connect(layers, root, -1, -1));
        AnimationPlayable* nodes[] = {root, layers, mixer, pose, clip};
        AnimationWalkPlan plan(kMemAnimation);
        for (int walk = 0; walk < 2; ++walk)
        {
            plan.PreProcess(root, m_Constant);
            for (AnimationPlayable* node : nodes)
                ASSERT_FALSE(node->IsTopologyChanged());
        }
        if (c.node >= 0)
        {
            nodes[c.node]->SetInputConnection(spare, c.port);
            ASSERT_TRUE(nodes[c.node]->IsTopologyChanged());
        }
        plan.PreProcess(root, m_Constant);
        for (AnimationPlayable* node : nodes)
            EXPECT_FALSE(node->IsTopologyChanged());
        pose->m_MustCopy = true;
        plan.PreProcess(root, m_Constant);
        // Without a state handed down, the request waits, as in the recursive walk.
        EXPECT_TRUE(pose->m_MustCopy);
        EXPECT_EQ(c.port == -1 ? 2u : 1u, plan.GetBuildCount());
        if (c.port == -1)
            spare->SetOutputConnection(pose, 0);
    }
}

// A mixer of a class of its own that logs its frame preparation.
class PreparingMixer : public AnimationMixerPlayable
{
public:
    void PrepareFrame(const FrameData& frameData, Playable*) override { Log() += "mixer " + std::to_string(frameData.frameId) + " "; }
};

// The director's frame preparation over animation nodes keeps its walk below the root only where
// every node it prepares is of an exact class with nothing to prepare (the mixers, the pose node);
// a clip node below them advances its time every frame, and a node of a class of its own is
// prepared every frame, whatever the class it derives from.
TEST_F(AnimationWalkPlanTest, TheFramesPreparationKeepsItsWalkOnlyOverTheExactAnimationClassesWithNothingToPrepare)
{
    struct PrepareCase
    {
        const char* name;
        Playable* (*make)(AnimationMixerPlayable& below); // the node under the root's mixer
        bool kept;
        const char* log; // of frames 2 to 4
    };
    static AnimationClipPlayable* s_Clip;
    const PrepareCase cases[] = {
        {"a layer mixer over a pose node", [](AnimationMixerPlayable& below) -> Playable* {
             AnimationLayerMixerPlayable* layers = OSTRA_NEW(AnimationLayerMixerPlayable, kMemDirector)();
             EXPECT_TRUE(Playable::Connect(OSTRA_NEW(AnimationPosePlayable, kMemDirector)(), layers, -1, -1));
             EXPECT_TRUE(Playable::Connect(layers, &below, -1, -1));
             return layers;
         }, true, ""},
        {"a paused clip node", [](AnimationMixerPlayable& below) -> Playable* {
             s_Clip = OSTRA_NEW(AnimationClipPlayable, kMemDirector)();
             s_Clip->SetPlayState(kPlayStatePaused);
             EXPECT_TRUE(Playable::Connect(s_Clip, &below, -1, -1));
             return s_Clip;
         }, true, ""},
        {"a playing clip node", [](AnimationMixerPlayable& below) -> Playable* {
             s_Clip = OSTRA_NEW(AnimationClipPlayable, kMemDirector)();
             EXPECT_TRUE(Playable::Connect(s_Clip, &below, -1, -1));
             return s_Clip;
         }, false, ""},
        {"a mixer of a class of its own", [](AnimationMixerPlayable& below) -> Playable* {
             PreparingMixer* mixer = OSTRA_NEW(PreparingMixer, kMemDirector)();
             EXPECT_TRUE(Playable::Connect(mixer, &below, -1, -1));
             return mixer;
         }, false, "mixer 2 mixer 3 mixer 4 "},
    };
    for (const PrepareCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Clip = nullptr;
        AnimationMixerPlayable* root = OSTRA_NEW(AnimationMixerPlayable, kMemDirector)();
        AnimationMixerPlayable* below = OSTRA_NEW(AnimationMixerPlayable, kMemDirector)();
        ASSERT_TRUE(Playable::Connect(below, root, -1, -1));
        c.make(*below);
        PrepareWalkMemo memo;
        FrameData frame;
        frame.frameId = 1;
        RecursivePlayableTraverser first(&RecursivePlayableTraverser::PrepareFrameVisitor, true, false);
        first.TraverseFramePreparation(frame, root, memo);
        EXPECT_EQ(c.kept, memo.plain);
        Log().clear();
        for (uint32_t f = 2; f <= 4; ++f)
        {
            frame.frameId = f;
            frame.lastTime = frame.time;
            frame.time += 0.5;
            RecursivePlayableTraverser traverser(&RecursivePlayableTraverser::PrepareFrameVisitor, true, false);
            traverser.TraverseFramePreparation(frame, root, memo);
            if (s_Clip != nullptr)
            {
                // A playing clip moves with the frames, a paused one stays.
                const double expected = s_Clip->GetPlayState() == kPlayStatePlaying ? frame.time : 0.0;
                EXPECT_DOUBLE_EQ(expected, s_Clip->GetTime()) << "frame " << f;
            }
        }
        EXPECT_EQ(c.log, Log());
        root->ScheduleForDestruction();
        GetDirectorManager().DestroyPendingPlayables();
    }
}
} // namespace
