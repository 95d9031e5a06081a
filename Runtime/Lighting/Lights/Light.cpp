/*
 * Keeps a light's settings in a reference-counted record that is copied before it is changed, and
 * carries each change on to the halo and flare managers. Setters first make the record private,
 * then write it; those whose value affects derived data or the visuals end in Precalc, which
 * recomputes the record and refreshes halo and flare. Activation, loading and transform messages
 * follow the same path, after copying the transform into the record. One global manager links the
 * active lights in a list and answers queries by type and layer. Serialization reads and writes
 * the same record and upgrades values stored by older versions.
 */
#include "Runtime/Lighting/Lights/Light.h"

#include <algorithm>

#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Lighting/Flares/FlareManager.h"
#include "Runtime/Lighting/Halos/HaloManager.h"
#include "Runtime/Lighting/LightingTransfer.h"
#include "Runtime/Lighting/Lights/LightAnimationBinding.h"
#include "Runtime/Lighting/RenderSettings/RenderSettings.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/SafeBinaryRead.h"

IMPLEMENT_OBJECT_SERIALIZE(Light)

namespace
{
// Type-tree meta flags of the stored fields.
const int kLightAnimatableFlag = 0x800;        // bit 11
const int kLightColorFlags = 0x800 | 0x200000;  // bits 11 and 21
const int kLightAreaSizeFlags = 0x200000;       // bit 21
const int kLightBakedIndexFlags = 0x800001;     // bits 0 and 23
const int kLightCullingBitsFlags = 0x400001;    // bits 0 and 22

// Null before LightManager::InitializeClass and again after CleanupClass, which is why the light's
// own methods test the pointer before using it.
LightManager* gLightManager = nullptr;

// The culling mask, stored as a "BitField" of its own version 2. Version 1 kept 16 layers: a
// stored mask with bit 5 set stands for every layer from 16 on as well.
struct LightCullingMaskField
{
    // A reference, so a transfer through this temporary wrapper changes the light's record in
    // place.
    uint32_t& bits;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(bits, "m_Bits", kLightCullingBitsFlags);
        // Must follow the read of the bits. A version 1 mask of 0x21 becomes 0xFFFF0021: the low
        // 16 bits stay and layers 16 to 31 are all switched on. Without bit 5 the mask is left as
        // read.
        if (transfer.IsVersionSmallerOrEqual(1) && (bits & 0x20u) != 0)
            bits = (bits & 0xFFFFu) | 0xFFFF0000u;
    }
};

// The area size, stored as a "Vector2f" record of "x" and "y".
struct LightAreaSizeField
{
    Vector2f& size;
    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(size.x, "x");
        transfer.Transfer(size.y, "y");
    }
};

void LightTransformChangedHandler(Object* receiver, int, MessageData&)
{
    static_cast<Light*>(receiver)->TransformChanged();
}
} // namespace

Light::Light(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_LightData(OSTRA_NEW_ALIGNED(SharedLightData, label, 16)(label))
    , m_BounceIntensity(1.0f)
    , m_HaloHandle(0)
    , m_FlareHandle(-1)
{
}

// After MainThreadCleanup has run the pointer is null and nothing is released a second time.
Light::~Light()
{
    // A light destroyed without its main-thread clean-up still gives its record back.
    if (m_LightData != nullptr)
    {
        m_LightData->MainThreadCleanup();
        m_LightData->Release();
        m_LightData = nullptr;
    }
}

// Stored data that names the field m_IndirectIntensity is accepted for m_BounceIntensity, the name
// that Transfer uses.
void Light::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kTransformChanged, &LightTransformChangedHandler, kMessageParameterInt);
    RegisterAllowNameConversion("Light", "m_IndirectIntensity", "m_BounceIntensity");
    InitializeLightAnimationBindingInterface();
}

void Light::CleanupClass()
{
    CleanupLightAnimationBindingInterface();
}

void Light::MainThreadCleanup()
{
    Super::MainThreadCleanup();
    if (m_LightData != nullptr)
    {
        m_LightData->MainThreadCleanup();
        m_LightData->Release();
        m_LightData = nullptr;
    }
}

// Copy on write: with a count of 1 the record is already private and stays; otherwise this light
// takes a copy and gives up its reference to the shared one. Call it before every write, or the
// change shows up in whatever else holds the record. It may replace m_LightData, so a reference to
// the record must be taken after this call, not before.
void Light::UnshareLightData()
{
    if (m_LightData == nullptr || m_LightData->GetRefCount() == 1)
        return;
    const MemLabelIdentifier label = GetMemoryLabel();
    SharedLightData* copy = OSTRA_NEW_ALIGNED(SharedLightData, label, 16)(label, *m_LightData);
    // Released only after the copy is made, since the copy constructor reads from it.
    m_LightData->Release();
    m_LightData = copy;
}

void Light::Reset()
{
    Super::Reset();
    UnshareLightData();
    m_LightData->Reset();
    m_BounceIntensity = 1.0f;
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    UnshareLightData();
    m_LightData->CheckConsistency();
}

// Null when the light has no game object; callers then leave the stored transform as it is or fall
// back to the origin.
Transform* Light::GetLightTransform() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->QueryComponentTransform()) : nullptr;
}

void Light::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UnshareLightData();
    // Written after the unshare, so that this light's ID does not land in a record held by others.
    m_LightData->m_OwnerInstanceID = GetInstanceID();
    // The transform is read only when bit 0 of the mode is clear and the light is enabled and
    // active. Other lights get it in AddToManager. It has to come before Precalc, which works on
    // the updated record.
    if ((mode & 1) == 0 && GetEnabled() && IsActive())
        if (Transform* transform = GetLightTransform())
            m_LightData->UpdateTransform(*transform);
    Precalc();
}

void Light::AddToManager()
{
    UnshareLightData();
    if (Transform* transform = GetLightTransform())
        m_LightData->UpdateTransform(*transform);
    if (LightManager* manager = GetLightManagerPtr())
        manager->AddLight(this);
    SetupHalo();
    SetupFlare();
}

// Undoes AddToManager. Each part checks its own state first, so a second call does nothing. If the
// manager is already gone, the light unlinks itself from the list. The empty handle is 0 for a
// halo but -1 for a flare.
void Light::RemoveFromManager()
{
    if (IsInList())
    {
        if (LightManager* manager = GetLightManagerPtr())
            manager->RemoveLight(this);
        else
            RemoveFromList();
    }
    if (m_HaloHandle != 0)
    {
        if (HaloManager* halos = GetHaloManagerPtr())
            halos->DeleteHalo(m_HaloHandle, this);
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1)
    {
        if (FlareManager* flares = GetFlareManagerPtr())
            flares->DeleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

void Light::TransformChanged()
{
    // A light outside the manager can skip the update, because AddToManager reads the transform
    // afresh.
    if (!IsAddedToManager())
        return;
    UnshareLightData();
    if (Transform* transform = GetLightTransform())
        m_LightData->UpdateTransform(*transform);
    Precalc();
}

// The record is recomputed before the halo and flare are set up, as both read from it.
void Light::Precalc()
{
    UnshareLightData();
    m_LightData->Precalc();
    SetupHalo();
    SetupFlare();
}

// Brings the halo in line with the current state: creates, updates or deletes it as needed, so it
// can be called after any change.
void Light::SetupHalo()
{
    HaloManager* halos = GetHaloManagerPtr();
    const bool wanted = m_LightData->m_DrawHalo && IsActive() && GetEnabled();
    if (!wanted || halos == nullptr)
    {
        if (m_HaloHandle != 0 && halos != nullptr)
            halos->DeleteHalo(m_HaloHandle, this);
        m_HaloHandle = 0;
        return;
    }
    const RenderSettings* render = GetRenderSettingsPtr();
    const float strength = render != nullptr ? render->GetHaloStrength() : 0.5f;
    if (m_HaloHandle == 0)
        m_HaloHandle = halos->AddHalo();
    // AddHalo gave no handle; the next call tries again.
    if (m_HaloHandle == 0)
        return;
    const SharedLightData& d = *m_LightData;
    // Only the colour uses the gamma-converted strength; the size below uses the strength as set.
    const float g = LinearToGammaSpace(strength);
    const float i = d.m_Intensity;
    const ColorRGBA32 colour(NormalizedToByte(i * d.m_Color.r * g), NormalizedToByte(i * d.m_Color.g * g),
                             NormalizedToByte(i * d.m_Color.b * g), NormalizedToByte(i * d.m_Color.a * g));
    // An area light scales with its longer side, any other with its range: at strength 0.5, a 2 by
    // 3 area gives 1.5 and a range of 10 gives 5.
    const float size = d.m_Type == kLightArea ? strength * std::max(d.m_AreaSize.x, d.m_AreaSize.y) : strength * d.m_Range;
    Transform* transform = GetLightTransform();
    const GameObject* go = GetGameObjectPtr();
    // The layer as a one-bit mask, so layer 3 gives 8. The test against 32 keeps the shift
    // defined; without a game object the mask is 0.
    const uint32_t layer = go != nullptr && go->GetLayer() < 32 ? 1u << go->GetLayer() : 0u;
    halos->UpdateHalo(m_HaloHandle, transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0), colour, size, layer, this);
}

void Light::SetupFlare()
{
    // The reference is resolved as a plain object and its class checked before the cast, so an ID
    // that belongs to another kind of object counts as no flare.
    Object* resolved = m_Flare.IsNull() ? nullptr : static_cast<Object*>(PPtr<Object>(m_Flare.GetInstanceID()));
    Flare* flare = resolved != nullptr && resolved->IsDerivedFrom(kClassID_Flare) ? static_cast<Flare*>(resolved) : nullptr;
    const bool wanted = flare != nullptr && IsActive() && GetEnabled();
    if (!wanted)
    {
        FlareManager* flares = GetFlareManagerPtr();
        if (m_FlareHandle != -1 && flares != nullptr)
            flares->DeleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
        return;
    }
    Transform* transform = GetLightTransform();
    const bool directional = m_LightData->m_Type == kLightDirectional;
    Vector3f point(0, 0, 0);
    // For a directional light this is the world direction of its local z axis, not a position; the
    // flag passed to UpdateFlare tells the two apart.
    if (transform != nullptr)
        point = directional ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : transform->GetPosition();
    FlareManager& flares = GetFlareManager();
    if (m_FlareHandle == -1)
        m_FlareHandle = flares.AddFlare();
    const RenderSettings* render = GetRenderSettingsPtr();
    const SharedLightData& d = *m_LightData;
    const float i = d.m_Intensity;
    const GameObject* go = GetGameObjectPtr();
    const uint32_t layer = go != nullptr && go->GetLayer() < 32 ? 1u << go->GetLayer() : 0u;
    flares.UpdateFlare(m_FlareHandle, flare, point, directional, render != nullptr ? render->GetFlareStrength() : 1.0f,
                       ColorRGBAf(i * d.m_Color.r, i * d.m_Color.g, i * d.m_Color.b, i * d.m_Color.a),
                       render != nullptr ? render->GetFlareFadeSpeed() : 3.0f, layer, 6u);
}

void Light::SetType(int type)
{
    UnshareLightData();
    m_LightData->m_Type = type;
    Precalc();
}

void Light::SetColor(const ColorRGBAf& color)
{
    UnshareLightData();
    m_LightData->m_Color = color;
    Precalc();
}

void Light::SetIntensity(float intensity)
{
    UnshareLightData();
    // Limits the value to 0..8. The negated comparison also turns NaN into 0, which a plain "less
    // than 0" test would let through.
    m_LightData->m_Intensity = !(intensity >= 0.0f) ? 0.0f : (intensity > 8.0f ? 8.0f : intensity);
    Precalc();
}

void Light::SetShadowType(int type)
{
    UnshareLightData();
    m_LightData->m_Shadows.m_Type = type;
}

void Light::SetBakedIndex(int index)
{
    // Tested before the unshare, so setting the same index does not copy a shared record.
    if (m_LightData->m_BakedIndex == index)
        return;
    UnshareLightData();
    m_LightData->m_BakedIndex = index;
}

void Light::SetFlare(FlareRef flare)
{
    if (flare.GetInstanceID() == m_Flare.GetInstanceID())
        return;
    m_Flare = flare;
    // An inactive or disabled light only stores the reference; AddToManager sets the flare up
    // later.
    if (GetEnabled() && IsActive())
        SetupFlare();
}

void Light::SetCookie(Texture* texture)
{
    const int id = texture != nullptr ? texture->GetInstanceID() : 0;
    Texture* current = m_LightData->m_Cookie;
    if (current != nullptr && current->GetInstanceID() == id)
        return;
    UnshareLightData();
    m_LightData->m_Cookie = PPtr<Texture>(id);
    // The new cookie is checked against the other settings before Precalc derives values from
    // them.
    CheckConsistency();
    Precalc();
}

template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(7);
    // Every read, and a remapping pass that writes references back, changes the record.
    if (TransferWritesIntoObject(transfer))
        UnshareLightData();
    // Taken after the unshare, which may have replaced the record.
    SharedLightData& d = *m_LightData;
    transfer.Transfer(d.m_Type, "m_Type", kLightAnimatableFlag);
    transfer.Transfer(d.m_Color, "m_Color", kLightColorFlags);
    transfer.Transfer(d.m_Intensity, "m_Intensity");
    transfer.Transfer(d.m_Range, "m_Range", kLightAnimatableFlag);
    transfer.Transfer(d.m_SpotAngle, "m_SpotAngle", kLightAnimatableFlag);
    transfer.Transfer(d.m_CookieSize, "m_CookieSize");
    // Up to version 2 the cookie size is derived from the spot angle, which must therefore be read
    // first: an angle of 30 gives 60.
    if (transfer.IsVersionSmallerOrEqual(2))
        d.m_CookieSize = d.m_SpotAngle * 2.0f;
    transfer.Transfer(d.m_Shadows, "m_Shadows");
    transfer.Transfer(d.m_Cookie, "m_Cookie");
    transfer.Transfer(d.m_DrawHalo, "m_DrawHalo", kLightAnimatableFlag);
    transfer.Align();
    if (transfer.IsVersionSmallerOrEqual(6))
    {
        // Up to version 6 only a flag was stored, not an index. Both results are negative, so
        // GetLightmapModeForRender treats such a light as realtime, unless it is an area light,
        // until an index of 0 or more is set.
        bool actuallyLightmapped = d.m_BakedIndex >= 0;
        transfer.Transfer(actuallyLightmapped, "m_ActuallyLightmapped");
        d.m_BakedIndex = actuallyLightmapped ? -1 : -2;
    }
    else
        transfer.Transfer(d.m_BakedIndex, "m_BakedIndex", kLightBakedIndexFlags);
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(d.m_RenderMode, "m_RenderMode");
    LightCullingMaskField cullingMask = {d.m_CullingMask};
    transfer.Transfer(cullingMask, "m_CullingMask");
    transfer.Transfer(d.m_Lightmapping, "m_Lightmapping");
    LightAreaSizeField areaSize = {d.m_AreaSize};
    transfer.Transfer(areaSize, "m_AreaSize", kLightAreaSizeFlags);
    transfer.Transfer(m_BounceIntensity, "m_BounceIntensity");
    if (transfer.IsVersionSmallerOrEqual(5))
    {
        // Up to version 5 the intensity is doubled, so 1 becomes 2, and in linear colour space the
        // doubled value is then converted to gamma. The order matters because the conversion is
        // not linear.
        d.m_Intensity *= 2.0f;
        if (GetActiveColorSpace() == kLinearColorSpace)
            d.m_Intensity = LinearToGammaSpace(d.m_Intensity);
    }
}

// The order of the tests decides: an area light is baked only, whatever its index. For other types
// a negative index means realtime, and m_Lightmapping counts only from index 0 up.
int GetLightmapModeForRender(const Light& light)
{
    const SharedLightData& data = light.GetLightData();
    if (data.m_Type == kLightArea)
        return kLightmapModeBakedOnly;
    if (data.m_BakedIndex < 0)
        return kLightmapModeRealtime;
    if (data.m_Lightmapping == kLightmappingRealtimeOnly)
        return kLightmapModeBakedIndirect;
    return kLightmapModeBakedOnly;
}

void LightManager::InitializeClass()
{
    if (gLightManager == nullptr)
        gLightManager = OSTRA_NEW(LightManager, kMemDefault)();
}

void LightManager::CleanupClass()
{
    OSTRA_DELETE(gLightManager, kMemDefault);
    gLightManager = nullptr;
}

void LightManager::AddLight(Light* light)
{
    // The list links the light object itself and does not own it, so a light has to leave the list
    // before it is destroyed.
    m_Lights.push_back(*light);
}

void LightManager::RemoveLight(Light* light)
{
    light->RemoveFromList();
}

std::vector<Light*> LightManager::GetLights(int type, int layer) const
{
    std::vector<Light*> lights;
    // Keeps the shift below defined; a layer outside 0..31 yields an empty result.
    if (layer < 0 || layer >= 32)
        return lights;
    for (LightList::iterator it = const_cast<LightList&>(m_Lights).begin(); it != const_cast<LightList&>(m_Lights).end(); ++it)
    {
        const SharedLightData& data = it->GetLightData();
        // Needs the exact type and the layer's bit in the culling mask; layer 5 tests 0x20.
        if (data.m_Type == type && (data.m_CullingMask & (1u << layer)) != 0)
            lights.push_back(&*it);
    }
    return lights;
}

LightManager* GetLightManagerPtr()
{
    return gLightManager;
}

// Dereferences without a test, so it may be called only between InitializeClass and CleanupClass;
// elsewhere use GetLightManagerPtr and check for null.
LightManager& GetLightManager()
{
    return *gLightManager;
}

void RegisterClass_Light()
{
    RegisterInitializeClassCallback(Light::GetClassIDStatic(), &Light::RegisterClass, &Light::InitializeClass, nullptr,
                                    &Light::CleanupClass);
}
