// Command-buffer recording: the stream each operation writes (read back through the stream reader),
// property blocks and arrays after their payloads, the buffer's counters and tables, growth, copies,
// and the per-event lists of cameras and lights with their references.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Camera/Base/RenderEventsContext.h"
#include "Runtime/Camera/Base/RenderingCommandBuffer.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Runtime/Meshes/Mesh.h"
#include "Support/LiveObjects.h"

namespace RenderingCommandBufferTestsSupport
{
using ZazovoDor::FastPropertyName;

// A buffer made as scripts make one, released at the end of the test.
struct BufferHandle
{
    // The handle owns the reference a new buffer starts with. Keep each handle in one place and
    // pass it by reference, because a copied handle would release that same reference a second
    // time.
    RenderingCommandBuffer* buffer = OSTRA_NEW(RenderingCommandBuffer, kMemRenderer)();
    // Only the handle's own reference is dropped here. Entries in an events context hold further
    // references, so tests empty their contexts before the handles go out of scope.
    ~BufferHandle()
    {
        if (buffer)
            buffer->Release();
    }
    RenderingCommandBuffer* operator->() const { return buffer; }
    RenderingCommandBuffer& operator*() const { return *buffer; }
};

// Walks the stream once and collects a view of every command the reader accepts. The extra pointer
// in a view points into the buffer's stream, so read the views before recording more, clearing or
// releasing the buffer.
std::vector<RenderCommandView> ReadAll(RenderingCommandBuffer& buffer, bool* invalid = nullptr)
{
    std::vector<RenderCommandView> views;
    RenderCommandReader reader(buffer);
    RenderCommandView view;
    // Next returns false both at the end of the stream and at a command it rejects, so the loop
    // alone cannot tell a complete read from a broken one.
    while (reader.Next(view))
        views.push_back(view);
    // Callers that pass a flag learn which of the two endings it was; the others rely on the
    // number of views.
    if (invalid)
        *invalid = reader.HitInvalidCommand();
    return views;
}

// Materials, meshes and render textures registered for one test; the pool of temporaries running.
class CommandBufferTest : public ::testing::Test
{
protected:
    // Builds the global state these tests share: capabilities, device, class registry, texture
    // map, then the pool of temporaries. TearDown takes it apart roughly in reverse, so a new step
    // here needs its counterpart there.
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        // The capabilities are one global object, so the whole struct is saved before the first
        // change and written back as the last step of TearDown.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderTextures = true;
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextureSupport = 2;
        // Every format is reported as supported, so no test depends on what the machine running it
        // can render to.
        for (int i = 0; i < kCapsRenderTextureFormatCount; ++i)
            caps.supportsRenderTextureFormat[i] = true;
        m_Device = new RecordingGfxDevice();
        SetGfxDevice(m_Device);
        // Classes are registered between the static initialisation and InitializeAllClasses. A
        // test that creates another object type must add its registration to this block.
        Object::StaticInitialize();
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        RegisterClass_Material();
        RegisterClass_CGProgram();
        RegisterClass_Mesh();
        RegisterClass_Texture();
        RegisterClass_RenderTexture();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        RenderTextureMap::Initialize();
        RenderBufferManager::InitRenderBufferManager();
    }
    void TearDown() override
    {
        // The pool lets go of its textures while the objects and the device still exist; only then
        // are the remaining live objects deleted.
        GetRenderBufferManager().Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        RenderTextureMap::Cleanup();
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        // The device is uninstalled before it is deleted, so the global device pointer never
        // refers to freed memory.
        SetGfxDevice(nullptr);
        delete m_Device;
        GetGraphicsCaps() = m_SavedCaps;
    }
    // Creates an object by hand in the steps loading would take: allocate, assign an ID, reset,
    // awake. Tests never delete the result, since TearDown deletes all live objects.
    template<class T>
    static T* New()
    {
        T* object = (T*)ProduceObjectOfType<T>(kMemBaseObject, kCreateObjectDefault);
        // Commands store objects by instance ID and write 0 for null, so an object needs an ID of
        // its own before it can be recorded and recognised again.
        Object::AllocateAndAssignInstanceID(object);
        object->Reset();
        object->AwakeFromLoad(4);
        return object;
    }
    // Takes a square texture from the pool. It counts as taken until a buffer's or a context's
    // Cleanup gives it back, which is what the GetTakenCount checks observe.
    RenderTexture* Temporary(int size)
    {
        return GetRenderBufferManager().GetTempBuffer(size, size, kDepthFormat24, kRTFormatARGB32,
                                                      RenderBufferManager::kRBCreatedLater, 0);
    }

    // Owned by the fixture: created in SetUp, deleted in TearDown.
    RecordingGfxDevice* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
};

// One entry per call of a pass. The text is a string literal and the buffer pointer holds no
// reference, so entries are only good for comparing while the test's handles live.
struct RecordedCall
{
    const char* what;
    RenderingCommandBuffer* buffer;
};
// The passes are installed as plain function pointers and cannot capture a test's locals, so they
// report through this static list. It outlives a test, hence a test clears it before counting.
std::vector<RecordedCall>& RunCalls()
{
    static std::vector<RecordedCall> calls;
    return calls;
}
// The three recorders have the signatures of the run functions and leave the context and queue
// parameters unnamed, so nothing ever looks inside the queue they are given.
void RecordFlatten(RenderingCommandBuffer& buffer, ShaderPassContext&, RenderNodeQueue&)
{
    RunCalls().push_back({"flatten", &buffer});
}
void RecordExecute(RenderingCommandBuffer& buffer, ShaderPassContext&, const RenderNodeQueue&)
{
    RunCalls().push_back({"execute", &buffer});
}
void RecordPostExecute(RenderingCommandBuffer& buffer, ShaderPassContext&)
{
    RunCalls().push_back({"post", &buffer});
}
// Only the address of this function matters: it is recorded and compared, never called.
void PluginEventForTest(int)
{
}
} // namespace RenderingCommandBufferTestsSupport

using namespace RenderingCommandBufferTestsSupport;

TEST(RenderingCommandBuffer, ANewBufferIsEmptyAndNamed)
{
    BufferHandle buffer;
    EXPECT_EQ(0u, buffer->GetBufferSize());
    EXPECT_STREQ("Unnamed command buffer", buffer->GetName());
    EXPECT_EQ(0, buffer->GetDrawNodeCount());
    EXPECT_FALSE(buffer->HasGlobalProperties());
    EXPECT_EQ(1, buffer->GetRefCount());
    // The stream has its initial capacity before anything is recorded, so capacity and size are
    // separate figures from the start.
    EXPECT_EQ((size_t)RenderingCommandBuffer::kInitialStreamCapacity, buffer->GetStreamCapacity());
    EXPECT_TRUE(ReadAll(*buffer).empty());
}

// Records one command of each kind in the table, checking size and counters after each, then reads
// the whole stream back and checks the payloads by position.
TEST_F(CommandBufferTest, EachOperationAppendsItsKindAndPayloadInRecordingOrder)
{
    Material* material = New<Material>();
    Mesh* mesh = New<Mesh>();
    RenderTexture* target = New<RenderTexture>();
    const FastPropertyName name("_CommandBufferTestName");
    Matrix4x4f matrix;
    // The elements are 1 to 16, all different, so a shifted or shortened copy would show; the last
    // one, 16, is checked again in the global matrix command.
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = (float)(i + 1);

    struct Case
    {
        RenderCommandType kind;
        std::function<void(RenderingCommandBuffer&)> record;
        bool drawNode;
        bool global;
    };
    // The position in this table is the index into views further down, from 0 for the renderer
    // draw to 15 for the plug-in event. Add new cases at the end, or renumber the checks. Renderer
    // and mesh draws count as draw nodes, while both procedural draws do not.
    const std::vector<Case> cases = {
        {kRenderCommandDrawRenderer, [&](RenderingCommandBuffer& b) { b.AddDrawRenderer(nullptr, material, 3, -1); }, true, false},
        {kRenderCommandDrawMesh, [&](RenderingCommandBuffer& b) { b.AddDrawMesh(matrix, mesh, material, 70000, 2, nullptr); }, true, false},
        {kRenderCommandDrawProcedural, [&](RenderingCommandBuffer& b) { b.AddDrawProcedural(matrix, material, 1, kPrimitiveLines, 12, 3, nullptr); }, false, false},
        {kRenderCommandDrawProceduralIndirect, [&](RenderingCommandBuffer& b) { b.AddDrawProceduralIndirect(matrix, nullptr, 0, kPrimitiveTriangles, ComputeBufferID(9), 16, nullptr); }, false, false},
        {kRenderCommandSetRenderTarget, [&](RenderingCommandBuffer& b) { b.AddSetRenderTarget(RenderTextureParam::FromTexture(target), 2, kCubeFaceNegativeY, 5); }, false, false},
        {kRenderCommandSetRenderTargetMulti, [&](RenderingCommandBuffer& b) {
             // This array is gone when the lambda returns, yet its values are read back later, so
             // the recorder has to copy the targets into the command instead of keeping the
             // pointer.
             const RenderTextureParam colors[2] = {RenderTextureParam::FromName(name), RenderTextureParam::FromBuiltin(kBuiltinRTCameraTarget)};
             b.AddSetRenderTarget(2, colors, RenderTextureParam::FromTexture(target), 1, kCubeFaceUnknown, 0);
         }, false, false},
        {kRenderCommandBlit, [&](RenderingCommandBuffer& b) { b.AddBlitRenderTarget(RenderTextureParam::FromBuiltin(kBuiltinRTCurrentActive), RenderTextureParam::FromName(name), material, 4); }, false, false},
        {kRenderCommandClearRenderTarget, [&](RenderingCommandBuffer& b) { b.AddClearRenderTarget(7, ColorRGBAf(0.25f, 0.5f, 0.75f, 1), 0.5f, 3); }, false, false},
        {kRenderCommandGetTempRT, [&](RenderingCommandBuffer& b) { b.AddGetTempRT(name, 64, 32, kRTFormatARGB32, kDepthFormat24, kTexFilterBilinear, 1, 2); }, false, false},
        {kRenderCommandReleaseTempRT, [&](RenderingCommandBuffer& b) { b.AddReleaseTempRT(name); }, false, false},
        {kRenderCommandSetGlobalFloat, [&](RenderingCommandBuffer& b) { b.AddSetGlobalFloat(name, 1.5f); }, false, true},
        {kRenderCommandSetGlobalVector, [&](RenderingCommandBuffer& b) { b.AddSetGlobalVector(name, Vector4f(1, 2, 3, 4)); }, false, true},
        {kRenderCommandSetGlobalMatrix, [&](RenderingCommandBuffer& b) { b.AddSetGlobalMatrix(name, matrix); }, false, true},
        {kRenderCommandSetGlobalTexture, [&](RenderingCommandBuffer& b) { b.AddSetGlobalTexture(name, RenderTextureParam::FromTexture(target)); }, false, true},
        {kRenderCommandSetShadowSamplingMode, [&](RenderingCommandBuffer& b) { b.AddSetShadowSamplingMode(RenderTextureParam::FromTexture(target), 1); }, false, false},
        {kRenderCommandIssuePluginEvent, [&](RenderingCommandBuffer& b) { b.AddIssuePluginEvent(&PluginEventForTest, 77); }, false, false},
    };

    BufferHandle buffer;
    int drawNodes = 0;
    for (const Case& c : cases)
    {
        // Taking the size before each command measures that command alone, so a wrong size is
        // reported against the kind that caused it.
        const size_t before = buffer->GetBufferSize();
        c.record(*buffer);
        // The kind word, then the payload: nothing else when there is no block.
        EXPECT_EQ(before + 4 + GetRenderCommandPayloadSize(c.kind), buffer->GetBufferSize()) << "kind " << c.kind;
        // A running total: it reaches 1 and 2 with the first two cases and has to stay at 2 for
        // the remaining fourteen.
        drawNodes += c.drawNode ? 1 : 0;
        EXPECT_EQ(drawNodes, buffer->GetDrawNodeCount()) << "kind " << c.kind;
    }
    // The flag stays set once a global has been recorded: the shadow sampling and plug-in commands
    // that follow the globals do not reset it.
    EXPECT_TRUE(buffer->HasGlobalProperties());

    // Starts as true so that the check below also proves that ReadAll wrote the result.
    bool invalid = true;
    std::vector<RenderCommandView> views = ReadAll(*buffer, &invalid);
    EXPECT_FALSE(invalid);
    // An assertion that ends the test, because the code below indexes views up to 15 without
    // further checks.
    ASSERT_EQ(cases.size(), views.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        EXPECT_EQ(cases[i].kind, views[i].kind);
        // Each command starts on a 4-byte boundary; payloads and the data after them keep to
        // multiples of four to make that hold.
        EXPECT_EQ(0u, views[i].offset % 4);
        EXPECT_EQ(nullptr, views[i].extra);
    }

    const RenderCommandDrawRenderer& drawRenderer = RenderCommandReader::Payload<RenderCommandDrawRenderer>(views[0]);
    // A null renderer is recorded as instance ID 0, not rejected.
    EXPECT_EQ(0, drawRenderer.rendererInstanceID);
    EXPECT_EQ(material->GetInstanceID(), drawRenderer.materialInstanceID);
    EXPECT_EQ(3, drawRenderer.subMeshIndex);
    EXPECT_EQ(-1, drawRenderer.shaderPass);
    // Recording stores IDs only; the shader and material data pointers are still null in a freshly
    // recorded command.
    EXPECT_EQ(nullptr, drawRenderer.shader);
    EXPECT_EQ(nullptr, drawRenderer.materialData);
    EXPECT_EQ(0, drawRenderer.nodeIndex);

    const RenderCommandDrawMesh& drawMesh = RenderCommandReader::Payload<RenderCommandDrawMesh>(views[1]);
    EXPECT_EQ(0, memcmp(matrix.m_Data, drawMesh.matrix.m_Data, sizeof(matrix.m_Data)));
    EXPECT_EQ(mesh->GetInstanceID(), drawMesh.meshInstanceID);
    // 70000 does not fit in 16 bits: 70000 - 65536 = 4464 is what the command holds. Sub-mesh
    // indices above 32767 therefore do not survive recording.
    EXPECT_EQ((int16_t)70000, drawMesh.subMeshIndex) << "the sub-mesh index is stored in 16 bits";
    EXPECT_EQ(2, drawMesh.shaderPass);
    // A null property block is written as size 0, which tells the reader that no bytes follow the
    // payload.
    EXPECT_EQ(0, drawMesh.propertyBlockSize);

    const RenderCommandDrawProcedural& procedural = RenderCommandReader::Payload<RenderCommandDrawProcedural>(views[2]);
    EXPECT_EQ((int)kPrimitiveLines, procedural.primitiveType);
    EXPECT_EQ(12, procedural.vertexCount);
    EXPECT_EQ(3, procedural.instanceCount);
    const RenderCommandDrawProceduralIndirect& indirect =
        RenderCommandReader::Payload<RenderCommandDrawProceduralIndirect>(views[3]);
    EXPECT_EQ(0, indirect.materialInstanceID);
    EXPECT_EQ(9u, indirect.argsBuffer.m_ID);
    EXPECT_EQ(16, indirect.argsOffset);

    const RenderCommandSetRenderTarget& single = RenderCommandReader::Payload<RenderCommandSetRenderTarget>(views[4]);
    EXPECT_EQ(target->GetInstanceID(), single.target.instanceID);
    // A target given as a texture fills only the instance ID; the type stays 0 and the name -1.
    // Targets given by name or as a built-in are checked through their own fields in the next
    // commands.
    EXPECT_EQ(0, single.target.type);
    EXPECT_EQ(-1, single.target.nameID);
    EXPECT_EQ(2, single.mipLevel);
    EXPECT_EQ((int)kCubeFaceNegativeY, single.cubeFace);
    EXPECT_EQ(5, single.depthSlice);
    EXPECT_EQ(nullptr, single.texture);

    const RenderCommandSetRenderTargetMulti& multi = RenderCommandReader::Payload<RenderCommandSetRenderTargetMulti>(views[5]);
    // Only two colours were passed, but the record has eight slots. The other six must hold 0, -1
    // and null, so that they contain no leftover memory.
    EXPECT_EQ(2, multi.colorCount);
    EXPECT_EQ(name.index, multi.colorNameIDs[0]);
    EXPECT_EQ((int)kBuiltinRTCameraTarget, multi.colorTypes[1]);
    for (int i = 2; i < 8; ++i)
    {
        EXPECT_EQ(0, multi.colorInstanceIDs[i]) << "slot " << i;
        EXPECT_EQ(-1, multi.colorNameIDs[i]) << "slot " << i;
        EXPECT_EQ(nullptr, multi.colorTextures[i]);
        EXPECT_EQ(nullptr, multi.colorSurfaces[i]);
    }
    EXPECT_EQ(target->GetInstanceID(), multi.depth.instanceID);

    const RenderCommandBlit& blit = RenderCommandReader::Payload<RenderCommandBlit>(views[6]);
    EXPECT_EQ((int)kBuiltinRTCurrentActive, blit.source.type);
    EXPECT_EQ(name.index, blit.destination.nameID);
    EXPECT_EQ(material->GetInstanceID(), blit.materialInstanceID);
    EXPECT_EQ(4, blit.shaderPass);
    // The padding is checked too, so that every byte of the record has a defined value.
    EXPECT_EQ(0, blit.padding);

    const RenderCommandClearRenderTarget& clear = RenderCommandReader::Payload<RenderCommandClearRenderTarget>(views[7]);
    EXPECT_EQ(ColorRGBAf(0.25f, 0.5f, 0.75f, 1), clear.color);
    EXPECT_EQ(7u, clear.clearFlags);
    EXPECT_EQ(0.5f, clear.depth);
    EXPECT_EQ(3u, clear.stencil);

    const RenderCommandGetTempRT& get = RenderCommandReader::Payload<RenderCommandGetTempRT>(views[8]);
    EXPECT_EQ(name.index, get.nameID);
    EXPECT_EQ(64, get.width);
    EXPECT_EQ(32, get.height);
    EXPECT_EQ((int)kDepthFormat24, get.depthFormat);
    EXPECT_EQ((int)kTexFilterBilinear, get.filterMode);
    EXPECT_EQ(1, get.readWrite);
    EXPECT_EQ(2, get.antiAliasing);
    EXPECT_EQ(nullptr, get.reserved);

    // The index jumps from 8 to 10 because 9 is the release command, which carries just a name and
    // is covered by the kind and size checks above.
    EXPECT_EQ(1.5f, RenderCommandReader::Payload<RenderCommandSetGlobalFloat>(views[10]).value);
    EXPECT_EQ(Vector4f(1, 2, 3, 4), RenderCommandReader::Payload<RenderCommandSetGlobalVector>(views[11]).value);
    EXPECT_EQ(16.0f, RenderCommandReader::Payload<RenderCommandSetGlobalMatrix>(views[12]).value.m_Data[15]);
    EXPECT_EQ(1, RenderCommandReader::Payload<RenderCommandSetShadowSamplingMode>(views[14]).mode);
    const RenderCommandIssuePluginEvent& plugin = RenderCommandReader::Payload<RenderCommandIssuePluginEvent>(views[15]);
    EXPECT_EQ(&PluginEventForTest, plugin.callback);
    EXPECT_EQ(77, plugin.eventID);
}

// A property block is serialised behind the fixed payload of its draw. The test follows the block
// through two kinds of draw and then checks that the next command is found.
TEST_F(CommandBufferTest, DrawsCarryTheirPropertyBlockAfterThePayload)
{
    Material* material = New<Material>();
    ShaderPropertySheet properties(kMemTempAlloc);
    properties.SetFloat(FastPropertyName("_BlockFloat"), 0.75f);
    properties.SetVector(FastPropertyName("_BlockVector"), Vector4f(1, 0, 1, 0));
    const unsigned blockSize = properties.GetSerializeSize();
    // Rounds up to the next multiple of four: 13 becomes 16, while 12 stays 12. The stream
    // advances by the rounded size, but the exact size is what gets recorded.
    const size_t rounded = (blockSize + 3) & ~3u;

    BufferHandle buffer;
    buffer->AddDrawMesh(Matrix4x4f::identity, nullptr, material, 0, -1, &properties);
    EXPECT_EQ(4 + GetRenderCommandPayloadSize(kRenderCommandDrawMesh) + rounded, buffer->GetBufferSize());
    buffer->AddDrawProcedural(Matrix4x4f::identity, material, 0, kPrimitiveTriangles, 3, 1, &properties);
    // This command shows whether the reader skips the rounding bytes as well; if it advanced by
    // the exact size alone, an unrounded block would make it read the next kind from the wrong
    // place.
    buffer->AddSetGlobalFloat(FastPropertyName("_After"), 2.0f);

    std::vector<RenderCommandView> views = ReadAll(*buffer);
    ASSERT_EQ(3u, views.size());
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_NE(nullptr, views[i].extra);
        // The view reports the exact size without the rounding bytes, so the sheet is given only
        // what was serialised.
        EXPECT_EQ(blockSize, views[i].extraSize);
        EXPECT_EQ(0u, (size_t)(views[i].extra - buffer->GetCommandData()) % 4);
        // Reading into a fresh sheet shows that the bytes in the stream are enough to rebuild the
        // block without the original.
        ShaderPropertySheet read(kMemTempAlloc);
        ASSERT_TRUE(read.SerializeFromExternal(views[i].extra, views[i].extraSize));
        const int offset = read.FindPropertyOffset(FastPropertyName("_BlockFloat"), ShaderPropertySheet::kShaderPropFloat);
        // The offset has to be checked before GetFloat, which takes it as a position inside the
        // sheet.
        ASSERT_GE(offset, 0);
        EXPECT_EQ(0.75f, read.GetFloat(offset));
        EXPECT_EQ(2, read.GetPropertyCount());
    }
    EXPECT_EQ((int32_t)blockSize, RenderCommandReader::Payload<RenderCommandDrawProcedural>(views[1]).propertyBlockSize);
    EXPECT_EQ(2.0f, RenderCommandReader::Payload<RenderCommandSetGlobalFloat>(views[2]).value)
        << "the command after a block starts right after it";
}

// Array commands put an 8-byte payload after the kind word and then the raw elements. Unlike the
// single-value setters, they do not raise the global flag.
TEST(RenderingCommandBuffer, GlobalArraysCopyTheirElementsAndLeaveTheGlobalFlag)
{
    const FastPropertyName name("_ArrayName");
    const float floats[3] = {1, 2, 3};
    const Vector4f vectors[2] = {Vector4f(1, 2, 3, 4), Vector4f(5, 6, 7, 8)};
    Matrix4x4f matrices[1] = {Matrix4x4f::identity};

    BufferHandle buffer;
    buffer->AddSetGlobalFloatArray(name, floats, 3);
    buffer->AddSetGlobalVectorArray(name, vectors, 2);
    buffer->AddSetGlobalMatrixArray(name, matrices, 1);
    // A negative count still records a command, with its count stored as 0, so the stream holds
    // four commands and not three.
    buffer->AddSetGlobalFloatArray(name, floats, -4);
    EXPECT_FALSE(buffer->HasGlobalProperties());
    // Four headers of 12 bytes make 48; the elements add 12 for the floats, 32 for the vectors and
    // 64 for the matrix: 156 bytes in total.
    EXPECT_EQ(4 * (4 + 8) + 3 * 4 + 2 * 16 + 64u, buffer->GetBufferSize());

    std::vector<RenderCommandView> views = ReadAll(*buffer);
    ASSERT_EQ(4u, views.size());
    // Element bytes per command: 3 * 4, 2 * 16, 1 * 64, and none for the negative count.
    const unsigned expectedBytes[4] = {12, 32, 64, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expectedBytes[i], views[i].extraSize) << i;
    EXPECT_EQ(0, memcmp(floats, views[0].extra, sizeof(floats)));
    EXPECT_EQ(0, memcmp(vectors, views[1].extra, sizeof(vectors)));
    EXPECT_EQ(0, RenderCommandReader::Payload<RenderCommandSetGlobalArray>(views[3]).count)
        << "a negative count copies nothing";
}

TEST(RenderingCommandBuffer, ClearCommandsKeepsStorageNameAndCapacity)
{
    BufferHandle buffer;
    buffer->SetName("Kept");
    // Forty draws do not fit into the initial 256 bytes, so the capacity noted below is one that
    // has grown, and the check shows that clearing does not shrink it back.
    for (int i = 0; i < 40; ++i)
        buffer->AddDrawRenderer(nullptr, nullptr, 0, 0);
    // Sets the global flag, so that the check after clearing has something to see reset.
    buffer->AddSetGlobalFloat(FastPropertyName("_Cleared"), 1);
    const size_t capacity = buffer->GetStreamCapacity();
    EXPECT_EQ(40, buffer->GetDrawNodeCount());

    buffer->ClearCommands();
    EXPECT_EQ(0u, buffer->GetBufferSize());
    EXPECT_EQ(0, buffer->GetDrawNodeCount());
    EXPECT_FALSE(buffer->HasGlobalProperties());
    EXPECT_STREQ("Kept", buffer->GetName());
    // Kept capacity means a buffer that is cleared and recorded again can reuse its memory.
    EXPECT_EQ(capacity, buffer->GetStreamCapacity());
    EXPECT_TRUE(ReadAll(*buffer).empty());
}

TEST(RenderingCommandBuffer, TheStreamGrowsByTheStepOrByTheSizeBeingWritten)
{
    BufferHandle buffer;
    // 256 bytes hold 9 renderer draws on a 32-bit build and fewer here; the first one past the
    // initial capacity grows it by the 8192-byte step.
    while (buffer->GetBufferSize() + 4 + GetRenderCommandPayloadSize(kRenderCommandDrawRenderer) <= 256)
        buffer->AddDrawRenderer(nullptr, nullptr, 0, 0);
    // Filling the stream as far as whole commands fit does not grow it; growth waits for a write
    // that would pass the end.
    EXPECT_EQ(256u, buffer->GetStreamCapacity());
    buffer->AddDrawRenderer(nullptr, nullptr, 0, 0);
    // 256 + 8192 = 8448, although the draw itself needs only a small part of the step.
    EXPECT_EQ(256u + 8192u, buffer->GetStreamCapacity());

    // An array larger than the step grows the capacity by its own size.
    std::vector<float> many(4096, 0.5f);
    const size_t before = buffer->GetBufferSize();
    const size_t capacityBefore = buffer->GetStreamCapacity();
    buffer->AddSetGlobalFloatArray(FastPropertyName("_Many"), many.data(), (int)many.size());
    // The command adds 4 + 8 + 16384 = 16396 bytes.
    EXPECT_EQ(before + 4 + 8 + 4096 * 4, buffer->GetBufferSize());
    // Only the bounds are checked here, not an exact capacity, since header and elements may reach
    // the growth code as separate writes.
    EXPECT_GE(buffer->GetStreamCapacity(), buffer->GetBufferSize());
    EXPECT_GT(buffer->GetStreamCapacity(), capacityBefore);
    std::vector<RenderCommandView> views = ReadAll(*buffer);
    EXPECT_EQ(0, memcmp(many.data(), views.back().extra, many.size() * 4));
}

TEST(RenderingCommandBuffer, SafetyOfTheRecordedStream)
{
    BufferHandle buffer;
    // A null plug-in callback is stored as recorded (execution skips it, see the execution tests).
    buffer->AddIssuePluginEvent(nullptr, 5);
    // The null callback takes up a full command, so sizes and positions in the stream do not
    // depend on the pointer's value.
    EXPECT_EQ(4 + sizeof(RenderCommandIssuePluginEvent), buffer->GetBufferSize());
    // Cleared so that the target command is the only one left and can be read as views[0].
    buffer->ClearCommands();

    // More than eight colour targets: the record's eight slots, and a count no reader walks past.
    std::vector<RenderTextureParam> colors(10, RenderTextureParam::FromBuiltin(3));
    // Ten targets go into a record with eight slots: the first eight are stored, the last two are
    // dropped, and the stored count is cut to 8 to match.
    buffer->AddSetRenderTarget(10, colors.data(), RenderTextureParam(), 0, kCubeFaceUnknown, 0);
    std::vector<RenderCommandView> views = ReadAll(*buffer);
    ASSERT_EQ(1u, views.size());
    const RenderCommandSetRenderTargetMulti& multi = RenderCommandReader::Payload<RenderCommandSetRenderTargetMulti>(views[0]);
    EXPECT_EQ(8, multi.colorCount);
    // Slot 7 is the last one and has to be filled, which shows that the cut happens at eight and
    // not earlier.
    EXPECT_EQ(3, multi.colorTypes[7]);
}

TEST(RenderingCommandBuffer, AReaderStopsAtAnInvalidKindAndNamesThePreviousOne)
{
    BufferHandle buffer;
    buffer->AddReleaseTempRT(FastPropertyName("_A"));
    buffer->AddSetGlobalFloat(FastPropertyName("_B"), 1);
    // A stream whose third command has kind 19, followed by a valid one that is never reached.
    std::vector<uint8_t> bytes(buffer->GetCommandData(), buffer->GetCommandData() + buffer->GetBufferSize());
    // The count is one past the last valid kind, the smallest value the reader has to reject.
    const int32_t bad[3] = {kRenderCommandCount, 0, 0};
    bytes.insert(bytes.end(), (const uint8_t*)bad, (const uint8_t*)bad + sizeof(bad));
    // The first 8 bytes are the whole release command: kind word and name. It would be readable on
    // its own, but the size of an unknown kind is not known, so the reader cannot skip ahead to
    // it.
    bytes.insert(bytes.end(), buffer->GetCommandData(), buffer->GetCommandData() + 8);

    RenderCommandReader reader(bytes.data(), bytes.size());
    RenderCommandView view;
    int read = 0;
    while (reader.Next(view))
        ++read;
    EXPECT_EQ(2, read);
    EXPECT_TRUE(reader.HitInvalidCommand());
    EXPECT_EQ((int)kRenderCommandCount, reader.GetInvalidKind());
    // The kind before the bad one is kept for diagnosis: a payload of the wrong length there is a
    // likely cause of a bad kind here.
    EXPECT_EQ((int)kRenderCommandSetGlobalFloat, reader.GetPreviousKind());

    // A payload cut short is invalid too, never read past the end.
    RenderCommandReader cut(bytes.data(), 8 + 4 + 4);
    EXPECT_TRUE(cut.Next(view));
    EXPECT_FALSE(cut.Next(view));
    EXPECT_TRUE(cut.HitInvalidCommand());
}

// Follows what a buffer holds besides its stream, temporary textures and shared material data, and
// checks that Cleanup lets go of both.
TEST_F(CommandBufferTest, TemporariesAndMaterialDataLiveUntilCleanup)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    Material* material = New<Material>();
    const FastPropertyName name("_Twice");
    BufferHandle buffer;
    // Recording a request takes nothing from the pool: the taken count below is 2, and both come
    // from the Temporary calls.
    buffer->AddGetTempRT(name, 16, 16, kRTFormatARGB32, 0, 0, 0, 1);
    buffer->AddGetTempRT(name, 32, 32, kRTFormatARGB32, 0, 0, 0, 1);
    RenderTexture* first = Temporary(16);
    RenderTexture* second = Temporary(32);
    buffer->AddTempRT(name, first);
    // A second texture under the same name is added behind the first, not in place of it. Lookups
    // no longer reach it, but Cleanup must still return it.
    buffer->AddTempRT(name, second);
    EXPECT_EQ(first, buffer->FindTempRT(name)) << "lookups find the first of that name";
    EXPECT_EQ(0, buffer->FindTempRTIndex(name));
    EXPECT_EQ(-1, buffer->FindTempRTIndex(FastPropertyName("_Missing")));
    EXPECT_EQ(nullptr, buffer->FindTempRT(FastPropertyName("_Missing")));

    EXPECT_EQ(nullptr, buffer->AcquireAndRegisterSharedMaterialData(nullptr));
    SharedMaterialData* data = buffer->AcquireAndRegisterSharedMaterialData(material);
    ASSERT_NE(nullptr, data);
    // Two references: the material's own and the one the buffer registered.
    EXPECT_EQ(2, data->GetRefCount());
    data->AddRef(); // watch it past the clean-up
    EXPECT_EQ(2, pool.GetTakenCount());

    // With the test's extra reference the data stands at 3 here; Cleanup takes it to 2.
    buffer->Cleanup();
    EXPECT_EQ(0, pool.GetTakenCount());
    // The textures go back to the pool as free entries for reuse; they are not destroyed.
    EXPECT_EQ(2, pool.GetFreeCount());
    EXPECT_TRUE(buffer->GetTempRTs().empty());
    // Capacity 0 means the list's storage is freed, unlike ClearCommands, which keeps the stream's
    // memory.
    EXPECT_EQ(0u, buffer->GetTempRTs().capacity());
    EXPECT_TRUE(buffer->GetSharedMaterialData().empty());
    EXPECT_EQ(2, data->GetRefCount()) << "the buffer's reference is dropped, the material's stays";
    // Gives back the test's own reference, leaving only the material's.
    data->Release(kMemMaterial);
    EXPECT_EQ(nullptr, buffer->FindTempRT(name));
}

TEST_F(CommandBufferTest, ACopyHasItsOwnStreamAndNoMaterialData)
{
    Material* material = New<Material>();
    BufferHandle buffer;
    buffer->SetName("Original");
    buffer->AddDrawRenderer(nullptr, material, 0, 0);
    buffer->AddSetGlobalVector(FastPropertyName("_Copied"), Vector4f(1, 1, 1, 1));
    RenderTexture* temporary = Temporary(8);
    buffer->AddTempRT(FastPropertyName("_T"), temporary);
    buffer->AcquireAndRegisterSharedMaterialData(material);

    // The copy starts with a count of 1 whatever the original's count is, and no handle owns it,
    // so the test releases it by hand.
    RenderingCommandBuffer* copy = OSTRA_NEW(RenderingCommandBuffer, kMemRenderer)(*buffer);
    EXPECT_EQ(1, copy->GetRefCount());
    EXPECT_STREQ("Original", copy->GetName());
    EXPECT_EQ(buffer->GetBufferSize(), copy->GetBufferSize());
    EXPECT_EQ(buffer->GetStreamCapacity(), copy->GetStreamCapacity());
    // Equal bytes at different addresses: the stream is duplicated, not shared.
    EXPECT_NE(buffer->GetCommandData(), copy->GetCommandData());
    EXPECT_EQ(0, memcmp(buffer->GetCommandData(), copy->GetCommandData(), copy->GetBufferSize()));
    EXPECT_EQ(1, copy->GetDrawNodeCount());
    EXPECT_TRUE(copy->HasGlobalProperties());
    ASSERT_EQ(1u, copy->GetTempRTs().size());
    // The copy lists the same texture object; copying does not take a second temporary from the
    // pool.
    EXPECT_EQ(temporary, copy->GetTempRTs()[0].texture);
    // The original registered material data just before the copy, so an empty list shows that it
    // is deliberately not carried over.
    EXPECT_TRUE(copy->GetSharedMaterialData().empty());

    // Recording into the copy leaves the original alone.
    copy->AddClearRenderTarget(1, ColorRGBAf(0, 0, 0, 0), 1, 0);
    EXPECT_NE(buffer->GetBufferSize(), copy->GetBufferSize());
    copy->Release();
    // Returns the temporary to the pool before TearDown shuts the pool down.
    buffer->Cleanup();
}

TEST(RenderEventsContext, ListsHoldOneReferencePerEntryAndCountEveryEvent)
{
    // Declared before the context, so the handles are destroyed after it.
    BufferHandle a, b;
    RenderEventsContext context(kRenderCameraEventCount);
    // With 23 events the valid indices run from 0 to 22; adding at 23 or -1 is ignored and takes
    // no reference.
    EXPECT_EQ(23, context.GetEventCount());
    context.AddCommandBuffer(kCameraEventAfterEverything, a.buffer);
    context.AddCommandBuffer(kCameraEventAfterEverything, b.buffer);
    context.AddCommandBuffer(kCameraEventAfterEverything, a.buffer);
    context.AddCommandBuffer(5, b.buffer);  // never fired, still listed and counted
    context.AddCommandBuffer(22, a.buffer); // the same
    context.AddCommandBuffer(23, a.buffer); // no such event
    context.AddCommandBuffer(-1, a.buffer);
    // Three entries at the first event plus one each at 5 and 22; the two invalid ones do not
    // count.
    EXPECT_EQ(5, context.GetCommandBufferCount());
    // One from the handle, two from the duplicate entries and one from event 22. For b it is the
    // handle, one shared event and event 5.
    EXPECT_EQ(4, a->GetRefCount());
    EXPECT_EQ(3, b->GetRefCount());
    EXPECT_EQ(1u, context.GetCommandBuffers(5).size());
    // Asking for an event out of range gives an empty list, so callers need no range check of
    // their own.
    EXPECT_TRUE(context.GetCommandBuffers(40).empty());

    // One removal takes every occurrence and keeps the order of the rest.
    context.RemoveCommandBuffer(kCameraEventAfterEverything, a.buffer);
    ASSERT_EQ(1u, context.GetCommandBuffers(kCameraEventAfterEverything).size());
    EXPECT_EQ(b.buffer, context.GetCommandBuffers(kCameraEventAfterEverything)[0]);
    // Both entries at the event are gone, so the count falls from 4 to 2: the handle and event 22.
    EXPECT_EQ(2, a->GetRefCount());

    context.RemoveCommandBuffers(5);
    // Removing a whole event also frees the storage of its list.
    EXPECT_EQ(0u, context.GetCommandBuffers(5).capacity());
    EXPECT_EQ(2, b->GetRefCount());
    context.RemoveAllCommandBuffers();
    EXPECT_EQ(0, context.GetCommandBufferCount());
    EXPECT_EQ(1, a->GetRefCount());
    EXPECT_EQ(1, b->GetRefCount());
}

// Copying a context changes its source: the new context takes the original buffers and the source
// is left with duplicates. Code that holds a buffer pointer can then find it only in the new
// context.
TEST(RenderEventsContext, ACopyTakesOverTheBuffersAndLeavesEqualCopiesBehind)
{
    BufferHandle attached;
    attached->SetName("Attached");
    attached->AddSetGlobalFloat(FastPropertyName("_Split"), 3);
    RenderEventsContext source(kRenderLightEventCount);
    source.AddCommandBuffer(kLightEventAfterShadowMap, attached.buffer);
    source.AddCommandBuffer(kLightEventAfterShadowMap, attached.buffer);
    source.AddCommandBuffer(kLightEventBeforeScreenspaceMask, attached.buffer);
    EXPECT_EQ(4, attached->GetRefCount());

    {
        // The entries change owner together with their references, so the count stays at 4 instead
        // of rising to 7.
        RenderEventsContext changed(source);
        // The changed light keeps the very buffers, with their references.
        ASSERT_EQ(2u, changed.GetCommandBuffers(kLightEventAfterShadowMap).size());
        EXPECT_EQ(attached.buffer, changed.GetCommandBuffers(kLightEventAfterShadowMap)[0]);
        EXPECT_EQ(attached.buffer, changed.GetCommandBuffers(kLightEventBeforeScreenspaceMask)[0]);
        EXPECT_EQ(4, attached->GetRefCount());
        // The lights still sharing the old record get equal copies, one reference each.
        ASSERT_EQ(2u, source.GetCommandBuffers(kLightEventAfterShadowMap).size());
        RenderingCommandBuffer* left = source.GetCommandBuffers(kLightEventAfterShadowMap)[0];
        EXPECT_NE(attached.buffer, left);
        // A buffer listed twice becomes two separate copies, so the sharing between the source's
        // entries is not preserved.
        EXPECT_NE(left, source.GetCommandBuffers(kLightEventAfterShadowMap)[1]);
        EXPECT_EQ(1, left->GetRefCount());
        EXPECT_STREQ("Attached", left->GetName());
        EXPECT_EQ(attached->GetBufferSize(), left->GetBufferSize());
        EXPECT_EQ(3, source.GetCommandBufferCount());

        // The changed light can remove its buffer by identity.
        changed.RemoveCommandBuffer(kLightEventAfterShadowMap, attached.buffer);
        // Removing by pointer takes both entries of the first event and leaves the one at the
        // other event: 3 becomes 1. In the source the same call would find nothing, as its copies
        // have other addresses.
        EXPECT_EQ(1, changed.GetCommandBufferCount());
        changed.RemoveAllCommandBuffers();
    }
    // All three list references are gone and the handle's remains; the source still has its three
    // entries, but none of them is this buffer.
    EXPECT_EQ(1, attached->GetRefCount());
    source.RemoveAllCommandBuffers();
}

TEST(RenderEventsContext, EventsRunTheirBuffersThroughTheInstalledPassesInOrder)
{
    BufferHandle a, b, other;
    RenderEventsContext context(kRenderCameraEventCount);
    context.AddCommandBuffer(kCameraEventBeforeSkybox, a.buffer);
    context.AddCommandBuffer(kCameraEventBeforeSkybox, b.buffer);
    context.AddCommandBuffer(kCameraEventAfterSkybox, other.buffer);
    ShaderPassContext passContext;
    // The queue belongs to the camera library; the recorded passes only pass it on.
    alignas(16) static unsigned char queueStorage[64];
    RenderNodeQueue& queue = *reinterpret_cast<RenderNodeQueue*>(queueStorage);

    // Without the camera library's passes an event runs nothing.
    RunCalls().clear();
    context.FlattenCommandBuffers(kCameraEventBeforeSkybox, passContext, queue);
    EXPECT_TRUE(RunCalls().empty());

    const CommandBufferRunFunctions passes = {&RecordFlatten, &RecordExecute, &RecordPostExecute};
    // The passes are global and given by address to a local struct, so they are taken out again
    // while that struct still exists. Later tests then start without any.
    SetCommandBufferRunFunctions(&passes);
    context.FlattenCommandBuffers(kCameraEventBeforeSkybox, passContext, queue);
    context.ExecuteCommandBuffers(kCameraEventBeforeSkybox, passContext, queue);
    // The post-execute pass takes no queue, unlike the two before it.
    context.PostExecuteCommandBuffers(kCameraEventBeforeSkybox, passContext);
    context.ExecuteCommandBuffers(kCameraEventBeforeDepthTexture, passContext, queue); // empty list
    SetCommandBufferRunFunctions(nullptr);

    // Two buffers times three passes. Neither the empty event nor the buffer attached to the event
    // after the skybox adds a call.
    ASSERT_EQ(6u, RunCalls().size());
    const char* const order[6] = {"flatten", "flatten", "execute", "execute", "post", "post"};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_STREQ(order[i], RunCalls()[i].what) << i;
        // Each pass goes through the whole list before the next begins, in the order of
        // attachment: even calls belong to a, odd ones to b.
        EXPECT_EQ(i % 2 == 0 ? a.buffer : b.buffer, RunCalls()[i].buffer) << i;
    }
    context.RemoveAllCommandBuffers();
}

// Uses the fixture because the textures come from the pool. The buffers sit at two different
// events, so cleaning just one list would leave a texture taken.
TEST_F(CommandBufferTest, ContextCleanupReturnsTheTemporariesOfEveryEvent)
{
    BufferHandle a, b;
    RenderEventsContext context(kRenderLightEventCount);
    context.AddCommandBuffer(kLightEventBeforeShadowMap, a.buffer);
    context.AddCommandBuffer(kLightEventAfterScreenspaceMask, b.buffer);
    // The textures are registered after the buffers were attached; the context holds the buffers
    // themselves, so Cleanup still finds them.
    a->AddTempRT(FastPropertyName("_A"), Temporary(8));
    b->AddTempRT(FastPropertyName("_B"), Temporary(16));
    EXPECT_EQ(2, GetRenderBufferManager().GetTakenCount());
    context.Cleanup();
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
    EXPECT_TRUE(a->GetTempRTs().empty());
    EXPECT_TRUE(b->GetTempRTs().empty());
    // Cleanup is about the temporaries; the references held by the lists are dropped by this
    // separate call.
    context.RemoveAllCommandBuffers();
}
