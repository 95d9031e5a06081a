#pragma once
// The component on a camera's game object that draws the GUI elements its culling mask lets
// through, lowest local z first, after the camera's image; and finds the element under a screen
// position. All layers share one element set, changed through a queue the next render applies.
#include <set>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Camera;
class GUIElement;

class GUILayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUILayer, Behaviour, kClassID_GUILayer, false, false)

public:
    GUILayer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~GUILayer() override;

    // The camera asks its layer when it renders; nothing to register.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    void RenderGUILayer();
    // The frontmost element under the screen position, layer 2 ignored; null outside the camera's
    // viewport or when nothing is hit. Changes queued since the last render are not seen.
    GUIElement* HitTest(const Vector2f& screenPosition);

    // Elements ordered by instance ID, and the adds (true) and removes queued since the last render.
    struct ByInstanceID
    {
        bool operator()(const PPtr<GUIElement>& a, const PPtr<GUIElement>& b) const
        {
            return a.GetInstanceID() < b.GetInstanceID();
        }
    };
    struct Elements
    {
        std::set<PPtr<GUIElement>, ByInstanceID> set;
        std::vector<std::pair<bool, PPtr<GUIElement>>> queue;
    };
    static Elements* ms_GUIElements;
    static void QueueElementChange(bool add, GUIElement* element);
    // Applies the queue to the set (also the first step of a render).
    static void ApplyQueuedChanges();

    static void InitializeClass();
    static void CleanupClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// True when a's local z is below b's.
bool SortGUIByDepth(GUIElement* a, GUIElement* b);

// What the camera calls after its image: the enabled GUI layer on its game object renders. The
// player installs it at start-up.
void RenderCameraGUILayer(Camera& camera);

void RegisterClass_GUILayer();
