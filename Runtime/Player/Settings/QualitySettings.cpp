/*
 * Keeps the list of graphics quality levels and the index of the selected one, and pushes the
 * selected level's values to textures, the LOD manager, the screen and a VR device. Loading fills
 * the list through Transfer, which also upgrades older data, and AwakeFromLoad then replaces the
 * stored index with the player's saved preference and applies it. Changes go through ApplySettings
 * for cheap state and ApplyExpensiveSettings for what needs a new video mode. CheckConsistency
 * brings values into range and guarantees at least one level. Setters edit the selected level in
 * place.
 */
#include "Runtime/Player/Settings/QualitySettings.h"

#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/VRDeviceInterface.h"

#include <cmath>

#include "Runtime/Camera/LOD/LODGroupManager.h"
#include "Runtime/ObjectModel/Managers/GameManagerTransfer.h"
#include "Runtime/Player/Prefs/PlayerPrefs.h"
#include "Runtime/Player/Screen/ScreenManager.h"
#include "Runtime/Textures/Texture.h"

IMPLEMENT_MANAGER_SERIALIZE(QualitySettings)

namespace
{
// Preference key that SetCurrentIndex writes and AwakeFromLoad reads; changing the text would lose
// choices that players have already saved.
const char* const kQualityPreference = "OstraGraphicsQuality";
const int kFieldFlag = 1 << 11;
const int kVector3Flag = 1 << 21;

// For other transfer types the answer is a plain true. The non-template overload below wins for
// SafeBinaryRead, where a field can be absent from the data and the reader has to be asked.
template<class TransferFunction>
bool DidReadLastField(TransferFunction&)
{
    return true;
}
bool DidReadLastField(SafeBinaryRead& transfer)
{
    return transfer.DidReadLastProperty();
}

template<class T>
T Clamp(T value, T low, T high)
{
    return value < low ? low : (value > high ? high : value);
}

// Brings an index into 0 to count - 1, so 9 with 6 levels gives 5 and -1 gives 0. An empty list
// also gives 0, which is not a valid element there, so callers that index must test for empty
// first.
int ClampIndex(int index, int count)
{
    if (index < 0 || count <= 0)
        return 0;
    return index > count - 1 ? count - 1 : index;
}

// Rounds down to a supported sample count of 0, 2, 4 or 8: 1 becomes 0, 3 becomes 2, 7 becomes 4
// and 16 becomes 8.
int ValidAntiAliasing(int value)
{
    if (value <= 1)
        return 0;
    if (value <= 3)
        return 2;
    if (value <= 7)
        return 4;
    return 8;
}

// Leaves only 1, 2 or 4 cascades: 0 and negatives become 1, 3 drops to 2, and anything above 4
// becomes 4.
int ValidCascades(int value)
{
    if (value <= 0)
        return 1;
    if (value == 3)
        return 2;
    return value >= 4 ? 4 : value;
}

// The member's own name becomes the stored field name, so renaming a member listed through this
// macro also changes the data format.
#define QUALITY_FIELD(field) transfer.Transfer(field, #field, (TransferMetaFlags)kFieldFlag)
} // namespace

// These strings are also the record names looked up in data of version 3 and older, so they must
// keep their spelling and order.
const char* const QualitySettings::kDefaultLevelNames[kDefaultLevelCount] = {"Fastest", "Fast",      "Simple",
                                                                             "Good",    "Beautiful", "Fantastic"};

// The splits are cumulative fractions, 1/15, 3/15 and 7/15. The four cascades thus cover 1, 2, 4
// and 8 fifteenths of the shadow distance, each twice as long as the one before.
QualitySetting::QualitySetting() : name("Fastest")
{
    shadowCascade4Split.x = 1.0f / 15.0f;
    shadowCascade4Split.y = 0.2f;
    shadowCascade4Split.z = 7.0f / 15.0f;
}

template<class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    QUALITY_FIELD(name);
    QUALITY_FIELD(pixelLightCount);
    QUALITY_FIELD(shadows);
    QUALITY_FIELD(shadowResolution);
    QUALITY_FIELD(shadowProjection);
    QUALITY_FIELD(shadowCascades);
    QUALITY_FIELD(shadowDistance);
    QUALITY_FIELD(shadowNearPlaneOffset);
    QUALITY_FIELD(shadowCascade2Split);
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split", (TransferMetaFlags)(kFieldFlag | kVector3Flag));
    QUALITY_FIELD(blendWeights);
    QUALITY_FIELD(textureQuality);
    QUALITY_FIELD(anisotropicTextures);
    QUALITY_FIELD(antiAliasing);
    QUALITY_FIELD(softParticles);
    transfer.Transfer(softVegetation, "softVegetation", (TransferMetaFlags)(kFieldFlag | 1));
    QUALITY_FIELD(realtimeReflectionProbes);
    QUALITY_FIELD(billboardsFaceCameraPosition);
    // Pads after the run of one-byte flags, so that vSyncCount starts on an aligned position in
    // the stream.
    transfer.Align();
    QUALITY_FIELD(vSyncCount);
    QUALITY_FIELD(lodBias);
    QUALITY_FIELD(maximumLODLevel);
    QUALITY_FIELD(particleRaycastBudget);
    QUALITY_FIELD(asyncUploadTimeSlice);
    QUALITY_FIELD(asyncUploadBufferSize);
    transfer.Align();
    // Version 1 had an on/off flag in place of a count: true becomes a vSyncCount of 1, false
    // becomes 0.
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        bool syncToVBL = false;
        transfer.Transfer(syncToVBL, "syncToVBL");
        // Without this test a record that lacks the old flag would have its vSyncCount reset to 0
        // by the local's initial value.
        if (DidReadLastField(transfer))
            vSyncCount = syncToVBL ? 1 : 0;
    }
}

// Builds one of the six built-in levels; an index out of range gives the nearest one. Fields with
// no column in the table, such as shadowProjection and the cascade splits, keep what the
// QualitySetting constructor gave them.
QualitySetting QualitySettings::GetDefaultLevel(int index)
{
    // Rows are filled by position, so a new column must be added at the same place in the struct
    // and in each row. Row order must match kDefaultLevelNames: index 3 is "Good", with 2 pixel
    // lights, shadow distance 40 and LOD bias 1.0.
    static const struct
    {
        int pixelLights, shadows, resolution, cascades;
        float distance;
        int blendWeights, textureQuality, anisotropic, antiAliasing;
        bool softParticles, softVegetation, probes, billboards;
        int vSync;
        float lodBias;
        int raycastBudget;
    } kLevels[kDefaultLevelCount] = {
        {0, 0, 0, 1, 15, 1, 1, 0, 0, false, false, false, false, 0, 0.3f, 4},
        {0, 0, 0, 1, 20, 2, 0, 0, 0, false, false, false, false, 0, 0.4f, 16},
        {1, 1, 0, 1, 20, 2, 0, 1, 0, false, false, false, false, 1, 0.7f, 64},
        {2, 2, 1, 2, 40, 2, 0, 1, 0, false, true, true, true, 1, 1.0f, 256},
        {3, 2, 2, 2, 70, 4, 0, 2, 2, true, true, true, true, 1, 1.5f, 1024},
        {4, 2, 2, 4, 150, 4, 0, 2, 2, true, true, true, true, 1, 2.0f, 4096},
    };
    const auto& l = kLevels[ClampIndex(index, kDefaultLevelCount)];
    QualitySetting level;
    level.name = core::string(kDefaultLevelNames[ClampIndex(index, kDefaultLevelCount)]);
    level.pixelLightCount = l.pixelLights;
    level.shadows = l.shadows;
    level.shadowResolution = l.resolution;
    level.shadowCascades = l.cascades;
    level.shadowDistance = l.distance;
    level.blendWeights = l.blendWeights;
    level.textureQuality = l.textureQuality;
    level.anisotropicTextures = l.anisotropic;
    level.antiAliasing = l.antiAliasing;
    level.softParticles = l.softParticles;
    level.softVegetation = l.softVegetation;
    level.realtimeReflectionProbes = l.probes;
    level.billboardsFaceCameraPosition = l.billboards;
    level.vSyncCount = l.vSync;
    level.lodBias = l.lodBias;
    level.particleRaycastBudget = l.raycastBudget;
    return level;
}

// The level list starts empty here and is filled by Reset or Transfer. Index 5 is the last of the
// six built-in levels.
QualitySettings::QualitySettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_CurrentQuality(5), m_StrippedMaximumLODLevel(0)
{
}

QualitySettings::~QualitySettings()
{
    ThreadedCleanup();
}

void QualitySettings::Reset()
{
    Super::Reset();
    m_QualitySettings.clear();
    for (int i = 0; i < kDefaultLevelCount; ++i)
        m_QualitySettings.push_back(GetDefaultLevel(i));
    m_CurrentQuality = 5;
}

// Each version test upgrades one older layout, and the tests overlap: version 2 data takes the
// named records, the shadowProjection override and the per-platform defaults in one pass.
template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", (TransferMetaFlags)kFieldFlag);
    if (transfer.IsVersionSmallerOrEqual(3))
    {
        // Six named records, each read over its default.
        std::vector<QualitySetting> levels;
        for (int i = 0; i < kDefaultLevelCount; ++i)
        {
            // Starting from the built-in level means that a field missing from the old record
            // keeps that level's default. The record is read in place through levels.back(), so
            // the push must come first.
            levels.push_back(GetDefaultLevel(i));
            transfer.Transfer(levels.back(), kDefaultLevelNames[i]);
            if (transfer.IsVersionSmallerOrEqual(2))
                levels.back().shadowProjection = 0;
        }
        m_QualitySettings = levels;
    }
    else
        transfer.Transfer(m_QualitySettings, "m_QualitySettings", (TransferMetaFlags)kFieldFlag);
    // Up to version 4 the choice was stored once per platform. The four values are read in order,
    // but the mobile one becomes the current index, replacing the m_CurrentQuality read above; it
    // is 2 when the data has none.
    if (transfer.IsVersionSmallerOrEqual(4))
    {
        int32_t standalone = 3, webPlayer = 3, mobile = 2, editor = 0;
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
        transfer.Transfer(webPlayer, "m_DefaultWebPlayerQuality");
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
        transfer.Transfer(editor, "m_EditorQuality");
        m_CurrentQuality = mobile;
        // Names are assigned by position, which fits only a list of exactly six levels; a list of
        // another length keeps its stored names.
        if (m_QualitySettings.size() == (size_t)kDefaultLevelCount)
            for (int i = 0; i < kDefaultLevelCount; ++i)
                m_QualitySettings[i].name = core::string(kDefaultLevelNames[i]);
    }
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}

// Gives a usable level even before loading: with an empty list it returns a shared "Good" level,
// built on first use. Otherwise the reference points into the vector and is valid only until the
// list is rebuilt.
const QualitySetting& QualitySettings::GetCurrent() const
{
    if (m_QualitySettings.empty())
    {
        static const QualitySetting good = GetDefaultLevel(3);
        return good;
    }
    return m_QualitySettings[ClampIndex(m_CurrentQuality, (int)m_QualitySettings.size())];
}

// Returns null for an empty list rather than the fallback of GetCurrent, so that setters cannot
// write to the shared default.
QualitySetting* QualitySettings::Current()
{
    if (m_QualitySettings.empty())
        return nullptr;
    return &m_QualitySettings[ClampIndex(m_CurrentQuality, (int)m_QualitySettings.size())];
}

// Repairs loaded or newly set values in place. The LOD bias test is a negated comparison, so NaN
// becomes 0 just as a negative bias does.
void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(GetDefaultLevel(3));
    for (QualitySetting& l : m_QualitySettings)
    {
        if (l.pixelLightCount < 0)
            l.pixelLightCount = 0;
        l.shadows = Clamp(l.shadows, 0, 2);
        l.shadowResolution = Clamp(l.shadowResolution, 0, 3);
        l.shadowProjection = Clamp(l.shadowProjection, 0, 1);
        l.shadowCascades = ValidCascades(l.shadowCascades);
        l.antiAliasing = ValidAntiAliasing(l.antiAliasing);
        if (l.shadowDistance < 0)
            l.shadowDistance = 0;
        if (l.shadowNearPlaneOffset < 0)
            l.shadowNearPlaneOffset = 0;
        // Allowed weights are 1, 2 and 4; a 3 survives the clamp and is then lowered to 2.
        l.blendWeights = Clamp(l.blendWeights, 1, 4);
        if (l.blendWeights == 3)
            l.blendWeights = 2;
        l.textureQuality = Clamp(l.textureQuality, 0, 10);
        l.anisotropicTextures = Clamp(l.anisotropicTextures, 0, 2);
        l.vSyncCount = Clamp(l.vSyncCount, 0, 2);
        // Kept as stored data has it; LOD code must not divide by this bias.
        if (!(l.lodBias > 0))
            l.lodBias = 0;
        l.maximumLODLevel = Clamp(l.maximumLODLevel, 0, 7);
    }
    // Comes last because the list may just have gained its first level.
    m_CurrentQuality = ClampIndex(m_CurrentQuality, (int)m_QualitySettings.size());
}

void QualitySettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The loaded index serves as the default when no preference was saved. A saved index can
    // exceed the present list, for instance 5 with only three levels, and is then clamped to 2.
    const int stored = PlayerPrefs::GetInt(kQualityPreference, m_CurrentQuality);
    m_CurrentQuality = ClampIndex(stored, (int)m_QualitySettings.size());
    ApplySettings(-1, false);
}

// Pushes the selected level to the systems that use it. A previousIndex of -1 means there is no
// earlier level to compare with, which rules out the expensive step whatever applyExpensive says.
void QualitySettings::ApplySettings(int previousIndex, bool applyExpensive)
{
    const QualitySetting& level = GetCurrent();
    m_AppliedAnisotropic = level.anisotropicTextures;
    m_AppliedTextureLimit = level.textureQuality;
    Texture::SetAnisoLimit((Texture::AnisotropicFiltering)level.anisotropicTextures);
    Texture::SetMasterTextureLimit(level.textureQuality, true);
    m_AppliedLODBias = level.lodBias;
    int maximumLOD = level.maximumLODLevel;
    // While the world is playing the larger of the two limits wins: a level asking for 0 with a
    // stripped value of 2 applies 2.
    if (IsWorldPlaying() && m_StrippedMaximumLODLevel > maximumLOD)
        maximumLOD = m_StrippedMaximumLODLevel;
    m_AppliedMaximumLODLevel = maximumLOD;
    if (LODGroupManager* lodGroups = GetLODGroupManagerPtr())
    {
        lodGroups->SetLODBias(level.lodBias);
        lodGroups->SetMaximumLODLevel(maximumLOD);
    }

    // The video mode is renewed only if antialiasing or vertical sync really differs between the
    // two levels, since other fields do not need it.
    if (applyExpensive && previousIndex >= 0 && previousIndex < (int)m_QualitySettings.size())
    {
        const QualitySetting& previous = m_QualitySettings[previousIndex];
        if (previous.antiAliasing != level.antiAliasing || previous.vSyncCount != level.vSyncCount)
            ApplyExpensiveSettings();
    }
}

void QualitySettings::ApplyExpensiveSettings()
{
    // The back buffer's multisampling and the swap interval change only with a new video mode: the
    // screen takes its resolution again between frames. A VR device re-creates its eye textures.
    ++m_ExpensiveApplyCount;
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->ReapplyRequestedResolution();
    if (IVRDevice* vr = GetIVRDevice())
        vr->ApplyExpensiveQualitySettings();
}

// The old index has to be saved before it is overwritten, because ApplySettings compares both
// levels. The clamped index goes to the preferences, where the next AwakeFromLoad finds it.
void QualitySettings::SetCurrentIndex(int index, bool applyExpensive)
{
    const int previous = m_CurrentQuality;
    m_CurrentQuality = ClampIndex(index, (int)m_QualitySettings.size());
    PlayerPrefs::SetInt(kQualityPreference, m_CurrentQuality);
    ApplySettings(previous, applyExpensive);
}

// Selects the first level whose name matches exactly, including case; with no match it returns
// false and changes nothing.
bool QualitySettings::SetCurrent(const std::string& name, bool applyExpensive)
{
    for (size_t i = 0; i < m_QualitySettings.size(); ++i)
    {
        const core::string& levelName = m_QualitySettings[i].name;
        // The size test must come first, as std::equal takes its length from name alone and could
        // otherwise read past the end of levelName.
        if (levelName.size() == name.size() && std::equal(name.begin(), name.end(), levelName.data()))
        {
            SetCurrentIndex((int)i, applyExpensive);
            return true;
        }
    }
    return false;
}

// Names come in list order, so a position in the result is the index SetCurrentIndex expects.
std::vector<std::string> QualitySettings::GetQualitySettingsNames() const
{
    std::vector<std::string> names;
    for (const QualitySetting& level : m_QualitySettings)
        names.push_back(std::string(level.name.data(), level.name.size()));
    return names;
}

// The field is a reference into the level list. It stays valid across CheckConsistency, which adds
// a level only to an empty list. That call also limits the raw value before ApplySettings uses it.
template<class T>
void QualitySettings::SetCheapChanged(T& field, T value)
{
    if (field == value)
        return;
    field = value;
    CheckConsistency();
    ApplySettings(-1, false);
}

// Same steps as SetCheapChanged, but it goes straight to the video mode change and does not
// reapply texture or LOD state.
template<class T>
void QualitySettings::SetExpensiveChanged(T& field, T value)
{
    if (field == value)
        return;
    field = value;
    CheckConsistency();
    ApplyExpensiveSettings();
}

// The expression sees the selected level as "level" and the argument as "value"; with no levels
// loaded the setter does nothing.
#define QUALITY_SET(Setter, Type, expression)      \
    void QualitySettings::Setter(Type value)       \
    {                                              \
        if (QualitySetting* level = Current())     \
            expression;                            \
    }

// Setters that only assign do not run CheckConsistency, so range limits are written inline:
// SetShadowCascades(3) stores 2. Those using SetCheapChanged or SetExpensiveChanged leave limits
// to CheckConsistency. Their int32_t casts make both arguments deduce the same T. The async upload
// ranges are enforced only here.
QUALITY_SET(SetPixelLightCount, int, level->pixelLightCount = value)
QUALITY_SET(SetShadowProjection, int, level->shadowProjection = Clamp(value, 0, 1))
QUALITY_SET(SetShadows, int, level->shadows = Clamp(value, 0, 2))
QUALITY_SET(SetShadowResolution, int, level->shadowResolution = Clamp(value, 0, 3))
QUALITY_SET(SetShadowCascades, int, level->shadowCascades = ValidCascades(value > 4 ? 4 : value))
QUALITY_SET(SetShadowDistance, float, level->shadowDistance = value < 0 ? 0 : value)
QUALITY_SET(SetShadowNearPlaneOffset, float, level->shadowNearPlaneOffset = value < 0 ? 0 : value)
QUALITY_SET(SetShadowCascade2Split, float, level->shadowCascade2Split = Clamp(value, 0.0f, 1.0f))
QUALITY_SET(SetSoftVegetation, bool, level->softVegetation = value)
QUALITY_SET(SetSoftParticles, bool, level->softParticles = value)
QUALITY_SET(SetRealtimeReflectionProbes, bool, level->realtimeReflectionProbes = value)
QUALITY_SET(SetBillboardsFaceCameraPosition, bool, level->billboardsFaceCameraPosition = value)
QUALITY_SET(SetVSyncCount, int, SetExpensiveChanged(level->vSyncCount, (int32_t)value))
QUALITY_SET(SetAntiAliasing, int, SetExpensiveChanged(level->antiAliasing, (int32_t)value))
QUALITY_SET(SetAnisotropicTextures, int, SetCheapChanged(level->anisotropicTextures, (int32_t)value))
QUALITY_SET(SetLODBias, float, SetCheapChanged(level->lodBias, value))
QUALITY_SET(SetMaximumLODLevel, int, SetCheapChanged(level->maximumLODLevel, (int32_t)value))
QUALITY_SET(SetParticleRaycastBudget, int, SetCheapChanged(level->particleRaycastBudget, (int32_t)value))
QUALITY_SET(SetBlendWeights, int, SetCheapChanged(level->blendWeights, (int32_t)value))
QUALITY_SET(SetMasterTextureLimit, int, SetCheapChanged(level->textureQuality, (int32_t)value))
QUALITY_SET(SetAsyncUploadTimeSlice, int, level->asyncUploadTimeSlice = Clamp(value, 1, 33))
QUALITY_SET(SetAsyncUploadBufferSize, int, level->asyncUploadBufferSize = Clamp(value, 2, 512))

void QualitySettings::SetShadowCascade4Split(const Vector3f& value)
{
    if (QualitySetting* level = Current())
    {
        // Components are limited one by one: (-0.1, 0.3, 1.2) is stored as (0, 0.3, 1).
        level->shadowCascade4Split.x = Clamp(value.x, 0.0f, 1.0f);
        level->shadowCascade4Split.y = Clamp(value.y, 0.0f, 1.0f);
        level->shadowCascade4Split.z = Clamp(value.z, 0.0f, 1.0f);
    }
}

void RegisterClass_QualitySettings()
{
    RegisterInitializeClassCallback(QualitySettings::GetClassIDStatic(), &QualitySettings::RegisterClass, nullptr,
                                    nullptr, nullptr);
}

// The context slot yields a plain Object, so its class is checked before the cast; an empty slot
// or another class gives null.
QualitySettings* GetQualitySettingsPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kQualitySettings);
    return manager != nullptr && manager->IsDerivedFrom(QualitySettings::GetClassIDStatic())
               ? static_cast<QualitySettings*>(manager)
               : nullptr;
}

// Requires that the manager is already loaded, since the pointer is dereferenced untested; code
// that may run earlier should use GetQualitySettingsPtr.
QualitySettings& GetQualitySettings()
{
    return *GetQualitySettingsPtr();
}
