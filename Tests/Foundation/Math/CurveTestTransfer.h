#pragma once
// Minimal stand-ins for the transfer kinds, enough to drive the Transfer templates of colours,
// gradients, harmonics and curves: a node recorder (type-tree shape) and a streamed byte writer
// and reader (plain or byte-swapping).
#include <stdint.h>
#include <string.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

namespace curvetest
{
template<class T> struct BasicTypeName { static const char* Get() { return nullptr; } };
#define CURVETEST_BASIC(type, text) \
    template<> struct BasicTypeName<type> { static const char* Get() { return text; } }
CURVETEST_BASIC(bool, "bool");
CURVETEST_BASIC(uint8_t, "UInt8");
CURVETEST_BASIC(int8_t, "SInt8");
CURVETEST_BASIC(uint16_t, "UInt16");
CURVETEST_BASIC(int16_t, "SInt16");
CURVETEST_BASIC(int32_t, "int");
CURVETEST_BASIC(uint32_t, "unsigned int");
CURVETEST_BASIC(float, "float");
CURVETEST_BASIC(double, "double");
#undef CURVETEST_BASIC

template<class T, class = void> struct IsContainer : std::false_type {};
template<class T>
struct IsContainer<T, std::void_t<typename T::value_type, decltype(std::declval<T&>().size()), decltype(std::declval<T&>().begin())>>
    : std::true_type {};

// The math value types carry no Transfer of their own yet; their fields are named here.
inline const char* ForeignTypeName(const Vector3f*) { return "Vector3f"; }
inline const char* ForeignTypeName(const Quaternionf*) { return "Quaternionf"; }
template<class Transfer> void TransferForeign(Transfer& t, Vector3f& v)
{
    t.Transfer(v.x, "x", 0);
    t.Transfer(v.y, "y", 0);
    t.Transfer(v.z, "z", 0);
}
template<class Transfer> void TransferForeign(Transfer& t, Quaternionf& q)
{
    t.Transfer(q.x, "x", 0);
    t.Transfer(q.y, "y", 0);
    t.Transfer(q.z, "z", 0);
    t.Transfer(q.w, "w", 0);
}

template<class T, class = void> struct HasTypeString : std::false_type {};
template<class T> struct HasTypeString<T, std::void_t<decltype(T::GetTypeString())>> : std::true_type {};

template<class T> const char* TypeNameOf()
{
    if constexpr (std::is_arithmetic<T>::value)
        return BasicTypeName<T>::Get();
    else if constexpr (IsContainer<T>::value)
        return "vector";
    else if constexpr (HasTypeString<T>::value)
        return T::GetTypeString();
    else
        return ForeignTypeName((const T*)nullptr);
}

template<class Transfer, class T> void TransferClass(Transfer& t, T& value)
{
    if constexpr (HasTypeString<T>::value)
        value.Transfer(t);
    else
        TransferForeign(t, value);
}

template<class C, class = void> struct HasResizeInitialized : std::false_type {};
template<class C>
struct HasResizeInitialized<C, std::void_t<decltype(std::declval<C&>().resize_initialized(0))>> : std::true_type {};

template<class C> void ResizeContainer(C& c, size_t n)
{
    if constexpr (HasResizeInitialized<C>::value)
        c.resize_initialized(n);
    else
        c.resize(n);
}

struct Node
{
    int depth;
    std::string name;
    std::string type;
    int metaFlags;
    int version;
    bool alignAfter;
};

// Records the node tree a type-tree builder would see.
class RecordingTransfer
{
public:
    std::vector<Node> nodes;

    bool IsReading() const { return false; }
    bool IsByteSwapping() const { return false; }
    void SetVersion(int v)
    {
        if (!m_Open.empty())
            nodes[m_Open.back()].version = v;
    }
    void Align()
    {
        if (m_LastChild >= 0)
            nodes[m_LastChild].alignAfter = true;
    }

    template<class T>
    void Transfer(T& value, const char* name, int metaFlags)
    {
        Begin(name, TypeNameOf<T>(), metaFlags);
        if constexpr (std::is_arithmetic<T>::value)
        {
        }
        else if constexpr (IsContainer<T>::value)
        {
            Begin("Array", "Array", 0);
            int size = 0;
            Transfer(size, "size", 0);
            typename T::value_type element{};
            Transfer(element, "data", 0);
            End();
        }
        else
        {
            TransferClass(*this, value);
        }
        End();
    }

    // "name:type" of every node at the given depth, in order.
    std::vector<std::string> NamesAtDepth(int depth) const
    {
        std::vector<std::string> out;
        for (const Node& n : nodes)
            if (n.depth == depth)
                out.push_back(n.name + ":" + n.type);
        return out;
    }
    const Node* Find(const char* name) const
    {
        for (const Node& n : nodes)
            if (n.name == name)
                return &n;
        return nullptr;
    }

private:
    void Begin(const char* name, const char* type, int metaFlags)
    {
        nodes.push_back(Node{(int)m_Open.size(), name, type, metaFlags, 1, false});
        m_Open.push_back((int)nodes.size() - 1);
        m_LastChild = -1;
    }
    void End()
    {
        m_LastChild = m_Open.back();
        m_Open.pop_back();
    }

    std::vector<int> m_Open;
    int m_LastChild = -1;
};

template<class T> inline T SwapBytes(T v)
{
    uint8_t b[sizeof(T)];
    memcpy(b, &v, sizeof(T));
    for (size_t i = 0; i < sizeof(T) / 2; ++i)
        std::swap(b[i], b[sizeof(T) - 1 - i]);
    memcpy(&v, b, sizeof(T));
    return v;
}

// The streamed layout: native widths, no padding except Align, containers as int32 count + elements.
template<bool kSwap>
class StreamWriter
{
public:
    std::vector<uint8_t> bytes;

    bool IsReading() const { return false; }
    bool IsByteSwapping() const { return kSwap; }
    void SetVersion(int) {}
    void Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }

    template<class T>
    void Transfer(T& value, const char*, int)
    {
        if constexpr (std::is_arithmetic<T>::value)
        {
            T v = kSwap ? SwapBytes(value) : value;
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
            bytes.insert(bytes.end(), p, p + sizeof(T));
        }
        else if constexpr (IsContainer<T>::value)
        {
            int32_t count = (int32_t)value.size();
            Transfer(count, "size", 0);
            for (size_t i = 0; i < value.size(); ++i)
                Transfer(value[i], "data", 0);
        }
        else
        {
            TransferClass(*this, value);
        }
    }
};

template<bool kSwap>
class StreamReader
{
public:
    explicit StreamReader(const std::vector<uint8_t>& data) : m_Data(data) {}

    bool IsReading() const { return true; }
    bool IsByteSwapping() const { return kSwap; }
    void SetVersion(int) {}
    void Align() { m_Position = (m_Position + 3) & ~(size_t)3; }
    size_t Position() const { return m_Position; }
    bool Overran() const { return m_Overran; }

    template<class T>
    void Transfer(T& value, const char*, int)
    {
        if constexpr (std::is_arithmetic<T>::value)
        {
            if (m_Position + sizeof(T) > m_Data.size())
            {
                m_Overran = true;
                value = T();
                return;
            }
            memcpy(&value, &m_Data[m_Position], sizeof(T));
            m_Position += sizeof(T);
            if (kSwap)
                value = SwapBytes(value);
        }
        else if constexpr (IsContainer<T>::value)
        {
            int32_t count = 0;
            Transfer(count, "size", 0);
            if (count < 0 || m_Overran)
                count = 0;
            ResizeContainer(value, (size_t)count);
            for (size_t i = 0; i < (size_t)count; ++i)
                Transfer(value[i], "data", 0);
        }
        else
        {
            TransferClass(*this, value);
        }
    }

private:
    const std::vector<uint8_t>& m_Data;
    size_t m_Position = 0;
    bool m_Overran = false;
};
} // namespace curvetest
