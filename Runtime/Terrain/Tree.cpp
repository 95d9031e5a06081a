/*
 * Gives trees their wind values just before they are drawn. A tree without a wind asset gets one
 * force vector, computed over its bounds and written to its renderer's property sheet. A tree with
 * an asset draws on a wind state that matching trees of its LOD group share: whichever of them is
 * rendered first at a given time advances it, and the rest reuse the result. That private wind
 * comes from the wind manager's pool and goes back there when the component is destroyed.
 */
#include "Runtime/Terrain/Tree.h"

#include "Runtime/Camera/LOD/LODGroup.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Sprites/Billboards/BillboardRenderer.h"
#include "Runtime/Terrain/WindZone.h"

IMPLEMENT_OBJECT_SERIALIZE(Tree)

namespace TreeComponentDetail
{
struct TreeWindNames
{
    ZazovoDor::KeptPropertyName wind{"_Wind"}, windQuality{"_WindQuality"};
};

// The function-local static is built on the first call, so the property names aren't created
// during program start-up.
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

// Accepts classes derived from MeshRenderer too, and returns null for other renderers such as
// billboards, so callers can use it as both lookup and type test.
MeshRenderer* MeshRendererOf(const Tree& tree)
{
    Renderer* r = RendererOf(tree);
    return r != nullptr && r->IsDerivedFrom(kClassID_MeshRenderer) ? static_cast<MeshRenderer*>(r) : nullptr;
}

// Every renderer of the group, in the group's order, whose game object's tree has the asset.
template<class Visit>
void ForEachGroupTree(LODGroup& group, const SpeedTreeWindAsset& asset, Visit visit)
{
    // A renderer listed in several LODs is visited once per listing. Both visitors tolerate that:
    // one keeps the first match, the other grows a box.
    for (int k = 0; k < group.GetLODCount(); ++k)
        for (const LODGroup::LODRenderer& entry : group.GetLOD(k).renderers)
        {
            Renderer* r = entry.renderer;
            GameObject* go = r != nullptr ? r->GetGameObjectPtr() : nullptr;
            Tree* tree = go != nullptr ? static_cast<Tree*>(go->QueryComponentExactTypeImplementation(Tree::GetClassIDStatic())) : nullptr;
            if (tree != nullptr && tree->GetSpeedTreeWindAsset().GetInstanceID() == asset.GetInstanceID())
                visit(*r, *tree);
        }
}
} // namespace TreeComponentDetail

// A last update time of -1 means no wind has been computed yet; it differs from any non-negative
// time, so the first render always updates.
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

// The answer doesn't depend on the asset, since trees with and without one both do their work in
// the render callback.
int32_t Tree::CalculateSupportedMessages()
{
    return kHasOnWillRenderObject;
}

void Tree::WillDestroyComponent()
{
    if (Renderer* renderer = TreeComponentDetail::RendererOf(*this))
        if (renderer->GetClassID() == kClassID_MeshRenderer)
        {
            renderer->ClearCustomProperties();
            static_cast<MeshRenderer*>(renderer)->SetWindEnabled(false);
        }
    if (SpeedTreeWindManager* manager = SpeedTreeWindManager::GetInstance())
        manager->DeleteLocalWind(m_LocalWind);
    // Cleared so that the destructor, which runs later, doesn't hand the same wind back a second
    // time.
    m_LocalWind = nullptr;
    Super::WillDestroyComponent();
}

void Tree::OnWillRenderObject()
{
    Renderer* renderer = TreeComponentDetail::RendererOf(*this);
    if (renderer == nullptr)
        return;
    // An asset reference that is unset or no longer resolves gives null here, and the tree falls
    // through to the plain wind force below.
    if (SpeedTreeWindAsset* asset = m_SpeedTreeWindAsset)
    {
        const bool wind = ComputeSpeedTreeWindProperties(*asset);
        // The renderer may have gone in the wind's callbacks: looked up again.
        if (MeshRenderer* mesh = TreeComponentDetail::MeshRendererOf(*this))
            mesh->SetWindEnabled(wind);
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
            // Only the direction moves into the tree's local space; w is carried over unchanged. A
            // zero wind skips the conversion but is still written to the sheet.
            const Vector3f local = t->InverseTransformDirection(Vector3f(wind.x, wind.y, wind.z));
            wind = Vector4f(local, wind.w);
        }
    sheet->SetVector(TreeComponentDetail::Names().wind, wind);
    // The hash has to follow the last write to the sheet, or it would describe the old contents.
    sheet->ComputeHash();
    if (MeshRenderer* mesh = TreeComponentDetail::MeshRendererOf(*this))
        mesh->SetWindEnabled(false);
}

bool Tree::ComputeSpeedTreeWindProperties(const SpeedTreeWindAsset& asset)
{
    Renderer* renderer = TreeComponentDetail::RendererOf(*this);
    SpeedTreeWindManager* manager = SpeedTreeWindManager::GetInstance();
    if (renderer == nullptr || manager == nullptr)
        return false;
    const bool billboard = renderer->GetClassID() == kClassID_BillboardRenderer;
    // Materials without a wind quality draw no wind: their renderer keeps no wind values.
    Material* material = renderer->GetMaterialCount() > 0 ? (Material*)renderer->GetMaterial(0) : nullptr;
    const ShaderPropertySheet::FastPropertyName& quality = TreeComponentDetail::Names().windQuality;
    if (material == nullptr || !material->HasProperty(quality) || material->GetFloat(quality) == 0.0f)
    {
        // The sheet is emptied next, so the time is reset with it. Otherwise a later call at the
        // same time value would skip the update and find no wind values.
        m_LastWindUpdateTime = -1.0f;
        renderer->ClearCustomProperties();
        return false;
    }
    // One wind state per LOD group and wind asset: the first mesh renderer of the group whose tree
    // has the same asset keeps it, the others copy its values.
    Tree* master = this;
    LODGroup* group = renderer->GetLODGroup();
    if (group != nullptr)
    {
        Tree* found = nullptr;
        TreeComponentDetail::ForEachGroupTree(*group, asset, [&](Renderer& r, Tree& tree) {
            if (found == nullptr && r.GetClassID() == kClassID_MeshRenderer)
                found = &tree;
        });
        if (found != nullptr)
            master = found;
    }
    Renderer* masterRenderer = TreeComponentDetail::RendererOf(*master);
    if (masterRenderer == nullptr)
        return false;
    const float now = manager->GetCurrentTime();
    // If B renders first at time 2.0, it ticks A's wind, fills A's sheet and stamps A with 2.0; A
    // then finds the times equal and skips. Testing for inequality also updates when time jumps
    // backwards.
    if (now != master->m_LastWindUpdateTime)
    {
        MinMaxAABB united;
        if (group != nullptr)
            TreeComponentDetail::ForEachGroupTree(*group, asset, [&](Renderer& r, Tree&) {
                AABB b;
                r.GetWorldAABB(b);
                united.Encapsulate(b.GetMin());
                united.Encapsulate(b.GetMax());
            });
        AABB bounds;
        // Without a group nothing was added and the tree's own box is used. Otherwise boxes
        // spanning 0 to 2 and 1 to 5 on an axis give centre 2.5 and extent 2.5.
        if (united.IsValid())
            bounds = AABB(united.GetCenter(), united.GetExtent());
        else
            renderer->GetWorldAABB(bounds);
        SpeedTreeWind* wind = manager->TickWind(master->m_WindTimes, master->m_LocalWind, bounds, asset);
        // True only for a billboard with no mesh to follow. When a billboard updates a mesh
        // master, the full set is written, because other meshes copy from that sheet.
        const bool globalOnly = billboard && master == this;
        if (ShaderPropertySheet* sheet = masterRenderer->GetCustomPropertiesRememberToUpdateHash())
        {
            SpeedTreeWindManager::PrepareWindProperties(*sheet, globalOnly);
            SpeedTreeWindManager::FillWindProperties(*sheet, globalOnly, wind, master->m_WindTimes);
        }
        master->m_LastWindUpdateTime = now;
    }
    const ShaderPropertySheet* shared = masterRenderer->GetCustomProperties();
    if (master != this && shared != nullptr)
    {
        if (renderer->GetClassID() == kClassID_MeshRenderer)
        {
            if (ShaderPropertySheet* own = renderer->GetCustomPropertiesRememberToUpdateHash())
            {
                own->CopyFrom(*shared);
                own->ComputeHash();
            }
        }
        else if (billboard)
        {
            if (ShaderPropertySheet* own = renderer->GetCustomPropertiesRememberToUpdateHash())
            {
                // A billboard takes just the global part of the master's values, whereas a mesh
                // copies the whole sheet.
                SpeedTreeWindManager::FillGlobalWindOnlyPropertiesFrom(*own, *shared);
                own->ComputeHash();
            }
        }
    }
    if (billboard)
        static_cast<BillboardRenderer*>(renderer)->SetWindTime(master->m_WindTimes.times[0]);
    const ShaderPropertySheet* sheet = shared;
    // The first float in the master's sheet decides the result, so this relies on the order in
    // which the properties were laid out. A value of 1.0 gives true; any other value, or a sheet
    // without floats, gives false.
    return sheet != nullptr && sheet->GetTypeCount(ShaderPropertySheet::kShaderPropFloat) > 0 &&
           sheet->GetFloat(sheet->GetPropertyOffset(sheet->GetTypeBegin(ShaderPropertySheet::kShaderPropFloat))) == 1.0f;
}

void RegisterClass_Tree()
{
    RegisterInitializeClassCallback(Tree::GetClassIDStatic(), &Tree::RegisterClass, &Tree::InitializeClass, nullptr, nullptr);
}
