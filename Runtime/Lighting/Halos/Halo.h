#pragma once
// The halo component: a glowing disc of its colour and size round its game object, drawn by the
// halo manager while the component is enabled. `HaloLayer` is a marker component without fields.
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"

class Halo : public Behaviour
{
    DECLARE_OBJECT_CLASS(Halo, Behaviour, kClassID_Halo, false, false)

public:
    Halo(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Halo() override;
    void ThreadedCleanup() {}

    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void TransformChanged();

    const ColorRGBA32& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA32& color) { m_Color = color; }
    float GetSize() const { return m_Size; }
    void SetSize(float size) { m_Size = size; }
    int GetHandle() const { return m_Handle; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void UpdateHalo();

    ColorRGBA32 m_Color;
    float m_Size;
    int32_t m_Handle; // 0: not registered
};

class HaloLayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(HaloLayer, Behaviour, kClassID_HaloLayer, false, false)

public:
    HaloLayer(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~HaloLayer() override {}
    void ThreadedCleanup() {}
    void AddToManager() override {}
    void RemoveFromManager() override {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
};

void RegisterClass_Halo();
void RegisterClass_HaloLayer();
