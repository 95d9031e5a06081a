#pragma once
// The camera-facing values billboard shaders read: the keyword "BILLBOARD_FACE_CAMERA_POS" and the
// billboard normal, tangent and camera-parameter vectors of the built-in values. The billboard
// library sits above the cameras and installs the function that computes them at start-up; without
// it cameras and shadow maps leave them alone.
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

class BuiltinShaderParamValues;
class ShaderKeywordSet;

typedef void (*BillboardShaderPropsFunction)(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values, bool faceCameraPosition,
                                             const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition);
BillboardShaderPropsFunction GetBillboardShaderPropsFunction();
void SetBillboardShaderPropsFunction(BillboardShaderPropsFunction function);

// Sets the values through the installed function; nothing without one.
void SetBillboardShaderProps(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values, bool faceCameraPosition,
                             const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition);

// A scope for another view's billboard values (a light's): Apply sets them, the destructor puts
// back the keyword and the three vectors as they were, only when Apply ran.
class AutoBillboardShaderProps
{
public:
    AutoBillboardShaderProps(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values);
    ~AutoBillboardShaderProps();
    void Apply(bool faceCameraPosition, const Matrix4x4f& view, const Vector3f& position);

private:
    AutoBillboardShaderProps(const AutoBillboardShaderProps&) = delete;
    AutoBillboardShaderProps& operator=(const AutoBillboardShaderProps&) = delete;

    ShaderKeywordSet& m_Keywords;
    BuiltinShaderParamValues& m_Values;
    bool m_Applied;
    bool m_KeywordWasOn;
    int m_Keyword;
    Vector4f m_Normal, m_Tangent, m_CameraParams;
};
