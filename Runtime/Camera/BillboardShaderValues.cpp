/*
 * Routes the billboard shader values through one installable function pointer, so this code needs
 * no knowledge of what computes them. SetBillboardShaderProps forwards to that function directly,
 * while the scope object first takes a snapshot of the keyword and vectors, then calls it, and
 * writes the snapshot back when destroyed. Both paths share the one global pointer, which is read
 * and written without a lock.
 */
#include "Runtime/Camera/BillboardShaderValues.h"

#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"

namespace
{
BillboardShaderPropsFunction gBillboardShaderProps = nullptr;
const char* const kFaceCameraPositionKeyword = "BILLBOARD_FACE_CAMERA_POS";
} // namespace

BillboardShaderPropsFunction GetBillboardShaderPropsFunction()
{
    return gBillboardShaderProps;
}

void SetBillboardShaderPropsFunction(BillboardShaderPropsFunction function)
{
    gBillboardShaderProps = function;
}

void SetBillboardShaderProps(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values, bool faceCameraPosition,
                             const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition)
{
    // The pointer is read once into a local, so the test and the call use the same function.
    if (BillboardShaderPropsFunction function = gBillboardShaderProps)
        function(keywords, values, faceCameraPosition, worldToCamera, cameraPosition);
}

AutoBillboardShaderProps::AutoBillboardShaderProps(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values)
    : m_Keywords(keywords), m_Values(values), m_Applied(false), m_KeywordWasOn(false), m_Keyword(-1)
{
}

AutoBillboardShaderProps::~AutoBillboardShaderProps()
{
    if (!m_Applied)
        return;
    // An index outside this range was never queried in Apply, so no keyword state exists to
    // restore.
    if (m_Keyword >= 0 && m_Keyword < kMaxShaderKeywords)
    {
        if (m_KeywordWasOn)
            m_Keywords.Enable(m_Keyword);
        else
            m_Keywords.Disable(m_Keyword);
    }
    m_Values.SetVectorParam(kShaderVecBillboardNormal, m_Normal);
    m_Values.SetVectorParam(kShaderVecBillboardTangent, m_Tangent);
    m_Values.SetVectorParam(kShaderVecBillboardCameraParams, m_CameraParams);
}

void AutoBillboardShaderProps::Apply(bool faceCameraPosition, const Matrix4x4f& view, const Vector3f& position)
{
    if (gBillboardShaderProps == nullptr)
        return;
    // Only the first view's state is the one to put back.
    if (!m_Applied)
    {
        // The snapshot has to come before the installed function runs below, since that call may
        // overwrite these values.
        m_Keyword = keywords::Create(kFaceCameraPositionKeyword);
        m_KeywordWasOn = m_Keyword >= 0 && m_Keyword < kMaxShaderKeywords && m_Keywords.IsEnabled(m_Keyword);
        m_Normal = m_Values.GetVectorParam(kShaderVecBillboardNormal);
        m_Tangent = m_Values.GetVectorParam(kShaderVecBillboardTangent);
        m_CameraParams = m_Values.GetVectorParam(kShaderVecBillboardCameraParams);
        m_Applied = true;
    }
    gBillboardShaderProps(m_Keywords, m_Values, faceCameraPosition, view, position);
}
