#include "Runtime/Foundation/Startup/GenericPropertyBinding.h"

#include <cstring>

#include "Runtime/Foundation/Utilities/CRC32.h"

namespace
{
uint32_t NameHash(const char* bytes, size_t length)
{
    return CRCDone(CRCFeed(CRCBegin(), bytes, length));
}
} // namespace

bool GenericPropertyBinding::Register(const char* name, int valueType, Getter getter, Setter setter)
{
    // A 17th entry would write past the table.
    if (m_Count >= kCapacity || name == nullptr)
        return false;
    m_Hashes[m_Count] = NameHash(name, std::strlen(name));
    m_Getters[m_Count] = getter;
    m_Setters[m_Count] = setter;
    m_ValueTypes[m_Count] = valueType;
    ++m_Count;
    return true;
}

int GenericPropertyBinding::FindHashIndex(uint32_t hash) const
{
    for (int i = 0; i < m_Count; ++i)
        if (m_Hashes[i] == hash)
            return i;
    return -1;
}

bool GenericPropertyBinding::GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const
{
    if (isPPtrCurve)
        return false;
    const uint32_t hash = NameHash(attribute.data(), attribute.size());
    if (FindHashIndex(hash) < 0)
        return false;
    binding.attribute = hash;
    return true;
}

int GenericPropertyBinding::BindValue(Object&, const GenericBinding& binding, BoundCurve& bound) const
{
    if (binding.isPPtrCurve)
        return -1;
    const int index = FindHashIndex(binding.attribute);
    if (index < 0)
        return -1;
    bound.boundValue = (uint32_t)index;
    return m_ValueTypes[index];
}

float GenericPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    const uint32_t index = bound.boundValue;
    if (index >= (uint32_t)m_Count || m_Getters[index] == nullptr)
        return 0.0f;
    return m_Getters[index](bound.targetObject);
}

void GenericPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    const uint32_t index = bound.boundValue;
    if (index < (uint32_t)m_Count && m_Setters[index] != nullptr)
        m_Setters[index](bound.targetObject, value);
}
