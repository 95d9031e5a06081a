/*
 * Carries script calls on meshes, blend shapes and render targets over to native code. The
 * functions validate first, through the Check helpers, and only then read or change the mesh,
 * because a raise does not return and skips destructors. Vertex channels are read through
 * ChannelElementClass, which picks the array type, and ExtractChannelInto, which fills it; the two
 * must agree on each combination of arguments. Blend-shape edits are made on a copy that is
 * swapped into the mesh at the end. Render targets pass from pending actions to the explicit
 * overload, which chooses between the textures and the screen.
 */
#include "Runtime/Meshes/MeshScripting.h"

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
const char* const kMeshComponentNamePluralForError[kShaderChannelCount] = {
    "vertices", "normals", "colors", "uv", "uv2", "uv3", "uv4", "tangents",
};

// Scripts reach the geometry only of readable meshes; the message is the one the script side
// prints for the same refusal.
void CheckScriptAccess(const Mesh& mesh, const char* what)
{
    if (!mesh.CanAccessFromScript())
        Scripting::RaiseArgumentException("Not allowed to access %s on mesh '%s'", what, mesh.GetName());
}

// Channel functions call this first, because the number is later used as a shift count, and
// because the setter's switch takes whatever it does not name for a texture set.
void CheckChannelArgument(int channel)
{
    if (channel < 0 || channel >= kShaderChannelCount)
        Scripting::RaiseArgumentException("Invalid vertex channel %d", channel);
}

// A count handed beside an array may not pass its end.
void CheckCountWithinArray(MonoArray* array, int count)
{
    const size_t length = scripting_array_length_safe(array);
    if (count < 0 || (size_t)count > length)
        Scripting::RaiseArgumentException("Count %d is out of range for an array of %d elements", count, (int)length);
}

// A null array passes, which makes normals and tangents optional; CheckDeltaArrays refuses null
// positions before it gets here.
void CheckVertexCountArray(MonoArray* array, uint32_t vertexCount, const char* message)
{
    if (array != nullptr && scripting_array_length(array) != vertexCount)
        Scripting::RaiseArgumentException("%s", message);
}
// Blend-shape deltas: positions always, normals and tangents when given, each one a vertex.
void CheckDeltaArrays(MonoArray* vertices, MonoArray* normals, MonoArray* tangents, uint32_t vertexCount,
                      const char* message)
{
    if (vertices == nullptr)
        Scripting::RaiseArgumentException("%s", message);
    CheckVertexCountArray(vertices, vertexCount, message);
    CheckVertexCountArray(normals, vertexCount, message);
    CheckVertexCountArray(tangents, vertexCount, message);
}

// Null and empty arrays both give null, since an empty array has no element 0 to point at. The
// cast is unchecked, so T has to match the layout of the array's elements.
template<class T>
T* ScriptArrayElements(MonoArray* array)
{
    if (array == nullptr || scripting_array_length(array) == 0)
        return nullptr;
    return static_cast<T*>(scripting_array_element_ptr(array, 0, sizeof(T)));
}

// The element class and size of a channel's script array; null for a dimension the channel
// cannot take.
MonoClass* ChannelElementClass(int channel, int channelType, int dimension, size_t& elementSize)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // Colours ignore the dimension; the channel type alone chooses between four bytes and four
    // floats.
    if (channel == kShaderChannelColor)
    {
        elementSize = channelType != 0 ? sizeof(ColorRGBA32) : sizeof(ColorRGBAf);
        return channelType != 0 ? core.color32 : core.color;
    }
    switch (dimension)
    {
    case 2: elementSize = sizeof(Vector2f); return core.vector2;
    case 3: elementSize = sizeof(Vector3f); return core.vector3;
    case 4: elementSize = sizeof(Vector4f); return core.vector4;
    default: elementSize = 0; return nullptr;
    }
}

// The output must have been sized with the ChannelElementClass result for the same three
// arguments. A case added to one of the two functions needs its twin in the other, or the elements
// written will not fit the array.
void ExtractChannelInto(const Mesh& mesh, int channel, int channelType, int dimension, void* output)
{
    if (channel == kShaderChannelColor)
    {
        // Byte colours take the mesh's own extraction, as the template is instantiated for float
        // element types only.
        if (channelType != 0)
            mesh.ExtractColorArray(static_cast<ColorRGBA32*>(output));
        else
            ExtractMeshComponentArray(mesh, channel, kVertexFormatFloat32, 4, static_cast<ColorRGBAf*>(output));
        return;
    }
    switch (dimension)
    {
    case 2: ExtractMeshComponentArray(mesh, channel, kVertexFormatFloat32, 2, static_cast<Vector2f*>(output)); break;
    case 3: ExtractMeshComponentArray(mesh, channel, kVertexFormatFloat32, 3, static_cast<Vector3f*>(output)); break;
    case 4: ExtractMeshComponentArray(mesh, channel, kVertexFormatFloat32, 4, static_cast<Vector4f*>(output)); break;
    default: break;
    }
}

// Script arrays hold signed 32-bit integers. The indices are the same width, so their bits are
// copied as they are, and an empty result skips the copy because there is no element 0 to address.
MonoArray* IndicesToScriptArray(const std::vector<uint32_t>& indices)
{
    MonoArray* array = scripting_array_new(GetMonoManager().GetCommonClasses().int32, sizeof(int32_t), indices.size());
    if (!indices.empty())
        memcpy(scripting_array_element_ptr(array, 0, sizeof(int32_t)), indices.data(), indices.size() * sizeof(int32_t));
    return array;
}

// An action set through the buffer applies to the next target change only.
void TakePendingActions(RenderSurfaceBase* surface, int& load, int& store)
{
    // With no surface, load and store keep the caller's values, which are 0 at both call sites.
    if (surface == nullptr)
        return;
    load = surface->loadAction;
    store = surface->storeAction;
    surface->loadAction = 0;
    surface->storeAction = 0;
}

void CheckBlendShapeChannel(const Mesh& mesh, int index)
{
    if (index < 0 || (size_t)index >= mesh.GetBlendShapeData().channels.size())
        Scripting::RaiseArgumentException("Blend shape index out of range.");
}
void CheckBlendShapeFrame(const Mesh& mesh, int index, int frame)
{
    // The channel check has to come first, because the frame count is read from channels[index].
    CheckBlendShapeChannel(mesh, index);
    const BlendShapeChannel& channel = mesh.GetBlendShapeData().channels[index];
    if (frame < 0 || frame >= channel.frameCount)
        Scripting::RaiseArgumentException("Blend shape frame index out of range.");
}
} // namespace

const char* MeshChannelPluralName(int channel)
{
    return channel >= 0 && channel < kShaderChannelCount ? kMeshComponentNamePluralForError[channel] : "unknown";
}

// Describes the plain output array as vertex data with a single channel, so that the general
// channel copy does the format conversion. T must be exactly as large as the requested format and
// dimension, for example 12 bytes for three 32-bit floats.
template<class T>
void ExtractMeshComponentArray(const Mesh& mesh, int channel, int format, int dimension, T* output)
{
    const VertexData& data = mesh.GetVertexData();
    const uint32_t count = data.GetVertexCount();
    VertexDataInfo destination;
    destination.SetAsSingleChannel(output, count, channel, {(uint8_t)format, (uint8_t)dimension});
    if (count == 0)
        return;
    // A missing channel reads as zeros, so scripts get an array of full length either way: 100
    // vertices of Vector3f clear 1200 bytes.
    if (data.GetDataPtr() == nullptr || !data.HasChannel(channel))
    {
        memset(output, 0, sizeof(T) * count);
        return;
    }
    CopyVertexDataChannels(count, 1u << channel, data, destination);
}
// The template's body is visible only in this source file, so an element type used elsewhere needs
// its own line here, or linking fails.
template void ExtractMeshComponentArray<Vector2f>(const Mesh&, int, int, int, Vector2f*);
template void ExtractMeshComponentArray<Vector3f>(const Mesh&, int, int, int, Vector3f*);
template void ExtractMeshComponentArray<Vector4f>(const Mesh&, int, int, int, Vector4f*);
template void ExtractMeshComponentArray<ColorRGBAf>(const Mesh&, int, int, int, ColorRGBAf*);

MonoArray* AllocExtractMeshComponentFromScript(Mesh& mesh, int channel, int channelType, int dimension)
{
    CheckChannelArgument(channel);
    CheckScriptAccess(mesh, MeshChannelPluralName(channel));
    size_t elementSize = 0;
    MonoClass* elementClass = ChannelElementClass(channel, channelType, dimension, elementSize);
    // A dimension such as 5 is not an error to the script: it gets null and no array is allocated.
    // Colours never end up here.
    if (elementClass == nullptr)
        return nullptr;
    const uint32_t count = mesh.GetVertexCount();
    MonoArray* array = scripting_array_new(elementClass, elementSize, count);
    if (count != 0)
        ExtractChannelInto(mesh, channel, channelType, dimension, scripting_array_element_ptr(array, 0, elementSize));
    return array;
}

void ExtractMeshComponentFromScript(Mesh& mesh, int channel, int channelType, int dimension, MonoArray* array)
{
    CheckChannelArgument(channel);
    CheckScriptAccess(mesh, MeshChannelPluralName(channel));
    size_t elementSize = 0;
    // An unsupported dimension returns before the array is looked at, so even a null array raises
    // nothing in that case.
    if (ChannelElementClass(channel, channelType, dimension, elementSize) == nullptr)
        return;
    const uint32_t count = mesh.GetVertexCount();
    // A list's backing array may be longer than the vertices; a shorter one would be written past.
    if (array == nullptr || scripting_array_length(array) < count)
        Scripting::RaiseArgumentException("Output array must hold the mesh's %u vertices", count);
    // Only the first count elements are written; the rest of a longer array keeps its contents.
    if (count != 0)
        ExtractChannelInto(mesh, channel, channelType, dimension, scripting_array_element_ptr(array, 0, elementSize));
}

void SetMeshComponentFromArrayFromScript(Mesh& mesh, int channel, int channelType, int dimension, MonoArray* array,
                                         int count)
{
    CheckChannelArgument(channel);
    CheckScriptAccess(mesh, MeshChannelPluralName(channel));
    // The count is ignored for a null array, so the setter receives null with 0 whatever the
    // script passed.
    if (array == nullptr)
        count = 0;
    else
        CheckCountWithinArray(array, count);
    switch (channel)
    {
    case kShaderChannelVertex: mesh.SetVertices(ScriptArrayElements<Vector3f>(array), (size_t)count); break;
    case kShaderChannelNormal: mesh.SetNormals(ScriptArrayElements<Vector3f>(array), (size_t)count); break;
    case kShaderChannelTangent: mesh.SetTangents(ScriptArrayElements<Vector4f>(array), (size_t)count); break;
    case kShaderChannelColor:
        if (channelType != 0)
            mesh.SetColors(ScriptArrayElements<ColorRGBA32>(array), (size_t)count);
        else
            mesh.SetColors(ScriptArrayElements<ColorRGBAf>(array), (size_t)count);
        break;
    // The channel check and the cases above leave only the texture sets. They go over as plain
    // floats with their dimension, while count stays in elements: 10 Vector2 values are passed as
    // count 10, not 20. Other dimensions change nothing.
    default:
        if (dimension >= 2 && dimension <= 4)
            mesh.SetUv(channel - kShaderChannelTexCoord0, ScriptArrayElements<float>(array), dimension, (size_t)count);
        break;
    }
}

MonoArray* AllocExtractMeshTrianglesFromScript(Mesh& mesh, int subMesh)
{
    CheckScriptAccess(mesh, "triangles/indices");
    std::vector<uint32_t> triangles;
    // Only -1 stands for the whole mesh; other values go to the mesh as a sub-mesh number.
    if (subMesh == -1)
        mesh.GetTriangles(triangles);
    else
        mesh.GetTriangles(triangles, (uint32_t)subMesh);
    return IndicesToScriptArray(triangles);
}

// Unlike the triangles call, this has no whole-mesh form: -1 gets no special handling before the
// cast to unsigned.
MonoArray* AllocExtractMeshIndicesFromScript(Mesh& mesh, int subMesh)
{
    CheckScriptAccess(mesh, "triangles/indices");
    std::vector<uint32_t> indices;
    mesh.GetIndices(indices, (uint32_t)subMesh);
    return IndicesToScriptArray(indices);
}

void SetMeshIndicesFromScript(Mesh& mesh, int subMesh, int topology, MonoArray* indices, int count, bool calculateBounds)
{
    CheckScriptAccess(mesh, "triangles/indices");
    if (indices == nullptr)
        count = 0;
    else
        CheckCountWithinArray(indices, count);
    // Reducing to one sub-mesh comes after the count check, so a refused call leaves the mesh's
    // sub-meshes as they were, and before SetIndices, which then writes into the remaining
    // sub-mesh 0.
    if (subMesh == -1)
    {
        mesh.SetSubMeshCount(1, calculateBounds);
        subMesh = 0;
    }
    mesh.SetIndices(ScriptArrayElements<uint32_t>(indices), (uint32_t)count, (uint32_t)subMesh, topology, calculateBounds);
}

// Names, frame counts and weights are not geometry, so these three getters work on unreadable
// meshes as well; only calls that touch deltas check script access.
MonoString* GetBlendShapeNameFromScript(Mesh& mesh, int index)
{
    CheckBlendShapeChannel(mesh, index);
    return scripting_string_new(GetChannelName(mesh.GetBlendShapeData(), index));
}

int GetBlendShapeFrameCountFromScript(Mesh& mesh, int index)
{
    CheckBlendShapeChannel(mesh, index);
    return mesh.GetBlendShapeData().channels[index].frameCount;
}

float GetBlendShapeFrameWeightFromScript(Mesh& mesh, int index, int frame)
{
    CheckBlendShapeFrame(mesh, index, frame);
    const BlendShapeData& data = mesh.GetBlendShapeData();
    // The frames of all channels lie in one flat list, and frameIndex is where a channel's run
    // begins: with frameIndex 3, frame 1 is entry 4. An entry beyond the weights reads as 0.
    const size_t at = (size_t)data.channels[index].frameIndex + (size_t)frame;
    return at < data.fullWeights.size() ? data.fullWeights[at] : 0.0f;
}

void GetBlendShapeFrameVerticesFromScript(Mesh& mesh, int index, int frame, MonoArray* deltaVertices,
                                          MonoArray* deltaNormals, MonoArray* deltaTangents)
{
    CheckBlendShapeFrame(mesh, index, frame);
    CheckScriptAccess(mesh, "blend shapes");
    const uint32_t vertexCount = mesh.GetVertexCount();
    CheckDeltaArrays(deltaVertices, deltaNormals, deltaTangents, vertexCount,
                     "GetBlendShapeFrameVertices() output arrays size must match mesh vertex count");
    const BlendShapeData& data = mesh.GetBlendShapeData();
    const size_t at = (size_t)data.channels[index].frameIndex + (size_t)frame;
    // Without a stored shape for the frame, the script's arrays are left unfilled.
    if (at >= data.shapes.size())
        return;
    // Optional arrays that were not given arrive as null pointers.
    GetBlendShapeVertices(ScriptArrayElements<Vector3f>(deltaVertices), ScriptArrayElements<Vector3f>(deltaNormals),
                          ScriptArrayElements<Vector3f>(deltaTangents), data.vertices, data.shapes[at], vertexCount);
}

// Works in three stages: check the arguments against the current data, work out where the new
// frame goes, then build it in a copy and swap that in. A refused call therefore leaves the mesh
// unchanged.
void AddBlendShapeFrameFromScript(Mesh& mesh, MonoString* name, float weight, MonoArray* deltaVertices,
                                  MonoArray* deltaNormals, MonoArray* deltaTangents)
{
    CheckScriptAccess(mesh, "blend shapes");
    const uint32_t vertexCount = mesh.GetVertexCount();
    CheckDeltaArrays(deltaVertices, deltaNormals, deltaTangents, vertexCount,
                     "AddBlendShape() input arrays size must match mesh vertex count");

    // Every check is made before the name's copy exists: a raise skips destructors.
    const BlendShapeData& current = mesh.GetBlendShapeData();
    const int channelCount = (int)current.channels.size();
    int existing = -1;
    {
        // The converted name is allocated by the runtime and freed inside this block, before the
        // raises below could skip the release. A null name is looked up as an empty one.
        char* text = name != nullptr ? mono_string_to_utf8(name) : nullptr;
        existing = channelCount != 0 ? GetChannelIndex(current, text != nullptr ? text : "") : -1;
        mono_free(text);
    }
    // Only the last channel can grow, because its frames end the flat list. A new frame for an
    // earlier channel would have to be inserted and would shift the start of those behind it.
    if (existing != -1 && existing != channelCount - 1)
        Scripting::RaiseArgumentException("Blend shape name already exists");
    if (existing != -1)
    {
        const BlendShapeChannel& last = current.channels[existing];
        // With frameIndex 3 and frameCount 2, the channel's latest weight is entry 4.
        const size_t previous = (size_t)last.frameIndex + (size_t)last.frameCount - 1;
        // Written as a negated comparison so that equal weights and NaN are refused along with
        // smaller ones.
        if (last.frameCount > 0 && previous < current.fullWeights.size() && !(weight > current.fullWeights[previous]))
            Scripting::RaiseArgumentException("Blend shape frame weight must be greather than previous frame weight");
    }

    const std::string channelName = name != nullptr ? MonoStringToCpp(name) : std::string();
    // Edits go to this copy because the mesh hands out its data as const; current must not be used
    // once the swap is done.
    BlendShapeData data = current;
    int channelIndex, firstFrame, frameCount, frame;
    if (channelCount == 0)
    {
        channelIndex = 0;
        firstFrame = 0;
        frameCount = 1;
        frame = 0;
        data.channels.resize(1);
    }
    else if (existing == -1)
    {
        // The last channel's numbers are read before the resize, which may move the elements and
        // leave the reference dangling. If that channel has frameIndex 3 and frameCount 2, the new
        // one starts at frame 5.
        const BlendShapeChannel& last = data.channels.back();
        channelIndex = channelCount;
        firstFrame = last.frameIndex + last.frameCount;
        frameCount = 1;
        frame = firstFrame;
        data.channels.resize(channelCount + 1);
    }
    else
    {
        // The same numbers, 3 and 2, now give frameCount 3 and again frame 5, so in each of the
        // three cases the new frame lands at the end of the list.
        channelIndex = existing;
        firstFrame = data.channels[existing].frameIndex;
        frameCount = data.channels[existing].frameCount + 1;
        frame = firstFrame + frameCount - 1;
    }
    // Shapes and weights are parallel lists indexed by frame, so both are brought to the same
    // length before the entry is filled.
    data.shapes.resize_initialized((size_t)frame + 1);
    data.fullWeights.resize_initialized((size_t)frame + 1, 0.0f);
    BlendShape& shape = data.shapes[frame];
    shape = BlendShape();
    SetBlendShapeVertices(ScriptArrayElements<Vector3f>(deltaVertices), ScriptArrayElements<Vector3f>(deltaNormals),
                          ScriptArrayElements<Vector3f>(deltaTangents), data.vertices, shape, vertexCount);
    data.fullWeights[frame] = weight;
    // Also run for an existing channel, since its frame count has grown by one.
    InitializeChannel(channelName.c_str(), firstFrame, frameCount, data.channels[channelIndex]);
    mesh.SwapBlendShapeData(data);
}

// ---- Render targets

void CheckRenderBuffersFromScript(int colorCount, const ScriptingRenderBuffer* colorBuffers,
                                  const ScriptingRenderBuffer& depthBuffer)
{
    if (colorCount <= 0 || colorBuffers == nullptr)
        Scripting::RaiseArgumentException("Graphics.SetRenderTarget called with empty (or null) color RenderBuffer array.");
    // Buffers past the eighth are not checked, which matches SetRenderTargetFromScript, where the
    // same cap keeps them from being used.
    const int count = colorCount < kMaxScriptRenderBuffers ? colorCount : kMaxScriptRenderBuffers;
    if (depthBuffer.m_BufferPtr == nullptr)
        Scripting::RaiseArgumentException("Graphics.SetRenderTarget called with bad depth RenderBuffer.");
    const bool depthIsScreen = depthBuffer.m_BufferPtr->backBuffer != 0;
    for (int i = 0; i < count; ++i)
    {
        const RenderSurfaceBase* surface = colorBuffers[i].m_BufferPtr;
        if (surface == nullptr)
            Scripting::RaiseArgumentException("Graphics.SetRenderTarget called with bad color RenderBuffer.");
        const bool isScreen = surface->backBuffer != 0;
        // From the second buffer on, the first one is known to match the depth buffer, so a
        // differing buffer is reported here as a mix. The depth messages below can therefore come
        // only from buffer 0.
        if (colorBuffers[0].m_BufferPtr != nullptr && isScreen != (colorBuffers[0].m_BufferPtr->backBuffer != 0))
            Scripting::RaiseArgumentException("Graphics.SetRenderTarget called with the color RenderBuffer array having "
                                              "both from-RT and from-Screen RenderBuffers.");
        if (isScreen != depthIsScreen)
        {
            if (isScreen)
                Scripting::RaiseArgumentException("Graphics.SetRenderTarget called with color RenderBuffer from screen and "
                                                  "depth RenderBuffer from RenderTexture");
            Scripting::RaiseArgumentException("Graphics.SetRenderTarget called with depth RenderBuffer from screen and "
                                              "color RenderBuffer from RenderTexture");
        }
    }
}

void SetRenderTargetFromScript(int colorCount, const ScriptingRenderBuffer* colorBuffers,
                               const ScriptingRenderBuffer& depthBuffer, int mipLevel, CubemapFace face, int depthSlice)
{
    const int count = colorCount < kMaxScriptRenderBuffers ? (colorCount < 0 ? 0 : colorCount) : kMaxScriptRenderBuffers;
    int loads[kMaxScriptRenderBuffers] = {}, stores[kMaxScriptRenderBuffers] = {};
    // Taking an action resets it, so a surface listed twice gives its action to the first entry
    // and 0 to the second. The actions are used up even if the call ends up selecting the screen.
    for (int i = 0; i < count; ++i)
        TakePendingActions(colorBuffers[i].m_BufferPtr, loads[i], stores[i]);
    int depthLoad = 0, depthStore = 0;
    TakePendingActions(depthBuffer.m_BufferPtr, depthLoad, depthStore);
    SetRenderTargetFromScript(count, colorBuffers, depthBuffer, mipLevel, face, depthSlice, loads, stores, depthLoad,
                              depthStore);
}

void SetRenderTargetFromScript(int colorCount, const ScriptingRenderBuffer* colorBuffers,
                               const ScriptingRenderBuffer& depthBuffer, int mipLevel, CubemapFace face, int depthSlice,
                               const int* colorLoadActions, const int* colorStoreActions, int depthLoadAction,
                               int depthStoreAction)
{
    // Clamped again, because this overload can be called directly. The action arrays must hold at
    // least this many entries.
    int count = colorCount < kMaxScriptRenderBuffers ? (colorCount < 0 ? 0 : colorCount) : kMaxScriptRenderBuffers;
    // Without render texture support the count drops to 0, which leads to the screen below.
    if (!GetGraphicsCaps().hasRenderTextures)
        count = 0;
    RenderTexture* textures[kMaxScriptRenderBuffers] = {};
    for (int i = 0; i < count; ++i)
    {
        // Looked up by ID and checked for its class, so a texture that is gone, or an ID of
        // another kind of object, becomes null instead of a bad cast.
        Object* object = Object::IDToPointer(colorBuffers[i].m_RenderTextureInstanceID);
        textures[i] = object != nullptr && object->IsDerivedFrom(RenderTexture::GetClassIDStatic())
                          ? static_cast<RenderTexture*>(object)
                          : nullptr;
    }
    // Only the first buffer decides. A null texture at a later index does not select the screen
    // and is passed on as null.
    if (count == 0 || textures[0] == nullptr || colorBuffers[0].m_BufferPtr == nullptr ||
        colorBuffers[0].m_BufferPtr->backBuffer != 0)
    {
        RenderTexture::SetActive(nullptr, 0, kCubeFaceUnknown, 0, 0);
        return;
    }
    GfxRenderTargetSetup setup;
    // Clearing the struct leaves the colour slots beyond count null with actions of 0.
    memset(&setup, 0, sizeof(setup));
    setup.colorCount = count;
    for (int i = 0; i < count; ++i)
    {
        setup.color[i] = colorBuffers[i].m_BufferPtr;
        setup.colorLoadAction[i] = (uint8_t)colorLoadActions[i];
        setup.colorStoreAction[i] = (uint8_t)colorStoreActions[i];
    }
    setup.depth = depthBuffer.m_BufferPtr;
    setup.mipLevel = mipLevel;
    setup.cubemapFace = face;
    setup.depthSlice = depthSlice;
    setup.depthLoadAction = (uint8_t)depthLoadAction;
    setup.depthStoreAction = (uint8_t)depthStoreAction;
    RenderTexture::SetActive(setup, textures, 0);
}
