#pragma once
// Every parameter of one light together with the values derived from them, in a reference-counted
// record. The light component is its only writer; culling, the forward and vertex light setup,
// probe occlusion, shadows and command-buffer events read it. A frame being culled or rendered
// keeps its own reference, and the component copies the record before changing anything while
// another holder exists (copy on write), so a reader's record never changes under it.
#include <cstdint>

#include "Runtime/Camera/Base/RenderEventsContext.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Shaders/Base/ThreadSharedObject.h"
#include "Runtime/Textures/Texture.h"

class Transform;

enum LightType
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
    kLightTypeCount = 4
};

enum LightRenderMode
{
    kLightRenderModeAuto = 0,
    kLightRenderModeImportant = 1,    // per pixel whenever possible
    kLightRenderModeNotImportant = 2, // never per pixel
    kLightRenderModeCount = 3
};

// Baking modes; a valid value has exactly one of the lowest three bits.
enum LightmappingMode
{
    kLightmappingRealtimeOnly = 1,
    kLightmappingBakedOnly = 2,
    kLightmappingAuto = 4
};

// 0 no shadows; 1 and 2 the two shadowed kinds.
typedef int32_t ShadowType;

// The shadow record of a light.
struct ShadowSettings
{
    ShadowType m_Type;
    int32_t m_Resolution;       // -1: the current quality level's shadow resolution
    int32_t m_CustomResolution; // -1: none set
    float m_Strength;
    float m_Bias;
    float m_NormalBias;
    float m_NearPlane;

    ShadowSettings() { Reset(); }
    void Reset();

    static const char* GetTypeString() { return "ShadowSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Resolution, "m_Resolution");
        transfer.Transfer(m_CustomResolution, "m_CustomResolution");
        transfer.Transfer(m_Strength, "m_Strength");
        transfer.Transfer(m_Bias, "m_Bias");
        transfer.Transfer(m_NormalBias, "m_NormalBias");
        transfer.Transfer(m_NearPlane, "m_NearPlane");
    }
};

// A light in the form the vertex-light arrays and the forward code consume.
struct GfxVertexLight
{
    Vector4f position;      // (position, 1) for spot and point; (direction, 0) for directional
    Vector4f spotDirection; // spot: (direction, 0); other types (1, 0, 0, 0)
    ColorRGBAf color;       // intensity times colour, rgb linear in linear colour space
    float range;
    float quadAtten;        // 25 / range^2 for spot and point, 0 for directional
    float spotAngle;        // degrees for spot lights, -1 otherwise
    int32_t type;

    GfxVertexLight()
        : position(0, 0, 0, 1)
        , spotDirection(0, 0, 1, 1)
        , color(0, 0, 0, 1)
        , range(0)
        , quadAtten(0)
        , spotAngle(0)
        , type(kLightDirectional)
    {
    }
};

class SharedLightData : public ThreadSharedObject
{
public:
    explicit SharedLightData(MemLabelIdentifier label);
    // Every field copied; the command buffers move with the copy (see RenderEventsContext's copy).
    SharedLightData(MemLabelIdentifier label, SharedLightData& source);
    ~SharedLightData() override;

    void AddRef() const { ThreadSharedObject::AddRef(); }
    // The holder that brings the count to 0 destroys and frees the record.
    void Release() const { ThreadSharedObject::Release(m_Label); }
    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }

    // Serialized defaults; the baked index and the cookie stay as they are.
    void Reset();
    // Repairs loaded or script-set values (cookie kind and shape, type, lightmapping, ranges,
    // angles, shadow values).
    void CheckConsistency();
    // Recomputes every derived value: cookie flag, final colour, spot values, vertex light, area range.
    void Precalc();
    void UpdateSpotAngleValues();
    // The reach of an area light: max(width, height) / 2 * sqrt(intensity / 0.005 - 1); 0 where
    // the intensity is too low for the light to reach anywhere.
    float CalculateAreaRange() const;
    float GetRange() const { return m_Type == kLightArea ? m_AreaRange : m_Range; }
    // The shadow record's resolution, or the current quality level's for -1.
    int GetFinalShadowResolution() const;
    // The transform's matrices without scale.
    void UpdateTransform(const Transform& transform);
    // Removes every command buffer from every light event.
    void MainThreadCleanup();

    Vector3f GetWorldPosition() const { return m_LocalToWorld.GetPosition(); }
    // The way the light shines.
    Vector3f GetWorldDirection() const { return m_LocalToWorld.GetAxisZ(); }

    // The light's command-buffer events (prepare, then invoke).
    void PrepareCommandBuffer(int event, ShaderPassContext& context, RenderNodeQueue& queue) const
    {
        m_RenderEvents.FlattenCommandBuffers(event, context, queue);
    }
    void InvokeCommandBuffer(int event, ShaderPassContext& context, const RenderNodeQueue& queue) const
    {
        m_RenderEvents.ExecuteCommandBuffers(event, context, queue);
    }

    int32_t m_OwnerInstanceID;
    ColorRGBAf m_Color;
    uint32_t m_CullingMask;
    int32_t m_Type; // LightType
    float m_Intensity;
    float m_Range;
    Vector2f m_AreaSize;
    float m_SpotAngle;
    float m_CookieSize;
    float m_CotanHalfSpotAngle;
    float m_InvCosHalfSpotAngle;
    int32_t m_RenderMode; // LightRenderMode
    int32_t m_Lightmapping;
    bool m_HasCookie;
    bool m_DrawHalo;
    int32_t m_BakedIndex; // -1 fresh, -2 after a reset of the baked state, 0 or more once baked
    PPtr<Texture> m_Cookie;
    ShadowSettings m_Shadows;
    GfxVertexLight m_VertexLight;
    ColorRGBAf m_FinalColor;
    float m_AreaRange;
    RenderEventsContext m_RenderEvents;
    Matrix4x4f m_LocalToWorld;
    Matrix4x4f m_WorldToLocal;

private:
    SharedLightData(const SharedLightData&) = delete;
    SharedLightData& operator=(const SharedLightData&) = delete;

    MemLabelIdentifier m_Label;
};

// Fills the record's vertex light from its parameters.
void CalculateVertexLightData(const SharedLightData& light, GfxVertexLight& out);

// Attenuation, shared with the forward light setup.
inline float CalculateLightQuadFac(float range)
{
    return 25.0f / (range * range);
}
// 25 / rangeSq for four squared ranges, through the refined reciprocal estimate; where a squared
// range is 0 the unrefined estimate stands.
Vector4f CalculateLightQuadFacSq(const Vector4f& rangeSq);
// d = squared distance / squared range.
float LightAttenuateNormalized(float d);
// 1 / (1 + distSq * CalculateLightQuadFacSq(rangeSq)) for four lights at once.
Vector4f LightAttenuateApprox(const Vector4f& distSq, const Vector4f& rangeSq);
// The importance bias of a light's render mode when an object's lights are ranked: 0 automatic,
// +1000 important, -1000 not important. A stored mode outside 0..2 (files never have it clamped)
// ranks as automatic; the light keeps its stored value.
float GetRenderModeSortBias(int renderMode);
// The processor's reciprocal estimate refined by two Newton-Raphson steps (the estimate itself
// where x is 0).
Vector4f RefinedReciprocal(const Vector4f& x);

// What the lights read of the current quality level. The quality settings live with the player
// above the lights; the player installs this table at start-up.
struct LightQualityQueries
{
    int (*shadowResolution)(); // the current level's shadow resolution
};
const LightQualityQueries* GetLightQualityQueries();
void SetLightQualityQueries(const LightQualityQueries* queries);
