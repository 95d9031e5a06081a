/*
 * Draws a skybox material straight from the generator's vertex buffers, either one box face with
 * one pass or the whole sphere with each pass that qualifies. Both entry points resolve the active
 * sub-shader, fetch the buffer and its format, and return without drawing if a piece is missing.
 * SetPassFast then yields the channel assignments, which the shared draw helper needs to pick the
 * vertex streams and the declaration.
 */
#include "Runtime/Lighting/Skybox/SkyboxDrawing.h"

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Lighting/Skybox/SkyboxGenerator.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/Shaders/Model/SubShader.h"
#include "Runtime/Shaders/Passes/Pass.h"

namespace
{
void DrawSkyboxRange(GfxBuffer* buffer, unsigned stride, MeshVertexFormat& format, const ChannelAssigns& channels,
                     unsigned firstVertex, unsigned vertexCount)
{
    GfxDevice& device = GetGfxDevice();
    VertexStreamSource streams[3];
    streams[0].buffer = buffer;
    streams[0].stride = stride;
    // Slot 0 already holds the skybox buffer, so the default streams go in from slot 1. The count
    // passed reaches the end of the range, not just its length, because the draw starts at
    // firstVertex: for face 5 it is 30 + 6 = 36.
    const int streamCount = AddDefaultStreams(device, streams, 1, 3, firstVertex + vertexCount, channels.GetSourceMap(),
                                              format.GetAvailableChannels());
    DrawBuffersRange range = DrawBuffersRange();
    range.topology = kPrimitiveTriangles;
    range.firstVertex = firstVertex;
    range.vertexCount = vertexCount;
    device.DrawBuffers(nullptr, streams, streamCount, &range, 1, format.GetVertexDeclaration(device, channels.GetSourceMap()),
                       channels);
}

// The active sub-shader of the material's shader, or null when there is nothing to draw with.
ZazovoDor::SubShader* SkyboxSubShader(Material& material, Shader*& shader)
{
    shader = material.GetShader();
    // Testing the pass context here lets both callers dereference g_SharedPassContext once they
    // hold a non-null sub-shader.
    if (shader == nullptr || shader->GetShader() == nullptr || g_SharedPassContext == nullptr)
        return nullptr;
    ZazovoDor::IntShader* parsed = shader->GetShader();
    if (parsed->GetSubShaderCount() == 0)
        return nullptr;
    return &parsed->GetActiveSubShader();
}
} // namespace

void RenderSkyboxSingleFace(Material* material, int face)
{
    if (material == nullptr || face < 0 || face >= 6)
        return;
    Shader* shader = nullptr;
    ZazovoDor::SubShader* subShader = SkyboxSubShader(*material, shader);
    GfxBuffer* buffer = SkyboxGenerator::GetSixFaceSkyboxVB();
    MeshVertexFormat* format = SkyboxGenerator::GetSixFaceSkyboxVertexFormat();
    // The face number doubles as the pass index, so a sub-shader with four valid passes can draw
    // faces 0 to 3 only.
    if (subShader == nullptr || buffer == nullptr || format == nullptr || face >= subShader->GetValidPassCount())
        return;
    ZazovoDor::Pass* pass = subShader->GetPass(face);
    if (pass == nullptr || pass->GetPassType() != ZazovoDor::Pass::kPassNormal)
        return;
    const ChannelAssigns* channels = material->SetPassFast(pass, *g_SharedPassContext, shader, face, true);
    if (channels == nullptr)
        return;
    // The box buffer stores six vertices a face in face order, so face 2 covers vertices 12 to 17.
    DrawSkyboxRange(buffer, SkyboxGenerator::kSixFaceVertexSize, *format, *channels, (unsigned)face * 6u, 6u);
}

void RenderSkyboxAllFaces(Material* material)
{
    if (material == nullptr)
        return;
    Shader* shader = nullptr;
    ZazovoDor::SubShader* subShader = SkyboxSubShader(*material, shader);
    GfxBuffer* buffer = SkyboxGenerator::GetCubemapSkyboxVB();
    MeshVertexFormat* format = SkyboxGenerator::GetCubemapSkyboxVertexFormat();
    // Must come after GetCubemapSkyboxVB, which sets this count when it builds the sphere; before
    // the first build it is 0 and the function would return without drawing.
    const int vertexCount = SkyboxGenerator::GetCubemapSkyboxVertexCount();
    if (subShader == nullptr || buffer == nullptr || format == nullptr || vertexCount <= 0)
        return;
    const int passCount = material->GetPassCount();
    for (int i = 0; i < passCount && i < subShader->GetValidPassCount(); ++i)
    {
        ZazovoDor::Pass* pass = subShader->GetPass(i);
        if (pass == nullptr || pass->GetPassType() != ZazovoDor::Pass::kPassNormal)
            continue;
        const int lightMode = pass->GetLightMode();
        if (lightMode != 0 && lightMode != 1 && lightMode != 4)
            continue;
        const ChannelAssigns* channels = material->SetPassFast(pass, *g_SharedPassContext, shader, i, true);
        if (channels == nullptr)
            continue;
        DrawSkyboxRange(buffer, SkyboxGenerator::kCubemapVertexSize, *format, *channels, 0, (unsigned)vertexCount);
    }
}
