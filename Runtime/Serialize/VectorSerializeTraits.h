/*
 * Describes to any transfer object how the vector types and the quaternion are built up. The same
 * Transfer serves reading and writing, since it passes each component by reference, and the order
 * of its calls is the order in the data.
 */
#pragma once
// The stored forms of the vector and quaternion types: their components by name, in order.
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Serialize/SerializeTraits.h"

template<>
struct SerializeTraits<Vector3f>
{
    // With 0, StreamedBinaryWrite sends arrays through Transfer for each element instead of as one
    // block, so two vectors become the count 2 and six separate components, each swapped on its
    // own if needed.
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "Vector3f"; }
    template<class TransferFunction>
    static void Transfer(Vector3f& v, TransferFunction& transfer)
    {
        // Changing the order or a name here changes the stored layout of every Vector3f.
        transfer.Transfer(v.x, "x");
        transfer.Transfer(v.y, "y");
        transfer.Transfer(v.z, "z");
    }
};

template<>
struct SerializeTraits<Vector2f>
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    static void Transfer(Vector2f& v, TransferFunction& transfer)
    {
        transfer.Transfer(v.x, "x");
        transfer.Transfer(v.y, "y");
    }
};

template<>
struct SerializeTraits<Vector4f>
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "Vector4f"; }
    template<class TransferFunction>
    static void Transfer(Vector4f& v, TransferFunction& transfer)
    {
        transfer.Transfer(v.x, "x");
        transfer.Transfer(v.y, "y");
        transfer.Transfer(v.z, "z");
        transfer.Transfer(v.w, "w");
    }
};

template<>
struct SerializeTraits<Quaternionf>
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "Quaternionf"; }
    template<class TransferFunction>
    static void Transfer(Quaternionf& q, TransferFunction& transfer)
    {
        transfer.Transfer(q.x, "x");
        transfer.Transfer(q.y, "y");
        transfer.Transfer(q.z, "z");
        // The scalar part w comes last, after x, y and z.
        transfer.Transfer(q.w, "w");
    }
};
