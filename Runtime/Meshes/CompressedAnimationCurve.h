#pragma once
// The quantised stored form of a clip's rotation curve: key times in hundredths of a second as
// packed differences, key rotations in 32 bits each, slopes in 6 bits each. Built on the packed
// vectors of the compressed mesh.
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/Meshes/CompressedMesh.h"

// A rotation curve of a clip: the transform path it animates and its keys.
struct QuaternionCurve
{
    core::string path;
    AnimationCurveTpl<Quaternionf> curve;

    static const char* GetTypeString() { return "QuaternionCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

struct CompressedAnimationCurve
{
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;
    core::string m_Path;

    void CompressQuatCurve(const QuaternionCurve& curve);
    // Rebuilds the keys, both wrap modes and the path. A form whose vectors do not agree (or hold
    // fewer bytes than their items) gives a curve without keys and false, with an error.
    bool DecompressQuatCurve(QuaternionCurve& curve) const;
    template<class T>
    void CompressTimeKeys(const AnimationCurveTpl<T>& curve);

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
};
