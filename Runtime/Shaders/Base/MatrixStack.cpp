#include "Runtime/Shaders/Base/MatrixStack.h"

#include "Runtime/Foundation/Utilities/Log.h"

MatrixStack::MatrixStack()
{
    // Every slot starts as the identity, so a read of a slot no push has written yet is defined.
    for (int i = 0; i < kStackDepth; ++i)
        m_Matrices[i] = Matrix4x4f::identity;
    m_Depth = 1;
}

void MatrixStack::Reset()
{
    m_Depth = 1;
    m_Matrices[0] = Matrix4x4f::identity;
}

void MatrixStack::Push(const Matrix4x4f& matrix)
{
    if (m_Depth >= kStackDepth)
    {
        DebugStringToFile("Matrix stack full depth reached", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    m_Matrices[m_Depth - 1] = matrix;
    ++m_Depth;
}

void MatrixStack::Pop()
{
    if (m_Depth <= 1)
    {
        DebugStringToFile("Matrix stack empty", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    --m_Depth;
}
