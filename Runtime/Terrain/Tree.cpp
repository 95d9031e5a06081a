#include "Runtime/Terrain/Tree.h"

#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Terrain/WindZone.h"

IMPLEMENT_OBJECT_SERIALIZE(Tree)

namespace TreeComponentDetail
{
struct TreeWindNames
{
    ZazovoDor::KeptPropertyName wind{"_Wind"}, windQuality{"_WindQuality"};
};

const TreeWindNames& Names()
{
    static const TreeWindNames names;
    return names;
}

Renderer* RendererOf(const Tree& tree)
{
    GameObject* go = tree.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Renderer>() : nullptr;
}
} // namespace TreeComponentDetail

Tree::Tree(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_LastWindUpdateTime(-1.0f), m_LocalWind(nullptr)
{
}

Tree::~Tree()
{
    // The private wind belongs to the manager's pool; a tree destroyed without its game object's
    // clean-up still hands it back.
    if (SpeedTreeWindManager* manager = SpeedTreeWindManager::GetInstance())
        manager->DeleteLocalWind(m_LocalWind);
    m_LocalWind = nullptr;
}

template<class TransferFunction>
void Tree::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SpeedTreeWindAsset, "m_SpeedTreeWindAsset");
}

void Tree::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnWillRenderObject,
                                       [](Object* receiver, int, MessageData&) { static_cast<Tree*>(receiver)->OnWillRenderObject(); }, 0);
}

int32_t Tree::CalculateSupportedMessages()
{
    return kHasOnWillRenderObject;
}

void Tree::WillDestroyComponent()
{
    if (Renderer* renderer = TreeComponentDetail::RendererOf(*this))
        if (renderer->GetClassID() == kClassID_MeshRenderer)
            renderer->ClearCustomProperties();
    if (SpeedTreeWindManager* manager = SpeedTreeWindManager::GetInstance())
        manager->DeleteLocalWind(m_LocalWind);
    m_LocalWind = nullptr;
    Super::WillDestroyComponent();
}

void Tree::OnWillRenderObject()
{
    Renderer* renderer = TreeComponentDetail::RendererOf(*this);
    if (renderer == nullptr)
        return;
    if (SpeedTreeWindAsset* asset = m_SpeedTreeWindAsset)
    {
        ComputeSpeedTreeWindProperties(*asset);
        return;
    }
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    Vector4f wind = WindManager::GetInstance().ComputeWindForce(bounds);
    ShaderPropertySheet* sheet = renderer->GetCustomPropertiesRememberToUpdateHash();
    if (sheet == nullptr)
        return;
    sheet->Clear(true);
    if (wind.x != 0.0f || wind.y != 0.0f || wind.z != 0.0f || wind.w != 0.0f)
        if (Transform* t = static_cast<Transform*>(GetGameObject()->QueryComponentTransform()))
        {
            const Vector3f local = t->InverseTransformDirection(Vector3f(wind.x, wind.y, wind.z));
            wind = Vector4f(local, wind.w);
        }
    sheet->SetVector(TreeComponentDetail::Names().wind, wind);
    sheet->ComputeHash();
}

bool Tree::ComputeSpeedTreeWindProperties(const SpeedTreeWindAsset& asset)
{
    Renderer* renderer = TreeComponentDetail::RendererOf(*this);
    SpeedTreeWindManager* manager = SpeedTreeWindManager::GetInstance();
    if (renderer == nullptr || manager == nullptr)
        return false;
    // Materials without a wind quality draw no wind: their renderer keeps no wind values.
    Material* material = renderer->GetMaterialCount() > 0 ? (Material*)renderer->GetMaterial(0) : nullptr;
    const ShaderPropertySheet::FastPropertyName& quality = TreeComponentDetail::Names().windQuality;
    if (material == nullptr || !material->HasProperty(quality) || material->GetFloat(quality) == 0.0f)
    {
        m_LastWindUpdateTime = -1.0f;
        renderer->ClearCustomProperties();
        return false;
    }
    const bool billboard = renderer->GetClassID() == kClassID_BillboardRenderer;
    ShaderPropertySheet* sheet = renderer->GetCustomPropertiesRememberToUpdateHash();
    if (sheet == nullptr)
        return false;
    const float now = manager->GetCurrentTime();
    if (now != m_LastWindUpdateTime)
    {
        AABB bounds;
        renderer->GetWorldAABB(bounds);
        SpeedTreeWind* wind = manager->TickWind(m_WindTimes, m_LocalWind, bounds, asset);
        SpeedTreeWindManager::PrepareWindProperties(*sheet, billboard);
        SpeedTreeWindManager::FillWindProperties(*sheet, billboard, wind, m_WindTimes);
        m_LastWindUpdateTime = now;
    }
    return sheet->GetTypeCount(ShaderPropertySheet::kShaderPropFloat) > 0 &&
           sheet->GetFloat(sheet->GetPropertyOffset(sheet->GetTypeBegin(ShaderPropertySheet::kShaderPropFloat))) == 1.0f;
}

void RegisterClass_Tree()
{
    RegisterInitializeClassCallback(Tree::GetClassIDStatic(), &Tree::RegisterClass, &Tree::InitializeClass, nullptr, nullptr);
}
