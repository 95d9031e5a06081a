// Choosing one object's forward lights and writing its base pass (FindForwardLightsForObject, then
// SetupForwardBaseLights) for 8 and 32 lights touching it, beside a plain version of the same rules:
// lists in std::vector, scalar divisions and square roots, the block built in separate arrays.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/PerObjectLightCulling.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Lighting/Base/SharedLightData.h"
#include "Runtime/Lighting/Lights/ForwardLights.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

namespace
{
// One directional main light and point lights around an object at the origin, importances falling.
struct ForwardFixture
{
    // Keeps the reference each record was created with, which the destructor gives back. The
    // entries in `active` hold a second one, taken with AddRef.
    std::vector<SharedLightData*> records;
    ActiveLights active;
    std::vector<CulledLight> culled;
    RenderNode node;
    FindForwardLightsParams params;

    explicit ForwardFixture(int count)
    {
        active.lights.reserve((size_t)count);
        for (int i = 0; i < count; ++i)
        {
            SharedLightData* data = new SharedLightData(kMemDefault);
            data->m_Type = i == 0 ? kLightDirectional : kLightPoint;
            data->m_Color = ColorRGBAf(1, 0.9f, 0.8f, 1);
            data->m_Intensity = 1;
            data->m_Range = 5 + (float)(i % 7);
            data->m_SpotAngle = 30;
            // The centres stay within (±2, 0..2, ±1.5), at most about 3.2 from the origin, while
            // the shortest range is 5, so each point light reaches the object.
            data->m_LocalToWorld.SetTranslate(Vector3f((float)(i % 5) - 2, (float)(i % 3), (float)(i % 4) - 1.5f));
            data->Precalc();
            records.push_back(data);
            active.lights.push_back(ActiveLight());
            ActiveLight& a = active.lights.back();
            a.lightData = data;
            data->AddRef();
            a.type = data->m_Type;
            a.cullingMask = 0xFFFFFFFFu;
            a.luminance = 1;
            // Falls by 2.5 a light, from 100 down to 22.5 for the last of 32, so the list is
            // already sorted. Both versions are handed this same order, and list index equals
            // light index.
            culled.push_back({i, 100.0f - (float)i * 2.5f});
        }
        // The main light is looked up at index 0 of `active.lights`, which is why the loop above
        // makes light 0 the directional one.
        active.hasMainLight = true;
        active.numDirLights = 1;
        active.numOnscreenPointLights = count - 1;
        node = RenderNode();
        node.rendererData.Init((RendererType)1);
        node.rendererData.transformInfo.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        params.pixelLightCount = 4;
    }
    ~ForwardFixture()
    {
        // The entries go first, while the fixture's own references still keep the records alive.
        active.Clear();
        for (SharedLightData* data : records)
            data->Release();
    }
};

// Created and installed on the first call, then shared by both benchmarks. Each calls it before
// its loop because PlainSetupBase writes through GetGfxDevice().
RecordingGfxDevice& BenchDevice()
{
    static RecordingGfxDevice* device = nullptr;
    if (device == nullptr)
    {
        device = new RecordingGfxDevice();
        SetGfxDevice(device);
    }
    return *device;
}

// ---- the plain version ---------------------------------------------------------------------------

struct PlainBlock
{
    SphericalHarmonicsL2 sh;
    // This and the two lists below point into ActiveLights::lights, so that array must not grow or
    // be cleared while the block is in use.
    const ActiveLight* mainLight = nullptr;
    std::vector<const ActiveLight*> additive;
    std::vector<const ActiveLight*> vertex;
    // A fade of 1 means none. Otherwise PlainSetupBase gives the first vertex light the remainder,
    // 1 - fade.
    float lastAddLightFade = 1;
    float lastVertexLightFade = 1;
};

// Adds a light to the harmonics as a directional one. A point light is aimed from the centre of
// the bounds and dimmed by distance first.
void PlainAddToSH(const AABB& bounds, const ActiveLight& light, PlainBlock& block, float weight)
{
    const SharedLightData& data = *light.lightData;
    if (data.m_Type == kLightDirectional)
    {
        block.sh.AddDirectionalLight(-data.GetWorldDirection(), data.m_FinalColor * weight);
        return;
    }
    const Vector3f v = data.GetWorldPosition() - bounds.GetCenter();
    const float distSq = Dot(v, v);
    // A light practically at the centre has no usable direction; the zero vector avoids dividing
    // by zero.
    const Vector3f direction = distSq > 0.00001f ? v / std::sqrt(distSq) : Vector3f(0, 0, 0);
    const float e = Dot(bounds.GetExtent(), bounds.GetExtent());
    const float rangeSq = data.GetRange() * data.GetRange();
    // The squared distance is not allowed below the squared half diagonal of the box, so a light
    // inside the object does not flare up. With extents of 0.5 that floor is 0.75; at range 5 the
    // attenuation is then at most 1 / 1.75, about 0.57.
    const float d = distSq > e ? distSq : e;
    float attenuation = 1.0f / (1.0f + d * (25.0f / rangeSq));
    // A box larger than the light's range is lit only in part, so the light is weakened by the
    // ratio of the squares.
    if (e > rangeSq)
        attenuation *= rangeSq / e;
    block.sh.AddDirectionalLight(direction, data.m_FinalColor * (attenuation * weight));
}

// Places the importance of entry i between its neighbours: 0 at the next one's, near 1 at the
// previous one's. Needs 0 < i < size - 1. Importances 92.5, 90, 87.5 give 2.5 / 5.001, about 0.5.
// The 0.001 keeps equal neighbours from dividing by zero, and a gap of 1000 or more returns false
// with `out` untouched.
bool PlainFade(const std::vector<CulledLight>& list, int i, float& out)
{
    const float a = list[i + 1].importance, c = list[i - 1].importance, d = list[i].importance;
    if (c - a >= 1000.0f)
        return false;
    out = std::fmin(std::fmax((d - a) / (c - a + 0.001f), 0.0f), 1.0f);
    return true;
}

// Sorts the lights into main, per-pixel, vertex and harmonics in one walk. Slots go to whoever
// comes first, so the list must arrive in falling importance.
void PlainFind(const std::vector<CulledLight>& culled, const ActiveLights& active, const RenderNode& node,
               const FindForwardLightsParams& params, PlainBlock& block)
{
    std::vector<CulledLight> list(culled.begin(), culled.end());
    const AABB& bounds = node.rendererData.transformInfo.worldAABB;
    block.sh = params.lightProbeContext.ambientProbe;
    // If light 0 fails this test it is not dropped: the loop below then treats it like the others.
    if (active.hasMainLight && !active.lights[0].hasCookie && (active.lights[0].cullingMask & 1u))
        block.mainLight = &active.lights[0];
    int lastAutomatic = -1;
    for (int i = 0; i < (int)list.size(); ++i)
    {
        const ActiveLight& light = active.lights[list[i].lightIndex];
        if (block.mainLight != nullptr && list[i].lightIndex == 0)
            continue;
        // Important lights ignore the limit but still count towards it: with a limit of 4, two of
        // them at the front leave two slots for automatic lights.
        const bool perPixel = light.renderMode == kLightRenderModeImportant ||
                              (light.renderMode == kLightRenderModeAuto && (int)block.additive.size() < params.pixelLightCount);
        if (perPixel)
        {
            block.additive.push_back(&light);
            // Remembers the list position of the automatic light that took the last slot, since
            // PlainFade compares list neighbours.
            if (light.renderMode == kLightRenderModeAuto && (int)block.additive.size() == params.pixelLightCount)
                lastAutomatic = i;
        }
        else if (light.type == kLightDirectional || block.vertex.size() >= 4)
            PlainAddToSH(bounds, light, block, 1.0f);
        else
            block.vertex.push_back(&light);
    }
    const int total = (int)(block.additive.size() + block.vertex.size());
    int last = total - 1;
    if (lastAutomatic > 0 && lastAutomatic < (int)list.size() - 1 && PlainFade(list, lastAutomatic, block.lastAddLightFade))
    {
        // The last per-pixel light is also put first among the vertex lights, where PlainSetupBase
        // weights it by 1 - fade, softening the switch between the two kinds.
        block.vertex.insert(block.vertex.begin(), block.additive.back());
        if (block.vertex.size() > 4)
        {
            // The block has four vertex slots, so the insertion may push out the light at the end.
            block.vertex.resize(4);
            last = total - 2;
        }
    }
    float t;
    if (!block.vertex.empty() && last > 0 && last < (int)list.size() - 1 && PlainFade(list, last, t))
        block.lastVertexLightFade = t;
}

void PlainSetupBase(const PlainBlock& block, ShaderPassContext& context)
{
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    // Unused slots keep position 0, attenuation 1 and a black colour, so the four vectors are
    // always fully written.
    float x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0}, z[4] = {0, 0, 0, 0}, atten[4] = {1, 1, 1, 1};
    for (int j = 0; j < 4; ++j)
    {
        Vector4f color(0, 0, 0, 0);
        if (j < (int)block.vertex.size())
        {
            const SharedLightData& data = *block.vertex[j]->lightData;
            float f = 1.0f;
            // With a single vertex light, which is both first and last, this test wins whenever a
            // per-pixel fade is set.
            if (j == 0 && block.lastAddLightFade != 1.0f)
                f = 1.0f - block.lastAddLightFade;
            else if (j == (int)block.vertex.size() - 1)
                f = block.lastVertexLightFade;
            const ColorRGBAf c = data.m_VertexLight.color * f;
            color = Vector4f(c.r, c.g, c.b, c.a);
            const Vector3f p = data.GetWorldPosition();
            x[j] = p.x;
            y[j] = p.y;
            z[j] = p.z;
            // The same 25 / range² falloff as in PlainAddToSH: range 5 gives 1, range 10 gives
            // 0.25.
            atten[j] = 25.0f / (data.GetRange() * data.GetRange());
        }
        values.SetVectorParam(kShaderVecLightColor0 + j, color);
    }
    // Stored by axis, not by light: one vector holds the x of all four lights, the next the y,
    // then the z.
    values.SetVectorParam(kShaderVec4LightPosX0, Vector4f(x[0], x[1], x[2], x[3]));
    values.SetVectorParam(kShaderVec4LightPosX0 + 1, Vector4f(y[0], y[1], y[2], y[3]));
    values.SetVectorParam(kShaderVec4LightPosX0 + 2, Vector4f(z[0], z[1], z[2], z[3]));
    values.SetVectorParam(kShaderVec4LightAtten0, Vector4f(atten[0], atten[1], atten[2], atten[3]));
    context.keywordSet.Enable(kKeywordVertexLightOn);
    if (block.mainLight != nullptr)
    {
        const Vector3f d = block.mainLight->lightData->GetWorldDirection();
        values.SetVectorParam(kShaderVecWorldSpaceLightPos0, Vector4f(-d.x, -d.y, -d.z, 0));
        const ColorRGBAf c = block.mainLight->lightData->m_VertexLight.color;
        values.SetVectorParam(kShaderVecLightColor0Forward, Vector4f(c.r, c.g, c.b, c.a));
        // Clears the whole run of light type keywords before enabling one, so a type left by an
        // earlier call cannot stay on beside it. This relies on the enum values being consecutive.
        for (int k = kKeywordSpot; k <= kKeywordPointCookie; ++k)
            context.keywordSet.Disable(k);
        context.keywordSet.Enable(kKeywordDirectional);
    }
}

void BM_ForwardLightsForObject(benchmark::State& state)
{
    BenchDevice();
    ForwardFixture f((int)state.range(0));
    ForwardLightsBuffer buffer(kMemTempAlloc);
    ShaderPassContext context;
    for (auto _ : state)
    {
        // Emptied each time so the block lands at the start of the buffer, where the cast below
        // reads it.
        buffer.resize_uninitialized(0);
        FindForwardLightsForObject(buffer, f.culled.data(), (unsigned)f.culled.size(), f.active, f.node, false, f.params);
        SetupForwardBaseLights(*reinterpret_cast<const ForwardLightsBlock*>(buffer.data()), context, nullptr, nullptr);
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_ForwardLightsForObject)->Arg(8)->Arg(32);

void BM_ForwardLightsForObjectPlain(benchmark::State& state)
{
    BenchDevice();
    ForwardFixture f((int)state.range(0));
    ShaderPassContext context;
    for (auto _ : state)
    {
        // Built anew in each iteration, so the growth of its vectors is part of the measured time.
        PlainBlock block;
        PlainFind(f.culled, f.active, f.node, f.params, block);
        PlainSetupBase(block, context);
        benchmark::DoNotOptimize(block.vertex.data());
    }
}
BENCHMARK(BM_ForwardLightsForObjectPlain)->Arg(8)->Arg(32);
} // namespace
