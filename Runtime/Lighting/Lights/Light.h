#pragma once
// The scene component that places a light. It owns one SharedLightData record and is its only
// writer: every change first gives the light a private copy when a frame in flight (or another
// holder) still references the record. While enabled with an active game object the light is
// linked into the global LightManager, which culling walks every frame.
#include <cstdint>
#include <vector>

#include "Runtime/Lighting/Base/SharedLightData.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Texture;

// The lens-flare asset is not in the tree yet; references to it keep their instance ID and are
// resolved by class ID.
struct LightFlareClass
{
    static const char* GetClassStringStatic() { return "Flare"; }
    static int GetClassIDStatic() { return kClassID_Flare; }
};
typedef PPtr<LightFlareClass> FlareRef;

// How a light takes part in real-time rendering.
enum LightmapModeForRender
{
    kLightmapModeRealtime = 0,     // not baked: drawn in real time
    kLightmapModeBakedIndirect = 1, // baked for indirect light only
    kLightmapModeBakedOnly = 2      // baked completely: not drawn in real time
};

class Light : public Behaviour, public ListElement
{
    DECLARE_OBJECT_CLASS(Light, Behaviour, kClassID_Light, false, true)

public:
    Light(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Light() override;

    static void InitializeClass();
    static void CleanupClass();

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The transform-changed message: refreshes matrices and derived values while registered.
    void TransformChanged();
    void Precalc();
    // Gives the light a private record when another holder shares it.
    void UnshareLightData();

    const SharedLightData& GetLightData() const { return *m_LightData; }
    // The record with one more reference, for a frame that keeps it while the light may change.
    SharedLightData* AcquireLightData() const
    {
        m_LightData->AddRef();
        return m_LightData;
    }

    LightType GetType() const { return (LightType)m_LightData->m_Type; }
    // Unchecked, as scripts set it.
    void SetType(int type);
    ColorRGBAf GetColor() const { return m_LightData->m_Color; }
    void SetColor(const ColorRGBAf& color);
    float GetIntensity() const { return m_LightData->m_Intensity; }
    // Clamped to 0..8.
    void SetIntensity(float intensity);
    float GetRange() const { return m_LightData->GetRange(); }
    float GetSpotAngle() const { return m_LightData->m_SpotAngle; }
    float GetCookieSize() const { return m_LightData->m_CookieSize; }
    bool GetDrawHalo() const { return m_LightData->m_DrawHalo; }
    int GetRenderMode() const { return m_LightData->m_RenderMode; }
    uint32_t GetCullingMask() const { return m_LightData->m_CullingMask; }
    int GetShadowType() const { return m_LightData->m_Shadows.m_Type; }
    void SetShadowType(int type);
    int GetBakedIndex() const { return m_LightData->m_BakedIndex; }
    void SetBakedIndex(int index);
    void ResetBakedIndex() { SetBakedIndex(-2); }
    float GetBounceIntensity() const { return m_BounceIntensity; }
    void SetBounceIntensity(float value) { m_BounceIntensity = value; }
    FlareRef GetFlare() const { return m_Flare; }
    void SetFlare(FlareRef flare);
    Texture* GetCookie() const { return m_LightData->m_Cookie; }
    void SetCookie(Texture* texture);

    // Direct access for the setters of the animation binding: unshare first, then write.
    SharedLightData& GetWritableLightData()
    {
        UnshareLightData();
        return *m_LightData;
    }

    void SetupHalo();
    void SetupFlare();
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    Transform* GetLightTransform() const;

    SharedLightData* m_LightData;
    FlareRef m_Flare;
    float m_BounceIntensity;
    int32_t m_HaloHandle;  // 0: none
    int32_t m_FlareHandle; // -1: none
};

// 2 for an area light; 0 when the light is not baked; 1 when it is baked for indirect light only;
// otherwise 2 (not drawn in real time at all).
int GetLightmapModeForRender(const Light& light);

// The global list of registered lights, in the order they were added.
class LightManager
{
public:
    typedef List<Light> LightList;

    static void InitializeClass();
    static void CleanupClass();

    // A light already listed moves to the end.
    void AddLight(Light* light);
    void RemoveLight(Light* light);
    LightList& GetAllLights() { return m_Lights; }
    const LightList& GetAllLights() const { return m_Lights; }
    // In list order, the lights of that type whose culling mask has the layer's bit (none for a
    // layer of 32 or more).
    std::vector<Light*> GetLights(int type, int layer) const;

private:
    LightList m_Lights;
};

// Null before LightManager::InitializeClass and after its clean-up.
LightManager* GetLightManagerPtr();
LightManager& GetLightManager();

void RegisterClass_Light();
