#pragma once
// A fixed-depth stack of 4x4 matrices, for the scripts' immediate GL layer (view, world and
// projection each keep one). Owns no heap memory.
#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"

class MatrixStack
{
public:
    enum
    {
        kStackDepth = 16
    };

    MatrixStack();

    // Depth 1 with the identity on top.
    void Reset();
    // Saves the matrix below the new top; a full stack logs an error and stays as it is.
    void Push(const Matrix4x4f& matrix);
    // An empty stack logs an error and stays as it is.
    void Pop();
    const Matrix4x4f& GetMatrix() const { return m_Matrices[m_Depth - 1]; }
    int GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Matrices[kStackDepth];
    int32_t m_Depth;
};
static_assert(sizeof(MatrixStack) == 16 * 64 + 4, "sixteen matrices and the depth");
