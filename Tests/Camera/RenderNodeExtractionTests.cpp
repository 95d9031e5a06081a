// Extraction of visible renderers into a render-node queue: the main-thread path, a renderer type
// with its own job callback that writes, skips or defers, and the compaction of the jobs' output,
// each with 1 to 16 jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "RendererTestSupport.h"
#include "Runtime/Camera/Culling/CullingJobs.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/Renderers/SceneNode.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

using namespace RendererTestSupport;

namespace RenderNodeExtractionTestsSupport
{
// What TestJobPrepare does with one renderer: write its node at once, leave it out, or hand it to
// the main-thread callback.
enum PrepareRule
{
    kWriteInJob,
    kSkip,
    kDefer
};

// What the test job callback does with each renderer, and how often begin and end ran.
struct PrepareLog
{
    // Filled for every visible renderer before extraction starts, so the [] lookups in the job
    // callback find an entry. A missing key would be inserted as kWriteInJob, the zero value.
    std::unordered_map<const BaseRenderer*, PrepareRule> rules;
    int begins = 0;
    int ends = 0;
    // Starts true and is then ANDed in TestEnd, so a single mismatch in one of the 16 rounds stays
    // visible to the check after the loop.
    bool endSawBeginsData = true;
};
// The callbacks take no user pointer, so they reach the running test's log through this global. It
// points at a local of the test body.
PrepareLog* gLog = nullptr;

// Takes the next output slot and advances outputIndex; moving currentIndex is left to the caller.
// The marker goes into the node's layer: 0 for a node written in a job, 1 for one written on the
// main thread.
void WriteTestNode(RenderNodeQueuePrepareThreadContext& context, BaseRenderer* renderer, int marker)
{
    RenderNode& node = context.outputNodes[context.outputIndex++];
    // Zeroing leaves the clean-up callback and property sheet null and materialCount 0, so Cleanup
    // finds no reference to give back for these nodes.
    memset((void*)&node, 0, sizeof(node));
    node.renderer = renderer;
    node.layer = marker;
}

// Consumes renderers from currentIndex for as long as they are meshes. Output may lag behind
// input, because kSkip and kDefer advance currentIndex without filling a slot here.
void TestJobPrepare(RenderNodeQueuePrepareThreadContext& context)
{
    while (context.currentIndex < (uint32_t)context.visibleList.size)
    {
        BaseRenderer* renderer = GetRendererAtIndex(context, context.currentIndex);
        // Returning before the increment leaves currentIndex on the renderer that was not handled,
        // so the caller can see where this callback stopped.
        if (renderer == nullptr || renderer->GetRendererType() != kRendererTypeMesh)
            return;
        const PrepareRule rule = gLog->rules[renderer];
        if (rule == kWriteInJob)
            WriteTestNode(context, renderer, 0);
        else if (rule == kDefer)
            QueuePrepareNodeToMainThread(context);
        // Comes after the deferral on purpose: QueuePrepareNodeToMainThread receives just the
        // context, so currentIndex must still point at the renderer being deferred.
        ++context.currentIndex;
    }
}

// Handles one deferred renderer per call, unlike the job callback, which loops over a run of them.
void TestMainThreadPrepare(RenderNodeQueuePrepareThreadContext& context)
{
    WriteTestNode(context, GetRendererAtIndex(context, context.currentIndex), 1);
    ++context.currentIndex;
}

// The returned pointer is the token that TestEnd expects to get back.
void* TestBegin()
{
    ++gLog->begins;
    return gLog;
}

void TestEnd(void* data)
{
    ++gLog->ends;
    gLog->endSawBeginsData = gLog->endSawBeginsData && data == gLog;
}

// Fixture that builds the inputs of an extraction by hand. MakeRenderers is called once per test
// to create the lists; Cull then makes a fresh visible set from them for each extraction.
class RenderNodeExtractionTest : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        // Registrations are kept per renderer type outside the fixture, so each test starts from
        // no callbacks and registers its own if it needs them.
        RegisterPrepareRenderNodesCallback(kRendererTypeMesh, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        // Unregistered before gLog is cleared, because the callbacks dereference it. The log it
        // pointed at was a local of the test body and is already gone here.
        RegisterPrepareRenderNodesCallback(kRendererTypeMesh, nullptr, nullptr, nullptr, nullptr);
        SetCullingJobCountOverride(0);
        gLog = nullptr;
        RendererTest::TearDown();
    }

    // Two renderer lists (dynamic and scene-intermediate positions) of `count` renderers in all;
    // every renderer whose index is not a multiple of 4 is visible, split over the two lists.
    void MakeRenderers(int count, Material& material)
    {
        for (int i = 0; i < count; ++i)
        {
            TestRenderer& r = NewRenderer("r");
            r.SetMaterialCount(1);
            r.SetMaterial(PPtr<Material>(&material), 0);
            m_Renderers.push_back(&r);
        }
        // For example 300 renderers split into 200 and 100, and 400 into 266 and 134. In the
        // second case the boundary is not a multiple of 4, so the visibility pattern runs on
        // across the lists.
        const int split = count * 2 / 3;
        m_Nodes[0].resize((size_t)split);
        m_Nodes[1].resize((size_t)(count - split));
        for (int i = 0; i < count; ++i)
        {
            SceneNode& node = i < split ? m_Nodes[0][(size_t)i] : m_Nodes[1][(size_t)(i - split)];
            node.renderer = m_Renderers[(size_t)i];
        }
        m_Bounds[0].assign(m_Nodes[0].size(), AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
        m_Bounds[1].assign(m_Nodes[1].size(), AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
        // RendererCullData is given raw pointers into the vectors, so m_Bounds and m_Nodes must
        // not be resized after this. Changing a node in place is fine, as the LOD set-up does.
        m_Lists[kDynamicRenderers] = RendererCullData(m_Bounds[0].data(), m_Nodes[0].data(), (uint32_t)m_Nodes[0].size());
        m_Lists[kSceneIntermediateRenderers] =
            RendererCullData(m_Bounds[1].data(), m_Nodes[1].data(), (uint32_t)m_Nodes[1].size());
        // Appends in overall order, dynamic list first, which is the node order the tests expect.
        // 300 renderers give 225 visible ones.
        for (int i = 0; i < count; ++i)
            if (i % 4 != 0)
                m_Visible.push_back(m_Renderers[(size_t)i]);
    }

    // Fills the visible lists directly instead of running a culling pass, with the same rule as
    // MakeRenderers. The caller must pass the output to DestroyCullingOutput.
    void Cull(CullingOutput& output)
    {
        CreateCullingOutput(m_Lists, output);
        for (int list : {(int)kDynamicRenderers, (int)kSceneIntermediateRenderers})
        {
            IndexList& visible = output.visible[list];
            visible.size = 0;
            // Turns a position in the list into the overall renderer number. With 400 renderers
            // the second list starts at 266, so its entry 2 is renderer 268 and is left out.
            const size_t offset = list == kDynamicRenderers ? 0 : m_Nodes[0].size();
            for (size_t n = 0; n < m_Lists[list].rendererCount; ++n)
                if ((offset + n) % 4 != 0)
                    visible[visible.size++] = (int32_t)n;
        }
    }

    // Indexed by overall renderer number, across both lists.
    std::vector<TestRenderer*> m_Renderers;
    std::vector<BaseRenderer*> m_Visible;
    std::vector<SceneNode> m_Nodes[2];
    std::vector<AABB> m_Bounds[2];
    RendererCullData m_Lists[kVisibleListCount];
};
} // namespace RenderNodeExtractionTestsSupport
using namespace RenderNodeExtractionTestsSupport;

TEST_F(RenderNodeExtractionTest, TheMainThreadPathFlattensEveryVisibleRendererInOrderWithOneMaterialReference)
{
    Material& material = NewMaterial("m");
    MakeRenderers(300, material);
    // Read after the renderers took the material, so their own references are part of the base and
    // any rise later comes from the nodes.
    const int baseReferences = material.GetSharedMaterialData()->GetRefCount();
    // A renderer in level 0 of a group that cross-fades into level 1 gets the group's fade.
    m_Nodes[0][1].lodIndexMask = 0b001;
    // Group 1 has mask 0b011, levels 0 and 1 both active, and this node's 0b001 is one of them. It
    // is renderer 1, which is visible since 1 is not a multiple of 4; it should get 0.3 and the
    // others 0.
    m_Nodes[0][1].lodGroupIndex = 1;
    uint8_t masks[2] = {0, 0b011};
    float fades[2] = {0, 0.3f};
    LODDataArray lod;
    lod.masks = masks;
    lod.fades = fades;
    lod.count = 2;

    for (unsigned jobs = 1; jobs <= 16; ++jobs)
    {
        SetCullingJobCountOverride(jobs);
        CullingOutput output;
        Cull(output);
        RenderNodeQueue queue(kMemTempJobAlloc);
        EXPECT_TRUE(EndRenderQueueExtraction(BeginRenderQueueExtraction(queue, m_Lists, output, &lod, 0))) << jobs;
        ASSERT_EQ(m_Visible.size(), queue.GetNodeCount()) << jobs;
        EXPECT_EQ(0u, queue.GetProjectorNodeCount());
        for (unsigned n = 0; n < queue.GetNodeCount(); ++n)
        {
            const RenderNode& node = queue.GetNode(n);
            // Position by position, so joining the jobs' output must keep list order whatever the
            // job count.
            ASSERT_EQ(m_Visible[n], node.renderer) << jobs << " jobs, node " << n;
            EXPECT_EQ(node.renderer->GetRendererInstanceID(), node.rendererInstanceID);
            ASSERT_EQ(1, node.materialCount);
            EXPECT_EQ(material.GetSharedMaterialData(), node.materials[0].sharedMaterialData);
            EXPECT_EQ(node.renderer == m_Renderers[1] ? 0.3f : 0.0f, node.lodFade) << n;
        }
        // One reference per node: 225 above the base here, and back at the base once Cleanup has
        // run.
        EXPECT_EQ(baseReferences + (int)m_Visible.size(), material.GetSharedMaterialData()->GetRefCount()) << jobs;
        queue.Cleanup();
        EXPECT_EQ(baseReferences, material.GetSharedMaterialData()->GetRefCount()) << jobs;
        DestroyCullingOutput(output);
    }

    // Shadow casters only: renderers that cast no shadows are left out.
    size_t casters = 0;
    // Turns off casting for 75 of the 225 visible renderers, leaving 150 casters.
    for (size_t i = 0; i < m_Visible.size(); ++i)
        if (i % 3 == 0)
            static_cast<Renderer*>(m_Visible[i])->SetCastShadows(kShadowCastingOff);
        else
            ++casters;
    SetCullingJobCountOverride(5);
    CullingOutput output;
    Cull(output);
    RenderNodeQueue queue(kMemTempJobAlloc);
    EndRenderQueueExtraction(BeginRenderQueueExtraction(queue, m_Lists, output, nullptr, kExtractShadowCastersOnly));
    EXPECT_EQ(casters, queue.GetNodeCount());
    for (unsigned n = 0; n < queue.GetNodeCount(); ++n)
        EXPECT_NE(0u, (unsigned)queue.GetNode(n).rendererData.castShadows);
    DestroyCullingOutput(output);

    // Nothing visible: no context, the queue untouched.
    CullingOutput empty;
    // Cull is not called on this output, so no renderer is marked visible in it.
    CreateCullingOutput(m_Lists, empty);
    EXPECT_EQ(nullptr, BeginRenderQueueExtraction(queue, m_Lists, empty, nullptr, 0));
    // End accepts the null that Begin returns for an empty set, so the two calls can be nested
    // without a check between them.
    EXPECT_FALSE(EndRenderQueueExtraction(nullptr));
    // The queue still holds the casters of the previous extraction, which shows that the empty one
    // neither added nor cleared nodes.
    EXPECT_EQ(casters, queue.GetNodeCount());
    DestroyCullingOutput(empty);
}

TEST_F(RenderNodeExtractionTest, JobOutputIsCompactedAndDeferredNodesFollowForEveryJobCount)
{
    Material& material = NewMaterial("m");
    MakeRenderers(400, material);
    PrepareLog log;
    gLog = &log;
    std::vector<const BaseRenderer*> expected;
    // Of the 300 visible renderers 35 are deferred, 101 skipped and 164 written in jobs, so 199
    // nodes are expected. An index divisible by both 7 and 5, such as 35, is deferred because 7 is
    // tested first.
    for (size_t i = 0; i < m_Visible.size(); ++i)
    {
        // Long skipped runs leave whole job ranges empty for some job counts.
        const PrepareRule rule = (i >= 100 && i < 160) ? kSkip : i % 7 == 0 ? kDefer : i % 5 == 0 ? kSkip : kWriteInJob;
        log.rules[m_Visible[i]] = rule;
        if (rule != kSkip)
            expected.push_back(m_Visible[i]);
    }
    // Deferred nodes move to the end, so the queue no longer follows the visible order. Both sides
    // are sorted by pointer, which still exposes a lost or doubled renderer.
    std::sort(expected.begin(), expected.end());
    RegisterPrepareRenderNodesCallback(kRendererTypeMesh, &TestMainThreadPrepare, &TestJobPrepare, &TestBegin, &TestEnd);

    for (unsigned jobs = 1; jobs <= 16; ++jobs)
    {
        SetCullingJobCountOverride(jobs);
        // The counters start again for each job count, while endSawBeginsData keeps gathering over
        // all rounds.
        log.begins = log.ends = 0;
        CullingOutput output;
        Cull(output);
        RenderNodeQueue queue(kMemTempJobAlloc);
        EndRenderQueueExtraction(BeginRenderQueueExtraction(queue, m_Lists, output, nullptr, 0));
        // Begin and end run once per extraction, not once per job.
        EXPECT_EQ(1, log.begins);
        EXPECT_EQ(1, log.ends);
        ASSERT_EQ(expected.size(), queue.GetNodeCount()) << jobs << " jobs";
        std::vector<const BaseRenderer*> got;
        bool deferredSeen = false;
        for (unsigned n = 0; n < queue.GetNodeCount(); ++n)
        {
            const RenderNode& node = queue.GetNode(n);
            got.push_back(node.renderer);
            // The main-thread pass appends after everything the jobs wrote.
            if (node.layer == 1)
                deferredSeen = true;
            else
                EXPECT_FALSE(deferredSeen) << jobs << " jobs: a job node after a deferred one at " << n;
            EXPECT_EQ(node.layer == 1 ? kDefer : kWriteInJob, log.rules[node.renderer]) << n;
        }
        std::sort(got.begin(), got.end());
        EXPECT_EQ(expected, got) << jobs << " jobs";
        queue.Cleanup();
        DestroyCullingOutput(output);
    }
    EXPECT_TRUE(log.endSawBeginsData);
}

// Frames of many renderers write megabytes of nodes: a freed array would come back from the kernel
// as fresh pages every frame.
TEST_F(RenderNodeExtractionTest, ALargeQueuesNodeArrayOutlivesItsQueueForTheNextLargeQueueUntilFreed)
{
    Material& material = NewMaterial("m");
    MakeRenderers(1600, material);
    BaseAllocator& allocator = *GetMemoryManager()->GetAllocator(kMemRenderer);
    // An array kept from earlier work would be counted in the base and could serve the first
    // frame, which would upset the bounds below.
    FreeKeptRenderNodeArray();
    const size_t base = allocator.GetAllocatedMemorySize();
    // 1600 renderers give 1200 visible ones, so a node must take at least 219 bytes for the array
    // to reach 256 KiB.
    const size_t arrayBytes = m_Visible.size() * sizeof(RenderNode);
    // Arrays of 256 KiB and more are kept: this one must be one.
    ASSERT_GE(arrayBytes, (size_t)256 * 1024);
    CullingOutput output;
    Cull(output);
    for (int frame = 0; frame < 3; ++frame)
    {
        // Lives for one pass of the loop, so each later frame starts with the previous queue
        // already destroyed.
        RenderNodeQueue queue(kMemTempJobAlloc);
        EndRenderQueueExtraction(BeginRenderQueueExtraction(queue, m_Lists, output, nullptr, 0));
        ASSERT_EQ(m_Visible.size(), queue.GetNodeCount());
        for (unsigned n = 0; n < queue.GetNodeCount(); ++n)
            ASSERT_EQ(m_Visible[n], queue.GetNode(n).renderer) << "frame " << frame << ", node " << n;
        // Later frames take the kept array instead of making another.
        if (frame > 0)
        {
            // A second array made beside the kept one would bring the total to at least base plus
            // two arrays.
            EXPECT_LT(allocator.GetAllocatedMemorySize(), base + 2 * arrayBytes) << frame;
        }
    }
    // No queue is alive at this point, so the memory still held above the base is the kept array.
    EXPECT_GE(allocator.GetAllocatedMemorySize(), base + arrayBytes);
    FreeKeptRenderNodeArray();
    EXPECT_LT(allocator.GetAllocatedMemorySize(), base + arrayBytes);
    DestroyCullingOutput(output);
}

namespace RenderNodeExtractionTestsSupport
{
// What the clean-up callbacks of the Cleanup test saw.
struct CleanupLog
{
    std::vector<unsigned> perNode;                          // node indices given to the per-node callback
    std::vector<std::pair<unsigned, unsigned> > runs;       // {first, count} given to the run callback
    int others = 0;
};
// Points at the log of the current pass, a local of the loop body, and is cleared after the loop.
CleanupLog* gCleanupLog = nullptr;

void CountingCleanup(RenderNodeQueue&, unsigned nodeIndex)
{
    gCleanupLog->perNode.push_back(nodeIndex);
}

void CountingCleanupRun(RenderNodeQueue&, unsigned first, unsigned count)
{
    gCleanupLog->runs.push_back({first, count});
}

void OtherCleanup(RenderNodeQueue&, unsigned)
{
    ++gCleanupLog->others;
}

// Reports its own destruction through a bool owned by the test, which must outlive the record.
class DestructionFlag : public ThreadSharedObject
{
public:
    explicit DestructionFlag(bool& destroyed) : m_Destroyed(destroyed) {}
    ~DestructionFlag() override { m_Destroyed = true; }

private:
    bool& m_Destroyed;
};
} // namespace RenderNodeExtractionTestsSupport

TEST_F(RenderNodeExtractionTest, CleanupGivesBackEveryReferenceOnceAndHandsRunsOfOneCallbackToItsRunCallback)
{
    Material& first = NewMaterial("first");
    Material& second = NewMaterial("second");
    TestRenderer& renderer = NewRenderer("r");
    ShaderPropertySheet* sheet = renderer.GetCustomPropertiesRememberToUpdateHash();
    ASSERT_NE(nullptr, sheet);
    // Acquiring takes a reference that the test holds until the releases at the end, so the data
    // outlives the queues and the base counts include it.
    SharedMaterialData* firstData = first.AcquireSharedMaterialData();
    SharedMaterialData* secondData = second.AcquireSharedMaterialData();
    const int firstBase = firstData->GetRefCount(), secondBase = secondData->GetRefCount(), sheetBase = sheet->GetRefCount();

    // Per node: its clean-up callback, its two material slots and whether it holds the sheet.
    const RenderNodeCleanupCallback kA = &CountingCleanup, kB = &OtherCleanup;
    const struct
    {
        RenderNodeCleanupCallback callback;
        SharedMaterialData* materials[2];
        bool sheet;
    } kNodes[] = {{kA, {firstData, firstData}, true},  {kA, {firstData, nullptr}, true},  {kB, {secondData, firstData}, false},
                  {kA, {secondData, nullptr}, false}, {nullptr, {firstData, nullptr}, false}, {kA, {firstData, secondData}, true},
                  {kA, {secondData, secondData}, false}, {kA, {firstData, nullptr}, false}};
    const unsigned count = sizeof(kNodes) / sizeof(kNodes[0]);
    // The nodes point into this array, so it is declared outside the loop and outlives each queue.
    RenderNodeMaterial entries[count][2];

    for (bool withRunCallback : {false, true})
    {
        CleanupLog log;
        gCleanupLog = &log;
        // The run callback is looked up by per-node callback. The first pass registers none and
        // expects single calls; the second expects whole runs instead.
        RegisterRenderNodeCleanupRunCallback(kA, withRunCallback ? &CountingCleanupRun : nullptr);
        RenderNodeQueue queue(kMemTempJobAlloc);
        queue.AddSpaceForExtraNodes(count);
        for (unsigned n = 0; n < count; ++n)
        {
            RenderNode& node = queue.GetNode(n);
            memset((void*)&node, 0, sizeof(node));
            node.cleanupCallback = kNodes[n].callback;
            node.materials = entries[n];
            node.materialCount = 2;
            for (int m = 0; m < 2; ++m)
            {
                entries[n][m] = RenderNodeMaterial{kNodes[n].materials[m], -1};
                // One reference per filled slot, so nodes 0 and 6, with the same data in both
                // slots, hold two. In all that adds 7 to the first material and 5 to the second.
                if (kNodes[n].materials[m] != nullptr)
                    kNodes[n].materials[m]->AddRef();
            }
            if (kNodes[n].sheet)
            {
                sheet->AddRef();
                node.rendererData.customProperties = sheet;
            }
        }
        // Node 7 becomes the projector node behind seven ordinary ones. Cleanup must cover both
        // kinds, and a run may cross from one to the other.
        queue.SetNodeCount((int)count - 1);
        queue.SetProjectorNodeCount(1);
        queue.Cleanup();
        EXPECT_EQ(0u, queue.GetArraySize());
        EXPECT_EQ(0u, queue.GetNodeCount());
        EXPECT_EQ(0u, queue.GetProjectorNodeCount());
        EXPECT_EQ(firstBase, firstData->GetRefCount()) << withRunCallback;
        EXPECT_EQ(secondBase, secondData->GetRefCount()) << withRunCallback;
        EXPECT_EQ(sheetBase, sheet->GetRefCount()) << withRunCallback;
        // Node 2 is the one with kB, which has no run callback, so it gets a single call in both
        // passes.
        EXPECT_EQ(1, log.others) << withRunCallback;
        if (withRunCallback)
        {
            EXPECT_TRUE(log.perNode.empty());
            // Node 2 has another callback and node 4 has none, so each ends a run of kA. Nodes 5
            // to 7 form one run that includes the projector node.
            const std::vector<std::pair<unsigned, unsigned> > runs = {{0, 2}, {3, 1}, {5, 3}};
            EXPECT_EQ(runs, log.runs);
        }
        else
        {
            EXPECT_EQ(std::vector<unsigned>({0, 1, 3, 5, 6, 7}), log.perNode);
            EXPECT_TRUE(log.runs.empty());
        }
    }
    RegisterRenderNodeCleanupRunCallback(kA, nullptr);
    gCleanupLog = nullptr;

    // The last reference given back in a batch destroys the record, as a single release would.
    bool destroyed = false;
    DestructionFlag* record = OSTRA_NEW(DestructionFlag, kMemShader)(destroyed);
    // Brings the count to 3. The flush gives back two and leaves 1, and the reference counted
    // after it is given back when the batch goes out of scope.
    record->AddRefs(2);
    {
        RenderNodeReleaseBatch batch(kMemShader);
        batch.Count(record);
        batch.Count(record);
        batch.Flush();
        EXPECT_EQ(1, record->GetRefCount());
        EXPECT_FALSE(destroyed);
        batch.Count(record);
    }
    EXPECT_TRUE(destroyed);
    firstData->Release(kMemMaterial);
    secondData->Release(kMemMaterial);
}
