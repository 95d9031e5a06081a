// Running recorded command buffers on a recording device: the state a run puts back, invalid streams,
// temporaries and their warnings, plug-in events, the render nodes draws reserve and the passes they
// apply, post-execution, and the event lists through the installed run functions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Camera/Base/RenderEventsContext.h"
#include "Runtime/Camera/Base/RenderingCommandBuffer.h"
#include "Runtime/Camera/CommandBuffers/CommandBufferExecution.h"
#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/SubPrograms.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/LiveObjects.h"
#include "Support/LogCapture.h"

namespace CommandBufferExecutionTests
{
using ZazovoDor::FastPropertyName;

// Programs "compile" from any text, so passes set up and report channels.
class ProgramDevice : public RecordingGfxDevice
{
    class Program : public GpuProgram
    {
    };

public:
    // The program text and the output argument are ignored, so the shader source below needs no
    // real code in its sub-programs. Shaders built on this device then pass the IsSupported check
    // in NewTwoPassMaterial.
    GpuProgram* CreateGpuProgram(ShaderGpuProgramType, const dynamic_array<uint8_t>&, CreateGpuProgramOutput&) override
    {
        return OSTRA_NEW(Program, kMemShader)();
    }
    void DestroySubProgram(ZazovoDor::SubProgram* subProgram) override { OSTRA_DELETE(subProgram, kMemShader); }
};

// Two passes are the smallest number that tells pass -1 (both passes) from pass 1 (the second),
// while 5 stays out of range. The bodies "v" and "f" are no real programs, so the shader depends
// on ProgramDevice being the active device.
const char* const kTwoPassShader =
    "Shader \"Test/CommandBufferTwoPass\" {\n"
    "SubShader {\n"
    "  Pass {\n"
    "    Program \"vp\" { SubProgram { \"v\" } }\n"
    "    Program \"fp\" { SubProgram { \"f\" } }\n"
    "  }\n"
    "  Pass {\n"
    "    Program \"vp\" { SubProgram { \"v\" } }\n"
    "    Program \"fp\" { SubProgram { \"f\" } }\n"
    "  }\n"
    "}\n"
    "}\n";

// Every draw a mesh node made by the test services asked for: (node index, sub-mesh).
std::vector<std::pair<unsigned, int> >& NodeDraws()
{
    // The render callback is a plain function pointer that gets no test object, so the list has to
    // be reachable without one. It outlives a single test; SetUp empties it, and tests that run a
    // buffer again empty it themselves.
    static std::vector<std::pair<unsigned, int> > draws;
    return draws;
}
void RecordNodeDraw(const RenderNodeQueue&, unsigned nodeIndex, const ChannelAssigns&, int subMesh)
{
    // One entry is added per applied pass and not per draw command, so a draw with pass -1 on the
    // two-pass material leaves two equal entries.
    NodeDraws().push_back(std::make_pair(nodeIndex, subMesh));
}
// The mesh is not looked at, so an empty Mesh from New counts as drawable. The world matrix is not
// written here either: when a test finds it in a node, the preparation step put it there.
bool FillTestMeshNode(RenderNodeQueue&, RenderNode& node, Mesh&, int, PerThreadPageAllocator&)
{
    node.renderCallback = &RecordNodeDraw;
    // The node owns nothing, so there is nothing to free when the queue is cleaned up.
    node.cleanupCallback = nullptr;
    return true;
}
const MeshNodeServices kTestMeshNodeServices = {&FillTestMeshNode};

// What a plug-in callback saw.
int gPluginCalls = 0;
int gPluginEventID = 0;
bool gPluginSawFlag = false;
// Points at the running fixture's context from SetUp to TearDown and is null otherwise; the
// callback receives nothing but an event ID and needs another way to reach the pass flag.
ShaderPassContext* gPluginContext = nullptr;
void PluginCallback(int eventID)
{
    ++gPluginCalls;
    gPluginEventID = eventID;
    // The flag has to be sampled here, during the run, because execution puts the earlier value
    // back before it returns.
    gPluginSawFlag = gPluginContext != nullptr && gPluginContext->commandBufferFlag;
}

struct BufferHandle
{
    // The handle owns the reference that creation gives and releases it in its destructor. Treat
    // it as non-copyable, since a copy would release the same reference again. Code that gets the
    // raw pointer, such as an event list, must not rely on the handle after its scope ends.
    RenderingCommandBuffer* buffer = OSTRA_NEW(RenderingCommandBuffer, kMemRenderer)();
    ~BufferHandle() { buffer->Release(); }
    RenderingCommandBuffer* operator->() const { return buffer; }
    RenderingCommandBuffer& operator*() const { return *buffer; }
};

bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // Compares bits, without a tolerance: restored matrices must be the saved values themselves,
    // not values computed again. By the same rule 0.0 and -0.0 count as different.
    return memcmp(a.GetPtr(), b.GetPtr(), sizeof(float) * 16) == 0;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    // Get takes row, then column, so the offset goes into the last column.
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}

class CommandBufferExecutionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first because fixtures and tests build FastPropertyName values, which rely on the
        // property name table.
        gfxtest::EnsurePropertyNames();
        // The set of messages logged once lives in the runtime's start-up table.
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        ClearRepeatingLogMessageState();
        // The capabilities are process-wide. The copy is taken before the overrides below and
        // written back at the end of TearDown, so later tests see the real values.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderTextures = true;
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextureSupport = 2;
        // With every format reported as supported, creating a target or a temporary does not
        // depend on the format a test picks.
        for (int i = 0; i < kCapsRenderTextureFormatCount; ++i)
            caps.supportsRenderTextureFormat[i] = true;
        m_Device = new ProgramDevice();
        // The device is installed before the classes, managers and textures are set up, so
        // whatever they create goes through the recording device.
        SetGfxDevice(m_Device);
        Object::StaticInitialize();
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        RegisterClass_Material();
        RegisterClass_CGProgram();
        RegisterClass_Mesh();
        RegisterClass_Texture();
        RegisterClass_RenderTexture();
        RegisterClass_Texture2D();
        RegisterClass_Cubemap();
        // Every class has to be registered by now; a type that a test makes with New needs its
        // RegisterClass call above this line.
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        RenderTextureMap::Initialize();
        RenderBufferManager::InitRenderBufferManager();
        // Mesh draws get their nodes through these services, so FillTestMeshNode takes the place
        // of the real mesh renderer for the whole test.
        SetMeshNodeServices(&kTestMeshNodeServices);
        NodeDraws().clear();
        gPluginCalls = 0;
        gPluginContext = &m_Context;
    }
    void TearDown() override
    {
        gPluginContext = nullptr;
        SetMeshNodeServices(nullptr);
        // The queue is emptied while the device, the objects and the managers still exist, so node
        // cleanup can still reach them.
        m_Queue.Cleanup();
        // Textures held by the manager are let go first, then the manager itself is destroyed, and
        // the objects that are left are deleted while their classes are still registered.
        GetRenderBufferManager().Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        RenderTextureMap::Cleanup();
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        // The global pointer is cleared before the device is deleted, so nothing can reach a dead
        // device through it.
        SetGfxDevice(nullptr);
        delete m_Device;
        GetGraphicsCaps() = m_SavedCaps;
        RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    }
    // Makes an object the way loading does: produce, assign an ID, reset to defaults, awake. The
    // ID matters here because recorded mesh draws name their mesh by instance ID. The caller does
    // not delete the result; TearDown deletes all live objects.
    template<class T>
    static T* New()
    {
        T* object = (T*)ProduceObjectOfType<T>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(object);
        object->Reset();
        object->AwakeFromLoad(4);
        return object;
    }
    RenderTexture* NewTarget(int size)
    {
        RenderTexture* texture = New<RenderTexture>();
        texture->SetWidth(size);
        texture->SetHeight(size);
        // Created at once, because tests compare the texture's surface handles with those active
        // on the device.
        EXPECT_TRUE(texture->Create());
        return texture;
    }
    Material* NewTwoPassMaterial()
    {
        Shader* shader = New<Shader>();
        shader->SetScript(core::string(kTwoPassShader));
        EXPECT_TRUE(shader->IsSupported());
        Material* material = New<Material>();
        material->SetShader(shader);
        return material;
    }
    void Run(RenderingCommandBuffer& buffer)
    {
        // The order is fixed: flattening gets the temporaries and reserves the nodes, execution
        // uses them, and Cleanup gives them back. The recorded commands stay in the buffer, so it
        // can be run or post-executed again.
        FlattenCommandBuffer(buffer, m_Context, m_Queue);
        ExecuteCommandBuffer(buffer, m_Context, m_Queue);
        buffer.Cleanup();
    }
    // Counts since the last ClearLog, so a test clears the log before the run it wants to measure.
    int ClearCount() const { return (int)m_Device->CallsNamed("Clear").size(); }

    ProgramDevice* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
    ShaderPassContext m_Context;
    RenderNodeQueue m_Queue{kMemTempAlloc};
};

TEST_F(CommandBufferExecutionTest, AfterARunTargetsMatricesAndThePassFlagAreAsBefore)
{
    RenderTexture* before = NewTarget(32);
    RenderTexture* other = NewTarget(16);
    RenderTexture::SetActive(before);
    // Three different offsets, so that a mix-up between the matrices would show up as a mismatch.
    const Matrix4x4f world = Translation(1, 2, 3), view = Translation(4, 5, 6), projection = Translation(7, 8, 9);
    // A view change resets the world matrix: the world goes last.
    m_Device->SetViewMatrix(view);
    m_Device->SetProjectionMatrix(projection);
    m_Device->SetWorldMatrix(world);
    const RectT<int> viewport = m_Device->GetViewport();

    BufferHandle buffer;
    const FastPropertyName temp("_CommandTemp");
    // The buffer changes targets in three ways: to a texture, to a temporary found by name, and
    // through the overload that takes a color array. Each must be undone by the run.
    buffer->AddSetRenderTarget(RenderTextureParam::FromTexture(other), 0, kCubeFaceUnknown, 0);
    buffer->AddClearRenderTarget(1, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    buffer->AddGetTempRT(temp, 8, 8, kRTFormatARGB32, kDepthFormatNone, 1, 0, 1);
    buffer->AddSetRenderTarget(RenderTextureParam::FromName(temp), 0, kCubeFaceUnknown, 0);
    const RenderTextureParam colors[1] = {RenderTextureParam::FromTexture(other)};
    buffer->AddSetRenderTarget(1, colors, RenderTextureParam::FromTexture(other), 0, kCubeFaceUnknown, 0);
    // The draw carries its own world matrix, which differs from the one set above, so the world
    // matrix has something to be restored from.
    buffer->AddDrawProcedural(Translation(9, 9, 9), NewTwoPassMaterial(), 0, kPrimitiveTriangles, 3, 1, nullptr);
    buffer->AddIssuePluginEvent(&PluginCallback, 42);

    // Both starting values are needed: a run that simply lowered the flag at the end would pass
    // with false but fail with true. The second round also shows that a buffer can be prepared
    // again after Cleanup.
    for (bool flagBefore : {false, true})
    {
        m_Context.commandBufferFlag = flagBefore;
        m_Device->ClearLog();
        FlattenCommandBuffer(*buffer, m_Context, m_Queue);
        // Looked up between the two steps: the temporary already exists after flattening, before a
        // command has run.
        RenderTexture* temporary = buffer->FindTempRT(temp);
        ASSERT_NE(nullptr, temporary);
        ExecuteCommandBuffer(*buffer, m_Context, m_Queue);

        // The commands did change the targets and matrices, with the flag raised while they ran.
        EXPECT_EQ(1, ClearCount());
        EXPECT_EQ(1u, m_Device->CallsNamed("DrawNullGeometry").size());
        EXPECT_TRUE(gPluginSawFlag);
        EXPECT_EQ(42, gPluginEventID);
        // Three changes come from the commands and at least one more from putting the old target
        // back, which makes four. Further device calls are allowed.
        EXPECT_GE(m_Device->CallsNamed("SetRenderTargets").size(), 4u);
        // And all of it is back.
        EXPECT_EQ(before, RenderTexture::GetActive(0));
        EXPECT_EQ(before->GetColorSurfaceHandle().object, m_Device->GetActiveRenderColorSurface(0).object);
        EXPECT_EQ(before->GetDepthSurfaceHandle().object, m_Device->GetActiveRenderDepthSurface().object);
        EXPECT_TRUE(SameMatrix(world, m_Device->GetWorldMatrix()));
        EXPECT_TRUE(SameMatrix(view, m_Device->GetViewMatrix()));
        EXPECT_TRUE(SameMatrix(projection, m_Device->GetProjectionMatrix()));
        EXPECT_EQ(viewport, m_Device->GetViewport());
        EXPECT_EQ(flagBefore, m_Context.commandBufferFlag);
        buffer->Cleanup();
        EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
    }
    // One call for each value of the flag; the counter is not reset inside the loop.
    EXPECT_EQ(2, gPluginCalls);
}

TEST_F(CommandBufferExecutionTest, AnInvalidKindStopsThePassWithItsError)
{
    // Three clears; the middle one's kind word is overwritten. Negative, one-past-the-end and far
    // kinds all stop the pass there.
    const struct
    {
        int32_t kind;
        const char* message;
    } kCases[] = {
        {19, "Unknown RenderingCommandBuffer command: 19 (previous command: 7) in Broken stream"},
        {99, "Unknown RenderingCommandBuffer command: 99 (previous command: 7) in Broken stream"},
        {-3, "Unknown RenderingCommandBuffer command: -3 (previous command: 7) in Broken stream"},
    };
    for (const auto& c : kCases)
    {
        ClearRepeatingLogMessageState();
        BufferHandle buffer;
        buffer->SetName("Broken stream");
        buffer->AddClearRenderTarget(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        // A command begins with its kind word, so the buffer size before recording is the offset
        // of the next command's kind.
        const size_t second = buffer->GetBufferSize();
        buffer->AddClearRenderTarget(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        buffer->AddSetGlobalFloat(FastPropertyName("_AfterTheBreak"), 5.0f);
        buffer->AddClearRenderTarget(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        // Overwrites the kind word alone; the payload and the commands behind it stay intact, so
        // whatever does not run was stopped by the kind and not by damaged data.
        memcpy(buffer->GetCommandData() + second, &c.kind, sizeof(c.kind));

        LogCapture log;
        m_Device->ClearLog();
        Run(*buffer);
        // The first clear ran before the break; the damaged one and the last one did not.
        EXPECT_EQ(1, ClearCount()) << c.kind;
        EXPECT_EQ(1u, log.Count(c.message)) << c.kind;
        // A negative offset means the sheet has no such property, so the float behind the break
        // was not set.
        EXPECT_LT(m_Context.properties.FindPropertyOffset(FastPropertyName("_AfterTheBreak"),
                                                          ShaderPropertySheet::kShaderPropFloat),
                  0);
        // Post-execution walks the same stream and must stop at the same place, although the float
        // after it is a global property it would otherwise replay.
        PostExecuteCommandBuffer(*buffer, m_Context);
        EXPECT_LT(m_Context.properties.FindPropertyOffset(FastPropertyName("_AfterTheBreak"),
                                                          ShaderPropertySheet::kShaderPropFloat),
                  0);
    }
}

TEST_F(CommandBufferExecutionTest, TargetsResolveTheTemporariesGotEarlierAndWarnOnceForOthers)
{
    BufferHandle buffer;
    buffer->SetName("Temporaries");
    const FastPropertyName got("_GotEarlier"), never("_NeverGot");
    buffer->AddGetTempRT(got, 16, 8, kRTFormatARGB32, kDepthFormat24, 0, 0, 1);
    buffer->AddSetRenderTarget(RenderTextureParam::FromName(got), 0, kCubeFaceUnknown, 0);
    buffer->AddClearRenderTarget(1, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    buffer->AddSetRenderTarget(RenderTextureParam::FromName(never), 0, kCubeFaceUnknown, 0);
    buffer->AddClearRenderTarget(1, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    // The same missing name is used by a second kind of command, to check below that it adds no
    // warning of this sort.
    buffer->AddSetGlobalTexture(FastPropertyName("_GlobalFromNever"), RenderTextureParam::FromName(never));

    LogCapture log;
    // Three frames with one log capture around them all: a warning repeated per frame would be
    // counted three times.
    for (int frame = 0; frame < 3; ++frame)
    {
        m_Device->ClearLog();
        FlattenCommandBuffer(*buffer, m_Context, m_Queue);
        RenderTexture* temporary = buffer->FindTempRT(got);
        ASSERT_NE(nullptr, temporary);
        EXPECT_EQ(16, temporary->GetWidth());
        EXPECT_EQ(8, temporary->GetHeight());
        ExecuteCommandBuffer(*buffer, m_Context, m_Queue);
        // Both clears ran into the temporary: the failed target change kept it bound.
        EXPECT_EQ(2, ClearCount());
        buffer->Cleanup();
        EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
    }
    // The temporary is bound under its name for the shaders of the run.
    EXPECT_GE(m_Context.properties.FindPropertyOffset(got, ShaderPropertySheet::kShaderPropTexture), 0);
    EXPECT_EQ(1u, log.Count("CommandBuffer: temporary render texture _NeverGot not found while executing Temporaries "
                            "(SetRenderTarget)"));
    // The shorter text matches the warning whatever the command, so it also shows that the global
    // texture command did not log one.
    EXPECT_EQ(1u, log.Count("not found while executing"));
}

TEST_F(CommandBufferExecutionTest, APluginEventRecordedWithANullCallbackIsSkipped)
{
    BufferHandle buffer;
    buffer->AddIssuePluginEvent(nullptr, 5);
    buffer->AddIssuePluginEvent(&PluginCallback, 6);
    buffer->AddIssuePluginEvent(nullptr, 7);
    // Recording checks nothing: both null events are in the stream.
    EXPECT_EQ(3 * (4 + sizeof(RenderCommandIssuePluginEvent)), buffer->GetBufferSize());
    Run(*buffer);
    EXPECT_EQ(1, gPluginCalls);
    // The skipped events carry 5 and 7, so 6 proves that the middle one ran and that the null
    // event before it did not stop the stream.
    EXPECT_EQ(6, gPluginEventID);
}

TEST_F(CommandBufferExecutionTest, DrawsUseTheirReservedNodesAndApplyTheirPasses)
{
    Material* material = NewTwoPassMaterial();
    Mesh* mesh = New<Mesh>();
    // A renderer that no longer exists: an instance ID nothing answers to.
    Mesh* gone = New<Mesh>();
    // The ID is read while the object still exists and kept after its destruction.
    const int goneID = gone->GetInstanceID();
    DestroySingleObject(gone);

    BufferHandle buffer;
    // No renderer at all: the command still counts as a draw and still uses up a reserved node.
    buffer->AddDrawRenderer(nullptr, material, 0, -1);
    // Recorded through the mesh's slot, with the missing object's ID put in afterwards.
    buffer->AddDrawMesh(Translation(1, 0, 0), mesh, material, 2, -1, nullptr);
    buffer->AddDrawMesh(Translation(2, 0, 0), mesh, material, 0, 1, nullptr);
    buffer->AddDrawMesh(Translation(3, 0, 0), mesh, material, 0, 5, nullptr);
    const size_t goneOffset = buffer->GetBufferSize();
    buffer->AddDrawMesh(Translation(4, 0, 0), mesh, material, 0, -1, nullptr);
    // The payload starts 4 bytes after the command's offset, behind the kind word. The pointer
    // aims into the buffer's own memory, so it is used before the next command is recorded, which
    // may move that memory.
    RenderCommandDrawMesh& patched = *reinterpret_cast<RenderCommandDrawMesh*>(buffer->GetCommandData() + goneOffset + 4);
    patched.meshInstanceID = goneID;
    buffer->AddDrawMesh(Translation(5, 0, 0), mesh, nullptr, 0, -1, nullptr);
    // Counted while recording, so the draws that will fail for lack of a renderer, mesh or
    // material are included.
    EXPECT_EQ(6, buffer->GetDrawNodeCount());

    // Two nodes in the queue before: the buffer's start after them.
    m_Queue.AddSpaceForExtraNodes(2);
    // Space added to the queue is not filled in. Zeroed nodes have null callbacks, so cleaning up
    // the queue later has nothing to call on them.
    for (unsigned i = 0; i < 2; ++i)
        memset(static_cast<void*>(&m_Queue.GetNode(i)), 0, sizeof(RenderNode));
    m_Queue.SetNodeCount(2);

    LogCapture log;
    FlattenCommandBuffer(*buffer, m_Context, m_Queue);
    // Two nodes from before plus six recorded draws. All six are reserved, including those for
    // draws that turn out to be impossible.
    EXPECT_EQ(8u, m_Queue.GetArraySize());
    EXPECT_EQ(8u, m_Queue.GetNodeCount());
    std::vector<int> nodes;
    RenderCommandReader reader(*buffer);
    RenderCommandView view;
    // The buffer holds nothing but the two draw kinds, so whatever is not DrawRenderer can be read
    // as DrawMesh. The draw with pass 5 gets node 5 like the others: the pass index is not checked
    // until execution.
    while (reader.Next(view))
        nodes.push_back(view.kind == kRenderCommandDrawRenderer
                            ? RenderCommandReader::Payload<RenderCommandDrawRenderer>(view).nodeIndex
                            : RenderCommandReader::Payload<RenderCommandDrawMesh>(view).nodeIndex);
    // The missing renderer's node stays empty and the next draw takes the next node.
    EXPECT_EQ((std::vector<int>{-1, 3, 4, 5, -1, -1}), nodes);
    EXPECT_EQ(nullptr, m_Queue.GetNode(2).renderCallback);
    EXPECT_EQ(nullptr, m_Queue.GetNode(2).cleanupCallback);
    EXPECT_EQ(0, m_Queue.GetNode(2).materialCount);
    EXPECT_TRUE(SameMatrix(Translation(1, 0, 0), m_Queue.GetNode(3).rendererData.transformInfo.worldMatrix));
    // Material references are taken per draw that found its material, and kept until Cleanup.
    EXPECT_EQ(3u, buffer->GetSharedMaterialData().size());

    ExecuteCommandBuffer(*buffer, m_Context, m_Queue);
    // Pass -1 on the two-pass material draws twice; pass 1 once; pass 5 not at all.
    const std::vector<std::pair<unsigned, int> > expected = {{3u, 2}, {3u, 2}, {4u, 0}};
    EXPECT_EQ(expected, NodeDraws());
    EXPECT_EQ(1u, log.Count("RenderingCommandBuffer: invalid pass index 5 in DrawMesh"));
    buffer->Cleanup();
    EXPECT_TRUE(buffer->GetSharedMaterialData().empty());
    // Cleanup dropped the material data the prepared words pointed at: the words are 0 again, so a
    // run without a new preparation draws nothing instead of reading released data.
    RenderCommandReader afterCleanup(*buffer);
    while (afterCleanup.Next(view))
    {
        const RenderCommandDrawMesh* mesh =
            view.kind == kRenderCommandDrawMesh ? &RenderCommandReader::Payload<RenderCommandDrawMesh>(view) : nullptr;
        if (mesh != nullptr)
        {
            EXPECT_EQ(nullptr, mesh->materialData);
            EXPECT_EQ(nullptr, mesh->shader);
        }
    }
    // The callback appends to the list, so the draws of the first run must go before an empty list
    // can prove anything.
    NodeDraws().clear();
    ExecuteCommandBuffer(*buffer, m_Context, m_Queue);
    EXPECT_TRUE(NodeDraws().empty());

    // Without a preparation the reserved words are 0: nothing draws.
    NodeDraws().clear();
    BufferHandle unprepared;
    unprepared->AddDrawMesh(Translation(1, 0, 0), mesh, material, 0, -1, nullptr);
    ExecuteCommandBuffer(*unprepared, m_Context, m_Queue);
    EXPECT_TRUE(NodeDraws().empty());
}

TEST_F(CommandBufferExecutionTest, AGlobalTextureOfAnyKindIsBoundByExecutionAndPostExecution)
{
    Texture2D* plain = New<Texture2D>();
    // The last argument is the number of images: one here, and six for the cubemap, one per face.
    plain->InitTexture(8, 8, kTexFormatARGB32Bit, Texture2D::kNoneInitFlags, 1);
    Cubemap* cube = New<Cubemap>();
    cube->InitTexture(8, 8, kTexFormatARGB32Bit, Texture2D::kNoneInitFlags, 6);
    RenderTexture* target = NewTarget(16);
    struct Case
    {
        Texture* texture;
        TextureDimension dimension;
    };
    const Case cases[] = {{plain, kTexDim2D}, {cube, kTexDimCUBE}, {target, kTexDim2D}};
    for (const Case& c : cases)
    {
        // The instance ID makes the property name differ per texture, so one case cannot find the
        // binding of another.
        const FastPropertyName name(("_GlobalOf" + std::to_string(c.texture->GetInstanceID())).c_str());
        BufferHandle buffer;
        buffer->AddSetGlobalTexture(name, RenderTextureParam::FromTexture(c.texture));
        for (int pass = 0; pass < 2; ++pass)
        {
            // A fresh context per pass: a binding found after post-execution cannot be left over
            // from execution.
            ShaderPassContext context;
            if (pass == 0)
            {
                FlattenCommandBuffer(*buffer, context, m_Queue);
                ExecuteCommandBuffer(*buffer, context, m_Queue);
            }
            else
            {
                FlattenCommandBuffer(*buffer, context, m_Queue);
                PostExecuteCommandBuffer(*buffer, context);
            }
            // The check follows Cleanup on purpose: the binding belongs to the context and must
            // outlast the buffer's prepared data.
            buffer->Cleanup();
            const int offset = context.properties.FindTextureOffset(name);
            ASSERT_GE(offset, 0) << name.GetName() << " pass " << pass;
            const ZazovoDor::TexEnv& env = context.properties.GetTexture(offset).texEnv;
            EXPECT_EQ(c.texture->GetTextureID().m_ID, env.m_TextureID.m_ID) << name.GetName() << " pass " << pass;
            // Without this check the comparison above would also hold if both IDs were 0.
            EXPECT_NE(0u, env.m_TextureID.m_ID);
            EXPECT_EQ(c.dimension, env.m_TexDim) << name.GetName();
        }
    }
}

TEST_F(CommandBufferExecutionTest, PostExecutionReplaysOnlyTheGlobalProperties)
{
    BufferHandle buffer;
    const FastPropertyName floatName("_PostFloat"), vectorName("_PostVector"), arrayName("_PostArray");
    buffer->AddClearRenderTarget(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    buffer->AddSetGlobalFloat(floatName, 2.5f);
    buffer->AddSetGlobalVector(vectorName, Vector4f(1, 2, 3, 4));
    const float values[3] = {1, 2, 3};
    buffer->AddSetGlobalFloatArray(arrayName, values, 3);

    // Post-execution writes into the context it is given, here one that has seen no run, and it is
    // called without flattening first.
    ShaderPassContext other;
    m_Device->ClearLog();
    PostExecuteCommandBuffer(*buffer, other);
    EXPECT_EQ(0, ClearCount());
    const int offset = other.properties.FindPropertyOffset(floatName, ShaderPropertySheet::kShaderPropFloat);
    ASSERT_GE(offset, 0);
    EXPECT_FLOAT_EQ(2.5f, other.properties.GetFloat(offset));
    EXPECT_GE(other.properties.FindPropertyOffset(vectorName, ShaderPropertySheet::kShaderPropVector), 0);
    // The array is replayed because the buffer also holds a plain float and a vector; the buffer
    // below, with an array alone, shows the difference.
    EXPECT_GE(other.properties.FindPropertyOffset(arrayName, ShaderPropertySheet::kShaderPropFloat), 0);

    // A buffer of arrays alone has no global properties: nothing is replayed.
    BufferHandle arraysOnly;
    arraysOnly->AddSetGlobalFloatArray(FastPropertyName("_PostOnlyArray"), values, 3);
    PostExecuteCommandBuffer(*arraysOnly, other);
    EXPECT_LT(other.properties.FindPropertyOffset(FastPropertyName("_PostOnlyArray"), ShaderPropertySheet::kShaderPropFloat),
              0);
}

TEST_F(CommandBufferExecutionTest, EventsRunThroughTheProductionFunctionsAndImmediateRunsCleanUp)
{
    // The event list calls the run functions through a global pointer, so they must be installed
    // before it flattens or executes.
    InstallCommandBufferRunFunctions();
    EXPECT_EQ(&GetProductionCommandBufferRunFunctions(), GetCommandBufferRunFunctions());
    BufferHandle a, b;
    a->AddGetTempRT(FastPropertyName("_SharedTemp"), 8, 8, kRTFormatARGB32, kDepthFormatNone, 0, 0, 1);
    b->AddClearRenderTarget(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    RenderEventsContext events(kRenderCameraEventCount);
    // Buffers of one event run in the order they were added: a gets the temporary, then b clears.
    events.AddCommandBuffer(kCameraEventAfterEverything, a.buffer);
    events.AddCommandBuffer(kCameraEventAfterEverything, b.buffer);

    m_Device->ClearLog();
    events.FlattenCommandBuffers(kCameraEventAfterEverything, m_Context, m_Queue);
    events.ExecuteCommandBuffers(kCameraEventAfterEverything, m_Context, m_Queue);
    EXPECT_EQ(1, ClearCount());
    // a's temporary is bound for the shaders of the buffers that run after it.
    EXPECT_GE(m_Context.properties.FindPropertyOffset(FastPropertyName("_SharedTemp"), ShaderPropertySheet::kShaderPropTexture),
              0);
    // Executing the list does not give temporaries back, as later buffers may still use them;
    // Cleanup on the list does.
    EXPECT_EQ(1, GetRenderBufferManager().GetTakenCount());
    events.Cleanup();
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
    // Takes the buffers out of the list before the handles release them at the end of the test.
    events.RemoveAllCommandBuffers();

    BufferHandle immediate;
    immediate->AddGetTempRT(FastPropertyName("_ImmediateTemp"), 8, 8, kRTFormatARGB32, kDepthFormatNone, 0, 0, 1);
    immediate->AddDrawMesh(Translation(0, 0, 0), New<Mesh>(), NewTwoPassMaterial(), 0, 0, nullptr);
    NodeDraws().clear();
    // One call prepares, runs and cleans up, and it takes no queue from the caller. Sub-mesh 0
    // with pass 0 gives exactly one draw.
    ExecuteCommandBufferImmediately(*immediate, m_Context);
    EXPECT_EQ(1u, NodeDraws().size());
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
    EXPECT_TRUE(immediate->GetSharedMaterialData().empty());
    // The pointer is process-wide, so it is set back to null for the tests that follow.
    UninstallCommandBufferRunFunctions();
    EXPECT_EQ(nullptr, GetCommandBufferRunFunctions());
}
} // namespace CommandBufferExecutionTests
