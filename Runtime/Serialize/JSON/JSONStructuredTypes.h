#pragma once
// The JSON forms of the engine's structured value types, shared by the reader and the writer:
// one member per component under the names a text editor of the data sees. The binary transfers
// of these types (where they have one) pack them differently; JSON spells them out.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace JSONTransferDetail
{
// Vectors, quaternions and float colours mark their own entry; it changes nothing in the text.
enum { kJSONVectorMetaFlag = 0x200000 };

template<class TransferFunction>
void TransferJSONStructured(TransferFunction& transfer, Vector2f& v)
{
    transfer.AddMetaFlag(kJSONVectorMetaFlag);
    transfer.Transfer(v.x, "x");
    transfer.Transfer(v.y, "y");
}

template<class TransferFunction>
void TransferJSONStructured(TransferFunction& transfer, Vector3f& v)
{
    transfer.AddMetaFlag(kJSONVectorMetaFlag);
    transfer.Transfer(v.x, "x");
    transfer.Transfer(v.y, "y");
    transfer.Transfer(v.z, "z");
}

template<class TransferFunction>
void TransferJSONStructured(TransferFunction& transfer, Vector4f& v)
{
    transfer.AddMetaFlag(kJSONVectorMetaFlag);
    transfer.Transfer(v.x, "x");
    transfer.Transfer(v.y, "y");
    transfer.Transfer(v.z, "z");
    transfer.Transfer(v.w, "w");
}

template<class TransferFunction>
void TransferJSONStructured(TransferFunction& transfer, Quaternionf& q)
{
    transfer.AddMetaFlag(kJSONVectorMetaFlag);
    transfer.Transfer(q.x, "x");
    transfer.Transfer(q.y, "y");
    transfer.Transfer(q.z, "z");
    transfer.Transfer(q.w, "w");
}

template<class TransferFunction>
void TransferJSONStructured(TransferFunction& transfer, ColorRGBAf& c)
{
    transfer.AddMetaFlag(kJSONVectorMetaFlag);
    transfer.Transfer(c.r, "r", (TransferMetaFlags)1);
    transfer.Transfer(c.g, "g", (TransferMetaFlags)1);
    transfer.Transfer(c.b, "b", (TransferMetaFlags)1);
    transfer.Transfer(c.a, "a", (TransferMetaFlags)1);
}

// Four small integers, never the packed word of the binary form.
template<class TransferFunction>
void TransferJSONStructured(TransferFunction& transfer, ColorRGBA32& c)
{
    transfer.Transfer(c.r, "r");
    transfer.Transfer(c.g, "g");
    transfer.Transfer(c.b, "b");
    transfer.Transfer(c.a, "a");
}

template<class TransferFunction>
void TransferJSONStructured(TransferFunction& transfer, RectT<float>& r)
{
    transfer.SetVersion(2);
    transfer.Transfer(r.x, "x");
    transfer.Transfer(r.y, "y");
    transfer.Transfer(r.width, "width");
    transfer.Transfer(r.height, "height");
}

template<class TransferFunction>
void TransferJSONStructured(TransferFunction& transfer, AABB& box)
{
    transfer.Transfer(box.m_Center, "m_Center");
    transfer.Transfer(box.m_Extent, "m_Extent");
}

// "eRC" is row R, column C; the matrix is stored column by column.
template<class TransferFunction>
void TransferJSONStructured(TransferFunction& transfer, Matrix4x4f& m)
{
    static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                           "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            transfer.Transfer(m.m_Data[row + column * 4], kNames[row * 4 + column]);
}

// The type names the reader sets for name conversions ("Rectf", not a template's name).
inline const char* JSONStructuredTypeName(const Vector2f*) { return "Vector2f"; }
inline const char* JSONStructuredTypeName(const Vector3f*) { return "Vector3f"; }
inline const char* JSONStructuredTypeName(const Vector4f*) { return "Vector4f"; }
inline const char* JSONStructuredTypeName(const Quaternionf*) { return "Quaternionf"; }
inline const char* JSONStructuredTypeName(const ColorRGBAf*) { return "ColorRGBA"; }
inline const char* JSONStructuredTypeName(const ColorRGBA32*) { return "ColorRGBA"; }
inline const char* JSONStructuredTypeName(const RectT<float>*) { return "Rectf"; }
inline const char* JSONStructuredTypeName(const AABB*) { return "AABB"; }
inline const char* JSONStructuredTypeName(const Matrix4x4f*) { return "Matrix4x4f"; }

template<class T, class = void>
struct IsJSONStructured
{
    enum { value = 0 };
};
template<class T>
struct IsJSONStructured<T, decltype((void)JSONStructuredTypeName(static_cast<const T*>(nullptr)))>
{
    enum { value = 1 };
};

template<class T, class = void>
struct HasOwnJSONTypeString
{
    enum { value = 0 };
};
template<class T>
struct HasOwnJSONTypeString<T, decltype((void)T::GetTypeString())>
{
    enum { value = 1 };
};
template<class T>
struct IsJSONSequence
{
    enum { value = 0 };
};
template<class T, class Alloc>
struct IsJSONSequence<std::vector<T, Alloc> >
{
    enum { value = 1 };
};
template<class T, size_t A>
struct IsJSONSequence<dynamic_array<T, A> >
{
    enum { value = 1 };
};
template<class T, class C, class Alloc>
struct IsJSONSequence<std::set<T, C, Alloc> >
{
    enum { value = 1 };
};
template<class K, class V, class C, class Alloc>
struct IsJSONSequence<std::map<K, V, C, Alloc> >
{
    enum { value = 1 };
};
template<class K, class V, class C, class Alloc>
struct IsJSONSequence<std::multimap<K, V, C, Alloc> >
{
    enum { value = 1 };
};
template<class A, class B>
struct IsJSONSequence<std::pair<A, B> >
{
    enum { value = 1 };
};

// Basic values, strings, sequences, sets, maps and pairs have the engine's type names; a class without a name of its
// own has none (its members then take no name conversions).
template<class T>
const char* JSONTypeNameOfDefault()
{
    if constexpr (HasOwnJSONTypeString<T>::value)
        return T::GetTypeString();
    else if constexpr (std::is_arithmetic<T>::value || IsJSONSequence<T>::value || std::is_same<T, core::string>::value)
        return SerializeTraits<T>::GetTypeString();
    else
        return nullptr;
}

// The type name of a transferred value for the reader's name conversions.
template<class T>
const char* JSONTypeNameOf()
{
    if constexpr (IsJSONStructured<T>::value)
        return JSONStructuredTypeName(static_cast<const T*>(nullptr));
    else
        return JSONTypeNameOfDefault<T>();
}
} // namespace JSONTransferDetail
