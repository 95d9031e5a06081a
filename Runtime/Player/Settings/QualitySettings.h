#pragma once
// The game's graphics quality levels and the level in effect. Rendering code reads the fields of
// the current level; this manager owns the list, keeps the current index in the player
// preferences ("OstraGraphicsQuality"), validates values and pushes the settings that live
// elsewhere to their owners when the level changes. A global manager in slot 11.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"

// Stored as a "Vector3f" record of "x", "y", "z".
struct QualityVector3
{
    float x = 0, y = 0, z = 0;
    static const char* GetTypeString() { return "Vector3f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

struct QualitySetting
{
    core::string name;
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15;
    float shadowNearPlaneOffset = 2;
    float shadowCascade2Split = 1.0f / 3.0f;
    QualityVector3 shadowCascade4Split;
    int32_t blendWeights = 1;
    int32_t textureQuality = 1;
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    int32_t vSyncCount = 0;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;
    int32_t asyncUploadTimeSlice = 2;
    int32_t asyncUploadBufferSize = 4;

    // The "Fastest" level.
    QualitySetting();

    static const char* GetTypeString() { return "QualitySetting"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class QualitySettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager, 47, false, false)

public:
    enum { kDefaultLevelCount = 6 };
    static const char* const kDefaultLevelNames[kDefaultLevelCount];
    static QualitySetting GetDefaultLevel(int index);

    QualitySettings(MemLabelIdentifier label, ObjectCreationMode mode);
    ~QualitySettings() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;

    // The level in effect; the default "Good" level while the list is still empty.
    const QualitySetting& GetCurrent() const;
    int GetCurrentIndex() const { return m_CurrentQuality; }
    int GetLevelCount() const { return (int)m_QualitySettings.size(); }
    const std::vector<QualitySetting>& GetLevels() const { return m_QualitySettings; }
    std::vector<std::string> GetQualitySettingsNames() const;
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    float GetShadowDistanceForRendering() const { return GetCurrent().shadowDistance; }

    void ApplySettings(int previousIndex, bool applyExpensive);
    void ApplyExpensiveSettings();
    void SetCurrentIndex(int index, bool applyExpensive);
    bool SetCurrent(const std::string& name, bool applyExpensive);

    // What the last ApplySettings handed on: the texture limits and the LOD tuning.
    int GetAppliedAnisotropicTextures() const { return m_AppliedAnisotropic; }
    int GetAppliedMasterTextureLimit() const { return m_AppliedTextureLimit; }
    float GetAppliedLODBias() const { return m_AppliedLODBias; }
    int GetAppliedMaximumLODLevel() const { return m_AppliedMaximumLODLevel; }
    // How often the screen's anti-aliasing and vertical sync were reapplied.
    int GetExpensiveApplyCount() const { return m_ExpensiveApplyCount; }

    // Setters on the current level.
    void SetPixelLightCount(int value);
    void SetShadows(int value); // 0 none, 1 hard only, 2 hard and soft
    void SetShadowProjection(int value);
    void SetShadowResolution(int value);
    void SetShadowCascades(int value);
    void SetShadowDistance(float value);
    void SetShadowDistanceTemporarily(float value) { SetShadowDistance(value); }
    void SetShadowNearPlaneOffset(float value);
    void SetShadowCascade2Split(float value);
    void SetShadowCascade4Split(const Vector3f& value);
    void SetSoftVegetation(bool value);
    void SetSoftParticles(bool value);
    void SetRealtimeReflectionProbes(bool value);
    void SetBillboardsFaceCameraPosition(bool value);
    void SetVSyncCount(int value);
    void SetAntiAliasing(int value);
    void SetAnisotropicTextures(int value);
    void SetLODBias(float value);
    void SetMaximumLODLevel(int value);
    void SetParticleRaycastBudget(int value);
    void SetBlendWeights(int value);
    void SetMasterTextureLimit(int value);
    void SetAsyncUploadTimeSlice(int value);
    void SetAsyncUploadBufferSize(int value);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // Null while the list is empty (before CheckConsistency has repaired it).
    QualitySetting* Current();
    template<class T>
    void SetCheapChanged(T& field, T value);
    template<class T>
    void SetExpensiveChanged(T& field, T value);

    int32_t m_CurrentQuality;
    std::vector<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel;

    int m_AppliedAnisotropic = 0;
    int m_AppliedTextureLimit = 0;
    float m_AppliedLODBias = 1.0f;
    int m_AppliedMaximumLODLevel = 0;
    int m_ExpensiveApplyCount = 0;
};

void RegisterClass_QualitySettings();
QualitySettings& GetQualitySettings();
QualitySettings* GetQualitySettingsPtr();
