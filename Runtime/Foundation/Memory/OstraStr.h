#pragma once
// The engine's serialized string: field names, object names, paths and tags. A standard string
// whose characters live under label 66 "String"; copies never share storage.
#include <string>
#include <string.h>

#include "Runtime/Foundation/Memory/stl_allocator.h"

typedef std::basic_string<char, std::char_traits<char>, stl_allocator<char, kMemString, 16> > OstraStrBase;

class OstraStr : public OstraStrBase
{
public:
    OstraStr() {}
    OstraStr(const char* text) : OstraStrBase(text ? text : "") {}
    OstraStr(const char* text, size_t length) : OstraStrBase(text, length) {}
    template<typename Alloc>
    OstraStr(const std::basic_string<char, std::char_traits<char>, Alloc>& other)
        : OstraStrBase(other.data(), other.size())
    {
    }
    OstraStr(const OstraStr& other) : OstraStrBase(other.data(), other.size()) {}
    OstraStr(OstraStr&& other) noexcept : OstraStrBase(std::move(static_cast<OstraStrBase&>(other))) {}

    OstraStr& operator=(const OstraStr& other)
    {
        if (this != &other)
            OstraStrBase::assign(other.data(), other.size());
        return *this;
    }
    OstraStr& operator=(OstraStr&& other) noexcept
    {
        OstraStrBase::operator=(std::move(static_cast<OstraStrBase&>(other)));
        return *this;
    }
    template<typename Alloc>
    OstraStr& operator=(const std::basic_string<char, std::char_traits<char>, Alloc>& other)
    {
        OstraStrBase::assign(other.data(), other.size());
        return *this;
    }
    OstraStr& operator=(const char* text)
    {
        OstraStrBase::assign(text ? text : "");
        return *this;
    }

    // A standard string with the default allocator.
    operator std::string() const { return std::string(data(), size()); }
    std::string ToStdString() const { return std::string(data(), size()); }
};

// Equal lengths and equal bytes, whatever the allocators of the two strings.
template<typename Alloc>
inline bool operator==(const OstraStr& a, const std::basic_string<char, std::char_traits<char>, Alloc>& b)
{
    return a.size() == b.size() && memcmp(a.data(), b.data(), a.size()) == 0;
}
template<typename Alloc>
inline bool operator==(const std::basic_string<char, std::char_traits<char>, Alloc>& b, const OstraStr& a)
{
    return a == b;
}
template<typename Alloc>
inline bool operator!=(const OstraStr& a, const std::basic_string<char, std::char_traits<char>, Alloc>& b)
{
    return !(a == b);
}
template<typename Alloc>
inline bool operator!=(const std::basic_string<char, std::char_traits<char>, Alloc>& b, const OstraStr& a)
{
    return !(a == b);
}
inline bool operator==(const OstraStr& a, const OstraStr& b)
{
    return a.size() == b.size() && memcmp(a.data(), b.data(), a.size()) == 0;
}
inline bool operator!=(const OstraStr& a, const OstraStr& b)
{
    return !(a == b);
}
inline bool operator==(const OstraStr& a, const char* b)
{
    return b != nullptr && a.compare(b) == 0;
}
inline bool operator!=(const OstraStr& a, const char* b)
{
    return !(a == b);
}
