/*
 * Runs a recorded command buffer in separate walks over one stream of records. The preparing walk
 * turns instance IDs into objects, shared material data and render nodes, and writes the results
 * back into the records. The executing walk reads those results and issues the device calls, so it
 * must come after preparation and use the same queue. A further walk applies the global properties
 * to a context without drawing. The walks share the buffer, which holds the temporaries and
 * built-in textures as well as the records, and the temporaries must outlive the last walk that
 * looks them up.
 */
#include "Runtime/Camera/CommandBuffers/CommandBufferExecution.h"

#include <cstring>
#include <type_traits>

#include "Runtime/Camera/Base/RenderEventsContext.h"
#include "Runtime/Camera/Base/RenderingCommandBuffer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GUI/GUITextureDraw.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Foundation/Memory/PerThreadPageAllocator.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DrawUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Materials/MaterialTextureInfo.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/Shaders/Model/SubShader.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

using ZazovoDor::FastPropertyName;

namespace
{
// Rebuilds a name from the index a record stores, with no string lookup. Index -1 stands for no
// name; GetAndCheckRT and SetGlobalTexture test for it.
FastPropertyName PropertyNameOf(int32_t index)
{
    FastPropertyName name;
    name.index = index;
    return name;
}

// ID 0 gives null without going through PPtr. Callers still have to test the result for other IDs.
template<class T>
T* ObjectOf(int32_t instanceID)
{
    return instanceID != 0 ? static_cast<T*>(PPtr<T>(instanceID)) : nullptr;
}

// The stream ended at a command that is not one: the rest of it is not read.
void ReportInvalidCommand(const RenderingCommandBuffer& buffer, const RenderCommandReader& reader)
{
    LogRepeatingStringWithFlags(Format("Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s",
                                       reader.GetInvalidKind(), reader.GetPreviousKind(), buffer.GetName()),
                                kLogModeError);
}

// A reserved node that draws nothing and holds nothing.
void EmptyNode(RenderNode& node)
{
    // The cast to void* marks the raw clear of a class type as intended. Whatever the node held is
    // overwritten without its cleanup callback being called, so this is for nodes that own nothing
    // yet.
    memset(static_cast<void*>(&node), 0, sizeof(node));
    node.rendererData.customProperties = nullptr;
    node.materials = nullptr;
    node.materialCount = 0;
    node.cleanupCallback = nullptr;
    node.renderCallback = nullptr;
    node.renderer = nullptr;
}

// The rendering camera's built-in textures, none without a camera.
void RefreshBuiltinRTs(RenderingCommandBuffer& buffer)
{
    // Each slot is written on each call, so without a camera the pointers left by an earlier run
    // become null instead of staying behind. GetAndCheckRT then reports those types as not found,
    // apart from the camera target.
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    for (int type = 0; type < kBuiltinRTCount; ++type)
        buffer.SetBuiltinRT(type, camera != nullptr ? camera->GetBuiltinRenderTexture((BuiltinRenderTextureType)type) : nullptr);
}

// ---- preparation

struct FlattenState
{
    RenderingCommandBuffer& buffer;
    RenderNodeQueue& queue;
    // Handed to the calls that fill nodes. FlattenCommandBuffer initializes it from the queue's
    // page allocator before the first record is read.
    PerThreadPageAllocator allocator;
    // The first reserved node not handed out yet. It equals endNode until the reservation is made,
    // so TakeNode gives -1 before then.
    unsigned nextNode;
    unsigned endNode; // one past the reserved nodes

    FlattenState(RenderingCommandBuffer& b, RenderNodeQueue& q) : buffer(b), queue(q), nextNode(0), endNode(0) {}

    // The next reserved node, or -1 when the reservation is used up (a stream not made by recording).
    int TakeNode()
    {
        // With nodes 10 to 12 reserved (nextNode 10, endNode 13), successive calls give 10, 11, 12
        // and then -1.
        return nextNode < endNode ? (int)nextNode++ : -1;
    }
};

// The records are packed on 4 bytes: their pointer words are written by value, never through a
// reference that would claim a pointer's alignment.
template<class Record>
void PrepareMaterial(FlattenState& state, Record& cmd)
{
    // The shader and the shared data are stored in the record, so the executing walk works from
    // the record and does not look up the material object again.
    Material* material = ObjectOf<Material>(cmd.materialInstanceID);
    cmd.shader = material != nullptr ? material->GetShader() : nullptr;
    cmd.materialData = state.buffer.AcquireAndRegisterSharedMaterialData(material);
}

// Prepares a renderer draw: the renderer builds its own node and the record keeps that node's
// index. A node is taken before the checks, even for a draw that is then skipped, so each mesh or
// renderer draw uses up one reserved node in stream order.
void FlattenDrawRenderer(FlattenState& state, RenderCommandDrawRenderer& cmd)
{
    const int reserved = state.TakeNode();
    // The results are reset before the early return because the record is rewritten in place and
    // may still hold those of an earlier preparation. Left as -1 and null, they make
    // ExecuteDrawRenderer skip the draw.
    cmd.nodeIndex = -1;
    cmd.shader = nullptr;
    cmd.materialData = nullptr;
    Renderer* renderer = ObjectOf<Renderer>(cmd.rendererInstanceID);
    Material* material = ObjectOf<Material>(cmd.materialInstanceID);
    if (renderer == nullptr || material == nullptr || reserved < 0)
        return;
    cmd.shader = material->GetShader();
    cmd.materialData = state.buffer.AcquireAndRegisterSharedMaterialData(material);
    BaseRenderer* base = renderer;
    // Called before AddAsRenderNode, so that whatever the renderer updates in this callback is in
    // place when its node is built.
    base->RendererCullingCallback();
    DeprecatedSourceData source;
    source.renderer = base;
    source.lodFade = 0.0f;
    source.nodeIndex = reserved;
    source.allocator = &state.allocator;
    // The returned index is kept rather than the reserved one. ExecuteDrawRenderer checks its
    // range, so a negative result means no draw.
    cmd.nodeIndex = base->AddAsRenderNode(state.queue, source);
}

// Prepares a mesh draw. There is no renderer to build the node, so it is filled here from the
// record and by the installed mesh services; without those services the record stays at -1 and the
// mesh is not drawn. As in FlattenDrawRenderer, the node is taken before the checks.
void FlattenDrawMesh(FlattenState& state, RenderCommandDrawMesh& cmd)
{
    const int reserved = state.TakeNode();
    cmd.nodeIndex = -1;
    cmd.shader = nullptr;
    cmd.materialData = nullptr;
    Mesh* mesh = ObjectOf<Mesh>(cmd.meshInstanceID);
    Material* material = ObjectOf<Material>(cmd.materialInstanceID);
    const MeshNodeServices* services = GetMeshNodeServices();
    if (mesh == nullptr || material == nullptr || reserved < 0 || services == nullptr || services->fillMeshNode == nullptr)
        return;
    cmd.shader = material->GetShader();
    cmd.materialData = state.buffer.AcquireAndRegisterSharedMaterialData(material);

    // The lost-buffer check, the dirty test and the rebuild come in this order and before
    // fillMeshNode, so that the node is filled from a mesh whose dirty vertex or index buffers
    // have been created again.
    mesh->CheckIfBuffersLost();
    if ((mesh->GetStateFlags() & (Mesh::kVertexBuffersDirty | Mesh::kIndexBufferDirty)) != 0)
        mesh->CreateMesh();
    RenderNode& node = state.queue.GetNode((unsigned)reserved);
    // Init comes before the assignments below, so it cannot overwrite the matrix and properties
    // they set.
    node.rendererData.Init(kRendererTypeMesh);
    node.rendererData.transformInfo.worldMatrix = cmd.matrix;
    node.rendererData.transformInfo.transformType = kUniformScaleTransform;
    node.rendererData.customProperties = nullptr;
    node.meshID = mesh->GetInternalMeshID();
    // The node lists no material of its own: execution applies the one held in the record's
    // materialData.
    node.materialCount = 0;
    if (!services->fillMeshNode(state.queue, node, *mesh, cmd.subMeshIndex, state.allocator))
    {
        // A failed fill may have left the node half written. It stays in the queue, so it is
        // emptied again, and nodeIndex keeps the -1 set above.
        EmptyNode(node);
        return;
    }
    cmd.nodeIndex = reserved;
}

// Prepares a blit. The source is looked up here as an object, a built-in texture or a temporary; a
// temporary is found because its creating record comes earlier in the stream and FlattenGetTempRT
// has already registered it. The current active target is left to ExecuteBlit, since what is bound
// is known only when the blit runs.
void FlattenBlit(FlattenState& state, RenderCommandBlit& cmd)
{
    Material* material = ObjectOf<Material>(cmd.materialInstanceID);
    Texture* source = ObjectOf<Texture>(cmd.source.instanceID);
    if (source == nullptr && cmd.source.type != kBuiltinRTCurrentActive)
    {
        RenderTexture* resolved = nullptr;
        // A reference with no type and no name also returns true but leaves resolved null, so the
        // pointer is tested as well.
        if (GetAndCheckRT(state.buffer, cmd.source.type, PropertyNameOf(cmd.source.nameID), "Blit source", &resolved) &&
            resolved != nullptr)
            source = resolved;
    }
    // The source goes into the material before its data is captured, so the captured data samples it.
    if (source != nullptr)
        ImageFilters::SetupMainTexForBlit(material, source);
    cmd.sourceTexture = source;
    // Resolves a destination given by object. Built-in and temporary destinations are looked up by
    // ExecuteBlit through GetAndCheckRT.
    cmd.destinationTexture = ObjectOf<RenderTexture>(cmd.destination.instanceID);
    cmd.shader = material != nullptr ? material->GetShader() : nullptr;
    cmd.materialData = state.buffer.AcquireAndRegisterSharedMaterialData(material);
}

// Takes a temporary from the pool and registers it under its name, which is how later records of
// this walk and the following walks find it. When there is no pool or no texture nothing is
// registered, and each later use by name logs a warning in GetAndCheckRT.
void FlattenGetTempRT(FlattenState& state, const RenderCommandGetTempRT& cmd)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr)
        return;
    // No single-pass stereo on this platform: the temporaries are plain textures.
    const VRUsage vrUsage = 0;
    RenderTexture* texture = pool->GetTempBuffer(cmd.width, cmd.height, (DepthBufferFormat)cmd.depthFormat,
                                                 (RenderTextureFormat)cmd.format, 0, cmd.readWrite, vrUsage,
                                                 cmd.antiAliasing);
    if (texture == nullptr)
        return;
    // The filter mode is not among GetTempBuffer's arguments, so it is set on the texture that
    // comes back.
    texture->SetFilterMode(cmd.filterMode);
    state.buffer.AddTempRT(PropertyNameOf(cmd.nameID), texture);
}

// ---- execution

// The device state a run saves and puts back.
struct SavedTargets
{
    int count;
    RenderSurfaceHandle colors[8];
    RenderTexture* textures[8];
    RenderSurfaceHandle depth;
    int face;
    RectT<int> viewport;

    // Reads the bound targets, cube face and viewport from the device, so it has to be built
    // before the first command of the run.
    explicit SavedTargets(GfxDevice& device)
    {
        count = device.GetActiveRenderTargetCount();
        // At least one slot is saved even when the device reports 0 targets, and no more than the
        // 8 the arrays hold: 0 gives 1, 4 stays 4, 10 gives 8.
        count = count < 1 ? 1 : (count > 8 ? 8 : count);
        for (int i = 0; i < count; ++i)
        {
            colors[i] = device.GetActiveRenderColorSurface(i);
            textures[i] = RenderTexture::GetActive(i);
        }
        depth = device.GetActiveRenderDepthSurface();
        face = device.GetActiveCubemapFace();
        viewport = device.GetViewport();
    }

    // The viewport is set after the targets, so that a viewport change caused by binding them does
    // not remain.
    void Restore(GfxDevice& device)
    {
        RenderTexture::SetActive(count, colors, depth, textures, 0, (CubemapFace)face, 0, 0);
        device.SetViewport(viewport);
    }
};

struct ExecuteState
{
    RenderingCommandBuffer& buffer;
    ShaderPassContext& context;
    const RenderNodeQueue& queue;
    GfxDevice& device;
    // Set by the target commands and by blits once they go through; ExecuteCommandBuffer rebinds
    // the saved targets when it is true.
    bool targetsChanged;
    RenderTexture* shadowTexture; // the last texture whose sampling mode changed
    // The filter mode shadowTexture had before this run first touched it. It has a meaning only
    // while shadowTexture is not null.
    int shadowTextureFilter;

    ExecuteState(RenderingCommandBuffer& b, ShaderPassContext& c, const RenderNodeQueue& q, GfxDevice& d)
        : buffer(b), context(c), queue(q), device(d), targetsChanged(false), shadowTexture(nullptr), shadowTextureFilter(0)
    {
    }
};

// The sheet a draw command carries after its payload (empty without one).
struct CommandPropertyBlock
{
    ShaderPropertySheet sheet;
    bool present;

    explicit CommandPropertyBlock(const RenderCommandView& view) : sheet(kMemTempAlloc), present(false)
    {
        // The bytes after the payload are a serialized sheet. Without them the sheet stays empty,
        // so the draw functions can hand it to the device without testing for it.
        if (view.extra != nullptr && view.extraSize != 0)
            present = sheet.SerializeFromExternal(view.extra, view.extraSize);
    }
};

// Gives null for a null shader, for a shader with no parsed form, and for an active index out of
// range: with 2 sub-shaders, 0 and 1 are accepted while -1 and 2 give null.
ZazovoDor::SubShader* ActiveSubShader(Shader* shader)
{
    ZazovoDor::IntShader* parsed = shader != nullptr ? shader->GetShader() : nullptr;
    if (parsed == nullptr)
        return nullptr;
    const int index = shader->GetActiveSubShaderIndex();
    if (index < 0 || index >= parsed->GetSubShaderCount())
        return nullptr;
    return &parsed->GetSubShader(index);
}

// Applies the chosen pass (-1: each pass in turn) and calls draw for each that set up; a pass the
// active sub-shader does not have logs what (once) and draws nothing.
template<class Draw>
void ForEachAppliedPass(ExecuteState& state, SharedMaterialData& data, Shader* shader, int pass, const char* what,
                        const Draw& draw)
{
    ZazovoDor::SubShader* subShader = ActiveSubShader(shader);
    // Unlike a bad pass index, a shader without a usable active sub-shader is skipped with no
    // message.
    if (subShader == nullptr)
        return;
    const int passCount = subShader->GetValidPassCount();
    // With 3 passes, -1 to 2 are accepted. Pass -1 runs k = 0, 1, 2, and pass 2 runs k = 2 alone
    // (first 2, end 3). With no passes, -1 is still accepted and the loop runs zero times.
    if (pass < -1 || pass >= passCount)
    {
        LogRepeatingStringWithFlags(Format("RenderingCommandBuffer: invalid pass index %i in %s", pass, what),
                                    kLogModeError);
        return;
    }
    // This local lives to the end of the function, so the material's keyword set covers each pass
    // applied and drawn below. It has to be created before the first pass is applied.
    ApplyKeywords keywords(state.context, data.shaderKeywordSet);
    const int first = pass == -1 ? 0 : pass;
    const int end = pass == -1 ? passCount : pass + 1;
    for (int k = first; k < end; ++k)
    {
        const ChannelAssigns* channels =
            ApplyMaterialPassWithCache(data, state.context, shader, subShader->GetPass(k), k, false, nullptr, nullptr);
        // A null result means the pass did not set up. Its draw is skipped and the loop goes on to
        // the next pass.
        if (channels != nullptr)
            draw(*channels);
    }
}

void ExecuteDrawRenderer(ExecuteState& state, const RenderCommandDrawRenderer& cmd)
{
    // Skips records that preparation left at null or -1. The sign is tested before the cast, since
    // -1 as unsigned would be a huge index; the size test covers an index that does not belong to
    // this queue.
    if (cmd.materialData == nullptr || cmd.nodeIndex < 0 || (unsigned)cmd.nodeIndex >= state.queue.GetArraySize())
        return;
    const RenderNode& node = state.queue.GetNode((unsigned)cmd.nodeIndex);
    const TransformInfo& transform = node.rendererData.transformInfo;
    // Set once ahead of the pass loop, because the passes of one draw share the node's matrix.
    SetupObjectMatrix(transform.worldMatrix, transform.transformType);
    ForEachAppliedPass(state, *cmd.materialData, cmd.shader, cmd.shaderPass, "DrawRenderer",
                       [&](const ChannelAssigns& channels) {
                           // The node's callback issues the actual draw with the channels of the
                           // pass just applied. A node cleared by EmptyNode has no callback and
                           // draws nothing.
                           if (node.renderCallback != nullptr)
                               node.renderCallback(state.queue, (unsigned)cmd.nodeIndex, channels, cmd.subMeshIndex);
                       });
}

void ExecuteDrawMesh(ExecuteState& state, const RenderCommandView& view)
{
    const RenderCommandDrawMesh& cmd = RenderCommandReader::Payload<RenderCommandDrawMesh>(view);
    // Read once here and captured by reference below, so one sheet serves all the passes of the
    // draw.
    CommandPropertyBlock block(view);
    if (cmd.materialData == nullptr || cmd.nodeIndex < 0 || (unsigned)cmd.nodeIndex >= state.queue.GetArraySize())
        return;
    const RenderNode& node = state.queue.GetNode((unsigned)cmd.nodeIndex);
    const TransformInfo& transform = node.rendererData.transformInfo;
    SetupObjectMatrix(transform.worldMatrix, transform.transformType);
    ForEachAppliedPass(state, *cmd.materialData, cmd.shader, cmd.shaderPass, "DrawMesh",
                       [&](const ChannelAssigns& channels) {
                           // Sent after the pass is applied and before the callback draws, and
                           // again for each pass, so that the draw sees the command's own
                           // properties on top of what the pass has set.
                           state.device.SetShaderPropertiesCopied(block.sheet);
                           if (node.renderCallback != nullptr)
                               node.renderCallback(state.queue, (unsigned)cmd.nodeIndex, channels, cmd.subMeshIndex);
                       });
}

// One body for both procedural records. They need no render node: the matrix comes straight from
// the record, and materialData is the one prepared result tested before drawing. The indirect flag
// picks the name used in the log message, while the record type picks the draw call.
template<class Record>
void ExecuteDrawProcedural(ExecuteState& state, const RenderCommandView& view, bool indirect)
{
    const Record& cmd = RenderCommandReader::Payload<Record>(view);
    CommandPropertyBlock block(view);
    if (cmd.materialData == nullptr)
        return;
    SetupObjectMatrix(cmd.matrix, kUniformScaleTransform);
    ForEachAppliedPass(state, *cmd.materialData, cmd.shader, cmd.shaderPass,
                       indirect ? "DrawProceduralIndirect" : "DrawProcedural", [&](const ChannelAssigns&) {
                           state.device.SetShaderPropertiesCopied(block.sheet);
                           // The two record types have different fields, such as argsBuffer
                           // against vertexCount. The branch not taken must therefore be discarded
                           // at compile time; a plain if would not compile for either type.
                           if constexpr (std::is_same<Record, RenderCommandDrawProceduralIndirect>::value)
                               DrawUtil::DrawProceduralIndirect((GfxPrimitiveType)cmd.primitiveType, cmd.argsBuffer,
                                                                (unsigned)cmd.argsOffset);
                           else
                               DrawUtil::DrawProcedural((GfxPrimitiveType)cmd.primitiveType, cmd.vertexCount,
                                                        cmd.instanceCount);
                       });
}

void ExecuteSetRenderTarget(ExecuteState& state, const RenderCommandSetRenderTarget& cmd)
{
    // Starts from the prepared object because GetAndCheckRT leaves the pointer alone when the
    // target has neither a built-in type nor a name. If the lookup fails, the previous target
    // stays bound and later draws go there.
    RenderTexture* texture = cmd.texture;
    if (!GetAndCheckRT(state.buffer, cmd.target.type, PropertyNameOf(cmd.target.nameID), "SetRenderTarget", &texture))
        return;
    RenderTexture::SetActive(texture, cmd.mipLevel, (CubemapFace)cmd.cubeFace, cmd.depthSlice, 0);
    state.targetsChanged = true;
}

// Binds several colour targets and a depth target together, or none of them if any lookup fails.
// The record is not const because the surfaces found are written back into it.
void ExecuteSetRenderTargetMulti(ExecuteState& state, RenderCommandSetRenderTargetMulti& cmd)
{
    // Keeps the index inside the arrays of 8: a count of 12 becomes 8, while -1 becomes 0 and the
    // command does nothing.
    const int count = cmd.colorCount < 0 ? 0 : (cmd.colorCount > 8 ? 8 : cmd.colorCount);
    if (count == 0)
        return;
    bool resolved = true;
    RenderTexture* colors[8] = {};
    RenderSurfaceHandle colorSurfaces[8];
    for (int i = 0; i < count; ++i)
    {
        RenderTexture* texture = cmd.colorTextures[i];
        if (!GetAndCheckRT(state.buffer, cmd.colorTypes[i], PropertyNameOf(cmd.colorNameIDs[i]),
                           "SetRenderTarget color buffer", &texture))
        {
            // The loop carries on after a failure, so each missing buffer gets its own warning;
            // the flag stops the binding further down.
            resolved = false;
            continue;
        }
        // The texture must be created before its surface handle is read. A null texture stands for
        // the back buffer, whose surfaces are used instead.
        texture = EnsureRenderTextureIsCreated(texture);
        colors[i] = texture;
        colorSurfaces[i] = texture != nullptr ? texture->GetColorSurfaceHandle() : state.device.GetBackBufferColorSurface();
        cmd.colorSurfaces[i] = colorSurfaces[i].object;
    }
    RenderTexture* depth = cmd.depthTexture;
    if (!GetAndCheckRT(state.buffer, cmd.depth.type, PropertyNameOf(cmd.depth.nameID), "SetRenderTarget depth buffer",
                       &depth))
        resolved = false;
    depth = EnsureRenderTextureIsCreated(depth);
    const RenderSurfaceHandle depthSurface =
        depth != nullptr ? depth->GetDepthSurfaceHandle() : state.device.GetBackBufferDepthSurface();
    cmd.depthSurface = depthSurface.object;
    // Checked after the depth buffer has been looked at too, so a missing colour buffer does not
    // hide a warning about depth.
    if (!resolved)
        return;
    RenderTexture::SetActive(count, colorSurfaces, depthSurface, colors, cmd.mipLevel, (CubemapFace)cmd.cubeFace,
                             cmd.depthSlice, 0);
    state.targetsChanged = true;
}

// Runs a prepared blit. The source was resolved by FlattenBlit, except for the current active
// target; the destination is resolved here, and if it is not found the blit is dropped with the
// targets unchanged.
void ExecuteBlit(ExecuteState& state, const RenderCommandBlit& cmd)
{
    Texture* source = cmd.sourceTexture;
    // The colour target bound when the blit runs, as a source.
    if (source == nullptr && cmd.source.type == kBuiltinRTCurrentActive)
    {
        // GetAndCheckRT reads the active texture at this point in the stream, after the earlier
        // target commands and blits have taken effect.
        RenderTexture* active = nullptr;
        GetAndCheckRT(state.buffer, cmd.source.type, PropertyNameOf(cmd.source.nameID), "Blit source", &active);
        source = active;
    }
    RenderTexture* destination = cmd.destinationTexture;
    if (!GetAndCheckRT(state.buffer, cmd.destination.type, PropertyNameOf(cmd.destination.nameID), "Blit destination",
                       &destination))
        return;
    // Without material data the short overload is used. Otherwise the blit uses the data
    // FlattenBlit captured after putting the source into the material, with a scale of 1 and an
    // offset of 0.
    if (cmd.materialData == nullptr)
        ImageFilters::Blit(state.context, source, destination);
    else
        ImageFilters::Blit(state.context, source, destination, cmd.materialData, cmd.shader, cmd.shaderPass, true,
                           kCubeFaceUnknown, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    state.targetsChanged = true;
}

// Makes a registered temporary readable by shaders under its own name. Passing kBuiltinRTNone
// sends GetAndCheckRT to the lookup by name; a missing temporary is reported there and nothing is
// bound. The executing walk and PostExecuteCommandBuffer both use this.
void BindTemporary(RenderingCommandBuffer& buffer, ShaderPassContext& context, int32_t nameID)
{
    RenderTexture* texture = nullptr;
    if (GetAndCheckRT(buffer, kBuiltinRTNone, PropertyNameOf(nameID), "Temporary Render Target", &texture) &&
        texture != nullptr)
        texture->SetGlobalProperty(PropertyNameOf(nameID), context);
}

void SetGlobalTexture(RenderingCommandBuffer& buffer, ShaderPassContext& context, const RenderCommandSetGlobalTexture& cmd)
{
    // A reference by object keeps the prepared texture, which may be of any kind (a 2D texture or a
    // cube map as well as a render texture); built-in types and temporaries resolve as render textures.
    Texture* texture = cmd.resolvedTexture;
    const int type = cmd.texture.type;
    const FastPropertyName name = PropertyNameOf(cmd.texture.nameID);
    // No built-in type and name index -1 means by object. The same type with name index 12 means
    // the temporary registered as 12, and kBuiltinRTCameraTarget means the built-in one whatever
    // the name is.
    const bool byObject = type != kBuiltinRTCurrentActive && !(type >= kBuiltinRTCameraTarget && type < kBuiltinRTCount) &&
                          name.index == -1;
    if (!byObject)
    {
        RenderTexture* renderTexture = nullptr;
        // A failed lookup leaves the property at its earlier value. This differs from a lookup
        // that succeeds with a null texture, which clears the property below.
        if (!GetAndCheckRT(buffer, type, name, "SetRenderTarget", &renderTexture))
            return;
        texture = renderTexture;
    }
    if (texture == nullptr)
    {
        context.properties.SetTexture(PropertyNameOf(cmd.nameID), nullptr);
        return;
    }
    ShaderTextureInfo info;
    GetMaterialTextureInfo(*texture, info);
    context.properties.SetTexture(PropertyNameOf(cmd.nameID), &info);
}

// The global-property commands; false for any other kind.
bool ApplyGlobalProperty(RenderingCommandBuffer& buffer, ShaderPassContext& context, const RenderCommandView& view)
{
    // Values go into the context's own sheet, so they outlast this command and reach later draws
    // that use the same context.
    ShaderPropertySheet& sheet = context.properties;
    switch (view.kind)
    {
    case kRenderCommandSetGlobalFloat:
    {
        const RenderCommandSetGlobalFloat& cmd = RenderCommandReader::Payload<RenderCommandSetGlobalFloat>(view);
        sheet.SetFloat(PropertyNameOf(cmd.nameID), cmd.value);
        return true;
    }
    case kRenderCommandSetGlobalVector:
    {
        const RenderCommandSetGlobalVector& cmd = RenderCommandReader::Payload<RenderCommandSetGlobalVector>(view);
        sheet.SetVector(PropertyNameOf(cmd.nameID), cmd.value);
        return true;
    }
    case kRenderCommandSetGlobalMatrix:
    {
        const RenderCommandSetGlobalMatrix& cmd = RenderCommandReader::Payload<RenderCommandSetGlobalMatrix>(view);
        sheet.SetMatrix(PropertyNameOf(cmd.nameID), cmd.value);
        return true;
    }
    case kRenderCommandSetGlobalTexture:
        SetGlobalTexture(buffer, context, RenderCommandReader::Payload<RenderCommandSetGlobalTexture>(view));
        return true;
    case kRenderCommandSetGlobalFloatArray:
    case kRenderCommandSetGlobalVectorArray:
    case kRenderCommandSetGlobalMatrixArray:
    {
        const RenderCommandSetGlobalArray& cmd = RenderCommandReader::Payload<RenderCommandSetGlobalArray>(view);
        // An array with no elements or no data changes nothing, but still returns true because the
        // command was recognized.
        if (cmd.count <= 0 || view.extra == nullptr)
            return true;
        const ShaderPropertySheet::PropertyType type = view.kind == kRenderCommandSetGlobalFloatArray ? ShaderPropertySheet::kShaderPropFloat
                                                      : view.kind == kRenderCommandSetGlobalVectorArray
                                                          ? ShaderPropertySheet::kShaderPropVector
                                                          : ShaderPropertySheet::kShaderPropMatrix;
        // Bytes per element: one float, four floats or sixteen floats. An array of 3 vectors
        // therefore covers 3 * 16 = 48 bytes of the extra data.
        const unsigned elementSize = view.kind == kRenderCommandSetGlobalFloatArray    ? 4u
                                     : view.kind == kRenderCommandSetGlobalVectorArray ? 16u
                                                                                       : 64u;
        sheet.SetArrayProperty(PropertyNameOf(cmd.nameID), type, view.extra, elementSize, (unsigned)cmd.count);
        return true;
    }
    default: return false;
    }
}

// Changes how a shadow map is sampled for the rest of the run. Textures in any other format are
// ignored, as are references that resolve to nothing.
void ExecuteShadowSamplingMode(ExecuteState& state, const RenderCommandSetShadowSamplingMode& cmd)
{
    RenderTexture* texture = cmd.resolvedTexture;
    if (!GetAndCheckRT(state.buffer, cmd.texture.type, PropertyNameOf(cmd.texture.nameID), "Shadowmap", &texture) ||
        texture == nullptr || texture->GetColorFormat() != kRTFormatShadowMap)
        return;
    // Only the last one is put back afterwards; an earlier one is restored first.
    if (state.shadowTexture != nullptr && state.shadowTexture != texture)
    {
        state.shadowTexture->SetShadowSamplingMode(0);
        state.shadowTexture->SetFilterMode(state.shadowTextureFilter);
    }
    // The filter is saved when the texture changes, not on each command. If a texture with filter
    // 1 gets mode 1 and then mode 0, the first command saves 1 and sets the filter to 0; saving
    // again on the second would record 0 and lose the original.
    if (state.shadowTexture != texture)
        state.shadowTextureFilter = texture->GetFilterMode();
    state.shadowTexture = texture;
    texture->SetShadowSamplingMode(cmd.mode);
    // Mode 1 also switches the filter to 0; other modes leave the filter as it is.
    if (cmd.mode == 1)
        texture->SetFilterMode(0);
}

// Sends one record to its handler. The handlers rely on the results that FlattenCommandBuffer
// stored in the record.
void ExecuteCommand(ExecuteState& state, const RenderCommandView& view)
{
    switch (view.kind)
    {
    case kRenderCommandDrawRenderer:
        ExecuteDrawRenderer(state, RenderCommandReader::Payload<RenderCommandDrawRenderer>(view));
        break;
    case kRenderCommandDrawMesh: ExecuteDrawMesh(state, view); break;
    case kRenderCommandDrawProcedural: ExecuteDrawProcedural<RenderCommandDrawProcedural>(state, view, false); break;
    case kRenderCommandDrawProceduralIndirect:
        ExecuteDrawProcedural<RenderCommandDrawProceduralIndirect>(state, view, true);
        break;
    case kRenderCommandSetRenderTarget:
        ExecuteSetRenderTarget(state, RenderCommandReader::Payload<RenderCommandSetRenderTarget>(view));
        break;
    case kRenderCommandSetRenderTargetMulti:
        ExecuteSetRenderTargetMulti(state, RenderCommandReader::Payload<RenderCommandSetRenderTargetMulti>(view));
        break;
    case kRenderCommandBlit: ExecuteBlit(state, RenderCommandReader::Payload<RenderCommandBlit>(view)); break;
    case kRenderCommandClearRenderTarget:
    {
        const RenderCommandClearRenderTarget& cmd = RenderCommandReader::Payload<RenderCommandClearRenderTarget>(view);
        state.device.Clear(cmd.clearFlags, cmd.color, cmd.depth, cmd.stencil);
        break;
    }
    // The texture was taken from the pool during preparation; here it is only bound under its
    // name, at its place in the stream.
    case kRenderCommandGetTempRT:
        BindTemporary(state.buffer, state.context, RenderCommandReader::Payload<RenderCommandGetTempRT>(view).nameID);
        break;
    case kRenderCommandReleaseTempRT: break; // temporaries live until Cleanup
    case kRenderCommandSetShadowSamplingMode:
        ExecuteShadowSamplingMode(state, RenderCommandReader::Payload<RenderCommandSetShadowSamplingMode>(view));
        break;
    case kRenderCommandIssuePluginEvent:
    {
        const RenderCommandIssuePluginEvent& cmd = RenderCommandReader::Payload<RenderCommandIssuePluginEvent>(view);
        // A null callback (a stream recorded without one) is skipped: the device would call it.
        if (cmd.callback != nullptr)
            state.device.InsertCustomMarkerCallback(cmd.callback, cmd.eventID);
        break;
    }
    // The result is ignored, so a kind that ApplyGlobalProperty does not know has no effect.
    default: ApplyGlobalProperty(state.buffer, state.context, view); break;
    }
}

void FlattenForRunTable(RenderingCommandBuffer& buffer, ShaderPassContext& context, RenderNodeQueue& queue)
{
    FlattenCommandBuffer(buffer, context, queue);
}

void ExecuteForRunTable(RenderingCommandBuffer& buffer, ShaderPassContext& context, const RenderNodeQueue& queue)
{
    ExecuteCommandBuffer(buffer, context, queue);
}

void PostExecuteForRunTable(RenderingCommandBuffer& buffer, ShaderPassContext& context)
{
    PostExecuteCommandBuffer(buffer, context);
}

// The entries stand in the order in which the stages work: prepare, execute, then apply the
// globals. The table's address also serves as its identity when UninstallCommandBufferRunFunctions
// compares it.
const CommandBufferRunFunctions kProductionRunFunctions = {&FlattenForRunTable, &ExecuteForRunTable,
                                                           &PostExecuteForRunTable};
} // namespace

// Turns a recorded reference into a render texture, trying the active target, then the built-in
// types, then a temporary by name. The texture argument works both ways: with neither a built-in
// type nor a name it is left as the caller set it, so callers put the prepared object or null
// there first. True does not promise a non-null texture; false means a warning was logged and the
// texture is null.
bool GetAndCheckRT(RenderingCommandBuffer& buffer, int type, FastPropertyName nameID, const char* context,
                   RenderTexture** texture)
{
    if (type == kBuiltinRTCurrentActive)
    {
        *texture = RenderTexture::GetActive(0);
        return true;
    }
    if (type >= kBuiltinRTCameraTarget && type < kBuiltinRTCount)
    {
        *texture = buffer.GetBuiltinRT(type);
        // A null camera target is a valid answer, which ExecuteSetRenderTargetMulti turns into the
        // back buffer. For the other built-in types null means the texture is missing.
        if (*texture != nullptr || type == kBuiltinRTCameraTarget)
            return true;
        LogRepeatingStringWithFlags(Format("CommandBuffer: built-in render texture type %i not found while executing %s (%s)",
                                           type, buffer.GetName(), context),
                                    kLogModeWarning);
        return false;
    }
    if (nameID.index == -1)
        return true;
    *texture = buffer.FindTempRT(nameID);
    if (*texture != nullptr)
        return true;
    LogRepeatingStringWithFlags(Format("CommandBuffer: temporary render texture %s not found while executing %s (%s)",
                                       nameID.GetName(), buffer.GetName(), context),
                                kLogModeWarning);
    return false;
}

// Prepares a buffer for ExecuteCommandBuffer: reserves nodes in the queue, then resolves each
// record in stream order and stores the results in place. An empty buffer returns before anything
// is touched.
void FlattenCommandBuffer(RenderingCommandBuffer& buffer, ShaderPassContext&, RenderNodeQueue& queue)
{
    if (buffer.GetBufferSize() == 0)
        return;
    // Must come before the walk, because FlattenBlit may already look up a built-in texture as its
    // source.
    RefreshBuiltinRTs(buffer);

    FlattenState state(buffer, queue);
    const unsigned reserve = buffer.GetDrawNodeCount() > 0 ? (unsigned)buffer.GetDrawNodeCount() : 0u;
    // Read before the reservation, to tell whether the new nodes directly follow the counted ones.
    // With 10 nodes and 3 draws, a reservation starting at 10 ends at 13 and the count becomes 13;
    // if it starts elsewhere the count is left alone.
    const unsigned countBefore = queue.GetNodeCount();
    state.nextNode = queue.AddSpaceForExtraNodes(reserve);
    state.endNode = state.nextNode + reserve;
    // Emptied before any record is read, since a skipped draw leaves its node unused and the queue
    // would otherwise hold one with undefined contents.
    for (unsigned i = state.nextNode; i < state.endNode; ++i)
        EmptyNode(queue.GetNode(i));
    // The nodes are the queue's from now on: later additions go after them.
    if (countBefore == state.nextNode)
        queue.SetNodeCount((int)state.endNode);
    state.allocator.Initialize(queue.GetPageAllocator());

    RenderCommandReader reader(buffer);
    RenderCommandView view;
    while (reader.Next(view))
    {
        switch (view.kind)
        {
        case kRenderCommandDrawRenderer:
            // Payload gives a reference into the buffer's own stream, so what the flatten
            // functions write is what the executing walk reads.
            FlattenDrawRenderer(state, RenderCommandReader::Payload<RenderCommandDrawRenderer>(view));
            break;
        case kRenderCommandDrawMesh: FlattenDrawMesh(state, RenderCommandReader::Payload<RenderCommandDrawMesh>(view)); break;
        case kRenderCommandDrawProcedural:
        {
            RenderCommandDrawProcedural& cmd = RenderCommandReader::Payload<RenderCommandDrawProcedural>(view);
            PrepareMaterial(state, cmd);
            break;
        }
        case kRenderCommandDrawProceduralIndirect:
        {
            RenderCommandDrawProceduralIndirect& cmd = RenderCommandReader::Payload<RenderCommandDrawProceduralIndirect>(view);
            PrepareMaterial(state, cmd);
            break;
        }
        case kRenderCommandSetRenderTarget:
        {
            RenderCommandSetRenderTarget& cmd = RenderCommandReader::Payload<RenderCommandSetRenderTarget>(view);
            cmd.texture = ObjectOf<RenderTexture>(cmd.target.instanceID);
            break;
        }
        case kRenderCommandSetRenderTargetMulti:
        {
            RenderCommandSetRenderTargetMulti& cmd = RenderCommandReader::Payload<RenderCommandSetRenderTargetMulti>(view);
            // Runs over all the slots, not just the used ones, so that entries past colorCount
            // become null instead of keeping pointers from an earlier preparation.
            for (int i = 0; i < RenderCommandSetRenderTargetMulti::kMaxColors; ++i)
                cmd.colorTextures[i] = i < cmd.colorCount ? ObjectOf<RenderTexture>(cmd.colorInstanceIDs[i]) : nullptr;
            cmd.depthTexture = ObjectOf<RenderTexture>(cmd.depth.instanceID);
            break;
        }
        case kRenderCommandBlit: FlattenBlit(state, RenderCommandReader::Payload<RenderCommandBlit>(view)); break;
        case kRenderCommandGetTempRT: FlattenGetTempRT(state, RenderCommandReader::Payload<RenderCommandGetTempRT>(view)); break;
        case kRenderCommandSetGlobalTexture:
        {
            RenderCommandSetGlobalTexture& cmd = RenderCommandReader::Payload<RenderCommandSetGlobalTexture>(view);
            cmd.resolvedTexture = ObjectOf<Texture>(cmd.texture.instanceID);
            break;
        }
        case kRenderCommandSetShadowSamplingMode:
        {
            RenderCommandSetShadowSamplingMode& cmd = RenderCommandReader::Payload<RenderCommandSetShadowSamplingMode>(view);
            cmd.resolvedTexture = ObjectOf<RenderTexture>(cmd.texture.instanceID);
            break;
        }
        // The remaining kinds, such as clears and global floats, already carry all they need in
        // the record.
        default: break;
        }
    }
    if (reader.HitInvalidCommand())
        ReportInvalidCommand(buffer, reader);
}

// Issues the device work of a prepared buffer, then puts back the targets, the shadow sampling
// state, the matrices and the context's flag. Global properties set on the way stay in the
// context. Without a device or without commands it does nothing.
void ExecuteCommandBuffer(RenderingCommandBuffer& buffer, ShaderPassContext& context, const RenderNodeQueue& queue)
{
    if (buffer.GetBufferSize() == 0 || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Declared first, so the matrices come back last.
    GfxDeviceMatricesScope matrices(device);
    // Taken before the first command runs, while the caller's targets and viewport are still
    // bound.
    SavedTargets targets(device);
    const bool savedFlag = context.commandBufferFlag;
    context.commandBufferFlag = true;

    ExecuteState state(buffer, context, queue, device);
    RenderCommandReader reader(buffer);
    RenderCommandView view;
    while (reader.Next(view))
        ExecuteCommand(state, view);
    // The commands ahead of the invalid one have already run, so the restoring steps below are
    // still carried out after the message.
    if (reader.HitInvalidCommand())
        ReportInvalidCommand(buffer, reader);

    // Puts back the last changed shadow map; any earlier one was restored when the next took its
    // place. Without this the texture would keep its changed sampling after the run.
    if (state.shadowTexture != nullptr)
    {
        state.shadowTexture->SetShadowSamplingMode(0);
        state.shadowTexture->SetFilterMode(state.shadowTextureFilter);
    }
    // Skipped when no command got as far as changing targets, which avoids rebinding what is
    // already bound.
    if (state.targetsChanged)
        targets.Restore(device);
    context.commandBufferFlag = savedFlag;
}

// Applies the buffer's temporaries and global properties to the given context without drawing or
// binding targets. It reads the prepared records, so it belongs after FlattenCommandBuffer and
// before the temporaries are released.
void PostExecuteCommandBuffer(RenderingCommandBuffer& buffer, ShaderPassContext& context)
{
    if (buffer.GetBufferSize() == 0 || !buffer.HasGlobalProperties())
        return;
    RenderCommandReader reader(buffer);
    RenderCommandView view;
    while (reader.Next(view))
    {
        switch (view.kind)
        {
        case kRenderCommandGetTempRT:
            BindTemporary(buffer, context, RenderCommandReader::Payload<RenderCommandGetTempRT>(view).nameID);
            break;
        case kRenderCommandSetRenderTarget:
        {
            // Resolved again for the warnings only.
            const RenderCommandSetRenderTarget& cmd = RenderCommandReader::Payload<RenderCommandSetRenderTarget>(view);
            // A local copy, so the lookup does not change the record's prepared pointer.
            RenderTexture* texture = cmd.texture;
            GetAndCheckRT(buffer, cmd.target.type, PropertyNameOf(cmd.target.nameID), "SetRenderTarget", &texture);
            break;
        }
        case kRenderCommandSetRenderTargetMulti:
        {
            const RenderCommandSetRenderTargetMulti& cmd =
                RenderCommandReader::Payload<RenderCommandSetRenderTargetMulti>(view);
            // Only the first colour buffer is looked up again; the other colour buffers and the
            // depth buffer are not checked here. The count test skips a record with no colour
            // buffers.
            if (cmd.colorCount >= 1)
            {
                RenderTexture* texture = cmd.colorTextures[0];
                GetAndCheckRT(buffer, cmd.colorTypes[0], PropertyNameOf(cmd.colorNameIDs[0]),
                              "SetRenderTarget color buffer", &texture);
            }
            break;
        }
        // Draws, blits and clears also arrive here and are passed over, because
        // ApplyGlobalProperty does nothing for them.
        default: ApplyGlobalProperty(buffer, context, view); break;
        }
    }
    if (reader.HitInvalidCommand())
        ReportInvalidCommand(buffer, reader);
}

// Does the whole run in one call with a queue of its own. PostExecuteCommandBuffer is not needed,
// since execution has already written the globals into this same context. The node indices left in
// the records mean nothing once the local queue is gone, so another run has to prepare again.
void ExecuteCommandBufferImmediately(RenderingCommandBuffer& buffer, ShaderPassContext& context)
{
    RenderNodeQueue queue(kMemTempJobAlloc);
    FlattenCommandBuffer(buffer, context, queue);
    ExecuteCommandBuffer(buffer, context, queue);
    // Comes last because the executing walk still finds the temporaries by name.
    buffer.Cleanup();
}

const CommandBufferRunFunctions& GetProductionCommandBufferRunFunctions()
{
    return kProductionRunFunctions;
}

void InstallCommandBufferRunFunctions()
{
    SetCommandBufferRunFunctions(&kProductionRunFunctions);
}

void UninstallCommandBufferRunFunctions()
{
    // Removes the table only while it is still the installed one, so a different table set in the
    // meantime stays in place.
    if (GetCommandBufferRunFunctions() == &kProductionRunFunctions)
        SetCommandBufferRunFunctions(nullptr);
}
