// The command-buffer rows run from C# (Tests/ScriptBindings/Managed/CommandBufferChecks.cs): the
// export's list in its order, and a buffer recorded from a script walked natively command by
// command, with the rows' refusals and the release that leaves the buffer null.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Camera/Base/RenderingCommandBuffer.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "ScriptBindings/GraphicsBindingTestSupport.h"

using namespace GraphicsBindingTestSupport;

namespace CommandBufferRowTests
{
// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class CommandBufferRowTest : public GraphicsBindingTest
{
};

// The order is part of the check, as the names are compared position by position with what the
// export registers.
const char* const kCommandBufferMembers[] = {
    "InitBuffer", "ReleaseBuffer", "get_name", "set_name", "get_sizeInBytes", "Clear", "INTERNAL_CALL_DrawMesh",
    "DrawRenderer", "INTERNAL_CALL_DrawProcedural", "INTERNAL_CALL_DrawProceduralIndirect", "SetRenderTarget_Single",
    "SetRenderTarget_ColDepth", "SetRenderTarget_Multiple", "Blit_Texture", "Blit_Identifier", "GetTemporaryRT",
    "ReleaseTemporaryRT", "INTERNAL_CALL_ClearRenderTarget", "SetGlobalFloat", "INTERNAL_CALL_SetGlobalVector",
    "INTERNAL_CALL_SetGlobalColor", "INTERNAL_CALL_SetGlobalMatrix", "SetGlobalFloatArrayInternal",
    "SetGlobalVectorArrayInternal", "SetGlobalMatrixArrayInternal", "SetGlobalTexture_Impl",
    "SetShadowSamplingMode_Impl", "IssuePluginEventInternal"};

// Prints type, name ID and instance ID in that order, so "(2 -1 0)" is type 2, name ID -1 and
// instance ID 0.
std::string Ref(const RenderCommandTextureRef& ref)
{
    std::ostringstream text;
    text << "(" << ref.type << " " << ref.nameID << " " << ref.instanceID << ")";
    return text.str();
}

// One line per recorded command, with the values the rows decide.
std::vector<std::string> Describe(RenderingCommandBuffer& buffer, int tempName, int tintName, int rendererID)
{
    // IDs that are known only at run time are passed in and turned into words such as "temp" or
    // "tint", which lets the expected lines be fixed strings. Values the rows choose themselves
    // are printed as numbers.
    std::vector<std::string> lines;
    RenderCommandReader reader(buffer);
    RenderCommandView view;
    while (reader.Next(view))
    {
        std::ostringstream line;
        // The kind decides how the payload bytes are read, so the type given to Payload has to
        // match its case label. A new case needs both changed together.
        switch (view.kind)
        {
        case kRenderCommandGetTempRT:
        {
            const RenderCommandGetTempRT& c = RenderCommandReader::Payload<RenderCommandGetTempRT>(view);
            line << "temp " << (c.nameID == tempName ? "named" : "other") << " " << c.width << "x" << c.height
                 << " format " << c.format << " depth " << c.depthFormat << " filter " << c.filterMode << " rw "
                 << c.readWrite << " aa " << c.antiAliasing;
            break;
        }
        case kRenderCommandSetRenderTargetMulti:
        {
            const RenderCommandSetRenderTargetMulti& c = RenderCommandReader::Payload<RenderCommandSetRenderTargetMulti>(view);
            line << "targets " << c.colorCount;
            // All four slots are printed whatever colorCount says, so the content left in an
            // unused slot is checked too.
            for (int i = 0; i < 4; ++i)
                line << " (" << c.colorTypes[i] << " " << (c.colorNameIDs[i] == tempName ? "temp" : std::to_string(c.colorNameIDs[i]))
                     << " " << c.colorInstanceIDs[i] << ")";
            line << " depth " << Ref(c.depth) << " mip " << c.mipLevel << " face " << c.cubeFace << " slice " << c.depthSlice;
            break;
        }
        case kRenderCommandBlit:
        {
            const RenderCommandBlit& c = RenderCommandReader::Payload<RenderCommandBlit>(view);
            line << "blit " << Ref(c.source) << " to " << (c.destination.nameID == tempName ? "temp" : "other");
            break;
        }
        case kRenderCommandClearRenderTarget:
        {
            const RenderCommandClearRenderTarget& c = RenderCommandReader::Payload<RenderCommandClearRenderTarget>(view);
            line << "clear flags " << c.clearFlags << " depth " << c.depth << " stencil " << c.stencil;
            break;
        }
        case kRenderCommandSetGlobalVector:
        {
            const RenderCommandSetGlobalVector& c = RenderCommandReader::Payload<RenderCommandSetGlobalVector>(view);
            line << "vector " << (c.nameID == tintName ? "tint" : "other") << " " << c.value.x << " " << c.value.y << " "
                 << c.value.z << " " << c.value.w;
            break;
        }
        case kRenderCommandSetGlobalFloatArray:
        {
            // The payload struct is named for arrays in general, not for floats. Only the element
            // count is reported, so the values themselves are not compared.
            const RenderCommandSetGlobalArray& c = RenderCommandReader::Payload<RenderCommandSetGlobalArray>(view);
            line << "float array of " << c.count;
            break;
        }
        case kRenderCommandDrawMesh:
        {
            const RenderCommandDrawMesh& c = RenderCommandReader::Payload<RenderCommandDrawMesh>(view);
            // The mesh ID is not known to the caller, so it is only tested for being non-zero; the
            // material ID is printed as it stands.
            line << "mesh " << (c.meshInstanceID != 0 ? "set" : "none") << " material " << c.materialInstanceID << " pass "
                 << c.shaderPass;
            break;
        }
        case kRenderCommandDrawRenderer:
        {
            const RenderCommandDrawRenderer& c = RenderCommandReader::Payload<RenderCommandDrawRenderer>(view);
            line << "renderer " << (c.rendererInstanceID == rendererID ? "drawn" : "other") << " material "
                 << c.materialInstanceID << " sub-mesh " << c.subMeshIndex << " pass " << c.shaderPass;
            break;
        }
        case kRenderCommandReleaseTempRT:
            line << "release " << (RenderCommandReader::Payload<RenderCommandReleaseTempRT>(view).nameID == tempName ? "temp" : "other");
            break;
        default:
            // A command without a case of its own still yields a line, so an unexpected one breaks
            // the comparison instead of vanishing from it.
            line << "kind " << view.kind;
        }
        lines.push_back(line.str());
    }
    // The loop also ends when the reader stops at a command it cannot read. The extra line keeps a
    // damaged buffer from passing as one that merely ended early.
    if (reader.HitInvalidCommand())
        lines.push_back("invalid");
    return lines;
}
} // namespace CommandBufferRowTests

using namespace CommandBufferRowTests;

TEST_F(CommandBufferRowTest, TheExportRegistersItsRowsInOrderAndTheEngineAssemblyDeclaresThem)
{
    std::vector<std::string> expected;
    for (const char* member : kCommandBufferMembers)
        expected.push_back(std::string("OstraEngine.Rendering.CommandBuffer::") + member);
    // The exact sequence is compared first; the loop after it then checks that each registered
    // name has a managed declaration.
    const std::vector<std::string> registered = BindingTest::NamesRegisteredBy(&ExportRenderingCommandBufferBindings);
    EXPECT_EQ(expected, registered);
    for (const std::string& name : registered)
        EXPECT_TRUE(BindingTest::IsDeclaredInternalCall(name)) << name;
}

TEST_F(CommandBufferRowTest, AScriptRecordsCommandsAndTheRefusedOnesLeaveNothing)
{
    BindingTestRenderer& renderer = NewTestRenderer("Outlined", Vector3f(0, 0, 0), 1);
    // Taken from the native object so that the recorded draw can be matched to this very renderer
    // later on.
    const int rendererID = renderer.GetInstanceID();
    // The script receives the managed wrapper of the native renderer as its single argument, hence
    // the count of 1 passed to Check.
    void* arguments[] = {Scripting::ScriptingWrapperFor(&renderer)};
    // Created before the script runs, since the refused render targets and the null indirect
    // buffer are reported through the log and not by an exception.
    BindingTest::ModeLogCapture log;
    EXPECT_EQ("new: 'Unnamed command buffer' 0\n"
              "name: Outline pass\n"
              "DrawMesh(null): NullReferenceException 'mesh is null'\n"
              "DrawMesh(destroyed): NullReferenceException 'mesh is null'\n"
              "DrawRenderer(null): NullReferenceException 'renderer is null'\n"
              "DrawRenderer(a destroyed renderer): NullReferenceException 'renderer is null'\n"
              "DrawProceduralIndirect(null): ok\n"
              "recorded something: True",
              Check("CommandBufferChecks", "RecordingRows", arguments, 1));
    ExpectLogged(log, {{"Invalid color buffer count for SetRenderTarget", 3},
                       {"CommandBuffer.DrawProceduralIndirect with null buffer", 1}});

    // Fetches the buffer that the script recorded, so this has to come after the RecordingRows
    // call above.
    MonoObject* script = BindingTest::RunObjectCheck("GraphicsChecks", "CommandBufferChecks", "LastBuffer");
    RenderingCommandBuffer* buffer = static_cast<RenderingCommandBuffer*>(Scripting::GetCachedPtrFromScriptingWrapper(script));
    // An ASSERT, because the lines below dereference the pointer and must not run if it is null.
    ASSERT_NE(nullptr, buffer);
    EXPECT_STREQ("Outline pass", buffer->GetName());
    // The names are looked up natively by the same strings, and their indices are compared with
    // the IDs stored in the commands.
    ZazovoDor::FastPropertyName temp("_OutlineTemp");
    ZazovoDor::FastPropertyName tint("_OutlineTint");
    // The lines follow recording order, and refused calls must add none: there is a single
    // "targets" line although three other calls were logged as invalid, and no line for the null
    // or destroyed meshes and renderers. An empty float array is not refused; it is recorded with
    // a count of 0. In the "targets" line, slots 0 and 2 hold the temporary texture, slot 1 has
    // another type with name ID -1, and slot 3 lies beyond the count of 3 and reads (0 -1 0).
    const std::vector<std::string> expected = {
        "temp named 64x32 format 2 depth 0 filter 1 rw 1 aa 2",
        "temp named 64x32 format 2 depth 1 filter 1 rw 1 aa 2",
        "temp named 64x32 format 2 depth 2 filter 1 rw 1 aa 2",
        "temp named 64x32 format 2 depth 2 filter 1 rw 1 aa 2",
        "targets 3 (16 temp 0) (1 -1 0) (16 temp 0) (0 -1 0) depth (2 -1 0) mip 0 face -1 slice 0",
        "blit (16 -1 0) to temp",
        "clear flags 6 depth 0.5 stencil 0",
        "vector tint 0.5 0.25 1 0.75",
        "float array of 3",
        "float array of 0",
        "mesh set material 0 pass -1",
        "renderer drawn material 0 sub-mesh 1 pass 2",
        "release temp",
    };
    EXPECT_EQ(expected, Describe(*buffer, temp.index, tint.index, rendererID));
}

TEST_F(CommandBufferRowTest, AReleasedBufferRaisesGetRefAndReleasesNothingTwice)
{
    // After Dispose, a property read and a recording call must both raise the managed exception
    // rather than reach a released native buffer. A second Dispose has to return quietly, so
    // disposing is repeatable while any of the tested uses is an error.
    EXPECT_EQ("cleared: True\n"
              "sizeInBytes after Dispose: NullReferenceException 'GetRef'\n"
              "SetGlobalFloat after Dispose: NullReferenceException 'GetRef'\n"
              "Dispose again: ok",
              Check("CommandBufferChecks", "ReleaseRows"));
}
