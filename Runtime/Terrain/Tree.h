#pragma once
// The component of a tree prefab's game objects: before a renderer of its game object draws, it
// gives the renderer the wind, SpeedTree wind through the wind manager when a wind asset is set,
// otherwise the wind zones' plain force in the tree's own space ("_Wind").
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"

class Tree : public Ostra::Component
{
    DECLARE_OBJECT_CLASS(Tree, Ostra::Component, 193, false, true)

public:
    Tree(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Tree() override;

    static void InitializeClass();

    int32_t CalculateSupportedMessages() override;
    void WillDestroyComponent() override;

    void OnWillRenderObject();
    // True when the wind just written into the renderer's properties is enabled.
    bool ComputeSpeedTreeWindProperties(const SpeedTreeWindAsset& asset);

    PPtr<SpeedTreeWindAsset> GetSpeedTreeWindAsset() const { return m_SpeedTreeWindAsset; }
    void SetSpeedTreeWindAsset(const PPtr<SpeedTreeWindAsset>& asset) { m_SpeedTreeWindAsset = asset; }
    const SpeedTreeWindTimes& GetWindTimes() const { return m_WindTimes; }
    float GetLastWindUpdateTime() const { return m_LastWindUpdateTime; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    PPtr<SpeedTreeWindAsset> m_SpeedTreeWindAsset;
    float m_LastWindUpdateTime;
    SpeedTreeLocalWind* m_LocalWind;
    SpeedTreeWindTimes m_WindTimes;
};

void RegisterClass_Tree();
