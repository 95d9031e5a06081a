/*
 * Keeps the GUI elements in one static set and uses it for drawing and picking. Enabling or
 * disabling an element only appends to a queue; a render first applies that queue, then resolves
 * the references, sorts by local z and draws what the camera's mask admits. HitTest walks the same
 * set without applying the queue and picks the highest z, which is the element drawn last. The set
 * exists only between InitializeClass and CleanupClass, so its users check it for null.
 */
#include "Runtime/Sprites/GUI/GUILayer.h"

#include <algorithm>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Sprites/GUI/GUIElement.h"

IMPLEMENT_OBJECT_SERIALIZE(GUILayer)

GUILayer::Elements* GUILayer::ms_GUIElements = nullptr;

namespace
{
// Layer 2 holds what hit tests ignore.
const int kIgnoreRaycastLayer = 2;

bool LayerInMask(uint32_t layer, uint32_t mask)
{
    // The range test must come first: shifting a 32-bit value by 32 or more is undefined. Layer 5
    // tests the mask against 1 << 5, which is 32.
    return layer < 32 && (mask & (1u << layer)) != 0;
}

float LocalDepth(GUIElement& element)
{
    GameObject* go = element.GetGameObjectPtr();
    Transform* transform = go != nullptr ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr;
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

uint32_t ElementLayer(GUIElement& element)
{
    GameObject* go = element.GetGameObjectPtr();
    return go != nullptr ? go->GetLayer() : 0;
}
} // namespace

GUILayer::GUILayer(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}

GUILayer::~GUILayer() {}

template<class TransferFunction>
void GUILayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

bool SortGUIByDepth(GUIElement* a, GUIElement* b)
{
    return LocalDepth(*a) < LocalDepth(*b);
}

void GUILayer::QueueElementChange(bool add, GUIElement* element)
{
    // Before InitializeClass or after CleanupClass there is no queue, and the change is dropped.
    if (ms_GUIElements != nullptr)
        ms_GUIElements->queue.emplace_back(add, PPtr<GUIElement>(element));
}

void GUILayer::ApplyQueuedChanges()
{
    if (ms_GUIElements == nullptr)
        return;
    // Replayed in the order queued, so the last change to an element wins: add then remove leaves
    // it out. A repeated add or a remove of an absent element changes nothing.
    for (const auto& change : ms_GUIElements->queue)
    {
        if (change.first)
            ms_GUIElements->set.insert(change.second);
        else
            ms_GUIElements->set.erase(change.second);
    }
    ms_GUIElements->queue.clear();
}

void GUILayer::RenderGUILayer()
{
    ApplyQueuedChanges();
    if (ms_GUIElements == nullptr || ms_GUIElements->set.empty())
        return;
    GameObject* go = GetGameObjectPtr();
    Camera* camera = go != nullptr ? go->QueryComponent<Camera>() : nullptr;
    if (camera == nullptr)
        return;
    // Destroyed elements resolve to null and are left out.
    struct Entry
    {
        // The raw pointer serves the sort only, which ends before the first draw; the drawing loop
        // goes back to the reference.
        GUIElement* element;
        PPtr<GUIElement> reference;
    };
    std::vector<Entry> entries;
    entries.reserve(ms_GUIElements->set.size());
    for (const PPtr<GUIElement>& reference : ms_GUIElements->set)
        if (GUIElement* element = reference)
            entries.push_back(Entry{element, reference});
    // std::sort is not stable, so elements of equal depth have no guaranteed drawing order.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return SortGUIByDepth(a.element, b.element); });

    const uint32_t mask = camera->GetCullingMask();
    const Rectf cameraRect = camera->GetCameraRect(true);
    GfxDevice& device = GetGfxDevice();
    const bool srgbWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    // A draw may run scripts that destroy other elements: each is resolved again before it draws.
    for (const Entry& entry : entries)
    {
        GUIElement* live = entry.reference;
        if (live != nullptr && LayerInMask(ElementLayer(*live), mask))
            live->RenderGUIElement(cameraRect);
    }
    device.SetSRGBWrite(srgbWrite);
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPosition)
{
    GameObject* go = GetGameObjectPtr();
    Camera* camera = go != nullptr ? go->QueryComponent<Camera>() : nullptr;
    if (camera == nullptr || ms_GUIElements == nullptr)
        return nullptr;
    const Vector3f viewport = camera->ScreenToViewportPoint(Vector3f(screenPosition.x, screenPosition.y, camera->GetNear()));
    // Written as a negated conjunction so that a NaN coordinate also counts as outside.
    if (!(viewport.x >= 0.0f && viewport.x < 1.0f && viewport.y >= 0.0f && viewport.y < 1.0f))
        return nullptr;
    const Rectf screen = GetCameraScreenRect();
    const Vector2f point(viewport.x * screen.width, viewport.y * screen.height);
    const Rectf cameraRect = camera->GetCameraRect(true);
    const uint32_t mask = camera->GetCullingMask() & ~(1u << kIgnoreRaycastLayer);
    GUIElement* best = nullptr;
    float bestDepth = -std::numeric_limits<float>::infinity();
    for (const PPtr<GUIElement>& reference : ms_GUIElements->set)
    {
        GUIElement* element = reference;
        if (element == nullptr || !LayerInMask(ElementLayer(*element), mask) || !element->HitTest(point, cameraRect))
            continue;
        const float depth = LocalDepth(*element);
        // Strictly greater, so among equal depths the first in set order, the lowest instance ID,
        // is kept. With depths 1, 3, 3 the second element wins.
        if (depth > bestDepth)
        {
            bestDepth = depth;
            best = element;
        }
    }
    return best;
}

void GUILayer::InitializeClass()
{
    ms_GUIElements = new Elements();
}

void GUILayer::CleanupClass()
{
    delete ms_GUIElements;
    ms_GUIElements = nullptr;
}

void RenderCameraGUILayer(Camera& camera)
{
    GameObject* go = camera.GetGameObjectPtr();
    GUILayer* layer = go != nullptr ? go->QueryComponent<GUILayer>() : nullptr;
    // RenderGUILayer does not look at the enabled state itself, so a disabled layer is stopped
    // here.
    if (layer != nullptr && layer->GetEnabled())
        layer->RenderGUILayer();
}

void RegisterClass_GUILayer()
{
    RegisterInitializeClassCallback(GUILayer::GetClassIDStatic(), &GUILayer::RegisterClass, &GUILayer::InitializeClass,
                                    nullptr, &GUILayer::CleanupClass);
}
