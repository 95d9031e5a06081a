#include "Runtime/Lighting/Flares/Flare.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Lighting/Flares/FlareManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Textures/Texture.h"

IMPLEMENT_OBJECT_SERIALIZE(Flare)
IMPLEMENT_OBJECT_SERIALIZE(LensFlare)
IMPLEMENT_OBJECT_SERIALIZE(FlareLayer)

namespace
{
const TransferMetaFlags kFlareAnimatableFlag = (TransferMetaFlags)0x800;
const uint32_t kDefaultIgnoreLayers = 6; // layers 1 and 2

void LensFlareTransformChangedHandler(Object* receiver, int, MessageData&)
{
    static_cast<LensFlare*>(receiver)->TransformChanged();
}
} // namespace

// ---- Flare -------------------------------------------------------------------------------------

template<class TransferFunction>
void Flare::FlareElement::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ImageIndex, "m_ImageIndex", kFlareAnimatableFlag);
    transfer.Transfer(m_Position, "m_Position", kFlareAnimatableFlag);
    transfer.Transfer(m_Size, "m_Size", kFlareAnimatableFlag);
    transfer.Transfer(m_Color, "m_Color", kFlareAnimatableFlag);
    transfer.Transfer(m_UseLightColor, "m_UseLightColor");
    transfer.Transfer(m_Rotate, "m_Rotate");
    transfer.Transfer(m_Zoom, "m_Zoom");
    transfer.Transfer(m_Fade, "m_Fade");
}

Flare::Flare(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_TextureLayout(0), m_Elements(label), m_UseFog(true)
{
}

Flare::~Flare()
{
    ThreadedCleanup();
}

void Flare::Reset()
{
    NamedObject::Reset();
    m_TextureLayout = 0;
    m_UseFog = true;
    m_Elements.clear();
    m_Elements.push_back(FlareElement());
}

template<class TransferFunction>
void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture", kFlareAnimatableFlag);
    transfer.Transfer(m_TextureLayout, "m_TextureLayout", kFlareAnimatableFlag);
    transfer.Transfer(m_Elements, "m_Elements", kFlareAnimatableFlag);
    transfer.Transfer(m_UseFog, "m_UseFog");
    transfer.Align();
}

void RegisterClass_Flare()
{
    RegisterInitializeClassCallback(Flare::GetClassIDStatic(), &Flare::RegisterClass, nullptr, nullptr, nullptr);
}

// ---- LensFlare ---------------------------------------------------------------------------------

LensFlare::LensFlare(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Color(1.0f, 1.0f, 1.0f, 0.0f), m_Brightness(1.0f), m_FadeSpeed(3.0f), m_Directional(false),
      m_Handle(-1)
{
    m_IgnoreLayers.m_Bits = kDefaultIgnoreLayers;
}

LensFlare::~LensFlare()
{
    ThreadedCleanup();
}

void LensFlare::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kTransformChanged, &LensFlareTransformChangedHandler, kMessageParameterInt);
}

void LensFlare::Reset()
{
    Behaviour::Reset();
    m_Flare = PPtr<Flare>();
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f);
    m_Brightness = 1.0f;
    m_FadeSpeed = 3.0f;
    m_IgnoreLayers.m_Bits = kDefaultIgnoreLayers;
    m_Directional = false;
}

void LensFlare::UpdateFlare()
{
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? static_cast<Transform*>(go->QueryComponentTransform()) : nullptr;
    if (go == nullptr || transform == nullptr || m_Handle < 0)
        return;
    const Vector3f position = m_Directional ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : transform->GetPosition();
    const uint32_t layerMask = go->GetLayer() < 32 ? 1u << go->GetLayer() : 0u;
    Flare* flare = m_Flare;
    GetFlareManager().UpdateFlare(m_Handle, flare, position, m_Directional, m_Brightness, m_Color, m_FadeSpeed, layerMask,
                                  m_IgnoreLayers.m_Bits);
}

void LensFlare::AddToManager()
{
    m_Handle = GetFlareManager().AddFlare();
    UpdateFlare();
}

void LensFlare::RemoveFromManager()
{
    if (FlareManager* manager = GetFlareManagerPtr())
        if (m_Handle >= 0)
            manager->DeleteFlare(m_Handle);
    m_Handle = -1;
}

void LensFlare::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeFromLoad(mode);
    if (m_Handle >= 0 && (mode & 1) == 0)
        UpdateFlare();
}

void LensFlare::TransformChanged()
{
    if (m_Handle >= 0)
        UpdateFlare();
}

void LensFlare::SetFlare(Flare* flare)
{
    m_Flare = PPtr<Flare>(flare != nullptr ? flare->GetInstanceID() : 0);
    if (m_Handle >= 0)
        UpdateFlare();
}

void LensFlare::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    if (m_Handle >= 0)
        UpdateFlare();
}

void LensFlare::SetBrightness(float brightness)
{
    m_Brightness = brightness;
    if (m_Handle >= 0)
        UpdateFlare();
}

void LensFlare::SetFadeSpeed(float speed)
{
    m_FadeSpeed = speed;
    if (m_Handle >= 0)
        UpdateFlare();
}

template<class TransferFunction>
void LensFlare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Flare, "m_Flare", kFlareAnimatableFlag);
    transfer.Transfer(m_Color, "m_Color", kFlareAnimatableFlag);
    transfer.Transfer(m_Brightness, "m_Brightness");
    transfer.Transfer(m_FadeSpeed, "m_FadeSpeed");
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
    transfer.Transfer(m_Directional, "m_Directional");
    transfer.Align();
}

void RegisterClass_LensFlare()
{
    RegisterInitializeClassCallback(LensFlare::GetClassIDStatic(), &LensFlare::RegisterClass, &LensFlare::InitializeClass,
                                    nullptr, &LensFlare::CleanupClass);
}

// ---- FlareLayer --------------------------------------------------------------------------------

Camera* FlareLayer::CameraOfGameObject() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<Camera*>(go->QueryComponentExactTypeImplementation(kClassID_Camera)) : nullptr;
}

void FlareLayer::AddToManager()
{
    if (Camera* camera = CameraOfGameObject())
        GetFlareManager().AddCamera(*camera);
}

void FlareLayer::RemoveFromManager()
{
    FlareManager* manager = GetFlareManagerPtr();
    Camera* camera = CameraOfGameObject();
    if (manager != nullptr && camera != nullptr)
        manager->RemoveCamera(*camera);
}

void RegisterClass_FlareLayer()
{
    RegisterInitializeClassCallback(FlareLayer::GetClassIDStatic(), &FlareLayer::RegisterClass, nullptr, nullptr, nullptr);
}
