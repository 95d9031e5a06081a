#pragma once
// A ready-made animation binding for a handful of scalar properties animated by name: the owner
// registers each name with its value kind and a getter and setter, then registers the binding with
// the animation module under its class and custom binding type.
#include <cstdint>
#include <string>

#include "Runtime/Foundation/Startup/AnimationBindingInterface.h"

class GenericPropertyBinding : public IAnimationBinding
{
public:
    enum { kCapacity = 16 };
    typedef float (*Getter)(void* target);
    typedef void (*Setter)(void* target, float value);

    // Appends a property (its hash the standard CRC-32 of the name); false, and nothing registered,
    // once the table is full.
    bool Register(const char* name, int valueType, Getter getter, Setter setter);
    // The first entry with the hash, or -1.
    int FindHashIndex(uint32_t hash) const;
    int GetCount() const { return m_Count; }

    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const override;
    int BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;

private:
    uint32_t m_Hashes[kCapacity] = {};
    Getter m_Getters[kCapacity] = {};
    Setter m_Setters[kCapacity] = {};
    int m_ValueTypes[kCapacity] = {};
    int32_t m_Count = 0;
};
