#pragma once
// Lens flares: `Flare`, the asset of camera-facing quads (its elements) and the texture atlas they take
// their images from; `LensFlare`, the component that places one flare at its game object (or in a
// direction, for a sun); `FlareLayer`, the camera component that makes its camera draw flares. All
// three register with the flare manager, which tests visibility, fades and draws.
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Lighting/LightingTransfer.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Camera;
class Texture;

class Flare : public NamedObject
{
    DECLARE_OBJECT_CLASS(Flare, NamedObject, kClassID_Flare, false, false)

public:
    struct FlareElement
    {
        uint32_t m_ImageIndex = 0;
        float m_Position = 0.0f; // 0 at the flare, 1 at the view centre, 2 mirrored beyond it
        float m_Size = 0.5f;
        ColorRGBAf m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f);
        bool m_UseLightColor = true;
        bool m_Rotate = false;
        bool m_Zoom = true;
        bool m_Fade = true;

        static const char* GetTypeString() { return "FlareElement"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    Flare(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Flare() override;
    void ThreadedCleanup() {}
    void Reset() override;

    PPtr<Texture> GetTexture() const { return m_FlareTexture; }
    void SetTexture(PPtr<Texture> texture) { m_FlareTexture = texture; }
    int GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int layout) { m_TextureLayout = layout; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool useFog) { m_UseFog = useFog; }
    const dynamic_array<FlareElement>& GetElements() const { return m_Elements; }
    dynamic_array<FlareElement>& GetElements() { return m_Elements; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    PPtr<Texture> m_FlareTexture;
    int32_t m_TextureLayout;
    dynamic_array<FlareElement> m_Elements;
    bool m_UseFog;
};

class LensFlare : public Behaviour
{
    DECLARE_OBJECT_CLASS(LensFlare, Behaviour, kClassID_LensFlare, false, false)

public:
    LensFlare(MemLabelIdentifier label, ObjectCreationMode mode);
    ~LensFlare() override;
    void ThreadedCleanup() {}

    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void TransformChanged();
    void UpdateFlare();

    PPtr<Flare> GetFlare() const { return m_Flare; }
    void SetFlare(Flare* flare);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    float GetBrightness() const { return m_Brightness; }
    void SetBrightness(float brightness);
    float GetFadeSpeed() const { return m_FadeSpeed; }
    void SetFadeSpeed(float speed);
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    void SetIgnoreLayers(uint32_t layers) { m_IgnoreLayers.m_Bits = layers; }
    bool GetDirectional() const { return m_Directional; }
    void SetDirectional(bool directional) { m_Directional = directional; }
    int GetHandle() const { return m_Handle; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    PPtr<Flare> m_Flare;
    ColorRGBAf m_Color;
    float m_Brightness;
    float m_FadeSpeed;
    StoredLayerMask m_IgnoreLayers;
    bool m_Directional;
    int32_t m_Handle; // -1: not registered
};

class FlareLayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(FlareLayer, Behaviour, kClassID_FlareLayer, false, false)

public:
    FlareLayer(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~FlareLayer() override {}
    void ThreadedCleanup() {}
    void AddToManager() override;
    void RemoveFromManager() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }

private:
    Camera* CameraOfGameObject() const;
};

void RegisterClass_Flare();
void RegisterClass_LensFlare();
void RegisterClass_FlareLayer();
